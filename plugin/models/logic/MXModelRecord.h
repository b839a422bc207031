#pragma once
// MXModelRecord: what a model slot holds, apart from the actor that shows it: the model's mesh in
// its own coordinates. The slot's actor shows the record's mesh (its mapper is set from it) and the
// model file is written from it; only models::Meshes writes it (MXModelsViewState keeps one per
// slot). The pose stays the actor's for now: the file reads it from the actor when it is written.
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

namespace mx {

struct MXModelRecord {
    // The model's mesh (null: an empty slot). Never changed in place: a new mesh is a new object,
    // so a file writer may keep a reference to it while the user goes on.
    vtkSmartPointer<vtkPolyData> mesh;
};

}  // namespace mx
