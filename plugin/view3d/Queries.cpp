// view3d::Queries: what the 3D view shows.
#include "plugin/view3d/Queries.h"

#include "host/surface/SRView.h"
#include "plugin/core/MXConstants.h"
#include "plugin/view3d/MXSRModelSlots.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAddInternal.h"

namespace mx::view3d {

Queries::Queries(SRView* view) : view_(view) {}

bool Queries::mx_isClippedIso0() const {
    // Without model services the answer is false; otherwise the actor's presence decides, whatever
    // its opacity.
    MXModelServices* m = models();
    return m && m->clippedIsoSurfaceActor(view_, 0);
}

bool Queries::mx_isClippedIso1() const {
    MXModelServices* m = models();
    return m && m->clippedIsoSurfaceActor(view_, 1);
}

bool Queries::mx_isIso0() const { return view_->iso(0) != nullptr; }

bool Queries::mx_isIso1() const { return view_->iso(1) != nullptr; }

bool Queries::mx_isImplants() const {
    const MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    // The closing flag and the actors pointer are tested before the dictionary is read. Presence
    // counts, not visibility: implants set to opacity 0 by PlanOpacity stay in the dictionary and
    // still give true.
    return !s.windowIsClosing && s.actors && !s.actors->implantActorDic.isEmpty();
}

bool Queries::mx_isNerves() const {
    const MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    // One nerve is enough, left or right.
    return !s.windowIsClosing && s.actors &&
           (s.actors->actorDictionary.contains(QString::fromLatin1(MXSRRightNerveActor)) ||
            s.actors->actorDictionary.contains(QString::fromLatin1(MXSRLeftNerveActor)));
}

bool Queries::mx_isUndercutsModel() const {
    const MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    // The key's presence alone is the answer; the actor's opacity is not looked at.
    return !s.windowIsClosing && s.actors && s.actors->actorDictionary.contains(QString::fromLatin1(MXSRUndercutsActor));
}

vtkActor* Queries::importedActorForICP() const {
    MXModelServices* m = models();
    if (!m) return nullptr;
    const int slot = view3d::ModelSlots::movedByMatching(view_);
    // Slot 0 is a valid model, so only a negative slot means that there is none to move.
    return slot >= 0 ? m->importedActorAtIndex(view_, slot) : nullptr;
}

}  // namespace mx::view3d
