// SRControllerMXAdd: the 3D window's set-up for planning and its tear-down, the window's delegate,
// and the plug-in's toolbars with their items.
#include <QAction>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QWidgetAction>

#include <algorithm>

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "host/surface/SRWindowDelegate.h"
#include "host/plugins/HostNotifications.h"
#include "host/widgets/ButtonMatrix.h"
#include "host/widgets/Toolbar.h"
#include "platform/Alerts.h"
#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"
#include "plugin/core/MXUserDefaults.h"
#include "plugin/view3d/MXSRViewContainerController.h"
#include "plugin/view3d/Camera.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXAddInternal.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/services/MXView3DServices.h"

namespace mx {

using namespace view3d;

namespace {

// The plug-in's answers to the 3D window's questions.
class MXSRWindowDelegate final : public SRWindowDelegate {
public:
    // Each answer goes through a temporary SRControllerMXAdd made on the controller passed in, so
    // the delegate keeps no pointer of its own.
    bool windowShouldClose(SRController* controller) override { return SRControllerMXAdd(controller).windowShouldClose(); }
    void windowWillMiniaturize(SRController* controller) override { SRControllerMXAdd(controller).windowWillMiniaturize(); }
    void windowDidDeminiaturize(SRController* controller) override { SRControllerMXAdd(controller).windowDidDeminiaturize(); }
};

// The first button matrix of a toolbar item's view.
ButtonMatrix* matrixOfItem(Toolbar* toolbar, QAction* item) {
    QWidget* itemView = toolbar ? toolbar->viewOfItem(item) : nullptr;
    if (!itemView) return nullptr;
    // The item's view may itself be the matrix; findChild looks only at descendants, so the view
    // is tested first.
    if (auto* matrix = qobject_cast<ButtonMatrix*>(itemView)) return matrix;
    return itemView->findChild<ButtonMatrix*>();
}

// Every cell of the first matrix of the first item with `identifier` off.
void switchItemOff(Toolbar* toolbar, const char* identifier) {
    if (!toolbar) return;
    // The search ends at the first item with the identifier, even when that item has no matrix; a
    // later duplicate is left as it is.
    for (QAction* item : toolbar->items()) {
        if (Toolbar::itemIdentifier(item) != QLatin1String(identifier)) continue;
        if (ButtonMatrix* matrix = matrixOfItem(toolbar, item))
            for (int column = 0; column < matrix->numberOfColumns(); ++column) matrix->setStateOfCellAtColumn(column, false);
        return;
    }
}

// The panoramic window of the running planning run, and the screen it is on.
QMainWindow* panoramicWindow() {
    MXPluginHub* h = hub();
    return h ? h->window() : nullptr;
}

// Falls back to the primary screen for a null window, and can still return null when there is no
// screen, so callers test the result.
QScreen* screenOf(QWidget* window) {
    QScreen* screen = window ? window->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

// Puts `replacement` where `widget` is in its parent (the same place in the parent's layout).
void replaceInParent(QWidget* widget, QWidget* replacement) {
    // The parent is read first because the steps below need the place `widget` still holds in it.
    // `widget` stays a child of the parent unless a layout says otherwise; the caller moves or
    // deletes it afterwards.
    QWidget* parent = widget->parentWidget();
    replacement->setParent(parent);
    if (!parent) return;
    if (auto* box = qobject_cast<QBoxLayout*>(parent->layout())) {
        // The index must be taken before the removal, which would lose it. A widget that is not in
        // the box gives -1, which the insertion raises to 0, the front of the box.
        const int index = box->indexOf(widget);
        box->removeWidget(widget);
        box->insertWidget(std::max(index, 0), replacement, 1);
    } else if (QLayout* layout = parent->layout()) {
        layout->replaceWidget(widget, replacement);
    } else {
        // Without a layout nothing would size the replacement, so it takes over the old geometry.
        replacement->setGeometry(widget->geometry());
    }
    // Qt hides a widget when its parent changes, so it has to be shown again.
    replacement->show();
}

}  // namespace

// The hook blocks ask for the controller when they run instead of capturing it, so they must
// accept null once windowWillClose has cleared it.
SRController* SRControllerMXAdd::srControllerForBlock() { return MXSRViewProcessState::shared().srControllerForBlock.data(); }

// ---- Set-up ---------------------------------------------------------------------------------------------

void SRControllerMXAdd::mx_configure() {
    SRView* view = controller_->view();
    QMainWindow* window = controller_->window();
    // Both are needed; with either missing nothing is changed, not even the open controller.
    if (!view || !window) return;
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
    // 1.
    MXSRViewProcessState::shared().srControllerForBlock = controller_;
    // With these two null and `start` true, the swapToolbars call below makes new toolbars and
    // fills the mini toolbar.
    s.miniToolbar = nullptr;
    s.normalToolbar = nullptr;
    s.start = true;
    s.aspects.clear();
    // This list must be empty before aspectHook runs, since aspectHookMouseEvents installs nothing
    // while it holds tokens.
    s.aspectsMouseEvent.clear();
    s.previousTool = 0;
    s.mxCurrentTool = -1000;
    // The window's questions come to the plug-in.
    if (!s.windowDelegate) s.windowDelegate = std::make_unique<MXSRWindowDelegate>();
    s.delegateController = controller_;
    // The controller gets a plain pointer while the view's state owns the delegate;
    // windowWillClose takes the pointer back.
    controller_->setWindowDelegate(s.windowDelegate.get());
    // 2. Beside the panoramic window, on its screen.
    QMainWindow* panoramic = panoramicWindow();
    // The screen of the panoramic window decides, so that both windows share it; without a
    // panoramic window it is the 3D window's own screen.
    QScreen* screen = screenOf(panoramic ? static_cast<QWidget*>(panoramic) : window);
    const QRect screenGeometry = screen ? screen->geometry() : QRect();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // Half the screen, but at least 850, then cut to what the screen can show: a 1600 wide screen
    // gives 800, raised to 850; a 1920 wide one gives 960. The value becomes the minimum width at
    // the end.
    int width = std::max(screenGeometry.width() / 2, MX3DViewerMinSize);
    if (!available.isEmpty()) width = std::min(width, available.width());
    if (panoramic) {
        // The title bar above the frame, as far as the window system has told it.
        const int titleBar = window->isVisible() ? std::max(0, window->geometry().top() - window->frameGeometry().top()) : 0;
        // Only this call places the window and makes it float; without a panoramic window it keeps
        // its position and its flags.
        mx_minimizeWindowToRect(frameBesidePanoramicWindow(panoramic->geometry(), screenGeometry, available, titleBar));
    }
    // 3 to 6. The container takes the view's place; the view goes into its container area.
    auto* container = new MXSRViewContainerController();
    s.srViewContainerController = container;
    if (QWidget* superview = view->parentWidget()) container->resize(superview->size());
    // The container must take the place while the view is still in its old parent. Moving the view
    // into the container first would lose the position that replaceInParent looks up.
    replaceInParent(view, container);
    window->update();
    window->setWindowTitle(L(QStringLiteral("Maxillon - 3D View")));
    view->setParent(container->containerView());
    container->containerView()->layout()->addWidget(view);
    view->show();
    // 7. The mini toolbar.
    swapToolbars();
    // 8. Observers.
    auto& center = platform::NotificationCenter::defaultCenter();
    // The observer blocks hold a guarded pointer, so a notification that comes after the
    // controller is gone does nothing. All three are registered with the controller as owner,
    // which lets windowWillClose remove them in one call.
    QPointer<SRController> self(controller_);
    center.addObserver(QString::fromLatin1(NSWindowWillCloseNotification), nullptr, controller_, [self](const platform::Notification& n) {
        if (self) SRControllerMXAdd(self).mx_windowWillCloseNotificationObserver(n);
    });
    // The application quits: its windows close without asking.
    center.addObserver(QString::fromLatin1(NSApplicationWillTerminateNotification), nullptr, controller_, [self](const platform::Notification&) {
        // windowShouldClose reads this flag and then skips its question, so a quitting application
        // is not held up by the dialog.
        if (self && self->view()) MXSRViewPlanState::forView(self->view()).applicationIsTerminating = true;
    });
    center.addObserver(QString::fromLatin1(MXApplicationDidResignActiveNotification), nullptr, controller_,
                       [self](const platform::Notification& n) {
                           if (self) SRControllerMXAdd(self).mx_applicationDidResignActiveNotification(n);
                       });
    // 9. Hooks.
    aspectHook();
    // 10. Minimum width.
    window->setMinimumWidth(width);
}

// Example: screen 1920 x 1080 at 0,0, panoramic window 1200 x 800 at 100,100. The frame is 960 x
// 560; the panoramic lower edge is 180 above the screen's, the frame's 180 + 400 + 10 = 590, so
// its top is 1080 - 590 - 560 = -70. With a usable area starting at 25 and a title bar of 28, the
// top is moved to 53.
QRect SRControllerMXAdd::frameBesidePanoramicWindow(const QRect& panoramic, const QRect& screen, const QRect& available, int titleBar) {
    const int width = std::max(screen.width() / 2, MX3DViewerMinSize);
    const int height = screen.height() / 2 + 20;
    // Lower edges counted upwards from the screen's lower edge.
    const int screenLowerEdge = screen.y() + screen.height();
    // Position plus height is used instead of QRect::bottom(), which is one less than the real
    // edge.
    const int panoramicLowerEdge = screenLowerEdge - (panoramic.y() + panoramic.height());
    const int lowerEdge = panoramicLowerEdge + panoramic.height() / 2 + 10;
    QRect frame(panoramic.x() + 30, screenLowerEdge - lowerEdge - height, width, height);
    // Inside the usable part of the screen, the title bar included.
    QRect area = available.isEmpty() ? screen : available;
    // With no screen geometry at all there is nothing to clamp to, so the computed frame is
    // returned unchanged.
    if (area.isEmpty()) return frame;
    // setTop keeps the lower edge, so the area shrinks by the title bar's height. The clamp leaves
    // at least one row even for an oversized title bar.
    area.setTop(area.top() + std::clamp(titleBar, 0, std::max(0, area.height() - 1)));
    // The size is reduced before the moves: std::clamp needs a lower bound no greater than the
    // upper one, which holds only once the frame fits the area.
    frame.setWidth(std::min(frame.width(), area.width()));
    frame.setHeight(std::min(frame.height(), area.height()));
    frame.moveLeft(std::clamp(frame.x(), area.x(), area.x() + area.width() - frame.width()));
    frame.moveTop(std::clamp(frame.y(), area.y(), area.y() + area.height() - frame.height()));
    return frame;
}

void SRControllerMXAdd::mx_setSettings() {
    SRController* c = controller_;
    SRView* view = c->view();
    if (!view) return;
    // 1, 2. The saved settings (the plain ones).
    c->setFusionSettingsWindow(false);
    const QVariantMap settings = c->settings();
    // A key that is absent is skipped, so the controller keeps its present value instead of the
    // zero or false an empty QVariant would convert to.
    auto has = [&settings](const char* key) { return settings.contains(QString::fromLatin1(key)); };
    auto value = [&settings](const char* key) { return settings.value(QString::fromLatin1(key)); };
    if (has("resolution")) c->setResolution(value("resolution").toFloat());
    if (has("shouldDecimate")) c->setShouldDecimate(value("shouldDecimate").toBool());
    if (has("shouldSmooth")) c->setShouldSmooth(value("shouldSmooth").toBool());
    if (has("firstSurface")) c->setFirstSurface(value("firstSurface").toFloat());
    if (has("secondSurface")) c->setSecondSurface(value("secondSurface").toFloat());
    if (has("firstTransparency")) c->setFirstTransparency(value("firstTransparency").toFloat());
    if (has("secondTransparency")) c->setSecondTransparency(value("secondTransparency").toFloat());
    if (has("decimate")) c->setDecimate(value("decimate").toFloat());
    if (has("smooth")) c->setSmooth(value("smooth").toInt());
    if (has("firstColor")) c->setFirstColor(value("firstColor").value<QColor>());
    if (has("secondColor")) c->setSecondColor(value("secondColor").value<QColor>());
    if (has("useFirstSurface")) c->setUseFirstSurface(value("useFirstSurface").toBool());
    if (has("useSecondSurface")) c->setUseSecondSurface(value("useSecondSurface").toBool());
    // 3. The coronal view (the host's own turns of the camera while it places it are not the
    // user's and are not carried out).
    {
        // The suppression lasts until the end of this block, so it covers the camera turns made by
        // coView and nothing after them.
        view3d::Camera::SuppressHostYaw suppress(view);
        view->coView(c);
    }
    // 4, 5.
    surfacePresetDefault();
    SRViewMXAdd(view).mx_configure();
    // 6. The panoramic marks and the nerves; the plan's implants in 3D.
    if (MXPluginHub* h = hub()) {
        MXImplantServices::shared()->cprViewRoiRefresh(*h);
        MXView3DServices::of(*h).render3DNerves();
    }
    view3d::PlanActors(view).renderAllImplants();
}

void SRControllerMXAdd::mx_minimizeWindowToRect(const QRect& rect) {
    QMainWindow* window = controller_->window();
    if (!window || rect.isEmpty()) return;
    if (SRView* view = controller_->view()) MXSRViewPlanState::forView(view).minimizedRect = rect;
    // setGeometry places the area without the window frame, which is why
    // frameBesidePanoramicWindow reserves the title bar's height separately.
    window->setGeometry(rect);
    // Floating above the other windows of the application.
    const bool visible = window->isVisible();
    // Changing a window flag hides a visible window in Qt, so the visibility is noted beforehand
    // and restored afterwards; a window not yet shown stays hidden.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (visible) window->show();
}

void SRControllerMXAdd::setCloseButtonEnabled(QMainWindow* window, bool enabled) {
    // An unchanged state returns early, which spares a visible window from being hidden and shown
    // again by the flag change.
    if (!window || isCloseButtonEnabled(window) == enabled) return;
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowCloseButtonHint, enabled);
    if (visible) window->show();
}

bool SRControllerMXAdd::isCloseButtonEnabled(const QMainWindow* window) {
    // A null window counts as having its button disabled.
    return window && window->windowFlags().testFlag(Qt::WindowCloseButtonHint);
}

void SRControllerMXAdd::windowWillMiniaturize() { setCloseButtonEnabled(controller_->window(), MXSRViewWindowCloseButtonIsEnabled); }

// The state is set again on return from miniaturising; if the flag is still off,
// setCloseButtonEnabled does nothing.
void SRControllerMXAdd::windowDidDeminiaturize() { setCloseButtonEnabled(controller_->window(), MXSRViewWindowCloseButtonIsEnabled); }

bool SRControllerMXAdd::windowShouldClose() {
    MXPluginHub* h = hub();
    SRView* view = controller_->view();
    // A planning run that stops, or the application that quits, closes the window without asking.
    const bool terminating = view && MXSRViewPlanState::forView(view).applicationIsTerminating;
    // All conditions must hold for the question to appear. Without a hub there is no planning run
    // to protect, so the window closes without asking.
    if (h && !MXRunServices::of(*h).isClosing() && !terminating && MXUserDefaults::askForClosingSRView()) {
        platform::AlertSpec spec;
        spec.messageText = QStringLiteral("Maxillon");
        spec.informativeText = L(QStringLiteral("Are you sure you want to close the Surface Rendering Window?"));
        spec.buttons = QStringList{LK(QStringLiteral("NO"), QStringLiteral("No")), LK(QStringLiteral("YES"), QStringLiteral("Yes"))};
        // Only the second button, Yes, lets the close go on; any other response keeps the window
        // and its set-up untouched.
        if (platform::Alert::runModal(spec).response != platform::AlertSecondButton) return false;
    }
    // The container serves as the mark that the set-up is still in place, so a window already torn
    // down is not torn down again. The tear-down also removes the will-close observer, so that
    // path does not repeat it.
    if (view && MXSRViewPlanState::forView(view).srViewContainerController) windowWillClose();
    return true;
}

void SRControllerMXAdd::mx_windowWillCloseNotificationObserver(const platform::Notification& notification) {
    // The observer is registered for every sender, so other windows' closings arrive here too.
    // Only the address is compared; the sender is not dereferenced.
    if (notification.objectAddress() == static_cast<const void*>(controller_->window())) windowWillClose();
}

void SRControllerMXAdd::mx_applicationDidResignActiveNotification(const platform::Notification& notification) {
    QMainWindow* window = controller_->window();
    if (!window || notification.objectAddress() != static_cast<const void*>(QCoreApplication::instance())) return;
    // Only a window that stays on top would go on covering other applications, so any other is
    // left alone.
    if (!window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return;
    QMainWindow* panoramic = panoramicWindow();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!panoramic || !screen) return;
    const QRect visible = screen->availableGeometry();
    const QRect frame = panoramic->frameGeometry();
    // Both directions must exceed the limit: on a usable area of 1920 x 1000 the panoramic frame
    // has to be wider than 1536 and taller than 800. The comparison uses the primary screen,
    // whichever screen the windows are on.
    if (frame.width() > 0.8 * visible.width() && frame.height() > 0.8 * visible.height()) window->showMinimized();
}

// ---- Tear-down --------------------------------------------------------------------------------------------

void SRControllerMXAdd::windowWillClose() {
    SRView* view = controller_->view();
    if (!view) return;
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
    // 1, 2. Hooks.
    for (platform::HookToken& token : s.aspects) token.remove();
    s.aspects.clear();
    // The tokens have to be removed before the list is cleared, since removeAspectHookMouseEvents
    // finds them through it. Clearing it then lets a later aspectHookMouseEvents install the hooks
    // again.
    removeAspectHookMouseEvents();
    s.aspectsMouseEvent.clear();
    // 3. The host's toolbar.
    restoreOsiriXToolBar();
    // 4. Observers.
    platform::NotificationCenter::defaultCenter().removeObserversOf(controller_);
    // 5. The 3D view back where the container was; the container (only it) goes.
    if (MXSRViewContainerController* container = s.srViewContainerController) {
        // The view must leave the container before the delete below, because a Qt parent deletes
        // its children and would take the host's view with it.
        replaceInParent(container, view);
        container->hide();
        container->setParent(nullptr);
        delete container;
    }
    // Cleared so that windowShouldClose and a repeated tear-down no longer see a container.
    s.srViewContainerController = nullptr;
    // 6. The workspace ends.
    SRViewMXAdd(view).mx_windowWillClose();
    // 7. The plug-in's toolbars go; the window shows the host's toolbar again.
    if (s.hostToolbar) {
        // The host's toolbar goes back to both the controller and the window before the plug-in's
        // are deleted, so neither is left showing one of them.
        controller_->setToolbar(s.hostToolbar);
        controller_->setWindowToolbar(s.hostToolbar);
    }
    for (QPointer<Toolbar>* toolbar : {&s.miniToolbar, &s.normalToolbar}) {
        // A toolbar the window still shows, as when no host toolbar was recorded, is not deleted;
        // only the pointer to it is dropped.
        if (*toolbar && toolbar->data() != controller_->windowToolbar()) delete toolbar->data();
        *toolbar = nullptr;
    }
    s.hostToolbar = nullptr;
    // The window answers its questions as the host's again.
    if (controller_->windowDelegate() == s.windowDelegate.get()) controller_->setWindowDelegate(nullptr);
    // Cleared only if it is still this controller, so closing an old window does not unregister
    // another one opened since.
    if (MXSRViewProcessState::shared().srControllerForBlock == controller_) MXSRViewProcessState::shared().srControllerForBlock = nullptr;
}

// ---- Toolbars -----------------------------------------------------------------------------------------------

void SRControllerMXAdd::swapToolbars() {
    SRView* view = controller_->view();
    if (!view) return;
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
    // Read before any change: it decides which toolbar was the host's, what the copy contains and
    // which toolbar comes next.
    Toolbar* current = controller_->toolbar();
    // The host's own toolbar, given back at the tear-down.
    if (current && current != s.miniToolbar && current != s.normalToolbar) s.hostToolbar = current;
    if (!s.miniToolbar) {
        auto* mini = new Toolbar(QString::fromLatin1(MXMiniToolbarIdentifier));
        mini->setAllowsUserCustomization(false);
        mini->setAutosavesConfiguration(false);
        mini->setDisplayMode(Toolbar::DisplayModeIconOnly);
        mini->setDelegate(controller_);
        s.miniToolbar = mini;
    }
    if (!s.normalToolbar) {
        auto* normal = new Toolbar(QString::fromLatin1(MXNormalToolbarIdentifier));
        normal->setAllowsUserCustomization(true);
        normal->setAutosavesConfiguration(true);
        normal->setDisplayMode(Toolbar::DisplayModeDefault);
        normal->setDelegate(controller_);
        // On the first swap of a set-up the current toolbar is the host's, so its items are
        // copied. Inserting at the growing item count appends each one and keeps their order.
        if (current)
            for (const QString& identifier : current->itemIdentifiers())
                normal->insertItemWithItemIdentifier(identifier, int(normal->items().size()));
        s.normalToolbar = normal;
    }
    // Anything other than the mini toolbar leads to the mini toolbar. The sequence is therefore
    // host's toolbar, mini toolbar, copy, mini toolbar, and the host's own is not reached again by
    // swapping.
    Toolbar* next = current && current->identifier() == QLatin1String(MXMiniToolbarIdentifier) ? s.normalToolbar.data() : s.miniToolbar.data();
    controller_->setToolbar(next);
    next->setDelegate(controller_);
    controller_->setWindowToolbar(next);
    // Runs once for each set-up, after the mini toolbar has become current. It is emptied first,
    // so that items it already holds do not appear twice.
    if (s.start) {
        toolbarRemoveAllItemsForToolbar(s.miniToolbar);
        for (const QString& identifier : miniToolbarItemIdentifiers()) s.miniToolbar->insertItemWithItemIdentifier(identifier, 0);
        s.start = false;
    }
}

bool SRControllerMXAdd::hasOsiriXToolbar() const {
    Toolbar* current = controller_->toolbar();
    // The host's own toolbar has a different identifier, so this is false until the copy has been
    // swapped in.
    return current && current->identifier() == QLatin1String(MXNormalToolbarIdentifier);
}

void SRControllerMXAdd::restoreOsiriXToolBar() {
    SRView* view = controller_->view();
    Toolbar* current = controller_->toolbar();
    if (!view || !current || current->identifier() != QLatin1String(MXMiniToolbarIdentifier)) return;
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
    if (!s.normalToolbar) return;
    // What the controller receives here is the plug-in's copy, and the window's toolbar is left
    // alone; windowWillClose later puts the recorded host toolbar in both places.
    controller_->setToolbar(s.normalToolbar);
    s.normalToolbar->setDelegate(controller_);
}

QStringList SRControllerMXAdd::miniToolbarItemIdentifiers() {
    // Inserting each at position 0 reverses the list, so the toolbar reads from the left: tools,
    // transparency, mode, flexible space, MX tools, orientation. A new item meant for the left end
    // goes last here.
    return {QString::fromLatin1(MXSRMiniTbOrientation), QString::fromLatin1(MXSRMiniTbMXTools), Toolbar::flexibleSpaceItemIdentifier(),
            QString::fromLatin1(MXSRMiniTbMode),        QString::fromLatin1(MXSRMiniTbTranspTool), QString::fromLatin1(MXSRMiniTbTools)};
}

void SRControllerMXAdd::toolbarRemoveAllItemsForToolbar(Toolbar* toolbar) {
    if (!toolbar) return;
    // Goes from the last item to the first, because removing an item shifts the indexes of those
    // after it.
    for (int index = int(toolbar->items().size()) - 1; index >= 0; --index) toolbar->removeItemAtIndex(index);
}

// Works on whichever toolbar is current; if that one lacks the item, as the copy of the host's
// may, nothing changes.
void SRControllerMXAdd::toolbarSetMXSRMiniToolbarItemStateOff() { switchItemOff(controller_->toolbar(), MXSRMiniTbMode); }

void SRControllerMXAdd::toolbarSetMXSRMiniToolbarTranspItemStateOff() { switchItemOff(controller_->toolbar(), MXSRMiniTbTranspTool); }

// Returns a reference, so changes made by the caller act directly on the controller's own list.
ROIList& SRControllerMXAdd::mx_getRoi2DPointsArray() { return controller_->roi2DPointsArray(); }

}  // namespace mx
