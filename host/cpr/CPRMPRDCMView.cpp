/*
 * Draws one orthogonal slice of the patient volume with the curve and the other planes' lines over
 * it, and turns presses, drags, wheel turns and keys into changes of either. The view stores
 * neither the curve nor the plane positions: it reads both from the controller and hands each
 * change back to it. A press decides what the following drag and release act on, a plane, a curve
 * node or the base view's tool, and that choice lasts until the button comes up. Changes to the
 * curve sit between the controller's will-edit and did-edit calls.
 */
#include "host/cpr/CPRMPRDCMView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "platform/Hooks.h"

// Both helpers receive the view while it is still being built. `controller_` and `orientation_`
// are declared after them and have no value yet, so the helpers' constructors may keep the pointer
// but must not read that state.
CPRMPRDCMView::CPRMPRDCMView(QWidget* parent)
    : DCMView(parent), camera_(std::make_unique<CPRCamera>(this)), vrView_(std::make_unique<CPRVRView>(this)) {}
CPRMPRDCMView::~CPRMPRDCMView() = default;

void CPRMPRDCMView::setOrientation(MprOrientation orientation) {
    // Stored before the reset, which sets the camera to the orientation in force.
    orientation_ = orientation;
    camera_->reset();
}

// The window centre counts in half view sizes: at a width of 400, an x of 0.5 shifts the picture
// 100 pixels to the right. y is negated because view y grows downwards. The shift is multiplied on
// after the base transform, so it stays in view pixels whatever the zoom or rotation.
QTransform CPRMPRDCMView::imageToView() const {
    const QTransform base = DCMView::imageToView();
    const double dx = camera_->windowCenterX() * width() / 2.0;
    const double dy = -camera_->windowCenterY() * height() / 2.0;
    if (dx == 0.0 && dy == 0.0) return base;
    return base * QTransform::fromTranslate(dx, dy);
}

CPRCurvedPath* CPRMPRDCMView::curvedPath() const { return controller_ ? controller_->curvedPath() : nullptr; }

// Without a controller the path is dropped, as the view has no curve of its own to put it in.
void CPRMPRDCMView::setCurvedPath(const CPRCurvedPath& path) {
    if (controller_) controller_->setCurvedPath(path);
}

void CPRMPRDCMView::deleteCurrentCurvedPath() {
    platform::hookPoint<"CPRMPRDCMView", "deleteCurrentCurvedPath", void()>(
        this, &CPRMPRDCMView::deleteCurrentCurvedPathImpl);
}

// Creation mode ends before the did-edit call, so the controller recomputes with the curve empty
// and drawing already over.
void CPRMPRDCMView::deleteCurrentCurvedPathImpl() {
    if (!controller_) return;
    controller_->CPRViewWillEditCurvedPath(this);
    controller_->curvedPath()->clearPath();
    controller_->setCurvedPathCreationMode(false);
    controller_->CPRViewDidEditCurvedPath(this);
}

N3AffineTransform CPRMPRDCMView::viewToDicomTransform() const {
    return N3AffineTransformConcat(viewToPixTransform(), pixToDicomTransform());
}

void CPRMPRDCMView::setDisplayCrossLines(bool display) {
    displayCrossLines_ = display;
    update();
}

void CPRMPRDCMView::restoreCamera() { scaleToFit(); }

void CPRMPRDCMView::updateViewMPR() { update(); }

// ---------------------------------------------------------------------------------------------
// The other planes' lines

namespace {


// The projection is clamped to the segment, so beyond an end the distance is that to the end
// point: for a = (0,0), b = (10,0) and p = (13,4), t goes from 1.3 to 1 and the result is 5. A
// segment of no length uses t = 0 and avoids dividing by zero.
double distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b) {
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    const double t = length2 > 0.0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

}  // namespace

QColor CPRMPRDCMView::planeLineColor(MprOrientation plane) {
    switch (plane) {
        case MprOrientation::Axial: return QColor(235, 70, 70);
        case MprOrientation::Coronal: return QColor(70, 210, 70);
        case MprOrientation::Sagittal:
        default: return QColor(90, 140, 255);
    }
}

std::vector<CPRMPRDCMView::PlaneLine> CPRMPRDCMView::planeLines() const {
    std::vector<PlaneLine> lines;
    if (!displayCrossLines_ || !controller_ || !curDCM()) return lines;
    double b[6];
    // The bounds come as low and high per axis: x in 0 and 1, y in 2 and 3, z in 4 and 5.
    controller_->generator().volume().bounds(b);
    const N3Vector centre = controller_->mprCenter();
    const int own = mprNormalAxis(orientation_);
    for (MprOrientation other : {MprOrientation::Axial, MprOrientation::Coronal, MprOrientation::Sagittal}) {
        const int axis = mprNormalAxis(other);
        if (axis == own) continue;
        // The line runs along the third axis across the volume, at both planes' positions.
        const int along = 3 - own - axis;
        // Both ends start at the centre, which lies in both planes, and differ only along the
        // third axis. The axes 0, 1 and 2 add up to 3, so the coronal line (1) in the axial view
        // (2) gives 3 - 2 - 1 = 0: it runs in x from b[0] to b[1] at centre.y.
        double from[3] = {centre.x, centre.y, centre.z};
        double to[3] = {centre.x, centre.y, centre.z};
        from[along] = b[2 * along];
        to[along] = b[2 * along + 1];
        lines.push_back({other, ConvertFromDICOM2NSView(from), ConvertFromDICOM2NSView(to)});
    }
    return lines;
}

