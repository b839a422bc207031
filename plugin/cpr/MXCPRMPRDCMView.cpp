/*
 * Filters mouse presses before the host's MPR view sees them: a left or right press or release
 * whose click count is exactly 2 is logged and dropped, while a missing event or a triple click
 * still reaches the base class.
 */
#include "plugin/cpr/MXCPRMPRDCMView.h"

#include "platform/QtLog.h"

namespace mx {

MXCPRMPRDCMView::MXCPRMPRDCMView(QWidget* parent) : CPRMPRDCMView(parent) {}

MXCPRMPRDCMView::~MXCPRMPRDCMView() = default;

void MXCPRMPRDCMView::mouseDownHandler(const std::optional<platform::Event>& event) {
    using platform::EventType;
    if (event && event->clickCount() == 2) {
        const EventType type = event->type();
        if (type == EventType::LeftMouseDown || type == EventType::LeftMouseUp || type == EventType::RightMouseDown ||
            type == EventType::RightMouseUp) {
            platform::log(QStringLiteral("mprView mouseDown: clickCount == 2"));
            return;
        }
    }
    CPRMPRDCMView::mouseDownHandler(event);
}

}  // namespace mx
