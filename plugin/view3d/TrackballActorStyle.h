#pragma once
// The interactor style of the 3D view's actor interaction mode (the A key held): VTK's trackball
// actor style, so that a drag moves the picked model or tooth instead of the camera. A model is
// placed, never resized: the left button turns it (with Shift moves it, with Ctrl spins it), the
// middle button moves it (with Ctrl towards or away from the eye); the right button, which VTK's
// style gives to scaling, does nothing.
//
// One drag at a time: the button that started it ends it, and a press of another button meanwhile
// is ignored (VTK's style would pick again under the pointer and lose the prop being moved). After
// the base class's handling of a press, a mouse move and a release, it hands the prop being moved
// (null when nothing was picked), with the open 3D view (SRViewMXAdd::selfForBlock), to
// view3d::ActorHandlers: mouseDown, dragged and released, for either button.
//
// Main thread only.
#include <vtkInteractorStyleTrackballActor.h>

namespace mx {

class TrackballActorStyle : public vtkInteractorStyleTrackballActor {
public:
    static TrackballActorStyle* New();
    vtkTypeMacro(TrackballActorStyle, vtkInteractorStyleTrackballActor);

    void OnMouseMove() override;
    void OnLeftButtonDown() override;
    void OnLeftButtonUp() override;
    void OnMiddleButtonDown() override;
    void OnMiddleButtonUp() override;
    void OnRightButtonDown() override;
    void OnRightButtonUp() override;

    // Whether a drag is under way (a button pressed and not yet released).
    bool isDragging() const { return dragButton_ != Button::None; }
    // Ends a drag under way as its button's release would (the actor mode ends while a button is
    // still down): the handlers see the release, so that what the drag moved is kept.
    void endDrag();

protected:
    TrackballActorStyle() = default;
    ~TrackballActorStyle() override = default;

private:
    enum class Button { None, Left, Middle };
    void pressed(Button button);
    void released();

    Button dragButton_ = Button::None;

    TrackballActorStyle(const TrackballActorStyle&) = delete;
    void operator=(const TrackballActorStyle&) = delete;
};

}  // namespace mx
