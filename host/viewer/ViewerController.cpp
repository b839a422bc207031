/*
 * Runs a 2D viewer: it holds the images, their file records and one region list per image, and
 * builds the window around a DCMView. Input from the slider, toolbar and preset box goes to the
 * view, and the view's signals come back to refresh the controls. The image and region lists are
 * shared with the view, and index k means the same image in both. Regions are read from an archive
 * on opening and written when the window closes. A process-wide list of viewers and an activation
 * counter tell which viewer is front-most.
 */
#include "host/viewer/ViewerController.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/database/BrowserController.h"
#include "host/imaging/N3Geometry.h"
#include "host/plugins/HostNotifications.h"
#include "host/plugins/PluginManager.h"
#include "host/surface/SRController.h"
#include "host/view2d/DCMView.h"
#include "host/viewer/ViewerControllerInternal.h"
#include "platform/Alerts.h"
#include "platform/KeyedArchive.h"
#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"
#include "platform/UserDefaults.h"

// The window of a 2D viewer: tells its controller when it becomes active and when it closes.
class ViewerWindow : public QMainWindow {
public:
    explicit ViewerWindow(ViewerController* controller) : controller_(controller) {}

    QSlider* slider = nullptr;
    QComboBox* presets = nullptr;
    QLabel* status = nullptr;
    QMenu* plugins = nullptr;
    QActionGroup* tools = nullptr;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && controller_) controller_->activated();
        return QMainWindow::event(event);
    }
    // The controller hears of the close first, so it saves the regions before the base class
    // handles the event.
    void closeEvent(QCloseEvent* event) override {
        if (controller_) controller_->windowClosing();
        QMainWindow::closeEvent(event);
    }

private:
    // Turns null by itself when the controller is destroyed, so a late window event does not reach
    // a dead object.
    QPointer<ViewerController> controller_;
};

namespace {

// Holds the living controllers: both constructors add to it and the destructor takes the entry
// out. The pointers own nothing.
std::vector<ViewerController*>& viewers() {
    static std::vector<ViewerController*> list;
    return list;
}

// Grows by one at each activation, so the viewer with the highest stamp was active last. It has no
// lock and relies on main-thread use.
quint64 gActivationCounter = 0;

// fileList returns a reference, so frames without files need an empty list that outlives the call.
const ViewerController::FileList& noFiles() {
    static const ViewerController::FileList empty;
    return empty;
}

struct ToolEntry {
    int tool;
    const char* title;
};

// The order here is the order in the toolbar. buildWindow puts a separator before the
// DCMToolLength entry, so moving that entry moves the separator too.
const ToolEntry kTools[] = {
    {DCMToolWindowLevel, "WL/WW"}, {DCMToolMove, "Move"},       {DCMToolZoom, "Zoom"},
    {DCMToolScroll, "Browse"},     {DCMToolLength, "Length"},   {DCMToolOval, "Oval"},
    {DCMToolOpenPolygon, "Open Polygon"}, {DCMToolClosedPolygon, "Closed Polygon"}, {DCMToolText, "Text"},
    {DCMToolPoint2D, "Point"},
};

}  // namespace

// Makes a controller without a window or a view, which is why window_ and view_ are tested before
// use elsewhere.
ViewerController::ViewerController() : volumes_(std::make_unique<VolumeState>()) {
    registerHostDefaults();
    viewers().push_back(this);
}

// The order of steps matters. The region lists get one entry per image, then buildWindow creates
// view_, which loadROI hands to the regions it reads, and only then does the view receive images
// and lists together. The viewer opens on the middle image, for example index 4 of 9, with the
// first preset. Differing counts of records and images are logged but accepted, so code that
// indexes fileList_ by image has to check its size.
ViewerController::ViewerController(DicomSeries series, QObject* parent)
    : Viewer2D(parent), volumes_(std::make_unique<VolumeState>()) {
    registerHostDefaults();
    viewers().push_back(this);
    if (series.pixList) pixList_ = std::move(series.pixList);
    fileList_ = std::move(series.fileList);
    volumeData_ = std::move(series.volumeData);
    if (fileList_.size() != pixList_->size())
        platform::logError(QStringLiteral("Viewer : %1 file records for %2 images").arg(fileList_.size()).arg(pixList_->size()));
    roiLists_->resize(pixList_->size());
    buildWindow();
    loadROI(0);
    view_->setPixels(pixList_, roiLists_);
    view_->setIndex(long(pixList_->size()) / 2);
    applyWindowLevelPreset(windowLevelPresets().front().name);
    updateSlider();
}

