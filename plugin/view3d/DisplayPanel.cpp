// view3d::DisplayPanel: the 3D view's display panel.
#include "plugin/view3d/DisplayPanel.h"

#include <memory>

#include "plugin/view3d/MXSRDisplayWindowController.h"
#include "plugin/view3d/MXSRViewPlanState.h"

namespace mx::view3d {

namespace {

// Window level of the 3D workspace's floating panels.
constexpr int kPanelWindowLevel = 25;

}  // namespace

DisplayPanel::DisplayPanel(SRView* view) : view_(view) {}

// The controller is made only when the view's state has none, so another DisplayPanel on the same
// view reaches the same panel. configure runs at each call, after the window is shown.
void DisplayPanel::show() {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.displayWindowController) s.displayWindowController = std::make_unique<MXSRDisplayWindowController>(view_);
    s.displayWindowController->showWindow(kPanelWindowLevel);
    s.displayWindowController->configure();
}

// Lends the pointer; the view's state keeps ownership.
MXSRDisplayWindowController* DisplayPanel::controller() const { return MXSRViewPlanState::forView(view_).displayWindowController.get(); }

// Never creates the panel, so it can be called before the first show.
void DisplayPanel::reload() {
    const MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (s.displayWindowController && !s.windowIsClosing) s.displayWindowController->reloadTable();
}

}  // namespace mx::view3d
