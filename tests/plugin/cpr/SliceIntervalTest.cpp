// The slice interval check and the rebuild of unevenly spaced series: the even-spacing rule, the
// slice count, the rebuilt geometry and pixels, the refusals, and the offer at the start of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host/imaging/DCMPix.h"
#include "platform/Log.h"
#include "platform/PhysicalMemory.h"
#include "plugin/cpr/ViewerControllerMXAdd.h"
#include "tests/support/plugin/PluginFixture.h"

namespace {

using mx::ViewerControllerMXAdd;

struct SliceSpec {
    double z = 0;               // origin z (mm)
    double thickness = 1.0;
    double location = NAN;      // slice location; NAN: z
    long width = 4, height = 3;
    bool tilted = false;        // another orientation
};

// Slices of one block; every pixel of slice i holds 100 + i.
struct Series {
    std::shared_ptr<DCMPixList> slices = std::make_shared<DCMPixList>();
    ViewerControllerMXAdd::FileList files;
    std::shared_ptr<PixelData> block;
};

Series makeSeries(const std::vector<SliceSpec>& specs, double interval = 1.0) {
    Series s;
    size_t total = 0;
    for (const SliceSpec& spec : specs) total += size_t(spec.width * spec.height);
    s.block = PixelData::allocate(total);
    size_t offset = 0;
    for (size_t i = 0; i < specs.size(); ++i) {
        const SliceSpec& spec = specs[i];
        auto pix = std::make_shared<DCMPix>();
        pix->setPwidth(spec.width);
        pix->setPheight(spec.height);
        for (long p = 0; p < spec.width * spec.height; ++p) s.block->data()[offset + size_t(p)] = float(100 + i);
        pix->setfImage(s.block, offset);
        offset += size_t(spec.width * spec.height);
        pix->setPixelSpacingX(0.5);
        pix->setPixelSpacingY(0.5);
        const double origin[3] = {-1.0, -2.0, spec.z};
        pix->setOriginDouble(origin);
        if (spec.tilted) {
            const double orientation[9] = {1, 0, 0, 0, 0.8, 0.6, 0, -0.6, 0.8};
            pix->setOrientationDouble(orientation);
        }
        pix->setSliceThickness(spec.thickness);
        pix->setSliceInterval(interval);
        pix->setSliceLocation(std::isnan(spec.location) ? spec.z : spec.location);
        s.slices->push_back(pix);
        auto file = std::make_shared<DicomImageFile>();
        file->uniqueFilename = QStringLiteral("slice%1").arg(i);
        s.files.push_back(file);
    }
    for (size_t i = 0; i < s.slices->size(); ++i) (*s.slices)[i]->setArrayPix(s.slices, short(i));
    return s;
}

std::vector<SliceSpec> at(const std::vector<double>& zs, double thickness = 1.0) {
    std::vector<SliceSpec> specs;
    for (double z : zs) specs.push_back(SliceSpec{z, thickness});
    return specs;
}

TEST(SliceIntervalCheck, EvenSpacingRule) {
    struct Case {
        const char* name;
        std::vector<double> zs;
        bool even;
    } cases[] = {
        {"two slices far apart", {0, 7.5}, true},
        {"even", {0, 1, 2, 3}, true},
        {"differences below 0.01 mm", {0, 1.0, 2.004, 3.002}, true},
        {"1.000 then 1.020", {0, 1.0, 2.02}, false},
        {"a gap of two", {0, 1, 2, 4, 5}, false},
        {"after coincident slices no comparison", {0, 0, 3}, true},
    };
    for (const Case& c : cases) {
        Series s = makeSeries(at(c.zs));
        EXPECT_EQ(ViewerControllerMXAdd::checkPixInterval(*s.slices), c.even) << c.name;
    }
}

struct RebuildCase {
    const char* name;
    std::vector<SliceSpec> specs;
    long count;                    // slices of the rebuilt series
    std::vector<int> sources;      // source slice (pixel value - 100) of each rebuilt slice
    double firstZ, step;
    // The slice locations of the rebuilt series: from this one (NAN: firstZ), one step further on
    // per slice in this direction (locations that fall along the normal fall on).
    double firstLocation = NAN;
    double locationSign = 1.0;
};

TEST(SliceIntervalRebuild, FillsGapsWithCopiesOnTheMeasuredStep) {
    std::vector<SliceSpec> reversed = at({5, 4, 2, 1, 0});
    std::vector<SliceSpec> overlapping = at({0, 1, 2, 5}, 2.0);
    std::vector<SliceSpec> negative = at({-6, -5, -4, -2});
    for (auto& spec : negative) spec.location = spec.z;
    // Scanners whose slice locations run against the normal, or from another zero.
    std::vector<SliceSpec> falling = at({0, 1, 2, 4, 5});
    for (auto& spec : falling) spec.location = 40.0 - spec.z;
    std::vector<SliceSpec> fallingBackwards = at({5, 4, 2, 1, 0}, 1.0);
    for (auto& spec : fallingBackwards) spec.location = -spec.z;
    std::vector<SliceSpec> offset = at({0, 0.5, 1.0, 2.0});
    for (auto& spec : offset) spec.location = 120.0 + spec.z;
    // A long series with a gap in every ten slices (its planes are copied by several threads).
    std::vector<double> longZs;
    std::vector<int> longSources;
    for (int z = 0; z < 79; ++z) {
        if (z % 10 != 9) longZs.push_back(z);
        longSources.push_back(int(longZs.size()) - 1);
    }
    const RebuildCase cases[] = {
        {"long series with gaps", at(longZs), 79, longSources, 0.0, 1.0},
        {"gap of two steps", at({0, 1, 2, 4, 5}), 6, {0, 1, 2, 2, 3, 4}, 0.0, 1.0},
        {"slices stored backwards", reversed, 6, {4, 3, 2, 2, 1, 0}, 0.0, 1.0},
        // Each new slice is a copy of the source slice nearest to it.
        {"thickness above spacing keeps every slice", overlapping, 6, {0, 1, 2, 2, 3, 3}, 0.0, 1.0},
        {"negative locations", negative, 5, {0, 1, 2, 2, 3}, -6.0, 1.0},
        // 0.3 mm slices: 2.4 - 1.8 and 3.3 - 2.7 come out a hair below two steps; each gap is still
        // two steps (one slice put in), not one. The slice put in lies halfway; it takes the later
        // neighbour, which the rounding of the positions leaves a hair nearer.
        {"0.3 mm step", at({0, 0.3, 0.6, 0.9, 1.2, 1.5, 1.8, 2.4, 2.7, 3.3}, 0.3), 12, {0, 1, 2, 3, 4, 5, 6, 7, 7, 8, 9, 9}, 0.0, 0.3},
        {"half-millimetre step", at({0, 0.5, 1.0, 2.5}), 6, {0, 1, 2, 2, 3, 3}, 0.0, 0.5},
        // A repeated first slice is left out (the earlier of the two), and shifts nothing.
        {"repeated first slice", at({0, 0, 1, 3}), 4, {1, 2, 2, 3}, 0.0, 1.0},
        {"locations falling along the normal", falling, 6, {0, 1, 2, 2, 3, 4}, 0.0, 1.0, 40.0, -1.0},
        {"locations falling, slices stored backwards", fallingBackwards, 6, {4, 3, 2, 2, 1, 0}, 0.0, 1.0, 0.0, -1.0},
        {"locations from another zero", offset, 5, {0, 1, 2, 2, 3}, 0.0, 0.5, 120.0, 1.0},
    };
    for (const RebuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        Series s = makeSeries(c.specs);
        EXPECT_EQ(ViewerControllerMXAdd::_mx_numberOfPixForPixArray(*s.slices), c.count);
        auto out = std::make_shared<DCMPixList>();
        ViewerControllerMXAdd::FileList files;
        std::shared_ptr<PixelData> data;
        ASSERT_TRUE(ViewerControllerMXAdd::resample(*s.slices, s.files, out, files, data));
        ASSERT_EQ(long(out->size()), c.count);
        ASSERT_EQ(files.size(), out->size());
        ASSERT_TRUE(data);
        EXPECT_EQ(data->count(), size_t(c.count) * 12u);
        for (long k = 0; k < c.count; ++k) {
            const DCMPix& pix = *(*out)[size_t(k)];
            const float* pixels = pix.fImage();
            ASSERT_NE(pixels, nullptr);
            // Every slice reads its own slot of the one block.
            EXPECT_EQ(pixels, data->data() + size_t(k) * 12u);
            EXPECT_FLOAT_EQ(pixels[0], float(100 + c.sources[size_t(k)])) << "slice " << k;
            EXPECT_FLOAT_EQ(pixels[11], float(100 + c.sources[size_t(k)]));
            EXPECT_EQ(files[size_t(k)], s.files[size_t(c.sources[size_t(k)])]);
            EXPECT_NEAR(pix.originZ(), c.firstZ + double(k) * c.step, 1e-9);
            EXPECT_DOUBLE_EQ(pix.originX(), -1.0);
            // Locations go on as the series' own ran, one step a slice.
            const double firstLocation = std::isnan(c.firstLocation) ? c.firstZ : c.firstLocation;
            EXPECT_NEAR(pix.sliceLocation(), firstLocation + c.locationSign * double(k) * c.step, 1e-9);
            EXPECT_EQ(pix.arrayPix(), out);
            EXPECT_EQ(pix.arrayPixIndex(), k);
            EXPECT_EQ(pix.ID(), k);
            EXPECT_EQ(pix.Tot(), c.count);
        }
        EXPECT_TRUE(ViewerControllerMXAdd::checkPixInterval(*out));
    }
}

TEST(SliceIntervalRebuild, RefusesSeriesItCannotRebuild) {
    std::vector<SliceSpec> tilted = at({0, 1, 3});
    tilted[1].tilted = true;
    std::vector<SliceSpec> sizes = at({0, 1, 3});
    sizes[2].width = 5;
    struct Case {
        const char* name;
        Series series;
        const char* log;
    } cases[] = {
        {"slice interval 0", makeSeries(at({0, 1, 3}), 0.0), "NOT A VOLUMIC SERIES"},
        {"orientations differ", makeSeries(tilted), "orientation"},
        {"sizes differ", makeSeries(sizes), "size"},
        {"every slice at one place", makeSeries(at({2, 2, 2.0005})), "coincide"},
        {"absurd step", makeSeries(at({0, 0.002, 1000})), "too many"},
        // A gap of four steps: the middle slice would be two steps from either neighbour.
        {"a gap it cannot fill", makeSeries(at({0, 1, 2, 6, 7, 8})), "2.00 mm from the nearest slice"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::LogCapture capture;
        auto out = std::make_shared<DCMPixList>();
        ViewerControllerMXAdd::FileList files;
        std::shared_ptr<PixelData> data;
        EXPECT_FALSE(ViewerControllerMXAdd::resample(*c.series.slices, c.series.files, out, files, data));
        EXPECT_TRUE(out->empty());
        EXPECT_TRUE(files.empty());
        EXPECT_FALSE(data);
        EXPECT_TRUE(capture.contains(c.log));
        EXPECT_EQ(ViewerControllerMXAdd::_mx_numberOfPixForPixArray(*c.series.slices), 0);
    }
}

// Layouts of real, uneven series. Every new slice must lie at z0 + k step and be a copy of the source
// slice nearest to that position; the series keeps its extent.
struct LayoutCase {
    const char* name;
    std::vector<double> zs;
    long count;          // slices of the rebuilt series
    double step;         // expected step (mm)
    double maxError;     // the farthest a new slice may lie from its source (mm)
};

std::vector<LayoutCase> layoutCases() {
    std::vector<LayoutCase> cases;
    // 0.3 mm slices with a jitter of up to 0.04 mm (a fixed pseudo-random pattern).
    std::vector<double> jitter;
    unsigned seed = 12345u;
    for (int k = 0; k < 120; ++k) {
        seed = seed * 1103515245u + 12345u;
        const double r = double((seed >> 8) % 2001u) / 1000.0 - 1.0;  // -1 .. 1
        jitter.push_back(0.3 * k + 0.04 * r);
    }
    jitter.front() = 0.0;
    jitter.back() = 0.3 * 119;
    // Gaps of 1.0 and 1.4 mm in turn.
    std::vector<double> alternating{0.0};
    for (int k = 1; k < 41; ++k) alternating.push_back(alternating.back() + (k % 2 ? 1.0 : 1.4));
    // A repeated slice in the middle of 1 mm slices.
    std::vector<double> repeated;
    for (int k = 0; k < 30; ++k) repeated.push_back(k);
    repeated.insert(repeated.begin() + 12, 12.0);
    // One slice 0.01 mm after the first of 200 slices 1 mm apart.
    std::vector<double> nearFirst;
    for (int k = 0; k < 200; ++k) nearFirst.push_back(k);
    nearFirst.insert(nearFirst.begin() + 1, 0.01);
    // A slice 0.02 mm before another in the middle.
    std::vector<double> nearMiddle;
    for (int k = 0; k < 50; ++k) nearMiddle.push_back(0.5 * k);
    nearMiddle.insert(nearMiddle.begin() + 20, 9.98);
    cases.push_back({"jitter of 0.04 mm on 0.3 mm", jitter, 0, 0.0, 0.2});
    cases.push_back({"alternating gaps of 1.0 and 1.4 mm", alternating, 0, 1.0, 0.7});
    cases.push_back({"a repeated slice", repeated, 30, 1.0, 0.0});
    cases.push_back({"a slice 0.01 mm after the first", nearFirst, 200, 1.0, 0.01 + 1e-9});
    cases.push_back({"a slice 0.02 mm before another", nearMiddle, 50, 0.5, 0.02 + 1e-9});
    return cases;
}

TEST(SliceIntervalRebuild, EveryNewSliceComesFromTheNearestSliceByPosition) {
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        Series s = makeSeries(at(c.zs));
        ASSERT_FALSE(ViewerControllerMXAdd::checkPixInterval(*s.slices));
        auto out = std::make_shared<DCMPixList>();
        ViewerControllerMXAdd::FileList files;
        std::shared_ptr<PixelData> data;
        QString failure;
        ASSERT_TRUE(ViewerControllerMXAdd::resample(*s.slices, s.files, out, files, data, &failure)) << failure.toStdString();
        ASSERT_GE(out->size(), 2u);
        if (c.count > 0) { EXPECT_EQ(long(out->size()), c.count); }
        const double z0 = (*out)[0]->originZ();
        const double step = (*out)[1]->originZ() - z0;
        if (c.step > 0) { EXPECT_NEAR(step, c.step, 1e-9); }
        // The extent is kept: the last new slice lies within half a step of the last source slice.
        EXPECT_NEAR(out->back()->originZ(), c.zs.back(), step / 2.0 + 1e-9);
        EXPECT_NEAR(z0, c.zs.front(), c.maxError + 1e-9);
        double worst = 0.0;
        for (size_t k = 0; k < out->size(); ++k) {
            const DCMPix& pix = *(*out)[k];
            const double z = pix.originZ();
            EXPECT_NEAR(z, z0 + double(k) * step, 1e-6) << "slice " << k;
            const int source = int(std::lround(pix.fImage()[0])) - 100;
            ASSERT_GE(source, 0);
            ASSERT_LT(size_t(source), c.zs.size());
            // No source slice lies nearer to the new slice than its own.
            double nearest = 1e9;
            for (double zs : c.zs) nearest = std::min(nearest, std::abs(zs - z));
            EXPECT_NEAR(std::abs(c.zs[size_t(source)] - z), nearest, 1e-9) << "slice " << k << " at " << z;
            EXPECT_EQ(files[k], s.files[size_t(source)]);
            worst = std::max(worst, std::abs(c.zs[size_t(source)] - z));
        }
        EXPECT_LE(worst, c.maxError);
        EXPECT_TRUE(ViewerControllerMXAdd::checkPixInterval(*out));
    }
}

// A rebuilt series of more than half of the machine's memory is refused, as the series reader
// refuses such a series; half exactly is allowed.
TEST(SliceIntervalRebuild, ThePixelsMayTakeHalfOfTheMemoryAndNoMore) {
    struct ResetMemory {
        ~ResetMemory() { platform::PhysicalMemory::setOverride(std::nullopt); }
    } reset;
    Series s = makeSeries(at({0, 1, 2, 4, 5}));  // 6 new slices of 4 x 3 pixels: 288 bytes
    const uint64_t needed = 6u * 12u * sizeof(float);
    const struct {
        uint64_t memory;
        bool accepted;
    } cases[] = {{2 * needed, true}, {2 * needed - 1, false}, {0, true}};  // 0: the memory is unknown
    for (const auto& c : cases) {
        SCOPED_TRACE(c.memory);
        platform::PhysicalMemory::setOverride(c.memory);
        auto out = std::make_shared<DCMPixList>();
        ViewerControllerMXAdd::FileList files;
        std::shared_ptr<PixelData> data;
        QString failure;
        EXPECT_EQ(ViewerControllerMXAdd::resample(*s.slices, s.files, out, files, data, &failure), c.accepted);
        EXPECT_EQ(out->size(), c.accepted ? 6u : 0u);
        if (!c.accepted) { EXPECT_TRUE(failure.contains(QStringLiteral("more than half of this computer's memory"))) << failure.toStdString(); }
    }
}

// The offer at the start of a run, on a phantom whose slices are unevenly spaced.
class SliceIntervalRunTest : public pluginfx::PluginRunTest {
protected:
    void SetUp() override {
        filter = pluginfx::loadedPlugin();
        ASSERT_NE(filter, nullptr);
        mx::phantom::Parameters p;
        p.columns = 80;
        p.rows = 80;
        p.pixelSpacing = 1.0;
        p.slicePositions = {-10, -9, -8, -6, -5, -4, -3, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        p.slices = int(p.slicePositions.size());
        p.sliceSpacing = 1.0;
        DicomSeries series = viewerfx::phantomSeries(p);
        // The slices where the positions put them (the series helper spaces them evenly).
        for (size_t k = 0; k < series.pixList->size(); ++k) {
            DCMPix& pix = *(*series.pixList)[k];
            const double origin[3] = {pix.originX(), pix.originY(), p.slicePositions[k]};
            pix.setOriginDouble(origin);
            pix.setSliceLocation(p.slicePositions[k]);
        }
        viewer = std::make_unique<ViewerController>(series);
    }
    void expectOffer(const QString& answer) {
        mxtest::expectAlert()
            .message(QStringLiteral("Warning! Slice interval is varying"))
            .informative(QStringLiteral("This will produce distortion in 3D representations and in measurements.\n\nDo you want "
                                        "to fix the slice interval now?"))
            .buttons({QStringLiteral("Fix"), QStringLiteral("Ignore")})
            .press(answer);
    }
};

TEST_F(SliceIntervalRunTest, FixRebuildsTheViewersSeriesBeforeTheWorkspaceOpens) {
    ASSERT_EQ(viewer->pixList()->size(), 19u);
    expectOffer(QStringLiteral("Fix"));
    startWithoutCurve();
    ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
    EXPECT_EQ(viewer->pixList()->size(), 21u);
    EXPECT_TRUE(ViewerControllerMXAdd(viewer.get()).mx_checkPixInterval());
    EXPECT_NEAR(viewer->pixList()->back()->originZ() - viewer->pixList()->front()->originZ(), 20.0, 1e-6);
    EXPECT_EQ(filter->cprController()->pixList, viewer->pixList());
}

TEST_F(SliceIntervalRunTest, IgnoreKeepsTheSeries) {
    const auto before = viewer->pixList();
    expectOffer(QStringLiteral("Ignore"));
    startWithoutCurve();
    EXPECT_EQ(viewer->pixList(), before);
    EXPECT_EQ(viewer->pixList()->size(), 19u);
}

}  // namespace
