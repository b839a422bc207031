/*
 * Turns the rulers' points into VTK actors and removes those actors again. displayMeasure() is the
 * entry point: it deletes the old actors of a ruler, makes new ones from its points and requests a
 * repaint. Actors are kept in per-ruler lists of the view's state, while the plane markers and the
 * single arch curve sit in the view's actor registry. These lists are how an actor is found again
 * for deletion, so whatever is drawn has to be recorded there. Most helpers work on the current
 * ruler, which displayMeasure() switches while it draws both jaws.
 */
#include "plugin/analysis/RulerDrawing.h"

#include <vtkActor.h>
#include <vtkFloatArray.h>
#include <vtkParametricFunctionSource.h>
#include <vtkParametricSpline.h>
#include <vtkPlaneSource.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkPolyLine.h>
#include <vtkProperty.h>
#include <vtkSmartPointer.h>
#include <vtkTubeFilter.h>

#include "host/surface/SRView.h"
#include "platform/BoxedValues.h"
#include "plugin/analysis/AnalysisActors.h"
#include "plugin/analysis/MXAnalysisViewState.h"
#include "plugin/analysis/RulerSet.h"
#include "plugin/analysis/logic/ActiveRange.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx::analysis {

namespace {

constexpr char kRulerCurvedPathActor[] = "MXSRRulerCurvedPathActor";
constexpr double kPointRadius = 0.3;

MXAnalysisViewState& stateOf(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXAnalysisViewState>(); }

void toArray(const N3Vector& v, double out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// A two-point line with "TubeRadius" as its active scalars, tubed with `sides` sides.
vtkSmartPointer<vtkPolyData> tubeAlong(vtkPoints* points, float radius, int sides, bool capping) {
    auto line = vtkSmartPointer<vtkPolyData>::New();
    line->SetPoints(points);
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    // One polyline cell runs through all points in their order: its length comes first, then the
    // point ids. A ruler line gives 2, 0, 1; the arch curve passes many samples through the same
    // code.
    cells->InsertNextCell(vtkIdType(points->GetNumberOfPoints()));
    for (vtkIdType i = 0; i < points->GetNumberOfPoints(); ++i) cells->InsertCellPoint(i);
    line->SetLines(cells);
    auto radii = vtkSmartPointer<vtkFloatArray>::New();
    radii->SetName("TubeRadius");
    radii->SetNumberOfTuples(points->GetNumberOfPoints());
    for (vtkIdType i = 0; i < points->GetNumberOfPoints(); ++i) radii->SetValue(i, radius);
    line->GetPointData()->AddArray(radii);
    line->GetPointData()->SetActiveScalars("TubeRadius");
    auto tube = vtkSmartPointer<vtkTubeFilter>::New();
    tube->SetInputData(line);
    tube->SetNumberOfSides(sides);
    // The active scalars are taken as the radius itself, so the tube is as thick as the values in
    // "TubeRadius" and the filter's own radius setting plays no part.
    tube->SetVaryRadiusToVaryRadiusByAbsoluteScalar();
    tube->SetCapping(capping);
    // The filter has to run here, because the caller receives the bare output and nothing would
    // update it later. The returned smart pointer keeps that output alive after the filter is
    // gone.
    tube->Update();
    return tube->GetOutput();
}

void showPolyData(vtkActor* actor, vtkPolyData* polyData) {
    if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
        mapper->SetInputData(polyData);
        // The tubes still carry their radius array as active scalars. With scalar visibility on,
        // the mapper would colour them by radius and the colour set in style() would not show.
        mapper->ScalarVisibilityOff();
    }
}

void style(vtkActor* actor, double r, double g, double b, double opacity) {
    actor->GetProperty()->SetColor(r, g, b);
    actor->GetProperty()->SetOpacity(opacity);
    // VTK pickers skip such actors, so lines, planes and the curve do not catch a pick meant for
    // what lies behind them.
    actor->SetPickable(false);
    actor->SetDragable(false);
}

}  // namespace

RulerDrawing::RulerDrawing(SRView* view) : view_(view), rulers_(view) { Q_ASSERT(view); }

