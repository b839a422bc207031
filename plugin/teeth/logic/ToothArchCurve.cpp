#include "plugin/teeth/logic/ToothArchCurve.h"

#include <QString>

#include <algorithm>
#include <array>
#include <vector>

#include "host/records/CPRCurvedPath.h"
#include "host/imaging/N3BezierPath.h"
#include "platform/BoxedValues.h"
#include "platform/QtLog.h"
#include "plugin/core/MXGeometry.h"
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/logic/TeethShapes.h"

namespace mx::teeth {

namespace {

// Precision of the front node's relative position when the user curve is extended and when the
// 15-node curve is resampled.
constexpr double kExtensionPrecision = 0.02;
constexpr double kResamplingPrecision = 0.01;

// Z levelling: a neighbour farther than kZThreshold + kZThresholdSlope x distance from the front
// node (in the jaw's direction) replaces the front node's z; every other node is kept within
// kZBandSlope x its distance of the front node's z.
constexpr double kZThreshold = 7.0;
constexpr double kZThresholdSlope = 0.2;
constexpr double kZBandSlope = 0.2;

// Direction limits of the nodes added at the ends of the user curve.
constexpr double kExtensionMaxAbsX = 0.15;
constexpr double kExtensionMinY = 0.8;

// The arch sits this far (mm) from the picked surface points, toward the occlusal plane.
constexpr double kVerticalOffset = 2.0;

// Number of tooth positions on each side of the midline node (second molars).
constexpr int kPositions = 7;
constexpr int kMidlineNode = 7;
constexpr int kNodeCount = 2 * kPositions + 1;

// The X-offset keys in the order they are applied, with the node each one moves. Keys of the
// low-x side ("1p") move their node against the horizontal normal, the others along it.
struct OffsetKey {
    const char* key;
    int node;
};
constexpr std::array<OffsetKey, 15> kOffsetOrder = {{{"14", 3},
                                                     {"24", 11},
                                                     {"15", 2},
                                                     {"25", 12},
                                                     {"12", 5},
                                                     {"11", 6},
                                                     {"21", 8},
                                                     {"22", 9},
                                                     {"13", 4},
                                                     {"23", 10},
                                                     {"17", 0},
                                                     {"27", 14},
                                                     {"16", 1},
                                                     {"26", 13},
                                                     {"0", 7}}};

// The curve of Spee: node and the part of the offset it is raised by, in the order applied.
struct SpeeMove {
    int node;
    double part;
};
constexpr std::array<SpeeMove, 8> kSpeeMoves = {
    {{1, 0.5}, {2, 1.0}, {3, 1.0}, {4, 0.5}, {10, 0.5}, {11, 1.0}, {12, 1.0}, {13, 0.5}}};

void rebuild(CPRCurvedPath* path, const std::vector<N3Vector>& nodes) {
    const std::vector<N3Vector> copy = nodes;
    path->clearPath();
    for (const N3Vector& node : copy) path->addPatientNode(node);
}

QString pointText(const char* label, N3Vector v) {
    return QString::asprintf("Maxillon mx_mostFrontNode %s: x:%f y:%f z:%f", label, v.x, v.y, v.z);
}

}  // namespace

ArchCurve::ArchCurve(CPRCurvedPath* path) : path_(path) {}

// ---- The user curve ----

void ArchCurve::mx_buildUserTeethCurvedPathWithPositionArray(const QVariantList& points, MX3DTeeth& teeth) {
    const bool maxillary = teeth.isMaxillary;
    CPRCurvedPathMXAdd curve(path_);
    // The insertion rule puts each point between the two nodes it lies between (or before the
    // first or after the last node), so the nodes follow the arch whatever the picking order.
    for (const QVariant& value : points) {
        if (!value.canConvert<platform::Point3D>()) continue;
        const platform::Point3D p = value.value<platform::Point3D>();
        curve.mx_insertPatientNode(N3VectorMake(p.x, p.y, p.z));
    }
    if (!checkToothPathMostFrontNodeIsValid()) {
        path_->clearPath();
        return;
    }
    checkToothPathNodeReverse();
    normalizeZToothPathMaxillary(maxillary);
    extandToothCurvedPath();
    teeth.userCurvedPath = path_->copy();
}

bool ArchCurve::checkToothPathMostFrontNodeIsValid() const {
    const int index = indexOfMostFrontNode();
    return index != 0 && index != path_->nodeCount() - 1;
}

int ArchCurve::indexOfMostFrontNode() const {
    const std::vector<N3Vector>& nodes = path_->nodes();
    int front = 0;
    for (int i = 1; i < int(nodes.size()); ++i)
        if (nodes[size_t(i)].y < nodes[size_t(front)].y) front = i;
    return front;
}

N3Vector ArchCurve::mx_mostFrontNode() const {
    const std::vector<N3Vector>& nodes = path_->nodes();
    if (nodes.empty()) return N3VectorMake(0.0, 0.0, 0.0);
    platform::log(pointText("v/01", nodes.front()));
    const N3Vector front = nodes[size_t(indexOfMostFrontNode())];
    platform::log(pointText("v/02", front));
    return front;
}

void ArchCurve::checkToothPathNodeReverse() {
    const std::vector<N3Vector>& nodes = path_->nodes();
    if (!nodes.empty() && nodes.front().x > nodes.back().x) CPRCurvedPathMXAdd(path_).nodesReverse();
}

void ArchCurve::normalizeZToothPathMaxillary(bool maxillary) {
    const std::vector<N3Vector> nodes = path_->nodes();
    if (nodes.empty()) return;
    const double sign = maxillary ? -1.0 : 1.0;
    const int k = indexOfMostFrontNode();
    N3Vector front = nodes[size_t(k)];
    const double meanZ = mx_meanZSkipIndex(k);
    // The comparison is "greater than" for both jaws; only the threshold takes the jaw's sign. A
    // mandibular front node is replaced when a neighbour lies well above it; a maxillary one unless
    // it lies well above both neighbours.
    for (const int i : {k - 1, k + 1}) {
        if (i < 0 || i >= int(nodes.size())) continue;
        const N3Vector neighbour = nodes[size_t(i)];
        const double d = MXGeometry::lengthFromN3Vector(neighbour, front);
        if (neighbour.z - front.z > sign * (kZThreshold + kZThresholdSlope * d)) {
            front.z = meanZ;
            break;
        }
    }
    std::vector<N3Vector> levelled;
    levelled.reserve(nodes.size());
    for (int i = 0; i < int(nodes.size()); ++i) {
        if (i == k) {
            levelled.push_back(front);
            continue;
        }
        N3Vector node = nodes[size_t(i)];
        const double band = kZBandSlope * MXGeometry::lengthFromN3Vector(node, front);
        node.z = std::clamp(node.z, front.z - band, front.z + band);
        levelled.push_back(node);
    }
    rebuild(path_, levelled);
}

double ArchCurve::mx_meanZSkipIndex(int index) const {
    const std::vector<N3Vector>& nodes = path_->nodes();
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < int(nodes.size()); ++i) {
        if (i == index) continue;
        sum += nodes[size_t(i)].z;
        ++count;
    }
    return count ? sum / double(count) : 0.0;
}

