// The guide's entries of the objects file: the radiographic markers and the surgical guide. Values
// no marker or guide can have are never restored: they are noted for the plan archive's alert.
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/SRViewMXGlassBall.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXPlanValues.h"
#include "plugin/services/MXPlanArchiveEntries.h"

namespace mx::guide {

namespace {

// The largest radius (mm) of a radiographic marker ball.
constexpr double kMaxBallRadius = 10.0;

void registerEntries() {
    PlanArchiveEntries::add({QStringLiteral("MXGlassBallKey"), 50, 40,
                             [](SRView* view) -> std::optional<QVariant> {
                                 if (const auto balls = SRViewMXGlassBall(view).getGlassBallPoint3DPositionArray()) return QVariant(*balls);
                                 return std::nullopt;
                             },
                             [](SRView* view, const ArchiveReader& reader) {
                                 // The balls' size first, so that the markers are drawn at it; a plan
                                 // written without it keeps the radius of a new workspace (4 mm balls).
                                 if (const auto radius = reader.number(QStringLiteral("MXGlassBallRadiusKey"))) {
                                     if (*radius > 0.0 && *radius <= kMaxBallRadius)
                                         SRViewMXGlassBall(view).setGlassBallRadius(*radius);
                                     else
                                         reader.noteValue(QStringLiteral("the radiographic markers"), QStringLiteral("the radius (left out)"));
                                 }
                                 auto balls = reader.list(QStringLiteral("MXGlassBallKey"));
                                 if (!balls) return;
                                 // Each marker stands alone: one that is no point is left out, the others come back.
                                 QStringList leftOut;
                                 QVariantList kept;
                                 for (qsizetype i = 0; i < balls->size(); ++i) {
                                     if (planvalues::isPoint(balls->at(i)))
                                         kept.append(balls->at(i));
                                     else
                                         leftOut << QStringLiteral("marker %1 (left out)").arg(i + 1);
                                 }
                                 reader.noteValues(QStringLiteral("the radiographic markers"), leftOut);
                                 SRViewMXGlassBall(view).restoreGlassBall3DPositionArrayWithArray(kept);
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
                                 if (const auto guide = reader.record<MXDrillGuide>(QStringLiteral("MXDrillGuideKey"))) {
                                     reader.noteValues(QStringLiteral("the surgical guide"), guide->repairedValues());
                                     SRViewMXDrillGuide(view).setDrillGuide(guide);
                                 }
                             }});
}

[[maybe_unused]] const bool registered = (registerEntries(), true);

}  // namespace

}  // namespace mx::guide
