// The undercut-free model of the jaw phantom's intra-oral scan as a tooth-supported working model,
// on one thread at the machine's real grid budget:
// - BM_UndercutFreeModel/quality:0: low quality (0.15 mm, vertex fill; goal: at most 3 s);
// - BM_UndercutFreeModel/quality:1: high quality (the finest spacing the budget allows, rasterised
//   fill; goal: at most 30 s).
// Log lines are captured (not printed) while the benchmarks run.
#include <benchmark/benchmark.h>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <optional>

#include "platform/Log.h"
#include "plugin/guide/logic/Undercuts.h"
#include "tests/support/plugin/PhantomScanMesh.h"
#include "tools/phantom/PhantomScan.h"

namespace {

using namespace mx;
using mx::guide::UndercutRequest;
using mx::guide::Undercuts;

const UndercutRequest& scanRequest() {
    static const UndercutRequest made = [] {
        UndercutRequest r;
        phantom::Parameters parameters;
        std::optional<phantom::Volume> volume = phantom::generate(parameters);
        const phantom::Geometry& g = volume->geometry;
        r.guideType = 1;
        r.maxillary = g.jaw == phantom::Jaw::Maxilla;
        r.mesh = mxtest::toPolyData(phantom::intraOralScan(g, phantom::ScanParameters{}));
        return r;
    }();
    return made;
}

void BM_UndercutFreeModel(benchmark::State& state) {
    UndercutRequest request = scanRequest();
    request.lowQuality = state.range(0) == 0;
    platform::LogCapture log;
    vtkIdType points = 0;
    for (auto _ : state) {
        MXVolumeContext context;
        Undercuts::Outcome outcome = Undercuts::Outcome::Failed;
        vtkSmartPointer<vtkPolyData> model = Undercuts::computeModel(request, context, {}, &outcome);
        points = model ? model->GetNumberOfPoints() : 0;
        log.clear();
    }
    state.counters["scan_points"] = double(request.mesh->GetNumberOfPoints());
    state.counters["model_points"] = double(points);
}
BENCHMARK(BM_UndercutFreeModel)->Arg(0)->Arg(1)->ArgName("quality")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    {
        platform::LogCapture quiet;
        scanRequest();  // the phantom and its scan before the clocks run
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
