#pragma once
// The articulator's state of one 3D view beside its articulator (MXAnalysisViewState::articulator):
// the point tool of the occlusal picks, the actors drawn, the window, the picking flag and the
// movements kept aside while the antagonist is written at rest.
//
// Main thread only.
#include <memory>

#include "plugin/analysis/logic/ArticulatorRest.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"

class SRView;

namespace mx {

class MX3DPointTool;
class MXArticulatorWindowController;

struct MXArticulatorViewState : MXSRViewFeatureState {
    explicit MXArticulatorViewState(SRView* view);
    // Closes the window; the actors go with the view's renderer.
    ~MXArticulatorViewState() override;

    // Removes the articulator's actors and the occlusal spheres from the view.
    void deleteAllActors() override;

    SRView* view = nullptr;
    std::unique_ptr<MX3DPointTool> pointTool;
    MXActorArray actors;
    std::unique_ptr<MXArticulatorWindowController> window;
    bool isAddingOcclusalPoint = false;
    long previousToolMode = -1;
    // The movements kept while the antagonist is put at rest to be written.
    analysis::ArticulatorRest rest;
};

}  // namespace mx
