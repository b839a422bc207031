// The teeth's entries of the objects file: the single teeth's properties, the tooth arch and the
// teeth path. The single teeth are read first (a plan with an arch has none); restoring them
// leaves the arch's teeth alone.
#include <QVariantMap>

#include "plugin/plan/MX3DTeeth.h"
#include "plugin/services/MXPlanArchiveEntries.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"

namespace mx::teeth {

namespace {

void registerEntries() {
    PlanArchiveEntries::add({QStringLiteral("MXAllTeethPropsKey"), 10, 15,
                             [](SRView* view) -> std::optional<QVariant> {
                                 if (const auto teeth = SRViewMXTooth(view).getAllToothPropsDictionary()) return QVariant(*teeth);
                                 return std::nullopt;
                             },
                             [](SRView* view, const ArchiveReader& reader) {
                                 const auto teeth = reader.map(QStringLiteral("MXAllTeethPropsKey"));
                                 if (teeth && !teeth->isEmpty()) SRViewMXTooth(view).restoreAllToothWithPropsDictionary(teeth);
                             }});
    PlanArchiveEntries::add({QStringLiteral("MXToothArchKey"), 30, 20,
                             [](SRView* view) -> std::optional<QVariant> {
                                 if (const auto arch = SRViewMXTooth(view).get3DTeeth()) return platform::recordVariant(arch->copy());
                                 return std::nullopt;
                             },
                             [](SRView* view, const ArchiveReader& reader) {
                                 if (const auto arch = reader.record<MX3DTeeth>(QStringLiteral("MXToothArchKey"))) SRViewMXTooth(view).set3DTeeth(arch);
                             }});
    PlanArchiveEntries::add({QStringLiteral("MXToothPathKey"), 40, 30,
                             [](SRView* view) -> std::optional<QVariant> {
                                 if (const auto path = SRViewMXToothPath(view).getTeethPathPoint3DPositionArray()) return QVariant(*path);
                                 return std::nullopt;
                             },
                             [](SRView* view, const ArchiveReader& reader) {
                                 if (const auto path = reader.list(QStringLiteral("MXToothPathKey")))
                                     SRViewMXToothPath(view).restoreTeethPath3DPositionArrayWithArray(*path);
                             }});
}

[[maybe_unused]] const bool registered = (registerEntries(), true);

}  // namespace

}  // namespace mx::teeth
