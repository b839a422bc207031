// The tooth arch record: what the planning archive keeps of it and how old or damaged plans read,
// what the next layout rebuilds, the gum lists that follow the number of teeth, reset, and
// copies that stay independent of their source (the undo snapshots).
#include <gtest/gtest.h>

#include <QVariantMap>

#include <limits>

#include "host/records/CPRCurvedPath.h"
#include "platform/KeyedArchive.h"
#include "plugin/plan/MX3DTeeth.h"

using mx::MX3DTeeth;

namespace {

// Builds an arch whose settings lie away from the defaults, for example 12 teeth against 14 and
// the lower jaw against the upper. A field that the archive, the copy or the reset mishandles then
// shows as a difference instead of matching by chance.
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
    // Three nodes give the copy test a curve whose node count it can check before and after
    // clearing.
    t->curvedPath = std::make_unique<CPRCurvedPath>(std::vector<N3Vector>{{-20, 0, 5}, {0, -30, 5}, {20, 0, 5}});
    t->xOffsetsDictionary.insert(QStringLiteral("13"), 2.5);
    t->toothPropsDictionary.insert(QStringLiteral("11"), QVariantList{1, 2, 3, 0, 0, 0, 1, 1, 1, 0});
    t->toothExtraPropsDictionary.insert(QStringLiteral("21"), QVariantList{0.5, 0, 0, 0, 0, 10, 0, 0, 0, 1});
    // The sum agrees with the list: 8.5 + 7.0 + 6.5 = 22.0. Both belong to the layout, which the
    // archive drops and the copy keeps.
    t->widths = {8.5, 7.0, 6.5};
    t->widthSum = 22.0;
    t->showGum = true;
    t->gumDistalOffset = 3.0;
    t->gumVWidth = 1.0;
    t->gumLWidth = 2.0;
    t->gumHeight = 3.0;
    t->gumDepth = 4.0;
    // The gum lists hold different values and partly different lengths, so two lists swapped on
    // the way through the archive or the copy cannot compare equal.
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

// Sends the arch through real archive bytes, as a value inside a map, and takes it out again under
// the same key. The result is a separate object, so what it holds must have come from the stored
// data.
std::shared_ptr<MX3DTeeth> roundTrip(const std::shared_ptr<MX3DTeeth>& teeth) {
    const QByteArray data =
        platform::KeyedArchiver::archivedData(QVariantMap{{QStringLiteral("MXToothArchKey"), platform::recordVariant(teeth)}});
    return platform::recordCast<MX3DTeeth>(
        platform::KeyedUnarchiver::unarchiveObject(data).toMap().value(QStringLiteral("MXToothArchKey")));
}

// The fields that the archive and the copy both keep (the copy leaves gumDistalOffset at its default,
// so that one is compared by the archive test alone).
void expectSameSettings(const MX3DTeeth& a, const MX3DTeeth& b) {
    EXPECT_EQ(a.isMaxillary, b.isMaxillary);
    EXPECT_EQ(a.numberOfTeeth, b.numberOfTeeth);
    EXPECT_EQ(a.toothShapeNumber, b.toothShapeNumber);
    EXPECT_EQ(a.isScaleAuto, b.isScaleAuto);
    // Pointers to members let one loop compare all these numbers. A new double field that both the
    // archive and the copy keep must be added here, or its loss goes unnoticed.
    const double MX3DTeeth::*doubles[] = {
        &MX3DTeeth::xOffset,           &MX3DTeeth::yOffset,        &MX3DTeeth::zOffset,
        &MX3DTeeth::midOffset,         &MX3DTeeth::xTilt,          &MX3DTeeth::yTilt,
        &MX3DTeeth::interProximalOffset, &MX3DTeeth::size,         &MX3DTeeth::scale,
        &MX3DTeeth::autoScale,         &MX3DTeeth::smoothZCoefficient, &MX3DTeeth::speeOffset,
        &MX3DTeeth::interIncisalZLevel, &MX3DTeeth::incisorsZLevel, &MX3DTeeth::incisorsVersionAngleLevel,
        &MX3DTeeth::postTeethVersionAngleLevel, &MX3DTeeth::gumVWidth,
        &MX3DTeeth::gumLWidth,         &MX3DTeeth::gumHeight,      &MX3DTeeth::gumDepth};
    // A failure names the field by its place in the table above, counted from 0, so field 3 is
    // midOffset.
    for (size_t i = 0; i < std::size(doubles); ++i) EXPECT_EQ(a.*doubles[i], b.*doubles[i]) << "double field " << i;
    EXPECT_EQ(a.xOffsetsDictionary, b.xOffsetsDictionary);
    // toothPropsDictionary is not compared here, because the archive leaves it out while the copy
    // keeps it. The tests for each check it themselves.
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

// The fifteen keys are "0" and seven positions in each of two quadrants, 11 to 17 and 21 to 27.
// The eighth position has no entry, which is why "18" must be absent.
TEST(ToothArch, NewArchHasTheOffsetTableOfBothQuadrants) {
    const MX3DTeeth teeth;
    EXPECT_EQ(teeth.xOffsetsDictionary.size(), 15);
    for (const char* key : {"0", "11", "17", "21", "27"}) EXPECT_EQ(teeth.xOffsetsDictionary.value(QLatin1String(key)), 0) << key;
    EXPECT_FALSE(teeth.xOffsetsDictionary.contains(QStringLiteral("18")));
}

// The source has a curve, tooth properties and widths, so finding them empty afterwards shows that
// they were not stored, rather than that there was nothing to store.
TEST(ToothArch, ArchiveKeepsTheSettingsAndLeavesTheLayoutToBeRebuilt) {
    const auto source = shapedArch();
    const auto back = roundTrip(source);
    ASSERT_TRUE(back);
    expectSameSettings(*back, *source);
    EXPECT_EQ(back->gumDistalOffset, 3.0);
    // A missing curve reads as a null pointer, not as a curve without nodes, so code that runs
    // before the next layout has to test the pointer.
    EXPECT_FALSE(back->curvedPath);
    EXPECT_TRUE(back->toothPropsDictionary.isEmpty());
    EXPECT_TRUE(back->widths.isEmpty());
    EXPECT_EQ(back->widthSum, 0.0);
}

TEST(ToothArch, ArchiveKeysFollowTheStoredLayout) {
    platform::KeyedArchiver archiver;
    // The record encodes straight into the archiver, without an enclosing object, so its keys can
    // be looked up at the top level of the opened data.
    shapedArch()->encode(archiver);
    const auto fields = platform::KeyedUnarchiver::open(archiver.encodedData());
    ASSERT_TRUE(fields);
    // The per-tooth gum heights are the one key without a leading underscore.
    EXPECT_TRUE(fields->containsValueForKey(QStringLiteral("gumToothHeights")));
    // The spelling with an underscore must stay absent: a reader that looks for the one key would
    // not find a list stored under the other.
    EXPECT_FALSE(fields->containsValueForKey(QStringLiteral("_gumToothHeights")));
    // The automatic scale is stored under a key ending in 2, unlike its field name. Renaming the
    // key would make existing plans read the fallback scale of 1.
    EXPECT_TRUE(fields->containsValueForKey(QStringLiteral("_autoScale2")));
    // The tooth count is stored as a double.
    EXPECT_EQ(fields->decodeObjectForKey(QStringLiteral("_numberOfTeeth")).userType(), int(QMetaType::Double));
    // The layout is not stored.
    EXPECT_FALSE(fields->containsValueForKey(QStringLiteral("_toothPropsDictionary")));
    EXPECT_FALSE(fields->containsValueForKey(QStringLiteral("_widths")));
}

// A record that writes chosen values over some of its keys, or leaves keys out, as plans written by
// other versions (or damaged ones) do.
struct StoredAs : MX3DTeeth {
    // The map is applied in encode, so it has to be filled before the record is archived.
    QVariantMap overrides;  // key -> value written instead; an invalid QVariant leaves the key out
    // Encodes the plain record into an archiver of its own, reopens that data and carries it over
    // key by key, replacing or dropping entries on the way. The outcome is a stored record that
    // differs from a regular one in the chosen keys alone.
    void encode(platform::KeyedArchiver& archiver) const override {
        platform::KeyedArchiver own;
        // The qualified call runs the base encoding. An unqualified one would come back to this
        // override and recurse without end.
        MX3DTeeth::encode(own);
        const auto fields = platform::KeyedUnarchiver::open(own.encodedData());
        // The loop walks the keys that the base record wrote, so an override under any other key
        // has no effect. A misspelt key in a test therefore stores the record unchanged.
        for (const QString& key : fields->allKeys()) {
            // There are three outcomes: a key without an override is copied, one with a valid
            // value gets that value, and one with an invalid QVariant falls through both branches
            // and is left out.
            if (!overrides.contains(key))
                archiver.encodeObject(fields->decodeObjectForKey(key), key);
            else if (overrides.value(key).isValid())
                archiver.encodeObject(overrides.value(key), key);
        }
    }
};

// Archives a record with the given overrides and decodes it again. Without a record it starts from
// a new one, so the remaining keys carry default values. A record passed in is changed, because
// its overrides are replaced.
std::shared_ptr<MX3DTeeth> readBack(const QVariantMap& overrides, std::shared_ptr<StoredAs> record = nullptr) {
    if (!record) record = std::make_shared<StoredAs>();
    record->overrides = overrides;
    // The shared pointer refers to a StoredAs, so the virtual encode applies the overrides while
    // archiving, and the decoded result is taken as an MX3DTeeth.
    return platform::recordCast<MX3DTeeth>(
        platform::KeyedUnarchiver::unarchiveObject(platform::KeyedArchiver::archivedData(platform::recordVariant(record))));
}

// An invalid QVariant stands for a key that is absent from the stored data, and the tables below
// use it to tell "missing" from "stored as 0".
const QVariant kMissing;

// Counts from 2 up to 14 are taken and lose their fraction, so 2.9 reads 2 and 7.5 reads 7. Below
// 2, from 15 upwards, not finite or missing, the count reads 14. The value 1.99 shows that a count
// just short of 2 is not rounded up. The last row is one more than an int can hold, so the range
// has to be checked on the double: converting such a value to int first is undefined behaviour.
TEST(ToothArch, StoredToothCountOutsideTheBuildersRangeReadsAsTheDefault) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        QVariant stored;
        int expected;
    } cases[] = {
        {nan, 14},  {inf, 14},  {-inf, 14}, {1e300, 14}, {-1e300, 14}, {kMissing, 14}, {0.0, 14},
        {1.0, 14},  {1.99, 14}, {-2.0, 14}, {2.0, 2},    {2.9, 2},     {7.5, 7},       {13.0, 13},
        {14.0, 14}, {14.9, 14}, {15.0, 14}, {-1.0, 14},  {2147483648.0, 14},
    };
    for (const auto& c : cases) {
        auto record = std::make_shared<StoredAs>();
        // Six is neither the default nor an expected result, so an override that failed to reach
        // the archive would show up as 6.
        record->numberOfTeeth = 6;
        const auto back = readBack({{QStringLiteral("_numberOfTeeth"), c.stored}}, record);
        ASSERT_TRUE(back) << c.stored.toDouble();
        EXPECT_EQ(back->numberOfTeeth, c.expected) << c.stored.toDouble();
    }
}

