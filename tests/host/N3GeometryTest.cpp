// The N3 vector, line and transform functions against hand-computed values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/imaging/N3Geometry.h"
#include "tests/support/TestMath.h"

namespace {

using mxtest::kPi;

// Compares each component with an absolute tolerance. EXPECT rather than ASSERT lets the remaining
// components still be reported after a miss, and a NaN component fails because no comparison with
// NaN holds. The default of 1e-12 leaves room for rounding, such as cos(kPi / 2) coming out near
// 6e-17 instead of 0.
void expectVector(N3Vector actual, N3Vector expected, const std::string& what, double tolerance = 1e-12) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

void expectIdentity(const N3AffineTransform& m, const std::string& what) {
    const N3AffineTransform id = N3AffineTransformIdentity();
    // Both arrays list the fields row by row and must keep the same order. A reported index i then
    // stands for row i / 4 + 1 and column i % 4 + 1, so field 12 is m41, the x translation.
    const double a[16] = {m.m11, m.m12, m.m13, m.m14, m.m21, m.m22, m.m23, m.m24,
                          m.m31, m.m32, m.m33, m.m34, m.m41, m.m42, m.m43, m.m44};
    const double b[16] = {id.m11, id.m12, id.m13, id.m14, id.m21, id.m22, id.m23, id.m24,
                          id.m31, id.m32, id.m33, id.m34, id.m41, id.m42, id.m43, id.m44};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], 1e-12) << what << " field " << i;
}

}  // namespace

TEST(N3Geometry, VectorArithmetic) {
    const N3Vector a = N3VectorMake(1, 2, 3);
    const N3Vector b = N3VectorMake(-4, 0.5, 2);
    expectVector(N3VectorAdd(a, b), {-3, 2.5, 5}, "add");
    expectVector(N3VectorSubtract(a, b), {5, 1.5, 1}, "subtract is a - b");
    expectVector(N3VectorScalarMultiply(a, -2), {-2, -4, -6}, "scalar multiply");
    // The terms are 1 * -4, 2 * 0.5 and 3 * 2, which sum to 3.
    EXPECT_DOUBLE_EQ(N3VectorDotProduct(a, b), -4 + 1 + 6);
    // 4 + 9 + 36 = 49 has a whole root. The two points of the distance check below differ by the
    // same 2, 3 and 6.
    EXPECT_DOUBLE_EQ(N3VectorLength(N3VectorMake(2, 3, 6)), 7.0);
    EXPECT_DOUBLE_EQ(N3VectorDistance(N3VectorMake(1, 1, 1), N3VectorMake(3, 4, 7)), 7.0);
    expectVector(N3VectorNormalize(N3VectorMake(0, 3, -4)), {0, 0.6, -0.8}, "normalize");
    // Dividing by the length would be 0 / 0 here, so length 0 has to be handled apart to give
    // zeros and not NaN.
    expectVector(N3VectorNormalize(N3VectorMake(0, 0, 0)), {0, 0, 0}, "the zero vector stays zero");
}

TEST(N3Geometry, CrossProductIsRightHanded) {
    struct Case { N3Vector a, b, expected; };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
    };
    // The last case by hand: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6, 1*5 - 2*4 = -3. The fourth case swaps
    // the operands of the first, which must flip the sign.
    for (const auto& c : cases) expectVector(N3VectorCrossProduct(c.a, c.b), c.expected, "cross");
}

TEST(N3Geometry, RotationsAreRightHandedAboutLinesThroughTheOrigin) {
    struct Case { double angle; N3Vector axis, point, expected; const char* what; };
    // A turn of 120 degrees about (1,1,1) permutes the coordinate axes, so an oblique axis can be
    // checked with whole numbers.
    const double third = 2.0 * kPi / 3.0;
    const Case cases[] = {
        {kPi / 2, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, "quarter turn about +z takes x to y"},
        {kPi / 2, {0, 0, 5}, {1, 0, 0}, {0, 1, 0}, "axis length does not matter"},
        {kPi / 2, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, "about -z the turn is reversed"},
        {kPi / 2, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, "about +x takes y to z"},
        {kPi / 2, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, "about +y takes z to x"},
        {-kPi / 2, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, "negative angle turns back"},
        {third, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, "a third of a turn about (1,1,1) cycles x to y"},
        {third, {1, 1, 1}, {0, 1, 0}, {0, 0, 1}, "and y to z"},
        {kPi, {0, 0, 1}, {2, 3, 4}, {-2, -3, 4}, "half turn keeps the axis component"},
        {kPi / 2, {0, 0, 1}, {0, 0, 7}, {0, 0, 7}, "points on the axis stay"},
        {1.0, {0, 0, 0}, {1, 2, 3}, {1, 2, 3}, "a zero axis gives the identity"},
    };
    for (const auto& c : cases) {
        const N3AffineTransform r = N3AffineTransformMakeRotationAroundVector(c.angle, c.axis);
        expectVector(N3VectorApplyTransform(c.point, r), c.expected, c.what);
        EXPECT_TRUE(N3AffineTransformIsAffine(r)) << c.what;
    }
    // The rotation is about a line through the origin, not through the point: a point off the
    // axis turns about the origin's axis.
    const N3AffineTransform r = N3AffineTransformMakeRotationAroundVector(kPi / 2, {0, 0, 1});
    // A quarter turn about +z maps (x, y) to (-y, x), so (10, 10) goes to (-10, 10). A turn about
    // the point itself would have left it in place.
    expectVector(N3VectorApplyTransform({10, 10, 0}, r), {-10, 10, 0}, "about the origin");
}

