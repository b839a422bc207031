// The automatic arch curve's search: its geometric steps, the fan and smoothing rules, the choice
// between the fans, the search centre, and the whole search on axial images of the jaw phantom in
// the positions real scanners give (origin at the centre of the field of view or shifted, the head
// turned, a child's arch, strong noise, metal) and with the anatomy real scans show around the arch
// (rami and coronoid processes, the opposite jaw, missing and mixed teeth, the face, voxels of 0.2
// to 1 mm, a patient origin at a corner of the images or outside them), on a medical CT of the whole
// head (where the search starts and which curves are arches), and what an arch is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "host/imaging/N3BezierPath.h"
#include "plugin/cpr/logic/MXAutoCurvedPath.h"
#include "tools/phantom/Phantom.h"

namespace {

using mx::MXAutoCurveImage;
using mx::MXAutoCurveOutcome;
using mx::MXAutoCurvedPath;
using mx::MXAutoCurvePoint;
using mx::MXAutoCurveResult;

TEST(AutoCurvedPathSteps, FanGeometryOnSquarePixels) {
    std::vector<float> pixels(100 * 100, 0.0f);
    MXAutoCurveImage image{pixels.data(), 100, 100, 0.5, 0.5, {50.0, 50.0}};
    MXAutoCurvedPath search(image);
    const MXAutoCurvePoint o = image.patientOrigin;
    const MXAutoCurvePoint a = search.pointFromDICOMCoord(-60, 30), b = search.pointFromDICOMCoord(60, 30);
    EXPECT_NEAR(360.0 - std::fabs(double(float(MXAutoCurvedPath::angleBetween2Lines(o, a, o, b)))), 233.13, 0.01);
    const MXAutoCurvePoint o2 = search.pointFromDICOMCoord(0, 25);
    const MXAutoCurvePoint a2 = search.pointFromDICOMCoord(-60, 35), b2 = search.pointFromDICOMCoord(60, 35);
    EXPECT_NEAR(360.0 - std::fabs(double(float(MXAutoCurvedPath::angleBetween2Lines(o2, a2, o2, b2)))), 198.92, 0.01);
    // Rotating the first border point by the fan's sweep reaches the other one, through the
    // anterior side (smaller y) half way.
    const float step = float(233.13 / 20.0);
    MXAutoCurvePoint p = a;
    for (int i = 0; i < 10; ++i) p = MXAutoCurvedPath::rotatePoint(p, step, o);
    EXPECT_LT(p.y, o.y - 100.0);
    for (int i = 0; i < 10; ++i) p = MXAutoCurvedPath::rotatePoint(p, step, o);
    EXPECT_NEAR(p.x, b.x, 0.2);
    EXPECT_NEAR(p.y, b.y, 0.2);
}

TEST(AutoCurvedPathSteps, ProbeTakesTheBrightestPixelInsideTheCircle) {
    std::vector<float> pixels(40 * 40, 0.0f);
    pixels[20 * 40 + 27] = 900.0f;  // 7 pixels right of (20, 20)
    pixels[0] = 5000.0f;
    MXAutoCurvedPath search(MXAutoCurveImage{pixels.data(), 40, 40, 0.5, 0.5, {20.0, 20.0}});
    EXPECT_FLOAT_EQ(search.rmaxInCircle({20, 20}, 3.5), 900.0f);  // radius 7 pixels
    EXPECT_FLOAT_EQ(search.rmaxInCircle({20, 20}, 3.0), 0.0f);
    EXPECT_FLOAT_EQ(search.rmaxInCircle({-3, -3}, 3.0), 5000.0f);   // partly outside the image
    EXPECT_FLOAT_EQ(search.rmaxInCircle({-30, -30}, 3.0), 0.0f);  // wholly outside
    // A lingual border found exactly at pixel (0, 0) counts as no border; one pixel off it counts.
    EXPECT_FALSE(search.firstPointBetween({0, 0}, {0, 0}));
    const std::optional<MXAutoCurvePoint> beside = search.firstPointBetween({0, 1}, {0, 1});
    ASSERT_TRUE(beside);
    EXPECT_DOUBLE_EQ(beside->y, 1.0);
}

// Ray outcomes of a fan whose nodes lie on a straight stretch of arch: ray i's node 5 mm further
// along than ray i - 1's (0.5-mm pixels), the fan's centre 25 mm inside. `outward` moves a node
// away from the centre (mm), a negative value towards it.
constexpr double kFanSpacing = 0.5;
const MXAutoCurvePoint kFanCentre{100.0, 150.0};
std::optional<MXAutoCurvedPath::RayHit> hit(double i, float width = 8.0f, double outward = 0.0) {
    return MXAutoCurvedPath::RayHit{{10.0 * i, 100.0 - outward / kFanSpacing}, width};
}

TEST(AutoCurvedPathSteps, FanRules) {
    using Rays = std::vector<std::optional<MXAutoCurvedPath::RayHit>>;
    std::vector<float> pixels(4, 0.0f);
    const MXAutoCurvedPath search(MXAutoCurveImage{pixels.data(), 2, 2, kFanSpacing, kFanSpacing, {1, 1}});
    const std::nullopt_t miss = std::nullopt;
    auto all = [](auto change) {
        Rays rays;
        for (int i = 0; i < 21; ++i) rays.push_back(change(i));
        return rays;
    };
    auto range = [](int from, int to, std::vector<int> except = {}) {
        std::vector<double> kept;
        for (int i = from; i <= to; ++i)
            if (std::find(except.begin(), except.end(), i) == except.end()) kept.push_back(10.0 * i);
        return kept;
    };
    struct Case {
        const char* name;
        Rays rays;
        std::vector<double> kept;  // x of the nodes kept; empty: no fan
    } cases[] = {
        {"every ray that crosses bone gives a node", all([](int i) { return hit(i); }), range(0, 20)},
        {"gaps (missing teeth) on both sides of the middle are crossed",
         all([&](int i) { return i == 3 || i == 4 || (i >= 15 && i <= 17) ? miss : hit(i); }), range(0, 20, {3, 4, 15, 16, 17})},
        {"an isolated first hit on the arch is kept", all([&](int i) { return i >= 1 && i <= 3 ? miss : hit(i); }),
         range(0, 20, {1, 2, 3})},
        {"a node beside the arch (a ramus) ends it on that side, with every node beyond",
         all([](int i) { return hit(i, 8.0f, i == 18 ? 10.0 : 0.0); }), range(0, 17)},
        {"the same on the other side of the middle", all([](int i) { return hit(i, 8.0f, i == 1 ? 10.0 : 0.0); }), range(2, 20)},
        {"2.9 mm outside the arch is still on it", all([](int i) { return hit(i, 8.0f, i == 15 ? 2.9 : 0.0); }), range(0, 20)},
        {"3.1 mm outside the arch ends it", all([](int i) { return hit(i, 8.0f, i == 15 ? 3.1 : 0.0); }), range(0, 14)},
        {"a node inside the arch does not end it", all([](int i) { return hit(i, 8.0f, i == 15 ? -1.5 : (i == 20 ? -6.0 : 0.0)); }),
         range(0, 20)},
        // A node inside the arch's outline sets no line: 16, 2.4 mm inside, is inside the outline
        // once 17 is kept; the line through the middle node and 16 would put 18 3.2 mm outside
        // (17 is 2.8 mm outside it: still on the arch).
        {"a node inside the arch's outline does not set its course", all([](int i) { return hit(i, 8.0f, i == 16 ? -2.4 : 0.0); }),
         range(0, 20)},
        {"the same on the other side of the middle", all([](int i) { return hit(i, 8.0f, i == 4 ? -2.4 : 0.0); }), range(0, 20)},
        {"less than 3 mm of bone gives no node, at the ends and in the middle",
         all([](int i) { return hit(i, i == 0 || i == 10 || i == 20 ? 2.9f : (i == 5 ? 3.0f : 8.0f)); }), range(0, 20, {0, 10, 20})},
        // The course of the arch is set by nodes at least a probe diameter (7 mm) apart: the first
        // two nodes, 3 mm apart and the second 1.5 mm inside, would put the third 5 mm outside.
        {"nodes closer than 7 mm do not set the arch's course",
         Rays{miss, miss, miss, miss, miss, miss, miss, miss, miss, miss, hit(0), MXAutoCurvedPath::RayHit{{6.0, 100.0 + 3.0}, 8.0f},
              hit(2), hit(3), miss, miss, miss, miss, miss, miss, miss},
         {0.0, 6.0, 20.0, 30.0}},
        {"two nodes left give no fan", all([&](int i) { return i == 9 || i == 11 ? hit(i) : miss; }), {}},
        {"nothing found", all([&](int) { return miss; }), {}},
    };
    for (const Case& c : cases) {
        const auto fan = search.fanFromRays(c.rays, kFanCentre);
        if (c.kept.empty()) {
            EXPECT_FALSE(fan) << c.name;
            continue;
        }
        ASSERT_TRUE(fan) << c.name;
        ASSERT_EQ(fan->size(), c.kept.size()) << c.name;
        for (size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ((*fan)[i].x, c.kept[i]) << c.name;
    }
}

// Three points whose corner at the middle one has the given angle (degrees).
std::vector<MXAutoCurvePoint> corner(double degrees) {
    const double a = degrees * 3.14159265358979323846 / 180.0;
    return {{-10.0, 0.0}, {0.0, 0.0}, {-10.0 * std::cos(a), 10.0 * std::sin(a)}};
}

TEST(AutoCurvedPathSteps, TheBluntestFanWinsAndNearTiesGoToTheBottomFan) {
    using Fan = std::optional<std::vector<MXAutoCurvePoint>>;
    struct Case {
        const char* name;
        Fan top, bottom;
        bool bottomWins;
    } cases[] = {
        {"equal corners", corner(150), corner(150), true},
        {"top blunter by 34.5 degrees: a near tie", corner(150), corner(115.5), true},
        {"top blunter by 35.5 degrees", corner(150), corner(114.5), false},
        {"bottom blunter by 50 degrees", corner(100), corner(150), true},
        {"bottom blunter by 20 degrees", corner(130), corner(150), true},
        {"no bottom fan, top corner 34.5 degrees (a near tie with 0)", corner(34.5), std::nullopt, true},
        {"no bottom fan, top corner 35.5 degrees", corner(35.5), std::nullopt, false},
        {"no top fan", std::nullopt, corner(40), true},
    };
    for (const Case& c : cases) EXPECT_EQ(MXAutoCurvedPath::bottomFanWins(c.top, c.bottom), c.bottomWins) << c.name;
}

TEST(AutoCurvedPathSteps, TheSearchStartsAtTheImageCentreWhenThePatientOriginIsNotInsideIt) {
    // 200 x 200 pixels of 0.5 x 0.25 mm: the origin must lie 15 mm (30 and 60 pixels) inside.
    std::vector<float> pixels(200 * 200, 0.0f);
    const MXAutoCurvePoint centre{99.5, 99.5};
    struct Case {
        const char* name;
        MXAutoCurvePoint origin;
        bool onImage;
    } cases[] = {
        {"at the image centre", {99.5, 99.5}, false},
        {"off centre, inside", {40.0, 130.0}, false},
        {"15 mm from the left and top edges", {30.0, 60.0}, false},
        {"15 mm from the right and bottom edges", {169.0, 139.0}, false},
        {"14.9 mm from the left edge", {29.8, 100.0}, true},
        {"14.9 mm from the bottom edge", {100.0, 139.4}, true},
        {"at the first pixel (a corner)", {0.0, 0.0}, true},
        {"outside, before the first pixel", {-80.0, -40.0}, true},
        {"outside, beyond the last pixel", {260.0, 230.0}, true},
    };
    for (const Case& c : cases) {
        const MXAutoCurvedPath search(MXAutoCurveImage{pixels.data(), 200, 200, 0.5, 0.25, c.origin});
        bool onImage = !c.onImage;
        const MXAutoCurvePoint p = search.searchCentre(&onImage);
        EXPECT_EQ(onImage, c.onImage) << c.name;
        EXPECT_DOUBLE_EQ(p.x, c.onImage ? centre.x : c.origin.x) << c.name;
        EXPECT_DOUBLE_EQ(p.y, c.onImage ? centre.y : c.origin.y) << c.name;
        const auto result = search.compute();
        EXPECT_EQ(result.originOutside, c.onImage) << c.name;
        EXPECT_DOUBLE_EQ(result.centre.x, p.x) << c.name;
        EXPECT_DOUBLE_EQ(result.centre.y, p.y) << c.name;
    }
}

TEST(AutoCurvedPathSteps, SharpestCornerAndSmoothing) {
    // A right angle at index 1 of a polyline, straight elsewhere.
    const std::vector<MXAutoCurvePoint> bent{{0, 0}, {10, 0}, {10, 10}, {10, 20}, {10, 30}, {10, 40}};
    EXPECT_NEAR(MXAutoCurvedPath::minAngleBetweenTwoPoints(bent), 90.0f, 1e-3);
    EXPECT_EQ(MXAutoCurvedPath::minAngleBetweenTwoPoints({{0, 0}, {1, 1}}), 0.0f);
    EXPECT_NEAR(MXAutoCurvedPath::minAngleBetweenTwoPoints({{0, 0}, {1, 0}, {2, 0}}), 180.0f, 1e-3);
    const auto smoothed = MXAutoCurvedPath::smoothNodePoints(bent);
    ASSERT_EQ(smoothed.size(), bent.size());
    // Index 1 (count / 3 = 2 is not it) has 90 < 160: the middle of its neighbours.
    EXPECT_DOUBLE_EQ(smoothed[1].x, 5.0);
    EXPECT_DOUBLE_EQ(smoothed[1].y, 5.0);
    // Index 2's corner is measured on the input (135 degrees) and replaced too; straight ones stay.
    EXPECT_DOUBLE_EQ(smoothed[2].x, 10.0);
    EXPECT_DOUBLE_EQ(smoothed[2].y, 10.0);
    EXPECT_DOUBLE_EQ(smoothed[3].y, 20.0);
    EXPECT_DOUBLE_EQ(smoothed.front().x, 0.0);
    EXPECT_DOUBLE_EQ(smoothed.back().y, 40.0);
    // Three points come back unchanged.
    const std::vector<MXAutoCurvePoint> three{{0, 0}, {5, 5}, {10, 0}};
    EXPECT_DOUBLE_EQ(MXAutoCurvedPath::smoothNodePoints(three)[1].y, 5.0);
    // At index count / 3 the limit is 120: a 130-degree corner stays there, elsewhere it goes.
    const double t = 50.0 * 3.14159265358979 / 180.0;
    const std::vector<MXAutoCurvePoint> soft{{-10, 0}, {0, 0}, {10 * std::cos(t), 10 * std::sin(t)}, {20, 20}, {30, 20}, {40, 20}};
    const auto kept = MXAutoCurvedPath::smoothNodePoints(soft);  // count 6: index 2 has the limit 120
    EXPECT_DOUBLE_EQ(kept[1].x, (soft[0].x + soft[2].x) / 2.0);  // 130 < 160 at index 1
}

// A smoothed node goes back on the middle of the bone across the curve: a ring of bone 10 mm wide
// (radii 40 to 50 mm, 0.5-mm pixels), nodes on its middle; the middle node replaced by the middle of
// its neighbours' chord (inside the ring) is put back; unmoved nodes stay; without bone a node keeps
// its unsmoothed place; lists of different lengths or an image without spacing change nothing.
TEST(AutoCurvedPathSteps, SmoothedNodesGoBackOnTheMiddleOfTheBone) {
    constexpr long size = 400;
    constexpr double spacing = 0.5, cx = 100.0, cy = 100.0;
    std::vector<float> ring(size_t(size * size)), soft(size_t(size * size), 40.0f);
    for (long j = 0; j < size; ++j)
        for (long i = 0; i < size; ++i) {
            const double r = std::hypot(double(i) * spacing - cx, double(j) * spacing - cy);
            ring[size_t(j * size + i)] = r >= 40.0 && r <= 50.0 ? 1500.0f : 40.0f;
        }
    std::vector<MXAutoCurvePoint> original;
    for (const double degrees : {200.0, 230.0, 260.0, 290.0, 320.0}) {
        const double t = degrees * 3.14159265358979323846 / 180.0;
        original.push_back({(cx + 45.0 * std::cos(t)) / spacing, (cy + 45.0 * std::sin(t)) / spacing});
    }
    std::vector<MXAutoCurvePoint> smoothed = original;
    smoothed[2] = MXAutoCurvedPath::pointBetween(original[1], original[3], 0.5);
    const auto radius = [&](MXAutoCurvePoint p) { return std::hypot(p.x * spacing - cx, p.y * spacing - cy); };
    ASSERT_LT(radius(smoothed[2]), 40.0);  // the chord's middle lies inside the ring

    const MXAutoCurvedPath onRing(MXAutoCurveImage{ring.data(), size, size, spacing, spacing, {0, 0}});
    const std::vector<MXAutoCurvePoint> back = onRing.recentreSmoothedNodes(original, smoothed);
    ASSERT_EQ(back.size(), original.size());
    EXPECT_NEAR(radius(back[2]), 45.0, 1.0);
    for (const size_t i : {size_t(0), size_t(1), size_t(3), size_t(4)}) {
        EXPECT_DOUBLE_EQ(back[i].x, original[i].x) << i;
        EXPECT_DOUBLE_EQ(back[i].y, original[i].y) << i;
    }
    // No bone across the curve: the node keeps its place before the smoothing.
    const std::vector<MXAutoCurvePoint> noBone =
        MXAutoCurvedPath(MXAutoCurveImage{soft.data(), size, size, spacing, spacing, {0, 0}}).recentreSmoothedNodes(original, smoothed);
    EXPECT_DOUBLE_EQ(noBone[2].x, original[2].x);
    EXPECT_DOUBLE_EQ(noBone[2].y, original[2].y);
    // Lists of different lengths, or no pixel spacing: the smoothed nodes as they are.
    const std::vector<MXAutoCurvePoint> shorter(original.begin(), original.end() - 1);
    for (const auto& [name, out] :
         {std::pair{"lists of different lengths", onRing.recentreSmoothedNodes(shorter, smoothed)},
          std::pair{"no pixel spacing",
                    MXAutoCurvedPath(MXAutoCurveImage{ring.data(), size, size, 0.0, 0.0, {0, 0}}).recentreSmoothedNodes(original, smoothed)}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(out.size(), smoothed.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_DOUBLE_EQ(out[i].x, smoothed[i].x) << i;
            EXPECT_DOUBLE_EQ(out[i].y, smoothed[i].y) << i;
        }
    }
}

// ---- The search on phantom images ---------------------------------------------------------------

struct Variant {
    const char* name;
    mx::phantom::Jaw jaw = mx::phantom::Jaw::Mandible;
    double shiftX = 0, shiftY = 0;   // the arch's place relative to the patient origin (mm)
    double turnDegrees = 0;          // the head turned about the vertical axis
    double scale = 1.0;              // a smaller arch
    double noiseSigma = 0;           // HU
    bool metal = false;              // a metal crown 13 mm in front of the origin
    std::optional<MXAutoCurveOutcome> expected = std::nullopt;  // unset: a curve is expected
};

const mx::phantom::Geometry& geometryOf(mx::phantom::Jaw jaw) {
    static const auto make = [](mx::phantom::Jaw j) {
        mx::phantom::Parameters p;
        p.columns = 64;
        p.rows = 64;
        p.pixelSpacing = 2.5;
        p.slices = 40;
        p.sliceSpacing = 2.0;
        p.jaw = j;
        return mx::phantom::generate(p)->geometry;
    };
    static const mx::phantom::Geometry mandible = make(mx::phantom::Jaw::Mandible);
    static const mx::phantom::Geometry maxilla = make(mx::phantom::Jaw::Maxilla);
    return jaw == mx::phantom::Jaw::Mandible ? mandible : maxilla;
}

// Patient point of the scanner image -> point of the anatomy.
struct Placement {
    double shiftX, shiftY, cosT, sinT, scale;
    mx::phantom::Point3 toAnatomy(double x, double y, double z) const {
        const double dx = x - shiftX, dy = y - shiftY;
        const double rx = cosT * dx + sinT * dy, ry = -sinT * dx + cosT * dy;
        return {rx / scale, ry / scale, z};
    }
};

struct AxialImage {
    std::vector<float> pixels;
    MXAutoCurveImage image;
    Placement placement;
    double z;
};

// A 512 x 512 axial image at the bone's mid-height, 0.3 mm pixels, the patient origin at its centre.
AxialImage axialImage(const Variant& v, long size = 512, double spacing = 0.3) {
    const mx::phantom::Geometry& g = geometryOf(v.jaw);
    const double t = v.turnDegrees * 3.14159265358979323846 / 180.0;
    AxialImage a{std::vector<float>(size_t(size * size)), {}, Placement{v.shiftX, v.shiftY, std::cos(t), std::sin(t), v.scale},
                 g.frontCentre.z};
    // The arch's bounding centre sits on the patient origin before the shift.
    const double centreY = (g.frontCentre.y - g.frontRadius + g.archCentreLine.front().y) / 2.0;
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, float(v.noiseSigma));
    const double half = double(size - 1) / 2.0;
    for (long j = 0; j < size; ++j)
        for (long i = 0; i < size; ++i) {
            const double x = (double(i) - half) * spacing, y = (double(j) - half) * spacing;
            mx::phantom::Point3 p = a.placement.toAnatomy(x, y, a.z);
            p.x += g.frontCentre.x;
            p.y += centreY;
            float value = g.noiseFreeHu(p);
            if (v.metal && std::hypot(x, y + 13.0) < 2.5) value = 12000.0f;
            if (v.noiseSigma > 0) value += noise(random);
            a.pixels[size_t(j * size + i)] = value;
        }
    a.image = MXAutoCurveImage{a.pixels.data(), size, size, spacing, spacing, {half, half}};
    return a;
}

TEST(AutoCurvedPathSearch, PhantomVariants) {
    const Variant variants[] = {
        {"mandible, origin at the centre of the field of view"},
        {"maxilla", mx::phantom::Jaw::Maxilla},
        {"mandible shifted by 10 mm in x and y", mx::phantom::Jaw::Mandible, 10, 10},
        {"maxilla shifted by -10 mm in x and y", mx::phantom::Jaw::Maxilla, -10, -10},
        {"head turned by +15 degrees", mx::phantom::Jaw::Mandible, 0, 0, 15},
        {"head turned by -15 degrees", mx::phantom::Jaw::Mandible, 0, 0, -15},
        {"narrow arch of a child (about 40 mm)", mx::phantom::Jaw::Mandible, 0, 0, 0, 40.0 / 48.0},
        {"strong noise (150 HU)", mx::phantom::Jaw::Mandible, 0, 0, 0, 1.0, 150},
        {"metal crown near the origin", mx::phantom::Jaw::Mandible, 0, 0, 0, 1.0, 0, true, MXAutoCurveOutcome::Artefacts},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const mx::phantom::Geometry& g = geometryOf(v.jaw);
        const AxialImage a = axialImage(v);
        const auto result = MXAutoCurvedPath(a.image).compute();
        if (v.expected) {
            EXPECT_EQ(result.outcome, *v.expected);
            EXPECT_TRUE(result.nodes.empty());
            continue;
        }
        ASSERT_EQ(result.outcome, MXAutoCurveOutcome::Curve);
        ASSERT_GE(result.nodes.size(), 3u);
        const double centreY = (g.frontCentre.y - g.frontRadius + g.archCentreLine.front().y) / 2.0;
        double firstS = 0, lastS = 0;
        for (size_t i = 0; i < result.nodes.size(); ++i) {
            const MXAutoCurvePoint& n = result.nodes[i];
            const double x = (n.x - a.image.patientOrigin.x) * a.image.pixelSpacingX;
            const double y = (n.y - a.image.patientOrigin.y) * a.image.pixelSpacingY;
            mx::phantom::Point3 p = a.placement.toAnatomy(x, y, a.z);
            double s = 0, u = 0;
            g.archCoordinates(p.x + g.frontCentre.x, p.y + centreY, s, u);
            // Inside the bone band (the arch's own width, scaled with it).
            EXPECT_LE(std::fabs(u), g.boneWidth / 2.0) << "node " << i << " of " << result.nodes.size() << " s " << s << " u " << u;
            if (i == 0) firstS = s;
            lastS = s;
        }
        // From the patient's right end of the arch to its left end.
        EXPECT_LT(firstS, -0.6 * g.halfLength);
        EXPECT_GT(lastS, 0.6 * g.halfLength);
        std::printf("%s: %zu nodes, s from %.1f to %.1f of +-%.1f mm, %s fan\n", v.name, result.nodes.size(), firstS, lastS,
                    g.halfLength, result.topFanChosen ? "top" : "bottom");
    }
}

// With the patient origin outside the image, metal within the probe of the first start does not
// end the search (the next start gives the arch); metal within the probe of every start does:
// "Can't find curve." for artefacts.
TEST(AutoCurvedPathSearch, MetalNearTheFirstStartOrNearAll) {
    struct Case {
        const char* name;
        double behindFront, radius;  // mm: a disc of metal on the midline behind the arch's front
        MXAutoCurveOutcome expected;
    } cases[] = {
        {"a lingual wire near the first start", 18.0, 1.0, MXAutoCurveOutcome::Curve},
        {"metal around every start", 30.0, 12.0, MXAutoCurveOutcome::Artefacts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AxialImage a = axialImage(Variant{"mandible"});
        const std::optional<MXAutoCurvePoint> front = MXAutoCurvedPath(a.image).anteriorBoneFront();
        ASSERT_TRUE(front);
        const double spacing = a.image.pixelSpacingX;
        for (long j = 0; j < a.image.height; ++j)
            for (long i = 0; i < a.image.width; ++i)
                if (std::hypot((double(i) - front->x) * spacing, (double(j) - front->y) * spacing - c.behindFront) < c.radius)
                    a.pixels[size_t(j * a.image.width + i)] = 12000.0f;
        a.image.patientOrigin = {-400.0, -400.0};
        const MXAutoCurvedPath search(a.image);
        const std::vector<mx::MXAutoCurveStart> starts = search.searchStarts();
        ASSERT_EQ(starts.size(), 3u);  // behind the front (25 and 35 mm), then the image's centre
        EXPECT_EQ(starts[0].kind, mx::MXAutoCurveStartKind::AnteriorBone);
        EXPECT_EQ(starts[2].kind, mx::MXAutoCurveStartKind::ImageCentre);
        EXPECT_GT(search.rmaxInCircle(starts[0].centre, MXAutoCurvedPath::kArtefactRadius), MXAutoCurvedPath::kArtefactThreshold);
        const MXAutoCurveResult result = search.compute();
        EXPECT_TRUE(result.originOutside);
        EXPECT_EQ(result.outcome, c.expected);
        if (c.expected == MXAutoCurveOutcome::Curve) {
            EXPECT_GE(result.nodes.size(), 3u);
            EXPECT_DOUBLE_EQ(result.centre.y, starts[1].centre.y);
        } else {
            EXPECT_TRUE(result.nodes.empty());
        }
    }
}

// Metal within the probe of the first start only, on a scan whose other starts find no arch either:
// the search ends with no curve, not with metal artefacts (the metal did not stop it).
TEST(AutoCurvedPathSearch, MetalNearTheFirstStartOnlyIsNotWhyNoCurveIsFound) {
    constexpr long size = 400;
    constexpr double spacing = 0.5;
    std::vector<float> pixels(size_t(size * size), 40.0f);
    const auto paint = [&](double x0, double y0, double x1, double y1, float value) {
        for (long j = 0; j < size; ++j)
            for (long i = 0; i < size; ++i) {
                const double x = double(i) * spacing, y = double(j) * spacing;
                if (x >= x0 && x < x1 && y >= y0 && y < y1) pixels[size_t(j * size + i)] = value;
            }
    };
    // A plate of bone 2 mm thin (no arch: no ray crosses enough bone for a node), and a fleck of
    // metal 18 mm behind its front.
    paint(96, 50, 102, 52, 1500.0f);
    paint(98.5, 67.5, 99.5, 68.5, 12000.0f);
    const MXAutoCurvedPath search(MXAutoCurveImage{pixels.data(), size, size, spacing, spacing, {-400.0, -400.0}});
    const std::vector<mx::MXAutoCurveStart> starts = search.searchStarts();
    ASSERT_EQ(starts.size(), 3u);
    ASSERT_EQ(starts[0].kind, mx::MXAutoCurveStartKind::AnteriorBone);
    EXPECT_GT(search.rmaxInCircle(starts[0].centre, MXAutoCurvedPath::kArtefactRadius), MXAutoCurvedPath::kArtefactThreshold);
    for (size_t k = 1; k < starts.size(); ++k)
        EXPECT_LE(search.rmaxInCircle(starts[k].centre, MXAutoCurvedPath::kArtefactRadius), MXAutoCurvedPath::kArtefactThreshold) << k;
    const MXAutoCurveResult result = search.compute();
    EXPECT_EQ(result.outcome, MXAutoCurveOutcome::NoCurve);
    EXPECT_EQ(result.curvesRefused, 0);
    EXPECT_TRUE(result.nodes.empty());
}

// ---- The search on phantom scans with the anatomy real scans show ---------------------------------

enum class Level { Teeth, Bone };  // the crowns (40 % up from the crest), the roots (40 % down)
enum class Fan { Top, Bottom };

struct ScanVariant {
    const char* name;
    std::vector<std::string> options;  // mx_phantom's command-line options
    Level level;
    std::optional<Fan> fan;       // the fan that should win, where the variant is about it
    bool originOutside = false;  // the patient origin is not inside the image
};

struct Scan {
    mx::phantom::Volume volume;
    double z = 0;
};

// The variant's axial image at its level: three slices of the series (the jaw's height is kept
// whole, so that it is not scaled down to fit the slices).
Scan scanOf(const ScanVariant& v) {
    std::vector<std::string> arguments{"--out", "unused"};
    arguments.insert(arguments.end(), v.options.begin(), v.options.end());
    mx::phantom::CommandLine command;
    std::string error;
    EXPECT_TRUE(mx::phantom::parseCommandLine(arguments, command, error)) << error;
    mx::phantom::Parameters p = command.parameters;
    p.slicePositions = {-25.0, 25.0};
    p.slices = 2;
    const mx::phantom::Geometry g = mx::phantom::generate(p, &error)->geometry;
    const double z = v.level == Level::Teeth ? g.crestZ + g.toothDirection * 0.4 * g.crownHeight
                                             : g.crestZ - g.toothDirection * 0.4 * g.rootLength;
    p.slicePositions = {-25.0, z, 25.0};
    p.slices = 3;
    std::optional<mx::phantom::Volume> volume = mx::phantom::generate(p, &error);
    EXPECT_TRUE(volume) << error;
    return Scan{std::move(*volume), z};
}

TEST(AutoCurvedPathSearch, RealScanAnatomy) {
    using S = std::vector<std::string>;
    const Fan top = Fan::Top, bottom = Fan::Bottom;
    const ScanVariant variants[] = {
        // Small fields at the teeth: the rami and coronoid processes behind and beside the last
        // molars, the soft tissue of the face, 0.2-mm voxels.
        {"mandible, small field, 0.2 mm, teeth", S{"--size", "400x400x2", "--spacing", "0.2", "--rami", "--face"}, Level::Teeth, bottom},
        {"mandible, small field, 0.2 mm, bone", S{"--size", "400x400x2", "--spacing", "0.2", "--rami", "--face"}, Level::Bone, bottom},
        {"mandible with the maxilla above", S{"--size", "200x200x2", "--spacing", "0.5", "--rami", "--opposite", "--face"}, Level::Teeth,
         bottom},
        {"mandible, all teeth present", S{"--size", "200x200x2", "--spacing", "0.5", "--rami", "--face", "--missing", "none"}, Level::Teeth,
         bottom},
        {"mandible, last molars missing", S{"--size", "200x200x2", "--spacing", "0.5", "--rami", "--face", "--missing", "37,47"},
         Level::Teeth, bottom},
        {"mandible, a gap of two teeth", S{"--size", "200x200x2", "--spacing", "0.5", "--rami", "--face", "--missing", "35,36"},
         Level::Teeth, bottom},
        {"mandible, mixed dentition", S{"--size", "200x200x2", "--spacing", "0.5", "--rami", "--face", "--missing", "none", "--mixed",
                                        "31,32,33,34,41,42,43,44"},
         Level::Teeth, std::nullopt},
        {"mandible, 60 HU of noise", S{"--size", "200x200x2", "--spacing", "0.5", "--rami", "--face", "--noise", "60"}, Level::Teeth, bottom},
        {"mandible, field centred 8 mm to the patient's right",
         S{"--size", "200x200x2", "--spacing", "0.5", "--rami", "--face", "--origin", "8,0"}, Level::Teeth, bottom},
        {"mandible, patient origin 20 mm behind the field's centre",
         S{"--size", "200x200x2", "--spacing", "0.5", "--rami", "--face", "--origin", "0,20"}, Level::Bone, top},
        // Head CTs of 1-mm voxels whose patient origin is a corner of the images or outside them.
        {"head CT, mandible, origin at a corner",
         S{"--size", "250x250x2", "--spacing", "1.0", "--rami", "--opposite", "--face", "--origin", "corner"}, Level::Teeth, bottom, true},
        {"head CT, mandible, origin outside the images",
         S{"--size", "250x250x2", "--spacing", "1.0", "--rami", "--opposite", "--face", "--origin", "outside"}, Level::Bone, bottom, true},
        {"head CT, maxilla, origin at a corner",
         S{"--jaw", "maxilla", "--size", "250x250x2", "--spacing", "1.0", "--rami", "--opposite", "--face", "--origin", "corner"},
         Level::Teeth, bottom, true},
        {"maxilla, coronoid processes beside the molars, the mandible below",
         S{"--jaw", "maxilla", "--size", "200x200x2", "--spacing", "0.5", "--rami", "--opposite", "--face"}, Level::Teeth, bottom},
        {"maxilla, small field, 0.2 mm, bone",
         S{"--jaw", "maxilla", "--size", "400x400x2", "--spacing", "0.2", "--rami", "--opposite", "--face"}, Level::Bone, bottom},
        {"maxilla, last molars missing",
         S{"--jaw", "maxilla", "--size", "200x200x2", "--spacing", "0.5", "--rami", "--face", "--missing", "17,27"}, Level::Teeth, bottom},
        {"maxilla, mixed dentition",
         S{"--jaw", "maxilla", "--size", "200x200x2", "--spacing", "0.5", "--rami", "--face", "--missing", "none", "--mixed",
           "11,12,13,21,22,23"},
         Level::Teeth, std::nullopt},
        {"maxilla, patient origin 20 mm behind the field's centre",
         S{"--jaw", "maxilla", "--size", "200x200x2", "--spacing", "0.5", "--rami", "--face", "--origin", "0,20"}, Level::Teeth, top},
        {"the plain jaw of the sample study, teeth", S{"--size", "256x256x2", "--spacing", "0.3"}, Level::Teeth, bottom},
    };
    for (const ScanVariant& v : variants) {
        SCOPED_TRACE(v.name);
        const Scan scan = scanOf(v);
        const mx::phantom::Volume& volume = scan.volume;
        const mx::phantom::Geometry& g = volume.geometry;
        const size_t plane = size_t(volume.columns) * size_t(volume.rows);
        const std::vector<float> pixels(volume.hu.begin() + long(plane), volume.hu.begin() + long(2 * plane));
        const double spacing = volume.pixelSpacing;
        const MXAutoCurveImage image{pixels.data(), volume.columns, volume.rows, spacing, spacing,
                                     {-volume.origin.x / spacing, -volume.origin.y / spacing}};
        const auto result = MXAutoCurvedPath(image).compute();
        EXPECT_EQ(result.originOutside, v.originOutside);
        if (result.outcome != MXAutoCurveOutcome::Curve || result.nodes.size() < 3) {
            ADD_FAILURE() << "no curve (outcome " << int(result.outcome) << ")";
            continue;
        }
        if (v.fan) { EXPECT_EQ(result.topFanChosen, *v.fan == Fan::Top); }
        // Every node on the arch: within half the bone's width of its centre line.
        std::vector<double> s(result.nodes.size());
        for (size_t i = 0; i < result.nodes.size(); ++i) {
            double u = 0;
            g.archCoordinates(result.nodes[i].x * spacing + volume.origin.x, result.nodes[i].y * spacing + volume.origin.y, s[i], u);
            EXPECT_LE(std::fabs(u), g.boneWidth / 2.0) << "node " << i << " at s " << s[i] << ", u " << u;
        }
        // The ends at the last tooth of each side: among the crowns, the last one present; in the
        // bone, where the last tooth stands or stood (a healed socket is bone of the arch). Not
        // short of it by more than its width, not beyond it by more than half its width and the
        // bone behind the last molar (10 mm).
        for (const double side : {-1.0, 1.0}) {
            const mx::phantom::Tooth* last = nullptr;
            for (const mx::phantom::Tooth& t : g.teeth)
                if ((t.present || v.level == Level::Bone) && t.arcPosition * side > 0 && (!last || std::fabs(t.arcPosition) > std::fabs(last->arcPosition)))
                    last = &t;
            if (!last) {
                ADD_FAILURE() << "no tooth on side " << side;
                continue;
            }
            const double end = side < 0 ? *std::min_element(s.begin(), s.end()) : *std::max_element(s.begin(), s.end());
            EXPECT_GE(end * side, std::fabs(last->arcPosition) - last->mesioDistal) << "end " << end << ", last tooth " << last->number;
            EXPECT_LE(end * side, std::fabs(last->arcPosition) + last->mesioDistal / 2.0 + 10.0)
                << "end " << end << ", last tooth " << last->number;
        }
    }
}

// ---- A medical CT of the whole head ---------------------------------------------------------------

// One axial slice of the phantom's whole head (skull, cervical spine behind the pharynx, both jaws
// with the rami, the head and the neck around them) at `aboveOcclusal` mm from the occlusal plane.
struct HeadSlice {
    mx::phantom::Volume volume;
    std::vector<float> pixels;
    MXAutoCurveImage image;
};

HeadSlice headSlice(mx::phantom::Jaw jaw, mx::phantom::Origin origin, double aboveOcclusal, double noise = 0.0, int size = 220,
                    double spacing = 1.0) {
    mx::phantom::Parameters p;
    p.jaw = jaw;
    p.head = true;
    p.origin = origin;
    p.columns = p.rows = size;
    p.pixelSpacing = p.sliceSpacing = spacing;
    p.noiseSigma = noise;
    p.slicePositions = {-100.0, 100.0};
    p.slices = 2;
    std::string error;
    const double z = mx::phantom::generate(p, &error)->geometry.occlusalZ() + aboveOcclusal;
    p.slicePositions = {-100.0, z, 100.0};
    p.slices = 3;
    HeadSlice h{std::move(*mx::phantom::generate(p, &error)), {}, {}};
    const size_t plane = size_t(h.volume.columns) * size_t(h.volume.rows);
    h.pixels.assign(h.volume.hu.begin() + long(plane), h.volume.hu.begin() + long(2 * plane));
    const double s = h.volume.pixelSpacing;
    h.image = MXAutoCurveImage{h.pixels.data(), h.volume.columns, h.volume.rows, s, s, {-h.volume.origin.x / s, -h.volume.origin.y / s}};
    return h;
}

// At the teeth and in the bone of either jaw, wherever the scanner put the patient origin (a corner,
// outside the images, or the field's centre, which lies in the pharynx before the spine), the
// search starts behind the front teeth and follows the arch; the curve along the front of the spine
// that a start in the pharynx finds is refused.
TEST(AutoCurvedPathSearch, AMedicalHeadCTGivesTheArchOfEitherJaw) {
    using mx::phantom::Jaw;
    using mx::phantom::Origin;
    struct Case {
        const char* name;
        Jaw jaw;
        Origin origin;
        double aboveOcclusal;  // the slice's height
        double noise = 0.0;
        int size = 220;
        double spacing = 1.0;
    } cases[] = {
        {.name = "maxilla, teeth, origin at a corner", .jaw = Jaw::Maxilla, .origin = Origin::Corner, .aboveOcclusal = 5.0},
        {.name = "maxilla, bone, origin at a corner", .jaw = Jaw::Maxilla, .origin = Origin::Corner, .aboveOcclusal = 13.0},
        {.name = "maxilla, teeth, origin at the field's centre", .jaw = Jaw::Maxilla, .origin = Origin::FieldCentre, .aboveOcclusal = 5.0},
        {.name = "maxilla, teeth, 0.5 mm, 100 HU of noise",
         .jaw = Jaw::Maxilla,
         .origin = Origin::FieldCentre,
         .aboveOcclusal = 5.0,
         .noise = 100.0,
         .size = 512,
         .spacing = 0.5},
        {.name = "mandible, teeth, origin at a corner", .jaw = Jaw::Mandible, .origin = Origin::Corner, .aboveOcclusal = -5.0},
        {.name = "mandible, bone, origin outside the images", .jaw = Jaw::Mandible, .origin = Origin::Outside, .aboveOcclusal = -13.0},
        {.name = "mandible, teeth, origin at the field's centre, 60 HU of noise",
         .jaw = Jaw::Mandible,
         .origin = Origin::FieldCentre,
         .aboveOcclusal = -5.0,
         .noise = 60.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HeadSlice h = headSlice(c.jaw, c.origin, c.aboveOcclusal, c.noise, c.size, c.spacing);
        const mx::phantom::Geometry& g = h.volume.geometry;
        const MXAutoCurvedPath search(h.image);
        // The starts: the origin first when it lies inside the image, then behind the front teeth,
        // whose front the most anterior bone is.
        const std::vector<mx::MXAutoCurveStart> starts = search.searchStarts();
        ASSERT_FALSE(starts.empty());
        EXPECT_EQ(starts.front().kind == mx::MXAutoCurveStartKind::PatientOrigin, c.origin == Origin::FieldCentre);
        const std::optional<MXAutoCurvePoint> front = search.anteriorBoneFront();
        ASSERT_TRUE(front);
        const double spacing = h.volume.pixelSpacing;
        const double frontY = front->y * spacing + h.volume.origin.y;
        const double teethFront = g.frontCentre.y - g.frontRadius - g.boneWidth / 2;
        EXPECT_NEAR(frontY, teethFront, 4.0);
        EXPECT_NEAR(front->x * spacing + h.volume.origin.x, g.frontCentre.x, 4.0);

        const MXAutoCurveResult result = search.compute();
        ASSERT_EQ(result.outcome, MXAutoCurveOutcome::Curve);
        EXPECT_EQ(result.start, mx::MXAutoCurveStartKind::AnteriorBone);
        // The field's centre is in the pharynx: the patient origin there found the spine's front.
        EXPECT_EQ(result.curvesRefused, c.origin == Origin::FieldCentre ? 1 : 0);
        double firstS = 0, lastS = 0;
        for (size_t i = 0; i < result.nodes.size(); ++i) {
            double s = 0, u = 0;
            g.archCoordinates(result.nodes[i].x * spacing + h.volume.origin.x, result.nodes[i].y * spacing + h.volume.origin.y, s, u);
            EXPECT_LE(std::fabs(u), g.boneWidth / 2.0) << "node " << i << " at s " << s;
            if (i == 0) firstS = s;
            lastS = s;
        }
        EXPECT_LT(firstS, -0.6 * g.halfLength);
        EXPECT_GT(lastS, 0.6 * g.halfLength);
    }
}

// Slices of the same head that hold no arch: the neck below the mandible (the spine, its airway
// before it), the face above the palate (only the coronoid processes) and the skull's ring. Fans
// find bone there, yet nothing is answered: "Can't find curve.".
TEST(AutoCurvedPathSearch, AHeadSliceWithoutAnArchGivesNoCurve) {
    using mx::phantom::Jaw;
    using mx::phantom::Origin;
    struct Case {
        const char* name;
        Jaw jaw;
        Origin origin;
        double aboveOcclusal;
        bool curvesFound;  // the fans found curves (refused as no arch)
    } cases[] = {
        {"the neck, origin at a corner", Jaw::Mandible, Origin::Corner, -45.0, true},
        {"the neck, origin at the field's centre", Jaw::Maxilla, Origin::FieldCentre, -45.0, true},
        {"the skull, origin at a corner", Jaw::Mandible, Origin::Corner, 70.0, true},
        {"the skull, origin at the field's centre", Jaw::Maxilla, Origin::FieldCentre, 70.0, true},
        {"the face above the palate", Jaw::Maxilla, Origin::Corner, 35.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HeadSlice h = headSlice(c.jaw, c.origin, c.aboveOcclusal);
        const MXAutoCurveResult result = MXAutoCurvedPath(h.image).compute();
        EXPECT_EQ(result.outcome, MXAutoCurveOutcome::NoCurve);
        EXPECT_TRUE(result.nodes.empty());
        EXPECT_EQ(result.curvesRefused > 0, c.curvesFound);
    }
}

// What an arch is, on a drawn scene (0.5-mm pixels): nodes on a horseshoe of the given span whose
// ends lie `depth` behind its front (each end its own depth where given); the body (soft tissue) from `skin` mm in front of the front
// node backwards, air before it; optionally bone, an air pocket or a metal fleck in front of the arch.
TEST(AutoCurvedPathSteps, WhatAnArchIs) {
    struct Case {
        const char* name;
        double span = 50.0, depth = 20.0;
        std::optional<double> firstEnd{}, lastEnd{};  // the depth of the first node's end, of the last node's end
        double skin = 10.0;               // the body's front, mm in front of the front node
        double frontY = 80.0;             // the front node's distance from the image's top edge (mm)
        std::optional<double> boneAhead{};  // a block of bone reaching this far in front of the front node (mm) ...
        double boneSide = 0.0;            // ... this far to the side
        double boneWidth = 8.0, boneDepth = 6.0;  // ... this wide and deep (mm; cells of the coarse map are 2 mm)
        std::optional<double> airAhead{};   // an air pocket (an airway) 6 mm deep this far in front
        bool fleck = false;               // one pixel of metal 20 mm in front
        // The body fills the image but for air 8 to 14 mm in front of the front node, joined to the
        // image's border on this side ("left", "right", "bottom") or to none ("none").
        const char* outsideThrough = nullptr;
        std::optional<std::string> problem{};
    } cases[] = {
        {.name = "an arch 50 mm wide"},
        {.name = "25.5 mm wide", .span = 25.5},
        {.name = "25 mm wide", .span = 25.0},
        {.name = "85 mm wide", .span = 85.0},
        {.name = "its ends 5 mm behind its front", .depth = 5.0},
        {.name = "24.5 mm wide", .span = 24.5, .problem = "too narrow for an arch"},
        {.name = "84.5 mm wide", .span = 84.5},
        {.name = "85.5 mm wide", .span = 85.5, .problem = "too wide for an arch"},
        {.name = "its ends 5.5 mm behind its front", .depth = 5.5},
        {.name = "its ends 4.5 mm behind its front", .depth = 4.5, .problem = "its ends are not behind its front"},
        // Each end on its own: one end short of the limit is enough to refuse the curve.
        {.name = "both ends 4.9 mm behind its front", .firstEnd = 4.9, .lastEnd = 4.9, .problem = "its ends are not behind its front"},
        {.name = "the first end 4.9 mm behind, the last 20 mm", .firstEnd = 4.9, .problem = "its ends are not behind its front"},
        {.name = "the last end 4.9 mm behind, the first 20 mm", .lastEnd = 4.9, .problem = "its ends are not behind its front"},
        {.name = "the first end 5 mm behind, the last 20 mm", .firstEnd = 5.0},
        {.name = "the last end 5 mm behind, the first 20 mm", .lastEnd = 5.0},
        {.name = "the first end 5.1 mm behind, the last 20 mm", .firstEnd = 5.1},
        {.name = "the last end 5.1 mm behind, the first 20 mm", .lastEnd = 5.1},
        {.name = "bone 13 mm in front (upper teeth over the lower ones)", .skin = 30.0, .boneAhead = 13.0},
        {.name = "bone 18 mm in front (an arch before this curve)", .skin = 30.0, .boneAhead = 18.0, .problem = "bone lies in front of it"},
        {.name = "bone 18 mm in front, 18 mm to the side", .skin = 30.0, .boneAhead = 18.0, .boneSide = 18.0},
        // The limit on the coarse map: bone 14 mm in front lies within it, bone 16 mm in front beyond it.
        {.name = "bone 14 mm in front", .skin = 30.0, .boneAhead = 14.0},
        {.name = "bone 16 mm in front", .skin = 30.0, .boneAhead = 16.0, .problem = "bone lies in front of it"},
        // Bone, not a speck: a strip of bone one cell wide and three long is bone; two cells are a speck.
        {.name = "a strip of bone 2 mm wide and 6 mm long, 18 mm in front", .skin = 30.0, .boneAhead = 18.0, .boneSide = 1.0,
         .boneWidth = 2.0, .boneDepth = 6.0, .problem = "bone lies in front of it"},
        {.name = "a speck of bone 2 mm wide and 4 mm long, 18 mm in front", .skin = 30.0, .boneAhead = 18.0, .boneSide = 1.0,
         .boneWidth = 2.0, .boneDepth = 4.0},
        {.name = "a metal fleck in front", .skin = 30.0, .fleck = true},
        {.name = "the outside 38 mm in front", .skin = 38.0},
        {.name = "the outside 42 mm in front", .skin = 42.0, .problem = "deep inside the body"},
        {.name = "an airway in front, the outside 45 mm in front", .skin = 45.0, .airAhead = 10.0, .problem = "deep inside the body"},
        {.name = "the field cuts the face 30 mm in front", .skin = 100.0, .frontY = 30.0},
        {.name = "the outside reaches the image's left edge", .outsideThrough = "left"},
        {.name = "the outside reaches the image's right edge", .outsideThrough = "right"},
        {.name = "the outside reaches the image's bottom edge", .outsideThrough = "bottom"},
        {.name = "the air in front reaches no edge", .outsideThrough = "none", .problem = "deep inside the body"},
    };
    constexpr long size = 400;
    constexpr double spacing = 0.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double fx = 100.0, fy = c.frontY;  // the front node (mm)
        std::vector<float> pixels(size_t(size * size));
        const auto paint = [&](double x0, double y0, double x1, double y1, float value) {
            for (long j = 0; j < size; ++j)
                for (long i = 0; i < size; ++i) {
                    const double x = double(i) * spacing, y = double(j) * spacing;
                    if (x >= x0 && x < x1 && y >= y0 && y < y1) pixels[size_t(j * size + i)] = value;
                }
        };
        paint(0, 0, 1000, 1000, -1000.0f);
        paint(0, fy - c.skin, 1000, 1000, 40.0f);
        if (c.outsideThrough) {
            const std::string side = c.outsideThrough;
            paint(0, 0, 1000, 1000, 40.0f);
            paint(10, fy - 14, 190, fy - 8, -1000.0f);
            if (side == "left") paint(0, fy - 14, 10, fy - 8, -1000.0f);
            if (side == "right") paint(190, fy - 14, 1000, fy - 8, -1000.0f);
            if (side == "bottom") paint(10, fy - 14, 16, 1000, -1000.0f);
        }
        if (c.boneAhead)
            paint(fx + c.boneSide - c.boneWidth / 2, fy - *c.boneAhead, fx + c.boneSide + c.boneWidth / 2, fy - *c.boneAhead + c.boneDepth,
                  1500.0f);
        if (c.airAhead) paint(fx - 8, fy - *c.airAhead - 6, fx + 8, fy - *c.airAhead, -1000.0f);
        if (c.fleck) pixels[size_t(std::lround((fy - 20) / spacing) * size + std::lround(fx / spacing))] = 20000.0f;
        std::vector<MXAutoCurvePoint> nodes;
        for (int k = -3; k <= 3; ++k) {
            const double t = double(k) / 3.0;
            const double depth = k < 0 ? c.firstEnd.value_or(c.depth) : c.lastEnd.value_or(c.depth);
            nodes.push_back({(fx + t * c.span / 2) / spacing, (fy + depth * t * t) / spacing});
        }
        const MXAutoCurvedPath search(MXAutoCurveImage{pixels.data(), size, size, spacing, spacing, {200, 200}});
        const std::optional<const char*> problem = search.archProblem(nodes);
        EXPECT_EQ(problem ? std::optional<std::string>(*problem) : std::nullopt, c.problem);
    }
}

TEST(AutoCurvedPathSearch, NoBoneGivesNoCurve) {
    std::vector<float> pixels(256 * 256, 40.0f);
    const auto result = MXAutoCurvedPath(MXAutoCurveImage{pixels.data(), 256, 256, 0.5, 0.5, {128, 128}}).compute();
    EXPECT_EQ(result.outcome, MXAutoCurveOutcome::NoCurve);
}

// ---- A smooth arch ----------------------------------------------------------------------------

// How a polyline (mm, in order) bends at each inner node: the turn between its two segments
// (degrees, positive the way the whole line turns), the node's offset from its neighbours' chord
// (mm, positive on the outer side) and the chord's and segments' lengths.
struct Bend {
    double turn = 0, offset = 0, chord = 0, before = 0, after = 0;
};
std::vector<Bend> bendsOf(const std::vector<MXAutoCurvePoint>& p) {
    std::vector<Bend> bends;
    double whole = 0;
    for (size_t i = 1; i + 1 < p.size(); ++i) {
        const double ax = p[i].x - p[i - 1].x, ay = p[i].y - p[i - 1].y, bx = p[i + 1].x - p[i].x, by = p[i + 1].y - p[i].y;
        const double cx = p[i + 1].x - p[i - 1].x, cy = p[i + 1].y - p[i - 1].y;
        Bend b;
        b.turn = std::atan2(ax * by - ay * bx, ax * bx + ay * by) * 180.0 / 3.14159265358979323846;
        b.chord = std::hypot(cx, cy);
        b.offset = (ax * cy - ay * cx) / b.chord;
        b.before = std::hypot(ax, ay);
        b.after = std::hypot(bx, by);
        whole += b.turn;
        bends.push_back(b);
    }
    if (whole < 0)
        for (Bend& b : bends) b.turn = -b.turn, b.offset = -b.offset;
    return bends;
}

// The nodes of an arch drawn as a circle of 20 mm (0.5-mm pixels), 9 nodes 20 degrees apart; one
// node is moved across its neighbours' chord, or the first node is moved inside the arch. The node
// that makes the curve zig-zag is dropped or moved, at the limits of what the arch's curvature
// explains (outside the chord by c^2 / (8 x 10 mm) + 1 mm: dropped; inside it by up to 1 mm: moved
// onto it; farther inside: dropped), whichever way the nodes run.
TEST(AutoCurvedPathSteps, ANodeThatMakesTheCurveZigZagIsDropped) {
    constexpr double spacing = 0.5, radius = 20.0, pi = 3.14159265358979323846;
    std::vector<float> pixels(4, 0.0f);
    const MXAutoCurvedPath search(MXAutoCurveImage{pixels.data(), 2, 2, spacing, spacing, {0, 0}});
    std::vector<MXAutoCurvePoint> arch;  // mm, patient right to left around the front (y down)
    for (int k = 0; k < 9; ++k) {
        const double t = (200.0 + 20.0 * k) * pi / 180.0;
        arch.push_back({100.0 + radius * std::cos(t), 100.0 + radius * std::sin(t)});
    }
    // Node i (4 unless told) set `offset` mm outside the chord of its neighbours (inside when
    // negative).
    const auto across = [&](double offset, size_t i = 4) {
        std::vector<MXAutoCurvePoint> p = arch;
        const double cx = p[i + 1].x - p[i - 1].x, cy = p[i + 1].y - p[i - 1].y, c = std::hypot(cx, cy);
        p[i] = {(p[i - 1].x + p[i + 1].x) / 2 + cy / c * offset, (p[i - 1].y + p[i + 1].y) / 2 - cx / c * offset};
        return p;
    };
    const double chord = 2.0 * radius * std::sin(20.0 * pi / 180.0);
    const double limit = chord * chord / (8.0 * MXAutoCurvedPath::kArchMinimumRadius) + MXAutoCurvedPath::kNodeTolerance;
    ASSERT_GT(across(1.0)[4].y, arch[4].y - 1.0);  // outside is towards the front (smaller y)
    // The first node 4 mm inside the arch (towards its centre).
    std::vector<MXAutoCurvePoint> inside = arch;
    inside[0] = {inside[0].x + (100.0 - inside[0].x) / radius * 4.0, inside[0].y + (100.0 - inside[0].y) / radius * 4.0};
    struct Case {
        const char* name;
        std::vector<MXAutoCurvePoint> nodes;
        std::optional<size_t> dropped;
        bool moved = false;  // node 4 moved out onto its neighbours' chord
    } cases[] = {
        {"the arch as it is", arch, std::nullopt},
        {"0.01 mm outside the chord of its neighbours", across(0.01), std::nullopt},
        {"0.05 mm inside the chord: a turn against the arch, moved onto the chord", across(-0.05), std::nullopt, true},
        {"1 mm inside the chord: moved onto it", across(-MXAutoCurvedPath::kNodeTolerance), std::nullopt, true},
        {"1.05 mm inside the chord", across(-MXAutoCurvedPath::kNodeTolerance - 0.05), 4},
        {"2.7 mm inside the chord", across(-2.7), 4},
        {"0.05 mm within the limit outside", across(limit - 0.05), std::nullopt},
        {"0.05 mm beyond the limit outside", across(limit + 0.05), 4},
        {"the node next to the end 2.7 mm inside the chord of its neighbours", across(-2.7, 1), 1},
        {"the node next to the end 2.7 mm beyond the limit outside", across(limit + 2.7, 1), 1},
        {"the first node 4 mm inside the arch", inside, 0},
    };
    for (const Case& c : cases) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? ", nodes running the other way" : ""));
            std::vector<MXAutoCurvePoint> pixelsIn;
            for (const MXAutoCurvePoint& p : c.nodes) pixelsIn.push_back({p.x / spacing, p.y / spacing});
            if (reversed) std::reverse(pixelsIn.begin(), pixelsIn.end());
            std::vector<MXAutoCurvePoint> out = search.keepSmoothArch(pixelsIn);
            if (reversed) std::reverse(out.begin(), out.end()), std::reverse(pixelsIn.begin(), pixelsIn.end());
            std::vector<MXAutoCurvePoint> expected = pixelsIn;
            if (c.dropped) expected.erase(expected.begin() + long(*c.dropped));
            ASSERT_EQ(out.size(), expected.size());
            if (c.moved) {
                std::vector<MXAutoCurvePoint> mm;
                for (const MXAutoCurvePoint& q : out) mm.push_back({q.x * spacing, q.y * spacing});
                const double offset = bendsOf(mm)[3].offset;  // node 4's
                EXPECT_GE(offset, 0.0);
                EXPECT_LT(offset, 1e-3);
                expected[4] = out[4];
            }
            for (size_t i = 0; i < out.size(); ++i) {
                EXPECT_DOUBLE_EQ(out[i].x, expected[i].x) << i;
                EXPECT_DOUBLE_EQ(out[i].y, expected[i].y) << i;
            }
        }
    }
    // Four nodes, the second 2.7 mm inside its neighbours' chord: three are left, the second gone;
    // three nodes are kept whatever they are.
    std::vector<MXAutoCurvePoint> four;
    for (const size_t i : {size_t(3), size_t(4), size_t(5), size_t(6)}) four.push_back({across(-2.7)[i].x / spacing, across(-2.7)[i].y / spacing});
    const std::vector<MXAutoCurvePoint> kept = search.keepSmoothArch(four);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_DOUBLE_EQ(kept[1].x, four[2].x);
    // A curve that goes back on itself (node 5 where node 3 is): the node that went back is dropped.
    std::vector<MXAutoCurvePoint> back;
    for (size_t i = 0; i < arch.size(); ++i) back.push_back({arch[i == 5 ? 3 : i].x / spacing, arch[i == 5 ? 3 : i].y / spacing});
    std::vector<MXAutoCurvePoint> expectedBack = back;
    expectedBack.erase(expectedBack.begin() + 5);
    const std::vector<MXAutoCurvePoint> backOut = search.keepSmoothArch(back);
    ASSERT_EQ(backOut.size(), expectedBack.size());
    for (size_t i = 0; i < backOut.size(); ++i) EXPECT_DOUBLE_EQ(backOut[i].x, expectedBack[i].x) << "a curve going back, node " << i;
    const std::vector<MXAutoCurvePoint> three{{0, 0}, {10, 10}, {20, 0}};
    EXPECT_EQ(search.keepSmoothArch(three).size(), 3u);
}

