// The commands of the application menu whose target is the principal class. Almost all forward one
// request to the 3D view's features; what they add is the guard in front (most need the 3D window
// and ask to open it), the fixed arguments (model slots, angles, tool tags, matching pairs) and the
// toggling of the lock items. No command registers an undo step, archives the plan or posts a
// notification itself; the services called do so where they must.
#include <QAction>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "plugin/core/MXAlert.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLog.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/hub/MaxillonPluginFilterInternal.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

namespace {

// Tool tags of the 3D window's tool matrix.
constexpr int kRulerToolTag = 100;
// Selected by _drillGuide through the tool matrix, in the same way as the ruler tags; the number
// has to match the tag of the cell in that matrix.
constexpr int kGuideDesignToolTag = 102;
// A separate cell from kRulerToolTag, and _loadOrthoRuler only selects it, without opening a ruler
// first as _loadRuler does.
constexpr int kOrthoRulerToolTag = 107;
// The 3D view's matching mode.
constexpr long kMatchingMode = 3;

}  // namespace

// The guard in front of the commands that work on the 3D view. True means that both the controller
// and its view exist, so a caller may use srController_->view() directly afterwards. A controller
// without a view counts as no window. The test and the use belong in the same call, because the
// answer is not stored anywhere.
bool MaxillonPluginFilter::menuCommandHas3DWindow() {
    if (srController_ && srController_->view()) return true;
    // The command is not carried out, also when the user opens the 3D window now.
    _alertSRControllerShouldOpen();
    // False is returned whatever the user answers, so a caller has to return at once and the user
    // chooses the command again when the window is open.
    return false;
}

// ---- 3D surface and scene -------------------------------------------------------------------------

void MaxillonPluginFilter::_changeSRSettings() {
    // The question about the 3D window still comes first, so without a window the user sees that
    // question and nothing is logged.
    if (!menuCommandHas3DWindow()) return;
    // The host's 3D window has no surface settings window to open.
    logNotAvailableYet("ChangeSettings");
}

// Like most commands here, this builds a short-lived helper around the view and calls one method
// on it. The helper is a temporary that is gone at the end of the statement, so anything that must
// last cannot be kept in the helper object itself.
void MaxillonPluginFilter::_clipIsoSurface() {
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).startClippingPlaneAndClip();
}

void MaxillonPluginFilter::_deleteClippedIsoSurface() {
    // Acts on the clipped surface actors only through the models helper; the imported model slots
    // have their own delete commands below.
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).mx_deleteClippedIsoSurfaceActors();
}

// The presets need the 3D window but never ask for it.
void MaxillonPluginFilter::_srDefaultSurfacePreset() {
    // Only the controller is tested here, not its view, because the preset is asked of the
    // controller. Without a controller the command silently does nothing, unlike the commands that
    // go through menuCommandHas3DWindow.
    if (srController_) SRControllerMXAdd(srController_.data()).surfacePresetDefault();
}
void MaxillonPluginFilter::_srBoneSurfacePreset() {
    if (srController_) SRControllerMXAdd(srController_.data()).surfacePresetBone();
}
void MaxillonPluginFilter::_srArtifactSurfacePreset() {
    if (srController_) SRControllerMXAdd(srController_.data()).surfacePresetArtifacts();
}
void MaxillonPluginFilter::_srDuplicateSurfacePreset() {
    if (srController_) SRControllerMXAdd(srController_.data()).surfacePresetDuplicate();
}

void MaxillonPluginFilter::_showOpacityPanel() {
    // The panel is asked of SRViewMXAdd, which also answers for the opacity of a model slot when
    // the hub draws the transverse outlines.
    if (menuCommandHas3DWindow()) SRViewMXAdd(srController_->view()).showOpacityPanel();
}

void MaxillonPluginFilter::_exportIsoAsSTL() {
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).mx_exportIsoAsSTL();
}

void MaxillonPluginFilter::_exportAsOBJ() {
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).mx_exportAsOBJ();
}

void MaxillonPluginFilter::_removeAll3DPoints() {
    if (menuCommandHas3DWindow()) SRViewMXAdd(srController_->view()).removeAll3DPoints();
}

// ---- Model slots ------------------------------------------------------------------------------------

