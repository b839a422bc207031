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
                                 // The balls' size first, so that the markers are drawn at it; a plan
                                 // written without it keeps the radius of a new workspace (4 mm balls).
                                 if (const auto radius = reader.number(QStringLiteral("MXGlassBallRadiusKey")); radius && *radius > 0.0)
                                     SRViewMXGlassBall(view).setGlassBallRadius(*radius);
                                 if (const auto balls = reader.list(QStringLiteral("MXGlassBallKey")))
                                     SRViewMXGlassBall(view).restoreGlassBall3DPositionArrayWithArray(*balls);
                             }});
    // The balls' radius (mm) beside the markers, so that a reopened plan keeps their size (read with
    // the markers above).
    PlanArchiveEntries::add({QStringLiteral("MXGlassBallRadiusKey"), 51, 0,
                             [](SRView* view) -> std::optional<QVariant> {
                                 if (!SRViewMXGlassBall(view).getGlassBallPoint3DPositionArray()) return std::nullopt;
                                 return QVariant(SRViewMXGlassBall(view).getGlassBallRadius());
                             },
                             nullptr});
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
