// models::Files: the model files of slots 0 to 3, their restore and the throttled autosave.
#include "plugin/models/ModelsFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <vtkActor.h>
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "host/surface/SRView.h"
#include "host/widgets/WaitRendering.h"
#include "platform/Alerts.h"
#include "platform/AtomicFile.h"
#include "platform/Dispatch.h"
#include "platform/Exceptions.h"
#include "platform/FileReplacement.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/models/logic/MXModelFiles.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/RunRecords.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/services/MXRun.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/view3d/Input.h"
#include "plugin/models/ModelsAlerts.h"
#include "plugin/models/ModelsAutosave.h"
#include "plugin/models/ModelsJawMovement.h"
#include "plugin/models/ModelsMeshes.h"
#include "plugin/models/ModelsSelection.h"
#include "plugin/models/logic/MXModelSlots.h"

namespace mx::models {

namespace {

// The model dictionary of the planning run (null without one).
QVariantMap* modelsDictionary() {
    RunRecords* records = RunRecords::ofRunning();
    return records ? &records->modelsDictionary : nullptr;
}

// The key of a slot's hidden mark in the model dictionary ("MXSRTSWaxUpModelHiddenKey" for the
// wax-up's "MXSRTSWaxUpModelKey"); empty for a slot without a file key.
QString hiddenKey(int index) {
    QString key = MXModelSlots::keyForIndexOfImportedActor(index);
    if (!key.endsWith(QLatin1String("Key"))) return QString();
    key.chop(3);
    return key + QStringLiteral("HiddenKey");
}

}  // namespace

Files::Files(SRView* view) : view_(view) { Q_ASSERT(view); }

void Files::savePathWithPathName(const QString& pathName, int index) {
    savePathWithFileName(QFileInfo(pathName).completeBaseName(), index);
}

void Files::savePathWithFileName(const QString& stem, int index) {
    QVariantMap* dictionary = modelsDictionary();
    const QString key = MXModelSlots::keyForIndexOfImportedActor(index);
    if (!dictionary || key.isEmpty()) return;
    // The slot's present file stays until the new file and the plan naming it are written (the
    // caller removes it then): a kill in between leaves a plan that names an existing file.
    dictionary->remove(key);
    const QString folder = MXModelFiles::folder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        platform::logError(QStringLiteral("no folder for the model files"));
        return;
    }
    const QDateTime now = platform::Dispatch::currentDateTime();
    platform::log(MXModelFiles::dateStamp(now));
    // A name no other slot and no file has (two models imported in the same second from files
    // of the same name, or long names cut alike, get their own files).
    QStringList taken;
    for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot)
        taken.append(dictionary->value(MXModelSlots::keyForIndexOfImportedActor(slot)).toString());
    dictionary->insert(key, MXModelFiles::uniquePath(folder, now, stem, taken));
}

QString Files::modelFilePath(int index) const {
    QVariantMap* dictionary = modelsDictionary();
    if (!dictionary || index < MXImportedActorStudyModel || index > MXImportedActorBite) return QString();
    return dictionary->value(MXModelSlots::keyForIndexOfImportedActor(index)).toString();
}

bool Files::removeModelFile(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).exists()) return false;
    QString why;
    if (!MXModelFiles::isFileInsideFolder(path, MXModelFiles::folder(), &why)) {
        // Only files of the model folder are ever deleted, whatever a plan names.
        platform::logError(QStringLiteral("model file %1 not deleted : %2").arg(path, why));
        return false;
    }
    std::lock_guard<std::mutex> lock(SRViewMXModels(view_).state().autosave->writeMutex);
    if (QFile::remove(path)) {
        platform::writeSteps::reached("file removed");
        return true;
    }
    platform::logError(QStringLiteral("error on remove imported Actor"));
    return false;
}

