// The arch limited to the guide's thickness from the surface it follows: on flat, tilted and
// stepped surfaces (a crown's rim, both sides of it), every voxel of a solid slab holds what the
// true distance of its centre allows (a ramp across the thickness), nothing farther keeps solid,
// nothing nearer is lost; an empty voxel stays empty, a surface outside the grid changes nothing,
// a cancel stops it. Kept over a scan that stops on a slope (its edge across the grid's axes or
// along them) or has a hole: seen along z, each column holds what its distance in plan from the
// scan's edge allows (a ramp across the margin inside it), nothing beyond the edge keeps solid.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkTransform.h>

#include "plugin/guide/logic/ArchReach.h"
#include "plugin/volume/MXVoxelGrid.h"
#include "tests/support/plugin/BoxMeshes.h"
#include "tests/support/plugin/MeshChecks.h"

namespace archreach_test {

using mx::GridGeometry;
using mx::guide::ArchReach;

using mxtest::heightField;

// A crown's rim: a flat top at z 0 for x below 0 and a wall down x = 0, as one open surface.
vtkSmartPointer<vtkPolyData> step() { return mxtest::rimSurface(8, -8, 8, 0.25); }

// The distance from p to a surface and its nearest point, worked out from the surface's shape.
using Distance = std::function<double(const double p[3], double foot[3])>;

// The plane z = a x + b y.
Distance toPlane(double a, double b) {
    return [a, b](const double p[3], double foot[3]) {
        const double n[3] = {-a, -b, 1.0}, length = std::sqrt(a * a + b * b + 1.0);
        const double s = (p[2] - a * p[0] - b * p[1]) / length;
        for (int k = 0; k < 3; ++k) foot[k] = p[k] - s * n[k] / length;
        return std::abs(s);
    };
}

// The rim: the top z = 0 (x up to 0) and the wall x = 0 (z up to 0).
double toRim(const double p[3], double foot[3]) {
    const double x = std::min(p[0], 0.0), z = std::min(p[2], 0.0);
    const double top = std::hypot(p[0] - x, p[2]), wall = std::hypot(p[0], p[2] - z);
    foot[1] = p[1];
    if (top <= wall) foot[0] = x, foot[2] = 0;
    else foot[0] = 0, foot[2] = z;
    return std::min(top, wall);
}

struct Case {
    const char* name;
    vtkSmartPointer<vtkPolyData> surface;
    Distance distance;
    double reach;
};

TEST(ArchReach, EveryVoxelHoldsWhatItsDistanceAllows) {
    const double spacing[3] = {0.3, 0.3, 0.3};
    const double bounds[6] = {-6, 6, -6, 6, -7, 7};
    const GridGeometry g(bounds, spacing);
    const Case cases[] = {
        {"flat", heightField(-12, 12, -12, 12, 0.3, [](double, double) { return 0.0; }), toPlane(0, 0), 2.0},
        {"tilted", heightField(-12, 12, -12, 12, 0.35, [](double x, double y) { return 0.3 * x + 0.1 * y; }), toPlane(0.3, 0.1), 3.0},
        {"rim", step(), toRim, 2.0},
        {"thin", heightField(-12, 12, -12, 12, 0.3, [](double x, double) { return 0.2 * x; }), toPlane(0.2, 0), 1.0},
        {"thick", heightField(-12, 12, -12, 12, 0.3, [](double x, double) { return -0.15 * x; }), toPlane(-0.15, 0), 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double ramp = 0.3;
        std::vector<float> grid(size_t(g.voxelCount()), 2000.0f);
        // A hole in the slab stays a hole.
        const int64_t hollow = g.index(g.dim(0) / 2, g.dim(1) / 2, g.dim(2) / 2 + 2);
        grid[size_t(hollow)] = 0.0f;
        ASSERT_TRUE(ArchReach::limit(grid.data(), bounds, spacing, c.surface, c.reach, ramp));
        int partial = 0, cleared = 0, kept = 0;
        for (int k = 0; k < g.dim(2); ++k)
            for (int j = 0; j < g.dim(1); ++j)
                for (int i = 0; i < g.dim(0); ++i) {
                    const int64_t index = g.index(i, j, k);
                    double p[3] = {g.centre(0, i), g.centre(1, j), g.centre(2, k)};
                    double foot[3];
                    const double d = c.distance(p, foot);
                    // Judged where the nearest point of the surface lies within the grid: the
                    // surface beyond it is not the grid's to see.
                    bool within = true;
                    for (int a = 0; a < 3; ++a) within = within && foot[a] > bounds[2 * a] + 0.5 && foot[a] < bounds[2 * a + 1] - 0.5;
                    if (!within && index != hollow) continue;
                    const float expected = index == hollow ? 0.0f : std::min(2000.0f, ArchReach::capFor(d, c.reach, ramp));
                    ASSERT_NEAR(grid[size_t(index)], expected, 2.0) << "at " << p[0] << " " << p[1] << " " << p[2] << ", " << d << " mm";
                    if (expected == 0.0f) ++cleared;
                    else if (expected == 2000.0f) ++kept;
                    else ++partial;
                }
        // The grid holds every kind: solid within reach, a ramp across it, nothing beyond.
        EXPECT_GT(kept, 1000);
        EXPECT_GT(partial, 500);
        EXPECT_GT(cleared, 1000);
    }
}

TEST(ArchReach, TheRampCrossesTheIsoValueAtTheReach) {
    EXPECT_FLOAT_EQ(ArchReach::capFor(2.0, 2.0, 0.3), 1000.0f);
    EXPECT_FLOAT_EQ(ArchReach::capFor(1.7, 2.0, 0.3), 2000.0f);
    EXPECT_NEAR(ArchReach::capFor(2.3, 2.0, 0.3), 0.0f, 1e-3);
    EXPECT_FLOAT_EQ(ArchReach::capFor(2.15, 2.0, 0.3), 500.0f);
    EXPECT_FLOAT_EQ(ArchReach::capFor(0.0, 2.0, 0.3), 2000.0f);
    EXPECT_FLOAT_EQ(ArchReach::capFor(9.0, 2.0, 0.3), 0.0f);
}

TEST(ArchReach, LeavesTheGridWithoutTheSurfaceWithinItOrWhenCancelled) {
    const double spacing[3] = {0.3, 0.3, 0.3};
    const double bounds[6] = {-3, 3, -3, 3, -3, 3};
    const GridGeometry g(bounds, spacing);
    // The surface lies beside the grid.
    vtkSmartPointer<vtkPolyData> beside = heightField(10, 20, -5, 5, 0.5, [](double, double) { return 0.0; });
    std::vector<float> grid(size_t(g.voxelCount()), 2000.0f);
    EXPECT_TRUE(ArchReach::limit(grid.data(), bounds, spacing, beside, 1.0, 0.3));
    EXPECT_EQ(std::count(grid.begin(), grid.end(), 2000.0f), g.voxelCount());
    // Cancelled before it measures anything.
    vtkSmartPointer<vtkPolyData> through = heightField(-5, 5, -5, 5, 0.3, [](double, double) { return 0.0; });
    EXPECT_FALSE(ArchReach::limit(grid.data(), bounds, spacing, through, 1.0, 0.3, [] { return true; }));
    EXPECT_EQ(std::count(grid.begin(), grid.end(), 2000.0f), g.voxelCount());
}

struct EdgeCase {
    const char* name;
    double turn;  // the scan turned about z by this much (degrees)
    double margin;
};

TEST(ArchReach, KeptOverTheScanEachColumnHoldsWhatItsDistanceFromTheEdgeAllows) {
    const double spacing[3] = {0.3, 0.3, 0.3};
    const double bounds[6] = {-6, 6, -6, 6, -3, 3};
    const GridGeometry g(bounds, spacing);
    const double edge = 1.15, ramp = 0.3;
    // A slope (a palate's) scanned up to x = 1.15, between two voxel centres.
    const vtkSmartPointer<vtkPolyData> slope =
        heightField(-11.85, edge, -12, 12, 0.25, [](double x, double) { return 0.6 * x; });
    const EdgeCase cases[] = {{"along y", 0.0, 0.2}, {"turned by 30 degrees", 30.0, 0.2}, {"no margin", 0.0, 0.0}};
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        vtkNew<vtkTransform> turn;
        turn->RotateZ(c.turn);
        const vtkSmartPointer<vtkPolyData> scan = mxtest::moved(slope, turn);
        std::vector<float> grid(size_t(g.voxelCount()), 2000.0f);
        // An empty voxel stays empty.
        const int64_t hollow = g.index(2, 3, 4);
        grid[size_t(hollow)] = 0.0f;
        ASSERT_TRUE(ArchReach::keepOverSurface(grid.data(), bounds, spacing, scan, c.margin, ramp));
        EXPECT_EQ(grid[size_t(hollow)], 0.0f);
        const double a = c.turn * 3.14159265358979323846 / 180.0;
        int ramped = 0;
        for (int k = 0; k < g.dim(2); ++k)
            for (int j = 0; j < g.dim(1); ++j)
                for (int i = 0; i < g.dim(0); ++i) {
                    const int64_t index = g.index(i, j, k);
                    if (index == hollow) continue;
                    const double x = g.centre(0, i), y = g.centre(1, j);
                    // Inside the edge (positive) in the scan's own frame.
                    const double d = edge - (x * std::cos(a) + y * std::sin(a));
                    const float v = grid[size_t(index)];
                    SCOPED_TRACE(testing::Message() << "column at " << x << " " << y << ", " << d << " mm inside");
                    if (d >= c.margin + ramp + 0.1) {
                        ASSERT_EQ(v, 2000.0f);
                    } else if (d <= c.margin - ramp - 0.1) {
                        ASSERT_EQ(v, 0.0f);
                    } else {
                        ++ramped;
                        ASSERT_NEAR(v, std::clamp(1000.0 + 1000.0 * (d - c.margin) / ramp, 0.0, 2000.0), 200.0);
                    }
                }
        EXPECT_GT(ramped, 0);
    }
}

TEST(ArchReach, KeptOverTheScanAHoleInItIsAHoleInTheSolid) {
    const double spacing[3] = {0.3, 0.3, 0.3};
    const double bounds[6] = {-6, 6, -6, 6, -3, 3};
    const GridGeometry g(bounds, spacing);
    // A flat scan with a round hole of 2 mm about (0.4, -0.7): its triangles whose corners all lie
    // outside the circle.
    const vtkSmartPointer<vtkPolyData> full = heightField(-12, 12, -12, 12, 0.2, [](double, double) { return 0.0; });
    auto scan = vtkSmartPointer<vtkPolyData>::New();
    scan->SetPoints(full->GetPoints());
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    const vtkIdType* ids = nullptr;
    vtkIdType n = 0;
    vtkCellArray* cells = full->GetPolys();
    const double cx = 0.4, cy = -0.7, radius = 2.0;
    for (cells->InitTraversal(); cells->GetNextCell(n, ids);) {
        bool out = true;
        for (vtkIdType k = 0; k < n; ++k) {
            const double* p = full->GetPoint(ids[k]);
            out = out && std::hypot(p[0] - cx, p[1] - cy) >= radius;
        }
        if (out) polys->InsertNextCell(n, ids);
    }
    scan->SetPolys(polys);
    std::vector<float> grid(size_t(g.voxelCount()), 2000.0f);
    ASSERT_TRUE(ArchReach::keepOverSurface(grid.data(), bounds, spacing, scan, 0.2, 0.3));
    for (int j = 0; j < g.dim(1); ++j)
        for (int i = 0; i < g.dim(0); ++i) {
            // The hole's edge runs along the triangles kept, within a cell's diagonal of the circle.
            const double r = std::hypot(g.centre(0, i) - cx, g.centre(1, j) - cy);
            for (int k = 0; k < g.dim(2); ++k) {
                const float v = grid[size_t(g.index(i, j, k))];
                SCOPED_TRACE(testing::Message() << "column " << r << " mm from the hole's centre");
                if (r >= radius + 0.3 + 0.2 + 0.3 + 0.1) {
                    ASSERT_EQ(v, 2000.0f);
                }
                if (r <= radius + 0.2 - 0.3 - 0.1) {
                    ASSERT_EQ(v, 0.0f);
                }
            }
        }
    // A surface without triangles changes nothing, nor does a closed one (a model closed under
    // its base: seen to its walls, nothing beside them is beyond what was scanned), its faces'
    // points merged or each face with points of its own.
    vtkNew<vtkPolyData> none;
    none->SetPoints(full->GetPoints());
    const vtkSmartPointer<vtkPolyData> closed = mxtest::boxMesh(-2, 2, -3, 1, -1, 1);
    const vtkSmartPointer<vtkPolyData> dense = mxtest::denseBoxMesh(-2, 2, -3, 1, -1, 1);
    // Each face with corners of its own (the faces share no point).
    const double faces[6] = {-2, 2, -3, 1, -1, 1};
    const vtkSmartPointer<vtkPolyData> unmerged = mxtest::boundsMesh(faces);
    for (vtkPolyData* surface : {static_cast<vtkPolyData*>(none), closed.Get(), dense.Get(), unmerged.Get()}) {
        std::vector<float> untouched(size_t(g.voxelCount()), 2000.0f);
        ASSERT_TRUE(ArchReach::keepOverSurface(untouched.data(), bounds, spacing, surface, 0.2, 0.3));
        EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](float v) { return v == 2000.0f; }));
    }
}

