// The shared 3D geometry helpers: distances, angles, midpoints, interpolation, conversions, the
// row-vector affine transforms and the one-pass height smoothing of point lists.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "platform/Log.h"
#include "plugin/core/MXGeometry.h"
#include "tests/support/TestMath.h"

using mx::MXGeometry;
using mx::MXTransform3D;

namespace {

using P = std::array<double, 3>;

using mxtest::kPi;
constexpr double kEps = 1e-12;

void expectPoint(const P& actual, const P& expected, double eps = kEps) {
    EXPECT_NEAR(actual[0], expected[0], eps);
    EXPECT_NEAR(actual[1], expected[1], eps);
    EXPECT_NEAR(actual[2], expected[2], eps);
}

void expectVector(N3Vector actual, const P& expected, double eps = kEps) {
    expectPoint({actual.x, actual.y, actual.z}, expected, eps);
}

std::vector<N3Vector> listWithHeights(std::initializer_list<double> heights) {
    std::vector<N3Vector> list;
    double x = 0.0;
    for (double z : heights) {
        list.push_back(N3Vector{x, 10.0 - x, z});
        x += 1.0;
    }
    return list;
}

}  // namespace

TEST(GeometryTest, distances) {
    struct Case {
        P a, b;
        double expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {3, 4, 0}, 5.0},
        {{1, 2, 3}, {1, 2, 3}, 0.0},
        {{-1, -2, -2}, {0, 0, 0}, 3.0},
        {{1, 1, 1}, {3, 4, 7}, 7.0},  // (2, 3, 6)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a[0] << "," << c.a[1] << "," << c.a[2]);
        EXPECT_DOUBLE_EQ(MXGeometry::lengthFrom3DPoint(c.a.data(), c.b.data()), c.expected);
        EXPECT_DOUBLE_EQ(MXGeometry::lengthFrom3DPoint(c.b.data(), c.a.data()), c.expected);
        const N3Vector a{c.a[0], c.a[1], c.a[2]};
        const N3Vector b{c.b[0], c.b[1], c.b[2]};
        EXPECT_DOUBLE_EQ(MXGeometry::lengthFromN3Vector(a, b), c.expected);
    }
}

TEST(GeometryTest, anglesBetweenVectors) {
    struct Case {
        P u, v;
        double expected;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, kPi / 2},
        {{1, 0, 0}, {-1, 0, 0}, kPi},
        {{2, 0, 0}, {5, 0, 0}, 0.0},
        {{1, 0, 0}, {1, 1, 0}, kPi / 4},
        {{0, 0, 3}, {0, 1, -1}, 3 * kPi / 4},
        {{1, 1, 0}, {0, 1, 1}, kPi / 3},  // cos = 1/2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "expected " << c.expected);
        EXPECT_NEAR(MXGeometry::angleBetweenVector(c.u.data(), c.v.data()), c.expected, 1e-12);
        EXPECT_NEAR(MXGeometry::angleBetweenVector(c.v.data(), c.u.data()), c.expected, 1e-12);
    }
}

TEST(GeometryTest, angleWithZeroVectorIsNaN) {
    const P zero{0, 0, 0};
    const P x{1, 0, 0};
    EXPECT_TRUE(std::isnan(MXGeometry::angleBetweenVector(zero.data(), x.data())));
    EXPECT_TRUE(std::isnan(MXGeometry::angleBetweenVector(x.data(), zero.data())));
    EXPECT_TRUE(std::isnan(MXGeometry::angleBetweenVector(zero.data(), zero.data())));
}

