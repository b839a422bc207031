/*
 * Stores which kinds of teeth a view shows and turns that choice into actor opacities. The choice
 * lives in the view's plan state, the actors in its registry, and both are looked up again on each
 * call. A new choice is stored first and then applied, so a later call can apply the same choice
 * to teeth that have changed since.
 */
#include "plugin/teeth/TeethActors.h"

#include <algorithm>

#include <vtkActor.h>
#include <vtkProperty.h>

#include "host/surface/SRView.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/TeethPlacement.h"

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

void applyToothVisibility(SRView* view, bool hideExtractors) {
    if (!view) return;
    const std::optional<MXTeethViewState::ShownTeeth>& shown = MXSRViewPlanState::forView(view).feature<MXTeethViewState>().shownTeeth;
    if (!shown) return;
    const double opacity = shown->teeth ? 1.0 : 0.0;
    // Extractors don't depend on the teeth switch: with teeth off and extractors on, the jaws go
    // to 0 and the extractors to 0.5.
    const double extractors = !hideExtractors && shown->extractors ? 0.5 : 0.0;
    // Both jaw groups are set before the loop: its per-actor opacities are exceptions to the group
    // value and would be overwritten if the groups came last.
    view3d::Opacity::set(view, jawOpacityGroup(true), opacity);
    view3d::Opacity::set(view, jawOpacityGroup(false), opacity);
    const ActorSet* set = actorsOf(view);
    if (!set) return;
    // The two lists are parallel; stopping at the shorter one keeps both lookups in range.
    for (int i = 0; i < set->toothActors.size() && i < set->toothActorNumbers.size(); ++i) {
        const QString& number = set->toothActorNumbers[i];
        vtkActor* actor = set->toothActors[i];
        if (!actor) continue;
        if (Placement::isExtractorShapeNumber(number))
            actor->GetProperty()->SetOpacity(extractors);
        else if (!shown->wedges && Placement::isWedgeShapeNumber(number))
            actor->GetProperty()->SetOpacity(std::min(opacity, 0.2));
    }
    view->setNeedsDisplay(true);
}

void showToothKinds(SRView* view, bool teeth, bool wedges, bool extractors) {
    if (!view) return;
    MXSRViewPlanState::forView(view).feature<MXTeethViewState>().shownTeeth = MXTeethViewState::ShownTeeth{teeth, wedges, extractors};
    applyToothVisibility(view);
}

}  // namespace mx::teeth