void RulerDrawing::displayMeasure() {
    const int current = rulers_.currentIndex();
    const MXRulerWindow window = rulerWindowOf(current);
    switch (window) {
        case MXRulerWindow::Ruler:
            displayCurrentMeasure();
            break;
        case MXRulerWindow::Orthodontic:
            // Both jaws' rulers together, each with its arch, compared by the Bolton analysis.
            deleteAllMeasurePlaneActor();
            for (const MXRulerKindRow& row : kRulerKinds) {
                if (row.window != window) continue;
                // The drawing helpers read the current ruler, so each jaw is made current in turn.
                // The plane markers were cleared once before the loop because both jaws append to
                // one shared list; clearing inside it would drop the first jaw's planes.
                rulers_.setCurrentIndex(row.kind);
                displayCurrentMeasure();
                displayAlignMeasure();
            }
            // The user's ruler is put back before the curve and the reference tooth are read from
            // it. The curve also has to wait for the end of the loop, since displayAlignMeasure()
            // deletes the one shared curve actor on each pass.
            rulers_.setCurrentIndex(current);
            if (rulers_.current()->isCurveEnabled) displayRulerCurvedPath();
            rulers_.editor(MXRuler::Mandibular).analyseBolton(*rulers_.ruler(MXRuler::Maxillary), rulers_.current()->indexOfReferenceTooth);
            break;
    }
    view_->setNeedsDisplay(true);
}

void RulerDrawing::displayCurrentMeasure() {
    MXRuler* ruler = rulers_.current();
    // The old actors go before showMeasures is tested, so hiding the measures clears them from the
    // view. The marker list then stays empty, which is what makes RulerEditing refuse to delete
    // single measures.
    deleteActorsOfRuler(rulers_.currentIndex(), true, true, false, false);
    if (!ruler->showMeasures) return;
    displayAllMeasure3DPoints();
    displayRulerLinesContinuous(ruler->mode == MXRuler::Continuous);
}

void RulerDrawing::displayAlignMeasure() {
    // Clearing comes before updateArch(), as it also clears the alignment in the ruler's record
    // and would otherwise wipe the new result. The arch is updated even when the curve is
    // disabled; just the drawing is skipped.
    deleteAllOrthoActor(rulers_.currentIndex());
    rulers_.currentEditor().updateArch();
    if (rulers_.current()->isCurveEnabled) {
        displayAllAlignPoints();
        displayRulerLinesAlign();
    }
}

void RulerDrawing::displayAllMeasure3DPoints() {
    MXRuler* ruler = rulers_.current();
    const ActiveRange range = activeRangeOf(*ruler);
    MXActorArray& markers = stateOf(view_).rulerActors[size_t(rulers_.currentIndex())].measurePoint3DActorArray;
    SRViewMXPolydata polydata(view_);
    for (qsizetype i = 0; i < ruler->pointCount(); ++i) {
        double r = 0, g = 1, b = 1, opacity = 1.0;
        // range.sel is the first point of the selected measure: with 4, points 4 and 5 are
        // highlighted. The test for a selection matters because a sel of -1 would otherwise colour
        // point 0 through sel + 1.
        if (ruler->indexOfSelectedMeasure >= 0 && (i == range.sel || i == range.sel + 1)) {
            r = 229.0 / 255.0;
            g = 205.0 / 255.0;
            b = 1.0;
        }
        // Tested last, so an inactive point is white even when it belongs to the selected measure.
        if (!range.active(i)) {
            r = g = b = 1.0;
            opacity = 0.3;
        }
        double center[3];
        toArray(ruler->pointAtIndex(i), center);
        // One entry is appended per point, in point order, so a marker's index equals its point's
        // index. RulerEditing relies on this when it removes both, and the list must be empty when
        // this loop starts.
        markers.append(polydata.point3DActorAtPosition(center, kPointRadius, r, g, b, opacity));
    }
}

void RulerDrawing::displayRulerLinesContinuous(bool continuous) {
    MXRuler* ruler = rulers_.current();
    const ActiveRange range = activeRangeOf(*ruler);
    const long long n = ruler->pointCount();
    const int step = continuous ? 1 : 2;
    // With 5 points, continuous mode draws 0-1, 1-2, 2-3 and 3-4, while paired mode draws 0-1 and
    // 2-3 and leaves point 4 without a line. The count is signed, so an empty ruler gives the
    // limit -1 and no pass.
    for (long long i = 0; i < n - 1; i += step) {
        double from[3], to[3];
        toArray(ruler->pointAtIndex(i), from);
        toArray(ruler->pointAtIndex(i + 1), to);
        const bool selected = i == range.sel;
        renderRulerLine(from, to, selected, range.active(i), rulers_.currentIndex(), false);
        if (rulerWindowOf(rulers_.currentIndex()) == MXRulerWindow::Orthodontic && selected) renderPlanes(from, to);
    }
}