// The entry leaves the list first, so frontMostDisplayed2DViewer cannot meet a half-destroyed
// controller. The window has no parent and is deleted here; if it is already gone, window_ reads
// null and the delete does nothing.
ViewerController::~ViewerController() {
    auto& list = viewers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    delete window_.data();
}

void ViewerController::registerHostDefaults() {
    platform::UserDefaults::standard().registerDefaults({{QStringLiteral("syncZoomLevelMPR"), true}});
}

// Each entry gives a level and a width: Soft Tissue, level 40 and width 400, spans -160 to 240. A
// width of 0 makes applyWindowLevelPreset use the full range of the image instead. The first entry
// is the one a new viewer starts with, so reordering changes that default.
const std::vector<ViewerController::WindowLevelPreset>& ViewerController::windowLevelPresets() {
    static const std::vector<WindowLevelPreset> presets = {
        {QStringLiteral("Bone"), 500.0f, 2500.0f},
        {QStringLiteral("Soft Tissue"), 40.0f, 400.0f},
        {QStringLiteral("Teeth"), 1500.0f, 3000.0f},
        {QStringLiteral("Full Dynamic"), 0.0f, 0.0f},
    };
    return presets;
}

// Viewers without a visible window are skipped, and null is returned when none is left. With equal
// stamps the >= lets the later entry win, which is the viewer created last.
ViewerController* ViewerController::frontMostDisplayed2DViewer() {
    ViewerController* best = nullptr;
    for (ViewerController* viewer : viewers()) {
        if (!viewer->window_ || !viewer->window_->isVisible()) continue;
        if (!best || viewer->activation_ >= best->activation_) best = viewer;
    }
    return best;
}

// ---------------------------------------------------------------------------------------------
// Window

