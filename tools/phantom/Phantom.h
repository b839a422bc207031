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
//
// Variants add what real scans show beside the jaw (all off by default): the mandible's rami with
// their coronoid processes, the opposite jaw, teeth of another size and density, the soft tissue of
// the face, and a patient origin away from the field's centre. Only the jaw is fitted into the field
// of view; the added parts keep its scale and are cut off where they leave the field, as in a
// small-field scan. The whole head of a medical CT (the skull, the cervical spine behind the
// pharynx, the head and neck around them) is the one exception: its axial outline is fitted into
// the field, so that the jaws lie in the front part of the images, where a head CT shows them; in
// z the jaw is still the part fitted (the skull and the neck are cut at the field's top and bottom).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mx::phantom {

enum class Jaw { Mandible, Maxilla };

// Where the patient origin (x = y = 0) lies in the axial images.
enum class Origin {
    FieldCentre,  // at the centre of the field of view (the scanner's isocentre), moved by originShift
    Corner,       // at the centre of the first voxel: the images' anterior right corner
    Outside,      // outside the images, 20 mm beyond their last voxel in x and in y
};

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

    // ---- Variants (see the header's introduction) ----
    // The mandible's rami and coronoid processes, rising behind and lateral to the last molars
    // (beside the maxillary molars when the jaw is the maxilla, with or without the mandible).
    bool rami = false;
    // The opposite jaw, all teeth present, its crowns meeting the jaw's crowns.
    bool oppositeJaw = false;
    // Soft tissue filling the face around and inside the jaws (lips, cheeks, tongue), with the
    // airway behind the tongue.
    bool face = false;
    // The whole head of a medical CT: the skull above the jaws, the cervical spine behind the
    // pharynx's airway, and the soft tissue of the head and neck; the head's outline, not the jaw,
    // is fitted into the axial field. Brings the rami and the opposite jaw with it.
    bool head = false;
    // FDI numbers of teeth of a mixed dentition: smaller (3/4 of the size) and less dense (primary
    // teeth) than the others. Not also missing.
    std::vector<int> mixedTeeth;
    Origin origin = Origin::FieldCentre;
    // With Origin::FieldCentre: the patient origin's place relative to the field's centre (mm, x
    // and y), as when the field is centred on one side of the jaw.
    double originShiftX = 0, originShiftY = 0;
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
    float primaryTooth = 1800.0f;  // the teeth of Parameters::mixedTeeth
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
    bool mixed = false;      // a tooth of Parameters::mixedTeeth
    float hu = 2500.0f;      // its value
};

struct Canal {
    std::string side;          // "right" (x < 0) or "left"
    double radius = 0;
    double arcStart = 0;       // |s| where the canal begins (mental end, rounded)
    double arcEnd = 0;         // |s| where it ends (the posterior end of the bone, open)
    double z = 0;              // height of the centre line (the canal runs at u = 0)
    std::vector<Point3> centreLine;  // from arcStart to arcEnd, about 1 mm apart
};

// A ramus of the mandible (Parameters::rami): a bony plate that rises steeply from the posterior
// end of the mandible's body, behind and lateral to the last molar, and ends above in the coronoid
// process at its front. Measured in the frame of the body's end: `a` backwards along the arm from
// the end of the arch centre line, `b` outwards (buccal) from the centre line.
struct Ramus {
    std::string side;           // "right" (x < 0) or "left"
    Point3 end;                 // the end of the mandible's arch centre line (z unused)
    Point3 backward, outward;   // unit axial vectors of a and b
    double anteriorBorder = 0;  // a of the anterior border at the mandible's crest height
    double lean = 0;            // the anterior border moves back by lean mm per mm upwards ...
    double leanTopZ = 0;        // ... up to this height; above it the border rises straight
    double medialFace = 0;      // b of the plate's inner face at a = 0 ...
    double flare = 0;           // ... turning outwards by flare radians going back
    double thickness = 0;       // across the plate
    double breadth = 0;         // front to back, up to the notch
    double coronoidBreadth = 0; // front to back of the coronoid process above the notch
    double corticalThickness = 0;
    double bodyHalfWidth = 0;   // half the width of the mandible's body
    double crestZ = 0;          // the mandible's crest
    double bottomZ = 0;         // the mandible's lower border
    double notchZ = 0;          // top of the plate behind the coronoid process
    double coronoidTopZ = 0;    // top of the coronoid process
    double retromolarZ = 0;     // below it, bone joins the body's end to the plate
    double softTissueThickness = 0;
};

