#include "plugin/view3d/TrackballActorStyle.h"

#include <vtkObjectFactory.h>
#include <vtkProp3D.h>

#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

vtkStandardNewMacro(TrackballActorStyle);

void TrackballActorStyle::OnMouseMove() {
    vtkInteractorStyleTrackballActor::OnMouseMove();
    if (SRView* view = SRViewMXAdd::selfForBlock()) SRViewMXAdd(view)._mx_mouseDraggedWithPickedActor(this->InteractionProp);
}

void TrackballActorStyle::OnLeftButtonDown() {
    vtkInteractorStyleTrackballActor::OnLeftButtonDown();
    if (SRView* view = SRViewMXAdd::selfForBlock()) SRViewMXAdd(view)._checkMouseDownForActor(this->InteractionProp);
}

void TrackballActorStyle::OnLeftButtonUp() {
    vtkInteractorStyleTrackballActor::OnLeftButtonUp();
    if (SRView* view = SRViewMXAdd::selfForBlock()) SRViewMXAdd(view)._mx_mouseReleasedWithPickedActor(this->InteractionProp);
}

}  // namespace mx
