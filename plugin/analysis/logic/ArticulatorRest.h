#pragma once
// analysis::ArticulatorRest: the articulator's jaw movements (opening, protrusion, laterotrusion)
// kept aside while the antagonist's model file is written at rest, then put back. A second reset
// before the restore keeps the movements of the first; a restore without a reset does nothing.
//
// One per 3D view (kept in its MXArticulatorViewState). Main thread only.
namespace mx {

class MXArticulator;

namespace analysis {

class ArticulatorRest {
public:
    // Keeps the movements and sets them to 0; false, changing nothing, while already at rest for an
    // earlier reset.
    bool reset(MXArticulator& articulator);
    // Puts the kept movements back; false, changing nothing, without a reset before.
    bool restore(MXArticulator& articulator);
    bool isReset() const { return openingIsReset_; }

private:
    bool openingIsReset_ = false;
    double tempOpening_ = 0.0;
    double tempProtrusion_ = 0.0;
    double tempLaterotrusion_ = 0.0;
};

}  // namespace analysis
}  // namespace mx
