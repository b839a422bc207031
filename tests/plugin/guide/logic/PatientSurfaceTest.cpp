// The patient surface prepared for the volumetric builds: the open border pulled along z to the
// mesh's lowest or highest level (checked against a pairwise search of every border point against
// every mesh point); the guide build's form of it, which keeps the scan where it is and closes its
// border with a wall along z (the scan's edge inside the solid it closes, even where it ends on a
// slope); and the mesh clipped to the hexahedron that flares from the guide's footprint towards the
// mesh's far end.
#include <gtest/gtest.h>

#include <vtkCell.h>
#include <vtkCellArray.h>
#include <vtkCellType.h>
#include <vtkDoubleArray.h>
#include <vtkFeatureEdges.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPlanes.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkSphereSource.h>

#include <array>
#include <map>
#include <optional>
#include <utility>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/Log.h"
#include "plugin/guide/logic/ClipPlanes.h"
#include "plugin/guide/logic/PatientSurface.h"
#include "plugin/volume/MXVolumeContext.h"
#include "plugin/volume/MXVolumeRasterise.h"
#include "plugin/volume/MXVoxelGrid.h"
#include "tests/support/plugin/MeshChecks.h"

namespace patientsurface_test {

using mx::guide::ClipPlanes;
using mx::guide::PatientSurface;
using Point = std::array<double, 3>;

vtkSmartPointer<vtkPolyData> meshOf(const std::vector<Point>& points, const std::vector<std::array<vtkIdType, 3>>& triangles) {
    auto vtkPts = vtkSmartPointer<vtkPoints>::New();
    vtkPts->SetDataTypeToDouble();
    for (const Point& p : points) vtkPts->InsertNextPoint(p.data());
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    for (const auto& t : triangles) polys->InsertNextCell(3, t.data());
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(vtkPts);
    mesh->SetPolys(polys);
    return mesh;
}

constexpr int kRing = 8;

// An open cup: a bottom centre, then rings of kRing points at the given heights (radius 4); the
// first ring closes on the centre, the last ring is the open rim. `centreZ` is the bottom's height.
vtkSmartPointer<vtkPolyData> cup(double centreZ, const std::vector<double>& ringZ) {
    std::vector<Point> points{{0, 0, centreZ}};
    std::vector<std::array<vtkIdType, 3>> triangles;
    for (double z : ringZ)
        for (int k = 0; k < kRing; ++k) {
            const double a = 2.0 * M_PI * k / kRing;
            points.push_back({4.0 * std::cos(a), 4.0 * std::sin(a), z});
        }
    for (int k = 0; k < kRing; ++k) triangles.push_back({0, 1 + k, 1 + (k + 1) % kRing});
    for (size_t r = 0; r + 1 < ringZ.size(); ++r)
        for (int k = 0; k < kRing; ++k) {
            const vtkIdType a = 1 + vtkIdType(r) * kRing + k, b = 1 + vtkIdType(r) * kRing + (k + 1) % kRing;
            triangles.push_back({a, b, b + kRing});
            triangles.push_back({a, b + kRing, a + kRing});
        }
    return meshOf(points, triangles);
}

// The cup open at the top: bottom z = 0, rings at 0, 2.5 and the rim at 5 (ids of the rim: the last
// kRing points).
vtkSmartPointer<vtkPolyData> cupOpenUp() { return cup(0.0, {0.0, 2.5, 5.0}); }
// Upside down: the bottom at z = 5, the rim at z = 0.
vtkSmartPointer<vtkPolyData> cupOpenDown() { return cup(5.0, {5.0, 2.5, 0.0}); }

// A vertical strip between z = 0 and z = 5 whose top and bottom edges are both border: pulled down,
// the top points land exactly on the bottom ones.
vtkSmartPointer<vtkPolyData> wallStrip() {
    std::vector<Point> points;
    std::vector<std::array<vtkIdType, 3>> triangles;
    for (int i = 0; i < 5; ++i) {
        points.push_back({double(i), 0, 0});
        points.push_back({double(i), 0, 5});
    }
    for (vtkIdType i = 0; i + 1 < 5; ++i) {
        triangles.push_back({2 * i, 2 * i + 2, 2 * i + 3});
        triangles.push_back({2 * i, 2 * i + 3, 2 * i + 1});
    }
    return meshOf(points, triangles);
}

// The same mesh with extra points that belong to no cell.
vtkSmartPointer<vtkPolyData> withLoosePoints(vtkPolyData* mesh, const std::vector<Point>& extra) {
    auto copy = vtkSmartPointer<vtkPolyData>::New();
    copy->DeepCopy(mesh);
    for (const Point& p : extra) copy->GetPoints()->InsertNextPoint(p.data());
    return copy;
}

std::vector<Point> pointsOf(vtkPolyData* mesh) {
    std::vector<Point> out;
    if (!mesh->GetPoints()) return out;
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
        Point p;
        mesh->GetPoint(i, p.data());
        out.push_back(p);
    }
    return out;
}

