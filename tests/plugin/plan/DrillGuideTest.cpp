// The guide record: what the planning archive keeps of it, what it leaves out, and copies that
// stay independent of their source (the undo snapshots).
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "plugin/plan/MXDrillGuide.h"
#include "tests/support/plugin/PlanRecords.h"

using mx::MXDrillGuide;
using platform::Point3D;
using planfx::designedGuide;

namespace {

// Stores the guide in a map under the key MXDrillGuideKey, turns the map into bytes and reads the
// guide out of the unarchived map. Tests that change the guide first use it to see what reading
// does with the stored values.
std::shared_ptr<MXDrillGuide> roundTrip(const std::shared_ptr<MXDrillGuide>& guide) {
    const QByteArray data =
        platform::KeyedArchiver::archivedData(QVariantMap{{QStringLiteral("MXDrillGuideKey"), platform::recordVariant(guide)}});
    return platform::recordCast<MXDrillGuide>(
        platform::KeyedUnarchiver::unarchiveObject(data).toMap().value(QStringLiteral("MXDrillGuideKey")));
}

// Compares a restored guide with two references: the source for the design settings, and a newly
// built guide for what the archive leaves out. A field added to the guide belongs in one of the
// two groups.
TEST(DrillGuide, ArchiveKeepsTheDesignAndLeavesOutTheBuildState) {
    const auto source = designedGuide();
    const auto back = roundTrip(source);
    ASSERT_TRUE(back);
    // Stored settings come back exactly.
    EXPECT_EQ(back->type(), source->type());
    // Exact float comparison is intended: the archive must give back the same value, not a rounded
    // one.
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
    // Reading sets the resolution and its two limits from the type, so these comparisons also need
    // a designed guide whose type gives the same three values as a new guide. A type 2 guide reads
    // as 0.06, 0.1 and 0.05 in ReadGuideTakesTheTypeResolutionAndLimits.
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
    // Encodes the guide directly, without the map around it, and looks at the text. A renamed key
    // would still survive a round trip, but plans already stored under the old name would no
    // longer be read.
    platform::KeyedArchiver archiver;
    designedGuide()->encode(archiver);
    const QString text = QString::fromUtf8(archiver.encodedData());
    for (const char* key : {"type", "thickness", "topThickness", "angleX", "width", "axialOffset", "palatalDepth",
                            "palatalMucosaSupported", "autoResolution", "point3DPositionArray", "indexOfSelectedNode",
                            "indexOfSelectedDrillSleeve", "substractAntagonist", "smoothAntagonist"})
        EXPECT_TRUE(text.contains(QStringLiteral("\"%1\"").arg(QLatin1String(key)))) << key;
    // With the quotation marks this asks for the exact key, so the stored autoResolution does not
    // count as a match.
    EXPECT_FALSE(text.contains(QStringLiteral("\"resolution\"")));
    EXPECT_FALSE(text.contains(QStringLiteral("\"renderMode\"")));
}

TEST(DrillGuide, NodeListKeepsOnlyPoints) {
    auto guide = designedGuide();
    // One foreign value goes between the points and one after them. Comparing with a new
    // designedGuide shows that both are dropped and that the points keep their order.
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
    // Without two distinct objects the comparisons below would hold trivially.
    ASSERT_NE(copy.get(), source.get());
    EXPECT_EQ(copy->type(), source->type());
    EXPECT_EQ(copy->thickness(), source->thickness());
    EXPECT_EQ(copy->palatalDepth, source->palatalDepth);
    EXPECT_EQ(copy->point3DPositionArray, source->point3DPositionArray);
    // Unlike the archive, a copy also carries the build state, such as the render mode, the
    // resolution and the memory usage. The exception is isUnarchiving, which is false in the copy.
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
    // Replaces an entry in place besides appending one, which would expose a list whose contents
    // were shared. From three points each, the copy grows to four and the source shrinks to two,
    // and the source's first point keeps its coordinates.
    copy->point3DPositionArray[0] = platform::boxed(Point3D(7, 7, 7));
    copy->setWidth(20.0f);
    source->point3DPositionArray.removeLast();
    EXPECT_EQ(source->point3DPositionArray.size(), 2);
    EXPECT_EQ(copy->point3DPositionArray.size(), 4);
    EXPECT_EQ(source->point3DPositionArray.first().value<Point3D>(), Point3D(1.5, -2.25, 30.125));
    EXPECT_EQ(source->width(), 11.0f);
}

// ---- Settings, limits and type defaults -----------------------------------------------------------

void expectTypeDefaults(const MXDrillGuide& g, float thickness, float width, float axial, double res, double finest,
                        double coarsest) {
    // The first three values are the shape that a type change writes, and the last three are the
    // resolution with its two limits. Exact equality works because the tests pass the same
    // literals that the guide is expected to hold.
    EXPECT_EQ(g.thickness(), thickness);
    EXPECT_EQ(g.width(), width);
    EXPECT_EQ(g.axialOffset(), axial);
    EXPECT_EQ(g.resolution, res);
    // Resolution is a spacing here, so the maximum resolution is the smallest number. For a
    // tooth-supported guide maxCalcResolution is 0.02 and minCalcResolution is 0.07.
    EXPECT_EQ(g.maxCalcResolution, finest);
    EXPECT_EQ(g.minCalcResolution, coarsest);
}

TEST(DrillGuide, AnUndefinedGuideHasNoThicknessOrAxialOffset) {
    // Without a type, the upper limits for thickness and axial offset are 0, so the setters clamp
    // 3 and 2 down to 0. The width limit does not depend on the type, which is why 12 is kept.
    MXDrillGuide g;
    EXPECT_EQ(g.maxThickness(), 0.0f);
    EXPECT_EQ(g.maxAxialOffset(), 0.0f);
    g.setThickness(3.0f);
    EXPECT_EQ(g.thickness(), 0.0f);
    g.setAxialOffset(2.0f);
    EXPECT_EQ(g.axialOffset(), 0.0f);
    g.setWidth(12.0f);
    EXPECT_EQ(g.width(), 12.0f);
    // Giving the guide its type writes the shape defaults and opens the ranges: thickness up to 5
    // and axial offset up to 10.
    g.setType(mx::MXDrillGuideTypeToothSupported);
    expectTypeDefaults(g, 2.0f, 12.0f, 3.0f, 0.04, 0.02, 0.07);
    EXPECT_EQ(g.maxThickness(), 5.0f);
    EXPECT_EQ(g.maxAxialOffset(), 10.0f);
}

TEST(DrillGuide, SettersClampAndReachEveryElement) {
    struct Row {
        const char* name;
        // Setter and getter are stored as std::function, so one loop can drive five different
        // settings from a single table.
        std::function<void(MXDrillGuide&, float)> set;
        std::function<float(const MXDrillGuide&)> get;
        float in, out;
    };
    const auto setThickness = [](MXDrillGuide& g, float v) { g.setThickness(v); };
    const auto thickness = [](const MXDrillGuide& g) { return g.thickness(); };
    const auto setWidth = [](MXDrillGuide& g, float v) { g.setWidth(v); };
    const auto width = [](const MXDrillGuide& g) { return g.width(); };
    const auto setAxial = [](MXDrillGuide& g, float v) { g.setAxialOffset(v); };
    const auto axial = [](const MXDrillGuide& g) { return g.axialOffset(); };
    const auto setTop = [](MXDrillGuide& g, float v) { g.setTopThickness(v); };
    const auto top = [](const MXDrillGuide& g) { return g.topThickness(); };
    const auto setAngle = [](MXDrillGuide& g, float v) { g.setAngleX(v); };
    const auto angle = [](const MXDrillGuide& g) { return g.angleX(); };
    // For every setting the rows cover a value at the limit and values past it. Thickness runs
    // from 0 to 5, width from 0 to 30, axial offset and top thickness from 0 to 10, and the angle
    // from -5 to 5. A value outside moves to the nearer end, so a width of 45 becomes 30 and an
    // angle of -6 becomes -5.
    const Row rows[] = {
        {"thickness", setThickness, thickness, 3.0f, 3.0f},      {"thickness", setThickness, thickness, 5.0f, 5.0f},
        {"thickness", setThickness, thickness, 5.5f, 5.0f},      {"thickness", setThickness, thickness, 0.0f, 0.0f},
        {"thickness", setThickness, thickness, -1.0f, 0.0f},     {"width", setWidth, width, 45.0f, 30.0f},
        {"width", setWidth, width, 30.0f, 30.0f},                {"width", setWidth, width, 29.5f, 29.5f},
        {"width", setWidth, width, 0.0f, 0.0f},                  {"width", setWidth, width, -2.0f, 0.0f},
        {"axial", setAxial, axial, 10.0f, 10.0f},                {"axial", setAxial, axial, 12.0f, 10.0f},
        {"axial", setAxial, axial, -1.0f, 0.0f},                 {"axial", setAxial, axial, 4.5f, 4.5f},
        {"top", setTop, top, 10.0f, 10.0f},                      {"top", setTop, top, 11.0f, 10.0f},
        {"top", setTop, top, -1.0f, 0.0f},                       {"angle", setAngle, angle, 5.0f, 5.0f},
        {"angle", setAngle, angle, 6.0f, 5.0f},                  {"angle", setAngle, angle, -6.0f, -5.0f},
        {"angle", setAngle, angle, -4.5f, -4.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << " " << row.in);
        // A new guide for each row keeps one row's clamped value from affecting the next. The type
        // has to be set before the setter runs, because an undefined guide would clamp thickness
        // and axial offset to 0.
        MXDrillGuide g;
        g.setType(mx::MXDrillGuideTypeToothSupported);
        // The two elements start with widths and thicknesses that differ from the expected
        // results, so a match below means that the setter wrote them.
        g.drillGuideElements = {std::make_shared<mx::MXDrillGuideElement>(7.0f, 0.0f, 1.0f),
                                std::make_shared<mx::MXDrillGuideElement>(8.0f, 0.0f, 1.5f)};
        row.set(g, row.in);
        EXPECT_EQ(row.get(g), row.out);
        for (const auto& e : g.drillGuideElements) {
            // Thickness and width are passed on to the elements in their clamped form. The braces
            // keep the if statement inside the EXPECT_EQ macro from pairing with this one.
            if (QLatin1String(row.name) == QLatin1String("thickness")) { EXPECT_EQ(e->thickness, row.out); }
            if (QLatin1String(row.name) == QLatin1String("width")) { EXPECT_EQ(e->width, row.out); }
        }
    }
}

TEST(DrillGuide, NodeOffsetsStayWithinTheGuideLimits) {
    MXDrillGuide g;
    g.setType(mx::MXDrillGuideTypeToothSupported);  // axial offset 3
    // The guide's offset plus the node's has to stay within 0 to 10. With a guide offset of 3 the
    // node may range from -3 to 7, so 9 becomes 7 and -5 becomes -3.
    const float axialRows[][2] = {{9, 7}, {7, 7}, {-5, -3}, {-3, -3}, {4, 4}, {0, 0}};
    for (const auto& row : axialRows) EXPECT_EQ(g.checked3DPointAxialOffset(row[0]), row[1]) << row[0];
    // The sideways offsets have a fixed range of -15 to 10 that is the same for both directions
    // and is not symmetric: -20 becomes -15, and 12 becomes 10.
    const float sideRows[][2] = {{-20, -15}, {-15, -15}, {12, 10}, {10, 10}, {3, 3}};
    for (const auto& row : sideRows) {
        EXPECT_EQ(g.checked3DPointVestOffset(row[0]), row[1]) << row[0];
        EXPECT_EQ(g.checked3DPointLingOffset(row[0]), row[1]) << row[0];
    }
    // A new guide offset checks every node's relative offset against it.
    g.drillGuideElements = {std::make_shared<mx::MXDrillGuideElement>(12.0f, 9.0f, 2.0f),
                            std::make_shared<mx::MXDrillGuideElement>(12.0f, -5.0f, 2.0f),
                            std::make_shared<mx::MXDrillGuideElement>(12.0f, 1.0f, 2.0f)};
    // With a guide offset of 4 the node range moves to -4 up to 6. The stored 9 drops to 6, -5
    // rises to -4, and 1 already fits and stays.
    g.setAxialOffset(4.0f);
    EXPECT_EQ(g.drillGuideElements[0]->axialOffset, 6.0f);
    EXPECT_EQ(g.drillGuideElements[1]->axialOffset, -4.0f);
    EXPECT_EQ(g.drillGuideElements[2]->axialOffset, 1.0f);
}

TEST(DrillGuide, TypeChangesWriteTheirDefaultsOnce) {
    // The capture is created before the first type change, so that the message of that change is
    // collected too.
    platform::LogCapture log;
    MXDrillGuide g;
    g.setType(mx::MXDrillGuideTypeToothSupported);
    EXPECT_TRUE(log.contains("Maxillon : Set MXDrillGuideTypeToothSupported"));
    // This element's values differ from the bone-supported shape of 4, 3 and 3, so a default that
    // leaked into the elements would be seen.
    g.drillGuideElements = {std::make_shared<mx::MXDrillGuideElement>(12.0f, 0.5f, 2.0f)};
    g.setType(mx::MXDrillGuideTypeBoneSupported);
    EXPECT_TRUE(log.contains("Maxillon : Set MXDrillGuideTypeBoneSupported"));
    expectTypeDefaults(g, 4.0f, 3.0f, 3.0f, 0.06, 0.05, 0.1);
    // The defaults do not reach the elements.
    EXPECT_EQ(g.drillGuideElements[0]->width, 12.0f);
    EXPECT_EQ(g.drillGuideElements[0]->thickness, 2.0f);
    EXPECT_EQ(g.drillGuideElements[0]->axialOffset, 0.5f);
    // The same type again: logged, nothing changes.
    g.setThickness(4.5f);
    // Both values are moved off the type's defaults of 4 and 0.06. If setting the same type wrote
    // the defaults again, the checks below would find 4 and 0.06 in place of 4.5 and 0.08.
    g.resolution = 0.08;
    // Empties the capture so that the message looked for next must come from the repeated call.
    log.clear();
    g.setType(mx::MXDrillGuideTypeBoneSupported);
    EXPECT_TRUE(log.contains("Maxillon : *** MXDrillGuide : type == _type"));
    EXPECT_EQ(g.thickness(), 4.5f);
    EXPECT_EQ(g.resolution, 0.08);
    // Any other value is stored alone.
    g.setType(7);
    EXPECT_EQ(g.type(), 7);
    EXPECT_EQ(g.thickness(), 4.5f);
    EXPECT_EQ(g.resolution, 0.08);
    EXPECT_EQ(g.maxThickness(), 5.0f);
    EXPECT_EQ(g.maxAxialOffset(), 0.0f);
}

TEST(DrillGuide, ResolutionLimitsAndPrecisionByType) {
    struct Row {
        qint64 type;
        double coarsest, finest, fallback, lr;
    };
    // An undefined guide shares the limits, default and spacing of the tooth-supported type. The
    // bone-supported type works coarser throughout.
    for (const Row& row : {Row{mx::MXDrillGuideTypeUndefined, 0.07, 0.02, 0.04, 0.5},
                           Row{mx::MXDrillGuideTypeToothSupported, 0.07, 0.02, 0.04, 0.5},
                           Row{mx::MXDrillGuideTypeBoneSupported, 0.1, 0.05, 0.06, 0.6}}) {
        MXDrillGuide g;
        g.setType(row.type);
        EXPECT_EQ(g.minResolution(), row.coarsest) << row.type;
        EXPECT_EQ(g.maxResolution(), row.finest) << row.type;
        EXPECT_EQ(g.defaultResolution(), row.fallback) << row.type;
        double spacing[3];
        // Fills the caller's array of three. The spacing is the same along the three axes: 0.5, or
        // 0.6 for bone-supported guides.
        g.getLRSpacing(spacing);
        for (double s : spacing) EXPECT_EQ(s, row.lr) << row.type;
    }
    // Precision is the position of the resolution between the coarsest limit, 0, and the finest,
    // 1. For type 1 and 0.04 that is (0.07 - 0.04) / (0.07 - 0.02) = 0.6. Coarser than the range
    // stops at 0, but finer is not capped: 0.01 gives 1.2.
    const double precisionRows[][3] = {
        // type, resolution, precision
        {1, 0.07, 0.0}, {1, 0.02, 1.0}, {1, 0.04, 0.6}, {1, 0.1, 0.0}, {1, 0.01, 1.2}, {2, 0.1, 0.0}, {2, 0.05, 1.0},
        {2, 0.06, 0.8},
    };
    for (const auto& row : precisionRows) {
        MXDrillGuide g;
        // The rows are arrays of double, so the type has to be converted back to an integer.
        g.setType(qint64(row[0]));
        g.resolution = row[1];
        // The division leaves rounding errors, hence a tolerance in place of an exact comparison.
        EXPECT_NEAR(g.precision(), row[2], 1e-12) << row[0] << " " << row[1];
    }
}

TEST(DrillGuide, ResetInfosBringsTheResolutionBackAndClearsTheState) {
    struct Row {
        qint64 type;
        double resolution;
        bool automatic;
        double expected;
    };
    // A resolution within the type's limits, ends included, goes to the default, so 0.05 and 0.07
    // both become 0.04 for type 1. Outside the limits it depends on the flag: with autoResolution
    // it is the default again, without it the nearer limit, so 0.09 becomes 0.07 and 0.01 becomes
    // 0.02.
    const Row rows[] = {
        {1, 0.05, false, 0.04}, {1, 0.05, true, 0.04}, {1, 0.07, false, 0.04}, {1, 0.09, false, 0.07},
        {1, 0.09, true, 0.04},  {1, 0.01, false, 0.02}, {1, 0.01, true, 0.04}, {1, 0.02, false, 0.04},
        {2, 0.2, false, 0.1},   {2, 0.03, false, 0.05}, {2, 0.03, true, 0.06}, {2, 0.055, false, 0.06},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.type << " " << row.resolution << " " << row.automatic);
        MXDrillGuide g;
        g.setType(row.type);
        g.resolution = row.resolution;
        g.autoResolution = row.automatic;
        // From here on the fields get values that a reset guide does not have, so a field that
        // resetInfos skipped would fail its check. The two calculation limits are placed far
        // outside either type's range.
        g.minCalcResolution = 1.0;
        g.maxCalcResolution = 0.001;
        g.memoryUsage = 0.5;
        g.buildDuration = 2.0;
        g.indexOfSelectedNode = 3;
        g.indexOfSelectedDrillSleeve = 2;
        g.isUnarchiving = g.substractAntagonist = g.showScalarDistance = true;
        g.smoothAntagonist = 1.0f;
        g.setTopThickness(4.0f);
        g.setAngleX(2.0f);
        g.resetInfos();
        EXPECT_EQ(g.resolution, row.expected);
        EXPECT_EQ(g.minCalcResolution, g.minResolution());
        EXPECT_EQ(g.maxCalcResolution, g.maxResolution());
        EXPECT_EQ(g.memoryUsage, 0.0);
        EXPECT_EQ(g.buildDuration, 0.0);
        EXPECT_EQ(g.indexOfSelectedNode, 0);
        EXPECT_EQ(g.indexOfSelectedDrillSleeve, 0);
        EXPECT_FALSE(g.isUnarchiving);
        EXPECT_FALSE(g.substractAntagonist);
        EXPECT_FALSE(g.showScalarDistance);
        EXPECT_EQ(g.smoothAntagonist, 0.0f);
        EXPECT_EQ(g.topThickness(), 0.0f);
        EXPECT_EQ(g.angleX(), 0.0f);
        // The automatic flag is an input to the reset and must come out as it went in.
        EXPECT_EQ(g.autoResolution, row.automatic);
    }
}

