// The stages of the extraction's cut, each on a small fixture judged by geometry: a flat scan of
// two triangles and a closed box standing through it (the tooth), for either jaw.
#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkIdList.h>
#include <vtkMath.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataNormals.h>
#include <vtkSmartPointer.h>
#include <vtkTriangle.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "plugin/teeth/logic/ExtractionStages.h"
#include "tests/support/plugin/BoxMeshes.h"
#include "tests/support/plugin/MeshChecks.h"

namespace extractionstages_test {

namespace ex = mx::teeth::extraction;
using Mesh = vtkSmartPointer<vtkPolyData>;

// The square [-h, h]^2 at height z as two triangles, wound up (+z) or down.
Mesh square(double h, double z, bool up) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetDataTypeToDouble();
    points->InsertNextPoint(-h, -h, z);
    points->InsertNextPoint(h, -h, z);
    points->InsertNextPoint(h, h, z);
    points->InsertNextPoint(-h, h, z);
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    const vtkIdType upA[3] = {0, 1, 2}, upB[3] = {0, 2, 3}, downA[3] = {0, 2, 1}, downB[3] = {0, 3, 2};
    polys->InsertNextCell(3, up ? upA : downA);
    polys->InsertNextCell(3, up ? upB : downB);
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(polys);
    return mesh;
}

// The tooth: a closed box facing out, standing through the scan's plane z = 0 (its sides off the
// scan's diagonal, so that no corner of one lies on the other).
Mesh toothBox(double z0 = -1.0, double z1 = 1.0) {
    auto outward = vtkSmartPointer<vtkPolyDataNormals>::New();
    outward->SetInputData(mxtest::boxMesh(-0.95, 1.3, -0.85, 1.15, z0, z1));
    outward->ComputeCellNormalsOn();
    outward->ComputePointNormalsOff();
    outward->SplittingOff();
    outward->ConsistencyOn();
    outward->AutoOrientNormalsOn();
    outward->Update();
    return ex::deepCopy(outward->GetOutput());
}

// The tooth box's corners are in single precision (as a file's): a place on its surface is known
// to this much (mm).
constexpr double kOnTooth = 1e-6;

// Whether a point lies inside the tooth box by more than kOnTooth.
bool insideTooth(const ex::Point& p) {
    constexpr double e = kOnTooth;
    return p[0] > -0.95 + e && p[0] < 1.3 - e && p[1] > -0.85 + e && p[1] < 1.15 - e && p[2] > -1.0 + e && p[2] < 1.0 - e;
}

ex::Point centroid(const ex::Split& split, const ex::CutPoints& points, size_t f) {
    ex::Point c{0.0, 0.0, 0.0};
    const std::vector<int>& cycle = split.faces[f].cycle;
    for (const int id : cycle)
        for (int k = 0; k < 3; ++k) c[size_t(k)] += points(id)[size_t(k)] / double(cycle.size());
    return c;
}

// The stages up to the faces split along the curves, on the square scan (half side `h`) and the tooth
// box, for a jaw.
struct Staged {
    Staged(bool maxillary, double h = 5.0, bool woundUp = true, Mesh toothMesh = toothBox()) : closed(toothMesh) {
        occlusal[2] = maxillary ? -1.0 : 1.0;
        oriented = ex::orientedSurface(square(h, 0.0, woundUp), occlusal);
        scan = ex::scanSurface(oriented.mesh, oriented.mesh->GetCellData()->GetNormals());
        scanTriangles = scan.triangles.size();
        const double box[6] = {-h, h, -h, h, -h, h};
        ex::addSkirt(scan, box, occlusal);
        tooth = ex::toothSurface(closed);
        ex::onOneGrid(scan, tooth);
        cut = ex::arrange(scan, tooth);
    }
    ex::CutPoints points() const { return {scan, tooth, cut}; }

    // Stages 5 and 6: the faces of both surfaces split along the curves, and which of them stay.
    // False when either surface could not be split.
    bool splitAndKeep() {
        const ex::CutPoints p = points();
        const bool scanSplit = ex::splitAlongCurves(p, true, scanTriangles, scanFaces);
        const bool toothSplit = ex::splitAlongCurves(p, false, tooth.triangles.size(), toothFaces);
        keepScan = ex::keepFaces(p, scanFaces, true, closed, conflicts);
        keepTooth = ex::keepFaces(p, toothFaces, false, oriented.mesh, conflicts);
        return scanSplit && toothSplit;
    }

