/*
 * Turns Qt input events into platform events and acts on them. Each one goes through deliverEvent,
 * which offers it to the plugins first and runs the view's own handler only if they leave it. A
 * left press fills drag_ with the kind of drag and its starting values, moves apply that drag, and
 * the release ends it through finishDrag. While polygon_ is set, presses add points to it instead
 * of choosing a tool action. Press, drag and wheel also pass a hook point on the way to their
 * handlers.
 */
#include "host/view2d/DCMView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "host/plugins/PluginManager.h"
#include "host/records/Viewer2D.h"
#include "platform/Hooks.h"

QObject* DCMView::eventViewer() const {
    // Plugins get the top-level window as the viewer when no eventViewer_ is set. viewerController
    // has no such fallback and returns null when eventViewer_ is missing or not a Viewer2D.
    if (eventViewer_) return eventViewer_.data();
    return window();
}

Viewer2D* DCMView::viewerController() const { return qobject_cast<Viewer2D*>(eventViewer_.data()); }

bool DCMView::offerToPlugins(const platform::Event& event) {
    return PluginManager::shared().dispatchEvent(event, eventViewer());
}

QPointF DCMView::eventViewPoint(const platform::Event& event) const {
    return convertPoint(event.locationInWindow(), nullptr);
}

void DCMView::mouseDown(const platform::Event& event) {
    // The hook point takes the event as an optional, and the handler returns at once if it arrives
    // empty.
    platform::hookPoint<"DCMView", "mouseDown:", EventSignature>(this, &DCMView::mouseDownHandler,
                                                                 std::optional<platform::Event>(event));
}

void DCMView::mouseDragged(const platform::Event& event) {
    platform::hookPoint<"DCMView", "mouseDragged:", EventSignature>(this, &DCMView::mouseDraggedHandler,
                                                                    std::optional<platform::Event>(event));
}

void DCMView::mouseUp(const platform::Event& event) { mouseUpHandler(event); }

void DCMView::scrollWheel(const platform::Event& event) {
    platform::hookPoint<"DCMView", "scrollWheel:", EventSignature>(this, &DCMView::scrollWheelHandler,
                                                                   std::optional<platform::Event>(event));
}

void DCMView::keyDown(const platform::Event& event) { keyDownHandler(event); }

void DCMView::mouseDownHandler(const std::optional<platform::Event>& event) {
    if (!event) return;
    const QPointF v = eventViewPoint(*event);
    const QPointF p = ConvertFromNSView2GL(v);
    const int tool = getTool(*event);
    currentMouseEventTool_ = tool;
    // Every press starts from a clean state, so nothing of an earlier drag can leak into this one.
    drag_ = DragState{};
    drag_.startView = drag_.lastView = v;

    // An open polygon comes before everything else. The first press of a double click has already
    // added its point, so the second closes the polygon without adding another.
    if (polygon_) {
        if (event->clickCount() >= 2) {
            finishPolygon();
            return;
        }
        polygon_->points().push_back(MyPoint::point(p));
        drag_.kind = Drag::MoveHandle;
        drag_.roi = polygon_;
        // The new point becomes the dragged handle, so it can still be moved until the button is
        // released.
        drag_.handle = int(polygon_->points().size()) - 1;
        drag_.creating = true;
        postChanged(polygon_);
        update();
        return;
    }
    DCMPix* pix = curDCM();
    if (!pix) return;

    if (roiTool(tool)) {
        ROIPtr handleRoi;
        // Handles are tried before region bodies because they lie on the outline, where clickInROI
        // would hit too and turn a reshape into a move. A double click skips them, so it can open
        // the info window even on a handle.
        const int handle = handleAt(v, handleRoi);
        if (handle >= 0 && event->clickCount() < 2) {
            drag_.kind = Drag::MoveHandle;
            drag_.roi = handleRoi;
            drag_.handle = handle;
            return;
        }
        if (ROIPtr hit = clickInROI(p)) {
            if (event->clickCount() >= 2) {
                openInfoWindow(hit);
                return;
            }
            selectOnly(hit);
            drag_.kind = Drag::MoveRegion;
            drag_.roi = hit;
            update();
            postSelected(hit);
            return;
        }
        // A press on empty image area with a region tool drops the selection and begins a new
        // region there.
        deselectAllROIs();
        startRegion(tool, p);
        update();
        return;
    }

    // The starting values are kept so that each move is worked out from the whole distance since
    // the press. Rounding does not add up, and returning the pointer to its start restores the old
    // values.
    drag_.startWL = wl_;
    drag_.startWW = ww_;
    drag_.startScale = scale_;
    drag_.startOrigin = origin_;
    drag_.startIndex = curImage_;
    switch (tool) {
        case DCMToolWindowLevel: drag_.kind = Drag::WindowLevel; break;
        case DCMToolMove: drag_.kind = Drag::Pan; break;
        case DCMToolZoom: drag_.kind = Drag::Zoom; break;
        case DCMToolScroll: drag_.kind = Drag::Scroll; break;
        default: break;
    }
}

