// What keeps the plan from edits the user did not mean, driven with the keys and clicks a user
// uses: the Delete key of the curve tool on the axial view asks before the curve goes with the plan
// and its files; the Delete key on a selected implant axis asks as the implant panel does and makes
// an undo step; the host's region window shows the implant's regions with their tag locked.
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTextEdit>

#include "plugin/cpr/WorkspaceTools.h"
#include "tests/support/plugin/ImplantFixture.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/view2d/ROIWindow.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/MXImplantInfoWindowController.h"

namespace {

using implantfx::toN3;

// A key pressed and let go on a widget, through its own event path.
void pressKey(QWidget* widget, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// The host's region windows on screen.
std::vector<ROIWindow*> regionWindows() {
    std::vector<ROIWindow*> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (ROIWindow* candidate = ROIWindow::fromWindow(window); candidate && candidate->isVisible()) windows.push_back(candidate);
    return windows;
}

// ---- The curve tool's Delete key ---------------------------------------------------------------------

class CurveDeleteKey : public pluginfx::PlanRunTest {};

TEST_F(CurveDeleteKey, AsksBeforeTheCurveGoesWithThePlanAndNoKeepsEverything) {
    writePlan();
    const QString planFile = stateFile(QStringLiteral("DENTAL-OBJECTS")), curveFile = stateFile(QStringLiteral("DENTAL-CP"));
    ASSERT_TRUE(QFileInfo::exists(planFile));
    ASSERT_TRUE(QFileInfo::exists(curveFile));
    start();
    ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
    ASSERT_TRUE(pluginfx::processEventsUntil([&] { return filter->cprRecords().transverseView.data() != nullptr; }));
    mxtest::clock().drain();
    ASSERT_FALSE(filter->implantRecords().transverseViewDataDic.isEmpty());
    ASSERT_FALSE(filter->cprRecords().nervePointDicLeft.isEmpty());
    CPRController* controller = filter->cprController();
    const std::vector<N3Vector> nodes = controller->curvedPath()->nodes();
    ASSERT_FALSE(nodes.empty());
    // The user takes the curve tool and presses Delete on the axial view.
    controller->setToolIndex(CPRCurvedPathTool);
    mxtest::clock().drain();
    CPRMPRDCMView* axial = controller->mprView2;
    axial->setFocus();
    ASSERT_EQ(axial->currentTool(), CPRCurvedPathTool);

    // "No": the curve, the plan and its files stay.
    for (const int key : {int(Qt::Key_Backspace), int(Qt::Key_Delete)}) {
        SCOPED_TRACE(key);
        mxtest::expectAlert()
            .message(QStringLiteral("Delete Curve"))
            .informative(QStringLiteral("Deleting the curve also deletes the plan of this arch position (implants, nerves and their saved "
                                        "files). Do you want to delete the curve?"))
            .buttons({QStringLiteral("Yes"), QStringLiteral("No")})
            .press(QStringLiteral("No"));
        pressKey(axial, key);
        mxtest::clock().drain();
        ASSERT_EQ(controller->curvedPath()->nodeCount(), int(nodes.size()));
        for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(N3VectorDistance(controller->curvedPath()->nodes()[i], nodes[i]), 0.0);
        EXPECT_FALSE(filter->implantRecords().transverseViewDataDic.isEmpty());
        EXPECT_FALSE(filter->cprRecords().nervePointDicLeft.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(planFile));
        EXPECT_TRUE(QFileInfo::exists(curveFile));
    }

    // "Yes": the host deletes the curve, and the plan of the arch position goes with its files.
    mxtest::expectAlert().message(QStringLiteral("Delete Curve")).press(QStringLiteral("Yes"));
    mxtest::expectAlert().message(QStringLiteral("Curve Deletion")).press(QStringLiteral("OK"));
    pressKey(axial, Qt::Key_Backspace);
    mxtest::clock().drain();
    EXPECT_EQ(controller->curvedPath()->nodeCount(), 0);
    EXPECT_TRUE(filter->implantRecords().transverseViewDataDic.isEmpty());
    EXPECT_TRUE(filter->cprRecords().nervePointDicLeft.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(planFile));
    EXPECT_FALSE(QFileInfo::exists(curveFile));
    EXPECT_EQ(mxtest::responder().unusedCount(), 0);
}

// ---- The Delete key on an implant axis, and the region window ----------------------------------------

class ImplantProtection : public implantfx::JawRunTest {
protected:
    void SetUp() override {
        JawRunTest::SetUp();
        static const std::shared_ptr<implantfx::JawPhantom> mandible = implantfx::makePhantom(mx::phantom::Jaw::Mandible);
        startOn(mandible);
        gaps = gapCrests();
        ASSERT_FALSE(gaps.empty());
        moveSectionThrough(gaps[0]);
        drawAxis(gaps[0], N3VectorAdd(gaps[0], N3VectorMake(0, 0, -14)));
        ASSERT_TRUE(current() && current()->containsImplant());
        key = filter->implantRecords().ftspKey;
        ASSERT_NE(filter->undoManager(), nullptr);
        filter->undoManager()->clearRegistrations();
    }
    void TearDown() override {
        for (ROIWindow* window : regionWindows()) window->close();
        JawRunTest::TearDown();
    }
    // A click on the middle of the axis with the length tool: the host selects it.
    void selectAxis() {
        const ROIPtr axis = axisOnView();
        ASSERT_TRUE(axis);
        view->setCurrentTool(DCMToolLength);
        const QPointF middle = (axis->points()[0]->point() + axis->points()[1]->point()) / 2.0;
        implantfx::sendMouse(view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, middle);
        implantfx::sendMouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, middle);
        mxtest::clock().drain();
        const ROIList selected = view->selectedROIs();
        ASSERT_FALSE(selected.empty());
        ASSERT_EQ(selected.back()->comments(), QLatin1String(mx::MXROICommentImplantGuideTitle));
    }

    std::vector<N3Vector> gaps;
    QString key;
};

TEST_F(ImplantProtection, TheDeleteKeyAsksAndTheDeletionIsAnUndoStep) {
    struct Case {
        const char* answer;
        bool deleted;
    };
    for (const Case& c : {Case{"No", false}, Case{"Yes", true}}) {
        SCOPED_TRACE(c.answer);
        selectAxis();
        mxtest::expectAlert()
            .message(QStringLiteral("Delete Implant"))
            .informative(QStringLiteral("Are you sure you want to delete this Implant?"))
            .buttons({QStringLiteral("Yes"), QStringLiteral("No")})
            .press(QString::fromLatin1(c.answer));
        pressKey(view, Qt::Key_Backspace);
        mxtest::clock().drain();
        const mx::TransverseViewDataPtr record = filter->implantRecords().transverseViewDataDic.value(key);
        EXPECT_EQ(!(record && record->containsImplant()), c.deleted);
        EXPECT_EQ(axisOnView() == nullptr, c.deleted);  // the axis goes with the implant, and only then
        EXPECT_EQ(filter->undoManager()->registrations().size(), c.deleted ? 1u : 0u);
    }
    ASSERT_EQ(filter->undoManager()->registrations().size(), 1u);
    EXPECT_EQ(filter->undoManager()->registrations()[0], (mx::MXUndoRegistration{QStringLiteral("registerUndoImplantAtKey"), key}));
    // The undo brings the implant back.
    filter->menu().undo();
    mxtest::clock().drain();
    const mx::TransverseViewDataPtr restored = filter->implantRecords().transverseViewDataDic.value(key);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->containsImplant());
    EXPECT_TRUE(axisOnView());
}

