// cpr::Commands: commands on the views and the arch curve of the workspace: centring, resetting the
// MPR views and their scales, the curve-height slider, the refresh after a curve change, deleting,
// reversing and tilting the curve.
#include "plugin/cpr/WorkspaceCommands.h"

#include <QMainWindow>

#include <cmath>

#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "host/imaging/N3BezierPath.h"
#include "host/plugins/HostNotifications.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"
#include "platform/UserDefaults.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/core/MXLog.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/CurveEditGuard.h"
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"
#include "plugin/cpr/WorkspaceSplitViews.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRunServices.h"

namespace mx::cpr {

namespace {

// The tilt step: 6 degrees in radians, as a single-precision value.
constexpr float kTiltStep = 0.10471976f;
// Seconds.
constexpr double kFullDetailDelay = 0.4;
// A stored user setting, which mx_resetViews() switches on for a moment and then puts back.
const QString kSyncZoomLevelMPR = QStringLiteral("syncZoomLevelMPR");

}  // namespace

Commands::Commands(CPRControllerMXAdd& extensions) : extensions_(extensions), controller_(extensions.controller()) {}

// Shifts the rendering's window centre by an offset taken from the patient point under the middle
// of mprView2, draws at low detail, and books one full-detail pass for later. It returns no
// result: the automatic curve learns whether it helped by reading the view's angle again at its
// next attempt.
void Commands::centerViews() {
    CPRController* controller = controller_.data();
    CPRMPRDCMView* view = controller ? controller->mprView2 : nullptr;
    if (!view) return;
    // The part of the view on screen (a collapsed pane keeps a frame out of sight).
    const QSize shown = view->visibleRegion().boundingRect().size();
    // Either side is enough to refuse: a strip of 400 x 8 is too small. Nothing has been changed
    // at this point.
    if (shown.width() < 10 || shown.height() < 10) {
        platform::log(QStringLiteral("unable to perform centerViews : mprView2.frame too small"));
        return;
    }
    // The tool and the keyboard focus are noted here because the steps below move the focus to the
    // view; both are given back at the end. The guarded pointer covers a widget that is destroyed
    // in between.
    const int tool = view->currentTool();
    QMainWindow* window = controller->window();
    QPointer<QWidget> responder = window ? window->focusWidget() : nullptr;
    view->setFocus(Qt::OtherFocusReason);
    controller->setLowLOD(true);
    view->restoreCamera();
    // The patient point under the view's centre.
    const double w = view->frame().width(), h = view->frame().height();
    const QPointF image = view->ConvertFromNSView2GL(QPointF(w / 2.0, h / 2.0));
    // Stays zero when the view has no pix; the offsets are then zero too, and the window centre is
    // simply the middle of the view.
    float dicom[3] = {0, 0, 0};
    if (DCMPix* pix = view->pix()) pix->convertPixX(float(image.x()), float(image.y()), dicom, true);
    const double sx = view->pixelSpacingX(), sy = view->pixelSpacingY();
    // Patient distance over pixel size, halved: 20 mm at 0.5 mm per pixel gives 20 / 0.5 / 2 = 20.
    // A spacing of zero gives no offset instead of a division by zero.
    const float ox = sx > 0 ? float(dicom[0] / sx / 2.0) : 0.0f;
    const float oy = sy > 0 ? float(dicom[1] / sy / 2.0) : 0.0f;
    // x is subtracted and y added. In a view 400 x 300 with offsets of 20 and 10, the centre
    // becomes (180, 160), which is then converted to device pixels for high-density screens.
    view->vrView()->setWindowCenter(view->convertPointToBacking(QPointF(w / 2.0 - ox, h / 2.0 + oy)));
    view->updateViewMPR();
    view->restoreCamera();
    view->camera()->setWindowCenter(0.0, 0.0);
    view->camera()->setForceUpdate(true);
    if (view->vrView()->lowResLODFactor() > 1.0f)
        for (CPRMPRDCMView* mpr : {controller->mprView1, controller->mprView2, controller->mprView3})
            if (mpr) mpr->camera()->setForceUpdate(true);
    // The factor is relative, so it builds up: 1.0 becomes 0.9, then 0.81 after a second call,
    // unless the LOD is set in between.
    for (CPRMPRDCMView* mpr : {controller->mprView1, controller->mprView2, controller->mprView3})
        if (mpr) mpr->setLOD(mpr->LOD() * 0.9f);
    view->restoreCamera();
    view->updateViewMPR();
    // Full detail once, 0.4 s after the last call.
    platform::Dispatch::cancelPreviousPerformRequests(controller, QStringLiteral("delayedFullLODRendering:"));
    QPointer<CPRController> target = controller;
    platform::Dispatch::performAfterDelay(controller, QStringLiteral("delayedFullLODRendering:"), kFullDetailDelay, [target] {
        if (target) target->delayedFullLODRendering(nullptr);
    });
    if (responder) responder->setFocus(Qt::OtherFocusReason);
    controller->setToolIndex(tool);
}

// Needs all three views and changes nothing when one is missing. mprView1 is reset first with zoom
// synchronisation on, then mprView2 and mprView3 get their own up directions.
void Commands::mx_resetViews() {
    CPRController* controller = controller_.data();
    if (!controller || !controller->mprView1 || !controller->mprView2 || !controller->mprView3) return;
    CPRMPRDCMView* const views[3] = {controller->mprView1, controller->mprView2, controller->mprView3};
    const int tool = controller->mprView2->currentTool();
    QMainWindow* window = controller->window();
    QPointer<QWidget> responder = window ? window->focusWidget() : nullptr;
    // The reset renders at reduced detail.
    for (CPRMPRDCMView* view : views) {
        // Automatic detail is held off so that the fixed LOD stays in force through the whole
        // reset; both are undone near the end.
        view->setDontUseAutoLOD(true);
        view->setLOD(40.0f);
    }
    auto& defaults = platform::UserDefaults::standard();
    // The user's own choice, kept so that it can be put back. Do not add a return between here and
    // the line that restores it, or the setting would stay switched on.
    const bool syncZoom = defaults.boolForKey(kSyncZoomLevelMPR);
    defaults.setBool(true, kSyncZoomLevelMPR);
    controller->mprView1->setFocus(Qt::OtherFocusReason);
    controller->mprView1->vrView()->resetImage(controller);
    // With mprView2 back at angle 0, the automatic curve's angle test passes without a
    // re-centring.
    for (CPRMPRDCMView* view : views) view->setAngleMPR(0.0f);
    controller->mprView1->updateViewMPR();
    controller->mprView2->camera()->setViewUp(Point3D(0.0f, -1.0f, 0.0f));
    controller->mprView3->setFocus(Qt::OtherFocusReason);
    controller->mprView3->camera()->setViewUp(Point3D(0.0f, 0.0f, 1.0f));
    controller->mprView3->camera()->setRollAngle(0.0);
    controller->mprView3->setAngleMPR(0.0f);
    controller->mprView3->restoreCamera();
    controller->mprView3->updateViewMPR();
    // Written back only when it was off; otherwise the stored value is already right.
    if (!syncZoom) defaults.setBool(false, kSyncZoomLevelMPR);
    for (CPRMPRDCMView* view : views) view->setDontUseAutoLOD(false);
    controller->setLOD(1.0f);
    if (responder) responder->setFocus(Qt::OtherFocusReason);
    controller->setToolIndex(tool);
    if (CPRTransverseView* middle = controller->middleTransverseView) {
        // Scale 1 is set on the middle view first, since the next call takes it as the model for
        // the other transverse views.
        middle->setScaleValue(1.0f);
        controller->propagateOriginRotationAndZoomToTransverseViews(middle);
    }
}

// These are fixed scales, not factors: a second call changes nothing more.
void Commands::resetMprViewsScales() {
    CPRController* controller = controller_.data();
    if (!controller) return;
    if (controller->mprView1) controller->mprView1->setScaleValue(1.2f);
    if (controller->mprView2) controller->mprView2->setScaleValue(0.9f);
    if (controller->mprView3) controller->mprView3->setScaleValue(1.2f);
}

// The common last step after the curve was changed in place. The middle transverse view gets the
// curve first, because the edit is then announced in its name.
void Commands::refresh() {
    CPRController* controller = controller_.data();
    if (!controller || !controller->curvedPath()) return;
    if (controller->middleTransverseView) controller->middleTransverseView->setCurvedPath(*controller->curvedPath());
    controller->CPRViewWillEditCurvedPath(controller->middleTransverseView);
    controller->CPRViewDidEditCurvedPath(controller->middleTransverseView);
}

void Commands::mx_refresh() {
    CPRController* controller = controller_.data();
    if (!controller || !controller->curvedPath()) return;
    CPRCurvedPathMXAdd(controller->curvedPath()).mx_changeNodes();
    refresh();
}

// The deletion goes through mprView3, so nothing happens without that view. The notification
// follows the deletion, so its observers already find the curve gone, and it is posted without a
// check that there was a curve.
void Commands::mx_deleteCurvedPath() {
    CPRController* controller = controller_.data();
    if (!controller || !controller->mprView3) return;
    controller->mprView3->deleteCurrentCurvedPath();
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(OsirixDeletedCurvedPathNotification));
}

