/*
 * Opens the tooth window, and puts the view's selection, add mode and model locks in order when it
 * closes. Showing fixes the models and closing releases them, so the two calls belong together.
 * The add mode also opens the window through showToothWindow, which therefore leaves the selection
 * and the mode flag alone.
 */
#include "plugin/teeth/TeethToothWindow.h"

#include <memory>

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/MXToothWindowController.h"
#include "plugin/teeth/logic/RecordEditor.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethSelection.h"
#include "plugin/teeth/TeethSingleParts.h"
#include "plugin/teeth/TeethToolModes.h"
#include "plugin/view3d/SRControllerMXAdd.h"

namespace mx::teeth {

using namespace single;

ToothWindow::ToothWindow(SRView* view) : view_(view) { Q_ASSERT(view); }

void ToothWindow::openAddToothWindowController() {
    // With false this returns right after clearing the flag, so the selection made next is not
    // cleared again.
    ToolModes(view_).setShouldAddTooth(false);
    Selection(view_).selectLastToothActor();
    showToothWindow();
    RecordEditor::teethChanged(view_);
}

void ToothWindow::showToothWindow() {
    setModelsDraggable(view_, false);
    MXTeethViewState& s = stateOf(view_);
    // The controller stays in the teeth state after a close, so later openings reuse it.
    if (!s.toothWindow) {
        s.toothWindow = std::make_shared<MXToothWindowController>(view_);
        s.toothWindow->setWindowLevel(25);
    }
    if (!s.toothWindow->isVisible()) s.toothWindow->showWindow();
    // The window shows: its choice of the kinds of teeth shown holds again.
    applyToothVisibility(view_);
}

void ToothWindow::toothWindowDidClose() {
    stateOf(view_).selectedTooth = nullptr;
    Selection(view_).unselectAllTeeth();
    ToolModes(view_).setShouldAddTooth(false);
    if (SRController* controller = view_->controller()) SRControllerMXAdd(controller).toolbarSetMXSRMiniToolbarTranspItemStateOff();
    setModelsDraggable(view_, true);
}

}  // namespace mx::teeth
