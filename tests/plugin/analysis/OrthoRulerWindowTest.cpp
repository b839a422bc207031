// The orthodontic window of a planning run's 3D view: the FDI numbers in both tables, the measure
// table and its actions, the tab views kept on one jaw, the sliders writing the current
// ruler's settings, the range and first/last tooth pop-ups, the Bolton cells with their colour
// limits, the width table with its reference tooth, the warning, the undo keys, and the window's
// life with tool 107 and the 3D view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "tests/support/plugin/PanelUndoKeys.h"
#include "tests/support/plugin/PluginFixture.h"
#include "tests/support/plugin/RefreshChecks.h"
#include "host/surface/SRView.h"
#include "platform/BoxedValues.h"
#include "platform/Events.h"
#include "platform/NotificationCenter.h"
#include "platform/UndoManager.h"
#include "plugin/analysis/AnalysisTools.h"
#include "plugin/analysis/MXAnalysisViewState.h"
#include "plugin/analysis/MXOrthoRulerWindowController.h"
#include "plugin/analysis/MXRulerWindowController.h"
#include "plugin/analysis/RulerSet.h"
#include "plugin/analysis/logic/AnalysisAnnouncements.h"
#include "plugin/analysis/RulerWindows.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRControllerMXAdd.h"

namespace ortho_ruler_window_test {

using namespace mx;
using Window = MXOrthoRulerWindowController;

// Paired points along a U-shaped arch: `count` points from the patient's right to the left.
QVariantList archPoints(int count) {
    QVariantList points;
    for (int i = 0; i < count; ++i) {
        const double x = -20.0 + 40.0 * i / std::max(count - 1, 1);
        points << platform::boxed(platform::Point3D(x, 0.04 * x * x, 1.0 + 0.1 * i));
    }
    return points;
}

class OrthoRulerWindow : public pluginfx::PlanRunTest {
protected:
    void SetUp() override {
        PlanRunTest::SetUp();
        storeCurve(pluginfx::archNodes(5));
        start();
        ASSERT_TRUE(MaxillonPluginFilter::isPluginON());
        view = filter->getSRView();
        ASSERT_NE(view, nullptr);
        toolBefore = view->currentTool();
        selectTool(MXSRToolOrthodonticRuler);
        window = rulers().orthoRulerWindowController();
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->tableView2(), nullptr) << "the layout is missing";
    }

    SRViewMXRuler rulers() const { return SRViewMXRuler(view); }
    void selectTool(long tool) { SRControllerMXAdd(filter->srController()).mx_selectToolsMatrixCellWithTag(int(tool)); }
    // Points put straight into a ruler, then drawn (so each has its marker) and told as the rulers'
    // editor tells (the window shows the announcement once the main queue is drained).
    void setPoints(MXRuler* ruler, int count) {
        ruler->point3DPositionArray() = archPoints(count);
        rulers().displayMeasure();
        refreshfx::announcedTo(mx::MXAnalysisDidChangeNotification, view, platform::Announcements::Kinds(mx::analysis::AnalysisChange::OrthodonticRulers))();
        mxtest::clock().drain();
    }
    // Points picked on the current ruler, as the user does (each one moves the last measure);
    // from the patient's left when `fromTheLeft`.
    void pickPoints(int count, bool fromTheLeft = false) {
        QVariantList points = archPoints(count);
        if (fromTheLeft) std::reverse(points.begin(), points.end());
        for (const QVariant& value : points) {
            const auto p = value.value<platform::Point3D>();
            const double point[3] = {p.x, p.y, p.z};
            rulers().addMeasure3DPoint(point);
            filter->undoManager()->undoManager()->endGrouping();
            mxtest::clock().drain();
        }
    }
    // A ruler 1 whose Bolton fields are all 0 and whose width table is empty.
    MXRuler* clearedRuler1() {
        MXRuler* r1 = rulers().getRuler1();
        r1->resetBolton();
        return r1;
    }
    QLabel* label(const char* name) const {
        QLabel* l = window->label(name);
        EXPECT_NE(l, nullptr) << name;
        return l;
    }
    QStringList items(const QComboBox* popUp) const {
        QStringList list;
        for (int i = 0; i < popUp->count(); ++i) list << popUp->itemText(i);
        return list;
    }

