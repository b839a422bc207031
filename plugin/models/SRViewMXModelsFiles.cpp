// SRViewMXModels: the model files of slots 0 to 3, their restore and the throttled autosave.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <vtkActor.h>
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>

#include <vector>

#include "host/surface/SRView.h"
#include "host/widgets/WaitRendering.h"
#include "platform/Dispatch.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/models/MXModelFiles.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/services/MXAnalysisServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx {

namespace {

// The one way to the hub in this code: with the plugin off it gives null, and through
// modelsDictionary the saves, removals and the restore then do nothing.
MXPluginHub* runningHub() { return MXPluginHub::isPluginON() ? MXPluginHub::plugin() : nullptr; }

// The model dictionary of the planning run (null without one).
QVariantMap* modelsDictionary() {
    // A pointer into the hub, so inserting or removing a key changes the run's dictionary itself.
    MXPluginHub* hub = runningHub();
    return hub ? &hub->modelsDictionary() : nullptr;
}

// Writes the snapshots (the worker's and the main thread's saves alike) under the write lock;
// nothing once the window began to close when `stopWhenCancelled`.
void writeSnapshots(const std::vector<MXModelFileSnapshot>& snapshots, MXModelAutosaveControl& control,
                    bool stopWhenCancelled) {
    for (const MXModelFileSnapshot& snapshot : snapshots) {
        // A slot without a recorded path has nowhere to be written; the remaining snapshots still
        // are.
        if (snapshot.path.isEmpty()) continue;
        // Transforming the mesh needs no lock, so it is done first and the mutex is held for one
        // file's check and write at a time.
        vtkSmartPointer<vtkPolyData> world = MXModelFiles::worldMesh(snapshot);
        std::lock_guard<std::mutex> lock(control.writeMutex);
        // Read under the lock: a write already begun is finished, and none starts after the flag
        // is seen. The return drops the remaining snapshots too.
        if (stopWhenCancelled && control.cancelled) return;
        if (MXModelFiles::write(world, snapshot.path))
            platform::log(QStringLiteral("Saved imported actor at index : %1").arg(snapshot.slot));
    }
}

}  // namespace

// Dictionary keys exist for slots 0 to 3 alone. Another index logs an error and gives an empty
// key, on which the path and removal methods below return without a change.
QString SRViewMXModels::_keyForIndexOfImportedActor(int index) {
    switch (index) {
    case MXImportedActorStudyModel: return QStringLiteral("MXSRTSStudyModelKey");
    case MXImportedActorWaxUp: return QStringLiteral("MXSRTSWaxUpModelKey");
    case MXImportedActorAntagonist: return QStringLiteral("MXSRTSAntagonistModelKey");
    case MXImportedActorBite: return QStringLiteral("MXSRTSBiteModelKey");
    default:
        platform::logError(QStringLiteral("_keyForIndexOfImportedActor error: case default"));
        return QString();
    }
}

void SRViewMXModels::_savePathWithPathName(const QString& pathName, int index) {
    // Drops the folder and the last suffix: "upper.v2.stl" passes on "upper.v2".
    _savePathWithFileName(QFileInfo(pathName).completeBaseName(), index);
}

void SRViewMXModels::_savePathWithFileName(const QString& stem, int index) {
    QVariantMap* dictionary = modelsDictionary();
    const QString key = _keyForIndexOfImportedActor(index);
    if (!dictionary || key.isEmpty()) return;
    // The previous file has to go before the new path is inserted under the same key; afterwards
    // its path would be forgotten and the file left behind.
    _removeFileForImportedActorAtIndex(index);
    const QString folder = MXModelFiles::folder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        platform::logError(QStringLiteral("no folder for the model files"));
        return;
    }
    const QDateTime now = platform::Dispatch::currentDateTime();
    platform::log(MXModelFiles::dateStamp(now));
    // Records the path and writes nothing yet; the file appears with the next save of this slot.
    dictionary->insert(key, QDir(folder).filePath(MXModelFiles::fileName(now, stem)));
}

