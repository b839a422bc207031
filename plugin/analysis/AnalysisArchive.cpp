// The analysis entries of the objects file: the smile line, the three rulers and the articulator.
// Values no line, ruler or jaw can have are never restored: they are noted for the plan archive's
// alert.
#include "plugin/analysis/logic/ArticulatorEditor.h"
#include "plugin/analysis/RulerEditing.h"
#include "plugin/analysis/RulerSet.h"
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/analysis/SRViewMXSmileLine.h"
#include "plugin/plan/MXArticulator.h"
#include "plugin/plan/MXPlanValues.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/services/MXPlanArchiveEntries.h"

namespace mx::analysis {

namespace {

// The points of a ruler or of the smile line belong together (pairs, an order): one that is no
// point of the 3D view leaves the whole list out, noted for the user.
bool holdsOnlyPoints(const QVariantList& points, const ArchiveReader& reader, const QString& record, const QString& list) {
    const qsizetype bad = planvalues::firstInvalidPoint(points);
    if (bad < 0) return true;
    reader.noteValue(record, QStringLiteral("point %1 (the %2 was left out)").arg(bad + 1).arg(list));
    return false;
}

void registerEntries() {
    PlanArchiveEntries::add({QStringLiteral("MXSmileLineKey"), 20, 10,
                             [](SRView* view) -> std::optional<QVariant> {
                                 if (const auto smile = SRViewMXSmileLine(view).getSmileLinePoint3DPositionArray()) return QVariant(*smile);
                                 return std::nullopt;
                             },
                             [](SRView* view, const ArchiveReader& reader) {
                                 const auto smile = reader.list(QStringLiteral("MXSmileLineKey"));
                                 if (smile && holdsOnlyPoints(*smile, reader, QStringLiteral("the smile line"), QStringLiteral("line")))
                                     SRViewMXSmileLine(view).restoreSmileline3DPositionArrayWithArray(*smile);
                             }});
    for (const MXRulerKindRow& row : kRulerKinds) {
        const int i = row.kind;
        const QString key = QString::fromLatin1(row.planKey);
        const QString title = QString::fromLatin1(row.title);
        PlanArchiveEntries::add({key, 60 + 10 * i, 50 + 10 * i,
                                 [i](SRView* view) -> std::optional<QVariant> {
                                     if (MXRuler* ruler = RulerSet(view).ruler(i)) return QVariant(ruler->point3DPositionArray());
                                     return std::nullopt;
                                 },
                                 [i, key, title](SRView* view, const ArchiveReader& reader) {
                                     const auto points = reader.list(key);
                                     if (points && holdsOnlyPoints(*points, reader, title, QStringLiteral("ruler")))
                                         RulerEditing(view).restoreRulerPoint3DPositionArrayWithArray(*points, i);
                                 }});
    }
    // The run's articulator (made by the 3D view's set-up): written when there is one; the stored
    // values are read (and checked) even when there is none.
    PlanArchiveEntries::add({QStringLiteral("MXArticulatorKey"), 150, 130,
                             [](SRView*) -> std::optional<QVariant> {
                                 if (MXArticulator* articulator = SRViewMXArticulator::runArticulator())
                                     return QVariant(articulator->getArticulatorProperties());
                                 return std::nullopt;
                             },
                             [](SRView* view, const ArchiveReader& reader) {
                                 const auto properties = reader.list(QStringLiteral("MXArticulatorKey"));
                                 MXArticulator* articulator = SRViewMXArticulator::runArticulator();
                                 if (!properties || !articulator) return;
                                 // Announced for the view whose articulator it is (another view's window does not show it).
                                 const bool ofView = view && articulator == SRViewMXArticulator(view).getArticulator();
                                 // A list the articulator refuses changes nothing, the antagonist included.
                                 if (!ArticulatorEditor(*articulator, ofView ? view : nullptr).setProperties(*properties)) {
                                     reader.noteValue(QStringLiteral("the articulator"), QStringLiteral("its values are no jaw's (left out)"));
                                     return;
                                 }
                                 if (ofView) SRViewMXArticulator(view).applyJawMovements();
                             }});
}

[[maybe_unused]] const bool registered = (registerEntries(), true);

}  // namespace

}  // namespace mx::analysis
