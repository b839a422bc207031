#pragma once
// Small meshes that need nothing of the plug-in: the triangulated box of given bounds, the closed
// box (also sampled densely) and a full-arch scan. The tests of a feature's logic use them through
// mx_testsupport_meshes; the model slots' fixtures (ModelMeshes.h) put them into the 3D view.
#include <vtkAppendPolyData.h>
#include <vtkCellArray.h>
#include <vtkCleanPolyData.h>
#include <vtkCubeSource.h>
#include <vtkPlaneSource.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkTriangleFilter.h>

#include <cmath>

namespace mxtest {

// The triangulated box of the bounds (xmin, xmax, ymin, ymax, zmin, zmax; mm): six faces of two
// triangles each, every corner once per face (the faces are not joined).
inline vtkSmartPointer<vtkPolyData> boundsMesh(const double bounds[6]) {
    auto cube = vtkSmartPointer<vtkCubeSource>::New();
    cube->SetBounds(bounds[0], bounds[1], bounds[2], bounds[3], bounds[4], bounds[5]);
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputConnection(cube->GetOutputPort());
    triangles->Update();
    vtkSmartPointer<vtkPolyData> out = triangles->GetOutput();
    return out;
}

// A closed (watertight), triangulated box of the given bounds (xmin, xmax, ymin, ymax, zmin, zmax;
// mm): 8 corners, 12 triangles.
inline vtkSmartPointer<vtkPolyData> boxMesh(double x0 = 0, double x1 = 10, double y0 = 0, double y1 = 8, double z0 = 0,
                                            double z1 = 6) {
    const double bounds[6] = {x0, x1, y0, y1, z0, z1};
    auto clean = vtkSmartPointer<vtkCleanPolyData>::New();
    clean->SetInputData(boundsMesh(bounds));
    clean->PointMergingOn();
    clean->Update();
    vtkSmartPointer<vtkPolyData> box = clean->GetOutput();
    box->GetPointData()->Initialize();
    return box;
}

// The same closed box with its faces sampled every `step` mm at most (one connected mesh of
// triangles), for code that reads a surface by its points (the guide's surface volume).
inline vtkSmartPointer<vtkPolyData> denseBoxMesh(double x0, double x1, double y0, double y1, double z0, double z1,
                                                 double step = 0.4) {
    auto append = vtkSmartPointer<vtkAppendPolyData>::New();
    auto face = [&](const double o[3], const double a[3], const double b[3]) {
        auto plane = vtkSmartPointer<vtkPlaneSource>::New();
        plane->SetOrigin(o[0], o[1], o[2]);
        plane->SetPoint1(a[0], a[1], a[2]);
        plane->SetPoint2(b[0], b[1], b[2]);
        auto length = [&](const double p[3]) { return std::hypot(p[0] - o[0], p[1] - o[1], p[2] - o[2]); };
        plane->SetResolution(int(std::ceil(length(a) / step)), int(std::ceil(length(b) / step)));
        plane->Update();
        append->AddInputData(plane->GetOutput());
    };
    const double c[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x0, y1, z0}, {x1, y1, z0},
                            {x0, y0, z1}, {x1, y0, z1}, {x0, y1, z1}, {x1, y1, z1}};
    face(c[0], c[2], c[1]);  // bottom
    face(c[4], c[5], c[6]);  // top
    face(c[0], c[1], c[4]);  // front
    face(c[2], c[6], c[3]);  // back
    face(c[0], c[4], c[2]);  // left
    face(c[1], c[3], c[5]);  // right
    auto clean = vtkSmartPointer<vtkCleanPolyData>::New();
    clean->SetInputConnection(append->GetOutputPort());
    clean->PointMergingOn();
    clean->ToleranceIsAbsoluteOn();
    clean->SetAbsoluteTolerance(1e-6);
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputConnection(clean->GetOutputPort());
    triangles->Update();
    vtkSmartPointer<vtkPolyData> box = triangles->GetOutput();
    box->GetPointData()->Initialize();
    return box;
}

// A full-arch scan: samples along the arch (a half ellipse of 25 x 42 mm radii) and across its
// crown profile (steep walls from the base at z = 0 up to 16..21 mm with a bump per tooth).
inline vtkSmartPointer<vtkPolyData> archScan(int along = 900, int across = 130) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    auto triangles = vtkSmartPointer<vtkCellArray>::New();
    const double rx = 25.0, ry = 42.0, halfWidth = 5.0;
    for (int i = 0; i < along; ++i) {
        const double s = double(i) / (along - 1);
        const double theta = M_PI * s;
        const double cx = rx * std::cos(theta), cy = ry * std::sin(theta);
        // The outward normal of the arch in the xy plane.
        double nx = std::cos(theta) / rx, ny = std::sin(theta) / ry;
        const double nl = std::hypot(nx, ny);
        nx /= nl;
        ny /= nl;
        const double height = 16.0 + 5.0 * std::pow(std::fabs(std::sin(7.0 * M_PI * s)), 2.0);
        for (int j = 0; j < across; ++j) {
            const double u = M_PI * double(j) / (across - 1);  // 0 outer base .. pi inner base
            const double c = std::cos(u), sn = std::sin(u);
            const double lateral = halfWidth * (c >= 0 ? 1 : -1) * std::pow(std::fabs(c), 0.6);
            const double z = height * std::pow(sn, 0.25);
            points->InsertNextPoint(cx + lateral * nx, cy + lateral * ny, z);
        }
    }
    auto id = [across](int i, int j) { return vtkIdType(i) * across + j; };
    for (int i = 0; i + 1 < along; ++i)
        for (int j = 0; j + 1 < across; ++j) {
            const vtkIdType t1[3] = {id(i, j), id(i + 1, j), id(i + 1, j + 1)};
            const vtkIdType t2[3] = {id(i, j), id(i + 1, j + 1), id(i, j + 1)};
            triangles->InsertNextCell(3, t1);
            triangles->InsertNextCell(3, t2);
        }
    // The arch ends closed by fans to the middle of their base.
    for (int end : {0, along - 1}) {
        double a[3], b[3];
        points->GetPoint(id(end, 0), a);
        points->GetPoint(id(end, across - 1), b);
        const vtkIdType centre = points->InsertNextPoint((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, 0.0);
        for (int j = 0; j + 1 < across; ++j) {
            const vtkIdType t[3] = {centre, id(end, end == 0 ? j + 1 : j), id(end, end == 0 ? j : j + 1)};
            triangles->InsertNextCell(3, t);
        }
    }
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(triangles);
    return mesh;
}

}  // namespace mxtest
