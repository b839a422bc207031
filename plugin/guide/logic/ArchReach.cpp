#include "plugin/guide/logic/ArchReach.h"

#include <vtkCellArray.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPoints.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "plugin/guide/logic/TriangleDistance.h"
#include "plugin/volume/MXVolumeDistance.h"
#include "plugin/volume/MXVolumeParallel.h"
#include "plugin/volume/MXVoxelGrid.h"

namespace mx::guide {

namespace {

using Triangle = std::array<float, 9>;
constexpr double kSolid = 2000.0;

// The surface's triangles and, for each voxel the surface passes through, those that pass through
// it (sampled at most half a voxel apart, corners and edges included).
struct SurfaceVoxels {
    std::vector<Triangle> triangles;
    std::vector<std::pair<int32_t, uint32_t>> byVoxel;  // (voxel, triangle), sorted
    std::vector<uint8_t> seeds;                         // one per voxel of the grid, when asked for

    SurfaceVoxels(vtkPolyData* mesh, const GridGeometry& g, bool withSeeds = true) {
        if (withSeeds) seeds.assign(size_t(g.voxelCount()), 0);
        if (!mesh || !mesh->GetPolys() || !mesh->GetPoints()) return;
        const double h = std::min({g.spacing[0], g.spacing[1], g.spacing[2]});
        vtkPoints* points = mesh->GetPoints();
        vtkCellArray* polys = mesh->GetPolys();
        vtkNew<vtkIdList> ids;
        polys->InitTraversal();
        while (polys->GetNextCell(ids)) {
            for (vtkIdType t = 1; t + 1 < ids->GetNumberOfIds(); ++t) {
                double p[3][3];
                points->GetPoint(ids->GetId(0), p[0]);
                points->GetPoint(ids->GetId(t), p[1]);
                points->GetPoint(ids->GetId(t + 1), p[2]);
                add(p, g, h);
            }
        }
        std::sort(byVoxel.begin(), byVoxel.end());
        byVoxel.erase(std::unique(byVoxel.begin(), byVoxel.end()), byVoxel.end());
    }

    void add(const double p[3][3], const GridGeometry& g, double h) {
        double longest = 0.0;
        for (int e = 0; e < 3; ++e) {
            const double* a = p[e];
            const double* b = p[(e + 1) % 3];
            longest = std::max(longest, std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                                                  (a[2] - b[2]) * (a[2] - b[2])));
        }
        if (!std::isfinite(longest)) return;
        const int n = std::max(1, int(std::ceil(longest / (h / 2))));
        const uint32_t index = uint32_t(triangles.size());
        bool used = false;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; i + j <= n; ++j) {
                const double u = double(i) / n, v = double(j) / n, w = 1.0 - u - v;
                const double q[3] = {w * p[0][0] + u * p[1][0] + v * p[2][0], w * p[0][1] + u * p[1][1] + v * p[2][1],
                                     w * p[0][2] + u * p[1][2] + v * p[2][2]};
                int ijk[3];
                if (!g.voxelOf(q, ijk)) continue;
                const int64_t voxel = g.index(ijk[0], ijk[1], ijk[2]);
                if (!seeds.empty()) seeds[size_t(voxel)] = 1;
                byVoxel.emplace_back(int32_t(voxel), index);
                used = true;
            }
        if (!used) return;
        Triangle tri;
        for (int c = 0; c < 3; ++c)
            for (int a = 0; a < 3; ++a) tri[size_t(3 * c + a)] = float(p[c][a]);
        triangles.push_back(tri);
    }

