#pragma once
// What the other subsystems call of the implant planning (implemented in plugin/implant, which
// registers its implementation when the plug-in library loads): the state of the current implant,
// which the drill and hole volumes are built for, and the implant information panel.
//
// Main thread only.
#include "host/view2d/ROI.h"

namespace mx {

class MXImplantServices {
public:
    virtual ~MXImplantServices() = default;

    // The registered implementation (null when the implant subsystem is not part of the library).
    static MXImplantServices* shared();
    static void setShared(MXImplantServices* services);

    // The current implant's width (diameter) and length in cm and its mesio-distal angle (degrees).
    virtual float currentImplantWidth() const = 0;
    virtual float currentImplantLength() const = 0;
    virtual float currentMDAngle() const = 0;
    // The drill or hole volume region burned for the current implant (null when none).
    virtual ROIPtr currentROIVolume() const = 0;
    virtual void setCurrentROIVolume(ROIPtr region) const = 0;
    // The implant information panel of the run: whether its window is shown, and closing it.
    virtual bool isImplantInfoPanelVisible() const = 0;
    virtual void closeImplantInfoPanel() const = 0;
};

}  // namespace mx
