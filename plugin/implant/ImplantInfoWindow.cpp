/*
 * Keeps one run's implant information window in step with the run: show builds the controller on
 * demand and passes it the current section key, while hide and toggle go by the window's actual
 * visibility. After release, the next show builds a new one.
 */
#include "plugin/implant/ImplantInfoWindow.h"

#include <QWidget>

#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/implant/RunRecords.h"
#include "plugin/services/MXRunServices.h"

namespace mx::implant {

InfoWindow::InfoWindow() = default;

// Defined here because the unique_ptr needs the complete controller type to delete it, and the
// header just forward-declares that type.
InfoWindow::~InfoWindow() = default;

MXImplantInfoWindowController* InfoWindow::ofPlugin() {
    MXPluginHub* hub = MXPluginHub::plugin();
    return hub ? of(*hub).controller() : nullptr;
}

bool InfoWindow::isVisible() const { return controller_ && controller_->window() && controller_->window()->isVisible(); }

void InfoWindow::show(MXPluginHub& hub) {
    if (!controller_) controller_ = MXImplantInfoWindowController::initWIthPlugin(&hub);
    // toggleVisibility flips the state, so calling it on a visible window would hide it.
    if (!controller_->window()->isVisible()) controller_->toggleVisibility();
    MXRunServices::of(hub).toolBarUpdate();
    controller_->setSelectedFtspKey(RunRecords::of(hub).ftspKey);
}

void InfoWindow::hide() {
    if (isVisible()) controller_->toggleVisibility();
}

void InfoWindow::toggle(MXPluginHub& hub) {
    if (isVisible())
        hide();
    else
        show(hub);
    MXRunServices::of(hub).toolBarUpdate();
}

void InfoWindow::release() { controller_.reset(); }

}  // namespace mx::implant
