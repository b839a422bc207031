// The panes of the planning workspace: the re-parented arrangement, the divider constraint, the
// no-curve and curve layouts at given window sizes, the frame zoom of each view and its return, the
// transverse cluster's layout by aspect ratio, the debounced zoom flag and the panoramic container's
// slider.
#include <gtest/gtest.h>

#include <cmath>

#include "plugin/cpr/MXCPRClusterView.h"
#include "plugin/cpr/MXCPRViewContainerController.h"
#include "plugin/cpr/MXCPRViewContainerView.h"
#include "tests/plugin/cpr/WorkspaceFixture.h"

namespace {

using workspacefx::WorkspaceTest;

class WorkspaceLayout : public WorkspaceTest {};

TEST_F(WorkspaceLayout, StartRearrangesThePanesAroundThePanoramicContainerAndTheCluster) {
    startOnCurve();
    CPRController* c = controller();
    mx::MXCPRViewContainerController* container = extensions()->cprViewContainerController();
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(c->horizontalSplit1->count(), 2);
    EXPECT_EQ(c->horizontalSplit1->widget(0), c->mprView2);
    EXPECT_EQ(c->horizontalSplit1->widget(1), container->view());
    EXPECT_TRUE(container->cprViewContainerView()->isAncestorOf(c->cprView));
    ASSERT_EQ(c->horizontalSplit2->count(), 3);
    EXPECT_EQ(c->horizontalSplit2->widget(0), c->mprView3);
    EXPECT_EQ(c->horizontalSplit2->widget(1), c->mprView1);
    EXPECT_EQ(c->horizontalSplit2->widget(2), extensions()->clusterView());
    EXPECT_EQ(c->middleTransverseView->parentWidget(), extensions()->clusterView());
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

        extensions()->splitViewForCurvedPath();
        settle();
        EXPECT_NEAR(divider(s1, 0), h / 2.0, 1.0);
        EXPECT_TRUE(s2->isSubviewCollapsed(c->mprView3));
        EXPECT_NEAR(divider(s2, 1), h / 2.0, 1.0);
        EXPECT_FALSE(s2->isSubviewCollapsed(c->mprView1));
        EXPECT_NEAR(extensions()->clusterView()->height(), h / 2.0 - s2->dividerThickness(), 2.0);

        extensions()->splitViewForNoCurvedPath();
        settle();
        EXPECT_NEAR(divider(s1, 0), 0.7 * h, 1.0);
        EXPECT_TRUE(s2->isSubviewCollapsed(extensions()->clusterView()));
        EXPECT_NEAR(divider(s2, 0), h / 2.0, 1.0);
        EXPECT_FALSE(s2->isSubviewCollapsed(c->mprView1));
        EXPECT_FALSE(s2->isSubviewCollapsed(c->mprView3));
        EXPECT_FALSE(extensions()->isFrameZoomed());
        EXPECT_FALSE(extensions()->isMiddleTransverseViewZoomed());
    }
}

}  // namespace

namespace {

// The planning cluster lays the transverse views out by its own aspect ratio, whatever makes it
// change size.
TEST(WorkspaceClusterLayout, FramesFollowTheAspectRatio) {
    struct Case {
        double width, height;
        QRect top, middle, bottom;
    };
    const Case cases[] = {
        // Wider than 1.5: side by side in thirds.
        {900, 500, QRect(0, 0, 300, 500), QRect(300, 0, 300, 500), QRect(600, 0, 300, 500)},
        // Taller than 2: stacked in thirds, the top view above.
        {300, 700, QRect(0, 0, 300, 233), QRect(0, 233, 300, 234), QRect(0, 467, 300, 233)},
        // Between: the middle view alone.
        {500, 600, QRect(0, 0, 0, 0), QRect(0, 0, 500, 600), QRect(0, 0, 0, 0)},
        {750, 500, QRect(0, 0, 0, 0), QRect(0, 0, 750, 500), QRect(0, 0, 0, 0)},  // exactly 1.5
        {300, 600, QRect(0, 0, 0, 0), QRect(0, 0, 300, 600), QRect(0, 0, 0, 0)},  // exactly 2
        // The height is rounded down first.
        {300, 600.9, QRect(0, 0, 0, 0), QRect(0, 0, 300, 600), QRect(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        const mx::MXCPRClusterView::Frames f = mx::MXCPRClusterView::framesForBounds(c.width, c.height);
        EXPECT_EQ(f.top, c.top);
        EXPECT_EQ(f.middle, c.middle);
        EXPECT_EQ(f.bottom, c.bottom);
    }
}

TEST_F(WorkspaceLayout, TheClusterLaysItsViewsOutAgainWhenItIsResized) {
    startOnCurve();
    mx::MXCPRClusterView* cluster = extensions()->clusterView();
    CPRController* c = controller();
    for (int columnWidth : {500, 250}) {
        c->verticalSplit->setPositionOfDivider(c->verticalSplit->length() - columnWidth, 0);
        settle();
        SCOPED_TRACE(::testing::Message() << "cluster " << cluster->width() << " x " << cluster->height());
        const mx::MXCPRClusterView::Frames f = mx::MXCPRClusterView::framesForBounds(cluster->width(), cluster->height());
        EXPECT_EQ(c->topTransverseView->geometry(), f.top);
        EXPECT_EQ(c->middleTransverseView->geometry(), f.middle);
        EXPECT_EQ(c->bottomTransverseView->geometry(), f.bottom);
        // The middle section fills its view.
        ASSERT_NE(c->middleTransverseView->curDCM(), nullptr);
        EXPECT_EQ(c->middleTransverseView->curDCM()->pwidth(), f.middle.width());
    }
}

}  // namespace