    SRView* view = nullptr;
    Window* window = nullptr;
    long toolBefore = 0;
};

TEST_F(OrthoRulerWindow, OpensOnTool107AndClosesToThePreviousTool) {
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(mx::analysis::RulerWindows(view).isOrthoRulerWindowVisible());
    EXPECT_EQ(window->windowLevel(), 25);
    EXPECT_EQ(rulers().currentRulerIndex(), 1);
    EXPECT_EQ(window->ruler(), rulers().getRuler1());
    EXPECT_TRUE(rulers().getRuler1()->isActive);
    EXPECT_FALSE(rulers().getRuler2()->isActive);

    // Picks under tool 107 now reach ruler 1 and its table.
    const double p[3] = {1, 2, 3}, q[3] = {4, 2, 3};
    rulers().addMeasure3DPoint(p);
    rulers().addMeasure3DPoint(q);
    mxtest::clock().drain();
    EXPECT_EQ(window->numberOfRows(window->tableView2()), 1);
    EXPECT_EQ(window->cellText(window->tableView2(), 0, 0), QStringLiteral("46"));
    EXPECT_EQ(window->cellText(window->tableView2(), 0, 1), QStringLiteral("3.0 mm"));

    // The user's close: both orthodontic rulers inactive, the tool before the window back.
    mx::analysis::RulerSet(view).makeRuler2Current();
    window->window()->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(rulers().getRuler1()->isActive);
    EXPECT_FALSE(rulers().getRuler2()->isActive);
    EXPECT_EQ(MXSRViewPlanState::forView(view).mxCurrentTool, toolBefore);

    // The tool again: the same window, ruler 1 current and shown on the mandibular tabs.
    selectTool(MXSRToolOrthodonticRuler);
    EXPECT_EQ(rulers().orthoRulerWindowController(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(rulers().currentRulerIndex(), 1);
    EXPECT_TRUE(rulers().getRuler1()->isActive);
    EXPECT_EQ(window->tabView()->currentWidget(), window->tabItem("tabViewMandibular"));
    EXPECT_EQ(window->tabView2()->currentWidget(), window->tabItem("tabViewMandibular2"));
}

// The view's edits reach the window by the orthodontic rulers' announcement: the measures picked,
// and taken back by undo, show in the table once the main queue is drained; the window's refresh
// takes no undo step and announces nothing.
TEST_F(OrthoRulerWindow, ShowsTheViewsEditsOnceAnnouncedAndItsRefreshOnlyShows) {
    pickPoints(4);
    EXPECT_EQ(window->numberOfRows(window->tableView2()), 2);
    EXPECT_EQ(label("sumTextField2")->text(), Window::formatNumber(rulers().getRuler1()->totalLength()));
    filter->undoManager()->undo();
    mxtest::clock().drain();
    EXPECT_EQ(rulers().getRuler1()->pointCount(), 3);
    EXPECT_EQ(window->numberOfRows(window->tableView2()), 1);
    EXPECT_TRUE(refreshfx::refreshOnlyShows(filter->undoManager(), [&] { window->configure(); }));
}

TEST_F(OrthoRulerWindow, RulerWindowWaitsWhileTheOrthodonticWindowIsInUse) {
    // Tool 100 leaves an orthodontic ruler current while the orthodontic window shows.
    mx::analysis::RulerWindows(view).openRulerController();
    EXPECT_EQ(rulers().rulerWindowController(), nullptr);
    EXPECT_EQ(rulers().currentRulerIndex(), 1);
    // The menu's forced opening shows the ruler window on ruler 0.
    mx::analysis::RulerWindows(view).forceOpenRuler();
    mx::analysis::RulerWindows(view).openRulerController();
    ASSERT_NE(rulers().rulerWindowController(), nullptr);
    EXPECT_TRUE(rulers().rulerWindowController()->isVisible());
    EXPECT_EQ(rulers().currentRulerIndex(), 0);
    EXPECT_FALSE(mx::analysis::RulerWindows(view).isForceOpenRuler());
    // Once the orthodontic window is closed, tool 100 needs no forcing.
    rulers().rulerWindowController()->close();
    mx::analysis::RulerWindows(view).openOrthoRulerController();
    window->close();
    EXPECT_FALSE(mx::analysis::RulerWindows(view).isOrthoRulerWindowVisible());
    mx::analysis::RulerWindows(view).openRulerController();
    EXPECT_TRUE(rulers().rulerWindowController()->isVisible());
    EXPECT_EQ(rulers().currentRulerIndex(), 0);
}

TEST_F(OrthoRulerWindow, NotificationsCloseTheWindow) {
    for (const char* name : {"SRViewDidCloseNotification", "PluginOffNotification"}) {
        SCOPED_TRACE(name);
        mx::analysis::RulerWindows(view).openOrthoRulerController();
        ASSERT_TRUE(window->isVisible());
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(name), static_cast<const void*>(nullptr));
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(rulers().getRuler1()->isActive);
    }
}

TEST_F(OrthoRulerWindow, GoesWithThe3DView) {
    const QPointer<QWidget> widget = window->window();
    pluginfx::close3DWindow(filter);
    // The view released the window (and with it the widget) before it went.
    EXPECT_TRUE(widget.isNull());
}

TEST_F(OrthoRulerWindow, TabViewsStayOnOneJaw) {
    const struct {
        const char* chosen;
        int current;
        const char* first;
        const char* second;
    } steps[] = {
        {"tabViewMaxillary", 2, "tabViewMaxillary", "tabViewMaxillary2"},
        {"tabViewMandibular2", 1, "tabViewMandibular", "tabViewMandibular2"},
        {"tabViewMaxillary2", 2, "tabViewMaxillary", "tabViewMaxillary2"},
        {"tabViewMandibular", 1, "tabViewMandibular", "tabViewMandibular2"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.chosen);
        QWidget* item = window->tabItem(s.chosen);
        ASSERT_NE(item, nullptr);
        QTabWidget* tabs = QString::fromLatin1(s.chosen).endsWith(QLatin1Char('2')) ? window->tabView2() : window->tabView();
        tabs->setCurrentWidget(item);
        mxtest::clock().drain();
        EXPECT_EQ(window->tabView()->currentWidget(), window->tabItem(s.first));
        EXPECT_EQ(window->tabView2()->currentWidget(), window->tabItem(s.second));
        EXPECT_EQ(rulers().currentRulerIndex(), s.current);
        EXPECT_EQ(rulers().getRuler1()->isActive, s.current == 1);
        EXPECT_EQ(rulers().getRuler2()->isActive, s.current == 2);
        EXPECT_EQ(window->ruler(), rulers().getRuler());
    }
}

TEST_F(OrthoRulerWindow, MeasureTableOfTheCurrentRuler) {
    setPoints(rulers().getRuler1(), 6);
    setPoints(rulers().getRuler2(), 4);
    QTableWidget* table = window->tableView2();
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(window->cellText(table, 2, 0), QStringLiteral("44"));
    EXPECT_NE(window->deleteButtonAtRow(2), nullptr);
    const QString total = window->formatNumber(rulers().getRuler1()->totalLength());
    EXPECT_EQ(label("sumTextField2")->text(), total);
    EXPECT_EQ(label("sumTextField3")->text(), total);

    // The maxillary ruler: its own rows, numbered from 16.
    window->tabView()->setCurrentWidget(window->tabItem("tabViewMaxillary"));
    mxtest::clock().drain();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(window->cellText(table, 0, 0), QStringLiteral("16"));
    EXPECT_EQ(window->cellText(table, 1, 0), QStringLiteral("15"));
    EXPECT_EQ(window->cellText(table, 1, 1), MXRulerPanel::formatLength(rulers().getRuler2()->measureAtIndex(1)));

    // Choosing a row selects its measure.
    table->selectRow(0);
    mxtest::clock().drain();
    EXPECT_EQ(rulers().getRuler2()->indexOfSelectedMeasure, 0);
    EXPECT_EQ(table->selectedRanges().first().topRow(), 0);

    // A delete button deletes its tooth's two points; delete all empties the ruler.
    const QVariantList points = rulers().getRuler2()->point3DPositionArray();
    window->deleteButtonAtRow(0)->click();
    mxtest::clock().drain();
    filter->undoManager()->undoManager()->endGrouping();
    EXPECT_EQ(rulers().getRuler2()->point3DPositionArray(), points.mid(2, 2));
    EXPECT_EQ(table->rowCount(), 1);
    window->deleteButton2()->click();
    mxtest::clock().drain();
    EXPECT_EQ(rulers().getRuler2()->pointCount(), 0);
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(rulers().getRuler1()->pointCount(), 6);
}

TEST_F(OrthoRulerWindow, CheckBoxesAndLevelling) {
    MXRuler* r1 = rulers().getRuler1();
    setPoints(r1, 4);
    const MXRulerActorLists& actors = MXSRViewPlanState::forView(view).feature<MXAnalysisViewState>().rulerActors[1];
    EXPECT_EQ(actors.measurePoint3DActorArray.size(), 4);

    window->showMeasuresCheckBox()->setChecked(false);
    mxtest::clock().drain();
    EXPECT_FALSE(r1->showMeasures);
    EXPECT_EQ(actors.measurePoint3DActorArray.size(), 0);
    window->showMeasuresCheckBox()->setChecked(true);
    mxtest::clock().drain();
    EXPECT_TRUE(r1->showMeasures);
    EXPECT_EQ(actors.measurePoint3DActorArray.size(), 4);

    window->showCurveCheckBox()->setChecked(true);
    mxtest::clock().drain();
    EXPECT_TRUE(r1->isCurveEnabled);
    // The curve box follows the ruler shown.
    window->tabView()->setCurrentWidget(window->tabItem("tabViewMaxillary"));
    mxtest::clock().drain();
    EXPECT_FALSE(window->showCurveCheckBox()->isChecked());
    window->tabView()->setCurrentWidget(window->tabItem("tabViewMandibular"));
    mxtest::clock().drain();
    EXPECT_TRUE(window->showCurveCheckBox()->isChecked());

    // Levelling moves every z to the mean of itself and its neighbours.
    const double middleZ = (r1->pointAtIndex(0).z + r1->pointAtIndex(1).z + r1->pointAtIndex(2).z) / 3.0;
    window->levelButton()->click();
    mxtest::clock().drain();
    EXPECT_NEAR(r1->pointAtIndex(1).z, middleZ, 1e-9);
}

TEST_F(OrthoRulerWindow, SlidersWriteTheCurrentRulersSettings) {
    const struct {
        const char* slider;
        int position;
        double (MXRuler::*field)() const;
        double value;
        const char* textField;
        const char* text;
    } cases[] = {
        {"aligningSlider", 25, &MXRuler::aligning, 2.5, nullptr, nullptr},
        {"levelingSlider", 0, &MXRuler::leveling, 0.0, nullptr, nullptr},
        {"strippingSlider", 5, &MXRuler::stripping, 5.0, "strippingTextField", "0.5 mm"},
        {"strippingRightSlider", 3, &MXRuler::strippingRight, 3.0, "strippingRightTextField", "0.3 mm"},
        {"expansionSlider", -15, &MXRuler::expansionX, -1.5, "expansionTextField", "-1.5 mm"},
        {"expansionYSlider", 20, &MXRuler::expansionY, 2.0, "expansionYTextField", "2.0 mm"},
        {"midlineSlider", 30, &MXRuler::positionOfMidline, 0.3, nullptr, nullptr},
    };
    for (const char* jaw : {"tabViewMandibular", "tabViewMaxillary"}) {
        window->tabView()->setCurrentWidget(window->tabItem(jaw));
        mxtest::clock().drain();
        MXRuler* current = rulers().getRuler();
        MXRuler* other = current == rulers().getRuler1() ? rulers().getRuler2() : rulers().getRuler1();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(jaw) + " " + c.slider);
            QSlider* slider = window->slider(c.slider);
            ASSERT_NE(slider, nullptr);
            const double before = (other->*c.field)();
            slider->setValue(c.position);
            mxtest::clock().drain();
            EXPECT_NEAR((current->*c.field)(), c.value, 1e-12);
            EXPECT_EQ((other->*c.field)(), before);
            if (c.textField) {
                EXPECT_EQ(label(c.textField)->text(), QString::fromLatin1(c.text));
            }
        }
    }
    // The sliders show the ruler shown: back on the mandibular ruler, its own values.
    MXRuler* r1 = rulers().getRuler1();
    r1->setAligning(1.0);
    window->tabView()->setCurrentWidget(window->tabItem("tabViewMandibular"));
    mxtest::clock().drain();
    EXPECT_EQ(window->slider("aligningSlider")->value(), 10);
    EXPECT_EQ(window->slider("midlineSlider")->value(), 30);
}

