// The hub's side of the transverse-plane outlines: what the 3D view gives (the contours of the
// implants and models through the current section, the models' opacities, the actor of the section
// plane) handed to cpr::SectionOutlines and cpr::SectionPlane.
#include <QList>
#include <QPointF>

#include "host/cpr/CPRCurvedPath.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "plugin/core/MXConstants.h"
#include "plugin/cpr/SectionOutlines.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SectionCuts.h"
#include "plugin/view3d/PlanActors.h"

namespace mx {

using cpr::SectionOutlines;

// ---- The plane of the current section ------------------------------------------------------------

void MaxillonPluginFilter::render3DTspPlane() {
    // Adds the test for the controller that _render3DTspPlane does not make itself; that one
    // checks only the view.
    if (srController_) _render3DTspPlane();
}

void MaxillonPluginFilter::_render3DTspPlane() {
    SRView* srView = getSRView();
    if (!srView) return;
    double origin[3], p1[3], p2[3];
    float tsp = 0.0f;
    // On success this fills the three corners and the section position. On failure they must not
    // be used, and the method ends with the plane's actor left as it was.
    if (!cpr::SectionPlane::corners(*this, origin, p1, p2, &tsp)) return;
    view3d::PlanActors(srView).renderTspPlaneActorWithOrigin(origin, p1, p2, tsp);
}

double MaxillonPluginFilter::angleBetweenTspPlaneAndYAxisAtTsp(float tsp) const {
    // Needs no 3D view, since the angle is computed from the curve and the given position alone.
    return view3d::PlanActors::angleBetweenTspPlaneAndYAxisAtTsp(curvedPath(), tsp);
}

// ---- Outlines on the transverse view -----------------------------------------------------------------

void MaxillonPluginFilter::_displayTransverseViewModelOutlines() {
    // Each slot is handled on its own, so a slot without an outline does not stop the others.
    for (int slot = 0; slot < 4; ++slot) displayTransverseViewOutlineForModelAtIndex(slot);
}

// Draws the outline of one model at the current section from the cached cut. The unique variant
// below differs only in asking for the cut without that cache.
void MaxillonPluginFilter::displayTransverseViewOutlineForModelAtIndex(int slot) {
    SRView* view = getSRView();
    CPRCurvedPath* curve = curvedPath();
    // Slots run from 0 to 3; anything else is ignored before it can reach the cuts or
    // modelComment.
    if (!srController_ || !view || !curve || slot < 0 || slot > 3) return;
    const std::optional<QList<QList<QPointF>>> points = view3d::SectionCuts(view).cachedOutlinePointsAtTsp(curve->transverseSectionPosition(), slot);
    // No result is passed on as a null pointer, which stays distinct from a result with an empty
    // list. The comment ties the regions to their slot, and the ICP outline is later removed by
    // that same comment.
    _displayTransverseViewROIOutlineForPoints(points ? &*points : nullptr, SectionOutlines::modelComment(slot));
}

// Used for the model being matched: its position changes during matching, so the cut is taken anew
// instead of from the cache.
void MaxillonPluginFilter::displayTransverseViewUniqueOutlineForModelAtIndex(int slot) {
    SRView* view = getSRView();
    CPRCurvedPath* curve = curvedPath();
    if (!srController_ || !view || !curve || slot < 0 || slot > 3) return;
    const std::optional<QList<QList<QPointF>>> points = view3d::SectionCuts(view).outlinePointsAtTsp(curve->transverseSectionPosition(), slot);
    _displayTransverseViewROIOutlineForPoints(points ? &*points : nullptr, SectionOutlines::modelComment(slot));
}

void MaxillonPluginFilter::displayTransverseViewICPModelUniqueOutline() {
    SRView* view = getSRView();
    if (!srController_ || !view) return;
    SRViewMXAdd add(view);
    // Outside the matching mode no model is being moved by it, and the outlines are left alone.
    if (add.mx_getMode() != MXSRModeICP) return;
    MXModelServices* m = MXModelServices::shared();
    vtkActor* moved = add._importedActorForICP();
    // Finds the slot of the moved model by comparing actors, for slots 0 and 1 only. The test of
    // moved comes before the comparison so that a null actor cannot match an empty slot.
    for (int slot = 0; slot <= 1; ++slot)
        if (m && moved && m->importedActorAtIndex(view, slot) == moved) displayTransverseViewUniqueOutlineForModelAtIndex(slot);
}

// Removes the outline of the model being matched. The mode is not asked for here, unlike in the
// display method, so the outline can be removed after the matching mode has ended, as long as the
// actor is still known.
void MaxillonPluginFilter::deleteTransverseViewICPModelOutline() {
    SRView* view = getSRView();
    SectionOutlines outlines(*this);
    CPRTransverseView* transverse = outlines.middleTransverse();
    if (!view || !transverse) return;
    MXModelServices* m = MXModelServices::shared();
    vtkActor* moved = SRViewMXAdd(view)._importedActorForICP();
    for (int slot = 0; slot <= 1; ++slot)
        if (m && moved && m->importedActorAtIndex(view, slot) == moved) outlines.removeRegions(SectionOutlines::modelComment(slot));
    // One update after the loop covers whatever was removed; it is also called when no slot
    // matched.
    transverse->update();
}

void MaxillonPluginFilter::_displayTransverseViewImplantOutline() {
    SRView* view = getSRView();
    if (!srController_ || !view) return;
    const QMap<QString, QList<QList<QPointF>>> contours = view3d::SectionCuts(view).contoursForImplantsAtCurrentTsp();
    // Without contours at this section the old outline has to be deleted, or the implant would
    // still appear where the plane no longer cuts it. Without a 3D view the method has already
    // returned and the outline stays as it was.
    if (contours.isEmpty()) {
        _deleteTransverseViewImplantOutline();
        return;
    }
    SectionOutlines(*this).showImplantContours(contours);
}

void MaxillonPluginFilter::_deleteTransverseViewImplantOutline() { SectionOutlines(*this).deleteImplantOutline(); }

void MaxillonPluginFilter::_displayTransverseViewROIOutlineForPoints(const QList<QList<QPointF>>* points, const QString& commentTitle,
                                                                     const QString& implantKey) {
    // The callback gives showContours the opacity of a model slot, so cpr::SectionOutlines does
    // not need to know the 3D view.
    SectionOutlines(*this).showContours(points, commentTitle, implantKey, [this](int slot) {
        // The view is looked up at each call of the callback; without one the outline is drawn
        // fully opaque, 1.0.
        SRView* view = getSRView();
        return srController_ && view ? float(SRViewMXAdd(view).getOpacityForImportedActorAtIndex(slot)) : 1.0f;
    });
}

}  // namespace mx
