// The articulator's stored form: a list of exactly 19 numbers, anything else is ignored.
#include <gtest/gtest.h>

#include <QVariantList>

#include <cmath>
#include <numbers>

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

}  // namespace
