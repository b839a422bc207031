// The implant planning's services for the other subsystems (MXImplantServices), registered when the
// plug-in loads: the current implant's values and the implant information panel's visibility.
#include <QWidget>

#include <utility>

#include "plugin/implant/MXImplant.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/services/MXPluginHub.h"

namespace mx {

namespace {

class ImplantServices final : public MXImplantServices {
public:
    float currentImplantWidth() const override { return MXImplant::currentImplantWidth(); }
    float currentImplantLength() const override { return MXImplant::currentImplantLength(); }
    float currentMDAngle() const override { return MXImplant::currentMDAngle(); }
    ROIPtr currentROIVolume() const override { return MXImplant::currentROIVolume(); }
    void setCurrentROIVolume(ROIPtr region) const override { MXImplant::setCurrentROIVolume(std::move(region)); }
    bool isImplantInfoPanelVisible() const override {
        MXImplantInfoWindowController* panel = MXPluginHub::plugin() ? MXPluginHub::plugin()->implantInfoWindowController() : nullptr;
        return panel && panel->window() && panel->window()->isVisible();
    }
    void closeImplantInfoPanel() const override {
        if (MXImplantInfoWindowController* panel = MXPluginHub::plugin() ? MXPluginHub::plugin()->implantInfoWindowController() : nullptr)
            panel->close();
    }
};

ImplantServices implantServices;
const bool implantServicesRegistered = (MXImplantServices::setShared(&implantServices), true);

}  // namespace

}  // namespace mx
