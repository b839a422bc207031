/*
 * Converts measure indices into point indices: measures 3 to 5 give points 6 to 11.
 */
#include "plugin/analysis/logic/ActiveRange.h"

namespace mx::analysis {

ActiveRange activeRangeOf(const MXRuler& r) {
    const int step = r.mode == MXRuler::Continuous ? 1 : 2;
    return {step, r.indexOfSelectedMeasure * step, r.isActive, 2 * r.startMeasure, 2 * r.endMeasure + 1};
}

}  // namespace mx::analysis