// The slider in the row of "Stripping right (mm)" strips the teeth on the patient's right, the one
// of "Stripping left (mm)" those on the left. Patient space is LPS: the right side has the smaller
// x. In both jaws and whichever end the teeth were picked from, the aligned contacts on the named
// side move towards the midline and those on the other side stay where they were.
TEST_F(OrthoRulerWindow, StrippingSlidersStripTheSideTheyName) {
    // The slider beside a label of the settings grid.
    const auto sliderBeside = [this](const char* text) -> QSlider* {
        auto* grid = window->window()->findChild<QGridLayout*>(QStringLiteral("settingsGrid"));
        if (!grid) return nullptr;
        for (int row = 0; row < grid->rowCount(); ++row) {
            QLayoutItem* title = grid->itemAtPosition(row, 0);
            auto* label = title ? qobject_cast<QLabel*>(title->widget()) : nullptr;
            QLayoutItem* control = grid->itemAtPosition(row, 1);
            if (label && control && label->text() == QString::fromUtf8(text)) return qobject_cast<QSlider*>(control->widget());
        }
        return nullptr;
    };
    QSlider* right = sliderBeside("Stripping right (mm)");
    QSlider* left = sliderBeside("Stripping left (mm)");
    ASSERT_NE(right, nullptr);
    ASSERT_NE(left, nullptr);
    const struct {
        const char* jaw;
        bool pickedFromTheRight;  // 46 (16) first, else 36 (26) first
        bool rightSlider;
    } cases[] = {
        {"tabViewMandibular", true, true},   {"tabViewMandibular", true, false},  {"tabViewMandibular", false, true},
        {"tabViewMandibular", false, false}, {"tabViewMaxillary", true, true},    {"tabViewMaxillary", true, false},
        {"tabViewMaxillary", false, true},   {"tabViewMaxillary", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.jaw) + (c.pickedFromTheRight ? ", picked from the right" : ", picked from the left") +
                     (c.rightSlider ? ", right slider" : ", left slider"));
        window->tabView()->setCurrentWidget(window->tabItem(c.jaw));
        mxtest::clock().drain();
        MXRuler* ruler = rulers().getRuler();
        right->setValue(0);
        mxtest::clock().drain();
        left->setValue(0);
        mxtest::clock().drain();
        window->deleteButton2()->click();
        mxtest::clock().drain();
        pickPoints(24, !c.pickedFromTheRight);
        ASSERT_EQ(ruler->measureCount(), 12);
        const QVariantList before = ruler->alignCurvePoint3DPositionArray;
        ASSERT_EQ(before.size(), 13);
        const int64_t m = ruler->indexOfMidlineAlignPoint;
        const platform::Point3D midline = before.at(m).value<platform::Point3D>();

        (c.rightSlider ? right : left)->setValue(5);
        mxtest::clock().drain();
        EXPECT_DOUBLE_EQ(c.rightSlider ? ruler->stripping() : ruler->strippingRight(), 5.0);
        const QVariantList after = ruler->alignCurvePoint3DPositionArray;
        ASSERT_EQ(after.size(), before.size());
        int moved = 0, kept = 0;
        for (qsizetype i = 0; i < before.size(); ++i) {
            if (i == m) continue;
            const auto a = before.at(i).value<platform::Point3D>(), b = after.at(i).value<platform::Point3D>();
            const bool onTheRight = a.x < midline.x;
            const double shift = std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
            if (onTheRight == c.rightSlider) {
                // Each tooth 0.5 mm narrower: the contact moves towards the midline.
                EXPECT_GT(shift, 0.2) << "contact " << i;
                EXPECT_LT(std::abs(b.x - midline.x), std::abs(a.x - midline.x)) << "contact " << i;
                ++moved;
            } else {
                EXPECT_LT(shift, 1e-9) << "contact " << i;
                ++kept;
            }
        }
        EXPECT_EQ(moved, 6);
        EXPECT_EQ(kept, 6);
        (c.rightSlider ? right : left)->setValue(0);
        mxtest::clock().drain();
    }
}

