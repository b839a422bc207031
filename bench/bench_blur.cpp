// Box blurs, the Gaussian smoothing and the Gaussian extractor on a 512^3 grid (134 M voxels), each
// against the plain VTK way of the same job on the same input in the same run: for the box blurs
// vtkImageSeparableConvolution with a box kernel of the same radius along x, y and z; for the
// Gaussian smoothing vtkImageGaussianSmooth (each timed once per radius or width and reused); for
// the extractor import, vtkImageGaussianSmooth, Marching Cubes, normals and decimation. Counters:
// our time, VTK's time, the speed-up (VTK's time / ours) and our throughput in G voxels per second
// per pass.
#include <benchmark/benchmark.h>
#include <vtkDecimatePro.h>
#include <vtkFloatArray.h>
#include <vtkImageGaussianSmooth.h>
#include <vtkImageImport.h>
#include <vtkImageSeparableConvolution.h>
#include <vtkMarchingCubes.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkPolyDataNormals.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/Log.h"
#include "plugin/volume/MXVolumeGaussian.h"
#include "plugin/volume/MXVolumeToolkit.h"

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kN = 512;
constexpr double kSpacing = 0.1;

struct Input {
    double bounds[6] = {0, kN * kSpacing, 0, kN * kSpacing, 0, kN * kSpacing};
    double spacing[3] = {kSpacing, kSpacing, kSpacing};
    std::vector<float> values;
    // Three overlapping balls of solid, with a slab of forbidden space under them for the blurs.
    explicit Input(bool forbiddenSlab) : values(size_t(kN) * kN * kN, 0.0f) {
        const double c[3][3] = {{20, 25, 25}, {30, 25, 25}, {25, 32, 20}};
        for (int k = 0; k < kN; ++k)
            for (int j = 0; j < kN; ++j)
                for (int i = 0; i < kN; ++i) {
                    const double x = (i + 0.5) * kSpacing, y = (j + 0.5) * kSpacing, z = (k + 0.5) * kSpacing;
                    float v = forbiddenSlab && z < 3.0 ? 100000.0f : 0.0f;
                    for (const auto& b : c) {
                        const double dx = x - b[0], dy = y - b[1], dz = z - b[2];
                        if (dx * dx + dy * dy + dz * dz < 100.0) v = 2000.0f;
                    }
                    values[(size_t(k) * kN + j) * kN + i] = v;
                }
    }
    float* copy() const {
        auto* d = static_cast<float*>(std::malloc(values.size() * sizeof(float)));
        std::memcpy(d, values.data(), values.size() * sizeof(float));
        return d;
    }
};

const Input& input() {
    static const Input in(true);
    return in;
}

const Input& solidInput() {
    static const Input in(false);
    return in;
}

vtkSmartPointer<vtkImageImport> importOf(float* data) {
    auto import = vtkSmartPointer<vtkImageImport>::New();
    import->SetImportVoidPointer(data, 1);
    import->SetDataScalarTypeToFloat();
    import->SetNumberOfScalarComponents(1);
    import->SetDataExtent(0, kN - 1, 0, kN - 1, 0, kN - 1);
    import->SetWholeExtent(0, kN - 1, 0, kN - 1, 0, kN - 1);
    import->SetDataOrigin(kSpacing / 2, kSpacing / 2, kSpacing / 2);
    import->SetDataSpacing(kSpacing, kSpacing, kSpacing);
    return import;
}

// The plain VTK smoothing of the whole grid, as our extractors configure it.
double vtkGaussianSecondsOnce(float* data, double sigma) {
    auto import = importOf(data);
    vtkNew<vtkImageGaussianSmooth> smooth;
    smooth->SetInputConnection(import->GetOutputPort());
    smooth->SetDimensionality(3);
    smooth->SetStandardDeviations(sigma, sigma, sigma);
    smooth->SetRadiusFactors(sigma, sigma, sigma);
    const auto t0 = Clock::now();
    smooth->Update();
    return seconds(t0, Clock::now());
}

// VTK's smoothing of the blur input at the spacing's standard deviation, timed once per run.
double vtkGaussianSeconds(double sigma) {
    static const double once = [sigma] {
        float* data = input().copy();
        const double s = vtkGaussianSecondsOnce(data, sigma);
        std::free(data);
        return s;
    }();
    return once;
}

// The plain VTK box blur of the blur input: a separable convolution with a box kernel of
// 2 radius + 1 equal weights along each axis, timed once per radius and run.
double vtkBoxConvolutionSeconds(int radius) {
    static std::map<int, double> once;
    if (auto it = once.find(radius); it != once.end()) return it->second;
    float* data = input().copy();
    auto import = importOf(data);
    vtkNew<vtkFloatArray> kernel;
    kernel->SetNumberOfValues(2 * radius + 1);
    for (int i = 0; i < 2 * radius + 1; ++i) kernel->SetValue(i, 1.0f / float(2 * radius + 1));
    vtkNew<vtkImageSeparableConvolution> convolution;
    convolution->SetInputConnection(import->GetOutputPort());
    convolution->SetXKernel(kernel);
    convolution->SetYKernel(kernel);
    convolution->SetZKernel(kernel);
    const auto t0 = Clock::now();
    convolution->Update();
    const double s = seconds(t0, Clock::now());
    std::free(data);
    return once[radius] = s;
}