// ---- Archive ---------------------------------------------------------------------------------------

// A guide archive holding only the keys a test gives it.
class PartialGuide : public platform::ArchivableRecord {
public:
    // Takes the function that writes the keys. It runs when the archiver calls encode, so a test
    // decides exactly which keys exist and with which values, including ones that the setters
    // would refuse.
    explicit PartialGuide(std::function<void(platform::KeyedArchiver&)> write) : write_(std::move(write)) {}
    // Uses the guide's class name, so that the reader creates a real MXDrillGuide and runs its
    // decoding on the partial data.
    QString archiveClassName() const override { return MXDrillGuide::className(); }
    void encode(platform::KeyedArchiver& archiver) const override { write_(archiver); }
    void decode(const platform::KeyedUnarchiver&) override {}

private:
    std::function<void(platform::KeyedArchiver&)> write_;
};

// Writes a PartialGuide and reads it back as an MXDrillGuide. The archive is finished bytes before
// reading starts, so lambdas that capture a test's row by reference are called while that row
// still exists.
std::shared_ptr<MXDrillGuide> readPartial(std::function<void(platform::KeyedArchiver&)> write) {
    const QByteArray data = platform::KeyedArchiver::archivedData(QVariantMap{
        {QStringLiteral("MXDrillGuideKey"), platform::recordVariant(std::make_shared<PartialGuide>(std::move(write)))}});
    return platform::recordCast<MXDrillGuide>(
        platform::KeyedUnarchiver::unarchiveObject(data).toMap().value(QStringLiteral("MXDrillGuideKey")));
}

