// The guide the build makes on a jaw with crowns, with the arch surface set as the 3D view sets it
// (the arch trimmed to the thickness from the scan): the guide keeps its clearance of 0.1 mm from
// the scan (no scan vertex inside it, none it faces nearer than the clearance, the crowns'
// occlusal faces the clearance away) and over the crowns, the end ones its end nodes sit on
// included, its cover is the thickness set less that clearance, in both jaws, at 2 and 3 mm, at
// every grid the guide window allows: 0.1, 0.2 and 0.3 mm (the coarse ones a large design or a
// small memory budget brings) and the automatic resolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "plugin/guide/logic/BuildPipeline.h"
#include "plugin/volume/MXVolumeContext.h"
#include "tests/plugin/guide/logic/JawScanGuide.h"
#include "tests/support/plugin/GuideOnScan.h"
#include "tests/support/plugin/MeshChecks.h"

namespace guideovercrowns_test {

using mx::MXVolumeContext;
using mx::guide::BuildFailure;
using mx::guide::BuildResult;
using mxtest::Jaw;

constexpr double kClearance = 0.1;

struct CrownCase {
    const char* name;
    bool maxilla;
    float thickness;
    double resolution;  // 0: the automatic resolution
};

TEST(GuideOverCrowns, KeepsItsClearanceAndIsTheThicknessLessTheClearance) {
    const CrownCase cases[] = {
        {"maxilla, 2 mm, 0.3 mm", true, 2.0f, 0.3},     {"maxilla, 3 mm, 0.1 mm", true, 3.0f, 0.1},
        {"mandible, 3 mm, 0.3 mm", false, 3.0f, 0.3},   {"mandible, 2 mm, 0.1 mm", false, 2.0f, 0.1},
        {"maxilla, 3 mm, 0.2 mm", true, 3.0f, 0.2},     {"mandible, 2 mm, 0.2 mm", false, 2.0f, 0.2},
        {"maxilla, 2 mm, automatic", true, 2.0f, 0.0},  {"mandible, 3 mm, automatic", false, 3.0f, 0.0},
    };
    for (const CrownCase& c : cases) {
        SCOPED_TRACE(c.name);
        Jaw jaw;
        jaw.maxilla = c.maxilla;
        jaw.crowns = true;
        jaw.step = 0.2;
        jaw.innerEnd = 9.0;
        const vtkSmartPointer<vtkPolyData> scan = jaw.scan();
        MXVolumeContext ctx = mxtest::jawContext(c.maxilla);
        mxtest::JawGuideOptions options;
        options.thickness = c.thickness;
        options.resolution = c.resolution;
        options.automatic = c.resolution == 0.0;
        const BuildResult r = mxtest::buildJawGuide(jaw, scan, options, ctx);
        ASSERT_EQ(r.failure, BuildFailure::None) << r.reason;
        ASSERT_TRUE(r.mesh);
        EXPECT_EQ(mxtest::shells(r.mesh), 1);
        const double voxel = r.spacing[2];
        if (options.automatic) EXPECT_LT(voxel, 0.1);

        // No scan vertex inside; those the guide faces keep the clearance.
        const mxtest::ScanClearance clear = mxtest::scanClearance(scan, r.mesh);
        EXPECT_EQ(clear.inside, 0);
        EXPECT_GT(clear.facing, 2000);
        // At every resolution: what the coarse grid's iso-surface lacks of it on the crowns' round
        // edges is made good after the meshing.
        EXPECT_GE(clear.nearest, kClearance - 0.005) << "at " << clear.at[0] << " " << clear.at[1] << " " << clear.at[2];

        // Over the crowns' occlusal faces: the guide's inner side the clearance away, its outer side
        // the thickness away, so that its cover is the thickness less the clearance within 0.05 mm
        // (each ray within a tenth of a millimetre more, and a few over a crown's buccal edge, where
        // the arch's outer side stays lower, within 0.4 mm less); over the end crowns as well, up
        // to the ends of their faces' middles beyond the end nodes.
        const mxtest::OverCrowns over = mxtest::measureOverCrowns(jaw, scan, r.mesh);
        ASSERT_GT(over.thickness.size(), 300u);
        ASSERT_GT(over.endThickness.size(), 150u);
        ASSERT_EQ(over.clearance.size(), over.thickness.size()) << "rays that meet no guide";
        ASSERT_EQ(over.endClearance.size(), over.endThickness.size()) << "rays over the end crowns that meet no guide";
        std::vector<double> outer;
        for (size_t k = 0; k < over.thickness.size(); ++k) outer.push_back(over.clearance[k] + over.thickness[k]);
        const double material = double(c.thickness) - kClearance;
        const double clearance = mxtest::OverCrowns::median(over.clearance);
        const double cover = mxtest::OverCrowns::median(over.thickness);
        const auto [thinnest, thickest] = std::minmax_element(over.thickness.begin(), over.thickness.end());
        const auto [closest, farthest] = std::minmax_element(over.clearance.begin(), over.clearance.end());
        const auto [endThinnest, endThickest] = std::minmax_element(over.endThickness.begin(), over.endThickness.end());
        SCOPED_TRACE(testing::Message() << "at " << voxel << " mm: clearance " << *closest << " .. " << *farthest << " (median "
                                        << clearance << "), cover " << *thinnest << " .. " << *thickest << " (median " << cover
                                        << "), over the end crowns " << *endThinnest << " .. " << *endThickest << " (median "
                                        << mxtest::OverCrowns::median(over.endThickness) << ")");
        EXPECT_GE(*closest, kClearance - voxel / 10);
        EXPECT_NEAR(clearance, kClearance, 0.025);
        EXPECT_NEAR(mxtest::OverCrowns::median(outer), double(c.thickness), 0.05);
        EXPECT_NEAR(cover, material, 0.05);
        EXPECT_GE(*thinnest, material - 0.4);
        EXPECT_LE(*thickest, material + 0.1);
        EXPECT_NEAR(mxtest::OverCrowns::median(over.endThickness), material, 0.05);
        EXPECT_NEAR(mxtest::OverCrowns::median(over.endClearance), kClearance, 0.025);
        EXPECT_GE(*endThinnest, material - 0.4);
        EXPECT_LE(*endThickest, material + 0.1);
    }
}

}  // namespace guideovercrowns_test
