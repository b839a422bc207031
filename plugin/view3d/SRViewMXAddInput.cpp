// SRViewMXAdd: keys, mouse and the actor interaction mode of the 3D view.
#include <QString>

#include <algorithm>

#include <vtkActor.h>
#include <vtkCellPicker.h>
#include <vtkInteractorStyleTrackballCamera.h>
#include <vtkProp.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "host/view2d/Viewer2D.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLog.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/core/MXUndoShortcut.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXAddInternal.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "plugin/view3d/TrackballActorStyle.h"

namespace mx {

using namespace view3d;

namespace {

// Turns key and mouse events into the two interaction modes of the 3D view: holding A swaps the
// camera style for the actor style, and letting go swaps it back and saves. The flags in the
// view's plan state tie the steps together, above all isTrackballInteractorStyleActor, which
// decides which handlers act. In actor mode a press on a prop goes through
// _checkMouseDownForActor, which drops outlines and hides locked models, and the release handler
// moves the locked models along, restores their opacity and redraws outlines. The press must come
// before its release, because the release undoes what the press recorded.
bool isAKey(const std::optional<platform::Event>& event) {
    return event && (event->characters() == QLatin1String("a") || event->characters() == QLatin1String("A"));
}

}  // namespace

// ---- Keys --------------------------------------------------------------------------------------------

void SRViewMXAdd::mx_keyDown(const std::optional<platform::Event>& event) {
    MXSRViewPlanState& s = state();
    // While the actor style is active every key is ignored.
    if (s.isTrackballInteractorStyleActor || !event) return;
    // Past the guard the event is known to be present, so it may be dereferenced below.
    const QString characters = event->characters();
    if (isAKey(event)) {
        // The tool is tested before the mode, so pressing A with an unsuitable tool is ignored in
        // silence; a suitable tool in a refusing mode gets an alert that tells why.
        if (!_currentToolModeIsActorValid()) return;
        if (_currentModeIsActorValid()) {
            keyAKeyDown();
        } else if (s.mode == MXSRModeToothSupportedDrillGuide) {
            _alertActorModeDisabledDrillGuide();
        } else if (s.mode == MXSRModeICP) {
            // Repeats the test of _currentModeIsActorValid, because that method answers only yes
            // or no and the alert has to match the reason.
            MXModelServices* m = models();
            if (m && m->icpSourceLandmarkCount(view_) > 0) _alertActorModeDisabledICP();
        }
        // A is used up here even when it was refused, so it can't fall through to the keys below.
        return;
    }
    if (characters == QLatin1String("z") || characters == QLatin1String("Z")) {
        MXPluginHub* h = hub();
        // 1 means undo and 2 means redo. A plain z gives neither and is swallowed, as is the
        // shortcut when no planning run is active and the hub is null.
        switch (undoShortcutForEvent(*event)) {
        case 1:
            if (h) h->undo();
            break;
        case 2:
            if (h) h->redo();
            break;
        default: break;
        }
        return;
    }
    // Delete (127) and backspace (8) are read without modifiers, so holding one doesn't hide the
    // key. The size test comes first because at(0) isn't allowed on an empty string.
    const QString plain = event->charactersIgnoringModifiers();
    if (plain.size() == 1 && (plain.at(0).unicode() == 127 || plain.at(0).unicode() == 8)) _backSpaceKeyDown();
}

void SRViewMXAdd::mx_keyUp(const std::optional<platform::Event>& event) {
    // A press that was refused never set the actor flag, so its release has nothing to undo and
    // ends here.
    if (!state().isTrackballInteractorStyleActor || !isAKey(event)) return;
    if (SRView* open = selfForBlock()) SRViewMXAdd(open).keyAKeyUp();
}

void SRViewMXAdd::_backSpaceKeyDown() {
    SRController* controller = view_->controller();
    if (!controller) return;
    // The point tool is handled here and asks before deleting, since it passes false. Other tools
    // go through their entry in the Tools table; one without a deleteKey handler ignores the key.
    const long tool = SRControllerMXAdd(controller).mx_getMXCurrentTool();
    if (tool == SRTool3DPoint) {
        removeAll3DPointsForced(false);
        return;
    }
    if (const ToolHandlers* handlers = Tools::find(tool); handlers && handlers->deleteKey) handlers->deleteKey(view_);
}

void SRViewMXAdd::removeAll3DPoints() { removeAll3DPointsForced(true); }

void SRViewMXAdd::removeAll3DPointsForced(bool forced) {
    // The question is asked only when forced is false, and before anything is touched, so a
    // refusal leaves the three sets of points as they were.
    if (!forced && !_alertDeleteAll3DPoints()) return;
    if (MXModelServices* m = models()) m->removeAllICP3DPoints(view_);
    // The 2D points that mirror the host's 3D points go from the 2D viewer, then the 3D points.
    if (SRController* controller = view_->controller()) {
        ROIList& mirrors = SRControllerMXAdd(controller).mx_getRoi2DPointsArray();
        if (Viewer2D* viewer = controller->viewer2D()) {
            // Walks the ROI list of each slice and takes out just the entries also found in the
            // mirror list; ROIs drawn for other purposes stay.
            for (ROIList& slice : viewer->roiList())
                slice.erase(std::remove_if(slice.begin(), slice.end(),
                                           [&mirrors](const ROIPtr& roi) { return std::find(mirrors.begin(), mirrors.end(), roi) != mirrors.end(); }),
                            slice.end());
            viewer->needsDisplayUpdate();
        }
        // The list is a reference to the controller's own, so it may be emptied only after the
        // slices were searched. Cleared earlier, it would match nothing and the 2D points would
        // remain.
        mirrors.clear();
    }
    // Runs from the last index down so a removal doesn't shift the points still to go: three
    // points are removed as 2, 1, 0. The size is cast to int before the subtraction, so an empty
    // array starts at -1 and the loop is skipped.
    for (int index = int(view_->point3DActorArray().size()) - 1; index >= 0; --index) view_->remove3DPointAtIndex(index);
    view_->setNeedsDisplay(true);
}

// ---- Actor mode ---------------------------------------------------------------------------------------

bool SRViewMXAdd::_currentModeIsActorValid() const {
    const MXSRViewPlanState& s = state();
    if (s.mode == MXSRModeToothSupportedDrillGuide) {
        platform::log(QStringLiteral("mode == MXSRModeTSDrillGuide : Cannot setInteractorStyleTrackballActor"));
        return false;
    }
    MXModelServices* m = models();
    // Without model services the landmarks can't be counted, and ICP mode then counts as valid.
    if (s.mode == MXSRModeICP && m && m->icpSourceLandmarkCount(view_) > 0) {
        platform::log(QStringLiteral("mode == MXSRModeICP && icpSource3DPointsArray.count > 0 : Cannot setInteractorStyleTrackballActor"));
        return false;
    }
    return true;
}

bool SRViewMXAdd::_currentToolModeIsActorValid() const {
    const short tool = view_->currentTool();
    return tool == SRToolMove || tool == SRToolRotate || tool == SRTool3DRotate;
}

bool SRViewMXAdd::_isInteractorStyleTrackballActor() const {
    // Asks the interactor for the style it really has instead of trusting the flag in the state.
    // The answer is false without an interactor or a style, since SafeDownCast of null is null.
    vtkRenderWindowInteractor* interactor = view_->getInteractor();
    return interactor && TrackballActorStyle::SafeDownCast(interactor->GetInteractorStyle());
}

void SRViewMXAdd::keyAKeyDown() {
    MXSRViewPlanState& s = state();
    if (s.aKeyDidDown) return;  // a key repeat
    s.aKeyDidDown = true;
    setInteractorStyleTrackballActor();
    view_->setNeedsDisplay(true);
}

// Besides the key release, _checkMouseDownForActor calls this to break off actor mode while the
// key may still be held. The save comes after the switch back, so it runs once the models and
// teeth have been unselected.
void SRViewMXAdd::keyAKeyUp() {
    state().aKeyDidDown = false;
    setInteractorStyleTrackballCamera();
    if (MXModelServices* m = models()) m->savePluginObjects(view_);
}

// Selects the model slots up to the antagonist and the teeth, then puts the actor style in.
// setInteractorStyleTrackballCamera unselects the same range, so the two loops must be changed
// together.
void SRViewMXAdd::setInteractorStyleTrackballActor() {
    MXSRViewPlanState& s = state();
    if (MXModelServices* m = models())
        for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorAntagonist; ++slot) m->_selectImportedActorAtIndex(view_, slot);
    if (MXTeethServices* t = teeth()) t->selectAllTeeth(view_);
    // If the actor style is already in place it mustn't be stored as the host's style: a second
    // call would overwrite the camera style, and the way back would lead to the actor style again.
    if (vtkRenderWindowInteractor* interactor = view_->getInteractor()) {
        // The camera style the view had is kept to be given back.
        if (!_isInteractorStyleTrackballActor()) s.hostInteractorStyle = interactor->GetInteractorStyle();
        auto style = vtkSmartPointer<TrackballActorStyle>::New();
        style->SetDefaultRenderer(view_->aRenderer());
        interactor->SetInteractorStyle(style);
    }
    // Set even when there is no interactor, so that the key release still gets through and undoes
    // the selection.
    s.isTrackballInteractorStyleActor = true;
}

