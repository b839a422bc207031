/*
 * Opens, closes and releases the two ruler windows of a view and keeps the current ruler, the
 * active flags and the selected tool in step with them. The window controllers, the forced-opening
 * flag and the previous tool live in MXAnalysisViewState. Both windows share one previousToolMode,
 * so the latest opening decides which tool comes back on closing.
 */
#include "plugin/analysis/RulerWindows.h"

#include <memory>

#include "host/surface/SRView.h"
#include "plugin/analysis/MXAnalysisViewState.h"
#include "plugin/analysis/MXOrthoRulerWindowController.h"
#include "plugin/analysis/MXRulerWindowController.h"
#include "plugin/analysis/RulerDrawing.h"
#include "plugin/analysis/RulerSet.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/view3d/SRControllerMXAdd.h"

namespace mx::analysis {

namespace {

MXAnalysisViewState& stateOf(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXAnalysisViewState>(); }

}  // namespace

RulerWindows::RulerWindows(SRView* view) : view_(view) { Q_ASSERT(view); }

void RulerWindows::forceOpenRuler() { stateOf(view_).forceOpenRuler = true; }

bool RulerWindows::isForceOpenRuler() const { return stateOf(view_).forceOpenRuler; }

bool RulerWindows::isOrthoRulerWindowVisible() const {
    const MXAnalysisViewState& s = stateOf(view_);
    return s.orthoRulerWindowController && s.orthoRulerWindowController->isVisible();
}

void RulerWindows::openRulerController() {
    MXAnalysisViewState& s = stateOf(view_);
    RulerSet rulers(view_);
    // With the orthodontic window visible and the mandibular ruler current, an unforced call ends
    // here, before the previous tool or the current ruler is touched. If the general ruler is
    // current or the flag is set, the opening goes on.
    if (isOrthoRulerWindowVisible() && rulerWindowOf(rulers.currentIndex()) != MXRulerWindow::Ruler && !s.forceOpenRuler) return;
    s.previousToolMode = view_->currentTool();
    // This must come before the window is made, because the constructor is given rulers.current().
    // A later opening reuses the window and the ruler it was made with.
    rulers.makeCurrent(firstRulerOf(MXRulerWindow::Ruler));
    if (!s.rulerWindowController) s.rulerWindowController = std::make_unique<MXRulerWindowController>(view_, rulers.current());
    s.rulerWindowController->showWindow();
    s.rulerWindowController->setWindowLevel(MXRulerWindowController::kWindowLevel);
    // A forced opening is good for one use: the next call is judged by the visible window again.
    s.forceOpenRuler = false;
    RulerDrawing(view_).displayMeasure();
}

void RulerWindows::openOrthoRulerController() {
    MXAnalysisViewState& s = stateOf(view_);
    s.previousToolMode = view_->currentTool();
    RulerSet rulers(view_);
    rulers.makeCurrent(firstRulerOf(MXRulerWindow::Orthodontic));
    if (!s.orthoRulerWindowController) s.orthoRulerWindowController = std::make_unique<MXOrthoRulerWindowController>(view_, rulers.current());
    s.orthoRulerWindowController->showWindow();
    s.orthoRulerWindowController->setWindowLevel(MXOrthoRulerWindowController::kWindowLevel);
    RulerDrawing(view_).displayMeasure();
}

void RulerWindows::rulerDidClose() {
    RulerSet(view_).currentEditor().setActive(false);
    if (SRController* controller = view_->controller())
        SRControllerMXAdd(controller).mx_selectToolsMatrixCellWithTag(int(stateOf(view_).previousToolMode));
}

void RulerWindows::orthoRulerDidClose() {
    RulerSet(view_).setWindowActive(MXRulerWindow::Orthodontic, false);
    if (SRController* controller = view_->controller())
        SRControllerMXAdd(controller).mx_selectToolsMatrixCellWithTag(int(stateOf(view_).previousToolMode));
}

MXRulerWindowController* RulerWindows::rulerWindowController() const { return stateOf(view_).rulerWindowController.get(); }

MXOrthoRulerWindowController* RulerWindows::orthoRulerWindowController() const { return stateOf(view_).orthoRulerWindowController.get(); }

void RulerWindows::closeAndReleaseRuler() {
    MXAnalysisViewState& s = stateOf(view_);
    // The view is going: the windows' close must not reach the view again.
    if (s.rulerWindowController) {
        // Moving the pointer out leaves the state's member null before the window's destructor
        // runs, so a lookup made during destruction finds no controller.
        std::unique_ptr<MXRulerWindowController> window = std::move(s.rulerWindowController);
        window.reset();
    }
    if (s.orthoRulerWindowController) {
        std::unique_ptr<MXOrthoRulerWindowController> window = std::move(s.orthoRulerWindowController);
        window.reset();
    }
    RulerDrawing(view_).deleteAllRulerActors();
    // Only the index is set back; makeCurrent would also run the editors, which announce for the
    // view.
    RulerSet(view_).setCurrentIndex(firstRulerOf(MXRulerWindow::Ruler));
}

}  // namespace mx::analysis
