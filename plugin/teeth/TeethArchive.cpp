// The teeth's entries of the objects file: the single teeth's properties, the tooth arch and the
// teeth path. The single teeth are read first (a plan with an arch has none); restoring them
// leaves the arch's teeth alone. Values no tooth, arch or path can have are never restored: they
// are noted for the plan archive's alert.
#include <QVariantMap>

#include "plugin/plan/MX3DTeeth.h"
#include "plugin/plan/MXPlanValues.h"
#include "plugin/services/MXPlanArchiveEntries.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethChanges.h"

namespace mx::teeth {

namespace {

void registerEntries() {
    PlanArchiveEntries::add({QStringLiteral("MXAllTeethPropsKey"), 10, 15,
                             [](SRView* view) -> std::optional<QVariant> {
                                 if (const auto teeth = teeth::ToothChanges(view).getAllToothPropsDictionary()) return QVariant(*teeth);
                                 return std::nullopt;
                             },
                             [](SRView* view, const ArchiveReader& reader) {
                                 auto teeth = reader.map(QStringLiteral("MXAllTeethPropsKey"));
                                 if (!teeth) return;
                                 // A tooth whose pose no tooth can have is left out; the others come back.
                                 QStringList leftOut;
                                 for (auto it = teeth->begin(); it != teeth->end();) {
                                     if (planvalues::isToothPose(it.value())) {
                                         ++it;
                                         continue;
                                     }
                                     leftOut << QStringLiteral("tooth %1 (left out)").arg(it.key());
                                     it = teeth->erase(it);
                                 }
                                 reader.noteValues(QStringLiteral("the single teeth"), leftOut);
                                 if (!teeth->isEmpty()) teeth::ToothChanges(view).restoreAllToothWithPropsDictionary(teeth);
                             }});
    PlanArchiveEntries::add({QStringLiteral("MXToothArchKey"), 30, 20,
                             [](SRView* view) -> std::optional<QVariant> {
                                 if (const auto arch = SRViewMXTooth(view).get3DTeeth()) return platform::recordVariant(arch->copy());
                                 return std::nullopt;
                             },
                             [](SRView* view, const ArchiveReader& reader) {
                                 if (const auto arch = reader.record<MX3DTeeth>(QStringLiteral("MXToothArchKey"))) {
                                     reader.noteValues(QStringLiteral("the tooth arch"), arch->repairedValues());
                                     SRViewMXTooth(view).set3DTeeth(arch);
                                 }
                             }});
    PlanArchiveEntries::add({QStringLiteral("MXToothPathKey"), 40, 30,
                             [](SRView* view) -> std::optional<QVariant> {
                                 if (const auto path = SRViewMXToothPath(view).getTeethPathPoint3DPositionArray()) return QVariant(*path);
                                 return std::nullopt;
                             },
                             [](SRView* view, const ArchiveReader& reader) {
                                 const auto path = reader.list(QStringLiteral("MXToothPathKey"));
                                 if (!path) return;
                                 // The points are one path: one that is no point leaves the whole path out.
                                 if (const qsizetype bad = planvalues::firstInvalidPoint(*path); bad >= 0) {
                                     reader.noteValue(QStringLiteral("the teeth path"), QStringLiteral("point %1 (the path was left out)").arg(bad + 1));
                                     return;
                                 }
                                 SRViewMXToothPath(view).restoreTeethPath3DPositionArrayWithArray(*path);
                             }});
}

[[maybe_unused]] const bool registered = (registerEntries(), true);

}  // namespace

}  // namespace mx::teeth
