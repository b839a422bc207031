// Moving the arch curve up and down carries the plan with it (implant axes stay where they are in
// patient space, nerve points and region points follow the images), and the warning before a curve
// edit clears the plan only after the burned drill volumes were put back, or keeps the old curve.
#include <QMouseEvent>
#include <QSlider>
#include <QTest>

#include <cmath>

#include "plugin/cpr/WorkspaceCommands.h"
#include "plugin/cpr/WorkspaceSplitViews.h"
#include "plugin/cpr/WorkspaceViewHooks.h"
#include "tests/support/plugin/ImplantFixture.h"
#include "tests/support/plugin/AnnouncementCount.h"
#include "tests/support/plugin/PanelDriving.h"
#include "tests/support/plugin/RefreshChecks.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "platform/Log.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/CurveEditGuard.h"
#include "plugin/cpr/CurveHeightEditor.h"
#include "plugin/cpr/CurveMove.h"
#include "plugin/cpr/MXCPRViewContainerController.h"
#include "plugin/cpr/WorkspaceAnnouncements.h"
#include "plugin/implant/MXImplantDisplay.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXImplantServices.h"

namespace {

using implantfx::toN3;

class CurveMove : public implantfx::JawRunTest {
protected:
    void SetUp() override {
        JawRunTest::SetUp();
        static const std::shared_ptr<implantfx::JawPhantom> mandible = implantfx::makePhantom(mx::phantom::Jaw::Mandible);
        startOn(mandible);
        gaps = gapCrests();
    }
    void TearDown() override {
        mx::MXGlobals::curvedPathIsDragging = false;
        JawRunTest::TearDown();
    }
    // An implant at a gap, drawn as the user does; its section key.
    QString implantAt(N3Vector crest) {
        moveSectionThrough(crest);
        drawAxis(crest, N3VectorAdd(crest, N3VectorMake(0.8, 0, -12)));
        EXPECT_TRUE(current() && current()->containsImplant());
        return filter->implantRecords().ftspKey;
    }
    std::vector<double> nodeHeights() const {
        std::vector<double> z;
        for (const N3Vector& n : filter->curvedPath()->nodes()) z.push_back(n.z);
        return z;
    }
    std::vector<N3Vector> gaps;
};

TEST_F(CurveMove, ImplantAxesStayInPatientSpaceAndNervePointsFollow) {
    ASSERT_GE(gaps.size(), 2u);
    const QString keys[] = {implantAt(gaps[0]), implantAt(gaps[1])};
    double before[2][6];
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(mx::MXImplantDisplay(*filter).computeP0(before[i], before[i] + 3, keys[i]));
    // A nerve point in another section.
    filter->curvedPath()->setTransverseSectionPosition(0.5f);
    const QString nerveKey = filter->implantRecords().ftspKey;
    mx::MXCprServices::shared()->addNervePointLeft(*filter, MyPoint(QPointF(view->curDCM()->pwidth() / 2.0 + 3, view->curDCM()->pheight() / 2.0 + 10)));
    const platform::Point2D stored = filter->cprRecords().nervePointDicLeft.value(nerveKey);
    const mx::MX3DPointPtr point3D = filter->cprRecords().nerve3DPointsDicLeft.value(nerveKey);
    ASSERT_TRUE(point3D);
    const double pointX = point3D->x(), pointZ = point3D->z();
    // The region points of a record, in pixels.
    const mx::TransverseViewDataPtr record = filter->implantRecords().transverseViewDataDic.value(keys[0]);
    const double spacingY = view->curDCM()->pixelSpacingY();

    const std::vector<double> heights = nodeHeights();
    for (const float dz : {2.5f, -4.0f}) {
        SCOPED_TRACE(dz);
        const double axisBefore = record->parentROI()->points().front()->y();
        const platform::Point2D nerveBefore = filter->cprRecords().nervePointDicLeft.value(nerveKey);
        mx::cpr::CurveHeightEditor(filter, filter->cprExtensions()).moveBy(dz);
        EXPECT_TRUE(mx::MXGlobals::curvedPathIsDragging);
        EXPECT_FALSE(filter->cprExtensions()->hooks().curvedPathIsMovingOnZAxis());
        double worst = 0.0;
        for (int i = 0; i < 2; ++i) {
            double after[6];
            ASSERT_TRUE(mx::MXImplantDisplay(*filter).computeP0(after, after + 3, keys[i]));
            for (int k = 0; k < 6; ++k) worst = std::max(worst, std::fabs(after[k] - before[i][k]));
        }
        std::printf("[ accuracy ] curve moved by %.1f mm: implant axes moved by at most %.4f mm\n", double(dz), worst);
        EXPECT_LT(worst, 0.05);
        EXPECT_NEAR(record->parentROI()->points().front()->y() - axisBefore, double(dz) / spacingY, 1e-6);
        EXPECT_NEAR(filter->cprRecords().nervePointDicLeft.value(nerveKey).y - nerveBefore.y, double(dz), 1e-6);
        EXPECT_DOUBLE_EQ(filter->cprRecords().nervePointDicLeft.value(nerveKey).x, stored.x);
        // The 3D point of the nerve is not changed.
        EXPECT_DOUBLE_EQ(filter->cprRecords().nerve3DPointsDicLeft.value(nerveKey)->x(), pointX);
        EXPECT_DOUBLE_EQ(filter->cprRecords().nerve3DPointsDicLeft.value(nerveKey)->z(), pointZ);
    }
    for (size_t i = 0; i < heights.size(); ++i) EXPECT_NEAR(nodeHeights()[i], heights[i] - 1.5, 1e-4);
}

TEST_F(CurveMove, SmallMovesAndTheSlider) {
    const std::vector<double> heights = nodeHeights();
    mx::cpr::CurveHeightEditor(filter, filter->cprExtensions()).moveBy(0.009f);
    EXPECT_EQ(nodeHeights(), heights);
    EXPECT_FALSE(mx::MXGlobals::curvedPathIsDragging);
    mx::cpr::CurveHeightEditor(filter, filter->cprExtensions()).moveBy(0.01f);
    for (size_t i = 0; i < heights.size(); ++i) EXPECT_NEAR(nodeHeights()[i], heights[i] + 0.01, 1e-5);
    // The slider: a relative change r moves the curve by r x H / 2.
    const float h = mx::cpr::CurveMove(*filter, filter->cprExtensions()).mprImageHeightMm();
    ASSERT_GT(h, 10.0f);
    const float before = mx::cpr::CurveMove(*filter, filter->cprExtensions()).relativeHeight();
    mx::cpr::CurveHeightEditor(filter, filter->cprExtensions()).moveRelative(0.1f);
    for (size_t i = 0; i < heights.size(); ++i) EXPECT_NEAR(nodeHeights()[i], heights[i] + 0.01 + 0.1 * h / 2.0, 1e-3);
    // The curve's place is counted downwards: a curve moved up by 0.1 has a place smaller by 0.1.
    EXPECT_NEAR(mx::cpr::CurveMove(*filter, filter->cprExtensions()).relativeHeight() - before, -0.1f, 1e-4);
}

// The height slider beside the panoramic view, dragged by its knob: the curve follows the knob (up
// moves it up, down moves it down) by the knob's change in relative height, and the next
// configuration of the slider leaves the knob where the user let it go.
TEST_F(CurveMove, TheHeightSliderMovesTheCurveWithItsKnob) {
    QSlider* slider = filter->cprExtensions()->splitViews().cprViewContainerController()->slider();
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(pluginfx::processEventsUntil([&] { return slider->isVisible() && slider->height() > 200; }));
    mx::cpr::CurveHeightEditor(filter, filter->cprExtensions()).curveLaidOut();
    mxtest::clock().drain();
    const float h = mx::cpr::CurveMove(*filter, filter->cprExtensions()).mprImageHeightMm();
    ASSERT_GT(h, 10.0f);
    const auto mouse = [slider](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(slider->mapTo(slider->window(), at)), QPointF(slider->mapToGlobal(at)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(slider, &event);
    };
    // The knob stands at the curve's height in the MPR images: in the middle for a curve at the
    // height of the images' middle row, a quarter of the way from the top for a curve a quarter of
    // the images' height above that.
    const DCMPix* image = filter->cprController()->mprView1->curDCM();
    ASSERT_NE(image, nullptr);
    float middleRow[3] = {0, 0, 0};
    image->convertPixX(0.0f, float(image->pheight()) / 2.0f, middleRow, true);
    for (const double above : {0.0, double(h) / 4.0}) {
        SCOPED_TRACE(above);
        mx::cpr::CurveHeightEditor(filter, filter->cprExtensions()).moveBy(float(double(middleRow[2]) + above - nodeHeights().front()));
        // The move announces the curve's height; the slider follows once the queue is drained.
        mxtest::clock().drain();
        EXPECT_NEAR(slider->value(), -above / (h / 2.0) * 1000.0, 2.0);
    }
    for (const int pixels : {-60, 60}) {  // up, then down
        SCOPED_TRACE(pixels);
        const int value = slider->value();
        EXPECT_NEAR(value, mx::cpr::CurveMove(*filter, filter->cprExtensions()).relativeHeight() * 1000.0f, 1.0f);  // the knob at the curve's place
        const QPoint knob = panelfx::handleRect(slider).center();
        const std::vector<double> heights = nodeHeights();
        mouse(QEvent::MouseButtonPress, knob, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, knob + QPoint(0, pixels / 2), Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, knob + QPoint(0, pixels), Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, knob + QPoint(0, pixels), Qt::LeftButton, Qt::NoButton);
        mxtest::clock().drain();
        const int moved = slider->value() - value;
        const double dz = nodeHeights().front() - heights.front();
        // The knob went where it was dragged, and the curve with it, by the knob's change in
        // relative height: -(change) x H / 2.
        EXPECT_EQ(panelfx::handleRect(slider).center().y() < knob.y(), pixels < 0);
        EXPECT_EQ(moved < 0, pixels < 0);
        EXPECT_EQ(dz > 0.5, pixels < 0);
        EXPECT_EQ(dz < -0.5, pixels > 0);
        EXPECT_NEAR(dz, -moved / 1000.0 * h / 2.0, 1e-3);
        for (size_t i = 0; i < heights.size(); ++i) EXPECT_NEAR(nodeHeights()[i] - heights[i], dz, 1e-4);
        // The slider shown again on the curve (as after a release on a transverse view): the knob stays.
        const int kept = slider->value();
        mx::cpr::CurveHeightEditor(filter, filter->cprExtensions()).curveLaidOut();
        mxtest::clock().drain();
        EXPECT_NEAR(slider->value(), kept, 1);
    }
    // The container's refresh takes no undo step and announces nothing.
    mx::MXCPRViewContainerController* container = filter->cprExtensions()->splitViews().cprViewContainerController();
    EXPECT_TRUE(refreshfx::refreshOnlyShows(filter->undoManager(), [&] { container->configure(); }));
}

// One key on the height slider is one announcement of the curve's height: the curve (every node)
// moves by the slider's step in relative height and the knob stays on it; the refresh the
// announcement brings moves neither the curve nor the knob.
TEST_F(CurveMove, OneSliderKeyIsOneAnnouncementTheCurveFollowsAndTheRefreshChangesNothing) {
    QSlider* slider = filter->cprExtensions()->splitViews().cprViewContainerController()->slider();
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(pluginfx::processEventsUntil([&] { return slider->isVisible() && slider->height() > 200; }));
    mxtest::clock().drain();
    const float h = mx::cpr::CurveMove(*filter, filter->cprExtensions()).mprImageHeightMm();
    ASSERT_GT(h, 10.0f);
    const std::vector<double> heights = nodeHeights();
    const int value = slider->value();
    EXPECT_EQ(announcefx::announcementsDuring(mx::MXWorkspaceDidChangeNotification, filter->cprExtensions(),
                                              [&] { QTest::keyClick(slider, Qt::Key_PageUp); }),
              1);
    const int moved = slider->value() - value;
    ASSERT_NE(moved, 0);
    for (size_t i = 0; i < heights.size(); ++i) EXPECT_NEAR(nodeHeights()[i] - heights[i], -moved / 1000.0 * h / 2.0, 1e-3);
    EXPECT_NEAR(slider->value(), mx::cpr::CurveMove(*filter, filter->cprExtensions()).relativeHeight() * 1000.0f, 1.0f);
    const auto curve = [&] {
        QByteArray bytes = QByteArray::number(slider->value());
        for (const double z : nodeHeights()) bytes += ' ' + QByteArray::number(z, 'g', 17);
        return bytes;
    };
    EXPECT_TRUE(refreshfx::refreshChangesNothing({nullptr, curve, filter->undoManager()},
                                                 refreshfx::announcedTo(mx::MXWorkspaceDidChangeNotification, filter->cprExtensions(),
                                                                        platform::Announcements::Kinds(mx::cpr::WorkspaceChange::CurveHeight))));
}

TEST_F(CurveMove, TheEditWarningRevertsBurnedVolumesBeforeTheDataGoes) {
    ASSERT_FALSE(gaps.empty());
    const std::vector<float> original = implantfx::voxels(*viewer);
    implantAt(gaps[0]);
    implantfx::contextMenuAt(view, imagePoint(gaps[0]), QStringLiteral("Drill Volume"));
    ASSERT_TRUE(filter->cprRecords().burnedVolumes.contains(filter->implantRecords().ftspKey));
    ASSERT_GT(implantfx::changedVoxels(original, implantfx::voxels(*viewer)), 1000u);
    filter->cprRecords().nervePointDicLeft.insert(QStringLiteral("0.900000"), platform::Point2D{0, 0});

    // "No": nothing goes; the curve is put back at the next release.
    mxtest::expectAlert()
        .message(QStringLiteral("Curved Path Editing"))
        .informative(QStringLiteral("Curved Path Editing will delete all your ROIs. Continue ?"))
        .buttons({QStringLiteral("No"), QStringLiteral("Yes")})
        .press(QStringLiteral("No"));
    mx::cpr::CurveEditGuard(*filter, filter->cprExtensions()).ask();
    EXPECT_TRUE(filter->cprExtensions()->hooks().shouldRestoreCurvedPath());
    EXPECT_FALSE(filter->implantRecords().transverseViewDataDic.isEmpty());

    // "Yes": the voxels are back, then the plan is gone.
    mxtest::expectAlert().message(QStringLiteral("Curved Path Editing")).press(QStringLiteral("Yes"));
    mx::cpr::CurveEditGuard(*filter, filter->cprExtensions()).ask();
    EXPECT_TRUE(mx::MXGlobals::needEditCurvedPath);
    EXPECT_FALSE(mx::MXGlobals::previousCPRCurvedPath);
    EXPECT_EQ(implantfx::changedVoxels(original, implantfx::voxels(*viewer)), 0u);
    EXPECT_TRUE(filter->cprRecords().burnedVolumes.isEmpty());
    EXPECT_TRUE(filter->implantRecords().transverseViewDataDic.isEmpty());
    EXPECT_TRUE(filter->cprRecords().nervePointDicLeft.isEmpty());
    mx::MXGlobals::needEditCurvedPath = false;
}

TEST_F(CurveMove, ADeclinedEditPutsTheKeptCurveBack) {
    mx::MXImplantServices::shared()->loadROIfromDIC(*filter);
    ASSERT_TRUE(mx::MXGlobals::previousCPRCurvedPath);
    const std::vector<N3Vector> kept = mx::MXGlobals::previousCPRCurvedPath->nodes();
    filter->curvedPath()->moveNodeAtIndex(2, N3VectorAdd(kept[2], N3VectorMake(4, 4, 0)));
    filter->curvedPath()->setTransverseSectionPosition(0.40f);
    mx::cpr::CurveEditGuard(*filter, filter->cprExtensions()).restorePreviousCurve();
    ASSERT_EQ(filter->curvedPath()->nodes().size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_LT(N3VectorDistance(filter->curvedPath()->nodes()[i], kept[i]), 1e-9);
    EXPECT_NEAR(filter->curvedPath()->transverseSectionPosition(), 0.405f, 1e-5);
}

}  // namespace
