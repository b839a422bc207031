// cpr's rows of the workspace's event table, registered when the library loads: the Delete key
// on a nerve region of the middle transverse view (the nerve tools 1002 and 1003), and the right
// clicks that open the context menus of the transverse and panoramic views.
#include <QWidget>

#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/view2d/ROI.h"
#include "plugin/cpr/CPRStraightenedViewSetFrameZoomed.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/services/MXWorkspaceEvents.h"

namespace mx::cpr {

namespace {

using platform::EventType;
using services::EventAnswer;
using services::EventContext;
using services::EventRow;
using services::WorkspaceEvents;
namespace Key = platform::KeyCode;

// How far around a nerve region a pointer still counts as on it (image units).
constexpr double kNerveHitMargin = 10.0;

QRectF grown(const RegionRect& rect, double margin) {
    return QRectF(rect.origin - QPointF(margin, margin), rect.size + QSizeF(2 * margin, 2 * margin));
}

// The frame of a view in its window's coordinates.
QRectF frameInWindow(const QWidget* view) {
    if (!view || !view->window()) return {};
    return QRectF(view->mapTo(view->window(), QPoint(0, 0)), QSizeF(view->size()));
}

// Delete with a nerve tool on the middle transverse view: the nerve menu near a nerve region; no
// nerve at all hands the key to the host.
EventAnswer nerveDelete(EventContext& c) {
    if (c.event.keyCode() != Key::Delete || !c.transverse || c.responder != c.transverse) return EventAnswer::NotMine;
    if (c.mxTool != 1002 && c.mxTool != 1003) return EventAnswer::NotMine;
    ROIPtr nerve = CPRTransverseViewMD(c.transverse).containsNerveL();
    if (!nerve) nerve = CPRTransverseViewMD(c.transverse).containsNerveR();
    if (!nerve) return EventAnswer::HandedOn;
    if (grown(nerve->rect(), kNerveHitMargin).contains(c.transversePoint)) {
        CPRTransverseViewMD(c.transverse).backspaceKeyDownHandle(c.event);
        return EventAnswer::Consumed;
    }
    return EventAnswer::NotMine;
}

// A right click in the transverse view: its menu on the middle view (guarded); the host goes on.
EventAnswer transverseMenu(EventContext& c) {
    if (!c.transverse) return EventAnswer::HandedOn;
    const QPointF location = c.event.locationInWindow();
    if (!c.transverse->bounds().contains(c.transverse->convertPoint(location, nullptr).toPoint())) return EventAnswer::NotMine;
    if (c.responder == c.transverse && c.transverse->sectionType() == CPRTransverseView::Middle && c.repeatGuardPasses()) {
        CPRTransverseViewMD(c.transverse).rightMouseDownHandle(c.event);
        c.markHandled();
    }
    return EventAnswer::HandedOn;
}

// A right click in the panoramic view: its menu (guarded); the host goes on.
EventAnswer panoramicMenu(EventContext& c) {
    CPRStraightenedView* panoramic = c.panoramic;
    if (panoramic && frameInWindow(panoramic).contains(c.event.locationInWindow()) && c.responder == panoramic &&
        c.repeatGuardPasses()) {
        CPRStraightenedViewSetFrameZoomed(panoramic).rightMouseDownHandle(c.event);
        c.markHandled();
    }
    return EventAnswer::HandedOn;
}

void registerRows() {
    WorkspaceEvents::add({EventType::KeyDown, 40, QStringLiteral("nerve delete"), nerveDelete});
    WorkspaceEvents::add({EventType::RightMouseDown, 10, QStringLiteral("transverse menu"), transverseMenu});
    WorkspaceEvents::add({EventType::RightMouseDown, 20, QStringLiteral("panoramic menu"), panoramicMenu});
}

const bool registered = (registerRows(), true);

}  // namespace

}  // namespace mx::cpr