TEST_F(OrthoRulerWindow, RangePopUpSetsRuler1sRange) {
    MXRuler* r1 = rulers().getRuler1();
    setPoints(r1, 14);
    QComboBox* range = window->rangePopUpButton();
    ASSERT_EQ(range->count(), 4);
    EXPECT_EQ(range->currentIndex(), 0);
    range->setCurrentIndex(3);
    mxtest::clock().drain();
    EXPECT_EQ(r1->orthoRange(), 3);
    QStringList shown;
    for (int row = 0; row < window->tableView2()->rowCount(); ++row) shown << window->cellText(window->tableView2(), row, 0);
    EXPECT_EQ(shown.join(QLatin1Char(' ')), QStringLiteral("43 42 41 31 32 33 -"));

    // From the maxillary tab the pop-up still sets (and shows) ruler 1's range.
    window->tabView()->setCurrentWidget(window->tabItem("tabViewMaxillary"));
    mxtest::clock().drain();
    range->setCurrentIndex(1);
    mxtest::clock().drain();
    EXPECT_EQ(r1->orthoRange(), 1);
    EXPECT_EQ(rulers().getRuler2()->orthoRange(), 0);
    r1->setOrthoRange(2);
    window->configure();
    EXPECT_EQ(range->currentIndex(), 2);
}

