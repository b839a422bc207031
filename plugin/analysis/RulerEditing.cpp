/*
 * Carries out the user's edits of the current ruler and keeps three things in step: the ruler's
 * points, their marker actors and the undo steps. Deletions check the markers where needed,
 * register the undo step, remove the points and then redraw. The shared rule is that marker i
 * belongs to point i, as RulerDrawing lays them out. Restoring points takes a ruler index instead
 * and bypasses undo.
 */
#include "plugin/analysis/RulerEditing.h"

#include "host/surface/SRView.h"
#include "platform/QtLog.h"
#include "plugin/analysis/AnalysisUndo.h"
#include "plugin/analysis/MXAnalysisViewState.h"
#include "plugin/analysis/RulerDrawing.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/services/MXRun.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx::analysis {

namespace {

MXAnalysisViewState& stateOf(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXAnalysisViewState>(); }

MXUndoManager* undoManager() {
    return MXRun::isOn() ? MXRun::undoManager() : nullptr;
}

}  // namespace

RulerEditing::RulerEditing(SRView* view) : view_(view), rulers_(view) { Q_ASSERT(view); }

// The index is captured by value, so an undo step stays tied to the ruler that was current when
// the editor was made, even if another becomes current later.
RulerEditor RulerEditing::editor() const {
    const int index = rulers_.currentIndex();
    return rulers_.editor(index, [index] { Undo::registerAddRulerPoint(undoManager(), index); },
                          [index] { Undo::registerDeleteRulerMeasure(undoManager(), index); });
}

void RulerEditing::addMeasure3DPoint(const double point[3]) {
    editor().addPoint(point);
    RulerDrawing(view_).displayMeasure();
}

bool RulerEditing::canRemovePoints(std::initializer_list<int> indices) {
    const MXRulerActorLists& actors = stateOf(view_).rulerActors[size_t(rulers_.currentIndex())];
    for (int i : indices) {
        // Indices without a point are skipped, so a caller may ask for i and i + 1 when i is the
        // last point.
        if (i < 0 || i >= rulers_.current()->pointCount()) continue;
        if (i >= actors.measurePoint3DActorArray.size() || !actors.measurePoint3DActorArray.at(i)) {
            platform::logError(QStringLiteral("the ruler has no marker for point %1: the point is kept").arg(i));
            return false;
        }
    }
    return true;
}

void RulerEditing::removeMeasure3DPointAtIndex(int index) {
    MXActorArray& markers = stateOf(view_).rulerActors[size_t(rulers_.currentIndex())].measurePoint3DActorArray;
    if (index < 0 || index >= markers.size() || !markers.at(index)) {
        platform::logError(QStringLiteral("the ruler has no marker for point %1: the point is kept").arg(index));
        return;
    }
    SRViewMXPolydata(view_).mx_deleteActor(markers.at(index));
    // Marker and point are removed together; dropping one alone would shift every later marker
    // against its point.
    markers.removeAt(index);
    editor().removePoint(index);
}

void RulerEditing::deleteMeasureAtIndex(int index) {
    MXRuler* ruler = rulers_.current();
    int i = RulerEditor::firstPointOfMeasure(*ruler, index);
    // With hidden markers nothing can be removed: then nothing is registered either.
    if (!canRemovePoints({i, i + 1})) return;
    // Registered after the check but before the first removal, while the ruler still has all its
    // points.
    editor().registerDelete();
    for (int k = 0; k < 2; ++k) {
        if (i >= ruler->pointCount()) return;
        // The same index is used twice because the list closes up: with i = 2, the former point 3
        // has moved to 2 by the second pass.
        removeMeasure3DPointAtIndex(i);
    }
    RulerDrawing(view_).displayMeasure();
}

void RulerEditing::deleteLastMeasure() {
    MXRuler* ruler = rulers_.current();
    const int n = int(ruler->pointCount());
    if (n < 2) return;
    const bool paired = ruler->mode == MXRuler::Paired;
    if (!(paired ? canRemovePoints({n - 1, n - 2}) : canRemovePoints({n - 1}))) return;
    editor().registerDelete();
    // The higher index goes first, so n - 2 still names the right point: with 6 paired points, 5
    // goes and then 4. In continuous mode one point is enough, as the previous measure still uses
    // the other.
    removeMeasure3DPointAtIndex(n - 1);
    if (paired) removeMeasure3DPointAtIndex(n - 2);
    RulerDrawing(view_).displayMeasure();
}

void RulerEditing::deleteAllMeasures() {
    MXRuler* ruler = rulers_.current();
    const int index = rulers_.currentIndex();
    editor().registerDelete();
    RulerDrawing drawing(view_);
    drawing.deleteAllMeasurePlaneActor();
    drawing.deleteActorsOfRuler(index, false, true, false, false);
    if (ruler->pointCount() > 0) {
        drawing.deleteActorsOfRuler(index, true, false, false, false);
        // Empties the ruler without going through its markers, so this works while they are hidden
        // too.
        editor().reset();
    }
    drawing.deleteAllOrthoActor(index);
    view_->setNeedsDisplay(true);
}

void RulerEditing::zLevelAllMeasure3DPoints() {
    editor().levelPoints();
    RulerDrawing(view_).displayMeasure();
}

void RulerEditing::restoreRulerPoint3DPositionArrayWithArray(const QVariantList& points, int rulerIndex) {
    const int target = RulerSet::validIndex(rulerIndex);
    // The target's own old actors go (they would stay in the view when it is not current).
    RulerDrawing(view_).deleteActorsOfRuler(target, true, true, true, false);
    // Uses the plain editor of the target rather than editor(), which would attach the undo
    // callbacks.
    rulers_.editor(target).restorePoints(points);
    RulerDrawing(view_).displayMeasure();
}

}  // namespace mx::analysis
