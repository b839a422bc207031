// The rulers' kinds of the undo manager, registered when the plug-in loads.
#include "plugin/analysis/AnalysisUndo.h"

#include <QVariantList>

#include "plugin/analysis/RulerEditing.h"
#include "plugin/analysis/RulerSet.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/services/MXRun.h"

namespace mx::analysis {

namespace {

SRView* runView() {
    return MXRun::view3D();
}

// The current ruler's points (what a registration keeps).
std::optional<std::any> currentRulerPoints(const std::any&) {
    // With no 3D view open there is no snapshot at all. That differs from a view without a current
    // ruler, which yields an empty list below.
    SRView* view = runView();
    if (!view) return std::nullopt;
    MXRuler* ruler = RulerSet(view).current();
    return std::any(ruler ? ruler->point3DPositionArray() : QVariantList());
}

// The points of the ruler of the registered index (what a restore replaces).
std::optional<std::any> indexedRulerPoints(const std::any& context) {
    SRView* view = runView();
    if (!view) return std::nullopt;
    // The context has to hold exactly an int, because any_cast throws std::bad_any_cast for
    // another type, even another integer type.
    MXRuler* ruler = RulerSet(view).ruler(std::any_cast<int>(context));
    return std::any(ruler ? ruler->point3DPositionArray() : QVariantList());
}

void restoreRuler(const std::any& snapshot, const std::any& context) {
    if (SRView* view = runView())
        RulerEditing(view).restoreRulerPoint3DPositionArrayWithArray(std::any_cast<const QVariantList&>(snapshot), std::any_cast<int>(context));
}

void registerKinds() {
    // Both kinds share the same three functions and differ only in their key and in the action
    // name.
    for (const bool add : {true, false}) {
        UndoKind kind;
        kind.snapshot = currentRulerPoints;
        kind.current = indexedRulerPoints;
        kind.restore = restoreRuler;
        const QString name = add ? QStringLiteral("3D Measure Point Change") : QStringLiteral("3D Measurement Change");
        // The name is captured by value, since the local string ends with each pass of the loop
        // while the lambda is kept in the kind.
        kind.actionName = [name](const std::any&) { return name; };
        MXUndoManager::registerKind(add ? Undo::addPointKind() : Undo::deleteMeasureKind(), std::move(kind));
    }
}

// The comma expression runs registerKinds() during static initialisation, and the constant only
// gives that call a place to happen.
[[maybe_unused]] const bool registered = (registerKinds(), true);

}  // namespace

QString Undo::addPointKind() { return QStringLiteral("ruler point added"); }
QString Undo::deleteMeasureKind() { return QStringLiteral("ruler measure deleted"); }

// The snapshot reads the current ruler but the restore writes to the ruler of `index`, so pass the
// current ruler's index to get the points back where they came from.
void Undo::registerAddRulerPoint(MXUndoManager* manager, int index) {
    if (manager) manager->registerUndo(addPointKind(), {QStringLiteral("registerUndoAddMXRulerAtIndex"), QString::number(index)}, index);
}

void Undo::registerDeleteRulerMeasure(MXUndoManager* manager, int index) {
    if (manager) manager->registerUndo(deleteMeasureKind(), {QStringLiteral("registerUndoDeleteMXRulerAtIndex"), QString::number(index)}, index);
}

}  // namespace mx::analysis
