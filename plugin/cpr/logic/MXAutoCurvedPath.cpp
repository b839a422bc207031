// The automatic arch curve's search on one axial image (see the header).
#include "plugin/cpr/logic/MXAutoCurvedPath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mx {

namespace {
constexpr double kDegreesPerRadian = 57.29577951308232;

// The nodes among `points` that lie on the convex hull of the points and `centre` (the centre
// itself left out), in no particular order.
std::vector<MXAutoCurvePoint> convexOutline(std::vector<MXAutoCurvePoint> points, MXAutoCurvePoint centre) {
    const size_t count = points.size();
    points.push_back(centre);
    std::vector<size_t> order(points.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return points[a].x < points[b].x || (points[a].x == points[b].x && points[a].y < points[b].y);
    });
    auto cross = [&](size_t o, size_t a, size_t b) {
        return (points[a].x - points[o].x) * (points[b].y - points[o].y) - (points[a].y - points[o].y) * (points[b].x - points[o].x);
    };
    // Andrew's monotone chain: lower then upper hull.
    std::vector<size_t> hull;
    for (int pass = 0; pass < 2; ++pass) {
        const size_t base = hull.size();
        for (size_t k = 0; k < order.size(); ++k) {
            // A turn of zero is popped too, so repeated nodes and nodes along a straight edge drop
            // out. `base` keeps the second pass from popping the hull of the first.
            const size_t i = order[pass == 0 ? k : order.size() - 1 - k];
            while (hull.size() >= base + 2 && cross(hull[hull.size() - 2], hull.back(), i) <= 0.0) hull.pop_back();
            hull.push_back(i);
        }
        hull.pop_back();
    }
    std::vector<MXAutoCurvePoint> outline;
    for (size_t i : hull)
        if (i < count) outline.push_back(points[i]);
    return outline;
}

// The coarse map of an image: cells of about MXAutoCurvedPath::kCellSize mm, each bone (mean value
// above the bone threshold), air (below the air threshold) or other; the air cells that reach the
// image's border through air are the outside of the body. Means of a few pixels are not fooled by
// noise the way single pixels are.
struct Cells {
    long stepX = 1, stepY = 1, columns = 0, rows = 0;
    std::vector<unsigned char> kind;      // 0 other, 1 bone, 2 air
    std::vector<unsigned char> exterior;  // 1: air joined to the border

