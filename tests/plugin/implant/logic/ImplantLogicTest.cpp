// The implant logic apart from the windows: the records' announcement (the logic's selection and the
// news that the records changed, batched: each observer hears a piece of work once, after it, of its
// own records only) and a window's choice kept by the run, and the record edits of the
// panel and the number sheet (one undo snapshot before the change of an undoable edit, none for the
// others, the record changed, the key announced once; nothing at all for a key without a record),
// the axis edits and the deletion handed to the planning after their snapshot.
#include <gtest/gtest.h>

#include <QPointF>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <limits>
#include <memory>
#include <vector>

#include "platform/Announcements.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXUserDefaults.h"
#include "plugin/implant/logic/CurrentImplant.h"
#include "plugin/implant/logic/RecordEditor.h"
#include "plugin/implant/logic/Selection.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/TransverseViewData.h"
#include "tests/support/plugin/CatalogueFile.h"

namespace {

using mx::TransverseViewData;
using mx::TransverseViewDataDic;
using mx::TransverseViewDataPtr;
using mx::implant::RecordEditor;
using mx::implant::Selection;
using Kinds = platform::Announcements::Kinds;

const QString kImplantKey = QStringLiteral("0.250000");
const QString kRegionsKey = QStringLiteral("0.400000");

TransverseViewDataPtr logicRecord(float position, bool withImplant) {
    auto record = std::make_shared<TransverseViewData>(nullptr, position);
    if (withImplant) record->setParentROIRelativePoints({{0.0, -5.0}, {0.5, 8.0}});
    return record;
}

// One announcement an observer heard.
struct Heard {
    QString who;
    Kinds kinds;
    QString key;
    bool operator==(const Heard& other) const { return who == other.who && kinds == other.kinds && key == other.key; }
};

// What `who` hears of the announcements of `records` while it lives.
class Listener {
public:
    Listener(const TransverseViewDataDic& records, QString who, std::vector<Heard>& heard) {
        RecordEditor::observe(records, this, [who, &heard](Kinds kinds, const QString& key) { heard.push_back({who, kinds, key}); });
    }
    ~Listener() { platform::NotificationCenter::defaultCenter().removeObserversOf(this); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
};

// The keys "ImplantChanged" was posted with while it lives (an empty string: posted with no object),
// and the keys each post names (RecordEditor::changedKeys).
class ImplantAnnouncements {
public:
    ImplantAnnouncements() {
        platform::NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(mx::MXImplantDidChangeNotification), QVariant(), this,
                                                                  [this](const platform::Notification& n) {
                                                                      keys << n.object.toString();
                                                                      posts.push_back(RecordEditor::changedKeys(n));
                                                                  });
    }
    ~ImplantAnnouncements() { platform::NotificationCenter::defaultCenter().removeObserversOf(this); }
    ImplantAnnouncements(const ImplantAnnouncements&) = delete;
    ImplantAnnouncements& operator=(const ImplantAnnouncements&) = delete;
    QStringList keys;
    std::vector<QStringList> posts;
};

TEST(ImplantRecordsAnnouncement, AWorksAnnouncementsReachEachObserverOfItsRecordsOnceAfterTheWork) {
    platform::Announcements::deliverPending();
    TransverseViewDataDic records, others;
    mx::implant::CurrentImplantRecord current, othersCurrent;
    std::vector<Heard> heard;
    RecordEditor e(records, current, nullptr, {});
    {
        Listener a(records, "a", heard);
        Listener b(records, "b", heard);
        Listener other(others, "other", heard);

        // Selected twice and the records changed in one piece of work: one announcement, the kinds
        // together, the last key; nothing is heard before the work ends.
        e.select(kImplantKey);
        e.recordsChanged();
        e.select(kRegionsKey);
        EXPECT_TRUE(heard.empty());
        EXPECT_TRUE(platform::Announcements::isPending(RecordEditor::announcementName(), &records));
        EXPECT_EQ(platform::Announcements::deliverPending(), 1);
        const Kinds both = RecordEditor::Selected | RecordEditor::RecordsChanged;
        EXPECT_EQ(heard, (std::vector<Heard>{{"a", both, kRegionsKey}, {"b", both, kRegionsKey}}));

        // The records changed without a selection: no key.
        heard.clear();
        e.recordsChanged();
        platform::Announcements::deliverPending();
        EXPECT_EQ(heard, (std::vector<Heard>{{"a", RecordEditor::RecordsChanged, QString()}, {"b", RecordEditor::RecordsChanged, QString()}}));

        // An empty key selects none: after a key in the same work it leaves that key; alone it is
        // heard as the empty key.
        heard.clear();
        e.select(kImplantKey);
        e.select(QString());
        platform::Announcements::deliverPending();
        e.select(QString());
        platform::Announcements::deliverPending();
        EXPECT_EQ(heard, (std::vector<Heard>{{"a", RecordEditor::Selected, kImplantKey},
                                             {"b", RecordEditor::Selected, kImplantKey},
                                             {"a", RecordEditor::Selected, QString()},
                                             {"b", RecordEditor::Selected, QString()}}));

        // Another run's records: only their observer hears.
        heard.clear();
        RecordEditor(others, othersCurrent, nullptr, {}).select(kImplantKey);
        platform::Announcements::deliverPending();
        EXPECT_EQ(heard, (std::vector<Heard>{{"other", RecordEditor::Selected, kImplantKey}}));
    }
    // Observers that went hear nothing.
    heard.clear();
    e.select(kImplantKey);
    platform::Announcements::deliverPending();
    EXPECT_TRUE(heard.empty());
}

// A window's choice goes into the run's selection: a key of the list with its index, any other
// refused (the run's key cleared, its index kept, the refusal logged); a row of the list as the
// index. Nothing is announced.
TEST(ImplantSelection, AWindowsChoiceIsKeptByTheRunAndAKeyOutsideTheListIsRefused) {
    const QStringList keys{kImplantKey, QStringLiteral("0.700000")};
    qint64 index = 7;
    QString key = QStringLiteral("before");
    const Selection::RunSelection run{[&](qint64 i) { index = i; }, [&](const QString& k) { key = k; }};
    platform::Announcements::deliverPending();

    for (qsizetype i = keys.size() - 1; i >= 0; --i) {
        EXPECT_EQ(Selection::choose(keys, keys.at(i), run), keys.at(i));
        EXPECT_EQ(index, i);
        EXPECT_EQ(key, keys.at(i));
    }
    for (const QString& outside : {kRegionsKey, QString()}) {
        SCOPED_TRACE(outside.toStdString());
        platform::LogCapture capture;
        key = kImplantKey;
        EXPECT_TRUE(Selection::choose(keys, outside, run).isEmpty());
        EXPECT_TRUE(capture.contains("Maxillon : *** setSelectedFtspKey : invalid Key"));
        EXPECT_TRUE(key.isEmpty());
        EXPECT_EQ(index, 0);
    }
    EXPECT_TRUE(Selection::choose({}, kImplantKey, run).isEmpty());
    Selection::chooseRow(1, run);
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(key.isEmpty());
    // A run without a place for it keeps nothing; the choice is still checked.
    EXPECT_EQ(Selection::choose(keys, kImplantKey, {}), kImplantKey);
    Selection::chooseRow(0, {});
    EXPECT_EQ(platform::Announcements::deliverPending(), 0);
}

// The record editor on a plan of an implant (0.25) and a section with regions only (0.40), with a
// registration that keeps what the record was when the snapshot was taken.
class ImplantRecordEditor : public ::testing::Test {
protected:
    void SetUp() override {
        records.insert(kImplantKey, logicRecord(0.25f, true));
        records.insert(kRegionsKey, logicRecord(0.40f, false));
    }
    RecordEditor editor() {
        return RecordEditor(records, current, nullptr, [this](const QString& key) {
            snapshotKeys << key;
            const TransverseViewDataPtr r = records.value(key);
            snapshots.push_back(r ? r->copy() : nullptr);
        });
    }
    TransverseViewDataPtr implantRecord() const { return records.value(kImplantKey); }

