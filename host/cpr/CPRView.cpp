/*
 * Keeps the inner view filling the pane, resizing it before the pane's own frame is announced so
 * observers find it laid out.
 */
#include "host/cpr/CPRView.h"

#include <QResizeEvent>

CPRView::CPRView(QWidget* parent) : QWidget(parent), reformationView_(new CPRStraightenedView(this)) {}
CPRView::~CPRView() = default;

void CPRView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    frameMayHaveChanged(geometry());
}

void CPRView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reformationView_->setGeometry(rect());
    frameMayHaveChanged(geometry());
}
