// Rasterising meshes into grids: each combine mode against analytic volumes (spheres) and exact
// voxel sets (boxes); every flag combination voxel for voxel against plain VTK's stencil and the
// value rules; empty extents and meshes that cover no voxel; the sub-extent path against the
// whole-grid path; cancellation.
#include <gtest/gtest.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Log.h"
#include "plugin/volume/MXVolumeParallel.h"
#include "plugin/volume/MXVolumeRasterise.h"
#include "plugin/volume/MXVolumeToolkit.h"
#include "tests/support/volume/RasterFixtures.h"

namespace {

using namespace mx::raster_fixtures;
using mx::GridGeometry;
using mx::MXVolumeContext;
using mx::MXVolumeToolkit;
using mx::RasteriseFlags;
using mx::RasterisePath;

enum class Mode { Copy, Union, SpecialUnion, Difference, ReverseDifference, Intersection };

// The mode the caller's flags ask for.
Mode modeOf(const RasteriseFlags& f) {
    // The order of the tests decides: union with difference must be looked at first, or the pair
    // would be taken for a plain union. Intersection counts only when union and difference are
    // both off, and reverseDifference only beside difference without union, so {1, 1, 1, 1} is
    // SpecialUnion, {0, 1, 1, 0} is Difference and {0, 0, 0, 1} is Copy.
    if (f.booleanUnion && f.booleanDifference) return Mode::SpecialUnion;
    if (f.booleanUnion) return Mode::Union;
    if (f.booleanDifference) return f.reverseDifference ? Mode::ReverseDifference : Mode::Difference;
    if (f.booleanToIntersection) return Mode::Intersection;
    return Mode::Copy;
}

// The new value of a voxel holding d where the rasterised image holds s.
float expectedValue(Mode mode, float s, float d) {
    switch (mode) {
    case Mode::Copy: return s;
    case Mode::SpecialUnion:
        // 2001 marks where the new mesh overlaps a voxel that held 2000. Other nonzero codes stay:
        // s = 2000 over d = 1500 leaves 1500, and over d = 0 writes 2000.
        if (s > 0 && d == 0) return s;
        if (s > 0 && d == 2000) return 2001;
        return d;
    case Mode::Union: return s > 0 ? s : d;
    // Codes above 2000 survive a cut unless the mesh carries the same value: with s = 2000, d =
    // 1500 becomes 0 and d = 2001 stays, while s = 10000 clears d = 10000.
    case Mode::Difference: return (s > 0 && d > 0 && (d <= 2000 || d == s)) ? 0 : d;
    case Mode::ReverseDifference:
        // The image minus the grid: empty voxels under the mesh are filled, shared ones up to 2000
        // are cleared, and so are those outside the mesh. With s = 0, d = 2000 becomes 0 but d =
        // 2001 stays.
        if (s > 0 && d == 0) return s;
        if (s > 0 && d > 0 && (d <= 2000 || d == s)) return 0;
        if (s == 0 && d > 0 && d <= 2000) return 0;
        return d;
    // Exact equality, not overlap: with s = 2000 a voxel at 1500 or 2001 becomes 0 and one at 2000
    // stays. Outside the mesh s is 0, so whatever was there becomes 0.
    case Mode::Intersection: return d != s ? 0 : d;
    }
    return d;
}

// A grid holding the value codes in a repeating pattern.
std::vector<float> patternGrid(int64_t n) {
    static const float codes[] = {0, 1500, 2000, 2001, 10000, 100000, 0, 2000, 0};
    std::vector<float> grid(static_cast<size_t>(n));
    // 7 and 9 share no factor, so nine steps at a fixed i / 13 meet the whole table, and i / 13
    // shifts the sequence every 13 voxels to break up the repeat. For i = 4 the index is 28 % 9 =
    // 1, which gives 1500.
    for (int64_t i = 0; i < n; ++i) grid[size_t(i)] = codes[(i * 7 + i / 13) % 9];
    return grid;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    // Compares bytes, so -0.0 and 0.0 count as different and a NaN equals an identical NaN, unlike
    // ==. The size test comes first because memcmp reads a.size() floats from both.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

struct Toolkit {
    // Must stay ahead of `toolkit`: members are initialised in declaration order, and `toolkit` is
    // built from `context`.
    MXVolumeContext context;
    MXVolumeToolkit toolkit{context};
    platform::LogCapture log;
};

// ---- Spheres: voxel counts against the analytic volumes within one voxel layer ----

struct SphereCase {
    // Becomes part of the gtest name, so it must be unique within the suite and made of letters,
    // digits or underscores.
    const char* name;
    Mode mode;
    // Expected number of voxels holding 2000 and 2001, in units of volume.
    double (*volume2000)(double va, double vb, double lens);
    double (*volume2001)(double va, double vb, double lens);
};

class SphereModes : public ::testing::TestWithParam<SphereCase> {};

TEST_P(SphereModes, CountsMatchTheAnalyticVolume) {
    const SphereCase& c = GetParam();
    const double ra = 5, rb = 4, d = 4;
    // Leaves a margin of 1 around the two spheres, which together reach from x = -5 to x = 8, so
    // that neither is clipped and the full analytic volumes apply.
    const double bounds[6] = {-6, 9, -6, 6, -6, 6};
    const double spacing[3] = {0.25, 0.25, 0.25};
    const GridGeometry grid(bounds, spacing);
    // NaN equals none of the three codes counted below, so a voxel still unwritten at the end
    // makes the sum check fail.
    std::vector<float> data(size_t(grid.voxelCount()), std::numeric_limits<float>::quiet_NaN());
    Toolkit t;
    const auto a = sphere(0, 0, 0, ra, 96), b = sphere(d, 0, 0, rb, 96);
    t.toolkit.addToBlankVolumeData(data.data(), a, bounds, spacing);
    switch (c.mode) {
    case Mode::Copy: t.toolkit.addToBlankVolumeData(data.data(), b, bounds, spacing); break;
    case Mode::Union: t.toolkit.addToVolumeData(data.data(), b, bounds, spacing); break;
    // The four trailing flags are union, difference, intersection and reverse; union and
    // difference together ask for SpecialUnion.
    case Mode::SpecialUnion: t.toolkit._mx_polyDataToImageDataWithData(data.data(), b, bounds, spacing, 2000, 1, 1, 0, 0); break;
    case Mode::Difference: t.toolkit.substractToVolumeData(data.data(), b, bounds, spacing); break;
    case Mode::ReverseDifference: t.toolkit.substractVolumeData(data.data(), b, bounds, spacing); break;
    case Mode::Intersection: t.toolkit._mx_polyDataToImageDataWithData(data.data(), b, bounds, spacing, 2000, 0, 0, 1, 0); break;
    }
    const double va = 4.0 / 3.0 * kPi * ra * ra * ra, vb = 4.0 / 3.0 * kPi * rb * rb * rb, lens = lensVolume(ra, rb, d);
    const double voxel = spacing[0] * spacing[1] * spacing[2];
    // The surface of both spheres times one voxel edge: 4 * pi * (25 + 16) * 0.25, about 128.8. A
    // voxel is in or out by its centre, so the error stays in a thin shell at the surfaces. For
    // Union the target is 523.6 + 268.1 - 139.1 = 652.6.
    const double layer = 4 * kPi * (ra * ra + rb * rb) * spacing[0];
    const int64_t n2000 = countValue(data, 2000), n2001 = countValue(data, 2001), n0 = countValue(data, 0);
    EXPECT_EQ(n0 + n2000 + n2001, grid.voxelCount()) << "only 0, 2000 and 2001 are written";
    EXPECT_NEAR(n2000 * voxel, c.volume2000(va, vb, lens), layer);
    EXPECT_NEAR(n2001 * voxel, c.volume2001(va, vb, lens), layer);
}

// In SpecialUnion the overlap leaves the 2000 count altogether, because it becomes 2001; that is
// why the lens is subtracted twice there and once in Union.
INSTANTIATE_TEST_SUITE_P(
    Modes, SphereModes,
    ::testing::Values(
        SphereCase{"PlainCopy", Mode::Copy, [](double, double vb, double) { return vb; }, [](double, double, double) { return 0.0; }},
        SphereCase{"Union", Mode::Union, [](double va, double vb, double l) { return va + vb - l; },
                   [](double, double, double) { return 0.0; }},
        SphereCase{"SpecialUnion", Mode::SpecialUnion, [](double va, double vb, double l) { return va + vb - 2 * l; },
                   [](double, double, double l) { return l; }},
        SphereCase{"Difference", Mode::Difference, [](double va, double, double l) { return va - l; },
                   [](double, double, double) { return 0.0; }},
        SphereCase{"ReverseDifference", Mode::ReverseDifference, [](double, double vb, double l) { return vb - l; },
                   [](double, double, double) { return 0.0; }},
        SphereCase{"Intersection", Mode::Intersection, [](double, double, double l) { return l; },
                   [](double, double, double) { return 0.0; }}),
    [](const ::testing::TestParamInfo<SphereCase>& info) { return std::string(info.param.name); });

// ---- Boxes: the exact voxel sets (no face passes through a voxel centre) ----

TEST(Rasterise, BoxesGiveExactVoxelSetsInEveryMode) {
    const double bounds[6] = {0, 10, 0, 6, 0, 5};
    const double spacing[3] = {0.5, 0.5, 0.5};
    const GridGeometry grid(bounds, spacing);
    // Centres lie at 0.25, 0.75 and so on, clear of the faces, so the strict comparisons in inBox
    // meet no ties. The boxes overlap in part, which gives voxels in A alone, in B alone, in both
    // and in neither.
    const std::array<double, 6> boxA = {0.1, 6.1, 0.1, 4.1, 0.1, 3.1}, boxB = {3.05, 8.05, 1.05, 5.3, 1.2, 4.4};
    auto inBox = [&](const std::array<double, 6>& b, int i, int j, int k) {
        const double x = grid.centre(0, i), y = grid.centre(1, j), z = grid.centre(2, k);
        return x > b[0] && x < b[1] && y > b[2] && y < b[3] && z > b[4] && z < b[5];
    };
    // In the order union, difference, intersection, reverse, with one entry for each value of
    // Mode.
    const RasteriseFlags modes[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, 0}};
    for (const RasteriseFlags& f : modes) {
        Toolkit t;
        std::vector<float> data(size_t(grid.voxelCount()), -7);
        t.toolkit.addToBlankVolumeData(data.data(), box(boxA), bounds, spacing);
        t.toolkit._mx_polyDataToImageDataWithData(data.data(), box(boxB), bounds, spacing, 2000, f.booleanUnion,
                                                  f.booleanDifference, f.booleanToIntersection, f.reverseDifference);
        for (int k = 0; k < grid.dim(2); ++k)
            for (int j = 0; j < grid.dim(1); ++j)
                for (int i = 0; i < grid.dim(0); ++i) {
                    const float a = inBox(boxA, i, j, k) ? 2000.0f : 0.0f;
                    const float s = inBox(boxB, i, j, k) ? 2000.0f : 0.0f;
                    ASSERT_EQ(data[size_t(grid.index(i, j, k))], expectedValue(modeOf(f), s, a))
                        << int(modeOf(f)) << " at " << i << "," << j << "," << k;
                }
    }
}

// ---- Every flag combination, voxel for voxel, over a grid of value codes ----

struct MeshCase {
    const char* name;
    // A function, not a mesh, so the VTK objects are made when the case runs and not while the
    // suite is being registered.
    vtkSmartPointer<vtkPolyData> (*make)();
};

class FlagCombinations : public ::testing::TestWithParam<MeshCase> {};

constexpr double kBounds[6] = {-4, 6, -3, 5, -2, 4.5};
// The spacing differs per axis and does not divide the y and z sizes: 8 / 0.3 is about 26.7 and
// 6.5 / 0.35 about 18.6, so the way the grid rounds its dimensions is in play too.
constexpr double kSpacing[3] = {0.4, 0.3, 0.35};

TEST_P(FlagCombinations, MatchVtkStencilAndTheValueRules) {
    const auto mesh = GetParam().make();
    const GridGeometry grid(kBounds, kSpacing);
    const std::vector<uint8_t> mask = referenceMask(mesh, kBounds, kSpacing);
    // 10000 and 100000 also occur in patternGrid(), which brings in the d == s branch of the
    // differences for codes above 2000.
    for (float inVal : {2000.0f, 100000.0f, 10000.0f}) {
        for (int bits = 0; bits < 16; ++bits) {
            // Bits 0 to 3 are union, difference, intersection and reverse. bits = 10 is difference
            // with reverse, while bits = 7 sets three flags at once and must act as SpecialUnion.
            const RasteriseFlags f{bits & 1, (bits >> 1) & 1, (bits >> 2) & 1, (bits >> 3) & 1};
            for (RasterisePath path : {RasterisePath::Automatic, RasterisePath::WholeGrid, RasterisePath::SubExtent,
                                       RasterisePath::Slabs}) {
                MXVolumeContext context;
                platform::LogCapture log;
                std::vector<float> data = patternGrid(grid.voxelCount());
                const std::vector<float> before = data;
                ASSERT_TRUE(mx::rasterisePolyData(context, data.data(), mesh, kBounds, kSpacing, inVal, f, path));
                for (size_t v = 0; v < data.size(); ++v) {
                    const float expected = expectedValue(modeOf(f), mask[v] ? inVal : 0.0f, before[v]);
                    ASSERT_EQ(data[v], expected) << "flags " << bits << " inVal " << inVal << " path " << int(path)
                                                 << " voxel " << v;
                }
            }
        }
    }
}

// AcrossTheBorder reaches past the grid on three sides (x to 7.3, y to -4.3, z to 5.8).
// BetweenCentres sits on a corner shared by eight voxels, whose centres are farther off than its
// radius of 0.06. With the last two meshes the mask is empty, yet Copy and Intersection must still
// set the whole grid to 0.
INSTANTIATE_TEST_SUITE_P(
    Meshes, FlagCombinations,
    ::testing::Values(MeshCase{"Sphere", [] { return sphere(1, 1, 1, 2.6, 40); }},
                      MeshCase{"AcrossTheBorder", [] { return sphere(5.5, -2.5, 4, 1.8, 32); }},
                      MeshCase{"Tube", [] { return tube({0, 0, -1}, {0.6, 0, 0.8}, 1.0, 1.6, 4); }},
                      // Covers no voxel centre: the modes then act on an empty image.
                      MeshCase{"BetweenCentres", [] { return sphere(-2.4, -2.7, -1.65, 0.06, 12); }},
                      MeshCase{"OutsideTheGrid", [] { return box({20, 22, 20, 21, 20, 21}); }}),
    [](const ::testing::TestParamInfo<MeshCase>& info) { return std::string(info.param.name); });

// ---- Sub-extent against the whole grid on a finer grid with smaller meshes ----

TEST(Rasterise, SubExtentMatchesTheWholeGridVoxelForVoxel) {
    const double bounds[6] = {-10, 12, -8, 9, -6, 7};
    const double spacing[3] = {0.25, 0.25, 0.25};
    const GridGeometry grid(bounds, spacing);
    // The second sphere crosses three faces of the grid, the first box lies flush with four of
    // them, and the last box misses the grid altogether.
    const std::vector<vtkSmartPointer<vtkPolyData>> meshes = {
        sphere(0.03, 0.07, 0.11, 1.3), sphere(-9.9, 8.95, 6.93, 2.0), box({-10, -7.3, -8, 9, -6, -5.1}),
        tube({2.01, -1.03, 0.5}, {0.48, 0.6, 0.64}, 2.2, 3.1, 6.3), horseshoe(7, 6, 1.5, 2.5, 60, 16),
        box({30, 31, 0, 1, 0, 1})};
    // These flags select Union, SpecialUnion and Difference, where a voxel outside the mesh keeps
    // its value; that is what lets work confined to the mesh's surroundings give the same grid.
    const RasteriseFlags modes[] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 1, 1, 1}, {0, 1, 0, 0}, {0, 1, 1, 0}};
    for (size_t m = 0; m < meshes.size(); ++m) {
        for (const RasteriseFlags& f : modes) {
            MXVolumeContext context;
            std::vector<float> whole = patternGrid(grid.voxelCount());
            std::vector<float> sub = whole, automatic = whole, slabs = whole;
            ASSERT_TRUE(mx::rasterisePolyData(context, whole.data(), meshes[m], bounds, spacing, 2000, f,
                                              RasterisePath::WholeGrid));
            ASSERT_TRUE(mx::rasterisePolyData(context, sub.data(), meshes[m], bounds, spacing, 2000, f,
                                              RasterisePath::SubExtent));
            ASSERT_TRUE(mx::rasterisePolyData(context, automatic.data(), meshes[m], bounds, spacing, 2000, f));
            ASSERT_TRUE(mx::rasterisePolyData(context, slabs.data(), meshes[m], bounds, spacing, 2000, f,
                                              RasterisePath::Slabs));
            EXPECT_TRUE(sameBits(whole, sub)) << "mesh " << m << " mode " << int(modeOf(f));
            EXPECT_TRUE(sameBits(whole, automatic)) << "mesh " << m << " mode " << int(modeOf(f));
            EXPECT_TRUE(sameBits(whole, slabs)) << "mesh " << m << " mode " << int(modeOf(f));
        }
    }
}