void ViewerController::buildWindow() {
    // window_ is given a ViewerWindow here; the static_casts of window_ in other methods rely on
    // that.
    auto* w = new ViewerWindow(this);
    window_ = w;
    w->setObjectName(QStringLiteral("ViewerWindow"));
    QString title = QStringLiteral("2D Viewer");
    if (!fileList_.empty() && fileList_.front()) {
        QString patient = fileList_.front()->patientName;
        // DICOM separates the parts of a person's name with '^', so A^B gives the title "A B - 2D
        // Viewer". A name that is blank after trimming leaves the plain title.
        patient.replace(QLatin1Char('^'), QLatin1Char(' '));
        if (!patient.trimmed().isEmpty()) title = patient.trimmed() + QStringLiteral(" - ") + title;
    }
    w->setWindowTitle(title);

    view_ = new DCMView;
    view_->setObjectName(QStringLiteral("imageView"));
    view_->setEventViewer(this);
    w->slider = new QSlider(Qt::Vertical);
    w->slider->setObjectName(QStringLiteral("sliceSlider"));
    // A vertical slider normally has its minimum at the bottom; inverted, the first image is at
    // the top.
    w->slider->setInvertedAppearance(true);
    auto* central = new QWidget;
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(view_, 1);
    layout->addWidget(w->slider);
    w->setCentralWidget(central);

    auto* toolbar = w->addToolBar(tr("Tools"));
    toolbar->setObjectName(QStringLiteral("toolsToolbar"));
    w->tools = new QActionGroup(w);
    w->tools->setExclusive(true);
    for (const ToolEntry& entry : kTools) {
        if (entry.tool == DCMToolLength) toolbar->addSeparator();
        QAction* action = toolbar->addAction(tr(entry.title));
        action->setObjectName(QStringLiteral("tool%1").arg(entry.tool));
        action->setCheckable(true);
        action->setData(entry.tool);
        action->setChecked(entry.tool == view_->currentTool());
        w->tools->addAction(action);
        const int tool = entry.tool;
        // triggered comes from the user's choice and not from setChecked, so the toolChanged
        // handler below can update the check marks without setting the tool again.
        connect(action, &QAction::triggered, this, [this, tool] {
            if (view_) view_->setCurrentTool(tool);
        });
    }
    w->presets = new QComboBox;
    w->presets->setObjectName(QStringLiteral("windowLevelPresets"));
    for (const WindowLevelPreset& preset : windowLevelPresets()) w->presets->addItem(preset.name);
    connect(w->presets, &QComboBox::textActivated, this, &ViewerController::applyWindowLevelPreset);

    w->plugins = w->menuBar()->addMenu(tr("Plugins"));
    w->plugins->setObjectName(QStringLiteral("pluginsMenu"));
    // The menu is rebuilt each time it is about to open, so it reflects the plug-ins loaded at
    // that moment. The direct call below fills it once beforehand.
    connect(w->plugins, &QMenu::aboutToShow, this, &ViewerController::rebuildPluginsMenu);
    rebuildPluginsMenu();

    w->status = new QLabel;
    w->status->setObjectName(QStringLiteral("statusLabel"));
    w->statusBar()->addWidget(w->status, 1);
    w->statusBar()->addPermanentWidget(new QLabel(tr("WL/WW preset:")));
    w->statusBar()->addPermanentWidget(w->presets);

    // A moved slider sets the index, the view's indexChanged calls updateSlider, and the round
    // ends there because updateSlider blocks the slider's signals.
    connect(w->slider, &QSlider::valueChanged, this, [this](int value) {
        if (view_) view_->setIndex(value);
    });
    connect(view_, &DCMView::indexChanged, this, [this] { updateSlider(); });
    connect(view_, &DCMView::windowLevelChanged, this, [this] { updateSlider(); });
    connect(view_, &DCMView::toolChanged, this, [w](int tool) {
        for (QAction* action : w->tools->actions()) action->setChecked(action->data().toInt() == tool);
    });
    w->resize(900, 760);
}

void ViewerController::rebuildPluginsMenu() {
    auto* w = static_cast<ViewerWindow*>(window_.data());
    if (!w || !w->plugins) return;
    // Clearing deletes the actions the menu owns, and their connections go with them, so repeated
    // rebuilds do not start a plug-in twice.
    w->plugins->clear();
    for (const LoadedPlugin& plugin : PluginManager::shared().loadedPlugins()) {
        for (const QString& title : plugin.menuTitles) {
            QAction* action = w->plugins->addAction(title);
            // The title is captured by value because the loop variable is gone by the time the
            // user picks the action.
            connect(action, &QAction::triggered, this, [this, title] { PluginManager::shared().startPlugin(title, this); });
        }
    }
    if (w->plugins->isEmpty()) w->plugins->addAction(tr("No Plug-ins"))->setEnabled(false);
}

// Brings the slider and the status line in step with the view. It has to run after each change of
// index, window level or number of images; the view's signals cover the first two, and
// changeImageData calls it for the third.
void ViewerController::updateSlider() {
    auto* w = static_cast<ViewerWindow*>(window_.data());
    if (!w || !view_) return;
    const long n = getNumberOfImages();
    {
        // Without the blocker, setRange and setValue could emit valueChanged and send an index
        // back to the view in the middle of the update.
        const QSignalBlocker blocker(w->slider);
        // Nine images give the range 0 to 8. An empty series gives 0 to 0 rather than a maximum of
        // -1.
        w->slider->setRange(0, int(std::max(0L, n - 1)));
        w->slider->setValue(int(std::max(0L, view_->curImage())));
        w->slider->setEnabled(n > 1);
    }
    // The text counts from 1: index 4 of 9 images reads "Image 5 / 9".
    w->status->setText(n == 0 ? tr("No images")
                              : tr("Image %1 / %2    WL %3  WW %4")
                                    .arg(view_->curImage() + 1)
                                    .arg(n)
                                    .arg(double(view_->curWL()), 0, 'f', 0)
                                    .arg(double(view_->curWW()), 0, 'f', 0));
}

