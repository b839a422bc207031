// The nerve canals of the run, as the hub offers them: forwards to cpr::NerveMarks (the points,
// circles and canals on the views) and cpr::NerveCanals (the rules), and the canal tubes of the 3D
// view.
#include <vector>

#include "host/surface/SRController.h"
#include "plugin/cpr/logic/NerveCanals.h"
#include "plugin/cpr/NerveMarks.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

// Static rule without a NerveMarks object, as it needs nothing from the hub's state.
float MaxillonPluginFilter::boundedNerveRadius(float radius) { return cpr::NerveCanals::boundedRadius(radius); }
void MaxillonPluginFilter::_loadNerveRadiusDic() { cpr::NerveMarks(*this).completeRadii(); }
// The first argument of addPoint is the left flag: true here, false for the right side.
void MaxillonPluginFilter::addNervePointLeft(const MyPoint& point) { cpr::NerveMarks(*this).addPoint(true, point); }
void MaxillonPluginFilter::addNervePointRight(const MyPoint& point) { cpr::NerveMarks(*this).addPoint(false, point); }
void MaxillonPluginFilter::_addNervePointFromCPRViewLeft(bool left, const MyPoint& point) {
    cpr::NerveMarks(*this).addPointFromPanoramic(left, point);
}
// The flag means right here, the opposite sense of the left flag in addPoint and
// addPointFromPanoramic; take care when passing a side from one to the other.
bool MaxillonPluginFilter::_crossNerveForNervePointRight(bool right) { return cpr::NerveMarks(*this).crossesOtherCanal(right); }
void MaxillonPluginFilter::drawDynamicNervePoint() { cpr::NerveMarks(*this).drawCurrentSection(); }
void MaxillonPluginFilter::_displayNerveCurvesOnCprView() { cpr::NerveMarks(*this).showOnPanoramic(); }
platform::Point2D MaxillonPluginFilter::_tvRelativeCoordinateFromPoint(QPointF p) const {
    // NerveMarks takes a hub that is not const, while this method is const, hence the cast; the
    // same holds for the two methods below.
    return cpr::NerveMarks(const_cast<MaxillonPluginFilter&>(*this)).relativeCoordinate(p);
}
QPointF MaxillonPluginFilter::_pointFromRelativeCoordinates(platform::Point2D relative) const {
    return cpr::NerveMarks(const_cast<MaxillonPluginFilter&>(*this)).pointFromRelative(relative);
}
ROIPtr MaxillonPluginFilter::_nervePointROIWithPoint(QPointF p, float radius) const {
    return cpr::NerveMarks(const_cast<MaxillonPluginFilter&>(*this)).regionWithPoint(p, radius);
}
void MaxillonPluginFilter::_alertSingleNervePoint() { cpr::NerveMarks::alertSingleNervePoint(); }
void MaxillonPluginFilter::_alertCrossNerves() { cpr::NerveMarks::alertCrossNerves(); }

// ---- 3D tubes -----------------------------------------------------------------------------------

void MaxillonPluginFilter::render3DNerveFromDictionnary(QMap<QString, MX3DPointPtr>& dictionary) {
    SRView* view = getSRView();
    if (!srController_ || !view) return;
    // Everything other than the right member counts as left, so a copy of the right dictionary
    // would change the left tube.
    const bool right = &dictionary == &nerve3DPointsDicRight_;
    view3d::PlanActors actors(view);
    // A tube needs two ends. With none or one entry the branches below delete the side's actor, so
    // that no tube remains from points since removed.
    if (dictionary.size() > 1) {
        std::vector<double> xs, ys, zs;
        // QMap orders its keys as text, where "10" comes before "9". The order of the points is
        // the course of the tube, so it is taken from sortedKeys instead of the map.
        for (const QString& key : cpr::NerveCanals::sortedKeys(dictionary.keys())) {
            // value() does not insert an entry for an absent key, as operator[] would, and the
            // reference keeps the returned temporary alive for this pass of the loop.
            const MX3DPointPtr& p = dictionary.value(key);
            // Null points are left out, and the count handed over below is that of the points
            // kept, so it matches the three arrays.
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
        // Reached with an empty dictionary too, which is how deleting the last points clears the
        // right tube.
        actors.deleteRightNerveActor();
    } else {
        actors.deleteLeftNerveActor();
    }
}

void MaxillonPluginFilter::render3DNerves() {
    // Nothing is redrawn while the curve is being dragged; the tubes stay as they are until the
    // next call after the drag.
    if (MXGlobals::curvedPathIsDragging) return;
    render3DNerveFromDictionnary(nerve3DPointsDicLeft_);
    render3DNerveFromDictionnary(nerve3DPointsDicRight_);
}

}  // namespace mx
