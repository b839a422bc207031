/*
 * Builds float grids with known contents, recomputes the blurs and column fills in a plain form to
 * compare results with, and measures meshes. Shapes are painted into a GridBuffer through its
 * geometry, while the reference filters work in place on bare vectors laid out with x fastest,
 * then y, then z. The column fills share one helper that turns a scan step into a voxel, so a
 * single loop serves both directions. The mesh helpers run VTK filters or, for distances, visit
 * the triangles one by one.
 */
#include "tests/support/volume/FilterFixtures.h"

#include <vtkCellArray.h>
#include <vtkFeatureEdges.h>
#include <vtkMassProperties.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkSphereSource.h>
#include <vtkTriangle.h>
#include <vtkTriangleFilter.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <stdexcept>

namespace mx::test {

GridBuffer::GridBuffer(const double bounds[6], const double spacing[3], float fill)
    : GridBuffer(GridGeometry(bounds, spacing), fill) {}

GridBuffer::GridBuffer(const GridGeometry& g, float fill) : g_(g), count_(g.voxelCount()) {
    // Asks for at least one float because malloc(0) may return null, which the next line would
    // take for a failed allocation. The memory must come from malloc to match the free() in the
    // destructor and in whoever takes the buffer over.
    data_ = static_cast<float*>(std::malloc(sizeof(float) * size_t(std::max<int64_t>(count_, 1))));
    if (!data_) throw std::bad_alloc();
    std::fill_n(data_, count_, fill);
}

GridBuffer::~GridBuffer() { std::free(data_); }

// Clearing the pointer keeps the destructor from freeing memory that now belongs to the caller.
// count() keeps its value, so at() and values() must not be used afterwards.
float* GridBuffer::release() {
    float* d = data_;
    data_ = nullptr;
    return d;
}

GridGeometry geometryOfDims(int nx, int ny, int nz, double spacing) {
    const double b[6] = {0, nx * spacing, 0, ny * spacing, 0, nz * spacing};
    const double s[3] = {spacing, spacing, spacing};
    GridGeometry g(b, s);
    // Guard against a dimension rounding up past the intent.
    if (g.dim(0) != nx || g.dim(1) != ny || g.dim(2) != nz) {
        // Ends each axis half a voxel short, at 2.85 instead of 3.0 for 10 voxels of 0.3, so a
        // tiny error in the division cannot tip the count over to 11. The bounds then differ from
        // n * spacing, so read them from the geometry instead of recomputing them.
        const double b2[6] = {0, (nx - 0.5) * spacing, 0, (ny - 0.5) * spacing, 0, (nz - 0.5) * spacing};
        g = GridGeometry(b2, s);
    }
    return g;
}

void fillWhere(GridBuffer& grid, const std::function<bool(double, double, double)>& inside, float value) {
    const GridGeometry& g = grid.geometry();
    for (int k = 0; k < g.dim(2); ++k)
        for (int j = 0; j < g.dim(1); ++j)
            for (int i = 0; i < g.dim(0); ++i)
                if (inside(g.centre(0, i), g.centre(1, j), g.centre(2, k))) grid.at(i, j, k) = value;
}

void fillBall(GridBuffer& grid, const std::array<double, 3>& c, double radius, float value) {
    // Only voxel centres are tested, with the surface itself included. A ball that is small
    // against the spacing can miss every centre and mark nothing.
    fillWhere(
        grid,
        [&](double x, double y, double z) {
            const double dx = x - c[0], dy = y - c[1], dz = z - c[2];
            return dx * dx + dy * dy + dz * dz <= radius * radius;
        },
        value);
}

bool Mushroom::inStem(double x, double y, double z) const {
    const double dx = x - cx, dy = y - cy;
    // The upper end is open because z == capBottom belongs to the cap. No point is in both parts,
    // so their volumes can simply be added.
    return z >= stemBottom && z < capBottom && dx * dx + dy * dy <= stemRadius * stemRadius;
}

bool Mushroom::inCap(double x, double y, double z) const {
    const double dx = x - cx, dy = y - cy;
    return z >= capBottom && z <= capTop && dx * dx + dy * dy <= capRadius * capRadius;
}

namespace {
// One pass along a line, read from `in` and written to `out` with the given strides.
void referenceLine(const float* in, float* out, ptrdiff_t stride, int n, int r, bool guide, bool zPass) {
    // The window holds w samples, and indices past either end repeat the edge sample. With r = 1
    // the first sum is v(0) + v(0) + v(1). The line needs at least one sample.
    const int w = 2 * r + 1;
    const float limit = static_cast<float>(w) * 2000.0f;
    auto v = [&](int p) { return in[ptrdiff_t(p) * stride]; };
    int S = 0;
    // The sum is an int that is truncated after every addition, so fractions are lost step by step
    // and the order of additions affects the result. Summing in float and rounding once would give
    // other values.
    for (int t = -r; t <= r; ++t) S = static_cast<int>(static_cast<float>(S) + v(std::clamp(t, 0, n - 1)));
    for (int p = 0; p < n; ++p) {
        float result = static_cast<float>(S / w);
        // In guide mode a window whose sum reaches the limit keeps its centre value instead of the
        // mean. With r = 1 the limit is 6000: three samples of 2000 stay 2000, while 0, 2000, 2000
        // sum to 4000 and give 4000 / 3 = 1333 by integer division.
        if (guide && !(limit > static_cast<float>(S))) {
            result = v(p);
            if (zPass && result >= 10000.0f) result = 0.0f;
        }
        out[ptrdiff_t(p) * stride] = result;
        // Slides the window by adding the sample that enters and subtracting the one that leaves.
        // The leaving sample lies behind p, so `in` and `out` must be different buffers.
        const float diff = v(std::min(p + r + 1, n - 1)) - v(std::max(p - r, 0));
        S = static_cast<int>(static_cast<float>(S) + diff);
    }
}
}  // namespace

void referenceBoxBlur(std::vector<float>& grid, int nx, int ny, int nz, int radius, bool guide) {
    std::vector<float> tmp(grid.size());
    const ptrdiff_t sx = 1, sy = nx, sz = ptrdiff_t(nx) * ny;
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            referenceLine(grid.data() + j * sy + k * sz, tmp.data() + j * sy + k * sz, sx, nx, radius, guide, false);
    for (int k = 0; k < nz; ++k)
        for (int i = 0; i < nx; ++i)
            referenceLine(tmp.data() + i + k * sz, grid.data() + i + k * sz, sy, ny, radius, guide, false);
    // Only this last pass clears kept values of 10000 and above. Doing so earlier would remove
    // them from the sums of the passes that follow.
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            referenceLine(grid.data() + i + j * sy, tmp.data() + i + j * sy, sz, nz, radius, guide, true);
    grid = tmp;
}

namespace {
size_t voxelAt(int x, int y, int step, int nx, int ny, int nz, bool reverse) {
    // Step 0 is the top layer, z = nz - 1, or the bottom layer with reverse.
    const int z = reverse ? step : nz - 1 - step;
    return (size_t(z) * size_t(ny) + size_t(y)) * size_t(nx) + size_t(x);
}
}  // namespace

void referenceUndercutFill(std::vector<float>& grid, int nx, int ny, int nz, double spacingZ, float inValue,
                           bool reverse) {
    // The number of layers covering at least 1 mm: a spacing of 0.4 gives 2.5, rounded up to 3.
    const int t = static_cast<int>(std::ceil(1.0 / spacingZ));
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            bool found = false;
            for (int j = 0; j < nz; ++j) {
                float& v = grid[voxelAt(x, y, j, nx, ny, nz, reverse)];
                if (v == inValue) found = true;
                // From the first hit on, the column is overwritten, and its last t steps become 0.
                // With nz = 10 and t = 3, steps up to 6 are filled and 7 to 9 cleared, even if the
                // hit itself is at step 8. A column without a hit is left as it was.
                if (found) v = j < nz - t ? inValue : 0.0f;
            }
        }
}

