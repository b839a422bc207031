/*
 * Turns an implant's axis region into the closed outline drawn around it, and answers questions
 * about axis regions by passing them to implant::Outline. Both constructors copy the axis, take
 * the tilt and the shorter-length flag from their record and the catalogue, then call build, which
 * stores the points, the axis angle and the rotation sign. The caller's axis region is left as it
 * is, because the work is done on the copy. The geometry functions keep no state; those that take
 * a view reduce it to its current image first.
 */
#include "plugin/core/MXAlert.h"
#include "plugin/implant/MXImplant.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"
#include "platform/Alerts.h"
#include "platform/QtLog.h"
#include "plugin/implant/logic/Outline.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXRun.h"

namespace mx {

// The fallback is built the first time no run catalogue is found and then lives as long as the
// process, so a reference to it can be kept.
const MXCatalogueDyn& MXImplant::catalogue() {
    if (const MXCatalogueDyn* catalogue = MXRun::catalogue()) return *catalogue;
    static const MXCatalogueDyn shared;
    return shared;
}

// ---- Outline -------------------------------------------------------------------------------------

MXImplant::MXImplant(std::span<const float> widthScalars, std::span<const float> lengthScalars, int numberOfScalars,
                     float length, float width, const ROIPtr& parentROI, const implant::CurrentImplantRecord& current)
    : length_(length), width_(width) {
    // Without an axis the object holds just its length and width: points() is empty and
    // parentROI() null.
    if (!parentROI) return;
    parentROI_ = parentROI->copy();
    isCurViewTransverseView_ = dynamic_cast<CPRTransverseView*>(parentROI->curView()) != nullptr;
    // The tilt that matters is the one the image cannot show. A transverse section shows the BL
    // angle in the drawn axis itself, so the foreshortening comes from the MD angle; on another
    // view it is the reverse. The sign is dropped, as leaning either way shortens alike.
    const float tilt = std::fabs(isCurViewTransverseView_ ? current.MDAngle : current.BLAngle);
    build(widthScalars, lengthScalars, numberOfScalars, tilt, catalogue().isShorterLengthForImplantId(current.implantId));
}

MXImplant::MXImplant(std::span<const float> widthScalars, std::span<const float> lengthScalars, int numberOfScalars,
                     float length, float width, const ROIPtr& parentROI, const TransverseViewData& record)
    : length_(length), width_(width) {
    if (!parentROI) return;
    parentROI_ = parentROI->copy();
    isCurViewTransverseView_ = dynamic_cast<CPRTransverseView*>(parentROI->curView()) != nullptr;
    const float tilt = std::fabs(isCurViewTransverseView_ ? record.implantMDAngle() : record.implantBLAngle());
    build(widthScalars, lengthScalars, numberOfScalars, tilt, catalogue().isShorterLengthForImplantId(record.implantId()));
}

void MXImplant::build(std::span<const float> widthScalars, std::span<const float> lengthScalars, int numberOfScalars,
                      float tiltDegrees, bool shorterLength) {
    // The copy is an outline's reference only: it carries no tag.
    parentROI_->setComments(QString());
    // A shorter point list defines no direction, so angle_ stays 0 and the outline stays empty.
    if (parentROI_->points().size() < 2) return;
    implant::OutlineShape shape =
        implant::Outline::around(*parentROI_, length_, widthScalars, lengthScalars, numberOfScalars, tiltDegrees, shorterLength);
    // Stored before the spacing test below, so the angle and the sign are available even when no
    // outline results.
    isRotationNegative_ = shape.rotationNegative;
    angle_ = shape.angle;
    // An undefined angle is logged and shown in a modal alert, but building goes on and the points
    // are still taken over.
    if (shape.angleUndefined) {
        platform::logError(QStringLiteral("[ROI Angle] is NAN"));
        message(QStringLiteral("nan"), 0.0f, 0);
    }
    // Sizes on the image: a region without spacing has no outline (it would lie at infinity).
    if (shape.noSpacing) {
        platform::logError(QStringLiteral("MXImplant : the axis region has no pixel spacing, no outline"));
        return;
    }
    points_ = std::move(shape.points);
}

void MXImplant::message(const QString& text, float value, int integer) {
    MXAlert::infoMessage(text, value, integer);
}

// ---- Geometry of axis regions (implant::Outline) --------------------------------------------------

double MXImplant::axisAngle(const ROI& roi) { return implant::Outline::axisAngle(roi); }

bool MXImplant::isParentROIMaxillary(const ROI& roi) { return implant::Outline::isMaxillary(roi); }

float MXImplant::BLAngleWithParentROI(const ROI& roi) { return implant::Outline::BLAngle(roi); }

void MXImplant::rotateParentROI(ROI& roi, float angle) {
    if (!implant::Outline::rotateToBLAngle(roi, angle)) platform::log(QStringLiteral("[ROI Angle] is NAN"));
}

float MXImplant::boneLengthFromParentRoi(const ROI& roi) { return implant::Outline::boneLength(roi); }

float MXImplant::boneWidthFromParentRoi(const ROI& roi, CPRTransverseView* view) {
    // A missing view becomes a null image, so implant::Outline decides what the result is then.
    return boneWidthFromParentRoi(roi, view ? view->curDCM() : nullptr);
}

float MXImplant::boneWidthFromParentRoi(const ROI& roi, const DCMPix* image) { return implant::Outline::boneWidth(roi, image); }

float MXImplant::meanForStartWidth(float startWidth, const ROI& roi, CPRTransverseView* view) {
    return meanForStartWidth(startWidth, roi, view ? view->curDCM() : nullptr);
}

float MXImplant::meanForStartWidth(float startWidth, const ROI& roi, const DCMPix* image) {
    return implant::Outline::meanForStartWidth(startWidth, roi, image);
}

}  // namespace mx
