/*
 * Turns the bounds of a planned build into the figures kept on the guide record: resolution
 * estimate, offered range, memory use and duration. update decides whether there is anything to
 * size and takes the bounds from the build pipeline; updateForBounds then has the volume toolkit
 * size the grid and writes the results through a RecordEditor. The duration is worked out from the
 * memory use just written, so that order matters.
 */
#include "plugin/guide/logic/GuideInfo.h"

#include <vtkPolyData.h>

#include <cstdint>

#include "plugin/guide/logic/RecordEditor.h"
#include "plugin/volume/MXVolumeToolkit.h"

namespace mx::guide {

namespace {

// Build duration estimate: memory use scaled, plus the undercut removal and its tilted insertion.
constexpr double kDurationPerMemoryUse = 0.68;
constexpr double kUndercutRemovalDuration = 0.02;
constexpr double kTiltedInsertionDuration = 0.3;

}  // namespace

void Info::updateForBounds(MXDrillGuide& guide, double bounds[6], const UndercutOptions& undercuts,
                           MXVolumeContext& context) {
    MXVolumeToolkit toolkit(context);
    const double r = guide.resolution;
    double spacing[3] = {r, r, r};
    // The finest spacing offered: the type's default under automatic resolution, else the finest
    // its row allows by hand.
    const double maxRes = drillGuideFinestSpacing(guide.type(), guide.autoResolution);
    double maxSpacing[3] = {0, 0, 0}, maxSpacingRaw[3] = {0, 0, 0};
    const uint64_t bytes =
        toolkit.dataSizeAndBounds(bounds, maxSpacing, nullptr, spacing, 0.0, maxRes, guide.autoResolution, maxSpacingRaw);
    const double m = maxSpacing[2];
    RecordEditor editor(&guide, nullptr);
    editor.setResolutionEstimate(guide.autoResolution ? m : spacing[2]);
    // With no size to work from, the memory use is set to 1.0, while the offered range and the
    // duration keep their earlier values.
    if (bytes == 0) {
        editor.setMemoryUsage(1.0);
        return;
    }
    // The range keeps the width of the type's own range but starts at m: with m 0.15 and type
    // limits of 0.3 and 0.1, it runs from 0.15 to 0.35.
    editor.setOfferedSpacings(m, m + (guide.minResolution() - guide.maxResolution()));
    const uint64_t voxels = bytes / 4;
    editor.setMemoryUsage(double(voxels) / double(toolkit.maxExtent()));
    // Read back from the record, so setMemoryUsage must come first. A use of 0.5 gives 0.34;
    // undercut removal makes it 0.36, and a tilt on either axis 0.66.
    double duration = guide.memoryUsage * kDurationPerMemoryUse;
    if (undercuts.removal) {
        duration += kUndercutRemovalDuration;
        if (undercuts.coronalAngle != 0 || undercuts.sagittalAngle != 0) duration += kTiltedInsertionDuration;
    }
    editor.setBuildDuration(duration);
}

void Info::update(MXDrillGuide& guide, vtkPolyData* arch, const std::vector<BuildSleeve>& sleeves,
                  const UndercutOptions& undercuts, MXVolumeContext& context) {
    // An arch without points counts as none, so the sleeves alone then give the bounds.
    if (arch && arch->GetNumberOfPoints() == 0) arch = nullptr;
    if (!arch && sleeves.empty()) {
        if (guide.autoResolution) RecordEditor(&guide, nullptr).setResolutionEstimate(guide.defaultResolution());
        return;
    }
    double bounds[6];
    BuildPipeline::guideBounds(sleeves, arch, bounds);
    updateForBounds(guide, bounds, undercuts, context);
}

}  // namespace mx::guide
