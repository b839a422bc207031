#include "plugin/guide/GuideSettingsWindow.h"

#include <memory>

#include "plugin/guide/MXTSDrillGuideWindowController.h"
#include "plugin/view3d/MXSRViewPlanState.h"

namespace mx::guide {

namespace {

// The guide settings window of one view: made at the first use, kept for the view's lifetime,
// released when the 3D window closes.
struct GuideWindowState : MXSRViewFeatureState {
    explicit GuideWindowState(SRView*) {}
    std::unique_ptr<MXTSDrillGuideWindowController> window;
};

GuideWindowState* existingWindowState(SRView* view) {
    MXSRViewPlanState* state = MXSRViewPlanState::existingForView(view);
    return state ? &state->feature<GuideWindowState>() : nullptr;
}

}  // namespace

void SettingsWindow::show() {
    GuideWindowState& state = MXSRViewPlanState::forView(view_).feature<GuideWindowState>();
    if (!state.window) state.window = std::make_unique<MXTSDrillGuideWindowController>(view_);
    state.window->showWindow();
}

MXTSDrillGuideWindowController* SettingsWindow::existing() const {
    GuideWindowState* state = existingWindowState(view_);
    return state ? state->window.get() : nullptr;
}

bool SettingsWindow::isVisible() const {
    const MXTSDrillGuideWindowController* window = existing();
    return window && window->isVisible();
}

void SettingsWindow::forcedClose() {
    if (MXTSDrillGuideWindowController* window = existing()) window->forcedClose();
}

void SettingsWindow::close() {
    GuideWindowState* state = existingWindowState(view_);
    if (!state || !state->window) return;
    // The view keeps its mode: the window goes with the 3D window or the model it served.
    state->window->forcedClose();
    state->window.reset();
}

}  // namespace mx::guide
