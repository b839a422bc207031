// The articulator's geometry: the Bonwill triangle, condyles and jaw pose of worked examples, the
// choice of the Bonwill point among three picks, the 19-number list, and the values it refuses so
// that no result is ever NaN.
#include <gtest/gtest.h>

#include <QVariantList>

#include <vtkActor.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "platform/BoxedValues.h"
#include "plugin/plan/MXArticulator.h"

namespace articulator_model_test {

using mx::MXArticulator;
using platform::Point3D;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

void expectNear(const Point3D& actual, const Point3D& expected, double tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what << " z";
}

bool allFinite(const MXArticulator& m) {
    for (const Point3D& p : {m.occNormal(), m.protrusionVector(), m.protrusionNormal(), m.bonwillTriangleVector(), m.leftCondylarPoint(),
                             m.rightCondylarPoint(), m.rotationPoint(), m.dynLeft(), m.dynRight(), m.dynRotationPoint(), m.dynBonwillPoint(),
                             m.getTranslationVector(), m.getOrientation()})
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    return std::isfinite(m.biteOpeningAngleInRad()) && std::isfinite(m.biteLaterotrusionAngleInRad());
}

TEST(ArticulatorModel, DefaultTriangleMatchesTheWorkedExample) {
    const MXArticulator m;
    expectNear(m.occlusalPoint1(), {-20, 10, 7.935}, 1e-3, "occlusal point 1");
    expectNear(m.occlusalPoint2(), {20, 10, 7.935}, 1e-3, "occlusal point 2");
    expectNear(m.occNormal(), {0, -0.174, 0.985}, 1e-3, "occlusal normal");
    EXPECT_NEAR(m.bonwillTriangleHeight(), 90.933, 1e-3);
    expectNear(m.leftCondylarPoint(), {52.5, 42.115, 48.187}, 1e-3, "left condyle");
    expectNear(m.rightCondylarPoint(), {-52.5, 42.115, 48.187}, 1e-3, "right condyle");
    expectNear(m.rotationPoint(), {0, 42.115, 48.187}, 1e-3, "rotation centre");
    // The triangle descends 32 degrees (tilt 10 + Balkwill 22), the protrusion 35 (condylar angle).
    const double rad = std::numbers::pi / 180.0;
    expectNear(m.bonwillTriangleVector(), {0, -std::cos(32 * rad), -std::sin(32 * rad)}, 1e-9, "triangle vector");
    expectNear(m.protrusionVector(), {0, -std::cos(35 * rad), -std::sin(35 * rad)}, 1e-9, "protrusion");
    expectNear(m.protrusionNormal(), {0, -0.574, 0.819}, 1e-3, "protrusion normal");
    // At rest the moved points are the points.
    expectNear(m.getTranslationVector(), {0, 0, 0}, 1e-12, "translation at rest");
    expectNear(m.getOrientation(), {0, 0, 0}, 1e-12, "orientation at rest");
}

// Jaw movements of a new articulator against hand-computed poses.
TEST(ArticulatorModel, MovementsGiveTheWorkedPoses) {
    const struct {
        const char* name;
        bool maxillary;
        std::function<bool(MXArticulator&)> move;
        Point3D translation;
        Point3D orientation;
        Point3D dynLeft;
    } cases[] = {
        {"mandibular opening 10", false, [](MXArticulator& m) { return m.setBiteOpening(10); }, {0, -4.825, 8.759}, {-6.304, 0, 0},
         {52.5, 42.115, 48.187}},
        {"maxillary opening 10", true, [](MXArticulator& m) { return m.setBiteOpening(10); }, {0, 5.757, -8.176}, {6.304, 0, 0},
         {52.5, 42.115, 48.187}},
        {"mandibular protrusion 2", false, [](MXArticulator& m) { return m.setBiteProtrusion(2); }, {0, 1.638, 1.147}, {0, 0, 0},
         {52.5, 43.753, 49.334}},
        {"maxillary protrusion 2", true, [](MXArticulator& m) { return m.setBiteProtrusion(2); }, {0, -1.638, -1.147}, {0, 0, 0},
         {52.5, 40.477, 47.040}},
        // The left condyle is the pivot; the side shift is the angle in degrees (below 5).
        {"mandibular laterotrusion 5", false, [](MXArticulator& m) { return m.setBiteLaterotrusion(5); }, {7.111, -1.963, -1.374},
         {0, 0, 0}, {55.229, 42.115, 48.187}},
    };
    for (const auto& c : cases) {
        MXArticulator m;
        m.setIsMaxillary(c.maxillary);
        ASSERT_TRUE(c.move(m)) << c.name;
        expectNear(m.getTranslationVector(), c.translation, 2e-3, std::string(c.name) + " translation");
        expectNear(m.dynLeft(), c.dynLeft, 2e-3, std::string(c.name) + " moved left condyle");
        if (std::string(c.name).find("laterotrusion") == std::string::npos)
            expectNear(m.getOrientation(), c.orientation, 2e-3, std::string(c.name) + " orientation");
    }
    MXArticulator m;
    ASSERT_TRUE(m.setBiteOpening(10));
    EXPECT_NEAR(m.biteOpeningAngleInRad() * 180 / std::numbers::pi, 6.304, 1e-3);
    ASSERT_TRUE(m.setBiteLaterotrusion(5));
    EXPECT_NEAR(m.biteLaterotrusionAngleInRad() * 180 / std::numbers::pi, 2.729, 1e-3);
}

// Laterotrusion: the side shift stops at sideShift, the working side follows the sign, the pivot
// condyle only shifts, and the orientation turns about y and z with the side.
TEST(ArticulatorModel, LaterotrusionShiftsTowardsTheWorkingSide) {
    const struct {
        double laterotrusion;
        double sideShift;
        double shift;  // how far the pivot condyle moves in x
        bool leftPivot;
    } cases[] = {{5, 5, 2.729, true}, {-5, 5, -2.729, false}, {5, 1.5, 1.5, true}, {-10, 2, -2, false}, {10, 10, 5.46, true}};
    for (const auto& c : cases) {
        MXArticulator m;
        ASSERT_TRUE(m.setSideShift(c.sideShift));
        ASSERT_TRUE(m.setBiteLaterotrusion(c.laterotrusion));
        const Point3D pivot = c.leftPivot ? m.dynLeft() : m.dynRight();
        const Point3D rest = c.leftPivot ? m.leftCondylarPoint() : m.rightCondylarPoint();
        expectNear(pivot, {rest.x + c.shift, rest.y, rest.z}, 2e-3, "pivot for " + std::to_string(c.laterotrusion));
        // The other condyle keeps its distance to the pivot.
        const Point3D other = c.leftPivot ? m.dynRight() : m.dynLeft();
        EXPECT_NEAR(std::hypot(other.x - pivot.x, other.y - pivot.y, other.z - pivot.z), 105.0, 1e-9);
        // The jaw turns about z and y, towards the working side: mandibular (the antagonist is
        // the maxilla) counter-clockwise seen from above for a left laterotrusion.
        const Point3D o = m.getOrientation();
        EXPECT_GT(std::abs(o.z), 0.1) << c.laterotrusion;
        EXPECT_GT(std::abs(o.y), 0.1) << c.laterotrusion;
        EXPECT_EQ(o.z > 0, c.laterotrusion > 0) << c.laterotrusion;
    }
}

// A laterotrusion to the right is the mirror image of the same one to the left (the default
// articulator is symmetric about x = 0): the turn about x stays, those about y and z change sign;
// with and without an opening, in both jaws.
TEST(ArticulatorModel, RightLaterotrusionMirrorsTheLeftOne) {
    const struct {
        bool maxillary;
        double opening;
        double laterotrusion;
    } cases[] = {{false, 0, 5}, {false, 12, 5}, {true, 0, 3}, {true, 20, 8}, {false, 30, 0.5}};
    for (const auto& c : cases) {
        const std::string what = std::string(c.maxillary ? "maxillary" : "mandibular") + ", opening " + std::to_string(c.opening) +
                                 ", laterotrusion " + std::to_string(c.laterotrusion);
        MXArticulator left, right;
        for (MXArticulator* m : {&left, &right}) {
            m->setIsMaxillary(c.maxillary);
            ASSERT_TRUE(m->setBiteOpening(c.opening)) << what;
        }
        ASSERT_TRUE(left.setBiteLaterotrusion(c.laterotrusion)) << what;
        ASSERT_TRUE(right.setBiteLaterotrusion(-c.laterotrusion)) << what;
        const Point3D l = left.getOrientation(), r = right.getOrientation();
        EXPECT_GT(std::abs(l.y), 1e-3) << what;
        EXPECT_NEAR(r.x, l.x, 1e-9) << what;
        EXPECT_NEAR(r.y, -l.y, 1e-9) << what;
        EXPECT_NEAR(r.z, -l.z, 1e-9) << what;
        // The moved points mirror too.
        expectNear(right.dynBonwillPoint(), {-left.dynBonwillPoint().x, left.dynBonwillPoint().y, left.dynBonwillPoint().z}, 1e-9,
                   what + " moved Bonwill point");
        expectNear(right.dynRight(), {-left.dynLeft().x, left.dynLeft().y, left.dynLeft().z}, 1e-9, what + " working condyle");
    }
}

// The three moved points are one rigid jaw: turned by the orientation (as the 3D toolkit turns an
// actor: about y, then x, then z) about the Bonwill point and carried onto the moved Bonwill point,
// the condyles land on the moved condyles, whatever the movements, the picked points, the sagittal
// angle and the jaw.
TEST(ArticulatorModel, JawMovesAsOneBody) {
    const Point3D front{1, -30, 2}, left{-22, 12, 8}, right{21, 14, 9};
    const struct {
        const char* name;
        bool maxillary;
        bool picked;
        double angleZ;
        double opening, protrusion, laterotrusion;
    } cases[] = {
        {"mandibular opening", false, false, 0, 10, 0, 0},
        {"maxillary opening", true, false, 0, 10, 0, 0},
        {"mandibular opening, sagittal angle 10", false, false, 10, 10, 0, 0},
        {"mandibular protrusion", false, false, 0, 0, 2, 0},
        {"mandibular left laterotrusion", false, false, 0, 0, 0, 5},
        {"maxillary right laterotrusion", true, false, 0, 0, 0, -5},
        {"mandibular, all three to the left", false, false, 0, 10, 2, 5},
        {"mandibular, all three to the right", false, true, -6, 12, 3, -4},
        {"maxillary, all three to the left", true, true, 8, 40, 10, 10},
        {"maxillary, all three to the right", true, false, 0, 40, 0, -10},
    };
    for (const auto& c : cases) {
        MXArticulator m;
        m.setIsMaxillary(c.maxillary);
        if (c.picked) {
            ASSERT_TRUE(m.setOcclusalPoint1(left, front, right)) << c.name;
        }
        ASSERT_TRUE(m.setAngleZ(c.angleZ)) << c.name;
        ASSERT_TRUE(m.setBiteOpening(c.opening) && m.setBiteProtrusion(c.protrusion) && m.setBiteLaterotrusion(c.laterotrusion)) << c.name;
        const Point3D o = m.getOrientation();
        vtkNew<vtkActor> turn;
        turn->SetOrientation(o.x, o.y, o.z);
        vtkMatrix4x4* R = turn->GetMatrix();
        const Point3D B = m.bonwillPoint(), moved = m.dynBonwillPoint();
        const auto place = [&](const Point3D& p) {
            const double d[4] = {p.x - B.x, p.y - B.y, p.z - B.z, 0.0};
            double t[4];
            R->MultiplyPoint(d, t);
            return Point3D(moved.x + t[0], moved.y + t[1], moved.z + t[2]);
        };
        expectNear(place(m.leftCondylarPoint()), m.dynLeft(), 1e-9, std::string(c.name) + " left condyle");
        expectNear(place(m.rightCondylarPoint()), m.dynRight(), 1e-9, std::string(c.name) + " right condyle");
        expectNear(place(m.rotationPoint()), m.dynRotationPoint(), 1e-9, std::string(c.name) + " rotation centre");
    }
}

// The most anterior pick (smallest y) becomes the Bonwill point; of equal ones the earliest, and
// never the most posterior one.
TEST(ArticulatorModel, BonwillPointIsTheMostAnteriorPick) {
    const Point3D front{0, -30, 1}, left{-22, 12, 8}, right{21, 14, 9};
    const Point3D tieA{-5, -30, 1}, tieB{5, -30, 1.5}, back{0, 20, 9};
    const struct {
        const char* name;
        Point3D a, b, c;
        Point3D bonwill, occ1, occ2;
    } cases[] = {
        {"first", front, left, right, front, left, right},
        {"second", left, front, right, front, left, right},
        {"third", left, right, front, front, left, right},
        {"tie of the first two, third behind", tieA, tieB, back, tieA, tieB, back},
        {"tie of the last two, first behind", back, tieA, tieB, tieA, back, tieB},
        {"tie of first and last, second behind", tieA, back, tieB, tieA, back, tieB},
    };
    for (const auto& c : cases) {
        MXArticulator m;
        ASSERT_TRUE(m.setOcclusalPoint1(c.a, c.b, c.c)) << c.name;
        EXPECT_EQ(m.bonwillPoint(), c.bonwill) << c.name;
        EXPECT_EQ(m.occlusalPoint1(), c.occ1) << c.name;
        EXPECT_EQ(m.occlusalPoint2(), c.occ2) << c.name;
        EXPECT_TRUE(allFinite(m)) << c.name;
    }
}

QVariantList storedList() {
    return {110.0, 100.0, 30.0, 20.0, 4.0, 3.0, 10.0, 2.0, -5.0, 1.0, -30.0, 2.0, -18.0, 12.0, 8.0, 19.0, 13.0, 9.0, true};
}

TEST(ArticulatorModel, StoredListRoundTripsAndReselectsTheBonwillPoint) {
    MXArticulator m;
    ASSERT_TRUE(m.setArticulatorPropertiesWithArray(storedList()));
    EXPECT_EQ(m.getArticulatorProperties(), storedList());
    EXPECT_TRUE(allFinite(m));
    // The list's movements are applied: the same pose as set one by one.
    MXArticulator byHand;
    byHand.setIsMaxillary(true);
    ASSERT_TRUE(byHand.setBonwillSideDistance(100) && byHand.setInterCondylarDistance(110) && byHand.setCondylarAngle(30) &&
                byHand.setBalkwillAngle(20) && byHand.setSideShift(4) && byHand.setAngleZ(3));
    ASSERT_TRUE(byHand.setOcclusalPoint1({1, -30, 2}, {-18, 12, 8}, {19, 13, 9}));
    ASSERT_TRUE(byHand.setBiteOpening(10) && byHand.setBiteProtrusion(2) && byHand.setBiteLaterotrusion(-5));
    expectNear(m.getTranslationVector(), byHand.getTranslationVector(), 1e-9, "translation");
    expectNear(m.getOrientation(), byHand.getOrientation(), 1e-9, "orientation");

    // Points stored out of order: the Bonwill point is chosen again by y.
    QVariantList shuffled = storedList();
    for (int i = 0; i < 3; ++i) std::swap(shuffled[9 + i], shuffled[15 + i]);
    MXArticulator r;
    ASSERT_TRUE(r.setArticulatorPropertiesWithArray(shuffled));
    EXPECT_EQ(r.bonwillPoint(), Point3D(1, -30, 2));
    EXPECT_EQ(r.occlusalPoint1(), Point3D(19, 13, 9));
    EXPECT_EQ(r.occlusalPoint2(), Point3D(-18, 12, 8));
}

// Lists the articulator must not take, and values out of its domain in a list: nothing changes.
TEST(ArticulatorModel, RefusedListsChangeNothing) {
    auto with = [](int index, QVariant value) {
        QVariantList list = storedList();
        list[index] = value;
        return list;
    };
    QVariantList shorter = storedList();
    shorter.removeLast();
    QVariantList longer = storedList();
    longer.append(1.0);
    QVariantList collinear = storedList();
    for (int i = 0; i < 9; ++i) collinear[9 + i] = double(i / 3) * (i % 3 == 1 ? 10.0 : 1.0);
    const struct {
        const char* name;
        QVariantList list;
    } cases[] = {
        {"18 entries", shorter},
        {"20 entries", longer},
        {"text", with(0, QStringLiteral("105"))},
        {"NaN distance", with(0, kNaN)},
        {"infinite angle", with(2, kInf)},
        {"condyles further apart than two sides", with(0, 200.0 + 1e-9)},
        {"condyles exactly two sides apart", with(0, 200.0)},
        {"no intercondylar distance", with(0, 0.0)},
        {"opening beyond twice the height", with(6, 2.0 * std::sqrt(100.0 * 100.0 - 55.0 * 55.0) + 1e-6)},
        {"laterotrusion beyond twice the side", with(8, -200.0 - 1e-6)},
        {"occlusal points on one line", collinear},
    };
    for (const auto& c : cases) {
        MXArticulator m;
        ASSERT_TRUE(m.setBiteOpening(3));
        const QVariantList before = m.getArticulatorProperties();
        const Point3D pose = m.getTranslationVector();
        EXPECT_FALSE(m.setArticulatorPropertiesWithArray(c.list)) << c.name;
        EXPECT_EQ(m.getArticulatorProperties(), before) << c.name;
        EXPECT_EQ(m.getTranslationVector(), pose) << c.name;
        EXPECT_TRUE(allFinite(m)) << c.name;
    }
    // The limits of the geometry themselves are taken by the setters; a stored list takes only what
    // the articulator window takes (MXArticulatorLimits), far within them.
    const double height = std::sqrt(100.0 * 100.0 - 55.0 * 55.0);
    using Setter = bool (MXArticulator::*)(double);
    const std::pair<Setter, double> limits[] = {{&MXArticulator::setBiteOpening, 2.0 * height},
                                                {&MXArticulator::setBiteOpening, -2.0 * height},
                                                {&MXArticulator::setBiteLaterotrusion, 200.0},
                                                {&MXArticulator::setBiteLaterotrusion, -200.0},
                                                {&MXArticulator::setInterCondylarDistance, 150.0}};
    for (const auto& [set, value] : limits) {
        MXArticulator m;
        ASSERT_TRUE(m.setArticulatorPropertiesWithArray(storedList()));
        EXPECT_TRUE((m.*set)(value)) << value;
        EXPECT_TRUE(allFinite(m));
        MXArticulator stored;
        EXPECT_EQ(stored.setArticulatorPropertiesWithArray(m.getArticulatorProperties()), value == 150.0) << value;
    }
}

// Each setter refuses a value out of the domain, keeps the old one and every result finite; the
// settings are checked against the movements already set.
TEST(ArticulatorModel, SettersRefuseValuesWithoutGeometry) {
    const double height = std::sqrt(105.0 * 105.0 - 52.5 * 52.5);
    const struct {
        const char* name;
        std::function<bool(MXArticulator&)> set;
        bool accepted;
    } cases[] = {
        {"opening at twice the height", [&](MXArticulator& m) { return m.setBiteOpening(2 * height); }, true},
        {"opening past twice the height", [&](MXArticulator& m) { return m.setBiteOpening(2 * height + 1e-6); }, false},
        {"negative opening past the limit", [&](MXArticulator& m) { return m.setBiteOpening(-2 * height - 1e-6); }, false},
        {"laterotrusion at twice the side", [](MXArticulator& m) { return m.setBiteLaterotrusion(210); }, true},
        {"laterotrusion past twice the side", [](MXArticulator& m) { return m.setBiteLaterotrusion(210.001); }, false},
        {"NaN protrusion", [](MXArticulator& m) { return m.setBiteProtrusion(kNaN); }, false},
        {"infinite protrusion", [](MXArticulator& m) { return m.setBiteProtrusion(kInf); }, false},
        // Finite, but the moved condyles' midpoint overflows.
        {"protrusion past any geometry", [](MXArticulator& m) { return m.setBiteProtrusion(1.5e308); }, false},
        {"condyles just apart below two sides", [](MXArticulator& m) { return m.setInterCondylarDistance(209.9); }, true},
        {"condyles two sides apart", [](MXArticulator& m) { return m.setInterCondylarDistance(210); }, false},
        {"condyles together", [](MXArticulator& m) { return m.setInterCondylarDistance(0); }, false},
        {"condyles a hair apart", [](MXArticulator& m) { return m.setInterCondylarDistance(1e-6); }, true},
        {"negative intercondylar distance", [](MXArticulator& m) { return m.setInterCondylarDistance(-10); }, false},
        {"side shorter than half the condyles", [](MXArticulator& m) { return m.setBonwillSideDistance(52.5); }, false},
        {"NaN Balkwill angle", [](MXArticulator& m) { return m.setBalkwillAngle(kNaN); }, false},
        {"infinite angle Z", [](MXArticulator& m) { return m.setAngleZ(-kInf); }, false},
        {"NaN condylar angle", [](MXArticulator& m) { return m.setCondylarAngle(kNaN); }, false},
        {"NaN side shift", [](MXArticulator& m) { return m.setSideShift(kNaN); }, false},
        {"a coincident pick", [](MXArticulator& m) { return m.setOcclusalPoint1({0, -30, 0}, {0, -30, 0}, {10, 10, 5}); }, false},
        {"picks on one line", [](MXArticulator& m) { return m.setOcclusalPoint1({0, -30, 0}, {10, 0, 1}, {20, 30, 2}); }, false},
        // Off the line by a nanometre: no plane either.
        {"picks all but on one line", [](MXArticulator& m) { return m.setOcclusalPoint1({0, -30, 0}, {10, 0, 1}, {20, 30, 2 + 1e-9}); }, false},
        {"picks off one line by a hundredth of a millimetre", [](MXArticulator& m) { return m.setOcclusalPoint1({0, -30, 0}, {10, 0, 1}, {20, 30, 2.01}); }, true},
    };
    for (const auto& c : cases) {
        MXArticulator m;
        ASSERT_TRUE(m.setBiteProtrusion(1.0));
        const QVariantList before = m.getArticulatorProperties();
        EXPECT_EQ(c.set(m), c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(m.getArticulatorProperties(), before) << c.name;
        }
        EXPECT_TRUE(allFinite(m)) << c.name;
    }
    // A setting that would leave the current opening without an angle is refused.
    MXArticulator m;
    ASSERT_TRUE(m.setBiteOpening(150));
    EXPECT_FALSE(m.setBonwillSideDistance(80));
    EXPECT_EQ(m.bonwillSideDistance(), 105.0);
    EXPECT_FALSE(m.setInterCondylarDistance(160));
    EXPECT_TRUE(allFinite(m));
}

}  // namespace articulator_model_test
