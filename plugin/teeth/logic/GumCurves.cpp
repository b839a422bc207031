#include "plugin/teeth/logic/GumCurves.h"

#include <cmath>
#include <vector>

#include "host/records/CPRCurvedPath.h"
#include "host/imaging/N3BezierPath.h"
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"

namespace mx::teeth {

namespace {

// Curves nearer the teeth's origin than this (mm) take their extra nodes around each tooth.
constexpr double kNearCurveHeight = 4.0;
// The precision of the tooth nodes' relative positions.
constexpr double kToothNodePrecision = 0.01;

// An end node at `node`: its path point moved by direction x length / 2 along the path's tangent.
void insertEndNode(CPRCurvedPath& curve, int node, double length, double direction) {
    const double r = curve.relativePositionForNodeAtIndex(node);
    const N3BezierPath& path = curve.bezierPath();
    const N3Vector p = path.vectorAtRelativePosition(r);
    const N3Vector t = path.tangentAtRelativePosition(r);
    CPRCurvedPathMXAdd(&curve).mx_insertPatientNode(N3VectorAdd(p, N3VectorScalarMultiply(t, direction * length / 2.0)));
}

}  // namespace

double GumCurves::heightOfCurve(int curve, bool maxillary) {
    const double s = maxillary ? 1.0 : -1.0;
    switch (curve) {
    case 2:
    case 3: return 3.0 * s;
    case 4:
    case 5: return 8.0 * s;
    default: return 0.0;
    }
}

double GumCurves::sideOfCurve(int curve) {
    switch (curve) {
    case 2:
    case 4: return -1.0;
    case 3:
    case 5: return 1.0;
    default: return 0.0;
    }
}

double GumCurves::lastEndLength(double xMin, double xMax, double scaleX) { return xMax - scaleX * xMin - 1.0; }

double GumCurves::firstEndLength(double xMin, double xMax, double scaleX) { return xMax - scaleX * xMin + 4.0; }

std::unique_ptr<CPRCurvedPath> GumCurves::curveThroughTeeth(const std::vector<N3Vector>& toothPoints, double firstLength,
                                                            double lastLength, const QVariantList& widths,
                                                            double widthSum, double z) {
    // 1. The place of a tooth point depends on the nodes only, never on the path: the nodes are
    //    put in order first and the path is built once (a point that is not finite is left out,
    //    as the curve leaves it out).
    std::vector<N3Vector> toothNodes;
    toothNodes.reserve(toothPoints.size());
    for (const N3Vector& p : toothPoints) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        const int index = toothNodes.size() >= 2 ? CPRCurvedPathMXAdd::indexForNode(toothNodes, p) : int(toothNodes.size());
        toothNodes.insert(toothNodes.begin() + index, p);
    }
    auto curve = std::make_unique<CPRCurvedPath>(toothNodes);
    if (toothPoints.size() < 2) return curve;
    CPRCurvedPathMXAdd add(curve.get());

    insertEndNode(*curve, curve->nodeCount() - 1, lastLength, 1.0);
    insertEndNode(*curve, 0, firstLength, -1.0);

    const int n = curve->nodeCount();
    const double length = curve->bezierPath().length();
    std::vector<double> r;
    for (int i = 1; i <= n - 2; ++i) r.push_back(add.closestRelativePositionFromPoint(curve->nodes()[std::size_t(i)], kToothNodePrecision));
    const int teeth = int(r.size());

    if (std::fabs(z) < kNearCurveHeight) {
        for (int k = 0; k < teeth; ++k) {
            const double w = widths.value(k).toDouble();
            add.mx_insertNodeAtRelativePosition(r[std::size_t(k)] - w / 6.0 / length);
            add.mx_insertNodeAtRelativePosition(r[std::size_t(k)] + w / 6.0 / length);
            if (k != teeth - 1) add.mx_insertNodeAtRelativePosition(r[std::size_t(k)] + (w / 2.0) / widthSum);
        }
    } else {
        for (int k = 1; k < teeth; ++k) {
            const double a = r[std::size_t(k - 1)];
            const double b = r[std::size_t(k)];
            for (const double f : {0.15, 0.5, 0.85}) add.mx_insertNodeAtRelativePosition(a + f * (b - a));
            if (k == 1)
                add.mx_insertNodeAtRelativePosition(0.6 * a);
            else if (k == teeth - 1)
                add.mx_insertNodeAtRelativePosition(b + 0.3 * (1.0 - b));
        }
    }

    // 6. Nothing reads the path while the nodes go: they are taken out of the list (highest index
    //    first, so that the lower ones stay where they are) and the path is built once.
    std::vector<N3Vector> kept = curve->nodes();
    for (int i = int(kept.size()) - 3; i > 0; i -= 4) kept.erase(kept.begin() + i);
    return std::make_unique<CPRCurvedPath>(kept);
}

}  // namespace mx::teeth
