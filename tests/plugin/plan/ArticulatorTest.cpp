// The articulator's stored form: a list of exactly 19 numbers, anything else is ignored.
#include <gtest/gtest.h>

#include <QVariantList>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "platform/KeyedArchive.h"
#include "plugin/plan/MXArticulator.h"

using mx::MXArticulator;

namespace {

QVariantList storedList() {
    return {110.0, 100.0, 30.0, 20.0, 4.0, 3.0, 10.0, 2.0, -5.0, 1.0, -30.0, 2.0,
            -18.0, 12.0, 8.0, 19.0, 13.0, 9.0, true};
}

TEST(Articulator, NewArticulatorListsItsStartValues) {
    const QVariantList list = MXArticulator().getArticulatorProperties();
    ASSERT_EQ(list.size(), 19);
    const double rise = 45.0 / std::tan(80.0 * std::numbers::pi / 180.0);  // about 7.935
    const double expected[18] = {105, 105, 35, 22, 5, 0, 0, 0, 0, 0, -35, 0, -20, 10, rise, 20, 10, rise};
    for (int i = 0; i < 18; ++i) EXPECT_NEAR(list.at(i).toDouble(), expected[i], 1e-12) << "entry " << i;
    EXPECT_EQ(list.at(18), QVariant(false));
}

TEST(Articulator, ExactlyNineteenNumbersAreApplied) {
    MXArticulator articulator;
    articulator.setArticulatorPropertiesWithArray(storedList());
    EXPECT_EQ(articulator.getArticulatorProperties(), storedList());
    EXPECT_TRUE(articulator.isMaxillary());
    EXPECT_EQ(articulator.occlusalPoint2(), platform::Point3D(19.0, 13.0, 9.0));
}

TEST(Articulator, OtherListsChangeNothing) {
    QVariantList shorter = storedList();
    shorter.removeLast();
    QVariantList longer = storedList();
    longer.append(1.0);
    QVariantList withText = storedList();
    withText[4] = QStringLiteral("4.0");
    QVariantList withPoint = storedList();
    withPoint[9] = platform::boxed(platform::Point3D(1, 2, 3));
    const struct {
        const char* name;
        QVariantList list;
    } cases[] = {{"empty", {}}, {"18 entries", shorter}, {"20 entries", longer}, {"text entry", withText}, {"point entry", withPoint}};
    for (const auto& c : cases) {
        MXArticulator articulator;
        const QVariantList before = articulator.getArticulatorProperties();
        articulator.setArticulatorPropertiesWithArray(c.list);
        EXPECT_EQ(articulator.getArticulatorProperties(), before) << c.name;
    }
}

TEST(Articulator, StoredListSurvivesThePlanningArchive) {
    MXArticulator articulator;
    articulator.setArticulatorPropertiesWithArray(storedList());
    const QVariant back =
        platform::KeyedUnarchiver::unarchiveObject(platform::KeyedArchiver::archivedData(articulator.getArticulatorProperties()));
    MXArticulator restored;
    restored.setArticulatorPropertiesWithArray(back.toList());
    EXPECT_EQ(restored.getArticulatorProperties(), storedList());
}

// Values for which the triangle has a geometry but no jaw does (a distance of kilometres, an angle
// beyond half a turn, a negative side shift, a point far beyond the 3D view) are refused by the
// setters and by a stored list alike; the limits themselves are accepted.
TEST(Articulator, ValuesNoJawCanHaveAreRefused) {
    using Setter = bool (MXArticulator::*)(double);
    const struct {
        const char* name;
        Setter set;
        double accepted, refused;
    } rows[] = {
        {"condylar angle", &MXArticulator::setCondylarAngle, 180.0, 180.001},
        {"condylar angle below", &MXArticulator::setCondylarAngle, -180.0, -180.001},
        {"Balkwill angle", &MXArticulator::setBalkwillAngle, -180.0, -1e9},
        {"sagittal angle", &MXArticulator::setAngleZ, 180.0, 2147483647.0},
        {"side shift", &MXArticulator::setSideShift, 1000.0, 1000.001},
        {"negative side shift", &MXArticulator::setSideShift, 0.0, -0.001},
        {"protrusion", &MXArticulator::setBiteProtrusion, 1000.0, 1000.001},
        {"protrusion backwards", &MXArticulator::setBiteProtrusion, -1000.0, -1e30},
    };
    for (const auto& row : rows) {
        MXArticulator m;
        EXPECT_TRUE((m.*row.set)(row.accepted)) << row.name;
        const QVariantList before = m.getArticulatorProperties();
        EXPECT_FALSE((m.*row.set)(row.refused)) << row.name;
        EXPECT_EQ(m.getArticulatorProperties(), before) << row.name;
    }
    // Distances: the triangle of two sides of 1000 mm is a jaw's at most.
    MXArticulator wide;
    EXPECT_TRUE(wide.setBonwillSideDistance(1000.0));
    EXPECT_TRUE(wide.setInterCondylarDistance(1000.0));
    EXPECT_FALSE(wide.setBonwillSideDistance(1000.001));
    EXPECT_FALSE(wide.setInterCondylarDistance(1e9));
    EXPECT_EQ(wide.bonwillSideDistance(), 1000.0);
    // Occlusal points within the 3D view's range only, and within one jaw's reach of each other.
    MXArticulator points;
    EXPECT_TRUE(points.setOcclusalPoint1({0, -10000, 0}, {-20, -9955, 8}, {20, -9955, 8}));
    EXPECT_FALSE(points.setOcclusalPoint1({0, -10000.001, 0}, {-20, -9955, 8}, {20, -9955, 8}));
    EXPECT_FALSE(points.setOcclusalPoint1({0, -35, 0}, {-20, 10, 1e5}, {20, 10, 8}));
    EXPECT_EQ(points.bonwillPoint(), platform::Point3D(0, -10000, 0));
    ASSERT_EQ(MXArticulator::kMaxPointSpread, 300.0);
    EXPECT_TRUE(points.setOcclusalPoint1({0, -35, 0}, {-150, 10, 8}, {150, 10, 8}));  // 300 mm apart
    EXPECT_FALSE(points.setOcclusalPoint1({0, -35, 0}, {-150.01, 10, 8}, {150, 10, 8}));
    EXPECT_FALSE(points.setOcclusalPoint1({0, -35, 0}, {-20, 10, 8}, {20, 10, 310}));  // 303 mm above the Bonwill point
    EXPECT_EQ(points.occlusalPoint1(), platform::Point3D(-150, 10, 8));
    // A stored list: refused whole for any one value no jaw can have, on either jaw.
    for (const bool maxillary : {true, false}) {
        for (const auto& [index, value] : std::initializer_list<std::pair<int, double>>{{0, 1e9}, {2, 200.0}, {4, -1.0}, {7, 1e30}, {11, 1e5}, {16, -2e4}}) {
            QVariantList list = storedList();
            list[18] = maxillary;
            list[1] = 1e9;  // the side too, so that the triangle alone would have a geometry
            list[index] = value;
            if (index != 0) list[1] = 100.0;
            MXArticulator m;
            const QVariantList before = m.getArticulatorProperties();
            EXPECT_FALSE(m.setArticulatorPropertiesWithArray(list)) << index << " " << value;
            EXPECT_EQ(m.getArticulatorProperties(), before) << index;
        }
    }
}

// The points of a stored list lie on one jaw: points 1000.01 mm out either way, away from the
// others, are refused with the whole list; the same jaw carried 1000.01 mm away (a scanner whose
// origin lies far from the patient) is kept.
TEST(Articulator, AStoredListsPointsLieOnOneJaw) {
    for (const double far : {1000.01, -1000.01}) {
        for (const int index : {9, 12, 16}) {
            SCOPED_TRACE(std::to_string(index) + " at " + std::to_string(far));
            QVariantList list = storedList();
            list[index] = far;
            MXArticulator m;
            const QVariantList before = m.getArticulatorProperties();
            EXPECT_FALSE(m.setArticulatorPropertiesWithArray(list));
            EXPECT_EQ(m.getArticulatorProperties(), before);
        }
        QVariantList carried = storedList();
        for (int index = 9; index < 18; ++index) carried[index] = carried[index].toDouble() + far;
        MXArticulator m;
        EXPECT_TRUE(m.setArticulatorPropertiesWithArray(carried)) << far;
        EXPECT_EQ(m.getArticulatorProperties(), carried);
    }
}

// A stored list takes only what the articulator window takes (MXArticulatorLimits): each setting
// and movement at its limit is read, just past it the list is refused whole.
TEST(Articulator, AStoredListTakesOnlyWhatTheWindowTakes) {
    using L = mx::MXArticulatorLimits;
    ASSERT_EQ(L::opening.maximum, 40.0);
    ASSERT_EQ(L::angle.maximum, 90.0);
    const struct {
        int index;
        const char* name;
        mx::MXNumberRange range;
    } rows[] = {
        {0, "intercondylar distance", L::interCondylarDistance}, {1, "Bonwill side distance", L::bonwillSideDistance},
        {2, "condylar angle", L::angle},         {3, "Balkwill angle", L::angle},
        {4, "side shift", L::sideShift},         {5, "sagittal angle", L::angle},
        {6, "opening", L::opening},              {7, "protrusion", L::protrusion},
        {8, "laterotrusion", L::laterotrusion},
    };
    for (const auto& row : rows) {
        for (const bool upper : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (upper ? " maximum" : " minimum"));
            const double limit = upper ? row.range.maximum : row.range.minimum;
            const double past = upper ? limit + 0.01 : limit - 0.01;
            QVariantList list = storedList();
            // A triangle that has a geometry at either limit of either distance.
            if (row.index == 0) list[1] = upper ? 300.0 : 100.0;
            if (row.index == 1) list[0] = upper ? 110.0 : 10.0;
            list[row.index] = limit;
            MXArticulator at;
            EXPECT_TRUE(at.setArticulatorPropertiesWithArray(list));
            EXPECT_EQ(at.getArticulatorProperties().at(row.index).toDouble(), limit);
            list[row.index] = past;
            MXArticulator beyond;
            const QVariantList before = beyond.getArticulatorProperties();
            EXPECT_FALSE(beyond.setArticulatorPropertiesWithArray(list));
            EXPECT_EQ(beyond.getArticulatorProperties(), before);
        }
    }
}

