// The guide's arch at the thick end of what the guide window accepts (up to 5 mm), in both jaws of
// the phantom, the guide resting on its scan along the premolars and molars of one side: each
// thickness gives a closed arch, and a thicker one wraps the thinner one (every vertex of the
// thinner arch lies inside the thicker one, within the meshing's corner cutting) and encloses more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <vtkImplicitPolyDataDistance.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSelectEnclosedPoints.h>
#include <vtkStaticCleanPolyData.h>

#include "platform/Log.h"
#include "plugin/guide/logic/BuildPipeline.h"
#include "tests/support/plugin/JawParams.h"
#include "tests/support/plugin/MeshChecks.h"
#include "tests/support/plugin/PhantomGuide.h"

namespace thickguidearch_test {

using mx::MXVolumeContext;
using mx::phantom::Jaw;

// The tooth-supported guide's preview grid spacing (mm).
constexpr double kPreviewSpacing = 0.5;

MXVolumeContext machine() {
    MXVolumeContext c;
    c.physicalMemory = [] { return uint64_t(8) << 30; };
    c.drillGuideType = 1;
    return c;
}

// How far the vertices of `inner` lie outside `outer` at most (0 when all lie inside).
double farthestOutside(vtkPolyData* inner, vtkPolyData* outer) {
    vtkNew<vtkSelectEnclosedPoints> select;
    select->SetInputData(inner);
    select->SetSurfaceData(outer);
    select->SetTolerance(1e-7);
    select->Update();
    vtkNew<vtkImplicitPolyDataDistance> distance;
    distance->SetInput(outer);
    double farthest = 0;
    for (vtkIdType i = 0; i < inner->GetNumberOfPoints(); ++i)
        if (!select->IsInside(i))
            farthest = std::max(farthest, std::abs(distance->EvaluateFunction(inner->GetPoint(i))));
    return farthest;
}

class ThickGuideArch : public ::testing::TestWithParam<Jaw> {};

INSTANTIATE_TEST_SUITE_P(Jaws, ThickGuideArch, ::testing::Values(Jaw::Mandible, Jaw::Maxilla),
                         mxtest::JawParamName());

TEST_P(ThickGuideArch, EveryThicknessUpToFiveMillimetresGivesAThickerArch) {
    platform::LogCapture log;
    mxtest::PhantomGuideRequest request;
    request.jaw = GetParam();
    const bool maxilla = GetParam() == Jaw::Maxilla;
    request.firstTooth = maxilla ? 24 : 34;
    request.lastTooth = maxilla ? 27 : 37;
    request.nodes = 5;
    MXVolumeContext context = machine();
    mxtest::PhantomGuide scene = mxtest::makePhantomGuide(request, context);
    ASSERT_TRUE(scene.guide);
    ASSERT_TRUE(scene.surfaceVolume);
    ASSERT_EQ(scene.maxillary, maxilla);

    std::vector<vtkSmartPointer<vtkPolyData>> arches;
    std::vector<double> volumes;
    const float thicknesses[] = {4.0f, 4.4f, 4.5f, 5.0f};
    for (float thickness : thicknesses) {
        SCOPED_TRACE(testing::Message() << "thickness " << thickness);
        scene.guide->setThickness(thickness);
        ASSERT_FLOAT_EQ(scene.guide->thickness(), thickness) << "the guide takes it";
        mx::guide::BuildSnapshot snapshot = mxtest::phantomSnapshot(scene);
        vtkSmartPointer<vtkPolyData> arch = snapshot.makeArch(context);
        ASSERT_TRUE(arch);
        ASSERT_GT(arch->GetNumberOfCells(), 1000);
        vtkNew<vtkStaticCleanPolyData> merged;
        merged->SetInputData(arch);
        merged->Update();
        EXPECT_EQ(mxtest::boundaryEdgeCount(merged->GetOutput()), 0) << "closed";
        volumes.push_back(mx::guide::BuildPipeline::enclosedVolume(merged->GetOutput()));
        arches.push_back(merged->GetOutput());
    }
    for (size_t k = 1; k < arches.size(); ++k) {
        SCOPED_TRACE(testing::Message() << thicknesses[k - 1] << " mm within " << thicknesses[k] << " mm");
        EXPECT_GT(std::abs(volumes[k]), std::abs(volumes[k - 1]) + 1.0);
        // Within the marching cubes' own corner cutting: well under one voxel of the preview grid.
        EXPECT_LT(farthestOutside(arches[k - 1], arches[k]), 0.6 * kPreviewSpacing);
    }
}

}  // namespace thickguidearch_test
