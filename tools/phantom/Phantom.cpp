// Geometry, validation and voxel generation of the jaw phantom.
#include "tools/phantom/Phantom.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <thread>

#include "tools/phantom/PhantomInternal.h"

namespace mx::phantom {

namespace {

// Adult sizes in mm before scaling.
struct Anatomy {
    // The arch centre line is a front arc of this radius followed by two straight arms. At full
    // size half of it measures 20 * (pi/2 - 0.1396) + 24, about 52.6 mm.
    double frontRadius = 20.0;
    // How far each arm turns outward from straight back; the front arc is shortened by the same
    // angle, so arc and arm meet without a kink.
    double splayDegrees = 8.0;
    double armLength = 24.0;
    double boneWidth = 10.0;
    double cornerRadius = 3.0;
    double softTissue = 3.0;
    // The sizes that start at 0 differ between the jaws and are filled in by anatomyOf; an Anatomy
    // made directly has no bone height.
    double boneHeight = 0;
    double cortical = 0;
    double crownHeight = 9.0;
    double rootLength = 0;
    double canalRadius = 1.25;
    double canalHeight = 7.0;   // canal centre above the inferior border (mandible)
    double endMargin = 1.5;     // free ridge behind the last tooth
    double toothGapFraction = 0.8;    // crown diameter along the arch / tooth slot
    double toothBuccoLingual = 6.0;
};

Anatomy anatomyOf(Jaw jaw) {
    Anatomy a;
    if (jaw == Jaw::Mandible) {
        a.boneHeight = 20.0;
        a.cortical = 2.0;
        a.rootLength = 9.0;
    } else {
        a.boneHeight = 18.0;
        a.cortical = 1.5;
        a.rootLength = 10.0;
    }
    return a;
}

// Sizes of the variants' added anatomy in mm before scaling (see Ramus and Face).
struct AddedAnatomy {
    // The front border moves backward as the ramus rises: 5 mm behind the arch end at the crest
    // and 5 + 0.35 * 8 = 7.8 mm from the lean's top on.
    double ramusAnteriorBorder = 5.0;  // behind the end of the arch centre line, at the crest's height
    double ramusLean = 0.35;           // about 20 degrees from the vertical: the ramus rises steeply ...
    double ramusLeanTop = 8.0;         // ... up to this height above the crest, then straight up
    double ramusMedialGap = 3.0;       // between the body's buccal face and the plate's inner face
    // Turns the plate's inner face outward toward the back, by tan(12 degrees), about 0.21 mm for
    // each mm behind the arch end.
    double ramusFlareDegrees = 12.0;
    double ramusThickness = 8.0;
    double ramusBreadth = 30.0;
    double coronoidBreadth = 11.0;
    double notchAboveCrest = 18.0;
    double coronoidAboveCrest = 34.0;
    double retromolarBelowCrest = 2.5;
    double cheeks = 28.0;              // face beyond the jaw's buccal face, each side
    double lips = 14.0;                // in front of the front teeth
    double behindArch = 45.0;          // behind the ends of the arch
    double airwayBehindArch = 22.0, airwayHalfWidth = 12.0, airwayHalfDepth = 7.0;
};
// Sizes of the whole head (Parameters::head) in mm before scaling: y behind the arch's front centre
// (negative in front of it), z above the occlusal plane.
struct HeadAnatomy {
    double nape = 125.0;               // back of the face and the neck
    double faceHalfWidth = 66.0;
    double faceTop = 60.0;             // the orbits: above them only the skull and the scalp
    double neckFront = 5.0;            // the throat, behind the chin
    double neckHalfWidth = 55.0;
    double airwayTop = 45.0;           // the nasopharynx's roof
    double prevertebral = 4.0;         // soft tissue between the airway and the vertebral body
    double bodyHalfWidth = 9.0, bodyHalfDepth = 8.0, spineCortex = 1.5;
    double canalHalfWidth = 11.0, canalHalfDepth = 8.0, archThickness = 5.0;
    double transverseReach = 30.0, transverseFront = -4.0, transverseBack = 5.0;  // y from the body's centre
    double spinousHalfWidth = 3.0, spinousLength = 18.0;
    double spineTop = 25.0;            // the atlas under the skull's base
    double skullFront = -30.0;         // the forehead
    double skullHalfWidth = 70.0, skullHalfDepth = 92.0, skullHalfHeight = 80.0;
    double skullCentre = 95.0;
    double skullThickness = 7.0, tableThickness = 2.0, scalp = 6.0;
    double baseFront = 55.0, baseBack = 25.0;
};
constexpr double kPrimaryToothSize = 0.75;
constexpr double kOutsideOrigin = 20.0;  // Origin::Outside: mm beyond the last voxel

// Mesio-distal widths of teeth 1..7 of a quadrant (central incisor to second molar).
constexpr double kLowerWidths[7] = {5.4, 5.9, 6.9, 7.0, 7.2, 11.2, 10.5};
// Only the proportions count, since buildGeometry stretches a row to fit the arch. The lower
// widths add up to 54.1 and the upper ones to 56.7, against about 51.1 mm of room, so both are
// slightly compressed.
constexpr double kUpperWidths[7] = {8.6, 6.6, 7.6, 7.0, 6.7, 10.4, 9.8};

// Rounds positions to a millionth of a millimetre. A tiny negative value such as -0.0000001 would
// round to -0.0, which prints with a minus sign, so zero is returned in its plain form.
double round6(double v) {
    const double r = std::round(v * 1e6) / 1e6;
    return r == 0.0 ? 0.0 : r;  // no negative zero
}

// Quadrant of the patient's right and left side of a jaw.
int rightQuadrant(Jaw jaw) { return jaw == Jaw::Mandible ? 4 : 1; }
// The right side has negative arc positions and smaller x, the left side positive ones;
// buildGeometry pairs the quadrants with those signs.
int leftQuadrant(Jaw jaw) { return jaw == Jaw::Mandible ? 3 : 2; }

// Builds the geometry at the given scale with the front centre at (0, 0) and the lowest point of
// the anatomy (soft tissue or crown tips) at z = 0, then shifts it by `offset`.
Geometry buildGeometry(Jaw jaw, const std::vector<int>& missing, double scale, const Point3& offset,
                       const std::vector<int>& mixed = {}) {
    // Lengths are multiplied by `scale` while angles are not, and `offset` is only added. The fit
    // in generate relies on this: a box measured at scale 1 and offset 0 can be scaled and shifted
    // by plain arithmetic.
    const Anatomy a = anatomyOf(jaw);
    Geometry g;
    g.jaw = jaw;
    g.scale = scale;
    g.frontRadius = a.frontRadius * scale;
    g.splay = a.splayDegrees * std::numbers::pi / 180.0;
    g.armLength = a.armLength * scale;
    g.halfLength = g.frontRadius * (std::numbers::pi / 2 - g.splay) + g.armLength;
    g.boneWidth = a.boneWidth * scale;
    g.boneHeight = a.boneHeight * scale;
    g.cornerRadius = a.cornerRadius * scale;
    g.corticalThickness = a.cortical * scale;
    g.softTissueThickness = a.softTissue * scale;
    g.crownHeight = a.crownHeight * scale;
    g.rootLength = a.rootLength * scale;
    // Points from the crest toward the crown tips: up for the mandible, down for the maxilla.
    // Tooth heights are multiplied by it, so one formula serves both jaws.
    g.toothDirection = jaw == Jaw::Mandible ? 1.0 : -1.0;

    // Below the bone: soft tissue (mandible) or the crowns (maxilla).
    const double below = jaw == Jaw::Mandible ? g.softTissueThickness : g.crownHeight;
    // At scale 1 and offset 0 a mandible's bone runs from z = 3 to 23 with crowns up to 32; a
    // maxilla's crowns hang from 9 down to 0 and its bone runs from 9 to 27.
    g.boneBottomZ = offset.z + below;
    g.boneTopZ = g.boneBottomZ + g.boneHeight;
    g.crestZ = jaw == Jaw::Mandible ? g.boneTopZ : g.boneBottomZ;
    g.frontCentre = {offset.x, offset.y, (g.boneBottomZ + g.boneTopZ) / 2};

    // Points at most 1 mm apart, both ends included: 105.2 mm at full size gives 106 steps and 107
    // points.
    const int count = static_cast<int>(std::ceil(2 * g.halfLength / 1.0)) + 1;
    for (int i = 0; i < count; ++i) {
        const double s = -g.halfLength + 2 * g.halfLength * i / (count - 1);
        g.archCentreLine.push_back(g.archPoint(s, 0, g.frontCentre.z));
    }

    // Teeth: the quadrant's widths stretched to fill the half arch up to the end margin.
    const double* widths = jaw == Jaw::Mandible ? kLowerWidths : kUpperWidths;
    double sum = 0;
    for (int i = 0; i < 7; ++i) sum += widths[i];
    // Makes seven slots end exactly at the end margin. For a full-size mandible this is 51.12 /
    // 54.1, about 0.945, so the first molar's slot of 11.2 becomes about 10.6 mm.
    const double stretch = (g.halfLength - a.endMargin * scale) / sum;
    double centres[7], slot[7], boundary45 = 0, cumulative = 0;
    for (int i = 0; i < 7; ++i) {
        slot[i] = widths[i] * stretch;
        centres[i] = cumulative + slot[i] / 2;
        cumulative += slot[i];
        // The border between the fourth and fifth tooth, where the nerve canal begins; about 23.8
        // mm from the midline in a full-size mandible.
        if (i == 3) boundary45 = cumulative;
    }
    // `index` counts from the midline, 0 to 6, so quadrant 4 with index 5 is tooth 46. `sign` puts
    // the tooth on the right (-1) or left (1) half of the arch.
    auto makeTooth = [&](int quadrant, int index, double sign) {
        Tooth t;
        t.number = quadrant * 10 + index + 1;
        // A missing tooth stays in the list with its position and size, so it can still be looked
        // up; jawHu passes over it and bone fills its place.
        t.present = std::find(missing.begin(), missing.end(), t.number) == missing.end();
        t.arcPosition = sign * centres[index];
        t.crest = g.archPoint(t.arcPosition, 0, g.crestZ);
        t.crownTip = t.crest;
        t.crownTip.z = g.crestZ + g.toothDirection * g.crownHeight;
        t.rootTip = t.crest;
        t.rootTip.z = g.crestZ - g.toothDirection * g.rootLength;
        t.mesioDistal = slot[index] * a.toothGapFraction;
        t.buccoLingual = a.toothBuccoLingual * scale;
        t.hu = g.hu.tooth;
        // A mixed tooth keeps its slot's centre and shrinks to three quarters in both directions,
        // which widens the gaps beside it. Heights stay as they are.
        if (std::find(mixed.begin(), mixed.end(), t.number) != mixed.end()) {
            t.mixed = true;
            t.mesioDistal *= kPrimaryToothSize;
            t.buccoLingual *= kPrimaryToothSize;
            t.hu = g.hu.primaryTooth;
        }
        return t;
    };
    // From the last tooth on the right to the midline, then out to the last on the left, so arc
    // positions increase through the list: 47 to 41, then 31 to 37 in a mandible.
    for (int i = 6; i >= 0; --i) g.teeth.push_back(makeTooth(rightQuadrant(jaw), i, -1.0));
    for (int i = 0; i < 7; ++i) g.teeth.push_back(makeTooth(leftQuadrant(jaw), i, 1.0));

    // Nerve canals: from below the premolars (between teeth 4 and 5) to the posterior end.
    if (jaw == Jaw::Mandible) {
        for (double sign : {-1.0, 1.0}) {
            Canal c;
            c.side = sign < 0 ? "right" : "left";
            c.radius = a.canalRadius * scale;
            // Both sides store the same positive range; the side is told apart by `side`, and only
            // the centre line's points use the sign. jawHu compares against the absolute arc
            // position for this reason.
            c.arcStart = boundary45;
            c.arcEnd = g.halfLength;
            c.z = g.boneBottomZ + a.canalHeight * scale;
            // The canal is longer than zero at any positive scale, so there are at least two
            // points and the division by n - 1 below holds.
            const int n = static_cast<int>(std::ceil((c.arcEnd - c.arcStart) / 1.0)) + 1;
            for (int i = 0; i < n; ++i) {
                const double s = c.arcStart + (c.arcEnd - c.arcStart) * i / (n - 1);
                c.centreLine.push_back(g.archPoint(sign * s, 0, c.z));
            }
            g.canals.push_back(std::move(c));
        }
    }
    return g;
}

// The same geometry built for another offset differs only by the shift: the z offset that puts a
// jaw's crest at `crestZ`.
double offsetZForCrest(Jaw jaw, double scale, double crestZ) {
    // The crest of a jaw built at offset 0 is its height above the lowest point: 23 for a
    // full-size mandible, so a crest wanted at z = 10 needs an offset of -13.
    return crestZ - buildGeometry(jaw, {}, scale, {}).crestZ;
}

// The whole head around a jaw built by buildGeometry, the mandible's lower border at neckTopZ.
Head buildHead(const Geometry& g, double neckTopZ) {
    const HeadAnatomy a;
    const AddedAnatomy added;
    const double scale = g.scale;
    const double x = g.frontCentre.x, y = g.frontCentre.y, zo = g.occlusalZ();
    const Point3 end = g.archPoint(g.halfLength, 0, 0);
    Head h;
    // The face reaches from the lips to the nape. With the arch's front centre at y = 0 and scale
    // 1, that is -20 - 5 - 14 = -39 to 125, a half depth of 82.
    const double front = y - g.frontRadius - g.boneWidth / 2 - added.lips * scale;
    const double back = y + a.nape * scale;
    h.faceCentre = {x, (front + back) / 2, 0};
    h.faceHalfWidth = a.faceHalfWidth * scale;
    h.faceHalfDepth = (back - front) / 2;
    h.faceTopZ = zo + a.faceTop * scale;
    const double neckFront = y + a.neckFront * scale;
    h.neckCentre = {x, (neckFront + back) / 2, 0};
    h.neckHalfWidth = a.neckHalfWidth * scale;
    h.neckHalfDepth = (back - neckFront) / 2;
    h.neckTopZ = neckTopZ;
    // The airway where the face's lies, behind the arch.
    h.airwayCentre = {x, end.y + added.airwayBehindArch * scale, 0};
    h.airwayHalfWidth = added.airwayHalfWidth * scale;
    h.airwayHalfDepth = added.airwayHalfDepth * scale;
    h.airwayTopZ = zo + a.airwayTop * scale;
    h.bodyHalfWidth = a.bodyHalfWidth * scale;
    h.bodyHalfDepth = a.bodyHalfDepth * scale;
    // Each part of the spine is placed from the one in front of it: airway, soft tissue, vertebral
    // body, canal, arch, spinous process. At scale 1 with the front centre at y = 0 the airway's
    // centre is at about 43, the body's at 62, the canal's at 78, and the process ends at 109. A
    // changed depth therefore shifts everything behind it.
    h.bodyCentre = {x, h.airwayCentre.y + h.airwayHalfDepth + a.prevertebral * scale + h.bodyHalfDepth, 0};
    h.spineCortex = a.spineCortex * scale;
    h.canalHalfWidth = a.canalHalfWidth * scale;
    h.canalHalfDepth = a.canalHalfDepth * scale;
    h.canalCentre = {x, h.bodyCentre.y + h.bodyHalfDepth + h.canalHalfDepth, 0};
    h.archThickness = a.archThickness * scale;
    h.transverseReach = a.transverseReach * scale;
    h.transverseFront = h.bodyCentre.y + a.transverseFront * scale;
    h.transverseBack = h.bodyCentre.y + a.transverseBack * scale;
    h.spinousHalfWidth = a.spinousHalfWidth * scale;
    h.spinousBack = h.canalCentre.y + h.canalHalfDepth + h.archThickness + a.spinousLength * scale;
    h.spineTopZ = zo + a.spineTop * scale;
    h.skullHalfWidth = a.skullHalfWidth * scale;
    h.skullHalfDepth = a.skullHalfDepth * scale;
    h.skullHalfHeight = a.skullHalfHeight * scale;
    // `skullFront` is the front surface, so half the depth is added to reach the centre: -30 + 92
    // = 62 mm behind the arch's front centre at full size.
    h.skullCentre = {x, y + a.skullFront * scale + h.skullHalfDepth, zo + a.skullCentre * scale};
    h.skullThickness = a.skullThickness * scale;
    h.tableThickness = a.tableThickness * scale;
    h.scalpThickness = a.scalp * scale;
    h.baseFrontZ = zo + a.baseFront * scale;
    h.baseBackZ = zo + a.baseBack * scale;
    return h;
}

// The axial extent (x and y) of a head: its face, neck and skull with the scalp.
void headOutline(const Head& h, Point3& low, Point3& high) {
    // The skull with its scalp sets the width, 2 * 76 = 152 mm at full size. In depth the lips
    // lead at the front and the scalp at the back, from -39 to 160.
    const double reach = h.skullHalfWidth + h.scalpThickness;
    low.x = std::min({h.faceCentre.x - h.faceHalfWidth, h.neckCentre.x - h.neckHalfWidth, h.skullCentre.x - reach});
    high.x = std::max({h.faceCentre.x + h.faceHalfWidth, h.neckCentre.x + h.neckHalfWidth, h.skullCentre.x + reach});
    const double depth = h.skullHalfDepth + h.scalpThickness;
    low.y = std::min({h.faceCentre.y - h.faceHalfDepth, h.neckCentre.y - h.neckHalfDepth, h.skullCentre.y - depth});
    high.y = std::max({h.faceCentre.y + h.faceHalfDepth, h.neckCentre.y + h.neckHalfDepth, h.skullCentre.y + depth});
}

// Adds the parts of the variants to a jaw built by buildGeometry.
void addVariants(Geometry& g, const Parameters& p) {
    const AddedAnatomy a;
    const double scale = g.scale;
    // A head needs both jaws and the rami, so it brings them along even when they are not asked
    // for. The opposite jaw must come first, because the head's neck height may be read from it.
    if (p.oppositeJaw || p.head) {
        const Jaw other = g.jaw == Jaw::Mandible ? Jaw::Maxilla : Jaw::Mandible;
        // The opposite crowns end where this jaw's crowns end.
        const double otherCrown = anatomyOf(other).crownHeight * scale;
        const double otherCrest = g.occlusalZ() + g.toothDirection * otherCrown;
        // The opposite jaw gets the same front centre and scale and a full row of teeth. Sharing
        // the arch lets both jaws use the same arch coordinates, and having no added parts itself
        // keeps lookups from going round in circles.
        g.opposite = std::make_shared<const Geometry>(
            buildGeometry(other, {}, scale, {g.frontCentre.x, g.frontCentre.y, offsetZForCrest(other, scale, otherCrest)}));
    }
    if (p.rami || p.head) {
        // The mandible: this jaw, or the one that meets it from below (modelled or not).
        const Geometry mandible = g.jaw == Jaw::Mandible
                                      ? g
                                      : buildGeometry(Jaw::Mandible, {}, scale,
                                                      {g.frontCentre.x, g.frontCentre.y,
                                                       offsetZForCrest(Jaw::Mandible, scale,
                                                                       g.occlusalZ() - anatomyOf(Jaw::Mandible).crownHeight * scale)});
        for (double sign : {-1.0, 1.0}) {
            Ramus r;
            r.side = sign < 0 ? "right" : "left";
            const double sEnd = sign * mandible.halfLength;
            r.end = mandible.archPoint(sEnd, 0, 0);
            const Point3 t = mandible.archTangent(sEnd);
            // The tangent follows increasing arc position, which at the right end points toward
            // the front; the sign turns it so that `backward` leads away from the arch on both
            // sides.
            r.backward = {sign * t.x, sign * t.y, 0};
            r.outward = mandible.archBuccal(sEnd);
            r.anteriorBorder = a.ramusAnteriorBorder * scale;
            r.lean = a.ramusLean;
            r.leanTopZ = mandible.crestZ + a.ramusLeanTop * scale;
            // Measured outward from the arch centre line: half the bone width plus the gap, so at
            // full size the plate's inner face starts at 5 + 3 = 8 mm.
            r.medialFace = mandible.boneWidth / 2 + a.ramusMedialGap * scale;
            r.flare = a.ramusFlareDegrees * std::numbers::pi / 180.0;
            r.thickness = a.ramusThickness * scale;
            r.breadth = a.ramusBreadth * scale;
            r.coronoidBreadth = a.coronoidBreadth * scale;
            r.corticalThickness = mandible.corticalThickness;
            r.bodyHalfWidth = mandible.boneWidth / 2;
            r.crestZ = mandible.crestZ;
            r.bottomZ = mandible.boneBottomZ;
            r.notchZ = mandible.crestZ + a.notchAboveCrest * scale;
            r.coronoidTopZ = mandible.crestZ + a.coronoidAboveCrest * scale;
            r.retromolarZ = mandible.crestZ - a.retromolarBelowCrest * scale;
            r.softTissueThickness = mandible.softTissueThickness;
            g.rami.push_back(r);
        }
    }
    if (p.face) {
        const Point3 end = g.archPoint(g.halfLength, 0, 0);
        // Half the jaw's width at the arch ends including the bone, about 28.1 mm at full size;
        // with the cheeks the face's half width becomes 56.1.
        const double outer = std::abs(end.x - g.frontCentre.x) + g.boneWidth / 2;
        const double front = g.frontCentre.y - g.frontRadius - g.boneWidth / 2 - a.lips * scale;
        const double back = end.y + a.behindArch * scale;
        Face f;
        f.centre = {g.frontCentre.x, (front + back) / 2, 0};
        f.halfWidth = outer + a.cheeks * scale;
        f.halfDepth = (back - front) / 2;
        f.airwayCentre = {g.frontCentre.x, end.y + a.airwayBehindArch * scale, 0};
        f.airwayHalfWidth = a.airwayHalfWidth * scale;
        f.airwayHalfDepth = a.airwayHalfDepth * scale;
        g.face = f;
    }
    if (p.head) {
        // For a maxilla the mandible is the opposite jaw, which exists here because a head always
        // adds it. Its lower border is where the face's outline gives way to the neck's.
        const Geometry& mandible = g.jaw == Jaw::Mandible ? g : *g.opposite;
        g.head = buildHead(g, mandible.boneBottomZ);
    }
}

// Value of a ramus at a patient point, nullopt outside its bone; *soft when the point lies in the
// soft tissue around it.
std::optional<float> ramusHu(const Ramus& r, const HuValues& hu, const Point3& p, bool* soft) {
    // Heights beyond the ramus and its soft tissue are turned away before the costlier work.
    if (p.z < r.bottomZ - r.softTissueThickness || p.z > r.coronoidTopZ + r.softTissueThickness) return std::nullopt;
    const double dx = p.x - r.end.x, dy = p.y - r.end.y;
    // `a` and `b` are the point's distances behind and outside the arch end, so the same tests
    // serve the right and the left ramus.
    const double a = dx * r.backward.x + dy * r.backward.y;
    const double b = dx * r.outward.x + dy * r.outward.y;
    const double front = r.anteriorBorder + r.lean * (std::min(p.z, r.leanTopZ) - r.crestZ);
    // The flare starts at the arch end; in front of it `a` is held at 0, or the inner face would
    // swing toward the tongue. At a = 10 the face lies at 8 + 10 * 0.2126, about 10.1 mm.
    const double inner = r.medialFace + std::max(a, 0.0) * std::tan(r.flare);
    // Above the notch only the front part of the plate continues, as the coronoid process.
    const double breadth = p.z > r.notchZ ? r.coronoidBreadth : r.breadth;
    // Depth inside the plate (negative outside): the nearest of its faces.
    const double across = std::min(b - inner, inner + r.thickness - b);
    const double along = std::min(a - front, front + breadth - a);
    const double vertical = std::min(p.z - r.bottomZ, r.coronoidTopZ - p.z);
    double depth = std::min({across, along, vertical});
    // Below the retromolar crest, bone joins the body's end (a = 0) to the plate's front.
    if (p.z <= r.retromolarZ && p.z >= r.bottomZ && a >= 0.0 && a <= front)
        depth = std::max(depth, std::min({a + r.corticalThickness, front - a, b + r.bodyHalfWidth,
                                          inner + r.thickness - b, r.retromolarZ - p.z, p.z - r.bottomZ}));
    // Outside the bone the negative depth is the distance to the plate's faces, and a point nearer
    // than the soft tissue's thickness is flagged. The flag is only ever set, never cleared, so
    // several parts can share it.
    if (depth < 0) {
        if (soft && depth > -r.softTissueThickness) *soft = true;
        return std::nullopt;
    }
    return depth < r.corticalThickness ? hu.cortical : hu.cancellous;
}

// Each coordinate is divided by its half axis, which turns the ellipse into a unit circle; both
// half axes must be above 0. The border counts as inside.
bool insideEllipse(const Point3& p, const Point3& centre, double halfX, double halfY) {
    const double x = (p.x - centre.x) / halfX, y = (p.y - centre.y) / halfY;
    return x * x + y * y <= 1.0;
}

bool insideEllipsoid(const Point3& p, const Point3& centre, double halfX, double halfY, double halfZ) {
    const double x = (p.x - centre.x) / halfX, y = (p.y - centre.y) / halfY, z = (p.z - centre.z) / halfZ;
    return x * x + y * y + z * z <= 1.0;
}

// The value of the head's bones (the spine and the skull) at a patient point, nullopt outside them;
// *soft when the point lies in the head's soft tissue (outside the airway).
std::optional<float> headHu(const Head& h, const HuValues& hu, const Point3& p, bool* soft) {
    // The spine is tested from front to back, and the first match decides. Above its top only the
    // skull remains.
    if (p.z <= h.spineTopZ) {
        if (insideEllipse(p, h.bodyCentre, h.bodyHalfWidth, h.bodyHalfDepth))
            return insideEllipse(p, h.bodyCentre, h.bodyHalfWidth - h.spineCortex, h.bodyHalfDepth - h.spineCortex) ? hu.cancellous
                                                                                                                     : hu.cortical;
        // The canal is left out of the bone: the arch is the ring around this ellipse, and a point
        // within the canal goes on to the soft tissue test.
        const bool canal = insideEllipse(p, h.canalCentre, h.canalHalfWidth, h.canalHalfDepth);
        if (!canal && insideEllipse(p, h.canalCentre, h.canalHalfWidth + h.archThickness, h.canalHalfDepth + h.archThickness))
            return hu.cortical;
        const double dx = std::abs(p.x - h.bodyCentre.x);
        // The transverse processes end 5 mm behind the body's centre and the canal starts 8 mm
        // behind it, so this test needs no canal check.
        if (dx <= h.transverseReach && p.y >= h.transverseFront && p.y <= h.transverseBack) return hu.cortical;
        // The process is measured from the canal's centre, so without the `!canal` condition it
        // would fill the rear half of the canal.
        if (dx <= h.spinousHalfWidth && p.y >= h.canalCentre.y && p.y <= h.spinousBack && !canal) return hu.cortical;
    }
    const double t = h.skullThickness, table = h.tableThickness;
    // A positive inset shrinks the ellipsoid and a negative one enlarges it; the scalp is tested
    // with a negative inset.
    const auto inSkull = [&](double inset) {
        return insideEllipsoid(p, h.skullCentre, h.skullHalfWidth - inset, h.skullHalfDepth - inset, h.skullHalfHeight - inset);
    };
    // The skull is the shell between inset 0 and its thickness, cut off below by the sloping base.
    // At full size its 7 mm are 2 mm of cortical bone, 3 mm of cancellous bone and 2 mm of
    // cortical bone again.
    if (p.z >= h.skullBaseZ(p.y) && inSkull(0.0) && !inSkull(t))
        return inSkull(table) && !inSkull(t - table) ? hu.cancellous : hu.cortical;
    if (soft) {
        const bool airway = p.z <= h.airwayTopZ && insideEllipse(p, h.airwayCentre, h.airwayHalfWidth, h.airwayHalfDepth);
        // The neck's outline has no lower limit and runs to the bottom of the volume, while the
        // face's stops at its top.
        const bool outline = p.z >= h.neckTopZ ? p.z <= h.faceTopZ && insideEllipse(p, h.faceCentre, h.faceHalfWidth, h.faceHalfDepth)
                                               : insideEllipse(p, h.neckCentre, h.neckHalfWidth, h.neckHalfDepth);
        if ((outline && !airway) || inSkull(-h.scalpThickness)) *soft = true;
    }
    return std::nullopt;
}

// The value at patient point p, whose arch coordinates are (s, u), of a geometry with added
// anatomy: the jaw, then the opposite jaw (same arch coordinates), then the rami; soft tissue where
// any of them has it around its bone, or inside the face but its airway.
float withAddedAnatomy(const Geometry& g, const Point3& p, double s, double u) {
    // The flag is carried through all the parts and used only at the end, so the bone of a later
    // part wins over the soft tissue of an earlier one. Among bones the first part tested wins.
    bool soft = false;
    if (std::optional<float> v = g.jawHu(s, u, p.z, &soft)) return *v;
    if (g.opposite)
        if (std::optional<float> v = g.opposite->jawHu(s, u, p.z, &soft)) return *v;
    for (const Ramus& r : g.rami)
        if (std::optional<float> v = ramusHu(r, g.hu, p, &soft)) return *v;
    if (g.head)
        if (std::optional<float> v = headHu(*g.head, g.hu, p, &soft)) return *v;
    if (g.face && insideEllipse(p, g.face->centre, g.face->halfWidth, g.face->halfDepth))
        soft = soft || !insideEllipse(p, g.face->airwayCentre, g.face->airwayHalfWidth, g.face->airwayHalfDepth);
    return soft ? g.hu.softTissue : g.hu.air;
}

// Bounding box of the anatomy (bone with its soft tissue, crowns) of a geometry.
void boundingBox(const Geometry& g, Point3& low, Point3& high) {
    // Infinite limits let the first point set the box.
    constexpr double inf = std::numeric_limits<double>::infinity();
    low = {inf, inf, inf};
    high = {-inf, -inf, -inf};
    auto add = [&](const Point3& p) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    };
    const double reach = g.boneWidth / 2 + g.softTissueThickness;
    const int n = 400;
    // Only x and y matter in this walk along both edges of the soft tissue; the heights are
    // replaced at the end.
    for (int i = 0; i <= n; ++i) {
        const double s = -g.halfLength + 2 * g.halfLength * i / n;
        for (double u : {-reach, reach}) add(g.archPoint(s, u, g.boneBottomZ));
    }
    // The soft tissue also covers the flat ends of the arch, so the end corners are moved backward
    // by its thickness.
    for (double sign : {-1.0, 1.0}) {
        const Point3 end = g.archPoint(sign * g.halfLength, 0, 0);
        const Point3 t = g.archTangent(sign * g.halfLength);
        for (double u : {-reach, reach}) {
            const Point3 b = g.archBuccal(sign * g.halfLength);
            add({end.x + sign * t.x * g.softTissueThickness + u * b.x,
                 end.y + sign * t.y * g.softTissueThickness + u * b.y, 0});
        }
    }
    // Crowns extend the box on one side only, and they count even when teeth are missing, so the
    // fit does not depend on the missing teeth. At full size a mandible is 32 mm high and a
    // maxilla 30.
    const double zLow = std::min({g.boneBottomZ - g.softTissueThickness,
                                  g.crestZ - g.crownHeight * (g.toothDirection < 0 ? 1 : 0)});
    const double zHigh = std::max({g.boneTopZ + g.softTissueThickness,
                                   g.crestZ + g.crownHeight * (g.toothDirection > 0 ? 1 : 0)});
    low.z = zLow;
    high.z = zHigh;
}

// Small, fast, well-mixed generator (splitmix64); the same seed gives the same numbers everywhere.
struct Random {
    // Unsigned arithmetic wraps by definition, so the sequence is the same on every platform; the
    // standard library's distributions would not promise that.
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Takes the upper 53 bits, as many as a double holds exactly, and multiplies by 2 to the power
    // -53; the result can be 0 but never 1.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
};

// Scrambles a seed, so that neighbouring values such as slice numbers start unrelated streams.
std::uint64_t mix(std::uint64_t v) {
    Random r{v};
    return r.next();
}

// Accepts space to tilde except the backslash, which separates values in DICOM text. Reading
// unsigned bytes makes every byte above 0x7e fail; an empty text passes.
bool printable(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7e || c == '\\') return false;
    return true;
}

}  // namespace

