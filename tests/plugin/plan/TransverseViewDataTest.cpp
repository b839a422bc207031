// The section record: values of a new record, the keyed archive with its repairs, deep copies,
// clearing the implant, the implant and sleeve tests and the colour conversions.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "host/records/ROI.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "plugin/plan/MXCatalogue.h"
#include "plugin/plan/TransverseViewData.h"
#include "tests/support/plugin/CatalogueFile.h"
#include "tests/support/plugin/PlanRecords.h"

using mx::MXDrillSleeve;
using mx::TransverseViewData;
using mx::TransverseViewDataPtr;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::Point2D;
using planfx::implantSection;
using planfx::lengthLine;
using planfx::textRegion;

namespace {

// These two texts are compared with whole log lines, so they have to match the logged wording
// character for character.
const char kInvalidSleeveLine[] = "Maxillon : *** Invalid drillSleeve: collarPoint and tangent == 0";
const char kMissingPointsLine[] = "Maxillon : *** _parentROIRelativePoints in nil!!";

// A record decoded from an archive whose fields are written by `write`.
TransverseViewDataPtr decodeRecord(const std::function<void(KeyedArchiver&)>& write) {
    // The fields are written straight into the archive's top level and decoded by a direct call,
    // without the class registry. A test can therefore leave keys out or give them values of the
    // wrong type.
    KeyedArchiver archiver;
    write(archiver);
    std::optional<KeyedUnarchiver> unarchiver = KeyedUnarchiver::open(archiver.encodedData());
    if (!unarchiver) return nullptr;
    auto record = std::make_shared<TransverseViewData>();
    record->decode(*unarchiver);
    // The unarchiver's state is asked after decoding, so a non-null result also tells that nothing
    // met while decoding made the archive as a whole fail.
    return unarchiver->ok() ? record : nullptr;
}

// Writes `record` and reads it back through the record class registry.
TransverseViewDataPtr roundTrip(const TransverseViewDataPtr& record) {
    // The record is stored here as the archive's root object together with its class name, so this
    // path also needs the class to be registered, which decodeRecord does not.
    const QByteArray data = KeyedArchiver::archivedData(platform::recordVariant(record));
    return platform::recordCast<TransverseViewData>(KeyedUnarchiver::unarchiveObject(data));
}

// Compares for equality, not for a part of the line, so a changed prefix or an added detail counts
// as not logged.
bool logged(const platform::LogCapture& capture, const std::string& line) {
    for (const platform::LogLine& l : capture.lines())
        if (l.text == line) return true;
    return false;
}

// The numbers of the implant fields that removeImplantData and the archive must handle.
void expectNewImplantFields(const TransverseViewData& r) {
    // Shared by three situations: a new record, one cleared by removeImplantData and one whose
    // implant was removed on reading. Only values that all three have in common belong here; the
    // region list, the position and the sleeve differ between them and are checked by the callers.
    EXPECT_EQ(r.parentROI(), nullptr);
    EXPECT_EQ(r.textROI(), nullptr);
    EXPECT_EQ(r.ROIVolume(), nullptr);
    EXPECT_TRUE(r.implantName().isNull());
    EXPECT_TRUE(r.implantNumber().isNull());
    EXPECT_TRUE(r.implantROIName().isNull());
    EXPECT_EQ(r.implantId(), 0);
    EXPECT_EQ(r.implantWidth(), 0.0f);
    EXPECT_EQ(r.implantLength(), 0.0f);
    EXPECT_EQ(r.implantMDAngle(), 0.0f);
    EXPECT_EQ(r.implantBLAngle(), 0.0f);
    EXPECT_TRUE(r.autoWidth());
    EXPECT_EQ(r.implantROIThickness(), 4.0f);
    EXPECT_EQ(r.implantROIOpacity(), 1.0f);
    // The full green of a new record is not the pale green {32112, 64224, 32112} that reading puts
    // in place of a missing or bad colour. The two defaults must stay apart.
    EXPECT_EQ(r.implantROIColor(), (RGBColor{0, 65535, 0}));
    EXPECT_FALSE(r.hasMultiunit());
    EXPECT_EQ(r.muAngle(), 0.0);
    EXPECT_EQ(r.muRotation(), 0.0);
    EXPECT_FALSE(r.discardFromDrillguide());
    EXPECT_FALSE(r.apcDiscard());
    EXPECT_TRUE(r.parentROIRelativePoints().empty());
    // The abutment sizes go back to nonzero defaults, not to zero, and both diameters share the
    // value 4.8.
    EXPECT_EQ(r.muHeight(), 2.5);
    EXPECT_EQ(r.muDiameter(), 4.8);
    EXPECT_EQ(r.tcmuDiameter(), 4.8);
    EXPECT_EQ(r.tcmuHeight(), 11.0);
    EXPECT_EQ(r.apcAnchorVestibularOffset(), 0.0);
    EXPECT_EQ(r.apcGumVerticalOffset(), 0.0);
    EXPECT_EQ(r.apcGumMDOffset(), 0.0);
    EXPECT_EQ(r.apcGumVestibularOffset(), 0.0);
    EXPECT_FALSE(r.containsImplant());
}

class TransverseViewDataTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test here works on
    // preferences that an earlier one in the same process left behind.
    void SetUp() override { ASSERT_TRUE(platform::UserDefaults::standard().persistentValues().isEmpty()); }
};

// ---- New record ----------------------------------------------------------------------------

TEST_F(TransverseViewDataTest, NewRecordHoldsTheGivenListAndNoImplant) {
    auto regions = std::make_shared<ROIList>();
    regions->push_back(textRegion("note"));
    const TransverseViewData record(regions, 0.257f);
    // Compares the pointers: the record shares the caller's list, so a region added through either
    // one is seen by both.
    EXPECT_EQ(record.roiList(), regions);  // the list itself
    EXPECT_EQ(record.transverseSectionPosition(), 0.257f);
    expectNewImplantFields(record);
    ASSERT_TRUE(record.drillSleeve());
    // A new sleeve knows no implant length yet, but its drill length already starts at 17.
    EXPECT_EQ(record.drillSleeve()->implantLength(), 0.0);
    EXPECT_EQ(record.drillSleeve()->drillLength(), 17.0);

    // Given no list, the record makes an empty one of its own, so a new record has a list in
    // either case.
    const TransverseViewData withoutList(nullptr, 0.5f);
    ASSERT_TRUE(withoutList.roiList());
    EXPECT_TRUE(withoutList.roiList()->empty());
}