    // The distance from q to the triangles passing through the voxels around `voxel` (the voxel
    // and its 26 neighbours); the nearest point found is written to `at`.
    double distanceAround(const double q[3], int64_t voxel, const GridGeometry& g, double at[3]) const {
        const int nx = g.dim(0), ny = g.dim(1), nz = g.dim(2);
        const int i = int(voxel % nx), j = int((voxel / nx) % ny), k = int(voxel / (int64_t(nx) * ny));
        double best = std::numeric_limits<double>::infinity();
        for (int dk = -1; dk <= 1; ++dk)
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di) {
                    const int a = i + di, b = j + dj, c = k + dk;
                    if (a < 0 || b < 0 || c < 0 || a >= nx || b >= ny || c >= nz) continue;
                    const int32_t v = int32_t(g.index(a, b, c));
                    auto it = std::lower_bound(byVoxel.begin(), byVoxel.end(), std::make_pair(v, uint32_t(0)));
                    for (; it != byVoxel.end() && it->first == v; ++it) {
                        double x[3];
                        closestPointOnTriangle(q, triangles[it->second].data(), x);
                        const double d2 = (x[0] - q[0]) * (x[0] - q[0]) + (x[1] - q[1]) * (x[1] - q[1]) + (x[2] - q[2]) * (x[2] - q[2]);
                        if (d2 < best) best = d2, at[0] = x[0], at[1] = x[1], at[2] = x[2];
                    }
                }
        return std::sqrt(best);
    }

    // The distance from q to the surface, starting from the voxel the surface passes through
    // nearest to q: the nearest point around it, then around the voxel of each nearer point found,
    // while the search moves on. The nearest voxel's centre can lie a few voxels aside of the true
    // nearest point (on a slanted surface far off); the walk reaches it.
    double distanceFrom(const double q[3], int64_t voxel, const GridGeometry& g) const {
        double at[3] = {q[0], q[1], q[2]};
        double best = distanceAround(q, voxel, g, at);
        for (int step = 0; step < 16; ++step) {
            int ijk[3];
            if (!g.voxelOf(at, ijk)) break;
            const int64_t next = g.index(ijk[0], ijk[1], ijk[2]);
            if (next == voxel) break;
            voxel = next;
            double further[3];
            const double d = distanceAround(q, voxel, g, further);
            if (!(d < best)) break;
            best = d;
            at[0] = further[0], at[1] = further[1], at[2] = further[2];
        }
        return best;
    }
};

// The part of the plane a surface's triangles cover, seen along z, on a raster of square cells:
// a cell is covered when its centre lies in a triangle's shadow (its sides included). Triangles
// standing on edge cast none; their neighbours cover the plane beside them. What the surface leaves
// uncovered lies beyond what was scanned only where the surface's open border (the edges of one
// polygon alone) makes the footprint's edge: where the border runs along the edge and the surface
// there faces along z (it ends in plan, as a palate's slope where the scan stops). Each uncovered
// cell takes the word of the part of the edge nearest to it: beside the walls of a closed model, a
// model's steep sides running up or down to its open rim and a hole in a wall, nothing was left
// unscanned seen along z, and the uncovered cells there count as covered; only the part of the
// plane beside the open edge itself stays uncovered.
struct Footprint {
    double x0 = 0, y0 = 0, cell = 1;
    int nx = 0, ny = 0;
    std::vector<uint8_t> covered;

    // A border edge's polygon must face along z at least this much (the cosine of its normal's
    // angle with z; about 15 degrees off the vertical) for the border to end the surface in plan.
    static constexpr double kFacingAlongZ = 0.26;

