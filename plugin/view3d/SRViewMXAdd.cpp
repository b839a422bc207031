// SRViewMXAdd: the workspace of the 3D window (start, end, view modes) and its queries.
#include "plugin/view3d/SRViewMXAdd.h"

#include <QPointer>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "host/widgets/WaitRendering.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLog.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/view3d/MXModelOutlineCache.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRDisplayWindowController.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAddInternal.h"

namespace mx {

using namespace view3d;

namespace {

// The guide's node count (its picked node positions).
qsizetype nodeCount(const std::shared_ptr<MXDrillGuide>& guide) { return guide ? guide->point3DPositionArray.size() : 0; }

bool hasModel(SRView* view, int slot) {
    MXModelServices* m = models();
    return m && m->importedActorAtIndex(view, slot);
}

}  // namespace

SRViewMXAdd::SRViewMXAdd(SRView* view) : view_(view) { Q_ASSERT(view); }

MXSRViewPlanState& SRViewMXAdd::state() const { return MXSRViewPlanState::forView(view_); }

SRView* SRViewMXAdd::selfForBlock() { return MXSRViewProcessState::shared().selfForBlock.data(); }

// ---- Workspace start -----------------------------------------------------------------------------

void SRViewMXAdd::mx_configure() {
    MXSRViewPlanState& s = state();
    MXSRViewProcessState& process = MXSRViewProcessState::shared();
    // 1. The state of a new workspace (every feature resets its flags: surface volume, undercuts,
    //    guide build, clipping, matching pair, autosave date, antagonist lock).
    s.forEachFeature([](MXSRViewFeatureState& feature) { feature.workspaceWillStart(); });
    s.windowIsClosing = false;
    process.selfForBlock = view_;
    s.actors = std::make_unique<MXSRViewActors>();
    s.mode = MXSRModeNone;
    s.previousDrillGuideMode = 0;
    process.modelOpacity.fill(1.0);
    s.isTrackballInteractorStyleActor = false;
    for (auto& cache : s.modelOutlineCaches) cache = std::make_shared<MXModelOutlineCache>();
    // 2. The mode toolbar item off.
    if (SRController* controller = view_->controller()) SRControllerMXAdd(controller).toolbarSetMXSRMiniToolbarItemStateOff();
    // 3. The default opacities.
    setOpacityPresetDefault();
    // 4. The imported models of the series.
    if (MXModelServices* m = models()) m->_restoreImportedActors(view_);
    // 5. Rulers, 3D teeth, radiographic markers, smile line, teeth-path tool, articulator.
    if (MXAnalysisServices* a = analysis()) a->loadRuler(view_);
    if (MXTeethServices* t = teeth()) t->load3DTooth(view_);
    if (MXGuideServices* g = guides()) g->loadMXGlassBall(view_);
    if (MXAnalysisServices* a = analysis()) a->loadMXSmileLine(view_);
    if (MXTeethServices* t = teeth()) t->_loadMXTeethPointTool(view_);
    if (MXAnalysisServices* a = analysis()) a->loadMXArticulator(view_);
    // 6. The 3D side of the saved plan.
    if (MXPluginHub* h = hub()) h->unarchiveSRViewPluginObjectsForCurrentCurvedPathPosition();
    // 7. The tooth-extraction previews.
    if (MXTeethServices* t = teeth()) t->_loadExtractPreviews(view_);
    // 8, 9. No preset chosen, then the default opacities again.
    s.transparencyPreset = 0;
    setOpacityPresetDefault();
    // 10. The arch curve at its stored opacity.
    _renderCurvedPathActors();
    setCurvedPathActorsOpacity(getCurvedPathActorsOpacity());
    // 11. The plug-in menu.
    if (MXPluginHub* h = hub()) h->configureMenuItems();
    // 13. Announced.
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXSRViewDidOpenNotification),
                                                       static_cast<const void*>(view_));
    // 14. The guide's surface volume, when a model exists and the jaw is known.
    MXModelServices* m = models();
    MXGuideServices* g = guides();
    if (m && g && (hasModel(view_, MXImportedActorStudyModel) || hasModel(view_, MXImportedActorWaxUp)) &&
        g->surfaceVolumeDataType(view_) == 0 && !m->isMaxillaryUndefined(view_)) {
        platform::log(QStringLiteral("Pre Compute Surface VolumeData"));
        g->_computeSurfacesVolumeData(view_);
    }
    // 15. Host 3D points left from earlier work on the series.
    _checkOld3DPoints();
    // 17. The transverse outlines of the models, 3 s later.
    QPointer<SRView> view(view_);
    platform::Dispatch::after(3.0, [view] {
        if (!view) return;
        for (int slot = 0; slot < 4; ++slot) SRViewMXAdd(view)._loadOutlineForModelAtIndex(slot);
    });
}