void SRViewMXAdd::setInteractorStyleTrackballCamera() {
    MXSRViewPlanState& s = state();
    if (MXModelServices* m = models())
        for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorAntagonist; ++slot) m->_unselectImportedActorAtIndex(view_, slot);
    if (MXTeethServices* t = teeth()) t->unselectAllTeeth(view_);
    // The view's own camera style again (its tools keep working); a plain trackball camera style
    // when the view had none.
    if (vtkRenderWindowInteractor* interactor = view_->getInteractor()) {
        // A style that something else installed in the meantime is left alone; only the actor
        // style or a missing style is replaced.
        if (_isInteractorStyleTrackballActor() || !interactor->GetInteractorStyle()) {
            vtkSmartPointer<vtkInteractorObserver> camera = s.hostInteractorStyle;
            if (!camera) {
                auto plain = vtkSmartPointer<vtkInteractorStyleTrackballCamera>::New();
                plain->SetCurrentRenderer(view_->aRenderer());
                camera = plain;
            }
            interactor->SetInteractorStyle(camera);
        }
    }
    // Drops the reference only after the style was handed back, so the next switch to actor mode
    // stores whatever style is in use then.
    s.hostInteractorStyle = nullptr;
    s.isTrackballInteractorStyleActor = false;
    if (s.mode == MXSRModeICP)
        if (MXModelServices* m = models()) m->resetTransformationSliders(view_);
    if (SRView* open = selfForBlock()) open->setNeedsDisplay(true);
}

