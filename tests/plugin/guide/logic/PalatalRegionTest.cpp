// The solids of the guide nodes: the clip boxes over every node and the palatal region, the node
// polygon extruded towards a point above (maxilla) or below (mandible) its centre.
#include <gtest/gtest.h>

#include <vtkFeatureEdges.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkTriangleFilter.h>

#include <memory>
#include <vector>

#include "host/records/CPRCurvedPath.h"
#include "plugin/guide/logic/NodeSolids.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillGuideElement.h"

using mx::MXDrillGuide;
using mx::guide::NodeSolids;

namespace {

// Builds small guides from bare node lists and checks the solids made from them, with no scan or
// scene involved. The helper gives every node both a point on the guide curve and a drill guide
// element, so the two lists stay equal in length and order. The depth has to be set on the guide
// before a region is asked for, as it is read from there. Each test then asks for a solid for both
// jaws and compares its points, bounds or mere presence with values worked out from the nodes.
std::unique_ptr<MXDrillGuide> nodeGuide(const std::vector<N3Vector>& nodes, float depth = 15.0f) {
    auto guide = std::make_unique<MXDrillGuide>();
    guide->palatalDepth = depth;
    for (const N3Vector& node : nodes) {
        guide->guideCurvedPath().addPatientNode(node);
        guide->drillGuideElements.append(std::make_shared<mx::MXDrillGuideElement>(12.0f, 0.0f, 3.0f));
    }
    return guide;
}

// An arch at z = 0, its front node nearest to -y.
const std::vector<N3Vector> kArch = {{-20, 12, 0}, {0, 0, 0}, {20, 12, 0}};

// Counts the edges used by only one triangle, so 0 means a closed surface. Edges are matched by
// point id: side faces with their own copies of the corner points would count as open even where
// they touch.
vtkIdType triangulatedBoundaryEdges(vtkPolyData* mesh) {
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputData(mesh);
    auto edges = vtkSmartPointer<vtkFeatureEdges>::New();
    edges->SetInputConnection(triangles->GetOutputPort());
    edges->BoundaryEdgesOn();
    // The other edge kinds are switched off because they would land in the same output and be
    // counted as holes.
    edges->FeatureEdgesOff();
    edges->NonManifoldEdgesOff();
    edges->ManifoldEdgesOff();
    edges->Update();
    return edges->GetOutput()->GetNumberOfCells();
}

}  // namespace

TEST(PalatalRegion, ThreeNodesRiseByTheDepthTowardsOrAwayFromTheApexForBothJaws) {
    auto guide = nodeGuide(kArch);
    const CPRCurvedPath& curve = guide->guideCurvedPath();
    const N3BezierPath& path = curve.bezierPath();
    const N3Vector t0 = path.tangentAtRelativePosition(0.0);
    const N3Vector t2 = path.tangentAtRelativePosition(1.0);
    // The curve runs from the first node to the last, so its start tangent points inwards and
    // needs the factor -2, while the end tangent takes +2. The middle node stays where it is.
    const std::vector<N3Vector> base = {N3VectorAdd(kArch[0], N3VectorScalarMultiply(t0, -2.0)), kArch[1],
                                        N3VectorAdd(kArch[2], N3VectorScalarMultiply(t2, 2.0))};
    // The curve's end tangents point away from the middle: the polygon reaches past the end nodes.
    EXPECT_LT(base[0].x, kArch[0].x);
    EXPECT_GT(base[2].x, kArch[2].x);
    const double cx = (base[0].x + base[1].x + base[2].x) / 3.0;
    const double cy = (base[0].y + base[1].y + base[2].y) / 3.0;
    const double towardsX = cx, towardsY = cy + 15.0;

    struct Case {
        bool maxillary;
        double fraction;  // of the way from a polygon point towards (Cx, Cy + 15) in x and y
    };
    // The line from a base point through its top point meets the target at z = 15 / 0.15 = 100 for
    // the maxilla and at 15 / -0.15 = -100 for the mandible. The top therefore narrows in one jaw
    // and widens in the other.
    for (const Case& c : {Case{true, 0.15}, Case{false, -0.15}}) {
        SCOPED_TRACE(c.maxillary ? "maxilla" : "mandible");
        vtkSmartPointer<vtkPolyData> region = NodeSolids::palatal(guide.get(), c.maxillary);
        ASSERT_NE(region, nullptr);
        ASSERT_EQ(region->GetNumberOfPoints(), 6);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            double p[3], top[3];
            region->GetPoint(i, p);
            // Points 0 to 2 are the base and 3 to 5 the top in the same order, so i + 3 lies over
            // i.
            region->GetPoint(i + 3, top);
            EXPECT_NEAR(p[0], base[i].x, 1e-4);
            EXPECT_NEAR(p[1], base[i].y, 1e-4);
            EXPECT_NEAR(p[2], 0.0, 1e-4);
            // Both jaws rise towards +z; only the sideways shift changes sign.
            EXPECT_NEAR(top[2], 15.0, 1e-4);
            EXPECT_NEAR(top[0], base[i].x + c.fraction * (towardsX - base[i].x), 1e-4);
            EXPECT_NEAR(top[1], base[i].y + c.fraction * (towardsY - base[i].y), 1e-4);
        }
        EXPECT_EQ(triangulatedBoundaryEdges(region), 0);
    }
}