TEST(N3Geometry, RowVectorLayoutTranslationScaleAndDirections) {
    const N3AffineTransform t = N3AffineTransformMakeTranslation(1, 2, 3);
    // The translation sits in the fourth row. The zero in m14 rules out the transposed layout,
    // where the fourth column would hold it.
    EXPECT_EQ(t.m41, 1);
    EXPECT_EQ(t.m42, 2);
    EXPECT_EQ(t.m43, 3);
    EXPECT_EQ(t.m14, 0);
    expectVector(N3VectorApplyTransform({10, 20, 30}, t), {11, 22, 33}, "translation adds");
    // A direction is the difference of two points, so the translation cancels out of it.
    expectVector(N3VectorApplyTransformToDirectionalVector({10, 20, 30}, t), {10, 20, 30},
                 "directions ignore the translation");

    const N3AffineTransform s = N3AffineTransformMakeScale(2, -1, 0.5);
    expectVector(N3VectorApplyTransform({1, 2, 4}, s), {2, -2, 2}, "scale");

    // A hand-filled matrix: x' = x m11 + y m21 + z m31 + m41 (row vector on the left).
    N3AffineTransform m;
    // The twelve values all differ, so a mixed-up row or column shows in the sums. With the 3 x 3
    // part transposed, (1,1,1) would give 6, 15 and 24 before the translation instead of 12, 15
    // and 18.
    m.m11 = 1, m.m12 = 2, m.m13 = 3;
    m.m21 = 4, m.m22 = 5, m.m23 = 6;
    m.m31 = 7, m.m32 = 8, m.m33 = 9;
    m.m41 = 10, m.m42 = 20, m.m43 = 30;
    // x' is 1 + 4 + 7 + 10 = 22, y' is 2 + 5 + 8 + 20 = 35 and z' is 3 + 6 + 9 + 30 = 48.
    expectVector(N3VectorApplyTransform({1, 1, 1}, m), {22, 35, 48}, "row vector times matrix");
    expectVector(N3VectorApplyTransform({0, 1, 0}, m), {14, 25, 36}, "second row");
    // The point result above, (14, 25, 36), less the fourth row (10, 20, 30).
    expectVector(N3VectorApplyTransformToDirectionalVector({0, 1, 0}, m), {4, 5, 6}, "second row, no translation");
}

// With row vectors the first argument is the left factor of the product. Swapping the arguments
// gives a different transform, so each pair is checked in an order that matters.
TEST(N3Geometry, ConcatAppliesTheFirstArgumentFirst) {
    const N3AffineTransform move = N3AffineTransformMakeTranslation(1, 0, 0);
    const N3AffineTransform turn = N3AffineTransformMakeRotationAroundVector(kPi / 2, {0, 0, 1});
    // Move, then turn: (0,0,0) -> (1,0,0) -> (0,1,0).
    expectVector(N3VectorApplyTransform({0, 0, 0}, N3AffineTransformConcat(move, turn)), {0, 1, 0}, "move then turn");
    // Turn, then move: (0,0,0) -> (0,0,0) -> (1,0,0).
    expectVector(N3VectorApplyTransform({0, 0, 0}, N3AffineTransformConcat(turn, move)), {1, 0, 0}, "turn then move");
    // Applying the concatenation equals applying the two in turn.
    const N3AffineTransform scale = N3AffineTransformMakeScale(2, 3, 4);
    const N3Vector p{1.5, -2, 0.25};
    // p scales to (3, -6, 1) and turns to (6, 3, 1). Turning first would give (2, 1.5, 0.25) and
    // then (4, 4.5, 1); the unequal x and y factors are what make the wrong order visible.
    expectVector(N3VectorApplyTransform(p, N3AffineTransformConcat(scale, turn)),
                 N3VectorApplyTransform(N3VectorApplyTransform(p, scale), turn), "scale then turn");
    expectIdentity(N3AffineTransformConcat(N3AffineTransformIdentity(), N3AffineTransformIdentity()), "identity");
}

