// The Bezier path through the nodes of a curve: arc-length positions, unit tangents, length,
// extension beyond the ends and the planar test, on curves whose answers are known by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "host/imaging/N3BezierPath.h"
#include "tests/support/TestMath.h"
#include "tests/support/host/VectorChecks.h"

namespace {

using mxtest::kPi;

using hostfx::expectVector;

N3Vector along(N3Vector origin, N3Vector direction, double distance) {
    return N3VectorAdd(origin, N3VectorScalarMultiply(direction, distance));
}

// `count` nodes evenly spaced on a circle of `radius` about `centre` in the plane z = centre.z,
// from angle `from` to `to` (radians).
std::vector<N3Vector> arcNodes(N3Vector centre, double radius, double from, double to, int count) {
    std::vector<N3Vector> nodes;
    for (int i = 0; i < count; ++i) {
        const double a = from + (to - from) * i / (count - 1);
        nodes.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), centre.z});
    }
    return nodes;
}

// An arch-like curve with unevenly spaced nodes and some height change: a curve whose parameter
// is far from proportional to arc length.
std::vector<N3Vector> unevenArch() {
    return {{-30, 10, 0}, {-28, -5, 1}, {-20, -20, 2}, {-5, -27, 2.5}, {0, -28, 2}, {25, -18, 0}, {31, 12, -1}};
}

// Length of the path between two relative positions, measured on a fine polyline of its points.
double polylineLength(const N3BezierPath& path, double from, double to, int steps) {
    double length = 0;
    N3Vector previous = path.vectorAtRelativePosition(from);
    for (int i = 1; i <= steps; ++i) {
        const N3Vector p = path.vectorAtRelativePosition(from + (to - from) * i / steps);
        length += N3VectorDistance(previous, p);
        previous = p;
    }
    return length;
}

}  // namespace

TEST(BezierPath, StraightLineIsParameterisedByArcLength) {
    // Collinear nodes at 0, 3 and 10 mm along a unit direction: the cubic's parameter runs unevenly
    // (the segments differ in length), but a relative position must still be a fraction of the length.
    const N3Vector origin{1, 2, 3};
    const N3Vector direction{2.0 / 3, -1.0 / 3, 2.0 / 3};
    const N3BezierPath path({along(origin, direction, 0), along(origin, direction, 3), along(origin, direction, 10)});
    ASSERT_EQ(path.elementCount(), 2);
    EXPECT_NEAR(path.length(), 10.0, 1e-9);
    for (double s : {0.0, 0.05, 0.25, 0.3, 0.5, 0.77, 0.999, 1.0}) {
        expectVector(path.vectorAtRelativePosition(s), along(origin, direction, 10 * s), 1e-9, "s = " + std::to_string(s));
        expectVector(path.tangentAtRelativePosition(s), direction, 1e-9, "tangent at s = " + std::to_string(s));
    }
    EXPECT_NEAR(path.relativePositionForNodeAtIndex(1), 0.3, 1e-9);
    expectVector(path.vectorAtStart(), origin, 0, "start");
    expectVector(path.vectorAtEnd(), along(origin, direction, 10), 1e-15, "end");
    expectVector(path.tangentAtStart(), direction, 1e-12, "tangent at start");
    expectVector(path.tangentAtEnd(), direction, 1e-12, "tangent at end");
}

TEST(BezierPath, TwoNodesGiveAStraightSegment) {
    const N3BezierPath path({{0, 0, 0}, {0, 8, 6}});
    EXPECT_EQ(path.elementCount(), 1);
    EXPECT_NEAR(path.length(), 10.0, 1e-12);
    expectVector(path.vectorAtRelativePosition(0.5), {0, 4, 3}, 1e-12, "middle");
    expectVector(path.tangentAtRelativePosition(0.5), {0, 0.8, 0.6}, 1e-12, "tangent");
    N3Vector c[4];
    path.controlPoints(0, c);
    expectVector(c[1], {0, 8.0 / 3, 2}, 1e-12, "first inner control point a third along the chord");
    expectVector(c[2], {0, 16.0 / 3, 4}, 1e-12, "second inner control point");
}

