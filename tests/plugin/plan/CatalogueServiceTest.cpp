// The catalogue service: cached size lists, nearest sizes, labels, company queries, flags, the
// outline profile the planning views draw, and ids that the table lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/Log.h"
#include "tests/support/plugin/CatalogueFile.h"
#include "plugin/plan/MXCatalogue.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "tests/support/plugin/CatalogueProfiles.h"

using mx::MXCatalogue;
using mx::MXCatalogueDyn;

namespace {

using cataloguefx::Point;

// Queries on a service object are checked against literal values and against the static functions
// of the loaded table. Sizes go in as centimetres and profiles come out as millimetres, as pairs
// of depth and half-width. A profile takes two calls in a fixed order: the point count first, then
// the fill of two arrays of that size, which is what this helper does. Ids outside the table
// follow a separate set of rules: some queries return a quiet default, others log and answer for
// id 0, and the profile fill logs and writes nothing.
std::vector<Point> serviceProfile(const MXCatalogueDyn& catalogue, qint64 id, float width, float length) {
    const int n = catalogue.numberOfScalarsForImplantId(id);
    std::vector<float> depths(n), halfWidths(n);
    catalogue.lengthScalars(depths, halfWidths, id, width, length);
    std::vector<Point> points;
    for (int i = 0; i < n; ++i) points.push_back({depths[i], halfWidths[i]});
    return points;
}

using cataloguefx::classProfile;

// The table runs from 0 to 41, so 42 and -1 are the nearest misses. The two extremes catch
// narrowing: cut to 32 bits, the smallest value would become 0, a valid id, and the largest would
// become -1.
const qint64 kUnknownIds[] = {42, -1, 1000, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()};

// GoogleTest builds a new fixture for each test, so each one starts with its own service object,
// while the table behind the static functions is shared.
class CatalogueService : public testing::Test {
protected:
    MXCatalogueDyn catalogue;
};

}  // namespace

TEST_F(CatalogueService, Labels) {
    // A label is the company name, " - " and the system name. Both parts are kept even where they
    // repeat each other, as with "Generic Bone Screw - Bone Screw".
    const std::pair<qint64, QString> cases[] = {
        {0, "Generic Implant - Straight"},
        {16, "Straumann - BLT"},
        {41, "SDS - SDS1.2 4.6 Tulip 6.0"},
        {31, "Generic Anchor Pin - Anchor Pin 1.5 x 20"},
        {30, "Generic Bone Screw - Bone Screw"},
        {23, "AlphaBio - Spiral 3.75"},
    };
    platform::LogCapture capture;
    for (const auto& [id, label] : cases) EXPECT_EQ(catalogue.stringForImplantId(id), label) << id;
    // Known ids must not log, which gives meaning to the single line expected for unknown ones.
    EXPECT_TRUE(capture.lines().empty());
    for (qint64 id = 0; id < catalogue.numberOfImplants(); ++id)
        EXPECT_EQ(catalogue.companyNameForImplantId(id),
                  MXCatalogue::implantCompanyShortNameForImplantCompanyEnum(catalogue.companyIdForImplantId(id)));
}

