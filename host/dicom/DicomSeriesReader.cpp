#include "host/dicom/DicomSeriesReader.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpls/djdecode.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <mutex>

#include "host/imaging/N3Geometry.h"
#include "platform/FolderFiles.h"
#include "platform/PhysicalMemory.h"
#include "platform/QtLog.h"

namespace {

// What a CT or cone-beam CT can physically be: pixel spacings and slice intervals between 1 um
// and 10 cm, positions within 100 m of the scanner's origin. Values outside come from damaged
// or forged files and make the reformations and the 3D surfaces fail.
constexpr double kMinSpacing = 0.001;   // mm
constexpr double kMaxSpacing = 100.0;   // mm
constexpr double kMaxPosition = 1e5;    // mm, each coordinate
// Slices closer than this along the normal stand at the same position (as the 3D grid counts them).
constexpr double kSamePosition = 1e-4;  // mm
// A series may take at most this share of the machine's memory for its pixels.
constexpr double kMaxMemoryShare = 0.5;

QString millimetres(double value) { return QString::number(value, 'g', 6); }

QString byteSize(quint64 bytes) {
    if (bytes >= (quint64(1) << 30)) return QStringLiteral("%1 GB").arg(double(bytes) / double(quint64(1) << 30), 0, 'f', 1);
    if (bytes >= (quint64(1) << 20)) return QStringLiteral("%1 MB").arg(bytes >> 20);
    return QStringLiteral("%1 KB").arg((bytes + 1023) >> 10);
}

// What the first pass learns of a file from its attributes (the pixel data is not read then).
struct ImageHeader {
    int inputIndex = 0;
    QString path;
    DicomImageFile record;
    long rows = 0;
    long columns = 0;
    int bitsAllocated = 0;
    int bitsStored = 0;
    int highBit = 0;
    bool isSigned = false;
    double slope = 1.0;
    double intercept = 0.0;
    double spacingX = 0.0;  // between columns
    double spacingY = 0.0;  // between rows
    double origin[3] = {0, 0, 0};
    double orientation[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    double thickness = 0.0;  // 0 when the file has none
    long instanceNumber = 0;
    double location = 0.0;  // along the series' normal, set once the series is chosen
};

struct Skips {
    std::vector<std::pair<int, DicomSkippedFile>> entries;
    void add(int inputIndex, const QString& path, const QString& reason) {
        platform::logError(QStringLiteral("DICOM series: skipped %1: %2").arg(path, reason));
        entries.push_back({inputIndex, DicomSkippedFile{path, reason}});
    }
};

QString conditionText(const OFCondition& condition) { return QString::fromLocal8Bit(condition.text()); }

QString stringValue(DcmDataset* dataset, const DcmTagKey& tag) {
    OFString value;
    if (dataset->findAndGetOFStringArray(tag, value).bad()) return {};
    return QString::fromUtf8(value.c_str()).trimmed();
}

// Reads `count` decimal values of a multi-valued attribute; false when fewer are present.
bool doubleValues(DcmDataset* dataset, const DcmTagKey& tag, double* values, int count) {
    for (int i = 0; i < count; ++i) {
        Float64 v = 0.0;
        if (dataset->findAndGetFloat64(tag, v, unsigned(i)).bad() || !std::isfinite(v)) return false;
        values[i] = v;
    }
    return true;
}

bool sameDirection(const double* a, const double* b) {
    for (int i = 0; i < 6; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-3) return false;
    return true;
}

bool sameSpacing(double a, double b) { return std::fabs(a - b) <= 1e-4 * std::max(1.0, std::fabs(a)); }

// Loads a file; false with a reason when DCMTK cannot parse it.
bool loadFile(DcmFileFormat& file, const QString& path, QString& reason) {
    const OFCondition status =
        file.loadFile(OFFilename(QFile::encodeName(path).constData()), EXS_Unknown, EGL_noChange, DCM_MaxReadLength,
                      ERM_autoDetect);
    if (status.bad()) {
        reason = QStringLiteral("damaged file or not a DICOM file (%1)").arg(conditionText(status));
        return false;
    }
    return true;
}

// First pass: checks that the file holds one image the reader can place and decode, and reads its
// attributes. False with a reason otherwise.
bool readHeader(const QString& path, ImageHeader& header, QString& reason) {
    const QFileInfo info(path);
    if (!info.exists()) {
        reason = QStringLiteral("no such file");
        return false;
    }
    if (!info.isFile()) {
        // A device (a link to /dev/zero), a pipe or a folder is no image file, whatever it reads.
        const QString kind = platform::notRegularKind(path);
        reason = QStringLiteral("not a regular file (%1)").arg(kind.isEmpty() ? QStringLiteral("not a file") : kind);
        return false;
    }
    if (const QString why = platform::checkReadable(path); !why.isEmpty()) {
        reason = QStringLiteral("the file could not be opened: %1").arg(why);
        return false;
    }
    DcmFileFormat file;
    if (!loadFile(file, path, reason)) return false;
    DcmDataset* dataset = file.getDataset();
    if (!dataset) {
        reason = QStringLiteral("damaged file or not a DICOM file (no data set)");
        return false;
    }
    // Strings in the file's character set become UTF-8 when DCMTK can convert them.
    (void)dataset->convertToUTF8();

    if (!dataset->tagExists(DCM_PixelData)) {
        reason = QStringLiteral("contains no image (no pixel data)");
        return false;
    }
    Uint16 rows = 0, columns = 0, samples = 1, bitsAllocated = 0, bitsStored = 0, highBit = 0, representation = 0;
    dataset->findAndGetUint16(DCM_Rows, rows);
    dataset->findAndGetUint16(DCM_Columns, columns);
    if (rows == 0 || columns == 0) {
        reason = QStringLiteral("damaged image (no rows or columns)");
        return false;
    }
    dataset->findAndGetUint16(DCM_SamplesPerPixel, samples);
    if (samples != 1) {
        reason = QStringLiteral("not a grey-scale image (%1 samples per pixel)").arg(samples);
        return false;
    }
    Sint32 frames = 1;
    if (dataset->findAndGetSint32(DCM_NumberOfFrames, frames).good() && frames > 1) {
        reason = QStringLiteral("multi-frame image (%1 frames) is not supported").arg(frames);
        return false;
    }
    dataset->findAndGetUint16(DCM_BitsAllocated, bitsAllocated);
    if (bitsAllocated != 8 && bitsAllocated != 16) {
        reason = QStringLiteral("unsupported pixel format (%1 bits allocated)").arg(bitsAllocated);
        return false;
    }
    if (dataset->findAndGetUint16(DCM_BitsStored, bitsStored).bad()) {
        bitsStored = bitsAllocated;
    } else if (bitsStored == 0 || bitsStored > bitsAllocated) {
        // More bits stored than allocated (or none): the pixel format is damaged, and no reading
        // of the values would be the one the scanner meant.
        reason = QStringLiteral("damaged image (%1 bits stored in %2 bits allocated)").arg(bitsStored).arg(bitsAllocated);
        return false;
    }
    if (dataset->findAndGetUint16(DCM_HighBit, highBit).bad() || highBit >= bitsAllocated ||
        highBit + 1 < bitsStored)
        highBit = Uint16(bitsStored - 1);
    dataset->findAndGetUint16(DCM_PixelRepresentation, representation);

    header.path = path;
    header.rows = rows;
    header.columns = columns;
    header.bitsAllocated = bitsAllocated;
    header.bitsStored = bitsStored;
    header.highBit = highBit;
    header.isSigned = representation == 1;

    // Uncompressed pixel data must hold the whole image: checked on the element's length and on
    // the file's size, before anything the size of the image is allocated.
    if (!DcmXfer(dataset->getOriginalXfer()).isEncapsulated()) {
        const quint64 valueSize = quint64(bitsAllocated / 8);
        const quint64 needed = quint64(rows) * quint64(columns);
        DcmElement* element = nullptr;
        quint64 length = 0;
        if (dataset->findAndGetElement(DCM_PixelData, element).good() && element) length = element->getLength();
        length = std::min<quint64>(length, quint64(std::max<qint64>(0, info.size())));
        if (length / valueSize < needed) {
            reason = QStringLiteral("pixel data shorter than the image (%1 of %2 values)").arg(length / valueSize).arg(needed);
            return false;
        }
    }

    double spacing[2];
    if (!doubleValues(dataset, DCM_PixelSpacing, spacing, 2) || !(spacing[0] > 0.0) || !(spacing[1] > 0.0)) {
        reason = QStringLiteral("no valid pixel spacing");
        return false;
    }
    for (double v : spacing)
        if (v < kMinSpacing || v > kMaxSpacing) {
            reason = QStringLiteral("pixel spacing %1 x %2 mm is not physical (it must lie between 0.001 and 100 mm)")
                         .arg(millimetres(spacing[0]), millimetres(spacing[1]));
            return false;
        }
    // Pixel Spacing holds the distance between rows first, then between columns.
    header.spacingY = spacing[0];
    header.spacingX = spacing[1];

    if (!doubleValues(dataset, DCM_ImagePositionPatient, header.origin, 3)) {
        reason = QStringLiteral("no image position");
        return false;
    }
    for (double v : header.origin)
        if (std::fabs(v) > kMaxPosition) {
            reason = QStringLiteral("image position (%1, %2, %3) mm is not physical (it must lie within 100000 mm)")
                         .arg(millimetres(header.origin[0]), millimetres(header.origin[1]), millimetres(header.origin[2]));
            return false;
        }
    double directions[6];
    if (!doubleValues(dataset, DCM_ImageOrientationPatient, directions, 6)) {
        reason = QStringLiteral("no image orientation");
        return false;
    }
    const N3Vector row = N3VectorMake(directions[0], directions[1], directions[2]);
    const N3Vector column = N3VectorMake(directions[3], directions[4], directions[5]);
    const double rowLength = N3VectorLength(row);
    const double columnLength = N3VectorLength(column);
    if (rowLength < 1e-6 || columnLength < 1e-6 ||
        std::fabs(N3VectorDotProduct(row, column)) > 1e-3 * rowLength * columnLength) {
        reason = QStringLiteral("invalid image orientation");
        return false;
    }
    const N3Vector axes[3] = {N3VectorNormalize(row), N3VectorNormalize(column),
                              N3VectorNormalize(N3VectorCrossProduct(row, column))};
    for (int a = 0; a < 3; ++a) {
        header.orientation[3 * a] = axes[a].x;
        header.orientation[3 * a + 1] = axes[a].y;
        header.orientation[3 * a + 2] = axes[a].z;
    }

    Float64 value = 0.0;
    if (dataset->findAndGetFloat64(DCM_RescaleSlope, value).good()) {
        if (!std::isfinite(value) || value == 0.0) {
            reason = QStringLiteral("damaged image (rescale slope %1)").arg(value);
            return false;
        }
        header.slope = value;
    }
    if (dataset->findAndGetFloat64(DCM_RescaleIntercept, value).good()) {
        if (!std::isfinite(value)) {
            reason = QStringLiteral("damaged image (rescale intercept)");
            return false;
        }
        header.intercept = value;
    }
    {
        // Every stored value must rescale to a finite single-precision value.
        const double lowest = header.isSigned ? -std::ldexp(1.0, header.bitsStored - 1) : 0.0;
        const double highest = header.isSigned ? std::ldexp(1.0, header.bitsStored - 1) - 1.0
                                               : std::ldexp(1.0, header.bitsStored) - 1.0;
        for (double stored : {lowest, highest}) {
            const double rescaled = header.slope * stored + header.intercept;
            if (!std::isfinite(rescaled) || std::fabs(rescaled) > double(FLT_MAX)) {
                reason = QStringLiteral("rescaled values are not finite (rescale slope %1, intercept %2)")
                             .arg(header.slope)
                             .arg(header.intercept);
                return false;
            }
        }
    }
    if (dataset->findAndGetFloat64(DCM_SliceThickness, value).good() && std::isfinite(value) && value > 0.0)
        header.thickness = value;
    Sint32 instance = 0;
    if (dataset->findAndGetSint32(DCM_InstanceNumber, instance).good()) header.instanceNumber = instance;

    DicomImageFile& record = header.record;
    record.path = path;
    record.sopInstanceUID = stringValue(dataset, DCM_SOPInstanceUID);
    record.seriesInstanceUID = stringValue(dataset, DCM_SeriesInstanceUID);
    record.studyInstanceUID = stringValue(dataset, DCM_StudyInstanceUID);
    record.patientName = stringValue(dataset, DCM_PatientName);
    record.patientID = stringValue(dataset, DCM_PatientID);
    record.studyDate = QDate::fromString(stringValue(dataset, DCM_StudyDate), QStringLiteral("yyyyMMdd"));
    record.uniqueFilename = DicomImageFile::makeUniqueFilename(record.sopInstanceUID, path);
    return true;
}

template <typename Stored>
void convertPixels(const Stored* raw, size_t count, const ImageHeader& h, float* out) {
    const int shift = h.highBit + 1 - h.bitsStored;
    const uint32_t mask = h.bitsStored >= 32 ? 0xffffffffu : ((1u << h.bitsStored) - 1u);
    const uint32_t signBit = 1u << (h.bitsStored - 1);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t bits = (uint32_t(raw[i]) >> shift) & mask;
        const int64_t stored = (h.isSigned && (bits & signBit)) ? int64_t(bits) - (int64_t(1) << h.bitsStored)
                                                                : int64_t(bits);
        out[i] = float(h.slope * double(stored) + h.intercept);
    }
}

// Second pass: decodes the file's pixels into `out` (rows x columns values). False with a reason
// when the pixel data cannot be decoded or is too short.
bool readPixels(const ImageHeader& header, float* out, QString& reason) {
    DcmFileFormat file;
    if (!loadFile(file, header.path, reason)) return false;
    DcmDataset* dataset = file.getDataset();
    const DcmXfer transferSyntax(dataset->getOriginalXfer());
    if (transferSyntax.isEncapsulated()) {
        const OFCondition status = dataset->chooseRepresentation(EXS_LittleEndianExplicit, nullptr);
        if (status.bad() || !dataset->canWriteXfer(EXS_LittleEndianExplicit)) {
            reason = QStringLiteral("compressed pixel data could not be decoded (%1: %2)")
                         .arg(QString::fromLatin1(transferSyntax.getXferName()),
                              status.bad() ? conditionText(status) : QStringLiteral("no decoder"));
            return false;
        }
    }
    const size_t count = size_t(header.rows) * size_t(header.columns);
    unsigned long available = 0;
    OFCondition status;
    if (header.bitsAllocated == 8) {
        const Uint8* raw = nullptr;
        status = dataset->findAndGetUint8Array(DCM_PixelData, raw, &available);
        if (status.good() && raw && available >= count) {
            convertPixels(raw, count, header, out);
            return true;
        }
    } else {
        const Uint16* raw = nullptr;
        status = dataset->findAndGetUint16Array(DCM_PixelData, raw, &available);
        if (status.good() && raw && available >= count) {
            convertPixels(raw, count, header, out);
            return true;
        }
    }
    if (status.bad())
        reason = QStringLiteral("damaged pixel data (%1)").arg(conditionText(status));
    else
        reason = QStringLiteral("pixel data shorter than the image (%1 of %2 values)").arg(available).arg(count);
    return false;
}

// The index of the largest group (first-seen group on ties) for a key function over `items`.
template <typename Key, typename SameKey>
std::vector<int> largestGroup(const std::vector<ImageHeader>& items, Key key, SameKey same) {
    std::vector<std::vector<int>> groups;
    for (int i = 0; i < int(items.size()); ++i) {
        bool placed = false;
        for (auto& g : groups)
            if (same(key(items[g.front()]), key(items[i]))) {
                g.push_back(i);
                placed = true;
                break;
            }
        if (!placed) groups.push_back({i});
    }
    size_t best = 0;
    for (size_t g = 1; g < groups.size(); ++g)
        if (groups[g].size() > groups[best].size()) best = g;
    return groups.empty() ? std::vector<int>{} : groups[best];
}

// ---- The stages of a read, in order. Each takes the files the stage before it kept and tells every
// file it drops in `skips`, with the reason.

// First pass: the attributes of every file (no pixels).
std::vector<ImageHeader> readHeaders(const QStringList& paths, Skips& skips) {
    std::vector<ImageHeader> headers;
    for (int i = 0; i < paths.size(); ++i) {
        const QString path = QFileInfo(paths[i]).absoluteFilePath();
        ImageHeader header;
        header.inputIndex = i;
        QString reason;
        if (readHeader(path, header, reason))
            headers.push_back(std::move(header));
        else
            skips.add(i, path, reason);
    }
    return headers;
}

// The series with most images (the first seen on ties). `headers` is not empty.
std::vector<ImageHeader> largestSeries(const std::vector<ImageHeader>& headers, Skips& skips) {
    const std::vector<int> inSeries = largestGroup(
        headers, [](const ImageHeader& h) { return h.record.seriesInstanceUID; },
        [](const QString& a, const QString& b) { return a == b; });
    std::vector<bool> member(headers.size(), false);
    for (int i : inSeries) member[size_t(i)] = true;
    const QString seriesUID = headers[size_t(inSeries.front())].record.seriesInstanceUID;
    std::vector<ImageHeader> sameSeries;
    for (size_t i = 0; i < headers.size(); ++i) {
        if (member[i])
            sameSeries.push_back(headers[i]);
        else
            skips.add(headers[i].inputIndex, headers[i].path,
                      QStringLiteral("belongs to another series (%1, the series read is %2)")
                          .arg(headers[i].record.seriesInstanceUID, seriesUID));
    }
    return sameSeries;
}

// The largest group of one image size, orientation and pixel spacing within the series. Its first
// image is the reference whose orientation the slices are ordered by. `sameSeries` is not empty.
std::vector<ImageHeader> largestGeometry(const std::vector<ImageHeader>& sameSeries, Skips& skips) {
    const std::vector<int> inGeometry = largestGroup(
        sameSeries, [](const ImageHeader& h) { return &h; },
        [](const ImageHeader* a, const ImageHeader* b) {
            return a->rows == b->rows && a->columns == b->columns && sameDirection(a->orientation, b->orientation) &&
                   sameSpacing(a->spacingX, b->spacingX) && sameSpacing(a->spacingY, b->spacingY);
        });
    const ImageHeader& reference = sameSeries[size_t(inGeometry.front())];
    std::vector<bool> fits(sameSeries.size(), false);
    for (int i : inGeometry) fits[size_t(i)] = true;
    std::vector<ImageHeader> kept;
    for (size_t i = 0; i < sameSeries.size(); ++i) {
        const ImageHeader& h = sameSeries[i];
        if (fits[i]) {
            kept.push_back(h);
        } else if (h.rows != reference.rows || h.columns != reference.columns) {
            skips.add(h.inputIndex, h.path,
                      QStringLiteral("image size %1 x %2 differs from the series' %3 x %4")
                          .arg(h.columns).arg(h.rows).arg(reference.columns).arg(reference.rows));
        } else if (!sameDirection(h.orientation, reference.orientation)) {
            skips.add(h.inputIndex, h.path, QStringLiteral("image orientation differs from the series'"));
        } else {
            skips.add(h.inputIndex, h.path, QStringLiteral("pixel spacing differs from the series'"));
        }
    }
    return kept;
}

// Duplicates of an image already kept (same SOP Instance UID) are dropped; the first stays.
std::vector<ImageHeader> withoutDuplicates(std::vector<ImageHeader> kept, Skips& skips) {
    std::map<QString, QString> seen;
    std::vector<ImageHeader> unique;
    for (auto& h : kept) {
        const QString& uid = h.record.sopInstanceUID;
        if (!uid.isEmpty()) {
            auto it = seen.find(uid);
            if (it != seen.end()) {
                skips.add(h.inputIndex, h.path, QStringLiteral("duplicate of %1").arg(it->second));
                continue;
            }
            seen.emplace(uid, h.path);
        }
        unique.push_back(std::move(h));
    }
    return unique;
}

// Each image's location along `reference`'s normal, the images in that order (instance number,
// then path, at one location).
void orderAlongNormal(std::vector<ImageHeader>& kept, const ImageHeader& reference) {
    const N3Vector normal = N3VectorMake(reference.orientation[6], reference.orientation[7], reference.orientation[8]);
    for (auto& h : kept) h.location = N3VectorDotProduct(N3VectorMake(h.origin[0], h.origin[1], h.origin[2]), normal);
    std::stable_sort(kept.begin(), kept.end(), [](const ImageHeader& a, const ImageHeader& b) {
        if (a.location != b.location) return a.location < b.location;
        if (a.instanceNumber != b.instanceNumber) return a.instanceNumber < b.instanceNumber;
        return a.path < b.path;
    });
}

// Slice intervals must be physical too. A slice nearer than 0.001 mm to the one before it (yet not
// at its position) is dropped; a gap of more than 100 mm splits the slices into runs, and the run
// with most slices (the first on ties) is the series. `kept` is ordered along the normal.
std::vector<ImageHeader> longestRun(std::vector<ImageHeader> kept, Skips& skips) {
    std::vector<std::vector<ImageHeader>> runs;
    for (auto& h : kept) {
        if (runs.empty()) {
            runs.push_back({std::move(h)});
            continue;
        }
        const double gap = h.location - runs.back().back().location;
        if (gap <= kSamePosition) {
            // Two images at one place are no two slices (a series of them would have slice
            // intervals of 0): the first in order (instance number, then path) is the slice.
            skips.add(h.inputIndex, h.path,
                      QStringLiteral("lies at the position of %1 (two images at one position are not two slices)")
                          .arg(runs.back().back().path));
        } else if (gap >= kMinSpacing && gap <= kMaxSpacing) {
            runs.back().push_back(std::move(h));
        } else if (gap < kMinSpacing) {
            skips.add(h.inputIndex, h.path,
                      QStringLiteral("lies %1 mm from the slice before it along the normal (slice intervals "
                                     "below 0.001 mm are not physical)")
                          .arg(millimetres(gap)));
        } else {
            runs.push_back({std::move(h)});
        }
    }
    size_t best = 0;
    for (size_t r = 1; r < runs.size(); ++r)
        if (runs[r].size() > runs[best].size()) best = r;
    for (size_t r = 0; r < runs.size(); ++r) {
        if (r == best) continue;
        for (const auto& h : runs[r])
            skips.add(h.inputIndex, h.path,
                      QStringLiteral("lies more than 100 mm along the normal from the series' other slices "
                                     "(slice intervals above 100 mm are not physical)"));
    }
    return runs.empty() ? std::vector<ImageHeader>{} : std::move(runs[best]);
}

// Second pass: the pixels of `kept` (one image size) into one block, slice k at k * width * height.
// The images whose pixels cannot be decoded are dropped from `kept`; every image is dropped when
// the series would take more than its share of the machine's memory or the block cannot be had.
// Null when no image is left.
std::shared_ptr<PixelData> decodePixels(std::vector<ImageHeader>& kept, Skips& skips) {
    const long width = kept.front().columns;
    const long height = kept.front().rows;
    const size_t sliceSize = size_t(width) * size_t(height);
    const quint64 needed = quint64(sliceSize) * quint64(kept.size()) * sizeof(float);
    const quint64 memory = platform::PhysicalMemory::bytes();
    std::shared_ptr<PixelData> block;
    if (memory > 0 && double(needed) > kMaxMemoryShare * double(memory)) {
        const QString reason =
            QStringLiteral("the series is too large for this computer: its pixels (%1 x %2 x %3) need %4, "
                           "more than half of its memory (%5)")
                .arg(width)
                .arg(height)
                .arg(kept.size())
                .arg(byteSize(needed), byteSize(memory));
        for (const auto& h : kept) skips.add(h.inputIndex, h.path, reason);
        kept.clear();
        return nullptr;
    }
    if (!(block = PixelData::allocate(sliceSize * kept.size()))) {
        for (const auto& h : kept) skips.add(h.inputIndex, h.path, QStringLiteral("not enough memory for the series' pixels"));
        kept.clear();
        return nullptr;
    }
    std::vector<ImageHeader> decoded;
    for (auto& h : kept) {
        QString reason;
        if (readPixels(h, block->data() + sliceSize * decoded.size(), reason))
            decoded.push_back(std::move(h));
        else
            skips.add(h.inputIndex, h.path, reason);
    }
    kept = std::move(decoded);
    if (kept.empty()) return nullptr;
    if (kept.size() * sliceSize != block->count()) {
        // Some images failed: keep a block of exactly the slices that loaded.
        std::shared_ptr<PixelData> exact = PixelData::allocate(sliceSize * kept.size());
        if (exact) {
            std::copy(block->data(), block->data() + exact->count(), exact->data());
            block = std::move(exact);
        }
    }
    return block;
}

// The series' slices and files from the images kept, in order, their pixels in `series.volumeData`.
void addSlices(DicomSeries& series, const std::vector<ImageHeader>& kept) {
    const long width = kept.front().columns;
    const long height = kept.front().rows;
    const size_t sliceSize = size_t(width) * size_t(height);
    const long count = long(kept.size());
    for (long k = 0; k < count; ++k) {
        const ImageHeader& h = kept[size_t(k)];
        double interval = 0.0;
        if (count > 1)
            interval = k + 1 < count ? kept[size_t(k + 1)].location - h.location : h.location - kept[size_t(k - 1)].location;
        auto pix = std::make_shared<DCMPix>();
        pix->setPwidth(width);
        pix->setPheight(height);
        pix->setfImage(series.volumeData, sliceSize * size_t(k));
        pix->setPixelSpacingX(h.spacingX);
        pix->setPixelSpacingY(h.spacingY);
        pix->setPixelRatio(float(h.spacingY / h.spacingX));
        pix->setOriginDouble(h.origin);
        pix->setOrientationDouble(h.orientation);
        pix->setSliceThickness(h.thickness > 0.0 ? h.thickness : std::fabs(interval));
        pix->setSliceLocation(h.location);
        pix->setSliceInterval(interval);
        pix->setTot(count);
        pix->setFrameNo(k);
        pix->setID(k);
        pix->setArrayPix(series.pixList, short(k));
        series.pixList->push_back(std::move(pix));
        series.fileList.push_back(std::make_shared<DicomImageFile>(h.record));
    }
}

}  // namespace

