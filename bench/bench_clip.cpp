// The clipping plane's preview on a surface of about one million triangles (a finely tessellated
// sphere, radius 30 mm, with point normals as the host's iso-surfaces have them), cut by a plane
// tilted 15 degrees through a point 5 mm above its centre:
// - BM_ClipPreview: what one preview costs: the copy of the surface taken on the main thread, its
//   transform into world coordinates (when its actor is moved) and the plane clip (the goal: 0.3 s
//   at most);
// - BM_SurfaceCopy: the main thread's part of it (the copy);
// - BM_PlaneClip and BM_VTKClipPolyData: the plane clip alone, ours and VTK's clip filter with the
//   same implicit plane, on the same world mesh;
// - BM_CappedClip: the clipped part closed by its cap (built with the clip that ends a drag).
#include <benchmark/benchmark.h>

#include <vtkClipPolyData.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkPlane.h>
#include <vtkPolyData.h>
#include <vtkPolyDataNormals.h>
#include <vtkSmartPointer.h>
#include <vtkSphereSource.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include "plugin/models/logic/MXPlaneClipper.h"

namespace {

// The surface: a sphere of 710 x 706 facets (about 1,000,000 triangles) with point normals.
vtkPolyData* surface() {
    static vtkSmartPointer<vtkPolyData> mesh = [] {
        vtkNew<vtkSphereSource> sphere;
        sphere->SetRadius(30.0);
        sphere->SetThetaResolution(710);
        sphere->SetPhiResolution(706);
        vtkNew<vtkPolyDataNormals> normals;
        normals->SetInputConnection(sphere->GetOutputPort());
        normals->SplittingOff();
        normals->Update();
        vtkSmartPointer<vtkPolyData> out = normals->GetOutput();
        return out;
    }();
    return mesh;
}

// The plane: through (0, 0, 5), turned 15 degrees about x about that point (the view's plane
// follows its actor through the inverse of the actor's matrix).
vtkSmartPointer<vtkPlane> plane() {
    auto p = vtkSmartPointer<vtkPlane>::New();
    p->SetOrigin(0.0, 0.0, 5.0);
    p->SetNormal(0.0, 0.0, 1.0);
    vtkNew<vtkTransform> actor;
    actor->Translate(0.0, 0.0, 5.0);
    actor->RotateX(15.0);
    actor->Translate(0.0, 0.0, -5.0);
    actor->Inverse();
    p->SetTransform(actor);
    return p;
}

// The surface's actor matrix: a small turn and shift (the host's surfaces have identity, the copy
// is transformed all the same).
vtkSmartPointer<vtkMatrix4x4> actorMatrix() {
    vtkNew<vtkTransform> t;
    t->Translate(0.5, -0.25, 1.0);
    t->RotateZ(3.0);
    auto m = vtkSmartPointer<vtkMatrix4x4>::New();
    m->DeepCopy(t->GetMatrix());
    return m;
}

vtkSmartPointer<vtkPolyData> worldMesh(vtkPolyData* mesh, vtkMatrix4x4* matrix) {
    vtkNew<vtkTransform> transform;
    transform->SetMatrix(matrix);
    vtkNew<vtkTransformPolyDataFilter> world;
    world->SetInputData(mesh);
    world->SetTransform(transform);
    world->Update();
    return world->GetOutput();
}

// Argument 1: the surface's actor is moved (its copy is transformed), 0: it is not (the copy is
// the world mesh, as for the host's surfaces).
void BM_ClipPreview(benchmark::State& state) {
    vtkPolyData* mesh = surface();
    const bool moved = state.range(0) != 0;
    vtkSmartPointer<vtkMatrix4x4> matrix = actorMatrix();
    const mx::MXPlaneFunction f = mx::MXPlaneClipper::functionOfPlane(plane());
    vtkIdType triangles = 0;
    for (auto _ : state) {
        auto copy = vtkSmartPointer<vtkPolyData>::New();
        copy->DeepCopy(mesh);
        vtkSmartPointer<vtkPolyData> world = moved ? worldMesh(copy, matrix) : copy;
        triangles = mx::MXPlaneClipper::clip(world, f, true)->GetNumberOfPolys();
    }
    state.counters["triangles_in"] = double(mesh->GetNumberOfPolys());
    state.counters["triangles_out"] = double(triangles);
}
BENCHMARK(BM_ClipPreview)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

// The main thread's part of a preview: the copy of the surface's mesh.
void BM_SurfaceCopy(benchmark::State& state) {
    vtkPolyData* mesh = surface();
    for (auto _ : state) {
        auto copy = vtkSmartPointer<vtkPolyData>::New();
        copy->DeepCopy(mesh);
        benchmark::DoNotOptimize(copy.Get());
    }
}
BENCHMARK(BM_SurfaceCopy)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlaneClip(benchmark::State& state) {
    vtkSmartPointer<vtkPolyData> world = worldMesh(surface(), actorMatrix());
    const mx::MXPlaneFunction f = mx::MXPlaneClipper::functionOfPlane(plane());
    vtkIdType triangles = 0;
    for (auto _ : state) triangles = mx::MXPlaneClipper::clip(world, f, true)->GetNumberOfPolys();
    state.counters["triangles_out"] = double(triangles);
}
BENCHMARK(BM_PlaneClip)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_VTKClipPolyData(benchmark::State& state) {
    vtkSmartPointer<vtkPolyData> world = worldMesh(surface(), actorMatrix());
    vtkSmartPointer<vtkPlane> p = plane();
    vtkIdType triangles = 0;
    for (auto _ : state) {
        vtkNew<vtkClipPolyData> clip;
        clip->SetInputData(world);
        clip->SetClipFunction(p);
        clip->SetInsideOut(true);
        clip->Update();
        triangles = clip->GetOutput()->GetNumberOfPolys();
    }
    state.counters["triangles_out"] = double(triangles);
}
BENCHMARK(BM_VTKClipPolyData)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CappedClip(benchmark::State& state) {
    vtkSmartPointer<vtkPolyData> world = worldMesh(surface(), actorMatrix());
    const mx::MXPlaneFunction f = mx::MXPlaneClipper::functionOfPlane(plane());
    vtkSmartPointer<vtkPolyData> clipped = mx::MXPlaneClipper::clip(world, f, true);
    vtkIdType triangles = 0;
    for (auto _ : state) triangles = mx::MXPlaneClipper::cappedClip(clipped, world, f, true)->GetNumberOfPolys();
    state.counters["triangles_out"] = double(triangles);
}
BENCHMARK(BM_CappedClip)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
