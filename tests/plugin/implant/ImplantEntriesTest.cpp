// The hub's implant entries in a running workspace on the phantom: the axis stored relative to the
// section centre, moves along the arch, flips, the reset question, and the height conversion
// between the transverse and panoramic views.
#include "tests/support/plugin/PluginFixture.h"
#include "tests/support/plugin/PreviewRequests.h"
#include "platform/Announcements.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRView.h"
#include "host/records/MyPoint.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/implant/ImplantEntries.h"
#include "plugin/implant/MXImplantEditing.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/view3d/MXSRViewPlanState.h"

namespace {

// Runs the hub's implant entries against the section shown by a started workspace. SetUp stores a
// curve, starts the run and waits for the transverse view, whose image gives the tests their pixel
// spacing and centre. A test draws a line with axis(), saves it as the current section's implant
// with saveAxis, and reads the record back under the filter's current key. The image belongs to
// one section, so a test that changes the position has to fetch it again.
class ImplantEntries : public pluginfx::PluginRunTest {
protected:
    void SetUp() override {
        PluginRunTest::SetUp();
        // Stored before the start, so the run opens with a curve to cut its sections from.
        storeCurve(pluginfx::archNodes(7));
        start();
        // The view appears while events are handled, so the test has to let them run before it
        // asks for the image.
        ASSERT_TRUE(pluginfx::processEventsUntil([&] { return filter->cprRecords().transverseView.data() != nullptr; }));
        image = filter->cprRecords().transverseView.data()->curDCM();
        ASSERT_NE(image, nullptr);
    }
    // A length line on the middle transverse view from (x0, y0) to (x1, y1) pixels.
    ROIPtr axis(double x0, double y0, double x1, double y1) const {
        auto roi = std::make_shared<ROI>(5, image->pixelSpacingX(), image->pixelSpacingY(), QPointF(0, 0));
        roi->points().push_back(MyPoint::point(QPointF(x0, y0)));
        roi->points().push_back(MyPoint::point(QPointF(x1, y1)));
        return roi;
    }
    // Centre in pixels. The division is done in double, so an odd width keeps its half pixel.
    double cx() const { return double(image->pwidth()) / 2.0; }
    double cy() const { return double(image->pheight()) / 2.0; }
    // Borrowed from the transverse view, not owned; it stands for the section that was shown when
    // it was fetched.
    DCMPix* image = nullptr;
};

TEST_F(ImplantEntries, AxisIsStoredInMillimetresFromTheSectionCentre) {
    ASSERT_FALSE(filter->implantRecords().ftspKey.isEmpty());
    EXPECT_EQ(filter->implantRecords().ftspKey, mx::MaxillonPluginFilter::ftspKeyWithFtsp(filter->curvedPath()->transverseSectionPosition()));
    // Four pixels to the right of the centre, from 10 above it to 10 below. At 0.2 mm per pixel
    // the stored ends are (0.8, -2) and (0.8, 2).
    const ROIPtr line = axis(cx() + 4, cy() - 10, cx() + 4, cy() + 10);
    mx::implant::Entries(*filter).saveAxis(line);
    const mx::TransverseViewDataPtr record = filter->implantRecords().transverseViewDataDic.value(filter->implantRecords().ftspKey);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->containsImplant());
    EXPECT_DOUBLE_EQ(record->parentROIRelativePoints()[0].x, 4 * image->pixelSpacingX());
    EXPECT_DOUBLE_EQ(record->parentROIRelativePoints()[0].y, -10 * image->pixelSpacingY());
    EXPECT_DOUBLE_EQ(record->parentROIRelativePoints()[1].y, 10 * image->pixelSpacingY());
    // The flip swaps the ends.
    mx::MXImplantServices::shared()->flip(*filter);
    EXPECT_DOUBLE_EQ(record->parentROIRelativePoints()[0].y, 10 * image->pixelSpacingY());
    // A line through the centre alone gives no relative points.
    platform::LogCapture log;
    // Both ends lie on the centre, so the relative points would all be zero. The result is then
    // empty instead of a list of zeros.
    EXPECT_FALSE(mx::MXImplantServices::shared()->relativePointsForRoi(*filter, axis(cx(), cy(), cx(), cy())).has_value());
    EXPECT_TRUE(log.contains("Maxillon : *** _relativePointsForRoi return nil !"));
}