TEST(Rasterise, SubExtentHelpersStayInsideTheGrid) {
    const double bounds[6] = {0, 10, 0, 10, 0, 10};
    const double spacing[3] = {1, 1, 1};
    const auto dims = mx::raster_detail::gridDims(bounds, spacing);
    ASSERT_TRUE(dims);
    // x 4.2 to 4.3 comes back as 1 to 6, wider than the mesh by a margin. For y that margin is cut
    // at 0, and for z, where the mesh runs on to 12, the range ends at 9, the last of ten planes.
    const double inside[6] = {4.2, 4.3, 0, 0.1, 9.9, 12};
    const auto sub = mx::raster_detail::meshSubExtent(inside, bounds, spacing, *dims);
    ASSERT_TRUE(sub);
    EXPECT_EQ(*sub, (std::array<int, 6>{1, 6, 0, 2, 7, 9}));
    const double beyond[6] = {13, 14, 0, 1, 0, 1};
    EXPECT_FALSE(mx::raster_detail::meshSubExtent(beyond, bounds, spacing, *dims));
    // Minimum above maximum is how VTK gives the bounds of a mesh without points; no sub-extent
    // may come out of it.
    const double noPoints[6] = {1, -1, 1, -1, 1, -1};
    EXPECT_FALSE(mx::raster_detail::meshSubExtent(noPoints, bounds, spacing, *dims));
}

