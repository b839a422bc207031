#pragma once
// models::Meshes: the meshes of the model slots (they were part of SRViewMXModels): an actor put
// into a slot, a new mesh for a slot's model, and the placements baked into the meshes. Made on
// the spot on the view, models::Meshes(view).consolidateModels().
//
// Main thread only.
#include <vtkSmartPointer.h>

class SRView;
class vtkActor;
class vtkPolyData;

namespace mx::models {

class Meshes {
public:
    explicit Meshes(SRView* view);

    // The actor becomes the slot's (null empties it); nothing outside slots 0 to 6.
    void setSlot(int index, vtkSmartPointer<vtkActor> actor);
    // The mesh becomes the slot's mesh with an identity pose (nothing for an empty slot; a mesh with
    // a coordinate that is not finite is refused, logged).
    void setPolyData(vtkPolyData* polyData, int index);
    // Bakes the pose of slots 0 to 3 into their meshes, the antagonist's with the jaw at rest (see
    // models::JawMovement::withJawAtRest): its mesh never takes the articulator's opening.
    void consolidateModels();

private:
    SRView* view_;
};

}  // namespace mx::models
