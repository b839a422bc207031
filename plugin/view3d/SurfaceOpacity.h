#pragma once
// view3d::SurfaceOpacity: the opacity of the host's bone and tooth surfaces (iso-surfaces 0 and 1),
// of their clipped forms (the models' clipping) and of the host's outline box (they were part of
// SRViewMXAdd). A setter sets the actor, reloads the display panel and redraws. The display groups
// "surface0", "surface1", "clippedSurface0" and "clippedSurface1" (view3d::OpacityPresets) read and
// set them. Made on the spot on the view, SurfaceOpacity(view).setISOSurfaceOpacity(0.5); it holds
// no state of its own (the actors hold the values).
//
// Opacities 0..1. Main thread only.

class SRView;

namespace mx::view3d {

class SurfaceOpacity {
public:
    explicit SurfaceOpacity(SRView* view);

    // The actor's opacity (0 without the actor).
    double getIso0SurfaceOpacity() const;
    double getIso1SurfaceOpacity() const;
    double getClippedIso0SurfaceOpacity() const;
    double getClippedIso1SurfaceOpacity() const;
    // Nothing without the actor.
    void setISOSurfaceOpacity(double opacity);
    void setISO1SurfaceOpacity(double opacity);
    void setClippedISOSurfaceOpacity(double opacity);
    void setClippedISO1SurfaceOpacity(double opacity);
    // The host's outline box at opacity 1 / 0 (nothing without one).
    void mx_showOutlineRect();
    void mx_hideOutlineRect();

private:
    SRView* view_;
};

}  // namespace mx::view3d