// ---- Refusals and degenerate grids ----

TEST(Rasterise, EmptyExtentLeavesTheGridUntouched) {
    const double spacingOk[3] = {0.5, 0.5, 0.5};
    const double flat[6] = {0, 5, 2, 2, 0, 5};      // no voxel along y
    const double inverted[6] = {0, 5, 0, 5, 3, 1};  // negative z
    for (const double* b : {flat, inverted}) {
        for (int unionFlag = 0; unionFlag < 2; ++unionFlag) {
            Toolkit t;
            // Sixteen floats are enough here because the call must return before it touches the
            // buffer.
            std::vector<float> data(16, 3);
            t.toolkit._mx_polyDataToImageDataWithData(data.data(), sphere(2, 2, 2, 1), b, spacingOk, 2000, unionFlag, 0,
                                                      0, 0);
            EXPECT_TRUE(t.log.contains("Maxillon : *** Extent is 0 !!!"));
            EXPECT_EQ(data, std::vector<float>(16, 3));
        }
    }
}

TEST(Rasterise, MissingGridOrMeshIsLoggedAndIgnored) {
    const double bounds[6] = {0, 2, 0, 2, 0, 2};
    const double spacing[3] = {1, 1, 1};
    Toolkit t;
    t.toolkit.addToBlankVolumeData(nullptr, sphere(1, 1, 1, 0.8), bounds, spacing);
    EXPECT_TRUE(t.log.contains("Maxillon : *** No Volume Data"));
    std::vector<float> data(8, 5);
    // A missing mesh is not an empty one: a mesh that covers no voxel would set the grid to 0 in a
    // plain copy, while here the 5s must stay.
    t.toolkit.addToBlankVolumeData(data.data(), nullptr, bounds, spacing);
    EXPECT_TRUE(t.log.contains("Maxillon : *** No PolyData"));
    EXPECT_EQ(data, std::vector<float>(8, 5));
}