    Footprint(vtkPolyData* mesh, const double plan[4], double size) : x0(plan[0]), y0(plan[2]), cell(size) {
        nx = std::max(1, int(std::ceil((plan[1] - plan[0]) / cell)));
        ny = std::max(1, int(std::ceil((plan[3] - plan[2]) / cell)));
        covered.assign(size_t(nx) * size_t(ny), 0);
        if (!mesh || !mesh->GetPolys() || !mesh->GetPoints()) return;
        vtkPoints* points = mesh->GetPoints();
        vtkCellArray* polys = mesh->GetPolys();
        // Points at the same place are one point (an unmerged mesh's seams are no border): each
        // point stands for the first of its place in coordinate order.
        const vtkIdType np = points->GetNumberOfPoints();
        std::vector<std::array<double, 3>> at(static_cast<size_t>(np));
        for (vtkIdType i = 0; i < np; ++i) points->GetPoint(i, at[size_t(i)].data());
        std::vector<uint32_t> order(static_cast<size_t>(np)), same(static_cast<size_t>(np));
        for (uint32_t i = 0; i < uint32_t(np); ++i) order[i] = i;
        // A total order (not-a-number last, -0 as +0).
        const auto less = [](double a, double b) { return std::isnan(a) ? false : std::isnan(b) || a < b; };
        const auto before = [&](uint32_t i, uint32_t j) {
            const auto& p = at[i];
            const auto& q = at[j];
            for (int a = 0; a < 3; ++a) {
                if (less(p[size_t(a)], q[size_t(a)])) return true;
                if (less(q[size_t(a)], p[size_t(a)])) return false;
            }
            return false;
        };
        std::sort(order.begin(), order.end(), before);
        for (size_t k = 0; k < order.size(); ++k)
            same[order[k]] = k > 0 && !before(order[k - 1], order[k]) ? same[order[k - 1]] : order[k];
        // The edges, each with whether its polygon faces along z.
        std::vector<std::pair<uint64_t, bool>> edges;
        edges.reserve(size_t(polys->GetNumberOfConnectivityIds()));
        const vtkIdType* ids = nullptr;
        vtkIdType n = 0;
        for (polys->InitTraversal(); polys->GetNextCell(n, ids);) {
            // The polygon's normal (Newell's sum).
            double normal[3] = {0.0, 0.0, 0.0};
            for (vtkIdType k = 0; k < n; ++k) {
                const auto& p = at[size_t(ids[k])];
                const auto& q = at[size_t(ids[(k + 1) % n])];
                normal[0] += (p[1] - q[1]) * (p[2] + q[2]);
                normal[1] += (p[2] - q[2]) * (p[0] + q[0]);
                normal[2] += (p[0] - q[0]) * (p[1] + q[1]);
            }
            const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
            const bool facesAlongZ = length > 0.0 && std::fabs(normal[2]) >= kFacingAlongZ * length;
            for (vtkIdType k = 0; k < n; ++k) {
                const uint64_t a = same[size_t(ids[k])], b = same[size_t(ids[(k + 1) % n])];
                if (a != b) edges.push_back({a < b ? (a << 32) | b : (b << 32) | a, facesAlongZ});
            }
            for (vtkIdType t = 1; t + 1 < n; ++t) {
                double p[3][3];
                points->GetPoint(ids[0], p[0]);
                points->GetPoint(ids[t], p[1]);
                points->GetPoint(ids[t + 1], p[2]);
                add(p);
            }
        }
        // The open border (the edges met once) where it ends the surface in plan.
        std::sort(edges.begin(), edges.end());
        std::vector<uint8_t> border(covered.size(), 0);
        bool open = false;
        for (size_t e = 0; e < edges.size();) {
            size_t f = e + 1;
            while (f < edges.size() && edges[f].first == edges[e].first) ++f;
            if (f - e == 1 && edges[e].second) {
                mark(at[size_t(edges[e].first >> 32)].data(), at[size_t(edges[e].first & 0xffffffffu)].data(), border);
                open = true;
            }
            e = f;
        }
        if (!open) {
            std::fill(covered.begin(), covered.end(), uint8_t(1));
            return;
        }
        // The footprint's edge (covered cells beside an uncovered one), each open where the border
        // runs within two cells of it; every uncovered cell takes the word of the edge cell nearest to
        // it (breadth first from the edge, side by side and across corners).
        constexpr uint8_t kClosed = 1, kOpen = 2;
        std::vector<uint8_t> word(covered.size(), 0);
        std::vector<int32_t> queue;
        auto nearBorder = [&](int a, int b) {
            for (int bb = std::max(0, b - 2); bb <= std::min(ny - 1, b + 2); ++bb)
                for (int aa = std::max(0, a - 2); aa <= std::min(nx - 1, a + 2); ++aa)
                    if (border[size_t(bb) * nx + aa]) return true;
            return false;
        };
        for (int b = 0; b < ny; ++b)
            for (int a = 0; a < nx; ++a) {
                const int32_t c = int32_t(b) * nx + a;
                if (!covered[size_t(c)]) continue;
                bool edge = false;
                for (int db = -1; db <= 1 && !edge; ++db)
                    for (int da = -1; da <= 1 && !edge; ++da) {
                        const int aa = a + da, bb = b + db;
                        edge = aa >= 0 && bb >= 0 && aa < nx && bb < ny && !covered[size_t(bb) * nx + aa];
                    }
                if (!edge) continue;
                word[size_t(c)] = nearBorder(a, b) ? kOpen : kClosed;
                queue.push_back(c);
            }
        for (size_t head = 0; head < queue.size(); ++head) {
            const int32_t c = queue[head];
            const int a = c % nx, b = c / nx;
            for (int db = -1; db <= 1; ++db)
                for (int da = -1; da <= 1; ++da) {
                    const int aa = a + da, bb = b + db;
                    if (aa < 0 || bb < 0 || aa >= nx || bb >= ny) continue;
                    const int32_t d = int32_t(bb) * nx + aa;
                    if (covered[size_t(d)] || word[size_t(d)]) continue;
                    word[size_t(d)] = word[size_t(c)];
                    queue.push_back(d);
                }
        }
        // Uncovered cells beside a closed part of the edge (or with no edge at all) were seen.
        for (size_t c = 0; c < covered.size(); ++c)
            if (!covered[c] && word[c] != kOpen) covered[c] = 1;
    }

