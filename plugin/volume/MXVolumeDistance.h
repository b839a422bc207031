#pragma once
// The Euclidean distance transform of a voxel grid's seed voxels: for every voxel, the squared
// distance (mm^2, the grid's spacing on each axis) from its centre to the nearest seed voxel's
// centre, and optionally which seed that is. Exact (the separable lower-envelope method: along x,
// then y, then z), the lines of each pass spread over the toolkit's workers; the result does not
// depend on the thread count. Qt-free.
#include <cstdint>
#include <functional>
#include <vector>

#include "plugin/volume/MXVoxelGrid.h"

namespace mx {

struct SeedDistances {
    std::vector<float> squared;    // mm^2; infinity where the grid holds no seed at all
    std::vector<int32_t> nearest;  // the nearest seed's voxel index; -1 where none (only when asked)
};

// Seeds are the voxels whose byte in `seeds` (one per voxel, the grid's order) is not 0. With
// `withNearest` the nearest seeds are kept too. False when `cancelled` stopped it or the grid holds
// 2^31 voxels or more (the result is then empty).
bool distanceToSeeds(const std::vector<uint8_t>& seeds, const GridGeometry& grid, bool withNearest,
                     SeedDistances& out, const std::function<bool()>& cancelled = {});

}  // namespace mx