// ---- Cancellation ----

struct CancelRun {
    // The context keeps a pointer to this member, so the run has to outlive the calls that use its
    // context.
    std::atomic<bool> cancel{false};
    std::atomic<int> polls{0};
    MXVolumeContext context;
    // Ties the flag to one of the two cancel sources and leaves the other at its default, to show
    // that either source stops a call by itself.
    CancelRun(bool undercuts) {
        if (undercuts)
            context.cancelUndercuts = &cancel;
        else
            context.cancelDrillGuide = &cancel;
    }
};

TEST(Rasterise, CancelledBeforeItStartsLeavesTheGrid) {
    const double bounds[6] = {-3, 3, -3, 3, -3, 3};
    const double spacing[3] = {0.3, 0.3, 0.3};
    const GridGeometry grid(bounds, spacing);
    for (bool undercuts : {false, true}) {
        for (RasterisePath path : {RasterisePath::WholeGrid, RasterisePath::SubExtent, RasterisePath::Slabs}) {
            CancelRun run(undercuts);
            run.cancel = true;
            std::vector<float> data = patternGrid(grid.voxelCount());
            const std::vector<float> before = data;
            EXPECT_FALSE(mx::rasterisePolyData(run.context, data.data(), sphere(0, 0, 0, 1), bounds, spacing, 2000,
                                               {1, 0, 0, 0}, path));
            EXPECT_TRUE(sameBits(data, before));
        }
    }
}

