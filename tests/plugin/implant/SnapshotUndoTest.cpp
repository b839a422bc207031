// The planning run's snapshot undo: implant edits in the information panel undone and redone back
// to the exact plan, snapshots that share nothing with the live plan, burned drill volumes put back
// by a restore, one step per event undone in reverse order, and the guide, ruler and marker kinds.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QComboBox>
#include <QRegularExpression>
#include <QSlider>

#include <functional>

#include "tests/support/plugin/ImplantFixture.h"
#include "tests/support/plugin/PanelDriving.h"
#include "host/surface/SRController.h"
#include "platform/KeyedArchive.h"
#include "platform/UndoManager.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/analysis/RulerSet.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "plugin/view3d/MX3DPointTool.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/analysis/AnalysisUndo.h"
#include "plugin/guide/GuideUndo.h"
#include "plugin/implant/ImplantUndo.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/SRViewMXGlassBall.h"
#include "plugin/implant/MXImplantDisplay.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXRuler.h"

namespace {

using implantfx::changedVoxels;
using implantfx::toN3;
using implantfx::voxels;

// The plan's section records as archive bytes by key: equal maps are equal plans.
using PlanBytes = std::map<QString, QString>;

class SnapshotUndo : public implantfx::JawRunTest {
protected:
    void SetUp() override {
        JawRunTest::SetUp();
        static const std::shared_ptr<implantfx::JawPhantom> mandible = implantfx::makePhantom(mx::phantom::Jaw::Mandible);
        startOn(mandible);
        original = voxels(*viewer);
        gaps = gapCrests();
        ASSERT_GE(gaps.size(), 2u);
        first = place(gaps[0]);
        second = place(gaps[1]);
        mxtest::clock().drain();
        // The placements are not part of the history of these tests.
        filter->menu().resetUndoManager();
        mxtest::clock().drain();
    }

    // The plan without the regions' display state (selection mode, origin of the image they are
    // drawn on), which the views set again when a restore draws the regions.
    PlanBytes plan() const {
        PlanBytes bytes;
        const mx::TransverseViewDataDic& records = filter->implantRecords().transverseViewDataDic;
        for (auto it = records.cbegin(); it != records.cend(); ++it) {
            const QByteArray archive = platform::KeyedArchiver::archivedData(platform::recordVariant(it.value()));
            bytes[it.key()] = QString::fromUtf8(QJsonDocument(withoutDisplayState(QJsonDocument::fromJson(archive).object()).toObject()).toJson(QJsonDocument::Compact));
        }
        return bytes;
    }
    static QJsonValue withoutDisplayState(const QJsonValue& value) {
        if (value.isArray()) {
            QJsonArray array;
            for (const QJsonValue& v : value.toArray()) array.append(withoutDisplayState(v));
            return array;
        }
        if (!value.isObject()) return value;
        QJsonObject object;
        const QJsonObject source = value.toObject();
        for (auto it = source.begin(); it != source.end(); ++it)
            if (it.key() != QLatin1String("ROImode") && it.key() != QLatin1String("imageOrigin"))
                object.insert(it.key(), withoutDisplayState(it.value()));
        return object;
    }
    // The plan without the regions' colours either.
    static PlanBytes withoutColours(const PlanBytes& plan) {
        PlanBytes bytes;
        for (const auto& [key, archive] : plan) {
            QString text = archive;
            text.remove(QRegularExpression(QStringLiteral("\"color(Red|Green|Blue)\":\\{\"int32\":\"\\d+\"\\},?")));
            bytes[key] = text;
        }
        return bytes;
    }
    mx::TransverseViewDataPtr record(const QString& key) const { return filter->implantRecords().transverseViewDataDic.value(key); }
    platform::UndoManager& history() const { return *filter->undoManager()->undoManager(); }
    // The menu's Undo and Redo, as the user chooses them.
    void undo() {
        filter->menu().undo();
        mxtest::clock().drain();
    }
    void redo() {
        filter->menu().redo();
        mxtest::clock().drain();
    }

