// The calibration guide at the requested 0.03 mm grid (or the finest spacing this machine's voxel
// budget allows, when coarser) on one thread: the block, its five holes and two pockets
// rasterised, and the mesh extracted (goals: at most 20 s, peak resident memory at most 6 GiB).
// Counters: the spacing in use (mm), the mesh's points, and the process's peak resident memory so
// far (GiB). Log lines are captured (not printed) while the benchmark runs.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <vtkPolyData.h>

#include "platform/Log.h"
#include "plugin/guide/logic/CalibrationGuide.h"
#include "plugin/volume/MXVolumeContext.h"

namespace {

using mx::MXVolumeContext;
using mx::guide::CalibrationBuild;
using mx::guide::CalibrationGuide;

double peakResidentGiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / (1024.0 * 1024.0);  // kilobytes on Linux
}

void BM_CalibrationGuide(benchmark::State& state) {
    platform::LogCapture log;
    CalibrationBuild built;
    for (auto _ : state) {
        MXVolumeContext context;
        built = CalibrationGuide::build(2.5, context);
        if (built.outcome != CalibrationBuild::Outcome::Made) state.SkipWithError("the calibration guide was not built");
        log.clear();
    }
    state.counters["spacing_mm"] = built.spacing[0];
    state.counters["mesh_points"] = built.mesh ? double(built.mesh->GetNumberOfPoints()) : 0.0;
    state.counters["peak_rss_GiB"] = peakResidentGiB();
}
BENCHMARK(BM_CalibrationGuide)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
