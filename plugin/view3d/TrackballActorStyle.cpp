#include "plugin/view3d/TrackballActorStyle.h"

#include <vtkObjectFactory.h>
#include <vtkProp3D.h>

#include "plugin/view3d/MXSRActorHandlers.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

vtkStandardNewMacro(TrackballActorStyle);

void TrackballActorStyle::OnMouseMove() {
    vtkInteractorStyleTrackballActor::OnMouseMove();
    if (SRView* view = SRViewMXAdd::selfForBlock()) view3d::ActorHandlers::dragged(view, this->InteractionProp);
}

void TrackballActorStyle::OnLeftButtonDown() {
    vtkInteractorStyleTrackballActor::OnLeftButtonDown();
    if (SRView* view = SRViewMXAdd::selfForBlock()) view3d::ActorHandlers::mouseDown(view, this->InteractionProp);
}

void TrackballActorStyle::OnLeftButtonUp() {
    vtkInteractorStyleTrackballActor::OnLeftButtonUp();
    if (SRView* view = SRViewMXAdd::selfForBlock()) view3d::ActorHandlers::released(view, this->InteractionProp);
}

void TrackballActorStyle::OnMiddleButtonUp() {
    vtkInteractorStyleTrackballActor::OnMiddleButtonUp();
    if (SRView* view = SRViewMXAdd::selfForBlock()) view3d::ActorHandlers::placed(view, this->InteractionProp);
}

void TrackballActorStyle::OnRightButtonUp() {
    vtkInteractorStyleTrackballActor::OnRightButtonUp();
    if (SRView* view = SRViewMXAdd::selfForBlock()) view3d::ActorHandlers::placed(view, this->InteractionProp);
}

}  // namespace mx