    std::vector<float> original;
    std::vector<N3Vector> gaps;
    QString first, second;
};

QVariantList points(std::initializer_list<double> xs) {
    QVariantList list;
    for (double x : xs) list << QVariant::fromValue(platform::Point3D{x, 1.0, 2.0});
    return list;
}
// The x of each point of a list.
std::vector<double> xsOf(const QVariantList& list) {
    std::vector<double> xs;
    for (const QVariant& v : list) xs.push_back(v.value<platform::Point3D>().x);
    return xs;
}

}  // namespace

// The features register their kinds from static registrars of their own files, which run when the
// plug-in library loads.
TEST(UndoKinds, EveryFeatureRegistersItsKindsWhenThePluginLoads) {
    EXPECT_EQ(mx::MXUndoManager::kinds(), (QStringList{"3D point tool", "guide", "implant", "radiographic markers", "ruler measure deleted",
                                                       "ruler point added", "tooth", "tooth arch", "tooth extraction"}));
}

// The one alternation of every kind: a restore first registers what it replaces, so undo and redo
// alternate; a kind whose snapshot answers none registers nothing, but the call is recorded.
TEST(UndoKinds, RestoresAlternateAndASnapshotOfNothingRegistersNothing) {
    const QString name = QStringLiteral("test counter");
    int value = 1;
    bool available = true;
    mx::UndoKind kind;
    kind.snapshot = [&](const std::any&) -> std::optional<std::any> {
        if (!available) return std::nullopt;
        return std::any(value);
    };
    kind.restore = [&](const std::any& snapshot, const std::any& context) { value = std::any_cast<int>(snapshot) * std::any_cast<int>(context); };
    kind.actionName = [](const std::any&) { return QStringLiteral("Counter Change"); };
    mx::MXUndoManager::registerKind(name, kind);
    mx::MXUndoManager manager;
    manager.registerUndo(name, {QStringLiteral("counter"), QStringLiteral("a")}, 1);
    value = 2;
    manager.undoManager()->endGrouping();
    EXPECT_EQ(manager.undoManager()->undoActionName(), QStringLiteral("Counter Change"));
    manager.undo();
    EXPECT_EQ(value, 1);
    manager.redo();
    EXPECT_EQ(value, 2);
    manager.undo();
    EXPECT_EQ(value, 1);
    available = false;
    manager.redo();
    EXPECT_EQ(value, 1) << "a restore that cannot snapshot what it replaces does nothing";
    const int steps = manager.undoManager()->undoCount();
    manager.registerUndo(name, {QStringLiteral("counter"), QStringLiteral("b")}, 1);
    manager.undoManager()->endGrouping();
    EXPECT_EQ(manager.undoManager()->undoCount(), steps);
    EXPECT_EQ(manager.registrations(), (std::vector<mx::MXUndoRegistration>{{"counter", "a"}, {"counter", "b"}}));
    mx::UndoKind withoutRestore = kind;
    withoutRestore.restore = nullptr;
    mx::MXUndoManager::registerKind(name, withoutRestore);
    EXPECT_EQ(mx::MXUndoManager::kind(name), nullptr) << "a kind without a restore is removed";
    mx::MXUndoManager::registerKind(name, {});
}

