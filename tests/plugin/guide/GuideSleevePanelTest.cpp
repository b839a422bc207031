// The sleeve tab of the guide window in a planning run with three implants: the pop-up's order and
// titles, the selected sleeve, enabling and looks by sleeve kind, steppers and presets going through
// the window's end-of-editing dispatcher, and the fit popover opened from the tab.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <memory>
#include <vector>

#include "tests/support/plugin/PanelDriving.h"
#include "tests/support/plugin/PluginFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/plugin/PreviewRequests.h"
#include "platform/Announcements.h"
#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/GuideSleevePanel.h"
#include "plugin/guide/MXFitFactorPopoverViewController.h"
#include "plugin/guide/logic/GuideChanges.h"
#include "plugin/guide/logic/SettingsEdits.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXGuideServices.h"

namespace guide_sleeve_panel_test {

using mx::MXDrillSleeve;
using mx::MXDrillSleevePtr;
using mx::guide::SleeveField;
using mx::guide::SleevePanel;
using mx::guide::SleevePanelRules;

const QStringList kKeys = {QStringLiteral("0.250000"), QStringLiteral("0.500000"), QStringLiteral("0.750000")};

// The guide previews the panel asks for, counted (and the fit factor of the watched sleeve at
// each of them).
struct CountingPreviews {
    void preview() {
        ++previews;
        if (watched) factors.push_back(watched->fitFactor());
    }
    int previews = 0;
    MXDrillSleevePtr watched;
    std::vector<float> factors;
};

class GuideSleevePanel : public pluginfx::PlanRunTest {
protected:
    void SetUp() override {
        PlanRunTest::SetUp();
        storeCurve(pluginfx::archNodes(5));
        start();
        ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
        view = filter->getSRView();
        ASSERT_NE(view, nullptr);
        real = mx::MXGuideServices::shared();
        ASSERT_NE(real, nullptr);
        guide = real->getDrillGuide(view);
        if (!guide) guide = mx::SRViewMXDrillGuide(view).createDrillGuide();
        ASSERT_TRUE(guide);
        counting = std::make_unique<CountingPreviews>();

        const qint64 ids[] = {16, 1, 2};
        const char* numbers[] = {"16", "", "24"};
        for (int i = 0; i < 3; ++i) {
            mx::TransverseViewDataPtr record = implantRecord(0.25f * float(i + 1), ids[i]);
            record->setImplantNumber(QString::fromLatin1(numbers[i]));
            record->drillSleeve()->setImplantLength(12.0);  // as the 3D view does when it draws the implant
            records.push_back(record);
            filter->implantRecords().transverseViewDataDic.insert(kKeys[i], record);
        }

        SleevePanel::Host host;
        host.edited = [this](QLineEdit* field, double value) { dispatch(field, value); };
        host.allowsBuiltDrillGuideDeletion = [this] { ++questions; return allowDeletion; };
        host.configure = [this] { ++configures; refresh(); };
        host.registerUndoDrillGuideChange = [this] {
            ++undoSteps;
            indexAtUndo = guide->indexOfSelectedDrillSleeve;
        };
        host.preview = [this] { counting->preview(); };
        page = std::make_unique<QWidget>();
        panel = std::make_unique<SleevePanel>(view, page.get(), host);
        // As the window does: the guide's announcements for this view show the guide again.
        mx::guide::GuideChanges::observe(view, this, [this](mx::guide::GuideChanges::Kinds) {
            ++announcements;
            refresh();
        });
    }
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserversOf(this);
        panel.reset();
        page.reset();
        QApplication::processEvents();
        PlanRunTest::TearDown();
    }

    // The window's refresh as far as the sleeve tab goes: the stored index as it is read (clamped to
    // the implants), shown.
    void refresh() { panel->configure(kKeys, mx::guide::SleevePanelRules::selectedIndex(guide->indexOfSelectedDrillSleeve, int(kKeys.size()))); }
    // The window's edit of the sleeve fields: the value handed over into the selected sleeve, then
    // a refresh. Records what reached it (the value at full precision).
    void dispatch(QLineEdit* field, double value) {
        dispatched.push_back({field->objectName(), QString::number(value, 'g', 17)});
        const std::optional<SleeveField> which = panel->fieldOf(field);
        if (which) SleevePanelRules::apply(panel->selectedDrillSleeve(), *which, value);
        refresh();
    }
    // The same with the value the field's text reads.
    void dispatch(QLineEdit* field) { dispatch(field, field->text().toDouble()); }
    void select(int index) {
        guide->indexOfSelectedDrillSleeve = index;
        refresh();
    }