TEST(N3Geometry, InvertUndoesTransformsAndFlagsSingularOnes) {
    const N3AffineTransform t = N3AffineTransformMakeTranslation(5, -6, 7);
    const N3AffineTransform inverseT = N3AffineTransformInvert(t);
    EXPECT_DOUBLE_EQ(inverseT.m41, -5);
    EXPECT_DOUBLE_EQ(inverseT.m42, 6);
    EXPECT_DOUBLE_EQ(inverseT.m43, -7);

    // A view-to-patient style transform: scale, rotate about an oblique axis, translate.
    const N3AffineTransform m = N3AffineTransformConcat(
        N3AffineTransformConcat(N3AffineTransformMakeScale(0.4, 0.5, 2.0),
                                N3AffineTransformMakeRotationAroundVector(0.7, {1, -2, 0.5})),
        N3AffineTransformMakeTranslation(-20, 35, 12.5));
    const N3AffineTransform inverse = N3AffineTransformInvert(m);
    // The product is checked on both sides, since matrix products depend on their order. The scale
    // factors differ and the axis is oblique, so taking the transpose for the inverse would fail.
    expectIdentity(N3AffineTransformConcat(m, inverse), "m * inverse");
    expectIdentity(N3AffineTransformConcat(inverse, m), "inverse * m");
    const N3Vector p{3, -4, 5};
    expectVector(N3VectorApplyTransform(N3VectorApplyTransform(p, m), inverse), p, "round trip", 1e-12);
    EXPECT_TRUE(N3AffineTransformIsAffine(inverse));

    // The quarter turn about z inverts to the quarter turn back.
    const N3AffineTransform back = N3AffineTransformInvert(N3AffineTransformMakeRotationAroundVector(kPi / 2, {0, 0, 1}));
    // The forward turn takes x to y, so its inverse must take y back to x.
    expectVector(N3VectorApplyTransform({0, 1, 0}, back), {1, 0, 0}, "turn back");

    // Scaling y by 0 makes the determinant 0: points that differ only in y land on the same spot
    // and cannot be told apart again. The result is marked with NaN, which has to be tested with
    // isnan because NaN is unequal even to itself.
    const N3AffineTransform flat = N3AffineTransformInvert(N3AffineTransformMakeScale(1, 0, 1));
    EXPECT_TRUE(std::isnan(flat.m11) && std::isnan(flat.m44)) << "a singular matrix has no inverse";
}

TEST(N3Geometry, AffineAndEqualityTests) {
    N3AffineTransform m = N3AffineTransformMakeTranslation(1, 2, 3);
    EXPECT_TRUE(N3AffineTransformIsAffine(m));
    EXPECT_TRUE(N3AffineTransformEqualToTransform(m, N3AffineTransformMakeTranslation(1, 2, 3)));
    // A difference of 1e-7 already counts as unequal, so the comparison has no tolerance that
    // wide.
    EXPECT_FALSE(N3AffineTransformEqualToTransform(m, N3AffineTransformMakeTranslation(1, 2, 3.0000001)));
    m.m34 = 0.5;
    EXPECT_FALSE(N3AffineTransformIsAffine(m));
    // m34 goes back to 0 so that m44 alone decides the next check. An affine matrix here has (0,
    // 0, 0, 1) as its fourth column.
    m.m34 = 0;
    m.m44 = 2;
    EXPECT_FALSE(N3AffineTransformIsAffine(m));
}

// The line is infinite: the point at x = -50 is at distance 0, where a segment from 0 to 2 would
// give 50. In the diagonal case the nearest point is (0.5, 0.5, 0), hence the root of 0.5. Two
// equal points give no direction, and the distance is then that to the point, here from the
// offsets 3 and 4.
TEST(N3Geometry, LinesAndDistances) {
    struct Case { N3Vector p1, p2, v; double distance; const char* what; };
    const Case cases[] = {
        {{0, 0, 0}, {2, 0, 0}, {5, 3, 4}, 5.0, "distance from the x axis"},
        {{0, 0, 0}, {2, 0, 0}, {-50, 0, 0}, 0.0, "a point on the line beyond its points"},
        {{1, 1, 0}, {1, 1, 10}, {4, 5, -3}, 5.0, "vertical line"},
        {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, std::sqrt(0.5), "diagonal"},
        {{1, 2, 3}, {1, 2, 3}, {4, 6, 3}, 5.0, "a line of one point: distance to the point"},
    };
    for (const auto& c : cases) {
        const N3Line line = N3LineMakeFromPoints(c.p1, c.p2);
        EXPECT_NEAR(N3VectorDistanceToLine(c.v, line), c.distance, 1e-12) << c.what;
    }
    // The points lie 10 apart, so a vector left unnormalized would be (0, 0, 10) and fail below.
    const N3Line line = N3LineMakeFromPoints({1, 2, 3}, {1, 2, 13});
    expectVector(line.point, {1, 2, 3}, "line point");
    expectVector(line.vector, {0, 0, 1}, "unit direction");
}
