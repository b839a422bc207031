// The built guide is as thick over the teeth as the window's "Thickness (mm)" says: on the jaw
// phantom's scan, a guide over the last four teeth of one side with an implant in the gap of the
// first molar, in both jaws, at 2 and 5 mm at 0.1 mm (the coarsest resolution of the guide types'
// own ranges) and at 1, 2, 3, 4, 4.1, 4.2, 4.3 and 5 mm at 0.3 mm (where a large design or a small
// memory budget takes the window's resolution), and at 5 mm at 0.06 mm (the automatic resolution of
// a full arch). Over every crown the guide
// rests on, each ray from the scan along the occlusal direction leaves the guide within 0.25 mm of
// the thickness set, and each thicker setting gives a thicker guide over every crown; the guide
// stays one closed part with no scan vertex inside, keeping its clearance.
#include <gtest/gtest.h>

#include <string>
#include <vector>


#include "plugin/guide/logic/BuildPipeline.h"
#include "plugin/volume/MXVolumeContext.h"
#include "tests/support/plugin/GuideOnScan.h"
#include "tests/support/plugin/JawParams.h"
#include "tests/support/plugin/PhantomGuide.h"

namespace guidethickness_test {

using mx::MXVolumeContext;
using mx::guide::BuildFailure;
using mx::guide::BuildPipeline;
using mx::guide::BuildResult;
using mx::guide::BuildSnapshot;
using mx::phantom::Jaw;

constexpr double kClearance = 0.1;
constexpr double kTolerance = 0.25;

MXVolumeContext machine() {
    MXVolumeContext c;
    c.physicalMemory = [] { return uint64_t(8) << 30; };
    c.drillGuideType = 1;
    return c;
}

class GuideThickness : public ::testing::TestWithParam<Jaw> {};

INSTANTIATE_TEST_SUITE_P(Jaws, GuideThickness, ::testing::Values(Jaw::Mandible, Jaw::Maxilla),
                         mxtest::JawParamName());

TEST_P(GuideThickness, TheGuideOverTheCrownsIsTheThicknessSet) {
    const bool maxilla = GetParam() == Jaw::Maxilla;
    mxtest::PhantomGuideRequest request;
    request.jaw = GetParam();
    request.missingTeeth = std::vector<int>{maxilla ? 26 : 36};
    request.implants = {{maxilla ? 26 : 36, 0.0}};
    request.firstTooth = maxilla ? 24 : 34;
    request.lastTooth = maxilla ? 27 : 37;
    request.nodes = 5;
    MXVolumeContext context = machine();
    mxtest::PhantomGuide scene = mxtest::makePhantomGuide(request, context);
    ASSERT_TRUE(scene.guide);
    ASSERT_TRUE(scene.surfaceVolume);
    const std::vector<int> crowns = maxilla ? std::vector<int>{24, 25, 27} : std::vector<int>{34, 35, 37};

    struct Series {
        double resolution;
        std::vector<float> thicknesses;
        double step;  // each setting's guide at least this much thicker over every crown
    };
    // Whole millimetres and, at the coarse grid, where half a voxel is more than a tenth, tenths.
    // And the thickest at a fine grid, where the guide comes down to the gum round the implant's
    // sleeve, as far as the patient surface's clip, beyond which the scan goes on.
    const Series series[] = {{0.1, {2.0f, 5.0f}, 0.5},
                             {0.3, {1.0f, 2.0f, 3.0f, 4.0f, 4.1f, 4.2f, 4.3f, 5.0f}, 0.05},
                             {0.06, {5.0f}, 0.5}};
    for (const Series& run : series) {
        const double resolution = run.resolution;
        std::vector<double> previous(crowns.size(), 0.0);
        for (float thickness : run.thicknesses) {
            SCOPED_TRACE(testing::Message() << thickness << " mm at " << resolution << " mm");
            scene.guide->setThickness(thickness);
            ASSERT_FLOAT_EQ(scene.guide->thickness(), thickness);
            scene.guide->autoResolution = false;
            scene.guide->resolution = resolution;
            const BuildSnapshot snapshot = mxtest::phantomSnapshot(scene);
            MXVolumeContext build = machine();
            build.reverseUndercutVolumeDataScan = scene.maxillary;
            BuildPipeline pipeline(build);
            const BuildResult result = pipeline.run(snapshot);
            ASSERT_EQ(result.failure, BuildFailure::None) << result.reason;
            ASSERT_DOUBLE_EQ(result.spacing[2], resolution);
            EXPECT_EQ(BuildPipeline::countParts(result.mesh), 1);

            const mxtest::CrownThickness measured = mxtest::measureCrownThickness(scene, result.mesh);
            EXPECT_GE(measured.smallest(), thickness - kTolerance);
            EXPECT_LE(measured.largest(), thickness + kTolerance);
            for (size_t k = 0; k < crowns.size(); ++k) {
                const auto rays = measured.byTooth.find(crowns[k]);
                ASSERT_NE(rays, measured.byTooth.end()) << "tooth " << crowns[k];
                ASSERT_GT(rays->second.size(), 10u) << "tooth " << crowns[k];
                const double median = measured.median(crowns[k]);
                EXPECT_NEAR(median, thickness, kTolerance) << "tooth " << crowns[k];
                EXPECT_GT(median, previous[k] + run.step) << "tooth " << crowns[k] << ": thicker than at the setting before";
                previous[k] = median;
            }

            // No scan vertex inside the guide; those it faces keep the clearance.
            const mxtest::ScanClearance fit = mxtest::scanClearance(scene.scan, result.mesh);
            EXPECT_GT(fit.facing, 1000);
            EXPECT_EQ(fit.inside, 0);
            EXPECT_GE(fit.nearest, kClearance - resolution / 10);
        }
    }
}

}  // namespace guidethickness_test
