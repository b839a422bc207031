/*
 * Locks and unlocks two controls of a region information window; without the window or the
 * control, a call does nothing.
 */
#include "plugin/cpr/ROIWindowCommentTextViewEditable.h"

#include <QCheckBox>
#include <QTextEdit>

#include "host/view2d/ROIWindow.h"

namespace mx {

ROIWindowCommentTextViewEditable::ROIWindowCommentTextViewEditable(ROIWindow* window) : window_(window) {}

void ROIWindowCommentTextViewEditable::setCommentTextViewEditable(bool editable) {
    if (window_ && window_->comments) window_->comments->setReadOnly(!editable);
}

void ROIWindowCommentTextViewEditable::setAllWithSameNameEnable(bool enable) {
    if (!window_ || !window_->allWithSameName) return;
    window_->allWithSameName->setEnabled(enable);
    // The box stays checked when it is enabled again, as its earlier state is not kept.
    if (!enable) window_->allWithSameName->setChecked(true);
}

}  // namespace mx
