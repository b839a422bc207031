// Grid to mesh on a 440^3 grid (85 M voxels) holding a ball of radius 12 mm (below the guide
// budget, so no decimation runs): our coarse extractor (box blur,
// iso-surface, decimation to the guide budget) with Flying Edges and with Marching Cubes, against
// plain vtkMarchingCubes and plain vtkFlyingEdges3D on the same grid in the same run. Counters:
// the times, the ratios (VTK's time / ours) and the voxel rates.
#include <benchmark/benchmark.h>
#include <vtkFlyingEdges3D.h>
#include <vtkImageImport.h>
#include <vtkMarchingCubes.h>
#include <vtkNew.h>
#include <vtkPolyData.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Log.h"
#include "plugin/volume/MXVolumeToolkit.h"

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kN = 440;
constexpr double kSpacing = 0.1;
// 440 cubed is 85,184,000. It is a double because the rates below divide by seconds, and the
// grid's size casts it back to size_t.
constexpr double kVoxels = double(kN) * kN * kN;

// The shared master grid: 2000 inside the ball, 0 outside, so the contour value 1000 used by each
// extraction lies halfway between the two.
struct Input {
    double bounds[6] = {0, kN * kSpacing, 0, kN * kSpacing, 0, kN * kSpacing};
    double spacing[3] = {kSpacing, kSpacing, kSpacing};
    std::vector<float> values;
    Input() : values(size_t(kVoxels), 0.0f) {
        const double c = kN * kSpacing / 2;
        for (int k = 0; k < kN; ++k)
            for (int j = 0; j < kN; ++j)
                for (int i = 0; i < kN; ++i) {
                    // Values belong to voxel centres, hence the half step: with the centre at 22
                    // mm, i = 220 lies at 22.05 mm, so dx = 0.05 mm.
                    const double dx = (i + 0.5) * kSpacing - c, dy = (j + 0.5) * kSpacing - c,
                                 dz = (k + 0.5) * kSpacing - c;
                    // x runs fastest, then y, then z, the order vtkImageImport expects.
                    if (dx * dx + dy * dy + dz * dz < 12.0 * 12.0) values[(size_t(k) * kN + j) * kN + i] = 2000.0f;
                }
    }
    // Gives a toolkit run its own malloc'd buffer of about 341 MB, so the master that plain VTK
    // reads in place stays unchanged.
    float* copy() const {
        auto* d = static_cast<float*>(std::malloc(values.size() * sizeof(float)));
        std::memcpy(d, values.data(), values.size() * sizeof(float));
        return d;
    }
};

const Input& input() {
    static const Input in;
    return in;
}

// Iso is the VTK filter under test. It must offer the setters used below, which both Marching
// Cubes and Flying Edges do.
template <typename Iso>
double plainVtkSeconds(vtkIdType& points) {
    // The importer wraps the master array without copying; the 1 passed with the pointer stops VTK
    // from freeing it. The half-voxel origin puts samples at the centres the ball was computed
    // for.
    vtkNew<vtkImageImport> import;
    import->SetImportVoidPointer(const_cast<float*>(input().values.data()), 1);
    import->SetDataScalarTypeToFloat();
    import->SetNumberOfScalarComponents(1);
    import->SetDataExtent(0, kN - 1, 0, kN - 1, 0, kN - 1);
    import->SetWholeExtent(0, kN - 1, 0, kN - 1, 0, kN - 1);
    import->SetDataOrigin(kSpacing / 2, kSpacing / 2, kSpacing / 2);
    import->SetDataSpacing(kSpacing, kSpacing, kSpacing);
    import->Update();
    vtkNew<Iso> iso;
    iso->SetInputConnection(import->GetOutputPort());
    iso->ComputeNormalsOn();
    iso->SetValue(0, 1000.0);
    // The import has already been updated, so the clock covers the iso-surface and its normals
    // only.
    const auto t0 = Clock::now();
    iso->Update();
    const double s = seconds(t0, Clock::now());
    points = iso->GetOutput()->GetNumberOfPoints();
    return s;
}

void BM_GridToMesh(benchmark::State& state) {
    platform::LogCapture quiet;
    mx::MXVolumeContext context;
    mx::MXVolumeToolkit toolkit(context);
    double oursFe = 0, oursMc = 0, mc = 0, fe = 0;
    vtkIdType points = 0, mcPoints = 0, fePoints = 0;
    // Fills the grid before the loop, keeping its cost out of the measurements.
    input();
    for (auto _ : state) {
        toolkit.setUseFlyingEdges(true);
        float* grid = input().copy();
        // The clock starts after the copy, so duplicating the grid is not charged to our
        // extractor.
        auto t0 = Clock::now();
        auto mesh = toolkit.polydataFromVolumeData3(grid, input().bounds, input().spacing, 1000.0f, true);
        oursFe = seconds(t0, Clock::now());
        points = mesh->GetNumberOfPoints();
        toolkit.setUseFlyingEdges(false);
        grid = input().copy();
        t0 = Clock::now();
        mesh = toolkit.polydataFromVolumeData3(grid, input().bounds, input().spacing, 1000.0f, true);
        oursMc = seconds(t0, Clock::now());
        mc = plainVtkSeconds<vtkMarchingCubes>(mcPoints);
        fe = plainVtkSeconds<vtkFlyingEdges3D>(fePoints);
        // Only the Flying Edges run becomes the benchmark's reported time; the other three appear
        // as counters.
        state.SetIterationTime(oursFe);
    }
    state.counters["ours_flyingedges_s"] = oursFe;
    state.counters["ours_marchingcubes_s"] = oursMc;
    state.counters["vtk_marchingcubes_s"] = mc;
    state.counters["vtk_flyingedges_s"] = fe;
    // Both ratios divide by our Flying Edges time: 3 s against 1.5 s gives 2, and above 1 ours is
    // faster.
    state.counters["vtk_mc_over_ours"] = mc / oursFe;
    state.counters["vtk_fe_over_ours"] = fe / oursFe;
    state.counters["ours_Mvox_per_s"] = kVoxels / oursFe / 1e6;
    state.counters["vtk_mc_Mvox_per_s"] = kVoxels / mc / 1e6;
    state.counters["vtk_fe_Mvox_per_s"] = kVoxels / fe / 1e6;
    state.counters["points"] = double(points);
    state.counters["vtk_points"] = double(mcPoints);
}
// Manual time is needed for SetIterationTime to count.
BENCHMARK(BM_GridToMesh)->Name("GridToMesh_440cubed")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