std::vector<std::vector<vtkIdType>> polysOf(vtkPolyData* mesh) {
    std::vector<std::vector<vtkIdType>> out;
    auto ids = vtkSmartPointer<vtkIdList>::New();
    mesh->GetPolys()->InitTraversal();
    while (mesh->GetPolys()->GetNextCell(ids)) {
        out.emplace_back();
        for (vtkIdType i = 0; i < ids->GetNumberOfIds(); ++i) out.back().push_back(ids->GetId(i));
    }
    return out;
}

// The reference search: every border point against every mesh point, exact comparisons, in order.
std::vector<Point> pairwiseReference(vtkPolyData* mesh, bool reverse) {
    std::vector<Point> points = pointsOf(mesh);
    auto edges = vtkSmartPointer<vtkFeatureEdges>::New();
    edges->SetInputData(mesh);
    edges->BoundaryEdgesOn();
    edges->FeatureEdgesOff();
    edges->NonManifoldEdgesOff();
    edges->ManifoldEdgesOff();
    edges->ColoringOff();
    edges->Update();
    double bounds[6];
    mesh->GetBounds(bounds);
    const double target = reverse ? bounds[5] : bounds[4];
    const std::vector<Point> border = pointsOf(edges->GetOutput());
    for (const Point& b : border)
        for (Point& p : points)
            if (p[0] == b[0] && p[1] == b[1] && p[2] == b[2]) p[2] = target;
    return points;
}

// Exact equality that also matches NaN with NaN (a NaN coordinate is carried over unchanged).
bool same(const std::vector<Point>& a, const std::vector<Point>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            const double u = a[i][c], v = b[i][c];
            if (!(u == v || (std::isnan(u) && std::isnan(v)))) return false;
            if (u == 0.0 && std::signbit(u) != std::signbit(v)) return false;
        }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Extended boundaries

struct CupCase {
    const char* name;
    bool openUp;
    bool reverse;
    double rimZ;  // where the rim ends up
};

TEST(PatientSurfaceExtendedBoundaries, RimGoesToTheExtremeOfTheMeshAndNothingElseMoves) {
    const CupCase cases[] = {
        {"open up, down to zmin", true, false, 0.0},
        {"open up, reverse: rim already at zmax", true, true, 5.0},
        {"open down, rim already at zmin", false, false, 0.0},
        {"open down, reverse: up to zmax", false, true, 5.0},
    };
    for (const CupCase& c : cases) {
        SCOPED_TRACE(c.name);
        vtkSmartPointer<vtkPolyData> input = c.openUp ? cupOpenUp() : cupOpenDown();
        const std::vector<Point> before = pointsOf(input);
        vtkSmartPointer<vtkPolyData> out = PatientSurface::polydataWithExtendedBoundariesFromPolydata(input, c.reverse);
        ASSERT_TRUE(out);
        EXPECT_NE(out.Get(), input.Get());
        EXPECT_TRUE(same(pointsOf(input), before)) << "the input is left as it was";
        EXPECT_EQ(polysOf(out), polysOf(input)) << "connectivity kept";
        const std::vector<Point> after = pointsOf(out);
        ASSERT_EQ(after.size(), before.size());
        const size_t rimStart = before.size() - kRing;
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i][0], before[i][0]) << i;
            EXPECT_EQ(after[i][1], before[i][1]) << i;
            EXPECT_EQ(after[i][2], i >= rimStart ? c.rimZ : before[i][2]) << i;
        }
    }
}

