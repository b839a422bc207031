// The reformation images of the curved-reformation window: trilinear sampling of a slice series
// (even and uneven), the transverse section frame, the panoramic image along the curve with its
// slab modes, and the MPR images. Small synthetic volumes give hand-computable values; the jaw
// phantom checks that known anatomy appears where the frame conventions put it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

#include "host/imaging/CPRGenerator.h"
#include "host/imaging/N3BezierPath.h"
#include "host/imaging/VolumeSampler.h"
#include "tests/support/host/ViewerFixtures.h"
#include "tools/phantom/Phantom.h"

namespace {

// ---- Fixtures -------------------------------------------------------------------------------

struct SeriesLayout {
    long columns = 4, rows = 3;
    double spacingX = 1.0, spacingY = 1.0;
    N3Vector origin{0, 0, 0};
    N3Vector row{1, 0, 0}, column{0, 1, 0};
    std::vector<double> positions{0.0, 1.0};  // along row x column
};

// A series whose voxel value is value(patient point of the voxel centre).
DCMPixList makeSeries(const SeriesLayout& layout, const std::function<float(N3Vector)>& value) {
    const size_t perSlice = size_t(layout.columns) * size_t(layout.rows);
    auto block = PixelData::allocate(perSlice * layout.positions.size());
    const N3Vector normal = N3VectorCrossProduct(layout.row, layout.column);
    DCMPixList list;
    for (size_t k = 0; k < layout.positions.size(); ++k) {
        auto pix = std::make_shared<DCMPix>();
        pix->setPwidth(layout.columns);
        pix->setPheight(layout.rows);
        pix->setfImage(block, k * perSlice);
        pix->setPixelSpacingX(layout.spacingX);
        pix->setPixelSpacingY(layout.spacingY);
        const N3Vector o = N3VectorAdd(layout.origin, N3VectorScalarMultiply(normal, layout.positions[k]));
        const double origin[3] = {o.x, o.y, o.z};
        pix->setOriginDouble(origin);
        const double orientation[9] = {layout.row.x, layout.row.y, layout.row.z, layout.column.x, layout.column.y,
                                       layout.column.z, 0, 0, 0};
        pix->setOrientationDouble(orientation);
        pix->setSliceThickness(1.0);
        for (long j = 0; j < layout.rows; ++j)
            for (long i = 0; i < layout.columns; ++i) {
                double p[3];
                pix->convertPixX(float(i), float(j), p);
                pix->fImage()[j * layout.columns + i] = value({p[0], p[1], p[2]});
            }
        list.push_back(pix);
    }
    return list;
}

const mx::phantom::Volume& phantom() {
    static const mx::phantom::Volume volume = [] {
        mx::phantom::Parameters p;
        p.columns = 200;
        p.rows = 200;
        p.slices = 100;
        p.pixelSpacing = 0.4;
        p.sliceSpacing = 0.4;
        return *mx::phantom::generate(p);
    }();
    return volume;
}

// The arch curve of the phantom: nodes on the arch centre line at height z, from the patient's
// right end to the left end (increasing arch coordinate s), every `step` mm.
N3BezierPath archPath(const mx::phantom::Geometry& g, double z, double step = 6.0) {
    std::vector<N3Vector> nodes;
    const int count = int(std::ceil(2 * g.halfLength / step));
    for (int i = 0; i <= count; ++i) {
        const double s = -g.halfLength + 2 * g.halfLength * i / count;
        const auto p = g.archPoint(s, 0, z);
        nodes.push_back({p.x, p.y, p.z});
    }
    return N3BezierPath(nodes);
}

N3Vector vec(const mx::phantom::Point3& p) { return {p.x, p.y, p.z}; }

float at(const DCMPix& pix, long x, long y) { return pix.fImage()[y * pix.pwidth() + x]; }

// Centroid (x, y) of the pixels within `radius` pixels of (cx, cy) that pass `keep`.
std::optional<std::pair<double, double>> centroid(const DCMPix& pix, double cx, double cy, double radius,
                                                  const std::function<bool(float)>& keep) {
    double sx = 0, sy = 0, n = 0;
    for (long y = std::max(0L, long(cy - radius)); y <= std::min(pix.pheight() - 1, long(cy + radius)); ++y)
        for (long x = std::max(0L, long(cx - radius)); x <= std::min(pix.pwidth() - 1, long(cx + radius)); ++x)
            if (std::hypot(x - cx, y - cy) <= radius && keep(at(pix, x, y))) {
                sx += double(x);
                sy += double(y);
                n += 1;
            }
    if (n == 0) return std::nullopt;
    return std::make_pair(sx / n, sy / n);
}

float linearRamp(N3Vector p) { return float(2 * p.x + 3 * p.y + 5 * p.z + 7); }

// ---- Sampler --------------------------------------------------------------------------------

TEST(VolumeSamplerTest, TrilinearValuesMatchHandComputation) {
    // Two slices of 2 x 2 voxels with arbitrary corner values, spacings 0.5 x 2.0, 3 mm apart,
    // origin (10, 20, 30).
    const float corners[2][2][2] = {{{0, 8}, {4, 2}}, {{16, 32}, {-8, 64}}};  // [k][j][i]
    SeriesLayout layout;
    layout.columns = 2;
    layout.rows = 2;
    layout.spacingX = 0.5;
    layout.spacingY = 2.0;
    layout.origin = {10, 20, 30};
    layout.positions = {0.0, 3.0};
    auto list = makeSeries(layout, [&](N3Vector p) {
        const int i = int(std::lround((p.x - 10) / 0.5)), j = int(std::lround((p.y - 20) / 2.0));
        const int k = int(std::lround((p.z - 30) / 3.0));
        return corners[k][j][i];
    });
    const VolumeSampler sampler(list);
    ASSERT_FALSE(sampler.isEmpty());

    auto trilinear = [&](double a, double b, double c) {
        double v = 0;
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                    v += corners[k][j][i] * (i ? a : 1 - a) * (j ? b : 1 - b) * (k ? c : 1 - c);
        return v;
    };
    struct Case {
        double a, b, c;  // voxel fractions along x, y, z
    };
    for (const Case& cs : {Case{0, 0, 0}, Case{1, 1, 1}, Case{0.25, 0.5, 0.75}, Case{0.9, 0.1, 0.4},
                           Case{0.5, 0.5, 0}, Case{1, 0, 0.5}}) {
        const N3Vector p{10 + 0.5 * cs.a, 20 + 2.0 * cs.b, 30 + 3.0 * cs.c};
        EXPECT_NEAR(sampler.sample(p), trilinear(cs.a, cs.b, cs.c), 1e-4)
            << cs.a << " " << cs.b << " " << cs.c;
        EXPECT_TRUE(sampler.contains(p));
    }
    // (0.25, 0.5, 0.75) by hand: slice 0 gives (2 + 3.5) / 2 = 2.75, slice 1 gives (20 + 10) / 2 = 15,
    // so 2.75 + 0.75 * 12.25 = 11.9375.
    EXPECT_NEAR(sampler.sample({10.125, 21.0, 32.25}), 11.9375, 1e-4);
}

TEST(VolumeSamplerTest, OutsideTheVoxelCentresGivesTheOutsideValue) {
    SeriesLayout layout;  // 4 x 3 x 2, x 0..3, y 0..2, z 0..1
    auto list = makeSeries(layout, linearRamp);
    VolumeSampler sampler(list);
    EXPECT_FLOAT_EQ(sampler.minimumValue(), 7.0f);
    EXPECT_FLOAT_EQ(sampler.outsideValue(), 7.0f);  // the series minimum by default
    for (N3Vector p : {N3Vector{-0.01, 1, 0.5}, N3Vector{3.01, 1, 0.5}, N3Vector{1, -0.01, 0.5},
                       N3Vector{1, 2.01, 0.5}, N3Vector{1, 1, -0.01}, N3Vector{1, 1, 1.01}}) {
        EXPECT_FALSE(sampler.contains(p));
        EXPECT_EQ(sampler.sample(p), 7.0f);
    }
    // The corners of the box are inside.
    EXPECT_FLOAT_EQ(sampler.sample({3, 2, 1}), linearRamp({3, 2, 1}));
    EXPECT_FLOAT_EQ(sampler.sample({0, 0, 0}), linearRamp({0, 0, 0}));
    sampler.setOutsideValue(-1024.0f);
    EXPECT_EQ(sampler.sample({5, 5, 5}), -1024.0f);

    double b[6];
    sampler.bounds(b);
    EXPECT_DOUBLE_EQ(b[0], 0);
    EXPECT_DOUBLE_EQ(b[1], 3);
    EXPECT_DOUBLE_EQ(b[3], 2);
    EXPECT_DOUBLE_EQ(b[5], 1);

    const VolumeSampler empty;
    EXPECT_EQ(empty.sample({0, 0, 0}), VolumeSampler::kDefaultOutsideValue);
}

TEST(VolumeSamplerTest, ObliqueAndReversedOrientationsSampleInPatientSpace) {
    // A linear function is reproduced exactly by trilinear interpolation, whatever the axes.
    struct Case {
        const char* name;
        N3Vector row, column;
    };
    const double c = std::sqrt(0.5);
    for (const Case& cs : {Case{"axial", {1, 0, 0}, {0, 1, 0}}, Case{"swapped (normal -z)", {0, 1, 0}, {1, 0, 0}},
                           Case{"coronal", {1, 0, 0}, {0, 0, -1}}, Case{"oblique", {c, c, 0}, {0, 0, -1}}}) {
        SeriesLayout layout;
        layout.columns = 5;
        layout.rows = 4;
        layout.spacingX = 0.7;
        layout.spacingY = 0.9;
        layout.row = cs.row;
        layout.column = cs.column;
        layout.origin = {3, -2, 1};
        layout.positions = {0.0, 1.1, 2.2};
        auto list = makeSeries(layout, linearRamp);
        const VolumeSampler sampler(list);
        ASSERT_FALSE(sampler.isEmpty()) << cs.name;
        const N3Vector normal = N3VectorCrossProduct(cs.row, cs.column);
        // A point inside: 1.3 voxels along the row, 2.6 along the column, 1.7 mm along the normal.
        const N3Vector p = N3VectorAdd(
            layout.origin, N3VectorAdd(N3VectorScalarMultiply(cs.row, 1.3 * 0.7),
                                     N3VectorAdd(N3VectorScalarMultiply(cs.column, 2.6 * 0.9),
                                                 N3VectorScalarMultiply(normal, 1.7))));
        EXPECT_NEAR(sampler.sample(p), linearRamp(p), 1e-3) << cs.name;
        // Outside along the normal.
        EXPECT_FALSE(sampler.contains(N3VectorAdd(p, N3VectorScalarMultiply(normal, 1.0)))) << cs.name;
    }
}

TEST(VolumeSamplerTest, LinesThatEnterAndLeaveTheVolumeMatchPointSamples) {
    SeriesLayout layout;  // x 0..3, y 0..2, z 0..1
    auto list = makeSeries(layout, linearRamp);
    VolumeSampler sampler(list);
    sampler.setOutsideValue(-1024.0f);
    struct Case {
        const char* name;
        N3Vector start, step;
    };
    for (const Case& cs : {Case{"along x through", {-1.5, 1, 0.5}, {0.25, 0, 0}},
                           Case{"along x on the edge row", {-1, 2, 1}, {0.5, 0, 0}},
                           Case{"along -y", {1.2, 3, 0}, {0, -0.3, 0}},
                           Case{"diagonal", {-1, -1, 0.25}, {0.2, 0.15, 0}},
                           Case{"outside the rows", {-1, 2.5, 0.5}, {0.5, 0, 0}},
                           Case{"across slices", {-0.5, 0.5, -0.5}, {0.25, 0.1, 0.1}}}) {
        std::vector<float> line(30);
        sampler.sampleLine(cs.start, cs.step, 30, line.data());
        int inside = 0;
        for (int k = 0; k < 30; ++k) {
            const N3Vector p = N3VectorAdd(cs.start, N3VectorScalarMultiply(cs.step, k));
            EXPECT_NEAR(line[size_t(k)], sampler.sample(p), 1e-3) << cs.name << " " << k;
            inside += sampler.contains(p) ? 1 : 0;
        }
        EXPECT_EQ(inside > 0, std::string(cs.name) != "outside the rows") << cs.name;
    }
}

TEST(VolumeSamplerTest, UnevenSlicePositionsInAnyListOrder) {
    // Slices at z = 0, 1, 3 and 3.5 given out of order; the value is 2 z + 1.
    SeriesLayout layout;
    layout.positions = {3.0, 0.0, 3.5, 1.0};
    auto list = makeSeries(layout, [](N3Vector p) { return float(2 * p.z + 1); });
    const VolumeSampler sampler(list);
    ASSERT_EQ(sampler.sliceCount(), 4);
    EXPECT_EQ(sampler.slicePositions(), (std::vector<double>{0.0, 1.0, 3.0, 3.5}));
    for (double z : {0.0, 0.25, 0.5, 1.0, 1.5, 2.0, 2.9, 3.0, 3.2, 3.5}) {
        EXPECT_NEAR(sampler.sample({1.5, 1, z}), 2 * z + 1, 1e-5) << z;
    }
    // A run of samples through all slices (the slice hint must not stick to one pair).
    std::vector<float> line(8);
    sampler.sampleLine({1, 1, 3.5}, {0, 0, -0.5}, 8, line.data());
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(line[size_t(k)], 2 * (3.5 - 0.5 * k) + 1, 1e-5) << k;
}

TEST(VolumeSamplerTest, DuplicatePositionsKeepTheFirstSliceAndBadListsAreRefused) {
    SeriesLayout layout;
    layout.positions = {0.0, 1.0, 1.0};
    auto list = makeSeries(layout, [](N3Vector p) { return float(p.z); });
    std::fill(list[2]->fImage(), list[2]->fImage() + 12, 99.0f);  // the later duplicate
    const VolumeSampler sampler(list);
    EXPECT_EQ(sampler.sliceCount(), 2);
    EXPECT_NEAR(sampler.sample({1, 1, 1}), 1.0, 1e-6);

    std::string error;
    EXPECT_TRUE(VolumeSampler(DCMPixList{}, &error).isEmpty());
    EXPECT_FALSE(error.empty());

    auto differentSize = makeSeries(layout, [](N3Vector) { return 0.0f; });
    differentSize[1]->setPwidth(3);
    EXPECT_TRUE(VolumeSampler(differentSize, &error).isEmpty());
    EXPECT_NE(error.find("size"), std::string::npos);

    auto tilted = makeSeries(layout, [](N3Vector) { return 0.0f; });
    const double o[9] = {1, 0, 0, 0, 0.8, 0.6, 0, 0, 0};
    tilted[1]->setOrientationDouble(o);
    EXPECT_TRUE(VolumeSampler(tilted, &error).isEmpty());
    EXPECT_NE(error.find("parallel"), std::string::npos);
}

TEST(VolumeSamplerTest, SingleSliceIsSampledWithinHalfItsThickness) {
    SeriesLayout layout;
    layout.positions = {2.0};
    auto list = makeSeries(layout, [](N3Vector p) { return float(p.x); });
    list[0]->setSliceThickness(1.0);
    const VolumeSampler sampler(list);
    EXPECT_NEAR(sampler.sample({1.5, 1, 2.4}), 1.5, 1e-6);
    EXPECT_TRUE(sampler.contains({1.5, 1, 1.6}));
    EXPECT_FALSE(sampler.contains({1.5, 1, 2.6}));
}

TEST(VolumeSamplerTest, JitteredPhantomSlicesAreReproducedAtVoxelCentresAndBlendedBetween) {
    mx::phantom::Parameters p;
    p.columns = 48;
    p.rows = 40;
    p.slices = 30;
    p.pixelSpacing = 0.5;
    p.sliceSpacing = 0.5;
    p.sliceJitter = 0.4;
    const auto volume = *mx::phantom::generate(p);
    auto list = *viewerfx::phantomPixList(volume);
    const VolumeSampler sampler(list);
    ASSERT_EQ(sampler.sliceCount(), 30);
    for (int k = 0; k + 1 < volume.slices; k += 3) {
        for (int y = 3; y < volume.rows; y += 11)
            for (int x = 5; x < volume.columns; x += 13) {
                const auto c = volume.position(x, y, k);
                EXPECT_FLOAT_EQ(sampler.sample(vec(c)), volume.at(x, y, k));
                // A third of the way to the next (unevenly spaced) slice.
                const double z0 = volume.sliceZ[size_t(k)], z1 = volume.sliceZ[size_t(k) + 1];
                const double z = z0 + (z1 - z0) / 3;
                const float expected = volume.at(x, y, k) + (volume.at(x, y, k + 1) - volume.at(x, y, k)) / 3.0f;
                EXPECT_NEAR(sampler.sample({c.x, c.y, z}), expected, 1e-2);
            }
    }
}

// A value that trilinear interpolation does not reproduce, so that any change in the cells,
// weights or slices used shows.
float ripple(N3Vector p) { return float(100 * std::sin(1.7 * p.x) * std::cos(1.1 * p.y) + 40 * std::sin(2.3 * p.z)); }

TEST(VolumeSamplerTest, PlaneRowsEqualTheirLinesInEveryBand) {
    // Each plane is sampled whole and in bands of 1, 2 and 5 rows; every row must equal
    // sampleLine of the same line to the bit, for planes that share one track through the slices
    // (a vertical plane of an axial volume) and for those that do not.
    struct Case {
        const char* name;
        SeriesLayout layout;
        N3Vector origin, rowStep, columnStep;
        long width, height;
        bool shiftSecondSlice = false;  // the second slice moved within its plane
    };
    SeriesLayout axial;
    axial.columns = 9;
    axial.rows = 7;
    axial.spacingX = 0.5;
    axial.spacingY = 0.6;
    axial.origin = {1, -2, 0};
    axial.positions = {3.0, 0.0, 0.4, 1.2, 2.0, 2.2};  // uneven, out of order
    SeriesLayout tilted = axial;  // a tilted gantry: the rows climb
    tilted.row = N3VectorNormalize({1, 0, 0.2});
    tilted.column = {0, 1, 0};
    SeriesLayout single = axial;
    single.positions = {1.0};
    const double c = std::sqrt(0.5);
    const std::vector<Case> cases{
        // Down from above the slices to below them, entering and leaving the slices sideways;
        // rows land on slice positions (0.4 mm steps from 3.4).
        {"vertical plane downwards", axial, {0.2, -2.5, 3.4}, {0.3 * c, 0.3 * c, 0}, {0, 0, -0.4}, 23, 11},
        {"vertical plane upwards", axial, {5.3, 2.1, -0.5}, {-0.35 * c, -0.25, 0}, {0, 0, 0.3}, 19, 14},
        {"vertical plane beside the slices", axial, {-3, -2.5, 3.0}, {0, 0.2, 0}, {0, 0, -0.25}, 10, 12},
        {"slanted plane", axial, {0.5, -1.5, 3.1}, {0.3, 0.1, 0}, {0.05, 0, -0.3}, 17, 12},
        {"axial plane", axial, {0.3, -2.2, 1.7}, {0.25, 0, 0}, {0, 0.3, 0}, 20, 15},
        {"tilted gantry", tilted, {0.5, -1.5, 3.1}, {0.3, 0.1, 0}, {0, 0, -0.3}, 17, 12},
        {"shifted slice", axial, {0.2, -2.5, 3.4}, {0.3 * c, 0.3 * c, 0}, {0, 0, -0.4}, 23, 11, true},
        {"single slice", single, {0.5, -1.5, 2.0}, {0.3, 0.1, 0}, {0, 0, -0.1}, 17, 20},
    };
    for (const Case& cs : cases) {
        auto list = makeSeries(cs.layout, ripple);
        if (cs.shiftSecondSlice) {
            const double o[3] = {list[1]->originX() + 0.25, list[1]->originY(), list[1]->originZ()};
            list[1]->setOriginDouble(o);
        }
        VolumeSampler sampler(list);
        ASSERT_FALSE(sampler.isEmpty()) << cs.name;
        sampler.setOutsideValue(-1000.0f);
        const size_t pixels = size_t(cs.width * cs.height);
        std::vector<float> expected(pixels);
        long inside = 0;
        for (long j = 0; j < cs.height; ++j) {
            sampler.sampleLine(N3VectorAdd(cs.origin, N3VectorScalarMultiply(cs.columnStep, double(j))), cs.rowStep,
                               cs.width, expected.data() + j * cs.width);
        }
        for (float v : expected) inside += v != -1000.0f ? 1 : 0;
        const bool besides = std::string(cs.name) == "vertical plane beside the slices";
        EXPECT_EQ(inside == 0, besides) << cs.name;
        EXPECT_EQ(size_t(inside) < pixels, true) << cs.name << ": the plane should reach outside";
        for (long band : {cs.height, 1L, 2L, 5L}) {
            std::vector<float> image(pixels, 12345.0f);
            for (long first = 0; first < cs.height; first += band)
                sampler.samplePlaneRows(cs.origin, cs.rowStep, cs.columnStep, cs.width, first,
                                        std::min(cs.height, first + band), image.data());
            for (size_t i = 0; i < pixels; ++i)
                ASSERT_EQ(image[i], expected[i]) << cs.name << ", bands of " << band << ", pixel " << i % cs.width
                                                 << ", row " << i / cs.width;
        }
    }
    // An empty sampler gives the outside value everywhere; an empty range writes nothing.
    VolumeSampler empty;
    std::vector<float> image(12, 0.0f);
    empty.samplePlaneRows({0, 0, 0}, {1, 0, 0}, {0, 0, -1}, 4, 0, 3, image.data());
    EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](float v) { return v == -1024.0f; }));
    std::fill(image.begin(), image.end(), 7.0f);
    empty.samplePlaneRows({0, 0, 0}, {1, 0, 0}, {0, 0, -1}, 4, 2, 2, image.data());
    EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](float v) { return v == 7.0f; }));
}

