// cpr::AutoCurve: the automatic arch curve: the search on mprView2's axial image (MXAutoCurvedPath)
// run behind the host's wait window, with its confirmation, re-centring retries, time limit and
// alerts.
//
// One run at a time (one CPR window at a time). The run keeps the time of its first attempt: the
// 4-s limit counts from there, across the re-centring retries (at most three; cpr::AutoCurveRun
// holds these rules). The current curve and its plan are replaced only when a curve was found: a
// run that ends without one leaves both as they were.
#include "plugin/cpr/WorkspaceAutoCurve.h"

#include <QPointer>

#include <cmath>
#include <memory>

#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRView.h"
#include "host/imaging/DCMPix.h"
#include "host/widgets/WaitRendering.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/CurveHeightEditor.h"
#include "plugin/cpr/WorkspaceCommands.h"
#include "plugin/cpr/WorkspaceSplitViews.h"
#include "plugin/cpr/logic/AutoCurveRun.h"
#include "plugin/cpr/logic/MXAutoCurvedPath.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRunServices.h"

namespace mx::cpr {

namespace {

// Seconds between the user's Yes and the first attempt. The limit of the run counts from that
// attempt, so this wait takes nothing from it.
constexpr double kStartDelay = 1.0;
// Seconds before the next attempt after a re-centring. Three retries at 1 s use at least 3 s of
// the 4-s limit, so less than 1 s is left for the centring and the search together.
constexpr double kRetryDelay = 1.0;

// File-level state of the running computation.
// The wait window is made and closed on the main thread during a run; it is never left to the end of
// the program (where windows can no longer be destroyed).
std::unique_ptr<WaitRendering> autoCurvedPathWait;
using cpr::AutoCurveRun;
// Replaced by a fresh value at each end of a run. The limit is measured against the clock given to
// attempt(), so a caller must pass Dispatch::now() and no other time.
AutoCurveRun autoCurveRun;  // its times are Dispatch::now()

QString title() { return MXLocalization::localizedStringForKey(QStringLiteral("AUTO_CURVED_PATH_TITLE"), QStringLiteral("Automatic Panoramic Curve")); }

// Modal: the caller goes on only after the user has answered. Where stopComputeCurvedPath() comes
// first, the wait window is already gone when the alert appears.
void alert(const QString& message, const QString& text) {
    platform::AlertSpec spec;
    spec.messageText = message;
    spec.informativeText = text;
    spec.buttons = QStringList{QStringLiteral("OK")};
    platform::Alert::runModal(spec);
}

// Both strings are read as Latin-1, so keep the literals passed here to plain ASCII.
void alertKey(const char* key, const char* english) {
    alert(title(), MXLocalization::localizedStringForKey(QString::fromLatin1(key), QString::fromLatin1(english)));
}

void alertCenterViews() {
    alert(MXLocalization::localizedString(QStringLiteral("Automatic Panoramic Curve")),
          MXLocalization::localizedString(QStringLiteral("Can't perform Automatic Panoramic Curve. Please center the views and try again.")));
}

}  // namespace

AutoCurve::AutoCurve(CPRControllerMXAdd& extensions) : extensions_(extensions), controller_(extensions.controller()) {}

// Unlike stopComputeCurvedPath(), this touches neither the curve nor the panes. It works on the
// file-level state alone, so it can be static and needs no open workspace.
void AutoCurve::cancelComputeCurvedPath() {
    if (autoCurvedPathWait) autoCurvedPathWait->close();
    autoCurvedPathWait.reset();
    autoCurveRun = AutoCurveRun{};
}

void AutoCurve::computeCurvedPath() {
    CPRController* controller = controller_.data();
    if (!controller || extensions_.splitViews().isFrameZoomed() || autoCurveRun.active) return;
    CPRCurvedPath* curve = controller->curvedPath();
    // Without nodes there is nothing to lose, so the search starts at once, with no question and
    // no delay.
    if (!curve || curve->nodeCount() == 0) {
        autoCurveRun = AutoCurveRun{};
        startComputeCurvedPath();
        return;
    }
    MXRunServices* run = MXRunServices::shared();
    // The new curve also costs the plan its objects, so the question names them when there are
    // some.
    const bool objects = run && run->containsObjects();
    platform::AlertSpec spec;
    spec.messageText = title();
    spec.informativeText =
        objects ? MXLocalization::localizedStringForKey(
                      QStringLiteral("AUTO_CURVED_PATH_ALERT_DELETION_WITH_OBJECTS"),
                      QStringLiteral("This will delete the current Panoramic Curve and all your ROIs. Continue?"))
                : MXLocalization::localizedStringForKey(QStringLiteral("AUTO_CURVED_PATH_ALERT_DELETION"),
                                                        QStringLiteral("This will delete the current Panoramic Curve. Continue ?"));
    spec.buttons = QStringList{MXLocalization::localizedStringForKey(QStringLiteral("YES"), QStringLiteral("Yes")),
                               MXLocalization::localizedStringForKey(QStringLiteral("NO"), QStringLiteral("No"))};
    // Yes is the first button. With any other answer the run state is still as it was, and no wait
    // window has been opened.
    if (platform::Alert::runModal(spec).response != platform::AlertFirstButton) return;
    autoCurveRun = AutoCurveRun{};
    // Set before the delay, so that a second press of the button while the first attempt is still
    // waiting is turned away by the test at the top.
    autoCurveRun.active = true;
    // Only remembers the user's consent. The plan itself is cleared in _computeCurvedPath(), once
    // a curve has been found.
    autoCurveRun.clearPlanOnSuccess = true;
    showCurvedPathWaitRendering();
    startComputeCurvedPathLater(kStartDelay);
}

// The closure holds no pointer to this object. It carries a guarded controller pointer and a weak
// reference to alive_, and finds the extensions again through the controller when it fires.
void AutoCurve::startComputeCurvedPathLater(double delay) {
    QPointer<CPRController> target = controller_;
    std::weak_ptr<bool> alive = alive_;
    // The workspace may close meanwhile: the run then ends without a curve.
    platform::Dispatch::after(delay, [target, alive] {
        // Either can go first: the controller, or this object with its alive_. The clean-up uses
        // only file-level state, so it works with both gone; without it the wait window would stay
        // up and the run would still count as active.
        if (alive.expired() || !target) {
            autoCurvedPathWait.reset();
            autoCurveRun = AutoCurveRun{};
            return;
        }
        if (CPRControllerMXAdd* extensions = CPRControllerMXAdd::forController(target)) extensions->autoCurve().startComputeCurvedPath();
    });
}

void AutoCurve::showCurvedPathWaitRendering() {
    // Each attempt comes through here, so a retry keeps the window that is already shown.
    if (autoCurvedPathWait) return;
    autoCurvedPathWait = std::make_unique<WaitRendering>(MXLocalization::localizedString(QStringLiteral("Computing Curved Path...")));
    autoCurvedPathWait->showWindow(controller_ ? controller_->window() : nullptr);
}

void AutoCurve::startComputeCurvedPath() {
    showCurvedPathWaitRendering();
    platform::log(QStringLiteral("Start Automatic Curved Path"));
    autoCurveRun.attempt(platform::Dispatch::now());
    _computeCurvedPath();
    // _computeCurvedPath() reports no result, so this is told after each attempt, including one
    // that found nothing or only booked a retry.
    CurveHeightEditor(nullptr, &extensions_).curveLaidOut();
}

void AutoCurve::_computeCurvedPath() {
    CPRController* controller = controller_.data();
    CPRMPRDCMView* view = controller ? controller->mprView2 : nullptr;
    // Asked before and after the search, because compute() runs in one piece and is not
    // interrupted. With a 4-s limit, a search begun at 3.9 s and finished at 4.5 s has its curve
    // dropped.
    auto tooLate = [] { return autoCurveRun.tooLate(platform::Dispatch::now()); };
    if (!view || tooLate()) {
        stopComputeCurvedPath();
        platform::log(QStringLiteral("Automatic Curved Path : too much time"));
        alertCenterViews();
        return;
    }
    DCMPix* pix = view->curDCM();
    // The sign does not matter: -1.5 is re-centred like 1.5, while exactly 1.0 is searched as it
    // stands.
    if (std::fabs(view->angleMPR()) > 1.0f) {
        if (!autoCurveRun.mayRecentre()) {
            stopComputeCurvedPath();
            platform::log(QStringLiteral("Automatic Curved Path : the views could not be centred"));
            alertCenterViews();
            return;
        }
        // Counted before the retry is booked, so a view that stays turned after the last permitted
        // centring ends the run instead of looping.
        ++autoCurveRun.recentrings;
        extensions_.commands().centerViews();
        // The one early exit that does not call stopComputeCurvedPath(): the run goes on, so its
        // state and the wait window must survive until the next attempt. Any other new exit has to
        // stop the run first.
        startComputeCurvedPathLater(kRetryDelay);
        return;
    }
    if (!pix || !pix->fImage()) {
        stopComputeCurvedPath();
        alertKey("AUTO_CURVED_PATH_NO_CURVE", "Can't find curve.");
        return;
    }
    const MXAutoCurveResult result = MXAutoCurvedPath(AutoCurveRun::searchImage(*pix)).compute();
    platform::log(QStringLiteral("Start Top : angle center - origin - opposite : %1").arg(result.topSpan, 0, 'f', 6));
    platform::log(QStringLiteral("Start Bottom : angle center - origin - opposite : %1").arg(result.bottomSpan, 0, 'f', 6));
    if (result.curvesRefused > 0)
        platform::log(QStringLiteral("Automatic Curved Path : %1 curve(s) found that are not an arch").arg(result.curvesRefused));
    switch (result.outcome) {
    case MXAutoCurveOutcome::Artefacts:
        alertKey("AUTO_CURVED_PATH_ARTIFACTS", "Can't find curve.");
        stopComputeCurvedPath();
        return;
    case MXAutoCurveOutcome::NoCurve:
        platform::log(QStringLiteral("Automatic Curved Path : both paths are nil"));
        alertKey("AUTO_CURVED_PATH_NO_CURVE", "Can't find curve.");
        stopComputeCurvedPath();
        return;
    case MXAutoCurveOutcome::NotEnoughPoints:
        stopComputeCurvedPath();
        platform::log(QStringLiteral("auto Curved Path : not enough points"));
        alertKey("AUTO_CURVED_PATH_NOT_ENOUGH_POINTS", "Can't find curve. Not enough points");
        return;
    case MXAutoCurveOutcome::Curve:
        break;
    }
    if (tooLate()) {
        stopComputeCurvedPath();
        platform::log(QStringLiteral("Automatic Curved Path : too much time"));
        alertCenterViews();
        return;
    }
    platform::log(QStringLiteral("Start Auto Curved Path smooth"));
    // The curve and its plan give way to the new curve only now.
    MXRunServices* run = MXRunServices::shared();
    // Both conditions count: the flag carries the Yes from computeCurvedPath(), and a plan without
    // objects is left alone.
    if (autoCurveRun.clearPlanOnSuccess && run && run->containsObjects()) run->resetData();
    // setNodes() changes the controller's own curve in place, so the change stands between the
    // announcement that an edit begins and those that it was updated and has ended. Keep new
    // changes to the nodes inside this bracket.
    controller->CPRViewWillEditCurvedPath(view);
    AutoCurveRun::setNodes(*controller->curvedPath(), result.nodes, *pix);
    controller->CPRViewDidUpdateCurvedPath(view);
    controller->CPRViewDidEditCurvedPath(view);
    // The curve is complete: its creation ends as a double click ends it.
    if (controller->curvedPathCreationMode()) controller->setCurvedPathCreationMode(false);
    view->update();
    // Waits for the panoramic image while the wait window is still up; stopping the run first
    // would take the window away before the new image is there.
    if (CPRView* cprView = controller->cprView)
        if (CPRStraightenedView* panoramic = cprView->reformationView()) panoramic->waitUntilPixUpdate();
    stopComputeCurvedPath();
}

// The common ending of found and failed runs. The layout follows the curve that exists now, not
// the outcome: after a failed search, an old curve of five nodes still gets the curve layout.
void AutoCurve::stopComputeCurvedPath() {
    if (autoCurvedPathWait) autoCurvedPathWait->close();
    autoCurvedPathWait.reset();
    // Reset before the controller is looked at, so that a closed workspace cannot leave the run
    // marked as active.
    autoCurveRun = AutoCurveRun{};
    CPRController* controller = controller_.data();
    if (!controller) return;
    CPRCurvedPath* curve = controller->curvedPath();
    // Two nodes still count as no curve; the third brings the curve layout.
    if (!curve || curve->nodeCount() <= 2) {
        extensions_.splitViews().splitViewForNoCurvedPath();
    } else {
        extensions_.splitViews().splitViewForCurvedPath();
        if (MXRunServices* run = MXRunServices::shared()) run->shouldOpenSRView();
    }
    CPRView* cprView = controller->cprView;
    CPRStraightenedView* panoramic = cprView ? cprView->reformationView() : nullptr;
    if (panoramic && panoramic->curvedPath()) {
        // The spacing is set on the panoramic view's curve, and the edit is then announced with
        // that view as the sender, so the controller learns of the new spacing.
        panoramic->curvedPath()->setTransverseSectionSpacing(MXTransverseSectionSpacing);
        controller->CPRViewDidEditCurvedPath(panoramic);
        panoramic->update();
    }
}

}  // namespace mx::cpr
