// The guide's entries of the objects file: the radiographic markers and the surgical guide.
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/SRViewMXGlassBall.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXPlanArchiveEntries.h"

namespace mx::guide {

namespace {

void registerEntries() {
    PlanArchiveEntries::add({QStringLiteral("MXGlassBallKey"), 50, 40,
                             [](SRView* view) -> std::optional<QVariant> {
                                 if (const auto balls = SRViewMXGlassBall(view).getGlassBallPoint3DPositionArray()) return QVariant(*balls);
                                 return std::nullopt;
                             },
                             [](SRView* view, const ArchiveReader& reader) {
                                 if (const auto balls = reader.list(QStringLiteral("MXGlassBallKey")))
                                     SRViewMXGlassBall(view).restoreGlassBall3DPositionArrayWithArray(*balls);
                             }});
    PlanArchiveEntries::add({QStringLiteral("MXDrillGuideKey"), 90, 80,
                             [](SRView* view) -> std::optional<QVariant> {
                                 if (const auto guide = SRViewMXDrillGuide(view).getDrillGuide()) return platform::recordVariant(guide->copy());
                                 return std::nullopt;
                             },
                             [](SRView* view, const ArchiveReader& reader) {
                                 if (const auto guide = reader.record<MXDrillGuide>(QStringLiteral("MXDrillGuideKey")))
                                     SRViewMXDrillGuide(view).setDrillGuide(guide);
                             }});
}

[[maybe_unused]] const bool registered = (registerEntries(), true);

}  // namespace

}  // namespace mx::guide
