#pragma once
// models::Locks: the locks of the model slots (they were part of SRViewMXModels). A locked model
// is not draggable; only slots 0 to 2 have locks. Made on the spot on the view,
// models::Locks(view).lockWaxUp(true).
//
// Main thread only.
class SRView;
class vtkProp;

namespace mx::models {

class Locks {
public:
    explicit Locks(SRView* view);

    // Locks or unlocks the slot's model (an unlocked one is pickable again) and refreshes the menu.
    void lockModelAtIndex(int index, bool lock);
    bool isLockedModelAtIndex(int index) const;
    bool isStudyModelLocked() const;
    bool isWaxUpLocked() const;
    bool isAntagonistLocked() const;
    void lockStudyModel(bool lock);
    void lockWaxUp(bool lock);
    void lockAntagonist(bool lock);
    // A press on `actor` in actor mode: a locked model is made unpickable and its "Model Locked"
    // message is shown once until its lock changes.
    void checkAndAlertIsLockedImportedActor(vtkProp* actor);

private:
    SRView* view_;
};

}  // namespace mx::models