    double occlusal[3] = {0.0, 0.0, 1.0};
    Mesh closed;
    ex::OrientedSurface oriented;
    ex::Surface scan, tooth;
    size_t scanTriangles = 0;
    ex::Arrangement cut;
    ex::Split scanFaces, toothFaces;
    std::vector<signed char> keepScan, keepTooth;
    int conflicts = 0;
};

double meshArea(vtkPolyData* mesh) {
    double area = 0.0;
    auto ids = vtkSmartPointer<vtkIdList>::New();
    for (vtkIdType c = 0; c < mesh->GetNumberOfCells(); ++c) {
        mesh->GetCellPoints(c, ids);
        double a[3], b[3], d[3];
        mesh->GetPoint(ids->GetId(0), a);
        mesh->GetPoint(ids->GetId(1), b);
        mesh->GetPoint(ids->GetId(2), d);
        area += vtkTriangle::TriangleArea(a, b, d);
    }
    return area;
}

// ---- 1. Large triangles split where the box cuts them -------------------------------------------------

TEST(ExtractionStages, LargeTrianglesSplitWhereTheBoxCutsThemOnly) {
    Mesh flat = square(20.0, 0.0, true);
    const double box[6] = {-2.0, 2.0, -2.0, 2.0, -1.0, 1.0};
    Mesh split = ex::withSmallTrianglesIn(flat, box);
    ASSERT_TRUE(split);
    // The surface lies where it lay, whole, joined along its splits: its border is the square's.
    EXPECT_NEAR(meshArea(split), 1600.0, 1e-6);
    double bounds[6];
    split->GetBounds(bounds);
    EXPECT_EQ(bounds[4], 0.0);
    EXPECT_EQ(bounds[5], 0.0);
    EXPECT_EQ(mxtest::nonManifoldEdges(split), 0);
    EXPECT_EQ(mxtest::shells(split), 1);
    auto ids = vtkSmartPointer<vtkIdList>::New();
    bool largeFarAway = false;
    for (vtkIdType c = 0; c < split->GetNumberOfCells(); ++c) {
        split->GetCellPoints(c, ids);
        double p[3][3], tb[6];
        for (int k = 0; k < 3; ++k) split->GetPoint(ids->GetId(k), p[k]);
        bool outside = false;
        double longest = 0.0;
        for (int axis = 0; axis < 3; ++axis) {
            tb[2 * axis] = std::min({p[0][axis], p[1][axis], p[2][axis]});
            tb[2 * axis + 1] = std::max({p[0][axis], p[1][axis], p[2][axis]});
        }
        for (int k = 0; k < 3; ++k) {
            outside = outside || p[k][0] < box[0] || p[k][0] > box[1] || p[k][1] < box[2] || p[k][1] > box[3];
            longest = std::max(longest, std::sqrt(vtkMath::Distance2BetweenPoints(p[k], p[(k + 1) % 3])));
        }
        // A triangle crossing the box's faces is small; one far from the box keeps its size.
        if (ex::boundsMeet(tb, box) && outside) {
            EXPECT_LE(longest, ex::kLongestSideInBox) << "triangle " << c;
        }
        if (!ex::boundsMeet(tb, box) && longest > 10.0) largeFarAway = true;
    }
    EXPECT_TRUE(largeFarAway);
}

TEST(ExtractionStages, TrianglesSmallEnoughOrAwayFromTheBoxStayAsTheyAre) {
    Mesh flat = square(20.0, 0.0, true);
    const double away[6] = {30.0, 34.0, -2.0, 2.0, -1.0, 1.0};
    EXPECT_EQ(ex::withSmallTrianglesIn(flat, away).GetPointer(), flat.GetPointer());
    // Sides shorter than kLongestSideInBox need no split; longer ones do.
    Mesh small = mxtest::heightField(-3.0, 3.0, -3.0, 3.0, 0.5, [](double, double) { return 0.0; });
    const double box[6] = {-1.0, 1.0, -1.0, 1.0, -1.0, 1.0};
    EXPECT_EQ(ex::withSmallTrianglesIn(small, box).GetPointer(), small.GetPointer());
    Mesh larger = mxtest::heightField(-3.0, 3.0, -3.0, 3.0, 0.6, [](double, double) { return 0.0; });
    Mesh split = ex::withSmallTrianglesIn(larger, box);
    EXPECT_NE(split.GetPointer(), larger.GetPointer());
    EXPECT_GT(split->GetNumberOfCells(), larger->GetNumberOfCells());
}

// ---- 2. Which side is the jaw ---------------------------------------------------------------------------