TEST(PatientSurfaceExtendedBoundaries, MatchesThePairwiseSearch) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    vtkSmartPointer<vtkPolyData> wavy = mxtest::wavySurface(2.0);
    Point wavyCorner;
    wavy->GetPoint(0, wavyCorner.data());
    Point wavyInner;
    wavy->GetPoint(21 * 3 + 4, wavyInner.data());  // away from the border
    const double rimX = 4.0;                        // rim point 0 of the cup lies at (4, 0, 5)
    struct Case {
        const char* name;
        vtkSmartPointer<vtkPolyData> mesh;
    };
    const Case cases[] = {
        {"cup", cupOpenUp()},
        {"wall strip: moved points land on border points", wallStrip()},
        {"wavy height field", wavy},
        {"loose duplicates of border points, -0 for +0, NaN, inner point",
         withLoosePoints(cupOpenUp(), {{rimX, 0.0, 5.0}, {rimX, -0.0, 5.0}, {rimX, 0.0, nan}, {0.0, 0.0, 2.5}})},
        {"wavy with a loose copy of a corner and of an inner point", withLoosePoints(wavy, {wavyCorner, wavyInner})},
    };
    for (const Case& c : cases) {
        for (bool reverse : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reverse ? " reverse" : ""));
            vtkSmartPointer<vtkPolyData> out = PatientSurface::polydataWithExtendedBoundariesFromPolydata(c.mesh, reverse);
            ASSERT_TRUE(out);
            const std::vector<Point> expected = pairwiseReference(c.mesh, reverse);
            EXPECT_TRUE(same(pointsOf(out), expected));
            if (!reverse) {
                EXPECT_FALSE(same(pointsOf(out), pointsOf(c.mesh))) << "the border moves down";
            }
        }
    }
}

TEST(PatientSurfaceExtendedBoundaries, EveryDuplicateOfABorderPointMoves) {
    // Rim point 0 of the cup is (4, 0, 5); two loose copies of it (one written with -0 for y) and a
    // copy of an inner ring point.
    vtkSmartPointer<vtkPolyData> mesh =
        withLoosePoints(cupOpenUp(), {{4.0, 0.0, 5.0}, {4.0, -0.0, 5.0}, {4.0, 0.0, 2.5}});
    vtkSmartPointer<vtkPolyData> out = PatientSurface::polydataWithExtendedBoundariesFromPolydata(mesh, false);
    const vtkIdType n = mesh->GetNumberOfPoints();
    double p[3];
    out->GetPoint(n - 3, p);
    EXPECT_EQ(p[2], 0.0);
    out->GetPoint(n - 2, p);
    EXPECT_EQ(p[2], 0.0);
    EXPECT_TRUE(std::signbit(p[1])) << "x and y are kept as they are";
    out->GetPoint(n - 1, p);
    EXPECT_EQ(p[2], 2.5) << "not a border point";
}

TEST(PatientSurfaceExtendedBoundaries, MeshesWithoutBorderComeBackUnchanged) {
    auto sphere = vtkSmartPointer<vtkSphereSource>::New();
    sphere->SetThetaResolution(16);
    sphere->SetPhiResolution(12);
    sphere->Update();
    vtkSmartPointer<vtkPolyData> closed = sphere->GetOutput();

    auto pointsOnly = vtkSmartPointer<vtkPolyData>::New();
    pointsOnly->DeepCopy(cupOpenUp());
    pointsOnly->SetPolys(vtkSmartPointer<vtkCellArray>::New());

    auto empty = vtkSmartPointer<vtkPolyData>::New();

    struct Case {
        const char* name;
        vtkPolyData* mesh;
    };
    for (const Case& c : {Case{"closed sphere", closed}, Case{"points without polygons", pointsOnly}, Case{"empty", empty}}) {
        for (bool reverse : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reverse ? " reverse" : ""));
            vtkSmartPointer<vtkPolyData> out = PatientSurface::polydataWithExtendedBoundariesFromPolydata(c.mesh, reverse);
            ASSERT_TRUE(out);
            EXPECT_NE(out.Get(), c.mesh);
            EXPECT_TRUE(same(pointsOf(out), pointsOf(c.mesh)));
            EXPECT_EQ(out->GetNumberOfPolys(), c.mesh->GetNumberOfPolys());
        }
    }
    EXPECT_FALSE(PatientSurface::polydataWithExtendedBoundariesFromPolydata(nullptr, false));
}

TEST(PatientSurfaceExtendedBoundaries, LogsItsStartAndEnd) {
    platform::LogCapture log;
    PatientSurface::polydataWithExtendedBoundariesFromPolydata(cupOpenUp(), false);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(log.contains("Maxillon : Start _polydataWithExtendedBoundariesFromPolydata"));
    EXPECT_TRUE(log.contains("Maxillon : *** End _polydataWithExtendedBoundariesFromPolydata"));
}

// ---------------------------------------------------------------------------------------------
// Boundary wall

