// The start: the host prepared, the plug-in loaded, the sample's series in the 2D viewer and the
// planning workspace open on its arch curve.
#include "apps/demo/steps/Steps.h"

#include <QDir>

#include <memory>

#include "apps/demo/steps/Demo.h"
#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/database/BrowserController.h"
#include "host/plugins/HostInfo.h"
#include "host/dicom/DicomSeriesReader.h"
#include "host/plugins/PluginManager.h"
#include "host/viewer/ViewerController.h"
#include "platform/Alerts.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/WorkspaceAutoCurve.h"
#include "plugin/hub/MaxillonPluginFilter.h"

namespace mxdemo {

namespace {

// The automatic curve on the axial view; the drawn arch when it finds none.
bool automaticCurve(Demo& demo) {
    // The outcome is read from the controller's curved path, after the pending work has settled.
    demo.filter->cprExtensions()->autoCurve().computeCurvedPath();
    settle();
    CPRController* controller = demo.filter->cprController();
    // Three nodes are the least accepted as an arch; a curve of two is replaced by the drawn one.
    if (controller->curvedPath()->nodeCount() >= 3) {
        say(QStringLiteral("  automatic curve: %1 nodes").arg(controller->curvedPath()->nodeCount()));
        return true;
    }
    say(QStringLiteral("  *** the automatic curve found no arch: the arch of the sample's geometry is drawn instead"));
    CPRCurvedPath curve;
    for (const N3Vector& p : demo.arch) curve.addPatientNode(p);
    curve.setTransverseSectionPosition(0.5f);
    controller->setCurvedPath(curve);
    // Reported as an edit made in mprView2, so the controller handles the drawn arch like a curve
    // changed in that view.
    controller->CPRViewDidEditCurvedPath(controller->mprView2);
    settle();
    // The drawn arch has to pass the same test, so fewer than three nodes still end in a failure
    // in startPlanning.
    return controller->curvedPath()->nodeCount() >= 3;
}

}  // namespace

// The responder is given by address, so demo.answers has to live as long as dialogs may be
// answered through it.
void prepareHost(Demo& demo) {
    platform::Dialogs::setResponder(&demo.answers);
    HostInfo::setDatabaseFolderOption(demo.options.database);
    ViewerController::registerHostDefaults();
}

bool loadPlugin(Demo& demo) {
    PluginManager::shared().loadPluginsFromFolder(QStringLiteral(MX_BUILD_PLUGINS_DIR));
    settle();
    demo.filter = mx::MaxillonPluginFilter::plugin();
    // The result of fail() is compared with 0 to get this function's bool: a non-zero result
    // returns false. openSeries and startPlanning use the same form. Later steps use demo.filter
    // without testing it, so they depend on this check.
    if (!demo.filter) return demo.fail(QStringLiteral("the Maxillon plug-in could not be loaded")) == 0;
    return true;
}

bool openSeries(Demo& demo) {
    say(QStringLiteral("1. The sample series in the 2D viewer"));
    QStringList files;
    // Sorted by name, so the reader gets the files in the same order on each run.
    for (const QFileInfo& f : QDir(demo.options.sample).entryInfoList({QStringLiteral("*.dcm")}, QDir::Files, QDir::Name)) files << f.absoluteFilePath();
    DicomSeries series = DicomSeriesReader::readFiles(files);
    if (series.isEmpty()) return demo.fail(QStringLiteral("no series in %1").arg(demo.options.sample)) == 0;
    // The series is moved into the viewer and must not be used afterwards. demo.viewer owns the
    // window, and startPlanning passes on only a raw pointer to it.
    demo.viewer = std::make_unique<ViewerController>(std::move(series));
    demo.viewer->showWindow();
    return true;
}

bool startPlanning(Demo& demo) {
    say(QStringLiteral("2. Maxillon started, the arch curve computed on the axial view"));
    PluginManager::shared().startPlugin(QStringLiteral("Maxillon"), demo.viewer.get());
    // automaticCurve uses the controller without a null test, so it has to be there before that
    // call.
    if (!mx::MaxillonPluginFilter::isPluginON() || !demo.filter->cprController()) return demo.fail(QStringLiteral("the planning workspace did not open")) == 0;
    settle();
    if (!automaticCurve(demo)) return demo.fail(QStringLiteral("no arch curve")) == 0;
    // The transverse view may appear only after further event processing: up to 300 short settles,
    // ending as soon as it is there.
    for (int i = 0; i < 300 && !demo.filter->cprRecords().transverseView.data(); ++i) settle(1);
    demo.transverseView = demo.filter->cprRecords().transverseView.data();
    // The plug-in's state is tested again because events ran since the first test and may have
    // changed it.
    if (!mx::MaxillonPluginFilter::isPluginON() || !demo.transverseView) return demo.fail(QStringLiteral("the planning workspace did not open")) == 0;
    return true;
}

}  // namespace mxdemo
