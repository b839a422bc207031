// The automatic arch curve's search: its geometric steps, the fan and smoothing rules, and the
// whole search on axial images of the jaw phantom in the positions real scanners give (origin at
// the centre of the field of view or shifted, the head turned, a child's arch, strong noise, metal).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "plugin/cpr/MXAutoCurvedPath.h"
#include "tools/phantom/Phantom.h"

namespace {

using mx::MXAutoCurveImage;
using mx::MXAutoCurveOutcome;
using mx::MXAutoCurvedPath;
using mx::MXAutoCurvePoint;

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
}

std::optional<MXAutoCurvedPath::RayHit> hit(double x, float width = 8.0f) { return MXAutoCurvedPath::RayHit{{x, 0.0}, width}; }

TEST(AutoCurvedPathSteps, FanRules) {
    using Rays = std::vector<std::optional<MXAutoCurvedPath::RayHit>>;
    const std::nullopt_t miss = std::nullopt;
    struct Case {
        const char* name;
        Rays rays;
        std::vector<double> kept;  // x of the nodes kept; empty: no fan
    } cases[] = {
        {"an isolated first hit is dropped", {hit(1), miss, hit(3), hit(4), hit(5)}, {3, 4, 5}},
        {"two to ten hits skip a miss", {hit(1), hit(2), miss, hit(4), miss, hit(6)}, {1, 2, 4, 6}},
        {"eleven hits end at the next miss",
         {hit(1), hit(2), hit(3), hit(4), hit(5), hit(6), hit(7), hit(8), hit(9), hit(10), hit(11), miss, hit(13), miss, miss, miss, miss,
          miss, miss, miss, miss},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"thin ends are dropped", {hit(1, 2.0f), hit(2, 2.9f), hit(3), hit(4, 1.0f), hit(5), hit(6, 2.0f)}, {3, 4, 5}},
        {"two nodes left give no fan", {hit(1, 1.0f), hit(2), hit(3), hit(4, 1.0f)}, {}},
        {"nothing found", {miss, miss, miss}, {}},
    };
    for (const Case& c : cases) {
        // Pad to 21 rays with misses so that n / 2 is 10.
        Rays rays = c.rays;
        while (rays.size() < 21) rays.push_back(std::nullopt);
        const auto fan = MXAutoCurvedPath::fanFromRays(rays);
        if (c.kept.empty()) {
            EXPECT_FALSE(fan) << c.name;
            continue;
        }
        ASSERT_TRUE(fan) << c.name;
        ASSERT_EQ(fan->size(), c.kept.size()) << c.name;
        for (size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ((*fan)[i].x, c.kept[i]) << c.name;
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

// ---- The search on phantom images ---------------------------------------------------------------

struct Variant {
    const char* name;
    mx::phantom::Jaw jaw = mx::phantom::Jaw::Mandible;
    double shiftX = 0, shiftY = 0;   // the arch's place relative to the patient origin (mm)
    double turnDegrees = 0;          // the head turned about the vertical axis
    double scale = 1.0;              // a smaller arch
    double noiseSigma = 0;           // HU
    bool metal = false;              // a metal crown 13 mm in front of the origin
    std::optional<MXAutoCurveOutcome> expected;  // unset: a curve is expected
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

TEST(AutoCurvedPathSearch, NoBoneGivesNoCurve) {
    std::vector<float> pixels(256 * 256, 40.0f);
    const auto result = MXAutoCurvedPath(MXAutoCurveImage{pixels.data(), 256, 256, 0.5, 0.5, {128, 128}}).compute();
    EXPECT_EQ(result.outcome, MXAutoCurveOutcome::NoCurve);
}

}  // namespace
