// Coarsening a grid before extraction: the crossing count is the iso-surface's point count; the
// factor rule; block means and the border minimum (which keeps surfaces closed where a plain mean
// would open them); a ball extracted from the coarsened grid against the fine one and the sphere;
// every second voxel, and the surface of that grid put back onto the fine grid's surface and
// refined, the same whatever the number of threads.
#include <gtest/gtest.h>
#include <vtkCellArray.h>
#include <vtkFlyingEdges3D.h>
#include <vtkImageImport.h>
#include <vtkNew.h>
#include <vtkFloatArray.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "plugin/volume/MXVolumeCoarsen.h"
#include "plugin/volume/MXVolumeParallel.h"
#include "plugin/volume/MXVoxelGrid.h"
#include "tests/support/plugin/MeshChecks.h"
#include "tests/support/volume/FilterFixtures.h"

namespace mx::test {
namespace {

// The iso-surface at 1000 of a grid of nx x ny x nz voxels laid out by the geometry.
vtkSmartPointer<vtkPolyData> isoSurface(float* data, int nx, int ny, int nz, const GridGeometry& g) {
    vtkNew<vtkImageImport> import;
    import->SetImportVoidPointer(data, 1);
    import->SetDataScalarTypeToFloat();
    import->SetNumberOfScalarComponents(1);
    import->SetDataExtent(0, nx - 1, 0, ny - 1, 0, nz - 1);
    import->SetWholeExtent(0, nx - 1, 0, ny - 1, 0, nz - 1);
    const auto origin = g.imageOrigin();
    import->SetDataOrigin(origin[0], origin[1], origin[2]);
    import->SetDataSpacing(g.spacing.data());
    vtkNew<vtkFlyingEdges3D> iso;
    iso->SetInputConnection(import->GetOutputPort());
    iso->SetValue(0, 1000.0);
    iso->Update();
    vtkSmartPointer<vtkPolyData> mesh = iso->GetOutput();
    return mesh;
}

// The mesh refined by refineOnFineSurface (two rounds).
vtkSmartPointer<vtkPolyData> refineMesh(vtkPolyData* mesh, const float* data, const int dims[3], const double origin[3],
                                        const double spacing[3], double tolerance) {
    std::vector<float> xyz;
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
        double p[3];
        mesh->GetPoint(i, p);
        xyz.insert(xyz.end(), {float(p[0]), float(p[1]), float(p[2])});
    }
    std::vector<int64_t> triangles;
    vtkIdType n = 0;
    const vtkIdType* ids = nullptr;
    vtkCellArray* polys = mesh->GetPolys();
    for (polys->InitTraversal(); polys->GetNextCell(n, ids);) triangles.insert(triangles.end(), ids, ids + n);
    refineOnFineSurface(xyz, triangles, data, dims, origin, spacing, 1000.0f, tolerance, 2);
    vtkNew<vtkPoints> points;
    for (size_t i = 0; i < xyz.size(); i += 3) points->InsertNextPoint(xyz[i], xyz[i + 1], xyz[i + 2]);
    vtkNew<vtkCellArray> cells;
    for (size_t t = 0; t < triangles.size(); t += 3) {
        const vtkIdType tri[3] = {triangles[t], triangles[t + 1], triangles[t + 2]};
        cells->InsertNextCell(3, tri);
    }
    auto out = vtkSmartPointer<vtkPolyData>::New();
    out->SetPoints(points);
    out->SetPolys(cells);
    return out;
}

std::array<double, 3> meanPoint(vtkPolyData* mesh) {
    std::array<double, 3> sum{0, 0, 0};
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
        double p[3];
        mesh->GetPoint(i, p);
        for (int a = 0; a < 3; ++a) sum[size_t(a)] += p[a];
    }
    for (double& s : sum) s /= double(std::max<vtkIdType>(mesh->GetNumberOfPoints(), 1));
    return sum;
}

