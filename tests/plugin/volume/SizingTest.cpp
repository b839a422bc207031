// Sizing of voxel grids: the voxel budget and its memory threshold, the spacing chosen for a mesh
// or for bounds, the refusals (coarser than minRes, over the budget) and the smoothing width.
#include <gtest/gtest.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/PhysicalMemory.h"
#include "plugin/volume/MXVolumeToolkit.h"
#include "tests/support/volume/RasterFixtures.h"

namespace {

using mx::MXVolumeContext;
using mx::MXVolumeToolkit;

// One call of the context's alert callback, kept so that a test can check both how many alerts
// were raised and their exact text.
struct Alert {
    std::string title, message;
};

// A toolkit over a context with an injected budget and physical memory; alerts are recorded.
struct Sizing {
    // Declared before the toolkit because members are built in this order and the toolkit is
    // constructed from the context. The constructor body fills the context only afterwards, so the
    // tests rely on the toolkit seeing values set after it was built.
    MXVolumeContext context;
    std::vector<Alert> alerts;
    MXVolumeToolkit toolkit{context};

    // The default memory of 8000000000 bytes lies below the doubling threshold, so a test that
    // gives only maxExtent gets exactly that many voxels as its budget.
    explicit Sizing(int64_t maxExtent = mx::MXVolumeDataMaxExtent, uint64_t memory = 8000000000ULL) {
        context.maxExtent = maxExtent;
        context.physicalMemory = [memory] { return memory; };
        // The callback holds this object's address, so a Sizing has to stay where it was built:
        // alerts raised through a copy would be recorded in the source object.
        context.alert = [this](const std::string& t, const std::string& m) { alerts.push_back({t, m}); };
    }
};

// A null mesh makes dataSizeAndBounds start from the bounds the caller passes in, so a test can
// choose its box without building geometry.
const vtkSmartPointer<vtkPolyData> kNoMesh;

// The threshold is strict: exactly 16000000000 bytes keep 700000000 voxels, while one byte more
// gives 1400000000. A memory size of 0 keeps the budget undoubled too.
TEST(Sizing, BudgetDoublesAboveSixteenBillionBytes) {
    struct Case {
        int64_t maxExtent;
        uint64_t memory;
        uint64_t budget;
    };
    for (const Case c : {Case{700000000, 16000000000ULL, 700000000}, Case{700000000, 16000000001ULL, 1400000000},
                         Case{700000000, 4000000000ULL, 700000000}, Case{1000, 64000000000ULL, 2000},
                         Case{1000, 0, 1000}}) {
        platform::LogCapture log;
        Sizing s(c.maxExtent, c.memory);
        EXPECT_EQ(s.toolkit.maxExtent(), c.budget) << c.memory;
        EXPECT_TRUE(log.contains("Maxillon : Physical memory : " + std::to_string(c.memory)));
    }
}

// Uses a plain context, with no injected budget or memory. 32000000000 bytes are above the
// threshold, so the 1400000000 expected is twice the default budget of 700000000.
TEST(Sizing, DefaultPhysicalMemoryComesFromThePlatform) {
    platform::PhysicalMemory::setOverride(32000000000ULL);
    MXVolumeContext context;
    MXVolumeToolkit toolkit(context);
    platform::LogCapture log;
    EXPECT_EQ(toolkit.maxExtent(), 1400000000u);
    // The override outlives the toolkit, so it is cleared here. The check before it is an EXPECT,
    // which lets the test go on to this line even when it fails.
    platform::PhysicalMemory::setOverride(std::nullopt);
    EXPECT_TRUE(log.contains("Physical memory : 32000000000"));
}

// The 100 x 60 x 40 mm mesh with the standard budget: grown to 106 x 66 x 46 mm, spacing 0.088.
TEST(Sizing, AutomaticSpacingForAMesh) {
    Sizing s;
    const auto mesh = mx::raster_fixtures::box({0, 100, 0, 60, 0, 40});
    // The bounds start uninitialised because with a mesh they are output only; the zero spacing
    // asks for the automatic value.
    double bounds[6], maxSpacing[3], spacing[3] = {0, 0, 0}, raw[3] = {0, 0, 0};
    platform::LogCapture log;
    const uint64_t bytes = s.toolkit.dataSizeAndBounds(bounds, maxSpacing, mesh, spacing, 0, 0, false, raw);
    const std::array<double, 6> grown = {-3, 103, -3, 63, -3, 43};
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(bounds[i], grown[size_t(i)]);
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(maxSpacing[a], 0.088, 1e-12);
        EXPECT_NEAR(raw[a], 0.088, 1e-12);
        EXPECT_NEAR(spacing[a], 0.088, 1e-12);
    }
    // The size is four bytes for each voxel of the grid that the returned bounds and spacing
    // describe, so a caller can rebuild the same grid from these outputs.
    EXPECT_EQ(bytes, 4 * uint64_t(mx::GridGeometry(bounds, spacing).voxelCount()));
    EXPECT_TRUE(log.contains("Maxillon : Computed max spacing : 0.088000"));
    EXPECT_TRUE(log.contains("Maxillon : Max spacing : 0.088000"));
    EXPECT_TRUE(log.contains("Maxillon : User spacing : 0.000000 too small || autoResolution"));
    EXPECT_TRUE(log.contains("Maxillon : Number of floats (extent):" +
                             std::to_string(mx::GridGeometry(bounds, spacing).voxelCount()) + " for spacing:0.088000"));

