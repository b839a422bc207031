#include "plugin/guide/logic/GuideClearance.h"

#include <vtkCellArray.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPoints.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "platform/Log.h"
#include "plugin/volume/MXVolumeParallel.h"
#include "plugin/volume/MXVoxelGrid.h"

namespace mx::guide {

namespace {

// Rows of one band of the reach pass: its worker sweeps these rows, plane by plane.
constexpr int kBandRows = 32;

// Marks, while the band is measured, the voxels the surface passes through that are not forbidden:
// a value no stage of the grids writes.
constexpr float kCrossedMark = -1.0f;

// The voxels the surface passes through that hold neither `forbidden` nor `removed` (the parts
// of the surface that the rasterisation leaves out: a spike, a fin or a sheet thinner than a
// voxel, and the outer half of the voxels along the surface), marked kCrossedMark in the grid and
// listed once each with the value they held. The triangles are sampled at most `step` apart, so
// that every point of the surface lies within `step` of a sample.
std::vector<std::pair<int64_t, float>> markCrossed(float* grid, const GridGeometry& g, const std::vector<std::array<float, 9>>& triangles,
                                 double step, float forbidden, std::optional<float> removed, int workers) {
    std::vector<std::vector<std::pair<int64_t, float>>> found(static_cast<size_t>(workers));
    volumeParallelFor(0, int64_t(triangles.size()), 256, workers, [&](int64_t t0, int64_t t1, int worker) {
        std::vector<std::pair<int64_t, float>>& out = found[size_t(worker)];
        for (int64_t t = t0; t < t1; ++t) {
            const std::array<float, 9>& tri = triangles[size_t(t)];
            double longest = 0;
            for (int e = 0; e < 3; ++e) {
                const int f = (e + 1) % 3;
                const double dx = tri[size_t(3 * f)] - tri[size_t(3 * e)], dy = tri[size_t(3 * f + 1)] - tri[size_t(3 * e + 1)],
                             dz = tri[size_t(3 * f + 2)] - tri[size_t(3 * e + 2)];
                longest = std::max(longest, std::sqrt(dx * dx + dy * dy + dz * dz));
            }
            // Split into n x n similar triangles, whose corners are the samples.
            const int n = std::max(1, int(std::ceil(longest / step)));
            int64_t last = -1;
            for (int i = 0; i <= n; ++i)
                for (int j = 0; i + j <= n; ++j) {
                    const double u = double(i) / n, v = double(j) / n;
                    double q[3];
                    for (int a = 0; a < 3; ++a)
                        q[a] = tri[size_t(a)] + u * (tri[size_t(3 + a)] - tri[size_t(a)]) + v * (tri[size_t(6 + a)] - tri[size_t(a)]);
                    int ijk[3];
                    if (!g.voxelOf(q, ijk)) continue;
                    const int64_t index = g.index(ijk[0], ijk[1], ijk[2]);
                    if (index == last) continue;
                    last = index;
                    std::atomic_ref<float> voxel(grid[index]);
                    float value = voxel.load(std::memory_order_relaxed);
                    if (value == forbidden || value == kCrossedMark || (removed && value == *removed)) continue;
                    // The first worker to mark the voxel lists it.
                    if (voxel.compare_exchange_strong(value, kCrossedMark, std::memory_order_relaxed))
                        out.emplace_back(index, value);
                }
        }
    });
    std::vector<std::pair<int64_t, float>> crossed;
    size_t total = 0;
    for (const auto& f : found) total += f.size();
    crossed.reserve(total);
    for (auto& f : found) {
        crossed.insert(crossed.end(), f.begin(), f.end());
        f = {};
    }
    return crossed;
}

// Four floats in one vector operation; each lane computes what the scalar code computes.
typedef float Lanes __attribute__((vector_size(16)));

// to[i] = min(to[i], from[i] + add) for i < n, four at a time.
void keepNearer(float* to, const float* from, float add, int64_t n) {
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        Lanes nearer, other;
        std::memcpy(&nearer, to + i, sizeof nearer);
        std::memcpy(&other, from + i, sizeof other);
        other += add;
        nearer = other < nearer ? other : nearer;
        std::memcpy(to + i, &nearer, sizeof nearer);
    }
    for (; i < n; ++i) to[i] = std::min(to[i], from[i] + add);
}

// Whether none of the four squared distances from `at` is within `limit` and above 0.
bool noneWithin(const float* at, float limit) {
    Lanes d;
    std::memcpy(&d, at, sizeof d);
    const auto within = (d <= limit) & (d != 0.0f);
    return (within[0] | within[1] | within[2] | within[3]) == 0;
}

// Every voxel that is not a source and whose centre lies within `reach` (mm) of the centre of a
// source, with its squared distance to the nearest one: visit(worker, index, squaredDistance) on
// the workers. Bands of rows in parallel, each plane by plane: the nearest source along x, then
// across the rows within reach, kept for the planes within reach, of which the nearest is taken.
// Reads the grid only. False when cancelled.
template <typename IsSource, typename Visit>
bool visitWithinReach(const float* data, const GridGeometry& g, double reach, int workers, const IsSource& isSource,
                      const Visit& visit, const std::function<bool()>& cancelled) {
    const int nx = g.dim(0), ny = g.dim(1), nz = g.dim(2);
    int r[3];
    for (int a = 0; a < 3; ++a) {
        const double n = std::floor(reach / g.spacing[size_t(a)]);
        r[a] = static_cast<int>(std::clamp(n, 0.0, double(g.dim(a) - 1)));
    }
    const int rx = r[0], ry = r[1], rz = r[2];
    const float far = std::numeric_limits<float>::infinity();
    const float limit = float(reach * reach);
    const int64_t sliceSize = int64_t(nx) * ny;
    std::vector<float> dy2(size_t(2 * ry + 1)), dz2(size_t(2 * rz + 1));
    for (int j = -ry; j <= ry; ++j) dy2[size_t(j + ry)] = float(std::pow(j * g.spacing[1], 2));
    for (int k = -rz; k <= rz; ++k) dz2[size_t(k + rz)] = float(std::pow(k * g.spacing[2], 2));
    const int bands = (ny + kBandRows - 1) / kBandRows;
    std::atomic<bool> stopped{false};
    volumeParallelFor(0, bands, 1, workers, [&](int64_t b0, int64_t b1, int worker) {
        std::vector<float> rows, ring, nearest;
        std::vector<int> last(static_cast<size_t>(nx));
        std::vector<unsigned char> source;
        for (int64_t band = b0; band < b1; ++band) {
            const int y0 = int(band) * kBandRows, y1 = std::min(ny, y0 + kBandRows);
            const int ya = std::max(0, y0 - ry), yb = std::min(ny, y1 + ry);
            const int64_t planeSize = int64_t(y1 - y0) * nx;
            rows.assign(size_t(int64_t(yb - ya) * nx), far);
            ring.assign(size_t(planeSize * (2 * rz + 1)), far);
            nearest.resize(size_t(planeSize));
            source.resize(size_t(nx));
            auto ringPlane = [&](int z) { return ring.data() + int64_t(z % (2 * rz + 1)) * planeSize; };
            for (int z = 0; z < nz + rz; ++z) {
                if (stopped.load(std::memory_order_relaxed)) return;
                if (cancelled && cancelled()) {
                    stopped.store(true, std::memory_order_relaxed);
                    return;
                }
                if (z < nz) {
                    const float* plane = data + int64_t(z) * sliceSize;
                    for (int y = ya; y < yb; ++y) {
                        const float* v = plane + int64_t(y) * nx;
                        float* out = rows.data() + int64_t(y - ya) * nx;
                        int seen = -(rx + 1);
                        for (int x = 0; x < nx; ++x) {
                            source[size_t(x)] = isSource(v[x]) ? 1 : 0;
                            if (source[size_t(x)]) seen = x;
                            last[size_t(x)] = x - seen;
                        }
                        seen = nx + rx + 1;
                        for (int x = nx - 1; x >= 0; --x) {
                            if (source[size_t(x)]) seen = x;
                            const int d = std::min(last[size_t(x)], seen - x);
                            out[x] = d > rx ? far : float(std::pow(d * g.spacing[0], 2));
                        }
                    }
                    float* gz = ringPlane(z);
                    std::fill(gz, gz + planeSize, far);
                    for (int y = y0; y < y1; ++y) {
                        float* gy = gz + int64_t(y - y0) * nx;
                        for (int j = std::max(-ry, -y); j <= std::min(ry, ny - 1 - y); ++j) {
                            const float* src = rows.data() + int64_t(y + j - ya) * nx;
                            keepNearer(gy, src, dy2[size_t(j + ry)], nx);
                        }
                    }
                }
                const int k = z - rz;
                if (k < 0) continue;
                std::fill(nearest.begin(), nearest.end(), far);
                for (int m = std::max(-rz, -k); m <= std::min(rz, nz - 1 - k); ++m) {
                    keepNearer(nearest.data(), ringPlane(k + m), dz2[size_t(m + rz)], planeSize);
                }
                const int64_t first = int64_t(k) * sliceSize + int64_t(y0) * nx;
                for (int64_t i = 0; i < planeSize; ++i) {
                    // Sources are at 0 and are not visited; most voxels lie beyond the reach, passed
                    // four at a time.
                    while (i + 4 <= planeSize && noneWithin(nearest.data() + i, limit)) i += 4;
                    if (i >= planeSize) break;
                    if (nearest[size_t(i)] > limit || nearest[size_t(i)] == 0.0f) continue;
                    if (isSource(data[first + i])) continue;
                    visit(worker, first + i, nearest[size_t(i)]);
                }
            }
        }
    });
    return !stopped.load();
}

// The surface's triangles sorted into cubic bins, for the distance from a point to the surface
// within a radius.
class TriangleBins {
public:
    TriangleBins(vtkPolyData* mesh, const double bounds[6], double radius) : radius_(radius) {
        bin_ = std::max(2.0 * radius, 0.25);
        for (int a = 0; a < 3; ++a) {
            origin_[a] = bounds[2 * a] - radius;
            n_[a] = std::max(1, int(std::ceil((bounds[2 * a + 1] + radius - origin_[a]) / bin_)));
        }
        if (!mesh || !mesh->GetPolys()) return;
        vtkPoints* points = mesh->GetPoints();
        if (!points) return;
        auto polys = mesh->GetPolys();
        vtkNew<vtkIdList> ids;
        polys->InitTraversal();
        while (polys->GetNextCell(ids)) {
            const vtkIdType n = ids->GetNumberOfIds();
            for (vtkIdType t = 1; t + 1 < n; ++t) {
                std::array<float, 9> tri;
                const vtkIdType corner[3] = {ids->GetId(0), ids->GetId(t), ids->GetId(t + 1)};
                for (int c = 0; c < 3; ++c) {
                    double p[3];
                    points->GetPoint(corner[c], p);
                    for (int a = 0; a < 3; ++a) tri[size_t(3 * c + a)] = float(p[a]);
                }
                int lo[3], hi[3];
                if (!binRange(tri, lo, hi)) continue;
                triangles_.push_back(tri);
            }
        }
        // Bins as offsets into one list of triangle numbers.
        const size_t bins = size_t(n_[0]) * size_t(n_[1]) * size_t(n_[2]);
        start_.assign(bins + 1, 0);
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<uint32_t> fill;
            if (pass == 1) {
                for (size_t b = 0; b < bins; ++b) start_[b + 1] += start_[b];
                members_.resize(start_[bins]);
                fill.assign(start_.begin(), start_.end() - 1);
            }
            for (size_t t = 0; t < triangles_.size(); ++t) {
                int lo[3], hi[3];
                binRange(triangles_[t], lo, hi);
                for (int k = lo[2]; k <= hi[2]; ++k)
                    for (int j = lo[1]; j <= hi[1]; ++j)
                        for (int i = lo[0]; i <= hi[0]; ++i) {
                            const size_t b = binIndex(i, j, k);
                            if (pass == 0)
                                ++start_[b + 1];
                            else
                                members_[fill[b]++] = uint32_t(t);
                        }
            }
        }
    }

