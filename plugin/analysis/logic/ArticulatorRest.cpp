#include "plugin/analysis/logic/ArticulatorRest.h"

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
    m->setBiteOpening(0.0);
    m->setBiteProtrusion(0.0);
    m->setBiteLaterotrusion(0.0);
    return true;
}

bool ArticulatorRest::restore(MXArticulator& articulator) {
    MXArticulator* m = &articulator;
    if (!openingIsReset_) return false;
    openingIsReset_ = false;
    m->setBiteOpening(tempOpening_);
    m->setBiteProtrusion(tempProtrusion_);
    m->setBiteLaterotrusion(tempLaterotrusion_);
    return true;
}

}  // namespace mx::analysis