    // A coarser finest-allowed spacing wins over the budget's.
    double spacing2[3] = {0, 0, 0};
    s.toolkit.dataSizeAndBounds(bounds, maxSpacing, mesh, spacing2, 0, 0.1);
    EXPECT_DOUBLE_EQ(maxSpacing[0], 0.1);
    EXPECT_DOUBLE_EQ(spacing2[2], 0.1);
}

TEST(Sizing, MaxResZeroMeansTheGuideResolution) {
    // A 1 mm cube (7 mm once grown) would allow 0.018 mm under the standard budget.
    struct Case {
        double maxRes;
        double expected;
    };
    for (const Case c : {Case{0, 0.02}, Case{1e-6, 0.018}, Case{0.05, 0.05}}) {
        Sizing s;
        double bounds[6] = {0, 1, 0, 1, 0, 1}, maxSpacing[3], spacing[3] = {0, 0, 0};
        s.toolkit.dataSizeAndBounds(bounds, maxSpacing, kNoMesh, spacing, 0, c.maxRes);
        EXPECT_NEAR(maxSpacing[2], c.expected, 1e-12) << c.maxRes;
    }
    // The short form passes 0.
    Sizing s;
    double bounds[6] = {0, 1, 0, 1, 0, 1}, maxSpacing[3], spacing[3] = {0, 0, 0};
    s.toolkit.dataSizeAndBounds(bounds, maxSpacing, kNoMesh, spacing, 0);
    EXPECT_NEAR(maxSpacing[0], 0.02, 1e-12);
}

// Only z decides: it is compared with the computed maximum, and then all three values are either
// kept or replaced together.
TEST(Sizing, CallerSpacingIsKeptOnlyWhenStrictlyCoarser) {
    const double b0[6] = {0, 40, 0, 30, 0, 20};
    Sizing s;
    // A first call with zero spacing yields the computed maximum m. Taking it from the toolkit,
    // not from a literal, lets the table hit the boundary of equality exactly.
    double bounds[6], maxSpacing[3], probe[3] = {0, 0, 0};
    std::copy(b0, b0 + 6, bounds);
    s.toolkit.dataSizeAndBounds(bounds, maxSpacing, kNoMesh, probe, 0);
    const double m = maxSpacing[2];

    struct Case {
        std::array<double, 3> asked;
        bool autoRes;
        std::array<double, 3> used;
    };
    const std::vector<Case> cases = {
        {{0.3, 0.2, 0.1}, false, {0.3, 0.2, 0.1}},  // coarser: kept as given, all three values
        {{0.5, 0.5, m}, false, {m, m, m}},          // equal: replaced
        {{0.5, 0.5, m / 2}, false, {m, m, m}},      // finer: replaced
        {{0.3, 0.3, 0.3}, true, {m, m, m}},         // automatic forced
    };
    for (const Case& c : cases) {
        // Each call grows the bounds in place, so they are reset first; otherwise every case would
        // size a larger box than the one m was computed for.
        std::copy(b0, b0 + 6, bounds);
        double spacing[3] = {c.asked[0], c.asked[1], c.asked[2]};
        platform::LogCapture log;
        const uint64_t bytes = s.toolkit.dataSizeAndBounds(bounds, maxSpacing, kNoMesh, spacing, 0, 0, c.autoRes, nullptr);
        for (int a = 0; a < 3; ++a) EXPECT_DOUBLE_EQ(spacing[a], c.used[size_t(a)]) << c.asked[2];
        // The log line has to appear exactly when the asked spacing was replaced, and be absent
        // when it was kept.
        EXPECT_EQ(log.contains("too small || autoResolution"), c.used != c.asked || c.autoRes);
        EXPECT_EQ(bytes, 4 * uint64_t(mx::GridGeometry(bounds, spacing).voxelCount()));
    }
}

