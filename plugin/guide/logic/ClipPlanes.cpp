/*
 * Turns eight box corners into a vtkPlanes in one pass over a corner table: each row gives a
 * plane's origin and, by cross product, its unit normal, both stored under the plane's index.
 */
#include "plugin/guide/logic/ClipPlanes.h"

#include <cmath>

#include <vtkDoubleArray.h>
#include <vtkPoints.h>

namespace mx::guide {

namespace {

// Origin, first and second corner of each plane.
constexpr int kPlaneCorners[6][3] = {{0, 1, 3}, {1, 5, 2}, {2, 6, 3}, {3, 7, 0}, {4, 5, 0}, {5, 4, 6}};

}  // namespace

vtkSmartPointer<vtkPlanes> ClipPlanes::planesForPoints(const double corners[8][3], bool reverse) {
    auto origins = vtkSmartPointer<vtkPoints>::New();
    // vtkPoints holds floats by default, which would round the corners.
    origins->SetDataTypeToDouble();
    auto normals = vtkSmartPointer<vtkDoubleArray>::New();
    normals->SetNumberOfComponents(3);
    normals->SetNumberOfTuples(6);
    for (int p = 0; p < 6; ++p) {
        const double* origin = corners[kPlaneCorners[p][0]];
        // With c0 (0,0,0), c1 (1,0,0) and c3 (0,1,0), plane 0 gets the normal (0,0,1), or (0,0,-1)
        // when reversed.
        const double* first = corners[kPlaneCorners[p][reverse ? 2 : 1]];
        const double* second = corners[kPlaneCorners[p][reverse ? 1 : 2]];
        const double u[3] = {first[0] - origin[0], first[1] - origin[1], first[2] - origin[2]};
        const double v[3] = {second[0] - origin[0], second[1] - origin[1], second[2] - origin[2]};
        double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A collapsed face keeps a zero normal; dividing by its length would give NaN.
        if (length > 0.0)
            for (double& c : n) c /= length;
        normals->SetTuple(p, n);
        origins->InsertNextPoint(origin);
    }
    auto planes = vtkSmartPointer<vtkPlanes>::New();
    planes->SetPoints(origins);
    planes->SetNormals(normals);
    return planes;
}

}  // namespace mx::guide
