#pragma once
// The automatic arch curve's search on one axial image: two fans of 21 rays are cast from two
// centres inside the arch (the patient origin, and 25 mm behind it); on each ray the lingual bone
// border is the first point from 20 % of the ray on whose 3.5-mm probe circle holds a pixel above
// 500, the buccal border the first such point walking back in from the ray's end within 25 mm of
// bone width (the width being the border distance less 7 mm); the node is the middle of the two.
// The fan whose sharpest corner is blunter wins (near ties, within 35 degrees, go to the bottom
// fan), and corners sharper than 160 degrees (120 at index count / 3) are replaced by the middle of
// their neighbours, then put back on the middle of the bone across the curve (see
// recentreSmoothedNodes). A pixel above 6500 within 15 mm of the search centre (metal) stops the
// search before any fan.
//
// Which nodes of a fan make the arch (see fanFromRays): every ray is cast; rays with less than 3 mm
// of bone only graze the bone and give no node; from the fan's middle towards each end the arch goes
// on while it stays a horseshoe, and ends before the first node that lies outside it. That node is
// the ramus or the coronoid process behind and beside the last molar, while a missing tooth is a
// gap that the arch goes on across.
//
// The search centre is the patient origin when it lies inside the image, at least the artefact
// probe's 15 mm from every edge; otherwise (a scanner that puts the origin at a corner of the image
// or outside it) the centre of the image.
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

struct MXAutoCurveResult {
    MXAutoCurveOutcome outcome = MXAutoCurveOutcome::NoCurve;
    std::vector<MXAutoCurvePoint> nodes;  // the smoothed nodes (Curve only), patient right to left
    double topSpan = 0.0, bottomSpan = 0.0;  // degrees swept by each fan
    bool topFanChosen = false;
    MXAutoCurvePoint centre;        // the top fan's centre (the search centre)
    bool centredOnImage = false;    // the patient origin was unusable: the image's centre served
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
    static constexpr double kArtefactRadius = 15.0;
    static constexpr float kArtefactThreshold = 6500.0f;
    static constexpr float kFanTieMargin = 35.0f;

    explicit MXAutoCurvedPath(const MXAutoCurveImage& image) : image_(image) {}

    // The whole search.
    MXAutoCurveResult compute() const;
    // The centre of the search: the patient origin, or the image's centre when the origin lies
    // less than the artefact probe's radius inside the image (or outside it); *onImage tells which.
    MXAutoCurvePoint searchCentre(bool* onImage = nullptr) const;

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

private:
    MXAutoCurveImage image_;
};

}  // namespace mx