void DCMView::mouseDraggedHandler(const std::optional<platform::Event>& event) {
    if (!event) return;
    const QPointF v = eventViewPoint(*event);
    const QPointF d = v - drag_.startView;
    switch (drag_.kind) {
        case Drag::None: return;
        case Drag::WindowLevel: {
            // The step grows with the window width: at width 400 a pixel is worth 2, so 50 pixels
            // right gives 500 and 10 pixels down raises the level by 20.
            const float step = std::max(drag_.startWW, 1.0f) / 200.0f;
            setWLWW(drag_.startWL + float(d.y()) * step, drag_.startWW + float(d.x()) * step);
            break;
        }
        case Drag::Pan:
            // Dividing by the scale keeps the image under the pointer: at scale 2 a drag of 10
            // pixels moves the origin by 5. The vertical part also allows for the pixel aspect
            // ratio.
            setOriginX(float(drag_.startOrigin.x() + d.x() / scale_),
                       float(drag_.startOrigin.y() + d.y() / (scale_ * imageRatio())));
            break;
        case Drag::Zoom:
            // The exponential keeps the factor positive and makes equal distances multiply
            // equally: 100 pixels up zooms by about 2.72, and 100 down by about 0.37.
            setScaleValue(drag_.startScale * float(std::exp(-d.y() / 100.0)));
            break;
        case Drag::Scroll:
            // Four pixels move one image, rounded to the nearest: 10 pixels is 2.5 and gives 3.
            setIndex(drag_.startIndex + long(std::lround(d.y() / 4.0)));
            break;
        case Drag::NewRegion:
        case Drag::MoveRegion:
        case Drag::MoveHandle:
            dragRegion(v);
            break;
    }
    // Updated after the drag is applied, because moving a region uses the distance from the
    // previous position.
    drag_.lastView = v;
}

void DCMView::mouseUpHandler(const std::optional<platform::Event>& event) {
    if (!event) return;
    finishDrag();
}

void DCMView::scrollWheelHandler(const std::optional<platform::Event>& event) {
    if (!event) return;
    const double delta = event->deltaY() != 0.0 ? event->deltaY() : event->deltaX();
    if (delta == 0.0) return;
    // Small deltas from fine-grained wheels still move one image: 0.2 gives 1 step and 2.6 gives
    // 3. A positive delta goes to lower indexes.
    const long steps = std::max(1L, long(std::lround(std::fabs(delta))));
    setIndex(curImage_ + (delta > 0.0 ? -steps : steps));
}

void DCMView::keyDownHandler(const platform::Event& event) {
    namespace K = platform::KeyCode;
    switch (event.keyCode()) {
        case K::Delete:
        case K::ForwardDelete:
            // While a polygon is being drawn, Delete discards it and leaves the selected regions
            // alone.
            if (polygon_)
                cancelPolygon();
            else
                deleteSelectedROIs();
            break;
        case K::Return:
        case K::KeypadEnter: finishPolygon(); break;
        case K::Escape: cancelPolygon(); break;
        case K::UpArrow:
        case K::PageUp: setIndex(curImage_ - 1); break;
        case K::DownArrow:
        case K::PageDown: setIndex(curImage_ + 1); break;
        default: break;
    }
}

void DCMView::deliverEvent(const platform::Event& event, void (DCMView::*handle)(const platform::Event&)) {
    // Makes this the current event for as long as the plugins and the handler run.
    platform::CurrentEventScope scope(event);
    QPointer<DCMView> self(this);
    // A plugin may destroy the view while it handles the event, so the guarded pointer is checked
    // after the offer and before the member call. A null handler marks an event that is meant for
    // plugins alone.
    if (offerToPlugins(event) || !self || !handle) return;
    (this->*handle)(event);
}

void DCMView::handleQtMouse(QMouseEvent* event) {
    const platform::Event e = platform::Event::fromQMouseEvent(*event, window());
    event->accept();
    void (DCMView::*handle)(const platform::Event&) = nullptr;
    switch (e.type()) {
        case platform::EventType::LeftMouseDown: handle = &DCMView::mouseDown; break;
        case platform::EventType::LeftMouseDragged: handle = &DCMView::mouseDragged; break;
        case platform::EventType::LeftMouseUp: handle = &DCMView::mouseUp; break;
        // Other mouse events keep the null handler: plugins see them, but the view does nothing.
        default: break;
    }
    deliverEvent(e, handle);
}

void DCMView::mousePressEvent(QMouseEvent* event) {
    // Takes the keyboard focus so that later key presses reach this view.
    setFocus(Qt::MouseFocusReason);
    handleQtMouse(event);
}

// Qt sends this in place of the second press, so it takes the same path and the click count tells
// the two apart.
void DCMView::mouseDoubleClickEvent(QMouseEvent* event) { handleQtMouse(event); }
void DCMView::mouseMoveEvent(QMouseEvent* event) { handleQtMouse(event); }
void DCMView::mouseReleaseEvent(QMouseEvent* event) { handleQtMouse(event); }

void DCMView::wheelEvent(QWheelEvent* event) {
    event->accept();
    deliverEvent(platform::Event::fromQWheelEvent(*event, window()), &DCMView::scrollWheel);
}

void DCMView::keyPressEvent(QKeyEvent* event) {
    event->accept();
    deliverEvent(platform::Event::fromQKeyEvent(*event, window()), &DCMView::keyDown);
}

void DCMView::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
    deliverEvent(platform::Event::fromQKeyEvent(*event, window()), nullptr);
}

void DCMView::offerCrossing(platform::EventType type) {
    // The position comes from the cursor because a plain QEvent carries none.
    const QPointF at = window()->mapFromGlobal(QCursor::pos());
    deliverEvent(platform::Event::mouseEvent(type, at,
                                             platform::Event::modifierFlagsFromQt(QGuiApplication::keyboardModifiers()),
                                             0, 0.0, window(), 0.0f),
                 nullptr);
}

void DCMView::enterEvent(QEvent* event) {
    offerCrossing(platform::EventType::MouseEntered);
    QWidget::enterEvent(event);
}

void DCMView::leaveEvent(QEvent* event) {
    offerCrossing(platform::EventType::MouseExited);
    QWidget::leaveEvent(event);
}
