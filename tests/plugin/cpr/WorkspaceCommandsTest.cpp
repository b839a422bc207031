// The view and curve commands of the workspace: centring, resetting the MPR views, reversing the
// curve (refused while regions exist), tilting it about the line through its ends and back, and the
// context menus that offer the tilt and the flips.
#include <gtest/gtest.h>

#include <QMenu>

#include <cmath>
#include <string>

#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRVRView.h"
#include "host/imaging/DCMPix.h"
#include "host/imaging/N3BezierPath.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "plugin/cpr/CPRMPRDCMViewMXAdd.h"
#include "plugin/cpr/CPRStraightenedViewSetFrameZoomed.h"
#include "plugin/cpr/WorkspaceCommands.h"
#include "plugin/cpr/WorkspaceTools.h"
#include "plugin/cpr/WorkspaceViewHooks.h"
#include "tests/support/plugin/WorkspaceFixture.h"

namespace {

using workspacefx::WorkspaceTest;

class WorkspaceCommands : public WorkspaceTest {
protected:
    std::vector<N3Vector> pathNodes() const { return controller()->curvedPath()->bezierPath().nodes(); }
    static double largestDistance(const std::vector<N3Vector>& a, const std::vector<N3Vector>& b) {
        double d = a.size() == b.size() ? 0.0 : 1e300;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) d = std::max(d, N3VectorDistance(a[i], b[i]));
        return d;
    }
};

TEST_F(WorkspaceCommands, ResetViewsPutsThePreferenceBackAsItWas) {
    startOnCurve();
    auto& defaults = platform::UserDefaults::standard();
    for (bool sync : {false, true}) {
        SCOPED_TRACE(sync ? "syncZoomLevelMPR YES" : "syncZoomLevelMPR NO");
        defaults.setBool(sync, QStringLiteral("syncZoomLevelMPR"));
        CPRController* c = controller();
        c->setToolIndex(2);
        mxtest::clock().drain();
        c->mprView2->setAngleMPR(30.0f);
        c->mprView3->camera()->setRollAngle(15.0);
        c->middleTransverseView->setScaleValue(2.5f);
        extensions()->commands().mx_resetViews();
        mxtest::clock().drain();
        EXPECT_EQ(defaults.boolForKey(QStringLiteral("syncZoomLevelMPR")), sync);
        for (CPRMPRDCMView* view : {c->mprView1, c->mprView2, c->mprView3}) {
            EXPECT_FLOAT_EQ(view->angleMPR(), 0.0f);
            EXPECT_FALSE(view->dontUseAutoLOD());
            EXPECT_FLOAT_EQ(view->LOD(), 1.0f);
        }
        EXPECT_EQ(c->mprView2->camera()->viewUp(), Point3D(0, -1, 0));
        EXPECT_EQ(c->mprView3->camera()->viewUp(), Point3D(0, 0, 1));
        EXPECT_DOUBLE_EQ(c->mprView3->camera()->rollAngle(), 0.0);
        // The host tool of before, the plug-in tool ended; the sections at scale 1 together.
        EXPECT_EQ(c->toolIndex(), 2);
        EXPECT_EQ(extensions()->tools().currentMXTool(), 1000);
        EXPECT_FLOAT_EQ(c->middleTransverseView->scaleValue(), 1.0f);
        EXPECT_FLOAT_EQ(c->topTransverseView->scaleValue(), 1.0f);
    }
}

TEST_F(WorkspaceCommands, CentringLowersTheDetailAndRendersFullDetailOnceLater) {
    startOnCurve();
    CPRController* c = controller();
    c->setToolIndex(1);
    mxtest::clock().drain();
    c->mprView2->setScaleValue(3.0f);
    const float lod = c->mprView1->LOD();
    extensions()->commands().centerViews();
    extensions()->commands().centerViews();  // within 0.4 s: one full rendering for both
    EXPECT_TRUE(c->lowLOD);
    // 0.9 times the detail of the views at low detail (the host's low detail is at least 2).
    EXPECT_NEAR(c->mprView1->LOD(), std::max(2.0f, lod) * 0.9f, 1e-6);
    EXPECT_EQ(c->toolIndex(), 1);
    EXPECT_DOUBLE_EQ(c->mprView2->camera()->windowCenterX(), 0.0);
    mxtest::clock().advance(0.39);
    EXPECT_TRUE(c->lowLOD);
    mxtest::clock().advance(0.02);
    EXPECT_FALSE(c->lowLOD);
    // A curve-drawing view too small to centre only logs.
    c->verticalSplit->setPositionOfDivider(0, 0);
    settle();
    platform::LogCapture log;
    extensions()->commands().centerViews();
    EXPECT_TRUE(log.contains("unable to perform centerViews : mprView2.frame too small"));
}