const char* jawName(Jaw jaw) { return jaw == Jaw::Mandible ? "mandible" : "maxilla"; }

std::vector<int> missingTeethOf(const Parameters& p) {
    // A list that was given wins even when it is empty, which means a full row of teeth; the first
    // molars are missing only when nothing was given.
    if (p.missingTeeth) return *p.missingTeeth;
    if (p.jaw == Jaw::Mandible) return {36, 46};
    return {16, 26};
}

// ---- Geometry -------------------------------------------------------------------------------

Point3 Geometry::archPoint(double s, double u, double z) const {
    // `s` is the length along the centre line, 0 at the front and negative on the right; `u` is
    // the offset toward the cheeks. The front faces smaller y.
    const double arcHalf = frontRadius * (std::numbers::pi / 2 - splay);
    if (std::abs(s) <= arcHalf) {
        const double phi = s / frontRadius;
        return {frontCentre.x + (frontRadius + u) * std::sin(phi),
                frontCentre.y - (frontRadius + u) * std::cos(phi), z};
    }
    const double sign = s < 0 ? -1.0 : 1.0;
    // Beyond the arc the point goes straight on along the arm. With radius 20 and s = 40 it lies
    // 11.38 past the arc's end at (19.81, -2.78), which gives (21.39, 8.48) from the front centre.
    const double lambda = std::abs(s) - arcHalf;
    const double ex = frontCentre.x + sign * frontRadius * std::cos(splay);
    const double ey = frontCentre.y - frontRadius * std::sin(splay);
    const double tx = sign * std::sin(splay), ty = std::cos(splay);   // away from the front
    const double nx = sign * std::cos(splay), ny = -std::sin(splay);  // buccal
    return {ex + lambda * tx + u * nx, ey + lambda * ty + u * ny, z};
}

