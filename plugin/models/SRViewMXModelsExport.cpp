// SRViewMXModels: STL exports of the models, the guide and the iso-surface; the OBJ scene.
#include <QDir>
#include <QFileInfo>

#include <vtkActor.h>
#include <vtkAppendPolyData.h>
#include <vtkOBJExporter.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkRenderWindow.h>
#include <vtkSTLWriter.h>
#include <vtkSphereSource.h>

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "host/widgets/WaitRendering.h"
#include "platform/Alerts.h"
#include "platform/BoxedValues.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/core/MXLog.h"
#include "plugin/models/MXDrillReport.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

namespace {

// Finds the mesh of an actor registered by name. A missing dictionary, an unknown name, an actor
// without a poly-data mapper and a mapper without input all end in null. The pointer belongs to
// the mapper, and its points do not include the actor's transform.
vtkPolyData* registeredMesh(SRView* view, const char* name) {
    MXSRViewActors* actors = MXSRViewPlanState::forView(view).actors.get();
    vtkActor* actor = actors ? actors->actorDictionary.value(QString::fromLatin1(name)).Get() : nullptr;
    auto* mapper = actor ? vtkPolyDataMapper::SafeDownCast(actor->GetMapper()) : nullptr;
    return mapper ? mapper->GetInput() : nullptr;
}

// Whether a file the user did not choose may be written over: yes when there is none, else asked.
bool mayReplaceFileBeside(const QString& path) {
    // Without an existing file there is nothing to lose, so no alert appears.
    if (!QFileInfo::exists(path)) return true;
    platform::AlertSpec spec;
    spec.messageText = MXLocalization::localizedString(QStringLiteral("File Exists"));
    spec.informativeText = MXLocalization::localizedString(QStringLiteral("%1 already exists. Do you want to replace it?"))
                               .arg(QFileInfo(path).fileName());
    // The order matters: the answer is compared with AlertFirstButton, so "Replace" has to stay
    // first. Swapped, Cancel would overwrite the file.
    spec.buttons = QStringList{MXLocalization::localizedString(QStringLiteral("Replace")),
                               MXLocalization::localizedString(QStringLiteral("Cancel"))};
    return platform::Alert::runModal(spec).response == platform::AlertFirstButton;
}

// The panel of the two scene exports: the required file type, "3DFile" proposed.
QString scenePath(const QString& type) {
    platform::FilePanelOptions options;
    options.nameFieldValue = QStringLiteral("3DFile");
    options.allowedFileTypes = QStringList{type};
    const platform::PanelResult chosen = platform::FilePanel::runSavePanel(options);
    // An empty path stands for a cancelled panel; both exports that call this stop on it before
    // they touch the view.
    if (!chosen.ok || chosen.path().isEmpty()) return QString();
    return platform::FilePanel::withAllowedType(chosen.path(), options.allowedFileTypes);
}

}  // namespace

// Supplies the file name proposed in the save panel. Slots 4 and 5 have no case of their own and
// share "Model" with unknown indices.
QString SRViewMXModels::exportTitleForIndex(int index) {
    switch (index) {
    case MXImportedActorStudyModel: return QStringLiteral("StudyModel");
    case MXImportedActorWaxUp: return QStringLiteral("WaxUpModel");
    case MXImportedActorAntagonist: return QStringLiteral("AntagonistModel");
    case MXImportedActorBite: return QStringLiteral("Occlusion");
    case 6: return QStringLiteral("BooleanOperation");
    default: return QStringLiteral("Model");
    }
}

// Makes the path end in ".stl" in lower case: "guide" becomes "guide.stl", "guide.obj" loses its
// last 3 characters and gains "stl", and "guide.STL" becomes "guide.stl" because the comparison is
// case-sensitive. exportSTL relies on this ending when it cuts off four characters.
QString SRViewMXModels::stlPathForChosenPath(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    if (suffix.isEmpty()) return path + QStringLiteral(".stl");
    if (suffix == QLatin1String("stl")) return path;
    return path.left(path.size() - suffix.size()) + QStringLiteral("stl");
}