void ArchCurve::extandToothCurvedPath() {
    // Both lengths are measured on the curve before either end is extended.
    if (path_->nodeCount() < 2) return;
    CPRCurvedPathMXAdd curve(path_);
    const N3Vector front = path_->nodes()[size_t(indexOfMostFrontNode())];
    const double length = path_->bezierPath().length();
    const double position = curve.closestRelativePositionFromPoint(front, kExtensionPrecision);

    const double startLength = kHalfUserCurveLength - length * position;
    if (startLength > 0.0) {
        N3Vector direction = N3VectorScalarMultiply(path_->bezierPath().tangentAtRelativePosition(0.0), -1.0);
        direction.x = std::clamp(direction.x, -kExtensionMaxAbsX, 0.0);
        direction.y = std::max(direction.y, kExtensionMinY);
        direction = N3VectorNormalize(direction);
        curve.mx_insertPatientNode(N3VectorAdd(path_->nodes().front(), N3VectorScalarMultiply(direction, startLength)));
    }
    const double endLength = kHalfUserCurveLength - length * (1.0 - position);
    if (endLength > 0.0) {
        N3Vector direction = path_->bezierPath().tangentAtRelativePosition(1.0);
        direction.x = std::clamp(direction.x, 0.0, kExtensionMaxAbsX);
        direction.y = std::max(direction.y, kExtensionMinY);
        direction = N3VectorNormalize(direction);
        path_->addPatientNode(N3VectorAdd(path_->nodes().back(), N3VectorScalarMultiply(direction, endLength)));
    }
}

// ---- The 15-node curve ----

void ArchCurve::mx_build15NodesToothCurvedPathWithMxTeeth(MX3DTeeth& teeth) {
    const bool maxillary = teeth.isMaxillary;
    CPRCurvedPathMXAdd curve(path_);
    curve.mx_laplacianSmoothZWithCoefficient(teeth.smoothZCoefficient);
    checkToothPathNodeReverse();
    const double lift = teeth.zOffset + kVerticalOffset;
    curve.mx_translateZ(maxillary ? lift : -lift);
    curve.mx_translateX(teeth.xOffset);
    curve.mx_translateY(maxillary ? teeth.yOffset : -teeth.yOffset);
    buildRaw15NodesToothCurvedPath(maxillary, teeth);
    applyShapeSeetingsWithMxTeeth(teeth);
    applySpeeSeetingsWithMxTeeth(teeth);
    rotateCurvedPathWithAngleX(teeth.xTilt, teeth.yTilt);
}

