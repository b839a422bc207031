#pragma once
// analysis::ArticulatorEditor: the one writer of the articulator's record and the one that
// announces its changes (analysis::Announcements, AnalysisChange::Articulator, for the view given at
// construction): the three jaw movements and the six settings the articulator window forwards, one
// value at a time, by name; the jaw the working model gives it; the three occlusal points picked in
// the view; the start values again; a list read from the plan. The view's articulator role
// (SRViewMXArticulator), the plan's reading and the window call these edits; the window observes
// the announcements and shows the values again (value()).
//
// The articulator checks each value itself: one it has no geometry for is refused (false) and
// leaves every value as it was, announcing nothing (the window shows the kept value again itself).
// No edit registers an undo snapshot. What follows an edit (the actors drawn, the antagonist moved
// when the value was taken) is the caller's.
//
// Announcing edits: every edit that changed the articulator, batched on the main queue so that one
// user action announces once.
// Quiet edit: setMovementsAtRest, the movements put aside around writing the antagonist at rest and
// put back (analysis::ArticulatorRest): both happen within one piece of work that shows nothing of
// them.
//
// Made on the spot on an articulator; keeps no state of its own. Main thread only.
#include <QVariantList>

#include "platform/BoxedValues.h"

class SRView;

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
    // The editor of `articulator`, the one of the 3D view `view` (an address only; null: nothing is
    // announced).
    explicit ArticulatorEditor(MXArticulator& articulator, const SRView* view = nullptr);

    // The value taken (true), or refused with the articulator unchanged (false).
    bool set(ArticulatorValue which, double value);
    static double value(const MXArticulator& articulator, ArticulatorValue which);

    // The jaw the articulator is set on (the working model's).
    void setMaxillary(bool maxillary);
    // The three occlusal points in the order picked; false, the articulator unchanged, for points
    // on one line or farther apart than one jaw.
    bool setOcclusalPoints(const platform::Point3D& p1, const platform::Point3D& p2, const platform::Point3D& p3);
    // Every value back to the articulator's start values (in place: who holds it keeps it).
    void reset();
    // A stored list (MXArticulator::setArticulatorPropertiesWithArray); false, the articulator
    // unchanged, for a list it refuses.
    bool setProperties(const QVariantList& properties);

    // ---- Quiet ----
    // The three movements as given (the articulator's own checks apply).
    void setMovementsAtRest(double opening, double protrusion, double laterotrusion);

private:
    // The articulator changed.
    void announce() const;

    MXArticulator& articulator_;
    const SRView* view_;
};

}  // namespace analysis
}  // namespace mx
