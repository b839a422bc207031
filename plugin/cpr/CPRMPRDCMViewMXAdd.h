#pragma once
// The tilt menu of an MPR view of the workspace (the host's CPRMPRDCMView): a right click offers
// "Tilt Down Path" and "Tilt Up Path", which tilt the arch curve by 6 degrees through the window's
// extensions. With the curve's tilt angle a (degrees from the patient z axis, plus 180 when
// negative), tilting down is offered while a > 69 and tilting up while a < 121; an item that is
// not offered is shown disabled.
//
// Made on the spot on the view. Main thread only.
#include "platform/Events.h"

class CPRMPRDCMView;
class QMenu;

namespace mx {

class CPRMPRDCMViewMXAdd {
public:
    explicit CPRMPRDCMViewMXAdd(CPRMPRDCMView* view);

    CPRMPRDCMView* view() const { return view_; }

    // Shows the tilt menu for the event over the view.
    void rightMouseDownHandle(const platform::Event& event);
    // The tilt menu ("Contextual Menu", "Tilt Down Path" then "Tilt Up Path"), a child of the view.
    QMenu* tiltMenu();
    // The curve's tilt angle as the menu counts it (degrees, 0 .. 180).
    float menuTiltAngle() const;
    void tiltDownCurvedPath();
    void tiltUpCurvedPath();

private:
    CPRMPRDCMView* view_;
};

}  // namespace mx
