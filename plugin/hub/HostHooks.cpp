// hub::HostHooks: the method hooks and observers of a run (see HostHooks.h).
#include "plugin/cpr/WorkspaceCommands.h"
#include "plugin/cpr/WorkspaceSplitViews.h"
#include "plugin/cpr/WorkspaceTools.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/hub/HostHooks.h"

#include <functional>
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "host/database/BrowserController.h"
#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "host/plugins/HostNotifications.h"
#include "host/surface/SRController.h"
#include "host/view2d/ROIWindow.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/hub/MaxillonPluginFilterInternal.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/CurveHeightEditor.h"
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/cpr/ROIWindowCommentTextViewEditable.h"
#include "plugin/implant/ImplantRunEditor.h"
#include "plugin/implant/MXImplantDisplay.h"
#include "plugin/implant/MXImplantFollowing.h"
#include "plugin/implant/MXImplantPlacement.h"
#include "plugin/plan/TransverseViewData.h"

namespace mx {

namespace {

using platform::log;
using platform::logError;

// Notification names of the window system (the window-will-close and did-become-key names are the
// host's).
constexpr char NSViewFrameDidChangeNotificationName[] = "NSViewFrameDidChangeNotification";
constexpr char NSUndoManagerCheckpointNotificationName[] = "NSUndoManagerCheckpointNotification";

// The region a host notification is about (null when it names none, or a region no list holds).
ROIPtr regionOf(const platform::Notification& notification) {
    // The notification carries a raw pointer. Locking weak_from_this gives shared ownership, so
    // the region lives as long as the handler holds it, and it yields null where shared_from_this
    // would throw for an object without a shared owner. Handlers must therefore accept a null
    // region.
    ROI* roi = notification.objectAs<ROI>();
    return roi ? roi->weak_from_this().lock() : nullptr;
}

}  // namespace

// ---- Hooks ---------------------------------------------------------------------------------------

void hub::HostHooks::aspectsHook() {
    // Every hook made here goes into aspectArray_, the list removeHooks walks; a token left out of
    // it could not be taken out at the end of the run. A hook that fails is logged and the others
    // are still tried.
    CPRController* controller = state_.host.cprController.data();
    if (!controller) return;
    // The middle transverse view's draw: the panoramic view's frame nudge and region refresh after
    // a plan restore. (The planning cluster shows the middle view whenever it shows any; the top
    // view has no size when the cluster is too square for three views, and would never draw.)
    platform::HookToken token;
    // Without a middle view the token stays empty, so the check after this block logs the missing
    // hook just as it does a failed one.
    if (controller->middleTransverseView) {
        token = platform::Hooks::after<void(QRectF)>(static_cast<DCMView*>(controller->middleTransverseView), "DCMView", "drawRect:",
                                                     [](DCMView*, const QRectF&) {
                                                         // This test keeps ordinary draws cheap: nothing is
                                                         // queued unless a refresh is pending.
                                                         if (!MXGlobals::needCPRViewRrefresh) return;
                                                         // The work changes a view's geometry, so it is
                                                         // queued on the main loop instead of being done
                                                         // inside the draw that triggered it.
                                                         platform::Dispatch::mainAsync([] {
                                                             // The filter is looked up when the block runs, not
                                                             // captured when it is queued, because the run can
                                                             // end in between. The flag is tested again since
                                                             // several draws may queue a block before the first
                                                             // one runs; with three queued, the first does the
                                                             // work and the other two return here.
                                                             MaxillonPluginFilter* filter = MaxillonPluginFilter::selfForBlock;
                                                             if (!filter || !MXGlobals::needCPRViewRrefresh) return;
                                                             filter->hostHooks().restoreCPRViewFrame();
                                                             filter->hostHooks().configureFlip();
                                                             MXImplantServices::shared()->cprViewRoiRefresh(*filter);
                                                             // Cleared last, so a draw caused by the steps above
                                                             // can at most queue another block, which then finds
                                                             // the flag down and stops.
                                                             MXGlobals::needCPRViewRrefresh = false;
                                                         });
                                                     });
    }
    if (token)
        aspectArray_.push_back(token);
    else
        logError(QStringLiteral("Filter aspectsHook  : aspect is nil"));
    // The host's own curve deletion.
    token = platform::Hooks::after<CPRMPRDCMView, void()>("CPRMPRDCMView", "deleteCurrentCurvedPath", [](CPRMPRDCMView*) {
        // The hook runs after the host's method, so by the time
        // OsirixDeletedCurvedPathNotificationOberver checks the node count the deletion has
        // already been carried out.
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXDeletedCurvedPathNotification));
    });
    if (token)
        aspectArray_.push_back(token);
    else
        logError(QStringLiteral("Filter aspectsHook  : aspect4 is nil"));
    // A host tool chosen in the CPR window ends the plug-in tool.
    token = platform::Hooks::after<void(int)>(controller, "CPRController", "setToolIndex:", [](CPRController*, const int& index) {
        // The index arrives by reference and the queued block outlives this call, so the block
        // must capture a copy.
        const int chosen = index;
        platform::Dispatch::mainAsync([chosen] {
            if (MaxillonPluginFilter* filter = MaxillonPluginFilter::selfForBlock) filter->hostHooks().didSetToolIndex(chosen);
        });
    });
    if (token)
        aspectArray_.push_back(token);
    else
        logError(QStringLiteral("Filter aspectsHook  : aspect 5 is nil"));
    // The database window's screen change no longer runs the host's handler.
    token = platform::Hooks::instead<BrowserController, void(const platform::Notification&)>(
        "BrowserController", "windowDidChangeScreen:",
        [](BrowserController*, const platform::Notification&) { platform::Dispatch::mainAsync([] {}); });
    if (token)
        aspectArray_.push_back(token);
    else
        logError(QStringLiteral("Filter aspectsHook  : aspect 6 is nil"));
}

