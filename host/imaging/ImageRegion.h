#pragma once
// A region of an image as the image measures it (DCMPix::computeROI, computeRegionStatistics):
// the pixels it covers. The regions drawn on the views (ROI) are image regions; the rules of
// their coverage are in host/records/RegionCoverage.h.
#include <cstddef>
#include <vector>

class ImageRegion {
public:
    // Indices (j * width + i) of the pixels the region covers on a width x height image, each
    // once, in increasing order.
    virtual std::vector<size_t> coveredPixels(long width, long height) const = 0;

protected:
    ImageRegion() = default;
    ImageRegion(const ImageRegion&) = default;
    ImageRegion& operator=(const ImageRegion&) = default;
    ~ImageRegion() = default;
};