TEST(DrillGuide, ReadGuideTakesTheTypeResolutionAndLimits) {
    struct Row {
        qint32 type;
        double resolution, finest, coarsest;
        float thickness;  // stored 3.5 (a guide of no type keeps it as stored: it lost its type)
    };
    // The resolution is not stored but follows from the type: 0.04 for type 1 and 0.06 for type 2.
    // A guide of no type reads 0.02, its finest limit, and not the 0.04 that defaultResolution
    // gives.
    for (const Row& row : {Row{0, 0.02, 0.02, 0.07, 3.5f}, Row{1, 0.04, 0.02, 0.07, 3.5f}, Row{2, 0.06, 0.05, 0.1, 3.5f}}) {
        SCOPED_TRACE(row.type);
        const auto g = readPartial([&](platform::KeyedArchiver& a) {
            a.encodeInt32(row.type, QStringLiteral("type"));
            a.encodeFloat(3.5f, QStringLiteral("thickness"));
            a.encodeFloat(30.0f, QStringLiteral("width"));
            a.encodeFloat(3.0f, QStringLiteral("topThickness"));
            a.encodeFloat(-2.0f, QStringLiteral("angleX"));
            a.encodeInt32(-4, QStringLiteral("indexOfSelectedNode"));
            a.encodeInt32(-1, QStringLiteral("indexOfSelectedDrillSleeve"));
            a.encodeBool(true, QStringLiteral("autoResolution"));
        });
        ASSERT_TRUE(g);
        EXPECT_EQ(g->type(), row.type);
        EXPECT_EQ(g->resolution, row.resolution);
        EXPECT_EQ(g->maxCalcResolution, row.finest);
        EXPECT_EQ(g->minCalcResolution, row.coarsest);
        EXPECT_EQ(g->thickness(), row.thickness);
        EXPECT_EQ(g->width(), 30.0f);
        EXPECT_EQ(g->topThickness(), 3.0f);
        EXPECT_EQ(g->angleX(), -2.0f);
        // Negative selections read as 0 and leave no note, which the check for an empty list of
        // repaired values confirms.
        EXPECT_EQ(g->indexOfSelectedNode, 0);
        EXPECT_EQ(g->indexOfSelectedDrillSleeve, 0);
        EXPECT_TRUE(g->autoResolution);
        EXPECT_EQ(g->renderMode, 1);
        // No positions were stored, so there are no nodes either.
        EXPECT_EQ(g->nodeCount(), 0);
        EXPECT_TRUE(g->repairedValues().isEmpty()) << g->repairedValues().join("; ").toStdString();
    }
}

