// Grids to meshes: a ball filled analytically comes back as a closed mesh whose volume, area and
// points match the sphere, with either iso-surface algorithm; the two-half smoothing against
// smoothing each half on its own; handing the grid over; empty grids; cancellation; decimation.
#include <gtest/gtest.h>
#include <vtkImageData.h>
#include <vtkImageGaussianSmooth.h>
#include <vtkImageImport.h>
#include <vtkNew.h>
#include <vtkPlaneSource.h>
#include <vtkPolyData.h>
#include <vtkTriangleFilter.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "tests/support/FilterFixtures.h"
#include "platform/Log.h"
#include "plugin/volume/MXVolumeToolkit.h"

namespace mx::test {
namespace {

enum class Variant { TwoHalf, Box, Coarse, LowRes };

vtkSmartPointer<vtkPolyData> extract(MXVolumeToolkit& toolkit, Variant v, float* data, const GridGeometry& g,
                                     bool freeData, float contour = 1000.0f) {
    const double* b = g.bounds.data();
    const double* s = g.spacing.data();
    switch (v) {
        case Variant::TwoHalf: return toolkit._polydataFromVolumeData(data, b, s, contour, freeData);
        case Variant::Box: return toolkit._polydataFromVolumeData2(data, b, s, contour, freeData);
        case Variant::Coarse: return toolkit._polydataFromVolumeData3(data, b, s, contour, freeData);
        case Variant::LowRes: return toolkit._polydataFromVolumeDataLR(data, b, s, contour, freeData);
    }
    return nullptr;
}

const char* name(Variant v) {
    switch (v) {
        case Variant::TwoHalf: return "two-half Gaussian";
        case Variant::Box: return "box blur";
        case Variant::Coarse: return "coarse box blur";
        case Variant::LowRes: return "low-resolution Gaussian";
    }
    return "";
}

// A ball of radius 10 mm in a grid at 0.5 mm with 3 mm margins, as the sizing makes them.
constexpr double kRadius = 10.0;
const std::array<double, 3> kCentre{13.0, 13.0, 13.0};

GridGeometry ballGeometry() {
    const double b[6] = {0, 26, 0, 26, 0, 26};
    const double s[3] = {0.5, 0.5, 0.5};
    return GridGeometry(b, s);
}

class ExtractTest : public ::testing::Test {
protected:
    platform::LogCapture log;
    CancellableContext ctx;
    MXVolumeToolkit toolkit{ctx.context};
};

TEST_F(ExtractTest, BallComesBackAsAClosedSphere) {
    const double volume = 4.0 / 3.0 * M_PI * kRadius * kRadius * kRadius;
    const double area = 4.0 * M_PI * kRadius * kRadius;
    for (const Variant v : {Variant::TwoHalf, Variant::Box, Variant::Coarse, Variant::LowRes}) {
        double volumes[2] = {0, 0};
        for (const bool flyingEdges : {true, false}) {
            SCOPED_TRACE(std::string(name(v)) + (flyingEdges ? ", Flying Edges" : ", Marching Cubes"));
            toolkit.setUseFlyingEdges(flyingEdges);
            GridBuffer grid(ballGeometry());
            fillBall(grid, kCentre, kRadius, 2000.0f);
            vtkSmartPointer<vtkPolyData> mesh = extract(toolkit, v, grid.release(), ballGeometry(), true);
            ASSERT_TRUE(mesh);
            ASSERT_GT(mesh->GetNumberOfPolys(), 1000);
            EXPECT_EQ(openEdges(mesh), 0);
            EXPECT_NEAR(meshVolume(mesh), volume, 0.05 * volume);
            EXPECT_NEAR(meshArea(mesh), area, 0.05 * area);
            double worst = 0;
            for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
                double p[3];
                mesh->GetPoint(i, p);
                const double r = std::hypot(p[0] - kCentre[0], p[1] - kCentre[1], p[2] - kCentre[2]);
                worst = std::max(worst, std::fabs(r - kRadius));
            }
            EXPECT_LT(worst, 0.4);  // within one voxel of the sphere
            volumes[flyingEdges ? 0 : 1] = meshVolume(mesh);
        }
        // Both algorithms give the same surface.
        EXPECT_NEAR(volumes[0], volumes[1], 1e-4 * volumes[0]) << name(v);
    }
}

// Smooths slices z0..z1 of a grid on their own, as the extractor's two passes do.
std::vector<float> smoothSlices(const std::vector<float>& grid, const GridGeometry& g, int z0, int z1, double sigma) {
    const int nx = g.dim(0), ny = g.dim(1);
    std::vector<float> part(grid.begin() + ptrdiff_t(z0) * nx * ny, grid.begin() + ptrdiff_t(z1 + 1) * nx * ny);
    vtkNew<vtkImageImport> import;
    import->SetImportVoidPointer(part.data(), 1);
    import->SetDataScalarTypeToFloat();
    import->SetNumberOfScalarComponents(1);
    import->SetDataExtent(0, nx - 1, 0, ny - 1, z0, z1);
    import->SetWholeExtent(0, nx - 1, 0, ny - 1, z0, z1);
    import->SetDataSpacing(g.spacing.data());
    vtkNew<vtkImageGaussianSmooth> smooth;
    smooth->SetInputConnection(import->GetOutputPort());
    smooth->SetDimensionality(3);
    smooth->SetStandardDeviations(sigma, sigma, sigma);
    smooth->SetRadiusFactors(sigma, sigma, sigma);
    smooth->Update();
    const auto* out = static_cast<const float*>(smooth->GetOutput()->GetScalarPointer());
    return std::vector<float>(out, out + part.size());
}

TEST_F(ExtractTest, TwoHalfSmoothingJoinsBothPassesInsideTheOverlap) {
    // nz = 100 at 0.1 mm: h = 50, o = 10. Slices 0..54 come from the lower pass over slices 0..59,
    // slices 55..99 from the upper pass over 50..99 where it is positive, else the grid's own value.
    const double b[6] = {0, 2.0, 0, 1.6, 0, 10.0};
    const double s[3] = {0.1, 0.1, 0.1};
    const GridGeometry g(b, s);
    ASSERT_EQ(g.dim(2), 100);
    GridBuffer grid(g);
    fillWhere(grid, [](double x, double y, double z) { return std::hypot(x - 1.0, y - 0.8) < 0.6 + 0.05 * z; }, 2000.0f);
    grid.at(3, 3, 60) = -50.0f;  // a negative voxel above the overlap stays where the upper pass is not positive
    const std::vector<float> original = grid.values();
    const double sigma = toolkit._standardDeviationFromSpacing(s);
    const std::vector<float> lower = smoothSlices(original, g, 0, 59, sigma);
    const std::vector<float> upper = smoothSlices(original, g, 50, 99, sigma);

    vtkSmartPointer<vtkPolyData> mesh = toolkit._polydataFromVolumeData(grid.data(), b, s, 1000.0f, false);
    ASSERT_TRUE(mesh);
    const int64_t S = int64_t(g.dim(0)) * g.dim(1);
    int64_t mismatches = 0;
    for (int z = 0; z < 100; ++z)
        for (int64_t i = 0; i < S; ++i) {
            const float got = grid.data()[z * S + i];
            float expected;
            if (z <= 54) {
                expected = lower[size_t(z * S + i)];
            } else {
                const float u = upper[size_t((z - 50) * S + i)];
                expected = u > 0 ? u : original[size_t(z * S + i)];
            }
            mismatches += got != expected;
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(log.contains("Maxillon : Start image data smoothing 2"));
}

TEST_F(ExtractTest, GridKeptByTheCaller) {
    // Without freeData: the low-resolution variant leaves the grid as it was, the box variants
    // leave it blurred (whole numbers).
    GridBuffer grid(ballGeometry());
    fillBall(grid, kCentre, kRadius, 2000.0f);
    const std::vector<float> before = grid.values();
    ASSERT_TRUE(toolkit._polydataFromVolumeDataLR(grid.data(), grid.bounds(), grid.spacing(), 1000.0f, false));
    EXPECT_EQ(grid.values(), before);
    ASSERT_TRUE(toolkit._polydataFromVolumeData2(grid.data(), grid.bounds(), grid.spacing(), 1000.0f, false));
    EXPECT_NE(grid.values(), before);
    for (const float v : grid.values()) ASSERT_EQ(v, std::trunc(v));
}

TEST_F(ExtractTest, EmptyGridGivesAnEmptyMesh) {
    for (const Variant v : {Variant::TwoHalf, Variant::Box, Variant::Coarse, Variant::LowRes}) {
        GridBuffer grid(ballGeometry());
        vtkSmartPointer<vtkPolyData> mesh = extract(toolkit, v, grid.release(), ballGeometry(), true);
        ASSERT_TRUE(mesh) << name(v);
        EXPECT_EQ(mesh->GetNumberOfPoints(), 0) << name(v);
    }
}

TEST_F(ExtractTest, TwoHalfSmoothingOfAGridThinnerThanItsOverlap) {
    // 8 slices at 0.1 mm: the overlap of 10 slices does not fit above the middle; the passes use
    // what there is and read nothing past the grid (checked by the sanitizers).
    const double b[6] = {0, 3.0, 0, 3.0, 0, 0.8};
    const double s[3] = {0.1, 0.1, 0.1};
    GridBuffer grid(b, s);
    fillWhere(grid, [](double x, double y, double) { return std::hypot(x - 1.5, y - 1.5) < 1.0; }, 2000.0f);
    vtkSmartPointer<vtkPolyData> mesh = toolkit._polydataFromVolumeData(grid.release(), b, s, 1000.0f, true);
    ASSERT_TRUE(mesh);
    EXPECT_GT(mesh->GetNumberOfPoints(), 0);
}

TEST_F(ExtractTest, CancelBeforeTheCallGivesNullAndReleasesTheGrid) {
    for (std::atomic<bool>* flag : {&ctx.cancelGuide, &ctx.cancelUndercuts}) {
        flag->store(true);
        for (const Variant v : {Variant::TwoHalf, Variant::Box, Variant::Coarse, Variant::LowRes}) {
            GridBuffer grid(ballGeometry());
            fillBall(grid, kCentre, kRadius, 2000.0f);
            log.clear();
            EXPECT_FALSE(extract(toolkit, v, grid.release(), ballGeometry(), true)) << name(v);
            if (v == Variant::TwoHalf) {
                EXPECT_TRUE(log.contains("Maxillon : *** _polydataFromVolumeData : Cancel 1"));
            }
        }
        flag->store(false);
    }
}

TEST_F(ExtractTest, CancelDuringTheUpperHalfGivesNull) {
    // The flag is raised from another thread once the upper pass has started: the next check (2
    // or 3) stops the extraction, and the handed-over grid is released exactly once.
    for (const char* trigger : {"Start image data smoothing 2", "End image data smoothing 2"}) {
        ctx.cancelUndercuts.store(false);
        log.clear();
        std::atomic<bool> done{false};
        std::thread watcher([&] {
            while (!done.load()) {
                if (log.contains(trigger)) {
                    ctx.cancelUndercuts.store(true);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
        const double b[6] = {0, 26, 0, 26, 0, 26};
        const double s[3] = {0.2, 0.2, 0.2};
        GridBuffer grid(b, s);
        fillBall(grid, kCentre, kRadius, 2000.0f);
        vtkSmartPointer<vtkPolyData> mesh = toolkit._polydataFromVolumeData(grid.release(), b, s, 1000.0f, true);
        done.store(true);
        watcher.join();
        if (ctx.cancelUndercuts.load()) {
            EXPECT_FALSE(mesh);
            EXPECT_TRUE(log.contains("_polydataFromVolumeData : Cancel 2") ||
                        log.contains("_polydataFromVolumeData : Cancel 3"));
        }
    }
}

vtkSmartPointer<vtkPolyData> planeWithPoints(int nx, int ny) {
    vtkNew<vtkPlaneSource> plane;
    plane->SetResolution(nx - 1, ny - 1);
    vtkNew<vtkTriangleFilter> tri;
    tri->SetInputConnection(plane->GetOutputPort());
    tri->Update();
    vtkSmartPointer<vtkPolyData> mesh = tri->GetOutput();
    return mesh;
}

TEST_F(ExtractTest, DecimationSkipsReductionsOfFivePercentOrLess) {
    vtkSmartPointer<vtkPolyData> mesh = planeWithPoints(250, 400);
    ASSERT_EQ(mesh->GetNumberOfPoints(), 100000);
    EXPECT_EQ(MXVolumeToolkit::_polyDataDecimatePolyDataToMaxNumberOfPoints(mesh, 95001, true).Get(), mesh.Get());
    vtkSmartPointer<vtkPolyData> reduced = MXVolumeToolkit::_polyDataDecimatePolyDataToMaxNumberOfPoints(mesh, 95000, true);
    EXPECT_NE(reduced.Get(), mesh.Get());
    EXPECT_LT(reduced->GetNumberOfPoints(), 100000);
    EXPECT_TRUE(log.contains("Maxillon : Polydata numberOfPoints after decimate"));

    vtkNew<vtkPolyData> empty;
    EXPECT_EQ(MXVolumeToolkit::_polyDataDecimateDrillGuide(empty).Get(), empty.Get());

    // A 1 x 1 mm plane: guide budget 200 points.
    log.clear();
    vtkSmartPointer<vtkPolyData> small = planeWithPoints(30, 30);
    vtkSmartPointer<vtkPolyData> guide = MXVolumeToolkit::_polyDataDecimateDrillGuide(small);
    EXPECT_TRUE(log.contains("Maxillon : Polydata maxPoints:200.000000 for area:1.000000"));
    EXPECT_LT(guide->GetNumberOfPoints(), 900);
}

}  // namespace
}  // namespace mx::test