// ---- Workspace end -------------------------------------------------------------------------------

void SRViewMXAdd::mx_windowWillClose() {
    MXSRViewPlanState& s = state();
    MXModelServices* m = models();
    MXGuideServices* g = guides();
    MXTeethServices* t = teeth();
    MXAnalysisServices* a = analysis();
    // The hub keeps the 3D side of the plan before anything of it is released.
    if (MXPluginHub* h = hub()) h->srViewWillClose();
    // 1. The models are saved.
    if (m) m->_saveImportedActors(view_);
    // 2, 3. Closing: queries answer false, running builds stop at their next check.
    s.windowIsClosing = true;
    if (g) g->cancelBackgroundOperations(view_);
    // 4. "Saving..." while the workspace ends.
    auto wait = std::make_unique<WaitRendering>(LK(QStringLiteral("WAIT_SAVING"), QStringLiteral("Saving...")));
    wait->showWindow(view_->window());
    // 5 to 9. The guide window, the 3D teeth, the display panel, the clipping window.
    if (g) g->closeDrillGuideWindow(view_);
    if (t) t->closeAndRelease3DTooth(view_);
    if (s.displayWindowController) {
        s.displayWindowController->setShouldRelease(true);
        platform::log(QStringLiteral("Ask displayWindowController release"));
        s.displayWindowController->close();
        s.displayWindowController.reset();
    }
    if (m) m->closeClipPlaneWindow(view_);
    // 10 to 12. The models once more, every planning actor, models 0 to 3 (not asked).
    if (m) m->_saveImportedActors(view_);
    mx_deleteAllActors();
    if (m)
        for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot) m->deleteImportedActorAtIndex(view_, slot, false);
    // 13. No open view; the view's camera style again.
    if (MXSRViewProcessState::shared().selfForBlock == view_) MXSRViewProcessState::shared().selfForBlock = nullptr;
    if (s.isTrackballInteractorStyleActor) {
        if (vtkRenderWindowInteractor* interactor = view_->getInteractor())
            if (s.hostInteractorStyle) interactor->SetInteractorStyle(s.hostInteractorStyle);
    }
    s.isTrackballInteractorStyleActor = false;
    s.aKeyDidDown = false;
    // 14, 15. The guide and the clipping actors.
    if (g) g->releaseDrillGuide(view_);
    if (m) m->_deleteClippingActors(view_);
    // 17. Rulers, teeth-path tool, smile line, markers.
    if (a) a->closeAndReleaseRuler(view_);
    if (t) t->closeAndReleaseMXTeethPointTool(view_);
    if (a) a->closeAndReleaseMXSmileLine(view_);
    if (g) g->closeAndReleaseMXGlassBall(view_);
    // 18 to 22. Matching landmarks, window and target; the built guide mesh; the surface volume.
    if (m) m->removeAllICP3DPoints(view_);
    if (m) m->closeICPWindow(view_);
    if (m) m->_deleteICPTarget(view_);
    if (g) g->releaseDrillGuidePolyData(view_);
    if (g) g->_deleteSurfacesVolumeData(view_);
    // 23. The registry, the selected implant, the tooth export.
    s.actors.reset();
    s.selectedImplantKey.clear();
    // The outline caches go with the view (a running build finishes on its own copy).
    for (auto& cache : s.modelOutlineCaches) {
        if (cache) cache->cancel();
        cache.reset();
    }
    if (t) t->releaseToothExport(view_);
    // 24 to 26.
    wait->close();
    wait.reset();
    if (MXPluginHub* h = hub()) h->configureMenuItems();
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXSRViewDidCloseNotification),
                                                       static_cast<const void*>(view_));
}

