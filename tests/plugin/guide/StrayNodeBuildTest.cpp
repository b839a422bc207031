// A tooth-supported guide on the jaw phantom's scan with one node clicked far from the others (across
// the palate towards the pharynx while the guide rests on the palate; under the mandible): the
// node is named before the build with the number the guide's node list gives it, and with the
// refusal's advice followed (the node deleted, or moved beside the others) nothing is named and the
// guide builds in one piece along the arch, reaching nowhere near where the far node was.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <vtkPolyData.h>

#include "plugin/guide/logic/BoneRegion.h"
#include "plugin/guide/logic/BuildPipeline.h"
#include "plugin/guide/logic/GuideParts.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/volume/MXVolumeContext.h"
#include "tests/support/plugin/PhantomGuide.h"

namespace straynodebuild_test {

using mx::MXVolumeContext;
using mx::guide::BuildFailure;
using mx::guide::BuildPipeline;
using mx::guide::BuildResult;
using mx::guide::GuideParts;
using mx::phantom::Jaw;

TEST(StrayNodeBuild, AFarNodeIsNamedAndWithTheAdviceFollowedTheGuideBuildsAlongTheArch) {
    const struct {
        const char* name;
        Jaw jaw;
        bool palatal;
        bool moved;  // the advice followed by moving the node beside the others (else deleting it)
    } cases[] = {{"a maxilla, the guide resting on the palate, the node deleted", Jaw::Maxilla, true, false},
                 {"a mandible, the node moved beside the others", Jaw::Mandible, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mxtest::PhantomGuideRequest request;
        request.jaw = c.jaw;
        request.implants = {{c.jaw == Jaw::Maxilla ? 26 : 36, 0.0}};
        request.nodes = 10;
        request.palatal = c.palatal;
        MXVolumeContext ctx;
        ctx.physicalMemory = [] { return uint64_t(8) << 30; };
        ctx.drillGuideType = 1;
        mxtest::PhantomGuide scene = mxtest::makePhantomGuide(request, ctx);
        ASSERT_TRUE(scene.guide);
        ASSERT_TRUE(scene.surfaceVolume);
        const mx::phantom::Geometry& g = scene.geometry;
        std::vector<GuideParts::Node> arch = mx::guide::BoneRegion::nodesOf(*scene.guide);
        double archBack = -1e9;
        for (const auto& n : arch) archBack = std::max(archBack, n[1]);

        // From the last node: 36.6 mm back across the palate and up its vault (the maxilla), or
        // 29 mm under the mandible.
        const GuideParts::Node& last = arch.back();
        double far[3] = {last[0], last[1], last[2]};
        if (c.jaw == Jaw::Maxilla) {
            const double x = last[0] > 0 ? -0.45 : 0.45, y = 0.87, z = -g.toothDirection * 0.2;
            const double k = 36.6 / std::sqrt(x * x + y * y + z * z);
            far[0] += k * x, far[1] += k * y, far[2] += k * z;
        } else {
            far[2] -= 29.0;
        }
        const int index = scene.guide->insertDrillGuideNodeAtPosition(far);
        std::vector<mx::guide::BuildSleeve> planned;
        for (const auto& sleeve : scene.sleeves) planned.push_back({sleeve, false});
        const std::vector<GuideParts::StrayNode> strays =
            GuideParts::strays(mx::guide::BoneRegion::nodesOf(*scene.guide), GuideParts::sleeveAxes(planned));
        ASSERT_EQ(strays.size(), 1u);
        EXPECT_EQ(strays[0].node, index + 1);
        const QString told = GuideParts::strayRefusal(strays);
        EXPECT_TRUE(told.contains(QStringLiteral("Please delete guide node #%1 or move it").arg(index + 1))) << told.toStdString();

        // The advice followed.
        scene.guide->removeDrillGuideNodeAtIndex(index);
        if (c.moved) {
            // Beside the others: between the last two nodes, where the dentist clicks on the crowns.
            const GuideParts::Node& before = arch[arch.size() - 2];
            const double beside[3] = {(last[0] + before[0]) / 2, (last[1] + before[1]) / 2, std::max(last[2], before[2])};
            scene.guide->insertDrillGuideNodeAtPosition(beside);
        }
        EXPECT_TRUE(GuideParts::strays(mx::guide::BoneRegion::nodesOf(*scene.guide), GuideParts::sleeveAxes(planned)).empty());

        mx::guide::BuildSnapshot snapshot = mxtest::phantomSnapshot(scene);
        snapshot.resolution = 0.2;
        snapshot.autoResolution = false;
        ctx.reverseUndercutVolumeDataScan = scene.maxillary;
        BuildPipeline pipeline(ctx);
        const BuildResult built = pipeline.run(snapshot);
        ASSERT_EQ(built.failure, BuildFailure::None) << built.reason;
        ASSERT_TRUE(built.mesh);
        EXPECT_EQ(BuildPipeline::countParts(built.mesh), 1);
        double b[6];
        built.mesh->GetBounds(b);
        // Back no farther than the last teeth and the guide's rounding beyond them; not down to
        // where the far node was.
        EXPECT_LT(b[3], archBack + 12.0);
        if (c.jaw == Jaw::Mandible) {
            EXPECT_GT(b[4], far[2] + 15.0);
        }
    }
}

}  // namespace straynodebuild_test