// ---- Keyed archive -------------------------------------------------------------------------

TEST_F(TransverseViewDataTest, ArchiveWritesThirtyFourKeysWithTheirKinds) {
    // Encoding the record directly puts its keys right under "top". Archived as a root object, as
    // roundTrip does, they would sit deeper, under "root" and "fields".
    KeyedArchiver archiver;
    implantSection()->encode(archiver);
    const QJsonObject top = QJsonDocument::fromJson(archiver.encodedData()).object().value("top").toObject();
    // Kind of each key as the archive tags it; "record" and "array" for objects.
    const std::pair<const char*, const char*> expected[] = {
        {"roiList", "array"},
        {"transverseSectionPosition", "float"},
        {"parentROI", "record"},
        {"textROI", "record"},
        {"implantName", "string"},
        {"implantId", "int64"},
        {"implantWidth", "float"},
        {"implantLength", "float"},
        {"implantMDAngle", "float"},
        {"implantBLAngle", "float"},
        {"implantNumber", "string"},
        {"ROIVolume", "record"},
        {"autoWidth", "bool"},
        {"implantROIThickness", "float"},
        {"implantROIOpacity", "float"},
        {"implantROIColorRed", "float"},
        {"implantROIColorGreen", "float"},
        {"implantROIColorBlue", "float"},
        {"implantROIName", "string"},
        {"drillSleeve", "record"},
        {"parentROIRelativePoints", "array"},
        {"hasMultiunit", "bool"},
        {"muAngle", "double"},
        {"muRotation", "double"},
        {"_muHeight", "double"},
        {"_muDiameter", "double"},
        {"_tcmuHeight", "double"},
        {"_tcmuDiameter", "double"},
        {"_apcDiscard", "bool"},
        {"_apcAnchorVestibularOffset", "double"},
        {"_apcGumVerticalOffset", "double"},
        {"_apcGumMDOffset", "double"},
        {"_apcGumVestibularOffset", "double"},
        {"discardFromDrillguide", "bool"},
    };
    // The count and the loop work together: the loop finds a key that is missing or has another
    // kind, the count finds a key that the table does not know.
    EXPECT_EQ(top.size(), 34);
    // A value is stored as an object whose own key names its kind, such as {"double": "-0.5"}. A
    // missing key gives an empty object, which contains no kind and so fails too.
    for (const auto& [key, kind] : expected) {
        EXPECT_TRUE(top.value(key).toObject().contains(kind)) << key << " should be written as " << kind;
    }
    // For a record, the "record" tag holds the class name, the name by which reading finds the
    // class again.
    EXPECT_EQ(top.value("drillSleeve").toObject().value("record").toString(), "MXDrillSleeve");
    EXPECT_EQ(top.value("parentROI").toObject().value("record").toString(), "ROI");
    // The colour is split over three float keys. A combined key would be a 35th that readers of
    // this format do not expect.
    EXPECT_FALSE(top.contains("implantROIColor"));
}

TEST_F(TransverseViewDataTest, ArchiveRoundTripKeepsThePlanButNotTheVolumeRegion) {
    const TransverseViewDataPtr source = implantSection();
    platform::LogCapture capture;
    const TransverseViewDataPtr back = roundTrip(source);
    ASSERT_TRUE(back);
    // Reading a complete record must not log an error, so an error line at reading time points to
    // damaged or missing data.
    EXPECT_EQ(capture.errorCount(), 0u);

    ASSERT_EQ(back->roiList()->size(), 2u);
    EXPECT_EQ(back->roiList()->at(0)->comments(), "a measure");
    ASSERT_EQ(back->roiList()->at(0)->points().size(), 2u);
    EXPECT_EQ(back->roiList()->at(0)->points()[1]->point(), QPointF(20, 30));
    EXPECT_EQ(back->roiList()->at(1)->name(), "note");
    // Floats are compared exactly here and below: the archive has to write enough digits to give
    // back the same float, not one close to it.
    EXPECT_EQ(back->transverseSectionPosition(), 0.2512f);
    ASSERT_TRUE(back->parentROI());
    EXPECT_EQ(back->parentROI()->comments(), "Maxillon Implant Guide");
    ASSERT_TRUE(back->textROI());
    EXPECT_EQ(back->textROI()->name(), "36");
    // The volume region has a key in the archive, yet it is null after reading. A copy made in
    // memory does keep it, so the two ways of duplicating a record are not interchangeable.
    EXPECT_EQ(back->ROIVolume(), nullptr);
    EXPECT_EQ(back->implantName(), "Bone Level 4.1");
    EXPECT_EQ(back->implantId(), 1234567890123LL);
    EXPECT_EQ(back->implantWidth(), 0.41f);
    EXPECT_EQ(back->implantLength(), 1.2f);
    EXPECT_EQ(back->implantMDAngle(), 3.5f);
    EXPECT_EQ(back->implantBLAngle(), -7.25f);
    EXPECT_EQ(back->implantNumber(), "36");
    EXPECT_FALSE(back->autoWidth());
    EXPECT_EQ(back->implantROIThickness(), 2.0f);
    EXPECT_EQ(back->implantROIOpacity(), 0.5f);
    EXPECT_EQ(back->implantROIColor(), (RGBColor{1000, 2000, 3000}));
    EXPECT_EQ(back->implantROIName(), "Maxillon Implant");
    ASSERT_TRUE(back->drillSleeve());
    EXPECT_EQ(back->drillSleeve()->thickness(), 2.5);
    // The sleeve holds ten times the record's implant length: 1.2 there is 12.0 here.
    EXPECT_EQ(back->drillSleeve()->implantLength(), 12.0);
    EXPECT_TRUE(back->hasMultiunit());
    EXPECT_EQ(back->muAngle(), 17.0);
    EXPECT_EQ(back->muRotation(), 45.0);
    EXPECT_TRUE(back->discardFromDrillguide());
    EXPECT_TRUE(back->apcDiscard());
    EXPECT_EQ(back->parentROIRelativePoints(), (mx::RelativePointList{Point2D(-1.5, 4.0), Point2D(2.0, -7.0)}));
    EXPECT_TRUE(back->containsImplant());
    EXPECT_EQ(back->muHeight(), 3.5);
    EXPECT_EQ(back->muDiameter(), 5.5);
    // Setting the multi-unit diameter also overwrites this one. If decoding applies them through
    // the setters, 5.5 has to come before 4.0, or 5.5 would appear here as well.
    EXPECT_EQ(back->tcmuDiameter(), 4.0);
    EXPECT_EQ(back->tcmuHeight(), 9.0);
    EXPECT_EQ(back->apcAnchorVestibularOffset(), 1.25);
    EXPECT_EQ(back->apcGumVerticalOffset(), -2.5);
    EXPECT_EQ(back->apcGumMDOffset(), 0.75);
    EXPECT_EQ(back->apcGumVestibularOffset(), 3.0);
}