    TransverseViewDataDic records;
    // The current implant of the same run.
    mx::implant::CurrentImplantRecord current;
    QStringList snapshotKeys;
    std::vector<TransverseViewDataPtr> snapshots;
};

TEST_F(ImplantRecordEditor, AnUndoableEditTakesOneSnapshotBeforeItChangesTheRecord) {
    struct Case {
        const char* what;
        bool undoable;
        std::function<bool(RecordEditor&)> edit;
        std::function<bool(const TransverseViewData&)> changed;  // true on the edited record, false on the snapshot
    };
    const std::vector<Case> cases{
        {"number", true, [](RecordEditor& e) { return e.setNumber(kImplantKey, "36"); },
         [](const TransverseViewData& r) { return r.implantNumber() == QLatin1String("36"); }},
        {"system", true, [](RecordEditor& e) { return e.setSystem(kImplantKey, 5); }, [](const TransverseViewData& r) { return r.implantId() == 5; }},
        {"width", true, [](RecordEditor& e) { return e.setWidth(kImplantKey, 0.45f); },
         [](const TransverseViewData& r) { return r.implantWidth() == 0.45f; }},
        {"automatic width off", true, [](RecordEditor& e) { return e.setAutoWidth(kImplantKey, false, 0.45f); },
         [](const TransverseViewData& r) { return !r.autoWidth() && r.implantWidth() == 0.45f; }},
        {"left out of the guide", true, [](RecordEditor& e) { return e.setDiscardedFromGuide(kImplantKey, true); },
         [](const TransverseViewData& r) { return r.discardFromDrillguide(); }},
        {"abutment", true, [](RecordEditor& e) { return e.setMultiUnit(kImplantKey, true); },
         [](const TransverseViewData& r) { return r.hasMultiunit(); }},
        {"abutment angle", true, [](RecordEditor& e) { return e.setMultiUnitAngle(kImplantKey, 17.0); },
         [](const TransverseViewData& r) { return r.muAngle() == 17.0; }},
        {"width without a snapshot", false, [](RecordEditor& e) { return e.applyWidth(kImplantKey, 0.5f); },
         [](const TransverseViewData& r) { return r.implantWidth() == 0.5f; }},
        {"abutment rotation", false, [](RecordEditor& e) { return e.setMultiUnitRotation(kImplantKey, 45.0); },
         [](const TransverseViewData& r) { return r.muRotation() == 45.0; }},
        {"abutment diameter", false, [](RecordEditor& e) { return e.setMultiUnitDiameter(kImplantKey, 6.0); },
         [](const TransverseViewData& r) { return r.muDiameter() == 6.0; }},
        {"abutment height", false, [](RecordEditor& e) { return e.setMultiUnitHeight(kImplantKey, 4.5); },
         [](const TransverseViewData& r) { return r.muHeight() == 4.5; }},
        {"TCMU height", false, [](RecordEditor& e) { return e.setTcmuHeight(kImplantKey, 13.0); },
         [](const TransverseViewData& r) { return r.tcmuHeight() == 13.0; }},
        {"TCMU diameter", false, [](RecordEditor& e) { return e.setTcmuDiameter(kImplantKey, 7.0); },
         [](const TransverseViewData& r) { return r.tcmuDiameter() == 7.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        snapshotKeys.clear();
        snapshots.clear();
        ImplantAnnouncements announced;
        RecordEditor e = editor();
        ASSERT_FALSE(c.changed(*implantRecord()));
        EXPECT_TRUE(c.edit(e));
        EXPECT_TRUE(c.changed(*implantRecord()));
        EXPECT_EQ(announced.keys, QStringList{kImplantKey});
        if (!c.undoable) {
            EXPECT_TRUE(snapshotKeys.isEmpty());
            continue;
        }
        ASSERT_EQ(snapshotKeys, QStringList{kImplantKey});
        ASSERT_TRUE(snapshots.front());
        EXPECT_FALSE(c.changed(*snapshots.front())) << "the snapshot was taken after the change";
    }
}

TEST_F(ImplantRecordEditor, AKeyWithoutARecordOrImplantChangesNothing) {
    ImplantAnnouncements announced;
    RecordEditor e = editor();
    const QString none = QStringLiteral("0.990000");
    for (const QString& key : {none, QString()}) {
        EXPECT_FALSE(e.setNumber(key, "36"));
        EXPECT_FALSE(e.setSystem(key, 5));
        EXPECT_FALSE(e.setWidth(key, 0.45f));
        EXPECT_FALSE(e.setAutoWidth(key, true, 0.0f));
        bool ran = false;
        EXPECT_FALSE(e.setDiscardedFromGuide(key, true, [&] { ran = true; }));
        EXPECT_FALSE(e.setMultiUnit(key, true, [&] { ran = true; }));
        EXPECT_FALSE(ran);
        EXPECT_FALSE(e.setMultiUnitAngle(key, 17.0));
        EXPECT_FALSE(e.applyWidth(key, 0.5f));
        EXPECT_FALSE(e.setMultiUnitRotation(key, 45.0));
        EXPECT_FALSE(e.setMultiUnitDiameter(key, 6.0));
        EXPECT_FALSE(e.setMultiUnitHeight(key, 4.5));
        EXPECT_FALSE(e.setTcmuHeight(key, 13.0));
        EXPECT_FALSE(e.setTcmuDiameter(key, 7.0));
        EXPECT_FALSE(e.applyMultiUnitToAll(key, true));
    }
    // The automatic width is an implant's: a section of regions only keeps its flag.
    const bool automatic = records.value(kRegionsKey)->autoWidth();
    EXPECT_FALSE(e.setAutoWidth(kRegionsKey, !automatic, 0.0f));
    EXPECT_EQ(records.value(kRegionsKey)->autoWidth(), automatic);
    EXPECT_TRUE(snapshotKeys.isEmpty());
    EXPECT_TRUE(announced.keys.isEmpty());
    EXPECT_FALSE(implantRecord()->hasMultiunit());
}

TEST_F(ImplantRecordEditor, TheWindowsWorkRunsAfterTheChangeAndBeforeTheAnnouncement) {
    ImplantAnnouncements announced;
    RecordEditor e = editor();
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "left out of the guide" : "abutment");
        announced.keys.clear();
        bool sawChange = false;
        QStringList announcedBefore{QStringLiteral("not run")};
        auto work = [&] {
            sawChange = which == 0 ? implantRecord()->discardFromDrillguide() : implantRecord()->hasMultiunit();
            announcedBefore = announced.keys;
        };
        EXPECT_TRUE(which == 0 ? e.setDiscardedFromGuide(kImplantKey, true, work) : e.setMultiUnit(kImplantKey, true, work));
        EXPECT_TRUE(sawChange);
        EXPECT_TRUE(announcedBefore.isEmpty());
        EXPECT_EQ(announced.keys, QStringList{kImplantKey});
    }
}

// The curve moved in height: every region and axis moves once down its image, and the axis keeps
// its new relative points (an axis without them keeps its old ones, and says so).
TEST_F(ImplantRecordEditor, TheCurveMovedInHeightMovesRegionsAndAxesOnceAndTheAxisKeepsItsRelativePoints) {
    const auto regionWith = [](std::vector<QPointF> points) {
        auto region = std::make_shared<ROI>();
        for (const QPointF& p : points) region->points().push_back(std::make_shared<MyPoint>(p));
        return region;
    };
    const auto ys = [](const ROIPtr& region) {
        std::vector<double> result;
        for (const MyPointPtr& point : region->points()) result.push_back(point->y());
        return result;
    };
    // Record "a": a region and its implant axis, the axis in its region list too; "b": a region and
    // no axis; "c": an axis whose relative points cannot be had; "d": no record.
    const ROIPtr regionA = regionWith({QPointF(1, 10), QPointF(2, 20)});
    const ROIPtr axisA = regionWith({QPointF(3, 30), QPointF(4, 40)});
    auto a = std::make_shared<TransverseViewData>(std::make_shared<ROIList>(ROIList{regionA, axisA}), 0.25f);
    a->setParentROI(axisA);
    const ROIPtr regionB = regionWith({QPointF(5, 50)});
    auto b = std::make_shared<TransverseViewData>(std::make_shared<ROIList>(ROIList{regionB}), 0.5f);
    const ROIPtr axisC = regionWith({QPointF(6, 60), QPointF(7, 70)});
    auto c = std::make_shared<TransverseViewData>(nullptr, 0.75f);
    c->setParentROI(axisC);
    c->setParentROIRelativePoints({platform::Point2D{9, 9}, platform::Point2D{8, 8}});
    records = TransverseViewDataDic{{QStringLiteral("a"), a}, {QStringLiteral("b"), b}, {QStringLiteral("c"), c}, {QStringLiteral("d"), nullptr}};

    std::vector<ROIPtr> asked;
    platform::LogCapture log;
    ImplantAnnouncements announced;
    editor().shiftDown(2.5, [&](const ROIPtr& axis) -> std::optional<std::pair<platform::Point2D, platform::Point2D>> {
        asked.push_back(axis);
        if (axis == axisC) return std::nullopt;
        // Read after the move: the axis's points as they are then.
        return std::make_pair(platform::Point2D{axis->points()[0]->x(), axis->points()[0]->y()},
                              platform::Point2D{axis->points()[1]->x(), axis->points()[1]->y()});
    });

    EXPECT_EQ(ys(regionA), (std::vector<double>{12.5, 22.5}));
    EXPECT_EQ(ys(axisA), (std::vector<double>{32.5, 42.5}));
    EXPECT_EQ(ys(regionB), (std::vector<double>{52.5}));
    EXPECT_EQ(ys(axisC), (std::vector<double>{62.5, 72.5}));
    EXPECT_DOUBLE_EQ(axisA->points()[0]->x(), 3.0);
    EXPECT_EQ(asked, (std::vector<ROIPtr>{axisA, axisC}));
    ASSERT_EQ(a->parentROIRelativePoints().size(), 2u);
    EXPECT_DOUBLE_EQ(a->parentROIRelativePoints()[0].y, 32.5);
    EXPECT_DOUBLE_EQ(a->parentROIRelativePoints()[1].y, 42.5);
    EXPECT_TRUE(b->parentROIRelativePoints().empty());
    ASSERT_EQ(c->parentROIRelativePoints().size(), 2u);
    EXPECT_DOUBLE_EQ(c->parentROIRelativePoints()[0].x, 9.0);
    EXPECT_DOUBLE_EQ(c->parentROIRelativePoints()[1].x, 8.0);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines().front().text, platform::logLine(platform::LogLevel::Error, "Error : tvd.parentROI relativePoints is nil"));
    // A quiet edit: the curve's move shows it.
    EXPECT_TRUE(announced.keys.isEmpty());
}

