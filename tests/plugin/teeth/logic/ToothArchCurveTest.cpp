// The tooth-arch curve: the user curve from the teeth-path points (node order, front node, reversal,
// z levelling of both jaws, extension to 65 mm each side), the 15-node curve (offsets, the
// automatic scale, resampling at the standard tooth widths) and its shaping (X offsets, curve of
// Spee, tilts, symmetrical X offsets). Arches are parabolas of both jaws, shifted off the origin,
// turned about z and with uneven heights, besides hand-made node lists for the exact cases.
#include <gtest/gtest.h>

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/records/CPRCurvedPath.h"
#include "host/imaging/N3BezierPath.h"
#include "platform/BoxedValues.h"
#include "platform/Log.h"
#include "plugin/core/MXGeometry.h"
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/logic/TeethShapes.h"
#include "plugin/teeth/logic/ToothArchCurve.h"
#include "tests/support/host/VectorChecks.h"

namespace tootharchcurvetest {

using hostfx::expectVector;
using hostfx::v;
using mx::CPRCurvedPathMXAdd;
using mx::MX3DTeeth;
using mx::MXGeometry;
using mx::teeth::ArchCurve;
using mx::teeth::Shapes;

constexpr double kPiValue = 3.141592653589793;

// A dental arch as half an ellipse: half width and depth (mm), turned by `angle` degrees about z,
// moved to `origin`; z rises by `slope` per unit of t and waves by `wave` mm.
struct Arch {
    const char* name;
    bool maxillary;
    double halfWidth, depth, angle;
    N3Vector origin;
    double slope, wave;
};

// The arch point at t: -1 the distal end of the low-x side, 0 the front, 1 the other end (80
// degrees round the ellipse on either side of the front).
N3Vector archPoint(const Arch& a, double t) {
    const double phi = t * 80.0 * kPiValue / 180.0;
    const double x = a.halfWidth * std::sin(phi), y = a.depth * (1.0 - std::cos(phi));
    const double c = std::cos(a.angle * kPiValue / 180.0), s = std::sin(a.angle * kPiValue / 180.0);
    return v(a.origin.x + c * x - s * y, a.origin.y + s * x + c * y, a.origin.z + a.slope * t + a.wave * std::sin(5.0 * t));
}

QVariantList pointValues(const std::vector<N3Vector>& points) {
    QVariantList list;
    for (const N3Vector& p : points) list.append(platform::boxed(platform::Point3D(p.x, p.y, p.z)));
    return list;
}

std::vector<N3Vector> picks(const Arch& a, const std::vector<double>& ts) {
    std::vector<N3Vector> out;
    for (double t : ts) out.push_back(archPoint(a, t));
    return out;
}

// Second molars, premolars, canines and the midline, a little off the arch's apex.
const std::vector<double> kSevenPicks = {-0.95, -0.75, -0.5, 0.02, 0.5, 0.75, 0.95};

const std::vector<Arch>& arches() {
    static const std::vector<Arch> list = {
        {"maxillary at the origin", true, 27.0, 42.0, 0.0, v(0, 0, 0), 0.0, 0.0},
        {"maxillary moved, uneven z", true, 28.0, 40.0, 0.0, v(12.5, -31.0, 58.0), 1.5, 1.2},
        {"mandibular turned 8 degrees", false, 24.0, 37.0, 8.0, v(-6.0, 14.0, -22.0), -2.0, 0.8},
        {"mandibular turned -12 degrees, sloping", false, 23.0, 36.0, -12.0, v(3.0, 5.0, 140.0), 3.0, 1.5},
    };
    return list;
}

std::unique_ptr<CPRCurvedPath> userCurve(const std::vector<N3Vector>& points, MX3DTeeth& teeth) {
    auto curve = std::make_unique<CPRCurvedPath>();
    ArchCurve(curve.get()).mx_buildUserTeethCurvedPathWithPositionArray(pointValues(points), teeth);
    return curve;
}

// The 15-node curve built from a copy of the arch's user curve.
std::unique_ptr<CPRCurvedPath> toothCurve(MX3DTeeth& teeth) {
    std::unique_ptr<CPRCurvedPath> curve = teeth.userCurvedPath->copy();
    ArchCurve(curve.get()).mx_build15NodesToothCurvedPathWithMxTeeth(teeth);
    return curve;
}

void expectSameNodes(const std::vector<N3Vector>& actual, const std::vector<N3Vector>& expected, double tolerance,
                     const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) expectVector(actual[i], expected[i], tolerance, what + ", node " + std::to_string(i));
}

double arcLength(const CPRCurvedPath& curve, double from, double to) { return curve.bezierPath().length() * (to - from); }

// A nearly straight curve along x with its front at x = 0: five nodes `step` apart, the y of the
// outer ones raised by a hair so that the middle node is the front and its neighbours lie a quarter
// of the way from either end. The arc between the front node's neighbours is 2 x step.
std::unique_ptr<CPRCurvedPath> straightUserCurve(double step, double z = 0.0) {
    const double hair = 1e-4 * step;
    return std::make_unique<CPRCurvedPath>(std::vector<N3Vector>{
        v(-2 * step, 2 * hair, z), v(-step, hair, z), v(0, 0, z), v(step, hair, z), v(2 * step, 2 * hair, z)});
}

// ---- Front node ----

TEST(ToothArchCurveTest, FrontNodeIsTheSmallestYEarliestOfTies) {
    struct Case {
        const char* name;
        std::vector<N3Vector> nodes;
        int front;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"empty", {}, 0, false},
        {"one node", {v(1, 2, 3)}, 0, false},
        {"two nodes", {v(0, 5, 0), v(4, 1, 0)}, 1, false},
        {"front in the middle", {v(-10, 8, 0), v(0, -3, 1), v(10, 8, 0)}, 1, true},
        {"front first", {v(-10, -8, 0), v(0, -3, 1), v(10, 8, 0)}, 0, false},
        {"front last", {v(-10, 8, 0), v(0, -3, 1), v(10, -8, 0)}, 2, false},
        {"tie inside: the earlier", {v(-20, 9, 0), v(-5, -4, 0), v(0, -2, 0), v(5, -4, 0), v(20, 9, 0)}, 1, true},
        {"tie of the ends: the first", {v(-20, -9, 0), v(0, 4, 0), v(20, -9, 0)}, 0, false},
        {"tie of last and inner: the inner", {v(-20, 9, 0), v(0, -9, 0), v(20, -9, 0)}, 1, true},
    };
    for (const Case& c : cases) {
        CPRCurvedPath curve(c.nodes);
        const ArchCurve arch(&curve);
        EXPECT_EQ(arch.indexOfMostFrontNode(), c.front) << c.name;
        EXPECT_EQ(arch.checkToothPathMostFrontNodeIsValid(), c.valid) << c.name;
        platform::LogCapture log;
        const N3Vector front = arch.mx_mostFrontNode();
        if (c.nodes.empty()) {
            expectVector(front, v(0, 0, 0), 0.0, c.name);
            EXPECT_TRUE(log.lines().empty()) << c.name;
        } else {
            expectVector(front, c.nodes[size_t(c.front)], 0.0, c.name);
            const N3Vector first = c.nodes.front();
            EXPECT_TRUE(log.contains(QString::asprintf("Maxillon mx_mostFrontNode v/01: x:%f y:%f z:%f", first.x, first.y, first.z)
                                         .toStdString()))
                << c.name;
            EXPECT_TRUE(log.contains(QString::asprintf("Maxillon mx_mostFrontNode v/02: x:%f y:%f z:%f", front.x, front.y, front.z)
                                         .toStdString()))
                << c.name;
        }
    }
}

