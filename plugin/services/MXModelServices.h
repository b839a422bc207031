#pragma once
// What the other subsystems call of the model slots (implemented in plugin/models, which registers
// its implementation when the plug-in library loads).
//
// The models' records of a planning run (the model files by slot, the clipping plane's saved pose)
// are the models folder's (models::RunRecords); the principal class reaches them here to archive,
// restore and empty them.
//
// Model slots: 0 working model, 1 wax-up, 2 antagonist, 3 bite (plugin/core/MXConstants.h), 4 to 6
// boolean objects. Every member is abstract: an implementation (a test double too) answers each
// one, so that none is left out unnoticed.
//
// Main thread only.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <vtkSmartPointer.h>

#include <functional>

class SRView;
class vtkActor;
class vtkPolyData;

namespace mx {

// Writes the report of an STL export to `path` (a temporary file, put in place together with the
// STL), naming the STL it belongs to: its file name and the SHA-256 of its contents (lower-case
// hexadecimal). False with `why` when it cannot be written.
using MXExportReportWriter =
    std::function<bool(const QString& path, const QString& stlFileName, const QString& stlDigest, QString* why)>;

class MXPluginHub;

// A model file that could not be written: the model (its name, "Wax-up Model"), the file, and why
// in the system's words.
struct MXModelSaveFailure {
    QString model;
    QString path;
    QString error;
};

class MXModelServices {
public:
    virtual ~MXModelServices() = default;

    // The registered implementation (null when the models subsystem is not part of the library).
    static MXModelServices* shared();
    static void setShared(MXModelServices* services);

    // ---- The models' records of a run ----------------------------------------------------------
    // The model files by slot of `hub`'s run, as the plan stores them.
    virtual QVariantMap& modelsDictionary(MXPluginHub& hub) const = 0;
    // The clipping plane's saved pose of `hub`'s run, as the plan stores it (empty without a clip).
    virtual QVariantList& clippingPlanePositions(MXPluginHub& hub) const = 0;

    // Remembers the matching pair of the view (0 to 3) and the one it replaces.
    virtual void setICPMode(SRView* view, long icpMode) = 0;

    // ---- Matching pair ----
    // The matching pair (0 working model onto the second iso-surface, 1 wax-up onto the working
    // model, 2 bite onto the guide model, 3 antagonist onto the bite).
    virtual long icpMode(SRView* view) const = 0;
    // Drops the target mesh of matching pair 0 (the second iso-surface in world coordinates).
    virtual void deleteICPTarget(SRView* view) = 0;
    // Removes every landmark picked for the matching (markers and lists).
    virtual void removeAllICP3DPoints(SRView* view) = 0;

    // ---- Slots ----
    // The model of a slot, null when the slot is empty.
    virtual vtkActor* importedActorAtIndex(SRView* view, int slot) const = 0;
    // The mesh of a slot's model in its own coordinates, as the slot's record holds it (the actor
    // shows it at the actor's pose); null when the slot holds none.
    virtual vtkPolyData* modelMeshAtIndex(SRView* view, int slot) const = 0;
    virtual bool isWaxUpLocked(SRView* view) const = 0;
    // Whether the slot's model may move (may ask to delete the guide it carries). `undoable`: the
    // change that follows is one undo step that gives the guide back, and the question says so.
    virtual bool allowsChangeForImportedActorAtIndex(SRView* view, int slot, bool undoable) = 0;
    // Writes the model files of slots 0 to 3 (while the window closes, an autosave still running
    // writes nothing after this).
    virtual void saveImportedActors(SRView* view) = 0;
    // Removes a slot's model from the view (false: without asking and keeping its file).
    virtual void deleteImportedActorAtIndex(SRView* view, int slot, bool userDeletion) = 0;
    // Removes a slot's model and its model file without asking (an undo takes back a model it put
    // there).
    virtual void removeImportedActorAndFileAtIndex(SRView* view, int slot) = 0;
    // Whether the slot's model (slots 0 to 3) comes back hidden when the 3D window opens again,
    // until another model or none takes the slot: the copy of the working model an extraction
    // keeps hidden in the wax-up slot. Stored with the plan.
    virtual void setHiddenAtRestore(SRView* view, int slot, bool hidden) = 0;
    virtual bool isHiddenAtRestore(SRView* view, int slot) const = 0;
    // Puts `polyData` into the slot (refused without polygons or when too big, with an alert). An
    // occupied slot's model goes only once the new one exists; with `askReplacement` the user is
    // asked first, without it the caller has asked already. True when the mesh is in the slot
    // (models::Import::addImportedActorAtIndex).
    virtual bool addImportedActorAtIndex(SRView* view, int slot, vtkPolyData* polyData, bool resetPosition,
                                         const QString& pathName, bool askReplacement = true) = 0;
    // Between these two calls, models put into slots 0 to 3 are stored together: their model files
    // are written, then the plan naming them, then the files they replace are removed, all at the
    // end, so that a kill leaves the stored plan as it was before or as it is after all of them.
    // Calls nest; the outermost end stores.
    virtual void beginModelFileBatch(SRView* view) = 0;
    virtual void endModelFileBatch(SRView* view) = 0;