// The edges of a mesh's polygons by the places of their ends (points at the same place are one):
// for each, the ways the polygons using it run along it (+1 from the lower place to the higher).
std::map<std::pair<Point, Point>, std::vector<int>> edgeUses(vtkPolyData* mesh) {
    std::map<std::pair<Point, Point>, std::vector<int>> uses;
    for (const std::vector<vtkIdType>& poly : polysOf(mesh))
        for (size_t k = 0; k < poly.size(); ++k) {
            Point a, b;
            mesh->GetPoint(poly[k], a.data());
            mesh->GetPoint(poly[(k + 1) % poly.size()], b.data());
            if (a == b) continue;
            uses[{std::min(a, b), std::max(a, b)}].push_back(a < b ? 1 : -1);
        }
    return uses;
}

// A bowl: a bottom centre, then rings of kRing points widening from radius 1.5 to 4 (the last ring
// the open rim), the rim at z = 5 and the centre at 0, or upside down (the rim at 0, the centre at
// 5).
vtkSmartPointer<vtkPolyData> bowl(bool openUp) {
    const double f = openUp ? 1.0 : -1.0, z0 = openUp ? 0.0 : 5.0;
    std::vector<Point> points{{0, 0, z0}};
    std::vector<std::array<vtkIdType, 3>> triangles;
    const double radius[3] = {1.5, 3.0, 4.0}, height[3] = {1.0, 2.5, 5.0};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < kRing; ++k) {
            const double a = 2.0 * M_PI * k / kRing;
            points.push_back({radius[r] * std::cos(a), radius[r] * std::sin(a), z0 + f * height[r]});
        }
    for (int k = 0; k < kRing; ++k) triangles.push_back({0, 1 + (k + 1) % kRing, 1 + k});
    for (vtkIdType r = 0; r + 1 < 3; ++r)
        for (int k = 0; k < kRing; ++k) {
            const vtkIdType a = 1 + r * kRing + k, b = 1 + r * kRing + (k + 1) % kRing;
            triangles.push_back({a, b, b + kRing});
            triangles.push_back({a, b + kRing, a + kRing});
        }
    return meshOf(points, triangles);
}

struct WallCase {
    const char* name;
    vtkSmartPointer<vtkPolyData> mesh;
    bool reverse;
    std::optional<double> level;
    double wallTo;  // the level the walls reach; NaN: no wall
    size_t borderEdges;
};