void MaxillonPluginFilter::_importSTL0() {
    // The three import commands differ only in the slot constant. The digit in the method name is
    // the menu's numbering; the constant decides which model is loaded, so a change of slot has to
    // be made in the import, delete, rotate and export commands together.
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).importSTLForImportedActorAtIndex(MXImportedActorStudyModel);
}
void MaxillonPluginFilter::_importSTL1() {
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).importSTLForImportedActorAtIndex(MXImportedActorWaxUp);
}
void MaxillonPluginFilter::_importSTL2() {
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).importSTLForImportedActorAtIndex(MXImportedActorAntagonist);
}

void MaxillonPluginFilter::_importBiteModel() {
    // The window is checked before the curve, so without a 3D window the user gets the question
    // about the window and the curve is not looked at.
    if (!menuCommandHas3DWindow()) return;
    // The occlusion registration is placed on the plane of the arch curve.
    if (!isCurvedPathAPlaneCurve()) return;
    // Reached only with a 3D window and a plane curve; from here the import runs like that of the
    // other slots.
    SRViewMXModels(srController_->view()).importSTLForImportedActorAtIndex(MXImportedActorBite);
}

void MaxillonPluginFilter::_deleteImportedActor0() {
    // The four delete commands pass the same second argument and differ only in the slot, the bite
    // included.
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).deleteImportedActorAtIndex(MXImportedActorStudyModel, true);
}
void MaxillonPluginFilter::_deleteImportedActor1() {
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).deleteImportedActorAtIndex(MXImportedActorWaxUp, true);
}
void MaxillonPluginFilter::_deleteImportedActor2() {
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).deleteImportedActorAtIndex(MXImportedActorAntagonist, true);
}
void MaxillonPluginFilter::_deleteBite() {
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).deleteImportedActorAtIndex(MXImportedActorBite, true);
}

// Flip vertically: half a turn about Y; flip horizontally: half a turn about Z.
void MaxillonPluginFilter::_rotateYImportedObject0() {
    // Angles are in degrees. In this form with two angles the first is the turn about Y and the
    // second the turn about Z, so 180.0, 0.0 flips vertically and 0.0, 180.0 flips horizontally.
    // Two calls of the same command add up to a full turn, 180 + 180 = 360, which brings the model
    // back to where it was.
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).rotateImportedActorAtIndex(MXImportedActorStudyModel, 180.0, 0.0);
}
void MaxillonPluginFilter::_rotateYImportedObject1() {
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).rotateImportedActorAtIndex(MXImportedActorWaxUp, 180.0, 0.0);
}
void MaxillonPluginFilter::_rotateYImportedObject2() {
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).rotateImportedActorAtIndex(MXImportedActorAntagonist, 180.0, 0.0);
}
// The same call as in the Y commands with the two angles exchanged; the slot constants follow the
// same order of study model, wax-up and antagonist.
void MaxillonPluginFilter::_rotateZImportedObject0() {
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).rotateImportedActorAtIndex(MXImportedActorStudyModel, 0.0, 180.0);
}
void MaxillonPluginFilter::_rotateZImportedObject1() {
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).rotateImportedActorAtIndex(MXImportedActorWaxUp, 0.0, 180.0);
}
void MaxillonPluginFilter::_rotateZImportedObject2() {
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).rotateImportedActorAtIndex(MXImportedActorAntagonist, 0.0, 180.0);
}
// This call gives three angles, and with three the first is the turn about X. The number of
// arguments therefore matters: 90.0, 0.0, 0.0 is a quarter turn about X, while leaving out one
// zero would select the form with two angles and turn the model about Y. Four calls make a full
// turn.
void MaxillonPluginFilter::_rotate90XStudyModel() {
    if (menuCommandHas3DWindow())
        SRViewMXModels(srController_->view()).rotateImportedActorAtIndex(MXImportedActorStudyModel, 90.0, 0.0, 0.0);
}

void MaxillonPluginFilter::_exportStudyModel() {
    // Exports one slot. The isosurface has its own commands above, _exportIsoAsSTL and
    // _exportAsOBJ, because it is not an imported model.
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).exportModelAtIndex(MXImportedActorStudyModel);
}
void MaxillonPluginFilter::_exportWaxUpModel() {
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).exportModelAtIndex(MXImportedActorWaxUp);
}
void MaxillonPluginFilter::_exportAntagonistModel() {
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).exportModelAtIndex(MXImportedActorAntagonist);
}
void MaxillonPluginFilter::_exportBiteModel() {
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).exportModelAtIndex(MXImportedActorBite);
}

