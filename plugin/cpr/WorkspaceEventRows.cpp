// cpr's rows of the workspace's event table, registered when the library loads: the Delete key
// on a nerve region of the middle transverse view (the nerve tools 1002 and 1003); the right
// clicks that open the context menus of the transverse and panoramic views; on a release the
// outline of the model being matched, the curve put back after a refused edit, a nerve point added,
// a vertical pan of the transverse view turned into a curve move, the nerve drawing tool; on a
// press the double click (split view, the question before a curve edit), a nerve point from the
// panoramic view, the start of a nerve point or circle drag, and the question before a curve edit.
#include <QWidget>

#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/records/ROI.h"
#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/records/MyPoint.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/RunRecords.h"
#include "plugin/cpr/WorkspaceTools.h"
#include "plugin/cpr/WorkspaceViewHooks.h"
#include "plugin/cpr/WorkspaceCommands.h"
#include "plugin/cpr/CPRControllerSplitView.h"
#include "plugin/cpr/CPRStraightenedViewSetFrameZoomed.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/cpr/CurveEditGuard.h"
#include "plugin/cpr/CurveHeightEditor.h"
#include "plugin/cpr/DCMViewMXAdd.h"
#include "plugin/cpr/NerveMarks.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXWorkspaceEvents.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/cpr/SectionOutlines.h"
#include "plugin/services/MXRunServices.h"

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

// ---- Left button released ------------------------------------------------------------------------

// Without a transverse view the host handles the release; with the 3D window the transverse view
// shows the outline of the model being matched.
EventAnswer sectionOutline(EventContext& c) {
    if (!c.transverse) return EventAnswer::HandedOn;
    if (c.hub.srController()) SectionOutlines(c.hub).showMatchedModelOutlines();
    return EventAnswer::NotMine;
}

// The curve tool's release after a refused edit puts the previous curve back.
EventAnswer curveRestore(EventContext& c) {
    if (c.transverse->currentTool() == CPRCurvedPathTool && c.extensions && c.extensions->hooks().shouldRestoreCurvedPath()) {
        c.extensions->hooks().setShouldRestoreCurvedPath(false);
        CurveEditGuard(c.hub, c.extensions).restorePreviousCurve();
    }
    return EventAnswer::NotMine;
}

// A nerve tool's click on the middle transverse view adds the section's point of its side.
EventAnswer nerveAdd(EventContext& c) {
    if (c.responder != c.transverse || MXGlobals::nervePointIsDragged || (c.mxTool != 1002 && c.mxTool != 1003))
        return EventAnswer::NotMine;
    MXPluginHub& hub = c.hub;
    const QString key = MXImplantServices::shared()->currentSectionKey(hub);
    QMap<QString, platform::Point2D>& side = c.mxTool == 1002 ? cpr::RunRecords::of(hub).nervePointDicLeft : cpr::RunRecords::of(hub).nervePointDicRight;
    const bool had = side.contains(key);
    const platform::Point2D before = side.value(key);
    if (c.mxTool == 1002)
        NerveMarks(hub).addPoint(true, MyPoint(c.transversePoint));
    else
        NerveMarks(hub).addPoint(false, MyPoint(c.transversePoint));
    const bool added = side.contains(key) && (!had || side.value(key) != before);
    if (!added) return EventAnswer::NotMine;
    MXImplantServices::shared()->loadROIfromDIC(hub);
    c.markHandled();
    return EventAnswer::HandedOn;
}

// The end of a vertical pan of the transverse view moves the curve by the pan; every drag ends.
EventAnswer dragEnd(EventContext& c) {
    MXPluginHub& hub = c.hub;
    if (MXGlobals::transverseViewIsDragging) {
        CPRTransverseView* middle = c.controller ? c.controller->middleTransverseView : c.transverse;
        const QPointF origin = middle->origin();
        const float d = float(origin.y() * middle->pixelSpacingY());
        if (c.extensions) {
            ViewHooks& hooks = c.extensions->hooks();
            hooks.setTopTransverseViewDidDrag(true);
            hooks.setMiddleTransverseViewDidDrag(true);
            hooks.setBottomTransverseViewDidDrag(true);
            hooks.setTransverseViewOriginX(float(origin.x()));
        }
        CurveHeightEditor(&hub, c.extensions).moveBy(-d);
        MXGlobals::transverseViewIsDragging = false;
    }
    MXGlobals::curvedPathIsDragging = false;
    MXGlobals::nervePointIsDragged = false;
    if (c.extensions) c.extensions->tools().setNerveRadiusIsDragged(false);
    return EventAnswer::NotMine;
}

// The host's nerve drawing tool (2) on the middle transverse view redraws the section's nerve point.
EventAnswer nerveDraw(EventContext& c) {
    if (c.responder != c.transverse || c.transverse->curRoiList().empty() || c.transverse->currentTool() != 2) return EventAnswer::NotMine;
    NerveMarks(c.hub).drawCurrentSection();
    return EventAnswer::Consumed;
}

// ---- Left button pressed --------------------------------------------------------------------------

// The first responder is a host image view on the curve tool.
bool curveToolFocused(const EventContext& c) {
    const auto* view = qobject_cast<const DCMView*>(c.responder);
    return view && view->currentTool() == CPRCurvedPathTool;
}

// Without both planning views, or while the curve is edited, the host handles the press.
EventAnswer pressGuard(EventContext& c) {
    if (!c.transverse || !c.panoramic || MXGlobals::needEditCurvedPath) return EventAnswer::HandedOn;
    return EventAnswer::NotMine;
}

