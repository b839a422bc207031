#pragma once
// Small 3D computations shared by the 3D-view features: distances, angles, midpoints,
// interpolation, scaling, conversions between point arrays and N3Vector, affine transforms,
// degree/radian conversion, a one-pass Laplacian smoothing of the heights of a point list and the
// centre of a mesh's points.
//
// Point arrays are three consecutive doubles x, y, z owned by the caller; methods that write into
// a point overwrite its three values. Angles are in radians unless a method says otherwise.
//
// Transforms use the row-vector convention: a point (x, y, z, 1) is multiplied on the left of the
// matrix, so the translation lies in m41, m42, m43. The fourth column is ignored when a point is
// transformed and there is no perspective division.
//
// The class is stateless and Qt-free; every method may be called from any thread.
#include <vector>

#include "host/imaging/N3Geometry.h"

class vtkPolyData;

namespace mx {

// A 4x4 transform with fields m11 ... m44, row-vector convention (see above). The host's affine
// transform has exactly this layout and convention, so it is used directly.
using MXTransform3D = N3AffineTransform;

class MXGeometry {
public:
    MXGeometry() = delete;

    static constexpr double kPi = 3.141592653589793;

    // |b - a| of two point arrays.
    static double lengthFrom3DPoint(const double* a, const double* b);
    // |b - a| of two vectors.
    static double lengthFromN3Vector(N3Vector a, N3Vector b);
    // The angle between u and v taken as vectors, 0 ... pi. A zero vector gives NaN.
    static double angleBetweenVector(const double* u, const double* v);

    // Writes the midpoint (a + b) / 2 into out.
    static void pointBetweenPoint(double* out, const double* a, const double* b);
    // The midpoint (a + b) / 2.
    static N3Vector vectorBetween(N3Vector a, N3Vector b);
    // a * (1 - ratio) + b * ratio; a ratio outside 0 ... 1 extrapolates.
    static N3Vector vectorBetween(N3Vector a, N3Vector b, double ratio);
    // Writes from * scalar into to.
    static void multiplyScalar(double scalar, const double* from, double* to);

    // Copies the three values of in into out.
    static void pointFromPoint(double* out, const double* in);
    // Writes v.x, v.y, v.z into out.
    static void pointFromN3Vector(double* out, N3Vector v);
    // (p[0], p[1], p[2]) as a vector.
    static N3Vector N3VectorFromPoint(const double* p);

    // The translation by (t[0], t[1], t[2]).
    static MXTransform3D makeTranslation(const double* t);
    // The rotation by angle radians about the axis through the origin (right-handed: a quarter
    // turn about +z maps +x onto +y). The axis need not be unit length; a zero axis gives the
    // identity.
    static MXTransform3D makeRotation(const double* axis, double angle);
    // Writes (x, y, z, 1) * T (first three components) into to. from and to may be the same array.
    static void applyTransformFromVector(const MXTransform3D& transform, const double* from, double* to);
    // Transforms p in place: (x, y, z, 1) * T.
    static void applyTransformToVector(const MXTransform3D& transform, double* p);

    static double toDegrees(double radians);
    static double toRadians(double degrees);

    // One pass of Laplacian smoothing of the z values: every point moves coefficient of the way
    // from its height to the mean height of itself and its direct neighbours, all read from the
    // list as it was before the pass; x and y stay. Lists of at most two points and a coefficient
    // of exactly 0 are left untouched. The list object is updated in place.
    static void laplacianSmoothZ3DPoints(std::vector<N3Vector>& points, double coefficient);

    // The nodes scaled in x by 1 + offsetX and in y by 1 + offsetY about a pivot whose x and z are
    // the mean x and z of the nodes and whose y is the largest node y; z is unchanged. A new list
    // with one node per input node, in input order (empty for an empty input). A negative offset
    // pulls the nodes in; the nodes with the largest y keep their y. (How an arch curve is widened
    // or narrowed.)
    static std::vector<N3Vector> expandedNodes(const std::vector<N3Vector>& nodes, double offsetX, double offsetY);
    // The nodes tilted about their centre (the unweighted mean of the nodes): by angleX degrees
    // about the x axis, then by angleY degrees about the y axis, both right-handed (a quarter turn
    // about x takes +y onto +z); in place, in the same order. An empty list stays empty. (How an
    // arch curve is tilted.)
    static void rotatedNodes(std::vector<N3Vector>& nodes, double angleX, double angleY);

    // The rotation taking direction a onto direction b (neither needs unit length), as a 3x3 matrix
    // acting on column vectors: r * a points along b (the upper-left block of a VTK 4x4 matrix, not
    // the row-vector convention of MXTransform3D). It turns about a x b by the angle between them.
    // Parallel directions give the identity; opposite directions a half turn about an axis
    // perpendicular to a, so that a shape turned from +z onto -z really faces -z. A zero vector
    // gives the identity.
    static void rotationFromVector(const double a[3], const double b[3], double r[3][3]);

    // Writes the unweighted mean of the mesh's points into center (VTK's centre of mass without
    // weights); the origin for no mesh or a mesh without points. What a model turns and scales
    // about.
    static void centerOfMass(double* center, vtkPolyData* mesh);
};

}  // namespace mx
