/*
 * Answers from the view's actor registry whether teeth exist; a view without a registry has none.
 */
#include "plugin/teeth/TeethQueries.h"

#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"

namespace mx::teeth {

bool Queries::hasTeeth(SRView* view) {
    const MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
    return s.actors && !s.actors->toothActors.isEmpty();
}

}  // namespace mx::teeth
