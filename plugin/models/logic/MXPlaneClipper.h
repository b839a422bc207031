#pragma once
// Cutting meshes with a plane: the part of a mesh on one side of the plane (its polygons cut at the
// plane into triangles), the oriented cut lines along the plane, and the cap that closes the cut.
//
// The plane is the linear function f(x) = a . x + d of world points; f of an implicit vtkPlane is
// what that plane evaluates (its transform applied to the point first). The kept side is f >= 0, or
// f <= 0 with `insideOut` (as vtkClipPolyData keeps it with InsideOut on). A point exactly on the
// plane belongs to the kept side.
//
// Every point where an edge crosses the plane is computed from the edge's end with the smaller
// point id, so the clip and the cut lines of one mesh have bit-identical crossing points: appending
// the cap to the clipped mesh and merging coincident points closes the cut exactly.
//
// Stateless; any thread. Results are new meshes; inputs are not changed.
#include <vtkSmartPointer.h>

class vtkPlane;
class vtkPolyData;

namespace mx {

struct MXPlaneFunction {
    double a[3] = {0.0, 0.0, 1.0};
    double d = 0.0;
    double operator()(const double x[3]) const { return a[0] * x[0] + a[1] * x[1] + a[2] * x[2] + d; }
};

class MXPlaneClipper {
public:
    // The function of an implicit plane: n . (T(x) - origin), T its transform (identity without one;
    // a transform that is not linear is ignored).
    static MXPlaneFunction functionOfPlane(vtkPlane* plane);

    // The polygons of `mesh` on the kept side, the ones that cross the plane cut at it (as
    // triangles); point normals are carried along (interpolated and normalised on the cut), other
    // point and cell data are not. Vertices, lines and strips are left out. An empty mesh for null.
    static vtkSmartPointer<vtkPolyData> clip(vtkPolyData* mesh, const MXPlaneFunction& plane, bool insideOut);

    // The cut of `mesh` along the plane as two-point lines, oriented so that they run the other way
    // round from the kept polygons' borders: on a consistently oriented closed mesh the outer
    // contours and the contours of holes turn opposite ways.
    static vtkSmartPointer<vtkPolyData> cutLines(vtkPolyData* mesh, const MXPlaneFunction& plane, bool insideOut);

    // The cap of the cut: the cut lines of `unclipped` filled with triangles (contours inside
    // contours stay open: a hollow body's cap is a ring). Empty when the plane cuts nothing.
    static vtkSmartPointer<vtkPolyData> capSurface(vtkPolyData* unclipped, const MXPlaneFunction& plane, bool insideOut);

    // The clipped mesh closed by the cap: both appended, coincident points merged, point normals
    // computed (vtkPolyDataNormals with its defaults).
    static vtkSmartPointer<vtkPolyData> cappedClip(vtkPolyData* clipped, vtkPolyData* unclipped, const MXPlaneFunction& plane,
                                                   bool insideOut);
};

}  // namespace mx
