#pragma once
// view3d::SectionCuts: SRViewMXAdd's transverse-plane outlines: the cuts of the implants and of the
// imported models by the current transverse plane, for the transverse view of the CPR window; the
// models' cuts come from per-slot caches built in the background (MXModelOutlineCache). Made on the
// spot on the view, SectionCuts(view).loadOutlineForModelAtIndex(0); it holds no state of its own
// (the caches live in the view's MXSRViewPlanState).
//
// Units: millimetres (u across the section, v the patient's height). Main thread only, except
// arrayOfPointsArrayFromContourPolydata (any thread).
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>

#include <optional>

class SRView;
class vtkActor;
class vtkPolyData;

namespace mx::view3d {

class SectionCuts {
public:
    explicit SectionCuts(SRView* view);

    // A list of contours, each a list of (u across the section, v = patient height) in mm.
    using OutlinePointSet = QList<QList<QPointF>>;
    // The cuts of every implant by the plane last drawn in 3D (empty when none).
    OutlinePointSet contoursArraysForImplantsAtCurrentTsp();
    // The same per implant (section key -> its contours; implants that are not cut are left out).
    QMap<QString, OutlinePointSet> contoursForImplantsAtCurrentTsp();
    // The cut of model slot `slot` at `tsp`, computed now / from the cache; nullopt when the model
    // is hidden (opacity 0), absent or (cache) not built for that section.
    std::optional<OutlinePointSet> outlinePointsAtTsp(float tsp, int slot);
    std::optional<OutlinePointSet> cachedOutlinePointsAtTsp(float tsp, int slot);
    // Starts the background build of a slot's cache (slots 0..3, a model, an empty cache, no build
    // running); shows the computed outline at once.
    void loadOutlineForModelAtIndex(int slot);
    void loadOutlineAfterDelayForModelAtIndex(int slot);
    // Drops a slot's cache (at the end of a running build).
    void deleteOutlineForModelAtIndex(int slot);
    // The outline of the model the matching pair moves (view3d::ModelSlots), built / dropped.
    void displayTransverseViewICPOutline();
    void deleteTransverseViewICPOutline();
    // The cut of an implant actor's mesh by the plane last drawn in 3D (nullopt, logged, when its
    // mesh cannot be cut or nothing is cut).
    std::optional<OutlinePointSet> intersectionWithActor(vtkActor* actor);
    // The contour cells of a cut turned into (u, v) points: moved by (-cx, -cy, 0) and turned about
    // z by `angle` degrees, u = y', v = z'. Cells below `minimumPoints` points are skipped (logged
    // with `logShort`); long cells are thinned by the integer part of n / 300; the last point of a
    // cell is left out. Any thread.
    static OutlinePointSet arrayOfPointsArrayFromContourPolydata(vtkPolyData* contour, const double center[3], double angle,
                                                                 int minimumPoints, bool logShort);

private:
    SRView* view_;
};

}  // namespace mx::view3d