MXModelFileSnapshot Files::modelFileSnapshot(int index) {
    MXModelFileSnapshot snapshot;
    snapshot.slot = index;
    QVariantMap* dictionary = modelsDictionary();
    vtkActor* actor = SRViewMXModels(view_).importedActorAtIndex(index);
    if (!actor || index < MXImportedActorStudyModel || index > MXImportedActorBite) return snapshot;
    // The mesh and the pose are the slot's record's (what its actor shows, the antagonist's with
    // the jaw closed).
    const MXModelRecord& record = SRViewMXModels(view_).state().slotRecords[size_t(index)];
    if (!record.mesh) return snapshot;
    if (dictionary) snapshot.path = dictionary->value(MXModelSlots::keyForIndexOfImportedActor(index)).toString();
    // The mesh is shared (slot meshes are never changed in place); the pose is copied.
    snapshot.mesh = vtkSmartPointer<vtkPolyData>::New();
    snapshot.mesh->ShallowCopy(record.mesh);
    snapshot.matrix = vtkSmartPointer<vtkMatrix4x4>::New();
    auto readPose = [&snapshot, &record] {
        if (record.pose) snapshot.matrix->DeepCopy(record.pose);
    };
    // The antagonist's closed pose is the articulator's rest: the pose is read with the jaw closed
    // (its record takes that pose) and the opening is put back at once, before anything else runs.
    if (index == MXImportedActorAntagonist)
        JawMovement(view_).withJawAtRest(readPose);
    else
        readPose();
    return snapshot;
}

void Files::saveImportedActorAtIndex(int index) {
    if (!modelsDictionary()) return;
    if (!SRViewMXModels(view_).importedActorAtIndex(index)) {
        platform::logError(QStringLiteral("Actor is nil for model %1! Nothing to save.").arg(index));
        return;
    }
    writeModelFiles({index}, true);
}

QString Files::pathToWrite(int index) const {
    const QString named = modelFilePath(index);
    if (!named.isEmpty()) return named;
    const auto& unsaved = SRViewMXModels(view_).state().unsavedModels;
    const auto it = unsaved.find(index);
    return it == unsaved.end() ? QString() : it->second.path;
}

std::vector<MXModelFileFailure> Files::writeModelFiles(const QList<int>& indexes, bool tell) {
    if (!modelsDictionary()) return {};
    std::vector<MXModelFileSnapshot> snapshots;
    for (int slot : indexes) {
        if (!SRViewMXModels(view_).importedActorAtIndex(slot)) continue;
        MXModelFileSnapshot snapshot = modelFileSnapshot(slot);
        snapshot.path = pathToWrite(slot);
        if (snapshot.mesh && !snapshot.path.isEmpty()) snapshots.push_back(std::move(snapshot));
    }
    const std::vector<MXModelFileFailure> failures = MXModelFiles::writeSnapshots(snapshots, *SRViewMXModels(view_).state().autosave, false);
    settleModelFileWrites(snapshots, failures, tell);
    return failures;
}

bool Files::settleModelFileWrites(const std::vector<MXModelFileSnapshot>& written, const std::vector<MXModelFileFailure>& failures, bool tell) {
    QVariantMap* dictionary = modelsDictionary();
    auto& unsaved = SRViewMXModels(view_).state().unsavedModels;
    bool named = false;
    for (const MXModelFileSnapshot& snapshot : written) {
        const auto failed = std::find_if(failures.begin(), failures.end(), [&](const MXModelFileFailure& f) { return f.slot == snapshot.slot; });
        const auto known = unsaved.find(snapshot.slot);
        if (failed != failures.end()) {
            // Told once for a file and a reason; the next saves try it again.
            const bool told = known != unsaved.end() && known->second.path == failed->path && known->second.error == failed->error;
            unsaved[snapshot.slot] = *failed;
            // While the window closes, once more: it closes without the model.
            const bool windowCloses = MXSRViewPlanState::forView(view_).windowIsClosing;
            if (tell && (windowCloses ? SRViewMXModels(view_).state().unsavedToldAtClose.insert(snapshot.slot).second : !told))
                Alerts::modelNotSaved(snapshot.slot, failed->path, failed->error, windowCloses);
            continue;
        }
        // Written: unless another model took its slot meanwhile, the model is stored, and one whose
        // file the plan did not name (its new file could not be written before) is named now.
        if (snapshot.path != pathToWrite(snapshot.slot)) continue;
        if (known != unsaved.end()) unsaved.erase(known);
        const QString key = MXModelSlots::keyForIndexOfImportedActor(snapshot.slot);
        if (dictionary && !key.isEmpty() && dictionary->value(key).toString().isEmpty()) {
            dictionary->insert(key, snapshot.path);
            named = true;
        }
    }
    return named;
}

