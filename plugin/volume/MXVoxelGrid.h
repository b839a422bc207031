#pragma once
// Geometry of a voxel grid. A grid is a headerless buffer of 32-bit floats, x fastest, then y,
// then z; its bounds (xmin, xmax, ymin, ymax, zmin, zmax, mm) and spacing (mm per axis) travel
// beside it with every call. Every operation derives the dimensions from bounds and spacing with
// the same expression, so all of them agree on one grid. Qt-free.
#include <array>
#include <cmath>
#include <cstdint>

namespace mx {

struct GridGeometry {
    std::array<double, 6> bounds{};   // xmin, xmax, ymin, ymax, zmin, zmax
    std::array<double, 3> spacing{};  // voxel size along x, y, z

    GridGeometry() = default;
    GridGeometry(const double b[6], const double s[3]) {
        for (int i = 0; i < 6; ++i) bounds[i] = b[i];
        for (int i = 0; i < 3; ++i) spacing[i] = s[i];
    }

    // n_a = ceil((max_a - min_a) / spacing_a), in double precision, then a 32-bit integer.
    int dim(int axis) const {
        return static_cast<int>(std::ceil((bounds[2 * axis + 1] - bounds[2 * axis]) / spacing[axis]));
    }
    std::array<int, 3> dims() const { return {dim(0), dim(1), dim(2)}; }
    // Voxel count as a 64-bit integer (callers check it against the budget before allocating).
    int64_t voxelCount() const { return int64_t(dim(0)) * int64_t(dim(1)) * int64_t(dim(2)); }

    // Index of voxel (i, j, k) in the buffer.
    int64_t index(int i, int j, int k) const {
        return int64_t(i) + int64_t(dim(0)) * (int64_t(j) + int64_t(dim(1)) * int64_t(k));
    }
    // Centre of voxel index i along an axis.
    double centre(int axis, int i) const { return bounds[2 * axis] + (i + 0.5) * spacing[axis]; }
    // Image origin used whenever a whole grid is handed to VTK: the centre of voxel (0, 0, 0).
    std::array<double, 3> imageOrigin() const {
        return {bounds[0] + spacing[0] / 2, bounds[2] + spacing[1] / 2, bounds[4] + spacing[2] / 2};
    }
    // Voxel addressed by a point: floor((p_a - min_a) / spacing_a); false when outside the grid.
    bool voxelOf(const double p[3], int ijk[3]) const {
        for (int a = 0; a < 3; ++a) {
            const double v = std::floor((p[a] - bounds[2 * a]) / spacing[a]);
            if (!(v >= 0 && v <= dim(a) - 1)) return false;
            ijk[a] = static_cast<int>(v);
        }
        return true;
    }
};

}  // namespace mx
