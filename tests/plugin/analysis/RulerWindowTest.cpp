// The ruler window of a planning run's 3D view: its rows per mode, the "#0.0 mm" lengths and total,
// the row buttons, delete all, the mode radios, the selection and the undo keys by their exact
// modifier flags.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <vtkProperty.h>

#include "tests/support/plugin/AnnouncementCount.h"
#include "tests/support/plugin/PanelUndoKeys.h"
#include "tests/support/plugin/PluginFixture.h"
#include "tests/support/plugin/RefreshChecks.h"
#include "host/surface/SRView.h"
#include "platform/BoxedValues.h"
#include "platform/Events.h"
#include "plugin/analysis/MXAnalysisViewState.h"
#include "plugin/analysis/MXRulerWindowController.h"
#include "plugin/analysis/logic/AnalysisAnnouncements.h"
#include "plugin/analysis/RulerWindows.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "platform/UndoManager.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/services/MXPluginHub.h"

namespace ruler_window_test {

using namespace mx;

TEST(RulerWindowFormat, LengthsHaveOneDecimal) {
    const struct {
        double length;
        const char* text;
    } cases[] = {{0.0, "0.0 mm"},    {0.04, "0.0 mm"},    {0.05, "0.1 mm"},   {0.96, "1.0 mm"},   {5.0, "5.0 mm"},
                 {12.345, "12.3 mm"}, {12.35, "12.4 mm"}, {123.46, "123.5 mm"}, {1234.5, "1234.5 mm"}, {-0.01, "0.0 mm"},
                 {0.25, "0.2 mm"},    {0.75, "0.8 mm"},    {2.45, "2.5 mm"},   {1234567.0, "1234567.0 mm"}};
    // The single-precision value is the one formatted: 12.35 is 12.3500004 and 2.45 is 2.4500000477
    // as floats; exact halves (0.25, 0.75) go to the even tenth.
    for (const auto& c : cases) EXPECT_EQ(MXRulerWindowController::formatLength(c.length), QString::fromLatin1(c.text)) << c.length;
}

class RulerWindow : public pluginfx::PlanRunTest {
protected:
    void SetUp() override {
        PlanRunTest::SetUp();
        storeCurve(pluginfx::archNodes(5));
        start();
        ASSERT_TRUE(MaxillonPluginFilter::isPluginON());
        view = filter->getSRView();
        ASSERT_NE(view, nullptr);
        mx::analysis::RulerWindows(view).openRulerController();
        window = SRViewMXRuler(view).rulerWindowController();
        ASSERT_NE(window, nullptr);
        ruler = SRViewMXRuler(view).getRuler0();
    }
    // Points on the x axis with gaps 1.26, 2.5, 5.
    void addPoints(int count) {
        const double xs[] = {0, 1.26, 3.76, 8.76};
        for (int i = 0; i < count; ++i) {
            const double p[3] = {xs[i], 0, 0};
            SRViewMXRuler(view).addMeasure3DPoint(p);
            filter->undoManager()->undoManager()->endGrouping();
        }
        // The window shows the view's drawing once its announcement is delivered.
        mxtest::clock().drain();
    }

