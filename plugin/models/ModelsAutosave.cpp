// models::Autosave: the throttled autosave of the plan and the model files.
#include "plugin/models/ModelsAutosave.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "platform/Exceptions.h"
#include "platform/QtLog.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/ModelsAlerts.h"
#include "plugin/models/ModelsFiles.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/logic/MXModelFiles.h"
#include "plugin/services/MXRun.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/view3d/MXSRViewPlanState.h"

namespace mx::models {

namespace {

}  // namespace

Autosave::Autosave(SRView* view) : view_(view) { Q_ASSERT(view); }

void Autosave::cancelAutosave() { SRViewMXModels(view_).state().autosave->cancelled = true; }

void Autosave::savePluginObjects() {
    if (MXSRViewPlanState::forView(view_).windowIsClosing) return;
    MXModelsViewState& s = SRViewMXModels(view_).state();
    const double now = platform::Dispatch::now();
    if (!s.lastAutoSaveTime) {
        s.lastAutoSaveTime = now;
        return;
    }
    if (now - *s.lastAutoSaveTime <= MXSRViewAutoSaveInterval) return;
    // One autosave at a time: a request while one runs is dropped like an early one.
    std::shared_ptr<MXModelAutosaveControl> control = s.autosave;
    if (control->running.exchange(true)) return;
    s.lastAutoSaveTime = now;
    // The snapshot is taken here, on the main thread: meshes (shared, never changed in place) and
    // poses (copied). The worker writes the plan and the files; no actor leaves the main thread.
    std::vector<MXModelFileSnapshot> snapshots;
    for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot) {
        if (!SRViewMXModels(view_).importedActorAtIndex(slot)) {
            platform::logError(QStringLiteral("Actor is nil for model %1! Nothing to save.").arg(slot));
            continue;
        }
        MXModelFileSnapshot snapshot = Files(view_).modelFileSnapshot(slot);
        snapshot.path = Files(view_).pathToWrite(slot);  // a model whose file could not be written yet too
        snapshots.push_back(std::move(snapshot));
    }
    QPointer<SRView> view(view_);
    platform::Dispatch::globalAsync(
        [control, view, snapshots = std::move(snapshots)] {
            // An autosave whose work throws ends all the same (the next one runs) and is told.
            std::vector<MXModelFileFailure> failures;
            const std::string error = platform::runCatching([&] {
                if (!control->cancelled)
                    if (MXRunServices* run = MXRun::runningServices()) run->archivePluginObjects();
                failures = MXModelFiles::writeSnapshots(snapshots, *control, true);
            });
            if (!error.empty()) platform::logError(QStringLiteral("Autosave stopped : %1").arg(QString::fromStdString(error)));
            platform::log(QStringLiteral("End autosave"));
            control->running = false;
            // Model files replaced while it ran: the plan is written again (the autosave's own may
            // name them, or it may have stopped before it was written), then they go.
            platform::Dispatch::mainAsync([control, view, error, snapshots, failures] {
                if (!view || control->cancelled) return;
                SRViewMXModels models(view);
                // The model files that could not be written are told; a model whose file is written
                // now for the first time is named by the plan, which is written again.
                const bool named = models.state().autosave == control && Files(view).settleModelFileWrites(snapshots, failures, true);
                if (models.state().autosave == control && (named || !models.state().replacedModelFiles.isEmpty())) {
                    MXRunServices* run = MXRun::runningServices();
                    if (run && run->archivePluginObjects()) Files(view).removeReplacedModelFiles();
                }
                // Told last (the alert runs a modal loop).
                if (!error.empty()) models::Alerts::autosaveStopped(QString::fromStdString(error));
            });
        },
        platform::QueuePriority::High);
}

}  // namespace mx::models
