#pragma once
// view3d::Input: SRViewMXAdd's keys, mouse and actor interaction mode of the 3D view: the A key
// (objects move while it is held, unless the mode refuses it: view3d::Modes), undo and redo,
// Backspace/Delete (the host's 3D points, else the current tool's delete handler: MXSRTools.h), the
// host's 3D points left from earlier work, the host's current tool, and the interactor's style (a
// press, drag or release on an actor goes to view3d::ActorHandlers, MXSRActorHandlers.h). The
// view's hooked input (SRControllerMXAdd's hooks) comes to keyDown, keyUp, mouseDown and mouseUp.
// Made on the spot on the view, Input(view).keyAKeyUp(); it holds no state of its own (the view's
// MXSRViewPlanState holds the flags).
//
// Main thread only.
#include <optional>

#include "platform/Events.h"

class SRView;

namespace mx::view3d {

class Input {
public:
    explicit Input(SRView* view);

    // The view's hooked input (nothing for no event). While the actor style is active every key is
    // ignored; a held A key is one press until it is let go (its repeats change nothing).
    void keyDown(const std::optional<platform::Event>& event);
    void keyUp(const std::optional<platform::Event>& event);
    void mouseDown(const std::optional<platform::Event>& event);
    void mouseUp(const std::optional<platform::Event>& event);
    // Backspace / Delete: the host 3D points (asked), else the current tool's delete handler.
    void backSpaceKeyDown();
    // Deletes the host's 3D points of the view and the matching landmarks without asking.
    void removeAll3DPoints();
    // With `forced` false asks first ("Delete All 3D Points"), then removeAll3DPoints.
    void removeAll3DPointsForced(bool forced);
    // "3D Points Found": offers to delete the host's 3D points of the view (removeAll3DPoints).
    void checkOld3DPoints();
    // Makes host tool `tool` current on the view, with its cursor.
    void mx_setCurrentTool(int tool);
    // Whether the mode allows moving objects (the refusals registered with view3d::Modes: mode 1,
    // mode 3 with landmarks; logged).
    bool currentModeIsActorValid() const;
    // Whether the host tool allows it (1 move, 3 rotate, 7 3D rotate).
    bool currentToolModeIsActorValid() const;
    bool isInteractorStyleTrackballActor() const;
    // Enter and leave the actor interaction mode (the A key).
    void keyAKeyDown();
    void keyAKeyUp();
    // The interactor's style: the trackball actor style (models and teeth selected) or the view's
    // camera style again (a drag still under way ends first, as its release would).
    void setInteractorStyleTrackballActor();
    void setInteractorStyleTrackballCamera();

private:
    SRView* view_;
};

}  // namespace mx::view3d