TEST_F(CatalogueService, CachedSizeLists) {
    EXPECT_EQ(catalogue.numberOfImplants(), 42);
    // Without a width the answer is the sorted union over all widths. Id 9 shows it: its first
    // width, 0.33, starts at 0.8, and the 0.6 comes from the later rows 0.41 and 0.48.
    const std::vector<double> lengths9 = {0.6, 0.8, 1, 1.2, 1.4, 1.6};
    EXPECT_EQ(catalogue.availableLengthsForImplantId(9), lengths9);
    // The steps are not even at the end: there is no 0.19 between 0.18 and 0.20.
    const std::vector<double> widths30 = {0.09, 0.10, 0.11, 0.12, 0.13, 0.14, 0.15, 0.16, 0.17, 0.18, 0.20};
    EXPECT_EQ(catalogue.availableWidthsForImplantId(30), widths30);
    const std::vector<double> lengths0 = {0.60, 0.65, 0.70, 0.75, 0.80, 0.85, 0.90, 0.95, 1.00, 1.05, 1.10,
                                          1.15, 1.20, 1.25, 1.30, 1.35, 1.40, 1.45, 1.50, 1.55, 1.60};
    EXPECT_EQ(catalogue.availableLengthsForImplantId(0), lengths0);

    const std::vector<double> row10 = {0.4, 0.6, 0.8, 1, 1.2, 1.4};
    // The width arrives as a float while the table holds doubles, and 0.48f widened to double is
    // not 0.48, so the match has to be made in single precision.
    EXPECT_EQ(catalogue.availableLengthsForImplantId(10, 0.48f), row10);
    // This lookup does not round to a neighbour: 0.44 lies between 0.41 and 0.48 and gives an
    // empty list.
    EXPECT_TRUE(catalogue.availableLengthsForImplantId(10, 0.44f).empty());

    // The cached lists agree with the table for every id.
    for (qint64 id = 0; id < 42; ++id) {
        EXPECT_EQ(catalogue.availableWidthsForImplantId(id), MXCatalogue::availableWidthsForImplantId(id)) << id;
        EXPECT_EQ(catalogue.availableLengthsForImplantId(id), MXCatalogue::catalogue()[id].distinctLengths()) << id;
        for (double width : catalogue.availableWidthsForImplantId(id))
            EXPECT_EQ(catalogue.availableLengthsForImplantId(id, float(width)),
                      MXCatalogue::availableLengthsForImplantId(id, float(width)))
                << id;
    }
}

TEST_F(CatalogueService, NearestSizeFollowsTheTable) {
    // Id 15 has the widths 0.33, 0.41 and 0.48. For a bone width of 0.45 the distances are 0.12,
    // 0.04 and 0.03, so 0.48 wins although it is wider than the bone.
    EXPECT_FLOAT_EQ(catalogue.implantWidthForImplantId(15, 0.45f, 1.1f), 0.48f);
    // Length follows another rule than width: the longest one that does not exceed the bone. Of
    // 0.8, 1, 1.2 and 1.4, a bone length of 1.1 takes 1.0. When none fits, as with 0.5 below, the
    // shortest is given.
    EXPECT_FLOAT_EQ(catalogue.implantLengthForImplantId(15, 0.45f, 1.1f), 1.0f);
    EXPECT_FLOAT_EQ(catalogue.implantLengthForImplantId(15, 0.45f, 0.5f), 0.8f);
    EXPECT_FLOAT_EQ(catalogue.implantWidthForImplantId(15, 0.2f, 1.1f), 0.33f);
    // The service and the class-level rule agree over a grid of bone sizes.
    for (qint64 id = 0; id < 42; ++id)
        for (int bw = 5; bw <= 90; bw += 5)
            for (int bl = 3; bl <= 25; bl += 2) {
                // Whole-number counters keep the grid free of accumulated rounding. It covers
                // widths from 0.05 to 0.90 and lengths from 0.3 to 2.5, so it reaches sizes below
                // and above the ones on offer.
                const float boneWidth = bw / 100.0f, boneLength = bl / 10.0f;
                // The first argument of implantDimension() selects the result: 1 for the width, 0
                // for the length.
                EXPECT_EQ(catalogue.implantWidthForImplantId(id, boneWidth, boneLength),
                          MXCatalogue::implantDimension(1, id, boneWidth, boneLength));
                EXPECT_EQ(catalogue.implantLengthForImplantId(id, boneWidth, boneLength),
                          MXCatalogue::implantDimension(0, id, boneWidth, boneLength));
            }
}