// The scan keeps every point and polygon where they were; each edge of its open border gets a wall
// of two triangles straight along z to the level, turned as the polygon beside it, so that the
// border left lies wholly at the level; a border already at the level gets none. Unmerged seams
// (points at the same place) are no border.
TEST(PatientSurfaceBoundaryWall, TheScanStaysAndAWallClosesItsBorderToTheLevel) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    // The wavy height field cut in two along x = 0, each half with its own points along the cut.
    vtkSmartPointer<vtkPolyData> wavy = mxtest::wavySurface(2.0);
    auto unmerged = vtkSmartPointer<vtkPolyData>::New();
    {
        auto points = vtkSmartPointer<vtkPoints>::New();
        points->DeepCopy(wavy->GetPoints());
        auto polys = vtkSmartPointer<vtkCellArray>::New();
        std::map<vtkIdType, vtkIdType> twin;
        for (const std::vector<vtkIdType>& poly : polysOf(wavy)) {
            double c[3] = {0, 0, 0};
            for (vtkIdType id : poly) c[0] += wavy->GetPoint(id)[0] / double(poly.size());
            std::vector<vtkIdType> ids = poly;
            if (c[0] > 0)  // the right half takes copies of the points on the cut
                for (vtkIdType& id : ids)
                    if (wavy->GetPoint(id)[0] == 0.0) {
                        if (!twin.count(id)) twin[id] = points->InsertNextPoint(wavy->GetPoint(id));
                        id = twin[id];
                    }
            polys->InsertNextCell(vtkIdType(ids.size()), ids.data());
        }
        unmerged->SetPoints(points);
        unmerged->SetPolys(polys);
    }
    const WallCase cases[] = {
        {"bowl open up, down to its zmin", bowl(true), false, std::nullopt, 0.0, kRing},
        {"bowl open down, up to its zmax", bowl(false), true, std::nullopt, 5.0, kRing},
        {"bowl open down, on to a level beyond its zmax", bowl(false), true, 7.5, 7.5, kRing},
        {"bowl open up, a level within the mesh is not taken", bowl(true), false, 2.0, 0.0, kRing},
        {"bowl open up, its rim already at its zmax", bowl(true), true, std::nullopt, none, kRing},
        {"bowl open up, its rim at the level given", bowl(true), true, 5.0, none, kRing},
        {"wavy height field", wavy, false, -4.0, -4.0, 2 * (20 + 15)},
        {"wavy height field, unmerged along a cut", unmerged, true, 6.0, 6.0, 2 * (20 + 15)},
    };
    for (const WallCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Point> before = pointsOf(c.mesh);
        const std::vector<std::vector<vtkIdType>> polysBefore = polysOf(c.mesh);
        vtkSmartPointer<vtkPolyData> out = PatientSurface::polydataWithBoundaryWallFromPolydata(c.mesh, c.reverse, c.level);
        ASSERT_TRUE(out);
        EXPECT_NE(out.Get(), c.mesh.Get());
        EXPECT_TRUE(same(pointsOf(c.mesh), before)) << "the input is left as it was";
        const std::vector<Point> after = pointsOf(out);
        const std::vector<std::vector<vtkIdType>> polys = polysOf(out);
        ASSERT_GE(after.size(), before.size());
        ASSERT_GE(polys.size(), polysBefore.size());
        EXPECT_TRUE(same(std::vector<Point>(after.begin(), after.begin() + long(before.size())), before))
            << "every point where it was";
        EXPECT_EQ(std::vector<std::vector<vtkIdType>>(polys.begin(), polys.begin() + long(polysBefore.size())), polysBefore)
            << "every polygon as it was";
        if (std::isnan(c.wallTo)) {
            EXPECT_EQ(after.size(), before.size());
            EXPECT_EQ(polys.size(), polysBefore.size());
            continue;
        }
        EXPECT_EQ(polys.size(), polysBefore.size() + 2 * c.borderEdges) << "two triangles on each border edge";
        // The new points: copies of border points at the level.
        for (size_t i = before.size(); i < after.size(); ++i) EXPECT_EQ(after[i][2], c.wallTo) << i;
        // Every edge is used twice, the two ways, but those of the border, all at the level.
        size_t border = 0;
        for (const auto& [edge, ways] : edgeUses(out)) {
            if (ways.size() == 1) {
                ++border;
                EXPECT_EQ(edge.first[2], c.wallTo);
                EXPECT_EQ(edge.second[2], c.wallTo);
                continue;
            }
            ASSERT_EQ(ways.size(), 2u);
            EXPECT_EQ(ways[0] + ways[1], 0) << "turned the same way";
        }
        EXPECT_EQ(border, c.borderEdges);
    }
    EXPECT_FALSE(PatientSurface::polydataWithBoundaryWallFromPolydata(nullptr, false));

    // Each copy at the level carries its border point's data.
    auto withHeights = vtkSmartPointer<vtkPolyData>::New();
    withHeights->DeepCopy(wavy);
    vtkNew<vtkDoubleArray> heights;
    heights->SetName("height");
    for (vtkIdType i = 0; i < wavy->GetNumberOfPoints(); ++i) heights->InsertNextValue(wavy->GetPoint(i)[2]);
    withHeights->GetPointData()->AddArray(heights);
    withHeights->BuildLinks();  // random access to its cells, as a mesh a filter has used holds
    vtkSmartPointer<vtkPolyData> out = PatientSurface::polydataWithBoundaryWallFromPolydata(withHeights, false, -4.0);
    // The walls are cells of the result like the others.
    ASSERT_EQ(out->GetNumberOfCells(), wavy->GetNumberOfCells() + 2 * 70);
    for (const vtkIdType c : {vtkIdType(0), wavy->GetNumberOfCells(), out->GetNumberOfCells() - 1}) {
        ASSERT_EQ(out->GetCellType(c), VTK_TRIANGLE) << c;
        EXPECT_EQ(out->GetCell(c)->GetNumberOfPoints(), 3) << c;
    }
    {
        vtkNew<vtkIdList> last;
        out->GetCellPoints(out->GetNumberOfCells() - 1, last);
        ASSERT_EQ(last->GetNumberOfIds(), 3);
        int atLevel = 0;
        for (vtkIdType k = 0; k < 3; ++k) atLevel += out->GetPoint(last->GetId(k))[2] == -4.0;
        EXPECT_EQ(atLevel, 2) << "the last cell is a wall's second triangle";
    }
    auto* carried = vtkDoubleArray::SafeDownCast(out->GetPointData()->GetArray("height"));
    ASSERT_NE(carried, nullptr);
    ASSERT_EQ(carried->GetNumberOfTuples(), out->GetNumberOfPoints());
    ASSERT_GT(out->GetNumberOfPoints(), wavy->GetNumberOfPoints());
    for (vtkIdType i = wavy->GetNumberOfPoints(); i < out->GetNumberOfPoints(); ++i) {
        const double* p = out->GetPoint(i);
        // The border point straight above it: the grid point at its x and y.
        const vtkIdType source = vtkIdType(std::lround((p[1] + 15) / 2.0)) * 21 + vtkIdType(std::lround((p[0] + 20) / 2.0));
        EXPECT_EQ(wavy->GetPoint(source)[0], p[0]);
        EXPECT_EQ(wavy->GetPoint(source)[1], p[1]);
        EXPECT_EQ(carried->GetValue(i), wavy->GetPoint(source)[2]) << i;
    }
}