// For these (anti)parallel pairs the raw cosine rounds to just beyond +-1, where acos has no value;
// the angle must still be 0 or pi.
TEST(GeometryTest, angleOfParallelVectorsSurvivesRounding) {
    const P u{0.1, 0.1, 0.1};
    for (double scale : {3.0, -3.0}) {
        SCOPED_TRACE(scale);
        const P v{u[0] * scale, u[1] * scale, u[2] * scale};
        const double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
        const double raw = dot / std::sqrt((u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) *
                                           (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
        ASSERT_GT(std::fabs(raw), 1.0) << "the pair no longer shows the rounding overshoot";
        const double angle = MXGeometry::angleBetweenVector(u.data(), v.data());
        EXPECT_FALSE(std::isnan(angle));
        EXPECT_DOUBLE_EQ(angle, scale > 0 ? 0.0 : kPi);
    }
}

TEST(GeometryTest, midpointsAndInterpolation) {
    // The midpoint, not the difference.
    expectVector(MXGeometry::vectorBetween(N3Vector{0, 0, 0}, N3Vector{2, 4, 6}), {1, 2, 3});
    expectVector(MXGeometry::vectorBetween(N3Vector{-1, 5, 2}, N3Vector{3, -5, 2}), {1, 0, 2});

    struct Case {
        double ratio;
        P expected;
    };
    const N3Vector a{0, 0, 0};
    const N3Vector b{4, 8, 12};
    const Case cases[] = {
        {0.0, {0, 0, 0}}, {1.0, {4, 8, 12}}, {0.25, {1, 2, 3}}, {0.5, {2, 4, 6}},
        {-0.5, {-2, -4, -6}}, {1.5, {6, 12, 18}},  // outside 0..1 extrapolates
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        expectVector(MXGeometry::vectorBetween(a, b, c.ratio), c.expected);
    }
    // r = 0 and r = 1 give the end points themselves, not only the direction.
    expectVector(MXGeometry::vectorBetween(N3Vector{1, 1, 1}, N3Vector{3, 5, 7}, 0.0), {1, 1, 1});
    expectVector(MXGeometry::vectorBetween(N3Vector{1, 1, 1}, N3Vector{3, 5, 7}, 1.0), {3, 5, 7});

    P out{9, 9, 9};
    const P p{1, 2, 3};
    const P q{3, -2, 7};
    MXGeometry::pointBetweenPoint(out.data(), p.data(), q.data());
    expectPoint(out, {2, 0, 5});
    // Writing over one of the inputs still gives the midpoint.
    P inPlace = p;
    MXGeometry::pointBetweenPoint(inPlace.data(), inPlace.data(), q.data());
    expectPoint(inPlace, {2, 0, 5});
}

TEST(GeometryTest, scalingAndConversions) {
    const P from{1, -2, 0.5};
    P to{0, 0, 0};
    MXGeometry::multiplyScalar(-2.0, from.data(), to.data());
    expectPoint(to, {-2, 4, -1});
    MXGeometry::multiplyScalar(0.0, from.data(), to.data());
    expectPoint(to, {0, 0, 0});

    P copy{0, 0, 0};
    MXGeometry::pointFromPoint(copy.data(), from.data());
    expectPoint(copy, from, 0.0);

    P fromVector{0, 0, 0};
    MXGeometry::pointFromN3Vector(fromVector.data(), N3Vector{7, 8, 9});
    expectPoint(fromVector, {7, 8, 9}, 0.0);

    expectVector(MXGeometry::N3VectorFromPoint(from.data()), from, 0.0);
}

TEST(GeometryTest, degreesAndRadians) {
    struct Case {
        double degrees, radians;
    };
    const Case cases[] = {{0, 0}, {180, kPi}, {90, kPi / 2}, {-45, -kPi / 4}, {360, 2 * kPi}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_NEAR(MXGeometry::toRadians(c.degrees), c.radians, 1e-15);
        EXPECT_NEAR(MXGeometry::toDegrees(c.radians), c.degrees, 1e-12);
    }
}

TEST(GeometryTest, translationAddsItsOffset) {
    const P t{1, 2, 3};
    const MXTransform3D translation = MXGeometry::makeTranslation(t.data());
    EXPECT_EQ(translation.m41, 1.0);
    EXPECT_EQ(translation.m42, 2.0);
    EXPECT_EQ(translation.m43, 3.0);

    P p{10, -20, 30};
    MXGeometry::applyTransformToVector(translation, p.data());
    expectPoint(p, {11, -18, 33}, 0.0);

    const P from{0, 0, 0};
    P to{5, 5, 5};
    MXGeometry::applyTransformFromVector(translation, from.data(), to.data());
    expectPoint(to, {1, 2, 3}, 0.0);
}

TEST(GeometryTest, rotationsAreRightHanded) {
    struct Case {
        P axis;
        double angle;
        P point, expected;
    };
    const Case cases[] = {
        {{0, 0, 1}, kPi / 2, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 5}, kPi / 2, {1, 0, 0}, {0, 1, 0}},  // the axis need not be unit length
        {{0, 0, 1}, -kPi / 2, {1, 0, 0}, {0, -1, 0}},
        {{1, 0, 0}, kPi / 2, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, kPi / 2, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, kPi, {1, 2, 3}, {-1, -2, 3}},
        {{1, 1, 1}, 2 * kPi / 3, {1, 0, 0}, {0, 1, 0}},  // cycles the axes
        {{0, 0, 0}, 1.0, {1, 2, 3}, {1, 2, 3}},           // no axis: identity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis[0] << "," << c.axis[1] << "," << c.axis[2]
                                        << " angle " << c.angle);
        const MXTransform3D rotation = MXGeometry::makeRotation(c.axis.data(), c.angle);
        P inPlace = c.point;
        MXGeometry::applyTransformToVector(rotation, inPlace.data());
        expectPoint(inPlace, c.expected, 1e-12);
        P out{0, 0, 0};
        MXGeometry::applyTransformFromVector(rotation, c.point.data(), out.data());
        expectPoint(out, c.expected, 1e-12);
    }
}

