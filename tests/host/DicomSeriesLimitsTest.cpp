// Series the reader must refuse because their values cannot be physical or would exhaust the
// machine: absurd pixel spacings, positions and slice intervals, a rescale that overflows, pixel
// data far shorter than the declared image, and series larger than the memory allows.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "HostFixtures.h"
#include "host/dicom/DicomSeriesReader.h"
#include "platform/Log.h"
#include "platform/PhysicalMemory.h"

using hostfx::Compression;
using hostfx::SliceSpec;

namespace {

// Rewrites Rows and Columns of a written file (its pixel data stays as it is).
bool declareSize(const QString& path, Uint16 rows, Uint16 columns) {
    DcmFileFormat file;
    if (file.loadFile(QFile::encodeName(path).constData()).bad() || file.loadAllDataIntoMemory().bad()) return false;
    DcmDataset* ds = file.getDataset();
    const E_TransferSyntax xfer = ds->getOriginalXfer();
    return ds->putAndInsertUint16(DCM_Rows, rows).good() && ds->putAndInsertUint16(DCM_Columns, columns).good() &&
           file.saveFile(QFile::encodeName(path).constData(), xfer).good();
}

// Peak resident memory of the process so far, in MB.
long peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Writes slices of one series at these positions along z (mm), each from `spec` as changed by
// `change` (given the slice's rank).
QStringList writeSlices(const QString& dir, const std::vector<double>& positions, const SliceSpec& spec,
                        const std::function<void(SliceSpec&, int)>& change = {}) {
    QStringList paths;
    for (int k = 0; k < int(positions.size()); ++k) {
        SliceSpec s = spec;
        s.origin[2] += positions[size_t(k)];
        s.sopUID = QStringLiteral("1.2.826.0.1.3680043.9.7001.1.1.%1").arg(k + 1);
        s.instanceNumber = k + 1;
        s.stored = hostfx::rampValues(s.rows, s.columns, 10 * k);
        if (change) change(s, k);
        const QString path = QDir(dir).filePath(QStringLiteral("IM%1.dcm").arg(k, 4, 10, QLatin1Char('0')));
        EXPECT_TRUE(hostfx::writeSlice(path, s));
        paths << path;
    }
    return paths;
}

QString reasonFor(const DicomSeries& series, const QString& path) {
    for (const auto& s : series.skipped)
        if (s.path == QFileInfo(path).absoluteFilePath()) return s.reason;
    return {};
}

struct MemoryOverride {
    explicit MemoryOverride(uint64_t bytes) { platform::PhysicalMemory::setOverride(bytes); }
    ~MemoryOverride() { platform::PhysicalMemory::setOverride(std::nullopt); }
};

}  // namespace

