// The blank CT template's slice file names: four-digit numbers from 1, and a number of more digits
// written whole rather than cut short.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tools/blankct/BlankCt.h"

TEST(BlankCtSliceNames, NumberFromOneWithFourDigitsAtLeast) {
    const struct {
        int index;
        const char* name;
    } cases[] = {
        {0, "IM0001.dcm"},
        {23, "IM0024.dcm"},
        {9998, "IM9999.dcm"},
        {9999, "IM10000.dcm"},
        {INT_MAX - 1, "IM2147483647.dcm"},
    };
    for (const auto& c : cases) EXPECT_EQ(mx::blankct::sliceFileName(c.index), std::string(c.name)) << c.index;
}