    template <class W = QWidget>
    W* control(const char* name) const {
        W* w = page->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString text(const char* name) const { return control<QLineEdit>(name)->text(); }
    double value(const char* name) const { return text(name).toDouble(); }
    bool enabled(const char* name) const { return control(name)->isEnabled(); }
    // The read-only look is the implant-length caption's colours; the editable look a plain field's.
    bool readOnlyLook(const char* name) const {
        const QPalette caption = control<QLabel>("implantLengthLabel")->palette();
        const QPalette field = control<QLineEdit>(name)->palette();
        return field.color(QPalette::Text) == caption.color(QPalette::WindowText) &&
               field.color(QPalette::Base) == caption.color(QPalette::Window);
    }
    bool editableLook(const char* name) const {
        const QPalette plain = QLineEdit().palette();
        const QPalette field = control<QLineEdit>(name)->palette();
        return field.color(QPalette::Text) == plain.color(QPalette::Text) &&
               field.color(QPalette::Base) == plain.color(QPalette::Base);
    }
    bool systemCaption(const char* name) const {
        return control<QLabel>(name)->palette().color(QPalette::WindowText) ==
               QLabel().palette().color(QPalette::WindowText);
    }
    bool readOnlyCaption(const char* name) const {
        return control<QLabel>(name)->palette().color(QPalette::WindowText) ==
               control<QLabel>("implantLengthLabel")->palette().color(QPalette::WindowText);
    }
    static mx::MXFitFactorPopoverViewController* openPopover() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* p = dynamic_cast<mx::MXFitFactorPopoverViewController*>(w);
            if (p && p->isVisible()) return p;
        }
        return nullptr;
    }
    static int popoverCount() {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<mx::MXFitFactorPopoverViewController*>(w)) ++n;
        return n;
    }
    void closePopover() {
        if (auto* p = openPopover()) p->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    SRView* view = nullptr;
    mx::MXGuideServices* real = nullptr;
    std::unique_ptr<CountingPreviews> counting;
    std::shared_ptr<mx::MXDrillGuide> guide;
    std::vector<mx::TransverseViewDataPtr> records;
    std::unique_ptr<QWidget> page;
    std::unique_ptr<SleevePanel> panel;
    std::vector<std::pair<QString, QString>> dispatched;
    int configures = 0, undoSteps = 0, questions = 0, indexAtUndo = -1, announcements = 0;
    bool allowDeletion = true;
};

TEST_F(GuideSleevePanel, PopUpListsTheImplantsInKeyOrderAndAStoredIndexBeyondThemSelectsTheLast) {
    guide->indexOfSelectedDrillSleeve = 5;
    refresh();
    auto* popUp = control<QComboBox>("drillSleevePopUp");
    ASSERT_EQ(popUp->count(), 3);
    mx::MXCatalogueDyn* catalogue = filter->catalogue();
    EXPECT_EQ(popUp->itemText(0), QStringLiteral("#1: %1 (16)").arg(catalogue->stringForImplantId(16)));
    EXPECT_EQ(popUp->itemText(1), QStringLiteral("#2: %1 (--)").arg(catalogue->stringForImplantId(1)));
    EXPECT_EQ(popUp->itemText(2), QStringLiteral("#3: %1 (24)").arg(catalogue->stringForImplantId(2)));
    EXPECT_TRUE(popUp->isEnabled());
    EXPECT_EQ(popUp->currentIndex(), 2);
    EXPECT_EQ(panel->selectedDrillSleeve(), records[2]->drillSleeve().get());
    // The refresh shows the last one and leaves the stored index as it is.
    EXPECT_EQ(guide->indexOfSelectedDrillSleeve, 5);

    // The fields show that sleeve.
    const MXDrillSleeve& s = *records[2]->drillSleeve();
    EXPECT_NEAR(value("outerDiameterTextField"), 2.0 * s.outerRadius(), 1e-5);
    EXPECT_DOUBLE_EQ(value("innerDiameterTextField"), 2.0 * s.innerRadius());
    EXPECT_DOUBLE_EQ(value("implantLengthTextField"), 12.0);
    EXPECT_DOUBLE_EQ(value("drillLengthTextField"), 17.0);
    EXPECT_DOUBLE_EQ(value("lengthTextField"), 4.0);  // 17 - 12 - 1
    EXPECT_DOUBLE_EQ(value("distanceFromCollarTextField"), 1.0);
    EXPECT_DOUBLE_EQ(value("drillSleeveThicknessTextField"), 3.0);
    EXPECT_DOUBLE_EQ(control<QDoubleSpinBox>("drillLengthStepper")->value(), 17.0);
    EXPECT_DOUBLE_EQ(control<QDoubleSpinBox>("drillSleeveThicknessStepper")->value(), 3.0);
    EXPECT_EQ(control<QLabel>("minInnerDiameter")->text(), QStringLiteral("1.5"));
    EXPECT_EQ(control<QLabel>("maxInnerDiameter")->text(), QStringLiteral("8"));
    EXPECT_EQ(control<QLabel>("minDrillLength")->text(), QStringLiteral("17"));
    EXPECT_EQ(control<QLabel>("maxDrillLength")->text(), QStringLiteral("30"));
    EXPECT_EQ(control<QLabel>("minDrillSleeveThickness")->text(), QStringLiteral("2"));
    EXPECT_EQ(control<QLabel>("maxDrillSleeveThickness")->text(), QStringLiteral("4"));
    // The outer diameter and the implant length are shown, not typed.
    EXPECT_TRUE(control<QLineEdit>("outerDiameterTextField")->isReadOnly());
    EXPECT_TRUE(control<QLineEdit>("implantLengthTextField")->isReadOnly());
}

