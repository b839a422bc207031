// The jaw phantom: voxel values at known anatomy, the DICOM series it writes (read back with
// DCMTK and dcmdump), determinism, uneven slices, and refusal of bad parameters.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>

#include "tools/phantom/Phantom.h"

namespace fs = std::filesystem;
using namespace mx::phantom;

namespace {

// Generates jaw phantoms from small parameter sets and checks them in memory, in the DICOM series
// and in the JSON geometry file. Data runs from Parameters through generate to a Volume, then
// through writeSeries to a folder, from which loadSeries rebuilds Slice records and readJson the
// geometry; the same patient point is then looked up by each route. Other tests check the refusal
// of bad parameters and the command line parser, or start the two built programs through the shell
// and judge exit status, messages and files. Written files live in a TempFolder, which deletes its
// folder when it goes out of scope.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "mx_phantom_test_XXXXXX").string();
        // mkdtemp overwrites the six trailing X in the buffer it gets, which is why the pattern is
        // a mutable string. It creates the folder under a name not yet in use, so tests running at
        // the same time do not see each other's files.
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // With an error_code, remove_all reports a failed removal through ec instead of throwing a
        // filesystem error; an exception leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // Joins strings only: nothing is created and nothing need exist. An empty sub gives the folder
    // itself without a trailing separator, and sub may hold several levels, as in
    // "series/phantom.json".
    std::string path(const std::string& sub = {}) const { return sub.empty() ? path_ : (fs::path(path_) / sub).string(); }

private:
    std::string path_;
};

// Reads in binary mode so that the determinism test compares the bytes as they are on disk. A file
// that cannot be opened yields an empty string rather than an error, so a missing file shows up as
// a failed comparison in the caller.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A parse error is recorded as a test failure but does not stop the test: the caller then gets an
// empty object, whose lookups give empty arrays, zeros and false.
QJsonObject readJson(const std::string& path) {
    const std::string text = readFile(path);
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text.data(), static_cast<int>(text.size())), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

// Turns an [x, y, z] array into a point. An entry that is missing or not a number reads as 0, so a
// misspelt key gives a point at the origin and a wrong value later, not a crash.
Point3 jsonPoint(const QJsonValue& value) {
    const QJsonArray a = value.toArray();
    return {a[0].toDouble(), a[1].toDouble(), a[2].toDouble()};
}

// Used to probe a crown or a root halfway between its two end landmarks, where rounding to the
// nearest voxel is less likely to cross the tooth's surface than at either end.
Point3 midpoint(const Point3& a, const Point3& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}; }

// One slice as a DICOM reader sees it.
struct Slice {
    std::string fileName, modality, sopClass, sopInstance, studyUid, seriesUid, patientName, patientId;
    Uint16 rows = 0, columns = 0, bitsAllocated = 0, pixelRepresentation = 0;
    // The order is that of the DICOM attributes: pixelSpacing[0] is the distance between rows
    // (along y), pixelSpacing[1] between columns (along x). orientation holds the direction of a
    // row, then that of a column.
    double pixelSpacing[2] = {0, 0}, position[3] = {0, 0, 0}, orientation[6] = {0, 0, 0, 0, 0, 0};
    double thickness = 0, location = 0, intercept = 0, slope = 0;
    long instance = 0;
    // Stored values before rescaling, row after row, so the index is y * columns + x.
    std::vector<Sint16> pixels;

    // Applies the file's own rescale: with slope 1 and intercept -1000, a stored 1040 would give
    // 40 HU. x and y are not checked, so callers must keep them below columns and rows.
    double hu(int x, int y) const { return pixels[static_cast<size_t>(y) * columns + x] * slope + intercept; }
};

// Reads the .dcm files of a folder into Slice records ordered by file name, and passes over
// phantom.json and other files. A missing attribute is recorded as a test failure with the tag and
// the file name, and its field stays empty or zero.
std::vector<Slice> loadSeries(const std::string& folder) {
    std::vector<Slice> slices;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".dcm") files.push_back(entry.path());
    // Directory iteration has no fixed order. The zero-padded names sort in slice order (CT0002
    // before CT0010), and the callers rely on that when they compare series[k] with slice k of the
    // volume.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        DcmFileFormat file;
        OFCondition status = file.loadFile(path.c_str());
        EXPECT_TRUE(status.good()) << path << ": " << status.text();
        // EXPECT_TRUE does not leave the loop, so a file that failed to load is skipped here. The
        // series is then one slice short, which the callers' size checks also catch.
        if (status.bad()) continue;
        DcmDataset* d = file.getDataset();
        Slice s;
        s.fileName = path.filename().string();
        OFString text;
        // Fetches the whole value of an attribute as text. The lambdas share text and name the
        // file in their messages, so s.fileName has to be set before the first call.
        auto str = [&](const DcmTagKey& tag) {
            text.clear();
            EXPECT_TRUE(d->findAndGetOFStringArray(tag, text).good()) << tag.toString() << " in " << s.fileName;
            return std::string(text.c_str());
        };
        // Reads one component of a multi-valued attribute: pos 2 of the image position is z.
        // Single values use pos 0. DCMTK converts the decimal strings of the file to numbers here.
        auto real = [&](const DcmTagKey& tag, unsigned long pos) {
            Float64 v = 0;
            EXPECT_TRUE(d->findAndGetFloat64(tag, v, pos).good()) << tag.toString() << " in " << s.fileName;
            return v;
        };
        auto us = [&](const DcmTagKey& tag) {
            Uint16 v = 0;
            EXPECT_TRUE(d->findAndGetUint16(tag, v).good()) << tag.toString() << " in " << s.fileName;
            return v;
        };
        s.modality = str(DCM_Modality);
        s.sopClass = str(DCM_SOPClassUID);
        s.sopInstance = str(DCM_SOPInstanceUID);
        s.studyUid = str(DCM_StudyInstanceUID);
        s.seriesUid = str(DCM_SeriesInstanceUID);
        s.patientName = str(DCM_PatientName);
        s.patientId = str(DCM_PatientID);
        s.rows = us(DCM_Rows);
        s.columns = us(DCM_Columns);
        s.bitsAllocated = us(DCM_BitsAllocated);
        s.pixelRepresentation = us(DCM_PixelRepresentation);
        for (unsigned long i = 0; i < 2; ++i) s.pixelSpacing[i] = real(DCM_PixelSpacing, i);
        for (unsigned long i = 0; i < 3; ++i) s.position[i] = real(DCM_ImagePositionPatient, i);
        for (unsigned long i = 0; i < 6; ++i) s.orientation[i] = real(DCM_ImageOrientationPatient, i);
        s.thickness = real(DCM_SliceThickness, 0);
        s.location = real(DCM_SliceLocation, 0);
        s.intercept = real(DCM_RescaleIntercept, 0);
        s.slope = real(DCM_RescaleSlope, 0);
        Sint32 instance = 0;
        EXPECT_TRUE(d->findAndGetSint32(DCM_InstanceNumber, instance).good());
        s.instance = instance;
        // This pointer will refer to memory owned by the dataset, which dies with file at the end
        // of the loop step, so the pixels have to be copied into the Slice.
        const Uint16* pixels = nullptr;
        unsigned long count = 0;
        EXPECT_TRUE(d->findAndGetUint16Array(DCM_PixelData, pixels, &count).good());
        // DCMTK counts 16-bit values here, not bytes: a slice of 64 rows and 48 columns must give
        // 3072.
        EXPECT_EQ(count, static_cast<unsigned long>(s.rows) * s.columns);
        if (pixels) {
            s.pixels.resize(count);
            // Copies the bit patterns unchanged, so they are read as signed numbers afterwards:
            // the 16 bits 0xFC18 are 64536 unsigned and become -1000.
            std::memcpy(s.pixels.data(), pixels, count * sizeof(Uint16));
        }
        slices.push_back(std::move(s));
    }
    return slices;
}

// HU of the voxel nearest to a patient point, located through the files' own geometry.
std::optional<double> sampleSeries(const std::vector<Slice>& series, const Point3& p) {
    // Takes the axes from the series test: rows along x, columns along y, slices along z. The
    // orientation is not applied here, so tilted slices would be sampled at the wrong place.
    if (series.empty()) return std::nullopt;
    const Slice* best = &series.front();
    // Keeps the slice with the smallest distance in z; of two equally near slices the earlier one
    // stays, because the comparison is strict. There is no limit on that distance, so a point
    // above or below the series gets a value from the end slice.
    for (const Slice& s : series)
        if (std::abs(s.position[2] - p.z) < std::abs(best->position[2] - p.z)) best = &s;
    // position is the centre of the first voxel, so rounding to the nearest whole number picks the
    // nearest voxel: 10.2 mm from it at 0.8 mm spacing is 12.75, hence column 13.
    const long x = std::lround((p.x - best->position[0]) / best->pixelSpacing[1]);  // column spacing
    const long y = std::lround((p.y - best->position[1]) / best->pixelSpacing[0]);  // row spacing
    // Points more than half a voxel outside the slice have no value. The check comes before the
    // conversion to int and the unchecked lookup in hu.
    if (x < 0 || y < 0 || x >= best->columns || y >= best->rows) return std::nullopt;
    return best->hu(static_cast<int>(x), static_cast<int>(y));
}

// A field of view that holds the anatomy at full size, with 0.8 mm voxels.
Parameters fullSizeSmall(Jaw jaw) {
    Parameters p;
    // This gives 96 x 0.8 = 76.8 mm in x and y and 48 x 0.8 = 38.4 mm in z. Tests depend on it:
    // one asserts a scale of exactly 1.0, another halves the pixel spacing and expects a scale
    // near one half, and the probe offsets of 0.8 mm match this voxel size.
    p.columns = 96;
    p.rows = 96;
    p.slices = 48;
    p.pixelSpacing = 0.8;
    p.sliceSpacing = 0.8;
    p.jaw = jaw;
    return p;
}

// On failure the message from generate is recorded and an empty Volume is returned, so the test
// goes on. Callers that index into teeth, canals or rami therefore assert their sizes first.
Volume generated(const Parameters& p) {
    std::string error;
    std::optional<Volume> v = generate(p, &error);
    EXPECT_TRUE(v.has_value()) << error;
    return v ? std::move(*v) : Volume{};
}

// ASSERT_TRUE returns from the function it stands in, which is why this helper returns void. A
// failure here leaves only the helper; the calling test carries on and fails again when it reads
// the folder.
void writeTo(const Volume& v, const std::string& folder) {
    std::string error;
    ASSERT_TRUE(writeSeries(v, folder, &error)) << error;
}

