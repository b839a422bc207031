/*
 * Runs the 3D surface window: it builds the window, view and toolbar, keeps the surface settings
 * and turns them into actors in the view. Setters only store values; renderSurfaces passes through
 * a hook point to renderSurfacesImpl, which rereads the voxel grid if needed, has the view prepare
 * both meshes and then replaces or removes each actor. ensureSurfaces does the same once, if
 * nothing was built yet. Window events reach the controller through SRWindow and go on to the
 * delegate. The window, view and toolbars are held by QPointer, since plug-ins and callers can
 * move or delete them.
 */
#include "host/surface/SRController.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <QWindowStateChangeEvent>

#include <vtkImageData.h>

#include <cstring>

#include "host/plugins/PluginManager.h"
#include "host/records/Viewer2D.h"
#include "host/widgets/ButtonMatrix.h"
#include "platform/Hooks.h"
#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"

// The window of the 3D view: asks its controller before closing and reports closing and
// miniaturising to it.
class SRWindow : public QMainWindow {
public:
    explicit SRWindow(SRController* controller) : controller_(controller) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        // Ignoring the event keeps the window open, and no closing notice is sent.
        if (controller_ && !controller_->windowShouldClose()) {
            event->ignore();
            return;
        }
        if (controller_) controller_->windowClosing();
        event->accept();
    }

    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange && controller_) {
            // A window state change also covers maximising and full screen, so the old and new
            // minimized bits are compared and only a real switch is reported.
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
            const bool was = change->oldState() & Qt::WindowMinimized;
            const bool is = windowState() & Qt::WindowMinimized;
            if (!was && is)
                controller_->windowWillMiniaturize();
            else if (was && !is)
                controller_->windowDidDeminiaturize();
        }
        QMainWindow::changeEvent(event);
    }

private:
    // Becomes null when the controller goes, hence the checks in the event handlers.
    QPointer<SRController> controller_;
};

namespace {

// Identifiers are compared literally and stay untranslated, while the captions shown to the user
// go through tr().
const QString kToolsItem = QStringLiteral("Tools");
const QString kOrientationItem = QStringLiteral("Orientation");
const QString kSquareItem = QStringLiteral("Square");
const QString kOrientationWidgetItem = QStringLiteral("OrientationWidget");

// A toolbar item whose view holds a button matrix as its first child.
QWidgetAction* matrixItem(Toolbar* toolbar, const QString& title, ButtonMatrix** matrix) {
    auto* item = new QWidgetAction(toolbar);
    item->setText(title);
    // Created without a parent: setDefaultWidget hands it to the action, which belongs to the
    // toolbar, so all of it is deleted with the toolbar.
    auto* view = new QWidget;
    auto* layout = new QHBoxLayout(view);
    layout->setContentsMargins(2, 0, 2, 0);
    *matrix = new ButtonMatrix(view);
    layout->addWidget(*matrix);
    item->setDefaultWidget(view);
    return item;
}

}  // namespace

QString SRController::toolbarIdentifier() { return QStringLiteral("SRToolbar"); }

// The order here is the order of the items on the host's toolbar, as makeHostToolbar appends them
// one by one.
QStringList SRController::hostToolbarItemIdentifiers() {
    return {kToolsItem, kOrientationItem, kSquareItem, kOrientationWidgetItem};
}