// Collects what a save needs so that the writing can run without the actor. For an empty slot, or
// one outside 0 to 3, the result has no path and no mesh, and writeSnapshots passes over it.
MXModelFileSnapshot SRViewMXModels::modelFileSnapshot(int index) {
    MXModelFileSnapshot snapshot;
    snapshot.slot = index;
    QVariantMap* dictionary = modelsDictionary();
    vtkActor* actor = importedActorAtIndex(index);
    if (!actor || index < MXImportedActorStudyModel || index > MXImportedActorBite) return snapshot;
    auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper());
    if (!mapper || !mapper->GetInput()) return snapshot;
    if (dictionary) snapshot.path = dictionary->value(_keyForIndexOfImportedActor(index)).toString();
    // The mesh is shared (slot meshes are never changed in place); the pose is copied.
    snapshot.mesh = vtkSmartPointer<vtkPolyData>::New();
    snapshot.mesh->ShallowCopy(mapper->GetInput());
    MXAnalysisServices* analysis = MXAnalysisServices::shared();
    // The antagonist is written in its closed jaw position: the pose is read with the jaw closed
    // and the opening is put back at once, before anything else runs.
    if (index == MXImportedActorAntagonist && analysis) analysis->resetOpeningForArchive(view_);
    snapshot.matrix = vtkSmartPointer<vtkMatrix4x4>::New();
    // GetMatrix gives the actor's own matrix, which changes again once the opening is restored, so
    // its values are copied now. No return may be added between the reset and the restore, or the
    // view would keep the jaw closed.
    snapshot.matrix->DeepCopy(actor->GetMatrix());
    if (index == MXImportedActorAntagonist && analysis) analysis->restoreOpeningForArchive(view_);
    return snapshot;
}

void SRViewMXModels::_saveImportedActorAtIndex(int index) {
    // Asked first, so that without a planning run no error about a missing actor is logged.
    if (!modelsDictionary()) return;
    if (!importedActorAtIndex(index)) {
        platform::logError(QStringLiteral("Actor is nil for model %1! Nothing to save.").arg(index));
        return;
    }
    const MXModelFileSnapshot snapshot = modelFileSnapshot(index);
    if (snapshot.path.isEmpty()) return;
    // Writes on the calling thread, under the same mutex as the autosave. The false lets this save
    // go through even after cancelAutosave, which stops just the background work.
    writeSnapshots({snapshot}, *state().autosave, false);
}

void SRViewMXModels::_saveImportedActors() {
    // Slots are saved one by one; an empty one is logged and the next still gets its turn.
    for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot) _saveImportedActorAtIndex(slot);
}

void SRViewMXModels::_removeFileForImportedActorAtIndex(int index) {
    QVariantMap* dictionary = modelsDictionary();
    const QString key = _keyForIndexOfImportedActor(index);
    if (!dictionary || key.isEmpty()) return;
    const QString path = dictionary->value(key).toString();
    if (!path.isEmpty()) {
        if (QFileInfo::exists(path)) {
            // The autosave worker may be writing this very file, so the removal waits for the
            // mutex.
            std::lock_guard<std::mutex> lock(state().autosave->writeMutex);
            if (!QFile::remove(path)) platform::logError(QStringLiteral("error on remove imported Actor"));
        } else {
            platform::logError(QStringLiteral("error in _removeFileForImportedActorAtIndex no file"));
        }
    } else {
        platform::logError(QStringLiteral("error in _removeFileForImportedActorAtIndex no path"));
    }
    // The key goes even when the file was missing or could not be removed. The restore depends on
    // this to forget a model whose file no longer exists.
    dictionary->remove(key);
}

