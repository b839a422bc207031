// The curved-reformation images on the 256 x 256 x 120 jaw phantom (0.3 mm voxels), recomputed on
// every curve edit and section change while the user drags:
// - one transverse section (200 x 150 pixels of 0.2 mm) against vtkImageReslice with the same
//   plane, spacing, trilinear interpolation and thread count on a vtkImageData of the volume;
// - one panoramic image of a 120 mm curve through the arch (0.2 mm pixels, 30 mm high, 1 mm slab,
//   mean of the slab samples) against vtkProbeFilter sampling the same points (on VTK's own SMP
//   back end, every core), then averaged.
// The argument is our worker count (0: every hardware thread). Counters: our time and VTK's in ms,
// the speed-up (VTK's time / ours), each as the mean and the best of the iterations, and the largest
// difference between the two images (HU).
#include <benchmark/benchmark.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkImageReslice.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkProbeFilter.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "host/imaging/CPRGenerator.h"
#include "tests/support/host/ViewerFixtures.h"
#include "tools/phantom/Phantom.h"

namespace {

using Clock = std::chrono::steady_clock;
double milliseconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

constexpr long kSectionWidth = 200, kSectionHeight = 150;
constexpr double kSectionSpacing = 0.2;
constexpr double kCurveLength = 120.0, kPanoramicSpacing = 0.2, kPanoramicHeight = 30.0, kSlab = 1.0;

struct Sample {
    mx::phantom::Volume volume;
    DCMPixList series;
    N3BezierPath path;
    vtkSmartPointer<vtkImageData> image;

