// Grids to meshes: a ball filled analytically comes back as a closed mesh whose volume, area and
// points match the sphere, with outward normals, with either iso-surface algorithm; below the point
// budget the whole iso-surface comes back (no decimation, no split edges); the blur radius each
// box-blurred variant uses; the two-half smoothing against smoothing each half on its own; handing
// the grid over; empty grids; cancellation at every stage; callers that must not be cancelled;
// decimation.
#include <gtest/gtest.h>
#include <vtkDataArray.h>
#include <vtkFlyingEdges3D.h>
#include <vtkImageData.h>
#include <vtkImageGaussianSmooth.h>
#include <vtkImageImport.h>
#include <vtkNew.h>
#include <vtkPlaneSource.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkTriangleFilter.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/support/volume/FilterFixtures.h"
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
        case Variant::TwoHalf: return toolkit.polydataFromVolumeData(data, b, s, contour, freeData);
        case Variant::Box: return toolkit.polydataFromVolumeData2(data, b, s, contour, freeData);
        case Variant::Coarse: return toolkit.polydataFromVolumeData3(data, b, s, contour, freeData);
        case Variant::LowRes: return toolkit.polydataFromVolumeDataLR(data, b, s, contour, freeData);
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

// The largest distance of a point of the mesh from the ball's sphere.
double worstFromSphere(vtkPolyData* mesh) {
    double worst = 0;
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
        double p[3];
        mesh->GetPoint(i, p);
        const double r = std::hypot(p[0] - kCentre[0], p[1] - kCentre[1], p[2] - kCentre[2]);
        worst = std::max(worst, std::fabs(r - kRadius));
    }
    return worst;
}

// Number of points whose normal points towards the centre (or that have none); 0 for a ball whose
// normals all point outward.
int64_t inwardNormals(vtkPolyData* mesh, const std::array<double, 3>& centre) {
    vtkDataArray* normals = mesh->GetPointData()->GetNormals();
    if (!normals) return mesh->GetNumberOfPoints();
    int64_t inward = 0;
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
        double p[3], n[3];
        mesh->GetPoint(i, p);
        normals->GetTuple(i, n);
        inward += n[0] * (p[0] - centre[0]) + n[1] * (p[1] - centre[1]) + n[2] * (p[2] - centre[2]) <= 0;
    }
    return inward;
}

// The iso-surface of a grid by plain VTK (Flying Edges, the extractors' default), without normals
// filter or decimation.
vtkSmartPointer<vtkPolyData> plainIsoSurface(float* data, const GridGeometry& g, float contour) {
    vtkNew<vtkImageImport> import;
    import->SetImportVoidPointer(data, 1);
    import->SetDataScalarTypeToFloat();
    import->SetNumberOfScalarComponents(1);
    import->SetDataExtent(0, g.dim(0) - 1, 0, g.dim(1) - 1, 0, g.dim(2) - 1);
    import->SetWholeExtent(0, g.dim(0) - 1, 0, g.dim(1) - 1, 0, g.dim(2) - 1);
    const auto origin = g.imageOrigin();
    import->SetDataOrigin(origin[0], origin[1], origin[2]);
    import->SetDataSpacing(g.spacing.data());
    vtkNew<vtkFlyingEdges3D> iso;
    iso->SetInputConnection(import->GetOutputPort());
    iso->SetValue(0, contour);
    iso->Update();
    vtkSmartPointer<vtkPolyData> mesh = iso->GetOutput();
    return mesh;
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
            EXPECT_LT(worstFromSphere(mesh), 0.4);  // within one voxel of the sphere
            EXPECT_EQ(inwardNormals(mesh, kCentre), 0);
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
    const double sigma = toolkit.standardDeviationFromSpacing(s);
    const std::vector<float> lower = smoothSlices(original, g, 0, 59, sigma);
    const std::vector<float> upper = smoothSlices(original, g, 50, 99, sigma);

    vtkSmartPointer<vtkPolyData> mesh = toolkit.polydataFromVolumeData(grid.data(), b, s, 1000.0f, false);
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
    // Without freeData the low-resolution variant leaves the grid as it was.
    GridBuffer grid(ballGeometry());
    fillBall(grid, kCentre, kRadius, 2000.0f);
    const std::vector<float> before = grid.values();
    ASSERT_TRUE(toolkit.polydataFromVolumeDataLR(grid.data(), grid.bounds(), grid.spacing(), 1000.0f, false));
    EXPECT_EQ(grid.values(), before);
}

