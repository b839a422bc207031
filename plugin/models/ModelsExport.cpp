// models::Export: STL exports of the models, the guide and the iso-surface; the OBJ scene.
//
// Every file is written through a temporary folder beside it and put in place once complete
// (platform::writeFilesThroughTemporaryFolder): a kill or a full disk leaves the older file, never a
// damaged one. The files of one export (a guide, its marker model and its drill report; an STL and
// its report) are written first and put in place together, the report last, and a report names the
// files it belongs to (file names and SHA-256). A file the save panel did not confirm (the extension
// forced on the chosen name, the files written beside it) is written over only when the user agrees
// ("File Exists"), and a file that cannot be written is said to the user.
#include "plugin/models/ModelsExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vtkActor.h>
#include <vtkAppendPolyData.h>
#include <vtkCommand.h>
#include <vtkErrorCode.h>
#include <vtkOBJExporter.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkRenderWindow.h>
#include <vtkSTLWriter.h>
#include <vtkSphereSource.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "host/widgets/WaitRendering.h"
#include "platform/Alerts.h"
#include "platform/AtomicFile.h"
#include "platform/BoxedValues.h"
#include "platform/Exceptions.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/core/MXLog.h"
#include "plugin/models/logic/MXDrillReport.h"
#include "plugin/models/logic/MXMeshExportCheck.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXRun.h"
#include "plugin/view3d/Alerts.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/models/logic/MXModelSlots.h"

namespace mx::models {

namespace {

vtkPolyData* registeredMesh(SRView* view, const char* name) {
    MXSRViewActors* actors = MXSRViewPlanState::forView(view).actors.get();
    vtkActor* actor = actors ? actors->actorDictionary.value(QString::fromLatin1(name)).Get() : nullptr;
    auto* mapper = actor ? vtkPolyDataMapper::SafeDownCast(actor->GetMapper()) : nullptr;
    return mapper ? mapper->GetInput() : nullptr;
}

// Whether a file the save panel did not confirm may be written over: yes when there is none, else
// asked.
bool mayReplaceFile(const QString& path) {
    if (!QFileInfo::exists(path)) return true;
    platform::AlertSpec spec;
    spec.messageText = MXLocalization::localizedString(QStringLiteral("File Exists"));
    spec.informativeText = MXLocalization::localizedString(QStringLiteral("%1 already exists. Do you want to replace it?"))
                               .arg(QFileInfo(path).fileName());
    spec.buttons = QStringList{MXLocalization::localizedString(QStringLiteral("Replace")),
                               MXLocalization::localizedString(QStringLiteral("Cancel"))};
    return platform::Alert::runModal(spec).response == platform::AlertFirstButton;
}

// The chosen file when the panel confirmed it; another final name only when it is new or the user
// agrees to replace it.
bool mayWriteFinalPath(const QString& chosen, const QString& path) { return path == chosen || mayReplaceFile(path); }

// Records a VTK object's error events (the OBJ exporter reports a file it cannot open only so).
class ExportErrorObserver : public vtkCommand {
public:
    static ExportErrorObserver* New() { return new ExportErrorObserver; }
    void Execute(vtkObject*, unsigned long eventId, void* callData) override {
        if (eventId != vtkCommand::ErrorEvent) return;
        failed = true;
        if (callData && message.isEmpty()) message = QString::fromUtf8(static_cast<const char*>(callData)).trimmed();
    }
    bool failed = false;
    QString message;
};

// The last byte of a text file is a line break (false for an empty file).
bool endsWithLineBreak(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0) return false;
    file.seek(file.size() - 1);
    return file.read(1) == "\n";
}

// The file the writer left ends as a whole ASCII STL file does (the writer does not notice a write
// that fails when its last buffer is flushed).
bool endsAsSTL(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    if (size > 64) file.seek(size - 64);
    return file.readAll().contains("endsolid");
}

// Copies an OBJ file, its materials line ("mtllib <file>") naming `materials`; false with `why`
// when a file cannot be read or written.
bool copyNamingMaterials(const QString& from, const QString& to, const QString& materials, QString* why) {
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly)) {
        *why = in.errorString();
        return false;
    }
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *why = out.errorString();
        return false;
    }
    // The materials line is among the first lines, before any geometry.
    bool named = false;
    for (int line = 0; line < 64 && !named && !in.atEnd(); ++line) {
        QByteArray text = in.readLine();
        if (text.startsWith("mtllib ")) {
            text = "mtllib " + QFile::encodeName(materials) + "\n";
            named = true;
        }
        if (out.write(text) != text.size()) {
            *why = out.errorString();
            return false;
        }
    }
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 20);
        if (block.isEmpty() && in.error() != QFileDevice::NoError) {
            *why = in.errorString();
            return false;
        }
        if (out.write(block) != block.size()) {
            *why = out.errorString();
            return false;
        }
    }
    if (!out.flush()) {
        *why = out.errorString();
        return false;
    }
    return true;
}

