// The values the orthodontic window shows of the mandibular ruler's Bolton analysis: each result
// reaches its own fields, the flags at each limit and just past it (either sign), and width rows of
// lists of different lengths.
#include <gtest/gtest.h>

#include "plugin/analysis/logic/OrthodonticTables.h"
#include "plugin/plan/MXRuler.h"

namespace orthodontic_tables_test {

using mx::MXRuler;
using Tables = mx::analysis::OrthodonticTables;
using Bolton = Tables::Bolton;

TEST(OrthodonticTables, BoltonValuesAndTheirLimits) {
    const struct {
        Bolton result;
        double MXRuler::*ratio;
        double MXRuler::*discrepancy;
        // Largest discrepancy, in either direction, that is still not flagged. The results for one
        // side use 0.55, all others 1.0.
        double limit;
    } cases[] = {
        {Bolton::Anterior, &MXRuler::bolton3, &MXRuler::bolton3Discrepancy, 1.0},
        {Bolton::Overall, &MXRuler::bolton6, &MXRuler::bolton6Discrepancy, 1.0},
        {Bolton::AnteriorRight, &MXRuler::bolton3R, &MXRuler::bolton3RDiscrepancy, 0.55},
        {Bolton::AnteriorLeft, &MXRuler::bolton3L, &MXRuler::bolton3LDiscrepancy, 0.55},
        {Bolton::OverallRight, &MXRuler::bolton6R, &MXRuler::bolton6RDiscrepancy, 0.55},
        {Bolton::OverallLeft, &MXRuler::bolton6L, &MXRuler::bolton6LDiscrepancy, 0.55},
        {Bolton::Ratio12, &MXRuler::boltonRatio12, &MXRuler::boltonRatio12Discrepancy, 1.0},
        {Bolton::Ratio13, &MXRuler::boltonRatio13, &MXRuler::boltonRatio13Discrepancy, 1.0},
        {Bolton::Ratio22, &MXRuler::boltonRatio22, &MXRuler::boltonRatio22Discrepancy, 1.0},
        {Bolton::Ratio23, &MXRuler::boltonRatio23, &MXRuler::boltonRatio23Discrepancy, 1.0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        MXRuler ruler;
        // Every other field holds something else, so that a result read from another field shows.
        for (const auto& other : cases) {
            ruler.*other.ratio = 0.5;
            ruler.*other.discrepancy = 9.0;
        }
        // The ratio differs for each row (0.75, 0.76, up to 0.84) and is never the 0.5 of the
        // other fields, so a swapped field gives a wrong percentage.
        ruler.*c.ratio = 0.75 + 0.01 * double(i);
        for (const double sign : {1.0, -1.0}) {
            // The limit itself must not raise the flag, so the comparison has to be strict and on
            // the magnitude: both 0.55 and -0.55 pass for a one-sided result, while 0.56 and -0.56
            // do not.
            ruler.*c.discrepancy = sign * c.limit;
            Tables::BoltonValue value = Tables::bolton(ruler, c.result);
            EXPECT_DOUBLE_EQ(value.percent, 100.0 * (0.75 + 0.01 * double(i))) << i;
            EXPECT_EQ(value.discrepancy, sign * c.limit) << i;
            EXPECT_FALSE(value.beyondLimit) << i << " at the limit";
            ruler.*c.discrepancy = sign * (c.limit + 0.01);
            value = Tables::bolton(ruler, c.result);
            EXPECT_TRUE(value.beyondLimit) << i << " past the limit";
        }
    }
}

// The difference is the patient width minus the normalized one, not the standard one: row 0 gives
// 7.0 - 6.5 = 0.5, where the standard width would give 0.2. A difference of 0.5 is still within
// the limit, and -0.51 is beyond it.
TEST(OrthodonticTables, WidthRows) {
    MXRuler ruler;
    ruler.boltonPatientWidths = {7.0, 6.0, 8.0, 5.0};
    ruler.boltonStandardWidths = {6.8, 6.1, 7.5};
    ruler.boltonNormalizedWidths = {6.5, 6.51, 8.51};
    // The patient list is the longest with four entries, and the shorter lists must not cut the
    // table down to three rows.
    EXPECT_EQ(Tables::widthRowCount(ruler), 4);
    const struct {
        int row;
        bool hasDifference;
        double difference;
        bool beyond;
    } cases[] = {{0, true, 0.5, false}, {1, true, -0.51, true}, {2, true, -0.51, true}, {3, false, 0.0, false}};
    for (const auto& c : cases) {
        const Tables::WidthRow row = Tables::widthRow(ruler, c.row);
        ASSERT_TRUE(row.patient) << c.row;
        EXPECT_EQ(*row.patient, ruler.boltonPatientWidths[size_t(c.row)]);
        EXPECT_EQ(row.difference.has_value(), c.hasDifference) << c.row;
        if (c.hasDifference) {
            EXPECT_NEAR(*row.difference, c.difference, 1e-12) << c.row;
        }
        EXPECT_EQ(row.beyondLimit, c.beyond) << c.row;
    }
    // Row 3 lies past the end of both three-entry lists. Those cells are empty optionals rather
    // than zeros, so no difference is formed and no flag is raised.
    EXPECT_FALSE(Tables::widthRow(ruler, 3).standard);
    EXPECT_EQ(*Tables::widthRow(ruler, 2).standard, 7.5);
    EXPECT_FALSE(Tables::widthRow(ruler, 3).normalized);
}

}  // namespace orthodontic_tables_test
