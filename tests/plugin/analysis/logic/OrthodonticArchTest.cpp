// The orthodontic arch of a paired ruler: the midline among the contacts, the smoothing passes of the
// aligning and levelling strengths, the curve's shaping and expansion, the teeth laid along it with
// stripping on either side, and the arch-length discrepancy. Straight arches give exact positions;
// half-ellipse arches of both jaws, picked in either direction, check the teeth along a real curve.
#include <gtest/gtest.h>

#include <QVariantList>

#include <cmath>
#include <string>
#include <vector>

#include "host/records/CPRCurvedPath.h"
#include "platform/BoxedValues.h"
#include "plugin/analysis/logic/OrthodonticArch.h"
#include "plugin/core/MXGeometry.h"
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"
#include "plugin/plan/MXRuler.h"
#include "tests/support/host/VectorChecks.h"

namespace orthodontic_arch_test {

using hostfx::expectVector;
using hostfx::v;
using mx::CPRCurvedPathMXAdd;
using mx::MXGeometry;
using mx::MXRuler;
using mx::analysis::alignArch;
using mx::analysis::ArchSettings;

const int kView = 0;
constexpr double kPi = 3.141592653589793;

// The searches along the curve stop at a thousandth of its length: on arches of 30 to 90 mm a
// tooth's end lands within a few hundredths of a millimetre, and the error adds up over six teeth.
constexpr double kChord = 0.1;
constexpr double kAlong = 0.15;

double dist(N3Vector a, N3Vector b) { return MXGeometry::lengthFromN3Vector(a, b); }

// Teeth of one width on the x axis, one every `pitch` mm from x = 0 (toward -x when `mirrored`):
// a pitch above the width leaves gaps, one below it makes the teeth overlap.
std::vector<N3Vector> straightTeeth(int teeth, double width, double pitch, bool mirrored = false) {
    const double s = mirrored ? -1.0 : 1.0;
    std::vector<N3Vector> contacts;
    for (int t = 0; t < teeth; ++t) {
        contacts.push_back(v(s * t * pitch, 0, 0));
        contacts.push_back(v(s * (t * pitch + width), 0, 0));
    }
    return contacts;
}

// Twelve teeth round half an ellipse (front at the smallest y), 0.1 mm apart, with a wavy height.
struct Jaw {
    const char* name;
    double halfWidth, depth, z;
    bool descending;  // picked toward smaller x
};
const Jaw kJaws[] = {{"mandibular", 23, 25, -10, false}, {"maxillary", 27, 29, 12, true}};

N3Vector ellipsePoint(const Jaw& jaw, double u) {
    const double phi = u * 80.0 * kPi / 180.0;
    return v(jaw.halfWidth * std::sin(phi), jaw.depth * (1.0 - std::cos(phi)), jaw.z + 0.8 * std::sin(4.0 * u));
}

std::vector<N3Vector> ellipseTeeth(const Jaw& jaw) {
    std::vector<N3Vector> contacts;
    for (int t = 0; t < 12; ++t) {
        const double u0 = -0.9 + 1.8 * t / 12.0, u1 = -0.9 + 1.8 * (t + 1) / 12.0;
        const double a = jaw.descending ? -u0 : u0, b = jaw.descending ? -u1 : u1;
        contacts.push_back(ellipsePoint(jaw, a + (b - a) * 0.002));
        contacts.push_back(ellipsePoint(jaw, b - (b - a) * 0.002));
    }
    return contacts;
}

std::vector<double> widthsOf(const std::vector<N3Vector>& contacts) {
    std::vector<double> widths;
    for (size_t i = 0; i + 1 < contacts.size(); i += 2) widths.push_back(dist(contacts[i], contacts[i + 1]));
    return widths;
}

// The nodes the curve starts from: first contact, midpoints of touching contacts, last contact.
std::vector<N3Vector> contactCurveNodes(const std::vector<N3Vector>& s) {
    std::vector<N3Vector> nodes{s.front()};
    for (size_t i = 1; i + 2 < s.size(); i += 2) nodes.push_back(MXGeometry::vectorBetween(s[i], s[i + 1]));
    nodes.push_back(s.back());
    return nodes;
}

ArchSettings flat() {
    ArchSettings s;
    s.aligning = 0;
    s.leveling = 0;
    return s;
}

TEST(OrthodonticArch, MidlineAmongTheContacts) {
    const struct {
        int64_t contacts;
        double position;
        int64_t k, m;
    } cases[] = {
        {24, 0.5, 11, 6},    // between the sixth and seventh teeth
        {24, 0.0, 0, 0},     // every tooth after the midline
        {24, 1.0, 23, 12},   // every tooth before it
        {24, 0.25, 5, 3},    // 6 falls on a first contact: back to the previous tooth's second
        {24, 0.3, 7, 4},     // 7.2: the fourth tooth's second contact
        {24, 0.99, 23, 12},  // 23.76
        {12, 0.5, 5, 3},
        {4, 0.5, 1, 1},
        {24, -0.05, 0, 0},  // outside 0..1: still a contact of the arch
        {24, 1.5, 23, 12},
    };
    for (const auto& c : cases) {
        const mx::analysis::Midline midline = mx::analysis::midlineOf(c.contacts, c.position);
        EXPECT_EQ(midline.contactIndex, c.k) << c.contacts << " at " << c.position;
        EXPECT_EQ(midline.teethBefore, c.m) << c.contacts << " at " << c.position;
    }
}

TEST(OrthodonticArch, SmoothingPassesOfAStrength) {
    const struct {
        double strength;
        std::vector<double> passes;
    } cases[] = {{2.5, {1, 1, 0.5}}, {0, {}}, {1, {1}}, {0.3, {0.3}}, {3, {1, 1, 1}}, {-1, {}}};
    for (const auto& c : cases) EXPECT_EQ(mx::analysis::smoothingPasses(c.strength), c.passes) << c.strength;
}

TEST(OrthodonticArch, TeethLaidOnAStraightArch) {
    // Six teeth of 5 mm. With gaps (pitch 6) the contacts span 35 mm for 30 mm of teeth: 5 mm to
    // spare. Overlapping (pitch 4) they span 25 mm: 5 mm lacking, the teeth reach past both ends.
    const struct {
        const char* name;
        double pitch;
        bool mirrored;
        double midline, stripping, strippingRight;
        std::vector<double> alignedX;
        int64_t midlineIndex;
        double discrepancy;
    } cases[] = {
        {"gaps", 6, false, 0.5, 0, 0, {2, 7, 12, 17, 22, 27, 32}, 3, 5},
        {"overlaps", 4, false, 0.5, 0, 0, {-2, 3, 8, 13, 18, 23, 28}, 3, -5},
        {"midline at the start", 6, false, 0, 0, 0, {0, 5, 10, 15, 20, 25, 30}, 0, 5},
        {"midline at the end", 6, false, 1, 0, 0, {5, 10, 15, 20, 25, 30, 35}, 6, 5},
        // Stripping: 0.5 mm less per tooth on one side; the first side is `stripping` when the
        // contacts run toward larger x, `strippingRight` when they run toward smaller x.
        {"stripping before the midline", 6, false, 0.5, 5, 0, {3.5, 8, 12.5, 17, 22, 27, 32}, 3, 6.5},
        {"right stripping after the midline", 6, false, 0.5, 0, 5, {2, 7, 12, 17, 21.5, 26, 30.5}, 3, 6.5},
        {"mirrored: stripping after the midline", 6, true, 0.5, 5, 0, {-2, -7, -12, -17, -21.5, -26, -30.5}, 3, 6.5},
        {"mirrored: right stripping before it", 6, true, 0.5, 0, 3, {-2.9, -7.6, -12.3, -17, -22, -27, -32}, 3, 5.9},
    };
    for (const auto& c : cases) {
        ArchSettings settings;  // aligning and levelling keep a straight arch straight
        settings.positionOfMidline = c.midline;
        settings.stripping = c.stripping;
        settings.strippingRight = c.strippingRight;
        const MXRuler::ArchAlignment arch = alignArch(straightTeeth(6, 5, c.pitch, c.mirrored), settings);
        ASSERT_EQ(arch.alignedPoints.size(), c.alignedX.size()) << c.name;
        for (size_t i = 0; i < c.alignedX.size(); ++i)
            expectVector(arch.alignedPoints[i], v(c.alignedX[i], 0, 0), kAlong, std::string(c.name) + " point " + std::to_string(i));
        EXPECT_EQ(arch.indexOfMidlineAlignPoint, c.midlineIndex) << c.name;
        EXPECT_NEAR(arch.lengthDiscrepancy, c.discrepancy, 2 * kAlong) << c.name;
        ASSERT_FALSE(arch.curveNodes.empty()) << c.name;
    }
}

TEST(OrthodonticArch, CurveEndsReachWhatTheTeethNeed) {
    // Overlapping teeth: 30 mm of teeth over a 25 mm span need 30 + 5 / 3 mm of arch; the 6.67 mm
    // missing go to the ends by the midline position, each end 1.5 mm more.
    const struct {
        double midline, start, end;
    } cases[] = {{0.5, -(10.0 / 3.0 + 1.5), 25 + 10.0 / 3.0 + 1.5},
                 {0.0, -1.5, 25 + 20.0 / 3.0 + 1.5},
                 {1.0, -(20.0 / 3.0 + 1.5), 26.5}};
    for (const auto& c : cases) {
        ArchSettings settings;
        settings.positionOfMidline = c.midline;
        const MXRuler::ArchAlignment arch = alignArch(straightTeeth(6, 5, 4), settings);
        ASSERT_GE(arch.curveNodes.size(), 2u);
        EXPECT_NEAR(arch.curveNodes.front().x, c.start, 0.02) << c.midline;
        EXPECT_NEAR(arch.curveNodes.back().x, c.end, 0.02) << c.midline;
    }
    // Teeth with room to spare (30 mm over 35 mm): the share of -10/3 mm outweighs the 1.5 mm, and
    // the curve is never shortened: it ends at the contacts.
    const MXRuler::ArchAlignment spare = alignArch(straightTeeth(6, 5, 6), ArchSettings{});
    EXPECT_NEAR(spare.curveNodes.front().x, 0, 1e-9);
    EXPECT_NEAR(spare.curveNodes.back().x, 35, 1e-9);
}

TEST(OrthodonticArch, TooFewContactsGiveNoArch) {
    for (size_t count : {0u, 1u, 2u, 3u}) {
        std::vector<N3Vector> contacts = straightTeeth(2, 5, 6);
        contacts.resize(count);
        const MXRuler::ArchAlignment arch = alignArch(contacts, ArchSettings{});
        EXPECT_TRUE(arch.curveNodes.empty()) << count;
        EXPECT_TRUE(arch.alignedPoints.empty()) << count;
        EXPECT_EQ(arch.lengthDiscrepancy, 0.0) << count;
    }
    // An unpaired last contact is left out: two teeth, three aligned points.
    std::vector<N3Vector> five = straightTeeth(3, 5, 6);
    five.pop_back();
    EXPECT_EQ(alignArch(five, ArchSettings{}).alignedPoints.size(), 3u);
}

TEST(OrthodonticArch, TeethAlongTheArchesOfBothJaws) {
    for (const Jaw& jaw : kJaws) {
        const std::vector<N3Vector> s = ellipseTeeth(jaw);
        const std::vector<double> widths = widthsOf(s);
        for (double stripping : {0.0, 5.0}) {
            ArchSettings settings;
            settings.stripping = stripping;
            const MXRuler::ArchAlignment arch = alignArch(s, settings);
            const std::string what = std::string(jaw.name) + (stripping > 0 ? ", stripping 5" : "");
            ASSERT_EQ(arch.alignedPoints.size(), 13u) << what;
            EXPECT_EQ(arch.indexOfMidlineAlignPoint, 6) << what;
            // The midline point lies at the contact between the sixth and seventh teeth.
            EXPECT_LT(dist(arch.alignedPoints[6], s[11]), 1.5) << what;
            // Each tooth is laid as a chord of its width; stripping shortens the teeth of one side:
            // before the midline when the contacts run toward larger x, after it otherwise.
            for (size_t t = 0; t < 12; ++t) {
                const bool before = t < 6;
                const bool stripped = stripping > 0 && before != jaw.descending;
                EXPECT_NEAR(dist(arch.alignedPoints[t], arch.alignedPoints[t + 1]), widths[t] - (stripped ? 0.5 : 0.0), kChord)
                    << what << " tooth " << t;
            }
            // Every aligned point is a point of the curve.
            CPRCurvedPath curve(arch.curveNodes);
            CPRCurvedPathMXAdd onCurve(&curve);
            for (size_t i = 0; i < arch.alignedPoints.size(); ++i)
                EXPECT_LT(dist(onCurve.mx_closestPointFromPoint(arch.alignedPoints[i], 0.0001), arch.alignedPoints[i]), 0.02)
                    << what << " point " << i;
            EXPECT_TRUE(std::isfinite(arch.lengthDiscrepancy)) << what;
        }
        // Stripping gives room: the discrepancy grows by about the 3 mm taken off six teeth.
        ArchSettings stripped;
        stripped.stripping = 5;
        EXPECT_NEAR(alignArch(s, stripped).lengthDiscrepancy - alignArch(s, ArchSettings{}).lengthDiscrepancy, 3.0, 0.3)
            << jaw.name;
    }
}

TEST(OrthodonticArch, ShapingByAligningLevellingAndExpansion) {
    // The curve of a jaw's contacts shaped on its own (reference), against the nodes the alignment
    // made, without the two end nodes the length adds.
    const struct {
        const char* name;
        double aligning, leveling, expansionX, expansionY;
        std::vector<double> planePasses, heightPasses;
        double yScale;
    } cases[] = {
        {"no aligning: the contact curve itself", 0, 0, 0, 0, {}, {}, 0},
        {"aligning 2.5: passes 1, 1, 0.5 and y scaled by 1.05", 2.5, 0, 0, 0, {1, 1, 0.5}, {}, 0.05},
        {"levelling 1.5: height passes 1, 0.5", 0, 1.5, 0, 0, {}, {1, 0.5}, 0},
        {"both", 1, 2, 0, 0, {1}, {1, 1}, 0.02},
    };
    for (const Jaw& jaw : kJaws) {
        const std::vector<N3Vector> s = ellipseTeeth(jaw);
        for (const auto& c : cases) {
            ArchSettings settings;
            settings.aligning = c.aligning;
            settings.leveling = c.leveling;
            const MXRuler::ArchAlignment arch = alignArch(s, settings);
            CPRCurvedPath reference(contactCurveNodes(s));
            CPRCurvedPathMXAdd shaped(&reference);
            for (double p : c.planePasses) shaped.mx_laplacianSmoothWithCoefficient(p);
            shaped.mx_expandWithOffsetX(0, c.yScale);
            for (double p : c.heightPasses) shaped.mx_laplacianSmoothZWithCoefficient(p);
            const std::string what = std::string(jaw.name) + ": " + c.name;
            ASSERT_EQ(arch.curveNodes.size(), size_t(reference.nodeCount()) + 2) << what;
            for (int i = 0; i < reference.nodeCount(); ++i)
                expectVector(arch.curveNodes[size_t(i) + 1], reference.nodes()[size_t(i)], 1e-9, what + " node " + std::to_string(i));
        }
        // Expansion: the node extents grow by twice the values.
        ArchSettings expanded = flat();
        expanded.expansionX = 2;
        expanded.expansionY = -1.5;
        const MXRuler::ArchAlignment arch = alignArch(s, expanded);
        CPRCurvedPath before(contactCurveNodes(s));
        CPRCurvedPath after(std::vector<N3Vector>(arch.curveNodes.begin() + 1, arch.curveNodes.end() - 1));
        EXPECT_NEAR(CPRCurvedPathMXAdd(&after).mx_xSize(), CPRCurvedPathMXAdd(&before).mx_xSize() + 4, 1e-9) << jaw.name;
        EXPECT_NEAR(CPRCurvedPathMXAdd(&after).mx_ySize(), CPRCurvedPathMXAdd(&before).mx_ySize() - 3, 1e-9) << jaw.name;
    }
}

TEST(OrthodonticArch, ContactsOnOnePointStayFinite) {
    // Every contact picked on the same spot: teeth of no width, an arch of no length.
    const std::vector<N3Vector> same(8, v(3, 4, 5));
    ArchSettings settings;
    settings.expansionX = 2;
    settings.expansionY = 2;
    const MXRuler::ArchAlignment arch = alignArch(same, settings);
    EXPECT_TRUE(std::isfinite(arch.lengthDiscrepancy));
    for (const N3Vector& p : arch.curveNodes) EXPECT_TRUE(std::isfinite(p.x + p.y + p.z));
    for (const N3Vector& p : arch.alignedPoints) EXPECT_TRUE(std::isfinite(p.x + p.y + p.z));
}

// The rulers with the analysis's aligner (installed when the plug-in library loads).
TEST(OrthodonticArch, RulerTakesTheArchOfItsMeasuredTeeth) {
    mx::analysis::installArchAligner();
    ASSERT_TRUE(MXRuler::hasArchAligner());
    MXRuler ruler(&kView);
    ruler.lengthDiscrepancy = 2.5;
    ruler.alignCurvePoint3DPositionArray = {platform::boxed(platform::Point3D(1, 2, 3))};
    const std::vector<N3Vector> contacts = straightTeeth(6, 5, 6);
    // Fewer than four points: no curve, the aligned points and the discrepancy stay.
    for (size_t i = 0; i < 3; ++i) {
        ruler.insertMeasurePointAtPosition(contacts[i].x, contacts[i].y, contacts[i].z);
        EXPECT_FALSE(ruler.hasCurve()) << i + 1 << " points";
        EXPECT_EQ(ruler.lengthDiscrepancy, 2.5) << i + 1 << " points";
        EXPECT_EQ(ruler.alignCurvePoint3DPositionArray.size(), 1) << i + 1 << " points";
    }
    for (size_t i = 3; i < contacts.size(); ++i) ruler.insertMeasurePointAtPosition(contacts[i].x, contacts[i].y, contacts[i].z);
    ASSERT_TRUE(ruler.hasCurve());
    EXPECT_NEAR(ruler.lengthDiscrepancy, 5, 2 * kAlong);
    EXPECT_EQ(ruler.indexOfMidlineAlignPoint, 3);
    ASSERT_EQ(ruler.alignCurvePoint3DPositionArray.size(), 7);
    const auto midline = ruler.alignCurvePoint3DPositionArray.at(3).value<platform::Point3D>();
    EXPECT_NEAR(midline.x, 17, kAlong);

    // A setting reruns the arch: stripping the first side moves its outer end by 1.5 mm.
    ruler.setStripping(5);
    EXPECT_NEAR(ruler.alignCurvePoint3DPositionArray.at(0).value<platform::Point3D>().x, 3.5, kAlong);
    EXPECT_NEAR(ruler.lengthDiscrepancy, 6.5, 2 * kAlong);

    // A measure range of the middle teeth lays only those: teeth 1 to 4.
    ruler.setStripping(0);
    ruler.startMeasure = 1;
    ruler.endMeasure = 4;
    ruler.updateCurve();
    ASSERT_EQ(ruler.alignCurvePoint3DPositionArray.size(), 5);
    EXPECT_EQ(ruler.indexOfMidlineAlignPoint, 2);
    EXPECT_NEAR(ruler.alignCurvePoint3DPositionArray.at(2).value<platform::Point3D>().x, 17, kAlong);
    EXPECT_NEAR(ruler.lengthDiscrepancy, 3, 2 * kAlong);

    // A continuous ruler has no teeth: no curve, whatever its points.
    MXRuler continuous(&kView);
    continuous.mode = MXRuler::Continuous;
    continuous.lengthDiscrepancy = -1;
    for (const N3Vector& p : contacts) continuous.insertMeasurePointAtPosition(p.x, p.y, p.z);
    EXPECT_FALSE(continuous.hasCurve());
    EXPECT_EQ(continuous.lengthDiscrepancy, -1);
}

}  // namespace orthodontic_arch_test