bool SRViewMXModels::writeSTL(vtkPolyData* polyData, const QString& path) {
    auto writer = vtkSmartPointer<vtkSTLWriter>::New();
    writer->SetInputData(polyData);
    writer->SetFileName(path.toUtf8().constData());
    // Write returns 0 on failure. The error goes to the log with the path, and the caller learns
    // of it through the result alone.
    if (!writer->Write()) {
        platform::logError(QStringLiteral("cannot write %1").arg(path));
        return false;
    }
    return true;
}

QString SRViewMXModels::_pathForExportSTLPolydata(vtkPolyData* polyData, const QString& title) {
    // Tested before the panel opens, so the user is not asked for a name when there is no mesh to
    // write.
    if (!polyData) return QString();
    platform::FilePanelOptions options;
    options.nameFieldValue = QStringLiteral("%1.stl").arg(title);
    const platform::PanelResult chosen = platform::FilePanel::runSavePanel(options);
    if (!chosen.ok || chosen.path().isEmpty()) return QString();
    // The path returned below is this adjusted one, which can differ from what the user typed, so
    // a caller can find the file by it.
    const QString path = stlPathForChosenPath(chosen.path());
    writeSTL(polyData, path);
    return path;
}

bool SRViewMXModels::_exportSTLPolydata(vtkPolyData* polyData, const QString& title) {
    return !_pathForExportSTLPolydata(polyData, title).isEmpty();
}

void SRViewMXModels::exportModelAtIndex(int index) {
    // Takes the mesh with the actor's pose applied, so the STL has the model where it is seen. An
    // empty slot gives null and no panel opens.
    vtkSmartPointer<vtkPolyData> mesh = worldMeshAtIndex(index);
    if (!mesh) return;
    _exportSTLPolydata(mesh, exportTitleForIndex(index));
}

void SRViewMXModels::exportUndercutsModel() {
    if (vtkPolyData* mesh = registeredMesh(view_, MXSRUndercutsActor)) _exportSTLPolydata(mesh, QStringLiteral("NoUndercutsModel"));
}

// Works in three stages: the guide's STL at the chosen path, the PDF report, then a second STL
// with the landmark spheres and the model. The last stage is left out when there are no landmarks
// or the user refuses to replace its file; the first two are done by then.
void SRViewMXModels::exportSTL() {
    vtkPolyData* guideMesh = registeredMesh(view_, MXSRDrillGuideActor);
    if (!guideMesh) return;
    platform::FilePanelOptions options;
    options.nameFieldValue = QStringLiteral("DrillGuide.stl");
    const platform::PanelResult chosen = platform::FilePanel::runSavePanel(options);
    if (!chosen.ok || chosen.path().isEmpty()) return;
    const QString path = stlPathForChosenPath(chosen.path());
    writeSTL(guideMesh, path);
    _exportDrillGuideReportToPath(path);
    MXGuideServices* guides = MXGuideServices::shared();
    const QVariantList markers = guides ? guides->getGlassBallPoint3DPositionArray(view_) : QVariantList();
    // This return also covers missing guide services, since the list is empty then; that is why
    // guides is used below without another null test.
    if (markers.isEmpty()) return;
    platform::log(QStringLiteral("Working model with landmarks STL exporting"));
    // Four characters are the ".stl" that stlPathForChosenPath guarantees: "DrillGuide.stl" gives
    // "DrillGuide", and the second file becomes "DrillGuide_studymodel.stl".
    const QString base = path.left(path.size() - 4);
    const QString modelPath = QStringLiteral("%1_studymodel.stl").arg(base);
    // Not the file the user chose: an existing one is replaced only when the user agrees.
    if (!mayReplaceFileBeside(modelPath)) return;
    auto append = vtkSmartPointer<vtkAppendPolyData>::New();
    const double radius = guides->getGlassBallRadius(view_);
    for (const QVariant& marker : markers) {
        const platform::Point3D p = marker.value<platform::Point3D>();
        auto sphere = vtkSmartPointer<vtkSphereSource>::New();
        sphere->SetRadius(radius);
        sphere->SetCenter(p.x, p.y, p.z);
        sphere->SetPhiResolution(45);
        sphere->SetThetaResolution(45);
        // AddInputData takes the data object and does not connect the pipeline, so the sphere has
        // to be computed here; otherwise an empty mesh would be appended.
        sphere->Update();
        append->AddInputData(sphere->GetOutput());
    }
    // With an empty slot the file holds the spheres alone. The world mesh is used so that the
    // model carries its actor's pose.
    if (vtkSmartPointer<vtkPolyData> model = worldMeshAtIndex(indexOfImportedActorForDrillGuide())) append->AddInputData(model);
    // writeSTL receives the output as plain data and would not run the filter, so it is run first.
    append->Update();
    writeSTL(append->GetOutput(), modelPath);
}

