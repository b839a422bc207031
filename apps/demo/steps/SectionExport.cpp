// Every section exported as JPEG.
#include "apps/demo/steps/Steps.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

#include <memory>

#include "apps/demo/steps/Demo.h"
#include "plugin/cpr/ImageExport.h"
#include "plugin/cpr/ImageExportHolder.h"
#include "plugin/cpr/ImageExportWindowController.h"
#include "plugin/hub/MaxillonPluginFilter.h"

namespace mxdemo {

// Runs the JPEG export through the plug-in's own settings window, as a user would. The target
// folder is emptied and stored in the demo's answers before the exporter is launched, then the
// window's controls are set and its export button clicked. Events are pumped until the holder has
// no current exporter or the time limit passes, and the result is judged from the files found on
// disk.
bool exportSections(Demo& demo, const QString& folder) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    demo.answers.folder = folder;
    mx::cpr::ImageExportHolder::launch(*demo.filter);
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
    // The sections are stepped 0.05 s apart: wait until the files are written (ten minutes at most,
    // a guard only: a busy machine may take minutes).
    while (mx::cpr::ImageExportHolder::current() && clock.elapsed() < 600000) {
        // This loop holds up the caller, so timers and queued calls only run because events are
        // processed here.
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    settle();
    demo.answers.folder.clear();
    const int written = int(QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files).size());
    say(QStringLiteral("  %1 JPEG files in %2 (%3 s)").arg(written).arg(folder).arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1));
    // The folder started empty, so the count covers this run alone; 101 files pass, 100 do not.
    return written > 100;
}

}  // namespace mxdemo