TEST(BezierPath, PassesThroughEveryNodeWithCatmullRomTangents) {
    const std::vector<N3Vector> nodes = unevenArch();
    const N3BezierPath path(nodes);
    for (int i = 0; i < int(nodes.size()); ++i) {
        expectVector(path.vectorAtRelativePosition(path.relativePositionForNodeAtIndex(i)), nodes[size_t(i)], 1e-9,
                     "node " + std::to_string(i));
    }
    // Inner control points: a third of half the neighbours' chord from the node.
    N3Vector c[4];
    path.controlPoints(2, c);
    expectVector(c[1], N3VectorAdd(nodes[2], N3VectorScalarMultiply(N3VectorSubtract(nodes[3], nodes[1]), 1.0 / 6)),
                 1e-12, "leaving node 2");
    expectVector(c[2], N3VectorSubtract(nodes[3], N3VectorScalarMultiply(N3VectorSubtract(nodes[4], nodes[2]), 1.0 / 6)),
                 1e-12, "arriving at node 3");
    // The tangent at an inner node points along the chord of its neighbours.
    expectVector(path.tangentAtRelativePosition(path.relativePositionForNodeAtIndex(3)),
                 N3VectorNormalize(N3VectorSubtract(nodes[4], nodes[2])), 1e-9, "tangent at node 3");
}

TEST(BezierPath, RelativePositionIsProportionalToArcLengthOnACurvedPath) {
    const N3BezierPath path(unevenArch());
    const double total = polylineLength(path, 0, 1, 20000);
    EXPECT_NEAR(path.length(), total, 1e-5);
    for (double s : {0.1, 0.23, 0.5, 0.61, 0.9}) {
        EXPECT_NEAR(polylineLength(path, 0, s, 20000), s * path.length(), 1e-5) << "s = " << s;
    }
}

TEST(BezierPath, CircleArcOfManyNodes) {
    // A half circle of radius 40 mm through 91 nodes (2 degrees apart) in the plane z = 5.
    const N3Vector centre{10, -5, 5};
    const double radius = 40;
    const N3BezierPath path(arcNodes(centre, radius, 0, kPi, 91));
    EXPECT_NEAR(path.length(), kPi * radius, 1e-3);
    // Inside, the tangent is perpendicular to the radius; at the two ends it is the chord to the
    // neighbouring node, one degree (half the node spacing) off.
    const double chordAngle = kPi / 180;
    EXPECT_NEAR(N3VectorDotProduct(path.tangentAtStart(), {0, 1, 0}), std::cos(chordAngle), 1e-12);
    EXPECT_NEAR(N3VectorDotProduct(path.tangentAtEnd(), {0, -1, 0}), std::cos(chordAngle), 1e-12);
    for (int i = 1; i < 40; ++i) {
        const double s = i / 40.0;
        const N3Vector p = path.vectorAtRelativePosition(s);
        const N3Vector radial = N3VectorSubtract(p, centre);
        const N3Vector t = path.tangentAtRelativePosition(s);
        const std::string what = "s = " + std::to_string(s);
        EXPECT_NEAR(N3VectorLength(radial), radius, 1e-3) << what;
        EXPECT_NEAR(p.z, 5.0, 1e-12) << what;
        EXPECT_NEAR(N3VectorLength(t), 1.0, 1e-12) << what;
        // Perpendicular to the radius and turning counter-clockwise, as the nodes run.
        EXPECT_NEAR(N3VectorDotProduct(t, N3VectorNormalize(radial)), 0.0, 1e-3) << what;
        EXPECT_GT(N3VectorCrossProduct(radial, t).z, 0) << what;
        // Arc length: the angle grows in proportion to s.
        EXPECT_NEAR(std::atan2(radial.y, radial.x), s * kPi, 1e-4) << what;
    }
}

TEST(BezierPath, NodePositionsRiseFromZeroToOne) {
    const N3BezierPath arc(arcNodes({0, 0, 0}, 30, 0, kPi, 13));
    double previous = -1;
    for (int i = 0; i < 13; ++i) {
        const double s = arc.relativePositionForNodeAtIndex(i);
        EXPECT_GT(s, previous) << "node " << i;
        EXPECT_NEAR(s, i / 12.0, 1e-3) << "evenly spaced nodes sit at even positions";
        previous = s;
    }
    EXPECT_EQ(arc.relativePositionForNodeAtIndex(0), 0.0);
    EXPECT_EQ(arc.relativePositionForNodeAtIndex(12), 1.0);
    EXPECT_EQ(arc.relativePositionForNodeAtIndex(-3), 0.0) << "clamped";
    EXPECT_EQ(arc.relativePositionForNodeAtIndex(99), 1.0) << "clamped";
}

