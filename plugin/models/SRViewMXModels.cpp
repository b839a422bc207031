// SRViewMXModels: the services of the models, the colours, the jaw, the slots and the locks.
#include "plugin/models/SRViewMXModels.h"

#include <QPointer>

#include <vtkActor.h>
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkTransform.h>

#include "host/surface/SRView.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/core/MXLog.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/ModelsAlerts.h"
#include "plugin/models/logic/MXMeshUtilities.h"
#include "plugin/models/SRViewMXClipping.h"
#include "plugin/models/MXSRICPWindowController.h"
#include "plugin/models/SRViewMXMatching.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXAnalysisServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXTeethServices.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/view3d/Input.h"

namespace mx {

namespace {

// The model slots' services for the other subsystems, registered when the library loads.
class ModelServices final : public MXModelServices {
public:
    void setICPMode(SRView* view, long icpMode) override { SRViewMXModels(view).setICPMode(icpMode); }
    long icpMode(SRView* view) const override { return SRViewMXModels(view).icpMode(); }
    long lastIcpMode(SRView* view) const override { return SRViewMXModels(view).state().lastIcpMode; }
    void setLastIcpMode(SRView* view, long icpMode) override { SRViewMXModels(view).state().lastIcpMode = icpMode; }
    void setICPIsoTarget(SRView* view, vtkSmartPointer<vtkPolyData> target) override {
        SRViewMXModels(view).state().icpIsoTarget = std::move(target);
    }
    vtkPolyData* icpIsoTarget(SRView* view) const override { return SRViewMXModels(view).state().icpIsoTarget.Get(); }
    void deleteICPTarget(SRView* view) override { SRViewMXMatching(view).deleteICPTarget(); }
    int icpSourceLandmarkCount(SRView* view) const override { return SRViewMXMatching(view).sourceLandmarkCount(); }
    void removeAllICP3DPoints(SRView* view) override { SRViewMXMatching(view).removeAllICP3DPoints(); }
    void showICPWindow(SRView* view) override {
        MXMatchingViewState& s = SRViewMXMatching(view).state();
        if (!s.icpWindowController) s.icpWindowController = std::make_unique<MXSRICPWindowController>(view);
        s.icpWindowController->configure();
        s.icpWindowController->showWindow(25);
    }
    bool isICPWindowVisible(SRView* view) const override {
        MXSRICPWindowController* window = SRViewMXMatching(view).windowController();
        return window && window->isVisible();
    }
    void forcedCloseICPWindow(SRView* view) override {
        if (MXSRICPWindowController* window = SRViewMXMatching(view).windowController()) window->forcedClose();
    }
    void closeICPWindow(SRView* view) override {
        // The 3D window closes: the window goes without switching the view's mode.
        MXMatchingViewState& s = SRViewMXMatching(view).state();
        if (s.icpWindowController) s.icpWindowController->forcedClose();
        s.icpWindowController.reset();
    }
    void resetTransformationSliders(SRView* view) override {
        if (MXSRICPWindowController* window = SRViewMXMatching(view).windowController()) window->resetTransformationSliders();
    }
    vtkActor* importedActorAtIndex(SRView* view, int slot) const override { return SRViewMXModels(view).importedActorAtIndex(slot); }
    bool isStudyModelLocked(SRView* view) const override { return SRViewMXModels(view).isStudyModelLocked(); }
    bool isWaxUpLocked(SRView* view) const override { return SRViewMXModels(view).isWaxUpLocked(); }
    bool isAntagonistLocked(SRView* view) const override { return SRViewMXModels(view).isAntagonistLocked(); }
    bool allowsChangeForImportedActorAtIndex(SRView* view, int slot) override {
        return SRViewMXModels(view).allowsChangeForImportedActorAtIndex(slot);
    }
    void restoreImportedActors(SRView* view) override { SRViewMXModels(view).restoreImportedActors(); }
    void saveImportedActors(SRView* view) override {
        SRViewMXModels models(view);
        // The window's closing saves: an autosave still running writes nothing after this.
        if (MXSRViewPlanState::forView(view).windowIsClosing) models.cancelAutosave();
        models.saveImportedActors();
    }
    void deleteImportedActorAtIndex(SRView* view, int slot, bool userDeletion) override {
        SRViewMXModels(view).deleteImportedActorAtIndex(slot, userDeletion);
    }
    bool addImportedActorAtIndex(SRView* view, int slot, vtkPolyData* polyData, bool resetPosition, const QString& pathName,
                                 bool askReplacement) override {
        return SRViewMXModels(view).addImportedActorAtIndex(slot, polyData, resetPosition, pathName, askReplacement);
    }
    void selectImportedActorAtIndex(SRView* view, int slot) override { SRViewMXModels(view).selectImportedActorAtIndex(slot); }
    void unselectImportedActorAtIndex(SRView* view, int slot) override { SRViewMXModels(view).unselectImportedActorAtIndex(slot); }
    void checkAndAlertIsLockedImportedActor(SRView* view, vtkProp* prop) override {
        SRViewMXModels(view).checkAndAlertIsLockedImportedActor(prop);
    }
    void consolidateModels(SRView* view) override { SRViewMXModels(view).consolidateModels(); }
    void beginModelFileBatch(SRView* view) override { SRViewMXModels(view).beginModelFileBatch(); }
    void endModelFileBatch(SRView* view) override { SRViewMXModels(view).endModelFileBatch(); }
    bool isMaxillaryUndefined(SRView* view) const override { return SRViewMXModels(view).getIsMaxillaryUndefined(); }
    bool isMaxillary(SRView* view) const override { return SRViewMXModels(view).state().isMaxillary; }
    bool getIsMaxillary(SRView* view) override { return SRViewMXModels(view).getIsMaxillary(); }
    void setIsMaxillary(SRView* view, bool maxillary) override { SRViewMXModels(view).setIsMaxillary(maxillary); }
    void savePluginObjects(SRView* view) override { SRViewMXModels(view).savePluginObjects(); }
    void currentActorDidChange(SRView* view) override { SRViewMXModels(view).currentActorDidChange(); }
    void applyJawMovements(SRView* view) override { SRViewMXModels(view).applyJawMovements(); }
    void closeBooleanWindow(SRView* view) override { SRViewMXModels(view).closeBooleanWindow(); }
    // Clipping (SRViewMXClipping).
    vtkActor* clippedIsoSurfaceActor(SRView* view, int index) const override {
        SRViewMXClipping clipping(view);
        return index == 0 ? clipping.clippedIso0SurfaceActor() : index == 1 ? clipping.clippedIso1SurfaceActor() : nullptr;
    }
    vtkProp* clippingPlaneActor(SRView* view) const override { return SRViewMXClipping(view).clippingPlaneActor(); }
    void mx_clipIsoSurfaceForPreview(SRView* view, bool preview) override { SRViewMXClipping(view).mx_clipIsoSurfaceForPreview(preview); }
    void mx_checkClippedIsoSurface(SRView* view) override { SRViewMXClipping(view).mx_checkClippedIsoSurface(); }
    void deleteClippingActors(SRView* view) override { SRViewMXClipping(view).deleteClippingActors(); }
    void mx_didApplySettings(SRView* view) override { SRViewMXClipping(view).mx_didApplySettings(); }
    void closeClipPlaneWindow(SRView* view) override { SRViewMXClipping(view).closeClipPlaneWindow(); }
    void exportSTL(SRView* view) override { SRViewMXModels(view).exportSTL(); }
    void exportUndercutsModel(SRView* view) override { SRViewMXModels(view).exportUndercutsModel(); }
    QString pathForExportSTLPolydata(SRView* view, vtkPolyData* polyData, const QString& title) override {
        return SRViewMXModels(view).pathForExportSTLPolydata(polyData, title);
    }
    QString pathForExportSTLPolydataWithReport(SRView* view, vtkPolyData* polyData, const QString& title,
                                               const MXExportReportWriter& report) override {
        return SRViewMXModels(view).pathForExportSTLPolydataWithReport(polyData, title, report);
    }
};

ModelServices modelServices;
const bool modelServicesRegistered = (MXModelServices::setShared(&modelServices), true);

// Whether a jaw question is up or queued (one at a time for the whole process: one 3D view).
std::atomic<bool> jawQuestionPending{false};

}  // namespace

void MXModelsViewState::deleteAllActors() {
    for (int slot = 4; slot < MXImportedActorSlotCount; ++slot) {
        if (!slotActors[size_t(slot)]) continue;
        SRViewMXPolydata(view_).mx_deleteActor(slotActors[size_t(slot)]);
        slotActors[size_t(slot)] = nullptr;
    }
}

SRViewMXModels::SRViewMXModels(SRView* view) : view_(view) { Q_ASSERT(view); }

MXModelsViewState& SRViewMXModels::state() const { return MXSRViewPlanState::forView(view_).feature<MXModelsViewState>(); }

// ---- Colours -------------------------------------------------------------------------------------

void SRViewMXModels::rgbColor(double rgb[3], int slot) {
    static const double colours[7][3] = {{1.0, 0.7, 0.7}, {0.7, 0.85, 1.0}, {0.8, 0.7, 0.7}, {1.0, 1.0, 1.0},
                                         {1.0, 0.4, 0.4}, {0.46, 0.73, 1.0}, {0.51, 1.0, 0.56}};
    for (int i = 0; i < 3; ++i) rgb[i] = slot >= 0 && slot < 7 ? colours[slot][i] : 1.0;
}

void SRViewMXModels::selectionColor(double rgb[3], int slot) {
    static const double colours[3][3] = {{1.0, 0.4, 0.4}, {0.46, 0.73, 1.0}, {0.8, 0.8, 0.8}};
    for (int i = 0; i < 3; ++i) rgb[i] = slot >= 0 && slot < 3 ? colours[slot][i] : 0.9;
}

QString SRViewMXModels::actorName(int slot) {
    static const char* names[7] = {"MXSRStudyModelActor",     "MXSRWaxUpModelActor",     "MXSRAntagonistActor",
                                   "MXSRBiteActor",           "MXSRBooleanObjectAActor", "MXSRBooleanObjectBActor",
                                   "MXSRBooleanObjectCActor"};
    return slot >= 0 && slot < 7 ? QString::fromLatin1(names[slot]) : QString();
}

// ---- Jaw -----------------------------------------------------------------------------------------

bool SRViewMXModels::getIsMaxillaryUndefined() const { return state().isMaxillaryUndefined; }

void SRViewMXModels::setIsMaxillaryUndefined(bool undefined) { state().isMaxillaryUndefined = undefined; }

bool SRViewMXModels::getIsMaxillary() {
    if (!platform::Dispatch::isMainThread()) {
        // The state is read here without waiting; the question comes up on the main thread, once
        // however many background reads ask meanwhile.
        MXSRViewPlanState* planState = MXSRViewPlanState::existingForView(view_);
        MXModelsViewState* s = planState ? planState->existingFeature<MXModelsViewState>() : nullptr;
        const bool current = s ? s->isMaxillary : false;
        if (s && s->isMaxillaryUndefined && !jawQuestionPending.exchange(true)) {
            QPointer<SRView> view(view_);
            platform::Dispatch::mainAsync([view] {
                jawQuestionPending = false;
                if (view) SRViewMXModels(view).getIsMaxillary();
            });
        }
        return current;
    }
    MXModelsViewState& s = state();
    if (s.isMaxillaryUndefined && !s.isAskingJaw) {
        s.isAskingJaw = true;
        jawQuestionPending = true;
        QPointer<SRView> view(view_);
        const bool maxillary = alertSelectIsMaxillary();
        jawQuestionPending = false;
        // The view may have gone while the question was up.
        if (!view) return maxillary;
        s.isAskingJaw = false;
        s.isMaxillary = maxillary;
        s.isMaxillaryUndefined = false;
    }
    return s.isMaxillary;
}

bool SRViewMXModels::alertSelectIsMaxillary() {
    platform::AlertSpec spec;
    spec.messageText = MXLocalization::localizedString(QStringLiteral("Working Model Orientation Undefined"));
    spec.informativeText = MXLocalization::localizedString(QStringLiteral(
        "Please select the Working Model orientation. You can change this setting in Working Model > Mode Orientation."));
    spec.buttons = QStringList{MXLocalization::localizedString(QStringLiteral("Maxillary")),
                               MXLocalization::localizedString(QStringLiteral("Mandibular"))};
    return platform::Alert::runModal(spec).response == platform::AlertFirstButton;
}

void SRViewMXModels::setIsMaxillary(bool maxillary) {
    MXModelsViewState& s = state();
    s.isMaxillary = maxillary;
    s.isMaxillaryUndefined = false;
}

void SRViewMXModels::studyModelSetOrientation() {
    MXModelsViewState& s = state();
    SRViewMXAdd add(view_);
    if (add.mx_isImplants() && !s.isMaxillaryUndefined) {
        if (s.isMaxillary)
            models::Alerts::orientationMaxillaryWithImplants();
        else
            models::Alerts::orientationMandibularWithImplants();
        return;
    }
    setIsMaxillary(models::Alerts::selectIsMaxillaryForImport());
}

// ---- Slots -------------------------------------------------------------------------------------

vtkActor* SRViewMXModels::importedActorAtIndex(int index) const {
    if (index < 0 || index >= MXImportedActorSlotCount) return nullptr;
    MXSRViewPlanState* planState = MXSRViewPlanState::existingForView(view_);
    MXModelsViewState* s = planState ? planState->existingFeature<MXModelsViewState>() : nullptr;
    return s ? s->slotActors[size_t(index)].Get() : nullptr;
}

int SRViewMXModels::indexOfImportedActor(const vtkProp* actor) const {
    if (!actor) return -1;
    for (int slot = 0; slot <= 5; ++slot)
        if (importedActorAtIndex(slot) == actor) return slot;
    return -1;
}

bool SRViewMXModels::hasStudyModelActor() const { return importedActorAtIndex(MXImportedActorStudyModel) != nullptr; }
bool SRViewMXModels::hasWaxUpModelActor() const { return importedActorAtIndex(MXImportedActorWaxUp) != nullptr; }
bool SRViewMXModels::hasAntagonistModelActor() const { return importedActorAtIndex(MXImportedActorAntagonist) != nullptr; }
bool SRViewMXModels::hasBiteModelActor() const { return importedActorAtIndex(MXImportedActorBite) != nullptr; }

int SRViewMXModels::indexOfImportedActorForDrillGuide() const {
    return hasStudyModelActor() ? MXImportedActorStudyModel : MXImportedActorWaxUp;
}

void SRViewMXModels::setSlot(int index, vtkSmartPointer<vtkActor> actor) {
    if (index < 0 || index >= MXImportedActorSlotCount) return;
    state().slotActors[size_t(index)] = std::move(actor);
}

vtkSmartPointer<vtkPolyData> SRViewMXModels::polyDataFromImportedActor(int index) {
    SRView* view = MXSRViewProcessState::shared().selfForBlock.data();
    if (!view) return nullptr;
    return SRViewMXModels(view).worldMeshAtIndex(index);
}

vtkSmartPointer<vtkPolyData> SRViewMXModels::worldMeshAtIndex(int index) const {
    vtkActor* actor = importedActorAtIndex(index);
    if (!actor) return nullptr;
    return SRViewMXPolydata::polyDataFromActor(actor);
}

void SRViewMXModels::setPolyData(vtkPolyData* polyData, int index) {
    vtkActor* actor = importedActorAtIndex(index);
    if (!actor) return;
    if (!MXModelFiles::hasFiniteCoordinates(polyData)) {
        platform::logError(QStringLiteral("model %1 kept : the new mesh has a coordinate that is not a finite number").arg(index));
        return;
    }
    SRViewMXPolydata::setPolyData(polyData, actor);
}

void SRViewMXModels::consolidateModels() {
    withJawAtRest([this] {
        for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot)
            SRViewMXPolydata::consolidate(importedActorAtIndex(slot));
    });
}

