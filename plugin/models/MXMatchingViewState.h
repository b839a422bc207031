#pragma once
// The matching state of one 3D view, kept in the view's MXSRViewPlanState: the landmarks picked on
// the moved model (source) and on the surface it is fitted to (target), each a marker actor in the
// view's renderer and its position, the manual placement the window's sliders show, and the
// matching window of the view. SRViewMXMatching is the only writer of the landmarks and the
// placement and announces each change (models::Announcements, ModelsChange::Matching); the window
// reads them in its refresh and keeps no copy.
//
// The source and target lists are not paired: their lengths may differ and their order means
// nothing for the fit; each landmark only selects a region of its surface.
//
// Main thread only.
#include <QList>

#include <array>
#include <memory>

#include <vtkActor.h>
#include <vtkSmartPointer.h>

#include "plugin/view3d/MXSRViewPlanState.h"

class SRView;

namespace mx {

class MXSRICPWindowController;

using MXLandmarkMarkers = QList<vtkSmartPointer<vtkActor>>;
using MXLandmarkPositions = QList<std::array<double, 3>>;

struct MXMatchingViewState : MXSRViewFeatureState {
    explicit MXMatchingViewState(SRView* view);
    ~MXMatchingViewState() override;

    // Marker actors and positions (world millimetres) of the landmarks, in pick order; entry i of
    // a position list belongs to marker i of its marker list.
    MXLandmarkMarkers icpSource3DPointsArray;
    MXLandmarkPositions icpSource3DPointPositionsArray;
    MXLandmarkMarkers icpTarget3DPointsArray;
    MXLandmarkPositions icpTarget3DPointPositionsArray;
    // The moved model's position (mm along x, y, z) and orientation (degrees about x, y, z) as the
    // window's sliders placed it last: what the sliders show. Back to 0 without moving the model
    // after a match, when the actor mode ends in matching and when the window closes; to 0 with the
    // model by Reset Position.
    std::array<double, 3> placementShift{};
    std::array<double, 3> placementTurn{};
    // The matching window (made at its first showing, released when the 3D window closes).
    std::unique_ptr<MXSRICPWindowController> icpWindowController;

private:
    SRView* view_;
};

}  // namespace mx
