#pragma once
// Test meshes and checks shared by the model tests: a wavy height field (a surface with features
// that a rigid fit can lock onto) and the edge and shell counts of a result mesh.
#include <cmath>

#include <vtkCellArray.h>
#include <vtkLinearTransform.h>
#include <vtkFeatureEdges.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataConnectivityFilter.h>
#include <vtkSmartPointer.h>
#include <vtkStaticCleanPolyData.h>
#include <vtkTransformPolyDataFilter.h>

namespace mxtest {

// A wavy, asymmetric height field over [x0, x0 + 40] x [y0, y0 + 30] mm with grid step `step` mm
// (triangles).
inline vtkSmartPointer<vtkPolyData> wavySurface(double step = 1.0, double x0 = -20, double y0 = -15) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    const int nx = int(std::lround(40 / step)) + 1, ny = int(std::lround(30 / step)) + 1;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const double x = x0 + i * step, y = y0 + j * step;
            const double z = 2.0 * std::sin(x / 3.1) * std::cos(y / 4.3) + 0.05 * x + 0.5 * std::exp(-((x - 6) * (x - 6) + y * y) / 20.0);
            points->InsertNextPoint(x, y, z);
        }
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            const vtkIdType a = j * nx + i, b = a + 1, c = a + nx + 1, d = a + nx;
            const vtkIdType t1[3] = {a, b, c}, t2[3] = {a, c, d};
            polys->InsertNextCell(3, t1);
            polys->InsertNextCell(3, t2);
        }
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(polys);
    return mesh;
}

// A copy of the mesh moved by `t`.
inline vtkSmartPointer<vtkPolyData> moved(vtkPolyData* mesh, vtkLinearTransform* t) {
    auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    filter->SetInputData(mesh);
    filter->SetTransform(t);
    filter->Update();
    vtkSmartPointer<vtkPolyData> out = filter->GetOutput();
    return out;
}

// Edges of a single triangle, as the mesh stands: a closed surface has none.
inline vtkIdType openEdges(vtkPolyData* mesh) {
    vtkNew<vtkFeatureEdges> edges;
    edges->SetInputData(mesh);
    edges->BoundaryEdgesOn();
    edges->FeatureEdgesOff();
    edges->ManifoldEdgesOff();
    edges->NonManifoldEdgesOff();
    edges->Update();
    return edges->GetOutput()->GetNumberOfCells();
}

// The same once coincident points are merged (the normals' feature-edge splitting duplicates points).
inline vtkIdType boundaryEdgeCount(vtkPolyData* mesh) {
    vtkNew<vtkStaticCleanPolyData> clean;
    clean->SetInputData(mesh);
    clean->Update();
    return openEdges(clean->GetOutput());
}

// Connected pieces of a mesh.
inline int shells(vtkPolyData* mesh) {
    vtkNew<vtkPolyDataConnectivityFilter> connectivity;
    connectivity->SetInputData(mesh);
    connectivity->SetExtractionModeToAllRegions();
    connectivity->Update();
    return connectivity->GetNumberOfExtractedRegions();
}

}  // namespace mxtest