    explicit Cells(const MXAutoCurveImage& image) {
        // Without pixels the map keeps zero columns and rows, so inside() refuses every cell and
        // bone() and outside() answer false.
        if (!image.pixels || image.width <= 0 || image.height <= 0) return;
        const double sx = image.pixelSpacingX > 0 ? image.pixelSpacingX : 1.0, sy = image.pixelSpacingY > 0 ? image.pixelSpacingY : 1.0;
        stepX = std::max(1L, std::lround(MXAutoCurvedPath::kCellSize / sx));
        stepY = std::max(1L, std::lround(MXAutoCurvedPath::kCellSize / sy));
        // Rounded up so that a partial cell at the far edge counts: 10 pixels in steps of 4 give 3
        // columns, the last of 2 pixels. Each cell holds at least one pixel, so the mean below
        // never divides by zero.
        columns = (image.width + stepX - 1) / stepX;
        rows = (image.height + stepY - 1) / stepY;
        kind.assign(size_t(columns * rows), 0);
        for (long j = 0; j < rows; ++j)
            for (long i = 0; i < columns; ++i) {
                double sum = 0.0;
                long count = 0;
                for (long y = j * stepY; y < std::min(image.height, (j + 1) * stepY); ++y)
                    for (long x = i * stepX; x < std::min(image.width, (i + 1) * stepX); ++x, ++count) sum += image.pixels[y * image.width + x];
                const double mean = sum / double(count);
                kind[size_t(j * columns + i)] = mean > MXAutoCurvedPath::kBoneThreshold ? 1 : mean < MXAutoCurvedPath::kAirThreshold ? 2 : 0;
            }
        // The outside: from every air cell of the border, through air (four neighbours).
        exterior.assign(kind.size(), 0);
        std::vector<std::pair<long, long>> queue;
        // Marks a cell before queueing it, so that it enters the queue once at most and the fill
        // ends. Cells off the map are ignored, which lets the calls below pass neighbours
        // unchecked.
        const auto visit = [&](long i, long j) {
            if (!inside(i, j)) return;
            const size_t c = size_t(j * columns + i);
            if (kind[c] != 2 || exterior[c]) return;
            exterior[c] = 1;
            queue.emplace_back(i, j);
        };
        for (long j = 0; j < rows; ++j)
            for (long i = 0; i < columns; ++i)
                if (i == 0 || j == 0 || i == columns - 1 || j == rows - 1) visit(i, j);
        while (!queue.empty()) {
            const auto [i, j] = queue.back();
            queue.pop_back();
            visit(i - 1, j);
            visit(i + 1, j);
            visit(i, j - 1);
            visit(i, j + 1);
        }
    }
    bool inside(long i, long j) const { return i >= 0 && j >= 0 && i < columns && j < rows; }
    bool bone(long i, long j) const { return inside(i, j) && kind[size_t(j * columns + i)] == 1; }
    bool outside(long i, long j) const { return inside(i, j) && exterior[size_t(j * columns + i)] == 1; }
    // A bone cell with at least two bone cells among its eight neighbours: bone, not a speck.
    bool structure(long i, long j) const {
        if (!bone(i, j)) return false;
        int around = 0;
        for (long dj = -1; dj <= 1; ++dj)
            for (long di = -1; di <= 1; ++di) around += (di || dj) && bone(i + di, j + dj);
        return around >= 2;
    }
    // Pixel centres lie at whole coordinates. With a step of 4, cell 0 covers -0.5 to 3.5 and has
    // its centre at 1.5. A point off the image gives an index off the map, which inside() catches.
    long columnOf(double x) const { return long(std::floor((x + 0.5) / double(stepX))); }
    long rowOf(double y) const { return long(std::floor((y + 0.5) / double(stepY))); }
    double centreX(long i) const { return (double(i) + 0.5) * double(stepX) - 0.5; }
    double centreY(long j) const { return (double(j) + 0.5) * double(stepY) - 0.5; }
};

// The corner at node i in degrees, 180 for a straight run. Directions of 170 and -170 degrees
// differ by 340, which folds to 20. Node i needs a neighbour on both sides.
float cornerAt(const std::vector<MXAutoCurvePoint>& p, size_t i) {
    float corner = float(std::fabs(MXAutoCurvedPath::angleBetween2Lines(p[i - 1], p[i], p[i + 1], p[i])));
    if (corner > 180.0f) corner = 360.0f - corner;
    return corner;
}
}  // namespace

MXAutoCurvePoint MXAutoCurvedPath::pointFromDICOMCoord(float x, float y) const {
    return {image_.patientOrigin.x + double(x) / image_.pixelSpacingX, image_.patientOrigin.y + double(y) / image_.pixelSpacingY};
}

float MXAutoCurvedPath::lengthInPxBetween(MXAutoCurvePoint a, MXAutoCurvePoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(float(dx * dx + dy * dy));
}

// The difference between the direction from b to a and the one from d to c. It is not normalised
// and can lie anywhere between -360 and 360, so cornerAt() and searchFrom() fold it themselves.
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

// Answers the largest value among the pixels whose centres lie in the circle, or 0 when there are
// none (no image, or a circle off the image or between pixel centres). The x spacing alone turns
// the radius into pixels.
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
            // `any` lets the first pixel set the maximum, so a circle wholly in negative values
            // answers its true maximum and not the starting 0.
            if (!any || v > best) {
                best = v;
                any = true;
            }
        }
    }
    return any ? best : 0.0f;
}

// Walks from a towards b and stops at the first probe that touches bone. It begins a fifth of the
// way out, so bone close to a is passed over: on a 60 mm ray the first probe is at 12 mm and the
// next ones follow 0.6 mm apart.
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

