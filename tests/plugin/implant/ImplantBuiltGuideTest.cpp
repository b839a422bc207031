// A built drill guide and the implant edits that would turn it back into its preview, driven through
// the workspace on the mandible phantom as the user does (an axis drawn with the mouse on the middle
// transverse view, a press on a placed axis): each asks "Built Drill Guide found" first; "No" keeps
// the built guide and the plan as they were, "Yes" makes the change and the guide becomes its
// preview, the new implant's sleeve in it. An implant the guide has to go without is named once.
// The implant panel's edits of what the guide holds ask the same, driven by the mouse and the keys.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QVariant>

#include <algorithm>
#include <cmath>

#include "tests/support/plugin/BoxMeshes.h"
#include "tests/support/plugin/ImplantFixture.h"
#include "tests/support/plugin/PanelDriving.h"
#include "platform/Log.h"
#include "plugin/core/MXConstants.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideBuild.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/implant/ImplantEntries.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/implant/MXImplantEditing.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"

namespace implantbuiltguide_test {

using implantfx::toN3;

const QString kQuestion = QStringLiteral("Built Drill Guide found");
const QString kLeftOut = QStringLiteral("Implant Left Out of the Drill Guide");

class ImplantBuiltGuide : public implantfx::JawRunTest {
protected:
    void SetUp() override {
        JawRunTest::SetUp();
        static const std::shared_ptr<implantfx::JawPhantom> mandible = implantfx::makePhantom(mx::phantom::Jaw::Mandible);
        startOn(mandible);
        gaps = gapCrests();
        ASSERT_GE(gaps.size(), 2u);
        ASSERT_NE(filter->getSRView(), nullptr);
    }

    // A bone-supported guide of the view, built (render mode 0) or as its preview.
    std::shared_ptr<mx::MXDrillGuide> giveGuide(qint64 renderMode) {
        auto made = std::make_shared<mx::MXDrillGuide>();
        made->setType(mx::MXDrillGuideTypeBoneSupported);
        mx::SRViewMXDrillGuide(filter->getSRView()).setDrillGuide(made);
        // (Given to the view, the guide shows its preview: a built one is built afterwards.)
        made->renderMode = renderMode;
        return made;
    }
    bool built() const { return mx::SRViewMXDrillGuide(filter->getSRView()).isRenderedDrillGuide(); }
    mx::TransverseViewDataPtr record(const QString& key) const { return filter->implantRecords().transverseViewDataDic.value(key); }
    bool ringed(const QString& key) const {
        const mx::MXSRViewPlanState& s = mx::MXSRViewPlanState::forView(filter->getSRView());
        return s.actors && s.actors->part<mx::guide::ActorSet>().sleeveActors.contains(key);
    }
    size_t lengthLines() const {
        return size_t(std::count_if(view->curRoiList().begin(), view->curRoiList().end(),
                                    [](const ROIPtr& r) { return r && r->type() == ROITypeLength; }));
    }
    int alertsTitled(const QString& title) const {
        return int(mxtest::responder().shownMessages().count(title));
    }