// One expected voxel value: what labels the point in failure messages, and expected is compared
// exactly, without a tolerance.
struct Probe {
    std::string what;
    Point3 point;
    double expected;
};

// Points of known anatomy, taken from the geometry file only.
std::vector<Probe> probesFromJson(const QJsonObject& json) {
    const QJsonObject hu = json["hu"].toObject(), bone = json["bone"].toObject(), teeth = json["teeth"].toObject();
    // The z part of the tooth direction is +1 for the mandible and -1 for the maxilla. Multiplying
    // offsets by it lets one formula serve both jaws: crestZ - dir * d always goes from the crest
    // into the bone, baseZ + dir * d from the opposite border into it.
    const double dir = jsonPoint(teeth["direction"]).z;
    const double crestZ = bone["crestZ"].toDouble(), cortical = bone["corticalThickness"].toDouble();
    const double soft = bone["softTissueThickness"].toDouble();
    const double baseZ = dir > 0 ? bone["bottomZ"].toDouble() : bone["topZ"].toDouble();  // border opposite the crest
    std::vector<Probe> probes;
    probes.push_back({"air at the first voxel", jsonPoint(json["volume"].toObject()["origin"]), hu["air"].toDouble()});
    for (const QJsonValue& value : teeth["list"].toArray()) {
        const QJsonObject t = value.toObject();
        const std::string name = "tooth " + std::to_string(t["number"].toInt());
        const bool present = t["present"].toBool();
        const Point3 crest = jsonPoint(t["crest"]);
        // Between crest and crown tip lies tooth, or air where the tooth is missing.
        probes.push_back({name + " crown", midpoint(crest, jsonPoint(t["crownTip"])),
                          present ? hu["tooth"].toDouble() : hu["air"].toDouble()});
        // Between crest and root tip lies tooth, or cancellous bone where the tooth is missing:
        // the model leaves no hole for the lost root.
        probes.push_back({name + " root", midpoint(crest, jsonPoint(t["rootTip"])),
                          present ? hu["tooth"].toDouble() : hu["cancellous"].toDouble()});
        // Only at a missing tooth is the column of bone under the crest free of a root, so the
        // layers of the bone are probed there.
        if (!present) {
            // Goes 2 mm past the crest's cortex. With dir 1, crestZ 10 and a cortex of 2 mm the
            // probe lies at z = 6; with dir -1 it lies at z = 14, again inside the bone.
            probes.push_back({name + " socket below the crest cortex", {crest.x, crest.y, crestZ - dir * (cortical + 2)},
                              hu["cancellous"].toDouble()});
            // Half the cortical thickness inward from the opposite border is the middle of that
            // cortex, the point farthest from both of its surfaces.
            probes.push_back({name + " cortex opposite the crest", {crest.x, crest.y, baseZ + dir * cortical / 2},
                              hu["cortical"].toDouble()});
            // The sign is reversed here, so the probe leaves the bone and lands in the middle of
            // the soft tissue layer around it.
            probes.push_back({name + " soft tissue beyond the cortex", {crest.x, crest.y, baseZ - dir * soft / 2},
                              hu["softTissue"].toDouble()});
        }
    }
    for (const QJsonValue& value : json["canals"].toArray()) {
        const QJsonObject c = value.toObject();
        const double r = c["radius"].toDouble();
        const QJsonArray line = c["centreLine"].toArray();
        // Leave out the rounded start and the open end, where the nearest voxel may fall outside.
        for (int i = 1; i + 1 < line.size(); ++i) {
            const Point3 p = jsonPoint(line[i]);
            const std::string name = c["side"].toString().toStdString() + " canal point " + std::to_string(i);
            probes.push_back({name, p, hu["canal"].toDouble()});
            // Above and below the canal is cancellous bone, away from the cortical end of the bone.
            const Point3 end = jsonPoint(line[line.size() - 1]);
            // Skips only the two bone probes. The canal point itself was already added above,
            // since the canal is expected to hold its value near the end too.
            if (std::hypot(end.x - p.x, end.y - p.y) < cortical + 1) continue;
            // The extra 0.8 mm is one voxel of fullSizeSmall. With a radius of 1.25 mm the probe
            // is 2.05 mm above the centre line; the nearest slice is at most 0.4 mm off, so the
            // sampled voxel is still 1.65 mm above it and outside the canal.
            probes.push_back({name + " above", {p.x, p.y, p.z + r + 0.8}, hu["cancellous"].toDouble()});
            probes.push_back({name + " below", {p.x, p.y, p.z - r - 0.8}, hu["cancellous"].toDouble()});
        }
    }
    return probes;
}

}  // namespace

// Takes points and expected values from phantom.json alone and looks them up in the Volume and in
// the DICOM files, so an error in any of the three outputs shows as a disagreement. The
// comparisons are exact and need noise-free voxels; fullSizeSmall leaves the noise at its default,
// which must therefore stay zero.
TEST(PhantomAnatomy, KnownPointsOfTheGeometryFileHaveTheirHuInMemoryAndInTheSeries) {
    for (Jaw jaw : {Jaw::Mandible, Jaw::Maxilla}) {
        SCOPED_TRACE(jawName(jaw));
        Parameters p = fullSizeSmall(jaw);
        // The gaps are needed for the bone probes, which exist only at missing teeth. The numbers
        // must belong to the jaw being built, since teeth of the other jaw are refused.
        p.missingTeeth = jaw == Jaw::Mandible ? std::vector<int>{36, 41, 47} : std::vector<int>{11, 24};
        const Volume v = generated(p);
        // Checked first because the probes use fixed distances in millimetres, such as 2 mm past
        // the cortex, that fit the anatomy only at full size.
        ASSERT_EQ(v.geometry.scale, 1.0);
        TempFolder folder;
        writeTo(v, folder.path());
        const QJsonObject json = readJson(folder.path("phantom.json"));
        const std::vector<Slice> series = loadSeries(folder.path());
        ASSERT_EQ(series.size(), 48u);

        const std::vector<Probe> probes = probesFromJson(json);
        EXPECT_EQ(json["canals"].toArray().size(), jaw == Jaw::Mandible ? 2 : 0);
        EXPECT_EQ(json["teeth"].toObject()["list"].toArray().size(), 14);
        // Guards against a silent pass: if the JSON keys changed, the lists would be empty and the
        // loop below would check almost nothing.
        EXPECT_GT(probes.size(), 30u);
        for (const Probe& probe : probes) {
            SCOPED_TRACE(probe.what);
            const std::optional<float> inMemory = v.sample(probe.point);
            // The assertion also protects the next line, which reads the optional without a check.
            ASSERT_TRUE(inMemory.has_value());
            EXPECT_EQ(*inMemory, probe.expected);
            const std::optional<double> inFiles = sampleSeries(series, probe.point);
            ASSERT_TRUE(inFiles.has_value());
            EXPECT_EQ(*inFiles, probe.expected);
        }
    }
}

// Checks the two-digit tooth numbers against positions: the tens digit gives the side of the
// mouth, the units digit the place counted back from the midline. Every tooth is also compared
// with its neighbour in front, so order and spacing along the arch are covered.
TEST(PhantomAnatomy, TeethAreNumberedFromTheMidlineOnTheirSideAndMissingOnesAreListed) {
    for (Jaw jaw : {Jaw::Mandible, Jaw::Maxilla}) {
        SCOPED_TRACE(jawName(jaw));
        const Volume v = generated(fullSizeSmall(jaw));  // default missing teeth: the first molars
        const Geometry& g = v.geometry;
        const int right = jaw == Jaw::Mandible ? 4 : 1, left = jaw == Jaw::Mandible ? 3 : 2;
        ASSERT_EQ(g.teeth.size(), 14u);
        for (const Tooth& t : g.teeth) {
            SCOPED_TRACE(t.number);
            // Tooth 36 splits into quadrant 3, the left side of the mandible, and index 6, the
            // sixth tooth from the midline.
            const int quadrant = t.number / 10, index = t.number % 10;
            ASSERT_TRUE(quadrant == right || quadrant == left);
            // The patient's right is -x; incisors lie at the front (small y), molars behind.
            EXPECT_EQ(t.crest.x < g.frontCentre.x, quadrant == right);
            // Arc position is measured along the arch from the midline, negative towards the
            // patient's right. The distance from the midline is thus its absolute value, as used
            // in the spacing check below.
            EXPECT_EQ(t.arcPosition < 0, quadrant == right);
            // With default parameters the sixth tooth of each side is missing: 36 and 46 in the
            // mandible, 16 and 26 in the maxilla.
            EXPECT_EQ(t.present, index != 6);
            EXPECT_NEAR(t.crest.z, g.crestZ, 1e-9);
            EXPECT_NEAR(t.crownTip.z - t.crest.z, g.toothDirection * g.crownHeight, 1e-9);
            // The first tooth of a side has no neighbour in front with the same tens digit: 30 or
            // 40 would not be a tooth.
            if (index > 1) {
                const Tooth* front = g.tooth(quadrant * 10 + index - 1);
                ASSERT_NE(front, nullptr);
                EXPECT_GT(t.crest.y, front->crest.y);
                // The centres must lie farther apart than half of both widths together, so
                // neighbours do not overlap. Teeth 10 mm and 7 mm wide need more than 8.5 mm
                // between their centres along the arch.
                EXPECT_GT(std::abs(t.arcPosition), std::abs(front->arcPosition) + (t.mesioDistal + front->mesioDistal) / 2);
            }
        }
        EXPECT_EQ(g.toothDirection, jaw == Jaw::Mandible ? 1.0 : -1.0);
        // The crest is the edge of the bone that carries the teeth: the top of the lower jaw, the
        // bottom of the upper one.
        EXPECT_EQ(g.crestZ, jaw == Jaw::Mandible ? g.boneTopZ : g.boneBottomZ);
    }
}

