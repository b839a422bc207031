// Mesh utilities: the area budgets, the 5 % rule of the decimation, the largest region, the skirt
// of an open border, appending meshes, the capped tube and the surface volume.
#include <gtest/gtest.h>

#include <vtkAppendPolyData.h>
#include <vtkCellArray.h>
#include <vtkPlaneSource.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPointData.h>
#include <vtkSphereSource.h>
#include <vtkTriangleFilter.h>

#include "tests/support/plugin/BoxMeshes.h"
#include "TestSupport.h"
#include "plugin/models/logic/MXMeshUtilities.h"
#include "plugin/volume/MXVolumeContext.h"
#include "plugin/volume/MXVolumeData.h"
#include "plugin/volume/MXVolumeToolkit.h"

using namespace mx;

namespace {

// An open, flat scan of `resolution` x `resolution` quads (as triangles) at height z, 10 mm wide.
vtkSmartPointer<vtkPolyData> openSheet(int resolution, double z0, double z1) {
    auto plane = vtkSmartPointer<vtkPlaneSource>::New();
    plane->SetOrigin(0, 0, z0);
    plane->SetPoint1(10, 0, z0);
    plane->SetPoint2(0, 10, z1);
    plane->SetResolution(resolution, resolution);
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputConnection(plane->GetOutputPort());
    triangles->Update();
    vtkSmartPointer<vtkPolyData> sheet = triangles->GetOutput();
    // A scan carries no normals (the skirt would follow them).
    sheet->GetPointData()->Initialize();
    return sheet;
}

TEST(MeshUtilities, Budgets) {
    const struct {
        double area, k, cap;
        long long budget;
    } cases[] = {{1234.5, 25, 150000, 30862}, {10000, 25, 150000, 150000}, {6000, 25, 150000, 150000},
                 {100, 200, 400000, 20000}, {7000, 15, 100000, 100000}, {0, 15, 100000, 0}};
    for (const auto& c : cases) EXPECT_EQ(MXMeshUtilities::budgetForArea(c.area, c.k, c.cap), c.budget) << c.area;
}

TEST(MeshUtilities, DecimationSkipsSmallReductions) {
    vtkSmartPointer<vtkPolyData> sheet = openSheet(99, 0, 0);  // 100 x 100 = 10,000 points
    ASSERT_EQ(sheet->GetNumberOfPoints(), 10000);
    EXPECT_EQ(MXVolumeToolkit::polyDataDecimatePolyDataToMaxNumberOfPoints(sheet, 9501, true), sheet);
    EXPECT_NE(MXVolumeToolkit::polyDataDecimatePolyDataToMaxNumberOfPoints(sheet, 9500, true), sheet);
    EXPECT_EQ(MXVolumeToolkit::polyDataDecimatePolyDataToMaxNumberOfPoints(sheet, 20000, true), sheet);
    // A 10 x 10 mm sheet: a model budget of 2,500 points.
    EXPECT_LE(MXMeshUtilities::polyDataDecimateModel(sheet)->GetNumberOfPoints(), 10000);
    EXPECT_LT(MXMeshUtilities::polyDataDecimateModel(sheet)->GetNumberOfPoints(), 9000);
}

TEST(MeshUtilities, LargestRegion) {
    auto append = vtkSmartPointer<vtkAppendPolyData>::New();
    append->AddInputData(mxtest::boxMesh(0, 1, 0, 1, 0, 1));
    append->AddInputData(openSheet(4, 20, 20));  // 32 triangles: the largest
    append->AddInputData(mxtest::boxMesh(5, 6, 5, 6, 5, 6));
    append->Update();
    vtkSmartPointer<vtkPolyData> largest = MXMeshUtilities::polydataLargestRegionFromPolydata(append->GetOutput());
    EXPECT_EQ(largest->GetNumberOfCells(), 32);
    // Two equal regions: the first is kept.
    auto twins = vtkSmartPointer<vtkAppendPolyData>::New();
    twins->AddInputData(mxtest::boxMesh(0, 1, 0, 1, 0, 1));
    twins->AddInputData(mxtest::boxMesh(5, 6, 5, 6, 5, 6));
    twins->Update();
    double b[6];
    MXMeshUtilities::polydataLargestRegionFromPolydata(twins->GetOutput())->GetBounds(b);
    EXPECT_EQ(b[0], 0.0);
    // No cells: a copy of the input.
    auto empty = vtkSmartPointer<vtkPolyData>::New();
    EXPECT_EQ(MXMeshUtilities::polydataLargestRegionFromPolydata(empty)->GetNumberOfCells(), 0);
}

TEST(MeshUtilities, SkirtOfTheOpenBorder) {
    // A border spanning z 10 to 14 gives a skirt 6 mm long.
    vtkSmartPointer<vtkPolyData> sheet = openSheet(4, 10, 14);
    const struct {
        bool autoOrientation, maxillary, undercuts;
        double zmin, zmax;
    } cases[] = {
        {false, false, false, 4, 14},   // mandible: down
        {false, true, false, 10, 20},   // maxilla: up
        {false, true, true, 4, 14},     // maxilla while the undercut-free model is computed: down
    };
    for (const auto& c : cases) {
        vtkSmartPointer<vtkPolyData> skirt =
            MXMeshUtilities::polyDataExtrudeBoundariesFromPolyData(sheet, c.autoOrientation, c.maxillary, c.undercuts);
        ASSERT_NE(skirt, nullptr);
        double b[6];
        skirt->GetBounds(b);
        EXPECT_NEAR(b[4], c.zmin, 1e-9);
        EXPECT_NEAR(b[5], c.zmax, 1e-9);
    }
    // Closed mesh: no skirt, the input comes back.
    vtkSmartPointer<vtkPolyData> box = mxtest::boxMesh();
    EXPECT_EQ(MXMeshUtilities::polyDataExtrudeBoundariesFromPolyData(box, true, false, false), nullptr);
    EXPECT_EQ(MXMeshUtilities::polyDataWithExtrudedBoundariesFromPolyData(box, true, false, false), box);
    // Joined: the sheet's triangles and the skirt's, points shared along the border.
    vtkSmartPointer<vtkPolyData> joined = MXMeshUtilities::polyDataWithExtrudedBoundariesFromPolyData(sheet, false, false, false);
    EXPECT_GT(joined->GetNumberOfCells(), sheet->GetNumberOfCells());
}

TEST(MeshUtilities, AppendTakesTheFirstTriangleOfEachPolygon) {
    auto quad = vtkSmartPointer<vtkPolyData>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->InsertNextPoint(0, 0, 0);
    points->InsertNextPoint(1, 0, 0);
    points->InsertNextPoint(1, 1, 0);
    points->InsertNextPoint(0, 1, 0);
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    const vtkIdType ids[4] = {0, 1, 2, 3};
    polys->InsertNextCell(4, ids);
    quad->SetPoints(points);
    quad->SetPolys(polys);
    vtkSmartPointer<vtkPolyData> joined = MXMeshUtilities::polyDataAppendPolyData(quad, mxtest::boxMesh(5, 6, 5, 6, 5, 6));
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->GetNumberOfPolys(), 13);
    EXPECT_EQ(joined->GetNumberOfPoints(), 8 + 3);
    auto empty = vtkSmartPointer<vtkPolyData>::New();
    EXPECT_EQ(MXMeshUtilities::polyDataAppendPolyData(empty, empty), nullptr);
}