// Finds the middle of the bone on a ray: the inner border from a outwards, then the outer border
// from b inwards. With borders at 0.40 and 0.52 of the ray the node lies at 0.46. Without an inner
// border there is no node and the width is left untouched.
std::optional<MXAutoCurvePoint> MXAutoCurvedPath::nodePointBetween(MXAutoCurvePoint a, MXAutoCurvePoint b, float* boneWidthInMm) const {
    const std::optional<MXAutoCurvePoint> lingual = firstPointBetween(a, b);
    if (!lingual) return std::nullopt;
    const MXAutoCurvePoint f = *lingual;
    MXAutoCurvePoint q = f;
    for (float m = 0.0f; m < 1.0f; m += 0.01f) {
        const MXAutoCurvePoint p = pointBetween(a, b, double(1.0f - m));
        const float width = float(lengthInPxBetween(f, p) * image_.pixelSpacingX - kWidthCorrection);
        // Written before the tests below, so that when the loop breaks it is the width belonging
        // to q.
        if (boneWidthInMm) *boneWidthInMm = width;
        // Points too far from the inner border are not probed, so that bone lying well beyond it
        // is not taken for the outer border.
        if (width > kMaximumBoneWidth) continue;
        // The walk has come within the width correction of the inner border without meeting bone.
        // The ray still gets a node, but with a negative width, which fanFromRays() holds against
        // its minimum.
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

std::optional<std::vector<MXAutoCurvePoint>> MXAutoCurvedPath::fanFromRays(const std::vector<std::optional<RayHit>>& rays,
                                                                          MXAutoCurvePoint centre) const {
    // The nodes of the rays that cross bone, in ray order.
    std::vector<MXAutoCurvePoint> hits;
    std::vector<size_t> rayOf;
    for (size_t i = 0; i < rays.size(); ++i) {
        if (!rays[i] || !(rays[i]->width >= kMinimumBoneWidth)) continue;
        hits.push_back(rays[i]->node);
        rayOf.push_back(i);
    }
    // This also protects the subtraction below: an empty fan returns here, before 1 is taken from
    // its unsigned size.
    if (hits.size() < 3) return std::nullopt;
    // The arch is followed from the node of the ray nearest to the fan's middle (the front of the
    // arch) towards both ends of the fan, in millimetres.
    const double middle = double(rays.size() - 1) / 2.0;
    // On a tie the earlier ray stays: with 21 rays the middle is 10, and of hits on rays 8 and 12
    // the one on 8 is taken.
    size_t start = 0;
    for (size_t k = 1; k < hits.size(); ++k)
        if (std::fabs(double(rayOf[k]) - middle) < std::fabs(double(rayOf[start]) - middle)) start = k;
    const double sx = image_.pixelSpacingX, sy = image_.pixelSpacingY;
    auto mm = [sx, sy](MXAutoCurvePoint p) { return MXAutoCurvePoint{p.x * sx, p.y * sy}; };
    const MXAutoCurvePoint c = mm(centre);
    // A horseshoe around the centre is convex: each of its later nodes lies on the centre's side of
    // the line through any two nodes of the outline it has so far (the convex hull of its nodes and
    // the centre; a node inside that outline sets no line). A node farther outside such a line than
    // the tolerance lies beside the arch (a ramus, a coronoid process), not on it.
    auto outside = [&](const std::vector<MXAutoCurvePoint>& arch, MXAutoCurvePoint q) {
        const std::vector<MXAutoCurvePoint> outline = convexOutline(arch, c);
        for (size_t i = 0; i < outline.size(); ++i)
            for (size_t j = i + 1; j < outline.size(); ++j) {
                const double dx = outline[j].x - outline[i].x, dy = outline[j].y - outline[i].y;
                const double length = std::hypot(dx, dy);
                // The direction of a short line swings widely with a small error in either node,
                // so it is no measure for a node farther along.
                if (length < kArchBaseline) continue;
                const double nx = -dy / length, ny = dx / length;
                // Signed distances of the centre and of q from the line. The normal may point
                // either way, so the centre's sign tells which side is inside: with the centre at
                // 5 and q at -3, q lies 3 mm outside.
                const double towardsCentre = (c.x - outline[j].x) * nx + (c.y - outline[j].y) * ny;
                const double offset = (q.x - outline[j].x) * nx + (q.y - outline[j].y) * ny;
                if ((towardsCentre > 0.0 ? -offset : offset) > kArchTolerance) return true;
            }
        return false;
    };
    std::vector<bool> kept(hits.size(), false);
    kept[start] = true;
    // Each direction starts afresh from the start node, so one side does not affect the other. The
    // first node outside ends its side, and nodes beyond it are left out even if they would fit.
    // The first neighbour is always taken, as a single node sets no line.
    for (const long step : {1L, -1L}) {
        std::vector<MXAutoCurvePoint> arch{mm(hits[start])};
        for (long k = long(start) + step; k >= 0 && k < long(hits.size()); k += step) {
            const MXAutoCurvePoint q = mm(hits[size_t(k)]);
            if (outside(arch, q)) break;
            arch.push_back(q);
            kept[size_t(k)] = true;
        }
    }
    std::vector<MXAutoCurvePoint> nodes;
    for (size_t k = 0; k < hits.size(); ++k)
        if (kept[k]) nodes.push_back(hits[k]);
    if (nodes.size() < 3) return std::nullopt;
    return nodes;
}

// Casts rays from the centre towards `border`, which is turned by `deltaAngle` after each one.
// Rays without a node stay in the list as empty entries, because fanFromRays() finds the front of
// the arch by ray number.
std::optional<std::vector<MXAutoCurvePoint>> MXAutoCurvedPath::nodePointsForCenter(MXAutoCurvePoint centre, MXAutoCurvePoint border,
                                                                                  double deltaAngle, int numberOfPoints) const {
    std::vector<std::optional<RayHit>> rays;
    for (int i = 0; i < numberOfPoints; ++i) {
        float width = 0.0f;
        const std::optional<MXAutoCurvePoint> node = nodePointBetween(centre, border, &width);
        if (node) rays.push_back(RayHit{*node, width});
        else rays.push_back(std::nullopt);
        border = rotatePoint(border, float(deltaAngle), centre);
    }
    return fanFromRays(rays, centre);
}

// The fan whose sharpest corner is blunter wins, but within kFanTieMargin the bottom fan is taken:
// a top fan of 150 degrees beats a bottom fan of 120 only if the margin is 30 or less. A missing
// fan counts as 0.
bool MXAutoCurvedPath::bottomFanWins(const std::optional<std::vector<MXAutoCurvePoint>>& top,
                                     const std::optional<std::vector<MXAutoCurvePoint>>& bottom) {
    const float mT = top ? minAngleBetweenTwoPoints(*top) : 0.0f;
    const float mB = bottom ? minAngleBetweenTwoPoints(*bottom) : 0.0f;
    return std::fabs(mT - mB) < kFanTieMargin || mB > mT;
}

float MXAutoCurvedPath::minAngleBetweenTwoPoints(const std::vector<MXAutoCurvePoint>& points) {
    if (points.size() < 3) return 0.0f;
    float smallest = 0.0f;
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        const float corner = cornerAt(points, i);
        if (smallest == 0.0f || corner < smallest) smallest = corner;
    }
    return smallest;
}

// Replaces a node at a sharp corner by the middle of its neighbours. These are read from `points`,
// not `out`, so one moved node does not shift the next. The number of nodes is kept, which
// recentreSmoothedNodes() needs to pair both lists by index.
std::vector<MXAutoCurvePoint> MXAutoCurvedPath::smoothNodePoints(const std::vector<MXAutoCurvePoint>& points) {
    if (points.size() < 4) return points;
    std::vector<MXAutoCurvePoint> out;
    out.reserve(points.size());
    out.push_back(points.front());
    const size_t k = size_t(double(points.size()) / 3.0);
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        // The node a third of the way along may bend more before it is moved: of 10 nodes this is
        // node 3, which stays at 130 degrees where another inner node would be moved.
        const float limit = i == k ? 120.0f : 160.0f;
        if (cornerAt(points, i) < limit)
            out.push_back(pointBetween(points[i - 1], points[i + 1], 0.5));
        else
            out.push_back(points[i]);
    }
    out.push_back(points.back());
    return out;
}