double Head::skullBaseZ(double y) const {
    const double front = skullCentre.y - skullHalfDepth, back = skullCentre.y + skullHalfDepth;
    // The base slopes evenly from front to back; y outside the skull takes the height of the
    // nearer end. The skull's middle gets the mean of both heights.
    const double t = std::clamp((y - front) / (back - front), 0.0, 1.0);
    return baseFrontZ + t * (baseBackZ - baseFrontZ);
}

Point3 Geometry::archTangent(double s) const {
    const double arcHalf = frontRadius * (std::numbers::pi / 2 - splay);
    if (std::abs(s) <= arcHalf) {
        const double phi = s / frontRadius;
        return {std::cos(phi), std::sin(phi), 0};
    }
    // Equals the arc's tangent at its last angle, so the direction does not jump where arc and arm
    // meet.
    return {std::sin(splay), (s < 0 ? -1.0 : 1.0) * std::cos(splay), 0};
}

Point3 Geometry::archBuccal(double s) const {
    const double arcHalf = frontRadius * (std::numbers::pi / 2 - splay);
    if (std::abs(s) <= arcHalf) {
        const double phi = s / frontRadius;
        return {std::sin(phi), -std::cos(phi), 0};
    }
    return {(s < 0 ? -1.0 : 1.0) * std::cos(splay), -std::sin(splay), 0};
}

