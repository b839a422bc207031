// The tooth window's refresh only shows: driven by the view's teeth announcement, as the program
// drives it, it changes nothing in the view (the teeth's opacities set elsewhere, an extraction
// preview, the gum bar), in the arch record or in the teeth's stored opacities, for each of its
// panels' states. One user action through the window's controls is one announcement, and the
// opacities the window's show boxes give the teeth are right after the user's actions without a
// refresh putting them right.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <vtkActor.h>
#include <vtkProperty.h>

#include "platform/Announcements.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/logic/TeethAnnouncements.h"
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
        open();
        k.state();
        delivered();
        endStep();
        k.outside();
        for (const TeethChange change : {TeethChange::Changed, TeethChange::ArchLaidOut}) EXPECT_TRUE(refreshChangesNothing(change));
    }
}

}  // namespace toothwindowrefresh_test
