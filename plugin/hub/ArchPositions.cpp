// hub::ArchPositions: the arch positions of a run and the checks of the arch curve (see ArchPositions.h).
#include "plugin/cpr/WorkspaceCommands.h"
#include "plugin/cpr/WorkspaceSplitViews.h"
#include "plugin/cpr/WorkspaceTools.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/hub/ArchPositions.h"

#include <QCryptographicHash>
#include <QSet>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <vector>
#include <optional>

#include "host/database/BrowserController.h"
#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRView.h"
#include "host/dicom/DicomImageFile.h"
#include "host/plugins/HostNotifications.h"
#include "host/imaging/N3BezierPath.h"
#include "host/viewer/ViewerController.h"
#include "platform/Alerts.h"
#include "platform/AtomicFile.h"
#include "platform/Dispatch.h"
#include "platform/KeyedArchive.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/cpr/MXCurvedPathToolbarItemViewController.h"
#include "plugin/hub/Alerts.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/services/MXPlanArchiveEntries.h"
#include "plugin/hub/MaxillonPluginFilterInternal.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/CurveHeightEditor.h"
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/implant/ImplantRunEditor.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/plan/MX3DPoint.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

namespace {

using platform::log;
using platform::logError;

using hub::L;
using hub::LK;

// Switches the workspace between arch positions 0 to 2, each with its own curve and plan, and
// checks that the curve is planar enough to plan on. A switch archives the old plan, empties the
// records and views, then loads the new position's curve followed by its objects. Without a stored
// curve, the one already in the panoramic view is kept, offered as a copy or cleared. The current
// position lives in state_.section, and the records are shared with the rest of the hub through
// filter_, so the order of saving, clearing and loading matters.
CPRCurvedPath* panoramicCurve(CPRController* controller) {
    if (!controller || !controller->cprView || !controller->cprView->reformationView()) return nullptr;
    return controller->cprView->reformationView()->curvedPath();
}

}  // namespace

void hub::ArchPositions::setCurrentCurvedPathPosition(qint64 position) {
    // Choosing the position already shown does nothing, so the plan is neither archived nor
    // reloaded.
    if (position == state_.section.currentCurvedPathPosition) return;
    // Must run before resetData and before the position changes: going from 0 to 2 stores the
    // records under 0, and only then are they emptied. In the other order an empty plan would be
    // archived, or the old plan filed under 2.
    filter_.planArchive().archivePluginObjectsForCurvedPathPosition(state_.section.currentCurvedPathPosition);
    if (filter_.cprRecords().transverseView) CPRTransverseViewMD(filter_.cprRecords().transverseView.data()).resetZoom();
    resetData();
    filter_.planArchive().forgetStoredPlan();
    // The position moves on only once the old plan is stored and its records are gone, and before
    // the new plan is loaded.
    state_.section.currentCurvedPathPosition = position;
    unarchiveCurvedPathForCurvedPathPosition(position);
    // resetData removed the 3D actors, so the nerves are rendered again, from the records just
    // loaded.
    filter_.view3DServices().render3DNerves();
    filter_.planArchive().removeDepreciatedPaths();
}

void hub::ArchPositions::unarchivePluginObjects() {
    log(QStringLiteral("Start unarchive objects"));
    // No stored position counts as 0, and so does one outside 0 to 2: a stored 3 opens position 0.
    const qint64 position = filter_.planArchive().storedCurvedPathPosition().value_or(0);
    state_.section.currentCurvedPathPosition = (position >= 0 && position <= 2) ? position : 0;
    // The toolbar gets the value after the range check, so it shows the position that is really
    // loaded.
    if (MXCurvedPathToolbarItemViewController* item = filter_.toolbar().curvedPathToolbarItemViewController()) item->setCurvedPathPosition(state_.section.currentCurvedPathPosition);
    log(QStringLiteral("Unarchive currentCurvedPathPosition : %1").arg(state_.section.currentCurvedPathPosition));
    // Calls the loader directly, not setCurrentCurvedPathPosition: that would return early because
    // the position is already set, and nothing would be loaded.
    unarchiveCurvedPathForCurvedPathPosition(state_.section.currentCurvedPathPosition);
    log(QStringLiteral("End unarchive objects"));
    platform::Dispatch::after(1.0, [this] {
        // The plug-in can be switched off or the workspace start closing during the second's wait,
        // so both are tested when the call fires, not when it is scheduled.
        if (!MXGlobals::isPluginON || state_.flags.isClosing) return;
        MXImplantServices::shared()->cprViewRoiRefresh(filter_);
        if (filter_.cprRecords().cprView) filter_.cprRecords().cprView->update();
    });
}