TEST_F(SnapshotUndo, TwoPanelEditsAreUndoneBackToTheOriginalPlanAndRedone) {
    filter->implantPanel().showImplantInformationPanel();
    mx::MXImplantInfoWindowController* panel = filter->implantPanel().implantInfoWindowController();
    ASSERT_NE(panel, nullptr);
    mxtest::clock().drain();
    const QString selected = panel->selectedFtspKey();
    const PlanBytes before = plan();

    panelfx::type(panel->control<QLineEdit>(QStringLiteral("mdAngleTextField")), QStringLiteral("-7"));
    mxtest::clock().drain();
    const PlanBytes afterFirst = plan();
    ASSERT_NE(afterFirst, before);
    ASSERT_TRUE(panelfx::chooseIndex(panel->control<QComboBox>(QStringLiteral("lengthCombo")), 0));
    mxtest::clock().drain();
    const PlanBytes afterSecond = plan();
    ASSERT_NE(afterSecond, afterFirst);
    EXPECT_EQ(history().undoCount(), 2);
    EXPECT_EQ(history().undoActionName(), QStringLiteral("Implant Change"));

    undo();
    EXPECT_EQ(plan(), afterFirst);
    undo();
    EXPECT_EQ(plan(), before);
    EXPECT_EQ(panel->selectedFtspKey(), selected);
    EXPECT_FALSE(history().canUndo());
    undo();  // nothing left: the item is off, nothing changes
    EXPECT_EQ(plan(), before);

    redo();
    EXPECT_EQ(plan(), afterFirst);
    redo();
    EXPECT_EQ(plan(), afterSecond);
    EXPECT_EQ(panel->selectedFtspKey(), selected);
    EXPECT_FALSE(history().canRedo());
}

// Every edit of the information panel that takes a snapshot, made through its controls one after
// the other: one undo step each, "Undo Implant Change" in the Edit menu; Undo gives back the plan
// before the edit exactly, with the implant shown then, and Redo the edited plan. (A redo draws the
// regions it restores, which gives each axis region its implant's colour: parallelising leaves the
// other implants' new axes undrawn, in the colour of a new region.)
TEST_F(SnapshotUndo, EachPanelEditIsOneStepThatUndoAndRedoGiveBackExactly) {
    filter->implantPanel().showImplantInformationPanel();
    mx::MXImplantInfoWindowController* panel = filter->implantPanel().implantInfoWindowController();
    ASSERT_NE(panel, nullptr);
    mxtest::clock().drain();
    const auto c = [panel](const char* name) {
        auto* widget = panel->control<QWidget>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    };
    const auto popUp = [&](const char* name) { return qobject_cast<QComboBox*>(c(name)); };
    const auto button = [&](const char* name) { return qobject_cast<QAbstractButton*>(c(name)); };
    const auto slider = [&](const char* name) { return qobject_cast<QSlider*>(c(name)); };
    // Another entry than the one shown.
    const auto chooseAnother = [](QComboBox* box) {
        ASSERT_GE(box->count(), 2);
        ASSERT_TRUE(panelfx::chooseIndex(box, box->currentIndex() == 0 ? 1 : 0));
    };
    const mx::MXCatalogueDyn& catalogue = *filter->catalogue();
    const qint64 company = catalogue.companyIdForImplantId(record(panel->selectedFtspKey())->implantId());
    struct Case {
        const char* name;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"number", [&] { ASSERT_TRUE(panelfx::choose(popUp("numberCombo"), QStringLiteral("46"))); }},
        {"maker",
         [&] {
             QComboBox* companies = popUp("companyCombo");
             ASSERT_TRUE(panelfx::chooseIndex(companies, companies->findData(QVariant::fromValue<qlonglong>(company == 0 ? 1 : 0))));
         }},
        {"system", [&] { chooseAnother(popUp("systemCombo")); }},
        {"width", [&] { chooseAnother(popUp("widthCombo")); }},
        {"length", [&] { chooseAnother(popUp("lengthCombo")); }},
        {"automatic width", [&] { button("autoWidthCheckBox")->click(); }},
        {"BL slider", [&] { panelfx::drag(slider("blSlider"), -150, 5); }},
        {"MD slider", [&] { panelfx::drag(slider("mdSlider"), 200, 6); }},
        {"BL typed", [&] { panelfx::type(qobject_cast<QLineEdit*>(c("blAngleTextField")), QStringLiteral("12")); }},
        {"parallelise", [&] { button("parallelizeButton")->click(); }},
        {"jog along the arch", [&] { panelfx::drag(slider("mdPositionSlider"), 40, 4); }},
        {"not in the guide", [&] { button("discardCheckBox")->click(); }},
        {"abutment", [&] { button("muCheckbox")->click(); }},
        {"abutment angle", [&] { button("muRadio3")->click(); }},
        {"deletion",
         [&] {
             mxtest::expectAlert().message(QStringLiteral("Delete Implant")).press(QStringLiteral("Yes"));
             button("deleteButton")->click();
         }},
    };
    QAction* undoItem = filter->menu().menuItem(QStringLiteral("_undoMenuItem"));
    QAction* redoItem = filter->menu().menuItem(QStringLiteral("_redoMenuItem"));
    ASSERT_TRUE(undoItem && redoItem);
    for (const Case& e : cases) {
        SCOPED_TRACE(e.name);
        const PlanBytes before = plan();
        const QString shown = panel->selectedFtspKey();
        const int steps = history().undoCount();
        e.edit();
        mxtest::clock().drain();
        const PlanBytes after = plan();
        ASSERT_NE(after, before);
        EXPECT_EQ(history().undoCount(), steps + 1);
        EXPECT_EQ(undoItem->text(), QStringLiteral("Undo Implant Change"));

        undo();
        EXPECT_EQ(plan(), before);
        EXPECT_EQ(panel->selectedFtspKey(), shown);
        EXPECT_EQ(redoItem->text(), QStringLiteral("Redo Implant Change"));
        redo();
        EXPECT_EQ(withoutColours(plan()), withoutColours(after));
        EXPECT_EQ(history().undoCount(), steps + 1);
    }
}