    std::vector<N3Vector> gaps;
};

// Drawing a new axis on a built guide asks first. "No": nothing changes (no implant, no record, the
// drawn line gone, the guide still built). "Yes": the implant is placed and the guide becomes its
// preview, with the new implant's sleeve (no sleeve is left out on the way).
TEST_F(ImplantBuiltGuide, PlacingAnImplantOnABuiltGuideAsksFirst) {
    const N3Vector crest = gaps[0];
    const N3Vector apex = N3VectorAdd(crest, N3VectorMake(0, 0, -14.0));
    // No.
    giveGuide(mx::MXDrillGuideRenderModeBuilt);
    moveSectionThrough(crest);
    const QString key = mx::MXPluginHub::ftspKeyWithFtsp(filter->curvedPath()->transverseSectionPosition());
    const size_t lines = lengthLines();
    const int recordsBefore = int(filter->implantRecords().transverseViewDataDic.size());
    mxtest::expectAlert().message(kQuestion).press(QStringLiteral("No"));
    drawAxis(crest, apex);
    EXPECT_TRUE(built());
    EXPECT_FALSE(record(key) && record(key)->containsImplant());
    EXPECT_EQ(int(filter->implantRecords().transverseViewDataDic.size()), recordsBefore);
    EXPECT_EQ(lengthLines(), lines) << "the drawn line goes with the refused implant";
    EXPECT_EQ(axisOnView(), nullptr);
    EXPECT_FALSE(ringed(key));
    // Yes.
    platform::LogCapture log;
    mxtest::expectAlert().message(kQuestion).press(QStringLiteral("Yes"));
    drawAxis(crest, apex);
    ASSERT_TRUE(record(key) && record(key)->containsImplant());
    EXPECT_FALSE(built());
    EXPECT_TRUE(ringed(key)) << "the new implant's sleeve is in the preview";
    EXPECT_FALSE(log.contains("has no valid drill sleeve"));
    EXPECT_EQ(alertsTitled(kLeftOut), 0);
    // A preview guide: the next implant is placed without a question, its sleeve in the preview.
    const QString second = place(gaps[1]);
    EXPECT_TRUE(ringed(second));
    EXPECT_FALSE(log.contains("has no valid drill sleeve"));
}

// A press on a placed implant's axis while a built guide is shown moves nothing, so it asks nothing
// and the guide stays built. The first move of a drag asks, once for the whole drag: "No" moves
// nothing (the axis stays where it was, the guide built); "Yes" turns the guide into its preview and
// the dragged apex follows the pointer.
TEST_F(ImplantBuiltGuide, ADragOfTheAxisAsksAtItsFirstMoveAndAPressAsksNothing) {
    const QString key = place(gaps[0]);
    view->setCurrentTool(DCMToolLength);
    const ROIPtr axis = axisOnView();
    ASSERT_NE(axis, nullptr);
    const QPointF middle = (axis->points()[0]->point() + axis->points()[1]->point()) / 2.0;
    const QPointF apex = axis->points()[1]->point();
    const mx::RelativePointList before = record(key)->parentROIRelativePoints();
    const auto axisStayed = [&] {
        const mx::RelativePointList now = record(key)->parentROIRelativePoints();
        return now.size() == 2 && now[0].x == before[0].x && now[0].y == before[0].y && now[1].x == before[1].x && now[1].y == before[1].y;
    };
    giveGuide(mx::MXDrillGuideRenderModeBuilt);
    for (const QPointF& at : {middle, apex}) {
        implantfx::sendMouse(view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
        implantfx::sendMouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
        mxtest::clock().drain();
    }
    EXPECT_EQ(alertsTitled(kQuestion), 0) << "a press that moves nothing asks nothing";
    EXPECT_TRUE(built());
    EXPECT_TRUE(axisStayed());

    mxtest::expectAlert().message(kQuestion).press(QStringLiteral("No"));
    implantfx::drawLine(view, middle, middle + QPointF(15.0, 0.0));
    mxtest::clock().drain();
    EXPECT_EQ(alertsTitled(kQuestion), 1) << "one question for the whole drag";
    EXPECT_TRUE(built());
    ASSERT_TRUE(record(key) && record(key)->containsImplant());
    EXPECT_TRUE(axisStayed());

    mxtest::expectAlert().message(kQuestion).press(QStringLiteral("Yes"));
    implantfx::drawLine(view, apex, apex + QPointF(12.0, 0.0));
    mxtest::clock().drain();
    EXPECT_EQ(alertsTitled(kQuestion), 2);
    EXPECT_FALSE(built());
    EXPECT_NEAR(record(key)->parentROIRelativePoints()[1].x - before[1].x, 12.0 * view->curDCM()->pixelSpacingX(), 0.05);
    EXPECT_NEAR(record(key)->parentROIRelativePoints()[0].x, before[0].x, 1e-9) << "the entry stays";
}

// Deleting an implant on a built guide: "Yes" deletes it and the guide becomes its preview (its
// mesh held the deleted implant's sleeve); "No" was covered with the other edits' questions.
TEST_F(ImplantBuiltGuide, ADeletionTheUserAgreedToTurnsTheBuiltGuideIntoItsPreview) {
    const QString kept = place(gaps[0]);
    const QString gone = place(gaps[1]);
    giveGuide(mx::MXDrillGuideRenderModeBuilt);
    mxtest::expectAlert().message(kQuestion).press(QStringLiteral("Yes"));
    mx::implant::Entries(*filter).deleteImplant(gone);
    EXPECT_FALSE(record(gone) && record(gone)->containsImplant());
    EXPECT_FALSE(built());
    EXPECT_TRUE(ringed(kept));
    EXPECT_FALSE(ringed(gone));
}

// An implant deleted with the Delete key while the guide is built, agreed to ("Yes" to the built
// guide's question): the guide becomes its preview. The menu's Undo gives the implant back and the
// guide as it was at that step, built, its very mesh, without building it; Redo deletes it again
// with the preview; Undo gives the built guide back again.
TEST_F(ImplantBuiltGuide, UndoAndRedoOfADeletionGiveTheGuideBackAsItWasAtThatStep) {
    const QString kept = place(gaps[1]);
    const QString key = place(gaps[0]);
    SRView* sr = filter->getSRView();
    giveGuide(mx::MXDrillGuideRenderModePreview);
    // A guide's mesh shown built in place of its preview, as a finished build shows it.
    const vtkSmartPointer<vtkPolyData> mesh = mxtest::boxMesh(-30, 30, -30, 30, 0, 4);
    ASSERT_TRUE(mx::guide::Build(sr).showBuilt(mesh));
    QAction* undoItem = filter->menu().menuItem(QStringLiteral("_undoMenuItem"));
    QAction* redoItem = filter->menu().menuItem(QStringLiteral("_redoMenuItem"));
    ASSERT_TRUE(undoItem && redoItem);
    const auto pick = [this](QAction* item) {
        ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();
        filter->menu().performMenuItem(item);
        mxtest::clock().drain();
    };
    const auto renderMode = [sr] {
        const std::shared_ptr<mx::MXDrillGuide> guide = mx::SRViewMXDrillGuide(sr).getDrillGuide();
        return guide ? guide->renderMode : -1;
    };
    const auto builtAsItWas = [&] {
        return built() && mx::guide::Build(sr).builtMesh() == mesh && !mx::guide::Build(sr).isRunning() &&
               renderMode() == mx::MXDrillGuideRenderModeBuilt;
    };
    const auto preview = [&] {
        return !built() && mx::guide::Build(sr).builtMesh() == nullptr && !mx::guide::Build(sr).isRunning() &&
               renderMode() == mx::MXDrillGuideRenderModePreview;
    };
    const auto deleted = [&] { return !(record(key) && record(key)->containsImplant()); };
    ASSERT_TRUE(builtAsItWas());
    // The axis selected with a click, then the Delete key.
    view->setCurrentTool(DCMToolLength);
    const ROIPtr shown = axisOnView();
    ASSERT_NE(shown, nullptr);
    const QPointF middle = (shown->points()[0]->point() + shown->points()[1]->point()) / 2.0;
    implantfx::sendMouse(view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, middle);
    implantfx::sendMouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, middle);
    mxtest::clock().drain();
    mxtest::expectAlert().message(QStringLiteral("Delete Implant")).press(QStringLiteral("Yes"));
    mxtest::expectAlert().message(kQuestion).press(QStringLiteral("Yes"));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(view, &release);
    mxtest::clock().drain();
    mxtest::responder().verify();
    ASSERT_TRUE(deleted());
    EXPECT_TRUE(preview()) << built() << " " << renderMode();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        pick(undoItem);
        EXPECT_FALSE(deleted());
        EXPECT_TRUE(record(kept) && record(kept)->containsImplant());
        EXPECT_TRUE(builtAsItWas()) << "the undo gives the built guide back";
        if (round == 1) break;
        pick(redoItem);
        EXPECT_TRUE(deleted());
        EXPECT_TRUE(preview()) << "the redo gives the preview back";
    }
}

