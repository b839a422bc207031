#pragma once
// The model slots of the 3D view: the jaw of the working model, the locks, the slot contents, the
// matching pair, the autosave of the plan and the model commands. Made on the spot on the view,
// SRViewMXModels(view).lockWaxUp(true); the state is the view's MXModelsViewState.
//
// No model can be imported yet: every slot is empty, and the commands that need a model (import,
// deletion, rotation, export, clipping, booleans, the orientation question) only log
// "Maxillon : <name> not available yet".
//
// Main thread only, except getIsMaxillary (any thread).
#include <QString>

#include "plugin/core/MXConstants.h"  // the model slot numbers

class SRView;
class vtkActor;
class vtkPolyData;

namespace mx {

struct MXModelsViewState;

// The least time between two autosaves of the plan (seconds).
inline constexpr double MXSRViewAutoSaveInterval = 30.0;

class SRViewMXModels {
public:
    explicit SRViewMXModels(SRView* view);

    MXModelsViewState& state() const;

    // ---- Jaw ----
    bool getIsMaxillaryUndefined() const;
    void setIsMaxillaryUndefined(bool undefined);
    // The jaw of the working model (true: maxilla). While the jaw is undefined: on the main thread
    // asks the user (_alertSelectIsMaxillary), stores the answer and marks the jaw defined; on any
    // other thread queues that question on the main queue and answers the current value at once.
    // A question already shown is not asked again meanwhile.
    bool getIsMaxillary();
    // Sets the jaw and marks it defined.
    void setIsMaxillary(bool maxillary);
    // "Working Model Orientation Undefined": true for "Maxillary", false for "Mandibular".
    bool _alertSelectIsMaxillary();

    // ---- Locks of model slots 0, 1 and 2 (a locked model cannot be dragged) ----
    bool isStudyModelLocked() const;
    bool isWaxUpLocked() const;
    bool isAntagonistLocked() const;
    void lockStudyModel(bool lock);
    void lockWaxUp(bool lock);
    void lockAntagonist(bool lock);

    // ---- Slots ----
    // Slot contents: no model can be imported yet, so every slot is empty.
    bool hasStudyModelActor() const;
    bool hasWaxUpModelActor() const;
    bool hasAntagonistModelActor() const;
    bool hasBiteModelActor() const;
    vtkActor* importedActorAtIndex(int index) const;
    // Whether the slot's model may change. A slot that can carry the guide while the view has a
    // guide of two or more nodes would first ask to delete the guide, which is not available yet:
    // logged, false. Otherwise true.
    bool allowsChangeForImportedActorAtIndex(int index);
    // Remembers the matching pair (0 to 3) and the one it replaces.
    void setICPMode(long icpMode);
    long icpMode() const;

    // ---- Autosave ----
    // Nothing while the window closes; the first request only stores the time; a later request
    // more than 30 s after the stored time renews it and archives the plan (the hub's
    // archivePluginObjects) from the high-priority worker queue.
    void savePluginObjects();

    // ---- Clipping ----
    // Empties the principal class's clipping pose (clippingPlanePositionArray); the clipping actors
    // and window do not exist yet.
    void mx_deleteClippedIsoSurfaceActors();

    // ---- Not available yet (logged) ----
    void addImportedActorAtIndex(int index, vtkPolyData* polyData, bool resetPosition, const QString& pathName);
    void importSTLForImportedActorAtIndex(int index);
    void deleteImportedActorAtIndex(int index, bool userDeletion);
    void rotateImportedActorAtIndex(int index, double yInDegree, double zInDegree);
    void rotateImportedActorAtIndex(int index, double xInDegree, double yInDegree, double zInDegree);
    // Exports the slot's mesh; does nothing for an empty slot (every slot, for now).
    void exportModelAtIndex(int index);
    void studyModelSetOrientation();
    void startClippingPlaneAndClip();
    void mx_exportIsoAsSTL();
    void mx_exportAsOBJ();
    void loadMXBoolean();

private:
    SRView* view_;
};

}  // namespace mx
