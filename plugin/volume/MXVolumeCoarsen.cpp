#include "plugin/volume/MXVolumeCoarsen.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_set>
#include <utility>

#include <vtkCellArray.h>
#include <vtkFlyingEdges3D.h>
#include <vtkFloatArray.h>
#include <vtkImageImport.h>
#include <vtkMarchingCubesTriangleCases.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include "plugin/volume/MXVolumeParallel.h"

namespace mx {

int64_t isoCrossingCount(const float* data, int nx, int ny, int nz, float iso) {
    if (!data || nx <= 0 || ny <= 0 || nz <= 0) return 0;
    const int64_t S = int64_t(nx) * ny;
    std::atomic<int64_t> total{0};
    volumeParallelFor(0, nz, 4, volumeThreadCount(), [&](int64_t k0, int64_t k1, int) {
        int64_t count = 0;
        for (int64_t k = k0; k < k1; ++k) {
            const float* slice = data + k * S;
            const float* above = k + 1 < nz ? slice + S : nullptr;
            for (int j = 0; j < ny; ++j) {
                const float* row = slice + int64_t(j) * nx;
                const float* next = j + 1 < ny ? row + nx : nullptr;
                for (int i = 0; i < nx; ++i) {
                    const bool in = row[i] >= iso;
                    if (i + 1 < nx) count += in != (row[i + 1] >= iso);
                    if (next) count += in != (next[i] >= iso);
                    if (above) count += in != (above[int64_t(j) * nx + i] >= iso);
                }
            }
        }
        total.fetch_add(count, std::memory_order_relaxed);
    });
    return total.load();
}

int coarseningFactor(int64_t crossings, int maxPoints) {
    if (maxPoints <= 0 || crossings <= 0) return 1;
    const int factor = static_cast<int>(std::floor(std::sqrt(double(crossings) / double(maxPoints))));
    return factor >= 2 ? factor : 1;
}

std::unique_ptr<float[]> coarsenGrid(const float* data, int nx, int ny, int nz, int factor, float iso, int& cx, int& cy,
                                     int& cz) {
    factor = std::max(factor, 1);
    cx = (nx + factor - 1) / factor;
    cy = (ny + factor - 1) / factor;
    cz = (nz + factor - 1) / factor;
    const int64_t count = int64_t(cx) * cy * cz;
    std::unique_ptr<float[]> coarse(new (std::nothrow) float[size_t(std::max<int64_t>(count, 1))]);
    if (!coarse || count <= 0) return coarse;
    const int64_t S = int64_t(nx) * ny;
    const int Cx = cx, Cy = cy, Cz = cz;
    float* out = coarse.get();
    const float below = std::nextafter(iso, -std::numeric_limits<float>::infinity());
    volumeParallelFor(0, cz, 1, volumeThreadCount(), [&](int64_t K0, int64_t K1, int) {
        for (int64_t K = K0; K < K1; ++K) {
            const int k0 = int(K) * factor, k1 = std::min(nz, k0 + factor);
            for (int J = 0; J < Cy; ++J) {
                const int j0 = J * factor, j1 = std::min(ny, j0 + factor);
                for (int I = 0; I < Cx; ++I) {
                    const int i0 = I * factor, i1 = std::min(nx, i0 + factor);
                    const bool border = I == 0 || J == 0 || K == 0 || I == Cx - 1 || J == Cy - 1 || K == Cz - 1;
                    double sum = 0.0;
                    float lowest = std::numeric_limits<float>::max();
                    for (int k = k0; k < k1; ++k)
                        for (int j = j0; j < j1; ++j) {
                            const float* row = data + int64_t(k) * S + int64_t(j) * nx;
                            for (int i = i0; i < i1; ++i) {
                                sum += row[i];
                                lowest = std::min(lowest, row[i]);
                            }
                        }
                    const int n = (k1 - k0) * (j1 - j0) * (i1 - i0);
                    float value = border ? lowest : float(sum / n);
                    if (value == iso) value = below;
                    out[(K * Cy + J) * Cx + I] = value;
                }
            }
        }
    });
    return coarse;
}

namespace {

// Planes k0 to k1 - 1 of everySecondVoxel's grid (cx x cy voxels each) written to `out`, plane k0
// first. Parallel over rows.
void everySecondVoxelPlanes(const float* data, int nx, int ny, int k0, int k1, float* out) {
    const int64_t S = int64_t(nx) * ny;
    const int X = (nx + 1) / 2, Y = (ny + 1) / 2;
    volumeParallelFor(0, int64_t(k1 - k0) * Y, 64, volumeThreadCount(), [&](int64_t r0, int64_t r1, int) {
        for (int64_t r = r0; r < r1; ++r) {
            const int64_t K = k0 + r / Y, J = r % Y;
            const float* row = data + 2 * K * S + 2 * J * nx;
            float* to = out + r * X;
            for (int I = 0; I < X; ++I) to[I] = row[2 * I];
        }
    });
}

}  // namespace

std::unique_ptr<float[]> everySecondVoxel(const float* data, int nx, int ny, int nz, int& cx, int& cy, int& cz) {
    cx = (nx + 1) / 2;
    cy = (ny + 1) / 2;
    cz = (nz + 1) / 2;
    const int64_t count = int64_t(cx) * cy * cz;
    std::unique_ptr<float[]> coarse(new (std::nothrow) float[size_t(std::max<int64_t>(count, 1))]);
    if (!coarse || count <= 0 || !data) return coarse;
    everySecondVoxelPlanes(data, nx, ny, 0, cz, coarse.get());
    return coarse;
}

bool triangleArrays(vtkPolyData* mesh, double room, std::vector<float>& xyz, std::vector<int64_t>& triangles) {
    xyz.clear();
    triangles.clear();
    if (!mesh) return false;
    vtkPoints* points = mesh->GetPoints();
    const vtkIdType pointCount = points ? points->GetNumberOfPoints() : 0;
    auto* from = points ? vtkFloatArray::SafeDownCast(points->GetData()) : nullptr;
    if (pointCount > 0 && (!from || from->GetNumberOfComponents() != 3)) return false;
    vtkCellArray* polys = mesh->GetPolys();
    const vtkIdType cellCount = polys ? polys->GetNumberOfCells() : 0;
    xyz.reserve(size_t(3 * (pointCount + int64_t(double(pointCount) * room) + 16)));
    triangles.reserve(size_t(3 * (cellCount + int64_t(double(cellCount) * room) + 16)));
    if (pointCount > 0) xyz.assign(from->GetPointer(0), from->GetPointer(0) + 3 * pointCount);
    if (cellCount == 0) return true;
    constexpr int64_t kGrain = 1 << 16;
    if (polys->IsHomogeneous() == 3) {
        // Triangles only (as the iso-surface filters give): their corners copied on the toolkit's
        // threads.
        triangles.resize(size_t(3 * cellCount));
        int64_t* to = triangles.data();
        auto copy = [&](auto* corners) {
            volumeParallelFor(0, 3 * cellCount, kGrain, volumeThreadCount(), [&](int64_t i0, int64_t i1, int) {
                for (int64_t i = i0; i < i1; ++i) to[i] = int64_t(corners[i]);
            });
        };
        if (polys->IsStorage64Bit())
            copy(polys->GetConnectivityArray64()->GetPointer(0));
        else
            copy(polys->GetConnectivityArray32()->GetPointer(0));
    } else {
        vtkIdType count = 0;
        const vtkIdType* ids = nullptr;
        for (polys->InitTraversal(); polys->GetNextCell(count, ids);)
            if (count == 3) triangles.insert(triangles.end(), ids, ids + 3);
    }
    return true;
}

bool everySecondVoxelSurface(const float* data, const int dims[3], const double origin[3], const double spacing[3],
                             float iso, int slabPlanes, double room, std::vector<float>& xyz,
                             std::vector<int64_t>& triangles) {
    xyz.clear();
    triangles.clear();
    const int nx = dims[0], ny = dims[1], nz = dims[2];
    const int cx = (nx + 1) / 2, cy = (ny + 1) / 2, cz = (nz + 1) / 2;
    if (!data || cx < 2 || cy < 2 || cz < 2) return false;
    const int layers = std::clamp(slabPlanes, 1, cz - 1);
    const int64_t S = int64_t(cx) * cy;
    try {
        std::unique_ptr<float[]> slab(new (std::nothrow) float[size_t(S * (layers + 1))]);
        if (!slab) return false;
        // The coarse grid's geometry as everySecondVoxel's callers lay it out: bounds one fine voxel
        // below the fine grid's first centre, twice the spacing, its first centre from those.
        double coarseOrigin[3], coarseSpacing[3];
        for (int a = 0; a < 3; ++a) {
            coarseSpacing[a] = 2 * spacing[a];
            coarseOrigin[a] = (origin[a] - spacing[a]) + coarseSpacing[a] / 2;
        }
        const int64_t fineSlice = int64_t(nx) * ny;
        auto above = [&](int I, int J, int K) { return data[2 * K * fineSlice + int64_t(2 * J) * nx + 2 * I] >= iso; };

        // Flying Edges numbers the points row by row (rows of x voxels, y within z), each row's
        // points on its x edges, then on its y edges (towards row + 1), then on its z edges
        // (towards the next plane), each kind along x; the triangles row by row as well. A slab of
        // planes k0 to k1 gives the whole grid's points of rows k0 to k1 - 1 in the whole grid's
        // order and then those on plane k1's x and y edges, the same as the next slab's first
        // points less their z edges, which is where the whole grid has them; its triangles are the
        // whole grid's of those rows in the same order. So the slabs are joined by leaving out
        // each slab's last-plane points, its triangles taking the next slab's instead, found by
        // the plane's crossings row by row (never by coordinates: two distinct points may lie at
        // the same place); the two copies are checked to be the same bit for bit.
        struct Part {
            std::vector<float> xyz;
            std::vector<int64_t> triangles;
        };
        std::vector<Part> parts;
        std::vector<float> tail;         // the last slab's points on its last plane
        std::vector<int64_t> tailInNext;  // each of them among the next slab's points
        int64_t base = 0;
        for (int k0 = 0; k0 < cz - 1; k0 += layers) {
            const int k1 = std::min(k0 + layers, cz - 1);
            everySecondVoxelPlanes(data, nx, ny, k0, k1 + 1, slab.get());
            vtkNew<vtkImageImport> image;
            image->SetImportVoidPointer(slab.get(), 1);
            image->SetDataScalarTypeToFloat();
            image->SetNumberOfScalarComponents(1);
            image->SetDataExtent(0, cx - 1, 0, cy - 1, k0, k1);
            image->SetWholeExtent(0, cx - 1, 0, cy - 1, k0, k1);
            image->SetDataOrigin(coarseOrigin);
            image->SetDataSpacing(coarseSpacing);
            vtkNew<vtkFlyingEdges3D> iso3;
            iso3->SetInputConnection(image->GetOutputPort());
            iso3->ComputeNormalsOff();
            iso3->ComputeGradientsOff();
            iso3->ComputeScalarsOff();
            iso3->SetValue(0, iso);
            iso3->Update();
            Part part;
            if (!triangleArrays(iso3->GetOutput(), 0.0, part.xyz, part.triangles)) return false;
            const int64_t n = int64_t(part.xyz.size() / 3);
            // The previous slab's last-plane points are this slab's, bit for bit.
            for (size_t q = 0; q < tailInNext.size(); ++q)
                if (tailInNext[q] >= n ||
                    std::memcmp(&tail[3 * q], &part.xyz[size_t(3 * tailInNext[q])], 3 * sizeof(float)) != 0)
                    return false;
            // This slab's points on plane k1 (its last), row by row: x edges, then y edges; the next
            // slab has the z edges of each row after them.
            tailInNext.clear();
            if (k1 < cz - 1) {
                int64_t next = 0;
                for (int J = 0; J < cy; ++J) {
                    int64_t xy = 0, z = 0;
                    for (int I = 0; I < cx; ++I) {
                        const bool in = above(I, J, k1);
                        if (I + 1 < cx) xy += in != above(I + 1, J, k1);
                        if (J + 1 < cy) xy += in != above(I, J + 1, k1);
                        z += in != above(I, J, k1 + 1);
                    }
                    for (int64_t p = 0; p < xy; ++p) tailInNext.push_back(next + p);
                    next += xy + z;
                }
            }
            const int64_t m = int64_t(tailInNext.size());
            if (m > n) return false;
            const int64_t own = n - m;
            tail.assign(part.xyz.begin() + 3 * own, part.xyz.end());
            part.xyz.resize(size_t(3 * own));
            part.xyz.shrink_to_fit();
            for (int64_t& id : part.triangles) id = id < own ? base + id : base + own + tailInNext[size_t(id - own)];
            base += own;
            parts.push_back(std::move(part));
        }
        slab.reset();
        int64_t points = 0, corners = 0;
        for (const Part& part : parts) {
            points += int64_t(part.xyz.size());
            corners += int64_t(part.triangles.size());
        }
        xyz.reserve(size_t(points + 3 * int64_t(double(points / 3) * room) + 48));
        triangles.reserve(size_t(corners + 3 * int64_t(double(corners / 3) * room) + 48));
        for (Part& part : parts) {
            xyz.insert(xyz.end(), part.xyz.begin(), part.xyz.end());
            triangles.insert(triangles.end(), part.triangles.begin(), part.triangles.end());
            part = Part();
        }
        return true;
    } catch (const std::bad_alloc&) {
        xyz.clear();
        triangles.clear();
        return false;
    }
}

int64_t onFineSurface(float* xyz, int64_t count, const float* data, const int dims[3], const double origin[3],
                      const double spacing[3], float iso) {
    if (!xyz || !data || count <= 0) return 0;
    const int64_t stride[3] = {1, int64_t(dims[0]), int64_t(dims[0]) * dims[1]};
    std::atomic<int64_t> moved{0};
    volumeParallelFor(0, count, 1 << 14, volumeThreadCount(), [&](int64_t p0, int64_t p1, int) {
        int64_t done = 0;
        for (int64_t id = p0; id < p1; ++id) {
            float* p = xyz + 3 * id;
            // Position in coarse voxels: whole along two axes, between two voxels along the edge's.
            double u[3];
            int axis = 0;
            double off = -1.0;
            for (int a = 0; a < 3; ++a) {
                u[a] = (double(p[a]) - origin[a]) / (2.0 * spacing[a]);
                const double d = std::fabs(u[a] - std::round(u[a]));
                if (d > off) {
                    off = d;
                    axis = a;
                }
            }
            if (off < 1e-4) continue;  // at a voxel: no edge to tell
            int f[3];
            bool inGrid = true;
            for (int a = 0; a < 3; ++a) {
                f[a] = 2 * static_cast<int>(a == axis ? std::floor(u[a]) : std::round(u[a]));
                inGrid = inGrid && f[a] >= 0 && f[a] + (a == axis ? 2 : 0) < dims[a];
            }
            if (!inGrid) continue;
            const float* v = data + f[0] * stride[0] + f[1] * stride[1] + f[2] * stride[2];
            const int64_t step = stride[axis];
            const float v0 = v[0], v1 = v[step], v2 = v[2 * step];
            if ((v0 >= iso) == (v2 >= iso)) continue;
            const bool near = (v0 >= iso) != (v1 >= iso);
            const float a0 = near ? v0 : v1, a1 = near ? v1 : v2;
            const double t = double(iso - a0) / double(a1 - a0);
            p[axis] = float(origin[axis] + (f[axis] + (near ? 0 : 1) + t) * spacing[axis]);
            ++done;
        }
        moved.fetch_add(done, std::memory_order_relaxed);
    });
    return moved.load();
}


namespace {

// The point of triangle abc nearest to p (by the triangle's regions: corners, edges, face).
void closestOnTriangle(const double p[3], const double a[3], const double b[3], const double c[3], double q[3]) {
    auto dot = [](const double* u, const double* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    double ab[3], ac[3], ap[3], bp[3], cp[3];
    for (int k = 0; k < 3; ++k) {
        ab[k] = b[k] - a[k], ac[k] = c[k] - a[k], ap[k] = p[k] - a[k], bp[k] = p[k] - b[k], cp[k] = p[k] - c[k];
    }
    auto put = [q](const double* from, const double* dir, double t) {
        for (int k = 0; k < 3; ++k) q[k] = from[k] + (dir ? t * dir[k] : 0.0);
    };
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return put(a, nullptr, 0);
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return put(b, nullptr, 0);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return put(a, ab, d1 / (d1 - d3));
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return put(c, nullptr, 0);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return put(a, ac, d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        const double bc[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
        return put(b, bc, (d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    const double sum = va + vb + vc;
    if (!(sum > 0)) return put(a, nullptr, 0);  // a degenerate triangle: its first corner
    const double v = vb / sum, w = vc / sum;
    for (int k = 0; k < 3; ++k) q[k] = a[k] + v * ab[k] + w * ac[k];
}

// The fine grid's trilinear value and gradient (per mm) at a point; false outside the grid.
struct FineField {
    const float* data;
    int dims[3];
    double origin[3];
    double spacing[3];
    int64_t stride[3];

    bool at(const double p[3], double& value, double g[3]) const {
        int i[3];
        double t[3];
        for (int a = 0; a < 3; ++a) {
            const double x = (p[a] - origin[a]) / spacing[a];
            if (!(x >= 0.0 && x <= dims[a] - 1.0) || dims[a] < 2) return false;
            i[a] = std::min(static_cast<int>(x), dims[a] - 2);
            t[a] = x - i[a];
        }
        const float* v = data + i[0] * stride[0] + i[1] * stride[1] + i[2] * stride[2];
        const double c000 = v[0], c100 = v[stride[0]], c010 = v[stride[1]], c110 = v[stride[0] + stride[1]];
        const double c001 = v[stride[2]], c101 = v[stride[0] + stride[2]], c011 = v[stride[1] + stride[2]],
                     c111 = v[stride[0] + stride[1] + stride[2]];
        const double x = t[0], y = t[1], z = t[2];
        // Along x first, then y, then z.
        const double c00 = c000 + x * (c100 - c000), c10 = c010 + x * (c110 - c010);
        const double c01 = c001 + x * (c101 - c001), c11 = c011 + x * (c111 - c011);
        const double c0 = c00 + y * (c10 - c00), c1 = c01 + y * (c11 - c01);
        value = c0 + z * (c1 - c0);
        const double dx0 = (c100 - c000) + y * ((c110 - c010) - (c100 - c000));
        const double dx1 = (c101 - c001) + y * ((c111 - c011) - (c101 - c001));
        g[0] = (dx0 + z * (dx1 - dx0)) / spacing[0];
        g[1] = ((c10 - c00) + z * ((c11 - c01) - (c10 - c00))) / spacing[1];
        g[2] = (c1 - c0) / spacing[2];
        return true;
    }

    // Distance of a point from the iso-surface to first order; negative when it cannot be told.
    double distance(const double p[3], float iso) const {
        double v, g[3];
        if (!at(p, v, g)) return -1.0;
        const double n = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
        return n > 0.0 ? std::fabs(v - iso) / n : -1.0;
    }

    // Moves a point towards the iso-surface along the gradient (a few Newton steps on the trilinear
    // value), no farther than `reach` from where it starts; false (the point unchanged) when it
    // cannot.
    bool towards(double p[3], float iso, double reach) const {
        double q[3] = {p[0], p[1], p[2]};
        for (int step = 0; step < 4; ++step) {
            double v, g[3];
            if (!at(q, v, g)) return false;
            const double gg = g[0] * g[0] + g[1] * g[1] + g[2] * g[2];
            if (!(gg > 0.0)) return false;
            const double s = (v - iso) / gg;
            for (int a = 0; a < 3; ++a) q[a] -= s * g[a];
            if (std::fabs(v - iso) / std::sqrt(gg) < 1e-4 * spacing[0]) break;
        }
        const double d2 = (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]);
        if (!(d2 <= reach * reach)) return false;
        for (int a = 0; a < 3; ++a) p[a] = q[a];
        return true;
    }

    // The point of the fine grid's own iso-surface triangles (those its Flying Edges or marching
    // cubes mesh has: the same case table, the same crossings on the voxel edges) nearest to p,
    // among the 27 cells around the cell holding p. False when none of them is crossed.
    bool nearestOnMesh(const double p[3], float iso, double out[3]) const {
        // Corners and edges of a cell in the marching cubes numbering.
        static constexpr int corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                             {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        static constexpr int edge[12][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}, {4, 5}, {5, 6},
                                            {7, 6}, {4, 7}, {0, 4}, {1, 5}, {3, 7}, {2, 6}};
        const vtkMarchingCubesTriangleCases* cases = vtkMarchingCubesTriangleCases::GetCases();
        int c[3];
        for (int a = 0; a < 3; ++a) {
            const double x = std::floor((p[a] - origin[a]) / spacing[a]);
            if (!(x > -2.0 && x < dims[a] + 1.0)) return false;
            c[a] = int(x);
        }
        double best = std::numeric_limits<double>::infinity();
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int i = c[0] + dx, j = c[1] + dy, k = c[2] + dz;
                    if (i < 0 || j < 0 || k < 0 || i + 1 >= dims[0] || j + 1 >= dims[1] || k + 1 >= dims[2]) continue;
                    const float* v = data + i * stride[0] + j * stride[1] + k * stride[2];
                    float s[8];
                    int index = 0;
                    for (int n = 0; n < 8; ++n) {
                        s[n] = v[corner[n][0] * stride[0] + corner[n][1] * stride[1] + corner[n][2] * stride[2]];
                        if (s[n] >= iso) index |= 1 << n;
                    }
                    if (index == 0 || index == 255) continue;
                    const int* list = cases[index].edges;
                    for (int t = 0; list[t] >= 0; t += 3) {
                        double tri[3][3];
                        for (int m = 0; m < 3; ++m) {
                            const int a0 = edge[list[t + m]][0], a1 = edge[list[t + m]][1];
                            const double f = double(iso - s[a0]) / double(s[a1] - s[a0]);
                            const int ijk[3] = {i, j, k};
                            for (int a = 0; a < 3; ++a) {
                                const double x0 = origin[a] + (ijk[a] + corner[a0][a]) * spacing[a];
                                const double x1 = origin[a] + (ijk[a] + corner[a1][a]) * spacing[a];
                                tri[m][a] = x0 + f * (x1 - x0);
                            }
                        }
                        double q[3];
                        closestOnTriangle(p, tri[0], tri[1], tri[2], q);
                        const double d2 =
                            (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]);
                        if (d2 < best) {
                            best = d2;
                            for (int a = 0; a < 3; ++a) out[a] = q[a];
                        }
                    }
                }
        return best < std::numeric_limits<double>::infinity();
    }
};

// A point's place as the mesh keeps it (single precision), for finding points at one place.
struct PointKey {
    std::array<float, 3> at;
    bool operator==(const PointKey& other) const { return at == other.at; }
};
struct PointKeyHash {
    size_t operator()(const PointKey& k) const {
        size_t h = 0;
        for (float v : k.at) {
            uint32_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            h = h * 1000003u ^ bits;
        }
        return h;
    }
};

// The midpoint of the edge between points a and b, the same whichever way round it is given.
void midpoint(const std::vector<float>& xyz, int64_t a, int64_t b, double m[3]) {
    if (a > b) std::swap(a, b);
    for (int k = 0; k < 3; ++k) m[k] = 0.5 * (double(xyz[3 * a + k]) + double(xyz[3 * b + k]));
}

}  // namespace

int64_t refineOnFineSurface(std::vector<float>& xyz, std::vector<int64_t>& triangles, const float* data,
                            const int dims[3], const double origin[3], const double spacing[3], float iso,
                            double tolerance, int rounds) {
    if (!data || triangles.empty()) return 0;
    FineField field{data, {dims[0], dims[1], dims[2]}, {origin[0], origin[1], origin[2]},
                    {spacing[0], spacing[1], spacing[2]}, {1, int64_t(dims[0]), int64_t(dims[0]) * dims[1]}};
    const double reach = 2.0 * std::max({spacing[0], spacing[1], spacing[2]});
    const int workers = volumeThreadCount();
    // Triangles are handled in fixed chunks of kGrain, so that what each chunk finds can be put in
    // the chunks' order (the order of a single pass over the triangles) whatever the thread count.
    constexpr int64_t kGrain = 1 << 12;
    // Exclusive prefix sums of per-chunk counts (one entry per chunk and the total after them).
    auto offsets = [](std::vector<int64_t>& counts) {
        int64_t sum = 0;
        for (int64_t& c : counts) {
            const int64_t k = c;
            c = sum;
            sum += k;
        }
        return sum;
    };
    int64_t added = 0;
    for (int round = 0; round < rounds; ++round) {
        const int64_t count = int64_t(triangles.size()) / 3;
        const int64_t chunks = (count + kGrain - 1) / kGrain;
        // Each triangle's edges (slot 3t + k: from corner k to corner k + 1) that stray; both
        // triangles of an edge see the same midpoint and so agree.
        std::vector<uint8_t> strays(size_t(3 * count), 0);
        std::vector<int64_t> first(size_t(chunks) + 1, 0);
        volumeParallelFor(0, count, kGrain, workers, [&](int64_t t0, int64_t t1, int) {
            int64_t flagged = 0;
            for (int64_t t = t0; t < t1; ++t)
                for (int k = 0; k < 3; ++k) {
                    double m[3];
                    midpoint(xyz, triangles[3 * t + k], triangles[3 * t + (k + 1) % 3], m);
                    if (field.distance(m, iso) > tolerance) {
                        strays[3 * t + k] = 1;
                        ++flagged;
                    }
                }
            first[size_t(t0 / kGrain)] = flagged;
        });
        const int64_t flagged = offsets(first);
        if (flagged == 0) break;
        // The straying slots in slot order (their rank), each with its edge by its ends.
        struct Edge {
            int64_t lo, hi, rank;
        };
        std::vector<int64_t> slotOf(static_cast<size_t>(flagged));
        std::vector<Edge> edges(static_cast<size_t>(flagged));
        volumeParallelFor(0, count, kGrain, workers, [&](int64_t t0, int64_t t1, int) {
            int64_t r = first[size_t(t0 / kGrain)];
            for (int64_t s = 3 * t0; s < 3 * t1; ++s)
                if (strays[size_t(s)]) {
                    const int64_t a = triangles[s], b = triangles[s - s % 3 + (s % 3 + 1) % 3];
                    slotOf[size_t(r)] = s;
                    edges[size_t(r)] = {std::min(a, b), std::max(a, b), r};
                    ++r;
                }
        });
        strays = {};
        std::sort(edges.begin(), edges.end(),
                  [](const Edge& x, const Edge& y) { return x.lo != y.lo ? x.lo < y.lo : x.hi < y.hi; });
        // Each edge once, by its ends; every slot of it refers to it.
        std::vector<std::pair<int64_t, int64_t>> ends;
        std::vector<int64_t> edgeOf(edges.size());
        for (size_t e = 0; e < edges.size(); ++e) {
            if (e == 0 || edges[e].lo != edges[e - 1].lo || edges[e].hi != edges[e - 1].hi)
                ends.emplace_back(edges[e].lo, edges[e].hi);
            edgeOf[e] = int64_t(ends.size()) - 1;
        }
        // Its new point: the midpoint taken towards the trilinear surface, then onto the nearest
        // triangle of the fine grid's own iso-surface, so that it is a point of the fine mesh as
        // the other points are. An edge with no fine triangle near its midpoint is not split.
        std::vector<double> at(3 * ends.size());
        std::vector<uint8_t> found(ends.size(), 0);
        volumeParallelFor(0, int64_t(ends.size()), 1 << 10, workers, [&](int64_t e0, int64_t e1, int) {
            for (int64_t e = e0; e < e1; ++e) {
                double m[3];
                midpoint(xyz, ends[e].first, ends[e].second, m);
                const double start[3] = {m[0], m[1], m[2]};
                field.towards(m, iso, reach);
                double q[3];
                if (!field.nearestOnMesh(m, iso, q)) continue;
                const double d2 = (q[0] - start[0]) * (q[0] - start[0]) + (q[1] - start[1]) * (q[1] - start[1]) +
                                  (q[2] - start[2]) * (q[2] - start[2]);
                if (!(d2 <= reach * reach)) continue;
                for (int k = 0; k < 3; ++k) at[size_t(3 * e + k)] = q[k];
                found[size_t(e)] = 1;
            }
        });
        // A fine point where the mesh has a point already (the fine mesh's corner there, a point of
        // the coarse mesh put on it, or another edge's new point) would be a second point at that
        // place, joined to the first by a zero-length edge whose triangles collapse when the mesh is
        // read by its coordinates: such an edge stays whole.
        {
            std::unordered_set<PointKey, PointKeyHash> taken;
            taken.reserve(xyz.size() / 3 + ends.size());
            for (size_t p = 0; p + 2 < xyz.size(); p += 3) taken.insert(PointKey{{xyz[p], xyz[p + 1], xyz[p + 2]}});
            for (size_t e = 0; e < ends.size(); ++e)
                if (found[e] && !taken.insert(PointKey{{float(at[3 * e]), float(at[3 * e + 1]), float(at[3 * e + 2])}}).second)
                    found[e] = 0;
        }
        const int64_t firstPoint = int64_t(xyz.size() / 3);
        std::vector<int64_t> pointOf(ends.size(), -1);
        int64_t next = firstPoint;
        for (size_t e = 0; e < ends.size(); ++e)
            if (found[e]) pointOf[e] = next++;
        if (next == firstPoint) break;
        xyz.resize(size_t(3 * next));
        for (size_t e = 0; e < ends.size(); ++e)
            if (found[e])
                for (int k = 0; k < 3; ++k) xyz[size_t(3 * pointOf[e] + k)] = float(at[3 * e + k]);
        // Each straying slot's new point (-1: its edge stays whole), by rank.
        std::vector<int64_t> slotPoint(static_cast<size_t>(flagged));
        for (size_t e = 0; e < edges.size(); ++e) slotPoint[size_t(edges[e].rank)] = pointOf[size_t(edgeOf[e])];
        added += next - firstPoint;
        // A triangle's new points, edge by edge (-1 where the edge stays whole), from the straying
        // slots of its chunk in slot order; `r` walks them.
        auto splitOf = [&](int64_t t, int64_t& r, int64_t end, int64_t m[3]) {
            m[0] = m[1] = m[2] = -1;
            for (; r < end && slotOf[size_t(r)] < 3 * t + 3; ++r) m[slotOf[size_t(r)] - 3 * t] = slotPoint[size_t(r)];
            return (m[0] >= 0) + (m[1] >= 0) + (m[2] >= 0);
        };
        // Each triangle with split edges divided, its orientation kept: the first part takes its
        // place, the others follow the triangles in the triangles' order, each chunk's after the
        // previous chunk's (counted first).
        std::vector<int64_t> extra(size_t(chunks) + 1, 0);
        volumeParallelFor(0, count, kGrain, workers, [&](int64_t t0, int64_t t1, int) {
            const size_t chunk = size_t(t0 / kGrain);
            int64_t r = first[chunk], more = 0;
            for (int64_t t = t0; t < t1; ++t) {
                int64_t m[3];
                more += splitOf(t, r, first[chunk + 1], m);
            }
            extra[chunk] = more;
        });
        const int64_t appended = offsets(extra);
        triangles.resize(size_t(3 * (count + appended)));
        volumeParallelFor(0, count, kGrain, workers, [&](int64_t t0, int64_t t1, int) {
            const size_t chunk = size_t(t0 / kGrain);
            int64_t r = first[chunk];
            int64_t* tail = triangles.data() + 3 * (count + extra[chunk]);
            auto put = [&tail](int64_t* at, int64_t a, int64_t b, int64_t d) {
                if (!at) {
                    at = tail;
                    tail += 3;
                }
                at[0] = a, at[1] = b, at[2] = d;
            };
            for (int64_t t = t0; t < t1; ++t) {
                int64_t m[3];
                const int splits = splitOf(t, r, first[chunk + 1], m);
                if (splits == 0) continue;
                int64_t* own = triangles.data() + 3 * t;
                const int64_t c[3] = {own[0], own[1], own[2]};
                if (splits == 3) {
                    // Corners a b c, midpoints ab bc ca.
                    put(own, c[0], m[0], m[2]);
                    put(nullptr, m[0], c[1], m[1]);
                    put(nullptr, m[2], m[1], c[2]);
                    put(nullptr, m[0], m[1], m[2]);
                    continue;
                }
                // Rotated so that the edge from corner q to q + 1 is split (and, with two splits,
                // the one after it as well).
                int q = 0;
                if (splits == 1) {
                    while (m[q] < 0) ++q;
                } else {
                    while (m[q] < 0 || m[(q + 1) % 3] < 0) ++q;
                }
                const int64_t a = c[q], b = c[(q + 1) % 3], d = c[(q + 2) % 3];
                const int64_t ab = m[q], bd = m[(q + 1) % 3];
                if (splits == 1) {
                    put(own, a, ab, d);
                    put(nullptr, ab, b, d);
                } else {
                    put(own, ab, b, bd);
                    put(nullptr, a, ab, bd);
                    put(nullptr, a, bd, d);
                }
            }
        });
    }
    return added;
}

}  // namespace mx