TEST(DrillGuide, MissingKeysReadAsZero) {
    // A key that is absent differs from a value that is refused. Thickness reads as 0 here,
    // whereas a stored NaN gives the type's default of 2 for the same type.
    const auto g = readPartial([](platform::KeyedArchiver& a) { a.encodeInt32(1, QStringLiteral("type")); });
    ASSERT_TRUE(g);
    EXPECT_EQ(g->thickness(), 0.0f);
    EXPECT_EQ(g->width(), 0.0f);
    EXPECT_EQ(g->axialOffset(), 0.0f);
    EXPECT_EQ(g->palatalDepth, 0.0f);
    EXPECT_FALSE(g->palatalMucosaSupported);
    EXPECT_FALSE(g->autoResolution);
    EXPECT_TRUE(g->drillGuideElements.isEmpty());
    EXPECT_TRUE(g->point3DPositionArray.isEmpty());
    EXPECT_EQ(g->smoothAntagonist, 0.0f);
    // The resolution still comes from the type, since it is not read from a key.
    EXPECT_EQ(g->resolution, 0.04);
}

TEST(DrillGuide, ArchiveKeepsTheElementsInOrder) {
    auto source = designedGuide();
    for (int i = 0; i < 3; ++i) {
        // Every field depends on the index, so elements that changed places or mixed up their
        // fields would be noticed. Element 2, for example, has width 12, axial offset 1 and
        // thickness 4.
        auto e = std::make_shared<mx::MXDrillGuideElement>(10.0f + i, 0.5f * i, 2.0f + i);
        e->vestOffset = -1.0f - i;
        e->lingOffset = 1.0f + i;
        source->drillGuideElements.append(e);
    }
    const auto back = roundTrip(source);
    ASSERT_TRUE(back);
    // The size is asserted before the loop because the loop indexes the list.
    ASSERT_EQ(back->drillGuideElements.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const auto& e = back->drillGuideElements[i];
        EXPECT_EQ(e->width, 10.0f + i);
        EXPECT_EQ(e->axialOffset, 0.5f * i);
        EXPECT_EQ(e->thickness, 2.0f + i);
        EXPECT_EQ(e->vestOffset, -1.0f - i);
        EXPECT_EQ(e->lingOffset, 1.0f + i);
    }
    platform::KeyedArchiver archiver;
    source->encode(archiver);
    // The key name is checked in the text as well, since a round trip does not show a name changed
    // on both sides.
    EXPECT_TRUE(QString::fromUtf8(archiver.encodedData()).contains(QStringLiteral("\"drillGuideElements\"")));
}

// ---- Nodes -----------------------------------------------------------------------------------------

QVariant boxedPoint(double x, double y, double z) { return platform::boxed(Point3D(x, y, z)); }

TEST(DrillGuide, NodesAreInsertedByTheCurveRuleWithTheGuideSettings) {
    MXDrillGuide g;
    g.setType(mx::MXDrillGuideTypeToothSupported);
    g.setWidth(10.0f);
    g.setThickness(2.5f);
    // The points are inserted in the order a, c, b, d to exercise the placement rule. After a and
    // c, b lands between them at index 1. Then d, at x = -6, goes before a, which gives -6, 0, 5,
    // 10 along x.
    const double a[3] = {0, 0, 0}, c[3] = {10, 0, 0}, b[3] = {5, 1, 0}, d[3] = {-6, 0, 0};
    EXPECT_EQ(g.insertDrillGuideNodeAtPosition(a), 0);
    EXPECT_EQ(g.insertDrillGuideNodeAtPosition(c), 1);
    EXPECT_EQ(g.insertDrillGuideNodeAtPosition(b), 1);  // between a and c
    EXPECT_EQ(g.insertDrillGuideNodeAtPosition(d), 0);  // nearer the first end
    ASSERT_EQ(g.nodeCount(), 4);
    ASSERT_EQ(g.drillGuideElements.size(), 4);
    EXPECT_EQ(g.point3DPositionArray,
              (QVariantList{boxedPoint(-6, 0, 0), boxedPoint(0, 0, 0), boxedPoint(5, 1, 0), boxedPoint(10, 0, 0)}));
    // The y value of 1 belongs to b alone, so this shows that the curve has the same order as the
    // position list.
    EXPECT_EQ(g.guideCurvedPath().nodes()[2].y, 1.0);
    for (const auto& e : g.drillGuideElements) {
        EXPECT_EQ(e->width, 10.0f);
        EXPECT_EQ(e->thickness, 2.5f);
        // A new node takes its width and thickness from the guide, but its axial offset starts at
        // 0 and not at the guide's 3, because the node's offset is added to the guide's.
        EXPECT_EQ(e->axialOffset, 0.0f);
    }
    // With x rising from -6 at the first node to 10 at the last, the curve counts as running from
    // right to left.
    EXPECT_TRUE(g.isRightToLeft());

    // While the guide is attached, the positions are already there: node and element only.
    g.isUnarchiving = true;
    const double e[3] = {20, 0, 0};
    EXPECT_EQ(g.insertDrillGuideNodeAtPosition(e), 4);
    EXPECT_EQ(g.nodeCount(), 5);
    EXPECT_EQ(g.drillGuideElements.size(), 5);
    // The curve and the elements are now at five while the position list stays at four. Appending
    // here would duplicate positions when a stored guide is attached.
    EXPECT_EQ(g.point3DPositionArray.size(), 4);

    // Removes the node at x = 0 together with its element, so the node at x = 5 moves up to index
    // 1. The flag isUnarchiving is still set during this and the following removals.
    g.removeDrillGuideNodeAtIndex(1);
    EXPECT_EQ(g.nodeCount(), 4);
    EXPECT_EQ(g.drillGuideElements.size(), 4);
    EXPECT_EQ(g.guideCurvedPath().nodes()[1].x, 5.0);
    // Four nodes are left, so index 4 is one past the last. Neither this nor a negative index may
    // change the curve or the elements.
    g.removeDrillGuideNodeAtIndex(4);  // outside: nothing
    g.removeDrillGuideNodeAtIndex(-1);
    EXPECT_EQ(g.nodeCount(), 4);
    EXPECT_EQ(g.drillGuideElements.size(), 4);
    g.removeAll3DPoints();
    EXPECT_EQ(g.nodeCount(), 0);
    EXPECT_TRUE(g.drillGuideElements.isEmpty());
    // Clearing the nodes with the flag set leaves the stored positions in place.
    EXPECT_EQ(g.point3DPositionArray.size(), 4);
}

// A restored guide keeps its nodes in the stored order, so that each element stays with its node,
// even where the curve's insertion rule would place a node elsewhere.
TEST(DrillGuide, RestoredCurveKeepsTheStoredNodeOrder) {
    auto source = designedGuide();
    // The third point lies between the first two. Inserted by the curve rule it would land at
    // index 1 and take the second node's settings; restored, it must stay at index 2.
    source->point3DPositionArray = {boxedPoint(0, 0, 0), boxedPoint(10, 0, 0), boxedPoint(5, 0.5, 0)};
    // The widths of 10, 11 and 12 mark which element belongs to which position.
    for (float w : {10.0f, 11.0f, 12.0f}) source->drillGuideElements.append(std::make_shared<mx::MXDrillGuideElement>(w, 0, 2));
    const auto back = roundTrip(source);
    ASSERT_TRUE(back);
    // Rebuilds the curve's nodes from the positions that were read. A second call must not add the
    // nodes again, so the count stays at three.
    back->restoreCurvedPath();
    back->restoreCurvedPath();  // twice: the same curve
    ASSERT_EQ(back->nodeCount(), 3);
    ASSERT_EQ(back->drillGuideElements.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const Point3D p = back->point3DPositionArray[i].value<Point3D>();
        const N3Vector n = back->guideCurvedPath().nodes()[i];
        // Node and position are compared at the same index, and the width check shows that the
        // element at this index is the matching one.
        EXPECT_EQ(n.x, p.x) << i;
        EXPECT_EQ(n.y, p.y) << i;
        EXPECT_EQ(back->drillGuideElements[i]->width, 10.0f + i) << i;
    }
}

