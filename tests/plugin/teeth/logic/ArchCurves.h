#pragma once
// Hand-made 15-node tooth-arch curves for the arch layout's tests, the standard bounds of a tooth
// shape (its standard width in x, 8 mm deep, 10 mm high) and node comparison; nothing of the
// plug-in (ArchTestCurves.h adds a 3D view for the tests of the view's teeth).
#include <QString>

#include <array>
#include <cmath>
#include <memory>
#include <optional>

#include "host/records/CPRCurvedPath.h"
#include "host/imaging/N3Geometry.h"
#include "plugin/teeth/logic/TeethShapes.h"

namespace archcurves {

// Nodes at x = -35, -30 .. 35 on the parabola y = 0.03 x^2 (front at node 7, the origin), z rolled
// by `zRoll` x (so that the canines' line and both sides are inclined differently) plus `zBow` x^2.
inline std::unique_ptr<CPRCurvedPath> parabola(double zRoll = 0.0, double zBow = 0.0) {
    auto curve = std::make_unique<CPRCurvedPath>();
    for (int k = 0; k < 15; ++k) {
        const double x = -35.0 + 5.0 * k;
        curve->addPatientNode(N3VectorMake(x, 0.03 * x * x, zRoll * x + zBow * x * x));
    }
    return curve;
}

// Nodes on a circle of radius 25 around (0, 25) from -135 to 135 degrees (front at node 7), the
// whole turned by `turnDegrees` about z: the ends bend back, so the tangent there points to -x.
inline std::unique_ptr<CPRCurvedPath> horseshoe(double turnDegrees) {
    auto curve = std::make_unique<CPRCurvedPath>();
    const double turn = turnDegrees * M_PI / 180.0;
    for (int k = 0; k < 15; ++k) {
        const double a = (-135.0 + 270.0 * k / 14.0) * M_PI / 180.0;
        const double x = 25.0 * std::sin(a), y = 25.0 - 25.0 * std::cos(a);
        curve->addPatientNode(N3VectorMake(x * std::cos(turn) - y * std::sin(turn), x * std::sin(turn) + y * std::cos(turn), 0.0));
    }
    return curve;
}

constexpr double kToothHeight = 10.0;

inline std::optional<std::array<double, 6>> standardBounds(const QString& shapeNumber) {
    const double w = mx::teeth::Shapes::widthForToothShapeNumber(shapeNumber);
    if (w <= 0.0) return std::nullopt;
    return std::array<double, 6>{-w / 2, w / 2, -4.0, 4.0, 0.0, kToothHeight};
}

// Both curves have the same nodes (within 1e-9 mm); false when `a` is null.
inline bool sameNodes(const CPRCurvedPath* a, const CPRCurvedPath& b) {
    if (!a || a->nodeCount() != b.nodeCount()) return false;
    for (int k = 0; k < b.nodeCount(); ++k)
        if (N3VectorDistance(a->nodes()[k], b.nodes()[k]) > 1e-9) return false;
    return true;
}

}  // namespace archcurves
