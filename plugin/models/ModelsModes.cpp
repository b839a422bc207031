/*
 * Supplies what the models do when the 3D view changes mode, as plain functions handed to
 * view3d::Modes while the program loads. Leaving a mode closes the boolean window and saves the
 * plan; entering plain viewing drops the matching target; entering matching checks that the chosen
 * pair is complete and then sets up the view and opens the matching window. The pair comes from
 * icpMode in the view's models state, where lastIcpMode and the surface target are kept too. A
 * matching entry that cannot go on sends the view back to MXSRModeNone and must return at once.
 */
#include "plugin/models/ModelsModes.h"

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkSmartPointer.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "platform/Alerts.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/MatchingWindow.h"
#include "plugin/models/ModelsAlerts.h"
#include "plugin/models/ModelsAutosave.h"
#include "plugin/models/ModelsBooleans.h"
#include "plugin/models/SRViewMXMatching.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXRun.h"
#include "plugin/view3d/Alerts.h"
#include "plugin/view3d/MXSRModes.h"
#include "plugin/view3d/OpacityPresets.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/view3d/Input.h"

namespace mx::models {

namespace {

using view3d::StepAnswer;

QString L(const QString& english) { return MXLocalization::localizedString(english); }

bool hasModel(SRView* view, int slot) { return SRViewMXModels(view).importedActorAtIndex(slot) != nullptr; }

// 1. A request for the current mode changes nothing while the matching pair was stored again
//    unchanged.
bool matchingPairUnchanged(SRView* view) {
    const MXModelsViewState& s = SRViewMXModels(view).state();
    return s.lastIcpMode == s.icpMode;
}

// 2 to 4. The boolean window closes, the pair counts as unchanged from now on, the plan is saved.
StepAnswer leaveModels(SRView* view, long, long) {
    Booleans(view).closeBooleanWindow();
    // 4 is none of the pairs 0 to 3 handled by enterMatching, so matchingPairUnchanged answers
    // false for those pairs until lastIcpMode is written again.
    SRViewMXModels(view).state().lastIcpMode = 4;
    Autosave(view).savePluginObjects();
    return StepAnswer::Continue;
}

// Mode 0: no matching target, the mode toolbar item off.
void enterPlainViewing(SRView* view) {
    SRViewMXMatching(view).deleteICPTarget();
    if (SRController* controller = view->controller()) SRControllerMXAdd(controller).toolbarSetMXSRMiniToolbarItemStateOff();
}

// The target of matching pair 0: the second iso-surface in world coordinates.
void storeSurfaceTarget(SRView* view, vtkActor* second) {
    // The old target goes first, so that a surface without a mesh leaves no target instead of a
    // stale one.
    SRViewMXMatching(view).deleteICPTarget();
    auto* mapper = vtkPolyDataMapper::SafeDownCast(second->GetMapper());
    vtkPolyData* mesh = mapper ? vtkPolyData::SafeDownCast(mapper->GetInput()) : nullptr;
    if (!mesh) return;
    auto copy = vtkSmartPointer<vtkPolyData>::New();
    // The filter works on a copy, which keeps the target apart from the surface's own pipeline.
    copy->DeepCopy(mesh);
    auto transform = vtkSmartPointer<vtkTransform>::New();
    // The actor's matrix takes the mesh from its own coordinates to world coordinates, so the
    // target stays right without the actor.
    transform->SetMatrix(second->GetMatrix());
    auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    filter->SetInputData(copy);
    filter->SetTransform(transform);
    filter->Update();
    auto target = vtkSmartPointer<vtkPolyData>::New();
    // Copied out of the filter, whose output object belongs to the filter and would be rewritten
    // by another update.
    target->DeepCopy(filter->GetOutput());
    SRViewMXModels(view).state().icpIsoTarget = target;
}

// Mode 3: the models of the matching pair, the pair's preset, the matching window.
void enterMatching(SRView* view) {
    SRViewMXAdd add(view);
    // The matching window and the guide window close.
    Modes::forceCloseMatchingWindow(view);
    if (MXGuideServices* g = MXGuideServices::shared())
        if (g->isDrillGuideWindowVisible(view)) g->forcedCloseDrillGuideWindow(view);
    // This holds for every pair, even pair 3, which matches antagonist and bite: without a working
    // model or wax-up the mode is refused before the pair is looked at.
    if (!hasModel(view, MXImportedActorStudyModel) && !hasModel(view, MXImportedActorWaxUp)) {
        Alerts::noImportedObject();
        add.mx_setMode(MXSRModeNone);
        return;
    }
    const long icpMode = SRViewMXModels(view).icpMode();
    // Each missing model names its slot and ends in mode 0.
    auto require = [&add, view](int slot) {
        if (hasModel(view, slot)) return true;
        Alerts::noImportedObject(slot);
        add.mx_setMode(MXSRModeNone);
        return false;
    };
    switch (icpMode) {
    case 1:
        if (!require(MXImportedActorStudyModel) || !require(MXImportedActorWaxUp)) return;
        break;
    case 2:
        // The check above guarantees a working model or a wax-up, and guideModelSlot picks
        // whichever is there, so in practice only a missing bite can refuse pair 2.
        if (!require(Modes::guideModelSlot(view)) || !require(MXImportedActorBite)) return;
        break;
    case 3:
        if (!require(MXImportedActorAntagonist) || !require(MXImportedActorBite)) return;
        break;
    case 0: {
        // Surfaces count from 0, so index 1 is the second one.
        vtkActor* second = view->iso(1);
        if (!second) {
            view3d::Alerts::alertNoIso1();
            add.mx_setMode(MXSRModeNone);
            return;
        }
        // Matching the CT surface needs the working model: with only a wax-up the mode is refused
        // with the alert that names the missing model.
        if (!require(MXImportedActorStudyModel)) return;
        SRController* controller = view->controller();
        // A value of 899 brings the question up, 900 does not. Without a controller the value is
        // unknown and matching goes on unasked.
        if (controller && controller->secondSurface() < 900.0f) {
            platform::AlertSpec spec;
            spec.messageText = L(QStringLiteral("Low Second Surface Pixel Value"));
            spec.informativeText = L(QStringLiteral(
                "The Second Surface Pixel Value is under 900. Matching Process works better with higher values. You can set the "
                "Second Surface Pixel Value in the Surface Settings or use the Bone and Teeth Surface Preset."));
            spec.buttons = QStringList{L(QStringLiteral("Switch to Bone and Teeth Surface Preset")), L(QStringLiteral("Ignore"))};
            if (platform::Alert::runModal(spec).response == platform::AlertFirstButton) {
                // The mode is left before the preset is applied, and the return keeps the window
                // closed: the user has to enter matching again afterwards. Ignore carries on with
                // the present surface.
                add.mx_setMode(MXSRModeNone);
                SRControllerMXAdd(controller).surfacePresetDefault();
                return;
            }
        }
        // Done only after the last point where pair 0 can be refused, so a refusal never leaves a
        // target behind. The other pairs have none, since forceCloseMatchingWindow deleted it on
        // entry.
        storeSurfaceTarget(view, second);
        if (MXGuideServices* g = MXGuideServices::shared()) g->deleteSurfacesVolumeData(view);
        break;
    }
    default: break;
    }
    // The present opacities must be saved before the pair's preset overwrites them.
    view3d::OpacityPresets(view).saveCurrentActorsOpacity();
    view3d::OpacityPresets(view).setOpacityPresetForICPMode(icpMode);
    MatchingWindow(view).show();
    if (MXPluginHub* h = MXRun::running()) MXCprServices::shared()->displayTransverseViewICPModelUniqueOutline(*h);
    if (SRController* controller = view->controller()) SRControllerMXAdd(controller).mx_selectToolsMatrixCellWithTag(SRTool3DPoint);
    add.shouldUpdateDisplayWindowController();
    view3d::Input(view).keyAKeyUp();
}

// Inside this function Modes means view3d::Modes, which hides the models::Modes used elsewhere
// here. The check, the leaving step and the two entries are plain functions that receive the view
// on each call, so nothing is bound to one view.
void registerModes() {
    using view3d::Modes;
    Modes::setSameModeCheck(matchingPairUnchanged);
    Modes::addSwitchStep(2, QStringLiteral("models left"), leaveModels);
    Modes::setEntry(MXSRModeNone, enterPlainViewing);
    Modes::setEntry(MXSRModeICP, enterMatching);
}

// The comma expression exists for its side effect: initializing this constant runs registerModes
// at load time, with no call from elsewhere. C++ fixes no order between the static objects of
// different source files, so view3d::Modes must accept registrations before its own file's statics
// are necessarily set up.
const bool registered = (registerModes(), true);

}  // namespace

// The target is deleted even when no window is visible, so callers can rely on it being gone
// either way.
void Modes::forceCloseMatchingWindow(SRView* view) {
    SRViewMXMatching(view).deleteICPTarget();
    MatchingWindow window(view);
    if (window.isVisible()) window.forcedClose();
}

// The working model wins when both are present. With neither, the wax-up's slot is still returned,
// so the result is a slot to look in and not proof that it holds a model.
int Modes::guideModelSlot(SRView* view) {
    return hasModel(view, MXImportedActorStudyModel) ? MXImportedActorStudyModel : MXImportedActorWaxUp;
}

}  // namespace mx::models