TEST_F(SnapshotUndo, ASnapshotSharesNoRegionOrSleeveWithTheLivePlan) {
    const PlanBytes before = plan();
    filter->implantRecords().selectedFtspKey = first;
    mx::implant::Undo::registerAtKey(filter->undoManager(), first);
    mxtest::clock().drain();
    // Edits of the live records after the snapshot: regions, sleeve, axis and numbers.
    mx::TransverseViewDataPtr live = record(first);
    ASSERT_TRUE(live && live->parentROI() && live->drillSleeve());
    live->parentROI()->setName(QStringLiteral("edited"));
    live->parentROI()->setComments(QStringLiteral("edited"));
    live->drillSleeve()->setThickness(live->drillSleeve()->thickness() + 1.5);
    live->parentROIRelativePoints()[0].x += 2.0;
    live->setImplantWidth(live->implantWidth() + 0.1f);
    record(second)->drillSleeve()->setInnerRadius(7.0);
    ASSERT_NE(plan(), before);

    undo();
    EXPECT_EQ(plan(), before);
    // The restored records are not the ones edited.
    EXPECT_NE(record(first), live);
}

// An implant's axis region keeps the image it was drawn on, after a restore of the two implants and
// while the section moves on (each move replaces the image of the view): the 3D axis the hub reads
// from it is the one the record's own points give.
TEST_F(SnapshotUndo, EveryAxisKeepsItsImageThroughRestoresAndSectionMoves) {
    mx::implant::Undo::registerAtKey(filter->undoManager(), first);
    mxtest::clock().drain();
    record(first)->setImplantNumber(QStringLiteral("36"));
    undo();
    for (const N3Vector& gap : {gaps[1], gaps[0], gaps[1]}) {
        moveSectionThrough(gap);
        mxtest::clock().drain();
        for (const QString& key : {first, second}) {
            SCOPED_TRACE(key.toStdString());
            const mx::TransverseViewDataPtr r = record(key);
            ASSERT_TRUE(r && r->parentROI());
            const std::shared_ptr<DCMPix> image = r->parentROI()->sharedPix();
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->pwidth(), view->curDCM()->pwidth());
            double p0[3], p1[3], q0[3], q1[3];
            ASSERT_TRUE(mx::MXImplantServices::shared()->computeP0(*filter, p0, p1, key));
            ASSERT_TRUE(mx::MXImplantDisplay(*filter).computeP0(q0, q1, key));
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(p0[i], q0[i], 1e-3);
                EXPECT_NEAR(p1[i], q1[i], 1e-3);
            }
        }
    }
}