TEST_F(TransverseViewDataTest, OldArchiveWithoutAbutmentAndConnectorKeysGetsTheDefaults) {
    // Keys 1 to 24 and 34 only, as written before the abutment sizes and connectors existed.
    KeyedArchiver full;
    // A complete archive is the starting point, so the test drops keys from real output and need
    // not repeat how each remaining field is written.
    implantSection()->encode(full);
    const QJsonObject top = QJsonDocument::fromJson(full.encodedData()).object().value("top").toObject();
    const TransverseViewDataPtr record = decodeRecord([&](KeyedArchiver& a) {
        for (auto it = top.begin(); it != top.end(); ++it) {
            // In the list of keys the leading underscore marks exactly these nine. The last key,
            // discardFromDrillguide, has none and so stays, which is why it is still true below.
            if (it.key().startsWith('_')) continue;  // keys 25 to 33
            // The tagged JSON is turned back into a value first, because encodeObject adds the tag
            // itself.
            a.encodeObject(platform::valueFromArchive(it.value()), it.key());
        }
    });
    ASSERT_TRUE(record);
    EXPECT_EQ(record->muHeight(), 2.5);
    EXPECT_EQ(record->muDiameter(), 4.8);
    EXPECT_EQ(record->tcmuHeight(), 11.0);
    // With neither diameter stored, the multi-unit diameter becomes 4.8 first and this one takes
    // the same value.
    EXPECT_EQ(record->tcmuDiameter(), 4.8);
    EXPECT_FALSE(record->apcDiscard());
    EXPECT_EQ(record->apcAnchorVestibularOffset(), 0.0);
    EXPECT_EQ(record->apcGumVerticalOffset(), 0.0);
    EXPECT_EQ(record->apcGumMDOffset(), 0.0);
    EXPECT_EQ(record->apcGumVestibularOffset(), 0.0);
    EXPECT_TRUE(record->discardFromDrillguide());
    EXPECT_TRUE(record->hasMultiunit());
    // An older archive's repairs are no values outside their ranges: nothing to tell.
    EXPECT_TRUE(record->repairedValues().isEmpty()) << record->repairedValues().join("; ").toStdString();
}

TEST_F(TransverseViewDataTest, TcmuDiameterRepairFollowsTheRepairedMultiUnitDiameter) {
    // Only the multi-unit diameter is stored, with a value other than the default, so the result
    // shows which of the two the repair uses.
    const TransverseViewDataPtr stored = decodeRecord([](KeyedArchiver& a) {
        a.encodeDouble(6.0, "_muDiameter");
        // An empty list is enough to count as present, so this archive does not take the path of
        // the missing list, which logs an error.
        a.encodeObject(QVariantList(), "parentROIRelativePoints");
    });
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->muDiameter(), 6.0);
    // The missing diameter takes the 6.0 just read and not the fixed 4.8. This needs the
    // multi-unit diameter to be read and repaired before it.
    EXPECT_EQ(stored->tcmuDiameter(), 6.0);
}

TEST_F(TransverseViewDataTest, DrawingAttributesOfZeroAreRepaired) {
    struct Case {
        const char* what;
        float thickness, opacity, red, green, blue;
        float wantThickness, wantOpacity;
        RGBColor wantColor;
    };
    // Zero stands for "not stored" in the thickness and the opacity, each on its own. For the
    // colour only three zeros together mean that: {500, 0, 0} is a real red and stays, while {0,
    // 0, 0} becomes pale green. Black can therefore not be kept as an outline colour.
    const Case cases[] = {
        {"all zero", 0, 0, 0, 0, 0, 4.0f, 1.0f, {32112, 64224, 32112}},
        {"only red", 0, 0, 500, 0, 0, 4.0f, 1.0f, {500, 0, 0}},
        {"only green", 3, 0.25f, 0, 7, 0, 3.0f, 0.25f, {0, 7, 0}},
        {"only blue", 0, 0.5f, 0, 0, 65535, 4.0f, 0.5f, {0, 0, 65535}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = implantSection();
        // The values are set on a whole record and sent through the archive, because the repair
        // happens on reading; the setters take zero as it is.
        source->setImplantROIThickness(c.thickness);
        source->setImplantROIOpacity(c.opacity);
        source->setImplantROIColorRed(c.red);
        source->setImplantROIColorGreen(c.green);
        source->setImplantROIColorBlue(c.blue);
        const TransverseViewDataPtr back = roundTrip(source);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->implantROIThickness(), c.wantThickness);
        EXPECT_EQ(back->implantROIOpacity(), c.wantOpacity);
        EXPECT_EQ(back->implantROIColor(), c.wantColor);
        // A zero counts as a value that was never stored, not as a damaged one, so its replacement
        // leaves no note for the user.
        EXPECT_TRUE(back->repairedValues().isEmpty()) << back->repairedValues().join("; ").toStdString();
    }
}

// Any one colour component beyond 16 bits replaces the whole colour, told.
TEST_F(TransverseViewDataTest, OneColourComponentOutsideItsRangeReplacesTheColour) {
    // Each pass spoils one component and leaves the other two valid, so the result shows that one
    // bad component is enough to discard all three.
    for (int component = 0; component < 3; ++component) {
        SCOPED_TRACE(component);
        auto source = implantSection();
        source->setImplantROIColor(RGBColor{1000, 2000, 3000});
        // The three bad values would all turn into valid 16-bit numbers on conversion: -1 gives
        // 65535, while 65536 and -0.5 give 0. The range therefore has to be checked on the stored
        // floats, before the conversion.
        if (component == 0) source->setImplantROIColorRed(-1.0f);
        if (component == 1) source->setImplantROIColorGreen(65536.0f);
        if (component == 2) source->setImplantROIColorBlue(-0.5f);
        const TransverseViewDataPtr back = roundTrip(source);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->implantROIColor(), (RGBColor{32112, 64224, 32112}));
        // Comparing the whole list also proves that there is a single note for the colour and none
        // for the separate components.
        EXPECT_EQ(back->repairedValues(), QStringList{"the outline colour (now pale green)"});
    }
}

