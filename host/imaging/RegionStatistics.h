#pragma once
// The statistics of the pixel values a region covers on an image.
class DCMPix;
class ImageRegion;

struct RegionStatistics {
    double mean = 0.0;
    double total = 0.0;
    double dev = 0.0;  // standard deviation over the covered pixels (divided by their number)
    double min = 0.0;
    double max = 0.0;
    long count = 0;  // number of covered pixels; all values are 0 when it is 0
};

// Mean, total, deviation, minimum and maximum of the values of `pix` that `region` covers. An
// image without pixels or a region that covers nothing gives count 0.
RegionStatistics computeRegionStatistics(const DCMPix& pix, const ImageRegion& region);