// ---- Modes ----------------------------------------------------------------------------------------

void SRViewMXAdd::mx_setMode(long m) {
    MXSRViewPlanState& s = state();
    MXModelServices* models_ = models();
    MXGuideServices* guides_ = guides();
    const long icpMode = models_ ? models_->icpMode(view_) : 0;
    const long lastIcpMode = models_ ? models_->lastIcpMode(view_) : 4;
    // 1. The same mode while the matching pair was stored again unchanged.
    if (m == s.mode && lastIcpMode == icpMode) {
        platform::log(QStringLiteral("Set same MXSRMode"));
        return;
    }
    // 2 to 5.
    if (models_) {
        models_->closeBooleanWindow(view_);
        models_->setLastIcpMode(view_, 4);
        models_->savePluginObjects(view_);
    }
    if (vtkCamera* camera = view_->aCamera()) camera->OrthogonalizeViewUp();
    // 6. The tooth-supported guide needs a model.
    if (m == MXSRModeToothSupportedDrillGuide && !hasModel(view_, MXImportedActorStudyModel) && !hasModel(view_, MXImportedActorWaxUp)) {
        _alertNoImportedObject(MXImportedActorStudyModel);
        return;
    }
    // 7. Matching pair 0 dropped the guide's surface volume.
    if (s.mode == MXSRModeICP && icpMode == 0 && guides_) guides_->_computeSurfacesVolumeData(view_);
    // 8. Between the two guide types, a guide of two or more nodes goes only after a "Yes".
    std::shared_ptr<MXDrillGuide> guide = guides_ ? guides_->getDrillGuide(view_) : nullptr;
    if (guide && nodeCount(guide) > 1 &&
        ((s.mode == MXSRModeBoneSupportedDrillGuide && m == MXSRModeToothSupportedDrillGuide && guide->type == MXDrillGuideTypeBoneSupported) ||
         (s.mode == MXSRModeToothSupportedDrillGuide && m == MXSRModeBoneSupportedDrillGuide && guide->type == MXDrillGuideTypeToothSupported))) {
        if (!_alertDrillGuideDeletion()) return;
        guides_->deleteDrillGuideActors(view_);
    }
    // 9. A running guide build stops.
    if (guides_ && guides_->isDrillGuideBackgroundOperation(view_)) guides_->_cancelDrillGuideOperation(view_);
    // 10, 11.
    s.mode = m;
    if (guide && nodeCount(guide) < 2) {
        guides_->deleteDrillGuideLiteActors(view_);
        guide->type = MXDrillGuideTypeUndefined;
    }
    // 12.
    switch (m) {
    case MXSRModeNone:
        if (models_) models_->_deleteICPTarget(view_);
        if (SRController* controller = view_->controller()) SRControllerMXAdd(controller).toolbarSetMXSRMiniToolbarItemStateOff();
        break;
    case MXSRModeToothSupportedDrillGuide: enterToothSupportedDrillGuideMode(); break;
    case MXSRModeBoneSupportedDrillGuide: enterBoneSupportedDrillGuideMode(); break;
    case MXSRModeICP: enterICPMode(); break;
    default: break;
    }
}

