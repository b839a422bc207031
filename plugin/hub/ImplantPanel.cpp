// hub::ImplantPanel: the implant information panel of a run and the region window of the implant
// outline.
#include "plugin/hub/ImplantPanel.h"

#include <QMainWindow>
#include <QWidget>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/view2d/ROIWindow.h"
#include "plugin/core/MXConstants.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/implant/MXImplantInfoWindowController.h"

namespace mx::hub {

ImplantPanel::ImplantPanel(MaxillonPluginFilter& filter) : filter_(filter) {}

ImplantPanel::~ImplantPanel() = default;

void ImplantPanel::releasePanel() { implantInfoWindowController_.reset(); }

void ImplantPanel::showImplantInformationPanel() {
    if (!implantInfoWindowController_) implantInfoWindowController_ = MXImplantInfoWindowController::initWIthPlugin(&filter_);
    if (!implantInfoWindowController_->window()->isVisible()) implantInfoWindowController_->toggleVisibility();
    filter_.toolbar().toolBarUpdate();
    implantInfoWindowController_->setSelectedFtspKey(filter_.implantRecords().ftspKey);
}

void ImplantPanel::hideImplantInformationPanel() {
    if (implantInfoWindowController_ && implantInfoWindowController_->window() && implantInfoWindowController_->window()->isVisible())
        implantInfoWindowController_->toggleVisibility();
}

void ImplantPanel::toogleImplantInformationPanel() {
    if (implantInfoWindowController_ && implantInfoWindowController_->window() && implantInfoWindowController_->window()->isVisible())
        hideImplantInformationPanel();
    else
        showImplantInformationPanel();
    filter_.toolbar().toolBarUpdate();
}

void ImplantPanel::implantROIInfo() {
    if (!filter_.cprRecords().transverseView.data()) return;
    for (const ROIPtr& roi : filter_.cprRecords().transverseView.data()->curRoiList()) {
        if (!roi) continue;
        const QString comment = roi->comments();
        if (comment == QLatin1String(MXROICommentImplantTitle) || comment == QLatin1String(MXROICommentImplantContourTitle)) {
            ROIWindow::showForROI(roi, filter_.cprController() ? filter_.cprController()->viewer() : nullptr);
            return;
        }
    }
}

}  // namespace mx::hub
