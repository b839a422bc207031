#pragma once
// The measurement state of one 3D view, kept in the view's MXSRViewPlanState: the three rulers, the
// smile-line point tool and the articulator.
//
// Main thread only.
#include <array>
#include <memory>

#include "plugin/view3d/MXSRViewPlanState.h"

class SRView;

namespace mx {

class MX3DPointTool;
class MXArticulator;
class MXRuler;

struct MXAnalysisViewState : MXSRViewFeatureState {
    explicit MXAnalysisViewState(SRView* view);
    // Takes back the principal class's reference to the articulator when it was given one.
    ~MXAnalysisViewState() override;

    // Removes the smile-line spheres (the points stay).
    void deleteAllActors() override;

    std::unique_ptr<MX3DPointTool> smileLineTool;
    std::array<std::unique_ptr<MXRuler>, 3> rulers;
    int currentRulerIndex = 0;
    // The next opening of the ruler panel shows the plain ruler panel.
    bool forceOpenRuler = false;
    // The articulator of the window (none until it is loaded) and whether the principal class was
    // given a reference to it.
    std::unique_ptr<MXArticulator> articulator;
    bool articulatorGivenToPlugin = false;
};

}  // namespace mx
