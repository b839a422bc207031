// models::Import: STL import, insertion of meshes into the slots, the change check and deletion.
#include "plugin/models/ModelsImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <vtkActor.h>
#include <vtkCellArray.h>
#include <vtkCellArrayIterator.h>
#include <vtkStaticCleanPolyData.h>
#include <vtkCommand.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkSTLReader.h>
#include <vtkTriangle.h>

#include <cmath>
#include <string>

#include "host/surface/SRView.h"
#include "host/widgets/WaitRendering.h"
#include "platform/Alerts.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/models/logic/MXModelFiles.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/ModelsAlerts.h"
#include "plugin/models/logic/MXSTLFileCheck.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXRun.h"
#include "plugin/services/MXTeethServices.h"
#include "plugin/view3d/Picking.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/view3d/Camera.h"
#include "plugin/view3d/MXSRSharedAlerts.h"
#include "plugin/view3d/SectionCuts.h"
#include "plugin/view3d/Input.h"
#include "plugin/models/ModelsMeshes.h"
#include "plugin/models/ModelsSelection.h"
#include "plugin/models/ModelsLocks.h"
#include "plugin/models/ModelsFiles.h"
#include "plugin/models/logic/MXModelSlots.h"

namespace mx::models {

namespace {

void alertOpenSTL(const char* message) {
    SRViewMXAdd::alertWithLocalizedTitle(QStringLiteral("Open STL File - Error"), QString::fromLatin1(message));
}

}  // namespace

// Records the STL reader's error event (its text and that it happened).
class ImportSTLErrorObserver : public vtkCommand {
public:
    static ImportSTLErrorObserver* New() { return new ImportSTLErrorObserver; }
    void Execute(vtkObject* caller, unsigned long eventId, void* callData) override {
        (void)caller;
        if (eventId != vtkCommand::ErrorEvent) return;
        error_ = true;
        if (callData) message_ = static_cast<const char*>(callData);
    }
    bool GetError() const { return error_; }
    const std::string& GetErrorMessage() const { return message_; }

private:
    ImportSTLErrorObserver() = default;
    bool error_ = false;
    std::string message_;
};

// ---- Menu import --------------------------------------------------------------------------------

Import::Import(SRView* view) : view_(view) { Q_ASSERT(view); }

void Import::importSTLForImportedActorAtIndex(int index) {
    MXRunServices* run = MXRun::runningServices();
    if (run && !run->isCurvedPathAPlaneCurve()) return;
    if (SRViewMXModels(view_).importedActorAtIndex(index) && !allowsChangeForImportedActorAtIndex(index)) return;
    importSTLFileIntoSlot(index, false);
    if (run) run->configureMenuItems();
}

void Import::importSTLForImportedActorAtIndex(int index, bool resetPosition) {
    if (SRViewMXModels(view_).importedActorAtIndex(index) &&
        (!allowsChangeForImportedActorAtIndex(index) || !deleteImportedActorAtIndex(index, true)))
        return;
    importSTLFileIntoSlot(index, resetPosition);
    if (MXRunServices* run = MXRun::runningServices()) run->configureMenuItems();
    if (MXGuideServices* guides = MXGuideServices::shared()) guides->announceGuideChange(view_);
}

void Import::importSTLFileIntoSlot(int index, bool resetPosition) {
    platform::FilePanelOptions options;
    options.canChooseFiles = true;
    options.canChooseDirectories = false;
    options.allowsMultipleSelection = false;
    // The panel lists STL files ("*.stl", any case).
    options.allowedFileTypes = QStringList{QStringLiteral("stl")};
    const platform::PanelResult chosen = platform::FilePanel::runOpenPanel(options);
    if (!chosen.ok || chosen.path().isEmpty()) return;
    view3d::Input(view_).keyAKeyUp();
    vtkSmartPointer<vtkPolyData> mesh = readSTLFile(chosen.path());
    if (!mesh) return;
    addImportedActorAtIndex(index, mesh, resetPosition, chosen.path());
}

vtkSmartPointer<vtkPolyData> Import::readSTLFile(const QString& path) {
    const MXSTLFileCheck check = MXSTLFileCheck::checkFile(path);
    if (check.result != MXSTLFileCheck::Result::Ok && check.result != MXSTLFileCheck::Result::NoTriangles) {
        platform::logError(QStringLiteral("STL Error : %1 : %2").arg(QFileInfo(path).fileName(), check.reason));
        switch (check.result) {
        case MXSTLFileCheck::Result::NotRegularFile: alertOpenSTL("This file can't be opened. It is not a regular file."); break;
        case MXSTLFileCheck::Result::Truncated:
            alertOpenSTL("This file can't be opened. The file is not valid (it is shorter than its number of triangles says).");
            break;
        case MXSTLFileCheck::Result::NotFinite:
            alertOpenSTL("This file can't be opened. The file is not valid (a vertex coordinate is not a number).");
            break;
        case MXSTLFileCheck::Result::WrongEncoding:
            alertOpenSTL("This file can't be opened. The file is not valid (it is UTF-16 text; an STL file is ASCII text or binary).");
            break;
        case MXSTLFileCheck::Result::TooManyTriangles:
            alertOpenSTL("This file can't be opened. The file is not valid (more than 20 million triangles).");
            break;
        default: alertOpenSTL("This file can't be opened. File format is not valid."); break;
        }
        return nullptr;
    }
    // A file without triangles goes on as an empty mesh: the insertion refuses it ("no polygons").
    if (check.result == MXSTLFileCheck::Result::NoTriangles) return vtkSmartPointer<vtkPolyData>::New();
    QString readPath = path;
    QTemporaryDir scratch;
    if (check.kind == MXSTLFileCheck::Kind::Binary && (check.binaryHeaderLooksAscii || check.trailingBytes > 0)) {
        // The reader gets a copy of the triangles the count says, under a header that does not begin
        // with "solid": it would take such a file for ASCII text, and it reads every 50 bytes up to
        // the end of the file as a triangle.
        QFile source(path);
        if (!scratch.isValid() || !source.open(QIODevice::ReadOnly)) {
            alertOpenSTL("This file can't be opened. File format is not valid.");
            return nullptr;
        }
        QByteArray bytes = source.read(84 + 50 * check.triangles);
        if (check.binaryHeaderLooksAscii) bytes.replace(0, 5, QByteArrayLiteral("model"));
        readPath = QDir(scratch.path()).filePath(QStringLiteral("model.stl"));
        QFile copy(readPath);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.flush()) {
            alertOpenSTL("This file can't be opened. File format is not valid.");
            return nullptr;
        }
    }
    vtkSmartPointer<ImportSTLErrorObserver> observer = vtkSmartPointer<ImportSTLErrorObserver>::Take(ImportSTLErrorObserver::New());
    auto reader = vtkSmartPointer<vtkSTLReader>::New();
    reader->SetFileName(readPath.toUtf8().constData());
    // The cleaning below merges coincident points; the reader need not do it too.
    reader->MergingOff();
    reader->AddObserver(vtkCommand::ErrorEvent, observer);
    reader->Update();
    if (observer->GetError()) {
        platform::logError(QStringLiteral("STL Error : %1").arg(QString::fromStdString(observer->GetErrorMessage())));
        alertOpenSTL("This file can't be opened. File format is not valid.");
        return nullptr;
    }
    // Triangles that all collapse to lines or points: a surface of no area is no model.
    if (reader->GetOutput()->GetNumberOfPolys() > 0 && MXModelSlots::surfaceArea(reader->GetOutput()) < MXImportedModelMinArea) {
        platform::logError(QStringLiteral("STL Error : %1 : the surface has no area").arg(QFileInfo(path).fileName()));
        alertOpenSTL("This file can't be opened. The file is not valid (the surface has no area).");
        return nullptr;
    }
    // Coincident points merged, degenerate cells dropped (the threaded form of vtkCleanPolyData:
    // the same result, several times faster on a scan of a million triangles).
    auto clean = vtkSmartPointer<vtkStaticCleanPolyData>::New();
    clean->SetInputConnection(reader->GetOutputPort());
    clean->Update();
    vtkSmartPointer<vtkPolyData> mesh = clean->GetOutput();
    return mesh;
}