TEST(PalatalRegion, DepthSetsTheHeight) {
    for (bool maxillary : {true, false})
        for (float depth : {0.0f, 8.0f}) {
            SCOPED_TRACE(testing::Message() << (maxillary ? "maxilla" : "mandible") << " depth " << depth);
            auto guide = nodeGuide(kArch, depth);
            vtkSmartPointer<vtkPolyData> region = NodeSolids::palatal(guide.get(), maxillary);
            ASSERT_NE(region, nullptr);
            double bounds[6];
            region->GetBounds(bounds);
            EXPECT_NEAR(bounds[4], 0.0, 1e-4);
            EXPECT_NEAR(bounds[5], depth, 1e-4);
            if (depth == 0.0f) {
                // A depth of zero still gives six points, with each top point lying on its base
                // point. One component is read from each call at once, because the returned
                // pointers may share a buffer.
                for (int i = 0; i < 3; ++i)
                    for (int a = 0; a < 3; ++a) EXPECT_NEAR(region->GetPoint(i + 3)[a], region->GetPoint(i)[a], 1e-6);
            }
        }
}

TEST(PalatalRegion, BelowThreeNodesNoRegionWhileTwoNodesHaveClipBoxes) {
    auto two = nodeGuide({kArch[0], kArch[1]});
    for (bool maxillary : {true, false}) {
        EXPECT_EQ(NodeSolids::palatal(two.get(), maxillary), nullptr);
        EXPECT_NE(NodeSolids::clipBoxes(two.get(), maxillary), nullptr);
        EXPECT_EQ(NodeSolids::palatal(nullptr, maxillary), nullptr);
    }
}

// The clip boxes span every node and reach 1 mm past both ends along the curve.
TEST(NodeClipBoxes, SpanEveryNode) {
    // The nodes lie on a straight line along x, so the reach past the ends shows directly in the x
    // bounds: 0 - 1 = -1 and 30 + 1 = 31.
    auto guide = nodeGuide({{0, 5, 2}, {10, 5, 2}, {20, 5, 2}, {30, 5, 2}});
    for (bool maxillary : {true, false}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        vtkSmartPointer<vtkPolyData> boxes = NodeSolids::clipBoxes(guide.get(), maxillary);
        ASSERT_NE(boxes, nullptr);
        EXPECT_EQ(boxes->GetNumberOfCells(), 14);
        double bounds[6];
        boxes->GetBounds(bounds);
        EXPECT_NEAR(bounds[0], -1.0, 1e-4);
        EXPECT_NEAR(bounds[1], 31.0, 1e-4);
    }
    EXPECT_EQ(NodeSolids::clipBoxes(nullptr, true), nullptr);
    // A single node spans no length of curve, so it gives null just as a missing guide does.
    auto one = nodeGuide({{0, 0, 0}});
    EXPECT_EQ(NodeSolids::clipBoxes(one.get(), true), nullptr);
}
