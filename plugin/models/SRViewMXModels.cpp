// SRViewMXModels: the models' services for the other subsystems, the slots and the matching pair.
#include "plugin/models/SRViewMXModels.h"

#include <vtkActor.h>
#include <vtkPolyData.h>

#include "host/surface/SRView.h"
#include "plugin/core/MXConstants.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/ModelsAutosave.h"
#include "plugin/models/ModelsExport.h"
#include "plugin/models/ModelsFiles.h"
#include "plugin/models/logic/MXModelSlots.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/models/ModelsJaw.h"
#include "plugin/models/ModelsJawMovement.h"
#include "plugin/models/ModelsLocks.h"
#include "plugin/models/ModelsSelection.h"
#include "plugin/models/RunRecords.h"
#include "plugin/models/MatchingWindow.h"
#include "plugin/models/SRViewMXClipping.h"
#include "plugin/models/SRViewMXMatching.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx {

namespace {

// The model slots' services for the other subsystems, registered when the library loads.
class ModelServices final : public MXModelServices {
public:
    // Handed out by reference, so a caller that inserts or removes an entry changes the run's own
    // dictionary, not a copy.
    QVariantMap& modelsDictionary(MXPluginHub& hub) const override { return models::RunRecords::of(hub).modelsDictionary; }
    QVariantList& clippingPlanePositions(MXPluginHub& hub) const override {
        return models::RunRecords::of(hub).clippingPlanePositionArray;
    }
    // The SRViewMXModels made here lives for this one call and holds nothing but the view pointer.
    // The mode goes into the view's state, which is why icpMode below, on another temporary, reads
    // back the value set here.
    void setICPMode(SRView* view, long icpMode) override { SRViewMXModels(view).setICPMode(icpMode); }
    long icpMode(SRView* view) const override { return SRViewMXModels(view).icpMode(); }
    void deleteICPTarget(SRView* view) override { SRViewMXMatching(view).deleteICPTarget(); }
    void removeAllICP3DPoints(SRView* view) override { SRViewMXMatching(view).removeAllICP3DPoints(); }
    bool isICPWindowVisible(SRView* view) const override { return models::MatchingWindow(view).isVisible(); }
    void forcedCloseICPWindow(SRView* view) override { models::MatchingWindow(view).forcedClose(); }
    void restartMatchingPlacement(SRView* view) override { SRViewMXMatching(view).restartPlacement(); }
    vtkActor* importedActorAtIndex(SRView* view, int slot) const override { return SRViewMXModels(view).importedActorAtIndex(slot); }
    // Gives the record's own mesh, without the actor's matrix that worldMeshAtIndex applies, so
    // its points are not where the model is seen once the actor has moved. The caller gets a plain
    // pointer, not a reference of its own.
    vtkPolyData* modelMeshAtIndex(SRView* view, int slot) const override {
        // The range is checked before the record is indexed, because the cast to size_t would turn
        // -1 into a huge index.
        if (slot < 0 || slot >= MXImportedActorSlotCount) return nullptr;
        return SRViewMXModels(view).state().slotRecords[size_t(slot)].mesh;
    }
    bool isWaxUpLocked(SRView* view) const override { return models::Locks(view).isWaxUpLocked(); }
    bool allowsChangeForImportedActorAtIndex(SRView* view, int slot, bool undoable) override {
        return models::Import(view).allowsChangeForImportedActorAtIndex(slot, undoable);
    }
    void saveImportedActors(SRView* view) override { models::Files(view).saveAll(); }
    void deleteImportedActorAtIndex(SRView* view, int slot, bool userDeletion) override {
        models::Import(view).deleteImportedActorAtIndex(slot, userDeletion);
    }
    void removeImportedActorAndFileAtIndex(SRView* view, int slot) override { models::Import(view).removeModelAndFileAtIndex(slot); }
    void setHiddenAtRestore(SRView* view, int slot, bool hidden) override { models::Files(view).setHiddenAtRestore(slot, hidden); }
    bool isHiddenAtRestore(SRView* view, int slot) const override { return models::Files(view).isHiddenAtRestore(slot); }
    bool addImportedActorAtIndex(SRView* view, int slot, vtkPolyData* polyData, bool resetPosition, const QString& pathName,
                                 bool askReplacement) override {
        return models::Import(view).addImportedActorAtIndex(slot, polyData, resetPosition, pathName, askReplacement);
    }
    // Writes slots 0 to 3 and turns each failure's slot number into a model name, so that the
    // caller can report it without knowing the slots. An empty list means that no failure was
    // reported.
    QList<MXModelSaveFailure> saveModelFilesBeforeClosing(SRView* view) override {
        QList<MXModelSaveFailure> failures;
        for (const MXModelFileFailure& failure : models::Files(view).writeModelFiles(
                 {MXImportedActorStudyModel, MXImportedActorWaxUp, MXImportedActorAntagonist, MXImportedActorBite}, false))
            failures.append({MXModelSlots::modelName(failure.slot), failure.path, failure.error});
        return failures;
    }
    bool saveUnsavedModelsInto(SRView* view, const QString& folder, QString* failedPath, QString* failure) override {
        return models::Files(view).saveUnsavedModelsInto(folder, failedPath, failure);
    }
    void closeModelFiles(SRView* view) override { models::Files(view).closeModelFiles(); }
    void beginModelFileBatch(SRView* view) override { models::Files(view).beginModelFileBatch(); }
    void endModelFileBatch(SRView* view) override { models::Files(view).endModelFileBatch(); }
    bool isMaxillaryUndefined(SRView* view) const override { return models::Jaw(view).getIsMaxillaryUndefined(); }
    // Reads the stored flag as it stands. getIsMaxillary below goes through models::Jaw and is not
    // const, so the two are not interchangeable for a caller that must leave the view's state
    // alone.
    bool isMaxillary(SRView* view) const override { return SRViewMXModels(view).state().isMaxillary; }
    bool getIsMaxillary(SRView* view) override { return models::Jaw(view).getIsMaxillary(); }
    void setIsMaxillary(SRView* view, bool maxillary) override { models::Jaw(view).setIsMaxillary(maxillary); }
    void savePluginObjects(SRView* view) override { models::Autosave(view).savePluginObjects(); }
    void currentActorDidChange(SRView* view) override { models::Selection(view).currentActorDidChange(); }
    void applyJawMovements(SRView* view) override { models::JawMovement(view).applyJawMovements(); }
    // Clipping (SRViewMXClipping).
    vtkActor* clippedIsoSurfaceActor(SRView* view, int index) const override {
        SRViewMXClipping clipping(view);
        // Index 0 and index 1 name the two clipped surfaces; another index gives null rather than
        // falling back to one of them.
        return index == 0 ? clipping.clippedIso0SurfaceActor() : index == 1 ? clipping.clippedIso1SurfaceActor() : nullptr;
    }
    void mx_checkClippedIsoSurface(SRView* view) override { SRViewMXClipping(view).mx_checkClippedIsoSurface(); }
    void mx_didApplySettings(SRView* view) override { SRViewMXClipping(view).mx_didApplySettings(); }
    void exportSTL(SRView* view) override { models::Export(view).exportSTL(); }
    void exportUndercutsModel(SRView* view) override { models::Export(view).exportUndercutsModel(); }
    QString pathForExportSTLPolydata(SRView* view, vtkPolyData* polyData, const QString& title) override {
        return models::Export(view).pathForExportSTLPolydata(polyData, title);
    }
    QString pathForExportSTLPolydataWithReport(SRView* view, vtkPolyData* polyData, const QString& title,
                                               const MXExportReportWriter& report) override {
        return models::Export(view).pathForExportSTLPolydataWithReport(polyData, title, report);
    }
    QStringList tellReportsNamingOtherFiles() override { return models::Export::tellReportsNamingOtherFiles(); }
};

// Declared before the registration below because objects in one source file are initialised from
// top to bottom. It has static storage, so the pointer given to setShared does not dangle while
// the library is loaded.
ModelServices modelServices;
// The flag exists for its initialiser: the comma expression calls setShared while the library
// loads and then yields true. Without it nothing here would register the services.
const bool modelServicesRegistered = (MXModelServices::setShared(&modelServices), true);

}  // namespace