void hub::HostHooks::aspectHookCPRStraigthenedView() {
    // The panoramic view is reached through the bound planning views, so this has to be called
    // after bindPlanningViews; before that it returns without a hook.
    if (!filter_.cprRecords().cprView || !filter_.cprRecords().cprView->reformationView()) return;
    platform::HookToken token = platform::Hooks::after<DCMView::EventSignature>(
        static_cast<DCMView*>(filter_.cprRecords().cprView->reformationView()), "DCMView", "mouseDown:",
        [](DCMView*, const std::optional<platform::Event>&) {
            // Queued so that the press is fully handled first and the 3D plane is rendered from
            // the state it leaves.
            platform::Dispatch::mainAsync([] {
                if (MaxillonPluginFilter* filter = MaxillonPluginFilter::selfForBlock) filter->view3DServices().render3DTspPlane();
            });
        });
    // Kept in the same list as the hooks of aspectsHook, so removeHooks takes it out with them.
    if (token) aspectArray_.push_back(token);
}

void hub::HostHooks::didSetToolIndex(int index) {
    // Indexes below 1000 are raised to 1000 and the rest pass unchanged: 5 becomes 1000, 1003
    // stays 1003. Without the plug-in's CPR extensions there is no tool to set.
    if (filter_.cprExtensions()) filter_.cprExtensions()->tools().setMXTool(index < 1000 ? 1000 : index);
}

void hub::HostHooks::restoreCPRViewFrame() {
    CPRView* view = state_.host.cprController ? state_.host.cprController->cprView : nullptr;
    CPRStraightenedView* reformation = view ? view->reformationView() : nullptr;
    if (!reformation) return;
    // Position and width stay as they are and only the height changes, for example from 400 to
    // 401. Each call adds another pixel, so the caller's needCPRViewRrefresh flag is what keeps
    // the view from growing with every draw.
    QRect frame = reformation->geometry();
    frame.setHeight(frame.height() + 1);  // the smallest step a widget frame takes
    reformation->setGeometry(frame);
}

