// The model booleans on two full-arch scans: two horseshoe-shaped, open, scan-like meshes of about
// 60 x 50 x 21 mm (a crown surface with steep walls, open along its base, closed at the arch
// ends), the second moved by (1.5, 2.5, 1.2) mm, about 230,000 triangles each.
// - BM_BooleanUnion, BM_BooleanDifference: the volumetric union and difference at the automatic
//   spacing of this machine's voxel budget (goals: at most 60 s each, peak resident memory at most
//   12 GiB); counters: the result's triangles, open (boundary) edges, non-manifold edges and
//   shells, its volume (mm^3), and the process's peak resident memory so far (GiB).
// - BM_VTKBooleanUnion, BM_VTKBooleanDifference: VTK's mesh boolean
//   (vtkBooleanOperationPolyDataFilter) on the same meshes, for comparison (time, open edges).
// Not run by the tests.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <vtkBooleanOperationPolyDataFilter.h>
#include <vtkCellArray.h>
#include <vtkFeatureEdges.h>
#include <vtkMassProperties.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataConnectivityFilter.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>
#include <vtkTriangleFilter.h>

#include <cmath>
#include <cstdio>

#include "plugin/models/logic/MXModelBoolean.h"
#include "plugin/volume/MXVolumeContext.h"
#include "tests/support/plugin/MeshChecks.h"
#include "tests/support/plugin/ModelMeshes.h"

namespace {

using mxtest::shells;

vtkSmartPointer<vtkPolyData> moved(vtkPolyData* mesh, double dx, double dy, double dz) {
    auto transform = vtkSmartPointer<vtkTransform>::New();
    transform->Translate(dx, dy, dz);
    auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    filter->SetInputData(mesh);
    filter->SetTransform(transform);
    filter->Update();
    vtkSmartPointer<vtkPolyData> out = filter->GetOutput();
    return out;
}

vtkPolyData* scanA() {
    static vtkSmartPointer<vtkPolyData> mesh = mxtest::archScan();
    return mesh;
}

vtkPolyData* scanB() {
    static vtkSmartPointer<vtkPolyData> mesh = moved(scanA(), 1.5, 2.5, 1.2);
    return mesh;
}

// Edges of one triangle only (boundary) or of more than two (non-manifold).
vtkIdType edgesOfKind(vtkPolyData* mesh, bool boundary) {
    auto edges = vtkSmartPointer<vtkFeatureEdges>::New();
    edges->SetInputData(mesh);
    edges->SetBoundaryEdges(boundary);
    edges->SetNonManifoldEdges(!boundary);
    edges->FeatureEdgesOff();
    edges->ManifoldEdgesOff();
    edges->Update();
    return edges->GetOutput()->GetNumberOfCells();
}

double volume(vtkPolyData* mesh) {
    auto mass = vtkSmartPointer<vtkMassProperties>::New();
    mass->SetInputData(mesh);
    mass->Update();
    return mass->GetVolume();
}

double peakResidentGiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / (1024.0 * 1024.0);  // kilobytes on Linux
}

void report(benchmark::State& state, vtkPolyData* result) {
    state.counters["input_triangles"] = double(scanA()->GetNumberOfPolys());
    state.counters["triangles"] = result ? double(result->GetNumberOfPolys()) : -1;
    state.counters["open_edges"] = result ? double(edgesOfKind(result, true)) : -1;
    state.counters["nonmanifold_edges"] = result ? double(edgesOfKind(result, false)) : -1;
    state.counters["shells"] = result ? double(shells(result)) : -1;
    state.counters["volume_mm3"] = result ? volume(result) : -1;
    state.counters["peak_rss_GiB"] = peakResidentGiB();
}

void volumetric(benchmark::State& state, bool difference) {
    scanA();
    scanB();
    vtkSmartPointer<vtkPolyData> result;
    for (auto _ : state) {
        mx::MXVolumeContext context;  // this machine's budget
        context.alert = [](const std::string& title, const std::string& message) {
            std::fprintf(stderr, "alert: %s / %s\n", title.c_str(), message.c_str());
        };
        result = mx::MXModelBoolean::booleanBetweenPolyData(scanA(), scanB(), !difference, difference, false, false, context);
    }
    report(state, result);
}

void BM_BooleanUnion(benchmark::State& state) { volumetric(state, false); }
void BM_BooleanDifference(benchmark::State& state) { volumetric(state, true); }

void meshBoolean(benchmark::State& state, bool difference) {
    scanA();
    scanB();
    vtkSmartPointer<vtkPolyData> result;
    for (auto _ : state) {
        auto filter = vtkSmartPointer<vtkBooleanOperationPolyDataFilter>::New();
        if (difference)
            filter->SetOperationToDifference();
        else
            filter->SetOperationToUnion();
        filter->SetInputData(0, scanA());
        filter->SetInputData(1, scanB());
        filter->Update();
        result = filter->GetOutput();
    }
    report(state, result);
}

void BM_VTKBooleanUnion(benchmark::State& state) { meshBoolean(state, false); }
void BM_VTKBooleanDifference(benchmark::State& state) { meshBoolean(state, true); }

}  // namespace

BENCHMARK(BM_BooleanUnion)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_BooleanDifference)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_VTKBooleanUnion)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_VTKBooleanDifference)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_MAIN();
