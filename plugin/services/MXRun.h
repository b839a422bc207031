#pragma once
// What the feature folders read of the planning run as a whole: whether a run is on, its undo
// history, its section records, its implant catalogue, its 3D view and the host's 2D viewer it was
// started from. Each answers "none" (null) when the principal class is missing; none of them checks
// that a run is on unless it says so, so a caller that acts only during a run asks isOn() itself.
//
// A feature that hands the run on to another subsystem's service (MXRunServices::of,
// MXCprServices, MXImplantServices, ...) takes it from running(); it reads nothing of MXPluginHub
// itself.
//
// Main thread only, except isOn, running and runningServices (any thread).
#include <QString>

#include "plugin/plan/TransverseViewData.h"

class CPRCurvedPath;
class SRView;
class ViewerController;

namespace mx {

class MXCatalogueDyn;
class MXPluginHub;
class MXRunServices;
class MXUndoManager;

class MXRun {
public:
    MXRun() = delete;

    // A planning run is on: from its start until its stop tells the panels that it is over.
    static bool isOn();
    // The principal class while a run is on, else null: only to hand to the services that work on
    // the run.
    static MXPluginHub* running();
    // The services of the run as a whole while a run is on, else null.
    static MXRunServices* runningServices();

    // The run's undo history: it exists from the end of a run's start until the run's state is
    // released at its stop (null otherwise).
    static MXUndoManager* undoManager();
    // The run's section records by section key, to read (null outside a run; the implant feature's
    // record editor writes them).
    static const TransverseViewDataDic* sectionRecords();
    // The key of the run's current section (empty outside a run), and of the section whose implant
    // the implant panel selected.
    static QString currentSectionKey();
    static QString selectedSectionKey();
    // The run's implant catalogue (null outside a run).
    static MXCatalogueDyn* catalogue();
    // The curve of the run's middle transverse view (null without that view).
    static CPRCurvedPath* transverseViewCurvedPath();
    // The 3D view of the run's 3D window (null while there is no 3D window).
    static SRView* view3D();
    // The host's 2D viewer the run was started from (null before the first start).
    static ViewerController* viewer();
};

}  // namespace mx
