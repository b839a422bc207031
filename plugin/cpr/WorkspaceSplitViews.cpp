// cpr::SplitViews: the planning arrangement of the window's panes, the divider constraint, the
// no-curve and curve layouts and the frame zoom of one view with its return.
#include "plugin/cpr/WorkspaceSplitViews.h"

#include <QMainWindow>
#include <QVBoxLayout>

#include <cmath>

#include "host/cpr/CPRClusterView.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "host/widgets/SplitView.h"
#include "platform/Dispatch.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/MXCPRClusterView.h"
#include "plugin/cpr/MXCPRViewContainerController.h"
#include "plugin/cpr/MXCPRViewContainerView.h"
#include "plugin/cpr/WorkspaceCommands.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRunServices.h"

namespace mx::cpr {

namespace {

// A missing split measures 0, so positions computed from it also come out as 0 and callers need no
// null check of their own.
double heightOf(const SplitView* split) { return split ? double(split->frameGeometry().height()) : 0.0; }
double widthOf(const SplitView* split) { return split ? double(split->frameGeometry().width()) : 0.0; }

}  // namespace

// The controller is taken from the extensions once, here. It can go away later, so the methods
// fetch it again through data() and return when it is null.
SplitViews::SplitViews(CPRControllerMXAdd& extensions) : extensions_(extensions), controller_(extensions.controller()) {}

SplitViews::~SplitViews() = default;

// Only the pointer to the cluster is cleared: the widget itself was added to horizontalSplit2,
// which owns it. The saved divider positions may stay, because expandSplitViews reads them only
// while isFrameZoomed_ is set.
void SplitViews::reset() {
    cprViewContainerController_.reset();
    clusterView_.clear();
    isFrameZoomed_ = isTVFrameZoomed_ = isCPRViewFrameZoomed_ = false;
    transverseViewIsZooming_ = transverseViewIsZoomingWaitForChange_ = false;
}

MXCPRClusterView* SplitViews::clusterView() const { return clusterView_.data(); }

// A null split or a divider the split does not have is ignored, so moving divider 1 of a two-pane
// split does nothing. Callers that read a minimum or maximum from the split still check it first,
// since that argument is evaluated before this call.
void SplitViews::moveDivider(SplitView* split, double position, int index) {
    if (split && index < split->numberOfDividers()) split->setPositionOfDivider(position, index);
}

// ---- Arrangement ---------------------------------------------------------------------------------

void SplitViews::reorderSplitViews() {
    CPRController* controller = controller_.data();
    // All three splits are required before anything moves, so the panes are not left half
    // rearranged.
    if (!controller || !controller->horizontalSplit1 || !controller->horizontalSplit2 || !controller->verticalSplit) return;
    // The panoramic view goes into the container beside its height slider.
    cprViewContainerController_ = std::make_unique<MXCPRViewContainerController>(extensions_.hub(), &extensions_);
    MXCPRViewContainerView* container = cprViewContainerController_->view();
    controller->horizontalSplit1->addWidget(container);
    container->show();
    if (CPRView* panoramic = controller->cprView; panoramic && cprViewContainerController_->cprViewContainerView()) {
        QWidget* area = cprViewContainerController_->cprViewContainerView();
        // Changing a widget's parent hides it in Qt, hence the show() at the end of this block.
        panoramic->setParent(area);
        panoramic->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto* layout = new QVBoxLayout(area);  // it follows the area in width and height
        layout->setContentsMargins(0, 0, 0, 0);
        panoramic->setFrame(QRect(0, 0, area->width(), area->height()));
        layout->addWidget(panoramic);
        panoramic->show();
    }
    // mprView1 goes below mprView3.
    if (controller->mprView1 && controller->mprView3) {
        // Detached first, so that the index of mprView3 is counted without mprView1 if both were
        // in the same split. With mprView3 at 0, mprView1 goes in at 1. Detaching also hides the
        // view, so it is shown again.
        controller->mprView1->setParent(nullptr);
        controller->horizontalSplit2->insertWidget(controller->horizontalSplit2->indexOf(controller->mprView3) + 1, controller->mprView1);
        controller->mprView1->show();
    }
    // The transverse views go into the planning cluster; the host's cluster is kept, out of sight.
    if (CPRClusterView* host = controller->clusterView) {
        auto* cluster = new MXCPRClusterView(host->frame(), extensions_.hub());
        cluster->setTransverseViews(controller->topTransverseView, controller->middleTransverseView, controller->bottomTransverseView);
        // The host's cluster lets the views go (it would lay them out at its own size) and waits
        // out of sight.
        host->setTransverseViews(nullptr, nullptr, nullptr);
        host->hide();
        // As a child of the window it takes up no pane of a split and lives as long as the window
        // does. The explicit hide keeps it out of sight when the window shows its children.
        host->setParent(controller->window());
        host->hide();
        // Added last, the cluster is the third pane of horizontalSplit2, after mprView3 and
        // mprView1. The layouts below count on this order when they address dividers 0 and 1.
        controller->horizontalSplit2->addWidget(cluster);
        cluster->show();
        cluster->updateClusterViewFrames();
        clusterView_ = cluster;
    }
    // The dividers follow the planning constraint.
    controller->setSplitViewConstraint(
        [this](SplitView* split, double proposed, int index) { return splitViewConstrainSplitPosition(split, proposed, index); });
    // Starts with the left column split evenly: a height of 800 puts the divider at 400.
    moveDivider(controller->horizontalSplit1, heightOf(controller->verticalSplit) / 2.0, 0);
}

// Limits divider 0 of two of the splits and passes every other proposal through unchanged. The two
// end positions are let through on purpose, because the frame zoom collapses panes by moving
// dividers there.
double SplitViews::splitViewConstrainSplitPosition(SplitView* splitView, double proposed, int dividerIndex) {
    CPRController* controller = controller_.data();
    if (!controller || dividerIndex != 0) return proposed;
    if (splitView == controller->verticalSplit) {
        const double w = controller->window() ? double(controller->window()->frameGeometry().width()) : 0.0;
        // In a window 1200 wide, a proposal of 200 becomes 300, while 0 stays 0 and collapses the
        // column. Without a window the width is 0 and nothing is limited.
        if (proposed > 0 && proposed < w / 4.0) return w / 4.0;
    } else if (splitView == controller->horizontalSplit1) {
        const double m = splitView->maxPossiblePositionOfDividerAtIndex(0);
        // With a maximum of 800, a proposal of 700 becomes 600, while 800 itself is kept and
        // collapses the lower pane.
        if (proposed > 0.75 * m && proposed < m) return 0.75 * m;
    }
    return proposed;
}

// ---- Layouts -------------------------------------------------------------------------------------

void SplitViews::_splitViewForNoCurvedPath() {
    CPRController* controller = controller_.data();
    if (!controller) return;
    // Undoing the zoom first brings back the vertical divider, which this layout does not set
    // itself. It has to run while isFrameZoomed_ is still true, since expandSplitViews does
    // nothing otherwise.
    if (isFrameZoomed_) expandSplitViews();
    const double h = heightOf(controller->verticalSplit);
    SplitView* s2 = controller->horizontalSplit2;
    moveDivider(controller->horizontalSplit1, 0.7 * h, 0);
    // The last divider goes to its end first, to make room for divider 0. With a height of 800,
    // mprView3 then ends at 400, mprView1 takes the rest and the cluster is pushed out.
    if (s2 && s2->numberOfDividers() > 1) moveDivider(s2, s2->maxPossiblePositionOfDividerAtIndex(1), 1);
    moveDivider(s2, h / 2.0, 0);
    isFrameZoomed_ = false;
}

// Closes up mprView3, gives mprView1 the upper half of the second column and leaves the lower half
// to the cluster. Unlike the no-curve layout, divider 0 moves first, because here it makes room
// for divider 1. isTVFrameZoomed_ is not touched unless a frame zoom is undone; the public wrapper
// resets it.
void SplitViews::_splitViewForCurvedPath() {
    CPRController* controller = controller_.data();
    if (!controller) return;
    if (isFrameZoomed_) expandSplitViews();
    const double h = heightOf(controller->verticalSplit);
    SplitView* s2 = controller->horizontalSplit2;
    moveDivider(controller->horizontalSplit1, h / 2.0, 0);
    if (s2) moveDivider(s2, s2->minPossiblePositionOfDividerAtIndex(0), 0);
    moveDivider(s2, h / 2.0, 1);
    isFrameZoomed_ = false;
}

void SplitViews::splitViewForNoCurvedPath() {
    _splitViewForNoCurvedPath();
    setTVFrameZoomed(false);
}

void SplitViews::splitViewForCurvedPath() {
    _splitViewForCurvedPath();
    setTVFrameZoomed(false);
    if (MXRunServices* run = MXRunServices::shared()) run->configureMaximizeViewMenuItems();
}

void SplitViews::splitViewForCurvedPathCreationMode() {
    CPRController* controller = controller_.data();
    if (!controller || isFrameZoomed_) return;
    CPRCurvedPath* curve = controller->curvedPath();
    // A curve counts from three nodes on; with two, or while it is still being created, the panes
    // stay as they are. An active frame zoom is not disturbed either.
    if (curve && curve->nodeCount() > 2 && !controller->curvedPathCreationMode()) _splitViewForCurvedPath();
}

void SplitViews::defaultSplitView() {
    CPRController* controller = controller_.data();
    if (!controller) return;
    CPRCurvedPath* curve = controller->curvedPath();
    if (curve && curve->nodeCount() > 2)
        splitViewForCurvedPath();
    else
        splitViewForNoCurvedPath();
    if (MXRunServices* run = MXRunServices::shared()) run->shouldOpenSRView();
}

// ---- Frame zoom ----------------------------------------------------------------------------------

void SplitViews::setTVFrameZoomed(bool zoomed) {
    isTVFrameZoomed_ = zoomed;
    if (MXCPRClusterView* cluster = clusterView_.data()) cluster->setMiddleEnlarged(zoomed);
}

// Must run before a zoom moves its first divider, otherwise the zoomed positions would be the ones
// restored. If a split is missing, the earlier saved values stay.
void SplitViews::saveSplitPositions() {
    CPRController* controller = controller_.data();
    if (!controller || !controller->verticalSplit || !controller->horizontalSplit1 || !controller->horizontalSplit2) return;
    // Where the views end: the right of mprView2, the bottoms of mprView2, mprView3 and mprView1 (a
    // collapsed view keeps a frame out of sight, so the dividers are read, not the frames).
    SplitView* s2 = controller->horizontalSplit2;
    mprSplitPosition_ = std::array<double, 4>{controller->verticalSplit->positionOfDividerAtIndex(0),
                                              controller->horizontalSplit1->positionOfDividerAtIndex(0),
                                              s2->positionOfDividerAtIndex(0), s2->positionOfDividerAtIndex(1)};
}

// Puts the saved dividers back and ends both enlargements, but leaves isFrameZoomed_ set: each
// caller clears or flips it afterwards.
void SplitViews::expandSplitViews() {
    CPRController* controller = controller_.data();
    if (!controller || !isFrameZoomed_) return;
    if (mprSplitPosition_) {
        const std::array<double, 4>& p = *mprSplitPosition_;
        SplitView* s2 = controller->horizontalSplit2;
        moveDivider(controller->verticalSplit, p[0], 0);
        moveDivider(controller->horizontalSplit1, p[1], 0);
        // Divider 1 is moved out of the way so that divider 0 can reach its place. For saved
        // positions 300 and 600 with a maximum of 900, the moves are divider 1 to 900, divider 0
        // to 300, divider 1 to 600.
        if (s2 && s2->numberOfDividers() > 1) moveDivider(s2, s2->maxPossiblePositionOfDividerAtIndex(1), 1);
        moveDivider(s2, p[2], 0);
        moveDivider(s2, p[3], 1);
    }
    extensions_.commands().resetMprViewsScales();
    setTVFrameZoomed(false);
    isCPRViewFrameZoomed_ = false;
}

void SplitViews::frameZoomMprView(CPRMPRDCMView* view) {
    CPRController* controller = controller_.data();
    if (!controller || !view) return;
    // When a zoom is active, a call for any view ends it. The layout then follows the curve's node
    // count, so of the saved positions only the vertical divider's survives. The layout method
    // clears isFrameZoomed_.
    if (isFrameZoomed_) {
        CPRCurvedPath* curve = controller->curvedPath();
        if (curve && curve->nodeCount() > 2)
            _splitViewForCurvedPath();
        else
            _splitViewForNoCurvedPath();
    } else {
        saveSplitPositions();
        SplitView* vs = controller->verticalSplit;
        SplitView* s1 = controller->horizontalSplit1;
        SplitView* s2 = controller->horizontalSplit2;
        if (view == controller->mprView1) {
            // The slider's width is collapsed before the minimum of the vertical divider is read,
            // as the first column is about to give up its space.
            if (cprViewContainerController_) cprViewContainerController_->collapseSliderWidth();
            if (vs) moveDivider(vs, vs->minPossiblePositionOfDividerAtIndex(0), 0);
            // Divider 0 at its minimum and divider 1 at its maximum leave the whole column to the
            // middle pane, mprView1.
            if (s2) moveDivider(s2, s2->minPossiblePositionOfDividerAtIndex(0), 0);
            if (s2 && s2->numberOfDividers() > 1) moveDivider(s2, s2->maxPossiblePositionOfDividerAtIndex(1), 1);
        } else if (view == controller->mprView2) {
            // mprView2 is the upper pane of the first column, so both dividers go to their
            // maximum.
            if (vs) moveDivider(vs, vs->maxPossiblePositionOfDividerAtIndex(0), 0);
            if (s1) moveDivider(s1, s1->maxPossiblePositionOfDividerAtIndex(0), 0);
        } else if (view == controller->mprView3) {
            if (cprViewContainerController_) cprViewContainerController_->collapseSliderWidth();
            if (vs) moveDivider(vs, vs->minPossiblePositionOfDividerAtIndex(0), 0);
            // Divider 1 goes first: mprView3 is the first pane and fills the column only when both
            // dividers are at the end.
            if (s2 && s2->numberOfDividers() > 1) moveDivider(s2, s2->maxPossiblePositionOfDividerAtIndex(1), 1);
            if (s2) moveDivider(s2, s2->maxPossiblePositionOfDividerAtIndex(0), 0);
        }
        isFrameZoomed_ = true;
    }
    view->restoreCamera();
    controller->setLowLOD(false);
    view->updateViewMPR();
}

void SplitViews::frameZoomCprView() {
    CPRController* controller = controller_.data();
    if (!controller) return;
    if (isFrameZoomed_) {
        expandSplitViews();
    } else {
        saveSplitPositions();
        SplitView* vs = controller->verticalSplit;
        SplitView* s1 = controller->horizontalSplit1;
        SplitView* s2 = controller->horizontalSplit2;
        // With a width of 1600 and a height of 900, the divider goes to 1600 - 300 = 1300, leaving
        // 300 for the cluster.
        const double w = widthOf(vs), h = heightOf(vs);
        // The second column becomes about h / 3 wide, where the cluster stacks its three views.
        moveDivider(vs, w - std::floor(h / 3.0), 0);
        if (s1) moveDivider(s1, s1->minPossiblePositionOfDividerAtIndex(0), 0);
        if (s2) moveDivider(s2, s2->minPossiblePositionOfDividerAtIndex(0), 0);
        // With both dividers at their minimum, mprView3 and mprView1 close up and the cluster
        // fills the column.
        if (s2 && s2->numberOfDividers() > 1) moveDivider(s2, s2->minPossiblePositionOfDividerAtIndex(1), 1);
        setTVFrameZoomed(false);
        isCPRViewFrameZoomed_ = true;
    }
    // Flipped only here, for both branches: expandSplitViews needs the old value and does not
    // clear it.
    isFrameZoomed_ = !isFrameZoomed_;
    if (MXRunServices* run = MXRunServices::shared()) run->configureMaximizeViewMenuItems();
}

// Toggles the enlargement of the middle transverse view; other views are ignored. It works inside
// an enlarged panoramic layout by moving only the vertical divider, and otherwise by giving the
// cluster the whole second column.
void SplitViews::frameZoomForTransverseView(CPRTransverseView* view) {
    CPRController* controller = controller_.data();
    if (!controller || !view || view != controller->middleTransverseView) return;
    SplitView* vs = controller->verticalSplit;
    SplitView* s2 = controller->horizontalSplit2;
    const double w = widthOf(vs), h = heightOf(vs);
    transverseViewIsZooming_ = true;
    // With a width of 1600 and a height of 900, enlarging puts the divider at 1120 (480 for the
    // column) and going back puts it at 1300 (300 for the column).
    if (isFrameZoomed_) {
        // The panoramic view is enlarged: the transverse column widens to 30 % of the width, or
        // back to about h / 3.
        moveDivider(vs, isTVFrameZoomed_ ? w - std::floor(h / 3.0) : std::floor(0.7 * w), 0);
    } else if (isTVFrameZoomed_) {
        // The underscore version is needed: it leaves isTVFrameZoomed_ set, so the flip below
        // clears it. splitViewForCurvedPath would clear it first and the flip would turn it on
        // again.
        _splitViewForCurvedPath();
        extensions_.commands().resetMprViewsScales();
    } else {
        if (s2) moveDivider(s2, s2->minPossiblePositionOfDividerAtIndex(0), 0);
        if (s2 && s2->numberOfDividers() > 1) moveDivider(s2, s2->minPossiblePositionOfDividerAtIndex(1), 1);
    }
    // Comes after the branches, which decide by the old value.
    setTVFrameZoomed(!isTVFrameZoomed_);
    if (QMainWindow* window = controller->window())
        if (QWidget* focus = window->focusWidget()) focus->setFocus(Qt::OtherFocusReason);
    if (MXRunServices* run = MXRunServices::shared()) run->configureMaximizeViewMenuItems();
}

void SplitViews::frameZoomMiddleTransverseView() {
    if (controller_) frameZoomForTransverseView(controller_->middleTransverseView);
}

void SplitViews::forceTransverseViewFrameZoomed() {
    // The zoom call is a toggle, so it is made only when the view is not enlarged yet; repeated
    // calls change nothing.
    if (!isTVFrameZoomed_) frameZoomMiddleTransverseView();
}

// Applies the value 0.2 seconds later and drops further requests until then, so the first one
// wins: false at 0 s followed by true at 0.1 s ends as false.
void SplitViews::setTransverseViewIsZooming(bool zooming) {
    if (transverseViewIsZoomingWaitForChange_) return;
    transverseViewIsZoomingWaitForChange_ = true;
    std::weak_ptr<bool> alive = alive_;
    platform::Dispatch::after(0.2, [this, alive, zooming] {
        // The object may be gone when the delay ends, so the shared flag is checked before any
        // member is touched.
        if (alive.expired() || !*alive.lock()) return;
        transverseViewIsZooming_ = zooming;
        transverseViewIsZoomingWaitForChange_ = false;
    });
}

}  // namespace mx::cpr
