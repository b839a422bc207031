// Region statistics, region volumes over slices and burning voxels with exact revert in the 2D
// viewer.
#include <gtest/gtest.h>

#include <QSet>

#include <cmath>
#include <vector>

#include "ViewerFixtures.h"
#include "host/plugins/HostNotifications.h"
#include "host/view2d/DCMView.h"
#include "host/records/RegionCoverage.h"
#include "host/viewer/ViewerController.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

namespace {

// The rectangle is given as centre and semi-axes, not as corner and full size. The region joins
// the list of `image` and the viewer is left showing that image, so a test that adds several
// regions has to call setImageIndex again before it selects one.
ROIPtr addOval(ViewerController& viewer, long image, QPointF centre, QSizeF semiAxes, const QString& name) {
    viewer.setImageIndex(image);
    ROIPtr roi = viewer.newROI(ROITypeOval);
    roi->setROIRect({centre, semiAxes});
    roi->setName(name);
    viewer.roiList()[size_t(image)].push_back(roi);
    return roi;
}

// Joins the slices in pixList order, so voxel (x, y) of slice k stands at k * width * height + y *
// width + x. The result is a copy, which lets a test compare the whole series before and after a
// burn.
std::vector<float> allValues(const ViewerController& viewer) {
    std::vector<float> values;
    for (const auto& pix : *viewer.pixList()) {
        const float* v = pix->fImage();
        values.insert(values.end(), v, v + pix->pwidth() * pix->pheight());
    }
    return values;
}

float voxel(const ViewerController& viewer, long image, int x, int y) {
    const DCMPix& pix = *(*viewer.pixList())[size_t(image)];
    return pix.fImage()[size_t(y) * size_t(pix.pwidth()) + size_t(x)];
}

// The indices count within one slice, y * width + x, with no slice offset. The image only supplies
// the size to rasterise on; the region need not be listed there.
QSet<size_t> covered(const ViewerController& viewer, const ROIPtr& roi, long image) {
    const DCMPix& pix = *(*viewer.pixList())[size_t(image)];
    QSet<size_t> set;
    for (size_t i : regionPixelIndices(*roi, pix.pwidth(), pix.pheight())) set.insert(i);
    return set;
}

}  // namespace

TEST(DCMPixComputeROI, OvalMeanTotalMinimumAndMaximumOnAKnownImage) {
    ViewerController viewer(viewerfx::makeSeries({}));  // value = 100 * slice + 10 * y + x
    const DCMPix& pix = *(*viewer.pixList())[0];
    ROIPtr oval = viewer.newROI(ROITypeOval);
    oval->setROIRect({QPointF(5, 4), QSizeF(2, 1)});  // centres (3..7, 4), (5, 3), (5, 5)
    float mean = 0, total = -1, dev = -1, min = 0, max = 0;
    pix.computeROI(oval.get(), &mean, &total, &dev, &min, &max);
    // Pixels exactly on the outline count: (3, 4) is one full semi-axis from the centre, and its
    // 43 is part of the sum 315, which over 7 pixels gives the mean 45.
    EXPECT_FLOAT_EQ(total, 43 + 44 + 45 + 46 + 47 + 35 + 55);
    EXPECT_FLOAT_EQ(mean, 45.0f);
    EXPECT_FLOAT_EQ(min, 35.0f);
    EXPECT_FLOAT_EQ(max, 55.0f);  // the fifth output is the maximum
    // The squared distances from 45 add up to 210 and are divided by all 7 pixels, not by 6, so
    // the deviation is sqrt(30), about 5.48.
    EXPECT_NEAR(dev, std::sqrt((4 + 1 + 0 + 1 + 4 + 100 + 100) / 7.0), 1e-4);

    // Null outputs are skipped; a region off the image and a missing region give zeros.
    pix.computeROI(oval.get(), &mean, nullptr, nullptr, nullptr, &max);
    EXPECT_FLOAT_EQ(max, 55.0f);
    ROIPtr outside = viewer.newROI(ROITypeOval);
    outside->setROIRect({QPointF(500, 500), QSizeF(3, 3)});
    // A stale -1 would show that the output was left unwritten, so the zero expected below has to
    // come from the call itself.
    total = -1;
    pix.computeROI(outside.get(), &mean, &total, &dev, &min, &max);
    EXPECT_EQ(std::vector<float>({mean, total, dev, min, max}), std::vector<float>(5, 0.0f));
    total = -1;
    pix.computeROI(nullptr, &mean, &total, &dev, &min, &max);
    EXPECT_FLOAT_EQ(total, 0.0f);
}