bool Files::saveUnsavedModelsInto(const QString& folder, QString* failedPath, QString* failure) {
    for (const auto& [slot, model] : SRViewMXModels(view_).state().unsavedModels) {
        if (!SRViewMXModels(view_).importedActorAtIndex(slot)) continue;
        MXModelFileSnapshot snapshot = modelFileSnapshot(slot);
        const QString path = QDir(folder).filePath(QFileInfo(model.path).fileName());
        QString why;
        if (!snapshot.mesh) continue;
        if (platform::isSymbolicLink(path) || QFileInfo(path).isDir()) {
            why = QFileInfo(path).isDir() && !platform::isSymbolicLink(path) ? MXLocalization::localizedString(QStringLiteral("a folder stands there"))
                                                                           : platform::symbolicLinkRefusal();
        } else {
            vtkSmartPointer<vtkPolyData> world;
            const std::string thrown = platform::runCatching([&] { world = MXModelFiles::worldMesh(snapshot); });
            if (thrown.empty() && MXModelFiles::write(world, path, &why)) {
                platform::log(QStringLiteral("model saved elsewhere : %1").arg(path));
                continue;
            }
            if (!thrown.empty()) why = QString::fromStdString(thrown);
        }
        *failedPath = path;
        *failure = why;
        return false;
    }
    return true;
}

void Files::closeModelFiles() { SRViewMXModels(view_).state().modelFilesClosed = true; }

void Files::storeMovedModels(const QList<int>& movedSlots) {
    beginModelFileBatch();
    for (int slot : movedSlots) {
        const QString path = modelFilePath(slot);
        if (!path.isEmpty() && SRViewMXModels(view_).importedActorAtIndex(slot))
            giveModelANewFile(slot, MXModelFiles::stemOfModelFile(path), path);
    }
    endModelFileBatch();
}

void Files::beginModelFileBatch() { ++SRViewMXModels(view_).state().modelFileBatchDepth; }

void Files::endModelFileBatch() {
    MXModelsViewState& s = SRViewMXModels(view_).state();
    if (s.modelFileBatchDepth > 0) --s.modelFileBatchDepth;
    if (s.modelFileBatchDepth == 0) storeNewModelFiles();
}

void Files::giveModelANewFile(int index, const QString& stem, const QString& replacedFile) {
    MXModelsViewState& s = SRViewMXModels(view_).state();
    savePathWithFileName(stem, index);
    if (modelFilePath(index).isEmpty()) {
        // No folder for a new file: the plan goes on naming the file the slot had.
        QVariantMap* dictionary = modelsDictionary();
        if (dictionary && !replacedFile.isEmpty())
            dictionary->insert(MXModelSlots::keyForIndexOfImportedActor(index), replacedFile);
        return;
    }
    // A slot changed twice in one batch replaces the file it had before the batch.
    auto same = std::find_if(s.newModelFiles.begin(), s.newModelFiles.end(),
                             [index](const MXModelsViewState::NewModelFile& f) { return f.slot == index; });
    if (same == s.newModelFiles.end())
        s.newModelFiles.push_back({index, replacedFile});
    if (s.modelFileBatchDepth == 0) storeNewModelFiles();
}

bool Files::storeNewModelFiles() {
    MXModelsViewState& s = SRViewMXModels(view_).state();
    const std::vector<MXModelsViewState::NewModelFile> files = std::move(s.newModelFiles);
    s.newModelFiles.clear();
    QVariantMap* dictionary = modelsDictionary();
    if (files.empty() || !dictionary) return files.empty();
    // 1. The new model files, complete on the disk before any plan names them.
    bool stored = true;
    std::vector<QString> replaced;
    for (const MXModelsViewState::NewModelFile& file : files) {
        const QString key = MXModelSlots::keyForIndexOfImportedActor(file.slot);
        const MXModelFileSnapshot snapshot = modelFileSnapshot(file.slot);
        std::vector<MXModelFileFailure> failures;
        if (snapshot.mesh && !snapshot.path.isEmpty()) failures = MXModelFiles::writeSnapshots({snapshot}, *s.autosave, false);
        const bool written = snapshot.mesh && !snapshot.path.isEmpty() && failures.empty();
        if (written) {
            s.unsavedModels.erase(file.slot);
            if (!file.replacedFile.isEmpty() && file.replacedFile != snapshot.path) replaced.push_back(file.replacedFile);
            continue;
        }
        // The plan keeps naming the file the model replaced; the next save writes the model there
        // (or, for a model that had none, into the new file). The user is told.
        if (!failures.empty()) settleModelFileWrites({snapshot}, failures, true);
        stored = false;
        if (file.replacedFile.isEmpty())
            dictionary->remove(key);
        else
            dictionary->insert(key, file.replacedFile);
    }
    // 2. The plan naming them.
    MXRunServices* run = MXRun::runningServices();
    const bool planWritten = run && run->archivePluginObjects();
    // 3. The files they replace, once no stored plan names them.
    if (!planWritten) {
        for (const QString& file : replaced)
            platform::logError(QStringLiteral("previous model file kept : %1").arg(QFileInfo(file).fileName()));
        return false;
    }
    for (const QString& file : replaced) s.replacedModelFiles.append(file);
    removeReplacedModelFiles();
    return stored;
}

