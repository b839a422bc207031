#pragma once
// MXModelRecord: what a model slot holds, apart from the actor that shows it: the model's mesh in
// its own coordinates and its pose. The slot's actor shows the record (its mapper is given the
// mesh, its pose is the record's) and the model file is written from it, mesh and pose; only
// models::Meshes writes it (MXModelsViewState keeps one per slot), through its named edits.
//
// The pose is the antagonist's with the jaw closed: the articulator's opening is shown by the
// actor only and never enters the record (see models::Meshes). While the user drags a model its
// actor moves alone; the record takes the pose at the release.
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

namespace mx {

struct MXModelRecord {
    // The model's mesh (null: an empty slot). Never changed in place: a new mesh is a new object,
    // so a file writer may keep a reference to it while the user goes on.
    vtkSmartPointer<vtkPolyData> mesh;
    // The pose: the full matrix taking the mesh to where the model lies (VTK's composition of an
    // actor's origin, position, orientation and scale). Null for an empty slot. Never changed in
    // place either: a new pose is a new matrix.
    vtkSmartPointer<vtkMatrix4x4> pose;
};

}  // namespace mx
