#pragma once
// The principal class as the subsystems see it: what one planning run shares (host objects, the arch
// position, flags) and the registry in which each feature keeps its own records of the run
// (featureRecords, an mx::TypeRegistry). The principal class (MaxillonPluginFilter, plugin/hub)
// derives from it and fills it in; subsystems include this header, never the principal class's own.
// What the subsystems call of the run goes through the services: MXRunServices and MXView3DServices
// (implemented by roles of the principal class, reached through it), MXCprServices (the workspace's
// views and nerve canals), MXImplantServices (the section records and the current section),
// MXModelServices (the model files by slot and the clipping plane's pose), MXGuideServices, ...
//
// Main thread only, except where a member says otherwise.
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "host/cpr/CPRController.h"
#include "host/plugins/PluginFilter.h"
#include "host/surface/SRController.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/core/TypeRegistry.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/services/MXRunState.h"

class CPRCurvedPath;
class SRView;

namespace mx {

class MXDrillGuide;
class MXImplantInfoWindowController;
class MXRunServices;
class MXView3DServices;

// A feature's records of one planning run, kept in the run's registry (MXPluginHub::featureRecords).
class MXRunFeatureRecords {
public:
    virtual ~MXRunFeatureRecords() = default;
};

class MXPluginHub : public PluginFilter {
public:
    ~MXPluginHub() override;

    // The running principal class: the instance the host registered under the bundle's first menu
    // title, looked up once at the first call (null for the life of the process when that failed).
    static MXPluginHub* plugin();
    // A planning run is active.
    static bool isPluginON();
    // The section key of a section position: rounded half away from zero to two decimals, "%f".
    static QString ftspKeyWithFtsp(float ftsp);
    // "#0.00" with a point as decimal separator whatever the user's locale.
    static QString formatFloat(float value);

    // The services of this run as a whole and of its 3D view (see MXRunServices::of,
    // MXView3DServices::of).
    virtual MXRunServices& runServices() = 0;
    virtual MXView3DServices& view3DServices() = 0;

    // ---- Host objects of the run --------------------------------------------------------------
    CPRController* cprController() const { return state_.host.cprController.data(); }
    QMainWindow* window() const { return state_.host.window.data(); }
    // The CPR controller's arch curve (always the controller's current one; null without a run).
    CPRCurvedPath* curvedPath() const;
    SRController* srController() const { return state_.host.srController.data(); }
    // The 3D view of the run's 3D window; null while there is no 3D window.
    SRView* getSRView() const;
    MXCatalogueDyn* catalogue() const { return state_.host.catalogue.get(); }
    MXUndoManager* undoManager() const { return state_.host.undoManager.get(); }

    // ---- The features' records of the run ----------------------------------------------------------
    // The records of type T, made (empty) at the first request. A feature defines its records in its
    // own folder as a subclass of MXRunFeatureRecords and reaches them through here; the other
    // folders reach them through that feature's service interface. The hub knows no feature's
    // records: the principal class says when each is cleared, directly for the features it includes
    // (cpr, implant), through the feature's service for the others (models).
    template <class T>
    T& featureRecords() {
        return featureRecords_.get<T>();
    }

protected:
    MXPluginHub() = default;

    // The run's state; the principal class hands its groups to the roles that read and write them.
    MXRunState state_;

private:
    TypeRegistry<MXRunFeatureRecords> featureRecords_;
};

}  // namespace mx