// A scan that ends on a slope, drawn upwards as an upper jaw's is (the tissue above it): the solid
// the build rasterises holds everything above the scan up to the level, the space just above its
// last row of triangles included (the wedge a stretched last row leaves out), and nothing beyond
// the scan's edge or below the scan.
TEST(PatientSurfaceBoundaryWall, TheSolidHoldsTheScanUpToItsEdge) {
    // z = 0.5 y over y 0..6, x -3..3, step 0.5.
    std::vector<Point> points;
    std::vector<std::array<vtkIdType, 3>> triangles;
    const int nx = 13, ny = 13;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) points.push_back({-3.0 + 0.5 * i, 0.5 * j, 0.25 * j});
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            const vtkIdType a = j * nx + i, b = a + 1, c = a + nx + 1, d = a + nx;
            triangles.push_back({a, c, b});
            triangles.push_back({a, d, c});
        }
    vtkSmartPointer<vtkPolyData> slope = meshOf(points, triangles);
    vtkSmartPointer<vtkPolyData> closed = PatientSurface::polydataWithBoundaryWallFromPolydata(slope, true, 5.0);
    const double bounds[6] = {-4, 4, -1, 8, -1, 5};
    const double spacing[3] = {0.05, 0.05, 0.05};
    const mx::GridGeometry g(bounds, spacing);
    std::vector<float> grid(size_t(g.voxelCount()), 0.0f);
    mx::MXVolumeContext context;
    ASSERT_TRUE(mx::rasterisePolyData(context, grid.data(), closed, bounds, spacing, 7.0f, mx::RasteriseFlags{}));
    int checked = 0, missing = 0, extra = 0;
    Point firstMissing{}, firstExtra{};
    for (int k = 0; k < g.dim(2); ++k)
        for (int j = 0; j < g.dim(1); ++j)
            for (int i = 0; i < g.dim(0); ++i) {
                const double x = g.centre(0, i), y = g.centre(1, j), z = g.centre(2, k);
                if (std::fabs(x) > 2.9 || z > 4.9) continue;
                const bool solid = grid[size_t(g.index(i, j, k))] == 7.0f;
                const double surface = 0.5 * y;
                if (y > 0.1 && y < 5.95 && z > surface + 0.02) {
                    if (!solid && missing++ == 0) firstMissing = {x, y, z};
                    checked += y > 5.5;  // above the last row
                }
                if ((y > 6.05 || y < -0.05 || z < surface - 0.02) && solid && extra++ == 0) firstExtra = {x, y, z};
            }
    EXPECT_EQ(missing, 0) << "first at " << firstMissing[0] << " " << firstMissing[1] << " " << firstMissing[2];
    EXPECT_EQ(extra, 0) << "first at " << firstExtra[0] << " " << firstExtra[1] << " " << firstExtra[2];
    EXPECT_GT(checked, 1000);
}

// ---------------------------------------------------------------------------------------------
// Safe clip

struct CornerCase {
    const char* name;
    double bounds[6];
    double meshZMin, meshZMax;
    bool reverse;
    double zNear, zFar, delta;
};

