// The box blurs: exact values on hand-checkable grids, and the parallel in-place passes against a
// straightforward line-by-line reference, voxel for voxel, for several shapes, radii and thread
// counts.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/volume/FilterFixtures.h"
#include "platform/Log.h"
#include "plugin/volume/MXVolumeParallel.h"
#include "plugin/volume/MXVolumeToolkit.h"

namespace mx::test {
namespace {

class BlurTest : public ::testing::Test {
protected:
    void TearDown() override { setVolumeThreadCount(0); }
    CancellableContext ctx;
    MXVolumeToolkit toolkit{ctx.context};
};

TEST_F(BlurTest, SingleVoxelSpreadsToTwentySevenVoxelsOf74) {
    GridBuffer grid(geometryOfDims(7, 7, 7, 0.1));
    grid.at(3, 3, 3) = 2000.0f;
    toolkit.fastBlurBoxVolumeData(grid.data(), grid.bounds(), grid.spacing(), 1);
    for (int k = 0; k < 7; ++k)
        for (int j = 0; j < 7; ++j)
            for (int i = 0; i < 7; ++i) {
                const bool near = std::abs(i - 3) <= 1 && std::abs(j - 3) <= 1 && std::abs(k - 3) <= 1;
                EXPECT_EQ(grid.at(i, j, k), near ? 74.0f : 0.0f) << i << "," << j << "," << k;
            }
}

TEST_F(BlurTest, LineEndsAreReplicated) {
    // One row along x: 2000 at the first voxel only. Radius 1: the first window counts the end
    // voxel twice (4000 / 3 = 1333), the second once (666). y and z are one voxel thick, so their
    // passes replicate each value three times and keep it.
    GridBuffer grid(geometryOfDims(5, 1, 1, 0.1));
    grid.at(0, 0, 0) = 2000.0f;
    toolkit.fastBlurBoxVolumeData(grid.data(), grid.bounds(), grid.spacing(), 1);
    EXPECT_EQ(grid.at(0, 0, 0), 1333.0f);
    EXPECT_EQ(grid.at(1, 0, 0), 666.0f);
    EXPECT_EQ(grid.at(2, 0, 0), 0.0f);
}

TEST_F(BlurTest, RadiusZeroOrLessLeavesGridAndLogs) {
    for (int radius : {0, -3}) {
        GridBuffer grid(geometryOfDims(4, 4, 4, 0.1));
        grid.at(1, 1, 1) = 2000.0f;
        const std::vector<float> before = grid.values();
        platform::LogCapture log;
        toolkit.fastBlurBoxVolumeData(grid.data(), grid.bounds(), grid.spacing(), radius);
        toolkit.fastBlurBoxVolumeData2(grid.data(), grid.bounds(), grid.spacing(), radius);
        EXPECT_EQ(grid.values(), before);
        EXPECT_TRUE(log.contains("Maxillon : *** Radius <= 0"));
    }
}

TEST_F(BlurTest, GuideBlurKeepsSolidInteriorAndClearsForbiddenVoxels) {
    // A solid slab of 2000 thicker than the window: the interior sums reach the limit and keep 2000.
    GridBuffer grid(geometryOfDims(40, 40, 40, 0.1));
    fillWhere(grid, [](double, double, double z) { return z < 3.0; }, 2000.0f);
    toolkit.fastBlurBoxVolumeData2(grid.data(), grid.bounds(), grid.spacing(), 7);
    EXPECT_EQ(grid.at(20, 20, 10), 2000.0f);
    EXPECT_EQ(grid.at(0, 0, 0), 2000.0f);
    // Near the rim the averages fall below 2000.
    EXPECT_LT(grid.at(20, 20, 29), 2000.0f);
    EXPECT_GT(grid.at(20, 20, 29), 0.0f);

    // A lone forbidden voxel: every window that holds it keeps its own (empty) voxels instead of
    // averaging it, and the voxel itself is cleared in the z pass, so nothing of it remains.
    GridBuffer lone(geometryOfDims(21, 21, 21, 0.1));
    lone.at(10, 10, 10) = 100000.0f;
    toolkit.fastBlurBoxVolumeData2(lone.data(), lone.bounds(), lone.spacing(), 7);
    for (const float v : lone.values()) ASSERT_EQ(v, 0.0f);
}

struct BlurCase {
    int nx, ny, nz, radius, threads;
    bool guide;
};

class BlurAgainstReference : public BlurTest, public ::testing::WithParamInterface<BlurCase> {};

TEST_P(BlurAgainstReference, MatchesStraightforwardPassesVoxelForVoxel) {
    const BlurCase c = GetParam();
    setVolumeThreadCount(c.threads);
    GridBuffer grid(geometryOfDims(c.nx, c.ny, c.nz, 0.1));
    const std::vector<float> input = randomCodes(grid.count(), uint32_t(c.nx * 131 + c.radius * 7 + c.guide));
    std::memcpy(grid.data(), input.data(), sizeof(float) * input.size());
    std::vector<float> expected = input;
    referenceBoxBlur(expected, c.nx, c.ny, c.nz, c.radius, c.guide);
    if (c.guide) {
        toolkit.fastBlurBoxVolumeData2(grid.data(), grid.bounds(), grid.spacing(), c.radius);
    } else {
        toolkit.fastBlurBoxVolumeData(grid.data(), grid.bounds(), grid.spacing(), c.radius);
    }
    const std::vector<float> actual = grid.values();
    int64_t mismatches = 0;
    for (size_t i = 0; i < actual.size(); ++i) mismatches += std::memcmp(&actual[i], &expected[i], sizeof(float)) != 0;
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BlurAgainstReference,
                         ::testing::Values(BlurCase{13, 11, 9, 1, 1, false}, BlurCase{13, 11, 9, 2, 4, false},
                                           // more x positions than one lane chunk, rows not a multiple of 8
                                           BlurCase{300, 11, 7, 2, 8, false}, BlurCase{300, 11, 7, 7, 3, true},
                                           // lines shorter than the window
                                           BlurCase{3, 2, 4, 5, 2, false}, BlurCase{1, 1, 6, 4, 2, true},
                                           BlurCase{17, 19, 23, 7, 8, true}, BlurCase{17, 19, 23, 18, 5, true}));

TEST_F(BlurTest, CancelledBeforeStartLeavesGridUntouched) {
    for (std::atomic<bool>* flag : {&ctx.cancelGuide, &ctx.cancelUndercuts}) {
        flag->store(true);
        GridBuffer grid(geometryOfDims(9, 9, 9, 0.1));
        grid.at(4, 4, 4) = 2000.0f;
        const std::vector<float> before = grid.values();
        toolkit.fastBlurBoxVolumeData(grid.data(), grid.bounds(), grid.spacing(), 1);
        toolkit.fastBlurBoxVolumeData2(grid.data(), grid.bounds(), grid.spacing(), 1);
        EXPECT_EQ(grid.values(), before);
        flag->store(false);
    }
}

}  // namespace
}  // namespace mx::test
