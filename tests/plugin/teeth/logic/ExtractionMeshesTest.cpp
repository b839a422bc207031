// The extraction's meshes on open scans of both jaws, wound either way, with a closed tooth over a
// crown and across the scan's border: the working model without the tooth (nothing of it inside
// the tooth or over the old surface, a socket under the tooth, the rest as it was, no new hole),
// and the preview cut from the decimated clip in the same way.
#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkSphereSource.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "plugin/teeth/logic/ExtractionMeshes.h"
#include "tests/support/plugin/ExtractionChecks.h"
#include "tests/support/plugin/MeshChecks.h"

namespace extractionmeshes_test {

using mx::teeth::ExtractionMeshes;

// A closed tooth of 6.8 x 6.4 x 14 mm standing on the gum at (x, 0): from 2 mm into the jaw to
// well over the crown (the occlusal side up for the mandible, down for the maxilla).
vtkSmartPointer<vtkPolyData> toothAt(double x, bool maxillary) {
    auto sphere = vtkSmartPointer<vtkSphereSource>::New();
    sphere->SetRadius(0.5);
    sphere->SetThetaResolution(40);
    sphere->SetPhiResolution(40);
    auto transform = vtkSmartPointer<vtkTransform>::New();
    const double centre = mxtest::scanGum(0.0) - 2.0 + 7.0;
    transform->Translate(x, 0.0, maxillary ? -centre : centre);
    transform->Scale(6.8, 6.4, 14.0);
    auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    filter->SetInputConnection(sphere->GetOutputPort());
    filter->SetTransform(transform);
    filter->Update();
    vtkSmartPointer<vtkPolyData> tooth = filter->GetOutput();
    return tooth;
}

struct Case {
    const char* name;
    bool maxillary;
    bool woundOut;
    double x;  // where the tooth stands
};

const Case kCases[] = {
    {"mandible, wound out, over the middle crown", false, true, 0.0},
    {"mandible, wound in, over the middle crown", false, false, 0.0},
    {"maxilla, wound out, over the middle crown", true, true, 0.0},
    {"maxilla, wound in, over the middle crown", true, false, 0.0},
    {"mandible, wound out, across the scan's border", false, true, 14.0},
    {"maxilla, wound in, across the scan's border", true, false, 14.0},
    {"mandible, wound in, beside a crown", false, false, 4.2},
};

// The working model loses the tooth's volume; outside the tooth's grown box it is as it was.
TEST(ExtractionMeshes, ModelWithoutToothOnOpenScansOfBothJaws) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        vtkSmartPointer<vtkPolyData> scan = mxtest::openJawScan(c.maxillary, c.woundOut);
        vtkSmartPointer<vtkPolyData> tooth = toothAt(c.x, c.maxillary);
        vtkSmartPointer<vtkPolyData> model = ExtractionMeshes::modelWithoutTooth(scan, tooth, c.maxillary);
        mxtest::expectToothExtracted(scan, model, tooth, c.maxillary, ExtractionMeshes::kClipMargin);
    }
}

// The preview is the same cut on the decimated clip: nothing inside the tooth or over the old
// surface, the clip's open rim without a new loop, and it lies on the extraction's result.
TEST(ExtractionMeshes, PreviewIsTheExtractionsCut) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        vtkSmartPointer<vtkPolyData> scan = mxtest::openJawScan(c.maxillary, c.woundOut);
        vtkSmartPointer<vtkPolyData> tooth = toothAt(c.x, c.maxillary);
        vtkSmartPointer<vtkPolyData> clip = ExtractionMeshes::clipAroundTooth(scan, tooth);
        vtkSmartPointer<vtkPolyData> preview = ExtractionMeshes::cutTooth(clip, tooth, c.maxillary);
        ASSERT_GT(preview->GetNumberOfPolys(), 0);
        mxtest::ToothVolume volume(tooth);
        mxtest::OcclusalHeight old(clip, c.maxillary);
        double deepest = 0.0, highest = -1e9;
        for (vtkIdType i = 0; i < preview->GetNumberOfPoints(); ++i) {
            double p[3], height = 0.0;
            preview->GetPoint(i, p);
            deepest = std::min(deepest, volume.signedDistance(p));
            if (old.at(p[0], p[1], &height)) highest = std::max(highest, old.above(p[2], height));
        }
        EXPECT_GT(deepest, -0.01);
        EXPECT_LT(highest, 0.01);
        EXPECT_EQ(mxtest::openRim(preview).loops, mxtest::openRim(clip).loops);
        EXPECT_EQ(mxtest::edgesRunTwiceTheSameWay(preview), 0);
        // The extraction's surface within the box, as the preview showed it (the preview's clip is
        // decimated: its vertices lie on the extraction's surface within a tenth of a millimetre).
        vtkSmartPointer<vtkPolyData> model = ExtractionMeshes::modelWithoutTooth(scan, tooth, c.maxillary);
        const std::vector<double> apart = mxtest::vertexDistances(preview, model);
        EXPECT_LT(*std::max_element(apart.begin(), apart.end()), 0.1);
    }
}

