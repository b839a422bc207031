#pragma once
// The state of one planning run that the run as a whole shares, in three groups: the host's objects,
// the arch position, and the run's flags. The principal class (plugin/hub) owns one of each; it
// hands each of its roles, by reference, the groups that role reads and writes, and the subsystems
// read them through MXPluginHub's accessors. The features' own records of the run (the
// curved-reformation workspace's views and nerve canals, cpr::RunRecords; the implant planning's
// section records and current section, implant::RunRecords; the models' files by slot and the
// clipping plane's pose, models::RunRecords) live in the run's registry
// (MXPluginHub::featureRecords), and the other folders reach them through those features' services.
//
// Main thread only.
#include <QMainWindow>
#include <QPointer>

#include <memory>

#include "host/cpr/CPRController.h"
#include "host/surface/SRController.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/plan/MXCatalogueDyn.h"

namespace mx {

// The host's windows and the run's own objects (null outside a run).
struct MXRunHostObjects {
    // The curved-reformation window (the workspace) and its window.
    QPointer<CPRController> cprController;
    QPointer<QMainWindow> window;
    // The 3D window's controller while there is one.
    QPointer<SRController> srController;
    std::unique_ptr<MXCatalogueDyn> catalogue;
    std::unique_ptr<MXUndoManager> undoManager;
};

// The arch position whose plan is open.
struct MXRunSection {
    // The arch position (0, 1 or 2).
    qint64 currentCurvedPathPosition = 0;
};

// The run's flags.
struct MXRunFlags {
    // The run's records exist (from the workspace's build to the stop).
    bool containersExist = false;
    // The host is the one the plug-in is built for (read at the load).
    bool isOsiriX = true;
    bool isClosing = false;
    bool shouldOpenSRViewAfterCurvedPathEdit = false;
    // The clipped surfaces are still to be checked at the 3D window's first set-up of the run.
    bool checkClippedIsoSurface = false;
};

// The three groups together, for the roles that take part in all of them.
struct MXRunState {
    MXRunHostObjects host;
    MXRunSection section;
    MXRunFlags flags;
};

}  // namespace mx