// ---- Insertion ----------------------------------------------------------------------------------

bool Import::addImportedActorAtIndex(int index, vtkPolyData* polyData, bool resetPosition, const QString& pathName) {
    return addImportedActorAtIndex(index, polyData, resetPosition, pathName, true);
}

bool Import::addImportedActorAtIndex(int index, vtkPolyData* polyData, bool resetPosition, const QString& pathName,
                                             bool askReplacement) {
    if (index < 0 || index >= MXImportedActorSlotCount) return false;
    // 1. Polygons.
    if (!polyData || polyData->GetNumberOfPolys() == 0) {
        alertOpenSTL("This file can't be opened. The file is not valid (no polygons).");
        platform::log(QStringLiteral("STL Error : Number of triangles error."));
        return false;
    }
    // Coordinates that are not numbers (a mesh handed in by code; files are checked before) would
    // spoil the bounds below, every measure and the model file.
    if (!MXModelFiles::hasFiniteCoordinates(polyData)) {
        platform::logError(QStringLiteral("model %1 refused : a coordinate is not a finite number").arg(index));
        return false;
    }
    // 2. Size (an extent of exactly 100 mm is accepted).
    platform::log(QStringLiteral("STL Reader : Check Input Bounds"));
    double bounds[6];
    polyData->GetBounds(bounds);
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(bounds[2 * axis + 1] - bounds[2 * axis]) > MXImportedModelMaxExtent) {
            alertOpenSTL("This file can't be opened. The file is not valid (object is too big).");
            platform::log(QStringLiteral("STL Error : Object size error."));
            return false;
        }
    }
    // 3. Cells of other polygons than triangles are accepted.
    platform::log(QStringLiteral("STL Reader : Check Cell Types"));
    // 4. An occupied slot: the user says whether the old model may go; it goes only once the new
    //    actor exists, so a failure below keeps it.
    const bool occupied = SRViewMXModels(view_).importedActorAtIndex(index) != nullptr;
    SRViewMXAdd add(view_);
    if (occupied && askReplacement && !models::Alerts::modelDeletion()) return false;
    // The model gets a file of its own: with a path, a wax-up built from teeth, and a model that
    // takes the place of one stored in a file (the working model an extraction leaves, put in after
    // the old one left the slot with its file kept): that one would otherwise live only until the
    // window closes, and a kill would bring the old model back.
    const QString previousFile = Files(view_).modelFilePath(index);
    // Another model in the slot: it shows when the window opens again, whatever the slot's last
    // model did.
    Files(view_).setHiddenAtRestore(index, false);
    const bool writesFile = !pathName.isEmpty() || index == MXImportedActorWaxUp ||
                            (index <= MXImportedActorBite && !previousFile.isEmpty());
    // 5, 6. The new actor.
    WaitRendering wait(MXLocalization::localizedString(QStringLiteral("Loading 3D Object...")));
    wait.showWindow(view_->window());
    vtkSmartPointer<vtkActor> actor = SRViewMXPolydata(view_).actorFromOsiriX();
    if (!actor) {
        wait.close();
        return false;
    }
    actor->PickableOn();
    actor->DragableOn();
    // The model is picked on (guide nodes, landmarks): its cell locator is built meanwhile.
    view3d::Picking::prepareLocator(polyData);
    // 4 (continued). The old model goes now: the user asked for the new one. Its file goes only
    //    after the new file and the plan naming it are written (12, 13), so that a kill in
    //    between leaves a plan naming a file that exists.
    if (occupied) removeModelAtIndex(index, !writesFile);
    // 7. Into the slot: the slot's record takes the mesh, which the actor shows.
    Meshes(view_).setSlot(index, actor, polyData);
    // 8. Colour, opacity, camera.
    Selection(view_).unselectImportedActorAtIndex(index);
    add.setOpacity(1.0, index);
    add.shouldUpdateDisplayWindowController();
    view3d::Camera(view_).coViewCenteredOnTwoObjects();
    wait.close();
    // 9. Locks: a new wax-up or antagonist arrives locked to the working model, a new working
    //    model locks the wax-up and the antagonist present.
    const bool lock = !resetPosition;
    if (index == MXImportedActorAntagonist || index == SRViewMXModels(view_).indexOfImportedActorForDrillGuide())
        Locks(view_).lockModelAtIndex(MXImportedActorAntagonist, lock);
    if (index == MXImportedActorStudyModel || index == MXImportedActorWaxUp)
        Locks(view_).lockModelAtIndex(MXImportedActorWaxUp, lock);
    // 10, 11. Outline and extraction previews.
    if (index < 4) view3d::SectionCuts(add.view()).loadOutlineForModelAtIndex(index);
    if (index == MXImportedActorStudyModel)
        if (MXTeethServices* teeth = MXTeethServices::shared()) teeth->loadExtractPreviews(view_);
    // 12, 13. Model file, then the plan, then the old file.
    if (!writesFile) return true;
    const QString stem = !pathName.isEmpty()             ? QFileInfo(pathName).completeBaseName()
                         : index == MXImportedActorWaxUp ? QStringLiteral("wawUpFrom3DTeeth")
                                                         : MXModelFiles::stemOfModelFile(previousFile);
    Files(view_).giveModelANewFile(index, stem, previousFile);
    return true;
}

