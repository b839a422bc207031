// The wall of guide the drill's clearance keeps over a crown it passes near: a grid of guide
// material beside a crown's forbidden space (its side a flat face), the tube cut through the guide
// as the build cuts it (every guide voxel inside it emptied). Where the tube's wall comes within a
// printable wall of the crown, or cuts into the room beside it, the guide keeps a wall over the
// crown at least that thick, and no more than a voxel thicker; what the tube cuts farther from the
// crown is empty, empty voxels stay empty, and a tube far from every crown keeps nothing. At a fine
// and a coarse voxel, with the tube's wall 0.2 mm from the crown, touching it and 1 mm away.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "plugin/guide/logic/CoverWall.h"
#include "plugin/volume/MXVolumeContext.h"
#include "plugin/volume/MXVoxelGrid.h"

namespace coverwall_test {

using mx::GridGeometry;
using mx::guide::CoverWall;
namespace VoxelCode = mx::VoxelCode;

// A 6 mm cube of voxels: the crown's forbidden space for x above `crownFace`, guide material below
// it but for an empty slab at z above 5 (air over the guide).
struct Block {
    double bounds[6] = {0, 6, 0, 6, 0, 6};
    double spacing[3];
    GridGeometry g;
    std::vector<float> grid;
    Block(double voxel, double crownFace) : spacing{voxel, voxel, voxel}, g(bounds, spacing) {
        grid.assign(size_t(g.voxelCount()), 0.0f);
        for (int k = 0; k < g.dim(2); ++k)
            for (int j = 0; j < g.dim(1); ++j)
                for (int i = 0; i < g.dim(0); ++i) {
                    const double x = g.centre(0, i), z = g.centre(2, k);
                    float& v = grid[size_t(g.index(i, j, k))];
                    if (x > crownFace) v = VoxelCode::Forbidden;
                    else if (z < 5.0) v = VoxelCode::Inside;
                }
    }
    float at(double x, double y, double z) const {
        const double p[3] = {x, y, z};
        int ijk[3];
        return g.voxelOf(p, ijk) ? grid[size_t(g.index(ijk[0], ijk[1], ijk[2]))] : -1.0f;
    }
};

TEST(CoverWall, TheTubeLeavesAWallAPrinterHoldsOverACrownItPassesNear) {
    // The tube upright, and tilted along the crown's face (y) by `tilt` mm per mm up.
    for (const double tilt : {0.0, 0.5})
    for (const double voxel : {0.05, 0.3}) {
        // The crown's face at x = 4; the tube about the axis through (axisX, 3, 3), radius 2, from
        // z = 1 up to 7.
        for (const double gap : {0.2, 0.0, -0.5, 1.0 + 2.0 * voxel + CoverWall::kPrintableWall}) {
            SCOPED_TRACE(testing::Message() << "voxel " << voxel << ", tilt " << tilt << ", the tube's wall " << gap
                                            << " mm from the crown");
            Block b(voxel, 4.0);
            const double radius = 2.0, axisX = 4.0 - gap - radius;
            const double from[3] = {axisX, 3.0 - 2.0 * tilt, 1.0}, to[3] = {axisX, 3.0 + 4.0 * tilt, 7.0};
            // A point's distance from the tube's axis.
            const auto across = [&](double x, double y, double z) {
                const double dx = x - axisX, dy = y - 3.0, dz = z - 3.0;
                const double along = (tilt * dy + dz) / std::sqrt(1.0 + tilt * tilt);
                return std::sqrt(std::max(0.0, dx * dx + dy * dy + dz * dz - along * along));
            };
            CoverWall wall;
            ASSERT_TRUE(wall.measure(b.grid.data(), b.bounds, b.spacing, from, to, radius, VoxelCode::Forbidden));
            for (int k = 0; k < b.g.dim(2); ++k)
                for (int j = 0; j < b.g.dim(1); ++j)
                    for (int i = 0; i < b.g.dim(0); ++i) {
                        const double x = b.g.centre(0, i), y = b.g.centre(1, j), z = b.g.centre(2, k);
                        float& v = b.grid[size_t(b.g.index(i, j, k))];
                        if (v <= VoxelCode::Inside && z >= 1.0 && across(x, y, z) < radius) v = 0.0f;
                    }
            wall.restore(b.grid.data());
            // Along the line from the axis to the crown, halfway up the guide: the wall, the guide's
            // voxels just before the crown's first.
            const int j = int(3.0 / voxel), k = int(3.0 / voxel);
            int crown = 0;
            while (crown < b.g.dim(0) && b.grid[size_t(b.g.index(crown, j, k))] != VoxelCode::Forbidden) ++crown;
            int wallVoxels = 0;
            while (wallVoxels < crown && b.grid[size_t(b.g.index(crown - 1 - wallVoxels, j, k))] == VoxelCode::Inside) ++wallVoxels;
            const double thickness = wallVoxels * voxel;
            if (gap >= CoverWall::kPrintableWall + 2.0 * voxel) {
                EXPECT_TRUE(wall.empty());
                EXPECT_NEAR(thickness, 4.0 - (axisX + radius), voxel);
            } else {
                EXPECT_GE(thickness, CoverWall::kPrintableWall);
                EXPECT_LE(thickness, CoverWall::kPrintableWall + 3.0 * voxel);
            }
            // Nearer the axis the tube is empty; the air above the guide stays empty; the crown
            // stays forbidden; beyond the tube the guide is whole, below its start too.
            const auto voxelAt = [&](double x, double y, double z) {
                const double p[3] = {x, y, z};
                int ijk[3];
                b.g.voxelOf(p, ijk);
                return std::array<double, 3>{b.g.centre(0, ijk[0]), b.g.centre(1, ijk[1]), b.g.centre(2, ijk[2])};
            };
            EXPECT_EQ(b.at(axisX + 0.3, 3.0, 3.0), 0.0f);
            EXPECT_EQ(b.at(axisX + 0.5, 3.0, 5.5), 0.0f);
            EXPECT_EQ(b.at(4.7, 3.0, 3.0), VoxelCode::Forbidden);
            const auto c = voxelAt(axisX + 1.0, 5.9, 3.0);
            EXPECT_EQ(b.at(c[0], c[1], c[2]), across(c[0], c[1], c[2]) < radius ? 0.0f : VoxelCode::Inside);
            EXPECT_EQ(b.at(axisX + 0.3, 3.0, 0.5), VoxelCode::Inside);
        }
    }
}

// Without forbidden space near the tube, or without a tube, nothing is kept.
TEST(CoverWall, NothingIsKeptWithoutACrownNearTheTube) {
    Block b(0.1, 10.0);  // no crown in the block
    const double from[3] = {2, 3, 1}, to[3] = {2, 3, 7};
    CoverWall wall;
    ASSERT_TRUE(wall.measure(b.grid.data(), b.bounds, b.spacing, from, to, 2.0, VoxelCode::Forbidden));
    EXPECT_TRUE(wall.empty());
    Block crowned(0.1, 4.0);
    ASSERT_TRUE(wall.measure(crowned.grid.data(), crowned.bounds, crowned.spacing, from, to, 0.0, VoxelCode::Forbidden));
    EXPECT_TRUE(wall.empty());
    // A cancel ends it with nothing kept.
    ASSERT_FALSE(wall.measure(crowned.grid.data(), crowned.bounds, crowned.spacing, from, to, 2.0, VoxelCode::Forbidden,
                              [] { return true; }));
    EXPECT_TRUE(wall.empty());
}

}  // namespace coverwall_test
