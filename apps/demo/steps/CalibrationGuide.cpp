// The calibration guide for a 5 mm sleeve.
#include "apps/demo/steps/Steps.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkNew.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkSTLReader.h>

#include "apps/demo/steps/Demo.h"
#include "apps/demo/steps/Pictures.h"
#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "plugin/guide/GuideCalibration.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/view3d/Picture.h"

namespace mxdemo {

// Runs the calibration guide command as a user would, with its dialogs answered in advance, then
// turns the resulting STL and PDF into pictures. The command works in the background, so the step
// keeps the main queue and the Qt events going until it ends or ten minutes pass. The prepared
// answers and the spacing hook are shared state: they must be set before the command starts and
// cleared once the wait is over. Success needs both files and both pictures.
bool calibrationGuide(Demo& demo, const QDir& out) {
    SRView* view = demo.filter->getSRView();
    if (!view) {
        say(QStringLiteral("  *** no 3D view for the calibration guide"));
        return false;
    }
    const QString stl = out.filePath(QStringLiteral("calibration.stl"));
    const QString pdf = out.filePath(QStringLiteral("calibration.pdf"));
    // Success is judged by the files' existence, so files left from an earlier run have to go
    // first.
    for (const QString& old : {stl, pdf}) QFile::remove(old);
    // The requested 0.03 mm grid takes about a minute on a shared machine; the demo builds at 0.05 mm.
    constexpr double kDemoCalibrationSpacing = 0.05;
    // The hook overwrites the spacing on all three axes. It stays in the view's calibration state
    // until it is reset below, and a later calibration would otherwise use the coarser grid too.
    mx::guide::Calibration::stateOf(view).tune = [](mx::MXVolumeContext&, double spacing[3]) {
        spacing[0] = spacing[1] = spacing[2] = kDemoCalibrationSpacing;
    };
    QElapsedTimer clock;
    clock.start();
    demo.answers.fieldText = QStringLiteral("5");
    // The responder gives this string to any open or save panel, so here it holds the full path of
    // the STL file and not a folder.
    demo.answers.folder = stl;
    mx::SRViewMXDrillGuide(view).calibrationDrillGuide();
    const bool ended = platform::Dispatch::runMainQueueUntil([&] {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        return !mx::guide::Calibration(view).isRunning();
    }, 600000);
    settle();
    // With an empty folder the responder cancels later panels again, instead of sending them to
    // the STL path.
    demo.answers.folder.clear();
    demo.answers.fieldText.clear();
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
    // The first reset puts the focal point at the block's centre, so the elevation and azimuth
    // turn the camera around the block. The second one fits the distance to the turned view, and
    // the zoom must follow it.
    renderer->ResetCamera();
    renderer->GetActiveCamera()->Elevation(50.0);
    renderer->GetActiveCamera()->Azimuth(25.0);
    renderer->GetActiveCamera()->OrthogonalizeViewUp();
    renderer->ResetCamera();
    renderer->GetActiveCamera()->Zoom(1.3);
    window->Render();
    // Read from the buffer on show, as this off-screen window's pictures always were.
    const QString picture = out.filePath(QStringLiteral("calibration.png"));
    // The picture is written on the left of the && so that it is attempted whatever the earlier
    // result was.
    ok = sayPicture(mx::view3d::writePicture(window, picture, mx::view3d::PictureBuffer::Shown), picture) && ok;

    // The report's page, rendered by poppler.
    const QString page = out.filePath(QStringLiteral("calibration-report.png"));
    QFile::remove(page);
    QProcess pdftoppm;
    // With -singlefile, pdftoppm adds no page number to the output root, so the root
    // calibration-report becomes exactly the calibration-report.png checked below.
    pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                                QStringLiteral("-singlefile"), pdf,
                                                out.filePath(QStringLiteral("calibration-report"))});
    // The order matters: the exit code means something only once the process has finished, which
    // waitForFinished confirms within 60 seconds.
    const bool rendered = sayPicture(pdftoppm.waitForFinished(60000) && pdftoppm.exitCode() == 0 && QFileInfo::exists(page), page);
    return rendered && ok;
}

}  // namespace mxdemo
