#include "plugin/models/SRViewMXModels.h"

#include <QPointer>

#include "host/surface/SRView.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/core/MXLog.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/view3d/SRViewMXAdd.h"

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
    void _deleteICPTarget(SRView* view) override { SRViewMXModels(view).state().icpIsoTarget = nullptr; }
    vtkActor* importedActorAtIndex(SRView* view, int slot) const override { return SRViewMXModels(view).importedActorAtIndex(slot); }
    bool isStudyModelLocked(SRView* view) const override { return SRViewMXModels(view).isStudyModelLocked(); }
    bool isWaxUpLocked(SRView* view) const override { return SRViewMXModels(view).isWaxUpLocked(); }
    bool isAntagonistLocked(SRView* view) const override { return SRViewMXModels(view).isAntagonistLocked(); }
    bool allowsChangeForImportedActorAtIndex(SRView* view, int slot) override {
        return SRViewMXModels(view).allowsChangeForImportedActorAtIndex(slot);
    }
    void _restoreImportedActors(SRView* view) override {
        (void)view;
        // The plan names the model files of the series; reading them back comes with the import.
        MXPluginHub* hub = MXPluginHub::isPluginON() ? MXPluginHub::plugin() : nullptr;
        if (hub && !hub->modelsDictionary().isEmpty()) logNotAvailableYet("_restoreImportedActors");
    }
    void deleteImportedActorAtIndex(SRView* view, int slot, bool userDeletion) override {
        SRViewMXModels(view).deleteImportedActorAtIndex(slot, userDeletion);
    }
    bool isMaxillaryUndefined(SRView* view) const override { return SRViewMXModels(view).getIsMaxillaryUndefined(); }
    bool isMaxillary(SRView* view) const override { return SRViewMXModels(view).state().isMaxillary; }
    bool getIsMaxillary(SRView* view) override { return SRViewMXModels(view).getIsMaxillary(); }
    void setIsMaxillary(SRView* view, bool maxillary) override { SRViewMXModels(view).setIsMaxillary(maxillary); }
    void savePluginObjects(SRView* view) override { SRViewMXModels(view).savePluginObjects(); }
    void mx_checkClippedIsoSurface(SRView* view) override {
        (void)view;
        logNotAvailableYet("mx_checkClippedIsoSurface");
    }
};

ModelServices modelServices;
const bool modelServicesRegistered = (MXModelServices::setShared(&modelServices), true);

}  // namespace

SRViewMXModels::SRViewMXModels(SRView* view) : view_(view) { Q_ASSERT(view); }

MXModelsViewState& SRViewMXModels::state() const { return MXSRViewPlanState::forView(view_).feature<MXModelsViewState>(); }

// ---- Jaw -----------------------------------------------------------------------------------------

bool SRViewMXModels::getIsMaxillaryUndefined() const { return state().isMaxillaryUndefined; }

void SRViewMXModels::setIsMaxillaryUndefined(bool undefined) { state().isMaxillaryUndefined = undefined; }

bool SRViewMXModels::getIsMaxillary() {
    if (!platform::Dispatch::isMainThread()) {
        // The state is read here without waiting; the question comes up on the main thread.
        MXSRViewPlanState* planState = MXSRViewPlanState::existingForView(view_);
        MXModelsViewState* s = planState ? planState->existingFeature<MXModelsViewState>() : nullptr;
        const bool current = s ? s->isMaxillary : false;
        if (s && s->isMaxillaryUndefined) {
            QPointer<SRView> view(view_);
            platform::Dispatch::mainAsync([view] {
                if (view) SRViewMXModels(view).getIsMaxillary();
            });
        }
        return current;
    }
    MXModelsViewState& s = state();
    if (s.isMaxillaryUndefined && !s.isAskingJaw) {
        s.isAskingJaw = true;
        QPointer<SRView> view(view_);
        const bool maxillary = _alertSelectIsMaxillary();
        // The view may have gone while the question was up.
        if (!view) return maxillary;
        s.isAskingJaw = false;
        s.isMaxillary = maxillary;
        s.isMaxillaryUndefined = false;
    }
    return s.isMaxillary;
}