// A null slice list is replaced by an empty one, so the other methods can dereference pixList_
// without a check. The view is made before the toolbar because the tools matrix selects the view's
// current tool when it is built.
SRController::SRController(std::shared_ptr<DCMPixList> pixList, Viewer2D* viewer, const QString& studyName,
                           QObject* parent)
    : QObject(parent), pixList_(pixList ? std::move(pixList) : std::make_shared<DCMPixList>()), viewer_(viewer) {
    study_.name = studyName;
    readVolume();

    // The window has no parent, so the destructor must delete it.
    auto* window = new SRWindow(this);
    window_ = window;
    window->setObjectName(QStringLiteral("SRWindow"));
    window->setWindowTitle(studyName.isEmpty() ? QStringLiteral("3D Surface Rendering")
                                               : studyName + QStringLiteral(" - 3D Surface Rendering"));
    auto* content = new QWidget(window);
    content->setObjectName(QStringLiteral("SRContent"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new SRView(this, content);
    layout->addWidget(view_);
    window->setCentralWidget(content);
    window->resize(900, 700);

    hostToolbar_ = makeHostToolbar();
    toolbar_ = hostToolbar_;
    setWindowToolbar(hostToolbar_);

    storeSettings();
    // Set last: until then the flag is false, and a call to ensureSurfaces during construction
    // builds nothing.
    surfacesPending_ = true;
}

SRController::~SRController() {
    // Must come before the window is deleted. It takes a caller's toolbar out of the window and
    // clears its parent; otherwise the window would delete it as a child.
    setWindowToolbar(hostToolbar_);  // a caller's toolbar outlives the window
    delete window_.data();
    // Usually the view went with the window and the QPointer is already null, which makes this
    // delete do nothing.
    delete view_.data();  // a view a plug-in moved out of the window
}

QMainWindow* SRController::window() const { return window_.data(); }

Viewer2D* SRController::viewer2D() const { return viewer_.data(); }

void SRController::showWindow(QObject* sender) {
    (void)sender;
    if (!window_) return;
    window_->show();
    // Showing a window that is already visible does not bring it forward, so it is raised and
    // activated too.
    window_->raise();
    window_->activateWindow();
}

// The delegate is a plain pointer that is not owned, so whoever sets it must reset it before the
// delegate goes.
bool SRController::windowShouldClose() { return delegate_ ? delegate_->windowShouldClose(this) : true; }

void SRController::windowWillMiniaturize() {
    if (delegate_) delegate_->windowWillMiniaturize(this);
}

void SRController::windowDidDeminiaturize() {
    if (delegate_) delegate_->windowDidDeminiaturize(this);
}

// Called from the close event once the delegate has agreed. Observers of the notification centre
// hear first, then those of the signal; the window still exists at both moments, and its address
// serves as the notification's object.
void SRController::windowClosing() {
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(NSWindowWillCloseNotification),
                                                       static_cast<const void*>(window_.data()));
    emit windowWillClose();
}

// ---- Toolbar ----

void SRController::setWindowToolbar(Toolbar* toolbar) {
    // Setting the toolbar already shown changes nothing. toolbar_ is left alone here, so the
    // controller's toolbar and the window's can differ.
    if (!window_ || windowToolbar_ == toolbar) return;
    if (windowToolbar_) {
        // Removing a toolbar only hides it and leaves it a child of the window. The host's toolbar
        // stays that way, ready to be shown again.
        window_->removeToolBar(windowToolbar_);
        // A caller's toolbar goes back to the caller (the window would delete its children).
        if (windowToolbar_ != hostToolbar_) windowToolbar_->setParent(nullptr);
    }
    windowToolbar_ = toolbar;
    if (toolbar) {
        window_->addToolBar(Qt::TopToolBarArea, toolbar);
        // Needed for a toolbar that was removed earlier, because removal hid it and adding does
        // not show it again.
        toolbar->show();
    }
}

Toolbar* SRController::makeHostToolbar() {
    auto* toolbar = new Toolbar(toolbarIdentifier(), window_);
    hostToolbar_ = toolbar;
    // Set before any item is inserted, because this controller is what makes the items for the
    // identifiers.
    toolbar->setDelegate(this);
    toolbar->setAllowsUserCustomization(true);
    toolbar->setAutosavesConfiguration(true);
    // Inserting at the current item count appends, so the list order is kept.
    for (const QString& identifier : hostToolbarItemIdentifiers())
        toolbar->insertItemWithItemIdentifier(identifier, static_cast<int>(toolbar->items().size()));
    return toolbar;
}

// Makes a new item on each call for the host's identifiers, so several toolbars can carry their
// own copy. An unknown identifier goes to the plug-ins in load order, and the first item returned
// wins; null means nobody knows it.
QAction* SRController::toolbarItemForItemIdentifier(Toolbar* toolbar, const QString& identifier) {
    // A caller's toolbar can outlive the controller, so the matrix actions hold a guarded pointer
    // and check it before use.
    QPointer<SRController> self(this);
    if (identifier == kToolsItem) {
        ButtonMatrix* matrix = nullptr;
        QWidgetAction* item = matrixItem(toolbar, tr("Tools"), &matrix);
        matrix->addCell(SRToolZoom, tr("Zoom"));
        matrix->addCell(SRToolRotate, tr("Rotate"));
        matrix->addCell(SRToolMove, tr("Move"));
        matrix->addCell(SRTool3DRotate, tr("3D Rotate"));
        matrix->addCell(SRTool3DPoint, tr("3D Point"));
        if (view_) matrix->selectCellWithTag(view_->currentTool());
        matrix->setAction([self](ButtonMatrix* sender) {
            if (!self || !self->view_) return;
            const auto tool = static_cast<short>(sender->selectedTag());
            self->view_->setCurrentTool(tool);
            self->view_->setCursorForView(tool);
        });
        // More than one matrix can be listed; selectToolInMatrices keeps them all on the same
        // tool.
        toolsMatrices_ << matrix;
        return item;
    }
    if (identifier == kOrientationItem) {
        ButtonMatrix* matrix = nullptr;
        QWidgetAction* item = matrixItem(toolbar, tr("Orientation"), &matrix);
        matrix->setRadio(false);
        // The tags 0 to 3 are the case labels of the switch in the action below, so both must
        // change together.
        matrix->addCell(0, tr("Axial"));
        matrix->addCell(1, tr("Coronal"));
        matrix->addCell(2, tr("Sagittal"));
        matrix->addCell(3, tr("Opposite Sagittal"));
        matrix->setAction([self](ButtonMatrix* sender) {
            sender->setAllCellsOff();  // push buttons
            if (!self || !self->view_) return;
            switch (sender->selectedTag()) {
            case 0: self->view_->axView(self); break;
            case 1: self->view_->coView(self); break;
            case 2: self->view_->saView(self); break;
            case 3: self->view_->saViewOpposite(self); break;
            default: break;
            }
        });
        return item;
    }
    if (identifier == kSquareItem) {
        auto* item = new QAction(tr("Square"), toolbar);
        // With this as context, the connection ends when the controller is destroyed; the view is
        // checked separately because it can go earlier.
        connect(item, &QAction::triggered, this, [self] {
            if (self && self->view_) self->view_->squareView(self);
        });
        return item;
    }
    if (identifier == kOrientationWidgetItem) {
        auto* item = new QAction(tr("Axes"), toolbar);
        connect(item, &QAction::triggered, this, [self] {
            if (self && self->view_) self->view_->switchOrientationWidget(self);
        });
        return item;
    }
    for (const LoadedPlugin& plugin : PluginManager::shared().loadedPlugins())
        if (plugin.filter)
            if (QAction* item = plugin.filter->toolbarItemForItemIdentifier(identifier, this)) return item;
    return nullptr;
}

// Null when no matrix was made or when the first one has been deleted, as the list holds guarded
// pointers.
ButtonMatrix* SRController::toolsMatrix() const {
    return toolsMatrices_.isEmpty() ? nullptr : toolsMatrices_.first().data();
}

void SRController::selectToolInMatrices(short tool) {
    for (const QPointer<ButtonMatrix>& matrix : toolsMatrices_)
        if (matrix) matrix->selectCellWithTag(tool);
}

// ---- Surfaces ----

void SRController::storeSettings() {
    settings_[QStringLiteral("resolution")] = resolution_;
    settings_[QStringLiteral("shouldDecimate")] = shouldDecimate_;
    settings_[QStringLiteral("shouldSmooth")] = shouldSmooth_;
    settings_[QStringLiteral("firstSurface")] = firstSurface_;
    settings_[QStringLiteral("secondSurface")] = secondSurface_;
    settings_[QStringLiteral("firstTransparency")] = firstTransparency_;
    settings_[QStringLiteral("secondTransparency")] = secondTransparency_;
    settings_[QStringLiteral("decimate")] = decimate_;
    settings_[QStringLiteral("smooth")] = smooth_;
    settings_[QStringLiteral("firstColor")] = firstColor_;
    settings_[QStringLiteral("secondColor")] = secondColor_;
    settings_[QStringLiteral("useFirstSurface")] = useFirstSurface_;
    settings_[QStringLiteral("useSecondSurface")] = useSecondSurface_;
}

// Works on bits and not on float values, so a NaN voxel compares equal to itself and 0.0 differs
// from -0.0. Each call reads all voxels of the series; null slices and slices without pixels are
// skipped.
quint64 SRController::voxelsChecksum() const {
    // FNV-1a over the bits of every slice's pixels, 64 bits at a time.
    quint64 hash = 14695981039346656037ull;
    for (const auto& pix : *pixList_) {
        if (!pix || !pix->fImage()) continue;
        const size_t count = size_t(pix->pwidth()) * size_t(pix->pheight());
        const float* values = pix->fImage();
        size_t i = 0;
        // Written as i + 1 < count because count - 1 would wrap around for an empty slice.
        for (; i + 1 < count; i += 2) {
            quint64 word;
            // Copying the bytes avoids reading floats through a pointer of another type, which C++
            // does not allow, and needs no 8-byte alignment.
            std::memcpy(&word, values + i, sizeof(word));
            hash = (hash ^ word) * 1099511628211ull;
        }
        // An odd count leaves one float over: five pixels give two 64-bit words and this 32-bit
        // one.
        if (i < count) {
            quint32 last;
            std::memcpy(&last, values + i, sizeof(last));
            hash = (hash ^ last) * 1099511628211ull;
        }
        // Mixing in the count makes the division into slices part of the result, not just the run
        // of pixels.
        hash = (hash ^ quint64(count)) * 1099511628211ull;
    }
    return hash;
}

void SRController::readVolume() {
    // The cached grids were made from the old volume and must go with it.
    resampled_.clear();
    std::string error;
    voxelsChecksum_ = voxelsChecksum();
    volume_ = IsoSurface::volumeFromPixList(*pixList_, &error);
    // An empty series has no volume by nature, so only a series with slices logs an error.
    if (!volume_.isValid() && !pixList_->empty())
        platform::logError(QStringLiteral("No 3D volume: ") + QString::fromStdString(error));
}

vtkImageData* SRController::volumeAtResolution(float resolution) {
    if (!volume_.isValid()) return nullptr;
    // Written as !(resolution > 0) so that NaN is caught together with zero and negative values;
    // all of these, and 1 or more, give the full grid. It also keeps NaN out of the map, whose
    // ordering it would break.
    if (!(resolution > 0) || resolution >= 1) return volume_.image.Get();
    auto found = resampled_.find(resolution);
    if (found == resampled_.end())
        found = resampled_.emplace(resolution, IsoSurface::atResolution(volume_.image, resolution)).first;
    // The map or volume_ keeps the grid alive, so the returned pointer is good only until
    // readVolume runs again.
    return found->second.Get();
}

void SRController::renderSurfaces() {
    platform::hookPoint<"SRController", "renderSurfaces", void()>(this, &SRController::renderSurfacesImpl);
}

// Goes through renderSurfaces and not the implementation, so hooks see this first build too.
void SRController::ensureSurfaces() {
    if (surfacesPending_) renderSurfaces();
}

void SRController::renderSurfacesImpl() {
    // Cleared before any work, so that a call to ensureSurfaces made while the surfaces are being
    // built does not start a second build.
    surfacesPending_ = false;
    if (!view_) return;
    // The voxels as they are now (read again only when they changed since the last read).
    if (!volume_.isValid() || voxelsChecksum() != voxelsChecksum_) readVolume();
    // Index 0 is the first surface and 1 the second in these arrays, and the same index names the
    // actor in the view.
    const bool use[2] = {useFirstSurface_, useSecondSurface_};
    const float level[2] = {firstSurface_, secondSurface_};
    const float opacity[2] = {firstTransparency_, secondTransparency_};
    const QColor color[2] = {firstColor_, secondColor_};
    // Both meshes at once; the view takes them when its surfaces are changed below.
    SRView::SurfaceRequest requests[2];
    // Decimation, smoothing and resolution are shared by both surfaces; only the switch and the
    // iso level differ. With the starting values, request 0 is wanted at level 400 and request 1
    // is not wanted.
    for (int index = 0; index < 2; ++index) {
        requests[index].wanted = use[index];
        requests[index].useDecimate = shouldDecimate_;
        requests[index].decimate = decimate_;
        requests[index].useSmooth = shouldSmooth_;
        requests[index].smooth = smooth_;
        requests[index].isoValue = level[index];
        requests[index].resolution = resolution_;
    }
    view_->prepareSurfaces(requests);
    // An unwanted surface has its actor deleted, so switching one off takes effect at the next
    // render. With the starting values, actor 0 is rebuilt and actor 1 removed.
    for (long index = 0; index < 2; ++index) {
        if (use[index])
            view_->changeActor(index, shouldDecimate_, decimate_, shouldSmooth_, smooth_, level[index], resolution_,
                               static_cast<float>(color[index].redF()), static_cast<float>(color[index].greenF()),
                               static_cast<float>(color[index].blueF()), opacity[index]);
        else
            view_->deleteActor(index);
    }
    // Has to follow the loop, which is where the view uses the prepared meshes.
    view_->discardPreparedSurfaces();
    view_->setNeedsDisplay(true);
}

// ---- 2D points ----

void SRController::add2DPoint(float x, float y, float z) {
    const float point[3] = {x, y, z};
    float sliceCoords[3];
    const int slice = DCMPix::nearestSliceInPixelList(*pixList_, point, sliceCoords);
    // A negative index means that no slice was found, so no region is made.
    if (slice < 0) return;
    const std::shared_ptr<DCMPix>& pix = (*pixList_)[slice];
    auto roi = std::make_shared<ROI>(ROITypePoint2D, pix->pixelSpacingX(), pix->pixelSpacingY(),
                                     originCorrectedAccordingToOrientation(*pix));
    roi->setPix(pix);
    // The slice coordinates are lengths, and dividing by the pixel spacing gives pixels: 12 mm at
    // 0.5 mm per pixel is column 24. The position is the rect's origin, which is also what
    // regionPixelIndices reads for this type.
    roi->setROIRect({QPointF(sliceCoords[0] / pix->pixelSpacingX(), sliceCoords[1] / pix->pixelSpacingY()), QSizeF()});
    // The controller's list and the viewer's share the same region object, so a change made
    // through one shows in the other.
    roi2DPoints_.push_back(roi);
    if (viewer_) {
        std::vector<ROIList>& lists = viewer_->roiList();
        // The viewer's lists are matched by slice index. If there are fewer lists than slices, the
        // point stays in the controller's own list only.
        if (slice < static_cast<int>(lists.size())) {
            lists[slice].push_back(roi);
            viewer_->needsDisplayUpdate();
        }
    }
}