// The box-blurred variants leave the caller's grid blurred in place: with radius 2 up to a spacing
// z of 0.4 mm (included) and radius 1 above it for the guide variant, always radius 2 for the
// coarse one. The grid must equal the reference box blur of exactly that radius.
TEST_F(ExtractTest, BoxBlurredVariantsBlurWithTheRadiusOfTheirSpacing) {
    struct Case {
        Variant variant;
        double spacingZ;
        int radius;
    };
    const Case cases[] = {
        {Variant::Box, 0.2, 2},    {Variant::Box, 0.4, 2},    {Variant::Box, 0.41, 1},
        {Variant::Box, 0.6, 1},    {Variant::Coarse, 0.2, 2}, {Variant::Coarse, 0.6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name(c.variant)) + " at spacing z " + std::to_string(c.spacingZ));
        // A 10 mm cube of grid with a ball of radius 3 mm; x and y at 0.3 mm whatever z is.
        const double b[6] = {0, 10, 0, 10, 0, 10};
        const double sp[3] = {0.3, 0.3, c.spacingZ};
        const GridGeometry g(b, sp);
        GridBuffer grid(g);
        fillBall(grid, {5.0, 5.0, 5.0}, 3.0, 2000.0f);
        std::vector<float> expected = grid.values();
        referenceBoxBlur(expected, g.dim(0), g.dim(1), g.dim(2), c.radius, false);
        ASSERT_TRUE(extract(toolkit, c.variant, grid.data(), g, false));
        const std::vector<float> got = grid.values();
        int64_t mismatches = 0;
        for (size_t i = 0; i < got.size(); ++i) mismatches += got[i] != expected[i];
        EXPECT_EQ(mismatches, 0) << "expected the blur of radius " << c.radius;
    }
}

// The box-blurred guide variant hands its grid, blurred, to the caller's hook once before the
// iso-surface, and meshes what the hook leaves: a hook that empties the half x > 5 mm of the ball
// gets the blurred grid and leaves a half ball.
TEST_F(ExtractTest, TheGuideVariantMeshesWhatItsHookLeavesOfTheBlurredGrid) {
    const double b[6] = {0, 10, 0, 10, 0, 10};
    const double sp[3] = {0.25, 0.25, 0.25};
    const GridGeometry g(b, sp);
    GridBuffer grid(g);
    fillBall(grid, {5.0, 5.0, 5.0}, 3.0, 2000.0f);
    std::vector<float> blurred = grid.values();
    referenceBoxBlur(blurred, g.dim(0), g.dim(1), g.dim(2), 2, false);
    int calls = 0;
    int64_t mismatches = -1;
    vtkSmartPointer<vtkPolyData> mesh = toolkit.polydataFromVolumeData2(
        grid.data(), b, sp, 1000.0f, false, [&](float* data) {
            ++calls;
            mismatches = 0;
            for (size_t i = 0; i < blurred.size(); ++i) mismatches += data[i] != blurred[i];
            for (int k = 0; k < g.dim(2); ++k)
                for (int j = 0; j < g.dim(1); ++j)
                    for (int i = 0; i < g.dim(0); ++i)
                        if (g.centre(0, i) > 5.0) data[g.index(i, j, k)] = 0.0f;
        });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(mismatches, 0) << "the hook gets the blurred grid";
    ASSERT_TRUE(mesh);
    double mb[6];
    mesh->GetBounds(mb);
    EXPECT_NEAR(mb[0], 2.0, 0.3);
    EXPECT_LT(mb[1], 5.1);
    EXPECT_NEAR(mb[3] - mb[2], 6.0, 0.6);
}

// Below its point budget an extractor returns the whole iso-surface of its smoothed grid: as many
// points and triangles as plain VTK finds on that grid, so nothing was decimated and the normals
// filter split no edge (a block's edges turn by about 45 degrees per triangle after the blur).
TEST_F(ExtractTest, BelowThePointBudgetTheWholeIsoSurfaceComesBack) {
    struct Shape {
        const char* name;
        std::function<void(GridBuffer&)> fill;
    };
    const Shape shapes[] = {
        {"ball", [](GridBuffer& g) { fillBall(g, kCentre, kRadius, 2000.0f); }},
        {"block",
         [](GridBuffer& g) {
             fillWhere(g, [](double x, double y, double z) { return x > 4 && x < 22 && y > 5 && y < 21 && z > 6 && z < 20; },
                       2000.0f);
         }},
    };
    for (const Variant v : {Variant::TwoHalf, Variant::Box, Variant::Coarse}) {
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(std::string(name(v)) + ", " + shape.name);
            GridBuffer grid(ballGeometry());
            shape.fill(grid);
            vtkSmartPointer<vtkPolyData> mesh = extract(toolkit, v, grid.data(), ballGeometry(), false);
            ASSERT_TRUE(mesh);
            // The grid now holds the smoothed values the iso-surface was taken from.
            vtkSmartPointer<vtkPolyData> whole = plainIsoSurface(grid.data(), ballGeometry(), 1000.0f);
            ASSERT_GT(whole->GetNumberOfPoints(), 4000);  // enough for a small budget to show
            EXPECT_EQ(mesh->GetNumberOfPoints(), whole->GetNumberOfPoints());
            EXPECT_EQ(mesh->GetNumberOfPolys(), whole->GetNumberOfPolys());
            EXPECT_EQ(openEdges(mesh), 0);
        }
    }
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
    vtkSmartPointer<vtkPolyData> mesh = toolkit.polydataFromVolumeData(grid.release(), b, s, 1000.0f, true);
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

