#pragma once
// Small DICOM files written with DCMTK for the host tests: CT slices of a few pixels with chosen
// geometry, pixel format, rescale and transfer syntax, plus damaged and foreign files.
#include <QString>

#include <cstdint>
#include <vector>

namespace hostfx {

enum class Compression { None, JpegLossless, JpegLs, Rle };

struct SliceSpec {
    int rows = 8;
    int columns = 8;
    double spacingBetweenRows = 0.5;     // pixelSpacingY
    double spacingBetweenColumns = 0.4;  // pixelSpacingX
    double origin[3] = {0.0, 0.0, 0.0};
    double orientation[6] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
    double thickness = 1.0;  // 0: no Slice Thickness attribute
    double slope = 1.0;
    double intercept = 0.0;
    int bitsAllocated = 16;
    int bitsStored = 16;
    bool isSigned = false;
    std::vector<int32_t> stored;  // rows x columns stored values, row by row
    size_t pixelValues = 0;       // values written into Pixel Data; 0: rows x columns
    QString studyUID = QStringLiteral("1.2.826.0.1.3680043.9.7001.1");
    QString seriesUID = QStringLiteral("1.2.826.0.1.3680043.9.7001.1.1");
    QString sopUID;
    int instanceNumber = 1;
    QString patientName = QStringLiteral("Phantom^Jaw");
    QString patientID = QStringLiteral("MX-0001");
    QString studyDate = QStringLiteral("20240131");
};

// Stored values that differ in every pixel and every slice: base + 8 * row + column.
std::vector<int32_t> rampValues(int rows, int columns, int32_t base);

// Writes one slice; false (with a test failure recorded) when DCMTK cannot write it, or cannot
// encode it with the requested compression.
bool writeSlice(const QString& path, const SliceSpec& spec, Compression compression = Compression::None);

// True when the file's transfer syntax is an encapsulated (compressed) one.
bool isCompressed(const QString& path);
// A DICOM file without pixel data.
bool writeNonImage(const QString& path);
// A plain text file.
bool writeText(const QString& path);
// Spoils the header of the first RLE fragment of a file written with Compression::Rle (an
// impossible segment count), so that decoding fails while the file still parses.
bool corruptRleHeader(const QString& path);
// Cuts the last `bytes` bytes off a file.
bool truncateFile(const QString& path, qint64 bytes);

}  // namespace hostfx
