#include "plugin/implant/MXImplantSections.h"

#include <cmath>

#include "host/cpr/CPRCurvedPath.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/services/MXPluginHub.h"

namespace mx {

float MXImplantSections::roundFtsp(float position) {
    const float scaled = position * 100.0f;
    return std::trunc(scaled + std::copysign(0.49999997f, scaled)) / 100.0f;
}

void MXImplantSections::ftsp() {
    CPRCurvedPath* curve = hub_.curvedPath();
    if (!curve) return;
    const float rounded = roundFtsp(curve->transverseSectionPosition());
    if (rounded == hub_.ftsp() && !hub_.ftspKey().isEmpty()) return;
    hub_.setFtsp(rounded, MXPluginHub::ftspKeyWithFtsp(rounded));
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXTSPChangedNotification),
                                                       static_cast<const void*>(&hub_));
}

QString MXImplantSections::getCurrentFstpKey() const { return hub_.ftspKey(); }

float MXImplantSections::transverseSectionPosition() {
    CPRStraightenedView* panoramic = hub_.panoramicView();
    if (panoramic && panoramic->curvedPath()) hub_.setTransverseSectionPosition(panoramic->curvedPath()->transverseSectionPosition());
    return hub_.transverseSectionPosition();
}

std::shared_ptr<ROIList> MXImplantSections::transverseViewCurRoiList() const {
    auto list = std::make_shared<ROIList>();
    CPRTransverseView* view = hub_.transverseView();
    if (!view) return list;
    for (const ROIPtr& roi : view->curRoiList()) {
        if (!roi) continue;
        const QString comment = roi->comments();
        if (comment == QLatin1String(MXROICommentImplantTitle)) continue;
        if (roi->type() == ROITypeText) continue;
        double length = 1.0;
        if (roi->type() == ROITypeLength)
            length = roi->points().size() >= 2 ? roi->LengthInCm(roi->points()[0]->point(), roi->points()[1]->point()) : 0.0;
        if (!(length > 0.05)) continue;
        if (comment.contains(QLatin1String("Nerve"))) continue;
        if (comment.contains(QLatin1String(MXROICommentModelTitle))) continue;
        if (comment == QLatin1String(MXROICommentImplantContourTitle)) continue;
        if (comment == QLatin1String(MXROICommentImplantGuideTitle)) continue;
        list->push_back(roi);
    }
    return list;
}

void MXImplantSections::transverseViewDataDicUpdate() {
    const std::shared_ptr<ROIList> list = transverseViewCurRoiList();
    const QString key = hub_.ftspKey();
    if (TransverseViewDataPtr record = hub_.transverseViewData()) {
        if (list->empty() && record->parentROIRelativePoints().empty()) {
            hub_.transverseViewDataDic().remove(key);
            hub_.setTransverseViewData(nullptr);
        } else {
            record->setRoiList(std::make_shared<ROIList>(*list));
        }
        return;
    }
    if (list->empty()) return;
    CPRCurvedPath* curve = hub_.curvedPath();
    auto record = std::make_shared<TransverseViewData>(std::make_shared<ROIList>(*list),
                                                       curve ? curve->transverseSectionPosition() : hub_.ftsp());
    hub_.setTransverseViewData(record);
    hub_.transverseViewDataDic().insert(key, record);
}

TransverseViewDataDic MXImplantSections::getTransverseViewDataImplantDic() const {
    TransverseViewDataDic implants;
    const TransverseViewDataDic& records = hub_.transverseViewDataDic();
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        if (it.value() && it.value()->containsImplant()) implants.insert(it.key(), it.value());
    return implants;
}

std::optional<platform::Point2D> MXImplantSections::_tvRelativeCoordinateFromPoint(const MyPoint& point) const {
    CPRTransverseView* view = hub_.transverseView();
    const DCMPix* image = view ? view->curDCM() : nullptr;
    if (!image) return std::nullopt;
    return platform::Point2D{(point.x() - double(image->pwidth()) / 2.0) * view->pixelSpacingX(),
                             (point.y() - double(image->pheight()) / 2.0) * view->pixelSpacingY()};
}

MyPointPtr MXImplantSections::_pointFromRelativeCoordinates(const platform::Point2D& relative) const {
    CPRTransverseView* view = hub_.transverseView();
    const DCMPix* image = view ? view->curDCM() : nullptr;
    if (!image || !(view->pixelSpacingX() > 0.0) || !(view->pixelSpacingY() > 0.0)) return nullptr;
    return MyPoint::point(QPointF(double(image->pwidth()) / 2.0 + relative.x / view->pixelSpacingX(),
                                  double(image->pheight()) / 2.0 + relative.y / view->pixelSpacingY()));
}

std::optional<std::pair<platform::Point2D, platform::Point2D>> MXImplantSections::_relativePointsForRoi(const ROI& roi) const {
    std::optional<platform::Point2D> a, b;
    if (roi.points().size() >= 2) {
        a = _tvRelativeCoordinateFromPoint(*roi.points()[0]);
        b = _tvRelativeCoordinateFromPoint(*roi.points()[1]);
    }
    const bool notNumbers = !a || !b || std::isnan(a->x) || std::isnan(a->y) || std::isnan(b->x) || std::isnan(b->y);
    if (notNumbers || (a->x == 0 && a->y == 0 && b->x == 0 && b->y == 0)) {
        platform::logError(QStringLiteral("_relativePointsForRoi return nil !"));
        return std::nullopt;
    }
    return std::make_pair(*a, *b);
}

bool MXImplantSections::_saveImplantParentROI(const ROIPtr& roi, const QString& key) {
    TransverseViewDataPtr record = hub_.transverseViewDataDic().value(key);
    if (!record || !roi) return false;
    const auto relative = _relativePointsForRoi(*roi);
    if (!relative) return false;
    record->setParentROI(roi);
    record->parentROIRelativePoints() = {relative->first, relative->second};
    return true;
}

}  // namespace mx