void hub::ArchPositions::unarchiveCurvedPathForCurvedPathPosition(qint64 position) {
    // Cleared before any early return, so the flag of the previous position never carries over,
    // even when no curve is found.
    filter_.cprRecords().YFlipped = false;
    CPRController* controller = state_.host.cprController.data();
    if (!controller) return;
    // The plan's own curve (or, for a plan stored the earlier way, its curve file's).
    const std::shared_ptr<CPRCurvedPath> stored = filter_.planArchive().storedCurve(position);
    // At least three nodes are needed; a stored curve with two is treated like none, and the
    // search goes on with the host's curve below.
    if (stored && stored->nodeCount() > 2) {
        // The normal is set before the node check, the same pair of steps as in checkCurvedPath,
        // and both come before the plan's objects are read back onto this curve.
        stored->setInitialNormal(N3Vector{0.0, 0.0, -1.0});
        CPRCurvedPathMXAdd(stored.get()).checkNodesOrientation();
        filter_.planArchive().unarchivePluginObjectsForCurvedPathPosition(position);
        if (filter_.cprExtensions()) filter_.cprExtensions()->splitViews().splitViewForCurvedPath();
        // A loaded curve selects tool 5, where clearPath selects 28; the tool index and the ROI
        // tool tag are set to the same number in both places.
        controller->setToolIndex(5);
        controller->setROIToolTag(5);
        // With the third MPR view present the curve is set there and the controller hears of it
        // through its edit callback; without the view the controller is given the curve directly.
        if (controller->mprView3) {
            controller->mprView3->setCurvedPath(*stored);
            controller->CPRViewDidEditCurvedPath(controller->mprView3);
        } else {
            controller->setCurvedPath(*stored);
        }
        // Posted once the curve is in place, so that observers reading it find the new one; the
        // filter is the notification's object.
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(OsirixUpdateVolumeDataNotification),
                                                           static_cast<const void*>(&filter_));
        // The panoramic reformation view shrinks by the smallest step a frame takes; the next draw of
        // the top transverse view grows it back (restoreCPRViewFrame), which lays it out and
        // redraws it. Its image is computed now.
        if (CPRStraightenedView* panoramic = controller->cprView ? controller->cprView->reformationView() : nullptr) {
            QRect frame = panoramic->frame();
            // A height of 400 becomes 399; the lower bound keeps a height of 0 from turning into
            // -1.
            frame.setHeight(std::max(0, frame.height() - 1));
            panoramic->setFrame(frame);
            // Set before the wait, so a draw that happens meanwhile already finds the request to
            // restore the frame.
            MXGlobals::needCPRViewRrefresh = true;
            panoramic->waitUntilPixUpdate();
        } else {
            // There is no frame to shrink here, but the refresh is still requested.
            MXGlobals::needCPRViewRrefresh = true;
        }
        if (filter_.cprExtensions()) {
            filter_.cprExtensions()->commands().centerViews();
            cpr::CurveHeightEditor(&filter_, filter_.cprExtensions()).curveLaidOut();
        }
        CPRCurvedPath* curve = controller->curvedPath();
        log(QStringLiteral("Load new curvedPath"));
        log(QStringLiteral("curvedPath.initialNormal.z > 0 = %1").arg(curve && curve->initialNormal().z > 0 ? 1 : 0));
        log(QStringLiteral("curvedPath rightToLeft : %1").arg(curve && CPRCurvedPathMXAdd(curve).isRightToLeft() ? 1 : 0));
        // The check may offer a fix and returns false even when the fix was made, so
        // restoredCurveNotPlanar tests the curve again before it asks about clearing the plan.
        if (!isCurvedPathAPlaneCurve()) restoredCurveNotPlanar();
        return;
    }
    // Nothing usable is stored for this position, so the curve now shown in the panoramic view is
    // considered, under the same three-node minimum.
    CPRCurvedPath* hostCurve = panoramicCurve(controller);
    if (hostCurve && hostCurve->nodeCount() > 2) {
        // A usable curve is taken over silently at position 0; at 1 or 2 the user is asked whether
        // to use it there or to draw another.
        if (N3BezierCoreIsPlanar(hostCurve->bezierPath(), nullptr) && hostCurve->isPlaneMeasurable()) {
            if (position != 0) noCurvedPathForPositionAlert();
        } else {
            log(QStringLiteral("curved path is not valid"));
            hub::maxillonAlert(L(QStringLiteral("The 3D Curved Path drawn with OsiriX 3D Curved-MPR is not plane and can't be imported "
                                                "as a new Panoramic Curve. Please draw a new Panoramic Curve.")));
            // The refused curve is removed after the alert, which leaves the workspace ready for a
            // new one to be drawn.
            clearPath();
            if (filter_.cprExtensions()) filter_.cprExtensions()->splitViews().splitViewForNoCurvedPath();
        }
        return;
    }
    // Reached when neither a stored curve nor one in the panoramic view has three nodes; the curve
    // and the tools stay as they are.
    log(QStringLiteral("End unarchive : no curvedPath"));
}