// An image without pixel spacing along a direction gives no offset along it: the view's middle
// becomes the window centre there (no division by the zero spacing), while a direction with a
// spacing still takes the patient point's offset.
TEST_F(WorkspaceCommands, CentringAnImageWithoutPixelSpacingKeepsTheViewsMiddleAlongThatDirection) {
    startOnCurve();
    CPRMPRDCMView* view = controller()->mprView2;
    DCMPix* pix = view->pix();
    ASSERT_NE(pix, nullptr);
    const double spacingX = pix->pixelSpacingX(), spacingY = pix->pixelSpacingY();
    // An origin away from 0, so that the patient point under the middle is not 0 either.
    const double origin[3] = {pix->originX() + 7.0, pix->originY() - 5.0, pix->originZ()};
    pix->setOriginDouble(origin);
    const struct {
        double x, y;
    } spacings[] = {{0.0, 0.0}, {0.0, 0.5}, {0.5, 0.0}};
    for (const auto& s : spacings) {
        SCOPED_TRACE(std::to_string(s.x) + " x " + std::to_string(s.y));
        pix->setPixelSpacingX(s.x);
        pix->setPixelSpacingY(s.y);
        extensions()->commands().centerViews();
        const QPointF middle = view->convertPointToBacking(QPointF(view->frame().width() / 2.0, view->frame().height() / 2.0));
        const QPointF centre = view->vrView()->windowCenter();
        ASSERT_TRUE(std::isfinite(centre.x()) && std::isfinite(centre.y()));
        if (s.x == 0.0)
            EXPECT_DOUBLE_EQ(centre.x(), middle.x());
        else
            EXPECT_NE(centre.x(), middle.x());
        if (s.y == 0.0)
            EXPECT_DOUBLE_EQ(centre.y(), middle.y());
        else
            EXPECT_NE(centre.y(), middle.y());
        mxtest::clock().drain();
    }
    pix->setPixelSpacingX(spacingX);
    pix->setPixelSpacingY(spacingY);
}