TEST_F(ImplantEntries, MovingAlongTheArchCarriesTheRecordUnlessANeighbourIsThere) {
    mx::implant::Entries(*filter).saveAxis(axis(cx(), cy() - 10, cx(), cy() + 10));
    const QString from = filter->implantRecords().ftspKey;
    const mx::TransverseViewDataPtr record = filter->implantRecords().transverseViewDataDic.value(from);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(mx::MXImplantEditing(*filter).moveXCPRViewRoisWithDistance(0.05f));
    // Worked out from the key's own text, so it starts from the same rounded position as the key.
    const QString to = mx::MaxillonPluginFilter::ftspKeyWithFtsp(from.toFloat() + 0.05f);
    EXPECT_FALSE(filter->implantRecords().transverseViewDataDic.contains(from));
    // The same record object under the new key: the move re-files it and does not make a copy.
    EXPECT_EQ(filter->implantRecords().transverseViewDataDic.value(to), record);
    EXPECT_EQ(filter->implantRecords().ftspKey, to);
    // An implant where the move would land stops it.
    auto neighbour = std::make_shared<mx::TransverseViewData>(nullptr, to.toFloat() + 0.05f);
    // The relative points are what make this record count as an implant; it has no region list at
    // all.
    neighbour->parentROIRelativePoints() = {platform::Point2D{0, -5}, platform::Point2D{0, 5}};
    filter->implantRecords().transverseViewDataDic.insert(mx::MaxillonPluginFilter::ftspKeyWithFtsp(to.toFloat() + 0.05f), neighbour);
    EXPECT_FALSE(mx::MXImplantEditing(*filter).moveXCPRViewRoisWithDistance(0.05f));
    EXPECT_EQ(filter->implantRecords().transverseViewDataDic.value(to), record);
}

TEST_F(ImplantEntries, HeightsConvertThroughTheImageCentres) {
    CPRStraightenedView* panoramic = filter->cprRecords().cprView.data()->reformationView();
    ASSERT_NE(panoramic->curDCM(), nullptr);
    const double hc = double(panoramic->curDCM()->pheight());
    // The offset from the centre goes from pixels to millimetres with one view's spacing and back
    // to pixels with the other's. For example, 8 rows at 0.2 mm are 1.6 mm, or 4 rows at 0.4 mm,
    // so on a panorama 200 rows high the result is 104.
    const double expected = hc / 2.0 + (cy() + 8 - cy()) * filter->cprRecords().transverseView.data()->pixelSpacingY() / panoramic->pixelSpacingY();
    // Without a region the height is taken relative to the transverse view's own image.
    EXPECT_NEAR(mx::MXImplantServices::shared()->yCprViewFromYTransverseView(*filter, float(cy() + 8), nullptr), expected, 1e-3);
    EXPECT_NEAR(mx::MXImplantServices::shared()->yCprViewFromYTransverseView(*filter, float(cy()), nullptr), hc / 2.0, 1e-3);
}

TEST_F(ImplantEntries, HeightsConvertFromTheRegionsOwnImage) {
    // A region on an image twice as high as the view's (with the same spacing): its centre row maps
    // onto the panoramic image's centre row.
    auto tall = std::make_shared<DCMPix>();
    tall->setPwidth(image->pwidth());
    tall->setPheight(image->pheight() * 2);
    tall->setPixelSpacingX(image->pixelSpacingX());
    tall->setPixelSpacingY(image->pixelSpacingY());
    const ROIPtr line = axis(cx(), cy(), cx(), cy() + 4);
    // The region now brings its own image, which must take precedence over the view's in the
    // conversion.
    line->setPix(tall);
    const double hc = double(filter->cprRecords().cprView.data()->reformationView()->curDCM()->pheight());
    // The view's height is the centre row of an image twice as high: for a view of 100 rows, row
    // 100 of 200. Measured against the view's own image, the same row would lie 50 rows below the
    // centre.
    EXPECT_NEAR(mx::MXImplantServices::shared()->yCprViewFromYTransverseView(*filter, float(image->pheight()), line), hc / 2.0, 1e-3);
}

