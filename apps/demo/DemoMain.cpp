// maxillon_demo: plans the sample case without a person, end to end.
//
// It opens the sample series (the phantom written by `./run`) in the 2D viewer, starts Maxillon on it
// and lets the automatic arch curve find the arch on the axial view (the arch drawn from the sample's
// known geometry takes its place only when none is found), then does what the user does: moves the
// section onto each gap of the phantom and draws the implant's axis there with the mouse, traces
// both nerve canals point by point at the canal centres, burns the drill volume of one implant
// through the transverse view's context menu, saves the plan, exports every section as JPEG into
// jpeg/ of the output folder and writes pictures of the transverse view (per implant), the
// panoramic view with the canals and implants, the workspace and the 2D viewer on the drill volume,
// the intra-oral scan before and after its matching onto the CT's teeth surface (three landmarks on
// each side at the crown tips of 47, 41 and 37, matched as the matching window's Match does),
// the drill report of the plan's implants (drill-report.pdf, with a picture of its page) and the
// surgical guide's preview: 3D tool 102 opens the guide window, whose sleeve tab gives every sleeve
// the 5 mm inner diameter of the calibrated sleeve, then picks a guide node on the matched scan at
// every present tooth; the preview arch and the sleeve rings follow once the surface volume is
// ready (guide-preview.png, seen from near above the teeth); an arch of 14 teeth on the matched scan: the teeth-path tool and seven points
// picked on the scan along its arch, from the second molar region of one side through the midline to
// the other (teeth.png).
// Then, on the arch, the wax-up, a temporary crown over an implant, the orthodontic analysis of both
// jaws, a smile line, a premolar extracted and the articulator opened. At the end it stops the run
// (which puts the voxels back and saves the plan again).
//
// With --plan3d-screenshot FILE it places the implants, adds the sample's nerve canals and saves a
// picture of the 3D planning view (--outline-screenshot FILE: and of the transverse view with the
// contours of the section plane; --clipped-screenshot FILE: and of the bone clipped by the clipping
// plane at the patient's middle height, capped).
// With --guide-screenshot FILE it matches the scan, places the implants, designs the guide's preview
// on the scan (a node on every present tooth) and saves a picture of the 3D view
// (--guide-window-screenshot FILE: and of the guide settings window the design mode opened).
// With --teeth-screenshot FILE it matches the scan, lays the arch of teeth on it along a teeth path
// picked on the scan and saves a picture of the 3D view from the occlusal side.
// With --implant-screenshot FILE it only places one implant and saves a picture of the workspace;
// --panel-screenshot FILE and --preferences-screenshot FILE add pictures of the implant information
// panel open on that implant and of the preferences window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QKeyEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenu>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkMapper.h>
#include <vtkNew.h>
#include <vtkPNGWriter.h>
#include <vtkCellArray.h>
#include <vtkCellLocator.h>
#include <vtkCutter.h>
#include <vtkPlane.h>
#include <vtkStripper.h>
#include <vtkPolyData.h>
#include <vtkProp.h>
#include <vtkPropCollection.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkWindowToImageFilter.h>
#include <vtkProperty.h>
#include <vtkPolyDataMapper.h>
#include <vtkSTLReader.h>

#include <QVTKOpenGLNativeWidget.h>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "host/database/BrowserController.h"
#include "host/dicom/DicomSeriesReader.h"
#include "host/plugins/PluginManager.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "host/viewer/ViewerController.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/cpr/ImageExport.h"
#include "plugin/cpr/ImageExportHolder.h"
#include "plugin/cpr/ImageExportWindowController.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideBuild.h"
#include "plugin/guide/GuideCalibration.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/GuidePreview.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/guide/SRViewMXGlassBall.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/guide/logic/SurfaceVolume.h"
#include "plugin/hub/MXPreferences.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/models/MXClipPlaneWindowController.h"
#include "plugin/models/SRViewMXClipping.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/MXSRICPWindowController.h"
#include "plugin/models/SRViewMXMatching.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsExport.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/models/ModelsLocks.h"
#include "plugin/implant/MXImplantDisplay.h"
#include "plugin/implant/MXImplantFollowing.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/plan/MX3DPoint.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethExtraction.h"
#include "plugin/teeth/MXToothExport.h"
#include "plugin/analysis/MXOrthoRulerWindowController.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "plugin/analysis/SRViewMXSmileLine.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "plugin/analysis/MXArticulatorWindowController.h"
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/plan/MXArticulator.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/view3d/MX3DPointTool.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/Picking.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/SRControllerMXAdd.h"

#include "apps/demo/TeethPathPoints.h"