// Converts arch coordinates to a point and back, where s runs along the arch and u across it.
// Positive u is the buccal side, towards lips and cheeks.
TEST(PhantomAnatomy, ArchCoordinatesInvertArchPoints) {
    const Volume v = generated(fullSizeSmall(Jaw::Mandible));
    const Geometry& g = v.geometry;
    // Walks the arch from end to end in 34 steps, which passes close to the midline at s = 0.
    // Rounding in the repeated addition may leave out the very last step.
    for (double s = -g.halfLength; s <= g.halfLength; s += g.halfLength / 17) {
        // The bone reaches half its width to each side, so offsets of a whole width test the
        // inversion outside the bone as well, where cheek and tongue points are looked up.
        for (double u : {-g.boneWidth, -2.0, 0.0, 3.0, g.boneWidth}) {
            const Point3 p = g.archPoint(s, u, 1.5);
            double s2 = 0, u2 = 0;
            g.archCoordinates(p.x, p.y, s2, u2);
            EXPECT_NEAR(s2, s, 1e-9) << "s " << s << " u " << u;
            EXPECT_NEAR(u2, u, 1e-9) << "s " << s << " u " << u;
        }
        const Point3 t = g.archTangent(s), b = g.archBuccal(s);
        // Tangent and buccal direction must be perpendicular; with the tangent of length 1,
        // distances along it are millimetres.
        EXPECT_NEAR(std::hypot(t.x, t.y), 1.0, 1e-12);
        EXPECT_NEAR(t.x * b.x + t.y * b.y, 0.0, 1e-12);
        // Buccal points away from the inside of the horseshoe (the front arc's centre).
        const Point3 p = g.archPoint(s, 0, 0);
        EXPECT_GT((p.x - g.frontCentre.x) * b.x + (p.y - g.frontCentre.y) * b.y, 0.0);
    }
    // The centre line of the geometry file runs from the right end to the left end.
    ASSERT_GE(g.archCentreLine.size(), 2u);
    EXPECT_LT(g.archCentreLine.front().x, g.archCentreLine.back().x);
}

// Halves the pixel spacing, so the field shrinks from 76.8 to 38.4 mm in x and y, and expects the
// anatomy to shrink with it instead of being cut off.
TEST(PhantomAnatomy, SmallFieldOfViewScalesTheWholeJawDown) {
    Parameters p = fullSizeSmall(Jaw::Mandible);
    p.pixelSpacing = 0.4;  // half the field of view
    const Volume v = generated(p);
    const Geometry& g = v.geometry;
    EXPECT_LT(g.scale, 0.6);
    EXPECT_GT(g.scale, 0.4);
    // One factor applies to the whole jaw: a bone 10 mm wide and a canal radius of 1.25 mm at full
    // size would become 5 mm and 0.625 mm at a scale of 0.5.
    EXPECT_NEAR(g.boneWidth, 10 * g.scale, 1e-9);
    ASSERT_EQ(g.canals.size(), 2u);
    EXPECT_NEAR(g.canals[0].radius, 1.25 * g.scale, 1e-9);
    // The scaled jaw stays inside the volume: every voxel of the outer frame is air.
    for (int k = 0; k < v.slices; ++k)
        for (int j = 0; j < v.rows; ++j)
            for (int i = 0; i < v.columns; ++i) {
                const bool frame = i == 0 || j == 0 || k == 0 || i == v.columns - 1 || j == v.rows - 1 ||
                                   k == v.slices - 1;
                if (frame) {
                    // An assertion stops at the first voxel that is not air; an expectation would
                    // report a message for every faulty voxel of the frame.
                    ASSERT_EQ(v.at(i, j, k), g.hu.air) << i << " " << j << " " << k;
                }
            }
}

// A named change to a set of parameters, used by the test that reads a series back. apply runs
// after the common values are set, so a layout may also replace the slice count.
struct SliceLayout {
    const char* name;
    std::function<void(Parameters&)> apply;
};

// ---- Variants: the anatomy real scans show beside the jaw --------------------------------------

// A point of a ramus given in its own frame: a backwards from the body's end, b outwards, at z.
Point3 ramusPoint(const Ramus& r, double a, double b, double z) {
    // Only x and y are turned into the frame of the ramus; z is passed through unchanged. A
    // positive b leads to the outer side, on the right ramus as on the left.
    return {r.end.x + a * r.backward.x + b * r.outward.x, r.end.y + a * r.backward.y + b * r.outward.y, z};
}
// The anterior border of the ramus at height z, and the inner face at a.
double ramusFront(const Ramus& r, double z) { return r.anteriorBorder + r.lean * (std::min(z, r.leanTopZ) - r.crestZ); }
// The inner face diverges outwards going back: flare is an angle in radians, so 0.1 moves the face
// by about 1 mm over 10 mm. In front of the body's end, where a is negative, the face stays at
// medialFace.
double ramusInner(const Ramus& r, double a) { return r.medialFace + std::max(a, 0.0) * std::tan(r.flare); }

// Exact comparison works because noiseFreeHu returns the table's own values without noise. Tooth
// values do not count as bone here.
bool isBone(float hu, const HuValues& v) { return hu == v.cortical || hu == v.cancellous; }

// Recomputes the borders of each ramus from its fields with ramusFront and ramusInner and probes
// just inside and just outside of them. The two helpers repeat the shape the generator draws, so a
// change to that shape has to be made in both places.
TEST(PhantomVariants, RamiRiseBehindAndBesideTheLastMolarsFromTheMandible) {
    for (const Jaw jaw : {Jaw::Mandible, Jaw::Maxilla}) {
        SCOPED_TRACE(jawName(jaw));
        Parameters p = fullSizeSmall(jaw);
        p.rami = true;
        const Volume v = generated(p);
        const Geometry& g = v.geometry;
        // Without this a missing pair of rami would skip the loop below and the test would pass
        // with nothing checked.
        ASSERT_EQ(g.rami.size(), 2u);
        EXPECT_FALSE(g.opposite);  // the rami alone: a small field that shows no more of the mandible
        for (const Ramus& r : g.rami) {
            SCOPED_TRACE(r.side);
            EXPECT_EQ(r.side == "right", r.end.x < g.frontCentre.x);
            // The mandible's crest: this jaw's, or where the lower crowns meet the upper ones.
            EXPECT_NEAR(r.crestZ, jaw == Jaw::Mandible ? g.crestZ : g.occlusalZ() - g.crownHeight, 1e-9);
            const double teeth = r.crestZ + 4.0;  // among the lower crowns
            const double front = ramusFront(r, teeth);
            EXPECT_GT(front, 0.0);  // behind the end of the arch ...
            EXPECT_GT(ramusInner(r, front), g.boneWidth / 2);  // ... and beside it
            // The plate: its cortex, its core, and nothing in front of it or inside it at the teeth.
            const double middle = ramusInner(r, front + 10) + r.thickness / 2;
            EXPECT_EQ(g.noiseFreeHu(ramusPoint(r, front + 10, middle, teeth)), g.hu.cancellous);
            // Half a millimetre inside the inner face lies in the cortex, while 1 mm on the other
            // side of that face, two lines below, there must be no bone.
            EXPECT_EQ(g.noiseFreeHu(ramusPoint(r, front + 10, ramusInner(r, front + 10) + 0.5, teeth)), g.hu.cortical);
            EXPECT_FALSE(isBone(g.noiseFreeHu(ramusPoint(r, front - 1.0, middle, teeth)), g.hu));
            EXPECT_FALSE(isBone(g.noiseFreeHu(ramusPoint(r, front + 10, ramusInner(r, front + 10) - 1.0, teeth)), g.hu));
            EXPECT_FALSE(isBone(g.noiseFreeHu(ramusPoint(r, 2.0, 0.0, teeth)), g.hu));  // behind the last molar: a gap
            // It rises steeply: the anterior border goes back with height, then straight up.
            EXPECT_NEAR(ramusFront(r, r.crestZ + 4.0) - ramusFront(r, r.crestZ), 4.0 * r.lean, 1e-9);
            EXPECT_GT(r.lean, 0.0);
            EXPECT_LT(r.lean, 0.5);
            // Above the notch only the coronoid process at its front rises on.
            const double high = (r.notchZ + r.coronoidTopZ) / 2;
            const double highFront = ramusFront(r, high);
            EXPECT_TRUE(isBone(g.noiseFreeHu(ramusPoint(r, highFront + r.coronoidBreadth / 2, ramusInner(r, highFront) + r.thickness / 2, high)), g.hu));
            // The same height near the back edge of the plate must be free of bone. Together with
            // the line above this shows that the process rises only at the front.
            EXPECT_FALSE(isBone(g.noiseFreeHu(ramusPoint(r, highFront + r.breadth - 3, ramusInner(r, highFront + r.breadth - 3) + r.thickness / 2, high)), g.hu));
            EXPECT_FALSE(isBone(g.noiseFreeHu(ramusPoint(r, highFront + r.coronoidBreadth / 2, ramusInner(r, highFront) + r.thickness / 2, r.coronoidTopZ + 1)), g.hu));
            // Below the retromolar crest bone joins the body's end to the plate.
            const double low = r.retromolarZ - 3.0;
            // Half the distance from the body's end to the ramus lies in the gap between the two.
            // Below the retromolar crest that gap is filled with bone; the next line checks that
            // it is open 1 mm above the crest.
            EXPECT_TRUE(isBone(g.noiseFreeHu(ramusPoint(r, ramusFront(r, low) / 2, 0.0, low)), g.hu));
            EXPECT_FALSE(isBone(g.noiseFreeHu(ramusPoint(r, 0.5, 0.0, r.retromolarZ + 1.0)), g.hu));
        }
        // The field holds the jaw at the same size with or without the rami: they are cut, not fitted.
        EXPECT_EQ(g.scale, generated(fullSizeSmall(jaw)).geometry.scale);
    }
}

// The second jaw is a Geometry of its own inside the first one. Its positions are taken from it,
// but the values are asked of the outer geometry, which shows that both jaws end up in one image.
TEST(PhantomVariants, TheOppositeJawMeetsTheJawWithAllItsTeeth) {
    for (const Jaw jaw : {Jaw::Mandible, Jaw::Maxilla}) {
        SCOPED_TRACE(jawName(jaw));
        Parameters p = fullSizeSmall(jaw);
        p.oppositeJaw = true;
        const Volume v = generated(p);
        const Geometry& g = v.geometry;
        ASSERT_TRUE(g.opposite);
        const Geometry& o = *g.opposite;
        EXPECT_NE(o.jaw, g.jaw);
        EXPECT_EQ(o.toothDirection, -g.toothDirection);
        // Each jaw computes the height of its biting plane from its own crest and crown height;
        // equal values mean that the crown tips of both jaws touch.
        EXPECT_NEAR(o.occlusalZ(), g.occlusalZ(), 1e-9);  // the crowns meet
        EXPECT_NEAR(o.frontCentre.x, g.frontCentre.x, 1e-9);
        EXPECT_NEAR(o.frontCentre.y, g.frontCentre.y, 1e-9);
        ASSERT_EQ(o.teeth.size(), 14u);
        for (const Tooth& t : o.teeth) {
            EXPECT_TRUE(t.present) << t.number;
            // A tooth number starting with 1 or 2 must occur exactly when the opposite jaw is the
            // maxilla, so this one line covers both directions.
            EXPECT_EQ(t.number / 10 == 1 || t.number / 10 == 2, o.jaw == Jaw::Maxilla) << t.number;
            // Its crowns and its bone are in the image; this jaw's teeth are not changed.
            const Point3 crown = midpoint(t.crest, t.crownTip);
            EXPECT_EQ(g.noiseFreeHu(crown), g.hu.tooth) << t.number;
        }
        EXPECT_TRUE(isBone(g.noiseFreeHu(o.archPoint(0.0, 0.0, (o.boneBottomZ + o.boneTopZ) / 2)), g.hu));
        // The first molar is missing by default in the main jaw, while the opposite jaw has it.
        // Its crown space must stay air, which shows that the complete jaw does not fill the gap
        // of the other.
        const Tooth* missing = g.tooth(jaw == Jaw::Mandible ? 36 : 16);
        ASSERT_TRUE(missing);
        EXPECT_FALSE(missing->present);
        EXPECT_EQ(g.noiseFreeHu(midpoint(missing->crest, missing->crownTip)), g.hu.air);
        EXPECT_EQ(g.scale, generated(fullSizeSmall(jaw)).geometry.scale);
    }
}

