/*
 * Turns a region into the sorted list of image pixels it covers. regionPixelIndices picks a rule
 * by region type and hands it a Coverage collector; the rule pushes row-major indices, possibly
 * repeated, and take sorts them and drops the repeats at the end. Loops over rows, columns and
 * samples are limited to the image beforehand, so a region reaching far outside stays cheap. Ovals
 * and polygons that catch no pixel centre fall back to the pixel nearest the centre or to the
 * outline.
 */
#include "host/records/RegionCoverage.h"

#include <QPointF>

#include <algorithm>
#include <cmath>

#include "host/records/ROI.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

bool finite(const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// The first whole coordinate not below v, limited to [lo, hi + 1] (so that huge values cannot
// overflow a long).
long ceilClamped(double v, long lo, long hi) {
    // With lo 0 and hi 9, -3.2 gives 0, 4.2 gives 5 and 1e300 gives 10. The value hi + 1 used as a
    // first column or row leaves the loop empty.
    if (v <= double(lo)) return lo;
    if (v >= double(hi) + 1.0) return hi + 1;
    return long(std::ceil(v));
}
// The last whole coordinate not above v, limited to [lo - 1, hi].
long floorClamped(double v, long lo, long hi) {
    if (v >= double(hi)) return hi;
    // Mirrors ceilClamped: a range that ends before the image gets lo - 1 as its last coordinate,
    // which is below any first one, so its loop does not run.
    if (v <= double(lo) - 1.0) return lo - 1;
    return long(std::floor(v));
}

// Collects pixel indices for one image size. The add methods may store a pixel more than once, and
// take is meant as the last call because it moves the list out.
class Coverage {
public:
    Coverage(long width, long height) : width_(width), height_(height) {}

    // The pixel whose centre is nearest p, when it lies on the image.
    void addNearest(const QPointF& p) {
        // Adding a half and taking the floor rounds halves upwards: 2.5 becomes 3 and -0.5 becomes
        // 0, while width - 0.5 becomes width and is rejected. The range test is done on doubles,
        // before the casts, because a negative or huge value must not reach size_t.
        const double x = std::floor(p.x() + 0.5);
        const double y = std::floor(p.y() + 0.5);
        if (x < 0.0 || y < 0.0 || x >= double(width_) || y >= double(height_)) return;
        indices_.push_back(size_t(y) * size_t(width_) + size_t(x));
    }

    // The pixels the segment a-b passes through (sampled at most a quarter pixel apart, after
    // clipping the segment to the image).
    void addSegment(QPointF a, QPointF b) {
        if (!clip(a, b)) return;
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        // Clipping comes first, so the step count is bounded by the image diagonal. A length of
        // 2.5 gives 10 steps and 11 samples, 0.25 apart.
        const long steps = long(std::ceil(length * 4.0));
        // Both ends coincide, and dividing by zero steps below would give NaN.
        if (steps == 0) {
            addNearest(a);
            return;
        }
        for (long k = 0; k <= steps; ++k) {
            const double t = double(k) / double(steps);
            addNearest(QPointF(a.x() + t * (b.x() - a.x()), a.y() + t * (b.y() - a.y())));
        }
    }

    void addIndex(long i, long j) { indices_.push_back(size_t(j) * size_t(width_) + size_t(i)); }

    bool empty() const { return indices_.empty(); }

    std::vector<size_t> take() {
        // Sorting must come first, since unique removes only neighbouring repeats. Neighbouring
        // samples of a segment often hit the same pixel.
        std::sort(indices_.begin(), indices_.end());
        indices_.erase(std::unique(indices_.begin(), indices_.end()), indices_.end());
        return std::move(indices_);
    }

    long width() const { return width_; }
    long height() const { return height_; }

private:
    // Liang-Barsky clipping of a-b to the area the image's pixels cover.
    bool clip(QPointF& a, QPointF& b) const {
        // Pixel centres are whole numbers, so the image area starts half a pixel before the first
        // centre and ends half a pixel after the last.
        const double xmin = -0.5, ymin = -0.5, xmax = double(width_) - 0.5, ymax = double(height_) - 0.5;
        const double dx = b.x() - a.x();
        const double dy = b.y() - a.y();
        double t0 = 0.0, t1 = 1.0;
        // For each border, p tells whether the segment runs inwards (negative) or outwards
        // (positive), and q is the distance of a from that border, negative when a is outside.
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {a.x() - xmin, xmax - a.x(), a.y() - ymin, ymax - a.y()};
        for (int k = 0; k < 4; ++k) {
            // Parallel to this border: the segment is either wholly outside it or not limited by
            // it.
            if (p[k] == 0.0) {
                if (q[k] < 0.0) return false;
                continue;
            }
            const double r = q[k] / p[k];
            // An inward crossing raises the start t0, an outward one lowers the end t1. From x =
            // -5 to x = 5, the left border gives r = -4.5 / -10 = 0.45, so the segment starts at x
            // = -0.5.
            if (p[k] < 0.0) {
                if (r > t1) return false;
                t0 = std::max(t0, r);
            } else {
                if (r < t0) return false;
                t1 = std::min(t1, r);
            }
        }
        // Both ends are computed before either is written back, because the end also depends on
        // the old a.
        const QPointF start(a.x() + t0 * dx, a.y() + t0 * dy);
        const QPointF end(a.x() + t1 * dx, a.y() + t1 * dy);
        a = start;
        b = end;
        return true;
    }

    long width_;
    long height_;
    std::vector<size_t> indices_;
};

void coverOval(const ROI& roi, Coverage& cover) {
    const RegionRect rect = roi.rect();
    const QPointF c = rect.origin;
    // The rect is read as centre plus half-axes, not as corner plus full size. fabs accepts a rect
    // drawn with negative extents.
    const double a = std::fabs(rect.size.width());
    const double b = std::fabs(rect.size.height());
    if (!finite(c) || !std::isfinite(a) || !std::isfinite(b)) return;
    if (a > 0.0 && b > 0.0) {
        const double angle = roi.ovalAngle() * kPi / 180.0;
        const double cs = std::cos(angle);
        const double sn = std::sin(angle);
        // Half-extents of the turned ellipse's bounding box. With a = 2, b = 1 and 90 degrees, ex
        // is 1 and ey is 2.
        const double ex = std::hypot(a * cs, b * sn);
        const double ey = std::hypot(a * sn, b * cs);
        const long i0 = ceilClamped(c.x() - ex, 0, cover.width() - 1);
        const long i1 = floorClamped(c.x() + ex, 0, cover.width() - 1);
        const long j0 = ceilClamped(c.y() - ey, 0, cover.height() - 1);
        const long j1 = floorClamped(c.y() + ey, 0, cover.height() - 1);
        for (long j = j0; j <= j1; ++j) {
            for (long i = i0; i <= i1; ++i) {
                const double dx = double(i) - c.x();
                const double dy = double(j) - c.y();
                // Turns the offset back into the ellipse's own axes and scales it to a unit
                // circle, so the test below is a plain radius check.
                const double u = (dx * cs + dy * sn) / a;
                const double v = (-dx * sn + dy * cs) / b;
                if (u * u + v * v <= 1.0) cover.addIndex(i, j);
            }
        }
    }
    // Reached with nothing collected when an axis is zero, when no centre lies inside, or when the
    // oval misses the image; in the last case addNearest rejects an outside centre as well.
    if (cover.empty()) cover.addNearest(c);
}

void coverPolyline(const std::vector<QPointF>& points, bool closed, Coverage& cover) {
    if (points.size() == 1) {
        cover.addNearest(points.front());
        return;
    }
    for (size_t k = 0; k + 1 < points.size(); ++k) cover.addSegment(points[k], points[k + 1]);
    if (closed && points.size() > 2) cover.addSegment(points.back(), points.front());
}

// Even-odd scan fill, one pixel row at a time. The points must not be empty, and the caller passes
// at least three finite ones.
void coverPolygon(const std::vector<QPointF>& points, Coverage& cover) {
    double ymin = points.front().y(), ymax = ymin;
    for (const QPointF& p : points) {
        ymin = std::min(ymin, p.y());
        ymax = std::max(ymax, p.y());
    }
    const long j0 = ceilClamped(ymin, 0, cover.height() - 1);
    const long j1 = floorClamped(ymax, 0, cover.height() - 1);
    std::vector<double> crossings;
    for (long j = j0; j <= j1; ++j) {
        const double y = double(j);
        crossings.clear();
        for (size_t k = 0; k < points.size(); ++k) {
            const QPointF& p = points[k];
            const QPointF& q = points[(k + 1) % points.size()];
            // An edge counts only when exactly one end is below the row (y grows downwards).
            // Horizontal edges are thus skipped, which avoids a division by zero, and a corner
            // shared by two edges is not miscounted, so the number of crossings stays even.
            if ((p.y() > y) == (q.y() > y)) continue;
            crossings.push_back(p.x() + (y - p.y()) * (q.x() - p.x()) / (q.y() - p.y()));
        }
        std::sort(crossings.begin(), crossings.end());
        // A pixel centre is inside when an odd number of crossings lies to its right: the spans
        // [x0, x1), [x2, x3), ...
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const long i0 = ceilClamped(crossings[k], 0, cover.width() - 1);
            // The right end is excluded. A square from (0, 0) to (4, 4) crosses each row at 0 and
            // 4, giving columns 0 to 3; row 4 has no crossings, so 16 pixels are covered.
            const long i1 = ceilClamped(crossings[k + 1], 0, cover.width() - 1) - 1;
            for (long i = i0; i <= i1 && i < cover.width(); ++i) cover.addIndex(i, j);
        }
    }
    if (cover.empty()) coverPolyline(points, true, cover);
}

}  // namespace

std::vector<size_t> regionPixelIndices(const ROI& roi, long width, long height) {
    if (width <= 0 || height <= 0) return {};
    Coverage cover(width, height);
    switch (roi.type()) {
    case ROITypeOval:
        coverOval(roi, cover);
        break;
    case ROITypeText:
    case ROITypePoint2D:
        if (finite(roi.rect().origin)) cover.addNearest(roi.rect().origin);
        break;
    default: {
        std::vector<QPointF> points;
        for (const MyPointPtr& point : roi.points()) {
            if (!point) continue;
            // One bad coordinate voids the whole region, while null points are just left out.
            if (!finite(point->point())) return {};
            points.push_back(point->point());
        }
        // coverPolygon and the single-point case read the first point, so an empty list must stop
        // here.
        if (points.empty()) break;
        const bool polygon = roi.type() == ROITypeOpenPolygon || roi.type() == ROITypeClosedPolygon;
        if (polygon && points.size() >= 3)
            coverPolygon(points, cover);
        else
            coverPolyline(points, false, cover);
        break;
    }
    }
    return cover.take();
}