void MaxillonPluginFilter::_studyModelSetOrientation() {
    // No slot is passed, since the orientation is set for the study model alone.
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).studyModelSetOrientation();
}

// The lock toggles: the opposite of the current lock, then the check mark from the lock as it is now.
void MaxillonPluginFilter::_lockStudyModel() {
    if (!menuCommandHas3DWindow()) return;
    // One helper serves the reading, the change and the second reading, so all three concern the
    // same view.
    SRViewMXModels models(srController_->view());
    // With the model unlocked, isStudyModelLocked() gives false and lockStudyModel(true) is
    // called; the next choice of the command reads true and calls lockStudyModel(false).
    models.lockStudyModel(!models.isStudyModelLocked());
    // The lock is read again instead of reusing the requested value, so the check mark shows the
    // real state even if the change did not take effect. A missing menu item only skips the check
    // mark; the lock has already been changed by then.
    if (QAction* entry = menuItem(QStringLiteral("_SRStudyModelLockMenuItem"))) entry->setChecked(models.isStudyModelLocked());
}
void MaxillonPluginFilter::_lockWaxUpModel() {
    if (!menuCommandHas3DWindow()) return;
    SRViewMXModels models(srController_->view());
    // The same sequence as for the study model, on the lock of the wax-up; the three locks are
    // toggled independently of each other.
    models.lockWaxUp(!models.isWaxUpLocked());
    if (QAction* entry = menuItem(QStringLiteral("_SRWaxUpLockMenuItem"))) entry->setChecked(models.isWaxUpLocked());
}
void MaxillonPluginFilter::_lockAntagonistModel() {
    if (!menuCommandHas3DWindow()) return;
    SRViewMXModels models(srController_->view());
    models.lockAntagonist(!models.isAntagonistLocked());
    // The item is looked up by name at each call, so the string has to equal the name under which
    // the menu item is registered, or the check mark stays as it was.
    if (QAction* entry = menuItem(QStringLiteral("_SRAntagonistLockMenuItem"))) entry->setChecked(models.isAntagonistLocked());
}

void MaxillonPluginFilter::_loadBoolean() {
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).loadMXBoolean();
}

void MaxillonPluginFilter::_differenceWaxUpStudyModel() {
    // Takes no slots: the pair, wax-up and study model, is fixed in the service called.
    if (menuCommandHas3DWindow()) SRViewMXModels(srController_->view()).differenceWaxUpModelStudyModel();
}

// ---- Matching ---------------------------------------------------------------------------------------

void MaxillonPluginFilter::_matchStudyModelOnIsoSurface() {
    if (!menuCommandHas3DWindow()) return;
    SRView* view = srController_->view();
    // The model that would be moved is asked for, not the one it is matched to. If its slot does
    // not allow a change, the command ends before the pair or the mode of the view is touched.
    if (!SRViewMXModels(view).allowsChangeForImportedActorAtIndex(MXImportedActorStudyModel)) return;
    // The number names the pair to match: 0 study model on isosurface, 1 wax-up on study model, 2
    // bite on study model, 3 antagonist on bite. It is set before the mode is switched, so that
    // the view enters the matching mode with the new pair and not with that of an earlier
    // matching.
    SRViewMXModels(view).setICPMode(0);
    SRViewMXAdd(view).mx_setMode(kMatchingMode);
}

void MaxillonPluginFilter::_matchWaxUpOnStudyModel() {
    if (!menuCommandHas3DWindow()) return;
    SRView* view = srController_->view();
    // Here the wax-up is the moved model, so its slot is asked; the study model serves as the
    // fixed side and is not asked.
    if (!SRViewMXModels(view).allowsChangeForImportedActorAtIndex(MXImportedActorWaxUp)) return;
    SRViewMXModels(view).setICPMode(1);
    SRViewMXAdd(view).mx_setMode(kMatchingMode);
}

void MaxillonPluginFilter::_matchBiteOnStudyModel() {
    if (!menuCommandHas3DWindow()) return;
    // The bite is matched to the study model, and _matchAntagonistOnBite then uses the bite as its
    // fixed side. Run in that order, the two commands bring the antagonist to the study model by
    // way of the bite.
    SRViewMXModels(srController_->view()).setICPMode(2);
    SRViewMXAdd(srController_->view()).mx_setMode(kMatchingMode);
}

