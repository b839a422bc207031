// Decimation of a closed surface in slabs: for a closed surface with a hole through it, every slab
// count gives a closed manifold surface of the same genus, within the point budget, of about the
// serial result's volume; a single slab gives exactly the serial decimation's result; the slab
// seams are joined by point identity, not by coordinates; small surfaces and small reductions take
// the serial way; the back-to-back triangle pairs the decimation folds into fins are dropped, so
// that the result is 2-manifold by coordinates. The box-blurred extractor meshes a large surface
// from every second voxel, its points on the fine surface, within a fraction of a voxel of the fine
// surface's decimation; a surface that folds sharply is decimated once and stays closed.
#include <gtest/gtest.h>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkFeatureEdges.h>
#include <vtkFlyingEdges3D.h>
#include <vtkImageData.h>
#include <vtkImageImport.h>
#include <vtkMassProperties.h>
#include <vtkMath.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataNormals.h>
#include <vtkSphereSource.h>
#include <vtkStaticCleanPolyData.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "platform/Log.h"
#include "plugin/volume/MXVolumeToolkit.h"
#include "tests/support/plugin/MeshChecks.h"
#include "tests/support/volume/FilterFixtures.h"

namespace mx::test {
namespace decimate_test {

// Two overlapping balls with a cylindrical hole through the larger one (genus 1), as a smooth
// field (1000 plus 400 per mm of signed distance, as a blurred grid gives) at 0.25 mm.
vtkSmartPointer<vtkPolyData> closedSurface(GridBuffer& grid) {
    const GridGeometry& geometry = grid.geometry();
    for (int k = 0; k < geometry.dim(2); ++k)
        for (int j = 0; j < geometry.dim(1); ++j)
            for (int i = 0; i < geometry.dim(0); ++i) {
                const double x = geometry.centre(0, i), y = geometry.centre(1, j), z = geometry.centre(2, k);
                const double big = 8.0 - std::hypot(x - 12, y - 12, z - 12);
                const double small = 5.0 - std::hypot(x - 20, y - 12, z - 13);
                const double hole = std::hypot(x - 11, y - 12) - 2.0;
                grid.at(i, j, k) = float(1000.0 + 400.0 * std::min(std::max(big, small), hole));
            }
    const GridGeometry& g = grid.geometry();
    vtkNew<vtkImageImport> import;
    import->SetImportVoidPointer(grid.data(), 1);
    import->SetDataScalarTypeToFloat();
    import->SetNumberOfScalarComponents(1);
    import->SetDataExtent(0, g.dim(0) - 1, 0, g.dim(1) - 1, 0, g.dim(2) - 1);
    import->SetWholeExtent(0, g.dim(0) - 1, 0, g.dim(1) - 1, 0, g.dim(2) - 1);
    const auto origin = g.imageOrigin();
    import->SetDataOrigin(origin[0], origin[1], origin[2]);
    import->SetDataSpacing(g.spacing.data());
    vtkNew<vtkFlyingEdges3D> iso;
    iso->SetInputConnection(import->GetOutputPort());
    iso->ComputeNormalsOn();
    iso->SetValue(0, 1000.0f);
    iso->Update();
    vtkSmartPointer<vtkPolyData> mesh = iso->GetOutput();
    return mesh;
}

// V - E + F of a triangle mesh (2 - 2 * genus for a closed connected surface).
int64_t eulerCharacteristic(vtkPolyData* mesh) {
    std::set<std::pair<vtkIdType, vtkIdType>> edges;
    vtkNew<vtkIdList> cell;
    for (vtkIdType c = 0; c < mesh->GetNumberOfCells(); ++c) {
        mesh->GetPolys()->GetCellAtId(c, cell);
        for (vtkIdType k = 0; k < cell->GetNumberOfIds(); ++k) {
            const vtkIdType a = cell->GetId(k), b = cell->GetId((k + 1) % cell->GetNumberOfIds());
            edges.insert({std::min(a, b), std::max(a, b)});
        }
    }
    return int64_t(mesh->GetNumberOfPoints()) - int64_t(edges.size()) + int64_t(mesh->GetNumberOfCells());
}

// Points used by no triangle.
int64_t unusedPoints(vtkPolyData* mesh) {
    std::vector<bool> used(size_t(mesh->GetNumberOfPoints()), false);
    vtkNew<vtkIdList> cell;
    for (vtkIdType c = 0; c < mesh->GetNumberOfCells(); ++c) {
        mesh->GetPolys()->GetCellAtId(c, cell);
        for (vtkIdType k = 0; k < cell->GetNumberOfIds(); ++k) used[size_t(cell->GetId(k))] = true;
    }
    int64_t unused = 0;
    for (const bool u : used) unused += !u;
    return unused;
}

void expectSameMesh(vtkPolyData* a, vtkPolyData* b) {
    ASSERT_EQ(a->GetNumberOfPoints(), b->GetNumberOfPoints());
    ASSERT_EQ(a->GetNumberOfCells(), b->GetNumberOfCells());
    int64_t pointMismatches = 0, cellMismatches = 0;
    for (vtkIdType i = 0; i < a->GetNumberOfPoints(); ++i) {
        double p[3], q[3];
        a->GetPoint(i, p);
        b->GetPoint(i, q);
        pointMismatches += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
    }
    vtkNew<vtkIdList> ca, cb;
    for (vtkIdType c = 0; c < a->GetNumberOfCells(); ++c) {
        a->GetPolys()->GetCellAtId(c, ca);
        b->GetPolys()->GetCellAtId(c, cb);
        bool same = ca->GetNumberOfIds() == cb->GetNumberOfIds();
        for (vtkIdType k = 0; same && k < ca->GetNumberOfIds(); ++k) same = ca->GetId(k) == cb->GetId(k);
        cellMismatches += !same;
    }
    EXPECT_EQ(pointMismatches, 0);
    EXPECT_EQ(cellMismatches, 0);
    ASSERT_EQ(a->GetPointData()->GetNumberOfArrays(), b->GetPointData()->GetNumberOfArrays());
    for (int i = 0; i < a->GetPointData()->GetNumberOfArrays(); ++i) {
        vtkDataArray* x = a->GetPointData()->GetArray(i);
        vtkDataArray* y = b->GetPointData()->GetArray(x->GetName());
        ASSERT_TRUE(y) << x->GetName();
        ASSERT_EQ(x->GetNumberOfTuples(), y->GetNumberOfTuples());
        int64_t valueMismatches = 0;
        for (vtkIdType t = 0; t < x->GetNumberOfTuples(); ++t)
            for (int k = 0; k < x->GetNumberOfComponents(); ++k) valueMismatches += x->GetComponent(t, k) != y->GetComponent(t, k);
        EXPECT_EQ(valueMismatches, 0) << x->GetName();
    }
    EXPECT_EQ(a->GetCellData()->GetNumberOfArrays(), b->GetCellData()->GetNumberOfArrays());
}

class DecimateTest : public ::testing::Test {
protected:
    DecimateTest() : grid(geometryOfDims(112, 96, 100, 0.25)), surface(closedSurface(grid)) {}
    platform::LogCapture log;
    GridBuffer grid;
    vtkSmartPointer<vtkPolyData> surface;
};

TEST_F(DecimateTest, SlabsGiveAClosedManifoldSurfaceOfTheSameGenusWithinTheBudget) {
    ASSERT_GT(surface->GetNumberOfPoints(), 20000);
    ASSERT_EQ(openEdges(surface), 0);
    const int64_t euler = eulerCharacteristic(surface);
    ASSERT_EQ(euler, 0);  // one surface with one hole
    const int budget = int(surface->GetNumberOfPoints() / 5);
    vtkSmartPointer<vtkPolyData> serial =
        MXVolumeToolkit::polyDataDecimatePolyDataToMaxNumberOfPoints(surface, budget, true);
    // vtkDecimatePro's reduction is one of triangles, reached as near as the topology allows: the
    // slabs keep the serial result's point count within 2 %.
    const double serialPoints = double(serial->GetNumberOfPoints());
    ASSERT_LT(serialPoints, 1.1 * budget);
    const double serialVolume = meshVolume(serial);
    for (const int slabs : {2, 3, 8, 13}) {
        SCOPED_TRACE("slabs " + std::to_string(slabs));
        log.clear();
        vtkSmartPointer<vtkPolyData> mesh = MXVolumeToolkit::polyDataDecimateClosedSurface(surface, budget, slabs);
        ASSERT_TRUE(mesh);
        EXPECT_TRUE(log.contains("(" + std::to_string(slabs) + " slabs)"));
        EXPECT_EQ(openEdges(mesh), 0);
        EXPECT_EQ(eulerCharacteristic(mesh), euler);
        EXPECT_EQ(unusedPoints(mesh), 0);
        EXPECT_LE(double(mesh->GetNumberOfPoints()), 1.02 * serialPoints);
        EXPECT_GE(double(mesh->GetNumberOfPoints()), 0.98 * serialPoints);
        EXPECT_NEAR(meshVolume(mesh), serialVolume, 0.005 * serialVolume);
        // The input's point data comes along with the kept points.
        ASSERT_TRUE(mesh->GetPointData()->GetNormals());
        EXPECT_EQ(mesh->GetPointData()->GetNormals()->GetNumberOfTuples(), mesh->GetNumberOfPoints());
    }
}

TEST_F(DecimateTest, ASingleSlabIsTheSerialDecimation) {
    const int budget = int(surface->GetNumberOfPoints() / 4);
    vtkSmartPointer<vtkPolyData> serial =
        MXVolumeToolkit::polyDataDecimatePolyDataToMaxNumberOfPoints(surface, budget, true);
    vtkSmartPointer<vtkPolyData> slab = MXVolumeToolkit::polyDataDecimateClosedSurface(surface, budget, 1);
    EXPECT_TRUE(log.contains("(1 slabs)"));
    expectSameMesh(slab, serial);
}

TEST_F(DecimateTest, SmallSurfacesAndSmallReductionsTakeTheSerialWay) {
    // Below the parallel size the automatic count decimates serially: the same result.
    ASSERT_LT(surface->GetNumberOfPoints(), MXVolumeToolkit::kParallelDecimationMinPoints);
    const int budget = int(surface->GetNumberOfPoints() / 3);
    log.clear();
    vtkSmartPointer<vtkPolyData> automatic = MXVolumeToolkit::polyDataDecimateClosedSurface(surface, budget);
    EXPECT_FALSE(log.contains("slabs)"));
    expectSameMesh(automatic, MXVolumeToolkit::polyDataDecimatePolyDataToMaxNumberOfPoints(surface, budget, true));
    // A reduction of 5 % or less returns the input itself, with slabs as without.
    const vtkIdType n = surface->GetNumberOfPoints();
    for (const int slabs : {0, 4}) {
        SCOPED_TRACE("slabs " + std::to_string(slabs));
        EXPECT_EQ(MXVolumeToolkit::polyDataDecimateClosedSurface(surface, int(std::ceil(0.95 * double(n))), slabs),
                  surface.Get());
        EXPECT_NE(MXVolumeToolkit::polyDataDecimateClosedSurface(surface, int(std::floor(0.95 * double(n))) - 1, slabs),
                  surface.Get());
        EXPECT_EQ(MXVolumeToolkit::polyDataDecimateClosedSurface(surface, int(n) + 10, slabs), surface.Get());
    }
    EXPECT_FALSE(MXVolumeToolkit::polyDataDecimateClosedSurface(nullptr, 100, 4));
}

TEST_F(DecimateTest, SeamsAreJoinedByPointIdentityNotByCoordinates) {
    // A second copy of the surface at the same place, with its own points: joining by coordinates
    // would fuse the two copies into one non-manifold surface; the result is two closed surfaces.
    vtkNew<vtkPoints> points;
    const vtkIdType n = surface->GetNumberOfPoints();
    points->SetNumberOfPoints(2 * n);
    for (vtkIdType i = 0; i < n; ++i) {
        points->SetPoint(i, surface->GetPoint(i));
        points->SetPoint(n + i, surface->GetPoint(i));
    }
    vtkNew<vtkCellArray> polys;
    vtkNew<vtkIdList> cell;
    for (const vtkIdType offset : {vtkIdType(0), n})
        for (vtkIdType c = 0; c < surface->GetNumberOfCells(); ++c) {
            surface->GetPolys()->GetCellAtId(c, cell);
            const vtkIdType tri[3] = {cell->GetId(0) + offset, cell->GetId(1) + offset, cell->GetId(2) + offset};
            polys->InsertNextCell(3, tri);
        }
    vtkNew<vtkPolyData> twice;
    twice->SetPoints(points);
    twice->SetPolys(polys);
    vtkSmartPointer<vtkPolyData> mesh = MXVolumeToolkit::polyDataDecimateClosedSurface(twice, int(n / 2), 4);
    EXPECT_EQ(openEdges(mesh), 0);
    EXPECT_EQ(eulerCharacteristic(mesh), 0);
    const double serialPoints = double(
        MXVolumeToolkit::polyDataDecimatePolyDataToMaxNumberOfPoints(twice, int(n / 2), true)->GetNumberOfPoints());
    EXPECT_LE(double(mesh->GetNumberOfPoints()), 1.02 * serialPoints);
}

// Two overlapping smooth blobs, exp(-r^2 / 25) about (11, 12, 12) and (13, 12, 12) on a 24^3 grid
// of 1 mm, meshed at 0.7: one closed surface of the sphere's genus. Decimated to half its points with
// its topology kept, vtkDecimatePro leaves back-to-back triangle pairs on it (two triangles on the
// same three points, turned opposite ways): a fin standing on one edge, which four triangles then
// use.
vtkSmartPointer<vtkPolyData> twoBlobs() {
    constexpr int n = 24;
    vtkNew<vtkImageData> image;
    image->SetDimensions(n, n, n);
    image->AllocateScalars(VTK_FLOAT, 1);
    auto* values = static_cast<float*>(image->GetScalarPointer());
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                double v = 0;
                for (const double cx : {11.0, 13.0})
                    v += std::exp(-(std::pow(i - cx, 2) + std::pow(j - 12.0, 2) + std::pow(k - 12.0, 2)) / 25.0);
                values[(k * n + j) * n + i] = float(v);
            }
    vtkNew<vtkFlyingEdges3D> iso;
    iso->SetInputData(image);
    iso->SetValue(0, 0.7);
    iso->Update();
    vtkSmartPointer<vtkPolyData> mesh = iso->GetOutput();
    return mesh;
}

TEST(DecimateFinTest, TheDecimatedClosedSurfaceIsTwoManifoldAndEnclosesWhatItDid) {
    platform::LogCapture log;
    vtkSmartPointer<vtkPolyData> surface = twoBlobs();
    ASSERT_EQ(openEdges(surface), 0);
    ASSERT_EQ(mxtest::nonManifoldEdges(surface), 0);
    ASSERT_EQ(eulerCharacteristic(surface), 2);
    const double volume = meshVolume(surface);
    const int budget = int(surface->GetNumberOfPoints() / 2);
    // The serial way (automatic count on a small surface), a single slab (the same result) and
    // several slabs.
    vtkSmartPointer<vtkPolyData> serial;
    for (const int slabs : {0, 1, 2, 3}) {
        SCOPED_TRACE("slabs " + std::to_string(slabs));
        vtkSmartPointer<vtkPolyData> mesh = MXVolumeToolkit::polyDataDecimateClosedSurface(surface, budget, slabs);
        ASSERT_TRUE(mesh);
        ASSERT_LT(mesh->GetNumberOfPoints(), surface->GetNumberOfPoints());
        EXPECT_EQ(mxtest::nonManifoldEdges(mesh), 0);
        EXPECT_EQ(openEdges(mesh), 0);
        EXPECT_EQ(mxtest::boundaryEdgeCount(mesh), 0);
        // One closed surface without a handle, and no point left over where a fin stood.
        EXPECT_EQ(eulerCharacteristic(mesh), 2);
        EXPECT_EQ(unusedPoints(mesh), 0);
        EXPECT_EQ(mxtest::shells(mesh), 1);
        EXPECT_NEAR(meshVolume(mesh), volume, 0.03 * volume);
        if (slabs == 0) serial = mesh;
        if (slabs == 1) expectSameMesh(mesh, serial);
    }
}

}  // namespace decimate_test
}  // namespace mx::test

