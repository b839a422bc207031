/*
 * Turns the view's key and mouse events into undo and redo, deletion, and a temporary mode in
 * which a drag moves actors instead of the camera. Holding A swaps the interactor's style for a
 * TrackballActorStyle and keeps the previous one in MXSRViewPlanState; letting go ends a drag
 * still under way, puts the kept style back and saves. The flag isTrackballInteractorStyleActor in
 * that state steers the handlers: while it is set, key presses are dropped and mouse events leave
 * the plane actor alone.
 */
#include "plugin/view3d/Input.h"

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
#include "host/records/Viewer2D.h"
#include "platform/Alerts.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLog.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/core/MXUndoShortcut.h"
#include "plugin/view3d/Alerts.h"
#include "plugin/view3d/MXSRActorHandlers.h"
#include "plugin/view3d/MXSRModes.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXAddInternal.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "plugin/view3d/TrackballActorStyle.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/view3d/PlanActors.h"

namespace mx::view3d {

namespace {

// Both cases are compared, so Shift or Caps Lock does not block the key; no event counts as no
// match.
bool isAKey(const std::optional<platform::Event>& event) {
    return event && (event->characters() == QLatin1String("a") || event->characters() == QLatin1String("A"));
}

}  // namespace

Input::Input(SRView* view) : view_(view) {}

// ---- Keys --------------------------------------------------------------------------------------------

void Input::keyDown(const std::optional<platform::Event>& event) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    // While the actor style is active every key is ignored.
    if (s.isTrackballInteractorStyleActor || !event) return;
    const QString characters = event->characters();
    if (isAKey(event)) {
        // The tool is tested before the mode: with an unsuitable tool the key does nothing, while
        // a refusing mode gets its message.
        if (!currentToolModeIsActorValid()) return;
        if (currentModeIsActorValid())
            keyAKeyDown();
        else
            Modes::alertActorModeRefused(view_, s.mode);  // the mode's message
        return;
    }
    if (characters == QLatin1String("z") || characters == QLatin1String("Z")) {
        MXRunServices* run = MXRun::runningServices();
        // 1 stands for undo and 2 for redo; a Z that is neither is still consumed by the return
        // below.
        switch (undoShortcutForEvent(*event)) {
        case 1:
            if (run) run->undo();
            break;
        case 2:
            if (run) run->redo();
            break;
        default: break;
        }
        return;
    }
    // Modifiers are ignored here, and both ASCII codes count: 127 (delete) and 8 (backspace).
    const QString plain = event->charactersIgnoringModifiers();
    if (plain.size() == 1 && (plain.at(0).unicode() == 127 || plain.at(0).unicode() == 8)) backSpaceKeyDown();
}

void Input::keyUp(const std::optional<platform::Event>& event) {
    // A held key repeats as releases and presses (X): the key is up only when it is let go.
    if (!MXSRViewPlanState::forView(view_).isTrackballInteractorStyleActor || !isAKey(event) || event->isARepeat()) return;
    // The leave runs on the view that selfForBlock returns, and not at all when it returns null.
    if (SRView* open = SRViewMXAdd::selfForBlock()) Input(open).keyAKeyUp();
}

void Input::backSpaceKeyDown() {
    SRController* controller = view_->controller();
    if (!controller) return;
    const long tool = SRControllerMXAdd(controller).mx_getMXCurrentTool();
    if (tool == SRTool3DPoint) {
        // Passing false makes the deletion ask first, unlike removeAll3DPoints.
        removeAll3DPointsForced(false);
        return;
    }
    // A tool that is not registered, or has no delete handler, leaves the key without effect.
    if (const ToolHandlers* handlers = Tools::find(tool); handlers && handlers->deleteKey) handlers->deleteKey(view_);
}

void Input::removeAll3DPoints() { removeAll3DPointsForced(true); }

// A refusal in the alert returns before anything is touched. After that the landmarks go first,
// then the mirroring 2D points, then the host's 3D points, and the view is redrawn once at the
// end.
void Input::removeAll3DPointsForced(bool forced) {
    if (!forced && !Alerts::alertDeleteAll3DPoints()) return;
    if (MXModelServices* m = models()) m->removeAllICP3DPoints(view_);
    // The 2D points that mirror the host's 3D points go from the 2D viewer, then the 3D points.
    if (SRController* controller = view_->controller()) {
        // A reference, so the clear below empties the controller's own list. That must come after
        // the slices are filtered, because the filter looks each ROI up in this list.
        ROIList& mirrors = SRControllerMXAdd(controller).mx_getRoi2DPointsArray();
        if (Viewer2D* viewer = controller->viewer2D()) {
            for (ROIList& slice : viewer->roiList())
                slice.erase(std::remove_if(slice.begin(), slice.end(),
                                           [&mirrors](const ROIPtr& roi) { return std::find(mirrors.begin(), mirrors.end(), roi) != mirrors.end(); }),
                            slice.end());
            viewer->needsDisplayUpdate();
        }
        mirrors.clear();
    }
    // Runs from the last index down so that a removal does not shift those still to come: three
    // points go as 2, 1, 0. An empty array starts at -1 and skips the loop.
    for (int index = int(view_->point3DActorArray().size()) - 1; index >= 0; --index) view_->remove3DPointAtIndex(index);
    view_->setNeedsDisplay(true);
}

// ---- Actor mode ---------------------------------------------------------------------------------------

bool Input::currentModeIsActorValid() const { return !Modes::refusesActorMode(view_, MXSRViewPlanState::forView(view_).mode); }