TEST(Coarsen, CrossingCountIsTheIsoSurfacePointCount) {
    // A 3 x 3 x 3 block inside a 7^3 grid: 9 crossings through each of its 6 faces.
    const GridGeometry cube = geometryOfDims(7, 7, 7, 1.0);
    GridBuffer block(cube);
    fillWhere(block, [](double x, double y, double z) { return x > 2 && x < 5 && y > 2 && y < 5 && z > 2 && z < 5; },
              2000.0f);
    EXPECT_EQ(isoCrossingCount(block.data(), 7, 7, 7, 1000.0f), 54);
    EXPECT_EQ(isoCrossingCount(block.data(), 7, 7, 7, 3000.0f), 0);

    // A smooth ball: exactly the points Flying Edges makes.
    const double b[6] = {0, 13, 0, 12, 0, 11};
    const double s[3] = {0.25, 0.25, 0.25};
    const GridGeometry g(b, s);
    GridBuffer ball(g);
    for (int k = 0; k < g.dim(2); ++k)
        for (int j = 0; j < g.dim(1); ++j)
            for (int i = 0; i < g.dim(0); ++i) {
                const double r = std::hypot(g.centre(0, i) - 6.6, g.centre(1, j) - 6.1, g.centre(2, k) - 5.4);
                ball.at(i, j, k) = float(std::clamp(1000.0 + 400.0 * (4.3 - r), 0.0, 2000.0));
            }
    const auto mesh = isoSurface(ball.data(), g.dim(0), g.dim(1), g.dim(2), g);
    EXPECT_EQ(isoCrossingCount(ball.data(), g.dim(0), g.dim(1), g.dim(2), 1000.0f), mesh->GetNumberOfPoints());
}

TEST(Coarsen, FactorKeepsAboutTheBudgetOrMore) {
    struct Case {
        int64_t crossings;
        int budget;
        int factor;
    };
    for (const Case c : {Case{0, 400000, 1}, Case{400000, 400000, 1}, Case{1599999, 400000, 1},
                         Case{1600000, 400000, 2}, Case{3400000, 400000, 2}, Case{3600000, 400000, 3},
                         Case{40000000, 400000, 10}, Case{5000000, 0, 1}, Case{-1, 400000, 1}}) {
        EXPECT_EQ(coarseningFactor(c.crossings, c.budget), c.factor) << c.crossings << " / " << c.budget;
    }
}

TEST(Coarsen, BlocksTakeTheirMeanAndTheBorderItsMinimum) {
    // 7^3 voxels by 3: blocks of 3, 3 and 1 voxels per axis.
    std::vector<float> grid(7 * 7 * 7);
    for (size_t v = 0; v < grid.size(); ++v) grid[v] = float((v * 37) % 101);
    auto at = [&grid](int i, int j, int k) { return grid[size_t(i + 7 * (j + 7 * k))]; };
    int cx = 0, cy = 0, cz = 0;
    const auto coarse = coarsenGrid(grid.data(), 7, 7, 7, 3, 1000.0f, cx, cy, cz);
    ASSERT_TRUE(coarse);
    ASSERT_EQ(cx, 3);
    ASSERT_EQ(cy, 3);
    ASSERT_EQ(cz, 3);
    double mean = 0;
    for (int k = 3; k < 6; ++k)
        for (int j = 3; j < 6; ++j)
            for (int i = 3; i < 6; ++i) mean += at(i, j, k);
    EXPECT_FLOAT_EQ(coarse[1 + 3 * (1 + 3 * 1)], float(mean / 27));
    // Border voxels: (0, 1, 1) covers 0..2 x 3..5 x 3..5; (2, 2, 2) only the corner voxel 6, 6, 6.
    float lowest = 1e9f;
    for (int k = 3; k < 6; ++k)
        for (int j = 3; j < 6; ++j)
            for (int i = 0; i < 3; ++i) lowest = std::min(lowest, at(i, j, k));
    EXPECT_EQ(coarse[0 + 3 * (1 + 3 * 1)], lowest);
    EXPECT_EQ(coarse[26], at(6, 6, 6));
}

