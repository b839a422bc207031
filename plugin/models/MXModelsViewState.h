#pragma once
// The model slots' state of one 3D view, kept in the view's MXSRViewPlanState: the actors of the
// seven model slots, the jaw of the working model, the matching pair and the autosave's clock.
//
// Main thread only, except where SRViewMXModels and its roles (models::...) say otherwise.
#include <array>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <QString>
#include <QStringList>

#include <vtkActor.h>
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "plugin/models/logic/MXModelFiles.h"
#include "plugin/models/logic/MXModelRecord.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/models/ModelsFiles.h"
#include "plugin/models/ModelsJawMovement.h"

class SRView;

namespace mx {

// The number of model slots: 0 working model, 1 wax-up, 2 antagonist, 3 bite, 4 to 6 boolean
// objects A, B and the boolean result.
inline constexpr int MXImportedActorSlotCount = 7;

struct MXModelsViewState : MXSRViewFeatureState {
    explicit MXModelsViewState(SRView* view) : view_(view) {}

    // A new workspace starts with matching pair 0, no autosave date and no model.
    void workspaceWillStart() override {
        icpMode = 0;
        lastAutoSaveTime.reset();
        autosave = std::make_shared<MXModelAutosaveControl>();
        unsavedModels.clear();
        unsavedToldAtClose.clear();
        modelFilesClosed = false;
    }
    // The boolean objects go with the window's other actors (slots 0 to 3 are deleted by the
    // window's closing itself, after they were saved).
    void deleteAllActors() override;

    // The slots' actors (each holds one reference; the actor is in the view's renderer) and their
    // records (the mesh and the pose each actor shows and the model file is written from). Both
    // written by models::Meshes only, together.
    std::array<vtkSmartPointer<vtkActor>, MXImportedActorSlotCount> slotActors;
    std::array<MXModelRecord, MXImportedActorSlotCount> slotRecords;
    // Jaw of the working model (true: maxilla) and whether the user has not said yet.
    bool isMaxillary = false;
    bool isMaxillaryUndefined = false;
    // True while the jaw question is shown (a second question is not stacked on it).
    bool isAskingJaw = false;
    // Matching pair (0 working model on the CT surface, 1 wax-up on working model, 2 occlusion
    // registration on working model, 3 antagonist on occlusion registration), and the pair it
    // replaced (4: no fresh change).
    long icpMode = 0;
    long lastIcpMode = 4;
    // The time (platform::Dispatch::now) of the last autosave, none before the first request.
    std::optional<double> lastAutoSaveTime;
    // Shared with the autosave's worker: whether one runs and whether its files are still wanted.
    std::shared_ptr<MXModelAutosaveControl> autosave = std::make_shared<MXModelAutosaveControl>();
    // Models given a new model file that is not written yet (models::Files::giveModelANewFile),
    // with the file each replaces; they are stored when the outermost of the nested batches ends
    // (depth 0: at once).
    struct NewModelFile {
        int slot = -1;
        QString replacedFile;
    };
    std::vector<NewModelFile> newModelFiles;
    int modelFileBatchDepth = 0;
    // Model files replaced by newer ones, removed once a plan naming the newer ones is on disk and
    // no autosave is under way (its plan may still name them).
    QStringList replacedModelFiles;
    // Models of slots 0 to 3 whose model file could not be written (models::Files): the file each is
    // written to and why it could not be. Every save of the models tries them again; a written
    // file clears its slot (and the plan names it from then on).
    std::map<int, MXModelFileFailure> unsavedModels;
    // The slots told, while the window closes, that it closes without their models (once).
    std::set<int> unsavedToldAtClose;
    // The workspace's close has settled the model files (written by its closing save, or left as
    // they were when the user chose so): no save of the window writes one after it.
    bool modelFilesClosed = false;
    // The target mesh of matching pair 0 (the second iso-surface in world coordinates).
    vtkSmartPointer<vtkPolyData> icpIsoTarget;
    // A drag of the working model with locked followers is under way (actor mode), and the
    // followers' opacities before it (models::ActorHandlers).
    bool studyModelIsDragging = false;
    double model1OpacityBeforeDrag = 0.0;
    double model2OpacityBeforeDrag = 0.0;
    // The antagonist's pose when a press in actor mode picked it (its jaw movement), until the
    // release (models::ActorHandlers).
    vtkSmartPointer<vtkMatrix4x4> antagonistPoseAtPress;
    // How many models::JawMovement::withJawAtRest calls are running (the outermost moves the jaw).
    int jawAtRestDepth = 0;

private:
    SRView* view_;
};

// The model slots' state that lives for the whole plug-in process (one 3D window at a time): the
// opacity of each slot and the one-shot flags of the lock messages (they were part of the 3D view's
// MXSRViewProcessState).
struct MXModelsProcessState {
    static MXModelsProcessState& shared() {
        static MXModelsProcessState state;
        return state;
    }

    // Model slots 0 to 6 (all 1 when a workspace starts).
    std::array<double, MXImportedActorSlotCount> modelOpacity{};
    // "Working Model locked" was shown (never cleared).
    bool oneShotAlertStudyModelIsLocked = false;
    // "Model Locked" was shown for slot 0..3 (cleared when that slot's lock changes).
    std::array<bool, 4> oneShotLockAlertFlag{};
};

}  // namespace mx
