#include "plugin/volume/MXVolumeCoarsen.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>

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

}  // namespace mx
