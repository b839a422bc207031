// The automatic arch curve in the workspace: the command finds the phantom's arch on the axial view
// and builds the curve; the confirmation over an existing curve; the re-centring retries and their
// limit; a run that finds no curve leaves the previous curve and its plan as they were; a head CT
// whose patient origin is a corner of the images; a CT of the whole head, where the neck holds no
// arch and the teeth of either jaw do; on a series whose arch lies far from the middle slice the
// user scrolls the axial view to the arch first. The run's own rules (cpr::AutoCurveRun):
// its time limit counted from the first attempt, and the number of re-centrings.
#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

#include "plugin/cpr/WorkspaceAutoCurve.h"
#include "plugin/cpr/WorkspacePluginToolbar.h"
#include "tests/support/plugin/WorkspaceFixture.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/viewer/ViewerController.h"
#include "host/widgets/Toolbar.h"
#include "platform/Log.h"
#include "plugin/cpr/logic/AutoCurveRun.h"
#include "tests/support/host/ViewerFixtures.h"

namespace {

class AutoCurvedPathWorkspace : public workspacefx::WorkspaceTest {
protected:
    // Every node inside the bone band of the phantom's arch (the workspace's phantom unless told),
    // spanning most of it.
    void expectCurveOnTheArch(const mx::phantom::Geometry* geometry = nullptr) {
        const CPRCurvedPath* curve = controller()->curvedPath();
        ASSERT_GE(curve->nodeCount(), 3);
        const mx::phantom::Geometry& g = geometry ? *geometry : pluginfx::phantom().volume.geometry;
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
    // The workspace toolbar's "Auto Curve" button.
    QAbstractButton* autoCurveButton() const {
        for (QAction* action : extensions()->toolbar().pluginToolbar()->items())
            if (Toolbar::itemIdentifier(action) == QLatin1String("MXAutoCurvedPath"))
                if (QWidget* view = extensions()->toolbar().pluginToolbar()->viewOfItem(action)) return view->findChild<QAbstractButton*>();
        return nullptr;
    }
    // "Auto Curve" pressed on a slice without an arch: the message, and no curve.
    void pressAutoCurveAndFindNothing() {
        QAbstractButton* autoCurve = autoCurveButton();
        ASSERT_NE(autoCurve, nullptr);
        mxtest::expectAlert().message(QStringLiteral("Automatic Panoramic Curve")).informative(QStringLiteral("Can't find curve.")).press(
            QStringLiteral("OK"));
        click(autoCurve);
        settle();
        EXPECT_EQ(controller()->curvedPath()->nodeCount(), 0);
        EXPECT_EQ(mxtest::responder().unusedCount(), 0);
    }
    // A click on a button as the user's pointer makes it.
    static void click(QAbstractButton* button) {
        const QPointF at(button->width() / 2.0, button->height() / 2.0);
        const QPointF global = button->mapToGlobal(at.toPoint());
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &release);
    }
};

TEST_F(AutoCurvedPathWorkspace, FindsTheArchOnTheAxialView) {
    startWithoutCurve();
    settle();
    platform::LogCapture log(false);
    extensions()->autoCurve().computeCurvedPath();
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
    extensions()->autoCurve().computeCurvedPath();
    mxtest::clock().advance(2.0);
    EXPECT_EQ(controller()->curvedPath()->nodes().size(), before.size());

    // Yes with a plan: the plan goes only once the new curve is there.
    filter->cprRecords().nervePointDicLeft.insert(QStringLiteral("0.500000"), platform::Point2D{0, 0});
    mxtest::expectAlert()
        .message(QStringLiteral("Automatic Panoramic Curve"))
        .informative(QStringLiteral("This will delete the current Panoramic Curve and all your ROIs. Continue?"))
        .press(1000);
    extensions()->autoCurve().computeCurvedPath();
    EXPECT_EQ(controller()->curvedPath()->nodes().size(), before.size());
    EXPECT_FALSE(filter->cprRecords().nervePointDicLeft.isEmpty());
    mxtest::clock().advance(1.1);
    settle();
    expectCurveOnTheArch();
    EXPECT_TRUE(filter->cprRecords().nervePointDicLeft.isEmpty());
}

// The 4-s limit counts from the run's first attempt (a later attempt keeps it): 4 s after it the run
// goes on, just past it the run ends; the views are centred again three times at most.
TEST(AutoCurveRunRules, TheTimeLimitAndTheRecentrings) {
    mx::cpr::AutoCurveRun run;
    run.attempt(10.0);
    EXPECT_TRUE(run.active);
    run.attempt(13.0);
    EXPECT_DOUBLE_EQ(run.firstAttempt, 10.0);
    EXPECT_FALSE(run.tooLate(14.0));
    EXPECT_TRUE(run.tooLate(14.001));
    for (int recentrings : {0, 1, 2, 3}) {
        run.recentrings = recentrings;
        EXPECT_EQ(run.mayRecentre(), recentrings < 3) << recentrings;
    }
}

// The search's patient origin is the pixel where the patient x and y are 0; an image without pixel
// spacings counts 1 mm per pixel.
TEST(AutoCurveRunRules, ThePatientOriginOfTheSearchImage) {
    viewerfx::SeriesSpec spec;
    spec.columns = 40;
    spec.rows = 30;
    spec.origin[0] = -5.0;
    spec.origin[1] = -4.0;
    ViewerController viewer(viewerfx::makeSeries(spec));
    DCMPix& pix = *viewer.pixList()->front();
    const mx::MXAutoCurveImage image = mx::cpr::AutoCurveRun::searchImage(pix);
    EXPECT_EQ(image.pixels, pix.fImage());
    EXPECT_EQ(image.width, 40);
    EXPECT_EQ(image.height, 30);
    EXPECT_DOUBLE_EQ(image.pixelSpacingX, 0.5);
    EXPECT_NEAR(image.patientOrigin.x, 10.0, 1e-4);
    EXPECT_NEAR(image.patientOrigin.y, 8.0, 1e-4);
    pix.setPixelSpacingX(0.0);
    pix.setPixelSpacingY(0.0);
    const QPointF origin = mx::cpr::AutoCurveRun::patientOrigin(pix);
    EXPECT_NEAR(origin.x(), 25.0, 1e-4);
    EXPECT_NEAR(origin.y(), 19.0, 1e-4);
}

TEST_F(AutoCurvedPathWorkspace, RecentringRetriesThenTheCentreViewsAlertKeepsThePlan) {
    startOnCurve(5);
    const std::vector<N3Vector> before = controller()->curvedPath()->nodes();
    filter->cprRecords().nervePointDicLeft.insert(QStringLiteral("0.500000"), platform::Point2D{0, 0});
    CPRMPRDCMView* axial = controller()->mprView2;
    // The axial view stays tilted: three re-centrings one second apart, then the alert.
    mxtest::expectAlert().press(1000);
    mxtest::expectAlert()
        .message(QStringLiteral("Automatic Panoramic Curve"))
        .informative(QStringLiteral("Can't perform Automatic Panoramic Curve. Please center the views and try again."));
    axial->setAngleMPR(1.5f);
    extensions()->autoCurve().computeCurvedPath();
    for (int i = 0; i < 4; ++i) {
        axial->setAngleMPR(1.5f);
        mxtest::clock().advance(1.0);
    }
    settle();
    ASSERT_EQ(controller()->curvedPath()->nodes().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_LT(N3VectorDistance(controller()->curvedPath()->nodes()[i], before[i]), 1e-9);
    EXPECT_EQ(filter->cprRecords().nervePointDicLeft.size(), 1);
    axial->setAngleMPR(0.0f);
}

TEST_F(AutoCurvedPathWorkspace, ATiltedAxialViewIsCentredAndTriedAgainASecondLater) {
    startWithoutCurve();
    settle();
    CPRMPRDCMView* axial = controller()->mprView2;
    axial->setAngleMPR(-1.5f);
    extensions()->autoCurve().computeCurvedPath();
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
    extensions()->autoCurve().computeCurvedPath();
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

// A medical CT of the whole head (skull, cervical spine behind the pharynx, both jaws with the rami,
// 1-mm voxels, the patient origin at the images' corner), for either jaw: the workspace opens on a
// slice of the neck, where "Auto Curve" finds no arch and says so; the user turns the axial view's
// wheel up to the teeth, presses "Auto Curve" again and gets the arch, not the front of the spine
// that lies in the middle of the images.
class AutoCurvedPathWholeHead : public AutoCurvedPathWorkspace {
protected:
    void open(mx::phantom::Jaw jaw) {
        mx::phantom::Parameters p;
        p.jaw = jaw;
        p.head = true;
        p.origin = mx::phantom::Origin::Corner;
        p.columns = p.rows = 220;
        p.pixelSpacing = p.sliceSpacing = 1.0;
        p.slices = 131;
        p.patientName = jaw == mx::phantom::Jaw::Maxilla ? "HEAD^MAXILLA" : "HEAD^MANDIBLE";
        viewer = std::make_unique<ViewerController>(viewerfx::phantomSeries(p, &volume));
    }
    long sliceAt(double z) const { return std::lround((z - volume.sliceZ.front()) / volume.sliceSpacing); }
    mx::phantom::Volume volume;
};

TEST_F(AutoCurvedPathWholeHead, FindsTheArchOfEitherJawAndNothingOnTheNeck) {
    for (const mx::phantom::Jaw jaw : {mx::phantom::Jaw::Maxilla, mx::phantom::Jaw::Mandible}) {
        SCOPED_TRACE(mx::phantom::jawName(jaw));
        open(jaw);
        const mx::phantom::Geometry& g = volume.geometry;
        ASSERT_TRUE(g.head);
        const double neck = g.occlusalZ() - 45.0;
        const double teeth = g.occlusalZ() + (jaw == mx::phantom::Jaw::Maxilla ? 5.0 : -5.0);
        viewer->setImageIndex(sliceAt(neck));
        ASSERT_EQ(startWithoutCurve(), 0);
        settle();
        CPRMPRDCMView* axial = controller()->mprView2;
        ASSERT_NEAR(axial->curDCM()->originZ(), volume.sliceZ[size_t(sliceAt(neck))], 1e-6);

        // The neck: the spine and the airway, no arch.
        ASSERT_NO_FATAL_FAILURE(pressAutoCurveAndFindNothing());

        // Up to the teeth with the wheel, turned away from the user.
        const QPointF centre(axial->width() / 2.0, axial->height() / 2.0);
        QWheelEvent wheel(centre, axial->mapToGlobal(centre.toPoint()), QPoint(), QPoint(0, 120 * int(sliceAt(teeth) - sliceAt(neck))),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(axial, &wheel);
        settle();
        ASSERT_NEAR(axial->curDCM()->originZ(), volume.sliceZ[size_t(sliceAt(teeth))], 1e-6);
        click(autoCurveButton());
        settle();
        expectCurveOnTheArch(&g);
        EXPECT_NEAR(controller()->curvedPath()->nodes().front().z, volume.sliceZ[size_t(sliceAt(teeth))], 1e-6);
        stop();
    }
}

// As a new user would on a scan whose field runs far above the jaw: the 2D viewer shows a slice
// high above the teeth (neither the middle slice nor the arch's), the workspace opens there and
// "Auto Curve" finds nothing on it; the user turns the axial view's wheel and presses its keys down
// to the teeth's roots, presses "Auto Curve" again and gets the arch at that height.
TEST_F(AutoCurvedPathWorkspace, OnASeriesWhoseArchIsNotAtTheMiddleSliceTheUserScrollsToItAndFindsIt) {
    // The phantom's 70 slices with 70 slices of air above them (the rest of a head scan that holds no
    // bone in this phantom).
    const mx::phantom::Volume& jaw = pluginfx::phantom().volume;
    const int slices = 2 * jaw.slices;
    viewerfx::SeriesSpec spec;
    spec.columns = jaw.columns;
    spec.rows = jaw.rows;
    spec.slices = slices;
    spec.pixelSpacingX = spec.pixelSpacingY = spec.sliceSpacing = jaw.sliceSpacing;
    ASSERT_DOUBLE_EQ(jaw.pixelSpacing, jaw.sliceSpacing);
    spec.origin[0] = jaw.origin.x;
    spec.origin[1] = jaw.origin.y;
    spec.origin[2] = jaw.origin.z;
    spec.uidStem = QStringLiteral("1.2.826.0.1.3680043.9.7002.29");
    spec.value = [&jaw](int x, int y, int k) { return k < jaw.slices ? jaw.at(x, y, k) : jaw.geometry.hu.air; };
    viewer = std::make_unique<ViewerController>(viewerfx::makeSeries(spec));
    const auto sliceZ = [&](long k) { return viewer->pixList()->at(size_t(k))->originZ(); };
    const mx::phantom::Geometry& g = jaw.geometry;
    const double roots = (g.boneBottomZ + g.boneTopZ) / 2.0;
    // The middle slice lies above the crowns.
    ASSERT_GT(sliceZ(slices / 2), g.crestZ + g.crownHeight);

    const long shown = slices - 25;
    viewer->setImageIndex(shown);
    ASSERT_EQ(startWithoutCurve(), 0);
    window()->resize(1400, 900);
    settle();
    CPRMPRDCMView* axial = controller()->mprView2;
    ASSERT_NE(axial->curDCM(), nullptr);
    EXPECT_DOUBLE_EQ(axial->curDCM()->originZ(), sliceZ(shown));

    // "Auto Curve" on the slice shown: nothing to find.
    ASSERT_NO_FATAL_FAILURE(pressAutoCurveAndFindNothing());
    QAbstractButton* autoCurve = autoCurveButton();

    // Down to the slice of the teeth's roots: the wheel turned towards the user twice (three notches
    // each); then, on the view, Down three times and Page Down while ten slices or more remain; the
    // wheel notch by notch for the rest. The user's events come a second apart.
    const long target = std::lround((roots - sliceZ(0)) / jaw.sliceSpacing);
    long remaining = shown - target;
    ASSERT_GT(remaining, 2 * 3 + 3 + CPRController::kMprPageSlices);
    ulong time = 500000;
    const auto send = [&time](QWidget* w, QInputEvent& event) {
        time += 1000;
        event.setTimestamp(time);
        QApplication::sendEvent(w, &event);
    };
    const QPointF centre(axial->width() / 2.0, axial->height() / 2.0);
    const auto turnWheel = [&](int notches) {
        QWheelEvent wheel(centre, axial->mapToGlobal(centre.toPoint()), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        send(axial, wheel);
        remaining -= notches;
    };
    const auto press = [&](int key, long slices) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        send(axial, down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        send(axial, up);
        remaining -= slices;
    };
    turnWheel(3);
    turnWheel(3);
    EXPECT_DOUBLE_EQ(axial->curDCM()->originZ(), sliceZ(shown - 6));
    axial->setFocus(Qt::MouseFocusReason);
    for (int i = 0; i < 3; ++i) press(Qt::Key_Down, 1);
    EXPECT_DOUBLE_EQ(axial->curDCM()->originZ(), sliceZ(shown - 9));
    while (remaining >= CPRController::kMprPageSlices) press(Qt::Key_PageDown, CPRController::kMprPageSlices);
    while (remaining > 0) turnWheel(1);
    settle();
    ASSERT_NEAR(controller()->mprPlanePosition(MprOrientation::Axial), sliceZ(target), 1e-9);
    // The axial view shows that slice of the series.
    const DCMPix* image = axial->curDCM();
    ASSERT_NEAR(image->originZ(), sliceZ(target), 1e-9);
    const DCMPix& slice = *viewer->pixList()->at(size_t(target));
    ASSERT_EQ(image->pwidth() * image->pheight(), slice.pwidth() * slice.pheight());
    for (long i = 0; i < image->pwidth() * image->pheight(); i += 97) ASSERT_NEAR(image->fImage()[i], slice.fImage()[i], 1e-2) << "pixel " << i;

    // "Auto Curve" there: the arch, at the height of the slice shown.
    click(autoCurve);
    settle();
    expectCurveOnTheArch();
    EXPECT_NEAR(controller()->curvedPath()->nodes().front().z, sliceZ(target), 1e-6);
    EXPECT_GT(panoramic()->curDCM()->pwidth(), 10);
}

}  // namespace
