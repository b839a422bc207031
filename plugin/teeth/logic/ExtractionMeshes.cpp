#include "plugin/teeth/logic/ExtractionMeshes.h"

#include <vtkAppendPolyData.h>
#include <vtkBooleanOperationPolyDataFilter.h>
#include <vtkBox.h>
#include <vtkCleanPolyData.h>
#include <vtkClipPolyData.h>
#include <vtkDecimatePro.h>
#include <vtkExtractPolyDataGeometry.h>
#include <vtkImplicitPolyDataDistance.h>
#include <vtkTriangleFilter.h>

namespace mx::teeth {

namespace {

vtkSmartPointer<vtkPolyData> empty() { return vtkSmartPointer<vtkPolyData>::New(); }

vtkSmartPointer<vtkPolyData> deepCopy(vtkPolyData* mesh) {
    auto copy = vtkSmartPointer<vtkPolyData>::New();
    if (mesh) copy->DeepCopy(mesh);
    return copy;
}

// The cells of `mesh` with a point inside `bounds` (the few cells that the clip to the box needs to
// look at).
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

vtkSmartPointer<vtkPolyData> triangles(vtkPolyData* mesh) {
    auto filter = vtkSmartPointer<vtkTriangleFilter>::New();
    filter->SetInputData(mesh);
    filter->Update();
    return deepCopy(filter->GetOutput());
}

// The part of `mesh` on one side of `surface` (signed by the surface's normals): behind it with
// `inside`, in front of it otherwise.
vtkSmartPointer<vtkPolyData> clipBySurface(vtkPolyData* mesh, vtkPolyData* surface, bool inside) {
    auto distance = vtkSmartPointer<vtkImplicitPolyDataDistance>::New();
    distance->SetInput(surface);
    auto clip = vtkSmartPointer<vtkClipPolyData>::New();
    clip->SetInputData(mesh);
    clip->SetClipFunction(distance);
    clip->SetInsideOut(inside);
    clip->Update();
    return triangles(clip->GetOutput());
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
    // The model's surface inside the box, cut exactly along the box's faces.
    auto box = vtkSmartPointer<vtkBox>::New();
    box->SetBounds(b);
    auto clip = vtkSmartPointer<vtkClipPolyData>::New();
    clip->SetInputData(cellsNear(model, b));
    clip->SetClipFunction(box);
    clip->InsideOutOn();
    clip->Update();
    vtkSmartPointer<vtkPolyData> piece = triangles(clip->GetOutput());
    if (isEmpty(piece)) return empty();
    auto decimate = vtkSmartPointer<vtkDecimatePro>::New();
    decimate->SetInputData(piece);
    decimate->SetTargetReduction(0.4);
    decimate->PreserveTopologyOn();
    decimate->Update();
    return deepCopy(decimate->GetOutput());
}

vtkSmartPointer<vtkPolyData> ExtractionMeshes::cutTooth(vtkPolyData* clip, vtkPolyData* tooth) {
    if (isEmpty(clip) || isEmpty(tooth)) return empty();
    vtkSmartPointer<vtkPolyData> toothCopy = deepCopy(tooth);
    vtkSmartPointer<vtkPolyData> clipCopy = deepCopy(clip);
    // The clip's surface outside the tooth, and the tooth's surface under the clip's surface (the
    // socket's walls), each cut along the other surface.
    vtkSmartPointer<vtkPolyData> outside = clipBySurface(clipCopy, toothCopy, false);
    vtkSmartPointer<vtkPolyData> socket = clipBySurface(toothCopy, clipCopy, true);
    auto append = vtkSmartPointer<vtkAppendPolyData>::New();
    append->AddInputData(outside);
    append->AddInputData(socket);
    auto clean = vtkSmartPointer<vtkCleanPolyData>::New();
    clean->SetInputConnection(append->GetOutputPort());
    clean->Update();
    return deepCopy(clean->GetOutput());
}

vtkSmartPointer<vtkPolyData> ExtractionMeshes::modelWithoutTooth(vtkPolyData* model, vtkPolyData* tooth) {
    if (isEmpty(model) || isEmpty(tooth)) return empty();
    return boolean(model, tooth, vtkBooleanOperationPolyDataFilter::VTK_DIFFERENCE);
}

}  // namespace mx::teeth
