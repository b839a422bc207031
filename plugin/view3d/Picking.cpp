#include "plugin/view3d/Picking.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <vtkActor.h>
#include <vtkCellArray.h>
#include <vtkCellLocator.h>
#include <vtkDataArray.h>
#include <vtkCellPicker.h>
#include <vtkGenericCell.h>
#include <vtkPolyData.h>
#include <vtkPoints.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>
#include <vtkWeakPointer.h>
#include <vtkWorldPointPicker.h>

#include <QVTKOpenGLNativeWidget.h>

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "platform/BoxedValues.h"
#include "platform/Dispatch.h"
#include "platform/Exceptions.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/view3d/MXSRPickTargets.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXAddInternal.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx::view3d {

Picking::Picking(SRView* view) : view_(view) {}

namespace {

vtkSmartPointer<vtkCellLocator> newLocator(vtkPolyData* mesh) {
    auto locator = vtkSmartPointer<vtkCellLocator>::New();
    locator->SetDataSet(mesh);
    locator->BuildLocator();
    return locator;
}

// A locator built on a worker for a mesh that has just arrived. The worker writes `locator` and
// then sets `done`; the main thread reads `locator` only once it has seen `done`.
struct LocatorBuild {
    std::atomic<bool> done{false};
    vtkSmartPointer<vtkCellLocator> locator;
};

// The cell locators of the last few meshes picks were tested against or that were prepared,
// newest first (main thread only). An entry serves only the very mesh it was built on (a weak
// reference: a mesh freed and another made at the same address is not it) in the state it was
// built from (its modification time); otherwise it is rebuilt. An entry may still wait for its
// worker (`build`).
struct LocatorEntry {
    vtkWeakPointer<vtkPolyData> mesh;
    vtkMTimeType builtFrom = 0;
    vtkSmartPointer<vtkCellLocator> locator;
    std::shared_ptr<LocatorBuild> build;
};
constexpr size_t kCachedLocators = 4;
std::deque<LocatorEntry>& locatorCache() {
    static std::deque<LocatorEntry> cache;
    return cache;
}

// The entry of `mesh` moved to the front; null when there is none.
LocatorEntry* cachedEntry(vtkPolyData* mesh) {
    std::deque<LocatorEntry>& cache = locatorCache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->mesh.Get() != mesh) continue;
        LocatorEntry entry = *it;
        cache.erase(it);
        cache.push_front(entry);
        return &cache.front();
    }
    return nullptr;
}

// A new entry for `mesh` at the front, in place of an older one of the same mesh; entries of
// freed meshes go first, then the oldest beyond the limit.
LocatorEntry& newEntry(vtkPolyData* mesh, vtkMTimeType now) {
    std::deque<LocatorEntry>& cache = locatorCache();
    std::erase_if(cache, [mesh](const LocatorEntry& entry) { return !entry.mesh || entry.mesh.Get() == mesh; });
    cache.push_front(LocatorEntry{mesh, now, nullptr, nullptr});
    while (cache.size() > kCachedLocators) cache.pop_back();
    return cache.front();
}

// The arrays a locator reads: the points, then the offsets and connectivity of the vertices,
// lines, polygons and strips (in vtkPolyData's cell order, so that cell ids stay the same).
std::vector<vtkDataArray*> geometryArrays(vtkPolyData* mesh) {
    std::vector<vtkDataArray*> arrays{mesh->GetPoints() ? mesh->GetPoints()->GetData() : nullptr};
    for (vtkCellArray* cells : {mesh->GetVerts(), mesh->GetLines(), mesh->GetPolys(), mesh->GetStrips()}) {
        arrays.push_back(cells ? cells->GetOffsetsArray() : nullptr);
        arrays.push_back(cells ? cells->GetConnectivityArray() : nullptr);
    }
    return arrays;
}