void DicomSeriesReader::registerDecoders() {
    static std::once_flag once;
    std::call_once(once, [] {
        DJDecoderRegistration::registerCodecs();
        DJLSDecoderRegistration::registerCodecs();
        DcmRLEDecoderRegistration::registerCodecs();
    });
}

// The files' images that form one series: the series with most images, then its largest group of
// one geometry, without duplicates, ordered along the normal, its longest run of physical slice
// intervals, and of those the images whose pixels decode. Every file left out is told with why,
// in the order the files were given.
DicomSeries DicomSeriesReader::readFiles(const QStringList& paths) {
    registerDecoders();
    DicomSeries series;
    Skips skips;
    const std::vector<ImageHeader> headers = readHeaders(paths, skips);
    if (!headers.empty()) {
        std::vector<ImageHeader> kept = largestGeometry(largestSeries(headers, skips), skips);
        const ImageHeader reference = kept.front();
        kept = withoutDuplicates(std::move(kept), skips);
        orderAlongNormal(kept, reference);
        kept = longestRun(std::move(kept), skips);
        if (!kept.empty()) {
            series.volumeData = decodePixels(kept, skips);
            if (!kept.empty()) addSlices(series, kept);
        }
    }

    std::stable_sort(skips.entries.begin(), skips.entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : skips.entries) series.skipped.push_back(std::move(entry.second));
    if (series.isEmpty() && !paths.isEmpty())
        platform::logError(QStringLiteral("DICOM series: no image could be loaded from %1 file(s)").arg(paths.size()));
    return series;
}

DicomSeries DicomSeriesReader::readFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.isDir()) {
        const QString reason = info.exists() ? QStringLiteral("not a folder") : QStringLiteral("no such folder");
        platform::logError(QStringLiteral("DICOM series: %1 %2").arg(reason, folder));
        DicomSeries none;
        none.skipped.push_back({info.absoluteFilePath(), reason});
        return none;
    }
    const platform::FolderFiles listing = platform::listFolderFiles(folder);
    DicomSeries series = readFiles(listing.files);
    // Folders that could not be read and entries that are no files are told with the files.
    std::vector<DicomSkippedFile> unread;
    for (const platform::PathProblem& p : listing.unreadable) {
        unread.push_back({p.path, platform::unreadableFolderText(p.reason)});
        platform::logError(QStringLiteral("DICOM series: %1: %2").arg(p.path, unread.back().reason));
    }
    for (const platform::PathProblem& p : listing.notRegular) {
        unread.push_back({p.path, p.reason});
        platform::logError(QStringLiteral("DICOM series: skipped %1: %2").arg(p.path, p.reason));
    }
    series.skipped.insert(series.skipped.begin(), unread.begin(), unread.end());
    return series;
}
