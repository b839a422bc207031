#pragma once
// The sleeve shape of the guide build's tests when the bundle's is not at hand.
#include <cmath>

#include <vtkCellArray.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

namespace mxtest {

// A closed 40-sided cylinder of unit diameter and height centred on the origin along z: the sleeve
// shape when the bundle's is not at hand.
inline vtkSmartPointer<vtkPolyData> unitCylinder() {
    constexpr double kPi = 3.14159265358979323846;
    auto points = vtkSmartPointer<vtkPoints>::New();
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    const int n = 40;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        points->InsertNextPoint(0.5 * std::cos(a), 0.5 * std::sin(a), -0.5);
        points->InsertNextPoint(0.5 * std::cos(a), 0.5 * std::sin(a), 0.5);
    }
    const vtkIdType bottom = points->InsertNextPoint(0, 0, -0.5), top = points->InsertNextPoint(0, 0, 0.5);
    for (int i = 0; i < n; ++i) {
        const vtkIdType p = 2 * i, q = 2 * ((i + 1) % n);
        const vtkIdType side1[3] = {p, q, q + 1}, side2[3] = {p, q + 1, p + 1};
        const vtkIdType b[3] = {bottom, q, p}, t[3] = {top, p + 1, q + 1};
        polys->InsertNextCell(3, side1);
        polys->InsertNextCell(3, side2);
        polys->InsertNextCell(3, b);
        polys->InsertNextCell(3, t);
    }
    auto shape = vtkSmartPointer<vtkPolyData>::New();
    shape->SetPoints(points);
    shape->SetPolys(polys);
    return shape;
}

}  // namespace mxtest
