#include "host/imaging/CPRGenerator.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr N3Vector kUp{0, 0, 1};
// Slab samples are at most this many intervals apart across the slab (wider slabs are sampled
// more sparsely than the voxels).
constexpr int kMaxSlabIntervals = 1000;
// Plane images are computed in bands of at most this many rows (the cancel flag is polled
// between bands)...
constexpr long kMaxBandRows = 16;
// ...but of at least this many pixels: waking a worker costs about as much as sampling tens of
// thousands of pixels, and a band shares its slices' interpolation among its rows, so a small
// image goes to fewer workers (a transverse section of 200 x 150 to the caller alone).
constexpr long kMinBandPixels = 32768;

N3Vector add(N3Vector a, N3Vector b) { return N3VectorAdd(a, b); }
N3Vector scale(N3Vector v, double s) { return N3VectorScalarMultiply(v, s); }
double dot(N3Vector a, N3Vector b) { return N3VectorDotProduct(a, b); }

// v turned by `radians` about the unit axis k (Rodrigues' formula, right-handed).
N3Vector rotateAbout(N3Vector v, N3Vector k, double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    return add(add(scale(v, c), scale(N3VectorCrossProduct(k, v), s)), scale(k, dot(k, v) * (1.0 - c)));
}

// The slab and height directions of column frame f turned by `radians` about its tangent.
void turnedFrame(const SectionFrame& f, double radians, N3Vector& across, N3Vector& up) {
    const double t = std::sqrt(dot(f.tangent, f.tangent));
    if (radians == 0.0 || !(t > 1e-12)) {
        across = f.horizontal;
        up = kUp;
        return;
    }
    const N3Vector axis = scale(f.tangent, 1.0 / t);
    across = rotateAbout(f.horizontal, axis, radians);
    up = rotateAbout(kUp, axis, radians);
}

constexpr double kDegrees = 3.14159265358979323846 / 180.0;

// A new image of width x height pixels on `block` (null: memory failed, and so is the image).
std::shared_ptr<DCMPix> newImage(std::shared_ptr<PixelData> block, long width, long height, double spacingX,
                                 double spacingY, N3Vector origin, N3Vector row, N3Vector column) {
    if (!block) return nullptr;
    auto pix = std::make_shared<DCMPix>();
    pix->setPwidth(width);
    pix->setPheight(height);
    pix->setfImage(block);
    pix->setPixelSpacingX(spacingX);
    pix->setPixelSpacingY(spacingY);
    pix->setPixelRatio(static_cast<float>(spacingY / spacingX));
    const double o[3] = {origin.x, origin.y, origin.z};
    pix->setOriginDouble(o);
    const double orientation[9] = {row.x, row.y, row.z, column.x, column.y, column.z, 0, 0, 0};
    pix->setOrientationDouble(orientation);
    const N3Vector normal = N3VectorNormalize(N3VectorCrossProduct(row, column));
    pix->setSliceLocation(dot(origin, normal));
    pix->setTot(1);
    return pix;
}

}  // namespace

SlabMode slabModeFromNumber(int number) {
    switch (number) {
        case static_cast<int>(SlabMode::Mip): return SlabMode::Mip;
        case static_cast<int>(SlabMode::MinIp): return SlabMode::MinIp;
        default: return SlabMode::Mean;
    }
}

// ---- Worker pool ----------------------------------------------------------------------------

// Threads that wait for a job (a row count and a function) and share its rows through an atomic
// counter with the calling thread. One job runs at a time; callers of other threads wait. The
// caller never waits for a worker that has not joined yet: once every row is taken it closes the
// job, so that late workers skip it, and waits only for the workers still on a row.
class CPRGenerator::Pool {
public:
    explicit Pool(int threads) {
        for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { workerLoop(); });
    }
    ~Pool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& t : workers_) t.join();
    }
    int size() const { return static_cast<int>(workers_.size()) + 1; }

    bool run(long count, const std::function<void(long)>& fn, const std::atomic<bool>* cancel) {
        std::lock_guard<std::mutex> serial(runMutex_);
        cancelled_.store(false, std::memory_order_relaxed);
        next_.store(0, std::memory_order_relaxed);
        // The caller takes a task itself: wake one worker for each other task, at most all.
        const long helpers = std::min(static_cast<long>(workers_.size()), count - 1);
        const bool parallel = helpers > 0;
        if (parallel) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                job_ = &fn;
                count_ = count;
                cancel_ = cancel;
                seats_ = helpers;
                ++generation_;
            }
            if (helpers == static_cast<long>(workers_.size()))
                wake_.notify_all();
            else
                for (long i = 0; i < helpers; ++i) wake_.notify_one();
        }
        work(fn, count, cancel);
        if (parallel) {
            std::unique_lock<std::mutex> lock(mutex_);
            job_ = nullptr;
            done_.wait(lock, [this] { return busy_ == 0; });
        }
        return !cancelled_.load(std::memory_order_relaxed);
    }