namespace {

struct Options {
    QString sample;      // the sample series with its phantom.json
    QString out;         // pictures
    QString database;    // the host's database folder (plans are kept beside it)
    QString implantScreenshot;
    QString panelScreenshot;
    QString preferencesScreenshot;
    QString plan3dScreenshot;
    QString outlineScreenshot;
    QString clippedScreenshot;
    QString guideScreenshot;
    QString guideWindowScreenshot;
    QString teethScreenshot;
    QString toothWindowScreenshot;
    QString rulersScreenshot;
};

struct Canal {
    QString side;  // "left" or "right"
    bool left = true;
    double radius = 1.25;
    std::vector<N3Vector> centreLine;
};

struct Gap {
    int number = 0;
    N3Vector crest, rootTip;
};

// The resolution of the demo's guide build (mm).
constexpr double kDemoGuideResolution = 0.06;
// The inner diameter of the demo's drill sleeves (mm): the sleeve the calibration guide is made for.
constexpr double kDemoSleeveInnerDiameter = 5.0;

void say(const QString& text) { QTextStream(stdout) << text << "\n" << Qt::flush; }

// Answers every dialog with its first button, and tells which one it was; the 3D window's close
// question, asked when the demo closes that window itself, is answered "YES" (its second button);
// an open or save panel gets the folder set for it (cancelled without one).
class FirstButton : public platform::DialogResponder {
public:
    platform::DialogAnswer respond(const platform::DialogRequest& request) override {
        platform::DialogAnswer answer;
        if (request.kind == platform::DialogKind::OpenPanel || request.kind == platform::DialogKind::SavePanel) {
            answer.ok = !folder.isEmpty();
            if (answer.ok) answer.paths = QStringList{folder};
            say(QStringLiteral("  (panel \"%1\" answered: %2)").arg(request.panel.title, answer.ok ? folder : QStringLiteral("cancel")));
            return answer;
        }
        if (request.alert.hasTextField) answer.fieldText = fieldText;
        if (request.alert.informativeText == QLatin1String("Are you sure you want to close the Surface Rendering Window?"))
            answer.response = platform::AlertSecondButton;
        // The demo clips the surfaces itself, when it is asked to, not at the opening's offer.
        if (request.alert.informativeText.startsWith(QLatin1String("You can extract the Maxilla or the Mandible")))
            answer.response = platform::AlertSecondButton;
        say(QStringLiteral("  (dialog answered: \"%1\" / \"%2\": %3)")
                .arg(request.alert.messageText, request.alert.informativeText,
                     request.alert.buttons.value(answer.response - platform::AlertFirstButton)));
        return answer;
    }
    QString folder;
    // What an alert's text field is given.
    QString fieldText;
};

N3Vector point(const QJsonValue& value) {
    const QJsonArray a = value.toArray();
    return N3VectorMake(a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble());
}

// Lets the windows lay themselves out and paint. Widgets given up meanwhile (a table's replaced
// cells) go too, as the application's event loop would delete them; processEvents alone keeps them.
void settle(int rounds = 20) {
    for (int i = 0; i < rounds; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The section position whose plane holds `p`.
float sectionThrough(const CPRCurvedPath& curve, N3Vector p) {
    double best = 0.0, bestDistance = 1e300;
    for (int i = 0; i <= 400; ++i) {
        const double d = N3VectorDistance(curve.bezierPath().vectorAtRelativePosition(i / 400.0), p);
        if (d < bestDistance) bestDistance = d, best = i / 400.0;
    }
    auto f = [&](double s) {
        return N3VectorDotProduct(N3VectorSubtract(p, curve.bezierPath().vectorAtRelativePosition(s)), curve.bezierPath().tangentAtRelativePosition(s));
    };
    double lo = std::max(0.0, best - 0.01), hi = std::min(1.0, best + 0.01);
    for (int i = 0; i < 80; ++i) {
        const double mid = (lo + hi) / 2.0;
        ((f(lo) > 0) == (f(mid) > 0) ? lo : hi) = mid;
    }
    return float((lo + hi) / 2.0);
}

// The point of the middle transverse image that shows the patient point `p` of its section.
QPointF imagePoint(const CPRTransverseView& view, const CPRCurvedPath& curve, N3Vector p) {
    const double s = curve.transverseSectionPosition();
    const N3Vector c = curve.bezierPath().vectorAtRelativePosition(s);
    const N3Vector t = curve.bezierPath().tangentAtRelativePosition(s);
    const N3Vector n = N3VectorNormalize(N3VectorMake(t.y, -t.x, 0.0));
    const DCMPix& pix = *view.curDCM();
    const N3Vector d = N3VectorSubtract(p, c);
    return QPointF(pix.pwidth() / 2.0 - N3VectorDotProduct(d, n) / pix.pixelSpacingX(), pix.pheight() / 2.0 - d.z / pix.pixelSpacingY());
}

// Where the canal's centre line crosses the plane of the section at `s` (none when it does not).
std::optional<N3Vector> canalCrossing(const CPRCurvedPath& curve, const std::vector<N3Vector>& centreLine, double s) {
    const N3Vector c = curve.bezierPath().vectorAtRelativePosition(s), t = curve.bezierPath().tangentAtRelativePosition(s);
    for (size_t k = 0; k + 1 < centreLine.size(); ++k) {
        const double da = N3VectorDotProduct(N3VectorSubtract(centreLine[k], c), t);
        const double db = N3VectorDotProduct(N3VectorSubtract(centreLine[k + 1], c), t);
        if ((da <= 0) != (db <= 0))
            return N3VectorAdd(centreLine[k], N3VectorScalarMultiply(N3VectorSubtract(centreLine[k + 1], centreLine[k]), da / (da - db)));
    }
    return std::nullopt;
}

// The nerve mark of the patient point `p` on the transverse section at `s`: its offset in mm from
// the centre of the transverse image (x across the section, y downwards), as imagePoint places it.
platform::Point2D relativeMark(const CPRCurvedPath& curve, double s, N3Vector p) {
    const N3Vector c = curve.bezierPath().vectorAtRelativePosition(s);
    const N3Vector t = curve.bezierPath().tangentAtRelativePosition(s);
    const N3Vector n = N3VectorNormalize(N3VectorMake(t.y, -t.x, 0.0));
    const N3Vector d = N3VectorSubtract(p, c);
    return platform::Point2D{-N3VectorDotProduct(d, n), -d.z};
}

QPointF windowPoint(DCMView& view, const QPointF& imagePoint) {
    return view.ConvertFromGL2NSView(imagePoint) + QPointF(view.mapTo(view.window(), QPoint(0, 0)));
}

// Events carry times one second apart, as a user's would: the workspace ignores presses repeated
// within 0.3 s.
void mouse(DCMView& view, QEvent::Type type, Qt::MouseButtons buttons, const QPointF& imagePoint) {
    static ulong milliseconds = 1000;
    const QPointF local = view.ConvertFromGL2NSView(imagePoint);
    QMouseEvent event(type, local, windowPoint(view, imagePoint), local + QPointF(view.mapToGlobal(QPoint(0, 0))),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    event.setTimestamp(milliseconds += 1000);
    QApplication::sendEvent(&view, &event);
}

// The user draws a line with the left button.
void drawLine(DCMView& view, const QPointF& from, const QPointF& to) {
    mouse(view, QEvent::MouseButtonPress, Qt::LeftButton, from);
    mouse(view, QEvent::MouseMove, Qt::LeftButton, (from + to) / 2.0);
    mouse(view, QEvent::MouseMove, Qt::LeftButton, to);
    mouse(view, QEvent::MouseButtonRelease, Qt::NoButton, to);
}

bool grab(QWidget* widget, const QString& path) {
    const bool ok = widget && widget->grab().save(path, "PNG");
    say(ok ? QStringLiteral("  picture: %1").arg(path) : QStringLiteral("  *** picture not saved: %1").arg(path));
    return ok;
}

// A present tooth's crown tip and mesio-distal width.
struct CrownTooth {
    N3Vector tip;
    double width = 0.0;
};

class Demo {
public:
    explicit Demo(Options options) : options_(std::move(options)) {}

    int run() {
        platform::Dialogs::setResponder(&answers_);
        BrowserController::setDatabaseFolderOption(options_.database);
        ViewerController::registerHostDefaults();
        if (!readGeometry()) return 1;
        PluginManager::shared().loadPluginsFromFolder(QStringLiteral(MX_BUILD_PLUGINS_DIR));
        settle();
        filter_ = mx::MaxillonPluginFilter::plugin();
        if (!filter_) return fail(QStringLiteral("the Maxillon plug-in could not be loaded"));

        say(QStringLiteral("1. The sample series in the 2D viewer"));
        QStringList files;
        for (const QFileInfo& f : QDir(options_.sample).entryInfoList({QStringLiteral("*.dcm")}, QDir::Files, QDir::Name)) files << f.absoluteFilePath();
        DicomSeries series = DicomSeriesReader::readFiles(files);
        if (series.isEmpty()) return fail(QStringLiteral("no series in %1").arg(options_.sample));
        viewer_ = std::make_unique<ViewerController>(std::move(series));
        viewer_->showWindow();

        say(QStringLiteral("2. Maxillon started, the arch curve computed on the axial view"));
        PluginManager::shared().startPlugin(QStringLiteral("Maxillon"), viewer_.get());
        if (!mx::MaxillonPluginFilter::isPluginON() || !filter_->cprController()) return fail(QStringLiteral("the planning workspace did not open"));
        filter_->window()->resize(1400, 900);
        settle();
        if (!automaticCurve()) return fail(QStringLiteral("no arch curve"));
        for (int i = 0; i < 300 && !filter_->transverseView(); ++i) settle(1);
        view_ = filter_->transverseView();
        if (!mx::MaxillonPluginFilter::isPluginON() || !view_) return fail(QStringLiteral("the planning workspace did not open"));
        filter_->window()->resize(1400, 900);
        say(QStringLiteral("2b. The intra-oral scan of the phantom in the working-model slot (not matched yet)"));
        if (!options_.out.isEmpty()) QDir().mkpath(options_.out);
        // The guide rests on the matched scan: its picture needs both (without their own pictures).
        const bool guideOnly = !options_.guideScreenshot.isEmpty();
        // So do the teeth: their picture needs the matched scan too.
        const bool teethOnly = !options_.teethScreenshot.isEmpty() || !options_.rulersScreenshot.isEmpty();
        const QString outPicture = options_.out.isEmpty() ? QString() : QDir(options_.out).filePath(QStringLiteral("models.png"));
        bool scanShown = (options_.out.isEmpty() && !guideOnly && !teethOnly) || importScan(outPicture);
        if (!options_.out.isEmpty() || guideOnly || teethOnly) {
            say(QStringLiteral("2c. The scan matched onto the CT's teeth surface from three landmarks on each side"));
            scanShown = matchScan(options_.out.isEmpty() ? QString() : QDir(options_.out).filePath(QStringLiteral("matched.png"))) && scanShown;
        }
        if ((guideOnly || teethOnly) && !scanShown) return fail(QStringLiteral("the scan was not matched"));
        // The implant tool, as the user chooses it once the curve is there.
        filter_->cprExtensions()->setMXTool(1001);
        filter_->cprExtensions()->mx_setToolIndex(5);
        filter_->window()->activateWindow();
        view_->setFocus();
        // The 3D window is not part of this step: without it the transverse view draws the outlines.
        if (filter_->srController() && filter_->srController()->window()) filter_->srController()->window()->close();
        settle();
        // The run loads its 3D view hidden 3 s after the curve was made, but only when no 3D window is
        // open then; the window above closes at about that time. Loaded here as that load would, so
        // that the actors are made in the same order on every run (the timer then finds the view).
        filter_->view3DWindow().loadSRViewer();
        settle();

        if (!options_.plan3dScreenshot.isEmpty()) return planPictures() ? 0 : 1;
        if (teethOnly) {
            bool ok = true;
            if (!options_.teethScreenshot.isEmpty()) {
                say(QStringLiteral("3. The arch of teeth on the matched scan"));
                ok = teethArch(options_.teethScreenshot) && ok;
                if (!options_.toothWindowScreenshot.isEmpty()) ok = toothWindowPicture(options_.toothWindowScreenshot) && ok;
            }
            if (!options_.rulersScreenshot.isEmpty()) {
                say(QStringLiteral("3. The orthodontic rulers on both jaws"));
                ok = orthodontics(QString(), options_.rulersScreenshot) && ok;
            }
            stop();
            return ok ? 0 : 1;
        }

        say(QStringLiteral("3. An implant at each gap of the phantom, drawn with the implant tool"));
        for (const Gap& gap : gaps_) {
            if (!place(gap)) return fail(QStringLiteral("no implant at the gap of tooth %1").arg(gap.number));
            if (!options_.implantScreenshot.isEmpty()) break;
        }
        if (guideOnly) {
            bool ok = guidePreview(options_.guideScreenshot);
            if (ok && !options_.guideWindowScreenshot.isEmpty()) ok = guideWindowPicture(options_.guideWindowScreenshot);
            stop();
            return ok ? 0 : 1;
        }
        if (!options_.implantScreenshot.isEmpty()) {
            zoomTransverseViews();
            QDir().mkpath(QFileInfo(options_.implantScreenshot).absolutePath());
            bool ok = grab(filter_->window(), options_.implantScreenshot);
            if (!options_.panelScreenshot.isEmpty()) {
                // The implant information panel on the implant just placed.
                filter_->showImplantInformationPanel();
                settle();
                mx::MXImplantInfoWindowController* panel = filter_->implantInfoWindowController();
                ok = panel && grab(panel->window(), options_.panelScreenshot) && ok;
            }
            if (!options_.preferencesScreenshot.isEmpty()) {
                filter_->appWindows().openPreferencesWindow();
                settle();
                mx::MXPreferences* preferences = filter_->appWindows().preferencesWindowController();
                ok = preferences && grab(preferences->window(), options_.preferencesScreenshot) && ok;
            }
            stop();
            return ok ? 0 : 1;
        }

        say(QStringLiteral("3b. Both nerve canals traced at the canal centres"));
        if (!traceCanals()) return fail(QStringLiteral("no nerve canal"));

        say(QStringLiteral("4. The drill volume of the first implant, from the transverse view's context menu"));
        if (!drillVolume(keys_.first())) return fail(QStringLiteral("no drill volume"));

        say(QStringLiteral("5. The plan saved"));
        filter_->archivePluginObjects();
        say(QStringLiteral("  %1").arg(filter_->planArchive().dataPathForPathName(QStringLiteral("DENTAL-OBJECTS"))));

        say(QStringLiteral("6. Pictures"));
        if (!options_.out.isEmpty()) QDir().mkpath(options_.out);
        const QDir out(options_.out);
        bool ok = scanShown;
        for (int i = 0; i < keys_.size(); ++i) {
            mx::MXImplantFollowing(*filter_).moveTspToImplantAtTspKey(keys_[i]);
            zoomTransverseViews();
            ok = grab(view_, out.filePath(QStringLiteral("transverse-%1.png").arg(gaps_[i].number))) && ok;
        }
        mx::MXImplantFollowing(*filter_).moveTspToImplantAtTspKey(keys_.first());
        zoomTransverseViews();
        ok = grab(filter_->cprView(), out.filePath(QStringLiteral("panoramic.png"))) && ok;
        mx::MXImplantServices::shared()->cprViewRoiRefresh(*filter_);
        settle();
        ok = grab(filter_->cprView(), out.filePath(QStringLiteral("panoramic-canals-implants.png"))) && ok;
        ok = grab(filter_->window(), out.filePath(QStringLiteral("workspace.png"))) && ok;
        ok = grab(viewer_->window(), out.filePath(QStringLiteral("viewer-drill-volume.png"))) && ok;
        // The 3D planning view: the bone surface see-through, the implant bodies and the arch curve.
        const QString picture3D = out.filePath(QStringLiteral("3d.png"));
        const bool saved3D = filter_->view3DWindow().save3DViewPicture(picture3D);
        say(saved3D ? QStringLiteral("  picture: %1").arg(picture3D) : QStringLiteral("  *** picture not saved: %1").arg(picture3D));
        ok = saved3D && ok;

        say(QStringLiteral("6b. Every section exported as JPEG"));
        ok = exportSections(out.filePath(QStringLiteral("jpeg"))) && ok;

        if (!options_.out.isEmpty()) ok = writeDrillReport(out) && ok;
        if (!options_.out.isEmpty()) ok = guidePreview(out.filePath(QStringLiteral("guide-preview.png"))) && ok;
        if (!options_.out.isEmpty()) ok = placeRadiographicMarkers() && ok;
        if (!options_.out.isEmpty()) ok = guideBuild(out) && ok;
        if (!options_.out.isEmpty()) ok = calibrationGuide(out) && ok;
        if (!options_.out.isEmpty()) {
            say(QStringLiteral("6g. The arch of 14 teeth on the matched scan, along a teeth path picked on it"));
            ok = teethArch(out.filePath(QStringLiteral("teeth.png"))) && ok;
            ok = waxUp(out) && ok;
            ok = temporaryCrown(out) && ok;
            say(QStringLiteral("6j. The orthodontic analysis: the teeth from 5 to 5 measured on both jaws, the arches aligned, Bolton"));
            ok = orthodontics(out.filePath(QStringLiteral("bolton.png")), QString()) && ok;
            ok = smileLine(out) && ok;
            ok = extraction(out) && ok;
            ok = articulator(out) && ok;
        }

        stop();
        say(ok ? QStringLiteral("Demo done.") : QStringLiteral("Demo done, with pictures missing."));
        return ok ? 0 : 1;
    }

private:
    // The drill report of the plan's implants as the guide export writes it, and a picture of its
    // page when poppler's pdftoppm is there.
    bool writeDrillReport(const QDir& out) {
        say(QStringLiteral("6c. The drill report of the plan's implants"));
        const QString report = out.filePath(QStringLiteral("drill-report.pdf"));
        QFile::remove(report);
        if (!filter_->getSRView()) {
            filter_->openSRViewer();
            settle();
        }
        if (SRView* view = filter_->getSRView()) mx::models::Export(view).exportDrillGuideReportToPath(report);
        if (!QFile::exists(report)) {
            say(QStringLiteral("  *** no drill report: %1").arg(report));
            return false;
        }
        say(QStringLiteral("  report: %1").arg(report));
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) return true;
        const QString picture = out.filePath(QStringLiteral("drill-report"));
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                                                       QStringLiteral("-singlefile"), report, picture});
        say(QStringLiteral("  picture: %1.png").arg(picture));
        return true;
    }

    // The guide settings window the design mode shows, or null.
    static QWidget* guideSettingsWindow() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->findChild<QWidget*>(QStringLiteral("drillSleeveTab"))) return top;
        return nullptr;
    }

    // What the dentist plans in the sleeve tab of the guide settings window before the guide: each
    // implant chosen in the tab's pop-up and the inner diameter of its sleeve typed into the tab's
    // field (then Return): the 5 mm sleeve the calibration guide is made for. The preview follows
    // each edit. Says what each sleeve is now.
    bool planSleeves() {
        say(QStringLiteral("6d. The sleeves planned in the guide window's sleeve tab: inner diameter %1 mm")
                .arg(kDemoSleeveInnerDiameter, 0, 'f', 1));
        QWidget* window = guideSettingsWindow();
        auto* tabs = window ? window->findChild<QTabWidget*>() : nullptr;
        QWidget* tab = window ? window->findChild<QWidget*>(QStringLiteral("drillSleeveTab")) : nullptr;
        auto* popUp = window ? window->findChild<QComboBox*>(QStringLiteral("drillSleevePopUp")) : nullptr;
        auto* field = window ? window->findChild<QLineEdit*>(QStringLiteral("innerDiameterTextField")) : nullptr;
        if (!tabs || !tab || !popUp || !field || popUp->count() == 0) {
            say(QStringLiteral("  *** no sleeve tab with implants in the guide window"));
            return false;
        }
        const int shownTab = tabs->currentIndex();
        tabs->setCurrentWidget(tab);
        settle();
        for (int i = 0; i < popUp->count(); ++i) {
            popUp->setCurrentIndex(i);
            emit popUp->activated(i);
            settle();
            field->setFocus();
            field->selectAll();
            field->insert(QString::number(kDemoSleeveInnerDiameter));
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(field, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(field, &release);
            settle();
        }
        tabs->setCurrentIndex(shownTab);
        settle();
        bool ok = true;
        for (const QString& key : keys_) {
            const mx::TransverseViewDataPtr record = filter_->transverseViewDataDic().value(key);
            const mx::MXDrillSleevePtr sleeve = record ? record->drillSleeve() : nullptr;
            if (!sleeve) continue;
            say(QStringLiteral("  sleeve of %1: inner diameter %2 mm, hole %3 mm (fit factor %4), outer diameter %5 mm")
                    .arg(key)
                    .arg(2.0 * sleeve->innerRadius(), 0, 'f', 2)
                    .arg(2.0 * sleeve->innerRadius() * double(sleeve->fitFactor()), 0, 'f', 2)
                    .arg(double(sleeve->fitFactor()), 0, 'f', 2)
                    .arg(2.0 * sleeve->outerRadius(), 0, 'f', 2));
            if (std::abs(2.0 * sleeve->innerRadius() - kDemoSleeveInnerDiameter) > 1e-6) ok = false;
        }
        if (!ok) say(QStringLiteral("  *** a sleeve did not take the inner diameter"));
        return ok;
    }

    // The surgical guide's preview on the matched scan: the implants in the 3D view (their sleeves
    // follow them), 3D tool 102 chosen as the user does (the tooth-supported design mode), the
    // sleeves planned in the guide window's sleeve tab, a guide node picked on the scan at the crown
    // tip of every present tooth along the arch; once the surface volume is ready the preview arch
    // and the sleeve rings are there. Says what it made and saves a picture of what the dentist
    // looks at: the arch on the teeth and the rings, from near above the teeth.
    bool guidePreview(const QString& picture) {
        // The 3D window shown (the run may hold it hidden).
        filter_->openSRViewer();
        settle();
        SRView* view = filter_->getSRView();
        if (!view || !filter_->srController()) {
            say(QStringLiteral("  *** no 3D view for the guide"));
            return false;
        }
        mx::SRViewMXAdd add(view);
        add.renderAllImplants();
        mx::SRControllerMXAdd(filter_->srController()).mx_selectToolsMatrixCellWithTag(int(mx::MXSRToolDrillGuide));
        settle();
        const long mode = add.mx_getMode();
        const mx::view3d::ToolHandlers* tool = mx::view3d::Tools::find(mx::MXSRToolDrillGuide);
        vtkSmartPointer<vtkPolyData> scan = mx::SRViewMXModels(view).worldMeshAtIndex(mx::MXImportedActorStudyModel);
        if (mode != mx::MXSRModeToothSupportedDrillGuide || !tool || !tool->pick || !scan) {
            say(QStringLiteral("  *** the guide's design mode did not start (mode %1)").arg(mode));
            return false;
        }
        const bool sleevesPlanned = planSleeves();
        // The picked points: where the scan's surface is nearest to the crown tips.
        auto locator = vtkSmartPointer<vtkCellLocator>::New();
        locator->SetDataSet(scan);
        locator->BuildLocator();
        for (const auto& tip : presentTips_) {
            double x[3] = {tip.second.x, tip.second.y, tip.second.z}, closest[3];
            vtkIdType cell = -1;
            int sub = 0;
            double d2 = 0;
            locator->FindClosestPoint(x, closest, cell, sub, d2);
            tool->pick(view, mode, closest);
        }
        mx::MXSRViewPlanState& state = mx::MXSRViewPlanState::forView(view);
        auto arch = [&state]() -> vtkPolyData* {
            vtkActor* actor = state.actors ? state.actors->actorDictionary.value(QString::fromLatin1(mx::MXSRDrillArchActor)).Get() : nullptr;
            return actor && actor->GetMapper() ? vtkPolyData::SafeDownCast(actor->GetMapper()->GetInput()) : nullptr;
        };
        QElapsedTimer clock;
        clock.start();
        platform::Dispatch::runMainQueueUntil([&] {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            const auto& volume = state.feature<mx::MXGuideViewState>().surfaceVolume;
            return arch() && volume && !volume->isComputing();
        }, 60000);
        const std::shared_ptr<mx::MXDrillGuide> guide = mx::MXGuideServices::shared()->getDrillGuide(view);
        const int rings = state.actors ? int(state.actors->part<mx::guide::ActorSet>().sleeveActors.size()) : 0;
        say(QStringLiteral("6d. The guide's preview arch: %1 nodes, %2 points, %3 sleeve rings, resolution %4, memory %5 (%6 s)")
                .arg(guide ? guide->nodeCount() : 0)
                .arg(arch() ? arch()->GetNumberOfPoints() : 0)
                .arg(rings)
                .arg(guide ? guide->resolution : 0.0, 0, 'f', 3)
                .arg(guide ? guide->memoryUsage : 0.0, 0, 'f', 3)
                .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1));
        const QStringList leftOut = state.feature<mx::MXGuideViewState>().sleevesLeftOut;
        if (!leftOut.isEmpty()) say(QStringLiteral("  *** implants without a sleeve: %1").arg(leftOut.join(QStringLiteral(", "))));
        if (!arch() || arch()->GetNumberOfPoints() == 0) return false;
        // What the dentist looks at: the arch on the scan's teeth with the sleeve rings and the
        // picked nodes, from near above the teeth and towards the front. The bone, the implants
        // under the gum and the undercut removal's insertion grid stay out of the picture.
        std::vector<vtkProp*> shown{mx::SRViewMXModels(view).importedActorAtIndex(mx::MXImportedActorStudyModel),
                                    state.actors->actorDictionary.value(QString::fromLatin1(mx::MXSRDrillArchActor)).Get()};
        const mx::guide::ActorSet& guideActors = state.actors->part<mx::guide::ActorSet>();
        for (const mx::MXActorPtr& ring : guideActors.sleeveActors) shown.push_back(ring);
        for (const mx::MXActorPtr& node : guideActors.nodeActors) shown.push_back(node);
        const bool saved = occlusalPictureOf(view, shown, arch(), mx::MXModelServices::shared()->getIsMaxillary(view), picture);
        return saved && sleevesPlanned;
    }

    // The arch of 14 teeth on the working model, as the user lays it: the arch's jaw is the working
    // model's, the teeth-path tool starts (what the tooth window's add-arch button does) and seven
    // points are picked on the model along its arch, from the second molar region of one side
    // through the midline to the other, on the crowns' occlusal faces (found from the model's shape,
    // wherever it lies); the arch is laid out along them. Says how many teeth were laid and their
    // shape numbers, and saves a picture of the model and the teeth from the occlusal side. The
    // step fails (the demo goes on) when no tooth is laid; false only when there is no picture.
    bool teethArch(const QString& picture) {
        filter_->openSRViewer();
        settle();
        SRView* view = filter_->getSRView();
        mx::SRViewMXModels models(view);
        vtkSmartPointer<vtkPolyData> model = view ? models.worldMeshAtIndex(mx::MXImportedActorStudyModel) : nullptr;
        if (!model) {
            say(QStringLiteral("  *** no working model for the teeth"));
            return false;
        }
        const bool maxillary = mx::MXModelServices::shared()->getIsMaxillary(view);
        mx::SRViewMXTooth tooth(view);
        std::shared_ptr<mx::MX3DTeeth> arch = tooth.get3DTeeth();
        if (!arch) {
            arch = std::make_shared<mx::MX3DTeeth>();
            tooth.set3DTeeth(arch);
        }
        arch->isMaxillary = maxillary;
        arch->numberOfTeeth = 14;
        QElapsedTimer clock;
        clock.start();
        const std::vector<mxdemo::Point> points = mxdemo::teethPathPoints(model, maxillary, 7);
        mx::SRViewMXToothPath path(view);
        path.startMXTeethPointTool();
        for (const mxdemo::Point& p : points) path.addTeethPathPoint(p.data());
        settle();
        QStringList picked;
        for (const mxdemo::Point& p : points) picked << QStringLiteral("(%1, %2, %3)").arg(p[0], 0, 'f', 1).arg(p[1], 0, 'f', 1).arg(p[2], 0, 'f', 1);
        say(QStringLiteral("  %1 jaw; %2 teeth-path points on the scan: %3")
                .arg(maxillary ? QStringLiteral("maxillary") : QStringLiteral("mandibular"))
                .arg(points.size())
                .arg(picked.join(QStringLiteral(" "))));
        // The teeth laid, in the order of the arch's actors.
        QStringList numbers;
        const mx::teeth::ActorSet* set = mx::teeth::actorsOf(view);
        if (set)
            for (const mx::MXActorPtr& actor : set->toothArchActors) {
                const qsizetype index = set->toothActors.indexOf(actor);
                if (index >= 0 && index < set->toothActorNumbers.size()) numbers << set->toothActorNumbers[index];
            }
        say(QStringLiteral("  %1 teeth laid (%2 s)%3")
                .arg(numbers.size())
                .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 2)
                .arg(numbers.isEmpty() ? QString() : QStringLiteral(", shape numbers: ") + numbers.join(QLatin1Char(' '))));
        if (numbers.isEmpty()) say(QStringLiteral("  *** the step failed: no tooth was laid"));

        // The working model, see-through, with the teeth and the path's spheres alone, from the
        // occlusal side and a little from the front.
        std::vector<vtkProp*> shown{models.importedActorAtIndex(mx::MXImportedActorStudyModel)};
        if (set) shown.insert(shown.end(), set->toothActors.begin(), set->toothActors.end());
        if (mx::MX3DPointTool* tool = path.teethPathPointTool())
            shown.insert(shown.end(), tool->point3DActorArray().begin(), tool->point3DActorArray().end());
        mx::SRViewMXAdd add(view);
        const double modelOpacity = add.getOpacityForImportedActorAtIndex(mx::MXImportedActorStudyModel);
        add.setOpacity(0.6, mx::MXImportedActorStudyModel);
        const bool saved = occlusalPictureOf(view, shown, model, maxillary, picture);
        add.setOpacity(modelOpacity, mx::MXImportedActorStudyModel);
        return saved;
    }

    // A picture of `shown` alone (every other visible prop hidden while it is taken), seen from
    // `towards` (a unit direction from the centre of `frame` to the camera) with `up` upwards.
    bool pictureOf(SRView* view, const std::vector<vtkProp*>& shown, vtkPolyData* frame, const double towards[3], const double up[3],
                   const QString& picture, double zoom = 1.4) {
        std::vector<std::pair<vtkProp*, int>> hidden;
        vtkPropCollection* props = view->aRenderer()->GetViewProps();
        props->InitTraversal();
        for (vtkProp* prop = props->GetNextProp(); prop; prop = props->GetNextProp()) {
            if (std::find(shown.begin(), shown.end(), prop) != shown.end() || !prop->GetVisibility()) continue;
            hidden.emplace_back(prop, prop->GetVisibility());
            prop->VisibilityOff();
        }
        double bounds[6];
        frame->GetBounds(bounds);
        const double centre[3] = {(bounds[0] + bounds[1]) / 2, (bounds[2] + bounds[3]) / 2, (bounds[4] + bounds[5]) / 2};
        vtkCamera* camera = view->aCamera();
        camera->SetFocalPoint(centre);
        camera->SetPosition(centre[0] + 300.0 * towards[0], centre[1] + 300.0 * towards[1], centre[2] + 300.0 * towards[2]);
        camera->SetViewUp(up[0], up[1], up[2]);
        camera->OrthogonalizeViewUp();
        view->aRenderer()->ResetCamera();
        camera->Zoom(zoom);
        view->aRenderer()->ResetCameraClippingRange();
        settle();
        const bool saved = saveViewPicture(view, picture);
        for (const auto& [prop, visibility] : hidden) prop->SetVisibility(visibility);
        view->setNeedsDisplay(true);
        return saved;
    }

    // The same from the occlusal side of the jaw, 35 degrees towards the front (-y).
    bool occlusalPictureOf(SRView* view, const std::vector<vtkProp*>& shown, vtkPolyData* frame, bool maxillary, const QString& picture) {
        const double occlusal = maxillary ? -1.0 : 1.0;
        const double towards[3] = {0.0, -std::sin(0.61), occlusal * std::cos(0.61)};
        const double up[3] = {0.0, std::cos(0.61), occlusal * std::sin(0.61)};
        return pictureOf(view, shown, frame, towards, up, picture);
    }

    // Runs the main queue until `done` or `milliseconds`; false on the time-out.
    template <class Done>
    static bool waitFor(Done done, int milliseconds) {
        return platform::Dispatch::runMainQueueUntil([&] {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            return done();
        }, milliseconds);
    }

    // An STL file written through the models' export, its save panel answered with `path`.
    bool exportMesh(SRView* view, vtkPolyData* mesh, const QString& title, const QString& path) {
        QFile::remove(path);
        answers_.folder = path;
        mx::models::Export(view).exportSTLPolydata(mesh, title);
        answers_.folder.clear();
        const bool ok = QFile::exists(path);
        say(ok ? QStringLiteral("  STL: %1").arg(path) : QStringLiteral("  *** not exported: %1").arg(path));
        return ok;
    }

    // The wax-up as the menu's command builds it: the arch's teeth of the working model's jaw united
    // with the working model on the grid, in the background, into model slot 1; exported as
    // waxup.stl and pictured alone from the occlusal side (waxup.png).
    bool waxUp(const QDir& out) {
        say(QStringLiteral("6h. The wax-up: the arch's teeth united with the working model, into model slot 1"));
        SRView* view = filter_->getSRView();
        if (!view) return false;
        QElapsedTimer clock;
        clock.start();
        filter_->menu().runCommand(QStringLiteral("_buildWaxUp"));
        settle();
        const bool ended = waitFor([] { return !mx::SRViewMXTooth::isWaxUpBuildRunning(); }, 600000);
        settle();
        mx::SRViewMXModels models(view);
        vtkSmartPointer<vtkPolyData> mesh = models.worldMeshAtIndex(mx::MXImportedActorWaxUp);
        say(QStringLiteral("  wax-up: %1 triangles (%2 s)").arg(mesh ? mesh->GetNumberOfCells() : 0).arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1));
        if (!ended || !mesh || mesh->GetNumberOfCells() == 0) {
            say(QStringLiteral("  *** no wax-up in slot 1"));
            return false;
        }
        bool ok = exportMesh(view, mesh, QStringLiteral("waxup"), out.filePath(QStringLiteral("waxup.stl")));
        const bool maxillary = mx::MXModelServices::shared()->getIsMaxillary(view);
        ok = occlusalPictureOf(view, {models.importedActorAtIndex(mx::MXImportedActorWaxUp)}, mesh, maxillary,
                               out.filePath(QStringLiteral("waxup.png"))) && ok;
        return ok;
    }

    // The props the renderer holds now.
    static std::vector<vtkProp*> propsOf(SRView* view) {
        std::vector<vtkProp*> props;
        vtkPropCollection* collection = view->aRenderer()->GetViewProps();
        collection->InitTraversal();
        for (vtkProp* prop = collection->GetNextProp(); prop; prop = collection->GetNextProp()) props.push_back(prop);
        return props;
    }

    // The props of the renderer that are not in `before`.
    static std::vector<vtkProp*> propsAddedSince(SRView* view, const std::vector<vtkProp*>& before) {
        std::vector<vtkProp*> added;
        for (vtkProp* prop : propsOf(view))
            if (std::find(before.begin(), before.end(), prop) == before.end()) added.push_back(prop);
        return added;
    }

    // A box of `mesh`'s bounds grown by `margin` on every side, as a frame for a picture.
    static vtkSmartPointer<vtkPolyData> frameAround(vtkPolyData* mesh, double margin) {
        double b[6];
        mesh->GetBounds(b);
        auto corners = vtkSmartPointer<vtkPoints>::New();
        corners->InsertNextPoint(b[0] - margin, b[2] - margin, b[4] - margin);
        corners->InsertNextPoint(b[1] + margin, b[3] + margin, b[5] + margin);
        auto frame = vtkSmartPointer<vtkPolyData>::New();
        frame->SetPoints(corners);
        return frame;
    }

    // A temporary crown over the implant of the first gap, as the crown window builds it: the arch
    // of teeth deleted (the wax-up holds it now), one crown placed where the implant comes through
    // the gum, the window opened from the menu, Generate with its options as they open (the
    // working model subtracted, the screw access hole and the implant's space kept free), then
    // Export (the save panel answered with out/TemporaryCrown.stl). Picture: the crown on the
    // working model (crown.png).
    bool temporaryCrown(const QDir& out) {
        SRView* view = filter_->getSRView();
        if (!view || gaps_.empty()) return false;
        const Gap& gap = gaps_.front();
        say(QStringLiteral("6i. A temporary crown over the implant of tooth %1").arg(gap.number));
        mx::SRViewMXModels models(view);
        vtkSmartPointer<vtkPolyData> model = models.worldMeshAtIndex(mx::MXImportedActorStudyModel);
        if (!model) return false;
        mx::SRViewMXTooth tooth(view);
        tooth.deleteToothPath();
        const N3Vector gum = nearestOn(model, gap.crest);
        const double at[3] = {gum.x, gum.y, gum.z};
        const QString shape = QString::number(gap.number) + QLatin1Char('1');
        if (!tooth.addToothAtPoint(at, shape, true)) {
            say(QStringLiteral("  *** no crown placed"));
            return false;
        }
        filter_->menu().runCommand(QStringLiteral("_buildTemporaryCrown"));
        settle();
        mx::MXToothExport* window = tooth.toothExportWindow();
        if (!window) {
            say(QStringLiteral("  *** no temporary crown window"));
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        window->generateCrown();
        settle();
        const bool ended = waitFor([] { return !mx::SRViewMXTooth::isWaxUpBuildRunning(); }, 600000);
        settle();
        vtkActor* crown = mx::MXSRViewPlanState::forView(view).actors
                              ? mx::MXSRViewPlanState::forView(view).actors->actorDictionary.value(QString::fromLatin1(mx::kTemporaryCrownActorKey)).Get()
                              : nullptr;
        vtkSmartPointer<vtkPolyData> mesh = crown ? mx::SRViewMXPolydata::polyDataFromActor(crown) : nullptr;
        say(QStringLiteral("  crown %1 on the gum at (%2, %3, %4): %5 triangles (%6 s)")
                .arg(shape)
                .arg(gum.x, 0, 'f', 1).arg(gum.y, 0, 'f', 1).arg(gum.z, 0, 'f', 1)
                .arg(mesh ? mesh->GetNumberOfCells() : 0)
                .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1));
        if (!ended || !mesh || mesh->GetNumberOfCells() == 0) {
            say(QStringLiteral("  *** no temporary crown"));
            return false;
        }
        const QString stl = out.filePath(QStringLiteral("TemporaryCrown.stl"));
        QFile::remove(stl);
        answers_.folder = stl;
        window->exportCrown();
        answers_.folder.clear();
        bool ok = QFile::exists(stl);
        say(ok ? QStringLiteral("  STL: %1").arg(stl) : QStringLiteral("  *** the crown was not exported"));
        std::vector<vtkProp*> shown{models.importedActorAtIndex(mx::MXImportedActorStudyModel), crown};
        const bool maxillary = mx::MXModelServices::shared()->getIsMaxillary(view);
        const double occlusal = maxillary ? -1.0 : 1.0;
        // From the cheek's side of the gap and above it.
        const double side = gap.crest.x < 0 ? -1.0 : 1.0;
        const double towards[3] = {side * 0.6, -0.3, occlusal * 0.74}, up[3] = {0.0, 0.0, 1.0};
        ok = pictureOf(view, shown, frameAround(mesh, 8.0), towards, up, out.filePath(QStringLiteral("crown.png")), 1.0) && ok;
        window->windowShouldClose();
        window->close();
        settle();
        return ok;
    }

    // The orthodontic analysis as the user runs it from the orthodontic tool: in its window the
    // range of five teeth per side (the sample's first molars are missing), then on the mandibular
    // tab the two contact points of each tooth from 45 over the midline to 35 picked on the
    // mandible's scan, on the maxillary tab those of 15 to 25 on the maxilla's, each arch laid up to
    // its last tooth with the end pop-up. Pictures: the window with its tables (`windowPicture`,
    // skipped when empty) and the mandible's scan with the measures, the aligned arch and its teeth
    // from the occlusal side (`viewPicture`, skipped when empty).
    bool orthodontics(const QString& windowPicture, const QString& viewPicture) {
        SRView* view = filter_->getSRView();
        if (!view || !importAntagonist(view)) return false;
        mx::SRViewMXModels models(view);
        const bool jawIsMaxilla = mx::MXModelServices::shared()->getIsMaxillary(view);
        vtkSmartPointer<vtkPolyData> jaw = models.worldMeshAtIndex(mx::MXImportedActorStudyModel);
        vtkSmartPointer<vtkPolyData> antagonist = models.worldMeshAtIndex(mx::MXImportedActorAntagonist);
        const std::map<int, CrownTooth>& lowerTeeth = jawIsMaxilla ? antagonistTeeth_ : jawTeeth_;
        const std::map<int, CrownTooth>& upperTeeth = jawIsMaxilla ? jawTeeth_ : antagonistTeeth_;
        vtkPolyData* lower = jawIsMaxilla ? antagonist : jaw;
        vtkPolyData* upper = jawIsMaxilla ? jaw : antagonist;
        const std::vector<N3Vector> lowerPoints = contactPoints(lowerTeeth, {45, 44, 43, 42, 41, 31, 32, 33, 34, 35}, lower, -1.0);
        const std::vector<N3Vector> upperPoints = contactPoints(upperTeeth, {15, 14, 13, 12, 11, 21, 22, 23, 24, 25}, upper, 1.0);
        if (lowerPoints.empty() || upperPoints.empty()) {
            say(QStringLiteral("  *** a tooth from 5 to 5 is missing on one jaw"));
            return false;
        }
        const std::vector<vtkProp*> before = propsOf(view);
        filter_->menu().runCommand(QStringLiteral("_loadOrthoRuler"));
        settle();
        mx::SRViewMXRuler rulers(view);
        mx::MXOrthoRulerWindowController* window = rulers.orthoRulerWindowController();
        if (!window) {
            say(QStringLiteral("  *** no orthodontic window"));
            return false;
        }
        window->rangePopUpButton()->setCurrentIndex(1);
        window->rangePopUpButtonDidChange();
        const auto measure = [&](const char* tab, const std::vector<N3Vector>& points) {
            window->tabViewDidSelectTabViewItem(window->tabItem(tab));
            for (const N3Vector& p : points) {
                const double at[3] = {p.x, p.y, p.z};
                rulers.addMeasure3DPoint(at);
            }
            QComboBox* end = window->endPointPopUp();
            end->setCurrentIndex(end->count() - 1);
            window->pointDidChange(end);
            settle();
        };
        measure("tabViewMaxillary", upperPoints);
        measure("tabViewMandibular", lowerPoints);
        rulers.displayMeasure();
        settle();
        const mx::MXRuler* r1 = rulers.getRuler1();
        const mx::MXRuler* r2 = rulers.getRuler2();
        say(QStringLiteral("  %1 + %2 contact points; widths %3 mm (mandible) and %4 mm (maxilla)")
                .arg(lowerPoints.size()).arg(upperPoints.size())
                .arg(r1->totalLength(), 0, 'f', 1).arg(r2->totalLength(), 0, 'f', 1));
        say(QStringLiteral("  arch-length discrepancy %1 mm (mandible), %2 mm (maxilla); anterior Bolton %3 % (discrepancy %4 mm), "
                           "12/11 %5 %, 13/11 %6 %")
                .arg(r1->lengthDiscrepancy, 0, 'f', 1).arg(r2->lengthDiscrepancy, 0, 'f', 1)
                .arg(r1->bolton3 * 100.0, 0, 'f', 1).arg(r1->bolton3Discrepancy, 0, 'f', 2)
                .arg(r1->boltonRatio12 * 100.0, 0, 'f', 1).arg(r1->boltonRatio13 * 100.0, 0, 'f', 1));
        bool ok = r1->bolton3 > 0.0;
        if (!ok) say(QStringLiteral("  *** no Bolton analysis"));
        if (!windowPicture.isEmpty()) {
            // Tall and wide enough for every row and column of both tables.
            window->window()->resize(1040, 900);
            settle();
            QDir().mkpath(QFileInfo(windowPicture).absolutePath());
            ok = grab(window->window(), windowPicture) && ok;
        }
        if (!viewPicture.isEmpty()) {
            // The mandibular ruler with its aligned arch shown.
            window->tabViewDidSelectTabViewItem(window->tabItem("tabViewMandibular"));
            window->showCurveCheckBox()->setChecked(true);
            window->showCurveDidCheck();
            rulers.displayMeasure();
            settle();
            vtkProp* antagonistActor = models.importedActorAtIndex(mx::MXImportedActorAntagonist);
            std::vector<vtkProp*> shown{jawIsMaxilla ? antagonistActor : models.importedActorAtIndex(mx::MXImportedActorStudyModel)};
            for (vtkProp* prop : propsAddedSince(view, before))
                if (prop != antagonistActor) shown.push_back(prop);
            ok = occlusalPictureOf(view, shown, lower, false, viewPicture) && ok;
        }
        return ok;
    }

    // A smile line drawn with its tool along the upper front teeth, from 13 to 23, on the maxilla's
    // scan. Picture from the front (smile-line.png).
    bool smileLine(const QDir& out) {
        say(QStringLiteral("6k. A smile line along the upper front teeth"));
        SRView* view = filter_->getSRView();
        if (!view || !importAntagonist(view)) return false;
        mx::SRViewMXModels models(view);
        const bool jawIsMaxilla = mx::MXModelServices::shared()->getIsMaxillary(view);
        const int upperSlot = jawIsMaxilla ? mx::MXImportedActorStudyModel : mx::MXImportedActorAntagonist;
        vtkSmartPointer<vtkPolyData> upper = models.worldMeshAtIndex(upperSlot);
        const std::map<int, CrownTooth>& upperTeeth = jawIsMaxilla ? jawTeeth_ : antagonistTeeth_;
        const std::vector<vtkProp*> before = propsOf(view);
        mx::SRViewMXSmileLine smile(view);
        smile.startMXSmileLine();
        int picked = 0;
        for (int number : {13, 12, 11, 21, 22, 23}) {
            const auto tooth = upperTeeth.find(number);
            if (tooth == upperTeeth.end() || !upper) continue;
            // On the labial face, 2 mm above the incisal edge.
            const N3Vector p = nearestOn(upper, N3VectorAdd(tooth->second.tip, N3VectorMake(0.0, -3.0, 2.0)));
            const double at[3] = {p.x, p.y, p.z};
            smile.addSmileLinePoint(at);
            ++picked;
        }
        settle();
        const std::vector<vtkProp*> band = propsAddedSince(view, before);
        say(QStringLiteral("  %1 points picked; the band: %2 actors").arg(picked).arg(band.size() > size_t(picked) ? band.size() - size_t(picked) : 0));
        if (picked < 2 || !upper) return false;
        std::vector<vtkProp*> shown = band;
        shown.push_back(models.importedActorAtIndex(mx::MXImportedActorStudyModel));
        shown.push_back(models.importedActorAtIndex(mx::MXImportedActorAntagonist));
        const double towards[3] = {0.0, -1.0, 0.0}, up[3] = {0.0, 0.0, 1.0};
        return pictureOf(view, shown, frameAround(upper, 0.0), towards, up, out.filePath(QStringLiteral("smile-line.png")), 1.3);
    }

    // The tooth window as the menu's add-a-tooth command opens it, on its arch tab.
    bool toothWindowPicture(const QString& picture) {
        SRView* view = filter_->getSRView();
        if (!view) return false;
        filter_->menu().runCommand(QStringLiteral("_add3DTooth"));
        settle();
        QWidget* window = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->findChild<QWidget*>(QStringLiteral("archTab"))) window = top;
        if (!window) {
            say(QStringLiteral("  *** no tooth window"));
            return false;
        }
        if (QTabWidget* tabs = window->findChild<QTabWidget*>(QStringLiteral("tabView")))
            tabs->setCurrentWidget(window->findChild<QWidget*>(QStringLiteral("archTab")));
        settle();
        QDir().mkpath(QFileInfo(picture).absolutePath());
        return grab(window, picture);
    }

    // The point of `mesh` nearest `p`.
    static N3Vector nearestOn(vtkPolyData* mesh, const N3Vector& p) {
        auto locator = vtkSmartPointer<vtkCellLocator>::New();
        locator->SetDataSet(mesh);
        locator->BuildLocator();
        double x[3] = {p.x, p.y, p.z}, closest[3];
        vtkIdType cell = -1;
        int sub = 0;
        double d2 = 0;
        locator->FindClosestPoint(x, closest, cell, sub, d2);
        return N3VectorMake(closest[0], closest[1], closest[2]);
    }

    // One tooth extracted from the working model as the tooth window does it: an extractor placed
    // on the scan's first premolar (picked where its axis meets the ridge), its preview computed in
    // the background, then Extract. Slot 1 holds the wax-up, so the original working model is kept
    // as an STL backup (the save panel answered with out/scan-before-extraction.stl). Picture: the
    // working model after the extraction from the occlusal side (extraction.png).
    bool extraction(const QDir& out) {
        say(QStringLiteral("6l. One tooth extracted from the working model"));
        SRView* view = filter_->getSRView();
        if (!view) return false;
        int number = 0;
        for (int candidate : {44, 34, 45, 35, 14, 24, 15, 25})
            if (crests_.count(candidate)) {
                number = candidate;
                break;
            }
        if (number == 0) {
            say(QStringLiteral("  *** no premolar on the scan"));
            return false;
        }
        const N3Vector crest = crests_[number];
        mx::SRViewMXTooth tooth(view);
        const double at[3] = {crest.x, crest.y, crest.z};
        vtkActor* extractor = tooth.addToothAtPoint(at, QString::number(number) + QLatin1Char('8'), true);
        if (!extractor) {
            say(QStringLiteral("  *** no extractor placed"));
            return false;
        }
        tooth.selectToothActor(extractor);
        mx::teeth::Extraction extraction(view);
        QElapsedTimer clock;
        clock.start();
        extraction.loadExtractPreviews();
        // The extraction needs the tooth's preview: the clip of the working model and the cut of
        // the tooth from it, computed one after the other in the background.
        const bool ready = waitFor([&] { return !extraction.isExtractPreviewComputing(); }, 600000);
        extraction.selectExtractActorForSelectedTooth();
        settle();
        say(QStringLiteral("  extractor %1 on tooth %2; preview %3 (%4 s)")
                .arg(QString::number(number) + QLatin1Char('8'))
                .arg(number)
                .arg(ready ? QStringLiteral("ready") : QStringLiteral("*** not ready"))
                .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 2));
        mx::SRViewMXModels models(view);
        vtkSmartPointer<vtkPolyData> before = models.worldMeshAtIndex(mx::MXImportedActorStudyModel);
        const vtkIdType cellsBefore = before ? before->GetNumberOfCells() : 0;
        if (!extraction.allowedExtractForCurrentTooth()) {
            say(QStringLiteral("  *** the extraction is not allowed for this tooth"));
            return false;
        }
        const QString backup = out.filePath(QStringLiteral("scan-before-extraction.stl"));
        QFile::remove(backup);
        answers_.folder = backup;
        const bool extracted = extraction.extractCurrentTooth();
        answers_.folder.clear();
        settle();
        vtkSmartPointer<vtkPolyData> after = models.worldMeshAtIndex(mx::MXImportedActorStudyModel);
        say(QStringLiteral("  %1: working model %2 -> %3 triangles%4")
                .arg(extracted ? QStringLiteral("extracted") : QStringLiteral("*** not extracted"))
                .arg(cellsBefore)
                .arg(after ? after->GetNumberOfCells() : 0)
                .arg(QFile::exists(backup) ? QStringLiteral("; the original kept as ") + backup : QString()));
        if (!extracted || !after) return false;
        const bool maxillary = mx::MXModelServices::shared()->getIsMaxillary(view);
        const double opacity = mx::SRViewMXAdd(view).getOpacityForImportedActorAtIndex(mx::MXImportedActorStudyModel);
        mx::SRViewMXAdd(view).setOpacity(1.0, mx::MXImportedActorStudyModel);
        const bool saved = occlusalPictureOf(view, {models.importedActorAtIndex(mx::MXImportedActorStudyModel)}, after, maxillary,
                                             out.filePath(QStringLiteral("extraction.png")));
        mx::SRViewMXAdd(view).setOpacity(opacity, mx::MXImportedActorStudyModel);
        return saved;
    }

    // The two contact points of each tooth of `order` (FDI numbers, from the patient's right distal
    // tooth over the midline to the left distal one) as the user picks them on `surface`: the crown
    // tip moved half the tooth's width back and forth along the arch (the direction between its
    // neighbours' tips) and 1.5 mm towards the ridge (`ridge`: -1 down, +1 up), then the nearest
    // point of the surface. Empty when a tooth of the order is not there.
    static std::vector<N3Vector> contactPoints(const std::map<int, CrownTooth>& teeth, const std::vector<int>& order, vtkPolyData* surface,
                                               double ridge) {
        std::vector<N3Vector> points;
        for (size_t i = 0; i < order.size(); ++i) {
            const auto tooth = teeth.find(order[i]);
            if (tooth == teeth.end()) return {};
            const N3Vector before = i > 0 ? teeth.at(order[i - 1]).tip : tooth->second.tip;
            const N3Vector after = i + 1 < order.size() ? teeth.at(order[i + 1]).tip : tooth->second.tip;
            const N3Vector along = N3VectorNormalize(N3VectorSubtract(after, before));
            const N3Vector base = N3VectorAdd(tooth->second.tip, N3VectorMake(0.0, 0.0, 1.5 * ridge));
            for (double side : {-0.5, 0.5})
                points.push_back(nearestOn(surface, N3VectorAdd(base, N3VectorScalarMultiply(along, side * tooth->second.width))));
        }
        return points;
    }

    // The antagonist scan (the opposite jaw's crowns, meeting the working model's) in model slot 2,
    // once, and its teeth from antagonist.json.
    bool importAntagonist(SRView* view) {
        mx::SRViewMXModels models(view);
        if (models.importedActorAtIndex(mx::MXImportedActorAntagonist)) return true;
        const QDir sample(options_.sample);
        const QString file = sample.filePath(QStringLiteral("antagonist.stl"));
        vtkSmartPointer<vtkPolyData> antagonist = QFile::exists(file) ? mx::models::Import(view).readSTLFile(file) : nullptr;
        if (!antagonist || !mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorAntagonist, antagonist, false, file)) {
            say(QStringLiteral("  *** no antagonist scan (%1)").arg(file));
            return false;
        }
        QFile teeth(sample.filePath(QStringLiteral("antagonist.json")));
        if (teeth.open(QIODevice::ReadOnly))
            for (const QJsonValue& t : QJsonDocument::fromJson(teeth.readAll()).object().value(QStringLiteral("teeth")).toArray()) {
                const QJsonObject tooth = t.toObject();
                antagonistTeeth_[tooth.value(QStringLiteral("number")).toInt()] = {point(tooth.value(QStringLiteral("crownTip"))),
                                                                                   tooth.value(QStringLiteral("mesioDistal")).toDouble()};
            }
        say(QStringLiteral("  antagonist: %1 triangles in model slot 2, %2 teeth").arg(antagonist->GetNumberOfPolys()).arg(antagonistTeeth_.size()));
        return true;
    }

    // The articulator: the antagonist scan (the opposite jaw's crowns, meeting the working model's)
    // in model slot 2; the articulator's three occlusal points picked on the working model with its
    // window's button (between the central incisors' tips and on the two second molars); then the
    // jaw opened by 10 degrees through the window's opening field. Picture from the patient's right
    // (articulator.png).
    bool articulator(const QDir& out) {
        say(QStringLiteral("6m. The articulator: three occlusal points, the jaw opened by 10 degrees"));
        SRView* view = filter_->getSRView();
        if (!view) return false;
        if (!importAntagonist(view)) return false;
        mx::SRViewMXModels models(view);
        vtkSmartPointer<vtkPolyData> model = models.worldMeshAtIndex(mx::MXImportedActorStudyModel);
        const auto tip = [this](int a) { return crownTips_.count(a) ? std::optional<N3Vector>(crownTips_[a]) : std::nullopt; };
        const auto t41 = tip(41), t31 = tip(31), t11 = tip(11), t21 = tip(21);
        const auto incisorA = t41 ? t41 : t11, incisorB = t31 ? t31 : t21;
        const auto molarR = tip(47) ? tip(47) : tip(17), molarL = tip(37) ? tip(37) : tip(27);
        if (!model || !incisorA || !incisorB || !molarR || !molarL) {
            say(QStringLiteral("  *** no working model or no landmarks"));
            return false;
        }
        filter_->menu().runCommand(QStringLiteral("_showArticulator"));
        settle();
        mx::SRViewMXArticulator articulator(view);
        mx::MXArticulatorWindowController* window = articulator.articulatorWindowController();
        if (!window) {
            say(QStringLiteral("  *** no articulator window"));
            return false;
        }
        window->addOcclusalPoints();
        const N3Vector incisal = N3VectorScalarMultiply(N3VectorAdd(*incisorA, *incisorB), 0.5);
        for (const N3Vector& p : {incisal, *molarR, *molarL}) {
            const N3Vector s = nearestOn(model, p);
            const double picked[3] = {s.x, s.y, s.z};
            articulator.addOcclusalPoint(picked);
        }
        settle();
        mx::MXArticulator* a = articulator.getArticulator();
        const double opening = 2.0 * a->bonwillTriangleHeight() * std::sin(5.0 * M_PI / 180.0);
        QLineEdit* field = window->field("openingTextField");
        if (!field) return false;
        field->setText(mx::MXArticulatorWindowController::numberText(opening));
        window->controlTextDidEndEditing(field);
        settle();
        const platform::Point3D b = a->bonwillPoint();
        say(QStringLiteral("  Bonwill point (%1, %2, %3), triangle height %4 mm; opening %5 mm of incisal travel = %6 degrees")
                .arg(b.x, 0, 'f', 1).arg(b.y, 0, 'f', 1).arg(b.z, 0, 'f', 1)
                .arg(a->bonwillTriangleHeight(), 0, 'f', 1)
                .arg(a->biteOpening(), 0, 'f', 2)
                .arg(a->biteOpeningAngleInRad() * 180.0 / M_PI, 0, 'f', 1));
        // The opened jaw is the point of the picture: the antagonist is shown whole and opaque
        // whatever an earlier step left it at, and put back as it was afterwards.
        vtkActor* opened = models.importedActorAtIndex(mx::MXImportedActorAntagonist);
        mx::SRViewMXAdd add(view);
        const double openedOpacity = add.getOpacityForImportedActorAtIndex(mx::MXImportedActorAntagonist);
        const int openedVisibility = opened->GetVisibility();
        if (!openedVisibility || openedOpacity < 1.0)
            say(QStringLiteral("  the antagonist was %1 (opacity %2): shown opaque for the picture")
                    .arg(openedVisibility ? QStringLiteral("visible") : QStringLiteral("hidden"))
                    .arg(openedOpacity, 0, 'f', 2));
        add.setOpacity(1.0, mx::MXImportedActorAntagonist);
        opened->VisibilityOn();
        std::vector<vtkProp*> shown{models.importedActorAtIndex(mx::MXImportedActorStudyModel), opened};
        for (const auto& actor : articulator.articulatorActors()) shown.push_back(actor);
        const double fromRight[3] = {-1.0, 0.0, 0.0}, up[3] = {0.0, 0.0, 1.0};
        vtkSmartPointer<vtkPolyData> moved = models.worldMeshAtIndex(mx::MXImportedActorAntagonist);
        double bm[6], ba[6];
        model->GetBounds(bm);
        moved->GetBounds(ba);
        auto corners = vtkSmartPointer<vtkPoints>::New();
        corners->InsertNextPoint(std::min(bm[0], ba[0]), std::min(bm[2], ba[2]), std::min(bm[4], ba[4]));
        corners->InsertNextPoint(std::max(bm[1], ba[1]), std::max(bm[3], ba[3]), std::max(bm[5], ba[5]));
        auto frame = vtkSmartPointer<vtkPolyData>::New();
        frame->SetPoints(corners);
        const bool saved = pictureOf(view, shown, frame, fromRight, up, out.filePath(QStringLiteral("articulator.png")), 1.2);
        opened->SetVisibility(openedVisibility);
        add.setOpacity(openedOpacity, mx::MXImportedActorAntagonist);
        return saved;
    }

    // The guide settings window the design mode shows, refreshed, as a PNG file.
    bool guideWindowPicture(const QString& path) {
        QWidget* window = guideSettingsWindow();
        if (!window) {
            say(QStringLiteral("  *** no guide settings window"));
            return false;
        }
        settle();
        QDir().mkpath(QFileInfo(path).absolutePath());
        return grab(window, path);
    }

    // The guide built from the preview above (the scan as working model, the demo's implants) at the
    // automatic resolution, or the finer of it and MX_DEMO_GUIDE_RESOLUTION when that is set: exported
    // as guide.stl through the models' export (the drill report guide.pdf beside it, the markers'
    // file when there are markers), the planned axes and hole diameters in guide-axes.json, a picture
    // of the built guide on the scan and one of a section through the first hole along its axis.
    // Two radiographic markers (5 mm glass balls) on the preview arch, as the user places them:
    // the markers tool, the diameter panel answered "5mm Glass Balls", a pick on the arch's
    // occlusal face over the first and over the last present crown; then back to the guide tool.
    // The build cuts their pockets and the export writes the model with the balls beside the guide.
    bool placeRadiographicMarkers() {
        SRView* view = filter_->getSRView();
        mx::MXSRViewPlanState* state = view ? &mx::MXSRViewPlanState::forView(view) : nullptr;
        vtkActor* actor = state && state->actors ? state->actors->actorDictionary.value(QString::fromLatin1(mx::MXSRDrillArchActor)).Get() : nullptr;
        vtkPolyData* arch = actor && actor->GetMapper() ? vtkPolyData::SafeDownCast(actor->GetMapper()->GetInput()) : nullptr;
        if (!arch || presentTips_.size() < 2 || !filter_->srController()) {
            say(QStringLiteral("  *** no preview arch for the radiographic markers"));
            return false;
        }
        say(QStringLiteral("6d'. Radiographic markers: tool 103, 5 mm glass balls, two picks on the preview arch"));
        mx::SRControllerMXAdd tools(filter_->srController());
        tools.mx_selectToolsMatrixCellWithTag(int(mx::MXSRToolGlassBall));
        settle();
        const mx::view3d::ToolHandlers* tool = mx::view3d::Tools::find(mx::MXSRToolGlassBall);
        // The occlusal side: up for the mandible, down for the maxilla.
        const double occlusal = mx::MXModelServices::shared()->getIsMaxillary(view) ? -1.0 : 1.0;
        for (const N3Vector& tip : {presentTips_.front().second, presentTips_.back().second}) {
            // The arch's point over the crown tip farthest on the occlusal side: its occlusal face.
            double best[3] = {0, 0, 0}, highest = -1e9;
            for (vtkIdType i = 0; i < arch->GetNumberOfPoints(); ++i) {
                double p[3];
                arch->GetPoint(i, p);
                if (std::hypot(p[0] - tip.x, p[1] - tip.y) > 2.0 || occlusal * p[2] <= highest) continue;
                highest = occlusal * p[2];
                std::copy(p, p + 3, best);
            }
            if (highest > -1e9 && tool && tool->pick) tool->pick(view, mx::SRViewMXAdd(view).mx_getMode(), best);
        }
        tools.mx_selectToolsMatrixCellWithTag(int(mx::MXSRToolDrillGuide));
        settle();
        const int placed = int(mx::MXGuideServices::shared()->getGlassBallPoint3DPositionArray(view).size());
        say(QStringLiteral("  %1 markers placed (balls of radius %2 mm, drawn and cut at %3 mm)")
                .arg(placed)
                .arg(mx::MXGuideServices::shared()->getGlassBallRadius(view), 0, 'f', 2)
                .arg(double(mx::SRViewMXGlassBall::drawnRadius(mx::MXGuideServices::shared()->getGlassBallRadius(view))), 0, 'f', 3));
        if (placed != 2) say(QStringLiteral("  *** the markers were not both placed"));
        return placed == 2;
    }

    bool guideBuild(const QDir& out) {
        SRView* view = filter_->getSRView();
        const std::shared_ptr<mx::MXDrillGuide> guide = view ? mx::MXGuideServices::shared()->getDrillGuide(view) : nullptr;
        if (!guide) {
            say(QStringLiteral("  *** no guide to build"));
            return false;
        }
        addNodesOverImplants(view);
        raiseSleevesToTheArch(view);
        mx::guide::Build build(view);
        // The automatic resolution: the type's default, or what the guide's size needs within the
        // memory budget (asked for before a build otherwise).
        guide->autoResolution = true;
        guide->resolution = guide->defaultResolution();
        {
            mx::MXVolumeContext context;
            const std::shared_ptr<mx::guide::BuildSnapshot> snapshot = build.snapshot(context);
            const double needed = snapshot ? build.neededSpacing(*snapshot, context) : 0.0;
            if (needed > guide->resolution) guide->resolution = needed;
        }
        // At the automatic resolution (about 0.04 mm) the sample's full-arch guide takes well over a
        // minute on a shared machine; the demo builds at a coarser one the window allows.
        if (kDemoGuideResolution > guide->resolution && kDemoGuideResolution <= guide->minResolution()) {
            say(QStringLiteral("  (the automatic resolution is %1 mm; the demo builds at %2 mm, within the window's range, to keep "
                               "the build near a minute)")
                    .arg(guide->resolution, 0, 'f', 3)
                    .arg(kDemoGuideResolution, 0, 'f', 3));
            guide->autoResolution = false;
            guide->resolution = kDemoGuideResolution;
        }
        QElapsedTimer clock;
        clock.start();
        mx::guide::Preview(view).generate(false);
        const bool ended = platform::Dispatch::runMainQueueUntil([&] {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            return !build.isRunning();
        }, 900000);
        settle();
        mx::MXSRViewPlanState& state = mx::MXSRViewPlanState::forView(view);
        vtkActor* actor = state.actors ? state.actors->actorDictionary.value(QString::fromLatin1(mx::MXSRDrillGuideActor)).Get() : nullptr;
        vtkPolyData* mesh = actor && actor->GetMapper() ? vtkPolyData::SafeDownCast(actor->GetMapper()->GetInput()) : nullptr;
        say(QStringLiteral("6e. The guide built at resolution %1 mm%2: %3 cells (%4 s)")
                .arg(guide->resolution, 0, 'f', 3)
                .arg(guide->autoResolution ? QStringLiteral(" (automatic)") : QString())
                .arg(mesh ? mesh->GetNumberOfCells() : 0)
                .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1));
        if (!ended || !mesh || mesh->GetNumberOfCells() == 0) {
            say(QStringLiteral("  *** no built guide"));
            return false;
        }

        // The export as the user does it: the save panel answered with out/guide.stl.
        const QString stl = out.filePath(QStringLiteral("guide.stl"));
        for (const QString& old : {stl, out.filePath(QStringLiteral("guide.pdf")), out.filePath(QStringLiteral("guide_studymodel.stl"))})
            QFile::remove(old);
        answers_.folder = stl;
        mx::models::Export(view).exportSTL();
        answers_.folder.clear();
        bool ok = QFile::exists(stl) && QFile::exists(out.filePath(QStringLiteral("guide.pdf")));
        say(ok ? QStringLiteral("  guide: %1 (drill report guide.pdf beside it)").arg(stl) : QStringLiteral("  *** the guide was not exported"));
        if (QFile::exists(out.filePath(QStringLiteral("guide_studymodel.stl"))))
            say(QStringLiteral("  markers: guide_studymodel.stl (the working model with the glass balls; the guide has their pockets)"));

        // The planned axes, in the STL's (the world's) coordinates.
        QJsonArray implants;
        struct Hole {
            double centre[3], apex[3], axis[3], diameter;
        };
        std::vector<Hole> holes;
        for (int i = 0; i < keys_.size(); ++i) {
            const mx::TransverseViewDataPtr record = filter_->transverseViewDataDic().value(keys_[i]);
            if (!record || !record->containsImplant() || !record->drillSleeveIsValid() || record->discardFromDrillguide()) continue;
            const mx::MXDrillSleevePtr& sleeve = record->drillSleeve();
            if (!sleeve) continue;
            Hole h;
            sleeve->getCollarPoint(h.centre);
            sleeve->getTangent(h.axis);
            const double n = std::sqrt(h.axis[0] * h.axis[0] + h.axis[1] * h.axis[1] + h.axis[2] * h.axis[2]);
            for (double& a : h.axis) a /= n > 0 ? n : 1.0;
            for (int a = 0; a < 3; ++a) h.apex[a] = h.centre[a] + sleeve->implantLength() * h.axis[a];
            h.diameter = 2.0 * sleeve->innerRadius() * double(sleeve->fitFactor());
            holes.push_back(h);
            auto point = [](const double p[3]) { return QJsonArray{p[0], p[1], p[2]}; };
            implants.append(QJsonObject{{QStringLiteral("sectionKey"), keys_[i]},
                                        {QStringLiteral("toothNumber"), gaps_[size_t(i)].number},
                                        {QStringLiteral("platformCentre"), point(h.centre)},
                                        {QStringLiteral("apex"), point(h.apex)},
                                        {QStringLiteral("holeDiameter"), h.diameter}});
        }
        QFile axes(out.filePath(QStringLiteral("guide-axes.json")));
        if (axes.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            axes.write(QJsonDocument(QJsonObject{{QStringLiteral("units"), QStringLiteral("mm")},
                                                 {QStringLiteral("stl"), QStringLiteral("guide.stl")},
                                                 {QStringLiteral("implants"), implants}})
                           .toJson());
            axes.close();
            say(QStringLiteral("  axes: %1 (%2 implants)").arg(axes.fileName()).arg(implants.size()));
        } else {
            ok = false;
        }

        // The built guide on the scan, seen from the front and above, without the design mode's
        // insertion grid in front of it.
        mx::MXGuideServices::shared()->removeInsertionGridActor(view);
        mx::SRViewMXAdd add(view);
        add.setOpacity(1.0, mx::MXImportedActorStudyModel);
        view->coView();
        view->aCamera()->Elevation(35.0);
        view->aCamera()->Azimuth(-20.0);
        view->aCamera()->OrthogonalizeViewUp();
        view->aCamera()->Zoom(1.6);
        view->aRenderer()->ResetCameraClippingRange();
        settle();
        ok = saveViewPicture(view, out.filePath(QStringLiteral("guide.png"))) && ok;
        if (!holes.empty()) ok = sectionPicture(mesh, holes.front().centre, holes.front().axis, holes.front().diameter,
                                                out.filePath(QStringLiteral("guide-section.png"))) && ok;
        return ok;
    }

    // The calibration guide from the menu command for a 5 mm sleeve: its STL and report in `out`, a
    // picture of the block and one of the report's page.
    bool calibrationGuide(const QDir& out) {
        SRView* view = filter_->getSRView();
        if (!view) {
            say(QStringLiteral("  *** no 3D view for the calibration guide"));
            return false;
        }
        const QString stl = out.filePath(QStringLiteral("calibration.stl"));
        const QString pdf = out.filePath(QStringLiteral("calibration.pdf"));
        for (const QString& old : {stl, pdf}) QFile::remove(old);
        // The requested 0.03 mm grid takes about a minute on a shared machine; the demo builds at 0.05 mm.
        constexpr double kDemoCalibrationSpacing = 0.05;
        mx::guide::Calibration::stateOf(view).tune = [](mx::MXVolumeContext&, double spacing[3]) {
            spacing[0] = spacing[1] = spacing[2] = kDemoCalibrationSpacing;
        };
        QElapsedTimer clock;
        clock.start();
        answers_.fieldText = QStringLiteral("5");
        answers_.folder = stl;
        mx::SRViewMXDrillGuide(view).calibrationDrillGuide();
        const bool ended = platform::Dispatch::runMainQueueUntil([&] {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            return !mx::guide::Calibration(view).isRunning();
        }, 600000);
        settle();
        answers_.folder.clear();
        answers_.fieldText.clear();
        mx::guide::Calibration::stateOf(view).tune = nullptr;
        bool ok = ended && QFile::exists(stl) && QFile::exists(pdf);
        say(ok ? QStringLiteral("6f. The calibration guide for a 5 mm sleeve at %1 mm (%2 s): %3, report %4")
                     .arg(kDemoCalibrationSpacing, 0, 'f', 2)
                     .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1)
                     .arg(stl, pdf)
               : QStringLiteral("  *** the calibration guide was not written"));
        if (!ok) return false;

        // The block in 3D, drawn off-screen.
        vtkNew<vtkSTLReader> reader;
        reader->SetFileName(stl.toLocal8Bit().constData());
        reader->Update();
        vtkNew<vtkPolyDataMapper> mapper;
        mapper->SetInputConnection(reader->GetOutputPort());
        vtkNew<vtkActor> actor;
        actor->SetMapper(mapper);
        actor->GetProperty()->SetColor(0.93, 0.87, 0.75);
        vtkNew<vtkRenderer> renderer;
        renderer->AddActor(actor);
        renderer->SetBackground(1, 1, 1);
        vtkNew<vtkRenderWindow> window;
        window->SetOffScreenRendering(1);
        window->SetSize(900, 500);
        window->AddRenderer(renderer);
        renderer->ResetCamera();
        renderer->GetActiveCamera()->Elevation(50.0);
        renderer->GetActiveCamera()->Azimuth(25.0);
        renderer->GetActiveCamera()->OrthogonalizeViewUp();
        renderer->ResetCamera();
        renderer->GetActiveCamera()->Zoom(1.3);
        window->Render();
        vtkNew<vtkWindowToImageFilter> grabber;
        grabber->SetInput(window);
        grabber->Update();
        const QString picture = out.filePath(QStringLiteral("calibration.png"));
        vtkNew<vtkPNGWriter> writer;
        writer->SetFileName(picture.toLocal8Bit().constData());
        writer->SetInputConnection(grabber->GetOutputPort());
        writer->Write();
        const bool saved = QFileInfo::exists(picture);
        say(saved ? QStringLiteral("  picture: %1").arg(picture) : QStringLiteral("  *** picture not saved: %1").arg(picture));
        ok = saved && ok;

        // The report's page, rendered by poppler.
        const QString page = out.filePath(QStringLiteral("calibration-report.png"));
        QFile::remove(page);
        QProcess pdftoppm;
        pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                                    QStringLiteral("-singlefile"), pdf,
                                                    out.filePath(QStringLiteral("calibration-report"))});
        const bool rendered = pdftoppm.waitForFinished(60000) && pdftoppm.exitCode() == 0 && QFileInfo::exists(page);
        say(rendered ? QStringLiteral("  picture: %1").arg(page) : QStringLiteral("  *** picture not saved: %1").arg(page));
        return rendered && ok;
    }

    // The preview's nodes stand on the present teeth only, so the arch crosses each gap on the chord
    // between its neighbours, beside the implant. As the dentist does, a node is picked on the scan
    // over every implant of the guide (where the scan is nearest to the implant's platform); the
    // preview follows.
    void addNodesOverImplants(SRView* view) {
        const long mode = mx::SRViewMXAdd(view).mx_getMode();
        const mx::view3d::ToolHandlers* tool = mx::view3d::Tools::find(mx::MXSRToolDrillGuide);
        vtkSmartPointer<vtkPolyData> scan = mx::SRViewMXModels(view).worldMeshAtIndex(mx::MXImportedActorStudyModel);
        if (!tool || !tool->pick || !scan) return;
        auto locator = vtkSmartPointer<vtkCellLocator>::New();
        locator->SetDataSet(scan);
        locator->BuildLocator();
        int added = 0;
        for (const QString& key : keys_) {
            const mx::TransverseViewDataPtr record = filter_->transverseViewDataDic().value(key);
            if (!record || !record->drillSleeve() || !record->drillSleeveIsValid() || record->discardFromDrillguide()) continue;
            double c[3], closest[3];
            record->drillSleeve()->getCollarPoint(c);
            vtkIdType cell = -1;
            int sub = 0;
            double d2 = 0;
            locator->FindClosestPoint(c, closest, cell, sub, d2);
            tool->pick(view, mode, closest);
            ++added;
        }
        mx::MXSRViewPlanState& state = mx::MXSRViewPlanState::forView(view);
        platform::Dispatch::runMainQueueUntil([&] {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            const auto& volume = state.feature<mx::MXGuideViewState>().surfaceVolume;
            return volume && !volume->isComputing();
        }, 60000);
        mx::guide::Preview(view).generate(true);
        settle();
        say(QStringLiteral("  %1 guide nodes picked over the implants").arg(added));
    }

    // What the dentist does in the sleeve panel before the build: every sleeve made as thick as the
    // panel allows and stretched along its axis over the height of the preview arch around it (the
    // drill length grows with it), so that the sleeve joins the arch over the gap and the crowns
    // beside it rather than standing as a ring in the gap. The preview arch's own clearance leaves
    // a hole about the axis, so its points up to 3 mm beyond the sleeve count. The preview follows.
    void raiseSleevesToTheArch(SRView* view) {
        mx::MXSRViewPlanState& state = mx::MXSRViewPlanState::forView(view);
        vtkActor* actor = state.actors ? state.actors->actorDictionary.value(QString::fromLatin1(mx::MXSRDrillArchActor)).Get() : nullptr;
        vtkPolyData* arch = actor && actor->GetMapper() ? vtkPolyData::SafeDownCast(actor->GetMapper()->GetInput()) : nullptr;
        if (!arch) return;
        for (const QString& key : keys_) {
            const mx::TransverseViewDataPtr record = filter_->transverseViewDataDic().value(key);
            if (!record || !record->drillSleeve() || !record->drillSleeveIsValid()) continue;
            const mx::MXDrillSleevePtr& sleeve = record->drillSleeve();
            sleeve->setThickness(sleeve->maxThickness());
            double c[3], t[3];
            sleeve->getCollarPoint(c);
            sleeve->getTangent(t);
            // Heights above the collar (against the axis) of the arch's points near the axis.
            double top = -1e9, bottom = 1e9;
            const double reach = sleeve->outerRadius() + 3.0;
            for (vtkIdType i = 0; i < arch->GetNumberOfPoints(); ++i) {
                double p[3];
                arch->GetPoint(i, p);
                const double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
                const double along = d[0] * t[0] + d[1] * t[1] + d[2] * t[2];
                const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - along * along;
                if (r2 > reach * reach) continue;
                top = std::max(top, -along);
                bottom = std::min(bottom, -along);
            }
            if (top <= 0.0) {
                say(QStringLiteral("  *** no arch around the sleeve of %1").arg(key));
                continue;
            }
            sleeve->setDrillLength(sleeve->implantLength() + top);
            sleeve->setDistanceFromCollar(bottom + 0.5);
            say(QStringLiteral("  sleeve of %1: drill length %2 mm, %3 mm from the collar, %4 mm long, outer diameter %5 mm")
                    .arg(key)
                    .arg(sleeve->drillLength(), 0, 'f', 1)
                    .arg(sleeve->distanceFromCollar(), 0, 'f', 1)
                    .arg(sleeve->length(), 0, 'f', 1)
                    .arg(2.0 * sleeve->outerRadius(), 0, 'f', 1));
        }
        mx::guide::Preview(view).generate(true);
        settle();
    }

    // The guide cut by the plane through a hole's axis (platform centre c, unit axis t), drawn with
    // the planned axis and the planned hole's walls: the section's polylines in the plane's own
    // coordinates (u across the hole, v along the axis).
    bool sectionPicture(vtkPolyData* mesh, const double c[3], const double t[3], double diameter, const QString& path) {
        // u: perpendicular to the axis, as horizontal as the axis allows.
        double u[3] = {-t[1], t[0], 0.0};
        double un = std::sqrt(u[0] * u[0] + u[1] * u[1]);
        if (un < 1e-6) {
            u[0] = 1.0;
            u[1] = 0.0;
            un = 1.0;
        }
        for (double& a : u) a /= un;
        const double normal[3] = {t[1] * u[2] - t[2] * u[1], t[2] * u[0] - t[0] * u[2], t[0] * u[1] - t[1] * u[0]};
        vtkNew<vtkPlane> plane;
        plane->SetOrigin(c[0], c[1], c[2]);
        plane->SetNormal(normal[0], normal[1], normal[2]);
        vtkNew<vtkCutter> cutter;
        cutter->SetCutFunction(plane);
        cutter->SetInputData(mesh);
        vtkNew<vtkStripper> stripper;
        stripper->SetInputConnection(cutter->GetOutputPort());
        stripper->Update();
        vtkPolyData* cut = stripper->GetOutput();
        // Within 14 mm of the platform centre, v pointing up (against the implant's axis).
        const double half = 14.0;
        const int size = 800;
        const double scale = size / (2.0 * half);
        auto toImage = [&](const double p[3]) {
            const double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
            const double pu = d[0] * u[0] + d[1] * u[1] + d[2] * u[2];
            const double pv = -(d[0] * t[0] + d[1] * t[1] + d[2] * t[2]);
            return QPointF(size / 2.0 + pu * scale, size / 2.0 - pv * scale);
        };
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(200, 0, 0), 2.0));
        vtkCellArray* lines = cut->GetLines();
        vtkIdType count = 0;
        const vtkIdType* ids = nullptr;
        int drawn = 0;
        for (lines->InitTraversal(); lines->GetNextCell(count, ids);) {
            QPolygonF polyline;
            for (vtkIdType k = 0; k < count; ++k) {
                double p[3];
                cut->GetPoint(ids[k], p);
                polyline << toImage(p);
            }
            painter.drawPolyline(polyline);
            ++drawn;
        }
        // The planned axis and the planned hole's walls.
        painter.setPen(QPen(QColor(0, 90, 200), 1.0, Qt::DashLine));
        painter.drawLine(QPointF(size / 2.0, 0), QPointF(size / 2.0, size));
        painter.setPen(QPen(QColor(0, 160, 0), 1.0, Qt::DotLine));
        for (double side : {-0.5, 0.5}) {
            const double x = size / 2.0 + side * diameter * scale;
            painter.drawLine(QPointF(x, 0), QPointF(x, size));
        }
        painter.setPen(Qt::black);
        painter.drawText(QRectF(8, 8, size - 16, 40), Qt::AlignLeft,
                         QStringLiteral("Section through the hole's axis (blue); planned hole %1 mm (green); 1 mm = %2 px")
                             .arg(diameter, 0, 'f', 2)
                             .arg(scale, 0, 'f', 1));
        painter.end();
        const bool ok = drawn > 0 && image.save(path, "PNG");
        say(ok ? QStringLiteral("  picture: %1").arg(path) : QStringLiteral("  *** picture not saved: %1").arg(path));
        return ok;
    }

    // The 3D view as drawn now, as a PNG file, once its window is laid out.
    bool saveViewPicture(SRView* view, const QString& path) {
        platform::Dispatch::runMainQueueUntil([view] {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            return view->isVisible() && view->vtkWidget()->isValid();
        }, 5000);
        view->display();
        vtkNew<vtkWindowToImageFilter> grabber;
        grabber->SetInput(view->renderWindow());
        grabber->ReadFrontBufferOff();
        grabber->Update();
        QDir().mkpath(QFileInfo(path).absolutePath());
        vtkNew<vtkPNGWriter> writer;
        writer->SetFileName(path.toLocal8Bit().constData());
        writer->SetInputConnection(grabber->GetOutputPort());
        writer->Write();
        const bool ok = QFileInfo::exists(path);
        say(ok ? QStringLiteral("  picture: %1").arg(path) : QStringLiteral("  *** picture not saved: %1").arg(path));
        return ok;
    }

    // Opens the 3D window, imports the sample's scan.stl into the working-model slot and saves a
    // picture of the scan over the bone surface.
    bool importScan(const QString& picture) {
        filter_->openSRViewer();
        settle();
        SRView* view = filter_->getSRView();
        const QString scan = QDir(options_.sample).filePath(QStringLiteral("scan.stl"));
        if (!view || !QFile::exists(scan)) {
            say(QStringLiteral("  *** no 3D view or no scan (%1)").arg(scan));
            return false;
        }
        mx::models::Import models(view);
        vtkSmartPointer<vtkPolyData> mesh = models.readSTLFile(scan);
        if (!mesh || !models.addImportedActorAtIndex(mx::MXImportedActorStudyModel, mesh, false, scan)) return false;
        say(QStringLiteral("  %1 triangles in the working-model slot").arg(mesh->GetNumberOfPolys()));
        settle();
        if (picture.isEmpty()) return true;
        const bool saved = filter_->view3DWindow().save3DViewPicture(picture);
        say(saved ? QStringLiteral("  picture: %1").arg(picture) : QStringLiteral("  *** picture not saved: %1").arg(picture));
        return saved;
    }

    // Matches the working model (the scan) onto the CT's second surface as the user does: the
    // matching command, three landmarks on each side where the crown tips of 47, 41 and 37 are (on
    // the CT surface, and through the scanner's transform on the scan), Match; then a picture of the
    // scan on the bone and teeth surfaces, and the window's Cancel.
    bool matchScan(const QString& picture) {
        SRView* view = filter_->getSRView();
        if (!view) return false;
        filter_->menu().runCommand(QStringLiteral("_matchStudyModelOnIsoSurface"));
        settle();
        mx::SRViewMXMatching matching(view);
        mx::MXSRICPWindowController* window = matching.windowController();
        vtkPolyData* iso = mx::SRViewMXModels(view).state().icpIsoTarget;
        vtkSmartPointer<vtkPolyData> scan = mx::SRViewMXModels(view).worldMeshAtIndex(mx::MXImportedActorStudyModel);
        if (!window || !iso || !scan) {
            say(QStringLiteral("  *** matching did not start"));
            return false;
        }
        // The scanner's transform, CT to scan ("ctToScan", rows).
        QFile file(QDir(options_.sample).filePath(QStringLiteral("scan-transform.json")));
        if (!file.open(QIODevice::ReadOnly)) return false;
        const QJsonArray rows = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("ctToScan")).toArray();
        auto toScan = [&rows](const N3Vector& p) {
            double out[3];
            for (int i = 0; i < 3; ++i) {
                const QJsonArray row = rows.at(i).toArray();
                out[i] = row.at(0).toDouble() * p.x + row.at(1).toDouble() * p.y + row.at(2).toDouble() * p.z + row.at(3).toDouble();
            }
            return N3VectorMake(out[0], out[1], out[2]);
        };
        mx::SRViewMXAdd add(view);
        for (int number : {47, 41, 37}) {
            const auto tip = crownTips_.find(number);
            if (tip == crownTips_.end()) return false;
            // The scan's landmark is picked on the scan; the CT's is handed in as the target's (near
            // the scan, a point picked on the CT surface would count as the scan's).
            const N3Vector s = nearestOn(scan, toScan(tip->second)), t = nearestOn(iso, tip->second);
            const double sp[3] = {s.x, s.y, s.z}, tp[3] = {t.x, t.y, t.z};
            matching.pickLandmark(sp);
            mx::MXActorArray markers;
            mx::view3d::Picking(add.view()).mx_add3DPoint(tp[0], tp[1], tp[2], view->point3DDefaultRadius(), 0.0f, 0.4f, 1.0f, 1.0, markers);
            matching.addLandmark(tp, false, markers.value(0));
        }
        say(QStringLiteral("  landmarks: %1 on the scan, %2 on the CT").arg(window->importedObject3DPointsCounter()).arg(window->isoSurface3DPointsCounter()));
        QElapsedTimer clock;
        clock.start();
        window->matchButton2()->click();
        say(QStringLiteral("  matched in %1 s; working model locked: %2")
                .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 2)
                .arg(mx::models::Locks(view).isStudyModelLocked() ? QStringLiteral("yes") : QStringLiteral("no")));
        window->cancel();
        add.setOpacityPresetDefault();
        settle();
        if (picture.isEmpty()) return mx::models::Locks(view).isStudyModelLocked();
        const bool saved = filter_->view3DWindow().save3DViewPicture(picture);
        say(saved ? QStringLiteral("  picture: %1").arg(picture) : QStringLiteral("  *** picture not saved: %1").arg(picture));
        return saved && mx::models::Locks(view).isStudyModelLocked();
    }

    // The 3D planning view with the implants, the nerve canals of the sample traced section by
    // section, the plane of the first implant's section and the default display preset (the bone
    // surface then made see-through); and the transverse view with the contours that plane cuts.
    bool planPictures() {
        say(QStringLiteral("3. An implant at each gap of the phantom, 14 mm from its crest towards its root tip"));
        CPRCurvedPath* curve = filter_->curvedPath();
        for (const Gap& gap : gaps_) {
            const float position = sectionThrough(*curve, gap.crest);
            curve->setTransverseSectionPosition(position);
            settle(2);
            const DCMPix* pix = view_->curDCM();
            if (!pix) return fail(QStringLiteral("no transverse image")) == 0;
            const N3Vector direction = N3VectorNormalize(N3VectorSubtract(gap.rootTip, gap.crest));
            // The axis's two points relative to the section centre (mm, image axes).
            auto relative = [&](N3Vector p) {
                const QPointF image = imagePoint(*view_, *curve, p);
                return platform::Point2D{(image.x() - pix->pwidth() / 2.0) * pix->pixelSpacingX(),
                                         (image.y() - pix->pheight() / 2.0) * pix->pixelSpacingY()};
            };
            auto regions = std::make_shared<ROIList>();
            auto record = std::make_shared<mx::TransverseViewData>(regions, position);
            record->setImplantId(16);
            record->setImplantWidth(0.41f);
            record->setImplantLength(1.2f);
            record->setImplantName(QStringLiteral("Implant %1").arg(gap.number));
            record->setImplantROIColor(RGBColor{65535, 65535, 0});
            record->setImplantROIOpacity(1.0f);
            record->parentROIRelativePoints() = {relative(gap.crest), relative(N3VectorAdd(gap.crest, N3VectorScalarMultiply(direction, 12.0)))};
            const QString key = mx::MXPluginHub::ftspKeyWithFtsp(position);
            filter_->transverseViewDataDic().insert(key, record);
            keys_ << key;
            say(QStringLiteral("  tooth %1: section %2").arg(gap.number).arg(key));
        }
        // Each canal at every section (whole hundredths) it crosses: its 3D point and its mark on
        // that section's transverse image, both where the canal crosses the section.
        for (const Canal& canal : canals_) {
            auto& points = canal.left ? filter_->nerve3DPointsDicLeft() : filter_->nerve3DPointsDicRight();
            auto& marks = canal.left ? filter_->nervePointDicLeft() : filter_->nervePointDicRight();
            if (canal.centreLine.empty()) continue;
            float first = sectionThrough(*curve, canal.centreLine.front()), last = sectionThrough(*curve, canal.centreLine.back());
            if (first > last) std::swap(first, last);
            for (int hundredth = int(std::ceil(first * 100.0f)); hundredth <= int(std::floor(last * 100.0f)); ++hundredth) {
                const double s = hundredth / 100.0;
                const std::optional<N3Vector> p = canalCrossing(*curve, canal.centreLine, s);
                if (!p) continue;
                const QString key = mx::MXPluginHub::ftspKeyWithFtsp(float(s));
                points.insert(key, mx::MX3DPoint::pointWithX(p->x, p->y, p->z));
                marks.insert(key, relativeMark(*curve, s, *p));
                filter_->mutableNerveRadiusDic().insert(key, float(canal.radius));
            }
        }
        say(QStringLiteral("5. The 3D window with the plan, the section plane and a display preset"));
        filter_->openSRViewer();
        settle();
        SRView* srView = filter_->getSRView();
        if (!srView) return fail(QStringLiteral("no 3D window")) == 0;
        mx::SRViewMXAdd add(srView);
        add.renderAllImplants();
        filter_->render3DNerves();
        mx::MXImplantFollowing(*filter_).moveTspToImplantAtTspKey(keys_.first());
        filter_->render3DTspPlane();
        add.setOpacityPresetDefault();
        add.setISOSurfaceOpacity(0.2);
        add.setISO1SurfaceOpacity(0.2);
        settle();
        QDir().mkpath(QFileInfo(options_.plan3dScreenshot).absolutePath());
        bool ok = filter_->view3DWindow().save3DViewPicture(options_.plan3dScreenshot);
        if (!options_.outlineScreenshot.isEmpty()) {
            mx::MXCprServices::shared()->displayTransverseViewImplantOutline(*filter_);
            zoomTransverseViews();
            ok = grab(view_, options_.outlineScreenshot) && ok;
        }
        if (!options_.clippedScreenshot.isEmpty()) ok = clippedPicture(srView, options_.clippedScreenshot) && ok;
        stop();
        return ok;
    }

    // The surfaces clipped at the patient's middle height, the part of the jaw kept and capped, seen
    // from the front and above with the plan's implants.
    bool clippedPicture(SRView* srView, const QString& path) {
        say(QStringLiteral("6. The bone clipped by the clipping plane, capped"));
        mx::SRViewMXClipping clipping(srView);
        clipping.startClippingPlaneAndClip(false);
        clipping.setCapClippedSurfaces(true);
        clipping.setShowCapDuringPreview(true);
        auto waitForClip = [&] {
            for (int i = 0; i < 500 && clipping.isClipping(); ++i) {
                QThread::msleep(10);
                settle(2);
            }
        };
        waitForClip();
        if (!clipping.clipPlaneWindowController()) return false;
        clipping.clipPlaneWindowController()->clip();
        waitForClip();
        mx::SRViewMXAdd add(srView);
        mx::view3d::PlanActors(add.view()).removeTspPlaneActor();
        add.setClippedISOSurfaceOpacity(1.0);
        add.setClippedISO1SurfaceOpacity(0.0);
        add.setImplantActorsOpacity(1.0);
        srView->coView();
        srView->aCamera()->Elevation(35.0);
        srView->aCamera()->OrthogonalizeViewUp();
        srView->aCamera()->Zoom(1.8);
        srView->aRenderer()->ResetCameraClippingRange();
        settle();
        srView->display();
        vtkNew<vtkWindowToImageFilter> grabber;
        grabber->SetInput(srView->renderWindow());
        grabber->ReadFrontBufferOff();
        grabber->Update();
        QDir().mkpath(QFileInfo(path).absolutePath());
        vtkNew<vtkPNGWriter> writer;
        writer->SetFileName(path.toLocal8Bit().constData());
        writer->SetInputConnection(grabber->GetOutputPort());
        writer->Write();
        const bool ok = QFileInfo::exists(path);
        say(ok ? QStringLiteral("  picture: %1").arg(path) : QStringLiteral("  *** picture not saved: %1").arg(path));
        return ok;
    }

    int fail(const QString& why) {
        say(QStringLiteral("*** demo stopped: %1").arg(why));
        stop();
        return 1;
    }

    void stop() {
        if (filter_ && mx::MaxillonPluginFilter::isPluginON() && filter_->window()) {
            // A transverse view with the focus postpones the close by 0.1 s: wait for it.
            if (filter_->cprController() && filter_->cprController()->mprView2) filter_->cprController()->mprView2->setFocus();
            filter_->window()->close();
            QElapsedTimer clock;
            clock.start();
            while (mx::MaxillonPluginFilter::isPluginON() && clock.elapsed() < 5000) {
                QApplication::processEvents(QEventLoop::AllEvents, 10);
                QThread::msleep(2);
            }
        }
        settle();
    }

    // The user zooms the transverse views in to look at the implants (their default zoom shows this
    // host's sections at half their pixel size).
    void zoomTransverseViews() {
        CPRController* controller = filter_->cprController();
        for (CPRTransverseView* v : {controller->topTransverseView, controller->middleTransverseView, controller->bottomTransverseView})
            if (v) v->scaleToFit();
        settle();
    }

    // The automatic curve on the axial view; the drawn arch when it finds none.
    bool automaticCurve() {
        filter_->cprExtensions()->computeCurvedPath();
        settle();
        CPRController* controller = filter_->cprController();
        if (controller->curvedPath()->nodeCount() >= 3) {
            say(QStringLiteral("  automatic curve: %1 nodes").arg(controller->curvedPath()->nodeCount()));
            return true;
        }
        say(QStringLiteral("  *** the automatic curve found no arch: the arch of the sample's geometry is drawn instead"));
        CPRCurvedPath curve;
        for (const N3Vector& p : arch_) curve.addPatientNode(p);
        curve.setTransverseSectionPosition(0.5f);
        controller->setCurvedPath(curve);
        controller->CPRViewDidEditCurvedPath(controller->mprView2);
        settle();
        return controller->curvedPath()->nodeCount() >= 3;
    }

    // Points of each canal at its centre, in sections of whole hundredths along the curve.
    bool traceCanals() {
        CPRCurvedPath* curve = filter_->curvedPath();
        for (const Canal& canal : canals_) {
            const bool left = canal.side == QLatin1String("left");
            int added = 0;
            const size_t count = canal.centreLine.size();
            for (int i = 0; i < 6 && count > 4; ++i) {
                const N3Vector aim = canal.centreLine[1 + size_t(i) * (count - 3) / 5];
                const float position = std::round(sectionThrough(*curve, aim) * 100.0f) / 100.0f;
                curve->setTransverseSectionPosition(position);
                settle(2);
                // Where the canal crosses this section's plane.
                const std::optional<N3Vector> crossing = canalCrossing(*curve, canal.centreLine, curve->transverseSectionPosition());
                if (!crossing) continue;
                const MyPoint p(imagePoint(*view_, *curve, *crossing));
                if (left)
                    mx::MXCprServices::shared()->addNervePointLeft(*filter_, p);
                else
                    mx::MXCprServices::shared()->addNervePointRight(*filter_, p);
                ++added;
            }
            say(QStringLiteral("  %1 canal: %2 points").arg(canal.side).arg(added));
        }
        return !filter_->nervePointDicLeft().isEmpty() && !filter_->nervePointDicRight().isEmpty();
    }

    // The JPEG export of every section (and the panoramic view) into `folder`.
    bool exportSections(const QString& folder) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        answers_.folder = folder;
        filter_->launchImageExportWindow();
        const std::shared_ptr<mx::ImageExport> exporter = mx::cpr::ImageExportHolder::current();
        mx::ImageExportWindowController* settings = exporter ? exporter->settingsWindow() : nullptr;
        if (!settings) return false;
        settings->imageNameTextField()->setText(QStringLiteral("sample"));
        settings->sequenceRow(2)->setChecked(true);
        settings->tvRow(2)->setChecked(true);
        settings->includeCPRViewButton()->setChecked(true);
        QElapsedTimer clock;
        clock.start();
        settings->exportButton()->click();
        // The sections are stepped 0.05 s apart: wait (at most a minute) until the files are written.
        while (mx::cpr::ImageExportHolder::current() && clock.elapsed() < 60000) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        settle();
        answers_.folder.clear();
        const int written = int(QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files).size());
        say(QStringLiteral("  %1 JPEG files in %2 (%3 s)").arg(written).arg(folder).arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1));
        return written > 100;
    }

    bool readGeometry() {
        QFile file(QDir(options_.sample).filePath(QStringLiteral("phantom.json")));
        if (!file.open(QIODevice::ReadOnly)) {
            say(QStringLiteral("*** no phantom.json in %1").arg(options_.sample));
            return false;
        }
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        const QJsonArray line = root.value(QStringLiteral("arch")).toObject().value(QStringLiteral("centreLine")).toArray();
        for (int i = 0; i < 9 && line.size() > 1; ++i) arch_.push_back(point(line.at(int(std::lround(double(i) * (line.size() - 1) / 8.0)))));
        for (const QJsonValue& c : root.value(QStringLiteral("canals")).toArray()) {
            const QJsonObject canal = c.toObject();
            Canal made;
            made.side = canal.value(QStringLiteral("side")).toString();
            made.left = canal.value(QStringLiteral("side")).toString().startsWith(QLatin1Char('l'), Qt::CaseInsensitive);
            made.radius = canal.value(QStringLiteral("radius")).toDouble(1.25);
            for (const QJsonValue& p : canal.value(QStringLiteral("centreLine")).toArray()) made.centreLine.push_back(point(p));
            canals_.push_back(made);
        }
        for (const QJsonValue& t : root.value(QStringLiteral("teeth")).toObject().value(QStringLiteral("list")).toArray()) {
            const QJsonObject tooth = t.toObject();
            if (tooth.contains(QStringLiteral("crownTip")))
                crownTips_[tooth.value(QStringLiteral("number")).toInt()] = point(tooth.value(QStringLiteral("crownTip")));
            if (tooth.value(QStringLiteral("present")).toBool(true)) {
                if (tooth.contains(QStringLiteral("crownTip")))
                    jawTeeth_[tooth.value(QStringLiteral("number")).toInt()] = {point(tooth.value(QStringLiteral("crownTip"))),
                                                                               tooth.value(QStringLiteral("mesioDistal")).toDouble()};
                if (tooth.contains(QStringLiteral("crest"))) crests_[tooth.value(QStringLiteral("number")).toInt()] = point(tooth.value(QStringLiteral("crest")));
                if (tooth.contains(QStringLiteral("crownTip")))
                    presentTips_.emplace_back(tooth.value(QStringLiteral("arcPosition")).toDouble(), point(tooth.value(QStringLiteral("crownTip"))));
                continue;
            }
            gaps_.push_back({tooth.value(QStringLiteral("number")).toInt(), point(tooth.value(QStringLiteral("crest"))),
                             point(tooth.value(QStringLiteral("rootTip")))});
        }
        std::sort(presentTips_.begin(), presentTips_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        say(QStringLiteral("The sample: %1 (%2 gaps, %3 canals)").arg(root.value(QStringLiteral("jaw")).toString()).arg(gaps_.size()).arg(canals_.size()));
        return arch_.size() == 9 && !gaps_.empty();
    }

    bool place(const Gap& gap) {
        CPRCurvedPath* curve = filter_->curvedPath();
        curve->setTransverseSectionPosition(sectionThrough(*curve, gap.crest));
        settle(2);
        // From the crest towards the root tip, 14 mm: the catalogue fits the implant to the bone.
        const N3Vector direction = N3VectorNormalize(N3VectorSubtract(gap.rootTip, gap.crest));
        drawLine(*view_, imagePoint(*view_, *curve, gap.crest),
                 imagePoint(*view_, *curve, N3VectorAdd(gap.crest, N3VectorScalarMultiply(direction, 14.0))));
        const mx::TransverseViewDataPtr record = filter_->transverseViewDataDic().value(filter_->ftspKey());
        if (!record || !record->containsImplant()) return false;
        double p0[3], p1[3];
        mx::MXImplantDisplay(*filter_).computeP0(p0, p1, filter_->ftspKey());
        keys_ << filter_->ftspKey();
        say(QStringLiteral("  tooth %1: section %2, %3 x %4 mm, platform %5 mm from the crest")
                .arg(gap.number)
                .arg(filter_->ftspKey())
                .arg(double(record->implantWidth()) * 10.0, 0, 'f', 1)
                .arg(double(record->implantLength()) * 10.0, 0, 'f', 1)
                .arg(N3VectorDistance(N3VectorMake(p0[0], p0[1], p0[2]), gap.crest), 0, 'f', 3));
        return true;
    }

    bool drillVolume(const QString& key) {
        mx::MXImplantFollowing(*filter_).moveTspToImplantAtTspKey(key);
        settle(2);
        const mx::TransverseViewDataPtr record = filter_->transverseViewDataDic().value(key);
        const QPointF entry = record->parentROI()->points()[0]->point();
        const std::vector<float> before = voxels();
        // A right click on the axis, and the menu's "Drill Volume".
        mx::CPRTransverseViewMD::setMenuPresenter([](QMenu& menu) {
            for (QAction* action : menu.actions())
                if (action->text() == QStringLiteral("Drill Volume") && action->isEnabled()) action->trigger();
        });
        mx::CPRTransverseViewMD(view_).rightMouseDownHandle(platform::Event::mouseEvent(
            platform::EventType::RightMouseDown, windowPoint(*view_, entry), platform::ModifierFlag::DeviceBase, 1, 0, view_->window()));
        mx::CPRTransverseViewMD::setMenuPresenter(nullptr);
        const std::vector<float> after = voxels();
        size_t changed = 0;
        for (size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
        const double voxel = viewer_->pixList()->front()->pixelSpacingX() * viewer_->pixList()->front()->pixelSpacingY() *
                             viewer_->pixList()->front()->sliceThickness();
        say(QStringLiteral("  %1 voxels (%2 mm3) set to 1900 for the implant of section %3").arg(changed).arg(double(changed) * voxel, 0, 'f', 1).arg(key));
        return changed > 0 && filter_->burnedVolumes().contains(key);
    }

    std::vector<float> voxels() const {
        std::vector<float> out;
        for (const auto& pix : *viewer_->pixList()) out.insert(out.end(), pix->fImage(), pix->fImage() + pix->pwidth() * pix->pheight());
        return out;
    }

    Options options_;
    FirstButton answers_;
    std::vector<N3Vector> arch_;
    std::vector<Gap> gaps_;
    std::map<int, N3Vector> crownTips_;
    // Where the axes of the present teeth cross the ridge.
    std::map<int, N3Vector> crests_;
    // The present teeth of the jaw and of the antagonist.
    std::map<int, CrownTooth> jawTeeth_, antagonistTeeth_;
    // The crown tips of the present teeth, by their position along the arch.
    std::vector<std::pair<double, N3Vector>> presentTips_;
    std::vector<Canal> canals_;
    QStringList keys_;
    std::unique_ptr<ViewerController> viewer_;
    mx::MaxillonPluginFilter* filter_ = nullptr;
    CPRTransverseView* view_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Maxillon"));
    QApplication::setOrganizationName(QStringLiteral("Maxillon"));
    Options options;
    const QStringList arguments = QApplication::arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& name = arguments[i];
        const QString& value = arguments[i + 1];
        if (name == QLatin1String("--sample")) options.sample = value;
        else if (name == QLatin1String("--out")) options.out = value;
        else if (name == QLatin1String("--database")) options.database = value;
        else if (name == QLatin1String("--implant-screenshot")) options.implantScreenshot = value;
        else if (name == QLatin1String("--panel-screenshot")) options.panelScreenshot = value;
        else if (name == QLatin1String("--preferences-screenshot")) options.preferencesScreenshot = value;
        else if (name == QLatin1String("--plan3d-screenshot")) options.plan3dScreenshot = value;
        else if (name == QLatin1String("--outline-screenshot")) options.outlineScreenshot = value;
        else if (name == QLatin1String("--clipped-screenshot")) options.clippedScreenshot = value;
        else if (name == QLatin1String("--guide-screenshot")) options.guideScreenshot = value;
        else if (name == QLatin1String("--guide-window-screenshot")) options.guideWindowScreenshot = value;
        else if (name == QLatin1String("--teeth-screenshot")) options.teethScreenshot = value;
        else if (name == QLatin1String("--tooth-window-screenshot")) options.toothWindowScreenshot = value;
        else if (name == QLatin1String("--rulers-screenshot")) options.rulersScreenshot = value;
    }
    if (options.sample.isEmpty() || options.database.isEmpty() ||
        (options.out.isEmpty() && options.implantScreenshot.isEmpty() && options.plan3dScreenshot.isEmpty() &&
         options.guideScreenshot.isEmpty() && options.teethScreenshot.isEmpty() && options.rulersScreenshot.isEmpty())) {
        QTextStream(stderr) << "usage: maxillon_demo --sample DIR --database DIR (--out DIR | --implant-screenshot FILE"
                               " [--panel-screenshot FILE] [--preferences-screenshot FILE] | --plan3d-screenshot FILE"
                               " [--outline-screenshot FILE] [--clipped-screenshot FILE] | --guide-screenshot FILE [--guide-window-screenshot FILE]"
                               " | --teeth-screenshot FILE [--tooth-window-screenshot FILE] | --rulers-screenshot FILE)\n";
        return 2;
    }
    Demo demo(options);
    const int code = demo.run();
    return code;
}
