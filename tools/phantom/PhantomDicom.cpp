// Writing the phantom as a DICOM CT series with DCMTK.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/phantom/Phantom.h"
#include "tools/phantom/PhantomInternal.h"

namespace mx::phantom {

namespace {

// FNV-1a, 64 bits: a stable hash of the parameters' text.
std::uint64_t hashText(const std::string& text) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    // Reading the bytes as unsigned char keeps the hash the same whether plain char is signed or
    // not, which matters for names with bytes above 127. The XOR comes before the multiplication,
    // and the product wraps modulo 2^64.
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// The text exists only to be hashed by assignUids, so its order, separators and number format are
// part of the identifiers: a change to any of them gives the same parameters new UIDs.
std::string canonicalText(const Parameters& p) {
    std::string t = std::string("jaw=") + jawName(p.jaw) + ";size=" + std::to_string(p.columns) + "x" +
                    std::to_string(p.rows) + "x" + std::to_string(p.slices) +
                    ";spacing=" + formatNumber(p.pixelSpacing) + ";slice=" + formatNumber(p.sliceSpacing) +
                    ";jitter=" + formatNumber(p.sliceJitter) + ";noise=" + formatNumber(p.noiseSigma) +
                    ";seed=" + std::to_string(p.seed) + ";positions=";
    for (double z : p.slicePositions) t += formatNumber(z) + ",";
    // The list in effect is used, so spelling out the jaw's default missing teeth gives the same
    // text as leaving them out. Sorting makes the order irrelevant: 46, 36 and 36, 46 both become
    // "36,46,".
    std::vector<int> missing = missingTeethOf(p);
    std::sort(missing.begin(), missing.end());
    t += ";missing=";
    for (int n : missing) t += std::to_string(n) + ",";
    t += ";name=" + p.patientName + ";id=" + p.patientId;
    // The variants, only when used (the identifiers of a plain jaw stay as they were).
    if (!p.mixedTeeth.empty()) {
        std::vector<int> mixed = p.mixedTeeth;
        std::sort(mixed.begin(), mixed.end());
        t += ";mixed=";
        for (int n : mixed) t += std::to_string(n) + ",";
    }
    if (p.rami) t += ";rami";
    if (p.oppositeJaw) t += ";opposite";
    if (p.face) t += ";face";
    if (p.head) t += ";head";
    // The default origin adds nothing, by the same rule as the other variants. A new optional
    // parameter should follow it too, or the UIDs of existing phantoms change.
    if (p.origin != Origin::FieldCentre) t += p.origin == Origin::Corner ? ";origin=corner" : ";origin=outside";
    if (p.originShiftX != 0 || p.originShiftY != 0)
        t += ";origin=" + formatNumber(p.originShiftX) + "," + formatNumber(p.originShiftY);
    return t;
}

// Joins numbers with the backslash that separates the values of a multi-valued DICOM element, so a
// spacing of 0.3 by 0.3 becomes 0.3\0.3.
std::string decimals(std::initializer_list<double> values) {
    std::string text;
    for (double v : values) {
        if (!text.empty()) text += "\\";
        text += formatNumber(v);
    }
    return text;
}

}  // namespace

// The parameters must be final before this call, since equal parameters give equal UIDs and a
// rewritten series keeps its identity. The hash is written in decimal, at most 20 digits and
// without leading zeros, as a UID component requires.
void assignUids(Volume& volume) {
    const std::string hash = std::to_string(hashText(canonicalText(volume.parameters)));
    volume.studyUid = std::string(SITE_STUDY_UID_ROOT) + "." + hash;
    volume.seriesUid = std::string(SITE_SERIES_UID_ROOT) + "." + hash;
    volume.instanceUidStem = std::string(SITE_INSTANCE_UID_ROOT) + "." + hash;
    volume.frameOfReferenceUid = volume.instanceUidStem + ".0";
}

// Works in a fixed order: the folder, one file per slice, removal of leftover slices, then the
// geometry JSON. The first failure returns false with the files written so far left in place;
// error may be null.
bool writeSeries(const Volume& volume, const std::string& folder, std::string* error) {
    namespace fs = std::filesystem;
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The second test catches a path that exists but is not a folder.
    if (ec || !fs::is_directory(folder)) return fail("cannot create the folder " + folder);

    const Parameters& p = volume.parameters;
    const Geometry& g = volume.geometry;
    // Widening before the multiplication keeps the product, and the slice offset computed from it
    // below, out of int arithmetic.
    const size_t plane = static_cast<size_t>(volume.columns) * volume.rows;
    std::vector<Sint16> pixels(plane);
    const std::string seriesDescription = std::string("Phantom ") + jawName(g.jaw);

    // Each slice gets a fresh DcmFileFormat, so no element carries over from the one before. The
    // index k counts from 0, while instance numbers, file names and messages count from 1.
    for (int k = 0; k < volume.slices; ++k) {
        DcmFileFormat file;
        // The dataset belongs to file and must not be deleted here.
        DcmDataset* d = file.getDataset();
        const std::string z = formatNumber(volume.sliceZ[k]);
        // The order of this table is free, as DCMTK keeps a dataset sorted by tag. Slice thickness
        // takes the nominal spacing, while the image position and slice location take this slice's
        // own z, so uneven slice positions reach the reader.
        const std::pair<DcmTagKey, std::string> strings[] = {
            {DCM_SpecificCharacterSet, "ISO_IR 100"},
            {DCM_ImageType, "ORIGINAL\\PRIMARY\\AXIAL"},
            {DCM_SOPClassUID, UID_CTImageStorage},
            {DCM_SOPInstanceUID, volume.instanceUid(k)},
            {DCM_StudyDate, "20240102"},
            {DCM_SeriesDate, "20240102"},
            {DCM_ContentDate, "20240102"},
            {DCM_StudyTime, "090000"},
            {DCM_SeriesTime, "090000"},
            {DCM_ContentTime, "090000"},
            {DCM_AccessionNumber, ""},
            {DCM_Modality, "CT"},
            {DCM_Manufacturer, "Maxillon"},
            {DCM_ReferringPhysicianName, ""},
            {DCM_StudyDescription, "Maxillon phantom"},
            {DCM_SeriesDescription, seriesDescription},
            {DCM_ManufacturerModelName, "mx_phantom"},
            {DCM_PatientName, p.patientName},
            {DCM_PatientID, p.patientId},
            {DCM_PatientBirthDate, ""},
            {DCM_PatientSex, "O"},
            {DCM_BodyPartExamined, "JAW"},
            {DCM_SliceThickness, formatNumber(volume.sliceSpacing)},
            {DCM_KVP, "90"},
            {DCM_PatientPosition, "HFS"},
            {DCM_StudyInstanceUID, volume.studyUid},
            {DCM_SeriesInstanceUID, volume.seriesUid},
            {DCM_StudyID, "1"},
            {DCM_SeriesNumber, "1"},
            {DCM_AcquisitionNumber, "1"},
            {DCM_InstanceNumber, std::to_string(k + 1)},
            {DCM_ImagePositionPatient, decimals({volume.origin.x, volume.origin.y, volume.sliceZ[k]})},
            {DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0"},
            {DCM_FrameOfReferenceUID, volume.frameOfReferenceUid},
            {DCM_PositionReferenceIndicator, ""},
            {DCM_SliceLocation, z},
            {DCM_PhotometricInterpretation, "MONOCHROME2"},
            {DCM_PixelSpacing, decimals({volume.pixelSpacing, volume.pixelSpacing})},
            {DCM_WindowCenter, "1000"},
            {DCM_WindowWidth, "4000"},
            {DCM_RescaleIntercept, formatNumber(kRescaleIntercept)},
            {DCM_RescaleSlope, formatNumber(kRescaleSlope)},
            {DCM_RescaleType, "HU"},
        };
        // Once one insertion fails the later ones are skipped, so the single check after the pixel
        // data reports the first error.
        OFCondition status = EC_Normal;
        for (const auto& [tag, value] : strings)
            if (status.good()) status = d->putAndInsertString(tag, value.c_str());
        const std::pair<DcmTagKey, Uint16> numbers[] = {
            {DCM_SamplesPerPixel, 1},
            {DCM_Rows, static_cast<Uint16>(volume.rows)},
            {DCM_Columns, static_cast<Uint16>(volume.columns)},
            {DCM_BitsAllocated, 16},
            {DCM_BitsStored, 16},
            {DCM_HighBit, 15},
            {DCM_PixelRepresentation, 1},
        };
        // These elements hold binary 16-bit values, hence the separate table. Pixel representation
        // 1 means signed samples, and the high bit is the number of stored bits less one.
        for (const auto& [tag, value] : numbers)
            if (status.good()) status = d->putAndInsertUint16(tag, value);

        const float* hu = volume.hu.data() + plane * k;
        // Inverts the reader's formula, HU = stored * slope + intercept, so the constants must be
        // those written in the rescale elements above. The cast cuts the fraction towards zero.
        for (size_t c = 0; c < plane; ++c)
            pixels[c] = static_cast<Sint16>((hu[c] - kRescaleIntercept) / kRescaleSlope);
        // Signed pixels are written as OW with the same bits.
        if (status.good())
            status = d->putAndInsertUint16Array(DCM_PixelData, reinterpret_cast<const Uint16*>(pixels.data()),
                                                static_cast<unsigned long>(plane));
        if (status.bad()) return fail(std::string("cannot build slice ") + std::to_string(k + 1) + ": " + status.text());

        char name[32];
        // The width is a minimum: slice 7 gives CT0007.dcm and slice 12345 gives CT12345.dcm. The
        // clean-up below and geometryJson rely on this pattern.
        std::snprintf(name, sizeof name, "CT%04d.dcm", k + 1);
        const std::string path = (fs::path(folder) / name).string();
        status = file.saveFile(path.c_str(), EXS_LittleEndianExplicit);
        if (status.bad()) return fail("cannot write " + path + ": " + status.text());
    }

    // Slices of an earlier, longer series in the same folder would mix into this one.
    std::vector<fs::path> stale;
    // Paths are gathered first and removed afterwards, so the folder does not change under the
    // iterator. This runs only once all new slices are written.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // Ten characters is the shortest name the loop above can produce: CT, four digits and
        // .dcm.
        if (!entry.is_regular_file() || name.size() < 10 || name.rfind("CT", 0) != 0 ||
            name.compare(name.size() - 4, 4, ".dcm") != 0)
            continue;
        // Six characters go: two in front and four behind, so CT0012.dcm leaves 0012.
        const std::string digits = name.substr(2, name.size() - 6);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        // With 100 slices CT0100.dcm stays and CT0101.dcm goes. Numbers of more than six digits
        // count as stale without being parsed, which keeps std::stoi within range.
        if (digits.size() > 6 || std::stoi(digits) > volume.slices) stale.push_back(entry.path());
    }
    // A file that cannot be removed does not make the export fail; the result depends on the JSON
    // written next.
    for (const fs::path& path : stale) fs::remove(path, ec);
    return writeGeometryJson(volume, (fs::path(folder) / "phantom.json").string(), error);
}

}  // namespace mx::phantom
