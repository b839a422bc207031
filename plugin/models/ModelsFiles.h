#pragma once
// models::Files: the model files of slots 0 to 3 (they were part of SRViewMXModels): the paths in
// the plan's model dictionary, new files for changed models stored together with the plan, the
// saves and the restore. Made on the spot on the view, models::Files(view).restoreImportedActors().
//
// Main thread only.
#include <QList>
#include <QString>

#include <vector>

#include "plugin/models/logic/MXModelFiles.h"

class SRView;

namespace mx::models {

class Files {
public:
    explicit Files(SRView* view);

    void savePathWithPathName(const QString& pathName, int index);
    // Stores a new dated path under the slot's key, unique in the model folder. The slot's old
    // file is not deleted here: the caller removes it once the new file and the plan are written.
    void savePathWithFileName(const QString& stem, int index);
    // The path of the slot's model file in the model dictionary (empty without one).
    QString modelFilePath(int index) const;
    // Deletes a model file, only when it is a regular file inside the model folder (logged
    // otherwise); true when it was deleted.
    bool removeModelFile(const QString& path);
    // A model put into slot `index` (0 to 3) gets a new model file "<date>-<stem>.mdl", replacing
    // `replacedFile` (empty: none): the file, then the plan naming it, then the removal of the
    // replaced file, at once or, inside a batch, when the batch ends.
    void giveModelANewFile(int index, const QString& stem, const QString& replacedFile);
    // Models of stored slots whose meshes changed in place (a flip, a match): each gets a new file
    // holding its new mesh, all stored together (a kill leaves them all as they were or all moved).
    // Slots without a model file stay without.
    void storeMovedModels(const QList<int>& movedSlots);
    // Batches of model changes stored together (MXModelServices::beginModelFileBatch); they nest.
    void beginModelFileBatch();
    void endModelFileBatch();
    // Writes the model files given by giveModelANewFile, then the plan, then removes the files they
    // replace. A model file that cannot be written gives its slot back the file it replaced (the
    // next save writes the model there); without a written plan every replaced file stays. True
    // when everything was stored.
    bool storeNewModelFiles();
    // Removes the replaced model files that no plan names any more (nothing while an autosave runs).
    void removeReplacedModelFiles();
    // Writes the slot's model file now (main thread, atomically). A file that cannot be written is
    // told (once for a file and a reason) and kept for the next saves, which try it again.
    void saveImportedActorAtIndex(int index);
    void saveImportedActors();
    // The same when the plan is saved as a whole (the 3D window's closing, a built guide): while the
    // window closes, an autosave still running writes nothing after this. Nothing once the
    // workspace's close settled the model files (closeModelFiles).
    void saveAll();
    // The file a slot's model is written to: the one the plan names or, for a model whose new file
    // could not be written yet, that file (empty: none).
    QString pathToWrite(int index) const;
    // Writes the model files of the slots `indexes` (those with a model and a file to write to); the files that
    // could not be written are kept for the next saves and, when `tell`, told. A model written to a
    // file the plan did not name yet is named now. Answers the files not written.
    std::vector<MXModelFileFailure> writeModelFiles(const QList<int>& indexes, bool tell);
    // What a save of model files gave (the snapshots written, the failures among them): the slots
    // written are stored, the others kept and, when `tell`, told. True when the plan names a model
    // file it did not name before (the plan is to be written).
    bool settleModelFileWrites(const std::vector<MXModelFileSnapshot>& written, const std::vector<MXModelFileFailure>& failures, bool tell);
    // Writes the models whose files could not be written into `folder` (each under its file's name);
    // false with `failure` and `failedPath` at the first that cannot be written either.
    bool saveUnsavedModelsInto(const QString& folder, QString* failedPath, QString* failure);
    // The workspace's close has settled the model files: no save writes one after it.
    void closeModelFiles();
    // Deletes the slot's model file (only inside the model folder) and removes its key (and the
    // slot's hidden mark).
    void removeFileForImportedActorAtIndex(int index);
    // The slot's model (slots 0 to 3) comes back hidden when the 3D window opens again: a mark in
    // the plan's model dictionary, removed with the slot's file or when another model takes the
    // slot (models::Import).
    void setHiddenAtRestore(int index, bool hidden);
    bool isHiddenAtRestore(int index) const;
    // Hides the models of the marked slots (the 3D window's start, after its default opacities).
    void hideMarkedModels();
    // Fills slots 0 to 3 from their model files; a missing file loses its key (logged) and the
    // other slots come back all the same. A path outside the model folder or not naming a
    // regular file is refused (logged, key removed). A damaged file is not restored: it is moved
    // aside ("<file>.damaged-<yyyyMMddHHmmss>"), its key removed, and the user is told which
    // model did not come back.
    void restoreImportedActors();
    // The snapshot of a slot's model (slots 0 to 3; no mesh for an empty slot): its record's mesh
    // and pose (MXModelRecord), with the path of its model file (empty without one). The antagonist
    // is taken in its closed jaw position (the jaw is closed for the reading, so that its record
    // takes the articulator's rest); the view keeps showing the opening.
    MXModelFileSnapshot modelFileSnapshot(int index);

private:
    SRView* view_;
};

}  // namespace mx::models
