#pragma once
// models::Meshes: the meshes of the model slots (they were part of SRViewMXModels): an actor put
// into a slot, a new mesh for a slot's model, and the placements baked into the meshes. The only
// writer of the slots' records (MXModelRecord in MXModelsViewState): each slot's actor shows its
// record's mesh, set here from the record. Made on the spot on the view,
// models::Meshes(view).consolidateModels().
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

    // How an actor put into a slot is posed: as it is, or with an identity pose about the mesh's
    // centre of mass (SRViewMXPolydata::setPolyData).
    enum class Pose { AsItIs, IdentityAboutCentre };
    // The actor becomes the slot's and `mesh` its record's mesh, which the actor's mapper is given
    // (a null actor empties the slot and its record); nothing outside slots 0 to 6.
    void setSlot(int index, vtkSmartPointer<vtkActor> actor, vtkSmartPointer<vtkPolyData> mesh, Pose pose = Pose::AsItIs);
    // The mesh becomes the slot's mesh with an identity pose (nothing for an empty slot; a mesh with
    // a coordinate that is not finite is refused, logged).
    void setPolyData(vtkPolyData* polyData, int index);
    // Bakes the pose of slots 0 to 3 into their meshes, the antagonist's with the jaw at rest (see
    // models::JawMovement::withJawAtRest): its mesh never takes the articulator's opening.
    void consolidateModels();

private:
    // The slot's record takes `mesh` and its actor shows it with an identity pose.
    void replaceMesh(int index, vtkActor* actor, vtkSmartPointer<vtkPolyData> mesh);

    SRView* view_;
};

}  // namespace mx::models