    size_t triangleCount() const { return triangles_.size(); }
    const std::vector<std::array<float, 9>>& triangles() const { return triangles_; }

    // The distance from p to the nearest triangle when it is below the radius; otherwise the radius.
    // With `gone`, a triangle whose point nearest to p is gone (gone(q) true) does not count.
    template <typename Gone>
    double distance(const double p[3], const Gone* gone) const {
        int lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::max(0, int(std::floor((p[a] - radius_ - origin_[a]) / bin_)));
            hi[a] = std::min(n_[a] - 1, int(std::floor((p[a] + radius_ - origin_[a]) / bin_)));
            if (lo[a] > hi[a]) return radius_;
        }
        double best = radius_ * radius_;
        for (int k = lo[2]; k <= hi[2]; ++k)
            for (int j = lo[1]; j <= hi[1]; ++j)
                for (int i = lo[0]; i <= hi[0]; ++i) {
                    const size_t b = binIndex(i, j, k);
                    for (uint32_t m = start_[b]; m < start_[b + 1]; ++m) {
                        const std::array<float, 9>& t = triangles_[members_[m]];
                        if (!gone) {
                            best = std::min(best, squaredDistance(p, t));
                            continue;
                        }
                        double q[3];
                        closestPoint(p, t, q);
                        const double d2 = (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                                          (q[2] - p[2]) * (q[2] - p[2]);
                        if (d2 < best && !(*gone)(q)) best = d2;
                    }
                }
        return std::sqrt(best);
    }

private:
    // The bins a triangle's box (grown by the radius) covers, clipped to the grid of bins; false
    // when it covers none.
    bool binRange(const std::array<float, 9>& tri, int lo[3], int hi[3]) const {
        for (int a = 0; a < 3; ++a) {
            const double mn = std::min({tri[size_t(a)], tri[size_t(3 + a)], tri[size_t(6 + a)]});
            const double mx = std::max({tri[size_t(a)], tri[size_t(3 + a)], tri[size_t(6 + a)]});
            lo[a] = std::max(0, int(std::floor((mn - origin_[a]) / bin_)));
            hi[a] = std::min(n_[a] - 1, int(std::floor((mx - origin_[a]) / bin_)));
            if (lo[a] > hi[a]) return false;
        }
        return true;
    }
    size_t binIndex(int i, int j, int k) const { return size_t(i) + size_t(n_[0]) * (size_t(j) + size_t(n_[1]) * size_t(k)); }

