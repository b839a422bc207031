#pragma once
// teeth::ToothNormals: the tooth shapes as the 3D view shows them: each shape of a shape cache with
// its surface normals (vtkPolyDataNormals, default settings), computed once per resource and
// shared by every tooth actor that shows it. The meshes are never modified: an actor that needs
// another mesh gets another mesh, never a changed one.
//
// Any thread.
#include <QString>

#include <array>
#include <map>
#include <mutex>
#include <optional>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "plugin/teeth/logic/TeethShapes.h"

namespace mx::teeth {

struct ToothMesh {
    vtkSmartPointer<vtkPolyData> shape;    // the mesh as read
    vtkSmartPointer<vtkPolyData> normals;  // the mesh shown: the shape with its point normals
    std::array<double, 6> bounds{};        // of the mesh as read
};

class ToothNormals {
public:
    explicit ToothNormals(ShapeCache& shapes);
    ToothNormals(const ToothNormals&) = delete;
    ToothNormals& operator=(const ToothNormals&) = delete;

    // The mesh of a shape number; none when it has no shape (the shape cache logs why).
    std::optional<ToothMesh> meshForShapeNumber(const QString& shapeNumber);
    // How many normals meshes have been computed so far.
    std::size_t normalsComputed() const;

private:
    ShapeCache& shapes_;
    mutable std::mutex mutex_;
    std::map<vtkPolyData*, ToothMesh> meshes_;
};

// The normals of the plug-in bundle's shapes (pluginShapes()).
ToothNormals& pluginToothNormals();

}  // namespace mx::teeth