TEST_F(SnapshotUndo, ARestoreNeverLeavesABurnedDrillVolumeBehind) {
    moveSectionThrough(gaps[1]);
    ASSERT_EQ(filter->implantRecords().ftspKey, second);
    mx::implant::Undo::registerAtKey(filter->undoManager(), second);
    mxtest::clock().drain();
    implantfx::contextMenuAt(view, imagePoint(gaps[1]), QStringLiteral("Drill Volume"));
    ASSERT_TRUE(filter->cprRecords().burnedVolumes.contains(second));
    ASSERT_GT(changedVoxels(original, voxels(*viewer)), 1000u);

    undo();
    EXPECT_TRUE(filter->cprRecords().burnedVolumes.isEmpty());
    EXPECT_EQ(changedVoxels(original, voxels(*viewer)), 0u);
    for (const mx::TransverseViewDataPtr& r : filter->implantRecords().transverseViewDataDic) EXPECT_EQ(r->ROIVolume(), nullptr);
}

TEST_F(SnapshotUndo, TwoRegistrationsOfOneEventAreUndoneByOneCommandLaterFirst) {
    const QString number = record(first)->implantNumber();
    mx::implant::Undo::registerAtKey(filter->undoManager(), first);
    record(first)->setImplantNumber(QStringLiteral("36"));
    mx::implant::Undo::registerAtKey(filter->undoManager(), first);
    record(first)->setImplantNumber(QStringLiteral("37"));
    mxtest::clock().drain();
    EXPECT_EQ(history().undoCount(), 1);

    // Later first: the first snapshot is restored last and wins.
    undo();
    EXPECT_EQ(record(first)->implantNumber(), number);
    EXPECT_FALSE(history().canUndo());
    redo();
    EXPECT_EQ(record(first)->implantNumber(), QStringLiteral("37"));
}

