#pragma once
// The teeth's state of one 3D view, kept in the view's MXSRViewPlanState: the tooth arch record and
// the teeth-path point tool.
//
// Main thread only.
#include <memory>

#include "plugin/view3d/MXSRViewPlanState.h"

class SRView;

namespace mx {

class MX3DPointTool;
class MX3DTeeth;

struct MXTeethViewState : MXSRViewFeatureState {
    explicit MXTeethViewState(SRView* view);
    ~MXTeethViewState() override;

    // Removes the teeth-path spheres (the points stay).
    void deleteAllActors() override;

    std::shared_ptr<MX3DTeeth> teeth;
    std::unique_ptr<MX3DPointTool> teethPathTool;
};

}  // namespace mx
