#pragma once
// One image (slice) of a series as the viewers and the plug-in see it: float pixel values (CT
// numbers in HU for CT), the image's size, its pixel spacings and its place in patient space.
//
// Coordinates:
// - Patient coordinates are the DICOM patient coordinates in millimetres (doubles).
// - Image coordinates are pixels: x to the right along the row direction, y DOWNWARD along the
//   column direction. Unless a method says otherwise, the point (i, j) is the CENTRE of the pixel
//   in column i and row j, so (0, 0) is the centre of the first pixel, which lies at the image
//   origin (`originX`, `originY`, `originZ`, the DICOM image position). The drawn image instead
//   covers [i, i + 1) x [j, j + 1) for pixel (i, j); conversions with `pixelCenter` true take
//   coordinates of that drawn frame.
// - `orientation` holds nine values: the row direction (x axis of the image), the column
//   direction (y axis) and the normal (row x column), each a unit vector in patient space.
// - Pixels are stored row by row from the top: the value of pixel (i, j) is fImage()[j * pwidth + i].
#include <cstddef>
#include <memory>
#include <vector>

#include "host/imaging/PixelData.h"

class DCMPix;
class ImageRegion;
// A slice list in viewing order (the viewers' pixList).
using DCMPixList = std::vector<std::shared_ptr<DCMPix>>;

class DCMPix {
public:
    // An empty image: size 0 x 0, no pixels, spacings 1 mm, origin 0, axial orientation.
    DCMPix() = default;

    // ---- Size ----
    long pwidth() const { return pwidth_; }
    long pheight() const { return pheight_; }
    void setPwidth(long width) { pwidth_ = width; }
    void setPheight(long height) { pheight_ = height; }

    // ---- Pixels ----
    // The pwidth x pheight values of the image, or null when the image has no block or its block
    // holds fewer than pwidth x pheight values from the image's offset on.
    float* fImage() const;
    // Shows `pwidth` x `pheight` values of `block` from `offset` on. The image keeps the block alive.
    void setfImage(std::shared_ptr<PixelData> block, size_t offset = 0);

    // ---- Spacing and geometry ----
    double pixelSpacingX() const { return pixelSpacingX_; }  // mm between columns
    double pixelSpacingY() const { return pixelSpacingY_; }  // mm between rows
    void setPixelSpacingX(double spacing) { pixelSpacingX_ = spacing; }
    void setPixelSpacingY(double spacing) { pixelSpacingY_ = spacing; }
    // pixelSpacingY / pixelSpacingX as the reader sets it.
    float pixelRatio() const { return pixelRatio_; }
    void setPixelRatio(float ratio) { pixelRatio_ = ratio; }

    double originX() const { return origin_[0]; }
    double originY() const { return origin_[1]; }
    double originZ() const { return origin_[2]; }
    void setOrigin(const float origin[3]);
    void setOriginDouble(const double origin[3]);

    // Writes the nine orientation values (row, column, normal).
    void orientation(float values[9]) const;
    void orientationDouble(double values[9]) const;
    // Takes the row and column directions from the first six values (normalised); the normal is
    // always recomputed as row x column, whatever the last three values say.
    void setOrientation(const float values[9]);
    void setOrientationDouble(const double values[9]);

    double sliceThickness() const { return sliceThickness_; }
    void setSliceThickness(double thickness) { sliceThickness_ = thickness; }
    // Distance along the normal from this slice to the next one of its series (for the last
    // slice: from the one before); 0 for a lone slice.
    double sliceInterval() const { return sliceInterval_; }
    void setSliceInterval(double interval) { sliceInterval_ = interval; }
    // Position of the slice along its normal: origin . normal, in mm.
    double sliceLocation() const { return sliceLocation_; }
    void setSliceLocation(double location) { sliceLocation_ = location; }

    // ---- Place in the series ----
    long Tot() const { return tot_; }          // number of slices of the series
    long frameNo() const { return frameNo_; }  // index of the slice in its series
    long ID() const { return id_; }
    void setTot(long tot) { tot_ = tot; }
    void setFrameNo(long frame) { frameNo_ = frame; }
    void setID(long id) { id_ = id; }
    // The list the slice belongs to and its index in it. The slice does not keep the list alive.
    void setArrayPix(const std::shared_ptr<DCMPixList>& list, short index);
    std::shared_ptr<DCMPixList> arrayPix() const { return arrayPix_.lock(); }
    short arrayPixIndex() const { return arrayPixIndex_; }

    // ---- Conversions ----
    // Patient coordinates of the image point (x, y): origin + x * pixelSpacingX * row
    // + y * pixelSpacingY * column, (x, y) in the pixel-centre frame described above.
    void convertPixX(float x, float y, float dicom[3]) const;
    void convertPixX(float x, float y, double dicom[3]) const;
    // With `pixelCenter` true, (x, y) is a point of the drawn image, where pixel (i, j) covers
    // [i, i + 1) x [j, j + 1): (0, 0) is the outer corner of the first pixel and (0.5, 0.5) its
    // centre. With false, the same as the three-argument form.
    void convertPixX(float x, float y, float dicom[3], bool pixelCenter) const;
    void convertPixX(float x, float y, double dicom[3], bool pixelCenter) const;

    // The index of the slice of `list` whose plane lies nearest to the patient point (ties: the
    // lower index), or -1 for a list without slices. `sliceCoords` receives the point in that
    // slice's frame, in mm: along the row from the origin, along the column from the origin, and
    // the signed distance from the plane along the normal. Dividing the first two by the
    // slice's spacings gives image coordinates (pixel-centre frame). The nearest slice may lie far
    // from the point when the point is outside the series: the third value tells.
    static int nearestSliceInPixelList(const DCMPixList& list, const float dicomCoords[3], float sliceCoords[3]);
    static int nearestSliceInPixelList(const DCMPixList& list, const double dicomCoords[3], double sliceCoords[3]);

    // ---- Region statistics ----
    // Mean, total, standard deviation, minimum and maximum of the values of the pixels `region`
    // covers on this image (a ROI: coverage as in host/records/RegionCoverage.h), written through
    // the pointers that are not null; the fifth output is the maximum. All five are 0 when the
    // region covers no pixel, the image has no pixels or `region` is null.
    void computeROI(const ImageRegion* region, float* mean, float* total, float* dev, float* min, float* max) const;

    // A deep copy: the same size, geometry and place in the series, with pixels of its own (a new
    // block; none when this image has none). The copy belongs to no list (see setArrayPix).
    std::shared_ptr<DCMPix> copy() const;

private:
    long pwidth_ = 0;
    long pheight_ = 0;
    std::shared_ptr<PixelData> block_;
    size_t offset_ = 0;

    double pixelSpacingX_ = 1.0;
    double pixelSpacingY_ = 1.0;
    float pixelRatio_ = 1.0f;
    double origin_[3] = {0.0, 0.0, 0.0};
    double orientation_[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    double sliceThickness_ = 0.0;
    double sliceInterval_ = 0.0;
    double sliceLocation_ = 0.0;

    long tot_ = 0;
    long frameNo_ = 0;
    long id_ = 0;
    std::weak_ptr<DCMPixList> arrayPix_;
    short arrayPixIndex_ = 0;
};
