#pragma once
// view3d::DisplayPanel: the 3D view's display panel (MXSRDisplayWindowController, its groups'
// opacity rows and presets): opens and raises it, and reloads its table when a group's opacity
// changed (it was part of SRViewMXAdd). Made on the spot on the view, DisplayPanel(view).reload();
// the panel itself lives in the view's MXSRViewPlanState.
//
// Main thread only.

class SRView;

namespace mx {
class MXSRDisplayWindowController;
}

namespace mx::view3d {

class DisplayPanel {
public:
    explicit DisplayPanel(SRView* view);

    // Opens (made at the first call) and raises the panel.
    void show();
    // The panel, null before the first show and after the workspace ended.
    MXSRDisplayWindowController* controller() const;
    // Reloads the panel's table when a panel exists and the window is not closing.
    void reload();

private:
    SRView* view_;
};

}  // namespace mx::view3d
