/*
 * Does small vector, angle and transform arithmetic on points given either as three doubles or as
 * N3Vector, and keeps no state between calls. Tilting a node list chains the translation and
 * rotation makers into one matrix and sends each node through the in-place transform. Those
 * matrices expect row vectors, while rotationFromVector fills a matrix for column vectors, so one
 * must be transposed before it can stand in for the other. Only the smoothing pass writes to the
 * log, and only the mesh centre runs a VTK filter.
 */
#include "plugin/core/MXGeometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include <vtkCenterOfMass.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "platform/Log.h"

namespace mx {

namespace {

// "x:%f y:%f z:%f" with a point as decimal separator whatever the process locale.
std::string pointText(const N3Vector& p) {
    std::string text;
    const char* names[] = {"x:", " y:", " z:"};
    const double values[] = {p.x, p.y, p.z};
    char buffer[64];
    for (int i = 0; i < 3; ++i) {
        // to_chars writes no terminating zero, so the text ends at result.ptr and is appended by
        // that range.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, values[i], std::chars_format::fixed, 6);
        text += names[i];
        text.append(buffer, result.ptr);
    }
    return text;
}

}  // namespace

double MXGeometry::lengthFrom3DPoint(const double* a, const double* b) {
    return N3VectorLength(N3VectorSubtract(N3VectorFromPoint(b), N3VectorFromPoint(a)));
}

double MXGeometry::lengthFromN3Vector(N3Vector a, N3Vector b) {
    return N3VectorLength(N3VectorSubtract(b, a));
}

double MXGeometry::angleBetweenVector(const double* u, const double* v) {
    const double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    const double vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // Dividing by both lengths at once makes unit vectors unnecessary. For u = (1, 0, 0) and v =
    // (1, 1, 0) the dot product is 1 and uu * vv is 2, so the cosine is about 0.707 and the angle
    // a quarter of pi.
    double cosine = dot / std::sqrt(uu * vv);
    // Rounding can push the cosine of (anti)parallel vectors just past +-1, where acos has no
    // value; pull it back. A NaN cosine (a zero vector) fails both tests and stays NaN.
    if (cosine > 1.0)
        cosine = 1.0;
    else if (cosine < -1.0)
        cosine = -1.0;
    return std::acos(cosine);
}

void MXGeometry::pointBetweenPoint(double* out, const double* a, const double* b) {
    // All three values are worked out before the first write, so out may be the same array as a or
    // b.
    const double x = (a[0] + b[0]) / 2.0;
    const double y = (a[1] + b[1]) / 2.0;
    const double z = (a[2] + b[2]) / 2.0;
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

N3Vector MXGeometry::vectorBetween(N3Vector a, N3Vector b) {
    return N3VectorMake((a.x + b.x) / 2.0, (a.y + b.y) / 2.0, (a.z + b.z) / 2.0);
}

N3Vector MXGeometry::vectorBetween(N3Vector a, N3Vector b, double ratio) {
    // The two weights add up to 1: a ratio of 0.25 between heights 0 and 8 gives 0 * 0.75 + 8 *
    // 0.25 = 2.
    const double keep = 1.0 - ratio;
    return N3VectorMake(a.x * keep + b.x * ratio, a.y * keep + b.y * ratio, a.z * keep + b.z * ratio);
}

void MXGeometry::multiplyScalar(double scalar, const double* from, double* to) {
    to[0] = from[0] * scalar;
    to[1] = from[1] * scalar;
    to[2] = from[2] * scalar;
}

void MXGeometry::pointFromPoint(double* out, const double* in) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

void MXGeometry::pointFromN3Vector(double* out, N3Vector v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

N3Vector MXGeometry::N3VectorFromPoint(const double* p) {
    return N3VectorMake(p[0], p[1], p[2]);
}

MXTransform3D MXGeometry::makeTranslation(const double* t) {
    return N3AffineTransformMakeTranslation(t[0], t[1], t[2]);
}

MXTransform3D MXGeometry::makeRotation(const double* axis, double angle) {
    // The host function takes the angle first and the axis second, the reverse of this method's
    // order.
    return N3AffineTransformMakeRotationAroundVector(angle, N3VectorFromPoint(axis));
}

void MXGeometry::applyTransformFromVector(const MXTransform3D& t, const double* from, double* to) {
    // All three results come from the old values, so the call also works in place.
    const double x = from[0];
    const double y = from[1];
    const double z = from[2];
    // Each result uses one column of the matrix, with the fourth row added as the translation.
    to[0] = x * t.m11 + y * t.m21 + z * t.m31 + t.m41;
    to[1] = x * t.m12 + y * t.m22 + z * t.m32 + t.m42;
    to[2] = x * t.m13 + y * t.m23 + z * t.m33 + t.m43;
}

void MXGeometry::applyTransformToVector(const MXTransform3D& transform, double* p) {
    applyTransformFromVector(transform, p, p);
}

double MXGeometry::toDegrees(double radians) {
    return 180.0 * radians / kPi;
}

double MXGeometry::toRadians(double degrees) {
    return kPi * degrees / 180.0;
}

void MXGeometry::laplacianSmoothZ3DPoints(std::vector<N3Vector>& points, double coefficient) {
    const size_t n = points.size();
    // Two points or fewer have no inner point to smooth, so such a list is left as it is and
    // nothing is logged.
    if (coefficient == 0.0 || n <= 2) return;

    std::vector<N3Vector> smoothed;
    smoothed.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const N3Vector& p = points[i];
        // The neighbourhood is read from the untouched input list, so every point is smoothed
        // from the heights as they were before this pass.
        double sum = 0.0;
        int count = 0;
        // The window is cut off at the list's ends: inner points average three heights, the first
        // and last only two. The test for i == 0 keeps the unsigned index from wrapping round
        // below zero.
        for (size_t j = i == 0 ? 0 : i - 1; j <= i + 1 && j < n; ++j) {
            sum += points[j].z;
            ++count;
        }
        const double mean = sum / count;
        // Heights 0, 3, 0 with a coefficient of 0.5 have means 1.5, 1, 1.5 and become 0.75, 2,
        // 0.75. A coefficient of 1 puts each point at its mean.
        const N3Vector next{p.x, p.y, p.z + coefficient * (mean - p.z)};
        platform::log("MX before: " + pointText(p));
        platform::log("MX after: " + pointText(next));
        smoothed.push_back(next);
    }
    points = std::move(smoothed);
}

std::vector<N3Vector> MXGeometry::expandedNodes(const std::vector<N3Vector>& nodes, double offsetX, double offsetY) {
    std::vector<N3Vector> expanded;
    if (nodes.empty()) return expanded;

    // y starts at a real node rather than at 0, because the largest y of a list lying wholly below
    // zero would otherwise come out as 0. x starts at 0 because it is summed and then divided by
    // the count.
    N3Vector pivot{0.0, nodes.front().y, 0.0};
    for (const N3Vector& node : nodes) {
        pivot.x += node.x;
        pivot.z += node.z;
        pivot.y = std::max(pivot.y, node.y);
    }
    pivot.x /= double(nodes.size());
    pivot.z /= double(nodes.size());

    expanded.reserve(nodes.size());
    // Take nodes at (-10, 0) and (10, 20) with offsets 0.1 and -0.5: the pivot is (0, 20), so x
    // becomes -11 and 11, while y becomes 10 and stays 20.
    for (const N3Vector& node : nodes)
        expanded.push_back(N3VectorMake(pivot.x + (node.x - pivot.x) * (1.0 + offsetX),
                                        pivot.y + (node.y - pivot.y) * (1.0 + offsetY), node.z));
    return expanded;
}

void MXGeometry::rotatedNodes(std::vector<N3Vector>& nodes, double angleX, double angleY) {
    // Leaving here also keeps the mean below from dividing by zero.
    if (nodes.empty()) return;
    N3Vector centre{0.0, 0.0, 0.0};
    for (const N3Vector& node : nodes) centre = N3VectorAdd(centre, node);
    centre = N3VectorScalarMultiply(centre, 1.0 / double(nodes.size()));
    // Row vectors: the transforms apply from left to right.
    const double xAxis[3] = {1.0, 0.0, 0.0}, yAxis[3] = {0.0, 1.0, 0.0};
    const double toOrigin[3] = {-centre.x, -centre.y, -centre.z}, back[3] = {centre.x, centre.y, centre.z};
    // The centre is moved to the origin, the two turns are made there, and the centre is moved
    // back; without the first and last step the nodes would swing about the origin. The turns do
    // not commute, so x has to stay before y. Nodes (0, 0, 0) and (0, 2, 0) with angleX 90 have
    // centre (0, 1, 0) and end at (0, 1, -1) and (0, 1, 1).
    MXTransform3D transform = makeTranslation(toOrigin);
    transform = N3AffineTransformConcat(transform, makeRotation(xAxis, toRadians(angleX)));
    transform = N3AffineTransformConcat(transform, makeRotation(yAxis, toRadians(angleY)));
    transform = N3AffineTransformConcat(transform, makeTranslation(back));
    for (N3Vector& node : nodes) {
        double p[3] = {node.x, node.y, node.z};
        applyTransformToVector(transform, p);
        node = N3VectorMake(p[0], p[1], p[2]);
    }
}

void MXGeometry::rotationFromVector(const double a[3], const double b[3], double r[3][3]) {
    double axis[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const double s = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // s and c both carry the factor |a||b|, which atan2 cancels, so the lengths do not matter. For
    // a = (2, 0, 0) and b = (0, 3, 0), s is 6 and c is 0, which gives a quarter turn about +z.
    const double angle = std::atan2(s, c);
    // When s is 0 and c is not negative (same direction or a zero vector), neither branch runs:
    // the axis stays zero and the angle is 0, which leads to the identity below.
    if (s != 0.0) {
        for (double& v : axis) v /= s;
    } else if (c < 0.0) {
        // Opposite directions: the cross product gives no axis, but a half turn about any axis
        // perpendicular to a takes a onto b. Take a's cross product with the unit axis along its
        // smallest component, which is never parallel to a.
        int k = 0;
        if (std::fabs(a[1]) < std::fabs(a[k])) k = 1;
        if (std::fabs(a[2]) < std::fabs(a[k])) k = 2;
        double helper[3] = {0.0, 0.0, 0.0};
        // For a = (0, 0, 1) the first component is chosen, the helper is (1, 0, 0) and the axis
        // comes out as (0, 1, 0).
        helper[k] = 1.0;
        axis[0] = a[1] * helper[2] - a[2] * helper[1];
        axis[1] = a[2] * helper[0] - a[0] * helper[2];
        axis[2] = a[0] * helper[1] - a[1] * helper[0];
        const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        for (double& v : axis) v /= length;
    }
    // The unit quaternion (cos(angle / 2), axis sin(angle / 2)) as a matrix.
    const double half = angle / 2.0;
    const double w = std::cos(half);
    const double x = axis[0] * std::sin(half);
    const double y = axis[1] * std::sin(half);
    const double z = axis[2] * std::sin(half);
    const double ww = w * w, xx = x * x, yy = y * y, zz = z * z;
    const double wx = w * x, wy = w * y, wz = w * z, xy = x * y, xz = x * z, yz = y * z;
    const double rr = xx + yy + zz;
    // Dividing by the squared length of the quaternion, which is 1 up to rounding, keeps the
    // matrix a pure rotation.
    double f = 1.0 / (ww + rr);
    const double diagonal = (ww - rr) * f;
    // Doubled only after the diagonal term has been taken, since that term needs the plain factor.
    f *= 2.0;
    // The first index is the row. A quarter turn about +z has w and z near 0.707, so r[1][0] is 1
    // and r[0][0] is 0: column vector +x goes to +y.
    r[0][0] = xx * f + diagonal;
    r[1][0] = (xy + wz) * f;
    r[2][0] = (xz - wy) * f;
    r[0][1] = (xy - wz) * f;
    r[1][1] = yy * f + diagonal;
    r[2][1] = (yz + wx) * f;
    r[0][2] = (xz + wy) * f;
    r[1][2] = (yz - wx) * f;
    r[2][2] = zz * f + diagonal;
}

void MXGeometry::centerOfMass(double* center, vtkPolyData* mesh) {
    // Set before the early return, so the caller's array is filled even when there is nothing to
    // average.
    center[0] = center[1] = center[2] = 0.0;
    if (!mesh || mesh->GetNumberOfPoints() == 0) return;
    auto filter = vtkSmartPointer<vtkCenterOfMass>::New();
    filter->SetInputData(mesh);
    // Scalars stored on the mesh, such as values used for colouring, must not pull the centre to
    // one side.
    filter->SetUseScalarsAsWeights(false);
    filter->Update();
    filter->GetCenter(center);
}

}  // namespace mx