// Reversing swaps the curve's two ends: a point 30 mm from the start of a 120 mm curve is 90 mm
// from it afterwards. Section records or regions on the panoramic view therefore stop the command
// with a message, and the user has to delete them first.
void Commands::invertCurvedPath() {
    CPRController* controller = controller_.data();
    if (!controller) return;
    MXPluginHub* filter = extensions_.hub();
    CPRStraightenedView* panoramic = controller->cprView ? controller->cprView->reformationView() : nullptr;
    const bool regions = panoramic && !panoramic->curRoiList().empty();
    if (filter && (!MXImplantServices::shared()->sectionRecords(*filter).isEmpty() || regions)) {
        platform::AlertSpec spec;
        spec.messageText = QStringLiteral("Maxillon");
        spec.informativeText = MXLocalization::localizedStringForKey(QStringLiteral("PATH_INVERT_WARNING"),
                                                                     QStringLiteral("Please delete all the ROIs to enable Path Invert."));
        spec.buttons = QStringList{QStringLiteral("OK")};
        platform::Alert::runModal(spec);
        return;
    }
    nodesReverse();
}

// Asks nothing and checks no records; invertCurvedPath() holds that test, so a command of the user
// should go through it.
void Commands::nodesReverse() {
    CPRController* controller = controller_.data();
    if (!controller || !controller->curvedPath()) return;
    CPRCurvedPathMXAdd(controller->curvedPath()).nodesReverse();
    refresh();
}