    SRView* view = nullptr;
    MXRulerWindowController* window = nullptr;
    MXRuler* ruler = nullptr;
};

TEST_F(RulerWindow, RowsLengthsAndTotalByMode) {
    addPoints(3);
    ASSERT_NE(window->continuousRadio(), nullptr);
    ASSERT_NE(window->discontinuousRadio(), nullptr);
    EXPECT_TRUE(window->discontinuousRadio()->isChecked());
    EXPECT_EQ(window->tableView1()->rowCount(), 1);
    EXPECT_EQ(window->cellText(0, 0), QStringLiteral("1"));
    EXPECT_EQ(window->cellText(0, 1), QStringLiteral("1.3 mm"));
    EXPECT_EQ(window->sumTextField1()->text(), QStringLiteral("1.3 mm"));
    EXPECT_NE(window->deleteButtonAtRow(0), nullptr);

    // Continuous: two rows at once, renumbered, selection cleared.
    window->continuousRadio()->setChecked(true);
    mxtest::clock().drain();
    EXPECT_EQ(ruler->mode, MXRuler::Continuous);
    EXPECT_EQ(ruler->indexOfSelectedMeasure, -1);
    EXPECT_EQ(window->tableView1()->rowCount(), 2);
    EXPECT_EQ(window->cellText(1, 0), QStringLiteral("2"));
    EXPECT_EQ(window->cellText(1, 1), QStringLiteral("2.5 mm"));
    EXPECT_EQ(window->sumTextField1()->text(), QStringLiteral("3.8 mm"));
    EXPECT_TRUE(window->tableView1()->selectedRanges().isEmpty());

    window->discontinuousRadio()->setChecked(true);
    mxtest::clock().drain();
    EXPECT_EQ(ruler->mode, MXRuler::Paired);
    EXPECT_EQ(window->tableView1()->rowCount(), 1);
}

TEST_F(RulerWindow, SelectionDeleteButtonsAndDeleteAll) {
    addPoints(4);
    // The newest measure is selected in the table.
    ASSERT_EQ(window->tableView1()->rowCount(), 2);
    ASSERT_FALSE(window->tableView1()->selectedRanges().isEmpty());
    EXPECT_EQ(window->tableView1()->selectedRanges().first().topRow(), 1);
    // Choosing a row selects its measure.
    window->tableView1()->selectRow(0);
    mxtest::clock().drain();
    EXPECT_EQ(ruler->indexOfSelectedMeasure, 0);

    // A row's delete button deletes that measure.
    const QVariantList points = ruler->point3DPositionArray();
    window->deleteButtonAtRow(0)->click();
    mxtest::clock().drain();
    filter->undoManager()->undoManager()->endGrouping();
    EXPECT_EQ(ruler->point3DPositionArray(), points.mid(2, 2));
    EXPECT_EQ(window->tableView1()->rowCount(), 1);
    EXPECT_EQ(window->cellText(0, 1), QStringLiteral("5.0 mm"));

    window->deleteButton1()->click();
    mxtest::clock().drain();
    filter->undoManager()->undoManager()->endGrouping();
    EXPECT_EQ(ruler->pointCount(), 0);
    EXPECT_EQ(window->tableView1()->rowCount(), 0);
    EXPECT_EQ(window->sumTextField1()->text(), QStringLiteral("0.0 mm"));
    filter->undoManager()->undo();
    EXPECT_EQ(ruler->pointCount(), 2);
}

// The view's edits reach the window by the general ruler's announcement: a measure added, and taken
// back by undo, shows in the table once the main queue is drained; the window's refresh takes no
// undo step and announces nothing.
TEST_F(RulerWindow, ShowsTheViewsEditsOnceAnnouncedAndItsRefreshOnlyShows) {
    addPoints(2);
    EXPECT_EQ(window->tableView1()->rowCount(), 1);
    EXPECT_EQ(window->sumTextField1()->text(), QStringLiteral("1.3 mm"));
    filter->undoManager()->undo();
    mxtest::clock().drain();
    EXPECT_EQ(ruler->pointCount(), 1);
    EXPECT_EQ(window->tableView1()->rowCount(), 0);
    EXPECT_EQ(window->sumTextField1()->text(), QStringLiteral("0.0 mm"));
    EXPECT_TRUE(refreshfx::refreshOnlyShows(filter->undoManager(), [&] { window->configure(); }));
}

// One user action through the window's controls (a row clicked, the mode's radio clicked) is one
// announcement of the general ruler; the ruler takes the edit, the view draws it (the chosen
// measure's line magenta and thicker, the others cyan) and the window shows it. The refresh the
// announcement brings changes nothing in the view or the ruler.
TEST_F(RulerWindow, OneActionIsOneAnnouncementTheViewFollowsAndTheRefreshChangesNothing) {
    addPoints(4);
    window->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
    QTableWidget* table = window->tableView1();
    ASSERT_EQ(table->rowCount(), 2);
    const auto lineColour = [this](int measure) {
        const MXActorArray& lines = MXSRViewPlanState::forView(view).feature<MXAnalysisViewState>().rulerActors[0].rulerLineActors;
        double rgb[3] = {-1, -1, -1};
        if (measure < lines.size()) lines.at(measure)->GetProperty()->GetColor(rgb);
        return std::vector<double>(rgb, rgb + 3);
    };
    const std::vector<double> magenta{1, 0, 1}, cyan{0, 1, 1};
    const QPoint row0 = table->visualItemRect(table->item(0, 0)).center();
    EXPECT_EQ(announcefx::announcementsDuring(MXAnalysisDidChangeNotification, view,
                                              [&] { QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row0); }),
              1);
    EXPECT_EQ(ruler->indexOfSelectedMeasure, 0);
    EXPECT_EQ(lineColour(0), magenta);
    EXPECT_EQ(lineColour(1), cyan);
    ASSERT_FALSE(table->selectedRanges().isEmpty());
    EXPECT_EQ(table->selectedRanges().first().topRow(), 0);

    // The continuous radio: one announcement, a row per gap (three) shown, nothing selected.
    ASSERT_TRUE(window->discontinuousRadio()->isChecked());
    EXPECT_EQ(announcefx::announcementsDuring(MXAnalysisDidChangeNotification, view,
                                              [&] { QTest::mouseClick(window->continuousRadio(), Qt::LeftButton); }),
              1);
    EXPECT_EQ(ruler->mode, MXRuler::Continuous);
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_EQ(ruler->indexOfSelectedMeasure, -1);
    EXPECT_EQ(lineColour(0), cyan);
    EXPECT_EQ(lineColour(2), cyan);

    const auto rulerBytes = [this] {
        QString text = QStringLiteral("%1 %2 %3 %4").arg(ruler->mode).arg(ruler->indexOfSelectedMeasure).arg(ruler->showMeasures).arg(ruler->isActive);
        for (qsizetype i = 0; i < ruler->pointCount(); ++i) {
            const N3Vector p = ruler->pointAtIndex(i);
            text += QStringLiteral(" %1,%2,%3").arg(p.x).arg(p.y).arg(p.z);
        }
        return text.toUtf8();
    };
    EXPECT_TRUE(refreshfx::refreshChangesNothing({view, rulerBytes, filter->undoManager()},
                                                 refreshfx::announcedTo(MXAnalysisDidChangeNotification, view,
                                                                        platform::Announcements::Kinds(analysis::AnalysisChange::GeneralRuler))));
}

TEST_F(RulerWindow, UndoKeysByExactModifierFlags) {
    panelfx::expectPanelUndoKeys([this](const platform::Event& event) { return window->keyDown(event); }, filter->undoManager());
}

TEST_F(RulerWindow, ClosingDeactivatesAndReopeningKeepsTheWindow) {
    EXPECT_TRUE(ruler->isActive);
    window->window()->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(ruler->isActive);
    mx::analysis::RulerWindows(view).openRulerController();
    EXPECT_EQ(SRViewMXRuler(view).rulerWindowController(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(ruler->isActive);
}

}  // namespace ruler_window_test
