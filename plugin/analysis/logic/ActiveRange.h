#pragma once
// analysis::ActiveRange: which of a ruler's points and lines are drawn as selected and as active.
// The selected measure's points start at point sel (the selected measure times the step: 1 for a
// continuous ruler, 2 for a paired one); a point or line i is active while the ruler is active and
// i lies in the analysed range, points 2 x startMeasure to 2 x endMeasure + 1.
//
// Pure; no widget, no view.
#include "plugin/plan/MXRuler.h"

namespace mx::analysis {

struct ActiveRange {
    int step;
    int sel;
    bool isActive;
    long long first;
    long long last;
    bool active(long long i) const { return isActive && i >= first && i <= last; }
};

ActiveRange activeRangeOf(const MXRuler& r);

}  // namespace mx::analysis
