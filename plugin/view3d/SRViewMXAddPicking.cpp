// SRViewMXAdd: what a point picked on a surface becomes (the dispatcher of the plug-in's 3D tools)
// and the sphere markers of picked points.
#include <cmath>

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
#include <vtkWorldPointPicker.h>

#include <QVTKOpenGLNativeWidget.h>

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "platform/BoxedValues.h"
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

namespace mx {

using namespace view3d;

// ---- Receivers -------------------------------------------------------------------------------------

namespace {

// A function-local static is built at its first use, so a receiver can be registered during static
// initialisation whatever the order of the source files. There is one receiver for the whole
// process, shared by all views.
MXSRPickTargets::LandmarkReceiver& landmarks() {
    static MXSRPickTargets::LandmarkReceiver receiver;
    return receiver;
}

}  // namespace

bool SRViewMXAdd::mx_pointOnPolyData(const double p[3], vtkPolyData* mesh) {
    if (!mesh || mesh->GetNumberOfCells() == 0) return false;
    auto locator = vtkSmartPointer<vtkCellLocator>::New();
    locator->SetDataSet(mesh);
    locator->BuildLocator();
    double closest[3], distance2 = 0.0;
    // Stays -1 when the locator finds no cell. The check below needs it, since distance2 starts at
    // 0.0 and would otherwise pass as a hit.
    vtkIdType cell = -1;
    int sub = 0;
    locator->FindClosestPoint(p, closest, cell, sub, distance2);
    return cell >= 0 && distance2 < 2.0;
}

// Each link from the services to the mapper's mesh may be missing, and a break anywhere gives
// null, which mx_pointOnPolyData treats as not hit.
vtkSmartPointer<vtkPolyData> SRViewMXAdd::_polyDataFromImportedActor(int slot) const {
    MXModelServices* m = models();
    vtkActor* actor = m ? m->importedActorAtIndex(view_, slot) : nullptr;
    auto* mapper = actor ? vtkPolyDataMapper::SafeDownCast(actor->GetMapper()) : nullptr;
    vtkPolyData* mesh = mapper ? vtkPolyData::SafeDownCast(mapper->GetInput()) : nullptr;
    if (!mesh) return nullptr;
    auto transform = vtkSmartPointer<vtkTransform>::New();
    // The mapper holds the mesh in the model's own coordinates, while picked points are in world
    // coordinates. For an actor that is only moved by (10, 0, 0), the mesh point (0, 0, 0) must
    // become (10, 0, 0) before distances mean anything.
    transform->SetMatrix(actor->GetMatrix());
    auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    filter->SetInputData(mesh);
    filter->SetTransform(transform);
    filter->Update();
    auto world = vtkSmartPointer<vtkPolyData>::New();
    // The copy has its own arrays, so the caller can keep or change the result without touching
    // the filter's output or the displayed model.
    world->DeepCopy(filter->GetOutput());
    return world;
}

// Replaces the earlier receiver; there is no list of them. The getter below returns a reference to
// the same object, so a reference held by a caller sees the replacement.
void MXSRPickTargets::setLandmarkReceiver(LandmarkReceiver receiver) { landmarks() = std::move(receiver); }

const MXSRPickTargets::LandmarkReceiver& MXSRPickTargets::landmarkReceiver() { return landmarks(); }

// ---- The dispatcher ----------------------------------------------------------------------------------

void SRViewMXAdd::mx_throw3DPointOnSurface(double x, double y) {
    // The host's tool must be its 3D point tool, even for a plug-in tool: which plug-in tool is
    // meant is asked from the controller further down.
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
        // VTK measures the tolerance as a fraction of the render window's diagonal: with a
        // diagonal of 1000 pixels this is half a pixel.
        picker->SetTolerance(0.0005);
        picker->Pick(x, y, 0.0, renderer);
        picker->GetPickPosition(p);
    }
    SRController* controller = view_->controller();
    // Without a controller there is no plug-in tool to ask for, and -1 goes into the choice below.
    const long tool = controller ? SRControllerMXAdd(controller).mx_getMXCurrentTool() : -1;
    // Puts the point into the 3D view and, when there is a controller, into the 2D side as well,
    // which takes floats. It captures p by reference and so must not outlive this call.
    auto hostPoint = [this, controller, &p] {
        view_->add3DPoint(p[0], p[1], p[2]);
        if (controller) controller->add2DPoint(float(p[0]), float(p[1]), float(p[2]));
    };
    // The plain point tool has two meanings: in ICP mode the point is a candidate landmark, in
    // other modes an ordinary host point.
    if (tool == SRTool3DPoint) {
        if (state().mode == MXSRModeICP)
            _checkICP3DPoint(p);
        else
            hostPoint();
    } else if (const ToolHandlers* handlers = Tools::find(tool)) {
        // A plug-in tool: its feature takes the point (or drops it).
        if (handlers->pick) handlers->pick(view_, state().mode, p);
    } else {
        // A tool without registered handlers falls back to an ordinary host point. This differs
        // from a registered tool without a pick handler, which swallows the point.
        hostPoint();
    }
    view_->setNeedsDisplay(true);
}