// The panel of the two scene exports: the required file type, "3DFile" proposed.
QString scenePath(const QString& type) {
    platform::FilePanelOptions options;
    options.nameFieldValue = QStringLiteral("3DFile");
    options.allowedFileTypes = QStringList{type};
    const platform::PanelResult chosen = platform::FilePanel::runSavePanel(options);
    if (!chosen.ok || chosen.path().isEmpty()) return QString();
    const QString path = platform::FilePanel::withAllowedType(chosen.path(), options.allowedFileTypes);
    return mayWriteFinalPath(chosen.chosenPath, path) ? path : QString();
}

}  // namespace

Export::Export(SRView* view) : view_(view) { Q_ASSERT(view); }

QStringList Export::tellReportsNamingOtherFiles() {
    QStringList told, lines;
    for (const QString& report : MXDrillReport::rememberedReports()) {
        if (!QFileInfo(report).isFile()) {
            MXDrillReport::forgetReport(report);
            continue;
        }
        const QStringList differing = MXDrillReport::filesDifferingFrom(report);
        if (differing.isEmpty()) continue;
        const QDir folder = QFileInfo(report).absoluteDir();
        for (const QString& name : differing) {
            told << folder.filePath(name);
            lines << MXLocalization::localizedString(QStringLiteral("%1: its report %2 names another file"))
                         .arg(folder.filePath(name), QFileInfo(report).fileName());
            platform::logError(QStringLiteral("%1 is not the file its report %2 names").arg(folder.filePath(name), report));
        }
        MXDrillReport::forgetReport(report);
    }
    if (lines.isEmpty()) return told;
    platform::AlertSpec spec;
    spec.messageText = MXLocalization::localizedString(QStringLiteral("Report Does Not Match"));
    spec.informativeText =
        MXLocalization::localizedString(QStringLiteral("These exported files are not the ones the reports beside them name (another "
                                                       "SHA-256): an export may have been stopped before it was complete. Please "
                                                       "export them again.\n\n%1"))
            .arg(lines.join(QLatin1Char('\n')));
    spec.buttons = QStringList{QStringLiteral("OK")};
    platform::Alert::runModal(spec);
    return told;
}

void Export::alertExportFailure(const QString& path, const QString& why) {
    platform::logError(QStringLiteral("cannot write %1 : %2").arg(path, why));
    platform::AlertSpec spec;
    spec.messageText = MXLocalization::localizedString(QStringLiteral("Export Error"));
    spec.informativeText = MXLocalization::localizedString(QStringLiteral("%1 could not be written (%2)."))
                               .arg(QFileInfo(path).fileName(), why);
    spec.buttons = QStringList{QStringLiteral("OK")};
    platform::Alert::runModal(spec);
}