// The box x -3..3, y -3..2, z -1..1 (faces sampled every 0.4 mm) without the triangles `gone`
// picks by their corners.
vtkSmartPointer<vtkPolyData> boxWithout(const std::function<bool(const double* a, const double* b, const double* c)>& gone) {
    const vtkSmartPointer<vtkPolyData> box = mxtest::denseBoxMesh(-3, 3, -3, 2, -1, 1);
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    const vtkIdType* ids = nullptr;
    vtkIdType n = 0;
    vtkCellArray* cells = box->GetPolys();
    for (cells->InitTraversal(); cells->GetNextCell(n, ids);) {
        double a[3], b[3], c[3];
        box->GetPoint(ids[0], a);
        box->GetPoint(ids[1], b);
        box->GetPoint(ids[2], c);
        if (n != 3 || !gone(a, b, c)) polys->InsertNextCell(n, ids);
    }
    auto out = vtkSmartPointer<vtkPolyData>::New();
    out->SetPoints(box->GetPoints());
    out->SetPolys(polys);
    return out;
}

// The plan distance from (x, y) to the box's outline, positive outside it.
double outsideTheBox(double x, double y) {
    const double dx = std::max(-3.0 - x, x - 3.0), dy = std::max(-3.0 - y, y - 2.0);
    if (dx <= 0 && dy <= 0) return std::max(dx, dy);
    return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
}