TEST(ViewerBurn, BurnsOnlyValuesInTheWindowAndRevertsExactly) {
    viewerfx::SeriesSpec spec;
    spec.columns = 20;
    spec.rows = 20;
    ViewerController viewer(viewerfx::makeSeries(spec));
    // Reference for the whole series, taken before the first burn; both the revert and the refused
    // calls are measured against it.
    const std::vector<float> original = allValues(viewer);
    ROIPtr oval = addOval(viewer, 2, QPointF(10, 10), QSizeF(6, 6), QStringLiteral("A"));
    const QSet<size_t> inside = covered(viewer, oval, 2);

    // The three numbers are the lower limit, the upper limit and the new value; the last flag
    // chooses between burning (false) and reverting (true). Both limits are inclusive, so voxels
    // of 300 and of 305 burn.
    ASSERT_TRUE(viewer.roiSetPixels(oval, 0, false, false, 300.0f, 305.0f, 1900.0f, false));
    const DCMPix& pix = *(*viewer.pixList())[2];
    int burned = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // Repeats the fixture's ramp for slice 2 instead of reading the pixels, so the
            // expectation stays independent of what the burn did.
            const float before = 200.0f + 10.0f * y + x;
            const bool shouldBurn = inside.contains(size_t(y * 20 + x)) && before >= 300.0f && before <= 305.0f;
            EXPECT_FLOAT_EQ(pix.fImage()[y * 20 + x], shouldBurn ? 1900.0f : before) << x << "," << y;
            burned += shouldBurn;
        }
    EXPECT_EQ(burned, 8);  // row 10, columns 4..5 (0..3 lie outside the oval); row 9, columns 10..15
    for (long other : {0L, 1L, 3L, 4L, 5L}) EXPECT_FLOAT_EQ(voxel(viewer, other, 10, 10), 100.0f * other + 110.0f);

    // Limits and value are all 0 here although the burn used 300 to 305, so a revert must restore
    // from the backup and not select voxels by the window.
    ASSERT_TRUE(viewer.roiSetPixels(oval, 0, false, false, 0, 0, 0, true));
    EXPECT_EQ(allValues(viewer), original);
    // Nothing left to put back; unsupported forms are refused and change nothing.
    EXPECT_FALSE(viewer.roiSetPixels(oval, 0, false, false, 0, 0, 0, true));
    // The wide window would take in every voxel of the region, so the refusal comes from the
    // second argument being 1 and, in the next call, from the fourth being true.
    EXPECT_FALSE(viewer.roiSetPixels(oval, 1, false, false, -1000, 4000, 1, false));
    EXPECT_FALSE(viewer.roiSetPixels(oval, 0, false, true, -1000, 4000, 1, false));
    ROIPtr loose = viewer.newROI(ROITypeOval);  // on no image of the viewer
    loose->setROIRect({QPointF(3, 3), QSizeF(2, 2)});
    EXPECT_FALSE(viewer.roiSetPixels(loose, 0, false, false, -1000, 4000, 1, false));
    EXPECT_EQ(allValues(viewer), original);
}

