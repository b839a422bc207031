#pragma once
// hub::ArchPositions (MaxillonPluginFilter's arch positions before): the switch between the arch
// positions of a run (both jaws, upper, lower), the restore of a position's curve with its plan, the
// checks of the arch curve (planar, nodes' orientation), clearing the curve, and clearing the plan
// data of the current position. Owned by the principal class, which forwards to it where the host or
// other subsystems call.
#include <QtGlobal>

#include "plugin/services/MXRunState.h"

class CPRStraightenedView;

namespace mx {
class MaxillonPluginFilter;
}

namespace mx::hub {

class ArchPositions {
public:
    ArchPositions(MaxillonPluginFilter& filter, MXRunState& state) : filter_(filter), state_(state) {}
    ArchPositions(const ArchPositions&) = delete;
    ArchPositions& operator=(const ArchPositions&) = delete;

    // The plan of the current position is archived and cleared, and the plan of `position` restored.
    void setCurrentCurvedPathPosition(qint64 position);
    // The stored arch position of the series (0 when none), its curve and its plan.
    void unarchivePluginObjects();
    // The stored curve of `position` with its plan; without one, the host's curve is offered or
    // refused.
    void unarchiveCurvedPathForCurvedPathPosition(qint64 position);
    // Asks whether a position without a curve takes a copy of the current curve; "No" clears it.
    void noCurvedPathForPositionAlert();
    // Clears the arch curve and selects the curve tool.
    void clearPath();
    // Whether the arch curve is planar and measurable; asks to fix it otherwise.
    bool isCurvedPathAPlaneCurve();
    bool alertShouldFixCurvedPathNotPlanar(bool notPlanar);
    // The curve's initial normal points down and its nodes run in the expected direction.
    void checkCurvedPath();
    // Clears the plan data of the current arch position: the plug-in's 3D actors, the section records
    // and marks with their regions, the nerve points and radii.
    void resetData();
    // Clears the section records and panoramic marks only (implant actors, both dictionaries, the
    // current record and mark, the regions of the middle transverse and panoramic views) and lets
    // the implant panel reload.
    void deleteAllTransverseAndCPRViewData();
    // The panoramic reformation view of the run (null without a CPR window).
    CPRStraightenedView* panoramicReformationView() const;

private:
    // Marks the middle transverse and panoramic views for display.
    void updatePlanningViews();
    void restoredCurveNotPlanar();

    MaxillonPluginFilter& filter_;
    MXRunState& state_;
};

}  // namespace mx::hub
