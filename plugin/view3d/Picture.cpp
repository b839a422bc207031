// view3d::waitUntilShown, view3d::writePicture (see Picture.h).
#include "plugin/view3d/Picture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <QVTKOpenGLNativeWidget.h>
#include <vtkNew.h>
#include <vtkPNGWriter.h>
#include <vtkRenderWindow.h>
#include <vtkWindowToImageFilter.h>

#include "host/surface/SRView.h"
#include "platform/Dispatch.h"

namespace mx::view3d {

// Waits by running Qt's events inside the condition, up to 20 ms a pass, so that the layout and
// show events it waits for get delivered; `view` must already have its widget.
bool waitUntilShown(SRView* view, int guardMilliseconds) {
    return platform::Dispatch::runMainQueueUntil([view] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Visible alone is not enough: the widget is valid only once its GL context has been made.
        return view->isVisible() && view->vtkWidget()->isValid();
    }, guardMilliseconds);
}

bool writePicture(vtkRenderWindow* window, const QString& path, PictureBuffer buffer) {
    vtkNew<vtkWindowToImageFilter> grabber;
    grabber->SetInput(window);
    grabber->SetReadFrontBuffer(buffer == PictureBuffer::Shown);
    grabber->Update();
    // The PNG writer makes no folders itself.
    QDir().mkpath(QFileInfo(path).absolutePath());
    vtkNew<vtkPNGWriter> writer;
    // The temporary bytes last only for this call; the writer keeps its own copy of the name.
    writer->SetFileName(path.toLocal8Bit().constData());
    writer->SetInputConnection(grabber->GetOutputPort());
    writer->Write();
    return QFileInfo::exists(path);
}

}  // namespace mx::view3d