// The inverse of archPoint: the nearest point of the centre line gives `s`, and the signed offset
// from it gives `u`. Points behind the arch get an |s| above halfLength, which jawHu needs for the
// flat ends of the bone.
void Geometry::archCoordinates(double x, double y, double& s, double& u) const {
    const double arcHalfAngle = std::numbers::pi / 2 - splay;
    const double arcHalf = frontRadius * arcHalfAngle;
    const double dx = x - frontCentre.x, dy = y - frontCentre.y;

    // Front arc, with the angle clamped to the arc.
    const double phi = std::clamp(std::atan2(dx, -dy), -arcHalfAngle, arcHalfAngle);
    const double fx = std::sin(phi), fy = -std::cos(phi);
    double bestDistance = std::hypot(dx - frontRadius * fx, dy - frontRadius * fy);
    s = frontRadius * phi;
    u = dx * fx + dy * fy - frontRadius;

    // The two arms, extended without end behind the arch.
    for (double sign : {-1.0, 1.0}) {
        const double ex = sign * frontRadius * std::cos(splay);
        const double ey = -frontRadius * std::sin(splay);
        const double tx = sign * std::sin(splay), ty = std::cos(splay);
        const double nx = sign * std::cos(splay), ny = -std::sin(splay);
        const double px = dx - ex, py = dy - ey;
        // Held at 0 because what lies in front of the arm belongs to the arc; no upper limit is
        // set.
        const double lambda = std::max(0.0, px * tx + py * ty);
        const double distance = std::hypot(px - lambda * tx, py - lambda * ty);
        // The arc's result stands unless an arm is strictly nearer, so a tie at the joint changes
        // nothing.
        if (distance < bestDistance) {
            bestDistance = distance;
            s = sign * (arcHalf + lambda);
            u = px * nx + py * ny;
        }
    }
}

