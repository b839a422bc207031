// The extraction preview of one tooth as the worker computes it: the piece of a full-arch scan of
// about 300,000 triangles inside the tooth's bounds grown by 1 mm, decimated, then that piece minus
// the tooth (goal: at most 1 s for both). The scan is the open, scan-like horseshoe of the model
// boolean benchmark, sampled more finely; the tooth a closed ellipsoid of 9 x 10 x 11 mm sunk into
// the front crown. Counters: the scan's triangles, the clip's and the preview's triangles (0 would
// mean the tooth missed the scan). Beside it, the extraction itself on the same scan and tooth.
#include <benchmark/benchmark.h>

#include <vtkCellArray.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkSphereSource.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <cmath>

#include "plugin/teeth/logic/ExtractionMeshes.h"
#include "tests/support/plugin/ModelMeshes.h"

namespace {

vtkPolyData* scan() {
    static vtkSmartPointer<vtkPolyData> mesh = mxtest::archScan(1170, 130);
    return mesh;
}

// The tooth over the front of the arch (x = 0, y = 42 mm), its crown in the scan's crown.
vtkPolyData* tooth() {
    static vtkSmartPointer<vtkPolyData> mesh = [] {
        auto sphere = vtkSmartPointer<vtkSphereSource>::New();
        sphere->SetRadius(0.5);
        sphere->SetThetaResolution(48);
        sphere->SetPhiResolution(48);
        auto transform = vtkSmartPointer<vtkTransform>::New();
        transform->Translate(0.0, 42.0, 17.0);
        transform->Scale(9.0, 10.0, 11.0);
        auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
        filter->SetInputConnection(sphere->GetOutputPort());
        filter->SetTransform(transform);
        filter->Update();
        vtkSmartPointer<vtkPolyData> out = filter->GetOutput();
        return out;
    }();
    return mesh;
}

void BM_ExtractionPreview(benchmark::State& state) {
    scan();
    tooth();
    vtkSmartPointer<vtkPolyData> clip, cut;
    for (auto _ : state) {
        clip = mx::teeth::ExtractionMeshes::clipAroundTooth(scan(), tooth());
        cut = mx::teeth::ExtractionMeshes::cutTooth(clip, tooth(), false);
        benchmark::DoNotOptimize(cut.GetPointer());
    }
    state.counters["scan_triangles"] = double(scan()->GetNumberOfPolys());
    state.counters["clip_triangles"] = double(clip->GetNumberOfPolys());
    state.counters["preview_triangles"] = double(cut->GetNumberOfPolys());
}
BENCHMARK(BM_ExtractionPreview)->Unit(benchmark::kMillisecond)->Iterations(5);

// The two steps alone: the clip, and the cut from a clip made once.
void BM_ExtractionClip(benchmark::State& state) {
    scan();
    tooth();
    for (auto _ : state) benchmark::DoNotOptimize(mx::teeth::ExtractionMeshes::clipAroundTooth(scan(), tooth()).GetPointer());
}
BENCHMARK(BM_ExtractionClip)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExtractionCut(benchmark::State& state) {
    vtkSmartPointer<vtkPolyData> clip = mx::teeth::ExtractionMeshes::clipAroundTooth(scan(), tooth());
    for (auto _ : state) benchmark::DoNotOptimize(mx::teeth::ExtractionMeshes::cutTooth(clip, tooth(), false).GetPointer());
}
BENCHMARK(BM_ExtractionCut)->Unit(benchmark::kMillisecond)->Iterations(3);

// The extraction itself: the whole scan without the tooth (on the main thread, behind its wait
// window). Counter: the new model's triangles.
void BM_ExtractionModel(benchmark::State& state) {
    scan();
    tooth();
    vtkSmartPointer<vtkPolyData> model;
    for (auto _ : state) {
        model = mx::teeth::ExtractionMeshes::modelWithoutTooth(scan(), tooth(), false);
        benchmark::DoNotOptimize(model.GetPointer());
    }
    state.counters["model_triangles"] = double(model->GetNumberOfPolys());
}
BENCHMARK(BM_ExtractionModel)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