// ---- Transverse sections --------------------------------------------------------------------

TEST(ReformationTest, TransverseFrameOfAStraightCurve) {
    // A straight curve along +x through C = (10, 20, 30): t = (1, 0, 0), n = (0, -1, 0).
    const N3BezierPath path({{0, 20, 30}, {20, 20, 30}});
    // Voxels of 1 mm over x -5..24, y -35..74, z 0..60: the whole section lies inside.
    SeriesLayout layout;
    layout.columns = 30;
    layout.rows = 110;
    layout.origin = {-5, -35, 0};
    layout.positions.clear();
    for (int k = 0; k <= 60; ++k) layout.positions.push_back(k);
    auto list = makeSeries(layout, linearRamp);
    CPRGenerator generator(3);
    ASSERT_TRUE(generator.setVolume(list));

    const SectionFrame f = CPRGenerator::sectionFrame(path, 0.5);
    EXPECT_NEAR(f.point.x, 10, 1e-9);
    EXPECT_NEAR(f.horizontal.y, -1, 1e-12);

    auto pix = generator.transverseSection(path, 0.5, 200, 100, 0.5);
    ASSERT_TRUE(pix);
    EXPECT_EQ(pix->pwidth(), 200);
    EXPECT_EQ(pix->pheight(), 100);
    EXPECT_DOUBLE_EQ(pix->pixelSpacingX(), 0.5);
    EXPECT_DOUBLE_EQ(pix->pixelSpacingY(), 0.5);
    // The image point (60, 30) shows (10, 20 - 20, 30 + 10) = (10, 0, 40).
    double p[3];
    pix->convertPixX(60.0f, 30.0f, p);
    EXPECT_NEAR(p[0], 10, 1e-9);
    EXPECT_NEAR(p[1], 0, 1e-9);
    EXPECT_NEAR(p[2], 40, 1e-9);
    EXPECT_NEAR(at(*pix, 60, 30), linearRamp({10, 0, 40}), 1e-3);
    // The centre shows C; left of the centre is +n (smaller y), above it is higher.
    EXPECT_NEAR(at(*pix, 100, 50), linearRamp({10, 20, 30}), 1e-3);
    EXPECT_LT(at(*pix, 90, 50), at(*pix, 100, 50));
    EXPECT_GT(at(*pix, 100, 40), at(*pix, 100, 50));
    // Every pixel shows the patient point of the frame formula.
    for (long y = 0; y < 100; y += 7)
        for (long x = 0; x < 200; x += 9) {
            const N3Vector q{10, 20 - (100 - x) * 0.5, 30 + (50 - y) * 0.5};
            EXPECT_NEAR(at(*pix, x, y), linearRamp(q), 2e-3) << x << "," << y;
        }
}