TEST(ToothArchCurveTest, MeanZSkipsOneIndex) {
    CPRCurvedPath empty;
    EXPECT_EQ(ArchCurve(&empty).mx_meanZSkipIndex(0), 0.0);
    CPRCurvedPath single({v(1, 2, 7)});
    EXPECT_EQ(ArchCurve(&single).mx_meanZSkipIndex(0), 0.0);
    CPRCurvedPath curve({v(0, 5, 2), v(1, 0, 10), v(2, 5, 5), v(3, 6, -1)});
    const ArchCurve arch(&curve);
    EXPECT_DOUBLE_EQ(arch.mx_meanZSkipIndex(1), 2.0);
    EXPECT_DOUBLE_EQ(arch.mx_meanZSkipIndex(3), 17.0 / 3.0);
    // An index outside the list skips nothing.
    EXPECT_DOUBLE_EQ(arch.mx_meanZSkipIndex(4), 4.0);
    EXPECT_DOUBLE_EQ(arch.mx_meanZSkipIndex(-1), 4.0);
}

TEST(ToothArchCurveTest, NodeOrderIsReversedOnlyWhenTheFirstXIsGreater) {
    struct Case {
        const char* name;
        std::vector<N3Vector> nodes;
        bool reversed;
    };
    const std::vector<Case> cases = {
        {"ascending", {v(-5, 3, 0), v(0, 0, 1), v(5, 3, 2)}, false},
        {"descending", {v(5, 3, 0), v(0, 0, 1), v(-5, 3, 2)}, true},
        {"equal end x", {v(5, 3, 0), v(0, 0, 1), v(5, 9, 2)}, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        CPRCurvedPath curve(c.nodes);
        ArchCurve(&curve).checkToothPathNodeReverse();
        std::vector<N3Vector> expected = c.nodes;
        if (c.reversed) std::reverse(expected.begin(), expected.end());
        expectSameNodes(curve.nodes(), expected, 0.0, c.name);
    }
}

// ---- Z levelling ----

TEST(ToothArchCurveTest, LevellingOfBothJawsAroundTheFrontNode) {
    // The front node F = (0, -5, 0) is node 2. Neighbours 10 mm from F, 0.5 mm behind it, at the
    // given height above it; the threshold at 10 mm is 7 + 2 = 9 mm.
    const auto neighbour = [](double side, double dz) {
        return v(side * std::sqrt(100.0 - 0.25 - dz * dz), -4.5, dz);
    };
    const N3Vector front = v(0, -5, 0);
    const N3Vector outerLow = v(-20, 10, 2), outerHigh = v(20, 10, -3), near = v(6, -2, 1);
    struct Case {
        const char* name;
        bool maxillary;
        std::vector<N3Vector> nodes;
        std::vector<double> z;
    };
    // A front z that changes becomes the mean of the other nodes' z: (2 + 9.5 + 1 - 3) / 4 = 2.375.
    const std::vector<Case> cases = {
        // The mandibular example: 9.5 mm above at 10 mm is past the threshold; every other node is
        // then clamped into +-0.2 x its distance from the new front.
        {"mandibular, neighbour before 9.5 above",
         false,
         {outerLow, neighbour(-1, 9.5), front, near, outerHigh},
         {2, 3.9308357882501612, 2.375, 1.0054654075197662, -2.7392570330400883}},
        {"mandibular, neighbour after 9.5 above",
         false,
         {outerLow, v(-6, -2, 1), front, neighbour(1, 9.5), outerHigh},
         {2, 1.0054654075197662, 2.375, 3.9308357882501612, -2.7392570330400883}},
        // Just under the threshold: the front stays, the neighbour is clamped to 0.2 x 10 mm.
        {"mandibular, neighbour 8.9 above", false, {outerLow, neighbour(-1, 8.9), front, near, outerHigh}, {2, 2, 0, 1, -3}},
        // Only a neighbour above counts for the mandible.
        {"mandibular, neighbour 9.5 below", false, {outerLow, neighbour(-1, -9.5), front, near, outerHigh}, {2, -2, 0, 1, -3}},
        // The comparison is the same for the maxilla: a neighbour above always replaces the front.
        {"maxillary, neighbour 9.5 above",
         true,
         {outerLow, neighbour(-1, 9.5), front, near, outerHigh},
         {2, 3.9308357882501612, 2.375, 1.0054654075197662, -2.7392570330400883}},
        // A maxillary front 9.5 mm above one neighbour but not 9 mm above the other is replaced.
        {"maxillary, front above one neighbour only",
         true,
         {outerLow, neighbour(-1, -9.5), front, near, outerHigh},
         {2, -3.9308357882501612, -2.375, -0.8731261704124409, -3}},
        // 9.5 mm above both neighbours at 10 mm: kept; the neighbours are clamped to -2.
        {"maxillary, front above both neighbours",
         true,
         {v(-20, 10, -10), neighbour(-1, -9.5), front, neighbour(1, -9.5), v(20, 10, -12)},
         {-5.385164807134505, -2, 0, -2, -5.546169849544819}},
        // The maxillary example: all at one height; the mean of the others is that height.
        {"maxillary, one height", true, {v(-20, 10, 4), v(-6, -2, 4), v(0, -5, 4), v(6, -2, 4), v(20, 10, 4)}, {4, 4, 4, 4, 4}},
        // A front node at an end has one neighbour only: (9.5 + 1 - 3) / 3 = 2.5.
        {"mandibular, front first", false, {front, neighbour(1, 9.5), v(10, 3, 1), outerHigh}, {2.5, 4.0329709716755895, 1, -2.6195702944680823}},
        {"maxillary, front last", true, {outerLow, v(-10, 3, -1), neighbour(-1, -9.5), front}, {2, -1, -2, 0}},
    };
    for (const Case& c : cases) {
        CPRCurvedPath curve(c.nodes);
        ArchCurve(&curve).normalizeZToothPathMaxillary(c.maxillary);
        ASSERT_EQ(curve.nodeCount(), int(c.nodes.size())) << c.name;
        for (size_t i = 0; i < c.nodes.size(); ++i) {
            EXPECT_DOUBLE_EQ(curve.nodes()[i].x, c.nodes[i].x) << c.name << ", node " << i;
            EXPECT_DOUBLE_EQ(curve.nodes()[i].y, c.nodes[i].y) << c.name << ", node " << i;
            EXPECT_NEAR(curve.nodes()[i].z, c.z[i], 1e-12) << c.name << ", node " << i;
        }
    }
}

// ---- Extension ----

TEST(ToothArchCurveTest, ExtensionReachesSixtyFiveMillimetresWithClampedDirections) {
    // A shallow curve from x = -20 to 20: the start tangent points along +x (and up in z), so the
    // outward direction (-1, ~0, -z) is clamped to x = -0.15 and raised to y = 0.8 before it is
    // normalised; the end likewise to (0.15, 0.8, +z).
    CPRCurvedPath curve({v(-20, -5, -4), v(0, -6, 0), v(20, -5, 4)});
    const CPRCurvedPathMXAdd add(&curve);
    const double length = curve.bezierPath().length();
    const double front = add.closestRelativePositionFromPoint(v(0, -6, 0), 0.02);
    const N3Vector startTangent = curve.bezierPath().tangentAtRelativePosition(0.0);
    ArchCurve(&curve).extandToothCurvedPath();
    ASSERT_EQ(curve.nodeCount(), 5);

    const N3Vector startMove = N3VectorSubtract(curve.nodes().front(), v(-20, -5, -4));
    EXPECT_NEAR(N3VectorLength(startMove), 65.0 - length * front, 1e-9);
    const N3Vector startDirection = N3VectorNormalize(v(-0.15, 0.8, -startTangent.z));
    expectVector(N3VectorNormalize(startMove), startDirection, 1e-9, "start direction");
    EXPECT_LT(startMove.z, 0.0);

    const N3Vector endMove = N3VectorSubtract(curve.nodes().back(), v(20, -5, 4));
    EXPECT_NEAR(N3VectorLength(endMove), 65.0 - length * (1.0 - front), 1e-9);
    EXPECT_NEAR(endMove.x / endMove.y, 0.15 / 0.8, 1e-9);
    EXPECT_GT(endMove.z, 0.0);
    // The old nodes stay in their order between the new ends.
    expectSameNodes({curve.nodes()[1], curve.nodes()[2], curve.nodes()[3]}, {v(-20, -5, -4), v(0, -6, 0), v(20, -5, 4)}, 0.0,
                    "old nodes");

    // A flared arch whose ends turn back toward the midline: the outward directions point toward
    // the midline in x and are clamped to x = 0, straight back along +y.
    CPRCurvedPath flared({v(-10, 20, 1), v(-20, 5, 1), v(0, 0, 1), v(20, 5, 1), v(10, 20, 1)});
    ArchCurve(&flared).extandToothCurvedPath();
    ASSERT_EQ(flared.nodeCount(), 7);
    const N3Vector flaredStart = N3VectorSubtract(flared.nodes().front(), v(-10, 20, 1));
    const N3Vector flaredEnd = N3VectorSubtract(flared.nodes().back(), v(10, 20, 1));
    EXPECT_NEAR(flaredStart.x, 0.0, 1e-12);
    EXPECT_NEAR(flaredEnd.x, 0.0, 1e-12);
    EXPECT_GT(flaredStart.y, 10.0);
    EXPECT_GT(flaredEnd.y, 10.0);
}

TEST(ToothArchCurveTest, ExtensionOnlyOnSidesShorterThanSixtyFiveMillimetres) {
    struct Case {
        const char* name;
        std::vector<N3Vector> nodes;
        bool start, end;
    };
    const std::vector<Case> cases = {
        {"both short", {v(-20, 10, 0), v(0, 0, 0), v(20, 10, 0)}, true, true},
        {"start long", {v(-80, 10, 0), v(-40, 2, 0), v(0, 0, 0), v(20, 10, 0)}, false, true},
        {"end long", {v(-20, 10, 0), v(0, 0, 0), v(40, 2, 0), v(80, 10, 0)}, true, false},
        {"both long", {v(-80, 10, 0), v(-40, 2, 0), v(0, 0, 0), v(40, 2, 0), v(80, 10, 0)}, false, false},
        // 64.98 mm and 65.02 mm on each side of the front node.
        {"both just short", straightUserCurve(32.49)->nodes(), true, true},
        {"both just long", straightUserCurve(32.51)->nodes(), false, false},
    };
    for (const Case& c : cases) {
        CPRCurvedPath curve(c.nodes);
        ArchCurve(&curve).extandToothCurvedPath();
        const int added = int(c.start) + int(c.end);
        ASSERT_EQ(curve.nodeCount(), int(c.nodes.size()) + added) << c.name;
        const int offset = c.start ? 1 : 0;
        for (size_t i = 0; i < c.nodes.size(); ++i)
            expectVector(curve.nodes()[i + size_t(offset)], c.nodes[i], 0.0, std::string(c.name) + " old node");
    }
}

// ---- The user curve ----

TEST(ToothArchCurveTest, UserCurveFollowsTheArchWhateverThePickingOrder) {
    for (const Arch& arch : arches()) {
        const std::vector<N3Vector> points = picks(arch, kSevenPicks);
        std::vector<N3Vector> backwards(points.rbegin(), points.rend());
        const std::vector<N3Vector> shuffled = {points[3], points[0], points[6], points[1], points[5], points[2], points[4]};
        const std::vector<N3Vector> endsFirst = {points[0], points[6], points[3], points[1], points[5], points[4], points[2]};
        MX3DTeeth teeth;
        teeth.isMaxillary = arch.maxillary;
        const std::unique_ptr<CPRCurvedPath> reference = userCurve(points, teeth);
        ASSERT_TRUE(teeth.userCurvedPath) << arch.name;
        EXPECT_NE(teeth.userCurvedPath.get(), reference.get()) << arch.name;
        expectSameNodes(teeth.userCurvedPath->nodes(), reference->nodes(), 0.0, std::string(arch.name) + " stored copy");
        for (const auto& order : {backwards, shuffled, endsFirst}) {
            MX3DTeeth other;
            other.isMaxillary = arch.maxillary;
            expectSameNodes(userCurve(order, other)->nodes(), reference->nodes(), 1e-9, arch.name);
        }
    }
}

TEST(ToothArchCurveTest, UserCurveOfRealArches) {
    struct Case {
        size_t arch;
        std::vector<double> ts;
    };
    const std::vector<Case> cases = {
        {0, kSevenPicks}, {1, kSevenPicks}, {2, kSevenPicks}, {3, kSevenPicks},
        {0, {-0.5, 0.0, 0.5}}, {2, {-0.7, -0.1, 0.6}}, {3, {-0.9, -0.4, 0.1, 0.5, 0.95}},
    };
    for (const Case& c : cases) {
        const Arch& arch = arches()[c.arch];
        const std::string name = std::string(arch.name) + " with " + std::to_string(c.ts.size()) + " points";
        const std::vector<N3Vector> points = picks(arch, c.ts);
        MX3DTeeth teeth;
        teeth.isMaxillary = arch.maxillary;
        const std::unique_ptr<CPRCurvedPath> curve = userCurve(points, teeth);
        const std::vector<N3Vector>& nodes = curve->nodes();
        // The picked points, in arch order, with one added node at each end (the arches are short
        // of 65 mm on both sides of the front).
        ASSERT_EQ(nodes.size(), points.size() + 2) << name;
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(nodes[i + 1].x, points[i].x, 1e-12) << name;
            EXPECT_NEAR(nodes[i + 1].y, points[i].y, 1e-12) << name;
        }
        EXPECT_LE(nodes.front().x, nodes.back().x) << name;
        // The front node keeps a node on either side and stays the front.
        const ArchCurve archCurve(curve.get());
        EXPECT_TRUE(archCurve.checkToothPathMostFrontNodeIsValid()) << name;
        // Every picked node ends within the band around the front node's z.
        const N3Vector front = nodes[size_t(archCurve.indexOfMostFrontNode())];
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_LE(std::fabs(nodes[i + 1].z - front.z), 0.2 * N3VectorDistance(points[i], front) + 1e-9) << name;
        // About 65 mm of curve on each side of the front node.
        const double position = CPRCurvedPathMXAdd(curve.get()).closestRelativePositionFromPoint(front, 0.001);
        EXPECT_NEAR(arcLength(*curve, 0.0, position), 65.0, 1.5) << name;
        EXPECT_NEAR(arcLength(*curve, position, 1.0), 65.0, 1.5) << name;
    }
}

