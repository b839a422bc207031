// Landmark matching on the jaw phantom: the intra-oral scan (moved away by the scanner's transform)
// onto the CT's second iso-surface (1100, the full grid of the sample study's series).
// - BM_MatchLandmarkRegions: the run's fit (MXIterativeClosestPointTransform), 2200 iterations on
//   the regions of three landmarks on each side (boxes of 10 x 10 x 8 mm, the target's grown by
//   MXICPTargetRegionMargin; goal: at most 1 s);
// - BM_VTKICPWholeMeshes: VTK's own vtkIterativeClosestPointTransform with the same settings on
//   the whole scan and the whole iso-surface, for comparison; BM_MXICPWholeMeshes the run's fit on
//   the same.
#include <benchmark/benchmark.h>

#include <vtkCellArray.h>
#include <vtkIterativeClosestPointTransform.h>
#include <vtkLandmarkTransform.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <array>
#include <memory>

#include "host/imaging/IsoSurface.h"
#include "plugin/models/logic/MXIterativeClosestPointTransform.h"
#include "plugin/models/SRViewMXMatching.h"
#include "tests/support/host/ViewerFixtures.h"
#include "tests/support/plugin/PhantomScanMesh.h"
#include "tools/phantom/PhantomScan.h"

namespace {

using mxtest::toPolyData;

using namespace mx;

struct Scene {
    vtkSmartPointer<vtkPolyData> scan, iso, sourceRegions, targetRegions;
};

const Scene& scene() {
    static const Scene s = [] {
        Scene made;
        phantom::Parameters parameters;
        parameters.noiseSigma = 20.0;
        parameters.seed = 1;
        std::optional<phantom::Volume> volume = phantom::generate(parameters);
        std::shared_ptr<DCMPixList> pixList = viewerfx::phantomPixList(*volume);
        SurfaceVolume grid = IsoSurface::volumeFromPixList(*pixList);
        IsoSurfaceOptions options;
        options.level = 1100;
        made.iso = IsoSurface::extract(grid.image, options, grid.toPatient);
        const auto toScan = phantom::scanTransform();
        phantom::ScanMesh scan = phantom::intraOralScan(volume->geometry, phantom::ScanParameters{});
        phantom::transformScan(scan, toScan);
        made.scan = toPolyData(scan);
        MXLandmarkPositions sources, targets;
        for (int number : {47, 41, 37}) {
            const phantom::Point3 tip = volume->geometry.tooth(number)->crownTip;
            targets.append({tip.x, tip.y, tip.z});
            std::array<double, 3> s{};
            for (int i = 0; i < 3; ++i) s[size_t(i)] = toScan[size_t(i)][0] * tip.x + toScan[size_t(i)][1] * tip.y + toScan[size_t(i)][2] * tip.z + toScan[size_t(i)][3];
            sources.append(s);
        }
        made.sourceRegions = SRViewMXMatching::clipPolyDataFrom3DPointsForActor(made.scan, sources);
        made.targetRegions = SRViewMXMatching::clipPolyDataFrom3DPointsForActor(made.iso, targets, MXICPTargetRegionMargin);
        return made;
    }();
    return s;
}

void BM_MatchLandmarkRegions(benchmark::State& state) {
    const Scene& s = scene();
    for (auto _ : state) benchmark::DoNotOptimize(SRViewMXMatching::fitRegions(s.sourceRegions, s.targetRegions));
    state.counters["source_points"] = double(s.sourceRegions->GetNumberOfPoints());
    state.counters["target_points"] = double(s.targetRegions->GetNumberOfPoints());
}
BENCHMARK(BM_MatchLandmarkRegions)->Unit(benchmark::kMillisecond)->Iterations(3);

template <class Icp>
void BM_ICPWholeMeshes(benchmark::State& state) {
    const Scene& s = scene();
    for (auto _ : state) {
        auto icp = vtkSmartPointer<Icp>::New();
        icp->SetSource(s.scan);
        icp->SetTarget(s.iso);
        icp->GetLandmarkTransform()->SetModeToRigidBody();
        icp->SetMaximumNumberOfIterations(MXICPIterations);
        icp->SetMeanDistanceModeToAbsoluteValue();
        icp->SetMaximumNumberOfLandmarks(MXICPMaximumLandmarks);
        icp->StartByMatchingCentroidsOn();
        icp->Update();
        benchmark::DoNotOptimize(icp->GetMatrix());
    }
    state.counters["source_points"] = double(s.scan->GetNumberOfPoints());
    state.counters["target_points"] = double(s.iso->GetNumberOfPoints());
}
BENCHMARK_TEMPLATE(BM_ICPWholeMeshes, vtkIterativeClosestPointTransform)->Name("BM_VTKICPWholeMeshes")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(BM_ICPWholeMeshes, MXIterativeClosestPointTransform)->Name("BM_MXICPWholeMeshes")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