void SRViewMXModels::withJawAtRest(const std::function<void()>& work) {
    MXAnalysisServices* analysis = MXAnalysisServices::shared();
    if (!analysis || !hasAntagonistModelActor()) {
        work();
        return;
    }
    const QPointer<SRView> view(view_);
    // Only the outermost call closes and opens the jaw: an inner restore would open it while the
    // outer work still reads it at rest.
    const bool outermost = state().jawAtRestDepth++ == 0;
    if (outermost) analysis->resetOpeningForArchive(view_);
    work();
    if (!view) return;
    if (--state().jawAtRestDepth == 0 && outermost) analysis->restoreOpeningForArchive(view_);
}

void SRViewMXModels::antagonistDidDrag(vtkMatrix4x4* poseAtPress) {
    vtkActor* antagonist = importedActorAtIndex(MXImportedActorAntagonist);
    auto* mapper = antagonist ? vtkPolyDataMapper::SafeDownCast(antagonist->GetMapper()) : nullptr;
    vtkPolyData* mesh = mapper ? mapper->GetInput() : nullptr;
    if (!mesh || !poseAtPress) return;
    // The drag seen from the jaw at rest: the pose at the press (the jaw movement) taken off the
    // pose at the release.
    auto jawTakenOff = vtkSmartPointer<vtkMatrix4x4>::New();
    vtkMatrix4x4::Invert(poseAtPress, jawTakenOff);
    auto atRest = vtkSmartPointer<vtkMatrix4x4>::New();
    vtkMatrix4x4::Multiply4x4(jawTakenOff, antagonist->GetMatrix(), atRest);
    auto transform = vtkSmartPointer<vtkTransform>::New();
    transform->SetMatrix(atRest);
    setPolyData(MXMeshUtilities::transformed(mesh, transform), MXImportedActorAntagonist);
}