// On axial images of the phantom as real scans show the arch (small fields that cut through the
// molars, the rami beside them, the opposite jaw, noise; a medical CT of the whole head) the curve
// follows a smooth arch: no node turns it against the arch's way, none turns it or lies off its
// neighbours' line by more than the phantom's arch explains, and the transverse sections stand
// across the arch. That arch bends nowhere more than its
// front circle (radius r): between nodes L1 and L2 apart it turns by (L1 + L2) / (2 r) at most, and
// a node lies at most c^2 / (8 r) outside the chord c of its neighbours; a node is found within
// 1.5 mm of the middle of the bone, which turns a segment of length L by atan(1.5 / L) more.
TEST(AutoCurvedPathSearch, TheCurveFollowsASmoothArch) {
    using S = std::vector<std::string>;
    struct Case {
        const char* name;
        S options;          // mx_phantom's options
        Level level;
        double halfField;   // the field's half width about the arch's middle (mm), 0: the whole image
        std::optional<double> headAboveOcclusal = std::nullopt;  // a slice of the whole head instead
    };
    const Case cases[] = {
        {"mandible, small field cut through the molars, rami, teeth",
         S{"--size", "200x200x2", "--spacing", "0.5", "--rami", "--opposite", "--face", "--noise", "60"}, Level::Teeth, 22.0},
        {"mandible, small field cut through the molars, rami, bone",
         S{"--size", "200x200x2", "--spacing", "0.5", "--rami", "--opposite", "--face", "--noise", "60"}, Level::Bone, 22.0},
        {"mandible, 0.2 mm, field cut through the molars, bone",
         S{"--size", "400x400x2", "--spacing", "0.2", "--rami", "--face", "--noise", "60"}, Level::Bone, 20.0},
        {"mandible, rami, 100 HU of noise, teeth", S{"--size", "200x200x2", "--spacing", "0.5", "--rami", "--face", "--noise", "100"},
         Level::Teeth, 0.0},
        {"maxilla, small field cut through the molars, rami, teeth",
         S{"--jaw", "maxilla", "--size", "200x200x2", "--spacing", "0.5", "--rami", "--opposite", "--face", "--noise", "60"}, Level::Teeth,
         22.0},
        {"maxilla, small field cut through the molars, rami, bone",
         S{"--jaw", "maxilla", "--size", "200x200x2", "--spacing", "0.5", "--rami", "--opposite", "--face", "--noise", "60"}, Level::Bone,
         22.0},
        {"maxilla, field centred 8 mm to the patient's right, bone",
         S{"--jaw", "maxilla", "--size", "200x200x2", "--spacing", "0.5", "--rami", "--face", "--origin", "8,0"}, Level::Bone, 0.0},
        {"head CT, maxilla, teeth", S{"--jaw", "maxilla"}, Level::Teeth, 0.0, 5.0},
        {"head CT, maxilla, bone", S{"--jaw", "maxilla"}, Level::Bone, 0.0, 13.0},
        {"head CT, mandible, teeth", S{"--jaw", "mandible"}, Level::Teeth, 0.0, -5.0},
        {"head CT, mandible, bone", S{"--jaw", "mandible"}, Level::Bone, 0.0, -13.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Scan> scan;
        std::optional<HeadSlice> head;
        const mx::phantom::Volume* volume = nullptr;
        std::vector<float> pixels;
        if (c.headAboveOcclusal) {
            const mx::phantom::Jaw jaw = c.options[1] == "maxilla" ? mx::phantom::Jaw::Maxilla : mx::phantom::Jaw::Mandible;
            head = headSlice(jaw, mx::phantom::Origin::Corner, *c.headAboveOcclusal, 60.0);
            volume = &head->volume;
        } else {
            scan = scanOf(ScanVariant{c.name, c.options, c.level, std::nullopt});
            volume = &scan->volume;
        }
        const mx::phantom::Geometry& g = volume->geometry;
        const double spacing = volume->pixelSpacing;
        // The field: the columns within halfField of the arch's middle.
        long first = 0, last = volume->columns;
        if (c.halfField > 0) {
            first = std::max(0L, long(std::ceil((g.frontCentre.x - c.halfField - volume->origin.x) / spacing)));
            last = std::min(long(volume->columns), long((g.frontCentre.x + c.halfField - volume->origin.x) / spacing));
            ASSERT_LT(c.halfField, std::fabs(g.archCentreLine.front().x - g.frontCentre.x)) << "the field cuts through the molars";
        }
        const long width = last - first, rows = volume->rows;
        const size_t plane = size_t(volume->columns) * size_t(rows);
        pixels.resize(size_t(width * rows));
        for (long j = 0; j < rows; ++j)
            for (long i = 0; i < width; ++i) pixels[size_t(j * width + i)] = volume->hu[plane + size_t(j * volume->columns + first + i)];
        const double ox = volume->origin.x + double(first) * spacing, oy = volume->origin.y;
        const MXAutoCurveResult result =
            MXAutoCurvedPath(MXAutoCurveImage{pixels.data(), width, rows, spacing, spacing, {-ox / spacing, -oy / spacing}}).compute();
        ASSERT_EQ(result.outcome, MXAutoCurveOutcome::Curve);
        std::vector<MXAutoCurvePoint> nodes;  // mm
        for (const MXAutoCurvePoint& n : result.nodes) nodes.push_back({n.x * spacing + ox, n.y * spacing + oy});
        ASSERT_GE(nodes.size(), 5u);
        // On the arch, from one side to the other.
        std::vector<double> s(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            double u = 0;
            g.archCoordinates(nodes[i].x, nodes[i].y, s[i], u);
            EXPECT_LE(std::fabs(u), g.boneWidth / 2.0) << "node " << i << " at s " << s[i];
        }
        EXPECT_LT(s.front(), -0.4 * g.halfLength);
        EXPECT_GT(s.back(), 0.4 * g.halfLength);
        const double r = g.frontRadius, placement = 1.5, degrees = 180.0 / 3.14159265358979323846;
        const std::vector<Bend> bends = bendsOf(nodes);
        for (size_t k = 0; k < bends.size(); ++k) {
            const Bend& b = bends[k];
            const double most = ((b.before + b.after) / (2.0 * r) + std::atan(placement / b.before) + std::atan(placement / b.after)) * degrees;
            EXPECT_GE(b.turn, -1e-9) << "node " << k + 1 << " turns against the arch";
            EXPECT_LE(b.turn, most) << "node " << k + 1 << " after " << b.before << " mm, before " << b.after << " mm";
            EXPECT_LE(b.offset, b.chord * b.chord / (8.0 * r) + placement) << "node " << k + 1 << ", chord " << b.chord << " mm";
        }
        // The transverse sections, 2.3 mm apart along the curve, stand across the arch: nodes within
        // 1.5 mm of the bone's middle and about 7 mm apart tilt the curve by atan(2 x 1.5 / 7), about
        // 23 degrees, at most (a zig-zag tilted them by 40 degrees and more).
        std::vector<N3Vector> patient;
        for (const MXAutoCurvePoint& n : nodes) patient.push_back(N3VectorMake(n.x, n.y, 0.0));
        const N3BezierPath path(patient);
        for (double at = 0.0; at <= path.length(); at += 2.3) {
            const N3Vector p = path.vectorAtRelativePosition(at / path.length());
            const N3Vector t = path.tangentAtRelativePosition(at / path.length());
            double sa = 0, u = 0;
            g.archCoordinates(p.x, p.y, sa, u);
            const mx::phantom::Point3 truth = g.archTangent(sa);
            const double angle = std::acos(std::min(1.0, std::fabs(t.x * truth.x + t.y * truth.y) / std::hypot(t.x, t.y))) * degrees;
            EXPECT_LE(angle, 25.0) << "the section " << at << " mm along the curve, at s " << sa;
        }
    }
}

}  // namespace
