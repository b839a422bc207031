#pragma once
// cpr::ViewHooks: the hooks of the curved-reformation workspace on its views (they were part of
// CPRControllerMXAdd): double clicks enlarge the clicked view (frame zoom); the wheel does nothing
// on the panoramic view; drags on the transverse views go to the principal class; a transverse view
// keeps the horizontal origin the user panned it to; a drag on the panoramic view that reaches its
// left edge ends; and a node added to or moved on the window's curve keeps the view depth of the
// curve's last node in mprView2. Held by the window's extensions: CPRControllerMXAdd::hooks().
//
// Main thread only.
#include <QPointer>

#include <memory>
#include <vector>

#include "host/cpr/CPRController.h"
#include "platform/Hooks.h"

namespace mx {

class MXPluginHub;

namespace cpr {

class ViewHooks {
public:
    // `hub`: the principal class of the run, which the drags, the curve's new nodes and the
    // transverse views' origins consult (null: none is consulted).
    ViewHooks(CPRController* controller, MXPluginHub* hub);

    // The state of a new run: no hooks, no controller for the hooks' blocks.
    void reset();

    void hookMprViewsMouseEvents();
    void hookNodeMove();
    void removeHookNodeMove();
    void removeHooks();
    const std::vector<platform::HookToken>& hookTokens() const { return aspectArray_; }
    CPRController* cprControllerForBlock() const { return cprControllerForBlock_.data(); }
    // The whole curve is being moved up or down with the plan (cpr::CurveMove): the section changes
    // and region removals this causes are the move's, not the user's.
    bool curvedPathIsMovingOnZAxis() const { return curvedPathIsMovingOnZAxis_; }
    void setCurvedPathIsMovingOnZAxis(bool flag) { curvedPathIsMovingOnZAxis_ = flag; }

    // A vertical pan of the transverse views ended (the workspace's drag end sets them with the
    // pan's horizontal origin): each view's next reset of its origin to 0 keeps that origin, once.
    bool topTransverseViewDidDrag() const { return drag_->topDidDrag; }
    void setTopTransverseViewDidDrag(bool flag) { drag_->topDidDrag = flag; }
    bool middleTransverseViewDidDrag() const { return drag_->middleDidDrag; }
    void setMiddleTransverseViewDidDrag(bool flag) { drag_->middleDidDrag = flag; }
    bool bottomTransverseViewDidDrag() const { return drag_->bottomDidDrag; }
    void setBottomTransverseViewDidDrag(bool flag) { drag_->bottomDidDrag = flag; }
    float transverseViewOriginX() const { return drag_->originX; }
    void setTransverseViewOriginX(float x) { drag_->originX = x; }
    // The user declined a curve edit (cpr::CurveEditGuard): the next node added repeats the last
    // one and the curve tool's next click puts the previous curve back.
    bool shouldRestoreCurvedPath() const { return drag_->shouldRestoreCurvedPath; }
    void setShouldRestoreCurvedPath(bool flag) { drag_->shouldRestoreCurvedPath = flag; }

private:
    QPointer<CPRController> controller_;
    MXPluginHub* hub_;

    QPointer<CPRController> cprControllerForBlock_;
    std::vector<platform::HookToken> aspectArray_;
    bool aspectArrayExists_ = false;
    platform::HookToken nodeMoveAspect_;
    bool curvedPathIsMovingOnZAxis_ = false;
    // Shared with the hooks' blocks (a block queued on the main queue may outlive this object).
    struct DragState {
        bool topDidDrag = false, middleDidDrag = false, bottomDidDrag = false;
        float originX = 0.0f;
        bool shouldRestoreCurvedPath = false;
    };
    std::shared_ptr<DragState> drag_ = std::make_shared<DragState>();
};

}  // namespace cpr
}  // namespace mx
