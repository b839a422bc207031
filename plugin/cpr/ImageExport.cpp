// The JPEG export of the planning workspace (see the header).
#include "plugin/cpr/ImageExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QWidget>

#include <cmath>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRCurvedPath.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/widgets/WaitRendering.h"
#include "platform/Alerts.h"
#include "platform/AtomicFile.h"
#include "platform/Dispatch.h"
#include "plugin/services/MXModelOutlines.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/ImageExportHolder.h"
#include "plugin/cpr/ImageExportWindowController.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXPluginHub.h"

namespace mx {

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
    std::shared_ptr<ImageExportWindowController> dead(std::move(controller));
    platform::Dispatch::mainAsync([dead] {});
}

}  // namespace

ImageExport::ImageExport(MXPluginHub* plugin) : plugin_(plugin) {
    if (!plugin_) return;
    transverseView_ = plugin_->transverseView();
    cprView_ = plugin_->panoramicView();
    controller_ = plugin_->cprController();
}

ImageExport::~ImageExport() = default;

void ImageExport::start() {
    CPRControllerMXAdd* extensions = controller_ ? CPRControllerMXAdd::forController(controller_) : nullptr;
    if (extensions) {
        isFrameZoomed_ = extensions->isCPRViewFrameZoomed();
        if (!isFrameZoomed_) extensions->frameZoomCprView();
        extensions->forceTransverseViewFrameZoomed();
    }
    exportSettingsWindow_ = std::make_unique<ImageExportWindowController>(this);
    const TransverseViewDataDic* records = plugin_ ? &plugin_->transverseViewDataDic() : nullptr;
    if (!records || records->isEmpty()) {
        exportSettingsWindow_->enableExportROIs = false;
        exportSettingsWindow_->enableExportImplantsROIs = false;
    } else {
        bool implant = false;
        for (const TransverseViewDataPtr& record : *records)
            if (record && record->containsImplant()) {
                implant = true;
                break;
            }
        exportSettingsWindow_->enableExportImplantsROIs = implant;
    }
    exportSettingsWindow_->showWindow();
}

void ImageExport::settingsWindowDidCancel() {
    CPRControllerMXAdd* extensions = controller_ ? CPRControllerMXAdd::forController(controller_) : nullptr;
    if (!isFrameZoomed_ && extensions) extensions->frameZoomCprView();
    releaseLater(std::move(exportSettingsWindow_));
    release();
}

void ImageExport::release() {
    // The principal class may drop the last reference: this object lives until the call returns.
    std::shared_ptr<ImageExport> self = weak_from_this().lock();
    if (plugin_ && MXPluginHub::plugin() == plugin_) cpr::ImageExportHolder::release();
    if (self) platform::Dispatch::mainAsync([self] {});
}

void ImageExport::settingsWindowDidClose() {
    releaseLater(std::move(exportSettingsWindow_));
    CPRCurvedPath* curve = cprView_ ? cprView_->curvedPath() : nullptr;
    backupFtsp_ = curve ? double(curve->transverseSectionPosition()) : 0.0;
    tvImageArray_.clear();
    if (shouldExportCurrentCPRView && cprView_) cprViewImage_ = imageCaptureForView(cprView_);
    running_ = true;
    if (shouldExportTransverseViews || shouldExportCurrentTransverseView) {
        splashTv_ = std::make_unique<Splash>(LK("SPLASH_TV_EXPORT", "Transverse Views rendering..."));
        splashTv_->wait.showWindow(controller_ ? controller_->window() : nullptr);
        if (transverseView_) transverseView_->update();
        // The sections show the models' outlines from the background builds: the pictures are
        // taken once every build has ended, so that each section shows its outline.
        std::weak_ptr<ImageExport> weak = weak_from_this();
        auto startedNow = std::make_shared<bool>(false);
        services::ModelOutlines::whenReady([weak, startedNow] {
            *startedNow = true;
            if (auto self = weak.lock()) self->startSections();
        });
        // A single section taken later: the panoramic view's zoom comes back after it, as when it
        // is taken at once.
        if (!*startedNow && shouldExportCurrentTransverseView) {
            restoreZoomAfterCapture_ = true;
            return;
        }
    } else {
        saveImages();
    }
    restorePanoramicZoom();
}

void ImageExport::restorePanoramicZoom() {
    CPRControllerMXAdd* extensions = controller_ ? CPRControllerMXAdd::forController(controller_) : nullptr;
    if (!isFrameZoomed_ && extensions && !stopped_) extensions->frameZoomCprView();
}

void ImageExport::startSections() {
    if (stopped_) return;
    if (shouldExportCurrentTransverseView) {
        currentPosition_ = backupFtsp_;
        currentStep_ = maxStep_ = -1;  // one capture at the current position
        _loadTransverseViewImage();
        if (restoreZoomAfterCapture_) {
            restoreZoomAfterCapture_ = false;
            restorePanoramicZoom();
        }
        return;
    }
    currentStep_ = 0;
    maxStep_ = 100;
    moveTo(0.0);
    std::weak_ptr<ImageExport> weak = weak_from_this();
    platform::Dispatch::after(kReloadDelay, [weak] {
        if (auto self = weak.lock()) self->_loadTransverseViewImage();
    });
}

void ImageExport::stop() {
    if (stopped_) return;
    stopped_ = true;
    running_ = false;
    if (splashTv_) splashTv_->wait.close();
    splashTv_.reset();
    releaseLater(std::move(exportSettingsWindow_));
    platform::log(QStringLiteral("Image Export - stopped: the workspace closed"));
    release();
}

bool ImageExport::hasRecord(int step) const {
    return plugin_ && plugin_->transverseViewDataDic().contains(MXPluginHub::ftspKeyWithFtsp(float(step) / 100.0f));
}

