/*
 * Holds one process-wide callback that names a model slot for a view. A lookup copies it before
 * the call, so the callback may replace itself while it runs.
 */
#include "plugin/view3d/MXSRModelSlots.h"

namespace mx::view3d {

namespace {

// Built on first use, so registrations made by static initialisers of other sources find it ready.
ModelSlots::SlotOf& movedByMatchingAnswer() {
    static ModelSlots::SlotOf answer;
    return answer;
}

}  // namespace

void ModelSlots::setMovedByMatching(SlotOf slotOf) { movedByMatchingAnswer() = std::move(slotOf); }

int ModelSlots::movedByMatching(SRView* view) {
    const SlotOf answer = movedByMatchingAnswer();
    return answer ? answer(view) : -1;
}

ModelSlots::Scope::Scope() : movedByMatching_(movedByMatchingAnswer()) {}

ModelSlots::Scope::~Scope() { movedByMatchingAnswer() = std::move(movedByMatching_); }

}  // namespace mx::view3d
