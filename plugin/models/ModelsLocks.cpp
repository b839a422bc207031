// models::Locks: the locks of slots 0 to 2 and the locked model's message.
#include "plugin/models/ModelsLocks.h"

#include <vtkActor.h>

#include "host/surface/SRView.h"
#include "plugin/models/ModelsAlerts.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/services/MXRun.h"
#include "plugin/services/MXRunServices.h"

namespace mx::models {

Locks::Locks(SRView* view) : view_(view) { Q_ASSERT(view); }

void Locks::lockModelAtIndex(int index, bool lock) {
    // Forgetting the shown message on each lock or unlock lets the next press on a locked model
    // explain itself again.
    models::Alerts::clearLockedModelAtIndex(index);
    if (vtkActor* actor = SRViewMXModels(view_).importedActorAtIndex(index)) {
        actor->SetDragable(!lock);
        // Only unlocking touches pickability. A freshly locked model stays pickable, so that the
        // first press still reaches checkAndAlertIsLockedImportedActor and shows the message.
        if (!lock) actor->PickableOn();
    }
    if (MXRunServices* run = MXRun::runningServices()) run->configureMenuItems();
}

// The lock has no field of its own: it is the actor's drag flag, so it goes away with the actor
// and an empty slot counts as unlocked.
bool Locks::isLockedModelAtIndex(int index) const {
    vtkActor* actor = SRViewMXModels(view_).importedActorAtIndex(index);
    return actor && !actor->GetDragable();
}

bool Locks::isStudyModelLocked() const { return isLockedModelAtIndex(MXImportedActorStudyModel); }
bool Locks::isWaxUpLocked() const { return isLockedModelAtIndex(MXImportedActorWaxUp); }
bool Locks::isAntagonistLocked() const { return isLockedModelAtIndex(MXImportedActorAntagonist); }
void Locks::lockStudyModel(bool lock) { lockModelAtIndex(MXImportedActorStudyModel, lock); }
void Locks::lockWaxUp(bool lock) { lockModelAtIndex(MXImportedActorWaxUp, lock); }
void Locks::lockAntagonist(bool lock) { lockModelAtIndex(MXImportedActorAntagonist, lock); }

void Locks::checkAndAlertIsLockedImportedActor(vtkProp* actor) {
    const int slot = SRViewMXModels(view_).indexOfImportedActor(actor);
    if (slot < 0 || !isLockedModelAtIndex(slot)) return;
    // The slot is known to hold an actor here, since isLockedModelAtIndex is false for an empty
    // one. Pickability goes off before the message, so later presses pass through the model until
    // lockModelAtIndex unlocks it.
    SRViewMXModels(view_).importedActorAtIndex(slot)->PickableOff();
    models::Alerts::lockedModelAtIndex(slot);
}
}  // namespace mx::models
