/*
 * Edits the matching record kept in the view's plan state, then announces the change. The editor
 * holds only a reference to that record, so editors made separately on one view work on the same
 * data.
 */
#include "plugin/models/MatchingEditor.h"

#include "plugin/models/ModelsAnnouncements.h"

namespace mx::models {

MatchingEditor::MatchingEditor(SRView* view) : view_(view), state_(MXSRViewPlanState::forView(view).feature<MXMatchingViewState>()) {}

// Marker and position go into parallel lists, so the same index must keep meaning the same
// landmark.
void MatchingEditor::addLandmark(const double point[3], bool onSource, vtkActor* marker) {
    const std::array<double, 3> position{point[0], point[1], point[2]};
    (onSource ? state_.icpSource3DPointsArray : state_.icpTarget3DPointsArray).append(marker);
    (onSource ? state_.icpSource3DPointPositionsArray : state_.icpTarget3DPointPositionsArray).append(position);
    announce();
}

void MatchingEditor::clearLandmarks() {
    // All four lists are tested, so leftovers in any one of them still lead to a clearing and an
    // announcement.
    const bool any = !state_.icpSource3DPointsArray.isEmpty() || !state_.icpTarget3DPointsArray.isEmpty() ||
                     !state_.icpSource3DPointPositionsArray.isEmpty() || !state_.icpTarget3DPointPositionsArray.isEmpty();
    if (!any) return;
    state_.icpSource3DPointsArray.clear();
    state_.icpTarget3DPointsArray.clear();
    state_.icpSource3DPointPositionsArray.clear();
    state_.icpTarget3DPointPositionsArray.clear();
    announce();
}

void MatchingEditor::setShift(const std::array<double, 3>& shift) { setPlacement(state_.placementShift, shift); }

void MatchingEditor::setTurn(const std::array<double, 3>& turn) { setPlacement(state_.placementTurn, turn); }

void MatchingEditor::restartPlacement() {
    setShift({});
    setTurn({});
}

void MatchingEditor::setPlacement(std::array<double, 3>& values, const std::array<double, 3>& to) {
    // Setting {1.5, 0, 0} twice announces once; the comparison is exact, with no tolerance.
    if (values == to) return;
    values = to;
    announce();
}

void MatchingEditor::announce() const { Announcements::announce(view_, ModelsChange::Matching); }

}  // namespace mx::models
