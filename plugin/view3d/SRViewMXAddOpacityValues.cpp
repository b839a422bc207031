// SRViewMXAdd: the opacity values of the 3D view's own groups (the arch curve, the surfaces, the
// implants, the model slots, the outline box) and the view's preset number.
#include <QMap>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include <vtkActor.h>
#include <vtkCellArray.h>
#include <vtkFloatArray.h>
#include <vtkParametricFunctionSource.h>
#include <vtkParametricSpline.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkPolyLine.h>
#include <vtkProperty.h>
#include <vtkRegularPolygonSource.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>
#include <vtkTubeFilter.h>

#include "host/cpr/CPRCurvedPath.h"
#include "host/surface/SRView.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLog.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/view3d/MXSRDisplayWindowController.h"
#include "plugin/view3d/MXSRImplantActorHooks.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXAddInternal.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx {

using namespace view3d;

namespace {

// Null is accepted because the dictionary lookup in setCurvedPathActorsOpacity gives an empty
// pointer when no actor is kept under the key.
void setOpacityOf(vtkActor* actor, double opacity) {
    if (actor) actor->GetProperty()->SetOpacity(opacity);
}

}  // namespace

// ---- Opacities -------------------------------------------------------------------------------------

void SRViewMXAdd::setCurvedPathActorsOpacity(double opacity) {
    // The value is stored before any actor is touched, so it survives an opacity of 0, which
    // leaves no actor to read it from. getCurvedPathActorsOpacity reads this store and not an
    // actor.
    view3d::Opacity::store(QStringLiteral("curve"), opacity);
    // The arch actors are thrown away and built again on each call. With 0.5 they are deleted,
    // rendered and set to 0.5; with 0.0 they are only deleted, so zero means no actors at all
    // rather than invisible ones. The comparison is exact, and a value such as 0.001 still builds
    // them.
    view3d::PlanActors(view_).deleteCurvedPathActors();
    if (opacity != 0.0) {
        view3d::PlanActors(view_).renderCurvedPathActors();
        // The state is read after the rebuild, so the opacity goes to the actors that are now in
        // the dictionary and the node list.
        MXSRViewPlanState& s = state();
        if (s.actors) {
            setOpacityOf(s.actors->actorDictionary.value(QString::fromLatin1(MXSRCurvedPathActor)), opacity);
            for (const MXActorPtr& actor : s.actors->curvedPathNodeActors) setOpacityOf(actor, opacity);
        }
    }
    shouldUpdateDisplayWindowController();
    view_->setNeedsDisplay(true);
}

double SRViewMXAdd::getCurvedPathActorsOpacity() const { return view3d::Opacity::stored(QStringLiteral("curve")); }

double SRViewMXAdd::getImplantActorsOpacity() const { return view3d::Opacity::stored(QStringLiteral("implants")); }

double SRViewMXAdd::getImplantTubeActorsOpacity() const { return view3d::Opacity::stored(QStringLiteral("tubes")); }

namespace {

// An absent actor reads as 0.0, so a caller cannot tell a surface that does not exist from one
// that is fully transparent.
double opacityOrZero(vtkActor* actor) { return actor ? actor->GetProperty()->GetOpacity() : 0.0; }

}  // namespace

// The surface getters ask the live actor, unlike the curve, implant and tube getters above, which
// return the stored number.
double SRViewMXAdd::getIso0SurfaceOpacity() const { return opacityOrZero(view_->iso(0)); }

double SRViewMXAdd::getIso1SurfaceOpacity() const { return opacityOrZero(view_->iso(1)); }

double SRViewMXAdd::getClippedIso0SurfaceOpacity() const {
    MXModelServices* m = models();
    return opacityOrZero(m ? m->clippedIsoSurfaceActor(view_, 0) : nullptr);
}

double SRViewMXAdd::getClippedIso1SurfaceOpacity() const {
    MXModelServices* m = models();
    return opacityOrZero(m ? m->clippedIsoSurfaceActor(view_, 1) : nullptr);
}

// Without the surface the call ends early: the value is not kept for later, the panel is not
// refreshed and no redraw is requested. A surface built afterwards must be given its opacity
// again.
void SRViewMXAdd::setISOSurfaceOpacity(double opacity) {
    vtkActor* actor = view_->iso(0);
    if (!actor) return;
    actor->GetProperty()->SetOpacity(opacity);
    shouldUpdateDisplayWindowController();
    view_->setNeedsDisplay(true);
}

void SRViewMXAdd::setISO1SurfaceOpacity(double opacity) {
    vtkActor* actor = view_->iso(1);
    if (!actor) return;
    actor->GetProperty()->SetOpacity(opacity);
    shouldUpdateDisplayWindowController();
    view_->setNeedsDisplay(true);
}

// Missing model services and a missing clipped actor both end in the same early return, and the
// value is dropped as in setISOSurfaceOpacity.
void SRViewMXAdd::setClippedISOSurfaceOpacity(double opacity) {
    MXModelServices* m = models();
    vtkActor* actor = m ? m->clippedIsoSurfaceActor(view_, 0) : nullptr;
    if (!actor) return;
    actor->GetProperty()->SetOpacity(opacity);
    shouldUpdateDisplayWindowController();
    view_->setNeedsDisplay(true);
}

void SRViewMXAdd::setClippedISO1SurfaceOpacity(double opacity) {
    MXModelServices* m = models();
    vtkActor* actor = m ? m->clippedIsoSurfaceActor(view_, 1) : nullptr;
    if (!actor) return;
    actor->GetProperty()->SetOpacity(opacity);
    shouldUpdateDisplayWindowController();
    view_->setNeedsDisplay(true);
}

// The model slots' groups ("model0".."model6") keep and apply their values.
double SRViewMXAdd::getOpacityForImportedActorAtIndex(int slot) const {
    // Seven slots are valid, 0 to 6. Any other number reads as 0.0 and never becomes a group key;
    // slot 3 becomes "model3".
    if (slot < 0 || slot > 6) return 0.0;
    return Opacity::get(view_, QStringLiteral("model%1").arg(slot));
}

// Takes the same range as the getter, so slot 7 changes nothing. The key must be built exactly as
// in the getter, or the two would work on different groups.
void SRViewMXAdd::setOpacity(double opacity, int slot) {
    if (slot < 0 || slot > 6) return;
    Opacity::set(view_, QStringLiteral("model%1").arg(slot), opacity);
}

// The box is shown and hidden through its opacity alone: the actor stays where it is and its
// visibility flag is not touched. Without a box, nothing is redrawn.
void SRViewMXAdd::mx_showOutlineRect() {
    if (vtkActor* outline = view_->outlineRect()) {
        outline->GetProperty()->SetOpacity(1.0);
        view_->setNeedsDisplay(true);
    }
}

void SRViewMXAdd::mx_hideOutlineRect() {
    if (vtkActor* outline = view_->outlineRect()) {
        outline->GetProperty()->SetOpacity(0.0);
        view_->setNeedsDisplay(true);
    }
}

void SRViewMXAdd::setTransparencyPreset(int preset) {
    // The number is written before configure() runs, so a panel that asks for transparencyPreset()
    // meanwhile gets the new one. It is kept in the view's state even when there is no panel.
    state().transparencyPreset = preset;
    if (MXSRDisplayWindowController* panel = displayWindowController()) panel->configure();
}

int SRViewMXAdd::transparencyPreset() const { return state().transparencyPreset; }

}  // namespace mx