std::optional<MprOrientation> CPRMPRDCMView::planeLineAt(const QPointF& viewPoint) const {
    std::optional<MprOrientation> nearest;
    double best = kPlaneLineGrabDistance;
    for (const PlaneLine& line : planeLines()) {
        // Starting from the grab distance makes it the limit as well, with exactly 4 pixels still
        // a hit. On a tie the later line wins, so sagittal beats coronal.
        const double d = distanceToSegment(viewPoint, line.from, line.to);
        if (d <= best) {
            best = d;
            nearest = line.plane;
        }
    }
    return nearest;
}

// ---------------------------------------------------------------------------------------------
// Events

void CPRMPRDCMView::mouseDownHandler(const std::optional<platform::Event>& event) {
    if (controller_) controller_->setSelectedView(this);
    // Each press starts without a plane, so an earlier drag whose release never arrived can't
    // carry on.
    draggedPlane_.reset();
    // A single press on another plane's line drags that plane (the rule is at the top of the header).
    const int tool = event ? getTool(*event) : -1;
    if (event && controller_ && curDCM() && event->clickCount() < 2 && tool != CPRCurvedPathTool && !isDrawingPolygon()) {
        const QPointF v = convertPoint(event->locationInWindow(), nullptr);
        const std::optional<MprOrientation> plane = planeLineAt(v);
        // The region test runs only for a region tool and needs the point in the base view's GL
        // coordinates.
        if (plane && !(roiTool(tool) && clickInROI(ConvertFromNSView2GL(v)))) {
            setCurrentMouseEventTool(tool);
            draggedPlane_ = plane;
            return;
        }
    }
    if (!event || !controller_ || tool != CPRCurvedPathTool || !curDCM()) {
        DCMView::mouseDownHandler(event);
        return;
    }
    setCurrentMouseEventTool(CPRCurvedPathTool);
    CPRCurvedPath* curve = controller_->curvedPath();
    const QPointF v = convertPoint(event->locationInWindow(), nullptr);
    const N3AffineTransform m = viewToDicomTransform();
    // Cleared before the double-click branch returns, so a drag after a double click moves no
    // node.
    draggedToken_ = -1;
    if (event->clickCount() >= 2) {
        // A double click ends the curve being drawn.
        if (controller_->curvedPathCreationMode()) {
            controller_->setCurvedPathCreationMode(false);
            controller_->CPRViewDidEditCurvedPath(this);
        }
        return;
    }
    // Nodes are tried before adding, so a press on an existing node drags it even while the curve
    // is being drawn.
    const int token = curve->controlTokenNearPoint(platform::Point2D(v), m, 6.0);
    if (token >= 0) {
        controller_->CPRViewWillEditCurvedPath(this);
        draggedToken_ = token;
        return;
    }
    // The first press on an empty curve starts creation mode by itself. With nodes present and the
    // mode off, a press beside them does nothing.
    if (curve->nodeCount() == 0) controller_->setCurvedPathCreationMode(true);
    if (!controller_->curvedPathCreationMode()) return;
    controller_->CPRViewWillEditCurvedPath(this);
    curve->addNode(platform::Point2D(v), m);
    controller_->CPRViewDidEditCurvedPath(this);
}

void CPRMPRDCMView::mouseDraggedHandler(const std::optional<platform::Event>& event) {
    // Only the coordinate along the dragged plane's normal is used: with the coronal line at
    // patient point (12, -30, 45), the plane goes to y = -30. If the point can't be converted the
    // plane stays put, and the base view still doesn't get the drag.
    if (draggedPlane_ && event && controller_) {
        // The plane goes through the patient point under the pointer.
        double p[3];
        if (ConvertFromNSView2DICOM(convertPoint(event->locationInWindow(), nullptr), p))
            controller_->setMprPlanePosition(*draggedPlane_, p[mprNormalAxis(*draggedPlane_)]);
        return;
    }
    if (draggedToken_ < 0 || !event || !controller_) {
        DCMView::mouseDraggedHandler(event);
        return;
    }
    const QPointF v = convertPoint(event->locationInWindow(), nullptr);
    controller_->curvedPath()->moveControlToken(draggedToken_, platform::Point2D(v), viewToDicomTransform());
    controller_->CPRViewDidUpdateCurvedPath(this);
}

void CPRMPRDCMView::mouseUpHandler(const std::optional<platform::Event>& event) {
    // The plane already followed the last drag event and the curve is unchanged, so there is
    // nothing to report.
    if (draggedPlane_) {
        draggedPlane_.reset();
        return;
    }
    if (draggedToken_ < 0 || !controller_) {
        DCMView::mouseUpHandler(event);
        return;
    }
    draggedToken_ = -1;
    // Closes the edit opened at the press, even if the pointer never moved.
    controller_->CPRViewDidEditCurvedPath(this);
}

