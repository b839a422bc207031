/*
 * Builds the right-click menu that flips the pictures of the workspace and carries out the choice.
 * A click goes through rightMouseDownHandle to flipMenu; a triggered item makes a new object on
 * the view and calls cprViewXFlip or cprViewYFlip, which reach the pictures through the view's
 * window controller. Only the vertical flip also changes the transverse sections and the run's
 * record, so the two flips are not symmetrical.
 */
#include "plugin/cpr/CPRStraightenedViewSetFrameZoomed.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/RunRecords.h"
#include "plugin/services/MXPluginHub.h"

namespace mx {

CPRStraightenedViewSetFrameZoomed::CPRStraightenedViewSetFrameZoomed(CPRStraightenedView* view) : view_(view) {}

QMenu* CPRStraightenedViewSetFrameZoomed::flipMenu() {
    if (!view_) return nullptr;
    auto* menu = new QMenu(QStringLiteral("Contextual Menu"), view_);
    // The menu frees itself on closing, since rightMouseDownHandle keeps no pointer to it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The actions run after this object may be gone, so they capture the view through a QPointer
    // and not `this`; if the view has been destroyed, they do nothing.
    QPointer<CPRStraightenedView> view = view_;
    // Each item goes in at the top: the one added last is shown first.
    const auto insertAtTop = [menu](QAction* action) {
        const QList<QAction*> actions = menu->actions();
        // A null position makes insertAction append, which serves the empty menu. Vertical goes in
        // first, then horizontal before it, giving horizontal, vertical.
        menu->insertAction(actions.isEmpty() ? nullptr : actions.first(), action);
    };
    auto* vertical = new QAction(MXLocalization::localizedStringForKey(QStringLiteral("CPR_VIEW_FLIP_VIEW_VERTICAL"),
                                                                       QStringLiteral("Flip View Vertical")),
                                 menu);
    QObject::connect(vertical, &QAction::triggered, menu, [view] {
        if (view) CPRStraightenedViewSetFrameZoomed(view.data()).cprViewYFlip();
    });
    insertAtTop(vertical);
    auto* horizontal = new QAction(MXLocalization::localizedStringForKey(QStringLiteral("CPR_VIEW_FLIP_VIEW_HORIZONTAL"),
                                                                         QStringLiteral("Flip View Horizontal")),
                                   menu);
    QObject::connect(horizontal, &QAction::triggered, menu, [view] {
        if (view) CPRStraightenedViewSetFrameZoomed(view.data()).cprViewXFlip();
    });
    insertAtTop(horizontal);
    return menu;
}

void CPRStraightenedViewSetFrameZoomed::rightMouseDownHandle(const platform::Event& event) {
    QMenu* menu = flipMenu();
    if (!menu) return;
    // The event's window position becomes a view point and then a screen point, which popup needs.
    menu->popup(view_->mapToGlobal(view_->convertPoint(event.locationInWindow(), nullptr).toPoint()));
}

void CPRStraightenedViewSetFrameZoomed::cprViewXFlip() {
    CPRController* controller = view_ ? view_->windowController() : nullptr;
    // Only the panoramic picture is mirrored; no record is kept of this flip.
    if (controller && controller->cprView && controller->cprView->reformationView())
        controller->cprView->reformationView()->flipHorizontal(nullptr);
}

void CPRStraightenedViewSetFrameZoomed::cprViewYFlip() {
    CPRController* controller = view_ ? view_->windowController() : nullptr;
    if (!controller) return;
    if (controller->cprView && controller->cprView->reformationView()) controller->cprView->reformationView()->flipVertical(nullptr);
    // The sections turn together with the panoramic picture so that up stays the same in all of
    // them; a missing view is skipped.
    for (CPRTransverseView* view : {controller->topTransverseView, controller->middleTransverseView, controller->bottomTransverseView})
        if (view) view->flipVertical(nullptr);
    const CPRControllerMXAdd* extensions = CPRControllerMXAdd::forController(controller);
    if (MXPluginHub* filter = extensions ? extensions->hub() : nullptr) {
        // A reference, so the toggle lands in the run's own record: false becomes true, and a
        // second flip brings back false. Flipping the views elsewhere without this step would
        // leave the record out of step with the pictures.
        bool& flipped = cpr::RunRecords::of(*filter).YFlipped;
        flipped = !flipped;
    }
}

}  // namespace mx
