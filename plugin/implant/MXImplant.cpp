#include "plugin/implant/MXImplant.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QWidget>

#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"
#include "platform/Alerts.h"
#include "platform/QtLog.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/services/MXPluginHub.h"

namespace mx {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct State {
    qint64 defaultImplantId = 0;
    QString defaultImplant;
    float defaultImplantWidth = 0.0f;
    QString currentImplant;
    qint64 currentImplantId = 0;
    float currentImplantDrillWidth = 0.0f;
    float currentImplantWidth = 0.0f;
    float currentImplantLength = 0.0f;
    float currentBLAngle = 0.0f;
    float newBLAngle = 0.0f;
    float currentMDAngle = 0.0f;
    bool currentImplantIsMaxillary = false;
    QString currentImplantNumber;
    ROIPtr currentROIVolume;
    bool autoWidth = false;
};

State& state() {
    static State s;
    return s;
}

// The catalogue service of the run, or one of the process when no run holds one (the table is
// constant, so both answer alike).
const MXCatalogueDyn& catalogue() {
    if (MXPluginHub* hub = MXPluginHub::plugin(); hub && hub->catalogue()) return *hub->catalogue();
    static const MXCatalogueDyn shared;
    return shared;
}

// The spacings the axis angle is measured with: the region's, or 1 and 1 when either is 0.
void angleSpacings(const ROI& roi, double& sx, double& sy) {
    sx = roi.pixelSpacingX();
    sy = roi.pixelSpacingY();
    if (sx == 0.0 || sy == 0.0) sx = sy = 1.0;
}

// A closed polygon on the axis region's image carrying `points`, turned by `degrees` about `center`.
void turnPoints(MyPointList& points, const ROI& like, double degrees, const QPointF& center) {
    ROI polygon(ROITypeClosedPolygon, like.pixelSpacingX(), like.pixelSpacingY(), like.imageOrigin());
    polygon.setPix(like.sharedPix());
    polygon.setPoints(points);
    polygon.rotate(degrees, center);
    points = polygon.points();
}

// The mean of the values of the pixels an oval of semi-axes `radius` pixels centred on `centre` covers.
float ovalMean(const ROI& like, const DCMPix& image, const QPointF& centre, double radius) {
    ROI probe(ROITypeOval, like.pixelSpacingX(), like.pixelSpacingY(), like.imageOrigin());
    probe.setROIRect({centre, QSizeF(radius, radius)});
    float mean = 0.0f, total = -1.0f, dev = 0.0f, min = 0.0f, max = 0.0f;
    image.computeROI(&probe, &mean, &total, &dev, &min, &max);
    return mean;
}

// The implant planning's services for the other subsystems, registered when the library loads.
class ImplantServices final : public MXImplantServices {
public:
    float currentImplantWidth() const override { return MXImplant::currentImplantWidth(); }
    float currentImplantLength() const override { return MXImplant::currentImplantLength(); }
    float currentMDAngle() const override { return MXImplant::currentMDAngle(); }
    ROIPtr currentROIVolume() const override { return MXImplant::currentROIVolume(); }
    void setCurrentROIVolume(ROIPtr region) const override { MXImplant::setCurrentROIVolume(std::move(region)); }
    bool isImplantInfoPanelVisible() const override {
        MXImplantInfoWindowController* panel = MXPluginHub::plugin() ? MXPluginHub::plugin()->implantInfoWindowController() : nullptr;
        return panel && panel->window() && panel->window()->isVisible();
    }
    void closeImplantInfoPanel() const override {
        if (MXImplantInfoWindowController* panel = MXPluginHub::plugin() ? MXPluginHub::plugin()->implantInfoWindowController() : nullptr)
            panel->close();
    }
};

ImplantServices implantServices;
const bool implantServicesRegistered = (MXImplantServices::setShared(&implantServices), true);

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
    const MyPointList& axis = parentROI_->points();
    if (axis.size() < 2) return;
    const QPointF p0 = axis[0]->point();
    const QPointF p1 = axis[1]->point();
    isRotationNegative_ = p0.x() > p1.x();

    const double theta = axisAngle(*parentROI_);
    if (std::isnan(theta)) {
        angle_ = 0.0f;
        platform::logError(QStringLiteral("[ROI Angle] is NAN"));
        message(QStringLiteral("nan"), 0.0f, 0);
    } else {
        angle_ = float(theta);
    }