// A listed section whose record is gone (removed meanwhile): its item has no implant label and the
// null implant number, and choosing it selects no sleeve; the other items keep theirs.
TEST_F(GuideSleevePanel, AListedSectionWithoutItsRecordHasNoLabelAndNoSleeve) {
    const QStringList keys = kKeys + QStringList{QStringLiteral("0.900000")};
    panel->configure(keys, 3);
    auto* popUp = control<QComboBox>("drillSleevePopUp");
    ASSERT_EQ(popUp->count(), 4);
    EXPECT_EQ(popUp->itemText(3), QStringLiteral("#4:  (--)"));
    EXPECT_EQ(popUp->itemText(0), QStringLiteral("#1: %1 (16)").arg(filter->catalogue()->stringForImplantId(16)));
    EXPECT_EQ(panel->selectedDrillSleeve(), nullptr);
    panel->configure(keys, 0);
    EXPECT_EQ(panel->selectedDrillSleeve(), records[0]->drillSleeve().get());
}

// The panel shows the index it is given and leaves the guide's alone, whichever side of it the
// stored one lies (the window's refresh writes no record either).
TEST_F(GuideSleevePanel, TheRefreshShowsTheGivenSleeveAndWritesNothing) {
    const struct {
        int stored;
        int shown;
    } cases[] = {{5, 2}, {2, 1}, {0, 1}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " shown as " << c.shown);
        guide->indexOfSelectedDrillSleeve = c.stored;
        panel->configure(kKeys, c.shown);
        EXPECT_EQ(control<QComboBox>("drillSleevePopUp")->currentIndex(), c.shown);
        EXPECT_EQ(panel->selectedDrillSleeve(), records[size_t(c.shown)]->drillSleeve().get());
        EXPECT_EQ(guide->indexOfSelectedDrillSleeve, c.stored);
    }
    EXPECT_EQ(undoSteps, 0);
}

TEST_F(GuideSleevePanel, ChoosingAnImplantRegistersTheGuideUndoThenSelectsAndIsShownOnceAnnounced) {
    select(2);
    emit control<QComboBox>("drillSleevePopUp")->activated(0);
    EXPECT_EQ(undoSteps, 1);
    EXPECT_EQ(indexAtUndo, 2);  // the snapshot holds the selection before the change
    EXPECT_EQ(guide->indexOfSelectedDrillSleeve, 0);
    // The panel does not refresh the window itself: the guide's announcement does.
    EXPECT_EQ(configures, 0);
    EXPECT_TRUE(platform::Dispatch::runMainQueueUntil([this] { return announcements > 0; }, mxtest::kGuardMs));
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(panel->selectedDrillSleeve(), records[0]->drillSleeve().get());
    EXPECT_TRUE(dispatched.empty());
    EXPECT_EQ(counting->previews, 0);
}

TEST_F(GuideSleevePanel, EachRowShowsItsCaptionFieldAndStepperSideBySideAtTheDefaultSize) {
    select(1);
    page->show();
    QApplication::processEvents();
    struct Row {
        const char *caption, *field, *stepper;
    };
    const Row rows[] = {{"implantLengthLabel", "implantLengthTextField", nullptr},
                        {"drillLengthLabel", "drillLengthTextField", "drillLengthStepper"},
                        {"distanceFromImplantLabel", "distanceFromCollarTextField", "distanceFromCollarStepper"},
                        {"drillSleeveLengthLabel", "lengthTextField", "drillSleeveLengthStepper"},
                        {"innerSleeveDiameterLabel", "innerDiameterTextField", "innerDiameterStepper"},
                        {"drillSleeveThicknessLabel", "drillSleeveThicknessTextField", "drillSleeveThicknessStepper"},
                        {"outerDiameterLabel", "outerDiameterTextField", nullptr}};
    const auto placed = [this](const char* name) {
        const QWidget* w = control(name);
        return QRect(w->mapTo(page.get(), QPoint(0, 0)), w->size());
    };
    const int fieldsLeft = placed(rows[0].field).left();
    int steppersShown = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        const QRect caption = placed(row.caption), field = placed(row.field);
        EXPECT_TRUE(control(row.field)->isVisible());
        // The fields stand in one column, right of every caption, each beside its own caption.
        EXPECT_EQ(field.left(), fieldsLeft);
        EXPECT_GT(field.left(), caption.right());
        EXPECT_TRUE(field.top() <= caption.center().y() && caption.center().y() <= field.bottom());
        // A stepper shows where its field can be edited (the sleeve kind decides).
        if (row.stepper && control(row.stepper)->isVisible()) {
            const QRect stepper = placed(row.stepper);
            EXPECT_GT(stepper.left(), field.right());
            EXPECT_FALSE(stepper.intersects(field));
            ++steppersShown;
        }
    }
    EXPECT_GE(steppersShown, 3);
}

