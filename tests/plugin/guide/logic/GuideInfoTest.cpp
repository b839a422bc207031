// The guide information: the build's spacing within an injected memory budget, its calculated
// range, the memory use and the build duration, from the bounds the build plans (the preview arch
// and the sleeve tubes). Worked example: 60 x 50 x 25 mm, tooth-supported, automatic resolution.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <vtkCubeSource.h>
#include <vtkNew.h>

#include <cmath>
#include <memory>

#include "plugin/guide/logic/BuildPipeline.h"
#include "plugin/guide/logic/GuideInfo.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/plan/MXDrillGuide.h"

using mx::MXDrillGuide;
using mx::MXVolumeContext;
using mx::guide::Info;
using mx::guide::UndercutOptions;

namespace guideinfo_test {

constexpr uint64_t kSmallMachine = 8000000000ULL;    // at most 16e9 bytes: budget as injected
constexpr uint64_t kLargeMachine = 16000000001ULL;  // above: budget doubled
constexpr double kExampleVoxels = 417752784.0;       // 1016 x 862 x 477

struct Budget {
    std::vector<std::string> alerts;
    MXVolumeContext context;
    explicit Budget(uint64_t memory, int64_t maxExtent = 700000000) {
        context.maxExtent = maxExtent;
        context.physicalMemory = [memory] { return memory; };
        context.alert = [this](const std::string& title, const std::string&) { alerts.push_back(title); };
    }
};

// A guide of the type with estimates set to values the update must overwrite (or keep).
struct Guide {
    MXDrillGuide guide;
    explicit Guide(qint64 type, bool automatic = true, double resolution = 0) {
        guide.setType(type);
        guide.autoResolution = automatic;
        if (resolution > 0) guide.resolution = resolution;
        guide.minCalcResolution = 9.0;
        guide.maxCalcResolution = 8.0;
        guide.memoryUsage = 7.0;
        guide.buildDuration = 6.0;
    }
};

void exampleBounds(double b[6]) {
    const double example[6] = {-30, 30, 10, 60, -5, 20};  // 60 x 50 x 25
    for (int i = 0; i < 6; ++i) b[i] = example[i];
}

TEST(GuideInformation, WorkedExample) {
    Budget budget(kSmallMachine);
    Guide g(mx::MXDrillGuideTypeToothSupported);
    double bounds[6];
    exampleBounds(bounds);
    Info::updateForBounds(g.guide, bounds, UndercutOptions{}, budget.context);
    EXPECT_NEAR(g.guide.resolution, 0.065, 1e-12);
    EXPECT_NEAR(g.guide.maxCalcResolution, 0.065, 1e-12);
    EXPECT_NEAR(g.guide.minCalcResolution, 0.115, 1e-12);
    EXPECT_DOUBLE_EQ(g.guide.memoryUsage, kExampleVoxels / 700000000.0);
    EXPECT_NEAR(g.guide.memoryUsage, 0.5968, 5e-5);
    EXPECT_NEAR(g.guide.buildDuration, 0.4058, 5e-5);
    EXPECT_DOUBLE_EQ(g.guide.buildDuration, g.guide.memoryUsage * 0.68);
    EXPECT_TRUE(budget.alerts.empty());
    // The bounds serve as scratch: grown by 3 mm.
    EXPECT_DOUBLE_EQ(bounds[0], -33.0);
    EXPECT_DOUBLE_EQ(bounds[5], 23.0);
}

TEST(GuideInformation, LargeMachineFinerAutomaticSpacingAndHalfTheManualMemoryUse) {
    Budget large(kLargeMachine);
    Guide automatic(mx::MXDrillGuideTypeToothSupported);
    double bounds[6];
    exampleBounds(bounds);
    Info::updateForBounds(automatic.guide, bounds, UndercutOptions{}, large.context);
    EXPECT_NEAR(automatic.guide.resolution, 0.054, 1e-12);
    EXPECT_NEAR(automatic.guide.maxCalcResolution, 0.054, 1e-12);
    EXPECT_NEAR(automatic.guide.minCalcResolution, 0.104, 1e-12);

    Budget small(kSmallMachine);
    Guide onSmall(mx::MXDrillGuideTypeToothSupported, false, 0.07);
    Guide onLarge(mx::MXDrillGuideTypeToothSupported, false, 0.07);
    exampleBounds(bounds);
    Info::updateForBounds(onSmall.guide, bounds, UndercutOptions{}, small.context);
    exampleBounds(bounds);
    Info::updateForBounds(onLarge.guide, bounds, UndercutOptions{}, large.context);
    EXPECT_DOUBLE_EQ(onSmall.guide.resolution, 0.07);
    EXPECT_DOUBLE_EQ(onLarge.guide.resolution, 0.07);
    EXPECT_DOUBLE_EQ(onLarge.guide.memoryUsage * 2.0, onSmall.guide.memoryUsage);
    // 943 x 800 x 443 voxels at 0.07 mm.
    EXPECT_DOUBLE_EQ(onSmall.guide.memoryUsage, 943.0 * 800.0 * 443.0 / 700000000.0);
}

TEST(GuideInformation, ManualResolutionKeptWhenCoarserElseReplaced) {
    struct Row {
        qint64 type;
        double manual;
        double expected;
        double minCalc;  // m + 0.05 for both types
    };
    // m = 0.065 for the example; the finest manual limit is 0.02 for both types (not 0.05).
    const Row rows[] = {
        {mx::MXDrillGuideTypeToothSupported, 0.07, 0.07, 0.115},
        {mx::MXDrillGuideTypeToothSupported, 0.066, 0.066, 0.115},
        {mx::MXDrillGuideTypeToothSupported, 0.065, 0.065, 0.115},
        {mx::MXDrillGuideTypeToothSupported, 0.03, 0.065, 0.115},
        {mx::MXDrillGuideTypeBoneSupported, 0.09, 0.09, 0.115},
        {mx::MXDrillGuideTypeBoneSupported, 0.03, 0.065, 0.115},
    };
    for (const Row& row : rows) {
        Budget budget(kSmallMachine);
        Guide g(row.type, false, row.manual);
        double bounds[6];
        exampleBounds(bounds);
        Info::updateForBounds(g.guide, bounds, UndercutOptions{}, budget.context);
        EXPECT_NEAR(g.guide.resolution, row.expected, 1e-12) << row.type << " " << row.manual;
        EXPECT_NEAR(g.guide.maxCalcResolution, 0.065, 1e-12);
        EXPECT_NEAR(g.guide.minCalcResolution, row.minCalc, 1e-12);
        EXPECT_FALSE(g.guide.autoResolution);
    }
}

// The finest spacing of each type is read from its row, by the guide information and by the build's
// plan alike: under automatic resolution the type's default, set by hand the finest its row allows
// by hand (for the bone-supported guide finer than its own finest). Small bounds, so that the
// budget allows finer still; a requested 0.001 mm is replaced by that finest spacing.
TEST(GuideInformation, TheFinestSpacingOfEachTypeComesFromItsRow) {
    constexpr int64_t kRoomyExtent = 7000000000;  // 16 mm cube: the budget allows 0.019 mm
    for (const mx::MXDrillGuideTypeRow& row : mx::kDrillGuideTypes) {
        for (const bool automatic : {true, false}) {
            SCOPED_TRACE(testing::Message() << row.name << (automatic ? " automatic" : " by hand"));
            const double finest = automatic ? row.defaultResolution : row.finestResolutionByHand;
            Budget budget(kSmallMachine, kRoomyExtent);
            Guide g(row.type, automatic, 0.001);
            double small[6] = {0, 10, 0, 10, 0, 10};
            Info::updateForBounds(g.guide, small, UndercutOptions{}, budget.context);
            EXPECT_DOUBLE_EQ(g.guide.resolution, finest);
            EXPECT_DOUBLE_EQ(g.guide.maxCalcResolution, finest);

            mx::guide::BuildSnapshot snapshot;
            snapshot.type = long(row.type);
            snapshot.autoResolution = automatic;
            snapshot.resolution = 0.001;
            snapshot.defaultResolution = row.defaultResolution;
            const double bounds[6] = {0, 10, 0, 10, 0, 10};
            double spacing[3] = {0, 0, 0};
            ASSERT_TRUE(mx::guide::BuildPipeline::plannedSpacing(snapshot, bounds, budget.context, spacing));
            for (const double s : spacing) EXPECT_DOUBLE_EQ(s, finest);
        }
    }
    // Set by hand, the bone-supported guide goes down to 0.02 mm, finer than its automatic 0.06 and
    // its own finest 0.05 (as it always has).
    Budget budget(kSmallMachine, kRoomyExtent);
    Guide bone(mx::MXDrillGuideTypeBoneSupported, false, 0.001);
    double small[6] = {0, 10, 0, 10, 0, 10};
    Info::updateForBounds(bone.guide, small, UndercutOptions{}, budget.context);
    EXPECT_DOUBLE_EQ(bone.guide.resolution, 0.02);
}

TEST(GuideInformation, BoneSupportedAutomaticUsesItsOwnFinestSpacing) {
    Budget budget(kSmallMachine);
    Guide g(mx::MXDrillGuideTypeBoneSupported);
    double small[6] = {0, 10, 0, 10, 0, 10};  // s is tiny: the default 0.06 wins
    Info::updateForBounds(g.guide, small, UndercutOptions{}, budget.context);
    EXPECT_DOUBLE_EQ(g.guide.resolution, 0.06);
    EXPECT_DOUBLE_EQ(g.guide.maxCalcResolution, 0.06);
    EXPECT_NEAR(g.guide.minCalcResolution, 0.11, 1e-12);
    EXPECT_DOUBLE_EQ(g.guide.memoryUsage, 267.0 * 267.0 * 267.0 / 700000000.0);
}

TEST(GuideInformation, GridTooBigForTheBudget) {
    Budget tiny(kSmallMachine, 10);
    Guide g(mx::MXDrillGuideTypeToothSupported);
    double bounds[6];
    exampleBounds(bounds);
    Info::updateForBounds(g.guide, bounds, UndercutOptions{true, 5, 0}, tiny.context);
    EXPECT_DOUBLE_EQ(g.guide.memoryUsage, 1.0);
    EXPECT_GT(g.guide.resolution, 1.0) << "the resolution is written before the size is checked";
    EXPECT_DOUBLE_EQ(g.guide.minCalcResolution, 9.0) << "the range is left as it was";
    EXPECT_DOUBLE_EQ(g.guide.maxCalcResolution, 8.0);
    EXPECT_DOUBLE_EQ(g.guide.buildDuration, 6.0);
    ASSERT_EQ(tiny.alerts.size(), 1u);
    EXPECT_EQ(tiny.alerts[0], "Data Volume Error");
}

TEST(GuideInformation, UndercutRemovalAddsToTheBuildDuration) {
    struct Row {
        UndercutOptions undercuts;
        double added;
    };
    const Row rows[] = {
        {{false, 0, 0}, 0.0},  {{false, 5, 3}, 0.0},   {{true, 0, 0}, 0.02},
        {{true, 5, 0}, 0.32},  {{true, 0, -3}, 0.32},  {{true, 0.5, 0.5}, 0.32},
    };
    for (const Row& row : rows) {
        Budget budget(kSmallMachine);
        Guide g(mx::MXDrillGuideTypeToothSupported);
        double bounds[6];
        exampleBounds(bounds);
        Info::updateForBounds(g.guide, bounds, row.undercuts, budget.context);
        EXPECT_NEAR(g.guide.buildDuration - g.guide.memoryUsage * 0.68, row.added, 1e-12)
            << row.undercuts.removal << " " << row.undercuts.coronalAngle << " " << row.undercuts.sagittalAngle;
    }
}

// The information is sized on the bounds the build plans its fine grid on (the arch widened to
// every sleeve's tube, 2 mm beyond the sleeve, and by 1 mm): the resolution shown is the spacing
// the Build press plans, under the automatic resolution and by hand, with and without an arch, a
// sleeve left out of the guide included.
TEST(GuideInformation, SizedOnTheBoundsTheBuildPlans) {
    vtkNew<vtkCubeSource> box;
    box->SetBounds(-30, 30, 10, 60, -5, 10);
    box->Update();
    auto sleeveAt = [](double x, double y) {
        auto sleeve = std::make_shared<mx::MXDrillSleeve>(10.0f);
        const double collar[3] = {x, y, 0.0}, tangent[3] = {0, 0, -1};
        sleeve->setCollarPoint(collar);
        sleeve->setTangent(tangent);
        return sleeve;
    };
    struct Row {
        const char* what;
        bool arch;
        std::vector<mx::guide::BuildSleeve> sleeves;
    };
    const Row rows[] = {
        {"arch alone", true, {}},
        {"arch and a sleeve rising above it", true, {{sleeveAt(0, 30), false}}},
        {"arch and a sleeve left out of the guide", true, {{sleeveAt(29, 59), true}}},
        {"sleeves alone", false, {{sleeveAt(-20, 20), false}, {sleeveAt(25, 55), false}}},
    };
    for (const Row& row : rows) {
        for (const bool automatic : {true, false}) {
            SCOPED_TRACE(std::string(row.what) + (automatic ? ", automatic" : ", by hand"));
            Budget budget(kSmallMachine);
            Guide g(mx::MXDrillGuideTypeToothSupported, automatic, 0.03);
            vtkPolyData* arch = row.arch ? box->GetOutput() : nullptr;
            Info::update(g.guide, arch, row.sleeves, UndercutOptions{}, budget.context);
            mx::guide::BuildSnapshot plan;
            plan.sleeves = row.sleeves;
            plan.resolution = automatic ? g.guide.defaultResolution() : 0.03;
            plan.autoResolution = automatic;
            plan.defaultResolution = g.guide.defaultResolution();
            double bounds[6], planned[3];
            mx::guide::BuildPipeline::guideBounds(plan, arch, bounds);
            ASSERT_TRUE(mx::guide::BuildPipeline::plannedSpacing(plan, bounds, budget.context, planned));
            EXPECT_DOUBLE_EQ(g.guide.resolution, planned[2]);
            // The memory use is that of the planned grid: the bounds grown by 3 mm at that spacing.
            double voxels = 1.0;
            for (int a = 0; a < 3; ++a) voxels *= std::ceil((bounds[2 * a + 1] - bounds[2 * a] + 6.0) / planned[2]);
            EXPECT_DOUBLE_EQ(g.guide.memoryUsage, voxels / 700000000.0);
        }
    }
}

TEST(GuideInformation, NeitherArchNorTubeWritesOnlyTheResolution) {
    Budget budget(kSmallMachine);
    Guide automatic(mx::MXDrillGuideTypeBoneSupported, true, 0.09);
    Info::update(automatic.guide, nullptr, {}, UndercutOptions{true, 5, 5}, budget.context);
    EXPECT_DOUBLE_EQ(automatic.guide.resolution, 0.06) << "the type's default";
    EXPECT_DOUBLE_EQ(automatic.guide.minCalcResolution, 9.0);
    EXPECT_DOUBLE_EQ(automatic.guide.maxCalcResolution, 8.0);
    EXPECT_DOUBLE_EQ(automatic.guide.memoryUsage, 7.0);
    EXPECT_DOUBLE_EQ(automatic.guide.buildDuration, 6.0);

    Guide manual(mx::MXDrillGuideTypeToothSupported, false, 0.05);
    Info::update(manual.guide, nullptr, {}, UndercutOptions{}, budget.context);
    EXPECT_DOUBLE_EQ(manual.guide.resolution, 0.05) << "its own value";
    EXPECT_DOUBLE_EQ(manual.guide.memoryUsage, 7.0);
    EXPECT_TRUE(budget.alerts.empty());
}

}  // namespace guideinfo_test
