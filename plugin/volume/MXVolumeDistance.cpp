/*
 * Computes, for each voxel of a grid, the squared distance in mm to the nearest seed voxel and, on
 * request, that seed's index. The work is split by axis: two sweeps along each x row give the
 * distance within the row, then lower envelopes of parabolas along y and along z extend it to the
 * slice and to the volume. Each pass overwrites the arrays the previous one filled, so a pass must
 * finish before the next starts.
 */
#include "plugin/volume/MXVolumeDistance.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "plugin/volume/MXVolumeParallel.h"

namespace mx {

namespace {

// Marks a position no seed has reached yet, and also the open ends of the envelope's intervals.
constexpr double kFar = std::numeric_limits<double>::infinity();

// Per-worker scratch of one line.
struct LineScratch {
    // Parabola v[k] is the lowest from z[k] to z[k + 1], hence one more entry in z than in v.
    std::vector<double> f, z;
    std::vector<int> v;
    std::vector<int32_t> from;
};

// The lower envelope of the parabolas (s (q - p))^2 + f[p] over a line of n voxels `spacing` mm
// apart: each position q gets the smallest of them and the seed `from` of the parabola that gives it.
void envelope(LineScratch& line, int n, double spacing, float* out, int32_t* nearest, int64_t stride) {
    const double s2 = spacing * spacing;
    int k = -1;
    for (int q = 0; q < n; ++q) {
        // A position without a seed adds no parabola; its infinity would spoil the crossing
        // formula below.
        if (line.f[size_t(q)] == kFar) continue;
        if (k < 0) {
            k = 0;
            line.v[0] = q;
            line.z[0] = -kFar;
            line.z[1] = kFar;
            continue;
        }
        const double fq = line.f[size_t(q)] + s2 * double(q) * double(q);
        while (true) {
            const int p = line.v[size_t(k)];
            // Where the parabolas of p and q cross, in voxel units. With spacing 1, f = 0 at p = 0
            // and f = 1 at q = 3, this is (1 + 9) / 6 = 1.67: positions 0 and 1 belong to p, 2 and
            // 3 to q.
            const double at = (fq - (line.f[size_t(p)] + s2 * double(p) * double(p))) / (2.0 * s2 * double(q - p));
            // The new parabola takes over before the last one's interval begins, so the last one
            // is nowhere the lowest: it is dropped and the one before it is tried.
            if (at <= line.z[size_t(k)]) {
                if (--k < 0) {
                    k = 0;
                    line.v[0] = q;
                    line.z[0] = -kFar;
                    line.z[1] = kFar;
                    break;
                }
                continue;
            }
            ++k;
            line.v[size_t(k)] = q;
            line.z[size_t(k)] = at;
            line.z[size_t(k) + 1] = kFar;
            break;
        }
    }
    // Both q and the interval bounds increase, so j only moves forward and the read-out stays
    // linear in n. At an exact crossing the earlier parabola is kept.
    int j = 0;
    for (int q = 0; q < n; ++q) {
        float* o = out + int64_t(q) * stride;
        if (k < 0) {
            *o = std::numeric_limits<float>::infinity();
            if (nearest) nearest[int64_t(q) * stride] = -1;
            continue;
        }
        while (line.z[size_t(j) + 1] < double(q)) ++j;
        const int p = line.v[size_t(j)];
        *o = float(s2 * double(q - p) * double(q - p) + line.f[size_t(p)]);
        if (nearest) nearest[int64_t(q) * stride] = line.from[size_t(p)];
    }
}

}  // namespace

bool distanceToSeeds(const std::vector<uint8_t>& seeds, const GridGeometry& grid, bool withNearest,
                     SeedDistances& out, const std::function<bool()>& cancelled) {
    out.squared.clear();
    out.nearest.clear();
    const int nx = grid.dim(0), ny = grid.dim(1), nz = grid.dim(2);
    const int64_t count = grid.voxelCount();
    // Voxel indices are stored as int32_t, which the limit of 2^31 voxels guarantees to fit. A
    // refused grid leaves both outputs empty.
    if (nx <= 0 || ny <= 0 || nz <= 0 || count >= (int64_t(1) << 31) || int64_t(seeds.size()) != count) return false;
    out.squared.assign(size_t(count), std::numeric_limits<float>::infinity());
    if (withNearest) out.nearest.assign(size_t(count), -1);
    float* d = out.squared.data();
    int32_t* from = withNearest ? out.nearest.data() : nullptr;
    const int workers = volumeThreadCount();
    std::atomic<bool> stopped{false};
    // Asked at the start of each block of lines; once set, the flag makes the remaining blocks
    // return at once. The callback runs inside the parallel loops, so it must tolerate concurrent
    // calls.
    auto stop = [&] {
        if (stopped.load(std::memory_order_relaxed)) return true;
        if (cancelled && cancelled()) stopped.store(true);
        return stopped.load(std::memory_order_relaxed);
    };

    // Along x: the nearest seed of each row.
    const double sx = grid.spacing[0];
    volumeParallelFor(0, int64_t(ny) * nz, 64, workers, [&](int64_t b, int64_t e, int) {
        if (stop()) return;
        for (int64_t row = b; row < e; ++row) {
            const int64_t first = row * nx;
            int last = -1;
            for (int i = 0; i < nx; ++i) {
                if (seeds[size_t(first + i)]) last = i;
                if (last >= 0) {
                    d[first + i] = float((sx * (i - last)) * (sx * (i - last)));
                    if (from) from[first + i] = int32_t(first + last);
                }
            }
            last = -1;
            // The forward sweep saw only seeds at or before i; this one offers those at or after
            // it. With seeds at 0 and 4 and spacing 0.5, voxel 3 drops from 2.25 to 0.25, while
            // voxel 2 ties at 1 and keeps seed 0.
            for (int i = nx - 1; i >= 0; --i) {
                if (seeds[size_t(first + i)]) last = i;
                if (last < 0) continue;
                const float here = float((sx * (last - i)) * (sx * (last - i)));
                if (here < d[first + i]) {
                    d[first + i] = here;
                    if (from) from[first + i] = int32_t(first + last);
                }
            }
        }
    });
    // Some rows may be unfinished, so the partial distances are discarded.
    if (stopped.load()) {
        out = SeedDistances();
        return false;
    }

    // Along y, then z: the lower envelope of the previous pass's distances on each line.
    std::vector<LineScratch> scratch(static_cast<size_t>(workers));
    for (int axis = 1; axis <= 2; ++axis) {
        const int n = axis == 1 ? ny : nz;
        const int64_t stride = axis == 1 ? int64_t(nx) : int64_t(nx) * ny;
        const int64_t lines = axis == 1 ? int64_t(nx) * nz : int64_t(nx) * ny;
        const double spacing = grid.spacing[size_t(axis)];
        volumeParallelFor(0, lines, 256, workers, [&](int64_t b, int64_t e, int worker) {
            if (stop()) return;
            LineScratch& line = scratch[size_t(worker)];
            line.f.resize(size_t(n));
            line.from.resize(size_t(n));
            line.v.resize(size_t(n));
            line.z.resize(size_t(n) + 1);
            for (int64_t l = b; l < e; ++l) {
                // Line l: x = l % nx and the other free axis l / nx.
                const int64_t x = l % nx, other = l / nx;
                const int64_t first = axis == 1 ? x + other * int64_t(nx) * ny : x + other * int64_t(nx);
                // The line is copied out first because envelope writes its results over the same
                // voxels.
                for (int q = 0; q < n; ++q) {
                    const float v = d[first + int64_t(q) * stride];
                    line.f[size_t(q)] = std::isinf(v) ? kFar : double(v);
                    if (from) line.from[size_t(q)] = from[first + int64_t(q) * stride];
                }
                envelope(line, n, spacing, d + first, from ? from + first : nullptr, stride);
            }
        });
        if (stopped.load()) {
            out = SeedDistances();
            return false;
        }
    }
    return true;
}

}  // namespace mx