// One edit of every implant is one user action: one "ImplantChanged" that names each changed implant.
TEST_F(ImplantRecordEditor, ForAllChangesOnlyImplantsWithAnAbutmentAndAnnouncesThemOnce) {
    const QString other = QStringLiteral("0.700000");
    const QString bare = QStringLiteral("0.600000");
    records.insert(other, logicRecord(0.70f, true));
    records.insert(bare, logicRecord(0.60f, true));
    implantRecord()->setHasMultiunit(true);
    records.value(other)->setHasMultiunit(true);
    // A section of regions only is no implant, whatever its abutment flag says.
    records.value(kRegionsKey)->setHasMultiunit(true);
    ImplantAnnouncements announced;
    RecordEditor e = editor();

    e.applyTcmuHeightToAll(14.0);
    e.applyTcmuDiameterToAll(6.5);
    EXPECT_EQ(announced.posts, (std::vector<QStringList>{{kImplantKey, other}, {kImplantKey, other}}));
    for (const QString& key : {kImplantKey, other}) {
        EXPECT_EQ(records.value(key)->tcmuHeight(), 14.0) << key.toStdString();
        EXPECT_EQ(records.value(key)->tcmuDiameter(), 6.5) << key.toStdString();
    }
    for (const QString& key : {bare, kRegionsKey}) {
        EXPECT_NE(records.value(key)->tcmuHeight(), 14.0) << key.toStdString();
        EXPECT_NE(records.value(key)->tcmuDiameter(), 6.5) << key.toStdString();
    }

    // Removing from all: every implant, named in key order; a section of regions is no implant.
    announced.posts.clear();
    EXPECT_TRUE(e.applyMultiUnitToAll(kImplantKey, true));
    EXPECT_EQ(announced.posts, (std::vector<QStringList>{{kImplantKey, bare, other}}));
    for (const QString& key : {kImplantKey, other}) EXPECT_FALSE(records.value(key)->hasMultiunit()) << key.toStdString();
    EXPECT_TRUE(records.value(kRegionsKey)->hasMultiunit());
    EXPECT_TRUE(snapshotKeys.isEmpty());
    // With a single implant changed the key is the post's object.
    records.remove(bare);
    records.value(other)->setHasMultiunit(false);
    implantRecord()->setHasMultiunit(true);
    announced.keys.clear();
    e.applyTcmuHeightToAll(12.0);
    EXPECT_EQ(announced.keys, QStringList{kImplantKey});
}