// ---- Locks -------------------------------------------------------------------------------------

void SRViewMXModels::lockModelAtIndex(int index, bool lock) {
    models::Alerts::clearLockedModelAtIndex(index);
    if (vtkActor* actor = importedActorAtIndex(index)) {
        actor->SetDragable(!lock);
        if (!lock) actor->PickableOn();
    }
    if (MXPluginHub* hub = MXPluginHub::isPluginON() ? MXPluginHub::plugin() : nullptr) MXRunServices::of(*hub).configureMenuItems();
}

bool SRViewMXModels::isLockedModelAtIndex(int index) const {
    vtkActor* actor = importedActorAtIndex(index);
    return actor && !actor->GetDragable();
}

bool SRViewMXModels::isStudyModelLocked() const { return isLockedModelAtIndex(MXImportedActorStudyModel); }
bool SRViewMXModels::isWaxUpLocked() const { return isLockedModelAtIndex(MXImportedActorWaxUp); }
bool SRViewMXModels::isAntagonistLocked() const { return isLockedModelAtIndex(MXImportedActorAntagonist); }
void SRViewMXModels::lockStudyModel(bool lock) { lockModelAtIndex(MXImportedActorStudyModel, lock); }
void SRViewMXModels::lockWaxUp(bool lock) { lockModelAtIndex(MXImportedActorWaxUp, lock); }
void SRViewMXModels::lockAntagonist(bool lock) { lockModelAtIndex(MXImportedActorAntagonist, lock); }

