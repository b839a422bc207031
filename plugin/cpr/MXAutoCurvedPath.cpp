// The automatic arch curve's search on one axial image (see the header).
#include "plugin/cpr/MXAutoCurvedPath.h"

#include <algorithm>
#include <cmath>

namespace mx {

namespace {
constexpr double kDegreesPerRadian = 57.29577951308232;

// Corner at p[i] between the lines to its two neighbours, folded into 0 to 180 degrees: a straight
// run gives 180, a sharp bend a small value. Directions of 170 and -170 degrees differ by 340,
// which folds to 20. Needs a neighbour on both sides, so i runs from 1 to size - 2.
float cornerAt(const std::vector<MXAutoCurvePoint>& p, size_t i) {
    float corner = float(std::fabs(MXAutoCurvedPath::angleBetween2Lines(p[i - 1], p[i], p[i + 1], p[i])));
    if (corner > 180.0f) corner = 360.0f - corner;
    return corner;
}
}  // namespace

// Millimetre offsets from the patient origin become pixels through the spacing: at 0.5 mm per
// pixel, x = -60 lies 120 pixels to the low-x side of the origin.
MXAutoCurvePoint MXAutoCurvedPath::pointFromDICOMCoord(float x, float y) const {
    return {image_.patientOrigin.x + double(x) / image_.pixelSpacingX, image_.patientOrigin.y + double(y) / image_.pixelSpacingY};
}

float MXAutoCurvedPath::lengthInPxBetween(MXAutoCurvePoint a, MXAutoCurvePoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(float(dx * dx + dy * dy));
}

// Signed difference between the directions b to a and d to c. It is not normalised and can lie
// anywhere from -360 to 360, so callers fold it or subtract it from 360.
double MXAutoCurvedPath::angleBetween2Lines(MXAutoCurvePoint a, MXAutoCurvePoint b, MXAutoCurvePoint c, MXAutoCurvePoint d) {
    return (std::atan2(a.y - b.y, a.x - b.x) - std::atan2(c.y - d.y, c.x - d.x)) * kDegreesPerRadian;
}

MXAutoCurvePoint MXAutoCurvedPath::rotatePoint(MXAutoCurvePoint p, float angleDegrees, MXAutoCurvePoint centre) {
    const float radians = float(double(angleDegrees) / kDegreesPerRadian);
    const double c = std::cos(radians), s = std::sin(radians);
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    return {double(float(c * dx - s * dy)) + centre.x, double(float(s * dx + c * dy)) + centre.y};
}

MXAutoCurvePoint MXAutoCurvedPath::pointBetween(MXAutoCurvePoint a, MXAutoCurvePoint b, double ratio) {
    return {a.x + ratio * (b.x - a.x), a.y + ratio * (b.y - a.y)};
}

// Scans the pixel centres inside the circle, row by row, clipped to the image. Without pixels, a
// positive X spacing or a pixel in the circle the result is 0. The X spacing converts the radius
// for both axes.
float MXAutoCurvedPath::rmaxInCircle(MXAutoCurvePoint centre, double radiusInMm) const {
    if (!image_.pixels || image_.width <= 0 || image_.height <= 0 || !(image_.pixelSpacingX > 0)) return 0.0f;
    const double r = radiusInMm / image_.pixelSpacingX;
    const long x0 = std::max(0L, long(std::ceil(centre.x - r))), x1 = std::min(image_.width - 1, long(std::floor(centre.x + r)));
    const long y0 = std::max(0L, long(std::ceil(centre.y - r))), y1 = std::min(image_.height - 1, long(std::floor(centre.y + r)));
    const double r2 = r * r;
    bool any = false;
    float best = 0.0f;
    for (long j = y0; j <= y1; ++j) {
        const double dy = double(j) - centre.y;
        const double rest = r2 - dy * dy;
        if (rest < 0.0) continue;
        const double half = std::sqrt(rest);
        const long i0 = std::max(x0, long(std::ceil(centre.x - half))), i1 = std::min(x1, long(std::floor(centre.x + half)));
        const float* row = image_.pixels + j * image_.width;
        for (long i = i0; i <= i1; ++i) {
            const float v = row[i];
            // The first pixel sets best whatever its sign, so a circle of negative values returns
            // its negative maximum and not 0.
            if (!any || v > best) {
                best = v;
                any = true;
            }
        }
    }
    return any ? best : 0.0f;
}

// Walks from a towards b in steps of 1 % and stops at the first probe that touches bone. The walk
// starts a fifth of the way along, so structures right at the ray's start do not stop it.
std::optional<MXAutoCurvePoint> MXAutoCurvedPath::firstPointBetween(MXAutoCurvePoint a, MXAutoCurvePoint b) const {
    for (float ratio = 0.20f; ratio < 1.0f; ratio += 0.01f) {
        const MXAutoCurvePoint p = pointBetween(a, b, double(ratio));
        if (rmaxInCircle(p, kProbeRadius) > kBoneThreshold) {
            if (p.x == 0.0 && p.y == 0.0) return std::nullopt;
            return p;
        }
    }
    return std::nullopt;
}

// Finds the bone's near edge f from the centre side, then walks back from the border b until a
// probe touches bone, and returns the midpoint of the two edges. The width reported is the one at
// the last step walked; it stays untouched when there is no near edge.
std::optional<MXAutoCurvePoint> MXAutoCurvedPath::nodePointBetween(MXAutoCurvePoint a, MXAutoCurvePoint b, float* boneWidthInMm) const {
    const std::optional<MXAutoCurvePoint> lingual = firstPointBetween(a, b);
    if (!lingual) return std::nullopt;
    const MXAutoCurvePoint f = *lingual;
    MXAutoCurvePoint q = f;
    for (float m = 0.0f; m < 1.0f; m += 0.01f) {
        const MXAutoCurvePoint p = pointBetween(a, b, double(1.0f - m));
        const float width = float(lengthInPxBetween(f, p) * image_.pixelSpacingX - kWidthCorrection);
        if (boneWidthInMm) *boneWidthInMm = width;
        // Steps too far from the near edge are passed over without a probe, so bright structures
        // beyond the greatest bone width cannot become the outer edge.
        if (width > kMaximumBoneWidth) continue;
        // The walk has come within the width correction of the near edge without meeting bone: the
        // bone is thin here, and this step serves as its outer edge.
        if (width < 0.0f) {
            q = p;
            break;
        }
        if (rmaxInCircle(p, kProbeRadius) > kBoneThreshold) {
            q = p;
            break;
        }
    }
    return pointBetween(q, f, 0.5);
}

// Turns the ray results into one run of nodes. A miss drops a lone first hit as noise, ends the
// run once more than half the entries have hit, and is otherwise bridged. With ten entries, a miss
// after four hits is skipped, while a miss after six ends the run.
std::optional<std::vector<MXAutoCurvePoint>> MXAutoCurvedPath::fanFromRays(const std::vector<std::optional<RayHit>>& rays) {
    std::vector<MXAutoCurvePoint> nodes;
    std::vector<float> widths;
    const size_t half = rays.size() / 2;
    for (const std::optional<RayHit>& ray : rays) {
        if (ray) {
            nodes.push_back(ray->node);
            widths.push_back(ray->width);
        } else if (nodes.size() == 1) {
            nodes.clear();
            widths.clear();
        } else if (nodes.size() > half) {
            break;
        }
    }
    // Thin nodes are trimmed from the two ends only; a thin node between wide ones stays, so the
    // run keeps no new gaps.
    size_t begin = 0, end = nodes.size();
    while (begin < end && widths[begin] < kMinimumEndBoneWidth) ++begin;
    while (end > begin && widths[end - 1] < kMinimumEndBoneWidth) --end;
    // Fewer than three nodes have no inner corner to judge or smooth.
    if (end - begin < 3) return std::nullopt;
    return std::vector<MXAutoCurvePoint>(nodes.begin() + long(begin), nodes.begin() + long(end));
}

// Casts rays from the centre, the first to the given border point and the following ones turned by
// deltaAngle degrees each. Misses are stored as empty entries because fanFromRays needs to see
// where they fall.
std::optional<std::vector<MXAutoCurvePoint>> MXAutoCurvedPath::nodePointsForCenter(MXAutoCurvePoint centre, MXAutoCurvePoint border,
                                                                                  double deltaAngle, int numberOfPoints) const {
    std::vector<std::optional<RayHit>> rays;
    // The fan ends at its first miss after more than half the rays hit: later rays are not cast.
    size_t hits = 0;
    const size_t half = size_t(numberOfPoints) / 2;
    for (int i = 0; i < numberOfPoints; ++i) {
        float width = 0.0f;
        const std::optional<MXAutoCurvePoint> node = nodePointBetween(centre, border, &width);
        if (node) {
            rays.push_back(RayHit{*node, width});
            ++hits;
        } else {
            rays.push_back(std::nullopt);
            if (hits == 1) hits = 0;
            else if (hits > half) break;
        }
        border = rotatePoint(border, float(deltaAngle), centre);
    }
    return fanFromRays(rays);
}

// Sharpest inner corner of the points, used to compare fans: the larger the value, the gentler the
// curve. 0 means there were fewer than three points.
float MXAutoCurvedPath::minAngleBetweenTwoPoints(const std::vector<MXAutoCurvePoint>& points) {
    if (points.size() < 3) return 0.0f;
    float smallest = 0.0f;
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        const float corner = cornerAt(points, i);
        if (smallest == 0.0f || corner < smallest) smallest = corner;
    }
    return smallest;
}

