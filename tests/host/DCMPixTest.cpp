// Image geometry of DCMPix: pixel to patient conversions (axial and oblique), the nearest slice of
// a list, the origin in the image plane, pixel storage and deep copies.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "host/imaging/DCMPix.h"
#include "host/records/ROI.h"
#include "tests/support/TestMath.h"

namespace {

using mxtest::kCos30;
// With kCos30 this gives a unit vector (0.25 + 0.75 = 1), so the oblique column direction has
// length 1 and distances along it are true millimetres.
const double kSin30 = 0.5;

// An aggregate filled by position in the constants below, so the order of its fields matters. The
// orientation holds the row direction, then the column direction, then the normal.
struct PixGeometry {
    double origin[3];
    double orientation[9];  // the normal is recomputed from row and column
    double spacingX;
    double spacingY;
};

// Sets geometry only and attaches no pixels; a test that reads pixels must call setfImage itself.
// The default 8 x 6 size is what the copy test sizes its block for.
std::shared_ptr<DCMPix> makePix(const PixGeometry& g, long width = 8, long height = 6) {
    auto pix = std::make_shared<DCMPix>();
    pix->setPwidth(width);
    pix->setPheight(height);
    pix->setOriginDouble(g.origin);
    pix->setOrientationDouble(g.orientation);
    pix->setPixelSpacingX(g.spacingX);
    pix->setPixelSpacingY(g.spacingY);
    return pix;
}

// The two spacings differ, so a conversion that swapped them would miss the expected points.
const PixGeometry kAxial{{-20, -30, 15}, {1, 0, 0, 0, 1, 0, 0, 0, 0}, 0.4, 0.5};
// Rows along x; columns tilted 30 degrees from +y towards +z; normal (0, -sin30, cos30).
const PixGeometry kOblique{{10, 20, 30}, {1, 0, 0, 0, kCos30, kSin30, 0, 0, 0}, 0.5, 1.0};
// A sagittal image: rows along +y, columns downward (-z); normal +x.
const PixGeometry kSagittal{{5, 0, 0}, {0, 1, 0, 0, 0, -1, 0, 0, 0}, 1.0, 2.0};

// Uses EXPECT rather than ASSERT, so one wrong component still lets the other two be reported.
void expectPoint(const double* actual, const double* expected, const std::string& what, double tol = 1e-9) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tol) << what << " component " << i;
}

}  // namespace

TEST(DCMPix, ConvertPixXMatchesHandComputedPatientPoints) {
    // With pixelCenter false, whole indices land on the origin grid. With it true, half a pixel is
    // taken off first: x = 3.5 gives -20 + (3.5 - 0.5) * 0.4 = -18.8, the same point as x = 3
    // without the flag.
    struct Case { const PixGeometry* g; float x, y; bool pixelCenter; double expected[3]; const char* what; };
    const Case cases[] = {
        {&kAxial, 0, 0, false, {-20, -30, 15}, "axial: pixel (0,0) is the origin"},
        {&kAxial, 3, 5, false, {-20 + 3 * 0.4, -30 + 5 * 0.5, 15}, "axial: x along row, y down the column"},
        {&kAxial, 3.5f, 5.5f, true, {-20 + 3 * 0.4, -30 + 5 * 0.5, 15}, "axial: centre of pixel (3,5) in the drawn frame"},
        {&kAxial, 0, 0, true, {-20 - 0.2, -30 - 0.25, 15}, "axial: outer corner of the first pixel"},
        {&kOblique, 4, 6, false, {10 + 4 * 0.5, 20 + 6 * kCos30, 30 + 6 * kSin30}, "oblique"},
        {&kOblique, 0.5f, 0.5f, true, {10, 20, 30}, "oblique: first pixel centre in the drawn frame"},
        {&kSagittal, 2, 3, false, {5, 2, -6}, "sagittal: y down is -z"},
    };
    for (const auto& c : cases) {
        auto pix = makePix(*c.g);
        double d[3];
        pix->convertPixX(c.x, c.y, d, c.pixelCenter);
        expectPoint(d, c.expected, c.what);
        float f[3];
        pix->convertPixX(c.x, c.y, f, c.pixelCenter);
        // The float overload gets a looser tolerance because single precision cannot hold these
        // coordinates to 1e-9.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(f[i], c.expected[i], 1e-4) << c.what << " (float)";
        // The short form has no flag and is expected to match pixelCenter false, so the
        // drawn-frame cases are left out.
        if (!c.pixelCenter) {
            pix->convertPixX(c.x, c.y, d);
            expectPoint(d, c.expected, std::string(c.what) + " (three-argument form)");
        }
    }
}

