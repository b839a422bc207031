#include "plugin/teeth/TeethActors.h"

#include "plugin/view3d/MXSRViewPlanState.h"

namespace mx::teeth {

ActorSet* actorsOf(SRView* view) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
    return s.actors ? &s.actors->part<ActorSet>() : nullptr;
}

bool hasToothActors(SRView* view) {
    const ActorSet* a = actorsOf(view);
    return a && !a->toothActors.isEmpty();
}

}  // namespace mx::teeth
