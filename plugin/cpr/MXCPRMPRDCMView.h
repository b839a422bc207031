#pragma once
// An MPR view that keeps double clicks to itself: a left or right press or release with a click
// count of 2 is logged ("mprView mouseDown: clickCount == 2") and goes no further; every other
// event is handled as the host's MPR view handles it. The workspace does not use it for its own
// views (their double clicks are frame-zoom commands through the window's hooks); a window made
// with it as its MPR view factory gets views that ignore double clicks.
//
// Main thread only.
#include <optional>

#include "host/cpr/CPRMPRDCMView.h"
#include "platform/Events.h"

namespace mx {

class MXCPRMPRDCMView : public CPRMPRDCMView {
public:
    explicit MXCPRMPRDCMView(QWidget* parent = nullptr);
    ~MXCPRMPRDCMView() override;

protected:
    void mouseDownHandler(const std::optional<platform::Event>& event) override;
};

}  // namespace mx