// Probes the tissue around the crowns at one height: tongue, cheek and lip as soft tissue, the
// airway and the space outside the outline as air. The canine at the end shows that the face was
// laid around the teeth, not over them.
TEST(PhantomVariants, TheFaceFillsTheFieldAroundTheJawsWithSoftTissueAndAnAirway) {
    Parameters p = fullSizeSmall(Jaw::Mandible);
    p.face = true;
    const Volume v = generated(p);
    const Geometry& g = v.geometry;
    ASSERT_TRUE(g.face);
    const Face& f = *g.face;
    const double z = g.crestZ + 4.0;  // among the crowns
    const Point3 end = g.archPoint(g.halfLength, 0, z);
    EXPECT_EQ(g.noiseFreeHu({g.frontCentre.x, g.frontCentre.y, z}), g.hu.softTissue);             // the tongue
    // An offset of half the bone width plus 8 mm is 8 mm outside the buccal surface of the bone,
    // halfway back along one side of the arch.
    EXPECT_EQ(g.noiseFreeHu(g.archPoint(g.halfLength / 2, g.boneWidth / 2 + 8, z)), g.hu.softTissue);  // a cheek
    EXPECT_EQ(g.noiseFreeHu(g.archPoint(0, g.boneWidth / 2 + 8, z)), g.hu.softTissue);                 // the lip
    EXPECT_EQ(g.noiseFreeHu({f.airwayCentre.x, f.airwayCentre.y, z}), g.hu.air);
    EXPECT_GT(f.airwayCentre.y, end.y);  // behind the arch
    // One millimetre beyond the outline at its widest point, and in the next line beyond its
    // front, must already be air.
    EXPECT_EQ(g.noiseFreeHu({f.centre.x + f.halfWidth + 1, f.centre.y, z}), g.hu.air);
    EXPECT_EQ(g.noiseFreeHu({f.centre.x, f.centre.y - f.halfDepth - 1, z}), g.hu.air);
    // The teeth and the bone are still there.
    const Tooth* canine = g.tooth(33);
    ASSERT_TRUE(canine);
    EXPECT_EQ(g.noiseFreeHu(midpoint(canine->crest, canine->crownTip)), g.hu.tooth);
    EXPECT_EQ(g.noiseFreeHu(midpoint(canine->crest, canine->rootTip)), g.hu.tooth);
}

// A medical CT of the whole head: 220 x 220 voxels of 1 mm, slices from 100 mm below to 100 mm
// above the field's middle (the jaw is fitted there in z).
Parameters wholeHead(Jaw jaw) {
    Parameters p;
    p.jaw = jaw;
    // Both sides are 220 mm, enough for a head at adult size. Only two slices are made, so a field
    // 200 mm high costs very few voxels; the tests ask noiseFreeHu for the heights in between.
    p.columns = p.rows = 220;
    p.pixelSpacing = 1.0;
    p.sliceSpacing = 1.0;
    p.slicePositions = {-100.0, 100.0};
    // Must equal the number of slice positions, or the parameters are refused.
    p.slices = 2;
    p.head = true;
    return p;
}

// Walks through the head from front to back at the height of the teeth, then through the neck,
// then through the skull, probing on both sides of the borders. Positions come from the fields of
// Head, so the test checks that the drawn image agrees with the description.
TEST(PhantomVariants, TheWholeHeadHoldsTheJawsInItsFrontTheSpineBehindThePharynxAndTheSkullAbove) {
    for (const Jaw jaw : {Jaw::Mandible, Jaw::Maxilla}) {
        SCOPED_TRACE(jawName(jaw));
        const Volume v = generated(wholeHead(jaw));
        const Geometry& g = v.geometry;
        ASSERT_TRUE(g.head);
        const Head& h = *g.head;
        // The whole head brings both jaws and the rami, at their adult size.
        ASSERT_TRUE(g.opposite);
        EXPECT_EQ(g.rami.size(), 2u);
        EXPECT_EQ(g.scale, 1.0);
        // The neck starts under the lower jaw, which is the main jaw in one round of the loop and
        // the opposite jaw in the other.
        const Geometry& mandible = g.jaw == Jaw::Mandible ? g : *g.opposite;
        EXPECT_NEAR(h.neckTopZ, mandible.boneBottomZ, 1e-9);
        // The head's outline fits across the field; the jaws lie in its front part, the field's
        // centre behind the arch (in the pharynx, before the spine).
        const double first = v.origin.y, last = v.origin.y + (v.rows - 1) * v.pixelSpacing;
        EXPECT_GT(h.faceCentre.y - h.faceHalfDepth, first);
        EXPECT_LT(h.skullCentre.y + h.skullHalfDepth + h.scalpThickness, last);
        EXPECT_GT(h.faceCentre.x - h.faceHalfWidth, v.origin.x);
        const double fieldCentreY = (first + last) / 2;
        // The front of the arch must lie in the first 30 percent of the field, within 65.7 mm of
        // its front edge for this size.
        EXPECT_LT(g.frontCentre.y - g.frontRadius, first + 0.3 * (last - first));
        EXPECT_GT(fieldCentreY, g.archPoint(g.halfLength, 0, 0).y);
        EXPECT_LT(fieldCentreY, h.canalCentre.y);

        // Among the teeth: both jaws' teeth, the tongue and the lips, the airway behind the arch,
        // then the vertebra (body, canal, neural arch, processes), the nape and the air outside.
        const double zo = g.occlusalZ();
        // A height 4 mm from the biting plane on the main jaw's side, up for the maxilla and down
        // for the mandible, so it cuts through the main jaw's crowns.
        const double teeth = zo + (g.jaw == Jaw::Maxilla ? 4.0 : -4.0);
        const double x = g.frontCentre.x;
        const Tooth* incisor = g.tooth(g.jaw == Jaw::Maxilla ? 11 : 41);
        ASSERT_TRUE(incisor);
        EXPECT_EQ(g.noiseFreeHu({incisor->crest.x, incisor->crest.y, teeth}), g.hu.tooth);
        EXPECT_EQ(g.noiseFreeHu({x, g.frontCentre.y, teeth}), g.hu.softTissue);  // the tongue
        EXPECT_EQ(g.noiseFreeHu({x, h.faceCentre.y - h.faceHalfDepth + 2, teeth}), g.hu.softTissue);  // the lip
        EXPECT_EQ(g.noiseFreeHu({x, h.faceCentre.y - h.faceHalfDepth - 2, teeth}), g.hu.air);
        EXPECT_EQ(g.noiseFreeHu({h.airwayCentre.x, h.airwayCentre.y, teeth}), g.hu.air);
        EXPECT_GT(h.airwayCentre.y - h.airwayHalfDepth, g.archPoint(g.halfLength, 0, 0).y);
        // Compares the front of the vertebral body with the back of the airway, not their centres,
        // so the two must be separated by tissue rather than overlap.
        EXPECT_GT(h.bodyCentre.y - h.bodyHalfDepth, h.airwayCentre.y + h.airwayHalfDepth);  // the spine behind the airway
        EXPECT_EQ(g.noiseFreeHu({x, h.bodyCentre.y, teeth}), g.hu.cancellous);
        EXPECT_EQ(g.noiseFreeHu({x, h.bodyCentre.y - h.bodyHalfDepth + 0.5, teeth}), g.hu.cortical);
        EXPECT_EQ(g.noiseFreeHu({x, h.bodyCentre.y - h.bodyHalfDepth - 1.0, teeth}), g.hu.softTissue);
        EXPECT_EQ(g.noiseFreeHu({x, h.canalCentre.y, teeth}), g.hu.softTissue);  // the spinal canal
        // Half the arch's thickness beyond the side of the canal is the middle of the bony ring,
        // which surrounds the soft canal checked just before.
        EXPECT_EQ(g.noiseFreeHu({x + h.canalHalfWidth + h.archThickness / 2, h.canalCentre.y, teeth}), g.hu.cortical);
        // This pair of probes, 1 mm inside and 1 mm outside the reach of the transverse process,
        // fixes its end to within 2 mm. The spinous process below is checked in the same way.
        EXPECT_EQ(g.noiseFreeHu({x + h.transverseReach - 1, (h.transverseFront + h.transverseBack) / 2, teeth}), g.hu.cortical);
        EXPECT_EQ(g.noiseFreeHu({x + h.transverseReach + 1, (h.transverseFront + h.transverseBack) / 2, teeth}), g.hu.softTissue);
        EXPECT_EQ(g.noiseFreeHu({x, h.spinousBack - 1, teeth}), g.hu.cortical);
        EXPECT_EQ(g.noiseFreeHu({x, h.spinousBack + 1, teeth}), g.hu.softTissue);
        EXPECT_EQ(g.noiseFreeHu({x, h.faceCentre.y + h.faceHalfDepth + 2, teeth}), g.hu.air);
        // The spine ends under the skull's base; the airway at the nasopharynx's roof.
        EXPECT_EQ(g.noiseFreeHu({x, h.bodyCentre.y, h.spineTopZ + 1}), g.hu.softTissue);
        EXPECT_EQ(g.noiseFreeHu({x, h.airwayCentre.y, h.airwayTopZ + 1}), g.hu.softTissue);

        // The neck below the mandible: the spine and the airway go on, the throat's front lies
        // behind the chin.
        const double neck = h.neckTopZ - 10.0;
        EXPECT_EQ(g.noiseFreeHu({x, h.bodyCentre.y, neck}), g.hu.cancellous);
        EXPECT_EQ(g.noiseFreeHu({x, h.airwayCentre.y, neck}), g.hu.air);
        // The point below the front of the arch is air at neck height, while 2 mm behind the
        // neck's own front there is tissue: the neck is set back from the chin.
        EXPECT_EQ(g.noiseFreeHu({x, g.frontCentre.y - g.frontRadius, neck}), g.hu.air);
        EXPECT_EQ(g.noiseFreeHu({x, h.neckCentre.y - h.neckHalfDepth + 2, neck}), g.hu.softTissue);

        // The skull: a shell of two tables around diploe, the brain inside, the scalp outside; its
        // front stops at the forehead's base, its back goes lower.
        const double vault = h.skullCentre.z - 20.0;
        // Solves the ellipse of the skull's outline for its front at this height. With a half
        // depth of 90 and a half height of 80 mm, 20 mm off the centre gives 90 * sqrt(1 -
        // 0.0625), about 87.1 mm in front of the centre.
        const double front = h.skullCentre.y - h.skullHalfDepth * std::sqrt(1.0 - std::pow(20.0 / h.skullHalfHeight, 2));
        EXPECT_EQ(g.noiseFreeHu({x, front + 0.5, vault}), g.hu.cortical);
        // Half the skull's thickness in is the middle of the shell, the diploe between the two
        // cortical tables. The next line is 1 mm past the inner table.
        EXPECT_EQ(g.noiseFreeHu({x, front + h.skullThickness / 2, vault}), g.hu.cancellous);
        EXPECT_EQ(g.noiseFreeHu({x, front + h.skullThickness + 1, vault}), g.hu.softTissue);  // the brain
        EXPECT_EQ(g.noiseFreeHu({x, front - h.scalpThickness / 2, vault}), g.hu.softTissue);
        EXPECT_EQ(g.noiseFreeHu({x, front - h.scalpThickness - 1, vault}), g.hu.air);
        EXPECT_GT(h.baseFrontZ, h.baseBackZ);
        // Goes 8 mm below the point where the front of the skull ends. The outline is computed
        // there as if the shell went on, and the probe just inside it must find no bone.
        const double belowFront = h.baseFrontZ - 8.0;
        const double frontThere = h.skullCentre.y - h.skullHalfDepth * std::sqrt(1.0 - std::pow((belowFront - h.skullCentre.z) / h.skullHalfHeight, 2));
        EXPECT_FALSE(isBone(g.noiseFreeHu({x, frontThere + 1.0, belowFront}), g.hu));

        // The series holds those values in the slice among the teeth (the jaw keeps its place when
        // the slices between the first and the last change).
        Parameters withTeeth = wholeHead(jaw);
        // The middle slice lies exactly at the probed height, so the nearest slice is the right
        // one. The first and last positions stay the same because the jaw is placed from them.
        withTeeth.slicePositions = {-100.0, teeth, 100.0};
        withTeeth.slices = 3;
        const Volume slice = generated(withTeeth);
        EXPECT_NEAR(slice.geometry.frontCentre.y, g.frontCentre.y, 1e-9);
        for (const Point3& at : {Point3{x, h.bodyCentre.y, teeth}, Point3{x, h.airwayCentre.y, teeth}, Point3{incisor->crest.x, incisor->crest.y, teeth},
                                 Point3{x, h.canalCentre.y, teeth}})
            EXPECT_EQ(slice.sample(at), std::optional<float>(g.noiseFreeHu(at))) << at.y;
    }
}