void RulerDrawing::displayRulerLinesAlign() {
    MXRuler* ruler = rulers_.current();
    const QVariantList& aligned = ruler->alignCurvePoint3DPositionArray;
    for (qsizetype i = 0; i + 1 < aligned.size(); ++i) {
        const auto a = aligned.at(i).value<platform::Point3D>();
        const auto b = aligned.at(i + 1).value<platform::Point3D>();
        const double from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
        renderRulerLine(from, to, i == ruler->indexOfSelectedMeasure, ruler->isActive, rulers_.currentIndex(), true);
    }
}

void RulerDrawing::renderRulerLine(const double from[3], const double to[3], bool selected, bool active, int rulerIndex,
                                    bool align) {
    vtkSmartPointer<vtkActor> actor = SRViewMXPolydata(view_).actorFromOsiriX();
    if (!actor) return;
    // Recorded only once the actor is known to exist, so no null entry gets in; the flag picks the
    // list that deleteActorsOfRuler() later empties for this kind of line.
    MXRulerActorLists& lists = stateOf(view_).rulerActors[size_t(rulerIndex)];
    (align ? lists.rulerLineAlignActors : lists.rulerLineActors).append(actor);
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->InsertNextPoint(from);
    points->InsertNextPoint(to);
    showPolyData(actor, tubeAlong(points, selected ? 0.09f : 0.05f, 20, false));
    // Alignment lines take their opacity from the ruler and ignore `active`; a selected one
    // differs by thickness alone. A selected but inactive ruler line ends in the last branch,
    // faint white yet still 0.09 thick.
    if (align)
        style(actor, 0, 1, 0, rulers_.ruler(rulerIndex)->isActive ? 1.0 : 0.5);
    else if (selected && active)
        style(actor, 1, 0, 1, 1.0);
    else if (active)
        style(actor, 0, 1, 1, 1.0);
    else
        style(actor, 1, 1, 1, 0.2);
}

// Marks both ends of a line with a square standing across it, since the normal runs along the
// line. Without an actor registry nothing is drawn.
void RulerDrawing::renderPlanes(const double p1[3], const double p2[3]) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.actors) return;
    MXActorArray& planes = s.actors->part<analysis::ActorSet>().rulerPlaneActors;
    double normal[3];
    SRViewMXPolydata::normalizedVector(normal, p2, p1);
    for (const double* center : {p1, p2}) {
        vtkSmartPointer<vtkActor> actor = SRViewMXPolydata(view_).actorFromOsiriX();
        if (!actor) return;
        planes.append(actor);
        auto plane = vtkSmartPointer<vtkPlaneSource>::New();
        // The corners span a square of 3 by 3 at the origin. SetCenter then moves it onto the end
        // point and SetNormal turns it about that centre.
        plane->SetOrigin(0, 0, 0);
        plane->SetPoint1(0, 3, 0);
        plane->SetPoint2(3, 0, 0);
        plane->SetCenter(center[0], center[1], center[2]);
        plane->SetNormal(normal);
        plane->Update();
        showPolyData(actor, plane->GetOutput());
        style(actor, 1, 0, 1, 0.5);
    }
}

void RulerDrawing::displayAllAlignPoints() {
    MXRuler* ruler = rulers_.current();
    MXActorArray& markers = stateOf(view_).rulerActors[size_t(rulers_.currentIndex())].measureAlignPoint3DActorArray;
    SRViewMXPolydata polydata(view_);
    const QVariantList& aligned = ruler->alignCurvePoint3DPositionArray;
    for (qsizetype i = 0; i < aligned.size(); ++i) {
        const auto p = aligned.at(i).value<platform::Point3D>();
        const double center[3] = {p.x, p.y, p.z};
        // The midline point is red and the others are green; an index outside the list leaves them
        // all green.
        const bool midline = i == ruler->indexOfMidlineAlignPoint;
        markers.append(polydata.point3DActorAtPosition(center, kPointRadius, midline ? 1 : 0, midline ? 0 : 1, 0, 1.0));
    }
}

