// hub::View3DServices: the run's 3D view services, forwarded to the 3D view (nothing without a 3D
// window).
#include "plugin/hub/View3DServices.h"

#include <QList>
#include <QPointF>

#include <vector>

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "plugin/core/MXConstants.h"
#include "plugin/cpr/SectionOutlines.h"
#include "plugin/cpr/logic/NerveCanals.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/PlanOpacity.h"
#include "plugin/view3d/Queries.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SectionCuts.h"

namespace mx::hub {

// ---- Implant actors ----------------------------------------------------------------------------------

void View3DServices::renderImplantActors(const QString& key, const double p0[3], const double p1[3], double radius, float red,
                                               float green, float blue) {
    // The view is fetched from the filter on every call and never stored, so a 3D window opened or
    // closed between two calls is picked up by itself. The key comes first in this interface but
    // last in the PlanActors call.
    if (SRView* view = filter_.getSRView()) view3d::PlanActors(view).renderImplantActorsFrom3DPoint(p0, p1, radius, red, green, blue, key);
}

void View3DServices::deleteImplantActorsForKey(const QString& key) {
    if (SRView* view = filter_.getSRView()) view3d::PlanActors(view).deleteImplantActorsForKey(key);
}

void View3DServices::selectImplantIn3DView(const QString& key) {
    if (SRView* view = filter_.getSRView()) view3d::PlanActors(view).mx_selectImplantForKey(key);
}

void View3DServices::deleteDrillSleeveActorForKey(const QString& key) {
    // The sleeve is removed through the guide services, not through PlanActors, so both the view
    // and the shared guide object must exist; otherwise the call ends quietly.
    if (SRView* view = filter_.getSRView())
        if (MXGuideServices* guides = MXGuideServices::shared()) guides->deleteSleeveActor(view, key);
}

void View3DServices::setImplantTubeActorsOpacity(double opacity) {
    if (SRView* view = filter_.getSRView()) view3d::PlanOpacity(view).setImplantTubeActorsOpacity(opacity);
}

// ---- The plane of the current section ------------------------------------------------------------

void View3DServices::render3DTspPlane() {
    if (!filter_.srController()) return;
    SRView* srView = filter_.getSRView();
    if (!srView) return;
    double origin[3], p1[3], p2[3];
    float tsp = 0.0f;
    // The corner arrays are uninitialised until corners fills them, so a false answer has to end
    // the method before they reach the actor.
    if (!cpr::SectionPlane::corners(filter_, origin, p1, p2, &tsp)) return;
    view3d::PlanActors(srView).renderTspPlaneActorWithOrigin(origin, p1, p2, tsp);
}

// ---- Nerve canals ---------------------------------------------------------------------------------

void View3DServices::render3DNerveFromDictionnary(QMap<QString, MX3DPointPtr>& dictionary) {
    SRView* view = filter_.getSRView();
    if (!filter_.srController() || !view) return;
    // The side is told by the address of the map, not by its content: any map other than the run's
    // own right-hand one, even a copy of it, is drawn or deleted as the left nerve.
    const bool right = &dictionary == &filter_.cprRecords().nerve3DPointsDicRight;
    view3d::PlanActors actors(view);
    // A line needs two points. When an edit brings the map from two entries down to one, the
    // branches below delete that side's actor instead of leaving the old line standing.
    if (dictionary.size() > 1) {
        std::vector<double> xs, ys, zs;
        // QMap would walk its QString keys as text, where "10" comes before "9"; the order of the
        // points along the canal is taken from sortedKeys instead.
        for (const QString& key : cpr::NerveCanals::sortedKeys(dictionary.keys())) {
            const MX3DPointPtr& p = dictionary.value(key);
            // Null entries are skipped, which is why the count passed on is xs.size() and not the
            // map's size: five entries with one null give four points. The three vectors stay
            // parallel, index i being one point.
            if (!p) continue;
            xs.push_back(p->x());
            ys.push_back(p->y());
            zs.push_back(p->z());
        }
        if (right)
            actors.renderRightNerveActorWithNumberOfPoints(int(xs.size()), xs.data(), ys.data(), zs.data());
        else
            actors.renderLeftNerveActorWithNumberOfPoints(int(xs.size()), xs.data(), ys.data(), zs.data());
    } else if (right) {
        actors.deleteRightNerveActor();
    } else {
        actors.deleteLeftNerveActor();
    }
}

void View3DServices::render3DNerves() {
    // During a drag of the curve both nerves keep the actors they have. The test stands only here,
    // so a direct call of render3DNerveFromDictionnary still draws.
    if (MXGlobals::curvedPathIsDragging) return;
    render3DNerveFromDictionnary(filter_.cprRecords().nerve3DPointsDicLeft);
    render3DNerveFromDictionnary(filter_.cprRecords().nerve3DPointsDicRight);
}

// ---- Cuts through the current section ---------------------------------------------------------------

std::optional<QList<QList<QPointF>>> View3DServices::cachedModelOutlineAtTsp(float tsp, int slot) {
    SRView* view = filter_.getSRView();
    // nullopt tells the caller that there is no 3D window to ask, which differs from an empty list
    // of outlines.
    if (!filter_.srController() || !view) return std::nullopt;
    return view3d::SectionCuts(view).cachedOutlinePointsAtTsp(tsp, slot);
}

std::optional<QList<QList<QPointF>>> View3DServices::modelOutlineAtTsp(float tsp, int slot) {
    SRView* view = filter_.getSRView();
    if (!filter_.srController() || !view) return std::nullopt;
    return view3d::SectionCuts(view).outlinePointsAtTsp(tsp, slot);
}

bool View3DServices::isInMatchingMode() {
    SRView* view = filter_.getSRView();
    return filter_.srController() && view && SRViewMXAdd(view).mx_getMode() == MXSRModeICP;
}

QList<int> View3DServices::matchedModelSlots() {
    QList<int> matched;
    SRView* view = filter_.getSRView();
    if (!view) return matched;
    MXModelServices* m = MXModelServices::shared();
    vtkActor* moved = view3d::Queries(view).importedActorForICP();
    // Slots are compared by actor pointer, giving {1} when the moved actor is the one in slot 1.
    // Without the test of moved, a slot answering null would equal a null moved actor and count as
    // matched.
    for (int slot = 0; slot <= 1; ++slot)
        if (m && moved && m->importedActorAtIndex(view, slot) == moved) matched.append(slot);
    return matched;
}

QMap<QString, QList<QList<QPointF>>> View3DServices::implantContoursAtCurrentTsp() {
    SRView* view = filter_.getSRView();
    if (!filter_.srController() || !view) return {};
    return view3d::SectionCuts(view).contoursForImplantsAtCurrentTsp();
}

float View3DServices::importedModelOpacity(int slot) {
    SRView* view = filter_.getSRView();
    // Without a 3D window the model counts as fully opaque.
    return filter_.srController() && view ? float(SRViewMXAdd(view).getOpacityForImportedActorAtIndex(slot)) : 1.0f;
}

}  // namespace mx::hub
