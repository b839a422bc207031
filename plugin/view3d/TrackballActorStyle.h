#pragma once
// The interactor style of the 3D view's actor interaction mode (the A key held): VTK's trackball
// actor style, so that a drag moves the picked model or tooth instead of the camera. After the
// base class's handling of a mouse move, a left press and a left release, it hands the prop being
// moved (null when nothing was picked), with the open 3D view (SRViewMXAdd::selfForBlock), to
// view3d::ActorHandlers: dragged, mouseDown and released; after a middle or right release (the
// base class's pan and scale), placed.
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
    void OnMiddleButtonUp() override;
    void OnRightButtonUp() override;

protected:
    TrackballActorStyle() = default;
    ~TrackballActorStyle() override = default;

private:
    TrackballActorStyle(const TrackballActorStyle&) = delete;
    void operator=(const TrackballActorStyle&) = delete;
};

}  // namespace mx