    // Sizes on the image: a region without spacing has no outline (it would lie at infinity).
    const double sx = parentROI_->pixelSpacingX();
    const double sy = parentROI_->pixelSpacingY();
    if (!(sx > 0.0) || !(sy > 0.0)) {
        platform::logError(QStringLiteral("MXImplant : the axis region has no pixel spacing, no outline"));
        return;
    }
    const size_t n = size_t(std::clamp<long>(numberOfScalars, 0, long(std::min(widthScalars.size(), lengthScalars.size()))));
    const float cx = float(p0.x());
    const float cy = float(p0.y());
    // Depths are shortened by the cosine of the tilt (the implant seen at an angle).
    const float lengthInPixels = float(10.0 * double(length_) / sy);
    const float projected = lengthInPixels * std::cos(float(double(tiltDegrees) * kPi / 180.0));
    const float shortening = std::cos(float(double(tiltDegrees) * kPi / 180.0));

    points_.clear();
    points_.reserve(2 * n + 1);
    for (size_t i = 0; i < n; ++i)
        points_.push_back(MyPoint::point(QPointF(double(cx) - double(widthScalars[i]) / sx,
                                                 double(cy) - double(lengthScalars[i]) / sy * double(shortening))));
    if (!shorterLength) points_.push_back(MyPoint::point(QPointF(double(cx), double(cy - projected))));
    for (size_t i = n; i-- > 0;) {
        const QPointF left = points_[i]->point();
        points_.push_back(MyPoint::point(QPointF(double(cx) + (double(cx) - left.x()), left.y())));
    }
    // The outline was drawn upwards from P0: turn it onto the axis.
    turnPoints(points_, *parentROI_, isRotationNegative_ ? 360.0 - double(angle_) : double(angle_), p0);
}

void MXImplant::message(const QString& text, float value, int integer) {
    platform::AlertSpec spec;
    spec.messageText = QStringLiteral("Info");
    spec.informativeText = text + QString::asprintf(" float:%0.3f integer:%i", double(value), integer);
    spec.buttons = QStringList{QStringLiteral("OK")};
    platform::Alert::runModal(spec);
}

// ---- Geometry of axis regions --------------------------------------------------------------------

double MXImplant::axisAngle(const ROI& roi) {
    const MyPointList& points = roi.points();
    if (points.size() < 2) return std::nan("");
    double sx = 1.0, sy = 1.0;
    angleSpacings(roi, sx, sy);
    const QPointF p0 = points[0]->point();
    const QPointF p1 = points[1]->point();
    // a: straight up; b: along the axis.
    const double ay = -sy;
    const double bx = (p1.x() - p0.x()) * sx;
    const double by = (p1.y() - p0.y()) * sy;
    const double lengths = std::sqrt(ay * ay) * std::sqrt(bx * bx + by * by);
    if (!(lengths > 0.0)) return std::nan("");
    const double c = std::clamp((ay * by) / lengths, -1.0, 1.0);
    return std::acos(c) * 180.0 / kPi;
}

bool MXImplant::isParentROIMaxillary(const ROI& roi) {
    const MyPointList& points = roi.points();
    if (points.size() < 2) return true;
    return !(points[1]->y() > points[0]->y());
}

float MXImplant::BLAngleWithParentROI(const ROI& roi) {
    double e = axisAngle(roi);
    if (std::isnan(e)) return 0.0f;
    if (!isParentROIMaxillary(roi)) e = 180.0 - e;
    if (roi.points()[0]->x() > roi.points()[1]->x()) e = -e;
    return float(std::clamp(e, -89.9, 89.9));
}

void MXImplant::rotateParentROI(ROI& roi, float angle) {
    if (roi.points().size() < 2) return;
    double b = axisAngle(roi);
    const bool maxillary = isParentROIMaxillary(roi);
    if (std::isnan(b)) {
        b = 0.0;
        platform::log(QStringLiteral("[ROI Angle] is NAN"));
    }
    const QPointF p0 = roi.points()[0]->point();
    if (roi.points()[0]->x() > roi.points()[1]->x()) b = -b;
    // Upright first, then to the angle from the jaw's direction.
    roi.rotate(360.0 - b, p0);
    double c = std::fabs(double(angle));
    if (!maxillary) c = 180.0 - c;
    if (angle < 0.0f) c = 360.0 - c;
    roi.rotate(c, p0);
}

float MXImplant::boneLengthFromParentRoi(const ROI& roi) {
    if (roi.points().size() < 2) return 0.0f;
    const double length = roi.Length(roi.points()[0]->point(), roi.points()[1]->point());
    return float(length - double(isParentROIMaxillary(roi) ? MXSafeDistanceMaxillary : MXSafeDistanceMandibular));
}

float MXImplant::boneWidthFromParentRoi(const ROI& roi, CPRTransverseView* view) {
    return boneWidthFromParentRoi(roi, view ? view->curDCM() : nullptr);
}

