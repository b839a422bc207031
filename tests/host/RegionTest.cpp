// Regions: geometry against hand-computed numbers, drawing defaults, copies, archives, the change
// notification and the pixels a region covers.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "host/imaging/DCMPix.h"
#include "host/imaging/Point3D.h"
#include "host/imaging/RegionStatistics.h"
#include "host/records/MyPoint.h"
#include "host/records/ROI.h"
#include "host/records/RegionCoverage.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

namespace {

// Builds a bare region with no points set; sx and sy are the pixel spacing in millimetres per
// pixel along x and y. The image origin is fixed because the geometry checks here work in pixel
// coordinates and do not depend on it.
ROIPtr makeRegion(long type, double sx = 0.5, double sy = 0.5) {
    return std::make_shared<ROI>(type, sx, sy, QPointF(-12.5, 40.25));
}

// The two ends are new point objects owned by the region, in the order a, b. Tests read them back
// by index, so the first argument stays at index 0.
ROIPtr lineRegion(QPointF a, QPointF b, double sx = 0.5, double sy = 0.5) {
    ROIPtr roi = makeRegion(ROITypeLength, sx, sy);
    roi->setPoints({MyPoint::point(a), MyPoint::point(b)});
    return roi;
}

// Makes a new MyPoint for each coordinate, so two regions built from one vector share no points.
// The type is the caller's choice, and an empty list is accepted: the notification test builds an
// oval this way.
ROIPtr polygonRegion(long type, const std::vector<QPointF>& points) {
    ROIPtr roi = makeRegion(type);
    MyPointList list;
    for (const QPointF& p : points) list.push_back(MyPoint::point(p));
    roi->setPoints(list);
    return roi;
}

// For an oval the rect does not hold a corner and a width: its origin is the centre and its size
// the two semi-axes. A size of (3, 2) therefore spans 6 by 4 pixels.
ROIPtr ovalRegion(QPointF centre, QSizeF semiAxes) {
    ROIPtr roi = makeRegion(ROITypeOval);
    roi->setROIRect({centre, semiAxes});
    return roi;
}

// Copies the coordinates out of the shared point objects, so the result is a snapshot that later
// edits to the region do not change. It also lets regions be compared by position, where comparing
// the pointers would only tell whether they share objects.
std::vector<QPointF> positions(const ROI& roi) {
    std::vector<QPointF> out;
    for (const MyPointPtr& p : roi.points()) out.push_back(p->point());
    return out;
}

// The tolerance is absolute and applies to x and y separately. Rotations go through sines and
// cosines, so a coordinate meant to be 100 may come out a few units off in the last place.
void expectPoint(QPointF actual, QPointF expected, const std::string& what, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << what;
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << what;
}

void expectPoints(const ROI& roi, const std::vector<QPointF>& expected, const std::string& what) {
    const std::vector<QPointF> actual = positions(roi);
    // A size mismatch must stop here, since the loop indexes both vectors by the expected size.
    // ASSERT leaves only this helper; the calling test goes on with its next step.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t k = 0; k < expected.size(); ++k) expectPoint(actual[k], expected[k], what + " point " + std::to_string(k));
}

// An image of width x height pixels whose pixel (i, j) holds 10 j + i.
std::shared_ptr<DCMPix> rampImage(long width, long height) {
    auto pix = std::make_shared<DCMPix>();
    pix->setPwidth(width);
    pix->setPheight(height);
    // Pixels are stored row by row, so (i, j) is at j * width + i. The value 10 j + i names its
    // pixel only while the width is at most 10: in an 8 x 8 image pixel (3, 4) holds 43, and the
    // largest value is 77.
    auto block = PixelData::allocate(size_t(width * height));
    for (long j = 0; j < height; ++j)
        for (long i = 0; i < width; ++i) block->data()[j * width + i] = float(10 * j + i);
    pix->setfImage(block);
    return pix;
}

// The binary search works only because the covered indices come back in ascending order. The
// caller must keep i within 0 to width - 1: at width 100, pixel (100, 0) would give index 100,
// which is really pixel (0, 1).
bool covers(const ROI& roi, long i, long j, long width = 100, long height = 100) {
    const std::vector<size_t> indices = regionPixelIndices(roi, width, height);
    return std::binary_search(indices.begin(), indices.end(), size_t(j * width + i));
}

}  // namespace

// ---- measurements ----

TEST(Region, LengthsUseEachAxisSpacingAndCentimetres) {
    // Spacings are in millimetres per pixel and the expected length in centimetres, hence the
    // division by 10 in the mixed case: 3 * 0.4 = 1.2 mm and 8 * 0.2 = 1.6 mm give 2 mm, or 0.2
    // cm.
    struct Case { double sx, sy; QPointF a, b; double cm, pixels; const char* what; };
    const Case cases[] = {
        {0.5, 0.5, {100, 100}, {100, 124}, 1.2, 24, "a 24-pixel axis at 0.5 mm is 1.2 cm"},
        {0.25, 0.5, {0, 0}, {40, 0}, 1.0, 40, "x uses the x spacing"},
        {0.25, 0.5, {0, 0}, {0, 40}, 2.0, 40, "y uses the y spacing"},
        {0.1, 0.1, {3, 4}, {33, 44}, 0.5, 50, "diagonal 30-40-50"},
        {0.4, 0.2, {10, 10}, {13, 18}, std::hypot(1.2, 1.6) / 10, std::hypot(3, 8), "mixed spacings"},
        {0.5, 0.5, {7, 7}, {7, 7}, 0.0, 0.0, "same point"},
    };
    for (const Case& c : cases) {
        ROIPtr roi = makeRegion(ROITypeLength, c.sx, c.sy);
        // The last argument picks the unit: false gives centimetres through the spacing, true
        // gives plain pixels. For (3, 4) to (33, 44) at 0.1 mm, that is 0.5 cm or 50 pixels.
        // Length and LengthInCm must agree with the centimetre form.
        EXPECT_NEAR(roi->LengthFrom(c.a, c.b, false), c.cm, 1e-12) << c.what;
        EXPECT_NEAR(roi->LengthFrom(c.a, c.b, true), c.pixels, 1e-12) << c.what;
        EXPECT_NEAR(roi->Length(c.a, c.b), c.cm, 1e-12) << c.what;
        EXPECT_NEAR(roi->LengthInCm(c.a, c.b), c.cm, 1e-12) << c.what;
    }
}

