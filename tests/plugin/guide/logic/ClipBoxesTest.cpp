// The clip boxes along the guide nodes: corner rings on a straight curve for both jaws, the ends of
// the curve pushed outwards, refused ranges, closed box chains, and the connection boxes.
#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkCellType.h>
#include <vtkFeatureEdges.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "host/records/CPRCurvedPath.h"
#include "plugin/guide/logic/ClipBoxes.h"
#include "plugin/models/logic/CellChain.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillGuideElement.h"

using mx::MXDrillGuide;
using mx::MXDrillGuideElement;
using mx::cellChain;
using mx::guide::ClipBoxes;

namespace {

struct Element {
    float thickness = 3.0f, axialOffset = 0.0f, vestOffset = 0.0f, lingOffset = 0.0f;
};

// A guide whose nodes lie on the given points, one element per node.
std::unique_ptr<MXDrillGuide> guideOn(const std::vector<N3Vector>& nodes, const std::vector<Element>& elements,
                                      float guideAxialOffset = 0.0f) {
    auto guide = std::make_unique<MXDrillGuide>();
    if (guideAxialOffset != 0.0f) {
        guide->setType(mx::MXDrillGuideTypeToothSupported);
        guide->setAxialOffset(guideAxialOffset);
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        guide->guideCurvedPath().addPatientNode(nodes[i]);
        const Element& e = elements[std::min(i, elements.size() - 1)];
        auto element = std::make_shared<MXDrillGuideElement>(12.0f, e.axialOffset, e.thickness);
        element->vestOffset = e.vestOffset;
        element->lingOffset = e.lingOffset;
        guide->drillGuideElements.append(element);
    }
    return guide;
}

std::vector<N3Vector> alongX(int count, double step = 10.0, double y = 5.0, double z = 2.0) {
    std::vector<N3Vector> nodes;
    for (int i = 0; i < count; ++i) nodes.push_back(N3VectorMake(i * step, y, z));
    return nodes;
}

void expectCorners(vtkPoints* points, const std::vector<N3Vector>& expected) {
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->GetNumberOfPoints(), vtkIdType(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        double p[3];
        points->GetPoint(vtkIdType(i), p);
        EXPECT_NEAR(p[0], expected[i].x, 1e-4) << "corner " << i;
        EXPECT_NEAR(p[1], expected[i].y, 1e-4) << "corner " << i;
        EXPECT_NEAR(p[2], expected[i].z, 1e-4) << "corner " << i;
    }
}

vtkIdType boundaryEdges(vtkPolyData* mesh) {
    auto edges = vtkSmartPointer<vtkFeatureEdges>::New();
    edges->SetInputData(mesh);
    edges->BoundaryEdgesOn();
    edges->FeatureEdgesOff();
    edges->NonManifoldEdgesOff();
    edges->ManifoldEdgesOff();
    edges->Update();
    return edges->GetOutput()->GetNumberOfCells();
}

vtkIdType quadCount(vtkPolyData* mesh) {
    vtkIdType quads = 0;
    for (vtkIdType c = 0; c < mesh->GetNumberOfCells(); ++c)
        if (mesh->GetCellType(c) == VTK_QUAD) ++quads;
    return quads;
}

}  // namespace