TEST(DrillGuide, CopiesHaveTheirOwnElementsAndCurve) {
    auto source = std::make_shared<MXDrillGuide>();
    source->setType(mx::MXDrillGuideTypeBoneSupported);
    for (double x : {0.0, 10.0, 20.0}) {
        const double p[3] = {x, 0, 0};
        source->insertDrillGuideNodeAtPosition(p);
    }
    // Set on the source so that the check for false on the copy means something.
    source->isUnarchiving = true;
    const auto copy = source->copy();
    EXPECT_EQ(copy->type(), mx::MXDrillGuideTypeBoneSupported);
    EXPECT_EQ(copy->thickness(), source->thickness());
    EXPECT_EQ(copy->drillGuideElements.size(), 3);
    EXPECT_EQ(copy->point3DPositionArray.size(), 3);
    // A plain copy has the positions and its own elements but an empty curve. Code that needs the
    // nodes uses copyWithCurve, or restores the curve afterwards.
    EXPECT_EQ(copy->nodeCount(), 0);
    EXPECT_FALSE(copy->isUnarchiving);
    // Changes an element itself and then the list. The first would reach the source if the copy
    // merely shared the element pointers, the second if it shared the list. The source keeps the
    // bone-supported width of 3 and its three elements.
    copy->drillGuideElements[0]->width = 25.0f;
    copy->drillGuideElements.removeLast();
    EXPECT_EQ(source->drillGuideElements[0]->width, 3.0f);
    EXPECT_EQ(source->drillGuideElements.size(), 3);

    const auto snapshot = source->copyWithCurve();
    ASSERT_EQ(snapshot->nodeCount(), 3);
    EXPECT_EQ(snapshot->guideCurvedPath().nodes()[2].x, 20.0);
    // Removing a node from the snapshot takes the snapshot's element with it, and the source's
    // curve keeps its three nodes.
    snapshot->removeDrillGuideNodeAtIndex(0);
    EXPECT_EQ(source->nodeCount(), 3);
    EXPECT_EQ(snapshot->drillGuideElements.size(), 2);
}


// ---- Values no guide can have -------------------------------------------------------------------

constexpr float kGuideNaN = std::numeric_limits<float>::quiet_NaN();
// NaN compares unequal to everything, itself included, so a range check written as two comparisons
// for being outside would let it through. Infinity does compare, and the setters clamp it.
constexpr float kGuideInf = std::numeric_limits<float>::infinity();

// A stored guide setting, NaN, infinite, absurd, at the limit of what the settings window accepts
// and just past it: values the window accepts are read through the setters without a note, the
// others are not taken (the type's default stays, or the value of a new guide) and are noted.
TEST(DrillGuide, StoredSettingsNoGuideCanHaveAreNotTakenAndNoted) {
    // Describes one stored value and what the guide holds after reading it as type 1 or type 2.
    // Two expectations are needed because a refused thickness or width falls back to a default
    // that depends on the type.
    struct Row {
        const char* key;
        float stored;
        float toothSupported, boneSupported;  // what the read guide holds
        bool noted;
        std::function<float(const MXDrillGuide&)> get;
    };
    const auto thickness = [](const MXDrillGuide& g) { return g.thickness(); };
    const auto width = [](const MXDrillGuide& g) { return g.width(); };
    const auto axial = [](const MXDrillGuide& g) { return g.axialOffset(); };
    const auto top = [](const MXDrillGuide& g) { return g.topThickness(); };
    const auto angle = [](const MXDrillGuide& g) { return g.angleX(); };
    const auto depth = [](const MXDrillGuide& g) { return g.palatalDepth; };
    const auto smooth = [](const MXDrillGuide& g) { return g.smoothAntagonist; };
    // A refused value is replaced, not clamped: a stored thickness of 5.01 reads as 2 or 4 by
    // type, while setThickness would make it 5. The limits themselves are accepted. Palatal depth
    // runs from 0 to 50 and falls back to 15, and smoothing runs from 0 to 1 and falls back to 0.
    const Row rows[] = {
        {"thickness", kGuideNaN, 2, 4, true, thickness},       {"thickness", kGuideInf, 2, 4, true, thickness},
        {"thickness", -kGuideInf, 2, 4, true, thickness},      {"thickness", 1e9f, 2, 4, true, thickness},
        {"thickness", 5.0f, 5, 5, false, thickness},      {"thickness", 5.01f, 2, 4, true, thickness},
        {"thickness", 0.0f, 0, 0, false, thickness},      {"thickness", -0.01f, 2, 4, true, thickness},
        {"thickness", 100.0f, 2, 4, true, thickness},     {"thickness", 3.5f, 3.5f, 3.5f, false, thickness},
        {"width", kGuideNaN, 12, 3, true, width},              {"width", 2147483647.0f, 12, 3, true, width},
        {"width", 30.0f, 30, 30, false, width},           {"width", 30.01f, 12, 3, true, width},
        {"width", 0.0f, 0, 0, false, width},              {"width", -0.01f, 12, 3, true, width},
        {"width", 100.0f, 12, 3, true, width},
        {"axialOffset", kGuideNaN, 3, 3, true, axial},         {"axialOffset", -kGuideInf, 3, 3, true, axial},
        {"axialOffset", 10.0f, 10, 10, false, axial},     {"axialOffset", 10.01f, 3, 3, true, axial},
        {"axialOffset", 0.0f, 0, 0, false, axial},        {"axialOffset", -0.01f, 3, 3, true, axial},
        {"axialOffset", 100.0f, 3, 3, true, axial},
        {"topThickness", kGuideNaN, 0, 0, true, top},          {"topThickness", 10.0f, 10, 10, false, top},
        {"topThickness", 10.01f, 0, 0, true, top},        {"topThickness", 4.0f, 4, 4, false, top},
        {"topThickness", -0.01f, 0, 0, true, top},        {"topThickness", 100.0f, 0, 0, true, top},
        {"angleX", kGuideNaN, 0, 0, true, angle},              {"angleX", 5.0f, 5, 5, false, angle},
        {"angleX", -5.0f, -5, -5, false, angle},          {"angleX", 5.01f, 0, 0, true, angle},
        {"angleX", -5.01f, 0, 0, true, angle},            {"angleX", 360.0f, 0, 0, true, angle},
        {"angleX", -kGuideInf, 0, 0, true, angle},
        {"palatalDepth", kGuideNaN, 15, 15, true, depth},      {"palatalDepth", 50.0f, 50, 50, false, depth},
        {"palatalDepth", 50.01f, 15, 15, true, depth},    {"palatalDepth", 0.0f, 0, 0, false, depth},
        {"palatalDepth", -0.01f, 15, 15, true, depth},    {"palatalDepth", 1e30f, 15, 15, true, depth},
        {"smoothAntagonist", 1e9f, 0, 0, true, smooth},   {"smoothAntagonist", 1.0f, 1, 1, false, smooth},
        {"smoothAntagonist", 1.001f, 0, 0, true, smooth}, {"smoothAntagonist", kGuideNaN, 0, 0, true, smooth},
        {"smoothAntagonist", -0.01f, 0, 0, true, smooth},
    };
    for (const qint32 type : {mx::MXDrillGuideTypeToothSupported, mx::MXDrillGuideTypeBoneSupported}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << "type " << type << " " << row.key << " " << row.stored);
            // Only the type and the setting under test are written. The absent keys must not add
            // notes of their own, or the count below would be wrong.
            const auto g = readPartial([&](platform::KeyedArchiver& a) {
                a.encodeInt32(type, QStringLiteral("type"));
                a.encodeFloat(row.stored, QLatin1String(row.key));
            });
            ASSERT_TRUE(g);
            const float expected = type == mx::MXDrillGuideTypeToothSupported ? row.toothSupported : row.boneSupported;
            EXPECT_EQ(row.get(*g), expected);
            // A refused value leaves exactly one note, an accepted one none. The collected notes
            // are printed on failure, since the count alone would not name the setting.
            EXPECT_EQ(g->repairedValues().size(), row.noted ? 1 : 0) << g->repairedValues().join("; ").toStdString();
        }
    }
}

