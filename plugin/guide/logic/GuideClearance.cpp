#include "plugin/guide/logic/GuideClearance.h"

#include <vtkCellArray.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkSelectEnclosedPoints.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/Log.h"
#include "plugin/guide/logic/TriangleDistance.h"
#include "plugin/volume/MXVolumeParallel.h"
#include "plugin/volume/MXVoxelGrid.h"

namespace mx::guide {

namespace {

// Rows of one band of the reach pass: its worker sweeps these rows, plane by plane.
constexpr int kBandRows = 32;

// Marks, while the band is measured, the voxels the surface passes through that are not forbidden:
// a value no stage of the grids writes.
constexpr float kCrossedMark = -1.0f;

// The guide's normal blended over a facet tells which side of it a surface vertex lies on when the
// way from the vertex to the facet runs within 60 degrees of it; nearer to along the facet (beside
// an edge of the guide, its inner side meeting its rim) the normals of the facet, its edge or its
// corner where the vertex is nearest tell.
constexpr double kPlainSide = 0.5;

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
        // Rows and ring planes without a source hold no distance within reach: they are passed.
        std::vector<unsigned char> rowHasSource, ringHasSource(size_t(2 * rz + 1));
        for (int64_t band = b0; band < b1; ++band) {
            const int y0 = int(band) * kBandRows, y1 = std::min(ny, y0 + kBandRows);
            const int ya = std::max(0, y0 - ry), yb = std::min(ny, y1 + ry);
            const int64_t planeSize = int64_t(y1 - y0) * nx;
            rows.assign(size_t(int64_t(yb - ya) * nx), far);
            ring.assign(size_t(planeSize * (2 * rz + 1)), far);
            nearest.resize(size_t(planeSize));
            source.resize(size_t(nx));
            rowHasSource.assign(size_t(yb - ya), 0);
            std::fill(ringHasSource.begin(), ringHasSource.end(), 0);
            auto ringPlane = [&](int z) { return ring.data() + int64_t(z % (2 * rz + 1)) * planeSize; };
            for (int z = 0; z < nz + rz; ++z) {
                if (stopped.load(std::memory_order_relaxed)) return;
                if (cancelled && cancelled()) {
                    stopped.store(true, std::memory_order_relaxed);
                    return;
                }
                if (z < nz) {
                    const float* plane = data + int64_t(z) * sliceSize;
                    bool any = false;
                    for (int y = ya; y < yb; ++y) {
                        const float* v = plane + int64_t(y) * nx;
                        float* out = rows.data() + int64_t(y - ya) * nx;
                        int seen = -(rx + 1);
                        bool found = false;
                        for (int x = 0; x < nx; ++x) {
                            source[size_t(x)] = isSource(v[x]) ? 1 : 0;
                            if (source[size_t(x)]) seen = x, found = true;
                            last[size_t(x)] = x - seen;
                        }
                        rowHasSource[size_t(y - ya)] = found ? 1 : 0;
                        any = any || found;
                        if (!found) continue;  // a row without a source holds nothing within reach
                        seen = nx + rx + 1;
                        for (int x = nx - 1; x >= 0; --x) {
                            if (source[size_t(x)]) seen = x;
                            const int d = std::min(last[size_t(x)], seen - x);
                            out[x] = d > rx ? far : float(std::pow(d * g.spacing[0], 2));
                        }
                    }
                    float* gz = ringPlane(z);
                    std::fill(gz, gz + planeSize, far);
                    ringHasSource[size_t(z % (2 * rz + 1))] = any ? 1 : 0;
                    for (int y = y0; y < y1 && any; ++y) {
                        float* gy = gz + int64_t(y - y0) * nx;
                        for (int j = std::max(-ry, -y); j <= std::min(ry, ny - 1 - y); ++j) {
                            if (!rowHasSource[size_t(y + j - ya)]) continue;
                            const float* src = rows.data() + int64_t(y + j - ya) * nx;
                            keepNearer(gy, src, dy2[size_t(j + ry)], nx);
                        }
                    }
                }
                const int k = z - rz;
                if (k < 0) continue;
                std::fill(nearest.begin(), nearest.end(), far);
                bool near = false;
                for (int m = std::max(-rz, -k); m <= std::min(rz, nz - 1 - k); ++m) {
                    if (!ringHasSource[size_t((k + m) % (2 * rz + 1))]) continue;
                    keepNearer(nearest.data(), ringPlane(k + m), dz2[size_t(m + rz)], planeSize);
                    near = true;
                }
                if (!near) continue;  // no source within reach of this plane's band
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

// A triangle's normal (its corners' order) as long as twice its area.
std::array<double, 3> areaNormal(const std::array<float, 9>& t) {
    const double u[3] = {double(t[3]) - t[0], double(t[4]) - t[1], double(t[5]) - t[2]};
    const double v[3] = {double(t[6]) - t[0], double(t[7]) - t[1], double(t[8]) - t[2]};
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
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
        // Each triangle's bounding sphere (about the mean of its corners), a hair larger than it.
        spheres_.resize(triangles_.size());
        for (size_t t = 0; t < triangles_.size(); ++t) {
            const std::array<float, 9>& tri = triangles_[t];
            std::array<double, 4>& sphere = spheres_[t];
            for (int a = 0; a < 3; ++a)
                sphere[size_t(a)] = (double(tri[size_t(a)]) + double(tri[size_t(3 + a)]) + double(tri[size_t(6 + a)])) / 3.0;
            double r2 = 0.0;
            for (int c = 0; c < 3; ++c) {
                double d2 = 0.0;
                for (int a = 0; a < 3; ++a) d2 += std::pow(double(tri[size_t(3 * c + a)]) - sphere[size_t(a)], 2);
                r2 = std::max(r2, d2);
            }
            sphere[3] = std::sqrt(r2) * (1.0 + 1e-12) + 1e-9;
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
    // With `gone`, a triangle whose point nearest to p is gone (gone(q) true) does not count. With
    // `at`, the nearest point is written there (left as it is when none lies within the radius).
    // With `bend`, how far the surface bends around that point: the least cosine between the
    // nearest triangle's normal and the normals of the triangles within `around` further (1 when it
    // is flat there, or none lies within the radius; 0 beside a right-angled edge; below 0 at a fin).
    template <typename Gone>
    double distance(const double p[3], const Gone* gone, double at[3] = nullptr, double* bend = nullptr,
                    double around = 0.0) const {
        int lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::max(0, int(std::floor((p[a] - radius_ - origin_[a]) / bin_)));
            hi[a] = std::min(n_[a] - 1, int(std::floor((p[a] + radius_ - origin_[a]) / bin_)));
            if (lo[a] > hi[a]) {
                if (bend) *bend = 1.0;
                return radius_;
            }
        }
        if (!bend) around = 0.0;
        double best = radius_ * radius_;
        int64_t bestNumber = -1;
        // A triangle whose bounding sphere lies farther than the nearest distance found so far (plus
        // a hair for the rounding of the root, and what `around` asks for) holds no nearer point:
        // it is passed without measuring.
        double reach = radius_ + around + 1e-9;
        // A triangle larger than a bin sits in several of the bins around p: it is measured once.
        // Each thread stamps the triangles it has measured with the number of its query.
        thread_local std::vector<uint32_t> measured;
        thread_local uint32_t query = 0;
        // The triangles within `around` of the nearest so far, for `bend`.
        thread_local std::vector<std::pair<uint32_t, double>> near;
        near.clear();
        if (measured.size() < triangles_.size()) measured.resize(triangles_.size(), 0);
        if (++query == 0) {
            std::fill(measured.begin(), measured.end(), 0);
            query = 1;
        }
        for (int k = lo[2]; k <= hi[2]; ++k)
            for (int j = lo[1]; j <= hi[1]; ++j)
                for (int i = lo[0]; i <= hi[0]; ++i) {
                    const size_t b = binIndex(i, j, k);
                    for (uint32_t m = start_[b]; m < start_[b + 1]; ++m) {
                        const uint32_t number = members_[m];
                        if (measured[number] == query) continue;
                        measured[number] = query;
                        const std::array<double, 4>& sphere = spheres_[number];
                        const double cx = p[0] - sphere[0], cy = p[1] - sphere[1], cz = p[2] - sphere[2];
                        const double limit = reach + sphere[3];
                        if (cx * cx + cy * cy + cz * cz > limit * limit) continue;
                        const std::array<float, 9>& t = triangles_[number];
                        double d2;
                        if (!gone && !at) {
                            d2 = squaredDistanceToTriangle(p, t.data());
                        } else {
                            double q[3];
                            closestPointOnTriangle(p, t.data(), q);
                            d2 = (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]);
                            if (gone && d2 < std::pow(std::sqrt(best) + around, 2) && (*gone)(q)) continue;
                            if (d2 < best && at) at[0] = q[0], at[1] = q[1], at[2] = q[2];
                        }
                        if (bend && d2 < std::pow(std::sqrt(best) + around, 2)) near.emplace_back(number, d2);
                        if (d2 < best) best = d2, bestNumber = number, reach = std::sqrt(d2) + around + 1e-9;
                    }
                }
        if (bend) {
            *bend = 1.0;
            if (bestNumber >= 0) {
                // Their normals' mean, weighted by their areas: as long as the normals they would each
                // have alone (the noise of a scan tilts them by a few degrees either way) over a flat
                // part, shorter where they turn round an edge.
                const double within = std::pow(std::sqrt(best) + around, 2);
                double sum[3] = {0, 0, 0}, area = 0.0;
                for (const auto& [number, d2] : near) {
                    if (d2 > within) continue;
                    const std::array<double, 3> n = areaNormal(triangles_[number]);
                    for (int a = 0; a < 3; ++a) sum[a] += n[size_t(a)];
                    area += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                }
                if (area > 0.0) *bend = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]) / area;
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

    double radius_, bin_;
    double origin_[3];
    int n_[3];
    std::vector<std::array<float, 9>> triangles_;
    std::vector<std::array<double, 4>> spheres_;  // centre and radius
    std::vector<uint32_t> start_, members_;
};

}  // namespace

double ClearanceBand::isoDistance(double clearance, double voxel, double sharpness) {
    return clearance + std::clamp(sharpness, 0.0, 1.0) * std::min(kFacetAllowance * voxel * voxel / clearance, voxel / 4);
}

double ClearanceBand::sharpness(double bend) {
    constexpr double kDegree = 3.14159265358979323846 / 180.0;
    const double flat = std::cos(kFlatAngle * kDegree), sharp = std::cos(kSharpAngle * kDegree);
    return std::clamp((flat - bend) / (flat - sharp), 0.0, 1.0);
}

float ClearanceBand::capFor(double distance, double clearance, double voxel, double sharpness) {
    const double cap = 1000.0 + 1000.0 * (distance - isoDistance(clearance, voxel, sharpness)) / voxel;
    return float(std::clamp(cap, 0.0, 2000.0));
}

bool ClearanceBand::measure(float* grid, const double bounds[6], const double spacing[3], vtkPolyData* surface,
                            double clearance, float forbidden, const std::function<bool()>& cancelled,
                            std::optional<float> removed) {
    voxels_.clear();
    caps_.clear();
    flat_.clear();
    guide_.clear();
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
    // The caps cross the iso value at most at this distance; one voxel beyond it they leave the grid
    // as it is.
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
        std::vector<uint8_t> flat;  // facing a flat part of the surface
    };
    std::vector<Found> found(static_cast<size_t>(workers));
    const auto measureVoxel = [&](int worker, int64_t index) {
        const int64_t i = index % g.dim(0), j = (index / g.dim(0)) % g.dim(1), k = index / (int64_t(g.dim(0)) * g.dim(1));
        const double p[3] = {g.centre(0, int(i)), g.centre(1, int(j)), g.centre(2, int(k))};
        double bend = 1.0;
        const double d = bins.distance(p, goneTest, nullptr, &bend, h);
        if (d >= measured) return;
        const double sharp = sharpness(bend);
        Found& f = found[size_t(worker)];
        f.voxels.push_back(uint32_t(index));
        f.caps.push_back(capFor(d, clearance, h, sharp));
        f.flat.push_back(sharp > 0.0 ? 0 : 1);
        if (d < isoDistance(clearance, h, sharp) - h / 2) f.marks.push_back(index);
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
    // Inside, the ramp goes on down to 0 (it does so within the voxels next to the outside ones,
    // and only where a voxel is wider than the clearance): the iso-surface between such a voxel and
    // the outside one beside it then lies at the clearance, not wherever the surface happens to
    // lie between their centres.
    const bool rampInside = h > clearance;
    const bool insideDone = visitWithinReach(
        grid, g, insideReach, workers, [forbidden](float v) { return v != forbidden; },
        [&](int worker, int64_t index, float squared) {
            Found& f = found[size_t(worker)];
            f.voxels.push_back(uint32_t(index));
            float cap = 0.0f;
            if (rampInside && squared <= float(h * h) * 1.0001f) {
                const int64_t i = index % g.dim(0), j = (index / g.dim(0)) % g.dim(1), k = index / (int64_t(g.dim(0)) * g.dim(1));
                const double p[3] = {g.centre(0, int(i)), g.centre(1, int(j)), g.centre(2, int(k))};
                double bend = 1.0;
                const double d = bins.distance(p, goneTest, nullptr, &bend, h);
                cap = capFor(-d, clearance, h, sharpness(bend));
            }
            f.caps.push_back(cap);
            f.flat.push_back(0);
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
        flat_.insert(flat_.end(), f.flat.begin(), f.flat.end());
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

void ClearanceBand::noteGuide(const float* grid, const double bounds[6], const double spacing[3], float contourValue,
                              float forbidden, int reach) {
    guide_.assign(voxels_.size(), 0);
    const GridGeometry g(bounds, spacing);
    const int64_t step[3] = {1, g.dim(0), int64_t(g.dim(0)) * g.dim(1)};
    for (size_t e = 0; e < voxels_.size(); ++e) {
        const int64_t index = voxels_[e];
        if (!flat_[e] || !(caps_[e] < 2000.0f) || !(grid[index] >= contourValue)) continue;
        // Within the smoothing's reach along each axis, nothing but the guide and the patient's
        // surface: not by the guide's edge.
        const int ijk[3] = {int(index % g.dim(0)), int((index / g.dim(0)) % g.dim(1)), int(index / step[2])};
        bool inner = true;
        for (int a = 0; a < 3 && inner; ++a)
            for (int k = -reach; k <= reach && inner; ++k) {
                const int at = ijk[a] + k;
                if (at < 0 || at >= g.dim(a)) continue;
                const float v = grid[index + k * step[a]];
                inner = v >= contourValue || v == forbidden;
            }
        guide_[e] = inner ? 1 : 0;
    }
}

void ClearanceBand::capSmoothedGrid(float* grid, float contourValue) const {
    // A capped value a hair from the contour value would put the iso-surface's corners on the
    // voxel's centre, several of them at one place (a pinch once the mesh is read by its
    // coordinates): such a value is moved a quarter unit below it, a hair more clearance.
    constexpr float kApart = 0.25f;
    for (size_t e = 0; e < voxels_.size(); ++e) {
        float& v = grid[voxels_[e]];
        // A noted voxel the smoothing left in the guide takes its cap; the smoothing's voxels out of it
        // stay out (the guide is not made where the smoothing took it away).
        const bool guide = e < guide_.size() && guide_[e] && v >= contourValue;
        if (!(caps_[e] < v) && !guide) continue;
        v = caps_[e];
        if (std::fabs(v - contourValue) < kApart) v = contourValue - kApart;
    }
}

namespace {

// The built guide's triangles near the surface, in cubic bins, for the one nearest to a point
// within a radius.
class GuideFacets {
public:
    GuideFacets(vtkPoints* points, const std::vector<std::array<vtkIdType, 3>>& triangles, double radius)
        : points_(points), triangles_(triangles), radius_(radius) {
        bin_ = std::max(2.0 * radius, 0.25);
        double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
        for (const auto& t : triangles_)
            for (vtkIdType id : t) {
                double p[3];
                points_->GetPoint(id, p);
                for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
            }
        if (triangles_.empty()) return;
        for (int a = 0; a < 3; ++a) {
            origin_[a] = lo[a] - radius;
            n_[a] = std::max(1, int(std::ceil((hi[a] + radius - origin_[a]) / bin_)));
        }
        const size_t bins = size_t(n_[0]) * size_t(n_[1]) * size_t(n_[2]);
        start_.assign(bins + 1, 0);
        std::vector<std::array<int, 6>> ranges(triangles_.size());
        for (size_t t = 0; t < triangles_.size(); ++t) {
            double mn[3] = {1e300, 1e300, 1e300}, mx[3] = {-1e300, -1e300, -1e300};
            for (vtkIdType id : triangles_[t]) {
                double p[3];
                points_->GetPoint(id, p);
                for (int a = 0; a < 3; ++a) mn[a] = std::min(mn[a], p[a]), mx[a] = std::max(mx[a], p[a]);
            }
            for (int a = 0; a < 3; ++a) {
                ranges[t][size_t(a)] = std::clamp(int(std::floor((mn[a] - origin_[a]) / bin_)), 0, n_[a] - 1);
                ranges[t][size_t(3 + a)] = std::clamp(int(std::floor((mx[a] - origin_[a]) / bin_)), 0, n_[a] - 1);
            }
            forBins(ranges[t], [&](size_t b) { ++start_[b + 1]; });
        }
        for (size_t b = 0; b < bins; ++b) start_[b + 1] += start_[b];
        members_.resize(start_[bins]);
        std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
        for (size_t t = 0; t < triangles_.size(); ++t) forBins(ranges[t], [&](size_t b) { members_[fill[b]++] = uint32_t(t); });
    }

    // The triangle nearest to p within the radius: its number, its point nearest to p and the
    // distance; false when none lies within the radius.
    bool nearest(const double p[3], size_t& triangle, double x[3], double& distance) const {
        if (triangles_.empty()) return false;
        std::array<int, 6> range;
        for (int a = 0; a < 3; ++a) {
            range[size_t(a)] = std::max(0, int(std::floor((p[a] - radius_ - origin_[a]) / bin_)));
            range[size_t(3 + a)] = std::min(n_[a] - 1, int(std::floor((p[a] + radius_ - origin_[a]) / bin_)));
            if (range[size_t(a)] > range[size_t(3 + a)]) return false;
        }
        double best = radius_ * radius_;
        bool found = false;
        forBins(range, [&](size_t b) {
            for (uint32_t m = start_[b]; m < start_[b + 1]; ++m) {
                float t[9];
                for (int c = 0; c < 3; ++c) {
                    double q[3];
                    points_->GetPoint(triangles_[members_[m]][size_t(c)], q);
                    for (int a = 0; a < 3; ++a) t[3 * c + a] = float(q[a]);
                }
                double q[3];
                closestPointOnTriangle(p, t, q);
                const double d2 = (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]);
                if (d2 < best) {
                    best = d2, found = true, triangle = members_[m];
                    x[0] = q[0], x[1] = q[1], x[2] = q[2];
                }
            }
        });
        distance = std::sqrt(best);
        return found;
    }

private:
    template <typename F>
    void forBins(const std::array<int, 6>& r, const F& f) const {
        for (int k = r[2]; k <= r[5]; ++k)
            for (int j = r[1]; j <= r[4]; ++j)
                for (int i = r[0]; i <= r[3]; ++i) f(size_t(i) + size_t(n_[0]) * (size_t(j) + size_t(n_[1]) * size_t(k)));
    }

    vtkPoints* points_;
    const std::vector<std::array<vtkIdType, 3>>& triangles_;
    double radius_, bin_ = 0.25;
    double origin_[3] = {0, 0, 0};
    int n_[3] = {1, 1, 1};
    std::vector<uint32_t> start_, members_;
};

// The weights of the triangle's corners c at its point x (clamped to the triangle).
void barycentric(const double x[3], const double c[3][3], double w[3]) {
    const double e0[3] = {c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
    const double e1[3] = {c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
    const double r[3] = {x[0] - c[0][0], x[1] - c[0][1], x[2] - c[0][2]};
    auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const double d00 = dot(e0, e0), d01 = dot(e0, e1), d11 = dot(e1, e1), d20 = dot(r, e0), d21 = dot(r, e1);
    const double det = d00 * d11 - d01 * d01;
    if (!(std::abs(det) > 1e-30)) {
        w[0] = w[1] = w[2] = 1.0 / 3.0;
        return;
    }
    double b1 = std::clamp((d11 * d20 - d01 * d21) / det, 0.0, 1.0), b2 = std::clamp((d00 * d21 - d01 * d20) / det, 0.0, 1.0);
    if (b1 + b2 > 1.0) {
        const double s = b1 + b2;
        b1 /= s, b2 /= s;
    }
    w[0] = 1.0 - b1 - b2, w[1] = b1, w[2] = b2;
}

// Whether each of `at` lies inside one of the closed meshes `removed`.
std::vector<bool> insideAny(const std::vector<std::array<double, 3>>& at,
                            const std::vector<vtkSmartPointer<vtkPolyData>>& removed) {
    std::vector<bool> inside(at.size(), false);
    for (const vtkSmartPointer<vtkPolyData>& gone : removed) {
        if (at.empty() || !gone || gone->GetNumberOfCells() == 0) continue;
        vtkNew<vtkPoints> points;
        for (const auto& p : at) points->InsertNextPoint(p.data());
        vtkNew<vtkPolyData> probe;
        probe->SetPoints(points);
        vtkNew<vtkSelectEnclosedPoints> select;
        select->SetInputData(probe);
        select->SetSurfaceData(gone);
        select->Update();
        for (size_t k = 0; k < at.size(); ++k)
            if (select->IsInside(vtkIdType(k))) inside[k] = true;
    }
    return inside;
}

// ---- Keeping the clearance on the built guide -----------------------------------------------------------
// The steps of keepClear, in order: the points at one place grouped (groupCoincidentPoints), every
// vertex measured against the surface and those facing it found (findFacing), those nearer than
// their target moved out to it (moveOut), the facets facing the surface read with the way the
// guide's faces turn (readFacets) and those round them (readFacetsAround), the surface's vertices
// the facets may come too near listed (findProbes); then rounds of pushing the facets off those
// vertices: the guide's sides at its facets, edges and corners (sidesOf), the pushes the vertices
// ask (pushesAsked), each group of points moved by the largest asked of it (pushLargest), and the
// moved vertices measured and moved out again (remeasure, moveOut).
class ClearanceKeeping {
public:
    // The rounds of pushing the facets off the surface's vertices.
    static constexpr int kRounds = 10;

    ClearanceKeeping(vtkPolyData* mesh, vtkPolyData* surface, double clearance, double voxel,
                     const std::vector<vtkSmartPointer<vtkPolyData>>& removed)
        : target(ClearanceBand::isoDistance(clearance, voxel)), mesh_(mesh), surface_(surface), points_(mesh->GetPoints()),
          n_(mesh->GetNumberOfPoints()), clearance_(clearance), voxel_(voxel), removed_(removed), bounds_(boundsOf(mesh)),
          near_(target + 2.0 * voxel),
          bins_(surface, bounds_.data(), near_) {}

    // Each vertex's target distance: the iso distance for the sharpness of the surface it faces, at
    // most this.
    const double target;
    size_t moved = 0;   // the vertices moved out to their target (each counted once)
    size_t pushed = 0;  // the pushes asked of the facets, over the rounds

    // Whether any of the surface lies within reach of the guide (else there is nothing to keep).
    bool surfaceNear() const { return bins_.triangleCount() > 0; }

    // 1. Points at the same place (the normals split the mesh along its sharp edges) move together:
    // each point's group is the first of them in the order of their coordinates.
    void groupCoincidentPoints() {
        std::vector<vtkIdType> order(static_cast<size_t>(n_));
        group_.resize(static_cast<size_t>(n_));
        std::vector<std::array<double, 3>> at(static_cast<size_t>(n_));
        for (vtkIdType i = 0; i < n_; ++i) points_->GetPoint(i, at[size_t(i)].data()), order[size_t(i)] = i;
        std::sort(order.begin(), order.end(), [&at](vtkIdType x, vtkIdType y) { return at[size_t(x)] < at[size_t(y)]; });
        for (size_t k = 0; k < order.size(); ++k)
            group_[size_t(order[k])] = k > 0 && at[size_t(order[k])] == at[size_t(order[k - 1])] ? group_[size_t(order[k - 1])] : order[k];
    }

    // 2. Every vertex measured against the surface; those within `near` of it (and the triangles
    // they belong to) are the guide's side that faces the surface. Returns them.
    std::vector<vtkIdType> findFacing() {
        nearest_.resize(static_cast<size_t>(n_));
        distance_.assign(static_cast<size_t>(n_), near_);
        targetOf_.assign(static_cast<size_t>(n_), target);
        std::vector<vtkIdType> all(static_cast<size_t>(n_));
        for (vtkIdType i = 0; i < n_; ++i) all[size_t(i)] = i;
        remeasure(all);
        facing_.assign(static_cast<size_t>(n_), false);
        std::vector<vtkIdType> candidates;
        for (vtkIdType i = 0; i < n_; ++i) {
            if (!(distance_[size_t(i)] < near_)) continue;
            facing_[size_t(i)] = true;
            candidates.push_back(i);
        }
        return candidates;
    }

    // The distance of each of `which` to the surface, its nearest point there (NaN: none within
    // reach) and its target distance for the sharpness of the surface there.
    void remeasure(const std::vector<vtkIdType>& which) {
        using Gone = bool (*)(const double*);
        constexpr const Gone* kNothingGone = nullptr;
        volumeParallelFor(0, int64_t(which.size()), 1024, workers_, [&](int64_t b, int64_t e, int) {
            for (int64_t w = b; w < e; ++w) {
                const vtkIdType i = which[size_t(w)];
                double p[3], q[3] = {std::nan(""), 0, 0}, bend = 1.0;
                points_->GetPoint(i, p);
                distance_[size_t(i)] = bins_.distance(p, kNothingGone, q, &bend, voxel_);
                nearest_[size_t(i)] = {q[0], q[1], q[2]};
                targetOf_[size_t(i)] = ClearanceBand::isoDistance(clearance_, voxel_, ClearanceBand::sharpness(bend));
            }
        });
    }

    // 3. Each of `measured` nearer than its target goes out to it, away from its nearest point,
    // unless that point is gone; measured again after each move (a vertex in a hollow of the
    // surface may then lie too near another part of it), in at most three passes.
    void moveOut(const std::vector<vtkIdType>& measured) {
        std::vector<vtkIdType> moving;
        std::vector<std::array<double, 3>> feet;
        for (vtkIdType i : measured)
            if (distance_[size_t(i)] < targetOf_[size_t(i)]) moving.push_back(i), feet.push_back(nearest_[size_t(i)]);
        const std::vector<bool> gone = insideAny(feet, removed_);
        std::vector<vtkIdType> kept;
        for (size_t k = 0; k < moving.size(); ++k)
            if (!gone[k]) kept.push_back(moving[k]);
        moving.swap(kept);
        for (int pass = 0; pass < 3 && !moving.empty(); ++pass) {
            std::vector<vtkIdType> again;
            for (vtkIdType i : moving) {
                if (!(distance_[size_t(i)] < targetOf_[size_t(i)])) continue;
                const auto& q = nearest_[size_t(i)];
                double p[3];
                points_->GetPoint(i, p);
                const double d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
                const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                if (!(length > 1e-9)) continue;
                const double s = targetOf_[size_t(i)] / length;
                points_->SetPoint(i, q[0] + s * d[0], q[1] + s * d[1], q[2] + s * d[2]);
                again.push_back(i);
                if (pass == 0) ++moved;
            }
            if (again.empty()) break;
            remeasure(again);
            moving.swap(again);
        }
    }

    // 4. The triangles with a vertex facing the surface, the ones the pushes move, and the way the
    // guide's faces turn (the sign of the volume they enclose), which tells which side of a facet a
    // vertex of the surface lies on.
    void readFacets() {
        double volume = 0.0;
        vtkNew<vtkIdList> ids;
        vtkCellArray* polys = mesh_->GetPolys();
        polys->InitTraversal();
        const double c[3] = {(bounds_[0] + bounds_[1]) / 2, (bounds_[2] + bounds_[3]) / 2, (bounds_[4] + bounds_[5]) / 2};
        while (polys->GetNextCell(ids)) {
            bool faces = false;
            for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k) faces = faces || facing_[size_t(ids->GetId(k))];
            for (vtkIdType k = 1; k + 1 < ids->GetNumberOfIds(); ++k) {
                double p[3][3];
                points_->GetPoint(ids->GetId(0), p[0]);
                points_->GetPoint(ids->GetId(k), p[1]);
                points_->GetPoint(ids->GetId(k + 1), p[2]);
                for (auto& corner : p)
                    for (int a = 0; a < 3; ++a) corner[a] -= c[a];
                volume += (p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) - p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
                           p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0])) / 6.0;
                if (faces) triangles_.push_back({ids->GetId(0), ids->GetId(k), ids->GetId(k + 1)});
            }
        }
        outwards_ = volume >= 0 ? 1.0 : -1.0;
    }

    // 5. The triangles round the facing ones (a corner or an edge of theirs), for the normals at
    // their edges and corners.
    void readFacetsAround() {
        std::vector<char> touched(static_cast<size_t>(n_), 0);
        for (const auto& tri : triangles_)
            for (vtkIdType id : tri) touched[size_t(group_[size_t(id)])] = 1;
        vtkNew<vtkIdList> ids;
        vtkCellArray* polys = mesh_->GetPolys();
        polys->InitTraversal();
        while (polys->GetNextCell(ids)) {
            bool touches = false;
            for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k) touches = touches || touched[size_t(group_[size_t(ids->GetId(k))])];
            if (!touches) continue;
            for (vtkIdType k = 1; k + 1 < ids->GetNumberOfIds(); ++k) around_.push_back({ids->GetId(0), ids->GetId(k), ids->GetId(k + 1)});
        }
    }

    // 6. The surface's vertices within reach of the guide's bounds, but those inside a removed mesh
    // (gone with the tooth): the ones that push the facets.
    void findProbes() {
        const double* bounds = bounds_.data();
        for (vtkIdType i = 0; i < surface_->GetNumberOfPoints(); ++i) {
            double p[3];
            surface_->GetPoint(i, p);
            if (p[0] < bounds[0] - near_ || p[0] > bounds[1] + near_ || p[1] < bounds[2] - near_ || p[1] > bounds[3] + near_ ||
                p[2] < bounds[4] - near_ || p[2] > bounds[5] + near_)
                continue;
            probes_.push_back({p[0], p[1], p[2]});
        }
        const std::vector<bool> gone = insideAny(probes_, removed_);
        std::vector<std::array<double, 3>> kept;
        for (size_t k = 0; k < probes_.size(); ++k)
            if (!gone[k]) kept.push_back(probes_[k]);
        probes_.swap(kept);
    }

    // Whether there is a facet to push and a vertex to push it.
    bool canPush() const { return !triangles_.empty() && !probes_.empty(); }

    // The guide's side, turned outwards, where a vertex of the surface is nearest to it: inside a
    // facet its normal (by facing triangle); on an edge the sum of its two facets' normals (by the
    // groups of its ends: edgeKey); at a corner the normals of the facets round it, each weighted by
    // its angle there (by group). Which side of the closed guide a point lies on follows from it
    // exactly, also beside a sharp edge of the guide (its inner side meeting its rim), where a
    // normal blended over the facet would tell the wrong side. `blended`: the facets' area normals
    // round each corner summed (by group), blended over a facet by the nearest point's place in it.
    struct Sides {
        std::vector<std::array<double, 3>> facet, corner, blended;
        std::unordered_map<uint64_t, std::array<double, 3>> edge;
    };

    // 7a. The guide's sides, for where its points lie now.
    Sides sidesOf() const {
        Sides sides;
        sides.facet.assign(triangles_.size(), {0, 0, 0});
        for (size_t t = 0; t < triangles_.size(); ++t) {
            double c[3][3], normal[3];
            if (outwardNormal(triangles_[t], c, normal)) sides.facet[t] = {normal[0], normal[1], normal[2]};
        }
        sides.corner.assign(static_cast<size_t>(n_), {0, 0, 0});
        for (const auto& tri : around_) {
            double c[3][3], normal[3];
            if (!outwardNormal(tri, c, normal)) continue;
            for (int i = 0; i < 3; ++i) {
                const double* o = c[i];
                const double* a = c[(i + 1) % 3];
                const double* b = c[(i + 2) % 3];
                const double u[3] = {a[0] - o[0], a[1] - o[1], a[2] - o[2]}, v[3] = {b[0] - o[0], b[1] - o[1], b[2] - o[2]};
                const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
                const double lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                if (!(lu > 0.0 && lv > 0.0)) continue;
                const double angle = std::acos(std::clamp((u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / (lu * lv), -1.0, 1.0));
                auto& sum = sides.corner[size_t(group_[size_t(tri[size_t(i)])])];
                for (int j = 0; j < 3; ++j) sum[size_t(j)] += angle * normal[j];
                auto& along = sides.edge[edgeKey(tri[size_t(i)], tri[size_t((i + 1) % 3)])];
                for (int j = 0; j < 3; ++j) along[size_t(j)] += normal[j];
            }
        }
        // Plain over the guide's faces, where the way to the facet runs along it too (at its edge).
        sides.blended.assign(static_cast<size_t>(n_), {0, 0, 0});
        for (const auto& tri : triangles_) {
            double a[3], e1[3], e2[3];
            points_->GetPoint(tri[0], a);
            points_->GetPoint(tri[1], e1);
            points_->GetPoint(tri[2], e2);
            for (int i = 0; i < 3; ++i) e1[i] -= a[i], e2[i] -= a[i];
            const double normal[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            for (vtkIdType id : tri)
                for (int i = 0; i < 3; ++i) sides.blended[size_t(group_[size_t(id)])][size_t(i)] += outwards_ * normal[i];
        }
        return sides;
    }

    // A facing triangle's move, asked by a vertex of the surface nearer to it than the clearance.
    struct Push {
        size_t triangle;
        std::array<double, 3> by;
    };

    // 7b. The pushes the surface's vertices ask of the facets nearest to them (by worker): outside
    // the guide (its side at the nearest point turned towards the vertex) the facet goes on away
    // from the vertex to the clearance; inside, it goes back past it.
    std::vector<std::vector<Push>> pushesAsked(const Sides& sides) const {
        const GuideFacets facets(points_, triangles_, clearance_);
        std::vector<std::vector<Push>> found(static_cast<size_t>(workers_));
        volumeParallelFor(0, int64_t(probes_.size()), 512, workers_, [&](int64_t b, int64_t e, int worker) {
            for (int64_t k = b; k < e; ++k) {
                const double* v = probes_[size_t(k)].data();
                size_t t = 0;
                double x[3], d = 0;
                if (!facets.nearest(v, t, x, d) || !(d < clearance_)) continue;
                const double u[3] = {x[0] - v[0], x[1] - v[1], x[2] - v[2]};
                if (!(d > 1e-9)) continue;
                double c[3][3], w[3];
                for (int i = 0; i < 3; ++i) points_->GetPoint(triangles_[t][size_t(i)], c[i]);
                barycentric(x, c, w);
                double blended[3] = {0, 0, 0};
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) blended[j] += w[i] * sides.blended[size_t(group_[size_t(triangles_[t][size_t(i)])])][size_t(j)];
                const double blendedLength = std::sqrt(blended[0] * blended[0] + blended[1] * blended[1] + blended[2] * blended[2]);
                double across = blendedLength > 0.0 ? (blended[0] * u[0] + blended[1] * u[1] + blended[2] * u[2]) / (blendedLength * d) : 0.0;
                if (std::abs(across) < kPlainSide) {
                    constexpr double kOnBorder = 1e-4;
                    // The corners the nearest point lies apart from (its weight none) and the last it lies by.
                    int zeros = 0, apart = -1, kept = -1;
                    for (int i = 0; i < 3; ++i) {
                        if (w[i] < kOnBorder) ++zeros, apart = i;
                        else kept = i;
                    }
                    std::array<double, 3> normal = sides.facet[t];
                    if (zeros == 2) {
                        normal = sides.corner[size_t(group_[size_t(triangles_[t][size_t(kept)])])];
                    } else if (zeros == 1) {
                        const auto found = sides.edge.find(edgeKey(triangles_[t][size_t((apart + 1) % 3)], triangles_[t][size_t((apart + 2) % 3)]));
                        if (found != sides.edge.end()) normal = found->second;
                    }
                    const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
                    if (!(length > 0)) continue;
                    across = (normal[0] * u[0] + normal[1] * u[1] + normal[2] * u[2]) / (length * d);
                    // Only away from a vertex found outside: a facet pushed back past a vertex that
                    // lay outside would take it inside.
                    if (!(across < -1e-9)) continue;
                }
                found[size_t(worker)].push_back({t, push(u, d, across < 0)});
            }
        });
        return found;
    }

    // 7c. Each group of points moved by the largest push asked of it. Returns the pushes asked
    // (none: nothing moved) and the points moved in `shifted`.
    size_t pushLargest(const std::vector<std::vector<Push>>& found, std::vector<vtkIdType>& shifted) {
        std::vector<std::array<double, 3>> shift(static_cast<size_t>(n_), {0, 0, 0});
        std::vector<double> size(static_cast<size_t>(n_), 0.0);
        size_t asked = 0;
        for (const auto& list : found)
            for (const Push& entry : list) {
                ++asked;
                const double length = std::sqrt(entry.by[0] * entry.by[0] + entry.by[1] * entry.by[1] + entry.by[2] * entry.by[2]);
                for (vtkIdType id : triangles_[entry.triangle]) {
                    const size_t g = size_t(group_[size_t(id)]);
                    // Equal pushes settled by their direction, so that the workers' order does not matter.
                    if (length > size[g] || (length == size[g] && entry.by < shift[g])) size[g] = length, shift[g] = entry.by;
                }
            }
        if (asked == 0) return 0;
        for (vtkIdType i = 0; i < n_; ++i) {
            const size_t g = size_t(group_[size_t(i)]);
            if (size[g] == 0.0) continue;
            double p[3];
            points_->GetPoint(i, p);
            points_->SetPoint(i, p[0] + shift[g][0], p[1] + shift[g][1], p[2] + shift[g][2]);
            shifted.push_back(i);
        }
        return asked;
    }

private:
    static std::array<double, 6> boundsOf(vtkPolyData* mesh) {
        std::array<double, 6> bounds;
        mesh->GetBounds(bounds.data());
        return bounds;
    }

    // The facet's move for a vertex `d` from it along u (from the vertex to the facet): outside the
    // guide on away from it to the clearance, inside back past it; a little beyond the clearance,
    // so that the pushes end.
    std::array<double, 3> push(const double u[3], double d, bool outside) const {
        const double by = outside ? (clearance_ + 1e-3 - d) / d : -(clearance_ + 1e-3 + d) / d;
        return std::array<double, 3>{u[0] * by, u[1] * by, u[2] * by};
    }

    // The triangle's corners in `c` and its unit normal turned out of the guide; false when it has
    // no area.
    bool outwardNormal(const std::array<vtkIdType, 3>& tri, double c[3][3], double normal[3]) const {
        for (int i = 0; i < 3; ++i) points_->GetPoint(tri[size_t(i)], c[i]);
        const double e1[3] = {c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
        const double e2[3] = {c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
        normal[0] = e1[1] * e2[2] - e1[2] * e2[1], normal[1] = e1[2] * e2[0] - e1[0] * e2[2], normal[2] = e1[0] * e2[1] - e1[1] * e2[0];
        const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (!(length > 0.0)) return false;
        for (int a = 0; a < 3; ++a) normal[a] *= outwards_ / length;
        return true;
    }

    // An edge by the groups of its ends.
    uint64_t edgeKey(vtkIdType a, vtkIdType b) const {
        uint64_t x = uint64_t(group_[size_t(a)]), y = uint64_t(group_[size_t(b)]);
        if (x > y) std::swap(x, y);
        return (x << 32) | y;
    }

    vtkPolyData* mesh_;
    vtkPolyData* surface_;
    vtkPoints* points_;
    const vtkIdType n_;
    const double clearance_, voxel_;
    const std::vector<vtkSmartPointer<vtkPolyData>>& removed_;
    const std::array<double, 6> bounds_;
    // Vertices within this of the surface, and the triangles they belong to, are the guide's side
    // that faces the surface.
    const double near_;
    const TriangleBins bins_;
    const int workers_ = volumeThreadCount();

    std::vector<vtkIdType> group_;                     // by point: the first point at its place
    std::vector<std::array<double, 3>> nearest_;       // by point: its nearest point of the surface
    std::vector<double> distance_, targetOf_;          // by point: its distance to the surface, its target
    std::vector<bool> facing_;                         // by point: within `near` of the surface
    std::vector<std::array<vtkIdType, 3>> triangles_;  // the facing triangles
    double outwards_ = 1.0;                            // 1 when the guide's faces turn outwards, else -1
    std::vector<std::array<vtkIdType, 3>> around_;     // the triangles round the facing ones
    std::vector<std::array<double, 3>> probes_;        // the surface's vertices that push the facets
};

}  // namespace

size_t ClearanceBand::keepClear(vtkPolyData* mesh, vtkPolyData* surface, double clearance, double voxel,
                                const std::vector<vtkSmartPointer<vtkPolyData>>& removed) {
    if (!mesh || !mesh->GetPoints() || mesh->GetNumberOfPoints() == 0 || !surface || !surface->GetPoints()) return 0;
    const auto start = std::chrono::steady_clock::now();
    ClearanceKeeping keeping(mesh, surface, clearance, voxel, removed);
    if (!keeping.surfaceNear()) return 0;
    keeping.groupCoincidentPoints();
    keeping.moveOut(keeping.findFacing());
    keeping.readFacets();
    keeping.readFacetsAround();
    keeping.findProbes();
    for (int round = 0; round < ClearanceKeeping::kRounds && keeping.canPush(); ++round) {
        std::vector<vtkIdType> shifted;
        const size_t asked = keeping.pushLargest(keeping.pushesAsked(keeping.sidesOf()), shifted);
        if (asked == 0) break;
        keeping.pushed += asked;
        // A facet pushed off one vertex of the surface may bring its corners near another part (not
        // after the last round: the surface's vertices keep the clearance first).
        if (round + 1 == ClearanceKeeping::kRounds) break;
        keeping.remeasure(shifted);
        keeping.moveOut(shifted);
    }
    mesh->GetPoints()->Modified();
    char line[240];
    std::snprintf(line, sizeof line,
                  "Clearance %.3f mm: %zu guide vertices moved out to %.3f mm, %zu facets pushed off the surface's vertices (%.2f s)",
                  clearance, keeping.moved, keeping.target, keeping.pushed,
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    platform::log(line);
    return keeping.moved + keeping.pushed;
}

}  // namespace mx::guide
