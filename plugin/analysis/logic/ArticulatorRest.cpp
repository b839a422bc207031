#include "plugin/analysis/logic/ArticulatorRest.h"

#include "plugin/analysis/logic/ArticulatorEditor.h"
#include "plugin/plan/MXArticulator.h"

namespace mx::analysis {

bool ArticulatorRest::reset(MXArticulator& articulator) {
    MXArticulator* m = &articulator;
    // Already at rest for an earlier reset: the movements kept then are the ones to put back.
    if (openingIsReset_) return false;
    tempOpening_ = m->biteOpening();
    tempProtrusion_ = m->biteProtrusion();
    tempLaterotrusion_ = m->biteLaterotrusion();
    openingIsReset_ = true;
    ArticulatorEditor(articulator).setMovementsAtRest(0.0, 0.0, 0.0);
    return true;
}

bool ArticulatorRest::restore(MXArticulator& articulator) {
    if (!openingIsReset_) return false;
    openingIsReset_ = false;
    ArticulatorEditor(articulator).setMovementsAtRest(tempOpening_, tempProtrusion_, tempLaterotrusion_);
    return true;
}

}  // namespace mx::analysis