bool ImageExport::recordHasImplant(int step) const {
    if (!plugin_) return false;
    const TransverseViewDataPtr record = plugin_->transverseViewDataDic().value(MXPluginHub::ftspKeyWithFtsp(float(step) / 100.0f));
    return record && record->containsImplant();
}

void ImageExport::moveTo(double position) {
    CPRCurvedPath* curve = cprView_ ? cprView_->curvedPath() : nullptr;
    if (!curve || !controller_) return;
    curve->setTransverseSectionPosition(float(position));
    controller_->CPRViewWillEditCurvedPath(cprView_);
    controller_->CPRViewDidEditCurvedPath(cprView_);
    if (transverseView_) transverseView_->update();
    cprView_->update();
}

void ImageExport::_loadTransverseViewImage() {
    // A closed workspace ends the run: no view of it is used any more.
    if (stopped_) return;
    if (!transverseView_ || !cprView_ || !controller_ || !MXPluginHub::isPluginON()) {
        stop();
        return;
    }
    const bool single = maxStep_ < 0;
    const bool filtered = shouldExportTvWithROIs || shouldExportTvWithImplants;
    bool capture = true;
    if (!single && filtered && (!hasRecord(currentStep_) || (shouldExportTvWithImplants && !recordHasImplant(currentStep_))))
        capture = false;
    if (capture) tvImageArray_.push_back(imageCaptureForView(transverseView_));
    if (single) {
        finish();
        return;
    }
    ++currentStep_;
    if (currentStep_ > maxStep_) {
        finish();
        return;
    }
    if (filtered)
        while (currentStep_ < 98 && !hasRecord(currentStep_)) ++currentStep_;
    moveTo(double(currentStep_) / 100.0);
    std::weak_ptr<ImageExport> weak = weak_from_this();
    platform::Dispatch::after(kReloadDelay, [weak] {
        if (auto self = weak.lock()) self->_loadTransverseViewImage();
    });
}

void ImageExport::finish() {
    if (maxStep_ >= 0) moveTo(backupFtsp_);
    if (splashTv_) splashTv_->wait.close();
    splashTv_.reset();
    saveImages();
}

QString ImageExport::sanitizeFileNameString(const QString& name) {
    QString out;
    for (const QChar c : name)
        if (!QStringLiteral("/\\?%*|\"<>").contains(c)) out.append(c);
    out.replace(QLatin1Char('.'), QLatin1Char('-'));
    return out;
}

QImage ImageExport::imageCaptureForView(QWidget* view) {
    if (!view) return QImage();
    return view->grab().toImage();
}

bool ImageExport::saveImageToFile(const QImage& image, const QString& path, int quality) {
    if (image.isNull()) return false;
    // Through a temporary file that replaces an older image only once it is complete.
    const auto write = [&image, quality](const QStringList& temporary, QString* why) {
        QFile file(temporary.first());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *why = file.errorString();
            return false;
        }
        QImageWriter writer(&file, "jpg");
        writer.setQuality(quality);
        if (!writer.write(image)) {
            *why = writer.errorString();
            return false;
        }
        // The file's last buffer, whose failure the image writer does not see.
        if (!file.flush()) {
            *why = file.errorString();
            return false;
        }
        return true;
    };
    QString why;
    if (!platform::writeFilesThroughTemporaryFolder({path}, write, &why)) {
        platform::logError(QStringLiteral("Image Export - %1: %2").arg(path, why));
        return false;
    }
    return true;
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
    std::shared_ptr<ImageExport> self = shared_from_this();
    platform::FilePanel::beginOpenPanel(options, [self](const platform::PanelResult& result) {
        if (!result.ok || result.path().isEmpty()) return;
        // The settings window refuses a name that sanitises to nothing (the files would land beside
        // the chosen folder).
        const QString base = QDir(result.path()).filePath(sanitizeFileNameString(self->imageFileName));
        bool ok = true;
        if (!self->cprViewImage_.isNull()) ok = saveImageToFile(self->cprViewImage_, base + QStringLiteral("-CPRView.jpg")) && ok;
        if (!self->tvImageArray_.empty()) {
            WaitRendering wait(LK("SAVE_TV_IMAGES", "Save transverse Views images"));
            wait.showWindow();
            for (size_t i = 0; i < self->tvImageArray_.size(); ++i)
                ok = saveImageToFile(self->tvImageArray_[i], base + QStringLiteral("-%1.jpg").arg(qulonglong(i), 3, 10, QLatin1Char('0'))) && ok;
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
    const QString suffix = QFileInfo(chosen).suffix();
    QString path = chosen;
    if (suffix.isEmpty())
        path = chosen + QStringLiteral(".jpg");
    else if (suffix != QLatin1String("jpg"))
        path = chosen.left(chosen.size() - suffix.size() - 1) + QStringLiteral(".jpg");
    // The panel confirmed replacing the chosen file only: another existing file is asked for.
    if (path != chosen && QFileInfo::exists(path)) {
        platform::AlertSpec spec;
        spec.messageText = QStringLiteral("Maxillon");
        spec.informativeText = LK("JPEG_EXPORT_REPLACE", "\"%@\" already exists. Do you want to replace it?")
                                   .replace(QStringLiteral("%@"), QFileInfo(path).fileName());
        spec.buttons = QStringList{LK("REPLACE", "Replace"), LK("CANCEL", "Cancel")};
        if (platform::Alert::runModal(spec).response != platform::AlertFirstButton) return;
    }
    if (!saveImageToFile(image, path, 90)) {
        platform::log(QStringLiteral("Image Export - Write file error"));
        informational(LK("JPEG_EXPORT_FAILURE", "Export failure."));
    }
}

}  // namespace mx
