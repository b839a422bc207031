// The gum bar's smoothing gives VTK's Laplacian smoothing filter's points bit for bit: on the gum
// bar at each of its three rounds, on open meshes (boundary vertices stay), on non-manifold edges
// (vertices move along straight edges only), on quads, beside unused points, and through the
// filter itself for meshes it does not cover.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include <vtkCellArray.h>
#include <vtkLinearSubdivisionFilter.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkSmoothPolyDataFilter.h>
#include <vtkTriangleFilter.h>

#include "host/cpr/CPRCurvedPath.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/logic/GumPrisms.h"
#include "plugin/teeth/logic/GumSmoothing.h"

namespace gumsmoothing_test {

using mx::teeth::GumPrisms;
using mx::teeth::GumSmoothing;

vtkSmartPointer<vtkPolyData> vtkSmoothed(vtkPolyData* mesh, int iterations) {
    auto filter = vtkSmartPointer<vtkSmoothPolyDataFilter>::New();
    filter->SetInputData(mesh);
    filter->SetNumberOfIterations(iterations);
    filter->SetRelaxationFactor(0.1);
    filter->FeatureEdgeSmoothingOff();
    filter->BoundarySmoothingOff();
    filter->Update();
    vtkSmartPointer<vtkPolyData> result = filter->GetOutput();
    return result;
}

// Every point equal to the last bit, the same polygons; the points of `moved` really moved.
void expectSameAsVtk(vtkPolyData* mesh, int iterations, const std::string& what) {
    SCOPED_TRACE(what);
    const vtkSmartPointer<vtkPolyData> expected = vtkSmoothed(mesh, iterations);
    const vtkSmartPointer<vtkPolyData> actual = GumSmoothing::laplacian(mesh, iterations, 0.1);
    ASSERT_TRUE(actual);
    ASSERT_EQ(actual->GetNumberOfPoints(), expected->GetNumberOfPoints());
    EXPECT_EQ(actual->GetPoints()->GetDataType(), expected->GetPoints()->GetDataType());
    EXPECT_EQ(actual->GetNumberOfPolys(), expected->GetNumberOfPolys());
    EXPECT_EQ(actual->GetNumberOfVerts(), expected->GetNumberOfVerts());
    int differ = 0, moved = 0;
    for (vtkIdType i = 0; i < expected->GetNumberOfPoints(); ++i) {
        double a[3], e[3], m[3];
        actual->GetPoint(i, a);
        expected->GetPoint(i, e);
        mesh->GetPoint(i, m);
        if (a[0] != e[0] || a[1] != e[1] || a[2] != e[2]) ++differ;
        if (e[0] != m[0] || e[1] != m[1] || e[2] != m[2]) ++moved;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(moved, 0);
}

// A gum bar record of 43 nodes along an arc (five curves at their sides and heights).
std::shared_ptr<mx::MX3DTeeth> arcRecord() {
    auto teeth = std::make_shared<mx::MX3DTeeth>();
    const auto arc = [](double radius, double z) {
        auto curve = std::make_unique<CPRCurvedPath>();
        for (int i = 0; i < 43; ++i) {
            const double a = -1.2 + 2.4 * i / 42.0;
            curve->addPatientNode(N3VectorMake(radius * std::sin(a), 25.0 - radius * std::cos(a), z));
        }
        return curve;
    };
    teeth->gumCurvedPath = arc(25.0, 0.0);
    teeth->gumCurvedPath2 = arc(20.0, 3.0);
    teeth->gumCurvedPath3 = arc(30.0, 3.0);
    teeth->gumCurvedPath4 = arc(19.0, 8.0);
    teeth->gumCurvedPath5 = arc(31.0, 8.0);
    teeth->numberOfTeeth = 14;
    teeth->checkGumShapeArrays();
    return teeth;
}

// A grid of (n + 1) x (n + 1) points 1 mm apart, slightly uneven in z, as triangles or quads; with
// `fin`, a wall of triangles standing on the grid line y = n / 2 (its edges then belong to three
// triangles), the wall's foot bent by `bend` mm at its middle.
vtkSmartPointer<vtkPolyData> grid(int n, bool triangles, bool fin = false, double bend = 0.0) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    const auto id = [n](int i, int j) { return vtkIdType(j * (n + 1) + i); };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double y = j == n / 2 && i == n / 2 ? j + bend : j;
            points->InsertNextPoint(i, y, 0.1 * std::sin(1.3 * i + 0.7 * j));
        }
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            if (triangles) {
                const vtkIdType a[3] = {id(i, j), id(i + 1, j), id(i + 1, j + 1)};
                const vtkIdType b[3] = {id(i, j), id(i + 1, j + 1), id(i, j + 1)};
                polys->InsertNextCell(3, a);
                polys->InsertNextCell(3, b);
            } else {
                const vtkIdType q[4] = {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)};
                polys->InsertNextCell(4, q);
            }
        }
    if (fin) {
        const vtkIdType top = points->GetNumberOfPoints();
        for (int i = 0; i <= n; ++i) points->InsertNextPoint(i, n / 2, 1.0 + 0.2 * std::cos(double(i)));
        for (int i = 0; i < n; ++i) {
            const vtkIdType a[3] = {id(i, n / 2), id(i + 1, n / 2), top + i};
            const vtkIdType b[3] = {id(i + 1, n / 2), top + i + 1, top + i};
            polys->InsertNextCell(3, a);
            polys->InsertNextCell(3, b);
        }
    }
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(polys);
    return mesh;
}