TEST_F(CatalogueService, Companies) {
    // The ids of a company need not be consecutive: 35 belongs to company 4, apart from the run 9
    // to 16.
    EXPECT_EQ(catalogue.implantIdsForImplantCompanyId(4), (QList<qint64>{9, 10, 11, 12, 13, 14, 15, 16, 35}));
    EXPECT_EQ(catalogue.implantIdsForImplantCompanyId(12), (QList<qint64>{36, 37, 38, 39, 40}));
    EXPECT_EQ(catalogue.implantIdsForImplantCompanyId(13), QList<qint64>{41});
    EXPECT_TRUE(catalogue.implantIdsForImplantCompanyId(14).empty());
    EXPECT_TRUE(catalogue.implantIdsForImplantCompanyId(-1).empty());
    // Every id belongs to exactly one company.
    QList<qint64> all;
    for (qint64 company = 0; company < MXCatalogue::numberOfCompanies(); ++company) {
        for (qint64 id : catalogue.implantIdsForImplantCompanyId(company)) {
            EXPECT_EQ(catalogue.companyIdForImplantId(id), company);
            all.append(id);
        }
    }
    // The ids arrive grouped by company, so they are sorted before the comparison with 0 to 41. An
    // id listed twice or left out would then change the list.
    std::sort(all.begin(), all.end());
    QList<qint64> expected;
    for (qint64 id = 0; id < 42; ++id) expected.append(id);
    EXPECT_EQ(all, expected);
}

TEST_F(CatalogueService, Flags) {
    for (qint64 id = 0; id < 42; ++id) {
        SCOPED_TRACE(id);
        // These are the entries that carry the multi-unit key, with the value false. Entries
        // without the key count as allowed, so the default of this flag is true, unlike the
        // others.
        const bool noMultiUnit = (id >= 9 && id <= 14) || id == 30 || id == 31 || id >= 36;
        EXPECT_EQ(catalogue.isMultiUnitAllowedForImplantId(id), !noMultiUnit);
        EXPECT_EQ(catalogue.isShorterLengthForImplantId(id), id >= 19 && id <= 21);
        EXPECT_EQ(catalogue.isBoneScrewForImplantId(id), id == 30);
        EXPECT_EQ(catalogue.isAnchorPinForImplantId(id), id == 31);
        // The screw (30) and the pin (31) carry no shank length and still answer 0, the same as
        // entries that state 0.
        EXPECT_EQ(catalogue.shankLengthForImplantId(id), 0.0f);
    }
}

TEST_F(CatalogueService, ProfileCounts) {
    // The count is the coronal points plus the apical points: 17 + 8 for id 41, 5 + 5 for id 19
    // and 4 + 4 for id 39.
    EXPECT_EQ(catalogue.numberOfScalarsForImplantId(41), 25);
    EXPECT_EQ(catalogue.numberOfScalarsForImplantId(19), 10);
    EXPECT_EQ(catalogue.numberOfScalarsForImplantId(39), 8);
    for (qint64 id = 0; id < 42; ++id)
        EXPECT_EQ(catalogue.numberOfScalarsForImplantId(id), MXCatalogue::numberOfScalarsForImplantId(id)) << id;
}

