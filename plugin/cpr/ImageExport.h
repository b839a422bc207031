#pragma once
// The JPEG export of the planning workspace: the panoramic view, the middle transverse section at
// the current position, or the sections along the whole arch curve (optionally only those with a
// section record, or with an implant), written as JPEG files into a folder the user chooses.
//
// ImageExport runs one export: `start` prepares the window (panoramic view, then the middle
// transverse view enlarged) and shows the settings window (ImageExportWindowController, window-
// modal); Export starts the run, Cancel ends it. A series of sections steps the curve's section
// position 0.05 s apart (positions 0.00 to 1.00 in hundredths, counted as whole steps so that 1.00
// is reached), starting once the models' section outlines are complete (MXModelOutlines.h), and
// takes each picture from the view's own rendering (QWidget::grab), never from the
// screen. The run stops at once, without writing, when the workspace closes (`stop`). At the end a
// folder panel asks where to write "<name>-CPRView.jpg" and "<name>-000.jpg" ... (quality 100).
// Which sections are taken, the files' names and the writing are cpr::ImageExportPlan's.
//
// `saveImage(image, fileName)` saves one picture through a save panel (quality 90): the name gets
// the extension ".jpg"; a file that the panel did not confirm is never replaced without asking, and
// a failed write is reported.
//
// The export leaves the workspace as it found it: once its pictures no longer need its own layout
// (right after a series started, after the single section's capture, at Cancel) the panoramic view,
// the middle transverse view and the three MPR views' zoom are as they were before `start`.
//
// The principal class creates one exporter at a time (cpr::ImageExportHolder); the exporter
// releases itself there when it is over. Main thread only.
#include <QImage>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class CPRController;
class CPRStraightenedView;
class CPRTransverseView;
class QWidget;

namespace mx {

class ImageExportWindowController;
class MXPluginHub;

class ImageExport : public std::enable_shared_from_this<ImageExport> {
public:
    explicit ImageExport(MXPluginHub* plugin);
    ~ImageExport();
    ImageExport(const ImageExport&) = delete;
    ImageExport& operator=(const ImageExport&) = delete;

    void start();
    void settingsWindowDidCancel();
    // What the settings window's Export chose: the files' name, what is taken and, for a series of
    // sections, its filter and whether the panoramic view goes with it (the filter and the panoramic
    // view count only for a series).
    enum class Subject { None, CurrentSection, PanoramicView, Sections };
    struct Choice {
        QString name;
        Subject subject = Subject::None;
        bool sectionsWithRecords = false;
        bool sectionsWithImplants = false;
        bool withPanoramicView = false;
    };
    // Takes the choice as the run's settings and starts the run (the settings window is released).
    void exportChoice(const Choice& choice);
    // Ends a run in progress without writing anything (the workspace closes).
    void stop();
    // The first capture of the run (after the models' outlines are complete).
    void startSections();
    void loadTransverseViewImage();
    void saveImages();
    // The view's own rendering at its size.
    static QImage imageCaptureForView(QWidget* view);
    // Saves one picture through a save panel (see the top of this file).
    static void saveImage(const QImage& image, const QString& fileName);

    ImageExportWindowController* settingsWindow() const { return exportSettingsWindow_.get(); }
    const std::vector<QImage>& tvImageArray() const { return tvImageArray_; }
    const QImage& cprViewImage() const { return cprViewImage_; }
    bool isRunning() const { return running_; }
    // The step delay between two captures (seconds).
    static constexpr double kReloadDelay = 0.05;

private:
    void settingsWindowDidClose();
    // The layout and the MPR views' zoom of before `start` (see the top of this file).
    void restoreLayout();
    bool hasRecord(int step) const;
    bool recordHasImplant(int step) const;
    void moveTo(double position);
    void finish();
    void release();

    MXPluginHub* plugin_ = nullptr;
    QPointer<CPRTransverseView> transverseView_;
    QPointer<CPRStraightenedView> cprView_;
    QPointer<CPRController> controller_;
    std::unique_ptr<ImageExportWindowController> exportSettingsWindow_;
    double backupFtsp_ = 0.0;
    int currentStep_ = 0;   // hundredths along the curve
    int maxStep_ = 100;
    double currentPosition_ = 0.0;  // the current-section mode's own position
    std::vector<QImage> tvImageArray_;
    QImage cprViewImage_;
    struct Splash;
    std::unique_ptr<Splash> splashTv_;
    bool isFrameZoomed_ = false;
    // Before `start`: the middle transverse view enlarged or not, the MPR views' scales (0: none).
    bool wasTVFrameZoomed_ = false;
    std::array<float, 3> mprScales_{};
    bool running_ = false;
    bool stopped_ = false;
    bool restoreZoomAfterCapture_ = false;
    // The run's settings (the five export flags and the name), from the settings window's choice.
    QString imageFileName;
    bool shouldExportCurrentCPRView = false;
    bool shouldExportCurrentTransverseView = false;
    bool shouldExportTransverseViews = false;
    bool shouldExportTvWithROIs = false;
    bool shouldExportTvWithImplants = false;
};

}  // namespace mx
