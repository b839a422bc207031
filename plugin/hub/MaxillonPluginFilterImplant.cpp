// The hub's entry points of the implant planning on the transverse and panoramic views (the key
// handling, the menus and the panels call them) and the services the implant planning asks of the
// hub. The planning itself lives in plugin/implant (MXImplant and the section, placement, display,
// mark, following and editing classes); these entries hand over to it.
#include <functional>
#include <utility>

#include "host/surface/SRView.h"
#include "platform/Alerts.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/implant/ImplantEntries.h"
#include "plugin/implant/MXImplantDisplay.h"
#include "plugin/implant/MXImplantEditing.h"
#include "plugin/implant/MXImplantMarks.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/PlanActors.h"

namespace mx {


// ---- Section records -------------------------------------------------------------------------------

std::optional<std::pair<platform::Point2D, platform::Point2D>> MaxillonPluginFilter::_relativePointsForRoi(const ROIPtr& roi) const {
    return implant::Entries(const_cast<MaxillonPluginFilter&>(*this)).relativePoints(roi);
}

void MaxillonPluginFilter::_saveImplantParentROI(const ROIPtr& roi) { implant::Entries(*this).saveAxis(roi); }

// ---- Questions before an edit ------------------------------------------------------------------------

bool MaxillonPluginFilter::roiEditingWarning() { return implant::Entries(*this).drillVolumeQuestion(); }

void MaxillonPluginFilter::alertDeleteAllROI() { implant::Entries(*this).askResetAll(); }

// ---- Edits -------------------------------------------------------------------------------------------------

void MaxillonPluginFilter::moveXTransverseViewRoiWithDistance(float distance) { MXImplantEditing(*this).moveXTransverseViewRoiWithDistance(distance); }

void MaxillonPluginFilter::moveYTransverseViewRoiWithDistance(float distance) { MXImplantEditing(*this).moveYTransverseViewRoiWithDistance(distance); }

bool MaxillonPluginFilter::moveXCPRViewRoisWithDistance(float step) { return MXImplantEditing(*this).moveXCPRViewRoisWithDistance(step); }

void MaxillonPluginFilter::rotateImplantWithDeltaBLAngle(float delta) { MXImplantEditing(*this).rotateImplantWithDeltaBLAngle(delta); }

void MaxillonPluginFilter::rotateImplantWithDeltaMDAngle(float delta) { MXImplantEditing(*this).rotateImplantWithDeltaMDAngle(delta); }

void MaxillonPluginFilter::flip() { MXImplantEditing(*this).flip(); }

float MaxillonPluginFilter::yCprViewFromYTransverseView(float y, const ROIPtr& roi) const {
    return MXImplantMarks(const_cast<MaxillonPluginFilter&>(*this)).yCprViewFromYTransverseView(y, roi);
}

void MaxillonPluginFilter::cprViewRoiRefresh() { MXImplantMarks(*this).cprViewRoiRefresh(); }

void MaxillonPluginFilter::loadROIfromDIC() { MXImplantDisplay(*this).loadROIfromDIC(); }

void MaxillonPluginFilter::deleteImplantParentROIForTspKey(const QString& tspKey, std::function<void()> whenConfirmed) {
    _alertImplantDeletionForTspKey(tspKey, std::move(whenConfirmed));
}

void MaxillonPluginFilter::_deleteImplantParentROIForTspKey(const QString& tspKey, std::function<void()> beforeDeletion) {
    implant::Entries(*this).deleteImplant(tspKey, std::move(beforeDeletion));
}

// ---- Services of the hub for the implant planning ------------------------------------------------------------

void MaxillonPluginFilter::_closeAllRoiInfoPanels() { implant::Entries::closeRegionWindows(); }

int MaxillonPluginFilter::currentMXTool() const { return cprExtensions_ ? cprExtensions_->currentMXTool() : 1000; }

// The transverse views' zoom flag is the workspace window's (set when the middle transverse view is
// enlarged or reduced, changed 0.2 s after a request).
bool MaxillonPluginFilter::transverseViewIsZooming() const {
    return cprExtensions_ && cprExtensions_->transverseViewIsZooming();
}

void MaxillonPluginFilter::setTransverseViewIsZooming(bool flag) {
    if (cprExtensions_) cprExtensions_->setTransverseViewIsZooming(flag);
}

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

void MaxillonPluginFilter::showImplantNumberSheet(QWidget* window, const QStringList& numbersInUse) {
    implant::Entries::showNumberSheet(window, numbersInUse);
}

}  // namespace mx