TEST(DrillGuide, AStoredTypeOtherThanTheThreeReadsUndefinedAndIsNoted) {
    // The numbers just outside the known range on either side, and the largest 32-bit value.
    // Reading refuses them, although setType stores an unknown number as it is.
    for (const qint32 type : {3, -1, 2147483647}) {
        const auto g = readPartial([&](platform::KeyedArchiver& a) { a.encodeInt32(type, QStringLiteral("type")); });
        ASSERT_TRUE(g);
        EXPECT_EQ(g->type(), mx::MXDrillGuideTypeUndefined) << type;
        EXPECT_EQ(g->repairedValues(), QStringList{QStringLiteral("the type (now 0)")}) << type;
    }
    // A stored 0 is a valid type of its own. It reads the same as a refused type but must not be
    // noted, so the list of notes is what tells the two apart.
    for (const qint32 type : {0, 1, 2}) {
        const auto g = readPartial([&](platform::KeyedArchiver& a) { a.encodeInt32(type, QStringLiteral("type")); });
        ASSERT_TRUE(g);
        EXPECT_EQ(g->type(), type);
        EXPECT_TRUE(g->repairedValues().isEmpty()) << type;
    }
}

// The selected node is one of the guide's nodes: one stored beyond them reads as the last and is
// noted; one past the last (what deleting the last node leaves) reads as the last without a note,
// and a negative one reads 0, as ever; without nodes it reads 0.
TEST(DrillGuide, ASelectedNodeThatIsNoneOfTheNodesReadsAsTheNearestOne) {
    // The stored index counts from 0, the note from 1, so index 2 is reported as node 3 of 3. Only
    // an index greater than the node count is noted. With three nodes that starts at 4, and
    // without nodes it starts at 1, as 0 then equals the count.
    const struct {
        int nodes;
        qint32 stored;
        qint32 read;
        const char* noted;  // none: not noted
    } rows[] = {
        {3, 100000, 2, "the selected node (now node 3 of 3)"},
        {3, 2147483647, 2, "the selected node (now node 3 of 3)"},
        {3, 4, 2, "the selected node (now node 3 of 3)"},
        {3, -1, 0, nullptr},
        {3, 3, 2, nullptr},
        {3, 2, 2, nullptr},
        {3, 0, 0, nullptr},
        {0, 0, 0, nullptr},
        {0, 1, 0, "the selected node (now none: the guide has no nodes)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.nodes) + " nodes, stored " + std::to_string(row.stored));
        const auto g = readPartial([&](platform::KeyedArchiver& a) {
            a.encodeInt32(1, QStringLiteral("type"));
            // Stores positions without any node settings. That combination adds no note, so the
            // selected node is the sole possible source of one.
            QVariantList positions;
            for (int i = 0; i < row.nodes; ++i) positions << platform::boxed(Point3D(i, 2.0 * i, 1.0));
            a.encodeObject(positions, QStringLiteral("point3DPositionArray"));
            a.encodeInt32(row.stored, QStringLiteral("indexOfSelectedNode"));
        });
        ASSERT_TRUE(g);
        EXPECT_EQ(g->indexOfSelectedNode, row.read);
        // Compares the whole list, so an additional note fails the test as well as a missing one.
        EXPECT_EQ(g->repairedValues(), row.noted ? QStringList{QString::fromLatin1(row.noted)} : QStringList());
    }
}

// Node settings the settings window would not accept take the guide's width or thickness, or 0,
// each noted with its node; settings within its ranges are read as stored.
TEST(DrillGuide, StoredNodeSettingsNoNodeCanHaveAreReplacedAndNoted) {
    // Holds the field name, the stored value, the value expected after reading, and whether a note
    // is expected.
    struct Row {
        const char* field;
        float stored, expected;
        bool noted;
    };
    // Two rules meet for the axial offset. Outside 0 to 10 the value is refused and becomes 0, as
    // with 10.01. Inside that range it is capped so that the sum with the guide's 3.25 stays at
    // 10, so 6.76 and 10 both become 6.75. Width and thickness fall back to the guide's 11 and
    // 2.5.
    const Row rows[] = {
        {"vestOffset", 2147483647.0f, 0, true}, {"vestOffset", kGuideNaN, 0, true},  {"vestOffset", 10.0f, 10, false},
        {"vestOffset", 10.01f, 0, true},        {"vestOffset", -15.0f, -15, false},  {"vestOffset", -15.01f, 0, true},
        {"vestOffset", 50.0f, 0, true},         {"lingOffset", -kGuideInf, 0, true}, {"lingOffset", 7.0f, 7, false},
        {"lingOffset", -15.01f, 0, true},       {"axialOffset", kGuideNaN, 0, true}, {"axialOffset", 6.75f, 6.75f, false},
        {"axialOffset", 10.01f, 0, true},       {"axialOffset", 0.0f, 0, false},     {"axialOffset", -0.01f, 0, true},
        // The guide's 3.25 and the node's add up to at most 10.
        {"axialOffset", 6.76f, 6.75f, true},    {"axialOffset", 10.0f, 6.75f, true},
        {"width", kGuideNaN, 11, true},         {"width", -0.5f, 11, true},          {"width", 30.0f, 30, false},
        {"width", 30.01f, 11, true},            {"thickness", 1e9f, 2.5f, true},     {"thickness", 0.0f, 0, false},
        {"thickness", -kGuideInf, 2.5f, true},  {"thickness", 5.0f, 5, false},       {"thickness", 5.01f, 2.5f, true},
        {"thickness", 100.0f, 2.5f, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.field << " " << row.stored);
        auto guide = designedGuide();  // width 11, thickness 2.5, three positions
        // One element for each of the three positions, with valid settings, so that the changed
        // field is the sole reason for a note.
        for (int i = 0; i < 3; ++i) guide->drillGuideElements.append(std::make_shared<mx::MXDrillGuideElement>(11.0f, 0.0f, 2.5f));
        // The middle element is used, so neither the first nor the last can pass by accident. It
        // is index 1, which the note calls node 2.
        mx::MXDrillGuideElement& second = *guide->drillGuideElements[1];
        // Picks the field by its name in the table. A name that matches none of the first four
        // selects the thickness, so a new field needs its own branch here and in the matching
        // choice below.
        float* field = QLatin1String(row.field) == QLatin1String("vestOffset")    ? &second.vestOffset
                       : QLatin1String(row.field) == QLatin1String("lingOffset")  ? &second.lingOffset
                       : QLatin1String(row.field) == QLatin1String("axialOffset") ? &second.axialOffset
                       : QLatin1String(row.field) == QLatin1String("width")       ? &second.width
                                                                                  : &second.thickness;
        *field = row.stored;
        const auto back = roundTrip(guide);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->drillGuideElements.size(), 3);
        const mx::MXDrillGuideElement& read = *back->drillGuideElements[1];
        // Compares addresses to find out which field was changed, then reads the same field from
        // the restored element.
        const float value = field == &second.vestOffset    ? read.vestOffset
                            : field == &second.lingOffset  ? read.lingOffset
                            : field == &second.axialOffset ? read.axialOffset
                            : field == &second.width       ? read.width
                                                           : read.thickness;
        EXPECT_EQ(value, row.expected);
        if (row.noted) {
            ASSERT_EQ(back->repairedValues().size(), 1);
            // The wording in front differs from field to field, so just the part with the node
            // number is checked.
            EXPECT_TRUE(back->repairedValues().front().contains(QStringLiteral("of node 2 (now")))
                << back->repairedValues().front().toStdString();
        } else {
            EXPECT_TRUE(back->repairedValues().isEmpty()) << back->repairedValues().join("; ").toStdString();
        }
    }
}

