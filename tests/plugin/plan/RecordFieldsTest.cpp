// The plan's archived records, each declared once as a table of fields: every record is written
// exactly as before (the golden encodings below were taken from the hand-written encoders), and
// every field survives a copy and a write and read, seen through the table and through the public
// getters (a field that the table leaves out shows there).
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "host/records/CPRCurvedPath.h"
#include "host/records/ROI.h"
#include "platform/KeyedArchive.h"
#include "plugin/plan/CPRViewData.h"
#include "plugin/plan/MX3DPoint.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillGuideElement.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/plan/RecordFields.h"
#include "plugin/plan/TransverseViewData.h"
#include "tests/support/plugin/PlanRecords.h"

using namespace mx;
using platform::Point2D;
using platform::Point3D;
using planfx::lengthLine;
using planfx::textRegion;

namespace recordfields_test {

// The record's fields as the archive writes them (compact JSON of the "top" object).
QString encoded(const platform::ArchivableRecord& record) {
    // The record encodes itself straight into the archiver, so "top" holds its bare fields.
    // Records nested inside it do get a wrapper with "record" and "fields", as the golden texts
    // show. QJsonObject keeps its keys sorted, so the text does not depend on the order in which
    // the fields were encoded, and a reordered table leaves the golden texts valid.
    platform::KeyedArchiver archiver;
    record.encode(archiver);
    EXPECT_TRUE(archiver.ok());
    const QJsonObject top = QJsonDocument::fromJson(archiver.encodedData()).object().value("top").toObject();
    return QString::fromUtf8(QJsonDocument(top).toJson(QJsonDocument::Compact));
}

// A record written and read back through the registry.
template <class T>
std::shared_ptr<T> roundTrip(const std::shared_ptr<T>& record) {
    // The record goes through bytes and the registry, so the result is built by the unarchiver and
    // shares nothing with the original. The cast gives back the concrete type; the caller checks
    // the result for null before using it.
    return platform::recordCast<T>(
        platform::KeyedUnarchiver::unarchiveObject(platform::KeyedArchiver::archivedData(platform::recordVariant(record))));
}

// ---- Records whose every field differs from its value in a new record ----

std::shared_ptr<MXDrillSleeve> ordinarySleeve() {
    // No length is set here: it follows from the other values. The golden encoding has 9.25, which
    // is the drill length 21.5 less the constructor's 10 less the collar distance 2.25. Changing
    // any of those three changes that golden text as well.
    auto sleeve = std::make_shared<MXDrillSleeve>(10.0f);
    sleeve->setThickness(2.5);
    sleeve->setDrillLength(21.5);
    sleeve->setDistanceFromCollar(2.25);
    sleeve->setInnerRadius(1.125);
    sleeve->setFitFactor(1.125f);
    sleeve->setDrillLengthLocked(true);
    const double collar[3] = {10.0, 20.0, 30.0};
    // This is a unit vector, since 0.36 + 0.64 = 1, so a setter that normalises its input would
    // leave the direction as given.
    const double tangent[3] = {0.0, 0.6, 0.8};
    sleeve->setCollarPoint(collar);
    sleeve->setTangent(tangent);
    return sleeve;
}

// Supplies what the ordinary sleeve leaves at false: both kind flags. The field check joins the
// differences of the two sleeves, so neither has to differ from a new sleeve in every row by
// itself.
std::shared_ptr<MXDrillSleeve> pinSleeve() {
    auto sleeve = std::make_shared<MXDrillSleeve>(12.0f);
    sleeve->setIsAnchorPinSleeve(true);
    sleeve->setIsBoneScrewSleeve(true);
    sleeve->setInnerRadius(0.5);
    sleeve->setDrillLength(12.0);
    // Here the length is given directly, and the golden encoding has this 6.5. The rule that fits
    // the ordinary sleeve would give 12 - 12 - 0 = 0, so the two sleeves cover both ways a length
    // comes about.
    sleeve->setLength(6.5);
    return sleeve;
}

// The shared section with a sleeve of its own (the ordinary sleeve above) and a TCMU diameter other
// than the multi-unit diameter.
TransverseViewDataPtr implantSection() {
    auto record = planfx::implantSection();
    // Each call builds a new sleeve, so changing it through the section on the next line cannot
    // reach another test's record.
    record->setDrillSleeve(ordinarySleeve());
    // The sleeve's length follows the implant length: 21.5 - 12 - 2.25 = 7.25, the value in the
    // section's golden encoding, against 9.25 for the same sleeve on its own.
    record->drillSleeve()->setImplantLength(12.0);
    record->setTcmuDiameter(6.0);
    return record;
}

std::shared_ptr<MXDrillGuideElement> element() {
    // The arguments are width, axial offset and thickness, in that order, as the golden encoding
    // shows (4.5, 1.25, 2.75). All five values differ from each other, so two fields swapped in
    // the table would change the encoding.
    auto e = std::make_shared<MXDrillGuideElement>(4.5f, 1.25f, 2.75f);
    e->vestOffset = 0.5f;
    e->lingOffset = -1.5f;
    return e;
}

std::shared_ptr<CPRViewData> mark() {
    // The line passed to the constructor becomes the mark's own region and the text region is set
    // apart from it. Both are written as full nested records, so the golden text of a mark also
    // depends on how a region is encoded.
    auto record = std::make_shared<CPRViewData>(lengthLine({1, 2}, {3, 4}, "Implant-TSP:0.250000"));
    record->setTextROI(textRegion("36"));
    record->setImplantMDAngle(12.5f);
    return record;
}

std::shared_ptr<MX3DTeeth> shapedArch() {
    // Each value set below has to differ from that of a new record, or the field check reports its
    // row as not covered. A changed default in the class can therefore call for another value
    // here, and then for a new golden text.
    auto t = std::make_shared<MX3DTeeth>();
    t->isMaxillary = false;
    t->numberOfTeeth = 12;
    t->toothShapeNumber = "3";
    t->isScaleAuto = false;
    double value = 0.5;
    // The pointers let one loop give each of these 18 fields a value of its own, so two rows that
    // were swapped would show. The order of the list decides the values: the first gets 0.5 and
    // the last, gumDepth, 0.5 + 17 * 0.03125 = 1.03125. A field added in the middle shifts the
    // golden values of those after it.
    for (double* d : {&t->xOffset, &t->yOffset, &t->zOffset, &t->midOffset, &t->xTilt, &t->yTilt, &t->interProximalOffset,
                      &t->size, &t->smoothZCoefficient, &t->speeOffset, &t->interIncisalZLevel, &t->incisorsZLevel,
                      &t->incisorsVersionAngleLevel, &t->postTeethVersionAngleLevel, &t->gumVWidth, &t->gumLWidth,
                      &t->gumHeight, &t->gumDepth}) {
        *d = value;
        // The step is 1/32, which binary floating point holds exactly, so the sums carry no
        // rounding and print as short decimals in the golden text.
        value += 0.03125;
    }
    t->scale = 1.25;
    t->autoScale = 0.75;
    t->gumDistalOffset = 3.5;
    // A new arch already has integer zeros in this dictionary for its other teeth, which is why
    // the golden text mixes "int32" entries with this one "double". The type of a value is part of
    // what is written.
    t->xOffsetsDictionary.insert("11", 1.5);
    // Nine numbers and a flag, the same layout that a tooth pose has. The flag is written as a
    // bool inside the array, so a list that turned its entries into numbers would not match the
    // golden text.
    t->toothExtraPropsDictionary.insert("21", QVariantList{1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 1.0, 1.0, 1.0, true});
    t->showGum = true;
    t->hasAnchorPinConnectors = true;
    t->anchorPinConnectorsAttached = true;
    double entry = 1.0;
    // The record hands out pointers to its own arrays, so assigning through them fills the record.
    // The golden text fixes the order they come in: tooth L widths get 1 and 1.5, tooth V widths 2
    // and 2.5, and so on up to the interdental heights with 8 and 8.5. Reordering that list
    // changes the golden values, though the stored format stays the same.
    for (QVariantList* list : t->gumShapeArrays()) {
        *list = QVariantList{entry, entry + 0.5};
        entry += 1.0;
    }
    return t;
}

// The shared guide with two nodes of their own settings.
std::shared_ptr<MXDrillGuide> designedGuide() {
    // The shared guide's points are emptied first, so that the two inserted below are the only
    // ones. The golden encoding then has exactly two points and two elements, in the order of
    // insertion.
    auto g = planfx::designedGuide();
    g->isUnarchiving = false;
    g->point3DPositionArray.clear();
    const double a[3] = {1.5, -2.25, 30.125}, b[3] = {-4, 5, 6.5};
    // Inserting a node adds a point and an element together. In the golden encoding both elements
    // have the guide's own width 11 and thickness 2.5, with their offsets at zero, so the guide's
    // settings matter to what is written for its nodes.
    g->insertDrillGuideNodeAtPosition(a);
    g->insertDrillGuideNodeAtPosition(b);
    // Only the second node is changed, so elements that were swapped or shared between nodes would
    // show. This line and the selected index below rely on both insertions having added an
    // element.
    g->drillGuideElements[1]->vestOffset = 1.5f;
    g->indexOfSelectedNode = 1;
    return g;
}

// Values for the getters' comparison: a record by its archive (and never the same instance).
QVariant shown(const ROIPtr& roi) { return roi ? QVariant(platform::archiveValue(platform::recordVariant(roi)).toVariant()) : QVariant(); }
// Comparing archives compares contents: a copied sleeve is another instance and would never equal
// the original as a pointer. A missing sleeve becomes an empty variant, which differs from any
// archived one. What the archive leaves out, such as the collar point, needs a getter of its own.
QVariant shown(const std::shared_ptr<MXDrillSleeve>& sleeve) {
    return sleeve ? QVariant(platform::archiveValue(platform::recordVariant(sleeve)).toVariant()) : QVariant();
}
// The nodes are laid out flat, three numbers each, so {1,2,3},{4,5,6} becomes 1 to 6. A missing
// curve and one without nodes both give an empty list, so the record under test needs a curve with
// nodes for the comparison to mean anything.
QVariant shown(const std::unique_ptr<CPRCurvedPath>& curve) {
    QVariantList nodes;
    if (curve)
        for (const N3Vector& n : curve->nodes()) nodes << n.x << n.y << n.z;
    return nodes;
}
// Takes a plain pointer to the base class, for records that have no overload of their own, such as
// a guide's elements. A null pointer encodes nothing and gives the document of an empty archiver,
// so null entries can be compared too.
QVariant shown(const platform::ArchivableRecord* record) {
    platform::KeyedArchiver archiver;
    if (record) record->encode(archiver);
    return QJsonDocument::fromJson(archiver.encodedData()).toVariant();
}

// A list or a value as text, for the messages.
std::string listed(const QStringList& list) { return list.join(QStringLiteral(", ")).toStdString(); }
// A JSON document can only hold an array or an object at its top, so the value is wrapped in an
// array of one. Comparing texts lets one check serve numbers, strings and nested lists, and a
// failure prints both values.
std::string text(const QVariant& value) {
    return QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact).toStdString();
}