QMainWindow* ViewerController::window() const { return window_.data(); }

DCMView* ViewerController::imageView() const { return view_; }

void ViewerController::showWindow(QObject* sender) {
    (void)sender;
    if (!window_) return;
    window_->show();
    window_->raise();
    window_->activateWindow();
    // Stamped directly, so the viewer counts as front-most at once. A WindowActivate event that
    // follows only raises the stamp again.
    activated();
}

void ViewerController::activated() { activation_ = ++gActivationCounter; }

void ViewerController::windowClosing() {
    // The regions are written before windowWillClose is emitted, so whatever the listeners do to
    // the viewer comes after the save. Without images maxMovieIndex is 0 and nothing is saved.
    for (long frame = 0; frame < maxMovieIndex(); ++frame) saveROI(frame);
    emit windowWillClose();
}

void ViewerController::place3DViewerWindow(QWidget* window) {
    if (!window || !window_) return;
    // The widget passed in may sit inside a window, so its top-level window is the one moved. If
    // that is the viewer's own window, there is nothing to place.
    QWidget* top = window->window();
    if (top == window_.data()) return;
    top->setGeometry(window_->geometry());
}

// Measures, for each pair of neighbouring slices, the angle between the step from one origin to
// the next and the slice normal, and warns about the largest. With normal (0, 0, 1) and step (0,
// 3, 4) the length is 5, the cosine 4 / 5 = 0.8 and the tilt about 36.9 degrees. The alert is
// modal, so the call returns only after it is dismissed.
void ViewerController::displayWarningIfGantryTitled() {
    double worst = 0.0;
    for (size_t i = 0; i + 1 < pixList_->size(); ++i) {
        const DCMPix& a = *(*pixList_)[i];
        const DCMPix& b = *(*pixList_)[i + 1];
        const N3Vector step = N3VectorMake(b.originX() - a.originX(), b.originY() - a.originY(), b.originZ() - a.originZ());
        const double length = N3VectorLength(step);
        // Slices at the same position have no step direction and would divide by zero. Written
        // with a negation, the test also skips a length that is NaN.
        if (!(length > 1e-6)) continue;
        double o[9];
        a.orientationDouble(o);
        // The absolute value makes the stacking direction irrelevant: slices running against the
        // normal are not tilted.
        const double c = std::fabs(N3VectorDotProduct(step, N3VectorMake(o[6], o[7], o[8]))) / length;
        // Rounding can push the cosine slightly above 1, where acos would return NaN; the clamp
        // prevents that.
        worst = std::max(worst, std::acos(std::clamp(c, -1.0, 1.0)) * 180.0 / 3.14159265358979323846);
    }
    // Up to half a degree is tolerated without a log entry or an alert.
    if (worst <= 0.5) return;
    platform::log(QStringLiteral("Viewer : gantry tilt of %1 degrees").arg(worst, 0, 'f', 2));
    platform::AlertSpec spec;
    spec.messageText = tr("Gantry Tilt");
    spec.informativeText = tr("The slices of this series are not stacked along their normal: the gantry was tilted by "
                              "%1 degrees during the acquisition. 3D reconstructions and measurements across the "
                              "slices are distorted.")
                               .arg(worst, 0, 'f', 1);
    spec.buttons = QStringList{tr("OK")};
    spec.style = platform::AlertStyle::Warning;
    platform::Alert::runModal(spec);
}

