#include "plugin/volume/MXVolumeGaussian.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "plugin/volume/MXVolumeParallel.h"

namespace mx {

namespace {

// Lanes (x positions) convolved together in the z and y passes.
constexpr int kLanes = 64;

// Two lanes of double-precision arithmetic (one SSE2 register); each lane does exactly the
// scalar operations.
typedef double Double2 __attribute__((vector_size(16)));
typedef float Float2 __attribute__((vector_size(8)));

inline Double2 load2(const float* p) {
    Float2 f;
    std::memcpy(&f, p, sizeof f);
    return __builtin_convertvector(f, Double2);
}

inline void store2(float* p, Double2 d) {
    const Float2 f = __builtin_convertvector(d, Float2);
    std::memcpy(p, &f, sizeof f);
}

// The kernels of one axis of n voxels: for every position the first input position it reads and
// its (possibly truncated and renormalised) weights.
class AxisKernels {
public:
    AxisKernels(int n, double sigma, double radiusFactor) : n_(n), radius_(static_cast<int>(sigma * radiusFactor)) {
        const int size = 2 * radius_ + 1;
        start_.resize(size_t(n));
        length_.resize(size_t(n));
        offset_.resize(size_t(n));
        // Weights of a kernel from offset lo to hi, normalised over that range.
        auto make = [&](int lo, int hi) {
            const size_t at = weights_.size();
            if (sigma == 0.0) {
                weights_.push_back(1.0);
                return at;
            }
            double sum = 0.0;
            for (int x = lo; x <= hi; ++x) {
                const double w = std::exp(-(static_cast<double>(x * x)) / (sigma * sigma * 2.0));
                weights_.push_back(w);
                sum += w;
            }
            for (size_t i = at; i < weights_.size(); ++i) weights_[i] /= sum;
            return at;
        };
        const size_t full = make(-radius_, radius_);
        for (int p = 0; p < n; ++p) {
            const int leftClip = std::max(0, radius_ - p);
            const int rightClip = std::max(0, p + radius_ - (n - 1));
            start_[size_t(p)] = p - radius_ + leftClip;
            length_[size_t(p)] = size - leftClip - rightClip;
            offset_[size_t(p)] = (leftClip || rightClip) ? make(-radius_ + leftClip, radius_ - rightClip) : full;
        }
    }
    int start(int p) const { return start_[size_t(p)]; }
    int length(int p) const { return length_[size_t(p)]; }
    const double* weights(int p) const { return weights_.data() + offset_[size_t(p)]; }
    // Positions whose kernel lies wholly inside the axis.
    bool interior(int p) const { return p - radius_ >= 0 && p + radius_ <= n_ - 1; }

private:
    int n_;
    int radius_;
    std::vector<int> start_, length_;
    std::vector<size_t> offset_;
    std::vector<double> weights_;
};

// Eight accumulators of two lanes: sixteen outputs, each summing w[k] * v over the kernel in order.
struct Accumulators16 {
    Double2 acc[8] = {};
    // Adds w times the sixteen floats at src.
    void add(double w, const float* src) {
        const Double2 wk = {w, w};
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) acc[i] += wk * load2(src + 2 * i);
    }
    void store(float* out) const {
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) store2(out + 2 * i, acc[i]);
    }
};

// One output row of `lanes` voxels from rows of input held in `buf` ([position][lane]):
// out[l] = sum over k of w[k] * buf[(first + k) * lanes + l], in double, in kernel order.
void convolveLanes(const float* buf, int lanes, int first, int length, const double* w, float* out) {
    int l = 0;
    for (; l + 16 <= lanes; l += 16) {
        Accumulators16 a;
        for (int k = 0; k < length; ++k) a.add(w[k], buf + ptrdiff_t(first + k) * lanes + l);
        a.store(out + l);
    }
    for (; l < lanes; ++l) {
        double sum = 0.0;
        for (int k = 0; k < length; ++k) sum += w[k] * static_cast<double>(buf[ptrdiff_t(first + k) * lanes + l]);
        out[l] = static_cast<float>(sum);
    }
}