// A flat open grid at z = 0 over [-half, half] mm in both directions with steps of `step` mm, its
// triangles facing up, and a cone of `height` mm and base radius 0.5 mm standing on it at
// (0.1, 0.1) (none without height).
vtkSmartPointer<vtkPolyData> plateWithSpike(double half, double step, double height) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    const int n = int(std::lround(2 * half / step)) + 1;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double x = -half + i * step, y = -half + j * step;
            const double r = std::hypot(x - 0.1, y - 0.1);
            points->InsertNextPoint(x, y, height * std::max(0.0, 1.0 - r / 0.5));
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const vtkIdType a = j * n + i, b = a + 1, c = a + n + 1, d = a + n;
            const vtkIdType t1[3] = {a, b, c}, t2[3] = {a, c, d};
            polys->InsertNextCell(3, t1);
            polys->InsertNextCell(3, t2);
        }
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(polys);
    return mesh;
}

// A closed surface of triangles between the given corners (each triangle facing out).
vtkSmartPointer<vtkPolyData> solid(const std::vector<std::array<double, 3>>& corners, const std::vector<std::array<vtkIdType, 3>>& faces) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    for (const auto& c : corners) points->InsertNextPoint(c.data());
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    for (const auto& f : faces) polys->InsertNextCell(3, f.data());
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(polys);
    return mesh;
}

// Where one surface crosses the other between the other's points, only one of the two cuts
// sees the crossing; the small rim it leaves is closed, so that no hole opens:
// - a spike of the scan into a coarse tooth's face (between the tooth's corners): the scan's rim
//   is closed on the tooth's face, flat, and the spike's tip is gone;
// - a coarse tooth's tip through the scan between the scan's points: the socket's rim is closed
//   just under the scan (within the tip's height of the tooth's surface).
TEST(ExtractionMeshes, CrossingsBetweenTheOtherSurfacesPointsAreClosed) {
    {
        SCOPED_TRACE("the scan's spike into the tooth's face");
        vtkSmartPointer<vtkPolyData> scan = plateWithSpike(5.0, 0.5, 3.0);
        vtkSmartPointer<vtkPolyData> cube = solid({{-3, -3, 1}, {3, -3, 1}, {3, 3, 1}, {-3, 3, 1}, {-3, -3, 7}, {3, -3, 7}, {3, 3, 7}, {-3, 3, 7}},
                                                  {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                                   {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}});
        vtkSmartPointer<vtkPolyData> model = ExtractionMeshes::modelWithoutTooth(scan, cube, false);
        mxtest::expectToothExtracted(scan, model, cube, false, ExtractionMeshes::kClipMargin);
        double b[6];
        model->GetBounds(b);
        EXPECT_NEAR(b[5], 1.0, 1e-3);
    }
    {
        SCOPED_TRACE("the tooth's tip through the scan");
        vtkSmartPointer<vtkPolyData> scan = plateWithSpike(10.0, 2.0, 0.0);
        // An octahedron whose top corner stands 0.2 mm over the scan, inside one of its triangles.
        vtkSmartPointer<vtkPolyData> tip = solid({{0.3, 0.2, 0.2}, {0.3, 0.2, -6.2}, {3.3, 0.2, -3}, {0.3, 3.2, -3}, {-2.7, 0.2, -3}, {0.3, -2.8, -3}},
                                                 {{0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 2}, {1, 3, 2}, {1, 4, 3}, {1, 5, 4}, {1, 2, 5}});
        vtkSmartPointer<vtkPolyData> model = ExtractionMeshes::modelWithoutTooth(scan, tip, false);
        EXPECT_EQ(mxtest::openRim(model).loops, mxtest::openRim(scan).loops);
        EXPECT_EQ(mxtest::edgesRunTwiceTheSameWay(model), 0);
        mxtest::ToothVolume volume(tip);
        for (vtkIdType i = 0; i < model->GetNumberOfPoints(); ++i) {
            double p[3];
            model->GetPoint(i, p);
            ASSERT_GT(volume.signedDistance(p), -0.2) << p[0] << " " << p[1] << " " << p[2];
        }
    }
}

// A tooth away from the scan takes nothing; a scan wholly inside the tooth leaves nothing.
TEST(ExtractionMeshes, NothingToCutOrNothingLeft) {
    vtkSmartPointer<vtkPolyData> scan = mxtest::openJawScan(false, true, 1.0);
    vtkSmartPointer<vtkPolyData> away = toothAt(40.0, false);
    vtkSmartPointer<vtkPolyData> model = ExtractionMeshes::modelWithoutTooth(scan, away, false);
    EXPECT_EQ(mxtest::surfaceDistance(model, scan).max, 0.0);
    EXPECT_EQ(ExtractionMeshes::cutTooth(ExtractionMeshes::clipAroundTooth(scan, away), away, false)->GetNumberOfPoints(), 0);

    auto big = vtkSmartPointer<vtkSphereSource>::New();
    big->SetRadius(40.0);
    big->SetThetaResolution(30);
    big->SetPhiResolution(30);
    big->Update();
    EXPECT_EQ(ExtractionMeshes::modelWithoutTooth(scan, big->GetOutput(), false)->GetNumberOfPoints(), 0);
}

}  // namespace extractionmeshes_test
