// The principal class's side of the JPEG export: one exporter at a time, released when it says so,
// stopped when the workspace closes.
#include <memory>

#include "platform/QtLog.h"
#include "plugin/cpr/ImageExport.h"
#include "plugin/hub/MaxillonPluginFilter.h"

namespace mx {

namespace {
std::shared_ptr<ImageExport> gImageExport;
}

void MaxillonPluginFilter::launchImageExportWindow() {
    if (gImageExport) {
        platform::logError(QStringLiteral("Error : Image Export not nil"));
        return;
    }
    if (!isPluginON() || !cprController_) return;
    gImageExport = std::make_shared<ImageExport>(this);
    gImageExport->start();
}

void MaxillonPluginFilter::imageExportShouldRelease() { gImageExport.reset(); }

void MaxillonPluginFilter::_stopImageExport() {
    if (std::shared_ptr<ImageExport> running = gImageExport) running->stop();
    gImageExport.reset();
}

std::shared_ptr<ImageExport> MaxillonPluginFilter::imageExport() const { return gImageExport; }

}  // namespace mx
