/*
 * Plain value arithmetic on 3D vectors, lines and 4x4 matrices: arguments come in by copy, results
 * go out by copy, and no state is kept between calls. Lengths, distances, unit vectors and line
 * directions all rest on the same square root of summed squares. The transform builders start from
 * the default identity matrix and set only the fields that differ. Product and inverse move the
 * named fields into 4x4 arrays, loop over rows and columns there, and move the result back.
 */
#include "host/imaging/N3Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

N3Vector N3VectorMake(double x, double y, double z) { return N3Vector{x, y, z}; }

N3Vector N3VectorAdd(N3Vector a, N3Vector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

N3Vector N3VectorSubtract(N3Vector a, N3Vector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

N3Vector N3VectorScalarMultiply(N3Vector v, double s) { return {v.x * s, v.y * s, v.z * s}; }

double N3VectorDotProduct(N3Vector a, N3Vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

N3Vector N3VectorCrossProduct(N3Vector a, N3Vector b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double N3VectorLength(N3Vector v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

double N3VectorDistance(N3Vector a, N3Vector b) { return N3VectorLength(N3VectorSubtract(a, b)); }

N3Vector N3VectorNormalize(N3Vector v) {
    const double length = N3VectorLength(v);
    // Without this exit, 1 / 0 gives infinity, and infinity times zero makes every field NaN.
    if (length == 0.0) return {0.0, 0.0, 0.0};
    return N3VectorScalarMultiply(v, 1.0 / length);
}

N3Vector N3VectorApplyTransform(N3Vector v, N3AffineTransform m) {
    // Each result field is the row vector times one column of the matrix, hence m11, m21, m31 in
    // the x term rather than m11, m12, m13.
    return {v.x * m.m11 + v.y * m.m21 + v.z * m.m31 + m.m41,
            v.x * m.m12 + v.y * m.m22 + v.z * m.m32 + m.m42,
            v.x * m.m13 + v.y * m.m23 + v.z * m.m33 + m.m43};
}

N3Vector N3VectorApplyTransformToDirectionalVector(N3Vector v, N3AffineTransform m) {
    return {v.x * m.m11 + v.y * m.m21 + v.z * m.m31,
            v.x * m.m12 + v.y * m.m22 + v.z * m.m32,
            v.x * m.m13 + v.y * m.m23 + v.z * m.m33};
}

N3Line N3LineMakeFromPoints(N3Vector p1, N3Vector p2) {
    return N3Line{p1, N3VectorNormalize(N3VectorSubtract(p2, p1))};
}

// Dividing by the direction's length allows directions that are not unit vectors: an offset of (3,
// 4, 0) from a line along (2, 0, 0) gives a cross product of length 8, and 8 / 2 = 4.
double N3VectorDistanceToLine(N3Vector v, N3Line line) {
    const N3Vector offset = N3VectorSubtract(v, line.point);
    const double directionLength = N3VectorLength(line.vector);
    if (directionLength == 0.0) return N3VectorLength(offset);
    // |offset x direction| / |direction|: the length of the offset's component across the line.
    return N3VectorLength(N3VectorCrossProduct(offset, line.vector)) / directionLength;
}

N3AffineTransform N3AffineTransformIdentity() { return N3AffineTransform{}; }

N3AffineTransform N3AffineTransformMakeTranslation(double tx, double ty, double tz) {
    N3AffineTransform t;
    t.m41 = tx;
    t.m42 = ty;
    t.m43 = tz;
    return t;
}

N3AffineTransform N3AffineTransformMakeScale(double sx, double sy, double sz) {
    N3AffineTransform t;
    t.m11 = sx;
    t.m22 = sy;
    t.m33 = sz;
    return t;
}

N3AffineTransform N3AffineTransformMakeRotationAroundVector(double angle, N3Vector axis) {
    const N3Vector u = N3VectorNormalize(axis);
    // Normalizing a zero axis yields exact zeros. Going on with them would leave cos(angle) on the
    // diagonal, which scales instead of rotating.
    if (u.x == 0.0 && u.y == 0.0 && u.z == 0.0) return N3AffineTransformIdentity();
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double k = 1.0 - c;
    // Rodrigues' rotation matrix R acts on column vectors (p' = R p). With row vectors the matrix
    // is its transpose: m_ij = R_ji.
    N3AffineTransform t;
    // For a quarter turn about +z, c is about 0 and s and k about 1, so the first row becomes (0,
    // 1, 0): the image of +x is +y.
    t.m11 = c + u.x * u.x * k;
    t.m12 = u.x * u.y * k + u.z * s;
    t.m13 = u.x * u.z * k - u.y * s;
    t.m21 = u.y * u.x * k - u.z * s;
    t.m22 = c + u.y * u.y * k;
    t.m23 = u.y * u.z * k + u.x * s;
    t.m31 = u.z * u.x * k + u.y * s;
    t.m32 = u.z * u.y * k - u.x * s;
    t.m33 = c + u.z * u.z * k;
    return t;
}

namespace {

using Matrix = double[4][4];

void toArray(const N3AffineTransform& t, Matrix m) {
    const double v[16] = {t.m11, t.m12, t.m13, t.m14, t.m21, t.m22, t.m23, t.m24,
                          t.m31, t.m32, t.m33, t.m34, t.m41, t.m42, t.m43, t.m44};
    // Row by row: v[6], which is m23, lands in m[1][2].
    for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = v[i];
}

N3AffineTransform fromArray(const Matrix m) {
    N3AffineTransform t;
    t.m11 = m[0][0], t.m12 = m[0][1], t.m13 = m[0][2], t.m14 = m[0][3];
    t.m21 = m[1][0], t.m22 = m[1][1], t.m23 = m[1][2], t.m24 = m[1][3];
    t.m31 = m[2][0], t.m32 = m[2][1], t.m33 = m[2][2], t.m34 = m[2][3];
    t.m41 = m[3][0], t.m42 = m[3][1], t.m43 = m[3][2], t.m44 = m[3][3];
    return t;
}

}  // namespace

N3AffineTransform N3AffineTransformConcat(N3AffineTransform a, N3AffineTransform b) {
    Matrix ma, mb, r;
    toArray(a, ma);
    toArray(b, mb);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Row of a times column of b. Order matters: doubling and then moving by 5 along x
            // gives m41 = 5, while moving first gives m41 = 10.
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += ma[i][k] * mb[k][j];
            r[i][j] = sum;
        }
    return fromArray(r);
}

N3AffineTransform N3AffineTransformInvert(N3AffineTransform t) {
    // Gauss-Jordan elimination with partial pivoting on [M | I].
    Matrix m, inv;
    toArray(t, m);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) inv[i][j] = i == j ? 1.0 : 0.0;

    double scale = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) scale = std::max(scale, std::fabs(m[i][j]));
    // The limit for a zero pivot follows the largest entry, translation included: if that is 1000,
    // a pivot must exceed 1e-11.
    const double tiny = scale * 1e-14;

    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        // Takes the largest entry at or below the diagonal, which keeps rounding errors small; the
        // rows above already hold finished pivots.
        for (int row = col + 1; row < 4; ++row)
            if (std::fabs(m[row][col]) > std::fabs(m[pivot][col])) pivot = row;
        // The negated test also catches a NaN pivot, and a zero matrix fails because 0 is not
        // greater than 0.
        if (!(std::fabs(m[pivot][col]) > tiny)) {
            Matrix nan;
            for (auto& row : nan)
                for (double& value : row) value = std::numeric_limits<double>::quiet_NaN();
            return fromArray(nan);
        }
        if (pivot != col)
            for (int j = 0; j < 4; ++j) {
                std::swap(m[pivot][j], m[col][j]);
                std::swap(inv[pivot][j], inv[col][j]);
            }
        // Copied first, because the loop overwrites m[col][col] with 1 while later columns still
        // need the divisor.
        const double p = m[col][col];
        for (int j = 0; j < 4; ++j) {
            m[col][j] /= p;
            inv[col][j] /= p;
        }
        // Clears the column above the pivot as well as below it, so no back substitution is needed
        // afterwards.
        for (int row = 0; row < 4; ++row) {
            if (row == col) continue;
            const double f = m[row][col];
            if (f == 0.0) continue;
            for (int j = 0; j < 4; ++j) {
                m[row][j] -= f * m[col][j];
                inv[row][j] -= f * inv[col][j];
            }
        }
    }
    // The left half is now the identity, up to rounding, so the right half holds the inverse.
    return fromArray(inv);
}

bool N3AffineTransformIsAffine(N3AffineTransform m) {
    return m.m14 == 0.0 && m.m24 == 0.0 && m.m34 == 0.0 && m.m44 == 1.0;
}

// Exact comparison without tolerance; a failed inversion, being all NaN, is not even equal to
// itself.
bool N3AffineTransformEqualToTransform(N3AffineTransform a, N3AffineTransform b) {
    return a.m11 == b.m11 && a.m12 == b.m12 && a.m13 == b.m13 && a.m14 == b.m14 &&
           a.m21 == b.m21 && a.m22 == b.m22 && a.m23 == b.m23 && a.m24 == b.m24 &&
           a.m31 == b.m31 && a.m32 == b.m32 && a.m33 == b.m33 && a.m34 == b.m34 &&
           a.m41 == b.m41 && a.m42 == b.m42 && a.m43 == b.m43 && a.m44 == b.m44;
}
