#pragma once
// view3d::ModelOpacity: the opacity of the model slots 0..6 (the display groups "model0".."model6"
// the models feature registers) and the toggles of the 3D window's model buttons (they were part of
// SRViewMXAdd, which still answers the two value calls the features make). Made on the spot on the
// view, ModelOpacity(view).toggleOpacityForActorAtIndex(1); it holds no state of its own (the
// groups keep the values).
//
// Opacities 0..1. Main thread only.

class SRView;

namespace mx::view3d {

class ModelOpacity {
public:
    explicit ModelOpacity(SRView* view);

    // The stored value (0 outside the range).
    double getOpacityForImportedActorAtIndex(int slot) const;
    // Stores and applies it only when the slot holds a model (nothing outside the range).
    void setOpacity(double opacity, int slot);
    // 1 -> 0.5 -> 0 -> 1 (any other value -> 1), only for a slot with a model; reloads the display
    // panel. The first two are the first and the second slot.
    void toggleImportedActorOpacity();
    void toggleImportedActor2Opacity();
    void toggleOpacityForActorAtIndex(int slot);

private:
    SRView* view_;
};

}  // namespace mx::view3d