// Brings the nodes that smoothing moved back to the middle of the bone, since the middle of two
// neighbours cuts across the curve. Each is probed at right angles to its neighbours' chord. Where
// the two borders cannot be found, the node from before the smoothing is used.
std::vector<MXAutoCurvePoint> MXAutoCurvedPath::recentreSmoothedNodes(const std::vector<MXAutoCurvePoint>& original,
                                                                     const std::vector<MXAutoCurvePoint>& smoothed) const {
    std::vector<MXAutoCurvePoint> out = smoothed;
    if (original.size() != smoothed.size() || !(image_.pixelSpacingX > 0)) return out;
    const double reach = 15.0 / image_.pixelSpacingX;  // pixels each side
    for (size_t i = 1; i + 1 < smoothed.size(); ++i) {
        const MXAutoCurvePoint m = smoothed[i];
        if (m.x == original[i].x && m.y == original[i].y) continue;
        const double cx = smoothed[i + 1].x - smoothed[i - 1].x, cy = smoothed[i + 1].y - smoothed[i - 1].y;
        const double length = std::hypot(cx, cy);
        if (!(length > 0.0)) {
            out[i] = original[i];
            continue;
        }
        const MXAutoCurvePoint a{m.x - cy / length * reach, m.y + cx / length * reach};
        const MXAutoCurvePoint b{m.x + cy / length * reach, m.y - cx / length * reach};
        // The first probe on bone from each end; none, or bone already at an end: no border there.
        std::optional<double> fromA, fromB;
        for (int step = 0; step <= 100 && !fromA; ++step)
            if (rmaxInCircle(pointBetween(a, b, step / 100.0), kProbeRadius) > kBoneThreshold) fromA = step / 100.0;
        for (int step = 0; step <= 100 && !fromB; ++step)
            if (rmaxInCircle(pointBetween(b, a, step / 100.0), kProbeRadius) > kBoneThreshold) fromB = 1.0 - step / 100.0;
        if (!fromA || !fromB || *fromA == 0.0 || *fromB == 1.0 || *fromA > *fromB) {
            out[i] = original[i];
            continue;
        }
        // The line is 30 mm long with m at 0.50. Bone from 0.30 to 0.50 gives 0.40, so the node
        // moves 3 mm from m towards a.
        out[i] = pointBetween(a, b, (*fromA + *fromB) / 2.0);
    }
    return out;
}

