#pragma once
// Synthetic CT / cone-beam CT volume of a jaw with known geometry, for tests and demonstrations.
//
// The jaw is a horseshoe arch of bone (mandible or maxilla): a cortical shell around cancellous
// bone, teeth standing on the ridge (some missing), in the mandible two nerve canals inside the
// bone, a layer of soft tissue around the bone and air elsewhere. Optional Gaussian noise is
// seeded, so equal parameters always give equal voxels, equal files and equal identifiers.
//
// Coordinates are patient millimetres in the DICOM convention (LPS): +x towards the patient's
// left, +y posterior, +z superior. Slices are axial (Image Orientation 1\0\0\0\1\0) and stacked
// along +z; columns run along +x and rows along +y. The arch lies in axial planes with the front
// teeth anterior (small y) and its two ends posterior. In the mandible the teeth point up (+z),
// in the maxilla down (-z).
//
// Positions along the arch use arch coordinates: `s` is the signed arc length of the arch centre
// line from the midline (negative on the patient's right, x < 0), `u` the offset from the centre
// line in the axial plane (positive buccal, i.e. away from the inside of the horseshoe) and `z`
// the patient z. Tooth numbers are FDI numbers (11-17, 21-27 maxilla; 31-37, 41-47 mandible;
// quadrants 1 and 4 on the patient's right); third molars are not modelled.
//
// The anatomy has fixed adult sizes (arch about 48 mm wide and 42 mm deep, bone 10 mm wide) and is
// scaled down uniformly, never up, when the field of view is too small for it; `Geometry::scale`
// reports the factor and every length in `Geometry` is already scaled.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mx::phantom {

enum class Jaw { Mandible, Maxilla };

struct Parameters {
    int columns = 256;  // x size
    int rows = 256;     // y size
    int slices = 120;   // z size
    double pixelSpacing = 0.3;  // mm, rows and columns
    double sliceSpacing = 0.3;  // mm, nominal spacing and Slice Thickness
    // Explicit slice z positions (mm, non-decreasing, one per slice). Empty: even positions
    // sliceSpacing apart, centred on z = 0.
    std::vector<double> slicePositions;
    // Moves every slice but the first and last by up to +-sliceJitter * sliceSpacing (seeded),
    // giving an unevenly spaced series. 0 <= sliceJitter <= 0.45; not with explicit positions.
    double sliceJitter = 0.0;
    Jaw jaw = Jaw::Mandible;
    double noiseSigma = 0.0;  // HU, standard deviation of the Gaussian noise (0: none)
    std::uint64_t seed = 1;   // noise, jitter and identifiers
    // FDI numbers of missing teeth; unset means the two first molars (36 and 46, or 16 and 26).
    std::optional<std::vector<int>> missingTeeth;
    std::string patientName = "PHANTOM^JAW";  // printable ASCII without '\', at most 64 characters
    std::string patientId = "MXPHANTOM";      // printable ASCII without '\', 1 to 64 characters
};

struct Point3 {
    double x = 0, y = 0, z = 0;
};

struct HuValues {
    float air = -1000.0f;
    float softTissue = 40.0f;
    float cancellous = 400.0f;
    float cortical = 1500.0f;
    float canal = 0.0f;
    float tooth = 2500.0f;
};

struct Tooth {
    int number = 0;         // FDI number
    bool present = true;    // false: missing (the ridge is healed bone there)
    double arcPosition = 0; // s of the tooth axis
    Point3 crest;           // where the tooth axis crosses the crest of the ridge
    Point3 crownTip;        // end of the crown (crest + crownHeight along the tooth direction)
    Point3 rootTip;         // end of the root (crest - rootLength along the tooth direction)
    double mesioDistal = 0;  // crown diameter along the arch
    double buccoLingual = 0; // crown diameter across the arch
};

struct Canal {
    std::string side;          // "right" (x < 0) or "left"
    double radius = 0;
    double arcStart = 0;       // |s| where the canal begins (mental end, rounded)
    double arcEnd = 0;         // |s| where it ends (the posterior end of the bone, open)
    double z = 0;              // height of the centre line (the canal runs at u = 0)
    std::vector<Point3> centreLine;  // from arcStart to arcEnd, about 1 mm apart
};

// The known truth of a generated jaw. Lengths in mm, already scaled.
struct Geometry {
    Jaw jaw = Jaw::Mandible;
    double scale = 1.0;
    HuValues hu;

    // Arch centre line: a circular front arc (centre frontCentre, radius frontRadius) continued
    // tangentially on both sides by straight arms of length armLength, splayed outwards by
    // splay radians from the y axis. The centre line lies at z = mid-height of the bone.
    Point3 frontCentre;
    double frontRadius = 0;
    double splay = 0;
    double armLength = 0;
    double halfLength = 0;  // s runs from -halfLength to +halfLength
    std::vector<Point3> archCentreLine;  // right end to left end, about 1 mm apart

