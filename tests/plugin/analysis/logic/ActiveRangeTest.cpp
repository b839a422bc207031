// Which points of a ruler draw as selected and as active: the selected measure's first point by
// mode, the analysed range's bounds (at and just past each end) and an inactive ruler.
#include <gtest/gtest.h>

#include "plugin/analysis/logic/ActiveRange.h"
#include "plugin/plan/MXRuler.h"

namespace active_range_test {

using mx::MXRuler;
using mx::analysis::activeRangeOf;

TEST(ActiveRange, SelectedPointAndRangeBounds) {
    MXRuler ruler;
    ruler.isActive = true;
    ruler.indexOfSelectedMeasure = 2;
    ruler.startMeasure = 1;
    ruler.endMeasure = 3;
    ruler.mode = MXRuler::Paired;
    auto range = activeRangeOf(ruler);
    EXPECT_EQ(range.step, 2);
    EXPECT_EQ(range.sel, 4);
    const struct {
        long long point;
        bool active;
    } cases[] = {{1, false}, {2, true}, {7, true}, {8, false}};
    for (const auto& c : cases) EXPECT_EQ(range.active(c.point), c.active) << c.point;

    ruler.mode = MXRuler::Continuous;
    range = activeRangeOf(ruler);
    EXPECT_EQ(range.step, 1);
    EXPECT_EQ(range.sel, 2);

    ruler.isActive = false;
    range = activeRangeOf(ruler);
    for (const auto& c : cases) EXPECT_FALSE(range.active(c.point)) << c.point;
}

}  // namespace active_range_test