TEST(BezierPath, ContinuesAlongTheEndTangentsOutsideZeroToOne) {
    const N3BezierPath path(arcNodes({0, 0, 0}, 20, 0, kPi / 2, 7));
    const double length = path.length();
    struct Case { double s; N3Vector expected; N3Vector tangent; };
    const N3Vector start = path.vectorAtStart(), end = path.vectorAtEnd();
    const N3Vector t0 = path.tangentAtStart(), t1 = path.tangentAtEnd();
    const Case cases[] = {
        {-0.1, along(start, t0, -0.1 * length), t0},
        {-2.0, along(start, t0, -2.0 * length), t0},
        {1.25, along(end, t1, 0.25 * length), t1},
        {3.0, along(end, t1, 2.0 * length), t1},
    };
    for (const Case& c : cases) {
        const std::string what = "s = " + std::to_string(c.s);
        expectVector(path.vectorAtRelativePosition(c.s), c.expected, 1e-9, what);
        expectVector(path.tangentAtRelativePosition(c.s), c.tangent, 0, what);
        EXPECT_NEAR(N3VectorDistance(path.vectorAtRelativePosition(c.s), c.s < 0 ? start : end),
                    std::fabs(c.s < 0 ? c.s : c.s - 1) * length, 1e-9)
            << what;
    }
    // The straight continuation joins the path without a jump.
    expectVector(path.vectorAtRelativePosition(-1e-9), start, 1e-6, "just before the start");
    expectVector(path.vectorAtRelativePosition(1 + 1e-9), end, 1e-6, "just after the end");
}