TEST_F(TransverseViewDataTest, SleeveCarriesTheImplantLengthInMillimetresWithOrWithoutAStoredSleeve) {
    // Both ways of getting a sleeve on reading, from the archive or newly made, have to end with
    // the same length.
    for (const bool withSleeve : {true, false}) {
        SCOPED_TRACE(withSleeve ? "sleeve stored" : "no sleeve stored");
        auto source = implantSection();
        source->setImplantLength(1.2f);
        // With 0 in the stored sleeve, the 12.0 expected below can only come from the record's own
        // implant length. This has to run before the sleeve is taken away in the next step.
        source->drillSleeve()->setImplantLength(0.0);  // the stored sleeve does not hold it
        if (!withSleeve) source->setDrillSleeve(nullptr);
        const TransverseViewDataPtr back = roundTrip(source);
        ASSERT_TRUE(back);
        ASSERT_TRUE(back->drillSleeve());
        // The nearest float to 1.2 lies slightly above it, and ten times that in double is about
        // 12.0000005, too far from 12.0 for this comparison. The conversion therefore has to
        // round, as a product in float does.
        EXPECT_DOUBLE_EQ(back->drillSleeve()->implantLength(), 12.0);
        // The drill length follows the implant length's lower limit (12 + 5).
        EXPECT_DOUBLE_EQ(back->drillSleeve()->drillLength(), 17.0);
        // 17 less 12 less 1 leaves 4. A sleeve still holding an implant length of 0 would give
        // another result, so this also checks that the sleeve is complete after reading.
        EXPECT_DOUBLE_EQ(back->drillSleeve()->length(), 17.0 - 12.0 - 1.0);
    }
}

TEST_F(TransverseViewDataTest, MissingRelativePointListIsLoggedAndReplacedByAnEmptyOne) {
    platform::LogCapture capture;
    // Only the position is stored, so every other field shows what reading does with a missing
    // key.
    const TransverseViewDataPtr record = decodeRecord([](KeyedArchiver& a) { a.encodeFloat(0.5f, "transverseSectionPosition"); });
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->parentROIRelativePoints().empty());
    EXPECT_TRUE(logged(capture, kMissingPointsLine));
    // The missing point list is the only absence that is logged. The other missing keys are
    // repaired without a line.
    EXPECT_EQ(capture.errorCount(), 1u);  // the only line for a plain old archive
    // Every repair of an empty archive.
    EXPECT_EQ(record->transverseSectionPosition(), 0.5f);
    EXPECT_TRUE(record->roiList() && record->roiList()->empty());
    EXPECT_EQ(record->implantROIThickness(), 4.0f);
    // Missing components read as 0, and three zeros are the case that gives pale green. This is
    // not the full green of a new record.
    EXPECT_EQ(record->implantROIColor(), (RGBColor{32112, 64224, 32112}));
    ASSERT_TRUE(record->drillSleeve());
    EXPECT_EQ(record->drillSleeve()->implantLength(), 0.0);
    EXPECT_FALSE(record->autoWidth());  // not the new-record value: an archive's NO is read as NO
}

TEST_F(TransverseViewDataTest, ValuesOfTheWrongTypeReadAsMissingAndTakeTheRepairs) {
    platform::LogCapture capture;
    // Each key but one gets a value of a kind it cannot hold. The exception is implantLength,
    // which is valid and so leaves an implant that has a length but no axis.
    const TransverseViewDataPtr record = decodeRecord([](KeyedArchiver& a) {
        a.encodeString("many", "roiList");
        a.encodeInt32(3, "parentROI");
        a.encodeObject(QVariantList{1, 2}, "textROI");
        a.encodeDouble(2.0, "implantName");
        a.encodeString("x", "implantId");
        a.encodeString("thick", "implantROIThickness");
        a.encodeFloat(1.2f, "implantLength");
        a.encodeDouble(7.0, "drillSleeve");
        a.encodeString("two points", "parentROIRelativePoints");
        a.encodeString("tall", "_muHeight");
        a.encodeObject(QVariantMap{{"a", 1}}, "_tcmuDiameter");
    });
    // A wrong type must not make the archive fail: the record still arrives, with the affected
    // fields treated as missing.
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->roiList()->empty());
    EXPECT_EQ(record->parentROI(), nullptr);
    EXPECT_EQ(record->textROI(), nullptr);
    EXPECT_TRUE(record->implantName().isNull());
    EXPECT_EQ(record->implantId(), 0);
    EXPECT_EQ(record->implantROIThickness(), 4.0f);
    // The implant's length outlived its axis (not a list): the implant goes, told, and the sleeve
    // carries the length of no implant.
    EXPECT_EQ(record->implantLength(), 0.0f);
    // Looks for one note among several, since the unreadable regions add notes of their own.
    EXPECT_TRUE(record->repairedValues().contains("the implant (removed: its axis holds 0 points, not 2)"))
        << record->repairedValues().join("; ").toStdString();
    // The sleeve must take its length after the implant has been removed. Taken before, it would
    // carry 12 for an implant that no longer exists.
    ASSERT_TRUE(record->drillSleeve());
    EXPECT_DOUBLE_EQ(record->drillSleeve()->implantLength(), 0.0);
    EXPECT_TRUE(record->parentROIRelativePoints().empty());
    EXPECT_TRUE(logged(capture, kMissingPointsLine));
    // The regions that could not be read are named.
    for (const char* note : {"the regions (left out: not a list)", "the implant's axis line (left out: not a region)",
                             "the implant's label (left out: not a region)"})
        EXPECT_TRUE(record->repairedValues().contains(QLatin1String(note))) << note;
    EXPECT_EQ(record->muHeight(), 2.5);
    // The map cannot be read as a number and no multi-unit diameter is stored, so the value
    // follows the default of that diameter, 4.8.
    EXPECT_EQ(record->tcmuDiameter(), 4.8);
}

