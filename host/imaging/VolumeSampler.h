#pragma once
// Trilinear sampling of a series of parallel slices in patient space: the volume behind the
// curved reformation and the MPR images. Qt-free apart from DCMPix's own types.
//
// Volume model:
// - The slices of the list must share their size and their orientation (row and column
//   directions within 1e-3); their order in the list does not matter: they are sorted by their
//   position along the normal (origin . normal). Slices may be unevenly spaced; each slice keeps
//   its own in-plane origin, so slices shifted within their plane are sampled where they lie.
//   Two slices at the same position (within 1e-4 mm) keep the first one of the list.
// - A value is the pixel value at a voxel centre (pixel-centre frame of DCMPix). Between voxel
//   centres it is interpolated bilinearly in the two bracketing slices and linearly between them
//   by the point's distance to each slice plane.
// - The sampled region is the box of the voxel centres (a tolerance of 1e-3 voxel): from the
//   first to the last slice plane and from the first to the last row and column. A series of a
//   single slice is sampled within half its slice thickness of its plane (half its smaller pixel
//   spacing when the thickness is not set).
// - Outside that region a sample takes the outside value: by default the smallest value of the
//   series (air in a CT), -1024 for a series without slices; setOutsideValue changes it.
//
// A sampler keeps the slices (and so their pixel block) alive. Sampling is read-only and may run
// on many threads at once.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/imaging/DCMPix.h"
#include "host/imaging/N3Geometry.h"

class VolumeSampler {
public:
    static constexpr float kDefaultOutsideValue = -1024.0f;

    // A point projected on the volume's axes: P . row, P . column, P . normal (mm). Sampling in
    // these coordinates lets a caller step along a line or a plane with additions only.
    struct Projection {
        double r = 0, c = 0, w = 0;
    };

    // An empty sampler: every sample is the outside value.
    VolumeSampler() = default;
    // Builds the sampler over `slices`. A list that breaks the rules above (no slice, a slice
    // without pixels, differing sizes or orientations) gives an empty sampler; `error` (may be
    // null) receives the reason.
    explicit VolumeSampler(const DCMPixList& slices, std::string* error = nullptr);

    bool isEmpty() const { return slices_.empty(); }
    long columns() const { return columns_; }
    long rows() const { return rows_; }
    long sliceCount() const { return static_cast<long>(slices_.size()); }
    double pixelSpacingX() const { return spacingX_; }
    double pixelSpacingY() const { return spacingY_; }
    // Unit axes of the volume: the slices' row and column directions and their normal
    // (row x column), along which the slice positions increase.
    N3Vector rowDirection() const { return row_; }
    N3Vector columnDirection() const { return column_; }
    N3Vector normal() const { return normal_; }
    // Slice positions along the normal (origin . normal), increasing, one per kept slice.
    const std::vector<double>& slicePositions() const { return positions_; }
    // The kept slices in the order of their positions.
    const DCMPixList& slices() const { return slices_; }

    float minimumValue() const { return minimum_; }
    float maximumValue() const { return maximum_; }
    float outsideValue() const { return outside_; }
    void setOutsideValue(float value) { outside_ = value; }

    // Axis-aligned patient-space box of the sampled region: xmin, xmax, ymin, ymax, zmin, zmax
    // (all 0 for an empty sampler).
    void bounds(double out[6]) const;
    // The natural sampling step along a patient-space unit direction: the voxel's extent along
    // it, 1 / sum(|axis . direction| / axis spacing) over the three volume axes (the axis
    // spacing along the normal being the mean slice interval). For an axis-aligned direction
    // this is the spacing of that axis. The smallest pixel spacing for an empty sampler or a
    // zero direction.
    double spacingAlong(N3Vector direction) const;
    // The smallest of the pixel spacings and the mean slice interval (1 mm when empty).
    double smallestSpacing() const;

