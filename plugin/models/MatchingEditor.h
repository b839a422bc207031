#pragma once
// models::MatchingEditor — the one writer of a 3D view's matching record (MXMatchingViewState: the
// landmarks on the moved model and on the surface it is fitted to, and the manual placement the
// window's sliders show) and the one that announces its changes (models::Announcements,
// ModelsChange::Matching). The matching role (SRViewMXMatching) calls these edits as the user picks
// landmarks, moves the sliders, matches, resets or closes; the matching window observes the
// announcements of its view and reads the counts and the placement again.
//
// An edit that changes the record announces; one that leaves it as it was (a placement already
// there, no landmarks to clear) announces nothing. Batched on the main queue: the edits of one user
// action announce once. The markers' actors are the role's: the editor keeps them in the record
// beside their positions and takes them out of the lists, the role adds them to and removes them
// from the renderer.
//
// Made on the spot on the view; keeps no state of its own. Main thread only.
#include <array>

#include "plugin/models/MXMatchingViewState.h"

class SRView;
class vtkActor;

namespace mx::models {

class MatchingEditor {
public:
    explicit MatchingEditor(SRView* view);

    // A landmark at `point` (world mm) with its marker, on the moved model (`onSource`) or on the
    // surface it is fitted to.
    void addLandmark(const double point[3], bool onSource, vtkActor* marker);
    // Every landmark gone from the lists (their markers left the renderer first).
    void clearLandmarks();
    // The placement's shift (mm along x, y, z) and turn (degrees about x, y, z) as the sliders show it.
    void setShift(const std::array<double, 3>& shift);
    void setTurn(const std::array<double, 3>& turn);
    // Both back to 0 (the model stays where it is).
    void restartPlacement();

private:
    void setPlacement(std::array<double, 3>& values, const std::array<double, 3>& to);
    void announce() const;

    SRView* view_;
    MXMatchingViewState& state_;
};

}  // namespace mx::models