TEST_F(TransverseViewDataTest, ListEntriesOfTheWrongTypeAreLeftOut) {
    platform::LogCapture capture;
    const TransverseViewDataPtr record = decodeRecord([](KeyedArchiver& a) {
        // One region between two kinds of wrong entry: the list is filtered entry by entry, so a
        // bad one does not cost the good ones.
        a.encodeObject(QVariantList{platform::recordVariant(textRegion("kept")), QString("not a region"), 5}, "roiList");
        a.encodeObject(QVariantList{platform::boxed(Point2D(1, 2)), QString("x"), platform::boxed(Point2D(3, 4))},
                       "parentROIRelativePoints");
    });
    ASSERT_TRUE(record);
    ASSERT_EQ(record->roiList()->size(), 1u);
    EXPECT_EQ(record->roiList()->at(0)->name(), "kept");
    // The points on both sides of the bad entry close up in their old order. Two remain, which is
    // exactly the number that makes an implant.
    EXPECT_EQ(record->parentROIRelativePoints(), (mx::RelativePointList{Point2D(1, 2), Point2D(3, 4)}));
    // At least one line for each of the three bad entries: the text and the number among the
    // regions, and the text among the points.
    EXPECT_GE(capture.errorCount(), 3u);
}

// ---- Copies --------------------------------------------------------------------------------

TEST_F(TransverseViewDataTest, CopyHasTheSameValuesAndLeavesThePreferencesAlone) {
    const TransverseViewDataPtr source = implantSection();
    // Taken before the copy, so a copy that went through code writing preferences would show up as
    // a difference.
    const QVariantMap preferences = platform::UserDefaults::standard().persistentValues();
    const TransverseViewDataPtr copy = source->copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(platform::UserDefaults::standard().persistentValues(), preferences);

    // The list and the regions in it are compared by pointer separately: a new list holding the
    // same region objects would still let an edit of the copy reach the source.
    EXPECT_NE(copy->roiList(), source->roiList());
    ASSERT_EQ(copy->roiList()->size(), 2u);
    EXPECT_NE(copy->roiList()->at(0), source->roiList()->at(0));
    EXPECT_EQ(copy->roiList()->at(0)->comments(), "a measure");
    EXPECT_NE(copy->parentROI(), source->parentROI());
    EXPECT_EQ(copy->parentROI()->comments(), "Maxillon Implant Guide");
    // Being different from the source would also be true of null, so the next check is needed to
    // show that the volume region was really copied. Reading from an archive does drop it.
    EXPECT_NE(copy->ROIVolume(), source->ROIVolume());
    ASSERT_TRUE(copy->ROIVolume());
    EXPECT_EQ(copy->ROIVolume()->comments(), "DRILL-TSP:0.250000");
    EXPECT_NE(copy->drillSleeve(), source->drillSleeve());
    EXPECT_EQ(copy->drillSleeve()->thickness(), 2.5);
    EXPECT_EQ(copy->drillSleeve()->implantLength(), 12.0);
    // The tangent comes back through an array the caller provides. It belongs to the sleeve's
    // geometry, which a copy has to carry along with its sizes.
    double tangent[3];
    copy->drillSleeve()->getTangent(tangent);
    EXPECT_EQ(tangent[2], 1.0);
    EXPECT_EQ(copy->transverseSectionPosition(), 0.2512f);
    EXPECT_EQ(copy->implantId(), 1234567890123LL);
    EXPECT_EQ(copy->implantName(), "Bone Level 4.1");
    EXPECT_EQ(copy->implantROIColor(), (RGBColor{1000, 2000, 3000}));
    EXPECT_EQ(copy->parentROIRelativePoints(), source->parentROIRelativePoints());
    EXPECT_EQ(copy->muDiameter(), 5.5);
    // Differs from the multi-unit diameter of 5.5, so a copy that sets this value first and the
    // other one after it would fail here.
    EXPECT_EQ(copy->tcmuDiameter(), 4.0);
    EXPECT_EQ(copy->apcAnchorVestibularOffset(), 1.25);
    EXPECT_EQ(copy->apcGumVerticalOffset(), -2.5);
    EXPECT_EQ(copy->apcGumMDOffset(), 0.75);
    EXPECT_EQ(copy->apcGumVestibularOffset(), 3.0);
    EXPECT_TRUE(copy->apcDiscard());
    EXPECT_TRUE(copy->discardFromDrillguide());
}