// The antagonist's turn about z takes the side of the laterotrusion, however small it is: it turns
// the line from the condyles' middle to the Bonwill point the way the moved points turn it, and
// the two jaws turn opposite ways for one laterotrusion.
TEST(Articulator, TheTurnOfASmallLaterotrusionTakesItsSide) {
    for (const bool maxillary : {true, false}) {
        for (const double side : {0.05, -0.05, 5.0, -5.0}) {
            MXArticulator m;
            m.setIsMaxillary(maxillary);
            ASSERT_TRUE(m.setBiteLaterotrusion(side));
            const platform::Point3D turn = m.getOrientation();
            const auto fromMiddle = [](platform::Point3D p, platform::Point3D a, platform::Point3D b) {
                return platform::Point3D{p.x - (a.x + b.x) / 2, p.y - (a.y + b.y) / 2, p.z - (a.z + b.z) / 2};
            };
            const platform::Point3D rest = fromMiddle(m.bonwillPoint(), m.leftCondylarPoint(), m.rightCondylarPoint());
            const platform::Point3D moved = fromMiddle(m.dynBonwillPoint(), m.dynLeft(), m.dynRight());
            const double pointsTurn = rest.x * moved.y - rest.y * moved.x;
            const std::string what = std::string(maxillary ? "maxilla " : "mandible ") + std::to_string(side);
            EXPECT_NE(turn.z, 0.0) << what;
            EXPECT_NE(pointsTurn, 0.0) << what;
            EXPECT_EQ(turn.z > 0.0, pointsTurn > 0.0) << what << " z " << turn.z;
            EXPECT_EQ(turn.z > 0.0, (side > 0.0) != maxillary) << what << " z " << turn.z;
        }
    }
}

}  // namespace