private:
    void work(const std::function<void(long)>& fn, long count, const std::atomic<bool>* cancel) {
        for (;;) {
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                cancelled_.store(true, std::memory_order_relaxed);
                return;
            }
            const long row = next_.fetch_add(1, std::memory_order_relaxed);
            if (row >= count) return;
            fn(row);
        }
    }

    void workerLoop() {
        std::uint64_t seen = 0;
        for (;;) {
            const std::function<void(long)>* job;
            long count;
            const std::atomic<bool>* cancel;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
                if (stop_) return;
                seen = generation_;
                // The job was closed before this worker woke, or has all the workers it asked for.
                if (!job_ || seats_ == 0) continue;
                --seats_;
                job = job_;
                count = count_;
                cancel = cancel_;
                ++busy_;
            }
            work(*job, count, cancel);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (--busy_ == 0) done_.notify_one();
            }
        }
    }

    std::vector<std::thread> workers_;
    std::mutex runMutex_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(long)>* job_ = nullptr;
    long count_ = 0;
    const std::atomic<bool>* cancel_ = nullptr;
    int busy_ = 0;
    long seats_ = 0;  // workers the present job still takes
    std::uint64_t generation_ = 0;
    bool stop_ = false;
    std::atomic<long> next_{0};
    std::atomic<bool> cancelled_{false};
};

// ---- Generator ------------------------------------------------------------------------------

CPRGenerator::CPRGenerator(int threads) {
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    pool_ = std::make_unique<Pool>(threads);
}

CPRGenerator::~CPRGenerator() = default;

int CPRGenerator::threadCount() const { return pool_->size(); }

bool CPRGenerator::setVolume(const DCMPixList& slices, std::string* error) {
    sampler_ = VolumeSampler(slices, error);
    return !sampler_.isEmpty();
}

std::shared_ptr<PixelData> CPRGenerator::pixelBlock(size_t count) const {
    std::lock_guard<std::mutex> lock(blocksMutex_);
    // A block that only this cache still holds belongs to an image nobody uses any more.
    for (const auto& block : blocks_)
        if (block && block.use_count() == 1 && block->count() == count) return block;
    auto block = PixelData::allocate(count);
    if (!block) return nullptr;
    for (auto& slot : blocks_) {
        if (!slot || slot.use_count() == 1) {
            slot = block;
            return block;
        }
    }
    return block;
}

bool CPRGenerator::forEachRow(long rows, const std::function<void(long)>& fn, const std::atomic<bool>* cancel) const {
    return pool_->run(rows, fn, cancel);
}

std::shared_ptr<DCMPix> CPRGenerator::planeImage(long width, long height, double spacingX, double spacingY,
                                                 N3Vector origin, N3Vector row, N3Vector column,
                                                 const std::atomic<bool>* cancel) const {
    auto pix = newImage(pixelBlock(size_t(width) * size_t(height)), width, height, spacingX, spacingY, origin, row,
                        column);
    if (!pix) return nullptr;
    float* out = pix->fImage();
    const N3Vector rowStep = scale(row, spacingX), columnStep = scale(column, spacingY);
    // Bands of rows, a few per worker so that a busy worker does not hold the others up; a band
    // shares the interpolation of the slices its rows pass through.
    const long minRows = width > 0 ? std::max(1L, (kMinBandPixels + width - 1) / width) : 1L;
    const long bandRows =
        std::clamp((height + 2 * threadCount() - 1) / (2 * threadCount()), minRows, std::max(minRows, kMaxBandRows));
    const long bands = (height + bandRows - 1) / bandRows;
    const bool done = forEachRow(
        bands,
        [&](long b) {
            sampler_.samplePlaneRows(origin, rowStep, columnStep, width, b * bandRows,
                                     std::min(height, (b + 1) * bandRows), out);
        },
        cancel);
    return done ? pix : nullptr;
}