TEST(ToothArchCurveTest, InvalidPathsLeaveNoCurve) {
    const Arch& arch = arches()[1];
    struct Case {
        const char* name;
        std::vector<N3Vector> points;
    };
    const std::vector<Case> cases = {
        {"no point", {}},
        {"one point", picks(arch, {0.0})},
        {"two points", picks(arch, {-0.5, 0.4})},
        // The most anterior point is the outermost one after ordering.
        {"front first", picks(arch, {0.0, 0.4, 0.8})},
        {"front last", picks(arch, {-0.9, -0.5, -0.05})},
    };
    for (const Case& c : cases) {
        MX3DTeeth teeth;
        auto previous = std::make_unique<CPRCurvedPath>(std::vector<N3Vector>{v(1, 2, 3), v(4, 5, 6)});
        const CPRCurvedPath* kept = previous.get();
        teeth.userCurvedPath = std::move(previous);
        const std::unique_ptr<CPRCurvedPath> curve = userCurve(c.points, teeth);
        EXPECT_EQ(curve->nodeCount(), 0) << c.name;
        EXPECT_EQ(teeth.userCurvedPath.get(), kept) << c.name;
        EXPECT_EQ(teeth.userCurvedPath->nodeCount(), 2) << c.name;
    }
}

// ---- The 15-node curve ----

