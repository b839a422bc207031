// The teeth's kinds of the undo manager, registered when the plug-in loads.
#include "plugin/teeth/TeethUndo.h"

#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "plugin/core/MXUndoManager.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"

namespace mx::teeth {

namespace {

SRView* runView() {
    MXPluginHub* hub = MXPluginHub::plugin();
    return hub ? hub->getSRView() : nullptr;
}

struct Arch {
    std::shared_ptr<MX3DTeeth> teeth;
    QVariantList points;
};

void registerKinds() {
    UndoKind tooth;
    tooth.snapshot = [](const std::any&) -> std::optional<std::any> {
        SRView* view = runView();
        if (!view) return std::nullopt;
        return std::any(SRViewMXTooth(view).toothChangeSnapshot());
    };
    tooth.restore = [](const std::any& snapshot, const std::any&) {
        if (SRView* view = runView()) SRViewMXTooth(view).restoreToothChange(std::any_cast<const SRViewMXTooth::ToothChange&>(snapshot));
    };
    tooth.actionName = [](const std::any&) { return QStringLiteral("Tooth Change"); };
    MXUndoManager::registerKind(Undo::toothKind(), std::move(tooth));

    UndoKind arch;
    arch.snapshot = [](const std::any&) -> std::optional<std::any> {
        SRView* view = runView();
        if (!view) return std::nullopt;
        const std::shared_ptr<MX3DTeeth> live = SRViewMXTooth(view).get3DTeeth();
        return std::any(Arch{live ? live->copy() : nullptr, SRViewMXToothPath(view).getTeethPathPoint3DPositionArray().value_or(QVariantList())});
    };
    arch.restore = [](const std::any& snapshot, const std::any&) {
        SRView* view = runView();
        if (!view) return;
        const Arch& saved = std::any_cast<const Arch&>(snapshot);
        SRViewMXTooth(view).set3DTeeth(saved.teeth);
        SRViewMXToothPath(view).restoreTeethPath3DPositionArrayWithArray(saved.points);
    };
    arch.actionName = [](const std::any&) { return QStringLiteral("3D Tooth Arch Change"); };
    MXUndoManager::registerKind(Undo::archKind(), std::move(arch));
}

[[maybe_unused]] const bool registered = (registerKinds(), true);

}  // namespace

QString Undo::toothKind() { return QStringLiteral("tooth"); }
QString Undo::archKind() { return QStringLiteral("tooth arch"); }

void Undo::registerToothChange(MXUndoManager* manager) {
    if (manager) manager->registerUndo(toothKind(), {QStringLiteral("registerUndoMXTooth"), QString()});
}

void Undo::registerArchChange(MXUndoManager* manager) {
    if (manager) manager->registerUndo(archKind(), {QStringLiteral("registerUndoMXTeeth"), QString()});
}

}  // namespace mx::teeth