TEST(GeometryTest, transformUsesRowVectorsAndIgnoresFourthColumn) {
    MXTransform3D t;
    t.m11 = 1;  t.m12 = 2;  t.m13 = 3;  t.m14 = 100;
    t.m21 = 4;  t.m22 = 5;  t.m23 = 6;  t.m24 = 200;
    t.m31 = 7;  t.m32 = 8;  t.m33 = 9;  t.m34 = 300;
    t.m41 = 10; t.m42 = 20; t.m43 = 30; t.m44 = 0;  // no perspective division, even by 0
    const P p{1, 1, 2};
    // x' = 1*1 + 1*4 + 2*7 + 10, y' = 1*2 + 1*5 + 2*8 + 20, z' = 1*3 + 1*6 + 2*9 + 30
    const P expected{29, 43, 57};
    P out{0, 0, 0};
    MXGeometry::applyTransformFromVector(t, p.data(), out.data());
    expectPoint(out, expected, 0.0);
    P inPlace = p;
    MXGeometry::applyTransformToVector(t, inPlace.data());
    expectPoint(inPlace, expected, 0.0);
    // The same array as source and target: every result is computed from the old values.
    P aliased = p;
    MXGeometry::applyTransformFromVector(t, aliased.data(), aliased.data());
    expectPoint(aliased, expected, 0.0);
}

// With row vectors, concatenating A then B applies A first: rotating (1, 0, 0) a quarter turn
// about z and then translating by (1, 2, 3) gives (1, 3, 3); the other order gives (-2, 2, 3).
TEST(GeometryTest, transformOrder) {
    const P zAxis{0, 0, 1};
    const P offset{1, 2, 3};
    const MXTransform3D rotation = MXGeometry::makeRotation(zAxis.data(), kPi / 2);
    const MXTransform3D translation = MXGeometry::makeTranslation(offset.data());

    P p{1, 0, 0};
    MXGeometry::applyTransformToVector(N3AffineTransformConcat(rotation, translation), p.data());
    expectPoint(p, {1, 3, 3});

    P q{1, 0, 0};
    MXGeometry::applyTransformToVector(N3AffineTransformConcat(translation, rotation), q.data());
    expectPoint(q, {-2, 2, 3});

    // Applying the two one after the other agrees with the concatenation.
    P r{1, 0, 0};
    MXGeometry::applyTransformToVector(rotation, r.data());
    MXGeometry::applyTransformToVector(translation, r.data());
    expectPoint(r, {1, 3, 3});
}

