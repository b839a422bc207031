// Geometry along curves and segments: the stripe through picked points (near and far points by the
// curve's direction, the node insertion rule, the quad strip), the outline box around a segment, and
// the tilt of a node list against VTK's own transform. The six planes of a box are the guide logic's
// (tests/plugin/guide/logic/CurveGeometryTest.cpp).
#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkDoubleArray.h>
#include <vtkIdList.h>
#include <vtkPlanes.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkTransform.h>

#include <cmath>
#include <vector>

#include "host/records/CPRCurvedPath.h"
#include "host/imaging/N3BezierPath.h"
#include "platform/BoxedValues.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/SRViewMXPolydata.h"

using mx::SRViewMXPolydata;

namespace curvegeometry_test {

QVariantList pointList(std::initializer_list<platform::Point3D> points) {
    QVariantList list;
    for (const platform::Point3D& p : points) list << platform::boxed(p);
    return list;
}

N3Vector pointAt(vtkPoints* points, vtkIdType i) {
    double p[3];
    points->GetPoint(i, p);
    return N3VectorMake(p[0], p[1], p[2]);
}

void expectNear(N3Vector actual, N3Vector expected, double eps = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// The corners of each quad of a mesh, in cell order.
std::vector<std::vector<N3Vector>> quads(vtkPolyData* mesh) {
    std::vector<std::vector<N3Vector>> out;
    auto ids = vtkSmartPointer<vtkIdList>::New();
    vtkCellArray* polys = mesh->GetPolys();
    for (polys->InitTraversal(); polys->GetNextCell(ids);) {
        std::vector<N3Vector> corners;
        for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k) corners.push_back(pointAt(mesh->GetPoints(), ids->GetId(k)));
        out.push_back(corners);
    }
    return out;
}

// The lateral vector of a curve at node i: the path's tangent at the node's relative position
// (single precision) crossed with +z, not normalised.
N3Vector lateralAt(const CPRCurvedPath& curve, int i) {
    const double r = float(curve.relativePositionForNodeAtIndex(i));
    return N3VectorCrossProduct(curve.bezierPath().tangentAtRelativePosition(r), N3VectorMake(0, 0, 1));
}

N3Vector plus(N3Vector a, N3Vector b, double f) { return N3VectorAdd(a, N3VectorScalarMultiply(b, f)); }


TEST(CurveGeometry, StripeThroughTwoPointsFollowsTheCurveDirection) {
    const struct {
        const char* name;
        platform::Point3D first, second;
        double nearSide, farSide;  // in units of L
    } cases[] = {
        {"first x smaller (right to left)", {0, 0, 2}, {10, 1, 2}, 1.0, -9.0},
        {"first x larger", {10, 1, 2}, {0, 0, 2}, -1.0, 9.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vtkSmartPointer<vtkPolyData> stripe = SRViewMXPolydata::stripePolyDataFromPositionPoints(pointList({c.first, c.second}));
        ASSERT_NE(stripe, nullptr);
        CPRCurvedPath curve;
        curve.addPatientNode(N3VectorMake(c.first.x, c.first.y, c.first.z));
        curve.addPatientNode(N3VectorMake(c.second.x, c.second.y, c.second.z));
        vtkSmartPointer<vtkPoints> points = SRViewMXPolydata::quadrilaterePointsForCurvedPath(curve);
        ASSERT_EQ(points->GetNumberOfPoints(), 4);
        for (int i = 0; i < 2; ++i) {
            const N3Vector node = curve.nodes()[size_t(i)];
            const N3Vector lateral = lateralAt(curve, i);
            ASSERT_GT(N3VectorLength(lateral), 0.1);
            EXPECT_EQ(lateral.z, 0.0);
            // Single-precision points, as VTK keeps them by default.
            expectNear(pointAt(points, 2 * i), plus(node, lateral, c.nearSide), 1e-5);
            expectNear(pointAt(points, 2 * i + 1), plus(node, lateral, c.farSide), 1e-5);
        }
        // One quad over the four points, in the order near 0, far 0, far 1, near 1.
        const auto cells = quads(stripe);
        ASSERT_EQ(cells.size(), 1u);
        ASSERT_EQ(cells[0].size(), 4u);
        const int order[4] = {0, 1, 3, 2};
        for (int k = 0; k < 4; ++k) expectNear(cells[0][size_t(k)], pointAt(points, order[k]));
    }
}

TEST(CurveGeometry, StripeInsertsLaterPointsBetweenTheirNeighbours) {
    // Given A, C, B with B between A and C on a line: the strip runs A, B, C.
    const platform::Point3D a{0, 0, 0}, b{10, 0, 0}, c{20, 0, 0};
    vtkSmartPointer<vtkPolyData> stripe = SRViewMXPolydata::stripePolyDataFromPositionPoints(pointList({a, c, b}));
    ASSERT_NE(stripe, nullptr);
    const auto cells = quads(stripe);
    ASSERT_EQ(cells.size(), 2u);
    // Near points of the nodes (first and last corner of each quad) lie 1 |L| beside the nodes.
    EXPECT_NEAR(cells[0][0].x, 0.0, 1e-5);
    EXPECT_NEAR(cells[0][3].x, 10.0, 1e-5);
    EXPECT_NEAR(cells[1][0].x, 10.0, 1e-5);
    EXPECT_NEAR(cells[1][3].x, 20.0, 1e-5);
    // A later point beyond the ends goes to the nearer end: D before A.
    const platform::Point3D d{-10, 0, 0};
    vtkSmartPointer<vtkPolyData> longer = SRViewMXPolydata::stripePolyDataFromPositionPoints(pointList({a, c, b, d}));
    ASSERT_NE(longer, nullptr);
    const auto longerCells = quads(longer);
    ASSERT_EQ(longerCells.size(), 3u);
    EXPECT_NEAR(longerCells[0][0].x, -10.0, 1e-5);
    EXPECT_NEAR(longerCells[2][3].x, 20.0, 1e-5);
}

TEST(CurveGeometry, StripeRefusesFewerThanTwoPoints) {
    EXPECT_EQ(SRViewMXPolydata::stripePolyDataFromPositionPoints({}), nullptr);
    EXPECT_EQ(SRViewMXPolydata::stripePolyDataFromPositionPoints(pointList({{1, 2, 3}})), nullptr);
    QVariantList oneAndText = pointList({{1, 2, 3}});
    oneAndText << QStringLiteral("not a point");
    EXPECT_EQ(SRViewMXPolydata::stripePolyDataFromPositionPoints(oneAndText), nullptr);
}

TEST(CurveGeometry, QuadStripOverPointPairs) {
    const struct {
        int points;
        int quads;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 2}, {9, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        auto points = vtkSmartPointer<vtkPoints>::New();
        for (int i = 0; i < c.points; ++i) points->InsertNextPoint(i, i % 2 ? 5.0 : 0.0, 0.5 * i);
        vtkSmartPointer<vtkPolyData> mesh = SRViewMXPolydata::quadrilaterefromPoints(points);
        ASSERT_NE(mesh, nullptr);
        const auto cells = quads(mesh);
        ASSERT_EQ(int(cells.size()), c.quads);
        // Quad q over the points 2q, 2q + 1, 2q + 3, 2q + 2; a trailing odd point belongs to none.
        for (int q = 0; q < c.quads; ++q) {
            const int ids[4] = {2 * q, 2 * q + 1, 2 * q + 3, 2 * q + 2};
            ASSERT_EQ(cells[size_t(q)].size(), 4u);
            for (int k = 0; k < 4; ++k) expectNear(cells[size_t(q)][size_t(k)], pointAt(points, ids[k]));
        }
    }
    EXPECT_EQ(SRViewMXPolydata::quadrilaterefromPoints(nullptr)->GetNumberOfCells(), 0);
    // The mesh keeps its own copy of the points.
    auto points = vtkSmartPointer<vtkPoints>::New();
    for (int i = 0; i < 4; ++i) points->InsertNextPoint(i, 0, 0);
    vtkSmartPointer<vtkPolyData> mesh = SRViewMXPolydata::quadrilaterefromPoints(points);
    points->SetPoint(0, 50, 50, 50);
    expectNear(pointAt(mesh->GetPoints(), 0), N3VectorMake(0, 0, 0));
}

TEST(CurveGeometry, OutlineBoxAroundASegment) {
    const struct {
        double p0[3], p1[3], radius;
        double bounds[6];
    } cases[] = {
        {{0, 0, 0}, {0, 0, 10}, 1.0, {-1, 1, -1, 1, 0, 10}},
        {{0, 0, 10}, {0, 0, 0}, 1.0, {-1, 1, -1, 1, 0, 10}},  // the other way round: same box
        {{0, 0, 0}, {10, 0, 0}, 1.0, {0, 10, -1, 1, -1, 1}},
        {{5, -2, 3}, {5, 6, 3}, 0.5, {4.5, 5.5, -2, 6, 2.5, 3.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p0[0] + 10 * c.p1[0]);
        vtkSmartPointer<vtkPolyData> box = mx::view3d::PlanActors::outlinePolyDataFromPoint(c.p0, c.p1, c.radius);
        ASSERT_NE(box, nullptr);
        double bounds[6];
        box->GetBounds(bounds);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(bounds[i], c.bounds[i], 1e-6) << i;
    }
}

// The tilt of a node list gives what VTK's transform gives (translate to the centre of mass,
// RotateX, RotateY, translate back, post-multiplied).
TEST(CurveGeometry, NodeTiltMatchesVtkTransform) {
    const std::vector<N3Vector> nodes = {{-20, 3, 1}, {-10, 12, 2.5}, {0, 15, 3}, {11, 11, 1}, {19, 2, -1}};
    const double pairs[][2] = {{0, 0}, {90, 0}, {0, 90}, {12.5, -7}, {-30, 45}};
    for (const auto& angles : pairs) {
        SCOPED_TRACE(angles[0]);
        double centre[3] = {0, 0, 0};
        for (const N3Vector& n : nodes) {
            centre[0] += n.x / nodes.size();
            centre[1] += n.y / nodes.size();
            centre[2] += n.z / nodes.size();
        }
        auto transform = vtkSmartPointer<vtkTransform>::New();
        transform->PostMultiply();
        transform->Translate(-centre[0], -centre[1], -centre[2]);
        transform->RotateX(angles[0]);
        transform->RotateY(angles[1]);
        transform->Translate(centre);
        std::vector<N3Vector> tilted = nodes;
        SRViewMXPolydata::rotateCurvedPathNodes(tilted, angles[0], angles[1]);
        ASSERT_EQ(tilted.size(), nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            double in[3] = {nodes[i].x, nodes[i].y, nodes[i].z}, out[3];
            transform->TransformPoint(in, out);
            expectNear(tilted[i], N3VectorMake(out[0], out[1], out[2]), 1e-9);
        }
    }
    std::vector<N3Vector> none;
    SRViewMXPolydata::rotateCurvedPathNodes(none, 10, 20);
    EXPECT_TRUE(none.empty());
}

}  // namespace curvegeometry_test
