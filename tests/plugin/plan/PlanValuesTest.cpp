// What a plan's points and tooth poses can be: the checks the plan's readers apply before a value
// reaches the 3D view.
#include <gtest/gtest.h>

#include <QVariantList>

#include <cmath>
#include <limits>

#include "platform/BoxedValues.h"
#include "plugin/plan/MXPlanValues.h"

namespace planvalues = mx::planvalues;
using platform::Point3D;

namespace {

// NaN compares false with everything, so a range check written as "refuse if above the limit"
// would let it pass. The rows that use it hold the readers to refusing it outright.
const double kValuesNaN = std::numeric_limits<double>::quiet_NaN();
const double kValuesInf = std::numeric_limits<double>::infinity();

TEST(PlanValues, APointOfTheViewIsFiniteAndWithinTenMetres) {
    const struct {
        Point3D p;
        bool ok;
    } rows[] = {
        {{0, 0, 0}, true},           {{10000, -10000, 10000}, true}, {{-10000, 10000, -10000}, true},
        {{10000.001, 0, 0}, false},  {{0, -10000.001, 0}, false},    {{0, 0, 1e30}, false},
        {{kValuesNaN, 0, 0}, false}, {{0, kValuesInf, 0}, false},    {{0, 0, -kValuesInf}, false},
        {{1e5, 10, 10}, false},      {{3.4e38, 0, 0}, false},
    };
    // The loop reports one source line for each row, so the coordinates are streamed to tell which
    // row failed.
    for (const auto& row : rows) {
        EXPECT_EQ(planvalues::isPoint(platform::boxed(row.p)), row.ok) << row.p.x << " " << row.p.y << " " << row.p.z;
    }
    // A plain number, a 2D point and an empty variant are refused for their type, whatever they
    // hold.
    EXPECT_FALSE(planvalues::isPoint(QVariant(1.0)));
    EXPECT_FALSE(planvalues::isPoint(QVariant::fromValue(platform::Point2D(1, 2))));
    EXPECT_FALSE(planvalues::isPoint(QVariant()));
}

TEST(PlanValues, FirstInvalidPointOfAList) {
    const QVariant good = platform::boxed(Point3D(1, 2, 3));
    // The result is an index, so 0 would name the first entry; -1 stands for "none invalid", also
    // for an empty list.
    EXPECT_EQ(planvalues::firstInvalidPoint({}), -1);
    EXPECT_EQ(planvalues::firstInvalidPoint({good, good}), -1);
    // Entries 1 and 2 are both invalid here, and the lower index is the one returned.
    EXPECT_EQ(planvalues::firstInvalidPoint({good, platform::boxed(Point3D(0, 0, 1e30)), QStringLiteral("x")}), 1);
    EXPECT_EQ(planvalues::firstInvalidPoint({good, good, QStringLiteral("x")}), 2);
}

TEST(PlanValues, ATeethPoseIsTenNumbersOfAToothsRange) {
    const QVariantList good{1.0, -2.0, 3.0, 10.0, -20.0, 359.0, 1.1, 1.0, 0.9, true};
    EXPECT_TRUE(planvalues::isToothPose(good));
    // Works on a copy of the good pose, so each row changes one entry and a refusal can come from
    // that entry alone.
    const auto with = [&good](int index, const QVariant& value) {
        QVariantList list = good;
        list[index] = value;
        return QVariant(list);
    };
    // Entries 0 to 2 are tried against 10000, 3 to 5 against 360 either way, and 6 to 8 against
    // 0.1 and 10. Entry 9 is a flag that may also be the integer 0, but not text.
    const struct {
        int index;
        QVariant value;
        bool ok;
    } rows[] = {
        {0, 10000.0, true},  {0, 10000.001, false}, {1, kValuesNaN, false}, {3, 360.0, true},  {4, -360.0, true},
        {5, 360.001, false}, {6, 0.1, true},        {7, 10.0, true},        {8, 0.0999, false}, {6, 10.001, false},
        {7, -1.0, false},    {2, QStringLiteral("3"), false}, {9, 0, true}, {9, false, true},   {9, QStringLiteral("yes"), false},
    };
    for (const auto& row : rows) EXPECT_EQ(planvalues::isToothPose(with(row.index, row.value)), row.ok) << row.index << " " << row.value.toString().toStdString();
    QVariantList shorter = good;
    shorter.removeLast();
    EXPECT_FALSE(planvalues::isToothPose(shorter));
    EXPECT_FALSE(planvalues::isToothPose(QVariant(1.0)));
}

TEST(PlanValues, NumbersAreNumbersAndNotFlags) {
    EXPECT_EQ(planvalues::number(QVariant(2)), 2.0);
    EXPECT_EQ(planvalues::number(QVariant(2.5f)), 2.5);
    EXPECT_EQ(planvalues::number(QVariant(qint64(7))), 7.0);
    // QVariant itself would turn true into 1 and "2" into 2, so the type has to be looked at
    // before any conversion.
    EXPECT_FALSE(planvalues::number(QVariant(true)).has_value());
    EXPECT_FALSE(planvalues::number(QVariant(QStringLiteral("2"))).has_value());
    EXPECT_FALSE(planvalues::number(QVariant()).has_value());
    EXPECT_EQ(planvalues::replaced(QStringLiteral("the width"), 12.0), QStringLiteral("the width (now 12)"));
}

}  // namespace
