#pragma once
// The guide information: the build's grid spacing within the memory budget, its calculated range,
// the memory use and the build duration, from the bounds of the preview arch and of the sleeves.
#include <array>
#include <vector>

#include "plugin/plan/MXDrillGuide.h"
#include "plugin/volume/MXVolumeContext.h"

namespace mx::guide {

struct UndercutOptions {
    bool removal = false;
    double coronalAngle = 0, sagittalAngle = 0;
};

class Info {
public:
    static void updateForBounds(MXDrillGuide& guide, double bounds[6], const UndercutOptions& undercuts,
                                MXVolumeContext& context);
    // archBounds null: no arch actor.
    static void update(MXDrillGuide& guide, const double* archBounds, const std::vector<std::array<double, 6>>& tubeBounds,
                       const UndercutOptions& undercuts, MXVolumeContext& context);
};

}  // namespace mx::guide
