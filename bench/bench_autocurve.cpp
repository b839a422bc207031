// The automatic arch curve's search on a 512 x 512 axial image of the jaw phantom (0.3 mm pixels,
// the patient origin at the image centre, 60 HU of noise), and the rebuild of an unevenly spaced
// series of 400 slices of 512 x 512 (one gap of two steps every tenth slice).
// Counters: the median time in ms (the goals: 300 ms for the search, 1 s for the rebuild).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "host/imaging/DCMPix.h"
#include "plugin/cpr/logic/MXAutoCurvedPath.h"
#include "plugin/cpr/ViewerControllerMXAdd.h"
#include "tools/phantom/Phantom.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes its own copy, since sorting reorders the values. An odd count gives the true middle (15
// times: index 7), an even count the upper of the two middle values, and no times give 0.
double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times.empty() ? 0.0 : times[times.size() / 2];
}

std::vector<float> axialImage(long size, double spacing) {
    mx::phantom::Parameters p;
    // The generated volume can stay small and coarse because only its geometry is used: the image
    // below is computed from that geometry point by point, not resampled from these voxels.
    p.columns = p.rows = 64;
    p.pixelSpacing = 2.5;
    p.slices = 40;
    p.sliceSpacing = 2.0;
    const mx::phantom::Geometry g = mx::phantom::generate(p)->geometry;
    // Halfway in y between the front's outermost point and the first point of the arch's centre
    // line, so that the image is centred on the arch.
    const double centreY = (g.frontCentre.y - g.frontRadius + g.archCentreLine.front().y) / 2.0;
    std::vector<float> pixels(size_t(size * size));
    // The fixed seed gives the same noise in every run, which keeps the times comparable.
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.0f, 60.0f);
    // For 512 pixels this is 255.5, so at 0.3 mm the first pixel lies at -76.65 mm and the last at
    // +76.65 mm from the centre.
    const double half = double(size - 1) / 2.0;
    for (long j = 0; j < size; ++j)
        for (long i = 0; i < size; ++i)
            pixels[size_t(j * size + i)] =
                g.noiseFreeHu(mx::phantom::Point3{(double(i) - half) * spacing + g.frontCentre.x, (double(j) - half) * spacing + centreY,
                                                  g.frontCentre.z}) +
                noise(random);
    return pixels;
}

void BM_AutomaticCurve512(benchmark::State& state) {
    // Static, so the image is built once and outside the timed part. The image structure below
    // refers to these pixels by pointer.
    static const std::vector<float> pixels = axialImage(512, 0.3);
    const mx::MXAutoCurveImage image{pixels.data(), 512, 512, 0.3, 0.3, {255.5, 255.5}};
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = Clock::now();
        const mx::MXAutoCurveResult result = mx::MXAutoCurvedPath(image).compute();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        benchmark::DoNotOptimize(result.nodes.data());
        if (result.outcome != mx::MXAutoCurveOutcome::Curve) state.SkipWithError("no curve found");
    }
    state.counters["median_ms"] = median(times);
}
BENCHMARK(BM_AutomaticCurve512)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_Resample400Slices512(benchmark::State& state) {
    const long w = 512, h = 512;
    const int n = 400;
    // One block holds all 400 slices, 104,857,600 pixels, and slice k starts at k * w * h.
    auto block = PixelData::allocate(size_t(n) * size_t(w * h));
    auto slices = std::make_shared<DCMPixList>();
    mx::ViewerControllerMXAdd::FileList files;
    double z = 0.0;
    for (int k = 0; k < n; ++k) {
        auto pix = std::make_shared<DCMPix>();
        pix->setPwidth(w);
        pix->setPheight(h);
        pix->setfImage(block, size_t(k) * size_t(w * h));
        const double origin[3] = {0.0, 0.0, z};
        pix->setOriginDouble(origin);
        pix->setSliceThickness(0.3);
        pix->setSliceInterval(0.3);
        pix->setSliceLocation(z);
        slices->push_back(pix);
        // One null entry per slice keeps the file list as long as the slice list.
        files.push_back(nullptr);
        // The wider step follows slices 9, 19 and so on. Of the 399 steps between slices 39 are
        // double, so the last slice lies at 438 * 0.3 = 131.4 mm.
        z += (k % 10 == 9) ? 0.6 : 0.3;
    }
    std::vector<double> times;
    for (auto _ : state) {
        // Fresh outputs for each pass, made before the clock starts, so that no pass adds to the
        // slices of the one before.
        auto out = std::make_shared<DCMPixList>();
        mx::ViewerControllerMXAdd::FileList outFiles;
        std::shared_ptr<PixelData> data;
        const auto start = Clock::now();
        const bool ok = mx::ViewerControllerMXAdd::resample(*slices, files, out, outFiles, data);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!ok) state.SkipWithError("refused");
        state.counters["slices"] = double(out->size());
    }
    state.counters["median_ms"] = median(times);
}
BENCHMARK(BM_Resample400Slices512)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
