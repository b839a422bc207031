#pragma once
// The guide information: the build's grid spacing within the memory budget, its calculated range,
// the memory use and the build duration, sized on the bounds the build plans its fine grid on (the
// arch it starts from widened to every sleeve's tube and its margin, BuildPipeline::guideBounds),
// so that the resolution shown is the one the build uses. Written through the guide record's editor
// (guide::RecordEditor) without an announcement: the preview that asks for the information
// announces it with the preview.
#include <vector>

#include <vtkPolyData.h>

#include "plugin/guide/logic/BuildPipeline.h"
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
    // For the build's bounds of this arch (null: none) and these sleeves (those left out of the
    // guide too). With neither, only the resolution is written: the type's default under the
    // automatic resolution.
    static void update(MXDrillGuide& guide, vtkPolyData* arch, const std::vector<BuildSleeve>& sleeves,
                       const UndercutOptions& undercuts, MXVolumeContext& context);
};

}  // namespace mx::guide