TEST_F(GuideSleevePanel, EnablingAndLooksFollowTheSleeveKind) {
    struct Row {
        const char* kind;
        bool screw, pin;
        bool drill, inner;  // drill length, distance and drill presets; inner diameter and sleeve presets
    } rows[] = {{"standard", false, false, true, true}, {"bone screw", true, false, false, false},
                {"anchor pin", false, true, false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        MXDrillSleeve& s = *records[1]->drillSleeve();
        s.setIsBoneScrewSleeve(row.screw);
        s.setIsAnchorPinSleeve(row.pin);
        select(1);
        for (const char* name : {"drillLengthTextField", "drillLengthStepper", "distanceFromCollarTextField",
                                 "distanceFromCollarStepper", "smallDrillButton", "mediumDrillButton", "longDrillButton"})
            EXPECT_EQ(enabled(name), row.drill) << name;
        for (const char* name : {"innerDiameterTextField", "innerDiameterStepper", "narrowDrillButton", "wideDrillButton"})
            EXPECT_EQ(enabled(name), row.inner) << name;
        EXPECT_TRUE(enabled("drillSleeveThicknessTextField"));
        EXPECT_TRUE(enabled("drillSleeveThicknessStepper"));
        EXPECT_TRUE(systemCaption("drillSleeveThicknessLabel"));
        const bool setLength = row.screw || row.pin;
        EXPECT_EQ(!control("drillSleeveLengthStepper")->isHidden(), setLength);
        EXPECT_EQ(editableLook("lengthTextField"), setLength);
        EXPECT_EQ(readOnlyLook("lengthTextField"), !setLength);
        EXPECT_TRUE(editableLook("drillLengthTextField"));
        EXPECT_EQ(systemCaption("drillLengthLabel"), !setLength);
        EXPECT_EQ(systemCaption("distanceFromImplantLabel"), !setLength);
        EXPECT_EQ(systemCaption("drillSleeveLengthLabel"), setLength);
        EXPECT_EQ(readOnlyCaption("drillSleeveLengthLabel"), !setLength);
        EXPECT_EQ(systemCaption("innerSleeveDiameterLabel"), !row.screw);
        EXPECT_EQ(value("distanceFromCollarTextField"), setLength ? 0.0 : 1.0);
    }
}

TEST_F(GuideSleevePanel, AStandardSleeveDerivesItsLengthAndAScrewsLengthIsCapped) {
    select(0);
    auto* drill = control<QLineEdit>("drillLengthTextField");
    drill->setText(QStringLiteral("20"));
    dispatch(drill);
    EXPECT_DOUBLE_EQ(value("lengthTextField"), 7.0);
    drill->setText(QStringLiteral("21"));
    dispatch(drill);
    EXPECT_DOUBLE_EQ(value("lengthTextField"), 8.0);

    // A bone screw: the length stepper writes the length, capped at 0.75 x implant length (9).
    records[0]->drillSleeve()->setIsBoneScrewSleeve(true);
    select(0);
    auto* stepper = control<QDoubleSpinBox>("drillSleeveLengthStepper");
    const struct {
        double length, shown;
    } lengths[] = {{8.5, 8.5}, {9.0, 9.0}, {9.5, 9.0}, {20.0, 9.0}};
    for (const auto& row : lengths) {
        SCOPED_TRACE(row.length);
        dispatched.clear();
        stepper->setValue(row.length);
        ASSERT_EQ(dispatched.size(), 1u);
        EXPECT_EQ(dispatched[0].first, QStringLiteral("lengthTextField"));
        EXPECT_DOUBLE_EQ(dispatched[0].second.toDouble(), row.length);
        EXPECT_DOUBLE_EQ(value("lengthTextField"), row.shown);
        EXPECT_DOUBLE_EQ(records[0]->drillSleeve()->length(), row.shown);
    }
}

TEST_F(GuideSleevePanel, TheDrillLengthStepperSnapsHalfMillimetresToWholeOnes) {
    const struct {
        double drillLength;
        bool up;
        double expected;
    } rows[] = {{17.5, true, 18.0}, {17.5, false, 17.0}, {17.0, true, 18.0}, {18.0, false, 17.0}, {22.5, true, 23.0}};
    auto* stepper = control<QDoubleSpinBox>("drillLengthStepper");
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.drillLength << (row.up ? " up" : " down"));
        records[0]->drillSleeve()->setDrillLength(row.drillLength);
        select(0);
        ASSERT_DOUBLE_EQ(value("drillLengthTextField"), row.drillLength);
        dispatched.clear();
        if (row.up) stepper->stepUp(); else stepper->stepDown();
        ASSERT_EQ(dispatched.size(), 1u);
        EXPECT_EQ(dispatched[0].first, QStringLiteral("drillLengthTextField"));
        EXPECT_DOUBLE_EQ(dispatched[0].second.toDouble(), row.expected);
        EXPECT_DOUBLE_EQ(records[0]->drillSleeve()->drillLength(), row.expected);
    }
}

