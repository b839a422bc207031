// The guide's kinds of the undo manager, registered when the plug-in loads.
#include "plugin/guide/GuideUndo.h"

#include <QVariantList>

#include <memory>

#include "plugin/core/MXUndoManager.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/SRViewMXGlassBall.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXRun.h"
#include "plugin/services/MXRunServices.h"

namespace mx::guide {

namespace {

SRView* runView() {
    return MXRun::view3D();
}

// The guide as it is, with its built mesh while it is shown built (empty without a 3D view).
MXGuideSnapshot guideAsItIs() {
    SRView* view = runView();
    return view ? SRViewMXDrillGuide(view).snapshot() : MXGuideSnapshot{};
}

// The markers' step: their centres and the balls' radius, which all markers share (a step taken
// before the markers were removed and another diameter chosen brings them back at their own size).
struct MarkersSnapshot {
    QVariantList centres;
    double radius = 0.0;
};

std::optional<std::any> markers(const std::any&) {
    SRView* view = runView();
    if (!view) return std::nullopt;
    const SRViewMXGlassBall balls(view);
    return std::any(MarkersSnapshot{balls.getGlassBallPoint3DPositionArray().value_or(QVariantList()), balls.getGlassBallRadius()});
}

void registerKinds() {
    UndoKind guide;
    guide.snapshot = [](const std::any&) -> std::optional<std::any> { return std::any(guideAsItIs()); };
    guide.restore = [](const std::any& snapshot, const std::any&) {
        const MXGuideSnapshot& saved = std::any_cast<const MXGuideSnapshot&>(snapshot);
        SRView* view = runView();
        if (!saved.guide || !view) return;
        // Built or as its preview, as it was at that step.
        SRViewMXDrillGuide(view).restore(saved);
        // A switch between the designs is taken back (or done again) with its design.
        Modes::followGuideType(view);
    };
    guide.actionName = [](const std::any&) { return QStringLiteral("Drill Guide Change"); };
    MXUndoManager::registerKind(Undo::drillGuideKind(), std::move(guide));

    UndoKind balls;
    balls.snapshot = markers;
    balls.restore = [](const std::any& snapshot, const std::any&) {
        SRView* view = runView();
        if (!view) return;
        const MarkersSnapshot& saved = std::any_cast<const MarkersSnapshot&>(snapshot);
        SRViewMXGlassBall balls(view);
        // The size first, so that the markers are drawn at it.
        balls.setGlassBallRadius(saved.radius);
        balls.restoreGlassBall3DPositionArrayWithArray(saved.centres);
    };
    balls.actionName = [](const std::any&) { return QStringLiteral("Radiographic Marker Change"); };
    MXUndoManager::registerKind(Undo::markersKind(), std::move(balls));
}

[[maybe_unused]] const bool registered = (registerKinds(), true);

}  // namespace

QString Undo::drillGuideKind() { return QStringLiteral("guide"); }
QString Undo::markersKind() { return QStringLiteral("radiographic markers"); }

void Undo::registerDrillGuideChange(MXUndoManager* manager) {
    if (manager) manager->registerUndo(drillGuideKind(), {QStringLiteral("registerUndoDrillGuideChange"), QString()});
}

void Undo::registerDrillGuideChange() {
    if (MXRun::isOn()) registerDrillGuideChange(MXRun::undoManager());
}

void Undo::registerMarkersChange(MXUndoManager* manager) {
    if (manager) manager->registerUndo(markersKind(), {QStringLiteral("registerUndoMXGlassBallChange"), QString()});
}

void Undo::setEnabled(bool enabled) {
    MXRunServices* run = MXRunServices::shared();
    if (!run) return;
    if (enabled)
        run->enableUndoManager();
    else
        run->disableUndoManager();
}

}  // namespace mx::guide