// A mesh of the copied arrays (in the order of geometryArrays); null when they do not make one.
vtkSmartPointer<vtkPolyData> meshOf(const std::vector<vtkSmartPointer<vtkDataArray>>& arrays) {
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetData(arrays[0]);
    mesh->SetPoints(points);
    std::array<vtkSmartPointer<vtkCellArray>, 4> cells;
    for (size_t k = 0; k < 4; ++k) {
        cells[k] = vtkSmartPointer<vtkCellArray>::New();
        if (arrays[1 + 2 * k] && !cells[k]->SetData(arrays[1 + 2 * k], arrays[2 + 2 * k])) return nullptr;
    }
    mesh->SetVerts(cells[0]);
    mesh->SetLines(cells[1]);
    mesh->SetPolys(cells[2]);
    mesh->SetStrips(cells[3]);
    return mesh;
}

// A preparation whose worker's part threw: told in the log; the entry keeps waiting for a build
// that never ends, so the pick builds its own locator.
void notPrepared(const std::string& error) {
    platform::logError(QStringLiteral("3D view : the point locator was not prepared: %1").arg(QString::fromStdString(error)));
}

// The main thread's part of a prepared locator once a worker has made room for the copy: the
// mesh's arrays copied into `blanks`, if the entry still waits for this build and its mesh is
// still there, unchanged since it was prepared; then the locator is built on a worker. Otherwise
// the build is given up (the next pick builds the locator).
void copyAndBuild(const std::shared_ptr<LocatorBuild>& build, const std::vector<vtkSmartPointer<vtkDataArray>>& blanks) {
    auto& cache = locatorCache();
    auto it = std::find_if(cache.begin(), cache.end(), [&](const LocatorEntry& e) { return e.build == build; });
    if (it == cache.end()) return;
    LocatorEntry* entry = &*it;
    vtkPolyData* mesh = entry->mesh.Get();
    auto giveUp = [entry] { entry->build.reset(); };
    if (!mesh || mesh->GetMTime() != entry->builtFrom) return giveUp();
    const std::vector<vtkDataArray*> arrays = geometryArrays(mesh);
    for (size_t k = 0; k < arrays.size(); ++k) {
        vtkDataArray* from = arrays[k];
        vtkDataArray* to = blanks[k];
        if (!from != !to) return giveUp();
        if (!from) continue;
        if (from->GetDataType() != to->GetDataType() || from->GetNumberOfComponents() != to->GetNumberOfComponents() ||
            from->GetNumberOfTuples() != to->GetNumberOfTuples() || !from->HasStandardMemoryLayout())
            return giveUp();
        const size_t bytes = size_t(from->GetNumberOfValues()) * size_t(from->GetDataTypeSize());
        if (bytes > 0) std::memcpy(to->GetVoidPointer(0), from->GetVoidPointer(0), bytes);
    }
    vtkSmartPointer<vtkPolyData> copy = meshOf(blanks);
    if (!copy) return giveUp();
    platform::Dispatch::globalAsync(
        [build, copy] {
            // Ends here when it throws: the build is not done, and the pick builds its own.
            vtkSmartPointer<vtkCellLocator> locator;
            const std::string error = platform::runCatching([&] {
                if (const auto& step = Picking::preparationStep()) step();
                locator = newLocator(copy);
            });
            if (!error.empty()) return notPrepared(error);
            build->locator = locator;
            build->done.store(true, std::memory_order_release);
        },
        platform::QueuePriority::Low);
}

vtkSmartPointer<vtkCellLocator> locatorFor(vtkPolyData* mesh) {
    if (!platform::Dispatch::isMainThread()) return newLocator(mesh);
    const vtkMTimeType now = mesh->GetMTime();
    LocatorEntry* entry = cachedEntry(mesh);
    if (entry && entry->builtFrom == now) {
        if (!entry->locator && entry->build && entry->build->done.load(std::memory_order_acquire))
            entry->locator = entry->build->locator;
        // A worker still building: the pick builds its own rather than wait for it.
        if (!entry->locator) entry->locator = newLocator(mesh);
        entry->build.reset();
        return entry->locator;
    }
    LocatorEntry& made = newEntry(mesh, now);
    made.locator = newLocator(mesh);
    return made.locator;
}

}  // namespace

