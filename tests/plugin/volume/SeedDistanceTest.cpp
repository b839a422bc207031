// The distance transform of seed voxels, against every voxel measured to every seed: squared
// distances between voxel centres on grids of uneven spacing, the nearest seed named, grids without
// seeds or of one voxel's thickness, the same result on one thread as on many, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "plugin/volume/MXVolumeDistance.h"
#include "plugin/volume/MXVolumeParallel.h"

namespace mx {
namespace {

struct Case {
    int nx, ny, nz;
    double sx, sy, sz;
    double fill;  // the share of voxels that are seeds
};

GridGeometry gridOf(const Case& c) {
    const double bounds[6] = {-1.0, -1.0 + c.nx * c.sx - 1e-9, 2.0, 2.0 + c.ny * c.sy - 1e-9, 0.5, 0.5 + c.nz * c.sz - 1e-9};
    const double spacing[3] = {c.sx, c.sy, c.sz};
    return GridGeometry(bounds, spacing);
}

double squaredBetween(const GridGeometry& g, int64_t a, int64_t b) {
    const int nx = g.dim(0), ny = g.dim(1);
    const int64_t ia = a % nx, ja = (a / nx) % ny, ka = a / (int64_t(nx) * ny);
    const int64_t ib = b % nx, jb = (b / nx) % ny, kb = b / (int64_t(nx) * ny);
    const double dx = double(ia - ib) * g.spacing[0], dy = double(ja - jb) * g.spacing[1], dz = double(ka - kb) * g.spacing[2];
    return dx * dx + dy * dy + dz * dz;
}

TEST(SeedDistance, EveryVoxelGetsItsNearestSeed) {
    const Case cases[] = {
        {13, 9, 7, 0.3, 0.5, 0.7, 0.02},   // uneven spacing, few seeds
        {11, 12, 10, 0.25, 0.25, 0.25, 0.2},
        {17, 1, 6, 0.4, 0.4, 0.3, 0.05},   // one voxel thick along y
        {1, 1, 23, 0.5, 0.5, 0.1, 0.1},    // a single line along z
        {20, 15, 1, 0.2, 0.3, 0.2, 0.01},  // one plane
    };
    std::mt19937 random(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << " x " << c.ny << " x " << c.nz);
        const GridGeometry g = gridOf(c);
        ASSERT_EQ(g.dim(0), c.nx);
        ASSERT_EQ(g.dim(1), c.ny);
        ASSERT_EQ(g.dim(2), c.nz);
        const int64_t count = g.voxelCount();
        std::vector<uint8_t> seeds(size_t(count), 0);
        std::uniform_real_distribution<double> draw(0.0, 1.0);
        std::vector<int64_t> seedIndices;
        for (int64_t i = 0; i < count; ++i)
            if (draw(random) < c.fill) seeds[size_t(i)] = 1, seedIndices.push_back(i);
        if (seedIndices.empty()) seeds[size_t(count / 2)] = 1, seedIndices.push_back(count / 2);
        SeedDistances out;
        ASSERT_TRUE(distanceToSeeds(seeds, g, true, out));
        ASSERT_EQ(out.squared.size(), size_t(count));
        ASSERT_EQ(out.nearest.size(), size_t(count));
        for (int64_t i = 0; i < count; ++i) {
            double best = std::numeric_limits<double>::infinity();
            for (int64_t s : seedIndices) best = std::min(best, squaredBetween(g, i, s));
            ASSERT_NEAR(out.squared[size_t(i)], best, 1e-5 * (1.0 + best)) << "voxel " << i;
            const int32_t from = out.nearest[size_t(i)];
            ASSERT_GE(from, 0);
            ASSERT_TRUE(seeds[size_t(from)]) << "voxel " << i << " named " << from;
            ASSERT_NEAR(squaredBetween(g, i, from), best, 1e-9 * (1.0 + best)) << "voxel " << i;
        }
        // Without asking for the nearest seeds, the same distances and no names.
        SeedDistances plain;
        ASSERT_TRUE(distanceToSeeds(seeds, g, false, plain));
        EXPECT_EQ(plain.squared, out.squared);
        EXPECT_TRUE(plain.nearest.empty());
    }
}

TEST(SeedDistance, OneThreadGivesWhatManyGive) {
    const Case c{31, 23, 19, 0.3, 0.3, 0.4, 0.003};
    const GridGeometry g = gridOf(c);
    std::vector<uint8_t> seeds(size_t(g.voxelCount()), 0);
    std::mt19937 random(11);
    for (auto& s : seeds) s = (random() % 1000) < 3 ? 1 : 0;
    SeedDistances many, one;
    ASSERT_TRUE(distanceToSeeds(seeds, g, true, many));
    setVolumeThreadCount(1);
    const bool done = distanceToSeeds(seeds, g, true, one);
    setVolumeThreadCount(0);
    ASSERT_TRUE(done);
    EXPECT_EQ(many.squared, one.squared);
    EXPECT_EQ(many.nearest, one.nearest);
}

TEST(SeedDistance, NoSeedLeavesEveryVoxelFar) {
    const GridGeometry g = gridOf({6, 5, 4, 0.5, 0.5, 0.5, 0.0});
    const std::vector<uint8_t> seeds(size_t(g.voxelCount()), 0);
    SeedDistances out;
    ASSERT_TRUE(distanceToSeeds(seeds, g, true, out));
    for (float d : out.squared) EXPECT_TRUE(std::isinf(d));
    for (int32_t n : out.nearest) EXPECT_EQ(n, -1);
}

TEST(SeedDistance, RefusesWhatItCannotMeasure) {
    const GridGeometry g = gridOf({6, 5, 4, 0.5, 0.5, 0.5, 0.0});
    SeedDistances out;
    // A seed list of another size.
    EXPECT_FALSE(distanceToSeeds(std::vector<uint8_t>(size_t(g.voxelCount()) - 1, 1), g, true, out));
    EXPECT_TRUE(out.squared.empty());
    // A grid without voxels.
    const double flat[6] = {0, 1, 0, 1, 0, 0};
    const double spacing[3] = {0.5, 0.5, 0.5};
    EXPECT_FALSE(distanceToSeeds({}, GridGeometry(flat, spacing), true, out));
    // Cancelled: nothing is left behind.
    std::vector<uint8_t> seeds(size_t(g.voxelCount()), 0);
    seeds[3] = 1;
    EXPECT_FALSE(distanceToSeeds(seeds, g, true, out, [] { return true; }));
    EXPECT_TRUE(out.squared.empty());
    EXPECT_TRUE(out.nearest.empty());
}

}  // namespace
}  // namespace mx
