#pragma once
// The pixels a region covers on an image (what ROI::coveredPixels answers, and so what the region
// statistics measure).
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

class ROI;

// Indices (j * width + i) of the pixels that `roi` covers on a width x height image, each once,
// in increasing order.
std::vector<size_t> regionPixelIndices(const ROI& roi, long width, long height);
