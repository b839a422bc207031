// Rasterising meshes into float voxel grids.
//
// - Jaw: a closed horseshoe of about 35,000 triangles into a grid of about 21 M voxels at 0.2 mm,
//   in each combine mode, against the plain VTK way of making the same inside image
//   (vtkPolyDataToImageStencil + vtkImageStencilToImage). Counter "vs_vtk": our time / VTK's.
// - Sleeve: a sleeve-sized tube into a 0.8 G-voxel grid (3.2 GB, allocated once), by union through
//   the sub-extent path, and once through the whole-grid path for comparison.
// - Peak memory of one rasterisation, in grids (the caller's grid counted): counter "peak_grids".
#include <benchmark/benchmark.h>
#include <vtkImageData.h>
#include <vtkImageStencilData.h>
#include <vtkImageStencilToImage.h>
#include <vtkNew.h>
#include <vtkPolyDataToImageStencil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "platform/Log.h"
#include "plugin/volume/MXVolumeRasterise.h"
#include "tests/support/volume/RasterFixtures.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// ---- Resident memory of this process (Linux) ----

uint64_t statusField(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::strlen(field))) * 1024;
    }
    return 0;
}

// Resets the peak resident size to the current one; false when the kernel refuses.
bool resetPeakResident() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return bool(out);
}

// ---- The jaw grid ----

struct JawGrid {
    vtkSmartPointer<vtkPolyData> mesh = mx::raster_fixtures::jaw();
    double bounds[6];
    double spacing[3] = {0.2, 0.2, 0.2};
    mx::GridGeometry geometry;
    std::unique_ptr<float[]> data;

    JawGrid() {
        mesh->GetBounds(bounds);
        for (int a = 0; a < 3; ++a) {
            bounds[2 * a] -= 6;
            bounds[2 * a + 1] += 6;
        }
        geometry = mx::GridGeometry(bounds, spacing);
        data.reset(new float[size_t(geometry.voxelCount())]);
        std::fill_n(data.get(), geometry.voxelCount(), 0.0f);
    }
    uint64_t bytes() const { return uint64_t(geometry.voxelCount()) * sizeof(float); }
};

JawGrid& jawGrid() {
    static JawGrid grid;
    return grid;
}

// The inside image by plain VTK filters on the same voxel centres.
void vtkInsideImage(JawGrid& g) {
    const auto origin = g.geometry.imageOrigin();
    int extent[6] = {0, g.geometry.dim(0) - 1, 0, g.geometry.dim(1) - 1, 0, g.geometry.dim(2) - 1};
    vtkNew<vtkPolyDataToImageStencil> stencil;
    stencil->SetInputData(g.mesh);
    stencil->SetOutputOrigin(origin[0], origin[1], origin[2]);
    stencil->SetOutputSpacing(g.spacing);
    stencil->SetOutputWholeExtent(extent);
    vtkNew<vtkImageStencilToImage> image;
    image->SetInputConnection(stencil->GetOutputPort());
    image->SetInsideValue(2000);
    image->SetOutsideValue(0);
    image->SetOutputScalarTypeToFloat();
    image->Update();
    benchmark::DoNotOptimize(image->GetOutput()->GetScalarPointer());
}

// Best of three runs of the VTK way, measured once.
double vtkSeconds() {
    static const double best = [] {
        double b = 1e30;
        for (int i = 0; i < 3; ++i) {
            const auto t0 = Clock::now();
            vtkInsideImage(jawGrid());
            b = std::min(b, seconds(t0, Clock::now()));
        }
        return b;
    }();
    return best;
}

struct ModeCase {
    const char* name;
    mx::RasteriseFlags flags;
};

const ModeCase kModes[] = {{"copy", {0, 0, 0, 0}},       {"union", {1, 0, 0, 0}},
                           {"special_union", {1, 1, 0, 0}}, {"difference", {0, 1, 0, 0}},
                           {"reverse_difference", {0, 1, 0, 1}}, {"intersection", {0, 0, 1, 0}}};

