#pragma once
// models::Meshes: the meshes and poses of the model slots (they were part of SRViewMXModels): an
// actor put into a slot, a new mesh for a slot's model, the placements baked into the meshes, and
// the named edits of a model's pose. The only writer of the slots' records (MXModelRecord in
// MXModelsViewState): each slot's actor shows its record, mesh and pose, set here together, and
// the model file is written from the record. Made on the spot on the view,
// models::Meshes(view).consolidateModels().
//
// The antagonist's record holds its pose with the jaw closed. The articulator's jaw movement is
// shown by its actor only: a pose the actor is given while the articulator holds the jaw open (the
// opening itself, a move made meanwhile) stays out of the record; closing the jaw (the
// articulator's rest, as when its file is written) is a pose the record takes.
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
    // The actor becomes the slot's and `mesh` its record's mesh, which the actor's mapper is given;
    // the record takes the actor's pose (a null actor empties the slot and its record); nothing
    // outside slots 0 to 6. Announced (models::Announcements, ModelsChange::Slots).
    void setSlot(int index, vtkSmartPointer<vtkActor> actor, vtkSmartPointer<vtkPolyData> mesh, Pose pose = Pose::AsItIs);
    // The mesh becomes the slot's mesh with an identity pose (nothing for an empty slot; a mesh with
    // a coordinate that is not finite is refused, logged).
    void setPolyData(vtkPolyData* polyData, int index);
    // Bakes the record's pose of slots 0 to 3 into their meshes (the pose becomes the identity),
    // the antagonist's with the jaw at rest (see models::JawMovement::withJawAtRest): its mesh
    // never takes the articulator's opening.
    void consolidateModels();

    // ---- The pose's named edits: the slot's actor is posed and its record takes the pose (nothing
    // for an empty slot or outside slots 0 to 6) ----
    // The model's position (matching's manual placement).
    void placeAt(int index, double x, double y, double z);
    // The model's orientation, degrees about x, y and z as VTK turns an actor (matching's manual
    // placement).
    void turnTo(int index, double x, double y, double z);
    // The model takes the position, origin and orientation of the model of slot `leader` (a locked
    // follower of the working model).
    void follow(int index, int leader);
    // The actor was moved by someone else (the user's drag, at its release; the articulator's jaw
    // movement): the record takes the pose it shows.
    void takeMovedPose(int index);

private:
    // The slot's record takes `mesh` and its actor shows it with an identity pose.
    void replaceMesh(int index, vtkActor* actor, vtkSmartPointer<vtkPolyData> mesh);
    // The record takes the pose the slot's actor shows; the antagonist's only with the jaw closed,
    // unless `closed` says the pose is its closed one whatever the articulator holds (a new mesh).
    void recordPose(int index, bool closed = false);

    SRView* view_;
};

}  // namespace mx::models
