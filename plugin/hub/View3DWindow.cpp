// hub::View3DWindow: the run's 3D window, its section slider and the pictures of the 3D planning view
// (see View3DWindow.h).
#include "plugin/hub/View3DWindow.h"

#include <QPointer>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMainWindow>

#include <QVTKOpenGLNativeWidget.h>
#include <vtkCamera.h>
#include <vtkImageData.h>
#include <vtkRenderWindow.h>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "host/imaging/DCMPix.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "host/records/MyPoint.h"
#include "platform/Dispatch.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLog.h"
#include "plugin/implant/ImplantEntries.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/view3d/DisplayPanel.h"
#include "plugin/view3d/Picture.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/PlanOpacity.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SurfaceOpacity.h"
#include "host/viewer/ViewerController.h"
#include "plugin/core/MXUserDefaults.h"
#include "plugin/services/MXModelServices.h"

namespace mx {

// ---- The 3D window ---------------------------------------------------------------------------------

void hub::View3DWindow::loadSRViewer() {
    if (host_.srController || !filter_.viewerController) return;
    SRController* controller = filter_.viewerController->openSRViewer();
    if (!controller) return;
    host_.srController = controller;
    if (controller->window()) filter_.viewerController->place3DViewerWindow(controller->window());
    // The window's set-up for planning, then its surfaces and the workspace (which restores the 3D
    // side of the plan).
    SRControllerMXAdd(controller).mx_configure();
    SRControllerMXAdd(controller).mx_setSettings();
}

void hub::View3DWindow::openSRViewer() {
    if (host_.srController) {
        host_.srController->showWindow();
    } else {
        if (!filter_.viewerController) return;
        SRController* controller = filter_.viewerController->openSRViewer();
        if (!controller) return;
        host_.srController = controller;
        if (controller->window()) filter_.viewerController->place3DViewerWindow(controller->window());
        SRControllerMXAdd(controller).mx_configure();
        controller->showWindow();
        SRControllerMXAdd(controller).mx_setSettings();
    }
    if (!host_.srController) return;
    // The close button stays disabled (the window closes from its menu or with the run).
    QPointer<SRController> controller(host_.srController);
    SRControllerMXAdd::setCloseButtonEnabled(controller->window(), MXSRViewWindowCloseButtonIsEnabled);
    if (flags_.checkClippedIsoSurface) {
        flags_.checkClippedIsoSurface = false;
        if (MXModelServices* models = MXModelServices::shared()) models->mx_checkClippedIsoSurface(controller->view());
    }
    platform::Dispatch::after(1.0, [controller] {
        if (controller) SRControllerMXAdd::setCloseButtonEnabled(controller->window(), MXSRViewWindowCloseButtonIsEnabled);
    });
    if (SRView* view = controller->view()) view3d::DisplayPanel(view).show();
}

void hub::View3DWindow::shouldOpenSRView() {
    platform::Dispatch::after(3.0, [this] {
        if (!flags_.shouldOpenSRViewAfterCurvedPathEdit) return;
        flags_.shouldOpenSRViewAfterCurvedPathEdit = false;
        if (MXUserDefaults::openSRViewAtPluginStart())
            openSRViewer();
        else
            loadSRViewer();
    });
}


// ---- Implant axes in 3D ----------------------------------------------------------------------------


// ---- The 3D window's requests ----------------------------------------------------------------------

void hub::View3DWindow::moveTransverseSection(float position) {
    if (!host_.cprController) return;
    CPRStraightenedView* panoramic = host_.cprController->cprView ? host_.cprController->cprView->reformationView() : nullptr;
    if (panoramic && panoramic->curvedPath()) {
        panoramic->curvedPath()->setTransverseSectionPosition(position);
        host_.cprController->CPRViewDidEditCurvedPath(panoramic);
    }
    // The window's curve takes the position (its observers follow the section).
    if (CPRCurvedPath* curve = host_.cprController->curvedPath())
        if (curve->transverseSectionPosition() != position) curve->setTransverseSectionPosition(position);
    if (panoramic) panoramic->update();
}

// ---- A picture of the 3D view ----------------------------------------------------------------------

bool hub::View3DWindow::save3DViewPicture(const QString& path) {
    if (!filter_.isPluginON()) return false;
    openSRViewer();
    SRView* view = filter_.getSRView();
    if (!view) return false;
    // The plan as the picture shows it: every implant, the arch curve, the bone see-through.
    view3d::PlanActors(view).renderAllImplants();
    if (view3d::PlanOpacity(view).getCurvedPathActorsOpacity() == 0.0) view3d::PlanOpacity(view).setCurvedPathActorsOpacity(0.7);
    // The bone see-through: neither opaque (it would hide the implants) nor hidden.
    const double bone = view3d::SurfaceOpacity(view).getIso0SurfaceOpacity();
    if (!(bone >= 0.1 && bone <= 0.6)) view3d::SurfaceOpacity(view).setISOSurfaceOpacity(0.35);
    if (view3d::SurfaceOpacity(view).getIso1SurfaceOpacity() == 1.0) view3d::SurfaceOpacity(view).setISO1SurfaceOpacity(0.0);
    view->coView(host_.srController.data());
    if (vtkCamera* camera = view->aCamera()) camera->Zoom(1.4);
    // The window lays itself out and draws before its picture is taken, however long a busy machine
    // takes for it; the guard (minutes) only ends the wait for a window that never shows.
    view3d::waitUntilShown(view, 5 * 60 * 1000);
    view->display();
    vtkRenderWindow* window = view->renderWindow();
    if (!window || !view->vtkWidget()->isValid()) {
        platform::logError(QStringLiteral("save3DViewPicture: the 3D view is not shown"));
        return false;
    }
    const bool written = view3d::writePicture(window, path);
    if (written)
        platform::log(QStringLiteral("Screenshot saved : %1").arg(path));
    else
        platform::logError(QStringLiteral("Screenshot not saved : %1").arg(path));
    return written;
}

void hub::View3DWindow::hostWillSaveScreenshotsNotificationObserver(const platform::Notification& notification) {
    const QString folder = notification.userInfo.value(QStringLiteral("folder")).toString();
    if (folder.isEmpty()) return;
    save3DViewPicture(QDir(folder).filePath(QStringLiteral("maxillon-3d.png")));
    filter_.menu().saveMenuPicture(QDir(folder).filePath(QStringLiteral("maxillon-menu.png")));
}

}  // namespace mx
