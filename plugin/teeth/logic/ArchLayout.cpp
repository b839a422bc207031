/*
 * Turns a 15-node curve, a jaw's tables and the record's arch settings into one pose per tooth.
 * layOutArch checks the curve and the tooth count first, because the fixed node and table indices
 * used later depend on both. It then walks outward from the middle of the curve, one side after
 * the other, adding up the width already taken so that the next tooth's place follows from the
 * teeth before it. Mesh sizes come in through the bounds callback, and a tooth without bounds ends
 * the walk with the earlier poses kept in the result.
 */
#include "plugin/teeth/logic/ArchLayout.h"

#include <cmath>
#include <cstdlib>

#include "host/records/CPRCurvedPath.h"
#include "platform/QtLog.h"
#include "plugin/core/MXGeometry.h"
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"
#include "plugin/plan/MX3DTeeth.h"

namespace mx::teeth {

namespace {

constexpr int kNodes = 15;
constexpr double kMiddlePrecision = 0.001;
constexpr double kToothPrecision = 0.01;
constexpr double kMidOffsetDivisor = 50.0;
constexpr double kOriginLiftAll = 0.2;
constexpr double kCentralIncisorShift = -0.2;
constexpr double kInterIncisalDivisor = 1.5;
constexpr double kCanineWeight = 0.65;
constexpr double kMaxillaryIncisorOffset = -2.0;

// The angle of two vectors in degrees (NaN for a zero vector).
double degreesBetween(N3Vector u, N3Vector v) {
    const double a[3] = {u.x, u.y, u.z};
    const double b[3] = {v.x, v.y, v.z};
    return MXGeometry::angleBetweenVector(a, b) * 180.0 / MXGeometry::kPi;
}

// 90 degrees minus the angle of the unit vector from `from` to `to` with `axis`.
double complementTo(N3Vector from, N3Vector to, N3Vector axis) {
    // Signed slope of the line: 0 when it is perpendicular to the axis, positive when it runs
    // along the axis, negative when against it. A line rising 10 degrees towards z makes 80
    // degrees with z and gives 10.
    return 90.0 - degreesBetween(N3VectorNormalize(N3VectorSubtract(to, from)), axis);
}

// Element 6 (the x scale difference) of a custom position; 0 without one.
double customXScale(const QVariantMap& extraProps, const QString& toothNumber) {
    const auto found = extraProps.constFind(toothNumber);
    if (found == extraProps.constEnd()) return 0.0;
    // QList::value yields an invalid QVariant for a list shorter than seven entries, so that case
    // also ends as 0.
    return found->toList().value(6).toDouble();
}

}  // namespace

const ArchJawTables& ArchJawTables::forJaw(bool maxillary) {
    static const ArchJawTables upper{{0.35, 0.15, 0, 0.7, 1, 1, 1.3},
                                     {-0.05, -0.05, 0, -0.2, -0.2, -0.15, 0},
                                     {15, 14, 16, 5, 5, 5, 5},
                                     {5, 2, 1, 1, 0, -2, -3},
                                     {0.1, 0, 0.1, -0.2, -0.2, -0.2, 0},
                                     0.95};
    static const ArchJawTables lower{{0, 0, 0, 1, 1, 1, 1},
                                     {0, 0, 0, 0, 0, 0, 0.1},
                                     {-10, -12, -5, 0, 2, 3, 3},
                                     {-1, -1, -2, 0, -0.5, -1, -3},
                                     {-0.05, -0.05, -0.1, -0.5, 0, 0, 0.2},
                                     0.94};
    return maxillary ? upper : lower;
}

ArchAngles ArchAngles::ofCurve(const CPRCurvedPath& curve) {
    const std::vector<N3Vector>& nodes = curve.nodes();
    ArchAngles angles;
    // Guards the fixed indices below; a curve of another size gets four zero angles.
    if (nodes.size() != std::size_t(kNodes)) return angles;
    const N3Vector p0 = nodes.front(), p4 = nodes[4], p7 = nodes[7], p10 = nodes[10], pl = nodes.back();
    const N3Vector up = N3VectorMake(0, 0, 1);
    // Both branches run towards greater x, so the sign of the angle does not depend on which way
    // the curve was drawn.
    angles.front = p10.x > p4.x ? complementTo(p4, p10, up) : complementTo(p10, p4, up);
    angles.startSide = complementTo(p0, p4, up);
    angles.endSide = complementTo(pl, p10, up);
    angles.middle = complementTo(MXGeometry::vectorBetween(pl, p0), p7, N3VectorMake(1, 0, 0));
    return angles;
}

QVariantList ArchLayoutResult::widths(std::size_t count) const {
    QVariantList list;
    for (std::size_t j = 0; j < count && j < teeth.size(); ++j) {
        // Teeth are stored from the middle outward, so the first side has to be reversed: 11, 12,
        // 21, 22 comes out as 12, 11, 21, 22. The count cuts in stored order, before this
        // reversal.
        if (teeth[j].secondSide)
            list.append(teeth[j].width);
        else
            list.prepend(teeth[j].width);
    }
    return list;
}

ArchLayoutResult layOutArch(const MX3DTeeth& teeth, int numberOfTeeth, bool maxillary, const std::array<double, 3>& toothScale,
                            const ShapeBounds& bounds) {
    ArchLayoutResult result;
    const CPRCurvedPath* curve = teeth.curvedPath.get();
    const int nodeCount = curve ? curve->nodeCount() : 0;
    if (nodeCount != kNodes) {
        platform::log(QStringLiteral("**** Teeth path number of nodes %1").arg(nodeCount));
        result.stop = ArchLayoutStop::NodeCount;
        return result;
    }
    // The upper limit also keeps the per-side index within the seven-entry tables.
    if (numberOfTeeth < MX3DTeeth::kMinimumNumberOfTeeth || numberOfTeeth > MX3DTeeth::kMaximumNumberOfTeeth) {
        result.stop = ArchLayoutStop::NumberOfTeeth;
        return result;
    }

    const ArchJawTables& tables = ArchJawTables::forJaw(maxillary);
    const ArchAngles angles = ArchAngles::ofCurve(*curve);
    const double sx = toothScale[0], sy = toothScale[1], sz = toothScale[2];
    // The curve is only read; the curve helper takes a non-const pointer.
    const CPRCurvedPathMXAdd along(const_cast<CPRCurvedPath*>(curve));
    const double middle = along.closestRelativePositionFromPoint(curve->nodes()[7], kMiddlePrecision) + teeth.midOffset / kMidOffsetDivisor;

    bool secondSide = false;
    QString quadrant = maxillary ? QStringLiteral("1") : QStringLiteral("4");
    double sign = -1.0;
    double sideAngle = angles.startSide;
    double covered = 0.0;
    int i = 0;
    for (int j = 0; j < numberOfTeeth; ++j) {
        // With an odd count the second side gets the extra tooth: for 7, the switch comes at j =
        // 3, leaving 3 and 4. The running width and the index restart here because both are
        // measured from the middle.
        if (!secondSide && j > numberOfTeeth / 2 - 1) {
            secondSide = true;
            quadrant = maxillary ? QStringLiteral("2") : QStringLiteral("3");
            sign = 1.0;
            sideAngle = angles.endSide;
            covered = 0.0;
            i = 0;
        }
        ArchToothPose pose;
        pose.secondSide = secondSide;
        pose.positionIndex = i;
        pose.toothNumber = QStringLiteral("%1%2").arg(quadrant).arg(i + 1);
        QString shapeTooth = pose.toothNumber;
        // Only the shape is borrowed; toothNumber stays as it is, so the custom scale below is
        // still looked up under the tooth's own key.
        if (shapeTooth == QLatin1String("15")) shapeTooth = QStringLiteral("14");
        if (shapeTooth == QLatin1String("25")) shapeTooth = QStringLiteral("24");
        pose.shapeNumber = shapeTooth + teeth.toothShapeNumber;

        const std::optional<std::array<double, 6>> box = bounds ? bounds(pose.shapeNumber) : std::nullopt;
        if (!box) {
            result.stop = ArchLayoutStop::MissingShape;
            return result;
        }
        const std::array<double, 6>& b = *box;

        const double scaleDelta = customXScale(teeth.toothExtraPropsDictionary, pose.toothNumber);
        // An x extent of 9 at scale 1 with factor 0.95 and an offset of 0.1 takes 8.65 on the
        // curve.
        pose.width = (b[1] - b[0]) * (sx + scaleDelta) * tables.widthFactor + teeth.interProximalOffset;
        result.widthSum += pose.width;

        // The tooth's centre lies half its width beyond what is covered: with 8 covered and a
        // width of 7, 11.5 from the middle, negative towards the curve's start.
        pose.curvePosition = along.mx_relativePositionAtDistance(sign * (covered + pose.width / 2.0), middle);
        double point[3];
        along.mx_point(point, pose.curvePosition);
        pose.curvePoint = N3VectorMake(point[0], point[1], point[2]);

        const double shift = tables.originShift[i] * sign * sx;
        // A shifted origin lets the next tooth move closer by the size of the shift, equally on
        // both sides: width 8 with shift 0.2 covers 7.8.
        covered += pose.width - std::fabs(shift);
        pose.origin = {shift, tables.originLift[i] * sy + kOriginLiftAll * sy, 0.0};

        // Turn about z: the tangent where the tooth stands against -y; the back teeth whose tangent
        // points to -x turn further by twice the middle angle.
        const N3Vector tangent =
            curve->bezierPath().tangentAtRelativePosition(along.closestRelativePositionFromPoint(pose.curvePoint, kToothPrecision));
        float turn = static_cast<float>(90.0 + degreesBetween(tangent, N3VectorMake(0, -1, 0)));
        if (i >= 5 && tangent.x < 0) turn = static_cast<float>(turn + 2.0 * angles.middle);
        pose.rotateZ = turn;

        // Inclination of the premolars and molars.
        const double post = teeth.postTeethVersionAngleLevel;
        // The base angle is mirrored between the sides, while the post setting adds 2 * post *
        // front to both. With front 4 and post 0.25 the second side gets 6 and the first -2.
        const double version = secondSide ? angles.front * (1.0 + 2.0 * post) : -angles.front * (1.0 - 2.0 * post);
        const double incisorsLevel = teeth.incisorsVersionAngleLevel;

        double xr = tables.xRotation[i];
        // Incisors lean by their own side's end-to-node angle, the canine by a reduced share of
        // the version angle, and the teeth behind it by all of it.
        if (i < 2) {
            xr += maxillary ? sideAngle * (1.0 - incisorsLevel) + kMaxillaryIncisorOffset - teeth.xTilt
                            : sideAngle * (1.0 + incisorsLevel) - teeth.xTilt;
        } else if (i == 2) {
            xr += kCanineWeight * version + incisorsLevel;
        } else {
            xr += version;
        }
        pose.rotateX = xr;

        double yr = tables.yRotation[i];
        if (i > 2)
            yr += sideAngle;
        else if (i == 2)
            yr += sideAngle / 2.0;
        else
            yr += secondSide ? -angles.front : angles.front;
        // Negating the whole sum mirrors the table value, but for incisors it undoes the minus
        // sign given to the front angle above, so that angle tilts both sides the same way. Table
        // 5 and front 2 give 7 on the first side and -3 on the second.
        if (secondSide) yr = -yr;
        pose.rotateY = yr;

        double height = (b[5] - b[4]) * tables.heightFactor[i];
        // A positive incisor level moves upper incisors down and lower ones up. Central incisors
        // also take the next adjustment, which lowers z in either jaw.
        if (i < 2) height += (maxillary ? 0.0 : -0.75) + (maxillary ? -teeth.incisorsZLevel : teeth.incisorsZLevel);
        if (i == 0) height += kCentralIncisorShift - teeth.interIncisalZLevel / kInterIncisalDivisor;
        pose.position = {pose.curvePoint.x, pose.curvePoint.y, pose.curvePoint.z + height};
        pose.scale = {sx, sy, sz};

        result.teeth.push_back(pose);
        ++i;
    }
    return result;
}

}  // namespace mx::teeth
