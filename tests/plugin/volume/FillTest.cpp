// Fills along z: the undercut fill of a rasterised surface, the vertex marks and the undercut-free
// rasteriser, on single columns with hand-checked values and on a mushroom, whose cap overhangs
// its stem: the space under the cap is the undercut that must become solid.
#include <gtest/gtest.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <cmath>

#include "tests/support/volume/FilterFixtures.h"
#include "platform/Log.h"
#include "plugin/volume/MXVolumeParallel.h"
#include "plugin/volume/MXVolumeToolkit.h"

namespace mx::test {
namespace {

class FillTest : public ::testing::Test {
protected:
    void TearDown() override { setVolumeThreadCount(0); }
    CancellableContext ctx;
    MXVolumeToolkit toolkit{ctx.context};
};

vtkSmartPointer<vtkPolyData> pointCloud(const std::vector<std::array<double, 3>>& points) {
    vtkNew<vtkPoints> pts;
    for (const auto& p : points) pts->InsertNextPoint(p.data());
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(pts);
    return mesh;
}

TEST_F(FillTest, UndercutFillOfOneColumn) {
    // 50 slices at 0.1 mm: t = 10. The surface voxel at z = 30 (step 19) and everything below it
    // down to z = 10 take inValue; z = 9 .. 0 are cleared; z = 49 .. 31 keep their values.
    GridBuffer column(geometryOfDims(1, 1, 50, 0.1), 5.0f);
    column.at(0, 0, 30) = 100000.0f;
    toolkit.computeUndercutsInVolumeData(column.data(), column.bounds(), column.spacing(), 100000.0f);
    for (int z = 0; z < 50; ++z) {
        const float expected = z >= 31 ? 5.0f : (z >= 10 ? 100000.0f : 0.0f);
        ASSERT_EQ(column.at(0, 0, z), expected) << z;
    }

    // The surface voxel inside the last millimetre is cleared itself.
    GridBuffer low(geometryOfDims(1, 1, 50, 0.1));
    low.at(0, 0, 5) = 2000.0f;
    toolkit.computeUndercutsInVolumeData(low.data(), low.bounds(), low.spacing(), 2000.0f);
    for (int z = 0; z < 50; ++z) ASSERT_EQ(low.at(0, 0, z), 0.0f) << z;

    // No voxel equal to inValue: the column is left as it is.
    GridBuffer other(geometryOfDims(1, 1, 20, 0.1), 2001.0f);
    toolkit.computeUndercutsInVolumeData(other.data(), other.bounds(), other.spacing(), 2000.0f);
    for (const float v : other.values()) ASSERT_EQ(v, 2001.0f);

    // A column no longer than a millimetre: from the surface on, everything is cleared.
    GridBuffer thin(geometryOfDims(1, 1, 8, 0.1), 3.0f);
    thin.at(0, 0, 4) = 2000.0f;
    toolkit.computeUndercutsInVolumeData(thin.data(), thin.bounds(), thin.spacing(), 2000.0f);
    for (int z = 0; z < 8; ++z) ASSERT_EQ(thin.at(0, 0, z), z > 4 ? 3.0f : 0.0f) << z;
}

TEST_F(FillTest, ReverseUndercutFillGoesUpward) {
    ctx.context.reverseUndercutVolumeDataScan = true;
    GridBuffer column(geometryOfDims(1, 1, 50, 0.1), 5.0f);
    column.at(0, 0, 19) = 2000.0f;
    toolkit.computeUndercutsInVolumeData(column.data(), column.bounds(), column.spacing(), 2000.0f);
    for (int z = 0; z < 50; ++z) {
        const float expected = z < 19 ? 5.0f : (z < 40 ? 2000.0f : 0.0f);
        ASSERT_EQ(column.at(0, 0, z), expected) << z;
    }
}

const Mushroom kMushroom{5.0, 5.0, 1.5, 1.0, 4.0, 6.0, 7.0};

TEST_F(FillTest, UndercutFillMakesTheSpaceUnderTheMushroomCapSolid) {
    for (int threads : {1, 5}) {
        setVolumeThreadCount(threads);
        GridBuffer grid(geometryOfDims(50, 50, 40, 0.2));
        fillWhere(grid, [](double x, double y, double z) { return kMushroom.contains(x, y, z); }, 100000.0f);
        toolkit.computeUndercutsInVolumeData(grid.data(), grid.bounds(), grid.spacing(), 100000.0f);
        const GridGeometry& g = grid.geometry();
        for (int k = 0; k < 40; ++k)
            for (int j = 0; j < 50; ++j)
                for (int i = 0; i < 50; ++i) {
                    const double x = g.centre(0, i), y = g.centre(1, j), z = g.centre(2, k);
                    const double r = std::hypot(x - kMushroom.cx, y - kMushroom.cy);
                    float expected = 0.0f;
                    if (r <= kMushroom.capRadius && z <= kMushroom.capTop && k >= 5) expected = 100000.0f;
                    ASSERT_EQ(grid.at(i, j, k), expected) << i << "," << j << "," << k;
                }
    }
}

TEST_F(FillTest, VertexMarksSkipVerticesOutsideTheGrid) {
    // x: (1.0 - 0) / 0.25 = 4, a whole number: a vertex on the maximum bound is outside. y: 1.1 / 0.25
    // = 4.4 gives 5 voxels: a vertex on the maximum bound falls into the last voxel.
    const double bounds[6] = {0, 1.0, 0, 1.1, 0, 1.0};
    const double spacing[3] = {0.25, 0.25, 0.25};
    GridBuffer grid(bounds, spacing);
    auto mesh = pointCloud({{1.0, 0.1, 0.1}, {0.1, 1.1, 0.1}, {-0.01, 0.1, 0.1}, {0.6, 0.3, 0.9}});
    platform::LogCapture log;
    toolkit.addPatientSurfacePointsToBlankVolumeData(grid.data(), mesh, bounds, spacing);
    EXPECT_TRUE(log.contains("Patient surface bounds 0:0.000000 1:1.000000 2:0.000000 3:1.100000"));
    int64_t marked = 0;
    for (const float v : grid.values()) marked += v == 2000.0f;
    EXPECT_EQ(marked, 2);
    EXPECT_EQ(grid.at(0, 4, 0), 2000.0f);
    EXPECT_EQ(grid.at(2, 1, 3), 2000.0f);
}

// Vertices on a regular lattice over a flat sheet, spaced finer than the voxels.
std::vector<std::array<double, 3>> sheet(double z, double from, double to, double step) {
    std::vector<std::array<double, 3>> points;
    for (double x = from; x <= to; x += step)
        for (double y = from; y <= to; y += step) points.push_back({x, y, z});
    return points;
}

TEST_F(FillTest, UndercutFreeRasteriserFillsBelowASheet) {
    // A sheet of vertices in slice 30: blurred, it gives a plateau of 666 over slices 29 to 31,
    // accepted at its middle; the column is filled from slice 30 down to 2 mm before the bottom.
    GridBuffer grid(geometryOfDims(20, 20, 40, 0.2));
    auto mesh = pointCloud(sheet(6.1, 0.05, 3.95, 0.1));
    toolkit.addPatientSurfaceWithoutUndercutsToBlankVolumeData3(grid.data(), mesh, grid.bounds(), grid.spacing());
    // t = ceil(2.0 / 0.2) = 10: steps 31 .. 39 (slices 8 .. 0) are cleared, step 30 (slice 9) kept.
    for (int k = 0; k < 40; ++k) {
        const float expected = (k <= 30 && k >= 9) ? 2000.0f : 0.0f;
        ASSERT_EQ(grid.at(10, 10, k), expected) << k;
    }
}

TEST_F(FillTest, UndercutFreeRasteriserDropsALoneVertexAboveTheSurface) {
    // A lone vertex 3 mm above the sheet: its blurred peak (74) is weak and the columns 0.5 mm away
    // reach the sheet much deeper, so it is rejected and the scan goes on to the sheet.
    GridBuffer grid(geometryOfDims(20, 20, 40, 0.2));
    auto points = sheet(3.1, 0.05, 3.95, 0.1);
    points.push_back({2.1, 2.1, 6.1});
    auto mesh = pointCloud(points);
    toolkit.addPatientSurfaceWithoutUndercutsToBlankVolumeData3(grid.data(), mesh, grid.bounds(), grid.spacing());
    for (int k = 0; k < 40; ++k) {
        const float expected = (k <= 15 && k >= 9) ? 2000.0f : 0.0f;
        ASSERT_EQ(grid.at(10, 10, k), expected) << k;
    }
}

TEST_F(FillTest, UndercutFreeRasteriserFillsUnderTheMushroomCap) {
    // Vertices on the mushroom's surface, seen from above: every column under the cap is solid from
    // the cap's top down to 2 mm before the bottom, whatever lies beneath the overhang.
    std::vector<std::array<double, 3>> points;
    const Mushroom& m = kMushroom;
    for (double a = 0; a < 2 * M_PI; a += 0.02) {
        for (double z = m.stemBottom; z < m.capBottom; z += 0.1)
            points.push_back({m.cx + m.stemRadius * std::cos(a), m.cy + m.stemRadius * std::sin(a), z});
        for (double z = m.capBottom; z <= m.capTop; z += 0.1)
            points.push_back({m.cx + m.capRadius * std::cos(a), m.cy + m.capRadius * std::sin(a), z});
        for (double r = 0; r <= m.capRadius; r += 0.1) {
            points.push_back({m.cx + r * std::cos(a), m.cy + r * std::sin(a), m.capTop});
            if (r >= m.stemRadius) points.push_back({m.cx + r * std::cos(a), m.cy + r * std::sin(a), m.capBottom});
        }
    }
    GridBuffer grid(geometryOfDims(50, 50, 40, 0.2));
    toolkit.addPatientSurfaceWithoutUndercutsToBlankVolumeData3(grid.data(), pointCloud(points), grid.bounds(),
                                                                 grid.spacing());
    const GridGeometry& g = grid.geometry();
    // Under the overhang (between stem and cap rim) and under the stem: solid below the cap top.
    for (const double r : {0.0, 2.5, 3.5}) {
        const int i = int((m.cx + r - g.bounds[0]) / 0.2), j = int((m.cy - g.bounds[2]) / 0.2);
        int solid = 0;
        for (int k = 0; k < 40; ++k) solid += grid.at(i, j, k) == 2000.0f;
        EXPECT_GE(solid, 24) << r;                    // top of the cap (slice 34 or 35) down to slice 10
        EXPECT_EQ(grid.at(i, j, 15), 2000.0f) << r;   // under the overhang
        EXPECT_EQ(grid.at(i, j, 8), 0.0f) << r;       // the last 2 mm but one voxel
        EXPECT_EQ(grid.at(i, j, 37), 0.0f) << r;      // above the cap
    }
    // Away from the mushroom: empty.
    for (int k = 0; k < 40; ++k) EXPECT_EQ(grid.at(2, 2, k), 0.0f);
}

TEST_F(FillTest, ParallelFillsMatchColumnByColumnFills) {
    // Random surfaces and point clouds; the row-wise parallel fills against straightforward
    // column-by-column scans, voxel for voxel, for both scan directions and several thread counts.
    for (const bool reverse : {false, true}) {
        for (const int threads : {1, 3, 8}) {
            setVolumeThreadCount(threads);
            ctx.context.reverseUndercutVolumeDataScan = reverse;
            const GridGeometry g = geometryOfDims(37, 29, 45, 0.2);
            std::vector<float> values = randomCodes(g.voxelCount(), 17u + unsigned(threads));
            for (float& v : values) v = v == 2000.0f && (&v - values.data()) % 7 ? 0.0f : v;  // sparse surface
            GridBuffer grid(g);
            std::copy(values.begin(), values.end(), grid.data());
            referenceUndercutFill(values, 37, 29, 45, 0.2, 2000.0f, reverse);
            toolkit.computeUndercutsInVolumeData(grid.data(), grid.bounds(), grid.spacing(), 2000.0f);
            ASSERT_EQ(grid.values(), values) << reverse << " " << threads;

            // A wavy surface of vertices with a few stray ones above it.
            std::vector<std::array<double, 3>> points;
            for (double x = 0; x < 7.4; x += 0.07)
                for (double y = 0; y < 5.8; y += 0.07) points.push_back({x, y, 4.0 + std::sin(x) + 0.5 * std::cos(2 * y)});
            for (int n = 0; n < 40; ++n) points.push_back({0.17 * n, 0.13 * n, 7.5 + 0.02 * n});
            auto mesh = pointCloud(points);
            GridBuffer blank(g);
            toolkit.addPatientSurfaceWithoutUndercutsToBlankVolumeData3(blank.data(), mesh, blank.bounds(),
                                                                         blank.spacing());
            std::vector<float> expected(size_t(g.voxelCount()), 0.0f);
            for (vtkIdType n = 0; n < mesh->GetNumberOfPoints(); ++n) {
                double p[3];
                int ijk[3];
                mesh->GetPoint(n, p);  // the vertices as the mesh stores them (single precision)
                if (g.voxelOf(p, ijk)) expected[size_t(g.index(ijk[0], ijk[1], ijk[2]))] = 2000.0f;
            }
            referenceBoxBlur(expected, 37, 29, 45, 1, false);
            referenceUndercutFreeColumns(expected, 37, 29, 45, 0.2, 0.2, reverse);
            const std::vector<float> actual = blank.values();
            for (size_t i = 0; i < actual.size(); ++i)
                ASSERT_EQ(actual[i], expected[i]) << "voxel " << i % 37 << "," << i / 37 % 29 << "," << i / (37 * 29)
                                                  << " reverse " << reverse << " threads " << threads;
        }
    }
}

TEST_F(FillTest, CancelStopsBothFills) {
    for (std::atomic<bool>* flag : {&ctx.cancelGuide, &ctx.cancelUndercuts}) {
        flag->store(true);
        GridBuffer grid(geometryOfDims(6, 6, 30, 0.2));
        grid.at(3, 3, 20) = 2000.0f;
        toolkit.computeUndercutsInVolumeData(grid.data(), grid.bounds(), grid.spacing(), 2000.0f);
        EXPECT_EQ(grid.at(3, 3, 19), 0.0f);

        GridBuffer blank(geometryOfDims(6, 6, 30, 0.2));
        toolkit.addPatientSurfaceWithoutUndercutsToBlankVolumeData3(blank.data(), pointCloud(sheet(4.1, 0, 1.2, 0.1)),
                                                                     blank.bounds(), blank.spacing());
        // Only the vertex marks were written before the cancel.
        for (const float v : blank.values()) ASSERT_TRUE(v == 0.0f || v == 2000.0f);
        EXPECT_EQ(blank.at(3, 3, 10), 0.0f);
        flag->store(false);
    }
}

TEST_F(FillTest, UndercutFreeRasteriserAssertsOnFineSpacing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GridBuffer grid(geometryOfDims(4, 4, 4, 0.05));
    EXPECT_DEATH(toolkit.addPatientSurfaceWithoutUndercutsToBlankVolumeData3(grid.data(), pointCloud({}),
                                                                              grid.bounds(), grid.spacing()),
                 "Spacing too low");
}

}  // namespace
}  // namespace mx::test