// A record's public values, each by name.
template <class T>
using Getters = std::vector<std::pair<const char*, std::function<QVariant(const T&)>>>;

// What is expected of one record class: records whose fields together differ from a new record in
// every row, how they are copied and read back, the rows a copy or the file does not keep, and the
// public getters (a field missing from the rows shows there).
template <class T>
struct FieldCase {
    // These are functions and not instances, so each use starts from a record nothing else has
    // touched.
    std::vector<std::function<std::shared_ptr<T>()>> records;
    std::function<std::shared_ptr<T>()> fresh;
    // Some classes bring a copy of their own and others use the table's; the check only needs a
    // new record back.
    std::function<std::shared_ptr<T>(const T&)> copy;
    // What the record's owner does after reading it (the sleeve's implant length).
    std::function<void(const T& original, T& read)> afterReading;
    // Both lists name rows by their key in the table, which may differ from the member's name: the
    // arch has "_gumDistalOffset" for gumDistalOffset. A key that matches no row excuses nothing.
    QStringList notCopied, notStored;
    // The first list is compared on the copy and on the record read back. The other two are named
    // for where the value is lost, so each is compared on the opposite side: gettersNotCopied on
    // the record read back, gettersNotStored on the copy.
    Getters<T> getters, gettersNotCopied, gettersNotStored;
};

