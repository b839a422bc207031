// cpr::ViewHooks: the window's hooks on its views: double clicks enlarge the clicked view (frame
// zoom); the wheel does nothing on the panoramic view; drags on the transverse views go to the
// principal class; a transverse view keeps the horizontal origin the user panned it to; a drag on
// the panoramic view that reaches its left edge ends; and a node added to or moved on the window's
// curve keeps the view depth of the curve's last node in mprView2, so the curve stays in one plane
// of that view.
//
// The node hooks are class-wide on the host's curve; they act only on the curve of this window,
// never on the curve of another host window.
#include "plugin/cpr/WorkspaceViewHooks.h"


#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "platform/Dispatch.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/WorkspaceSplitViews.h"
#include "plugin/cpr/NerveMarks.h"
#include "plugin/services/MXPluginHub.h"

namespace mx::cpr {

namespace {

using platform::Event;
using platform::EventType;
using platform::Hooks;
using platform::HookToken;
using EventArgument = std::optional<Event>;

// The image point of an event over a view.
QPointF imagePoint(DCMView* view, const Event& event) {
    return view->ConvertFromNSView2GL(view->convertPoint(event.locationInWindow(), nullptr));
}

// The same mouse event with timestamp 0, click count 0 and pressure 0 (and, for a release, the
// given type).
Event plainMouseEvent(const Event& event, EventType type) {
    return Event::mouseEvent(type, event.locationInWindow(), event.modifierFlags(), 0, 0.0, event.window(), 0.0f);
}

bool isLeftDoubleClick(const EventArgument& event) {
    return event && event->type() == EventType::LeftMouseDown && event->clickCount() == 2;
}

// The transform from mprView2's view coordinates, at the view depth of `node`, to patient space.
N3AffineTransform transformAtDepthOf(CPRMPRDCMView* view, N3Vector node) {
    const N3AffineTransform m = N3AffineTransformConcat(view->viewToPixTransform(), view->pixToDicomTransform());
    const N3Vector v = N3VectorApplyTransform(node, N3AffineTransformInvert(m));
    return N3AffineTransformConcat(N3AffineTransformMakeTranslation(0.0, 0.0, v.z), m);
}

}  // namespace

ViewHooks::ViewHooks(CPRController* controller, MXPluginHub* hub) : controller_(controller), hub_(hub) {}

void ViewHooks::reset() {
    cprControllerForBlock_.clear();
    aspectArray_.clear();
    aspectArrayExists_ = false;
}

void ViewHooks::hookMprViewsMouseEvents() {
    CPRController* controller = controller_.data();
    if (!controller) return;
    if (!cprControllerForBlock_) cprControllerForBlock_ = controller;
    if (aspectArrayExists_)
        platform::log(QStringLiteral("****** aspectArray is not nil!"));
    else
        aspectArrayExists_ = true;
    platform::log(QStringLiteral("OsiriX Methods Hook 2"));
    QPointer<CPRController> target = cprControllerForBlock_;
    const auto keep = [this](HookToken token, const char* missing) {
        if (token)
            aspectArray_.push_back(token);
        else
            platform::log(QString::fromLatin1(missing));
    };
    const auto extensions = [target]() { return CPRControllerMXAdd::forController(target.data()); };

    // 1, 2: a double click on an MPR view enlarges it (the curve tool keeps its double clicks).
    const auto mprDoubleClick = [extensions](DCMView* view, EventArgument& event) {
        if (!isLeftDoubleClick(event)) return;
        const int tool = view->getTool(*event);
        if (tool == 13 || tool == 28) return;
        event.reset();
        QPointer<CPRMPRDCMView> mpr = static_cast<CPRMPRDCMView*>(view);
        platform::Dispatch::mainAsync([extensions, mpr] {
            if (CPRControllerMXAdd* x = extensions(); x && mpr) x->splitViews().frameZoomMprView(mpr.data());
        });
    };
    keep(Hooks::before<DCMView::EventSignature>(static_cast<DCMView*>(controller->mprView2), "DCMView", "mouseDown:", mprDoubleClick),
         "CPRController Hook - aspect 1 is nil");
    for (CPRMPRDCMView* view : {controller->mprView1, controller->mprView3})
        keep(Hooks::before<DCMView::EventSignature>(static_cast<DCMView*>(view), "DCMView", "mouseDown:", mprDoubleClick),
             "CPRController Hook - aspect 2 is nil");

    // 3, 4: a double click on a transverse view enlarges the middle one (not on a region a region
    // tool edits, unless it is the implant axis); a drag goes to the principal class.
    const auto transverseDoubleClick = [extensions](DCMView* view, EventArgument& event) {
        if (!isLeftDoubleClick(event)) return;
        const QPointF p = imagePoint(view, *event);
        const int tool = view->getTool(*event);
        const ROIPtr region = view->clickInROI(p);
        if (region && region->comments() != QLatin1String(MXROICommentImplantGuideTitle) && view->roiTool(tool)) return;
        event = plainMouseEvent(*event, event->type());
        QPointer<CPRTransverseView> transverse = static_cast<CPRTransverseView*>(view);
        platform::Dispatch::mainAsync([extensions, transverse] {
            if (CPRControllerMXAdd* x = extensions(); x && transverse) x->splitViews().frameZoomForTransverseView(transverse.data());
        });
    };
    MXPluginHub* hub = hub_;
    const auto dragReport = [hub](DCMView*, EventArgument& event) {
        if (!event) return;
        const QPointF location = event->locationInWindow();
        platform::Dispatch::mainAsync([hub, location] {
            if (hub) cpr::NerveMarks(*hub).transverseDragged(location);
        });
    };
    for (CPRTransverseView* view : {controller->topTransverseView, controller->middleTransverseView, controller->bottomTransverseView}) {
        keep(Hooks::before<DCMView::EventSignature>(static_cast<DCMView*>(view), "DCMView", "mouseDown:", transverseDoubleClick),
             "CPRController Hook - aspect 5 is nil");
        keep(Hooks::before<DCMView::EventSignature>(static_cast<DCMView*>(view), "DCMView", "mouseDragged:", dragReport),
             "CPRController Hook - aspect 8 is nil");
    }

    // 5: a double click on the panoramic view enlarges it (not on a region a region tool edits).
    CPRStraightenedView* panoramic = controller->cprView ? controller->cprView->reformationView() : nullptr;
    const auto panoramicDoubleClick = [extensions](DCMView* view, EventArgument& event) {
        if (!isLeftDoubleClick(event)) return;
        const QPointF p = imagePoint(view, *event);
        if (view->roiTool(view->getTool(*event)) && view->clickInROI(p)) return;
        event.reset();
        platform::Dispatch::mainAsync([extensions] {
            if (CPRControllerMXAdd* x = extensions()) x->splitViews().frameZoomCprView();
        });
    };
    keep(Hooks::before<DCMView::EventSignature>(static_cast<DCMView*>(panoramic), "DCMView", "mouseDown:", panoramicDoubleClick),
         "CPRController Hook - aspect 6 is nil");

    // 6: a node added to the window's curve lies at the view depth of its last node (or, after a
    // declined curve edit, repeats the last node).
    keep(Hooks::before<CPRCurvedPath, CPRCurvedPath::AddNodeSignature>(
             "CPRCurvedPath", "addNode:transform:",
             [target, hub, drag = drag_](CPRCurvedPath* curve, platform::Point2D& point, N3AffineTransform& transform) {
                 if (!target || curve != target->curvedPath() || curve->nodeCount() == 0 || !target->mprView2) return;
                 const N3Vector last = curve->nodes().back();
                 if (hub && drag->shouldRestoreCurvedPath) {
                     point = platform::Point2D{last.x, last.y};
                     transform = N3AffineTransformConcat(N3AffineTransformMakeTranslation(0.0, 0.0, last.z), N3AffineTransformIdentity());
                     return;
                 }
                 transform = transformAtDepthOf(target->mprView2, last);
             }),
         "CPRController Hook - aspect 7 is nil");

    // 7, 8, 9: a transverse view keeps, once, the horizontal origin the user panned it to.
    const struct {
        CPRTransverseView* view;
        const char* missing;
        bool DragState::*didDrag;
    } origins[] = {
        {controller->topTransverseView, "CPRController Hook - aspect 9 is nil", &DragState::topDidDrag},
        {controller->middleTransverseView, "CPRController Hook - aspect 10 is nil", &DragState::middleDidDrag},
        {controller->bottomTransverseView, "CPRController Hook - aspect 11 is nil", &DragState::bottomDidDrag},
    };
    for (const auto& o : origins) {
        const auto didDrag = o.didDrag;
        keep(Hooks::before<void(float, float)>(static_cast<DCMView*>(o.view), "DCMView", "setOriginX:Y:",
                                               [didDrag, hub, drag = drag_](DCMView*, float& x, float&) {
                                                   if (!hub || x != 0.0f || !((*drag).*didDrag)) return;
                                                   x = drag->originX;
                                                   platform::Dispatch::mainAsync([didDrag, drag] { (*drag).*didDrag = false; });
                                               }),
             o.missing);
    }

    // 10: the wheel does nothing on the panoramic view.
    keep(Hooks::instead<DCMView::EventSignature>(static_cast<DCMView*>(panoramic), "DCMView", "scrollWheel:",
                                                 [](DCMView*, EventArgument&) {}),
         "*** Filter aspectsHook  : aspect 12 is nil");

    // 11: a drag on the panoramic view that reaches its left edge ends there.
    keep(Hooks::before<DCMView::EventSignature>(static_cast<DCMView*>(panoramic), "DCMView", "mouseDragged:",
                                                [](DCMView* view, EventArgument& event) {
                                                    if (!event) return;
                                                    if (imagePoint(view, *event).x() < 1.0)
                                                        view->mouseUp(plainMouseEvent(*event, EventType::LeftMouseUp));
                                                }),
         "*** Filter aspectsHook  : aspect 9 is nil");
}

void ViewHooks::hookNodeMove() {
    QPointer<CPRController> target = cprControllerForBlock_ ? cprControllerForBlock_ : controller_;
    nodeMoveAspect_ = Hooks::before<CPRCurvedPath, CPRCurvedPath::MoveControlTokenSignature>(
        "CPRCurvedPath", "moveControlToken:toPoint:transform:",
        [target](CPRCurvedPath* curve, int&, platform::Point2D&, N3AffineTransform& transform) {
            if (!target || curve != target->curvedPath() || curve->nodeCount() == 0 || !target->mprView2) return;
            transform = transformAtDepthOf(target->mprView2, curve->nodes().back());
        });
}

void ViewHooks::removeHookNodeMove() {
    if (nodeMoveAspect_) nodeMoveAspect_.remove();
}

void ViewHooks::removeHooks() {
    for (const HookToken& token : aspectArray_) token.remove();
    aspectArray_.clear();
    aspectArrayExists_ = false;
    removeHookNodeMove();
    nodeMoveAspect_ = HookToken();
}

}  // namespace mx::cpr
