#pragma once
// view3d::OpacityPresets: the 3D view's own display groups (the surfaces, the implants' groups, the
// nerves, the arch curve) and their rows of the preset table, registered with view3d::Opacity when
// the library loads; the presets the features and the display panel apply by name, the saved copy
// a temporary tool restores when it ends, and the view's preset number (they were part of
// SRViewMXAdd). The features register their groups and rows from their own folders. Made on the
// spot on the view, OpacityPresets(view).setOpacityPresetDefault(); the preset number lives in the
// view's MXSRViewPlanState.
//
// Main thread only.
#include "plugin/view3d/OpacityPresetKinds.h"

class SRView;

namespace mx::view3d {

class OpacityPresets {
public:
    explicit OpacityPresets(SRView* view);

    // Presets of the table (view3d::Opacity::applyPreset, OpacityPresetKinds.h): the default, the
    // clipping plane, the boolean operations.
    void setOpacityPresetDefault();
    void setOpacityPresetClippingPlane();
    void setOpacityPresetBoolean();
    // The matching preset of a pair: 0 the model on the surface, 1 to 3 the matching pairs' presets
    // (they record the model-on-model matching); another pair is logged and taken as pair 1.
    void setOpacityPresetForICPMode(long icpMode);
    // Applies the preset of a display panel tag (a preset the pop-up offers; any other tag does
    // nothing).
    void applyOpacityPresetWithTag(int tag);
    // The copy of the opacities a temporary tool restores when it ends.
    void saveCurrentActorsOpacity();
    void loadPreviousActorsOpacity();
    // The view's preset number (set through view3d::OpacityPresetEditor, which announces it).
    int transparencyPreset() const;

private:
    SRView* view_;
};

}  // namespace mx::view3d
