// The built guide's clearance made good after meshing: a guide whose facets cut across a crown's
// rim (a flat top and a wall meeting at a right angle), as a coarse grid's iso-surface does, is
// moved off it until every vertex of the surface keeps the clearance; the guide stays one closed
// mesh, the points the normals split stay together, the rest of it does not move, nothing moves
// for the surface of a tooth to extract (a slot without one clears nothing), and a surface vertex just inside the guide is left
// outside it with the clearance.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <vector>

#include <vtkCellArray.h>
#include <vtkCubeSource.h>
#include <vtkImplicitPolyDataDistance.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkReverseSense.h>
#include <vtkSelectEnclosedPoints.h>
#include <vtkSmartPointer.h>
#include <vtkStaticCleanPolyData.h>
#include <vtkTriangleFilter.h>

#include "plugin/guide/logic/BuildPipeline.h"
#include "plugin/guide/logic/GuideClearance.h"
#include "tests/support/plugin/MeshChecks.h"

namespace keepclear_test {

using mx::guide::ClearanceBand;

constexpr double kClearance = 0.1;

// A crown's rim: the flat top z = 0 for x below 0 and the wall x = 0 below it, along y from -4 to 4,
// as one open surface with vertices 0.25 mm apart (the solid lies at x < 0, z < 0).
vtkSmartPointer<vtkPolyData> rim() { return mxtest::rimSurface(4, -4, 4, 0.25); }

// A guide over the rim: a prism along y (from -2 to 2) whose section wraps the rim's corner with a
// chamfer from (-0.05, 0.15) to (0.15, -0.05): its ends stand 0.15 mm off the top and the wall, the
// chamfer passes 0.07 mm from the corner. Each end cap has points of its own at the places of the
// side's (as the normals split a mesh along its sharp edges). Its faces turn outwards, or inwards.
vtkSmartPointer<vtkPolyData> chamferedGuide(bool outwards = true) {
    const double section[][2] = {{-3, 0.15}, {-0.05, 0.15}, {0.15, -0.05}, {0.15, -3}, {3, -3}, {3, 3}, {-3, 3}};
    const int m = 7;
    for (bool flip : {false, true}) {
        auto points = vtkSmartPointer<vtkPoints>::New();
        auto polys = vtkSmartPointer<vtkCellArray>::New();
        // Sides: points 0 .. 2m - 1 (y = -2, then y = 2).
        for (double y : {-2.0, 2.0})
            for (const auto& p : section) points->InsertNextPoint(p[0], y, p[1]);
        auto add = [&](vtkIdType a, vtkIdType b, vtkIdType c) {
            const vtkIdType t[3] = {a, flip ? c : b, flip ? b : c};
            polys->InsertNextCell(3, t);
        };
        for (int i = 0; i < m; ++i) {
            const int j = (i + 1) % m;
            add(i, m + i, m + j);
            add(i, m + j, j);
        }
        // End caps on points of their own: fans from the corner (3, 3), which sees all the others.
        for (int cap = 0; cap < 2; ++cap) {
            const vtkIdType first = points->GetNumberOfPoints();
            for (const auto& p : section) points->InsertNextPoint(p[0], cap == 0 ? -2.0 : 2.0, p[1]);
            for (int i = 0; i < m - 1; ++i) {
                const vtkIdType a = first + (5 + 1 + i) % m, b = first + (5 + 2 + i) % m;
                if (a == first + 5 || b == first + 5) continue;
                if (cap == 0) add(first + 5, b, a);
                else add(first + 5, a, b);
            }
        }
        auto mesh = vtkSmartPointer<vtkPolyData>::New();
        mesh->SetPoints(points);
        mesh->SetPolys(polys);
        if ((mx::guide::BuildPipeline::enclosedVolume(mesh) > 0) == outwards) return mesh;
    }
    return nullptr;
}

// The smallest distance from the rim's vertices that lie beside the guide (|y| below 1.9) to it.
double nearestVertex(vtkPolyData* guide, vtkPolyData* surface) {
    vtkNew<vtkImplicitPolyDataDistance> distance;
    distance->SetInput(guide);
    double nearest = 1e9;
    for (vtkIdType i = 0; i < surface->GetNumberOfPoints(); ++i) {
        double p[3];
        surface->GetPoint(i, p);
        if (std::abs(p[1]) > 1.9) continue;
        nearest = std::min(nearest, std::abs(distance->EvaluateFunction(p)));
    }
    return nearest;
}

int openEdgesByCoordinates(vtkPolyData* mesh) {
    vtkNew<vtkStaticCleanPolyData> merged;
    merged->SetInputData(mesh);
    merged->Update();
    return int(mxtest::openEdges(merged->GetOutput()));
}

TEST(GuideKeepsClear, FacetsAcrossARimAreMovedOffIt) {
    vtkSmartPointer<vtkPolyData> surface = rim();
    for (bool outwards : {true, false}) {
        SCOPED_TRACE(outwards ? "faces turned outwards" : "faces turned inwards");
        for (double voxel : {0.15, 0.3}) {
            SCOPED_TRACE(testing::Message() << "voxel " << voxel);
            vtkSmartPointer<vtkPolyData> guide = chamferedGuide(outwards);
            ASSERT_EQ(openEdgesByCoordinates(guide), 0);
            ASSERT_LT(nearestVertex(guide, surface), 0.075);
            EXPECT_GT(ClearanceBand::keepClear(guide, surface, kClearance, voxel), 0u);
            EXPECT_GE(nearestVertex(guide, surface), kClearance - 1e-6);
            EXPECT_EQ(openEdgesByCoordinates(guide), 0) << "the split points went on together";
            // The ends over the top and beside the wall stand off by the distance the caps aim at
            // over a flat face, the clearance (when nearer); the corners away from the rim keep their
            // places.
            const double iso = ClearanceBand::isoDistance(kClearance, voxel, 0.0);
            double p[3];
            guide->GetPoint(0, p);
            EXPECT_NEAR(p[2], std::max(0.15, iso), 1e-6) << "the end over the top";
            EXPECT_EQ(p[0], -3.0);
            guide->GetPoint(3, p);
            EXPECT_NEAR(p[0], std::max(0.15, iso), 1e-6) << "the end beside the wall";
            EXPECT_EQ(p[2], -3.0);
            for (vtkIdType i : {4, 5, 6}) {
                guide->GetPoint(i, p);
                EXPECT_EQ(p[0], i == 6 ? -3.0 : 3.0) << "corner " << i;
                EXPECT_EQ(p[2], i == 4 ? -3.0 : 3.0) << "corner " << i;
            }
        }
    }
}

TEST(GuideKeepsClear, NothingMovesForASurfaceThatIsGone) {
    vtkSmartPointer<vtkPolyData> surface = rim();
    vtkSmartPointer<vtkPolyData> guide = chamferedGuide();
    vtkSmartPointer<vtkPolyData> before = vtkSmartPointer<vtkPolyData>::New();
    before->DeepCopy(guide);
    // The tooth to extract: a block holding the whole rim under the guide.
    vtkNew<vtkCubeSource> tooth;
    tooth->SetBounds(-5, 1, -5, 5, -5, 1);
    vtkNew<vtkTriangleFilter> triangles;
    triangles->SetInputConnection(tooth->GetOutputPort());
    triangles->Update();
    vtkSmartPointer<vtkPolyData> gone = triangles->GetOutput();
    EXPECT_EQ(ClearanceBand::keepClear(guide, surface, kClearance, 0.3, {gone}), 0u);
    for (vtkIdType i = 0; i < guide->GetNumberOfPoints(); ++i) {
        double a[3], b[3];
        guide->GetPoint(i, a);
        before->GetPoint(i, b);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(a[k], b[k]) << "point " << i;
    }
}

TEST(GuideKeepsClear, NothingMovesWithoutASurfaceWithinReach) {
    // No surface, one without points, and a rim lying far beside the guide (out of reach of every
    // facet): nothing to keep clear of, the guide as it was.
    vtkSmartPointer<vtkPolyData> far = rim();
    vtkPoints* points = far->GetPoints();
    for (vtkIdType i = 0; i < points->GetNumberOfPoints(); ++i) {
        double p[3];
        points->GetPoint(i, p);
        points->SetPoint(i, p[0] + 20.0, p[1], p[2]);
    }
    const vtkSmartPointer<vtkPolyData> surfaces[] = {nullptr, vtkSmartPointer<vtkPolyData>::New(), far};
    for (size_t c = 0; c < std::size(surfaces); ++c) {
        vtkSmartPointer<vtkPolyData> guide = chamferedGuide();
        vtkSmartPointer<vtkPolyData> before = vtkSmartPointer<vtkPolyData>::New();
        before->DeepCopy(guide);
        EXPECT_EQ(ClearanceBand::keepClear(guide, surfaces[c], kClearance, 0.3), 0u) << "case " << c;
        for (vtkIdType i = 0; i < guide->GetNumberOfPoints(); ++i) {
            double a[3], b[3];
            guide->GetPoint(i, a);
            before->GetPoint(i, b);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(a[k], b[k]) << "case " << c << ", point " << i;
        }
    }
    // No guide: nothing to move.
    EXPECT_EQ(ClearanceBand::keepClear(nullptr, rim(), kClearance, 0.3), 0u);
    EXPECT_EQ(ClearanceBand::keepClear(vtkSmartPointer<vtkPolyData>::New(), rim(), kClearance, 0.3), 0u);
}

TEST(GuideKeepsClear, ASurfaceVertexJustInsideTheGuideIsLeftOutsideIt) {
    // A flat scan with one spike poking 0.05 mm through the guide's flat underside (z 0.25): the
    // underside goes back past the spike's tip to the clearance (pushed on the other way, it would
    // only take the spike in deeper). Faces turned either way; the box stays closed.
    vtkSmartPointer<vtkPolyData> surface = mxtest::heightField(-3, 3, -3, 3, 0.25, [](double x, double y) {
        return std::abs(x) < 1e-9 && std::abs(y) < 1e-9 ? 0.3 : 0.0;
    });
    for (bool inwards : {false, true}) {
        SCOPED_TRACE(inwards ? "faces turned inwards" : "faces turned outwards");
        vtkNew<vtkCubeSource> box;
        box->SetBounds(-2, 2, -2, 2, 0.25, 3);
        vtkNew<vtkTriangleFilter> triangles;
        triangles->SetInputConnection(box->GetOutputPort());
        vtkNew<vtkReverseSense> reverse;
        reverse->SetInputConnection(triangles->GetOutputPort());
        reverse->SetReverseCells(inwards);
        reverse->Update();
        auto guide = vtkSmartPointer<vtkPolyData>::New();
        guide->DeepCopy(reverse->GetOutput());
        ASSERT_EQ(mx::guide::BuildPipeline::enclosedVolume(guide) > 0, !inwards);
        EXPECT_GT(ClearanceBand::keepClear(guide, surface, kClearance, 0.3), 0u);
        vtkNew<vtkSelectEnclosedPoints> enclosed;
        enclosed->SetInputData(surface);
        enclosed->SetSurfaceData(guide);
        enclosed->Update();
        for (vtkIdType i = 0; i < surface->GetNumberOfPoints(); ++i) EXPECT_FALSE(enclosed->IsInside(i)) << "vertex " << i;
        EXPECT_GE(nearestVertex(guide, surface), kClearance - 1e-6);
        EXPECT_EQ(openEdgesByCoordinates(guide), 0);
        // The box's top did not move.
        double b[6];
        guide->GetBounds(b);
        EXPECT_EQ(b[5], 3.0);
    }
}

TEST(GuideKeepsClear, NoToothToExtractOrAnEmptyOneLeavesTheClearanceAsItIs) {
    // A slot without a tooth (null) or with an empty mesh clears nothing of the surface: the guide
    // is moved off the rim as without teeth to extract.
    vtkSmartPointer<vtkPolyData> surface = rim();
    vtkSmartPointer<vtkPolyData> guide = chamferedGuide();
    ASSERT_LT(nearestVertex(guide, surface), 0.075);
    const std::vector<vtkSmartPointer<vtkPolyData>> removed = {nullptr, vtkSmartPointer<vtkPolyData>::New()};
    EXPECT_GT(ClearanceBand::keepClear(guide, surface, kClearance, 0.3, removed), 0u);
    EXPECT_GE(nearestVertex(guide, surface), kClearance - 1e-6);
    EXPECT_EQ(openEdgesByCoordinates(guide), 0);
}

}  // namespace keepclear_test
