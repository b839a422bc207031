/*
 * Places one image in patient space and gives access to its pixels, which are a window into a
 * block that several images may share. An origin, unit row and column axes and their normal define
 * the plane. convertPixX goes from pixel position to patient point with them, and
 * nearestSliceInPixelList goes the other way by projecting a point onto the same axes. The float
 * overloads of both pass through the double ones, so the arithmetic exists once.
 */
#include "host/imaging/DCMPix.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/imaging/N3Geometry.h"
#include "host/imaging/RegionStatistics.h"
#include "platform/Log.h"

// Null unless the block holds the whole image from the offset on. The offset is compared first
// because the unsigned subtraction would otherwise wrap: a 512 x 512 image needs 262144 values, so
// offset 40000 in a block of 300000 leaves 260000 and gives null.
float* DCMPix::fImage() const {
    if (!block_ || pwidth_ <= 0 || pheight_ <= 0) return nullptr;
    const size_t needed = size_t(pwidth_) * size_t(pheight_);
    if (offset_ > block_->count() || block_->count() - offset_ < needed) return nullptr;
    return block_->data() + offset_;
}

void DCMPix::setfImage(std::shared_ptr<PixelData> block, size_t offset) {
    block_ = std::move(block);
    offset_ = offset;
}

void DCMPix::setOrigin(const float origin[3]) {
    for (int i = 0; i < 3; ++i) origin_[i] = origin[i];
}

void DCMPix::setOriginDouble(const double origin[3]) {
    for (int i = 0; i < 3; ++i) origin_[i] = origin[i];
}

void DCMPix::orientation(float values[9]) const {
    for (int i = 0; i < 9; ++i) values[i] = float(orientation_[i]);
}

void DCMPix::orientationDouble(double values[9]) const {
    for (int i = 0; i < 9; ++i) values[i] = orientation_[i];
}

void DCMPix::setOrientation(const float values[9]) {
    double v[9];
    for (int i = 0; i < 9; ++i) v[i] = values[i];
    setOrientationDouble(v);
}

// Only the first six values count; the normal is recomputed as row x column, so row (1, 0, 0) and
// column (0, 0, -1) give (0, 1, 0). Row and column are scaled to unit length but not made
// perpendicular.
void DCMPix::setOrientationDouble(const double values[9]) {
    const N3Vector row = N3VectorNormalize(N3VectorMake(values[0], values[1], values[2]));
    const N3Vector column = N3VectorNormalize(N3VectorMake(values[3], values[4], values[5]));
    const N3Vector normal = N3VectorNormalize(N3VectorCrossProduct(row, column));
    const N3Vector axes[3] = {row, column, normal};
    for (int a = 0; a < 3; ++a) {
        orientation_[3 * a] = axes[a].x;
        orientation_[3 * a + 1] = axes[a].y;
        orientation_[3 * a + 2] = axes[a].z;
    }
}

void DCMPix::setArrayPix(const std::shared_ptr<DCMPixList>& list, short index) {
    arrayPix_ = list;
    arrayPixIndex_ = index;
}

void DCMPix::convertPixX(float x, float y, double dicom[3], bool pixelCenter) const {
    double px = x;
    double py = y;
    // By default whole numbers are pixel centres. With this flag centres lie at halves, so (0.5,
    // 0.5) maps to the origin.
    if (pixelCenter) {
        px -= 0.5;
        py -= 0.5;
    }
    const double u = px * pixelSpacingX_;
    const double v = py * pixelSpacingY_;
    for (int i = 0; i < 3; ++i) dicom[i] = origin_[i] + u * orientation_[i] + v * orientation_[3 + i];
}

void DCMPix::convertPixX(float x, float y, float dicom[3], bool pixelCenter) const {
    double d[3];
    convertPixX(x, y, d, pixelCenter);
    for (int i = 0; i < 3; ++i) dicom[i] = float(d[i]);
}

void DCMPix::convertPixX(float x, float y, double dicom[3]) const { convertPixX(x, y, dicom, false); }

void DCMPix::convertPixX(float x, float y, float dicom[3]) const { convertPixX(x, y, dicom, false); }

int DCMPix::nearestSliceInPixelList(const DCMPixList& list, const double dicomCoords[3], double sliceCoords[3]) {
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    double bestCoords[3] = {0.0, 0.0, 0.0};
    for (size_t k = 0; k < list.size(); ++k) {
        const DCMPix* pix = list[k].get();
        if (!pix) continue;
        double offset[3];
        for (int i = 0; i < 3; ++i) offset[i] = dicomCoords[i] - pix->origin_[i];
        double coords[3];
        // Gives mm, not pixels: along the row, along the column, then the signed distance from the
        // plane.
        for (int a = 0; a < 3; ++a)
            coords[a] = offset[0] * pix->orientation_[3 * a] + offset[1] * pix->orientation_[3 * a + 1] +
                        offset[2] * pix->orientation_[3 * a + 2];
        const double distance = std::fabs(coords[2]);
        // Strictly less, so the earlier slice wins a tie. The plane counts as unbounded: a point
        // beyond the image's edges still matches.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(k);
            for (int i = 0; i < 3; ++i) bestCoords[i] = coords[i];
        }
    }
    if (best >= 0)
        for (int i = 0; i < 3; ++i) sliceCoords[i] = bestCoords[i];
    return best;
}

int DCMPix::nearestSliceInPixelList(const DCMPixList& list, const float dicomCoords[3], float sliceCoords[3]) {
    double d[3] = {dicomCoords[0], dicomCoords[1], dicomCoords[2]};
    double s[3];
    const int index = nearestSliceInPixelList(list, d, s);
    // With no match s was never written, so the caller's array stays untouched.
    if (index >= 0)
        for (int i = 0; i < 3; ++i) sliceCoords[i] = float(s[i]);
    return index;
}

std::shared_ptr<DCMPix> DCMPix::copy() const {
    auto twin = std::make_shared<DCMPix>(*this);
    twin->arrayPix_.reset();
    twin->arrayPixIndex_ = 0;
    // The member-wise copy still shares the source's block; dropping it keeps edits to the twin
    // out of the source. If allocation fails, the twin keeps its geometry but has no pixels.
    twin->block_.reset();
    twin->offset_ = 0;
    if (const float* source = fImage()) {
        const size_t count = size_t(pwidth_) * size_t(pheight_);
        auto block = PixelData::allocate(count);
        if (block) {
            std::copy(source, source + count, block->data());
            twin->block_ = std::move(block);
        } else {
            platform::logError("DCMPix copy: not enough memory for the pixels of the copy");
        }
    }
    return twin;
}

void DCMPix::computeROI(const ImageRegion* region, float* mean, float* total, float* dev, float* min,
                        float* max) const {
    RegionStatistics stats;
    if (region) stats = computeRegionStatistics(*this, *region);
    if (mean) *mean = float(stats.mean);
    if (total) *total = float(stats.total);
    if (dev) *dev = float(stats.dev);
    if (min) *min = float(stats.min);
    if (max) *max = float(stats.max);
}