    // Cross-section of the bone in the (u, z) plane: a rectangle with rounded corners, the same
    // along the whole arch, closed by flat cortical ends at s = +-halfLength.
    double boneWidth = 0;
    double boneHeight = 0;
    double cornerRadius = 0;
    double corticalThickness = 0;
    double softTissueThickness = 0;  // soft tissue around the bone (and beyond its ends)
    double boneBottomZ = 0;
    double boneTopZ = 0;
    double crestZ = 0;        // boneTopZ in the mandible, boneBottomZ in the maxilla
    double toothDirection = 1; // +1 mandible (teeth point +z), -1 maxilla
    double crownHeight = 0;   // beyond the crest
    double rootLength = 0;    // into the bone; the root narrows to half its width at the tip

    std::vector<Tooth> teeth;  // ordered by arc position (right to left)
    std::vector<Canal> canals; // mandible only: right, then left

    // Patient point of arch coordinates (s, u, z).
    Point3 archPoint(double s, double u, double z) const;
    // Unit tangent (direction of increasing s) and unit buccal normal of the centre line at s.
    Point3 archTangent(double s) const;
    Point3 archBuccal(double s) const;
    // Arch coordinates (s, u) of the nearest centre-line point to (x, y).
    void archCoordinates(double x, double y, double& s, double& u) const;
    // Noise-free HU value of the phantom at a patient point (before quantisation).
    float noiseFreeHu(const Point3& p) const;
    float noiseFreeHu(double s, double u, double z) const;
    // The tooth with this FDI number, or nullptr.
    const Tooth* tooth(int number) const;
};

// Stored values are signed 16-bit: HU = stored * 1 + (-1024), so that noise below -1024 HU (air)
// is kept rather than clipped.
constexpr double kRescaleIntercept = -1024.0;
constexpr double kRescaleSlope = 1.0;

struct Volume {
    Parameters parameters;
    int columns = 0, rows = 0, slices = 0;
    Point3 origin;  // centre of voxel (0, 0) of the first slice; origin.z == sliceZ[0]
    double pixelSpacing = 0;
    double sliceSpacing = 0;
    std::vector<double> sliceZ;  // z of every slice, non-decreasing
    // HU values, x fastest, then y, then slice. Already quantised exactly as written to the
    // series (whole numbers, clamped to the signed 16-bit range), so a reader sees the same values.
    std::vector<float> hu;
    Geometry geometry;
    // Identifiers of the series, derived from the parameters (same parameters, same identifiers).
    std::string studyUid, seriesUid, frameOfReferenceUid;
    std::string instanceUidStem;  // SOP Instance UID of slice k (0-based): stem + "." + (k + 1)

    float at(int x, int y, int slice) const {
        return hu[(static_cast<size_t>(slice) * rows + y) * columns + x];
    }
    Point3 position(int x, int y, int slice) const {
        return {origin.x + x * pixelSpacing, origin.y + y * pixelSpacing, sliceZ[slice]};
    }
    // Value of the voxel nearest to a patient point; nullopt outside the volume.
    std::optional<float> sample(const Point3& p) const;
    std::string instanceUid(int slice) const { return instanceUidStem + "." + std::to_string(slice + 1); }
};

// Empty when the parameters are usable, else a message naming the first fault.
std::string validate(const Parameters& parameters);

// Generates the volume; nullopt (and the message in *error) for unusable parameters.
std::optional<Volume> generate(const Parameters& parameters, std::string* error = nullptr);

// Writes the series into `folder` (created if needed): one CT Image Storage file per slice,
// "CT0001.dcm" upwards in slice order, and "phantom.json" (see geometryJson) beside them. Files of
// an earlier, longer phantom series named "CT<number>.dcm" beyond the last slice are removed; no
// other file is touched. False (and the message in *error) when a file cannot be written.
bool writeSeries(const Volume& volume, const std::string& folder, std::string* error = nullptr);

// The known geometry as JSON: volume (size, origin, spacing, slice positions, rescale), HU values,
// arch (centre line, shape), bone sizes, teeth (positions, missing), canals (centre lines).
std::string geometryJson(const Volume& volume);
bool writeGeometryJson(const Volume& volume, const std::string& path, std::string* error = nullptr);

// Command line of the mx_phantom program.
struct CommandLine {
    Parameters parameters;
    std::string outputFolder;
    bool help = false;
};
// Parses the arguments (without the program name); false and a message on bad input.
bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine& out, std::string& error);
std::string usage();

const char* jawName(Jaw jaw);  // "mandible" or "maxilla"

}  // namespace mx::phantom
