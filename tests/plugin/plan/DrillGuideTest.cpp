// The guide record: what the planning archive keeps of it, what it leaves out, and copies that
// stay independent of their source (the undo snapshots).
#include <gtest/gtest.h>

#include <QVariantMap>

#include "platform/KeyedArchive.h"
#include "plugin/plan/MXDrillGuide.h"

using mx::MXDrillGuide;
using platform::Point3D;

namespace {

// A guide whose every field differs from a new guide's.
std::shared_ptr<MXDrillGuide> designedGuide() {
    auto g = std::make_shared<MXDrillGuide>();
    g->setType(mx::MXDrillGuideTypeToothSupported);
    g->setThickness(2.5f);
    g->setWidth(11.0f);
    g->setAxialOffset(3.25f);
    g->palatalDepth = 12.0f;
    g->setTopThickness(4.0f);
    g->setAngleX(-2.5f);
    g->palatalMucosaSupported = true;
    g->point3DPositionArray = {platform::boxed(Point3D(1.5, -2.25, 30.125)), platform::boxed(Point3D(-4, 5, 6.5)),
                               platform::boxed(Point3D(0.1, 0.2, 0.3))};
    g->renderMode = 0;
    g->isDeletingDrillActors = true;
    g->isUnarchiving = true;
    g->resolution = 0.05;
    g->minCalcResolution = 0.1;
    g->maxCalcResolution = 0.03;
    g->memoryUsage = 0.7;
    g->buildDuration = 42.0;
    g->autoResolution = false;
    g->indexOfSelectedNode = 2;
    g->indexOfSelectedDrillSleeve = 1;
    g->substractAntagonist = true;
    g->smoothAntagonist = 0.5f;
    g->showScalarDistance = true;
    return g;
}

std::shared_ptr<MXDrillGuide> roundTrip(const std::shared_ptr<MXDrillGuide>& guide) {
    const QByteArray data =
        platform::KeyedArchiver::archivedData(QVariantMap{{QStringLiteral("MXDrillGuideKey"), platform::recordVariant(guide)}});
    return platform::recordCast<MXDrillGuide>(
        platform::KeyedUnarchiver::unarchiveObject(data).toMap().value(QStringLiteral("MXDrillGuideKey")));
}

TEST(DrillGuide, ArchiveKeepsTheDesignAndLeavesOutTheBuildState) {
    const auto source = designedGuide();
    const auto back = roundTrip(source);
    ASSERT_TRUE(back);
    // Stored settings come back exactly.
    EXPECT_EQ(back->type(), source->type());
    EXPECT_EQ(back->thickness(), source->thickness());
    EXPECT_EQ(back->width(), source->width());
    EXPECT_EQ(back->axialOffset(), source->axialOffset());
    EXPECT_EQ(back->palatalDepth, source->palatalDepth);
    EXPECT_EQ(back->topThickness(), source->topThickness());
    EXPECT_EQ(back->angleX(), source->angleX());
    EXPECT_EQ(back->palatalMucosaSupported, source->palatalMucosaSupported);
    EXPECT_EQ(back->point3DPositionArray, source->point3DPositionArray);
    EXPECT_EQ(back->autoResolution, source->autoResolution);
    EXPECT_EQ(back->indexOfSelectedNode, source->indexOfSelectedNode);
    EXPECT_EQ(back->indexOfSelectedDrillSleeve, source->indexOfSelectedDrillSleeve);
    EXPECT_EQ(back->substractAntagonist, source->substractAntagonist);
    EXPECT_EQ(back->smoothAntagonist, source->smoothAntagonist);
    // Build state and transient flags are those of a new guide.
    const MXDrillGuide fresh;
    EXPECT_EQ(back->renderMode, fresh.renderMode);
    EXPECT_EQ(back->isDeletingDrillActors, fresh.isDeletingDrillActors);
    EXPECT_EQ(back->isUnarchiving, fresh.isUnarchiving);
    EXPECT_EQ(back->resolution, fresh.resolution);
    EXPECT_EQ(back->minCalcResolution, fresh.minCalcResolution);
    EXPECT_EQ(back->maxCalcResolution, fresh.maxCalcResolution);
    EXPECT_EQ(back->memoryUsage, fresh.memoryUsage);
    EXPECT_EQ(back->buildDuration, fresh.buildDuration);
    EXPECT_EQ(back->showScalarDistance, fresh.showScalarDistance);
}

TEST(DrillGuide, ArchiveUsesTheGuideKeys) {
    platform::KeyedArchiver archiver;
    designedGuide()->encode(archiver);
    const QString text = QString::fromUtf8(archiver.encodedData());
    for (const char* key : {"type", "thickness", "topThickness", "angleX", "width", "axialOffset", "palatalDepth",
                            "palatalMucosaSupported", "autoResolution", "point3DPositionArray", "indexOfSelectedNode",
                            "indexOfSelectedDrillSleeve", "substractAntagonist", "smoothAntagonist"})
        EXPECT_TRUE(text.contains(QStringLiteral("\"%1\"").arg(QLatin1String(key)))) << key;
    EXPECT_FALSE(text.contains(QStringLiteral("\"resolution\"")));
    EXPECT_FALSE(text.contains(QStringLiteral("\"renderMode\"")));
}

TEST(DrillGuide, NodeListKeepsOnlyPoints) {
    auto guide = designedGuide();
    guide->point3DPositionArray.insert(1, QStringLiteral("not a point"));
    guide->point3DPositionArray.append(3.5);
    const auto back = roundTrip(guide);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->point3DPositionArray, designedGuide()->point3DPositionArray);
}

TEST(DrillGuide, CopyHasEverySettingAndStaysIndependent) {
    const auto source = designedGuide();
    const auto copy = source->copy();
    ASSERT_TRUE(copy);
    ASSERT_NE(copy.get(), source.get());
    EXPECT_EQ(copy->type(), source->type());
    EXPECT_EQ(copy->thickness(), source->thickness());
    EXPECT_EQ(copy->palatalDepth, source->palatalDepth);
    EXPECT_EQ(copy->point3DPositionArray, source->point3DPositionArray);
    EXPECT_EQ(copy->renderMode, source->renderMode);
    EXPECT_EQ(copy->resolution, source->resolution);
    EXPECT_EQ(copy->minCalcResolution, source->minCalcResolution);
    EXPECT_EQ(copy->memoryUsage, source->memoryUsage);
    EXPECT_EQ(copy->autoResolution, source->autoResolution);
    EXPECT_EQ(copy->indexOfSelectedDrillSleeve, source->indexOfSelectedDrillSleeve);
    EXPECT_EQ(copy->showScalarDistance, source->showScalarDistance);
    EXPECT_FALSE(copy->isUnarchiving);

    // Changes of either guide stay with it.
    copy->point3DPositionArray.append(platform::boxed(Point3D(9, 9, 9)));
    copy->point3DPositionArray[0] = platform::boxed(Point3D(7, 7, 7));
    copy->setWidth(20.0f);
    source->point3DPositionArray.removeLast();
    EXPECT_EQ(source->point3DPositionArray.size(), 2);
    EXPECT_EQ(copy->point3DPositionArray.size(), 4);
    EXPECT_EQ(source->point3DPositionArray.first().value<Point3D>(), Point3D(1.5, -2.25, 30.125));
    EXPECT_EQ(source->width(), 11.0f);
}

}  // namespace