TEST(ReformationTest, TransverseFramePlusNSideFollowsTheTangent) {
    // n = (t.y, -t.x, 0): a point 5 mm towards +n lies 10 pixels (0.5 mm) left of the centre.
    SeriesLayout layout;
    layout.columns = 41;
    layout.rows = 41;
    layout.origin = {-20, -20, 0};
    layout.positions.clear();
    for (int k = 0; k <= 20; ++k) layout.positions.push_back(k);
    auto list = makeSeries(layout, linearRamp);
    CPRGenerator generator(2);
    ASSERT_TRUE(generator.setVolume(list));
    struct Case {
        const char* name;
        N3Vector a, b;  // the curve, through (0, 0, 10) at s = 0.5
        N3Vector n;
    };
    const double c = std::sqrt(0.5);
    for (const Case& cs : {Case{"+x", {-5, 0, 10}, {5, 0, 10}, {0, -1, 0}},
                           Case{"-x", {5, 0, 10}, {-5, 0, 10}, {0, 1, 0}},
                           Case{"+y", {0, -5, 10}, {0, 5, 10}, {1, 0, 0}},
                           Case{"diagonal", {-5, -5, 10}, {5, 5, 10}, {c, -c, 0}},
                           Case{"rising", {-5, 0, 8}, {5, 0, 12}, {0, -1, 0}}}) {
        const N3BezierPath path({cs.a, cs.b});
        const SectionFrame f = CPRGenerator::sectionFrame(path, 0.5);
        EXPECT_NEAR(N3VectorDistance(f.horizontal, cs.n), 0, 1e-9) << cs.name;
        auto pix = generator.transverseSection(path, 0.5, 40, 40, 0.5);
        ASSERT_TRUE(pix);
        const N3Vector plusN = N3VectorAdd({0, 0, 10}, N3VectorScalarMultiply(cs.n, 5));
        EXPECT_NEAR(at(*pix, 10, 20), linearRamp(plusN), 2e-3) << cs.name;
        double p[3];
        pix->convertPixX(10.0f, 20.0f, p);
        EXPECT_NEAR(N3VectorDistance({p[0], p[1], p[2]}, plusN), 0, 1e-9) << cs.name;
    }
}