// A new system takes a chosen width along: the new system's width that the catalogue matches to the
// record's width and length (else its first), in the same snapshot and announcement; an automatic
// width stays automatic; without a catalogue the width stays.
TEST_F(ImplantRecordEditor, ANewSystemFitsAChosenWidthInTheSameEdit) {
    ASSERT_TRUE(catalogfx::kCatalogueLoaded);
    const mx::MXCatalogueDyn catalogue;
    const std::vector<double>& widthsOfFirst = catalogue.availableWidthsForImplantId(0);
    ASSERT_GE(widthsOfFirst.size(), 2u);
    int systemsWithOtherWidths = 0;
    for (qint64 system = 1; system < 12 && catalogue.implantIdExist(system); ++system) {
        const std::vector<double>& widths = catalogue.availableWidthsForImplantId(system);
        if (widths.empty()) continue;
        for (double chosen : {widthsOfFirst.front(), widthsOfFirst.back()}) {
            SCOPED_TRACE(QStringLiteral("system %1, width %2").arg(system).arg(chosen).toStdString());
            SetUp();
            implantRecord()->setImplantId(0);
            implantRecord()->setImplantWidth(float(chosen));
            implantRecord()->setImplantLength(1.0f);
            implantRecord()->setAutoWidth(false);
            snapshotKeys.clear();
            snapshots.clear();
            ImplantAnnouncements announced;
            RecordEditor e(records, current, &catalogue, [this](const QString& key) {
                snapshotKeys << key;
                snapshots.push_back(records.value(key)->copy());
            });
            ASSERT_TRUE(e.setSystem(kImplantKey, system));
            const float width = implantRecord()->implantWidth();
            const float matched = catalogue.implantWidthForImplantId(system, float(chosen), 1.0f);
            EXPECT_TRUE(std::any_of(widths.begin(), widths.end(), [&](double w) { return float(w) == width; })) << width;
            if (std::any_of(widths.begin(), widths.end(), [&](double w) { return float(w) == matched; }))
                EXPECT_EQ(width, matched);
            else
                EXPECT_EQ(width, float(widths.front()));
            if (std::none_of(widths.begin(), widths.end(), [&](double w) { return float(w) == float(chosen); })) ++systemsWithOtherWidths;
            EXPECT_EQ(announced.keys, QStringList{kImplantKey});
            ASSERT_EQ(snapshotKeys, QStringList{kImplantKey});
            EXPECT_EQ(snapshots.front()->implantId(), 0);
            EXPECT_EQ(snapshots.front()->implantWidth(), float(chosen));
        }
    }
    EXPECT_GT(systemsWithOtherWidths, 0) << "no system whose widths differ from the first's";

    // Automatic (no width, or the flag): stays automatic, width 0.
    for (bool flag : {false, true}) {
        SetUp();
        implantRecord()->setImplantId(0);
        implantRecord()->setImplantWidth(flag ? float(widthsOfFirst.back()) : 0.0f);
        implantRecord()->setAutoWidth(flag);
        RecordEditor e(records, current, &catalogue, {});
        ASSERT_TRUE(e.setSystem(kImplantKey, 1));
        EXPECT_EQ(implantRecord()->implantWidth(), 0.0f) << flag;
        EXPECT_EQ(implantRecord()->autoWidth(), flag);
    }
    // Without a catalogue: the width stays.
    SetUp();
    implantRecord()->setImplantWidth(0.41f);
    ASSERT_TRUE(editor().setSystem(kImplantKey, 1));
    EXPECT_EQ(implantRecord()->implantWidth(), 0.41f);
    EXPECT_EQ(implantRecord()->implantId(), 1);
}