// Every long loop polls at least once per plane, and a cancel seen at any poll stops the call.
TEST(Rasterise, PollsEveryPlaneAndStopsAtAnyPoll) {
    const double bounds[6] = {-4, 4, -4, 4, -4, 4};
    const double spacing[3] = {0.1, 0.1, 0.1};
    const GridGeometry grid(bounds, spacing);
    const auto mesh = sphere(0.5, 0, 0, 2);
    struct Case {
        RasterisePath path;
        RasteriseFlags flags;
        int planes;  // planes the write loop goes through
    };
    for (const Case c : {Case{RasterisePath::WholeGrid, {0, 0, 0, 0}, grid.dim(2)},
                         Case{RasterisePath::WholeGrid, {0, 1, 0, 1}, grid.dim(2)},
                         Case{RasterisePath::SubExtent, {1, 0, 0, 0}, 40}}) {  // the sphere spans 40 planes
        int total = 0;
        {
            CancelRun run(false);
            std::vector<float> data(size_t(grid.voxelCount()), 0);
            // The hook runs at each poll. This run without a cancel measures how many polls the
            // call makes, a figure that holds for the same mesh, grid, flags and path and sets the
            // stop points below.
            ASSERT_TRUE(mx::rasterisePolyData(run.context, data.data(), mesh, bounds, spacing, 2000, c.flags, c.path,
                                              [&run] { ++run.polls; }));
            total = run.polls;
            // The write loop alone polls once per plane; the stencil polls once per plane too.
            EXPECT_GE(total, 2 * c.planes) << int(c.path);
        }
        // stopAt == total is the strict case: the flag goes up inside the hook of the last poll,
        // so the call must read it after the hook, and no later poll is there to catch it.
        for (int stopAt : {1, 2, total / 3, total / 2, total - 1, total}) {
            CancelRun run(true);
            std::vector<float> data(size_t(grid.voxelCount()), 0);
            const bool done = mx::rasterisePolyData(run.context, data.data(), mesh, bounds, spacing, 2000, c.flags,
                                                    c.path, [&run, stopAt] {
                                                        if (++run.polls >= stopAt) run.cancel = true;
                                                    });
            EXPECT_FALSE(done) << "cancel at poll " << stopAt << " of " << total;
        }
    }
}

