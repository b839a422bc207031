#include "host/cpr/CPRStraightenedView.h"

#include <QPainter>
#include <QResizeEvent>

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
