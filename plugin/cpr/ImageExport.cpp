// The JPEG export of the planning workspace (see the header).
#include "plugin/cpr/ImageExport.h"

#include <QFileInfo>
#include <QWidget>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/widgets/WaitRendering.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "plugin/cpr/RunRecords.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/services/MXModelOutlines.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/WorkspaceSplitViews.h"
#include "plugin/cpr/ImageExportHolder.h"
#include "plugin/cpr/ImageExportWindowController.h"
#include "plugin/cpr/logic/ImageExportPlan.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRun.h"

namespace mx {

using cpr::ImageExportPlan;

// Defined here so that the header can do with a forward declaration and need not include the wait
// window.
struct ImageExport::Splash {
    WaitRendering wait;
    explicit Splash(const QString& text) : wait(text) {}
};

namespace {

QString LK(const char* key, const char* english) {
    return MXLocalization::localizedStringForKey(QString::fromLatin1(key), QString::fromLatin1(english));
}

void informational(const QString& text) { platform::Alert::informationalPanel(QStringLiteral("Maxillon"), text); }

// A settings window controller is released from the main queue: it may be in its own button's
// handler when the export goes on.
void releaseLater(std::unique_ptr<ImageExportWindowController> controller) {
    if (!controller) return;
    // The empty block does no work: its copy of the shared pointer holds the controller until the
    // main queue has run and dropped the block.
    std::shared_ptr<ImageExportWindowController> dead(std::move(controller));
    platform::Dispatch::mainAsync([dead] {});
}

}  // namespace

ImageExport::ImageExport(MXPluginHub* plugin) : plugin_(plugin) {
    if (!plugin_) return;
    // The views are looked up once, here. They are kept in QPointers, which turn null when a view
    // is destroyed, so the later steps test them again before use.
    transverseView_ = cpr::RunRecords::of(*plugin_).transverseView.data();
    cprView_ = cpr::RunRecords::panoramicView(*plugin_);
    controller_ = plugin_->cprController();
}

// Must stay in this file: the unique_ptr members need the complete types of Splash and the
// settings window controller, which the header only declares.
ImageExport::~ImageExport() = default;

void ImageExport::start() {
    CPRControllerMXAdd* extensions = controller_ ? CPRControllerMXAdd::forController(controller_) : nullptr;
    if (controller_) {
        // Scales and zoom states have to be read before the layout is changed below, because
        // restoreLayout compares with them. A missing view is stored as 0, which restoreLayout
        // skips.
        const CPRMPRDCMView* views[] = {controller_->mprView1, controller_->mprView2, controller_->mprView3};
        for (size_t i = 0; i < mprScales_.size(); ++i) mprScales_[i] = views[i] ? views[i]->scaleValue() : 0.0f;
    }
    if (extensions) {
        wasTVFrameZoomed_ = extensions->splitViews().isMiddleTransverseViewZoomed();
        isFrameZoomed_ = extensions->splitViews().isCPRViewFrameZoomed();
        // The same call enlarges the panoramic view here and puts it back in restoreLayout, so it
        // is made only when the view is not enlarged yet; otherwise it would shrink it.
        if (!isFrameZoomed_) extensions->splitViews().frameZoomCprView();
        extensions->splitViews().forceTransverseViewFrameZoomed();
    }
    exportSettingsWindow_ = std::make_unique<ImageExportWindowController>(this);
    const ImageExportPlan::Filters filters =
        plugin_ ? ImageExportPlan::availableFilters(MXImplantServices::shared()->sectionRecords(*plugin_)) : ImageExportPlan::Filters{};
    // Both flags must be set before showWindow, which builds the window and reads them to enable
    // the filter rows.
    exportSettingsWindow_->enableExportROIs = filters.records;
    exportSettingsWindow_->enableExportImplantsROIs = filters.implants;
    exportSettingsWindow_->showWindow();
}

// The release comes last because the holder's reference may be the only one left, and the two
// steps before it still use this object's members.
void ImageExport::settingsWindowDidCancel() {
    restoreLayout();
    releaseLater(std::move(exportSettingsWindow_));
    release();
}

void ImageExport::release() {
    // The principal class may drop the last reference: this object lives until the call returns.
    std::shared_ptr<ImageExport> self = weak_from_this().lock();
    // The holder is emptied only while this exporter's hub is still the current plug-in.
    if (plugin_ && MXPluginHub::plugin() == plugin_) cpr::ImageExportHolder::release();
    // Posting the reference puts the destruction off to a later turn of the main queue, so callers
    // further up the stack, such as settingsWindowDidClose, can go on using the object after
    // release has returned.
    if (self) platform::Dispatch::mainAsync([self] {});
}

// Translates the choice into the five flags. Sections with the panoramic view sets both the series
// and the panoramic flag; PanoramicView alone sets just the latter and ignores the filters. With
// Subject::None no flag is set, and the run ends in the message that there is no image to save.
void ImageExport::exportChoice(const Choice& choice) {
    const bool series = choice.subject == Subject::Sections;
    imageFileName = choice.name;
    shouldExportCurrentTransverseView = choice.subject == Subject::CurrentSection;
    shouldExportCurrentCPRView = choice.subject == Subject::PanoramicView || (series && choice.withPanoramicView);
    shouldExportTransverseViews = series;
    shouldExportTvWithROIs = series && choice.sectionsWithRecords;
    shouldExportTvWithImplants = series && choice.sectionsWithImplants;
    settingsWindowDidClose();
}

void ImageExport::settingsWindowDidClose() {
    releaseLater(std::move(exportSettingsWindow_));
    CPRCurvedPath* curve = cprView_ ? cprView_->curvedPath() : nullptr;
    // Kept before a series moves the section position along the curve; finish goes back to it.
    backupFtsp_ = curve ? double(curve->transverseSectionPosition()) : 0.0;
    tvImageArray_.clear();
    // Taken first, while the panoramic view is still enlarged and before the series changes the
    // section position shown in it.
    if (shouldExportCurrentCPRView && cprView_) cprViewImage_ = imageCaptureForView(cprView_);
    running_ = true;
    if (shouldExportTransverseViews || shouldExportCurrentTransverseView) {
        splashTv_ = std::make_unique<Splash>(LK("SPLASH_TV_EXPORT", "Transverse Views rendering..."));
        splashTv_->wait.showWindow(controller_ ? controller_->window() : nullptr);
        if (transverseView_) transverseView_->update();
        // The sections show the models' outlines from the background builds: the pictures are
        // taken once every build has ended, so that each section shows its outline.
        std::weak_ptr<ImageExport> weak = weak_from_this();
        // Tells whether whenReady called back at once or will do so later. It is shared because
        // the callback may run after this function has returned and its locals are gone.
        auto startedNow = std::make_shared<bool>(false);
        services::ModelOutlines::whenReady([weak, startedNow] {
            *startedNow = true;
            // Held weakly, so that waiting for the builds does not keep a finished or stopped
            // exporter alive.
            if (auto self = weak.lock()) self->startSections();
        });
        // A single section taken later: the panoramic view's zoom comes back after it, as when it
        // is taken at once.
        if (!*startedNow && shouldExportCurrentTransverseView) {
            // The layout must stay enlarged until the picture is taken, so this path leaves
            // without restoring it and startSections does that after the capture. A series does
            // not wait: its layout goes back right below.
            restoreZoomAfterCapture_ = true;
            return;
        }
    } else {
        saveImages();
    }
    restoreLayout();
}

void ImageExport::restoreLayout() {
    CPRControllerMXAdd* extensions = controller_ ? CPRControllerMXAdd::forController(controller_) : nullptr;
    // After a stop the workspace is closing, so its views are left as they are.
    if (!extensions || stopped_) return;
    cpr::SplitViews& split = extensions->splitViews();
    // The panoramic view enlarged by the export goes back (the layout of before comes with it); one
    // enlarged before keeps its size, and the transverse view the export enlarged beside it goes back.
    if (!isFrameZoomed_)
        split.frameZoomCprView();
    else if (!wasTVFrameZoomed_ && split.isMiddleTransverseViewZoomed())
        split.frameZoomMiddleTransverseView();
    // A last comparison after the switches above: the state is set only if it still differs from
    // the one found at the start.
    if (split.isMiddleTransverseViewZoomed() != wasTVFrameZoomed_) split.setTVFrameZoomed(wasTVFrameZoomed_);
    // The layout's return gives the MPR views its standard zoom: the user's comes back.
    CPRMPRDCMView* views[] = {controller_->mprView1, controller_->mprView2, controller_->mprView3};
    for (size_t i = 0; i < mprScales_.size(); ++i)
        if (views[i] && mprScales_[i] > 0.0f && views[i]->scaleValue() != mprScales_[i]) views[i]->setScaleValue(mprScales_[i]);
}

// Starts either kind of run. A single section is captured at once where the curve stands; a series
// goes to step 0 and leaves the first capture to a timer, so that the views can redraw first.
void ImageExport::startSections() {
    if (stopped_) return;
    if (shouldExportCurrentTransverseView) {
        currentPosition_ = backupFtsp_;
        currentStep_ = maxStep_ = -1;  // one capture at the current position
        loadTransverseViewImage();
        // With maxStep_ at -1 this captures and finishes before it returns, so the layout can go
        // back directly afterwards.
        if (restoreZoomAfterCapture_) {
            restoreZoomAfterCapture_ = false;
            restoreLayout();
        }
        return;
    }
    currentStep_ = 0;
    maxStep_ = ImageExportPlan::kLastStep;
    moveTo(ImageExportPlan::position(0));
    std::weak_ptr<ImageExport> weak = weak_from_this();
    platform::Dispatch::after(kReloadDelay, [weak] {
        if (auto self = weak.lock()) self->loadTransverseViewImage();
    });
}

void ImageExport::stop() {
    if (stopped_) return;
    // Set before anything is torn down: a capture still waiting on its timer, restoreLayout and
    // saveImages all return when they see it. It also makes a second stop harmless.
    stopped_ = true;
    running_ = false;
    if (splashTv_) splashTv_->wait.close();
    splashTv_.reset();
    releaseLater(std::move(exportSettingsWindow_));
    platform::log(QStringLiteral("Image Export - stopped: the workspace closed"));
    release();
}

bool ImageExport::hasRecord(int step) const {
    // Steps are whole hundredths, while records are keyed by position: step 37 becomes 0.37, and
    // the hub turns that into the key.
    return plugin_ && MXImplantServices::shared()->sectionRecords(*plugin_).contains(MXPluginHub::ftspKeyWithFtsp(float(step) / 100.0f));
}

bool ImageExport::recordHasImplant(int step) const {
    if (!plugin_) return false;
    const TransverseViewDataPtr record = MXImplantServices::shared()->sectionRecords(*plugin_).value(MXPluginHub::ftspKeyWithFtsp(float(step) / 100.0f));
    // A step without a record counts as one without an implant.
    return record && record->containsImplant();
}

// Puts the section at a position along the curve and runs the controller's will/did edit pair, as
// an edit by hand would. QWidget::update only schedules a repaint, which is why the series waits
// kReloadDelay before it grabs the picture.
void ImageExport::moveTo(double position) {
    CPRCurvedPath* curve = cprView_ ? cprView_->curvedPath() : nullptr;
    if (!curve || !controller_) return;
    curve->setTransverseSectionPosition(float(position));
    controller_->CPRViewWillEditCurvedPath(cprView_);
    controller_->CPRViewDidEditCurvedPath(cprView_);
    if (transverseView_) transverseView_->update();
    cprView_->update();
}

// One turn of the series: capture the present step if the filter takes it, find the next one, move
// there and come back through the timer. Between turns the event loop runs, so the workspace may
// have closed meanwhile; that is why everything is tested again on each entry.
void ImageExport::loadTransverseViewImage() {
    // A closed workspace ends the run: no view of it is used any more.
    if (stopped_) return;
    if (!transverseView_ || !cprView_ || !controller_ || !MXRun::isOn()) {
        stop();
        return;
    }
    const bool single = maxStep_ < 0;
    const ImageExportPlan::Filter filter{shouldExportTvWithROIs, shouldExportTvWithImplants};
    const ImageExportPlan::Sections sections{[this](int step) { return hasRecord(step); },
                                             [this](int step) { return recordHasImplant(step); }};
    // The filter is asked here too because step 0 is where each series starts, whether or not it
    // has a record.
    if (ImageExportPlan::takes(currentStep_, single, filter, sections)) tvImageArray_.push_back(imageCaptureForView(transverseView_));
    if (single) {
        finish();
        return;
    }
    currentStep_ = ImageExportPlan::nextStep(currentStep_, filter, sections);
    // The last step itself is still captured, since only a step beyond maxStep_ ends the series.
    if (currentStep_ > maxStep_) {
        finish();
        return;
    }
    moveTo(ImageExportPlan::position(currentStep_));
    std::weak_ptr<ImageExport> weak = weak_from_this();
    platform::Dispatch::after(kReloadDelay, [weak] {
        if (auto self = weak.lock()) self->loadTransverseViewImage();
    });
}

void ImageExport::finish() {
    // Only a series has moved the curve; a single capture has maxStep_ at -1 and leaves it alone.
    if (maxStep_ >= 0) moveTo(backupFtsp_);
    if (splashTv_) splashTv_->wait.close();
    splashTv_.reset();
    saveImages();
}

QImage ImageExport::imageCaptureForView(QWidget* view) {
    // A missing view gives a null image, which saveImages counts as no panoramic picture.
    if (!view) return QImage();
    return view->grab().toImage();
}

void ImageExport::saveImages() {
    running_ = false;
    if (stopped_) return;
    if (cprViewImage_.isNull() && tvImageArray_.empty()) {
        informational(QStringLiteral("No image to save!"));
        release();
        return;
    }
    platform::FilePanelOptions options;
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.allowsMultipleSelection = false;
    options.canCreateDirectories = true;
    options.title = LK("SELECT_A_FOLDER", "Select a folder");
    options.prompt = LK("EXPORT", "Export");
    // The panel's callback owns a reference of its own, so the pictures survive the release at the
    // end of this function until the files are written or the panel is cancelled.
    std::shared_ptr<ImageExport> self = shared_from_this();
    platform::FilePanel::beginOpenPanel(options, [self](const platform::PanelResult& result) {
        if (!result.ok || result.path().isEmpty()) return;
        // The settings window refuses a name that sanitises to nothing (the files would land beside
        // the chosen folder).
        const QString folder = result.path();
        // Each write stands to the left of && ok, so it is carried out even after an earlier one
        // failed; one failure is enough for the failure message at the end.
        bool ok = true;
        if (!self->cprViewImage_.isNull())
            ok = ImageExportPlan::writeJpeg(self->cprViewImage_, ImageExportPlan::panoramicFile(folder, self->imageFileName)) && ok;
        if (!self->tvImageArray_.empty()) {
            WaitRendering wait(LK("SAVE_TV_IMAGES", "Save transverse Views images"));
            wait.showWindow();
            for (size_t i = 0; i < self->tvImageArray_.size(); ++i)
                ok = ImageExportPlan::writeJpeg(self->tvImageArray_[i], ImageExportPlan::sectionFile(folder, self->imageFileName, i)) && ok;
            wait.close();
        }
        if (ok) {
            informational(LK("JPEG_EXPORT_SUCCESS", "Export successful."));
        } else {
            platform::log(QStringLiteral("Image Export - Write file error"));
            informational(LK("JPEG_EXPORT_FAILURE", "Export failure."));
        }
    });
    release();
}

void ImageExport::saveImage(const QImage& image, const QString& fileName) {
    platform::FilePanelOptions options;
    options.nameFieldValue = fileName;
    const platform::PanelResult result = platform::FilePanel::runSavePanel(options);
    if (!result.ok || result.path().isEmpty()) return;
    const QString chosen = result.path();
    // The written path can differ from the confirmed one: for a chosen "scan" the panel asked
    // about "scan", while the picture goes to "scan.jpg", which may exist already.
    const QString path = ImageExportPlan::jpegPath(chosen);
    // The panel confirmed replacing the chosen file only: another existing file is asked for.
    if (path != chosen && QFileInfo::exists(path)) {
        platform::AlertSpec spec;
        spec.messageText = QStringLiteral("Maxillon");
        spec.informativeText = LK("JPEG_EXPORT_REPLACE", "\"%@\" already exists. Do you want to replace it?")
                                   .replace(QStringLiteral("%@"), QFileInfo(path).fileName());
        spec.buttons = QStringList{LK("REPLACE", "Replace"), LK("CANCEL", "Cancel")};
        // Anything but the Replace button, closing the alert included, leaves the existing file
        // untouched.
        if (platform::Alert::runModal(spec).response != platform::AlertFirstButton) return;
    }
    if (!ImageExportPlan::writeJpeg(image, path, 90)) {
        platform::log(QStringLiteral("Image Export - Write file error"));
        informational(LK("JPEG_EXPORT_FAILURE", "Export failure."));
    }
}

}  // namespace mx