// In slabs, on several threads: a cancel seen at any poll stops every slab and the call.
TEST(Rasterise, SlabsStopAtAnyPoll) {
    const double bounds[6] = {-4, 4, -4, 4, -4, 4};
    const double spacing[3] = {0.1, 0.1, 0.1};
    const GridGeometry grid(bounds, spacing);
    const auto mesh = sphere(0.5, 0, 0, 2);
    for (const RasteriseFlags flags : {RasteriseFlags{0, 0, 0, 0}, RasteriseFlags{1, 0, 0, 0}}) {
        int total = 0;
        {
            CancelRun run(false);
            std::vector<float> data(size_t(grid.voxelCount()), 0);
            ASSERT_TRUE(mx::rasterisePolyData(run.context, data.data(), mesh, bounds, spacing, 2000, flags,
                                              RasterisePath::Slabs, [&run] { ++run.polls; }));
            total = run.polls;
            EXPECT_GE(total, 40);  // at least once per plane the sphere spans
        }
        // The total must not depend on how the threads interleave, or a run with fewer polls would
        // not reach stopAt == total and would finish.
        for (int stopAt : {1, total / 2, total}) {
            CancelRun run(true);
            std::vector<float> data(size_t(grid.voxelCount()), 0);
            EXPECT_FALSE(mx::rasterisePolyData(run.context, data.data(), mesh, bounds, spacing, 2000, flags,
                                               RasterisePath::Slabs, [&run, stopAt] {
                                                   if (++run.polls >= stopAt) run.cancel = true;
                                               }))
                << "cancel at poll " << stopAt << " of " << total;
        }
    }
}