// Each record is built, copied and read back, and both results are compared with it twice. The
// table's own comparison names the rows that were lost, but it cannot see a field that has no row;
// the getters do not use the table and can. After the loop the table itself is checked, so that a
// row added without a test value fails here.
template <class T>
void expectEveryFieldSurvives(const FieldCase<T>& c) {
    const RecordFields<T>& fields = T::fields();
    const std::shared_ptr<T> fresh = c.fresh();
    QStringList covered;
    for (const auto& make : c.records) {
        const std::shared_ptr<T> original = make();
        // Collects the keys over all records without repeats: a row counts as covered when at
        // least one record differs from a new one in it. A row that never differs could be lost in
        // a copy and still compare equal.
        for (const QString& key : fields.differing(*original, *fresh))
            if (!covered.contains(key)) covered << key;

        const std::shared_ptr<T> copy = c.copy(*original);
        const std::shared_ptr<T> read = roundTrip(original);
        // ASSERT leaves this function at once, before the null pointers would be followed below.
        // It leaves only this function, so the test that called it carries on with its next
        // statements.
        ASSERT_TRUE(copy && read);
        // Has to run before the comparisons: it sets what the file does not hold, and values that
        // follow from it would otherwise differ.
        if (c.afterReading) c.afterReading(*original, *read);
        // Through the declaration: a copy keeps every copied row, the file every stored one.
        QStringList uncopied = fields.differing(*original, *copy);
        // Takes the excused rows out of the differences, so what remains is unexpected. Removing a
        // key that is not there does nothing, so an excused row that does compare equal is no
        // failure at this point.
        for (const QString& key : c.notCopied) uncopied.removeAll(key);
        EXPECT_EQ(listed(uncopied), "") << "copied";
        QStringList lost = fields.differing(*original, *read);
        for (const QString& key : c.notStored) lost.removeAll(key);
        EXPECT_EQ(listed(lost), "") << "read back";
        // Through the public getters.
        auto expectSame = [&](const T& other, const Getters<T>& getters, const char* how) {
            // One expectation for each getter, so a single run lists all the lost values by name
            // and does not stop at the first.
            for (const auto& [name, get] : getters) EXPECT_EQ(text(get(other)), text(get(*original))) << how << ": " << name;
        };
        expectSame(*copy, c.getters, "copied");
        expectSame(*copy, c.gettersNotStored, "copied");
        expectSame(*read, c.getters, "read back");
        // The values a copy drops are still expected in the file, so they are compared on this
        // side only.
        expectSame(*read, c.gettersNotCopied, "read back");
    }
    // Every row is exercised: the records differ from a new one in each.
    QStringList rows;
    for (const RecordField<T>& row : fields.rows()) rows << QLatin1String(row.key);
    // The covered keys are in the order they were found and the rows in the order of the table, so
    // both are sorted before they are compared. The covered keys hold no repeats, so a key that
    // stands twice in the table also shows as a difference.
    covered.sort();
    rows.sort();
    EXPECT_EQ(listed(covered), listed(rows));
    // The rows a copy does not take are those named.
    QStringList uncopied;
    for (const RecordField<T>& row : fields.rows())
        if (!row.copy) uncopied << QLatin1String(row.key);
    // This catches the opposite mistake to the one above: a row named as not copied that the table
    // does copy. Neither list is sorted, so notCopied has to follow the order of the table once it
    // has more than one entry.
    EXPECT_EQ(listed(uncopied), listed(c.notCopied));
}

// A new record, and a copy made by the record's declaration (records the plug-in never copies).
template <class T>
std::shared_ptr<T> newRecord() {
    return std::make_shared<T>();
}
template <class T>
std::shared_ptr<T> declaredCopy(const T& record) {
    // Starts from a new record and lets the table fill it. A field without a row keeps its default
    // here, which then shows in the getters' comparison as long as the original holds another
    // value.
    auto copy = std::make_shared<T>();
    T::fields().copy(record, *copy);
    return copy;
}

// Makes one entry of a getter list. The expression has to call the record "r", and the lambda
// captures nothing, so it cannot use other locals of the test. Longer values are built by an inner
// lambda that is called on the spot; commas inside its braces would split the macro's arguments
// unless they stand in parentheses.
#define GET(T, name, expr) {name, [](const T& r) { return QVariant::fromValue(expr); }}