// Each case writes a small series, spoils it as the case says, and reads it: the slices the
// reader must keep (by rank) and the reason given for every slice it skips.
TEST(DicomSeriesLimits, ValuesThatCannotBePhysicalAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        std::vector<double> positions;
        std::function<void(SliceSpec&, int)> change;
        std::vector<int> kept;  // ranks of the slices loaded, in order
        const char* reason;     // in the reason of every other slice
    };
    const Case cases[] = {
        {"sound series", {0, 1, 2}, {}, {0, 1, 2}, ""},
        {"pixel spacing 1e10", {0, 1, 2},
         [](SliceSpec& s, int) { s.spacingBetweenRows = s.spacingBetweenColumns = 1e10; }, {}, "pixel spacing"},
        {"pixel spacing 1e300", {0, 1, 2},
         [](SliceSpec& s, int) { s.spacingBetweenRows = s.spacingBetweenColumns = 1e300; }, {}, "pixel spacing"},
        {"pixel spacing 1e-5 between columns", {0, 1, 2}, [](SliceSpec& s, int) { s.spacingBetweenColumns = 1e-5; }, {},
         "0.001 and 100 mm"},
        {"pixel spacing 150 mm", {0, 1, 2}, [](SliceSpec& s, int) { s.spacingBetweenRows = 150; }, {}, "pixel spacing"},
        {"position 1e7 mm", {0, 1, 2}, [](SliceSpec& s, int) { s.origin[0] = 1e7; }, {}, "image position"},
        {"one slice at 1e300 mm", {0, 1, 2}, [](SliceSpec& s, int k) { if (k == 2) s.origin[2] = 1e300; }, {0, 1},
         "image position"},
        {"slice interval 1e4 mm", {0, 1e4, 2e4}, {}, {0}, "slice intervals above 100 mm"},
        {"one slice 500 mm away", {0, 1, 2, 502}, {}, {0, 1, 2}, "slice intervals above 100 mm"},
        {"the longest run wins", {0, 300, 301, 302}, {}, {1, 2, 3}, "slice intervals above 100 mm"},
        {"slice interval 0.0005 mm", {0, 0.0005, 1, 2}, {}, {0, 2, 3}, "below 0.001 mm"},
        {"four images at one position", {0, 0, 0, 0}, {}, {0}, "two images at one position are not two slices"},
        {"two images at each of two positions", {0, 0, 1, 1}, {}, {0, 2}, "lies at the position of"},
        {"bits stored 40 in 16 allocated", {0, 1, 2}, [](SliceSpec& s, int) { s.bitsStored = 40; }, {},
         "damaged image (40 bits stored in 16 bits allocated)"},
        {"bits stored 17 in 16 allocated", {0, 1, 2}, [](SliceSpec& s, int k) { if (k == 1) s.bitsStored = 17; }, {0, 2},
         "damaged image (17 bits stored in 16 bits allocated)"},
        {"bits stored 16 in 16 allocated", {0, 1, 2}, [](SliceSpec& s, int) { s.bitsStored = 16; }, {0, 1, 2}, ""},
        {"rescale slope 1e300", {0, 1, 2}, [](SliceSpec& s, int) { s.slope = 1e300; }, {}, "not finite"},
        {"rescale intercept 1e39", {0, 1, 2}, [](SliceSpec& s, int) { s.intercept = 1e39; }, {}, "not finite"},
        {"rescale slope 1e35 on 16 bits", {0, 1, 2}, [](SliceSpec& s, int) { s.slope = 1e35; }, {}, "not finite"},
        // A scanner writes its directions to a few decimals: rows and columns a little off square
        // are one image; a shear a reformation would draw wrong is none.
        {"row and column 0.0005 off square", {0, 1, 2}, [](SliceSpec& s, int) { s.orientation[3] = 0.0005; }, {0, 1, 2}, ""},
        {"row and column 0.002 off square", {0, 1, 2}, [](SliceSpec& s, int) { s.orientation[3] = 0.002; }, {}, "invalid image orientation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        SliceSpec spec;
        spec.origin[2] = 10.0;
        const QStringList paths = writeSlices(dir.path(), c.positions, spec, c.change);
        platform::LogCapture log;
        const DicomSeries series = DicomSeriesReader::readFiles(paths);
        if (series.pixList->size() != c.kept.size()) {
            ADD_FAILURE() << series.pixList->size() << " slices loaded, " << c.kept.size() << " expected";
            continue;
        }
        for (size_t k = 0; k < c.kept.size(); ++k) {
            const auto& pix = (*series.pixList)[k];
            EXPECT_DOUBLE_EQ(pix->originZ(), 10.0 + c.positions[size_t(c.kept[k])]);
            const float* pixels = pix->fImage();
            ASSERT_NE(pixels, nullptr);
            EXPECT_TRUE(std::all_of(pixels, pixels + pix->pwidth() * pix->pheight(), [](float v) { return std::isfinite(v); }));
            EXPECT_GE(std::fabs(pix->sliceInterval()), series.pixList->size() > 1 ? 0.001 : 0.0);
            EXPECT_LE(std::fabs(pix->sliceInterval()), 100.0);
        }
        EXPECT_EQ(series.skipped.size(), c.positions.size() - c.kept.size());
        for (int k = 0; k < int(c.positions.size()); ++k) {
            if (std::find(c.kept.begin(), c.kept.end(), k) != c.kept.end()) continue;
            const QString reason = reasonFor(series, paths[k]);
            EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << "slice " << k << ": " << reason.toStdString();
        }
    }
}

