/*
 * Keeps the view's one selected tooth in the shared view state and paints the teeth from it. A
 * selection runs in a fixed order: the prop is looked up among the tooth actors, the undo snapshot
 * is taken if asked for, the state changes, and then the colours, the tooth window, the extraction
 * and the record editor follow. The colour passes read the selected tooth from the state, so the
 * state has to be set before them.
 */
#include "plugin/teeth/TeethSelection.h"

#include <memory>

#include <vtkActor.h>

#include "host/surface/SRView.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/logic/RecordEditor.h"
#include "plugin/teeth/TeethExtraction.h"
#include "plugin/teeth/TeethSingleParts.h"
#include "plugin/teeth/TeethToothWindow.h"

namespace mx::teeth {

using namespace single;

Selection::Selection(SRView* view) : view_(view) { Q_ASSERT(view); }

vtkActor* Selection::getSelectedToothActor() const { return stateOf(view_).selectedTooth; }

void Selection::selectToothActor(vtkProp* prop) {
    const std::shared_ptr<MX3DTeeth> arch = SRViewMXTooth(view_).get3DTeeth();
    selectToothActor(prop, !arch || !arch->curvedPath);
}

void Selection::selectToothActor(vtkProp* prop, bool registerUndo) {
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    const int index = set ? indexOf(set->toothActors, prop) : -1;
    // A prop that is not among the teeth ends here, before the snapshot, so it leaves no undo
    // step.
    if (index < 0) return;
    if (registerUndo) registerToothChange();
    stateOf(view_).selectedTooth = set->toothActors[index];
    selectAllTeeth();
    ToothWindow(view_).showToothWindow();
    teeth::Extraction(view_).selectExtractActorForSelectedTooth();
    RecordEditor::toothSelected(view_, set->toothActorNumbers.value(index));
}

void Selection::selectLastToothActor() {
    unselectAllTeeth();
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    if (!set || set->toothActors.isEmpty()) return;
    selectToothActor(set->toothActors.last(), false);
    // The selection has just painted the tooth in the selected colour; this second pass turns it
    // pale while it stays the selected tooth.
    unselectAllTeeth();
}

void Selection::selectAllTeeth() {
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    if (!set) return;
    vtkActor* selected = stateOf(view_).selectedTooth;
    for (const MXActorPtr& actor : set->toothActors) setColor(actor, actor == selected ? kToothSelectedColor : kToothOtherColor);
}

void Selection::unselectAllTeeth() {
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    if (!set) return;
    vtkActor* selected = stateOf(view_).selectedTooth;
    for (const MXActorPtr& actor : set->toothActors) setColor(actor, actor == selected ? kToothPaleColor : kToothOtherColor);
    redraw(view_);
}

}  // namespace mx::teeth