// A node whose position is no point of the 3D view goes with its own settings; the others keep
// theirs, in order.
TEST(DrillGuide, ANodeAtNoPointOfTheViewIsLeftOutWithItsSettings) {
    const double inf = std::numeric_limits<double>::infinity();
    // Each coordinate is limited to 10000 in either direction, and each point here breaks the
    // limit in one coordinate: far beyond it, infinite, not a number, and just past it on both
    // sides.
    const Point3D bad[] = {{1e30, 0, 0}, {0, -inf, 0}, {0, 0, std::nan("")}, {10000.001, 0, 0}, {0, -10000.001, 0}};
    for (const Point3D& p : bad) {
        auto guide = designedGuide();
        // The bad position replaces the middle one. The elements get widths 10, 11 and 12, so it
        // can be seen which of them leaves with its node.
        guide->point3DPositionArray[1] = platform::boxed(p);
        for (int i = 0; i < 3; ++i) guide->drillGuideElements.append(std::make_shared<mx::MXDrillGuideElement>(10.0f + i, 0.0f, 2.5f));
        const auto back = roundTrip(guide);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->point3DPositionArray.size(), 2) << p.x << " " << p.y << " " << p.z;
        EXPECT_EQ(back->point3DPositionArray[0], platform::boxed(Point3D(1.5, -2.25, 30.125)));
        EXPECT_EQ(back->point3DPositionArray[1], platform::boxed(Point3D(0.1, 0.2, 0.3)));
        ASSERT_EQ(back->drillGuideElements.size(), 2);
        // Widths 10 and 12 remain. Had just the position been dropped, the last node would have
        // taken over the width of 11.
        EXPECT_EQ(back->drillGuideElements[0]->width, 10.0f);
        EXPECT_EQ(back->drillGuideElements[1]->width, 12.0f);
        EXPECT_EQ(back->repairedValues(), QStringList{QStringLiteral("node 2 (left out: its position is no point of the 3D view)")});
    }
    // At the limit of the view: kept.
    auto guide = designedGuide();
    // The limit itself is part of the view, with either sign.
    guide->point3DPositionArray[1] = platform::boxed(Point3D(10000, -10000, 10000));
    const auto back = roundTrip(guide);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->point3DPositionArray.size(), 3);
    EXPECT_TRUE(back->repairedValues().isEmpty());
    EXPECT_TRUE(designedGuide()->repairedValues().isEmpty()) << "a guide not read from a file has no note";
}

// The setters never take NaN: the clamped settings keep their values, the node checks answer 0.
TEST(DrillGuide, SettersKeepTheirValueForNaN) {
    auto g = designedGuide();  // thickness 2.5, width 11, axial 3.25, top 4, angle -2.5
    // The node offset of 1 is there to show that a NaN guide offset is not passed on to the nodes
    // either.
    g->drillGuideElements = {std::make_shared<mx::MXDrillGuideElement>(11.0f, 1.0f, 2.5f)};
    g->setThickness(kGuideNaN);
    g->setWidth(kGuideNaN);
    g->setAxialOffset(kGuideNaN);
    g->setTopThickness(kGuideNaN);
    g->setAngleX(kGuideNaN);
    EXPECT_EQ(g->thickness(), 2.5f);
    EXPECT_EQ(g->width(), 11.0f);
    EXPECT_EQ(g->axialOffset(), 3.25f);
    EXPECT_EQ(g->topThickness(), 4.0f);
    EXPECT_EQ(g->angleX(), -2.5f);
    EXPECT_EQ(g->drillGuideElements[0]->axialOffset, 1.0f);
    // A node check has no earlier value to fall back on, because it merely returns a result. For
    // NaN it therefore answers 0.
    EXPECT_EQ(g->checked3DPointVestOffset(kGuideNaN), 0.0f);
    EXPECT_EQ(g->checked3DPointLingOffset(kGuideNaN), 0.0f);
    EXPECT_EQ(g->checked3DPointAxialOffset(kGuideNaN), 0.0f);
    // Infinities are clamped like any other number.
    g->setTopThickness(kGuideInf);
    // Infinity has a nearer end of the range, so it is clamped there: -5 for the angle, and 10 or
    // -15 for the sideways offsets.
    g->setAngleX(-kGuideInf);
    EXPECT_EQ(g->topThickness(), 10.0f);
    EXPECT_EQ(g->angleX(), -5.0f);
    EXPECT_EQ(g->checked3DPointVestOffset(kGuideInf), 10.0f);
    EXPECT_EQ(g->checked3DPointLingOffset(-kGuideInf), -15.0f);
}

}  // namespace

// A guide that lost its type (the view sets it back to 0 while it has fewer than two nodes) keeps
// the shape values it had, and reads them back as they were written; values no typed guide can
// have are still refused.
TEST(DrillGuide, AGuideOfNoTypeReadsBackTheShapeItWasWrittenWith) {
    auto guide = std::make_shared<MXDrillGuide>();
    guide->setType(mx::MXDrillGuideTypeToothSupported);
    guide->setThickness(2.5f);
    // Going back to undefined leaves the shape alone, although a setter called now would clamp
    // thickness and axial offset to 0. The two assertions make sure of this state before it is
    // archived.
    guide->setType(mx::MXDrillGuideTypeUndefined);
    ASSERT_EQ(guide->thickness(), 2.5f);
    ASSERT_EQ(guide->axialOffset(), 3.0f);
    const auto back = roundTrip(guide);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->type(), mx::MXDrillGuideTypeUndefined);
    // Reading must not go through the limits of the undefined type, which are 0, or the 2.5 and
    // the 3 would be lost.
    EXPECT_EQ(back->thickness(), 2.5f);
    EXPECT_EQ(back->axialOffset(), 3.0f);
    EXPECT_EQ(back->width(), 12.0f);
    EXPECT_TRUE(back->repairedValues().isEmpty()) << back->repairedValues().join("; ").toStdString();
    // Typed again, it takes the type's shape as a new guide does.
    back->setType(mx::MXDrillGuideTypeBoneSupported);
    EXPECT_EQ(back->thickness(), 4.0f);

    // Even without a type the ranges of a typed guide apply to what is read. A thickness of 5.01
    // is past 5 and becomes 0, as there is no type default to use, while an axial offset of 10 is
    // at its limit and is kept.
    const auto refused = readPartial([](platform::KeyedArchiver& a) {
        a.encodeInt32(0, QStringLiteral("type"));
        a.encodeFloat(5.01f, QStringLiteral("thickness"));
        a.encodeFloat(10.0f, QStringLiteral("axialOffset"));
    });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->thickness(), 0.0f);
    EXPECT_EQ(refused->axialOffset(), 10.0f);
    EXPECT_EQ(refused->repairedValues(), QStringList{QStringLiteral("the thickness (now 0)")});
}

// A node's axial offset adds to the guide's: a stored pair beyond the axial range is capped as the
// settings window's edits cap it, and noted; a pair at the limit is read as stored.
TEST(DrillGuide, ANodeOffsetAddingUpBeyondTheGuidesIsCappedAndNoted) {
    struct Row {
        float guide, node, read;
        bool noted;
    };
    // The node gets what the guide leaves of 10. With 5 and 8 the sum is 13, so the node is cut to
    // 5; with 10 and 10 nothing is left and it reads 0. The pairs 3 and 7, and 0 and 10, add up to
    // exactly 10 and are untouched.
    for (const Row& row : {Row{5, 8, 5, true}, Row{10, 10, 0, true}, Row{3, 7, 7, false}, Row{3, 7.5f, 7, true}, Row{0, 10, 10, false}}) {
        SCOPED_TRACE(testing::Message() << row.guide << " + " << row.node);
        auto guide = designedGuide();
        guide->setAxialOffset(row.guide);
        // The other nodes keep an offset of 0, which fits beside any guide offset, so the third
        // node alone can cause a note.
        for (int i = 0; i < 3; ++i) guide->drillGuideElements.append(std::make_shared<mx::MXDrillGuideElement>(11.0f, 0.0f, 2.5f));
        guide->drillGuideElements[2]->axialOffset = row.node;
        const auto back = roundTrip(guide);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->drillGuideElements.size(), 3);
        EXPECT_EQ(back->drillGuideElements[2]->axialOffset, row.read);
        // Ties the reader to the rule used for edits: the restored offset must equal what the
        // guide's own check returns for the stored one.
        EXPECT_EQ(back->drillGuideElements[2]->axialOffset, back->checked3DPointAxialOffset(row.node));
        EXPECT_EQ(back->drillGuideElements[0]->axialOffset, 0.0f);
        if (row.noted)
            EXPECT_EQ(back->repairedValues(), QStringList{QStringLiteral("the axial offset of node 3 (now %1)").arg(double(row.read))});
        else
            EXPECT_TRUE(back->repairedValues().isEmpty()) << back->repairedValues().join("; ").toStdString();
    }
}