// Compares a jaw with two mixed teeth to the same jaw without them. The neighbours 32 and 43 serve
// as a control: they must keep their size and density.
TEST(PhantomVariants, MixedTeethAreSmallerAndLessDense) {
    Parameters p = fullSizeSmall(Jaw::Mandible);
    const Volume plain = generated(p);
    p.mixedTeeth = {31, 44};
    const Volume v = generated(p);
    const Geometry& g = v.geometry;
    for (const int number : {31, 44, 32, 43}) {
        SCOPED_TRACE(number);
        const Tooth* t = g.tooth(number);
        const Tooth* before = plain.geometry.tooth(number);
        ASSERT_TRUE(t && before);
        const bool mixed = number == 31 || number == 44;
        EXPECT_EQ(t->mixed, mixed);
        EXPECT_EQ(t->hu, mixed ? g.hu.primaryTooth : g.hu.tooth);
        EXPECT_DOUBLE_EQ(t->mesioDistal, before->mesioDistal * (mixed ? 0.75 : 1.0));
        EXPECT_DOUBLE_EQ(t->buccoLingual, before->buccoLingual * (mixed ? 0.75 : 1.0));
        EXPECT_DOUBLE_EQ(t->arcPosition, before->arcPosition);
        EXPECT_EQ(g.noiseFreeHu(midpoint(t->crest, t->crownTip)), t->hu);
        // At the crown's edge: the smaller tooth ends before the usual one does.
        const Point3 edge = g.archPoint(t->arcPosition, before->buccoLingual / 2 * 0.9, (t->crest.z + t->crownTip.z) / 2);
        EXPECT_EQ(g.noiseFreeHu(edge) == t->hu, !mixed);
    }
    // The primary tooth lies strictly between cortical bone and permanent tooth, so its value can
    // be told from both.
    EXPECT_LT(g.hu.primaryTooth, g.hu.tooth);
    EXPECT_GT(g.hu.primaryTooth, g.hu.cortical);
}