// Models open in one place are cut only near their open edge itself, never beside a closed wall
// away from it: seen along z, the open edge lies beyond what was scanned only where it ends the
// surface in plan.
// - open in its top only (the top face gone, as a maxilla's scan cut above the gum): its walls run
//   up to the open rim and its bottom covers the plan: nothing is cut;
// - open in one wall (one triangle of its front wall gone): nothing is cut 4 mm and more from the
//   hole;
// - open in its bottom (a mandible's scan cut under the gum) with a round hole in its top: the hole
//   is a hole in the solid (a margin and a ramp inside its edge), and nothing is cut beside the
//   walls or over the top away from the hole.
TEST(ArchReach, KeptOverTheScanOnlyNearItsOpenEdge) {
    const double spacing[3] = {0.3, 0.3, 0.3};
    const double bounds[6] = {-6, 6, -6, 6, -3, 3};
    const double margin = 0.2, ramp = 0.3;
    const GridGeometry g(bounds, spacing);
    auto top = [](const double* a, const double* b, const double* c) { return a[2] == 1.0 && b[2] == 1.0 && c[2] == 1.0; };
    auto bottom = [](const double* a, const double* b, const double* c) { return a[2] == -1.0 && b[2] == -1.0 && c[2] == -1.0; };
    // The front wall's triangle nearest to (0.3, -3, 0.2).
    const vtkSmartPointer<vtkPolyData> box = mxtest::denseBoxMesh(-3, 3, -3, 2, -1, 1);
    double hole[3] = {0, 0, 0}, nearest = 1e9;
    {
        const vtkIdType* ids = nullptr;
        vtkIdType n = 0;
        vtkCellArray* cells = box->GetPolys();
        for (cells->InitTraversal(); cells->GetNextCell(n, ids);) {
            double centre[3] = {0, 0, 0};
            bool front = true;
            for (vtkIdType k = 0; k < n; ++k) {
                double p[3];
                box->GetPoint(ids[k], p);
                front = front && p[1] == -3.0;
                for (int a = 0; a < 3; ++a) centre[a] += p[a] / double(n);
            }
            const double d = std::hypot(centre[0] - 0.3, centre[2] - 0.2);
            if (front && d < nearest) {
                nearest = d;
                for (int a = 0; a < 3; ++a) hole[a] = centre[a];
            }
        }
    }
    const double cx = 0.2, cy = -0.4, radius = 1.2;
    auto inRound = [&](const double* p) { return std::hypot(p[0] - cx, p[1] - cy) < radius; };
    const struct {
        const char* name;
        vtkSmartPointer<vtkPolyData> surface;
        // What a column at (x, y) must hold: 2000 (kept), 0 (cut) or -1 (not judged).
        std::function<float(double x, double y)> expected;
    } cases[] = {
        {"open in its top only", boxWithout(top), [](double, double) { return 2000.0f; }},
        {"open in one wall", boxWithout([&](const double* a, const double* b, const double* c) {
             return std::hypot((a[0] + b[0] + c[0]) / 3 - hole[0], (a[2] + b[2] + c[2]) / 3 - hole[2]) < 1e-9 && a[1] == -3.0 && b[1] == -3.0 &&
                    c[1] == -3.0;
         }),
         [&](double x, double y) { return std::hypot(x - hole[0], y - hole[1]) >= 4.0 ? 2000.0f : -1.0f; }},
        {"open in its bottom, a round hole in its top", boxWithout([&](const double* a, const double* b, const double* c) {
             return bottom(a, b, c) || (top(a, b, c) && inRound(a) && inRound(b) && inRound(c));
         }),
         [&](double x, double y) {
             // The hole's edge runs along the triangles kept: within a triangle's diagonal inside
             // the circle.
             const double r = std::hypot(x - cx, y - cy);
             if (r <= radius - 0.4 * std::sqrt(2.0) - margin - ramp - 0.1) return 0.0f;
             if (r >= radius + margin + ramp + 0.1 || outsideTheBox(x, y) > 0.0) return 2000.0f;
             return -1.0f;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> grid(size_t(g.voxelCount()), 2000.0f);
        ASSERT_TRUE(ArchReach::keepOverSurface(grid.data(), bounds, spacing, c.surface, margin, ramp));
        int cut = 0, wrong = 0;
        testing::Message first;
        for (int j = 0; j < g.dim(1); ++j)
            for (int i = 0; i < g.dim(0); ++i) {
                const double x = g.centre(0, i), y = g.centre(1, j);
                const float want = c.expected(x, y);
                for (int k = 0; k < g.dim(2); ++k) {
                    const float v = grid[size_t(g.index(i, j, k))];
                    cut += v < 2000.0f;
                    if (want < 0.0f || v == want) continue;
                    if (wrong++ == 0)
                        first << "the first at " << x << " " << y << " (" << outsideTheBox(x, y) << " mm outside the box): " << v << " for " << want;
                }
            }
        EXPECT_EQ(wrong, 0) << first;
        if (std::string(c.name).find("round hole") != std::string::npos) {
            EXPECT_GT(cut, 0);
        }
    }
}

}  // namespace archreach_test