void SRViewMXAdd::enterToothSupportedDrillGuideMode() {
    MXSRViewPlanState& s = state();
    MXGuideServices* g = guides();
    _forceCloseWindowICP();
    if (g && g->hasDrillGuideWindow(view_) && g->drillGuideWindowType(view_) == MXDrillGuideTypeBoneSupported)
        _forceCloseWindowDrillGuide();
    if (!hasModel(view_, MXImportedActorStudyModel) && !hasModel(view_, MXImportedActorWaxUp)) {
        _alertNoImportedObject();
        mx_setMode(MXSRModeNone);
        return;
    }
    if (MXModelServices* m = models()) m->getIsMaxillary(view_);
    std::shared_ptr<MXDrillGuide> guide = g ? g->getDrillGuide(view_) : nullptr;
    if (!guide && g) guide = g->createDrillGuide(view_);
    if (guide && guide->type == MXDrillGuideTypeBoneSupported && nodeCount(guide) > 1) {
        if (!_alertDrillGuideDeletion()) {
            mx_setMode(MXSRModeNone);
            return;
        }
        g->deleteDrillGuideActors(view_);
    }
    if (s.previousDrillGuideMode == MXSRModeBoneSupportedDrillGuide && g) g->removeNoUndercutsActor(view_);
    s.previousDrillGuideMode = MXSRModeToothSupportedDrillGuide;
    if (guide) guide->type = MXDrillGuideTypeToothSupported;
    if (g) g->showDrillGuideWindow(view_);
    if (g) g->updateDrillGuideWindowController(view_);
    if (g) g->selectDrillGuideNode(view_);
    _saveCurrentActorsOpacity();
    Opacity::applyPreset(view_, 4);
    if (!g || g->booleanOperationOnUndercuts(view_)) mx_hideOutlineRect();
    keyAKeyUp();
    if (indexOfImportedActorForDrillGuide() == MXImportedActorWaxUp) _alertImportedActor2IsTargetForDrillGuide();
    _prepareSurfaceVolumeDataForDrillGuideType(MXDrillGuideTypeToothSupported);
    if (guide && guide->renderMode == 1 && g) g->generateDrillGuideForPreview(view_, true);
}

void SRViewMXAdd::enterBoneSupportedDrillGuideMode() {
    MXSRViewPlanState& s = state();
    MXGuideServices* g = guides();
    _forceCloseWindowICP();
    if (g && g->hasDrillGuideWindow(view_) && g->drillGuideWindowType(view_) == MXDrillGuideTypeToothSupported)
        _forceCloseWindowDrillGuide();
    if (!view_->iso(0)) {
        _alertNoIso0();
        mx_setMode(MXSRModeNone);
        return;
    }
    if (!s.actors || s.actors->implantActorDic.isEmpty()) {
        _alertNoImplant();
        mx_setMode(MXSRModeNone);
        return;
    }
    std::shared_ptr<MXDrillGuide> guide = g ? g->getDrillGuide(view_) : nullptr;
    if (!guide && g) guide = g->createDrillGuide(view_);
    if (guide && guide->type == MXDrillGuideTypeToothSupported && nodeCount(guide) > 1) {
        if (!_alertDrillGuideDeletion()) {
            mx_setMode(MXSRModeNone);
            return;
        }
        g->deleteDrillGuideActors(view_);
    }
    if (s.previousDrillGuideMode == MXSRModeToothSupportedDrillGuide && g) g->removeNoUndercutsActor(view_);
    s.previousDrillGuideMode = MXSRModeBoneSupportedDrillGuide;
    // The first surface must show bone: a level from 0 to 700.
    SRController* controller = view_->controller();
    const float level = controller ? controller->firstSurface() : 0.0f;
    if (level < 0.0f || level > 700.0f) {
        platform::AlertSpec spec;
        spec.messageText = L(QStringLiteral("First Surface Pixel Value Warning"));
        spec.informativeText = L(QStringLiteral("The First Surface Pixel Value is not valid for Bone-supported Drill Guide Design. Please "
                                                "set a Pixel Value between 0 and 700 or use the Bone Surface Preset."));
        spec.buttons = QStringList{L(QStringLiteral("Switch to Bone Surface Preset")), LK(QStringLiteral("CANCEL"), QStringLiteral("Cancel"))};
        if (platform::Alert::runModal(spec).response == platform::AlertFirstButton && controller)
            SRControllerMXAdd(controller).surfacePresetBone();
        mx_setMode(MXSRModeNone);
        return;
    }
    if (g) g->setBooleanOperationOnUndercuts(view_, true);
    if (guide) guide->type = MXDrillGuideTypeBoneSupported;
    if (g) g->showDrillGuideWindow(view_);
    if (g) g->updateDrillGuideWindowController(view_);
    if (g) g->selectDrillGuideNode(view_);
    // The bone shows, the teeth do not.
    setISO1SurfaceOpacity(0.0);
    setClippedISO1SurfaceOpacity(0.0);
    const bool clipped = mx_isClippedIso0();
    setISOSurfaceOpacity(clipped ? 0.0 : 1.0);
    setClippedISOSurfaceOpacity(clipped ? 1.0 : 0.0);
    _saveCurrentActorsOpacity();
    Opacity::applyPreset(view_, 5);
    if (!g || g->booleanOperationOnUndercuts(view_)) mx_hideOutlineRect();
    _prepareSurfaceVolumeDataForDrillGuideType(MXDrillGuideTypeBoneSupported);
}