// Down is the positive angle and up the negative one, so one of each brings the curve back, apart
// from rounding.
void Commands::tiltDownCurvedPath() { tiltCurvedPath(kTiltStep); }

void Commands::tiltUpCurvedPath() { tiltCurvedPath(-kTiltStep); }

void Commands::tiltCurvedPath(float angle) {
    CPRController* controller = controller_.data();
    CPRCurvedPath* curve = controller ? controller->curvedPath() : nullptr;
    if (!curve) return;
    MXPluginHub* filter = extensions_.hub();
    // With objects in the plan, the guard's question takes the place of the tilt: this call ends
    // without turning the curve, whatever the answer.
    if (filter && MXRunServices::of(*filter).containsObjects()) {
        cpr::CurveEditGuard(*filter, &extensions_).ask();
        return;
    }
    // A reference, so the transform below changes the curve itself and not a copy.
    N3BezierPath& path = curve->bezierPath();
    if (path.isEmpty()) return;
    const N3Vector start = path.vectorAtStart(), end = path.vectorAtEnd();
    const N3Vector axis = N3VectorNormalize(N3VectorSubtract(end, start));
    // A normalised vector has length 1, so 0.5 only separates a usable axis from none. When both
    // ends coincide there is no direction, and the negated test also catches a length that is not
    // a number.
    if (!(N3VectorLength(axis) > 0.5)) return;  // no line to tilt about
    // The rotation about the line through the first and last nodes: there, the curve stays put.
    const N3AffineTransform toAxis = N3AffineTransformMakeTranslation(-start.x, -start.y, -start.z);
    // Applied in the order move, turn, move back. A start at (10, 0, 0) goes to the origin, stays
    // there in the turn and returns to (10, 0, 0). A node 40 mm from the line moves by 2 x 40 x
    // sin(3 degrees), about 4.2 mm.
    const N3AffineTransform turn = N3AffineTransformMakeRotationAroundVector(double(angle), axis);
    const N3AffineTransform back = N3AffineTransformMakeTranslation(start.x, start.y, start.z);
    path.applyAffineTransform(N3AffineTransformConcat(N3AffineTransformConcat(toAxis, turn), back));
    refresh();
}

}  // namespace mx::cpr