TEST_F(GuideSleevePanel, StepperAndPresetButtonsPutTheirValueIntoTheirField) {
    select(0);
    const struct {
        const char* stepper;
        const char* field;
        double value;
    } steppers[] = {{"innerDiameterStepper", "innerDiameterTextField", 3.5},
                    {"distanceFromCollarStepper", "distanceFromCollarTextField", 2.0},
                    {"drillSleeveThicknessStepper", "drillSleeveThicknessTextField", 2.5}};
    for (const auto& row : steppers) {
        SCOPED_TRACE(row.stepper);
        dispatched.clear();
        control<QDoubleSpinBox>(row.stepper)->setValue(row.value);
        ASSERT_EQ(dispatched.size(), 1u);
        EXPECT_EQ(dispatched[0].first, QString::fromLatin1(row.field));
        EXPECT_DOUBLE_EQ(dispatched[0].second.toDouble(), row.value);
    }
    EXPECT_DOUBLE_EQ(records[0]->drillSleeve()->innerRadius(), 1.75);
    EXPECT_DOUBLE_EQ(records[0]->drillSleeve()->thickness(), 2.5);

    const struct {
        const char* button;
        const char* field;
        double value;
    } presets[] = {{"smallDrillButton", "drillLengthTextField", 19}, {"mediumDrillButton", "drillLengthTextField", 22},
                   {"longDrillButton", "drillLengthTextField", 25}, {"narrowDrillButton", "innerDiameterTextField", 5.0},
                   {"wideDrillButton", "innerDiameterTextField", 5.4}};
    for (const auto& row : presets) {
        SCOPED_TRACE(row.button);
        dispatched.clear();
        control<QPushButton>(row.button)->click();
        ASSERT_EQ(dispatched.size(), 1u);
        EXPECT_EQ(dispatched[0].first, QString::fromLatin1(row.field));
        EXPECT_DOUBLE_EQ(dispatched[0].second.toDouble(), row.value);
    }

    // The small drill on a 15 mm implant: the sleeve's lower limit, implant length + 5.
    records[1]->setImplantLength(1.5f);
    records[1]->drillSleeve()->setImplantLength(15.0);
    select(1);
    control<QPushButton>("smallDrillButton")->click();
    EXPECT_DOUBLE_EQ(records[1]->drillSleeve()->drillLength(), 20.0);
    EXPECT_DOUBLE_EQ(value("drillLengthTextField"), 20.0);
}

