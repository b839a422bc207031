#pragma once
// Shared fixtures of the grid filter, fill, extraction and distance tests: grids allocated the way
// callers allocate them, analytic shapes filled voxel by voxel, straightforward reference blurs,
// and mesh measurements.
#include <vtkSmartPointer.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "plugin/volume/MXVolumeContext.h"
#include "plugin/volume/MXVoxelGrid.h"

class vtkPolyData;

namespace mx::test {

// A grid buffer from the system allocator, as the toolkit's callers allocate it. release() hands
// it over (to an extractor called with freeData).
class GridBuffer {
public:
    GridBuffer(const double bounds[6], const double spacing[3], float fill = 0.0f);
    explicit GridBuffer(const GridGeometry& g, float fill = 0.0f);
    ~GridBuffer();
    GridBuffer(const GridBuffer&) = delete;
    GridBuffer& operator=(const GridBuffer&) = delete;

    float* data() { return data_; }
    const float* data() const { return data_; }
    float* release();
    int64_t count() const { return count_; }
    const GridGeometry& geometry() const { return g_; }
    const double* bounds() const { return g_.bounds.data(); }
    const double* spacing() const { return g_.spacing.data(); }
    float& at(int i, int j, int k) { return data_[g_.index(i, j, k)]; }
    float at(int i, int j, int k) const { return data_[g_.index(i, j, k)]; }
    std::vector<float> values() const { return std::vector<float>(data_, data_ + count_); }

private:
    GridGeometry g_;
    float* data_ = nullptr;
    int64_t count_ = 0;
};

// A geometry with the given dimensions at a uniform spacing, starting at the origin.
GridGeometry geometryOfDims(int nx, int ny, int nz, double spacing);

// Sets every voxel whose centre satisfies the predicate to `value`; leaves the others.
void fillWhere(GridBuffer& grid, const std::function<bool(double, double, double)>& inside, float value);
// A ball of the given centre and radius (mm).
void fillBall(GridBuffer& grid, const std::array<double, 3>& centre, double radius, float value);

// A mushroom standing along z: a cylinder stem (radius stemRadius, z from stemBottom to capBottom)
// under a cap (a flat cylinder of radius capRadius, z from capBottom to capTop), both around (cx, cy).
struct Mushroom {
    double cx, cy;
    double stemRadius, stemBottom;
    double capRadius, capBottom, capTop;
    bool inStem(double x, double y, double z) const;
    bool inCap(double x, double y, double z) const;
    bool contains(double x, double y, double z) const { return inStem(x, y, z) || inCap(x, y, z); }
};

// Straightforward box blurs, written line by line over a temporary grid exactly as the arithmetic
// is defined (x pass into the temporary grid, y pass back, z pass into the temporary grid, copy).
void referenceBoxBlur(std::vector<float>& grid, int nx, int ny, int nz, int radius, bool guide);

// Straightforward column-by-column fills along z (scan from the top down, or from the bottom up
// with reverse), in the order the fills are defined.
void referenceUndercutFill(std::vector<float>& grid, int nx, int ny, int nz, double spacingZ, float inValue,
                           bool reverse);
// Steps 7 to 9 of the undercut-free rasteriser on an already marked and blurred grid: first-hit
// depths, surface marks, fill.
void referenceUndercutFreeColumns(std::vector<float>& grid, int nx, int ny, int nz, double spacingX, double spacingZ,
                                  bool reverse);

// Random grid values: a mix of the value codes and fractional values.
std::vector<float> randomCodes(int64_t count, uint32_t seed);

// Mesh measurements.
double meshVolume(vtkPolyData* mesh);
double meshArea(vtkPolyData* mesh);
// Number of boundary and non-manifold edges: 0 for a closed surface.
int64_t openEdges(vtkPolyData* mesh);
// A triangulated sphere mesh.
vtkSmartPointer<vtkPolyData> sphereMesh(const std::array<double, 3>& centre, double radius, int resolution);
// The distance from a point to the nearest triangle of a mesh, by trying every triangle.
double bruteForceDistance(vtkPolyData* mesh, const double point[3]);

// A context with both cancel flags wired to atomics the test controls.
struct CancellableContext {
    std::atomic<bool> cancelGuide{false};
    std::atomic<bool> cancelUndercuts{false};
    MXVolumeContext context;
    CancellableContext() {
        context.cancelDrillGuide = &cancelGuide;
        context.cancelUndercuts = &cancelUndercuts;
    }
};

}  // namespace mx::test
