#pragma once
// cpr::SplitViews: the panes of the curved-reformation workspace (they were part of
// CPRControllerMXAdd): the planning arrangement of the window's split views with the panoramic
// container and the transverse cluster, the divider constraint, the no-curve and curve layouts, and
// the frame zoom of one view with its return. Held by the window's extensions:
// CPRControllerMXAdd::splitViews(). The arrangement is drawn in CPRControllerMXAdd.h.
//
// Main thread only. The zooming flag changes through the platform's main-queue dispatch.
#include <QPointer>

#include <array>
#include <memory>
#include <optional>

#include "host/cpr/CPRController.h"
#include "plugin/cpr/MXCPRClusterView.h"

class CPRMPRDCMView;
class CPRTransverseView;
class SplitView;

namespace mx {

class CPRControllerMXAdd;
class MXCPRViewContainerController;

namespace cpr {

class SplitViews {
public:
    explicit SplitViews(CPRControllerMXAdd& extensions);
    ~SplitViews();
    SplitViews(const SplitViews&) = delete;
    SplitViews& operator=(const SplitViews&) = delete;

    // The state of a new run: no container, no cluster, nothing zoomed.
    void reset();

    void reorderSplitViews();
    // The divider constraint: the first column is collapsed or at least a quarter of the window
    // wide; the panoramic container collapsed or at least a quarter of its range high.
    double splitViewConstrainSplitPosition(SplitView* splitView, double proposed, int dividerIndex);
    void splitViewForNoCurvedPath();
    void splitViewForCurvedPath();
    void splitViewForCurvedPathCreationMode();
    void defaultSplitView();
    void frameZoomMprView(CPRMPRDCMView* view);
    void frameZoomCprView();
    void frameZoomMiddleTransverseView();
    void frameZoomForTransverseView(CPRTransverseView* view);
    void forceTransverseViewFrameZoomed();
    bool isMiddleTransverseViewZoomed() const { return isTVFrameZoomed_; }
    bool isCPRViewFrameZoomed() const { return isCPRViewFrameZoomed_; }
    bool isFrameZoomed() const { return isFrameZoomed_; }
    bool transverseViewIsZooming() const { return transverseViewIsZooming_; }
    // Sets the flag 0.2 s later; a call while a change is pending is ignored.
    void setTransverseViewIsZooming(bool zooming);
    void saveSplitPositions();
    void expandSplitViews();
    // The middle transverse view enlarged or not: the flag, and the cluster lays its views out for it.
    void setTVFrameZoomed(bool zoomed);
    // The divider positions saved before the last frame zoom ([0] verticalSplit, [1]
    // horizontalSplit1, [2] and [3] horizontalSplit2); empty before the first.
    const std::optional<std::array<double, 4>>& mprSplitPosition() const { return mprSplitPosition_; }
    MXCPRViewContainerController* cprViewContainerController() const { return cprViewContainerController_.get(); }
    MXCPRClusterView* clusterView() const;

private:
    void _splitViewForNoCurvedPath();
    void _splitViewForCurvedPath();
    // Moves divider `index` of `split` (when it has one) to `position`.
    void moveDivider(SplitView* split, double position, int index);

    CPRControllerMXAdd& extensions_;
    QPointer<CPRController> controller_;

    std::unique_ptr<MXCPRViewContainerController> cprViewContainerController_;
    QPointer<MXCPRClusterView> clusterView_;
    bool isFrameZoomed_ = false;
    bool isTVFrameZoomed_ = false;
    bool isCPRViewFrameZoomed_ = false;
    bool transverseViewIsZooming_ = false;
    bool transverseViewIsZoomingWaitForChange_ = false;
    std::optional<std::array<double, 4>> mprSplitPosition_;

    // The state of the pending delayed calls dies with the object.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cpr
}  // namespace mx