void SRViewMXModels::_restoreImportedActors() {
    QVariantMap* dictionary = modelsDictionary();
    if (!dictionary) return;
    SRViewMXAdd add(view_);
    for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot) {
        const QString key = _keyForIndexOfImportedActor(slot);
        const QString path = dictionary->value(key).toString();
        if (path.isEmpty()) continue;
        if (!QFileInfo::exists(path)) {
            // That model is lost; the others come back all the same.
            platform::logError(QStringLiteral("Restore %1 : file does not exist - deleting key").arg(key));
            // Called for its effect on the key, since the file is already known to be missing.
            _removeFileForImportedActorAtIndex(slot);
            continue;
        }
        WaitRendering wait(MXLocalization::localizedString(QStringLiteral("Loading Model...")));
        wait.showWindow(view_->window());
        vtkSmartPointer<vtkPolyData> mesh = MXModelFiles::read(path);
        if (!mesh) {
            platform::logError(QStringLiteral("Restore %1 : file cannot be read").arg(key));
            // Unlike a missing file, an unreadable one keeps its key, so a later restore tries it
            // again.
            continue;
        }
        vtkSmartPointer<vtkActor> actor = SRViewMXPolydata(view_).actorFromOsiriX();
        // Ends the loop rather than skipping one slot, as each remaining slot would need such an
        // actor too. The two refresh calls after the loop still run.
        if (!actor) break;
        actor->PickableOn();
        actor->DragableOn();
        SRViewMXPolydata::setPolyData(mesh, actor);
        setSlot(slot, actor);
        _unselectImportedActorAtIndex(slot);
    }
    // Done once after the loop rather than for each model.
    add.keyAKeyUp();
    add.shouldUpdateDisplayWindowController();
}

// Sets the flag and returns without waiting. A running worker tests it before the archive and
// before each file, so one write may still be finishing after this call.
void SRViewMXModels::cancelAutosave() { state().autosave->cancelled = true; }

void SRViewMXModels::savePluginObjects() {
    if (MXSRViewPlanState::forView(view_).windowIsClosing) return;
    MXModelsViewState& s = state();
    const double now = platform::Dispatch::now();
    // The first request just starts the clock. With an interval of 60, say, and a first call at
    // 100, a call at 160 is still dropped and one at 161 saves.
    if (!s.lastAutoSaveTime) {
        s.lastAutoSaveTime = now;
        return;
    }
    if (now - *s.lastAutoSaveTime <= MXSRViewAutoSaveInterval) return;
    // One autosave at a time: a request while one runs is dropped like an early one.
    std::shared_ptr<MXModelAutosaveControl> control = s.autosave;
    // exchange tests and sets in one step, so two requests cannot both find it free. The time is
    // updated after it: a request dropped here does not postpone the next one.
    if (control->running.exchange(true)) return;
    s.lastAutoSaveTime = now;
    // The snapshot is taken here, on the main thread: meshes (shared, never changed in place) and
    // poses (copied). The worker writes the plan and the files; no actor leaves the main thread.
    std::vector<MXModelFileSnapshot> snapshots;
    for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot) {
        if (!importedActorAtIndex(slot)) {
            platform::logError(QStringLiteral("Actor is nil for model %1! Nothing to save.").arg(slot));
            continue;
        }
        snapshots.push_back(modelFileSnapshot(slot));
    }
    // The worker gets its own share of the control and the snapshots by value, and neither the
    // view nor this object, so it does not depend on them staying alive.
    platform::Dispatch::globalAsync(
        [control, snapshots = std::move(snapshots)] {
            // The plan is archived before the model files, and not at all once the window began to
            // close.
            if (!control->cancelled)
                if (MXPluginHub* hub = runningHub()) hub->archivePluginObjects();
            writeSnapshots(snapshots, *control, true);
            platform::log(QStringLiteral("End autosave"));
            // Comes last because it lets the next autosave start. A cancelled run gets here too,
            // since writeSnapshots returns only from itself.
            control->running = false;
        },
        platform::QueuePriority::High);
}

}  // namespace mx
