/*
 * Carries a click with the guide tool to a new guide node. pickGuideNode makes a port for that one
 * pick, chooses the model or bone rule from the mode, and NodePicking then calls back into the
 * port for its tests and changes. The port holds nothing but the view pointer, so each answer
 * comes from the view's current guide, models and surfaces.
 */
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/GuideNodePicking.h"

#include <vtkActor.h>
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>

#include "host/surface/SRView.h"
#include "plugin/core/MXConstants.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuidePreview.h"
#include "plugin/guide/GuideQueries.h"
#include "plugin/guide/GuideUndo.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/Alerts.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/Picking.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx::guide {

ViewPickingPort::ViewPickingPort(SRView* view) : view_(view) {}

std::shared_ptr<MXDrillGuide> ViewPickingPort::guide() { return SRViewMXDrillGuide(view_).getDrillGuide(); }

vtkActor* ViewPickingPort::guideModel() const {
    MXModelServices* m = MXModelServices::shared();
    // Null without the services or with an empty slot; isOnActor then answers false, so callers
    // need no check of their own.
    return m ? m->importedActorAtIndex(view_, Queries::modelSlot(view_)) : nullptr;
}

bool ViewPickingPort::hasGuideModel() { return guideModel() != nullptr; }

bool ViewPickingPort::isOnGuideModel(const double p[3]) { return isOnActor(guideModel(), p); }

bool ViewPickingPort::hasBoneSurface() { return view_->iso(0) != nullptr; }

bool ViewPickingPort::isOnBoneSurface(const double p[3]) { return isOnActor(view_->iso(0), p); }

// False when there is nothing to test: no actor, no mapper, or an input that is not polydata.
bool ViewPickingPort::isOnActor(vtkActor* actor, const double p[3]) {
    auto* mapper = actor ? vtkPolyDataMapper::SafeDownCast(actor->GetMapper()) : nullptr;
    vtkPolyData* mesh = mapper ? vtkPolyData::SafeDownCast(mapper->GetInput()) : nullptr;
    if (!mesh) return false;
    // The point in the mesh's own frame: the inverse of the actor's placement (affine).
    auto inverse = vtkSmartPointer<vtkMatrix4x4>::New();
    vtkMatrix4x4::Invert(actor->GetMatrix(), inverse);
    // The fourth coordinate 1 makes the matrix's translation count: with an actor moved 10 mm
    // along x, a pick at x = 12 is tested at x = 2 of the mesh. An affine inverse leaves it 1, so
    // no division follows.
    const double world[4] = {p[0], p[1], p[2], 1.0};
    double local[4];
    inverse->MultiplyPoint(world, local);
    return view3d::Picking::mx_pointOnPolyData(local, mesh);
}

bool ViewPickingPort::allowsBuiltDrillGuideDeletion() { return SRViewMXDrillGuide(view_).allowsBuiltDrillGuideDeletion(); }

void ViewPickingPort::registerUndoDrillGuideChange() {
    Undo::registerDrillGuideChange();
}

// Goes through the opacity group, whose setter covers the built guide, the preview arch and the
// sleeve rings, and stores the value for later previews.
void ViewPickingPort::setDrillGuideActorOpacity(double opacity) { view3d::Opacity::set(view_, QStringLiteral("guide"), opacity); }

void ViewPickingPort::addNodeMarker(const double p[3]) {
    // Takes the node group's current opacity, so the new marker matches those already drawn.
    Actors(view_).addNode(p[0], p[1], p[2], view_->point3DDefaultRadius(), 0.0f, 1.0f, 0.0f,
                          view3d::Opacity::get(view_, QStringLiteral("guidePoints")));
}

void ViewPickingPort::selectNode() { Actors(view_).selectNode(); }

void ViewPickingPort::askJaw() {
    // The answer is dropped here because the preview reads the jaw itself, through
    // Queries::isMaxillary.
    if (MXModelServices* m = MXModelServices::shared()) (void)m->getIsMaxillary(view_);
}

// True asks for the preview; false would start the build.
void ViewPickingPort::generatePreview() { Preview(view_).generate(true); }

void ViewPickingPort::pickMissed() {
    view3d::Alerts::postUserNotification(
        QStringLiteral("No Drill Guide node was added: the point clicked is not on the surface the guide rests on."));
}

void pickGuideNode(SRView* view, long mode, const double p[3]) {
    ViewPickingPort port(view);
    // A node on a model, or on the bone (a mode of no guide type picks as on the bone).
    const GuideTypeRow* design = guideTypeOfMode(mode);
    // A mode without a row gives null, which must be tested before supportOf reads it.
    switch (design ? supportOf(*design) : MXDrillGuideSupport::Bone) {
    case MXDrillGuideSupport::Model: NodePicking::addToothSupported(port, p); break;
    case MXDrillGuideSupport::Bone: NodePicking::addBoneSupported(port, p); break;
    }
}

}  // namespace mx::guide
