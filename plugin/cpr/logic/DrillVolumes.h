#pragma once
// the burn and revert of drill and hole volumes of CPRTransverseViewMD
//
// cpr::DrillVolumes — a volume of the current implant burned into the CT voxels of the run's series,
// and put back. The volume is outlined by ovals on three axial slices of the viewer's series, named
// alike ("DRILL-TSP:<key>"): the full width at the outer end o (the length outside the entry,
// projected by the mesio-distal tilt) and at the tip start p (0.9 of the implant length), a tiny
// oval at the apex a, which is the volume region. The viewer builds the volume between them
// (interpolating the outlines of the slices between) and burns it; the guide tube (drill volume
// only) is outlined the same way ("TUBE-TSP:<key>") but not burned. Every volume is listed in the
// run's MXBurnedVolumes, which puts it back whatever becomes of the records and regions.
//
// It takes the viewer, the section records, the burned list and the keys as arguments; the
// transverse view's extensions gather them from the run, show the wait window and refresh the views.
// A refusal is answered with an error line ("ROIVolume : ...") and changes nothing.
//
// Main thread only.
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "host/imaging/DCMPix.h"
#include "host/imaging/N3Geometry.h"
#include "host/records/MyPoint.h"
#include "host/records/ROI.h"
#include "plugin/plan/MXBurnedVolumes.h"
#include "plugin/plan/TransverseViewData.h"

class Viewer2D;

namespace mx::cpr {

class DrillVolumes {
public:
    // The drill volume: 2 mm wide, from 1 cm outside the entry; every volume burns the value 1900
    // into the voxels between -1000 and 4000.
    static constexpr float kDrillWidthInMm = 2.0f;
    static constexpr float kDrillLengthOutsideInCm = 1.0f;
    static constexpr float kBurnedValue = 1900.0f;
    static constexpr float kValueWindowMin = -1000.0f;
    static constexpr float kValueWindowMax = 4000.0f;

    // What a volume is built from.
    struct Request {
        QString key;                       // the section key of the current implant
        ROIPtr axis;                       // the implant axis the context menu recorded (null: none)
        double viewSectionPosition = 0.0;  // the transverse view's section position (used when the key has no record)
        double implantLengthInCm = 0.0;
        double mdAngleInDegrees = 0.0;     // the implant's mesio-distal tilt
        float widthInMm = 0.0f;
        float lengthOutsideInCm = 0.0f;    // the length outside the entry
        bool addTube = false;              // outline the guide tube too (the drill volume)
        double panoramicWidthInMm = 0.0;   // the panoramic image's width (a tilted implant needs it; 0: none)
        // The patient coordinates of a point of the transverse image at a section position.
        std::function<void(const MyPoint& point, float section, double patient[3])> toPatient;
    };

    // A point of the volume in the series: its slice, its pixel in that slice, its patient place.
    struct SlicePoint {
        int slice = -1;
        QPointF pixel;
        N3Vector patient;
    };

    // The ovals of a volume in the series.
    struct Shape {
        SlicePoint outer;     // o, full width
        SlicePoint apex;      // a, the volume region (1 x 1 pixel)
        SlicePoint tip;       // p, full width
        SlicePoint tubeEnd;   // u, the tube's other end (the outer end when there is no tube)
        QSizeF semiAxes;      // of the full-width ovals (pixels), the long one along the axis's trace
        QSizeF tubeSemiAxes;  // of the tube's ovals (pixels)
        double degrees = 0.0; // the turn of the full-width and tube ovals
        bool addTube = false;
    };

    // Why shape() refused a volume.
    enum class Refusal {
        None,
        NoAxis,            // no implant axis was recorded
        VolumeExists,      // the section has a volume already
        NoSize,            // no implant length, axis length or width
        NoPanoramicImage,  // a tilted implant without the panoramic image's width
        OuterEndOutside,   // the volume's outer end (outside the entry) lies outside the series
        OtherPointOutside, // the apex, the tip start or the tube's end lies outside the series
    };

    // The ovals of the volume of a request in the series `slices`; nullopt (with an error line, and
    // the reason in `why` when given) without an implant axis (a length region commented "Maxillon
    // Implant Guide"), for a section that has a volume already, without an implant size, for a
    // tilted implant without a panoramic image, or when a point of the volume lies outside the
    // series.
    static std::optional<Shape> shape(const Request& request, const DCMPixList& slices, const TransverseViewDataDic& records,
                                      const MXBurnedVolumes& burned, Refusal* why = nullptr);
    // Adds the volume's ovals to the viewer's region lists and records the volume region (the
    // apex's oval) in the record of `key` (when there is one) and in the burned list. Answers the
    // volume region.
    static ROIPtr outline(Viewer2D& viewer, const Shape& shape, const QString& key, const TransverseViewDataDic& records,
                          MXBurnedVolumes& burned);
    // Builds the volume of the region `outline` answered and burns `pixelValue` into its voxels
    // (those between the value window only); then outlines the guide tube, when asked, and builds
    // its volume without burning it.
    static void burn(Viewer2D& viewer, const Shape& shape, const ROIPtr& volume, const QString& key, float pixelValue);

    // Puts back the voxels of the volume of `key` (when its viewer is still open) and removes its
    // regions of both names from that viewer; the volume leaves the burned list and the records
    // forget its region. Answers the volume taken from the list (nullopt when the key has none).
    static std::optional<MXBurnedVolume> revert(const QString& key, MXBurnedVolumes& burned, const TransverseViewDataDic& records);
    // Reverts every volume, latest first, so that voxels burned twice come back to their original
    // values in any case. Answers the volumes in that order.
    static std::vector<MXBurnedVolume> revertAll(MXBurnedVolumes& burned, const TransverseViewDataDic& records);
};

}  // namespace mx::cpr