void BM_VtkStencilToImage(benchmark::State& state) {
    JawGrid& g = jawGrid();
    for (auto _ : state) vtkInsideImage(g);
    state.counters["voxels"] = double(g.geometry.voxelCount());
    state.counters["triangles"] = double(g.mesh->GetNumberOfCells());
}
BENCHMARK(BM_VtkStencilToImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RasteriseJaw(benchmark::State& state) {
    JawGrid& g = jawGrid();
    const ModeCase& mode = kModes[state.range(0)];
    const mx::RasterisePath path = state.range(1) ? mx::RasterisePath::WholeGrid : mx::RasterisePath::Automatic;
    state.SetLabel(std::string(mode.name) + (state.range(1) ? " whole-grid" : ""));
    const double reference = vtkSeconds();
    mx::MXVolumeContext context;
    platform::LogCapture quiet;
    // Start from a solid jaw so that every mode has both values to combine.
    mx::rasterisePolyData(context, g.data.get(), g.mesh, g.bounds, g.spacing, 2000, {});
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        mx::rasterisePolyData(context, g.data.get(), g.mesh, g.bounds, g.spacing, 2000, mode.flags, path);
        total += seconds(t0, Clock::now());
    }
    state.counters["vtk_ms"] = reference * 1000;
    state.counters["vs_vtk"] = total / double(state.iterations()) / reference;
}
BENCHMARK(BM_RasteriseJaw)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0}})
    ->Args({1, 1})
    ->Args({3, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Peak resident memory of one rasterisation relative to the grid, the grid itself counted.
void BM_PeakMemoryJaw(benchmark::State& state) {
    JawGrid& g = jawGrid();
    const ModeCase& mode = kModes[state.range(0)];
    state.SetLabel(mode.name);
    mx::MXVolumeContext context;
    platform::LogCapture quiet;
    double peak = 0;
    for (auto _ : state) {
        if (!resetPeakResident()) {
            state.SkipWithError("cannot reset the peak resident size");
            return;
        }
        const uint64_t before = statusField("VmRSS:");
        mx::rasterisePolyData(context, g.data.get(), g.mesh, g.bounds, g.spacing, 2000, mode.flags);
        const uint64_t high = statusField("VmHWM:");
        peak = std::max(peak, double(high - std::min(high, before) + g.bytes()) / double(g.bytes()));
    }
    state.counters["peak_grids"] = peak;
    state.counters["grid_MB"] = double(g.bytes()) / 1e6;
}
BENCHMARK(BM_PeakMemoryJaw)->Arg(0)->Arg(1)->Arg(4)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- A sleeve into a 0.8 G-voxel grid ----

struct HugeGrid {
    double bounds[6] = {0, 50, 0, 50, 0, 40};
    double spacing[3] = {0.05, 0.05, 0.05};
    mx::GridGeometry geometry{bounds, spacing};
    std::unique_ptr<float[]> data;
    vtkSmartPointer<vtkPolyData> sleeve = mx::raster_fixtures::tube({23.3, 26.1, 14.2}, {0.28, -0.36, 0.89}, 2.5, 3.5, 8);

    HugeGrid() {
        data.reset(new float[size_t(geometry.voxelCount())]);  // 3.2 GB, allocated once
        std::fill_n(data.get(), geometry.voxelCount(), 0.0f);
    }
    uint64_t bytes() const { return uint64_t(geometry.voxelCount()) * sizeof(float); }
};

HugeGrid& hugeGrid() {
    static HugeGrid grid;
    return grid;
}

void BM_SleeveIntoHugeGrid(benchmark::State& state) {
    HugeGrid& g = hugeGrid();
    const bool whole = state.range(0) != 0;
    state.SetLabel(whole ? "union whole-grid" : "union sub-extent");
    mx::MXVolumeContext context;
    platform::LogCapture quiet;
    double peak = 0;
    for (auto _ : state) {
        const bool reset = resetPeakResident();
        const uint64_t before = statusField("VmRSS:");
        mx::rasterisePolyData(context, g.data.get(), g.sleeve, g.bounds, g.spacing, 2000, {1, 0, 0, 0},
                              whole ? mx::RasterisePath::WholeGrid : mx::RasterisePath::Automatic);
        const uint64_t high = statusField("VmHWM:");
        if (reset) peak = std::max(peak, double(high - std::min(high, before) + g.bytes()) / double(g.bytes()));
    }
    state.counters["voxels"] = double(g.geometry.voxelCount());
    state.counters["peak_grids"] = peak;
}
BENCHMARK(BM_SleeveIntoHugeGrid)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SleeveIntoHugeGrid)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