TEST(Sizing, NullMeshGrowsTheCallersBounds) {
    Sizing s;
    double bounds[6] = {-10, 10, 5, 6, 100, 130}, maxSpacing[3], spacing[3] = {0.5, 0.5, 0.5};
    const uint64_t bytes = s.toolkit.dataSizeAndBounds(bounds, maxSpacing, kNoMesh, spacing, 0);
    const double grown[6] = {-13, 13, 2, 9, 97, 133};
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(bounds[i], grown[i]);
    // The grown box measures 26 x 7 x 36 mm, which at 0.5 mm gives 52 x 14 x 72 voxels of four
    // bytes each.
    EXPECT_EQ(bytes, 4u * 52 * 14 * 72);
}

// A 64 x 62 x 44 mm box grows to 70 x 68 x 50 mm, which gives 0.08 mm under the standard budget.
TEST(Sizing, SpacingCoarserThanMinResIsRefusedWithoutAlert) {
    Sizing s;
    double bounds[6] = {0, 64, 0, 62, 0, 44}, maxSpacing[3], spacing[3] = {0, 0, 0};
    platform::LogCapture log;
    // The automatic 0.08 is coarser than the 0.07 allowed, so the result is 0. The refusal comes
    // before the voxels are counted, yet bounds, spacing and maxSpacing are already filled in, as
    // the checks below show.
    EXPECT_EQ(s.toolkit.dataSizeAndBounds(bounds, maxSpacing, kNoMesh, spacing, 0.07), 0u);
    EXPECT_TRUE(log.contains("Maxillon : *** Spacing > minRes !!"));
    EXPECT_FALSE(log.contains("Number of floats"));
    EXPECT_TRUE(s.alerts.empty());
    EXPECT_NEAR(spacing[2], 0.08, 1e-12);
    EXPECT_NEAR(maxSpacing[1], 0.08, 1e-12);
    EXPECT_DOUBLE_EQ(bounds[5], 47);
    // The same request with minRes 0.08 or none goes through.
    double spacing2[3] = {0, 0, 0};
    double bounds2[6] = {0, 64, 0, 62, 0, 44};
    EXPECT_GT(s.toolkit.dataSizeAndBounds(bounds2, maxSpacing, kNoMesh, spacing2, 0.09), 0u);
}

TEST(Sizing, OverTheBudgetAlertsAndRefuses) {
    // Budget of 1000 voxels; the caller's z is coarse enough to be kept, x and y are fine.
    Sizing s(1000);
    // The box grows to 16 mm a side, giving 32 x 32 x 8 = 8192 voxels against a budget of 1000.
    // Since z alone is compared, the fine x and y get through and only the later count catches
    // them.
    double bounds[6] = {0, 10, 0, 10, 0, 10}, maxSpacing[3], spacing[3] = {0.5, 0.5, 2.0};
    platform::LogCapture log;
    EXPECT_EQ(s.toolkit.dataSizeAndBounds(bounds, maxSpacing, kNoMesh, spacing, 0), 0u);
    EXPECT_TRUE(log.contains("Maxillon : Number of floats (extent):8192 for spacing:2.000000"));
    EXPECT_TRUE(log.contains("Maxillon : *** Too big data volume!!"));
    // An ASSERT, because the lines below index the first alert and must not run on an empty list.
    ASSERT_EQ(s.alerts.size(), 1u);
    EXPECT_EQ(s.alerts[0].title, "Data Volume Error");
    EXPECT_EQ(s.alerts[0].message, "An error occured. One of the 3D Object used for this operation is too big.");
}

