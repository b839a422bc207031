#pragma once
// view3d::OpacityPresetEditor — the one writer of a 3D view's opacity preset number (the preset
// last applied, MXSRViewPlanState::transparencyPreset; OpacityPreset::None once an opacity was set
// by hand) and the one that announces it (view3d::Announcements, View3DChange::OpacityPreset). The
// preset table's rows (a preset applied by name or from the display panel's pop-up), the display
// panel's and the tools' opacity buttons and the workspace's start steps set it here; the display
// panel observes the announcements of its view and selects the preset's pop-up item again.
//
// Every set announces, batched on the main queue with the other edits of the same user action.
//
// Made on the spot on the view; keeps no state of its own. Main thread only.
class SRView;

namespace mx::view3d {

class OpacityPresetEditor {
public:
    explicit OpacityPresetEditor(SRView* view);

    void setPreset(int preset);
    int preset() const;

private:
    void announce() const;

    SRView* view_;
};

}  // namespace mx::view3d