// One row along x, from a copy of its input.
void convolveRow(const float* in, int n, const AxisKernels& kx, float* out) {
    int p = 0;
    auto scalar = [&](int q) {
        const double* w = kx.weights(q);
        const float* src = in + kx.start(q);
        double sum = 0.0;
        for (int k = 0; k < kx.length(q); ++k) sum += w[k] * static_cast<double>(src[k]);
        out[q] = static_cast<float>(sum);
    };
    for (; p < n && !kx.interior(p); ++p) scalar(p);
    // Interior positions share the full kernel: sixteen outputs at a time.
    for (; p + 16 <= n && kx.interior(p + 15); p += 16) {
        const double* w = kx.weights(p);
        const float* src = in + kx.start(p);
        Accumulators16 a;
        for (int k = 0; k < kx.length(p); ++k) a.add(w[k], src + k);
        a.store(out + p);
    }
    for (; p < n; ++p) scalar(p);
}

}  // namespace

bool gaussianSmoothGrid(const float* in, float* out, int nx, int ny, int nz, double sigma, double radiusFactor,
                        const std::function<bool()>& cancelled) {
    if (nx <= 0 || ny <= 0 || nz <= 0) return true;
    const AxisKernels kx(nx, sigma, radiusFactor), ky(ny, sigma, radiusFactor), kz(nz, sigma, radiusFactor);
    const ptrdiff_t slice = ptrdiff_t(nx) * ny;
    const int workers = volumeThreadCount();
    std::vector<std::vector<float>> buffers(static_cast<size_t>(workers));
    std::vector<std::vector<float>> rows(static_cast<size_t>(workers));
    std::atomic<bool> stopped{false};
    auto stop = [&] {
        if (stopped.load(std::memory_order_relaxed)) return true;
        if (cancelled && cancelled()) {
            stopped.store(true, std::memory_order_relaxed);
            return true;
        }
        return false;
    };

    // z pass, one xz plane (fixed y) at a time, from a copy of its input lines.
    volumeParallelFor(0, ny, 1, workers, [&](int64_t j0, int64_t j1, int worker) {
        std::vector<float>& buf = buffers[size_t(worker)];
        std::vector<float>& row = rows[size_t(worker)];
        for (int64_t j = j0; j < j1; ++j) {
            if (stop()) return;
            for (int x0 = 0; x0 < nx; x0 += kLanes) {
                const int lanes = std::min(kLanes, nx - x0);
                buf.resize(size_t(nz) * size_t(lanes));
                row.resize(size_t(lanes));
                for (int z = 0; z < nz; ++z)
                    std::memcpy(buf.data() + size_t(z) * size_t(lanes), in + z * slice + j * nx + x0,
                                sizeof(float) * size_t(lanes));
                for (int z = 0; z < nz; ++z)
                    convolveLanes(buf.data(), lanes, kz.start(z), kz.length(z), kz.weights(z),
                                  out + z * slice + j * nx + x0);
            }
        }
    });
    if (stopped.load()) return false;

    // y then x pass, one z plane at a time, in place.
    volumeParallelFor(0, nz, 1, workers, [&](int64_t z0, int64_t z1, int worker) {
        std::vector<float>& buf = buffers[size_t(worker)];
        std::vector<float>& row = rows[size_t(worker)];
        for (int64_t z = z0; z < z1; ++z) {
            if (stop()) return;
            float* plane = out + z * slice;
            for (int x0 = 0; x0 < nx; x0 += kLanes) {
                const int lanes = std::min(kLanes, nx - x0);
                buf.resize(size_t(ny) * size_t(lanes));
                for (int y = 0; y < ny; ++y)
                    std::memcpy(buf.data() + size_t(y) * size_t(lanes), plane + y * nx + x0,
                                sizeof(float) * size_t(lanes));
                for (int y = 0; y < ny; ++y)
                    convolveLanes(buf.data(), lanes, ky.start(y), ky.length(y), ky.weights(y), plane + y * nx + x0);
            }
            row.resize(size_t(nx));
            for (int y = 0; y < ny; ++y) {
                std::memcpy(row.data(), plane + y * nx, sizeof(float) * size_t(nx));
                convolveRow(row.data(), nx, kx, plane + y * nx);
            }
        }
    });
    return !stopped.load();
}

}  // namespace mx
