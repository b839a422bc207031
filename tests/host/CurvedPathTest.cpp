// The curve of the curved reformation: node editing, view-point nodes and their hook points, the
// section position as an observable property (also through an owner's nested key path), the
// orientation and measurability tests, keyed archiving and deep copies.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "host/records/CPRCurvedPath.h"
#include "platform/Hooks.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/Observable.h"
#include "tests/support/TestMath.h"
#include "tests/support/host/VectorChecks.h"

using platform::Hooks;
using platform::Point2D;

namespace {

using mxtest::kPi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compares exactly, without a tolerance, so that a last-digit difference fails. Two consequences
// of == matter to callers: 0.0 and -0.0 count as the same, and a vector with a NaN component is
// not even the same as itself.
bool same(N3Vector a, N3Vector b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Takes the curve's nodes and then the nodes of its path against one expected list. The count is
// asserted before each loop because the loops index by the expected size; a failed ASSERT leaves
// just this helper, so the calling test goes on with its next case. `what` names that case in the
// message.
void expectNodes(const CPRCurvedPath& curve, const std::vector<N3Vector>& expected, const std::string& what) {
    ASSERT_EQ(curve.nodes().size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(same(curve.nodes()[i], expected[i])) << what << ", node " << i;
    // The path always runs through the current nodes.
    ASSERT_EQ(curve.bezierPath().nodes().size(), expected.size()) << what;
    // Checking the path apart from nodes() catches an edit that changes the node list but leaves
    // the path as it was. After a transform of the path alone the two lists differ, and this
    // helper would then report a failure.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(same(curve.bezierPath().nodes()[i], expected[i])) << what << ", path node " << i;
}

using hostfx::expectVector;

// A dental-arch-like curve in the plane z = 12, running from x = -30 to x = 30.
std::vector<N3Vector> archNodes(double z = 12) {
    std::vector<N3Vector> nodes;
    for (int i = 0; i <= 8; ++i) {
        // Nine nodes on half an ellipse, the angle going from 0 to pi in steps of pi / 8: i = 0
        // gives (-30, 4, z), i = 4 gives (0, -21, z) and i = 8 gives (30, 4, z), up to rounding.
        // The first x is the smaller one, so an orientation check leaves the arch as it is.
        const double a = kPi * i / 8;
        nodes.push_back({-30 * std::cos(a), -25 * std::sin(a) + 4, z});
    }
    return nodes;
}

// A small window-controller-like owner of a curve, observed by key path.
class CurveOwner : public platform::Observable {
public:
    // The declared name is what a key path such as "self.curvedPath.transverseSectionPosition" is
    // resolved by, and the getter supplies the object on which the path goes on.
    CurveOwner() { declareProperty("curvedPath", &CurveOwner::curvedPath); }
    // The owner keeps the curve; the pointer is null before the first setCurvedPath and after one
    // with nullptr, and it refers to the replaced curve once another is set.
    CPRCurvedPath* curvedPath() const { return curve_.get(); }
    // Replaces the curve and hands the old one back (so that a test can still poke it).
    std::unique_ptr<CPRCurvedPath> setCurvedPath(std::unique_ptr<CPRCurvedPath> curve) {
        std::unique_ptr<CPRCurvedPath> old;
        // The order matters: willChange comes while the old curve is still in place, so that the
        // path's old value can be read, and didChange once the new one is. The old curve lives on
        // in `old` throughout, so nothing that still refers to it during the notification is left
        // dangling.
        willChange("curvedPath");
        old = std::move(curve_);
        curve_ = std::move(curve);
        didChange("curvedPath");
        return old;
    }

private:
    std::unique_ptr<CPRCurvedPath> curve_;
};

// One recorded notification. The values stay QVariants because a key path that leads nowhere, as
// with an owner that has no curve, reports an invalid one, which a plain float could not express.
struct Change {
    QVariant oldValue;
    QVariant newValue;
};

// A view-to-patient transform: 0.5 mm per view unit in x and y, depth along -z, shifted.
N3AffineTransform viewToPatient() {
    // Concat applies its first argument first: the point is scaled and then shifted. View point
    // (10, 20) at depth 0 becomes (5, 10, 0) and then (-15, 40, 7); a view depth of 2.5 ends at z
    // = -2.5 + 7 = 4.5. The tests below count on these numbers.
    return N3AffineTransformConcat(N3AffineTransformMakeScale(0.5, 0.5, -1.0),
                                   N3AffineTransformMakeTranslation(-20, 30, 7));
}

}  // namespace

// ---- Node editing ----

TEST(CurvedPath, NodeEditing) {
    // One edit of the curve a, b, c, the nodes it must leave, and whether it must log an error. A
    // refused edit expects the three nodes unchanged.
    struct Case {
        const char* what;
        std::function<void(CPRCurvedPath&)> edit;
        std::vector<N3Vector> expected;
        bool logsError;
    };
    const N3Vector a{0, 0, 0}, b{10, 0, 0}, c{20, 5, 0}, p{5, 5, 5};
    // The valid range depends on the operation: with three nodes an insertion takes 0 to 3, index
    // 3 meaning append, while removing and moving take 0 to 2. So 3 is accepted in "insert at
    // count appends" and refused in "remove missing". A point with a component that is not finite
    // is refused by adding, inserting and moving alike.
    const Case cases[] = {
        {"append", [&](CPRCurvedPath& k) { k.addPatientNode(p); }, {a, b, c, p}, false},
        {"insert at 0", [&](CPRCurvedPath& k) { k.insertPatientNode(p, 0); }, {p, a, b, c}, false},
        {"insert inside", [&](CPRCurvedPath& k) { k.insertPatientNode(p, 2); }, {a, b, p, c}, false},
        {"insert at count appends", [&](CPRCurvedPath& k) { k.insertPatientNode(p, 3); }, {a, b, c, p}, false},
        {"insert beyond count", [&](CPRCurvedPath& k) { k.insertPatientNode(p, 4); }, {a, b, c}, true},
        {"insert before 0", [&](CPRCurvedPath& k) { k.insertPatientNode(p, -1); }, {a, b, c}, true},
        {"remove first", [&](CPRCurvedPath& k) { k.removeNodeAtIndex(0); }, {b, c}, false},
        {"remove last", [&](CPRCurvedPath& k) { k.removeNodeAtIndex(2); }, {a, b}, false},
        {"remove missing", [&](CPRCurvedPath& k) { k.removeNodeAtIndex(3); }, {a, b, c}, true},
        {"move", [&](CPRCurvedPath& k) { k.moveNodeAtIndex(1, p); }, {a, p, c}, false},
        {"move missing", [&](CPRCurvedPath& k) { k.moveNodeAtIndex(-1, p); }, {a, b, c}, true},
        {"clear", [&](CPRCurvedPath& k) { k.clearPath(); }, {}, false},
        {"append NaN", [&](CPRCurvedPath& k) { k.addPatientNode({kNaN, 0, 0}); }, {a, b, c}, true},
        {"insert infinity", [&](CPRCurvedPath& k) { k.insertPatientNode({0, HUGE_VAL, 0}, 1); }, {a, b, c}, true},
        {"move to NaN", [&](CPRCurvedPath& k) { k.moveNodeAtIndex(1, {0, 0, kNaN}); }, {a, b, c}, true},
    };
    for (const Case& test : cases) {
        // A new curve for each case keeps the edits apart, and the capture starts after the curve
        // is built, so what it counts comes from the edit.
        CPRCurvedPath curve({a, b, c});
        platform::LogCapture capture;
        test.edit(curve);
        expectNodes(curve, test.expected, test.what);
        EXPECT_EQ(capture.errorCount() > 0, test.logsError) << test.what;
    }
}

// The lengths follow from straight pieces between two nodes: (0, 30, 40) lies sqrt(900 + 1600) =
// 50 from the origin, and after the move to (0, 0, 10) the length is 10 with its middle at (0, 0,
// 5). A path left over from before the move would still give 50. A single node makes a path of
// length 0.
TEST(CurvedPath, EditsRebuildThePath) {
    CPRCurvedPath curve;
    curve.addPatientNode({0, 0, 0});
    EXPECT_EQ(curve.bezierPath().length(), 0);
    curve.addPatientNode({0, 30, 40});
    EXPECT_NEAR(curve.bezierPath().length(), 50, 1e-12);
    curve.moveNodeAtIndex(1, {0, 0, 10});
    EXPECT_NEAR(curve.bezierPath().length(), 10, 1e-12);
    expectVector(curve.bezierPath().vectorAtRelativePosition(0.5), {0, 0, 5}, 1e-12, "middle after the move");
    curve.clearPath();
    EXPECT_TRUE(curve.bezierPath().isEmpty());
}

TEST(CurvedPath, RelativePositionsOfNodes) {
    const CPRCurvedPath curve(archNodes());
    EXPECT_EQ(curve.relativePositionForNodeAtIndex(0), 0.0);
    EXPECT_EQ(curve.relativePositionForNodeAtIndex(curve.nodeCount() - 1), 1.0);
    // The positions must rise strictly from node to node, and looking a position up on the path
    // must lead back to its node. The two ends are compared exactly above, since 0 and 1 need no
    // rounding.
    for (int i = 1; i < curve.nodeCount(); ++i) {
        const double s = curve.relativePositionForNodeAtIndex(i);
        EXPECT_GT(s, curve.relativePositionForNodeAtIndex(i - 1)) << "node " << i;
        expectVector(curve.bezierPath().vectorAtRelativePosition(s), curve.nodes()[size_t(i)], 1e-9,
                     "the node lies at its position");
    }
}

TEST(CurvedPath, InsertionIndex) {
    struct Case { const char* what; std::vector<N3Vector> nodes; N3Vector point; int index; };
    const std::vector<N3Vector> line = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
    const Case cases[] = {
        {"empty curve", {}, {1, 2, 3}, 0},
        {"one node: append", {{0, 0, 0}}, {5, 0, 0}, 1},
        {"between the first two", line, {4, 1, 0}, 1},
        {"between the last two", line, {15, -1, 0}, 2},
        {"beyond the last node", line, {30, 0, 0}, 3},
        {"before the first node", line, {-10, 0, 0}, 0},
        {"as far from both ends and bracketed by no segment: append", {{0, 0, 0}, {10, 0, 0}}, {5, 20, 0}, 2},
        {"on an inner node: strictly between no pair, as far from both ends", line, {10, 0, 0}, 3},
    };
    for (const Case& c : cases) {
        const CPRCurvedPath curve(c.nodes);
        EXPECT_EQ(curve.indexForNode(c.point), c.index) << c.what;
    }
}

// ---- Nodes from view points, and their hook points ----

TEST(CurvedPath, AddNodeMapsTheViewPointIntoPatientSpace) {
    CPRCurvedPath curve;
    curve.addNode(Point2D(10, 20), viewToPatient());
    curve.addNode(Point2D(-4, 0), N3AffineTransformIdentity());
    expectNodes(curve, {{-15, 40, 7}, {-4, 0, 0}}, "view points at depth 0");

    platform::LogCapture capture;
    // A NaN in the translation part makes the mapped x NaN whatever the view point is, so the
    // check for finite nodes has to be made on the mapped point, not on the arguments.
    N3AffineTransform broken = N3AffineTransformIdentity();
    broken.m41 = kNaN;
    curve.addNode(Point2D(1, 1), broken);
    EXPECT_EQ(curve.nodeCount(), 2) << "a transform that gives no finite point adds nothing";
    EXPECT_EQ(capture.errorCount(), 1u);
}

TEST(CurvedPath, MoveControlTokenMovesANode) {
    CPRCurvedPath curve({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    // The point replaces the whole position, depth included: node 1 had z = 0 and ends at z = 7,
    // where the transform puts view depth 0. Keeping a node's depth is therefore up to the
    // caller's transform or to a hook.
    curve.moveControlToken(1, Point2D(10, 20), viewToPatient());
    expectNodes(curve, {{0, 0, 0}, {-15, 40, 7}, {20, 0, 0}}, "token 1 is node 1");

    platform::LogCapture capture;
    curve.moveControlToken(3, Point2D(0, 0), viewToPatient());
    curve.moveControlToken(-1, Point2D(0, 0), viewToPatient());
    expectNodes(curve, {{0, 0, 0}, {-15, 40, 7}, {20, 0, 0}}, "no such token");
    EXPECT_EQ(capture.errorCount(), 2u);
}

TEST(CurvedPath, ControlTokenUnderAViewPoint) {
    // Nodes in view coordinates (x, y, depth): (0, 0, 0), (10, 20, 3), (12, 20, -3).
    const N3AffineTransform m = viewToPatient();
    CPRCurvedPath curve;
    for (N3Vector v : {N3Vector{0, 0, 0}, N3Vector{10, 20, 3}, N3Vector{12, 20, -3}})
        curve.addPatientNode(N3VectorApplyTransform(v, m));
    // `distance` is the reach in view units and `token` the index of the node found, or -1 for
    // none.
    struct Case { Point2D point; double distance; int token; };
    // Depth does not count, or (10.9, 20) would miss node 1, which lies at depth 3. That point is
    // 0.9 from node 1 and 1.1 from node 2, so node 1 is found; at (11.1, 20) it is the other way
    // round. At (11, 20) both are exactly 1.0 away: the limit itself still counts and the lower
    // index wins. (5, 5) is about 7.07 from node 0, within 8.
    const Case cases[] = {
        {{0.5, 0.5}, 1.0, 0},   {{10.9, 20}, 1.0, 1},  {{11.1, 20}, 1.0, 2}, {{11, 20}, 1.0, 1},
        {{30, 30}, 1.0, -1},    {{5, 5}, 8.0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(curve.controlTokenNearPoint(c.point, m, c.distance), c.token) << c.point.x << ", " << c.point.y;
    // Nodes are kept in patient space and must be taken back into the view to be compared with the
    // point. A scale of 0 in y cannot be inverted, so even a reach of 100 over a node at the
    // view's origin finds nothing.
    EXPECT_EQ(curve.controlTokenNearPoint(Point2D(0, 0), N3AffineTransformMakeScale(1, 0, 1), 100), -1)
        << "a transform without inverse finds nothing";
}

TEST(CurvedPath, AddNodeHookCanReplaceItsArguments) {
    // The plug-in's use: a new node keeps the view depth of the last node. A class-wide before-hook
    // puts a translation along the depth axis in front of the transform.
    const N3AffineTransform m = viewToPatient();
    CPRCurvedPath curve;
    curve.addPatientNode(N3VectorApplyTransform({4, 6, 2.5}, m));  // depth 2.5 in the view
    CPRCurvedPath other;

    int calls = 0;
    // The hook takes the point and the transform by reference, and the method then runs with
    // whatever the hook has left in them. The names of class and method must be spelled as they
    // are registered, which the ASSERT on the token checks.
    platform::HookToken token = Hooks::before<CPRCurvedPath, CPRCurvedPath::AddNodeSignature>(
        "CPRCurvedPath", "addNode:transform:", [&](CPRCurvedPath* self, Point2D&, N3AffineTransform& transform) {
            ++calls;
            // Without this return, back() on an empty node list would be undefined behaviour;
            // `other` below has no nodes yet and comes through here.
            if (self->nodes().empty()) return;
            // The last node is taken back into view coordinates to read its depth there, 2.5 for
            // the first call. The translation stands first in the Concat because it has to act on
            // the view point, before scaling: (10, 20, 0) becomes (10, 20, 2.5) and then (-15, 40,
            // 4.5).
            const N3Vector last = N3VectorApplyTransform(self->nodes().back(), N3AffineTransformInvert(transform));
            transform = N3AffineTransformConcat(N3AffineTransformMakeTranslation(0, 0, last.z), transform);
        });
    ASSERT_TRUE(token);
    curve.addNode(Point2D(10, 20), m);
    expectVector(curve.nodes().back(), N3VectorApplyTransform({10, 20, 2.5}, m), 1e-12, "the last node's depth");
    other.addNode(Point2D(1, 2), m);
    expectVector(other.nodes().back(), N3VectorApplyTransform({1, 2, 0}, m), 0, "a curve without nodes is left alone");
    EXPECT_EQ(calls, 2) << "class-wide: every curve";

    // Replacing the point as well: a copy of the last node.
    platform::HookToken copyLast = Hooks::before<CPRCurvedPath, CPRCurvedPath::AddNodeSignature>(
        "CPRCurvedPath", "addNode:transform:", [](CPRCurvedPath* self, Point2D& point, N3AffineTransform& transform) {
            // This hook runs after the first one and overwrites the transform that one has just
            // changed. With a pure translation the new node comes out as (last.x + 0, last.y + 0,
            // 0 + last.z), without rounding, which is why the check below can be exact.
            const N3Vector last = self->nodes().back();
            point = Point2D(last.x, last.y);
            transform = N3AffineTransformMakeTranslation(0, 0, last.z);
        });
    // Taken by value: adding a node may move the vector's storage, and a reference to its last
    // element would then dangle.
    const N3Vector last = curve.nodes().back();
    curve.addNode(Point2D(99, 99), m);
    EXPECT_TRUE(same(curve.nodes().back(), last)) << "the new node duplicates the last one";

    EXPECT_TRUE(token.remove());
    EXPECT_TRUE(copyLast.remove());
    // With the tokens removed the same call as at first gives view depth 0 again, z = 7 in place
    // of 4.5, and the counter stays at 3: one call for `curve`, one for `other`, one for the
    // duplicated node.
    curve.addNode(Point2D(10, 20), m);
    expectVector(curve.nodes().back(), N3VectorApplyTransform({10, 20, 0}, m), 0, "hooks removed: depth 0 again");
    EXPECT_EQ(calls, 3) << "the first hook ran once more, before the second";
}

TEST(CurvedPath, MoveControlTokenHookCanReplaceItsArguments) {
    const N3AffineTransform m = viewToPatient();
    CPRCurvedPath curve;
    for (N3Vector v : {N3Vector{0, 0, -4}, N3Vector{10, 0, -4}, N3Vector{20, 5, -4}})
        curve.addPatientNode(N3VectorApplyTransform(v, m));
    std::vector<int> tokens;
    // The token index also comes as a reference a hook may change; this one just records it. The
    // nodes lie at view depth -4, so moving token 1 to (11, 3) gives (-14.5, 31.5, 11) in patient
    // space; without the hook z would be 7.
    platform::HookToken hook = Hooks::before<CPRCurvedPath, CPRCurvedPath::MoveControlTokenSignature>(
        "CPRCurvedPath", "moveControlToken:toPoint:transform:",
        [&](CPRCurvedPath* self, int& token, Point2D&, N3AffineTransform& transform) {
            tokens.push_back(token);
            const N3Vector last = N3VectorApplyTransform(self->nodes().back(), N3AffineTransformInvert(transform));
            transform = N3AffineTransformConcat(N3AffineTransformMakeTranslation(0, 0, last.z), transform);
        });
    ASSERT_TRUE(hook);
    curve.moveControlToken(1, Point2D(11, 3), m);
    expectVector(curve.nodes()[1], N3VectorApplyTransform({11, 3, -4}, m), 1e-12, "moved within the last node's plane");
    EXPECT_EQ(tokens, std::vector<int>{1});
    // An after-hook sees the arguments the method ran with.
    N3Vector seen{};
    // The before-hook is still in place here, so the transform that arrives carries the depth of
    // -4 it put in. Mapping the point at depth 0 with it must give node 0 exactly; with the
    // caller's own transform z would come out as 7 rather than 11.
    platform::HookToken after = Hooks::after<CPRCurvedPath, CPRCurvedPath::MoveControlTokenSignature>(
        "CPRCurvedPath", "moveControlToken:toPoint:transform:",
        [&](CPRCurvedPath*, const int&, const Point2D& point, const N3AffineTransform& transform) {
            seen = N3VectorApplyTransform({point.x, point.y, 0}, transform);
        });
    curve.moveControlToken(0, Point2D(-2, 1), m);
    EXPECT_TRUE(same(seen, curve.nodes()[0]));
    // Both hooks apply to the whole class and their lambdas refer to locals of this test, so they
    // must be gone before those locals are.
    hook.remove();
    after.remove();
}

// ---- Orientation ----

TEST(CurvedPath, OrientationAndInitialNormal) {
    // `rightToLeft` is true where the first node's x is smaller than the last one's, and
    // `reversed` tells whether the check must turn the node list round. With equal x, as with
    // fewer than two nodes, both are false: not being right to left is thus not enough of a reason
    // to reverse.
    struct Case { const char* what; std::vector<N3Vector> nodes; bool rightToLeft; bool reversed; };
    const Case cases[] = {
        {"first x smaller", {{-10, 0, 0}, {0, -5, 0}, {10, 0, 0}}, true, false},
        {"first x larger", {{10, 0, 0}, {0, -5, 0}, {-10, 0, 0}}, false, true},
        {"equal x: kept, so that checks never flip it back and forth", {{3, 0, 0}, {0, -5, 0}, {3, 8, 0}}, false, false},
        {"one node", {{3, 0, 0}}, false, false},
        {"empty", {}, false, false},
    };
    for (const Case& c : cases) {
        CPRCurvedPath curve(c.nodes);
        EXPECT_EQ(curve.isRightToLeft(), c.rightToLeft) << c.what;
        // Taken before the check as a measure of the path's direction: reversing a path turns the
        // relative position s of a point into 1 - s, which is compared below for the reversed
        // case.
        const double before = curve.bezierPath().relativePositionClosestToVector({0, -5, 0});
        std::vector<N3Vector> expected = c.nodes;
        if (c.reversed) std::reverse(expected.begin(), expected.end());
        // The second round shows that the check settles: once turned, or left alone, the nodes
        // must stay in that order however often it is called.
        for (int check = 1; check <= 2; ++check) {
            curve.checkNodesOrientation();
            expectNodes(curve, expected, std::string(c.what) + ", check " + std::to_string(check));
        }
        if (c.reversed) {
            EXPECT_TRUE(curve.isRightToLeft()) << c.what;
            EXPECT_NEAR(curve.bezierPath().relativePositionClosestToVector({0, -5, 0}), 1 - before, 1e-9) << c.what;
        }
    }

    CPRCurvedPath curve(archNodes());
    expectVector(curve.initialNormal(), {0, 0, 1}, 0, "default initial normal");
    curve.setInitialNormal(N3VectorMake(0, 0, -1));
    expectVector(curve.initialNormal(), {0, 0, -1}, 0, "set");
}

// ---- Section position and spacing ----

TEST(CurvedPath, SectionPositionNotifiesInsideItsSetter) {
    CPRCurvedPath curve(archNodes());
    std::vector<Change> changes;
    // Starts outside the range 0 to 1 of a section position, so a handler that never ran cannot
    // pass for one that saw 0.
    float seenInside = -1;
    curve.observe("transverseSectionPosition", [&](const platform::KeyValueChange& c) {
        changes.push_back({c.oldValue, c.newValue});
        seenInside = curve.transverseSectionPosition();
    });
    struct Case { float set; float expected; bool notifies; };
    // The cases share one curve and build on each other: the refused NaN expects 0 because the
    // case before it was clamped to 0. Setting 0.25 twice must notify twice, so an observer cannot
    // take a notification as proof that the value differs.
    const Case cases[] = {
        {0.25f, 0.25f, true}, {0.25f, 0.25f, true},  // every set notifies
        {1.5f, 1.0f, true},   {-0.2f, 0.0f, true},   // clamped to the curve
        {std::nanf(""), 0.0f, false},                // refused
    };
    for (const Case& c : cases) {
        const size_t count = changes.size();
        platform::LogCapture capture;
        curve.setTransverseSectionPosition(c.set);
        EXPECT_EQ(curve.transverseSectionPosition(), c.expected) << c.set;
        // Asserted rather than expected, because back() below needs at least one recorded change.
        ASSERT_EQ(changes.size(), count + (c.notifies ? 1 : 0)) << c.set;
        if (c.notifies) {
            EXPECT_EQ(changes.back().newValue.toFloat(), c.expected);
            EXPECT_EQ(seenInside, c.expected) << "the handler runs after the change, inside the setter";
        } else {
            EXPECT_EQ(capture.errorCount(), 1u);
        }
    }
}

TEST(CurvedPath, NestedKeyPathFollowsAReplacedCurve) {
    CurveOwner owner;
    owner.setCurvedPath(std::make_unique<CPRCurvedPath>(archNodes()));
    // Set before the observer is added, so it is not recorded, yet the first notification must
    // report it as the old value.
    owner.curvedPath()->setTransverseSectionPosition(0.1f);
    std::vector<Change> changes;
    owner.observe("self.curvedPath.transverseSectionPosition",
                  [&](const platform::KeyValueChange& c) { changes.push_back({c.oldValue, c.newValue}); });

    owner.curvedPath()->setTransverseSectionPosition(0.3f);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].oldValue.toFloat(), 0.1f);
    EXPECT_EQ(changes[0].newValue.toFloat(), 0.3f);

    // Replacing the curve (as the window does when it takes an edited curve over) is a change of
    // the path's value, and from then on the new curve is the one watched.
    auto replacement = owner.curvedPath()->copy();
    // The copy is not part of the owner yet, so this change goes unnoticed. It shows when the copy
    // is handed over: the value of the key path then goes from 0.3 to 0.6 in one notification,
    // though neither curve changed its position at that moment.
    replacement->setTransverseSectionPosition(0.6f);
    std::unique_ptr<CPRCurvedPath> old = owner.setCurvedPath(std::move(replacement));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].oldValue.toFloat(), 0.3f);
    EXPECT_EQ(changes[1].newValue.toFloat(), 0.6f);

    old->setTransverseSectionPosition(0.9f);
    EXPECT_EQ(changes.size(), 2u) << "the old curve is no longer watched";
    owner.curvedPath()->setTransverseSectionPosition(0.7f);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[2].newValue.toFloat(), 0.7f);

    owner.setCurvedPath(nullptr);
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_FALSE(changes[3].newValue.isValid()) << "no curve: no value";
    old.reset();
}

TEST(CurvedPath, SectionSpacing) {
    CPRCurvedPath curve;
    EXPECT_EQ(curve.transverseSectionSpacing(), CPRCurvedPath::kDefaultTransverseSectionSpacing);
    int notified = 0;
    curve.observe("transverseSectionSpacing", [&](const platform::KeyValueChange&) { ++notified; });
    curve.setTransverseSectionSpacing(4.0);
    EXPECT_EQ(curve.transverseSectionSpacing(), 4.0);
    // Zero is the lowest spacing accepted, and it notifies like any other value. The refused ones
    // below must leave this 0 standing, add no notification to the two counted so far, and log one
    // error each.
    curve.setTransverseSectionSpacing(0.0);
    EXPECT_EQ(curve.transverseSectionSpacing(), 0.0);
    EXPECT_EQ(notified, 2);
    platform::LogCapture capture;
    for (double refused : {-1.0, kNaN, HUGE_VAL}) {
        curve.setTransverseSectionSpacing(refused);
        EXPECT_EQ(curve.transverseSectionSpacing(), 0.0) << refused;
    }
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(capture.errorCount(), 3u);
}

// ---- Measurability of the panoramic image ----

TEST(CurvedPath, PlaneMeasurable) {
    const std::vector<N3Vector> arch = archNodes();
    // Tilts about the line through the arch's end nodes, as the window's tilt command does.
    const auto tilted = [&](double degrees) {
        CPRCurvedPath curve(arch);
        const N3Vector axis = N3VectorSubtract(arch.back(), arch.front());
        curve.bezierPath().applyAffineTransform(N3AffineTransformMakeRotationAroundVector(degrees * kPi / 180, axis));
        return curve;
    };
    std::vector<N3Vector> bumped = arch, vertical;
    // `bumped` lifts one node from z = 12 to 12.2, which is enough to be refused as not flat.
    // `vertical` puts the arch's y into z and sets y to 0, so that the arch is perfectly flat but
    // stands upright.
    bumped[3].z += 0.2;
    for (const N3Vector& n : arch) vertical.push_back({n.x, 0, n.y});

    struct Case { const char* what; CPRCurvedPath curve; bool measurable; };
    // Two things are asked: the nodes lie in one plane, and that plane is not too steep, the limit
    // falling somewhere between 24 and 45 degrees. A straight line fixes no single plane and is
    // judged by its own slope: level passes, while (10, 0, 10), a climb of 45 degrees, does not. A
    // path without length never passes.
    const Case cases[] = {
        {"horizontal arch", CPRCurvedPath(arch), true},
        {"tilted by 6 degrees", tilted(6), true},
        {"tilted by 24 degrees", tilted(24), true},
        {"tilted by 45 degrees", tilted(45), false},
        {"arch in a vertical plane", CPRCurvedPath(vertical), false},
        {"one node 0.2 mm off the plane", CPRCurvedPath(bumped), false},
        {"horizontal straight line", CPRCurvedPath({{0, 0, 5}, {30, 10, 5}}), true},
        {"steep straight line", CPRCurvedPath({{0, 0, 0}, {10, 0, 10}}), false},
        {"one node", CPRCurvedPath({{1, 2, 3}}), false},
        {"coinciding nodes", CPRCurvedPath({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}), false},
        {"empty", CPRCurvedPath(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.curve.isPlaneMeasurable(), c.measurable) << c.what;
}

// ---- Copies ----

TEST(CurvedPath, CopiesAreDeepAndIndependent) {
    CPRCurvedPath original(archNodes());
    // Normal, position and spacing are all set explicitly, so that a copy that left one of them
    // out would show it.
    original.setInitialNormal({0, 0, -1});
    original.setTransverseSectionPosition(0.4f);
    original.setTransverseSectionSpacing(4.0);
    int notified = 0;
    original.observe("transverseSectionPosition", [&](const platform::KeyValueChange&) { ++notified; });

    std::unique_ptr<CPRCurvedPath> copy = original.copy();
    expectNodes(*copy, original.nodes(), "copied nodes");
    EXPECT_EQ(copy->transverseSectionPosition(), 0.4f);
    EXPECT_EQ(copy->transverseSectionSpacing(), 4.0);
    expectVector(copy->initialNormal(), {0, 0, -1}, 0, "copied normal");
    EXPECT_EQ(copy->observationCount(), 0u) << "observers stay with the original";

    copy->moveNodeAtIndex(0, {-50, 0, 0});
    copy->addPatientNode({40, 40, 12});
    copy->setTransverseSectionPosition(0.8f);
    copy->setInitialNormal({1, 0, 0});
    // Shifts the path alone, and comes after the node edits because those rebuild the path. The
    // copy's nodes and path now differ by 5 in z, which the copying below relies on.
    copy->bezierPath().applyAffineTransform(N3AffineTransformMakeTranslation(0, 0, 5));
    expectNodes(original, archNodes(), "the original keeps its nodes and path");
    EXPECT_EQ(original.transverseSectionPosition(), 0.4f);
    expectVector(original.initialNormal(), {0, 0, -1}, 0, "original normal");
    EXPECT_EQ(notified, 0);

    // A path changed on its own (a tilt) is copied as it is.
    CPRCurvedPath tiltedCopy(*copy);
    // The first node of the copy is at z = 0 and its path starts at z = 5. A copy constructor that
    // rebuilt the path from the nodes would give 0 here.
    EXPECT_NEAR(tiltedCopy.bezierPath().vectorAtStart().z, 5, 1e-12);

    // Assignment takes the values over and tells this curve's observers.
    original = *copy;
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(original.transverseSectionPosition(), 0.8f);
    EXPECT_EQ(original.nodeCount(), copy->nodeCount());
    EXPECT_EQ(copy->observationCount(), 0u);
}

// ---- Keyed archiving ----

class CurvedPathArchive : public ::testing::Test {
protected:
    QString file(const QString& name) const { return dir_.filePath(name); }

    // A curve with values whose shortest decimal forms are long.
    static CPRCurvedPath awkwardCurve() {
        // The list mixes fractions without a finite binary form, the smallest positive double
        // (5e-324), the next double above 1, which needs 17 significant digits, and a value as
        // large as 1e22. Writing them with a fixed number of decimals, or with fewer digits, would
        // change at least one of them.
        CPRCurvedPath curve({{0.1, 1.0 / 3, -2.0 / 7},
                             {123456.789012345, -1e-300, 5e-324},
                             {std::nextafter(1.0, 2.0), -0.0, 1e22},
                             {-12.5, 33.25, 40.0 / 3}});
        curve.setInitialNormal({0, 0, -1});
        curve.setTransverseSectionPosition(0.37f);
        curve.setTransverseSectionSpacing(4.0);
        return curve;
    }

    // Compares without tolerance throughout. The path's nodes are checked as well as the curve's,
    // since a changed path is stored with its own nodes, and equal path nodes must also give the
    // identical length.
    static void expectSameCurve(const CPRCurvedPath& back, const CPRCurvedPath& curve) {
        ASSERT_EQ(back.nodeCount(), curve.nodeCount());
        for (int i = 0; i < curve.nodeCount(); ++i) {
            EXPECT_TRUE(same(back.nodes()[size_t(i)], curve.nodes()[size_t(i)])) << "node " << i;
            EXPECT_TRUE(same(back.bezierPath().nodes()[size_t(i)], curve.bezierPath().nodes()[size_t(i)])) << "path " << i;
        }
        EXPECT_EQ(back.bezierPath().length(), curve.bezierPath().length());
        EXPECT_TRUE(same(back.initialNormal(), curve.initialNormal()));
        EXPECT_EQ(back.transverseSectionPosition(), curve.transverseSectionPosition());
        EXPECT_EQ(back.transverseSectionSpacing(), curve.transverseSectionSpacing());
    }

    // The fields of the curve record in a file written by saveBezierPathToFile.
    static QJsonObject readFields(const QString& path, QJsonObject* document) {
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one
        // to return. The whole document goes out through the pointer so that writeFields can put
        // altered fields back into the same surroundings.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        *document = QJsonDocument::fromJson(f.readAll()).object();
        return document->value("top").toObject().value("root").toObject().value("fields").toObject();
    }
    static void writeFields(const QString& path, QJsonObject document, const QJsonObject& fields) {
        // QJsonObject::value hands out copies, so changing `root` does not change `top`: each
        // level has to be inserted again, from the inside outwards. `document` itself is taken by
        // value, which leaves the caller's good one untouched for the next case.
        QJsonObject top = document.value("top").toObject();
        QJsonObject root = top.value("root").toObject();
        root.insert("fields", fields);
        top.insert("root", root);
        document.insert("top", top);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(document).toJson());
    }

    // Every test gets its own fixture and so its own folder, which is deleted with its files when
    // the fixture goes; equal file names in two tests do not meet.
    QTemporaryDir dir_;
};

TEST_F(CurvedPathArchive, RoundTripIsExact) {
    ASSERT_TRUE(platform::isRecordClassRegistered("CPRCurvedPath"));
    const CPRCurvedPath curve = awkwardCurve();
    ASSERT_TRUE(CPRCurvedPath::saveBezierPathToFile(curve, file("DENTAL-CP")));

    // Read back the way a reader of curve files does: the keyed unarchiver, then the record.
    const QVariant root = platform::KeyedUnarchiver::unarchiveObjectFromFile(file("DENTAL-CP"));
    std::shared_ptr<CPRCurvedPath> back = platform::recordCast<CPRCurvedPath>(root);
    ASSERT_TRUE(back);
    expectSameCurve(*back, curve);

    QString error;
    std::shared_ptr<CPRCurvedPath> again = CPRCurvedPath::curvedPathFromFile(file("DENTAL-CP"), &error);
    ASSERT_TRUE(again) << error.toStdString();
    expectSameCurve(*again, curve);

    // An empty curve, and a curve inside a dictionary of another archive.
    ASSERT_TRUE(CPRCurvedPath::saveBezierPathToFile(CPRCurvedPath(), file("empty")));
    auto empty = CPRCurvedPath::curvedPathFromFile(file("empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->nodeCount(), 0);
    const QByteArray data = platform::KeyedArchiver::archivedData(
        QVariantMap{{"curve", platform::recordVariant(std::make_shared<CPRCurvedPath>(curve))}});
    auto nested = platform::recordCast<CPRCurvedPath>(platform::KeyedUnarchiver::unarchiveObject(data).toMap().value("curve"));
    ASSERT_TRUE(nested);
    expectSameCurve(*nested, curve);
}

TEST_F(CurvedPathArchive, AChangedPathReadsBackAsItWas) {
    CPRCurvedPath curve(archNodes());
    // Turns the path by 0.1 radians while nodes() keeps the flat arch. The file has to hold both
    // lists; reading back the nodes alone and rebuilding the path from them would lose the tilt.
    curve.bezierPath().applyAffineTransform(N3AffineTransformMakeRotationAroundVector(0.1, {1, 0, 0}));
    ASSERT_TRUE(CPRCurvedPath::saveBezierPathToFile(curve, file("tilted")));
    auto back = CPRCurvedPath::curvedPathFromFile(file("tilted"));
    ASSERT_TRUE(back);
    expectSameCurve(*back, curve);
    EXPECT_FALSE(same(back->bezierPath().vectorAtStart(), back->nodes().front())) << "the tilt is kept";
}

TEST_F(CurvedPathArchive, DamagedFilesAreRefused) {
    ASSERT_TRUE(CPRCurvedPath::saveBezierPathToFile(awkwardCurve(), file("good")));
    QJsonObject document;
    const QJsonObject good = readFields(file("good"), &document);
    ASSERT_TRUE(good.contains("nodes"));

    // A well-formed vector, put where it does not belong: on its own in place of the node list,
    // and as a list of one path node against the curve's four nodes. The numbers are strings
    // because that is how the archive stores them.
    const QJsonObject point{{"[3d]", QJsonArray{"1", "2", "3"}}};
    struct Case { const char* what; std::function<void(QJsonObject&)> damage; };
    // Each case spoils a single field of an otherwise good record, so a refusal can be traced to
    // that field. Reading is stricter than the setter for the position: 2 would be clamped to 1 by
    // the setter, but a file that holds it is refused as a whole.
    const Case cases[] = {
        {"nodes missing", [](QJsonObject& f) { f.remove("nodes"); }},
        {"nodes not a list", [&](QJsonObject& f) { f.insert("nodes", point); }},
        {"a node that is a string", [](QJsonObject& f) {
             f.insert("nodes", QJsonObject{{"array", QJsonArray{QJsonObject{{"string", "1,2,3"}}}}});
         }},
        {"a node that is not a number", [](QJsonObject& f) {
             f.insert("nodes", QJsonObject{{"array", QJsonArray{QJsonObject{{"[3d]", QJsonArray{"1", "nan", "3"}}}}}});
         }},
        {"path nodes of another count", [&](QJsonObject& f) {
             f.insert("bezierPathNodes", QJsonObject{{"array", QJsonArray{point}}});
         }},
        {"normal missing", [](QJsonObject& f) { f.remove("initialNormal"); }},
        {"position of another type", [](QJsonObject& f) {
             f.insert("transverseSectionPosition", QJsonObject{{"string", "0.5"}});
         }},
        {"position beyond the curve", [](QJsonObject& f) {
             f.insert("transverseSectionPosition", QJsonObject{{"float", "2"}});
         }},
        {"negative spacing", [](QJsonObject& f) {
             f.insert("transverseSectionSpacing", QJsonObject{{"double", "-4"}});
         }},
    };
    for (const Case& c : cases) {
        QJsonObject fields = good;
        c.damage(fields);
        writeFields(file("damaged"), document, fields);
        platform::LogCapture capture;
        QString error;
        EXPECT_FALSE(CPRCurvedPath::curvedPathFromFile(file("damaged"), &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        // The refusal must also hold on the general way in: the unarchiver gives an invalid value
        // for the damaged record instead of a half-filled curve.
        EXPECT_FALSE(platform::KeyedUnarchiver::unarchiveObjectFromFile(file("damaged")).isValid()) << c.what;
    }

    // Not an archive, cut short, missing, or a record of another class.
    struct Raw { const char* what; QByteArray bytes; };
    QFile goodFile(file("good"));
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = goodFile.readAll();
    // The last entry is a proper archive that unpacks without trouble, but its root is a string,
    // so the refusal has to come from the check of the root's type.
    const Raw raws[] = {
        {"not JSON", "this is not an archive"},
        {"cut short", goodBytes.left(goodBytes.size() / 2)},
        {"another root object", platform::KeyedArchiver::archivedData(QVariant(QString("a curve")))},
    };
    for (const Raw& r : raws) {
        QFile f(file("raw"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(r.bytes);
        // The object is still in scope while the curve is read from the same path, so the file is
        // closed here to get the buffered bytes onto the disk first.
        f.close();
        platform::LogCapture capture;
        QString error;
        EXPECT_FALSE(CPRCurvedPath::curvedPathFromFile(file("raw"), &error)) << r.what;
        EXPECT_FALSE(error.isEmpty()) << r.what;
    }
    QString error;
    EXPECT_FALSE(CPRCurvedPath::curvedPathFromFile(file("missing"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(CurvedPathArchive, AFailedWriteIsReported) {
    const CPRCurvedPath first(archNodes());
    platform::LogCapture capture;
    QString error;
    // The folder is never created, so the file cannot be opened for writing. The failure must show
    // in three ways: the false result, the error text for the caller, and an entry in the log.
    EXPECT_FALSE(CPRCurvedPath::saveBezierPathToFile(first, file("no-such-folder/curve"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_GE(capture.errorCount(), 1u);
}