void CPRMPRDCMView::keyDownHandler(const platform::Event& event) {
    const bool deleteKey = event.keyCode() == platform::KeyCode::Delete || event.keyCode() == platform::KeyCode::ForwardDelete;
    // Delete on an empty curve, or Return outside creation mode, falls through to the handling
    // below.
    if (controller_ && currentTool() == CPRCurvedPathTool) {
        if (deleteKey && controller_->curvedPath()->nodeCount() > 0) {
            deleteCurrentCurvedPath();
            return;
        }
        if (event.keyCode() == platform::KeyCode::Return && controller_->curvedPathCreationMode()) {
            controller_->setCurvedPathCreationMode(false);
            controller_->CPRViewDidEditCurvedPath(this);
            return;
        }
    }
    if (controller_) {
        namespace K = platform::KeyCode;
        int slices = 0;
        switch (event.keyCode()) {
            case K::UpArrow: slices = 1; break;
            case K::DownArrow: slices = -1; break;
            case K::PageUp: slices = CPRController::kMprPageSlices; break;
            case K::PageDown: slices = -CPRController::kMprPageSlices; break;
            default: break;
        }
        if (slices != 0) {
            controller_->moveMprPlane(orientation_, slices);
            return;
        }
    }
    DCMView::keyDownHandler(event);
}

void CPRMPRDCMView::scrollWheelHandler(const std::optional<platform::Event>& event) {
    if (!event || !controller_) {
        DCMView::scrollWheelHandler(event);
        return;
    }
    // One slice per notch (a notch is 1.0); a wheel turned away from the user moves along the normal.
    const double delta = event->deltaY() != 0.0 ? event->deltaY() : event->deltaX();
    if (delta == 0.0) return;
    // Rounded, but at least one slice, so fine wheel steps still move the plane: 0.25 gives 1 and
    // 2.6 gives 3.
    const int notches = std::max(1, int(std::lround(std::fabs(delta))));
    controller_->moveMprPlane(orientation_, delta > 0.0 ? notches : -notches);
}

void CPRMPRDCMView::drawRect(const QRectF& rect) {
    // The picture comes first, since everything below is painted over it.
    DCMView::drawRect(rect);
    camera_->didDraw();
    if (!controller_ || !curDCM()) return;
    QPainter painter(this);
    // The other planes' lines, crisp and one pixel wide.
    for (const PlaneLine& line : planeLines()) {
        painter.setPen(QPen(planeLineColor(line.plane), 1.0));
        painter.drawLine(line.from, line.to);
    }
    // Turned on only after the plane lines, which would blur with it.
    painter.setRenderHint(QPainter::Antialiasing, true);
    const CPRCurvedPath* curve = controller_->curvedPath();
    const auto toView = [this](N3Vector p) {
        const double d[3] = {p.x, p.y, p.z};
        return ConvertFromDICOM2NSView(d);
    };
    // Needs two nodes to have a direction along the curve. At a section size of 40 mm the trace
    // reaches 20 to each side of the section's point.
    if (displayCrossLines_ && curve->nodeCount() >= 2 && orientation_ == MprOrientation::Axial) {
        // The trace of the middle section across the curve.
        const SectionFrame f = CPRGenerator::sectionFrame(curve->bezierPath(), curve->transverseSectionPosition());
        const double half = controller_->transverseSectionSize() / 2.0;
        painter.setPen(QPen(QColor(255, 200, 0), 1.0));
        painter.drawLine(toView(N3VectorAdd(f.point, N3VectorScalarMultiply(f.horizontal, half))),
                         toView(N3VectorAdd(f.point, N3VectorScalarMultiply(f.horizontal, -half))));
    }
    // The curve isn't checked against the height of the plane shown, so it appears on every axial
    // slice, and hiding the cross lines doesn't hide it.
    if (orientation_ != MprOrientation::Axial || curve->nodeCount() == 0) return;
    const N3BezierPath& path = curve->bezierPath();
    if (curve->nodeCount() >= 2) {
        QPainterPath line;
        // 200 equal steps of relative position give 201 points, both curve ends included, whatever
        // the curve's length.
        const int steps = 200;
        for (int i = 0; i <= steps; ++i) {
            const QPointF p = toView(path.vectorAtRelativePosition(double(i) / steps));
            if (i == 0)
                line.moveTo(p);
            else
                line.lineTo(p);
        }
        painter.setPen(QPen(QColor(0, 220, 255), 1.5));
        painter.drawPath(line);
    }
    painter.setPen(QPen(QColor(0, 220, 255), 1.0));
    painter.setBrush(QColor(255, 255, 255));
    // The squares are sized in view pixels and keep their 6 pixels at any zoom. A curve with a
    // single node shows just its square.
    for (const N3Vector& node : curve->nodes()) {
        const QPointF p = toView(node);
        painter.drawRect(QRectF(p.x() - 3, p.y() - 3, 6, 6));
    }
}
