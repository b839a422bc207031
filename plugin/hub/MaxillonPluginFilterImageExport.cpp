// The principal class's side of the JPEG export: forwards to cpr::ImageExportHolder.
#include <memory>

#include "plugin/cpr/ImageExportHolder.h"
#include "plugin/hub/MaxillonPluginFilter.h"

namespace mx {

void MaxillonPluginFilter::launchImageExportWindow() { cpr::ImageExportHolder::launch(*this); }
void MaxillonPluginFilter::_stopImageExport() { cpr::ImageExportHolder::stop(); }
std::shared_ptr<ImageExport> MaxillonPluginFilter::imageExport() const { return cpr::ImageExportHolder::current(); }

}  // namespace mx
