// The principal class's method hooks on host classes, its notification observers and its
// application menu.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "host/database/BrowserController.h"
#include "host/cpr/CPRController.h"
#include "host/cpr/CPRCurvedPath.h"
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
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/cpr/ROIWindowCommentTextViewEditable.h"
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
    ROI* roi = notification.objectAs<ROI>();
    return roi ? roi->weak_from_this().lock() : nullptr;
}

}  // namespace

// ---- Hooks ---------------------------------------------------------------------------------------

void MaxillonPluginFilter::aspectsHook() {
    CPRController* controller = cprController_.data();
    if (!controller) return;
    // The middle transverse view's draw: the panoramic view's frame nudge and region refresh after
    // a plan restore. (The planning cluster shows the middle view whenever it shows any; the top
    // view has no size when the cluster is too square for three views, and would never draw.)
    platform::HookToken token;
    if (controller->middleTransverseView) {
        token = platform::Hooks::after<void(QRectF)>(static_cast<DCMView*>(controller->middleTransverseView), "DCMView", "drawRect:",
                                                     [](DCMView*, const QRectF&) {
                                                         if (!MXGlobals::needCPRViewRrefresh) return;
                                                         platform::Dispatch::mainAsync([] {
                                                             MaxillonPluginFilter* filter = MaxillonPluginFilter::selfForBlock;
                                                             if (!filter || !MXGlobals::needCPRViewRrefresh) return;
                                                             filter->restoreCPRViewFrame();
                                                             filter->_configureFlip();
                                                             filter->cprViewRoiRefresh();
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
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXDeletedCurvedPathNotification));
    });
    if (token)
        aspectArray_.push_back(token);
    else
        logError(QStringLiteral("Filter aspectsHook  : aspect4 is nil"));
    // A host tool chosen in the CPR window ends the plug-in tool.
    token = platform::Hooks::after<void(int)>(controller, "CPRController", "setToolIndex:", [](CPRController*, const int& index) {
        const int chosen = index;
        platform::Dispatch::mainAsync([chosen] {
            if (MaxillonPluginFilter* filter = MaxillonPluginFilter::selfForBlock) filter->_didSetToolIndex(chosen);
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

void MaxillonPluginFilter::aspectHookCPRStraigthenedView() {
    if (!cprView_ || !cprView_->reformationView()) return;
    platform::HookToken token = platform::Hooks::after<DCMView::EventSignature>(
        static_cast<DCMView*>(cprView_->reformationView()), "DCMView", "mouseDown:",
        [](DCMView*, const std::optional<platform::Event>&) {
            platform::Dispatch::mainAsync([] {
                if (MaxillonPluginFilter* filter = MaxillonPluginFilter::selfForBlock) filter->render3DTspPlane();
            });
        });
    if (token) aspectArray_.push_back(token);
}

void MaxillonPluginFilter::_didSetToolIndex(int index) {
    if (cprExtensions_) cprExtensions_->setMXTool(index < 1000 ? 1000 : index);
}

void MaxillonPluginFilter::restoreCPRViewFrame() {
    CPRView* view = cprController_ ? cprController_->cprView : nullptr;
    CPRStraightenedView* reformation = view ? view->reformationView() : nullptr;
    if (!reformation) return;
    QRect frame = reformation->geometry();
    frame.setHeight(frame.height() + 1);  // the smallest step a widget frame takes
    reformation->setGeometry(frame);
}

void MaxillonPluginFilter::_configureFlip() {
    CPRController* controller = cprController_.data();
    if (!controller) return;
    if (controller->cprView && controller->cprView->reformationView()) {
        controller->cprView->reformationView()->setXFlipped(false);
        controller->cprView->reformationView()->setYFlipped(false);
    }
    for (CPRTransverseView* view : {controller->bottomTransverseView, controller->middleTransverseView, controller->topTransverseView})
        if (view) view->setYFlipped(false);
}

// ---- Notification observers ----------------------------------------------------------------------

void MaxillonPluginFilter::addNotificationsObservers() {
    log(QStringLiteral("Add notifications observers"));
    auto& center = platform::NotificationCenter::defaultCenter();
    using Handler = void (MaxillonPluginFilter::*)(const platform::Notification&);
    const std::pair<QString, Handler> observations[] = {
        {QString::fromLatin1(OsirixROISelectedNotification), &MaxillonPluginFilter::roiSelected},
        {QString::fromLatin1(OsirixROIRemovedFromArrayNotification), &MaxillonPluginFilter::roiRemovedFromArray},
        {QString::fromLatin1(MXImplantDidChangeNotification), &MaxillonPluginFilter::_implantDidChangeNotificationObserver},
        {QString::fromLatin1(OsirixDrawObjectsNotification), &MaxillonPluginFilter::osirixDrawObjectNotificationObserver},
        {QString::fromLatin1(NSViewFrameDidChangeNotificationName), &MaxillonPluginFilter::NSViewFrameDidChangeNotificationObserver},
        {QString::fromLatin1(OsirixROIChangeNotification), &MaxillonPluginFilter::osirixROIChangeNotificationObserver},
        {QString::fromLatin1(MXDeletedCurvedPathNotification), &MaxillonPluginFilter::OsirixDeletedCurvedPathNotificationOberver},
        {QString::fromLatin1(NSWindowDidBecomeKeyNotification), &MaxillonPluginFilter::NSWindowDidBecomeKeyNotificationObserver},
        {QString::fromLatin1(NSUndoManagerCheckpointNotificationName), &MaxillonPluginFilter::undoManagerCheckpointNotificationObserver},
        {QString::fromLatin1(NSWindowWillCloseNotification), &MaxillonPluginFilter::windowWillCloseNotificationObserver},
        {QString::fromLatin1(HostWillSaveScreenshotsNotification), &MaxillonPluginFilter::hostWillSaveScreenshotsNotificationObserver},
    };
    for (const auto& [name, handler] : observations)
        center.addObserver(name, nullptr, this, [this, handler](const platform::Notification& n) { (this->*handler)(n); });
}

void MaxillonPluginFilter::NSWindowDidBecomeKeyNotificationObserver(const platform::Notification& notification) {
    // The host's region window (its "ROI" window) that became key, if it is one.
    QWidget* key = notification.objectAs<QWidget>();
    ROIWindow* regionWindow = nullptr;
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
    const QString comment = region ? region->comments() : QString();
    const bool editable = comment != QLatin1String(MXROICommentImplantGuideTitle) && comment != QLatin1String(MXROICommentImplantTitle) &&
                          comment != QLatin1String(MXROICommentImplantContourTitle);
    ROIWindowCommentTextViewEditable adjusted(regionWindow);
    adjusted.setCommentTextViewEditable(editable);
    adjusted.setAllWithSameNameEnable(editable);
}

void MaxillonPluginFilter::roiSelected(const platform::Notification& notification) {
    MXImplantPlacement(*this).roiSelected(regionOf(notification));
}

void MaxillonPluginFilter::roiRemovedFromArray(const platform::Notification& notification) {
    if (!MXGlobals::isPluginON || isClosing_) return;
    MXImplantPlacement(*this).roiRemovedFromArray(regionOf(notification));
}

void MaxillonPluginFilter::_implantDidChangeNotificationObserver(const platform::Notification& notification) {
    if (!MXGlobals::isPluginON || isClosing_) return;
    // The key of the changed implant, or none.
    const QString key = notification.object.userType() == QMetaType::QString ? notification.object.toString() : QString();
    MXImplantDisplay(*this).implantDidChange(key);
}

void MaxillonPluginFilter::NSViewFrameDidChangeNotificationObserver(const platform::Notification& notification) {
    if (!MXGlobals::isPluginON || isClosing_) return;
    QObject* object = notification.objectAs<QObject>();
    if (qobject_cast<CPRView*>(object)) {
        if (transverseView_) CPRTransverseViewMD(transverseView_.data()).resetZoomLevel();
    } else if (auto* panoramic = qobject_cast<CPRStraightenedView*>(object)) {
        panoramic->waitUntilPixUpdate();
        cprViewRoiRefresh();
    }
}

void MaxillonPluginFilter::osirixROIChangeNotificationObserver(const platform::Notification& notification) {
    if (!MXGlobals::isPluginON || isClosing_) return;
    MXImplantPlacement(*this).osirixROIChangeNotificationObserver(regionOf(notification));
}

void MaxillonPluginFilter::osirixDrawObjectNotificationObserver(const platform::Notification& notification) {
    if (transverseView_ || cprView_ || !cprController_) return;
    auto* view = notification.objectAs<DCMView>();
    auto* transverse = dynamic_cast<CPRTransverseView*>(view);
    if (!transverse || transverse->sectionType() != CPRTransverseView::Middle) return;
    if (transverse != cprController_->middleTransverseView) return;
    bindPlanningViews(transverse, cprController_->cprView);
    // Hosts from 9.5 on (compared number by number) start the transverse views at their default zoom.
    if (isOsiriX_ && !hub::Updates::isHostVersionLowerThan(QStringLiteral("9.5"))) CPRTransverseViewMD(transverse).mx_setDefaultScale();
    if (cprView_)
        cprViewFrameToken_ = cprView_->observe(QStringLiteral("self.frame"), [this](const platform::KeyValueChange&) {
            observeValueForKeyPath(QStringLiteral("self.frame"));
        }, this);
    cprViewRoiRefresh();
    aspectHookCPRStraigthenedView();
}

void MaxillonPluginFilter::observeValueForKeyPath(const QString& keyPath) {
    CPRController* controller = cprController_.data();
    if (!controller || isClosing_) return;
    if (!MXGlobals::isPluginON) return;
    if (keyPath == QLatin1String("self.curvedPath.transverseSectionPosition")) {
        MXImplantFollowing(*this).transverseSectionPositionDidChange();
    } else if (keyPath == QLatin1String("self.straightenedCPRAngle")) {
        if (controller->straightenedCPRAngle() != 0.0) controller->setStraightenedCPRAngle(0.0);
    } else if (keyPath == QLatin1String("self.clippingRangeMode")) {
        cprViewRoiRefresh();
    } else if (keyPath == QLatin1String("curvedPathCreationMode")) {
        CPRCurvedPath* curve = controller->curvedPath();
        if (curve && curve->nodeCount() > 1) _curvedPathCreationModeDidChange();
        if (cprExtensions_) cprExtensions_->splitViewForCurvedPathCreationMode();
    }
}

// A curve of at least two nodes was finished (or its drawing started again): it is oriented, made
// planar at its nodes' mean height and shown so in every view, the views are centred on it, its
// sections are spaced 4 mm apart two seconds later, and the 3D window opens when a curve edit was
// to open it.
void MaxillonPluginFilter::_curvedPathCreationModeDidChange() {
    CPRController* controller = cprController_.data();
    if (!controller) return;
    // The window's curve, oriented and flattened, then handed to every view (the panoramic view's
    // copy included) as an edit on the view the curve is drawn on.
    CPRCurvedPath* curve = controller->curvedPath();
    archPositions_.checkCurvedPath();
    CPRCurvedPathMXAdd(curve).mx_makePlane();
    controller->CPRViewWillEditCurvedPath(controller->mprView2);
    controller->CPRViewDidEditCurvedPath(controller->mprView2);
    if (cprExtensions_) cprExtensions_->centerViews();
    const QPointer<CPRController> window(controller);
    platform::Dispatch::after(2.0, [this, window] {
        // The run (and with it its window) may have ended in the meantime.
        if (!window || window.data() != cprController_.data() || isClosing_ || !MXGlobals::isPluginON) return;
        CPRStraightenedView* panoramic = archPositions_.panoramicReformationView();
        if (!panoramic || !panoramic->curvedPath()) return;
        panoramic->curvedPath()->setTransverseSectionSpacing(MXTransverseSectionSpacing);
        window->CPRViewDidEditCurvedPath(panoramic);
        panoramic->update();
        panoramic->repaint();
    });
    shouldOpenSRView();
}

void MaxillonPluginFilter::OsirixDeletedCurvedPathNotificationOberver(const platform::Notification&) {
    CPRController* controller = cprController_.data();
    if (!controller || !controller->curvedPath() || controller->curvedPath()->nodeCount() > 0) return;
    MXGlobals::previousCPRCurvedPath.reset();
    if (cprExtensions_) {
        cprExtensions_->centerViews();
        cprExtensions_->splitViewForNoCurvedPath();
    }
    const bool hadRecords = !transverseViewDataDic_.isEmpty();
    resetData();
    planArchive_.resetArchivedPluginObjects();
    if (hadRecords) {
        platform::AlertSpec spec;
        spec.messageText = hub::LK(QStringLiteral("CURVE_DELETION_TITLE"), QStringLiteral("Curve Deletion"));
        spec.informativeText =
            hub::LK(QStringLiteral("CURVE_DELETION_MESSAGE"), QStringLiteral("All your ROI have been deleted."));
        spec.buttons = QStringList{QStringLiteral("OK")};
        spec.style = platform::AlertStyle::Informational;
        platform::Alert::runModal(spec);
    }
    if (cprExtensions_) cprExtensions_->configureCPRViewSlider();
}

}  // namespace mx
