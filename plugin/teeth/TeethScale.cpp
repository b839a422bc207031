#include "plugin/teeth/TeethScale.h"

#include <vtkActor.h>

#include "host/surface/SRView.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethSingleParts.h"

namespace mx::teeth {

using namespace single;

Scale::Scale(SRView* view) : view_(view) { Q_ASSERT(view); }

void Scale::setScaleToAllTeeth(const std::array<double, 3>& scale) {
    registerToothChange();
    if (const teeth::ActorSet* set = teeth::actorsOf(view_)) {
        for (const MXActorPtr& actor : set->toothActors) {
            double own[3];
            actor->GetScale(own);
            actor->SetScale(scale[0] < 0 ? own[0] : scale[0], scale[1] < 0 ? own[1] : scale[1], scale[2] < 0 ? own[2] : scale[2]);
        }
    }
    redraw(view_);
}

void Scale::setScale(const std::array<double, 3>& scale, vtkActor* actor, bool registerUndo) {
    if (registerUndo) registerToothChange();
    if (actor) actor->SetScale(scale[0], scale[1], scale[2]);
    redraw(view_);
}

}  // namespace mx::teeth