// What the user types into the tab's fields reaches the window's dispatcher only within the field's
// range: the bounds the tab shows (an implant of 12 mm: drill length 17 to 30, distance 1 to the
// drill length less 16, inner diameter 1.5 to 8, wall 2 to 4), and for a bone-screw or anchor-pin
// sleeve's length 0 to its cap, 9. Anything else is refused with one alert naming the field and its
// range; the sleeve keeps its value, which the refresh shows again.
TEST_F(GuideSleevePanel, TypedValuesReachTheDispatcherOnlyWithinTheirRange) {
    const struct {
        const char* field;
        const char* caption;
        double minimum, maximum;
        bool pin;  // on an anchor-pin sleeve (the length is typed there)
    } rows[] = {
        {"drillLengthTextField", "Drill length (mm)", 17.0, 30.0, false},
        {"distanceFromCollarTextField", "Distance from implant (mm)", 1.0, 14.0, false},  // with the drill length at 30
        {"innerDiameterTextField", "Inner diameter (mm)", 1.5, 8.0, false},
        {"drillSleeveThicknessTextField", "Wall thickness (mm)", 2.0, 4.0, false},
        {"lengthTextField", "Sleeve length (mm)", 0.0, 9.0, true},
        {"drillSleeveThicknessTextField", "Wall thickness (mm)", 2.0, 4.0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.field) + (row.pin ? " (anchor pin)" : ""));
        records[0]->drillSleeve()->setIsAnchorPinSleeve(row.pin);
        select(0);
        auto* field = control<QLineEdit>(row.field);
        for (const double limit : {row.minimum, row.maximum}) {
            dispatched.clear();
            panelfx::type(field, QString::number(limit));
            ASSERT_EQ(dispatched.size(), 1u) << limit;
            EXPECT_DOUBLE_EQ(value(row.field), limit);
        }
        const QString shown = text(row.field);
        const QString message = QStringLiteral("%1 takes a number from %2 to %3.")
                                    .arg(QString::fromLatin1(row.caption), QString::number(row.minimum), QString::number(row.maximum));
        for (const QString& typed : {QString::number(row.minimum - 0.01), QString::number(row.maximum + 0.01), QStringLiteral("nan"),
                                     QStringLiteral("inf"), QStringLiteral("-inf"), QStringLiteral("1e400"), QString(), QStringLiteral("abc")}) {
            SCOPED_TRACE(typed.toStdString());
            mxtest::expectAlert().message(QStringLiteral("Invalid Value")).informative(message);
            dispatched.clear();
            const int refreshes = configures;
            panelfx::type(field, typed);
            EXPECT_TRUE(dispatched.empty());
            EXPECT_EQ(configures, refreshes + 1);
            EXPECT_EQ(text(row.field), shown);
        }
    }
    EXPECT_EQ(undoSteps, 0);
}

// The length of a standard sleeve follows from its drill length: it is shown, not typed, and ending
// an edit there reaches nothing and asks nothing.
TEST_F(GuideSleevePanel, AStandardSleevesLengthIsShownNotTyped) {
    select(0);
    auto* length = control<QLineEdit>("lengthTextField");
    EXPECT_TRUE(length->isReadOnly());
    dispatched.clear();
    panelfx::type(length, QStringLiteral("nan"));
    EXPECT_TRUE(dispatched.empty());
    EXPECT_DOUBLE_EQ(records[0]->drillSleeve()->length(), 4.0);
    records[0]->drillSleeve()->setIsBoneScrewSleeve(true);
    select(0);
    EXPECT_FALSE(length->isReadOnly());
}

TEST_F(GuideSleevePanel, FieldsOfTheDispatcher) {
    select(0);
    const struct {
        const char* name;
        std::optional<SleeveField> field;
    } rows[] = {{"drillSleeveThicknessTextField", SleeveField::Thickness},
                {"innerDiameterTextField", SleeveField::InnerDiameter},
                {"lengthTextField", SleeveField::Length},
                {"distanceFromCollarTextField", SleeveField::DistanceFromCollar},
                {"drillLengthTextField", SleeveField::DrillLength},
                {"outerDiameterTextField", std::nullopt},
                {"implantLengthTextField", std::nullopt}};
    for (const auto& row : rows) EXPECT_EQ(panel->fieldOf(control(row.name)), row.field) << row.name;
    EXPECT_EQ(panel->fieldOf(nullptr), std::nullopt);
    QLineEdit other;
    EXPECT_EQ(panel->fieldOf(&other), std::nullopt);
}

