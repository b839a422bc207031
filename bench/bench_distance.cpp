// The mesh distance filter on a modest mesh against a single-threaded brute force over every
// triangle, in the same run. Counters: both times, the speed-up, and the filter on one worker.
#include <benchmark/benchmark.h>
#include <vtkDataArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkSphereSource.h>
#include <vtkTriangle.h>
#include <vtkTriangleFilter.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "plugin/volume/MXVolumeParallel.h"
#include "plugin/volume/vtkMXDistancePolyDataFilter.h"

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

vtkSmartPointer<vtkPolyData> sphere(double x, double radius, int resolution) {
    vtkNew<vtkSphereSource> source;
    source->SetCenter(x, 0, 0);
    source->SetRadius(radius);
    source->SetThetaResolution(resolution);
    source->SetPhiResolution(resolution);
    vtkNew<vtkTriangleFilter> tri;
    tri->SetInputConnection(source->GetOutputPort());
    tri->Update();
    vtkSmartPointer<vtkPolyData> mesh = tri->GetOutput();
    return mesh;
}

double bruteForce(vtkPolyData* mesh, vtkPolyData* reference) {
    const auto t0 = Clock::now();
    vtkNew<vtkTriangle> triangle;
    double sum = 0;
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
        double p[3], closest[3], pcoords[3], weights[3], dist2;
        int subId;
        mesh->GetPoint(i, p);
        double best = std::numeric_limits<double>::infinity();
        for (vtkIdType c = 0; c < reference->GetNumberOfCells(); ++c) {
            vtkIdType n;
            const vtkIdType* ids;
            reference->GetCellPoints(c, n, ids);
            for (int k = 0; k < 3; ++k) triangle->GetPoints()->SetPoint(k, reference->GetPoint(ids[k]));
            triangle->EvaluatePosition(p, closest, subId, pcoords, dist2, weights);
            best = std::min(best, dist2);
        }
        sum += std::sqrt(best);
    }
    benchmark::DoNotOptimize(sum);
    return seconds(t0, Clock::now());
}

double filterSeconds(vtkPolyData* mesh, vtkPolyData* reference) {
    vtkNew<vtkMXDistancePolyDataFilter> filter;
    filter->SetInputData(0, mesh);
    filter->SetInputData(1, reference);
    filter->ComputeSecondDistanceOff();
    filter->ComputeCellCenterDistanceOff();
    const auto t0 = Clock::now();
    filter->Update();
    const double s = seconds(t0, Clock::now());
    benchmark::DoNotOptimize(filter->GetOutput()->GetPointData()->GetArray("Distance"));
    return s;
}

void BM_Distance(benchmark::State& state) {
    // About 2,500 points measured against about 13,000 triangles.
    vtkSmartPointer<vtkPolyData> mesh = sphere(0.5, 1.0, 50);
    vtkSmartPointer<vtkPolyData> reference = sphere(0.0, 2.0, 80);
    double ours = 0, oursOne = 0, brute = 0;
    for (auto _ : state) {
        mx::setVolumeThreadCount(0);
        ours = filterSeconds(mesh, reference);
        mx::setVolumeThreadCount(1);
        oursOne = filterSeconds(mesh, reference);
        mx::setVolumeThreadCount(0);
        brute = bruteForce(mesh, reference);
        state.SetIterationTime(ours);
    }
    state.counters["ours_s"] = ours;
    state.counters["ours_one_worker_s"] = oursOne;
    state.counters["bruteforce_1thread_s"] = brute;
    state.counters["speedup_vs_bruteforce"] = brute / ours;
    state.counters["points"] = double(mesh->GetNumberOfPoints());
    state.counters["triangles"] = double(reference->GetNumberOfCells());
}
BENCHMARK(BM_Distance)->Name("DistanceFilter_sphere")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
