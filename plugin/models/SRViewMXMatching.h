#pragma once
// Matching of a model onto a surface by landmarks and the iterative closest point method: the
// landmarks of the 3D view's matching mode (the regions of each surface that take part), the
// matching run and its clean-up. Made on the spot on the view, SRViewMXMatching(view). Its window
// is shown and closed by models::MatchingWindow.
//
// The matching's state (MXMatchingViewState: the landmarks and the manual placement the window's
// sliders show) is written here only; every change is announced (models::Announcements,
// ModelsChange::Matching, batched and delivered from the main queue) and the matching window,
// which observes it, reads the counts and the placement again. Nothing here calls the window.
//
// Matching pairs (the 3D view's ICP mode): 0 the working model onto the CT's second iso-surface,
// 1 the wax-up onto the working model, 2 the bite onto the guide's model, 3 the antagonist onto the
// bite. A run fits the source regions (boxes of 10 x 10 x 8 mm around the source landmarks) to the
// target regions (the same boxes grown by MXICPTargetRegionMargin) with a rigid transform (VTK's
// iterative closest point method, MXIterativeClosestPointTransform, 2200 iterations, about 500
// sampled points, started by matching the centroids), moves the whole source model by
// it and locks it as its pair says.
//
// A run that cannot fit (a missing model, a landmark whose region holds no surface) alerts and
// changes no model; so does a fit that would leave the source regions farther from the target
// regions than they are (their mean distance grown by more than MXICPWorseFitTolerance): the
// model stays where the user put it. The landmarks are removed after every run.
//
// Main thread only.
#include <QString>

#include <array>

#include <vtkSmartPointer.h>

#include "plugin/models/MXMatchingViewState.h"

class SRView;
class vtkActor;
class vtkLinearTransform;
class vtkPolyData;

namespace mx {

namespace models {
class Meshes;
}
class MXSRICPWindowController;

// Half sizes of a landmark's region along x, y and z (mm).
inline constexpr double MXICPLandmarkHalfSize[3] = {5.0, 5.0, 4.0};
// What the target's regions are grown by on every side (mm). The landmarks on the two surfaces are
// picked independently, each within about 1 mm of the place meant, so two boxes of the same size
// around them cut different parts of the surface: source points near a box's faces would have no
// counterpart inside the target's box and pull the fit aside. With the target's boxes larger by
// the picks' tolerance every source point keeps its counterpart.
inline constexpr double MXICPTargetRegionMargin = 2.0;
inline constexpr int MXICPIterations = 2200;
inline constexpr int MXICPMaximumLandmarks = 500;
// How much the fit may add to the regions' mean distance before it counts as worse than the
// present position (mm): a tenth of a millimetre, the accuracy of a match. Boxes of the two sides
// that do not cover quite the same surface make a fit of a model already in place a few hundredths
// worse; that fit is applied.
inline constexpr double MXICPWorseFitTolerance = 0.1;

class SRViewMXMatching {
public:
    explicit SRViewMXMatching(SRView* view);

    MXMatchingViewState& state() const;
    // The window when it was made (null otherwise).
    MXSRICPWindowController* windowController() const;

    // ---- The pair's models ----
    // The actor of the model the current pair moves (null when missing or the pair is unknown).
    vtkActor* importedActorForICP() const;
    // The slot whose outline the transverse view shows during matching: 0 the guide's model slot,
    // 1 the working model, 2 the bite, 3 the antagonist; -1 for an unknown pair.
    int indexOfImportedActorForICP() const;
    // The slot the pair moves, its target slot (-1: the CT surface or unknown pair).
    int sourceSlot() const;
    int targetSlot() const;

    // The matching model (and, in matching pair 0, its locked followers) at an absolute position /
    // orientation (the window's sliders), which becomes the placement's shift / turn (kept and
    // announced even when there is no model, which is logged).
    void translateImportedActorWithX(double x, double y, double z);
    void rotateImportedActorWithX(double x, double y, double z);
    // The placement begins again from 0 where the model is now (nothing moves): after a match, when
    // the actor mode ends in matching, when the window closes. Announced when it was not 0.
    void restartPlacement();
    // The placement the sliders show (0 without a matching state).
    std::array<double, 3> placementShift() const;
    std::array<double, 3> placementTurn() const;

    // ---- Landmarks ----
    // A point of the host's 3D point tool picked in the matching mode (SRViewMXAdd's picking, through
    // MXSRPickTargets): on the moved model (tested first) or on its target of the current pair it
    // gets a blue sphere marker and goes to the landmark receiver (addLandmark); elsewhere nothing.
    // Pair 0 without its target mesh is logged ("icpTarget is nil"), an unknown pair too.
    void pickLandmark(const double point[3]);
    // A picked point on the moved model (onSource) or on its target, with its marker (already in
    // the view's renderer): kept in the lists, announced.
    void addLandmark(const double point[3], bool onSource, vtkActor* marker);
    int sourceLandmarkCount() const;
    int targetLandmarkCount() const;
    // Removes every marker from the renderer and empties the four lists, announced.
    void removeAllICP3DPoints();
    // Removes the marker at `index` from the renderer and from the list (an entry without actor is
    // logged and stays).
    void removeICPPointFromArray(MXLandmarkMarkers& markers, int index);
    // Drops the CT surface copy of pair 0.
    void deleteICPTarget();

    // ---- The run ----
    // One matching with the current landmarks behind a wait window, then the clean-up (the
    // placement restarted from 0, landmarks removed, redraw). Missing models alert first and change nothing.
    void runICPWithNewClipFeature(bool clip);

    // ---- Regions ----
    // The parts of `polyData` inside the boxes around the positions, appended in list order (the
    // overlap of two boxes is present twice). Never null; no positions give an empty mesh. The
    // boxes are 10 x 10 x 8 mm, grown by `margin` mm on every side (the target's regions).
    static vtkSmartPointer<vtkPolyData> clipPolyDataFrom3DPointsForActor(vtkPolyData* polyData,
                                                                          const MXLandmarkPositions& positions, double margin = 0.0);
    // The part of `polyData` inside the box around one position (grown by `margin` mm).
    static vtkSmartPointer<vtkPolyData> clipPolyDataAroundPoint(vtkPolyData* polyData, const std::array<double, 3>& position,
                                                                double margin = 0.0);
    // Appends A's polygons to B as separate triangles (first three points of each polygon); point
    // and cell data are not carried.
    static void appendPolyData(vtkPolyData* a, vtkPolyData* b);
    // The rigid fit of `source` onto `target` as the run makes it (null when either is empty).
    static vtkSmartPointer<vtkLinearTransform> fitRegions(vtkPolyData* source, vtkPolyData* target);
    // The mean distance (mm) of `source`'s points, moved by `transform` when given, from the surface
    // of `target`'s cells: every point, or an even sample of about 2000 of a larger mesh. 0 when
    // either has nothing to measure.
    static double meanDistance(vtkPolyData* source, vtkPolyData* target, vtkLinearTransform* transform = nullptr);

private:
    // The matching proper, without checks, wait window or clean-up. Empty when the models were
    // moved (or nothing could be matched and only a log line says so); otherwise the alert's
    // informative text of a refusal (nothing moved).
    QString _runICPWithNewClipFeature(bool clip);
    // The state when it was made (null otherwise): the readers make none.
    MXMatchingViewState* existingState() const;
    // A mover of one model (Meshes::placeAt, Meshes::turnTo) to an absolute shift or turn.
    using Move = void (models::Meshes::*)(int index, double x, double y, double z);
    void moveImportedActors(const std::array<double, 3>& to, Move move);
    SRView* view_;
};

}  // namespace mx