void hub::HostHooks::configureFlip() {
    CPRController* controller = state_.host.cprController.data();
    if (!controller) return;
    // The panoramic view has both flips reset, while the transverse views below have only the
    // vertical one reset; their horizontal flip is left as it is.
    if (controller->cprView && controller->cprView->reformationView()) {
        controller->cprView->reformationView()->setXFlipped(false);
        controller->cprView->reformationView()->setYFlipped(false);
    }
    // Any of the three may be null, so each is tested before use.
    for (CPRTransverseView* view : {controller->bottomTransverseView, controller->middleTransverseView, controller->topTransverseView})
        if (view) view->setYFlipped(false);
}

void hub::HostHooks::removeHooks() {
    // Each token must be removed before the list is cleared: clearing alone, as forgetHooks does,
    // calls no remove() on them.
    for (platform::HookToken& token : aspectArray_) token.remove();
    aspectArray_.clear();
}

// ---- Notification observers ----------------------------------------------------------------------

void hub::HostHooks::addKeyValueObservers(CPRController* controller) {
    // These strings must match the ones compared in observeValueForKeyPath; a path added here
    // without a branch there has no effect.
    for (const char* keyPath : {"self.curvedPath.transverseSectionPosition", "self.straightenedCPRAngle", "self.clippingRangeMode",
                                "curvedPathCreationMode"}) {
        const QString path = QString::fromLatin1(keyPath);
        // The path is captured by value because the local string is gone when the change arrives.
        // The callback also holds this object, so removeObservers has to run before it is
        // destroyed.
        kvoTokens_.push_back(controller->observe(path, [this, path](const platform::KeyValueChange&) { observeValueForKeyPath(path); }, &filter_));
    }
}

void hub::HostHooks::removeObservers() {
    // Notification observers are dropped by their owner, the filter, under which
    // addNotificationsObservers registers them; key-value observations are ended through their own
    // tokens below.
    platform::NotificationCenter::defaultCenter().removeObserversOf(&filter_);
    for (platform::ObservationToken& token : kvoTokens_) token.remove();
    kvoTokens_.clear();
    // Held apart from kvoTokens_ because this observation starts later, when the planning views
    // are bound at a first draw, and not in addKeyValueObservers.
    cprViewFrameToken_.remove();
}

void hub::HostHooks::addNotificationsObservers() {
    log(QStringLiteral("Add notifications observers"));
    auto& center = platform::NotificationCenter::defaultCenter();
    using Handler = std::function<void(const platform::Notification&)>;
    // A lambda that captures this reference by reference refers to the filter itself, not to the
    // local name, so the handlers stay valid after this method returns.
    MaxillonPluginFilter& filter = filter_;
    const std::pair<QString, Handler> observations[] = {
        {QString::fromLatin1(OsirixROISelectedNotification), [this](const platform::Notification& n) { roiSelected(n); }},
        {QString::fromLatin1(OsirixROIRemovedFromArrayNotification), [this](const platform::Notification& n) { roiRemovedFromArray(n); }},
        {QString::fromLatin1(MXImplantDidChangeNotification), [this](const platform::Notification& n) { implantDidChangeNotificationObserver(n); }},
        {QString::fromLatin1(OsirixDrawObjectsNotification), [this](const platform::Notification& n) { osirixDrawObjectNotificationObserver(n); }},
        {QString::fromLatin1(NSViewFrameDidChangeNotificationName),
         [this](const platform::Notification& n) { NSViewFrameDidChangeNotificationObserver(n); }},
        {QString::fromLatin1(OsirixROIChangeNotification), [this](const platform::Notification& n) { osirixROIChangeNotificationObserver(n); }},
        {QString::fromLatin1(MXDeletedCurvedPathNotification),
         [this](const platform::Notification& n) { OsirixDeletedCurvedPathNotificationOberver(n); }},
        {QString::fromLatin1(NSWindowDidBecomeKeyNotification),
         [this](const platform::Notification& n) { NSWindowDidBecomeKeyNotificationObserver(n); }},
        {QString::fromLatin1(NSUndoManagerCheckpointNotificationName),
         [&filter](const platform::Notification& n) { filter.menu().undoManagerCheckpointNotificationObserver(n); }},
        {QString::fromLatin1(NSWindowWillCloseNotification),
         [&filter](const platform::Notification& n) { filter.run().windowWillCloseNotificationObserver(n); }},
        {QString::fromLatin1(HostWillSaveScreenshotsNotification),
         [&filter](const platform::Notification& n) { filter.view3DWindow().hostWillSaveScreenshotsNotificationObserver(n); }},
    };
    // Observed on the principal class's behalf: its observers go together (removeObservers).
    for (const auto& [name, handler] : observations) center.addObserver(name, nullptr, &filter_, handler);
}