    Sample() {
        volume = *mx::phantom::generate(mx::phantom::Parameters{});
        const auto& v = volume;
        series = *viewerfx::phantomPixList(v);
        path = N3BezierPath(viewerfx::benchCurveNodes(v.geometry));
        image = viewerfx::phantomImage(v);
    }
};

Sample& sample() {
    static Sample s;
    return s;
}

float maxDifference(const float* a, const float* b, size_t n) {
    float d = 0;
    for (size_t i = 0; i < n; ++i) d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

// Times of one side over the iterations: the mean and the best (the latter is steadier on a
// machine that is busy with other work).
struct Times {
    double sum = 0, best = 1e300;
    int count = 0;
    void add(double ms) {
        sum += ms;
        best = std::min(best, ms);
        ++count;
    }
    double mean() const { return count ? sum / count : 0; }
};

void report(benchmark::State& state, const Times& ours, const Times& theirs, float difference) {
    state.counters["ours_ms"] = ours.mean();
    state.counters["vtk_ms"] = theirs.mean();
    state.counters["speedup_vs_vtk"] = theirs.mean() / ours.mean();
    state.counters["ours_best_ms"] = ours.best;
    state.counters["vtk_best_ms"] = theirs.best;
    state.counters["best_speedup_vs_vtk"] = theirs.best / ours.best;
    state.counters["max_diff_HU"] = difference;
}

void BM_TransverseSection(benchmark::State& state) {
    Sample& in = sample();
    CPRGenerator generator(int(state.range(0)));
    generator.setVolume(in.series);
    generator.setOutsideValue(-1024.0f);
    state.counters["threads"] = generator.threadCount();

    vtkNew<vtkImageReslice> reslice;
    reslice->SetNumberOfThreads(generator.threadCount());  // the same number of threads as ours
    reslice->SetInputData(in.image);
    reslice->SetInterpolationModeToLinear();
    reslice->SetBackgroundLevel(-1024.0);
    reslice->BorderOff();  // no sampling beyond the outer voxel centres, as ours
    reslice->SetOutputSpacing(kSectionSpacing, kSectionSpacing, 1.0);
    reslice->SetOutputOrigin(0, 0, 0);
    reslice->SetOutputExtent(0, int(kSectionWidth - 1), 0, int(kSectionHeight - 1), 0, 0);

    Times ours, theirs;
    float difference = 0;
    int step = 0;
    for (auto _ : state) {
        const double s = 0.2 + 0.6 * double(step++ % 61) / 60.0;  // a drag along the arch
        const auto t0 = Clock::now();
        auto pix = generator.transverseSection(in.path, s, kSectionWidth, kSectionHeight, kSectionSpacing);
        const auto t1 = Clock::now();
        state.SetIterationTime(milliseconds(t0, t1) / 1000.0);

        // The same plane for vtkImageReslice: origin the patient point of pixel (0, 0), x along
        // the image rows, y along the image columns (-z).
        double o[9];
        pix->orientationDouble(o);
        vtkNew<vtkMatrix4x4> axes;
        for (int r = 0; r < 3; ++r) {
            axes->SetElement(r, 0, o[r]);
            axes->SetElement(r, 1, o[3 + r]);
            axes->SetElement(r, 2, o[6 + r]);
        }
        axes->SetElement(0, 3, pix->originX());
        axes->SetElement(1, 3, pix->originY());
        axes->SetElement(2, 3, pix->originZ());
        const auto t2 = Clock::now();
        reslice->SetResliceAxes(axes);
        reslice->Update();
        const auto t3 = Clock::now();
        auto* vtkValues = static_cast<float*>(reslice->GetOutput()->GetScalarPointer());
        const size_t pixels = size_t(kSectionWidth * kSectionHeight);
        difference = std::max(difference, maxDifference(pix->fImage(), vtkValues, pixels));
        ours.add(milliseconds(t0, t1));
        theirs.add(milliseconds(t2, t3));
    }
    report(state, ours, theirs, difference);
}
BENCHMARK(BM_TransverseSection)->Name("TransverseSection_200x150")->Arg(1)->Arg(0)->UseManualTime()
    ->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_PanoramicImage(benchmark::State& state) {
    Sample& in = sample();
    CPRGenerator generator(int(state.range(0)));
    generator.setVolume(in.series);
    generator.setOutsideValue(-1024.0f);
    state.counters["threads"] = generator.threadCount();
    const double length = in.path.length();
    const long width = long(std::lround(length / kPanoramicSpacing));
    const long height = long(std::lround(kPanoramicHeight / kPanoramicSpacing));
    const CPRGenerator::PanoramicGeometry geometry{width, height, kPanoramicSpacing, kSlab, SlabMode::Mean};
    const int samples = generator.slabSampleCount(kSlab);
    state.counters["curve_mm"] = length;
    state.counters["slab_samples"] = samples;

    // The same sample points for vtkProbeFilter, pixel by pixel, slab samples innermost.
    vtkNew<vtkPoints> points;
    points->SetDataTypeToDouble();
    points->SetNumberOfPoints(vtkIdType(width) * height * samples);
    vtkIdType id = 0;
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x) {
            const SectionFrame f = CPRGenerator::sectionFrame(in.path, double(x) / double(width));
            for (int k = 0; k < samples; ++k) {
                const double offset = -kSlab / 2 + kSlab * k / (samples - 1);
                points->SetPoint(id++, f.point.x + offset * f.horizontal.x, f.point.y + offset * f.horizontal.y,
                                 f.point.z + (double(height) / 2 - double(y)) * kPanoramicSpacing);
            }
        }
    vtkNew<vtkPolyData> cloud;
    cloud->SetPoints(points);
    vtkNew<vtkProbeFilter> probe;
    probe->SetInputData(cloud);
    probe->SetSourceData(in.image);
    std::vector<float> vtkImage(size_t(width) * size_t(height));

    Times ours, theirs;
    float difference = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto pix = generator.panoramicImage(in.path, geometry);
        const auto t1 = Clock::now();
        state.SetIterationTime(milliseconds(t0, t1) / 1000.0);

        const auto t2 = Clock::now();
        probe->Modified();
        probe->Update();
        auto* values = vtkFloatArray::SafeDownCast(probe->GetOutput()->GetPointData()->GetScalars());
        auto* mask = probe->GetOutput()->GetPointData()->GetArray(probe->GetValidPointMaskArrayName());
        for (size_t p = 0; p < vtkImage.size(); ++p) {
            float sum = 0;
            for (int k = 0; k < samples; ++k) {
                const vtkIdType q = vtkIdType(p) * samples + k;
                sum += mask && mask->GetComponent(q, 0) == 0 ? -1024.0f : values->GetValue(q);
            }
            vtkImage[p] = sum / float(samples);
        }
        const auto t3 = Clock::now();
        difference = std::max(difference, maxDifference(pix->fImage(), vtkImage.data(), vtkImage.size()));
        ours.add(milliseconds(t0, t1));
        theirs.add(milliseconds(t2, t3));
    }
    report(state, ours, theirs, difference);
}
BENCHMARK(BM_PanoramicImage)->Name("PanoramicImage_120mm_0.2mm_slab1mm")->Arg(1)->Arg(0)->UseManualTime()
    ->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