void SRViewMXAdd::enterICPMode() {
    MXModelServices* m = models();
    _forceCloseWindows();
    if (!hasModel(view_, MXImportedActorStudyModel) && !hasModel(view_, MXImportedActorWaxUp)) {
        _alertNoImportedObject();
        mx_setMode(MXSRModeNone);
        return;
    }
    const long icpMode = m ? m->icpMode(view_) : 0;
    // Each missing model names its slot and ends in mode 0.
    auto require = [this](int slot) {
        if (hasModel(view_, slot)) return true;
        _alertNoImportedObject(slot);
        mx_setMode(MXSRModeNone);
        return false;
    };
    switch (icpMode) {
    case 1:
        if (!require(MXImportedActorStudyModel) || !require(MXImportedActorWaxUp)) return;
        break;
    case 2:
        if (!require(indexOfImportedActorForDrillGuide()) || !require(MXImportedActorBite)) return;
        break;
    case 3:
        if (!require(MXImportedActorAntagonist) || !require(MXImportedActorBite)) return;
        break;
    case 0: {
        vtkActor* second = view_->iso(1);
        if (!second) {
            _alertNoIso1();
            mx_setMode(MXSRModeNone);
            return;
        }
        // Matching the CT surface needs the working model: with only a wax-up the mode is refused
        // with the alert that names the missing model.
        if (!require(MXImportedActorStudyModel)) return;
        SRController* controller = view_->controller();
        if (controller && controller->secondSurface() < 900.0f) {
            platform::AlertSpec spec;
            spec.messageText = L(QStringLiteral("Low Second Surface Pixel Value"));
            spec.informativeText = L(QStringLiteral(
                "The Second Surface Pixel Value is under 900. Matching Process works better with higher values. You can set the "
                "Second Surface Pixel Value in the Surface Settings or use the Bone and Teeth Surface Preset."));
            spec.buttons = QStringList{L(QStringLiteral("Switch to Bone and Teeth Surface Preset")), L(QStringLiteral("Ignore"))};
            if (platform::Alert::runModal(spec).response == platform::AlertFirstButton) {
                mx_setMode(MXSRModeNone);
                SRControllerMXAdd(controller).surfacePresetDefault();
                return;
            }
        }
        // The target: the second iso-surface in world coordinates.
        if (m) {
            m->_deleteICPTarget(view_);
            auto* mapper = vtkPolyDataMapper::SafeDownCast(second->GetMapper());
            vtkPolyData* mesh = mapper ? vtkPolyData::SafeDownCast(mapper->GetInput()) : nullptr;
            if (mesh) {
                auto copy = vtkSmartPointer<vtkPolyData>::New();
                copy->DeepCopy(mesh);
                auto transform = vtkSmartPointer<vtkTransform>::New();
                transform->SetMatrix(second->GetMatrix());
                auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
                filter->SetInputData(copy);
                filter->SetTransform(transform);
                filter->Update();
                auto target = vtkSmartPointer<vtkPolyData>::New();
                target->DeepCopy(filter->GetOutput());
                m->setICPIsoTarget(view_, target);
            }
        }
        if (MXGuideServices* g = guides()) g->_deleteSurfacesVolumeData(view_);
        break;
    }
    default: break;
    }
    _saveCurrentActorsOpacity();
    setOpacityPresetForICPMode(icpMode);
    if (m) m->showICPWindow(view_);
    if (MXPluginHub* h = hub()) h->displayTransverseViewICPModelUniqueOutline();
    if (SRController* controller = view_->controller()) SRControllerMXAdd(controller).mx_selectToolsMatrixCellWithTag(SRTool3DPoint);
    shouldUpdateDisplayWindowController();
    keyAKeyUp();
}