void hub::HostHooks::NSWindowDidBecomeKeyNotificationObserver(const platform::Notification& notification) {
    // The host's region window (its "ROI" window) that became key, if it is one.
    QWidget* key = notification.objectAs<QWidget>();
    ROIWindow* regionWindow = nullptr;
    // The key widget is only compared by address with the region windows found among the top-level
    // widgets. A null key matches nothing, because a candidate must be non-null first.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        ROIWindow* candidate = ROIWindow::fromWindow(window);
        if (candidate && candidate == key) {
            regionWindow = candidate;
            break;
        }
    }
    if (!regionWindow) return;
    // The plug-in recognises its implant regions by their comments: there the comment cannot be
    // edited, nor an edit be limited to the one region; any other region stays fully editable.
    const ROIPtr region = regionWindow->curROI();
    // A region window without a current region gives an empty comment, which goes through the same
    // comparison.
    const QString comment = region ? region->comments() : QString();
    // The comparison is exact and case-sensitive: a comment that merely contains one of the three
    // titles counts as an ordinary region and stays editable.
    const bool editable = comment != QLatin1String(MXROICommentImplantGuideTitle) && comment != QLatin1String(MXROICommentImplantTitle) &&
                          comment != QLatin1String(MXROICommentImplantContourTitle);
    ROIWindowCommentTextViewEditable adjusted(regionWindow);
    // Set in both directions each time the window becomes key, so a window that showed an implant
    // region is unlocked again once it shows another kind.
    adjusted.setCommentTextViewEditable(editable);
    adjusted.setAllWithSameNameEnable(editable);
}

void hub::HostHooks::roiSelected(const platform::Notification& notification) {
    // The region may be null here, and the run flags are not tested before it is passed on.
    MXImplantPlacement(filter_).roiSelected(regionOf(notification));
}

void hub::HostHooks::roiRemovedFromArray(const platform::Notification& notification) {
    // While the run is closing, removals are ignored, so tearing the regions down is not handled
    // as a change to the plan.
    if (!MXGlobals::isPluginON || state_.flags.isClosing) return;
    MXImplantPlacement(filter_).roiRemovedFromArray(regionOf(notification));
}

void hub::HostHooks::implantDidChangeNotificationObserver(const platform::Notification& notification) {
    if (!MXGlobals::isPluginON || state_.flags.isClosing) return;
    // The keys of the changed implants (one announcement for each user action), or none.
    const QStringList keys = implant::RecordEditor::changedKeys(notification);
    // An announcement without keys still needs one refresh, made with a null key, as the loop
    // below then does nothing. Two keys give two calls and no null one.
    if (keys.isEmpty()) MXImplantDisplay(filter_).implantDidChange(QString());
    for (const QString& key : keys) MXImplantDisplay(filter_).implantDidChange(key);
}

void hub::HostHooks::NSViewFrameDidChangeNotificationObserver(const platform::Notification& notification) {
    if (!MXGlobals::isPluginON || state_.flags.isClosing) return;
    QObject* object = notification.objectAs<QObject>();
    // Frame changes of other objects match neither cast and are ignored. A resized CPR view resets
    // the zoom of the transverse view, if that one is bound already.
    if (qobject_cast<CPRView*>(object)) {
        if (filter_.cprRecords().transverseView) CPRTransverseViewMD(filter_.cprRecords().transverseView.data()).resetZoomLevel();
    } else if (auto* panoramic = qobject_cast<CPRStraightenedView*>(object)) {
        // The image has to be up to date for the new frame before the regions are refreshed
        // against it.
        panoramic->waitUntilPixUpdate();
        MXImplantServices::shared()->cprViewRoiRefresh(filter_);
    }
}