TEST(RecordFields, EverySectionFieldSurvivesACopyAndTheFile) {
    using T = TransverseViewData;
    FieldCase<T> c;
    c.records = {implantSection};
    // The section is built with no region and zero, so each value set in the test record stands
    // out against it.
    c.fresh = [] { return std::make_shared<T>(nullptr, 0.0f); };
    c.copy = [](const T& r) { return r.copy(); };
    // The golden encoding of a section does contain "ROIVolume", so the key is written. It is
    // listed here because the record read back is not held to it; the copy is, through
    // gettersNotStored below.
    c.notStored = QStringList{"ROIVolume"};
    // Regions and the sleeve are compared through their archives, the rest by value. Points are
    // laid out flat as x and y, so both their order and their number count.
    c.getters = {
        GET(T, "roiList", [&] {
            QVariantList list;
            for (const ROIPtr& roi : *r.roiList()) list << shown(roi);
            return list;
        }()),
        GET(T, "parentROI", shown(r.parentROI())),
        GET(T, "textROI", shown(r.textROI())),
        GET(T, "implantName", r.implantName()),
        GET(T, "implantId", r.implantId()),
        GET(T, "implantWidth", r.implantWidth()),
        GET(T, "implantLength", r.implantLength()),
        GET(T, "implantMDAngle", r.implantMDAngle()),
        GET(T, "implantBLAngle", r.implantBLAngle()),
        GET(T, "transverseSectionPosition", r.transverseSectionPosition()),
        GET(T, "implantNumber", r.implantNumber()),
        GET(T, "autoWidth", r.autoWidth()),
        GET(T, "implantROIThickness", r.implantROIThickness()),
        GET(T, "implantROIOpacity", r.implantROIOpacity()),
        GET(T, "implantROIColorRed", r.implantROIColorRed()),
        GET(T, "implantROIColorGreen", r.implantROIColorGreen()),
        GET(T, "implantROIColorBlue", r.implantROIColorBlue()),
        GET(T, "implantROIName", r.implantROIName()),
        GET(T, "drillSleeve", shown(r.drillSleeve())),
        GET(T, "discardFromDrillguide", r.discardFromDrillguide()),
        GET(T, "hasMultiunit", r.hasMultiunit()),
        GET(T, "muAngle", r.muAngle()),
        GET(T, "muRotation", r.muRotation()),
        GET(T, "muHeight", r.muHeight()),
        GET(T, "muDiameter", r.muDiameter()),
        GET(T, "tcmuDiameter", r.tcmuDiameter()),
        GET(T, "tcmuHeight", r.tcmuHeight()),
        GET(T, "apcDiscard", r.apcDiscard()),
        GET(T, "apcAnchorVestibularOffset", r.apcAnchorVestibularOffset()),
        GET(T, "apcGumVerticalOffset", r.apcGumVerticalOffset()),
        GET(T, "apcGumMDOffset", r.apcGumMDOffset()),
        GET(T, "apcGumVestibularOffset", r.apcGumVestibularOffset()),
        GET(T, "parentROIRelativePoints", [&] {
            QVariantList points;
            for (const Point2D& p : r.parentROIRelativePoints()) points << p.x << p.y;
            return points;
        }()),
    };
    c.gettersNotStored = {GET(T, "ROIVolume", shown(r.ROIVolume()))};
    expectEveryFieldSurvives(c);
    // A copy holds regions, sleeve and points of its own.
    const TransverseViewDataPtr original = implantSection();
    // Equal contents were checked above; what matters here is that the instances differ. With a
    // shared region or sleeve, editing the copy would change the original as well, and no
    // comparison of contents would notice it.
    const TransverseViewDataPtr copy = original->copy();
    EXPECT_NE(copy->roiList(), original->roiList());
    // The list and its entries are checked separately, because a new list could still hold the
    // original's regions. This needs at least one region in the section; the golden encoding has
    // two.
    EXPECT_NE(copy->roiList()->front(), original->roiList()->front());
    EXPECT_NE(copy->parentROI(), original->parentROI());
    EXPECT_NE(copy->ROIVolume(), original->ROIVolume());
    EXPECT_NE(copy->drillSleeve(), original->drillSleeve());
}

TEST(RecordFields, EverySleeveFieldSurvivesACopyAndTheFile) {
    using T = MXDrillSleeve;
    FieldCase<T> c;
    // Both sleeves are needed: the ordinary one has the drill length lock and the collar values,
    // the pin sleeve the two kind flags.
    c.records = {ordinarySleeve, pinSleeve};
    // The argument is the same 10 that the ordinary sleeve gets, while the pin sleeve gets 12, so
    // a difference in implant length can only come from the pin sleeve.
    c.fresh = [] { return std::make_shared<T>(10.0f); };
    c.copy = [](const T& r) { return r.copy(); };
    // The owning record gives a sleeve read from the file its implant's length.
    c.afterReading = [](const T& original, T& read) { read.setImplantLength(original.implantLength()); };
    // The sleeve fills an array of three doubles and returns nothing, so this turns the array into
    // a list that can be compared. The flag picks the collar point or the tangent.
    auto point = [](const T& r, bool collar) {
        double p[3];
        collar ? r.getCollarPoint(p) : r.getTangent(p);
        return QVariantList{p[0], p[1], p[2]};
    };
    // The derived radii and lengths are compared along with the stored values. The implant length
    // has been set on the record read back by then, and the pin sleeve's own length of 6.5 has to
    // come through that call unchanged.
    c.getters = {
        GET(T, "innerRadius", r.innerRadius()),
        GET(T, "outerRadius", r.outerRadius()),
        GET(T, "length", r.length()),
        GET(T, "distanceFromCollar", r.distanceFromCollar()),
        GET(T, "drillLength", r.drillLength()),
        GET(T, "implantLength", r.implantLength()),
        GET(T, "thickness", r.thickness()),
        GET(T, "fitFactor", r.fitFactor()),
        GET(T, "drillLengthLocked", r.drillLengthLocked()),
        GET(T, "isBoneScrewSleeve", r.isBoneScrewSleeve()),
        GET(T, "isAnchorPinSleeve", r.isAnchorPinSleeve()),
        GET(T, "repairedValues", r.repairedValues()),
    };
    // The collar point and axis are the 3D view's: a copy keeps them, the file does not.
    c.gettersNotStored = {{"collarPoint", [point](const T& r) { return QVariant(point(r, true)); }},
                          {"tangent", [point](const T& r) { return QVariant(point(r, false)); }}};
    expectEveryFieldSurvives(c);
}

