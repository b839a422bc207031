#include "plugin/teeth/logic/ExtractionMeshes.h"

#include <vtkBooleanOperationPolyDataFilter.h>
#include <vtkBox.h>
#include <vtkCubeSource.h>
#include <vtkDecimatePro.h>
#include <vtkExtractPolyDataGeometry.h>
#include <vtkLinearSubdivisionFilter.h>
#include <vtkTriangleFilter.h>

namespace mx::teeth {

namespace {

vtkSmartPointer<vtkPolyData> empty() { return vtkSmartPointer<vtkPolyData>::New(); }

vtkSmartPointer<vtkPolyData> deepCopy(vtkPolyData* mesh) {
    auto copy = vtkSmartPointer<vtkPolyData>::New();
    if (mesh) copy->DeepCopy(mesh);
    return copy;
}

// The cells of `mesh` with a point inside `bounds`: the boolean then works on the few cells near
// the box instead of the whole scan. The boolean classifies each piece by the surface nearest to
// it, and the margin keeps every cell that can be nearest to a piece of the box.
vtkSmartPointer<vtkPolyData> cellsNear(vtkPolyData* mesh, const double bounds[6]) {
    auto box = vtkSmartPointer<vtkBox>::New();
    box->SetBounds(bounds);
    auto extract = vtkSmartPointer<vtkExtractPolyDataGeometry>::New();
    extract->SetInputData(mesh);
    extract->SetImplicitFunction(box);
    extract->ExtractInsideOn();
    extract->ExtractBoundaryCellsOn();
    extract->Update();
    return deepCopy(extract->GetOutput());
}

vtkSmartPointer<vtkPolyData> boolean(vtkPolyData* a, vtkPolyData* b, int operation) {
    auto filter = vtkSmartPointer<vtkBooleanOperationPolyDataFilter>::New();
    filter->SetOperation(operation);
    filter->SetInputData(0, a);
    filter->SetInputData(1, b);
    filter->Update();
    return deepCopy(filter->GetOutput());
}

}  // namespace

vtkSmartPointer<vtkPolyData> ExtractionMeshes::clipAroundTooth(vtkPolyData* model, vtkPolyData* tooth) {
    if (isEmpty(model) || isEmpty(tooth)) return empty();
    double b[6];
    tooth->GetBounds(b);
    for (int axis = 0; axis < 3; ++axis) {
        b[2 * axis] -= kClipMargin;
        b[2 * axis + 1] += kClipMargin;
    }
    double m[6];
    model->GetBounds(m);
    for (int axis = 0; axis < 3; ++axis)
        if (m[2 * axis] > b[2 * axis + 1] || m[2 * axis + 1] < b[2 * axis]) return empty();

    auto cube = vtkSmartPointer<vtkCubeSource>::New();
    cube->SetBounds(b);
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputConnection(cube->GetOutputPort());
    auto subdivide = vtkSmartPointer<vtkLinearSubdivisionFilter>::New();
    subdivide->SetInputConnection(triangles->GetOutputPort());
    subdivide->SetNumberOfSubdivisions(3);
    subdivide->Update();
    vtkSmartPointer<vtkPolyData> box = deepCopy(subdivide->GetOutput());

    // Cells up to one box size around the box decide inside and outside as the whole model would.
    double near[6];
    for (int axis = 0; axis < 3; ++axis) {
        const double size = b[2 * axis + 1] - b[2 * axis];
        near[2 * axis] = b[2 * axis] - size;
        near[2 * axis + 1] = b[2 * axis + 1] + size;
    }
    vtkSmartPointer<vtkPolyData> piece = cellsNear(model, near);
    if (isEmpty(piece)) return empty();
    vtkSmartPointer<vtkPolyData> clip = boolean(box, piece, vtkBooleanOperationPolyDataFilter::VTK_INTERSECTION);
    if (isEmpty(clip)) return empty();
    auto decimate = vtkSmartPointer<vtkDecimatePro>::New();
    decimate->SetInputData(clip);
    decimate->SetTargetReduction(0.4);
    decimate->PreserveTopologyOn();
    decimate->Update();
    return deepCopy(decimate->GetOutput());
}

vtkSmartPointer<vtkPolyData> ExtractionMeshes::cutTooth(vtkPolyData* clip, vtkPolyData* tooth) {
    if (isEmpty(clip) || isEmpty(tooth)) return empty();
    vtkSmartPointer<vtkPolyData> input = deepCopy(clip);
    return boolean(input, tooth, vtkBooleanOperationPolyDataFilter::VTK_DIFFERENCE);
}

vtkSmartPointer<vtkPolyData> ExtractionMeshes::modelWithoutTooth(vtkPolyData* model, vtkPolyData* tooth) {
    if (isEmpty(model) || isEmpty(tooth)) return empty();
    return boolean(model, tooth, vtkBooleanOperationPolyDataFilter::VTK_DIFFERENCE);
}

}  // namespace mx::teeth