float Geometry::noiseFreeHu(const Point3& p) const {
    double s, u;
    archCoordinates(p.x, p.y, s, u);
    // A plain jaw needs only arch coordinates. Added parts are placed in patient coordinates, so
    // they need the point as well.
    if (!hasAddedAnatomy()) return noiseFreeHu(s, u, p.z);
    return withAddedAnatomy(*this, p, s, u);
}

float Geometry::noiseFreeHu(double s, double u, double z) const {
    // Goes back to a patient point when there are added parts; that overload then calls
    // withAddedAnatomy directly, so the two do not call each other endlessly.
    if (hasAddedAnatomy()) return noiseFreeHu(archPoint(s, u, z));
    bool soft = false;
    if (std::optional<float> v = jawHu(s, u, z, &soft)) return *v;
    return soft ? hu.softTissue : hu.air;
}

std::optional<float> Geometry::jawHu(double s, double u, double z, bool* soft) const {
    // Teeth: elliptic cross-section in (s, u), full in the crown, narrowing to half in the root.
    const double zRel = (z - crestZ) * toothDirection;
    // Teeth are tested before the bone, so a root shows inside it instead of being covered.
    if (zRel >= -rootLength && zRel <= crownHeight) {
        // The root narrows evenly: halfway down, k = 1 - 0.5 * 0.5 = 0.75 of the crown's size.
        const double k = zRel >= 0 ? 1.0 : 1.0 - 0.5 * (-zRel / rootLength);
        for (const Tooth& t : teeth) {
            if (!t.present) continue;
            const double a = t.mesioDistal / 2 * k, b = t.buccoLingual / 2 * k;
            const double ds = s - t.arcPosition;
            // A cheap rejection before the divisions of the ellipse test.
            if (std::abs(ds) > a || std::abs(u) > b) continue;
            if ((ds / a) * (ds / a) + (u / b) * (u / b) <= 1.0) return t.hu;
        }
    }

    // Bone: signed distance to the rounded rectangle, closed by flat ends.
    const double zMid = (boneBottomZ + boneTopZ) / 2;
    // Inside the section the result is negative, so it doubles as the depth. In a full-size
    // mandible at mid height, u = 6 gives qx = 4 and 4 - 3 = 1 mm outside; u = 0 gives -2 - 3 =
    // -5, half the width.
    const double qx = std::abs(u) - (boneWidth / 2 - cornerRadius);
    const double qz = std::abs(z - zMid) - (boneHeight / 2 - cornerRadius);
    const double section = std::hypot(std::max(qx, 0.0), std::max(qz, 0.0)) +
                           std::min(std::max(qx, qz), 0.0) - cornerRadius;
    const double d = std::max(section, std::abs(s) - halfLength);
    // A point exactly on the surface counts as bone. Beyond it the soft tissue flag is set within
    // its thickness, and the missing value tells the caller to go on to other parts.
    if (d > 0) {
        if (soft && d <= softTissueThickness) *soft = true;
        return std::nullopt;
    }

    for (const Canal& c : canals) {
        if ((c.side == "right") != (s < 0)) continue;
        const double as = std::abs(s);
        // The distance past the nearer end of the canal, 0 along its length; added to the radius
        // test it closes the canal with a rounded end.
        const double ds = as < c.arcStart ? c.arcStart - as : (as > c.arcEnd ? as - c.arcEnd : 0.0);
        const double dz = z - c.z;
        if (u * u + dz * dz + ds * ds <= c.radius * c.radius) return hu.canal;
    }
    // `d` is at most 0 here, so the cortical layer is all that lies less than its thickness below
    // the surface, the flat ends included.
    return d > -corticalThickness ? hu.cortical : hu.cancellous;
}