void hub::HostHooks::osirixROIChangeNotificationObserver(const platform::Notification& notification) {
    if (!MXGlobals::isPluginON || state_.flags.isClosing) return;
    MXImplantPlacement(filter_).osirixROIChangeNotificationObserver(regionOf(notification));
}

void hub::HostHooks::osirixDrawObjectNotificationObserver(const platform::Notification& notification) {
    // Draw notifications keep coming, but the binding below is wanted once: as soon as either
    // planning view is recorded, later draws return here.
    if (filter_.cprRecords().transverseView || filter_.cprRecords().cprView || !state_.host.cprController) return;
    auto* view = notification.objectAs<DCMView>();
    auto* transverse = dynamic_cast<CPRTransverseView*>(view);
    if (!transverse || transverse->sectionType() != CPRTransverseView::Middle) return;
    // The address check keeps out a middle transverse view that belongs to another CPR window than
    // this run's.
    if (transverse != state_.host.cprController->middleTransverseView) return;
    // Must come before the rest: the frame observation and the mouse hook below both read the
    // recorded views, which were still null at the top of this method.
    filter_.bindPlanningViews(transverse, state_.host.cprController->cprView);
    // Hosts from 9.5 on (compared number by number) start the transverse views at their default zoom.
    if (state_.flags.isOsiriX && !hub::Updates::isHostVersionLowerThan(QStringLiteral("9.5"))) CPRTransverseViewMD(transverse).mx_setDefaultScale();
    if (filter_.cprRecords().cprView)
        cprViewFrameToken_ = filter_.cprRecords().cprView->observe(QStringLiteral("self.frame"), [this](const platform::KeyValueChange&) {
            observeValueForKeyPath(QStringLiteral("self.frame"));
        }, &filter_);
    MXImplantServices::shared()->cprViewRoiRefresh(filter_);
    aspectHookCPRStraigthenedView();
}

void hub::HostHooks::observeValueForKeyPath(const QString& keyPath) {
    CPRController* controller = state_.host.cprController.data();
    if (!controller || state_.flags.isClosing) return;
    if (!MXGlobals::isPluginON) return;
    if (keyPath == QLatin1String("self.curvedPath.transverseSectionPosition")) {
        MXImplantFollowing(filter_).transverseSectionPositionDidChange();
    } else if (keyPath == QLatin1String("self.straightenedCPRAngle")) {
        // Setting the angle is itself a change of the observed value and can lead back here. The
        // test ends that: an angle of 15 is set to 0, and the next call finds 0 and does nothing.
        if (controller->straightenedCPRAngle() != 0.0) controller->setStraightenedCPRAngle(0.0);
    } else if (keyPath == QLatin1String("self.clippingRangeMode")) {
        MXImplantServices::shared()->cprViewRoiRefresh(filter_);
    } else if (keyPath == QLatin1String("curvedPathCreationMode")) {
        CPRCurvedPath* curve = controller->curvedPath();
        // With no node or a single one there is no curve to orient or flatten, so that step is
        // skipped; the split views are adapted in either case, after the curve is finished.
        if (curve && curve->nodeCount() > 1) curvedPathCreationModeDidChange();
        if (filter_.cprExtensions()) filter_.cprExtensions()->splitViews().splitViewForCurvedPathCreationMode();
    }
}