void Picking::prepareLocator(vtkPolyData* mesh) {
    if (!platform::Dispatch::isMainThread() || !mesh || !mesh->GetPoints() || mesh->GetNumberOfCells() == 0) return;
    const vtkMTimeType now = mesh->GetMTime();
    if (LocatorEntry* entry = cachedEntry(mesh); entry && entry->builtFrom == now) return;
    // Empty arrays of the mesh's types and sizes; the memory of a large mesh takes long to be
    // given to the process, so a worker takes it (touching every page), and the main thread then
    // only copies the values, while nothing else can change them.
    struct Blank {
        vtkSmartPointer<vtkDataArray> array;
        vtkIdType tuples = 0;
    };
    std::vector<Blank> blanks;
    for (vtkDataArray* from : geometryArrays(mesh)) {
        if (from && !from->HasStandardMemoryLayout()) return;  // the pick builds the locator
        Blank blank;
        if (from) {
            blank.array = vtk::TakeSmartPointer(from->NewInstance());
            blank.array->SetNumberOfComponents(from->GetNumberOfComponents());
            blank.tuples = from->GetNumberOfTuples();
        }
        blanks.push_back(blank);
    }
    LocatorEntry& entry = newEntry(mesh, now);
    entry.build = std::make_shared<LocatorBuild>();
    platform::Dispatch::globalAsync(
        [build = entry.build, blanks = std::move(blanks)] {
            std::vector<vtkSmartPointer<vtkDataArray>> arrays;
            // Ends here when it throws (the memory is not there): the pick builds its own locator.
            const std::string error = platform::runCatching([&] {
                if (const auto& step = preparationStep()) step();
                for (const Blank& blank : blanks) {
                    if (blank.array) {
                        blank.array->SetNumberOfTuples(blank.tuples);
                        if (blank.array->GetNumberOfTuples() != blank.tuples) throw std::bad_alloc();
                        const size_t bytes = size_t(blank.array->GetNumberOfValues()) * size_t(blank.array->GetDataTypeSize());
                        if (bytes > 0) std::memset(blank.array->GetVoidPointer(0), 0, bytes);
                    }
                    arrays.push_back(blank.array);
                }
            });
            if (!error.empty()) return notPrepared(error);
            platform::Dispatch::mainAsync([build, arrays = std::move(arrays)] { copyAndBuild(build, arrays); });
        },
        platform::QueuePriority::Low);
}

std::function<void()>& Picking::preparationStep() {
    static std::function<void()> step;
    return step;
}

bool Picking::hasReadyLocator(vtkPolyData* mesh) {
    if (!platform::Dispatch::isMainThread() || !mesh) return false;
    for (const LocatorEntry& entry : locatorCache()) {
        if (entry.mesh.Get() != mesh) continue;
        return entry.builtFrom == mesh->GetMTime() &&
               (entry.locator || (entry.build && entry.build->done.load(std::memory_order_acquire)));
    }
    return false;
}

bool Picking::mx_pointOnPolyData(const double p[3], vtkPolyData* mesh) {
    if (!mesh || mesh->GetNumberOfCells() == 0) return false;
    const vtkSmartPointer<vtkCellLocator> locator = locatorFor(mesh);
    double closest[3], distance2 = 0.0;
    vtkIdType cell = -1;
    int sub = 0;
    locator->FindClosestPoint(p, closest, cell, sub, distance2);
    return cell >= 0 && distance2 < 2.0;
}

