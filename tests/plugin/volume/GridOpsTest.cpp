// Normalisation of the wax-up codes, the caps on the grid's faces and the extrusion of a mask, on
// small grids whose results can be checked by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/volume/FilterFixtures.h"
#include "platform/Log.h"
#include "plugin/volume/MXVolumeToolkit.h"

namespace mx::test {
namespace {

class GridOpsTest : public ::testing::Test {
protected:
    CancellableContext ctx;
    MXVolumeToolkit toolkit{ctx.context};
};

TEST_F(GridOpsTest, NormalisationBringsCodesBackToSolid) {
    struct Case {
        float in, out;
    };
    const Case cases[] = {{9999.5f, 2000.0f}, {10000.0f, 0.0f}, {100000.0f, 0.0f}, {2001.0f, 2000.0f},
                          {2000.0f, 2000.0f}, {1500.0f, 1500.0f}, {0.0f, 0.0f},      {-3.0f, -3.0f}};
    GridBuffer grid(geometryOfDims(8, 1, 1, 0.5));
    for (int i = 0; i < 8; ++i) grid.at(i, 0, 0) = cases[i].in;
    toolkit.normaliseVolumeData(grid.data(), grid.bounds(), grid.spacing());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(grid.at(i, 0, 0), cases[i].out) << cases[i].in;

    platform::LogCapture log;
    toolkit.normaliseVolumeData(nullptr, grid.bounds(), grid.spacing());
    EXPECT_TRUE(log.contains("Maxillon : *** No Volume Data"));
}

// Indices of the voxels a full cap leaves, per axis, for a grid of n voxels and a slab of c.
bool kept(int i, int n, int c, bool clearsWhole) { return !clearsWhole && i >= c && i < n - c; }

TEST_F(GridOpsTest, CapClearsSlabsOnAllSixFaces) {
    struct Case {
        double spacing, thickness;
        int n, slab;
    };
    // 0.5 mm at 0.1: five slices on each face; at 0.3: two.
    for (const Case c : {Case{0.1, 0.5, 16, 5}, Case{0.3, 0.5, 9, 2}}) {
        GridBuffer grid(geometryOfDims(c.n, c.n, c.n, c.spacing), 2000.0f);
        ASSERT_EQ(grid.geometry().dim(0), c.n);
        toolkit.capVolumeData(grid.data(), c.thickness, grid.bounds(), grid.spacing());
        for (int k = 0; k < c.n; ++k)
            for (int j = 0; j < c.n; ++j)
                for (int i = 0; i < c.n; ++i) {
                    const bool inside = kept(i, c.n, c.slab, false) && kept(j, c.n, c.slab, false) &&
                                        kept(k, c.n, c.slab, false);
                    ASSERT_EQ(grid.at(i, j, k), inside ? 2000.0f : 0.0f) << i << "," << j << "," << k;
                }
    }
}

TEST_F(GridOpsTest, CapThickerThanTheGridClearsAlongZOnly) {
    // 4 x 4 x 4 at 0.1, a 1 mm cap (10 voxels): the side and front faces are left alone (10 > 3),
    // the top face clears the whole grid.
    GridBuffer grid(geometryOfDims(4, 4, 4, 0.1), 7.0f);
    toolkit.capSideOfVolumeData(grid.data(), 1.0, false, grid.bounds(), grid.spacing());
    toolkit.capFrontOfVolumeData(grid.data(), 1.0, true, grid.bounds(), grid.spacing());
    for (const float v : grid.values()) ASSERT_EQ(v, 7.0f);
    toolkit.capTopOfVolumeData(grid.data(), 1.0, true, grid.bounds(), grid.spacing());
    for (const float v : grid.values()) ASSERT_EQ(v, 0.0f);

    // A slab of exactly n - 1: the side face is still cleared.
    GridBuffer edge(geometryOfDims(4, 2, 2, 0.1), 7.0f);
    toolkit.capSideOfVolumeData(edge.data(), 0.3, true, edge.bounds(), edge.spacing());
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j) {
            EXPECT_EQ(edge.at(0, j, k), 7.0f);
            for (int i = 1; i < 4; ++i) EXPECT_EQ(edge.at(i, j, k), 0.0f);
        }
}

TEST_F(GridOpsTest, CapRefusesNullGridAndNonPositiveThickness) {
    GridBuffer grid(geometryOfDims(4, 4, 4, 0.1), 7.0f);
    platform::LogCapture log;
    toolkit.capVolumeData(grid.data(), 0.0, grid.bounds(), grid.spacing());
    toolkit.capTopOfVolumeData(grid.data(), -1.0, false, grid.bounds(), grid.spacing());
    for (const float v : grid.values()) ASSERT_EQ(v, 7.0f);
    EXPECT_TRUE(log.contains("Maxillon : *** Heigth == 0"));
    log.clear();
    toolkit.capTopOfVolumeData(nullptr, 1.0, false, grid.bounds(), grid.spacing());
    EXPECT_TRUE(log.contains("Maxillon : Start _capVolumeData"));
    EXPECT_TRUE(log.contains("Maxillon : *** No Volume Data"));
}

TEST_F(GridOpsTest, ExtrusionRadiusAndThresholdFollowTheSpacing) {
    struct Case {
        double offset, spacing;
        const char* line;
    };
    const Case cases[] = {
        {double(0.1f), 0.04, "radius1:1 threshold:0.000000 for spacing:0.040000"},
        {double(0.1f), 0.025, "radius1:2 threshold:0.000000 for spacing:0.025000"},
        {double(0.1f), 0.06, "radius1:1 threshold:30000.000000 for spacing:0.060000"},
        {1.0, 0.1, "radius1:4 threshold:0.000000 for spacing:0.100000"},
    };
    for (const Case& c : cases) {
        GridBuffer grid(geometryOfDims(5, 5, 5, c.spacing));
        platform::LogCapture log;
        toolkit.extrudeVolumeData(grid.data(), grid.bounds(), grid.spacing(), c.offset, 100000.0f);
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
}

TEST_F(GridOpsTest, ExtrusionDilatesByTheRadius) {
    // Radius 1, threshold 0: a single voxel grows into a 3 x 3 x 3 cube of inValue.
    GridBuffer grid(geometryOfDims(9, 9, 9, 0.04));
    grid.at(4, 4, 4) = 100000.0f;
    toolkit.extrudeVolumeData(grid.data(), grid.bounds(), grid.spacing(), double(0.1f), 100000.0f);
    for (int k = 0; k < 9; ++k)
        for (int j = 0; j < 9; ++j)
            for (int i = 0; i < 9; ++i) {
                const bool near = std::abs(i - 4) <= 1 && std::abs(j - 4) <= 1 && std::abs(k - 4) <= 1;
                ASSERT_EQ(grid.at(i, j, k), near ? 100000.0f : 0.0f);
            }

    // The 30 % rule at coarse spacings: a lone voxel disappears, a filled slab survives with its
    // border voxels only when their neighbourhood is filled to more than 30 %.
    GridBuffer coarse(geometryOfDims(9, 9, 9, 0.1));
    coarse.at(4, 4, 4) = 100000.0f;
    fillWhere(coarse, [](double, double, double z) { return z < 0.3; }, 100000.0f);
    toolkit.extrudeVolumeData(coarse.data(), coarse.bounds(), coarse.spacing(), double(0.1f), 100000.0f);
    EXPECT_EQ(coarse.at(4, 4, 4), 0.0f);
    EXPECT_EQ(coarse.at(4, 4, 2), 100000.0f);
    EXPECT_EQ(coarse.at(4, 4, 3), 100000.0f);  // 9 of 27 filled: 33 %
    EXPECT_EQ(coarse.at(4, 4, 5), 0.0f);
}

TEST_F(GridOpsTest, CancelStopsNormalisationCapsAndExtrusion) {
    for (std::atomic<bool>* flag : {&ctx.cancelGuide, &ctx.cancelUndercuts}) {
        flag->store(true);
        GridBuffer grid(geometryOfDims(6, 6, 6, 0.1), 20000.0f);
        toolkit.normaliseVolumeData(grid.data(), grid.bounds(), grid.spacing());
        toolkit.capVolumeData(grid.data(), 0.1, grid.bounds(), grid.spacing());
        toolkit.extrudeVolumeData(grid.data(), grid.bounds(), grid.spacing(), 0.1, 100000.0f);
        for (const float v : grid.values()) ASSERT_EQ(v, 20000.0f);
        flag->store(false);
    }
}

}  // namespace
}  // namespace mx::test
