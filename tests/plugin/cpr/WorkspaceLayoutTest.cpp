// The panes of the planning workspace: the re-parented arrangement, the divider constraint, the
// no-curve and curve layouts at given window sizes, the frame zoom of each view and its return, the
// transverse cluster's layout by aspect ratio, the debounced zoom flag and the panoramic container's
// slider.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSlider>

#include <cmath>

#include "host/records/MyPoint.h"
#include "plugin/cpr/CPRControllerSplitView.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/cpr/CurveMove.h"
#include "plugin/cpr/MXCPRClusterView.h"
#include "plugin/cpr/MXCPRViewContainerController.h"
#include "plugin/cpr/MXCPRViewContainerView.h"
#include "plugin/cpr/WorkspaceSplitViews.h"
#include "tests/support/host/InputFixtures.h"
#include "tests/support/plugin/WorkspaceFixture.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXImplantServices.h"

namespace {

using workspacefx::WorkspaceTest;

class WorkspaceLayout : public WorkspaceTest {};

TEST_F(WorkspaceLayout, StartRearrangesThePanesAroundThePanoramicContainerAndTheCluster) {
    startOnCurve();
    CPRController* c = controller();
    mx::MXCPRViewContainerController* container = extensions()->splitViews().cprViewContainerController();
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(c->horizontalSplit1->count(), 2);
    EXPECT_EQ(c->horizontalSplit1->widget(0), c->mprView2);
    EXPECT_EQ(c->horizontalSplit1->widget(1), container->view());
    EXPECT_TRUE(container->cprViewContainerView()->isAncestorOf(c->cprView));
    ASSERT_EQ(c->horizontalSplit2->count(), 3);
    EXPECT_EQ(c->horizontalSplit2->widget(0), c->mprView3);
    EXPECT_EQ(c->horizontalSplit2->widget(1), c->mprView1);
    EXPECT_EQ(c->horizontalSplit2->widget(2), extensions()->splitViews().clusterView());
    EXPECT_EQ(c->middleTransverseView->parentWidget(), extensions()->splitViews().clusterView());
    EXPECT_FALSE(c->clusterView->isVisible());
    // The panoramic view fills its area beside the slider.
    EXPECT_EQ(c->cprView->width(), container->cprViewContainerView()->width());
    EXPECT_EQ(c->cprView->height(), container->cprViewContainerView()->height());
    EXPECT_EQ(container->slider()->width(), 20);
}

}  // namespace

namespace {

// The two layouts at several window sizes: dividers as fractions of the height h of the views.
TEST_F(WorkspaceLayout, LayoutsPutTheDividersAtTheirShareOfTheHeight) {
    startOnCurve();
    struct Case {
        int width, height;
    };
    for (const Case& size : {Case{1200, 800}, Case{900, 700}, Case{1500, 950}}) {
        resizeWindow(size.width, size.height);
        CPRController* c = controller();
        SplitView* s1 = c->horizontalSplit1;
        SplitView* s2 = c->horizontalSplit2;
        const double h = c->verticalSplit->height();
        SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height << ", h " << h);
        ASSERT_GT(h, 300.0);

        extensions()->splitViews().splitViewForCurvedPath();
        settle();
        EXPECT_NEAR(divider(s1, 0), h / 2.0, 1.0);
        EXPECT_TRUE(s2->isSubviewCollapsed(c->mprView3));
        EXPECT_NEAR(divider(s2, 1), h / 2.0, 1.0);
        EXPECT_FALSE(s2->isSubviewCollapsed(c->mprView1));
        EXPECT_NEAR(extensions()->splitViews().clusterView()->height(), h / 2.0 - s2->dividerThickness(), 2.0);

        extensions()->splitViews().splitViewForNoCurvedPath();
        settle();
        EXPECT_NEAR(divider(s1, 0), 0.7 * h, 1.0);
        EXPECT_TRUE(s2->isSubviewCollapsed(extensions()->splitViews().clusterView()));
        EXPECT_NEAR(divider(s2, 0), h / 2.0, 1.0);
        EXPECT_FALSE(s2->isSubviewCollapsed(c->mprView1));
        EXPECT_FALSE(s2->isSubviewCollapsed(c->mprView3));
        EXPECT_FALSE(extensions()->splitViews().isFrameZoomed());
        EXPECT_FALSE(extensions()->splitViews().isMiddleTransverseViewZoomed());
    }
}

}  // namespace

