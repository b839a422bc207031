// The tooth window's refresh only shows: driven by the view's teeth announcement, as the program
// drives it, it changes nothing in the view (the teeth's opacities set elsewhere, an extraction
// preview, the gum bar), in the arch record or in the teeth's stored opacities, for each of its
// panels' states. The opacities the window's show boxes give the teeth are right after each of the
// user's actions without a refresh putting them right, and one user action through the window's
// controls is one announcement.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include <vtkActor.h>
#include <vtkProperty.h>

#include "platform/Announcements.h"
#include "platform/NotificationCenter.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/logic/TeethAnnouncements.h"
#include "plugin/teeth/TeethArch.h"
#include "plugin/teeth/TeethDeletion.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/teeth/TeethSelection.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "tests/plugin/teeth/ToothWindowFixture.h"
#include "tests/support/plugin/PanelDriving.h"
#include "tests/support/plugin/RefreshChecks.h"

namespace toothwindowrefresh_test {

using mx::teeth::Placement;
using mx::teeth::TeethChange;

class ToothWindowRefresh : public toothwindowfx::ToothWindow {
protected:
    // The arch record, the teeth's stored opacities (both jaws, the gum) and whether the extraction
    // preview is on.
    QByteArray records() const {
        QByteArray bytes = refreshfx::recordBytes(arch());
        bytes += mx::MXTeethProcessState::shared().extractPreviewModeOn ? "preview;" : "no preview;";
        for (const char* group : {"teethMaxillary", "teethMandibular", "gum"})
            bytes += QByteArray::number(mx::view3d::Opacity::stored(QString::fromLatin1(group)), 'g', 17) + ';';
        return bytes;
    }
    refreshfx::Watched watched() {
        return {view, [this] { return records(); }, filter->undoManager()};
    }
    // The window's refresh as the program asks for it: the view's teeth announced.
    ::testing::AssertionResult refreshChangesNothing(TeethChange change) {
        return refreshfx::refreshChangesNothing(watched(), refreshfx::announcedTo(mx::MXTeethDidChangeNotification, view, platform::Announcements::Kinds(change)));
    }
    static double opacityOf(vtkActor* actor) { return actor->GetProperty()->GetOpacity(); }
    // The tab that holds `control` brought to the front, as the user does before using it.
    static void showTabOf(QWidget* control) {
        for (QWidget* page = control; page && page->parentWidget(); page = page->parentWidget())
            if (auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget()))
                if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) tabs->setCurrentWidget(page);
    }
    // The opacities the window's show boxes give the teeth (the rule its refresh once applied): both
    // jaws' stored values, every tooth's opacity.
    void expectShownAsTheBoxesSay(bool closed = false) {
        const bool teeth = c<QCheckBox>("showTeethCheckBox")->isChecked();
        const bool wedges = c<QCheckBox>("showWedgesCheckBox")->isChecked();
        const bool extractors = !closed && c<QCheckBox>("showExtractorsCheckBox")->isChecked();
        const double jaw = teeth ? 1.0 : 0.0;
        for (const char* group : {"teethMaxillary", "teethMandibular"}) EXPECT_EQ(mx::view3d::Opacity::stored(QString::fromLatin1(group)), jaw) << group;
        for (int i = 0; i < actors().toothActors.size(); ++i) {
            const QString number = actors().toothActorNumbers.value(i);
            const double expected = Placement::isExtractorShapeNumber(number)                ? (extractors ? 0.5 : 0.0)
                                    : !wedges && Placement::isWedgeShapeNumber(number) ? std::min(jaw, 0.2)
                                                                                          : jaw;
            EXPECT_EQ(opacityOf(actors().toothActors[i]), expected) << number.toStdString();
        }
    }
    // Adds a tooth through the window: "Add a Tooth", its number and shape, a picked point.
    vtkActor* addThroughTheWindow(const char* number, const char* shapeRadio, double x) {
        panelfx::click(c<QPushButton>("addToothButton"));
        QComboBox* popUp = c<QComboBox>("toothPopUp");
        popUp->setCurrentIndex(popUp->findText(QString::fromLatin1(number)));
        emit popUp->activated(popUp->currentIndex());
        QTest::mouseClick(c<QRadioButton>(shapeRadio), Qt::LeftButton);
        const int before = actors().toothActors.size();
        pick({x, 0.0, 0.0});
        delivered();
        return actors().toothActors.size() > before ? actors().toothActors.last().GetPointer() : nullptr;
    }
};