// Shifts or removes nodes until every inner node bends the arch's way and not too sharply, or only
// three are left. `p` holds the nodes in millimetres, `nodes` the same ones in pixels; each change
// must go into both, or their indices part.
std::vector<MXAutoCurvePoint> MXAutoCurvedPath::keepSmoothArch(std::vector<MXAutoCurvePoint> nodes) const {
    if (nodes.size() <= 3) return nodes;
    const double sx = image_.pixelSpacingX > 0 ? image_.pixelSpacingX : 1.0, sy = image_.pixelSpacingY > 0 ? image_.pixelSpacingY : 1.0;
    std::vector<MXAutoCurvePoint> p;
    for (const MXAutoCurvePoint& n : nodes) p.push_back({n.x * sx, n.y * sy});
    const auto cross = [](MXAutoCurvePoint a, MXAutoCurvePoint b) { return a.x * b.y - a.y * b.x; };
    const auto minus = [](MXAutoCurvePoint a, MXAutoCurvePoint b) { return MXAutoCurvePoint{a.x - b.x, a.y - b.y}; };
    // The arch's way of turning: the sign of its whole turn (about half a circle).
    double whole = 0.0;
    for (size_t i = 1; i + 1 < p.size(); ++i) {
        const MXAutoCurvePoint a = minus(p[i], p[i - 1]), b = minus(p[i + 1], p[i]);
        whole += std::atan2(cross(a, b), a.x * b.x + a.y * b.y);
    }
    const double way = whole < 0.0 ? -1.0 : 1.0;
    // How far the inner node i of `q` breaks the rule (mm).
    const auto excess = [&](const std::vector<MXAutoCurvePoint>& q, size_t i) {
        const MXAutoCurvePoint chord = minus(q[i + 1], q[i - 1]);
        const double c = std::hypot(chord.x, chord.y);
        if (!(c > 0.0)) return kNodeTolerance;
        const double outward = way * cross(minus(q[i], q[i - 1]), chord) / c;
        // The arc of a circle of radius R rises about c * c / (8 * R) above a chord c: with a
        // radius of 25 mm, say, a 20 mm chord allows 2 mm, plus the tolerance. A node farther out
        // bends too sharply; one inside the chord counts with its whole distance.
        const double bulge = c * c / (8.0 * kArchMinimumRadius) + kNodeTolerance;
        return outward < 0.0 ? -outward : std::max(0.0, outward - bulge);
    };
    // What is left of a candidate: the total excess, then the sharpest bend (turn per mm), so that
    // of two removals that both mend the curve the one that leaves it smoother is taken (a node
    // beside the arch at its end shows as a bend at the next node).
    const auto left = [&](const std::vector<MXAutoCurvePoint>& q) {
        double sum = 0.0, sharpest = 0.0;
        for (size_t i = 1; i + 1 < q.size(); ++i) {
            sum += excess(q, i);
            const MXAutoCurvePoint a = minus(q[i], q[i - 1]), b = minus(q[i + 1], q[i]);
            const double length = std::hypot(a.x, a.y) + std::hypot(b.x, b.y);
            if (length > 0.0) sharpest = std::max(sharpest, std::fabs(std::atan2(cross(a, b), a.x * b.x + a.y * b.y)) / length);
        }
        return std::pair{sum, sharpest};
    };
    // The limit on rounds ends the loop even if shifting one node keeps putting its neighbours out
    // of place.
    for (int round = 0; round < 1000 && p.size() > 3; ++round) {
        size_t worst = 0;
        double most = 0.0;
        for (size_t i = 1; i + 1 < p.size(); ++i)
            if (const double e = excess(p, i); e > most) most = e, worst = i;
        // Node 0 is an end and is not measured, so 0 can stand for no node out of place.
        if (worst == 0) break;
        // A node just inside the chord (within the placement tolerance: the drift of the middle
        // found along a straight stretch) is moved out onto it, a hair beyond.
        const MXAutoCurvePoint chord = minus(p[worst + 1], p[worst - 1]);
        const double c = std::hypot(chord.x, chord.y);
        const double outward = c > 0.0 ? way * cross(minus(p[worst], p[worst - 1]), chord) / c : 0.0;
        if (c > 0.0 && outward < 0.0 && -outward <= kNodeTolerance) {
            // The unit normal pointing outward: cross(n, chord) has the sign opposite to the arch's.
            const double shift = -outward + 1e-6;
            const double nx = way * chord.y / c, ny = -way * chord.x / c;
            p[worst].x += nx * shift, p[worst].y += ny * shift;
            nodes[worst].x = p[worst].x / sx, nodes[worst].y = p[worst].y / sy;
            continue;
        }
        size_t drop = worst;
        std::pair<double, double> least;
        // The fault may lie with a neighbour, so three removals are compared, and an end node can
        // go too. `worst` is an inner node, so both neighbours exist. It is tried first and is
        // kept as the choice on a tie.
        for (const size_t j : {worst, worst - 1, worst + 1}) {
            std::vector<MXAutoCurvePoint> q = p;
            q.erase(q.begin() + long(j));
            const std::pair<double, double> rest = left(q);
            if (j == worst || rest < least) least = rest, drop = j;
        }
        p.erase(p.begin() + long(drop));
        nodes.erase(nodes.begin() + long(drop));
    }
    return nodes;
}

