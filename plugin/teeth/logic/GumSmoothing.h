#pragma once
// teeth::GumSmoothing: the Laplacian smoothing of the gum bar, the result of VTK's
// vtkSmoothPolyDataFilter with feature-edge and boundary smoothing off (edge angle 15 degrees, no
// convergence limit), point for point and bit for bit, at a fraction of its time: the filter
// allocates a list object per point and asks the mesh for the cells at every edge, which makes it
// the larger part of a gum bar rebuild.
//
// The points are moved as the filter moves them: each vertex that is not fixed goes, in point
// order and on the points already moved in this pass, `relaxation` of the way from where it is to
// the mean of its neighbours (sums in single precision); boundary vertices and vertices on
// non-manifold edges where the edges do not continue straight on (or meet more than two such
// edges) stay. Scratch storage is kept per thread between calls.
//
// Pure geometry; any thread.
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

namespace mx::teeth {

class GumSmoothing {
public:
    // The smoothed mesh (new points, the input's polygons and point and cell data). A mesh this
    // code does not cover (no point or polygon, vertices, lines or strips, points not in single
    // precision, more than 2^31 point ids) goes through the VTK filter itself. Null for null.
    static vtkSmartPointer<vtkPolyData> laplacian(vtkPolyData* mesh, int iterations, double relaxation);
};

}  // namespace mx::teeth
