#include "plugin/implant/logic/Outline.h"

#include <algorithm>
#include <cmath>

#include "host/imaging/DCMPix.h"

namespace mx::implant {

namespace {

constexpr double kPi = 3.14159265358979323846;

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

}  // namespace

// ---- Outline -------------------------------------------------------------------------------------

OutlineShape Outline::around(const ROI& axisRoi, float length, std::span<const float> widthScalars, std::span<const float> lengthScalars,
                             int numberOfScalars, float tiltDegrees, bool shorterLength) {
    OutlineShape shape;
    const MyPointList& axis = axisRoi.points();
    if (axis.size() < 2) return shape;
    const QPointF p0 = axis[0]->point();
    const QPointF p1 = axis[1]->point();
    shape.rotationNegative = p0.x() > p1.x();

    const double theta = axisAngle(axisRoi);
    shape.angleUndefined = std::isnan(theta);
    shape.angle = shape.angleUndefined ? 0.0f : float(theta);

    // Sizes on the image: a region without spacing has no outline (it would lie at infinity).
    const double sx = axisRoi.pixelSpacingX();
    const double sy = axisRoi.pixelSpacingY();
    if (!(sx > 0.0) || !(sy > 0.0)) {
        shape.noSpacing = true;
        return shape;
    }
    const size_t n = size_t(std::clamp<long>(numberOfScalars, 0, long(std::min(widthScalars.size(), lengthScalars.size()))));
    const float cx = float(p0.x());
    const float cy = float(p0.y());
    // Depths are shortened by the cosine of the tilt (the implant seen at an angle).
    const float lengthInPixels = float(10.0 * double(length) / sy);
    const float projected = lengthInPixels * std::cos(float(double(tiltDegrees) * kPi / 180.0));
    const float shortening = std::cos(float(double(tiltDegrees) * kPi / 180.0));

    MyPointList& points = shape.points;
    points.reserve(2 * n + 1);
    for (size_t i = 0; i < n; ++i)
        points.push_back(MyPoint::point(QPointF(double(cx) - double(widthScalars[i]) / sx,
                                                double(cy) - double(lengthScalars[i]) / sy * double(shortening))));
    if (!shorterLength) points.push_back(MyPoint::point(QPointF(double(cx), double(cy - projected))));
    for (size_t i = n; i-- > 0;) {
        const QPointF left = points[i]->point();
        points.push_back(MyPoint::point(QPointF(double(cx) + (double(cx) - left.x()), left.y())));
    }
    // The outline was drawn upwards from P0: turn it onto the axis.
    turnPoints(points, axisRoi, shape.rotationNegative ? 360.0 - double(shape.angle) : double(shape.angle), p0);
    return shape;
}

// ---- Geometry of axis regions --------------------------------------------------------------------

double Outline::axisAngle(const ROI& roi) {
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

bool Outline::isMaxillary(const ROI& roi) {
    const MyPointList& points = roi.points();
    if (points.size() < 2) return true;
    return !(points[1]->y() > points[0]->y());
}

float Outline::BLAngle(const ROI& roi) {
    double e = axisAngle(roi);
    if (std::isnan(e)) return 0.0f;
    if (!isMaxillary(roi)) e = 180.0 - e;
    if (roi.points()[0]->x() > roi.points()[1]->x()) e = -e;
    return float(std::clamp(e, -89.9, 89.9));
}

bool Outline::rotateToBLAngle(ROI& roi, float angle) {
    if (roi.points().size() < 2) return true;
    double b = axisAngle(roi);
    const bool maxillary = isMaxillary(roi);
    const bool defined = !std::isnan(b);
    if (!defined) b = 0.0;
    const QPointF p0 = roi.points()[0]->point();
    if (roi.points()[0]->x() > roi.points()[1]->x()) b = -b;
    // Upright first, then to the angle from the jaw's direction.
    roi.rotate(360.0 - b, p0);
    double c = std::fabs(double(angle));
    if (!maxillary) c = 180.0 - c;
    if (angle < 0.0f) c = 360.0 - c;
    roi.rotate(c, p0);
    return defined;
}

float Outline::boneLength(const ROI& roi) {
    if (roi.points().size() < 2) return 0.0f;
    const double length = roi.Length(roi.points()[0]->point(), roi.points()[1]->point());
    return float(length - double(isMaxillary(roi) ? SafeDistanceMaxillary : SafeDistanceMandibular));
}

float Outline::boneWidth(const ROI& roi, const DCMPix* image) {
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

float Outline::meanForStartWidth(float startWidth, const ROI& roi, const DCMPix* image) {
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

}  // namespace mx::implant