    // Marks the cells the segment a-b passes over (sampled at most half a cell apart).
    void mark(const double a[3], const double b[3], std::vector<uint8_t>& cells) const {
        const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
        if (!std::isfinite(length)) return;
        const int steps = std::max(1, int(std::ceil(length / (cell / 2))));
        for (int s = 0; s <= steps; ++s) {
            const double t = double(s) / steps;
            const int i = int(std::floor((a[0] + t * (b[0] - a[0]) - x0) / cell));
            const int j = int(std::floor((a[1] + t * (b[1] - a[1]) - y0) / cell));
            if (i >= 0 && j >= 0 && i < nx && j < ny) cells[size_t(j) * nx + i] = 1;
        }
    }

    void add(const double p[3][3]) {
        const double area = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]);
        if (!(std::fabs(area) > 1e-12)) return;
        const double lo[2] = {std::min({p[0][0], p[1][0], p[2][0]}), std::min({p[0][1], p[1][1], p[2][1]})};
        const double hi[2] = {std::max({p[0][0], p[1][0], p[2][0]}), std::max({p[0][1], p[1][1], p[2][1]})};
        const int a0 = std::max(0, int(std::ceil((lo[0] - x0) / cell - 0.5)));
        const int a1 = std::min(nx - 1, int(std::floor((hi[0] - x0) / cell - 0.5)));
        const int b0 = std::max(0, int(std::ceil((lo[1] - y0) / cell - 0.5)));
        const int b1 = std::min(ny - 1, int(std::floor((hi[1] - y0) / cell - 0.5)));
        // Each side's edge function, turned so that the inside is positive; a centre on a side
        // shared by two triangles is covered by both.
        const double sign = area > 0 ? 1.0 : -1.0, slack = -1e-9 * std::fabs(area);
        for (int b = b0; b <= b1; ++b)
            for (int a = a0; a <= a1; ++a) {
                const double x = x0 + (a + 0.5) * cell, y = y0 + (b + 0.5) * cell;
                bool in = true;
                for (int e = 0; e < 3 && in; ++e) {
                    const double* u = p[e];
                    const double* v = p[(e + 1) % 3];
                    in = sign * ((v[0] - u[0]) * (y - u[1]) - (x - u[0]) * (v[1] - u[1])) >= slack;
                }
                if (in) covered[size_t(b) * nx + a] = 1;
            }
    }

    // The signed distance in plan of (x, y) from the footprint's edge (positive inside), searched
    // `reach` mm round it: beyond that, +-reach.
    double signedDistance(double x, double y, double reach) const {
        const int a = std::clamp(int(std::floor((x - x0) / cell)), 0, nx - 1);
        const int b = std::clamp(int(std::floor((y - y0) / cell)), 0, ny - 1);
        const bool in = covered[size_t(b) * nx + a] != 0;
        const int w = int(std::ceil(reach / cell)) + 1;
        double nearest = std::numeric_limits<double>::infinity();
        for (int bb = std::max(0, b - w); bb <= std::min(ny - 1, b + w); ++bb)
            for (int aa = std::max(0, a - w); aa <= std::min(nx - 1, a + w); ++aa) {
                if ((covered[size_t(bb) * nx + aa] != 0) == in) continue;
                const double dx = x0 + (aa + 0.5) * cell - x, dy = y0 + (bb + 0.5) * cell - y;
                nearest = std::min(nearest, dx * dx + dy * dy);
            }
        // The edge lies half a cell short of the nearest centre on its other side.
        const double d = std::isinf(nearest) ? reach : std::min(reach, std::max(0.0, std::sqrt(nearest) - cell / 2));
        return in ? d : -d;
    }
};