// Overlapping regions burned several times and reverted in every order give back the original
// voxels; while a later burn remains, the voxels it covers keep its value.
TEST(ViewerBurn, OverlappingBurnsRevertExactlyInAnyOrder) {
    struct Step {
        char region;  // 'A' or 'B'
        bool revert;
        float value;
    };
    // In the fourth script a voxel of both regions goes 1900, 3000, 2500, then 3000 when A is
    // reverted, because one revert takes away both burns of A, and back to its original value when
    // B is reverted.
    const std::vector<std::vector<Step>> scripts = {
        {{'A', false, 1900}, {'B', false, 3000}, {'A', true, 0}, {'B', true, 0}},
        {{'A', false, 1900}, {'B', false, 3000}, {'B', true, 0}, {'A', true, 0}},
        {{'A', false, 1900}, {'B', false, 3000}, {'A', false, 2500}, {'B', true, 0}, {'A', true, 0}},
        {{'A', false, 1900}, {'B', false, 3000}, {'A', false, 2500}, {'A', true, 0}, {'B', true, 0}},
        {{'B', false, 3000}, {'A', false, 1900}, {'A', true, 0}, {'A', false, 1900}, {'B', true, 0}, {'A', true, 0}},
    };
    for (size_t s = 0; s < scripts.size(); ++s) {
        SCOPED_TRACE(s);
        viewerfx::SeriesSpec spec;
        spec.columns = 24;
        spec.rows = 24;
        // Each script gets a fresh viewer, so no burn or backup carries over from the script
        // before.
        ViewerController viewer(viewerfx::makeSeries(spec));
        const std::vector<float> original = allValues(viewer);
        ROIPtr a = addOval(viewer, 3, QPointF(9, 12), QSizeF(5, 5), QStringLiteral("A"));
        ROIPtr b = addOval(viewer, 3, QPointF(14, 12), QSizeF(5, 5), QStringLiteral("B"));
        const QSet<size_t> inA = covered(viewer, a, 3);
        const QSet<size_t> inB = covered(viewer, b, 3);
        // Without shared voxels the order of the reverts could not matter. On row 12 A spans
        // columns 4 to 14 and B spans 9 to 19, so columns 9 to 14 belong to both.
        ASSERT_FALSE((inA & inB).isEmpty());

        // Model: per voxel, the burns still in force, in order.
        std::vector<std::vector<std::pair<char, float>>> model(24 * 24);
        for (const Step& step : scripts[s]) {
            const ROIPtr& roi = step.region == 'A' ? a : b;
            const QSet<size_t>& area = step.region == 'A' ? inA : inB;
            // Slice 3 ends at 300 + 230 + 23 = 553 and the largest burned value is 3000, so this
            // window takes in every covered voxel and the model needs no test of the limits.
            ASSERT_TRUE(viewer.roiSetPixels(roi, 0, false, false, -1000.0f, 4000.0f, step.value, step.revert));
            for (size_t i : area) {
                auto& burns = model[i];
                // A revert drops every burn of its region, wherever it stands in the list, and
                // keeps the order of the others; a burn goes to the end, where it hides the
                // earlier ones.
                if (step.revert)
                    burns.erase(std::remove_if(burns.begin(), burns.end(), [&](const auto& b) { return b.first == step.region; }),
                                burns.end());
                else
                    burns.push_back({step.region, step.value});
            }
            const DCMPix& pix = *(*viewer.pixList())[3];
            for (size_t i = 0; i < model.size(); ++i) {
                // `original` holds all slices, so slice 3 begins at 3 * 24 * 24 = 1728. The last
                // burn still in force decides the value.
                const float expected = model[i].empty() ? original[3 * 24 * 24 + i] : model[i].back().second;
                ASSERT_FLOAT_EQ(pix.fImage()[i], expected) << "voxel " << i;
            }
        }
        EXPECT_EQ(allValues(viewer), original);
    }
}