TEST(Region, AngleIsUnsignedAtTheMiddlePoint) {
    // The angle is taken at p1, between the sides to p0 and p2. In the first case the sides are
    // (0, -1) and (10, -11), so the angle is atan(10 / 11) = 42.27 degrees. With spacings 1.0 and
    // 0.5, the side (10, 20) measures 10 mm by 10 mm, which gives 45 degrees and not the 63.4 of
    // the pixel grid.
    struct Case { double sx, sy; QPointF p0, p1, p2; double degrees; const char* what; };
    const Case cases[] = {
        // The implant axis angle: P0, the point one pixel below P0, P1.
        {0.5, 0.5, {100, 100}, {100, 101}, {110, 90}, 42.2737, "maxillary axis up and right"},
        {0.5, 0.5, {100, 100}, {100, 101}, {110, 110}, 131.9872, "axis down and right"},
        {0.5, 0.5, {100, 100}, {100, 101}, {90, 110}, 131.9872, "mirror image: the angle is unsigned"},
        {0.5, 0.5, {100, 100}, {100, 101}, {100, 140}, 180.0, "straight down"},
        {0.5, 0.5, {100, 100}, {100, 101}, {100, 60}, 0.0, "straight up"},
        {1.0, 1.0, {1, 0}, {0, 0}, {0, 1}, 90.0, "right angle"},
        {1.0, 0.5, {10, 0}, {0, 0}, {10, 20}, 45.0, "measured in millimetres, not pixels"},
        {0.0, 0.5, {10, 0}, {0, 0}, {10, 10}, 45.0, "a zero spacing measures in pixels"},
        // Sides along one line whose cosine rounds just above 1: still 0, not a failed angle.
        {1.0, 1.0, {-36.563575588759875, 34.74337369372327}, {0, 0},
         {-36.563575588759875 * 3.842495632985409, 34.74337369372327 * 3.842495632985409}, 0.0, "collinear, rounded above 1"},
    };
    for (const Case& c : cases) {
        ROIPtr roi = makeRegion(ROITypeLength, c.sx, c.sy);
        // The expected angles are written to four decimals, so the tolerance is 1e-4 degrees.
        // Swapping the ends must give the same value, because an unsigned angle has no direction.
        EXPECT_NEAR(roi->Angle(c.p0, c.p1, c.p2), c.degrees, 1e-4) << c.what;
        EXPECT_NEAR(roi->Angle(c.p2, c.p1, c.p0), c.degrees, 1e-4) << c.what << " (ends swapped)";
    }
    ROIPtr roi = makeRegion(ROITypeLength);
    // With p0 equal to p1 one side has no direction, and the result is NaN, not 0. Callers have to
    // test for it with isnan, since comparing a NaN with a limit is false either way.
    EXPECT_TRUE(std::isnan(roi->Angle({5, 5}, {5, 5}, {9, 1}))) << "no angle with a zero-length side";
}

TEST(Region, PointBetweenPoints) {
    // The result is a + (b - a) * ratio, so ratio 0 gives a and 1 gives b. From (10, 50) to (10,
    // 10) at 0.1, y is 50 - 40 * 0.1 = 46. The ratio is not clamped: 1.5 goes past b, to (3, 3).
    struct Case { QPointF a, b; double ratio; QPointF expected; };
    const Case cases[] = {
        {{0, 0}, {10, 20}, 0.5, {5, 10}},
        {{10, 50}, {10, 10}, 1.0 - 0.9, {10, 46}},  // 0.9 of the way from the entry (10, 10)
        {{3, 4}, {7, -8}, 0.0, {3, 4}},
        {{3, 4}, {7, -8}, 1.0, {7, -8}},
        {{0, 0}, {2, 2}, 1.5, {3, 3}},
    };
    for (const Case& c : cases) expectPoint(ROI::pointBetweenPoint(c.a, c.b, c.ratio), c.expected, "pointBetweenPoint");
}

// ---- transforms ----

TEST(Region, RotateTurnsUpwardTowardsPlusXInImageCoordinates) {
    // An implant outline built upward from P0 = (100, 100), turned by 180 degrees onto an axis
    // that points down the image.
    const std::vector<QPointF> outline = {{98, 100}, {96, 90}, {100, 80}, {104, 90}, {102, 100}};
    // Image y grows downward, so "up" is negative y. A positive angle sends an offset (dx, dy) to
    // (dx cos a - dy sin a, dx sin a + dy cos a): the tip (100, 80) has offset (0, -20), which 90
    // degrees turns into (20, 0), giving (120, 100).
    struct Case { double degrees; std::vector<QPointF> expected; const char* what; };
    // The sine and cosine parts of a 20-pixel arm turned by 30 degrees: 20 * 0.5 = 10 and 20 *
    // 0.866 = 17.32. The tip then lies at (110, 82.68).
    const double s30 = 10, c30 = 20 * std::sqrt(3.0) / 2;
    const Case cases[] = {
        {180, {{102, 100}, {104, 110}, {100, 120}, {96, 110}, {98, 100}}, "half turn"},
        {90, {{100, 98}, {110, 96}, {120, 100}, {110, 104}, {100, 102}}, "quarter turn: up becomes +x"},
        {-90, {{100, 102}, {90, 104}, {80, 100}, {90, 96}, {100, 98}}, "negative quarter turn: up becomes -x"},
        {270, {{100, 102}, {90, 104}, {80, 100}, {90, 96}, {100, 98}}, "270 is -90"},
        {360, outline, "full turn"},
    };
    for (const Case& c : cases) {
        ROIPtr roi = polygonRegion(ROITypeClosedPolygon, outline);
        roi->rotate(c.degrees, {100, 100});
        expectPoints(*roi, c.expected, c.what);
    }
    ROIPtr apex = polygonRegion(ROITypeOpenPolygon, {{100, 80}});
    apex->rotate(30, {100, 100});
    expectPoints(*apex, {{100 + s30, 100 - c30}}, "30 degrees");
    // Turning by 360 - a and back by a restores the region.
    ROIPtr axis = lineRegion({100, 100}, {113, 127});
    // The two angles, 322.5 and 37.5, add up to a full turn. The points are stored after the first
    // turn and turned again from there, so this also checks that rounding does not build up beyond
    // the tolerance.
    axis->rotate(360 - 37.5, {100, 100});
    axis->rotate(37.5, {100, 100});
    expectPoints(*axis, {{100, 100}, {113, 127}}, "turn and turn back");
}