TEST(Coarsen, NoCoarseVoxelLiesOnTheIsoValue) {
    // A step between 0 and 2000 through the middle of interior blocks: their mean is exactly 1000.
    const int n = 12;
    const GridGeometry g = geometryOfDims(n, n, n, 0.5);
    GridBuffer grid(g);
    fillWhere(grid, [](double x, double, double) { return x < 3.0; }, 2000.0f);
    int cx = 0, cy = 0, cz = 0;
    const auto coarse = coarsenGrid(grid.data(), n, n, n, 4, 1000.0f, cx, cy, cz);
    ASSERT_EQ(cx, 3);
    // Interior block (1, 1, 1) covers x centres 2.25 .. 3.75: half inside, half outside.
    const float middle = coarse[1 + 3 * (1 + 3 * 1)];
    EXPECT_LT(middle, 1000.0f);
    EXPECT_GT(middle, 999.99f);
    // At another iso-value the same block keeps its exact mean.
    const auto other = coarsenGrid(grid.data(), n, n, n, 4, 500.0f, cx, cy, cz);
    EXPECT_EQ(other[1 + 3 * (1 + 3 * 1)], 1000.0f);
}

TEST(Coarsen, SolidUpToTheBorderLayerStaysClosed) {
    // Inside everywhere but the outer layer of voxels: a plain mean of the border blocks would lie
    // on the iso-value (half outside, half inside) and open the surface along the grid's faces.
    const int n = 20;
    const GridGeometry g = geometryOfDims(n, n, n, 0.5);
    GridBuffer grid(g);
    for (int k = 1; k < n - 1; ++k)
        for (int j = 1; j < n - 1; ++j)
            for (int i = 1; i < n - 1; ++i) grid.at(i, j, k) = 2000.0f;
    ASSERT_EQ(openEdges(isoSurface(grid.data(), n, n, n, g)), 0);
    for (int factor : {2, 3}) {
        int cx = 0, cy = 0, cz = 0;
        auto coarse = coarsenGrid(grid.data(), n, n, n, factor, 1000.0f, cx, cy, cz);
        const double s[3] = {0.5 * factor, 0.5 * factor, 0.5 * factor};
        const auto mesh = isoSurface(coarse.get(), cx, cy, cz, GridGeometry(g.bounds.data(), s));
        EXPECT_GT(mesh->GetNumberOfPolys(), 0) << factor;
        EXPECT_EQ(openEdges(mesh), 0) << factor;
    }
}

TEST(Coarsen, BallFromTheCoarseGridMatchesTheFineOne) {
    // A smoothed ball of radius 6 mm at 0.1 mm, coarsened by 2 and 3 (the grid keeps its bounds,
    // the spacing grows by the factor).
    const double b[6] = {0, 15.05, 0, 14.93, 0, 14.4};
    const double s[3] = {0.1, 0.1, 0.1};
    const GridGeometry g(b, s);
    const std::array<double, 3> centre{7.43, 7.61, 7.2};
    const double radius = 6.0;
    GridBuffer ball(g);
    for (int k = 0; k < g.dim(2); ++k)
        for (int j = 0; j < g.dim(1); ++j)
            for (int i = 0; i < g.dim(0); ++i) {
                const double r = std::hypot(g.centre(0, i) - centre[0], g.centre(1, j) - centre[1],
                                            g.centre(2, k) - centre[2]);
                // About the profile of the smoothed step: 0 to 2000 over about 1 mm.
                ball.at(i, j, k) = float(1000.0 * (1.0 + std::tanh(2.0 * (radius - r))));
            }
    const double sphere = 4.0 / 3.0 * M_PI * radius * radius * radius;
    const auto fine = isoSurface(ball.data(), g.dim(0), g.dim(1), g.dim(2), g);
    EXPECT_NEAR(meshVolume(fine), sphere, 0.005 * sphere);
    for (int factor : {2, 3}) {
        SCOPED_TRACE(factor);
        int cx = 0, cy = 0, cz = 0;
        auto coarse = coarsenGrid(ball.data(), g.dim(0), g.dim(1), g.dim(2), factor, 1000.0f, cx, cy, cz);
        const double cs[3] = {s[0] * factor, s[1] * factor, s[2] * factor};
        const auto mesh = isoSurface(coarse.get(), cx, cy, cz, GridGeometry(b, cs));
        EXPECT_EQ(openEdges(mesh), 0);
        EXPECT_NEAR(meshVolume(mesh), meshVolume(fine), 0.005 * meshVolume(fine));
        EXPECT_LT(mesh->GetNumberOfPoints(), fine->GetNumberOfPoints() / (factor * factor - 1));
        const auto c = meanPoint(mesh);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(c[size_t(a)], centre[size_t(a)], 0.01) << "axis " << a;
    }
}

