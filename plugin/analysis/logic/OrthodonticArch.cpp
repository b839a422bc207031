#include "plugin/analysis/logic/OrthodonticArch.h"

#include <algorithm>
#include <deque>

#include "host/records/CPRCurvedPath.h"
#include "plugin/core/MXGeometry.h"
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"

namespace mx::analysis {

namespace {

using C = ArchConstants;

double distance(N3Vector a, N3Vector b) { return MXGeometry::lengthFromN3Vector(a, b); }

// The nodes of the curve through the first contact, the midpoints of neighbouring teeth's touching
// contacts and the last contact, each inserted where it belongs.
std::vector<N3Vector> contactCurveNodes(const std::vector<N3Vector>& s) {
    CPRCurvedPath path;
    CPRCurvedPathMXAdd curve(&path);
    curve.mx_insertPatientNode(s.front());
    for (size_t i = 1; i + 2 < s.size(); i += 2) curve.mx_insertPatientNode(MXGeometry::vectorBetween(s[i], s[i + 1]));
    curve.mx_insertPatientNode(s.back());
    return path.nodes();
}

// One Laplacian pass on x and y of the inner nodes, the rule of the curve's horizontal smoothing
// (end nodes and heights stay).
void smoothInPlane(std::vector<N3Vector>& nodes, double coefficient) {
    if (coefficient == 0.0 || nodes.size() <= 2) return;
    const std::vector<N3Vector> before = nodes;
    for (size_t i = 1; i + 1 < before.size(); ++i) {
        nodes[i].x += coefficient * ((before[i - 1].x + before[i].x + before[i + 1].x) / 3.0 - before[i].x);
        nodes[i].y += coefficient * ((before[i - 1].y + before[i].y + before[i + 1].y) / 3.0 - before[i].y);
    }
}

double extent(const std::vector<N3Vector>& nodes, double N3Vector::*axis) {
    if (nodes.empty()) return 0.0;
    const auto [low, high] = std::minmax_element(nodes.begin(), nodes.end(),
                                                 [axis](const N3Vector& a, const N3Vector& b) { return a.*axis < b.*axis; });
    return (*high).*axis - (*low).*axis;
}

// Aligning, levelling and expansion. The steps move nodes only, so they work on the node list and
// the curve's path is built once from the result (rebuilding it node by node after every pass
// would cost most of the arch update).
std::vector<N3Vector> shapedNodes(std::vector<N3Vector> nodes, const ArchSettings& settings) {
    for (double c : smoothingPasses(settings.aligning)) smoothInPlane(nodes, c);
    nodes = MXGeometry::expandedNodes(nodes, 0.0, settings.aligning / C::kAligningFrontDivisor);
    for (double c : smoothingPasses(settings.leveling)) MXGeometry::laplacianSmoothZ3DPoints(nodes, c);
    return MXGeometry::expandedNodes(nodes, MXRuler::expansionOffset(settings.expansionX, extent(nodes, &N3Vector::x)),
                                     MXRuler::expansionOffset(settings.expansionY, extent(nodes, &N3Vector::y)));
}

// Lengthens the curve at both ends to the length the teeth need.
void extendToTargetLength(CPRCurvedPathMXAdd& curve, const std::vector<N3Vector>& s, double summedWidths,
                          double positionOfMidline) {
    const double length = curve.path()->bezierPath().length();
    const double target = MXRuler::archTargetLength(summedWidths, distance(s.front(), s.back()));
    const double e = target - length;
    curve.normalizeCurvedPathAtStartToLengthInMm(e * positionOfMidline + C::kEndExtension);
    curve.normalizeCurvedPathAtEndToLengthInMm(e * (1.0 - positionOfMidline) + C::kEndExtension);
}

// The curve point nearest `point` and its relative position.
struct CurvePoint {
    double position;
    N3Vector point;
};
CurvePoint nearestCurvePoint(const CPRCurvedPathMXAdd& curve, N3Vector point, double precision) {
    const double position = curve.closestRelativePositionFromPoint(point, precision);
    return {position, curve.path()->bezierPath().vectorAtRelativePosition(position)};
}

}  // namespace

ArchSettings ArchSettings::of(const MXRuler& ruler) {
    return {ruler.aligning(),  ruler.leveling(),       ruler.expansionX(),       ruler.expansionY(),
            ruler.stripping(), ruler.strippingRight(), ruler.positionOfMidline()};
}

std::vector<double> smoothingPasses(double strength) {
    std::vector<double> passes;
    for (double s = strength; s > 0.0; s -= 1.0) passes.push_back(std::min(s, 1.0));
    return passes;
}

Midline midlineOf(int64_t contactCount, double positionOfMidline) {
    if (contactCount <= 0) return {};
    const double at = double(contactCount) * positionOfMidline;
    // Truncated toward zero; a position outside 0..1 stays on the contacts.
    int64_t k = at >= double(contactCount) ? contactCount : at > 0.0 ? int64_t(at) : 0;
    if (k % 2 == 0) k = std::max<int64_t>(k - 1, 0);
    k = std::clamp<int64_t>(k, 0, contactCount - 1);
    const int64_t teeth = contactCount / 2;
    return {k, std::max<int64_t>(0, std::min((k + 1) / 2, teeth + 1))};
}

MXRuler::ArchAlignment alignArch(const std::vector<N3Vector>& allContacts, const ArchSettings& settings) {
    std::vector<N3Vector> s(allContacts.begin(), allContacts.begin() + std::ptrdiff_t(allContacts.size() / 2 * 2));
    if (s.size() < size_t(C::kMinimumPoints)) return {};
    const size_t n = s.size() / 2;
    std::vector<double> widths(n);
    double summedWidths = 0.0;
    for (size_t t = 0; t < n; ++t) summedWidths += widths[t] = distance(s[2 * t], s[2 * t + 1]);

    CPRCurvedPath path(shapedNodes(contactCurveNodes(s), settings));
    CPRCurvedPathMXAdd curve(&path);
    extendToTargetLength(curve, s, summedWidths, settings.positionOfMidline);

    MXRuler::ArchAlignment arch;
    arch.curveNodes = path.nodes();

    const Midline midline = midlineOf(int64_t(s.size()), settings.positionOfMidline);
    const size_t m = size_t(midline.teethBefore);
    arch.indexOfMidlineAlignPoint = midline.teethBefore;
    const N3Vector midlinePoint = nearestCurvePoint(curve, s[size_t(midline.contactIndex)], C::kSearchPrecision).point;

    // Patient space is LPS (+x towards the patient's left): `strippingRight` strips the side of
    // larger x, the patient's left, and `stripping` the patient's right, whichever end the
    // contacts were picked from.
    const bool firstIsLeft = s.front().x > s.back().x;
    const double strippingBefore = (firstIsLeft ? settings.strippingRight : settings.stripping) * C::kStrippingUnit;
    const double strippingAfter = (firstIsLeft ? settings.stripping : settings.strippingRight) * C::kStrippingUnit;

    std::deque<N3Vector> aligned{midlinePoint};
    N3Vector p = midlinePoint;
    for (size_t t = m; t-- > 0;) {
        p = curve.mx_vectorAtDistance(widths[t] - strippingBefore, p, true, C::kSearchPrecision);
        aligned.push_front(p);
    }
    p = midlinePoint;
    for (size_t t = m; t < n; ++t) {
        p = curve.mx_vectorAtDistance(widths[t] - strippingAfter, p, false, C::kSearchPrecision);
        aligned.push_back(p);
    }
    arch.alignedPoints.assign(aligned.begin(), aligned.end());

    // Room left (positive) or lacking (negative) at each end.
    const CurvePoint first = nearestCurvePoint(curve, s.front(), C::kSearchPrecision);
    const CurvePoint last = nearestCurvePoint(curve, s.back(), C::kSearchPrecision);
    const N3Vector alignedFirst = aligned.front();
    const N3Vector alignedLast = aligned.back();
    // Both ends at the same precision: a coarser search for one end puts its point up to a
    // hundredth of the curve off and turns the sign of a small room at that end.
    const double alignedFirstPosition = curve.closestRelativePositionFromPoint(alignedFirst, C::kSearchPrecision);
    const double alignedLastPosition = curve.closestRelativePositionFromPoint(alignedLast, C::kSearchPrecision);
    double d1 = distance(first.point, alignedFirst);
    if (first.position > alignedFirstPosition) d1 = -d1;
    double d2 = distance(last.point, alignedLast);
    if (alignedLastPosition > last.position) d2 = -d2;
    arch.lengthDiscrepancy = d1 + d2;
    return arch;
}

MXRuler::ArchAlignment alignArchOfRuler(const MXRuler& ruler, const std::vector<N3Vector>& contacts) {
    return alignArch(contacts, ArchSettings::of(ruler));
}

void installArchAligner() { MXRuler::setArchAligner(alignArchOfRuler); }

}  // namespace mx::analysis
