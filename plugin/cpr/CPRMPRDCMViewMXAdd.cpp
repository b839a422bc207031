/*
 * Builds the right-click menu that tilts the arch curve and carries out the choice. A click goes
 * through rightMouseDownHandle to tiltMenu, which reads menuTiltAngle once to decide what is
 * enabled; a chosen item later goes to the window's extensions and their commands. The menu
 * outlives the short-lived object that made it, so its actions hold a guarded view pointer and
 * build a new object when triggered.
 */
#include "plugin/cpr/CPRMPRDCMViewMXAdd.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/WorkspaceCommands.h"
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"

namespace mx {

namespace {

// The ranges overlap between 69 and 121, so at least one direction is offered: at 90 both are, at
// 60 only up, at 130 only down. Exactly 69 disables down and exactly 121 disables up.
constexpr float kTiltDownAbove = 69.0f;
constexpr float kTiltUpBelow = 121.0f;

}  // namespace

CPRMPRDCMViewMXAdd::CPRMPRDCMViewMXAdd(CPRMPRDCMView* view) : view_(view) {}

float CPRMPRDCMViewMXAdd::menuTiltAngle() const {
    // Without a view or a curve the angle counts as 0, which leaves only tilting up enabled.
    CPRCurvedPath* curve = view_ ? view_->curvedPath() : nullptr;
    float a = curve ? CPRCurvedPathMXAdd(curve).tiltAngleInDegrees() : 0.0f;
    // A negative angle is folded onto the positive range: -50 becomes 130, which disables tilting
    // up.
    if (a < 0.0f) a += 180.0f;
    return a;
}

QMenu* CPRMPRDCMViewMXAdd::tiltMenu() {
    if (!view_) return nullptr;
    const float a = menuTiltAngle();
    auto* menu = new QMenu(QStringLiteral("Contextual Menu"), view_);
    // Nobody keeps the menu after popup, so it deletes itself on closing; a menu that is never
    // shown lives until its parent view goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CPRMPRDCMView> view = view_;
    auto* down = menu->addAction(MXLocalization::localizedStringForKey(QStringLiteral("MPR_VIEW_TILT_DOWN_PATH"), QStringLiteral("Tilt Down Path")));
    auto* up = menu->addAction(MXLocalization::localizedStringForKey(QStringLiteral("MPR_VIEW_TILT_UP_PATH"), QStringLiteral("Tilt Up Path")));
    down->setEnabled(a > kTiltDownAbove);
    up->setEnabled(a < kTiltUpBelow);
    // The connection is made only for an enabled item, so enabling the action later would not make
    // it work.
    if (down->isEnabled())
        QObject::connect(down, &QAction::triggered, menu, [view] {
            if (view) CPRMPRDCMViewMXAdd(view.data()).tiltDownCurvedPath();
        });
    if (up->isEnabled())
        QObject::connect(up, &QAction::triggered, menu, [view] {
            if (view) CPRMPRDCMViewMXAdd(view.data()).tiltUpCurvedPath();
        });
    return menu;
}

void CPRMPRDCMViewMXAdd::rightMouseDownHandle(const platform::Event& event) {
    QMenu* menu = tiltMenu();
    if (!menu) return;
    // popup returns at once and wants screen coordinates, hence the way from window to view to
    // screen. view_ is not null here, since tiltMenu gave a menu.
    menu->popup(view_->mapToGlobal(view_->convertPoint(event.locationInWindow(), nullptr).toPoint()));
}

void CPRMPRDCMViewMXAdd::tiltDownCurvedPath() {
    if (CPRControllerMXAdd* extensions = CPRControllerMXAdd::forController(view_ ? view_->windowController() : nullptr))
        extensions->commands().tiltDownCurvedPath();
}

void CPRMPRDCMViewMXAdd::tiltUpCurvedPath() {
    if (CPRControllerMXAdd* extensions = CPRControllerMXAdd::forController(view_ ? view_->windowController() : nullptr))
        extensions->commands().tiltUpCurvedPath();
}

}  // namespace mx
