// The principal class's side of MXView3DServices: what the curved-reformation extensions and the
// implant planning ask of the run's 3D view, forwarded to it (nothing without a 3D window).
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
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/Queries.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SectionCuts.h"

namespace mx {

// ---- Implant actors ----------------------------------------------------------------------------------

void MaxillonPluginFilter::renderImplantActors(const QString& key, const double p0[3], const double p1[3], double radius, float red,
                                               float green, float blue) {
    if (SRView* view = getSRView()) view3d::PlanActors(view).renderImplantActorsFrom3DPoint(p0, p1, radius, red, green, blue, key);
}

void MaxillonPluginFilter::deleteImplantActorsForKey(const QString& key) {
    if (SRView* view = getSRView()) view3d::PlanActors(view).deleteImplantActorsForKey(key);
}

void MaxillonPluginFilter::selectImplantIn3DView(const QString& key) {
    if (SRView* view = getSRView()) view3d::PlanActors(view).mx_selectImplantForKey(key);
}

// ---- The plane of the current section ------------------------------------------------------------

void MaxillonPluginFilter::render3DTspPlane() {
    if (!srController_) return;
    SRView* srView = getSRView();
    if (!srView) return;
    double origin[3], p1[3], p2[3];
    float tsp = 0.0f;
    if (!cpr::SectionPlane::corners(*this, origin, p1, p2, &tsp)) return;
    view3d::PlanActors(srView).renderTspPlaneActorWithOrigin(origin, p1, p2, tsp);
}

// ---- Nerve canals ---------------------------------------------------------------------------------

void MaxillonPluginFilter::render3DNerveFromDictionnary(QMap<QString, MX3DPointPtr>& dictionary) {
    SRView* view = getSRView();
    if (!srController_ || !view) return;
    const bool right = &dictionary == &nerve3DPointsDicRight_;
    view3d::PlanActors actors(view);
    if (dictionary.size() > 1) {
        std::vector<double> xs, ys, zs;
        for (const QString& key : cpr::NerveCanals::sortedKeys(dictionary.keys())) {
            const MX3DPointPtr& p = dictionary.value(key);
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

void MaxillonPluginFilter::render3DNerves() {
    if (MXGlobals::curvedPathIsDragging) return;
    render3DNerveFromDictionnary(nerve3DPointsDicLeft_);
    render3DNerveFromDictionnary(nerve3DPointsDicRight_);
}

// ---- Cuts through the current section ---------------------------------------------------------------

std::optional<QList<QList<QPointF>>> MaxillonPluginFilter::cachedModelOutlineAtTsp(float tsp, int slot) {
    SRView* view = getSRView();
    if (!srController_ || !view) return std::nullopt;
    return view3d::SectionCuts(view).cachedOutlinePointsAtTsp(tsp, slot);
}

std::optional<QList<QList<QPointF>>> MaxillonPluginFilter::modelOutlineAtTsp(float tsp, int slot) {
    SRView* view = getSRView();
    if (!srController_ || !view) return std::nullopt;
    return view3d::SectionCuts(view).outlinePointsAtTsp(tsp, slot);
}

bool MaxillonPluginFilter::isInMatchingMode() {
    SRView* view = getSRView();
    return srController_ && view && SRViewMXAdd(view).mx_getMode() == MXSRModeICP;
}

QList<int> MaxillonPluginFilter::matchedModelSlots() {
    QList<int> matched;
    SRView* view = getSRView();
    if (!view) return matched;
    MXModelServices* m = MXModelServices::shared();
    vtkActor* moved = view3d::Queries(view).importedActorForICP();
    for (int slot = 0; slot <= 1; ++slot)
        if (m && moved && m->importedActorAtIndex(view, slot) == moved) matched.append(slot);
    return matched;
}

QMap<QString, QList<QList<QPointF>>> MaxillonPluginFilter::implantContoursAtCurrentTsp() {
    SRView* view = getSRView();
    if (!srController_ || !view) return {};
    return view3d::SectionCuts(view).contoursForImplantsAtCurrentTsp();
}

float MaxillonPluginFilter::importedModelOpacity(int slot) {
    SRView* view = getSRView();
    return srController_ && view ? float(SRViewMXAdd(view).getOpacityForImportedActorAtIndex(slot)) : 1.0f;
}

}  // namespace mx
