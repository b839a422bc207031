/*
 * Gives feature folders static access to the planning run without touching the hub themselves.
 * Most calls go through ofHub, which finds the principal class and lets a small reader fetch the
 * value, from the hub or from the registered implant or curve service. The run flag is consulted
 * by isOn, running and runningServices.
 */
#include "plugin/services/MXRun.h"

#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRunServices.h"

namespace mx {

namespace {

// What `read` answers of the principal class, or "none" (a value-initialised T) without one.
template <typename T, typename Read>
T ofHub(Read read) {
    // A hub found here does not mean a run is on, so readers must cope with empty run state.
    MXPluginHub* hub = MXPluginHub::plugin();
    return hub ? read(*hub) : T();
}

}  // namespace

bool MXRun::isOn() { return MXPluginHub::isPluginON(); }

// The flag is tested first, so no hub lookup happens while the run is off.
MXPluginHub* MXRun::running() { return MXPluginHub::isPluginON() ? MXPluginHub::plugin() : nullptr; }

MXRunServices* MXRun::runningServices() {
    MXPluginHub* hub = running();
    return hub ? &hub->runServices() : nullptr;
}

// The hub's run state owns the manager through a unique_ptr; fetch it at each use instead of
// keeping the pointer.
MXUndoManager* MXRun::undoManager() { return ofHub<MXUndoManager*>([](MXPluginHub& hub) { return hub.undoManager(); }); }

const TransverseViewDataDic* MXRun::sectionRecords() {
    // The pointer refers to the implant feature's own records, not a copy, so later edits show
    // through it.
    return ofHub<const TransverseViewDataDic*>([](MXPluginHub& hub) {
        MXImplantServices* implant = MXImplantServices::shared();
        return implant ? &implant->sectionRecords(hub) : nullptr;
    });
}

QString MXRun::currentSectionKey() {
    return ofHub<QString>([](MXPluginHub& hub) {
        MXImplantServices* implant = MXImplantServices::shared();
        return implant ? implant->currentSectionKey(hub) : QString();
    });
}

QString MXRun::selectedSectionKey() {
    return ofHub<QString>([](MXPluginHub& hub) {
        MXImplantServices* implant = MXImplantServices::shared();
        return implant ? implant->selectedSectionKey(hub) : QString();
    });
}

MXCatalogueDyn* MXRun::catalogue() { return ofHub<MXCatalogueDyn*>([](MXPluginHub& hub) { return hub.catalogue(); }); }

CPRCurvedPath* MXRun::transverseViewCurvedPath() {
    return ofHub<CPRCurvedPath*>([](MXPluginHub& hub) {
        MXCprServices* cpr = MXCprServices::shared();
        return cpr ? cpr->transverseViewCurvedPath(hub) : nullptr;
    });
}

SRView* MXRun::view3D() { return ofHub<SRView*>([](MXPluginHub& hub) { return hub.getSRView(); }); }

ViewerController* MXRun::viewer() { return ofHub<ViewerController*>([](MXPluginHub& hub) { return hub.viewerController; }); }

}  // namespace mx