TEST_F(ImplantProtection, TheRegionWindowLocksTheTagsOfTheImplantsRegions) {
    // The implant's region opened from the implant panel's region button: its tag cannot be edited,
    // and an edit there goes to every region of its name.
    filter->implantPanel().showImplantInformationPanel();
    mx::MXImplantInfoWindowController* panel = filter->implantPanel().implantInfoWindowController();
    ASSERT_NE(panel, nullptr);
    auto* button = panel->control<QAbstractButton>(QStringLiteral("ROIInfoButton"));
    ASSERT_TRUE(button && button->isEnabled());
    button->click();
    ASSERT_EQ(regionWindows().size(), 1u);
    ROIWindow* window = regionWindows()[0];
    const ROIPtr region = window->curROI();
    ASSERT_TRUE(region);
    const QString tag = region->comments();
    ASSERT_TRUE(tag == QLatin1String(mx::MXROICommentImplantTitle) || tag == QLatin1String(mx::MXROICommentImplantContourTitle));
    EXPECT_TRUE(window->comments->isReadOnly());
    EXPECT_FALSE(window->allWithSameName->isEnabled());
    EXPECT_TRUE(window->allWithSameName->isChecked());
    window->comments->setFocus();
    pressKey(window->comments, Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(region->comments(), tag);
    window->close();

    // The axis itself, in the host's region window (as the host shows any region).
    const ROIPtr axis = axisOnView();
    ASSERT_TRUE(axis);
    window = ROIWindow::showForROI(axis, filter->cprController()->viewer());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->comments->isReadOnly());
    EXPECT_FALSE(window->allWithSameName->isEnabled());
    window->comments->setFocus();
    pressKey(window->comments, Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(axis->comments(), QLatin1String(mx::MXROICommentImplantGuideTitle));
    window->close();
    EXPECT_TRUE(current() && current()->containsImplant());

    // A measurement the user drew and opened with a double click: everything editable. The same
    // window made key again after it was left keeps it so.
    filter->cprExtensions()->tools().setMXTool(1000);
    view->setCurrentTool(DCMToolLength);
    const QPointF from = axis->points()[0]->point() + QPointF(25, 0);
    implantfx::drawLine(view, from, from + QPointF(0, 20));
    const QPointF on = from + QPointF(0, 10);
    implantfx::sendMouse(view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, on);
    implantfx::sendMouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, on);
    implantfx::sendMouse(view, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, on);
    implantfx::sendMouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, on);
    mxtest::clock().drain();
    ASSERT_EQ(regionWindows().size(), 1u);
    window = regionWindows()[0];
    ASSERT_NE(window->curROI(), axis);
    EXPECT_FALSE(window->comments->isReadOnly());
    EXPECT_TRUE(window->allWithSameName->isEnabled());
    EXPECT_FALSE(window->allWithSameName->isChecked());
    QEvent deactivate(QEvent::WindowDeactivate), activate(QEvent::WindowActivate);
    QApplication::sendEvent(window, &deactivate);
    QApplication::sendEvent(window, &activate);
    EXPECT_FALSE(window->comments->isReadOnly());
    window->comments->setFocus();
    pressKey(window->comments, Qt::Key_X, QStringLiteral("x"));
    EXPECT_TRUE(window->curROI()->comments().endsWith(QLatin1Char('x')));
}

}  // namespace