// Finds missing teeth too, so a caller has to look at `present`. The pointer leads into this
// geometry's own list and is null for a tooth of the other jaw.
const Tooth* Geometry::tooth(int number) const {
    for (const Tooth& t : teeth)
        if (t.number == number) return &t;
    return nullptr;
}

// ---- Volume ---------------------------------------------------------------------------------

std::optional<float> Volume::sample(const Point3& p) const {
    if (sliceZ.empty()) return std::nullopt;
    // Takes the nearest voxel, so positions up to about half a pixel beyond the outer centres
    // still count as inside.
    const long i = std::lround((p.x - origin.x) / pixelSpacing);
    const long j = std::lround((p.y - origin.y) / pixelSpacing);
    if (i < 0 || j < 0 || i >= columns || j >= rows) return std::nullopt;
    if (p.z < sliceZ.front() - sliceSpacing / 2 || p.z > sliceZ.back() + sliceSpacing / 2) return std::nullopt;
    auto it = std::lower_bound(sliceZ.begin(), sliceZ.end(), p.z);
    size_t k = static_cast<size_t>(it - sliceZ.begin());
    // lower_bound finds the first slice at or above the point; this steps back when the one below
    // is as near or nearer. Between slices at 0 and 1, z = 0.5 takes the slice at 0.
    if (k == sliceZ.size() || (k > 0 && p.z - sliceZ[k - 1] <= sliceZ[k] - p.z)) --k;
    return at(static_cast<int>(i), static_cast<int>(j), static_cast<int>(k));
}