TEST(ReformationTest, PhantomCanalCentreAppearsAtThePredictedTransversePixel) {
    const auto& v = phantom();
    const auto& g = v.geometry;
    ASSERT_FALSE(g.canals.empty());
    const N3BezierPath path = archPath(g, (g.boneBottomZ + g.boneTopZ) / 2);
    CPRGenerator generator;
    ASSERT_TRUE(generator.setVolume(*viewerfx::phantomPixList(v)));
    const long w = 120, h = 100;
    const double sp = 0.25;
    int checked = 0;
    for (const auto& canal : g.canals) {
        const auto& line = canal.centreLine;
        for (size_t i = line.size() / 4; i < line.size(); i += std::max<size_t>(1, line.size() / 3)) {
            const N3Vector p = vec(line[i]);
            const double s = path.relativePositionClosestToVector(p);
            const SectionFrame f = CPRGenerator::sectionFrame(path, s);
            // Predicted pixel: x = W/2 - ((P - C) . n) / sp, y = H/2 - (P.z - C.z) / sp.
            const N3Vector d = N3VectorSubtract(p, f.point);
            const double px = w / 2.0 - N3VectorDotProduct(d, f.horizontal) / sp;
            const double py = h / 2.0 - d.z / sp;
            auto pix = generator.transverseSection(path, s, w, h, sp);
            ASSERT_TRUE(pix);
            // The canal is the dark disc inside the bone around the prediction.
            const auto c = centroid(*pix, px, py, 2.0 * canal.radius / sp, [](float value) { return value < 200; });
            ASSERT_TRUE(c) << canal.side << " " << i;
            EXPECT_NEAR(c->first, px, 1.0) << canal.side << " " << i;
            EXPECT_NEAR(c->second, py, 1.0) << canal.side << " " << i;
            EXPECT_LT(at(*pix, long(std::lround(px)), long(std::lround(py))), 200);
            double q[3];
            pix->convertPixX(float(px), float(py), q);
            EXPECT_LT(N3VectorDistance({q[0], q[1], q[2]}, p), sp) << canal.side << " " << i;
            ++checked;
        }
    }
    EXPECT_GE(checked, 4);
}

