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

std::unique_ptr<float[]> everySecondVoxel(const float* data, int nx, int ny, int nz, int& cx, int& cy, int& cz) {
    cx = (nx + 1) / 2;
    cy = (ny + 1) / 2;
    cz = (nz + 1) / 2;
    const int64_t count = int64_t(cx) * cy * cz;
    std::unique_ptr<float[]> coarse(new (std::nothrow) float[size_t(std::max<int64_t>(count, 1))]);
    if (!coarse || count <= 0 || !data) return coarse;
    const int64_t S = int64_t(nx) * ny;
    const int X = cx, Y = cy;
    float* out = coarse.get();
    volumeParallelFor(0, int64_t(cz) * cy, 64, volumeThreadCount(), [&](int64_t r0, int64_t r1, int) {
        for (int64_t r = r0; r < r1; ++r) {
            const int64_t K = r / Y, J = r % Y;
            const float* row = data + 2 * K * S + 2 * J * nx;
            float* to = out + r * X;
            for (int I = 0; I < X; ++I) to[I] = row[2 * I];
        }
    });
    return coarse;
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

}  // namespace mx
