#pragma once
// The flip menu of the workspace's panoramic view (the host's CPRStraightenedView): a right click
// offers "Flip View Horizontal" (mirrors the panoramic picture left to right) and "Flip View
// Vertical" (turns the panoramic picture and the three transverse sections upside down and toggles
// the YFlipped of the run the workspace belongs to).
//
// Made on the spot on the view: CPRStraightenedViewSetFrameZoomed(view).rightMouseDownHandle(e).
// Main thread only.
#include "platform/Events.h"

class CPRStraightenedView;
class QMenu;

namespace mx {

class CPRStraightenedViewSetFrameZoomed {
public:
    explicit CPRStraightenedViewSetFrameZoomed(CPRStraightenedView* view);

    CPRStraightenedView* view() const { return view_; }

    // Shows the flip menu for the event over the view.
    void rightMouseDownHandle(const platform::Event& event);
    // The flip menu ("Contextual Menu": the horizontal flip first), a child of the view.
    QMenu* flipMenu();
    void cprViewXFlip();
    void cprViewYFlip();

private:
    CPRStraightenedView* view_;
};

}  // namespace mx