namespace mx::test {
namespace decimate_test {

// The box-blurred iso-surface of a grid (blurred as the extractor blurs it, then given to
// `smoothed` when set), with its normals (split where the surface folds by more than 120 degrees,
// or not), and the decimation of that to the guide's budget: what the extractor gives from the
// fine grid.
struct FineMeshing {
    vtkSmartPointer<vtkPolyData> surface, decimated;
};
FineMeshing meshFineGrid(const GridBuffer& grid, MXVolumeToolkit& toolkit, float contour = 1000.0f,
                         const std::function<void(float*)>& smoothed = {}, bool split = true) {
    const GridGeometry& g = grid.geometry();
    std::vector<float> blurred = grid.values();
    const double b[6] = {g.bounds[0], g.bounds[1], g.bounds[2], g.bounds[3], g.bounds[4], g.bounds[5]};
    toolkit.fastBlurBoxVolumeData(blurred.data(), b, g.spacing.data(), 2);
    if (smoothed) smoothed(blurred.data());
    vtkNew<vtkImageImport> import;
    import->SetImportVoidPointer(blurred.data(), 1);
    import->SetDataScalarTypeToFloat();
    import->SetNumberOfScalarComponents(1);
    import->SetDataExtent(0, g.dim(0) - 1, 0, g.dim(1) - 1, 0, g.dim(2) - 1);
    import->SetWholeExtent(0, g.dim(0) - 1, 0, g.dim(1) - 1, 0, g.dim(2) - 1);
    const auto origin = g.imageOrigin();
    import->SetDataOrigin(origin[0], origin[1], origin[2]);
    import->SetDataSpacing(g.spacing.data());
    vtkNew<vtkFlyingEdges3D> iso;
    iso->SetInputConnection(import->GetOutputPort());
    iso->ComputeNormalsOn();
    iso->ComputeScalarsOn();
    iso->SetValue(0, contour);
    vtkNew<vtkPolyDataNormals> normals;
    normals->SetInputConnection(iso->GetOutputPort());
    normals->ComputePointNormalsOn();
    normals->ComputeCellNormalsOn();
    normals->SetSplitting(split ? 1 : 0);
    normals->SetFeatureAngle(120.0);
    normals->FlipNormalsOff();
    normals->Update();
    FineMeshing fine;
    fine.surface = normals->GetOutput();
    fine.decimated = MXVolumeToolkit::polyDataDecimateClosedDrillGuide(fine.surface);
    return fine;
}

TEST(DecimateExtractTest, LargeBoxBlurredSurfaceIsTheDecimationOfTheSurfaceWithNormals) {
    // Above the parallel size the box-blurred extractor decimates the surface while its normals are
    // computed: the result is the same as the surface with normals decimated afterwards.
    platform::LogCapture log;
    CancellableContext ctx;
    MXVolumeToolkit toolkit{ctx.context};
    // At 0.05 mm the surface has more points than the guide budget (200 per mm^2): it is decimated.
    const double b[6] = {0, 16, 0, 16, 0, 16};
    const double s[3] = {0.05, 0.05, 0.05};
    GridBuffer grid(b, s);
    fillBall(grid, {8.0, 8.0, 8.0}, 6.5, 2000.0f);
    const GridGeometry& g = grid.geometry();
    const FineMeshing fine = meshFineGrid(grid, toolkit);
    ASSERT_GE(fine.surface->GetNumberOfPoints(), MXVolumeToolkit::kParallelDecimationMinPoints);
    vtkSmartPointer<vtkPolyData> expected = fine.decimated;

    // A caller that keeps the grid is told once the grid is no longer read, and may clear it then.
    // Allowed to mesh from every second voxel, it still meshes this grid finely (below).
    toolkit.setMeshFromEverySecondVoxel(true);
    int meshed = 0;
    vtkSmartPointer<vtkPolyData> mesh = toolkit.polydataFromVolumeData2(grid.data(), b, s, 1000.0f, false, {}, [&] {
        ++meshed;
        std::fill(grid.data(), grid.data() + g.voxelCount(), 0.0f);
    });
    ASSERT_TRUE(mesh);
    EXPECT_EQ(meshed, 1);
    // Every second voxel would give fewer than 1.5 times the budget's points: the fine grid is meshed.
    EXPECT_TRUE(log.contains("the fine grid is meshed"));
    EXPECT_TRUE(log.contains("slabs)"));
    EXPECT_EQ(openEdges(mesh), 0);
    expectSameMesh(mesh, expected);
}

// A cancel stops a decimation at its next progress report: the serial decimation gives nothing
// once its caller's request answers yes (asked no more after that), and the large surface's slabs,
// decimated as the guide's grid is meshed, stop with the build's cancel flag, without the serial
// decimation in their place.
TEST_F(DecimateTest, ACancelStopsTheDecimationsAtTheirNextReport) {
    const int budget = int(surface->GetNumberOfPoints() / 5);
    int asked = 0;
    ASSERT_TRUE(MXVolumeToolkit::polyDataDecimatePolyDataToMaxNumberOfPoints(surface, budget, true, [&] {
        ++asked;
        return false;
    }));
    EXPECT_GT(asked, 1) << "asked at the decimation's reports";
    for (const int answerAt : {1, 3}) {
        asked = 0;
        EXPECT_FALSE(MXVolumeToolkit::polyDataDecimatePolyDataToMaxNumberOfPoints(surface, budget, true, [&] {
            return ++asked >= answerAt;
        }));
        EXPECT_EQ(asked, answerAt);
    }

    CancellableContext ctx;
    MXVolumeToolkit toolkit{ctx.context};
    const double b[6] = {0, 16, 0, 16, 0, 16};
    const double s[3] = {0.05, 0.05, 0.05};
    GridBuffer ball(b, s);
    fillBall(ball, {8.0, 8.0, 8.0}, 6.5, 2000.0f);
    // Raised once the iso-surface is out, as the slabs are about to be decimated.
    log.clear();
    EXPECT_FALSE(toolkit.polydataFromVolumeData2(ball.data(), b, s, 1000.0f, false, {}, [&] { ctx.cancelGuide = true; }));
    EXPECT_FALSE(log.contains("Slab decimation failed"));
    EXPECT_FALSE(log.contains("slabs)"));
}

TEST(DecimateExtractTest, SharplyFoldedSurfaceIsDecimatedOnceAndStaysClosed) {
    // Two balls at 0.05 mm, the second cut flat once smoothed (as the guide's grid is capped around
    // the patient's surface) down to a lens whose rim folds by about 140 degrees from one triangle
    // to the next, past the normals' feature angle. The surface is decimated in slabs while its
    // normals are computed, and that decimation is the result: the normals split no point, so the
    // result is the decimation of the closed surface with those normals, closed by its points'
    // identity (no open edge, two shells), and the surface is decimated once.
    platform::LogCapture log;
    CancellableContext ctx;
    MXVolumeToolkit toolkit{ctx.context};
    const double b[6] = {0, 22, 0, 12, 0, 12};
    const double s[3] = {0.05, 0.05, 0.05};
    GridBuffer grid(b, s);
    fillBall(grid, {6.0, 6.0, 6.0}, 5.0, 2000.0f);
    fillBall(grid, {16.0, 6.0, 6.0}, 4.5, 2000.0f);
    const GridGeometry& g = grid.geometry();
    const int nx = g.dim(0), ny = g.dim(1), nz = g.dim(2);
    auto cut = [&](float* smoothed) {
        for (int k = 0; k < nz; ++k) {
            if (g.centre(2, k) <= 6.0 - 0.8 * 4.5) continue;
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i)
                    if (g.centre(0, i) > 11.0) smoothed[(int64_t(k) * ny + j) * nx + i] = 0.0f;
        }
    };
    const float contour = 999.5f;
    const FineMeshing fine = meshFineGrid(grid, toolkit, contour, cut, false);
    ASSERT_GE(fine.surface->GetNumberOfPoints(), MXVolumeToolkit::kParallelDecimationMinPoints);
    {
        // The fixture folds sharply: split normals would cut the surface open at some points.
        vtkNew<vtkPolyDataNormals> split;
        split->SetInputData(fine.surface);
        split->SetFeatureAngle(120.0);
        split->Update();
        ASSERT_GT(split->GetOutput()->GetNumberOfPoints(), fine.surface->GetNumberOfPoints());
    }
    ASSERT_EQ(openEdges(fine.decimated), 0);
    log.clear();

