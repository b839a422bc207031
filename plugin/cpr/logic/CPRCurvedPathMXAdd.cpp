/*
 * Edits and measures a curve kept as an ordered list of patient nodes, from which the host derives
 * a Bezier path. Bulk edits change a copy of the nodes and pass it to rebuild; single-node edits
 * work out the new point, remove the old node and let indexForNode choose the slot. The
 * closest-position search turns a patient point into a relative position, which the sideways
 * offset and the point-at-distance search build on. Nodes and path are bound by reference, so an
 * edit reads what it needs from them before it changes the curve.
 */
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"

#include <QString>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <functional>

#include "host/records/CPRCurvedPath.h"
#include "host/imaging/N3BezierPath.h"
#include "platform/QtLog.h"
#include "plugin/core/MXGeometry.h"

namespace mx {

namespace {

constexpr double kPi = 3.141592653589793;

// The move of mx_changeNodes; its sign flips at every use, for the life of the process.
float nodeLocationChange = 0.001f;

// Distance limit of the closest-position searches (mm): farther points are never taken.
constexpr double kClosestSearchLimit = 1000.0;

// The y above which no path point counts as the front of the arch.
constexpr double kMostFrontYLimit = 9999.0;

double distance(N3Vector a, N3Vector b) { return N3VectorDistance(a, b); }

}  // namespace

// The assert is gone in builds with NDEBUG, and the methods use path_ without testing it, so the
// caller must pass a curve that outlives this object.
CPRCurvedPathMXAdd::CPRCurvedPathMXAdd(CPRCurvedPath* path) : path_(path) { assert(path_); }

void CPRCurvedPathMXAdd::rebuild(const std::vector<N3Vector>& nodes) {
    // Without the copy, clearPath could empty the very list the loop is about to read.
    const std::vector<N3Vector> copy = nodes;  // `nodes` may be the curve's own list
    path_->clearPath();
    for (const N3Vector& node : copy) path_->addPatientNode(node);
}

// ---- Orientation and shape ----

float CPRCurvedPathMXAdd::tiltAngleInDegrees() const {
    const N3Vector tangent = path_->bezierPath().tangentAtStart();
    const float tx = float(tangent.x), ty = float(tangent.y), tz = float(tangent.z);
    // Dividing by the length makes the arc cosine independent of the tangent's scale. It yields 0
    // to 180 degrees, and the sign of y then picks the side: tangent (0, -1, 1) has r 1.414, angle
    // 0.785 and ends as -45 degrees.
    const float r = std::sqrt(tx * tx + ty * ty + tz * tz);
    // A path without a tangent has no tilt to measure.
    float angle = r > 0.0f ? std::acos(tz / r) : 0.0f;
    if (tangent.y < 0.0) angle = -angle;
    const float degrees = float(angle * 180.0f / kPi);
    platform::log(QString::asprintf("Vector r %f", double(r)));
    platform::log(QString::asprintf("Vector p %f", double(angle)));
    platform::log(QString::asprintf("Vector p deg %f", double(degrees)));
    return degrees;
}

bool CPRCurvedPathMXAdd::isRightToLeft() const {
    const std::vector<N3Vector>& nodes = path_->nodes();
    return !nodes.empty() && nodes.front().x < nodes.back().x;
}

void CPRCurvedPathMXAdd::checkNodesOrientation() {
    const std::vector<N3Vector>& nodes = path_->nodes();
    if (nodes.empty() || !(nodes.front().x > nodes.back().x)) return;
    platform::log("Invert Nodes Order");
    nodesReverse();
}

void CPRCurvedPathMXAdd::nodesReverse() {
    // A copy, because std::reverse works in place and the curve may change only through rebuild.
    std::vector<N3Vector> nodes = path_->nodes();
    std::reverse(nodes.begin(), nodes.end());
    rebuild(nodes);
}

bool CPRCurvedPathMXAdd::flippedCprView() const {
    const std::vector<N3Vector>& nodes = path_->nodes();
    const N3Vector first = nodes.empty() ? N3Vector{} : nodes.front();
    const N3Vector last = nodes.empty() ? N3Vector{} : nodes.back();
    const double z = path_->initialNormal().z;
    // The comparison is exact, so a normal with z 0.9999 counts as not flipped in either case. End
    // nodes with equal x, and an empty curve with its two zero vectors, take the -1 branch.
    const bool flipped = first.x > last.x ? z == 1.0 : z == -1.0;
    platform::log(QString::asprintf("FlippedCprView : first.x:%f last.x:%f z:%f flipped:%i", first.x, last.x, z,
                                    int(flipped)));
    return flipped;
}

double CPRCurvedPathMXAdd::mx_meanZ() const {
    const std::vector<N3Vector>& nodes = path_->nodes();
    if (nodes.empty()) return 0.0;
    double sum = 0.0;
    for (const N3Vector& node : nodes) sum += node.z;
    return sum / double(nodes.size());
}

void CPRCurvedPathMXAdd::mx_makePlane() {
    // The mean is taken before any node changes; nodes with z 1, 2 and 6 all end at 3.
    const double z = mx_meanZ();
    std::vector<N3Vector> nodes = path_->nodes();
    for (N3Vector& node : nodes) node.z = z;
    rebuild(nodes);
}

void CPRCurvedPathMXAdd::mx_changeNodes() {
    std::vector<N3Vector> nodes = path_->nodes();
    if (nodes.empty()) return;
    // The sign is shared by all curves, so two calls cancel out only when both go to the same
    // curve with no call for another in between. A first node at x 10 goes to 10.001 and then back
    // to about 10.
    const double change = double(nodeLocationChange);
    nodes.front().x += change;
    nodes.front().y += change;
    rebuild(nodes);
    // Flipped only after a real move: an empty curve returned earlier and leaves the sign for the
    // next call.
    nodeLocationChange = -nodeLocationChange;
}

// ---- Moving nodes ----

void CPRCurvedPathMXAdd::translate(N3Vector offset) {
    const N3AffineTransform transform = N3AffineTransformMakeTranslation(offset.x, offset.y, offset.z);
    std::vector<N3Vector> nodes = path_->nodes();
    for (N3Vector& node : nodes) node = N3VectorApplyTransform(node, transform);
    rebuild(nodes);
}

void CPRCurvedPathMXAdd::mx_translateX(double x) { translate(N3VectorMake(x, 0.0, 0.0)); }
void CPRCurvedPathMXAdd::mx_translateY(double y) { translate(N3VectorMake(0.0, y, 0.0)); }
void CPRCurvedPathMXAdd::mx_translateZ(double z) { translate(N3VectorMake(0.0, 0.0, z)); }

void CPRCurvedPathMXAdd::mx_translateNodeAtIndex(int index, double x, double y, double z) {
    if (index < 0 || index > path_->nodeCount() - 1) return;
    const N3Vector moved = N3VectorAdd(path_->nodes()[size_t(index)], N3VectorMake(x, y, z));
    // The old node must go before the new one is placed, or indexForNode would measure against it.
    // With nodes at x 0, 10 and 20, moving the middle one by 2 leaves 0 and 20, and 12 falls
    // between them at index 1; with 10 still there it would get index 2.
    path_->removeNodeAtIndex(index);
    mx_insertPatientNode(moved);
}

void CPRCurvedPathMXAdd::mx_expandNodeAtIndex(int index, double offset) {
    if (index < 0 || index > path_->nodeCount() - 1 || offset == 0.0) return;
    const N3BezierPath& bezier = path_->bezierPath();
    // The offset is a fraction of the path length: 0.05 on a 100 mm path gives 5 mm. It is
    // measured here because removing the node changes the path.
    const double d = offset * bezier.length();
    const N3Vector node = path_->nodes()[size_t(index)];
    // The precision is in relative units, not millimetres. The search tests interval middles only,
    // so even for the first node the position is at least 1/128, not 0.
    const double position = closestRelativePositionFromPoint(node, 0.01);
    const N3Vector tangent = bezier.tangentAtRelativePosition(position);
    // The cross product with +z gives (t.y, -t.x, 0), the same vector as normalAtRelativePosition.
    // It is not normalised, so a tangent that climbs in z shortens the move.
    const N3Vector normal = N3VectorCrossProduct(tangent, N3VectorMake(0.0, 0.0, 1.0));
    const N3Vector moved = N3VectorAdd(node, N3VectorScalarMultiply(normal, d));
    path_->removeNodeAtIndex(index);
    mx_insertPatientNode(moved);
}

void CPRCurvedPathMXAdd::mx_expandWithOffset(double offset) { mx_expandWithOffsetX(offset, offset); }

void CPRCurvedPathMXAdd::mx_expandWithOffsetX(double offsetX, double offsetY) {
    rebuild(MXGeometry::expandedNodes(path_->nodes(), offsetX, offsetY));
}

void CPRCurvedPathMXAdd::mx_extandWithOffset(double offset) {
    if (path_->nodeCount() < 3) return;
    const N3BezierPath& bezier = path_->bezierPath();
    // Both new points are computed before either is inserted, since the first insertion already
    // changes the path and with it the end tangent.
    const N3Vector start =
        N3VectorSubtract(path_->nodes().front(), N3VectorScalarMultiply(bezier.tangentAtRelativePosition(0.0), offset));
    const N3Vector end =
        N3VectorAdd(path_->nodes().back(), N3VectorScalarMultiply(bezier.tangentAtRelativePosition(1.0), offset));
    // The slot comes from distances, not from the intent to extend. On a straight curve with nodes
    // at 0, 50 and 100 and an offset of 10, the point -10 gets index 0 and 110 is appended; a
    // negative offset would put the points between existing nodes.
    mx_insertPatientNode(start);
    mx_insertPatientNode(end);
}

// ---- Smoothing and extending ----

void CPRCurvedPathMXAdd::mx_laplacianSmoothZWithCoefficient(double coefficient) {
    if (coefficient == 0.0) return;
    const std::vector<N3Vector>& nodes = path_->nodes();
    const size_t count = nodes.size();
    std::vector<N3Vector> smoothed = nodes;
    for (size_t i = 0; i < count; ++i) {
        // The window shrinks at the ends, so an end node averages two values and an inner one
        // three. With z 0, 3, 0 and a coefficient of 0.5 the means are 1.5, 1 and 1.5, giving
        // 0.75, 2 and 0.75.
        const size_t first = i == 0 ? 0 : i - 1;
        const size_t last = std::min(i + 1, count - 1);
        double sum = 0.0;
        for (size_t j = first; j <= last; ++j) sum += nodes[j].z;
        const double mean = sum / double(last - first + 1);
        smoothed[i].z = nodes[i].z + coefficient * (mean - nodes[i].z);
    }
    rebuild(smoothed);
}

void CPRCurvedPathMXAdd::mx_laplacianSmoothWithCoefficient(double coefficient) {
    const std::vector<N3Vector>& nodes = path_->nodes();
    if (coefficient == 0.0 || nodes.size() <= 2) return;
    std::vector<N3Vector> smoothed = nodes;
    // Written as i + 1 < size so that the unsigned count is never reduced below zero. The end
    // nodes keep their copied values, which holds the curve's ends in place.
    for (size_t i = 1; i + 1 < nodes.size(); ++i) {
        const double meanX = (nodes[i - 1].x + nodes[i].x + nodes[i + 1].x) / 3.0;
        const double meanY = (nodes[i - 1].y + nodes[i].y + nodes[i + 1].y) / 3.0;
        // A coefficient of 1 lands on the mean and 0.5 goes halfway: neighbours at 0 around a
        // value of 6 have the mean 2, so 6 becomes 4.
        smoothed[i].x = nodes[i].x + coefficient * (meanX - nodes[i].x);
        smoothed[i].y = nodes[i].y + coefficient * (meanY - nodes[i].y);
    }
    rebuild(smoothed);
}

void CPRCurvedPathMXAdd::normalizeCurvedPathAtStartToLengthInMm(double length) {
    // The negated test also turns away a NaN length.
    if (!(length > 0.0) || path_->nodeCount() == 0) return;
    const N3Vector outward = N3VectorScalarMultiply(path_->bezierPath().tangentAtRelativePosition(0.0), -1.0);
    // A zero vector has no direction to normalise, so this test must come first.
    if (N3VectorLength(outward) == 0.0) return;
    const N3Vector direction = N3VectorNormalize(outward);
    // indexForNode picks the slot here: the node becomes the first one when no pair of neighbours
    // encloses it and the last node is farther from it than the first.
    mx_insertPatientNode(N3VectorAdd(path_->nodes().front(), N3VectorScalarMultiply(direction, length)));
}

void CPRCurvedPathMXAdd::normalizeCurvedPathAtEndToLengthInMm(double length) {
    if (!(length > 0.0) || path_->nodeCount() == 0) return;
    const N3Vector tangent = path_->bezierPath().tangentAtRelativePosition(1.0);
    if (N3VectorLength(tangent) == 0.0) return;
    const N3Vector direction = N3VectorNormalize(tangent);
    // Appended directly, without indexForNode, so the new node is the last one whatever the
    // curve's shape.
    path_->addPatientNode(N3VectorAdd(path_->nodes().back(), N3VectorScalarMultiply(direction, length)));
}

// ---- Inserting nodes ----

int CPRCurvedPathMXAdd::mx_insertPatientNode(N3Vector node) {
    if (path_->nodeCount() >= 2) {
        // The index is found before the insertion, while the list does not yet hold the point.
        const int index = indexForNode(node);
        path_->insertPatientNode(node, index);
        return index;
    }
    path_->addPatientNode(node);
    return path_->nodeCount() - 1;
}

int CPRCurvedPathMXAdd::indexForNode(N3Vector node) const { return indexForNode(path_->nodes(), node); }

int CPRCurvedPathMXAdd::indexForNode(const std::vector<N3Vector>& nodes, N3Vector node) {
    const int count = int(nodes.size());
    for (int i = 0; i + 1 < count; ++i) {
        const N3Vector a = nodes[size_t(i)];
        const N3Vector b = nodes[size_t(i) + 1];
        const float ab = float(distance(a, b));
        const float pa = float(distance(node, a));
        const float pb = float(distance(node, b));
        // With nodes at x 0, 10 and 20, the point 12 fails the first pair (12 is not below 10) and
        // passes the second (2 and 8), giving index 2. Both tests are strict, so a point exactly
        // on a node is not enclosed by the pairs that node belongs to.
        if (ab > pa && ab > pb) return i + 1;
    }
    if (count == 0) return 0;
    // For a point no pair encloses, the nearer end decides and a tie appends: with nodes at 0, 10
    // and 20, the point -5 gets 0, while 25 and a duplicate of the middle node both get 3.
    return distance(node, nodes.back()) > distance(node, nodes.front()) ? 0 : count;
}

int CPRCurvedPathMXAdd::mx_insertNodeAtRelativePosition(double relativePosition) {
    // The position only selects the point; its index still comes from the distances to the nodes.
    return mx_insertPatientNode(path_->bezierPath().vectorAtRelativePosition(relativePosition));
}

// ---- Positions along the curve ----

double CPRCurvedPathMXAdd::mx_relativePositionAtDistance(double distanceInMm, double fromRelativePosition) const {
    // 12 mm on from 0.5 on a 120 mm path gives 0.6, and a negative distance goes back. The path
    // must have a length, as the division has no guard.
    return fromRelativePosition + distanceInMm / path_->bezierPath().length();
}

void CPRCurvedPathMXAdd::mx_point(double point[3], double relativePosition) const {
    const N3Vector v = path_->bezierPath().vectorAtRelativePosition(relativePosition);
    point[0] = v.x;
    point[1] = v.y;
    point[2] = v.z;
}

void CPRCurvedPathMXAdd::convertCurvedPathPointAtTsp(float tsp, double dicomCoord[3]) const {
    mx_point(dicomCoord, double(tsp));
}

double CPRCurvedPathMXAdd::closestRelativePositionFromPoint(N3Vector point, double precision) const {
    const N3BezierPath& bezier = path_->bezierPath();
    const auto distanceAt = [&](double s) { return distance(bezier.vectorAtRelativePosition(s), point); };
    double lo = 0.0, hi = 1.0;
    double best = kClosestSearchLimit;
    double result = -1.0;
    // The interval halves each round, so a precision of 0.01 takes seven rounds (1/128 is the
    // first width below it) and 21 path points.
    while (hi - lo > precision) {
        const double mid = (lo + hi) / 2.0;
        // The interval cannot shrink any further in double precision (a precision of 0 or less).
        if (!(mid > lo && mid < hi)) break;
        const double d = distanceAt(mid);
        // Only the middle can become the answer; the two quarter points just steer. Remembering
        // the best one matters because a later middle can be farther away than an earlier one.
        if (d < best) {
            best = d;
            result = mid;
        }
        const double dLeft = distanceAt((lo + mid) / 2.0);
        const double dRight = distanceAt((mid + hi) / 2.0);
        // Equal distances take the else branch and keep the upper half.
        if (dRight > dLeft)
            hi = mid;
        else
            lo = mid;
    }
    return result;
}

double CPRCurvedPathMXAdd::old_closestRelativePositionFromPoint(N3Vector point, double precision) const {
    if (!(precision > 0.0)) return -1.0;
    const N3BezierPath& bezier = path_->bezierPath();
    double best = kClosestSearchLimit;
    double result = -1.0;
    // Covers the whole curve instead of following one valley, at a cost of about 1 / precision
    // path points. Position 1 itself is not sampled: a step of 0.25 tests 0, 0.25, 0.5 and 0.75.
    for (double t = 0.0; t < 1.0;) {
        const double d = distance(bezier.vectorAtRelativePosition(t), point);
        if (d < best) {
            best = d;
            result = t;
        }
        const double next = t + precision;
        if (next == t) break;  // a step too small to move on
        t = next;
    }
    return result;
}

N3Vector CPRCurvedPathMXAdd::mx_closestPointFromPoint(N3Vector point, double precision) const {
    return path_->bezierPath().vectorAtRelativePosition(closestRelativePositionFromPoint(point, precision));
}

N3Vector CPRCurvedPathMXAdd::mx_vectorAtDistance(double distanceInMm, N3Vector fromVector, bool before,
                                                 double precision) const {
    const N3BezierPath& bezier = path_->bezierPath();
    const double own = closestRelativePositionFromPoint(fromVector, precision);
    double lo = before ? 0.0 : own;
    double hi = before ? own : 1.0;
    // The precision serves twice: here as a width in relative units, and below as a tolerance in
    // millimetres on the distance.
    while (hi - lo > precision) {
        const double mid = (lo + hi) / 2.0;
        if (!(mid > lo && mid < hi)) break;
        const N3Vector q = bezier.vectorAtRelativePosition(mid);
        const double d = distance(q, fromVector);
        if (std::fabs(d - distanceInMm) <= precision) return q;
        // The halving relies on the distance growing as the position moves away from the starting
        // one. On a straight 100 mm path, from 0.5 forwards with 20 mm wanted, 0.75 is 25 mm away
        // and lowers hi, 0.625 is 12.5 mm away and raises lo, closing in on 0.7.
        if (before) {
            if (d > distanceInMm)
                lo = mid;
            else
                hi = mid;
        } else {
            if (d < distanceInMm)
                lo = mid;
            else
                hi = mid;
        }
    }
    // When the curve does not reach that far, this bound has never moved, so the answer is the
    // curve's start or end.
    return bezier.vectorAtRelativePosition(before ? lo : hi);
}

double CPRCurvedPathMXAdd::mx_mostFrontRelativePosition() const {
    const N3BezierPath& bezier = path_->bezierPath();
    double smallestY = kMostFrontYLimit;
    double result = 0.5;
    // Counting in whole hundredths avoids the drift of adding 0.01 repeatedly. Staying near the
    // middle keeps low y values at the curve's ends from winning, and the strict test lets the
    // lowest position win a tie.
    for (int step = 40; step <= 59; ++step) {
        const double position = step / 100.0;
        const double y = bezier.vectorAtRelativePosition(position).y;
        if (y < smallestY) {
            smallestY = y;
            result = position;
        }
    }
    return result;
}

// ---- Extents ----

namespace {

// One scan serves all six extents: the member pointer picks the axis, and less or greater makes it
// a minimum or a maximum.
template <typename Better>
double extent(const std::vector<N3Vector>& nodes, double N3Vector::*axis, Better better) {
    if (nodes.empty()) return 0.0;
    double value = nodes.front().*axis;
    for (const N3Vector& node : nodes)
        if (better(node.*axis, value)) value = node.*axis;
    return value;
}

}  // namespace

// These extents look at the nodes alone, not at the path between them.
double CPRCurvedPathMXAdd::mx_minX() const { return extent(path_->nodes(), &N3Vector::x, std::less<double>()); }
double CPRCurvedPathMXAdd::mx_maxX() const { return extent(path_->nodes(), &N3Vector::x, std::greater<double>()); }
double CPRCurvedPathMXAdd::mx_minY() const { return extent(path_->nodes(), &N3Vector::y, std::less<double>()); }
double CPRCurvedPathMXAdd::mx_maxY() const { return extent(path_->nodes(), &N3Vector::y, std::greater<double>()); }
double CPRCurvedPathMXAdd::mx_minZ() const { return extent(path_->nodes(), &N3Vector::z, std::less<double>()); }
double CPRCurvedPathMXAdd::mx_maxZ() const { return extent(path_->nodes(), &N3Vector::z, std::greater<double>()); }

// ---- Normals ----

bool CPRCurvedPathMXAdd::planeNormal(N3Vector* normal) const {
    const std::vector<N3Vector>& nodes = path_->nodes();
    const int count = int(nodes.size());
    const int middle = count / 2;
    // Four nodes give middle 2 and pass; three give middle 1 and are refused.
    if (middle <= 1 || middle >= count - 1) return false;
    const N3Vector first = nodes.front();
    const N3Vector axis1 = N3VectorSubtract(nodes.back(), first);
    const N3Vector axis2 = N3VectorSubtract(nodes[size_t(middle)], first);
    const N3Vector cross = N3VectorCrossProduct(axis1, axis2);
    // Collinear first, middle and last nodes span no plane.
    const double length = N3VectorLength(cross);
    // The cross product's length is the product of both axis lengths and the sine of their angle,
    // so this limits the sine to above 1e-9 whatever the curve's size. Coinciding nodes give 0 > 0
    // and are refused too.
    if (!(length > 1e-9 * N3VectorLength(axis1) * N3VectorLength(axis2))) return false;
    N3Vector n = N3VectorScalarMultiply(cross, 1.0 / length);
    // Makes the result independent of the node order: first (0, 0, 0), middle (5, -5, 0) and last
    // (10, 0, 0) give z -1, which becomes 1. A normal with z exactly 0 keeps the sign the order
    // gave it.
    if (n.z < 0.0) n = N3VectorScalarMultiply(n, -1.0);
    *normal = n;
    return true;
}

N3Vector CPRCurvedPathMXAdd::mx_normal() const {
    N3Vector normal;
    return planeNormal(&normal) ? normal : N3VectorMake(0.0, 0.0, 1.0);
}

void CPRCurvedPathMXAdd::mx_normal(double normal[3]) const {
    N3Vector n;
    // Returns without writing, so a caller that needs a defined result must fill the array
    // beforehand.
    if (!planeNormal(&n)) return;
    normal[0] = n.x;
    normal[1] = n.y;
    normal[2] = n.z;
}

N3Vector CPRCurvedPathMXAdd::normalAtRelativePosition(double relativePosition) const {
    const N3Vector t = path_->bezierPath().tangentAtRelativePosition(relativePosition);
    // Its length is that of the tangent's horizontal part: (0.6, 0, 0.8) gives (0, -0.6, 0), and a
    // vertical tangent gives a zero vector.
    return N3VectorMake(t.y, -t.x, 0.0);
}

}  // namespace mx
