// The extraction preview of one tooth as the worker computes it: the piece of a full-arch scan of
// about 300,000 triangles inside the tooth's bounds grown by 1 mm, decimated, then that piece minus
// the tooth (goal: at most 1 s for both). The scan is the open, scan-like horseshoe of the model
// boolean benchmark, sampled more finely; the tooth a closed ellipsoid of 9 x 10 x 11 mm sunk into
// the front crown. Counters: the scan's triangles, the clip's and the preview's triangles (0 would
// mean the tooth missed the scan).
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

namespace {

constexpr double kPi = 3.14159265358979323846;

// A full-arch scan: samples along the arch (a half ellipse of 25 x 42 mm radii) and across its
// crown profile (steep walls from the base at z = 0 up to 16..21 mm with a bump per tooth).
vtkSmartPointer<vtkPolyData> archScan(int along = 900, int across = 130) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    auto triangles = vtkSmartPointer<vtkCellArray>::New();
    const double rx = 25.0, ry = 42.0, halfWidth = 5.0;
    for (int i = 0; i < along; ++i) {
        const double s = double(i) / (along - 1);
        const double theta = kPi * s;
        const double cx = rx * std::cos(theta), cy = ry * std::sin(theta);
        // The outward normal of the arch in the xy plane.
        double nx = std::cos(theta) / rx, ny = std::sin(theta) / ry;
        const double nl = std::hypot(nx, ny);
        nx /= nl;
        ny /= nl;
        const double height = 16.0 + 5.0 * std::pow(std::fabs(std::sin(7.0 * kPi * s)), 2.0);
        for (int j = 0; j < across; ++j) {
            const double u = kPi * double(j) / (across - 1);  // 0 outer base .. pi inner base
            const double c = std::cos(u), sn = std::sin(u);
            const double lateral = halfWidth * (c >= 0 ? 1 : -1) * std::pow(std::fabs(c), 0.6);
            const double z = height * std::pow(sn, 0.25);
            points->InsertNextPoint(cx + lateral * nx, cy + lateral * ny, z);
        }
    }
    auto id = [across](int i, int j) { return vtkIdType(i) * across + j; };
    for (int i = 0; i + 1 < along; ++i)
        for (int j = 0; j + 1 < across; ++j) {
            const vtkIdType t1[3] = {id(i, j), id(i + 1, j), id(i + 1, j + 1)};
            const vtkIdType t2[3] = {id(i, j), id(i + 1, j + 1), id(i, j + 1)};
            triangles->InsertNextCell(3, t1);
            triangles->InsertNextCell(3, t2);
        }
    // The arch ends closed by fans to the middle of their base.
    for (int end : {0, along - 1}) {
        double a[3], b[3];
        points->GetPoint(id(end, 0), a);
        points->GetPoint(id(end, across - 1), b);
        const vtkIdType centre = points->InsertNextPoint((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, 0.0);
        for (int j = 0; j + 1 < across; ++j) {
            const vtkIdType t[3] = {centre, id(end, end == 0 ? j + 1 : j), id(end, end == 0 ? j : j + 1)};
            triangles->InsertNextCell(3, t);
        }
    }
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(triangles);
    return mesh;
}

vtkPolyData* scan() {
    static vtkSmartPointer<vtkPolyData> mesh = archScan(1170, 130);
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
        cut = mx::teeth::ExtractionMeshes::cutTooth(clip, tooth());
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
    for (auto _ : state) benchmark::DoNotOptimize(mx::teeth::ExtractionMeshes::cutTooth(clip, tooth()).GetPointer());
}
BENCHMARK(BM_ExtractionCut)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