TEST(ExtractionStages, OrientedSurfaceFacesAwayFromTheJawWhateverItsWinding) {
    for (const bool maxillary : {false, true})
        for (const bool woundUp : {false, true}) {
            SCOPED_TRACE(std::string(maxillary ? "maxilla" : "mandible") + (woundUp ? ", wound up" : ", wound down"));
            const double occlusal[3] = {0.0, 0.0, maxillary ? -1.0 : 1.0};
            const ex::OrientedSurface oriented = ex::orientedSurface(square(5.0, 0.0, woundUp), occlusal);
            vtkDataArray* normals = oriented.mesh->GetCellData()->GetNormals();
            ASSERT_NE(normals, nullptr);
            for (vtkIdType c = 0; c < normals->GetNumberOfTuples(); ++c) EXPECT_NEAR(normals->GetComponent(c, 2), occlusal[2], 1e-9);
            EXPECT_EQ(oriented.windingFacesOut, woundUp != maxillary);
        }
    // A closed model: its underside lies behind its top, seen from the teeth, and faces the other way.
    const double up[3] = {0.0, 0.0, 1.0};
    const ex::OrientedSurface closed = ex::orientedSurface(mxtest::boxMesh(-5, 5, -5, 5, -3, 0), up);
    vtkDataArray* normals = closed.mesh->GetCellData()->GetNormals();
    for (vtkIdType c = 0; c < closed.mesh->GetNumberOfCells(); ++c) {
        double centre[3] = {0.0, 0.0, 0.0}, n[3];
        auto ids = vtkSmartPointer<vtkIdList>::New();
        closed.mesh->GetCellPoints(c, ids);
        for (int k = 0; k < 3; ++k) {
            double p[3];
            closed.mesh->GetPoint(ids->GetId(k), p);
            for (int a = 0; a < 3; ++a) centre[a] += p[a] / 3.0;
        }
        normals->GetTuple(c, n);
        centre[2] += 1.5;  // from the box's centre
        EXPECT_GT(vtkMath::Dot(n, centre), 0.0) << "cell " << c << " faces into the model";
    }
}

// ---- 3. The skirt ------------------------------------------------------------------------------------------

TEST(ExtractionStages, SkirtHangsUnderTheScansOwnBorderOnlyAwayFromTheTeeth) {
    for (const bool maxillary : {false, true}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        const double occlusal[3] = {0.0, 0.0, maxillary ? -1.0 : 1.0};
        // The scan ends at x = 3 by itself; its other sides lie on the box's faces.
        Mesh strip = mxtest::heightField(-5.0, 3.0, -5.0, 5.0, 1.0, [](double, double) { return 0.0; });
        const ex::OrientedSurface oriented = ex::orientedSurface(strip, occlusal);
        ex::Surface scan = ex::scanSurface(oriented.mesh, oriented.mesh->GetCellData()->GetNormals());
        const size_t before = scan.points.size(), triangles = scan.triangles.size();
        const double box[6] = {-5.0, 5.0, -5.0, 5.0, -5.0, 5.0};
        ex::addSkirt(scan, box, occlusal);
        const double reach = std::hypot(10.0, 10.0, 10.0);
        // One point under each point of the border x = 3, farther than the box's diagonal.
        ASSERT_EQ(scan.points.size() - before, 11u);
        for (size_t i = before; i < scan.points.size(); ++i) {
            EXPECT_EQ(scan.points[i][0], 3.0);
            EXPECT_LT(scan.points[i][2] * occlusal[2], -reach);
        }
        // Two triangles per border edge, each upright (its normal across the jaw's axis), and the
        // edges linked again: the skirt joins the scan along its border.
        ASSERT_EQ(scan.triangles.size() - triangles, 20u);
        for (size_t t = triangles; t < scan.triangles.size(); ++t) EXPECT_NEAR(scan.outward[t][2], 0.0, 1e-12);
        size_t border = 0;
        for (size_t e = 0; e < scan.edges.size(); ++e)
            if (scan.edgeTriangles[e].size() == 1) {
                ++border;
                const double x0 = scan.points[size_t(scan.edges[e][0])][0], x1 = scan.points[size_t(scan.edges[e][1])][0];
                EXPECT_FALSE(x0 == 3.0 && x1 == 3.0 && scan.points[size_t(scan.edges[e][0])][2] == 0.0 &&
                             scan.points[size_t(scan.edges[e][1])][2] == 0.0);
            }
        EXPECT_GT(border, 0u);
    }
}

// ---- 4. The crossings ----------------------------------------------------------------------------------------