TEST(MeshUtilities, CappedTube) {
    const double p1[3] = {0, 0, 0}, p2[3] = {0, 0, 10};
    vtkSmartPointer<vtkPolyData> tube = MXMeshUtilities::tubeLight(1.5, 20.9, p1, p2);
    // Three rings of 20 points and two caps; all triangles.
    double b[6];
    tube->GetBounds(b);
    EXPECT_NEAR(b[1], 1.5, 1e-6);
    EXPECT_NEAR(b[5], 10.0, 1e-9);
    EXPECT_EQ(tube->GetNumberOfPolys(), 2 * 2 * 20 + 2 * 18);
}

TEST(MeshUtilities, SurfaceVolume) {
    MXVolumeContext context;
    auto sphere = vtkSmartPointer<vtkSphereSource>::New();
    sphere->SetRadius(5);
    sphere->SetThetaResolution(30);
    sphere->SetPhiResolution(30);
    sphere->Update();
    double spacing[3] = {0.5, 0.5, 0.5};
    bool tooBig = true;
    std::shared_ptr<MXVolumeData> shell = MXMeshUtilities::computeSurfaceVolumeDataFromModel2(sphere->GetOutput(), spacing, context, &tooBig);
    ASSERT_NE(shell, nullptr);
    EXPECT_FALSE(tooBig);
    uint64_t inside = 0, other = 0;
    for (uint64_t i = 0; i < shell->dataSize() / 4; ++i) {
        const float v = shell->volumeData()[i];
        if (v == 2000.0f) ++inside;
        else if (v != 0.0f) ++other;
    }
    EXPECT_GT(inside, 0u);
    EXPECT_EQ(other, 0u);
    // The centre of the sphere is not in the shell.
    double bounds[6];
    shell->getBounds(bounds);
    const int nx = int(std::ceil((bounds[1] - bounds[0]) / spacing[0])), ny = int(std::ceil((bounds[3] - bounds[2]) / spacing[1]));
    const int cx = int((0 - bounds[0]) / spacing[0]), cy = int((0 - bounds[2]) / spacing[1]), cz = int((0 - bounds[4]) / spacing[2]);
    EXPECT_EQ(shell->volumeData()[(size_t(cz) * ny + cy) * nx + cx], 0.0f);
    // No mesh or no points: none.
    EXPECT_EQ(MXMeshUtilities::computeSurfaceVolumeDataFromModel2(nullptr, spacing, context, nullptr), nullptr);
    auto empty = vtkSmartPointer<vtkPolyData>::New();
    EXPECT_EQ(MXMeshUtilities::computeSurfaceVolumeDataFromModel2(empty, spacing, context, nullptr), nullptr);
    // A grid that would need a spacing coarser than 1 mm: none, and the caller is told.
    MXVolumeContext small;
    small.maxExtent = 1000;
    small.physicalMemory = [] { return uint64_t(8) << 30; };
    double fine[3] = {0.5, 0.5, 0.5};
    EXPECT_EQ(MXMeshUtilities::computeSurfaceVolumeDataFromModel2(sphere->GetOutput(), fine, small, &tooBig), nullptr);
    EXPECT_TRUE(tooBig);
}

}  // namespace