TEST(PhantomVariants, ThePatientOriginLiesWhereAsked) {
    const Parameters base = fullSizeSmall(Jaw::Mandible);  // 96 x 96 voxels of 0.8 mm
    const Volume centred = generated(base);
    // 96 voxels have 95 gaps between their centres, so the last centre is 76 mm from the first. An
    // origin at the field's centre puts the first voxel at -38 mm.
    const double last = 95 * 0.8;
    struct Case {
        const char* name;
        Origin origin;
        // The shift moves the origin within the field, so the voxels' coordinates move the other
        // way: an origin 5 mm further right, at shift -5, changes the first x from -38 to -33.
        double shiftX, shiftY;
        double firstX, firstY;  // the patient position of the first voxel
    } cases[] = {
        {"at the field's centre", Origin::FieldCentre, 0, 0, -last / 2, -last / 2},
        {"at the first voxel", Origin::Corner, 0, 0, 0, 0},
        {"outside, beyond the last voxel", Origin::Outside, 0, 0, -last - 20, -last - 20},
        {"5 mm right of and 3 mm in front of the field's centre", Origin::FieldCentre, -5, -3, -last / 2 + 5, -last / 2 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parameters p = base;
        p.origin = c.origin;
        p.originShiftX = c.shiftX;
        p.originShiftY = c.shiftY;
        const Volume v = generated(p);
        EXPECT_NEAR(v.origin.x, c.firstX, 1e-6);
        EXPECT_NEAR(v.origin.y, c.firstY, 1e-6);
        EXPECT_EQ(v.origin.z, v.sliceZ.front());
        // The jaw keeps its place in the field.
        EXPECT_NEAR(v.geometry.frontCentre.x - v.origin.x, centred.geometry.frontCentre.x - centred.origin.x, 1e-6);
        EXPECT_NEAR(v.geometry.frontCentre.y - v.origin.y, centred.geometry.frontCentre.y - centred.origin.y, 1e-6);
        // Every case but the first differs from the reference in origin or shift and must get
        // another study UID. The first case has the same parameters, so it is left out.
        if (c.origin != Origin::FieldCentre || c.shiftX != 0) { EXPECT_NE(v.studyUid, centred.studyUid); }
    }
}

// Writes the JSON without and with the added anatomy. The keys must be absent in the plain case,
// so readers can take the presence of a key as a sign that the anatomy is there.
TEST(PhantomVariants, TheGeometryFileDescribesTheAddedAnatomyOnlyWhenThereIsSome) {
    TempFolder folder;
    const QStringList added{"rami", "oppositeJaw", "face", "head", "patientOrigin"};
    Parameters p = fullSizeSmall(Jaw::Mandible);
    p.slices = 8;  // the field is not needed whole here
    ASSERT_TRUE(writeGeometryJson(generated(p), folder.path("plain.json")));
    const QJsonObject plain = readJson(folder.path("plain.json"));
    for (const QString& key : added) EXPECT_FALSE(plain.contains(key)) << key.toStdString();
    EXPECT_FALSE(plain["teeth"].toObject().contains("mixed"));

    // Switches on all variants together, which also shows that they can be combined in one volume.
    p.rami = p.oppositeJaw = p.face = p.head = true;
    p.mixedTeeth = {32, 41};
    p.origin = Origin::Corner;
    const Volume v = generated(p);
    ASSERT_TRUE(writeGeometryJson(v, folder.path("variants.json")));
    const QJsonObject json = readJson(folder.path("variants.json"));
    for (const QString& key : added) EXPECT_TRUE(json.contains(key)) << key.toStdString();
    EXPECT_EQ(json["patientOrigin"].toString(), "corner");
    const QJsonArray rami = json["rami"].toArray();
    ASSERT_EQ(rami.size(), 2);
    // The rami are listed right first; the two lines below rely on that order when they compare
    // the second entry with rami[1].
    EXPECT_EQ(rami[0].toObject()["side"].toString(), "right");
    EXPECT_NEAR(rami[1].toObject()["crestZ"].toDouble(), v.geometry.crestZ, 1e-6);
    EXPECT_NEAR(rami[1].toObject()["thickness"].toDouble(), v.geometry.rami[1].thickness, 1e-6);
    EXPECT_EQ(json["oppositeJaw"].toObject()["jaw"].toString(), "maxilla");
    EXPECT_NEAR(json["oppositeJaw"].toObject()["occlusalZ"].toDouble(), v.geometry.occlusalZ(), 1e-6);
    EXPECT_EQ(json["oppositeJaw"].toObject()["toothCrests"].toArray().size(), 14);
    EXPECT_NEAR(json["face"].toObject()["halfWidth"].toDouble(), v.geometry.face->halfWidth, 1e-6);
    const QJsonObject head = json["head"].toObject();
    EXPECT_NEAR(head["spine"].toObject()["bodyCentre"].toArray()[1].toDouble(), v.geometry.head->bodyCentre.y, 1e-6);
    EXPECT_NEAR(head["airway"].toObject()["halfWidth"].toDouble(), v.geometry.head->airwayHalfWidth, 1e-6);
    EXPECT_NEAR(head["skull"].toObject()["baseFrontZ"].toDouble(), v.geometry.head->baseFrontZ, 1e-6);
    EXPECT_NEAR(head["neck"].toObject()["topZ"].toDouble(), v.geometry.head->neckTopZ, 1e-6);
    EXPECT_NEAR(head["face"].toObject()["halfDepth"].toDouble(), v.geometry.head->faceHalfDepth, 1e-6);
    EXPECT_EQ(json["teeth"].toObject()["mixed"].toArray(), (QJsonArray{41, 32}));  // in the order of the list
    for (const QJsonValue& t : json["teeth"].toObject()["list"].toArray()) {
        const int number = t.toObject()["number"].toInt();
        EXPECT_EQ(t.toObject()["mixed"].toBool(), number == 32 || number == 41) << number;
    }
    // An unshifted origin is written as a word such as "corner", a shifted one as an array of the
    // two offsets, here [4, 0].
    p.origin = Origin::FieldCentre;
    p.originShiftX = 4;
    ASSERT_TRUE(writeGeometryJson(generated(p), folder.path("shift.json")));
    EXPECT_EQ(readJson(folder.path("shift.json"))["patientOrigin"].toArray(), (QJsonArray{4, 0}));
}

// Compares attributes and voxels of the files with the Volume they came from, for three slice
// layouts. Rows and columns differ in number, so swapping them would show; noise makes the voxels
// differ, so a shifted or mirrored slice would show as well.
TEST(PhantomSeries, ReadsBackWithTheRequestedGeometryForEvenAndUnevenSlices) {
    const SliceLayout layouts[] = {
        {"even", [](Parameters&) {}},
        {"jittered", [](Parameters& p) { p.sliceJitter = 0.3; }},
        {"explicit with a gap and a repeat",
         [](Parameters& p) {
             // Holds a gap (2 to 4, where 3 is missing) and a repeated position (5 twice). Both
             // are accepted: positions must not decrease, but they may be equal.
             p.slicePositions = {-5, -4, -3, -2, -1, 0, 1, 2, 4, 5, 5, 6};
             p.slices = 12;
         }},
    };
    for (const SliceLayout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        Parameters p;
        p.columns = 48;
        p.rows = 64;
        p.slices = 20;
        p.pixelSpacing = 0.5;
        p.sliceSpacing = 1.0;
        p.noiseSigma = 15;
        p.seed = 3;
        p.patientName = "DOE^JANE";
        p.patientId = "P-17";
        // Has to come after the common settings, because the explicit layout replaces the slice
        // count of 20 by 12.
        layout.apply(p);
        const Volume v = generated(p);
        TempFolder folder;
        writeTo(v, folder.path());
        const std::vector<Slice> series = loadSeries(folder.path());
        ASSERT_EQ(series.size(), static_cast<size_t>(p.slices));
        ASSERT_EQ(v.sliceZ.size(), static_cast<size_t>(p.slices));

        std::set<std::string> instances;
        for (int k = 0; k < p.slices; ++k) {
            const Slice& s = series[k];
            SCOPED_TRACE(s.fileName);
            EXPECT_EQ(s.modality, "CT");
            EXPECT_EQ(s.sopClass, UID_CTImageStorage);
            // Study and series UID are shared by the slices, while each slice has its own instance
            // UID. The set collected here must end up with as many entries as there are slices, or
            // two of them were the same.
            EXPECT_EQ(s.studyUid, series[0].studyUid);
            EXPECT_EQ(s.seriesUid, series[0].seriesUid);
            EXPECT_NE(s.studyUid, s.seriesUid);
            EXPECT_EQ(s.sopInstance, v.instanceUid(k));
            instances.insert(s.sopInstance);
            EXPECT_EQ(s.patientName, "DOE^JANE");
            EXPECT_EQ(s.patientId, "P-17");
            EXPECT_EQ(s.rows, 64);
            EXPECT_EQ(s.columns, 48);
            EXPECT_EQ(s.bitsAllocated, 16);
            EXPECT_DOUBLE_EQ(s.pixelSpacing[0], 0.5);
            EXPECT_DOUBLE_EQ(s.pixelSpacing[1], 0.5);
            const double orientation[6] = {1, 0, 0, 0, 1, 0};
            for (int i = 0; i < 6; ++i) EXPECT_EQ(s.orientation[i], orientation[i]);
            // The first voxel centre is (48 - 1) / 2 = 23.5 spacings from the field's centre,
            // -11.75 mm in x; with 64 rows it is 31.5 spacings, -15.75 mm in y.
            EXPECT_NEAR(s.position[0], -23.5 * 0.5, 1e-9);
            EXPECT_NEAR(s.position[1], -31.5 * 0.5, 1e-9);
            EXPECT_NEAR(s.position[2], v.sliceZ[k], 1e-6);
            EXPECT_NEAR(s.location, v.sliceZ[k], 1e-6);
            if (!p.slicePositions.empty()) {
                // Positions given by the caller are kept exactly in the volume; those read from
                // the files are compared with a tolerance, since they are stored as decimal text.
                EXPECT_EQ(v.sliceZ[k], p.slicePositions[k]);
            }
            EXPECT_DOUBLE_EQ(s.thickness, 1.0);
            EXPECT_EQ(s.instance, k + 1);
            // Every voxel of the files, rescaled, equals the in-memory volume.
            int mismatches = 0;
            for (int y = 0; y < s.rows; ++y)
                for (int x = 0; x < s.columns; ++x) mismatches += s.hu(x, y) != v.at(x, y, k);
            // Counting first gives one failure message per slice instead of one per voxel.
            EXPECT_EQ(mismatches, 0);
        }
        EXPECT_EQ(instances.size(), static_cast<size_t>(p.slices));

        const QJsonObject volume = readJson(folder.path("phantom.json"))["volume"].toObject();
        EXPECT_EQ(volume["size"].toArray(), (QJsonArray{48, 64, p.slices}));
        const QJsonArray positions = volume["slicePositions"].toArray();
        ASSERT_EQ(positions.size(), p.slices);
        for (int k = 0; k < p.slices; ++k) EXPECT_NEAR(positions[k].toDouble(), series[k].position[2], 1e-6);

        if (p.sliceJitter > 0) {
            // Inner slices move by at most the jitter, the ends stay, and the spacing varies.
            double smallest = 1e9, largest = 0;
            for (int k = 0; k < p.slices; ++k) {
                // The slice's place without jitter, centred on zero: 20 slices at 1 mm run from
                // -9.5 to 9.5.
                const double even = (k - (p.slices - 1) / 2.0) * p.sliceSpacing;
                EXPECT_LE(std::abs(v.sliceZ[k] - even), p.sliceJitter * p.sliceSpacing + 1e-6);
                if (k == 0 || k == p.slices - 1) {
                    EXPECT_NEAR(v.sliceZ[k], even, 1e-6);
                }
                if (k > 0) {
                    smallest = std::min(smallest, v.sliceZ[k] - v.sliceZ[k - 1]);
                    largest = std::max(largest, v.sliceZ[k] - v.sliceZ[k - 1]);
                }
            }
            // With a jitter of 0.3 two neighbours can approach each other by at most 0.6 of a
            // spacing, so the slices keep their order. The next line makes sure that the jitter
            // had an effect at all.
            EXPECT_GT(smallest, 0.0);
            EXPECT_GT(largest - smallest, 0.1);
        }
    }
}

// Writes ten slices, then six into the same folder. CT0007 to CT0010 must go, since they would
// otherwise mix two series, while CT1.dcm stays because its number does not have four digits.
TEST(PhantomSeries, RewritingAFolderRemovesOnlyStaleSlicesOfTheSameNaming) {
    TempFolder folder;
    Parameters p;
    p.columns = p.rows = 16;
    p.slices = 10;
    writeTo(generated(p), folder.path());
    std::ofstream(folder.path("notes.txt")) << "keep";
    std::ofstream(folder.path("CT1.dcm")) << "keep";
    p.slices = 6;
    writeTo(generated(p), folder.path());
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"CT0001.dcm", "CT0002.dcm", "CT0003.dcm", "CT0004.dcm", "CT0005.dcm",
                                            "CT0006.dcm", "CT1.dcm", "notes.txt", "phantom.json"}));
}

// Equal parameters must give equal bytes, identifiers included. The second half changes only the
// seed and then removes the noise, to separate what the seed controls from what it does not.
TEST(PhantomDeterminism, SameParametersGiveIdenticalFilesAndOtherSeedsOtherNoise) {
    Parameters p;
    p.columns = 40;
    p.rows = 36;
    p.slices = 16;
    p.pixelSpacing = 1.2;
    p.sliceSpacing = 1.5;
    p.noiseSigma = 25;
    p.seed = 7;
    p.sliceJitter = 0.2;
    TempFolder first, second;
    writeTo(generated(p), first.path());
    writeTo(generated(p), second.path());
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(first.path())) {
        const std::string name = entry.path().filename().string();
        // A file missing from the second folder reads as an empty string and so fails the
        // comparison.
        EXPECT_EQ(readFile(entry.path().string()), readFile(second.path(name))) << name;
        ++files;
    }
    // Sixteen slices and phantom.json.
    EXPECT_EQ(files, 17u);

    // Another seed: other noise and other identifiers on the same anatomy.
    const Volume a = generated(p);
    Parameters other = p;
    other.seed = 8;
    other.sliceJitter = 0;
    // Jitter is switched off for both volumes so that their slices lie at the same positions; only
    // then does a voxel-by-voxel comparison measure the noise alone.
    p.sliceJitter = 0;
    const Volume b = generated(other), withoutJitter = generated(p);
    EXPECT_NE(a.studyUid, b.studyUid);
    EXPECT_NE(a.instanceUid(0), b.instanceUid(0));
    size_t differing = 0;
    for (size_t i = 0; i < b.hu.size(); ++i) differing += b.hu[i] != withoutJitter.hu[i];
    // Not all voxels need to differ, since two draws can give the same value. Of the 40 x 36 x 16
    // = 23040 voxels more than 20736 must.
    EXPECT_GT(differing, b.hu.size() * 9 / 10);

    // The noise is Gaussian with the requested sigma around the noise-free values.
    p.noiseSigma = 0;
    const Volume clean = generated(p);
    double sum = 0, squares = 0;
    for (size_t i = 0; i < clean.hu.size(); ++i) {
        const double d = withoutJitter.hu[i] - clean.hu[i];
        sum += d;
        squares += d * d;
    }
    const double n = static_cast<double>(clean.hu.size());
    // The mean of 23040 draws with sigma 25 scatters by about 25 / 152 = 0.16, so 0.5 is about
    // three times that. The seed is fixed, so the result does not vary between runs.
    EXPECT_NEAR(sum / n, 0.0, 0.5);
    // The standard deviation is computed as the root of the mean square less the squared mean.
    EXPECT_NEAR(std::sqrt(squares / n - (sum / n) * (sum / n)), 25.0, 1.0);
}

