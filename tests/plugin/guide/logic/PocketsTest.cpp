// The exact holes and pockets of a built guide (Pockets), on small fixtures: the cap a smoothed grid
// takes crosses the iso value on the wall plus the offset, and a closed mesh whose hole is a coarse
// polygon (its facets cut across the round bore, as a coarse grid's iso-surface does) is trued to the
// bore (the largest empty cylinder about the axis between the bore and twice the offset more) and
// stays closed and 2-manifold, its outer side untouched; a pocket's ball likewise.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSphereSource.h>

#include "plugin/guide/logic/Pockets.h"
#include "tests/support/plugin/HoleBore.h"
#include "tests/support/plugin/MeshChecks.h"

namespace pockets_test {

using mx::guide::Pockets;

constexpr double kPi = 3.14159265358979323846;

// A closed ring solid about z: an inner wall of `sides` flat faces with its corners on `inner`, an
// outer wall on `outer`, from z0 to z1, faces turned outwards.
vtkSmartPointer<vtkPolyData> ring(double inner, double outer, int sides, double z0, double z1) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    const auto id = [sides](int circle, int level, int k) { return vtkIdType((circle * 2 + level) * sides + (k % sides)); };
    for (const double r : {inner, outer})
        for (const double z : {z0, z1})
            for (int k = 0; k < sides; ++k)
                points->InsertNextPoint(r * std::cos(2 * kPi * k / sides), r * std::sin(2 * kPi * k / sides), z);
    const auto quad = [&polys](vtkIdType a, vtkIdType b, vtkIdType c, vtkIdType d) {
        const vtkIdType t0[3] = {a, b, c}, t1[3] = {a, c, d};
        polys->InsertNextCell(3, t0);
        polys->InsertNextCell(3, t1);
    };
    for (int k = 0; k < sides; ++k) {
        quad(id(1, 0, k), id(1, 0, k + 1), id(1, 1, k + 1), id(1, 1, k));  // outer wall, outwards
        quad(id(0, 0, k), id(0, 1, k), id(0, 1, k + 1), id(0, 0, k + 1));  // inner wall, towards the axis
        quad(id(0, 1, k), id(1, 1, k), id(1, 1, k + 1), id(0, 1, k + 1));  // top
        quad(id(0, 0, k), id(0, 0, k + 1), id(1, 0, k + 1), id(1, 0, k));  // bottom
    }
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(polys);
    return mesh;
}

TEST(Pockets, TheCappedGridCrossesTheIsoValueOnTheWallPlusTheOffset) {
    // A grid along x through a hole's axis (z) and a ball's centre: voxel centres on a line.
    const double h = 0.3, radius = 0.7875;
    const double bounds[6] = {-3.0, 3.0, -h / 2, h / 2, -h / 2, h / 2};
    const double spacing[3] = {h, h, h};
    const int n = 20;
    const float contour = 999.5f;
    for (const bool ball : {false, true}) {
        SCOPED_TRACE(ball ? "ball" : "cylinder");
        Pockets pockets;
        const double start[3] = {0, 0, -5}, end[3] = {0, 0, 5}, centre[3] = {0, 0, 0};
        if (ball)
            pockets.addBall(centre, radius);
        else
            pockets.addCylinder(start, end, radius);
        std::vector<float> grid(size_t(n), 2000.0f);
        pockets.capSmoothedGrid(0, grid.data(), bounds, spacing, contour);
        // Where the line interpolation of the grid crosses the contour on either side of the axis.
        for (const int side : {-1, 1}) {
            double crossing = 0.0;
            for (int i = 0; i + 1 < n; ++i) {
                const float a = grid[size_t(i)], b = grid[size_t(i + 1)];
                if ((a - contour) * (b - contour) >= 0) continue;
                const double xa = -3.0 + (i + 0.5) * h;
                const double x = xa + h * (contour - a) / (b - a);
                if ((x > 0) == (side > 0)) crossing = std::fabs(x);
            }
            EXPECT_NEAR(crossing, radius + Pockets::kOffset, 1e-4);
        }
        // Far from the wall the grid is as it was; inside, empty.
        EXPECT_FLOAT_EQ(grid[0], 2000.0f);
        EXPECT_FLOAT_EQ(grid[size_t(n - 1)], 2000.0f);
        EXPECT_FLOAT_EQ(grid[size_t(n / 2)], 0.0f);
    }
}