TEST(ReformationTest, PhantomBuccalSideLiesLeftOfTheCentreForARightToLeftCurve) {
    // Arch coordinate s runs from the patient's right to the left, so +n is buccal; the cortex
    // and soft tissue of the buccal side lie left of the centre, the inside of the horseshoe
    // right of it: soft tissue and cortex appear on both sides at the predicted pixels, and the
    // phantom's buccal direction is n.
    const auto& v = phantom();
    const auto& g = v.geometry;
    const double z = (g.boneBottomZ + g.boneTopZ) / 2 + 2.0 * g.scale;
    const N3BezierPath path = archPath(g, z);
    CPRGenerator generator;
    ASSERT_TRUE(generator.setVolume(*viewerfx::phantomPixList(v)));
    const double sp = 0.2;
    const double buccal = g.boneWidth / 2 + g.softTissueThickness / 2;
    for (double archS : {-0.6 * g.halfLength, 0.0, 0.5 * g.halfLength}) {
        const N3Vector c = vec(g.archPoint(archS, 0, z));
        const double s = path.relativePositionClosestToVector(c);
        auto pix = generator.transverseSection(path, s, 150, 150, sp);
        ASSERT_TRUE(pix);
        const long left = long(std::lround(75 - buccal / sp)), right = long(std::lround(75 + buccal / sp));
        EXPECT_NEAR(at(*pix, left, 75), g.hu.softTissue, 1.0) << archS;   // buccal soft tissue
        EXPECT_NEAR(at(*pix, right, 75), g.hu.softTissue, 1.0) << archS;  // lingual soft tissue
        const long buccalCortex = long(std::lround(75 - (g.boneWidth / 2 - g.corticalThickness / 2) / sp));
        const long lingualCortex = long(std::lround(75 + (g.boneWidth / 2 - g.corticalThickness / 2) / sp));
        EXPECT_NEAR(at(*pix, buccalCortex, 75), g.hu.cortical, 1.0) << archS;
        EXPECT_NEAR(at(*pix, lingualCortex, 75), g.hu.cortical, 1.0) << archS;
        // The buccal offset: the phantom's buccal direction agrees with n.
        const SectionFrame f = CPRGenerator::sectionFrame(path, s);
        const auto b = g.archBuccal(archS);
        EXPECT_GT(N3VectorDotProduct(f.horizontal, {b.x, b.y, b.z}), 0.999) << archS;
    }
}