TEST(Region, RotateMovesRectOriginsAndTurnsOvalAxes) {
    ROIPtr text = makeRegion(ROITypeText);
    // A text region has no extent of its own here, only a position in the rect's origin. Turning
    // must move that origin and leave the zero size alone.
    text->setROIRect({{100, 80}, {0, 0}});
    text->rotate(90, {100, 100});
    expectPoint(text->rect().origin, {120, 100}, "text position");
    EXPECT_EQ(text->rect().size, QSizeF(0, 0));

    ROIPtr oval = ovalRegion({60, 50}, {3, 2});
    // An oval's semi-axes are not swapped by a quarter turn; the turn is kept in ovalAngle. Code
    // that reads an oval's extent therefore needs the size and the angle together.
    oval->rotate(90, {60, 50});
    expectPoint(oval->rect().origin, {60, 50}, "oval turned about its centre stays");
    EXPECT_EQ(oval->rect().size, QSizeF(3, 2)) << "semi-axes stay";
    EXPECT_DOUBLE_EQ(oval->ovalAngle(), 90);
    // 90 + 300 = 390 wraps to 30. This turn is about (0, 0), so it moves the centre as well, but
    // the angle grows by the same amount whatever the centre of the turn.
    oval->rotate(300, {0, 0});
    EXPECT_NEAR(oval->ovalAngle(), 30, 1e-9) << "angles add up modulo 360";
    // 30 - 60 = -30 must come out as 330: a plain remainder keeps the sign in C++, so negative
    // sums need their own wrap.
    oval->rotate(-60, {0, 0});
    EXPECT_NEAR(oval->ovalAngle(), 330, 1e-9) << "kept in [0, 360)";
}

TEST(Region, ResizeScalesAboutTheCentre) {
    // The drill volume shortens an implant axis about its entry point.
    ROIPtr axis = lineRegion({10, 10}, {10, 50}, 0.25, 0.25);
    // Checks the starting length first, 40 pixels * 0.25 mm = 10 mm = 1 cm, so that the factor 0.8
    // below can be read directly as a length of 0.8 cm.
    ASSERT_NEAR(axis->LengthFrom({10, 10}, {10, 50}, false), 1.0, 1e-12);
    // Each point goes to centre + (point - centre) * factor. The entry is the centre and stays;
    // the apex goes to 10 + 40 * 0.8 = 42.
    axis->resize(0.8, {10, 10});
    expectPoints(*axis, {{10, 10}, {10, 42}}, "apex moves towards the entry");
    EXPECT_NEAR(axis->Length(positions(*axis)[0], positions(*axis)[1]), 0.8, 1e-12);
    // With the apex as centre, the entry goes to 42 + (10 - 42) * 1.25 = 2. The length is back to
    // 40 pixels, but the axis now sits 8 pixels higher.
    axis->resize(1.25, {10, 42});
    expectPoints(*axis, {{10, 2}, {10, 42}}, "scaling about the apex moves the entry outward");

    ROIPtr oval = ovalRegion({20, 20}, {4, 2});
    // Both parts of an oval scale: the centre moves from 20 to 10 + 10 * 2 = 30, and the semi-axes
    // double.
    oval->resize(2, {10, 10});
    expectPoint(oval->rect().origin, {30, 30}, "oval centre");
    EXPECT_EQ(oval->rect().size, QSizeF(8, 4));
    // A negative factor mirrors the centre, 10 + (30 - 10) * -0.5 = 0, while the semi-axes use its
    // absolute value, 8 * 0.5 = 4. A negative semi-axis would have no meaning as a length.
    oval->resize(-0.5, {10, 10});
    expectPoint(oval->rect().origin, {0, 0}, "negative factor reflects the centre");
    EXPECT_EQ(oval->rect().size, QSizeF(4, 2)) << "semi-axes stay positive";
}

// Carried to an image of another scale, a region keeps covering the same anatomy; a factor that is
// no scale (0, negative, not a number) leaves it as it was.
TEST(Region, MoveToImageCarriesTheRegionOnlyForAScale) {
    ROIPtr axis = lineRegion({10, 10}, {10, 50}, 0.25, 0.25);
    // The arguments are the anchor in the old image, the same anchor in the new one, the factor
    // and the new spacings. The far end goes to 20 + (50 - 10) * 2 = 100. Its length in
    // millimetres is kept: 40 * 0.25 and 80 * 0.125 are both 10 mm.
    axis->moveToImage({10, 10}, {20, 20}, 2.0, 0.125, 0.125);
    expectPoints(*axis, {{20, 20}, {20, 100}}, "twice the pixels");
    EXPECT_EQ(axis->pixelSpacingX(), 0.125);
    // NaN is listed apart because it is false in both factor <= 0 and factor > 0, so only a test
    // that asks for a positive factor turns it away. The spacing passed here, 0.5, must be dropped
    // too: a new spacing on unmoved points would change the measured lengths.
    for (const double factor : {0.0, -1.0, std::nan("")}) {
        ROIPtr kept = lineRegion({10, 10}, {10, 50}, 0.25, 0.25);
        kept->moveToImage({10, 10}, {20, 20}, factor, 0.5, 0.5);
        expectPoints(*kept, {{10, 10}, {10, 50}}, "factor " + std::to_string(factor));
        EXPECT_EQ(kept->pixelSpacingY(), 0.25);
    }
}

// ---- points ----

TEST(Region, PointsAreSharedObjects) {
    MyPointPtr p = MyPoint::point({1.5, -2});
    EXPECT_DOUBLE_EQ(p->x(), 1.5);
    EXPECT_DOUBLE_EQ(p->y(), -2);
    p->move(2, 3);
    EXPECT_EQ(p->point(), QPointF(3.5, 1));

    ROIPtr roi = lineRegion({0, 0}, {10, 0});
    // points() gives access to the region's own list and its shared point objects. Changing a
    // point or appending to the list alters the region directly, without a call to setPoints.
    roi->points()[1]->setPoint({10, 5});
    roi->points().push_back(MyPoint::point({20, 5}));
    expectPoints(*roi, {{0, 0}, {10, 5}, {20, 5}}, "edits through the list reach the region");
}

// ---- drawing attributes ----