namespace geometry_test {

P times(const double r[3][3], const P& v) {
    P out{0, 0, 0};
    for (int i = 0; i < 3; ++i) out[i] = r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2];
    return out;
}

P unit(const P& v) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}

double dot(const P& a, const P& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A proper rotation: orthonormal columns and determinant +1 (no mirror).
void expectRotation(const double r[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double column = r[0][i] * r[0][j] + r[1][i] * r[1][j] + r[2][i] * r[2][j];
            EXPECT_NEAR(column, i == j ? 1.0 : 0.0, kEps) << i << "," << j;
        }
    const double det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                       r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                       r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    EXPECT_NEAR(det, 1.0, kEps);
}

}  // namespace geometry_test

// The rotation between two directions turns a onto b, about a x b; opposite directions give a
// half turn (never the identity, which would leave a shape on the wrong side of its axis).
TEST(GeometryTest, rotationFromVectorTurnsAOntoB) {
    using namespace geometry_test;
    struct Case {
        P a, b;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, -1}},  {{0, 0, 1}, {0, 0, -5}},       {{1, 0, 0}, {-1, 0, 0}},
        {{0, 1, 0}, {0, -2, 0}},  {{1, 2, 3}, {-1, -2, -3}},     {{0, 0, 1}, {0, 1, 0}},
        {{1, 0, 0}, {0, 1, 0}},   {{0, 0, 2}, {0.3, -0.2, -0.9}}, {{0.3, -0.2, 0.9}, {-0.5, 0.1, 0.2}},
        {{0, 0, 1}, {1e-9, 0, -1}},  // nearly opposite: still a turn onto b
        {{0, 0, 1}, {0, 0, 1}},   {{2, 0, 0}, {5, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "a " << c.a[0] << "," << c.a[1] << "," << c.a[2] << " b " << c.b[0] << ","
                                        << c.b[1] << "," << c.b[2]);
        double r[3][3];
        MXGeometry::rotationFromVector(c.a.data(), c.b.data(), r);
        expectRotation(r);
        expectPoint(times(r, unit(c.a)), unit(c.b), 1e-9);
        // The axis a x b stays where it is (for opposite and equal directions any axis is fine).
        const P axis{c.a[1] * c.b[2] - c.a[2] * c.b[1], c.a[2] * c.b[0] - c.a[0] * c.b[2],
                     c.a[0] * c.b[1] - c.a[1] * c.b[0]};
        if (dot(axis, axis) > 1e-6) expectPoint(times(r, unit(axis)), unit(axis), 1e-9);
    }
}

TEST(GeometryTest, rotationFromVectorKnownMatrices) {
    using namespace geometry_test;
    double r[3][3];
    // A quarter turn about +z, right-handed: x onto y, y onto -x.
    const P x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    MXGeometry::rotationFromVector(x.data(), y.data(), r);
    expectPoint(times(r, x), y);
    expectPoint(times(r, y), {-1, 0, 0});
    expectPoint(times(r, z), z);
    // +z onto -z: a half turn about an axis in the xy plane. A point above the origin goes below
    // it, and turning twice gives back every vector.
    const P minusZ{0, 0, -1};
    MXGeometry::rotationFromVector(z.data(), minusZ.data(), r);
    EXPECT_NEAR(times(r, {0.3, -0.4, 2.0})[2], -2.0, kEps);
    for (const P& v : {x, y, z, P{1, 2, 3}}) expectPoint(times(r, times(r, v)), v);
    EXPECT_NEAR(r[2][2], -1.0, kEps);
    // Equal directions and zero vectors: the identity.
    const P zero{0, 0, 0};
    for (const auto& pair : {std::pair{z, z}, std::pair{zero, z}, std::pair{z, zero}}) {
        MXGeometry::rotationFromVector(pair.first.data(), pair.second.data(), r);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_EQ(r[i][j], i == j ? 1.0 : 0.0);
    }
}

namespace geometry_test {

void expectNodes(const std::vector<N3Vector>& actual, const std::vector<N3Vector>& expected, double eps = kEps) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        expectVector(actual[i], {expected[i].x, expected[i].y, expected[i].z}, eps);
    }
}

}  // namespace geometry_test