TEST(ReformationTest, NeighbourSectionsLieTheSectionSpacingAlongTheCurve) {
    const N3BezierPath path({{0, 0, 0}, {40, 0, 0}});
    SeriesLayout layout;
    layout.columns = 50;
    layout.rows = 20;
    layout.origin = {-5, -10, -5};
    layout.positions.clear();
    for (int k = 0; k <= 10; ++k) layout.positions.push_back(k);
    auto list = makeSeries(layout, linearRamp);
    CPRGenerator generator(4);
    ASSERT_TRUE(generator.setVolume(list));
    const auto images = generator.transverseSections(path, 0.5, 4.0, 20, 20, 0.5);
    ASSERT_TRUE(images.before && images.middle && images.after);
    EXPECT_NEAR(images.beforePosition, 0.4, 1e-12);
    EXPECT_NEAR(images.afterPosition, 0.6, 1e-12);
    // Centre points 16, 20 and 24 mm along x.
    EXPECT_NEAR(at(*images.before, 10, 10), linearRamp({16, 0, 0}), 1e-3);
    EXPECT_NEAR(at(*images.middle, 10, 10), linearRamp({20, 0, 0}), 1e-3);
    EXPECT_NEAR(at(*images.after, 10, 10), linearRamp({24, 0, 0}), 1e-3);
    // Beyond the end the curve continues along its end tangent.
    auto beyond = generator.transverseSection(path, 1.1, 20, 20, 0.5);
    ASSERT_TRUE(beyond);
    EXPECT_NEAR(at(*beyond, 10, 10), linearRamp({44, 0, 0}), 1e-3);
}

TEST(ReformationTest, UnusableRequestsGiveNoImage) {
    CPRGenerator generator(2);
    const N3BezierPath path({{0, 0, 0}, {10, 0, 0}});
    EXPECT_FALSE(generator.transverseSection(N3BezierPath(), 0.5, 10, 10, 1.0));
    EXPECT_FALSE(generator.transverseSection(path, 0.5, 0, 10, 1.0));
    EXPECT_FALSE(generator.transverseSection(path, 0.5, 10, 10, 0.0));
    EXPECT_FALSE(generator.transverseSection(path, std::nan(""), 10, 10, 1.0));
    EXPECT_FALSE(generator.panoramicImage(N3BezierPath({{1, 1, 1}}), {10, 10, 1.0, 0, SlabMode::Mean}));
    EXPECT_FALSE(generator.panoramicImage(path, {10, 10, 0.0, 0, SlabMode::Mean}));
    EXPECT_FALSE(generator.mprImage(MprOrientation::Axial, {0, 0, 0}));  // no volume
    // Without a volume the section still exists, filled with the outside value.
    auto pix = generator.transverseSection(path, 0.5, 4, 4, 1.0);
    ASSERT_TRUE(pix);
    EXPECT_EQ(at(*pix, 2, 2), VolumeSampler::kDefaultOutsideValue);
}

// ---- Panoramic image ------------------------------------------------------------------------

TEST(ReformationTest, PanoramicColumnsFollowTheRelativePositionAndRowsTheHeight) {
    // A straight rising curve: every pixel shows C(x / W) + (H/2 - y) * spY * z exactly.
    const N3BezierPath path({{0, 5, 4}, {30, 5, 6}});
    SeriesLayout layout;
    layout.columns = 40;
    layout.rows = 12;
    layout.origin = {-4, 0, -1};
    layout.positions.clear();
    for (int k = 0; k <= 12; ++k) layout.positions.push_back(k);
    auto list = makeSeries(layout, linearRamp);
    CPRGenerator generator(3);
    ASSERT_TRUE(generator.setVolume(list));
    const long w = 150, h = 40;
    auto pix = generator.panoramicImage(path, {w, h, 0.2, 0.0, SlabMode::Mean});
    ASSERT_TRUE(pix);
    EXPECT_NEAR(pix->pixelSpacingX() * double(w), path.length(), 1e-9);
    EXPECT_DOUBLE_EQ(pix->pixelSpacingY(), 0.2);
    for (long y = 0; y < h; y += 3)
        for (long x = 0; x < w; x += 7) {
            const N3Vector c = path.vectorAtRelativePosition(double(x) / double(w));
            const N3Vector q{c.x, c.y, c.z + (h / 2.0 - double(y)) * 0.2};
            EXPECT_NEAR(at(*pix, x, y), linearRamp(q), 2e-3) << x << "," << y;
            const N3Vector m = CPRGenerator::panoramicPoint(path, *pix, double(x), double(y));
            EXPECT_NEAR(N3VectorDistance(m, q), 0, 1e-9);
        }
}

TEST(ReformationTest, PhantomArchPointsAppearAtWTimesSAtTheCurveHeight) {
    const auto& v = phantom();
    const auto& g = v.geometry;
    const double curveZ = (g.boneBottomZ + g.boneTopZ) / 2;
    const N3BezierPath path = archPath(g, curveZ);
    CPRGenerator generator;
    ASSERT_TRUE(generator.setVolume(*viewerfx::phantomPixList(v)));
    const double spY = 0.2;
    const long w = long(std::lround(path.length() / 0.2)), h = 160;
    auto pix = generator.panoramicImage(path, {w, h, spY, 0.0, SlabMode::Mean});
    ASSERT_TRUE(pix);

    // Teeth stand vertically on the arch: each present tooth's crown is a bright band centred on
    // x = W * s of its axis.
    int teeth = 0;
    for (const auto& tooth : g.teeth) {
        if (!tooth.present) continue;
        const N3Vector crownMiddle{tooth.crest.x, tooth.crest.y, (tooth.crest.z + tooth.crownTip.z) / 2};
        const double s = path.relativePositionClosestToVector(crownMiddle);
        const double px = double(w) * s;
        const double py = h / 2.0 - (crownMiddle.z - curveZ) / spY;
        if (py < 0 || py >= double(h)) continue;
        const long row = long(std::lround(py));
        double sum = 0, n = 0;
        const double halfWidth = 0.55 * tooth.mesioDistal / pix->pixelSpacingX();
        for (long x = std::max(0L, long(px - halfWidth)); x <= std::min(w - 1, long(px + halfWidth)); ++x)
            if (at(*pix, x, row) > 2000) {
                sum += double(x);
                n += 1;
            }
        ASSERT_GT(n, 0) << tooth.number;
        EXPECT_NEAR(sum / n, px, 1.0) << tooth.number;
        ++teeth;
    }
    EXPECT_GE(teeth, 8);

    // The canals run at their height: at a canal point's column, the darkest pixel of the bone
    // lies at y = H/2 - (z - curve height) / spY.
    for (const auto& canal : g.canals) {
        const N3Vector p = vec(canal.centreLine[canal.centreLine.size() / 2]);
        const long x = long(std::lround(double(w) * path.relativePositionClosestToVector(p)));
        const double py = h / 2.0 - (p.z - curveZ) / spY;
        const auto c = centroid(*pix, double(x), py, canal.radius / spY * 2, [](float value) { return value < 200; });
        ASSERT_TRUE(c) << canal.side;
        EXPECT_NEAR(c->second, py, 1.0) << canal.side;
    }
}

