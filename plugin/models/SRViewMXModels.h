#pragma once
// The model slots of the 3D view: the surface scans imported into seven slots (0 working model,
// 1 wax-up, 2 antagonist, 3 bite, 4 and 5 boolean objects A and B, 6 boolean result) and the
// matching pair. Made on the spot on the view, SRViewMXModels(view).importedActorAtIndex(0); the
// state is the view's MXModelsViewState. The work on the slots is done by the roles beside it:
// models::Import (STL import, insertion, deletion), models::Meshes (a slot's mesh), models::Placement
// (flips and turns), models::Locks, models::Selection (selection colours), models::Jaw (the working
// model's jaw), models::JawMovement (the antagonist and the articulator), models::Files (model files
// and their restore), models::Autosave, models::Export (STL and OBJ exports) and models::Booleans.
//
// A slot's actor lives in the view's renderer with a poly-data mapper and shows the slot's record
// (MXModelRecord, written by models::Meshes); its world mesh is the record's mesh transformed by
// the actor's full matrix, where the model is seen (millimetres of patient space).
//
// Main thread only, except polyDataFromImportedActor (any thread).
#include <vtkSmartPointer.h>

#include "plugin/core/MXConstants.h"  // the model slot numbers

class SRView;
class vtkActor;
class vtkPolyData;
class vtkProp;

namespace mx {

struct MXModelsViewState;

class SRViewMXModels {
public:
    explicit SRViewMXModels(SRView* view);

    MXModelsViewState& state() const;

    // ---- Slots ----
    vtkActor* importedActorAtIndex(int index) const;
    // The first of slots 0 to 5 holding `actor`, -1 when none does.
    int indexOfImportedActor(const vtkProp* actor) const;
    bool hasStudyModelActor() const;
    bool hasWaxUpModelActor() const;
    bool hasAntagonistModelActor() const;
    bool hasBiteModelActor() const;
    // The slot the guide rests on: 0 with a working model, else 1.
    int indexOfImportedActorForDrillGuide() const;
    // The slot's world mesh (a new mesh); null for an empty slot, an empty mesh for a slot whose
    // record has no mesh.
    vtkSmartPointer<vtkPolyData> worldMeshAtIndex(int index) const;
    // The same for the open view's slot. Any thread: reads the open view's slot (its actor and
    // mesh) only.
    static vtkSmartPointer<vtkPolyData> polyDataFromImportedActor(int index);

    // ---- Matching pair ----
    void setICPMode(long icpMode);
    long icpMode() const;

private:
    SRView* view_;
};

}  // namespace mx