// ---- Mouse ------------------------------------------------------------------------------------------

void SRViewMXAdd::mx_mouseDown(const std::optional<platform::Event>& event) {
    (void)event;
    MXSRViewPlanState& s = state();
    // In actor mode the press is left to _checkMouseDownForActor, which sets the cap flag itself.
    // mx_mouseUp makes the same test, so the flag lowered here is raised by the matching release.
    if (s.isTrackballInteractorStyleActor) return;
    removeTspPlaneActor();
    s.showCapDuringPreview = false;
}

void SRViewMXAdd::mx_mouseUp(const std::optional<platform::Event>& event) {
    (void)event;
    MXSRViewPlanState& s = state();
    if (!s.isTrackballInteractorStyleActor) {
        if (SRView* open = selfForBlock()) SRViewMXAdd(open).removeTspPlaneActor();
        s.showCapDuringPreview = true;
    }
    // Cleared in both modes. _mx_mouseReleasedWithPickedActor still reads pickedActor for the
    // extraction previews, so it has to run before this line.
    s.pickedActor = nullptr;
    s.oneShotAlertActorModeDisableFlag = false;
}

void SRViewMXAdd::_checkMouseDownForActor(vtkProp* prop) {
    MXSRViewPlanState& s = state();
    // The flags and the picked prop are recorded before the services are checked, so a release
    // finds them whether or not models are available.
    s.mouseDownDidOccured = true;
    s.showCapDuringPreview = false;
    s.pickedActor = prop;
    MXModelServices* m = models();
    if (!m) return;
    m->_checkAndAlertIsLockedImportedActor(view_, prop);
    vtkActor* study = m->importedActorAtIndex(view_, MXImportedActorStudyModel);
    vtkActor* waxUp = m->importedActorAtIndex(view_, MXImportedActorWaxUp);
    // The test for a null prop is needed: an empty slot also yields null, and a press on the
    // background would otherwise count as a hit on the missing model. The outline dropped here is
    // loaded again on release.
    if (prop && prop == study) {
        _deleteOutlineForModelAtIndex(MXImportedActorStudyModel);
        _studyModelWillDrag();
    } else if (prop && prop == waxUp) {
        _deleteOutlineForModelAtIndex(MXImportedActorWaxUp);
    } else if (prop && prop == m->importedActorAtIndex(view_, MXImportedActorAntagonist)) {
        _deleteOutlineForModelAtIndex(MXImportedActorAntagonist);
    } else if (prop && prop == m->importedActorAtIndex(view_, MXImportedActorBite)) {
        _deleteOutlineForModelAtIndex(MXImportedActorBite);
    }
    // Moving the guide's model (or the wax-up locked to the working model) may need the guide and the
    // undercut-free model to go first.
    const int guideSlot = indexOfImportedActorForDrillGuide();
    // Any slot other than the study model is taken to mean the wax-up.
    vtkActor* guideModel = guideSlot == MXImportedActorStudyModel ? study : waxUp;
    // The second half covers an indirect hit: with the guide on the study model and the wax-up
    // locked, a press on the wax-up counts as touching the guide's model too.
    if (prop && guideModel && (prop == guideModel || (prop == waxUp && m->isWaxUpLocked(view_) && study))) {
        if (!m->allowsChangeForImportedActorAtIndex(view_, guideSlot)) return;
        // A yes removes the undercut-free model and lets the drag go on. A no leaves actor mode at
        // once, so the guide's model isn't dragged away from what was built on it.
        if (alertUndercutsHQDeletion()) {
            if (MXGuideServices* g = guides()) g->removeNoUndercutsActor(view_);
        } else {
            keyAKeyUp();
        }
    }
    if (MXTeethServices* t = teeth()) t->selectToothActor(view_, prop);
}

