// Sizing of voxel grids: the voxel budget, the grid bounds and spacing for a mesh, and the
// smoothing width derived from the spacing.
#include "plugin/volume/MXVolumeToolkit.h"

#include <vtkPolyData.h>

#include <cmath>
#include <limits>

#include "platform/Log.h"
#include "platform/PhysicalMemory.h"
#include "plugin/volume/MXVolumeRasterise.h"

namespace mx {

namespace {

// Machines with more physical memory than this get twice the voxel budget.
constexpr uint64_t kLargeMemoryBytes = 16000000000ULL;

// Subtracts d from the three minima of the bounds and adds it to the three maxima.
void extraBounds(double d, double bounds[6]) {
    for (int a = 0; a < 3; ++a) {
        bounds[2 * a] -= d;
        bounds[2 * a + 1] += d;
    }
}

}  // namespace

uint64_t MXVolumeToolkit::maxExtent() {
    const uint64_t value = context_.maxExtent > 0 ? uint64_t(context_.maxExtent) : 0;
    const uint64_t memory = context_.physicalMemory ? context_.physicalMemory() : platform::PhysicalMemory::bytes();
    platform::log(raster_detail::format("Physical memory : %llu", static_cast<unsigned long long>(memory)));
    return memory > kLargeMemoryBytes ? 2 * value : value;
}

uint64_t MXVolumeToolkit::dataSizeAndBounds(double bounds[6], double maxSpacing[3],
                                             const vtkSmartPointer<vtkPolyData>& polyData, double withSpacing[3],
                                             double minRes, double maxRes, bool autoRes, double maxSpacingRaw[3]) {
    using raster_detail::format;
    const uint64_t budget = maxExtent();
    if (maxRes == 0) maxRes = MXTSDrillGuideMaxResolution;
    const bool automatic = autoRes || withSpacing[2] == 0;

    if (polyData) polyData->GetBounds(bounds);
    extraBounds(MXVolumeToolkit::kGridMargin, bounds);

    // Edge of a cube of volume V / budget, rounded up to whole micrometres, plus 0.01 mm.
    const double volume = (bounds[1] - bounds[0]) * (bounds[3] - bounds[2]) * (bounds[5] - bounds[4]);
    double s = std::cbrt(volume / double(budget));
    s = std::ceil(1000.0 * s) / 1000.0 + 0.01;
    platform::log(format("Computed max spacing : %f", s));

    const double m = maxRes > s ? maxRes : s;
    if (maxSpacingRaw) maxSpacingRaw[0] = maxSpacingRaw[1] = maxSpacingRaw[2] = m;
    platform::log(format("Max spacing : %f", m));

    if (!(withSpacing[2] > m && !automatic)) {
        platform::log(format("User spacing : %f too small || autoResolution", withSpacing[2]));
        withSpacing[0] = withSpacing[1] = withSpacing[2] = m;
    }
    maxSpacing[0] = maxSpacing[1] = maxSpacing[2] = m;

    if (minRes > 0 && withSpacing[2] > minRes) {
        platform::logError("Spacing > minRes !!");
        return 0;
    }

    // Dimensions by the grid's own expression, evaluated in double precision first so that a
    // caller's coarse z spacing paired with tiny x or y spacings cannot overflow the conversion.
    double count = 1;
    for (int a = 0; a < 3; ++a) {
        const double n = std::ceil((bounds[2 * a + 1] - bounds[2 * a]) / withSpacing[a]);
        count = std::isnan(n) ? 0 : count * (n > 0 ? n : 0);
    }
    const int64_t shownCount =
        count >= double(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max() : int64_t(count);
    platform::log(format("Number of floats (extent):%lld for spacing:%f", static_cast<long long>(shownCount),
                         withSpacing[2]));
    if (count > double(budget)) {
        platform::logError("Too big data volume!!");
        if (context_.alert)
            context_.alert("Data Volume Error",
                           "An error occured. One of the 3D Object used for this operation is too big.");
        return 0;
    }
    // An axis without voxels (a negative spacing or inverted bounds) gives no grid.
    return count > 0 ? 4 * uint64_t(count) : 0;
}

uint64_t MXVolumeToolkit::dataSizeAndBounds(double bounds[6], double maxSpacing[3],
                                             const vtkSmartPointer<vtkPolyData>& polyData, double withSpacing[3],
                                             double minRes, double maxRes) {
    return dataSizeAndBounds(bounds, maxSpacing, polyData, withSpacing, minRes, maxRes, false, nullptr);
}

uint64_t MXVolumeToolkit::dataSizeAndBounds(double bounds[6], double maxSpacing[3],
                                             const vtkSmartPointer<vtkPolyData>& polyData, double withSpacing[3],
                                             double minRes) {
    return dataSizeAndBounds(bounds, maxSpacing, polyData, withSpacing, minRes, 0.0, false, nullptr);
}

double MXVolumeToolkit::standardDeviationFromSpacing(const double spacing[3]) {
    double sigma = 4.2 - 4.0 * spacing[2];
    if (sigma > 5) sigma = 5;
    platform::log(raster_detail::format("Calc. standard deviation : %f", sigma));
    return sigma;
}

}  // namespace mx