    vtkSmartPointer<vtkPolyData> mesh = toolkit.polydataFromVolumeData2(grid.data(), b, s, contour, false, cut);
    ASSERT_TRUE(mesh);
    int decimations = 0;
    for (const platform::LogLine& line : log.lines()) decimations += line.text.find("Total reduction") != std::string::npos;
    EXPECT_EQ(decimations, 1);
    EXPECT_TRUE(log.contains("slabs)"));
    EXPECT_EQ(openEdges(mesh), 0);
    EXPECT_EQ(mxtest::shells(mesh), 2);
    ASSERT_TRUE(mesh->GetPointData()->GetNormals());
    expectSameMesh(mesh, fine.decimated);
}

TEST(DecimateExtractTest, LargeSurfaceIsMeshedFromEverySecondVoxelOntoTheFineSurface) {
    // A ball of radius 3 mm with a hole of radius 0.8 mm through it at 0.025 mm: its surface has
    // about three times the budget's points at twice the spacing, so it is meshed from every second
    // voxel. The result is one closed shell of about the fine meshing's point count, every point of
    // it a point of the fine surface, and as a surface it lies within a tenth of a voxel of the
    // fine meshing's result on average, 99.9 % of it within half a voxel, all of it within one.
    platform::LogCapture log;
    CancellableContext ctx;
    MXVolumeToolkit toolkit{ctx.context};
    const double b[6] = {0, 8, 0, 8, 0, 8};
    const double s[3] = {0.025, 0.025, 0.025};
    GridBuffer grid(b, s);
    const GridGeometry& g = grid.geometry();
    auto fill = [&] {
        for (int k = 0; k < g.dim(2); ++k)
            for (int j = 0; j < g.dim(1); ++j)
                for (int i = 0; i < g.dim(0); ++i) {
                    const double x = g.centre(0, i) - 4.0, y = g.centre(1, j) - 4.1, z = g.centre(2, k) - 3.9;
                    const bool solid = std::hypot(x, y, z) <= 3.0 && std::hypot(x - 0.4, z + 0.3) >= 0.8;
                    grid.at(i, j, k) = solid ? 2000.0f : 0.0f;
                }
    };
    fill();
    const FineMeshing fine = meshFineGrid(grid, toolkit);
    ASSERT_TRUE(fine.decimated);

    // Unless the caller allows it, the fine grid is meshed whatever its size.
    ASSERT_FALSE(toolkit.meshFromEverySecondVoxel());
    fill();
    vtkSmartPointer<vtkPolyData> fineWay = toolkit.polydataFromVolumeData2(grid.data(), b, s, 1000.0f, false);
    ASSERT_TRUE(fineWay);
    EXPECT_FALSE(log.contains("Iso-surface from every second voxel"));
    EXPECT_EQ(fineWay->GetNumberOfPoints(), fine.decimated->GetNumberOfPoints());

    fill();
    toolkit.setMeshFromEverySecondVoxel(true);
    int meshed = 0;
    vtkSmartPointer<vtkPolyData> mesh =
        toolkit.polydataFromVolumeData2(grid.data(), b, s, 1000.0f, false, {}, [&] { ++meshed; });
    ASSERT_TRUE(mesh);
    EXPECT_EQ(meshed, 1);
    EXPECT_TRUE(log.contains("Iso-surface from every second voxel ("));
    EXPECT_EQ(mxtest::boundaryEdgeCount(mesh), 0);
    EXPECT_EQ(mxtest::shells(mesh), 1);
    EXPECT_NEAR(double(mesh->GetNumberOfPoints()), double(fine.decimated->GetNumberOfPoints()),
                0.02 * double(fine.decimated->GetNumberOfPoints()));
    // The hole's rims are creases the coarse triangles cut across: edges there are split, and
    // their new points are points of the fine surface too.
    long long added = 0;
    for (const platform::LogLine& line : log.lines()) {
        const size_t at = line.text.find("Iso-surface from every second voxel: ");
        if (at != std::string::npos && line.text.find("points added") != std::string::npos)
            added = std::atoll(line.text.c_str() + at + 37);
    }
    EXPECT_GT(added, 0);
    const std::vector<double> offFine = mxtest::vertexDistances(mesh, fine.surface);
    EXPECT_LT(*std::max_element(offFine.begin(), offFine.end()), 1e-4);
    const mxtest::SurfaceDistance apart = mxtest::surfaceDistance(mesh, fine.decimated);
    EXPECT_LT(apart.mean, 0.1 * s[0]);
    EXPECT_LT(apart.p999, 0.5 * s[0]);
    EXPECT_LT(apart.max, 1.0 * s[0]);

}

// The guide's point budget: 200 points per mm^2 of the surface's area, at most 400,000. A sphere of
// 500,000 points well above, just above and below the cap's area is decimated to that budget.
TEST(DecimateExtractTest, GuideBudgetIsTwoHundredPointsPerSquareMillimetreUpToTheCap) {
    platform::LogCapture log;
    for (const double area : {2600.0, 2001.0, 1500.0}) {
        SCOPED_TRACE(area);
        vtkNew<vtkSphereSource> sphere;
        sphere->SetRadius(std::sqrt(area / (4.0 * vtkMath::Pi())));
        sphere->SetThetaResolution(720);
        sphere->SetPhiResolution(700);
        sphere->Update();
        vtkSmartPointer<vtkPolyData> mesh = sphere->GetOutput();
        ASSERT_GT(mesh->GetNumberOfPoints(), 480000);
        vtkNew<vtkMassProperties> mass;
        mass->SetInputData(mesh);
        mass->Update();
        const int budget = static_cast<int>(std::min(200.0 * mass->GetSurfaceArea(), 400000.0));
        vtkSmartPointer<vtkPolyData> expected = MXVolumeToolkit::polyDataDecimateClosedSurface(mesh, budget);
        vtkSmartPointer<vtkPolyData> decimated = MXVolumeToolkit::polyDataDecimateClosedDrillGuide(mesh);
        ASSERT_TRUE(decimated);
        EXPECT_EQ(decimated->GetNumberOfPoints(), expected->GetNumberOfPoints());
        EXPECT_EQ(decimated->GetNumberOfCells(), expected->GetNumberOfCells());
    }
}

}  // namespace decimate_test
}  // namespace mx::test
