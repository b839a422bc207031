// The hub's side of the 3D planning view: the 3D end points of an implant's axis, the section move
// of the 3D window's slider, and a picture of the 3D view.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>

#include <QVTKOpenGLNativeWidget.h>
#include <vtkCamera.h>
#include <vtkImageData.h>
#include <vtkPNGWriter.h>
#include <vtkRenderWindow.h>
#include <vtkWindowToImageFilter.h>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRCurvedPath.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "host/imaging/DCMPix.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "host/view2d/MyPoint.h"
#include "platform/Dispatch.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLog.h"
#include "plugin/implant/ImplantEntries.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

// ---- Implant axes in 3D ----------------------------------------------------------------------------

bool MaxillonPluginFilter::computeP0(double p0[3], double p1[3], const QString& key) { return implant::Entries(*this).axisEndPoints(p0, p1, key); }

// ---- The 3D window's requests ----------------------------------------------------------------------

void MaxillonPluginFilter::moveTransverseSection(float position) {
    if (!cprController_) return;
    CPRStraightenedView* panoramic = cprController_->cprView ? cprController_->cprView->reformationView() : nullptr;
    if (panoramic && panoramic->curvedPath()) {
        panoramic->curvedPath()->setTransverseSectionPosition(position);
        cprController_->CPRViewDidEditCurvedPath(panoramic);
    }
    // The window's curve takes the position (its observers follow the section).
    if (CPRCurvedPath* curve = cprController_->curvedPath())
        if (curve->transverseSectionPosition() != position) curve->setTransverseSectionPosition(position);
    if (panoramic) panoramic->update();
}

// ---- A picture of the 3D view ----------------------------------------------------------------------

bool MaxillonPluginFilter::save3DViewPicture(const QString& path) {
    if (!isPluginON()) return false;
    openSRViewer();
    SRView* view = getSRView();
    if (!view) return false;
    SRViewMXAdd add(view);
    // The plan as the picture shows it: every implant, the arch curve, the bone see-through.
    add.renderAllImplants();
    if (add.getCurvedPathActorsOpacity() == 0.0) add.setCurvedPathActorsOpacity(0.7);
    // The bone see-through: neither opaque (it would hide the implants) nor hidden.
    const double bone = add.getIso0SurfaceOpacity();
    if (!(bone >= 0.1 && bone <= 0.6)) add.setISOSurfaceOpacity(0.35);
    if (add.getIso1SurfaceOpacity() == 1.0) add.setISO1SurfaceOpacity(0.0);
    view->coView(srController_.data());
    if (vtkCamera* camera = view->aCamera()) camera->Zoom(1.4);
    // The window lays itself out and draws before its picture is taken.
    platform::Dispatch::runMainQueueUntil([view] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return view->isVisible() && view->vtkWidget()->isValid();
    }, 5000);
    view->display();
    vtkRenderWindow* window = view->renderWindow();
    if (!window || !view->vtkWidget()->isValid()) {
        platform::logError(QStringLiteral("save3DViewPicture: the 3D view is not shown"));
        return false;
    }
    auto grabber = vtkSmartPointer<vtkWindowToImageFilter>::New();
    grabber->SetInput(window);
    grabber->ReadFrontBufferOff();
    grabber->Update();
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto writer = vtkSmartPointer<vtkPNGWriter>::New();
    writer->SetFileName(path.toLocal8Bit().constData());
    writer->SetInputConnection(grabber->GetOutputPort());
    writer->Write();
    const bool written = QFileInfo::exists(path);
    if (written)
        platform::log(QStringLiteral("Screenshot saved : %1").arg(path));
    else
        platform::logError(QStringLiteral("Screenshot not saved : %1").arg(path));
    return written;
}

void MaxillonPluginFilter::hostWillSaveScreenshotsNotificationObserver(const platform::Notification& notification) {
    const QString folder = notification.userInfo.value(QStringLiteral("folder")).toString();
    if (folder.isEmpty()) return;
    save3DViewPicture(QDir(folder).filePath(QStringLiteral("maxillon-3d.png")));
    menu_.saveMenuPicture(QDir(folder).filePath(QStringLiteral("maxillon-menu.png")));
}

}  // namespace mx
