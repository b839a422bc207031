/*
 * Saves the values of guide voxels that lie both near forbidden space and within reach of a tube,
 * so that they can be written back after the tube is cut. measure works on a box around the tube,
 * takes distances from the forbidden voxels in it and fills kept_ with index and value pairs;
 * restore writes these back. So measure must run before the cut and restore after it, on a grid of
 * the same layout.
 */
#include "plugin/guide/logic/CoverWall.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "plugin/volume/MXVolumeContext.h"
#include "plugin/volume/MXVolumeDistance.h"
#include "plugin/volume/MXVoxelGrid.h"

namespace mx::guide {

namespace {

bool isGuide(float value) { return value > 0.0f && value <= float(VoxelCode::Inside); }

}  // namespace

bool CoverWall::measure(const float* grid, const double bounds[6], const double spacing[3], const double from[3],
                        const double to[3], double radius, float forbidden, const std::function<bool()>& cancelled) {
    kept_.clear();
    const GridGeometry g(bounds, spacing);
    // Nothing to measure counts as success with nothing kept; the negated test also catches a NaN
    // radius.
    if (!grid || g.dim(0) <= 0 || g.dim(1) <= 0 || g.dim(2) <= 0 || !(radius > 0.0)) return true;
    const double h = std::max({spacing[0], spacing[1], spacing[2]});
    // With 0.2 mm voxels this is 0.5 + 0.4 = 0.9 mm.
    const double wall = kPrintableWall + 2.0 * h;

    // The tube's box, and that box grown by the wall for the forbidden voxels that near it.
    int first[3], n[3];
    bool seeded = false;
    for (int a = 0; a < 3; ++a) {
        const double mn = std::min(from[a], to[a]) - radius - wall, mx = std::max(from[a], to[a]) + radius + wall;
        first[a] = std::max(0, int(std::floor((mn - bounds[2 * a]) / spacing[a])));
        const int last = std::min(g.dim(a) - 1, int(std::ceil((mx - bounds[2 * a]) / spacing[a])));
        if (first[a] > last) return true;
        n[a] = last - first[a] + 1;
    }
    // The box as a grid of its own (its voxels' centres are the grid's, shifted).
    const double boxBounds[6] = {0, (n[0] - 0.5) * spacing[0], 0, (n[1] - 0.5) * spacing[1], 0, (n[2] - 0.5) * spacing[2]};
    const GridGeometry box(boxBounds, spacing);
    const size_t count = size_t(box.voxelCount());
    // Box number to grid index, x running fastest: in a 10 x 5 x 4 box, 67 is i = 7, j = 1, k = 1.
    const auto gridIndex = [&](size_t b) {
        const int i = int(b % size_t(n[0])), j = int((b / size_t(n[0])) % size_t(n[1])), k = int(b / (size_t(n[0]) * size_t(n[1])));
        return g.index(first[0] + i, first[1] + j, first[2] + k);
    };
    std::vector<uint8_t> seeds(count);
    for (size_t b = 0; b < count; ++b) {
        seeds[b] = grid[gridIndex(b)] == forbidden ? 1 : 0;
        seeded = seeded || seeds[b];
    }
    if (!seeded) return true;
    SeedDistances distances;
    // A stop by the caller gives false; any other failure gives true, with kept_ still empty.
    if (!distanceToSeeds(seeds, box, false, distances, cancelled)) return !(cancelled && cancelled());
    // Of them the voxels the tube's cut may reach (its mesh's facets and the voxels' centres within a
    // voxel of its side and ends).
    double axis[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // For a zero-length segment the axis stays zero, so along is 0 and across is the plain
    // distance from the point.
    for (double& c : axis) c /= length > 0.0 ? length : 1.0;
    const float within = float(wall * wall);
    for (size_t b = 0; b < count; ++b) {
        if (!(distances.squared[b] <= within)) continue;
        const int64_t index = gridIndex(b);
        if (!isGuide(grid[index])) continue;
        const int i = int(b % size_t(n[0])), j = int((b / size_t(n[0])) % size_t(n[1])), k = int(b / (size_t(n[0]) * size_t(n[1])));
        const double w[3] = {g.centre(0, first[0] + i) - from[0], g.centre(1, first[1] + j) - from[1], g.centre(2, first[2] + k) - from[2]};
        const double along = w[0] * axis[0] + w[1] * axis[1] + w[2] * axis[2];
        // On the axis, rounding can take the difference just below zero; its root would be NaN and
        // the voxel would be lost.
        const double across = std::sqrt(std::max(0.0, w[0] * w[0] + w[1] * w[1] + w[2] * w[2] - along * along));
        if (along >= -h && along <= length + h && across <= radius + h) kept_.emplace_back(index, grid[index]);
    }
    return true;
}

void CoverWall::restore(float* grid) const {
    for (const auto& [index, value] : kept_) grid[index] = value;
}

}  // namespace mx::guide