// Replaces nodes at sharp corners by the midpoint of their neighbours. Corners are measured on the
// input points, so one replacement does not influence the next. The ends and the number of points
// are kept, which recentreSmoothedNodes relies on to pair the two lists.
std::vector<MXAutoCurvePoint> MXAutoCurvedPath::smoothNodePoints(const std::vector<MXAutoCurvePoint>& points) {
    if (points.size() < 4) return points;
    std::vector<MXAutoCurvePoint> out;
    out.reserve(points.size());
    out.push_back(points.front());
    // The node a third of the way along may bend down to 120 degrees before it is moved, the
    // others to 160. With ten points k is 3.
    const size_t k = size_t(double(points.size()) / 3.0);
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        const float limit = i == k ? 120.0f : 160.0f;
        if (cornerAt(points, i) < limit)
            out.push_back(pointBetween(points[i - 1], points[i + 1], 0.5));
        else
            out.push_back(points[i]);
    }
    out.push_back(points.back());
    return out;
}

// Smoothing can push a node off the middle of the bone. Each moved node is centred again along the
// perpendicular to the chord of its neighbours, and goes back to its original place when the
// bone's two borders cannot be found there.
std::vector<MXAutoCurvePoint> MXAutoCurvedPath::recentreSmoothedNodes(const std::vector<MXAutoCurvePoint>& original,
                                                                     const std::vector<MXAutoCurvePoint>& smoothed) const {
    std::vector<MXAutoCurvePoint> out = smoothed;
    if (original.size() != smoothed.size() || !(image_.pixelSpacingX > 0)) return out;
    const double reach = 15.0 / image_.pixelSpacingX;  // pixels each side
    for (size_t i = 1; i + 1 < smoothed.size(); ++i) {
        const MXAutoCurvePoint m = smoothed[i];
        // Unmoved nodes are exact copies, so the exact comparison finds them.
        if (m.x == original[i].x && m.y == original[i].y) continue;
        const double cx = smoothed[i + 1].x - smoothed[i - 1].x, cy = smoothed[i + 1].y - smoothed[i - 1].y;
        const double length = std::hypot(cx, cy);
        if (!(length > 0.0)) {
            out[i] = original[i];
            continue;
        }
        // The chord turned by a quarter gives the perpendicular; a and b lie 15 mm from the node
        // on either side, so one probe step of 1 % is 0.3 mm.
        const MXAutoCurvePoint a{m.x - cy / length * reach, m.y + cx / length * reach};
        const MXAutoCurvePoint b{m.x + cy / length * reach, m.y - cx / length * reach};
        // The first probe on bone from each end; none, or bone already at an end: no border there.
        std::optional<double> fromA, fromB;
        for (int step = 0; step <= 100 && !fromA; ++step)
            if (rmaxInCircle(pointBetween(a, b, step / 100.0), kProbeRadius) > kBoneThreshold) fromA = step / 100.0;
        // Both borders are kept as ratios measured from a. Borders at 0.30 and 0.60 put the node
        // at 0.45, which is 1.5 mm from m towards a.
        for (int step = 0; step <= 100 && !fromB; ++step)
            if (rmaxInCircle(pointBetween(b, a, step / 100.0), kProbeRadius) > kBoneThreshold) fromB = 1.0 - step / 100.0;
        if (!fromA || !fromB || *fromA == 0.0 || *fromB == 1.0 || *fromA > *fromB) {
            out[i] = original[i];
            continue;
        }
        out[i] = pointBetween(a, b, (*fromA + *fromB) / 2.0);
    }
    return out;
}

