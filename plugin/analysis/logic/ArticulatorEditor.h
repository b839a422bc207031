#pragma once
// analysis::ArticulatorEditor: the edits of the articulator's record that the articulator window
// forwards (they were the window's own): the three jaw movements and the six settings, one value at
// a time, by name.
//
// The articulator checks each value itself: one it has no geometry for is refused (false) and
// leaves every value as it was. No edit registers an undo snapshot. The window shows the values
// (value()) and decides what follows an edit (the actors drawn, the antagonist moved when the value
// was taken).
//
// Made on the spot on an articulator; keeps no state of its own. Main thread only.
namespace mx {

class MXArticulator;

namespace analysis {

// The articulator's values the window edits: the movements in millimetres of incisal travel, the
// distances and the side shift in millimetres, the angles in degrees (SagittalAngle is the
// articulator's angle Z).
enum class ArticulatorValue {
    Opening,
    Protrusion,
    Laterotrusion,
    IntercondylarDistance,
    BonwillSideDistance,
    CondylarAngle,
    BalkwillAngle,
    SideShift,
    SagittalAngle
};

class ArticulatorEditor {
public:
    explicit ArticulatorEditor(MXArticulator& articulator);

    // The value taken (true), or refused with the articulator unchanged (false).
    bool set(ArticulatorValue which, double value);
    static double value(const MXArticulator& articulator, ArticulatorValue which);

private:
    MXArticulator& articulator_;
};

}  // namespace analysis
}  // namespace mx
