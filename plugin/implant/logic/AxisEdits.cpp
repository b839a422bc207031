/*
 * Reads a section record's implant axis as plain geometry. The stored axis region is preferred;
 * the record's relative points stand in when it is missing or has under two points. Either way the
 * jaw ends up as the sign of the length.
 */
#include "plugin/implant/logic/AxisEdits.h"

#include "host/imaging/DCMPix.h"
#include "platform/QtLog.h"

namespace mx::implant {

std::optional<std::pair<platform::Point2D, platform::Point2D>> AxisEdits::relativePoints(const ROIPtr& roi,
                                                                                      const std::optional<SectionImage>& image) {
    if (!roi) {
        platform::logError(QStringLiteral("_relativePointsForRoi return nil !"));
        return std::nullopt;
    }
    return Sections::relativePoints(*roi, image);
}

std::optional<AxisEdits::Start> AxisEdits::start(const QString& key, DCMPix* image) const {
    const TransverseViewDataPtr record = records_.value(key);
    if (!record || !record->containsImplant()) return std::nullopt;
    // The negated comparisons also refuse a NaN spacing, before the divisions below.
    if (!image || !(image->pixelSpacingX() > 0) || !(image->pixelSpacingY() > 0)) return std::nullopt;
    Start start;
    start.image = image;
    bool maxillary = false;
    const ROIPtr& axis = record->parentROI();
    if (axis && axis->points().size() >= 2) {
        start.platform = axis->points()[0]->point();
        maxillary = !(axis->points()[1]->y() > axis->points()[0]->y());
        // The region's points are pixels of its own image, so that image replaces the one passed
        // in.
        if (axis->pix()) start.image = axis->pix();
    } else {
        const RelativePointList& relative = record->parentROIRelativePoints();
        // Millimetres from the centre become pixels: 400 pixels wide at 0.2 mm, x = -3 gives 200 -
        // 15 = 185.
        start.platform = QPointF(double(image->pwidth()) / 2.0 + relative[0].x / image->pixelSpacingX(),
                                 double(image->pheight()) / 2.0 + relative[0].y / image->pixelSpacingY());
        // Equal heights count as maxillary, as for the region above.
        maxillary = !(relative[1].y > relative[0].y);
    }
    start.length = maxillary ? -record->implantLength() : record->implantLength();
    start.position = record->transverseSectionPosition();
    start.blAngle = record->implantBLAngle();
    start.mdAngle = record->implantMDAngle();
    return start;
}

}  // namespace mx::implant
