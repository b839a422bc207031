#pragma once
// The rasterising pipeline behind the toolkit's rasterise methods (mesh -> stencil -> inside-value
// image -> written or combined into the caller's grid), with the choice between running it over
// the whole grid and over the sub-extent a small mesh can reach. Not part of the toolkit's
// interface; tests use it to compare both ways voxel for voxel. Qt-free.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "plugin/volume/MXVolumeContext.h"
#include "plugin/volume/MXVoxelGrid.h"

class vtkPolyData;

namespace mx {

enum class RasterisePath {
    Automatic,  // the sub-extent whenever the mode allows it and it is smaller than the grid
    WholeGrid,  // the pipeline over the whole grid
    SubExtent,  // the pipeline over the voxels the mesh's bounds can reach (when the mode allows it)
    Slabs,      // the pipeline over slabs of planes of the sub-extent (when the mode allows it) or
                // of the whole grid, on several threads; Automatic takes it for large grids
};

// The voxel count from which Automatic rasterises in slabs on several threads.
inline constexpr int64_t kRasteriseSlabVoxels = int64_t(32) * 1024 * 1024;

struct RasteriseFlags {
    int booleanUnion = 0;
    int booleanDifference = 0;
    int booleanToIntersection = 0;
    int reverseDifference = 0;
};

// Rasterises the mesh into the grid with the given inside value and combine flags. Returns false
// when a cancel flag of the context stopped it (the grid may then be partly written). The cancel
// flags are polled between the stages and once per plane of every long loop; `onPoll`, when set,
// runs just before each poll, from the thread that polls (the stencil filter's pieces poll
// concurrently, so it must be safe to call from several threads).
bool rasterisePolyData(const MXVolumeContext& context, float* data, vtkPolyData* mesh, const double bounds[6],
                       const double spacing[3], double inVal, RasteriseFlags flags,
                       RasterisePath path = RasterisePath::Automatic, const std::function<void()>& onPoll = {});

namespace raster_detail {

// Grid dimensions by the grid's expression, or nothing when an axis has no voxels or the
// dimension is not a finite 32-bit count.
std::optional<std::array<int, 3>> gridDims(const double bounds[6], const double spacing[3]);

// The voxel index box [lo, hi] on every axis whose centres the mesh's bounds can reach (padded by
// two voxels on each side and clipped to the grid), or nothing when it holds no voxel.
std::optional<std::array<int, 6>> meshSubExtent(const double meshBounds[6], const double bounds[6],
                                                const double spacing[3], const std::array<int, 3>& dims);

// printf-style formatting for log lines.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace raster_detail

}  // namespace mx