bool SRViewMXModels::_alertSelectIsMaxillary() {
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

// ---- Locks -------------------------------------------------------------------------------------

bool SRViewMXModels::isStudyModelLocked() const { return state().studyModelLocked; }
bool SRViewMXModels::isWaxUpLocked() const { return state().waxUpLocked; }
bool SRViewMXModels::isAntagonistLocked() const { return state().antagonistLocked; }
// Locking or unlocking a slot lets its "Model Locked" message come again.
void SRViewMXModels::lockStudyModel(bool lock) {
    state().studyModelLocked = lock;
    SRViewMXAdd::clearLockedModelAlertAtIndex(MXImportedActorStudyModel);
}
void SRViewMXModels::lockWaxUp(bool lock) {
    state().waxUpLocked = lock;
    SRViewMXAdd::clearLockedModelAlertAtIndex(MXImportedActorWaxUp);
}
void SRViewMXModels::lockAntagonist(bool lock) {
    state().antagonistLocked = lock;
    SRViewMXAdd::clearLockedModelAlertAtIndex(MXImportedActorAntagonist);
}

// ---- Slots -------------------------------------------------------------------------------------

bool SRViewMXModels::hasStudyModelActor() const { return importedActorAtIndex(MXImportedActorStudyModel) != nullptr; }
bool SRViewMXModels::hasWaxUpModelActor() const { return importedActorAtIndex(MXImportedActorWaxUp) != nullptr; }
bool SRViewMXModels::hasAntagonistModelActor() const { return importedActorAtIndex(MXImportedActorAntagonist) != nullptr; }
bool SRViewMXModels::hasBiteModelActor() const { return importedActorAtIndex(MXImportedActorBite) != nullptr; }

vtkActor* SRViewMXModels::importedActorAtIndex(int index) const {
    (void)index;
    return nullptr;
}

bool SRViewMXModels::allowsChangeForImportedActorAtIndex(int index) {
    // The guide rests on the working model, or on the wax-up while there is no working model.
    const int guideSlot = hasStudyModelActor() ? MXImportedActorStudyModel : MXImportedActorWaxUp;
    const bool carriesGuide =
        index == guideSlot || (index == MXImportedActorWaxUp && hasStudyModelActor() && isWaxUpLocked());
    MXGuideServices* guides = MXGuideServices::shared();
    const std::shared_ptr<MXDrillGuide> guide = guides ? guides->getDrillGuide(view_) : nullptr;
    if (carriesGuide && guide && guide->point3DPositionArray.size() >= 2) {
        logNotAvailableYet("allowsChangeForImportedActorAtIndex (guide deletion)");
        return false;
    }
    return true;
}

void SRViewMXModels::setICPMode(long icpMode) {
    MXModelsViewState& s = state();
    s.lastIcpMode = s.icpMode;
    s.icpMode = icpMode;
}

long SRViewMXModels::icpMode() const { return state().icpMode; }

// ---- Autosave ----------------------------------------------------------------------------------

void SRViewMXModels::savePluginObjects() {
    if (MXSRViewPlanState::forView(view_).windowIsClosing) return;
    MXModelsViewState& s = state();
    const double now = platform::Dispatch::now();
    if (!s.lastAutoSaveTime) {
        s.lastAutoSaveTime = now;
        return;
    }
    if (now - *s.lastAutoSaveTime <= MXSRViewAutoSaveInterval) return;
    s.lastAutoSaveTime = now;
    platform::Dispatch::globalAsync(
        [] {
            if (MXPluginHub* hub = MXPluginHub::plugin()) hub->archivePluginObjects();
        },
        platform::QueuePriority::High);
}

// ---- Clipping ----------------------------------------------------------------------------------

void SRViewMXModels::mx_deleteClippedIsoSurfaceActors() {
    if (MXPluginHub* hub = MXPluginHub::plugin()) hub->clippingPlanePositionArray().clear();
}

// ---- Not available yet -------------------------------------------------------------------------

void SRViewMXModels::addImportedActorAtIndex(int index, vtkPolyData* polyData, bool resetPosition, const QString& pathName) {
    (void)index;
    (void)polyData;
    (void)resetPosition;
    (void)pathName;
    logNotAvailableYet("addImportedActorAtIndex");
}

void SRViewMXModels::importSTLForImportedActorAtIndex(int index) {
    (void)index;
    logNotAvailableYet("importSTLForImportedActorAtIndex");
}

void SRViewMXModels::deleteImportedActorAtIndex(int index, bool userDeletion) {
    (void)userDeletion;
    // Nothing for an empty slot (every slot, for now).
    if (!importedActorAtIndex(index)) return;
    logNotAvailableYet("deleteImportedActorAtIndex");
}

void SRViewMXModels::rotateImportedActorAtIndex(int index, double yInDegree, double zInDegree) {
    rotateImportedActorAtIndex(index, 0.0, yInDegree, zInDegree);
}

void SRViewMXModels::rotateImportedActorAtIndex(int index, double xInDegree, double yInDegree, double zInDegree) {
    (void)index;
    (void)xInDegree;
    (void)yInDegree;
    (void)zInDegree;
    logNotAvailableYet("rotateImportedActorAtIndex");
}

void SRViewMXModels::exportModelAtIndex(int index) {
    if (!importedActorAtIndex(index)) return;
    logNotAvailableYet("exportModelAtIndex");
}

void SRViewMXModels::studyModelSetOrientation() { logNotAvailableYet("studyModelSetOrientation"); }

void SRViewMXModels::startClippingPlaneAndClip() { logNotAvailableYet("startClippingPlaneAndClip"); }

void SRViewMXModels::mx_exportIsoAsSTL() { logNotAvailableYet("mx_exportIsoAsSTL"); }

void SRViewMXModels::mx_exportAsOBJ() { logNotAvailableYet("mx_exportAsOBJ"); }

void SRViewMXModels::loadMXBoolean() { logNotAvailableYet("loadMXBoolean"); }

}  // namespace mx
