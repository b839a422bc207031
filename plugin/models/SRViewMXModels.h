#pragma once
// The model slots of the 3D view: the surface scans imported into seven slots (0 working model,
// 1 wax-up, 2 antagonist, 3 bite, 4 and 5 boolean objects A and B, 6 boolean result), the jaw of
// the working model, STL import and insertion of meshes, deletion, placement (flips and turns with
// the locked followers), locks and the selection colours, the model files of slots 0 to 3 and the
// throttled autosave, and the STL and OBJ exports. Made on the spot on the view,
// SRViewMXModels(view).lockWaxUp(true); the state is the view's MXModelsViewState.
//
// A slot's actor lives in the view's renderer with a poly-data mapper; its world mesh is the
// mapper's mesh transformed by the actor's full matrix (millimetres of patient space).
//
// Main thread only, except getIsMaxillary and polyDataFromImportedActor (any thread).
#include <QList>
#include <QString>

#include <functional>

#include <vtkSmartPointer.h>

#include "plugin/core/MXConstants.h"  // the model slot numbers
#include "plugin/services/MXModelServices.h"  // MXExportReportWriter

class SRView;
class vtkActor;
class vtkMatrix4x4;
class vtkPolyData;
class vtkProp;
class vtkTransform;

namespace mx {

struct MXModelsViewState;
class MXBooleanWindowController;
struct MXModelFileSnapshot;

// The least time between two autosaves of the plan (seconds).
inline constexpr double MXSRViewAutoSaveInterval = 30.0;
// The largest extent of an imported model along any axis (mm); exactly this much is accepted.
inline constexpr double MXImportedModelMaxExtent = 100.0;
// The least surface area of an imported STL model (mm²): below it every triangle is degenerate.
inline constexpr double MXImportedModelMinArea = 1e-6;

class SRViewMXModels {
public:
    explicit SRViewMXModels(SRView* view);

    MXModelsViewState& state() const;

    // ---- Colours (red, green, blue in 0..1) ----
    // The model colour of a slot, and its selection colour while the A key is held.
    static void rgbColor(double rgb[3], int slot);
    static void selectionColor(double rgb[3], int slot);
    // Actor names of the slots ("MXSRStudyModelActor", ...), empty outside 0..6.
    static QString actorName(int slot);

    // ---- Jaw ----
    bool getIsMaxillaryUndefined() const;
    void setIsMaxillaryUndefined(bool undefined);
    // The jaw of the working model (true: maxilla). While the jaw is undefined: on the main thread
    // asks the user (alertSelectIsMaxillary), stores the answer and marks the jaw defined; on any
    // other thread queues that question on the main queue and answers the current value at once.
    // One question at a time: requests made while it is up or already queued ask nothing more.
    bool getIsMaxillary();
    // Sets the jaw and marks it defined.
    void setIsMaxillary(bool maxillary);
    // "Working Model Orientation Undefined": true for "Maxillary", false for "Mandibular".
    bool alertSelectIsMaxillary();
    // The menu's "Model Orientation...": with implants and a known jaw only tells which jaw the
    // implants imply; otherwise asks ("Model Orientation") and stores the answer.
    void studyModelSetOrientation();

    // ---- Slots ----
    vtkActor* importedActorAtIndex(int index) const;
    // The first of slots 0 to 5 holding `actor`, -1 when none does.
    int indexOfImportedActor(const vtkProp* actor) const;
    bool hasStudyModelActor() const;
    bool hasWaxUpModelActor() const;
    bool hasAntagonistModelActor() const;
    bool hasBiteModelActor() const;
    // The slot the guide rests on: 0 with a working model, else 1.
    int indexOfImportedActorForDrillGuide() const;
    // The slot's world mesh (a new mesh); null for an empty slot. Any thread: reads the open view's
    // slot (its actor and mesh) only.
    static vtkSmartPointer<vtkPolyData> polyDataFromImportedActor(int index);
    vtkSmartPointer<vtkPolyData> worldMeshAtIndex(int index) const;
    // The mesh becomes the slot's mesh with an identity pose (nothing for an empty slot).
    void setPolyData(vtkPolyData* polyData, int index);
    // Bakes the pose of slots 0 to 3 into their meshes, the antagonist's with the jaw at rest (see
    // withJawAtRest): its mesh never takes the articulator's opening.
    void consolidateModels();