TEST(Pockets, ACoarseHoleIsTruedToItsBoreAndStaysClosed) {
    const double radius = 0.7875;
    const double start[3] = {0, 0, -5}, end[3] = {0, 0, 5};
    // Corners on the bore (facets inside it) and corners a little inside it, 8 to 40 sides.
    for (const double corners : {radius, radius - 0.02})
        for (const int sides : {8, 13, 40}) {
            SCOPED_TRACE(testing::Message() << sides << " sides, corners at " << corners);
            vtkSmartPointer<vtkPolyData> mesh = ring(corners, 3.0, sides, -1.0, 1.0);
            const mxtest::HoleBore before = mxtest::measureHole(mesh, start, end, radius);
            EXPECT_LT(before.diameter, 2 * radius);
            Pockets pockets;
            pockets.addCylinder(start, end, radius);
            const Pockets::Trued trued = pockets.trueWalls(mesh);
            EXPECT_EQ(trued.stillInside, 0u);
            EXPECT_GT(trued.moved, 0u);
            const mxtest::HoleBore after = mxtest::measureHole(mesh, start, end, radius);
            // Vertices on the offset, facets between half of it and it.
            EXPECT_GE(after.diameter, 2 * (radius + Pockets::kOffset / 2) - 1e-9);
            EXPECT_LE(after.diameter, 2 * (radius + Pockets::kOffset) + 1e-9);
            EXPECT_EQ(mxtest::boundaryEdgeCount(mesh), 0);
            EXPECT_EQ(mxtest::nonManifoldEdges(mesh), 0);
            EXPECT_EQ(mxtest::shells(mesh), 1);
            // The outer wall is where it was.
            double b[6];
            mesh->GetBounds(b);
            EXPECT_NEAR(b[1], 3.0, 1e-6);
            EXPECT_NEAR(b[5], 1.0, 1e-6);
        }
}

// Guide material across the bore (a wall deeper inside than any facet reaches) is no facet to make
// good: it is left where it is and counted, and the mesh stays as it was there.
TEST(Pockets, MaterialDeepInsideIsCountedNotMoved) {
    const double radius = 0.7875;
    const double start[3] = {0, 0, -5}, end[3] = {0, 0, 5};
    vtkSmartPointer<vtkPolyData> mesh = ring(radius - Pockets::kDeepest - 0.05, 3.0, 16, -1.0, 1.0);
    Pockets pockets;
    pockets.addCylinder(start, end, radius);
    const vtkIdType points = mesh->GetNumberOfPoints();
    const Pockets::Trued trued = pockets.trueWalls(mesh);
    EXPECT_EQ(trued.moved, 0u);
    EXPECT_EQ(trued.added, 0u);
    EXPECT_GT(trued.stillInside, 0u);
    EXPECT_EQ(mesh->GetNumberOfPoints(), points);
    // Just within reach of the wall, it is made good.
    vtkSmartPointer<vtkPolyData> near = ring(radius - Pockets::kDeepest + 0.05, 3.0, 16, -1.0, 1.0);
    const Pockets::Trued made = pockets.trueWalls(near);
    EXPECT_EQ(made.stillInside, 0u);
    EXPECT_GE(mxtest::measureHole(near, start, end, radius).diameter, 2 * radius);
}

// Guide material lying across a hole's axis beyond its end (a guide that runs on over the implant's
// apex, or past the hole's mouth): outside the hole, so nothing is moved, split or counted, whether
// the axis is upright or leans (the hole's box then reaches further beyond its end), and the
// material's surface stays where it is. The wall of the hole's axis prolonged beyond its end is no
// wall: refined towards it, the material's facets were split round after round, four for one.
TEST(Pockets, MaterialBeyondAHolesEndIsLeftAsItIs) {
    const double radius = 1.1;
    for (const double lean : {0.0, 20.0, 40.0})
        for (const double gap : {1.2 * Pockets::kOffset, 0.02, 0.3}) {
            SCOPED_TRACE(testing::Message() << "lean " << lean << ", " << gap << " mm beyond the end");
            // The hole's axis ends at the origin, leaning in the xz plane; a slab across the axis
            // beyond its end, its face towards the hole `gap` from the end's plane along the axis.
            const double a = lean * kPi / 180.0;
            const double axis[3] = {std::sin(a), 0.0, std::cos(a)};
            const double start[3] = {-10 * axis[0], 0.0, -10 * axis[2]}, end[3] = {0, 0, 0};
            vtkSmartPointer<vtkPolyData> slab = mxtest::heightField(-3, 3, -3, 3, 0.1, [&](double x, double) {
                // The plane through gap * axis across the axis.
                return (gap - x * axis[0]) / axis[2];
            });
            std::vector<std::array<double, 3>> before(size_t(slab->GetNumberOfPoints()));
            for (vtkIdType i = 0; i < slab->GetNumberOfPoints(); ++i) slab->GetPoint(i, before[size_t(i)].data());
            const vtkIdType cells = slab->GetNumberOfCells();
            Pockets pockets;
            pockets.addCylinder(start, end, radius);
            const Pockets::Trued trued = pockets.trueWalls(slab);
            EXPECT_EQ(trued.moved, 0u);
            EXPECT_EQ(trued.added, 0u);
            EXPECT_EQ(trued.stillInside, 0u);
            ASSERT_EQ(slab->GetNumberOfCells(), cells);
            for (vtkIdType i = 0; i < slab->GetNumberOfPoints(); ++i) {
                double p[3];
                slab->GetPoint(i, p);
                ASSERT_EQ(p[2], before[size_t(i)][2]);
            }
        }
}

