#pragma once
// The automatic arch curve's search on one axial image: two fans of 21 rays are cast from two
// centres inside the arch (the patient origin, and 25 mm behind it); on each ray the lingual bone
// border is the first point from 20 % of the ray on whose 3.5-mm probe circle holds a pixel above
// 500, the buccal border the first such point walking back in from the ray's end within 25 mm of
// bone width (the width being the border distance less 7 mm); the node is the middle of the two.
// The fan whose sharpest corner is blunter wins (near ties, within 35 degrees, go to the bottom
// fan), and corners sharper than 160 degrees (120 at index count / 3) are replaced by the middle of
// their neighbours, then put back on the middle of the bone across the curve (see
// recentreSmoothedNodes); last, a node that makes the curve zig-zag is moved or dropped (see
// keepSmoothArch). A pixel above 6500 within 15 mm of the search centre (metal) stops the
// search before any fan.
//
// Which nodes of a fan make the arch (see fanFromRays): every ray is cast; rays with less than 3 mm
// of bone only graze the bone and give no node; from the fan's middle towards each end the arch goes
// on while it stays a horseshoe, and ends before the first node that lies outside it. That node is
// the ramus or the coronoid process behind and beside the last molar, while a missing tooth is a
// gap that the arch goes on across.
//
// Where the search starts (see searchStarts): the patient origin when it lies inside the image, at
// least the artefact probe's 15 mm from every edge (a cone-beam scanner centres its field on the
// arch); then behind the front of the most anterior bone of the image (the front teeth and their
// bone: a medical CT of the whole head puts its origin anywhere, often at a corner, and its centre
// in the pharynx before the spine); last, when the origin is not inside the image, the image's
// centre. The first start whose curve is an arch (see archProblem) gives the answer: a curve that
// is not an arch (the front of the cervical spine, the ring of the skull, the bone of a neck) is
// never answered, whatever start found it.
//
// Points are image pixel coordinates (x right, y down, the centre of pixel (i, j) at (i, j));
// lengths in millimetres on the image's pixel spacing. Arithmetic follows the single-precision
// steps of the curve's design so that results do not depend on the machine. Qt-free, no state.
#include <optional>
#include <vector>

namespace mx {

struct MXAutoCurvePoint {
    double x = 0.0, y = 0.0;
};

// One axial image: pixel values row by row from the top, the spacings (mm) and the pixel where the
// patient x and y are 0.
struct MXAutoCurveImage {
    const float* pixels = nullptr;
    long width = 0, height = 0;
    double pixelSpacingX = 1.0, pixelSpacingY = 1.0;
    MXAutoCurvePoint patientOrigin;
};

enum class MXAutoCurveOutcome { Curve, Artefacts, NoCurve, NotEnoughPoints };

// Where a search starts: the top fan's centre and what gave it.
enum class MXAutoCurveStartKind { PatientOrigin, AnteriorBone, ImageCentre };
struct MXAutoCurveStart {
    MXAutoCurvePoint centre;
    MXAutoCurveStartKind kind = MXAutoCurveStartKind::PatientOrigin;
};

struct MXAutoCurveResult {
    MXAutoCurveOutcome outcome = MXAutoCurveOutcome::NoCurve;
    std::vector<MXAutoCurvePoint> nodes;  // the smoothed nodes (Curve only), patient right to left
    double topSpan = 0.0, bottomSpan = 0.0;  // degrees swept by each fan
    bool topFanChosen = false;
    // The start that gave the curve (or, without one, the first start tried).
    MXAutoCurvePoint centre;
    MXAutoCurveStartKind start = MXAutoCurveStartKind::PatientOrigin;
    bool originOutside = false;     // the patient origin does not lie inside the image (see searchCentre)
    int curvesRefused = 0;          // curves found that were not arches
};

class MXAutoCurvedPath {
public:
    static constexpr int kRaysPerFan = 21;
    static constexpr float kBoneThreshold = 500.0f;
    static constexpr double kProbeRadius = 3.5;
    static constexpr float kWidthCorrection = 7.0f;
    static constexpr float kMaximumBoneWidth = 25.0f;
    static constexpr float kMinimumBoneWidth = 3.0f;  // a ray with less bone only grazes it: no node
    // A node farther than this outside a line through two nodes of the arch before it (at least
    // the baseline apart) does not continue the horseshoe (mm).
    static constexpr double kArchTolerance = 3.0;
    static constexpr double kArchBaseline = 2.0 * kProbeRadius;
    // How much a dental arch's centre line bends (keepSmoothArch): nowhere more tightly than a
    // circle of this radius (mm; an adult's front teeth about 20 mm, a child's or a tapered arch's
    // canines about 13), and a node placed within this much of it (mm: the buccal and lingual
    // borders are found in steps of about 0.7 mm by a probe of 3.5 mm on noisy pixels).
    static constexpr double kArchMinimumRadius = 10.0;
    static constexpr double kNodeTolerance = 1.0;
    static constexpr double kArtefactRadius = 15.0;
    static constexpr float kArtefactThreshold = 6500.0f;
    static constexpr float kFanTieMargin = 35.0f;
    // What an arch is (archProblem), in millimetres. A dental arch, a child's or one with teeth
    // missing included, runs 25 to 85 mm from end to end (the ring of a skull is wider, a vertebral
    // body narrower), its ends lie behind its front, no bone of the image lies more than
    // kArchBoneAhead in front of it (the overjet of the upper teeth is less: the spine and anything
    // else behind the teeth have the arch in front of them), and the outside of the head is at most
    // kArchTissueAhead in front of it (the lips; a neck has its whole depth there).
    static constexpr double kArchMinimumSpan = 25.0;
    static constexpr double kArchMaximumSpan = 85.0;
    static constexpr double kArchMinimumDepth = 5.0;
    static constexpr double kArchBoneAhead = 15.0;
    static constexpr double kArchTissueAhead = 40.0;
    // The coarse map of the image that these rules and the starts read: cells of about kCellSize
    // mm whose mean value is above the bone threshold (bone) or below kAirThreshold (air).
    static constexpr double kCellSize = 2.0;
    static constexpr float kAirThreshold = -400.0f;
    // The starts behind the front of the most anterior bone (the depth of an arch's front from its
    // centre, for the usual arch and a deep one).
    static constexpr double kStartsBehindFront[2] = {25.0, 35.0};