// Answers the patient origin when the artefact probe around it fits in the image, otherwise the
// image's middle (255.5 for 512 columns). `onImage` is set to true in the second case, when the
// origin is not used; the callers read it as originOutside.
MXAutoCurvePoint MXAutoCurvedPath::searchCentre(bool* onImage) const {
    const MXAutoCurvePoint o = image_.patientOrigin;
    const double mx = image_.pixelSpacingX > 0 ? kArtefactRadius / image_.pixelSpacingX : 0.0;
    const double my = image_.pixelSpacingY > 0 ? kArtefactRadius / image_.pixelSpacingY : 0.0;
    const bool inside = o.x >= mx && o.y >= my && o.x <= double(image_.width - 1) - mx && o.y <= double(image_.height - 1) - my;
    if (onImage) *onImage = !inside;
    if (inside) return o;
    return {double(image_.width - 1) / 2.0, double(image_.height - 1) / 2.0};
}

std::optional<MXAutoCurvePoint> MXAutoCurvedPath::anteriorBoneFront() const {
    const Cells cells(image_);
    const auto rowHasBone = [&](long j) {
        for (long i = 0; i < cells.columns; ++i)
            if (cells.structure(i, j)) return true;
        return false;
    };
    for (long j = 0; j < cells.rows; ++j) {
        if (!rowHasBone(j)) continue;
        // The frontmost row with bone: the middle of the bone of that row and the next.
        double sum = 0.0;
        long count = 0;
        for (long row = j; row <= j + 1 && row < cells.rows; ++row)
            for (long i = 0; i < cells.columns; ++i)
                if (cells.structure(i, row)) sum += cells.centreX(i), ++count;
        // The height is the front edge of the row, not its centre: with 4 pixels to a cell, row 10
        // has its centre at 41.5 and its edge at 39.5. Row j has bone, so the count is not zero.
        return MXAutoCurvePoint{sum / double(count), cells.centreY(j) - double(cells.stepY) / 2.0};
    }
    return std::nullopt;
}