// A double click: on the panoramic view without a curve the split view opens out; with the curve
// tool on a plan with objects, the question before a curve edit.
EventAnswer doubleClick(EventContext& c) {
    if (c.event.clickCount() != 2) return EventAnswer::NotMine;
    CPRCurvedPath* curve = c.controller ? c.controller->curvedPath() : nullptr;
    if (frameInWindow(c.panoramic).contains(c.event.locationInWindow()) && (!curve || curve->nodeCount() == 0) && c.controller)
        CPRControllerSplitView(c.controller).expandSplitView();
    if (MXRunServices::of(c.hub).containsObjects() && curveToolFocused(c)) {
        cpr::CurveEditGuard(c.hub, c.extensions).ask();
        return EventAnswer::Consumed;
    }
    return EventAnswer::HandedOn;
}

// A nerve tool's click on the panoramic view adds a point of its side (guarded).
EventAnswer panoramicNerveAdd(EventContext& c) {
    if (c.responder == c.panoramic && c.repeatGuardPasses()) {
        const QPointF point = c.panoramic->ConvertFromNSView2GL(c.panoramic->convertPoint(c.event.locationInWindow(), nullptr));
        if (c.mxTool == 1002 || c.mxTool == 1003) {
            NerveMarks(c.hub).addPointFromPanoramic(c.mxTool == 1002, MyPoint(point));
            c.markHandled();
        }
    }
    return EventAnswer::NotMine;
}

// The host's tool 5 on the section's nerve point starts its drag; on a canal circle, the drag of
// its radius.
EventAnswer nerveDragStart(EventContext& c) {
    if (MXGlobals::nervePointIsDragged || c.transverse->currentTool() != 5) return EventAnswer::NotMine;
    const ROIPtr point = NerveMarks(c.hub).pointRegionForKey(MXImplantServices::shared()->currentSectionKey(c.hub));
    if (!point) return EventAnswer::NotMine;
    CPRTransverseView* transverse = c.transverse;
    if (grown(point->rect(), kNerveHitMargin).contains(c.transversePoint)) {
        for (const ROIPtr& region : transverse->curRoiList())
            if (region && !region->comments().contains(QLatin1String("NervePoint"))) region->setROIMode(0);
        DCMViewMXAdd(transverse).mx_setCurrentMouseEventTool(5);
        MXGlobals::nervePointIsDragged = true;
        return EventAnswer::Consumed;
    }
    for (const ROIPtr& region : transverse->curRoiList()) {
        if (!region) continue;
        const QString comment = region->comments();
        if (!comment.contains(QLatin1String("NerveL")) && !comment.contains(QLatin1String("NerveR"))) continue;
        region->setSelectable(true);
        const ROIPtr hit = transverse->clickInROI(c.transversePoint);
        region->setSelectable(false);
        if (hit == region) {
            DCMViewMXAdd(transverse).mx_setCurrentMouseEventTool(5);
            if (c.extensions) c.extensions->tools().setNerveRadiusIsDragged(true);
            return EventAnswer::Consumed;
        }
    }
    return EventAnswer::NotMine;
}

// Repeated presses are consumed; the curve tool on a plan with objects asks before the edit.
EventAnswer curveEditQuestion(EventContext& c) {
    if (!c.repeatGuardPasses()) return EventAnswer::Consumed;
    if (MXRunServices::of(c.hub).containsObjects() && curveToolFocused(c)) {
        cpr::CurveEditGuard(c.hub, c.extensions).ask();
        c.markHandled();
        return EventAnswer::Consumed;
    }
    return EventAnswer::NotMine;
}

void registerRows() {
    WorkspaceEvents::add({EventType::LeftMouseUp, 10, QStringLiteral("section outline"), sectionOutline});
    WorkspaceEvents::add({EventType::LeftMouseUp, 20, QStringLiteral("curve restore"), curveRestore});
    WorkspaceEvents::add({EventType::LeftMouseUp, 30, QStringLiteral("nerve add"), nerveAdd});
    WorkspaceEvents::add({EventType::LeftMouseUp, 40, QStringLiteral("drag end"), dragEnd});
    WorkspaceEvents::add({EventType::LeftMouseUp, 50, QStringLiteral("nerve draw"), nerveDraw});
    WorkspaceEvents::add({EventType::LeftMouseDown, 10, QStringLiteral("press guard"), pressGuard});
    WorkspaceEvents::add({EventType::LeftMouseDown, 20, QStringLiteral("double click"), doubleClick});
    WorkspaceEvents::add({EventType::LeftMouseDown, 30, QStringLiteral("panoramic nerve add"), panoramicNerveAdd});
    WorkspaceEvents::add({EventType::LeftMouseDown, 40, QStringLiteral("nerve drag start"), nerveDragStart});
    WorkspaceEvents::add({EventType::LeftMouseDown, 50, QStringLiteral("curve edit question"), curveEditQuestion});
    WorkspaceEvents::add({EventType::KeyDown, 40, QStringLiteral("nerve delete"), nerveDelete});
    WorkspaceEvents::add({EventType::RightMouseDown, 10, QStringLiteral("transverse menu"), transverseMenu});
    WorkspaceEvents::add({EventType::RightMouseDown, 20, QStringLiteral("panoramic menu"), panoramicMenu});
}

const bool registered = (registerRows(), true);

}  // namespace

}  // namespace mx::cpr
