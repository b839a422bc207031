// The blank CT template: its slice file names (four-digit numbers from 1, a number of more digits
// written whole rather than cut short) and the series written into a folder.
#include <gtest/gtest.h>

#include <dcmtk/dcmdata/dctk.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/blankct/BlankCt.h"

namespace fs = std::filesystem;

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

// The template written into a folder that already holds files: every slice carries its own number and
// place, a slice of a longer template written earlier is removed, and anything that is not a
// template slice (another name, more digits, not a number) is left alone.
TEST(BlankCtTemplate, SlicesNumberedInOrderAndOnlyStaleSlicesRemoved) {
    const fs::path folder = fs::temp_directory_path() / ("mx-blankct-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const char* stale[] = {"IM0025.dcm", "IM0030.dcm"};
    const char* kept[] = {"IM12345.dcm", "XY0030.dcm", "IM00a0.dcm", "IM0030.dcx", "IM0030.dcm.txt", "notes.txt"};
    for (const char* name : stale) std::ofstream(folder / name) << "old";
    for (const char* name : kept) std::ofstream(folder / name) << "user";

    std::string error;
    ASSERT_TRUE(mx::blankct::writeTemplate(folder.string(), &error)) << error;

    for (const char* name : stale) EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const char* name : kept) EXPECT_TRUE(fs::exists(folder / name)) << name;
    for (int k = 0; k < mx::blankct::kSlices; ++k) {
        const fs::path path = folder / mx::blankct::sliceFileName(k);
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(path.string().c_str()).good()) << path;
        Sint32 number = 0;
        EXPECT_TRUE(file.getDataset()->findAndGetSint32(DCM_InstanceNumber, number).good());
        EXPECT_EQ(number, k + 1) << path;
        Float64 z = -1;
        EXPECT_TRUE(file.getDataset()->findAndGetFloat64(DCM_ImagePositionPatient, z, 2).good());
        EXPECT_DOUBLE_EQ(z, k * mx::blankct::kSpacing) << path;
    }
    fs::remove_all(folder);
}
