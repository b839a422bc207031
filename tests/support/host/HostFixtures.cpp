/*
 * Builds DICOM files in memory with DCMTK and saves them, so that tests can read back known pixels
 * in a chosen format. Slices are always assembled uncompressed, then converted to the requested
 * transfer syntax just before saving. The damaging helpers work on the bytes of a file already on
 * disk, so they run after a slice has been written. Failures are reported both as the return value
 * and, in the DICOM writers, as a test failure.
 */
#include "tests/support/host/HostFixtures.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcrleerg.h>
#include <dcmtk/dcmdata/dcrlerp.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmjpeg/djencode.h>
#include <dcmtk/dcmjpeg/djrplol.h>
#include <dcmtk/dcmjpls/djencode.h>
#include <dcmtk/dcmjpls/djrparam.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <memory>
#include <mutex>

namespace hostfx {

namespace {

// DCMTK keeps its codecs in a process-wide registry, so registration happens once however many
// slices are compressed. The encoders must be there before chooseRepresentation can compress.
void registerEncoders() {
    static std::once_flag once;
    std::call_once(once, [] {
        DJEncoderRegistration::registerCodecs();
        DJLSEncoderRegistration::registerCodecs();
        DcmRLEEncoderRegistration::registerCodecs();
    });
}

// DICOM separates the values of one attribute with a backslash: 0.5 and 0.4 become 0.5\0.4. Ten
// significant digits keep ordinary numbers within the 16 characters of a decimal string.
QString decimals(const double* values, int count) {
    QStringList parts;
    for (int i = 0; i < count; ++i) parts << QString::number(values[i], 'g', 10);
    return parts.join(QLatin1Char('\\'));
}

bool put(DcmDataset* ds, const DcmTagKey& tag, const QString& value) {
    return ds->putAndInsertString(tag, value.toUtf8().constData()).good();
}

}  // namespace

// With base 100, row 2, column 3 holds 100 + 16 + 3 = 119. Rows step by 8 whatever the width, so
// the values are distinct within a slice of up to 8 columns.
std::vector<int32_t> rampValues(int rows, int columns, int32_t base) {
    std::vector<int32_t> values(size_t(rows) * size_t(columns));
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) values[size_t(j) * size_t(columns) + size_t(i)] = base + 8 * j + i;
    return values;
}

bool writeSlice(const QString& path, const SliceSpec& spec, Compression compression) {
    DcmFileFormat file;
    DcmDataset* ds = file.getDataset();
    // Combining with &= still runs each later put after a failure; the sum of them is checked
    // once, below.
    bool ok = true;
    ok &= put(ds, DCM_SOPClassUID, QString::fromLatin1(UID_CTImageStorage));
    ok &= put(ds, DCM_SOPInstanceUID, spec.sopUID);
    ok &= put(ds, DCM_StudyInstanceUID, spec.studyUID);
    ok &= put(ds, DCM_SeriesInstanceUID, spec.seriesUID);
    ok &= put(ds, DCM_Modality, QStringLiteral("CT"));
    ok &= put(ds, DCM_PatientName, spec.patientName);
    ok &= put(ds, DCM_PatientID, spec.patientID);
    ok &= put(ds, DCM_StudyDate, spec.studyDate);
    ok &= put(ds, DCM_InstanceNumber, QString::number(spec.instanceNumber));
    ok &= put(ds, DCM_ImagePositionPatient, decimals(spec.origin, 3));
    ok &= put(ds, DCM_ImageOrientationPatient, decimals(spec.orientation, 6));
    // Pixel Spacing lists the distance between rows (y) first, then between columns (x).
    const double spacing[2] = {spec.spacingBetweenRows, spec.spacingBetweenColumns};
    ok &= put(ds, DCM_PixelSpacing, decimals(spacing, 2));
    if (spec.thickness > 0.0) ok &= put(ds, DCM_SliceThickness, QString::number(spec.thickness, 'g', 10));
    ok &= put(ds, DCM_RescaleSlope, QString::number(spec.slope, 'g', 10));
    ok &= put(ds, DCM_RescaleIntercept, QString::number(spec.intercept, 'g', 10));
    ok &= ds->putAndInsertUint16(DCM_Rows, Uint16(spec.rows)).good();
    ok &= ds->putAndInsertUint16(DCM_Columns, Uint16(spec.columns)).good();
    ok &= ds->putAndInsertUint16(DCM_SamplesPerPixel, 1).good();
    ok &= put(ds, DCM_PhotometricInterpretation, QStringLiteral("MONOCHROME2"));
    ok &= ds->putAndInsertUint16(DCM_BitsAllocated, Uint16(spec.bitsAllocated)).good();
    ok &= ds->putAndInsertUint16(DCM_BitsStored, Uint16(spec.bitsStored)).good();
    ok &= ds->putAndInsertUint16(DCM_HighBit, Uint16(spec.bitsStored - 1)).good();
    ok &= ds->putAndInsertUint16(DCM_PixelRepresentation, spec.isSigned ? 1 : 0).good();

    const size_t count = size_t(spec.rows) * size_t(spec.columns);
    // Without given values the slice holds a ramp from 0. A list that is too short is padded with
    // zeros, and one that is too long is cut to the image size.
    std::vector<int32_t> stored = spec.stored.empty() ? rampValues(spec.rows, spec.columns, 0) : spec.stored;
    stored.resize(count, 0);
    // A different pixelValues makes Pixel Data disagree with Rows and Columns on purpose: 32 for
    // an 8 x 8 slice writes half the pixels, and 100 adds 36 zeros.
    const size_t written = spec.pixelValues > 0 ? spec.pixelValues : count;
    stored.resize(written, 0);
    // Keeps the low bitsStored bits, which leaves negative values in two's complement: -1000
    // becomes 0xC18 with 12 bits and 0xFC18 with 16. The case for 32 bits avoids a shift by the
    // full width, which is undefined.
    const uint32_t mask = spec.bitsStored >= 32 ? 0xffffffffu : ((1u << spec.bitsStored) - 1u);
    if (spec.bitsAllocated == 8) {
        std::vector<Uint8> raw(written);
        for (size_t i = 0; i < written; ++i) raw[i] = Uint8(uint32_t(stored[i]) & mask);
        ok &= ds->putAndInsertUint8Array(DCM_PixelData, raw.data(), static_cast<unsigned long>(written)).good();
    } else {
        std::vector<Uint16> raw(written);
        for (size_t i = 0; i < written; ++i) raw[i] = Uint16(uint32_t(stored[i]) & mask);
        ok &= ds->putAndInsertUint16Array(DCM_PixelData, raw.data(), static_cast<unsigned long>(written)).good();
    }
    // A fatal ASSERT needs a void function, so the failure is recorded here and the return follows
    // separately.
    EXPECT_TRUE(ok) << "could not fill the data set of " << path.toStdString();
    if (!ok) return false;

    E_TransferSyntax xfer = EXS_LittleEndianExplicit;
    std::unique_ptr<DcmRepresentationParameter> parameter;
    if (compression != Compression::None) {
        registerEncoders();
        switch (compression) {
        case Compression::JpegLossless:
            xfer = EXS_JPEGProcess14SV1;
            parameter = std::make_unique<DJ_RPLossless>();
            break;
        case Compression::JpegLs:
            xfer = EXS_JPEGLSLossless;
            // The lossless flag decides here; the 2 is the deviation allowed in near-lossless
            // mode.
            parameter = std::make_unique<DJLSRepresentationParameter>(2, OFTrue);
            break;
        case Compression::Rle:
            xfer = EXS_RLELossless;
            parameter = std::make_unique<DcmRLERepresentationParameter>();
            break;
        case Compression::None:
            break;
        }
        // Does the actual encoding. The check with canWriteXfer makes sure that the data set can
        // really be saved in this syntax, so no file is written after a failed compression.
        const OFCondition status = ds->chooseRepresentation(xfer, parameter.get());
        if (status.bad() || !ds->canWriteXfer(xfer)) {
            ADD_FAILURE() << "could not encode " << path.toStdString() << ": " << status.text();
            return false;
        }
    }
    const OFCondition status = file.saveFile(OFFilename(QFile::encodeName(path).constData()), xfer);
    EXPECT_TRUE(status.good()) << "could not write " << path.toStdString() << ": " << status.text();
    return status.good();
}