// The order is the preference, as compute() takes the first start that gives an arch. There is at
// least one: a usable patient origin comes first, and without it the image's middle comes last,
// after the places behind the bone's front.
std::vector<MXAutoCurveStart> MXAutoCurvedPath::searchStarts() const {
    std::vector<MXAutoCurveStart> starts;
    bool originOutside = false;
    const MXAutoCurvePoint centre = searchCentre(&originOutside);
    if (!originOutside) starts.push_back({centre, MXAutoCurveStartKind::PatientOrigin});
    if (const std::optional<MXAutoCurvePoint> front = anteriorBoneFront(); front && image_.pixelSpacingY > 0)
        for (const double behind : kStartsBehindFront)
            starts.push_back({{front->x, front->y + behind / image_.pixelSpacingY}, MXAutoCurveStartKind::AnteriorBone});
    if (originOutside) starts.push_back({centre, MXAutoCurveStartKind::ImageCentre});
    return starts;
}

// Answers nullopt for a plausible arch, else the reason against it. Tests on the nodes alone come
// first, so that the cell map is built only for nodes that pass them. Smaller y is farther
// forward.
std::optional<const char*> MXAutoCurvedPath::archProblem(const std::vector<MXAutoCurvePoint>& nodes) const {
    if (nodes.size() < 3) return "fewer than three nodes";
    const double sx = image_.pixelSpacingX > 0 ? image_.pixelSpacingX : 1.0, sy = image_.pixelSpacingY > 0 ? image_.pixelSpacingY : 1.0;
    const MXAutoCurvePoint first = nodes.front(), last = nodes.back();
    const double span = std::hypot((last.x - first.x) * sx, (last.y - first.y) * sy);
    if (span < kArchMinimumSpan) return "too narrow for an arch";
    if (span > kArchMaximumSpan) return "too wide for an arch";
    const MXAutoCurvePoint front = *std::min_element(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
    if ((first.y - front.y) * sy < kArchMinimumDepth || (last.y - front.y) * sy < kArchMinimumDepth) return "its ends are not behind its front";
    const Cells cells(image_);
    if (cells.columns == 0) return "no image";
    // Bone in front of the arch's front (in the columns within 10 mm of it).
    const long reach = std::lround(10.0 / sx / double(cells.stepX));
    const long column = cells.columnOf(front.x);
    for (long j = 0; j < cells.rows && cells.centreY(j) < front.y - kArchBoneAhead / sy; ++j)
        for (long i = column - reach; i <= column + reach; ++i)
            if (cells.structure(i, j)) return "bone lies in front of it";
    // The outside of the head in front of it: air joined to the border, or the image's edge.
    for (long j = cells.rowOf(front.y); j >= 0; --j) {
        // Tested before the air, so that outside air beyond the limit does not count. Running past
        // row 0 ends the loop without a refusal.
        if ((front.y - cells.centreY(j)) * sy > kArchTissueAhead) return "deep inside the body";
        if (cells.outside(column, j)) break;
    }
    return std::nullopt;
}

// Tries the starts in order and returns the first curve that archProblem() accepts. If there is
// none, the first failed attempt is reported, with its outcome settled at the end.
MXAutoCurveResult MXAutoCurvedPath::compute() const {
    MXAutoCurveResult result;
    bool originOutside = false;
    searchCentre(&originOutside);
    const std::vector<MXAutoCurveStart> starts = searchStarts();
    std::optional<MXAutoCurveResult> first;
    int refused = 0;
    // Stays true only if metal kept every start from being searched.
    bool allArtefacts = !starts.empty();
    for (const MXAutoCurveStart& start : starts) {
        MXAutoCurveResult attempt;
        if (rmaxInCircle(start.centre, kArtefactRadius) > kArtefactThreshold) {
            attempt.outcome = MXAutoCurveOutcome::Artefacts;
        } else {
            attempt = searchFrom(start.centre);
            allArtefacts = false;
        }
        // Set after the search, because searchFrom() replaces the whole attempt.
        attempt.centre = start.centre;
        attempt.start = start.kind;
        attempt.originOutside = originOutside;
        // Metal within the probe of the patient origin ends the search, as it always has.
        if (attempt.outcome == MXAutoCurveOutcome::Artefacts && start.kind == MXAutoCurveStartKind::PatientOrigin) return attempt;
        if (attempt.outcome == MXAutoCurveOutcome::Curve) {
            if (!archProblem(attempt.nodes)) {
                attempt.curvesRefused = refused;
                return attempt;
            }
            // A curve that is no arch counts as none: its nodes are cleared so that they cannot
            // reach the caller, and the next start is tried.
            ++refused;
            attempt.outcome = MXAutoCurveOutcome::NoCurve;
            attempt.nodes.clear();
        }
        if (!first) first = attempt;
    }
    if (first) result = *first;
    result.originOutside = originOutside;
    result.curvesRefused = refused;
    // Artefacts is the answer only when they stopped every start. If the first start met metal but
    // another was searched, or if a curve was refused, it is NoCurve. Otherwise the first
    // attempt's own outcome stands, such as NotEnoughPoints.
    if (allArtefacts) result.outcome = MXAutoCurveOutcome::Artefacts;
    else if (refused > 0 || result.outcome == MXAutoCurveOutcome::Artefacts) result.outcome = MXAutoCurveOutcome::NoCurve;
    return result;
}

MXAutoCurveResult MXAutoCurvedPath::searchFrom(MXAutoCurvePoint origin) const {
    MXAutoCurveResult result;
    result.centre = origin;
    // The fans' points in millimetres from the search centre.
    auto point = [&](float x, float y) {
        return MXAutoCurvePoint{origin.x + double(x) / image_.pixelSpacingX, origin.y + double(y) / image_.pixelSpacingY};
    };
    const int rays = kRaysPerFan;
    const MXAutoCurvePoint a = point(-60.0f, 30.0f), b = point(60.0f, 30.0f);
    // The rays go the long way round, over the front. With equal spacings a and b lie at 153.4 and
    // 26.6 degrees, 126.9 apart, which leaves a span of 233.1. It is divided into one step fewer
    // than there are rays, so that the last ray ends at b.
    result.topSpan = 360.0 - std::fabs(double(float(angleBetween2Lines(origin, a, origin, b))));
    const auto top = nodePointsForCenter(origin, a, double(float(result.topSpan / double(rays - 1))), rays);
    const MXAutoCurvePoint o2 = point(0.0f, 25.0f);
    const MXAutoCurvePoint a2 = point(-60.0f, 35.0f), b2 = point(60.0f, 35.0f);
    // The second fan starts 25 mm farther back and is flatter: its ends at 170.5 and 9.5 degrees
    // leave a span of 198.9.
    result.bottomSpan = 360.0 - std::fabs(double(float(angleBetween2Lines(o2, a2, o2, b2))));
    const auto bottom = nodePointsForCenter(o2, a2, double(float(result.bottomSpan / double(rays - 1))), rays);
    if (!top && !bottom) {
        result.outcome = MXAutoCurveOutcome::NoCurve;
        return result;
    }
    const bool takeBottom = bottomFanWins(top, bottom);
    const std::optional<std::vector<MXAutoCurvePoint>>& chosen = takeBottom ? bottom : top;
    result.topFanChosen = !takeBottom;
    // On a near tie bottomFanWins() can pick a bottom fan that is missing, so the choice is tested
    // before it is used.
    if (!chosen || chosen->size() < 3) {
        result.outcome = MXAutoCurveOutcome::NotEnoughPoints;
        return result;
    }
    // The order matters: smoothing can pull nodes off the bone, recentring needs the nodes from
    // before it to put them back, and keepSmoothArch() judges the final places. It leaves at least
    // three nodes, as three or more go in.
    result.nodes = keepSmoothArch(recentreSmoothedNodes(*chosen, smoothNodePoints(*chosen)));
    result.outcome = MXAutoCurveOutcome::Curve;
    return result;
}

}  // namespace mx