// Node i is position i with settings i: settings beyond the stored positions are left out, and
// positions beyond the stored settings are noted (the view gives them a new node's when it
// attaches the guide); a plan written before the settings existed (none stored) reads untold.
TEST(DrillGuide, PositionsAndSettingsOfDifferentCountsAreToldAndPaired) {
    struct Row {
        int positions, settings;
        const char* note;
    };
    // The notes count nodes from 1 and switch between singular and plural, so the table has rows
    // with one and with several surplus entries on either side. The last two rows, no settings at
    // all and equal counts, give no note.
    const Row rows[] = {
        {3, 6, "the settings of nodes 4 to 6 (left out: the guide has 3 nodes)"},
        {5, 6, "the settings of node 6 (left out: the guide has 5 nodes)"},
        {1, 2, "the settings of node 2 (left out: the guide has 1 node)"},
        {6, 3, "the settings of nodes 4 to 6 (none stored: now a new node's)"},
        {6, 5, "the settings of node 6 (none stored: now a new node's)"},
        {6, 0, nullptr},
        {6, 6, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.positions << " positions, " << row.settings << " settings");
        auto guide = designedGuide();
        // Selects the first node so that a row with few positions does not add a note about the
        // selection.
        guide->indexOfSelectedNode = 0;
        guide->point3DPositionArray.clear();
        for (int i = 0; i < row.positions; ++i) guide->point3DPositionArray.append(platform::boxed(Point3D(i, 2.0 * i, 3)));
        for (int i = 0; i < row.settings; ++i)
            guide->drillGuideElements.append(std::make_shared<mx::MXDrillGuideElement>(10.0f + float(i), 0.0f, 2.5f));
        const auto back = roundTrip(guide);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->point3DPositionArray.size(), row.positions);
        // Reading keeps the pairs that exist on both sides: 3 positions with 6 settings give 3
        // elements, and so do 6 positions with 3 settings. Missing settings are not filled in at
        // this stage.
        ASSERT_EQ(back->drillGuideElements.size(), std::min(row.positions, row.settings));
        for (int i = 0; i < back->drillGuideElements.size(); ++i) EXPECT_EQ(back->drillGuideElements[i]->width, 10.0f + float(i));
        if (row.note)
            EXPECT_EQ(back->repairedValues(), QStringList{QLatin1String(row.note)});
        else
            EXPECT_TRUE(back->repairedValues().isEmpty()) << back->repairedValues().join("; ").toStdString();
    }
}

// Settings that are no node settings are replaced by a new node's (the guide's width and
// thickness, no offsets), so that the nodes after them keep their own; noted.
TEST(DrillGuide, SettingsThatAreNoNodesAreReplacedByANewNodes) {
    auto guide = designedGuide();  // width 11, thickness 2.5, three positions
    // Widths 10, 11 and 12 together with offsets that are not 0 make it visible whether an element
    // is the stored one or a replacement.
    for (int i = 0; i < 3; ++i) {
        auto element = std::make_shared<mx::MXDrillGuideElement>(10.0f + float(i), 1.0f, 2.0f);
        element->vestOffset = -2.0f;
        guide->drillGuideElements.append(element);
    }
    // The guide is archived directly here, without a map around it, so its fields lie under top,
    // root and fields. The test edits that JSON because the guide's own list can hold nothing but
    // elements.
    QJsonObject doc = QJsonDocument::fromJson(platform::KeyedArchiver::archivedData(platform::recordVariant(guide))).object();
    QJsonObject top = doc["top"].toObject();
    QJsonObject root = top["root"].toObject();
    QJsonObject fields = root["fields"].toObject();
    QJsonObject list = fields["drillGuideElements"].toObject();
    QJsonArray elements = list["array"].toArray();
    // Puts an encoded string where the settings of the second node were. The entry still exists,
    // so the list keeps its length of three.
    elements[1] = QJsonObject{{"string", "settings"}};
    // The JSON objects above are copies, so each changed level has to be stored back into its
    // parent, from the innermost outwards. Leaving out one step would archive the unchanged guide.
    list["array"] = elements;
    fields["drillGuideElements"] = list;
    root["fields"] = fields;
    top["root"] = root;
    doc["top"] = top;
    const auto back = platform::recordCast<MXDrillGuide>(platform::KeyedUnarchiver::unarchiveObject(QJsonDocument(doc).toJson()));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->drillGuideElements.size(), 3);
    const mx::MXDrillGuideElement& replaced = *back->drillGuideElements[1];
    // The replacement takes the guide's width of 11 and thickness of 2.5, with its offsets at 0.
    EXPECT_EQ(replaced.width, 11.0f);
    EXPECT_EQ(replaced.thickness, 2.5f);
    EXPECT_EQ(replaced.axialOffset, 0.0f);
    EXPECT_EQ(replaced.vestOffset, 0.0f);
    // The third node still has its own width of 12. Dropping the unreadable entry instead would
    // have moved these settings to the second node.
    EXPECT_EQ(back->drillGuideElements[2]->width, 12.0f);
    EXPECT_EQ(back->drillGuideElements[2]->axialOffset, 1.0f);
    EXPECT_EQ(back->repairedValues(), QStringList{QStringLiteral("the settings of node 2 (now the guide's: not node settings)")});
}

// A type stored beyond 32 bits reads as a type the file did not hold: undefined, and noted.
TEST(DrillGuide, ATypeBeyondItsIntegerReadsUndefinedAndIsNoted) {
    const QByteArray written =
        platform::KeyedArchiver::archivedData(QVariantMap{{QStringLiteral("MXDrillGuideKey"), platform::recordVariant(designedGuide())}});
    QJsonObject doc = QJsonDocument::fromJson(written).object();
    QJsonObject top = doc["top"].toObject();
    QJsonObject root = top["root"].toObject();
    // This archive has a map at its root, so the path to the guide leads through dict and the
    // map's key before it reaches the fields.
    QJsonObject dict = root["dict"].toObject();
    QJsonObject record = dict["MXDrillGuideKey"].toObject();
    QJsonObject fields = record["fields"].toObject();
    // The number is 2 to the power of 32, plus 1. Cut to 32 bits it would become 1, a valid type,
    // and the guide would silently get a type that was never stored.
    fields["type"] = QJsonObject{{"int32", "4294967297"}};
    // Writes the changed copies back level by level, as the edit of the element list does.
    record["fields"] = fields;
    dict["MXDrillGuideKey"] = record;
    root["dict"] = dict;
    top["root"] = root;
    doc["top"] = top;
    const QByteArray data = QJsonDocument(doc).toJson();
    const auto back = platform::recordCast<MXDrillGuide>(
        platform::KeyedUnarchiver::unarchiveObject(data).toMap().value(QStringLiteral("MXDrillGuideKey")));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->type(), mx::MXDrillGuideTypeUndefined);
    EXPECT_EQ(back->repairedValues(), QStringList{QStringLiteral("the type (now 0)")});
    // A refused type does not cost the rest of the guide: the three positions are still read.
    EXPECT_EQ(back->point3DPositionArray.size(), 3);
}
