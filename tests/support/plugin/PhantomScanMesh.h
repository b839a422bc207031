#pragma once
// The phantom's intra-oral scan as a VTK mesh (the matching tests and the matching benchmark).
#include <vtkCellArray.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "tools/phantom/PhantomScan.h"

namespace mxtest {

inline vtkSmartPointer<vtkPolyData> toPolyData(const mx::phantom::ScanMesh& scan) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    for (const mx::phantom::Point3& p : scan.points) points->InsertNextPoint(p.x, p.y, p.z);
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    for (const auto& t : scan.triangles) {
        const vtkIdType ids[3] = {t[0], t[1], t[2]};
        polys->InsertNextCell(3, ids);
    }
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(polys);
    return mesh;
}

}  // namespace mxtest
