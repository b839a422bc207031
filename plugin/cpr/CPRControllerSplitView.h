#pragma once
// The split-view restore of the curved-reformation window used when the user double-clicks the
// panoramic view of a window without a curve: when the curve-drawing view (mprView2) has no width
// (its column is collapsed), the MPR views are reset and a double click is synthesised at the point
// (1, 1) of mprView3, where the window's double-click hook acts on it: the window returns from its
// enlarged view (once; a second click would enlarge mprView3 and collapse the column again).
//
// Divider positions are put back only when they were kept (setSplitPosition): nothing keeps them
// by default, and a divider is never moved to a place that would leave a pane of no size.
//
// Works on the host controller; the kept positions belong to the process. Main thread only.
#include <array>
#include <optional>

#include "host/cpr/CPRController.h"

namespace mx {

class CPRControllerSplitView {
public:
    explicit CPRControllerSplitView(CPRController* controller);

    CPRController* controller() const { return controller_; }

    // mprView2 has a width.
    bool isSplitViewExpanded() const;
    void expandSplitView();

    // The positions of divider 0 of verticalSplit, horizontalSplit1 and horizontalSplit2 that
    // expandSplitView puts back (none kept: std::nullopt).
    static const std::optional<std::array<double, 3>>& splitPosition();
    static void setSplitPosition(std::optional<std::array<double, 3>> positions);

private:
    CPRController* controller_;
};

}  // namespace mx
