// The hub's entry points of the implant planning on the transverse and panoramic views (the key
// handling, the menus and the panels call them) and the services the implant planning asks of the
// hub. The planning itself lives in plugin/implant (MXImplant and the section, placement, display,
// mark, following and editing classes); these entries hand over to it.
#include <QApplication>
#include <QColorDialog>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRCurvedPath.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/view2d/MyPoint.h"
#include "host/view2d/ROIWindow.h"
#include "host/viewer/ViewerController.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/core/MXLog.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/hub/MaxillonPluginFilterInternal.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/implant/ImplantNumberWindowController.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/MXImplantDisplay.h"
#include "plugin/implant/MXImplantEditing.h"
#include "plugin/implant/MXImplantMarks.h"
#include "plugin/implant/MXImplantSections.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

namespace {

using platform::log;
using platform::logError;

using hub::L;
using hub::LK;

}  // namespace

// ---- Section records -------------------------------------------------------------------------------

std::optional<std::pair<platform::Point2D, platform::Point2D>> MaxillonPluginFilter::_relativePointsForRoi(const ROIPtr& roi) const {
    if (!roi) {
        logError(QStringLiteral("_relativePointsForRoi return nil !"));
        return std::nullopt;
    }
    return MXImplantSections(const_cast<MaxillonPluginFilter&>(*this))._relativePointsForRoi(*roi);
}

void MaxillonPluginFilter::_saveImplantParentROI(const ROIPtr& roi) {
    if (!roi) return;
    // The current section gets a record for its axis when it has none yet.
    const bool created = !transverseViewDataDic_.contains(ftspKey_);
    if (created) transverseViewDataDic_.insert(ftspKey_, std::make_shared<TransverseViewData>(nullptr, transverseSectionPosition_));
    if (!MXImplantSections(*this)._saveImplantParentROI(roi, ftspKey_)) {
        if (created) transverseViewDataDic_.remove(ftspKey_);
        return;
    }
    transverseViewData_ = transverseViewDataDic_.value(ftspKey_);
}

// ---- Questions before an edit ------------------------------------------------------------------------

bool MaxillonPluginFilter::roiEditingWarning() {
    if (ROIVolumeIsComputing_) return true;
    if (_alertWithLocalizedTitle(QStringLiteral("Drill Volume"), QStringLiteral("Implant editing will delete Drill Volume. Continue ?"),
                                 QStringLiteral("No"), QStringLiteral("Yes")) != platform::AlertSecondButton)
        return false;
    // The burned volumes of the current section go back to the CT values.
    if (transverseView_)
        CPRTransverseViewMD(transverseView_.data()).eraseVolumeROI();
    else
        CPRTransverseViewMD::revertBurnedVolume(ftspKey_);
    return true;
}

bool MaxillonPluginFilter::checkDrillGuideRenderingAllowsEditing() {
    SRView* view = getSRView();
    if (!view || !SRViewMXDrillGuide(view).isRenderedDrillGuide()) return true;
    return _alertWithLocalizedTitle(QStringLiteral("Built Drill Guide found"),
                                    QStringLiteral("Implant editing will delete the current generated Drill Guide. Drill Guide rendering will "
                                                   "be set to preview mode. Drill Guide Nodes won't be deleted. Continue ?"),
                                    QStringLiteral("No"), QStringLiteral("Yes")) == platform::AlertSecondButton;
}

void MaxillonPluginFilter::alertDeleteAllROI() {
    platform::AlertSpec spec;
    spec.messageText = L(QStringLiteral("Reset"));
    spec.informativeText = LK(
        QStringLiteral("ALL_ROI_DELETE_MESSAGE"), QStringLiteral("This will delete all your ROI (Implant, Length, Nerve, etc.). Continue ?"));
    spec.buttons = QStringList{LK(QStringLiteral("NO"), QStringLiteral("No")),
                               LK(QStringLiteral("YES"), QStringLiteral("Yes"))};
    if (platform::Alert::runModal(spec).response != platform::AlertSecondButton) return;
    MXGlobals::needEditCurvedPath = true;
    resetData();
}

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
    if (!checkDrillGuideRenderingAllowsEditing()) return;
    auto it = transverseViewDataDic_.find(tspKey);
    if (it == transverseViewDataDic_.end() || !it.value()) return;
    if (beforeDeletion) beforeDeletion();
    // The callback may have changed the records: look the key up again.
    it = transverseViewDataDic_.find(tspKey);
    if (it == transverseViewDataDic_.end() || !it.value()) return;
    // A volume burned for the implant goes back before the implant goes.
    CPRTransverseViewMD::revertBurnedVolume(tspKey);
    TransverseViewDataPtr record = it.value();
    if (!record->roiList()->empty()) {
        record->removeImplantData();
    } else {
        transverseViewDataDic_.erase(it);
        if (tspKey == ftspKey_) transverseViewData_.reset();
    }
    implant3DKeysToDelete_.append(tspKey);
    implantCprViewKeysToDelete_.append(tspKey);
    MXImplantDisplay(*this)._deleteOldImplantsOnSRView();
    MXImplantMarks(*this)._deleteOldImplantsOnCPRView();
    const qint64 implants = MXImplantSections(*this).getTransverseViewDataImplantDic().size();
    if (implants > 0) indexOfSelectedImplant_ = std::min(indexOfSelectedImplant_, implants - 1);
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXImplantDidChangeNotification), QVariant(tspKey));
    if (implantInfoWindowController_) implantInfoWindowController_->configure();
}

// ---- Services of the hub for the implant planning ------------------------------------------------------------

void MaxillonPluginFilter::_closeAllRoiInfoPanels() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && ROIWindow::fromWindow(window)) window->close();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* colours = qobject_cast<QColorDialog*>(window); colours && colours->isVisible()) colours->close();
}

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
    if (SRView* view = getSRView()) SRViewMXAdd(view).renderImplantActorsFrom3DPoint(p0, p1, radius, red, green, blue, key);
}

void MaxillonPluginFilter::deleteImplantActorsForKey(const QString& key) {
    if (SRView* view = getSRView()) SRViewMXAdd(view).deleteImplantActorsForKey(key);
}

void MaxillonPluginFilter::selectImplantIn3DView(const QString& key) {
    if (SRView* view = getSRView()) SRViewMXAdd(view).mx_selectImplantForKey(key);
}

void MaxillonPluginFilter::generateDrillGuideForPreview() {
    if (SRView* view = getSRView()) SRViewMXDrillGuide(view).generateDrillGuideForPreview(true);
}

void MaxillonPluginFilter::showImplantNumberSheet(QWidget* window, const QStringList& numbersInUse) {
    // The sheet owns its controller once it is shown (and deletes it when it ends).
    auto* sheet = new ImplantNumberWindowController(QStringLiteral("ImplantNumberWindow"));
    sheet->transmitWindow(window);
    sheet->transmitNumbersInUse(numbersInUse);
    sheet->showWindow(window);
}

}  // namespace mx
