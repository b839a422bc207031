#include "host/cpr/CPRMPRDCMView.h"

#include <QPainter>
#include <QPainterPath>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRCurvedPath.h"
#include "platform/Hooks.h"

CPRMPRDCMView::CPRMPRDCMView(QWidget* parent)
    : DCMView(parent), camera_(std::make_unique<CPRCamera>(this)), vrView_(std::make_unique<CPRVRView>(this)) {}
CPRMPRDCMView::~CPRMPRDCMView() = default;

void CPRMPRDCMView::setOrientation(MprOrientation orientation) {
    orientation_ = orientation;
    camera_->reset();
}

QTransform CPRMPRDCMView::imageToView() const {
    const QTransform base = DCMView::imageToView();
    const double dx = camera_->windowCenterX() * width() / 2.0;
    const double dy = -camera_->windowCenterY() * height() / 2.0;
    if (dx == 0.0 && dy == 0.0) return base;
    return base * QTransform::fromTranslate(dx, dy);
}

CPRCurvedPath* CPRMPRDCMView::curvedPath() const { return controller_ ? controller_->curvedPath() : nullptr; }

void CPRMPRDCMView::setCurvedPath(const CPRCurvedPath& path) {
    if (controller_) controller_->setCurvedPath(path);
}

void CPRMPRDCMView::deleteCurrentCurvedPath() {
    platform::hookPoint<"CPRMPRDCMView", "deleteCurrentCurvedPath", void()>(
        this, &CPRMPRDCMView::deleteCurrentCurvedPathImpl);
}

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

void CPRMPRDCMView::mouseDownHandler(const std::optional<platform::Event>& event) {
    if (controller_) controller_->setSelectedView(this);
    if (!event || !controller_ || getTool(*event) != CPRCurvedPathTool || !curDCM()) {
        DCMView::mouseDownHandler(event);
        return;
    }
    setCurrentMouseEventTool(CPRCurvedPathTool);
    CPRCurvedPath* curve = controller_->curvedPath();
    const QPointF v = convertPoint(event->locationInWindow(), nullptr);
    const N3AffineTransform m = viewToDicomTransform();
    draggedToken_ = -1;
    if (event->clickCount() >= 2) {
        // A double click ends the curve being drawn.
        if (controller_->curvedPathCreationMode()) {
            controller_->setCurvedPathCreationMode(false);
            controller_->CPRViewDidEditCurvedPath(this);
        }
        return;
    }
    const int token = curve->controlTokenNearPoint(platform::Point2D(v), m, 6.0);
    if (token >= 0) {
        controller_->CPRViewWillEditCurvedPath(this);
        draggedToken_ = token;
        return;
    }
    if (curve->nodeCount() == 0) controller_->setCurvedPathCreationMode(true);
    if (!controller_->curvedPathCreationMode()) return;
    controller_->CPRViewWillEditCurvedPath(this);
    curve->addNode(platform::Point2D(v), m);
    controller_->CPRViewDidEditCurvedPath(this);
}

void CPRMPRDCMView::mouseDraggedHandler(const std::optional<platform::Event>& event) {
    if (draggedToken_ < 0 || !event || !controller_) {
        DCMView::mouseDraggedHandler(event);
        return;
    }
    const QPointF v = convertPoint(event->locationInWindow(), nullptr);
    controller_->curvedPath()->moveControlToken(draggedToken_, platform::Point2D(v), viewToDicomTransform());
    controller_->CPRViewDidUpdateCurvedPath(this);
}

void CPRMPRDCMView::mouseUpHandler(const std::optional<platform::Event>& event) {
    if (draggedToken_ < 0 || !controller_) {
        DCMView::mouseUpHandler(event);
        return;
    }
    draggedToken_ = -1;
    controller_->CPRViewDidEditCurvedPath(this);
}

void CPRMPRDCMView::keyDownHandler(const platform::Event& event) {
    const bool deleteKey = event.keyCode() == platform::KeyCode::Delete || event.keyCode() == platform::KeyCode::ForwardDelete;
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
    DCMView::keyDownHandler(event);
}

void CPRMPRDCMView::drawRect(const QRectF& rect) {
    DCMView::drawRect(rect);
    camera_->didDraw();
    if (!controller_ || !curDCM()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const CPRCurvedPath* curve = controller_->curvedPath();
    const auto toView = [this](N3Vector p) {
        const double d[3] = {p.x, p.y, p.z};
        return ConvertFromDICOM2NSView(d);
    };
    if (displayCrossLines_ && curve->nodeCount() >= 2 && orientation_ == MprOrientation::Axial) {
        // The trace of the middle section across the curve.
        const SectionFrame f = CPRGenerator::sectionFrame(curve->bezierPath(), curve->transverseSectionPosition());
        const double half = controller_->transverseSectionSize() / 2.0;
        painter.setPen(QPen(QColor(255, 200, 0), 1.0));
        painter.drawLine(toView(N3VectorAdd(f.point, N3VectorScalarMultiply(f.horizontal, half))),
                         toView(N3VectorAdd(f.point, N3VectorScalarMultiply(f.horizontal, -half))));
    }
    if (orientation_ != MprOrientation::Axial || curve->nodeCount() == 0) return;
    const N3BezierPath& path = curve->bezierPath();
    if (curve->nodeCount() >= 2) {
        QPainterPath line;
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
    for (const N3Vector& node : curve->nodes()) {
        const QPointF p = toView(node);
        painter.drawRect(QRectF(p.x() - 3, p.y() - 3, 6, 6));
    }
}