// Every case returns 0 bytes, but the negative spacing does so without an alert, so a zero result
// alone does not tell a caller that the user was informed.
TEST(Sizing, ExtremeCallerSpacingsGiveNoGrid) {
    struct Case {
        std::array<double, 3> spacing;
        bool alert;
    };
    // Tiny x and y with a kept z overflow any 32-bit dimension; a negative one gives no voxels.
    for (const Case& c : {Case{{1e-300, 1e-300, 5}, true}, Case{{-1, 1, 5}, false}, Case{{0, 1, 5}, true}}) {
        Sizing s;
        double bounds[6] = {0, 10, 0, 10, 0, 10}, maxSpacing[3];
        double spacing[3] = {c.spacing[0], c.spacing[1], c.spacing[2]};
        platform::LogCapture log;
        EXPECT_EQ(s.toolkit.dataSizeAndBounds(bounds, maxSpacing, kNoMesh, spacing, 0), 0u) << c.spacing[0];
        EXPECT_EQ(s.alerts.size(), c.alert ? 1u : 0u) << c.spacing[0];
    }
}

// Checks general properties over mixed budgets and box shapes, down to a budget of 2 voxels and
// boxes much longer along one axis, instead of exact sizes.
TEST(Sizing, ResultIsAMultipleOfFourWithinTheBudget) {
    const std::vector<std::pair<int64_t, std::array<double, 6>>> cases = {
        {1000, {0, 10, 0, 10, 0, 10}},      {5000, {0, 1, 0, 2, 0, 3}},     {777, {-5, 5, 0, 0.1, 3, 9}},
        {123456, {0, 70, 0, 50, 0, 30}},   {999, {0, 100, 0, 1, 0, 1}},     {2, {0, 1, 0, 1, 0, 1}},
        {700000000, {0, 80, 0, 60, 0, 30}}, {64, {0.3, 7.1, 2, 2.2, 5, 50}}, {10000, {0, 33, 0, 17, 0, 9}}};
    for (const auto& [budget, b] : cases) {
        Sizing s(budget);
        double bounds[6], maxSpacing[3], spacing[3] = {0, 0, 0};
        std::copy(b.begin(), b.end(), bounds);
        platform::LogCapture log;
        const uint64_t bytes = s.toolkit.dataSizeAndBounds(bounds, maxSpacing, kNoMesh, spacing, 0);
        EXPECT_EQ(bytes % 4, 0u) << budget;
        EXPECT_LE(bytes, 4 * uint64_t(budget)) << budget;
        // Here a zero result and an alert must go together: minRes is 0, so the silent refusal for
        // coarse spacing cannot occur, and the spacing is automatic, so no negative value comes
        // in.
        EXPECT_EQ(bytes == 0, !s.alerts.empty()) << budget;
    }
}

// The positive spacings follow 4.2 - 4 * z, for example 4.2 - 4 * 0.5 = 2.2. At -1.0 that would be
// 8.2 but 5.0 is expected, an upper limit. There is no lower limit at zero: 1.2 gives -0.6.
TEST(Sizing, StandardDeviationFromSpacing) {
    struct Case {
        double spacing, sigma;
    };
    for (const Case c : {Case{0.5, 2.2}, Case{0.6, 1.8}, Case{0.02, 4.12}, Case{0.1, 3.8}, Case{1.2, -0.6},
                         Case{-1.0, 5.0}}) {
        Sizing s;
        const double spacing[3] = {99, 99, c.spacing};  // only z counts
        platform::LogCapture log;
        EXPECT_NEAR(s.toolkit.standardDeviationFromSpacing(spacing), c.sigma, 1e-12) << c.spacing;
        char line[64];
        // Formats the expected value with six decimals, as the log line shows it, so 2.2 is looked
        // for as 2.200000.
        std::snprintf(line, sizeof line, "Maxillon : Calc. standard deviation : %f", c.sigma);
        EXPECT_TRUE(log.contains(line)) << line;
    }
}

}  // namespace
