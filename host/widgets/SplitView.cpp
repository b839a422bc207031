/*
 * Adds divider positions and a constraint on drags to QSplitter, which itself knows only pane
 * sizes. A mouse drag on a handle becomes a proposed position, passes through dragDivider and its
 * callback, and ends in setPositionOfDivider, which turns it back into two pane sizes. Positions
 * are always computed from the current sizes, so no copy of them can go stale.
 */
#include "host/widgets/SplitView.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// A divider handle whose drags go through SplitView::dragDivider (and so the constraint).
class SplitViewHandle : public QSplitterHandle {
public:
    SplitViewHandle(Qt::Orientation orientation, SplitView* parent) : QSplitterHandle(orientation, parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            // Where inside the handle the press fell; subtracting it during the drag keeps the
            // divider from jumping to the pointer.
            offset_ = pick(event->pos());
            pressed_ = true;
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!pressed_) return;
        auto* split = static_cast<SplitView*>(splitter());
        // QSplitter's handle i stands before pane i and its handle 0 is never shown, so the
        // divider index is one less.
        const int index = split->indexOf(this) - 1;
        if (index < 0) return;
        // Measured in the splitter's coordinates, because the handle itself moves during the drag.
        const double position = pick(parentWidget()->mapFromGlobal(event->globalPos())) - offset_;
        split->dragDivider(position, index);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) pressed_ = false;
    }

private:
    int pick(const QPoint& p) const { return orientation() == Qt::Horizontal ? p.x() : p.y(); }
    int offset_ = 0;
    bool pressed_ = false;
};

}  // namespace

SplitView::SplitView(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {
    setChildrenCollapsible(true);
    setOpaqueResize(true);
}

SplitView::~SplitView() = default;

QSplitterHandle* SplitView::createHandle() { return new SplitViewHandle(orientation(), this); }

double SplitView::length() const { return orientation() == Qt::Horizontal ? width() : height(); }

double SplitView::positionOfDividerAtIndex(int index) const {
    if (index < 0 || index >= numberOfDividers()) return 0.0;
    const QList<int> s = sizes();
    double position = 0.0;
    for (int i = 0; i <= index; ++i) position += s[i];
    // Adds the dividers passed on the way: panes of 100 and 200 with a thickness of 5 put divider
    // 1 at 305.
    return position + index * dividerThickness();
}

double SplitView::minPossiblePositionOfDividerAtIndex(int index) const {
    if (index <= 0) return 0.0;
    return positionOfDividerAtIndex(index - 1) + dividerThickness();
}

double SplitView::maxPossiblePositionOfDividerAtIndex(int index) const {
    if (index < 0 || index >= numberOfDividers()) return 0.0;
    if (index == numberOfDividers() - 1) return std::max(0.0, length() - dividerThickness());
    return positionOfDividerAtIndex(index + 1) - dividerThickness();
}

void SplitView::setPositionOfDivider(double position, int index) {
    if (index < 0 || index >= numberOfDividers() || !std::isfinite(position)) return;
    QList<int> s = sizes();
    const double lo = minPossiblePositionOfDividerAtIndex(index);
    const double hi = maxPossiblePositionOfDividerAtIndex(index);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    const double p = std::clamp(position, lo, std::max(lo, hi));
    const int pair = s[index] + s[index + 1];
    const int first = std::clamp(int(std::lround(p - lo)), 0, pair);
    // The pair's sum stays the same, so other panes are untouched: 100 and 200 with divider 0
    // moved to 150 become 150 and 150.
    s[index] = first;
    s[index + 1] = pair - first;
    setSizes(s);
}

void SplitView::dragDivider(double position, int index) {
    // The callback's answer is still limited to the possible range, and one that is not finite
    // moves nothing.
    if (constraint_) position = constraint_(this, position, index);
    setPositionOfDivider(position, index);
}

bool SplitView::isSubviewCollapsed(const QWidget* subview) const {
    const int i = indexOf(const_cast<QWidget*>(subview));
    // A widget that is not in this splitter counts as not collapsed.
    if (i < 0) return false;
    return sizes().value(i) == 0;
}