TEST(DCMPix, OrientationNormalIsRowCrossColumn) {
    auto pix = makePix(kOblique);
    float o[9];
    pix->orientation(o);
    // Row (1, 0, 0) cross column (0, cos30, sin30) is (0, -sin30, cos30), although kOblique
    // supplies a zero normal.
    const double expected[9] = {1, 0, 0, 0, kCos30, kSin30, 0, -kSin30, kCos30};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(o[i], expected[i], 1e-6) << i;

    // A wrong normal passed in is replaced; unnormalised directions are normalised.
    const float given[9] = {2, 0, 0, 0, 0, 3, 9, 9, 9};
    pix->setOrientation(given);
    pix->orientation(o);
    // Row (2, 0, 0) and column (0, 0, 3) shrink to unit length, and their cross product (0, -1, 0)
    // takes the place of the supplied (9, 9, 9).
    const float wanted[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(o[i], wanted[i]) << i;
}

TEST(DCMPix, NearestSliceFindsThePlaneAndInSliceMillimetres) {
    // Five axial slices at z = 0, 2, 4, 6, 8.
    DCMPixList axial;
    for (int k = 0; k < 5; ++k) {
        PixGeometry g = kAxial;
        g.origin[0] = -10, g.origin[1] = -10, g.origin[2] = 2.0 * k;
        axial.push_back(makePix(g));
    }
    // The coords are millimetres from the chosen slice's origin along its row and column, then the
    // signed distance along its normal. For (-8, -9, 4.9) and slice 2 at z = 4 that is -8 + 10 =
    // 2, -9 + 10 = 1 and 4.9 - 4 = 0.9.
    struct Case { double point[3]; int index; double coords[3]; const char* what; };
    const Case cases[] = {
        {{-8, -9, 4.9}, 2, {2, 1, 0.9}, "just above slice 2"},
        {{-8, -9, 5.0}, 2, {2, 1, 1.0}, "half way: the lower index wins"},
        {{-8, -9, 5.1}, 3, {2, 1, -0.9}, "closer to slice 3"},
        {{0, 0, -3}, 0, {10, 10, -3}, "below the series: the first slice, 3 mm off"},
        {{0, 0, 100}, 4, {10, 10, 92}, "far above: the last slice, 92 mm off"},
    };
    for (const auto& c : cases) {
        double s[3];
        EXPECT_EQ(DCMPix::nearestSliceInPixelList(axial, c.point, s), c.index) << c.what;
        expectPoint(s, c.coords, c.what);
        // The half-way case survives the narrowing to float because 5.0 is exact there, so the tie
        // between z = 4 and z = 6 remains a tie.
        float pf[3] = {float(c.point[0]), float(c.point[1]), float(c.point[2])};
        float sf[3];
        EXPECT_EQ(DCMPix::nearestSliceInPixelList(axial, pf, sf), c.index) << c.what << " (float)";
    }

    // The sevens are a sentinel: they show whether the output array was touched when there is no
    // slice to find.
    double s[3] = {7, 7, 7};
    EXPECT_EQ(DCMPix::nearestSliceInPixelList(DCMPixList{}, cases[0].point, s), -1);
    EXPECT_EQ(s[0], 7) << "nothing written for an empty list";
}

TEST(DCMPix, NearestSliceRoundTripsConvertPixXOnObliqueSlices) {
    // Oblique slices 2 mm apart along their normal (0, -sin30, cos30).
    DCMPixList slices;
    for (int k = 0; k < 4; ++k) {
        PixGeometry g = kOblique;
        // Each origin moves 2k mm along the normal, whose x component is 0. For k = 3 the y origin
        // goes from 20 to 17.
        g.origin[1] += 2.0 * k * -kSin30;
        g.origin[2] += 2.0 * k * kCos30;
        slices.push_back(makePix(g));
    }
    // Every offset stays under 1 mm, half the slice distance, so the slice the point came from is
    // still the nearest one; 0.99 comes close to the tie.
    struct Case { int slice; float x, y; double off; };
    const Case cases[] = {{0, 1, 1, 0.0}, {3, 4, 6, 0.3}, {2, 7.25f, 0.5f, -0.9}, {1, 0, 5, 0.99}};
    for (const auto& c : cases) {
        double p[3];
        slices[size_t(c.slice)]->convertPixX(c.x, c.y, p);
        // Moving along the normal leaves the in-plane coordinates alone, so x and y must come back
        // unchanged and only the third result shows the offset.
        p[1] += c.off * -kSin30;
        p[2] += c.off * kCos30;
        double s[3];
        ASSERT_EQ(DCMPix::nearestSliceInPixelList(slices, p, s), c.slice);
        // The result is in millimetres, so dividing by the spacing recovers the pixel index: on
        // slice 3, 2.0 mm / 0.5 gives x = 4.
        EXPECT_NEAR(s[0] / slices[size_t(c.slice)]->pixelSpacingX(), c.x, 1e-9);
        EXPECT_NEAR(s[1] / slices[size_t(c.slice)]->pixelSpacingY(), c.y, 1e-9);
        EXPECT_NEAR(s[2], c.off, 1e-9);
    }
}

TEST(DCMPix, OriginCorrectedAccordingToOrientationIsTheOriginInThePlane) {
    const QPointF axial = originCorrectedAccordingToOrientation(*makePix(kAxial));
    EXPECT_DOUBLE_EQ(axial.x(), -20);
    EXPECT_DOUBLE_EQ(axial.y(), -30);
    const QPointF oblique = originCorrectedAccordingToOrientation(*makePix(kOblique));
    EXPECT_NEAR(oblique.x(), 10, 1e-12);
    // The in-plane y is the origin's dot product with the column direction, about 17.32 + 15 =
    // 32.32, not the patient y of 20.
    EXPECT_NEAR(oblique.y(), 20 * kCos30 + 30 * kSin30, 1e-12);
    // With it as a region origin, plane coordinates of pixel points match the patient points.
    auto pix = makePix(kOblique);
    double d[3];
    pix->convertPixX(3, 4, d);
    EXPECT_NEAR(oblique.x() + 3 * pix->pixelSpacingX(), d[0], 1e-12);
    EXPECT_NEAR(oblique.y() + 4 * pix->pixelSpacingY(), d[1] * kCos30 + d[2] * kSin30, 1e-12);
}

TEST(DCMPix, PixelsLiveInASharedBlockAndAreGuarded) {
    // Room for two 4 x 3 images of 12 pixels each, so an offset of 12 selects the second.
    auto block = PixelData::allocate(2 * 4 * 3);
    ASSERT_TRUE(block);
    for (size_t i = 0; i < block->count(); ++i) EXPECT_EQ(block->data()[i], 0.0f) << "zero-filled";
    // Each pixel holds its own index, so a value read through the image reveals which element of
    // the block it came from.
    for (size_t i = 0; i < block->count(); ++i) block->data()[i] = float(i);

    DCMPix second;
    second.setPwidth(4);
    second.setPheight(3);
    second.setfImage(block, 12);
    ASSERT_NE(second.fImage(), nullptr);
    EXPECT_EQ(second.fImage()[0], 12.0f);
    EXPECT_EQ(second.fImage()[2 * 4 + 3], 23.0f) << "pixel (3, 2) is row 2, column 3";

    block.reset();
    EXPECT_EQ(second.fImage()[11], 23.0f) << "the image keeps the block alive";

    // Four rows need 16 pixels from offset 12, which is 28, but the block holds 24.
    second.setPheight(4);
    EXPECT_EQ(second.fImage(), nullptr) << "a block too small for the image gives no pixels";
    // The height goes back to 3 so that the next check depends on the offset, not on the enlarged
    // image.
    second.setPheight(3);
    second.setfImage(PixelData::allocate(12), 13);
    EXPECT_EQ(second.fImage(), nullptr) << "an offset beyond the block gives no pixels";
    EXPECT_EQ(DCMPix().fImage(), nullptr);
}

TEST(DCMPix, CopyIsIndependent) {
    auto list = std::make_shared<DCMPixList>();
    auto block = PixelData::allocate(8 * 6);
    for (size_t i = 0; i < block->count(); ++i) block->data()[i] = float(i) - 1000.0f;
    auto pix = makePix(kOblique);
    pix->setfImage(block);
    pix->setSliceThickness(0.3);
    pix->setSliceInterval(0.25);
    pix->setSliceLocation(-4.5);
    pix->setPixelRatio(2.0f);
    pix->setTot(9);
    pix->setFrameNo(4);
    pix->setID(4);
    list->push_back(pix);
    // Gives the original a list, so the null arrayPix of the copy below shows that the link was
    // dropped rather than never set.
    pix->setArrayPix(list, 0);

    auto twin = pix->copy();
    ASSERT_NE(twin, pix);
    EXPECT_EQ(twin->pwidth(), 8);
    EXPECT_EQ(twin->pheight(), 6);
    EXPECT_EQ(twin->originY(), pix->originY());
    float a[9], b[9];
    pix->orientation(a);
    twin->orientation(b);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(a[i], b[i]);
    EXPECT_EQ(twin->pixelSpacingX(), 0.5);
    EXPECT_EQ(twin->pixelSpacingY(), 1.0);
    EXPECT_EQ(twin->sliceThickness(), 0.3);
    EXPECT_EQ(twin->sliceInterval(), 0.25);
    EXPECT_EQ(twin->sliceLocation(), -4.5);
    EXPECT_EQ(twin->pixelRatio(), 2.0f);
    EXPECT_EQ(twin->Tot(), 9);
    EXPECT_EQ(twin->frameNo(), 4);
    EXPECT_EQ(twin->arrayPix(), nullptr) << "a copy belongs to no list";
    EXPECT_EQ(pix->arrayPix(), list);

    ASSERT_NE(twin->fImage(), nullptr);
    // Equal values alone would also hold for a shared block; different addresses are needed to
    // show a deep copy.
    ASSERT_NE(twin->fImage(), pix->fImage());
    for (int i = 0; i < 48; ++i) EXPECT_EQ(twin->fImage()[i], pix->fImage()[i]);

    twin->fImage()[5] = 1900.0f;
    const double origin[3] = {1, 2, 3};
    twin->setOriginDouble(origin);
    twin->setPixelSpacingX(9);
    EXPECT_EQ(pix->fImage()[5], 5.0f - 1000.0f) << "the original's pixels are untouched";
    EXPECT_EQ(pix->originX(), 10);
    EXPECT_EQ(pix->pixelSpacingX(), 0.5);

    // The list holds the original too, so it must be cleared as well as resetting pix, and the
    // local block reference dropped, before the copy's pixels are read again.
    pix.reset();
    list->clear();
    block.reset();
    EXPECT_EQ(twin->fImage()[47], 47.0f - 1000.0f) << "the copy outlives the original's block";

    // An image without pixels must still be copyable, giving a copy that has none either.
    DCMPix empty;
    EXPECT_EQ(empty.copy()->fImage(), nullptr);
}