namespace {

// Writes a mesh as ASCII STL straight to `path` (a temporary file of FileReplacement); false with
// `why` on failure.
bool renderSTL(vtkPolyData* polyData, const QString& path, QString* why) {
    // A mesh no program could use is refused before its file is written.
    if (const QString notWritable = MXMeshExportCheck::whyNotWritable(polyData); !notWritable.isEmpty()) {
        *why = notWritable;
        return false;
    }
    auto writer = vtkSmartPointer<vtkSTLWriter>::New();
    vtkSmartPointer<ExportErrorObserver> observer = vtkSmartPointer<ExportErrorObserver>::Take(ExportErrorObserver::New());
    writer->AddObserver(vtkCommand::ErrorEvent, observer);
    writer->SetInputData(polyData);
    writer->SetFileName(QFile::encodeName(path).constData());
    writer->Write();
    if (const unsigned long code = writer->GetErrorCode(); code != vtkErrorCode::NoError || observer->failed) {
        *why = observer->message.isEmpty() ? QString::fromLatin1(vtkErrorCode::GetStringFromErrorCode(code)) : observer->message;
        return false;
    }
    if (!endsAsSTL(path)) {
        *why = QStringLiteral("the file was cut short");
        return false;
    }
    return true;
}

// What stops a writer (out of memory, say) is its failure, with the reason: the export then says
// so, and the files under their names stay as they were.
bool runWriter(const std::function<bool(QString* why)>& write, QString* why) {
    bool written = false;
    const std::string stopped = platform::runCatching([&] { written = write(why); });
    if (stopped.empty()) return written;
    *why = QString::fromStdString(stopped);
    return false;
}

// One file of a set written together: its final path and the writer of its temporary file.
struct SetFile {
    QString path;
    std::function<bool(const QString& temporary, QString* why)> write;
};

// The report of a set: its final path and its writer, told the name and the SHA-256 of each file
// of the set (in order).
struct SetReport {
    QString path;
    std::function<bool(const QString& temporary, const MXDrillReport::NamedFiles& files, QString* why)> write;
};

// The writer of a set's STL file.
SetFile stlFile(const QString& path, vtkPolyData* mesh) {
    return {path, [mesh](const QString& temporary, QString* why) { return renderSTL(mesh, temporary, why); }};
}

// Writes the files of one export together: each into its temporary file, in order, then the report
// naming them (when there is one); then all are put in place, the report last, so that until it is
// there the report of the previous export tells that the files beside it are not its own. False
// (and nothing under the final names changed) when one cannot be written, `failedPath` naming it.
bool writeSet(const std::vector<SetFile>& files, const SetReport* report, QString* failedPath, QString* error) {
    // The first path is put in place last.
    QStringList paths;
    if (report) paths << report->path;
    for (const SetFile& file : files) paths << file.path;
    const int first = report ? 1 : 0;
    QString failing = files.front().path;
    const auto write = [&files, report, first, &failing](const QStringList& temporary, QString* why) {
        MXDrillReport::NamedFiles named;
        for (std::size_t i = 0; i < files.size(); ++i) {
            failing = files[i].path;
            const QString& written = temporary[first + int(i)];
            if (!files[i].write(written, why)) return false;
            if (!report) continue;
            const QString digest = MXDrillReport::fileDigest(written);
            if (digest.isEmpty()) {
                *why = QStringLiteral("the file cannot be read back");
                return false;
            }
            named.append({QFileInfo(files[i].path).fileName(), digest});
        }
        if (report) {
            failing = report->path;
            if (!report->write(temporary.front(), named, why)) return false;
        }
        failing = files.front().path;
        return true;
    };
    // Known before it is written, so that a kill half way is still found at the next start: a report
    // beside files that are not the ones it names is told then.
    if (report) MXDrillReport::rememberReport(report->path);
    QString why;
    const auto writeOrStop = [&write](const QStringList& temporary, QString* error) {
        return runWriter([&](QString* stopped) { return write(temporary, stopped); }, error);
    };
    if (!platform::writeFilesThroughTemporaryFolder(paths, writeOrStop, &why)) {
        platform::logError(QStringLiteral("cannot write %1 : %2").arg(failing, why));
        if (failedPath) *failedPath = failing;
        if (error) *error = why;
        return false;
    }
    return true;
}

}  // namespace

