// Loading CT series from DICOM files: order along the normal, geometry, rescale to HU, compressed
// transfer syntaxes, uneven spacing, and files that are damaged, foreign or of another series.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cmath>
#include <vector>

#include "HostFixtures.h"
#include "host/dicom/DicomSeriesReader.h"
#include "host/imaging/N3Geometry.h"
#include "platform/FolderFiles.h"
#include "platform/Log.h"
#include "tests/support/TestMath.h"

using hostfx::Compression;
using hostfx::SliceSpec;

namespace {

using mxtest::kCos30;

// The first three orientation values are the direction along a row and the last three the
// direction down a column. Their cross product in that order fixes which way the slices count
// upwards. With the default axial directions it is (0, 0, 1); with a column of (0, cos30, 0.5) it
// is (0, -0.5, cos30). Swapping the operands would turn the normal round and reverse every
// expected order below.
N3Vector normalOf(const SliceSpec& spec) {
    const double* o = spec.orientation;
    return N3VectorNormalize(N3VectorCrossProduct({o[0], o[1], o[2]}, {o[3], o[4], o[5]}));
}

// The last part of the UID is the rank plus one, so rank 0 ends in .1. The tests give their extra
// slices endings from 50 upwards under the same prefix, so a series of 50 slices or more would
// collide with them and look like duplicates.
QString uidFor(int rank) { return QStringLiteral("1.2.826.0.1.3680043.9.7001.1.1.%1").arg(rank + 1); }

// Writes one slice per position (mm along the normal from `spec.origin`) into `dir`. Slice files
// are written in the order of `writeOrder` (indices into positions), named by that order, with the
// instance numbers given; slice r (by position rank) holds stored values 100 * r + 8 * row + column.
QStringList writeSeries(const QString& dir, const std::vector<double>& positions, SliceSpec spec,
                        Compression compression = Compression::None, std::vector<int> writeOrder = {},
                        std::vector<int> instanceNumbers = {}) {
    // An empty order means the files follow the positions. An order that is given must hold valid
    // indices into `positions`, as nothing checks them; one that is shorter writes fewer files.
    if (writeOrder.empty())
        for (int i = 0; i < int(positions.size()); ++i) writeOrder.push_back(i);
    // The normal has unit length, so a position is a true distance in mm: 1.5 along the tilted
    // normal (0, -0.5, cos30) moves the origin by -0.75 in y and about 1.299 in z.
    const N3Vector n = normalOf(spec);
    const double base[3] = {spec.origin[0], spec.origin[1], spec.origin[2]};
    QStringList paths;
    for (size_t w = 0; w < writeOrder.size(); ++w) {
        // `w` counts files and `rank` counts positions. Order {3, 0, 4, 1, 2} puts rank 3 into
        // IM0000.dcm, with the position, UID and pixel values of rank 3, so a test can tell from
        // the content of a slice whether it was put in the right place.
        const int rank = writeOrder[w];
        SliceSpec s = spec;
        const double p = positions[size_t(rank)];
        s.origin[0] = base[0] + p * n.x;
        s.origin[1] = base[1] + p * n.y;
        s.origin[2] = base[2] + p * n.z;
        s.sopUID = uidFor(rank);
        // Given instance numbers belong to the files, not to the ranks, and there must be at least
        // as many as there are files. Without them the number agrees with the position.
        s.instanceNumber = instanceNumbers.empty() ? rank + 1 : instanceNumbers[w];
        // An 8 x 8 ramp spans 0 to 63, so steps of 100 keep the slices apart: rank 0 holds 0 to 63
        // and rank 1 holds 100 to 163. One pixel is then enough to tell which slice was loaded.
        // Rank 4 ends at 463, well inside 12 bits.
        s.stored = hostfx::rampValues(s.rows, s.columns, 100 * rank);
        const QString path = QDir(dir).filePath(QStringLiteral("IM%1.dcm").arg(w, 4, 10, QLatin1Char('0')));
        // ASSERT_TRUE works only in functions that return void, so a failed write is recorded here
        // and the path is still returned.
        EXPECT_TRUE(hostfx::writeSlice(path, s, compression));
        paths << path;
    }
    return paths;
}

// The base for most tests here. With 8 x 8 pixels, 0.4 mm between columns and 0.5 mm between rows,
// the origin (-3.5 * 0.4, -3.5 * 0.5) centres the image on x = y = 0. Values follow 2 * stored -
// 1024, so a forgotten slope or intercept shows in every pixel check.
SliceSpec ctSpec() {
    SliceSpec s;
    s.origin[0] = -1.4, s.origin[1] = -1.75, s.origin[2] = 10.0;
    s.bitsStored = 12;
    s.slope = 2.0;
    s.intercept = -1024.0;
    s.thickness = 2.0;
    return s;
}

// Looks up the file by absolute path, the form in which the reader reports it, and checks only the
// first entry found. The reason needs to contain the fragment, not equal it. A file that is
// missing from the list is a failure too, so a slice dropped silently is noticed.
void expectSkipped(const DicomSeries& series, const QString& path, const QString& fragment) {
    for (const auto& s : series.skipped)
        if (s.path == QFileInfo(path).absoluteFilePath()) {
            EXPECT_TRUE(s.reason.contains(fragment)) << path.toStdString() << ": " << s.reason.toStdString();
            return;
        }
    ADD_FAILURE() << path.toStdString() << " was not reported as skipped";
}

}  // namespace

