// The implant logic apart from the windows: the selection's observers (each hears each
// announcement once, in order), and the record edits of the panel and the number sheet (one undo snapshot before the change of an undoable edit, none for the
// others, the record changed, the key announced once; nothing at all for a key without a record).
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "platform/NotificationCenter.h"
#include "plugin/core/MXConstants.h"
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
using Change = Selection::Change;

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
    Change change;
    QString key;
    bool operator==(const Heard& other) const { return who == other.who && change == other.change && key == other.key; }
};

// The keys "ImplantChanged" was posted with while it lives (an empty string: posted with no object).
class ImplantAnnouncements {
public:
    ImplantAnnouncements() {
        platform::NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(mx::MXImplantDidChangeNotification), QVariant(), this,
                                                                  [this](const platform::Notification& n) { keys << n.object.toString(); });
    }
    ~ImplantAnnouncements() { platform::NotificationCenter::defaultCenter().removeObserversOf(this); }
    ImplantAnnouncements(const ImplantAnnouncements&) = delete;
    ImplantAnnouncements& operator=(const ImplantAnnouncements&) = delete;
    QStringList keys;
};

TEST(ImplantSelection, EachObserverHearsEachAnnouncementOnceInTheOrderTheyBegan) {
    std::vector<Heard> heard;
    Selection::Observation a = Selection::shared().observe([&](Change c, const QString& k) { heard.push_back({"a", c, k}); });
    Selection::Observation b = Selection::shared().observe([&](Change c, const QString& k) { heard.push_back({"b", c, k}); });

    Selection::shared().select(kImplantKey);
    Selection::shared().recordsChanged();
    EXPECT_EQ(Selection::shared().key(), kImplantKey);
    const std::vector<Heard> expected{{"a", Change::Selected, kImplantKey},
                                      {"b", Change::Selected, kImplantKey},
                                      {"a", Change::RecordsChanged, kImplantKey},
                                      {"b", Change::RecordsChanged, kImplantKey}};
    EXPECT_EQ(heard, expected);
}

TEST(ImplantSelection, ObserversAddedOrStoppedDuringAnAnnouncementTakeEffectAtTheNext) {
    const int before = Selection::shared().observerCount();
    std::vector<Heard> heard;
    Selection::Observation second;
    Selection::Observation third;
    // The first observer stops the second and begins a third while the announcement runs.
    Selection::Observation first = Selection::shared().observe([&](Change c, const QString& k) {
        heard.push_back({"first", c, k});
        if (second.active()) {
            second.stop();
            third = Selection::shared().observe([&](Change c2, const QString& k2) { heard.push_back({"third", c2, k2}); });
        }
    });
    second = Selection::shared().observe([&](Change c, const QString& k) { heard.push_back({"second", c, k}); });

    Selection::shared().select(kImplantKey);
    EXPECT_EQ(heard, (std::vector<Heard>{{"first", Change::Selected, kImplantKey}}));
    heard.clear();
    Selection::shared().select(kRegionsKey);
    EXPECT_EQ(heard, (std::vector<Heard>{{"first", Change::Selected, kRegionsKey}, {"third", Change::Selected, kRegionsKey}}));

    // Observations stop when they go; a moved one observes once, from its new owner.
    EXPECT_EQ(Selection::shared().observerCount(), before + 2);
    Selection::Observation moved = std::move(first);
    EXPECT_FALSE(first.active());
    EXPECT_EQ(Selection::shared().observerCount(), before + 2);
    heard.clear();
    Selection::shared().recordsChanged();
    EXPECT_EQ(heard.size(), 2u);
    { Selection::Observation gone = std::move(moved); }
    third.stop();
    EXPECT_EQ(Selection::shared().observerCount(), before);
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
        return RecordEditor(records, nullptr, [this](const QString& key) {
            snapshotKeys << key;
            const TransverseViewDataPtr r = records.value(key);
            snapshots.push_back(r ? r->copy() : nullptr);
        });
    }
    TransverseViewDataPtr implantRecord() const { return records.value(kImplantKey); }

    TransverseViewDataDic records;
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
        {"width of a new system", false, [](RecordEditor& e) { return e.applyWidth(kImplantKey, 0.5f); },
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

TEST_F(ImplantRecordEditor, ForAllChangesOnlyImplantsWithAnAbutmentAndAnnouncesEach) {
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
    EXPECT_EQ(announced.keys, (QStringList{kImplantKey, other, kImplantKey, other}));
    for (const QString& key : {kImplantKey, other}) {
        EXPECT_EQ(records.value(key)->tcmuHeight(), 14.0) << key.toStdString();
        EXPECT_EQ(records.value(key)->tcmuDiameter(), 6.5) << key.toStdString();
    }
    for (const QString& key : {bare, kRegionsKey}) {
        EXPECT_NE(records.value(key)->tcmuHeight(), 14.0) << key.toStdString();
        EXPECT_NE(records.value(key)->tcmuDiameter(), 6.5) << key.toStdString();
    }

    // Removing from all: every implant, announced in key order; a section of regions is no implant.
    announced.keys.clear();
    EXPECT_TRUE(e.applyMultiUnitToAll(kImplantKey, true));
    EXPECT_EQ(announced.keys, (QStringList{kImplantKey, bare, other}));
    for (const QString& key : {kImplantKey, other}) EXPECT_FALSE(records.value(key)->hasMultiunit()) << key.toStdString();
    EXPECT_TRUE(records.value(kRegionsKey)->hasMultiunit());
    EXPECT_TRUE(snapshotKeys.isEmpty());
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
    RecordEditor e(records, &catalogue, [this](const QString& key) { snapshotKeys << key; });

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
    EXPECT_EQ(announced.keys, expected);
    EXPECT_FALSE(records.value(kRegionsKey)->hasMultiunit());
    EXPECT_TRUE(snapshotKeys.isEmpty());
}

TEST_F(ImplantRecordEditor, TheNumberSheetsNumberGoesToTheCurrentImplantAndTheSelectionsObservers) {
    std::vector<Heard> heard;
    Selection::Observation observing = Selection::shared().observe([&](Change c, const QString& k) { heard.push_back({"o", c, k}); });
    ImplantAnnouncements announced;
    RecordEditor e = editor();

    e.setCurrentImplantNumber(kImplantKey, QStringLiteral("21"));
    EXPECT_EQ(mx::implant::CurrentImplant::number(), QStringLiteral("21"));
    EXPECT_EQ(implantRecord()->implantNumber(), QStringLiteral("21"));
    EXPECT_EQ(announced.keys, QStringList{QString()});
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.front().change, Change::RecordsChanged);

    // A section without an implant keeps its number; the current implant's changes all the same.
    const QString before = records.value(kRegionsKey)->implantNumber();
    e.setCurrentImplantNumber(kRegionsKey, QStringLiteral("22"));
    EXPECT_EQ(mx::implant::CurrentImplant::number(), QStringLiteral("22"));
    EXPECT_EQ(records.value(kRegionsKey)->implantNumber(), before);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_TRUE(snapshotKeys.isEmpty());
}

}  // namespace