TEST(Region, ThicknessGloballyChangesNewRegionsOfThatTypeOnly) {
    // The defaults have no getter in use here, so they are read from a freshly made region of the
    // type. The values are kept to be compared below and restored at the end.
    const float lineDefault = makeRegion(ROITypeLength)->thickness();
    const float ovalDefault = makeRegion(ROITypeOval)->thickness();

    ROIPtr local = makeRegion(ROITypeLength);
    // The second argument decides the reach: false changes this region alone, true also sets the
    // default that later regions of the same type start with.
    local->setThickness(7, false);
    EXPECT_FLOAT_EQ(local->thickness(), 7);
    EXPECT_FLOAT_EQ(makeRegion(ROITypeLength)->thickness(), lineDefault) << "not globally: defaults stay";

    // What the plug-in does at start: a throw-away length line sets the default to 3.
    ROIPtr setter = std::make_shared<ROI>(ROITypeLength, 0.5, 0.5, QPointF(0, 0));
    // The default lives outside the region that sets it, so it still holds once that region is
    // gone. It is kept per type, and regions made earlier are not touched.
    setter->setThickness(3.0f, true);
    EXPECT_FLOAT_EQ(setter->thickness(), 3);
    EXPECT_FLOAT_EQ(makeRegion(ROITypeLength)->thickness(), 3) << "new length lines";
    EXPECT_FLOAT_EQ(local->thickness(), 7) << "existing regions keep theirs";
    EXPECT_FLOAT_EQ(makeRegion(ROITypeOval)->thickness(), ovalDefault) << "other types keep theirs";

    // Colour and opacity follow the same rule.
    const RGBColor orange{65535, 39321, 0};
    ROIPtr colour = makeRegion(ROITypeText);
    // The text defaults are read before anything is changed, from a region that still has them;
    // the opacity is needed again for the restore at the end.
    const RGBColor textColour = colour->rgbcolor();
    const float textOpacity = colour->opacity();
    colour->setColor(orange, false);
    colour->setOpacity(0.25f, false);
    EXPECT_EQ(colour->rgbcolor(), orange);
    EXPECT_EQ(makeRegion(ROITypeText)->rgbcolor(), textColour);
    colour->setOpacity(0.25f, true);
    EXPECT_FLOAT_EQ(makeRegion(ROITypeText)->opacity(), 0.25f);

    // The defaults are shared by the whole process, so a value left behind would change the
    // thickness and opacity seen by tests that run later. The checks above use EXPECT, which does
    // not leave the test, so these lines are reached even after a failure. The colour was set on
    // one region only and needs no restore.
    setter->setThickness(lineDefault, true);  // leave the process defaults as found
    colour->setOpacity(textOpacity, true);
}

// ---- copies ----

TEST(Region, CopyIsDeep) {
    ROIPtr source = polygonRegion(ROITypeClosedPolygon, {{1, 2}, {3, 4}, {5, 0}});
    source->setName("Maxillon Implant Contour");
    source->setComments("Implant-TSP:0.250000");
    source->setColor({1, 2, 3});
    // A polygon is drawn from its points, but the rect is filled in as well so that the copy can
    // be checked for both.
    source->setROIRect({{4, 5}, {6, 7}});
    source->setROIMode(ROIModeSelectedForEditing);
    auto image = std::make_shared<DCMPix>();
    source->setPix(image);

    ROIPtr twin = source->copy();
    ASSERT_NE(twin, source);
    // The image is the exception to the deep copy: both regions hold the same DCMPix, so its
    // pixels are not duplicated.
    EXPECT_EQ(twin->sharedPix(), image) << "the copy refers to the same image";
    EXPECT_EQ(twin->name(), source->name());
    EXPECT_EQ(twin->ROImode(), ROIModeSelectedForEditing);
    // Compares the pointers, not the positions. If the copy shared its point objects, moving a
    // point of one region would move it in the other.
    for (size_t k = 0; k < 3; ++k) EXPECT_NE(twin->points()[k], source->points()[k]) << "new point objects";

    // The edits cover both levels of the point list: setPoint would reach the source if the
    // objects were shared, pop_back if the list itself were.
    twin->points()[0]->setPoint({100, 100});
    twin->points().pop_back();
    twin->setName("other");
    twin->setComments("");
    twin->setColor({9, 9, 9});
    twin->setROIRect({{0, 0}, {1, 1}});
    twin->rotate(45, {0, 0});
    expectPoints(*source, {{1, 2}, {3, 4}, {5, 0}}, "source points unchanged");
    EXPECT_EQ(source->name(), "Maxillon Implant Contour");
    EXPECT_EQ(source->comments(), "Implant-TSP:0.250000");
    EXPECT_EQ(source->rgbcolor(), (RGBColor{1, 2, 3}));
    EXPECT_EQ(source->rect(), (RegionRect{{4, 5}, {6, 7}}));
}

// ---- archives ----

namespace {

// Fills in the attributes that expectSameRegion compares, using uneven values: two different
// spacings, a fractional size, letters outside ASCII. A field that is skipped, swapped with its
// neighbour or cut to fewer digits then shows up in the comparison.
ROIPtr fullyDressed(long type, std::vector<QPointF> points) {
    ROIPtr roi = std::make_shared<ROI>(type, 0.3125, 0.1875, QPointF(-101.5, 77.25));
    MyPointList list;
    for (const QPointF& p : points) list.push_back(MyPoint::point(p));
    roi->setPoints(list);
    roi->setName(QString::fromUtf8("L \u00e9t\u00e9 11"));
    roi->setComments("NervePointL");
    roi->setROIRect({{12.125, -3.5}, {4.75, 2.5}});
    // Has to come after setPoints and setROIRect, since it turns what is already there. For an
    // oval, turning about its own centre sets the angle to 33.3 degrees; regions with points get
    // coordinates with long fractions, a harder case for the archive than round numbers.
    roi->rotate(33.3, {12.125, -3.5});
    roi->setThickness(8.5f);
    roi->setOpacity(0.7f);
    roi->setColor({65535, 39321, 7});
    roi->setDisplayTextualData(false);
    roi->setSelectable(false);
    roi->setLocked(true);
    roi->setIsSpline(true);
    roi->setROIMode(ROIModeSelected);
    return roi;
}

// Numbers are compared for equality with no tolerance, because an archive has to give back the
// stored value itself; QPointF's own == in Qt allows a tiny difference. The image and the view are
// left out on purpose, as they are not archived.
void expectSameRegion(const ROI& a, const ROI& b, const std::string& what) {
    EXPECT_EQ(a.type(), b.type()) << what;
    EXPECT_EQ(a.pixelSpacingX(), b.pixelSpacingX()) << what;
    EXPECT_EQ(a.pixelSpacingY(), b.pixelSpacingY()) << what;
    EXPECT_EQ(a.imageOrigin(), b.imageOrigin()) << what;
    EXPECT_EQ(a.name(), b.name()) << what;
    EXPECT_EQ(a.comments(), b.comments()) << what;
    EXPECT_EQ(a.ROImode(), b.ROImode()) << what;
    EXPECT_EQ(positions(a), positions(b)) << what;
    EXPECT_EQ(a.rect(), b.rect()) << what;
    EXPECT_EQ(a.ovalAngle(), b.ovalAngle()) << what;
    EXPECT_EQ(a.thickness(), b.thickness()) << what;
    EXPECT_EQ(a.opacity(), b.opacity()) << what;
    EXPECT_EQ(a.rgbcolor(), b.rgbcolor()) << what;
    EXPECT_EQ(a.displayTextualData(), b.displayTextualData()) << what;
    EXPECT_EQ(a.selectable(), b.selectable()) << what;
    EXPECT_EQ(a.locked(), b.locked()) << what;
    EXPECT_EQ(a.isSpline(), b.isSpline()) << what;
}

}  // namespace

