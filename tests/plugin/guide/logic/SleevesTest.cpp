// Which implants give the guide a sleeve: implants with a placed sleeve are taken (zero coordinates
// included), excluded ones only on request, and an implant without a usable sleeve is never dropped
// silently: it is named in the selection and in one error line.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "platform/Log.h"
#include "plugin/guide/logic/Sleeves.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/plan/TransverseViewData.h"

using mx::TransverseViewData;
using mx::TransverseViewDataDic;
using mx::TransverseViewDataPtr;
using mx::guide::selectSleeves;
using mx::guide::SleeveSelection;

namespace sleeves_test {

// Builds drill plans from a table of implants, runs selectSleeves over them and checks what it
// reports: the entries taken, the names left out and the lines logged. plan turns the table rows
// into records, while takenKeys and linesContaining reduce the results to values that compare
// easily. The log capture has to exist before the selection it watches, because its lines are read
// afterwards. Two of the tests share one table and differ in the flag that admits excluded
// implants.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One row of a test plan. The two flags at the end default to false, so a row for an ordinary
// implant can stop after its tangent.
struct Implant {
    const char* key;
    const char* tooth;
    bool implant;
    double collar[3];
    double tangent[3];
    bool excluded = false;
    bool noSleeve = false;
};

TransverseViewDataDic plan(const std::vector<Implant>& implants) {
    TransverseViewDataDic records;
    for (const Implant& i : implants) {
        auto record = std::make_shared<TransverseViewData>(nullptr, 0.5f);
        // These points are what make a section count as an implant. Row 16 goes without them and
        // is neither taken nor left out, although its axis is zero like that of row 15.
        if (i.implant) record->setParentROIRelativePoints({{0.0, -5.0}, {0.5, 8.0}});
        record->setImplantNumber(QString::fromLatin1(i.tooth));
        record->setDiscardFromDrillguide(i.excluded);
        if (i.noSleeve) {
            // A record already has a sleeve when it is constructed, as the other branch relies on,
            // so the case without one must be set explicitly.
            record->setDrillSleeve(nullptr);
        } else {
            record->drillSleeve()->setCollarPoint(i.collar);
            record->drillSleeve()->setTangent(i.tangent);
        }
        records.insert(QString::fromLatin1(i.key), record);
    }
    return records;
}

QStringList takenKeys(const SleeveSelection& selection) {
    QStringList keys;
    for (const auto& entry : selection.taken) keys << entry.key;
    return keys;
}

// Counts lines, not occurrences, so a result of 1 also shows that the error was not logged twice.
size_t linesContaining(const platform::LogCapture& log, const std::string& fragment) {
    size_t count = 0;
    for (const auto& line : log.lines())
        if (line.text.find(fragment) != std::string::npos) ++count;
    return count;
}

// Without excluded implants, two of the eight rows are taken (14, 22), three are left out (15, the
// unnumbered one, 24) and three pass silently (16, 21, 25).
const std::vector<Implant> kPlan = {
    {"0.250000", "14", true, {3, 4, 5}, {0.1, 0.2, 1}},
    {"0.300000", "15", true, {3, 4, 5}, {0, 0, 0}},         // not placed yet
    {"0.350000", "16", false, {0, 0, 0}, {0, 0, 0}},        // a section without implant
    {"0.400000", "21", true, {1, 2, 3}, {0, 0, -1}, true},  // excluded from the guide
    {"0.450000", "22", true, {0, 5, 0}, {0, 0, 1}},         // zero coordinates: a valid sleeve
    {"0.500000", "", true, {1, 1, 1}, {0, 0, 1}, false, true},  // no sleeve at all, no tooth number
    {"0.550000", "24", true, {kNaN, 1, 1}, {0, 0, 1}},      // a collar point that is not a number
    {"0.600000", "25", true, {1, 1, 1}, {0, 0, 0}, true},   // excluded and not placed
};

TEST(GuideSleeveSelection, TakesPlacedSleevesAndNamesTheImplantsLeftOut) {
    const TransverseViewDataDic records = plan(kPlan);
    platform::LogCapture log;
    const SleeveSelection selection = selectSleeves(records, false);

    EXPECT_EQ(takenKeys(selection), (QStringList{"0.250000", "0.450000"}));
    // Each name is the tooth number followed by the key in brackets, with "--" standing in for an
    // empty tooth number.
    EXPECT_EQ(selection.leftOut, (QStringList{"15 (0.300000)", "-- (0.500000)", "24 (0.550000)"}));
    for (const auto& entry : selection.taken) {
        EXPECT_EQ(entry.record, records.value(entry.key));
        EXPECT_EQ(entry.sleeve, entry.record->drillSleeve());
    }
    EXPECT_EQ(linesContaining(log, "Maxillon : *** Implant 15 at 0.300000 has no valid drill sleeve: left out of the guide"),
              1u);
    EXPECT_EQ(linesContaining(log, "Maxillon : *** Implant -- at 0.500000 has no valid drill sleeve: left out of the guide"),
              1u);
    EXPECT_EQ(linesContaining(log, "Maxillon : *** Implant 24 at 0.550000 has no valid drill sleeve: left out of the guide"),
              1u);
    // Three lines in total, each matched once above, leave no room for a line about 16, 21 or 25.
    EXPECT_EQ(linesContaining(log, "has no valid drill sleeve"), 3u) << "excluded and empty sections say nothing";
}

TEST(GuideSleeveSelection, ExcludedImplantsCountOnRequest) {
    const TransverseViewDataDic records = plan(kPlan);
    platform::LogCapture log;
    const SleeveSelection selection = selectSleeves(records, true);
    EXPECT_EQ(takenKeys(selection), (QStringList{"0.250000", "0.400000", "0.450000"}));
    // The request lifts the exclusion but not the check of the sleeve: 21 has an axis and is
    // taken, while 25 has a zero axis and is now reported.
    EXPECT_EQ(selection.leftOut,
              (QStringList{"15 (0.300000)", "-- (0.500000)", "24 (0.550000)", "25 (0.600000)"}));
    EXPECT_EQ(linesContaining(log, "has no valid drill sleeve"), 4u);
}

TEST(GuideSleeveSelection, EveryImplantIsEitherTakenOrLeftOut) {
    // Two implants, one with a zero axis: one sleeve, the other named.
    const TransverseViewDataDic records =
        plan({{"0.100000", "36", true, {10, 0, 0}, {0, 0, -1}}, {"0.200000", "37", true, {12, 0, 0}, {0, 0, 0}}});
    platform::LogCapture log;
    const SleeveSelection selection = selectSleeves(records, false);
    // Stops the test here on a wrong size, since the next line reads the first entry.
    ASSERT_EQ(selection.taken.size(), 1u);
    EXPECT_EQ(selection.taken[0].key, "0.100000");
    EXPECT_EQ(selection.leftOut, QStringList{"37 (0.200000)"});
    EXPECT_TRUE(log.contains("Implant 37 at 0.200000"));
    EXPECT_FALSE(log.contains("Implant 36"));

    // An empty plan gives two empty lists, even with excluded implants requested.
    EXPECT_TRUE(selectSleeves(TransverseViewDataDic{}, true).taken.empty());
    EXPECT_TRUE(selectSleeves(TransverseViewDataDic{}, true).leftOut.isEmpty());
}

}  // namespace sleeves_test
