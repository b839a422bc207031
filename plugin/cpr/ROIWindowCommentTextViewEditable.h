#pragma once
// Two setters of the host's region information window (ROIWindow) that keep the user from editing
// the plug-in's own regions there: the comment field's editability, and the "all with the same
// name" check box (switched on and disabled, or enabled).
//
// Made on the spot on the window. Main thread only.
class ROIWindow;

namespace mx {

class ROIWindowCommentTextViewEditable {
public:
    explicit ROIWindowCommentTextViewEditable(ROIWindow* window);

    void setCommentTextViewEditable(bool editable);
    // Enables or disables the check box; disabling it also switches it on.
    void setAllWithSameNameEnable(bool enable);

private:
    ROIWindow* window_;
};

}  // namespace mx
