/*
 * Gives the slider its width back from both setFrame and Qt's resizeEvent. The test is strict, so
 * 31 pixels expand it and 30 do not, and a narrowing view never collapses it from here.
 */
#include "plugin/cpr/MXCPRViewContainerView.h"

#include <QResizeEvent>

#include "plugin/cpr/MXCPRViewContainerController.h"

namespace mx {

MXCPRViewContainerView::MXCPRViewContainerView(QWidget* parent) : QWidget(parent) {}

MXCPRViewContainerView::~MXCPRViewContainerView() = default;

void MXCPRViewContainerView::setFrame(const QRect& frame) {
    if (frame.width() > kSliderMinimumContainerWidth && controller_) controller_->expandSliderWidth();
    setGeometry(frame);
}

void MXCPRViewContainerView::resizeEvent(QResizeEvent* event) {
    if (event->size().width() > kSliderMinimumContainerWidth && controller_) controller_->expandSliderWidth();
    QWidget::resizeEvent(event);
}

}  // namespace mx