void Files::removeReplacedModelFiles() {
    MXModelsViewState& s = SRViewMXModels(view_).state();
    // An autosave under way may write a plan that still names them: they go when it has ended.
    if (s.autosave->running || s.replacedModelFiles.isEmpty()) return;
    QStringList named;
    for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot) named << modelFilePath(slot);
    const QStringList files = std::exchange(s.replacedModelFiles, QStringList());
    for (const QString& file : files)
        if (!named.contains(file)) removeModelFile(file);
}

void Files::saveImportedActors() {
    for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot) saveImportedActorAtIndex(slot);
}

void Files::saveAll() {
    // The window's closing saves: an autosave still running writes nothing after this.
    if (MXSRViewPlanState::forView(view_).windowIsClosing) Autosave(view_).cancelAutosave();
    // The workspace's close wrote them, or the user chose to leave them as they were.
    if (SRViewMXModels(view_).state().modelFilesClosed) return;
    saveImportedActors();
}

void Files::removeFileForImportedActorAtIndex(int index) {
    QVariantMap* dictionary = modelsDictionary();
    const QString key = MXModelSlots::keyForIndexOfImportedActor(index);
    if (!dictionary || key.isEmpty()) return;
    const QString path = dictionary->value(key).toString();
    if (!path.isEmpty()) {
        if (QFileInfo::exists(path))
            removeModelFile(path);
        else
            platform::logError(QStringLiteral("error in _removeFileForImportedActorAtIndex no file"));
    } else {
        platform::logError(QStringLiteral("error in _removeFileForImportedActorAtIndex no path"));
    }
    dictionary->remove(key);
    dictionary->remove(hiddenKey(index));
    SRViewMXModels(view_).state().unsavedModels.erase(index);
}

void Files::setHiddenAtRestore(int index, bool hidden) {
    QVariantMap* dictionary = modelsDictionary();
    if (index < MXImportedActorStudyModel || index > MXImportedActorBite || !dictionary) return;
    if (hidden)
        dictionary->insert(hiddenKey(index), true);
    else
        dictionary->remove(hiddenKey(index));
}

bool Files::isHiddenAtRestore(int index) const {
    QVariantMap* dictionary = modelsDictionary();
    if (index < MXImportedActorStudyModel || index > MXImportedActorBite || !dictionary) return false;
    return dictionary->value(hiddenKey(index)).toBool();
}

void Files::hideMarkedModels() {
    SRViewMXAdd add(view_);
    for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot)
        if (isHiddenAtRestore(slot) && SRViewMXModels(view_).importedActorAtIndex(slot)) add.setOpacity(0.0, slot);
}