// Soft tissue of the face (Parameters::face): an elliptic cylinder around the jaws with an
// elliptic airway inside, behind the tongue.
struct Face {
    Point3 centre;               // z unused
    double halfWidth = 0, halfDepth = 0;   // semi-axes along x and y
    Point3 airwayCentre;
    double airwayHalfWidth = 0, airwayHalfDepth = 0;
};

// The whole head (Parameters::head), in the axial plane made of ellipses. Soft tissue fills the
// face from the lips to the nape (above the mandible's lower border) and the neck below it, whose
// front lies behind the chin, but for the airway of the pharynx. Behind the airway the cervical
// spine stands, the same vertebra in every slice up to spineTopZ: a body (a cortical shell around
// cancellous bone), the spinal canal behind it inside a ring of the neural arch, the transverse
// processes beside the body and the spinous process behind the arch. Above the jaws the skull is
// an ellipsoidal shell (two cortical tables around cancellous diploe, the brain inside, the scalp
// around it) that stops at its base, which slopes from baseFrontZ at the forehead down to
// baseBackZ at the occiput.
struct Head {
    Point3 faceCentre;  // z unused
    double faceHalfWidth = 0, faceHalfDepth = 0;
    double faceTopZ = 0;    // above it only the skull and the scalp
    Point3 neckCentre;  // z unused
    double neckHalfWidth = 0, neckHalfDepth = 0;
    double neckTopZ = 0;    // the mandible's lower border: the neck below, the face above
    Point3 airwayCentre;  // z unused
    double airwayHalfWidth = 0, airwayHalfDepth = 0;
    double airwayTopZ = 0;
    Point3 bodyCentre;  // the vertebral body's centre; z unused
    double bodyHalfWidth = 0, bodyHalfDepth = 0;
    double spineCortex = 0;
    Point3 canalCentre;  // z unused
    double canalHalfWidth = 0, canalHalfDepth = 0;
    double archThickness = 0;     // the ring of the neural arch around the canal
    double transverseReach = 0;   // |x - bodyCentre.x| of the transverse processes' tips
    double transverseFront = 0, transverseBack = 0;  // their y extent
    double spinousHalfWidth = 0, spinousBack = 0;    // the spinous process, back to y = spinousBack
    double spineTopZ = 0;
    Point3 skullCentre;
    double skullHalfWidth = 0, skullHalfDepth = 0, skullHalfHeight = 0;  // outer surface
    double skullThickness = 0, tableThickness = 0, scalpThickness = 0;
    double baseFrontZ = 0, baseBackZ = 0;
    // The skull's base at y: baseFrontZ at the forehead, baseBackZ at the occiput, linear between.
    double skullBaseZ(double y) const;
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

    // Variants. The opposite jaw shares the arch centre line (x, y) and has its own heights and
    // teeth; its crowns meet this jaw's crowns at the occlusal plane.
    std::shared_ptr<const Geometry> opposite;
    std::vector<Ramus> rami;   // right, then left
    std::optional<Face> face;
    std::optional<Head> head;
    double occlusalZ() const { return crestZ + toothDirection * crownHeight; }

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
    // The value of the jaw alone (teeth, bone, canals), nullopt outside its bone and teeth; *soft
    // tells whether the point lies in the soft tissue layer around the bone.
    std::optional<float> jawHu(double s, double u, double z, bool* soft) const;
    // True when a variant adds anatomy beyond the jaw.
    bool hasAddedAnatomy() const { return opposite || !rami.empty() || face.has_value() || head.has_value(); }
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
