// The tooth shapes of the teeth logic: shape numbers and their resources, standard widths.
#include <gtest/gtest.h>

#include <QString>

#include <array>
#include <cstddef>

#include "plugin/teeth/logic/TeethShapes.h"

namespace teethshapes_test {

using mx::teeth::Shapes;

TEST(TeethShapeNumbers, ResourceNames) {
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
        bool maxillary;
    } cases[] = {
        {"11", 1, 1, true}, {"28", 2, 8, true}, {"31", 3, 1, false}, {"48", 4, 8, false},
        {"461", 4, 6, false}, {"49", 0, 0, false}, {"10", 0, 0, false}, {"5", 0, 0, false},
        {"", 0, 0, false}, {"01", 0, 0, false},
    };
    for (const auto& c : cases) {
        const QString n = QString::fromLatin1(c.number);
        EXPECT_EQ(Shapes::quadrant(n), c.quadrant) << c.number;
        EXPECT_EQ(Shapes::position(n), c.position) << c.number;
        EXPECT_EQ(Shapes::isMaxillary(n), c.maxillary) << c.number;
    }
    EXPECT_TRUE(Shapes::isExtractorShapeNumber(QStringLiteral("168")));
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
        EXPECT_DOUBLE_EQ(Shapes::widthForToothIndex(i, true), upper[static_cast<size_t>(i)]) << i;
        EXPECT_DOUBLE_EQ(Shapes::widthForToothIndex(i, false), lower[static_cast<size_t>(i)]) << i;
    }
    for (int i : {-1, 8, 100}) {
        EXPECT_EQ(Shapes::widthForToothIndex(i, true), 0.0) << i;
        EXPECT_EQ(Shapes::widthForToothIndex(i, false), 0.0) << i;
    }
    EXPECT_DOUBLE_EQ(Shapes::widthForToothShapeNumber(QStringLiteral("16")), 9.67);
    EXPECT_DOUBLE_EQ(Shapes::widthForToothShapeNumber(QStringLiteral("468")), 11.63);
    EXPECT_DOUBLE_EQ(Shapes::widthForToothShapeNumber(QStringLiteral("188")), 9.0);
    EXPECT_DOUBLE_EQ(Shapes::widthForToothShapeNumber(QStringLiteral("388")), 9.33);
    EXPECT_EQ(Shapes::widthForToothShapeNumber(QStringLiteral("19")), 0.0);
}

TEST(TeethWidths, SumsPerJaw) {
    EXPECT_NEAR(Shapes::widthFromToothIndex(0, 2, true), 19.82, 1e-9);
    EXPECT_NEAR(Shapes::widthFromToothIndex(3, 6, true), 31.26, 1e-9);
    EXPECT_NEAR(Shapes::widthFromToothIndex(0, 6, true), 51.08, 1e-9);
    EXPECT_NEAR(Shapes::widthFromToothIndex(0, 2, false), 16.83, 1e-9);
    EXPECT_NEAR(Shapes::widthFromToothIndex(3, 6, false), 34.20, 1e-9);
    EXPECT_NEAR(Shapes::widthFromToothIndex(0, 6, false), 51.03, 1e-9);
    EXPECT_DOUBLE_EQ(Shapes::widthFromToothIndex(5, 5, false), 11.63);
    EXPECT_EQ(Shapes::widthFromToothIndex(3, 2, true), 0.0);
}

}  // namespace teethshapes_test
