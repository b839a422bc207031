#pragma once
// The pixels a region covers on an image, and the statistics of their values.
//
// Coverage, in the pixel-centre frame (pixel (i, j) has its centre at (i, j)):
// - Oval: the pixels whose centres lie inside or on the (turned) ellipse. An oval too small to hold
//   a pixel centre covers the pixel nearest its centre.
// - Open and closed polygon of three points or more: the pixels whose centres lie inside the
//   polygon closed from its last point back to the first (even-odd rule; a pixel centre on a left or
//   upper edge is inside, on a right or lower edge outside, so that a polygon with corners on whole
//   pixel coordinates covers as many pixels as its area). A polygon that holds no pixel centre
//   covers the pixels its edges pass through.
// - Length line, polygons of one or two points and other point-based regions: the pixels the
//   segments between consecutive points pass through.
// - Text and 2D point: the pixel nearest the rect origin.
// Only pixels of the image count; a region with a non-finite coordinate covers nothing.
#include <cstddef>
#include <vector>

class DCMPix;
class ROI;

struct RegionStatistics {
    double mean = 0.0;
    double total = 0.0;
    double dev = 0.0;  // standard deviation over the covered pixels (divided by their number)
    double min = 0.0;
    double max = 0.0;
    long count = 0;  // number of covered pixels; all values are 0 when it is 0
};

// Indices (j * width + i) of the pixels that `roi` covers on a width x height image, each once,
// in increasing order.
std::vector<size_t> regionPixelIndices(const ROI& roi, long width, long height);

// Mean, total, deviation, minimum and maximum of the values of `pix` that `roi` covers. An image
// without pixels or a region that covers nothing gives count 0.
RegionStatistics computeRegionStatistics(const DCMPix& pix, const ROI& roi);
