/*
 * Writes a CT series that holds nothing but air, one DICOM file per slice, into a folder that it
 * creates when needed. writeTemplate builds each slice from the slice index and fixed texts, saves
 * it under the name from sliceFileName and, once the last slice is in place, clears out
 * higher-numbered slices. Identifiers and dates are constants, so a second run describes the same
 * study and series and replaces the files of the first. The first failure while building or saving
 * a slice ends the run, before any clearing.
 */
#include "tools/blankct/BlankCt.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace mx::blankct {

namespace {

namespace fs = std::filesystem;

// Stored value 0 is air: -1024 HU.
constexpr double kRescaleIntercept = -1024.0;

// %g keeps six significant digits and drops trailing zeros, so -1024.0 becomes "-1024" and a
// product such as 0.30000000000000004 becomes "0.3". That also keeps the text within the 16
// characters DICOM allows a decimal string.
std::string decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The fixed identifiers of the template under DCMTK's roots for locally made identifiers.
const std::string kStudyUid = std::string(SITE_STUDY_UID_ROOT) + ".424c414e4b";
const std::string kSeriesUid = std::string(SITE_SERIES_UID_ROOT) + ".424c414e4b";
// Shares its root with the slices' identifiers; the ending 0 stays free because instanceUid counts
// from 1.
const std::string kFrameUid = std::string(SITE_INSTANCE_UID_ROOT) + ".424c414e4b.0";
std::string instanceUid(int index) { return std::string(SITE_INSTANCE_UID_ROOT) + ".424c414e4b." + std::to_string(index + 1); }

bool isTemplateSlice(const std::string& name) {
    // Ten characters are "IM", four digits and ".dcm". The size is tested first, so the fixed
    // positions below exist; a name still ending in ".part" fails here.
    if (name.size() != 10 || name.rfind("IM", 0) != 0 || name.compare(6, 4, ".dcm") != 0) return false;
    for (size_t i = 2; i < 6; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

}  // namespace

// Index 0 gives "IM0001.dcm", the same number as the slice's InstanceNumber. isTemplateSlice
// recognises this pattern, so the two must change together.
std::string sliceFileName(int index) {
    char name[24];  // room for any int, so no number is cut short
    std::snprintf(name, sizeof name, "IM%04d.dcm", index + 1);
    return name;
}

bool writeTemplate(const std::string& folder, std::string* error) {
    // Returns false so that a caller can report and leave in one statement; a null error only
    // drops the message.
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The result of create_directories is no test, as it is also false for a folder that already
    // exists.
    if (ec || !fs::is_directory(folder)) return fail("cannot create the folder " + folder);

    const size_t plane = size_t(kSize) * size_t(kSize);
    // One plane serves every slice: 0 * slope 1 - 1024 gives -1024 HU, and zero has the same bits
    // signed or unsigned.
    const std::vector<Uint16> pixels(plane, 0);
    // Column i lies at i * kSpacing - half, so x and y reach 0 at i = kSize / 2, while z starts at
    // 0 and rises.
    const double half = kSize * kSpacing / 2.0;
    for (int k = 0; k < kSlices; ++k) {
        const double z = k * kSpacing;
        DcmFileFormat file;
        DcmDataset* d = file.getDataset();
        const std::pair<DcmTagKey, std::string> strings[] = {
            {DCM_SpecificCharacterSet, "ISO_IR 100"},
            {DCM_ImageType, "ORIGINAL\\PRIMARY\\AXIAL"},
            {DCM_SOPClassUID, UID_CTImageStorage},
            {DCM_SOPInstanceUID, instanceUid(k)},
            {DCM_InstanceCreationDate, "20000101"},
            {DCM_StudyDate, "20000101"},
            {DCM_SeriesDate, "20000101"},
            {DCM_AcquisitionDate, "20000101"},
            {DCM_ContentDate, "20000101"},
            {DCM_StudyTime, "120000"},
            {DCM_SeriesTime, "120000"},
            {DCM_ContentTime, "120000"},
            {DCM_AccessionNumber, ""},
            {DCM_Modality, "CT"},
            {DCM_Manufacturer, "Maxillon"},
            {DCM_ReferringPhysicianName, ""},
            {DCM_StudyDescription, "Blank CBCT"},
            {DCM_SeriesDescription, kSeriesDescription},
            {DCM_ManufacturerModelName, "mx_blankct"},
            {DCM_PatientName, "BLANK^CT"},
            {DCM_PatientID, "BLANKCT"},
            {DCM_PatientBirthDate, ""},
            {DCM_PatientSex, "O"},
            {DCM_SliceThickness, decimal(kSpacing)},
            {DCM_PatientPosition, "HFS"},
            {DCM_StudyInstanceUID, kStudyUid},
            {DCM_SeriesInstanceUID, kSeriesUid},
            {DCM_StudyID, "1"},
            {DCM_SeriesNumber, "1"},
            {DCM_AcquisitionNumber, "1"},
            {DCM_InstanceNumber, std::to_string(k + 1)},
            {DCM_ImagePositionPatient, decimal(-half) + "\\" + decimal(-half) + "\\" + decimal(z)},
            {DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0"},
            {DCM_FrameOfReferenceUID, kFrameUid},
            {DCM_PositionReferenceIndicator, ""},
            {DCM_SliceLocation, decimal(z)},
            {DCM_PhotometricInterpretation, "MONOCHROME2"},
            {DCM_PixelSpacing, decimal(kSpacing) + "\\" + decimal(kSpacing)},
            {DCM_WindowCenter, "1000"},
            {DCM_WindowWidth, "4000"},
            {DCM_RescaleIntercept, decimal(kRescaleIntercept)},
            {DCM_RescaleSlope, "1"},
            {DCM_RescaleType, "HU"},
        };
        // Once an insertion fails the later ones are skipped, so status still holds the first
        // error when it is reported.
        OFCondition status = EC_Normal;
        for (const auto& [tag, value] : strings)
            if (status.good()) status = d->putAndInsertString(tag, value.c_str());
        const std::pair<DcmTagKey, Uint16> numbers[] = {
            {DCM_SamplesPerPixel, 1}, {DCM_Rows, Uint16(kSize)}, {DCM_Columns, Uint16(kSize)},
            {DCM_BitsAllocated, 16},  {DCM_BitsStored, 16},      {DCM_HighBit, 15},
            {DCM_PixelRepresentation, 1},
        };
        for (const auto& [tag, value] : numbers)
            if (status.good()) status = d->putAndInsertUint16(tag, value);
        // The length counts 16-bit values, not bytes.
        if (status.good()) status = d->putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(plane));
        if (status.bad()) return fail("cannot build slice " + std::to_string(k + 1) + ": " + status.text());

        // Written beside its place and then renamed, so that a reader never sees half a file.
        const fs::path path = fs::path(folder) / sliceFileName(k);
        const fs::path part = fs::path(path.string() + ".part");
        status = file.saveFile(part.string().c_str(), EXS_LittleEndianExplicit);
        if (status.bad()) return fail("cannot write " + part.string() + ": " + status.text());
        // Replaces a slice of the same name from an earlier run.
        fs::rename(part, path, ec);
        if (ec) return fail("cannot write " + path.string() + ": " + ec.message());
    }

    // Slices of a longer template written earlier would join the series.
    std::vector<fs::path> stale;
    // Paths are gathered first and removed afterwards, because deleting entries during the walk
    // could disturb the iteration.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // The name test must come first: it guarantees four digits, which std::stoi can neither
        // reject nor overflow on. Numbers count from 1, so kSlices itself is still a current
        // slice.
        if (isTemplateSlice(name) && std::stoi(name.substr(2, 4)) > kSlices) stale.push_back(entry.path());
    }
    for (const fs::path& path : stale) fs::remove(path, ec);
    return true;
}

}  // namespace mx::blankct