// ---- Change permission ----------------------------------------------------------------------------

bool Import::allowsChangeForImportedActorAtIndex(int index, bool undoable) {
    const int guideSlot = SRViewMXModels(view_).indexOfImportedActorForDrillGuide();
    const bool carriesGuide =
        index == guideSlot ||
        (index == MXImportedActorWaxUp && SRViewMXModels(view_).hasStudyModelActor() && Locks(view_).isWaxUpLocked());
    MXGuideServices* guides = MXGuideServices::shared();
    const std::shared_ptr<MXDrillGuide> guide = guides ? guides->getDrillGuide(view_) : nullptr;
    bool allowed = true;
    if (carriesGuide && guide && guide->point3DPositionArray.size() > 1) {
        SRViewMXAdd add(view_);
        // The guide's question.
        allowed = view3d::SharedAlerts::ask(undoable ? QStringLiteral("drillGuideDeletionUndoable") : QStringLiteral("drillGuideDeletion"),
                                            view_);
        if (allowed) {
            guides->deleteDrillGuideActors(view_);
            if (MXRunServices* run = MXRun::runningServices()) run->resetUndoManager();
        }
        view3d::Input(add.view()).keyAKeyUp();
    }
    return allowed;
}

// ---- Deletion -----------------------------------------------------------------------------------