void SRViewMXModels::_exportDrillGuideReportToPath(const QString& path) {
    if (path.isEmpty()) return;
    MXPluginHub* hub = MXPluginHub::plugin();
    // Without a plugin or an implant in the plan there is nothing to report, and no PDF is written
    // beside the guide.
    if (!hub || !MXDrillReport::holdsImplant(hub->transverseViewDataDic())) return;
    const MXCatalogueDyn* catalogue = hub->catalogue();
    const auto systemLabel = [catalogue](qint64 implantId) {
        // A missing catalogue gives empty labels, so the report is still written.
        return catalogue ? catalogue->stringForImplantId(implantId) : QString();
    };
    // The study's name is a DICOM person name: its components ("Last^First^Middle") read with blanks.
    QString patient = view_->controller() ? view_->controller()->currentStudy().name : QString();
    // Empty components are skipped, so "Last^First^^" reads "Last First" with no trailing blanks.
    patient = patient.split(QLatin1Char('^'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    const QString text = MXDrillReport::text(hub->transverseViewDataDic(), systemLabel, patient, QDateTime::currentDateTime());
    // The PDF's path is derived from the STL's, so the user is not asked for a second name.
    MXDrillReport::writePDF(text, MXDrillReport::pdfPathForPath(path));
}

void SRViewMXModels::mx_exportIsoAsSTL() {
    // One surface is exported: the first when it exists, otherwise the second.
    vtkActor* iso = view_->iso(0) ? view_->iso(0) : view_->iso(1);
    auto* mapper = iso ? vtkPolyDataMapper::SafeDownCast(iso->GetMapper()) : nullptr;
    vtkPolyData* mesh = mapper ? mapper->GetInput() : nullptr;
    if (!mesh) {
        // Nothing to write: said so rather than an empty file.
        SRViewMXAdd(view_)._alertNoIso();
        return;
    }
    const QString path = scenePath(QStringLiteral("stl"));
    if (path.isEmpty()) return;
    // switchOrientationWidget is a toggle, so it is called only when the widget is on; called
    // blindly it would turn a hidden widget on. The widget stays off after the export.
    if (view_->isOrientationWidgetOn()) view_->switchOrientationWidget();
    // Made after the path is known, so a cancelled panel shows no wait window.
    WaitRendering wait(QStringLiteral("Exporting..."));
    wait.showWindow(view_->window());
    writeSTL(mesh, path);
    wait.close();
}

void SRViewMXModels::mx_exportAsOBJ() {
    const QString path = scenePath(QStringLiteral("obj"));
    if (path.isEmpty()) return;
    if (view_->isOrientationWidgetOn()) view_->switchOrientationWidget();
    WaitRendering wait(QStringLiteral("Exporting..."));
    wait.showWindow(view_->window());
    const QFileInfo info(path);
    // The exporter wants a prefix and adds the extensions itself, writing an .obj and an .mtl
    // beside it. The complete base name drops just the last suffix, so "case.v2.obj" gives the
    // prefix "case.v2".
    const QString prefix = QDir(info.absolutePath()).filePath(info.completeBaseName());
    auto exporter = vtkSmartPointer<vtkOBJExporter>::New();
    // The scene is taken from the render window, unlike the STL exports, which write a single
    // mesh.
    exporter->SetRenderWindow(view_->renderWindow());
    exporter->SetFilePrefix(prefix.toUtf8().constData());
    exporter->Write();
    wait.close();
}

}  // namespace mx