TEST_F(CatalogueService, ServiceProfiles) {
    struct Case {
        qint64 id;
        float width, length;
        // Index of the first profile point compared; 17 for id 41 skips its coronal points.
        size_t from;
        std::vector<Point> points;
    };
    // Width 0.35 cm gives a nominal half-width of 1.75 mm. Apical offsets are taken back from the
    // length: for id 19 at 10 mm, 2.85 gives depth 7.15. An inset of 0.2 there gives 1.55, while
    // the three points nearest the tip use 0.9, 0.75 and 0.4 as they stand. For id 39 the fraction
    // 0.8 gives 1.4.
    const Case cases[] = {
        // Fixed apical list: the first three values are absolute half-widths.
        {19, 0.35f, 1.00f, 0,
         {{0, 1.75f}, {0.2f, 1.9f}, {0.7f, 1.9f}, {1.5f, 2.0f}, {2.5f, 2.25f},
          {7.15f, 1.55f}, {7.9f, 1.35f}, {8.6f, 0.9f}, {8.9f, 0.75f}, {9.2f, 0.4f}}},
        {21, 0.70f, 1.30f, 5, {{10.35f, 3.5f - 0.2f}, {11.1f, 3.1f}, {11.8f, 1.9f}, {11.9f, 1.75f}, {12.4f, 1.4f}}},
        // Relative apical list: fractions of the nominal half-width.
        {39, 0.35f, 1.10f, 0,
         {{-1.5f, 1.25f}, {-1, 1.25f}, {-0.99f, 1.75f}, {0, 1.75f},
          {8.65f, 1.4f}, {10.39f, 1.12f}, {10.83f, 0.7f}, {11, 0.2275f}}},
        {40, 0.40f, 1.10f, 4, {{8.65f, 1.6f}, {10.39f, 1.28f}, {10.83f, 0.8f}, {11, 0.26f}}},
        // Per-length variants.
        {41, 0.46f, 1.10f, 17,
         {{6.1f, 2.2f}, {6.8f, 2.1f}, {7.5f, 2.0f}, {8.2f, 1.9f}, {9.0f, 1.7f}, {9.6f, 1.4f}, {10.3f, 1.0f},
          {11, 0.3f}}},
        {41, 0.46f, 0.80f, 17,
         {{5.9f, 1.7f}, {5.9f, 1.7f}, {5.9f, 1.7f}, {5.9f, 1.7f}, {5.9f, 1.7f}, {6.6f, 1.4f}, {7.3f, 1.0f},
          {8.0f, 0.3f}}},
        {41, 0.46f, 1.40f, 24, {{14, 0.3f}}},
    };
    for (const Case& c : cases) {
        const std::vector<Point> points = serviceProfile(catalogue, c.id, c.width, c.length);
        ASSERT_GE(points.size(), c.from + c.points.size()) << c.id;
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_NEAR(points[c.from + i].depth, c.points[i].depth, 1e-5) << c.id << " point " << c.from + i;
            EXPECT_NEAR(points[c.from + i].halfWidth, c.points[i].halfWidth, 1e-5) << c.id << " point " << c.from + i;
        }
    }
}

TEST_F(CatalogueService, ServiceProfileDiffersFromClassLevelOnlyWhereTheEntryHasApicalLists) {
    for (qint64 id = 0; id < 42; ++id) {
        // Ids 19 to 21 have a fixed apical list and ids 39 and 40 a relative one. The service uses
        // these lists, while the class-level profile keeps to the plain insets.
        const bool differs = (id >= 19 && id <= 21) || id == 39 || id == 40;
        // The coronal points come first in a profile, so this count is the index where the apical
        // part begins.
        const int coronal = int(MXCatalogue::catalogue()[id].p0Lengths.size());
        for (const mx::MXCatalogueRow& row : MXCatalogue::catalogue()[id].dimensions()) {
            for (double length : row.lengths) {
                const std::vector<Point> service = serviceProfile(catalogue, id, float(row.width), float(length));
                const std::vector<Point> classLevel = classProfile(id, float(row.width), float(length));
                ASSERT_EQ(service.size(), classLevel.size()) << id;
                bool same = true;
                for (size_t i = 0; i < service.size(); ++i) {
                    EXPECT_EQ(service[i].depth, classLevel[i].depth) << id << " point " << i;
                    if (int(i) < coronal) {
                        EXPECT_EQ(service[i].halfWidth, classLevel[i].halfWidth) << id << " point " << i;
                    }
                    // Depths must agree for all ids, so the comparison that may fail is on
                    // half-widths alone. One differing point is enough to clear the flag, and it
                    // must be cleared for each size of the five ids above.
                    same = same && service[i].halfWidth == classLevel[i].halfWidth;
                    if (i > 0) {
                        // Equal neighbours are allowed: id 41 at 0.8 cm has five points at 5.9 mm.
                        EXPECT_LE(service[i - 1].depth, service[i].depth) << id << " point " << i;
                    }
                }
                EXPECT_EQ(same, !differs) << "id " << id << " " << row.width << " x " << length;
            }
        }
    }
}