TEST_F(OrthoRulerWindow, FirstAndLastToothPopUps) {
    MXRuler* r1 = rulers().getRuler1();
    pickPoints(10);
    QComboBox* start = window->startPointPopUp();
    QComboBox* end = window->endPointPopUp();
    EXPECT_EQ(items(start), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(items(end), QStringList({"2", "3", "4", "5"}));
    EXPECT_EQ(end->currentText(), QStringLiteral("5"));

    // Five measures from measure 3: the last tooth can only be the fifth.
    start->setCurrentIndex(3);
    mxtest::clock().drain();
    EXPECT_EQ(r1->startMeasure, 3);
    EXPECT_EQ(r1->endMeasure, 4);
    EXPECT_EQ(start->currentIndex(), 3);
    EXPECT_EQ(items(end), QStringList({"5"}));
    EXPECT_EQ(end->currentIndex(), 0);

    // From measure 1 the last tooth item titled 3 is measure 2.
    start->setCurrentIndex(1);
    mxtest::clock().drain();
    EXPECT_EQ(items(end), QStringList({"3", "4", "5"}));
    EXPECT_EQ(end->currentText(), QStringLiteral("5"));
    end->setCurrentIndex(0);
    mxtest::clock().drain();
    EXPECT_EQ(r1->startMeasure, 1);
    EXPECT_EQ(r1->endMeasure, 2);
    EXPECT_EQ(end->currentText(), QStringLiteral("3"));

    // No measures: no first tooth to choose.
    r1->point3DPositionArray().clear();
    window->configure();
    EXPECT_EQ(start->count(), 0);
}

TEST_F(OrthoRulerWindow, BoltonCellsTurnRedBeyondTheirLimits) {
    const struct {
        const char* what;
        double MXRuler::*field;
        double value;
        const char* ratioCell;
        const char* discrepancyCell;
        bool red;
    } cases[] = {
        {"side 0.6", &MXRuler::bolton3RDiscrepancy, 0.6, "bolton3RTextView", "bolton3RDiscrepancyTextView", true},
        {"side 0.55", &MXRuler::bolton6LDiscrepancy, 0.55, "bolton6LTextView", "bolton6LDiscrepancyTextView", false},
        {"side -0.56", &MXRuler::bolton3LDiscrepancy, -0.56, "bolton3LTextView", "bolton3LDiscrepancyTextView", true},
        {"side 0.56", &MXRuler::bolton6RDiscrepancy, 0.56, "bolton6RTextView", "bolton6RDiscrepancyTextView", true},
        {"anterior 0.6", &MXRuler::bolton3Discrepancy, 0.6, "bolton3TextView", "bolton3DiscrepancyTextView", false},
        {"anterior 1.0", &MXRuler::bolton3Discrepancy, 1.0, "bolton3TextView", "bolton3DiscrepancyTextView", false},
        {"anterior 1.01", &MXRuler::bolton3Discrepancy, 1.01, "bolton3TextView", "bolton3DiscrepancyTextView", true},
        {"overall -1.01", &MXRuler::bolton6Discrepancy, -1.01, "bolton6TextView", "bolton6DiscrepancyTextView", true},
        {"12/11 1.2", &MXRuler::boltonRatio12Discrepancy, 1.2, "boltonRatio12View", "boltonRatio12DiscrepancyView", true},
        {"13/11 0.6", &MXRuler::boltonRatio13Discrepancy, 0.6, "boltonRatio13View", "boltonRatio13DiscrepancyView", false},
        {"22/21 -1.5", &MXRuler::boltonRatio22Discrepancy, -1.5, "boltonRatio22View", "boltonRatio22DiscrepancyView", true},
        {"23/21 1.0", &MXRuler::boltonRatio23Discrepancy, 1.0, "boltonRatio23View", "boltonRatio23DiscrepancyView", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MXRuler* r1 = clearedRuler1();
        r1->*c.field = c.value;
        window->configure();
        const QColor expected = c.red ? QColor(Qt::red) : QColor(Qt::black);
        EXPECT_EQ(Window::textColor(label(c.ratioCell)), expected);
        EXPECT_EQ(Window::textColor(label(c.discrepancyCell)), expected);
        // Every other cell stays black.
        EXPECT_EQ(Window::textColor(label(c.ratioCell == std::string("bolton3TextView") ? "bolton6TextView" : "bolton3TextView")),
                  QColor(Qt::black));
    }

    // Ratios in percent, discrepancies in millimetres.
    MXRuler* r1 = clearedRuler1();
    r1->bolton3 = 0.772;
    r1->bolton3Discrepancy = -0.6;
    r1->boltonRatio23 = 0.9;
    window->configure();
    EXPECT_EQ(label("bolton3TextView")->text(), QStringLiteral("77.2"));
    EXPECT_EQ(label("bolton3DiscrepancyTextView")->text(), QStringLiteral("-0.60"));
    EXPECT_EQ(label("boltonRatio23View")->text(), QStringLiteral("90.0"));
    EXPECT_EQ(label("bolton6TextView")->text(), QStringLiteral("0.0"));
}

TEST_F(OrthoRulerWindow, WidthTableWarningAndReferenceTooth) {
    MXRuler* r1 = clearedRuler1();
    window->configure();
    EXPECT_EQ(label("warningLabel")->text(), QStringLiteral("Unable to perform analysis"));
    EXPECT_EQ(window->tableView3()->rowCount(), 0);

    // Twelve rows (range 3): six mandibular and six maxillary teeth.
    r1->setOrthoRange(3);
    r1->boltonPatientWidths = {10.6, 10.5, 9.4, 9.5, 7.0, 7.0, 8.0, 8.0, 8.0, 8.0, 8.0, 8.0};
    r1->boltonStandardWidths = std::vector<double>(12, 9.0);
    r1->boltonNormalizedWidths = std::vector<double>(12, 10.0);
    r1->indexOfReferenceTooth = 0;
    window->configure();
    EXPECT_EQ(label("warningLabel")->text(), QString());
    QTableWidget* table = window->tableView3();
    ASSERT_EQ(table->rowCount(), 12);
    const struct {
        int row;
        const char* tooth;
        const char* difference;
        bool red;
    } rows[] = {{0, "43", "0.6", true}, {1, "42", "0.5", false}, {2, "41", "-0.6", true}, {3, "31", "-0.5", false},
                {6, "13", "-2.0", true}, {11, "23", "-2.0", true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(window->cellText(table, r.row, 0), QString::fromLatin1(r.tooth));
        EXPECT_EQ(window->cellText(table, r.row, 4), QString::fromLatin1(r.difference));
        EXPECT_EQ(window->cellColor(table, r.row, 4), r.red ? QColor(Qt::red) : QColor(Qt::black));
    }
    EXPECT_EQ(window->cellText(table, 0, 1), QStringLiteral("10.6"));
    EXPECT_EQ(window->cellText(table, 0, 2), QStringLiteral("9.0"));
    EXPECT_EQ(window->cellText(table, 0, 3), QStringLiteral("10.0"));

    // The first row can be the reference tooth; none selects no row.
    ASSERT_FALSE(table->selectedRanges().isEmpty());
    EXPECT_EQ(table->selectedRanges().first().topRow(), 0);
    r1->indexOfReferenceTooth = -1;
    window->configure();
    EXPECT_TRUE(table->selectedRanges().isEmpty());
    r1->indexOfReferenceTooth = 12;
    window->configure();
    EXPECT_TRUE(table->selectedRanges().isEmpty());

    // Choosing a row makes it the reference tooth of both jaws.
    table->selectRow(5);
    mxtest::clock().drain();
    EXPECT_EQ(rulers().getRuler1()->indexOfReferenceTooth, 5);
    EXPECT_EQ(rulers().getRuler2()->indexOfReferenceTooth, 5);
}

// Twelve teeth picked on each jaw fill the width table with 24 rows: at the window's own size
// (as it opened, not resized) every column of both tables, the last one included, shows its title
// and its cells whole, inside the table's visible width.
TEST_F(OrthoRulerWindow, TablesShowEveryColumnWhole) {
    pickPoints(24);
    window->tabView()->setCurrentWidget(window->tabItem("tabViewMaxillary"));
    mxtest::clock().drain();
    pickPoints(24);
    ASSERT_EQ(window->tableView3()->rowCount(), 24);
    ASSERT_EQ(window->tableView2()->rowCount(), 12);
    ASSERT_EQ(label("warningLabel")->text(), QString());
    QApplication::processEvents();
    for (QTableWidget* table : {window->tableView2(), window->tableView3()}) {
        SCOPED_TRACE(table->objectName().toStdString());
        const QHeaderView* header = table->horizontalHeader();
        const int visible = table->viewport()->width();
        for (int column = 0; column < table->columnCount(); ++column) {
            SCOPED_TRACE(column);
            EXPECT_GE(header->sectionViewportPosition(column), 0);
            EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column), visible);
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
            for (int row = 0; row < table->rowCount(); ++row) {
                if (const QTableWidgetItem* item = table->item(row, column)) {
                    EXPECT_GT(header->sectionSize(column), table->fontMetrics().horizontalAdvance(item->text())) << "row " << row;
                }
            }
        }
    }
}

TEST_F(OrthoRulerWindow, UndoKeysByExactModifierFlags) {
    panelfx::expectPanelUndoKeys([this](const platform::Event& event) { return window->keyDown(event); }, filter->undoManager());
}

}  // namespace ortho_ruler_window_test