// Asks nothing when there are no transverse view records and no nerve points on either side, since
// there would be no plan to clear.
void hub::ArchPositions::restoredCurveNotPlanar() {
    // The stored plan belongs to a curve that stays not planar (the user did not fix it, or the fix
    // did not make it measurable). Planning operations refuse such a curve; the plan is cleared
    // only when the user agrees, and its files stay on disk until the user makes a new plan.
    if (filter_.implantRecords().transverseViewDataDic.isEmpty() && filter_.cprRecords().nervePointDicLeft.isEmpty() && filter_.cprRecords().nervePointDicRight.isEmpty()) return;
    // The curve is fetched and tested again because mx_makePlane may have changed it since the
    // first check. A curve that is planar but not measurable in the panoramic view still leads to
    // the question.
    CPRCurvedPath* curve = filter_.curvedPath();
    if (curve && N3BezierCoreIsPlanar(curve->bezierPath(), nullptr) && panoramicCurve(state_.host.cprController.data()) &&
        panoramicCurve(state_.host.cprController.data())->isPlaneMeasurable())
        return;  // fixed: the plan stays as it is
    const qint64 answer = hub::Alerts::alertWithLocalizedTitle(QStringLiteral("Panoramic Curve error"),
                                                   QStringLiteral("The restored plan lies on a Panoramic Curve that is not planar. Clear the "
                                                                  "plan from the workspace? The stored plan is kept until you make a new one."),
                                                   QStringLiteral("Keep"), QStringLiteral("Clear"));
    // Only "Clear", the second button, goes on; any other answer keeps the plan in the workspace.
    if (answer != platform::AlertSecondButton) return;
    resetData();
    // Goes with the question's promise that the stored plan is kept: the records in memory are
    // empty from here on, while the files still hold the plan.
    filter_.planArchive().protectStoredPlan();
}

void hub::ArchPositions::noCurvedPathForPositionAlert() {
    platform::AlertSpec spec;
    spec.messageText = LK(QStringLiteral("NO_CURVED_PATH_FOR_POSITION_ALERT_MESSAGE"),
                          QStringLiteral("There is no Curved Path for that position. Do you want to use a copy of the current Curved Path "
                                         "as new path ?"));
    spec.informativeText = LK(QStringLiteral("NO_CURVED_PATH_FOR_POSITION_ALERT_INFORMATIVE_MESSAGE"),
                              QStringLiteral("Select No if you want to draw a new curved path."));
    spec.buttons = QStringList{LK(QStringLiteral("YES"), QStringLiteral("Yes")), LK(QStringLiteral("NO"), QStringLiteral("No"))};
    // "Yes" needs no code: a switch of position clears the plan's records but leaves the curve in
    // the views, so it simply becomes the curve of the new position. "No" empties it for a fresh
    // drawing.
    if (platform::Alert::runModal(spec).response == platform::AlertSecondButton) {
        clearPath();
        if (filter_.cprExtensions()) filter_.cprExtensions()->splitViews().splitViewForNoCurvedPath();
    }
}

void hub::ArchPositions::clearPath() {
    CPRController* controller = state_.host.cprController.data();
    if (!controller) return;
    CPRMPRDCMView* view = controller->mprView3;
    // The edit is announced before the nodes go and reported as updated and then finished
    // afterwards, the sequence the controller's callbacks are named for. The view passed along may
    // be null.
    controller->CPRViewWillEditCurvedPath(view);
    // The view's own curve is cleared when there is one; the controller's is used only when the
    // view or its curve is missing.
    if (view && view->curvedPath()) view->curvedPath()->clearPath();
    else if (controller->curvedPath()) controller->curvedPath()->clearPath();
    controller->CPRViewDidUpdateCurvedPath(view);
    controller->CPRViewDidEditCurvedPath(view);
    if (view) view->update();
    controller->setToolIndex(28);
    controller->setROIToolTag(28);
    // The tool matrix is set to the same tag as the controller, so the selected button matches the
    // active tool.
    if (filter_.cprExtensions()) filter_.cprExtensions()->tools().selectToolsMatrixCellWithTag(28);
}

