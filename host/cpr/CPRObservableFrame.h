#pragma once
// An observable "frame" property that follows a widget's geometry: tell() is called from the
// widget's move and resize events and notifies synchronously with the frame before and after.
// The panoramic view and its pane (CPRStraightenedView, CPRView) have one; observers read the
// key "frame" (or "self.frame").
#include <QRect>

#include "platform/Observable.h"

class CPRObservableFrame : public platform::Observable {
public:
    CPRObservableFrame();
    QRect observedFrame() const { return frame_; }

protected:
    void frameMayHaveChanged(const QRect& frame);

private:
    QRect frame_;
};