void RulerDrawing::displayRulerCurvedPath() {
    const std::optional<QVariantList> nodes = rulers_.current()->curvePoints();
    if (!nodes || nodes->isEmpty()) return;
    auto points = vtkSmartPointer<vtkPoints>::New();
    for (const QVariant& node : *nodes) {
        const auto p = node.value<platform::Point3D>();
        points->InsertNextPoint(p.x, p.y, p.z);
    }
    auto spline = vtkSmartPointer<vtkParametricSpline>::New();
    spline->SetPoints(points);
    auto source = vtkSmartPointer<vtkParametricFunctionSource>::New();
    source->SetParametricFunction(spline);
    // The sampling grows with the number of nodes, ten steps for each: 12 nodes give a resolution
    // of 120.
    source->SetUResolution(10 * int(nodes->size()));
    source->Update();
    vtkPoints* samples = source->GetOutput()->GetPoints();
    if (!samples) return;
    vtkSmartPointer<vtkPolyData> tube = tubeAlong(samples, 0.02f, 5, true);
    // The old curve must leave the view before the insert below, which replaces the entry under
    // the same key; the previous actor could then no longer be found for deletion.
    deleteCurveActor();
    vtkSmartPointer<vtkActor> actor = SRViewMXPolydata(view_).actorFromOsiriX();
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!actor || !s.actors) return;
    style(actor, 0, 1, 0, 0.5);
    s.actors->actorDictionary.insert(QString::fromLatin1(kRulerCurvedPathActor), actor);
    showPolyData(actor, tube);
    view_->setNeedsDisplay(true);
}

// ---- Deleting actors ------------------------------------------------------------------------------

void RulerDrawing::deleteAllMeasurePlaneActor() {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.actors) return;
    MXActorArray& planes = s.actors->part<analysis::ActorSet>().rulerPlaneActors;
    // Each actor is taken out of the view before the list is cleared, because the list is the way
    // to reach it.
    for (const MXActorPtr& actor : planes) SRViewMXPolydata(view_).mx_deleteActor(actor);
    planes.clear();
}

void RulerDrawing::deleteActorsOfRuler(int rulerIndex, bool markers, bool lines, bool alignLines, bool alignPoints) {
    MXRulerActorLists& lists = stateOf(view_).rulerActors[size_t(RulerSet::validIndex(rulerIndex))];
    SRViewMXPolydata polydata(view_);
    const auto clear = [&](MXActorArray& actors) {
        for (const MXActorPtr& actor : actors) polydata.mx_deleteActor(actor);
        actors.clear();
    };
    if (markers) clear(lists.measurePoint3DActorArray);
    if (lines) clear(lists.rulerLineActors);
    if (alignLines) clear(lists.rulerLineAlignActors);
    if (alignPoints) clear(lists.measureAlignPoint3DActorArray);
}

// There is one curve actor per view, stored under a fixed key, whichever ruler it was drawn for. A
// missing entry gives a null actor and the removal does nothing.
void RulerDrawing::deleteCurveActor() {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.actors) return;
    const QString key = QString::fromLatin1(kRulerCurvedPathActor);
    if (vtkActor* actor = s.actors->actorDictionary.value(key)) SRViewMXPolydata(view_).mx_deleteActor(actor);
    s.actors->actorDictionary.remove(key);
}

// Changes the ruler's record as well as the view, through clearAlignment(). The curve goes
// whichever ruler is named, so a caller that still needs it has to draw it again.
void RulerDrawing::deleteAllOrthoActor(int rulerIndex) {
    deleteCurveActor();
    deleteActorsOfRuler(rulerIndex, false, false, true, true);
    rulers_.editor(rulerIndex).clearAlignment();
}

// Unlike deleteAllOrthoActor(), this leaves the alignment in the rulers' records untouched.
void RulerDrawing::deleteAllRulerActors() {
    deleteAllMeasurePlaneActor();
    deleteCurveActor();
    for (const MXRulerKindRow& row : kRulerKinds) deleteActorsOfRuler(row.kind, true, true, true, true);
}

}  // namespace mx::analysis