// Widening an arch about (mean x, largest y, mean z): the nodes with the largest y keep it.
TEST(GeometryTest, expandedNodesRows) {
    using geometry_test::expectNodes;
    const std::vector<N3Vector> arch = {{-10, 0, 0}, {0, 10, 0}, {10, 0, 0}};
    struct Case {
        const char* name;
        std::vector<N3Vector> nodes;
        double ox, oy;
        std::vector<N3Vector> expected;
    };
    const Case cases[] = {
        {"ox 0.5", arch, 0.5, 0.0, {{-15, 0, 0}, {0, 10, 0}, {15, 0, 0}}},
        {"oy 1", arch, 0.0, 1.0, {{-10, -10, 0}, {0, 10, 0}, {10, -10, 0}}},
        {"zero offsets", {{-10, 0, 3}, {1, 10, -2}, {12, 4, 7}}, 0.0, 0.0, {{-10, 0, 3}, {1, 10, -2}, {12, 4, 7}}},
        {"z kept", {{-10, 0, 3}, {0, 10, -2}, {10, 0, 7}}, 1.0, 1.0, {{-20, -10, 3}, {0, 10, -2}, {20, -10, 7}}},
        // Every y below -1000: the pivot's y is their real maximum (-1500), not a seed of -1000.
        {"below -1000", {{-10, -2000, 0}, {0, -1500, 0}, {10, -2000, 0}}, 0.0, 1.0,
         {{-10, -2500, 0}, {0, -1500, 0}, {10, -2500, 0}}},
        // Nodes without extent: nothing to divide by zero, the nodes stay.
        {"identical", {{3, 4, 5}, {3, 4, 5}, {3, 4, 5}}, 0.5, 2.0, {{3, 4, 5}, {3, 4, 5}, {3, 4, 5}}},
        {"one node", {{3, -4, 5}}, 0.5, 2.0, {{3, -4, 5}}},
        {"empty", {}, 0.5, 2.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<N3Vector> out = MXGeometry::expandedNodes(c.nodes, c.ox, c.oy);
        expectNodes(out, c.expected);
        for (const N3Vector& n : out) EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
    }
}

// Tilting a node list about its centre: x first, then y, right-handed, order kept.
TEST(GeometryTest, rotatedNodesRows) {
    using geometry_test::expectNodes;
    struct Case {
        const char* name;
        std::vector<N3Vector> nodes;
        double ax, ay;
        std::vector<N3Vector> expected;
    };
    const Case cases[] = {
        {"(90, 0)", {{0, 1, 0}, {0, -1, 0}}, 90, 0, {{0, 0, 1}, {0, 0, -1}}},
        {"(0, 90)", {{0, 0, 1}, {0, 0, -1}}, 0, 90, {{1, 0, 0}, {-1, 0, 0}}},
        {"(0, 0)", {{1, 2, 3}, {-4, 5, 6}, {7, -8, 9}}, 0, 0, {{1, 2, 3}, {-4, 5, 6}, {7, -8, 9}}},
        // About the centre (10, 20, 30), not the origin.
        {"centre", {{10, 21, 30}, {10, 19, 30}}, 90, 0, {{10, 20, 31}, {10, 20, 29}}},
        // x before y: (0, 1, 0) goes to (0, 0, 1) about x, then to (1, 0, 0) about y.
        {"order", {{0, 1, 0}, {0, -1, 0}}, 90, 90, {{1, 0, 0}, {-1, 0, 0}}},
        {"empty", {}, 30, 40, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<N3Vector> nodes = c.nodes;
        MXGeometry::rotatedNodes(nodes, c.ax, c.ay);
        expectNodes(nodes, c.expected, 1e-12);
    }
}

TEST(GeometryTest, smoothingAveragesHeightsFromBeforeThePass) {
    struct Case {
        std::initializer_list<double> heights;
        double coefficient;
        std::initializer_list<double> expected;
    };
    const Case cases[] = {
        // Ends average two heights, interior points three, all from before the pass.
        {{0, 3, 0, 3}, 1.0, {1.5, 1, 2, 1.5}},
        {{0, 3, 0, 3}, 0.5, {0.75, 2, 1, 2.25}},
        {{0, 6, 0}, 1.0, {3, 2, 3}},
        {{1, 1, 1, 1, 1}, 1.0, {1, 1, 1, 1, 1}},
        // A coefficient of 2 overshoots the mean by the same amount again.
        {{0, 6, 0}, 2.0, {6, -2, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coefficient);
        std::vector<N3Vector> list = listWithHeights(c.heights);
        const std::vector<N3Vector> before = list;
        platform::LogCapture capture;
        MXGeometry::laplacianSmoothZ3DPoints(list, c.coefficient);
        ASSERT_EQ(list.size(), before.size());
        int i = 0;
        for (double z : c.expected) {
            SCOPED_TRACE(i);
            EXPECT_EQ(list[i].x, before[i].x);
            EXPECT_EQ(list[i].y, before[i].y);
            EXPECT_NEAR(list[i].z, z, 1e-12);
            ++i;
        }
        EXPECT_EQ(capture.lines().size(), 2 * before.size());
    }
}

TEST(GeometryTest, smoothingLogsEachPointBeforeAndAfter) {
    std::vector<N3Vector> list{N3Vector{1, 2, 0}, N3Vector{1.5, 2.5, 3}, N3Vector{2, 3, 0}};
    platform::LogCapture capture;
    MXGeometry::laplacianSmoothZ3DPoints(list, 1.0);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].text, platform::logLine(platform::LogLevel::Info, "MX before: x:1.000000 y:2.000000 z:0.000000"));
    EXPECT_EQ(lines[1].text, platform::logLine(platform::LogLevel::Info, "MX after: x:1.000000 y:2.000000 z:1.500000"));
    EXPECT_EQ(lines[2].text, platform::logLine(platform::LogLevel::Info, "MX before: x:1.500000 y:2.500000 z:3.000000"));
    EXPECT_EQ(lines[3].text, platform::logLine(platform::LogLevel::Info, "MX after: x:1.500000 y:2.500000 z:1.000000"));
    EXPECT_EQ(lines[5].text, platform::logLine(platform::LogLevel::Info, "MX after: x:2.000000 y:3.000000 z:1.500000"));
}

TEST(GeometryTest, smoothingLeavesShortListsAndZeroCoefficientAlone) {
    struct Case {
        std::initializer_list<double> heights;
        double coefficient;
    };
    const Case cases[] = {{{0, 5}, 1.0}, {{7}, 1.0}, {{}, 1.0}, {{0, 3, 0, 3}, 0.0}, {{0, 3, 0, 3}, -0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heights.size() << " points, c = " << c.coefficient);
        std::vector<N3Vector> list = listWithHeights(c.heights);
        const std::vector<N3Vector> before = list;
        platform::LogCapture capture;
        MXGeometry::laplacianSmoothZ3DPoints(list, c.coefficient);
        ASSERT_EQ(list.size(), before.size());
        for (size_t i = 0; i < list.size(); ++i) expectVector(list[i], {before[i].x, before[i].y, before[i].z}, 0.0);
        EXPECT_TRUE(capture.lines().empty());
    }
}

TEST(GeometryTest, smoothingKeepsTheCallersListAndRepeats) {
    std::vector<N3Vector> list = listWithHeights({0, 3, 0, 3});
    platform::LogCapture capture;
    MXGeometry::laplacianSmoothZ3DPoints(list, 1.0);
    // One pass per call: a second call smooths the smoothed heights 1.5, 1, 2, 1.5.
    MXGeometry::laplacianSmoothZ3DPoints(list, 1.0);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_NEAR(list[0].z, 1.25, 1e-12);
    EXPECT_NEAR(list[1].z, 1.5, 1e-12);
    EXPECT_NEAR(list[2].z, 1.5, 1e-12);
    EXPECT_NEAR(list[3].z, 1.75, 1e-12);
}