TEST(ViewerVolume, BuildsTheVolumeFromRegionsOfTheSameNameAndInterpolatesBetween) {
    viewerfx::SeriesSpec spec;
    spec.columns = 28;
    spec.rows = 24;
    spec.slices = 8;
    ViewerController viewer(viewerfx::makeSeries(spec));
    const std::vector<float> original = allValues(viewer);
    ROIPtr top = addOval(viewer, 1, QPointF(10, 10), QSizeF(4, 4), QStringLiteral("DRILL-TSP:0.500000"));
    ROIPtr bottom = addOval(viewer, 5, QPointF(16, 10), QSizeF(2, 2), QStringLiteral("DRILL-TSP:0.500000"));
    // Lies on image 3, between the two ends of the volume, so a volume gathered without regard to
    // names would take it in.
    ROIPtr other = addOval(viewer, 3, QPointF(3, 20), QSizeF(2, 2), QStringLiteral("TUBE-TSP:0.500000"));

    int removed = 0;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(OsirixROIRemovedFromArrayNotification), nullptr, this, [&](const auto&) { ++removed; });

    // addOval left the viewer on image 3, so it has to go back to the image of `top` before that
    // region is selected and measured.
    viewer.setImageIndex(1);
    viewer.selectROI(top, true);
    const double cm3 = viewer.roiVolume(1);

    // Images 2..4 received the interpolated outline, closed polygons of the same name.
    for (long k = 2; k <= 4; ++k) {
        // Image 3 already held the region of the other name, so it ends up with two, the added
        // outline being the last.
        ASSERT_EQ(viewer.roiList()[size_t(k)].size(), k == 3 ? 2u : 1u) << k;
        const ROIPtr& added = viewer.roiList()[size_t(k)].back();
        EXPECT_EQ(added->type(), ROITypeClosedPolygon);
        EXPECT_EQ(added->name(), top->name());
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        for (const MyPointPtr& p : added->points()) {
            minX = std::min(minX, p->x()), maxX = std::max(maxX, p->x());
            minY = std::min(minY, p->y()), maxY = std::max(maxY, p->y());
        }
        // Share of the way from image 1 to image 5. Image 3 gives 0.5, so centre 13 and radius 3;
        // image 2 gives 0.25, so centre 11.5 and radius 3.5.
        const double t = (k - 1) / 4.0;
        EXPECT_NEAR((minX + maxX) / 2, 10 + 6 * t, 0.15) << k;
        EXPECT_NEAR((maxX - minX) / 2, 4 - 2 * t, 0.15) << k;
        EXPECT_NEAR((minY + maxY) / 2, 10, 0.15) << k;
    }
    EXPECT_TRUE(viewer.roiList()[0].empty());
    EXPECT_TRUE(viewer.roiList()[6].empty());

    // Burning the selected region burns the whole volume, and nothing of the other name.
    ASSERT_TRUE(viewer.roiSetPixels(top, 0, false, false, -1000.0f, 4000.0f, 1900.0f, false));
    long burned = 0;
    for (long k = 0; k < 8; ++k)
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 28; ++x) {
                // The ramp of this series peaks at 700 + 230 + 27 = 957, so a value of 1900 can
                // only come from the burn.
                const bool isBurned = voxel(viewer, k, x, y) == 1900.0f;
                burned += isBurned;
                if (k < 1 || k > 5) {
                    EXPECT_FALSE(isBurned) << k;
                }
            }
    EXPECT_EQ(voxel(viewer, 1, 10, 10), 1900.0f);
    EXPECT_EQ(voxel(viewer, 1, 13, 10), 1900.0f);
    EXPECT_EQ(voxel(viewer, 3, 13, 10), 1900.0f);  // centre of the blended outline
    EXPECT_EQ(voxel(viewer, 3, 15, 10), 1900.0f);  // radius 3 there
    EXPECT_NE(voxel(viewer, 3, 17, 10), 1900.0f);
    EXPECT_EQ(voxel(viewer, 5, 17, 10), 1900.0f);
    EXPECT_NE(voxel(viewer, 5, 10, 10), 1900.0f);
    EXPECT_NE(voxel(viewer, 3, 3, 20), 1900.0f);  // the region of another name
    // Each voxel counts 0.25 mm3, and 1000 mm3 make 1 cm3. The tight tolerance ties the volume to
    // exactly the voxels that the burn filled, interpolated images included.
    EXPECT_NEAR(cm3, burned * 0.5 * 0.5 * 1.0 / 1000.0, 1e-12);

    // The regions of the volume go (no removal notification); the backup stays and reverts.
    viewer.roiIntDeleteAllROIsWithSameName(top->name());
    for (long k = 0; k < 8; ++k)
        for (const ROIPtr& roi : viewer.roiList()[size_t(k)]) EXPECT_EQ(roi, other);
    EXPECT_EQ(removed, 0);
    // `top` is on no image any more, yet the revert succeeds: a burn is refused for such a region,
    // but a revert does not need it to be listed.
    ASSERT_TRUE(viewer.roiSetPixels(top, 0, false, false, 0, 0, 0, true));
    EXPECT_EQ(allValues(viewer), original);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(ViewerVolume, WithoutTagOneNothingIsAddedAndAnUnnamedRegionStaysAlone) {
    viewerfx::SeriesSpec spec;
    spec.columns = 20;
    spec.rows = 20;
    ViewerController viewer(viewerfx::makeSeries(spec));
    // Radius 2.5: no pixel centre lies on the circle, so the blended polygon covers what the oval does.
    ROIPtr a = addOval(viewer, 1, QPointF(8, 8), QSizeF(2.5, 2.5), QStringLiteral("V"));
    addOval(viewer, 4, QPointF(8, 8), QSizeF(2.5, 2.5), QStringLiteral("V"));
    viewer.setImageIndex(1);
    viewer.selectROI(a, true);
    // With 0 the images between still count towards the volume, but their interpolated outlines
    // are not put into the region lists.
    const double cm3 = viewer.roiVolume(0);
    for (long k = 2; k <= 3; ++k) EXPECT_TRUE(viewer.roiList()[size_t(k)].empty());
    // 21 pixel centres lie within 2.5 of the centre, so one image gives 21 * 0.25 / 1000 = 0.00525
    // cm3 and images 1 to 4 together give 0.021 cm3.
    const double oneImage = covered(viewer, a, 1).size() * 0.25 / 1000.0;
    EXPECT_NEAR(cm3, 4 * oneImage, 1e-12);  // four images of the same disc

    // An unnamed region is a volume of itself alone; with nothing selected there is no volume.
    ROIPtr unnamed = addOval(viewer, 2, QPointF(8, 8), QSizeF(2, 2), QString());
    addOval(viewer, 5, QPointF(8, 8), QSizeF(2, 2), QString());
    viewer.setImageIndex(2);
    viewer.selectROI(unnamed, true);
    EXPECT_NEAR(viewer.roiVolume(1), covered(viewer, unnamed, 2).size() * 0.25 / 1000.0, 1e-12);
    EXPECT_EQ(viewer.roiList()[3].size(), 0u);
    viewer.imageView()->deselectAllROIs();
    // The capture has to be open before the call, since the message is logged while roiVolume
    // runs.
    platform::LogCapture log;
    EXPECT_EQ(viewer.roiVolume(1), 0.0);
    EXPECT_TRUE(log.contains("no region is selected"));
}
