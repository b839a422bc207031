#include "plugin/teeth/TeethActors.h"

#include "plugin/view3d/MXSROpacity.h"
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

QString jawOpacityGroup(bool maxillary) { return maxillary ? QStringLiteral("teethMaxillary") : QStringLiteral("teethMandibular"); }

void setToothActorsOpacity(SRView* view, double opacity, bool maxillary) {
    view3d::Opacity::set(view, jawOpacityGroup(maxillary), opacity);
}

}  // namespace mx::teeth