bool Input::currentToolModeIsActorValid() const {
    const short tool = view_->currentTool();
    return tool == SRToolMove || tool == SRToolRotate || tool == SRTool3DRotate;
}

bool Input::isInteractorStyleTrackballActor() const {
    vtkRenderWindowInteractor* interactor = view_->getInteractor();
    return interactor && TrackballActorStyle::SafeDownCast(interactor->GetInteractorStyle());
}

void Input::keyAKeyDown() {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (s.aKeyDidDown) return;  // a key repeat
    s.aKeyDidDown = true;
    setInteractorStyleTrackballActor();
    view_->setNeedsDisplay(true);
}

void Input::keyAKeyUp() {
    // Cleared first so that the next press can enter the mode again. The save comes last, once the
    // style switch has ended any drag, so it does not run in the middle of a move.
    MXSRViewPlanState::forView(view_).aKeyDidDown = false;
    setInteractorStyleTrackballCamera();
    if (MXModelServices* m = models()) m->savePluginObjects(view_);
}

void Input::setInteractorStyleTrackballActor() {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    // The models and the teeth select what can move.
    ActorHandlers::modeEntered(view_);
    // On a repeated entry the actor style is already in place and is not stored; storing it would
    // overwrite the camera style and leave nothing to go back to.
    if (vtkRenderWindowInteractor* interactor = view_->getInteractor()) {
        // The camera style the view had is kept to be given back.
        if (!isInteractorStyleTrackballActor()) s.hostInteractorStyle = interactor->GetInteractorStyle();
        auto style = vtkSmartPointer<TrackballActorStyle>::New();
        style->SetDefaultRenderer(view_->aRenderer());
        interactor->SetInteractorStyle(style);
    }
    // Set even when there is no interactor, so that keyUp still leaves the mode.
    s.isTrackballInteractorStyleActor = true;
}

// The order matters: the drag is ended while its style is still installed, then the handlers are
// told that the mode is left, and only then is the style replaced and the flag cleared.
void Input::setInteractorStyleTrackballCamera() {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    // A drag still under way ends as its release would: what it moved is kept.
    if (vtkRenderWindowInteractor* interactor = view_->getInteractor())
        if (auto* style = TrackballActorStyle::SafeDownCast(interactor->GetInteractorStyle())) style->endDrag();
    ActorHandlers::modeLeft(view_);
    // The view's own camera style again (its tools keep working); a plain trackball camera style
    // when the view had none.
    if (vtkRenderWindowInteractor* interactor = view_->getInteractor()) {
        // A style that something else installed in the meantime is neither the actor style nor
        // null, and stays.
        if (isInteractorStyleTrackballActor() || !interactor->GetInteractorStyle()) {
            // Holds its own reference, so the style stays alive while it is handed to the
            // interactor.
            vtkSmartPointer<vtkInteractorObserver> camera = s.hostInteractorStyle;
            if (!camera) {
                auto plain = vtkSmartPointer<vtkInteractorStyleTrackballCamera>::New();
                plain->SetCurrentRenderer(view_->aRenderer());
                camera = plain;
            }
            interactor->SetInteractorStyle(camera);
        }
    }
    // Dropped after use, so the next entry records whatever style the view has then.
    s.hostInteractorStyle = nullptr;
    s.isTrackballInteractorStyleActor = false;
    // In matching the model's pose the actor mode left is where the sliders' placement starts again.
    if (s.mode == MXSRModeICP)
        if (MXModelServices* m = models()) m->restartMatchingPlacement(view_);
    if (SRView* open = SRViewMXAdd::selfForBlock()) open->setNeedsDisplay(true);
}

// ---- Mouse ------------------------------------------------------------------------------------------

void Input::mouseDown(const std::optional<platform::Event>& event) {
    (void)event;
    // In actor mode a press belongs to the drag, so the plane actor and the cap flag stay as they
    // are.
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (s.isTrackballInteractorStyleActor) return;
    view3d::PlanActors(view_).removeTspPlaneActor();
    s.showCapDuringPreview = false;
}

void Input::mouseUp(const std::optional<platform::Event>& event) {
    (void)event;
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.isTrackballInteractorStyleActor) {
        if (SRView* open = SRViewMXAdd::selfForBlock()) view3d::PlanActors(open).removeTspPlaneActor();
        // Undoes what mouseDown set: the cap flag is false only between press and release.
        s.showCapDuringPreview = true;
    }
    // Reset in both modes, so neither a picked actor nor the one-shot alert flag outlives the
    // release.
    s.pickedActor = nullptr;
    s.oneShotAlertActorModeDisableFlag = false;
}

// ---- The host's tools and 3D points ------------------------------------------------------------------

void Input::mx_setCurrentTool(int tool) {
    // The view takes the tool as a short, the cursor call as the full int.
    view_->setCurrentTool(short(tool));
    view_->setCursorForView(tool);
    view_->setCursorSet(true);
}

void Input::checkOld3DPoints() {
    if (view_->point3DActorArray().isEmpty()) return;
    platform::AlertSpec spec;
    spec.messageText = L(QStringLiteral("3D Points Found"));
    spec.informativeText = L(QStringLiteral("Do you want to delete all the 3D Points in this Series?"));
    spec.buttons = QStringList{LK(QStringLiteral("YES"), QStringLiteral("Yes")), LK(QStringLiteral("NO"), QStringLiteral("No"))};
    // Any response but the first button keeps the points. The forced removal is used because the
    // user has just been asked.
    if (platform::Alert::runModal(spec).response == platform::AlertFirstButton) removeAll3DPoints();
}

}  // namespace mx::view3d
