// The mesh distance filter against plain VTK on the same meshes in the same run: vtkDistancePolyDataFilter
// (the class ours is derived from, same settings: signed point distances, no cell centres, no
// second output), and a single-threaded brute force over every triangle as the exact reference.
// Counters: the times, the speed-ups, the largest difference to VTK's distances, and ours on one
// worker.
#include <benchmark/benchmark.h>
#include <vtkDataArray.h>
#include <vtkDistancePolyDataFilter.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "plugin/volume/MXVolumeParallel.h"
#include "plugin/volume/vtkMXDistancePolyDataFilter.h"
#include "tests/support/volume/FilterFixtures.h"

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double bruteForceSeconds(vtkPolyData* mesh, vtkPolyData* reference) {
    const auto t0 = Clock::now();
    double sum = 0;
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
        double p[3];
        mesh->GetPoint(i, p);
        sum += mx::test::bruteForceDistance(reference, p);
    }
    benchmark::DoNotOptimize(sum);
    return seconds(t0, Clock::now());
}

// Runs a distance filter with the settings both classes share; answers its time and keeps its
// point distances in `out`.
template <typename Filter>
double filterSeconds(vtkPolyData* mesh, vtkPolyData* reference, vtkSmartPointer<vtkDataArray>& out) {
    vtkNew<Filter> filter;
    filter->SetInputData(0, mesh);
    filter->SetInputData(1, reference);
    filter->ComputeSecondDistanceOff();
    filter->ComputeCellCenterDistanceOff();
    const auto t0 = Clock::now();
    filter->Update();
    const double s = seconds(t0, Clock::now());
    out = filter->GetOutput()->GetPointData()->GetArray("Distance");
    return s;
}

double largestDifference(vtkDataArray* a, vtkDataArray* b) {
    double d = 0;
    for (vtkIdType i = 0; i < a->GetNumberOfTuples(); ++i)
        d = std::max(d, std::fabs(a->GetComponent(i, 0) - b->GetComponent(i, 0)));
    return d;
}

void BM_Distance(benchmark::State& state) {
    // About 2,500 points measured against about 13,000 triangles.
    vtkSmartPointer<vtkPolyData> mesh = mx::test::sphereMesh({0.5, 0.0, 0.0}, 1.0, 50);
    vtkSmartPointer<vtkPolyData> reference = mx::test::sphereMesh({0.0, 0.0, 0.0}, 2.0, 80);
    double ours = 0, oursOne = 0, vtk = 0, brute = 0, difference = 0;
    for (auto _ : state) {
        vtkSmartPointer<vtkDataArray> ourDistances, vtkDistances;
        mx::setVolumeThreadCount(0);
        ours = filterSeconds<vtkMXDistancePolyDataFilter>(mesh, reference, ourDistances);
        mx::setVolumeThreadCount(1);
        oursOne = filterSeconds<vtkMXDistancePolyDataFilter>(mesh, reference, ourDistances);
        mx::setVolumeThreadCount(0);
        vtk = filterSeconds<vtkDistancePolyDataFilter>(mesh, reference, vtkDistances);
        difference = largestDifference(ourDistances, vtkDistances);
        brute = bruteForceSeconds(mesh, reference);
        state.SetIterationTime(ours);
    }
    state.counters["ours_s"] = ours;
    state.counters["ours_one_worker_s"] = oursOne;
    state.counters["vtk_s"] = vtk;
    state.counters["speedup_vs_vtk"] = vtk / ours;
    state.counters["max_diff_vs_vtk"] = difference;
    state.counters["bruteforce_1thread_s"] = brute;
    state.counters["speedup_vs_bruteforce"] = brute / ours;
    state.counters["points"] = double(mesh->GetNumberOfPoints());
    state.counters["triangles"] = double(reference->GetNumberOfCells());
}
BENCHMARK(BM_Distance)->Name("DistanceFilter_sphere")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