void ArchCurve::buildRaw15NodesToothCurvedPath(bool maxillary, MX3DTeeth& teeth) {
    const std::vector<N3Vector> nodes = path_->nodes();
    const double length = path_->bezierPath().length();
    // A curve without a length has no arch to resample.
    if (!(length > 0.0)) return;
    CPRCurvedPathMXAdd curve(path_);
    const int k = indexOfMostFrontNode();
    const int last = int(nodes.size()) - 1;
    const N3Vector front = nodes[size_t(k)];
    const double frontPosition = curve.closestRelativePositionFromPoint(front, kResamplingPrecision);
    // The user curve always has a node on each side of its front node; a curve without one takes
    // the front node itself on that side.
    const double before = curve.closestRelativePositionFromPoint(nodes[size_t(std::max(k - 1, 0))], kResamplingPrecision);
    const double after = curve.closestRelativePositionFromPoint(nodes[size_t(std::min(k + 1, last))], kResamplingPrecision);

    const double arc = length * (after - before);
    const double anteriorWidth = 2.0 * Shapes::widthFromToothIndex(0, 2, maxillary);
    const double ratio = std::clamp(arc / anteriorWidth, kMinScale, kMaxScale);
    teeth.autoScale = kAutoScaleFactor * ratio;
    const double spacing = teeth.isScaleAuto ? ratio : teeth.scale / kAutoScaleFactor;

    std::vector<N3Vector> points{front};
    for (const double side : {-1.0, 1.0}) {
        double position = frontPosition;
        for (int p = 1; p <= kPositions; ++p) {
            position += side * (Shapes::widthForToothIndex(p - 1, maxillary) * spacing + teeth.interProximalOffset) / length;
            points.push_back(path_->bezierPath().vectorAtRelativePosition(position));
        }
    }
    path_->clearPath();
    for (const N3Vector& point : points) curve.mx_insertPatientNode(point);
    checkToothPathNodeReverse();
}

// ---- Shape settings ----

void ArchCurve::applyShapeSeetingsWithMxTeeth(const MX3DTeeth& teeth) {
    CPRCurvedPathMXAdd curve(path_);
    for (const OffsetKey& entry : kOffsetOrder) {
        const double value = teeth.xOffsetsDictionary.value(QString::fromLatin1(entry.key), 0.0).toDouble();
        const double length = path_->bezierPath().length();
        if (!(length > 0.0)) return;
        const double sign = entry.key[0] == '1' ? -1.0 : 1.0;
        curve.mx_expandNodeAtIndex(entry.node, sign * value / length);
    }
}

void ArchCurve::applySpeeSeetingsWithMxTeeth(const MX3DTeeth& teeth) {
    if (teeth.speeOffset == 0.0) return;
    const double offset = teeth.isMaxillary ? teeth.speeOffset : -teeth.speeOffset;
    CPRCurvedPathMXAdd curve(path_);
    for (const SpeeMove& move : kSpeeMoves) curve.mx_translateNodeAtIndex(move.node, 0.0, 0.0, move.part * offset);
}

void ArchCurve::rotateCurvedPathWithAngleX(double angleX, double angleY) {
    std::vector<N3Vector> nodes = path_->nodes();
    MXGeometry::rotatedNodes(nodes, angleX, angleY);
    rebuild(path_, nodes);
    checkToothPathNodeReverse();
}

void ArchCurve::mx_computeXOffsetsForMXTeeth(MX3DTeeth& teeth) const {
    const std::vector<N3Vector>& nodes = path_->nodes();
    if (int(nodes.size()) != kNodeCount) return;
    const N3Vector middle = MXGeometry::vectorBetween(nodes[2], nodes[12]);
    const N3Line axis = N3LineMakeFromPoints(nodes[size_t(kMidlineNode)], middle);
    for (int i = 0; i < kPositions; ++i) {
        const int position = kMidlineNode - i;
        const double a = N3VectorDistanceToLine(nodes[size_t(i)], axis);
        const double b = N3VectorDistanceToLine(nodes[size_t(kNodeCount - 1 - i)], axis);
        // The curve already carries the offsets in force: node i moves toward the axis by the
        // low-x key's value and node 14 - i away from it by the high-x key's value, so the same
        // correction (a - b) / 2 on both keys brings both nodes to the mean distance.
        const double correction = (a - b) / 2.0;
        const QString low = QString::asprintf("1%i", position);
        const QString high = QString::asprintf("2%i", position);
        teeth.xOffsetsDictionary[low] = teeth.xOffsetsDictionary.value(low, 0.0).toDouble() + correction;
        teeth.xOffsetsDictionary[high] = teeth.xOffsetsDictionary.value(high, 0.0).toDouble() + correction;
    }
}

std::pair<double, double> ArchCurve::symmetricPair(double r, double l) {
    const double mirrored = (r - l) / 2.0;
    return {mirrored, -mirrored};
}

}  // namespace mx::teeth