vtkSmartPointer<vtkPolyData> Picking::polyDataFromImportedActor(int slot) const {
    MXModelServices* m = models();
    vtkActor* actor = m ? m->importedActorAtIndex(view_, slot) : nullptr;
    // The slot's record's mesh, where its actor shows it.
    vtkPolyData* mesh = actor ? m->modelMeshAtIndex(view_, slot) : nullptr;
    if (!mesh) return nullptr;
    auto transform = vtkSmartPointer<vtkTransform>::New();
    transform->SetMatrix(actor->GetMatrix());
    auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    filter->SetInputData(mesh);
    filter->SetTransform(transform);
    filter->Update();
    auto world = vtkSmartPointer<vtkPolyData>::New();
    world->DeepCopy(filter->GetOutput());
    return world;
}

// ---- The dispatcher ----------------------------------------------------------------------------------

void Picking::throw3DPointOnSurface(double x, double y) {
    if (view_->currentTool() != SRTool3DPoint) return;
    vtkRenderer* renderer = view_->aRenderer();
    if (!renderer) return;
    double p[3] = {0.0, 0.0, 0.0};
    if (view_->isVisible() && view_->vtkWidget() && view_->vtkWidget()->isValid()) {
        // The drawn depth under the click: the surface the user sees. The picture is drawn first:
        // one still to be drawn since the scene changed (a busy machine draws late) would hold the
        // depth of a scene that is no more.
        view_->display();
        auto picker = vtkSmartPointer<vtkWorldPointPicker>::New();
        picker->Pick(x, y, 0.0, renderer);
        picker->GetPickPosition(p);
    } else {
        // A view that is not drawn has no depth to read: the surfaces are hit by ray.
        auto picker = vtkSmartPointer<vtkCellPicker>::New();
        picker->SetTolerance(0.0005);
        picker->Pick(x, y, 0.0, renderer);
        picker->GetPickPosition(p);
    }
    SRController* controller = view_->controller();
    const long tool = controller ? SRControllerMXAdd(controller).mx_getMXCurrentTool() : -1;
    auto hostPoint = [this, controller, &p] {
        view_->add3DPoint(p[0], p[1], p[2]);
        if (controller) controller->add2DPoint(float(p[0]), float(p[1]), float(p[2]));
    };
    if (tool == SRTool3DPoint) {
        // A mode that takes the host tool's points (the matching's landmarks), else a host point.
        if (const MXSRPickTargets::HostPointReceiver* receiver = MXSRPickTargets::hostPointReceiver(MXSRViewPlanState::forView(view_).mode))
            (*receiver)(view_, p);
        else
            hostPoint();
    } else if (const ToolHandlers* handlers = Tools::find(tool)) {
        // A plug-in tool: its feature takes the point (or drops it).
        if (handlers->pick) handlers->pick(view_, MXSRViewPlanState::forView(view_).mode, p);
    } else {
        hostPoint();
    }
    view_->setNeedsDisplay(true);
}

// ---- Sphere markers -----------------------------------------------------------------------------------

void Picking::mx_add3DPoint(double x, double y, double z, float radius, float red, float green, float blue, double opacity,
                            MXActorArray& markers) {
    auto sphere = vtkSmartPointer<vtkSphereSource>::New();
    sphere->SetRadius(radius);
    sphere->SetCenter(x, y, z);
    if (radius > 2.0f) {
        sphere->SetPhiResolution(45);
        sphere->SetThetaResolution(45);
    }
    sphere->Update();
    vtkSmartPointer<vtkActor> actor = SRViewMXPolydata(view_).actorFromOsiriX();
    if (!actor) return;
    actor->GetProperty()->SetOpacity(opacity);
    actor->GetProperty()->SetColor(red, green, blue);
    actor->DragableOff();
    actor->PickableOff();
    if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
        auto mesh = vtkSmartPointer<vtkPolyData>::New();
        mesh->DeepCopy(sphere->GetOutput());
        mapper->SetInputData(mesh);
        mapper->Update();
    }
    markers.append(actor);
}

}  // namespace mx::view3d
