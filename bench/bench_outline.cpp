// The transverse-plane outlines of the 3D view on a dense model: a closed surface of about one
// million triangles (a tessellated ellipsoid the size of a dental arch, as dense as a scan of the
// sample's teeth) cut by the section planes of an arch curve that crosses it.
// - BM_OutlineCut: one section computed (the first showing of a section, and the background work
//   per section);
// - BM_OutlineCacheBuild: the cache of all 101 sections, as the background build computes it;
// - BM_OutlineCachedSection: one section shown from the cache (what scrolling along the arch costs
//   once the cache is built);
// - BM_OutlineSnapshot: the copy of the model the main thread hands to a build;
// - BM_PickOnDenseModel: one pick by ray, as the 3D view picks while it is not drawn (a drawn view
//   reads the depth it drew instead).
#include <benchmark/benchmark.h>

#include <vtkActor.h>
#include <vtkCellPicker.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>
#include <vtkSphereSource.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <QMap>

#include "plugin/services/MXPluginHub.h"
#include "plugin/view3d/MXModelOutlineCache.h"

namespace {

// About 1 million triangles: 710 x 710 sphere facets, stretched into a 60 x 50 x 20 mm ellipsoid.
vtkSmartPointer<vtkPolyData> denseModel() {
    static vtkSmartPointer<vtkPolyData> model = [] {
        auto sphere = vtkSmartPointer<vtkSphereSource>::New();
        sphere->SetRadius(1.0);
        sphere->SetThetaResolution(710);
        sphere->SetPhiResolution(710);
        auto transform = vtkSmartPointer<vtkTransform>::New();
        transform->Scale(30.0, 25.0, 10.0);
        auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
        filter->SetInputConnection(sphere->GetOutputPort());
        filter->SetTransform(transform);
        filter->Update();
        vtkSmartPointer<vtkPolyData> mesh = filter->GetOutput();
        return mesh;
    }();
    return model;
}

mx::MXSectionGeometry arch() {
    mx::MXSectionGeometry geometry;
    geometry.cutPath = N3BezierPath({N3Vector{-28, -5, 0}, N3Vector{-15, 15, 0}, N3Vector{0, 22, 0}, N3Vector{15, 15, 0}, N3Vector{28, -5, 0}});
    geometry.anglePath = geometry.cutPath;
    geometry.hasAngleCurve = true;
    return geometry;
}

void BM_OutlineCut(benchmark::State& state) {
    vtkSmartPointer<vtkPolyData> mesh = denseModel();
    const mx::MXSectionGeometry geometry = arch();
    state.counters["triangles"] = double(mesh->GetNumberOfCells());
    int k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(geometry.cut(mesh, float(k % 101) / 100.0f, 5));
        k += 37;
    }
}
BENCHMARK(BM_OutlineCut)->Unit(benchmark::kMillisecond);

void BM_OutlineCacheBuild(benchmark::State& state) {
    vtkSmartPointer<vtkPolyData> mesh = denseModel();
    const mx::MXSectionGeometry geometry = arch();
    for (auto _ : state) {
        QMap<QString, mx::MXOutlinePointSet> built;
        for (int k = 0; k <= 100; ++k) built.insert(mx::MXPluginHub::ftspKeyWithFtsp(float(k) / 100.0f), geometry.cut(mesh, float(k) / 100.0f, 5));
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_OutlineCacheBuild)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OutlineCachedSection(benchmark::State& state) {
    vtkSmartPointer<vtkPolyData> mesh = denseModel();
    const mx::MXSectionGeometry geometry = arch();
    QMap<QString, mx::MXOutlinePointSet> built;
    for (int k = 0; k <= 100; ++k) built.insert(mx::MXPluginHub::ftspKeyWithFtsp(float(k) / 100.0f), geometry.cut(mesh, float(k) / 100.0f, 5));
    int k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(built.value(mx::MXPluginHub::ftspKeyWithFtsp(float(k % 101) / 100.0f)));
        k += 37;
    }
}
BENCHMARK(BM_OutlineCachedSection)->Unit(benchmark::kMicrosecond);

// The main thread's share of a cache build: the snapshot of the model in patient space (its
// placement applied, a copy the build owns).
void BM_OutlineSnapshot(benchmark::State& state) {
    vtkSmartPointer<vtkPolyData> mesh = denseModel();
    auto placement = vtkSmartPointer<vtkTransform>::New();
    placement->Translate(1.0, 2.0, 3.0);
    for (auto _ : state) {
        auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
        filter->SetInputData(mesh);
        filter->SetTransform(placement);
        filter->Update();
        auto snapshot = vtkSmartPointer<vtkPolyData>::New();
        snapshot->DeepCopy(filter->GetOutput());
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_OutlineSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace

void BM_PickOnDenseModel(benchmark::State& state) {
    auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
    mapper->SetInputData(denseModel());
    auto actor = vtkSmartPointer<vtkActor>::New();
    actor->SetMapper(mapper);
    auto renderer = vtkSmartPointer<vtkRenderer>::New();
    renderer->AddActor(actor);
    auto window = vtkSmartPointer<vtkRenderWindow>::New();
    window->SetOffScreenRendering(1);
    window->SetSize(800, 600);
    window->AddRenderer(renderer);
    renderer->ResetCamera();
    auto picker = vtkSmartPointer<vtkCellPicker>::New();
    picker->SetTolerance(0.0005);
    int hits = 0, k = 0;
    for (auto _ : state) {
        // Points across the model's middle, as clicks on the visible surface.
        hits += picker->Pick(300.0 + (k % 200), 250.0 + (k % 100), 0.0, renderer);
        ++k;
    }
    state.counters["hit ratio"] = k ? double(hits) / k : 0.0;
}
BENCHMARK(BM_PickOnDenseModel)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
