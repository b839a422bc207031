// Iso-surface extraction of the 3D surface window on the 256 x 256 x 120 jaw phantom (0.3 mm
// voxels), bone level 500:
// - Flying Edges (vtkFlyingEdges3D) against vtkMarchingCubes on the same grid, both without
//   normals, scalars or gradients;
// - the host's surface of one level as the window builds it (Flying Edges with its normals);
// - the host's surface with the window's usual settings (60 % of the voxels per axis, 20 %
//   decimation, 10 smoothing iterations).
// Counters: the number of triangles.
#include <benchmark/benchmark.h>
#include <vtkFlyingEdges3D.h>
#include <vtkImageData.h>
#include <vtkMarchingCubes.h>
#include <vtkNew.h>
#include <vtkPolyData.h>

#include <memory>

#include "host/imaging/IsoSurface.h"
#include "tests/support/host/ViewerFixtures.h"
#include "tools/phantom/Phantom.h"

namespace {

constexpr double kBoneLevel = 500.0;

// The phantom's grid, made once.
const SurfaceVolume& phantomGrid() {
    static const SurfaceVolume grid = [] {
        mx::phantom::Parameters parameters;  // 256 x 256 x 120, 0.3 mm
        const auto volume = mx::phantom::generate(parameters);
        const auto list = viewerfx::phantomPixList(*volume);
        return IsoSurface::volumeFromPixList(*list);
    }();
    return grid;
}

void BM_FlyingEdges(benchmark::State& state) {
    vtkImageData* image = phantomGrid().image;
    vtkIdType triangles = 0;
    for (auto _ : state) {
        vtkNew<vtkFlyingEdges3D> edges;
        edges->SetInputData(image);
        edges->SetValue(0, kBoneLevel);
        edges->ComputeNormalsOff();
        edges->ComputeGradientsOff();
        edges->ComputeScalarsOff();
        edges->Update();
        triangles = edges->GetOutput()->GetNumberOfCells();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_FlyingEdges)->Unit(benchmark::kMillisecond);

void BM_MarchingCubes(benchmark::State& state) {
    vtkImageData* image = phantomGrid().image;
    vtkIdType triangles = 0;
    for (auto _ : state) {
        vtkNew<vtkMarchingCubes> cubes;
        cubes->SetInputData(image);
        cubes->SetValue(0, kBoneLevel);
        cubes->ComputeNormalsOff();
        cubes->ComputeGradientsOff();
        cubes->ComputeScalarsOff();
        cubes->Update();
        triangles = cubes->GetOutput()->GetNumberOfCells();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_MarchingCubes)->Unit(benchmark::kMillisecond);

void BM_HostSurface(benchmark::State& state) {
    const SurfaceVolume& grid = phantomGrid();
    IsoSurfaceOptions options;
    options.level = kBoneLevel;
    vtkIdType triangles = 0;
    for (auto _ : state) triangles = IsoSurface::extract(grid.image, options, grid.toPatient)->GetNumberOfCells();
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_HostSurface)->Unit(benchmark::kMillisecond);

void BM_HostSurfaceUsualSettings(benchmark::State& state) {
    const SurfaceVolume& grid = phantomGrid();
    IsoSurfaceOptions options;
    options.level = kBoneLevel;
    options.decimate = true;
    options.decimateReduction = 0.2;
    options.smooth = true;
    options.smoothIterations = 10;
    vtkIdType triangles = 0;
    for (auto _ : state) {
        vtkSmartPointer<vtkImageData> coarse = IsoSurface::atResolution(grid.image, 0.6);
        triangles = IsoSurface::extract(coarse, options, grid.toPatient)->GetNumberOfCells();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_HostSurfaceUsualSettings)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