TEST_F(ImplantRecordEditor, AddingTheAbutmentToAllSkipsTheSystemsThatTakeNone) {
    ASSERT_TRUE(catalogfx::kCatalogueLoaded);
    const mx::MXCatalogueDyn catalogue;
    // System 0 takes an abutment; 9 forbids one, 30 is a bone screw, 31 an anchor pin.
    struct Case {
        QString key;
        qint64 implantId;
        bool takesOne;
    };
    const Case cases[] = {{QStringLiteral("0.500000"), 0, true},
                          {QStringLiteral("0.550000"), 9, false},
                          {QStringLiteral("0.600000"), 30, false},
                          {QStringLiteral("0.650000"), 31, false}};
    ASSERT_TRUE(catalogue.isMultiUnitAllowedForImplantId(0));
    ASSERT_TRUE(catalogue.isBoneScrewForImplantId(30));
    ASSERT_TRUE(catalogue.isAnchorPinForImplantId(31));
    for (const Case& c : cases) {
        records.insert(c.key, logicRecord(c.key.toFloat(), true));
        records.value(c.key)->setImplantId(c.implantId);
        records.value(c.key)->setMuAngle(17.0);
    }
    implantRecord()->setImplantId(0);
    implantRecord()->setMuHeight(4.5);
    implantRecord()->setMuDiameter(6.0);
    ImplantAnnouncements announced;
    RecordEditor e(records, current, &catalogue, [this](const QString& key) { snapshotKeys << key; });

    EXPECT_TRUE(e.applyMultiUnitToAll(kImplantKey, false));
    QStringList expected{kImplantKey};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.implantId);
        const TransverseViewData& r = *records.value(c.key);
        EXPECT_EQ(r.hasMultiunit(), c.takesOne);
        EXPECT_EQ(r.muAngle(), c.takesOne ? 0.0 : 17.0);
        if (!c.takesOne) continue;
        EXPECT_EQ(r.muHeight(), 4.5);
        EXPECT_EQ(r.muDiameter(), 6.0);
        expected << c.key;
    }
    EXPECT_EQ(announced.posts, std::vector<QStringList>{expected});
    EXPECT_FALSE(records.value(kRegionsKey)->hasMultiunit());
    EXPECT_TRUE(snapshotKeys.isEmpty());
}

TEST_F(ImplantRecordEditor, TheNumberSheetsNumberGoesToTheCurrentImplantAndIsAnnounced) {
    platform::Announcements::deliverPending();
    std::vector<Heard> heard;
    Listener listener(records, "o", heard);
    ImplantAnnouncements announced;
    RecordEditor e = editor();

    e.setCurrentImplantNumber(kImplantKey, QStringLiteral("21"));
    EXPECT_EQ(current.number, QStringLiteral("21"));
    EXPECT_EQ(implantRecord()->implantNumber(), QStringLiteral("21"));
    // One announcement: "ImplantChanged" of the defaults, which the windows follow.
    EXPECT_EQ(announced.keys, QStringList{QString()});
    platform::Announcements::deliverPending();
    EXPECT_TRUE(heard.empty());

    // A section without an implant keeps its number; the current implant's changes all the same.
    const QString before = records.value(kRegionsKey)->implantNumber();
    e.setCurrentImplantNumber(kRegionsKey, QStringLiteral("22"));
    platform::Announcements::deliverPending();
    EXPECT_EQ(current.number, QStringLiteral("22"));
    EXPECT_EQ(records.value(kRegionsKey)->implantNumber(), before);
    EXPECT_EQ(announced.keys, (QStringList{QString(), QString()}));
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(snapshotKeys.isEmpty());
}