TEST(ExtractionStages, CrossingsLieOnBothSurfacesAndCloseAroundTheTooth) {
    for (const bool maxillary : {false, true}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        const Staged s(maxillary);
        ASSERT_TRUE(s.cut.consistent);
        ASSERT_FALSE(s.cut.points.empty());
        bool sides[4] = {false, false, false, false};
        for (const ex::Point& p : s.cut.points) {
            EXPECT_NEAR(p[2], 0.0, 1e-12);
            const double off = std::min({std::fabs(p[0] + 0.95), std::fabs(p[0] - 1.3), std::fabs(p[1] + 0.85), std::fabs(p[1] - 1.15)});
            EXPECT_LT(off, kOnTooth) << p[0] << " " << p[1];
            const double e = kOnTooth;
            EXPECT_TRUE(p[0] >= -0.95 - e && p[0] <= 1.3 + e && p[1] >= -0.85 - e && p[1] <= 1.15 + e);
            sides[0] |= std::fabs(p[0] + 0.95) < e, sides[1] |= std::fabs(p[0] - 1.3) < e;
            sides[2] |= std::fabs(p[1] + 0.85) < e, sides[3] |= std::fabs(p[1] - 1.15) < e;
        }
        for (const bool side : sides) EXPECT_TRUE(side);
        // One closed curve: each crossing ends exactly two pieces.
        std::map<int, int> ends;
        for (const auto& seg : s.cut.segments) ++ends[seg.a], ++ends[seg.b];
        EXPECT_EQ(ends.size(), s.cut.points.size());
        for (const auto& [point, count] : ends) EXPECT_EQ(count, 2) << "crossing " << point;
    }
    // A tooth wholly over the scan crosses nothing.
    const Staged over(false, 5.0, true, toothBox(0.5, 2.0));
    EXPECT_TRUE(over.cut.consistent);
    EXPECT_TRUE(over.cut.segments.empty());
    EXPECT_TRUE(over.cut.points.empty());
}

// ---- 5 and 6. Split along the curves, in or out ----------------------------------------------------------

TEST(ExtractionStages, FacesStayOutsideTheToothAndOnTheJawsSide) {
    for (const bool maxillary : {false, true})
        for (const bool woundUp : {false, true}) {
            SCOPED_TRACE(std::string(maxillary ? "maxilla" : "mandible") + (woundUp ? ", wound up" : ", wound down"));
            Staged s(maxillary, 5.0, woundUp);
            ASSERT_TRUE(s.splitAndKeep());
            const ex::CutPoints points = s.points();
            const ex::Split& scanFaces = s.scanFaces;
            const ex::Split& toothFaces = s.toothFaces;
            const std::vector<signed char>& keepScan = s.keepScan;
            const std::vector<signed char>& keepTooth = s.keepTooth;
            // Every piece of curve is an edge of the faces on either surface.
            EXPECT_EQ(scanFaces.curve.size(), s.cut.segments.size());
            EXPECT_EQ(toothFaces.curve, scanFaces.curve);
            EXPECT_EQ(s.conflicts, 0);
            int scanKept = 0, toothKept = 0;
            for (size_t f = 0; f < scanFaces.faces.size(); ++f) {
                // The square's corners lie outside the tooth: a face with one of them stays; a face of
                // crossings only is the tooth's section (convex, its centroid inside) and goes.
                const std::vector<int>& cycle = scanFaces.faces[f].cycle;
                const bool corner = std::any_of(cycle.begin(), cycle.end(), [&](int id) { return id < points.toothOffset(); });
                EXPECT_EQ(keepScan[f] == 1, corner) << "scan face " << f;
                const ex::Point c = centroid(scanFaces, points, f);
                if (!corner) {
                    EXPECT_TRUE(insideTooth({c[0], c[1], 0.0})) << "scan face at " << c[0] << ", " << c[1];
                }
                scanKept += keepScan[f] == 1;
            }
            for (size_t f = 0; f < toothFaces.faces.size(); ++f) {
                const ex::Point c = centroid(toothFaces, points, f);
                // The jaw lies away from the teeth: under the scan for the mandible, over it for the maxilla.
                EXPECT_EQ(keepTooth[f] == 1, maxillary ? c[2] > 0.0 : c[2] < 0.0) << "tooth face at height " << c[2];
                toothKept += keepTooth[f] == 1;
            }
            EXPECT_GT(scanKept, 0);
            EXPECT_GT(toothKept, 0);
        }
}

// ---- 7. The joining --------------------------------------------------------------------------------------------