TEST(RecordFields, EveryGuideFieldSurvivesACopyAndTheFile) {
    using T = MXDrillGuide;
    FieldCase<T> c;
    c.records = {designedGuide};
    c.fresh = newRecord<T>;
    c.copy = [](const T& r) { return r.copy(); };
    // None of these eight keys is in the guide's golden encoding, so a guide read from the file
    // has its defaults for them. A copy does keep them, which gettersNotStored checks below.
    c.notStored = QStringList{"renderMode",  "isDeletingDrillActors", "resolution",   "minCalcResolution",
                              "maxCalcResolution", "memoryUsage", "buildDuration", "showScalarDistance"};
    // Elements are compared in order, each by its archive, so a node's own settings count and not
    // just the number of nodes.
    c.getters = {
        GET(T, "type", r.type()),
        GET(T, "thickness", r.thickness()),
        GET(T, "width", r.width()),
        GET(T, "axialOffset", r.axialOffset()),
        GET(T, "topThickness", r.topThickness()),
        GET(T, "angleX", r.angleX()),
        GET(T, "palatalDepth", r.palatalDepth),
        GET(T, "palatalMucosaSupported", r.palatalMucosaSupported),
        GET(T, "drillGuideElements", [&] {
            QVariantList list;
            for (const auto& e : r.drillGuideElements) list << shown(e.get());
            return list;
        }()),
        GET(T, "point3DPositionArray", r.point3DPositionArray),
        GET(T, "autoResolution", r.autoResolution),
        GET(T, "indexOfSelectedNode", r.indexOfSelectedNode),
        GET(T, "indexOfSelectedDrillSleeve", r.indexOfSelectedDrillSleeve),
        GET(T, "substractAntagonist", r.substractAntagonist),
        GET(T, "smoothAntagonist", r.smoothAntagonist),
    };
    c.gettersNotStored = {
        GET(T, "renderMode", r.renderMode),
        GET(T, "isDeletingDrillActors", r.isDeletingDrillActors),
        GET(T, "resolution", r.resolution),
        GET(T, "minCalcResolution", r.minCalcResolution),
        GET(T, "maxCalcResolution", r.maxCalcResolution),
        GET(T, "memoryUsage", r.memoryUsage),
        GET(T, "buildDuration", r.buildDuration),
        GET(T, "showScalarDistance", r.showScalarDistance),
    };
    expectEveryFieldSurvives(c);
}

TEST(RecordFields, EveryToothArchFieldSurvivesACopyAndTheFile) {
    using T = MX3DTeeth;
    FieldCase<T> c;
    // The values added here are those the file does not keep. They are set in this test and not in
    // shapedArch, which also serves the golden encoding, where they would not appear.
    c.records = {[] {
        auto t = shapedArch();
        // The arch owns its curve through a unique_ptr, so a copy cannot share it and has to build
        // another. Two nodes with six different numbers show a node that was dropped or a
        // coordinate that was swapped.
        t->curvedPath = std::make_unique<CPRCurvedPath>(std::vector<N3Vector>{{1, 2, 3}, {4, 5, 6}});
        t->toothPropsDictionary.insert("11", QVariantList{1.0, 2.0});
        t->actorForToothNumber.insert("11", 3);
        t->widths = {7.5, 8.5};
        // Set by hand to the sum of the two widths, 7.5 + 8.5, so a copy that added the widths up
        // again would give the same number as one that copied it.
        t->widthSum = 16.0;
        return t;
    }};
    c.fresh = newRecord<T>;
    c.copy = [](const T& r) { return r.copy(); };
    // The only row a copy leaves out. The file does keep it: the golden encoding has
    // "_gumDistalOffset" with 3.5, so it is compared on the record read back.
    c.notCopied = QStringList{"_gumDistalOffset"};
    // These five hold nothing in the golden encoding of an arch, so they are expected on the copy
    // alone.
    c.notStored = QStringList{"curvedPath", "toothPropsDictionary", "actorForToothNumber", "widths", "widthSum"};
    c.getters = {
        GET(T, "isMaxillary", r.isMaxillary), GET(T, "numberOfTeeth", r.numberOfTeeth), GET(T, "toothShapeNumber", r.toothShapeNumber),
        GET(T, "isScaleAuto", r.isScaleAuto), GET(T, "xOffset", r.xOffset), GET(T, "yOffset", r.yOffset), GET(T, "zOffset", r.zOffset),
        GET(T, "midOffset", r.midOffset), GET(T, "xTilt", r.xTilt), GET(T, "yTilt", r.yTilt),
        GET(T, "interProximalOffset", r.interProximalOffset), GET(T, "size", r.size), GET(T, "scale", r.scale),
        GET(T, "autoScale", r.autoScale), GET(T, "smoothZCoefficient", r.smoothZCoefficient), GET(T, "speeOffset", r.speeOffset),
        GET(T, "interIncisalZLevel", r.interIncisalZLevel), GET(T, "incisorsZLevel", r.incisorsZLevel),
        GET(T, "incisorsVersionAngleLevel", r.incisorsVersionAngleLevel),
        GET(T, "postTeethVersionAngleLevel", r.postTeethVersionAngleLevel), GET(T, "xOffsetsDictionary", r.xOffsetsDictionary),
        GET(T, "toothExtraPropsDictionary", r.toothExtraPropsDictionary), GET(T, "showGum", r.showGum),
        GET(T, "gumVWidth", r.gumVWidth), GET(T, "gumLWidth", r.gumLWidth), GET(T, "gumHeight", r.gumHeight),
        GET(T, "gumDepth", r.gumDepth), GET(T, "gumToothVWidths", r.gumToothVWidths), GET(T, "gumToothLWidths", r.gumToothLWidths),
        GET(T, "gumToothDepths", r.gumToothDepths), GET(T, "gumToothHeights", r.gumToothHeights),
        GET(T, "gumInterdentalVWidths", r.gumInterdentalVWidths), GET(T, "gumInterdentalLWidths", r.gumInterdentalLWidths),
        GET(T, "gumInterdentalDepths", r.gumInterdentalDepths), GET(T, "gumInterdentalHeights", r.gumInterdentalHeights),
        GET(T, "hasAnchorPinConnectors", r.hasAnchorPinConnectors),
        GET(T, "anchorPinConnectorsAttached", r.anchorPinConnectorsAttached),
    };
    // The map from tooth to actor is reduced to text, its keys followed by the number kept for
    // "11", which the record above sets to 3. The curve is compared by its nodes.
    c.gettersNotStored = {
        GET(T, "curvedPath", shown(r.curvedPath)), GET(T, "toothPropsDictionary", r.toothPropsDictionary),
        GET(T, "actorForToothNumber", QVariant::fromValue(r.actorForToothNumber.keys()).toString() +
                                          QString::number(r.actorForToothNumber.value("11"))),
        GET(T, "widths", r.widths), GET(T, "widthSum", r.widthSum),
    };
    c.gettersNotCopied = {GET(T, "gumDistalOffset", r.gumDistalOffset)};
    expectEveryFieldSurvives(c);
}