CPRController* ViewerController::openCPRViewer() {
    // A new curved-reformation window on this series, placed over the viewer's window; the caller
    // shows it. It belongs to this viewer and starts with a copy of the curve of the viewer's last
    // curved-reformation window that has one (the curve the user drew on this series before).
    if (pixList_->empty()) {
        platform::log(QStringLiteral("Viewer : no images for a curved-reformation window"));
        return nullptr;
    }
    // Collected before the new controller is created with this viewer as its parent; otherwise the
    // new one could turn up among the earlier ones.
    const QList<CPRController*> earlier = findChildren<CPRController*>(QString(), Qt::FindDirectChildrenOnly);
    auto* controller = new CPRController(pixList_, volumeData_, this);
    // The MPR planes start through the centre of the slice the viewer shows (so the axial plane of
    // an axial series is that slice); a curve taken over below brings them to the curve instead.
    const long shown = imageIndex();
    if (shown >= 0 && shown < long(pixList_->size()) && (*pixList_)[size_t(shown)]) {
        const DCMPix& slice = *(*pixList_)[size_t(shown)];
        double centre[3];
        // Pixel centres lie on whole coordinates, so the middle of 512 columns is (512 - 1) / 2 =
        // 255.5, halfway between columns 255 and 256.
        slice.convertPixX(float(double(slice.pwidth() - 1) / 2.0), float(double(slice.pheight() - 1) / 2.0), centre);
        // A slice with unusable geometry gives no finite centre; the controller then keeps its own
        // starting point.
        if (std::isfinite(centre[0]) && std::isfinite(centre[1]) && std::isfinite(centre[2]))
            controller->setMprCenter(N3VectorMake(centre[0], centre[1], centre[2]));
    }
    // Walks from the newest window to the oldest and stops at the first curve that has nodes, so
    // an empty curve in the latest window does not hide an older drawn one. The path is passed
    // dereferenced, as an object and not as the shared pointer.
    for (auto it = earlier.crbegin(); it != earlier.crend(); ++it) {
        if ((*it)->curvedPath() && (*it)->curvedPath()->nodeCount() > 0) {
            controller->setCurvedPath(*(*it)->curvedPath());
            break;
        }
    }
    controller->setParent(this);
    place3DViewerWindow(controller->window());
    return controller;
}

SRController* ViewerController::openSRViewer() {
    if (pixList_->empty()) {
        platform::log(QStringLiteral("Viewer : no images for a 3D surface window"));
        return nullptr;
    }
    // The study's name is the patient's name, as the 3D window's reports print it.
    QString studyName;
    if (!fileList_.empty() && fileList_.front()) studyName = fileList_.front()->patientName;
    auto* controller = new SRController(pixList_, this, studyName, this);
    place3DViewerWindow(controller->window());
    return controller;
}

// ---------------------------------------------------------------------------------------------
// Series

std::shared_ptr<DCMPixList> ViewerController::pixList(long frame) const {
    // Other frames get a fresh empty list, never null, so callers can iterate without a test.
    if (frame == 0) return pixList_;
    return std::make_shared<DCMPixList>();
}

const ViewerController::FileList& ViewerController::fileList(long frame) const {
    return frame == 0 ? fileList_ : noFiles();
}

// The number of movie frames, not the last index: 1 with images and 0 without. Loops and range
// checks use it as an exclusive bound.
long ViewerController::maxMovieIndex() const { return pixList_->empty() ? 0 : 1; }

long ViewerController::getNumberOfImages() const { return long(pixList_->size()); }

long ViewerController::imageIndex() const { return view_ ? view_->curImage() : -1; }

void ViewerController::setImageIndex(long index) {
    if (view_) view_->setIndex(index);
}

void ViewerController::needsDisplayUpdate() {
    if (view_) view_->setNeedsDisplay(true);
}

// An unknown name changes nothing. The box is set as well, since the constructor and
// changeImageData call this without the user having touched it.
void ViewerController::applyWindowLevelPreset(const QString& name) {
    if (!view_) return;
    for (const WindowLevelPreset& preset : windowLevelPresets()) {
        if (preset.name != name) continue;
        if (preset.ww > 0.0f)
            view_->setWLWW(preset.wl, preset.ww);
        else
            view_->setFullDynamicWLWW();
        if (auto* w = static_cast<ViewerWindow*>(window_.data())) {
            const QSignalBlocker blocker(w->presets);
            w->presets->setCurrentText(name);
        }
        return;
    }
}