TEST(ExtractionStages, JoiningMakesOneSurfaceWithTheSocketWoundAsTheScan) {
    for (const bool maxillary : {false, true})
        for (const bool woundUp : {false, true}) {
            SCOPED_TRACE(std::string(maxillary ? "maxilla" : "mandible") + (woundUp ? ", wound up" : ", wound down"));
            Staged s(maxillary, 5.0, woundUp);
            ASSERT_TRUE(s.splitAndKeep());
            const std::vector<bool> turns = ex::socketTurns(s.scanFaces, s.keepScan, s.toothFaces, s.keepTooth, s.oriented.windingFacesOut);
            Mesh joined = ex::joinFaces(s.points(), s.scanFaces, s.keepScan, s.toothFaces, s.keepTooth, turns);
            ASSERT_GT(joined->GetNumberOfCells(), 0);
            // The socket's walls and floor replace the tooth's print in the scan: the area is the
            // square's, less the tooth's section, plus the walls and floor under it.
            const double section = 2.25 * 2.0, walls = 2.0 * (2.25 + 2.0) * 1.0;
            EXPECT_NEAR(meshArea(joined), 100.0 - section + walls + section, 1e-4);
            // Nothing inside the tooth; every triangle on the scan's plane or on the socket's side.
            auto ids = vtkSmartPointer<vtkIdList>::New();
            std::map<std::pair<vtkIdType, vtkIdType>, int> runs;
            for (vtkIdType c = 0; c < joined->GetNumberOfCells(); ++c) {
                joined->GetCellPoints(c, ids);
                ex::Point centre{0.0, 0.0, 0.0};
                for (int k = 0; k < 3; ++k) {
                    const ex::Point p = ex::pointOf(joined, ids->GetId(k));
                    for (int a = 0; a < 3; ++a) centre[size_t(a)] += p[size_t(a)] / 3.0;
                    ++runs[{ids->GetId(k), ids->GetId((k + 1) % 3)}];
                }
                EXPECT_FALSE(insideTooth(centre));
                EXPECT_LE(centre[2] * s.occlusal[2], 1e-12);
            }
            // Joined point for point and wound one way: each inner edge is run once each way, and
            // the only border is the square's.
            for (const auto& [edge, count] : runs) {
                EXPECT_EQ(count, 1);
                if (!runs.count({edge.second, edge.first})) {
                    const ex::Point a = ex::pointOf(joined, edge.first), b = ex::pointOf(joined, edge.second);
                    EXPECT_TRUE((std::fabs(a[0]) == 5.0 && a[0] == b[0]) || (std::fabs(a[1]) == 5.0 && a[1] == b[1]))
                        << "a border inside the scan at " << a[0] << ", " << a[1] << ", " << a[2];
                }
            }
        }
}

// ---- 8. Refusal checks ------------------------------------------------------------------------------------------

TEST(ExtractionStages, OpenWithinTellsTheSurfacesOwnBorderFromTheBoxs) {
    const double box[6] = {-5.0, 5.0, -5.0, 5.0, -5.0, 5.0};
    auto flat = [](double, double) { return 0.0; };
    // A sheet upright in the plane x = 0 from z0 up to z1, across y -5..5.
    auto upright = [](double z0, double z1) {
        std::vector<std::array<double, 2>> profile;
        for (int k = 0; k <= 20; ++k) profile.push_back({0.0, z0 + (z1 - z0) * k / 20.0});
        return mxtest::sweptProfile(profile, -5.0, 5.0, 0.25);
    };
    const double inside = ex::kLongestSideInBox, past = 1.0;
    const struct {
        const char* name;
        Mesh surface;
        bool open;
    } cases[] = {
        // A closed model has no border; a scan cut along the box's faces has its border on them.
        {"closed", mxtest::boxMesh(-2, 2, -2, 2, -2, 2), false},
        {"cut along the box's faces", mxtest::heightField(-5.0, 5.0, -5.0, 5.0, 0.25, flat), false},
        // A border as deep inside the box as the longest side there is still the box's; past it,
        // the surface's own: along each axis, from either end.
        {"x from below, within", mxtest::heightField(-5.0 + inside, 5.0, -5.0, 5.0, 0.25, flat), false},
        {"x from below, past", mxtest::heightField(-5.0 + past, 5.0, -5.0, 5.0, 0.25, flat), true},
        {"y from above, within", mxtest::heightField(-5.0, 5.0, -5.0, 5.0 - inside, 0.25, flat), false},
        {"y from above, past", mxtest::heightField(-5.0, 5.0, -5.0, 5.0 - past, 0.25, flat), true},
        {"z from below, within", upright(-5.0 + inside, 5.0), false},
        {"z from below, past", upright(-5.0 + past, 5.0), true},
        {"z from above, within", upright(-5.0, 5.0 - inside), false},
        {"z from above, past", upright(-5.0, 5.0 - past), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ex::openWithin(c.surface, box), c.open);
    }
}

}  // namespace extractionstages_test