void referenceUndercutFreeColumns(std::vector<float>& grid, int nx, int ny, int nz, double spacingX, double spacingZ,
                                  bool reverse) {
    std::vector<int> D(size_t(nx) * size_t(ny));
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            // A column with no positive voxel counts as reaching the last step. All depths are
            // taken before any mark is written, so marks in one column cannot affect the test in
            // its neighbours.
            int d = nz - 1;
            for (int j = 0; j < nz; ++j)
                if (grid[voxelAt(x, y, j, nx, ny, nz, reverse)] > 0.0f) {
                    d = j;
                    break;
                }
            D[size_t(y) * size_t(nx) + size_t(x)] = d;
        }
    auto depth = [&](int x, int y) { return D[size_t(y) * size_t(nx) + size_t(x)]; };
    // Both are truncated: a spacing of 0.3 gives d1 = 3 and d05 = 1.
    const int d1 = static_cast<int>(1.0 / spacingX), d05 = static_cast<int>(0.5 / spacingX);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            // M is the highest value of the current rise, P the step where it first appeared and c
            // the length of its plateau. A peak is judged only when the values drop, so one that
            // lasts to the end of the column gets no mark.
            float M = 0.0f;
            int c = 0, P = 0;
            for (int j = 0; j < nz; ++j) {
                const float v = grid[voxelAt(x, y, j, nx, ny, nz, reverse)];
                if (v > M) {
                    M = v;
                    P = j;
                    c = 1;
                } else if (M > 0 && v == M) {
                    ++c;
                } else if (M > 0 && v < M) {
                    bool accept = M > 250.0f;
                    if (!accept) {
                        // A peak of 250 or less counts only if all four neighbouring columns,
                        // clamped to the grid, have their first hit no more than d1 steps beyond
                        // j.
                        accept = depth(std::max(x - d05, 0), y) - j <= d1 && depth(std::min(x + d05, nx - 1), y) - j <= d1 &&
                                 depth(x, std::max(y - d05, 0)) - j <= d1 && depth(x, std::min(y + d05, ny - 1)) - j <= d1;
                    }
                    if (accept) {
                        // Marks the middle of the plateau. For 0, 300, 500, 500, 0 the drop comes
                        // at step 4 with P = 2 and c = 2, so step 3 is marked.
                        grid[voxelAt(x, y, P + c / 2, nx, ny, nz, reverse)] = 2000.0f;
                        break;
                    }
                    M = 0.0f;
                }
            }
        }
    const int t = static_cast<int>(std::ceil(2.0 / spacingZ));
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            bool found = false;
            for (int j = 0; j < nz; ++j) {
                float& v = grid[voxelAt(x, y, j, nx, ny, nz, reverse)];
                if (found) {
                    // With spacingZ = 0.4, t is 5; for nz = 20, step 15 is still filled and 16 to
                    // 19 are cleared. The mark itself is kept wherever it lies.
                    v = j > nz - t ? 0.0f : 2000.0f;
                } else if (v == 2000.0f) {
                    found = true;
                } else {
                    // Clears what lies before the mark, and the whole column if it holds no 2000.
                    v = 0.0f;
                }
            }
        }
}