// Swaps in a new series while the window stays open. The regions are sorted out first against the
// old members, then the members are replaced, and the view is told last. A refusal comes before
// any member is touched, so the viewer keeps its old series.
bool ViewerController::changeImageData(std::shared_ptr<DCMPixList> pixList, FileList fileList,
                                       std::shared_ptr<PixelData> volumeData, bool resetWL) {
    if (!pixList) pixList = std::make_shared<DCMPixList>();
    // The loop below reads fileList[k] for each image k, so the counts must agree.
    if (fileList.size() != pixList->size()) {
        platform::logError(QStringLiteral("Viewer : changeImageData refused: %1 file records for %2 images")
                               .arg(fileList.size())
                               .arg(pixList->size()));
        return false;
    }

    // Regions follow their images: the first new image of an old image's file record takes its list.
    std::unordered_map<const DicomImageFile*, size_t> oldIndex;
    for (size_t i = 0; i < fileList_.size(); ++i)
        if (fileList_[i]) oldIndex.emplace(fileList_[i].get(), i);
    std::vector<ROIList> lists(pixList->size());
    std::vector<bool> taken(roiLists_->size(), false);
    for (size_t k = 0; k < pixList->size(); ++k) {
        const auto it = fileList[k] ? oldIndex.find(fileList[k].get()) : oldIndex.end();
        if (it == oldIndex.end() || it->second >= roiLists_->size() || taken[it->second]) continue;
        taken[it->second] = true;
        lists[k] = std::move((*roiLists_)[it->second]);
        // A region that moved along still refers to its old image and must be pointed at the new
        // one.
        for (const ROIPtr& roi : lists[k])
            if (roi) roi->setPix((*pixList)[k]);
    }
    size_t dropped = 0;
    for (size_t i = 0; i < roiLists_->size(); ++i) {
        if (taken[i]) continue;
        for (const ROIPtr& roi : (*roiLists_)[i])
            if (roi) {
                // Others may still share ownership of a dropped region, an open ROIWindow for
                // example; clearing the image keeps it from referring to the replaced series.
                roi->setPix(nullptr);
                ++dropped;
            }
    }
    if (dropped > 0)
        platform::logError(QStringLiteral("Viewer : changeImageData: %1 regions of images that are gone were dropped").arg(dropped));
    if (!volumes_->burns.empty())
        platform::logError(QStringLiteral("Viewer : changeImageData: the voxels burned by %1 regions can no longer be reverted")
                               .arg(volumes_->burns.size()));
    // The volume state was derived from the old voxels, so it is discarded, including the records
    // of burned regions counted just above.
    resetVolumes();

    // Read before the view receives the new images, because the range test below needs the
    // position in the old series.
    const long index = imageIndex();
    // The region lists are moved into the object behind roiLists_ instead of replacing that
    // object, so other holders of it, the view among them, see the new lists.
    pixList_ = std::move(pixList);
    fileList_ = std::move(fileList);
    volumeData_ = std::move(volumeData);
    *roiLists_ = std::move(lists);
    if (view_) {
        view_->setPixels(pixList_, roiLists_);
        // A position beyond the new series falls back to the middle: index 80 with 40 new images
        // becomes 20.
        if (index < 0 || index >= getNumberOfImages()) view_->setIndex(getNumberOfImages() / 2);
        if (resetWL) applyWindowLevelPreset(windowLevelPresets().front().name);
        view_->setNeedsDisplay(true);
    }
    updateSlider();
    return true;
}

void ViewerController::resetVolumes() { *volumes_ = VolumeState{}; }

// ---------------------------------------------------------------------------------------------
// Regions

