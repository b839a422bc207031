#include "plugin/view3d/TrackballActorStyle.h"

#include <vtkObjectFactory.h>
#include <vtkProp3D.h>
#include <vtkSmartPointer.h>

#include "plugin/view3d/MXSRActorHandlers.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

vtkStandardNewMacro(TrackballActorStyle);

void TrackballActorStyle::OnMouseMove() {
    vtkInteractorStyleTrackballActor::OnMouseMove();
    if (SRView* view = SRViewMXAdd::selfForBlock()) view3d::ActorHandlers::dragged(view, this->InteractionProp);
}

void TrackballActorStyle::OnLeftButtonDown() {
    if (isDragging()) return;
    vtkInteractorStyleTrackballActor::OnLeftButtonDown();
    pressed(Button::Left);
}

void TrackballActorStyle::OnLeftButtonUp() {
    if (dragButton_ != Button::Left) return;
    vtkInteractorStyleTrackballActor::OnLeftButtonUp();
    released();
}

void TrackballActorStyle::OnMiddleButtonDown() {
    if (isDragging()) return;
    vtkInteractorStyleTrackballActor::OnMiddleButtonDown();
    pressed(Button::Middle);
}

void TrackballActorStyle::OnMiddleButtonUp() {
    if (dragButton_ != Button::Middle) return;
    vtkInteractorStyleTrackballActor::OnMiddleButtonUp();
    released();
}

// VTK's style scales the picked prop with the right button: a model keeps its size.
void TrackballActorStyle::OnRightButtonDown() {}

void TrackballActorStyle::OnRightButtonUp() {}

void TrackballActorStyle::endDrag() {
    switch (dragButton_) {
    case Button::Left: OnLeftButtonUp(); break;
    case Button::Middle: OnMiddleButtonUp(); break;
    case Button::None: break;
    }
}

// A handler may end the actor mode (a refused change of the guide's model): the interactor then lets
// go of this style, which lives on to the end of the call.
void TrackballActorStyle::pressed(Button button) {
    const vtkSmartPointer<TrackballActorStyle> alive(this);
    if (SRView* view = SRViewMXAdd::selfForBlock()) view3d::ActorHandlers::mouseDown(view, this->InteractionProp);
    dragButton_ = button;
}

void TrackballActorStyle::released() {
    const vtkSmartPointer<TrackballActorStyle> alive(this);
    dragButton_ = Button::None;
    if (SRView* view = SRViewMXAdd::selfForBlock()) view3d::ActorHandlers::released(view, this->InteractionProp);
}

}  // namespace mx