    static double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
    static double squaredDistanceToSegment(const double p[3], const double a[3], const double b[3]) {
        const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
        const double len2 = dot(ab, ab);
        const double t = len2 > 0 ? std::clamp(dot(ap, ab) / len2, 0.0, 1.0) : 0.0;
        const double d[3] = {ap[0] - t * ab[0], ap[1] - t * ab[1], ap[2] - t * ab[2]};
        return dot(d, d);
    }
    // The point of segment ab nearest to p.
    static void closestOnSegment(const double p[3], const double a[3], const double b[3], double q[3]) {
        const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
        const double len2 = dot(ab, ab);
        const double t = len2 > 0 ? std::clamp(dot(ap, ab) / len2, 0.0, 1.0) : 0.0;
        for (int i = 0; i < 3; ++i) q[i] = a[i] + t * ab[i];
    }
    // The point of the triangle nearest to p (by the same regions as squaredDistance).
    static void closestPoint(const double p[3], const std::array<float, 9>& t, double q[3]) {
        const double a[3] = {t[0], t[1], t[2]}, b[3] = {t[3], t[4], t[5]}, c[3] = {t[6], t[7], t[8]};
        const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
        const double d1 = dot(ab, ap), d2 = dot(ac, ap);
        auto set = [q](const double v[3]) { q[0] = v[0], q[1] = v[1], q[2] = v[2]; };
        if (d1 <= 0 && d2 <= 0) return set(a);
        const double bp[3] = {p[0] - b[0], p[1] - b[1], p[2] - b[2]};
        const double d3 = dot(ab, bp), d4 = dot(ac, bp);
        if (d3 >= 0 && d4 <= d3) return set(b);
        const double cp[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        const double d5 = dot(ab, cp), d6 = dot(ac, cp);
        if (d6 >= 0 && d5 <= d6) return set(c);
        const double vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
        const double sum = va + vb + vc;
        if (!(sum > 1e-300) || vc <= 0 || vb <= 0 || va <= 0) {
            // On an edge's side (or a triangle without area): the nearest of the three edges.
            double e[3][3];
            closestOnSegment(p, a, b, e[0]);
            closestOnSegment(p, a, c, e[1]);
            closestOnSegment(p, b, c, e[2]);
            int best = 0;
            double bestD2 = std::numeric_limits<double>::infinity();
            for (int k = 0; k < 3; ++k) {
                const double d[3] = {e[k][0] - p[0], e[k][1] - p[1], e[k][2] - p[2]};
                if (dot(d, d) < bestD2) bestD2 = dot(d, d), best = k;
            }
            return set(e[best]);
        }
        const double v = vb / sum, w = vc / sum;
        for (int i = 0; i < 3; ++i) q[i] = a[i] + v * ab[i] + w * ac[i];
    }
    // The squared distance from p to the triangle (the closest point by the triangle's Voronoi
    // regions).
    static double squaredDistance(const double p[3], const std::array<float, 9>& t) {
        const double a[3] = {t[0], t[1], t[2]}, b[3] = {t[3], t[4], t[5]}, c[3] = {t[6], t[7], t[8]};
        const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
        const double d1 = dot(ab, ap), d2 = dot(ac, ap);
        if (d1 <= 0 && d2 <= 0) return dot(ap, ap);
        const double bp[3] = {p[0] - b[0], p[1] - b[1], p[2] - b[2]};
        const double d3 = dot(ab, bp), d4 = dot(ac, bp);
        if (d3 >= 0 && d4 <= d3) return dot(bp, bp);
        const double cp[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        const double d5 = dot(ab, cp), d6 = dot(ac, cp);
        if (d6 >= 0 && d5 <= d6) return dot(cp, cp);
        const double vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
        const double sum = va + vb + vc;
        if (!(sum > 1e-300) || vc <= 0 || vb <= 0 || va <= 0) {
            // On an edge's side (or a triangle without area): the nearest of the three edges.
            return std::min({squaredDistanceToSegment(p, a, b), squaredDistanceToSegment(p, a, c),
                             squaredDistanceToSegment(p, b, c)});
        }
        const double v = vb / sum, w = vc / sum;
        const double q[3] = {a[0] + v * ab[0] + w * ac[0] - p[0], a[1] + v * ab[1] + w * ac[1] - p[1],
                             a[2] + v * ab[2] + w * ac[2] - p[2]};
        return dot(q, q);
    }

    double radius_, bin_;
    double origin_[3];
    int n_[3];
    std::vector<std::array<float, 9>> triangles_;
    std::vector<uint32_t> start_, members_;
};

}  // namespace

double ClearanceBand::isoDistance(double clearance, double voxel) {
    return clearance + std::min(kFacetAllowance * voxel * voxel / clearance, voxel / 4);
}

float ClearanceBand::capFor(double distance, double clearance, double voxel) {
    if (distance < 0) return 0.0f;
    const double cap = 1000.0 + 1000.0 * (distance - isoDistance(clearance, voxel)) / voxel;
    return float(std::clamp(cap, 0.0, 2000.0));
}

bool ClearanceBand::measure(float* grid, const double bounds[6], const double spacing[3], vtkPolyData* surface,
                            double clearance, float forbidden, const std::function<bool()>& cancelled,
                            std::optional<float> removed) {
    voxels_.clear();
    caps_.clear();
    const GridGeometry g(bounds, spacing);
    if (!grid || g.dim(0) <= 0 || g.dim(1) <= 0 || g.dim(2) <= 0) return true;
    // The removed voxels back to empty space once measured (those too near the surface that stays
    // are forbidden by then), whichever way the measurement ends.
    struct Unmark {
        float* grid;
        int64_t count;
        std::optional<float> removed;
        ~Unmark() {
            if (!removed) return;
            const float mark = *removed;
            volumeParallelFor(0, count, int64_t(1) << 20, volumeThreadCount(), [this, mark](int64_t b, int64_t e, int) {
                for (int64_t i = b; i < e; ++i)
                    if (grid[i] == mark) grid[i] = 0.0f;
            });
        }
    } unmark{grid, g.voxelCount(), removed};
    // Whether the surface's point q lies where the surface is gone.
    const auto gone = [&g, grid, removed](const double q[3]) {
        int ijk[3];
        return g.voxelOf(q, ijk) && grid[g.index(ijk[0], ijk[1], ijk[2])] == *removed;
    };
    const decltype(gone)* goneTest = removed ? &gone : nullptr;
    const double h = std::max({spacing[0], spacing[1], spacing[2]});
    // The caps cross the iso value at this distance; one voxel beyond it they leave the grid as it is.
    const double iso = isoDistance(clearance, h);
    const double measured = iso + h;
    // An outside voxel at that distance from the surface lies at most that far plus the depth of
    // the nearest inside voxel centre below the surface (under a voxel's diagonal) from it.
    const double outsideReach = measured + std::sqrt(3.0) * h;
    // The mesher's smoothing (a box of two voxels each way) reaches this far into the surface.
    const double insideReach = 2.0 * std::sqrt(3.0) * h + 1e-9;
    const TriangleBins bins(surface, bounds, measured);
    const int workers = volumeThreadCount();
    struct Found {
        std::vector<uint32_t> voxels;
        std::vector<int64_t> marks;
        std::vector<float> caps;
    };
    std::vector<Found> found(static_cast<size_t>(workers));
    const auto measureVoxel = [&](int worker, int64_t index) {
        const int64_t i = index % g.dim(0), j = (index / g.dim(0)) % g.dim(1), k = index / (int64_t(g.dim(0)) * g.dim(1));
        const double p[3] = {g.centre(0, int(i)), g.centre(1, int(j)), g.centre(2, int(k))};
        const double d = bins.distance(p, goneTest);
        if (d >= measured) return;
        Found& f = found[size_t(worker)];
        f.voxels.push_back(uint32_t(index));
        f.caps.push_back(capFor(d, clearance, h));
        if (d < iso - h / 2) f.marks.push_back(index);
    };
    // The band reaches out from the voxels the surface passes through as well as from the forbidden
    // ones: a part of the surface that no forbidden voxel holds (a spike or a fin thinner than a
    // voxel, as a CT's bone surface has) keeps its clearance too. Every point of the surface then
    // lies within half a voxel's diagonal and the sampling step of a source, so every voxel nearer
    // to the surface than the measured distance lies within the outside reach of one.
    const std::vector<std::pair<int64_t, float>> crossed =
        markCrossed(grid, g, bins.triangles(), 0.75 * h, forbidden, removed, workers);
    const auto isInside = [forbidden](float v) { return v == forbidden || v == kCrossedMark; };
    const bool outsideDone = visitWithinReach(
        grid, g, outsideReach, workers, isInside, [&](int worker, int64_t index, float) { measureVoxel(worker, index); },
        cancelled);
    // The crossed voxels are outside voxels as well: measured, then given their value back (the
    // nearest are made forbidden with the others, below).
    volumeParallelFor(0, int64_t(crossed.size()), 4096, workers, [&](int64_t b, int64_t e, int worker) {
        for (int64_t c = b; c < e; ++c) {
            const auto& [index, value] = crossed[size_t(c)];
            if (outsideDone) measureVoxel(worker, index);
            grid[index] = value;
        }
    });
    if (!outsideDone) return false;
    const bool insideDone = visitWithinReach(
        grid, g, insideReach, workers, [forbidden](float v) { return v != forbidden; },
        [&](int worker, int64_t index, float) {
            Found& f = found[size_t(worker)];
            f.voxels.push_back(uint32_t(index));
            f.caps.push_back(0.0f);
        },
        cancelled);
    if (!insideDone) return false;
    size_t total = 0, marked = 0;
    for (const Found& f : found) total += f.voxels.size();
    voxels_.reserve(total);
    caps_.reserve(total);
    for (Found& f : found) {
        voxels_.insert(voxels_.end(), f.voxels.begin(), f.voxels.end());
        caps_.insert(caps_.end(), f.caps.begin(), f.caps.end());
        for (int64_t index : f.marks) grid[index] = forbidden;
        marked += f.marks.size();
        f = Found();
    }
    char line[200];
    std::snprintf(line, sizeof line, "Clearance %.3f mm: %zu voxels capped, %zu more forbidden (%zu surface triangles)",
                  clearance, voxels_.size(), marked, bins.triangleCount());
    platform::log(line);
    return true;
}

void ClearanceBand::capSmoothedGrid(float* grid, float contourValue) const {
    // A capped value a hair from the contour value would put the iso-surface's corners on the
    // voxel's centre, several of them at one place (a pinch once the mesh is read by its
    // coordinates): such a value is moved a quarter unit below it, a hair more clearance.
    constexpr float kApart = 0.25f;
    for (size_t e = 0; e < voxels_.size(); ++e) {
        float& v = grid[voxels_[e]];
        if (!(caps_[e] < v)) continue;
        v = caps_[e];
        if (std::fabs(v - contourValue) < kApart) v = contourValue - kApart;
    }
}

}  // namespace mx::guide