TEST(ToothArchCurveTest, AutoScaleFromTheArcBetweenTheFrontNeighbours) {
    struct Case {
        const char* name;
        bool maxillary;
        double arc;
        double autoScale;
    };
    const std::vector<Case> cases = {
        {"maxillary standard", true, 39.64, 1.05},
        {"maxillary wide: clamped", true, 80.0, 1.68},
        {"maxillary narrow: clamped", true, 10.0, 0.63},
        {"maxillary at the upper clamp", true, 39.64 * 1.6, 1.68},
        {"maxillary just under the upper clamp", true, 39.64 * 1.55, 1.05 * 1.55},
        {"maxillary just over the lower clamp", true, 39.64 * 0.65, 1.05 * 0.65},
        {"mandibular standard", false, 33.66, 1.05},
        {"mandibular 1.2", false, 33.66 * 1.2, 1.26},
        {"mandibular with the maxillary arc", false, 39.64, 1.05 * 39.64 / 33.66},
    };
    for (const Case& c : cases) {
        for (const bool automatic : {true, false}) {
            MX3DTeeth teeth;
            teeth.isMaxillary = c.maxillary;
            teeth.isScaleAuto = automatic;
            teeth.scale = 0.8;
            teeth.userCurvedPath = straightUserCurve(c.arc / 2.0);
            toothCurve(teeth);
            // Whatever the scale mode, autoScale follows the arc.
            EXPECT_NEAR(teeth.autoScale, c.autoScale, 1e-6) << c.name << (automatic ? " auto" : " manual");
        }
    }
}

TEST(ToothArchCurveTest, NodesSpacedByTheScaledWidthsAndTheGap) {
    // A long straight curve (arc 100 mm between the front's neighbours: ratio clamped to 1.6, so
    // autoScale 1.68): node 7 at the front, then every node one scaled width plus the gap farther.
    struct Case {
        const char* name;
        bool maxillary, automatic;
        double scale, gap, spacing;
    };
    const std::vector<Case> cases = {
        {"maxillary, manual 1.05: standard widths", true, false, 1.05, 0.0, 1.0},
        {"mandibular, manual 1.05 with a gap", false, false, 1.05, 0.5, 1.0},
        {"maxillary, manual 1.26", true, false, 1.26, 0.0, 1.2},
        {"mandibular, automatic", false, true, 0.7, 0.25, 1.6},
        {"maxillary, automatic with a gap", true, true, 1.0, 1.0, 1.6},
    };
    for (const Case& c : cases) {
        MX3DTeeth teeth;
        teeth.isMaxillary = c.maxillary;
        teeth.isScaleAuto = c.automatic;
        teeth.scale = c.scale;
        teeth.interProximalOffset = c.gap;
        teeth.userCurvedPath = straightUserCurve(50.0, 7.0);
        const std::unique_ptr<CPRCurvedPath> curve = toothCurve(teeth);
        EXPECT_NEAR(teeth.autoScale, 1.68, 1e-9) << c.name;
        const std::vector<N3Vector>& nodes = curve->nodes();
        ASSERT_EQ(nodes.size(), 15u) << c.name;
        // The z offset: 2 mm toward the occlusal plane, up for the maxilla, down for the mandible.
        expectVector(nodes[7], v(0, 0, c.maxillary ? 9.0 : 5.0), 1e-6, c.name);
        double low = 0.0, high = 0.0;
        for (int p = 1; p <= 7; ++p) {
            const double step = Shapes::widthForToothIndex(p - 1, c.maxillary) * c.spacing + c.gap;
            low -= step;
            high += step;
            EXPECT_NEAR(nodes[size_t(7 - p)].x, low, 1e-3) << c.name << ", position " << p;
            EXPECT_NEAR(nodes[size_t(7 + p)].x, high, 1e-3) << c.name << ", position " << p;
        }
    }
}