// Answers whether the curve was usable on entry, not whether it is now: after an accepted fix the
// result is still false. No curve, or one without nodes, counts as plane, so callers raise no
// alert over an empty workspace.
bool hub::ArchPositions::isCurvedPathAPlaneCurve() {
    CPRController* controller = state_.host.cprController.data();
    CPRCurvedPath* curve = controller ? controller->curvedPath() : nullptr;
    if (!curve || curve->nodeCount() == 0) return true;
    // This test only writes to the log; the result depends on the next condition.
    if (!curve->bezierPath().isPlanar()) log(QStringLiteral("curvedPath.bezierPath is not planar"));
    CPRCurvedPath* panoramic = panoramicCurve(controller);
    // Both are required: a planar path, and a panoramic curve that can be measured. A missing
    // panoramic view therefore fails the check even for a planar curve.
    if (N3BezierCoreIsPlanar(curve->bezierPath(), nullptr) && panoramic && panoramic->isPlaneMeasurable()) return true;
    if (alertShouldFixCurvedPathNotPlanar(true)) {
        CPRCurvedPathMXAdd(curve).mx_makePlane();
        // The views are refreshed after the nodes have moved, so they show the flattened curve.
        if (filter_.cprExtensions()) filter_.cprExtensions()->commands().refresh();
    }
    return false;
}

bool hub::ArchPositions::alertShouldFixCurvedPathNotPlanar(bool notPlanar) {
    (void)notPlanar;
    // True only for "Fix". The question changes nothing itself; the caller does the flattening.
    return hub::Alerts::alertWithLocalizedTitle(
               QStringLiteral("Panoramic Curve error"),
               QStringLiteral("The Panoramic Curve is not planar. Fix the curve to enable plugin features, or draw a new Panoramic Curve."),
               QStringLiteral("Fix"), QStringLiteral("Ok")) == platform::AlertFirstButton;
}

// Gives the current curve the same downward normal and node check that a restored curve gets on
// loading, changing it in place. Without a curve nothing happens.
void hub::ArchPositions::checkCurvedPath() {
    CPRCurvedPath* curve = filter_.curvedPath();
    if (!curve) return;
    curve->setInitialNormal(N3Vector{0.0, 0.0, -1.0});
    CPRCurvedPathMXAdd(curve).checkNodesOrientation();
}

// Empties the plan but not the curve or the current position, which is why a switch can still
// offer the old curve for the new position. It archives nothing, so a plan to be kept has to be
// stored before the call.
void hub::ArchPositions::resetData() {
    if (SRView* view = filter_.getSRView()) view3d::PlanActors(view).mx_deleteAllActors();
    deleteAllTransverseAndCPRViewData();
    filter_.cprRecords().clearNerveCanals();
    // The views were already asked to redraw at the end of the previous deletion, but the nerve
    // canals have gone since then.
    updatePlanningViews();
    log(QStringLiteral("End reset data"));
}

void hub::ArchPositions::deleteAllTransverseAndCPRViewData() {
    // The burned volumes go back before their records and regions go.
    CPRTransverseViewMD::revertAllBurnedVolumes();
    implant::RunRecords& implants = filter_.implantRecords();
    // The current implant lets go of its region before the actors and the records are removed.
    implants.currentImplant.ROIVolume = nullptr;
    if (SRView* view = filter_.getSRView()) view3d::PlanActors(view).deleteAllImplantActors();
    // The current records and the dictionaries are emptied together; clearing only the
    // dictionaries would leave the last section's data current after its entry had gone.
    implants.transverseViewData.reset();
    implants.cprViewData.reset();
    implants.transverseViewDataDic.clear();
    implants.cprViewDataDic.clear();
    // The views themselves stay; only their lists of regions are emptied, so no outline remains
    // for a deleted record.
    if (filter_.cprRecords().transverseView) filter_.cprRecords().transverseView->curRoiList().clear();
    if (CPRStraightenedView* panoramic = panoramicReformationView()) panoramic->curRoiList().clear();
    // Announced once all records and regions are gone, so the editor finds the emptied state and
    // not a half-cleared one.
    implant::runEditor(&filter_).recordsChanged();
    updatePlanningViews();
}

// Each view is tested on its own, since either can be absent while the workspace is being opened
// or closed.
void hub::ArchPositions::updatePlanningViews() {
    if (filter_.cprRecords().transverseView) filter_.cprRecords().transverseView->update();
    if (CPRStraightenedView* panoramic = panoramicReformationView()) panoramic->update();
}

// May return null, as its callers expect. The lookup belongs to the CPR run records, unlike
// panoramicCurve above, which goes through the controller it is given.
CPRStraightenedView* hub::ArchPositions::panoramicReformationView() const {
    return cpr::RunRecords::panoramicView(filter_);
}

}  // namespace mx