TEST_F(SnapshotUndo, GuideRulerAndMarkerKindsRestoreWhatTheySaved) {
    ASSERT_NE(filter->srController(), nullptr);
    SRView* view3D = filter->srController()->view();
    ASSERT_NE(view3D, nullptr);

    // An implant change made while no guide existed leaves a later guide untouched.
    mx::SRViewMXDrillGuide(view3D).setDrillGuide(nullptr);
    mx::implant::Undo::registerAtKey(filter->undoManager(), first);
    mxtest::clock().drain();
    auto guide = std::make_shared<mx::MXDrillGuide>();
    guide->setType(mx::MXDrillGuideTypeToothSupported);
    guide->setThickness(2.5f);
    mx::SRViewMXDrillGuide(view3D).setDrillGuide(guide);
    undo();
    EXPECT_EQ(mx::SRViewMXDrillGuide(view3D).getDrillGuide(), guide);
    // An implant change made while a guide existed puts that guide back as it was then (a copy),
    // over a guide changed or dropped since.
    mx::implant::Undo::registerAtKey(filter->undoManager(), first);
    mxtest::clock().drain();
    guide->setThickness(3.5f);
    mx::SRViewMXDrillGuide(view3D).setDrillGuide(nullptr);
    undo();
    ASSERT_NE(mx::SRViewMXDrillGuide(view3D).getDrillGuide(), nullptr);
    EXPECT_NE(mx::SRViewMXDrillGuide(view3D).getDrillGuide(), guide);
    EXPECT_FLOAT_EQ(mx::SRViewMXDrillGuide(view3D).getDrillGuide()->thickness(), 2.5f);
    guide->setThickness(2.5f);
    mx::SRViewMXDrillGuide(view3D).setDrillGuide(guide);

    // The guide kind: the settings as they were, in a guide of their own.
    mx::guide::Undo::registerDrillGuideChange(filter->undoManager());
    mxtest::clock().drain();
    EXPECT_EQ(history().undoActionName(), QStringLiteral("Drill Guide Change"));
    guide->setThickness(4.0f);
    undo();
    std::shared_ptr<mx::MXDrillGuide> restored = mx::SRViewMXDrillGuide(view3D).getDrillGuide();
    ASSERT_TRUE(restored);
    EXPECT_FLOAT_EQ(restored->thickness(), 2.5f);
    EXPECT_NE(restored, guide);
    redo();
    EXPECT_FLOAT_EQ(mx::SRViewMXDrillGuide(view3D).getDrillGuide()->thickness(), 4.0f);

    // A point added to ruler 2, undone after ruler 0 became current: only ruler 2 goes back.
    mx::SRViewMXRuler rulers(view3D);
    mx::analysis::RulerSet(view3D).setCurrentIndex(2);
    rulers.getRuler2()->point3DPositionArray() = points({1.0});
    mx::analysis::Undo::registerAddRulerPoint(filter->undoManager(), 2);
    rulers.getRuler2()->point3DPositionArray() = points({1.0, 2.0});
    mxtest::clock().drain();
    EXPECT_EQ(history().undoActionName(), QStringLiteral("3D Measure Point Change"));
    mx::analysis::RulerSet(view3D).setCurrentIndex(0);
    rulers.getRuler0()->point3DPositionArray() = points({9.0});
    undo();
    EXPECT_EQ(xsOf(rulers.getRuler2()->point3DPositionArray()), std::vector<double>({1.0}));
    EXPECT_EQ(xsOf(rulers.getRuler0()->point3DPositionArray()), std::vector<double>({9.0}));
    redo();
    EXPECT_EQ(xsOf(rulers.getRuler2()->point3DPositionArray()), std::vector<double>({1.0, 2.0}));

    // The radiographic markers: the list as it was, and back.
    mx::SRViewMXGlassBall markers(view3D);
    markers.restoreGlassBall3DPositionArrayWithArray(points({3.0}));
    mx::guide::Undo::registerMarkersChange(filter->undoManager());
    markers.glassBallPoint3DPositionArray() = points({3.0, 4.0});
    mxtest::clock().drain();
    EXPECT_EQ(history().undoActionName(), QStringLiteral("Radiographic Marker Change"));
    undo();
    EXPECT_EQ(xsOf(markers.glassBallPoint3DPositionArray()), std::vector<double>({3.0}));
    redo();
    EXPECT_EQ(xsOf(markers.glassBallPoint3DPositionArray()), std::vector<double>({3.0, 4.0}));

    // A point tool: each picked point and the removal of all are one step each.
    mx::MX3DPointTool tool(view3D);
    tool.start();
    const double a[3] = {5.0, 0.0, 0.0}, b[3] = {6.0, 0.0, 0.0};
    tool.add3DPoint(a);
    mxtest::clock().drain();
    tool.add3DPoint(b);
    mxtest::clock().drain();
    EXPECT_EQ(history().undoActionName(), QStringLiteral("3D Point Change"));
    tool.deleteAllPoints();
    mxtest::clock().drain();
    EXPECT_TRUE(tool.point3DPositionArray().isEmpty());
    undo();
    EXPECT_EQ(xsOf(tool.point3DPositionArray()), std::vector<double>({5.0, 6.0}));
    undo();
    EXPECT_EQ(xsOf(tool.point3DPositionArray()), std::vector<double>({5.0}));
    redo();
    EXPECT_EQ(xsOf(tool.point3DPositionArray()), std::vector<double>({5.0, 6.0}));
    // Undone steps of a tool that is gone must not reach it: the history is reset first.
    filter->menu().resetUndoManager();
}
