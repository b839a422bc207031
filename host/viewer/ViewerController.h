#pragma once
// The host's 2D viewer: a window that shows one series image by image (DCMView) with a slice
// slider, window/level presets, a toolbar of the view's tools and a "Plugins" menu, and the
// viewer's data: the slice list (pixList), the file records parallel to it (fileList), the pixel
// block of the whole series, and one region list per image (roiList).
// The views, region windows and the curved-reformation and 3D windows opened from the viewer know
// it as their Viewer2D (host/records/Viewer2D.h).
//
// A viewer made with the default constructor is bare: no window, no images. It still makes
// regions and points (newROI, newPoint) with 1 mm spacings and origin (0, 0), and every other
// member answers "nothing" (no images, no regions, no window) without harm.
//
// Regions of a series are kept beside the database: saveROI writes the regions of a movie frame
// into the keyed archive "ROIs/<unique file name of the first image>.rois" in the database's
// documents folder (only when there are regions or the file exists already, so that removed
// regions stay removed); a viewer made from a series reads it back (loadROI) before it shows.
// Images are matched by their unique file name (the n-th image of a name gets the n-th stored
// entry of that name), so the regions follow the images when the series is read in another order
// or rebuilt with repeated images. A damaged or foreign file is reported and skipped. The window
// saves its regions when it is closed.
//
// Region volumes and burning:
// - roiVolume builds the volume of the selected region of the current image together with every
//   region OF THE SAME NAME on the other images: the pixels the regions cover on the images that
//   hold them, and on the images between two such images the pixels inside an outline
//   interpolated between the two (each image's regions taken as one outline, their convex hull
//   when there are several). The volume is kept for the selected region. A region without a name
//   makes a volume of itself alone.
// - roiSetPixels with revert false sets every voxel of the region's volume (without a volume: of
//   the pixels the region covers on its image) whose value lies in [min, max] to the new value, and
//   remembers the values it replaced, per region. With revert true it puts back exactly what that
//   region's burns replaced, in whatever order regions are reverted: where another region burned
//   the same voxel later, the voxel keeps the later burn and that region's revert will restore the
//   original value. Backups survive the removal of the region from the lists; they are dropped
//   with the series (changeImageData).
//
// Main thread only.
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

#include "host/dicom/DicomImageFile.h"
#include "host/dicom/DicomSeriesReader.h"
#include "host/imaging/DCMPix.h"
#include "host/records/MyPoint.h"
#include "host/records/ROI.h"
#include "host/records/Viewer2D.h"

class CPRController;
class SRController;
class DCMView;
class QMainWindow;
class QWidget;

class ViewerController : public Viewer2D {
    Q_OBJECT

public:
    using FileList = std::vector<std::shared_ptr<DicomImageFile>>;

    struct WindowLevelPreset {
        QString name;
        float wl = 0;  // level
        float ww = 0;  // width; 0 means the full range of the current image
    };

    // A bare viewer: no window, no images.
    ViewerController();
    // A viewer on a loaded series: its window is built (not shown), the saved regions are read and
    // the middle image is shown with the first window-level preset.
    explicit ViewerController(DicomSeries series, QObject* parent = nullptr);
    ~ViewerController() override;
    ViewerController(const ViewerController&) = delete;
    ViewerController& operator=(const ViewerController&) = delete;

    // The viewer whose window is shown and was activated last (a viewer's window counts as
    // activated when it becomes the active window or is shown with showWindow); null when no
    // viewer window is shown.
    static ViewerController* frontMostDisplayed2DViewer();
    // Registers the host preferences the viewers and plug-ins read ("syncZoomLevelMPR", YES).
    // Called by every viewer; idempotent.
    static void registerHostDefaults();
    // The window-level presets offered by the window, the first being the default.
    static const std::vector<WindowLevelPreset>& windowLevelPresets();

    // ---- Window ----
    // The viewer's window (null for a bare viewer).
    QMainWindow* window() const;
    // Shows the window, raises it and makes it the front-most viewer.
    void showWindow(QObject* sender = nullptr);
    // Places another viewer's window (the curved-reformation or 3D window, or a widget in it)
    // over this viewer's window: same screen, same frame.
    void place3DViewerWindow(QWidget* window);
    // Shows the host's gantry-tilt warning when the slices are stacked off their normal by more
    // than 0.5 degrees (a tilted acquisition, which distorts 3D views and measurements).
    void displayWarningIfGantryTitled();
    // A new curved-reformation window on this series (built, not shown; owned by this viewer). It
    // starts with a copy of the curve of the viewer's most recent curved-reformation window that
    // has one. Null, with a log line, for a viewer without images.
    CPRController* openCPRViewer();
    // A new 3D surface window on this series (surfaces rendered, window hidden: the caller shows
    // it), placed over this viewer's window; it belongs to this viewer. Null without images.
    SRController* openSRViewer();
    // The image view (null for a bare viewer).
    DCMView* imageView() const override;