std::vector<float> randomCodes(int64_t count, uint32_t seed) {
    // A fixed seed repeats the same grid within one standard library. The distributions are not
    // specified bit for bit, so another library may produce other values.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_real_distribution<float> frac(0.0f, 3000.0f);
    std::vector<float> v(static_cast<size_t>(count));
    for (float& x : v) {
        switch (kind(rng)) {
            case 0: case 1: case 2: x = 0.0f; break;
            case 3: case 4: case 5: x = 2000.0f; break;
            case 6: x = 2001.0f; break;
            case 7: x = 100000.0f; break;
            case 8: x = 10000.0f; break;
            default: x = frac(rng); break;
        }
    }
    return v;
}

double meshVolume(vtkPolyData* mesh) {
    // The volume is meaningful only for a closed triangle mesh with consistent winding.
    vtkNew<vtkMassProperties> mass;
    mass->SetInputData(mesh);
    mass->Update();
    return mass->GetVolume();
}

double meshArea(vtkPolyData* mesh) {
    vtkNew<vtkMassProperties> mass;
    mass->SetInputData(mesh);
    mass->Update();
    return mass->GetSurfaceArea();
}

int64_t openEdges(vtkPolyData* mesh) {
    vtkNew<vtkFeatureEdges> edges;
    edges->SetInputData(mesh);
    edges->BoundaryEdgesOn();
    edges->NonManifoldEdgesOn();
    // Feature edges are on by default and would count sharp creases of a closed mesh. Edges are
    // matched by point id, so coincident but unmerged points show up as open.
    edges->FeatureEdgesOff();
    edges->ManifoldEdgesOff();
    edges->Update();
    return edges->GetOutput()->GetNumberOfCells();
}

vtkSmartPointer<vtkPolyData> sphereMesh(const std::array<double, 3>& c, double radius, int resolution) {
    vtkNew<vtkSphereSource> sphere;
    sphere->SetCenter(c[0], c[1], c[2]);
    sphere->SetRadius(radius);
    sphere->SetThetaResolution(resolution);
    sphere->SetPhiResolution(resolution);
    vtkNew<vtkTriangleFilter> tri;
    tri->SetInputConnection(sphere->GetOutputPort());
    tri->Update();
    // The smart pointer takes its own reference, which keeps the mesh alive when the filter is
    // destroyed on return.
    vtkSmartPointer<vtkPolyData> mesh = tri->GetOutput();
    return mesh;
}

double bruteForceDistance(vtkPolyData* mesh, const double point[3]) {
    // Remains infinity if the mesh has no triangles, since cells of another size are skipped.
    double best = std::numeric_limits<double>::infinity();
    vtkNew<vtkTriangle> triangle;
    double closest[3], pcoords[3], weights[3], dist2;
    int subId;
    const vtkIdType nCells = mesh->GetNumberOfCells();
    for (vtkIdType c = 0; c < nCells; ++c) {
        vtkIdType npts;
        const vtkIdType* ids;
        mesh->GetCellPoints(c, npts, ids);
        if (npts != 3) continue;
        double p[3];
        for (int i = 0; i < 3; ++i) {
            mesh->GetPoint(ids[i], p);
            triangle->GetPoints()->SetPoint(i, p);
        }
        triangle->EvaluatePosition(point, closest, subId, pcoords, dist2, weights);
        best = std::min(best, std::sqrt(dist2));
    }
    return best;
}

}  // namespace mx::test