// A cancel request stops the truing at its next poll (every few thousand vertices or triangles and
// between the rounds), asked no more once it answers yes.
TEST(Pockets, ACancelStopsTheTruingAtItsNextPoll) {
    const double radius = 0.7875;
    const double start[3] = {0, 0, -5}, end[3] = {0, 0, 5};
    Pockets pockets;
    pockets.addCylinder(start, end, radius);
    // Over three polls' worth of vertices, the bore's facets across the wall.
    vtkSmartPointer<vtkPolyData> mesh = ring(radius, 3.0, 12000, -1.0, 1.0);
    ASSERT_GT(size_t(mesh->GetNumberOfPoints()), 2 * Pockets::kPollInterval);
    int asked = 0;
    const Pockets::Trued whole = pockets.trueWalls(ring(radius, 3.0, 12000, -1.0, 1.0), 8, [&asked] {
        ++asked;
        return false;
    });
    EXPECT_FALSE(whole.cancelled);
    EXPECT_GT(asked, 3);
    for (const int answerAt : {1, 2, 4}) {
        SCOPED_TRACE(answerAt);
        asked = 0;
        const Pockets::Trued stopped =
            pockets.trueWalls(ring(radius, 3.0, 12000, -1.0, 1.0), 8, [&asked, answerAt] { return ++asked >= answerAt; });
        EXPECT_TRUE(stopped.cancelled);
        EXPECT_EQ(asked, answerAt) << "nothing is asked once the answer is yes";
    }
}

TEST(Pockets, OnlyASpheresMeshIsABall) {
    vtkNew<vtkSphereSource> sphere;
    sphere->SetCenter(1, 2, 3);
    sphere->SetRadius(2.625);
    sphere->SetThetaResolution(24);
    sphere->SetPhiResolution(24);
    sphere->Update();
    double centre[3], radius = 0;
    ASSERT_TRUE(Pockets::ballOf(sphere->GetOutput(), centre, radius));
    EXPECT_NEAR(centre[0], 1, 1e-6);
    EXPECT_NEAR(centre[1], 2, 1e-6);
    EXPECT_NEAR(centre[2], 3, 1e-6);
    EXPECT_NEAR(radius, 2.625, 1e-6);
    // A ring is no ball, nor a sphere stretched by a hundredth along one axis.
    EXPECT_FALSE(Pockets::ballOf(ring(1.0, 3.0, 12, -1, 1), centre, radius));
    vtkNew<vtkPolyData> stretched;
    stretched->DeepCopy(sphere->GetOutput());
    for (vtkIdType i = 0; i < stretched->GetNumberOfPoints(); ++i) {
        double p[3];
        stretched->GetPoint(i, p);
        stretched->GetPoints()->SetPoint(i, p[0], p[1], 3 + 1.01 * (p[2] - 3));
    }
    EXPECT_FALSE(Pockets::ballOf(stretched, centre, radius));
}

// A hole's signed distance and its direction: across the axis beside the wall, along it beyond an
// end, and towards the rim beyond both; a ball's from its centre.
TEST(Pockets, DistancesAndTheirDirections) {
    Pockets pockets;
    const double start[3] = {0, 0, 0}, end[3] = {0, 0, 4}, centre[3] = {10, 0, 0};
    pockets.addCylinder(start, end, 1.0);
    pockets.addBall(centre, 2.0);
    struct Case {
        size_t shape;
        double p[3];
        double distance;
        double direction[3];
    };
    const double r = std::sqrt(0.5);
    const Case cases[] = {
        {0, {0.5, 0, 2}, -0.5, {1, 0, 0}},   {0, {0, 3, 2}, 2.0, {0, 1, 0}},    {0, {0, 0.2, 5}, 1.0, {0, 0, 1}},
        {0, {0.2, 0, -0.5}, 0.5, {0, 0, -1}}, {0, {0, 0.5, 3.8}, -0.2, {0, 0, 1}}, {0, {2, 0, 5}, std::sqrt(2.0), {r, 0, r}},
        {1, {10, 0, 3}, 1.0, {0, 0, 1}},     {1, {9, 0, 0}, -1.0, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << " at " << c.p[0] << " " << c.p[1] << " " << c.p[2]);
        double gradient[3];
        EXPECT_NEAR(pockets.distance(c.shape, c.p, gradient), c.distance, 1e-12);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(gradient[i], c.direction[i], 1e-12);
    }
}

}  // namespace pockets_test
