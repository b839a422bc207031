#pragma once
// The surgical guide's state of one 3D view, kept in the view's MXSRViewPlanState: the guide and
// the centres of the radiographic markers.
//
// Main thread only.
#include <QVariantList>

#include <memory>

#include "plugin/view3d/MXSRViewPlanState.h"

class SRView;

namespace mx {

class MXDrillGuide;

struct MXGuideViewState : MXSRViewFeatureState {
    explicit MXGuideViewState(SRView*) {}

    // A new workspace starts without a previous design mode.
    void workspaceWillStart() override { previousDrillGuideMode = 0; }

    std::shared_ptr<MXDrillGuide> drillGuide;
    // New guides also rest on the palatal mucosa.
    bool palatalMucosaSupported = false;
    // Centres of the radiographic markers (platform::Point3D values).
    QVariantList glassBallPositions;
    // Guide type of the last guide design mode (1 or 2; 0 none).
    long previousDrillGuideMode = 0;
};

}  // namespace mx