void SRViewMXModels::checkAndAlertIsLockedImportedActor(vtkProp* actor) {
    const int slot = indexOfImportedActor(actor);
    if (slot < 0 || !isLockedModelAtIndex(slot)) return;
    importedActorAtIndex(slot)->PickableOff();
    models::Alerts::lockedModelAtIndex(slot);
}

void SRViewMXModels::selectImportedActorAtIndex(int index) {
    vtkActor* actor = importedActorAtIndex(index);
    if (!actor || !actor->GetDragable()) return;
    double rgb[3];
    selectionColor(rgb, index);
    actor->GetProperty()->SetColor(rgb);
    view_->setNeedsDisplay(true);
}

void SRViewMXModels::unselectImportedActorAtIndex(int index) {
    if (!importedActorAtIndex(index)) return;
    QPointer<SRView> view(view_);
    platform::Dispatch::mainAsync([view, index] {
        if (!view) return;
        vtkActor* actor = SRViewMXModels(view).importedActorAtIndex(index);
        if (!actor) return;
        double rgb[3];
        rgbColor(rgb, index);
        actor->GetProperty()->SetColor(rgb);
        view->setNeedsDisplay(true);
    });
}

void SRViewMXModels::currentActorDidChange() {
    SRViewMXAdd add(view_);
    if (view3d::Input(add.view()).currentToolModeIsActorValid()) return;
    unselectImportedActorAtIndex(MXImportedActorStudyModel);
    unselectImportedActorAtIndex(MXImportedActorWaxUp);
    view3d::Input(add.view()).keyAKeyUp();
}

void SRViewMXModels::applyJawMovements() {
    vtkActor* antagonist = importedActorAtIndex(MXImportedActorAntagonist);
    if (!antagonist) return;
    if (MXAnalysisServices* analysis = MXAnalysisServices::shared()) analysis->applyJawMovementsToActor(view_, antagonist);
}

// ---- Matching pair -------------------------------------------------------------------------------

void SRViewMXModels::setICPMode(long icpMode) {
    MXModelsViewState& s = state();
    s.lastIcpMode = s.icpMode;
    s.icpMode = icpMode;
}

long SRViewMXModels::icpMode() const { return state().icpMode; }

// ---- Clipping and booleans -------------------------------------------------------------------------

void SRViewMXModels::mx_deleteClippedIsoSurfaceActors() { SRViewMXClipping(view_).mx_deleteClippedIsoSurfaceActors(); }

void SRViewMXModels::startClippingPlaneAndClip() { SRViewMXClipping(view_).startClippingPlaneAndClip(false); }

}  // namespace mx