// Each block has its own T and its own case, so the GET entries always refer to the record class
// named at the top of their block.
TEST(RecordFields, EverySmallRecordFieldSurvivesACopyAndTheFile) {
    {
        using T = MXDrillGuideElement;
        FieldCase<T> c;
        c.records = {element};
        c.fresh = newRecord<T>;
        // The element is copied by its own method, while the mark and the point further down go
        // through the table.
        c.copy = [](const T& r) { return r.copy(); };
        c.getters = {GET(T, "width", r.width), GET(T, "axialOffset", r.axialOffset), GET(T, "thickness", r.thickness),
                     GET(T, "vestOffset", r.vestOffset), GET(T, "lingOffset", r.lingOffset)};
        expectEveryFieldSurvives(c);
    }
    {
        using T = CPRViewData;
        FieldCase<T> c;
        c.records = {mark};
        c.fresh = newRecord<T>;
        // Not copied by the plug-in (rebuilt from the section records): the declaration's copy.
        c.copy = declaredCopy<T>;
        // The two regions are compared separately, so a table that mixed them up would show: one
        // is a line with two points, the other a text without any.
        c.getters = {GET(T, "markROI", shown(r.markROI())), GET(T, "textROI", shown(r.textROI())),
                     GET(T, "implantMDAngle", r.implantMDAngle())};
        expectEveryFieldSurvives(c);
    }
    {
        using T = MX3DPoint;
        FieldCase<T> c;
        // The factory takes all three coordinates despite its name. They differ from each other,
        // one of them also in sign, so swapped axes would show.
        c.records = {[] { return MX3DPoint::pointWithX(1.5, -2.25, 3.125); }};
        c.fresh = newRecord<T>;
        c.copy = declaredCopy<T>;
        c.getters = {GET(T, "x", r.x()), GET(T, "y", r.y()), GET(T, "z", r.z())};
        expectEveryFieldSurvives(c);
    }
}

// ---- Each record is written as before ----

struct Golden {
    const char* name;
    // A function and not a ready text, so the record is encoded while the case's name is in the
    // trace, and a failing archiver is reported under that name too.
    std::function<QString()> encode;
    const char* expected;
};