// An index outside the list (just past the last, or below the first) selects no sleeve: the panel
// is switched off as without implant; the last index still selects the last sleeve.
TEST_F(GuideSleevePanel, AnIndexOutsideTheListSwitchesThePanelOff) {
    const struct {
        int index;
        bool on;
    } cases[] = {{int(kKeys.size()) - 1, true}, {int(kKeys.size()), false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        select(0);
        panel->configure(kKeys, c.index);
        EXPECT_EQ(panel->selectedDrillSleeve(), c.on ? records[size_t(c.index)]->drillSleeve().get() : nullptr);
        EXPECT_EQ(control<QComboBox>("drillSleevePopUp")->count(), c.on ? int(kKeys.size()) : 0);
        EXPECT_EQ(enabled("drillLengthTextField"), c.on);
    }
}

TEST_F(GuideSleevePanel, WithoutImplantThePanelIsEmptiedAndSwitchedOffUntilAnImplantComes) {
    // A new panel starts switched off, before the window's first refresh.
    EXPECT_EQ(panel->selectedDrillSleeve(), nullptr);
    EXPECT_FALSE(enabled("drillSleevePopUp"));
    EXPECT_FALSE(enabled("drillLengthTextField"));
    EXPECT_TRUE(control("drillSleeveLengthStepper")->isHidden());
    select(0);
    panel->configure({}, -1);
    EXPECT_EQ(panel->selectedDrillSleeve(), nullptr);
    auto* popUp = control<QComboBox>("drillSleevePopUp");
    EXPECT_EQ(popUp->count(), 0);
    EXPECT_FALSE(popUp->isEnabled());
    for (const char* name : {"drillLengthTextField", "drillLengthStepper", "distanceFromCollarTextField",
                             "distanceFromCollarStepper", "innerDiameterTextField", "innerDiameterStepper",
                             "drillSleeveThicknessTextField", "drillSleeveThicknessStepper", "smallDrillButton",
                             "mediumDrillButton", "longDrillButton", "narrowDrillButton", "wideDrillButton"})
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_TRUE(control("drillSleeveLengthStepper")->isHidden());
    for (const char* name : {"drillLengthLabel", "distanceFromImplantLabel", "innerSleeveDiameterLabel",
                             "drillSleeveThicknessLabel", "drillSleeveLengthLabel"})
        EXPECT_TRUE(readOnlyCaption(name)) << name;
    EXPECT_TRUE(readOnlyLook("drillLengthTextField"));
    for (const char* name : {"implantLengthTextField", "drillLengthTextField", "distanceFromCollarTextField",
                             "lengthTextField", "innerDiameterTextField", "drillSleeveThicknessTextField",
                             "outerDiameterTextField"})
        EXPECT_EQ(text(name), QStringLiteral("0")) << name;
    for (const char* name : {"drillLengthStepper", "distanceFromCollarStepper", "drillSleeveThicknessStepper"})
        EXPECT_EQ(control<QDoubleSpinBox>(name)->value(), 0.0) << name;

    // The fit button does nothing without an implant.
    control<QPushButton>("calibrateButton")->click();
    EXPECT_EQ(openPopover(), nullptr);

    select(0);
    EXPECT_TRUE(editableLook("drillLengthTextField"));
    EXPECT_TRUE(enabled("drillLengthTextField"));
    EXPECT_TRUE(systemCaption("drillLengthLabel"));
    EXPECT_EQ(panel->selectedDrillSleeve(), records[0]->drillSleeve().get());
}

// ---- Fit popover -------------------------------------------------------------------------------

TEST_F(GuideSleevePanel, FitButtonAsksAboutTheBuiltGuideThenOpensThePopoverForTheSelectedSleeve) {
    select(1);
    allowDeletion = false;
    control<QPushButton>("calibrateButton")->click();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(configures, 1);
    EXPECT_EQ(openPopover(), nullptr);

    allowDeletion = true;
    MXDrillSleeve& second = *records[1]->drillSleeve();
    second.setFitFactor(1.05f);
    second.setInnerRadius(1.5);
    control<QPushButton>("calibrateButton")->click();
    mx::MXFitFactorPopoverViewController* popover = openPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_NEAR(popover->sliderValue(), 5.0, 1e-4);
    EXPECT_NEAR(popover->fitTextField()->text().toDouble(), 5.0, 1e-4);
    EXPECT_NEAR(popover->innerDiameterTextField()->text().toDouble(), 3.15, 1e-4);
    EXPECT_EQ(popover->fitFactor(), 1.05f);

    // A second click keeps the one popover.
    control<QPushButton>("calibrateButton")->click();
    EXPECT_EQ(popoverCount(), 1);

    // Closed, it is released; the next opening edits the sleeve selected then.
    closePopover();
    EXPECT_EQ(popoverCount(), 0);
    select(2);
    records[2]->drillSleeve()->setFitFactor(1.1f);
    control<QPushButton>("calibrateButton")->click();
    popover = openPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->fitFactor(), 1.1f);
    popover->fitSlider()->setValue(80);
    EXPECT_EQ(records[2]->drillSleeve()->fitFactor(), 1.08f);
    EXPECT_EQ(second.fitFactor(), 1.05f);
    closePopover();
}

TEST_F(GuideSleevePanel, DraggingTheFitSliderChangesTheFactorAtEveryStepAndPreviewsOnceOnRelease) {
    const MXDrillSleevePtr sleeve = records[0]->drillSleeve();
    sleeve->setFitFactor(1.05f);
    sleeve->setInnerRadius(1.5);
    counting->watched = sleeve;
    select(0);
    control<QPushButton>("calibrateButton")->click();
    mx::MXFitFactorPopoverViewController* popover = openPopover();
    ASSERT_NE(popover, nullptr);
    QSlider* slider = popover->fitSlider();
    counting->previews = 0;
    counting->factors.clear();
    slider->setSliderDown(true);
    for (int percent : {6, 7, 8}) {
        slider->setValue(percent * mx::MXFitFactorPopoverViewController::kSliderStepsPerPercent);
        EXPECT_EQ(sleeve->fitFactor(), 1.0f + float(percent) / 100.0f) << percent;
        EXPECT_NEAR(popover->fitTextField()->text().toDouble(), percent, 1e-4);
        EXPECT_NEAR(popover->innerDiameterTextField()->text().toDouble(), 3.0 * (1.0 + percent / 100.0), 0.006);
    }
    EXPECT_EQ(counting->previews, 0);
    slider->setSliderDown(false);  // the release
    EXPECT_EQ(counting->previews, 1);
    ASSERT_EQ(counting->factors.size(), 1u);
    EXPECT_EQ(counting->factors[0], 1.08f);  // the preview draws the new bore
    EXPECT_EQ(mxtest::store().floatForKey(MXDrillSleeve::kInnerFitFactorKey), 1.08f);

    // A click on the track (or a key) moves the slider in one message: one preview, with the new
    // factor.
    slider->setValue(90);
    EXPECT_EQ(sleeve->fitFactor(), 1.09f);
    EXPECT_EQ(counting->previews, 2);
    ASSERT_EQ(counting->factors.size(), 2u);
    EXPECT_EQ(counting->factors[1], 1.09f);
    closePopover();
}

