// The guide built where the scan ends under it: a maxillary scan whose palatal side stops on the
// slope of the palate, inside the palatal region of a guide that rests on the palate (as an
// intra-oral scan often does), and scans of both jaws whose inner side stops on the ridge's slope
// within the guide's band. The guide must not wrap round the scan's end: no vertex of the scan,
// those of its open edge included, lies inside the guide, and the guide keeps its clearance from
// the edge. Nor may it reach past that end: whatever lies beyond what was scanned (the same jaw
// scanned further), the guide lies over the scanned surface only and seats.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include <vtkCellArray.h>
#include <vtkFeatureEdges.h>
#include <vtkImplicitPolyDataDistance.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSelectEnclosedPoints.h>
#include <vtkSmartPointer.h>

#include "plugin/guide/logic/BuildPipeline.h"
#include "plugin/volume/MXVolumeContext.h"
#include "tests/plugin/guide/logic/JawScanGuide.h"
#include "tests/support/plugin/MeshChecks.h"

namespace scanedgeguide_test {

using mx::MXVolumeContext;
using mx::guide::BuildFailure;
using mx::guide::BuildResult;
using mxtest::Jaw;

struct EdgeCase {
    const char* name;
    bool maxilla, palatal;
    double edge;  // where the scan stops inside the arch, from the arch's centre
};

TEST(GuideOnAScanEndingUnderIt, NoScanVertexLiesInsideTheGuideItsEdgeIncluded) {
    const EdgeCase cases[] = {
        {"maxilla, palatal, on the vault's slope", true, true, 7.5},
        {"maxilla, on the ridge's slope within the band", true, false, 12.5},
        {"mandible, on the ridge's slope within the band", false, false, 12.5},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Jaw jaw;
        jaw.maxilla = c.maxilla;
        jaw.innerEnd = c.edge;
        const vtkSmartPointer<vtkPolyData> scan = jaw.scan();
        MXVolumeContext ctx = mxtest::jawContext(c.maxilla);
        mxtest::JawGuideOptions options;
        options.palatal = c.palatal;
        options.archSurface = false;
        const BuildResult r = mxtest::buildJawGuide(jaw, scan, options, ctx);
        EXPECT_EQ(r.failure, BuildFailure::None) << r.reason;
        if (!r.mesh) continue;
        EXPECT_EQ(mxtest::shells(r.mesh), 1);

        vtkNew<vtkSelectEnclosedPoints> enclosed;
        enclosed->SetInputData(scan);
        enclosed->SetSurfaceData(r.mesh);
        enclosed->SetTolerance(1e-7);
        enclosed->Update();
        vtkNew<vtkImplicitPolyDataDistance> distance;
        distance->SetInput(r.mesh);
        int inside = 0, edgeInside = 0, edgeNear = 0;
        double deepest = 0, nearestEdge = 1e9;
        for (vtkIdType i = 0; i < scan->GetNumberOfPoints(); ++i) {
            double p[3];
            scan->GetPoint(i, p);
            const bool edge = Jaw::radial(p[0], p[1]) < jaw.innerEnd + 0.5;
            const double d = std::fabs(distance->EvaluateFunction(p));
            if (edge && d < 1.0) {
                ++edgeNear;
                nearestEdge = std::min(nearestEdge, d);
            }
            if (!enclosed->IsInside(i)) continue;
            ++inside;
            edgeInside += edge;
            deepest = std::max(deepest, d);
        }
        EXPECT_EQ(inside, 0) << edgeInside << " on the edge, the deepest " << deepest;
        // The guide reaches the edge and keeps its clearance from it.
        EXPECT_GT(edgeNear, 50);
        EXPECT_GE(nearestEdge, 0.1 - 0.1 / 10);
    }
}

// A guide on the palate of an upper jaw whose scan stops on the vault's slope, and on a lower jaw
// whose scan stops on the lingual slope of the ridge within the guide's band, built as the 3D view
// builds it (the palatal option on) at thicknesses across the palatal range and at coarse and fine
// resolutions. Checked against the same jaw scanned 4 mm further up the vault (down the lingual
// side, on the lower jaw): none of that surface's vertices lies inside the guide. Seen along the
// way the guide goes on, the guide lies within the scan's edge in plan and rises nowhere beyond
// its level, yet reaches the edge (to within half a millimetre).
struct BeyondCase {
    const char* name;
    bool maxilla;
    double edge;  // where the scan stops inside the arch, from the arch's centre
    float thickness;
    double resolution;
};

TEST(GuideOnAScanEndingUnderIt, LiesOverTheScannedSurfaceOnlyWhateverLiesBeyondItsEdge) {
    const BeyondCase cases[] = {
        {"maxilla, 1.5 mm, 0.3 mm", true, 7.5, 1.5f, 0.3},     {"maxilla, 3 mm, 0.1 mm", true, 7.5, 3.0f, 0.1},
        {"maxilla, 5 mm, 0.2 mm", true, 7.5, 5.0f, 0.2},       {"mandible, 2 mm, 0.07 mm", false, 12.5, 2.0f, 0.07},
        {"mandible, 5 mm, 0.3 mm", false, 12.5, 5.0f, 0.3},
    };
    for (const BeyondCase& c : cases) {
        SCOPED_TRACE(c.name);
        Jaw jaw;
        jaw.maxilla = c.maxilla;
        jaw.innerEnd = c.edge;
        const vtkSmartPointer<vtkPolyData> scan = jaw.scan();
        // The same jaw cut 4 mm further from the crest (the height rises towards the middle).
        Jaw further = jaw;
        while (further.height(further.innerEnd) < jaw.height(jaw.innerEnd) + 4.0) further.innerEnd -= 0.01;
        const vtkSmartPointer<vtkPolyData> longer = further.scan();
        MXVolumeContext ctx = mxtest::jawContext(c.maxilla);
        mxtest::JawGuideOptions options;
        options.palatal = true;
        options.thickness = c.thickness;
        options.resolution = c.resolution;
        const BuildResult r = mxtest::buildJawGuide(jaw, scan, options, ctx);
        ASSERT_EQ(r.failure, BuildFailure::None) << r.reason;
        ASSERT_TRUE(r.mesh);
        EXPECT_EQ(mxtest::shells(r.mesh), 1);

        vtkNew<vtkSelectEnclosedPoints> enclosed;
        enclosed->SetInputData(longer);
        enclosed->SetSurfaceData(r.mesh);
        enclosed->SetTolerance(1e-7);
        enclosed->Update();
        vtkNew<vtkImplicitPolyDataDistance> distance;
        distance->SetInput(r.mesh);
        int inside = 0;
        double deepest = 0;
        for (vtkIdType i = 0; i < longer->GetNumberOfPoints(); ++i) {
            if (!enclosed->IsInside(i)) continue;
            ++inside;
            deepest = std::max(deepest, std::fabs(distance->EvaluateFunction(longer->GetPoint(i))));
        }
        EXPECT_EQ(inside, 0) << "of the longer surface's vertices, the deepest " << deepest << " mm";

        // Beyond the edge in plan (towards the arch's centre) and beyond its level (towards the
        // tissue), and how near the edge the guide comes.
        const double edgeLevel = jaw.z(jaw.innerEnd, 0.0), tissue = c.maxilla ? 1.0 : -1.0;
        double beyondInPlan = -1e9, aboveEdge = -1e9;
        for (vtkIdType i = 0; i < r.mesh->GetNumberOfPoints(); ++i) {
            double p[3];
            r.mesh->GetPoint(i, p);
            const double r = Jaw::radial(p[0], p[1]);
            beyondInPlan = std::max(beyondInPlan, jaw.innerEnd - r);
            // Beside the edge (the band elsewhere goes on down a lower jaw's buccal side).
            if (r < jaw.innerEnd + 1.0) aboveEdge = std::max(aboveEdge, tissue * (p[2] - edgeLevel));
        }
        EXPECT_LE(beyondInPlan, 0.0) << "above the edge by " << aboveEdge << " mm";
        EXPECT_LE(aboveEdge, 0.0) << "beyond the edge in plan by " << beyondInPlan << " mm";
        EXPECT_GT(beyondInPlan, -0.5);
    }
}

}  // namespace scanedgeguide_test