TEST(Region, ArchiveRoundTripKeepsEveryAttributeAndPoint) {
    std::vector<QPointF> many;
    // Neither coordinate has a short decimal form: k = 1 gives 0.1000001 and -0.333... Writing too
    // few digits would lose part of them.
    for (int k = 0; k < 40; ++k) many.push_back({k * 0.1 + 1e-7, -k * 1.0 / 3.0});
    const ROIPtr regions[] = {
        fullyDressed(ROITypeLength, {{100, 100}, {100.5, 140.25}}),
        fullyDressed(ROITypeOval, {}),
        fullyDressed(ROITypeOpenPolygon, many),
        fullyDressed(ROITypeClosedPolygon, {{1, 2}, {3, 4}, {5, 6}}),
        fullyDressed(ROITypeText, {}),
        fullyDressed(ROITypePoint2D, {}),
        std::make_shared<ROI>(ROITypeLength, 0.5, 0.5, QPointF()),  // a fresh region, defaults only
    };
    auto image = std::make_shared<DCMPix>();
    QVariantList list;
    for (const ROIPtr& roi : regions) {
        // Gives the regions an image before archiving. Without it, the check below that the image
        // comes back null would hold even if images were archived.
        roi->setPix(image);
        list.append(platform::recordVariant(roi));
    }
    // Regions are stored inside other records: a list of them stands for such a container.
    const QVariant read = platform::KeyedUnarchiver::unarchiveObject(platform::KeyedArchiver::archivedData(list));
    const QVariantList readList = read.toList();
    // Both sizes must agree before the loop, which uses the index of the read list in the array of
    // original regions.
    ASSERT_EQ(readList.size(), list.size());
    for (int k = 0; k < readList.size(); ++k) {
        ROIPtr back = platform::recordCast<ROI>(readList[k]);
        ASSERT_TRUE(back) << "region " << k;
        expectSameRegion(*back, *regions[k], "region " + std::to_string(k));
        EXPECT_EQ(back->pix(), nullptr) << "the image is not archived";
        EXPECT_EQ(back->curView(), nullptr);
    }
}