void Files::restoreImportedActors() {
    QVariantMap* dictionary = modelsDictionary();
    if (!dictionary) return;
    SRViewMXAdd add(view_);
    const QString folder = MXModelFiles::folder();
    struct NotRestored {
        int slot;
        QString file;
        QString keptAs;
        bool link = false;    // the file is a symbolic link (else damaged)
        bool inFolder = true;  // it lies in the model folder
    };
    std::vector<NotRestored> damagedModels;
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot) {
        const QString key = MXModelSlots::keyForIndexOfImportedActor(slot);
        const QString path = dictionary->value(key).toString();
        if (path.isEmpty()) continue;
        if (platform::isSymbolicLink(path)) {
            // A link (to a file, to a folder, or dangling) is not a model file: never read, nor
            // written through by a later save. One in the model folder is set aside (the link
            // itself is renamed), and the plan forgets it; the user is told.
            const bool inFolder = !canonicalFolder.isEmpty() && QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() == canonicalFolder;
            platform::logError(QStringLiteral("Restore %1 : %2 is a symbolic link - not read").arg(key, path));
            const QString aside = inFolder ? MXModelFiles::keepAside(path, platform::Dispatch::currentDateTime()) : QString();
            damagedModels.push_back({slot, QFileInfo(path).fileName(), aside.isEmpty() ? QString() : QFileInfo(aside).fileName(), true, inFolder});
            dictionary->remove(key);
            continue;
        }
        if (!QFileInfo::exists(path)) {
            // That model is lost; the others come back all the same.
            platform::logError(QStringLiteral("Restore %1 : file does not exist - deleting key").arg(key));
            removeFileForImportedActorAtIndex(slot);
            continue;
        }
        // Only regular files of the model folder are read (a plan may name anything).
        QString why;
        if (!MXModelFiles::isFileInsideFolder(path, folder, &why)) {
            platform::logError(QStringLiteral("Restore %1 : %2 refused (%3) - deleting key").arg(key, path, why));
            dictionary->remove(key);
            continue;
        }
        WaitRendering wait(MXLocalization::localizedString(QStringLiteral("Loading Model...")));
        wait.showWindow(view_->window());
        const MXModelFileContents contents = MXModelFiles::readFile(path);
        if (contents.status == MXModelFileContents::Status::Damaged || contents.status == MXModelFileContents::Status::Refused) {
            // Never shown, never written back: the file is kept aside for the user, the plan
            // forgets it and the other models come back.
            platform::logError(QStringLiteral("Restore %1 : %2 is damaged (%3)").arg(key, QFileInfo(path).fileName(), contents.reason));
            const QString aside = MXModelFiles::keepAside(path, platform::Dispatch::currentDateTime());
            damagedModels.push_back({slot, QFileInfo(path).fileName(), aside.isEmpty() ? QString() : QFileInfo(aside).fileName()});
            dictionary->remove(key);
            continue;
        }
        if (contents.status != MXModelFileContents::Status::Ok) {
            platform::logError(QStringLiteral("Restore %1 : file cannot be read (%2)").arg(key, contents.reason));
            continue;
        }
        vtkSmartPointer<vtkActor> actor = SRViewMXPolydata(view_).actorFromOsiriX();
        if (!actor) break;
        actor->PickableOn();
        actor->DragableOn();
        Meshes(view_).setSlot(slot, actor, contents.mesh, Meshes::Pose::IdentityAboutCentre);
        Selection(view_).unselectImportedActorAtIndex(slot);
    }
    view3d::Input(add.view()).keyAKeyUp();
    add.shouldUpdateDisplayWindowController();
    // The user hears of every model that did not come back.
    for (const NotRestored& model : damagedModels) {
        platform::AlertSpec spec;
        spec.messageText = MXLocalization::localizedString(QStringLiteral("Model Not Restored"));
        const QString kept =
            !model.keptAs.isEmpty()
                ? MXLocalization::localizedString(QStringLiteral("The file was kept as %1 in the MAXILLON folder.")).arg(model.keptAs)
            : model.inFolder ? MXLocalization::localizedString(QStringLiteral("The file stays in the MAXILLON folder."))
                             : MXLocalization::localizedString(QStringLiteral("The file stays where it is."));
        const QString why = model.link ? MXLocalization::localizedString(QStringLiteral("The %1 could not be restored: its model file %2 is a "
                                                                                         "symbolic link, which is neither read nor written "
                                                                                         "through."))
                                       : MXLocalization::localizedString(QStringLiteral("The %1 could not be restored: its model file %2 is damaged."));
        spec.informativeText = why.arg(MXModelSlots::modelName(model.slot), model.file) + QLatin1Char(' ') + kept;
        spec.buttons = QStringList{QStringLiteral("OK")};
        platform::Alert::runModal(spec);
    }
}

}  // namespace mx::models