TEST_F(GuideSleevePanel, ApplyToAllGivesEveryImplantsSleeveTheFactorThenPreviewsOnce) {
    records[1]->setDiscardFromDrillguide(true);  // left out of the guide, edited all the same
    for (const auto& record : records) record->drillSleeve()->setFitFactor(1.02f);
    select(0);
    control<QPushButton>("calibrateButton")->click();
    mx::MXFitFactorPopoverViewController* popover = openPopover();
    ASSERT_NE(popover, nullptr);
    QSlider* slider = popover->fitSlider();
    counting->previews = 0;
    slider->setSliderDown(true);
    slider->setValue(70);
    slider->setSliderDown(false);
    ASSERT_EQ(counting->previews, 1);
    EXPECT_EQ(records[1]->drillSleeve()->fitFactor(), 1.02f);

    popover->applyToAllButton()->click();
    EXPECT_EQ(counting->previews, 2);
    for (const auto& record : records) EXPECT_EQ(record->drillSleeve()->fitFactor(), 1.07f);
    closePopover();
}

// The fit the preferences apply goes through the guide's service: every section's sleeve takes it,
// one without implant and one left out of the guide too, then the guide previews once.
TEST_F(GuideSleevePanel, TheServicesFitReachesEverySectionsSleeveThenPreviewsOnce) {
    guide->setType(mx::MXDrillGuideTypeToothSupported);  // a guide with a preview to announce
    records[1]->setDiscardFromDrillguide(true);
    auto empty = std::make_shared<mx::TransverseViewData>(nullptr, 0.9f);
    ASSERT_TRUE(empty->drillSleeve());
    ASSERT_FALSE(empty->containsImplant());
    filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.900000"), empty);
    for (const mx::TransverseViewDataPtr& record : filter->implantRecords().transverseViewDataDic) record->drillSleeve()->setFitFactor(1.02f);
    platform::Announcements::deliverPending();
    guidefx::PreviewRequests previews;
    real->setFitFactorOfEverySleeve(view, 1.075f);
    ASSERT_EQ(filter->implantRecords().transverseViewDataDic.size(), 4);
    for (const mx::TransverseViewDataPtr& record : filter->implantRecords().transverseViewDataDic) EXPECT_FLOAT_EQ(record->drillSleeve()->fitFactor(), 1.075f);
    EXPECT_EQ(previews.count(), 1);
}

// The fit given to every sleeve (the preferences' Apply) on a built guide asks first: No keeps the
// built guide and every sleeve's fit; Yes gives the fit and the guide becomes its preview.
TEST_F(GuideSleevePanel, TheServicesFitOnABuiltGuideAsksFirst) {
    guide->setType(mx::MXDrillGuideTypeToothSupported);
    for (const mx::TransverseViewDataPtr& record : filter->implantRecords().transverseViewDataDic) record->drillSleeve()->setFitFactor(1.02f);
    guide->renderMode = mx::MXDrillGuideRenderModeBuilt;
    mxtest::expectAlert().message(QStringLiteral("Built Drill Guide found")).press(QStringLiteral("No"));
    real->setFitFactorOfEverySleeve(view, 1.075f);
    EXPECT_EQ(guide->renderMode, mx::MXDrillGuideRenderModeBuilt);
    for (const mx::TransverseViewDataPtr& record : filter->implantRecords().transverseViewDataDic) EXPECT_FLOAT_EQ(record->drillSleeve()->fitFactor(), 1.02f);
    mxtest::expectAlert().message(QStringLiteral("Built Drill Guide found")).press(QStringLiteral("Yes"));
    real->setFitFactorOfEverySleeve(view, 1.075f);
    EXPECT_EQ(guide->renderMode, mx::MXDrillGuideRenderModePreview);
    for (const mx::TransverseViewDataPtr& record : filter->implantRecords().transverseViewDataDic) EXPECT_FLOAT_EQ(record->drillSleeve()->fitFactor(), 1.075f);
}

}  // namespace guide_sleeve_panel_test
