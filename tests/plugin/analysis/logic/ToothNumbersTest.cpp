// The FDI numbers of the orthodontic tables' rows: per range, jaw and table, and "-" past the
// measured teeth.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cstdint>

#include "plugin/analysis/logic/ToothNumbers.h"

namespace tooth_numbers_test {

// The tooth numbers of rows 0 .. count - 1, separated by spaces.
QString numbers(int count, bool boltonTable, bool mandibular, int64_t range) {
    QStringList list;
    for (int row = 0; row < count; ++row) list << mx::analysis::toothNumber(row, boltonTable, mandibular, range);
    return list.join(QLatin1Char(' '));
}

TEST(ToothNumbers, FdiNumbersPerRangeJawAndTable) {
    const struct {
        const char* what;
        int rows;
        bool bolton, mandibular;
        int64_t range;
        const char* expected;
    } cases[] = {
        {"mandibular, range 0", 13, false, true, 0, "46 45 44 43 42 41 31 32 33 34 35 36 -"},
        {"mandibular, range 1", 11, false, true, 1, "45 44 43 42 41 31 32 33 34 35 -"},
        {"mandibular, range 3", 8, false, true, 3, "43 42 41 31 32 33 - -"},
        {"maxillary, range 0", 13, false, false, 0, "16 15 14 13 12 11 21 22 23 24 25 26 -"},
        {"maxillary, range 2", 10, false, false, 2, "14 13 12 11 21 22 23 24 - -"},
        {"maxillary, range 3", 7, false, false, 3, "13 12 11 21 22 23 -"},
        // The width table: the mandibular teeth, then the maxillary teeth, whichever ruler shows.
        {"width table, range 0", 24, true, false, 0,
         "46 45 44 43 42 41 31 32 33 34 35 36 16 15 14 13 12 11 21 22 23 24 25 26"},
        {"width table, range 3", 12, true, true, 3, "43 42 41 31 32 33 13 12 11 21 22 23"},
    };
    for (const auto& c : cases) EXPECT_EQ(numbers(c.rows, c.bolton, c.mandibular, c.range), QString::fromLatin1(c.expected)) << c.what;
}

}  // namespace tooth_numbers_test
