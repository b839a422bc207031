#include "plugin/services/MXRun.h"

#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRunServices.h"

namespace mx {

bool MXRun::isOn() { return MXPluginHub::isPluginON(); }

MXPluginHub* MXRun::running() { return MXPluginHub::isPluginON() ? MXPluginHub::plugin() : nullptr; }

MXRunServices* MXRun::runningServices() {
    MXPluginHub* hub = running();
    return hub ? &hub->runServices() : nullptr;
}

MXUndoManager* MXRun::undoManager() {
    MXPluginHub* hub = MXPluginHub::plugin();
    return hub ? hub->undoManager() : nullptr;
}

TransverseViewDataDic* MXRun::sectionRecords() {
    MXPluginHub* hub = MXPluginHub::plugin();
    return hub ? &hub->transverseViewDataDic() : nullptr;
}

QString MXRun::currentSectionKey() {
    MXPluginHub* hub = MXPluginHub::plugin();
    return hub ? hub->ftspKey() : QString();
}

QString MXRun::selectedSectionKey() {
    MXPluginHub* hub = MXPluginHub::plugin();
    return hub ? hub->selectedFtspKey() : QString();
}

MXBurnedVolumes* MXRun::burnedVolumes() {
    MXPluginHub* hub = MXPluginHub::plugin();
    return hub ? &hub->burnedVolumes() : nullptr;
}

QVariantMap* MXRun::modelsDictionary() {
    MXPluginHub* hub = MXPluginHub::plugin();
    return hub ? &hub->modelsDictionary() : nullptr;
}

QVariantList* MXRun::clippingPlanePositions() {
    MXPluginHub* hub = MXPluginHub::plugin();
    return hub ? &hub->clippingPlanePositionArray() : nullptr;
}

MXCatalogueDyn* MXRun::catalogue() {
    MXPluginHub* hub = MXPluginHub::plugin();
    return hub ? hub->catalogue() : nullptr;
}

CPRCurvedPath* MXRun::transverseViewCurvedPath() {
    MXPluginHub* hub = MXPluginHub::plugin();
    return hub ? hub->transverseViewCurvedPath() : nullptr;
}

SRView* MXRun::view3D() {
    MXPluginHub* hub = MXPluginHub::plugin();
    return hub ? hub->getSRView() : nullptr;
}

ViewerController* MXRun::viewer() {
    MXPluginHub* hub = MXPluginHub::plugin();
    return hub ? hub->viewerController : nullptr;
}

}  // namespace mx
