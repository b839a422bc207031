#pragma once
// The transverse cluster of the planning workspace, in place of the host's: it lays the three
// transverse views out by its own aspect ratio (W x H its bounds, H rounded down):
// - W / H > 1.5: side by side, in thirds of the width (top, middle, bottom from the left);
// - else H / W > 2: stacked, in thirds of the height (top view above);
// - else, while the middle transverse view is enlarged: the middle view alone on the whole
//   cluster, the other two of no size;
// - else all three still: side by side when the cluster is at least as wide as tall, stacked
//   otherwise. The workspace reads three sections along the arch whatever the window's size (a
//   cluster between the two ratios is the usual one: at the curve layout it has the window's
//   proportions); only the enlarged middle view shows one.
// Every frame change lays them out again. Its main view is the running filter's panoramic view.
//
// Main thread only.
#include <QRect>
#include <QRectF>

#include "host/cpr/CPRClusterView.h"

class QWidget;

namespace mx {

class MXPluginHub;

class MXCPRClusterView : public CPRClusterView {
public:
    // `hub`: the principal class of the run whose panoramic view is the cluster's main view (null: none).
    MXCPRClusterView(const QRect& frame, MXPluginHub* hub, QWidget* parent = nullptr);
    ~MXCPRClusterView() override;

    void setFrame(const QRect& frame) override;
    void updateClusterViewFrames();
    QWidget* mainView() const override;
    // The middle transverse view is enlarged (the workspace's frame zoom of it): lays the views
    // out again.
    void setMiddleEnlarged(bool enlarged);
    bool middleEnlarged() const { return middleEnlarged_; }

    // The frames of the top, middle and bottom views for bounds of width x height.
    struct Frames {
        QRect top, middle, bottom;
    };
    static Frames framesForBounds(double width, double height, bool middleEnlarged);

private:
    MXPluginHub* hub_;
    bool middleEnlarged_ = false;
};

}  // namespace mx