// A plan without the key shows the gum, although a new record starts with showGum false. The
// decoder's fallback and the initial value of the field differ on purpose of the check, so they
// must not be merged into one default.
TEST(ToothArch, GumSwitchReadsAsStoredAndOnInPlansWithoutIt) {
    const struct {
        QVariant stored;
        bool expected;
    } cases[] = {{false, false}, {true, true}, {kMissing, true}};
    for (const auto& c : cases) {
        const auto back = readBack({{QStringLiteral("_showGum"), c.stored}});
        ASSERT_TRUE(back);
        EXPECT_EQ(back->showGum, c.expected) << c.stored.toString().toStdString();
    }
}

// A scale stored as 0 (or missing) reads 1, as does one no tooth can have (outside 0.1..10).
TEST(ToothArch, ScalesStoredAsZeroOrMissingReadAsOne) {
    // The limits belong to the range: 0.1 and 10.0 are read as stored, while 0.0999 and 10.001
    // become 1. Negative zero is treated like zero.
    const struct {
        QVariant stored;
        double expected;
    } cases[] = {{kMissing, 1.0}, {0.0, 1.0}, {-0.0, 1.0}, {0.8, 0.8}, {1.68, 1.68}, {-0.5, 1.0}, {0.1, 0.1}, {0.0999, 1.0}, {10.0, 10.0}, {10.001, 1.0}};
    for (const char* key : {"_scale", "_autoScale2"}) {
        for (const auto& c : cases) {
            auto record = std::make_shared<StoredAs>();
            // Both scales start at 2.5, which is in range and differs from the fallback of 1. A
            // result of 1 can then only come from the decoder's handling of the stored value.
            record->scale = 2.5;
            record->autoScale = 2.5;
            const auto back = readBack({{QLatin1String(key), c.stored}}, record);
            ASSERT_TRUE(back);
            const bool isScale = QLatin1String(key) == QLatin1String("_scale");
            EXPECT_EQ(isScale ? back->scale : back->autoScale, c.expected) << key << " " << c.stored.toDouble();
            // The scale that was not overridden must still read 2.5, which would fail if the two
            // keys were mixed up or if repairing one scale reset the other.
            EXPECT_EQ(isScale ? back->autoScale : back->scale, 2.5) << key;
        }
    }
}