namespace {

// The planning cluster lays the transverse views out by its own aspect ratio, whatever makes it
// change size: side by side when wider than 1.5, stacked when taller than 2; between the two the
// middle view alone while it is enlarged, else all three, side by side when at least as wide as
// tall and stacked otherwise.
TEST(WorkspaceClusterLayout, FramesFollowTheAspectRatio) {
    const QRect none(0, 0, 0, 0);
    struct Case {
        double width, height;
        bool enlarged;
        QRect top, middle, bottom;
    };
    const QRect thirds[] = {QRect(0, 0, 300, 500), QRect(300, 0, 300, 500), QRect(600, 0, 300, 500)};
    const Case cases[] = {
        // Wider than 1.5: side by side in thirds, enlarged or not.
        {900, 500, false, thirds[0], thirds[1], thirds[2]},
        {900, 500, true, thirds[0], thirds[1], thirds[2]},
        // Taller than 2: stacked in thirds, the top view above.
        {300, 700, false, QRect(0, 0, 300, 233), QRect(0, 233, 300, 234), QRect(0, 467, 300, 233)},
        {300, 700, true, QRect(0, 0, 300, 233), QRect(0, 233, 300, 234), QRect(0, 467, 300, 233)},
        // Between, the middle view enlarged: the middle view alone.
        {500, 600, true, none, QRect(0, 0, 500, 600), none},
        {750, 500, true, none, QRect(0, 0, 750, 500), none},  // exactly 1.5
        {300, 600, true, none, QRect(0, 0, 300, 600), none},  // exactly 2
        {300, 600.9, true, none, QRect(0, 0, 300, 600), none},  // the height is rounded down first
        // Between, not enlarged: the three sections, side by side from as wide as tall ...
        {750, 500, false, QRect(0, 0, 250, 500), QRect(250, 0, 250, 500), QRect(500, 0, 250, 500)},
        {448, 310, false, QRect(0, 0, 149, 310), QRect(149, 0, 150, 310), QRect(299, 0, 149, 310)},  // the default window's
        {600, 600, false, QRect(0, 0, 200, 600), QRect(200, 0, 200, 600), QRect(400, 0, 200, 600)},
        // ... stacked when taller than wide.
        {600, 601, false, QRect(0, 0, 600, 200), QRect(0, 200, 600, 201), QRect(0, 401, 600, 200)},
        {500, 600, false, QRect(0, 0, 500, 200), QRect(0, 200, 500, 200), QRect(0, 400, 500, 200)},
        {300, 600.9, false, QRect(0, 0, 300, 200), QRect(0, 200, 300, 200), QRect(0, 400, 300, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << (c.enlarged ? ", middle enlarged" : ""));
        const mx::MXCPRClusterView::Frames f = mx::MXCPRClusterView::framesForBounds(c.width, c.height, c.enlarged);
        EXPECT_EQ(f.top, c.top);
        EXPECT_EQ(f.middle, c.middle);
        EXPECT_EQ(f.bottom, c.bottom);
    }
}

// The workspace on a curve reads three transverse sections at the window's size as it opens (the
// 2D viewer's), at the smallest size, large, square and tall; a double click on the middle section
// The planning cluster's main view is its own run's CPR view, not another one's.
TEST_F(WorkspaceLayout, TheClusterMainViewIsTheRunsCprView) {
    startOnCurve();
    mx::MXCPRClusterView* cluster = extensions()->splitViews().clusterView();
    ASSERT_TRUE(cluster);
    ASSERT_TRUE(filter->cprRecords().cprView.data());
    EXPECT_EQ(cluster->mainView(), static_cast<QWidget*>(filter->cprRecords().cprView.data()));
    const mx::MXCPRClusterView alone(QRect(0, 0, 100, 100), nullptr);
    EXPECT_EQ(alone.mainView(), nullptr);
}

// enlarges it alone, another gives the three back.
TEST_F(WorkspaceLayout, TheCurveLayoutShowsThreeSectionsAtEveryWindowSize) {
    startOnCurve();
    CPRController* c = controller();
    mx::MXCPRClusterView* cluster = extensions()->splitViews().clusterView();
    const auto expectThreeSections = [&](bool sideBySide) {
        SCOPED_TRACE(::testing::Message() << "window " << window()->width() << " x " << window()->height() << ", sections "
                                          << cluster->width() << " x " << cluster->height());
        CPRTransverseView* views[] = {c->topTransverseView, c->middleTransverseView, c->bottomTransverseView};
        int covered = 0;
        for (CPRTransverseView* view : views) {
            ASSERT_TRUE(view->isVisible());
            ASSERT_GT(view->width(), 0);
            ASSERT_GT(view->height(), 0);
            EXPECT_TRUE(cluster->rect().contains(view->geometry()));
            covered += view->width() * view->height();
            // The section is computed at the view's size.
            ASSERT_NE(view->curDCM(), nullptr);
            EXPECT_EQ(view->curDCM()->pwidth(), CPRController::kSectionPixelsPerViewPixel * view->width());
        }
        EXPECT_EQ(covered, cluster->width() * cluster->height());  // they tile the cluster
        if (sideBySide) {
            EXPECT_LT(views[0]->geometry().right(), views[1]->geometry().left());
            EXPECT_LT(views[1]->geometry().right(), views[2]->geometry().left());
        } else {
            EXPECT_LT(views[0]->geometry().bottom(), views[1]->geometry().top());
            EXPECT_LT(views[1]->geometry().bottom(), views[2]->geometry().top());
        }
    };
    // As it opens: the 2D viewer's window size, a cluster less than 1.5 times as wide as tall.
    ASSERT_LE(double(cluster->width()) / cluster->height(), 1.5);
    expectThreeSections(true);
    // The middle section enlarged by a double click on it shows alone; another gives the three back.
    c->middleTransverseView->setCurrentTool(DCMToolWindowLevel);
    const QPointF middle(c->middleTransverseView->width() / 2.0, c->middleTransverseView->height() / 2.0);
    inputfx::doubleClick(c->middleTransverseView, middle);
    settle();
    ASSERT_TRUE(extensions()->splitViews().isMiddleTransverseViewZoomed());
    EXPECT_EQ(c->middleTransverseView->geometry(), cluster->rect());
    EXPECT_EQ(c->topTransverseView->width() * c->topTransverseView->height(), 0);
    EXPECT_EQ(c->bottomTransverseView->width() * c->bottomTransverseView->height(), 0);
    inputfx::doubleClick(c->middleTransverseView, QPointF(c->middleTransverseView->width() / 2.0, c->middleTransverseView->height() / 2.0));
    settle();
    ASSERT_FALSE(extensions()->splitViews().isMiddleTransverseViewZoomed());
    expectThreeSections(true);
    // The window dragged to other sizes.
    struct Size {
        int width, height;
        bool sideBySide;
    };
    for (const Size& size : {Size{630, 330, true}, Size{1900, 1100, true}, Size{900, 900, true}, Size{700, 1000, false}}) {
        resizeWindow(size.width, size.height);
        expectThreeSections(size.sideBySide);
    }
}

TEST_F(WorkspaceLayout, TheClusterLaysItsViewsOutAgainWhenItIsResized) {
    startOnCurve();
    mx::MXCPRClusterView* cluster = extensions()->splitViews().clusterView();
    CPRController* c = controller();
    for (int columnWidth : {500, 250}) {
        c->verticalSplit->setPositionOfDivider(c->verticalSplit->length() - columnWidth, 0);
        settle();
        SCOPED_TRACE(::testing::Message() << "cluster " << cluster->width() << " x " << cluster->height());
        const mx::MXCPRClusterView::Frames f = mx::MXCPRClusterView::framesForBounds(cluster->width(), cluster->height(), false);
        EXPECT_EQ(c->topTransverseView->geometry(), f.top);
        EXPECT_EQ(c->middleTransverseView->geometry(), f.middle);
        EXPECT_EQ(c->bottomTransverseView->geometry(), f.bottom);
        // The middle section fills its view at the default scale (two image pixels a view pixel).
        ASSERT_NE(c->middleTransverseView->curDCM(), nullptr);
        EXPECT_EQ(c->middleTransverseView->curDCM()->pwidth(), CPRController::kSectionPixelsPerViewPixel * f.middle.width());
    }
}

}  // namespace

namespace {

// A user drag of a divider: the first column and the panoramic container are either collapsed or a
// quarter of their range.
TEST_F(WorkspaceLayout, DividerDragsFollowTheConstraintTable) {
    startOnCurve();
    resizeWindow(1200, 800);
    CPRController* c = controller();
    const double w = window()->frameGeometry().width();
    const double m = c->horizontalSplit1->maxPossiblePositionOfDividerAtIndex(0);
    struct Case {
        const char* name;
        SplitView* split;
        int index;
        double proposed, expected;
    };
    const Case cases[] = {
        {"first column below a quarter", c->verticalSplit, 0, w / 8, w / 4},
        {"first column collapsed", c->verticalSplit, 0, 0, 0},
        {"first column wide enough", c->verticalSplit, 0, w / 2, w / 2},
        {"container at 80 %", c->horizontalSplit1, 0, 0.8 * m, 0.75 * m},
        {"container collapsed", c->horizontalSplit1, 0, m, m},
        {"container of a third", c->horizontalSplit1, 0, 0.5 * m, 0.5 * m},
        {"other split view", c->horizontalSplit2, 1, 0.9 * c->horizontalSplit2->maxPossiblePositionOfDividerAtIndex(1),
         0.9 * c->horizontalSplit2->maxPossiblePositionOfDividerAtIndex(1)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_DOUBLE_EQ(extensions()->splitViews().splitViewConstrainSplitPosition(k.split, k.proposed, k.index), k.expected);
        // A real drag of the divider goes through the same constraint.
        k.split->dragDivider(k.proposed, k.index);
        EXPECT_NEAR(divider(k.split, k.index), k.expected, 1.0);
    }
}

// Frame zoom of each MPR view and its return to the curve layout.
TEST_F(WorkspaceLayout, AnMprViewEnlargesAndReturns) {
    startOnCurve();
    resizeWindow(1200, 800);
    CPRController* c = controller();
    extensions()->splitViews().splitViewForCurvedPath();
    settle();
    const double v0 = divider(c->verticalSplit, 0), h1 = divider(c->horizontalSplit1, 0), h20 = divider(c->horizontalSplit2, 0),
                 h21 = divider(c->horizontalSplit2, 1);
    struct Case {
        const char* name;
        CPRMPRDCMView* view;
        std::function<bool()> enlarged;
        bool sliderCollapsed;
    };
    const Case cases[] = {
        {"mprView2", c->mprView2,
         [&] { return c->verticalSplit->isSubviewCollapsed(c->horizontalSplit2) && c->horizontalSplit1->isSubviewCollapsed(extensions()->splitViews().cprViewContainerController()->view()); },
         false},
        {"mprView1", c->mprView1,
         [&] {
             return c->verticalSplit->isSubviewCollapsed(c->horizontalSplit1) && c->horizontalSplit2->isSubviewCollapsed(c->mprView3) &&
                    c->horizontalSplit2->isSubviewCollapsed(extensions()->splitViews().clusterView());
         },
         true},
        {"mprView3", c->mprView3,
         [&] {
             return c->verticalSplit->isSubviewCollapsed(c->horizontalSplit1) && c->horizontalSplit2->isSubviewCollapsed(c->mprView1) &&
                    c->horizontalSplit2->isSubviewCollapsed(extensions()->splitViews().clusterView());
         },
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        extensions()->splitViews().frameZoomMprView(k.view);
        settle();
        EXPECT_TRUE(extensions()->splitViews().isFrameZoomed());
        EXPECT_TRUE(k.enlarged());
        EXPECT_EQ(extensions()->splitViews().cprViewContainerController()->sliderWidth() == 0, k.sliderCollapsed);
        ASSERT_TRUE(extensions()->splitViews().mprSplitPosition().has_value());
        extensions()->splitViews().frameZoomMprView(k.view);  // the same command returns
        settle();
        EXPECT_FALSE(extensions()->splitViews().isFrameZoomed());
        EXPECT_NEAR(divider(c->verticalSplit, 0), v0, 1.0);
        EXPECT_NEAR(divider(c->horizontalSplit1, 0), h1, 1.0);
        EXPECT_NEAR(divider(c->horizontalSplit2, 0), h20, 1.0);
        EXPECT_NEAR(divider(c->horizontalSplit2, 1), h21, 1.0);
        EXPECT_EQ(extensions()->splitViews().cprViewContainerController()->sliderWidth(), 20);  // back with the pane
        // The return resets the scales of the other MPR views; the enlarged one shows its whole image.
        const std::pair<CPRMPRDCMView*, float> scales[] = {{c->mprView1, 1.2f}, {c->mprView2, 0.9f}, {c->mprView3, 1.2f}};
        for (const auto& [view, scale] : scales)
            if (view != k.view) {
                EXPECT_FLOAT_EQ(view->scaleValue(), scale);
            }
    }
}

// The panoramic view enlarged: the second column becomes floor(h / 3) wide and stacks the sections;
// the middle transverse view enlarged on top of it widens the column to 30 %.
TEST_F(WorkspaceLayout, ThePanoramicViewEnlargesWithAColumnOfSections) {
    startOnCurve();
    struct Case {
        int width, height;
    };
    for (const Case& size : {Case{1200, 800}, Case{1500, 1000}}) {
        resizeWindow(size.width, size.height);
        CPRController* c = controller();
        extensions()->splitViews().splitViewForCurvedPath();
        settle();
        const double w = c->verticalSplit->width(), h = c->verticalSplit->height();
        SCOPED_TRACE(::testing::Message() << "views " << w << " x " << h);
        const double before[4] = {divider(c->verticalSplit, 0), divider(c->horizontalSplit1, 0), divider(c->horizontalSplit2, 0),
                                  divider(c->horizontalSplit2, 1)};
        extensions()->splitViews().frameZoomCprView();
        settle();
        EXPECT_TRUE(extensions()->splitViews().isFrameZoomed());
        EXPECT_TRUE(extensions()->splitViews().isCPRViewFrameZoomed());
        EXPECT_NEAR(divider(c->verticalSplit, 0), w - std::floor(h / 3.0), 1.0);
        EXPECT_TRUE(c->horizontalSplit1->isSubviewCollapsed(c->mprView2));
        EXPECT_TRUE(c->horizontalSplit2->isSubviewCollapsed(c->mprView3));
        EXPECT_TRUE(c->horizontalSplit2->isSubviewCollapsed(c->mprView1));
        // A column about h / 3 wide and h high: the sections stack.
        const mx::MXCPRClusterView* cluster = extensions()->splitViews().clusterView();
        EXPECT_GT(double(cluster->height()) / cluster->width(), 2.0);
        EXPECT_EQ(c->topTransverseView->geometry().height(), cluster->height() / 3);
        EXPECT_EQ(c->middleTransverseView->curDCM()->pwidth(), CPRController::kSectionPixelsPerViewPixel * c->middleTransverseView->width());

        extensions()->splitViews().frameZoomMiddleTransverseView();
        settle();
        EXPECT_TRUE(extensions()->splitViews().isMiddleTransverseViewZoomed());
        EXPECT_NEAR(divider(c->verticalSplit, 0), std::floor(0.7 * w), 1.0);
        extensions()->splitViews().frameZoomMiddleTransverseView();
        settle();
        EXPECT_FALSE(extensions()->splitViews().isMiddleTransverseViewZoomed());
        EXPECT_NEAR(divider(c->verticalSplit, 0), w - std::floor(h / 3.0), 1.0);

        extensions()->splitViews().frameZoomCprView();
        settle();
        EXPECT_FALSE(extensions()->splitViews().isFrameZoomed());
        EXPECT_FALSE(extensions()->splitViews().isCPRViewFrameZoomed());
        EXPECT_FALSE(c->horizontalSplit1->isSubviewCollapsed(c->mprView2));
        // Every divider is back where it was.
        EXPECT_NEAR(divider(c->verticalSplit, 0), before[0], 1.0);
        EXPECT_NEAR(divider(c->horizontalSplit1, 0), before[1], 1.0);
        EXPECT_NEAR(divider(c->horizontalSplit2, 0), before[2], 1.0);
        EXPECT_NEAR(divider(c->horizontalSplit2, 1), before[3], 1.0);
    }
}

TEST_F(WorkspaceLayout, TheMiddleTransverseViewEnlargesAloneAndReturnsToTheCurveLayout) {
    startOnCurve();
    CPRController* c = controller();
    extensions()->splitViews().frameZoomForTransverseView(c->topTransverseView);  // only the middle view acts
    EXPECT_FALSE(extensions()->splitViews().isMiddleTransverseViewZoomed());
    extensions()->splitViews().forceTransverseViewFrameZoomed();
    settle();
    EXPECT_TRUE(extensions()->splitViews().isMiddleTransverseViewZoomed());
    EXPECT_TRUE(extensions()->splitViews().transverseViewIsZooming());
    EXPECT_TRUE(c->horizontalSplit2->isSubviewCollapsed(c->mprView3));
    EXPECT_TRUE(c->horizontalSplit2->isSubviewCollapsed(c->mprView1));
    extensions()->splitViews().forceTransverseViewFrameZoomed();  // already enlarged: stays
    EXPECT_TRUE(extensions()->splitViews().isMiddleTransverseViewZoomed());
    extensions()->splitViews().frameZoomMiddleTransverseView();
    settle();
    EXPECT_FALSE(extensions()->splitViews().isMiddleTransverseViewZoomed());
    EXPECT_FALSE(c->horizontalSplit2->isSubviewCollapsed(c->mprView1));
    EXPECT_TRUE(c->horizontalSplit2->isSubviewCollapsed(c->mprView3));
}

// Two changes of the zooming flag within 0.2 s: only the first is applied, 0.2 s later. The
// plug-in reads the window's flag: the panoramic refresh that comes while the sections zoom is
// skipped and drops the flag 0.2 s later.
TEST_F(WorkspaceLayout, TheZoomingFlagChangesOnce0Point2SecondsLater) {
    startOnCurve();
    ASSERT_FALSE(extensions()->splitViews().transverseViewIsZooming());
    extensions()->splitViews().setTransverseViewIsZooming(true);
    mxtest::clock().advance(0.1);
    extensions()->splitViews().setTransverseViewIsZooming(false);  // ignored: a change is pending
    EXPECT_FALSE(extensions()->splitViews().transverseViewIsZooming());
    mxtest::clock().advance(0.11);
    EXPECT_TRUE(extensions()->splitViews().transverseViewIsZooming());
    EXPECT_TRUE(mx::MXCprServices::shared()->transverseViewIsZooming(*filter));
    mx::MXImplantServices::shared()->cprViewRoiRefresh(*filter);
    EXPECT_TRUE(extensions()->splitViews().transverseViewIsZooming());
    mxtest::clock().advance(0.21);
    EXPECT_FALSE(extensions()->splitViews().transverseViewIsZooming());
    EXPECT_FALSE(mx::MXCprServices::shared()->transverseViewIsZooming(*filter));
    extensions()->splitViews().setTransverseViewIsZooming(true);  // a new change once the first was applied
    mxtest::clock().advance(0.21);
    EXPECT_TRUE(mx::MXCprServices::shared()->transverseViewIsZooming(*filter));
}

TEST_F(WorkspaceLayout, TheSliderComesBackWithAContainerWiderThan30) {
    startOnCurve();
    mx::MXCPRViewContainerController* container = extensions()->splitViews().cprViewContainerController();
    mx::MXCPRViewContainerView* view = container->view();
    container->collapseSliderWidth();
    view->setFrame(QRect(view->x(), view->y(), 25, view->height()));
    EXPECT_EQ(container->sliderWidth(), 0);
    view->setFrame(QRect(view->x(), view->y(), 31, view->height()));
    EXPECT_EQ(container->sliderWidth(), 20);
}

// The slider beside the panoramic view stands at the curve's height over the axial view's image
// once the workspace is shown, whether the curve comes from the plan stored by an earlier run or is
// the one the user drew in the host's curved-reformation window before starting (no plan yet). The
// curve lies off the images' middle (above it, and below it) so that the knob has to move.
TEST_F(WorkspaceLayout, TheSliderShowsTheCurvesHeightAfterTheStart) {
    struct Case {
        const char* name;
        bool hostCurve;
        double zOffset;
    };
    for (const Case& c : {Case{"host curve, above", true, 6.0}, Case{"host curve, below", true, -6.0},
                          Case{"stored curve, above", false, 6.0}, Case{"stored curve, below", false, -6.0}}) {
        SCOPED_TRACE(c.name);
        if (mx::MaxillonPluginFilter::isPluginON()) stop();
        QDir(QFileInfo(stateFile(QStringLiteral("DENTAL-CP"))).path()).removeRecursively();
        viewer = std::make_unique<ViewerController>(pluginfx::phantom().series);
        const std::vector<N3Vector> nodes = pluginfx::archNodes(9, c.zOffset);
        if (c.hostCurve) {
            // As the user does: the curve drawn in the host's window, which is closed, then the start.
            CPRController* host = viewer->openCPRViewer();
            ASSERT_NE(host, nullptr);
            CPRCurvedPath path;
            for (const N3Vector& node : nodes) path.addPatientNode(node);
            path.setTransverseSectionPosition(0.5f);
            host->setCurvedPath(path);
            host->showWindow();
            settle();
            host->window()->close();
            settle();
        } else {
            storeCurve(nodes);
        }
        ASSERT_EQ(start(), 0);
        ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
        settle();
        ASSERT_EQ(controller()->curvedPath()->nodeCount(), 9);
        QSlider* slider = extensions()->splitViews().cprViewContainerController()->slider();
        ASSERT_NE(slider, nullptr);
        const float height = mx::cpr::CurveMove(*filter, extensions()).relativeHeight();
        EXPECT_GT(std::abs(height), 0.02f);
        EXPECT_EQ(height < 0.0f, c.zOffset > 0.0);  // counted downwards
        EXPECT_NEAR(slider->value(), height * 1000.0f, 1.0f);
        stop();
    }
}

// The restore by a double click on the panoramic view of a window without curve: positions that
// were not kept are not put back, and no pane is left without a size.
TEST_F(WorkspaceLayout, TheSplitViewRestoreNeverCollapsesAPane) {
    startOnCurve();
    CPRController* c = controller();
    extensions()->splitViews().frameZoomMprView(c->mprView1);  // the first column collapses
    settle();
    mx::CPRControllerSplitView split(c);
    ASSERT_FALSE(split.isSplitViewExpanded());
    ASSERT_FALSE(mx::CPRControllerSplitView::splitPosition().has_value());
    split.expandSplitView();
    mxtest::clock().drain();  // the synthesised double clicks act through the window's hooks
    settle();
    EXPECT_FALSE(extensions()->splitViews().isFrameZoomed());
    EXPECT_TRUE(split.isSplitViewExpanded());
    EXPECT_FALSE(c->verticalSplit->isSubviewCollapsed(c->horizontalSplit1));
    EXPECT_FALSE(c->verticalSplit->isSubviewCollapsed(c->horizontalSplit2));
    EXPECT_FALSE(c->horizontalSplit1->isSubviewCollapsed(c->mprView2));
    // Kept positions that would leave a pane of no size are not put back.
    mx::CPRControllerSplitView::setSplitPosition(std::array<double, 3>{0.0, 0.0, 0.0});
    extensions()->splitViews().frameZoomMprView(c->mprView1);
    settle();
    split.expandSplitView();
    mxtest::clock().drain();
    settle();
    mx::CPRControllerSplitView::setSplitPosition(std::nullopt);
    EXPECT_FALSE(c->verticalSplit->isSubviewCollapsed(c->horizontalSplit1));
    EXPECT_FALSE(c->horizontalSplit1->isSubviewCollapsed(c->mprView2));
    EXPECT_FALSE(c->horizontalSplit2->isSubviewCollapsed(c->mprView1));
}

}  // namespace

namespace {

// The sections computed for the views' own size (at twice their pixel density) keep the transverse
// view's conversions exact: the patient point of an image point is the one the section's pixel
// shows, and back.
TEST_F(WorkspaceLayout, TheTransverseConversionsMatchSectionsComputedAtViewSize) {
    startOnCurve();
    for (int columnWidth : {600, 300}) {
        controller()->verticalSplit->setPositionOfDivider(controller()->verticalSplit->length() - columnWidth, 0);
        settle();
        CPRTransverseView* view = controller()->middleTransverseView;
        const DCMPix* pix = view->curDCM();
        ASSERT_NE(pix, nullptr);
        ASSERT_EQ(pix->pwidth(), CPRController::kSectionPixelsPerViewPixel * view->width());
        SCOPED_TRACE(::testing::Message() << "section " << pix->pwidth() << " x " << pix->pheight() << " of "
                                          << pix->pixelSpacingX() << " mm");
        const float tsp = float(view->sectionPosition());
        mx::CPRTransverseViewMD md(view);
        for (const QPointF& p : {QPointF(pix->pwidth() / 2.0, pix->pheight() / 2.0), QPointF(10.0, 20.0),
                                 QPointF(pix->pwidth() - 7.0, pix->pheight() * 0.8)}) {
            double fromView[3], fromPixel[3];
            md.convertPoint(MyPoint(p), tsp, fromView);
            pix->convertPixX(float(p.x()), float(p.y()), fromPixel);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(fromView[i], fromPixel[i], 1e-3) << p.x() << ", " << p.y();
            const MyPointPtr back = md.pointFromDICOMCoord(fromView, tsp);
            EXPECT_NEAR(back->x(), p.x(), 1e-3);
            EXPECT_NEAR(back->y(), p.y(), 1e-3);
        }
    }
}

}  // namespace