TEST(PatientSurfaceSafeClip, CornersFlareAlongTheFootprintDiagonals) {
    const CornerCase cases[] = {
        {"mandible", {0, 10, 0, 20, 5, 8}, 0, 8, false, 5, 8, 0.45},
        {"maxilla", {0, 10, 0, 20, 5, 8}, 2, 12, true, 8, 2, 0.9},
        {"mandible, far end below the near face: shrinks", {0, 10, 0, 20, 5, 8}, 0, 4, false, 5, 4, -0.15},
        {"maxilla, far end above the near face: shrinks", {0, 10, 0, 20, 5, 8}, 10, 12, true, 8, 10, -0.3},
        {"far end at the near face: no flare", {-3, 7, 1, 2, 5, 8}, 0, 5, false, 5, 5, 0.0},
    };
    for (const CornerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const double* b = c.bounds;
        const double meshBounds[6] = {-50, 50, -50, 50, c.meshZMin, c.meshZMax};
        double corners[8][3];
        PatientSurface::safeClipCorners(meshBounds, b, c.reverse, corners);
        const double nearXY[4][2] = {{b[0], b[2]}, {b[0], b[3]}, {b[1], b[3]}, {b[1], b[2]}};
        const double dx = b[1] - b[0], dy = b[3] - b[2], diagonal = std::hypot(dx, dy);
        // Outward unit directions at each corner: -D1, -D2, +D1, +D2.
        const double outwards[4][2] = {{-dx / diagonal, -dy / diagonal},
                                       {-dx / diagonal, dy / diagonal},
                                       {dx / diagonal, dy / diagonal},
                                       {dx / diagonal, -dy / diagonal}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(corners[i][0], nearXY[i][0]) << i;
            EXPECT_DOUBLE_EQ(corners[i][1], nearXY[i][1]) << i;
            EXPECT_DOUBLE_EQ(corners[i][2], c.zNear) << i;
            EXPECT_NEAR(corners[i + 4][0], nearXY[i][0] + c.delta * outwards[i][0], 1e-12) << i;
            EXPECT_NEAR(corners[i + 4][1], nearXY[i][1] + c.delta * outwards[i][1], 1e-12) << i;
            EXPECT_DOUBLE_EQ(corners[i + 4][2], c.zFar) << i;
            EXPECT_NEAR(std::hypot(corners[i + 4][0] - corners[i][0], corners[i + 4][1] - corners[i][1]),
                        std::fabs(c.delta), 1e-12)
                << i;
        }
    }
}

TEST(PatientSurfaceSafeClip, AFootprintWithoutExtentGivesFiniteCorners) {
    const double bounds[6] = {3, 3, 4, 4, 5, 8};
    const double meshBounds[6] = {0, 10, 0, 10, 0, 9};
    double corners[8][3];
    PatientSurface::safeClipCorners(meshBounds, bounds, false, corners);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(corners[i][0], 3.0) << i;
        EXPECT_EQ(corners[i][1], 4.0) << i;
    }
}

// A flat square grid at height z over [-5, 15] x [-5, 25] with step 0.5.
void addGrid(std::vector<Point>& points, std::vector<std::array<vtkIdType, 3>>& triangles, double z) {
    const int nx = 41, ny = 61;
    const vtkIdType first = vtkIdType(points.size());
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) points.push_back({-5.0 + 0.5 * i, -5.0 + 0.5 * j, z});
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            const vtkIdType a = first + j * nx + i, b = a + 1, c = a + nx + 1, d = a + nx;
            triangles.push_back({a, b, c});
            triangles.push_back({a, c, d});
        }
}

// Two grids at the kept and the dropped height, and a far-away triangle that sets the mesh's far
// end.
vtkSmartPointer<vtkPolyData> layeredModel(double keptZ, double droppedZ, double farZ) {
    std::vector<Point> points;
    std::vector<std::array<vtkIdType, 3>> triangles;
    addGrid(points, triangles, keptZ);
    addGrid(points, triangles, droppedZ);
    const vtkIdType t = vtkIdType(points.size());
    points.push_back({100, 100, farZ});
    points.push_back({101, 100, farZ});
    points.push_back({100, 101, farZ});
    triangles.push_back({t, t + 1, t + 2});
    return meshOf(points, triangles);
}

struct ClipCase {
    const char* name;
    bool reverse;
    double keptZ, droppedZ, farZ;
    double flare;  // distance along the diagonal by which the cut at keptZ lies beyond the footprint
};