// Runs `plane(k)` for every plane k of the grid's nz, in parallel; each worker asks `cancelled`
// before each plane and stops them all once it answers true. False when cancelled.
bool forEachPlane(int nz, const std::function<bool()>& cancelled, const std::function<void(int64_t)>& plane) {
    std::atomic<bool> stopped{false};
    volumeParallelFor(0, nz, 1, volumeThreadCount(), [&](int64_t k0, int64_t k1, int) {
        for (int64_t k = k0; k < k1; ++k) {
            if (stopped.load(std::memory_order_relaxed)) return;
            if (cancelled && cancelled()) {
                stopped.store(true);
                return;
            }
            plane(k);
        }
    });
    return !stopped.load();
}

}  // namespace

bool ArchReach::keepOverSurface(float* grid, const double bounds[6], const double spacing[3], vtkPolyData* surface,
                                double margin, double ramp, const std::function<bool()>& cancelled) {
    const GridGeometry g(bounds, spacing);
    if (!grid || !surface || g.dim(0) <= 0 || g.dim(1) <= 0 || g.dim(2) <= 0 || !(ramp > 0)) return true;
    if (!surface->GetPolys() || surface->GetPolys()->GetNumberOfCells() == 0) return true;
    // A raster a quarter of the grid's spacing fine, over the grid's plan and the reach of the
    // search beyond it.
    const double cell = std::min(spacing[0], spacing[1]) / 4;
    const double reach = std::max(0.0, margin) + ramp + cell;
    const double plan[4] = {bounds[0] - reach - cell, bounds[1] + reach + cell, bounds[2] - reach - cell,
                            bounds[3] + reach + cell};
    const Footprint footprint(surface, plan, cell);
    if (cancelled && cancelled()) return false;
    const int nx = g.dim(0), ny = g.dim(1), nz = g.dim(2);
    // The columns to limit and their caps.
    std::vector<float> caps(size_t(nx) * size_t(ny), 2000.0f);
    volumeParallelFor(0, ny, 1, volumeThreadCount(), [&](int64_t j0, int64_t j1, int) {
        for (int64_t j = j0; j < j1; ++j)
            for (int i = 0; i < nx; ++i) {
                const double d = footprint.signedDistance(g.centre(0, i), g.centre(1, int(j)), reach);
                caps[size_t(j) * nx + i] = float(std::clamp(1000.0 + 1000.0 * (d - margin) / ramp, 0.0, 2000.0));
            }
    });
    std::vector<int64_t> columns;
    for (size_t c = 0; c < caps.size(); ++c)
        if (caps[c] < 2000.0f) columns.push_back(int64_t(c));
    if (columns.empty()) return !(cancelled && cancelled());
    const int64_t plane = int64_t(nx) * ny;
    return forEachPlane(nz, cancelled, [&](int64_t k) {
        float* slice = grid + k * plane;
        for (const int64_t c : columns) slice[c] = std::min(slice[c], caps[size_t(c)]);
    });
}

float ArchReach::capFor(double distance, double reach, double ramp) {
    const double cap = 1000.0 + 1000.0 * (reach - distance) / ramp;
    return float(std::clamp(cap, 0.0, 2000.0));
}

