// The tooth shapes of the teeth logic: shape numbers and their resources, standard widths.
#include <gtest/gtest.h>

#include <QString>

#include <array>
#include <cstddef>

#include "plugin/teeth/logic/TeethShapes.h"
#include "plugin/teeth/logic/ToothShapeKinds.h"

namespace teethshapes_test {

using mx::teeth::Shapes;

// Checks the static lookups of Shapes and the ShapeKind table against literal expected values,
// with no fixture or shared state, so the tests can run in any order. A shape number is text:
// quadrant 1 to 4, position 1 to 8, then an optional kind digit. The name and kind tests follow
// that text to a resource name, while the width tests follow the position and jaw to millimetres.
// Text that names no tooth is expected to give an empty name, zero or false.
TEST(TeethShapeNumbers, ResourceNames) {
    // 283 is tooth 28 of kind 3, hence 28a. A third digit that is no kind, as in 164 or 160, falls
    // back to the plain tooth, but a bad quadrant or position, or a fourth digit, gives no name at
    // all: 198 ends in the extractor digit and still stays empty because position 9 does not
    // exist.
    const struct {
        const char* number;
        const char* resource;  // empty: no shape
    } cases[] = {
        {"16", "16"}, {"161", "16p"}, {"162", "16b"}, {"163", "16a"}, {"164", "16"}, {"160", "16"},
        {"168", "ExtractorPostSup"}, {"368", "ExtractorPostInf"}, {"128", "ExtractorAntSup"},
        {"138", "ExtractorAntSup"}, {"148", "ExtractorPostSup"}, {"238", "ExtractorAntSup"},
        {"338", "ExtractorAntInf"}, {"348", "ExtractorPostInf"}, {"418", "ExtractorAntInf"},
        {"488", "ExtractorPostInf"}, {"119", "wedgeAnt"}, {"139", "wedgeAnt"}, {"149", "wedge"},
        {"269", "wedge"}, {"489", "wedge"}, {"11", "11"}, {"48", "48"}, {"283", "28a"},
        {"1", ""}, {"", ""}, {"1611", ""}, {"16111", ""}, {"19", ""}, {"10", ""}, {"51", ""},
        {"06", ""}, {"198", ""}, {"x6", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shapes::fileNameForShapeNumber(QString::fromLatin1(c.number)), QString::fromLatin1(c.resource))
            << c.number;
}

TEST(TeethShapeNumbers, QuadrantPositionJawAndKinds) {
    const struct {
        const char* number;
        int quadrant, position;
        // False also for text that is no tooth, so false alone does not mean the lower jaw; a
        // quadrant of 0 tells the two apart.
        bool maxillary;
    } cases[] = {
        {"11", 1, 1, true}, {"28", 2, 8, true}, {"31", 3, 1, false}, {"48", 4, 8, false},
        {"461", 4, 6, false}, {"49", 0, 0, false}, {"10", 0, 0, false}, {"5", 0, 0, false},
        {"", 0, 0, false}, {"01", 0, 0, false},
    };
    // Quadrant and position fail together: 49 has a valid first digit, yet both come back as 0.
    for (const auto& c : cases) {
        const QString n = QString::fromLatin1(c.number);
        EXPECT_EQ(Shapes::quadrant(n), c.quadrant) << c.number;
        EXPECT_EQ(Shapes::position(n), c.position) << c.number;
        EXPECT_EQ(Shapes::isMaxillary(n), c.maxillary) << c.number;
    }
    EXPECT_TRUE(Shapes::isExtractorShapeNumber(QStringLiteral("168")));
    // The kind is read from the third digit only; the 8 in 18 is the position.
    EXPECT_FALSE(Shapes::isExtractorShapeNumber(QStringLiteral("18")));
    EXPECT_FALSE(Shapes::isExtractorShapeNumber(QStringLiteral("169")));
    EXPECT_TRUE(Shapes::isWedgeShapeNumber(QStringLiteral("169")));
    EXPECT_FALSE(Shapes::isWedgeShapeNumber(QStringLiteral("19")));
    EXPECT_FALSE(Shapes::isWedgeShapeNumber(QStringLiteral("168")));
}

TEST(TeethWidths, TablePerJawWithThirdMolarTakingTheSecond) {
    const std::array<double, 8> upper = {6.61, 5.91, 7.3, 6.32, 6.27, 9.67, 9.0, 9.0};
    const std::array<double, 8> lower = {4.87, 5.48, 6.48, 6.26, 6.98, 11.63, 9.33, 9.33};
    for (int i = 0; i < 8; ++i) {
        // The index is the position minus one, so tooth 16 reads upper[5], 9.67.
        EXPECT_DOUBLE_EQ(Shapes::widthForToothIndex(i, true), upper[static_cast<size_t>(i)]) << i;
        EXPECT_DOUBLE_EQ(Shapes::widthForToothIndex(i, false), lower[static_cast<size_t>(i)]) << i;
    }
    // -1 and 8 lie just outside the table and must give 0.0 rather than read past it.
    for (int i : {-1, 8, 100}) {
        EXPECT_EQ(Shapes::widthForToothIndex(i, true), 0.0) << i;
        EXPECT_EQ(Shapes::widthForToothIndex(i, false), 0.0) << i;
    }
    EXPECT_DOUBLE_EQ(Shapes::widthForToothShapeNumber(QStringLiteral("16")), 9.67);
    // The kind digit does not change the standard width: 468 is measured as tooth 46.
    EXPECT_DOUBLE_EQ(Shapes::widthForToothShapeNumber(QStringLiteral("468")), 11.63);
    EXPECT_DOUBLE_EQ(Shapes::widthForToothShapeNumber(QStringLiteral("188")), 9.0);
    EXPECT_DOUBLE_EQ(Shapes::widthForToothShapeNumber(QStringLiteral("388")), 9.33);
    EXPECT_EQ(Shapes::widthForToothShapeNumber(QStringLiteral("19")), 0.0);
    // An extractor takes 0.15 mm more on each side; a number without a tooth has nothing to scale to.
    EXPECT_DOUBLE_EQ(Shapes::extractorWidthForShapeNumber(QStringLiteral("468")), 11.93);
    EXPECT_DOUBLE_EQ(Shapes::extractorWidthForShapeNumber(QStringLiteral("118")), 6.91);
    // The margin is not added to a missing width: the result stays 0, not 0.3.
    EXPECT_EQ(Shapes::extractorWidthForShapeNumber(QStringLiteral("198")), 0.0);
}

TEST(TeethWidths, SumsPerJaw) {
    // Both end indexes are included: 6.61 + 5.91 + 7.3 = 19.82. Twice this sum, 39.64, is the arc
    // at which the arch curve tests expect an autoScale of 1.05, so a changed width shifts those
    // results too.
    EXPECT_NEAR(Shapes::widthFromToothIndex(0, 2, true), 19.82, 1e-9);
    EXPECT_NEAR(Shapes::widthFromToothIndex(3, 6, true), 31.26, 1e-9);
    EXPECT_NEAR(Shapes::widthFromToothIndex(0, 6, true), 51.08, 1e-9);
    EXPECT_NEAR(Shapes::widthFromToothIndex(0, 2, false), 16.83, 1e-9);
    EXPECT_NEAR(Shapes::widthFromToothIndex(3, 6, false), 34.20, 1e-9);
    EXPECT_NEAR(Shapes::widthFromToothIndex(0, 6, false), 51.03, 1e-9);
    EXPECT_DOUBLE_EQ(Shapes::widthFromToothIndex(5, 5, false), 11.63);
    // A start index after the end index is an empty range, not a swapped one.
    EXPECT_EQ(Shapes::widthFromToothIndex(3, 2, true), 0.0);
}

// The table of shape kinds: each kind's digit leads back to it, a shape number of that digit is
// named by the kind's suffix (or its group's name) in both jaws, and the radios are each the
// window's one control for their kind.
TEST(TeethShapeKinds, DigitsRadiosAndFileNamesAgree) {
    using mx::teeth::ShapeKind;
    using mx::teeth::shapeKindOfDigit;
    using mx::teeth::shapeKindRow;
    const struct {
        ShapeKind kind;
        char digit;
        const char* radio;
        const char* archRadio;  // empty: none
        const char* upperFront;  // the resource of tooth 12 of that kind
        const char* lowerBack;   // the resource of tooth 36
    } cases[] = {
        {ShapeKind::Shell, '\0', "waxUpShellRadioButton", "archWaxUpShellRadioButton", "12", "36"},
        {ShapeKind::Crown, '1', "crownRadioButton", "archCrownRadioButton", "12p", "36p"},
        {ShapeKind::Pontic, '2', "ponticRadioButton", "", "12b", "36b"},
        {ShapeKind::Denture, '3', "dentureRadioButton", "archDentureRadioButton", "12a", "36a"},
        {ShapeKind::Extractor, '8', "extractorRadioButton", "", "ExtractorAntSup", "ExtractorPostInf"},
        {ShapeKind::Wedge, '9', "wedgeRadioButton", "", "wedgeAnt", "wedge"},
    };
    // Makes a kind added to the table fail here until it gets its own case.
    ASSERT_EQ(std::size(mx::teeth::kShapeKinds), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radio);
        const auto& row = shapeKindRow(c.kind);
        EXPECT_EQ(row.digit, c.digit);
        EXPECT_STREQ(row.radio, c.radio);
        // EXPECT_STREQ treats a null pointer and an empty string as different, so a null archRadio
        // is turned into "" first.
        EXPECT_STREQ(row.archRadio ? row.archRadio : "", c.archRadio);
        // Compares addresses: both lookups must return a reference to the same table row, not
        // equal copies.
        EXPECT_EQ(&shapeKindOfDigit(c.digit), &row);
        // The shell's digit is '\0', which must not be appended as a third character; its shape
        // number has two digits.
        const QString suffix = c.digit ? QString(QLatin1Char(c.digit)) : QString();
        EXPECT_EQ(Shapes::fileNameForShapeNumber(QStringLiteral("12") + suffix), QString::fromLatin1(c.upperFront));
        EXPECT_EQ(Shapes::fileNameForShapeNumber(QStringLiteral("36") + suffix), QString::fromLatin1(c.lowerBack));
        EXPECT_EQ(Shapes::isExtractorShapeNumber(QStringLiteral("36") + suffix), c.kind == ShapeKind::Extractor);
        EXPECT_EQ(Shapes::isWedgeShapeNumber(QStringLiteral("36") + suffix), c.kind == ShapeKind::Wedge);
    }
    // Characters that are no kind's digit, beside the digits, give the shell.
    for (const char other : {'0', '4', '7', 'p', '\x7f'}) EXPECT_EQ(shapeKindOfDigit(other).kind, ShapeKind::Shell) << int(other);
    // The low byte of 0x0131 is 0x31, the character '1'. Cutting the character down to eight bits
    // would wrongly give the crown, 36p.
    EXPECT_EQ(Shapes::fileNameForShapeNumber(QStringLiteral("36") + QChar(0x0131)), QStringLiteral("36"));
    // Extractors per group and jaw, wedges per group: anterior up to position 3.
    EXPECT_EQ(Shapes::fileNameForShapeNumber(QStringLiteral("138")), QStringLiteral("ExtractorAntSup"));
    // Position 4 is the first posterior one.
    EXPECT_EQ(Shapes::fileNameForShapeNumber(QStringLiteral("448")), QStringLiteral("ExtractorPostInf"));
    // Wedges ignore the jaw: lower 339 shares its resource with upper 139.
    EXPECT_EQ(Shapes::fileNameForShapeNumber(QStringLiteral("339")), QStringLiteral("wedgeAnt"));
    EXPECT_EQ(Shapes::fileNameForShapeNumber(QStringLiteral("249")), QStringLiteral("wedge"));
}

}  // namespace teethshapes_test