    // ---- Import, insertion, deletion ----
    // The menu's import into slot `index`: the arch curve must be usable, a slot carrying the
    // guide may need its deletion first; then the open panel and the file (see
    // importSTLFileIntoSlot); the menu is refreshed in every case.
    void importSTLForImportedActorAtIndex(int index);
    // The boolean window's import: an occupied slot is emptied first (asked).
    void importSTLForImportedActorAtIndex(int index, bool resetPosition);
    // Open panel, the file check, VTK's STL reader and cleaning, then addImportedActorAtIndex.
    // A file that cannot be read gives "Open STL File - Error" and changes nothing.
    void importSTLFileIntoSlot(int index, bool resetPosition);
    // Reads and checks an STL file (MXSTLFileCheck, then a surface of some area): the cleaned mesh,
    // or null after the alert that says what is wrong.
    vtkSmartPointer<vtkPolyData> readSTLFile(const QString& path);
    // Puts `polyData` into slot `index`: refused (alert) without polygons or with an extent above
    // 100 mm; the old model is deleted (asked) only once the new actor exists, and a refusal keeps
    // the old model. Sets the locks (a new working model locks the wax-up, a new wax-up or
    // antagonist arrives locked), and with a path (or for a wax-up from the teeth) assigns and
    // writes the model file and archives the plan. True when the mesh is in the slot.
    bool addImportedActorAtIndex(int index, vtkPolyData* polyData, bool resetPosition, const QString& pathName);
    // The same; without `askReplacement` an occupied slot is replaced without asking (the caller
    // has asked already).
    bool addImportedActorAtIndex(int index, vtkPolyData* polyData, bool resetPosition, const QString& pathName,
                                 bool askReplacement);
    // Whether the slot's model may change: a slot carrying a guide of two or more nodes asks to
    // delete the guide first ("Drill Guide Found"); Yes deletes it and clears the undo history.
    bool allowsChangeForImportedActorAtIndex(int index);
    // Empties the slot (asked first when `userDeletion`, which also removes its model file). True
    // when the slot is empty afterwards.
    bool deleteImportedActorAtIndex(int index, bool userDeletion);

    // ---- Placement ----
    // Turns the slot's model about its centre of mass (x, then y, then z, degrees), and the models
    // locked to it; a flip about y makes the jaw undefined when it is the guide's model.
    void rotateImportedActorAtIndex(int index, double yInDegree, double zInDegree);
    void rotateImportedActorAtIndex(int index, double xInDegree, double yInDegree, double zInDegree);
    // The slot's world mesh through `transform`, stored back with an identity pose (the antagonist's
    // with the jaw at rest, see withJawAtRest).
    void applyTransform(vtkTransform* transform, int index);
    // Whether the open border of the mesh lies above its middle height; a mesh without border
    // answers true with `error` set (MXMeshUtilities::isBoundaryUp).
    static bool isBoundaryUpForPolyData(vtkPolyData* polyData, bool* error);

    // ---- Locks (a locked model is not draggable; only slots 0 to 2 have locks) ----
    void lockModelAtIndex(int index, bool lock);
    bool isLockedModelAtIndex(int index) const;
    bool isStudyModelLocked() const;
    bool isWaxUpLocked() const;
    bool isAntagonistLocked() const;
    void lockStudyModel(bool lock);
    void lockWaxUp(bool lock);
    void lockAntagonist(bool lock);
    // A press on `actor` in actor mode: a locked model is made unpickable and its "Model Locked"
    // message is shown once until its lock changes.
    void checkAndAlertIsLockedImportedActor(vtkProp* actor);
    // Selection colour (draggable models only) and model colour (queued on the main queue).
    void selectImportedActorAtIndex(int index);
    void unselectImportedActorAtIndex(int index);
    // Leaves actor mode when the host tool does not allow moving models.
    void currentActorDidChange();
    // The articulator's jaw movement (opening, protrusion, laterotrusion) applied to the antagonist
    // (slot 2) by the measurement tools (MXAnalysisServices::applyJawMovementsToActor); nothing
    // without an antagonist.
    void applyJawMovements();
    // The antagonist's mesh is its place with the jaw at rest; its pose is the articulator's jaw
    // movement on top. Runs `work` with the jaw at rest (the movement set to 0 and taken off the
    // antagonist, MXAnalysisServices::resetOpeningForArchive) and puts the movement back afterwards
    // (restoreOpeningForArchive), so that whatever `work` bakes into the meshes or reads as the
    // antagonist's placement is its rest, and the view shows the open jaw again. Calls nest (only
    // the outermost one moves the jaw); without an antagonist `work` just runs.
    void withJawAtRest(const std::function<void()>& work);
    // The user dragged the antagonist from `poseAtPress` (its pose when the button went down: the
    // jaw movement) to its present pose: the drag, taken back into the jaw's rest
    // (poseAtPress⁻¹ · pose), goes into its mesh and its pose becomes the identity, so that the
    // jaw movement applied again shows it where it was dropped. Nothing without an antagonist.
    void antagonistDidDrag(vtkMatrix4x4* poseAtPress);

    // ---- Matching pair ----
    void setICPMode(long icpMode);
    long icpMode() const;