// Clears slots from 4 upwards, the boolean objects and their result; slots 0 to 3 are left as they
// are.
void MXModelsViewState::deleteAllActors() {
    for (int slot = 4; slot < MXImportedActorSlotCount; ++slot) {
        if (!slotActors[size_t(slot)]) continue;
        // The actor is deleted through the view while the slot still names it; after the next line
        // the pointer could no longer be read from there. The record is reset along with the slot,
        // so that modelMeshAtIndex does not go on returning the mesh of a deleted model.
        SRViewMXPolydata(view_).mx_deleteActor(slotActors[size_t(slot)]);
        slotActors[size_t(slot)] = nullptr;
        slotRecords[size_t(slot)] = MXModelRecord();
    }
}

SRViewMXModels::SRViewMXModels(SRView* view) : view_(view) { Q_ASSERT(view); }

// Looked up again at each call rather than kept, which lets these objects be made on the spot. It
// yields a reference and so needs a state to exist; a query that must cope without one uses the
// existing... lookups, as importedActorAtIndex does.
MXModelsViewState& SRViewMXModels::state() const { return MXSRViewPlanState::forView(view_).feature<MXModelsViewState>(); }

// ---- Slots -------------------------------------------------------------------------------------

vtkActor* SRViewMXModels::importedActorAtIndex(int index) const {
    // An index outside the slots reads as an empty slot, so callers can pass an unchecked index
    // and test the result for null.
    if (index < 0 || index >= MXImportedActorSlotCount) return nullptr;
    // Both lookups may come back null. A view without plan state, or without a models state in it,
    // then simply has no imported actors.
    MXSRViewPlanState* planState = MXSRViewPlanState::existingForView(view_);
    MXModelsViewState* s = planState ? planState->existingFeature<MXModelsViewState>() : nullptr;
    return s ? s->slotActors[size_t(index)].Get() : nullptr;
}