TEST(ToothArchCurveTest, FifteenNodesOnRealArches) {
    // Offsets per case: x, y, z; smoothing. Node 7 is the front node of the user curve smoothed and
    // moved by (x, y, z + 2) for the maxilla and (x, -y, -(z + 2)) for the mandible.
    struct Case {
        size_t arch;
        double x, y, z, smooth;
        std::vector<double> ts;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 0, 0, kSevenPicks},       {1, 1.5, -2.0, 3.0, 0, kSevenPicks},
        {2, -2.0, 1.0, 0.5, 0, kSevenPicks}, {3, 0.5, 2.5, -1.0, 0, kSevenPicks},
        {1, 0, 0, 0, 0.8, kSevenPicks},      {3, 0, 0, 0, 0.5, {-0.9, -0.3, 0.05, 0.4, 0.8}},
        {2, 0, 0, 0, 0, {-0.6, 0.0, 0.5}},
    };
    for (const Case& c : cases) {
        const Arch& arch = arches()[c.arch];
        const std::string name = std::string(arch.name) + " x" + std::to_string(c.x) + " y" + std::to_string(c.y) + " z" +
                                 std::to_string(c.z) + " smooth" + std::to_string(c.smooth);
        MX3DTeeth teeth;
        teeth.isMaxillary = arch.maxillary;
        teeth.xOffset = c.x;
        teeth.yOffset = c.y;
        teeth.zOffset = c.z;
        teeth.smoothZCoefficient = c.smooth;
        userCurve(picks(arch, c.ts), teeth);
        ASSERT_TRUE(teeth.userCurvedPath) << name;

        CPRCurvedPath smoothed(*teeth.userCurvedPath);
        CPRCurvedPathMXAdd(&smoothed).mx_laplacianSmoothZWithCoefficient(c.smooth);
        const double sign = arch.maxillary ? 1.0 : -1.0;
        const N3Vector front = N3VectorAdd(ArchCurve(&smoothed).mx_mostFrontNode(), v(c.x, sign * c.y, sign * (c.z + 2.0)));

        const std::unique_ptr<CPRCurvedPath> curve = toothCurve(teeth);
        const std::vector<N3Vector>& nodes = curve->nodes();
        ASSERT_EQ(nodes.size(), 15u) << name;
        expectVector(nodes[7], front, 1e-9, name + ", node 7");
        EXPECT_LE(nodes.front().x, nodes.back().x) << name;
        // The start side lies toward smaller x, and every node one scaled tooth width from the one
        // before: the chord is a little shorter than the arc. The front node's own position along
        // the curve is known to 1 % of the curve's length, so nodes 6 and 8 are one central
        // incisor apart from each other but only about one from node 7.
        const double spacing = teeth.autoScale / 1.05;
        EXPECT_GE(teeth.autoScale, 0.63) << name;
        EXPECT_LE(teeth.autoScale, 1.68) << name;
        const double central = Shapes::widthForToothIndex(0, arch.maxillary) * spacing;
        EXPECT_LE(N3VectorDistance(nodes[6], nodes[8]), 2.0 * central + 1e-6) << name;
        EXPECT_GE(N3VectorDistance(nodes[6], nodes[8]), 0.95 * 2.0 * central) << name;
        for (const int side : {-1, 1}) EXPECT_NEAR(N3VectorDistance(nodes[size_t(7 + side)], nodes[7]), central, 0.8) << name;
        for (int p = 2; p <= 7; ++p) {
            const double width = Shapes::widthForToothIndex(p - 1, arch.maxillary) * spacing;
            for (const int side : {-1, 1}) {
                const double chord = N3VectorDistance(nodes[size_t(7 + side * p)], nodes[size_t(7 + side * (p - 1))]);
                EXPECT_LE(chord, width + 1e-6) << name << ", position " << p << " side " << side;
                EXPECT_GE(chord, 0.97 * width) << name << ", position " << p << " side " << side;
            }
        }
        EXPECT_LT(nodes[6].x, nodes[7].x) << name;
        EXPECT_GT(nodes[8].x, nodes[7].x) << name;
        // The user curve is left as it was: the build works on a copy.
        EXPECT_GT(teeth.userCurvedPath->nodeCount(), 0) << name;
    }
}

TEST(ToothArchCurveTest, FifteenNodesFromEmptyOrFrontFirstCurves) {
    MX3DTeeth teeth;
    teeth.autoScale = 1.3;
    teeth.speeOffset = 2.0;
    teeth.xTilt = 10.0;
    teeth.xOffsetsDictionary[QStringLiteral("13")] = 1.0;
    CPRCurvedPath curve;
    ArchCurve(&curve).mx_build15NodesToothCurvedPathWithMxTeeth(teeth);
    EXPECT_EQ(curve.nodeCount(), 0);
    EXPECT_EQ(teeth.autoScale, 1.3);

    // A curve whose front node is its first node (the user curve never is one) still gives 15
    // nodes around it, the start side running on past the curve's start.
    CPRCurvedPath frontFirst({v(0, 0, 0), v(10, 2, 0), v(20, 6, 0), v(30, 12, 0), v(40, 20, 0)});
    MX3DTeeth plain;
    ArchCurve(&frontFirst).mx_build15NodesToothCurvedPathWithMxTeeth(plain);
    ASSERT_EQ(frontFirst.nodeCount(), 15);
    expectVector(frontFirst.nodes()[7], v(0, 0, 2), 1e-12, "front first");
    EXPECT_LT(frontFirst.nodes()[0].x, -20.0);
    EXPECT_GE(plain.autoScale, 0.63);
}

// ---- Shape settings ----

// The 15-node curve of a symmetric maxillary arch at the origin, without shape settings.
std::unique_ptr<CPRCurvedPath> symmetricToothCurve(bool maxillary = true) {
    MX3DTeeth teeth;
    teeth.isMaxillary = maxillary;
    userCurve(picks(arches()[0], {-0.8, -0.4, 0.0, 0.4, 0.8}), teeth);
    return toothCurve(teeth);
}

// The arch's axis: the line through node 7 and the midpoint of nodes 2 and 12.
N3Line axisOf(const std::vector<N3Vector>& nodes) {
    return N3LineMakeFromPoints(nodes[7], MXGeometry::vectorBetween(nodes[2], nodes[12]));
}

// The distance of each node from an axis (by default the nodes' own).
std::vector<double> axisDistances(const std::vector<N3Vector>& nodes, const N3Line& axis) {
    std::vector<double> out;
    for (const N3Vector& node : nodes) out.push_back(N3VectorDistanceToLine(node, axis));
    return out;
}
std::vector<double> axisDistances(const std::vector<N3Vector>& nodes) { return axisDistances(nodes, axisOf(nodes)); }