void MaxillonPluginFilter::_matchAntagonistOnBite() {
    if (!menuCommandHas3DWindow()) return;
    SRViewMXModels(srController_->view()).setICPMode(3);
    SRViewMXAdd(srController_->view()).mx_setMode(kMatchingMode);
}

// ---- Guide, teeth, measurement -----------------------------------------------------------------------

void MaxillonPluginFilter::_drillGuide() {
    // Selects the tool's cell on the controller instead of starting the design on the view, so the
    // tool matrix and the active tool stay in step.
    if (menuCommandHas3DWindow()) SRControllerMXAdd(srController_.data()).mx_selectToolsMatrixCellWithTag(kGuideDesignToolTag);
}

void MaxillonPluginFilter::_calibrationDrillGuide() {
    if (menuCommandHas3DWindow()) SRViewMXDrillGuide(srController_->view()).calibrationDrillGuide();
}

void MaxillonPluginFilter::_add3DTooth() {
    if (menuCommandHas3DWindow()) SRViewMXTooth(srController_->view()).openAddToothWindowController();
}

void MaxillonPluginFilter::_buildWaxUp() {
    if (menuCommandHas3DWindow()) SRViewMXTooth(srController_->view()).buildWaxUpFrom3DTooth();
}

void MaxillonPluginFilter::_buildTemporaryCrown() {
    if (menuCommandHas3DWindow()) SRViewMXTooth(srController_->view()).loadTemporaryCrownWC();
}

void MaxillonPluginFilter::_loadRuler() {
    if (!menuCommandHas3DWindow()) return;
    // The ruler is opened on the view first, then its cell is selected on the controller. The two
    // helpers wrap different objects, one the view and one the controller, and both are covered by
    // the guard above.
    SRViewMXRuler(srController_->view()).forceOpenRuler();
    SRControllerMXAdd(srController_.data()).mx_selectToolsMatrixCellWithTag(kRulerToolTag);
}

void MaxillonPluginFilter::_loadOrthoRuler() {
    if (menuCommandHas3DWindow()) SRControllerMXAdd(srController_.data()).mx_selectToolsMatrixCellWithTag(kOrthoRulerToolTag);
}

void MaxillonPluginFilter::_showArticulator() {
    if (!menuCommandHas3DWindow()) return;
    SRView* view = srController_->view();
    SRViewMXModels models(view);
    if (!models.importedActorAtIndex(MXImportedActorStudyModel) || !models.importedActorAtIndex(MXImportedActorAntagonist))
        MXAlert::articulatorModelRequired();
    SRViewMXArticulator(view).startMXArticulator();
}

// ---- Workspace and application ------------------------------------------------------------------------

void MaxillonPluginFilter::deleteCurrentCurvedPath() {
    // This command needs the panoramic workspace and not the 3D window, so it does not use
    // menuCommandHas3DWindow. Without a controller or its third MPR view it ends without any
    // message.
    CPRMPRDCMView* view = cprController_ ? cprController_->mprView3 : nullptr;
    if (!view) return;
    CPRCurvedPath* curve = cprController_->curvedPath();
    // The question is asked only for a curve with at least one node. With no curve or an empty one
    // the && stops early and no dialog appears; with, say, five nodes the user has to answer "Yes"
    // before the deletion below is reached.
    if (curve && curve->nodeCount() > 0 && !_curvedPathDeletionConfirmed()) return;
    view->deleteCurrentCurvedPath();
}

// Deleting the curve deletes the plan of its arch position with its files: the menu's command and
// the Delete key of the curve tool ask first, and on "No" everything stays.
bool MaxillonPluginFilter::_curvedPathDeletionConfirmed() {
    // True only for the first button. "Yes" is passed first and "No" second, so the order of the
    // two texts carries the meaning: exchanging them would make "No" delete the plan. Any other
    // result counts as "No".
    return MXAlert::_alertWithLocalizedTitle(
               hub::LK(QStringLiteral("CURVE_DELETE_QUESTION_TITLE"), QStringLiteral("Delete Curve")),
               hub::LK(QStringLiteral("CURVE_DELETE_QUESTION_MESSAGE"),
                       QStringLiteral("Deleting the curve also deletes the plan of this arch position (implants, nerves and "
                                      "their saved files). Do you want to delete the curve?")),
               QStringLiteral("Yes"), QStringLiteral("No")) == platform::AlertFirstButton;
}

}  // namespace mx
