/*
 * Lays out three transverse views inside one cluster. The arrangement is worked out from the
 * bounds alone by a static function, then applied to the views, so it can be computed without a
 * widget. A change of the frame or of the enlarged state runs both steps again.
 */
#include "plugin/cpr/MXCPRClusterView.h"

#include <cmath>
#include <utility>

#include "host/cpr/CPRView.h"
#include "plugin/cpr/RunRecords.h"
#include "plugin/services/MXPluginHub.h"

namespace mx {

MXCPRClusterView::MXCPRClusterView(const QRect& frame, MXPluginHub* hub, QWidget* parent) : CPRClusterView(parent), hub_(hub) {
    setGeometry(frame);
}

MXCPRClusterView::~MXCPRClusterView() = default;

void MXCPRClusterView::setFrame(const QRect& frame) {
    // The geometry comes first, because the layout reads the new width and height from the widget.
    setGeometry(frame);
    updateClusterViewFrames();
}

void MXCPRClusterView::setMiddleEnlarged(bool enlarged) {
    if (middleEnlarged_ == enlarged) return;
    middleEnlarged_ = enlarged;
    updateClusterViewFrames();
}

MXCPRClusterView::Frames MXCPRClusterView::framesForBounds(double width, double height, bool middleEnlarged) {
    const double w = width, h = std::floor(height);
    const auto rect = [](double x, double y, double fw, double fh) {
        // Integer frames that tile the bounds: each edge is rounded, so neighbours meet exactly.
        const int left = int(std::lround(x)), top = int(std::lround(y));
        return QRect(left, top, int(std::lround(x + fw)) - left, int(std::lround(y + fh)) - top);
    };
    Frames f;
    // 1600 x 1000 gives 1.6 and goes side by side; 1000 x 2100 gives 2.1 and is stacked. 1200 x
    // 1000 is neither, and there the enlarged middle view can take the whole cluster. The tests on
    // h and w avoid a division by zero.
    const bool sideBySide = h > 0 && w / h > 1.5;
    const bool stacked = !sideBySide && w > 0 && h / w > 2;
    if (!sideBySide && !stacked && middleEnlarged) {
        f.middle = rect(0, 0, w, h);
        f.top = f.bottom = QRect(0, 0, 0, 0);
    } else if (sideBySide || (!stacked && w >= h)) {
        f.top = rect(0, 0, w / 3, h);
        // For a width of 100 the edges fall at 0, 33, 67 and 100, so the middle view is 34 wide
        // and the outer ones 33.
        f.middle = rect(w / 3, 0, w / 3, h);
        f.bottom = rect(2 * w / 3, 0, w / 3, h);
    } else {
        // Image y grows downwards: the top view's frame (0, 2H/3) is the top third on screen.
        f.top = rect(0, 0, w, h / 3);
        f.middle = rect(0, h / 3, w, h / 3);
        f.bottom = rect(0, 2 * h / 3, w, h / 3);
    }
    return f;
}

void MXCPRClusterView::updateClusterViewFrames() {
    const Frames f = framesForBounds(width(), height(), middleEnlarged_);
    const std::pair<CPRTransverseView*, QRect> frames[] = {
        {topTransverseView(), f.top}, {middleTransverseView(), f.middle}, {bottomTransverseView(), f.bottom}};
    for (const auto& [view, frame] : frames) {
        if (!view) continue;
        // The cluster decides the views' sizes, down to none.
        view->setMinimumSize(0, 0);
        view->setGeometry(frame);
    }
}

// Read from the run's records at each call, so the answer follows the run; null without a hub.
QWidget* MXCPRClusterView::mainView() const {
    return hub_ ? static_cast<QWidget*>(cpr::RunRecords::of(*hub_).cprView.data()) : nullptr;
}

}  // namespace mx