TEST(ToothArchCurveTest, EachXOffsetKeyMovesItsNodeSideways) {
    const std::unique_ptr<CPRCurvedPath> base = symmetricToothCurve();
    ASSERT_EQ(base->nodeCount(), 15);
    const std::vector<N3Vector> before = base->nodes();
    const N3Line axis = axisOf(before);
    const std::vector<double> distances = axisDistances(before, axis);
    struct Case {
        const char* key;
        int node;
    };
    const std::vector<Case> cases = {{"0", 7},   {"11", 6},  {"12", 5},  {"13", 4},  {"14", 3},
                                     {"15", 2},  {"16", 1},  {"17", 0},  {"21", 8},  {"22", 9},
                                     {"23", 10}, {"24", 11}, {"25", 12}, {"26", 13}, {"27", 14}};
    for (const Case& c : cases) {
        for (const double value : {1.5, -0.75}) {
            CPRCurvedPath curve(*base);
            MX3DTeeth teeth;
            teeth.xOffsetsDictionary[QString::fromLatin1(c.key)] = value;
            ArchCurve(&curve).applyShapeSeetingsWithMxTeeth(teeth);
            const std::string name = std::string(c.key) + " = " + std::to_string(value);
            ASSERT_EQ(curve.nodeCount(), 15) << name;
            for (int i = 0; i < 15; ++i) {
                const N3Vector move = N3VectorSubtract(curve.nodes()[size_t(i)], before[size_t(i)]);
                if (i != c.node) {
                    expectVector(move, v(0, 0, 0), 0.0, name + ", node " + std::to_string(i));
                    continue;
                }
                // Horizontal, across the curve, by the value; toward +x for a positive value on
                // either side, the midline node forward (toward smaller y).
                EXPECT_NEAR(N3VectorLength(move), std::fabs(value), 1e-6) << name;
                EXPECT_EQ(move.z, 0.0) << name;
                const N3Vector tangent = base->bezierPath().tangentAtRelativePosition(
                    CPRCurvedPathMXAdd(base.get()).closestRelativePositionFromPoint(before[size_t(i)], 0.001));
                EXPECT_NEAR(N3VectorDotProduct(move, tangent), 0.0, 0.05 * std::fabs(value)) << name;
                if (c.node == 7) {
                    EXPECT_NEAR(move.y, -value, 1e-3) << name;
                } else {
                    EXPECT_GT(move.x * value, 0.0) << name;
                    // The low-x side comes toward the axis, the high-x side goes away from it.
                    const double change = axisDistances(curve.nodes(), axis)[size_t(i)] - distances[size_t(i)];
                    EXPECT_GT((c.node < 7 ? -change : change) * value, 0.0) << name;
                    // At the molars the curve runs along the axis: the whole move is across it.
                    if (c.node <= 1 || c.node >= 13) {
                        EXPECT_NEAR(c.node < 7 ? -change : change, value, 0.1 * std::fabs(value)) << name;
                    }
                }
            }
        }
    }
}

TEST(ToothArchCurveTest, XOffsetsOfZeroOrMissingLeaveTheNodes) {
    const std::unique_ptr<CPRCurvedPath> base = symmetricToothCurve();
    for (const bool zeros : {true, false}) {
        CPRCurvedPath curve(*base);
        MX3DTeeth teeth;
        if (!zeros) teeth.xOffsetsDictionary.clear();
        ArchCurve(&curve).applyShapeSeetingsWithMxTeeth(teeth);
        expectSameNodes(curve.nodes(), base->nodes(), 0.0, zeros ? "zeros" : "missing");
    }
}

TEST(ToothArchCurveTest, PairOfXOffsetsOnASymmetricArch) {
    // "13" and "23" at 1.0: node 4 comes 1 mm toward the midline, node 10 goes 1 mm away from it;
    // both shift about 1 mm toward +x.
    const std::unique_ptr<CPRCurvedPath> base = symmetricToothCurve();
    CPRCurvedPath curve(*base);
    MX3DTeeth teeth;
    teeth.xOffsetsDictionary[QStringLiteral("13")] = 1.0;
    teeth.xOffsetsDictionary[QStringLiteral("23")] = 1.0;
    ArchCurve(&curve).applyShapeSeetingsWithMxTeeth(teeth);
    const N3Line axis = axisOf(base->nodes());
    const std::vector<double> before = axisDistances(base->nodes(), axis), after = axisDistances(curve.nodes(), axis);
    EXPECT_NEAR(N3VectorDistance(curve.nodes()[4], base->nodes()[4]), 1.0, 1e-6);
    EXPECT_NEAR(N3VectorDistance(curve.nodes()[10], base->nodes()[10]), 1.0, 1e-6);
    EXPECT_LT(after[4] - before[4], -0.5);
    EXPECT_GT(after[10] - before[10], 0.5);
    EXPECT_GT(curve.nodes()[4].x - base->nodes()[4].x, 0.5);
    EXPECT_GT(curve.nodes()[10].x - base->nodes()[10].x, 0.5);
    // Mirrored places, so the moves mirror each other across the axis: the same in x (both toward
    // +x), opposite in y, the same amount toward and away from the axis.
    EXPECT_NEAR(after[4] - before[4], -(after[10] - before[10]), 1e-3);
    EXPECT_NEAR(curve.nodes()[4].x - base->nodes()[4].x, curve.nodes()[10].x - base->nodes()[10].x, 1e-3);
    EXPECT_NEAR(curve.nodes()[4].y - base->nodes()[4].y, -(curve.nodes()[10].y - base->nodes()[10].y), 1e-3);
}