// ---- Matching landmarks --------------------------------------------------------------------------------

void SRViewMXAdd::_checkICP3DPoint(const double p[3]) {
    MXModelServices* m = models();
    if (!m) return;
    const long icpMode = m->icpMode(view_);
    // Only mode 0 matches against the iso surface target, so only mode 0 needs it to exist.
    if (icpMode == 0 && !m->icpIsoTarget(view_)) {
        platform::logError(QStringLiteral("icpTarget is nil"));
        return;
    }
    const int g = indexOfImportedActorForDrillGuide();
    vtkSmartPointer<vtkPolyData> source, target;
    // Each mode names a pair of meshes, the moved source and the fixed target. Mode 0 counts only
    // while g is the study model slot; with another g it ends in the last branch and no landmark
    // is made.
    if (icpMode == 0 && g == MXImportedActorStudyModel) {
        source = _polyDataFromImportedActor(MXImportedActorStudyModel);
        target = m->icpIsoTarget(view_);
    } else if (icpMode == 1) {
        source = _polyDataFromImportedActor(MXImportedActorWaxUp);
        target = _polyDataFromImportedActor(MXImportedActorStudyModel);
    } else if (icpMode == 2) {
        source = _polyDataFromImportedActor(MXImportedActorBite);
        target = _polyDataFromImportedActor(g);
    } else if (icpMode == 3) {
        source = _polyDataFromImportedActor(MXImportedActorAntagonist);
        target = _polyDataFromImportedActor(MXImportedActorBite);
    } else {
        platform::logError(QStringLiteral("icpMode is undefined!"));
        return;
    }
    // The moved model is tested first: a point on both meshes is a source landmark.
    const bool onSource = mx_pointOnPolyData(p, source);
    // A point on neither mesh is dropped without a marker. The target is searched only when the
    // source was missed, which saves building a second locator.
    if (!onSource && !mx_pointOnPolyData(p, target)) return;
    // The list is local and only carries the one new marker to the receiver; it stays empty when
    // the host gave no actor.
    MXActorArray markers;
    mx_add3DPoint(p[0], p[1], p[2], view_->point3DDefaultRadius(), 0.0f, 0.4f, 1.0f, 1.0, markers);
    if (markers.isEmpty()) return;
    if (const MXSRPickTargets::LandmarkReceiver& receiver = MXSRPickTargets::landmarkReceiver())
        receiver(view_, p, onSource, markers.first());
}

// ---- Sphere markers -----------------------------------------------------------------------------------

void SRViewMXAdd::mx_add3DPoint(double x, double y, double z, float radius, float red, float green, float blue, double opacity,
                                MXActorArray& markers) {
    auto sphere = vtkSmartPointer<vtkSphereSource>::New();
    sphere->SetRadius(radius);
    sphere->SetCenter(x, y, z);
    // Only larger spheres get the finer facets: a radius of 2.0 keeps VTK's default resolution,
    // 2.5 gets 45 by 45.
    if (radius > 2.0f) {
        sphere->SetPhiResolution(45);
        sphere->SetThetaResolution(45);
    }
    // GetOutput does not run the source, so without this update the copy below would be empty.
    sphere->Update();
    // The actor comes from the host with the host's own sphere, which is replaced by the mesh
    // below. On null the list is left unchanged, and _checkICP3DPoint relies on that.
    vtkSmartPointer<vtkActor> actor = SRViewMXPolydata(view_).actorFromOsiriX();
    if (!actor) return;
    actor->GetProperty()->SetOpacity(opacity);
    actor->GetProperty()->SetColor(red, green, blue);
    actor->DragableOff();
    // The ray pick in mx_throw3DPointOnSurface skips unpickable actors and so passes through a
    // marker to the surface behind it. The pick by drawn depth does not look at this flag.
    actor->PickableOff();
    if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
        auto mesh = vtkSmartPointer<vtkPolyData>::New();
        mesh->DeepCopy(sphere->GetOutput());
        mapper->SetInputData(mesh);
        mapper->Update();
    }
    markers.append(actor);
}

}  // namespace mx
