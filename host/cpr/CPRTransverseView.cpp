#include "host/cpr/CPRTransverseView.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QResizeEvent>
#include <QShowEvent>

#include <algorithm>
#include <cmath>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRPictureMirror.h"

CPRTransverseView::CPRTransverseView(int sectionType, QWidget* parent)
    : DCMView(parent), sectionType_(sectionType), curvedPath_(std::make_unique<CPRCurvedPath>()) {
    // The zoom at which the section the window computes for the view fills it.
    setScaleValue(1.0f / float(CPRController::kSectionPixelsPerViewPixel));
}
CPRTransverseView::~CPRTransverseView() = default;

void CPRTransverseView::setCurvedPath(const CPRCurvedPath& path) { *curvedPath_ = path; }

void CPRTransverseView::setSectionImage(std::shared_ptr<DCMPix> pix, double s) {
    sectionPosition_ = s;
    // The regions belong to the new image; when it shows the plane in other pixels (another size
    // or spacing) they are carried over, so they stay on their anatomy.
    const DCMPix* old = curDCM();
    const bool carry = old && pix && old->pixelSpacingX() > 0.0 && pix->pixelSpacingX() > 0.0 &&
                       (old->pixelSpacingX() != pix->pixelSpacingX() || old->pwidth() != pix->pwidth() ||
                        old->pheight() != pix->pheight());
    if (auto lists = dcmRoiList()) {
        const QPointF from(old ? old->pwidth() / 2.0 : 0.0, old ? old->pheight() / 2.0 : 0.0);
        const QPointF to(pix ? pix->pwidth() / 2.0 : 0.0, pix ? pix->pheight() / 2.0 : 0.0);
        const double factor = carry ? old->pixelSpacingX() / pix->pixelSpacingX() : 1.0;
        for (ROIList& regions : *lists)
            for (const ROIPtr& region : regions) {
                if (!region) continue;
                if (carry) region->moveToImage(from, to, factor, pix->pixelSpacingX(), pix->pixelSpacingY());
                region->setPix(pix);
            }
    }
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

void CPRTransverseView::resizeEvent(QResizeEvent* event) {
    DCMView::resizeEvent(event);
    if (controller_) controller_->transverseViewDidResize(this);
}

void CPRTransverseView::showEvent(QShowEvent* event) {
    DCMView::showEvent(event);
    if (controller_) controller_->transverseViewDidResize(this);
}

namespace {
// A field the user types into: the pointer passing over a view never takes the keys from it.
bool takesTyping(const QWidget* w) {
    if (!w) return false;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
        qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(w);
    return combo && combo->isEditable();
}
}  // namespace

void CPRTransverseView::enterEvent(QEvent* event) {
    DCMView::enterEvent(event);
    QWidget* focus = QApplication::focusWidget();
    if (focus != this && isActiveWindow() && !takesTyping(focus)) setFocus(Qt::MouseFocusReason);
}

void CPRTransverseView::setScaleValueCentered(float scale) {
    previousScale = scaleValue();
    setScaleValue(scale);
}

void CPRTransverseView::scrollWheelHandler(const std::optional<platform::Event>& event) {
    if (!event || !controller_) {
        DCMView::scrollWheelHandler(event);
        return;
    }
    // One step per whole notch (a notch is 1.0); turned away from the user, towards the curve's end.
    // Small deltas (a high-resolution wheel, a touchpad) are gathered until they make a notch; a turn
    // the other way starts the gathering anew.
    const double delta = event->deltaY() != 0.0 ? event->deltaY() : event->deltaX();
    if (delta == 0.0) return;
    if ((delta > 0.0) != (wheelTurn_ > 0.0)) wheelTurn_ = 0.0;
    wheelTurn_ += delta;
    const double notches = std::trunc(wheelTurn_ + (wheelTurn_ > 0.0 ? 1e-9 : -1e-9));
    if (notches == 0.0) return;
    wheelTurn_ -= notches;
    controller_->stepTransverseSection(int(notches));
}

void CPRTransverseView::keyDownHandler(const platform::Event& event) {
    namespace K = platform::KeyCode;
    if (controller_ && (event.keyCode() == K::PageUp || event.keyCode() == K::PageDown)) {
        const int page = CPRController::kTransverseSectionPageSteps;
        controller_->stepTransverseSection(event.keyCode() == K::PageUp ? page : -page);
        return;
    }
    DCMView::keyDownHandler(event);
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