ROIPtr ViewerController::newROI(long type) const {
    // Spacing and origin come from the image on display, or from the first image if the view shows
    // none. Without images the region gets spacing 1 and origin (0, 0), so the result is never
    // null.
    const DCMPix* pix = view_ ? view_->curDCM() : nullptr;
    if (!pix && !pixList_->empty()) pix = pixList_->front().get();
    if (!pix) return std::make_shared<ROI>(type, 1.0, 1.0, QPointF(0.0, 0.0));
    return std::make_shared<ROI>(type, pix->pixelSpacingX(), pix->pixelSpacingY(),
                                 originCorrectedAccordingToOrientation(*pix));
}

MyPointPtr ViewerController::newPoint(float x, float y) const { return MyPoint::point(QPointF(x, y)); }

// Only the regions of the image on display are deselected; selections on other slices stay. A null
// region with deselectingOther set puts all of them to rest and posts nothing.
void ViewerController::selectROI(const ROIPtr& roi, bool deselectingOther) {
    if (view_ && deselectingOther)
        for (const ROIPtr& other : view_->curRoiList())
            if (other && other != roi) other->setROIMode(ROIModeRest);
    if (!roi) return;
    // A region being edited is already selected, and setting the plain selected mode would end its
    // editing.
    if (roi->ROImode() != ROIModeSelectedForEditing) roi->setROIMode(ROIModeSelected);
    needsDisplayUpdate();
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(OsirixROISelectedNotification),
                                                       static_cast<const void*>(roi.get()));
}

// Compares addresses, not names or contents, so a copy of a region is not found. The result is -1
// when no list holds the region.
long ViewerController::sliceOfROI(const ROI* roi) const {
    for (size_t i = 0; i < roiLists_->size(); ++i)
        for (const ROIPtr& r : (*roiLists_)[i])
            if (r.get() == roi) return long(i);
    return -1;
}

void ViewerController::deleteROI(const ROIPtr& roi) {
    if (!roi) return;
    bool removed = false;
    for (ROIList& list : *roiLists_) {
        const auto it = std::find(list.begin(), list.end(), roi);
        if (it == list.end()) continue;
        list.erase(it);
        removed = true;
        break;
    }
    // A region that is in no list causes no redraw and no notification, so a second delete goes
    // unnoticed by observers.
    if (!removed) return;
    // The entry is keyed by the region's address. Left behind, it could be taken for that of a
    // later region allocated at the same place.
    volumes_->volumes.erase(roi.get());
    needsDisplayUpdate();
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(OsirixROIRemovedFromArrayNotification),
                                                       static_cast<const void*>(roi.get()));
}