    // ---- Model files and autosave ----
    // The model file key of slots 0 to 3 ("MXSRTSStudyModelKey", ...); empty otherwise (logged).
    static QString keyForIndexOfImportedActor(int index);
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
    // The stem of a model file name ("20240102030405-Scan 1.mdl" gives "Scan 1").
    static QString stemOfModelFile(const QString& path);
    // Writes the slot's model file now (main thread, atomically).
    void saveImportedActorAtIndex(int index);
    void saveImportedActors();
    // Deletes the slot's model file (only inside the model folder) and removes its key.
    void removeFileForImportedActorAtIndex(int index);
    // Fills slots 0 to 3 from their model files; a missing file loses its key (logged) and the
    // other slots come back all the same. A path outside the model folder or not naming a
    // regular file is refused (logged, key removed). A damaged file is not restored: it is moved
    // aside ("<file>.damaged-<yyyyMMddHHmmss>"), its key removed, and the user is told which
    // model did not come back.
    void restoreImportedActors();
    // At most once every 30 s (the first request only starts the clock; nothing while the window
    // closes or while an autosave runs): on the main thread a snapshot of the slots' meshes and
    // poses, written with the plan archive on the high-priority worker queue, atomically.
    void savePluginObjects();
    // The snapshot of a slot's model (slots 0 to 3; no mesh for an empty slot), with the path of
    // its model file (empty without one). The antagonist is taken in its closed jaw position; the
    // view keeps showing the opening.
    MXModelFileSnapshot modelFileSnapshot(int index);
    // The window begins to close: a running autosave writes nothing more.
    void cancelAutosave();

    // ---- Exports ----
    // The proposed title of a slot's STL file ("StudyModel", ...).
    static QString exportTitleForIndex(int index);
    // The extension rule of the STL save panels: ".stl" appended when there is none, any other
    // extension replaced.
    static QString stlPathForChosenPath(const QString& path);
    void exportModelAtIndex(int index);
    void exportUndercutsModel();
    // Exports ask "File Exists" before writing over a file the save panel did not confirm (the
    // extension forced on the chosen name, a file written beside it), and say "Export Error" when a
    // file cannot be written.
    // The built guide, its drill report beside it ("<name>.pdf") and, with radiographic markers,
    // "<name>_studymodel.stl" with the marker spheres and the guide's model: all written, then put
    // in place together, the report last; the report names the files it belongs to (names and
    // SHA-256), so that a report beside files of another export is told.
    void exportSTL();
    // Whether the file was written.
    bool exportSTLPolydata(vtkPolyData* polyData, const QString& title);
    // Writes the plan's drill report next to the guide's STL file (its extension replaced by
    // ".pdf"); nothing for an empty path or a plan without implants.
    void exportDrillGuideReportToPath(const QString& path);
    // The written file's path; empty when cancelled (panel or question), for an empty mesh and when
    // the file could not be written.
    QString pathForExportSTLPolydata(vtkPolyData* polyData, const QString& title);
    // The same with a report beside the STL ("<name>.pdf", written by `report`, which is told the
    // STL's file name and digest): the two are written, then put in place together.
    QString pathForExportSTLPolydataWithReport(vtkPolyData* polyData, const QString& title, const MXExportReportWriter& report);
    void mx_exportIsoAsSTL();
    void mx_exportAsOBJ();
    // Writes a mesh as ASCII STL, through a temporary file that replaces `path` only once complete;
    // false on failure (logged; `error` says why, an older file stays). A mesh with a coordinate
    // that is not finite is refused before any file is touched (MXMeshExportCheck).
    static bool writeSTL(vtkPolyData* polyData, const QString& path, QString* error = nullptr);
    // Tells the user that an export could not be written: "Export Error".
    static void alertExportFailure(const QString& path, const QString& why);

    // ---- Clipping and booleans ----
    // The clipping plane's commands (SRViewMXClipping): gives the uncut surfaces back; starts
    // clipping with the window.
    void mx_deleteClippedIsoSurfaceActors();
    void startClippingPlaneAndClip();

    // ---- Booleans (SRViewMXModelsBoolean.cpp) ----
    // The menu's "Boolean...": shows the boolean window (made at the first call) and refreshes it;
    // when it was not shown, saves the opacities, shows only the boolean objects and hides the
    // outline box.
    void loadMXBoolean();
    // The user closed the boolean window: the boolean objects hidden, the saved opacities back,
    // the outline box shown.
    void booleanWindowDidClose();
    // Computes the boolean the window chose on a worker behind a wait window; the result goes
    // into slot 6. Nothing when a chosen slot is empty.
    void generateBoolean();
    // Closes the boolean window (mode switches) without restoring the opacities.
    void closeBooleanWindow();
    // The boolean window, null before the first loadMXBoolean.
    MXBooleanWindowController* booleanWindowController() const;
    // The wax-up minus the working model, computed on a worker behind a wait window and offered
    // for export as "WaxUpSubtractStudyModel"; "Model Not Found" without either model. Refused
    // while one is being computed.
    void differenceWaxUpModelStudyModel();
    // Its computation on the calling thread: null without either model or without a grid.
    vtkSmartPointer<vtkPolyData> waxUpStudyModelDifference();

private:
    void setSlot(int index, vtkSmartPointer<vtkActor> actor);
    // Steps 5 to 8 of a turn: the slot's model and the models locked to it, about its centre of mass;
    // the slots that followed, in the order they moved.
    QList<int> turnWithFollowers(int index, double xInDegree, double yInDegree, double zInDegree);
    // Removes the slot's model (its guide too when it carries it), and its file when asked.
    void removeModelAtIndex(int index, bool removeFile);
    SRView* view_;
};

}  // namespace mx