void Import::removeModelAndFileAtIndex(int index) {
    if (SRViewMXModels(view_).importedActorAtIndex(index)) removeModelAtIndex(index, true);
}

bool Import::deleteImportedActorAtIndex(int index, bool userDeletion) {
    if (!SRViewMXModels(view_).importedActorAtIndex(index)) return true;
    if (userDeletion && !models::Alerts::modelDeletion()) return false;
    removeModelAtIndex(index, userDeletion);
    return true;
}

void Import::removeModelAtIndex(int index, bool removeFile) {
    const int guideSlot = SRViewMXModels(view_).indexOfImportedActorForDrillGuide();
    platform::log(QStringLiteral("Start Imported 3D Object %1 deletion").arg(index));
    SRViewMXAdd add(view_);
    MXGuideServices* guides = MXGuideServices::shared();
    if (index == guideSlot) {
        if (guides) guides->deleteDrillGuideActors(view_);
        if (guides) {
            guides->removeNoUndercutsActor(view_);
            if (guides->hasDrillGuideWindow(view_)) guides->closeDrillGuideWindow(view_);
        }
    }
    // The extraction previews are cut from the working model: they go with any model, and the
    // working model's copy goes with the working model.
    if (MXTeethServices* teeth = MXTeethServices::shared())
        teeth->deleteAllExtractObjects(view_, index == MXImportedActorStudyModel);
    SRViewMXPolydata(view_).mx_deleteActor(SRViewMXModels(view_).importedActorAtIndex(index));
    Meshes(view_).setSlot(index, nullptr, nullptr);
    if (index < 4) view3d::SectionCuts(add.view()).deleteOutlineForModelAtIndex(index);
    if (removeFile) Files(view_).removeFileForImportedActorAtIndex(index);
    if (MXRunServices* run = MXRun::runningServices()) run->configureMenuItems();
    add.shouldUpdateDisplayWindowController();
    if (index == guideSlot && guides) guides->deleteSurfacesVolumeData(view_);
    platform::log(QStringLiteral("End Imported 3D Object deletion"));
}

}  // namespace mx::models