// Casts two fans of rays from different centres, picks the one with the gentler bends, then
// smooths and recentres its nodes. Very bright values around the patient origin end the search
// first, before any ray is cast.
MXAutoCurveResult MXAutoCurvedPath::compute() const {
    MXAutoCurveResult result;
    const MXAutoCurvePoint origin = image_.patientOrigin;
    if (rmaxInCircle(origin, kArtefactRadius) > kArtefactThreshold) {
        result.outcome = MXAutoCurveOutcome::Artefacts;
        return result;
    }
    const int rays = kRaysPerFan;
    const MXAutoCurvePoint a = pointFromDICOMCoord(-60.0f, 30.0f), b = pointFromDICOMCoord(60.0f, 30.0f);
    // The fan turns the long way round from a to b. With square pixels the lines to a and b are
    // 126.87 degrees apart, which leaves a span of 233.13. Dividing by rays - 1 makes the last ray
    // land on b.
    result.topSpan = 360.0 - std::fabs(double(float(angleBetween2Lines(origin, a, origin, b))));
    const auto top = nodePointsForCenter(origin, a, double(float(result.topSpan / double(rays - 1))), rays);
    const MXAutoCurvePoint o2 = pointFromDICOMCoord(0.0f, 25.0f);
    const MXAutoCurvePoint a2 = pointFromDICOMCoord(-60.0f, 35.0f), b2 = pointFromDICOMCoord(60.0f, 35.0f);
    result.bottomSpan = 360.0 - std::fabs(double(float(angleBetween2Lines(o2, a2, o2, b2))));
    const auto bottom = nodePointsForCenter(o2, a2, double(float(result.bottomSpan / double(rays - 1))), rays);
    if (!top && !bottom) {
        result.outcome = MXAutoCurveOutcome::NoCurve;
        return result;
    }
    const float mT = top ? minAngleBetweenTwoPoints(*top) : 0.0f;
    const float mB = bottom ? minAngleBetweenTwoPoints(*bottom) : 0.0f;
    // The bottom fan wins when its sharpest corner is the wider one, and also when the two are
    // within the tie margin. A missing fan counts as 0.
    const bool takeBottom = std::fabs(mT - mB) < kFanTieMargin || mB > mT;
    const std::optional<std::vector<MXAutoCurvePoint>>& chosen = takeBottom ? bottom : top;
    result.topFanChosen = !takeBottom;
    if (!chosen || chosen->size() < 3) {
        result.outcome = MXAutoCurveOutcome::NotEnoughPoints;
        return result;
    }
    result.nodes = recentreSmoothedNodes(*chosen, smoothNodePoints(*chosen));
    result.outcome = MXAutoCurveOutcome::Curve;
    return result;
}

}  // namespace mx
