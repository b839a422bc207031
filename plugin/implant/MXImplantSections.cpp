/*
 * Keeps the section records in step with what the middle transverse view shows. The curve position
 * is rounded into a key, and the regions on the view are copied into the record filed under that
 * key, which is made or dropped as needed. Axis points are converted with the size and spacing of
 * the image on show at the time of the call. Everything is written to the run's shared records
 * under the key current at that moment, so after the curve moves ftsp() has to run before the
 * regions are stored.
 */
#include "plugin/implant/MXImplantSections.h"

#include <cmath>

#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"
#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/implant/logic/Sections.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXPluginHub.h"

namespace mx {

float MXImplantSections::roundFtsp(float position) { return implant::Sections::roundPosition(position); }

std::optional<implant::SectionImage> MXImplantSections::sectionImage() const {
    CPRTransverseView* view = MXCprServices::shared()->transverseView(hub_);
    const DCMPix* image = view ? view->curDCM() : nullptr;
    if (!image) return std::nullopt;
    return implant::SectionImage{double(image->pwidth()), double(image->pheight()), view->pixelSpacingX(), view->pixelSpacingY()};
}

void MXImplantSections::ftsp() {
    CPRCurvedPath* curve = hub_.curvedPath();
    if (!curve) return;
    const float rounded = roundFtsp(curve->transverseSectionPosition());
    // An empty key means no section has been set yet, so the first call goes through even if the
    // position equals the stored one. Later moves within one rounding step stay silent: 0.123 and
    // 0.124 both give 0.12.
    if (rounded == runRecords().ftsp && !runRecords().ftspKey.isEmpty()) return;
    // Stored before the post, so that observers read the new section.
    runRecords().setFtsp(rounded, MXPluginHub::ftspKeyWithFtsp(rounded));
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXTSPChangedNotification),
                                                       static_cast<const void*>(&hub_));
}

QString MXImplantSections::getCurrentFstpKey() const { return runRecords().ftspKey; }

float MXImplantSections::transverseSectionPosition() {
    CPRStraightenedView* panoramic = MXCprServices::shared()->panoramicView(hub_);
    // Without a panoramic view or its curve, the last stored position is returned unchanged.
    if (panoramic && panoramic->curvedPath()) runRecords().transverseSectionPosition = panoramic->curvedPath()->transverseSectionPosition();
    return runRecords().transverseSectionPosition;
}

std::shared_ptr<ROIList> MXImplantSections::transverseViewCurRoiList() const {
    CPRTransverseView* view = MXCprServices::shared()->transverseView(hub_);
    // Never null: without a view the list is empty, so the update can use it unchecked.
    return view ? implant::Sections::recordRegions(view->curRoiList()) : std::make_shared<ROIList>();
}

void MXImplantSections::transverseViewDataDicUpdate() {
    const std::shared_ptr<ROIList> list = transverseViewCurRoiList();
    const QString key = runRecords().ftspKey;
    if (TransverseViewDataPtr record = runRecords().transverseViewData) {
        // Relative axis points keep a record alive even with no regions left, since the implant
        // depends on them. When it goes, the dictionary entry and the current pointer are cleared
        // together; otherwise later regions would land in a record the dictionary no longer holds.
        if (list->empty() && record->parentROIRelativePoints().empty()) {
            runRecords().transverseViewDataDic.remove(key);
            runRecords().transverseViewData = nullptr;
        } else {
            record->setRoiList(std::make_shared<ROIList>(*list));
        }
        return;
    }
    if (list->empty()) return;
    CPRCurvedPath* curve = hub_.curvedPath();
    // The record keeps the unrounded curve position while its key comes from the rounded one: at
    // 0.1234 it is filed under the key for 0.12.
    auto record = std::make_shared<TransverseViewData>(std::make_shared<ROIList>(*list),
                                                       curve ? curve->transverseSectionPosition() : runRecords().ftsp);
    runRecords().transverseViewData = record;
    runRecords().transverseViewDataDic.insert(key, record);
}

TransverseViewDataDic MXImplantSections::getTransverseViewDataImplantDic() const {
    return implant::Sections::implantRecords(runRecords().transverseViewDataDic);
}

std::optional<platform::Point2D> MXImplantSections::tvRelativeCoordinateFromPoint(const MyPoint& point) const {
    return implant::Sections::relativeCoordinate(point, sectionImage());
}

// Inverse of the conversion above: with a width of 400 and a spacing of 0.2, x = 250 is held as 10
// mm and comes back as 10 / 0.2 + 200 = 250.
MyPointPtr MXImplantSections::pointFromRelativeCoordinates(const platform::Point2D& relative) const {
    return implant::Sections::pointFromRelative(relative, sectionImage());
}

std::optional<std::pair<platform::Point2D, platform::Point2D>> MXImplantSections::_relativePointsForRoi(const ROI& roi) const {
    return implant::Sections::relativePoints(roi, sectionImage());
}

bool MXImplantSections::saveImplantParentROI(const ROIPtr& roi, const QString& key) {
    // The image is that of the section on show, whatever key is passed, so the key should name
    // that section.
    return implant::Sections::saveAxis(runRecords().transverseViewDataDic, key, roi, sectionImage());
}

}  // namespace mx
