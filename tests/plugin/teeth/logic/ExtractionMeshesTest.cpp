// The extraction's meshes on open scans of both jaws, wound either way, with a closed tooth over a
// crown and across the scan's border: the working model without the tooth (nothing of it inside
// the tooth or over the old surface, a socket under the tooth, the rest as it was, no new hole),
// and the preview cut from the decimated clip in the same way.
#include <gtest/gtest.h>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkSphereSource.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <cmath>
#include <string>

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
        // The extraction's surface within the box, as the preview showed it (the preview's clip is
        // decimated: its vertices lie on the extraction's surface within a tenth of a millimetre).
        vtkSmartPointer<vtkPolyData> model = ExtractionMeshes::modelWithoutTooth(scan, tooth, c.maxillary);
        const std::vector<double> apart = mxtest::vertexDistances(preview, model);
        EXPECT_LT(*std::max_element(apart.begin(), apart.end()), 0.1);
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