// The slab way runs its slabs on several threads: every slab polls from the worker that runs it.
// The first poll within the slabs (the call's second: its first is made before they start) waits
// until a poll comes from another thread; a cap of a minute only guards against a hang when none
// ever comes.
TEST(Rasterise, SlabsRunOnSeveralThreads) {
    const double bounds[6] = {-4, 4, -4, 4, -4, 4};
    const double spacing[3] = {0.1, 0.1, 0.1};
    // Stays in force until it is set back at the end, hence EXPECT and not ASSERT in the loop: an
    // early return would leave the setting for the tests that follow.
    mx::setVolumeThreadCount(4);
    for (const RasteriseFlags flags : {RasteriseFlags{0, 0, 0, 0}, RasteriseFlags{1, 0, 0, 0}}) {
        std::mutex mutex;
        std::condition_variable another;
        std::set<std::thread::id> pollers;
        int polls = 0;
        MXVolumeContext context;
        std::vector<float> data(size_t(GridGeometry(bounds, spacing).voxelCount()), 0);
        EXPECT_TRUE(mx::rasterisePolyData(context, data.data(), sphere(0.5, 0, 0, 2), bounds, spacing, 2000, flags,
                                          RasterisePath::Slabs, [&] {
                                              // Guards `pollers` and `polls`, which the hook
                                              // changes from several threads. wait_for() gives the
                                              // lock up while it waits; otherwise no other worker
                                              // could get in to add its id.
                                              std::unique_lock<std::mutex> lock(mutex);
                                              pollers.insert(std::this_thread::get_id());
                                              another.notify_all();
                                              if (++polls != 2) return;
                                              another.wait_for(lock, std::chrono::minutes(1),
                                                               [&] { return pollers.size() > 1; });
                                          }));
        EXPECT_GT(pollers.size(), 1u) << "flags union " << flags.booleanUnion;
    }
    mx::setVolumeThreadCount(0);  // back to every hardware thread, the default
}

TEST(Rasterise, CancelDuringTheWriteLeavesLaterPlanesUntouched) {
    const double bounds[6] = {-4, 4, -4, 4, -4, 4};
    const double spacing[3] = {0.2, 0.2, 0.2};
    const GridGeometry grid(bounds, spacing);
    // Fills the grid's bounds, so the plain copy writes 2000 in the voxels it reaches.
    const auto mesh = box({-4, 4, -4, 4, -4, 4});
    int total = 0;
    {
        CancelRun run(false);
        std::vector<float> data(size_t(grid.voxelCount()), 0);
        mx::rasterisePolyData(run.context, data.data(), mesh, bounds, spacing, 2000, {}, RasterisePath::WholeGrid,
                              [&run] { ++run.polls; });
        total = run.polls;
    }
    // Cancel a few planes before the end of the plain copy: the last plane keeps its old value.
    CancelRun run(false);
    std::vector<float> data(size_t(grid.voxelCount()), 7);
    EXPECT_FALSE(mx::rasterisePolyData(run.context, data.data(), mesh, bounds, spacing, 2000, {},
                                       RasterisePath::WholeGrid, [&run, total] {
                                           // The last polls belong to the write loop, so a cancel
                                           // three short of the total falls within it, when the
                                           // first plane is done and the last is not.
                                           if (++run.polls >= total - 3) run.cancel = true;
                                       }));
    // A cancelled call can leave the grid partly written: false does not mean unchanged, and a
    // caller that needs the old values must keep its own copy.
    EXPECT_EQ(data.front(), 2000);
    EXPECT_EQ(data.back(), 7);
}

}  // namespace