bool Export::writeSTL(vtkPolyData* polyData, const QString& path, QString* error) {
    const auto write = [polyData](const QStringList& temporary, QString* why) {
        return runWriter([&](QString* stopped) { return renderSTL(polyData, temporary.first(), stopped); }, why);
    };
    return platform::writeFileThroughTemporaryFolder(path, write, error);
}

QString Export::pathForExportSTLPolydata(vtkPolyData* polyData, const QString& title) {
    return pathForExportSTLPolydataWithReport(polyData, title, nullptr);
}

QString Export::pathForExportSTLPolydataWithReport(vtkPolyData* polyData, const QString& title,
                                                           const MXExportReportWriter& report) {
    if (!polyData) return QString();
    platform::FilePanelOptions options;
    options.nameFieldValue = QStringLiteral("%1.stl").arg(title);
    options.allowedFileTypes = QStringList{QStringLiteral("stl")};
    const platform::PanelResult chosen = platform::FilePanel::runSavePanel(options);
    if (!chosen.ok || chosen.path().isEmpty()) return QString();
    // The name as the user typed it: another extension is replaced by .stl, not added to.
    const QString path = MXMeshExportCheck::stlPathForChosenPath(chosen.chosenPath);
    if (!mayWriteFinalPath(chosen.chosenPath, path)) return QString();
    // The STL, and its report beside it: written together, the report naming the STL it belongs to.
    if (report) {
        const SetReport written{MXDrillReport::pdfPathForPath(path),
                                [&report](const QString& temporary, const MXDrillReport::NamedFiles& files, QString* why) {
                                    return report(temporary, files.front().first, files.front().second, why);
                                }};
        QString failed, why;
        if (!writeSet({stlFile(path, polyData)}, &written, &failed, &why)) {
            alertExportFailure(failed, why);
            return QString();
        }
        return path;
    }
    QString why;
    if (!writeSTL(polyData, path, &why)) {
        alertExportFailure(path, why);
        return QString();
    }
    return path;
}

bool Export::exportSTLPolydata(vtkPolyData* polyData, const QString& title) {
    return !pathForExportSTLPolydata(polyData, title).isEmpty();
}

void Export::exportModelAtIndex(int index) {
    vtkSmartPointer<vtkPolyData> mesh = SRViewMXModels(view_).worldMeshAtIndex(index);
    if (!mesh) return;
    exportSTLPolydata(mesh, MXModelSlots::exportTitleForIndex(index));
}

void Export::exportUndercutsModel() {
    if (vtkPolyData* mesh = registeredMesh(view_, MXSRUndercutsActor)) exportSTLPolydata(mesh, QStringLiteral("NoUndercutsModel"));
}