    // ---- Series ----
    std::shared_ptr<DCMPixList> pixList() const override { return pixList_; }
    std::shared_ptr<DCMPixList> pixList(long frame) const;
    const FileList& fileList() const { return fileList_; }
    // The file records of movie frame `frame` (this viewer has one frame, 0; other frames have none).
    const FileList& fileList(long frame) const;
    std::shared_ptr<PixelData> volumeData() const { return volumeData_; }
    // One region list per image, parallel to pixList (mutable: callers add and remove regions).
    std::vector<ROIList>& roiList() override { return *roiLists_; }
    // Number of movie frames: 1 with images, 0 for a bare viewer.
    long maxMovieIndex() const;
    long getNumberOfImages() const override;
    long imageIndex() const;
    void setImageIndex(long index) override;
    // Replaces the series: slices, file records (parallel to the slices) and the pixel block they
    // use; the viewer keeps them from now on. Region lists follow their images (by file record:
    // the first new image of a record takes the regions of the old image of that record; images
    // without one start empty). Region volumes and burn backups of the old series are dropped.
    // With `resetWL` the default window level is applied; the view shows the same index when it
    // still exists, else the middle image. Refused (false, logged, nothing changes) when the file
    // records are not parallel to the slices.
    bool changeImageData(std::shared_ptr<DCMPixList> pixList, FileList fileList, std::shared_ptr<PixelData> volumeData,
                         bool resetWL);
    // Redraws the view (after the pixels or regions changed).
    void needsDisplayUpdate() override;
    void applyWindowLevelPreset(const QString& name);

    // ---- Regions ----
    // A new region of `type` with the current image's pixel spacings and origin (1 mm and (0, 0)
    // without images); not added to any list and without an image.
    ROIPtr newROI(long type) const;
    // A new point at (x, y).
    MyPointPtr newPoint(float x, float y) const;
    // Selects the region (mode 2; a region in mode 3 stays in 3) on the current image, with
    // `deselectingOther` setting the other regions of the image to mode 0, and posts
    // OsirixROISelectedNotification.
    void selectROI(const ROIPtr& roi, bool deselectingOther) override;
    // The host's delete command: removes the region from its image and posts
    // OsirixROIRemovedFromArrayNotification (object: the region).
    void deleteROI(const ROIPtr& roi);
    // Removes every region named `name` from every image; posts nothing.
    void roiIntDeleteAllROIsWithSameName(const QString& name) override;
    // Builds the volume of the selected region (see the top of this file) and answers it in cm3
    // (0 when no region is selected). With `senderTag` 1 the interpolated outlines are also added
    // to the images between (closed polygons of the same name and colour), so the viewer shows the
    // volume's outline on every image it crosses.
    double roiVolume(long senderTag) override;
    // Burns (revert false) or reverts (revert true) the region's voxels (see the top of this
    // file). `scope` must be 0 (this region) and `outside` false (the voxels inside); the single
    // movie frame makes `allMovieFrames` change nothing. False (with a log line) when nothing
    // could be done: another scope, outside, a region of no image of this viewer, nothing to
    // revert.
    bool roiSetPixels(const ROIPtr& roi, long scope, bool allMovieFrames, bool outside, float minValue, float maxValue,
                      float newValue, bool revert) override;
    // Writes the regions of movie frame `frame` (see the top of this file); false (logged) when the
    // frame does not exist, the series has no unique file name or the file cannot be written.
    bool saveROI(long frame);
    // Replaces the regions of frame `frame` by the saved ones; false when none could be read.
    bool loadROI(long frame);
    // The regions file of frame `frame` (empty without images or unique file name).
    QString roiArchivePath(long frame) const;

signals:
    // The window is closing (after its regions were saved).
    void windowWillClose();

private:
    struct VolumeState;
    friend class ViewerWindow;

    void buildWindow();
    void activated();
    void windowClosing();
    void updateSlider();
    void rebuildPluginsMenu();
    long sliceOfROI(const ROI* roi) const;
    void resetVolumes();

    std::shared_ptr<DCMPixList> pixList_ = std::make_shared<DCMPixList>();
    FileList fileList_;
    std::shared_ptr<PixelData> volumeData_;
    std::shared_ptr<std::vector<ROIList>> roiLists_ = std::make_shared<std::vector<ROIList>>();
    std::unique_ptr<VolumeState> volumes_;
    QPointer<QMainWindow> window_;
    DCMView* view_ = nullptr;  // child of the window
    quint64 activation_ = 0;
};
