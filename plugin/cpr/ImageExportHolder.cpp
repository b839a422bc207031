/*
 * Keeps the process's exporter in one static shared pointer, which doubles as the mark that an
 * export is running.
 */
#include "plugin/cpr/ImageExportHolder.h"

#include "platform/QtLog.h"
#include "plugin/cpr/ImageExport.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRun.h"

namespace mx::cpr {

namespace {

std::shared_ptr<ImageExport>& running() {
    static std::shared_ptr<ImageExport> exporter;
    return exporter;
}

}  // namespace

void ImageExportHolder::launch(MXPluginHub& hub) {
    if (running()) {
        platform::logError(QStringLiteral("Error : Image Export not nil"));
        return;
    }
    if (!MXRun::isOn() || !hub.cprController()) return;
    running() = std::make_shared<ImageExport>(&hub);
    running()->start();
}

void ImageExportHolder::release() { running().reset(); }

void ImageExportHolder::stop() {
    // The local copy keeps the exporter alive while its own stop calls back into release and
    // empties the slot; the reset below covers the cases where it did not.
    if (std::shared_ptr<ImageExport> exporter = running()) exporter->stop();
    running().reset();
}

std::shared_ptr<ImageExport> ImageExportHolder::current() { return running(); }

}  // namespace mx::cpr
