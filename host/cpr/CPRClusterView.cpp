/*
 * Holds three transverse views side by side and lays them out again on every resize, whether it
 * comes from a caller or from Qt.
 */
#include "host/cpr/CPRClusterView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

CPRClusterView::CPRClusterView(QWidget* parent) : QWidget(parent) {}
CPRClusterView::~CPRClusterView() = default;

void CPRClusterView::setTransverseViews(CPRTransverseView* top, CPRTransverseView* middle, CPRTransverseView* bottom) {
    top_ = top;
    middle_ = middle;
    bottom_ = bottom;
    for (CPRTransverseView* v : {top, middle, bottom})
        if (v) {
            // Qt hides a widget when its parent changes, so show() has to follow.
            v->setParent(this);
            v->show();
        }
    setFrame(geometry());
}

void CPRClusterView::setFrame(const QRect& frame) {
    // setGeometry can call resizeEvent before it returns; the flag stops that from entering
    // setFrame again.
    inSetFrame_ = true;
    setGeometry(frame);
    inSetFrame_ = false;
    const int w = width(), h = height();
    const int third = w / 3;
    if (top_) top_->setGeometry(0, 0, third, h);
    if (middle_) middle_->setGeometry(third, 0, third, h);
    // The last view takes the rounding remainder: width 100 gives 33, 33 and 34.
    if (bottom_) bottom_->setGeometry(2 * third, 0, w - 2 * third, h);
}

QWidget* CPRClusterView::mainView() const { return middle_; }

void CPRClusterView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!inSetFrame_) setFrame(geometry());
}

void CPRClusterView::paintEvent(QPaintEvent* event) { drawRect(QRectF(event->rect())); }

void CPRClusterView::drawRect(const QRectF& rect) {
    QPainter painter(this);
    painter.fillRect(rect, QColor(30, 30, 30));
}
