#pragma once
// analysis::Undo: the rulers' kinds of the run's undo manager (they were part of MXUndoManager): a
// point added to a ruler ("3D Measure Point Change") and a measure deleted ("3D Measurement Change").
// The registration copies the current ruler's points; each restore puts a list back into the ruler
// of the registered index (rulers 0, 1 and 2). Nothing without a 3D view.
//
// Main thread only.
#include <QString>

namespace mx {

class MXUndoManager;

namespace analysis {

class Undo {
public:
    static QString addPointKind();
    static QString deleteMeasureKind();
    // Recorded as "registerUndoAddMXRulerAtIndex" with the index.
    static void registerAddRulerPoint(MXUndoManager* manager, int index);
    // Recorded as "registerUndoDeleteMXRulerAtIndex" with the index.
    static void registerDeleteRulerMeasure(MXUndoManager* manager, int index);
};

}  // namespace analysis
}  // namespace mx
