/*
 * Gives the two ends of an implant axis, either as relative section points from its region or as
 * 3D points from the stored record of a section. The first is left to MXImplantSections. The
 * second finds the entry point on the transverse image, then has the curved-reformation services
 * convert it twice, once as it is and once moved by the implant's length and angles.
 */
#include "plugin/implant/AxisEdits.h"

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"
#include "host/view2d/MyPoint.h"
#include "platform/QtLog.h"
#include "plugin/implant/MXImplantSections.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXPluginHub.h"

namespace mx::implant {

std::optional<std::pair<platform::Point2D, platform::Point2D>> AxisEdits::relativePoints(const ROIPtr& roi) const {
    if (!roi) {
        platform::logError(QStringLiteral("_relativePointsForRoi return nil !"));
        return std::nullopt;
    }
    return MXImplantSections(hub_)._relativePointsForRoi(*roi);
}

// p0 and p1 are written only when the answer is true; each check that fails returns before
// touching them.
bool AxisEdits::endPoints(double p0[3], double p1[3], const QString& key) const {
    const TransverseViewDataPtr record = hub_.transverseViewDataDic().value(key);
    if (!record || !record->containsImplant()) return false;
    CPRController* controller = hub_.cprController();
    CPRTransverseView* view = hub_.transverseView() ? hub_.transverseView() : (controller ? controller->middleTransverseView : nullptr);
    DCMPix* image = view ? view->curDCM() : nullptr;
    // Written as !(x > 0) so that a NaN spacing is refused along with zero and negative ones,
    // since the spacings are divisors below.
    if (!view || !image || !(image->pixelSpacingX() > 0) || !(image->pixelSpacingY() > 0)) return false;
    const MXCprServices* cpr = MXCprServices::shared();
    if (!cpr) return false;
    // The axis's first point (the platform) on the transverse image, and its jaw: an axis whose
    // second point lies lower on the image is mandibular. The axis region when the record has one,
    // else its two points relative to the section centre.
    MyPoint entry;
    bool maxillary = false;
    DCMPix* axisImage = image;
    const ROIPtr& axis = record->parentROI();
    if (axis && axis->points().size() >= 2) {
        entry.setPoint(axis->points()[0]->point());
        // Image y grows downwards: points at y 40 and 90 are mandibular, while equal heights count
        // as maxillary.
        maxillary = !(axis->points()[1]->y() > axis->points()[0]->y());
        if (axis->pix()) axisImage = axis->pix();
    } else {
        const RelativePointList& relative = record->parentROIRelativePoints();
        // With a width of 200, a spacing of 0.5 and a relative x of 10, the entry lies at 100 + 20
        // = 120.
        entry.setPoint(QPointF(double(image->pwidth()) / 2.0 + relative[0].x / image->pixelSpacingX(),
                               double(image->pheight()) / 2.0 + relative[0].y / image->pixelSpacingY()));
        maxillary = !(relative[1].y > relative[0].y);
    }
    const float length = maxillary ? -record->implantLength() : record->implantLength();
    const float tsp = record->transverseSectionPosition();
    cpr->pointWithPoint(view, entry, tsp, 0.0f, 0.0f, 0.0f, p0, true, axisImage);
    cpr->pointWithPoint(view, entry, tsp, length, record->implantBLAngle(), record->implantMDAngle(), p1, true, axisImage);
    return true;
}

}  // namespace mx::implant