TEST_F(WorkspaceCommands, ReversingTheCurveIsRefusedWhileRegionsExist) {
    startOnCurve();
    const std::vector<N3Vector> nodes = controller()->curvedPath()->nodes();
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool refused;
    };
    const Case cases[] = {
        {"a section record", [&] { filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.500000"), std::make_shared<mx::TransverseViewData>(nullptr, 0.5f)); },
         true},
        {"a length line on the panoramic view",
         [&] {
             filter->implantRecords().transverseViewDataDic.clear();
             panoramic()->curRoiList().push_back(std::make_shared<ROI>(5, 0.5, 0.5, QPointF(0, 0)));
         },
         true},
        {"nothing", [&] { panoramic()->curRoiList().clear(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        if (c.refused)
            mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(QStringLiteral("Please delete all the ROIs to enable Path Invert.")).press(QStringLiteral("OK"));
        extensions()->commands().invertCurvedPath();
        const std::vector<N3Vector>& now = controller()->curvedPath()->nodes();
        ASSERT_EQ(now.size(), nodes.size());
        EXPECT_EQ(N3VectorDistance(now.front(), nodes.front()) == 0.0, c.refused);
        if (!c.refused) {
            EXPECT_EQ(N3VectorDistance(now.front(), nodes.back()), 0.0);
        }
    }
}

// Tilting about the line through the curve's ends: the ends stay, the middle swings, and tilting
// back brings every node of the path back within 1e-9 mm, also for a curve far from the origin.
TEST_F(WorkspaceCommands, TiltDownThenUpGivesTheCurveBack) {
    startOnCurve();
    for (double shift : {0.0, 250.0}) {
        SCOPED_TRACE(::testing::Message() << "curve " << shift << " mm from the phantom");
        std::vector<N3Vector> nodes = pluginfx::archNodes(7);
        for (N3Vector& node : nodes) node = N3VectorAdd(node, N3VectorMake(shift, -shift, shift / 2));
        controller()->setCurvedPath(CPRCurvedPath(nodes));
        const std::vector<N3Vector> before = pathNodes();
        const N3BezierPath path = controller()->curvedPath()->bezierPath();
        extensions()->commands().tiltDownCurvedPath();
        const std::vector<N3Vector> tilted = pathNodes();
        EXPECT_LT(N3VectorDistance(tilted.front(), before.front()), 1e-9);
        EXPECT_LT(N3VectorDistance(tilted.back(), before.back()), 1e-9);
        // The middle node turned by 6 degrees about the line through the ends.
        const N3Vector axis = N3VectorNormalize(N3VectorSubtract(before.back(), before.front()));
        const auto offset = [&](N3Vector p) {
            const N3Vector d = N3VectorSubtract(p, before.front());
            return N3VectorSubtract(d, N3VectorScalarMultiply(axis, N3VectorDotProduct(d, axis)));
        };
        const N3Vector a = offset(before[3]), b = offset(tilted[3]);
        EXPECT_NEAR(std::acos(N3VectorDotProduct(a, b) / (N3VectorLength(a) * N3VectorLength(b))) * 180.0 / M_PI, 6.0, 1e-4);
        // The views show the tilted curve.
        EXPECT_LT(largestDistance(panoramic()->curvedPath()->bezierPath().nodes(), tilted), 1e-9);
        extensions()->commands().tiltUpCurvedPath();
        EXPECT_LT(largestDistance(pathNodes(), before), 1e-9);
    }
}

TEST_F(WorkspaceCommands, TiltingAPlanWithObjectsOnlyAsksTheCurveEditingQuestion) {
    startOnCurve();
    filter->cprRecords().nervePointDicLeft.insert(QStringLiteral("0.300000"), platform::Point2D{1, 2});
    const std::vector<N3Vector> before = pathNodes();
    mxtest::expectAlert().message(QStringLiteral("Curved Path Editing")).press(1000);  // No
    extensions()->commands().tiltDownCurvedPath();
    EXPECT_TRUE(filter->cprExtensions()->hooks().shouldRestoreCurvedPath());
    filter->cprExtensions()->hooks().setShouldRestoreCurvedPath(false);
    EXPECT_EQ(largestDistance(pathNodes(), before), 0.0);
}

// The tilt menu offers each direction by the curve's tilt angle (negative angles count from 180).
TEST_F(WorkspaceCommands, TheTiltMenuOffersTheDirectionsThatStayWithinRange) {
    startOnCurve();
    struct Case {
        double degrees;  // the start tangent's angle from z, signed by its y
        bool down, up;
    };
    const Case cases[] = {{80, true, true},     {-100, true, true},  {68.9, false, true}, {69.1, true, true},
                          {120.9, true, true},  {121.1, true, false}, {-58.5, true, false}, {0.5, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.degrees << " degrees");
        const double a = std::fabs(c.degrees) * M_PI / 180.0;
        const N3Vector direction = N3VectorMake(0.0, (c.degrees < 0 ? -1.0 : 1.0) * std::sin(a), std::cos(a));
        const N3Vector start = N3VectorMake(0, 0, 0);
        controller()->setCurvedPath(CPRCurvedPath({start, N3VectorAdd(start, N3VectorScalarMultiply(direction, 30.0))}));
        mx::CPRMPRDCMViewMXAdd menuOwner(controller()->mprView2);
        EXPECT_NEAR(menuOwner.menuTiltAngle(), c.degrees < 0 ? 180.0 + c.degrees : c.degrees, 1e-3);
        std::unique_ptr<QMenu> menu(menuOwner.tiltMenu());
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->title(), QStringLiteral("Contextual Menu"));
        EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Tilt Down Path"));
        EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Tilt Up Path"));
        EXPECT_EQ(menu->actions()[0]->isEnabled(), c.down);
        EXPECT_EQ(menu->actions()[1]->isEnabled(), c.up);
    }
}

TEST_F(WorkspaceCommands, TheFlipMenuListsTheHorizontalFlipFirstAndFlipsTheViews) {
    startOnCurve();
    std::unique_ptr<QMenu> menu(mx::CPRStraightenedViewSetFrameZoomed(panoramic()).flipMenu());
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Flip View Horizontal"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Flip View Vertical"));
    menu->actions()[0]->trigger();
    EXPECT_TRUE(panoramic()->xFlipped());
    EXPECT_FALSE(panoramic()->yFlipped());
    const bool yFlipped = filter->cprRecords().YFlipped;
    menu->actions()[1]->trigger();
    EXPECT_TRUE(panoramic()->yFlipped());
    for (CPRTransverseView* view : {controller()->topTransverseView, controller()->middleTransverseView, controller()->bottomTransverseView})
        EXPECT_TRUE(view->yFlipped());
    EXPECT_EQ(filter->cprRecords().YFlipped, !yFlipped);
}

}  // namespace
