// The automatic arch curve in the workspace: the command finds the phantom's arch on the axial view
// and builds the curve; the confirmation over an existing curve; the re-centring retries and their
// limit; a run that finds no curve leaves the previous curve and its plan as they were; a head CT
// whose patient origin is a corner of the images.
#include <cmath>

#include "WorkspaceFixture.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "platform/Log.h"

namespace {

class AutoCurvedPathWorkspace : public workspacefx::WorkspaceTest {
protected:
    // Every node inside the bone band of the phantom's arch, spanning most of it.
    void expectCurveOnTheArch() {
        const CPRCurvedPath* curve = controller()->curvedPath();
        ASSERT_GE(curve->nodeCount(), 3);
        const mx::phantom::Geometry& g = pluginfx::phantom().volume.geometry;
        double firstS = 0, lastS = 0;
        for (int i = 0; i < curve->nodeCount(); ++i) {
            double s = 0, u = 0;
            g.archCoordinates(curve->nodes()[size_t(i)].x, curve->nodes()[size_t(i)].y, s, u);
            EXPECT_LE(std::fabs(u), g.boneWidth / 2.0) << "node " << i;
            if (i == 0) firstS = s;
            lastS = s;
            // Every node at one height (the curve is made planar).
            EXPECT_DOUBLE_EQ(curve->nodes()[size_t(i)].z, curve->nodes().front().z);
        }
        EXPECT_LT(firstS, -0.6 * g.halfLength);
        EXPECT_GT(lastS, 0.6 * g.halfLength);
    }
};

TEST_F(AutoCurvedPathWorkspace, FindsTheArchOnTheAxialView) {
    startWithoutCurve();
    settle();
    platform::LogCapture log(false);
    extensions()->computeCurvedPath();
    settle();
    expectCurveOnTheArch();
    EXPECT_TRUE(log.contains("Maxillon : Start Automatic Curved Path"));
    EXPECT_DOUBLE_EQ(panoramic()->curvedPath()->transverseSectionSpacing(), 4.0);
    EXPECT_GT(panoramic()->curDCM()->pwidth(), 10);
}

TEST_F(AutoCurvedPathWorkspace, AnExistingCurveIsReplacedOnlyAfterYes) {
    startOnCurve(5);
    const std::vector<N3Vector> before = controller()->curvedPath()->nodes();
    mxtest::expectAlert()
        .message(QStringLiteral("Automatic Panoramic Curve"))
        .informative(QStringLiteral("This will delete the current Panoramic Curve. Continue ?"))
        .press(1001);
    extensions()->computeCurvedPath();
    mxtest::clock().advance(2.0);
    EXPECT_EQ(controller()->curvedPath()->nodes().size(), before.size());

    // Yes with a plan: the plan goes only once the new curve is there.
    filter->nervePointDicLeft().insert(QStringLiteral("0.500000"), platform::Point2D{0, 0});
    mxtest::expectAlert()
        .message(QStringLiteral("Automatic Panoramic Curve"))
        .informative(QStringLiteral("This will delete the current Panoramic Curve and all your ROIs. Continue?"))
        .press(1000);
    extensions()->computeCurvedPath();
    EXPECT_EQ(controller()->curvedPath()->nodes().size(), before.size());
    EXPECT_FALSE(filter->nervePointDicLeft().isEmpty());
    mxtest::clock().advance(1.1);
    settle();
    expectCurveOnTheArch();
    EXPECT_TRUE(filter->nervePointDicLeft().isEmpty());
}

TEST_F(AutoCurvedPathWorkspace, RecentringRetriesThenTheCentreViewsAlertKeepsThePlan) {
    startOnCurve(5);
    const std::vector<N3Vector> before = controller()->curvedPath()->nodes();
    filter->nervePointDicLeft().insert(QStringLiteral("0.500000"), platform::Point2D{0, 0});
    CPRMPRDCMView* axial = controller()->mprView2;
    // The axial view stays tilted: three re-centrings one second apart, then the alert.
    mxtest::expectAlert().press(1000);
    mxtest::expectAlert()
        .message(QStringLiteral("Automatic Panoramic Curve"))
        .informative(QStringLiteral("Can't perform Automatic Panoramic Curve. Please center the views and try again."));
    axial->setAngleMPR(1.5f);
    extensions()->computeCurvedPath();
    for (int i = 0; i < 4; ++i) {
        axial->setAngleMPR(1.5f);
        mxtest::clock().advance(1.0);
    }
    settle();
    ASSERT_EQ(controller()->curvedPath()->nodes().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_LT(N3VectorDistance(controller()->curvedPath()->nodes()[i], before[i]), 1e-9);
    EXPECT_EQ(filter->nervePointDicLeft().size(), 1);
    axial->setAngleMPR(0.0f);
}

TEST_F(AutoCurvedPathWorkspace, ATiltedAxialViewIsCentredAndTriedAgainASecondLater) {
    startWithoutCurve();
    settle();
    CPRMPRDCMView* axial = controller()->mprView2;
    axial->setAngleMPR(-1.5f);
    extensions()->computeCurvedPath();
    EXPECT_EQ(controller()->curvedPath()->nodeCount(), 0);
    axial->setAngleMPR(1.0f);  // exactly 1.0 is not tilted
    mxtest::clock().advance(1.0);
    settle();
    expectCurveOnTheArch();
}

// A head CT of 1-mm voxels whose patient origin is the first voxel, the images' corner: the search
// starts at the image's centre and finds the arch among the rami, the opposite jaw and the face.
class AutoCurvedPathHeadCT : public workspacefx::WorkspaceTest {
protected:
    void SetUp() override {
        filter = pluginfx::loadedPlugin();
        ASSERT_NE(filter, nullptr);
        mx::phantom::Parameters p;
        p.columns = p.rows = 150;
        p.slices = 40;
        p.pixelSpacing = p.sliceSpacing = 1.0;
        p.rami = p.oppositeJaw = p.face = true;
        p.origin = mx::phantom::Origin::Corner;
        viewer = std::make_unique<ViewerController>(viewerfx::phantomSeries(p, &volume));
        platform::UserDefaults::standard().setBool(false, QStringLiteral("askForClippingKey"));
    }
    mx::phantom::Volume volume;
};

TEST_F(AutoCurvedPathHeadCT, FindsTheArchWhenThePatientOriginIsAtACornerOfTheImages) {
    ASSERT_NEAR(volume.origin.x, 0.0, 1e-9);
    startWithoutCurve();
    settle();
    extensions()->computeCurvedPath();
    settle();
    const CPRCurvedPath* curve = controller()->curvedPath();
    ASSERT_GE(curve->nodeCount(), 3);
    const mx::phantom::Geometry& g = volume.geometry;
    double firstS = 0, lastS = 0;
    for (int i = 0; i < curve->nodeCount(); ++i) {
        double s = 0, u = 0;
        g.archCoordinates(curve->nodes()[size_t(i)].x, curve->nodes()[size_t(i)].y, s, u);
        EXPECT_LE(std::fabs(u), g.boneWidth / 2.0) << "node " << i;
        if (i == 0) firstS = s;
        lastS = s;
    }
    EXPECT_LT(firstS, -0.8 * g.halfLength);
    EXPECT_GT(lastS, 0.8 * g.halfLength);
}

}  // namespace