long SRViewMXAdd::mx_getMode() const { return state().mode; }

void SRViewMXAdd::drillGuideControllerDidCloseForced(bool forced) {
    if (SRController* controller = view_->controller()) SRControllerMXAdd(controller).mx_selectToolsMatrixCellWithTag(SRTool3DRotate);
    if (MXGuideServices* g = guides()) g->removeInsertionGridActor(view_);
    if (!forced) mx_setMode(MXSRModeNone);
    loadPreviousActorsOpacity();
    mx_showOutlineRect();
    if (MXGuideServices* g = guides()) g->unselectAllDrillGuideNodeOutlines(view_);
    if (MXGuideServices* g = guides()) g->unselectAllDrillSleeveOutlines(view_);
}

void SRViewMXAdd::_forceCloseWindows() {
    _forceCloseWindowICP();
    _forceCloseWindowDrillGuide();
}

void SRViewMXAdd::_forceCloseWindowICP() {
    MXModelServices* m = models();
    if (!m) return;
    m->_deleteICPTarget(view_);
    if (m->isICPWindowVisible(view_)) m->forcedCloseICPWindow(view_);
}

void SRViewMXAdd::_forceCloseWindowDrillGuide() {
    MXGuideServices* g = guides();
    if (g && g->isDrillGuideWindowVisible(view_)) g->forcedCloseDrillGuideWindow(view_);
}

void SRViewMXAdd::_prepareSurfaceVolumeDataForDrillGuideType(long type) {
    MXGuideServices* g = guides();
    if (!g || (type != MXDrillGuideTypeToothSupported && type != MXDrillGuideTypeBoneSupported)) return;
    const long other = type == MXDrillGuideTypeToothSupported ? MXDrillGuideTypeBoneSupported : MXDrillGuideTypeToothSupported;
    const long existing = g->surfaceVolumeDataType(view_);
    if (existing != 0 && existing != type) g->_deleteSurfacesVolumeData(view_);
    if (g->surfaceVolumeDataType(view_) != 0) return;
    if (g->surfaceVolumeComputationType(view_) == other) g->_deleteSurfacesVolumeData(view_);
    if (type == MXDrillGuideTypeToothSupported) g->_computeSurfacesVolumeData(view_);
}

void SRViewMXAdd::_checkOld3DPoints() {
    if (view_->point3DActorArray().isEmpty()) return;
    platform::AlertSpec spec;
    spec.messageText = L(QStringLiteral("3D Points Found"));
    spec.informativeText = L(QStringLiteral("Do you want to delete all the 3D Points in this Series?"));
    spec.buttons = QStringList{LK(QStringLiteral("YES"), QStringLiteral("Yes")), LK(QStringLiteral("NO"), QStringLiteral("No"))};
    if (platform::Alert::runModal(spec).response == platform::AlertFirstButton) removeAll3DPoints();
}