TEST(PatientSurfaceSafeClip, KeepsTheFlaredFootprintAtEachHeight) {
    const double bounds[6] = {0, 10, 0, 20, 5, 8};
    const ClipCase cases[] = {
        // Mandible: 5 -> 8, delta 0.45; at z = 6.5 the flare is 0.45 * 1.5 / 3. (Close to the far
        // face the clip's cut, interpolated from the nearest face's distance, falls short of the
        // side face: the kept heights stand well inside the near and far faces.)
        {"mandible", false, 6.5, 4.0, 8.0, 0.45 * 1.5 / 3.0},
        // Maxilla: 8 -> 2, delta 0.9; at z = 3 the flare is 0.9 * 5 / 6.
        {"maxilla", true, 3.0, 12.0, 2.0, 0.9 * 5.0 / 6.0},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        vtkSmartPointer<vtkPolyData> model = layeredModel(c.keptZ, c.droppedZ, c.farZ);
        const std::vector<Point> before = pointsOf(model);
        vtkSmartPointer<vtkPolyData> out = PatientSurface::safeClipModel(model, bounds, c.reverse);
        ASSERT_TRUE(out);
        EXPECT_TRUE(same(pointsOf(model), before)) << "the input is left as it was";
        ASSERT_GT(out->GetNumberOfPolys(), 0);
        double ob[6];
        out->GetBounds(ob);
        const double ux = c.flare * 10.0 / std::hypot(10.0, 20.0), uy = c.flare * 20.0 / std::hypot(10.0, 20.0);
        EXPECT_NEAR(ob[0], 0.0 - ux, 1e-6);
        EXPECT_NEAR(ob[1], 10.0 + ux, 1e-6);
        EXPECT_NEAR(ob[2], 0.0 - uy, 1e-6);
        EXPECT_NEAR(ob[3], 20.0 + uy, 1e-6);
        EXPECT_NEAR(ob[4], c.keptZ, 1e-9) << "the other grid and the far triangle are cut away";
        EXPECT_NEAR(ob[5], c.keptZ, 1e-9);
    }
}

TEST(PatientSurfaceSafeClip, EveryKeptPointLiesInsideTheHexahedron) {
    vtkSmartPointer<vtkPolyData> wavy = mxtest::wavySurface(0.5);  // z about -2.6 .. 3.3
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "maxilla" : "mandible");
        const double bounds[6] = {-8, 6, -5, 7, reverse ? -3.0 : -1.0, reverse ? 1.0 : 3.0};
        vtkSmartPointer<vtkPolyData> out = PatientSurface::safeClipModel(wavy, bounds, reverse);
        ASSERT_TRUE(out);
        ASSERT_GT(out->GetNumberOfPolys(), 0);
        ASSERT_LT(out->GetNumberOfPolys(), wavy->GetNumberOfPolys());
        double meshBounds[6], corners[8][3];
        wavy->GetBounds(meshBounds);
        PatientSurface::safeClipCorners(meshBounds, bounds, reverse, corners);
        vtkSmartPointer<vtkPlanes> outward = ClipPlanes::planesForPoints(corners, reverse);
        for (vtkIdType i = 0; i < out->GetNumberOfPoints(); ++i) {
            double p[3];
            out->GetPoint(i, p);
            ASSERT_LE(outward->EvaluateFunction(p), 1e-6) << i;
        }
        // Every mesh point well inside is kept.
        size_t inside = 0;
        for (vtkIdType i = 0; i < wavy->GetNumberOfPoints(); ++i) {
            double p[3];
            wavy->GetPoint(i, p);
            if (outward->EvaluateFunction(p) < -1e-3) ++inside;
        }
        EXPECT_GE(size_t(out->GetNumberOfPoints()), inside);
    }
}

TEST(PatientSurfaceSafeClip, NothingInsideEmptyAndNullInputs) {
    const double farAway[6] = {200, 210, 200, 210, 5, 8};
    const double bounds[6] = {0, 10, 0, 20, 5, 8};
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "maxilla" : "mandible");
        platform::LogCapture log;
        vtkSmartPointer<vtkPolyData> none = PatientSurface::safeClipModel(cupOpenUp(), farAway, reverse);
        ASSERT_TRUE(none);
        EXPECT_EQ(none->GetNumberOfCells(), 0);
        EXPECT_EQ(none->GetNumberOfPoints(), 0);
        EXPECT_TRUE(log.lines().empty()) << "nothing is logged";

        vtkSmartPointer<vtkPolyData> empty = PatientSurface::safeClipModel(vtkSmartPointer<vtkPolyData>::New(), bounds, reverse);
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->GetNumberOfPoints(), 0);
        EXPECT_FALSE(PatientSurface::safeClipModel(nullptr, bounds, reverse));
    }
}

}  // namespace patientsurface_test
