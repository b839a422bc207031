/*
 * Takes teeth out of the renderer and out of the parallel lists of the view's tooth set, and
 * clears the selection pointers that could still name them. Deleting one tooth also updates the
 * extraction lists and the arch record; deleting all empties the lists in one go. Undo snapshots
 * are taken before anything is removed.
 */
#include "plugin/teeth/TeethDeletion.h"

#include <vtkActor.h>
#include <vtkRenderer.h>

#include "host/surface/SRView.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethExtraction.h"
#include "plugin/teeth/TeethSelection.h"
#include "plugin/teeth/logic/RecordEditor.h"
#include "plugin/teeth/TeethSingleParts.h"
#include "plugin/teeth/TeethToolModes.h"

namespace mx::teeth {

using namespace single;

Deletion::Deletion(SRView* view) : view_(view) { Q_ASSERT(view); }

void Deletion::deleteCurrentToothActor() {
    vtkActor* selected = stateOf(view_).selectedTooth;
    if (!selected) return;
    registerToothChange();
    deleteToothActor(selected);
    // deleteToothActor leaves nothing selected, so the new selection has to come after it.
    Selection(view_).selectLastToothActor();
    ToolModes(view_).setShouldAddTooth(false);
}

void Deletion::deleteToothActor(vtkActor* actor) {
    MXTeethViewState& s = stateOf(view_);
    teeth::ActorSet* set = teeth::actorsOf(view_);
    const int index = set ? indexOf(set->toothActors, actor) : -1;
    if (index >= 0) {
        // Holds a reference while the lists let go of theirs, so the actor outlives every step
        // below.
        const MXActorPtr keep = set->toothActors[index];
        if (s.previousSelectedTooth == actor) s.previousSelectedTooth = nullptr;
        teeth::Extraction(view_).extractorActorWillBeDeletedWithValue(actor);
        // Searched again after each removal because the indices shift: with index 2 of five
        // removed, the teeth at 3 and 4 stand at 2 and 3.
        for (int arch = indexOf(set->toothArchActors, actor); arch >= 0; arch = indexOf(set->toothArchActors, actor)) {
            set->toothArchActors.removeAt(arch);
            // The arch record names its teeth by their index among the arch teeth: the deleted
            // tooth's number goes and the later teeth move down one place.
            RecordEditor(SRViewMXTooth(view_).get3DTeeth(), {}).forgetArchActor(arch);
        }
        view_->aRenderer()->RemoveActor(keep);
        set->toothActors.removeAt(index);
        if (index < set->toothActorNumbers.size()) set->toothActorNumbers.removeAt(index);
    }
    // Runs for an actor outside the tooth list too: the selection is cleared in either case.
    s.selectedTooth = nullptr;
    refreshPanel(view_);
    redraw(view_);
}

void Deletion::deleteAllToothActorsAndRegisterUndo(bool registerUndo) {
    teeth::ActorSet* set = teeth::actorsOf(view_);
    if (!set) return;
    if (registerUndo) registerToothChange();
    MXTeethViewState& s = stateOf(view_);
    teeth::Extraction extraction(view_);
    // Clearing the previews also starts a new generation, so a worker result still on its way is
    // dropped instead of reviving previews of deleted teeth.
    extraction.deleteAllExtractObjects();
    extraction.deleteExtractorActors();
    set->toothActorsToExtract.clear();
    for (auto it = set->toothActors.rbegin(); it != set->toothActors.rend(); ++it) {
        if (s.previousSelectedTooth == it->GetPointer()) s.previousSelectedTooth = nullptr;
        view_->aRenderer()->RemoveActor(*it);
    }
    set->toothActors.clear();
    set->toothActorNumbers.clear();
    set->toothArchActors.clear();
    s.selectedTooth = nullptr;
    refreshPanel(view_);
    redraw(view_);
}

}  // namespace mx::teeth