TEST(Region, DamagedArchivesAreRefusedWithoutHarm) {
    // The archive is JSON text, which lets the cases below change one field and keep the rest well
    // formed. The polygon has three points, so there is a second one for pointEntry to replace.
    const QByteArray good = platform::KeyedArchiver::archivedData(
        platform::recordVariant(fullyDressed(ROITypeClosedPolygon, {{1, 2}, {3, 4}, {5, 6}})));
    // Returns a new archive with one change made to the region's fields; good itself stays as it
    // is. QJsonObject hands out nested objects as copies, so each level, fields, root and top, has
    // to be put back into its parent, or the change would be lost.
    auto withFields = [&](const std::function<void(QJsonObject&)>& change) {
        QJsonObject doc = QJsonDocument::fromJson(good).object();
        QJsonObject top = doc["top"].toObject();
        QJsonObject root = top["root"].toObject();
        QJsonObject fields = root["fields"].toObject();
        change(fields);
        root["fields"] = fields;
        top["root"] = root;
        doc["top"] = top;
        return QJsonDocument(doc).toJson();
    };
    // Makes a change for withFields that replaces the second point of the list. The value is
    // captured by copy because the returned function runs after this one has ended.
    auto pointEntry = [](const QJsonValue& value) {
        return [value](QJsonObject& f) {
            QJsonObject points = f["points"].toObject();
            QJsonArray array = points["array"].toArray();
            array[1] = value;
            points["array"] = array;
            f["points"] = points;
        };
    };
    QJsonObject nanPointFields;
    // The outer "point" is the field's name in MyPoint, the inner one the tag for the kind of
    // value. Numbers are stored as strings: JSON has no number for nan or inf, and a 64-bit
    // integer could lose digits if read as a double.
    nanPointFields["point"] = QJsonObject{{"point", QJsonArray{"nan", "0"}}};
    QJsonObject nanPoint;
    nanPoint["record"] = "MyPoint";
    nanPoint["fields"] = nanPointFields;
    struct Case { const char* what; QByteArray data; };
    // The numbers sit at the edges of their types: 65536 is one more than 16 bits hold, 2147483648
    // one more than an int32, 9223372036854775808 one more than an int64. 1e400 is too large for a
    // double, and 1e-300 is too small for a float, although a double holds it.
    const Case refused[] = {
        {"cut short", good.left(good.size() / 2)},
        {"not JSON", QByteArray("\x01\x02 region")},
        {"no type", withFields([](QJsonObject& f) { f.remove("type"); })},
        {"negative type", withFields([](QJsonObject& f) { f["type"] = QJsonObject{{"int64", "-5"}}; })},
        {"spacing not a number", withFields([](QJsonObject& f) { f["pixelSpacingX"] = QJsonObject{{"double", "nan"}}; })},
        {"negative spacing", withFields([](QJsonObject& f) { f["pixelSpacingY"] = QJsonObject{{"double", "-0.5"}}; })},
        {"infinite rect", withFields([](QJsonObject& f) { f["rectOrigin"] = QJsonObject{{"point", QJsonArray{"inf", "1"}}}; })},
        {"colour above 16 bits", withFields([](QJsonObject& f) { f["colorGreen"] = QJsonObject{{"int32", "65536"}}; })},
        {"negative colour", withFields([](QJsonObject& f) { f["colorRed"] = QJsonObject{{"int32", "-1"}}; })},
        {"opacity not finite", withFields([](QJsonObject& f) { f["opacity"] = QJsonObject{{"float", "inf"}}; })},
        // Values no image's region has, and numbers beyond their type's range.
        {"spacing far too coarse", withFields([](QJsonObject& f) { f["pixelSpacingX"] = QJsonObject{{"double", "1e300"}}; })},
        {"spacing of a float's limit", withFields([](QJsonObject& f) { f["pixelSpacingX"] = QJsonObject{{"double", "3.4e38"}}; })},
        {"spacing just past 100 mm", withFields([](QJsonObject& f) { f["pixelSpacingY"] = QJsonObject{{"double", "100.001"}}; })},
        {"spacing hugely negative", withFields([](QJsonObject& f) { f["pixelSpacingY"] = QJsonObject{{"double", "-1e9"}}; })},
        {"spacing beyond a double", withFields([](QJsonObject& f) { f["pixelSpacingY"] = QJsonObject{{"double", "1e400"}}; })},
        {"opacity negative", withFields([](QJsonObject& f) { f["opacity"] = QJsonObject{{"float", "-1e9"}}; })},
        {"opacity just past 1", withFields([](QJsonObject& f) { f["opacity"] = QJsonObject{{"float", "1.001"}}; })},
        {"opacity beyond a float", withFields([](QJsonObject& f) { f["opacity"] = QJsonObject{{"float", "1e-300"}}; })},
        {"thickness beyond a float", withFields([](QJsonObject& f) { f["thickness"] = QJsonObject{{"float", "1e300"}}; })},
        {"colour of the lowest integer", withFields([](QJsonObject& f) { f["colorBlue"] = QJsonObject{{"int32", "-2147483648"}}; })},
        {"colour beyond 32 bits", withFields([](QJsonObject& f) { f["colorBlue"] = QJsonObject{{"int32", "2147483648"}}; })},
        {"colour of another kind", withFields([](QJsonObject& f) { f["colorBlue"] = QJsonObject{{"string", "7"}}; })},
        {"type beyond 64 bits", withFields([](QJsonObject& f) { f["type"] = QJsonObject{{"int64", "9223372036854775808"}}; })},
        {"rect beyond a double", withFields([](QJsonObject& f) { f["rectSize"] = QJsonObject{{"point", QJsonArray{"1", "1e400"}}}; })},
        {"infinite rect size", withFields([](QJsonObject& f) { f["rectSize"] = QJsonObject{{"point", QJsonArray{"1", "-inf"}}}; })},
        {"oval angle not a number", withFields([](QJsonObject& f) { f["ovalAngle"] = QJsonObject{{"double", "nan"}}; })},
        {"image origin beyond a double", withFields([](QJsonObject& f) { f["imageOrigin"] = QJsonObject{{"point", QJsonArray{"1e999", "0"}}}; })},
        {"a point is a string", withFields(pointEntry(QJsonObject{{"string", "12,5"}}))},
        {"a point is no object", withFields(pointEntry(QJsonValue()))},
        {"a point of another record class", withFields(pointEntry(QJsonObject{{"record", "ROI"}, {"fields", QJsonObject{{"type", QJsonObject{{"int64", "5"}}}}}}))},
        {"a point not finite", withFields(pointEntry(nanPoint))},
        {"unknown record class", QByteArray(good).replace("\"ROI\"", "\"NoSuchRegion\"")},
    };
    // Finite values no region can have: the limit's neighbour just past it, and far beyond.
    auto field = [&](const char* key, const char* type, const QJsonValue& value) {
        // A shorter form of withFields for replacing one tagged value. It takes copies of its
        // arguments, and the key and type are string literals, so nothing captured can go out of
        // scope.
        return withFields([=](QJsonObject& f) { f[key] = QJsonObject{{type, value}}; });
    };
    auto pair = [](const char* x, const char* y) { return QJsonArray{x, y}; };
    // These numbers parse without trouble and are refused for their range alone. The accepted
    // ranges, together with the list of kept values below, are: spacing 0 or 0.0001 to 100,
    // thickness 0 to 100, coordinates and sizes up to 1000000 either way, and an oval angle
    // strictly between -360 and 360.
    const Case beyond[] = {
        {"spacing 1e-300", field("pixelSpacingX", "double", "1e-300")},
        {"spacing just below 0.0001 mm", field("pixelSpacingY", "double", "0.0000999")},
        {"thickness of a float's limit", field("thickness", "float", "3.4e38")},
        {"thickness just past 100", field("thickness", "float", "100.01")},
        {"thickness negative", field("thickness", "float", "-0.5")},
        {"rect size of a float's limit", field("rectSize", "point", pair("3.4e38", "1"))},
        {"rect size just past a million pixels", field("rectSize", "point", pair("1", "-1000000.5"))},
        {"rect origin just past a million pixels", field("rectOrigin", "point", pair("1000000.5", "1"))},
        {"image origin beyond a million mm", field("imageOrigin", "point", pair("0", "-1e7"))},
        {"oval angle of a float's limit", field("ovalAngle", "double", "3.4e38")},
        {"oval angle of a whole turn", field("ovalAngle", "double", "360")},
        {"oval angle of a whole turn back", field("ovalAngle", "double", "-360")},
        {"mode 100000", field("ROImode", "int64", "100000")},
        {"mode 1", field("ROImode", "int64", "1")},
        {"mode -1", field("ROImode", "int64", "-1")},
        {"type 100000", field("type", "int64", "100000")},
        {"type of the largest integer", field("type", "int64", "9223372036854775807")},
        {"type -1", field("type", "int64", "-1")},
        {"type 6, between the region types", field("type", "int64", "6")},
        {"type 12, an angle the host does not draw", field("type", "int64", "12")},
        {"a point beyond a million pixels", withFields(pointEntry(QJsonObject{{"record", "MyPoint"}, {"fields", QJsonObject{{"point", QJsonObject{{"point", pair("0", "1000000.5")}}}}}}))},
    };
    for (const Case& c : beyond) {
        platform::LogCapture capture;
        QString error;
        // The region is the root of this archive, so refusing it leaves nothing to return: the
        // value is invalid and the error text is filled in. In a list only the one entry is lost,
        // as the next test shows.
        EXPECT_FALSE(platform::KeyedUnarchiver::unarchiveObject(c.data, &error).isValid()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    for (const Case& c : refused) {
        platform::LogCapture capture;
        QString error;
        const QVariant value = platform::KeyedUnarchiver::unarchiveObject(c.data, &error);
        EXPECT_FALSE(value.isValid()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }

    // At the limits of what a region can hold: read as stored.
    const Case kept[] = {
        {"spacing 100 mm", withFields([](QJsonObject& f) { f["pixelSpacingX"] = QJsonObject{{"double", "100"}}; })},
        {"spacing not known", withFields([](QJsonObject& f) { f["pixelSpacingY"] = QJsonObject{{"double", "0"}}; })},
        {"opacity 0", withFields([](QJsonObject& f) { f["opacity"] = QJsonObject{{"float", "0"}}; })},
        {"opacity 1", withFields([](QJsonObject& f) { f["opacity"] = QJsonObject{{"float", "1"}}; })},
        {"colour 65535", withFields([](QJsonObject& f) { f["colorBlue"] = QJsonObject{{"int32", "65535"}}; })},
        {"spacing 0.0001 mm", field("pixelSpacingX", "double", "0.0001")},
        {"thickness 100", field("thickness", "float", "100")},
        {"thickness 0", field("thickness", "float", "0")},
        {"rect size of a million pixels", field("rectSize", "point", pair("1000000", "-1000000"))},
        {"rect origin of a million pixels", field("rectOrigin", "point", pair("-1000000", "1"))},
        {"image origin of a million mm", field("imageOrigin", "point", pair("1000000", "0"))},
        {"oval angle just within a turn", field("ovalAngle", "double", "359.99")},
        {"oval angle just within a turn back", field("ovalAngle", "double", "-359.99")},
        {"mode 0", field("ROImode", "int64", "0")},
        {"mode 3", field("ROImode", "int64", "3")},
        {"a point of a million pixels", withFields(pointEntry(QJsonObject{{"record", "MyPoint"}, {"fields", QJsonObject{{"point", QJsonObject{{"point", pair("-1000000", "0")}}}}}}))},
    };
    // recordCast gives null when the value holds no region, so this checks only that the region
    // was accepted. That stored values come back unchanged is the round-trip test's part.
    for (const Case& c : kept) EXPECT_NE(platform::recordCast<ROI>(platform::KeyedUnarchiver::unarchiveObject(c.data)), nullptr) << c.what;

    // A field of the wrong kind reads as its zero value; the rest of the region is kept.
    platform::LogCapture capture;
    // Here a name stored as an integer reads as empty and the region survives, whereas the table
    // above has a colour stored as a string refuse the whole region. Comments and points are
    // checked to show that reading went on past the bad field.
    const QVariant value = platform::KeyedUnarchiver::unarchiveObject(
        withFields([](QJsonObject& f) { f["name"] = QJsonObject{{"int32", "4"}}; }));
    ROIPtr roi = platform::recordCast<ROI>(value);
    ASSERT_TRUE(roi);
    EXPECT_TRUE(roi->name().isEmpty());
    EXPECT_EQ(roi->comments(), "NervePointL");
    EXPECT_EQ(roi->points().size(), 3u);
    // The value comes back valid, so the log is where a caller can notice that a field was
    // dropped.
    EXPECT_GT(capture.errorCount(), 0u);
}

// A region holding a value no region can have is left out of the list that holds it, alone: the
// other regions read as stored, and the list's reader learns why.
TEST(Region, ARegionWithABadValueIsLeftOutOfItsListAlone) {
    const std::vector<ROIPtr> regions = {fullyDressed(ROITypeLength, {{1, 2}, {3, 4}}), fullyDressed(ROITypeOval, {}),
                                         fullyDressed(ROITypeText, {})};
    QVariantList list;
    for (const ROIPtr& roi : regions) list.append(platform::recordVariant(roi));
    // The root is now a list, not a record, so the path to the fields is top, root, array, entry
    // 1, fields. As above, the copies are written back from the inside out.
    QJsonObject doc = QJsonDocument::fromJson(platform::KeyedArchiver::archivedData(list)).object();
    QJsonObject top = doc["top"].toObject();
    QJsonObject root = top["root"].toObject();
    QJsonArray array = root["array"].toArray();
    QJsonObject second = array[1].toObject();
    QJsonObject fields = second["fields"].toObject();
    fields["pixelSpacingY"] = QJsonObject{{"double", "-0.5"}};
    second["fields"] = fields;
    array[1] = second;
    root["array"] = array;
    top["root"] = root;
    doc["top"] = top;

    platform::LogCapture capture;
    auto unarchiver = platform::KeyedUnarchiver::open(QJsonDocument(doc).toJson());
    ASSERT_TRUE(unarchiver.has_value());
    // The list is decoded through the unarchiver itself, not through unarchiveObject, so that ok()
    // and failures() can be asked afterwards.
    const QVariantList back = unarchiver->decodeArrayForKey("root");
    // A refused entry does not count as a failure of the archive. A caller that checks ok() alone
    // would miss the lost region and needs failures() as well.
    EXPECT_TRUE(unarchiver->ok());
    // The refused region keeps its place as an invalid entry, so the list still has three and the
    // others keep their indices. Whoever walks the list has to skip entries that are not valid.
    ASSERT_EQ(back.size(), 3);
    EXPECT_FALSE(back[1].isValid());
    for (int k : {0, 2}) {
        const ROIPtr roi = platform::recordCast<ROI>(back[k]);
        ASSERT_TRUE(roi) << k;
        expectSameRegion(*roi, *regions[size_t(k)], "region " + std::to_string(k));
    }
    // The reasons are kept under the key that was decoded, and there is exactly one, for the one
    // damaged entry.
    EXPECT_EQ(unarchiver->failures("root"), QStringList{"its pixel spacing is neither 0 (not known) nor 0.0001 to 100 mm"});
    EXPECT_GE(capture.errorCount(), 1u);
}

// ---- change notification ----

TEST(Region, ChangesPostTheRegionChangeNotification) {
    ROIPtr roi = polygonRegion(ROITypeOval, {});
    // Set before the observer is added, so this change is not counted. It also gives the "rect",
    // "rotate" and "resize" cases something to change.
    roi->setROIRect({{10, 10}, {2, 2}});
    int posts = 0;
    // The address of a local serves as the observer's identity: no other live object has it, and
    // it is never read through.
    const void* owner = &posts;
    platform::NotificationCenter& centre = platform::NotificationCenter::defaultCenter();
    centre.addObserver(OsirixROIChangeNotification, QVariant(), owner, [&](const platform::Notification& n) {
        EXPECT_EQ(n.objectAs<ROI>(), roi.get());
        ++posts;
    });

    auto image = std::make_shared<DCMPix>();
    struct Case { const char* what; std::function<void()> change; bool posts; };
    // The rows depend on their order, because they act on the same region. "same name again" and
    // "same colour" post nothing only because the row before them has already set that value.
    const Case cases[] = {
        {"name", [&] { roi->setName("DRILL-TSP:0.500000"); }, true},
        {"same name again", [&] { roi->setName("DRILL-TSP:0.500000"); }, false},
        {"comments", [&] { roi->setComments("Maxillon Implant Guide"); }, true},
        {"colour", [&] { roi->setColor({1, 1, 1}); }, true},
        {"same colour", [&] { roi->setColor({1, 1, 1}); }, false},
        {"thickness", [&] { roi->setThickness(4.0f); }, true},
        {"opacity", [&] { roi->setOpacity(0.3f); }, true},
        {"rect", [&] { roi->setROIRect({{11, 10}, {2, 2}}); }, true},
        {"points", [&] { roi->setPoints({MyPoint::point({1, 1})}); }, true},
        {"textual data", [&] { roi->setDisplayTextualData(false); }, true},
        {"spline", [&] { roi->setIsSpline(true); }, true},
        {"rotate", [&] { roi->rotate(10, {0, 0}); }, true},
        {"resize", [&] { roi->resize(2, {0, 0}); }, true},
        {"mode", [&] { roi->setROIMode(ROIModeSelected); }, false},
        {"selectable", [&] { roi->setSelectable(false); }, false},
        {"locked", [&] { roi->setLocked(true); }, false},
        {"image", [&] { roi->setPix(image); }, false},
        {"copy", [&] { (void)roi->copy(); }, false},
    };
    for (const Case& c : cases) {
        // Counting starts again for each case, so a missing post in one cannot be hidden by an
        // extra one in another. Exactly one post is expected even where several values change: a
        // rotation moves the oval's centre and adds to its angle.
        posts = 0;
        c.change();
        EXPECT_EQ(posts, c.posts ? 1 : 0) << c.what;
    }
    // The observer refers to roi and posts, which end with this test, while the default centre
    // lives on. Left in place, it would be called with dangling references by the next region
    // change.
    centre.removeObserversOf(owner);
}

// ---- covered pixels and statistics ----

TEST(Region, OvalRectIsCentreAndSemiAxes) {
    ROIPtr oval = ovalRegion({50, 60}, {3, 2});
    // Pixel centres inside (dx/3)^2 + (dy/2)^2 <= 1: rows of 1, 5, 7, 5, 1.
    EXPECT_EQ(regionPixelIndices(*oval, 100, 100).size(), 19u);
    struct Probe { long i, j; bool inside; };
    // Points on the edge count as inside: (53, 60) gives exactly 1. (53, 61) gives 1 + 0.25 and
    // (52, 62) gives 0.44 + 1, so both are out.
    const Probe before[] = {{53, 60, true}, {47, 60, true}, {50, 62, true}, {50, 58, true},
                            {50, 63, false}, {54, 60, false}, {53, 61, false}, {52, 62, false}};
    for (const Probe& p : before) EXPECT_EQ(covers(*oval, p.i, p.j), p.inside) << p.i << "," << p.j;

    // After a quarter turn the long semi-axis of 3 runs along y: (50, 63) is now inside and (53,
    // 60), at 9 / 4, is outside. The count stays 19, since the pixel grid looks the same after a
    // quarter turn about a pixel centre.
    oval->rotate(90, {50, 60});
    EXPECT_EQ(regionPixelIndices(*oval, 100, 100).size(), 19u);
    const Probe after[] = {{50, 63, true}, {50, 57, true}, {52, 60, true}, {53, 60, false}, {51, 63, false}};
    for (const Probe& p : after) EXPECT_EQ(covers(*oval, p.i, p.j), p.inside) << "turned " << p.i << "," << p.j;

    // An oval turned by 45 degrees: the long axis runs along the diagonal.
    ROIPtr diagonal = ovalRegion({50, 50}, {6, 1});
    // The positive turn takes the x axis towards +y, down and to the right. (54, 54) lies 5.66
    // along the long axis, within 6; (54, 46) lies 5.66 across it, where the semi-axis is only 1.
    diagonal->rotate(45, {50, 50});
    EXPECT_TRUE(covers(*diagonal, 54, 54));
    EXPECT_FALSE(covers(*diagonal, 54, 46));
}

TEST(Region, StatisticsOverTheCoveredPixels) {
    const auto image = rampImage(8, 8);  // pixel (i, j) = 10 j + i
    // The deviation divides by the count, not by the count less one. The cross holds 23, 32, 33,
    // 34 and 43: the squared differences from 33 add up to 202, and 202 / 5 = 40.4.
    struct Case { const char* what; ROIPtr roi; long count; double mean, total, dev, min, max; };
    ROIPtr point = makeRegion(ROITypePoint2D);
    // Rounds to pixel (2, 6), value 62. The text below at (7.2, 0.3) rounds to (7, 0), value 7.
    point->setROIRect({{2.4, 5.6}, {0, 0}});
    ROIPtr text = makeRegion(ROITypeText);
    text->setROIRect({{7.2, 0.3}, {0, 0}});
    // The polygon from 1 to 4 covers columns and rows 1 to 3, so its nine pixels match its area
    // and the far edges are left out. A line, in contrast, includes both ends: from x = 0 to 3 it
    // covers four pixels.
    const Case cases[] = {
        {"oval of radius 1: a cross of five pixels", ovalRegion({3, 3}, {1, 1}), 5, 33, 165, std::sqrt(40.4), 23, 43},
        {"oval smaller than a pixel: the nearest pixel", ovalRegion({2.4, 2.4}, {0.2, 0.2}), 1, 22, 22, 0, 22, 22},
        {"oval larger than the image: every pixel", ovalRegion({4, 4}, {1e300, 1e300}), 64, 38.5, 2464, std::sqrt(101 * 5.25), 0, 77},
        {"square polygon of area 9", polygonRegion(ROITypeClosedPolygon, {{1, 1}, {4, 1}, {4, 4}, {1, 4}}), 9, 22, 198, std::sqrt(202.0 / 3), 11, 33},
        {"open polygon covers its inside too", polygonRegion(ROITypeOpenPolygon, {{1, 1}, {4, 1}, {4, 4}, {1, 4}}), 9, 22, 198, std::sqrt(202.0 / 3), 11, 33},
        {"length line along a row", lineRegion({0, 2}, {3, 2}), 4, 21.5, 86, std::sqrt(1.25), 20, 23},
        {"2D point: the nearest pixel", point, 1, 62, 62, 0, 62, 62},
        {"text: the nearest pixel", text, 1, 7, 7, 0, 7, 7},
        {"off the image", ovalRegion({-20, -20}, {3, 3}), 0, 0, 0, 0, 0, 0},
        {"line crossing the image from far away", lineRegion({-1e9, 0}, {1e9, 0}), 8, 3.5, 28, std::sqrt(5.25), 0, 7},
    };
    for (const Case& c : cases) {
        // A region that covers no pixel must give zeros throughout; dividing by its count would
        // make the mean NaN, which no EXPECT_NEAR here would accept.
        const RegionStatistics s = computeRegionStatistics(*image, *c.roi);
        EXPECT_EQ(s.count, c.count) << c.what;
        EXPECT_NEAR(s.mean, c.mean, 1e-9) << c.what;
        EXPECT_NEAR(s.total, c.total, 1e-9) << c.what;
        EXPECT_NEAR(s.dev, c.dev, 1e-9) << c.what;
        EXPECT_NEAR(s.min, c.min, 1e-9) << c.what;
        EXPECT_NEAR(s.max, c.max, 1e-9) << c.what;
    }

    // An image that was never given pixels is treated as covering nothing, even though the oval
    // itself is an ordinary one.
    const RegionStatistics none = computeRegionStatistics(DCMPix(), *ovalRegion({0, 0}, {5, 5}));
    EXPECT_EQ(none.count, 0) << "an image without pixels";
    // One bad coordinate empties the whole region, including the end at (0, 0) that could be
    // drawn. A NaN cannot be turned into a pixel index, as converting it to an integer is
    // undefined in C++.
    ROIPtr broken = lineRegion({0, 0}, {std::nan(""), 3});
    EXPECT_TRUE(regionPixelIndices(*broken, 8, 8).empty()) << "a non-finite point covers nothing";
}

TEST(Region, Point3DHoldsThreeValues) {
    const Point3D up(0.0f, -1.0f, 0.0f);
    // Exact comparison is sound here because 0 and -1 have exact float values; the integers in the
    // second constructor call are converted to the same ones.
    EXPECT_EQ(up, Point3D(0, -1, 0));
    EXPECT_FLOAT_EQ(up.y(), -1.0f);
}
