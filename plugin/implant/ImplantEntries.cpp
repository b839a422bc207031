/*
 * Carries out the implant actions that start from the section views: storing an axis region,
 * asking before edits, deleting an implant, finding its axis ends, and closing or opening windows.
 * All state sits in the run's RunRecords, so an Entries made inside a posted callback works on the
 * same data as the one that asked. A deletion runs from askDeleteImplant through the answer and a
 * posted call to deleteImplant, which changes the records before it lets the 3D and panoramic
 * views clean up. The order matters there, since caller callbacks run in between and may change
 * the records.
 */
#include "plugin/implant/ImplantEntries.h"

#include <QApplication>
#include <QColorDialog>
#include <QWidget>

#include <algorithm>
#include <memory>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/records/MyPoint.h"
#include "host/view2d/ROIWindow.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "plugin/core/MXAlert.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/implant/ImplantInfoWindow.h"
#include "plugin/implant/ImplantNumberWindowController.h"
#include "plugin/implant/MXImplantDisplay.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/implant/MXImplantMarks.h"
#include "plugin/implant/MXImplantSections.h"
#include "plugin/implant/logic/AxisEdits.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/services/MXGuideServices.h"

namespace mx::implant {

namespace {

QString L(const QString& englishText) { return MXLocalization::localizedString(englishText); }
QString LK(const QString& key, const QString& englishDefault) { return MXLocalization::localizedStringForKey(key, englishDefault); }

}  // namespace

void Entries::saveAxis(const ROIPtr& roi) {
    if (!roi) return;
    TransverseViewDataDic& records = runRecords().transverseViewDataDic;
    const QString key = runRecords().ftspKey;
    // The current section gets a record for its axis when it has none yet.
    const bool created = !records.contains(key);
    // The record has to be in the map before the axis is stored, because saveImplantParentROI is
    // given just the key.
    if (created) records.insert(key, std::make_shared<TransverseViewData>(nullptr, runRecords().transverseSectionPosition));
    if (!MXImplantSections(hub_).saveImplantParentROI(roi, key)) {
        // Takes back the record made above, so a failed store leaves no empty section behind; a
        // record that was there before stays.
        if (created) records.remove(key);
        return;
    }
    // Reached after a successful store, so the run's current record is the one that now holds the
    // axis.
    runRecords().transverseViewData = records.value(key);
}

bool Entries::drillVolumeQuestion() {
    // While a burned volume is still being computed the edit goes on without a question, and
    // nothing is reverted here.
    if (MXCprServices* cpr = MXCprServices::shared(); cpr && cpr->isComputingBurnedVolume()) return true;
    // "No" is the first button here and "Yes" the second, so any answer other than the second one
    // counts as a refusal.
    if (MXAlert::alertWithLocalizedTitle(QStringLiteral("Drill Volume"), QStringLiteral("Implant editing will delete Drill Volume. Continue ?"),
                                          QStringLiteral("No"), QStringLiteral("Yes")) != platform::AlertSecondButton)
        return false;
    // The burned volumes of the current section go back to the CT values.
    if (MXCprServices* cpr = MXCprServices::shared()) {
        // With a bound transverse view the volume is erased through that view; without one, the
        // current section's key says which volume to revert.
        if (CPRTransverseView* view = cpr->transverseView(hub_))
            cpr->eraseBurnedVolume(view);
        else
            cpr->revertBurnedVolumeForKey(runRecords().ftspKey);
    }
    // Also reached without CPR services: the user agreed and there is nothing to revert through.
    return true;
}

void Entries::askResetAll() {
    platform::AlertSpec spec;
    spec.messageText = L(QStringLiteral("Reset"));
    spec.informativeText = LK(
        QStringLiteral("ALL_ROI_DELETE_MESSAGE"), QStringLiteral("This will delete all your ROI (Implant, Length, Nerve, etc.). Continue ?"));
    spec.buttons = QStringList{LK(QStringLiteral("NO"), QStringLiteral("No")),
                               LK(QStringLiteral("YES"), QStringLiteral("Yes"))};
    if (platform::Alert::runModal(spec).response != platform::AlertSecondButton) return;
    // Raised before the reset, so that whatever resetData runs already finds it set.
    MXGlobals::needEditCurvedPath = true;
    MXRunServices::of(hub_).resetData();
}

void Entries::askDeleteImplant(const QString& key, std::function<void()> whenConfirmed, std::function<void()> whenDeleted) {
    // The answer can arrive after this Entries is gone, so the lambdas capture the hub pointer,
    // the key and the callbacks by value and not `this`. The hub itself must outlive the pending
    // answer.
    MXPluginHub* hub = &hub_;
    auto onAnswer = [hub, key, whenConfirmed, whenDeleted](qint64 response) {
        // "Yes" is the first button in both forms of this question, the reverse of
        // drillVolumeQuestion and askResetAll. The deletion is posted, so it starts after the
        // alert or sheet has returned its answer.
        if (response == platform::AlertFirstButton)
            platform::Dispatch::mainAsync([hub, key, whenConfirmed, whenDeleted] { Entries(*hub).deleteImplant(key, whenConfirmed, whenDeleted); });
    };
    // A sheet on the implant panel's window while the panel is open, else a modal alert.
    MXImplantInfoWindowController* controller = InfoWindow::of(hub_).controller();
    QWidget* panel = controller ? controller->window() : nullptr;
    if (panel && panel->isVisible()) {
        platform::AlertSpec spec;
        spec.messageText = L(QStringLiteral("Delete Implant"));
        spec.informativeText = L(QStringLiteral("Are you sure you want to delete this Implant?"));
        spec.buttons = QStringList{L(QStringLiteral("Yes")), L(QStringLiteral("No"))};
        // The sheet reports through its callback, so the method returns with the implant still in
        // place.
        platform::Alert::beginSheet(panel, spec, [onAnswer](const platform::AlertResult& result) { onAnswer(result.response); });
        return;
    }
    onAnswer(MXAlert::alertWithLocalizedTitle(QStringLiteral("Delete Implant"), QStringLiteral("Are you sure you want to delete this Implant?"),
                                               QStringLiteral("Yes"), QStringLiteral("No")));
}

void Entries::deleteImplant(const QString& key, std::function<void()> beforeDeletion, std::function<void()> afterDeletion) {
    // A built guide goes back to its preview once the user agreed: its mesh still holds the
    // deleted implant's sleeve.
    const bool built = MXGuideServices::showsBuiltGuide(hub_.getSRView());
    // `built` is read before this question, because the answer may change the guide and the end of
    // the method still has to know what was shown.
    if (!MXGuideServices::checkDrillGuideRenderingAllowsEditing(hub_.getSRView())) return;
    TransverseViewDataDic& records = runRecords().transverseViewDataDic;
    auto it = records.find(key);
    if (it == records.end() || !it.value()) return;
    // Runs after the guide question and the record check, so a refused or pointless deletion does
    // not announce itself.
    if (beforeDeletion) beforeDeletion();
    // The callback may have changed the records: look the key up again.
    it = records.find(key);
    // When the callback itself removed the record the method stops here, and afterDeletion does
    // not run.
    if (it == records.end() || !it.value()) return;
    // A volume burned for the implant goes back before the implant goes.
    if (MXCprServices* cpr = MXCprServices::shared()) cpr->revertBurnedVolumeForKey(key);
    TransverseViewDataPtr record = it.value();
    // A section that still has regions in its list keeps its record and loses the implant data
    // alone; otherwise the whole record goes.
    if (!record->roiList()->empty()) {
        record->removeImplantData();
    } else {
        records.erase(it);
        // The run's current record pointer has to go with the map entry, or it would still refer
        // to a record that is no longer in the plan.
        if (key == runRecords().ftspKey) runRecords().transverseViewData = nullptr;
    }
    // The key is queued for both views before their cleanup calls below, which get no key as an
    // argument.
    runRecords().implant3DKeysToDelete.append(key);
    runRecords().implantCprViewKeysToDelete.append(key);
    MXImplantDisplay(hub_).deleteOldImplantsOnSRView();
    MXImplantMarks(hub_).deleteOldImplantsOnCPRView();
    const qint64 implants = MXImplantSections(hub_).getTransverseViewDataImplantDic().size();
    // Keeps the selection inside the shortened list: with 4 implants and index 3, a deletion
    // leaves 3 and the index becomes min(3, 2) = 2, while index 1 stays 1. The test for more than
    // 0 keeps -1 from being stored when the last implant goes; the index is then left as it was.
    if (implants > 0) runRecords().indexOfSelectedImplant = std::min(runRecords().indexOfSelectedImplant, implants - 1);
    // Comes after the record change, so the new preview is built from a plan without this implant.
    if (built && hub_.srController()) MXGuideServices::generateDrillGuideForPreview(hub_.getSRView());
    if (afterDeletion) afterDeletion();
}

std::optional<std::pair<platform::Point2D, platform::Point2D>> Entries::relativePoints(const ROIPtr& roi) const {
    return AxisEdits::relativePoints(roi, MXImplantSections(hub_).sectionImage());
}

bool Entries::axisEndPoints(double p0[3], double p1[3], const QString& key) const {
    CPRController* controller = hub_.cprController();
    const MXCprServices* cpr = MXCprServices::shared();
    CPRTransverseView* bound = cpr ? cpr->transverseView(hub_) : nullptr;
    // The view bound to the run comes first; the controller's middle transverse view is the
    // fallback.
    CPRTransverseView* view = bound ? bound : (controller ? controller->middleTransverseView : nullptr);
    if (!view) return false;
    const std::optional<AxisEdits::Start> start = AxisEdits(runRecords().transverseViewDataDic).start(key, view->curDCM());
    // Both checks come before the first write, so a false result leaves p0 and p1 untouched.
    if (!start || !cpr) return false;
    MyPoint entry;
    entry.setPoint(start->platform);
    // The same entry point is converted twice. Zero length and zero angles give the platform end
    // p0; the implant's length and its two tilt angles, in the next call, carry the point along
    // the axis to the apex p1.
    cpr->pointWithPoint(view, entry, start->position, 0.0f, 0.0f, 0.0f, p0, true, start->image);
    cpr->pointWithPoint(view, entry, start->position, start->length, start->blAngle, start->mdAngle, p1, true, start->image);
    return true;
}

void Entries::closeRegionWindows() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && ROIWindow::fromWindow(window)) window->close();
    // Takes a fresh list of windows, since closing the region windows in the first pass may have
    // changed the set.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* colours = qobject_cast<QColorDialog*>(window); colours && colours->isVisible()) colours->close();
}

void Entries::showNumberSheet(QWidget* window, const QStringList& numbersInUse) {
    // The sheet owns its controller once it is shown (and deletes it when it ends).
    auto* sheet = new ImplantNumberWindowController(QStringLiteral("ImplantNumberWindow"));
    // The window and the numbers must be handed over before showWindow, which loads the layout on
    // that window and fills the list from those numbers at once.
    sheet->transmitWindow(window);
    sheet->transmitNumbersInUse(numbersInUse);
    // Do not use `sheet` after this call: if the layout cannot be loaded, the controller has
    // already scheduled its own deletion.
    sheet->showWindow(window);
}

}  // namespace mx::implant