// An implant whose sleeve has no position or direction is left out of the guide: the user is told
// once, whatever the number of refreshes; another implant left out later is told on its own; an
// implant that got its sleeve back and loses it again is told again.
TEST_F(ImplantBuiltGuide, AnImplantLeftOutOfTheGuideIsToldOnce) {
    giveGuide(mx::MXDrillGuideRenderModePreview);
    const QString first = place(gaps[0]);
    const QString second = place(gaps[1]);
    ASSERT_TRUE(ringed(first) && ringed(second));
    EXPECT_EQ(alertsTitled(kLeftOut), 0);
    const mx::MXDrillSleevePtr sleeve = record(first)->drillSleeve();
    record(first)->setDrillSleeve(nullptr);
    const QString named = QStringLiteral("-- (%1)").arg(first);
    mxtest::expectAlert().message(kLeftOut).press(QStringLiteral("OK"));
    // Three refreshes: tilts of the other implant through the workspace's edit.
    for (int i = 0; i < 3; ++i) mx::MXImplantEditing(*filter).rotateImplantWithDeltaBLAngle(second, 2.0f);
    EXPECT_EQ(alertsTitled(kLeftOut), 1);
    EXPECT_FALSE(ringed(first));
    ASSERT_FALSE(mxtest::responder().shown().empty());
    EXPECT_TRUE(mxtest::responder().shown().back().request.alert.informativeText.contains(named));
    EXPECT_TRUE(mxtest::responder().shown().back().request.alert.informativeText.contains(QStringLiteral("no valid position or direction")));
    // The second implant loses its sleeve too: only it is named.
    const QString secondNamed = QStringLiteral("-- (%1)").arg(second);
    record(second)->setDrillSleeve(nullptr);
    mxtest::expectAlert().message(kLeftOut).press(QStringLiteral("OK"));
    mx::MXImplantEditing(*filter).rotateImplantWithDeltaMDAngle(second, 2.0f);
    mx::MXImplantEditing(*filter).rotateImplantWithDeltaMDAngle(second, 2.0f);
    EXPECT_EQ(alertsTitled(kLeftOut), 2);
    EXPECT_TRUE(mxtest::responder().shown().back().request.alert.informativeText.contains(secondNamed));
    EXPECT_FALSE(mxtest::responder().shown().back().request.alert.informativeText.contains(named));
    // The first gets its sleeve back (it is drawn again), then loses it again: told again.
    record(first)->setDrillSleeve(sleeve);
    mx::MXImplantEditing(*filter).rotateImplantWithDeltaBLAngle(first, 2.0f);
    EXPECT_TRUE(ringed(first));
    record(first)->setDrillSleeve(nullptr);
    mxtest::expectAlert().message(kLeftOut).press(QStringLiteral("OK"));
    mx::MXImplantEditing(*filter).rotateImplantWithDeltaBLAngle(first, 2.0f);
    EXPECT_EQ(alertsTitled(kLeftOut), 3);
}

