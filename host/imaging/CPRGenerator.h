#pragma once
// The images of the curved-reformation window, computed from the loaded volume and the arch
// curve: the transverse sections across the curve, the panoramic (straightened) image along it
// and the three orthogonal MPR images. GUI-free; the window calls it for every curve edit and
// section change, and `waitUntilPixUpdate` simply calls it synchronously.
//
// Frames (all images are DCMPix in the pixel-centre frame of DCMPix.h, y pointing down):
//
// Transverse section at relative position s of the curve (s may lie outside 0..1: the curve
// continues along its end tangents there):
// - C = the curve point at s, t = the unit tangent at s, n = (t.y, -t.x, 0) normalised: the
//   horizontal direction across the curve. When t has no horizontal part (a vertical tangent or a
//   curve of zero length) n is (0, -1, 0), as for a tangent along +x.
// - The image point (x, y) shows C + (W/2 - x) * sp * n + (H/2 - y) * sp * z, W x H the image
//   size and sp its (square) pixel spacing. So the centre point (W/2, H/2) shows C, a point left
//   of the centre (x < W/2) lies on the +n side and a point above it (y < H/2) lies higher
//   (larger patient z).
// - The returned DCMPix says so: origin = the patient point of (0, 0), row direction -n, column
//   direction -z (normal -n x z, the horizontal part of -t), spacings sp, so convertPixX maps
//   its pixels to the patient points they show.
//
// Panoramic image of a curve of length L mm, W x H pixels:
// - Pixel column x shows relative position s = x / W (x = W * s; the last column is s = (W - 1) / W).
//   Its pixel spacing X is L / W, so the image is L mm wide.
// - Row y shows the height C(s).z + (H/2 - y) * spY: the vertical centre of every column is the
//   height of the curve there and y points down (spY is the chosen height spacing).
// - Each pixel combines the samples across a slab along n(s) centred on the curve:
//   offsets -T/2 .. +T/2 mm, T the slab thickness, evenly spaced at most the volume's smallest
//   spacing apart (but no more than 1001 samples; one sample on the curve when T is 0, negative
//   or not finite), by the slab mode below. The image's slice thickness is T (0 for one sample).
// - Origin and orientation of the returned DCMPix describe the frame of the curve's start
//   (origin the point of pixel (0, 0), row direction the horizontal part of the start tangent,
//   column direction -z), so convertPixX is exact only for a straight horizontal curve;
//   panoramicPoint maps any point of the image to the patient point it shows.
// - A non-zero angle a (PanoramicGeometry::angleDegrees) turns, at every column, the slab
//   direction n(s) and the height direction z about the unit tangent t(s) by a degrees
//   (right-handed: a positive angle turns n towards t x n): row y then shows
//   C(s) + (H/2 - y) * spY * R(z) and the slab lies along R(n). The picture is a surface through
//   the curve tilted about it; with a = 0 the image is exactly the one described above. The
//   DCMPix's frame stays that of the untilted start; panoramicPoint with the angle maps its points.
//
// MPR images through a patient point, covering the volume's patient-space box at the volume's
// natural step along each image axis:
// - Axial: row +x, column +y (the image plane z = point.z; seen from the feet as usual).
// - Coronal: row +x, column -z (the plane y = point.y; up is superior).
// - Sagittal: row +y, column -z (the plane x = point.x; up is superior).
//
// Work is split by image rows over a pool of worker threads owned by the generator. A cancel
// flag, when given, is polled between rows (bands of a few rows for plane images); a cancelled computation returns null. A generator may
// be called from several threads; their computations run one after the other. An image's pixels
// are its own: the generator reuses the memory of an earlier image only once no DCMPix holds it.
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "host/imaging/DCMPix.h"
#include "host/imaging/N3BezierPath.h"
#include "host/imaging/N3Geometry.h"
#include "host/imaging/VolumeSampler.h"

// Modes of the host's clipping range (the slab of the panoramic image), by number. Any other
// number combines as Mean.
enum class SlabMode : int {
    Mip = 1,    // maximum intensity projection: the largest sample
    MinIp = 2,  // minimum intensity projection: the smallest sample
    Mean = 3,   // the mean of the samples
};
// The mode of a clipping-range mode number (unknown numbers: Mean).
SlabMode slabModeFromNumber(int number);

enum class MprOrientation { Axial, Coronal, Sagittal };

// The patient axis (0 x, 1 y, 2 z) along an orientation's plane normal.
inline int mprNormalAxis(MprOrientation orientation) {
    switch (orientation) {
        case MprOrientation::Axial: return 2;
        case MprOrientation::Coronal: return 1;
        case MprOrientation::Sagittal:
        default: return 0;
    }
}

