#pragma once
// implant::Sections — the section records as the implant planning keeps them, apart from the views
// (the widget-free part of MXImplantSections, which forwards here with the run's records and the
// middle transverse view's image): rounded section positions, the records that hold an implant, the
// regions of a view that belong in a record, and an implant axis stored relative to the centre of
// the transverse image (so that it survives a new slicing of the section).
//
// Relative coordinates: a point (x, y) of the transverse image in pixels is held as
// ((x - W / 2) * sx, (y - H / 2) * sy) in millimetres, W x H the image's size and sx, sy the view's
// pixel spacings.
//
// Pure functions of their arguments. Main thread only.
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include "host/records/MyPoint.h"
#include "host/records/ROI.h"
#include "platform/BoxedValues.h"
#include "plugin/plan/TransverseViewData.h"

namespace mx::implant {

// The transverse image the relative coordinates refer to: its size in pixels and the view's spacings.
struct SectionImage {
    double width = 0.0;
    double height = 0.0;
    double spacingX = 0.0;
    double spacingY = 0.0;
};

class Sections {
public:
    // The shortest implant axis (cm, exclusive): a length line drawn no longer places no implant, and
    // an axis edited down to it is not stored.
    static constexpr double kMinAxisLengthCm = 0.1;

    // p x 100 rounded half away from zero to a whole number, divided by 100 (single precision).
    static float roundPosition(float position);
    // The records that hold an implant, under their keys.
    static TransverseViewDataDic implantRecords(const TransverseViewDataDic& records);
    // The regions of `shown` that belong in a record: everything but the plug-in's own drawings
    // (implant outline and contour, labels, nerve and model regions, the implant axis) and length
    // lines of 0.05 cm or less.
    static std::shared_ptr<ROIList> recordRegions(const ROIList& shown);

    // The relative coordinates of a point of the image; nullopt without image.
    static std::optional<platform::Point2D> relativeCoordinate(const MyPoint& point, const std::optional<SectionImage>& image);
    // The point of the image at relative coordinates (null without image or with a zero spacing).
    static MyPointPtr pointFromRelative(const platform::Point2D& relative, const std::optional<SectionImage>& image);
    // The relative coordinates of the region's first two points; nullopt (logged "*** _relativePointsForRoi
    // return nil !") when a value is not a number or all four are 0.
    static std::optional<std::pair<platform::Point2D, platform::Point2D>> relativePoints(const ROI& roi,
                                                                                       const std::optional<SectionImage>& image);
    // Stores `roi` as the implant axis of the key's record (nothing without a record). The record's
    // relative points are replaced only once the new ones are known: an axis whose points cannot be
    // converted, or no longer than kMinAxisLengthCm (logged), leaves the record (and its implant) as
    // it was. True when stored.
    static bool saveAxis(TransverseViewDataDic& records, const QString& key, const ROIPtr& roi, const std::optional<SectionImage>& image);
};

}  // namespace mx::implant