TEST_F(CatalogueService, UnknownIdsGiveTheirDefaults) {
    for (qint64 id : kUnknownIds) {
        SCOPED_TRACE(id);
        platform::LogCapture capture;
        EXPECT_FALSE(catalogue.implantIdExist(id));
        EXPECT_EQ(catalogue.companyIdForImplantId(id), 0);
        EXPECT_EQ(catalogue.companyNameForImplantId(id), "Generic Implant");
        EXPECT_FALSE(catalogue.isShorterLengthForImplantId(id));
        EXPECT_FALSE(catalogue.isBoneScrewForImplantId(id));
        EXPECT_FALSE(catalogue.isAnchorPinForImplantId(id));
        EXPECT_TRUE(catalogue.isMultiUnitAllowedForImplantId(id));
        EXPECT_EQ(catalogue.shankLengthForImplantId(id), 0.0f);
        EXPECT_EQ(catalogue.numberOfScalarsForImplantId(id), 0);
        EXPECT_TRUE(catalogue.availableLengthsForImplantId(id, 0.4f).empty());
        // This has to be checked before the label is asked for, since the label query is the one
        // here that logs.
        EXPECT_TRUE(capture.lines().empty());
        EXPECT_EQ(catalogue.stringForImplantId(id), "Generic Implant - Straight");
        // A single line is expected although a label joins two names: the company falls back to 0
        // quietly and only the system name reports the bad id.
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.lines()[0].text, "Maxillon : *** Catalogue : Name out of index");
    }
    for (qint64 id = 0; id < 42; ++id) EXPECT_TRUE(catalogue.implantIdExist(id));
}

TEST_F(CatalogueService, UnknownIdsNeverIndexPastTheCachedLists) {
    for (qint64 id : kUnknownIds) {
        SCOPED_TRACE(id);
        platform::LogCapture capture;
        // The size lists and the nearest size answer for the first system, after a log line.
        EXPECT_EQ(catalogue.availableWidthsForImplantId(id), catalogue.availableWidthsForImplantId(0));
        EXPECT_EQ(catalogue.availableLengthsForImplantId(id), catalogue.availableLengthsForImplantId(0));
        // Id 0 offers 0.45 among its widths and 1.1 among that width's lengths, so the fallback
        // returns the bone size unchanged.
        EXPECT_FLOAT_EQ(catalogue.implantWidthForImplantId(id, 0.45f, 1.1f), 0.45f);
        EXPECT_FLOAT_EQ(catalogue.implantLengthForImplantId(id, 0.45f, 1.1f), 1.1f);
        // One error for each of the four queries with the unknown id; the two comparison calls for
        // id 0 add none.
        EXPECT_EQ(capture.errorCount(), 4u);
        EXPECT_TRUE(capture.contains("Maxillon : *** Catalogue : Implant id " + std::to_string(id) + " out of index"));
        // The profile writes nothing.
        capture.clear();
        // Six is the number of points id 0 has, so a fallback to id 0 would fit these arrays and
        // overwrite the -99 markers.
        std::vector<float> depths(6, -99.0f), halfWidths(6, -99.0f);
        catalogue.lengthScalars(depths, halfWidths, id, 0.4f, 1.0f);
        EXPECT_EQ(depths, std::vector<float>(6, -99.0f));
        EXPECT_EQ(halfWidths, std::vector<float>(6, -99.0f));
        EXPECT_EQ(capture.errorCount(), 1u);
    }
}

TEST_F(CatalogueService, ProfileNeverWritesPastTheCallersArrays) {
    platform::LogCapture capture;
    // The arrays differ in size on purpose: the shorter one sets the limit, as the message "20 of
    // 25" shows.
    std::vector<float> depths(20), halfWidths(25);
    catalogue.lengthScalars(depths, halfWidths, 41, 0.46f, 1.1f);
    // Index 19 is the third apical point after 17 coronal ones: 11 mm less 3.5 gives 7.5, so the
    // points before the cut are still correct.
    EXPECT_FLOAT_EQ(depths[19], 7.5f);
    EXPECT_TRUE(capture.contains("Implant Template buffer holds 20 of 25 points"));
}
