// Fills of the volume toolkit along z: the undercut fill of a rasterised surface, the vertex marks
// of a patient surface and the undercut-free rasteriser that builds a filled surface straight from
// a mesh's vertices.
//
// Columns (the nz voxels of one x, y) are independent of each other. They are processed a whole x
// row at a time, so that each step of the scan reads one contiguous row of a slice, and the rows
// are spread over the toolkit's worker threads; each column sees exactly the steps of a column-by-column scan.
#include <vtkCellArray.h>
#include <vtkIdList.h>
#include <vtkMath.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <vector>

#include "platform/Log.h"
#include "plugin/volume/MXVolumeFiltersInternal.h"
#include "plugin/volume/MXVolumeParallel.h"
#include "plugin/volume/MXVolumeToolkit.h"

namespace mx {

namespace {

using volume_detail::format;

// Slice read at step j of a column scan: from the top slice down, or from slice 0 up.
inline int sliceAtStep(int j, int nz, bool reverse) { return reverse ? j : nz - 1 - j; }

// Runs fn(y, worker) for the columns of every x row (one y, all z) on the worker threads, polling
// the cancel predicate before each row. Returns false when a cancel request stopped it.
template <typename Cancel, typename Fn>
bool forEachRowOfColumns(int ny, int workers, const Cancel& cancelled, Fn&& fn) {
    std::atomic<bool> stopped{false};
    volumeParallelFor(0, ny, 1, workers, [&](int64_t y0, int64_t y1, int worker) {
        for (int64_t y = y0; y < y1; ++y) {
            if (stopped.load(std::memory_order_relaxed)) return;
            if (cancelled()) {
                stopped.store(true, std::memory_order_relaxed);
                return;
            }
            fn(int(y), worker);
        }
    });
    return !stopped.load();
}

// Writes 2000 into the voxel of every vertex that lies inside the grid.
void markVertices(float* data, vtkPolyData* polyData, const GridGeometry& g) {
    if (!polyData || !polyData->GetPoints()) return;
    const vtkIdType n = polyData->GetNumberOfPoints();
    double p[3];
    int ijk[3];
    for (vtkIdType i = 0; i < n; ++i) {
        polyData->GetPoint(i, p);
        if (g.voxelOf(p, ijk)) data[g.index(ijk[0], ijk[1], ijk[2])] = 2000.0f;
    }
}

// The voxels of every point of the mesh's polygons (each polygon as a fan of triangles), sampled on
// a barycentric lattice of at most `step` between neighbours.
void markPolygons(float* data, vtkPolyData* polyData, const GridGeometry& g, double step) {
    if (!polyData || !polyData->GetPoints()) return;
    vtkCellArray* polys = polyData->GetPolys();
    if (!polys || polys->GetNumberOfCells() == 0) return markVertices(data, polyData, g);
    auto mark = [&](const double p[3]) {
        int ijk[3];
        if (g.voxelOf(p, ijk)) data[g.index(ijk[0], ijk[1], ijk[2])] = 2000.0f;
    };
    vtkNew<vtkIdList> ids;
    for (polys->InitTraversal(); polys->GetNextCell(ids);) {
        const vtkIdType n = ids->GetNumberOfIds();
        double a[3], b[3], c[3];
        if (n < 3) {
            for (vtkIdType k = 0; k < n; ++k) {
                polyData->GetPoint(ids->GetId(k), a);
                mark(a);
            }
            continue;
        }
        polyData->GetPoint(ids->GetId(0), a);
        for (vtkIdType k = 1; k + 1 < n; ++k) {
            polyData->GetPoint(ids->GetId(k), b);
            polyData->GetPoint(ids->GetId(k + 1), c);
            const double longest = std::sqrt(std::max({vtkMath::Distance2BetweenPoints(a, b),
                                                       vtkMath::Distance2BetweenPoints(b, c),
                                                       vtkMath::Distance2BetweenPoints(c, a)}));
            const int parts = std::max(1, int(std::ceil(longest / step)));
            for (int i = 0; i <= parts; ++i)
                for (int j = 0; i + j <= parts; ++j) {
                    const double u = double(i) / parts, v = double(j) / parts;
                    const double p[3] = {a[0] + u * (b[0] - a[0]) + v * (c[0] - a[0]),
                                         a[1] + u * (b[1] - a[1]) + v * (c[1] - a[1]),
                                         a[2] + u * (b[2] - a[2]) + v * (c[2] - a[2])};
                    mark(p);
                }
        }
    }
    // Points that no polygon uses (a point cloud's) keep their marks.
    markVertices(data, polyData, g);
}

}  // namespace

void MXVolumeToolkit::addPatientSurfaceToBlankVolumeData(float* data, vtkPolyData* polyData, const double bounds[6],
                                                         const double spacing[3]) {
    platform::log(format("Patient surface bounds 0:%f 1:%f 2:%f 3:%f 4:%f 5:%f", bounds[0], bounds[1], bounds[2],
                         bounds[3], bounds[4], bounds[5]));
    markPolygons(data, polyData, GridGeometry(bounds, spacing),
                 0.5 * std::min({spacing[0], spacing[1], spacing[2]}));
}

void MXVolumeToolkit::computeUndercutsInVolumeData(float* data, const double bounds[6], const double spacing[3],
                                                    float inValue) {
    platform::log("Start _computeUndercutsInVolumeData");
    if (!data) {
        platform::logError("No Volume Data");
        return;
    }
    const GridGeometry g(bounds, spacing);
    const int nx = g.dim(0), ny = g.dim(1), nz = g.dim(2);
    if (nx <= 0 || ny <= 0 || nz <= 0) return;
    const bool reverse = context_.reverseUndercutVolumeDataScan;
    const int64_t t = static_cast<int64_t>(std::ceil(1.0 / spacing[2]));
    const int64_t sliceSize = int64_t(nx) * ny;
    const int workers = volumeThreadCount();
    std::vector<std::vector<unsigned char>> foundRows(static_cast<size_t>(workers));

    forEachRowOfColumns(ny, workers, [this] { return cancelRequested(); }, [&](int y, int worker) {
        std::vector<unsigned char>& found = foundRows[size_t(worker)];
        found.assign(size_t(nx), 0);
        for (int j = 0; j < nz; ++j) {
            float* row = data + sliceAtStep(j, nz, reverse) * sliceSize + int64_t(y) * nx;
            const float fill = j < nz - t ? inValue : 0.0f;
            for (int x = 0; x < nx; ++x) {
                if (row[x] == inValue) found[size_t(x)] = 1;
                if (found[size_t(x)]) row[x] = fill;
            }
        }
    });
}

void MXVolumeToolkit::addPatientSurfacePointsToBlankVolumeData(float* data, vtkPolyData* polyData,
                                                                const double bounds[6], const double spacing[3]) {
    platform::log(format("Patient surface bounds 0:%f 1:%f 2:%f 3:%f 4:%f 5:%f", bounds[0], bounds[1], bounds[2],
                         bounds[3], bounds[4], bounds[5]));
    markVertices(data, polyData, GridGeometry(bounds, spacing));
}

void MXVolumeToolkit::addPatientSurfaceWithoutUndercutsToBlankVolumeData3(float* data, vtkPolyData* polyData,
                                                                           const double bounds[6],
                                                                           const double spacing[3]) {
    assert(spacing[2] >= 0.1 && "Maxillon : Spacing too low (under 0.1)");
    const GridGeometry g(bounds, spacing);
    const int nx = g.dim(0), ny = g.dim(1), nz = g.dim(2);
    platform::log(format("Model bounds 0:%f 1:%f 2:%f 3:%f 4:%f 5:%f", bounds[0], bounds[1], bounds[2], bounds[3],
                         bounds[4], bounds[5]));
    if (nx <= 0 || ny <= 0 || nz <= 0) return;

    markVertices(data, polyData, g);
    fastBlurBoxVolumeData(data, bounds, spacing, 1);
    if (cancelRequested()) return;

    const float threshold = 250.0f;
    platform::log(format("Calc Threshold:%f", double(threshold)));
    const bool reverse = context_.reverseUndercutVolumeDataScan;
    const int64_t sliceSize = int64_t(nx) * ny;
    auto cancelled = [this] { return cancelRequested(); };
    const int workers = volumeThreadCount();

    // First-hit depths: the step of the first non-empty voxel of every column, or nz - 1.
    std::vector<int> depth(size_t(sliceSize), nz - 1);
    if (!forEachRowOfColumns(ny, workers, cancelled, [&](int y, int) {
            int* D = depth.data() + int64_t(y) * nx;
            int pending = nx;
            for (int j = 0; j < nz && pending > 0; ++j) {
                const float* row = data + sliceAtStep(j, nz, reverse) * sliceSize + int64_t(y) * nx;
                for (int x = 0; x < nx; ++x) {
                    if (D[x] == nz - 1 && row[x] > 0.0f && j < nz - 1) {
                        D[x] = j;
                        --pending;
                    }
                }
            }
        }))
        return;

    // Surface marks: the middle of the first accepted peak plateau of every column.
    const int d1 = static_cast<int>(1.0 / spacing[0]);
    const int d05 = static_cast<int>(0.5 / spacing[0]);
    struct ColumnScan {
        float peak = 0.0f;  // M
        int plateau = 0;    // c
        int peakStep = 0;   // P
        bool open = true;   // the column has not ended yet
    };
    std::vector<std::vector<ColumnScan>> scans(static_cast<size_t>(workers));
    if (!forEachRowOfColumns(ny, workers, cancelled, [&](int y, int worker) {
            std::vector<ColumnScan>& scan = scans[size_t(worker)];
            scan.assign(size_t(nx), ColumnScan{});
            const int* Dm = depth.data() + int64_t(std::max(y - d05, 0)) * nx;
            const int* Dp = depth.data() + int64_t(std::min(y + d05, ny - 1)) * nx;
            const int* D0 = depth.data() + int64_t(y) * nx;
            int open = nx;
            for (int j = 0; j < nz && open > 0; ++j) {
                const float* row = data + sliceAtStep(j, nz, reverse) * sliceSize + int64_t(y) * nx;
                for (int x = 0; x < nx; ++x) {
                    ColumnScan& s = scan[size_t(x)];
                    if (!s.open) continue;
                    const float v = row[x];
                    if (v > s.peak) {
                        s.peak = v;
                        s.peakStep = j;
                        s.plateau = 1;
                        continue;
                    }
                    if (!(s.peak > 0.0f)) continue;
                    if (v == s.peak) {
                        ++s.plateau;
                        continue;
                    }
                    if (!(v < s.peak)) continue;
                    bool accept = s.peak > threshold;
                    if (!accept) {
                        accept = D0[std::max(x - d05, 0)] - j <= d1 && D0[std::min(x + d05, nx - 1)] - j <= d1 &&
                                 Dm[x] - j <= d1 && Dp[x] - j <= d1;
                    }
                    if (accept) {
                        const int step = s.peakStep + s.plateau / 2;
                        data[sliceAtStep(step, nz, reverse) * sliceSize + int64_t(y) * nx + x] = 2000.0f;
                        s.open = false;
                        --open;
                    } else {
                        s.peak = 0.0f;
                    }
                }
            }
        }))
        return;
    depth.clear();
    depth.shrink_to_fit();

    // Fill from the surface mark to 2 mm before the far end of the column.
    const int64_t t = static_cast<int64_t>(std::ceil(2.0 / spacing[2]));
    std::vector<std::vector<unsigned char>> foundRows(static_cast<size_t>(workers));
    forEachRowOfColumns(ny, workers, cancelled, [&](int y, int worker) {
        std::vector<unsigned char>& found = foundRows[size_t(worker)];
        found.assign(size_t(nx), 0);
        for (int j = 0; j < nz; ++j) {
            float* row = data + sliceAtStep(j, nz, reverse) * sliceSize + int64_t(y) * nx;
            const float after = j > nz - t ? 0.0f : 2000.0f;
            for (int x = 0; x < nx; ++x) {
                if (found[size_t(x)]) {
                    row[x] = after;
                } else if (row[x] == 2000.0f) {
                    found[size_t(x)] = 1;
                } else {
                    row[x] = 0.0f;
                }
            }
        }
    });
}

}  // namespace mx
