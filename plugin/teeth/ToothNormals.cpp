/*
 * Looks a tooth shape up in the shape cache and pairs it with a surface-normals mesh, computed at
 * the first request and kept in a map keyed by the shape's pointer.
 */
#include "plugin/teeth/ToothNormals.h"

#include <vtkPolyDataNormals.h>

#include "plugin/teeth/PluginShapes.h"

namespace mx::teeth {

ToothNormals::ToothNormals(ShapeCache& shapes) : shapes_(shapes) {}

std::optional<ToothMesh> ToothNormals::meshForShapeNumber(const QString& shapeNumber) {
    vtkSmartPointer<vtkPolyData> shape = shapes_.shapeForShapeNumber(shapeNumber);
    if (!shape) return std::nullopt;
    // Held through the computation too, so two threads asking for the same new shape do not
    // compute its normals twice.
    std::lock_guard<std::mutex> lock(mutex_);
    // The cache hands out one mesh per resource for its whole life: the mesh identifies it.
    auto found = meshes_.find(shape.Get());
    if (found != meshes_.end()) return found->second;
    ToothMesh mesh;
    mesh.shape = shape;
    shape->GetBounds(mesh.bounds.data());
    auto normals = vtkSmartPointer<vtkPolyDataNormals>::New();
    normals->SetInputData(shape);
    normals->Update();
    mesh.normals = vtkSmartPointer<vtkPolyData>::New();
    mesh.normals->ShallowCopy(normals->GetOutput());
    // The stored copy keeps a reference to the shape, so the key's address cannot be reused.
    meshes_.emplace(shape.Get(), mesh);
    return mesh;
}

std::size_t ToothNormals::normalsComputed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return meshes_.size();
}

ToothNormals& pluginToothNormals() {
    static ToothNormals normals(pluginShapes());
    return normals;
}

}  // namespace mx::teeth