SectionFrame CPRGenerator::sectionFrame(const N3BezierPath& path, double s) {
    SectionFrame f;
    f.point = path.vectorAtRelativePosition(s);
    f.tangent = path.tangentAtRelativePosition(s);
    const double h = std::hypot(f.tangent.x, f.tangent.y);
    f.horizontal = h > 1e-9 ? N3Vector{f.tangent.y / h, -f.tangent.x / h, 0} : N3Vector{0, -1, 0};
    return f;
}

std::shared_ptr<DCMPix> CPRGenerator::transverseSection(const N3BezierPath& path, double s, long width, long height,
                                                        double spacing, const std::atomic<bool>* cancel) const {
    if (path.isEmpty() || width <= 0 || height <= 0 || !(spacing > 0) || !std::isfinite(s)) return nullptr;
    const SectionFrame f = sectionFrame(path, s);
    const N3Vector row = scale(f.horizontal, -1.0), column = scale(kUp, -1.0);
    // Pixel (0, 0): W/2 pixels towards +n and H/2 pixels up from the curve point.
    const N3Vector origin =
        add(f.point, add(scale(f.horizontal, width / 2.0 * spacing), scale(kUp, height / 2.0 * spacing)));
    return planeImage(width, height, spacing, spacing, origin, row, column, cancel);
}

TransverseSectionImages CPRGenerator::transverseSections(const N3BezierPath& path, double s, double sectionSpacing,
                                                         long width, long height, double spacing,
                                                         const std::atomic<bool>* cancel) const {
    TransverseSectionImages images;
    const double length = path.length();
    const double ds = length > 0 ? sectionSpacing / length : 0.0;
    images.beforePosition = s - ds;
    images.middlePosition = s;
    images.afterPosition = s + ds;
    images.middle = transverseSection(path, s, width, height, spacing, cancel);
    images.before = transverseSection(path, images.beforePosition, width, height, spacing, cancel);
    images.after = transverseSection(path, images.afterPosition, width, height, spacing, cancel);
    return images;
}

int CPRGenerator::slabSampleCount(double thickness) const {
    if (!(thickness > 0) || !std::isfinite(thickness)) return 1;
    const double step = sampler_.smallestSpacing();
    const double intervals = std::ceil(thickness / step - 1e-9);
    return static_cast<int>(std::clamp(intervals, 1.0, double(kMaxSlabIntervals))) + 1;
}

std::shared_ptr<DCMPix> CPRGenerator::panoramicImage(const N3BezierPath& path, const PanoramicGeometry& g,
                                                     const std::atomic<bool>* cancel) const {
    const double length = path.length();
    if (path.isEmpty() || !(length > 1e-6) || g.width <= 0 || g.height <= 0 || !(g.heightSpacing > 0))
        return nullptr;
    const long width = g.width, height = g.height;
    const double spacingX = length / double(width), spacingY = g.heightSpacing;

    const SectionFrame start = sectionFrame(path, 0.0);
    const N3Vector startRow{-start.horizontal.y, start.horizontal.x, 0};  // horizontal part of t(0)
    const N3Vector origin = add(start.point, scale(kUp, height / 2.0 * spacingY));
    auto pix = newImage(pixelBlock(size_t(width) * size_t(height)), width, height, spacingX, spacingY, origin,
                        startRow, scale(kUp, -1.0));
    if (!pix) return nullptr;
    // Projections of every slab sample of the top row; a row further down adds j * rowShift (the
    // same for every column without a turn, one per column with one).
    const int samples = slabSampleCount(g.slabThickness);
    pix->setSliceThickness(samples > 1 ? g.slabThickness : 0.0);
    const double turn = std::isfinite(g.angleDegrees) ? g.angleDegrees * kDegrees : 0.0;
    const bool turned = turn != 0.0;
    std::vector<VolumeSampler::Projection> top(size_t(width) * size_t(samples));
    std::vector<VolumeSampler::Projection> columnShifts(turned ? size_t(width) : 0);
    for (long i = 0; i < width; ++i) {
        const SectionFrame f = sectionFrame(path, double(i) / double(width));
        N3Vector across = f.horizontal, up = kUp;
        if (turned) {
            turnedFrame(f, turn, across, up);
            columnShifts[size_t(i)] = sampler_.projectDirection(scale(up, -spacingY));
        }
        const N3Vector columnTop = add(f.point, scale(up, height / 2.0 * spacingY));
        for (int k = 0; k < samples; ++k) {
            const double offset =
                samples == 1 ? 0.0 : -g.slabThickness / 2 + g.slabThickness * double(k) / double(samples - 1);
            top[size_t(i) * samples + k] = sampler_.project(add(columnTop, scale(across, offset)));
        }
    }
    const VolumeSampler::Projection rowShift = sampler_.projectDirection(scale(kUp, -spacingY));

    float* out = pix->fImage();
    const SlabMode mode = g.mode;
    const bool done = forEachRow(
        height,
        [&](long j) {
            const double t = double(j);
            thread_local std::vector<float> values;
            values.resize(top.size());
            if (turned) {
                // Every column moves down its own height direction.
                thread_local std::vector<VolumeSampler::Projection> points;
                points.resize(top.size());
                for (long i = 0; i < width; ++i) {
                    const VolumeSampler::Projection& d = columnShifts[size_t(i)];
                    for (int k = 0; k < samples; ++k) {
                        const VolumeSampler::Projection& p = top[size_t(i) * samples + k];
                        points[size_t(i) * samples + k] = {p.r + d.r * t, p.c + d.c * t, p.w + d.w * t};
                    }
                }
                sampler_.samplePoints(points.data(), static_cast<long>(points.size()), VolumeSampler::Projection{},
                                      values.data());
            } else {
                const VolumeSampler::Projection shift{rowShift.r * t, rowShift.c * t, rowShift.w * t};
                sampler_.samplePoints(top.data(), static_cast<long>(top.size()), shift, values.data());
            }
            float* line = out + j * width;
            const float* v = values.data();
            for (long i = 0; i < width; ++i, v += samples) {
                float x = v[0];
                switch (mode) {
                    case SlabMode::Mip:
                        for (int k = 1; k < samples; ++k) x = std::max(x, v[k]);
                        break;
                    case SlabMode::MinIp:
                        for (int k = 1; k < samples; ++k) x = std::min(x, v[k]);
                        break;
                    default:
                        for (int k = 1; k < samples; ++k) x += v[k];
                        x /= float(samples);
                        break;
                }
                line[i] = x;
            }
        },
        cancel);
    return done ? pix : nullptr;
}