TEST_F(ExtractTest, CancelAtEveryStageOfTheTwoHalfSmoothingGivesNull) {
    // A flag raised as the extraction enters a stage stops it at the next check: the smoothing of
    // that stage stops early, its check gives the log line, and nothing of the later stages runs.
    // The handed-over grid is released exactly once (the sanitizers would see a second release).
    struct Case {
        const char* stage;
        const char* cancelLine;
        const char* laterLine;  // logged only when the extraction went past the check
        bool guideFlag;         // raise the guide build's flag, else the undercut computation's
    };
    const Case cases[] = {
        {"Start image data smoothing 1", "Cancel 1", "Start image data smoothing 2", false},
        {"End image data smoothing 1", "Cancel 1", "Start image data smoothing 2", true},
        {"Start image data smoothing 2", "Cancel 2", "Cancel 3", false},
        {"End image data smoothing 2", "Cancel 2", "Cancel 3", true},
        {"Start iso-surface", "Cancel 3", "Polydata numberOfPoints", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        ctx.cancelGuide.store(false);
        ctx.cancelUndercuts.store(false);
        int reached = 0;
        ctx.context.stageReached = [&](const char* stage) {
            if (std::strcmp(stage, c.stage) != 0) return;
            ++reached;
            (c.guideFlag ? ctx.cancelGuide : ctx.cancelUndercuts).store(true);
        };
        log.clear();
        GridBuffer grid(ballGeometry());
        fillBall(grid, kCentre, kRadius, 2000.0f);
        vtkSmartPointer<vtkPolyData> mesh =
            toolkit.polydataFromVolumeData(grid.release(), grid.bounds(), grid.spacing(), 1000.0f, true);
        EXPECT_EQ(reached, 1);
        EXPECT_FALSE(mesh);
        EXPECT_TRUE(log.contains(std::string("Maxillon : *** _polydataFromVolumeData : ") + c.cancelLine));
        EXPECT_FALSE(log.contains(c.laterLine));
    }
    ctx.context.stageReached = nullptr;
    ctx.cancelGuide.store(false);
    ctx.cancelUndercuts.store(false);
}

// The wax-up, the surface volume of a model and the guide's preview arch must not be cancelled by
// a flag left set by an earlier guide build or undercut computation: on a context without flags
// they complete, while the flagged context stops the same calls.
TEST_F(ExtractTest, StaleCancelFlagsDoNotStopCallersWithoutFlags) {
    ctx.context.maxExtent = 12345;
    ctx.context.reverseUndercutVolumeDataScan = true;
    MXVolumeContext quiet = ctx.context.withoutCancelFlags();
    EXPECT_EQ(quiet.cancelDrillGuide, nullptr);
    EXPECT_EQ(quiet.cancelUndercuts, nullptr);
    EXPECT_EQ(quiet.maxExtent, 12345);  // everything else is kept
    EXPECT_TRUE(quiet.reverseUndercutVolumeDataScan);
    MXVolumeToolkit uncancellable(quiet);

    for (std::atomic<bool>* flag : {&ctx.cancelGuide, &ctx.cancelUndercuts}) {
        flag->store(true);
        // The wax-up (box-blurred extraction) and the preview arch (low-resolution extraction).
        for (const Variant v : {Variant::Box, Variant::LowRes}) {
            SCOPED_TRACE(name(v));
            GridBuffer flagged(ballGeometry()), free(ballGeometry());
            fillBall(flagged, kCentre, kRadius, 2000.0f);
            fillBall(free, kCentre, kRadius, 2000.0f);
            EXPECT_FALSE(extract(toolkit, v, flagged.release(), ballGeometry(), true));
            vtkSmartPointer<vtkPolyData> mesh = extract(uncancellable, v, free.release(), ballGeometry(), true);
            ASSERT_TRUE(mesh);
            EXPECT_GT(mesh->GetNumberOfPolys(), 1000);
            EXPECT_EQ(openEdges(mesh), 0);
        }
        // The surface volume: vertex marks blurred twice with radius 1, every plane done.
        vtkSmartPointer<vtkPolyData> sphere = sphereMesh(kCentre, kRadius, 40);
        GridBuffer flagged(ballGeometry()), free(ballGeometry());
        for (MXVolumeToolkit* t : {&toolkit, &uncancellable}) {
            GridBuffer& grid = t == &toolkit ? flagged : free;
            t->addPatientSurfacePointsToBlankVolumeData(grid.data(), sphere, grid.bounds(), grid.spacing());
            t->fastBlurBoxVolumeData(grid.data(), grid.bounds(), grid.spacing(), 1);
            t->fastBlurBoxVolumeData(grid.data(), grid.bounds(), grid.spacing(), 1);
        }
        GridBuffer marks(ballGeometry());
        uncancellable.addPatientSurfacePointsToBlankVolumeData(marks.data(), sphere, marks.bounds(), marks.spacing());
        std::vector<float> expected = marks.values();
        const GridGeometry g = ballGeometry();
        referenceBoxBlur(expected, g.dim(0), g.dim(1), g.dim(2), 1, false);
        referenceBoxBlur(expected, g.dim(0), g.dim(1), g.dim(2), 1, false);
        EXPECT_TRUE(free.values() == expected);
        EXPECT_FALSE(flagged.values() == expected);
        flag->store(false);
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

TEST_F(ExtractTest, BallMeshedFromEverySecondVoxelWithEitherAlgorithm) {
    // The box-blurred extractor meshing every second voxel (at any size, for the test): Flying Edges
    // in slabs of the coarse grid, Marching Cubes on the coarse grid made whole. Both give the
    // ball back as a closed sphere with its points on the fine surface, and the same surface.
    toolkit.setMeshFromEverySecondVoxel(true);
    ctx.context.meshEverySecondVoxelAtAnySize = true;
    const double volume = 4.0 / 3.0 * M_PI * kRadius * kRadius * kRadius;
    double volumes[2] = {0, 0};
    vtkIdType points[2] = {0, 0};
    for (const bool flyingEdges : {true, false}) {
        SCOPED_TRACE(flyingEdges ? "Flying Edges" : "Marching Cubes");
        log.clear();
        toolkit.setUseFlyingEdges(flyingEdges);
        GridBuffer grid(ballGeometry());
        fillBall(grid, kCentre, kRadius, 2000.0f);
        vtkSmartPointer<vtkPolyData> mesh = extract(toolkit, Variant::Box, grid.release(), ballGeometry(), true);
        ASSERT_TRUE(mesh);
        EXPECT_TRUE(log.contains("Iso-surface from every second voxel (26 x 26 x 26)"));
        EXPECT_FALSE(log.contains("not in slabs"));
        ASSERT_GT(mesh->GetNumberOfPolys(), 1000);
        EXPECT_EQ(openEdges(mesh), 0);
        EXPECT_NEAR(meshVolume(mesh), volume, 0.05 * volume);
        EXPECT_LT(worstFromSphere(mesh), 0.4);  // within one fine voxel of the sphere
        EXPECT_EQ(inwardNormals(mesh, kCentre), 0);
        volumes[flyingEdges ? 0 : 1] = meshVolume(mesh);
        points[flyingEdges ? 0 : 1] = mesh->GetNumberOfPoints();
    }
    EXPECT_NEAR(volumes[0], volumes[1], 1e-6 * volumes[0]);
    EXPECT_EQ(points[0], points[1]);
}

TEST_F(ExtractTest, DecimationSkipsReductionsOfFivePercentOrLess) {
    vtkSmartPointer<vtkPolyData> mesh = planeWithPoints(250, 400);
    ASSERT_EQ(mesh->GetNumberOfPoints(), 100000);
    EXPECT_EQ(MXVolumeToolkit::polyDataDecimatePolyDataToMaxNumberOfPoints(mesh, 95001, true).Get(), mesh.Get());
    vtkSmartPointer<vtkPolyData> reduced = MXVolumeToolkit::polyDataDecimatePolyDataToMaxNumberOfPoints(mesh, 95000, true);
    EXPECT_NE(reduced.Get(), mesh.Get());
    EXPECT_LT(reduced->GetNumberOfPoints(), 100000);
    EXPECT_TRUE(log.contains("Maxillon : Polydata numberOfPoints after decimate"));

    vtkNew<vtkPolyData> empty;
    EXPECT_EQ(MXVolumeToolkit::polyDataDecimateDrillGuide(empty).Get(), empty.Get());

    // A 1 x 1 mm plane: guide budget 200 points.
    log.clear();
    vtkSmartPointer<vtkPolyData> small = planeWithPoints(30, 30);
    vtkSmartPointer<vtkPolyData> guide = MXVolumeToolkit::polyDataDecimateDrillGuide(small);
    EXPECT_TRUE(log.contains("Maxillon : Polydata maxPoints:200.000000 for area:1.000000"));
    EXPECT_LT(guide->GetNumberOfPoints(), 900);
}

}  // namespace
}  // namespace mx::test
