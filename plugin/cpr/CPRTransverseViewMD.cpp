#include "plugin/cpr/CPRTransverseViewMD.h"

#include <QString>

#include <cassert>
#include <cmath>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRClusterView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLog.h"
#include "plugin/cpr/CPRControllerMXAdd.h"

namespace mx {

namespace {

constexpr double kPi = 3.141592653589793;

// Comment of the implant outline region, compared exactly.
const QString kImplantComment = QStringLiteral("Maxillon Implant");
const QString kNervePointLComment = QStringLiteral("NervePointL");
const QString kNervePointRComment = QStringLiteral("NervePointR");
const QString kNerveComment = QStringLiteral("Nerve");

// Zoom-level counter of the transverse views; only ever cleared.
int zoomLevel = 0;

// Degrees to radians as the axis operations take them: angle / 180 in single precision, times pi.
float radians(float degrees) { return float(double(degrees / 180.0f) * kPi); }

double degreesFromRadians(double radians) { return 180.0 * radians / kPi; }

// An image whose sizes and spacings can place points.
bool usable(const DCMPix* pix) {
    return pix && pix->pixelSpacingX() > 0.0 && pix->pixelSpacingY() > 0.0;
}

// The point where the line through `p` along `direction` meets the plane through `origin` with
// normal `direction`; `p` itself when the direction is zero.
N3Vector alongIntoPlane(N3Vector p, N3Vector direction, N3Vector origin) {
    const double dd = N3VectorDotProduct(direction, direction);
    if (!(dd > 0.0)) return p;
    const double k = N3VectorDotProduct(N3VectorSubtract(origin, p), direction) / dd;
    return N3VectorAdd(p, N3VectorScalarMultiply(direction, k));
}

}  // namespace

CPRTransverseViewMD::CPRTransverseViewMD(CPRTransverseView* view) : view_(view) { assert(view_); }

CPRTransverseViewMD::Frame CPRTransverseViewMD::frameAt(float tsp) const {
    Frame f;
    if (const CPRCurvedPath* path = view_->curvedPath()) {
        f.point = path->bezierPath().vectorAtRelativePosition(double(tsp));
        f.tangent = path->bezierPath().tangentAtRelativePosition(double(tsp));
    }
    f.normal = N3VectorMake(f.tangent.y, -f.tangent.x, 0.0);
    return f;
}

double CPRTransverseViewMD::lengthFromPoint(const double fromPoint[3], const double toPoint[3]) {
    return N3VectorDistance(N3VectorMake(fromPoint[0], fromPoint[1], fromPoint[2]),
                            N3VectorMake(toPoint[0], toPoint[1], toPoint[2]));
}

// ---- Conversions ----

void CPRTransverseViewMD::convertPoint(const MyPoint& point, float tsp, double dicomCoord[3]) const {
    const Frame f = frameAt(tsp);
    const DCMPix* pix = view_->curDCM();
    double dx = 0.0, dz = 0.0;
    if (pix) {
        dz = (double(pix->pheight()) / 2.0 - point.y()) * pix->pixelSpacingY();
        dx = (double(pix->pwidth()) / 2.0 - point.x()) * pix->pixelSpacingX();
    } else {
        platform::logError("convertPoint: the transverse view has no image");
    }
    dicomCoord[0] = f.point.x + dx * f.normal.x;
    dicomCoord[1] = f.point.y + dx * f.normal.y;
    dicomCoord[2] = f.point.z + dz;
}

MyPointPtr CPRTransverseViewMD::pointFromDICOMCoord(const double dicomCoord[3], float tsp) const {
    const DCMPix* pix = view_->curDCM();
    if (!usable(pix)) {
        platform::logError("pointFromDICOMCoord: the transverse view has no image");
        return MyPoint::point(QPointF(0.0, 0.0));
    }
    const Frame f = frameAt(tsp);
    const double y = double(pix->pheight()) / 2.0 - (dicomCoord[2] - f.point.z) / pix->pixelSpacingY();

    const double flatPoint[3] = {dicomCoord[0], dicomCoord[1], 0.0};
    const double flatCentre[3] = {f.point.x, f.point.y, 0.0};
    const double d = lengthFromPoint(flatPoint, flatCentre);

    // Towards C from the point at C's height: along m = -n when the point lies on the +n side. A
    // point on C's vertical has no direction (zero vector) and counts as the other side, at
    // distance 0 anyway.
    const N3Vector u = N3VectorNormalize(
        N3VectorSubtract(f.point, N3VectorMake(dicomCoord[0], dicomCoord[1], f.point.z)));
    const N3Vector m = N3VectorMake(-f.tangent.y, f.tangent.x, f.tangent.z);
    const double halfWidth = double(pix->pwidth()) / 2.0;
    const double x = N3VectorDotProduct(u, m) > 0.9 ? halfWidth - d / pix->pixelSpacingX()
                                                    : halfWidth + d / pix->pixelSpacingX();
    return MyPoint::point(QPointF(x, y));
}

MyPointPtr CPRTransverseViewMD::pointWithPoint(const MyPoint& point, float tsp, float lengthInCm, float blAngle,
                                               float mdAngle, double dicomCoord[3], bool computeDICOMCoord,
                                               DCMPix* forROIPix) const {
    const DCMPix* pix = forROIPix ? forROIPix : view_->curDCM();
    if (!usable(pix)) {
        platform::logError("pointWithPoint: no image to place the point on");
        return point.copy();
    }
    const float bl = radians(blAngle);
    const float md = radians(mdAngle);

    // Length projected into the section plane (cm), then its horizontal and vertical parts (mm).
    const float lengthMD = lengthInCm * std::cos(md);
    const float hx = std::sin(bl) * std::fabs(10.0f * lengthMD);
    const float vy = std::cos(bl) * 10.0f * lengthMD;
    const double x1 = point.x() + double(hx) / pix->pixelSpacingX();
    const double y1 = point.y() + double(vy) / pix->pixelSpacingY();

    if (computeDICOMCoord) {
        float zInMm = float((double(pix->pheight()) / 2.0 - y1) * pix->pixelSpacingY());
        float dxInMm = float((double(pix->pwidth()) / 2.0 - x1) * pix->pixelSpacingX());
        if (std::isnan(zInMm)) {
            platform::logError("pointWithPoint: zInMm is NaN !!!!");
            zInMm = 0.0f;
        }
        if (std::isnan(dxInMm)) {
            platform::logError("pointWithPoint: dxInMm is NaN !!!!");
            dxInMm = 0.0f;
        }
        // Offset along the tangent: 10 |L| sin(md), whichever way the length points.
        float alongTangent = 10.0f * lengthInCm * std::sin(md);
        if (lengthInCm <= 0.0f) alongTangent = -alongTangent;

        const Frame f = frameAt(tsp);
        const N3Vector end = N3VectorAdd(
            N3VectorAdd(f.point, N3VectorScalarMultiply(f.normal, double(dxInMm))),
            N3VectorAdd(N3VectorMake(0.0, 0.0, double(zInMm)), N3VectorScalarMultiply(f.tangent, double(alongTangent))));
        dicomCoord[0] = end.x;
        dicomCoord[1] = end.y;
        dicomCoord[2] = end.z;
    }
    return MyPoint::point(QPointF(x1, y1));
}

void CPRTransverseViewMD::computeBLAngle(float* blAngle, float* mdAngle, const double fromDICOMPoint[3],
                                         const double toDICOMPoint[3], float tsp) const {
    const Frame f = frameAt(tsp);
    const N3Vector a = N3VectorMake(fromDICOMPoint[0], fromDICOMPoint[1], fromDICOMPoint[2]);
    const N3Vector b = N3VectorMake(toDICOMPoint[0], toDICOMPoint[1], toDICOMPoint[2]);
    const bool up = b.z > a.z;

    // B moved along the tangent into the section plane, and its foot at A's height.
    const N3Vector b1 = alongIntoPlane(b, f.tangent, f.point);
    const N3Vector b1Foot = N3VectorMake(b1.x, b1.y, a.z);
    const double h = b.z - a.z;
    const float d1 = float(N3VectorDistance(a, b1Foot));

    // No extent within the section plane: no tilt to report.
    if (h == 0.0 && d1 == 0.0f) {
        *blAngle = 0.0f;
        *mdAngle = 0.0f;
        return;
    }

    const double alpha = std::atan2(h, double(d1));
    double bl = 90.0 - degreesFromRadians(alpha);
    if (!up) bl = 180.0 - bl;
    const N3Vector w = N3VectorNormalize(N3VectorSubtract(b1Foot, a));
    if (N3VectorDotProduct(f.normal, w) > 0.0) bl = -bl;

    // B moved sideways into the vertical plane that holds the tangent: its offset along the curve.
    const N3Vector b2 = alongIntoPlane(b, f.normal, f.point);
    const N3Vector cFoot = N3VectorMake(f.point.x, f.point.y, a.z);
    const N3Vector b2Foot = N3VectorMake(b2.x, b2.y, a.z);
    const double d2 = N3VectorDistance(cFoot, b2Foot);
    // The length of the axis projected into the section plane. hypot stays defined for a
    // horizontal axis, where h / sin(alpha) would divide 0 by 0.
    const double hp = std::hypot(h, double(d1));
    const double beta = std::atan2(hp, d2);
    double md = 90.0 - degreesFromRadians(beta);
    const N3Vector w2 = N3VectorNormalize(N3VectorSubtract(b2Foot, cFoot));
    if (!(N3VectorDotProduct(f.tangent, w2) > 0.0) && md != 0.0) md = -md;

    *blAngle = float(bl);
    *mdAngle = float(md);
}

// ---- Regions ----

bool CPRTransverseViewMD::containsImplant() const {
    for (const ROIPtr& roi : view_->curRoiList())
        if (roi && roi->comments() == kImplantComment) return true;
    return false;
}

bool CPRTransverseViewMD::containsLeftNervePoint() const {
    for (const ROIPtr& roi : view_->curRoiList())
        if (roi && roi->comments().contains(kNervePointLComment)) return true;
    return false;
}

bool CPRTransverseViewMD::containsRightNervePoint() const {
    for (const ROIPtr& roi : view_->curRoiList())
        if (roi && roi->comments().contains(kNervePointRComment)) return true;
    return false;
}

ROIPtr CPRTransverseViewMD::firstNerveRegion(const QString& side) const {
    for (const ROIPtr& roi : view_->curRoiList()) {
        if (!roi) continue;
        const QString comment = roi->comments();
        if (comment.contains(kNerveComment) && comment.contains(side)) return roi;
    }
    return nullptr;
}

ROIPtr CPRTransverseViewMD::containsNerveL() const { return firstNerveRegion(QStringLiteral("L")); }
ROIPtr CPRTransverseViewMD::containsNerveR() const { return firstNerveRegion(QStringLiteral("R")); }

// ---- Zoom ----

void CPRTransverseViewMD::mx_setDefaultScale() {
    view_->previousScale = view_->scaleValue();
    view_->setScaleValueCentered(0.5f);
    if (CPRController* controller = view_->windowController())
        controller->propagateOriginRotationAndZoomToTransverseViews(view_);
    view_->applyNewScaleValue();
}

void CPRTransverseViewMD::resetZoomLevel() { zoomLevel = 0; }

MXPluginHub* CPRTransverseViewMD::hub() const {
    const CPRControllerMXAdd* extensions = CPRControllerMXAdd::forController(view_->windowController());
    return extensions ? extensions->hub() : nullptr;
}

void CPRTransverseViewMD::resetZoom() {
    QWidget* parent = view_->parentWidget();
    if (!parent) return;
    // The cluster lays its views out in setFrame, even for an unchanged frame.
    if (auto* cluster = qobject_cast<CPRClusterView*>(parent))
        cluster->setFrame(cluster->frame());
    else
        parent->setGeometry(parent->geometry());
}

}  // namespace mx
