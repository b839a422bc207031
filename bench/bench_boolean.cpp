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

namespace {

using mxtest::shells;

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
    static vtkSmartPointer<vtkPolyData> mesh = archScan();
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