void SRViewMXAdd::_mx_mouseDraggedWithPickedActor(vtkProp* prop) {
    if (!prop) return;
    MXModelServices* m = models();
    // The clipping plane is no model slot, so it is recognised by its own actor and the surface
    // preview is cut again as it moves.
    if (m && prop == m->clippingPlaneActor(view_)) m->mx_clipIsoSurfaceForPreview(view_, true);
    if (MXTeethServices* t = teeth()) t->_extractorToothWillMoveForActor(view_, prop);
}

void SRViewMXAdd::_mx_mouseReleasedWithPickedActor(vtkProp* prop) {
    MXSRViewPlanState& s = state();
    // The flags are reset before the null test, so letting go over empty space also ends the
    // press.
    s.mouseDownDidOccured = false;
    s.showCapDuringPreview = true;
    if (!prop) return;
    MXModelServices* m = models();
    if (m && prop == m->clippingPlaneActor(view_)) {
        m->mx_clipIsoSurfaceForPreview(view_, true);
        return;
    }
    // The slot stays -1 without model services as well, so once the test below has passed, m is
    // known to be set and is used unguarded.
    int slot = -1;
    for (int candidate = MXImportedActorStudyModel; m && candidate <= MXImportedActorBite; ++candidate)
        if (prop == m->importedActorAtIndex(view_, candidate)) slot = candidate;
    if (slot < 0) {
        // A tooth.
        if (MXTeethServices* t = teeth()) {
            t->updateExtraPropsForToothActor(view_, prop);
            t->_extractorToothDidMoveForActor(view_, prop);
        }
        return;
    }
    // The order matters: the locked models are moved first, the models are then consolidated in
    // their final places, and only after that does _checkStudyModelDidDrag make the hidden ones
    // visible again, so they reappear where they belong.
    _checkIfModelDidMove(prop);
    m->_consolidateModels(view_);
    _checkStudyModelDidDrag();
    if (MXPluginHub* h = hub()) h->displayTransverseViewICPModelUniqueOutline();
    // Only a move of the guide's own model drops the surfaces' volume data; moving another slot
    // leaves it.
    if (slot == indexOfImportedActorForDrillGuide())
        if (MXGuideServices* g = guides()) g->_deleteSurfacesVolumeData(view_);
    _loadOutlineForModelAtIndex(slot);
    // The working model moved: the extraction previews follow it.
    if (s.pickedActor && s.pickedActor == m->importedActorAtIndex(view_, MXImportedActorStudyModel))
        if (MXTeethServices* t = teeth()) t->_loadExtractPreviews(view_);
}

