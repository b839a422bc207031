#pragma once
// analysis::RulerEditing: the 3D view's edits of its rulers: points added to, measures deleted from
// and points levelled on the current ruler, and a ruler's points put back by an undo step or the
// plan file. The record edits and their undo steps are analysis::RulerEditor's ("3D Measure Point
// Change" for an added point, "3D Measurement Change" for deletions and levelling, by ruler index);
// this role removes the actors that go with the points and has the view redrawn. Made on the spot
// on the view: analysis::RulerEditing(view).
//
// When the point markers are hidden, a measure cannot be deleted: an error line is logged, the
// points stay and no undo step is registered.
//
// Main thread only.
#include <QVariantList>

#include <initializer_list>

#include "plugin/analysis/RulerSet.h"
#include "plugin/analysis/logic/RulerEditor.h"

class SRView;

namespace mx::analysis {

class RulerEditing {
public:
    explicit RulerEditing(SRView* view);

    void addMeasure3DPoint(const double point[3]);
    void deleteMeasureAtIndex(int index);
    void deleteLastMeasure();
    void deleteAllMeasures();
    // Every point's z to the mean z of itself and its neighbours (undoable).
    void zLevelAllMeasure3DPoints();
    // Restores ruler `rulerIndex` (0, 1 or 2; any other value means 0): its orthodontic range from
    // the number of points, its old actors removed, its point list replaced by the given points
    // (entries that are not Point3D values are dropped), then a redraw. Registers no undo.
    void restoreRulerPoint3DPositionArrayWithArray(const QVariantList& points, int rulerIndex);

private:
    // The current ruler's editor, registering its undo steps by the current ruler's index.
    RulerEditor editor() const;
    // Whether the current ruler has a marker with an actor for each point index (logs otherwise).
    bool canRemovePoints(std::initializer_list<int> indices);
    void removeMeasure3DPointAtIndex(int index);

    SRView* view_;
    RulerSet rulers_;
};

}  // namespace mx::analysis
