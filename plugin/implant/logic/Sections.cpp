/*
 * Turns what is drawn on a transverse image into what a section record keeps. An axis goes from
 * saveAxis through relativePoints to relativeCoordinate, and reaches the record only after the
 * conversion and the length test have both passed. pointFromRelative is the way back to pixels.
 * The two filters build new containers and leave their input as it was.
 */
#include "plugin/implant/logic/Sections.h"

#include <cmath>

#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"

namespace mx::implant {

float Sections::roundPosition(float position) {
    const float scaled = position * 100.0f;
    // The constant is the largest float below 0.5. With 0.5 itself, a scaled value of 0.49999997
    // would sum to 1.0 in single precision and round up. copysign makes negatives mirror
    // positives: -0.026 scales to -2.6, becomes about -3.1, truncates to -3 and gives -0.03.
    return std::trunc(scaled + std::copysign(0.49999997f, scaled)) / 100.0f;
}

TransverseViewDataDic Sections::implantRecords(const TransverseViewDataDic& records) {
    TransverseViewDataDic implants;
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        if (it.value() && it.value()->containsImplant()) implants.insert(it.key(), it.value());
    return implants;
}

std::shared_ptr<ROIList> Sections::recordRegions(const ROIList& shown) {
    auto list = std::make_shared<ROIList>();
    for (const ROIPtr& roi : shown) {
        if (!roi) continue;
        const QString comment = roi->comments();
        if (comment == QLatin1String(MXROICommentImplantTitle)) continue;
        if (roi->type() == ROITypeText) continue;
        // Regions other than length lines keep this 1.0 and so pass the length test below.
        double length = 1.0;
        if (roi->type() == ROITypeLength)
            length = roi->points().size() >= 2 ? roi->LengthInCm(roi->points()[0]->point(), roi->points()[1]->point()) : 0.0;
        // Written as a negation so that a NaN length is dropped too.
        if (!(length > 0.05)) continue;
        if (comment.contains(QLatin1String("Nerve"))) continue;
        if (comment.contains(QLatin1String(MXROICommentModelTitle))) continue;
        if (comment == QLatin1String(MXROICommentImplantContourTitle)) continue;
        if (comment == QLatin1String(MXROICommentImplantGuideTitle)) continue;
        list->push_back(roi);
    }
    return list;
}

std::optional<platform::Point2D> Sections::relativeCoordinate(const MyPoint& point, const std::optional<SectionImage>& image) {
    if (!image) return std::nullopt;
    // On an image 400 pixels wide with 0.1 mm spacing, x = 250 gives (250 - 200) * 0.1 = 5 mm.
    return platform::Point2D{(point.x() - image->width / 2.0) * image->spacingX, (point.y() - image->height / 2.0) * image->spacingY};
}

MyPointPtr Sections::pointFromRelative(const platform::Point2D& relative, const std::optional<SectionImage>& image) {
    if (!image || !(image->spacingX > 0.0) || !(image->spacingY > 0.0)) return nullptr;
    return MyPoint::point(QPointF(image->width / 2.0 + relative.x / image->spacingX, image->height / 2.0 + relative.y / image->spacingY));
}

std::optional<std::pair<platform::Point2D, platform::Point2D>> Sections::relativePoints(const ROI& roi, const std::optional<SectionImage>& image) {
    std::optional<platform::Point2D> a, b;
    // With fewer than two points both ends stay empty and take the logged failure below.
    if (roi.points().size() >= 2) {
        a = relativeCoordinate(*roi.points()[0], image);
        b = relativeCoordinate(*roi.points()[1], image);
    }
    const bool notNumbers = !a || !b || std::isnan(a->x) || std::isnan(a->y) || std::isnan(b->x) || std::isnan(b->y);
    // A zero spacing turns both ends into 0, so this test catches it as well.
    if (notNumbers || (a->x == 0 && a->y == 0 && b->x == 0 && b->y == 0)) {
        platform::logError(QStringLiteral("_relativePointsForRoi return nil !"));
        return std::nullopt;
    }
    return std::make_pair(*a, *b);
}

bool Sections::saveAxis(TransverseViewDataDic& records, const QString& key, const ROIPtr& roi, const std::optional<SectionImage>& image) {
    TransverseViewDataPtr record = records.value(key);
    if (!record || !roi) return false;
    const auto relative = relativePoints(*roi, image);
    if (!relative) return false;
    // An axis of (nearly) no length is no axis: its apex dragged onto its platform (the platform's
    // handle taken by a new line drawn from it) would size the catalogue's smallest implant on it.
    if (roi->points().size() >= 2 && !(roi->LengthInCm(roi->points()[0]->point(), roi->points()[1]->point()) > kMinAxisLengthCm)) {
        platform::logError(QStringLiteral("implant axis of %1 mm not stored: an axis is longer than %2 mm")
                               .arg(roi->LengthInCm(roi->points()[0]->point(), roi->points()[1]->point()) * 10.0, 0, 'f', 2)
                               .arg(kMinAxisLengthCm * 10.0, 0, 'f', 0));
        return false;
    }
    record->setParentROI(roi);
    record->parentROIRelativePoints() = {relative->first, relative->second};
    return true;
}

}  // namespace mx::implant