bool ArchReach::limit(float* grid, const double bounds[6], const double spacing[3], vtkPolyData* surface, double reach,
                      double ramp, const std::function<bool()>& cancelled) {
    const GridGeometry g(bounds, spacing);
    if (!grid || g.dim(0) <= 0 || g.dim(1) <= 0 || g.dim(2) <= 0 || !(ramp > 0)) return true;
    if (g.voxelCount() >= (int64_t(1) << 31)) return true;
    const SurfaceVoxels near(surface, g);
    if (near.triangles.empty()) return true;
    if (cancelled && cancelled()) return false;
    SeedDistances seeds;
    if (!distanceToSeeds(near.seeds, g, true, seeds, cancelled)) return !(cancelled && cancelled());
    // The nearest voxel the surface passes through holds a point of it within half a voxel's
    // diagonal of its centre, and the voxel holding the nearest point of the surface lies no farther
    // than that from the voxel's centre: the transform's distance is within a voxel and a half.
    const double h = std::max({spacing[0], spacing[1], spacing[2]});
    const double play = 1.5 * h;
    const int nx = g.dim(0), ny = g.dim(1), nz = g.dim(2);
    const int64_t plane = int64_t(nx) * ny;
    return forEachPlane(nz, cancelled, [&](int64_t k) {
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const int64_t index = k * plane + int64_t(j) * nx + i;
                float& v = grid[index];
                if (!(v > 0.0f)) continue;
                if (seeds.nearest[size_t(index)] < 0) continue;
                const double approximate = std::sqrt(double(seeds.squared[size_t(index)]));
                if (approximate + play <= reach - ramp) continue;
                if (approximate - play >= reach + ramp) {
                    v = 0.0f;
                    continue;
                }
                // From the nearest voxels of this voxel and of its six neighbours: where two
                // parts of the surface lie about as far (over a groove), they name both.
                const double q[3] = {g.centre(0, i), g.centre(1, j), g.centre(2, int(k))};
                int32_t starts[7];
                int count = 0;
                const int at[7][3] = {{i, j, int(k)},     {i - 1, j, int(k)}, {i + 1, j, int(k)}, {i, j - 1, int(k)},
                                      {i, j + 1, int(k)}, {i, j, int(k) - 1}, {i, j, int(k) + 1}};
                for (const auto& n : at) {
                    if (n[0] < 0 || n[1] < 0 || n[2] < 0 || n[0] >= nx || n[1] >= ny || n[2] >= nz) continue;
                    const int32_t start = seeds.nearest[size_t(g.index(n[0], n[1], n[2]))];
                    if (start >= 0 && std::find(starts, starts + count, start) == starts + count) starts[count++] = start;
                }
                double d = std::numeric_limits<double>::infinity();
                for (int c = 0; c < count; ++c) d = std::min(d, near.distanceFrom(q, starts[c], g));
                v = std::min(v, capFor(d, reach, ramp));
            }
    });
}

bool ArchReach::placeSurface(float* grid, const double bounds[6], const double spacing[3], vtkPolyData* mesh,
                             const std::function<bool()>& cancelled) {
    const GridGeometry g(bounds, spacing);
    if (!grid || g.dim(0) <= 0 || g.dim(1) <= 0 || g.dim(2) <= 0 || g.voxelCount() >= (int64_t(1) << 31)) return true;
    const SurfaceVoxels near(mesh, g, false);
    if (near.byVoxel.empty()) return true;
    if (cancelled && cancelled()) return false;
    // The voxels within a voxel of the surface: those it passes through and their neighbours.
    const int nx = g.dim(0), ny = g.dim(1), nz = g.dim(2);
    std::vector<int32_t> band;
    band.reserve(near.byVoxel.size() * 4);
    for (size_t k = 0; k < near.byVoxel.size(); ++k) {
        const int32_t v = near.byVoxel[k].first;
        if (k > 0 && near.byVoxel[k - 1].first == v) continue;
        const int i = int(v % nx), j = int((v / nx) % ny), l = int(v / (int64_t(nx) * ny));
        for (int dl = -1; dl <= 1; ++dl)
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di) {
                    const int a = i + di, b = j + dj, c = l + dl;
                    if (a >= 0 && b >= 0 && c >= 0 && a < nx && b < ny && c < nz) band.push_back(int32_t(g.index(a, b, c)));
                }
    }
    std::sort(band.begin(), band.end());
    band.erase(std::unique(band.begin(), band.end()), band.end());
    if (cancelled && cancelled()) return false;
    const double h = std::max({spacing[0], spacing[1], spacing[2]});
    std::atomic<bool> stopped{false};
    volumeParallelFor(0, int64_t(band.size()), 4096, volumeThreadCount(), [&](int64_t b, int64_t e, int) {
        if (stopped.load(std::memory_order_relaxed)) return;
        if (cancelled && cancelled()) {
            stopped.store(true);
            return;
        }
        for (int64_t k = b; k < e; ++k) {
            const int32_t v = band[size_t(k)];
            float& value = grid[v];
            // Only the mesh's own voxels: solid inside, empty outside (forbidden space and the
            // blurs' marks keep theirs).
            const bool inside = value == float(kSolid);
            if (!inside && value != 0.0f) continue;
            const int i = int(v % nx), j = int((v / nx) % ny), l = int(v / (int64_t(nx) * ny));
            const double q[3] = {g.centre(0, i), g.centre(1, j), g.centre(2, l)};
            double at[3];
            const double d = near.distanceAround(q, v, g, at);
            if (!(d < h)) continue;
            value = float(inside ? 1000.0 + 1000.0 * d / h : 1000.0 - 1000.0 * d / h);
        }
    });
    return !stopped.load();
}

}  // namespace mx::guide
