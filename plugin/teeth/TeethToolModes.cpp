/*
 * Switches the view between its normal tool and the two teeth modes, keeping the tool to return to
 * in the view's teeth state. Both modes use the same previousToolMode field, so a stop call brings
 * back whatever the latest start stored. The add mode has a separate flag:
 * setShouldAddTooth(false) clears only that and leaves the tool alone, while stopAddingToothPoint
 * restores the tool and leaves the flag alone.
 */
#include "plugin/teeth/TeethToolModes.h"

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "plugin/core/MXConstants.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/logic/RecordEditor.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethSelection.h"
#include "plugin/teeth/TeethSingleParts.h"
#include "plugin/teeth/TeethTools.h"
#include "plugin/teeth/TeethToothWindow.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/SRControllerMXAdd.h"

namespace mx::teeth {

using namespace single;

ToolModes::ToolModes(SRView* view) : view_(view) { Q_ASSERT(view); }

void ToolModes::setShouldAddTooth(bool add) {
    MXTeethViewState& s = stateOf(view_);
    s.shouldAddTooth = add;
    if (!add) return;
    // With nothing selected, the tooth remembered earlier is kept rather than overwritten with
    // null.
    if (s.selectedTooth) s.previousSelectedTooth = s.selectedTooth;
    s.selectedTooth = nullptr;
    Selection(view_).unselectAllTeeth();
    // Read before the tooth tool is made current, otherwise the mode would return to itself.
    s.previousToolMode = currentTool(view_);
    if (SRController* controller = view_->controller()) SRControllerMXAdd(controller).mx_setMxCurrentTool(MXSRToolTooth);
    ToothWindow(view_).showToothWindow();
    RecordEditor::teethChanged(view_);
}

bool ToolModes::shouldAddTooth() const { return stateOf(view_).shouldAddTooth; }

void ToolModes::stopAddingToothPoint() {
    selectToolCell(view_, stateOf(view_).previousToolMode);
    refreshPanel(view_);
    RecordEditor::addToothStopped(view_);
}

void ToolModes::startAddingArchPoints() {
    MXTeethViewState& s = stateOf(view_);
    s.previousToolMode = currentTool(view_);
    if (SRController* controller = view_->controller()) SRControllerMXAdd(controller).mx_setMxCurrentTool(MXSRToolTeethPath);
    MXModelServices* models = MXModelServices::shared();
    // Without the model services the upper jaw is taken as the working one.
    const bool maxillary = models ? models->getIsMaxillary(view_) : true;
    view3d::Opacity::set(view_, jawGroup(maxillary), 0.4);
}

void ToolModes::stopAddingArchPoints() {
    // The start does not record which jaw it faded, so both go back to full opacity.
    view3d::Opacity::set(view_, jawGroup(true), 1.0);
    view3d::Opacity::set(view_, jawGroup(false), 1.0);
    applyToothVisibility(view_);
    refreshPanel(view_);
    selectToolCell(view_, stateOf(view_).previousToolMode);
    RecordEditor::archPointsStopped(view_);
}

}  // namespace mx::teeth