// The section frame of a curve at relative position s (see above).
struct SectionFrame {
    N3Vector point;       // C(s)
    N3Vector tangent;     // t(s), a unit vector (zero for a curve of zero length)
    N3Vector horizontal;  // n(s), a horizontal unit vector
};

struct TransverseSectionImages {
    // The sections at s - spacing, s and s + spacing (mm along the curve, turned into relative
    // positions with the curve's length), and those positions.
    std::shared_ptr<DCMPix> before, middle, after;
    double beforePosition = 0, middlePosition = 0, afterPosition = 0;
};

class CPRGenerator {
public:
    // `threads` workers (the calling thread included); 0 uses every hardware thread.
    explicit CPRGenerator(int threads = 0);
    ~CPRGenerator();
    CPRGenerator(const CPRGenerator&) = delete;
    CPRGenerator& operator=(const CPRGenerator&) = delete;

    // The volume to sample (see VolumeSampler for the rules a series must follow). False, with
    // the reason in `error`, when the list cannot be sampled; the generator then has an empty
    // volume and every image is filled with the outside value.
    bool setVolume(const DCMPixList& slices, std::string* error = nullptr);
    const VolumeSampler& volume() const { return sampler_; }
    // The value of samples outside the volume (default: the series minimum).
    void setOutsideValue(float value) { sampler_.setOutsideValue(value); }

    int threadCount() const;

    static SectionFrame sectionFrame(const N3BezierPath& path, double s);

    // The transverse section at s: `width` x `height` pixels of `spacing` mm. Null for a path
    // without nodes, a size or spacing that is not positive, when memory fails or when cancelled.
    std::shared_ptr<DCMPix> transverseSection(const N3BezierPath& path, double s, long width, long height,
                                              double spacing, const std::atomic<bool>* cancel = nullptr) const;
    // The three sections at s and s -/+ `sectionSpacing` mm.
    TransverseSectionImages transverseSections(const N3BezierPath& path, double s, double sectionSpacing, long width,
                                               long height, double spacing,
                                               const std::atomic<bool>* cancel = nullptr) const;

    struct PanoramicGeometry {
        long width = 0;              // pixels along the curve
        long height = 0;             // pixels along z
        double heightSpacing = 0;    // mm per row
        double slabThickness = 0;    // mm across the curve
        SlabMode mode = SlabMode::Mean;
        // Turn of the sampling frame about the curve, in degrees (see below); 0: the frame above.
        double angleDegrees = 0;
    };
    // The panoramic image of the path. Null for a path shorter than 1e-6 mm, a size or spacing
    // that is not positive, when memory fails or when cancelled.
    std::shared_ptr<DCMPix> panoramicImage(const N3BezierPath& path, const PanoramicGeometry& geometry,
                                           const std::atomic<bool>* cancel = nullptr) const;
    // Number of samples across a slab of `thickness` mm (see above).
    int slabSampleCount(double thickness) const;
    // The patient point that the image point (x, y) of a panoramic image of `path` shows (on the
    // curve's surface, at the slab's centre).
    static N3Vector panoramicPoint(const N3BezierPath& path, const DCMPix& panoramic, double x, double y);
    // The same for an image made with the turn `angleDegrees`.
    static N3Vector panoramicPoint(const N3BezierPath& path, const DCMPix& panoramic, double x, double y,
                                   double angleDegrees);

    // An MPR image through `point`. Null for an empty volume, when memory fails or when cancelled.
    std::shared_ptr<DCMPix> mprImage(MprOrientation orientation, N3Vector point,
                                     const std::atomic<bool>* cancel = nullptr) const;

private:
    class Pool;
    // Runs fn(row) for every row in [0, rows) on the pool; false when cancelled.
    bool forEachRow(long rows, const std::function<void(long)>& fn, const std::atomic<bool>* cancel) const;

    // A block of `count` floats for a new image: a block of an earlier image that is no longer
    // used when one of that size is kept, else a new one (null when memory fails).
    std::shared_ptr<PixelData> pixelBlock(size_t count) const;
    // A new width x height image of the plane through `origin` (the centre of pixel (0, 0)) along
    // the unit vectors `row` and `column`, pixels spacingX and spacingY mm apart, sampled from the
    // volume row by row on the pool. Null when memory fails or when cancelled.
    std::shared_ptr<DCMPix> planeImage(long width, long height, double spacingX, double spacingY, N3Vector origin,
                                       N3Vector row, N3Vector column, const std::atomic<bool>* cancel) const;

    VolumeSampler sampler_;
    std::unique_ptr<Pool> pool_;
    // Pixel blocks of recent images, reused once their images are released, so that redrawing
    // while the user drags does not allocate and clear new memory every time.
    mutable std::mutex blocksMutex_;
    mutable std::array<std::shared_ptr<PixelData>, 8> blocks_;
};