TEST(ReformationTest, SlabModesCombineSamplesAcrossTheCurve) {
    // Background 100; a bright line (1000) 2 mm on the +n side of a straight curve along +x and a
    // dark line (-500) 2 mm on the -n side, both at the curve height. n = (0, -1, 0).
    SeriesLayout layout;
    layout.columns = 40;
    layout.rows = 40;
    layout.spacingX = 0.5;
    layout.spacingY = 0.5;
    layout.origin = {0, 0, 0};
    layout.positions.clear();
    for (int k = 0; k < 20; ++k) layout.positions.push_back(0.5 * k);
    auto list = makeSeries(layout, [](N3Vector p) {
        if (std::abs(p.z - 5) < 1e-6 && std::abs(p.y - 8) < 1e-6) return 1000.0f;   // +n side
        if (std::abs(p.z - 5) < 1e-6 && std::abs(p.y - 12) < 1e-6) return -500.0f;  // -n side
        return 100.0f;
    });
    CPRGenerator generator(4);
    ASSERT_TRUE(generator.setVolume(list));
    const N3BezierPath path({{2, 10, 5}, {18, 10, 5}});
    EXPECT_EQ(generator.slabSampleCount(0), 1);
    EXPECT_EQ(generator.slabSampleCount(-2), 1);
    EXPECT_EQ(generator.slabSampleCount(std::nan("")), 1);
    EXPECT_EQ(generator.slabSampleCount(1e9), 1001);
    EXPECT_EQ(generator.slabSampleCount(1.0), 3);  // offsets -0.5, 0, 0.5 (0.5 mm voxels)
    ASSERT_EQ(generator.slabSampleCount(6.0), 13);

    auto image = [&](double thickness, SlabMode mode) {
        return generator.panoramicImage(path, {32, 20, 0.5, thickness, mode});
    };
    // Row 10 is the curve height; row 6 lies 2 mm above the lines.
    struct Case {
        double thickness;
        SlabMode mode;
        float lineRow, otherRow;
    };
    for (const Case& cs : {Case{1.0, SlabMode::Mip, 100, 100}, Case{1.0, SlabMode::MinIp, 100, 100},
                           Case{1.0, SlabMode::Mean, 100, 100}, Case{6.0, SlabMode::Mip, 1000, 100},
                           Case{6.0, SlabMode::MinIp, -500, 100},
                           Case{6.0, SlabMode::Mean, (11 * 100 + 1000 - 500) / 13.0f, 100}}) {
        auto pix = image(cs.thickness, cs.mode);
        ASSERT_TRUE(pix);
        for (long x = 0; x < 32; x += 5) {
            EXPECT_NEAR(at(*pix, x, 10), cs.lineRow, 1e-3) << cs.thickness << " " << int(cs.mode) << " x " << x;
            EXPECT_NEAR(at(*pix, x, 6), cs.otherRow, 1e-3) << cs.thickness << " " << int(cs.mode);
        }
        EXPECT_DOUBLE_EQ(pix->sliceThickness(), cs.thickness);
    }
    // Without a slab (no thickness, or one that is not a number) the image is one sample deep and
    // says so; its columns go straight down in millimetres, whatever the slab.
    for (double thickness : {0.0, std::nan(""), 6.0}) {
        auto pix = image(thickness, SlabMode::Mean);
        ASSERT_TRUE(pix);
        EXPECT_DOUBLE_EQ(pix->sliceThickness(), thickness > 0 ? thickness : 0.0) << thickness;
        double o[9];
        pix->orientationDouble(o);
        EXPECT_DOUBLE_EQ(o[3], 0.0);
        EXPECT_DOUBLE_EQ(o[4], 0.0);
        EXPECT_DOUBLE_EQ(o[5], -1.0) << thickness;
        EXPECT_NEAR(std::hypot(o[0], o[1], o[2]), 1.0, 1e-12) << thickness;
    }
}

TEST(ReformationTest, SlabModeNumbers) {
    struct Case {
        int number;
        SlabMode mode;
    };
    for (const Case& cs : {Case{1, SlabMode::Mip}, Case{2, SlabMode::MinIp}, Case{3, SlabMode::Mean},
                           Case{0, SlabMode::Mean}, Case{-1, SlabMode::Mean}, Case{9, SlabMode::Mean}})
        EXPECT_EQ(slabModeFromNumber(cs.number), cs.mode) << cs.number;
}

// ---- MPR images -----------------------------------------------------------------------------