void report(benchmark::State& state, double ours, double theirs, int passes) {
    const double voxels = double(kN) * kN * kN;
    state.counters["ours_s"] = ours;
    state.counters["vtk_s"] = theirs;
    state.counters["speedup_vs_vtk"] = theirs / ours;
    state.counters["Gvox_per_s_per_pass"] = voxels * passes / ours / 1e9;
}

template <bool Guide>
void BM_BoxBlur(benchmark::State& state) {
    platform::LogCapture quiet;
    mx::MXVolumeContext context;
    mx::MXVolumeToolkit toolkit(context);
    const int radius = Guide ? 7 : 2;
    double ours = 0;
    input();
    for (auto _ : state) {
        float* data = input().copy();
        const auto t0 = Clock::now();
        if (Guide) {
            toolkit.fastBlurBoxVolumeData2(data, input().bounds, input().spacing, radius);
        } else {
            toolkit.fastBlurBoxVolumeData(data, input().bounds, input().spacing, radius);
        }
        ours = seconds(t0, Clock::now());
        benchmark::DoNotOptimize(data[12345]);
        std::free(data);
        state.SetIterationTime(ours);
    }
    report(state, ours, vtkBoxConvolutionSeconds(radius), 3);
}
BENCHMARK_TEMPLATE(BM_BoxBlur, false)->Name("BoxBlur_r2_512cubed")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BoxBlur, true)->Name("GuideBoxBlur_r7_512cubed")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The extractors' Gaussian smoothing (the same values as vtkImageGaussianSmooth), in place.
void BM_GaussianSmoothing(benchmark::State& state) {
    platform::LogCapture quiet;
    mx::MXVolumeContext context;
    mx::MXVolumeToolkit toolkit(context);
    const double sigma = toolkit.standardDeviationFromSpacing(input().spacing);
    double ours = 0;
    input();
    for (auto _ : state) {
        float* data = input().copy();
        const auto t0 = Clock::now();
        mx::gaussianSmoothGrid(data, data, kN, kN, kN, sigma, sigma);
        ours = seconds(t0, Clock::now());
        benchmark::DoNotOptimize(data[12345]);
        std::free(data);
        state.SetIterationTime(ours);
    }
    report(state, ours, vtkGaussianSeconds(sigma), 3);
}
BENCHMARK(BM_GaussianSmoothing)->Name("GaussianSmoothing_512cubed")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The plain VTK way of the Gaussian extractor's job: smooth the whole grid, Marching Cubes,
// normals, decimation to 400,000 points.
double vtkGaussianExtractSeconds(float* data, double sigma, float contour) {
    const auto t0 = Clock::now();
    auto import = importOf(data);
    vtkNew<vtkImageGaussianSmooth> smooth;
    smooth->SetInputConnection(import->GetOutputPort());
    smooth->SetDimensionality(3);
    smooth->SetStandardDeviations(sigma, sigma, sigma);
    smooth->SetRadiusFactors(sigma, sigma, sigma);
    vtkNew<vtkMarchingCubes> iso;
    iso->SetInputConnection(smooth->GetOutputPort());
    iso->ComputeNormalsOn();
    iso->SetValue(0, contour);
    vtkNew<vtkPolyDataNormals> normals;
    normals->SetInputConnection(iso->GetOutputPort());
    normals->SetFeatureAngle(120.0);
    normals->ComputeCellNormalsOn();
    normals->Update();
    const vtkIdType n = normals->GetOutput()->GetNumberOfPoints();
    if (n > 420000) {
        vtkNew<vtkDecimatePro> decimate;
        decimate->SetInputConnection(normals->GetOutputPort());
        decimate->SetTargetReduction(1.0 - 400000.0 / double(n));
        decimate->PreserveTopologyOn();
        decimate->Update();
    }
    return seconds(t0, Clock::now());
}

void BM_GaussianExtractor(benchmark::State& state) {
    platform::LogCapture quiet;
    mx::MXVolumeContext context;
    mx::MXVolumeToolkit toolkit(context);
    double ours = 0, theirs = 0;
    solidInput();
    for (auto _ : state) {
        float* data = solidInput().copy();
        const auto t0 = Clock::now();
        auto mesh = toolkit.polydataFromVolumeData(data, solidInput().bounds, solidInput().spacing, 1000.0f, true);
        ours = seconds(t0, Clock::now());
        benchmark::DoNotOptimize(mesh.Get());
        state.counters["points"] = double(mesh->GetNumberOfPoints());
        float* again = solidInput().copy();
        theirs = vtkGaussianExtractSeconds(again, toolkit.standardDeviationFromSpacing(solidInput().spacing), 1000.0f);
        std::free(again);
        state.SetIterationTime(ours);
    }
    report(state, ours, theirs, 1);
}
BENCHMARK(BM_GaussianExtractor)->Name("GaussianExtractor_512cubed")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