    explicit MXAutoCurvedPath(const MXAutoCurveImage& image) : image_(image) {}

    // The whole search.
    MXAutoCurveResult compute() const;
    // The patient origin, or the image's centre when the origin lies less than the artefact
    // probe's radius inside the image (or outside it); *onImage tells which.
    MXAutoCurvePoint searchCentre(bool* onImage = nullptr) const;
    // The starts of the search, in the order they are tried (see the header's introduction).
    std::vector<MXAutoCurveStart> searchStarts() const;
    // The front of the most anterior bone of the image (the middle of the bone cells of its
    // frontmost rows, each with two bone cells beside it at least), or nothing without bone.
    std::optional<MXAutoCurvePoint> anteriorBoneFront() const;
    // The search from one start: the fans, their choice and the smoothing (the whole search around
    // that centre, without the arch test).
    MXAutoCurveResult searchFrom(MXAutoCurvePoint centre) const;
    // Why the nodes (pixels, right to left) are not an arch, or nothing when they are one.
    std::optional<const char*> archProblem(const std::vector<MXAutoCurvePoint>& nodes) const;

    // ---- Steps (public for their tests) ----
    MXAutoCurvePoint pointFromDICOMCoord(float x, float y) const;
    static float lengthInPxBetween(MXAutoCurvePoint a, MXAutoCurvePoint b);
    static double angleBetween2Lines(MXAutoCurvePoint a, MXAutoCurvePoint b, MXAutoCurvePoint c, MXAutoCurvePoint d);
    static MXAutoCurvePoint rotatePoint(MXAutoCurvePoint p, float angleDegrees, MXAutoCurvePoint centre);
    static MXAutoCurvePoint pointBetween(MXAutoCurvePoint a, MXAutoCurvePoint b, double ratio);
    // The largest value of the pixels whose centres lie inside the circle (0 when none does).
    float rmaxInCircle(MXAutoCurvePoint centre, double radiusInMm) const;
    std::optional<MXAutoCurvePoint> firstPointBetween(MXAutoCurvePoint a, MXAutoCurvePoint b) const;
    std::optional<MXAutoCurvePoint> nodePointBetween(MXAutoCurvePoint a, MXAutoCurvePoint b, float* boneWidthInMm) const;
    std::optional<std::vector<MXAutoCurvePoint>> nodePointsForCenter(MXAutoCurvePoint centre, MXAutoCurvePoint border,
                                                                     double deltaAngle, int numberOfPoints) const;
    // The fan logic on given ray outcomes (a node and its width, or a miss per ray, in ray order)
    // around the fan's centre: the nodes of the arch, or nothing with fewer than three.
    struct RayHit {
        MXAutoCurvePoint node;
        float width = 0.0f;
    };
    std::optional<std::vector<MXAutoCurvePoint>> fanFromRays(const std::vector<std::optional<RayHit>>& rays,
                                                             MXAutoCurvePoint centre) const;
    // The choice between the two fans: the bottom one unless the top fan's sharpest corner is
    // blunter by the tie margin or more (a missing fan counts a corner of 0).
    static bool bottomFanWins(const std::optional<std::vector<MXAutoCurvePoint>>& top,
                              const std::optional<std::vector<MXAutoCurvePoint>>& bottom);
    static float minAngleBetweenTwoPoints(const std::vector<MXAutoCurvePoint>& points);
    static std::vector<MXAutoCurvePoint> smoothNodePoints(const std::vector<MXAutoCurvePoint>& points);
    // Puts every node that the smoothing moved back on the middle of the bone across the curve (the
    // line through it perpendicular to its neighbours' chord, within 15 mm each side): the middle of
    // a chord cuts inside a curved arch, by millimetres where the nodes lie far apart. A node
    // whose line finds no bone border on both sides keeps its unsmoothed place.
    std::vector<MXAutoCurvePoint> recentreSmoothedNodes(const std::vector<MXAutoCurvePoint>& original,
                                                        const std::vector<MXAutoCurvePoint>& smoothed) const;
    // The nodes (pixels, in order along the arch) without the ones that make the curve zig-zag. An
    // arch is convex and bends gently: every node turns the curve the arch's way (it lies on the
    // outer side of its neighbours' chord) and lies outside that chord by no more than a circle of
    // kArchMinimumRadius through the neighbours bulges (c^2 / (8 r) for a chord c) and
    // kNodeTolerance. While a node breaks this, the worst one is mended: a node inside its
    // neighbours' chord by no more than kNodeTolerance (the middle found drifting along a straight
    // stretch) is moved out onto the chord; otherwise the node among it and its two neighbours whose
    // removal leaves the least total excess, then the gentlest sharpest bend (that node itself on a
    // tie), is dropped. Three nodes are always kept.
    std::vector<MXAutoCurvePoint> keepSmoothArch(std::vector<MXAutoCurvePoint> nodes) const;

private:
    MXAutoCurveImage image_;
};

}  // namespace mx
