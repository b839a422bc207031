#pragma once
// The host's 3D vector, line and affine-transform functions (the N3 library). Qt-free.
//
// Conventions:
// - `N3Vector` is a value of three doubles; in patient space the unit is the millimetre.
// - `N3AffineTransform` is a 4x4 matrix of doubles with fields m11 ... m44 (row, column). Points
//   are ROW vectors multiplied on the left: (x', y', z', w') = (x, y, z, 1) * M, so the translation
//   lies in m41, m42, m43 and the fourth column (m14, m24, m34, m44) is (0, 0, 0, 1) for an affine
//   transform. This is the layout of the classic 3D-layer transform matrices, so a matrix can be
//   copied field by field from such a transform.
// - Concatenation follows the row-vector convention: `N3AffineTransformConcat(A, B)` = A * B, the
//   transform that applies A first and B second.
// - Rotations are right-handed: a positive angle (radians) about an axis turns counter-clockwise
//   when seen from the tip of the axis looking back at the origin; a quarter turn about +z maps
//   +x onto +y.

struct N3Vector {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct N3AffineTransform {
    double m11 = 1.0, m12 = 0.0, m13 = 0.0, m14 = 0.0;
    double m21 = 0.0, m22 = 1.0, m23 = 0.0, m24 = 0.0;
    double m31 = 0.0, m32 = 0.0, m33 = 1.0, m34 = 0.0;
    double m41 = 0.0, m42 = 0.0, m43 = 0.0, m44 = 1.0;
};

// A straight line: a point on it and its unit direction.
struct N3Line {
    N3Vector point;
    N3Vector vector;
};

// ---- Vectors ----

N3Vector N3VectorMake(double x, double y, double z);
// a + b
N3Vector N3VectorAdd(N3Vector a, N3Vector b);
// a - b
N3Vector N3VectorSubtract(N3Vector a, N3Vector b);
// v * s
N3Vector N3VectorScalarMultiply(N3Vector v, double s);
double N3VectorDotProduct(N3Vector a, N3Vector b);
// a x b (right-handed: x cross y is z)
N3Vector N3VectorCrossProduct(N3Vector a, N3Vector b);
double N3VectorLength(N3Vector v);
// |a - b|
double N3VectorDistance(N3Vector a, N3Vector b);
// v / |v|; the zero vector stays the zero vector (never NaN).
N3Vector N3VectorNormalize(N3Vector v);

// The point transformed: (x, y, z, 1) * M, of which the first three components are returned. The
// fourth column is ignored (affine transforms only; no perspective division).
N3Vector N3VectorApplyTransform(N3Vector v, N3AffineTransform m);
// A direction transformed: (x, y, z, 0) * M, so the translation does not apply.
N3Vector N3VectorApplyTransformToDirectionalVector(N3Vector v, N3AffineTransform m);

// ---- Lines ----

// The line through p1 and p2: point p1, direction the unit vector from p1 to p2 (the zero vector
// when the points coincide).
N3Line N3LineMakeFromPoints(N3Vector p1, N3Vector p2);
// The distance of v from the line; for a line without direction, the distance from its point.
double N3VectorDistanceToLine(N3Vector v, N3Line line);

// ---- Affine transforms ----

N3AffineTransform N3AffineTransformIdentity();
N3AffineTransform N3AffineTransformMakeTranslation(double tx, double ty, double tz);
N3AffineTransform N3AffineTransformMakeScale(double sx, double sy, double sz);
// Rotation by `angle` radians about the line through the origin along `axis` (right-handed). The
// axis need not be unit length; a zero axis gives the identity.
N3AffineTransform N3AffineTransformMakeRotationAroundVector(double angle, N3Vector axis);
// a * b: applies a first, then b.
N3AffineTransform N3AffineTransformConcat(N3AffineTransform a, N3AffineTransform b);
// The inverse matrix. A singular matrix has no inverse: every field of the result is NaN, so that
// a failed inversion cannot pass for a valid transform.
N3AffineTransform N3AffineTransformInvert(N3AffineTransform m);
// True when the fourth column is exactly (0, 0, 0, 1).
bool N3AffineTransformIsAffine(N3AffineTransform m);
// True when all sixteen fields are equal.
bool N3AffineTransformEqualToTransform(N3AffineTransform a, N3AffineTransform b);