TEST(Coarsen, EverySecondVoxelKeepsTheFineValues) {
    // Odd and even voxel counts per axis, a single voxel and a single row: ceil(n / 2) voxels each,
    // voxel (I, J, K) the fine voxel (2I, 2J, 2K), nothing else.
    struct Case {
        int nx, ny, nz;
    };
    for (const Case c : {Case{5, 4, 3}, Case{6, 7, 2}, Case{1, 1, 1}, Case{9, 1, 1}, Case{2, 2, 2}}) {
        SCOPED_TRACE(testing::Message() << c.nx << " x " << c.ny << " x " << c.nz);
        std::vector<float> grid(size_t(c.nx) * c.ny * c.nz);
        for (size_t i = 0; i < grid.size(); ++i) grid[i] = float(i) + 0.5f;
        int cx = -1, cy = -1, cz = -1;
        const auto coarse = everySecondVoxel(grid.data(), c.nx, c.ny, c.nz, cx, cy, cz);
        ASSERT_TRUE(coarse);
        EXPECT_EQ(cx, (c.nx + 1) / 2);
        EXPECT_EQ(cy, (c.ny + 1) / 2);
        EXPECT_EQ(cz, (c.nz + 1) / 2);
        for (int K = 0; K < cz; ++K)
            for (int J = 0; J < cy; ++J)
                for (int I = 0; I < cx; ++I)
                    ASSERT_EQ(coarse[size_t((K * cy + J) * cx + I)],
                              grid[size_t((2 * K * c.ny + 2 * J) * c.nx + 2 * I)])
                        << I << " " << J << " " << K;
    }
}