// Reads a file with a separate program as a cross-check on the attributes and the encoding, and is
// skipped where that program is not installed.
TEST(PhantomSeries, DcmdumpReadsAWrittenFile) {
    const char* dcmdump = "/usr/bin/dcmdump";
    if (!fs::exists(dcmdump)) GTEST_SKIP() << "dcmdump is not installed";
    Parameters p;
    p.columns = p.rows = 24;
    p.slices = 4;
    TempFolder folder;
    writeTo(generated(p), folder.path());
    const std::string output = folder.path("dump.txt");
    // Standard error is joined to the output so that the warnings of dcmdump land in the same file
    // and can be searched for below.
    const std::string command =
        std::string(dcmdump) + " '" + folder.path("CT0002.dcm") + "' > '" + output + "' 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code. WEXITSTATUS means something only if
    // the program ended normally, so that is asserted first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(output);
    const std::string dump = readFile(output);
    EXPECT_NE(dump.find("=CTImageStorage"), std::string::npos) << dump;
    EXPECT_NE(dump.find("(0008,0060) CS [CT]"), std::string::npos) << dump;
    // The second file must carry instance number 2: the number in the name and the one in the file
    // agree.
    EXPECT_NE(dump.find("(0020,0013) IS [2]"), std::string::npos) << dump;
    // No warning or error lines ("W: ...", "E: ...").
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);)
        EXPECT_FALSE(line.rfind("W: ", 0) == 0 || line.rfind("E: ", 0) == 0) << line;
}

TEST(PhantomParameters, UnusableParametersAreRefusedWithTheFault) {
    const struct {
        const char* fragment;
        // Changes a valid default set into one that must be refused. Other defaults can matter:
        // tooth 46 is refused as mixed because it is missing by default.
        std::function<void(Parameters&)> spoil;
    } cases[] = {
        {"columns must be between", [](Parameters& p) { p.columns = 4; }},
        {"rows must be between", [](Parameters& p) { p.rows = 5000; }},
        {"slices must be between", [](Parameters& p) { p.slices = 1; }},
        {"too large", [](Parameters& p) { p.columns = p.rows = p.slices = 4096; }},
        {"pixel spacing", [](Parameters& p) { p.pixelSpacing = 0; }},
        {"pixel spacing", [](Parameters& p) { p.pixelSpacing = std::nan(""); }},
        {"slice spacing", [](Parameters& p) { p.sliceSpacing = -1; }},
        {"slice jitter", [](Parameters& p) { p.sliceJitter = 0.5; }},
        {"cannot be combined", [](Parameters& p) { p.sliceJitter = 0.1; p.slicePositions.assign(p.slices, 0); }},
        {"slice positions for", [](Parameters& p) { p.slicePositions = {0, 1, 2}; }},
        {"must not decrease", [](Parameters& p) { p.slices = 3; p.slicePositions = {0, 2, 1}; }},
        {"span a distance", [](Parameters& p) { p.slices = 3; p.slicePositions = {1, 1, 1}; }},
        {"not a usable number", [](Parameters& p) { p.slices = 2; p.slicePositions = {0, INFINITY}; }},
        {"noise sigma", [](Parameters& p) { p.noiseSigma = -1; }},
        {"tooth 16 is not a modelled tooth of the mandible", [](Parameters& p) { p.missingTeeth = std::vector<int>{16}; }},
        {"tooth 38 is not", [](Parameters& p) { p.missingTeeth = std::vector<int>{36, 38}; }},
        {"tooth 36 is not a modelled tooth of the maxilla", [](Parameters& p) { p.jaw = Jaw::Maxilla; p.missingTeeth = std::vector<int>{36}; }},
        {"tooth 37 is not a modelled tooth of the maxilla", [](Parameters& p) { p.jaw = Jaw::Maxilla; p.mixedTeeth = {37}; }},
        {"tooth 46 cannot be both missing and mixed", [](Parameters& p) { p.mixedTeeth = {41, 46}; }},
        {"the origin's shift applies to an origin at the field's centre only",
         [](Parameters& p) { p.origin = Origin::Corner; p.originShiftY = 2; }},
        {"the origin's shift must be at most", [](Parameters& p) { p.originShiftX = NAN; }},
        {"patient name", [](Parameters& p) { p.patientName = "A\\B"; }},
        {"patient name", [](Parameters& p) { p.patientName = std::string(65, 'A'); }},
        {"patient ID", [](Parameters& p) { p.patientId = ""; }},
        {"patient ID", [](Parameters& p) { p.patientId = "line\nbreak"; }},
    };
    // The default set has to be valid, or a case below could be refused for a reason other than
    // the one it sets up.
    EXPECT_EQ(validate(Parameters{}), "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fragment);
        Parameters p;
        c.spoil(p);
        const std::string message = validate(p);
        EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
        std::string error;
        EXPECT_FALSE(generate(p, &error).has_value());
        // generate must refuse with the same text that validate gives, so callers may check early
        // or let generate do it.
        EXPECT_EQ(error, message);
    }
}

// Parses several lines into the same CommandLine on purpose: later checks expect rami, opposite
// and face to be off again, so each call must start from the defaults.
TEST(PhantomCommandLine, ParsesEveryOption) {
    CommandLine c;
    std::string error;
    ASSERT_TRUE(parseCommandLine({"--out", "dir", "--jaw", "maxilla", "--size", "64x48x30", "--spacing", "0.5",
                                  "--uneven", "--noise=20", "--seed", "9", "--missing", "11,27", "--patient-name",
                                  "DOE^JANE", "--patient-id", "X1"},
                                 c, error))
        << error;
    const Parameters& p = c.parameters;
    EXPECT_EQ(c.outputFolder, "dir");
    EXPECT_FALSE(c.help);
    EXPECT_EQ(p.jaw, Jaw::Maxilla);
    EXPECT_EQ(p.columns, 64);
    EXPECT_EQ(p.rows, 48);
    EXPECT_EQ(p.slices, 30);
    EXPECT_EQ(p.pixelSpacing, 0.5);
    EXPECT_EQ(p.sliceSpacing, 0.5);  // follows the pixel spacing unless given
    // --uneven takes no value and stands for a jitter of a quarter of the slice spacing.
    EXPECT_EQ(p.sliceJitter, 0.25);
    EXPECT_EQ(p.noiseSigma, 20);
    EXPECT_EQ(p.seed, 9u);
    EXPECT_EQ(p.missingTeeth, (std::vector<int>{11, 27}));
    EXPECT_EQ(p.patientName, "DOE^JANE");
    EXPECT_EQ(p.patientId, "X1");

    ASSERT_TRUE(parseCommandLine({"--out", "d", "--slice-positions", "0,1,2,4,5", "--slice-spacing", "1",
                                  "--missing", "none"},
                                 c, error))
        << error;
    // Without --size the number of slices follows from the list of positions.
    EXPECT_EQ(c.parameters.slices, 5);
    EXPECT_EQ(c.parameters.slicePositions, (std::vector<double>{0, 1, 2, 4, 5}));
    EXPECT_EQ(c.parameters.sliceSpacing, 1.0);
    // "none" means an empty list, a full set of teeth, as opposed to leaving the option out, which
    // keeps the default gaps.
    EXPECT_EQ(c.parameters.missingTeeth, std::vector<int>{});

    // The variants: flags, teeth of a mixed dentition, the patient origin.
    ASSERT_TRUE(parseCommandLine({"--out", "d", "--rami", "--opposite", "--face", "--mixed", "31,42", "--origin", "corner"}, c, error))
        << error;
    EXPECT_TRUE(c.parameters.rami);
    EXPECT_TRUE(c.parameters.oppositeJaw);
    EXPECT_TRUE(c.parameters.face);
    EXPECT_FALSE(c.parameters.head);
    EXPECT_EQ(c.parameters.mixedTeeth, (std::vector<int>{31, 42}));
    EXPECT_EQ(c.parameters.origin, Origin::Corner);
    ASSERT_TRUE(parseCommandLine({"--out", "d", "--origin", "outside", "--mixed", "none"}, c, error)) << error;
    EXPECT_FALSE(c.parameters.rami || c.parameters.oppositeJaw || c.parameters.face || c.parameters.head);
    EXPECT_EQ(c.parameters.origin, Origin::Outside);
    ASSERT_TRUE(parseCommandLine({"--out", "d", "--head", "--origin", "corner"}, c, error)) << error;
    EXPECT_TRUE(c.parameters.head);
    EXPECT_FALSE(c.parameters.rami || c.parameters.oppositeJaw || c.parameters.face);
    EXPECT_TRUE(c.parameters.mixedTeeth.empty());
    ASSERT_TRUE(parseCommandLine({"--out", "d", "--origin=-4.5,12"}, c, error)) << error;
    // Two numbers after --origin are a shift from the field's centre, so the origin's kind stays
    // FieldCentre. The = form also takes a value that begins with a minus sign.
    EXPECT_EQ(c.parameters.origin, Origin::FieldCentre);
    EXPECT_EQ(c.parameters.originShiftX, -4.5);
    EXPECT_EQ(c.parameters.originShiftY, 12.0);
    ASSERT_TRUE(parseCommandLine({"--out", "d", "--origin", "centre"}, c, error)) << error;
    EXPECT_EQ(c.parameters.origin, Origin::FieldCentre);
    EXPECT_EQ(c.parameters.originShiftX, 0.0);

    // --help is accepted without --out, which is otherwise required.
    ASSERT_TRUE(parseCommandLine({"--help"}, c, error));
    EXPECT_TRUE(c.help);
}