// Compares texts and not values, because files already written depend on the keys, the type tags
// and the way numbers are printed. A renamed key, a float that became a double or an added field
// fails here even if the record still reads back well.
TEST(RecordFields, EveryRecordIsWrittenAsBefore) {
    // Numbers are written as text under their type: a float appears as "1.2" and not with the
    // extra digits it would get as a double. The empty section settles the other end: missing
    // strings, regions and sleeve are written as null, empty lists as empty arrays, and no key is
    // left out.
    const Golden cases[] = {
        {"point", [] { return encoded(MX3DPoint(1.5, -2.25, 3.125)); }, 
         R"json({"x":{"double":"1.5"},"y":{"double":"-2.25"},"z":{"double":"3.125"}})json"},
        {"element", [] { return encoded(*element()); }, 
         R"json({"axialOffset":{"float":"1.25"},"lingOffset":{"float":"-1.5"},"thickness":{"float":"2.75"},"vestOffset":{"float":"0.5"},"width":{"float":"4.5"}})json"},
        {"mark", [] { return encoded(*mark()); }, 
         R"json({"implantMDAngle":{"float":"12.5"},"markROI":{"fields":{"ROImode":{"int64":"0"},"colorBlue":{"int32":"0"},"colorGreen":{"int32":"0"},"colorRed":{"int32":"65535"},"comments":{"string":"Implant-TSP:0.250000"},"displayTextualData":{"bool":true},"imageOrigin":{"point":["0","0"]},"isSpline":{"bool":false},"locked":{"bool":false},"name":null,"opacity":{"float":"1"},"ovalAngle":{"double":"0"},"pixelSpacingX":{"double":"0.25"},"pixelSpacingY":{"double":"0.25"},"points":{"array":[{"fields":{"point":{"point":["1","2"]}},"record":"MyPoint"},{"fields":{"point":{"point":["3","4"]}},"record":"MyPoint"}]},"rectOrigin":{"point":["0","0"]},"rectSize":{"point":["-1","-1"]},"selectable":{"bool":true},"thickness":{"float":"2"},"type":{"int64":"5"}},"record":"ROI"},"textROI":{"fields":{"ROImode":{"int64":"0"},"colorBlue":{"int32":"0"},"colorGreen":{"int32":"0"},"colorRed":{"int32":"65535"},"comments":null,"displayTextualData":{"bool":true},"imageOrigin":{"point":["0","0"]},"isSpline":{"bool":false},"locked":{"bool":false},"name":{"string":"36"},"opacity":{"float":"1"},"ovalAngle":{"double":"0"},"pixelSpacingX":{"double":"0.25"},"pixelSpacingY":{"double":"0.25"},"points":{"array":[]},"rectOrigin":{"point":["40","50"]},"rectSize":{"point":["-1","-1"]},"selectable":{"bool":true},"thickness":{"float":"2"},"type":{"int64":"13"}},"record":"ROI"}})json"},
        {"ordinary sleeve", [] { return encoded(*ordinarySleeve()); }, 
         R"json({"distanceFromCollar":{"double":"2.25"},"drillLength":{"double":"21.5"},"drillLengthLockedKey":{"bool":true},"fitFactor":{"float":"1.125"},"innerRadius":{"double":"1.125"},"isAnchorPinSleeve":{"bool":false},"isBoneScrewSleeve":{"bool":false},"length":{"double":"9.25"},"thickness":{"double":"2.5"}})json"},
        {"pin sleeve", [] { return encoded(*pinSleeve()); }, 
         R"json({"distanceFromCollar":{"double":"0"},"drillLength":{"double":"12"},"drillLengthLockedKey":{"bool":false},"fitFactor":{"float":"1.125"},"innerRadius":{"double":"0.5"},"isAnchorPinSleeve":{"bool":true},"isBoneScrewSleeve":{"bool":true},"length":{"double":"6.5"},"thickness":{"double":"3"}})json"},
        {"section", [] { return encoded(*implantSection()); }, 
         R"json({"ROIVolume":{"fields":{"ROImode":{"int64":"0"},"colorBlue":{"int32":"0"},"colorGreen":{"int32":"0"},"colorRed":{"int32":"65535"},"comments":{"string":"DRILL-TSP:0.250000"},"displayTextualData":{"bool":true},"imageOrigin":{"point":["0","0"]},"isSpline":{"bool":false},"locked":{"bool":false},"name":null,"opacity":{"float":"1"},"ovalAngle":{"double":"0"},"pixelSpacingX":{"double":"0.25"},"pixelSpacingY":{"double":"0.25"},"points":{"array":[{"fields":{"point":{"point":["1","1"]}},"record":"MyPoint"},{"fields":{"point":{"point":["2","2"]}},"record":"MyPoint"}]},"rectOrigin":{"point":["0","0"]},"rectSize":{"point":["-1","-1"]},"selectable":{"bool":true},"thickness":{"float":"2"},"type":{"int64":"5"}},"record":"ROI"},"_apcAnchorVestibularOffset":{"double":"1.25"},"_apcDiscard":{"bool":true},"_apcGumMDOffset":{"double":"0.75"},"_apcGumVerticalOffset":{"double":"-2.5"},"_apcGumVestibularOffset":{"double":"3"},"_muDiameter":{"double":"5.5"},"_muHeight":{"double":"3.5"},"_tcmuDiameter":{"double":"6"},"_tcmuHeight":{"double":"9"},"autoWidth":{"bool":false},"discardFromDrillguide":{"bool":true},"drillSleeve":{"fields":{"distanceFromCollar":{"double":"2.25"},"drillLength":{"double":"21.5"},"drillLengthLockedKey":{"bool":true},"fitFactor":{"float":"1.125"},"innerRadius":{"double":"1.125"},"isAnchorPinSleeve":{"bool":false},"isBoneScrewSleeve":{"bool":false},"length":{"double":"7.25"},"thickness":{"double":"2.5"}},"record":"MXDrillSleeve"},"hasMultiunit":{"bool":true},"implantBLAngle":{"float":"-7.25"},"implantId":{"int64":"1234567890123"},"implantLength":{"float":"1.2"},"implantMDAngle":{"float":"3.5"},"implantName":{"string":"Bone Level 4.1"},"implantNumber":{"string":"36"},"implantROIColorBlue":{"float":"3000"},"implantROIColorGreen":{"float":"2000"},"implantROIColorRed":{"float":"1000"},"implantROIName":{"string":"Maxillon Implant"},"implantROIOpacity":{"float":"0.5"},"implantROIThickness":{"float":"2"},"implantWidth":{"float":"0.41"},"muAngle":{"double":"17"},"muRotation":{"double":"45"},"parentROI":{"fields":{"ROImode":{"int64":"0"},"colorBlue":{"int32":"0"},"colorGreen":{"int32":"0"},"colorRed":{"int32":"65535"},"comments":{"string":"Maxillon Implant Guide"},"displayTextualData":{"bool":true},"imageOrigin":{"point":["0","0"]},"isSpline":{"bool":false},"locked":{"bool":false},"name":null,"opacity":{"float":"1"},"ovalAngle":{"double":"0"},"pixelSpacingX":{"double":"0.25"},"pixelSpacingY":{"double":"0.25"},"points":{"array":[{"fields":{"point":{"point":["100","50"]}},"record":"MyPoint"},{"fields":{"point":{"point":["102","120"]}},"record":"MyPoint"}]},"rectOrigin":{"point":["0","0"]},"rectSize":{"point":["-1","-1"]},"selectable":{"bool":true},"thickness":{"float":"2"},"type":{"int64":"5"}},"record":"ROI"},"parentROIRelativePoints":{"array":[{"point":["-1.5","4"]},{"point":["2","-7"]}]},"roiList":{"array":[{"fields":{"ROImode":{"int64":"0"},"colorBlue":{"int32":"0"},"colorGreen":{"int32":"0"},"colorRed":{"int32":"65535"},"comments":{"string":"a measure"},"displayTextualData":{"bool":true},"imageOrigin":{"point":["0","0"]},"isSpline":{"bool":false},"locked":{"bool":false},"name":null,"opacity":{"float":"1"},"ovalAngle":{"double":"0"},"pixelSpacingX":{"double":"0.25"},"pixelSpacingY":{"double":"0.25"},"points":{"array":[{"fields":{"point":{"point":["10","10"]}},"record":"MyPoint"},{"fields":{"point":{"point":["20","30"]}},"record":"MyPoint"}]},"rectOrigin":{"point":["0","0"]},"rectSize":{"point":["-1","-1"]},"selectable":{"bool":true},"thickness":{"float":"2"},"type":{"int64":"5"}},"record":"ROI"},{"fields":{"ROImode":{"int64":"0"},"colorBlue":{"int32":"0"},"colorGreen":{"int32":"0"},"colorRed":{"int32":"65535"},"comments":null,"displayTextualData":{"bool":true},"imageOrigin":{"point":["0","0"]},"isSpline":{"bool":false},"locked":{"bool":false},"name":{"string":"note"},"opacity":{"float":"1"},"ovalAngle":{"double":"0"},"pixelSpacingX":{"double":"0.25"},"pixelSpacingY":{"double":"0.25"},"points":{"array":[]},"rectOrigin":{"point":["40","50"]},"rectSize":{"point":["-1","-1"]},"selectable":{"bool":true},"thickness":{"float":"2"},"type":{"int64":"13"}},"record":"ROI"}]},"textROI":{"fields":{"ROImode":{"int64":"0"},"colorBlue":{"int32":"0"},"colorGreen":{"int32":"0"},"colorRed":{"int32":"65535"},"comments":null,"displayTextualData":{"bool":true},"imageOrigin":{"point":["0","0"]},"isSpline":{"bool":false},"locked":{"bool":false},"name":{"string":"36"},"opacity":{"float":"1"},"ovalAngle":{"double":"0"},"pixelSpacingX":{"double":"0.25"},"pixelSpacingY":{"double":"0.25"},"points":{"array":[]},"rectOrigin":{"point":["40","50"]},"rectSize":{"point":["-1","-1"]},"selectable":{"bool":true},"thickness":{"float":"2"},"type":{"int64":"13"}},"record":"ROI"},"transverseSectionPosition":{"float":"0.2512"}})json"},
        {"empty section", [] { return encoded(TransverseViewData()); }, 
         R"json({"ROIVolume":null,"_apcAnchorVestibularOffset":{"double":"0"},"_apcDiscard":{"bool":false},"_apcGumMDOffset":{"double":"0"},"_apcGumVerticalOffset":{"double":"0"},"_apcGumVestibularOffset":{"double":"0"},"_muDiameter":{"double":"0"},"_muHeight":{"double":"0"},"_tcmuDiameter":{"double":"0"},"_tcmuHeight":{"double":"0"},"autoWidth":{"bool":false},"discardFromDrillguide":{"bool":false},"drillSleeve":null,"hasMultiunit":{"bool":false},"implantBLAngle":{"float":"0"},"implantId":{"int64":"0"},"implantLength":{"float":"0"},"implantMDAngle":{"float":"0"},"implantName":null,"implantNumber":null,"implantROIColorBlue":{"float":"0"},"implantROIColorGreen":{"float":"0"},"implantROIColorRed":{"float":"0"},"implantROIName":null,"implantROIOpacity":{"float":"0"},"implantROIThickness":{"float":"0"},"implantWidth":{"float":"0"},"muAngle":{"double":"0"},"muRotation":{"double":"0"},"parentROI":null,"parentROIRelativePoints":{"array":[]},"roiList":{"array":[]},"textROI":null,"transverseSectionPosition":{"float":"0"}})json"},
        {"tooth arch", [] { return encoded(*shapedArch()); }, 
         R"json({"_anchorPinConnectorsAttached":{"bool":true},"_autoScale2":{"double":"0.75"},"_gumDepth":{"double":"1.03125"},"_gumDistalOffset":{"double":"3.5"},"_gumHeight":{"double":"1"},"_gumInterdentalDepths":{"array":[{"double":"7"},{"double":"7.5"}]},"_gumInterdentalHeights":{"array":[{"double":"8"},{"double":"8.5"}]},"_gumInterdentalLWidths":{"array":[{"double":"6"},{"double":"6.5"}]},"_gumInterdentalVWidths":{"array":[{"double":"5"},{"double":"5.5"}]},"_gumLWidth":{"double":"0.96875"},"_gumToothDepths":{"array":[{"double":"3"},{"double":"3.5"}]},"_gumToothLWidths":{"array":[{"double":"1"},{"double":"1.5"}]},"_gumToothVWidths":{"array":[{"double":"2"},{"double":"2.5"}]},"_gumVWidth":{"double":"0.9375"},"_hasAnchorPinConnectors":{"bool":true},"_incisorsVersionAngleLevel":{"double":"0.875"},"_incisorsZLevel":{"double":"0.84375"},"_interIncisalZLevel":{"double":"0.8125"},"_interProximalOffset":{"double":"0.6875"},"_isMaxillary":{"bool":false},"_isScaleAuto":{"bool":false},"_midOffset":{"double":"0.59375"},"_numberOfTeeth":{"double":"12"},"_postTeethVersionAngleLevel":{"double":"0.90625"},"_scale":{"double":"1.25"},"_showGum":{"bool":true},"_size":{"double":"0.71875"},"_smoothZCoefficient":{"double":"0.75"},"_speeOffset":{"double":"0.78125"},"_toothExtraPropsDictionary":{"dict":{"21":{"array":[{"double":"1"},{"double":"2"},{"double":"3"},{"double":"4"},{"double":"5"},{"double":"6"},{"double":"1"},{"double":"1"},{"double":"1"},{"bool":true}]}}},"_toothShapeNumber":{"string":"3"},"_xOffset":{"double":"0.5"},"_xOffsetsDictionary":{"dict":{"0":{"int32":"0"},"11":{"double":"1.5"},"12":{"int32":"0"},"13":{"int32":"0"},"14":{"int32":"0"},"15":{"int32":"0"},"16":{"int32":"0"},"17":{"int32":"0"},"21":{"int32":"0"},"22":{"int32":"0"},"23":{"int32":"0"},"24":{"int32":"0"},"25":{"int32":"0"},"26":{"int32":"0"},"27":{"int32":"0"}}},"_xTilt":{"double":"0.625"},"_yOffset":{"double":"0.53125"},"_yTilt":{"double":"0.65625"},"_zOffset":{"double":"0.5625"},"gumToothHeights":{"array":[{"double":"4"},{"double":"4.5"}]}})json"},
        {"guide", [] { return encoded(*designedGuide()); }, 
         R"json({"angleX":{"float":"-2.5"},"autoResolution":{"bool":false},"axialOffset":{"float":"3.25"},"drillGuideElements":{"array":[{"fields":{"axialOffset":{"float":"0"},"lingOffset":{"float":"0"},"thickness":{"float":"2.5"},"vestOffset":{"float":"0"},"width":{"float":"11"}},"record":"MXDrillGuideElement"},{"fields":{"axialOffset":{"float":"0"},"lingOffset":{"float":"0"},"thickness":{"float":"2.5"},"vestOffset":{"float":"1.5"},"width":{"float":"11"}},"record":"MXDrillGuideElement"}]},"indexOfSelectedDrillSleeve":{"int32":"1"},"indexOfSelectedNode":{"int32":"1"},"palatalDepth":{"float":"12"},"palatalMucosaSupported":{"bool":true},"point3DPositionArray":{"array":[{"[3d]":["1.5","-2.25","30.125"]},{"[3d]":["-4","5","6.5"]}]},"smoothAntagonist":{"float":"0.5"},"substractAntagonist":{"bool":true},"thickness":{"float":"2.5"},"topThickness":{"float":"4"},"type":{"int32":"1"},"width":{"float":"11"}})json"},
    };
    for (const Golden& c : cases) {
        // Names the case in each failure inside the loop, including the archiver check made while
        // encoding.
        SCOPED_TRACE(c.name);
        // The whole text has to match, so a key too many fails just as one that is missing does.
        EXPECT_EQ(c.encode().toStdString(), std::string(c.expected));
    }
}

}  // namespace recordfields_test