int SRViewMXModels::indexOfImportedActor(const vtkProp* actor) const {
    // An empty slot also reads as null, so without this test a null actor would match the first
    // empty slot and be reported as a model.
    if (!actor) return -1;
    // Slot 6, the boolean result, is left out: its actor gives -1 here although
    // importedActorAtIndex(6) returns it.
    for (int slot = 0; slot <= 5; ++slot)
        if (importedActorAtIndex(slot) == actor) return slot;
    return -1;
}

bool SRViewMXModels::hasStudyModelActor() const { return importedActorAtIndex(MXImportedActorStudyModel) != nullptr; }
bool SRViewMXModels::hasWaxUpModelActor() const { return importedActorAtIndex(MXImportedActorWaxUp) != nullptr; }
bool SRViewMXModels::hasAntagonistModelActor() const { return importedActorAtIndex(MXImportedActorAntagonist) != nullptr; }
bool SRViewMXModels::hasBiteModelActor() const { return importedActorAtIndex(MXImportedActorBite) != nullptr; }

int SRViewMXModels::indexOfImportedActorForDrillGuide() const {
    // Slot 1 is the answer even when the wax-up is missing too, so the result does not prove that
    // a model is there. exportSTL passes it to worldMeshAtIndex and tests that mesh for null.
    return hasStudyModelActor() ? MXImportedActorStudyModel : MXImportedActorWaxUp;
}

vtkSmartPointer<vtkPolyData> SRViewMXModels::polyDataFromImportedActor(int index) {
    // A static method has no view_, so the open view comes from the process state; with none open
    // the result is null, the same as for an empty slot.
    SRView* view = MXSRViewProcessState::shared().selfForBlock.data();
    if (!view) return nullptr;
    return SRViewMXModels(view).worldMeshAtIndex(index);
}

vtkSmartPointer<vtkPolyData> SRViewMXModels::worldMeshAtIndex(int index) const {
    // A non-null actor also proves that the index is within the slots, which is why slotRecords is
    // indexed below without a check of its own.
    vtkActor* actor = importedActorAtIndex(index);
    if (!actor) return nullptr;
    // The record's mesh where the actor shows it (the antagonist with the articulator's opening).
    vtkPolyData* mesh = state().slotRecords[size_t(index)].mesh;
    if (!mesh) return vtkSmartPointer<vtkPolyData>::New();
    // The points come from the record and the pose from the actor, so moving a model changes this
    // result without touching the stored mesh.
    return SRViewMXPolydata::mxp_polydataFromPolyData(mesh, actor);
}

// ---- Matching pair -------------------------------------------------------------------------------

void SRViewMXModels::setICPMode(long icpMode) {
    MXModelsViewState& s = state();
    // The old mode must be saved before it is overwritten. Going from 0 to 2 leaves lastIcpMode 0
    // and icpMode 2; setting 2 once more makes both 2, so repeating a mode loses the one before
    // it.
    s.lastIcpMode = s.icpMode;
    s.icpMode = icpMode;
}

long SRViewMXModels::icpMode() const { return state().icpMode; }

}  // namespace mx