// Each of the window's states, refreshed on each kind of announcement the window shows, changes
// nothing: not the teeth's opacities the display panel set, not an extraction preview, not the arch
// with its gum bar. `state` is what the user did (its announcements delivered); `outside` what
// changed since without the window (no announcement).
TEST_F(ToothWindowRefresh, ARefreshChangesNothing) {
    struct Case {
        const char* name;
        std::function<void()> state;
        std::function<void()> outside;
    };
    const Case cases[] = {
        {"single teeth at half opacity from the display panel",
         [&] {
             addTooth(QStringLiteral("14"));
             addTooth(QStringLiteral("159"), 8);
             addTooth(QStringLiteral("168"), 16);
         },
         [&] { mx::view3d::Opacity::set(view, QStringLiteral("teethMaxillary"), 0.5); }},
        {"teeth hidden by the show boxes, then shown by the display panel",
         [&] {
             addTooth(QStringLiteral("24"));
             panelfx::click(c<QCheckBox>("showTeethCheckBox"));
             EXPECT_FALSE(c<QCheckBox>("showTeethCheckBox")->isChecked());
         },
         [&] { mx::view3d::Opacity::set(view, QStringLiteral("teethMaxillary"), 1.0); }},
        {"the extraction preview of the selected tooth, the teeth at a third from the display panel",
         [&] {
             vtkActor* tooth = addTooth(QStringLiteral("14"));
             mx::teeth::Selection(view).selectToothActor(tooth, false);
             delivered();
             panelfx::click(c<QCheckBox>("extractCheckBox"));
             panelfx::click(c<QCheckBox>("extractPreviewSwitch"));
             EXPECT_TRUE(mx::MXTeethProcessState::shared().extractPreviewModeOn);
         },
         [&] { mx::view3d::Opacity::set(view, QStringLiteral("teethMaxillary"), 1.0 / 3.0); }},
        {"an arch record of the other jaw than the window shows (a plan read)",
         [&] { buildArch(); },
         [&] { arch()->isMaxillary = false; }},
        {"an arch with its gum bar, the gum half shown",
         [&] {
             buildArch();
             c<QCheckBox>("barCheckBox")->click();
         },
         [&] { mx::view3d::Opacity::set(view, QStringLiteral("gum"), 0.5); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
        mx::teeth::Arch(view).deleteToothPath();
        // Each case starts with the arch on the jaw the window shows (a case before may have read
        // another).
        arch()->isMaxillary = true;
        open();
        k.state();
        delivered();
        endStep();
        k.outside();
        for (const TeethChange change : {TeethChange::Changed, TeethChange::ArchLaidOut}) EXPECT_TRUE(refreshChangesNothing(change));
    }
}

// The user's actions through the window's controls, at its default size, each followed by the
// delivery of what it announced: the teeth's opacities are what the show boxes say after each,
// teeth added of every kind, boxes unticked before and after, a tooth reshaped, the window closed
// (the extractors hidden) and opened again, with no refresh putting them right.
TEST_F(ToothWindowRefresh, TheTeethShowAsTheBoxesSayAfterEachAction) {
    mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
    toothwindowfx::Window& w = open();
    // A click on a box or a radio, its announcements delivered, and the teeth as the boxes say.
    const auto click = [this](const char* name) {
        panelfx::click(c<QAbstractButton>(name));
        delivered();
        expectShownAsTheBoxesSay();
    };
    ASSERT_NE(addThroughTheWindow("14", "crownRadioButton", -10), nullptr);
    expectShownAsTheBoxesSay();
    ASSERT_NE(addThroughTheWindow("15", "wedgeRadioButton", -16), nullptr);
    ASSERT_NE(addThroughTheWindow("16", "extractorRadioButton", -22), nullptr);
    expectShownAsTheBoxesSay();
    click("showWedgesCheckBox");
    ASSERT_FALSE(c<QCheckBox>("showWedgesCheckBox")->isChecked());
    click("showExtractorsCheckBox");
    // A new wedge while the wedges are hidden: hidden as they are.
    ASSERT_NE(addThroughTheWindow("24", "wedgeRadioButton", 10), nullptr);
    ASSERT_FALSE(c<QCheckBox>("showWedgesCheckBox")->isChecked());
    expectShownAsTheBoxesSay();
    click("showTeethCheckBox");
    // The selected tooth (the last one added) made a crown: shown as the teeth are.
    click("crownRadioButton");
    click("showTeethCheckBox");
    // Closed: the extractors hidden whatever their box; opened again: as the boxes say.
    click("showExtractorsCheckBox");
    w.window()->close();
    delivered();
    expectShownAsTheBoxesSay(true);
    open();
    expectShownAsTheBoxesSay();
}

// The extraction preview shows the selected tooth marked for extraction, without a refresh ending
// it: selecting that tooth again keeps it, selecting an unmarked tooth in the view ends it, and so
// does unmarking the selected tooth through the window.
TEST_F(ToothWindowRefresh, TheExtractionPreviewEndsWithoutAMarkedSelectedTooth) {
    mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
    open();
    vtkActor* marked = addTooth(QStringLiteral("14"), -10);
    vtkActor* other = addTooth(QStringLiteral("24"), 10);
    const bool& on = mx::MXTeethProcessState::shared().extractPreviewModeOn;
    const auto select = [this](vtkActor* tooth) {
        mx::teeth::Selection(view).selectToothActor(tooth, false);
        delivered();
    };
    const auto previewOfMarked = [&] {
        select(marked);
        if (!c<QCheckBox>("extractCheckBox")->isChecked()) panelfx::click(c<QCheckBox>("extractCheckBox"));
        panelfx::click(c<QCheckBox>("extractPreviewSwitch"));
        delivered();
        ASSERT_TRUE(on);
    };
    previewOfMarked();
    select(marked);
    EXPECT_TRUE(on);
    EXPECT_TRUE(c<QCheckBox>("extractPreviewSwitch")->isChecked());
    select(other);
    EXPECT_FALSE(on);
    EXPECT_FALSE(c<QCheckBox>("extractPreviewSwitch")->isChecked());
    previewOfMarked();
    panelfx::click(c<QCheckBox>("extractCheckBox"));
    delivered();
    EXPECT_FALSE(on);
    EXPECT_FALSE(c<QCheckBox>("extractPreviewSwitch")->isChecked());
}

// Each user action on the arch through the window's controls (keys on its sliders and its count,
// clicks on its buttons and radios) is one delivery of the view's teeth announcements, whatever
// the layouts and records it changed.
TEST_F(ToothWindowRefresh, OneUserActionIsOneAnnouncement) {
    buildArch();
    open();
    delivered();
    int deliveries = 0;
    platform::Announcements::observe(QString::fromLatin1(mx::MXTeethDidChangeNotification), view, this,
                                     [&](platform::Announcements::Kinds, const QVariant&) { ++deliveries; });
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const auto key = [this](const char* name, Qt::Key k) {
        return [this, name, k] {
            showTabOf(c(name));
            QTest::keyClick(c(name), k);
        };
    };
    const auto press = [this](const char* name) {
        return [this, name] {
            showTabOf(c(name));
            panelfx::click(c<QAbstractButton>(name));
        };
    };
    const Case cases[] = {
        {"shift x", key("archX", Qt::Key_Right)},
        {"tilt", key("archXTiltSlider", Qt::Key_Right)},
        {"count of teeth", key("archNumberOfTeethPopUpButton", Qt::Key_Up)},
        {"arch shape", press("archDentureRadioButton")},
        {"symmetrical offsets", press("archMakeXOffsetsSymmetricalButton")},
        {"position reset", press("resetAllPositionSlidersButton")},
        {"curve of Spee", key("archSpeeOffsetSlider", Qt::Key_Right)},
        {"shape reset", press("resetAllShape2SlidersButton")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QByteArray before = refreshfx::recordBytes(arch());
        deliveries = 0;
        k.act();
        EXPECT_EQ(deliveries, 0) << "delivered inside the action";
        delivered();
        EXPECT_NE(refreshfx::recordBytes(arch()), before) << "the action changed nothing";
        EXPECT_EQ(deliveries, 1);
        endStep();
    }
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
}

}  // namespace toothwindowrefresh_test
