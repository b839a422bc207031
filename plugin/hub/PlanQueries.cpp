// hub::PlanQueries: what the plan of the current arch position holds.
#include "plugin/hub/PlanQueries.h"

#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/plan/TransverseViewData.h"

namespace mx::hub {

// True does not imply a section record: a plan holding just one left nerve point already answers
// true.
bool PlanQueries::containsObjects() {
    return !filter_.implantRecords().transverseViewDataDic.isEmpty() || !filter_.cprRecords().nervePointDicLeft.isEmpty() || !filter_.cprRecords().nervePointDicRight.isEmpty();
}

// Stops at the first record that qualifies. If the sole implant is discarded from the drill guide,
// true yields true and false yields false.
bool PlanQueries::containsImplantIncludeDiscard(bool includeDiscarded) {
    if (!containsObjects()) return false;
    const TransverseViewDataDic& records = filter_.implantRecords().transverseViewDataDic;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        const TransverseViewDataPtr& record = it.value();
        // A null record is skipped before it is dereferenced; the discard flag matters only when
        // includeDiscarded is false.
        if (record && record->containsImplant() && (includeDiscarded || !record->discardFromDrillguide())) return true;
    }
    return false;
}

bool PlanQueries::containsImplant() { return containsImplantIncludeDiscard(true); }

bool PlanQueries::containsImplantExcludedDiscard() { return containsImplantIncludeDiscard(false); }

}  // namespace mx::hub