float MXImplant::boneWidthFromParentRoi(const ROI& roi, const DCMPix* image) {
    const double s = roi.pixelSpacingX();
    if (!image || roi.points().empty() || !(s > 0.0)) return 0.3f;
    // Reference: the mean within 3 mm of the platform.
    const float threshold = ovalMean(roi, *image, roi.points()[0]->point(), 3.0 / s) / 4.0f;
    double width = 12.0 / s;
    for (int k = 0; k <= 9; ++k) {
        width = (12.0 - k) / s;
        if (meanForStartWidth(float(width), roi, image) > threshold) break;
    }
    return float(width * s / 10.0);
}

float MXImplant::meanForStartWidth(float startWidth, const ROI& roi, CPRTransverseView* view) {
    return meanForStartWidth(startWidth, roi, view ? view->curDCM() : nullptr);
}

float MXImplant::meanForStartWidth(float startWidth, const ROI& roi, const DCMPix* image) {
    const double s = roi.pixelSpacingX();
    if (!image || roi.points().size() < 2 || !(s > 0.0)) return 0.0f;
    const QPointF p0 = roi.points()[0]->point();
    double theta = axisAngle(roi);
    if (std::isnan(theta)) theta = 0.0;
    const bool negative = p0.x() > roi.points()[1]->x();
    const double h = double(startWidth) / 2.0 + 1.0 / s + 1.0 / s;
    // A line across the axis through P0: horizontal, turned like the axis.
    MyPointList ends{MyPoint::point(QPointF(p0.x() - h, p0.y())), MyPoint::point(QPointF(p0.x() + h, p0.y()))};
    ROI across(ROITypeLength, roi.pixelSpacingX(), roi.pixelSpacingY(), roi.imageOrigin());
    across.setPoints(ends);
    across.rotate(negative ? 360.0 - theta : theta, p0);
    const float first = ovalMean(roi, *image, across.points()[0]->point(), 1.0 / s);
    const float second = ovalMean(roi, *image, across.points()[1]->point(), 1.0 / s);
    return std::min(first, second);
}

// ---- Class state -----------------------------------------------------------------------------------

void MXImplant::setDefaultImplantId(qint64 implantId) {
    if (!catalogue().implantIdExist(implantId)) {
        platform::logError(QStringLiteral("default implantId %1 not found, the first system is used").arg(implantId));
        implantId = 0;
    }
    state().defaultImplantId = implantId;
    state().defaultImplant = catalogue().stringForImplantId(implantId);
}

qint64 MXImplant::defaultImplantId() { return state().defaultImplantId; }
QString MXImplant::defaultImplant() { return state().defaultImplant; }
void MXImplant::setDefaultImplantWidth(float width) { state().defaultImplantWidth = width; }
float MXImplant::defaultImplantWidth() { return state().defaultImplantWidth; }
void MXImplant::setAutoWidth(bool autoWidth) { state().autoWidth = autoWidth; }
bool MXImplant::autoWidth() { return state().autoWidth; }
void MXImplant::setCurrentImplant(const QString& implant) { state().currentImplant = implant; }
QString MXImplant::currentImplant() { return state().currentImplant; }
void MXImplant::setCurrentImplantId(qint64 implantId) { state().currentImplantId = implantId; }
qint64 MXImplant::currentImplantId() { return state().currentImplantId; }
void MXImplant::setCurrentImplantDrillWidth(float width) { state().currentImplantDrillWidth = width; }
float MXImplant::currentImplantDrillWidth() { return state().currentImplantDrillWidth; }
void MXImplant::setCurrentImplantNumber(const QString& number) { state().currentImplantNumber = number; }
QString MXImplant::currentImplantNumber() { return state().currentImplantNumber; }
void MXImplant::setCurrentImplantWidth(float width) { state().currentImplantWidth = width; }
float MXImplant::currentImplantWidth() { return state().currentImplantWidth; }
void MXImplant::setCurrentImplantLength(float length) { state().currentImplantLength = length; }
float MXImplant::currentImplantLength() { return state().currentImplantLength; }
void MXImplant::setCurrentBLAngle(float angle) { state().currentBLAngle = angle; }
float MXImplant::currentBLAngle() { return state().currentBLAngle; }
void MXImplant::setNewBLAngle(float angle) { state().newBLAngle = angle; }
float MXImplant::newBLAngle() { return state().newBLAngle; }
void MXImplant::setCurrentMDAngle(float angle) { state().currentMDAngle = angle; }
float MXImplant::currentMDAngle() { return state().currentMDAngle; }
void MXImplant::setCurrentImplantIsMaxillary(bool maxillary) { state().currentImplantIsMaxillary = maxillary; }
bool MXImplant::currentImplantIsMaxillary() { return state().currentImplantIsMaxillary; }
void MXImplant::setCurrentROIVolume(ROIPtr region) { state().currentROIVolume = std::move(region); }
ROIPtr MXImplant::currentROIVolume() { return state().currentROIVolume; }

}  // namespace mx
