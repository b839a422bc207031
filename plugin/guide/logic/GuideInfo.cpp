#include "plugin/guide/logic/GuideInfo.h"

#include "platform/Log.h"

namespace mx::guide {

void Info::updateForBounds(MXDrillGuide&, double*, const UndercutOptions&, MXVolumeContext&) {
    platform::log("Info::updateForBounds not available yet");
}

void Info::update(MXDrillGuide&, const double*, const std::vector<std::array<double, 6>>&, const UndercutOptions&,
                  MXVolumeContext&) {
    platform::log("Info::update not available yet");
}

}  // namespace mx::guide