TEST(GumSmoothing, TheGumBarsThreeRoundsAreTheFiltersPoints) {
    const auto teeth = arcRecord();
    const vtkSmartPointer<vtkPolyData> prisms = GumPrisms::hexagonalPrisms(0, 42, 2.0, teeth.get(), true);
    ASSERT_TRUE(prisms);
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputData(prisms);
    triangles->Update();
    vtkSmartPointer<vtkPolyData> mesh = triangles->GetOutput();
    int round = 0;
    for (const int iterations : {14, 15, 15}) {
        auto subdivision = vtkSmartPointer<vtkLinearSubdivisionFilter>::New();
        subdivision->SetNumberOfSubdivisions(1);
        subdivision->SetInputData(mesh);
        subdivision->Update();
        expectSameAsVtk(subdivision->GetOutput(), iterations, "round " + std::to_string(++round));
        mesh = vtkSmoothed(subdivision->GetOutput(), iterations);
    }
}

TEST(GumSmoothing, OpenNonManifoldAndQuadMeshesAreTheFiltersPoints) {
    expectSameAsVtk(grid(8, true), 15, "open triangles");
    expectSameAsVtk(grid(8, false), 15, "open quads");
    expectSameAsVtk(grid(8, true, true), 15, "a straight fin");
    expectSameAsVtk(grid(8, true, true, 0.4), 15, "a bent fin");
    expectSameAsVtk(grid(8, true), 1, "one pass");
    // A point no polygon uses stays where it is.
    vtkSmartPointer<vtkPolyData> withLonePoint = grid(6, true);
    withLonePoint->GetPoints()->InsertNextPoint(50, 50, 50);
    expectSameAsVtk(withLonePoint, 15, "a lone point");
    double lone[3];
    GumSmoothing::laplacian(withLonePoint, 15, 0.1)->GetPoint(withLonePoint->GetNumberOfPoints() - 1, lone);
    EXPECT_EQ(lone[0], 50.0);
}

TEST(GumSmoothing, MeshesItDoesNotCoverGoThroughTheFilter) {
    vtkSmartPointer<vtkPolyData> doubles = grid(6, true);
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetDataTypeToDouble();
    points->DeepCopy(doubles->GetPoints());
    doubles->SetPoints(points);
    ASSERT_EQ(doubles->GetPoints()->GetDataType(), VTK_DOUBLE);
    expectSameAsVtk(doubles, 15, "double points");

    vtkSmartPointer<vtkPolyData> withVertex = grid(6, true);
    auto verts = vtkSmartPointer<vtkCellArray>::New();
    const vtkIdType v = 24;
    verts->InsertNextCell(1, &v);
    withVertex->SetVerts(verts);
    expectSameAsVtk(withVertex, 15, "a vertex cell");

    EXPECT_FALSE(GumSmoothing::laplacian(nullptr, 15, 0.1));
}

}  // namespace gumsmoothing_test