TEST_F(ImplantEntries, AMoveAtTheEndOfTheArchStaysOnItsKeyAndRefreshesTheGuide) {
    // 1.0 is the end of the arch. Setting the curve's position also changes the filter's current
    // key, as the next line checks.
    filter->curvedPath()->setTransverseSectionPosition(1.0);
    ASSERT_EQ(filter->implantRecords().ftspKey, QStringLiteral("1.000000"));
    image = filter->cprRecords().transverseView.data()->curDCM();  // the section at the new position
    mx::implant::Entries(*filter).saveAxis(axis(cx(), cy() - 10, cx(), cy() + 10));
    const mx::TransverseViewDataPtr record = filter->implantRecords().transverseViewDataDic.value(QStringLiteral("1.000000"));
    ASSERT_NE(record, nullptr);
    ASSERT_NE(filter->getSRView(), nullptr);  // the stored curve prepared the 3D window
    // In a guide design mode every preview of the guide is announced.
    mx::MXSRViewPlanState::forView(filter->getSRView()).mode = 1;
    // Delivers what the setup left waiting, so that the previews counted below come from the move.
    platform::Announcements::deliverPending();
    guidefx::PreviewRequests previews;
    // 1.0 + 0.05 would pass the end, so the position stays at 1.0. The move still reports success,
    // and the record must survive being filed under the key it already had.
    EXPECT_TRUE(mx::MXImplantEditing(*filter).moveXCPRViewRoisWithDistance(0.05f));
    EXPECT_EQ(filter->implantRecords().transverseViewDataDic.value(QStringLiteral("1.000000")), record);
    EXPECT_GE(previews.count(), 1);
}

TEST_F(ImplantEntries, ResetAsksFirstAndClearsThePlanOnYes) {
    mx::implant::Entries(*filter).saveAxis(axis(cx(), cy() - 10, cx(), cy() + 10));
    mxtest::expectAlert()
        .message(QStringLiteral("Reset"))
        .informative(QStringLiteral("This will delete all your ROI (Implant, Length, Nerve, etc.). Continue ?"))
        .buttons({QStringLiteral("No"), QStringLiteral("Yes")})
        .press(QStringLiteral("No"));
    // After "No" the saved record is still there, so nothing was cleared before the answer.
    mx::implant::Entries(*filter).askResetAll();
    EXPECT_EQ(filter->implantRecords().transverseViewDataDic.size(), 1);
    mxtest::expectAlert().message(QStringLiteral("Reset")).press(QStringLiteral("Yes"));
    platform::LogCapture log;
    mx::implant::Entries(*filter).askResetAll();
    EXPECT_TRUE(filter->implantRecords().transverseViewDataDic.isEmpty());
    EXPECT_TRUE(log.contains("Maxillon : End reset data"));
}

TEST_F(ImplantEntries, UndoRestoreReplacesTheRecordsAndSelectsTheKey) {
    // Gives the restore something to replace: one record afterwards means the snapshot took the
    // place of the old records and was not merged with them.
    mx::implant::Entries(*filter).saveAxis(axis(cx(), cy() - 10, cx(), cy() + 10));
    mx::TransverseViewDataDic snapshot;
    auto record = std::make_shared<mx::TransverseViewData>(nullptr, 0.7f);
    snapshot.insert(QStringLiteral("0.700000"), record);
    filter->runServices().restoreTVDWithTVD(snapshot, QStringLiteral("0.700000"));
    EXPECT_EQ(filter->implantRecords().transverseViewDataDic.size(), 1);
    EXPECT_EQ(filter->implantRecords().transverseViewDataDic.value(QStringLiteral("0.700000")), record);
    EXPECT_EQ(filter->implantRecords().selectedFtspKey, QStringLiteral("0.700000"));
    // The flag must be down again once the restore has returned.
    EXPECT_FALSE(filter->implantRecords().isRestoringTVD);
}

}  // namespace
