// view3d::SurfaceOpacity: the opacity of the surfaces, their clipped forms and the outline box.
#include "plugin/view3d/SurfaceOpacity.h"

#include <vtkActor.h>
#include <vtkProperty.h>

#include "host/surface/SRView.h"
#include "plugin/view3d/DisplayPanel.h"
#include "plugin/view3d/SRViewMXAddInternal.h"

namespace mx::view3d {

SurfaceOpacity::SurfaceOpacity(SRView* view) : view_(view) {}

namespace {

// A missing actor reads as 0.0, so callers cannot tell it from a fully transparent one. The
// property needs no check because VTK's GetProperty creates a default one when the actor has none.
double opacityOrZero(vtkActor* actor) { return actor ? actor->GetProperty()->GetOpacity() : 0.0; }

}  // namespace

double SurfaceOpacity::getIso0SurfaceOpacity() const { return opacityOrZero(view_->iso(0)); }

double SurfaceOpacity::getIso1SurfaceOpacity() const { return opacityOrZero(view_->iso(1)); }

// The clipped form is looked up through the model services, not on the view, so either the
// services or the actor may be missing; both cases give 0.
double SurfaceOpacity::getClippedIso0SurfaceOpacity() const {
    MXModelServices* m = models();
    return opacityOrZero(m ? m->clippedIsoSurfaceActor(view_, 0) : nullptr);
}

double SurfaceOpacity::getClippedIso1SurfaceOpacity() const {
    MXModelServices* m = models();
    return opacityOrZero(m ? m->clippedIsoSurfaceActor(view_, 1) : nullptr);
}

// Writes surface 0, the one getIso0SurfaceOpacity reads. VTK clamps the value to 0..1, so 1.4 is
// stored and read back as 1.0.
void SurfaceOpacity::setISOSurfaceOpacity(double opacity) {
    vtkActor* actor = view_->iso(0);
    // Without the actor nothing changed, so the panel reload and the redraw are skipped too.
    if (!actor) return;
    actor->GetProperty()->SetOpacity(opacity);
    // The reload follows the write, so a panel that reads the opacity again gets the new value.
    DisplayPanel(view_).reload();
    view_->setNeedsDisplay(true);
}

void SurfaceOpacity::setISO1SurfaceOpacity(double opacity) {
    vtkActor* actor = view_->iso(1);
    if (!actor) return;
    actor->GetProperty()->SetOpacity(opacity);
    DisplayPanel(view_).reload();
    view_->setNeedsDisplay(true);
}

void SurfaceOpacity::setClippedISOSurfaceOpacity(double opacity) {
    MXModelServices* m = models();
    vtkActor* actor = m ? m->clippedIsoSurfaceActor(view_, 0) : nullptr;
    if (!actor) return;
    actor->GetProperty()->SetOpacity(opacity);
    DisplayPanel(view_).reload();
    view_->setNeedsDisplay(true);
}

void SurfaceOpacity::setClippedISO1SurfaceOpacity(double opacity) {
    MXModelServices* m = models();
    vtkActor* actor = m ? m->clippedIsoSurfaceActor(view_, 1) : nullptr;
    if (!actor) return;
    actor->GetProperty()->SetOpacity(opacity);
    DisplayPanel(view_).reload();
    view_->setNeedsDisplay(true);
}

void SurfaceOpacity::mx_showOutlineRect() {
    if (vtkActor* outline = view_->outlineRect()) {
        outline->GetProperty()->SetOpacity(1.0);
        view_->setNeedsDisplay(true);
    }
}

// The actor stays in place with its opacity at 0. The earlier opacity is not remembered:
// mx_showOutlineRect puts back 1.0.
void SurfaceOpacity::mx_hideOutlineRect() {
    if (vtkActor* outline = view_->outlineRect()) {
        outline->GetProperty()->SetOpacity(0.0);
        view_->setNeedsDisplay(true);
    }
}

}  // namespace mx::view3d