namespace {

// The drill report's text for the plan, naming the files it belongs to (none: no file named); empty
// text without a plan or without an implant.
QString drillReportText(SRView* view, const MXDrillReport::NamedFiles& files) {
    const TransverseViewDataDic* records = MXRun::sectionRecords();
    if (!records || !MXDrillReport::holdsImplant(*records)) return QString();
    const MXCatalogueDyn* catalogue = MXRun::catalogue();
    const auto systemLabel = [catalogue](qint64 implantId) {
        return catalogue ? catalogue->stringForImplantId(implantId) : QString();
    };
    // The study's name is a DICOM person name: its components ("Last^First^Middle") read with blanks.
    QString patient = view->controller() ? view->controller()->currentStudy().name : QString();
    patient = patient.split(QLatin1Char('^'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    return MXDrillReport::text(*records, systemLabel, patient, QDateTime::currentDateTime(), files);
}

}  // namespace

void Export::exportSTL() {
    vtkPolyData* guideMesh = registeredMesh(view_, MXSRDrillGuideActor);
    if (!guideMesh) return;
    platform::FilePanelOptions options;
    options.nameFieldValue = QStringLiteral("DrillGuide.stl");
    options.allowedFileTypes = QStringList{QStringLiteral("stl")};
    const platform::PanelResult chosen = platform::FilePanel::runSavePanel(options);
    if (!chosen.ok || chosen.path().isEmpty()) return;
    const QString path = MXMeshExportCheck::stlPathForChosenPath(chosen.chosenPath);
    if (!mayWriteFinalPath(chosen.chosenPath, path)) return;
    // The guide, the model with the markers and the drill report are one export: all are written
    // first, then put in place together, the report last; the report names the files it belongs to.
    // Files beside the chosen one are replaced only when the user agrees (asked before anything is
    // written).
    std::vector<SetFile> files{stlFile(path, guideMesh)};
    std::unique_ptr<SetReport> report;
    SRView* view = view_;
    if (!drillReportText(view_, {}).isEmpty()) {
        const QString pdfPath = MXDrillReport::pdfPathForPath(path);
        if (mayReplaceFile(pdfPath))
            report = std::make_unique<SetReport>(SetReport{pdfPath, [view](const QString& temporary, const MXDrillReport::NamedFiles& named, QString* why) {
                                                               return MXDrillReport::renderPDF(drillReportText(view, named), temporary, why, named);
                                                           }});
    }
    MXGuideServices* guides = MXGuideServices::shared();
    const QVariantList markers = guides ? guides->getGlassBallPoint3DPositionArray(view_) : QVariantList();
    vtkSmartPointer<vtkPolyData> markerModel;
    // The model with the markers is made in memory first: running out of it there is said as a
    // write that fails, and nothing is written.
    QString failed, why;
    const std::string stopped = platform::runCatching([&] {
        if (!markers.isEmpty()) {
            platform::log(QStringLiteral("Working model with landmarks STL exporting"));
            const QString base = path.left(path.size() - 4);
            const QString modelPath = QStringLiteral("%1_studymodel.stl").arg(base);
            // Not the file the user chose: an existing one is replaced only when the user agrees.
            if (mayReplaceFile(modelPath)) {
                auto append = vtkSmartPointer<vtkAppendPolyData>::New();
                const double radius = guides->getGlassBallRadius(view_);
                for (const QVariant& marker : markers) {
                    const platform::Point3D p = marker.value<platform::Point3D>();
                    auto sphere = vtkSmartPointer<vtkSphereSource>::New();
                    sphere->SetRadius(radius);
                    sphere->SetCenter(p.x, p.y, p.z);
                    sphere->SetPhiResolution(45);
                    sphere->SetThetaResolution(45);
                    sphere->Update();
                    append->AddInputData(sphere->GetOutput());
                }
                const SRViewMXModels modelSlots(view_);
                if (vtkSmartPointer<vtkPolyData> model = modelSlots.worldMeshAtIndex(modelSlots.indexOfImportedActorForDrillGuide()))
                    append->AddInputData(model);
                append->Update();
                markerModel = append->GetOutput();
                files.push_back(stlFile(modelPath, markerModel));
            }
        }
    });
    if (!stopped.empty()) {
        alertExportFailure(path, QString::fromStdString(stopped));
        return;
    }
    if (!writeSet(files, report.get(), &failed, &why)) alertExportFailure(failed, why);
}

void Export::exportDrillGuideReportToPath(const QString& path) {
    if (path.isEmpty()) return;
    // Beside the file the user chose: an existing report is replaced only when the user agrees.
    const QString pdfPath = MXDrillReport::pdfPathForPath(path);
    // The guide file the report belongs to, when it is there.
    MXDrillReport::NamedFiles named;
    if (pdfPath != path && QFileInfo(path).isFile()) named.append({QFileInfo(path).fileName(), MXDrillReport::fileDigest(path)});
    const QString text = drillReportText(view_, named);
    if (text.isEmpty()) return;
    if (!mayReplaceFile(pdfPath)) return;
    QString why;
    // Known before it is written: a report whose files change beside it is told at the next start.
    MXDrillReport::rememberReport(pdfPath);
    if (!runWriter([&](QString* stopped) { return MXDrillReport::writePDF(text, pdfPath, stopped, named); }, &why))
        alertExportFailure(pdfPath, why);
}

void Export::mx_exportIsoAsSTL() {
    vtkActor* iso = view_->iso(0) ? view_->iso(0) : view_->iso(1);
    auto* mapper = iso ? vtkPolyDataMapper::SafeDownCast(iso->GetMapper()) : nullptr;
    vtkPolyData* mesh = mapper ? mapper->GetInput() : nullptr;
    if (!mesh) {
        // Nothing to write: said so rather than an empty file.
        view3d::Alerts::alertNoIso();
        return;
    }
    const QString path = scenePath(QStringLiteral("stl"));
    if (path.isEmpty()) return;
    if (view_->isOrientationWidgetOn()) view_->switchOrientationWidget();
    WaitRendering wait(QStringLiteral("Exporting..."));
    wait.showWindow(view_->window());
    QString why;
    const bool written = writeSTL(mesh, path, &why);
    wait.close();
    if (!written) alertExportFailure(path, why);
}

void Export::mx_exportAsOBJ() {
    const QString path = scenePath(QStringLiteral("obj"));
    if (path.isEmpty()) return;
    // The materials go beside the scene under the same name: the pair is written, or nothing.
    const QFileInfo info(path);
    const QString prefix = QDir(info.absolutePath()).filePath(info.completeBaseName());
    const QString objPath = prefix + QStringLiteral(".obj");
    const QString mtlPath = prefix + QStringLiteral(".mtl");
    if (objPath != path && !mayReplaceFile(objPath)) return;
    if (!mayReplaceFile(mtlPath)) return;
    if (view_->isOrientationWidgetOn()) view_->switchOrientationWidget();
    WaitRendering wait(QStringLiteral("Exporting..."));
    wait.showWindow(view_->window());
    vtkRenderWindow* renderWindow = view_->renderWindow();
    const QString mtlName = QFileInfo(mtlPath).fileName();
    const auto write = [renderWindow, mtlName](const QStringList& temporary, QString* why) {
        // The exporter writes "<prefix>.obj" and "<prefix>.mtl": under a prefix of its own in the
        // temporary folder, so that a file it has not finished never bears the scene's name.
        const QString prefix = QDir(QFileInfo(temporary.first()).absolutePath()).filePath(QStringLiteral("exporting"));
        const QString objWritten = prefix + QStringLiteral(".obj");
        const QString mtlWritten = prefix + QStringLiteral(".mtl");
        auto exporter = vtkSmartPointer<vtkOBJExporter>::New();
        vtkSmartPointer<ExportErrorObserver> observer = vtkSmartPointer<ExportErrorObserver>::Take(ExportErrorObserver::New());
        exporter->AddObserver(vtkCommand::ErrorEvent, observer);
        exporter->SetRenderWindow(renderWindow);
        exporter->SetFilePrefix(QFile::encodeName(prefix).constData());
        exporter->Write();
        if (observer->failed) {
            *why = observer->message;
            return false;
        }
        // The exporter does not notice a write that fails (a full disk): each of its lines ends with
        // a line break, a file cut short almost never does.
        for (const QString& file : {objWritten, mtlWritten})
            if (!endsWithLineBreak(file)) {
                *why = QStringLiteral("%1 was cut short").arg(QFileInfo(file).fileName());
                return false;
            }
        // The scene names its materials file by the name it will have.
        if (!copyNamingMaterials(objWritten, temporary[0], mtlName, why)) return false;
        QFile::remove(objWritten);
        if (::rename(QFile::encodeName(mtlWritten).constData(), QFile::encodeName(temporary[1]).constData()) != 0) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        return true;
    };
    QString why;
    const bool written = platform::writeFilesThroughTemporaryFolder({objPath, mtlPath}, write, &why);
    wait.close();
    if (!written) alertExportFailure(objPath, why);
}

}  // namespace mx::models
