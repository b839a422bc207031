// The teeth's kinds of the undo manager, registered when the plug-in loads.
#include "plugin/teeth/TeethUndo.h"

#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <memory>
#include <optional>

#include "plugin/core/MXUndoManager.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/services/MXRun.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethGum.h"
#include "plugin/teeth/TeethDeletion.h"
#include "plugin/teeth/logic/RecordEditor.h"
#include "plugin/teeth/TeethChanges.h"

namespace mx::teeth {

namespace {

SRView* runView() {
    return MXRun::view3D();
}

// The arch: its record, the teeth-path points and the scale of new teeth (the scale the arch's
// teeth are laid out at when the arch's scale is not automatic).
struct Arch {
    std::shared_ptr<MX3DTeeth> teeth;
    QVariantList points;
    std::array<double, 3> toothScale{};
};

// Fewer teeth-path points than this lay out no arch.
constexpr int kPointsOfAnArch = 3;

void registerKinds() {
    UndoKind tooth;
    tooth.snapshot = [](const std::any&) -> std::optional<std::any> {
        SRView* view = runView();
        if (!view) return std::nullopt;
        return std::any(teeth::ToothChanges(view).toothChangeSnapshot());
    };
    tooth.restore = [](const std::any& snapshot, const std::any&) {
        if (SRView* view = runView()) teeth::ToothChanges(view).restoreToothChange(std::any_cast<const teeth::ToothChange&>(snapshot));
    };
    tooth.actionName = [](const std::any&) { return QStringLiteral("Tooth Change"); };
    MXUndoManager::registerKind(Undo::toothKind(), std::move(tooth));

    UndoKind arch;
    arch.snapshot = [](const std::any&) -> std::optional<std::any> {
        SRView* view = runView();
        if (!view) return std::nullopt;
        SRViewMXTooth tooth(view);
        const std::shared_ptr<MX3DTeeth> live = tooth.get3DTeeth();
        return std::any(Arch{live ? live->copy() : nullptr, SRViewMXToothPath(view).getTeethPathPoint3DPositionArray().value_or(QVariantList()),
                             tooth.getToothScale()});
    };
    arch.restore = [](const std::any& snapshot, const std::any&) {
        SRView* view = runView();
        if (!view) return;
        const Arch& saved = std::any_cast<const Arch&>(snapshot);
        SRViewMXTooth tooth(view);
        tooth.setToothScale(saved.toothScale);
        tooth.set3DTeeth(saved.teeth);
        SRViewMXToothPath(view).restoreTeethPath3DPositionArrayWithArray(saved.points);
        // An automatic scale sets the scale of new teeth while the arch is laid out.
        tooth.setToothScale(saved.toothScale);
        // Without an arch's points there is no arch: teeth laid out from points since removed go.
        const teeth::ActorSet* set = teeth::actorsOf(view);
        if (saved.points.size() < kPointsOfAnArch && set && !set->toothArchActors.isEmpty()) {
            teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
            teeth::Gum(view).deleteGumActor();
        }
        teeth::RecordEditor::teethChanged(view);
    };
    arch.actionName = [](const std::any&) { return QStringLiteral("3D Tooth Arch Change"); };
    MXUndoManager::registerKind(Undo::archKind(), std::move(arch));

    // The extraction's step is registered once the extraction is done, with what it changed as it
    // was before (the registration's context); each undo and redo takes what it replaces.
    UndoKind extraction;
    extraction.snapshot = [](const std::any& before) -> std::optional<std::any> {
        if (!runView() || !before.has_value()) return std::nullopt;
        return before;
    };
    extraction.current = [](const std::any&) -> std::optional<std::any> {
        SRView* view = runView();
        if (!view) return std::nullopt;
        return std::any(Extraction(view).modelsAndGuide());
    };
    extraction.restore = [](const std::any& snapshot, const std::any&) {
        if (SRView* view = runView()) Extraction(view).restoreModelsAndGuide(std::any_cast<const Extraction::ModelsAndGuide&>(snapshot));
    };
    extraction.actionName = [](const std::any&) { return QStringLiteral("Tooth Extraction"); };
    MXUndoManager::registerKind(Undo::extractionKind(), std::move(extraction));
}

[[maybe_unused]] const bool registered = (registerKinds(), true);

}  // namespace

QString Undo::toothKind() { return QStringLiteral("tooth"); }
QString Undo::archKind() { return QStringLiteral("tooth arch"); }
QString Undo::extractionKind() { return QStringLiteral("tooth extraction"); }

void Undo::registerToothChange(MXUndoManager* manager) {
    if (manager) manager->registerUndo(toothKind(), {QStringLiteral("registerUndoMXTooth"), QString()});
}

void Undo::registerArchChange(MXUndoManager* manager) {
    if (manager) manager->registerUndo(archKind(), {QStringLiteral("registerUndoMXTeeth"), QString()});
}

void Undo::registerArchChangeOfRun() { registerArchChange(MXRun::undoManager()); }

void Undo::registerExtraction(MXUndoManager* manager, const Extraction::ModelsAndGuide& before) {
    if (manager) manager->registerUndo(extractionKind(), {QStringLiteral("registerUndoToothExtraction"), QString()}, std::any(before));
}

}  // namespace mx::teeth
