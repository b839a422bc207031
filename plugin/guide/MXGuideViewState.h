#pragma once
// The surgical guide's state of one 3D view, kept in the view's MXSRViewPlanState: the guide, its
// surface volume, the implants its last preview left without a sleeve, and the radiographic
// markers (centres and radius).
//
// Main thread only.
#include <QStringList>
#include <QVariantList>

#include <memory>

#include "plugin/view3d/MXSRViewPlanState.h"

class SRView;

namespace mx {

class MXDrillGuide;
namespace guide {
class SurfaceVolume;
}
struct MXGuideViewState : MXSRViewFeatureState {
    // The view's guide actors observe the guide's announcements (guide::Actors::observeChanges)
    // from the state's making or a workspace's start until the workspace ends (stopObserving) or
    // the state goes.
    explicit MXGuideViewState(SRView* view);
    ~MXGuideViewState() override;
    MXGuideViewState(const MXGuideViewState&) = delete;
    MXGuideViewState& operator=(const MXGuideViewState&) = delete;

    // A new workspace starts without a previous design mode; the actors observe again.
    void workspaceWillStart() override;
    // The workspace ended: the actors no longer observe.
    void stopObserving();

    std::shared_ptr<MXDrillGuide> drillGuide;
    // New guides also rest on the palatal mucosa.
    bool palatalMucosaSupported = false;
    // Centres of the radiographic markers (platform::Point3D values).
    QVariantList glassBallPositions;
    // Guide type of the last guide design mode (1 or 2; 0 none).
    long previousDrillGuideMode = 0;
    // The surface the guide rests on, as a voxel grid (made at first use).
    std::shared_ptr<guide::SurfaceVolume> surfaceVolume;
    // Implants the last preview left without a sleeve: "<tooth number> (<section key>)".
    QStringList sleevesLeftOut;
    // Those of them the user has been told of (an implant is named once, not at every refresh;
    // once it has its sleeve again it is forgotten, and named again if it loses it again).
    QStringList sleevesLeftOutTold;
    // Radius of the radiographic markers (mm).
    double glassBallRadius = 2.0;

private:
    void observe();
    SRView* view_ = nullptr;
};

}  // namespace mx