// A file of a few hundred bytes that declares a huge image is refused before anything of the
// image's size is allocated: on its pixel data's length, or (compressed data) on the memory cap.
TEST(DicomSeriesLimits, AHugeDeclaredImageIsRefusedBeforeItsPixelsAreAllocated) {
    QTemporaryDir dir;
    SliceSpec spec;
    const QStringList paths = writeSlices(dir.path(), {0, 1}, spec);
    for (const QString& path : paths) ASSERT_TRUE(declareSize(path, 20000, 20000));  // 1.6 GB as floats
    EXPECT_LT(QFileInfo(paths[0]).size(), 4096);

    const long before = peakMegabytes();
    platform::LogCapture log;
    const DicomSeries series = DicomSeriesReader::readFiles(paths);
    EXPECT_TRUE(series.isEmpty());
    ASSERT_EQ(series.skipped.size(), 2u);
    EXPECT_TRUE(series.skipped[0].reason.contains(QLatin1String("pixel data shorter than the image (64 of 400000000 values)")))
        << series.skipped[0].reason.toStdString();
    EXPECT_LT(peakMegabytes() - before, 200) << "the reader allocated memory for the declared image";
}

TEST(DicomSeriesLimits, ACompressedImageDeclaringMorePixelsThanTheMemoryHoldsIsNotDecoded) {
    const MemoryOverride memory(uint64_t(8) << 30);
    QTemporaryDir dir;
    SliceSpec spec;
    spec.sopUID = QStringLiteral("1.2.826.0.1.3680043.9.7001.1.1.1");
    const QString path = dir.filePath(QStringLiteral("huge-rle.dcm"));
    ASSERT_TRUE(hostfx::writeSlice(path, spec, Compression::Rle));
    ASSERT_TRUE(declareSize(path, 65535, 65535));  // 17 GB as floats

    const long before = peakMegabytes();
    platform::LogCapture log;
    const DicomSeries series = DicomSeriesReader::readFiles({path});
    EXPECT_TRUE(series.isEmpty());
    ASSERT_EQ(series.skipped.size(), 1u);
    EXPECT_TRUE(series.skipped[0].reason.contains(QLatin1String("too large for this computer")))
        << series.skipped[0].reason.toStdString();
    EXPECT_LT(peakMegabytes() - before, 200);
}

// The whole series is measured against the machine's memory, with the sizes in the message.
TEST(DicomSeriesLimits, ASeriesLargerThanHalfTheMemoryIsRefusedAsAWhole) {
    QTemporaryDir dir;
    SliceSpec spec;
    spec.rows = spec.columns = 64;
    const QStringList paths = writeSlices(dir.path(), {0, 1, 2, 3}, spec);  // 64 KB of floats
    {
        const MemoryOverride memory(100 * 1024);
        platform::LogCapture log;
        const DicomSeries series = DicomSeriesReader::readFiles(paths);
        EXPECT_TRUE(series.isEmpty());
        ASSERT_EQ(series.skipped.size(), 4u);
        for (const auto& skipped : series.skipped)
            EXPECT_EQ(skipped.reason, QStringLiteral("the series is too large for this computer: its pixels (64 x 64 x 4) "
                                                     "need 64 KB, more than half of its memory (100 KB)"));
    }
    const MemoryOverride memory(200 * 1024);
    EXPECT_EQ(DicomSeriesReader::readFiles(paths).pixList->size(), 4u);
}
