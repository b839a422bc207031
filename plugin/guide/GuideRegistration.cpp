// guide::Registration: what the guide adds to the 3D view, registered when the library loads: the
// guide tool (102) and the radiographic markers tool (103).
#include "host/surface/SRView.h"
#include "plugin/core/MXConstants.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx::guide {

namespace {

bool hasModel(SRView* view, int slot) {
    MXModelServices* m = MXModelServices::shared();
    return m && m->importedActorAtIndex(view, slot);
}

// The guide tool: mode 2 for a bone-supported guide or without any model, else mode 1.
void openGuideDesign(SRView* view) {
    SRViewMXAdd add(view);
    if (hasModel(view, MXImportedActorStudyModel) || hasModel(view, MXImportedActorWaxUp)) {
        MXGuideServices* g = MXGuideServices::shared();
        const std::shared_ptr<MXDrillGuide> guide = g ? g->getDrillGuide(view) : nullptr;
        add.mx_setMode(guide && guide->type == MXDrillGuideTypeBoneSupported ? MXSRModeBoneSupportedDrillGuide
                                                                              : MXSRModeToothSupportedDrillGuide);
        return;
    }
    add.mx_setMode(MXSRModeBoneSupportedDrillGuide);
}

void registerTools() {
    view3d::ToolHandlers guideTool;
    guideTool.selected = openGuideDesign;
    view3d::Tools::set(MXSRToolDrillGuide, std::move(guideTool));

    view3d::ToolHandlers markers;
    markers.selected = [](SRView* view) {
        if (MXGuideServices* g = MXGuideServices::shared()) g->startMXGlassBall(view);
    };
    markers.ended = [](SRView* view) {
        if (MXGuideServices* g = MXGuideServices::shared()) g->endMXGlassBall(view);
    };
    markers.deleteKey = [](SRView* view) {
        if (MXGuideServices* g = MXGuideServices::shared()) g->deleteAllGlassBall(view);
    };
    view3d::Tools::set(MXSRToolGlassBall, std::move(markers));
}

const bool registered = (registerTools(), true);

}  // namespace

}  // namespace mx::guide
