#pragma once
// Sets the tool of the mouse action under way of a host image view (DCMView) directly, so that the
// drag that follows a press handled by the plug-in works with that tool.
//
// Made on the spot on the view. Main thread only.
class DCMView;

namespace mx {

class DCMViewMXAdd {
public:
    explicit DCMViewMXAdd(DCMView* view);

    void mx_setCurrentMouseEventTool(int tool);

private:
    DCMView* view_;
};

}  // namespace mx