TEST(BezierPath, DegeneratePaths) {
    const N3BezierPath empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.elementCount(), 0);
    EXPECT_EQ(empty.length(), 0);
    expectVector(empty.vectorAtRelativePosition(0.5), {0, 0, 0}, 0, "empty point");
    expectVector(empty.tangentAtRelativePosition(0.5), {0, 0, 0}, 0, "empty tangent");
    expectVector(empty.vectorAtStart(), {0, 0, 0}, 0, "empty start");
    EXPECT_EQ(empty.relativePositionForNodeAtIndex(0), 0);
    EXPECT_EQ(empty.relativePositionClosestToVector({1, 2, 3}), 0);

    const N3BezierPath single({{4, 5, 6}});
    EXPECT_EQ(single.length(), 0);
    for (double s : {-1.0, 0.0, 0.5, 2.0}) {
        expectVector(single.vectorAtRelativePosition(s), {4, 5, 6}, 0, "one node");
        expectVector(single.tangentAtRelativePosition(s), {0, 0, 0}, 0, "one node tangent");
    }

    const N3BezierPath same({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
    EXPECT_EQ(same.length(), 0);
    expectVector(same.vectorAtRelativePosition(0.7), {1, 1, 1}, 0, "coinciding nodes");
    expectVector(same.tangentAtRelativePosition(0.7), {0, 0, 0}, 0, "coinciding nodes tangent");

    const N3BezierPath notANumber({{0, 0, 0}, {10, 0, 0}});
    expectVector(notANumber.vectorAtRelativePosition(std::nan("")), {0, 0, 0}, 0, "NaN counts as 0");
}

TEST(BezierPath, TangentsStayUnitWhereNodesRepeat) {
    // A repeated node makes the cubic's derivative vanish at its ends; tangents must still be unit
    // vectors along the path, never zero or NaN.
    const N3BezierPath path({{0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {20, 5, 0}});
    ASSERT_GT(path.length(), 0);
    for (int i = 0; i <= 200; ++i) {
        const double s = i / 200.0;
        const N3Vector t = path.tangentAtRelativePosition(s);
        EXPECT_NEAR(N3VectorLength(t), 1.0, 1e-9) << "s = " << s;
    }
    // The path first loops back from the repeated node (Catmull-Rom through a repeated node); the
    // start tangent follows it.
    EXPECT_NEAR(N3VectorLength(path.tangentAtStart()), 1.0, 1e-9);
    const N3Vector early = N3VectorNormalize(path.vectorAtRelativePosition(1e-4));
    expectVector(path.tangentAtStart(), early, 1e-3, "start tangent along the path");
}

TEST(BezierPath, TangentsFollowThePoints) {
    const N3BezierPath path(unevenArch());
    const double h = 1e-6;
    for (int i = 1; i < 50; ++i) {
        const double s = i / 50.0;
        const N3Vector chord = N3VectorNormalize(
            N3VectorSubtract(path.vectorAtRelativePosition(s + h), path.vectorAtRelativePosition(s - h)));
        const N3Vector t = path.tangentAtRelativePosition(s);
        EXPECT_NEAR(N3VectorLength(t), 1.0, 1e-12) << "s = " << s;
        expectVector(t, chord, 1e-5, "direction of increasing s at " + std::to_string(s));
    }
}

TEST(BezierPath, ClosestPosition) {
    const N3BezierPath line({{0, 0, 0}, {10, 0, 0}});
    EXPECT_NEAR(line.relativePositionClosestToVector({5, 3, 0}), 0.5, 1e-9);
    EXPECT_NEAR(line.relativePositionClosestToVector({2.5, 0, -4}), 0.25, 1e-9);
    EXPECT_EQ(line.relativePositionClosestToVector({-5, 1, 0}), 0.0) << "beyond the start";
    EXPECT_EQ(line.relativePositionClosestToVector({15, 1, 0}), 1.0) << "beyond the end";

    const N3BezierPath arc(arcNodes({0, 0, 0}, 40, 0, kPi, 91));
    for (double angle : {0.3, 1.0, 2.5}) {
        const N3Vector outside{60 * std::cos(angle), 60 * std::sin(angle), 2};
        EXPECT_NEAR(arc.relativePositionClosestToVector(outside), angle / kPi, 1e-4) << "angle " << angle;
    }
}

TEST(BezierPath, PlanarTest) {
    // A quarter-turn arc in z = 5, the same arc tilted by 30 degrees about the x axis, a helix, and
    // the arc with one node lifted by 0.5 mm.
    const std::vector<N3Vector> flat = arcNodes({0, 0, 5}, 30, 0, kPi, 9);
    const N3AffineTransform tilt = N3AffineTransformMakeRotationAroundVector(kPi / 6, {1, 0, 0});
    std::vector<N3Vector> tilted, helix, bumped = flat;
    for (size_t i = 0; i < flat.size(); ++i) {
        tilted.push_back(N3VectorApplyTransform(flat[i], tilt));
        helix.push_back({flat[i].x, flat[i].y, double(i)});
    }
    bumped[4].z += 0.5;

    struct Case { const char* what; std::vector<N3Vector> nodes; double tolerance; bool planar; bool hasNormal; N3Vector normal; };
    const Case cases[] = {
        {"flat arc", flat, 1e-3, true, true, {0, 0, 1}},
        {"tilted arc", tilted, 1e-3, true, true, N3VectorApplyTransformToDirectionalVector({0, 0, 1}, tilt)},
        {"helix", helix, 1e-3, false, false, {}},
        {"bumped node", bumped, 1e-3, false, false, {}},
        {"bumped node, loose tolerance", bumped, 1.0, true, true, {0, 0, 1}},
        {"two nodes", {{0, 0, 0}, {1, 2, 3}}, 1e-3, true, false, {}},
        {"collinear nodes", {{0, 0, 0}, {1, 2, 3}, {3, 6, 9}}, 1e-3, true, false, {}},
        {"empty", {}, 1e-3, true, false, {}},
    };
    for (const Case& c : cases) {
        const N3BezierPath path(c.nodes);
        N3Vector normal{7, 7, 7};
        EXPECT_EQ(N3BezierCoreIsPlanar(path.N3BezierCore(), &normal, c.tolerance), c.planar) << c.what;
        if (c.hasNormal) {
            expectVector(normal, c.normal, 0.05, std::string(c.what) + " normal");
            EXPECT_NEAR(N3VectorLength(normal), 1.0, 1e-12) << c.what;
        } else {
            expectVector(normal, {7, 7, 7}, 0, std::string(c.what) + ": no normal written");
        }
        EXPECT_EQ(N3BezierCoreIsPlanar(path, nullptr, c.tolerance), c.planar) << c.what << " without normal";
        if (c.tolerance == 1e-3) {
            EXPECT_EQ(path.isPlanar(), c.planar) << c.what;
        }
    }
}

TEST(BezierPath, AffineTransformMovesTheWholePath) {
    const std::vector<N3Vector> nodes = unevenArch();
    const N3BezierPath original(nodes);
    const N3AffineTransform rigid = N3AffineTransformConcat(
        N3AffineTransformMakeRotationAroundVector(0.4, {1, 2, 0.5}), N3AffineTransformMakeTranslation(5, -7, 12));
    N3BezierPath moved(nodes);
    moved.applyAffineTransform(rigid);
    EXPECT_NEAR(moved.length(), original.length(), 1e-9) << "a rigid motion keeps the length";
    for (double s : {-0.2, 0.0, 0.13, 0.5, 0.87, 1.0, 1.3}) {
        expectVector(moved.vectorAtRelativePosition(s), N3VectorApplyTransform(original.vectorAtRelativePosition(s), rigid),
                     1e-9, "point at " + std::to_string(s));
        expectVector(moved.tangentAtRelativePosition(s),
                     N3VectorApplyTransformToDirectionalVector(original.tangentAtRelativePosition(s), rigid), 1e-9,
                     "tangent at " + std::to_string(s));
    }
    N3BezierPath scaled(nodes);
    scaled.applyAffineTransform(N3AffineTransformMakeScale(2, 2, 2));
    EXPECT_NEAR(scaled.length(), 2 * original.length(), 1e-9);
    expectVector(scaled.vectorAtRelativePosition(0.4), N3VectorScalarMultiply(original.vectorAtRelativePosition(0.4), 2),
                 1e-9, "scaled");
}

namespace bezierpath_edits {

// The same path, value for value (bit for bit), whether it was made anew from its nodes or edited
// from an earlier path: the segments taken over from the earlier path are exactly the ones that
// would be computed again.
void expectIdenticalPaths(const N3BezierPath& edited, const N3BezierPath& fresh, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(edited.nodes().size(), fresh.nodes().size());
    EXPECT_EQ(edited.length(), fresh.length());
    ASSERT_EQ(edited.samplePoints().size(), fresh.samplePoints().size());
    for (size_t i = 0; i < fresh.samplePoints().size(); ++i) {
        EXPECT_EQ(edited.samplePoints()[i].x, fresh.samplePoints()[i].x) << "sample " << i;
        EXPECT_EQ(edited.samplePoints()[i].y, fresh.samplePoints()[i].y) << "sample " << i;
        EXPECT_EQ(edited.samplePoints()[i].z, fresh.samplePoints()[i].z) << "sample " << i;
    }
    for (int i = 0; i < int(fresh.nodes().size()); ++i)
        EXPECT_EQ(edited.relativePositionForNodeAtIndex(i), fresh.relativePositionForNodeAtIndex(i)) << "node " << i;
    for (int k = -5; k <= 102; ++k) {
        const double s = k / 97.0;
        const N3Vector a = edited.vectorAtRelativePosition(s), b = fresh.vectorAtRelativePosition(s);
        const N3Vector ta = edited.tangentAtRelativePosition(s), tb = fresh.tangentAtRelativePosition(s);
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "point at " << s;
        EXPECT_TRUE(ta.x == tb.x && ta.y == tb.y && ta.z == tb.z) << "tangent at " << s;
    }
    const N3Vector probe{3, -12, 1};
    EXPECT_EQ(edited.relativePositionClosestToVector(probe), fresh.relativePositionClosestToVector(probe));
}

TEST(BezierPath, ANodeEditGivesThePathMadeAnew) {
    std::vector<N3Vector> nodes = unevenArch();
    N3BezierPath path(nodes);
    const auto edit = [&](const std::string& what, const std::function<void()>& change) {
        change();
        path.setNodes(nodes);
        expectIdenticalPaths(path, N3BezierPath(nodes), what);
    };
    edit("inserted inside", [&] { nodes.insert(nodes.begin() + 3, N3Vector{-12, -24, 2.2}); });
    edit("inserted first", [&] { nodes.insert(nodes.begin(), N3Vector{-31, 20, 0}); });
    edit("appended", [&] { nodes.push_back(N3Vector{30, 22, -1}); });
    edit("removed inside", [&] { nodes.erase(nodes.begin() + 4); });
    edit("removed first", [&] { nodes.erase(nodes.begin()); });
    edit("removed last", [&] { nodes.pop_back(); });
    edit("moved", [&] { nodes[2].z += 0.75; });
    edit("unchanged", [] {});
    edit("all moved", [&] {
        for (N3Vector& n : nodes) n.x += 1.5;
    });
    edit("a node repeated", [&] { nodes.insert(nodes.begin() + 2, nodes[2]); });
    edit("down to two", [&] { nodes.resize(2); });
    edit("one", [&] { nodes.resize(1); });
    edit("none", [&] { nodes.clear(); });
    edit("again", [&] { nodes = unevenArch(); });
    // Many single insertions in a row, as the gum curves are made.
    for (int k = 0; k < 12; ++k)
        edit("insertion " + std::to_string(k), [&] {
            const size_t at = 1 + size_t(k * 5) % (nodes.size() - 1);
            nodes.insert(nodes.begin() + long(at), N3VectorAdd(nodes[at - 1], N3VectorScalarMultiply(N3VectorSubtract(nodes[at], nodes[at - 1]), 0.4)));
        });
}

}  // namespace bezierpath_edits