void SRViewMXAdd::shouldUpdateDisplayWindowController() {
    const MXSRViewPlanState& s = state();
    if (s.displayWindowController && !s.windowIsClosing) s.displayWindowController->reloadTable();
}

void SRViewMXAdd::point3DToolDidRestoreWithObject(MX3DPointTool* tool) {
    if (MXAnalysisServices* a = analysis()) a->shouldRestoreSmileLineFromObject(view_, tool);
    if (MXTeethServices* t = teeth()) t->shouldRestoreTeethPathFromObject(view_, tool);
}

// ---- Queries ----------------------------------------------------------------------------------------

bool SRViewMXAdd::mx_isClippedIso0() const {
    MXModelServices* m = models();
    return m && m->clippedIsoSurfaceActor(view_, 0);
}

bool SRViewMXAdd::mx_isClippedIso1() const {
    MXModelServices* m = models();
    return m && m->clippedIsoSurfaceActor(view_, 1);
}

bool SRViewMXAdd::mx_isIso0() const { return view_->iso(0) != nullptr; }

bool SRViewMXAdd::mx_isIso1() const { return view_->iso(1) != nullptr; }

bool SRViewMXAdd::mx_isImplants() const {
    const MXSRViewPlanState& s = state();
    return !s.windowIsClosing && s.actors && !s.actors->implantActorDic.isEmpty();
}

bool SRViewMXAdd::mx_isDrillGuide() const {
    const MXSRViewPlanState& s = state();
    if (s.windowIsClosing) return false;
    MXGuideServices* g = guides();
    const std::shared_ptr<MXDrillGuide> guide = g ? g->getDrillGuide(view_) : nullptr;
    if (!guide) return false;
    return nodeCount(guide) > 1 || (s.actors && s.actors->actorDictionary.contains(QString::fromLatin1(MXSRDrillGuideActor)));
}

bool SRViewMXAdd::mx_isDrillGuide3DPoints() const {
    MXGuideServices* g = guides();
    const std::shared_ptr<MXDrillGuide> guide = g ? g->getDrillGuide(view_) : nullptr;
    return nodeCount(guide) >= 1;
}

bool SRViewMXAdd::mx_isNerves() const {
    const MXSRViewPlanState& s = state();
    return !s.windowIsClosing && s.actors &&
           (s.actors->actorDictionary.contains(QString::fromLatin1(MXSRRightNerveActor)) ||
            s.actors->actorDictionary.contains(QString::fromLatin1(MXSRLeftNerveActor)));
}

bool SRViewMXAdd::mx_isUndercutsModel() const {
    const MXSRViewPlanState& s = state();
    return !s.windowIsClosing && s.actors && s.actors->actorDictionary.contains(QString::fromLatin1(MXSRUndercutsActor));
}

bool SRViewMXAdd::mx_isTeeth() const {
    MXTeethServices* t = teeth();
    return t && t->hasToothActors(view_);
}

int SRViewMXAdd::indexOfImportedActorForDrillGuide() const {
    return hasModel(view_, MXImportedActorStudyModel) ? MXImportedActorStudyModel : MXImportedActorWaxUp;
}

vtkActor* SRViewMXAdd::_importedActorForICP() const {
    MXModelServices* m = models();
    if (!m) return nullptr;
    switch (m->icpMode(view_)) {
    case 0:
        if (vtkActor* study = m->importedActorAtIndex(view_, MXImportedActorStudyModel)) return study;
        return m->importedActorAtIndex(view_, MXImportedActorWaxUp);
    case 1: return m->importedActorAtIndex(view_, MXImportedActorWaxUp);
    case 2: return m->importedActorAtIndex(view_, MXImportedActorBite);
    case 3: return m->importedActorAtIndex(view_, MXImportedActorAntagonist);
    default: return nullptr;
    }
}

}  // namespace mx
