#pragma once
// The transverse cluster of the planning workspace, in place of the host's: it lays the three
// transverse views out by its own aspect ratio (W x H its bounds, H rounded down):
// - W / H > 1.5: side by side, in thirds of the width (top, middle, bottom from the left);
// - else H / W > 2: stacked, in thirds of the height (top view above);
// - else: the middle view alone on the whole cluster, the other two of no size.
// Every frame change lays them out again. Its main view is the running filter's panoramic view.
//
// Main thread only.
#include <QRect>
#include <QRectF>

#include "host/cpr/CPRClusterView.h"

class QWidget;

namespace mx {

class MXCPRClusterView : public CPRClusterView {
public:
    explicit MXCPRClusterView(const QRect& frame, QWidget* parent = nullptr);
    ~MXCPRClusterView() override;

    void setFrame(const QRect& frame) override;
    void updateClusterViewFrames();
    QWidget* mainView() const override;

    // The frames of the top, middle and bottom views for bounds of width x height.
    struct Frames {
        QRect top, middle, bottom;
    };
    static Frames framesForBounds(double width, double height);
};

}  // namespace mx