// ---- Validation -----------------------------------------------------------------------------

std::string validate(const Parameters& p) {
    // An empty text means the value is fine, a convention shared by the checks here and by
    // validate itself.
    auto between = [](const char* what, int v, int lo, int hi) -> std::string {
        if (v >= lo && v <= hi) return {};
        return std::string(what) + " must be between " + std::to_string(lo) + " and " +
               std::to_string(hi) + " (got " + std::to_string(v) + ")";
    };
    for (std::string e : {between("columns", p.columns, 8, 4096), between("rows", p.rows, 8, 4096),
                          between("slices", p.slices, 2, 4096)})
        if (!e.empty()) return e;
    // Multiplied as doubles because 4096 * 4096 * 4096 would overflow an int. 1024 * 1024 * 256
    // just fits.
    if (static_cast<double>(p.columns) * p.rows * p.slices > double(1 << 28))
        return "the volume is too large (at most 268435456 voxels)";
    // The finite test is needed, since NaN fails every comparison and would pass the range checks.
    if (!std::isfinite(p.pixelSpacing) || p.pixelSpacing <= 0 || p.pixelSpacing > 10)
        return "pixel spacing must be above 0 and at most 10 mm (got " + formatNumber(p.pixelSpacing) + ")";
    if (!std::isfinite(p.sliceSpacing) || p.sliceSpacing <= 0 || p.sliceSpacing > 50)
        return "slice spacing must be above 0 and at most 50 mm (got " + formatNumber(p.sliceSpacing) + ")";
    // Two neighbours can approach each other by at most 0.9 of the spacing, so jittered slices
    // keep their order and a tenth of the spacing between them.
    if (!std::isfinite(p.sliceJitter) || p.sliceJitter < 0 || p.sliceJitter > 0.45)
        return "slice jitter must be between 0 and 0.45 of the slice spacing (got " + formatNumber(p.sliceJitter) + ")";
    if (!p.slicePositions.empty()) {
        if (p.sliceJitter > 0) return "slice jitter and explicit slice positions cannot be combined";
        if (static_cast<int>(p.slicePositions.size()) != p.slices)
            return "there are " + std::to_string(p.slicePositions.size()) + " slice positions for " +
                   std::to_string(p.slices) + " slices";
        for (size_t k = 0; k < p.slicePositions.size(); ++k) {
            if (!std::isfinite(p.slicePositions[k]) || std::abs(p.slicePositions[k]) > 1e5)
                return "slice position " + std::to_string(k + 1) + " is not a usable number";
            // Equal neighbours are allowed, falling ones are not: Volume::sample searches the
            // positions as a sorted list.
            if (k > 0 && p.slicePositions[k] < p.slicePositions[k - 1])
                return "slice positions must not decrease (position " + std::to_string(k + 1) + ")";
        }
        // Without a span the fit would come out at scale 0, and the geometry would divide by zero.
        if (p.slicePositions.back() <= p.slicePositions.front())
            return "the slice positions must span a distance above 0";
    }
    if (!std::isfinite(p.originShiftX) || !std::isfinite(p.originShiftY) || std::abs(p.originShiftX) > 1e4 ||
        std::abs(p.originShiftY) > 1e4)
        return "the origin's shift must be at most 10000 mm";
    // Only the field-centred origin uses the shift, so it is refused elsewhere instead of being
    // silently ignored.
    if (p.origin != Origin::FieldCentre && (p.originShiftX != 0 || p.originShiftY != 0))
        return "the origin's shift applies to an origin at the field's centre only";
    if (!std::isfinite(p.noiseSigma) || p.noiseSigma < 0 || p.noiseSigma > 1000)
        return "noise sigma must be between 0 and 1000 HU (got " + formatNumber(p.noiseSigma) + ")";
    auto notModelled = [&](int number) -> std::string {
        // 46 splits into quadrant 4 and index 6. Index 8 is refused, as seven teeth are modelled
        // in each quadrant.
        const int quadrant = number / 10, index = number % 10;
        const bool jawMatches = p.jaw == Jaw::Mandible ? (quadrant == 3 || quadrant == 4)
                                                       : (quadrant == 1 || quadrant == 2);
        if (jawMatches && index >= 1 && index <= 7) return {};
        return "tooth " + std::to_string(number) + " is not a modelled tooth of the " + jawName(p.jaw) + " (" +
               (p.jaw == Jaw::Mandible ? "31-37, 41-47" : "11-17, 21-27") + ")";
    };
    const std::vector<int> missing = missingTeethOf(p);
    for (int number : missing)
        if (std::string problem = notModelled(number); !problem.empty()) return problem;
    // Checked against the resolved list, so a tooth missing by default, such as 36, cannot be
    // mixed unless the caller gives a list of missing teeth without it.
    for (int number : p.mixedTeeth) {
        if (std::string problem = notModelled(number); !problem.empty()) return problem;
        if (std::find(missing.begin(), missing.end(), number) != missing.end())
            return "tooth " + std::to_string(number) + " cannot be both missing and mixed";
    }
    if (p.patientName.size() > 64 || !printable(p.patientName))
        return "the patient name must be at most 64 printable ASCII characters without '\\'";
    if (p.patientId.empty() || p.patientId.size() > 64 || !printable(p.patientId))
        return "the patient ID must be 1 to 64 printable ASCII characters without '\\'";
    return {};
}

// ---- Generation -----------------------------------------------------------------------------

std::string formatNumber(double v) {
    char buffer[64];
    // Up to ten significant digits with a point whatever the locale, so 0.1 stays "0.1". The
    // buffer is far larger than such a number needs.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 10);
    return std::string(buffer, result.ptr);
}