TEST_F(TransverseViewDataTest, ChangingACopyLeavesTheSourceUnchanged) {
    // `change` gets the copy and `sourceIntact` gets the source. A part shared by both records
    // would let the change through and turn the second function false.
    struct Change {
        const char* what;
        std::function<void(TransverseViewData&)> change;
        std::function<bool(const TransverseViewData&)> sourceIntact;
    };
    // The numbers in the checks are those of implantSection, so a change to that helper's record
    // has to be repeated here. The first entries go down step by step: a point within a region, a
    // field of a region, then the list itself.
    const Change changes[] = {
        {"a point of a region of roiList",
         [](TransverseViewData& r) { r.roiList()->at(0)->points()[0]->move(5, 5); },
         [](const TransverseViewData& r) { return r.roiList()->at(0)->points()[0]->point() == QPointF(10, 10); }},
        {"a region's comment", [](TransverseViewData& r) { r.roiList()->at(0)->setComments("changed"); },
         [](const TransverseViewData& r) { return r.roiList()->at(0)->comments() == "a measure"; }},
        {"the region list", [](TransverseViewData& r) { r.roiList()->clear(); },
         [](const TransverseViewData& r) { return r.roiList()->size() == 2; }},
        {"the implant axis", [](TransverseViewData& r) { r.parentROI()->points()[1]->move(0, 9); },
         [](const TransverseViewData& r) { return r.parentROI()->points()[1]->point() == QPointF(102, 120); }},
        {"the sleeve", [](TransverseViewData& r) {
             // Changes a plain number and one of the vectors, because the two could be copied in
             // different ways. The source's collar starts at x = 10, so a zero there would give a
             // shared sleeve away.
             r.drillSleeve()->setThickness(4.0);
             const double collar[3] = {0, 0, 0};
             r.drillSleeve()->setCollarPoint(collar);
         },
         [](const TransverseViewData& r) {
             double collar[3];
             r.drillSleeve()->getCollarPoint(collar);
             return r.drillSleeve()->thickness() == 2.5 && collar[0] == 10.0;
         }},
        {"the relative points", [](TransverseViewData& r) {
             // Overwriting an entry and adding one are both tried: the first would show through
             // shared storage, the second through a shared list.
             r.parentROIRelativePoints()[0] = Point2D(9, 9);
             r.parentROIRelativePoints().push_back(Point2D(1, 1));
         },
         [](const TransverseViewData& r) {
             return r.parentROIRelativePoints() == mx::RelativePointList{Point2D(-1.5, 4.0), Point2D(2.0, -7.0)};
         }},
        {"the anchor-pin offsets", [](TransverseViewData& r) {
             r.setApcAnchorVestibularOffset(0);
             r.setApcGumVerticalOffset(0);
             r.setApcGumMDOffset(0);
             r.setApcGumVestibularOffset(0);
         },
         [](const TransverseViewData& r) {
             return r.apcAnchorVestibularOffset() == 1.25 && r.apcGumVerticalOffset() == -2.5 &&
                    r.apcGumMDOffset() == 0.75 && r.apcGumVestibularOffset() == 3.0;
         }},
        {"removeImplantData", [](TransverseViewData& r) { r.removeImplantData(); },
         [](const TransverseViewData& r) { return r.containsImplant() && r.parentROI() && r.muDiameter() == 5.5; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, since the changes are destructive and the next case needs an
        // untouched source.
        const TransverseViewDataPtr source = implantSection();
        const TransverseViewDataPtr copy = source->copy();
        c.change(*copy);
        EXPECT_TRUE(c.sourceIntact(*source));
    }
}

// ---- Clearing the implant ------------------------------------------------------------------

TEST_F(TransverseViewDataTest, RemoveImplantDataKeepsTheSectionRegionsPositionAndSleeve) {
    const TransverseViewDataPtr record = implantSection();
    // The list and the sleeve are held from before the call, so the checks afterwards can tell the
    // same object from an equal new one.
    const std::shared_ptr<ROIList> regions = record->roiList();
    const mx::MXDrillSleevePtr sleeve = record->drillSleeve();
    // The address of the list itself: the points have to be cleared in place, so a reference taken
    // earlier stays usable.
    const mx::RelativePointList* points = &record->parentROIRelativePoints();
    record->removeImplantData();

    expectNewImplantFields(*record);
    EXPECT_EQ(record->roiList(), regions);
    EXPECT_EQ(regions->size(), 2u);
    EXPECT_EQ(record->transverseSectionPosition(), 0.2512f);
    // The sleeve stays as it was, including the 12 mm of the implant just removed. The length in a
    // sleeve is therefore no sign that the section has an implant; containsImplant is.
    EXPECT_EQ(record->drillSleeve(), sleeve);
    EXPECT_EQ(sleeve->thickness(), 2.5);
    EXPECT_EQ(sleeve->implantLength(), 12.0);
    EXPECT_EQ(&record->parentROIRelativePoints(), points);
}

// ---- Implant and sleeve tests --------------------------------------------------------------

TEST_F(TransverseViewDataTest, ContainsImplantExactlyWithTwoRelativePoints) {
    // The counts lie on both sides of two, so a test for "at least two" would fail at three. Only
    // the number of points counts here, as no name or size is set.
    for (size_t count : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(count);
        TransverseViewData record(nullptr, 0.3f);
        for (size_t i = 0; i < count; ++i) record.parentROIRelativePoints().push_back(Point2D(double(i), 1.0));
        EXPECT_EQ(record.containsImplant(), count == 2);
    }
}

TEST_F(TransverseViewDataTest, SleeveIsInvalidOnlyWithoutAUsableAxisOrWithValuesThatAreNotFinite) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        double collar[3];
        double tangent[3];
        bool valid;
    };
    // The collar may lie anywhere, the origin included, so a collar of zeros does not mean "not
    // placed"; only the tangent tells. It need not be of unit length: {0.1, 0.2, 0.97} is about
    // 0.995 long. It has to be longer than a small limit, though, since {1e-12, 0, 1e-12} is
    // refused although it is not exactly zero.
    const Case cases[] = {
        {"vertical implant", {10, 20, 30}, {0, 0, 1}, true},
        {"tilted implant", {12.5, -3, 41}, {0.1, 0.2, 0.97}, true},
        {"collar on x = 0", {0, 20, 30}, {0.1, 0.2, 0.97}, true},
        {"collar at the origin", {0, 0, 0}, {0, 0.6, 0.8}, true},
        {"axis along y", {10, 20, 30}, {0, 1, 0}, true},
        {"not placed yet", {0, 0, 0}, {0, 0, 0}, false},
        {"zero tangent", {10, 20, 30}, {0, 0, 0}, false},
        {"tangent of almost no length", {10, 20, 30}, {1e-12, 0, 1e-12}, false},
        {"collar NaN", {nan, 20, 30}, {0, 0, 1}, false},
        {"tangent NaN", {10, 20, 30}, {0, nan, 1}, false},
        {"collar infinite", {10, inf, 30}, {0, 0, 1}, false},
        {"tangent infinite", {10, 20, 30}, {0, 0, -inf}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TransverseViewData record(nullptr, 0.4f);
        record.drillSleeve()->setCollarPoint(c.collar);
        record.drillSleeve()->setTangent(c.tangent);
        // The capture starts after the sleeve has been filled, so the count below covers only what
        // the validity test logs.
        platform::LogCapture capture;
        EXPECT_EQ(record.drillSleeveIsValid(), c.valid);
        EXPECT_EQ(logged(capture, kInvalidSleeveLine), !c.valid);
        // A refused sleeve logs exactly one line, even when both its vectors are zero, and a valid
        // one logs nothing.
        EXPECT_EQ(capture.lines().size(), c.valid ? 0u : 1u);
    }

    TransverseViewData withoutSleeve(nullptr, 0.4f);
    // A record without a sleeve has to answer false with the same log line, so the test must look
    // for null before it reads the vectors.
    withoutSleeve.setDrillSleeve(nullptr);
    platform::LogCapture capture;
    EXPECT_FALSE(withoutSleeve.drillSleeveIsValid());
    EXPECT_TRUE(logged(capture, kInvalidSleeveLine));
}

// ---- Colour and abutment sizes -------------------------------------------------------------

TEST_F(TransverseViewDataTest, ColourComponentsAreTruncatedToTheirLowSixteenBits) {
    struct Case {
        float component;
        uint16_t expected;
    };
    // The fraction goes first, then everything above sixteen bits: 70000 - 65536 leaves 4464, and
    // -1 wraps round to 65535. NaN, infinity and 1e30 give 0. C++ leaves the cast of a float to an
    // integer type that cannot hold it undefined, so such values have to be caught before the
    // cast.
    const Case cases[] = {
        {0.0f, 0},           {1.9f, 1},          {65535.0f, 65535},   {65535.9f, 65535}, {65536.0f, 0},
        {70000.0f, 4464},    {-0.5f, 0},         {-1.0f, 65535},      {-65536.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 0}, {1e30f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        TransverseViewData record(nullptr, 0.1f);
        record.setImplantROIColorRed(c.component);
        // A fixed neighbour, to show that an odd value in red does not spill into the next
        // component.
        record.setImplantROIColorGreen(7.0f);
        EXPECT_EQ(record.implantROIColor(), (RGBColor{c.expected, 7, 0}));
    }

    TransverseViewData record(nullptr, 0.1f);
    // The setter spreads the colour over the three float components. A float holds every whole
    // number up to 65535 exactly, so the way back loses nothing.
    record.setImplantROIColor(RGBColor{65535, 1, 32112});
    EXPECT_EQ(record.implantROIColorRed(), 65535.0f);
    EXPECT_EQ(record.implantROIColorGreen(), 1.0f);
    EXPECT_EQ(record.implantROIColorBlue(), 32112.0f);
    EXPECT_EQ(record.implantROIColor(), (RGBColor{65535, 1, 32112}));
}

TEST_F(TransverseViewDataTest, MultiUnitDiameterSetsTheTcmuDiameterButNotTheOtherWayRound) {
    TransverseViewData record(nullptr, 0.1f);
    // The record starts with 4.8 in both diameters, so 5.5 in the second one can only have come
    // from this call.
    record.setMuDiameter(5.5);
    EXPECT_EQ(record.muDiameter(), 5.5);
    EXPECT_EQ(record.tcmuDiameter(), 5.5);
    // The link runs one way: a caller who wants two different diameters has to set this one last.
    record.setTcmuDiameter(4.0);
    EXPECT_EQ(record.tcmuDiameter(), 4.0);
    EXPECT_EQ(record.muDiameter(), 5.5);
}

}  // namespace

// The sizes a record can hold are the catalogue's: every width and length of every system reads
// back as stored without a note, and the widest and the longest are the limits themselves.
TEST_F(TransverseViewDataTest, EverySizeOfTheCatalogueReadsBackWithoutANoteAndTheLargestAreTheLimits) {
    // Without a catalogue the loops would have no sizes to check, so the test stops here with a
    // clear cause.
    ASSERT_TRUE(catalogfx::kCatalogueLoaded);
    float widest = 0.0f, longest = 0.0f;
    for (int id = 0; id < mx::MXCatalogue::numberOfImplants(); ++id) {
        // The implant's number is its index in the catalogue, which is why it is enough to name a
        // size in the failure messages.
        for (const mx::MXCatalogueRow& row : mx::MXCatalogue::catalogue()[size_t(id)].dimensions()) {
            for (double length : row.lengths) {
                auto record = implantSection();
                // The record holds floats and the catalogue doubles. The expected values below go
                // through the same cast, so the comparison can be exact.
                record->setImplantWidth(float(row.width));
                record->setImplantLength(float(length));
                const TransverseViewDataPtr back = roundTrip(record);
                ASSERT_TRUE(back);
                EXPECT_EQ(back->implantWidth(), float(row.width)) << "id " << id;
                EXPECT_EQ(back->implantLength(), float(length)) << "id " << id;
                // The absence of a note shows that a size was accepted as stored and not first
                // refused and then replaced by an equal value.
                EXPECT_TRUE(back->repairedValues().isEmpty()) << "id " << id << ": " << back->repairedValues().join("; ").toStdString();
                widest = std::max(widest, float(row.width));
                longest = std::max(longest, float(length));
            }
        }
    }
    // Equality and not "at most": a limit above the largest size fails as well as one below it. A
    // catalogue that gains a wider or longer implant needs its limit raised with it.
    EXPECT_EQ(widest, mx::TransverseViewDataRanges::kMaxImplantWidth);
    EXPECT_EQ(longest, mx::TransverseViewDataRanges::kMaxImplantLength);
    // A record not read from a file has no note, nor has its copy.
    EXPECT_TRUE(implantSection()->repairedValues().isEmpty());
    // Reading a sound record and then copying it must not produce a note at either step.
    EXPECT_TRUE(roundTrip(implantSection())->copy()->repairedValues().isEmpty());
}


namespace {

// `record` written, its JSON changed by `change` (given the record's fields), and read back.
TransverseViewDataPtr readChanged(const TransverseViewDataPtr& record, const std::function<void(QJsonObject&)>& change) {
    // Qt's JSON values are copies, so a change made at the bottom does not reach the document by
    // itself. The levels are taken out one after another, from "top" through "root" to "fields".
    QJsonObject doc = QJsonDocument::fromJson(KeyedArchiver::archivedData(platform::recordVariant(record))).object();
    QJsonObject top = doc["top"].toObject();
    QJsonObject root = top["root"].toObject();
    QJsonObject fields = root["fields"].toObject();
    change(fields);
    // Put back from the inside out, the reverse of the order in which they were taken. Leave out
    // one level and the document would be read back unchanged.
    root["fields"] = fields;
    top["root"] = root;
    doc["top"] = top;
    return platform::recordCast<TransverseViewData>(KeyedUnarchiver::unarchiveObject(QJsonDocument(doc).toJson()));
}

// The field `key` of the region record at `region`, set to `value`.
void setRegionField(QJsonObject& region, const char* key, const QJsonValue& value) {
    // A region keeps its values under its own "fields" object. That object is a copy too and has
    // to be stored back into the region; the caller then does the same with the region.
    QJsonObject fields = region["fields"].toObject();
    fields[key] = value;
    region["fields"] = fields;
}

}  // namespace

// A region holding a value no region can have (a spacing, an opacity, a colour, a line thickness,
// a rectangle, an oval angle or a mode no region has, a number beyond its type) is left out of the section alone and noted with its reason; the other regions and the
// implant stay. The implant's axis line or label so damaged is left out and noted too (the implant
// draws it again from its axis points).
TEST_F(TransverseViewDataTest, ARegionWithABadValueIsLeftOutAloneAndNoted) {
    struct Row {
        const char* key;
        QJsonValue value;
        const char* reason;
    };
    // Numbers are stored as text under the name of their kind, which is how "inf" can be written
    // at all. Some rows do not fit their type: 1e-300 is too small for a float and is told as not
    // finite. Others fit and break only the region's own range, such as -2147483648 as an int32
    // colour, or the same 1e-300 as a double spacing.
    const Row rows[] = {
        {"pixelSpacingY", QJsonObject{{"double", "-0.5"}}, "its pixel spacing is neither 0 (not known) nor 0.0001 to 100 mm"},
        {"pixelSpacingX", QJsonObject{{"double", "1e300"}}, "its pixel spacing is neither 0 (not known) nor 0.0001 to 100 mm"},
        {"pixelSpacingX", QJsonObject{{"double", "1e-300"}}, "its pixel spacing is neither 0 (not known) nor 0.0001 to 100 mm"},
        {"thickness", QJsonObject{{"float", "3.4e38"}}, "its line thickness 3.4e+38 is not 0 to 100"},
        {"rectSize", QJsonObject{{"point", QJsonArray{"3.4e38", "1"}}}, "its rectangle lies beyond 1000000 pixels"},
        {"ovalAngle", QJsonObject{{"double", "3.4e38"}}, "its oval angle 3.4e+38 is not within one turn"},
        {"ROImode", QJsonObject{{"int64", "100000"}}, "its mode 100000 is no region mode"},
        {"rectOrigin", QJsonObject{{"point", QJsonArray{"inf", "1"}}}, "its coordinates are not finite numbers"},
        {"opacity", QJsonObject{{"float", "-1e9"}}, "its opacity is not 0 to 1"},
        {"colorGreen", QJsonObject{{"int32", "-2147483648"}}, "its colour is not 0 to 65535"},
        {"thickness", QJsonObject{{"float", "1e-300"}}, "its line thickness is not a finite number"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        // The same bad value goes into the first region of the list and into the label, so each
        // row checks the list and a single region field together.
        const TransverseViewDataPtr back = readChanged(implantSection(), [&](QJsonObject& fields) {
            QJsonObject list = fields["roiList"].toObject();
            QJsonArray regions = list["array"].toArray();
            QJsonObject first = regions[0].toObject();
            setRegionField(first, row.key, row.value);
            regions[0] = first;
            list["array"] = regions;
            // The list has to be stored back level by level, as each object and array taken from
            // the JSON is a copy.
            fields["roiList"] = list;
            QJsonObject label = fields["textROI"].toObject();
            setRegionField(label, row.key, row.value);
            fields["textROI"] = label;
        });
        ASSERT_TRUE(back);
        // One of the two regions is left, and it is the second one: the undamaged neighbour keeps
        // its place in the section.
        ASSERT_EQ(back->roiList()->size(), 1u);
        EXPECT_EQ(back->roiList()->at(0)->name(), "note");
        EXPECT_EQ(back->textROI(), nullptr);
        // The axis line was not touched in this test, so the loss of the label costs the implant
        // neither its line nor its points.
        ASSERT_NE(back->parentROI(), nullptr);
        EXPECT_TRUE(back->containsImplant());
        EXPECT_EQ(back->implantWidth(), 0.41f);
        // Regions are counted from 1 in the notes, so index 0 is "region 1". The list is compared
        // as a whole: each damaged region is told once, with the reason, and the regions come
        // before the label.
        EXPECT_EQ(back->repairedValues(), (QStringList{QStringLiteral("region 1 (left out: %1)").arg(QLatin1String(row.reason)),
                                                       QStringLiteral("the implant's label (left out: %1)").arg(QLatin1String(row.reason))}));
    }
    // A sound record has nothing to tell.
    const TransverseViewDataPtr sound = roundTrip(implantSection());
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->roiList()->size(), 2u);
    EXPECT_TRUE(sound->repairedValues().isEmpty()) << sound->repairedValues().join("; ").toStdString();
}

// An implant is written with its two axis points. Stored with fewer or more while its name or
// length says it was there, it is removed and noted (not shown, and never kept half); a section
// without an implant, or an implant with its two points, is read without a note.
TEST_F(TransverseViewDataTest, AnImplantWithoutItsTwoAxisPointsIsRemovedAndNoted) {
    struct Row {
        int points;
        bool named;  // the implant's name and length stored
        const char* note;
    };
    // A single point is enough to show that an implant was there, so {1, false} is removed and
    // noted although no name is stored. Without points and without a name there was none, and
    // nothing is said. The negative count means that many points with the first one moved out of
    // range, and this gets a note of its own because the number of points is right.
    const Row rows[] = {
        {0, true, "the implant (removed: its axis holds 0 points, not 2)"},
        {1, true, "the implant (removed: its axis holds 1 point, not 2)"},
        {1, false, "the implant (removed: its axis holds 1 point, not 2)"},
        {3, true, "the implant (removed: its axis holds 3 points, not 2)"},
        {0, false, nullptr},
        {2, true, nullptr},
        // Two points, one far beyond any image.
        {-2, true, "the axis (the implant was removed)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.points << " points" << (row.named ? ", named" : ""));
        TransverseViewDataPtr record = implantSection();
        // Leaves a section that has lost its name, length and label. For the row with one point,
        // that point is then the only trace of an implant.
        if (!row.named) {
            record->removeImplantData();
            record->setImplantId(0);
        }
        // Clears the points that implantSection brings, so the count in the row is the count
        // stored.
        record->parentROIRelativePoints().clear();
        // The points are (0, 0), (1, -2), (2, -4): small, ordinary coordinates, so that only their
        // number can cause the removal.
        for (int i = 0; i < std::abs(row.points); ++i) record->parentROIRelativePoints().push_back(Point2D(i, -2.0 * i));
        if (row.points < 0) record->parentROIRelativePoints()[0].x = 1e30;
        const TransverseViewDataPtr back = roundTrip(record);
        ASSERT_TRUE(back);
        // Whatever happens to the implant, the section's own regions are kept.
        EXPECT_EQ(back->roiList()->size(), 2u);
        if (row.note) {
            EXPECT_EQ(back->repairedValues(), QStringList{QLatin1String(row.note)});
            EXPECT_FALSE(back->containsImplant());
            // Removal on reading clears all the implant's fields, not the points alone: the axis
            // line, the label, the sizes and the drawing values stored with it are back at those
            // of a new record.
            expectNewImplantFields(*back);
        } else {
            EXPECT_TRUE(back->repairedValues().isEmpty()) << back->repairedValues().join("; ").toStdString();
            // Of the two rows without a note, the one with no points has to read as a section
            // without an implant and the one with two as a section with one.
            EXPECT_EQ(back->containsImplant(), row.points == 2);
        }
    }
}
