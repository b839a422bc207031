#include "host/cpr/CPRTransverseView.h"

#include <QPainter>

#include "host/cpr/CPRCurvedPath.h"
#include "host/cpr/CPRPictureMirror.h"

CPRTransverseView::CPRTransverseView(int sectionType, QWidget* parent)
    : DCMView(parent), sectionType_(sectionType), curvedPath_(std::make_unique<CPRCurvedPath>()) {}
CPRTransverseView::~CPRTransverseView() = default;

void CPRTransverseView::setCurvedPath(const CPRCurvedPath& path) { *curvedPath_ = path; }

void CPRTransverseView::setSectionImage(std::shared_ptr<DCMPix> pix, double s) {
    sectionPosition_ = s;
    auto list = std::make_shared<DCMPixList>();
    if (pix) list->push_back(std::move(pix));
    auto rois = dcmRoiList();
    if (!rois) rois = std::make_shared<std::vector<ROIList>>();
    if (rois->size() < list->size()) rois->resize(list->size());
    const bool first = !curDCM();
    setPixels(list, rois);
    if (first && curDCM()) setFullDynamicWLWW();
    setOriginX(0.0f, float(origin().y()));
    update();
}

void CPRTransverseView::setScaleValueCentered(float scale) {
    previousScale = scaleValue();
    setScaleValue(scale);
}

QTransform CPRTransverseView::imageToView() const {
    return mirroredPicture(DCMView::imageToView(), curDCM(), false, yFlipped_);
}

void CPRTransverseView::drawRect(const QRectF& rect) {
    DCMView::drawRect(rect);
    DCMPix* pix = curDCM();
    if (!pix) return;
    // A small cross at the curve point (the image centre).
    QPainter painter(this);
    const QPointF c = ConvertFromGL2NSView(QPointF(pix->pwidth() / 2.0, pix->pheight() / 2.0));
    painter.setPen(QPen(sectionType_ == Middle ? QColor(255, 200, 0) : QColor(255, 200, 0, 140), 1.0));
    painter.drawLine(c + QPointF(-6, 0), c + QPointF(6, 0));
    painter.drawLine(c + QPointF(0, -6), c + QPointF(0, 6));
}
