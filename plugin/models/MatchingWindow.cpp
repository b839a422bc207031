// models::MatchingWindow: the matching window's show and close.
#include "plugin/models/MatchingWindow.h"

#include <memory>

#include "plugin/models/MXMatchingViewState.h"
#include "plugin/models/MXSRICPWindowController.h"
#include "plugin/models/SRViewMXMatching.h"

namespace mx::models {

void MatchingWindow::show() {
    MXMatchingViewState& s = SRViewMXMatching(view_).state();
    if (!s.icpWindowController) s.icpWindowController = std::make_unique<MXSRICPWindowController>(view_);
    // Needed for a repeated show, when the controller already exists and its constructor does not
    // run.
    s.icpWindowController->configure();
    s.icpWindowController->showWindow(25);
}

bool MatchingWindow::isVisible() const {
    MXSRICPWindowController* window = SRViewMXMatching(view_).windowController();
    return window && window->isVisible();
}

void MatchingWindow::forcedClose() {
    // Before the first show there is no controller and nothing happens. Afterwards it is kept for
    // the next show.
    if (MXSRICPWindowController* window = SRViewMXMatching(view_).windowController()) window->forcedClose();
}

void MatchingWindow::close() {
    // The 3D window closes: the window goes without switching the view's mode.
    MXMatchingViewState& s = SRViewMXMatching(view_).state();
    // Must come before the release: the follow-up runs from the window's Close event, and the
    // controller's destructor removes that filter without clearing landmarks or restoring
    // opacities.
    if (s.icpWindowController) s.icpWindowController->forcedClose();
    s.icpWindowController.reset();
}

}  // namespace mx::models
