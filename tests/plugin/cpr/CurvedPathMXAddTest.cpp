// Arch curve geometry on curves whose answers can be worked out by hand: straight lines, a half
// circle, a parabola and planes; node insertion rules, searches along the path, offsets, extents,
// normals and the whole-list expansion of the nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include "host/records/CPRCurvedPath.h"
#include "platform/Log.h"
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "tests/support/TestMath.h"
#include "tests/support/host/VectorChecks.h"

using mx::CPRCurvedPathMXAdd;
using mx::SRViewMXPolydata;

namespace {

using mxtest::kPi;

using hostfx::v;

using hostfx::expectVector;

void expectNodes(const CPRCurvedPath& curve, const std::vector<N3Vector>& expected, double eps = 1e-12) {
    ASSERT_EQ(curve.nodes().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) expectVector(curve.nodes()[i], expected[i], eps, "node " + std::to_string(i));
}

// A straight horizontal line along +x from (0, 0, 0) to (length, 0, 0) through evenly spaced nodes.
std::vector<N3Vector> line(double length, int nodes = 2) {
    std::vector<N3Vector> out;
    for (int i = 0; i < nodes; ++i) out.push_back(v(length * i / (nodes - 1), 0.0, 0.0));
    return out;
}

// A half circle of radius 20 mm at height 5, from (-20, 0) through the front (0, -20) to (20, 0),
// with a node every 5 degrees.
constexpr double kRadius = 20.0;
std::vector<N3Vector> halfCircle() {
    std::vector<N3Vector> out;
    for (int i = 0; i <= 36; ++i) {
        const double phi = kPi * i / 36.0;
        out.push_back(v(-kRadius * std::cos(phi), -kRadius * std::sin(phi), 5.0));
    }
    return out;
}
N3Vector halfCirclePoint(double relativePosition) {
    const double phi = kPi * relativePosition;
    return v(-kRadius * std::cos(phi), -kRadius * std::sin(phi), 5.0);
}

// The parabola y = x^2 / 20 - 20 for x = -20, -15 ... 20, at z = 2.
std::vector<N3Vector> parabola() {
    std::vector<N3Vector> out;
    for (int x = -20; x <= 20; x += 5) out.push_back(v(x, x * x / 20.0 - 20.0, 2.0));
    return out;
}

// ---- Orientation and shape ----

TEST(CurvedPathMXAddTest, OrientationTestsAndNodeOrderCheck) {
    struct Case {
        const char* name;
        std::vector<N3Vector> nodes;
        bool rightToLeft;
        bool reversed;
    };
    const std::vector<Case> cases = {
        {"first x smaller", {v(-5, 0, 0), v(0, -3, 0), v(5, 0, 0)}, true, false},
        {"first x larger", {v(5, 0, 0), v(0, -3, 0), v(-5, 0, 1)}, false, true},
        // Reversing it would leave it as it is: a check must not flip it back and forth.
        {"equal end x", {v(0, 0, 0), v(3, -3, 0), v(0, -6, 0)}, false, false},
        {"empty", {}, false, false},
    };
    for (const Case& c : cases) {
        CPRCurvedPath curve(c.nodes);
        CPRCurvedPathMXAdd ops(&curve);
        EXPECT_EQ(ops.isRightToLeft(), c.rightToLeft) << c.name;
        platform::LogCapture log;
        ops.checkNodesOrientation();
        EXPECT_EQ(log.contains("Maxillon : Invert Nodes Order"), c.reversed) << c.name;
        std::vector<N3Vector> expected = c.nodes;
        if (c.reversed) std::reverse(expected.begin(), expected.end());
        expectNodes(curve, expected);
        if (c.reversed) {
            EXPECT_TRUE(ops.isRightToLeft()) << c.name;
        }
        ops.checkNodesOrientation();  // a second check changes nothing
        expectNodes(curve, expected);
    }
}

TEST(CurvedPathMXAddTest, NodesReverseRebuildsThePathTheOtherWay) {
    CPRCurvedPath curve(halfCircle());
    CPRCurvedPathMXAdd(&curve).nodesReverse();
    std::vector<N3Vector> expected = halfCircle();
    std::reverse(expected.begin(), expected.end());
    expectNodes(curve, expected);
    expectVector(curve.bezierPath().vectorAtStart(), v(20, 0, 5), 1e-9);
}

TEST(CurvedPathMXAddTest, FlippedCprViewFollowsDirectionAndInitialNormal) {
    struct Case {
        double firstX, lastX, normalZ;
        bool flipped;
    };
    const std::vector<Case> cases = {
        {5, -5, 1.0, true}, {5, -5, -1.0, false}, {-5, 5, -1.0, true}, {-5, 5, 1.0, false},
        {0, 0, -1.0, true},  // not "larger first": the -1 rule
        {5, -5, 0.999, false}, {-5, 5, -0.999, false},  // exact values only
    };
    for (const Case& c : cases) {
        CPRCurvedPath curve({v(c.firstX, 0, 0), v(0, -4, 0), v(c.lastX, 1, 0)});
        curve.setInitialNormal(v(0, 0, c.normalZ));
        platform::LogCapture log;
        EXPECT_EQ(CPRCurvedPathMXAdd(&curve).flippedCprView(), c.flipped) << c.firstX << " " << c.lastX << " " << c.normalZ;
        const std::string expected = "Maxillon : FlippedCprView : first.x:" + std::to_string(c.firstX) +
                                     " last.x:" + std::to_string(c.lastX) + " z:" + std::to_string(c.normalZ) +
                                     " flipped:" + std::to_string(int(c.flipped));
        EXPECT_TRUE(log.contains(expected)) << expected;
    }
}

TEST(CurvedPathMXAddTest, TiltAngleOfTheStartTangentFromTheZAxis) {
    struct Case {
        const char* name;
        N3Vector direction;
        float degrees;
    };
    const std::vector<Case> cases = {
        {"horizontal +x", v(1, 0, 0), 90.0f},
        {"horizontal +y", v(0, 1, 0), 90.0f},
        {"horizontal -y", v(0, -1, 0), -90.0f},
        {"rising +y", v(0, 1, 1), 45.0f},
        {"falling -y", v(0, -1, -1), -135.0f},
        {"straight down", v(0, 0, -1), 180.0f},
        {"straight up", v(0, 0, 1), 0.0f},
    };
    for (const Case& c : cases) {
        CPRCurvedPath curve({v(3, 4, 5), N3VectorAdd(v(3, 4, 5), N3VectorScalarMultiply(c.direction, 10.0))});
        platform::LogCapture log;
        EXPECT_NEAR(CPRCurvedPathMXAdd(&curve).tiltAngleInDegrees(), c.degrees, 1e-4) << c.name;
        EXPECT_TRUE(log.contains("Maxillon : Vector r ")) << c.name;
        EXPECT_TRUE(log.contains("Maxillon : Vector p ")) << c.name;
        EXPECT_TRUE(log.contains("Maxillon : Vector p deg ")) << c.name;
    }
    // No tangent (no path): no tilt, and no NaN for the context menu's comparisons.
    CPRCurvedPath empty;
    EXPECT_EQ(CPRCurvedPathMXAdd(&empty).tiltAngleInDegrees(), 0.0f);
}

TEST(CurvedPathMXAddTest, MeanZAndFlatteningToIt) {
    CPRCurvedPath empty;
    EXPECT_EQ(CPRCurvedPathMXAdd(&empty).mx_meanZ(), 0.0);

    CPRCurvedPath curve({v(-10, 0, 1), v(0, -8, 2), v(10, 0, 6)});
    CPRCurvedPathMXAdd ops(&curve);
    EXPECT_DOUBLE_EQ(ops.mx_meanZ(), 3.0);
    ops.mx_makePlane();
    expectNodes(curve, {v(-10, 0, 3), v(0, -8, 3), v(10, 0, 3)});
    // The path was rebuilt from the new nodes.
    EXPECT_NEAR(curve.bezierPath().vectorAtRelativePosition(0.3).z, 3.0, 1e-12);
    EXPECT_TRUE(curve.isPlaneMeasurable());
}

TEST(CurvedPathMXAddTest, ChangeNodesTwiceRestoresTheNodes) {
    const std::vector<N3Vector> nodes = {v(-10, 2, 1), v(0, -8, 2), v(10, 2, 6)};
    CPRCurvedPath curve(nodes);
    CPRCurvedPathMXAdd ops(&curve);
    const double step = double(0.001f);
    ops.mx_changeNodes();
    const N3Vector moved = curve.nodes()[0];
    const double dx = moved.x - nodes[0].x;
    EXPECT_NEAR(std::fabs(dx), step, 1e-12);
    EXPECT_NEAR(moved.y - nodes[0].y, dx, 1e-12);  // x and y move together
    EXPECT_EQ(moved.z, nodes[0].z);
    expectVector(curve.bezierPath().vectorAtStart(), moved, 1e-12);
    for (size_t i = 1; i < nodes.size(); ++i) expectVector(curve.nodes()[i], nodes[i], 0.0);
    ops.mx_changeNodes();
    expectNodes(curve, nodes, 1e-12);

    CPRCurvedPath empty;
    CPRCurvedPathMXAdd(&empty).mx_changeNodes();
    EXPECT_EQ(empty.nodeCount(), 0);
}

// ---- Moving nodes ----

TEST(CurvedPathMXAddTest, TranslationsMoveEveryNodeAlongOneAxis) {
    struct Case {
        void (CPRCurvedPathMXAdd::*translate)(double);
        N3Vector offset;
    };
    const std::vector<Case> cases = {
        {&CPRCurvedPathMXAdd::mx_translateX, v(2.5, 0, 0)},
        {&CPRCurvedPathMXAdd::mx_translateY, v(0, -4, 0)},
        {&CPRCurvedPathMXAdd::mx_translateZ, v(0, 0, 7.25)},
    };
    for (const Case& c : cases) {
        CPRCurvedPath curve(parabola());
        CPRCurvedPathMXAdd ops(&curve);
        (ops.*c.translate)(c.offset.x + c.offset.y + c.offset.z);
        std::vector<N3Vector> expected;
        for (const N3Vector& n : parabola()) expected.push_back(N3VectorAdd(n, c.offset));
        expectNodes(curve, expected);
        expectVector(curve.bezierPath().vectorAtRelativePosition(0.5), N3VectorAdd(v(0, -20, 2), c.offset), 1e-9);
    }
}

TEST(CurvedPathMXAddTest, TranslateNodeAtIndexReinsertsTheMovedNode) {
    const std::vector<N3Vector> nodes = line(20.0, 3);  // (0,0,0) (10,0,0) (20,0,0)
    for (int index : {-1, 3}) {
        CPRCurvedPath curve(nodes);
        CPRCurvedPathMXAdd(&curve).mx_translateNodeAtIndex(index, 1, 1, 1);
        expectNodes(curve, nodes);
    }
    {
        CPRCurvedPath curve(nodes);
        CPRCurvedPathMXAdd(&curve).mx_translateNodeAtIndex(1, 0.5, -2, 3);
        expectNodes(curve, {v(0, 0, 0), v(10.5, -2, 3), v(20, 0, 0)});
    }
    {
        // The first node moved beyond the last one ends up at the end of the list.
        CPRCurvedPath curve(nodes);
        CPRCurvedPathMXAdd(&curve).mx_translateNodeAtIndex(0, 30, 0, 0);
        expectNodes(curve, {v(10, 0, 0), v(20, 0, 0), v(30, 0, 0)});
    }
}

TEST(CurvedPathMXAddTest, ExpandNodeAtIndexMovesItAlongTheHorizontalNormal) {
    const std::vector<N3Vector> nodes = line(20.0, 3);
    for (auto [index, offset] : std::vector<std::pair<int, double>>{{1, 0.0}, {-1, 0.1}, {3, 0.1}}) {
        CPRCurvedPath curve(nodes);
        CPRCurvedPathMXAdd(&curve).mx_expandNodeAtIndex(index, offset);
        expectNodes(curve, nodes);
    }
    // Path length 20: offset 0.1 moves the middle node 2 mm to the right of +x, i.e. along -y.
    CPRCurvedPath curve(nodes);
    CPRCurvedPathMXAdd(&curve).mx_expandNodeAtIndex(1, 0.1);
    expectNodes(curve, {v(0, 0, 0), v(10, -2, 0), v(20, 0, 0)}, 1e-9);
    // The start tangent now leans towards -y, so its right-hand normal has a -x part: a negative
    // offset moves the first node up in y and on in x, and it stays the first node.
    CPRCurvedPathMXAdd(&curve).mx_expandNodeAtIndex(0, -0.05);
    ASSERT_EQ(curve.nodeCount(), 3);
    EXPECT_GT(curve.nodes()[0].y, 0.9);
    EXPECT_GT(curve.nodes()[0].x, 0.1);
    EXPECT_EQ(curve.nodes()[0].z, 0.0);
    expectVector(curve.nodes()[1], v(10, -2, 0), 1e-9);

    // On the half circle the horizontal normal points outwards: a positive offset widens the arch.
    CPRCurvedPath circle(halfCircle());
    const double length = circle.bezierPath().length();
    CPRCurvedPathMXAdd(&circle).mx_expandNodeAtIndex(18, 2.0 / length);
    expectVector(circle.nodes()[18], v(0, -22, 5), 1e-3);
}

TEST(CurvedPathMXAddTest, ExpandedNodesScaleAboutMeanXAndLargestY) {
    const std::vector<N3Vector> nodes = {v(-10, 0, 0), v(0, 10, 0), v(10, 0, 0)};
    struct Case {
        double ox, oy;
        std::vector<N3Vector> expected;
    };
    const std::vector<Case> cases = {
        {0.5, 0.0, {v(-15, 0, 0), v(0, 10, 0), v(15, 0, 0)}},
        {0.0, 1.0, {v(-10, -10, 0), v(0, 10, 0), v(10, -10, 0)}},
        {-0.5, -0.5, {v(-5, 5, 0), v(0, 10, 0), v(5, 5, 0)}},
    };
    for (const Case& c : cases) {
        const std::vector<N3Vector> out = SRViewMXPolydata::mxp_expandedNodesFromN3VectorNodes(nodes, c.ox, c.oy);
        ASSERT_EQ(out.size(), c.expected.size());
        for (size_t i = 0; i < out.size(); ++i) expectVector(out[i], c.expected[i], 1e-12);
    }
    // The pivot is the mean x (not the middle of the extent); z is never scaled.
    const std::vector<N3Vector> uneven = {v(0, 0, 1), v(2, 4, 3), v(10, 2, 8)};  // mean x 4, largest y 4
    const std::vector<N3Vector> out = SRViewMXPolydata::mxp_expandedNodesFromN3VectorNodes(uneven, 1.0, 1.0);
    ASSERT_EQ(out.size(), 3u);
    expectVector(out[0], v(-4, -4, 1), 1e-12);
    expectVector(out[1], v(0, 4, 3), 1e-12);
    expectVector(out[2], v(16, 0, 8), 1e-12);
    EXPECT_TRUE(SRViewMXPolydata::mxp_expandedNodesFromN3VectorNodes({}, 1.0, 1.0).empty());
}

TEST(CurvedPathMXAddTest, ExpandWithOffsetRebuildsTheCurveFromTheScaledNodes) {
    // The parabola's pivot: mean x 0, largest y 0 (its ends).
    CPRCurvedPath curve(parabola());
    CPRCurvedPathMXAdd(&curve).mx_expandWithOffsetX(0.5, -0.25);
    std::vector<N3Vector> expected;
    for (const N3Vector& n : parabola()) expected.push_back(v(n.x * 1.5, n.y * 0.75, n.z));
    expectNodes(curve, expected);
    expectVector(curve.bezierPath().vectorAtRelativePosition(0.5), v(0, -15, 2), 1e-9);

    CPRCurvedPath same(parabola());
    CPRCurvedPathMXAdd(&same).mx_expandWithOffset(0.1);
    expected.clear();
    for (const N3Vector& n : parabola()) expected.push_back(v(n.x * 1.1, n.y * 1.1, n.z));
    expectNodes(same, expected, 1e-12);
}

TEST(CurvedPathMXAddTest, ExtandWithOffsetAddsNodesBeyondBothEnds) {
    CPRCurvedPath two(line(20.0, 2));
    CPRCurvedPathMXAdd(&two).mx_extandWithOffset(5.0);
    expectNodes(two, line(20.0, 2));

    CPRCurvedPath three(line(20.0, 3));
    CPRCurvedPathMXAdd(&three).mx_extandWithOffset(5.0);
    expectNodes(three, {v(-5, 0, 0), v(0, 0, 0), v(10, 0, 0), v(20, 0, 0), v(25, 0, 0)}, 1e-9);

    // On the half circle the end tangents follow the chords to the neighbouring nodes, 2.5 degrees
    // off -y at the start and off +y at the end.
    CPRCurvedPath circle(halfCircle());
    CPRCurvedPathMXAdd(&circle).mx_extandWithOffset(3.0);
    ASSERT_EQ(circle.nodeCount(), 39);
    const double skew = 2.5 * kPi / 180.0;
    expectVector(circle.nodes().front(), v(-20 - 3 * std::sin(skew), 3 * std::cos(skew), 5), 1e-6);
    expectVector(circle.nodes().back(), v(20 + 3 * std::sin(skew), 3 * std::cos(skew), 5), 1e-6);
}

// ---- Inserting nodes ----

TEST(CurvedPathMXAddTest, InsertionIndexRules) {
    struct Case {
        const char* name;
        std::vector<N3Vector> nodes;
        N3Vector point;
        int index;
    };
    const std::vector<Case> cases = {
        {"empty: appended", {}, v(1, 2, 3), 0},
        {"one node: appended", {v(0, 0, 0)}, v(-50, 0, 0), 1},
        {"between the two nodes", line(20.0, 2), v(8, 1, 0), 1},
        {"in the first segment", line(20.0, 3), v(5, 1, 0), 1},
        {"in the second segment", line(20.0, 3), v(15, -1, 0), 2},
        {"before the first node", line(20.0, 3), v(-5, 0, 0), 0},
        {"beyond the last node", line(20.0, 3), v(25, 0, 0), 3},
        {"as far from both ends, in no segment", line(20.0, 3), v(10, 30, 0), 3},
        {"first bracketing segment wins", {v(0, 0, 0), v(10, 0, 0), v(0, 1, 0)}, v(5, 0.5, 0), 1},
    };
    for (const Case& c : cases) {
        CPRCurvedPath curve(c.nodes);
        CPRCurvedPathMXAdd ops(&curve);
        if (c.nodes.size() >= 2) {
            EXPECT_EQ(ops.indexForNode(c.point), c.index) << c.name;
        }
        EXPECT_EQ(ops.mx_insertPatientNode(c.point), c.index) << c.name;
        ASSERT_EQ(curve.nodeCount(), int(c.nodes.size()) + 1) << c.name;
        expectVector(curve.nodes()[size_t(c.index)], c.point, 0.0, c.name);
    }
}

TEST(CurvedPathMXAddTest, InsertNodeAtRelativePositionInsertsThePathPoint) {
    CPRCurvedPath curve(line(20.0, 2));
    CPRCurvedPathMXAdd ops(&curve);
    EXPECT_EQ(ops.mx_insertNodeAtRelativePosition(0.25), 1);
    expectNodes(curve, {v(0, 0, 0), v(5, 0, 0), v(20, 0, 0)}, 1e-9);
    EXPECT_EQ(ops.mx_insertNodeAtRelativePosition(0.5), 2);
    expectVector(curve.nodes()[2], v(10, 0, 0), 1e-9);

    CPRCurvedPath circle(halfCircle());
    const int index = CPRCurvedPathMXAdd(&circle).mx_insertNodeAtRelativePosition(0.5 + 1.0 / 72.0);
    EXPECT_EQ(index, 19);
    expectVector(circle.nodes()[19], halfCirclePoint(0.5 + 1.0 / 72.0), 0.01);
}

// ---- Positions along the curve ----

TEST(CurvedPathMXAddTest, RelativePositionAtDistanceAndPointsAtPositions) {
    CPRCurvedPath curve(line(40.0, 3));
    CPRCurvedPathMXAdd ops(&curve);
    EXPECT_DOUBLE_EQ(ops.mx_relativePositionAtDistance(10.0, 0.5), 0.75);
    EXPECT_DOUBLE_EQ(ops.mx_relativePositionAtDistance(-30.0, 0.5), -0.25);  // not clamped
    double p[3] = {};
    ops.mx_point(p, 0.25);
    expectVector(v(p[0], p[1], p[2]), v(10, 0, 0), 1e-9);
    ops.convertCurvedPathPointAtTsp(0.3f, p);
    expectVector(v(p[0], p[1], p[2]), v(40.0 * double(0.3f), 0, 0), 1e-9);

    CPRCurvedPath circle(halfCircle());
    CPRCurvedPathMXAdd circleOps(&circle);
    EXPECT_NEAR(circle.bezierPath().length(), kPi * kRadius, 0.01);
    for (double s : {0.0, 1.0 / 6.0, 0.5, 0.75, 1.0}) {
        circleOps.mx_point(p, s);
        expectVector(v(p[0], p[1], p[2]), halfCirclePoint(s), 0.01, "s " + std::to_string(s));
    }
}

TEST(CurvedPathMXAddTest, ClosestRelativePositionOnAStraightLine) {
    CPRCurvedPath curve(line(100.0, 2));
    CPRCurvedPathMXAdd ops(&curve);
    struct Case {
        N3Vector point;
        double position;
    };
    const std::vector<Case> cases = {
        {v(50, 7, 0), 0.5}, {v(30, -5, 2), 0.3}, {v(81.7, 0, -4), 0.817}, {v(-10, 0, 0), 0.0}, {v(130, 3, 0), 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ops.closestRelativePositionFromPoint(c.point, 0.01), c.position, 0.01) << c.point.x;
        EXPECT_NEAR(ops.closestRelativePositionFromPoint(c.point, 1e-6), c.position, 1e-5) << c.point.x;
        EXPECT_NEAR(ops.old_closestRelativePositionFromPoint(c.point, 0.001), c.position, 0.0011) << c.point.x;
    }
    expectVector(ops.mx_closestPointFromPoint(v(30, -5, 2), 1e-6), v(30, 0, 0), 1e-3);

    // Nothing to search or nothing near enough: -1.
    EXPECT_EQ(ops.closestRelativePositionFromPoint(v(50, 7, 0), 1.0), -1.0);
    EXPECT_EQ(ops.closestRelativePositionFromPoint(v(50, 2000, 0), 0.01), -1.0);
    EXPECT_EQ(ops.old_closestRelativePositionFromPoint(v(50, 2000, 0), 0.01), -1.0);
    // The -1 goes to the path as it is: it continues 100 mm before its start.
    expectVector(ops.mx_closestPointFromPoint(v(50, 7, 0), 1.0), v(-100, 0, 0), 1e-9);
    // A precision the interval can never reach ends the search instead of looping.
    EXPECT_NEAR(ops.closestRelativePositionFromPoint(v(50, 7, 0), 0.0), 0.5, 1e-9);
    EXPECT_EQ(ops.old_closestRelativePositionFromPoint(v(50, 7, 0), 0.0), -1.0);
    EXPECT_EQ(ops.old_closestRelativePositionFromPoint(v(50, 7, 0), -0.1), -1.0);
}

TEST(CurvedPathMXAddTest, ClosestRelativePositionOnTheHalfCircle) {
    CPRCurvedPath circle(halfCircle());
    CPRCurvedPathMXAdd ops(&circle);
    // A point outside (or inside) the circle lies closest to the circle point on its radius.
    for (double s : {0.1, 0.3, 0.5, 0.62, 0.9}) {
        const N3Vector onCircle = halfCirclePoint(s);
        const N3Vector outside = v(onCircle.x * 1.5, onCircle.y * 1.5, 9.0);
        const N3Vector inside = v(onCircle.x * 0.5, onCircle.y * 0.5, 5.0);
        EXPECT_NEAR(ops.closestRelativePositionFromPoint(outside, 1e-4), s, 1e-3) << s;
        EXPECT_NEAR(ops.closestRelativePositionFromPoint(inside, 1e-4), s, 1e-3) << s;
        EXPECT_NEAR(ops.old_closestRelativePositionFromPoint(outside, 1e-3), s, 2e-3) << s;
        expectVector(ops.mx_closestPointFromPoint(outside, 1e-4), onCircle, 0.1);
    }
    EXPECT_NEAR(ops.mx_mostFrontRelativePosition(), 0.5, 1e-12);
}

TEST(CurvedPathMXAddTest, VectorAtDistanceBeforeAndAfterAPoint) {
    CPRCurvedPath curve(line(100.0, 2));
    CPRCurvedPathMXAdd ops(&curve);
    // The precision bounds the search interval (a relative position) as well as the distance
    // (mm), so without an exact hit the answer is within precision x path length of the distance.
    const N3Vector middle = v(50, 0, 0);
    expectVector(ops.mx_vectorAtDistance(20.0, middle, false, 0.001), v(70, 0, 0), 0.1);
    expectVector(ops.mx_vectorAtDistance(20.0, middle, true, 0.001), v(30, 0, 0), 0.1);
    expectVector(ops.mx_vectorAtDistance(20.0, middle, false, 1e-6), v(70, 0, 0), 1e-4);
    expectVector(ops.mx_vectorAtDistance(20.0, middle, true, 1e-6), v(30, 0, 0), 1e-4);
    // A middle that hits the distance within the precision is taken at once: 25 mm is the first
    // middle after 50.
    expectVector(ops.mx_vectorAtDistance(25.0, middle, false, 0.01), v(75, 0, 0), 1e-9);
    // From the first node backwards: the interval is already narrower than the precision.
    expectVector(ops.mx_vectorAtDistance(20.0, v(0, 0, 0), true, 0.01), v(0, 0, 0), 0.0);
    // A distance beyond the end: the search ends on the end of its interval.
    expectVector(ops.mx_vectorAtDistance(500.0, middle, false, 0.01), v(100, 0, 0), 1e-9);

    // On the half circle a chord of 20 mm spans 60 degrees: from the front, 1/3 of the path.
    CPRCurvedPath circle(halfCircle());
    CPRCurvedPathMXAdd circleOps(&circle);
    const N3Vector front = halfCirclePoint(0.5);
    const N3Vector after = circleOps.mx_vectorAtDistance(20.0, front, false, 0.001);
    const N3Vector before = circleOps.mx_vectorAtDistance(20.0, front, true, 0.001);
    expectVector(after, halfCirclePoint(0.5 + 1.0 / 3.0), 0.05);
    expectVector(before, halfCirclePoint(0.5 - 1.0 / 3.0), 0.05);
    EXPECT_NEAR(N3VectorDistance(after, front), 20.0, 0.001 * kPi * kRadius);
    EXPECT_NEAR(N3VectorDistance(before, front), 20.0, 0.001 * kPi * kRadius);
    EXPECT_NEAR(N3VectorDistance(circleOps.mx_vectorAtDistance(20.0, front, true, 1e-6), front), 20.0, 1e-4);
}

TEST(CurvedPathMXAddTest, MostFrontRelativePosition) {
    // A parabola whose vertex lies at x = 2 (of -20 .. 20): its front is past the middle.
    std::vector<N3Vector> nodes;
    for (int x = -20; x <= 20; x += 2) nodes.push_back(v(x, (x - 2.0) * (x - 2.0) / 20.0, 0));
    CPRCurvedPath shifted(nodes);
    const double front = CPRCurvedPathMXAdd(&shifted).mx_mostFrontRelativePosition();
    EXPECT_GT(front, 0.55);
    EXPECT_LT(front, 0.59);
    EXPECT_NEAR(shifted.bezierPath().vectorAtRelativePosition(front).x, 2.0, 0.7);

    // Searched only between 0.40 and 0.59.
    CPRCurvedPath slope({v(0, 0, 0), v(100, -100, 0)});
    EXPECT_NEAR(CPRCurvedPathMXAdd(&slope).mx_mostFrontRelativePosition(), 0.59, 1e-12);
    // Nothing in front of y = 9999: the middle.
    CPRCurvedPath far({v(0, 10000, 0), v(10, 10000, 0)});
    EXPECT_EQ(CPRCurvedPathMXAdd(&far).mx_mostFrontRelativePosition(), 0.5);
}

// ---- Extents ----

TEST(CurvedPathMXAddTest, ExtentsOfTheNodes) {
    CPRCurvedPath empty;
    CPRCurvedPathMXAdd none(&empty);
    for (double e : {none.mx_minX(), none.mx_maxX(), none.mx_minY(), none.mx_maxY(), none.mx_minZ(), none.mx_maxZ(),
                     none.mx_xSize(), none.mx_ySize()})
        EXPECT_EQ(e, 0.0);

    std::vector<N3Vector> nodes = parabola();
    nodes[3].z = -4.0;
    nodes[6].z = 9.5;
    CPRCurvedPath curve(nodes);
    CPRCurvedPathMXAdd ops(&curve);
    EXPECT_EQ(ops.mx_minX(), -20.0);
    EXPECT_EQ(ops.mx_maxX(), 20.0);
    EXPECT_EQ(ops.mx_minY(), -20.0);
    EXPECT_EQ(ops.mx_maxY(), 0.0);
    EXPECT_EQ(ops.mx_minZ(), -4.0);
    EXPECT_EQ(ops.mx_maxZ(), 9.5);
    EXPECT_EQ(ops.mx_xSize(), 40.0);
    EXPECT_EQ(ops.mx_ySize(), 20.0);

    CPRCurvedPath single({v(3, -2, 1)});
    CPRCurvedPathMXAdd one(&single);
    EXPECT_EQ(one.mx_minY(), -2.0);
    EXPECT_EQ(one.mx_maxY(), -2.0);
    EXPECT_EQ(one.mx_xSize(), 0.0);
}

// ---- Normals ----

TEST(CurvedPathMXAddTest, CurveNormalPointsUpwards) {
    const double untouched[3] = {7, 8, 9};
    struct Case {
        const char* name;
        std::vector<N3Vector> nodes;
        bool hasPlane;
        N3Vector normal;
    };
    const double a = 0.5;  // the tilted plane z = a * y has the upward normal (0, -a, 1) / |.|
    std::vector<N3Vector> tilted;
    for (const N3Vector& n : halfCircle()) tilted.push_back(v(n.x, n.y, a * n.y));
    std::vector<N3Vector> reversedCircle = halfCircle();
    std::reverse(reversedCircle.begin(), reversedCircle.end());
    std::vector<N3Vector> reversedTilted = tilted;
    std::reverse(reversedTilted.begin(), reversedTilted.end());
    const double k = 1.0 / std::sqrt(1.0 + a * a);
    const std::vector<Case> cases = {
        {"three nodes", {v(0, 0, 0), v(5, -5, 0), v(10, 0, 0)}, false, v(0, 0, 1)},
        {"four nodes in z = 2", {v(0, 0, 2), v(3, -4, 2), v(6, -5, 2), v(10, 0, 2)}, true, v(0, 0, 1)},
        {"the same the other way", {v(10, 0, 2), v(6, -5, 2), v(3, -4, 2), v(0, 0, 2)}, true, v(0, 0, 1)},
        {"half circle", halfCircle(), true, v(0, 0, 1)},
        {"half circle reversed", reversedCircle, true, v(0, 0, 1)},
        {"tilted plane", tilted, true, v(0, -a * k, k)},
        {"tilted plane reversed", reversedTilted, true, v(0, -a * k, k)},
        {"collinear first, middle and last", line(30.0, 5), false, v(0, 0, 1)},
    };
    for (const Case& c : cases) {
        CPRCurvedPath curve(c.nodes);
        CPRCurvedPathMXAdd ops(&curve);
        expectVector(ops.mx_normal(), c.normal, 1e-12, c.name);
        double out[3] = {untouched[0], untouched[1], untouched[2]};
        ops.mx_normal(out);
        expectVector(v(out[0], out[1], out[2]), c.hasPlane ? c.normal : v(7, 8, 9), 1e-12, c.name);
    }
}

TEST(CurvedPathMXAddTest, HorizontalNormalAtRelativePosition) {
    CPRCurvedPath circle(halfCircle());
    CPRCurvedPathMXAdd ops(&circle);
    // Right of the direction of travel, which on this arch is outwards.
    expectVector(ops.normalAtRelativePosition(0.5), v(0, -1, 0), 1e-6);
    const double skew = 2.5 * kPi / 180.0;  // the start tangent follows the chord to node 1
    expectVector(ops.normalAtRelativePosition(0.0), v(-std::cos(skew), -std::sin(skew), 0), 1e-6);
    expectVector(ops.normalAtRelativePosition(0.25), v(-std::sqrt(0.5), -std::sqrt(0.5), 0), 1e-3);

    // Not normalised: a rising line keeps only the horizontal part of its unit tangent.
    CPRCurvedPath rising({v(0, 0, 0), v(10, 0, 10)});
    expectVector(CPRCurvedPathMXAdd(&rising).normalAtRelativePosition(0.5), v(0, -std::sqrt(0.5), 0), 1e-12);
}

}  // namespace