// The record is given entries first, so the empty results come from the missing keys and not from
// a record that was empty anyway.
TEST(ToothArch, MissingEntriesReadAsTheirEmptyForms) {
    auto record = std::make_shared<StoredAs>();
    record->toothExtraPropsDictionary.insert(QStringLiteral("11"), QVariantList{1, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    record->gumToothHeights = {1.0, 2.0};
    record->gumInterdentalDepths = {3.0};
    const auto back = readBack({{QStringLiteral("_toothShapeNumber"), kMissing},
                                {QStringLiteral("_xOffsetsDictionary"), kMissing},
                                {QStringLiteral("_toothExtraPropsDictionary"), kMissing},
                                {QStringLiteral("gumToothHeights"), kMissing},
                                {QStringLiteral("_gumInterdentalDepths"), kMissing}},
                               record);
    ASSERT_TRUE(back);
    // No shape suffix: the arch teeth load the wax-up shell shapes.
    EXPECT_EQ(back->toothShapeNumber, QString(""));
    // QString treats a null and an empty string as equal, so the comparison above cannot tell them
    // apart. This line requires the empty, non-null form.
    EXPECT_FALSE(back->toothShapeNumber.isNull());
    // A new record has fifteen offsets here, but a plan without the key reads an empty table.
    // Decoding does not fill the positions in again, so a lookup has to cope with a missing tooth.
    EXPECT_TRUE(back->xOffsetsDictionary.isEmpty());
    EXPECT_TRUE(back->toothExtraPropsDictionary.isEmpty());
    EXPECT_TRUE(back->gumToothHeights.isEmpty());
    EXPECT_TRUE(back->gumInterdentalDepths.isEmpty());
}

// Unlike a missing setting, which gets a fallback, these members are not stored at all. After
// loading, the curves are null and the table is empty until something builds them again.
TEST(ToothArch, ArchiveLeavesTheCurvesAndTheActorTableOut) {
    auto source = shapedArch();
    source->userCurvedPath = std::make_unique<CPRCurvedPath>(std::vector<N3Vector>{{-20, 0, 5}, {20, 0, 5}});
    source->gumCurvedPath = std::make_unique<CPRCurvedPath>(std::vector<N3Vector>{{-20, 0, 5}, {20, 0, 5}});
    source->gumCurvedPath5 = std::make_unique<CPRCurvedPath>(std::vector<N3Vector>{{-20, 0, 5}, {20, 0, 5}});
    // The stored number is 0, a valid entry, so the check below looks at whether the table is
    // empty and not at the value.
    source->actorForToothNumber.insert(QStringLiteral("11"), 0);
    const auto back = roundTrip(source);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->userCurvedPath);
    EXPECT_FALSE(back->gumCurvedPath);
    EXPECT_FALSE(back->gumCurvedPath5);
    EXPECT_TRUE(back->actorForToothNumber.isEmpty());
}

// The copy carries more than the archive does: it also has the tooth properties, the widths with
// their sum, and the curve. The first half compares the contents, the second changes the copy and
// looks at the source again.
TEST(ToothArch, CopyIsDeepAndIndependent) {
    const auto source = shapedArch();
    const auto copy = source->copy();
    ASSERT_TRUE(copy);
    expectSameSettings(*copy, *source);
    EXPECT_EQ(copy->toothPropsDictionary, source->toothPropsDictionary);
    EXPECT_EQ(copy->widths, source->widths);
    EXPECT_EQ(copy->widthSum, source->widthSum);
    ASSERT_TRUE(copy->curvedPath);
    // Equal contents are not enough for the curve, which is held through a pointer. Two different
    // addresses show that the curve object itself was duplicated.
    ASSERT_NE(copy->curvedPath.get(), source->curvedPath.get());
    EXPECT_EQ(copy->curvedPath->nodeCount(), 3);

    // Each change touches a different kind of member: the owned curve, a list, a dictionary and a
    // plain number. Shared data in any of them would show in the source below.
    copy->curvedPath->clearPath();
    copy->gumToothHeights.append(9.0);
    copy->xOffsetsDictionary.insert(QStringLiteral("11"), 4.0);
    copy->numberOfTeeth = 6;
    EXPECT_EQ(source->curvedPath->nodeCount(), 3);
    EXPECT_EQ(source->gumToothHeights.size(), 2);
    // shapedArch sets an offset for tooth 13 alone, so tooth 11 of the source must still have its
    // initial 0 and not the 4.0 written to the copy.
    EXPECT_EQ(source->xOffsetsDictionary.value(QStringLiteral("11")), 0);
    EXPECT_EQ(source->numberOfTeeth, 12);
}

// The curve pointer may be null in the source, so copying has to test it before duplicating the
// curve.
TEST(ToothArch, CopyOfAnArchWithoutCurveHasNone) {
    MX3DTeeth teeth;
    EXPECT_FALSE(teeth.copy()->curvedPath);
}

// Stores every entry as a double, whatever literal the caller writes, so the expected lists have
// one number type throughout.
QVariantList numbers(std::initializer_list<double> values) {
    QVariantList list;
    for (double v : values) list.append(v);
    return list;
}

// A tooth list ends up with one entry for each tooth, a gap list with one more. Entries are added
// or removed at both ends to keep the middle in place, and an odd one goes to the front. From 4 to
// 7 entries, two zeros go in front and one behind; from 7 to 4, two leave the front and one the
// back. Growing by one and shrinking by one therefore cancel out, but shrinking first loses
// values.
TEST(ToothArch, GumListResizeKeepsTheValuesCentred) {
    const double a = 1, b = 2, c = 3, d = 4, e = 5, f = 6, g = 7;
    const struct {
        const char* name;
        QVariantList before;
        int numberOfTeeth;
        bool interdental;
        QVariantList after;
    } cases[] = {
        {"gap 3 -> 5", numbers({a, b, c}), 4, true, numbers({0, a, b, c, 0})},
        {"tooth 6 -> 4", numbers({a, b, c, d, e, f}), 4, false, numbers({b, c, d, e})},
        {"tooth 4 -> 7", numbers({a, b, c, d}), 7, false, numbers({0, 0, a, b, c, d, 0})},
        {"tooth 7 -> 4", numbers({a, b, c, d, e, f, g}), 4, false, numbers({c, d, e, f})},
        {"gap 7 -> 5", numbers({a, b, c, d, e, f, g}), 4, true, numbers({b, c, d, e, f})},
        {"tooth 4 -> 5", numbers({a, b, c, d}), 5, false, numbers({0, a, b, c, d})},
        {"tooth 5 -> 4", numbers({a, b, c, d, e}), 4, false, numbers({b, c, d, e})},
        {"tooth fits", numbers({a, b, c, d}), 4, false, numbers({a, b, c, d})},
        {"gap fits", numbers({a, b, c, d, e}), 4, true, numbers({a, b, c, d, e})},
        {"empty tooth -> 2", {}, 2, false, numbers({0, 0})},
        {"empty gap -> 15", {}, 14, true, numbers({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"tooth 14 -> 2", numbers({a, b, c, d, e, f, g, a, b, c, d, e, f, g}), 2, false, numbers({g, a})},
    };
    for (const auto& t : cases) {
        // The resize works on the list it is given, so each case hands over a copy and keeps its
        // table entry as it was.
        QVariantList list = t.before;
        MX3DTeeth::checkGumShapeArray(list, t.numberOfTeeth, t.interdental);
        EXPECT_EQ(list, t.after) << t.name;
    }
}

// The target length is the count, plus one for gaps, so a count of 0 still leaves one gap and -1
// leaves none. Below that the target is negative, which no list can reach, so the resize must end
// at the empty list. The smallest int also tests the arithmetic: the distance from a length of 1
// down to it does not fit in an int.
TEST(ToothArch, GumListResizeOfANonPositiveCountEmptiesTheListAndStops) {
    const struct {
        QVariantList before;
        int numberOfTeeth;
        bool interdental;
        qsizetype size;
    } cases[] = {
        {{}, 0, false, 0},           {{}, -1, false, 0},          {{}, -1, true, 0},
        {{}, 0, true, 1},            {numbers({1, 2}), -5, false, 0}, {numbers({1, 2}), -5, true, 0},
        {{}, std::numeric_limits<int>::min(), true, 0}, {numbers({1}), std::numeric_limits<int>::min(), false, 0},
    };
    for (const auto& t : cases) {
        QVariantList list = t.before;
        MX3DTeeth::checkGumShapeArray(list, t.numberOfTeeth, t.interdental);
        EXPECT_EQ(list.size(), t.size) << t.numberOfTeeth << (t.interdental ? " gap" : " tooth");
    }
}

TEST(ToothArch, GumListsFollowTheNumberOfTeeth) {
    MX3DTeeth teeth;
    teeth.numberOfTeeth = 4;
    int value = 1;
    // The lists receive 1 to 3, 4 to 6 and so on up to 22 to 24, in the order that gumShapeArrays
    // returns them. Values inside braces are evaluated from left to right, so the three increments
    // have a defined order.
    for (QVariantList* list : teeth.gumShapeArrays()) *list = numbers({double(value++), double(value++), double(value++)});
    teeth.checkGumShapeArrays();
    // Tooth lists of 3 grow to 4 (one in front), gap lists of 3 to 5 (one on each side).
    EXPECT_EQ(teeth.gumToothLWidths, numbers({0, 1, 2, 3}));
    // The order of the width lists differs between the groups: for teeth the L widths come before
    // the V widths, for gaps the V widths come first. Code that addresses these lists by index
    // must respect that.
    EXPECT_EQ(teeth.gumToothVWidths, numbers({0, 4, 5, 6}));
    EXPECT_EQ(teeth.gumToothDepths, numbers({0, 7, 8, 9}));
    EXPECT_EQ(teeth.gumToothHeights, numbers({0, 10, 11, 12}));
    EXPECT_EQ(teeth.gumInterdentalVWidths, numbers({0, 13, 14, 15, 0}));
    EXPECT_EQ(teeth.gumInterdentalLWidths, numbers({0, 16, 17, 18, 0}));
    EXPECT_EQ(teeth.gumInterdentalDepths, numbers({0, 19, 20, 21, 0}));
    EXPECT_EQ(teeth.gumInterdentalHeights, numbers({0, 22, 23, 24, 0}));

    // The lists are the record's own: the tooth lists, then the gap lists.
    const QList<QVariantList*> own = {&teeth.gumToothLWidths,       &teeth.gumToothVWidths,
                                      &teeth.gumToothDepths,        &teeth.gumToothHeights,
                                      &teeth.gumInterdentalVWidths, &teeth.gumInterdentalLWidths,
                                      &teeth.gumInterdentalDepths,  &teeth.gumInterdentalHeights};
    // This compares addresses, not contents. The functions hand out pointers into the record, so
    // writing through them changes the record, and the pointers must not outlive it.
    EXPECT_EQ(teeth.gumShapeArrays(), own);
    EXPECT_EQ(teeth.gumToothShapeArrays(), own.mid(0, 4));
    EXPECT_EQ(teeth.gumInterdentalShapeArrays(), own.mid(4, 4));
}

// Decoding and resizing are separate steps: the count is repaired while reading, and
// checkGumShapeArrays then fits the lists to the repaired count. Calling it after loading is what
// makes the lengths agree.
TEST(ToothArch, GumListsOfAStoredArchFitAfterTheCheck) {
    // A plan whose tooth count is damaged: the check then works with the default count.
    auto record = std::make_shared<StoredAs>();
    record->gumToothHeights = numbers({1, 2, 3});
    record->gumInterdentalHeights = numbers({4});
    // A count of -7 reads as 14, so the tooth lists need 14 entries and the gap lists 15.
    auto back = readBack({{QStringLiteral("_numberOfTeeth"), -7.0}}, record);
    ASSERT_TRUE(back);
    back->checkGumShapeArrays();
    EXPECT_EQ(back->gumToothHeights.size(), 14);
    EXPECT_EQ(back->gumInterdentalHeights.size(), 15);
    // Growing from 3 to 14 adds 11 zeros, six in front and five behind. The stored values
    // therefore sit at indices 6 to 8, and the slice from index 5 starts with the last zero in
    // front.
    EXPECT_EQ(back->gumToothHeights.mid(5, 4), numbers({0, 1, 2, 3}));
    EXPECT_EQ(back->gumToothHeights.value(4), 0.0);
    EXPECT_EQ(back->gumToothHeights.value(8), 3.0);
}

// Reset is checked from an arch in which nearly everything is set, so that each member is seen
// either to survive or to go back. The jaw, the tooth count, the shape, the gum switch and the gum
// curves survive.
TEST(ToothArch, ResetRestoresTheLayoutDefaultsAndKeepsJawCountShapeAndGumSwitch) {
    auto teeth = shapedArch();
    teeth->userCurvedPath = std::make_unique<CPRCurvedPath>(std::vector<N3Vector>{{-20, 0, 5}, {20, 0, 5}});
    teeth->gumCurvedPath = std::make_unique<CPRCurvedPath>(std::vector<N3Vector>{{-20, 0, 5}, {20, 0, 5}});
    teeth->gumCurvedPath3 = std::make_unique<CPRCurvedPath>(std::vector<N3Vector>{{-20, 0, 5}, {20, 0, 5}});
    teeth->actorForToothNumber.insert(QStringLiteral("11"), 3);
    // The key "x" is no arch position. It tells a reset that sets the known positions to 0 from
    // one that throws the whole table away.
    teeth->xOffsetsDictionary.insert(QStringLiteral("x"), 9.0);
    teeth->reset();

    // Comparing with a new record keeps this test in step with the defaults. Those that are not 0
    // are also spelled out below, as a mistake shared by both would otherwise pass.
    const MX3DTeeth fresh;
    // Kept.
    EXPECT_FALSE(teeth->isMaxillary);
    EXPECT_EQ(teeth->numberOfTeeth, 12);
    EXPECT_EQ(teeth->toothShapeNumber, QStringLiteral("3"));
    EXPECT_TRUE(teeth->showGum);
    // The gum curves stay although the arch curve and the user's curve are dropped, so after a
    // reset they can still describe the arch as it was before.
    EXPECT_TRUE(teeth->gumCurvedPath);
    EXPECT_TRUE(teeth->gumCurvedPath3);
    // Back to the defaults.
    const double MX3DTeeth::*doubles[] = {
        &MX3DTeeth::xOffset,    &MX3DTeeth::yOffset,     &MX3DTeeth::zOffset,
        &MX3DTeeth::midOffset,  &MX3DTeeth::xTilt,       &MX3DTeeth::yTilt,
        &MX3DTeeth::interProximalOffset, &MX3DTeeth::size, &MX3DTeeth::scale,
        &MX3DTeeth::autoScale,  &MX3DTeeth::smoothZCoefficient, &MX3DTeeth::speeOffset,
        &MX3DTeeth::interIncisalZLevel, &MX3DTeeth::incisorsZLevel, &MX3DTeeth::incisorsVersionAngleLevel,
        &MX3DTeeth::postTeethVersionAngleLevel, &MX3DTeeth::gumDistalOffset, &MX3DTeeth::gumVWidth,
        &MX3DTeeth::gumLWidth,  &MX3DTeeth::gumHeight,   &MX3DTeeth::gumDepth, &MX3DTeeth::widthSum};
    for (size_t i = 0; i < std::size(doubles); ++i) EXPECT_EQ((*teeth).*doubles[i], fresh.*doubles[i]) << "double field " << i;
    EXPECT_EQ(teeth->scale, 1.0);
    EXPECT_EQ(teeth->autoScale, 1.0);
    EXPECT_EQ(teeth->gumDistalOffset, 2.0);
    EXPECT_TRUE(teeth->isScaleAuto);
    EXPECT_FALSE(teeth->hasAnchorPinConnectors);
    EXPECT_FALSE(teeth->anchorPinConnectorsAttached);
    EXPECT_FALSE(teeth->curvedPath);
    EXPECT_FALSE(teeth->userCurvedPath);
    // The offsets of the arch positions are 0 again; other keys stay.
    EXPECT_EQ(teeth->xOffsetsDictionary.value(QStringLiteral("13")), 0);
    EXPECT_EQ(teeth->xOffsetsDictionary.value(QStringLiteral("x")), 9.0);
    // Fifteen arch positions and the extra key make 16. The offset of tooth 13 was changed and not
    // added, so it does not count again.
    EXPECT_EQ(teeth->xOffsetsDictionary.size(), 16);
    // The custom positions of dragged teeth and the layout's tables are gone.
    EXPECT_TRUE(teeth->toothExtraPropsDictionary.isEmpty());
    EXPECT_TRUE(teeth->toothPropsDictionary.isEmpty());
    EXPECT_TRUE(teeth->actorForToothNumber.isEmpty());
    EXPECT_TRUE(teeth->widths.isEmpty());
    // The gum lists become empty, not filled with zeros. They get their lengths back when
    // checkGumShapeArrays is called.
    for (QVariantList* list : teeth->gumShapeArrays()) EXPECT_TRUE(list->isEmpty());
}

// These values matter beyond construction, since the decoder falls back on several of them and
// reset returns to most. Two fallbacks differ: a plan without the gum switch reads true, and one
// without a shape reads an empty suffix.
TEST(ToothArch, NewArchHasTheDefaultsOfTheRecord) {
    const MX3DTeeth teeth;
    EXPECT_TRUE(teeth.isMaxillary);
    EXPECT_EQ(teeth.numberOfTeeth, 14);
    EXPECT_EQ(teeth.toothShapeNumber, QStringLiteral("1"));
    EXPECT_FALSE(teeth.showGum);
    EXPECT_TRUE(teeth.isScaleAuto);
    EXPECT_EQ(teeth.scale, 1.0);
    EXPECT_EQ(teeth.autoScale, 1.0);
    EXPECT_EQ(teeth.gumDistalOffset, 2.0);
    EXPECT_FALSE(teeth.curvedPath);
    EXPECT_FALSE(teeth.userCurvedPath);
    EXPECT_FALSE(teeth.gumCurvedPath2);
    EXPECT_TRUE(teeth.actorForToothNumber.isEmpty());
}

// An undo snapshot does not hold these members, so code that restores one cannot expect to get the
// user's curve, the gum curves or the distal offset back from it.
TEST(ToothArch, CopyLeavesTheUserAndGumCurvesAndTheDistalOffsetBehind) {
    auto source = shapedArch();
    source->userCurvedPath = std::make_unique<CPRCurvedPath>(std::vector<N3Vector>{{-20, 0, 5}, {20, 0, 5}});
    source->gumCurvedPath = std::make_unique<CPRCurvedPath>(std::vector<N3Vector>{{-20, 0, 5}, {20, 0, 5}});
    source->gumCurvedPath2 = std::make_unique<CPRCurvedPath>(std::vector<N3Vector>{{-20, 0, 5}, {20, 0, 5}});
    source->gumCurvedPath3 = std::make_unique<CPRCurvedPath>(std::vector<N3Vector>{{-20, 0, 5}, {20, 0, 5}});
    source->gumCurvedPath4 = std::make_unique<CPRCurvedPath>(std::vector<N3Vector>{{-20, 0, 5}, {20, 0, 5}});
    source->gumCurvedPath5 = std::make_unique<CPRCurvedPath>(std::vector<N3Vector>{{-20, 0, 5}, {20, 0, 5}});
    const auto copy = source->copy();
    EXPECT_FALSE(copy->userCurvedPath);
    EXPECT_FALSE(copy->gumCurvedPath);
    EXPECT_FALSE(copy->gumCurvedPath2);
    EXPECT_FALSE(copy->gumCurvedPath3);
    EXPECT_FALSE(copy->gumCurvedPath4);
    EXPECT_FALSE(copy->gumCurvedPath5);
    // The source has 3.0, but the copy shows the default of 2.0 because the field is not carried
    // over. This is why expectSameSettings leaves it out.
    EXPECT_EQ(copy->gumDistalOffset, 2.0);
    EXPECT_EQ(source->gumDistalOffset, 3.0);
    // The source must still own its curve, which rules out a copy that moved the pointer out of
    // it.
    EXPECT_TRUE(source->userCurvedPath);
}

TEST(ToothArch, CopyRefersToTheBuiltTeethByNumberAndKeepsItsOwnTable) {
    // An undo snapshot taken after one layout; the live record is then laid out again with fewer
    // teeth, which replaces every built tooth.
    auto live = std::make_shared<MX3DTeeth>();
    // Numbers 0 to 6 become teeth 11 to 17 and 7 to 13 become 21 to 27. For i = 13 the quadrant is
    // 1 + 13 / 7 = 2 and the position 1 + 13 % 7 = 7, which gives "27".
    for (int i = 0; i < 14; ++i) live->actorForToothNumber.insert(QStringLiteral("%1%2").arg(1 + i / 7).arg(1 + i % 7), i);
    const auto snapshot = live->copy();
    // Emptying the live table imitates the next layout. The snapshot must keep its 14 entries,
    // which are plain numbers and so hold no built tooth alive.
    live->actorForToothNumber.clear();
    live->actorForToothNumber.insert(QStringLiteral("11"), 0);
    ASSERT_EQ(snapshot->actorForToothNumber.size(), 14);
    EXPECT_EQ(snapshot->actorForToothNumber.value(QStringLiteral("11")), 0);
    EXPECT_EQ(snapshot->actorForToothNumber.value(QStringLiteral("27")), 13);
    // And the other way round: a snapshot restored and changed leaves the record it came from alone.
    snapshot->actorForToothNumber.remove(QStringLiteral("11"));
    // Since 0 is a real entry here, -1 is passed as the default to tell a removed key from one
    // that is present.
    EXPECT_EQ(live->actorForToothNumber.value(QStringLiteral("11"), -1), 0);
}

// ---- Values no arch can have ---------------------------------------------------------------------

// Every number of the record stored NaN, infinite, absurd, at the limit of what an arch can have
// and just past it, on arches of both jaws: a value the arch can have is read as stored, any other
// takes its value of a new record and is noted by its name.
TEST(ToothArch, StoredNumbersNoArchCanHaveTakeTheirNewValueAndAreNoted) {
    // One row describes a stored number by its key, its field, both ends of its range and the
    // value it falls back to. A new number in the record needs a row here to have its limits
    // tested.
    struct Field {
        const char* key;
        double MX3DTeeth::*field;
        double limit;     // the largest value an arch can have
        double low;       // the smallest
        double fresh;     // the value of a new record
    };
    const Field fields[] = {
        {"_xOffset", &MX3DTeeth::xOffset, 100, -100, 0},
        {"_yOffset", &MX3DTeeth::yOffset, 100, -100, 0},
        {"_zOffset", &MX3DTeeth::zOffset, 100, -100, 0},
        {"_midOffset", &MX3DTeeth::midOffset, 50, -50, 0},
        {"_xTilt", &MX3DTeeth::xTilt, 90, -90, 0},
        {"_yTilt", &MX3DTeeth::yTilt, 90, -90, 0},
        {"_size", &MX3DTeeth::size, 100, -100, 0},
        {"_smoothZCoefficient", &MX3DTeeth::smoothZCoefficient, 1, 0, 0},
        {"_autoScale2", &MX3DTeeth::autoScale, 10, 0.1, 1},
        {"_scale", &MX3DTeeth::scale, 10, 0.1, 1},
        {"_interProximalOffset", &MX3DTeeth::interProximalOffset, 10, -10, 0},
        {"_speeOffset", &MX3DTeeth::speeOffset, 50, -50, 0},
        {"_interIncisalZLevel", &MX3DTeeth::interIncisalZLevel, 50, -50, 0},
        {"_incisorsZLevel", &MX3DTeeth::incisorsZLevel, 50, -50, 0},
        {"_incisorsVersionAngleLevel", &MX3DTeeth::incisorsVersionAngleLevel, 10, -10, 0},
        {"_postTeethVersionAngleLevel", &MX3DTeeth::postTeethVersionAngleLevel, 10, -10, 0},
        {"_gumDistalOffset", &MX3DTeeth::gumDistalOffset, 100, -100, 2},
        {"_gumVWidth", &MX3DTeeth::gumVWidth, 50, -50, 0},
        {"_gumLWidth", &MX3DTeeth::gumLWidth, 50, -50, 0},
        {"_gumHeight", &MX3DTeeth::gumHeight, 50, -50, 0},
        {"_gumDepth", &MX3DTeeth::gumDepth, 50, -50, 0},
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (const bool maxillary : {true, false}) {
        for (const Field& f : fields) {
            // The step is relative to the limit, so 100 gives 100.0001 and 0.1 is not swamped by a
            // fixed step.
            const double past = f.limit * (1.0 + 1e-6);
            // The step has to lead away from the range whatever the sign: 0.1 becomes 0.0999999,
            // -100 becomes -100.0001, and 0, which scaling cannot move, becomes -0.000001.
            const double below = f.low > 0.0 ? f.low * (1.0 - 1e-6) : f.low * (1.0 + 1e-6) - (f.low == 0.0 ? 1e-6 : 0.0);
            // Both limits belong to the range and are read without a note. A value past either of
            // them is replaced by the default and not pulled back to the limit, so 100.0001 for
            // xOffset reads 0, not 100.
            const struct {
                double stored, expected;
                bool noted;
            } cases[] = {{nan, f.fresh, true},       {inf, f.fresh, true},  {-inf, f.fresh, true},   {1e30, f.fresh, true},
                         {-2147483647.0, f.fresh, true}, {f.limit, f.limit, false}, {past, f.fresh, true}, {f.low, f.low, false},
                         {below, f.fresh, true}};
            for (const auto& c : cases) {
                SCOPED_TRACE(testing::Message() << (maxillary ? "maxilla " : "mandible ") << f.key << " " << c.stored);
                auto record = std::make_shared<StoredAs>();
                record->isMaxillary = maxillary;
                const auto back = readBack({{QLatin1String(f.key), c.stored}}, record);
                ASSERT_TRUE(back);
                EXPECT_EQ(back->isMaxillary, maxillary);
                EXPECT_EQ((*back).*(f.field), c.expected);
                if (c.noted) {
                    // Exactly one note also shows that a bad value does not affect its neighbours,
                    // since all other keys were stored with valid values.
                    ASSERT_EQ(back->repairedValues().size(), 1);
                    // Adding 1 to the key skips its underscore. The note follows the key and not
                    // the field, so the automatic scale is reported as autoScale2. The check stops
                    // before the replacement value, which differs between the rows.
                    EXPECT_TRUE(back->repairedValues().front().startsWith(QStringLiteral("the %1 (now").arg(QLatin1String(f.key + 1))))
                        << back->repairedValues().front().toStdString();
                } else {
                    EXPECT_TRUE(back->repairedValues().isEmpty()) << back->repairedValues().join("; ").toStdString();
                }
            }
        }
    }
}

// The gum bar's entries and the teeth's x offsets: each that is no number, or beyond what an arch
// can have, becomes 0 and is noted with its place; the others stay.
TEST(ToothArch, StoredEntriesNoArchCanHaveBecomeZeroAndAreNoted) {
    for (const bool maxillary : {true, false}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        auto record = std::make_shared<StoredAs>();
        record->isMaxillary = maxillary;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // The lists mix good and bad entries to show that repair works entry by entry and keeps
        // the length. In the first, NaN and 50.001 become 0, while -50.0 lies on the limit and
        // stays. Text counts as no number.
        const auto back = readBack({{QStringLiteral("gumToothHeights"), QVariantList{1.5, nan, -50.0, 50.001}},
                                    {QStringLiteral("_gumInterdentalVWidths"), QVariantList{QStringLiteral("wide"), 2.0}},
                                    {QStringLiteral("_xOffsetsDictionary"),
                                     QVariantMap{{QStringLiteral("11"), 2.5}, {QStringLiteral("12"), 1e30}, {QStringLiteral("13"), 100.0},
                                                 {QStringLiteral("14"), -100.001}, {QStringLiteral("15"), QStringLiteral("x")}}}},
                                   record);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->gumToothHeights, (QVariantList{1.5, 0.0, -50.0, 0.0}));
        EXPECT_EQ(back->gumInterdentalVWidths, (QVariantList{0.0, 2.0}));
        // The offsets follow the same rule with a limit of 100: tooth 13 keeps 100.0, while tooth
        // 14 with -100.001 reads 0. A repaired tooth stays in the table.
        EXPECT_EQ(back->xOffsetsDictionary.value(QStringLiteral("11")).toDouble(), 2.5);
        EXPECT_EQ(back->xOffsetsDictionary.value(QStringLiteral("12")).toDouble(), 0.0);
        EXPECT_EQ(back->xOffsetsDictionary.value(QStringLiteral("13")).toDouble(), 100.0);
        EXPECT_EQ(back->xOffsetsDictionary.value(QStringLiteral("14")).toDouble(), 0.0);
        EXPECT_EQ(back->xOffsetsDictionary.value(QStringLiteral("15")).toDouble(), 0.0);
        // The notes come in the order in which the values are checked: first the offsets, sorted
        // by tooth, then the gum lists. Entries are counted from 1, so the NaN at index 1 is
        // reported as entry 2.
        EXPECT_EQ(back->repairedValues(),
                  (QStringList{"the x offset of tooth 12 (now 0)", "the x offset of tooth 14 (now 0)", "the x offset of tooth 15 (now 0)",
                               "entry 2 of the gumToothHeights (now 0)", "entry 4 of the gumToothHeights (now 0)",
                               "entry 1 of the gumInterdentalVWidths (now 0)"}));
    }
}

// The custom position of a dragged tooth is ten numbers within a point's range, a turn and a scale
// factor; any other is left out, noted; a shape suffix of more than one character reads "1".
TEST(ToothArch, StoredCustomPositionsAndShapeSuffixNoArchCanHaveAreNotTaken) {
    const QVariantList good{0.5, 0, 0, 0, 0, 10, 0, 0, 0, 1};
    const double inf = std::numeric_limits<double>::infinity();
    // Returns a copy of the good position with one entry replaced, so each tooth below has a
    // single reason to be refused.
    const auto with = [&good](int index, const QVariant& value) {
        QVariantList list = good;
        list[index] = value;
        return list;
    };
    // Teeth 12, 14 and 17 sit exactly on a limit and are kept: 10000 for a coordinate, -360 for a
    // turn and 10 for a scale. Teeth 21 and 23 have the wrong form, being too short and no list at
    // all. The last of the ten entries may be a bool, as for tooth 25, but not text.
    const QVariantMap stored{{QStringLiteral("11"), good},
                             {QStringLiteral("12"), with(0, 10000.0)},
                             {QStringLiteral("13"), with(0, 10000.001)},
                             {QStringLiteral("14"), with(4, -360.0)},
                             {QStringLiteral("15"), with(4, 360.5)},
                             {QStringLiteral("16"), with(8, -inf)},
                             {QStringLiteral("17"), with(8, 10.0)},
                             {QStringLiteral("21"), QVariantList{1, 2, 3}},
                             {QStringLiteral("22"), with(2, QStringLiteral("up"))},
                             {QStringLiteral("23"), QStringLiteral("not a pose")},
                             {QStringLiteral("24"), with(9, QStringLiteral("selected"))},
                             {QStringLiteral("25"), with(9, false)}};
    for (const bool maxillary : {true, false}) {
        auto record = std::make_shared<StoredAs>();
        record->isMaxillary = maxillary;
        const auto back = readBack({{QStringLiteral("_toothExtraPropsDictionary"), stored}, {QStringLiteral("_toothShapeNumber"), "12"}}, record);
        ASSERT_TRUE(back);
        // A refused position is removed as a whole, unlike a bad gum entry, which becomes 0. The
        // map sorts its keys, so this order does not depend on how they were inserted.
        EXPECT_EQ(back->toothExtraPropsDictionary.keys(), (QStringList{"11", "12", "14", "17", "25"}));
        EXPECT_EQ(back->toothShapeNumber, QStringLiteral("1"));
        EXPECT_EQ(back->repairedValues(),
                  (QStringList{"the tooth shape (now 1)", "the custom position of tooth 13 (left out)",
                               "the custom position of tooth 15 (left out)", "the custom position of tooth 16 (left out)",
                               "the custom position of tooth 21 (left out)", "the custom position of tooth 22 (left out)",
                               "the custom position of tooth 23 (left out)", "the custom position of tooth 24 (left out)"}));
    }
    // An empty suffix is a valid value and stays empty without a note. The length decides, so "12"
    // above is replaced by "1" while each of these is read as stored.
    for (const char* suffix : {"", "1", "2", "3"}) {
        const auto back = readBack({{QStringLiteral("_toothShapeNumber"), QString::fromLatin1(suffix)}});
        ASSERT_TRUE(back);
        EXPECT_EQ(back->toothShapeNumber, QString::fromLatin1(suffix));
        EXPECT_TRUE(back->repairedValues().isEmpty()) << suffix;
    }
}

// Dropping a fraction is not a repair: 7.5 reads as 7 without a note. A note appears when the
// stored count could not be used and 14 took its place.
TEST(ToothArch, AStoredToothCountNoArchCanHaveIsNoted) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto count = readBack({{QStringLiteral("_numberOfTeeth"), nan}});
    ASSERT_TRUE(count);
    EXPECT_EQ(count->repairedValues(), QStringList{QStringLiteral("the number of teeth (now 14)")});
    for (const double stored : {2.0, 14.0, 7.5}) {
        const auto back = readBack({{QStringLiteral("_numberOfTeeth"), stored}});
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->repairedValues().isEmpty()) << stored;
    }
    // A complete, valid arch must come through both the archive and the copy without notes, which
    // guards against limits so tight that ordinary plans would be altered.
    EXPECT_TRUE(roundTrip(shapedArch())->repairedValues().isEmpty());
    EXPECT_TRUE(shapedArch()->copy()->repairedValues().isEmpty());
}

}  // namespace