// The default width of new implants: automatic (0) keeps the diameter the preferences hold for
// when it is off again, a width equal to the stored diameter leaves it as typed, another width is
// stored in mm; each one announcement of the defaults.
TEST_F(ImplantRecordEditor, TheDefaultWidthKeepsTheStoredDiameterUnlessItSaysAnother) {
    const struct Case {
        const char* what;
        double stored;  // mm
        float width;    // cm
        bool automatic;
        double kept;  // mm
    } cases[] = {
        {"automatic", 4.13, 0.0f, true, 4.13},
        {"the stored diameter again", 4.13, float(4.13 / 10.0), false, 4.13},
        {"another diameter", 4.13, 0.35f, false, double(0.35f) * 10.0},
        {"the narrowest", 4.13, 0.09f, false, double(0.09f) * 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mx::MXUserDefaults::setDouble(c.stored, QStringLiteral("favoriteImplantDiameterKey"));
        mx::MXUserDefaults::setBOOL(!c.automatic, QStringLiteral("implantAutoDiameterKey"));
        ImplantAnnouncements announced;
        editor().setDefaultWidth(c.width);
        EXPECT_FLOAT_EQ(current.defaultImplantWidth, c.width);
        EXPECT_EQ(mx::MXUserDefaults::implantAutoDiameter(), c.automatic);
        EXPECT_EQ(mx::MXUserDefaults::favoriteImplantDiameter(), c.kept);
        EXPECT_EQ(announced.keys, QStringList{QString()});
    }
}

// The current implant's record: its default system is one the catalogue holds (an id it lacks
// becomes the first system's, with a log line), with that system's label. The record editor's
// defaults and the number sheet write the record of the editor's run, and another run's record keeps
// its own values.
TEST(CurrentImplantRecord, TheDefaultSystemIsOneTheCatalogueHoldsAndEachRunsRecordKeepsItsOwnValues) {
    ASSERT_TRUE(catalogfx::kCatalogueLoaded);
    const mx::MXCatalogueDyn catalogue;
    mx::implant::CurrentImplantRecord record;
    struct Case {
        qint64 asked;
        qint64 kept;
    };
    const Case cases[] = {{5, 5}, {0, 0}, {9999, 0}, {-1, 0}, {std::numeric_limits<qint64>::max(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        record.defaultImplantId = 7;
        record.defaultImplant = QStringLiteral("Earlier system");
        platform::LogCapture log;
        record.setDefaultImplantId(c.asked, catalogue);
        EXPECT_EQ(record.defaultImplantId, c.kept);
        EXPECT_EQ(record.defaultImplant, catalogue.stringForImplantId(c.kept));
        EXPECT_EQ(log.contains(QStringLiteral("Maxillon : *** default implantId %1 not found, the first system is used").arg(c.asked).toStdString()),
                  c.asked != c.kept);
    }
    ASSERT_NE(catalogue.stringForImplantId(5), catalogue.stringForImplantId(0));

    // Two runs: the edits of one run's editor reach its record only.
    TransverseViewDataDic records, otherRecords;
    records.insert(kImplantKey, logicRecord(0.25f, true));
    otherRecords.insert(kImplantKey, logicRecord(0.25f, true));
    mx::implant::CurrentImplantRecord run, other;
    other.defaultImplantId = 3;
    other.defaultImplant = catalogue.stringForImplantId(3);
    other.defaultImplantWidth = 0.5f;
    other.number = QStringLiteral("11");
    RecordEditor e(records, run, &catalogue, {});
    e.setDefaultSystem(5);
    e.setDefaultWidth(0.45f);
    e.setCurrentImplantNumber(kImplantKey, QStringLiteral("21"));
    platform::Announcements::deliverPending();
    EXPECT_EQ(run.defaultImplantId, 5);
    EXPECT_EQ(run.defaultImplant, catalogue.stringForImplantId(5));
    EXPECT_FLOAT_EQ(run.defaultImplantWidth, 0.45f);
    EXPECT_EQ(run.number, QStringLiteral("21"));
    EXPECT_EQ(records.value(kImplantKey)->implantNumber(), QStringLiteral("21"));
    EXPECT_EQ(other.defaultImplantId, 3);
    EXPECT_EQ(other.defaultImplant, catalogue.stringForImplantId(3));
    EXPECT_FLOAT_EQ(other.defaultImplantWidth, 0.5f);
    EXPECT_EQ(other.number, QStringLiteral("11"));
    EXPECT_NE(otherRecords.value(kImplantKey)->implantNumber(), QStringLiteral("21"));
}

// The planning's side of the axis edits and the deletion, as a record of what it was asked, with the
// number of snapshots taken when it was asked; the deletion's question answered later by the test.
class RecordingPlanning : public mx::implant::Planning {
public:
    explicit RecordingPlanning(const QStringList& snapshots) : snapshots_(snapshots) {}
    struct Call {
        QString what;
        QString key;
        float value;
        qsizetype snapshotsBefore;
        bool operator==(const Call& other) const {
            return what == other.what && key == other.key && value == other.value && snapshotsBefore == other.snapshotsBefore;
        }
    };
    void setLength(const QString& key, float length) override { add("length", key, length); }
    void tiltBuccoLingual(const QString& key, float delta) override { add("BL", key, delta); }
    void tiltMesioDistal(const QString& key, float delta) override { add("MD", key, delta); }
    QStringList parallelizeTo(const QString& key) override {
        add("parallel", key, 0.0f);
        return parallelized;
    }
    QString moveAlongArch(const QString& key, float step) override {
        add("move", key, step);
        return moveAccepted ? movedTo : QString();
    }
    void flipCurrent() override { add("flip", QString(), 0.0f); }
    void askDelete(const QString& key, std::function<void()> whenConfirmed, std::function<void()> whenDeleted) override {
        add("ask delete", key, 0.0f);
        confirmDeletion = std::move(whenConfirmed);
        deleted = std::move(whenDeleted);
    }
    void leftOutOfGuide(const QString& key) override { add("sleeve goes", key, 0.0f); }
    void abutmentAdded(const QString& key) override { add("tubes", key, 0.0f); }
    // The built guide's question and the guide's following, apart from the calls above: how often,
    // and what had been asked of the planning when the guide followed.
    bool builtGuideMayGo() override {
        ++guideQuestions;
        return guideMayGo;
    }
    void guideFollows() override {
        guideFollowedAfter.push_back(calls.size());
        if (whenGuideFollows) whenGuideFollows();
    }

    std::vector<Call> calls;
    bool moveAccepted = true;
    // The key a move gives the implant, and the implants parallelising changes.
    QString movedTo = QStringLiteral("0.290000");
    QStringList parallelized;
    bool guideMayGo = true;
    int guideQuestions = 0;
    std::vector<size_t> guideFollowedAfter;
    std::function<void()> whenGuideFollows;
    std::function<void()> confirmDeletion;
    std::function<void()> deleted;

private:
    void add(const char* what, const QString& key, float value) { calls.push_back({QString::fromLatin1(what), key, value, snapshots_.size()}); }
    const QStringList& snapshots_;
};

class ImplantAxisEdits : public ImplantRecordEditor {
protected:
    void SetUp() override {
        ImplantRecordEditor::SetUp();
        implantRecord()->setImplantBLAngle(5.0f);
        implantRecord()->setImplantMDAngle(-3.0f);
        planning = std::make_shared<RecordingPlanning>(snapshotKeys);
    }
    RecordEditor editorWithPlanning() { return RecordEditor(records, current, nullptr, [this](const QString& key) { snapshotKeys << key; }, planning); }
    std::shared_ptr<RecordingPlanning> planning;
};

// Each axis edit takes its one snapshot before the planning changes the implant (a drag's later
// moves take none); the angles go to the planning as the tilt from the record's angle; the flip
// takes none. A key without a record asks nothing, except parallelising, whose snapshot the panel's
// button always took.
TEST_F(ImplantAxisEdits, EachEditTakesItsSnapshotBeforeThePlanningChangesTheImplant) {
    using Call = RecordingPlanning::Call;
    using Snapshot = RecordEditor::Snapshot;
    const struct Case {
        const char* what;
        std::function<bool(RecordEditor&)> edit;
        Call asked;  // with the snapshots taken before it
    } cases[] = {
        {"length", [](RecordEditor& e) { return e.setLength(kImplantKey, 11.5f); }, {"length", kImplantKey, 11.5f, 1}},
        {"BL angle", [](RecordEditor& e) { return e.setBuccoLingualAngle(kImplantKey, 12.0f); }, {"BL", kImplantKey, 7.0f, 1}},
        {"BL drag's later move", [](RecordEditor& e) { return e.setBuccoLingualAngle(kImplantKey, -4.0f, Snapshot::Taken); },
         {"BL", kImplantKey, -9.0f, 0}},
        {"MD angle", [](RecordEditor& e) { return e.setMesioDistalAngle(kImplantKey, 20.0f); }, {"MD", kImplantKey, 23.0f, 1}},
        {"MD drag's later move", [](RecordEditor& e) { return e.setMesioDistalAngle(kImplantKey, -3.0f, Snapshot::Taken); },
         {"MD", kImplantKey, 0.0f, 0}},
        {"parallelise", [](RecordEditor& e) { return e.parallelizeTo(kImplantKey); }, {"parallel", kImplantKey, 0.0f, 1}},
        {"parallelise without a record", [](RecordEditor& e) { return e.parallelizeTo(QStringLiteral("0.990000")); },
         {"parallel", QStringLiteral("0.990000"), 0.0f, 1}},
        {"move along the arch", [](RecordEditor& e) { return e.moveAlongArch(kImplantKey, 0.04f); }, {"move", kImplantKey, 0.04f, 1}},
        {"jog's later move", [](RecordEditor& e) { return e.moveAlongArch(kImplantKey, -0.01f, Snapshot::Taken); },
         {"move", kImplantKey, -0.01f, 0}},
        {"flip", [](RecordEditor& e) { return e.flipCurrent(); }, {"flip", QString(), 0.0f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        snapshotKeys.clear();
        planning->calls.clear();
        RecordEditor e = editorWithPlanning();
        EXPECT_TRUE(c.edit(e));
        EXPECT_EQ(planning->calls, std::vector<Call>{c.asked});
        EXPECT_EQ(snapshotKeys.size(), c.asked.snapshotsBefore);
        for (const QString& key : snapshotKeys) EXPECT_EQ(key, c.asked.key);
    }
    // No record, no planning: nothing asked, nothing registered.
    snapshotKeys.clear();
    planning->calls.clear();
    RecordEditor e = editorWithPlanning();
    for (const QString& key : {QStringLiteral("0.990000"), QString()}) {
        EXPECT_FALSE(e.setLength(key, 11.5f));
        EXPECT_FALSE(e.setBuccoLingualAngle(key, 12.0f));
        EXPECT_FALSE(e.setMesioDistalAngle(key, 12.0f));
        EXPECT_FALSE(e.moveAlongArch(key, 0.04f));
    }
    EXPECT_FALSE(e.deleteImplant(QString()));
    RecordEditor alone = editor();
    EXPECT_FALSE(alone.setLength(kImplantKey, 11.5f));
    EXPECT_FALSE(alone.setBuccoLingualAngle(kImplantKey, 12.0f));
    EXPECT_FALSE(alone.setMesioDistalAngle(kImplantKey, 12.0f));
    EXPECT_FALSE(alone.parallelizeTo(kImplantKey));
    EXPECT_FALSE(alone.moveAlongArch(kImplantKey, 0.04f));
    EXPECT_FALSE(alone.flipCurrent());
    EXPECT_FALSE(alone.deleteImplant(kImplantKey));
    EXPECT_TRUE(planning->calls.empty());
    EXPECT_TRUE(snapshotKeys.isEmpty());
    // A move the planning refuses answers false; its snapshot stays with the drag.
    planning->moveAccepted = false;
    EXPECT_FALSE(e.moveAlongArch(kImplantKey, 0.5f));
    EXPECT_EQ(snapshotKeys, QStringList{kImplantKey});
}

// The deletion asks first: its snapshot is taken only when the user answered Yes.
TEST_F(ImplantAxisEdits, ADeletionTakesItsSnapshotOnlyOnceTheUserAgreed) {
    RecordEditor e = editorWithPlanning();
    EXPECT_TRUE(e.deleteImplant(kImplantKey));
    ASSERT_EQ(planning->calls.size(), 1u);
    EXPECT_EQ(planning->calls.front().what, QStringLiteral("ask delete"));
    EXPECT_EQ(planning->calls.front().key, kImplantKey);
    EXPECT_TRUE(snapshotKeys.isEmpty());
    ASSERT_TRUE(planning->confirmDeletion);
    planning->confirmDeletion();
    EXPECT_EQ(snapshotKeys, QStringList{kImplantKey});
}

// The edits of what a built guide holds of an implant (system, width, automatic width, length, left
// out of the guide or back in) ask the built guide's question first. Refused: the record stays, no
// snapshot, no announcement, the planning is asked nothing else, and the selection's observers read
// the records again (a window shows the record as it stayed). Agreed: the edit with its snapshot,
// then the guide follows, once the change is made and announced. The other edits ask nothing.
TEST_F(ImplantAxisEdits, EditsOfWhatTheGuideHoldsAskTheBuiltGuidesQuestionFirst) {
    const struct Case {
        const char* what;
        std::function<bool(RecordEditor&)> edit;
        bool asks;
    } cases[] = {
        {"system", [](RecordEditor& e) { return e.setSystem(kImplantKey, 5); }, true},
        {"width", [](RecordEditor& e) { return e.setWidth(kImplantKey, 0.45f); }, true},
        {"automatic width off", [](RecordEditor& e) { return e.setAutoWidth(kImplantKey, false, 0.45f); }, true},
        {"length", [](RecordEditor& e) { return e.setLength(kImplantKey, 11.5f); }, true},
        {"left out of the guide", [](RecordEditor& e) { return e.setDiscardedFromGuide(kImplantKey, true); }, true},
        {"back in the guide", [](RecordEditor& e) { return e.setDiscardedFromGuide(kImplantKey, false); }, true},
        {"number", [](RecordEditor& e) { return e.setNumber(kImplantKey, QStringLiteral("36")); }, false},
        {"abutment", [](RecordEditor& e) { return e.setMultiUnit(kImplantKey, true); }, false},
        {"abutment angle", [](RecordEditor& e) { return e.setMultiUnitAngle(kImplantKey, 17.0); }, false},
        {"the width of a new system", [](RecordEditor& e) { return e.applyWidth(kImplantKey, 0.5f); }, false},
    };
    const auto stored = [](const TransverseViewData& r) {
        return std::make_tuple(r.implantId(), r.implantWidth(), r.autoWidth(), r.discardFromDrillguide(), r.implantNumber(), r.hasMultiunit(),
                               r.muAngle());
    };
    for (const Case& c : cases) {
        for (const bool refused : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (refused ? ", refused" : ", agreed"));
            SetUp();
            snapshotKeys.clear();
            if (c.what == std::string("back in the guide")) implantRecord()->setDiscardFromDrillguide(true);
            planning->guideMayGo = !refused;
            const auto before = stored(*implantRecord());
            ImplantAnnouncements announced;
            std::vector<Heard> heard;
            Listener window(records, "window", heard);
            QStringList announcedWhenGuideFollowed;
            planning->whenGuideFollows = [&] { announcedWhenGuideFollowed = announced.keys; };
            RecordEditor e = editorWithPlanning();
            const bool edited = c.edit(e);
            platform::Announcements::deliverPending();
            EXPECT_EQ(planning->guideQuestions, c.asks ? 1 : 0);
            if (c.asks && refused) {
                EXPECT_FALSE(edited);
                EXPECT_EQ(stored(*implantRecord()), before);
                EXPECT_TRUE(snapshotKeys.isEmpty());
                EXPECT_TRUE(announced.keys.isEmpty());
                EXPECT_TRUE(planning->calls.empty());
                EXPECT_TRUE(planning->guideFollowedAfter.empty());
                ASSERT_EQ(heard.size(), 1u);
                EXPECT_EQ(heard.front().kinds, Kinds(RecordEditor::RecordsChanged));
                continue;
            }
            EXPECT_TRUE(edited);
            EXPECT_TRUE(heard.empty());
            if (!c.asks) {
                EXPECT_TRUE(planning->guideFollowedAfter.empty());
                continue;
            }
            EXPECT_EQ(snapshotKeys, QStringList{kImplantKey});
            // The guide follows the change: after the record's announcement, or after the planning's
            // change of the length (which announces it).
            ASSERT_EQ(planning->guideFollowedAfter.size(), 1u);
            if (c.what == std::string("length")) {
                EXPECT_EQ(planning->guideFollowedAfter.front(), 1u);
            } else {
                EXPECT_NE(stored(*implantRecord()), before);
                EXPECT_EQ(announcedWhenGuideFollowed, QStringList{kImplantKey});
            }
        }
    }
}

// Leaving the guide takes the sleeve from the 3D view before the announcement (taking it back into
// the guide does not); an abutment switched on is shown through the tubes after the announcement.
TEST_F(ImplantAxisEdits, TheViewsFollowTheGuideExclusionAndTheAbutment) {
    ImplantAnnouncements announced;
    RecordEditor e = editorWithPlanning();
    QStringList announcedAtWork;
    const auto seen = [&] { announcedAtWork = announced.keys; };
    const struct Case {
        const char* what;
        std::function<bool(const RecordEditor::BeforeAnnounce&)> edit;
        QStringList asked;
        bool askedAfterTheAnnouncement;
    } cases[] = {
        {"left out", [&](const auto& work) { return e.setDiscardedFromGuide(kImplantKey, true, work); }, {"sleeve goes"}, false},
        {"back in", [&](const auto& work) { return e.setDiscardedFromGuide(kImplantKey, false, work); }, {}, false},
        {"abutment on", [&](const auto& work) { return e.setMultiUnit(kImplantKey, true, work); }, {"tubes"}, true},
        {"abutment off", [&](const auto& work) { return e.setMultiUnit(kImplantKey, false, work); }, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        planning->calls.clear();
        announced.keys.clear();
        snapshotKeys.clear();
        QStringList askedAtWork{QStringLiteral("not run")};
        EXPECT_TRUE(c.edit([&] {
            seen();
            askedAtWork.clear();
            for (const auto& call : planning->calls) askedAtWork << call.what;
        }));
        QStringList asked;
        for (const auto& call : planning->calls) {
            asked << call.what;
            EXPECT_EQ(call.key, kImplantKey);
            EXPECT_EQ(call.snapshotsBefore, 1);
        }
        EXPECT_EQ(asked, c.asked);
        // The window's work runs after the sleeve went and before the announcement, the tubes after it.
        EXPECT_TRUE(announcedAtWork.isEmpty());
        EXPECT_EQ(askedAtWork, c.askedAfterTheAnnouncement ? QStringList{} : c.asked);
        EXPECT_EQ(announced.keys, QStringList{kImplantKey});
    }
}

}  // namespace