TEST(Coarsen, SurfaceOfEverySecondVoxelGoesOntoTheFineSurface) {
    // A smoothed ball and a smoothed box (sharp edges and corners) at 0.1 mm, with odd and even voxel
    // counts: the surface of every second voxel, its points put back, has all its points on the
    // fine grid's iso-surface (they were up to a thousandth of a mm off it), stays one closed shell
    // and keeps the fine surface's volume.
    const double b[6] = {0, 15.05, 0, 14.93, 0, 14.4};
    const double s[3] = {0.1, 0.1, 0.1};
    const GridGeometry g(b, s);
    const std::array<double, 3> centre{7.43, 7.61, 7.2};
    for (const bool box : {false, true}) {
        SCOPED_TRACE(box ? "box" : "ball");
        GridBuffer grid(g);
        for (int k = 0; k < g.dim(2); ++k)
            for (int j = 0; j < g.dim(1); ++j)
                for (int i = 0; i < g.dim(0); ++i) {
                    const double d[3] = {g.centre(0, i) - centre[0], g.centre(1, j) - centre[1],
                                         g.centre(2, k) - centre[2]};
                    // Depth inside: the ball's radius 6 less the distance, or the box's half sides
                    // (5, 4.5, 4) less the farthest excess along an axis.
                    const double depth =
                        box ? std::min({5.0 - std::fabs(d[0]), 4.5 - std::fabs(d[1]), 4.0 - std::fabs(d[2])})
                            : 6.0 - std::hypot(d[0], d[1], d[2]);
                    grid.at(i, j, k) = float(1000.0 * (1.0 + std::tanh(2.0 * depth)));
                }
        const int dims[3] = {g.dim(0), g.dim(1), g.dim(2)};
        const auto fine = isoSurface(grid.data(), dims[0], dims[1], dims[2], g);
        int cx = 0, cy = 0, cz = 0;
        auto coarse = everySecondVoxel(grid.data(), dims[0], dims[1], dims[2], cx, cy, cz);
        const auto origin = g.imageOrigin();
        const double cs[3] = {2 * s[0], 2 * s[1], 2 * s[2]};
        const double cb[6] = {origin[0] - s[0], origin[0] - s[0] + cx * cs[0], origin[1] - s[1],
                              origin[1] - s[1] + cy * cs[1], origin[2] - s[2], origin[2] - s[2] + cz * cs[2]};
        const auto mesh = isoSurface(coarse.get(), cx, cy, cz, GridGeometry(cb, cs));
        const std::vector<double> before = mxtest::vertexDistances(mesh, fine);
        EXPECT_GT(*std::max_element(before.begin(), before.end()), 0.0005);

        auto* xyz = vtkFloatArray::SafeDownCast(mesh->GetPoints()->GetData());
        ASSERT_TRUE(xyz);
        const int64_t moved = onFineSurface(xyz->GetPointer(0), mesh->GetNumberOfPoints(), grid.data(), dims,
                                            origin.data(), s, 1000.0f);
        mesh->GetPoints()->Modified();
        EXPECT_GT(moved, mesh->GetNumberOfPoints() * 99 / 100);
        const std::vector<double> after = mxtest::vertexDistances(mesh, fine);
        EXPECT_LT(*std::max_element(after.begin(), after.end()), 1e-4);
        EXPECT_EQ(openEdges(mesh), 0);
        EXPECT_EQ(mxtest::shells(mesh), 1);
        EXPECT_NEAR(meshVolume(mesh), meshVolume(fine), 0.003 * meshVolume(fine));
        // The fine surface itself lies within a tenth of a fine voxel of the coarse one, but for
        // the box's edges and corners, which the coarse triangles cut across within two voxels.
        const mxtest::SurfaceDistance apart = mxtest::surfaceDistance(mesh, fine);
        EXPECT_LT(apart.mean, 0.1 * s[0]);
        EXPECT_LT(apart.max, box ? 2.0 * s[0] : 0.1 * s[0]);

        // Refined where its edges stray from the fine surface: the box's edges and corners are
        // followed as well, every new point is a point of the fine surface as the others are, the
        // shell stays closed (once coincident points are merged too), one piece, and outward.
        auto refinedMesh = refineMesh(mesh, grid.data(), dims, origin.data(), s, 0.1 * s[0]);
        const std::vector<double> refinedOff = mxtest::vertexDistances(refinedMesh, fine);
        EXPECT_LT(*std::max_element(refinedOff.begin(), refinedOff.end()), 1e-4);
        if (box) {
            EXPECT_GT(refinedMesh->GetNumberOfPoints(), mesh->GetNumberOfPoints());
        } else {
            EXPECT_LT(refinedMesh->GetNumberOfPoints(), mesh->GetNumberOfPoints() * 101 / 100);
        }
        EXPECT_EQ(openEdges(refinedMesh), 0);
        EXPECT_EQ(mxtest::boundaryEdgeCount(refinedMesh), 0);
        EXPECT_EQ(mxtest::shells(refinedMesh), 1);
        EXPECT_NEAR(meshVolume(refinedMesh), meshVolume(fine), 0.003 * meshVolume(fine));
        const mxtest::SurfaceDistance close = mxtest::surfaceDistance(refinedMesh, fine);
        EXPECT_LT(close.mean, 0.05 * s[0]);
        EXPECT_LT(close.max, 0.5 * s[0]);

        // The refinement runs in chunks of triangles on the toolkit's threads: one thread and
        // several give the same points and triangles, in the same order.
        std::vector<std::pair<std::vector<float>, std::vector<int64_t>>> results;
        for (const int threads : {1, 3, 8}) {
            setVolumeThreadCount(threads);
            std::vector<float> xyzOf;
            for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
                double p[3];
                mesh->GetPoint(i, p);
                xyzOf.insert(xyzOf.end(), {float(p[0]), float(p[1]), float(p[2])});
            }
            std::vector<int64_t> trianglesOf;
            vtkIdType n = 0;
            const vtkIdType* ids = nullptr;
            vtkCellArray* polys = mesh->GetPolys();
            for (polys->InitTraversal(); polys->GetNextCell(n, ids);) trianglesOf.insert(trianglesOf.end(), ids, ids + n);
            ASSERT_GT(trianglesOf.size(), size_t(3 * 3 * 4096));  // several chunks
            refineOnFineSurface(xyzOf, trianglesOf, grid.data(), dims, origin.data(), s, 1000.0f, 0.1 * s[0], 2);
            results.emplace_back(std::move(xyzOf), std::move(trianglesOf));
        }
        setVolumeThreadCount(0);
        EXPECT_EQ(results[0].first.size(), size_t(3 * refinedMesh->GetNumberOfPoints()));
        for (size_t r = 1; r < results.size(); ++r) {
            EXPECT_TRUE(results[r].first == results[0].first);
            EXPECT_TRUE(results[r].second == results[0].second);
        }
    }
}

