#include "plugin/view3d/Picking.h"

#include <cmath>
#include <deque>

#include <vtkActor.h>
#include <vtkCellLocator.h>
#include <vtkCellPicker.h>
#include <vtkGenericCell.h>
#include <vtkPolyData.h>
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

// The cell locators of the last few meshes picks were tested against, newest first (main thread
// only). An entry serves only the very mesh it was built on (a weak reference: a mesh freed and
// another made at the same address is not it) in the state it was built from (its modification
// time); otherwise it is rebuilt.
struct LocatorEntry {
    vtkWeakPointer<vtkPolyData> mesh;
    vtkMTimeType builtFrom = 0;
    vtkSmartPointer<vtkCellLocator> locator;
};
constexpr size_t kCachedLocators = 4;
std::deque<LocatorEntry>& locatorCache() {
    static std::deque<LocatorEntry> cache;
    return cache;
}

vtkSmartPointer<vtkCellLocator> locatorFor(vtkPolyData* mesh) {
    if (!platform::Dispatch::isMainThread()) return newLocator(mesh);
    std::deque<LocatorEntry>& cache = locatorCache();
    const vtkMTimeType now = mesh->GetMTime();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->mesh.Get() != mesh) continue;
        if (it->builtFrom == now) {
            LocatorEntry hit = *it;
            cache.erase(it);
            cache.push_front(hit);
            return hit.locator;
        }
        cache.erase(it);
        break;
    }
    // Entries of freed meshes go first, then the oldest beyond the limit.
    std::erase_if(cache, [](const LocatorEntry& entry) { return !entry.mesh; });
    LocatorEntry made{mesh, now, newLocator(mesh)};
    cache.push_front(made);
    while (cache.size() > kCachedLocators) cache.pop_back();
    return made.locator;
}

}  // namespace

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
    auto* mapper = actor ? vtkPolyDataMapper::SafeDownCast(actor->GetMapper()) : nullptr;
    vtkPolyData* mesh = mapper ? vtkPolyData::SafeDownCast(mapper->GetInput()) : nullptr;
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
        // The drawn depth under the click: the surface the user sees.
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