// A curve of at least two nodes was finished (or its drawing started again): it is oriented, made
// planar at its nodes' mean height and shown so in every view, the views are centred on it, its
// sections are spaced 4 mm apart two seconds later, and the 3D window opens when a curve edit was
// to open it.
void hub::HostHooks::curvedPathCreationModeDidChange() {
    CPRController* controller = state_.host.cprController.data();
    // Only the controller is checked. The curve is used below without a null test, so a caller
    // must make sure it exists and has at least two nodes, as observeValueForKeyPath does.
    if (!controller) return;
    // The window's curve, oriented and flattened, then handed to every view (the panoramic view's
    // copy included) as an edit on the view the curve is drawn on.
    CPRCurvedPath* curve = controller->curvedPath();
    filter_.archPositions().checkCurvedPath();
    CPRCurvedPathMXAdd(curve).mx_makePlane();
    // The curve was changed directly above, so this pair of calls, in this order, is what reports
    // the change to the window as an edit.
    controller->CPRViewWillEditCurvedPath(controller->mprView2);
    controller->CPRViewDidEditCurvedPath(controller->mprView2);
    if (filter_.cprExtensions()) filter_.cprExtensions()->commands().centerViews();
    // The QPointer becomes null if the window is destroyed during the delay. The block tests it
    // first, so the run's state is not read in that case, and then compares it with the current
    // controller in case a new run has another window.
    const QPointer<CPRController> window(controller);
    platform::Dispatch::after(2.0, [this, window] {
        // The run (and with it its window) may have ended in the meantime.
        if (!window || window.data() != state_.host.cprController.data() || state_.flags.isClosing || !MXGlobals::isPluginON) return;
        // Looked up when the delay is over, since the view or its curve may have changed or gone
        // by then.
        CPRStraightenedView* panoramic = filter_.archPositions().panoramicReformationView();
        if (!panoramic || !panoramic->curvedPath()) return;
        // The spacing is set on the panoramic view's own curve, so the edit is reported with that
        // view as its source, unlike the edit on mprView2 above.
        panoramic->curvedPath()->setTransverseSectionSpacing(MXTransverseSectionSpacing);
        window->CPRViewDidEditCurvedPath(panoramic);
        panoramic->update();
        // update() merely schedules a paint; repaint() draws the new sections at once.
        panoramic->repaint();
    });
    // Runs straight away, without waiting for the delayed spacing step.
    filter_.view3DWindow().shouldOpenSRView();
}

void hub::HostHooks::OsirixDeletedCurvedPathNotificationOberver(const platform::Notification&) {
    CPRController* controller = state_.host.cprController.data();
    // Goes on only when the curve exists and is empty. If nodes remain, the plan still has a curve
    // to belong to and nothing is cleared.
    if (!controller || !controller->curvedPath() || controller->curvedPath()->nodeCount() > 0) return;
    MXGlobals::previousCPRCurvedPath.reset();
    if (filter_.cprExtensions()) {
        filter_.cprExtensions()->commands().centerViews();
        filter_.cprExtensions()->splitViews().splitViewForNoCurvedPath();
    }
    // Read before resetData, which clears these records; read afterwards, it would be false each
    // time and the message would never appear.
    const bool hadRecords = !filter_.implantRecords().transverseViewDataDic.isEmpty();
    // resetData covers the live plan of the current arch position; the archived plan is handled by
    // the separate call after it.
    filter_.archPositions().resetData();
    filter_.planArchive().resetArchivedPluginObjects();
    // The user is told only if there was something to lose. The alert is modal and comes after the
    // clearing, so no plan data of the deleted curve is left in use while it is open.
    if (hadRecords) {
        platform::AlertSpec spec;
        spec.messageText = hub::LK(QStringLiteral("CURVE_DELETION_TITLE"), QStringLiteral("Curve Deletion"));
        spec.informativeText =
            hub::LK(QStringLiteral("CURVE_DELETION_MESSAGE"), QStringLiteral("All your ROI have been deleted."));
        spec.buttons = QStringList{QStringLiteral("OK")};
        spec.style = platform::AlertStyle::Informational;
        platform::Alert::runModal(spec);
    }
    // Runs whether or not the alert was shown; if it was, only after the user has closed it.
    cpr::CurveHeightEditor(&filter_, filter_.cprExtensions()).curveLaidOut();
}

}  // namespace mx