// Covers faults of the syntax, such as an unknown option or a missing value, and well-formed
// values that fail the parameter checks, such as a slice count of 0. Only a fragment of each
// message is compared, so its other wording may change.
TEST(PhantomCommandLine, RejectsBadInputWithAMessage) {
    const struct {
        std::vector<std::string> arguments;
        const char* fragment;
    } cases[] = {
        {{}, "--out DIR is required"},
        {{"--jaw", "mandible"}, "--out DIR is required"},
        {{"--out"}, "--out needs a value"},
        {{"--out", "d", "--size", "64x64"}, "COLUMNSxROWSxSLICES"},
        {{"--out", "d", "--size", "64x64x0"}, "slices must be between"},
        {{"--out", "d", "--size", "64x-64x10"}, "rows must be between"},
        {{"--out", "d", "--jaw", "skull"}, "mandible or maxilla"},
        {{"--out", "d", "--spacing", "abc"}, "bad value 'abc' for --spacing"},
        {{"--out", "d", "--spacing", "0.3mm"}, "bad value '0.3mm' for --spacing"},
        {{"--out", "d", "--spacing", "inf"}, "bad value 'inf'"},
        {{"--out", "d", "--noise", "-5"}, "noise sigma"},
        {{"--out", "d", "--seed", "-1"}, "bad value '-1' for --seed"},
        {{"--out", "d", "--missing", "36,x"}, "tooth numbers"},
        {{"--out", "d", "--missing", "16"}, "tooth 16 is not a modelled tooth of the mandible"},
        {{"--out", "d", "--colour", "red"}, "unknown option '--colour'"},
        {{"--out", "d", "extra"}, "unknown option 'extra'"},
        {{"--out", "d", "--uneven=yes"}, "--uneven takes no value"},
        {{"--out", "d", "--uneven", "--slice-positions", "0,1,2"}, "cannot be combined"},
        {{"--out", "d", "--size", "8x8x3", "--slice-positions", "0,1"}, "lists 2 positions but --size asks for 3"},
        {{"--out", "d", "--slice-positions", "0,2,1"}, "must not decrease"},
        {{"--out", "d", "--rami=yes"}, "--rami takes no value"},
        {{"--out", "d", "--face=1"}, "--face takes no value"},
        {{"--out", "d", "--opposite=no"}, "--opposite takes no value"},
        {{"--out", "d", "--head=skull"}, "--head takes no value"},
        {{"--out", "d", "--mixed", "31,y"}, "tooth numbers"},
        {{"--out", "d", "--mixed", "46"}, "tooth 46 cannot be both missing and mixed"},
        {{"--out", "d", "--origin", "nowhere"}, "expected centre, corner, outside or DX,DY in mm"},
        {{"--out", "d", "--origin", "1,2,3"}, "expected centre, corner, outside or DX,DY in mm"},
        {{"--out", "d", "--origin", "1,x"}, "expected centre, corner, outside or DX,DY in mm"},
        {{"--out", "d", "--origin"}, "--origin needs a value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fragment);
        CommandLine parsed;
        std::string error;
        EXPECT_FALSE(parseCommandLine(c.arguments, parsed, error));
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    }
}

TEST(PhantomProgram, WritesTheSeriesAndExitsNonZeroOnBadArguments) {
    TempFolder folder;
    const std::string program = MX_PHANTOM_PROGRAM;
    // Runs the program and returns its exit code. Each run overwrites out.txt and err.txt, so
    // their text belongs to the latest run and has to be read before the next one.
    auto run = [&](const std::string& arguments) {
        const std::string command = "'" + program + "' " + arguments + " > '" + folder.path("out.txt") + "' 2> '" +
                                    folder.path("err.txt") + "'";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status));
        return WEXITSTATUS(status);
    };
    EXPECT_EQ(run("--out '" + folder.path("series") + "' --size 32x24x6 --spacing 1.5 --uneven --noise 10"), 0)
        << readFile(folder.path("err.txt"));
    for (int k = 1; k <= 6; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "CT%04d.dcm", k);
        EXPECT_TRUE(fs::exists(fs::path(folder.path("series")) / name)) << name;
    }
    EXPECT_EQ(readJson(folder.path("series/phantom.json"))["volume"].toObject()["size"].toArray(),
              (QJsonArray{32, 24, 6}));

    // Exit status 2 stands for bad arguments, 1 for a failed write. The folder must not exist
    // afterwards, so the arguments are checked before anything is created.
    EXPECT_EQ(run("--out '" + folder.path("bad") + "' --size 32x24"), 2);
    EXPECT_NE(readFile(folder.path("err.txt")).find("mx_phantom: bad value '32x24' for --size"), std::string::npos)
        << readFile(folder.path("err.txt"));
    EXPECT_FALSE(fs::exists(folder.path("bad")));
    EXPECT_EQ(run("--size 32x24x6"), 2);

    EXPECT_EQ(run("--help"), 0);
    EXPECT_NE(readFile(folder.path("out.txt")).find("Usage: mx_phantom --out DIR"), std::string::npos);

    // A folder that cannot be created is a write failure.
    std::ofstream(folder.path("file")) << "x";
    // No folder can be made below a plain file, which forces the failure without depending on
    // access rights.
    EXPECT_EQ(run("--out '" + folder.path("file/sub") + "' --size 16x16x2"), 1);
    EXPECT_NE(readFile(folder.path("err.txt")).find("cannot create the folder"), std::string::npos);
}

// The antagonist for the articulator and the orthodontic analysis: the opposite jaw's scan in CT
// space (not moved by the scanner's transform), on its side of the occlusal plane, and its teeth.
TEST(PhantomProgram, TheAntagonistScanIsTheOppositeJawInCtSpace) {
    TempFolder folder;
    const std::string command = "'" + std::string(MX_PHANTOM_SCAN_PROGRAM) + "' --out '" + folder.path("") + "' --antagonist > '" +
                                folder.path("out.txt") + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(folder.path("out.txt"));
    EXPECT_FALSE(fs::exists(folder.path("scan.stl")));

    // Rebuilds the expected geometry from default parameters plus the opposite jaw. The comparison
    // holds only as long as the scan program uses the same ones.
    Parameters p;
    p.oppositeJaw = true;
    const std::optional<Volume> v = generate(p);
    ASSERT_TRUE(v && v->geometry.opposite);
    const Geometry& opposite = *v->geometry.opposite;

    const QJsonObject json = readJson(folder.path("antagonist.json"));
    EXPECT_EQ(json["jaw"].toString(), "maxilla");
    const QJsonArray teeth = json["teeth"].toArray();
    // Asserted before the loop, which uses one index for both lists.
    ASSERT_EQ(teeth.size(), int(opposite.teeth.size()));
    for (int i = 0; i < teeth.size(); ++i) {
        const QJsonObject t = teeth[i].toObject();
        EXPECT_EQ(t["number"].toInt(), opposite.teeth[size_t(i)].number);
        EXPECT_NEAR(t["crownTip"].toArray()[2].toDouble(), opposite.teeth[size_t(i)].crownTip.z, 1e-3);
        EXPECT_NEAR(t["mesioDistal"].toDouble(), opposite.teeth[size_t(i)].mesioDistal, 1e-3);
    }

    // Binary STL: 80-byte header, facet count, then 50 bytes per facet (normal, three vertices).
    std::ifstream stl(folder.path("antagonist.stl"), std::ios::binary);
    // The extra parentheses around the first argument keep this from being read as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(stl)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 84u);
    std::uint32_t facets = 0;
    std::memcpy(&facets, bytes.data() + 80, 4);
    ASSERT_GT(facets, 0u);
    // Ties the facet count to the file's length: 2 facets would need 84 + 100 = 184 bytes. It also
    // keeps the reads in the loop below inside the buffer.
    ASSERT_EQ(bytes.size(), 84u + 50u * facets);
    float lowest = 1e9f;
    for (std::uint32_t f = 0; f < facets; ++f)
        for (int k = 0; k < 3; ++k) {
            float z = 0;
            // Skips the header and count (84), the earlier facets (50 each), the normal (12), the
            // earlier vertices (12 each) and x and y (8). The first z is at byte 104, that of the
            // second facet's third vertex at 178. memcpy is used because these offsets need not be
            // aligned for a float.
            std::memcpy(&z, bytes.data() + 84 + 50 * f + 12 + 12 * k + 8, 4);
            lowest = std::min(lowest, z);
        }
    // The opposite crowns end at the jaw's occlusal plane; the scan's noise is a few hundredths.
    EXPECT_GT(lowest, v->geometry.occlusalZ() - 0.3);
    EXPECT_LT(lowest, v->geometry.occlusalZ() + 0.3);
}

// The scan program makes its output folder (with its parents); a folder it cannot make, or a file
// it cannot write, is told on standard error with its name, the exit status is 1, and nothing is
// said to be written.
TEST(PhantomProgram, TheScanMakesItsFolderAndNeverClaimsAFailedWrite) {
    TempFolder folder;
    auto run = [&](const std::string& arguments) {
        const std::string command = "'" + std::string(MX_PHANTOM_SCAN_PROGRAM) + "' " + arguments + " > '" + folder.path("out.txt") +
                                    "' 2> '" + folder.path("err.txt") + "'";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status));
        return WEXITSTATUS(status);
    };
    const std::string fresh = folder.path("new/deeper");
    EXPECT_EQ(run("--out '" + fresh + "'"), 0) << readFile(folder.path("err.txt"));
    for (const char* name : {"scan.stl", "scan-ascii.stl", "scan-transform.json"}) {
        std::error_code missing;
        // The overload with an error_code does not throw for a missing file. It then returns the
        // largest possible number, so the size check alone would pass and the check of missing is
        // needed too.
        const std::uintmax_t size = fs::file_size(fs::path(fresh) / name, missing);
        EXPECT_FALSE(missing) << name;
        // 84 bytes are the header and count of a binary STL, so a file with no facets does not
        // pass.
        EXPECT_GT(size, 84u) << name;
    }
    EXPECT_NE(readFile(folder.path("out.txt")).find("triangles written to " + fresh), std::string::npos);
    EXPECT_EQ(run("--out '" + folder.path("other/antagonist") + "' --antagonist"), 0) << readFile(folder.path("err.txt"));
    EXPECT_TRUE(fs::exists(folder.path("other/antagonist/antagonist.stl")));

    const struct {
        std::string arguments;
        std::string error;
    } failures[] = {
        // A plain file, or below one: the folder cannot be made.
        {"--out '" + folder.path("file") + "'", "mx_phantom_scan: cannot create the folder " + folder.path("file")},
        {"--out '" + folder.path("file/sub") + "'", "mx_phantom_scan: cannot create the folder " + folder.path("file/sub")},
        {"--out '" + folder.path("file/sub") + "' --antagonist", "mx_phantom_scan: cannot create the folder " + folder.path("file/sub")},
        // A folder where a file goes: that file cannot be written.
        {"--out '" + folder.path("blocked") + "'", "mx_phantom_scan: cannot write " + folder.path("blocked") + "/scan.stl"},
        {"--out '" + folder.path("blocked") + "' --antagonist", "mx_phantom_scan: cannot write " + folder.path("blocked") + "/antagonist.stl"},
    };
    std::ofstream(folder.path("file")) << "x";
    // A folder with the name of the output file makes opening that file fail, while the output
    // folder itself exists. These obstacles have to be in place before the loop runs the program.
    fs::create_directories(folder.path("blocked/scan.stl"));
    fs::create_directories(folder.path("blocked/antagonist.stl"));
    for (const auto& f : failures) {
        SCOPED_TRACE(f.arguments);
        EXPECT_EQ(run(f.arguments), 1);
        EXPECT_NE(readFile(folder.path("err.txt")).find(f.error), std::string::npos) << readFile(folder.path("err.txt"));
        // The success message contains "written", so the word must not appear on standard output
        // after a failure.
        EXPECT_EQ(readFile(folder.path("out.txt")).find("written"), std::string::npos) << readFile(folder.path("out.txt"));
    }
}
