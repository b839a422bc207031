// The pictures of the workspace's views with the plan.
#include "apps/demo/steps/Steps.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <memory>

#include "apps/demo/steps/Demo.h"
#include "apps/demo/steps/Pictures.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "host/viewer/ViewerController.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/implant/MXImplantFollowing.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/services/MXModelOutlines.h"

namespace mxdemo {

namespace {

// Waits until the background builds of the models' section outlines have ended (the missing ones
// are started now), so that the transverse views show the outlines the user sees once the work is
// done, whatever the machine's load. Ten minutes at most, a guard only: a busy machine may take
// minutes. Says whether the outlines are complete.
bool waitForModelOutlines() {
    auto ready = std::make_shared<bool>(false);
    mx::services::ModelOutlines::whenReady([ready] { *ready = true; });
    QElapsedTimer clock;
    clock.start();
    while (!*ready && clock.elapsed() < 600000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    settle();
    if (!*ready) say(QStringLiteral("  the models' section outlines were not complete after ten minutes"));
    return *ready;
}

}  // namespace

bool workspacePictures(Demo& demo, const QDir& out) {
    bool ok = waitForModelOutlines();
    for (int i = 0; i < demo.keys.size(); ++i) {
        mx::MXImplantFollowing(*demo.filter).moveTspToImplantAtTspKey(demo.keys[i]);
        demo.zoomTransverseViews();
        ok = grab(demo.transverseView, out.filePath(QStringLiteral("transverse-%1.png").arg(demo.gaps[i].number))) && ok;
    }
    mx::MXImplantFollowing(*demo.filter).moveTspToImplantAtTspKey(demo.keys.first());
    demo.zoomTransverseViews();
    ok = grab(demo.filter->cprRecords().cprView.data(), out.filePath(QStringLiteral("panoramic.png"))) && ok;
    mx::MXImplantServices::shared()->cprViewRoiRefresh(*demo.filter);
    settle();
    ok = grab(demo.filter->cprRecords().cprView.data(), out.filePath(QStringLiteral("panoramic-canals-implants.png"))) && ok;
    ok = grab(demo.filter->window(), out.filePath(QStringLiteral("workspace.png"))) && ok;
    ok = grab(demo.viewer->window(), out.filePath(QStringLiteral("viewer-drill-volume.png"))) && ok;
    // The 3D planning view: the bone surface see-through, the implant bodies and the arch curve.
    ok = savePlanningViewPicture(demo, out.filePath(QStringLiteral("3d.png"))) && ok;
    return ok;
}

}  // namespace mxdemo