// Two nodes on a straight curve along +x at y = 5, z = 2 (U = +z, L = -y), range 0..1, distal 1 mm.
// Each ring: [vestibular axial, vestibular far, lingual far, lingual axial].
TEST(ClipBoxes, CornerTableOnAStraightCurveForBothJaws) {
    struct Case {
        const char* name;
        bool maxillary;
        std::vector<Element> elements;
        float guideAxialOffset;
        std::vector<N3Vector> corners;
    };
    const std::vector<Case> cases = {
        // Thickness 3, no offsets: D = 1.5 - 2.5 = -1, hw = 8.
        {"maxilla, thickness 3", true, {{3.0f}}, 0.0f,
         {{-1, -3, 1}, {-1, -3, -13}, {-1, 13, -13}, {-1, 13, 1},
          {11, -3, 1}, {11, -3, -13}, {11, 13, -13}, {11, 13, 1}}},
        {"mandible, thickness 3", false, {{3.0f}}, 0.0f,
         {{-1, -3, 3}, {-1, -3, 17}, {-1, 13, 17}, {-1, 13, 3},
          {11, -3, 3}, {11, -3, 17}, {11, 13, 17}, {11, 13, 3}}},
        // Node 0: thickness 2, axial 0.25, vestibular 1, lingual -0.5 under a guide offset of 0.5:
        // hw = 7, D vestibular = 0.5 + 1.25 + 1.5 - 2 = 1.25, D lingual = 0.5 - 0.25 + 1.5 - 2 = -0.25.
        // Node 1: thickness 1, no offsets: hw = 6, D = 0.5 + 1.5 - 1.5 = 0.5.
        {"maxilla, offsets per side and node", true, {{2.0f, 0.25f, 1.0f, -0.5f}, {1.0f}}, 0.5f,
         {{-1, -2, 3.25}, {-1, -2, -13}, {-1, 12, -13}, {-1, 12, 1.75},
          {11, -1, 2.5}, {11, -1, -13}, {11, 11, -13}, {11, 11, 2.5}}},
        {"mandible, offsets per side and node", false, {{2.0f, 0.25f, 1.0f, -0.5f}, {1.0f}}, 0.5f,
         {{-1, -2, 0.75}, {-1, -2, 17}, {-1, 12, 17}, {-1, 12, 2.25},
          {11, -1, 1.5}, {11, -1, 17}, {11, 11, 17}, {11, 11, 1.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto guide = guideOn(alongX(2), c.elements, c.guideAxialOffset);
        ASSERT_FLOAT_EQ(guide->axialOffset(), c.guideAxialOffset);
        expectCorners(ClipBoxes::guideCorners(*guide, c.maxillary, 0, 1, 1.0f), c.corners);

        vtkSmartPointer<vtkPolyData> chain = ClipBoxes::guideChain(guide.get(), c.maxillary, 0, 1, 1.0);
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(chain->GetNumberOfCells(), 6);
        EXPECT_EQ(quadCount(chain), 6);
        double bounds[6];
        chain->GetBounds(bounds);
        EXPECT_NEAR(bounds[0], -1.0, 1e-4);
        EXPECT_NEAR(bounds[1], 11.0, 1e-4);
    }
}

// Only the ends of the whole curve move: a range inside the curve keeps its rings on the nodes, and
// a range reaching one end moves that end alone, by the given distal offset.
TEST(ClipBoxes, DistalShiftByCurveIndexNotRangeIndex) {
    auto guide = guideOn(alongX(4), {{3.0f}});
    struct Case {
        int first, last;
        float distal;
        std::vector<double> ringX;
    };
    const std::vector<Case> cases = {
        {1, 2, 1.0f, {10, 20}},
        {0, 2, 1.0f, {-1, 10, 20}},
        {1, 3, 1.0f, {10, 20, 31}},
        {0, 3, 2.5f, {-2.5, 10, 20, 32.5}},
        {0, 3, 0.0f, {0, 10, 20, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " distal " << c.distal);
        vtkSmartPointer<vtkPoints> corners = ClipBoxes::guideCorners(*guide, true, c.first, c.last, c.distal);
        ASSERT_NE(corners, nullptr);
        ASSERT_EQ(corners->GetNumberOfPoints(), vtkIdType(4 * c.ringX.size()));
        for (size_t ring = 0; ring < c.ringX.size(); ++ring)
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(corners->GetPoint(vtkIdType(4 * ring + k))[0], c.ringX[ring], 1e-4);
        vtkSmartPointer<vtkPolyData> chain = ClipBoxes::guideChain(guide.get(), true, c.first, c.last, c.distal);
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(quadCount(chain), vtkIdType(4 * (c.last - c.first) + 2));
    }
}

TEST(ClipBoxes, RefusedRangesGiveNull) {
    auto four = guideOn(alongX(4), {{3.0f}});
    auto one = guideOn(alongX(1), {{3.0f}});
    auto none = guideOn({}, {{3.0f}});
    for (bool maxillary : {true, false}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        EXPECT_EQ(ClipBoxes::guideChain(nullptr, maxillary, 0, 1, 1.0), nullptr);
        EXPECT_EQ(ClipBoxes::guideChain(four.get(), maxillary, 0, 4, 1.0), nullptr);  // last = n
        EXPECT_EQ(ClipBoxes::guideCorners(*four, maxillary, 0, 4, 1.0f), nullptr);
        EXPECT_NE(ClipBoxes::guideChain(four.get(), maxillary, 0, 3, 1.0), nullptr);  // last = n - 1
        EXPECT_EQ(ClipBoxes::guideChain(one.get(), maxillary, 0, 0, 1.0), nullptr);
        EXPECT_EQ(ClipBoxes::guideCorners(*one, maxillary, 0, 0, 1.0f), nullptr);
        EXPECT_EQ(ClipBoxes::guideChain(none.get(), maxillary, 0, 0, 1.0), nullptr);
        EXPECT_EQ(ClipBoxes::guideChain(four.get(), maxillary, -1, 1, 1.0), nullptr);
    }
    // A guide that lost the element of a node in the range gives no boxes instead of reading past
    // its element list.
    four->drillGuideElements.removeLast();
    EXPECT_EQ(ClipBoxes::guideChain(four.get(), true, 0, 3, 1.0), nullptr);
    EXPECT_NE(ClipBoxes::guideChain(four.get(), true, 0, 2, 1.0), nullptr);
}

// k boxes make one closed surface of 4k + 2 quads: the faces between boxes are interior.
TEST(ClipBoxes, ChainOfKBoxesIsClosed) {
    for (bool maxillary : {true, false})
        for (int k = 1; k <= 4; ++k) {
            SCOPED_TRACE(testing::Message() << (maxillary ? "maxilla" : "mandible") << ", " << k << " boxes");
            // A bent curve, so that the boxes are not all aligned.
            std::vector<N3Vector> nodes;
            for (int i = 0; i <= k; ++i) nodes.push_back(N3VectorMake(12.0 * i, 0.8 * i * i, 1.0));
            auto guide = guideOn(nodes, {{3.0f}, {2.0f, 0.5f, 1.0f, -1.0f}});
            vtkSmartPointer<vtkPolyData> chain = ClipBoxes::guideChain(guide.get(), maxillary, 0, k, 1.0);
            ASSERT_NE(chain, nullptr);
            EXPECT_EQ(chain->GetNumberOfCells(), vtkIdType(4 * k + 2));
            EXPECT_EQ(quadCount(chain), vtkIdType(4 * k + 2));
            EXPECT_EQ(boundaryEdges(chain), 0);
        }
}

// Two nodes on the same point: the curve has no length and no tangent. The corners collapse onto
// the axial and lateral offsets (nothing divides by the zero extent) and stay finite.
TEST(ClipBoxes, CurveWithoutLengthGivesFiniteCorners) {
    auto guide = guideOn({N3VectorMake(3, 4, 5), N3VectorMake(3, 4, 5)}, {{3.0f}});
    for (bool maxillary : {true, false}) {
        vtkSmartPointer<vtkPoints> corners = ClipBoxes::guideCorners(*guide, maxillary, 0, 1, 1.0f);
        ASSERT_NE(corners, nullptr);
        for (vtkIdType i = 0; i < corners->GetNumberOfPoints(); ++i)
            for (int a = 0; a < 3; ++a) EXPECT_TRUE(std::isfinite(corners->GetPoint(i)[a]));
        EXPECT_NE(ClipBoxes::guideChain(guide.get(), maxillary, 0, 1, 1.0), nullptr);
    }
}

// A three-node straight curve with the middle node at a fifth of its length: the first ring lies
// across the first direction (L = Z x V), the later ones along the second (L = T x V), 4.5 x 2 mm.
TEST(ClipBoxes, ConnectionBoxesOnThreeNodes) {
    CPRCurvedPath curve({N3VectorMake(0, 0, 0), N3VectorMake(4, 0, 0), N3VectorMake(20, 0, 0)});
    ASSERT_NEAR(curve.relativePositionForNodeAtIndex(1), 0.2, 1e-9);
    const double across[3] = {0, 1, 0};
    const double axis[3] = {0, 0, 1};
    expectCorners(ClipBoxes::connectionCorners(curve, 0, 2, across, axis),
                  {{-2.25, 0, 0}, {-2.25, 2, 0}, {2.25, 2, 0}, {2.25, 0, 0},
                   {4, -2.25, 0}, {4, -2.25, 2}, {4, 2.25, 2}, {4, 2.25, 0},
                   {20, -2.25, 0}, {20, -2.25, 2}, {20, 2.25, 2}, {20, 2.25, 0}});
    // The directions are used as given, not normalised.
    const double longAxis[3] = {0, 0, 2};
    expectCorners(ClipBoxes::connectionCorners(curve, 1, 2, across, longAxis),
                  {{4, -4.5, 0}, {4, -4.5, 4}, {4, 4.5, 4}, {4, 4.5, 0},
                   {20, -4.5, 0}, {20, -4.5, 4}, {20, 4.5, 4}, {20, 4.5, 0}});

    vtkSmartPointer<vtkPolyData> chain = ClipBoxes::connectionChain(&curve, 0, 2, across, axis);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(quadCount(chain), 10);
    EXPECT_EQ(boundaryEdges(chain), 0);

    EXPECT_EQ(ClipBoxes::connectionChain(nullptr, 0, 2, across, axis), nullptr);
    EXPECT_EQ(ClipBoxes::connectionChain(&curve, 0, 3, across, axis), nullptr);
    CPRCurvedPath single({N3VectorMake(1, 2, 3)});
    EXPECT_EQ(ClipBoxes::connectionChain(&single, 0, 0, across, axis), nullptr);
}

TEST(ClipBoxes, BoxMeshNeedsFourCornersPerNode) {
    auto guide = guideOn(alongX(3), {{3.0f}});
    vtkSmartPointer<vtkPoints> corners = ClipBoxes::guideCorners(*guide, true, 0, 2, 1.0f);
    ASSERT_NE(corners, nullptr);
    vtkSmartPointer<vtkPolyData> boxes = cellChain(VTK_HEXAHEDRON, 2, corners);
    ASSERT_NE(boxes, nullptr);
    EXPECT_EQ(quadCount(boxes), 10);
    EXPECT_EQ(cellChain(VTK_HEXAHEDRON, 3, corners), nullptr);  // 16 corners wanted, 12 given
    EXPECT_EQ(cellChain(VTK_HEXAHEDRON, 0, corners), nullptr);
    EXPECT_EQ(cellChain(VTK_HEXAHEDRON, 2, nullptr), nullptr);
}

// The ends of the whole curve are cut upright, however the curve climbs to its end nodes (from a
// gap to the last tooth): the end ring's far corners stand straight over its near ones, the ring
// lies across the curve's horizontal direction, a distal offset beyond the node, and reaches as
// high above the node as on a level curve; so the box over the last tooth holds a thick guide.
TEST(ClipBoxes, TheCurvesEndsAreCutUpright) {
    for (bool maxillary : {true, false}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        // Down 7 mm into a gap from each end tooth (towards the crest), level between the gaps.
        const double down = maxillary ? 7.0 : -7.0;
        const std::vector<N3Vector> nodes = {N3VectorMake(0, 5, 2), N3VectorMake(9, 5, 2 + down), N3VectorMake(20, 5, 2 + down),
                                             N3VectorMake(29, 5, 2)};
        auto guide = guideOn(nodes, {{3.0f}});
        vtkSmartPointer<vtkPoints> corners = ClipBoxes::guideCorners(*guide, maxillary, 0, 3, 1.0f);
        ASSERT_NE(corners, nullptr);
        ASSERT_EQ(corners->GetNumberOfPoints(), 16);
        for (int ring : {0, 3}) {
            SCOPED_TRACE(testing::Message() << "end ring " << ring);
            double c[4][3];
            for (int k = 0; k < 4; ++k) corners->GetPoint(4 * ring + k, c[k]);
            const double along = ring == 0 ? -1.0 : 1.0;
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(c[k][0], nodes[size_t(ring)].x + along, 1e-4) << "corner " << k << " one mm beyond the node";
            }
            // Far corners straight over (or under) the near ones, 15 mm and more beyond the node.
            EXPECT_NEAR(c[1][1], c[0][1], 1e-4);
            EXPECT_NEAR(c[2][1], c[3][1], 1e-4);
            const double far = maxillary ? nodes[size_t(ring)].z - c[1][2] : c[1][2] - nodes[size_t(ring)].z;
            EXPECT_GE(far, 15.0 - 1e-4);
            // Across the curve: the ring's width is the level curve's (2 x (thickness + 5)).
            EXPECT_NEAR(std::abs(c[3][1] - c[0][1]), 16.0, 1e-4);
        }
    }
}
