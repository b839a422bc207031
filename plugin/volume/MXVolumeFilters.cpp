// Grid filters of the volume toolkit: the two box blurs, the normalisation of the wax-up codes,
// the caps on the grid's faces and the extrusion of a mask.
//
// The blurs are separable running-sum filters with a fixed arithmetic (32-bit integer window sums,
// single-precision additions truncated toward zero, integer averages), so their result is defined
// voxel for voxel. They are computed in place: the x and y passes plane by plane, the z pass one
// xz plane at a time, many lines swept together from a small per-worker copy of their input, the
// planes spread over the toolkit's worker threads. Every line sees exactly the arithmetic of a
// straightforward line-by-line pass, in the same order, so the result does not depend on the
// thread count, and no temporary grid is needed.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Log.h"
#include "plugin/volume/MXVolumeFiltersInternal.h"
#include "plugin/volume/MXVolumeParallel.h"
#include "plugin/volume/MXVolumeToolkit.h"

namespace mx {

namespace {

using volume_detail::format;

// Lines swept together: rows of one plane in the x pass, x positions in the y and z passes.
constexpr int kRowBundle = 8;
constexpr int kLaneChunk = 256;

enum class BlurKind { Plain, Guide };

// Per-position add and remove indices of one pass: min(p + r + 1, n - 1) and max(p - r, 0).
struct PassTables {
    std::vector<int> add, rem;
    PassTables(int n, int r) : add(size_t(n)), rem(size_t(n)) {
        for (int p = 0; p < n; ++p) {
            add[size_t(p)] = std::min(p + r + 1, n - 1);
            rem[size_t(p)] = std::max(p - r, 0);
        }
    }
};

// Average of a window: the integer quotient S / w, truncated toward zero. Computed as a double
// division, which is faster than an integer division and gives the same quotient for every 32-bit
// S and positive w: when S / w is not a whole number it lies at least 1 / w from the nearest
// whole numbers, while the rounding error of the double quotient is below 2^31 / w * 2^-53.
inline float windowAverage(int sum, int w) {
    return static_cast<float>(static_cast<int>(static_cast<double>(sum) / static_cast<double>(w)));
}

// Adds a value to a window sum in single precision and truncates toward zero.
inline int addToSum(int sum, float value) { return static_cast<int>(static_cast<float>(sum) + value); }

// One pass over `lanes` lines of n positions whose input is held in `buf` as [position][lane].
// The result of line l at position p goes to out[p * posStride + l * laneStride].
template <BlurKind Kind, bool ClearHigh, bool Contiguous>
void sweep(const float* buf, int n, int lanes, int r, const PassTables& tables, float limit, float* out,
           ptrdiff_t posStride, ptrdiff_t laneStride, int* S) {
    const int w = 2 * r + 1;
    for (int l = 0; l < lanes; ++l) S[l] = 0;
    for (int t = -r; t <= r; ++t) {
        const float* row = buf + ptrdiff_t(std::clamp(t, 0, n - 1)) * lanes;
        for (int l = 0; l < lanes; ++l) S[l] = addToSum(S[l], row[l]);
    }
    const int* addIdx = tables.add.data();
    const int* remIdx = tables.rem.data();
    for (int p = 0; p < n; ++p) {
        const float* a = buf + ptrdiff_t(addIdx[p]) * lanes;
        const float* b = buf + ptrdiff_t(remIdx[p]) * lanes;
        const float* v = buf + ptrdiff_t(p) * lanes;
        float* o = out + ptrdiff_t(p) * posStride;
        for (int l = 0; l < lanes; ++l) {
            const int s = S[l];
            float value = windowAverage(s, w);
            if constexpr (Kind == BlurKind::Guide) {
                if (!(limit > static_cast<float>(s))) {
                    value = v[l];
                    if constexpr (ClearHigh) {
                        if (value >= 10000.0f) value = 0.0f;
                    }
                }
            }
            if constexpr (Contiguous) {
                o[l] = value;
            } else {
                o[ptrdiff_t(l) * laneStride] = value;
            }
            S[l] = addToSum(s, a[l] - b[l]);
        }
    }
}

// The three passes of a box blur in place. Returns false when a cancel request stopped it.
template <BlurKind Kind, typename Cancel>
bool boxBlurInPlace(float* data, int nx, int ny, int nz, int r, float limit, const Cancel& cancelled) {
    const PassTables tx(nx, r), ty(ny, r), tz(nz, r);
    const ptrdiff_t sliceSize = ptrdiff_t(nx) * ny;
    const int workers = volumeThreadCount();
    std::vector<std::vector<float>> buffers(static_cast<size_t>(workers));
    std::vector<std::vector<int>> sums(static_cast<size_t>(workers));
    std::atomic<bool> stopped{false};

    // x and y passes, one z plane at a time.
    volumeParallelFor(0, nz, 1, workers, [&](int64_t k0, int64_t k1, int worker) {
        std::vector<float>& buf = buffers[size_t(worker)];
        std::vector<int>& S = sums[size_t(worker)];
        for (int64_t k = k0; k < k1; ++k) {
            if (stopped.load(std::memory_order_relaxed)) return;
            if (cancelled()) {
                stopped.store(true, std::memory_order_relaxed);
                return;
            }
            float* plane = data + k * sliceSize;
            for (int y0 = 0; y0 < ny; y0 += kRowBundle) {
                const int lanes = std::min(kRowBundle, ny - y0);
                buf.resize(size_t(nx) * size_t(lanes));
                S.resize(size_t(lanes));
                for (int l = 0; l < lanes; ++l) {
                    const float* row = plane + ptrdiff_t(y0 + l) * nx;
                    for (int p = 0; p < nx; ++p) buf[size_t(p) * size_t(lanes) + size_t(l)] = row[p];
                }
                sweep<Kind, false, false>(buf.data(), nx, lanes, r, tx, limit, plane + ptrdiff_t(y0) * nx, 1, nx,
                                          S.data());
            }
            for (int x0 = 0; x0 < nx; x0 += kLaneChunk) {
                const int lanes = std::min(kLaneChunk, nx - x0);
                buf.resize(size_t(ny) * size_t(lanes));
                S.resize(size_t(lanes));
                for (int y = 0; y < ny; ++y) {
                    std::memcpy(buf.data() + size_t(y) * size_t(lanes), plane + ptrdiff_t(y) * nx + x0,
                                sizeof(float) * size_t(lanes));
                }
                sweep<Kind, false, true>(buf.data(), ny, lanes, r, ty, limit, plane + x0, nx, 1, S.data());
            }
        }
    });
    if (stopped.load()) return false;

    // z pass, one xz plane at a time.
    volumeParallelFor(0, ny, 1, workers, [&](int64_t j0, int64_t j1, int worker) {
        std::vector<float>& buf = buffers[size_t(worker)];
        std::vector<int>& S = sums[size_t(worker)];
        for (int64_t j = j0; j < j1; ++j) {
            if (stopped.load(std::memory_order_relaxed)) return;
            if (cancelled()) {
                stopped.store(true, std::memory_order_relaxed);
                return;
            }
            float* line0 = data + j * nx;
            for (int x0 = 0; x0 < nx; x0 += kLaneChunk) {
                const int lanes = std::min(kLaneChunk, nx - x0);
                buf.resize(size_t(nz) * size_t(lanes));
                S.resize(size_t(lanes));
                for (int z = 0; z < nz; ++z) {
                    std::memcpy(buf.data() + size_t(z) * size_t(lanes), line0 + ptrdiff_t(z) * sliceSize + x0,
                                sizeof(float) * size_t(lanes));
                }
                sweep<Kind, Kind == BlurKind::Guide, true>(buf.data(), nz, lanes, r, tz, limit, line0 + x0,
                                                           sliceSize, 1, S.data());
            }
        }
    });
    return !stopped.load();
}

// Dimensions of a grid; false when it holds no voxel.
bool gridDims(const double bounds[6], const double spacing[3], int& nx, int& ny, int& nz) {
    const GridGeometry g(bounds, spacing);
    nx = g.dim(0);
    ny = g.dim(1);
    nz = g.dim(2);
    return nx > 0 && ny > 0 && nz > 0;
}

// Number of voxels a thickness covers along an axis, ceil(thickness / spacing), clamped to keep it
// representable (callers compare it with the dimension).
int64_t slabVoxels(double thicknessInMm, double spacing) {
    const double n = std::ceil(thicknessInMm / spacing);
    if (!(n < 1e15)) return int64_t(1e15);
    return static_cast<int64_t>(n);
}

}  // namespace

void MXVolumeToolkit::fastBlurBoxVolumeData(float* data, const double bounds[6], const double spacing[3],
                                             int radius) {
    if (radius <= 0) {
        platform::logError("Radius <= 0");
        return;
    }
    int nx, ny, nz;
    if (!gridDims(bounds, spacing, nx, ny, nz)) return;
    boxBlurInPlace<BlurKind::Plain>(data, nx, ny, nz, radius, 0.0f, [this] { return cancelRequested(); });
}

void MXVolumeToolkit::fastBlurBoxVolumeData2(float* data, const double bounds[6], const double spacing[3],
                                              int radius) {
    platform::log("Start _fastBlurBoxVolumeData2");
    if (radius <= 0) {
        platform::logError("Radius <= 0");
        return;
    }
    int nx, ny, nz;
    if (gridDims(bounds, spacing, nx, ny, nz)) {
        const float limit = static_cast<float>(2 * radius + 1) * 2000.0f;
        boxBlurInPlace<BlurKind::Guide>(data, nx, ny, nz, radius, limit, [this] { return cancelRequested(); });
    }
    platform::log("End _fastBlurBoxVolumeData");
}

void MXVolumeToolkit::normaliseVolumeData(float* data, const double bounds[6], const double spacing[3]) {
    platform::log("Start _normaliseVolumeData");
    if (!data) {
        platform::logError("No Volume Data");
        return;
    }
    int nx, ny, nz;
    if (!gridDims(bounds, spacing, nx, ny, nz)) return;
    const int64_t sliceSize = int64_t(nx) * ny;
    for (int k = 0; k < nz; ++k) {
        if (cancelRequested()) return;
        float* v = data + k * sliceSize;
        for (int64_t i = 0; i < sliceSize; ++i) {
            if (v[i] >= 10000.0f) {
                v[i] = 0.0f;
            } else if (v[i] > 2000.0f) {
                v[i] = 2000.0f;
            }
        }
    }
}

void MXVolumeToolkit::capVolumeData(float* data, double thicknessInMm, const double bounds[6],
                                     const double spacing[3]) {
    capTopOfVolumeData(data, thicknessInMm, false, bounds, spacing);
    capTopOfVolumeData(data, thicknessInMm, true, bounds, spacing);
    capSideOfVolumeData(data, thicknessInMm, false, bounds, spacing);
    capSideOfVolumeData(data, thicknessInMm, true, bounds, spacing);
    capFrontOfVolumeData(data, thicknessInMm, false, bounds, spacing);
    capFrontOfVolumeData(data, thicknessInMm, true, bounds, spacing);
}

namespace {
// The checks every face operation starts with; false when it must stop.
bool capPreconditions(const float* data, double thicknessInMm) {
    platform::log("Start _capVolumeData");
    if (!data) {
        platform::logError("No Volume Data");
        return false;
    }
    if (!(thicknessInMm > 0)) {
        platform::logError("Heigth == 0");
        return false;
    }
    return true;
}
}  // namespace

void MXVolumeToolkit::capTopOfVolumeData(float* data, double thicknessInMm, bool reverse, const double bounds[6],
                                          const double spacing[3]) {
    if (!capPreconditions(data, thicknessInMm)) return;
    int nx, ny, nz;
    if (!gridDims(bounds, spacing, nx, ny, nz)) return;
    const int64_t n = std::min<int64_t>(slabVoxels(thicknessInMm, spacing[2]), nz);
    const int64_t sliceSize = int64_t(nx) * ny;
    const int64_t first = reverse ? nz - n : 0;
    for (int64_t k = first; k < first + n; ++k) {
        if (cancelRequested()) return;
        std::fill_n(data + k * sliceSize, sliceSize, 0.0f);
    }
}

void MXVolumeToolkit::capSideOfVolumeData(float* data, double thicknessInMm, bool reverse, const double bounds[6],
                                           const double spacing[3]) {
    if (!capPreconditions(data, thicknessInMm)) return;
    int nx, ny, nz;
    if (!gridDims(bounds, spacing, nx, ny, nz)) return;
    const int64_t n = slabVoxels(thicknessInMm, spacing[0]);
    if (n > nx - 1) return;
    const int64_t first = reverse ? nx - n : 0;
    for (int k = 0; k < nz; ++k) {
        if (cancelRequested()) return;
        for (int j = 0; j < ny; ++j) {
            std::fill_n(data + (int64_t(k) * ny + j) * nx + first, n, 0.0f);
        }
    }
}

void MXVolumeToolkit::capFrontOfVolumeData(float* data, double thicknessInMm, bool reverse, const double bounds[6],
                                            const double spacing[3]) {
    if (!capPreconditions(data, thicknessInMm)) return;
    int nx, ny, nz;
    if (!gridDims(bounds, spacing, nx, ny, nz)) return;
    const int64_t n = slabVoxels(thicknessInMm, spacing[1]);
    if (n > ny - 1) return;
    const int64_t first = reverse ? ny - n : 0;
    for (int k = 0; k < nz; ++k) {
        if (cancelRequested()) return;
        std::fill_n(data + (int64_t(k) * ny + first) * nx, n * nx, 0.0f);
    }
}

void MXVolumeToolkit::extrudeVolumeData(float* data, const double bounds[6], const double spacing[3],
                                         double offsetInMm, float inValue) {
    platform::log("Start _extrudeVolumeData");
    const double steps = std::floor(offsetInMm / 2.0 / spacing[2]);
    int r = steps >= 4.0 ? 4 : (steps > -1e9 ? static_cast<int>(steps) : -1000000000);
    float threshold = 0.0f;
    if (r == 0) {
        r = 1;
        threshold = static_cast<float>(0.3 * static_cast<double>(inValue));
    }
    platform::log(format("Calc extrude blur radius1:%i threshold:%f for spacing:%f", r, double(threshold),
                         spacing[2]));
    fastBlurBoxVolumeData(data, bounds, spacing, r);
    if (cancelRequested()) return;
    int nx, ny, nz;
    if (!gridDims(bounds, spacing, nx, ny, nz)) return;
    const int64_t sliceSize = int64_t(nx) * ny;
    for (int k = 0; k < nz; ++k) {
        if (cancelRequested()) return;
        float* v = data + k * sliceSize;
        for (int64_t i = 0; i < sliceSize; ++i) v[i] = v[i] > threshold ? inValue : 0.0f;
    }
}

}  // namespace mx
