// Smoothing of an arch curve (z alone, x and y of the inner nodes), the mean z of its nodes and its
// extension by a length beyond either end, on node lists whose answers are worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/records/CPRCurvedPath.h"
#include "host/imaging/N3BezierPath.h"
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"
#include "tests/support/host/VectorChecks.h"

namespace curvedpathsmoothingtest {

using hostfx::expectVector;
using hostfx::v;
using mx::CPRCurvedPathMXAdd;

void expectNodes(const CPRCurvedPath& curve, const std::vector<N3Vector>& expected, const std::string& what) {
    ASSERT_EQ(curve.nodes().size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        expectVector(curve.nodes()[i], expected[i], 1e-12, what + ", node " + std::to_string(i));
}

TEST(CurvedPathSmoothingTest, ZSmoothingMovesEveryNodeTowardItsLocalMean) {
    struct Case {
        const char* name;
        std::vector<N3Vector> nodes;
        double coefficient;
        std::vector<double> z;
    };
    const std::vector<Case> cases = {
        {"three nodes, half way", {v(0, 0, 0), v(5, -4, 3), v(10, 0, 0)}, 0.5, {0.75, 2.0, 0.75}},
        // The ends take the mean of two nodes, inner nodes of three; every mean from the old z.
        {"five nodes, whole way", {v(0, 0, 6), v(1, 2, 0), v(2, 3, 3), v(3, 2, 9), v(4, 0, 0)}, 1.0, {3, 3, 4, 4, 4.5}},
        {"two nodes", {v(0, 0, 0), v(10, 0, 4)}, 0.5, {1, 3}},
        {"one node", {v(3, 4, 5)}, 0.7, {5}},
        {"negative coefficient pushes away", {v(0, 0, 0), v(5, -4, 3), v(10, 0, 0)}, -1.0, {-1.5, 5.0, -1.5}},
    };
    for (const Case& c : cases) {
        CPRCurvedPath curve(c.nodes);
        CPRCurvedPathMXAdd(&curve).mx_laplacianSmoothZWithCoefficient(c.coefficient);
        std::vector<N3Vector> expected = c.nodes;
        for (size_t i = 0; i < expected.size(); ++i) expected[i].z = c.z[i];
        expectNodes(curve, expected, c.name);
    }
}

TEST(CurvedPathSmoothingTest, ZeroCoefficientOrEmptyCurveChangesNothing) {
    // A coefficient of 0 does not even rebuild the path: a path changed on its own stays changed.
    CPRCurvedPath curve({v(0, 0, 0), v(5, -4, 3), v(10, 0, 0)});
    curve.bezierPath().applyAffineTransform(N3AffineTransformMakeTranslation(0, 0, 7));
    CPRCurvedPathMXAdd(&curve).mx_laplacianSmoothZWithCoefficient(0.0);
    CPRCurvedPathMXAdd(&curve).mx_laplacianSmoothWithCoefficient(0.0);
    EXPECT_NEAR(curve.bezierPath().vectorAtStart().z, 7.0, 1e-9);
    expectNodes(curve, {v(0, 0, 0), v(5, -4, 3), v(10, 0, 0)}, "zero coefficient");

    CPRCurvedPath empty;
    CPRCurvedPathMXAdd(&empty).mx_laplacianSmoothZWithCoefficient(0.5);
    CPRCurvedPathMXAdd(&empty).mx_laplacianSmoothWithCoefficient(0.5);
    EXPECT_EQ(empty.nodeCount(), 0);
}

TEST(CurvedPathSmoothingTest, HorizontalSmoothingMovesOnlyInnerNodesInXAndY) {
    struct Case {
        const char* name;
        std::vector<N3Vector> nodes;
        double coefficient;
        std::vector<N3Vector> expected;
    };
    const std::vector<Case> cases = {
        {"two nodes stay", {v(0, 0, 1), v(10, 5, 2)}, 1.0, {v(0, 0, 1), v(10, 5, 2)}},
        {"three nodes: the middle one", {v(0, 0, 1), v(6, -9, 5), v(12, 0, 1)}, 0.5, {v(0, 0, 1), v(6, -6, 5), v(12, 0, 1)}},
        // Every inner node from the old neighbours: node 1 toward (1, -1), node 2 toward (3, -2).
        {"four nodes, whole way",
         {v(0, 0, 0), v(3, -3, 1), v(0, 0, 2), v(6, -3, 3)},
         1.0,
         {v(0, 0, 0), v(1, -1, 1), v(3, -2, 2), v(6, -3, 3)}},
    };
    for (const Case& c : cases) {
        CPRCurvedPath curve(c.nodes);
        CPRCurvedPathMXAdd(&curve).mx_laplacianSmoothWithCoefficient(c.coefficient);
        expectNodes(curve, c.expected, c.name);
    }
}

TEST(CurvedPathSmoothingTest, MeanZOfTheNodes) {
    CPRCurvedPath empty;
    EXPECT_EQ(CPRCurvedPathMXAdd(&empty).mx_meanZ(), 0.0);
    CPRCurvedPath curve({v(0, 0, -2), v(5, -4, 3), v(10, 0, 8)});
    EXPECT_DOUBLE_EQ(CPRCurvedPathMXAdd(&curve).mx_meanZ(), 3.0);
}

TEST(CurvedPathSmoothingTest, ExtensionAddsOneNodeTheLengthBeyondAnEnd) {
    // A straight, sloping line: the tangents are its direction at both ends.
    const N3Vector a = v(2, 10, 1), b = v(8, 2, 1);  // 10 mm apart, direction (0.6, -0.8, 0)
    struct Case {
        const char* name;
        bool atStart;
        double length;
        std::vector<N3Vector> expected;
    };
    const std::vector<Case> cases = {
        {"start 5 mm", true, 5.0, {v(-1, 14, 1), a, b}},
        {"end 2.5 mm", false, 2.5, {a, b, v(9.5, 0, 1)}},
        {"start 0", true, 0.0, {a, b}},
        {"end 0", false, 0.0, {a, b}},
        {"start negative", true, -3.0, {a, b}},
        {"end negative", false, -3.0, {a, b}},
    };
    for (const Case& c : cases) {
        CPRCurvedPath curve({a, b});
        CPRCurvedPathMXAdd add(&curve);
        if (c.atStart)
            add.normalizeCurvedPathAtStartToLengthInMm(c.length);
        else
            add.normalizeCurvedPathAtEndToLengthInMm(c.length);
        ASSERT_EQ(curve.nodes().size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i) expectVector(curve.nodes()[i], c.expected[i], 1e-9, c.name);
    }
}

TEST(CurvedPathSmoothingTest, ExtensionFollowsTheBentEndsAndNeedsATangent) {
    // A quarter circle of radius 10 about the origin from (10, 0) to (0, 10): the start tangent
    // is close to +y, the end tangent close to -x.
    std::vector<N3Vector> arc;
    for (int i = 0; i <= 9; ++i) {
        const double phi = M_PI / 2.0 * i / 9.0;
        arc.push_back(v(10 * std::cos(phi), 10 * std::sin(phi), 4));
    }
    CPRCurvedPath curve(arc);
    CPRCurvedPathMXAdd add(&curve);
    const N3Vector startTangent = curve.bezierPath().tangentAtRelativePosition(0.0);
    add.normalizeCurvedPathAtStartToLengthInMm(3.0);
    const N3Vector endTangent = curve.bezierPath().tangentAtRelativePosition(1.0);
    add.normalizeCurvedPathAtEndToLengthInMm(4.0);
    ASSERT_EQ(curve.nodeCount(), 12);
    expectVector(curve.nodes().front(), N3VectorAdd(arc.front(), N3VectorScalarMultiply(startTangent, -3.0)), 1e-9, "start");
    expectVector(curve.nodes().back(), N3VectorAdd(arc.back(), N3VectorScalarMultiply(endTangent, 4.0)), 1e-9, "end");
    EXPECT_LT(curve.nodes().front().y, -2.5);
    EXPECT_LT(curve.nodes().back().x, -3.5);

    // Without a tangent there is no direction: no node, and nothing that is not a number.
    for (const std::vector<N3Vector>& nodes : {std::vector<N3Vector>{}, {v(1, 2, 3)}, {v(1, 2, 3), v(1, 2, 3)}}) {
        CPRCurvedPath flat(nodes);
        CPRCurvedPathMXAdd(&flat).normalizeCurvedPathAtStartToLengthInMm(5.0);
        CPRCurvedPathMXAdd(&flat).normalizeCurvedPathAtEndToLengthInMm(5.0);
        EXPECT_EQ(flat.nodes().size(), nodes.size());
    }
}

}  // namespace curvedpathsmoothingtest