bool isCompressed(const QString& path) {
    DcmFileFormat file;
    if (file.loadFile(OFFilename(QFile::encodeName(path).constData())).bad()) return false;
    // Asks for the syntax the file was read in, not the one the data set may hold now.
    return DcmXfer(file.getDataset()->getOriginalXfer()).isEncapsulated();
}

bool writeNonImage(const QString& path) {
    DcmFileFormat file;
    DcmDataset* ds = file.getDataset();
    // A structured report class with no image attributes. It carries the default series UID of
    // SliceSpec, so beside default slices it claims to belong to their series.
    put(ds, DCM_SOPClassUID, QString::fromLatin1(UID_BasicTextSRStorage));
    put(ds, DCM_SOPInstanceUID, QStringLiteral("1.2.826.0.1.3680043.9.7001.99"));
    put(ds, DCM_SeriesInstanceUID, QStringLiteral("1.2.826.0.1.3680043.9.7001.1.1"));
    put(ds, DCM_PatientName, QStringLiteral("Phantom^Jaw"));
    const OFCondition status = file.saveFile(OFFilename(QFile::encodeName(path).constData()), EXS_LittleEndianExplicit);
    EXPECT_TRUE(status.good()) << status.text();
    return status.good();
}

bool writeText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write("These are notes about the scan, not an image.\n");
    return true;
}

bool corruptRleHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return false;
    QByteArray bytes = file.readAll();
    // Pixel Data, then the offset table item and the first fragment item: (FFFE,E000) twice.
    const QByteArray pixelData("\xe0\x7f\x10\x00", 4);
    const QByteArray item("\xfe\xff\x00\xe0", 4);
    // The tag (7FE0,0010) in little-endian order. The search runs from the end because the same
    // four bytes may also occur in earlier elements.
    const int start = bytes.lastIndexOf(pixelData);
    if (start < 0) return false;
    const int table = bytes.indexOf(item, start);
    if (table < 0) return false;
    // Starts after the first item's tag, which would otherwise be found again.
    const int fragment = bytes.indexOf(item, table + 4);
    // An item has a 4-byte tag and a 4-byte length, so its value starts at 8, and the four bytes
    // to overwrite end at 12.
    if (fragment < 0 || fragment + 12 > bytes.size()) return false;
    // The fragment's first four value bytes are the segment count (at most 15 is valid).
    const int header = fragment + 8;
    // Little-endian 127. No length changes, so the file's structure still parses.
    bytes[header] = char(0x7f);
    bytes[header + 1] = 0;
    bytes[header + 2] = 0;
    bytes[header + 3] = 0;
    // Reading left the position at the end; without the seek the bytes would be appended.
    file.seek(0);
    return file.write(bytes) == bytes.size();
}

bool truncateFile(const QString& path, qint64 bytes) {
    QFile file(path);
    // QFile resizes by name, without opening. Pixel Data is the last element writeSlice puts in,
    // so a small cut shortens the pixels and leaves the header whole.
    return file.resize(file.size() - bytes);
}

}  // namespace hostfx
