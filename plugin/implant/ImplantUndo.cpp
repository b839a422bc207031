// The implant kind of the undo manager, registered when the plug-in loads.
#include "plugin/implant/ImplantUndo.h"

#include <QMap>

#include <memory>

#include "plugin/core/MXLocalization.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXRun.h"
#include "plugin/services/MXRunServices.h"

namespace mx::implant {

namespace {

// What a registration keeps for every step: the key the panel had selected and the sender.
struct Context {
    QString key;
    const void* sender = nullptr;
};

struct Snapshot {
    TransverseViewDataDic records;
    MXGuideSnapshot guide;  // built or as its preview
};

Snapshot currentImplants() {
    Snapshot snapshot;
    const TransverseViewDataDic* records = MXRun::sectionRecords();
    if (!records) return snapshot;
    for (auto it = records->cbegin(); it != records->cend(); ++it) snapshot.records.insert(it.key(), it.value() ? it.value()->copy() : nullptr);
    SRView* view = MXRun::view3D();
    MXGuideServices* guides = MXGuideServices::shared();
    if (view && guides) snapshot.guide = guides->guideSnapshot(view);
    return snapshot;
}

void registerKind() {
    UndoKind kind;
    kind.snapshot = [](const std::any&) -> std::optional<std::any> { return std::any(currentImplants()); };
    kind.restore = [](const std::any& snapshot, const std::any& context) {
        MXRunServices* run = MXRunServices::shared();
        if (!run) return;
        const Snapshot& saved = std::any_cast<const Snapshot&>(snapshot);
        // Removing the implant actors drops the 3D view's guide when no implant is left; a
        // snapshot without a guide leaves the guide that is live now.
        SRView* view = MXRun::view3D();
        MXGuideServices* guides = MXGuideServices::shared();
        MXGuideSnapshot guide = saved.guide;
        if (!guide.guide && view && guides) {
            // The live guide itself, built or not.
            guide = guides->guideSnapshot(view);
            guide.guide = guides->getDrillGuide(view);
        }
        run->restoreTVDWithTVD(saved.records, std::any_cast<const Context&>(context).key);
        if (guide.guide && view && guides) guides->restoreGuide(view, guide);
    };
    kind.actionName = [](const std::any& context) {
        return MXLocalization::localizedString(std::any_cast<const Context&>(context).sender ? QStringLiteral("Undo Drill Sleeve Change")
                                                                                              : QStringLiteral("Implant Change"));
    };
    MXUndoManager::registerKind(Undo::kind(), std::move(kind));
}

[[maybe_unused]] const bool registered = (registerKind(), true);

QString selectedKey() {
    return MXRun::selectedSectionKey();
}

}  // namespace

QString Undo::kind() { return QStringLiteral("implant"); }

void Undo::registerFromSender(MXUndoManager* manager, const void* sender) {
    if (!manager) return;
    const QString key = selectedKey();
    manager->registerUndo(kind(), {QStringLiteral("registerUndoImplantFromSender"), key}, Context{key, sender});
}

void Undo::registerAtKey(MXUndoManager* manager, const QString& key) {
    if (!manager) return;
    manager->registerUndo(kind(), {QStringLiteral("registerUndoImplantAtKey"), key}, Context{selectedKey(), nullptr});
}

}  // namespace mx::implant