    Projection project(N3Vector p) const {
        return {p.x * row_.x + p.y * row_.y + p.z * row_.z, p.x * column_.x + p.y * column_.y + p.z * column_.z,
                p.x * normal_.x + p.y * normal_.y + p.z * normal_.z};
    }
    // The direction `d` in volume axes (a projection without any origin).
    Projection projectDirection(N3Vector d) const { return project(d); }

    bool contains(N3Vector p) const;
    // The trilinear value at the patient point, or the outside value.
    float sample(N3Vector p) const;
    // The value at a projected point. `sliceHint` (may be null) speeds up runs of points that lie
    // between the same two slices: it holds the index of the last bracketing slice and is updated.
    float sampleProjected(double r, double c, double w, int* sliceHint = nullptr) const;
    // `count` values at start + k * step, k = 0 .. count - 1, into `out`.
    void sampleLine(N3Vector start, N3Vector step, long count, float* out) const;
    // Rows [first, last) of a plane image: row j holds the `width` values of the line from
    // origin + j * columnStep along rowStep, at image + j * width. The same values as sampleLine
    // row by row.
    void samplePlaneRows(N3Vector origin, N3Vector rowStep, N3Vector columnStep, long width, long first, long last,
                         float* image) const;
    // `count` values at the projected points, each moved by `shift`, into `out`.
    void samplePoints(const Projection* points, long count, const Projection& shift, float* out) const;

private:
    // A bilinear cell of a slice: the offset of its first voxel and the weights along x and y.
    struct Cell {
        size_t offset = 0;
        float a = 0, b = 0;
    };
    // A line within one slice plane in voxel coordinates (fi = i0 + k di, fj = j0 + k dj) and the
    // run [first, last] of its samples inside the voxel centres (first > last: none).
    struct InPlaneRun {
        double i0 = 0, di = 0, j0 = 0, dj = 0;
        long first = 0, last = -1;
    };
    bool inPlaneRun(const Projection& q, const Projection& d, long count, InPlaneRun* run) const;
    Cell runCell(const InPlaneRun& run, long k) const;
    // Fills the sampler from the slices; the reason when they cannot be sampled, else empty.
    std::string build(const DCMPixList& slices);
    // Index k of the slice pair [k, k + 1] bracketing w and the weight of slice k + 1, or -1
    // outside the slices. For a single slice, k = 0 and the weight is 0.
    int bracket(double w, double* weight, int* hint) const;
    // The cell of slice `slice` around the in-plane point (r, c); false outside the slice.
    bool cell(int slice, double r, double c, Cell* out) const;
    float bilinear(const float* pixels, const Cell& cell) const;
    // The value between slices k and k + 1 (weight f of k + 1) at the in-plane point (r, c).
    float interpolate(int k, double f, double r, double c) const;

    DCMPixList slices_;
    std::vector<const float*> pixels_;
    std::vector<double> positions_;
    std::vector<double> invIntervals_;       // 1 / (position k + 1 - position k)
    std::vector<double> originR_, originC_;  // origin . row, origin . column of each slice
    bool uniformInPlane_ = true;             // every slice has the same in-plane origin
    long columns_ = 0, rows_ = 0;
    double maxI_ = 0, maxJ_ = 0;
    long lastCellI_ = 0, lastCellJ_ = 0;
    size_t stepI_ = 0, stepJ_ = 0;
    double spacingX_ = 1.0, spacingY_ = 1.0;
    double invSpacingX_ = 1.0, invSpacingY_ = 1.0;
    N3Vector row_{1, 0, 0}, column_{0, 1, 0}, normal_{0, 0, 1};
    bool evenSlices_ = true;
    double firstPosition_ = 0, sliceStep_ = 0, invSliceStep_ = 0;
    double halfThickness_ = 0;  // single-slice series: sampled distance from the plane
    float minimum_ = kDefaultOutsideValue, maximum_ = kDefaultOutsideValue;
    float outside_ = kDefaultOutsideValue;
};
