// The items of the tooth window's gum-bar pop-ups for both jaws and several counts of teeth, the
// selection kept or moved to the last item when a pop-up is refilled, and which section records
// are anchor pins and in what order.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>

#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/teeth/logic/GumBarItems.h"

namespace gumbaritems_test {

using mx::teeth::GumBarItems;

QStringList split(const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// The teeth and gaps run from the distal end of quadrant 2 (3) over the midline to the distal end of
// quadrant 1 (4); an odd count puts its extra tooth on the second side.
TEST(GumBarItems, TeethAndGapsRunAlongTheArchInBothJaws) {
    const struct {
        int count;
        bool maxillary;
        const char* teeth;
        const char* gaps;
    } cases[] = {
        {14, true, "27 26 25 24 23 22 21 11 12 13 14 15 16 17",
         "28/27 27/26 26/25 25/24 24/23 23/22 22/21 21/11 11/12 12/13 13/14 14/15 15/16 16/17 17/18"},
        {14, false, "37 36 35 34 33 32 31 41 42 43 44 45 46 47",
         "38/37 37/36 36/35 35/34 34/33 33/32 32/31 31/41 41/42 42/43 43/44 44/45 45/46 46/47 47/48"},
        {5, true, "22 21 11 12 13", "23/22 22/21 21/11 11/12 12/13 13/14"},
        {5, false, "32 31 41 42 43", "33/32 32/31 31/41 41/42 42/43 43/44"},
        {2, true, "21 11", "22/21 21/11 11/12"},
        {13, false, "36 35 34 33 32 31 41 42 43 44 45 46 47",
         "37/36 36/35 35/34 34/33 33/32 32/31 31/41 41/42 42/43 43/44 44/45 45/46 46/47 47/48"},
        {1, true, "11", "21/11 11/12"},
        {0, true, "", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.count << (k.maxillary ? " maxilla" : " mandible"));
        EXPECT_EQ(GumBarItems::toothTitles(k.count, k.maxillary), split(k.teeth));
        EXPECT_EQ(GumBarItems::gapTitles(k.count, k.maxillary), split(k.gaps));
    }
}

// A refilled pop-up keeps its selection while the item exists, else selects its last item.
TEST(GumBarItems, SelectionMovesToTheLastItemOfASmallerPopUp) {
    const struct {
        qint64 index;
        int count;
        qint64 expected;
    } cases[] = {{0, 15, 0}, {14, 15, 14}, {14, 11, 10}, {10, 11, 10}, {11, 11, 10}, {3, 11, 3}, {-1, 11, 0}, {5, 0, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.index << " of " << k.count);
        EXPECT_EQ(GumBarItems::clampedIndex(k.index, k.count), k.expected);
    }
}

mx::TransverseViewDataPtr record(bool implant, bool anchorPin) {
    auto r = std::make_shared<mx::TransverseViewData>(nullptr, 0.5f);
    if (implant) r->parentROIRelativePoints() = {platform::Point2D{0.0, -5.0}, platform::Point2D{1.0, 6.0}};
    r->drillSleeve()->setIsAnchorPinSleeve(anchorPin);
    return r;
}

// Anchor pins: implants on anchor-pin sleeves only, by key; a section whose implant was deleted
// keeps its sleeve but is no pin, and a record without a sleeve is none either.
TEST(GumBarItems, AnchorPinsAreImplantsOnPinSleevesByKey) {
    mx::TransverseViewDataDic records;
    records.insert(QStringLiteral("0.700000"), record(true, true));
    records.insert(QStringLiteral("0.500000"), record(true, false));
    records.insert(QStringLiteral("0.250000"), record(true, true));
    records.insert(QStringLiteral("0.400000"), record(false, true));
    auto sleeveless = record(true, true);
    sleeveless->setDrillSleeve(nullptr);
    records.insert(QStringLiteral("0.600000"), sleeveless);
    records.insert(QStringLiteral("0.800000"), nullptr);
    EXPECT_EQ(GumBarItems::anchorPinKeys(records), (QStringList{QStringLiteral("0.250000"), QStringLiteral("0.700000")}));
    EXPECT_TRUE(GumBarItems::anchorPinKeys({}).isEmpty());
}

}  // namespace gumbaritems_test