TEST(ReformationTest, MprImagesCoverTheVolumeInTheirOrientation) {
    SeriesLayout layout;
    layout.columns = 30;
    layout.rows = 20;
    layout.spacingX = 0.5;
    layout.spacingY = 0.5;
    layout.origin = {-3, 2, 0};
    layout.positions = {0, 0.5, 1.5, 2.0, 3.0, 3.5, 4.0};  // uneven, mean interval 4 / 6
    auto list = makeSeries(layout, linearRamp);
    CPRGenerator generator(3);
    ASSERT_TRUE(generator.setVolume(list));
    const N3Vector point{1.0, 5.0, 1.5};

    auto axial = generator.mprImage(MprOrientation::Axial, point);
    ASSERT_TRUE(axial);
    EXPECT_EQ(axial->pwidth(), 30);
    EXPECT_EQ(axial->pheight(), 20);
    // Through a slice plane the axial image is that slice.
    for (long i = 0; i < 30 * 20; i += 17) EXPECT_NEAR(axial->fImage()[i], list[2]->fImage()[i], 1e-3);

    auto coronal = generator.mprImage(MprOrientation::Coronal, point);
    auto sagittal = generator.mprImage(MprOrientation::Sagittal, point);
    ASSERT_TRUE(coronal && sagittal);
    EXPECT_EQ(coronal->pwidth(), 30);
    EXPECT_EQ(coronal->pheight(), 7);  // 4 mm at the mean interval of 4/6 mm
    EXPECT_EQ(sagittal->pwidth(), 20);
    EXPECT_NEAR(coronal->pixelSpacingY(), 4.0 / 6.0, 1e-9);
    for (const auto* pix : {axial.get(), coronal.get(), sagittal.get()}) {
        for (long y = 0; y < pix->pheight(); ++y)
            for (long x = 0; x < pix->pwidth(); x += 3) {
                double p[3];
                pix->convertPixX(float(x), float(y), p);
                EXPECT_NEAR(at(*pix, x, y), linearRamp({p[0], p[1], p[2]}), 2e-3);
            }
    }
    // Up is superior: the top row of the coronal image is the last slice.
    double top[3];
    coronal->convertPixX(0.0f, 0.0f, top);
    EXPECT_NEAR(top[2], 4.0, 1e-9);
    EXPECT_NEAR(top[1], 5.0, 1e-9);
    double sag[3];
    sagittal->convertPixX(0.0f, 0.0f, sag);
    EXPECT_NEAR(sag[0], 1.0, 1e-9);
}

// ---- Threads and cancelling -----------------------------------------------------------------

TEST(ReformationTest, EveryRowOfASectionIsTheLineOfItsFrame) {
    // Sections whose rows do not divide evenly into the workers' bands, on one to eight workers,
    // reaching above and below the volume: every row is the line the image's frame says it shows.
    // Small sections are one band on the caller; a large one is a few bands, fewer than eight
    // workers (only some are woken) and more than three; a very wide one has bands of few rows.
    // They alternate, so that a job that woke a few workers is followed by one that wakes none.
    const auto& v = phantom();
    const auto& g = v.geometry;
    const N3BezierPath path = archPath(g, (g.boneBottomZ + g.boneTopZ) / 2);
    const auto series = *viewerfx::phantomPixList(v);
    for (int threads : {1, 3, 8}) {
        CPRGenerator generator(threads);
        ASSERT_TRUE(generator.setVolume(series));
        for (const auto& [s, width, height, spacing] :
             {std::tuple{0.4, 61L, 37L, 0.3}, std::tuple{0.5, 300L, 401L, 0.1}, std::tuple{0.7, 40L, 201L, 0.25},
              std::tuple{0.3, 2500L, 70L, 0.05}, std::tuple{0.1, 9L, 1L, 0.2}, std::tuple{0.6, 300L, 401L, 0.1}}) {
            auto pix = generator.transverseSection(path, s, width, height, spacing);
            ASSERT_TRUE(pix);
            double o[9];
            pix->orientationDouble(o);
            const N3Vector origin{pix->originX(), pix->originY(), pix->originZ()};
            const N3Vector rowStep{o[0] * spacing, o[1] * spacing, o[2] * spacing};
            const N3Vector columnStep{o[3] * spacing, o[4] * spacing, o[5] * spacing};
            std::vector<float> line(size_t(width), 0.0f);
            long outside = 0;
            for (long j = 0; j < height; ++j) {
                generator.volume().sampleLine(N3VectorAdd(origin, N3VectorScalarMultiply(columnStep, double(j))),
                                              rowStep, width, line.data());
                for (long x = 0; x < width; ++x) {
                    ASSERT_EQ(at(*pix, x, j), line[size_t(x)]) << threads << " workers, " << height << " rows, pixel "
                                                               << x << ", row " << j;
                    outside += line[size_t(x)] == generator.volume().outsideValue() ? 1 : 0;
                }
            }
            if (height > 100) { EXPECT_GT(outside, 0) << "the tall section reaches beyond the volume"; }
        }
    }
}

TEST(ReformationTest, ResultsDoNotDependOnTheThreadCountAndCancelStops) {
    const auto& v = phantom();
    const auto& g = v.geometry;
    const N3BezierPath path = archPath(g, (g.boneBottomZ + g.boneTopZ) / 2);
    const auto series = *viewerfx::phantomPixList(v);
    CPRGenerator one(1), many(8);
    ASSERT_TRUE(one.setVolume(series));
    ASSERT_TRUE(many.setVolume(series));
    const CPRGenerator::PanoramicGeometry pg{400, 120, 0.25, 1.0, SlabMode::Mean};
    for (int repeat = 0; repeat < 3; ++repeat) {
        auto a = one.panoramicImage(path, pg);
        auto b = many.panoramicImage(path, pg);
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(std::equal(a->fImage(), a->fImage() + 400 * 120, b->fImage()));
        auto ta = one.transverseSection(path, 0.3 + 0.1 * repeat, 100, 90, 0.2);
        auto tb = many.transverseSection(path, 0.3 + 0.1 * repeat, 100, 90, 0.2);
        ASSERT_TRUE(ta && tb);
        EXPECT_TRUE(std::equal(ta->fImage(), ta->fImage() + 100 * 90, tb->fImage()));
    }
    // A held image keeps its pixels while later images are computed; a released one lends its
    // memory to the next image, which is computed in full.
    auto held = many.transverseSection(path, 0.3, 100, 90, 0.2);
    const std::vector<float> heldValues(held->fImage(), held->fImage() + 100 * 90);
    auto other = many.transverseSection(path, 0.6, 100, 90, 0.2);
    ASSERT_TRUE(held && other);
    EXPECT_NE(held->fImage(), other->fImage());
    EXPECT_TRUE(std::equal(heldValues.begin(), heldValues.end(), held->fImage()));
    held.reset();
    auto again = many.transverseSection(path, 0.3, 100, 90, 0.2);
    ASSERT_TRUE(again);
    EXPECT_TRUE(std::equal(heldValues.begin(), heldValues.end(), again->fImage()));
    other.reset();

    std::atomic<bool> cancel{true};
    EXPECT_FALSE(many.panoramicImage(path, pg, &cancel));
    EXPECT_FALSE(many.transverseSection(path, 0.5, 100, 90, 0.2, &cancel));
    EXPECT_FALSE(many.mprImage(MprOrientation::Axial, {0, 0, 0}, &cancel));
    cancel = false;
    EXPECT_TRUE(many.panoramicImage(path, pg, &cancel));
}

}  // namespace
