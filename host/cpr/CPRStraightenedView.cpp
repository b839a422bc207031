#include "host/cpr/CPRStraightenedView.h"

#include <QPainter>
#include <QResizeEvent>

#include <cmath>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRPictureMirror.h"

CPRStraightenedView::CPRStraightenedView(QWidget* parent)
    : DCMView(parent), curvedPath_(std::make_unique<CPRCurvedPath>()) {}
CPRStraightenedView::~CPRStraightenedView() = default;

void CPRStraightenedView::setCurvedPath(const CPRCurvedPath& path) { *curvedPath_ = path; }

void CPRStraightenedView::waitUntilPixUpdate() {
    if (controller_) controller_->updatePanoramicImage();
}

void CPRStraightenedView::setXFlipped(bool flag) {
    xFlipped_ = flag;
    update();
}

void CPRStraightenedView::setYFlipped(bool flag) {
    yFlipped_ = flag;
    update();
}

std::optional<double> CPRStraightenedView::sectionPositionAt(const QPointF& viewPoint) const {
    const DCMPix* pix = curDCM();
    if (!pix || pix->pwidth() <= 0 || !controller_) return std::nullopt;
    return ConvertFromNSView2GL(viewPoint).x() / double(pix->pwidth());
}

void CPRStraightenedView::moveSectionsTo(const platform::Event& event) {
    if (const std::optional<double> s = sectionPositionAt(convertPoint(event.locationInWindow(), nullptr)))
        controller_->moveTransverseSectionTo(*s);
}

void CPRStraightenedView::mouseDownHandler(const std::optional<platform::Event>& event) {
    sectionDrag_ = false;
    clickMayMoveSections_ = false;
    const DCMPix* pix = curDCM();
    if (!event || !pix || !controller_ || curvedPath_->nodeCount() < 2) {
        DCMView::mouseDownHandler(event);
        return;
    }
    const int tool = getTool(*event);
    const QPointF v = convertPoint(event->locationInWindow(), nullptr);
    const bool onRegion = roiTool(tool) && clickInROI(ConvertFromNSView2GL(v));
    const bool single = event->clickCount() < 2;
    // A press on the middle section's mark (or any press with the scroll tool) drags the sections.
    const double markX = ConvertFromGL2NSView(QPointF(double(pix->pwidth()) * curvedPath_->transverseSectionPosition(), 0.0)).x();
    const bool onMark = std::fabs(v.x() - markX) <= kSectionMarkGrabDistance;
    if (single && !onRegion && !isDrawingPolygon() && (onMark || tool == DCMToolScroll)) {
        setCurrentMouseEventTool(tool);
        sectionDrag_ = true;
        moveSectionsTo(*event);
        return;
    }
    // Otherwise the tool acts; a click that deals with no region moves the sections at its release.
    clickMayMoveSections_ = single && !onRegion && !isDrawingPolygon();
    pressPoint_ = v;
    regionsAtPress_ = curRoiList().size();
    DCMView::mouseDownHandler(event);
}

void CPRStraightenedView::mouseDraggedHandler(const std::optional<platform::Event>& event) {
    if (sectionDrag_) {
        if (event) moveSectionsTo(*event);
        return;
    }
    if (event && clickMayMoveSections_) {
        const QPointF d = convertPoint(event->locationInWindow(), nullptr) - pressPoint_;
        // Still a click (a hand that shook by a pixel or two): the tool has not begun to act, so no
        // tiny line is drawn in place of the click's move of the sections.
        if (std::hypot(d.x(), d.y()) <= kClickDistance) return;
        clickMayMoveSections_ = false;
    }
    DCMView::mouseDraggedHandler(event);
}

void CPRStraightenedView::mouseUpHandler(const std::optional<platform::Event>& event) {
    if (sectionDrag_) {
        sectionDrag_ = false;
        if (event) moveSectionsTo(*event);
        return;
    }
    bool click = clickMayMoveSections_;
    clickMayMoveSections_ = false;
    if (click && event) {
        const QPointF d = convertPoint(event->locationInWindow(), nullptr) - pressPoint_;
        click = std::hypot(d.x(), d.y()) <= kClickDistance;
    }
    DCMView::mouseUpHandler(event);
    // A click that left a new region (a text, a 2D point) drew; it does not move the sections.
    if (click && event && curRoiList().size() <= regionsAtPress_) moveSectionsTo(*event);
}

void CPRStraightenedView::drawRect(const QRectF& rect) {
    DCMView::drawRect(rect);
    DCMPix* pix = curDCM();
    if (!pix || curvedPath_->nodeCount() < 2 || !controller_) return;
    // Marks of the three sections: x = W * s.
    QPainter painter(this);
    const double length = curvedPath_->bezierPath().length();
    const double s = curvedPath_->transverseSectionPosition();
    const double ds = length > 0 ? curvedPath_->transverseSectionSpacing() / length : 0.0;
    const double w = double(pix->pwidth());
    const double positions[3] = {s - ds, s, s + ds};
    for (int i = 0; i < 3; ++i) {
        const QPointF top = ConvertFromGL2NSView(QPointF(w * positions[i], 0.0));
        painter.setPen(QPen(i == 1 ? QColor(255, 200, 0) : QColor(255, 200, 0, 120), i == 1 ? 1.5 : 1.0));
        painter.drawLine(QPointF(top.x(), 0), QPointF(top.x(), height()));
    }
}

QTransform CPRStraightenedView::imageToView() const {
    return mirroredPicture(DCMView::imageToView(), curDCM(), xFlipped_, yFlipped_);
}

void CPRStraightenedView::moveEvent(QMoveEvent* event) {
    DCMView::moveEvent(event);
    frameMayHaveChanged(geometry());
}

void CPRStraightenedView::resizeEvent(QResizeEvent* event) {
    DCMView::resizeEvent(event);
    frameMayHaveChanged(geometry());
}
