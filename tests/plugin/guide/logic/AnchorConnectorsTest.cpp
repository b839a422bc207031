// The anchor-pin connector's points: where it meets the gum bar (G), bends (M) and meets the sleeve
// (P) for the offsets, both jaws, attached and detached connectors and the sleeve's direction;
// the refusal without gum curves; the sleeve's axis points; the box chain through the points.
#include <gtest/gtest.h>

#include <vtkPolyData.h>

#include <memory>
#include <optional>
#include <string>

#include "host/records/CPRCurvedPath.h"
#include "plugin/guide/logic/AnchorConnectors.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/plan/MXDrillSleeve.h"

namespace anchorconnectors_test {

using mx::guide::AnchorConnectorOffsets;
using mx::guide::AnchorConnectorPoints;
using mx::guide::AnchorConnectors;

constexpr double kTolerance = 1e-9;

// A straight gum curve along x from -20 to 20 mm at side y, height 0 (relative position t lies at
// x = -20 + 40 t).
std::unique_ptr<CPRCurvedPath> gumCurve(double y) {
    auto curve = std::make_unique<CPRCurvedPath>();
    for (const double x : {-20.0, 0.0, 20.0}) curve->addPatientNode(N3VectorMake(x, y, 0.0));
    return curve;
}

void expectPoint(N3Vector actual, N3Vector expected, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

class AnchorConnectorPointsTest : public ::testing::Test {
protected:
    // Side curve 2 at y = -2, curve 3 at y = +2: the bar's middle is y = 0.
    std::unique_ptr<CPRCurvedPath> gum2 = gumCurve(-2.0), gum3 = gumCurve(2.0);
};

// The sleeve end E stands above the bar's middle at x = 10, (the relative position 0.75 along
// the gum curves), the axis start S above or beside it; P, G and M as they must come out.
TEST_F(AnchorConnectorPointsTest, GumBendAndAnchorPoints) {
    const struct Row {
        const char* name;
        N3Vector start, end;
        AnchorConnectorOffsets offsets;
        bool maxillary, attached;
        N3Vector gum, bend, anchor;
    } rows[] = {
        // All offsets 0: G midway between the curves nearest S, P on the sleeve's end; 3 mm apart.
        {"offsets 0, maxilla", {10, 0, 11}, {10, 0, 3}, {}, true, false, {10, 0, 0}, {10, 0, 1.5}, {10, 0, 3}},
        {"offsets 0, mandible", {10, 0, 11}, {10, 0, 3}, {}, false, false, {10, 0, 0}, {10, 0, 4.5}, {10, 0, 3}},
        // The bend: half the distance up to 4 mm (7, 8, 8.5 and 20 mm apart).
        {"7 mm apart", {10, 0, 15}, {10, 0, 7}, {}, true, false, {10, 0, 0}, {10, 0, 3.5}, {10, 0, 7}},
        {"8 mm apart", {10, 0, 16}, {10, 0, 8}, {}, true, false, {10, 0, 0}, {10, 0, 4}, {10, 0, 8}},
        {"8.5 mm apart", {10, 0, 16.5}, {10, 0, 8.5}, {}, true, false, {10, 0, 0}, {10, 0, 4.5}, {10, 0, 8.5}},
        {"20 mm apart, maxilla", {10, 0, 28}, {10, 0, 20}, {}, true, false, {10, 0, 0}, {10, 0, 16}, {10, 0, 20}},
        {"20 mm apart, mandible", {10, 0, 28}, {10, 0, 20}, {}, false, false, {10, 0, 0}, {10, 0, 24}, {10, 0, 20}},
        // Attached: P moves 1.5 mm up (maxilla) or down (mandible), the bend stays.
        {"attached, maxilla", {10, 0, 11}, {10, 0, 3}, {}, true, true, {10, 0, 0}, {10, 0, 1.5}, {10, 0, 4.5}},
        {"attached, mandible", {10, 0, 11}, {10, 0, 3}, {}, false, true, {10, 0, 0}, {10, 0, 4.5}, {10, 0, 1.5}},
        // The anchor offset: 1 puts P on S, 0.5 midway along the axis.
        {"anchor offset 1", {10, 0, 11}, {10, 0, 3}, {1.0, 0, 0, 0}, true, false, {10, 0, 0}, {10, 0, 7}, {10, 0, 11}},
        {"anchor offset 0.5", {10, 0, 11}, {10, 0, 3}, {0.5, 0, 0, 0}, true, false, {10, 0, 0}, {10, 0, 3.5}, {10, 0, 7}},
        // The gum offsets: along the curves (0.25 = 10 mm), between them, in height.
        {"mesio-distal offset", {10, 0, 11}, {10, 0, 3}, {0, -0.25, 0, 0}, false, false, {0, 0, 0}, {10, 0, 3 + 4}, {10, 0, 3}},
        {"vertical offset", {10, 0, 11}, {10, 0, 3}, {0, 0, 0, 2.0}, true, false, {10, 0, 2}, {10, 0, 2.5}, {10, 0, 3}},
        // The axis' y exactly 0: A is curve 2, so the ratio 1 lands on curve 3.
        {"d.y 0, ratio 1", {10, 0, 11}, {10, 0, 3}, {0, 0, 0.5, 0}, true, false, {10, 2, 0}, {10, 0, 3 - 1.802775637731995}, {10, 0, 3}},
        {"d.y > 0, ratio 0", {10, 1, 11}, {10, 0, 3}, {0, 0, -0.5, 0}, true, false, {10, -2, 0}, {10, 0, 3 - 1.802775637731995}, {10, 0, 3}},
        // The axis' y below 0: A is curve 3.
        {"d.y < 0, ratio 1", {10, -1, 11}, {10, 0, 3}, {0, 0, 0.5, 0}, true, false, {10, -2, 0}, {10, 0, 3 - 1.802775637731995}, {10, 0, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<AnchorConnectorPoints> p =
            AnchorConnectors::points(row.start, row.end, gum2.get(), gum3.get(), row.offsets, row.maxillary, row.attached);
        ASSERT_TRUE(p.has_value());
        expectPoint(p->gum, row.gum, "G");
        expectPoint(p->bend, row.bend, "M");
        expectPoint(p->anchor, row.anchor, "P");
    }
}

// The boxes' directions: across the bar from the second curve to the first (A - B), and along the
// sleeve's axis from its end to its start.
TEST_F(AnchorConnectorPointsTest, DirectionsOfTheBoxes) {
    const struct Row {
        const char* name;
        N3Vector start, end, across, axis;
    } rows[] = {
        {"d.y 0", {10, 0, 11}, {10, 0, 3}, {0, -1, 0}, {0, 0, 1}},
        {"d.y < 0", {10, -6, 11}, {10, 0, 3}, {0, 1, 0}, {0, -0.6, 0.8}},
        {"d.y > 0", {10, 6, 11}, {10, 0, 3}, {0, -1, 0}, {0, 0.6, 0.8}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<AnchorConnectorPoints> p =
            AnchorConnectors::points(row.start, row.end, gum2.get(), gum3.get(), {}, true, false);
        ASSERT_TRUE(p.has_value());
        expectPoint(p->across, row.across, "v");
        expectPoint(p->axis, row.axis, "d");
    }
}

// Without both gum curves (or with an empty one) there is no bar to reach: no connector rather
// than one to the patient origin.
TEST_F(AnchorConnectorPointsTest, NoConnectorWithoutBothGumCurves) {
    const CPRCurvedPath empty;
    const N3Vector s{10, 0, 11}, e{10, 0, 3};
    EXPECT_FALSE(AnchorConnectors::points(s, e, nullptr, gum3.get(), {}, true, false));
    EXPECT_FALSE(AnchorConnectors::points(s, e, gum2.get(), nullptr, {}, true, false));
    EXPECT_FALSE(AnchorConnectors::points(s, e, &empty, gum3.get(), {}, true, false));
    EXPECT_FALSE(AnchorConnectors::points(s, e, gum2.get(), &empty, {}, true, false));
    // A curve of one node is that point all along: every position is as near as the others, the
    // search keeps its first middle (0.5), where the other curve stands at x = 0.
    CPRCurvedPath single;
    single.addPatientNode(N3VectorMake(10, -2, 0));
    const std::optional<AnchorConnectorPoints> p = AnchorConnectors::points(s, e, &single, gum3.get(), {}, true, false);
    ASSERT_TRUE(p.has_value());
    expectPoint(p->gum, {5, 0, 0}, "G");
}

// From a sleeve and the tooth arch: the anchor pin's axis runs from its collar (S) back along its
// axis by its length (E); the arch's side curves and attachment flag are used.
TEST_F(AnchorConnectorPointsTest, FromTheSleeveAndTheToothArch) {
    mx::MXDrillSleeve sleeve(10.0f);
    sleeve.setIsAnchorPinSleeve(true);
    sleeve.setLength(4.0);
    const double collar[3] = {10.0, 0.0, 7.0}, axis[3] = {0.0, 0.0, 1.0};
    sleeve.setCollarPoint(collar);
    sleeve.setTangent(axis);
    mx::MX3DTeeth teeth;
    teeth.gumCurvedPath2 = gumCurve(-2.0);
    teeth.gumCurvedPath3 = gumCurve(2.0);
    for (const bool attached : {false, true}) {
        SCOPED_TRACE(attached ? "attached" : "detached");
        teeth.anchorPinConnectorsAttached = attached;
        const std::optional<AnchorConnectorPoints> p = AnchorConnectors::points(sleeve, {}, teeth, true);
        ASSERT_TRUE(p.has_value());
        expectPoint(p->gum, {10, 0, 0}, "G");
        expectPoint(p->bend, {10, 0, 1.5}, "M");
        expectPoint(p->anchor, {10, 0, attached ? 4.5 : 3.0}, "P");
    }
    teeth.gumCurvedPath3.reset();
    EXPECT_FALSE(AnchorConnectors::points(sleeve, {}, teeth, true));
}

// Two boxes, G to M and M to P: the first ring lies across the bar (4.5 mm wide along x, 2 mm
// towards the first curve's side), the later ones stand 2 mm along the sleeve's axis.
TEST_F(AnchorConnectorPointsTest, TheMeshIsTwoBoxesThroughThePoints) {
    // G (0, 0, 0), M (10, 0, 7), P (10, 0, 3) on a mandible.
    const std::optional<AnchorConnectorPoints> p =
        AnchorConnectors::points({10, 0, 11}, {10, 0, 3}, gum2.get(), gum3.get(), {0, -0.25, 0, 0}, false, false);
    ASSERT_TRUE(p.has_value());
    const vtkSmartPointer<vtkPolyData> mesh = AnchorConnectors::mesh(*p);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetNumberOfPoints(), 12);
    EXPECT_EQ(mesh->GetNumberOfCells(), 10);
    double b[6];
    mesh->GetBounds(b);
    EXPECT_NEAR(b[0], -2.25, kTolerance);
    EXPECT_NEAR(b[1], 10.0, kTolerance);
    EXPECT_NEAR(b[4], 0.0, kTolerance);
    EXPECT_NEAR(b[5], 9.0, kTolerance);
    EXPECT_LE(b[2], -2.0);
}

}  // namespace anchorconnectors_test
