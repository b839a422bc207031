/*
 * Passes a mouse tool on to the wrapped view, or does nothing without one.
 */
#include "plugin/cpr/DCMViewMXAdd.h"

#include "host/view2d/DCMView.h"

namespace mx {

DCMViewMXAdd::DCMViewMXAdd(DCMView* view) : view_(view) {}

void DCMViewMXAdd::mx_setCurrentMouseEventTool(int tool) {
    if (view_) view_->setCurrentMouseEventTool(tool);
}

}  // namespace mx
