// The services the implant information panel asks of the hub.
#include <QAction>
#include <QMainWindow>
#include <QWidget>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/view2d/ROIWindow.h"
#include "host/widgets/Toolbar.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLog.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/view3d/PlanOpacity.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

// ---- The implant information panel --------------------------------------------------------------------

void MaxillonPluginFilter::hideImplantInformationPanel() {
    // toggleVisibility would open a hidden panel, so it is called only when the panel is visible.
    // That makes repeated calls harmless: the second finds the panel hidden and does nothing.
    if (implantInfoWindowController_ && implantInfoWindowController_->window() && implantInfoWindowController_->window()->isVisible())
        implantInfoWindowController_->toggleVisibility();
}

void MaxillonPluginFilter::toogleImplantInformationPanel() {
    // A panel that was never created counts as hidden, so the first call goes to
    // showImplantInformationPanel.
    if (implantInfoWindowController_ && implantInfoWindowController_->window() && implantInfoWindowController_->window()->isVisible())
        hideImplantInformationPanel();
    else
        showImplantInformationPanel();
    // Runs after both branches, so the toolbar is refreshed with the new state of the panel.
    toolBarUpdate();
}

void MaxillonPluginFilter::implantROIInfo() {
    if (!transverseView_) return;
    // The first implant region in the list decides, whether it is the implant itself or its
    // contour.
    for (const ROIPtr& roi : transverseView_->curRoiList()) {
        if (!roi) continue;
        const QString comment = roi->comments();
        if (comment == QLatin1String(MXROICommentImplantTitle) || comment == QLatin1String(MXROICommentImplantContourTitle)) {
            ROIWindow::showForROI(roi, cprController_ ? cprController_->viewer() : nullptr);
            // Stops at the first match, so one call opens at most one window even when both the
            // implant and its contour are in the list.
            return;
        }
    }
}

void MaxillonPluginFilter::deleteDrillSleeveActorForKey(const QString& key) {
    // Without a 3D view or without the guide services there is nothing to delete, and the call has
    // no effect.
    if (SRView* view = getSRView())
        if (MXGuideServices* guides = MXGuideServices::shared()) guides->deleteSleeveActor(view, key);
}

void MaxillonPluginFilter::setImplantTubeActorsOpacity(double opacity) {
    // The opacity is not stored here, so a value given without a 3D view is not applied when a
    // view is opened later.
    if (SRView* view = getSRView()) view3d::PlanOpacity(view).setImplantTubeActorsOpacity(opacity);
}

}  // namespace mx