void ViewerController::roiIntDeleteAllROIsWithSameName(const QString& name) {
    for (ROIList& list : *roiLists_) {
        for (auto it = list.begin(); it != list.end();) {
            if (*it && (*it)->name() == name) {
                // Must come before the erase from the list, which may free the region whose
                // address is the key. The erase then returns the next valid iterator.
                volumes_->volumes.erase(it->get());
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }
    needsDisplayUpdate();
}

// ---------------------------------------------------------------------------------------------
// Saved regions

QString ViewerController::roiArchivePath(long frame) const {
    // An empty path means the series cannot be stored. The first record's unique file name stands
    // for the whole series, so a series that starts with another file uses another archive.
    if (pixList_->empty() || fileList_.empty() || !fileList_.front()) return QString();
    const QString unique = fileList_.front()->uniqueFilename;
    if (unique.isEmpty()) return QString();
    const QString folder = BrowserController::currentBrowser()->documentsDirectory() + QStringLiteral("/ROIs");
    const QString name = frame == 0 ? unique : unique + QStringLiteral("-%1").arg(frame);
    return folder + QLatin1Char('/') + name + QStringLiteral(".rois");
}

// Writes one map per image that has regions, holding the image's unique file name and its regions;
// images without regions are left out. Returns true also when there was nothing to write.
bool ViewerController::saveROI(long frame) {
    if (frame < 0 || frame >= maxMovieIndex()) {
        platform::logError(QStringLiteral("Viewer : saveROI: no movie frame %1").arg(frame));
        return false;
    }
    const QString path = roiArchivePath(frame);
    if (path.isEmpty()) {
        platform::logError(QStringLiteral("Viewer : saveROI: the series has no unique file name"));
        return false;
    }
    QVariantList images;
    for (size_t k = 0; k < roiLists_->size(); ++k) {
        QVariantList rois;
        for (const ROIPtr& roi : (*roiLists_)[k])
            if (roi) rois << platform::recordVariant(roi);
        if (rois.isEmpty()) continue;
        // The record list may be shorter than the region lists, because the constructor accepts
        // differing counts.
        const QString unique = k < fileList_.size() && fileList_[k] ? fileList_[k]->uniqueFilename : QString();
        images << QVariantMap{{QStringLiteral("uniqueFilename"), unique}, {QStringLiteral("rois"), rois}};
    }
    // With no regions and no file there is nothing to do. An existing file is rewritten with an
    // empty list; otherwise regions the user deleted would return at the next loadROI.
    if (images.isEmpty() && !QFileInfo::exists(path)) return true;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        platform::logError(QStringLiteral("Viewer : saveROI: cannot create %1").arg(QFileInfo(path).absolutePath()));
        return false;
    }
    QString error;
    if (!platform::KeyedArchiver::archiveRootObjectToFile(QVariantMap{{QStringLiteral("images"), images}}, path, &error)) {
        platform::logError(QStringLiteral("Viewer : saveROI: cannot write %1: %2").arg(path, error));
        return false;
    }
    return true;
}

// Replaces the regions of all images by the archived ones. The new lists are built aside and moved
// in at the end, so each early return leaves the present regions as they were. A missing file
// gives false without a log entry, since a series may simply have none saved.
bool ViewerController::loadROI(long frame) {
    if (frame < 0 || frame >= maxMovieIndex()) return false;
    const QString path = roiArchivePath(frame);
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    QString error;
    const QVariant root = platform::KeyedUnarchiver::unarchiveObjectFromFile(path, &error);
    if (root.userType() != QMetaType::QVariantMap) {
        platform::logError(QStringLiteral("Viewer : loadROI: %1 is not a regions file%2")
                               .arg(path, error.isEmpty() ? QString() : QStringLiteral(": ") + error));
        return false;
    }
    // The images of each unique file name, in series order.
    QHash<QString, std::vector<size_t>> imagesByName;
    // Bounded by both counts, so each index stored here is valid for pixList_ and for the lists
    // below.
    for (size_t k = 0; k < fileList_.size() && k < pixList_->size(); ++k)
        if (fileList_[k]) imagesByName[fileList_[k]->uniqueFilename].push_back(k);
    QHash<QString, size_t> used;
    std::vector<ROIList> lists(pixList_->size());
    size_t unmatched = 0;
    for (const QVariant& entryValue : root.toMap().value(QStringLiteral("images")).toList()) {
        const QVariantMap entry = entryValue.toMap();
        const QString unique = entry.value(QStringLiteral("uniqueFilename")).toString();
        const std::vector<size_t> candidates = imagesByName.value(unique);
        const size_t occurrence = used.value(unique, 0);
        const QVariantList rois = entry.value(QStringLiteral("rois")).toList();
        if (occurrence >= candidates.size()) {
            unmatched += size_t(rois.size());
            continue;
        }
        used[unique] = occurrence + 1;
        const size_t k = candidates[occurrence];
        for (const QVariant& value : rois) {
            ROIPtr roi = platform::recordCast<ROI>(value);
            if (!roi) continue;
            // The image, the view and the resting mode are set anew for this viewer, so no region
            // starts out selected.
            roi->setPix((*pixList_)[k]);
            roi->setCurView(view_);
            roi->setROIMode(ROIModeRest);
            lists[k].push_back(std::move(roi));
        }
    }
    if (unmatched > 0)
        platform::logError(QStringLiteral("Viewer : loadROI: %1 saved regions belong to images this series does not have").arg(unmatched));
    // Makes room for one list per image before the loop assigns by index.
    roiLists_->resize(pixList_->size());
    for (size_t k = 0; k < lists.size(); ++k) (*roiLists_)[k] = std::move(lists[k]);
    needsDisplayUpdate();
    return true;
}
