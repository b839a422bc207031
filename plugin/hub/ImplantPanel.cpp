// hub::ImplantPanel: the entries of the implant feature's information panel and the region window of
// the implant outline.
#include "plugin/hub/ImplantPanel.h"

#include <QMainWindow>
#include <QWidget>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/view2d/ROIWindow.h"
#include "plugin/core/MXConstants.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/implant/ImplantInfoWindow.h"

namespace mx::hub {

ImplantPanel::ImplantPanel(MaxillonPluginFilter& filter) : filter_(filter) {}

// The window goes with its principal class (the registry that keeps it outlives this role).
ImplantPanel::~ImplantPanel() { releasePanel(); }

MXImplantInfoWindowController* ImplantPanel::implantInfoWindowController() const { return implant::InfoWindow::of(filter_).controller(); }

void ImplantPanel::releasePanel() { implant::InfoWindow::of(filter_).release(); }

void ImplantPanel::showImplantInformationPanel() { implant::InfoWindow::of(filter_).show(filter_); }

void ImplantPanel::hideImplantInformationPanel() { implant::InfoWindow::of(filter_).hide(); }

void ImplantPanel::toogleImplantInformationPanel() { implant::InfoWindow::of(filter_).toggle(filter_); }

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