    // ---- Model files at the workspace's close ----
    // The closing save: writes the model files of slots 0 to 3 now (those that could not be written
    // before included, a model whose new file could not be written getting it now) and answers the
    // ones that still cannot be written, telling nothing (the close asks the user).
    virtual QList<MXModelSaveFailure> saveModelFilesBeforeClosing(SRView* view) = 0;
    // The close's "Save Elsewhere...": writes the models whose files could not be written into
    // `folder`, each under its file's name; false with where and why at the first that cannot be.
    virtual bool saveUnsavedModelsInto(SRView* view, const QString& folder, QString* failedPath, QString* failure) = 0;
    // The close settled the model files (written, or left as they were): no save of the 3D window
    // writes one after it.
    virtual void closeModelFiles(SRView* view) = 0;

    // ---- Jaw ----
    virtual bool isMaxillaryUndefined(SRView* view) const = 0;
    // The stored jaw (true: maxilla), without asking.
    virtual bool isMaxillary(SRView* view) const = 0;
    // The jaw of the working model; asks the user while it is undefined.
    virtual bool getIsMaxillary(SRView* view) = 0;
    // Sets the jaw and marks it defined.
    virtual void setIsMaxillary(SRView* view, bool maxillary) = 0;

    // ---- Autosave ----
    // Archives the plan at most once every 30 s.
    virtual void savePluginObjects(SRView* view) = 0;

    // ---- Clipping ----
    // The clipped first (0) or second (1) iso-surface, null while the surface is not clipped.
    virtual vtkActor* clippedIsoSurfaceActor(SRView* view, int index) const = 0;
    // Offers to clip the iso-surfaces (the first showing of the 3D window).
    virtual void mx_checkClippedIsoSurface(SRView* view) = 0;
    // The host rebuilt or removed a surface actor.
    virtual void mx_didApplySettings(SRView* view) = 0;
    // The host tool changed.
    virtual void currentActorDidChange(SRView* view) = 0;
    // The articulator's jaw movement applied to the antagonist (nothing without one).
    virtual void applyJawMovements(SRView* view) = 0;

    // ---- Windows of the models ----
    // The built guide as STL with its drill report, and the undercut-free model as STL (the guide
    // window's export buttons).
    virtual void exportSTL(SRView* view) = 0;
    virtual void exportUndercutsModel(SRView* view) = 0;
    // Asks for a path with the save panel (proposed name "<title>.stl") and writes the mesh there as
    // STL; the written file's path, empty when cancelled or not written (after "Export Error").
    virtual QString pathForExportSTLPolydata(SRView* view, vtkPolyData* polyData, const QString& title) = 0;
    // The same with a report beside the STL ("<name>.pdf"), the two put in place together.
    virtual QString pathForExportSTLPolydataWithReport(SRView* view, vtkPolyData* polyData, const QString& title,
                                                       const MXExportReportWriter& report) = 0;
    // The reports written lately beside files that are not the ones they name (an export stopped
    // while its files were put in place), told to the user in one alert and then forgotten; the
    // paths of the files told of.
    virtual QStringList tellReportsNamingOtherFiles() = 0;
    // The matching window: whether it shows; closing it without the usual follow-up. The
    // matching's placement begins again from 0 where the model is (the actor mode ended in
    // matching: the window's sliders show 0 once it is announced; nothing moves).
    virtual bool isICPWindowVisible(SRView* view) const = 0;
    virtual void forcedCloseICPWindow(SRView* view) = 0;
    virtual void restartMatchingPlacement(SRView* view) = 0;
};

// A batch of model changes stored together (beginModelFileBatch), ended by end() or at the end of
// the scope.
class MXModelFileBatch {
public:
    explicit MXModelFileBatch(SRView* view) : view_(view) {
        if (MXModelServices* models = MXModelServices::shared()) models->beginModelFileBatch(view_);
    }
    ~MXModelFileBatch() { end(); }
    MXModelFileBatch(const MXModelFileBatch&) = delete;
    MXModelFileBatch& operator=(const MXModelFileBatch&) = delete;
    void end() {
        if (!view_) return;
        if (MXModelServices* models = MXModelServices::shared()) models->endModelFileBatch(view_);
        view_ = nullptr;
    }

private:
    SRView* view_;
};

}  // namespace mx