TEST(Coarsen, SurfaceOfEverySecondVoxelInSlabsIsTheWholeGridsSurface) {
    // Two balls, a box (sharp edges and corners) cut open by the grid's +x and +y sides (the
    // surface ends on the grid's border there), and a few coarse voxels exactly on the iso-value
    // (distinct surface points at one place) at 0.1 mm, 41 x 38 x 47 voxels: 23 coarse layers.
    // Meshed in slabs of 1, 2, 5, 7 and 22 layers (seams through and on both sides of every
    // feature, counts that do not divide 23) and as one slab (23 and more): the same points and
    // triangles, in the same order, as Flying Edges over everySecondVoxel's whole grid.
    const double b[6] = {0, 4.1, 0, 3.8, 0, 4.7};
    const double s[3] = {0.1, 0.1, 0.1};
    const GridGeometry g(b, s);
    const int dims[3] = {g.dim(0), g.dim(1), g.dim(2)};
    GridBuffer grid(g);
    for (int k = 0; k < dims[2]; ++k)
        for (int j = 0; j < dims[1]; ++j)
            for (int i = 0; i < dims[0]; ++i) {
                const double x = g.centre(0, i), y = g.centre(1, j), z = g.centre(2, k);
                const double depth = std::max({1.2 - std::hypot(x - 2.0, y - 1.9, z - 1.5),
                                               0.5 - std::hypot(x - 1.0, y - 1.0, z - 3.4),
                                               std::min({x - 2.4, y - 2.3, 0.85 - std::fabs(z - 3.05)})});
                grid.at(i, j, k) = float(1000.0 * (1.0 + std::tanh(3.0 * depth)));
            }
    // On coarse planes 5, 10 and 15, the first coarse voxel inside with two in-plane neighbours
    // outside is put exactly on the iso-value: its edges to them meet at the voxel itself.
    for (const int K : {5, 10, 15}) {
        bool done = false;
        for (int J = 1; J + 1 < dims[1] / 2 && !done; ++J)
            for (int I = 1; I + 1 < dims[0] / 2 && !done; ++I) {
                if (grid.at(2 * I, 2 * J, 2 * K) < 1000.0f) continue;
                auto out = [&](int i, int j) { return grid.at(i, j, 2 * K) < 1000.0f; };
                const int outside = out(2 * I - 2, 2 * J) + out(2 * I + 2, 2 * J) + out(2 * I, 2 * J - 2) +
                                    out(2 * I, 2 * J + 2);
                if (outside < 2) continue;
                grid.at(2 * I, 2 * J, 2 * K) = 1000.0f;
                done = true;
            }
        ASSERT_TRUE(done) << "plane " << K;
    }
    const auto origin = g.imageOrigin();

    // The whole grid's surface, as the extractor made it before.
    int cx = 0, cy = 0, cz = 0;
    auto coarse = everySecondVoxel(grid.data(), dims[0], dims[1], dims[2], cx, cy, cz);
    ASSERT_EQ(cz, 24);
    const double cs[3] = {2 * s[0], 2 * s[1], 2 * s[2]};
    const double cb[6] = {origin[0] - s[0], origin[0] - s[0] + cx * cs[0], origin[1] - s[1],
                          origin[1] - s[1] + cy * cs[1], origin[2] - s[2], origin[2] - s[2] + cz * cs[2]};
    const auto whole = isoSurface(coarse.get(), cx, cy, cz, GridGeometry(cb, cs));
    std::vector<float> wholeXyz;
    std::vector<int64_t> wholeTriangles;
    ASSERT_TRUE(triangleArrays(whole, 0.0, wholeXyz, wholeTriangles));
    ASSERT_GT(wholeTriangles.size(), size_t(3 * 1500));
    EXPECT_GT(openEdges(whole), 0);  // along the grid's border
    // No room asked for, none taken but a few points' worth.
    EXPECT_LE(wholeXyz.capacity(), wholeXyz.size() + 48);
    EXPECT_LE(wholeTriangles.capacity(), wholeTriangles.size() + 48);
    // The fixture has distinct points at one place, so a join by coordinates would merge them.
    {
        std::vector<std::array<float, 3>> at;
        for (size_t i = 0; i < wholeXyz.size(); i += 3) at.push_back({wholeXyz[i], wholeXyz[i + 1], wholeXyz[i + 2]});
        std::sort(at.begin(), at.end());
        EXPECT_NE(std::adjacent_find(at.begin(), at.end()), at.end());
    }

    for (const int layers : {1, 2, 5, 7, 22, 23, 1000}) {
        SCOPED_TRACE(testing::Message() << layers << " layers a slab");
        std::vector<float> xyz{1.0f};
        std::vector<int64_t> triangles{7};
        ASSERT_TRUE(
            everySecondVoxelSurface(grid.data(), dims, origin.data(), s, 1000.0f, layers, 0.25, xyz, triangles));
        ASSERT_EQ(xyz.size(), wholeXyz.size());
        ASSERT_EQ(triangles.size(), wholeTriangles.size());
        EXPECT_TRUE(std::memcmp(xyz.data(), wholeXyz.data(), sizeof(float) * xyz.size()) == 0);
        EXPECT_TRUE(triangles == wholeTriangles);
        // Room for a quarter more of each, and not much more than that.
        EXPECT_GE(xyz.capacity(), xyz.size() + xyz.size() / 4);
        EXPECT_GE(triangles.capacity(), triangles.size() + triangles.size() / 4);
        EXPECT_LE(xyz.capacity(), xyz.size() + xyz.size() / 4 + 64);
        EXPECT_LE(triangles.capacity(), triangles.size() + triangles.size() / 4 + 64);
    }

    // Coarse grids two voxels thick along one axis (one layer of cells; the fine grid's voxels
    // from plane 12 on, through the large ball, read in other layouts) are meshed as the whole grid
    // is; one voxel thick, there are no cells to mesh: nothing, and false.
    const float* thinData = grid.data() + int64_t(12) * dims[0] * dims[1];
    struct Thin {
        int dims[3];
        bool meshed;
    };
    for (const Thin t : {Thin{{41, 38, 4}, true}, Thin{{41, 4, 47}, true}, Thin{{4, 38, 47}, true},
                         Thin{{41, 38, 2}, false}, Thin{{41, 2, 47}, false}, Thin{{2, 38, 47}, false}}) {
        SCOPED_TRACE(testing::Message() << t.dims[0] << " x " << t.dims[1] << " x " << t.dims[2]);
        std::vector<float> expectedXyz;
        std::vector<int64_t> expectedTriangles;
        if (t.meshed) {
            int tx = 0, ty = 0, tz = 0;
            auto thin = everySecondVoxel(thinData, t.dims[0], t.dims[1], t.dims[2], tx, ty, tz);
            const double tb[6] = {origin[0] - s[0], origin[0] - s[0] + tx * cs[0], origin[1] - s[1],
                                  origin[1] - s[1] + ty * cs[1], origin[2] - s[2], origin[2] - s[2] + tz * cs[2]};
            ASSERT_TRUE(triangleArrays(isoSurface(thin.get(), tx, ty, tz, GridGeometry(tb, cs)), 0.0, expectedXyz,
                                       expectedTriangles));
            ASSERT_FALSE(expectedTriangles.empty());
        }
        for (const int layers : {1, 1000}) {
            std::vector<float> xyz{1.0f};
            std::vector<int64_t> triangles{7};
            EXPECT_EQ(everySecondVoxelSurface(thinData, t.dims, origin.data(), s, 1000.0f, layers, 0.25, xyz, triangles),
                      t.meshed);
            EXPECT_TRUE(xyz == expectedXyz);
            EXPECT_TRUE(triangles == expectedTriangles);
        }
    }
}

}  // namespace
}  // namespace mx::test