// What a built guide holds of an implant, and what the panel shows of it.
struct Held {
    qint64 system = 0;
    float width = 0.0f, length = 0.0f;
    bool automatic = false, discarded = false;
    bool operator==(const Held&) const = default;
};
struct ShownInPanel {
    int system = -1, width = -1, length = -1;
    bool automatic = false, discarded = false;
    bool operator==(const ShownInPanel&) const = default;
};

// The keys step a pop-up of the panel to another entry; a click changes a check box.
void stepPopUp(QComboBox* popUp) {
    ASSERT_NE(popUp, nullptr);
    ASSERT_TRUE(popUp->isEnabled());
    ASSERT_GT(popUp->count(), 1);
    panelfx::stepWithKeys(popUp);
}

void clickBox(QCheckBox* box) {
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isEnabled());
    panelfx::click(box);
}

// The panel's edits of what the guide holds of an implant (its system, width, automatic width and
// length, whether the guide holds it), made on a built guide with the keys and the mouse: each asks
// "Built Drill Guide found" first. "No": the implant, the undo history and the built guide stay as
// they were, and the panel shows the implant as it stayed; "Yes": the edit is made with its one
// snapshot and the guide becomes its preview, the implant's sleeve in it (out of it once left out).
// The multi-unit abutment, which the guide does not hold, asks nothing and keeps the built guide.
TEST_F(ImplantBuiltGuide, ThePanelsEditsOfWhatTheGuideHoldsAskFirst) {
    const QString key = place(gaps[0]);
    filter->implantPanel().showImplantInformationPanel();
    mx::MXImplantInfoWindowController* panel = filter->implantPanel().implantInfoWindowController();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(pluginfx::processEventsUntil([panel] { return panel->window()->isVisible(); }));
    ASSERT_EQ(panel->selectedFtspKey(), key);
    if (auto* systems = panel->control<QComboBox>("systemCombo"); systems && !systems->isVisible())
        panelfx::click(panel->control<QAbstractButton>("disclosureButton"));
    const mx::TransverseViewDataPtr r = record(key);
    ASSERT_TRUE(r && r->containsImplant());
    const auto held = [&r] {
        return Held{r->implantId(), r->implantWidth(), r->implantLength(), r->autoWidth(), r->discardFromDrillguide()};
    };
    const auto shownInPanel = [panel] {
        return ShownInPanel{panel->control<QComboBox>("systemCombo")->currentIndex(), panel->control<QComboBox>("widthCombo")->currentIndex(),
                            panel->control<QComboBox>("lengthCombo")->currentIndex(),
                            panel->control<QCheckBox>("autoWidthCheckBox")->isChecked(),
                            panel->control<QCheckBox>("discardCheckBox")->isChecked()};
    };
    const auto steps = [this] { return filter->undoManager()->registrations().size(); };
    const struct {
        const char* name;
        std::function<void()> edit;
    } cases[] = {
        {"system", [panel] { stepPopUp(panel->control<QComboBox>("systemCombo")); }},
        {"width", [panel] { stepPopUp(panel->control<QComboBox>("widthCombo")); }},
        {"length", [panel] { stepPopUp(panel->control<QComboBox>("lengthCombo")); }},
        {"automatic width on", [panel] { clickBox(panel->control<QCheckBox>("autoWidthCheckBox")); }},
        {"automatic width off", [panel] { clickBox(panel->control<QCheckBox>("autoWidthCheckBox")); }},
        {"left out of the guide", [panel] { clickBox(panel->control<QCheckBox>("discardCheckBox")); }},
        {"back in the guide", [panel] { clickBox(panel->control<QCheckBox>("discardCheckBox")); }},
    };
    for (const auto& c : cases) {
        for (const char* answer : {"No", "Yes"}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << answer);
            giveGuide(mx::MXDrillGuideRenderModeBuilt);
            const Held before = held();
            const ShownInPanel shownBefore = shownInPanel();
            const size_t stepsBefore = steps();
            mxtest::expectAlert().message(kQuestion).press(QString::fromLatin1(answer));
            c.edit();
            mxtest::clock().drain();
            mxtest::responder().verify();
            if (QLatin1String(answer) == QLatin1String("No")) {
                EXPECT_EQ(held(), before);
                EXPECT_EQ(shownInPanel(), shownBefore);
                EXPECT_EQ(steps(), stepsBefore);
                EXPECT_TRUE(built());
                continue;
            }
            EXPECT_NE(held(), before);
            EXPECT_EQ(steps(), stepsBefore + 1);
            EXPECT_FALSE(built());
            EXPECT_EQ(ringed(key), !r->discardFromDrillguide());
        }
    }
    // The abutment: no question, the guide stays built.
    giveGuide(mx::MXDrillGuideRenderModeBuilt);
    const bool abutment = r->hasMultiunit();
    clickBox(panel->control<QCheckBox>("muCheckbox"));
    mxtest::clock().drain();
    EXPECT_NE(r->hasMultiunit(), abutment);
    EXPECT_TRUE(built());
    EXPECT_EQ(alertsTitled(kQuestion), 14);
}

}  // namespace implantbuiltguide_test
