#include "plugin/core/MXAlert.h"
#include "plugin/implant/MXImplant.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"
#include "platform/Alerts.h"
#include "platform/QtLog.h"
#include "plugin/implant/logic/CurrentImplant.h"
#include "plugin/implant/logic/Outline.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXPluginHub.h"

namespace mx {

namespace {

// The catalogue service of the run, or one of the process when no run holds one (the table is
// constant, so both answer alike).
const MXCatalogueDyn& catalogue() {
    if (MXPluginHub* hub = MXPluginHub::plugin(); hub && hub->catalogue()) return *hub->catalogue();
    static const MXCatalogueDyn shared;
    return shared;
}

}  // namespace

// ---- Outline -------------------------------------------------------------------------------------

MXImplant::MXImplant(std::span<const float> widthScalars, std::span<const float> lengthScalars, int numberOfScalars,
                     float length, float width, const ROIPtr& parentROI)
    : length_(length), width_(width) {
    if (!parentROI) return;
    parentROI_ = parentROI->copy();
    isCurViewTransverseView_ = dynamic_cast<CPRTransverseView*>(parentROI->curView()) != nullptr;
    const float tilt = std::fabs(isCurViewTransverseView_ ? currentMDAngle() : currentBLAngle());
    build(widthScalars, lengthScalars, numberOfScalars, tilt, catalogue().isShorterLengthForImplantId(currentImplantId()));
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
    if (parentROI_->points().size() < 2) return;
    implant::OutlineShape shape =
        implant::Outline::around(*parentROI_, length_, widthScalars, lengthScalars, numberOfScalars, tiltDegrees, shorterLength);
    isRotationNegative_ = shape.rotationNegative;
    angle_ = shape.angle;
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
    return boneWidthFromParentRoi(roi, view ? view->curDCM() : nullptr);
}

float MXImplant::boneWidthFromParentRoi(const ROI& roi, const DCMPix* image) { return implant::Outline::boneWidth(roi, image); }

float MXImplant::meanForStartWidth(float startWidth, const ROI& roi, CPRTransverseView* view) {
    return meanForStartWidth(startWidth, roi, view ? view->curDCM() : nullptr);
}

float MXImplant::meanForStartWidth(float startWidth, const ROI& roi, const DCMPix* image) {
    return implant::Outline::meanForStartWidth(startWidth, roi, image);
}

// ---- Class state (implant::CurrentImplant) ---------------------------------------------------------

void MXImplant::setDefaultImplantId(qint64 implantId) { implant::CurrentImplant::setDefaultImplantId(implantId, catalogue()); }
qint64 MXImplant::defaultImplantId() { return implant::CurrentImplant::defaultImplantId(); }
QString MXImplant::defaultImplant() { return implant::CurrentImplant::defaultImplant(); }
void MXImplant::setDefaultImplantWidth(float width) { implant::CurrentImplant::setDefaultImplantWidth(width); }
float MXImplant::defaultImplantWidth() { return implant::CurrentImplant::defaultImplantWidth(); }
void MXImplant::setAutoWidth(bool autoWidth) { implant::CurrentImplant::setAutoWidth(autoWidth); }
bool MXImplant::autoWidth() { return implant::CurrentImplant::autoWidth(); }
void MXImplant::setCurrentImplant(const QString& implant) { implant::CurrentImplant::setImplant(implant); }
QString MXImplant::currentImplant() { return implant::CurrentImplant::implant(); }
void MXImplant::setCurrentImplantId(qint64 implantId) { implant::CurrentImplant::setImplantId(implantId); }
qint64 MXImplant::currentImplantId() { return implant::CurrentImplant::implantId(); }
void MXImplant::setCurrentImplantDrillWidth(float width) { implant::CurrentImplant::setDrillWidth(width); }
float MXImplant::currentImplantDrillWidth() { return implant::CurrentImplant::drillWidth(); }
void MXImplant::setCurrentImplantNumber(const QString& number) { implant::CurrentImplant::setNumber(number); }
QString MXImplant::currentImplantNumber() { return implant::CurrentImplant::number(); }
void MXImplant::setCurrentImplantWidth(float width) { implant::CurrentImplant::setWidth(width); }
float MXImplant::currentImplantWidth() { return implant::CurrentImplant::width(); }
void MXImplant::setCurrentImplantLength(float length) { implant::CurrentImplant::setLength(length); }
float MXImplant::currentImplantLength() { return implant::CurrentImplant::length(); }
void MXImplant::setCurrentBLAngle(float angle) { implant::CurrentImplant::setBLAngle(angle); }
float MXImplant::currentBLAngle() { return implant::CurrentImplant::BLAngle(); }
void MXImplant::setNewBLAngle(float angle) { implant::CurrentImplant::setNewBLAngle(angle); }
float MXImplant::newBLAngle() { return implant::CurrentImplant::newBLAngle(); }
void MXImplant::setCurrentMDAngle(float angle) { implant::CurrentImplant::setMDAngle(angle); }
float MXImplant::currentMDAngle() { return implant::CurrentImplant::MDAngle(); }
void MXImplant::setCurrentImplantIsMaxillary(bool maxillary) { implant::CurrentImplant::setIsMaxillary(maxillary); }
bool MXImplant::currentImplantIsMaxillary() { return implant::CurrentImplant::isMaxillary(); }
void MXImplant::setCurrentROIVolume(ROIPtr region) { implant::CurrentImplant::setROIVolume(std::move(region)); }
ROIPtr MXImplant::currentROIVolume() { return implant::CurrentImplant::ROIVolume(); }

}  // namespace mx