TEST(ToothArchCurveTest, CurveOfSpeeRaisesOrLowersThePosteriorContacts) {
    const std::vector<double> parts = {0, 0.5, 1, 1, 0.5, 0, 0, 0, 0, 0, 0.5, 1, 1, 0.5, 0};
    struct Case {
        const char* name;
        bool maxillary;
        double spee, sign;
    };
    const std::vector<Case> cases = {
        {"maxillary 2", true, 2.0, 1.0},      {"mandibular 2", false, 2.0, -1.0},
        {"maxillary -1.5", true, -1.5, 1.0},  {"mandibular -1.5", false, -1.5, -1.0},
        {"none", true, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<CPRCurvedPath> base = symmetricToothCurve(c.maxillary);
        CPRCurvedPath curve(*base);
        MX3DTeeth teeth;
        teeth.isMaxillary = c.maxillary;
        teeth.speeOffset = c.spee;
        ArchCurve(&curve).applySpeeSeetingsWithMxTeeth(teeth);
        ASSERT_EQ(curve.nodeCount(), 15) << c.name;
        for (size_t i = 0; i < 15; ++i) {
            N3Vector expected = base->nodes()[i];
            expected.z += c.sign * c.spee * parts[i];
            expectVector(curve.nodes()[i], expected, 1e-12, std::string(c.name) + ", node " + std::to_string(i));
        }
    }
}

TEST(ToothArchCurveTest, TiltsTurnTheNodesAboutTheirCentre) {
    const std::unique_ptr<CPRCurvedPath> base = symmetricToothCurve();
    const std::vector<N3Vector> nodes = base->nodes();
    struct Case {
        const char* name;
        double x, y;
    };
    const std::vector<Case> cases = {{"none", 0, 0}, {"x 10", 10, 0}, {"y -7", 0, -7}, {"x 5, y 12", 5, 12}};
    for (const Case& c : cases) {
        CPRCurvedPath curve(*base);
        // A path changed on its own is rebuilt from the nodes even without a tilt.
        curve.bezierPath().applyAffineTransform(N3AffineTransformMakeTranslation(0, 0, 30));
        ArchCurve(&curve).rotateCurvedPathWithAngleX(c.x, c.y);
        std::vector<N3Vector> expected = nodes;
        MXGeometry::rotatedNodes(expected, c.x, c.y);
        expectSameNodes(curve.nodes(), expected, 1e-9, c.name);
        expectVector(curve.bezierPath().vectorAtStart(), curve.nodes().front(), 1e-9, c.name);
    }
    // A positive x tilt raises the molars (large y) against the incisors; a positive y tilt lowers
    // the high-x side.
    CPRCurvedPath tiltX(*base), tiltY(*base);
    ArchCurve(&tiltX).rotateCurvedPathWithAngleX(10, 0);
    ArchCurve(&tiltY).rotateCurvedPathWithAngleX(0, 10);
    EXPECT_GT(tiltX.nodes()[0].z - tiltX.nodes()[7].z, nodes[0].z - nodes[7].z + 1.0);
    EXPECT_LT(tiltY.nodes()[14].z - tiltY.nodes()[0].z, nodes[14].z - nodes[0].z - 1.0);
    // A half turn about y swaps the sides: the nodes are reversed to run with ascending x again.
    CPRCurvedPath turned(*base);
    ArchCurve(&turned).rotateCurvedPathWithAngleX(0, 180);
    std::vector<N3Vector> expected = nodes;
    MXGeometry::rotatedNodes(expected, 0, 180);
    std::reverse(expected.begin(), expected.end());
    expectSameNodes(turned.nodes(), expected, 1e-9, "half turn");
    EXPECT_LE(turned.nodes().front().x, turned.nodes().back().x);
}

TEST(ToothArchCurveTest, ShapeSettingsAreAppliedAtTheEndOfTheBuild) {
    // The build with settings is the build without them followed by the X offsets, the curve of
    // Spee and the tilts, in that order.
    const Arch& arch = arches()[2];
    MX3DTeeth plain;
    plain.isMaxillary = arch.maxillary;
    userCurve(picks(arch, kSevenPicks), plain);
    const std::unique_ptr<CPRCurvedPath> expected = toothCurve(plain);

    MX3DTeeth shaped;
    shaped.isMaxillary = arch.maxillary;
    shaped.userCurvedPath = plain.userCurvedPath->copy();
    shaped.xOffsetsDictionary[QStringLiteral("14")] = 1.2;
    shaped.xOffsetsDictionary[QStringLiteral("26")] = -0.6;
    shaped.xOffsetsDictionary[QStringLiteral("0")] = 0.4;
    shaped.speeOffset = 1.5;
    shaped.xTilt = 4.0;
    shaped.yTilt = -3.0;
    const std::unique_ptr<CPRCurvedPath> curve = toothCurve(shaped);

    ArchCurve steps(expected.get());
    steps.applyShapeSeetingsWithMxTeeth(shaped);
    steps.applySpeeSeetingsWithMxTeeth(shaped);
    steps.rotateCurvedPathWithAngleX(4.0, -3.0);
    expectSameNodes(curve->nodes(), expected->nodes(), 1e-9, "shaped build");
}

// ---- Symmetrical X offsets ----

// A hand-made symmetric 15-node curve about x = 3 (front at y = -20), node i and 14 - i mirrored.
std::vector<N3Vector> mirroredNodes() {
    std::vector<N3Vector> nodes(15);
    const double xs[7] = {24, 23, 21, 18, 14, 9.5, 4.5};
    const double ys[7] = {22, 13, 5, -3, -10, -15, -18.5};
    for (int i = 0; i < 7; ++i) {
        nodes[size_t(i)] = v(3 - xs[i], ys[i], 1.0);
        nodes[size_t(14 - i)] = v(3 + xs[i], ys[i], 1.0);
    }
    nodes[7] = v(3, -20, 1.0);
    return nodes;
}

QVariantMap userOffsets() {
    QVariantMap offsets;
    offsets[QStringLiteral("0")] = 0.7;
    for (int p = 1; p <= 7; ++p) {
        offsets[QString::asprintf("1%i", p)] = 0.1 * p;
        offsets[QString::asprintf("2%i", p)] = -0.3;
    }
    return offsets;
}

TEST(ToothArchCurveTest, SymmetricalOffsetsFromTheDistancesToTheAxis) {
    // Offsets of 0 on a curve without offsets: the values are the corrections themselves.
    {
        CPRCurvedPath curve(mirroredNodes());
        MX3DTeeth teeth;
        teeth.xOffsetsDictionary[QStringLiteral("0")] = 0.7;
        ArchCurve(&curve).mx_computeXOffsetsForMXTeeth(teeth);
        for (int p = 1; p <= 7; ++p) {
            EXPECT_NEAR(teeth.xOffsetsDictionary.value(QString::asprintf("1%i", p)).toDouble(), 0.0, 1e-12) << p;
            EXPECT_NEAR(teeth.xOffsetsDictionary.value(QString::asprintf("2%i", p)).toDouble(), 0.0, 1e-12) << p;
        }
        EXPECT_EQ(teeth.xOffsetsDictionary.value(QStringLiteral("0")).toDouble(), 0.7);
    }
    // Node 1 4 mm from the axis, node 13 2 mm: 1.0 under "16" and "26", the rest 0.
    {
        std::vector<N3Vector> nodes = mirroredNodes();
        nodes[1].x = 3 - 4;
        nodes[13].x = 3 + 2;
        CPRCurvedPath curve(nodes);
        MX3DTeeth teeth;
        ArchCurve(&curve).mx_computeXOffsetsForMXTeeth(teeth);
        for (int p = 1; p <= 7; ++p) {
            const double expected = p == 6 ? 1.0 : 0.0;
            EXPECT_NEAR(teeth.xOffsetsDictionary.value(QString::asprintf("1%i", p)).toDouble(), expected, 1e-12) << p;
            EXPECT_NEAR(teeth.xOffsetsDictionary.value(QString::asprintf("2%i", p)).toDouble(), expected, 1e-12) << p;
        }
    }
    // Other node counts leave the dictionary as it was.
    for (const int count : {0, 3, 14, 16}) {
        std::vector<N3Vector> nodes = mirroredNodes();
        nodes.resize(size_t(count), v(40, 40, 0));
        if (count == 16) nodes.back() = v(30, 31, 1);
        CPRCurvedPath curve(nodes);
        MX3DTeeth teeth;
        teeth.xOffsetsDictionary = userOffsets();
        teeth.xOffsetsDictionary[QStringLiteral("extra")] = 9;
        const QVariantMap before = teeth.xOffsetsDictionary;
        ArchCurve(&curve).mx_computeXOffsetsForMXTeeth(teeth);
        EXPECT_EQ(teeth.xOffsetsDictionary, before) << count;
    }
}

// The differences of the distances from the axis of nodes i and 14 - i, i = 0 to 6.
std::vector<double> asymmetry(const std::vector<N3Vector>& nodes) {
    const std::vector<double> distances = axisDistances(nodes);
    std::vector<double> out;
    for (size_t i = 0; i < 7; ++i) out.push_back(distances[i] - distances[14 - i]);
    return out;
}

// "Make symmetrical" as the tooth window does it: the symmetrical offsets computed on the arch's
// current curve, then the arch rebuilt. Answers the asymmetry of the rebuilt curve.
std::vector<double> makeSymmetrical(MX3DTeeth& teeth) {
    const std::unique_ptr<CPRCurvedPath> current = toothCurve(teeth);
    ArchCurve(current.get()).mx_computeXOffsetsForMXTeeth(teeth);
    return asymmetry(toothCurve(teeth)->nodes());
}

TEST(ToothArchCurveTest, SymmetricalOffsetsAddToTheOffsetsInForce) {
    // The curve carries the offsets in force, so the computed correction is added to them: the
    // arch comes out symmetric whatever offsets were there, and their mirrored part stays. Each
    // node moves along the curve's horizontal normal, which near the incisors runs partly along
    // the axis, so one computation evens out the molars and premolars and narrows the difference
    // of the incisors; computing again narrows it further (it must never undo the last one).
    const Arch symmetricMaxilla = arches()[0];
    const Arch symmetricMandible = {"symmetric mandibular, moved", false, 25.0, 36.0, 0.0, v(-7.0, 21.0, -30.0), 0.0, 0.0};
    const std::vector<double> symmetricPicks = {-0.95, -0.6, -0.3, 0.0, 0.3, 0.6, 0.95};
    struct ArchCase {
        Arch arch;
        std::vector<double> ts;
    };
    const std::vector<ArchCase> archCases = {{symmetricMaxilla, symmetricPicks},
                                             {symmetricMandible, symmetricPicks},
                                             {arches()[1], kSevenPicks},
                                             {arches()[3], kSevenPicks}};
    QVariantMap mirrored;
    mirrored[QStringLiteral("13")] = 2.0;
    mirrored[QStringLiteral("23")] = -2.0;
    QVariantMap shifted;
    shifted[QStringLiteral("16")] = 1.5;
    shifted[QStringLiteral("26")] = 0.5;
    shifted[QStringLiteral("14")] = -1.0;
    shifted[QStringLiteral("24")] = -1.0;
    QVariantMap allOne;
    for (int p = 1; p <= 7; ++p) allOne[QString::asprintf("1%i", p)] = allOne[QString::asprintf("2%i", p)] = 1.0;
    const std::vector<std::pair<const char*, QVariantMap>> offsetCases = {
        {"none", {}}, {"user offsets", userOffsets()}, {"shifted pairs", shifted}, {"all 1", allOne}, {"mirrored pair", mirrored}};

    for (const ArchCase& a : archCases) {
        MX3DTeeth plain;
        plain.isMaxillary = a.arch.maxillary;
        userCurve(picks(a.arch, a.ts), plain);
        ASSERT_TRUE(plain.userCurvedPath) << a.arch.name;
        for (const auto& [name, offsets] : offsetCases) {
            const std::string what = std::string(a.arch.name) + ", " + name;
            MX3DTeeth teeth;
            teeth.isMaxillary = a.arch.maxillary;
            teeth.userCurvedPath = plain.userCurvedPath->copy();
            for (auto it = offsets.begin(); it != offsets.end(); ++it) teeth.xOffsetsDictionary[it.key()] = it.value();
            const QVariantMap before = teeth.xOffsetsDictionary;
            const std::vector<double> start = asymmetry(toothCurve(teeth)->nodes());
            const std::vector<double> once = makeSymmetrical(teeth);
            for (size_t i = 0; i < 7; ++i) {
                // Only the part that shifts both nodes of a pair the same way changes.
                const QString low = QString::asprintf("1%zu", 7 - i), high = QString::asprintf("2%zu", 7 - i);
                const double mirrorBefore = before.value(low).toDouble() - before.value(high).toDouble();
                const double mirrorAfter = teeth.xOffsetsDictionary.value(low).toDouble() - teeth.xOffsetsDictionary.value(high).toDouble();
                EXPECT_NEAR(mirrorAfter, mirrorBefore, 1e-12) << what << ", " << low.toStdString();
            }
            EXPECT_EQ(teeth.xOffsetsDictionary.value(QStringLiteral("0")), before.value(QStringLiteral("0"))) << what;
            // Every computation narrows the difference of every pair; three of them leave the
            // molars and premolars even and the incisors within a third of a millimetre.
            std::vector<std::vector<double>> rounds = {start, once};
            rounds.push_back(makeSymmetrical(teeth));
            rounds.push_back(makeSymmetrical(teeth));
            for (size_t i = 0; i < 7; ++i) {
                const std::string pair = what + ", nodes " + std::to_string(i) + " and " + std::to_string(14 - i);
                for (size_t round = 1; round < rounds.size(); ++round)
                    EXPECT_LE(std::fabs(rounds[round][i]), 0.75 * std::fabs(rounds[round - 1][i]) + 0.01) << pair << ", round " << round;
                EXPECT_LE(std::fabs(rounds.back()[i]), i >= 4 ? 0.35 : 0.05) << pair;
            }
        }
    }
    // On a symmetric arch the mirrored pair (2, -2) is itself symmetric and stays where it is.
    MX3DTeeth teeth;
    teeth.xOffsetsDictionary = mirrored;
    userCurve(picks(symmetricMaxilla, symmetricPicks), teeth);
    makeSymmetrical(teeth);
    EXPECT_NEAR(teeth.xOffsetsDictionary.value(QStringLiteral("13")).toDouble(), 2.0, 0.02);
    EXPECT_NEAR(teeth.xOffsetsDictionary.value(QStringLiteral("23")).toDouble(), -2.0, 0.02);
}

TEST(ToothArchCurveTest, SymmetryBoxKeepsTheMirroredPartOfAPair) {
    struct Case {
        double r, l, right, left;
    };
    const std::vector<Case> cases = {
        {2, -2, 2, -2}, {3, -1, 2, -2}, {1, 1, 0, 0}, {0, 0, 0, 0}, {-1.5, 0.5, -1, 1}, {0, 3, -1.5, 1.5},
    };
    for (const Case& c : cases) {
        const std::pair<double, double> pair = ArchCurve::symmetricPair(c.r, c.l);
        EXPECT_DOUBLE_EQ(pair.first, c.right) << c.r << ", " << c.l;
        EXPECT_DOUBLE_EQ(pair.second, c.left) << c.r << ", " << c.l;
    }
}

}  // namespace tootharchcurvetest