std::optional<Volume> generate(const Parameters& p, std::string* error) {
    // Everything below relies on the checked ranges, such as at least two slices and a span above
    // 0.
    if (std::string problem = validate(p); !problem.empty()) {
        if (error) *error = problem;
        return std::nullopt;
    }
    Volume v;
    v.parameters = p;
    v.columns = p.columns;
    v.rows = p.rows;
    v.slices = p.slices;
    v.pixelSpacing = p.pixelSpacing;
    v.sliceSpacing = p.sliceSpacing;

    // Slice positions: explicit, or even around z = 0 with an optional seeded jitter inside.
    if (!p.slicePositions.empty()) {
        v.sliceZ = p.slicePositions;
    } else {
        // The jitter has its own stream, so switching it on does not change the noise drawn from
        // the same seed.
        Random jitter{mix(p.seed ^ 0x51CE7177E5ull)};
        for (int k = 0; k < p.slices; ++k) {
            // Three slices 2 mm apart lie at -2, 0 and 2. The first and last are never jittered,
            // which keeps the total span fixed.
            double z = (k - (p.slices - 1) / 2.0) * p.sliceSpacing;
            if (p.sliceJitter > 0 && k > 0 && k < p.slices - 1)
                z += p.sliceJitter * p.sliceSpacing * (2 * jitter.uniform() - 1);
            v.sliceZ.push_back(round6(z));
        }
    }
    switch (p.origin) {
    case Origin::FieldCentre:
        // The origin is the centre of the first voxel, hence columns - 1: five columns of 1 mm
        // start at -2 without a shift. A positive shift moves the field toward smaller
        // coordinates.
        v.origin = {round6(-(p.columns - 1) / 2.0 * p.pixelSpacing - p.originShiftX),
                    round6(-(p.rows - 1) / 2.0 * p.pixelSpacing - p.originShiftY), 0};
        break;
    case Origin::Corner:
        v.origin = {0, 0, 0};
        break;
    case Origin::Outside:
        // Puts the last voxel's centre at -20 mm on both axes, so the whole field lies on the
        // negative side of zero.
        v.origin = {round6(-(p.columns - 1) * p.pixelSpacing - kOutsideOrigin), round6(-(p.rows - 1) * p.pixelSpacing - kOutsideOrigin), 0};
        break;
    }
    // Follows the switch because its branches leave z at 0.
    v.origin.z = v.sliceZ.front();

    // Fit the anatomy into the field of view (92 % of the span of voxel centres), centred.
    const std::vector<int> missing = missingTeethOf(p);
    Point3 low, high;
    // Measured at full size and offset 0, then scaled below. Opposite jaw, rami and face are not
    // part of this box, so they may run past the field's edge.
    boundingBox(buildGeometry(p.jaw, missing, 1.0, {}), low, high);
    if (p.head) {
        // The head's outline is what must fit across the field (its lower border plays no part).
        Point3 headLow, headHigh;
        headOutline(buildHead(buildGeometry(p.jaw, missing, 1.0, {}), 0.0), headLow, headHigh);
        low.x = std::min(low.x, headLow.x);
        low.y = std::min(low.y, headLow.y);
        high.x = std::max(high.x, headHigh.x);
        high.y = std::max(high.y, headHigh.y);
    }
    const double spanX = (p.columns - 1) * p.pixelSpacing, spanY = (p.rows - 1) * p.pixelSpacing;
    const double spanZ = v.sliceZ.back() - v.sliceZ.front();
    // The tightest direction decides, and 1.0 keeps the anatomy from growing in a large field.
    // Slices spanning 24 mm for a mandible 32 mm high give 0.92 * 24 / 32 = 0.69.
    const double scale = std::min({1.0, 0.92 * spanX / (high.x - low.x), 0.92 * spanY / (high.y - low.y),
                                   0.92 * spanZ / (high.z - low.z)});
    const Point3 centre{v.origin.x + spanX / 2, v.origin.y + spanY / 2, v.sliceZ.front() + spanZ / 2};
    // Solved so that the scaled box's centre lands on the field's centre.
    const Point3 offset{centre.x - scale * (low.x + high.x) / 2, centre.y - scale * (low.y + high.y) / 2,
                        centre.z - scale * (low.z + high.z) / 2};
    v.geometry = buildGeometry(p.jaw, missing, scale, offset, p.mixedTeeth);
    // Needs the jaw in its final place, because the added parts take their scale and position from
    // it.
    addVariants(v.geometry, p);
    assignUids(v);

    // Arch coordinates are the same in every slice: compute them once per column.
    const size_t plane = static_cast<size_t>(p.columns) * p.rows;
    std::vector<float> archS(plane), archU(plane);
    for (int j = 0; j < p.rows; ++j)
        for (int i = 0; i < p.columns; ++i) {
            double s, u;
            v.geometry.archCoordinates(v.origin.x + i * p.pixelSpacing, v.origin.y + j * p.pixelSpacing, s, u);
            archS[j * static_cast<size_t>(p.columns) + i] = static_cast<float>(s);
            archU[j * static_cast<size_t>(p.columns) + i] = static_cast<float>(u);
        }

    v.hu.assign(plane * p.slices, 0.0f);
    const Geometry& g = v.geometry;
    const double reach = g.boneWidth / 2 + g.softTissueThickness;
    const bool added = g.hasAddedAnatomy();
    // The range a signed 16-bit stored value can express after the rescale; clamping to it keeps
    // noise from wrapping round when stored.
    const double lowest = -32768 * kRescaleSlope + kRescaleIntercept;
    const double highest = 32767 * kRescaleSlope + kRescaleIntercept;
    // Writes only slice k's part of the array, which is already at full size, so the threads need
    // no lock.
    auto fillSlice = [&](int k) {
        float* out = v.hu.data() + plane * k;
        const double z = v.sliceZ[k];
        for (size_t c = 0; c < plane; ++c) {
            const double s = archS[c], u = archU[c];
            if (added) {
                // Recovers column and row from the running index, since added parts need the
                // patient point. The shortcut below cannot be used for them: they lie beyond the
                // jaw's reach.
                const size_t i = c % static_cast<size_t>(p.columns), j = c / static_cast<size_t>(p.columns);
                const Point3 point{v.origin.x + double(i) * p.pixelSpacing, v.origin.y + double(j) * p.pixelSpacing, z};
                out[c] = withAddedAnatomy(g, point, s, u);
                continue;
            }
            // Most of the field is air around the jaw, and this skips the tooth and bone tests
            // there.
            out[c] = (std::abs(u) > reach || std::abs(s) > g.halfLength + g.softTissueThickness)
                         ? g.hu.air
                         : g.noiseFreeHu(s, u, z);
        }
        // Noise from a stream of its own per slice, so that threads do not change the result.
        if (p.noiseSigma > 0) {
            Random r{mix(p.seed) ^ mix(0xC0FFEEull + static_cast<std::uint64_t>(k))};
            for (size_t c = 0; c < plane; c += 2) {
                // Box-Muller: two uniform numbers give two independent normal ones, hence the step
                // of 2. Using 1 - u keeps the logarithm away from 0.
                const double radius = std::sqrt(-2.0 * std::log(1.0 - r.uniform()));
                const double angle = 2 * std::numbers::pi * r.uniform();
                out[c] += static_cast<float>(p.noiseSigma * radius * std::cos(angle));
                // With an odd number of pixels the last pair's second value is dropped.
                if (c + 1 < plane) out[c + 1] += static_cast<float>(p.noiseSigma * radius * std::sin(angle));
            }
        }
        // Whole HU values come last, after the noise, so rounding applies once.
        for (size_t c = 0; c < plane; ++c)
            out[c] = static_cast<float>(std::clamp(std::round(static_cast<double>(out[c])), lowest, highest));
    };

    // hardware_concurrency may return 0, which the lower limit turns into 1; no more threads start
    // than there are slices.
    const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, std::min(16, p.slices));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            // Slices are dealt out in turn: with 4 threads and 10 slices, thread 1 fills 1, 5 and
            // 9. Anatomy-rich slices are thereby spread over the threads.
            for (int k = t; k < p.slices; k += threads) fillSlice(k);
        });
    // The workers refer to `v` and to locals of this call, so all must end before it returns.
    for (auto& w : workers) w.join();
    return v;
}

}  // namespace mx::phantom