void SRViewMXAdd::_studyModelWillDrag() {
    MXSRViewPlanState& s = state();
    MXModelServices* m = models();
    // A second call during one drag would save the 0.0 just set as the opacity to return to, so it
    // is turned away. With neither model locked there is nothing to hide.
    if (s.studyModelIsDragging || !m || (!m->isWaxUpLocked(view_) && !m->isAntagonistLocked(view_))) return;
    s.studyModelIsDragging = true;
    // Both values are saved though only locked models are hidden, because the end of the drag
    // writes both back. With a locked wax-up at 0.5 and a free antagonist at 1.0, only the wax-up
    // goes to 0.0, and 0.5 and 1.0 are restored.
    s.model1OpacityBeforeDrag = getOpacityForImportedActorAtIndex(MXImportedActorWaxUp);
    s.model2OpacityBeforeDrag = getOpacityForImportedActorAtIndex(MXImportedActorAntagonist);
    if (m->isWaxUpLocked(view_)) setOpacity(0.0, MXImportedActorWaxUp);
    if (m->isAntagonistLocked(view_)) setOpacity(0.0, MXImportedActorAntagonist);
}

void SRViewMXAdd::_checkStudyModelDidDrag() {
    MXSRViewPlanState& s = state();
    // Without a drag begun by _studyModelWillDrag the saved values are stale, so they mustn't be
    // applied.
    if (!s.studyModelIsDragging) return;
    s.studyModelIsDragging = false;
    setOpacity(s.model1OpacityBeforeDrag, MXImportedActorWaxUp);
    setOpacity(s.model2OpacityBeforeDrag, MXImportedActorAntagonist);
}

void SRViewMXAdd::_checkIfModelDidMove(vtkProp* prop) {
    MXModelServices* m = models();
    if (!m) return;
    vtkActor* study = m->importedActorAtIndex(view_, MXImportedActorStudyModel);
    // Only the study model takes others along, and only while it isn't locked itself; moving the
    // wax-up or the antagonist moves nothing else.
    if (!prop || prop != study || m->isStudyModelLocked(view_)) return;
    // Each locked model is moved and gets its outline reloaded here, since the release handler
    // reloads the outline of the dragged slot alone.
    if (m->isWaxUpLocked(view_)) {
        if (vtkActor* waxUp = m->importedActorAtIndex(view_, MXImportedActorWaxUp)) {
            SRViewMXPolydata::moveActor(waxUp, study);
            _loadOutlineForModelAtIndex(MXImportedActorWaxUp);
        }
    }
    if (m->isAntagonistLocked(view_)) {
        if (vtkActor* antagonist = m->importedActorAtIndex(view_, MXImportedActorAntagonist)) {
            SRViewMXPolydata::moveActor(antagonist, study);
            _loadOutlineForModelAtIndex(MXImportedActorAntagonist);
        }
    }
}

}  // namespace mx