// Both the file order and the instance numbers would put the slice at 6 mm first, since it is in
// IM0000.dcm with number 1. Only sorting by position gives 10, 12, 14, 16 and 18 mm.
TEST(DicomSeriesReader, SortsAlongTheNormalAndFillsGeometryAndHU) {
    QTemporaryDir dir;
    const SliceSpec spec = ctSpec();
    // Files written out of order, with instance numbers that contradict the positions.
    const QStringList paths = writeSeries(dir.path(), {0, 2, 4, 6, 8}, spec, Compression::None, {3, 0, 4, 1, 2},
                                          {1, 2, 3, 4, 5});
    platform::LogCapture log;
    const DicomSeries series = DicomSeriesReader::readFiles(paths);
    EXPECT_EQ(log.errorCount(), 0u);
    // These two are assertions because the loop below indexes both lists up to 4; going on with
    // fewer entries would read past their ends.
    ASSERT_EQ(series.pixList->size(), 5u);
    ASSERT_EQ(series.fileList.size(), 5u);
    EXPECT_TRUE(series.skipped.empty());
    ASSERT_TRUE(series.volumeData);
    EXPECT_EQ(series.volumeData->count(), 5u * 64u);

    for (int k = 0; k < 5; ++k) {
        const DCMPix& pix = *(*series.pixList)[size_t(k)];
        SCOPED_TRACE(k);
        EXPECT_EQ(pix.pwidth(), 8);
        EXPECT_EQ(pix.pheight(), 8);
        EXPECT_DOUBLE_EQ(pix.pixelSpacingX(), 0.4) << "second Pixel Spacing value: between columns";
        EXPECT_DOUBLE_EQ(pix.pixelSpacingY(), 0.5) << "first value: between rows";
        // The ratio is the spacing between rows over that between columns: 0.5 / 0.4 = 1.25.
        // Exchanged spacings would give 0.8.
        EXPECT_FLOAT_EQ(pix.pixelRatio(), 1.25f);
        EXPECT_DOUBLE_EQ(pix.originX(), -1.4);
        EXPECT_DOUBLE_EQ(pix.originY(), -1.75);
        EXPECT_DOUBLE_EQ(pix.originZ(), 10.0 + 2 * k);
        // The location is the origin projected on the normal. For an axial slice that is z alone,
        // so the x and y of the origin must not enter it.
        EXPECT_DOUBLE_EQ(pix.sliceLocation(), 10.0 + 2 * k);
        EXPECT_DOUBLE_EQ(pix.sliceInterval(), 2.0);
        EXPECT_DOUBLE_EQ(pix.sliceThickness(), 2.0);
        // Nine values come back: the row direction, the column direction and then the normal,
        // which the file does not store.
        float o[9];
        pix.orientation(o);
        const float axial[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(o[i], axial[i]);
        EXPECT_EQ(pix.Tot(), 5);
        EXPECT_EQ(pix.frameNo(), k);
        EXPECT_EQ(pix.ID(), k);
        EXPECT_EQ(pix.arrayPix(), series.pixList);
        EXPECT_EQ(pix.arrayPixIndex(), k);
        ASSERT_NE(pix.fImage(), nullptr);
        EXPECT_EQ(pix.fImage(), series.volumeData->data() + 64 * k) << "slices share one block in order";
        // HU = 2 * stored - 1024, stored = 100 k + 8 row + column.
        EXPECT_FLOAT_EQ(pix.fImage()[0], 2.0f * (100 * k) - 1024.0f);
        // Row 3, column 5 checks the row stride as well as the rescale: in slice 0 the stored
        // value is 29, which gives 2 * 29 - 1024 = -966, and in slice 1 it is 129, which gives
        // -766.
        EXPECT_FLOAT_EQ(pix.fImage()[3 * 8 + 5], 2.0f * (100 * k + 8 * 3 + 5) - 1024.0f);

        // File records must be sorted together with the slices. Record 0 has to describe
        // IM0001.dcm, where rank 0 was written, and not the first path in the list.
        const DicomImageFile& file = *series.fileList[size_t(k)];
        EXPECT_EQ(file.sopInstanceUID, uidFor(k)) << "file records follow their slices";
        EXPECT_EQ(file.uniqueFilename, uidFor(k));
        EXPECT_EQ(file.valueForKey(QStringLiteral("uniqueFilename")).toString(), uidFor(k));
        EXPECT_EQ(file.seriesInstanceUID, spec.seriesUID);
        EXPECT_EQ(file.studyInstanceUID, spec.studyUID);
        EXPECT_EQ(file.patientName, QStringLiteral("Phantom^Jaw"));
        EXPECT_EQ(file.patientID, QStringLiteral("MX-0001"));
        EXPECT_EQ(file.studyDate, QDate(2024, 1, 31));
        EXPECT_EQ(file.valueForKey(QStringLiteral("path")).toString(), QFileInfo(file.path).absoluteFilePath());
    }
    EXPECT_FALSE(series.fileList[0]->valueForKey(QStringLiteral("noSuchKey")).isValid());
}

TEST(DicomSeriesReader, PixelFormatsAndRescale) {
    struct Case { int bitsAllocated, bitsStored; bool isSigned; double slope, intercept; std::vector<int32_t> stored;
                  std::vector<float> expected; const char* what; };
    // Each expected value is stored * slope + intercept, for example 255 * 0.5 - 100 = 27.5. The
    // 12-bit rows test the top stored bit: signed, 0x800 must become -2048 and not 2048; unsigned,
    // 4095 must stay 4095 and give 3071, not be read as -1.
    const Case cases[] = {
        {16, 16, true, 1.0, 0.0, {-1000, -1, 0, 3071}, {-1000, -1, 0, 3071}, "signed 16 bits"},
        {16, 12, false, 1.0, -1024.0, {0, 1024, 4095, 2000}, {-1024, 0, 3071, 976}, "unsigned 12 of 16 bits"},
        {16, 12, true, 1.0, 0.0, {-2048, -1, 2047, 5}, {-2048, -1, 2047, 5}, "signed 12 of 16 bits"},
        {8, 8, false, 0.5, -100.0, {0, 255, 10, 200}, {-100, 27.5f, -95, 0}, "8 bits with a fractional slope"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        SliceSpec s;
        s.rows = 2, s.columns = 2;
        s.bitsAllocated = c.bitsAllocated, s.bitsStored = c.bitsStored, s.isSigned = c.isSigned;
        s.slope = c.slope, s.intercept = c.intercept, s.stored = c.stored;
        s.sopUID = uidFor(0);
        const QString path = dir.filePath(QStringLiteral("a.dcm"));
        ASSERT_TRUE(hostfx::writeSlice(path, s));
        const DicomSeries series = DicomSeriesReader::readFiles({path});
        ASSERT_EQ(series.pixList->size(), 1u);
        const float* v = series.pixList->front()->fImage();
        ASSERT_NE(v, nullptr);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(v[i], c.expected[size_t(i)]) << i;
        EXPECT_EQ(series.pixList->front()->sliceInterval(), 0.0) << "a lone slice has no interval";
    }
}

TEST(DicomSeriesReader, UnevenSeriesShowsInTheIntervals) {
    QTemporaryDir dir;
    SliceSpec spec = ctSpec();
    spec.thickness = 0;  // no Slice Thickness: the interval stands in
    const QStringList paths = writeSeries(dir.path(), {0, 1, 2, 4, 5}, spec);
    const DicomSeries series = DicomSeriesReader::readFolder(dir.path());
    ASSERT_EQ(series.pixList->size(), 5u);
    // An interval is the distance to the next slice, so the gap from 12 to 14 mm belongs to slice
    // 2. The last slice has no next one and is expected to have 1, the same as the gap before it.
    const double intervals[5] = {1, 1, 2, 1, 1};
    const double locations[5] = {10, 11, 12, 14, 15};
    for (int k = 0; k < 5; ++k) {
        EXPECT_DOUBLE_EQ((*series.pixList)[size_t(k)]->sliceInterval(), intervals[k]) << k;
        EXPECT_DOUBLE_EQ((*series.pixList)[size_t(k)]->sliceLocation(), locations[k]) << k;
        EXPECT_DOUBLE_EQ((*series.pixList)[size_t(k)]->sliceThickness(), intervals[k]) << k;
    }
}

TEST(DicomSeriesReader, ObliqueSeriesIsOrderedAlongItsOwnNormal) {
    QTemporaryDir dir;
    SliceSpec spec = ctSpec();
    // Columns tilted 30 degrees towards +z: normal (0, -0.5, cos30).
    spec.orientation[4] = kCos30;
    // With cos30 in y, 0.5 (the sine of 30 degrees) in z keeps the column direction at unit length
    // and at right angles to the row.
    spec.orientation[5] = 0.5;
    spec.origin[0] = 10, spec.origin[1] = 20, spec.origin[2] = 30;
    // Along this normal z grows while y falls. Files and instance numbers are shuffled.
    writeSeries(dir.path(), {0, 1.5, 3, 4.5}, spec, Compression::None, {2, 3, 1, 0}, {4, 3, 2, 1});
    const DicomSeries series = DicomSeriesReader::readFolder(dir.path());
    ASSERT_EQ(series.pixList->size(), 4u);
    // This is the origin (10, 20, 30) projected on the normal (0, -0.5, cos30): -10 + 25.98, or
    // about 15.98. The x of 10 drops out because the normal has no x part.
    const double baseLocation = 20 * -0.5 + 30 * kCos30;
    for (int k = 0; k < 4; ++k) {
        const DCMPix& pix = *(*series.pixList)[size_t(k)];
        SCOPED_TRACE(k);
        // Each step of 1.5 mm lowers y by 0.75 and raises z by about 1.299. The comparisons allow
        // 1e-6 because DICOM keeps positions and directions as decimal text, in which cos30 cannot
        // be exact.
        EXPECT_NEAR(pix.originY(), 20 - 1.5 * k * 0.5, 1e-6);
        EXPECT_NEAR(pix.originZ(), 30 + 1.5 * k * kCos30, 1e-6);
        EXPECT_NEAR(pix.sliceLocation(), baseLocation + 1.5 * k, 1e-6);
        EXPECT_NEAR(pix.sliceInterval(), 1.5, 1e-6);
        EXPECT_FLOAT_EQ(pix.fImage()[0], 2.0f * (100 * k) - 1024.0f);
        float o[9];
        pix.orientation(o);
        EXPECT_NEAR(o[7], -0.5, 1e-6);
        EXPECT_NEAR(o[8], kCos30, 1e-6);
        // Pixel (2, 4) of slice k lies at origin + 2 * 0.4 * row + 4 * 0.5 * column.
        double d[3];
        pix.convertPixX(2, 4, d);
        // The first argument counts columns and the second rows. Column 2 moves 0.8 mm along x;
        // row 4 moves 2 mm down the tilted column, which is 1.732 in y and 1.0 in z. For slice 0
        // the point is about (10.8, 21.732, 31).
        EXPECT_NEAR(d[0], 10 + 0.8, 1e-6);
        EXPECT_NEAR(d[1], pix.originY() + 2.0 * kCos30, 1e-6);
        EXPECT_NEAR(d[2], pix.originZ() + 2.0 * 0.5, 1e-6);
    }
}

TEST(DicomSeriesReader, CompressedSeriesLoadLikeUncompressedOnes) {
    QTemporaryDir plainDir;
    const std::vector<double> positions = {0, 2, 4};
    // The uncompressed series is the reference for all three encodings. It is written in position
    // order, while the compressed ones are shuffled, so a decoded image that lands in the wrong
    // slice would not match.
    writeSeries(plainDir.path(), positions, ctSpec());
    const DicomSeries plain = DicomSeriesReader::readFolder(plainDir.path());
    ASSERT_EQ(plain.pixList->size(), 3u);

    struct Case { Compression compression; const char* what; };
    const Case cases[] = {{Compression::JpegLossless, "JPEG lossless"},
                          {Compression::JpegLs, "JPEG-LS lossless"},
                          {Compression::Rle, "RLE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QStringList paths = writeSeries(dir.path(), positions, ctSpec(), c.compression, {2, 0, 1});
        // Guards the test itself: if the fixture wrote plain pixels, the comparison below would
        // pass without anything being decoded.
        for (const QString& path : paths) EXPECT_TRUE(hostfx::isCompressed(path)) << path.toStdString();
        platform::LogCapture log;
        const DicomSeries series = DicomSeriesReader::readFiles(paths);
        EXPECT_TRUE(series.skipped.empty()) << (series.skipped.empty() ? "" : series.skipped[0].reason.toStdString());
        ASSERT_EQ(series.pixList->size(), 3u);
        for (size_t k = 0; k < 3; ++k) {
            // All three encodings are lossless, so positions and pixels are compared exactly, with
            // no tolerance.
            EXPECT_EQ((*series.pixList)[k]->originZ(), (*plain.pixList)[k]->originZ());
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ((*series.pixList)[k]->fImage()[i], (*plain.pixList)[k]->fImage()[i]) << k << " " << i;
        }
    }
}

TEST(DicomSeriesReader, DamagedForeignAndMixedFilesAreSkippedWithReasons) {
    QTemporaryDir dir;
    const SliceSpec spec = ctSpec();
    // The good slices lie at z = 10, 12, 14 and 16 mm. The spoiled files go into a sub-folder,
    // which readFolder also searches.
    writeSeries(dir.path(), {0, 2, 4, 6}, spec);
    QDir(dir.path()).mkpath(QStringLiteral("extra"));
    const QString extra = QDir(dir.path()).filePath(QStringLiteral("extra"));

    // A slice of the series whose pixel data is cut short.
    SliceSpec cut = spec;
    // At 18 mm this would be the next slice in step, so its position gives no ground for refusing
    // it; only its damage does.
    cut.origin[2] = 18;
    cut.sopUID = QStringLiteral("1.2.826.0.1.3680043.9.7001.1.1.50");
    const QString truncated = QDir(extra).filePath(QStringLiteral("truncated.dcm"));
    ASSERT_TRUE(hostfx::writeSlice(truncated, cut));
    ASSERT_TRUE(hostfx::truncateFile(truncated, 40));
    // A slice of another series (same study).
    SliceSpec foreign = spec;
    foreign.seriesUID = QStringLiteral("1.2.826.0.1.3680043.9.7001.1.2");
    foreign.sopUID = QStringLiteral("1.2.826.0.1.3680043.9.7001.1.2.1");
    // It shares z = 12 with a good slice and has the same size and orientation. Only the series
    // UID tells it apart, and the reason must say so instead of naming the position.
    foreign.origin[2] = 12;
    const QString otherSeries = QDir(extra).filePath(QStringLiteral("other-series.dcm"));
    ASSERT_TRUE(hostfx::writeSlice(otherSeries, foreign));
    // Same series, another size; same series, another orientation.
    SliceSpec wide = spec;
    // The reason gives columns before rows, so this slice is reported as 10 x 8.
    wide.columns = 10;
    wide.sopUID = QStringLiteral("1.2.826.0.1.3680043.9.7001.1.1.51");
    wide.origin[2] = 13;
    const QString otherSize = QDir(extra).filePath(QStringLiteral("other-size.dcm"));
    ASSERT_TRUE(hostfx::writeSlice(otherSize, wide));
    SliceSpec tilted = spec;
    // The origin stays that of the first good slice, yet the reason expected is the orientation,
    // not a shared position.
    tilted.orientation[4] = kCos30;
    tilted.orientation[5] = 0.5;
    tilted.sopUID = QStringLiteral("1.2.826.0.1.3680043.9.7001.1.1.52");
    const QString otherOrientation = QDir(extra).filePath(QStringLiteral("other-orientation.dcm"));
    ASSERT_TRUE(hostfx::writeSlice(otherOrientation, tilted));
    // A slice whose Pixel Data holds fewer values than its size; a slice whose RLE data cannot
    // be decoded. Both lie between good slices, so the block of the good ones is compacted.
    SliceSpec shortSpec = spec;
    // The size still declares 8 x 8 = 64 values but only 40 are written. Unlike the truncated
    // file, this one is complete as a file and its pixel data is what falls short.
    shortSpec.pixelValues = 40;
    shortSpec.origin[2] = 15;
    shortSpec.sopUID = QStringLiteral("1.2.826.0.1.3680043.9.7001.1.1.53");
    const QString shortPixels = QDir(extra).filePath(QStringLiteral("short.dcm"));
    ASSERT_TRUE(hostfx::writeSlice(shortPixels, shortSpec));
    SliceSpec rleSpec = spec;
    rleSpec.origin[2] = 13;
    rleSpec.sopUID = QStringLiteral("1.2.826.0.1.3680043.9.7001.1.1.54");
    const QString badRle = QDir(extra).filePath(QStringLiteral("bad-rle.dcm"));
    ASSERT_TRUE(hostfx::writeSlice(badRle, rleSpec, Compression::Rle));
    ASSERT_TRUE(hostfx::corruptRleHeader(badRle));
    // No image at all; not DICOM at all; a copy of a slice already read.
    const QString noImage = QDir(extra).filePath(QStringLiteral("report.dcm"));
    ASSERT_TRUE(hostfx::writeNonImage(noImage));
    const QString text = QDir(extra).filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(hostfx::writeText(text));
    const QString duplicate = QDir(extra).filePath(QStringLiteral("zz-copy.dcm"));
    // The copy carries the SOP instance UID of IM0001.dcm. The copy must be the one reported,
    // while the slice at 12 mm stays in the series.
    ASSERT_TRUE(QFile::copy(QDir(dir.path()).filePath(QStringLiteral("IM0001.dcm")), duplicate));

    platform::LogCapture log;
    const DicomSeries series = DicomSeriesReader::readFolder(dir.path());
    ASSERT_EQ(series.pixList->size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ((*series.pixList)[size_t(k)]->originZ(), 10.0 + 2 * k);
        // Had the spoiled slices at 13 or 15 mm left a trace in the geometry, some intervals would
        // be 1 mm.
        EXPECT_DOUBLE_EQ((*series.pixList)[size_t(k)]->sliceInterval(), 2.0);
        // The last pixel of each slice shows that whole slices were moved when the block was
        // compacted, not just their beginnings. For slice 1 it is 2 * 163 - 1024 = -698.
        EXPECT_FLOAT_EQ((*series.pixList)[size_t(k)]->fImage()[63], 2.0f * (100 * k + 63) - 1024.0f);
    }
    // The volume counts the kept slices only, 4 * 64 = 256 values, with no room left for those
    // that failed to decode.
    EXPECT_EQ(series.volumeData->count(), 4u * 64u);
    EXPECT_EQ(series.skipped.size(), 9u);
    expectSkipped(series, truncated, QStringLiteral("damaged"));
    expectSkipped(series, shortPixels, QStringLiteral("pixel data shorter than the image (40 of 64"));
    expectSkipped(series, badRle, QStringLiteral("could not be decoded"));
    expectSkipped(series, otherSeries, QStringLiteral("another series"));
    expectSkipped(series, otherSize, QStringLiteral("image size 10 x 8"));
    expectSkipped(series, otherOrientation, QStringLiteral("orientation"));
    expectSkipped(series, noImage, QStringLiteral("no image"));
    expectSkipped(series, text, QStringLiteral("not a DICOM file"));
    expectSkipped(series, duplicate, QStringLiteral("duplicate"));
    // One error is logged for each skipped file. A second message about the same file, or an error
    // about a good one, would break the count.
    EXPECT_EQ(log.errorCount(), 9u);
    EXPECT_TRUE(log.contains("DICOM series: skipped " + QFileInfo(text).absoluteFilePath().toStdString()));
    EXPECT_TRUE(log.contains("truncated.dcm"));
}

TEST(DicomSeriesReader, MajorityWinsAndNothingLoadableIsReported) {
    QTemporaryDir dir;
    SliceSpec other = ctSpec();
    // Apart from its two UIDs this slice equals the first slice of the other series, so the choice
    // between them can rest only on the number of files: one against two.
    other.seriesUID = QStringLiteral("1.2.826.0.1.3680043.9.7001.1.9");
    other.sopUID = QStringLiteral("1.2.826.0.1.3680043.9.7001.1.9.1");
    // The foreign slice comes first in the list; the series with more files still wins.
    const QString first = dir.filePath(QStringLiteral("A-other.dcm"));
    ASSERT_TRUE(hostfx::writeSlice(first, other));
    QStringList paths{first};
    paths << writeSeries(dir.path(), {0, 1}, ctSpec());
    const DicomSeries series = DicomSeriesReader::readFiles(paths);
    ASSERT_EQ(series.pixList->size(), 2u);
    EXPECT_EQ(series.fileList[0]->seriesInstanceUID, ctSpec().seriesUID);
    ASSERT_EQ(series.skipped.size(), 1u);
    EXPECT_EQ(series.skipped[0].path, QFileInfo(first).absoluteFilePath());

    // This capture starts after the first read, so the messages checked below come from the reads
    // that load nothing.
    platform::LogCapture log;
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(hostfx::writeText(text));
    // One path exists but is not DICOM, the other does not exist. The skipped list keeps the order
    // given, so entry 1 is the missing file.
    const DicomSeries none = DicomSeriesReader::readFiles({text, dir.filePath(QStringLiteral("missing.dcm"))});
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(none.volumeData);
    ASSERT_EQ(none.skipped.size(), 2u);
    EXPECT_EQ(none.skipped[1].reason, QStringLiteral("no such file"));
    EXPECT_TRUE(log.contains("no image could be loaded"));

    const DicomSeries noFolder = DicomSeriesReader::readFolder(dir.filePath(QStringLiteral("nowhere")));
    EXPECT_TRUE(noFolder.isEmpty());
    EXPECT_TRUE(log.contains("no such folder"));
}

// What readFolder cannot read is told with the files it skips: a folder or sub-folder that cannot
// be opened (injected: the tests may run as the superuser), a link to /dev/zero, a missing folder;
// a series of nothing always says why.
TEST(DicomSeriesReader, AFolderThatCannotBeReadAndWhatIsNoFileAreToldWithTheirReasons) {
    QTemporaryDir dir;
    // The paths in the skipped list and the paths given to the fault hook are compared as plain
    // strings below, so everything is built from the absolute form of the folder.
    const QString root = QFileInfo(dir.path()).absoluteFilePath();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("sub")));
    writeSeries(root, {0, 2}, ctSpec());
    SliceSpec deeper = ctSpec();
    deeper.sopUID = QStringLiteral("1.2.826.0.1.3680043.9.7001.1.1.60");
    // At 14 mm it continues the slices at 10 and 12, so the complete folder loads as one even
    // series of three.
    deeper.origin[2] = 14.0;
    ASSERT_TRUE(hostfx::writeSlice(root + QStringLiteral("/sub/IM9.dcm"), deeper));
    const QString zero = root + QStringLiteral("/zero.dcm");
    // A device such as /dev/zero never reaches an end, so it has to be refused by its type and not
    // by trying to read it.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));

    const DicomSeries all = DicomSeriesReader::readFolder(root);
    EXPECT_EQ(all.pixList->size(), 3u);
    ASSERT_EQ(all.skipped.size(), 1u);
    EXPECT_EQ(all.skipped[0].path, zero);
    EXPECT_EQ(all.skipped[0].reason, QStringLiteral("not a regular file (a link to a character device)"));
    // Named as a file, the link is no image file either.
    const DicomSeries named = DicomSeriesReader::readFiles({zero});
    ASSERT_EQ(named.skipped.size(), 1u);
    // The wording depends on how the path was reached: a folder search mentions the link, a path
    // given directly names only the device it leads to.
    EXPECT_EQ(named.skipped[0].reason, QStringLiteral("not a regular file (a character device)"));

    // The hook outlives the test body, and a failing assertion returns early. Clearing it in a
    // destructor keeps the injected fault out of the tests that run afterwards in the same
    // process.
    struct Reset {
        ~Reset() { platform::accessFault() = nullptr; }
    } reset;
    for (const QString& failing : {root + QStringLiteral("/sub"), root}) {
        SCOPED_TRACE(failing.toStdString());
        // The hook returns an errno value for the path that is to fail and 0 for the others.
        // EACCES is what becomes "Permission denied" in the reason. The path is captured by value,
        // so the hook holds its own copy.
        platform::accessFault() = [failing](const QString& path) { return path == failing ? EACCES : 0; };
        platform::LogCapture log;
        const DicomSeries series = DicomSeriesReader::readFolder(root);
        // An unreadable sub-folder costs only the slice inside it, and the two slices in the root
        // still load. An unreadable root leaves nothing.
        EXPECT_EQ(series.pixList->size(), failing == root ? 0u : 2u);
        ASSERT_FALSE(series.skipped.empty());
        // The folder must come first in the list. The number of entries is left open, since the
        // link in the root can add another.
        EXPECT_EQ(series.skipped[0].path, failing);
        EXPECT_EQ(series.skipped[0].reason, QStringLiteral("the folder could not be read: Permission denied"));
        EXPECT_TRUE(log.contains("could not be read: Permission denied"));
    }
    // A file that cannot be opened says so, not that it is damaged.
    const QString locked = root + QStringLiteral("/IM0001.dcm");
    // This replaces the fault set by the loop, so the sub-folder is readable again. Without
    // IM0001.dcm at 12 mm, the slices at 10 and 14 mm remain.
    platform::accessFault() = [locked](const QString& path) { return path == locked ? EACCES : 0; };
    const DicomSeries withLocked = DicomSeriesReader::readFolder(root);
    EXPECT_EQ(withLocked.pixList->size(), 2u);
    expectSkipped(withLocked, locked, QStringLiteral("the file could not be opened: Permission denied"));
    // The fault is cleared before the last read, so the reason below comes from the folder being
    // absent and not from an injected error.
    platform::accessFault() = nullptr;
    const DicomSeries nowhere = DicomSeriesReader::readFolder(root + QStringLiteral("/nowhere"));
    EXPECT_TRUE(nowhere.isEmpty());
    ASSERT_EQ(nowhere.skipped.size(), 1u);
    EXPECT_EQ(nowhere.skipped[0].reason, QStringLiteral("no such folder"));
}
