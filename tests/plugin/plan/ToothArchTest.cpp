// The tooth arch record: what the planning archive keeps of it, what the next layout rebuilds, and
// copies that stay independent of their source (the undo snapshots).
#include <gtest/gtest.h>

#include <QVariantMap>

#include <limits>

#include "host/cpr/CPRCurvedPath.h"
#include "platform/KeyedArchive.h"
#include "plugin/plan/MX3DTeeth.h"

using mx::MX3DTeeth;

namespace {

std::shared_ptr<MX3DTeeth> shapedArch() {
    auto t = std::make_shared<MX3DTeeth>();
    t->isMaxillary = false;
    t->numberOfTeeth = 12;
    t->toothShapeNumber = QStringLiteral("3");
    t->isScaleAuto = false;
    t->xOffset = 1.5;
    t->yOffset = -2.0;
    t->zOffset = 0.25;
    t->midOffset = 3.0;
    t->xTilt = 4.0;
    t->yTilt = -5.0;
    t->interProximalOffset = 0.3;
    t->size = 7.0;
    t->scale = 1.1;
    t->autoScale = 0.9;
    t->smoothZCoefficient = 0.4;
    t->speeOffset = 1.2;
    t->interIncisalZLevel = 0.5;
    t->incisorsZLevel = 0.6;
    t->incisorsVersionAngleLevel = 0.7;
    t->postTeethVersionAngleLevel = 0.8;
    t->curvedPath = std::make_unique<CPRCurvedPath>(std::vector<N3Vector>{{-20, 0, 5}, {0, -30, 5}, {20, 0, 5}});
    t->xOffsetsDictionary.insert(QStringLiteral("13"), 2.5);
    t->toothPropsDictionary.insert(QStringLiteral("11"), QVariantList{1, 2, 3, 0, 0, 0, 1, 1, 1, 0});
    t->toothExtraPropsDictionary.insert(QStringLiteral("21"), QVariantList{0.5, 0, 0, 0, 0, 10, 0, 0, 0, 1});
    t->widths = {8.5, 7.0, 6.5};
    t->widthSum = 22.0;
    t->showGum = true;
    t->gumDistalOffset = 3.0;
    t->gumVWidth = 1.0;
    t->gumLWidth = 2.0;
    t->gumHeight = 3.0;
    t->gumDepth = 4.0;
    t->gumToothVWidths = {0.1, 0.2};
    t->gumToothLWidths = {0.3};
    t->gumToothDepths = {0.4, 0.5, 0.6};
    t->gumToothHeights = {1.25, -0.5};
    t->gumInterdentalVWidths = {0.7};
    t->gumInterdentalLWidths = {0.8, 0.9};
    t->gumInterdentalDepths = {1.0};
    t->gumInterdentalHeights = {1.1, 1.2, 1.3};
    t->hasAnchorPinConnectors = true;
    t->anchorPinConnectorsAttached = true;
    return t;
}

std::shared_ptr<MX3DTeeth> roundTrip(const std::shared_ptr<MX3DTeeth>& teeth) {
    const QByteArray data =
        platform::KeyedArchiver::archivedData(QVariantMap{{QStringLiteral("MXToothArchKey"), platform::recordVariant(teeth)}});
    return platform::recordCast<MX3DTeeth>(
        platform::KeyedUnarchiver::unarchiveObject(data).toMap().value(QStringLiteral("MXToothArchKey")));
}

// The fields that the archive and the copy both keep.
void expectSameSettings(const MX3DTeeth& a, const MX3DTeeth& b) {
    EXPECT_EQ(a.isMaxillary, b.isMaxillary);
    EXPECT_EQ(a.numberOfTeeth, b.numberOfTeeth);
    EXPECT_EQ(a.toothShapeNumber, b.toothShapeNumber);
    EXPECT_EQ(a.isScaleAuto, b.isScaleAuto);
    const double MX3DTeeth::*doubles[] = {
        &MX3DTeeth::xOffset,           &MX3DTeeth::yOffset,        &MX3DTeeth::zOffset,
        &MX3DTeeth::midOffset,         &MX3DTeeth::xTilt,          &MX3DTeeth::yTilt,
        &MX3DTeeth::interProximalOffset, &MX3DTeeth::size,         &MX3DTeeth::scale,
        &MX3DTeeth::autoScale,         &MX3DTeeth::smoothZCoefficient, &MX3DTeeth::speeOffset,
        &MX3DTeeth::interIncisalZLevel, &MX3DTeeth::incisorsZLevel, &MX3DTeeth::incisorsVersionAngleLevel,
        &MX3DTeeth::postTeethVersionAngleLevel, &MX3DTeeth::gumDistalOffset, &MX3DTeeth::gumVWidth,
        &MX3DTeeth::gumLWidth,         &MX3DTeeth::gumHeight,      &MX3DTeeth::gumDepth};
    for (size_t i = 0; i < std::size(doubles); ++i) EXPECT_EQ(a.*doubles[i], b.*doubles[i]) << "double field " << i;
    EXPECT_EQ(a.xOffsetsDictionary, b.xOffsetsDictionary);
    EXPECT_EQ(a.toothExtraPropsDictionary, b.toothExtraPropsDictionary);
    const QVariantList MX3DTeeth::*lists[] = {&MX3DTeeth::gumToothVWidths,       &MX3DTeeth::gumToothLWidths,
                                              &MX3DTeeth::gumToothDepths,        &MX3DTeeth::gumToothHeights,
                                              &MX3DTeeth::gumInterdentalVWidths, &MX3DTeeth::gumInterdentalLWidths,
                                              &MX3DTeeth::gumInterdentalDepths,  &MX3DTeeth::gumInterdentalHeights};
    for (size_t i = 0; i < std::size(lists); ++i) EXPECT_EQ(a.*lists[i], b.*lists[i]) << "gum list " << i;
    EXPECT_EQ(a.showGum, b.showGum);
    EXPECT_EQ(a.hasAnchorPinConnectors, b.hasAnchorPinConnectors);
    EXPECT_EQ(a.anchorPinConnectorsAttached, b.anchorPinConnectorsAttached);
}

TEST(ToothArch, NewArchHasTheOffsetTableOfBothQuadrants) {
    const MX3DTeeth teeth;
    EXPECT_EQ(teeth.xOffsetsDictionary.size(), 15);
    for (const char* key : {"0", "11", "17", "21", "27"}) EXPECT_EQ(teeth.xOffsetsDictionary.value(QLatin1String(key)), 0) << key;
    EXPECT_FALSE(teeth.xOffsetsDictionary.contains(QStringLiteral("18")));
}

TEST(ToothArch, ArchiveKeepsTheSettingsAndLeavesTheLayoutToBeRebuilt) {
    const auto source = shapedArch();
    const auto back = roundTrip(source);
    ASSERT_TRUE(back);
    expectSameSettings(*back, *source);
    EXPECT_FALSE(back->curvedPath);
    EXPECT_TRUE(back->toothPropsDictionary.isEmpty());
    EXPECT_TRUE(back->widths.isEmpty());
    EXPECT_EQ(back->widthSum, 0.0);
}

TEST(ToothArch, ArchiveKeysFollowTheStoredLayout) {
    platform::KeyedArchiver archiver;
    shapedArch()->encode(archiver);
    const auto fields = platform::KeyedUnarchiver::open(archiver.encodedData());
    ASSERT_TRUE(fields);
    // The per-tooth gum heights are the one key without a leading underscore.
    EXPECT_TRUE(fields->containsValueForKey(QStringLiteral("gumToothHeights")));
    EXPECT_FALSE(fields->containsValueForKey(QStringLiteral("_gumToothHeights")));
    EXPECT_TRUE(fields->containsValueForKey(QStringLiteral("_autoScale2")));
    // The tooth count is stored as a double.
    EXPECT_EQ(fields->decodeObjectForKey(QStringLiteral("_numberOfTeeth")).userType(), int(QMetaType::Double));
    // The layout is not stored.
    EXPECT_FALSE(fields->containsValueForKey(QStringLiteral("_toothPropsDictionary")));
    EXPECT_FALSE(fields->containsValueForKey(QStringLiteral("_widths")));
}

// A record that writes a damaged tooth count.
struct DamagedCount : MX3DTeeth {
    double count = 0;
    void encode(platform::KeyedArchiver& archiver) const override {
        MX3DTeeth::encode(archiver);
        archiver.encodeDouble(count, QStringLiteral("_numberOfTeeth"));
    }
};

TEST(ToothArch, DamagedToothCountReadsAsZero) {
    for (double stored : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
        auto damaged = std::make_shared<DamagedCount>();
        damaged->count = stored;
        const auto back = platform::recordCast<MX3DTeeth>(
            platform::KeyedUnarchiver::unarchiveObject(platform::KeyedArchiver::archivedData(platform::recordVariant(damaged))));
        ASSERT_TRUE(back) << stored;
        EXPECT_EQ(back->numberOfTeeth, 0) << stored;
    }
}

TEST(ToothArch, CopyIsDeepAndIndependent) {
    const auto source = shapedArch();
    const auto copy = source->copy();
    ASSERT_TRUE(copy);
    expectSameSettings(*copy, *source);
    EXPECT_EQ(copy->toothPropsDictionary, source->toothPropsDictionary);
    EXPECT_EQ(copy->widths, source->widths);
    EXPECT_EQ(copy->widthSum, source->widthSum);
    ASSERT_TRUE(copy->curvedPath);
    ASSERT_NE(copy->curvedPath.get(), source->curvedPath.get());
    EXPECT_EQ(copy->curvedPath->nodeCount(), 3);

    copy->curvedPath->clearPath();
    copy->gumToothHeights.append(9.0);
    copy->xOffsetsDictionary.insert(QStringLiteral("11"), 4.0);
    copy->numberOfTeeth = 6;
    EXPECT_EQ(source->curvedPath->nodeCount(), 3);
    EXPECT_EQ(source->gumToothHeights.size(), 2);
    EXPECT_EQ(source->xOffsetsDictionary.value(QStringLiteral("11")), 0);
    EXPECT_EQ(source->numberOfTeeth, 12);
}

TEST(ToothArch, CopyOfAnArchWithoutCurveHasNone) {
    MX3DTeeth teeth;
    EXPECT_FALSE(teeth.copy()->curvedPath);
}

}  // namespace
