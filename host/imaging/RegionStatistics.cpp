/*
 * Reads the covered pixels twice: first for sum, minimum and maximum, then for the spread around
 * the finished mean. Without values or covered pixels the default statistics come back.
 */
#include "host/imaging/RegionStatistics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/imaging/DCMPix.h"
#include "host/imaging/ImageRegion.h"

RegionStatistics computeRegionStatistics(const DCMPix& pix, const ImageRegion& region) {
    RegionStatistics stats;
    const float* values = pix.fImage();
    if (!values) return stats;
    const std::vector<size_t> indices = region.coveredPixels(pix.pwidth(), pix.pheight());
    if (indices.empty()) return stats;

    double total = 0.0;
    // Starting from a covered value keeps 0 from posing as an extreme.
    double lo = values[indices.front()];
    double hi = lo;
    for (size_t index : indices) {
        const double v = values[index];
        total += v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    const double n = double(indices.size());
    const double mean = total / n;
    double squares = 0.0;
    for (size_t index : indices) {
        const double d = double(values[index]) - mean;
        squares += d * d;
    }
    stats.mean = mean;
    stats.total = total;
    // Divides by n, not n - 1: values 2 and 4 give deviation 1.
    stats.dev = std::sqrt(squares / n);
    stats.min = lo;
    stats.max = hi;
    stats.count = long(indices.size());
    return stats;
}