N3Vector CPRGenerator::panoramicPoint(const N3BezierPath& path, const DCMPix& panoramic, double x, double y) {
    const double width = double(panoramic.pwidth());
    const double s = width > 0 ? x / width : 0.0;
    const N3Vector c = path.vectorAtRelativePosition(s);
    return add(c, scale(kUp, (double(panoramic.pheight()) / 2.0 - y) * panoramic.pixelSpacingY()));
}

N3Vector CPRGenerator::panoramicPoint(const N3BezierPath& path, const DCMPix& panoramic, double x, double y,
                                      double angleDegrees) {
    const double turn = std::isfinite(angleDegrees) ? angleDegrees * kDegrees : 0.0;
    if (turn == 0.0) return panoramicPoint(path, panoramic, x, y);
    const double width = double(panoramic.pwidth());
    const SectionFrame f = sectionFrame(path, width > 0 ? x / width : 0.0);
    N3Vector across, up;
    turnedFrame(f, turn, across, up);
    return add(f.point, scale(up, (double(panoramic.pheight()) / 2.0 - y) * panoramic.pixelSpacingY()));
}

std::shared_ptr<DCMPix> CPRGenerator::mprImage(MprOrientation orientation, N3Vector point,
                                               const std::atomic<bool>* cancel) const {
    if (sampler_.isEmpty()) return nullptr;
    double b[6];
    sampler_.bounds(b);
    const N3Vector ex{1, 0, 0}, ey{0, 1, 0}, ez{0, 0, 1};
    N3Vector row, column, origin;
    double rowExtent, columnExtent;
    switch (orientation) {
        case MprOrientation::Axial:
            row = ex, column = ey;
            origin = {b[0], b[2], point.z};
            rowExtent = b[1] - b[0], columnExtent = b[3] - b[2];
            break;
        case MprOrientation::Coronal:
            row = ex, column = scale(ez, -1.0);
            origin = {b[0], point.y, b[5]};
            rowExtent = b[1] - b[0], columnExtent = b[5] - b[4];
            break;
        case MprOrientation::Sagittal:
        default:
            row = ey, column = scale(ez, -1.0);
            origin = {point.x, b[2], b[5]};
            rowExtent = b[3] - b[2], columnExtent = b[5] - b[4];
            break;
    }
    const double spacingX = sampler_.spacingAlong(row), spacingY = sampler_.spacingAlong(column);
    const long width = static_cast<long>(std::floor(rowExtent / spacingX + 1e-6)) + 1;
    const long height = static_cast<long>(std::floor(columnExtent / spacingY + 1e-6)) + 1;
    return planeImage(width, height, spacingX, spacingY, origin, row, column, cancel);
}
