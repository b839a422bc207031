// The workspace's set-up and close, the curve commands of the window and the plug-in tools: the
// tools matrix with and without the host tool of tag 32, the postponed close while a transverse view
// has the focus, the plug-in tool against the host tool of all views, and the cross lines.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTextEdit>

#include "host/plugins/HostNotifications.h"
#include "host/view2d/ROIWindow.h"
#include "host/widgets/ButtonMatrix.h"
#include "host/widgets/Toolbar.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "plugin/cpr/MXCPRBarTools.h"
#include "plugin/cpr/MXCPRMPRDCMView.h"
#include "plugin/cpr/ROIWindowCommentTextViewEditable.h"
#include "plugin/cpr/WorkspaceCommands.h"
#include "plugin/cpr/WorkspacePluginToolbar.h"
#include "plugin/cpr/WorkspaceTools.h"
#include "tests/support/plugin/WorkspaceFixture.h"

namespace {

using workspacefx::WorkspaceTest;

std::vector<int> tagsOf(const ButtonMatrix* matrix) {
    std::vector<int> tags;
    for (int c = 0; c < matrix->numberOfColumns(); ++c) tags.push_back(ButtonMatrix::tagOfCell(matrix->cellAtColumn(c)));
    return tags;
}

// configure on a window of the host alone (no run): the matrix loses the tool of tag 32 and keeps
// its number of columns (an empty cell at column 0); without that tool nothing moves.
TEST(WorkspaceConfigure, TheToolsMatrixLosesTheTag32ToolAndKeepsItsColumns) {
    ASSERT_NE(pluginfx::loadedPlugin(), nullptr);  // as in the host, the plug-in is loaded first
    const auto& phantom = viewerfx::cprPhantom();
    struct Case {
        const char* name;
        bool withTag32;
    };
    for (const Case& c : {Case{"with tag 32", true}, Case{"without tag 32", false}}) {
        SCOPED_TRACE(c.name);
        CPRController controller(phantom.series.pixList, phantom.series.volumeData);
        ButtonMatrix* matrix = controller.toolsMatrix;
        if (!c.withTag32) {
            for (int column = 0; column < matrix->numberOfColumns(); ++column)
                if (ButtonMatrix::tagOfCell(matrix->cellAtColumn(column)) == 32) matrix->removeColumn(column);
        }
        const std::vector<int> before = tagsOf(matrix);
        controller.popupRoi->setItemText(1, QStringLiteral("longueur"));
        mx::CPRControllerMXAdd extensions(&controller);
        extensions.setUpWindow();
        const std::vector<int> after = tagsOf(matrix);
        ASSERT_EQ(after.size(), before.size());
        if (c.withTag32) {
            std::vector<int> expected = {-1};
            for (int tag : before)
                if (tag != 32) expected.push_back(tag);
            EXPECT_EQ(after, expected);
            EXPECT_FALSE(matrix->cellAtColumn(0)->isEnabled());
            EXPECT_EQ(matrix->cellWithTag(32), nullptr);
        } else {
            EXPECT_EQ(after, before);
        }
        const std::pair<int, const char*> tips[] = {{28, "Panoramic Curve"}, {0, "WL/WW (Contrast/Brigthness)"}, {1, "Move"},
                                                    {2, "Zoom"},             {3, "Rotate"},                      {4, "Scroll"},
                                                    {18, "Plane Rotate"}};
        for (const auto& [tag, tip] : tips) EXPECT_EQ(matrix->cellWithTag(tag)->toolTip(), QString::fromLatin1(tip)) << tag;
        EXPECT_EQ(controller.popupRoi->itemText(1), QStringLiteral("Longueur"));
        // The cross lines are on.
        for (CPRMPRDCMView* view : {controller.mprView1, controller.mprView2, controller.mprView3}) EXPECT_TRUE(view->displayCrossLines());
    }
}

class WorkspaceSetUp : public WorkspaceTest {};

TEST_F(WorkspaceSetUp, CloseWithATransverseViewFocusedWaitsForTheFocusToMove) {
    startOnCurve();
    QMainWindow* w = window();
    controller()->middleTransverseView->setFocus();
    ASSERT_EQ(w->focusWidget(), controller()->middleTransverseView);
    w->close();
    // The window stays open a moment; the focus goes to mprView1.
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(mx::MaxillonPluginFilter::isPluginON());
    EXPECT_EQ(w->focusWidget(), controller()->mprView1);
    mxtest::clock().advance(0.05);
    EXPECT_TRUE(w->isVisible());
    mxtest::clock().advance(0.06);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(mx::MaxillonPluginFilter::isPluginON());
}

TEST_F(WorkspaceSetUp, CloseWithAnotherViewFocusedIsImmediate) {
    startOnCurve();
    controller()->mprView2->setFocus();
    window()->close();
    EXPECT_FALSE(window()->isVisible());
    EXPECT_FALSE(mx::MaxillonPluginFilter::isPluginON());
}

TEST(WorkspaceClose, WithoutARunTheWindowClosesWhateverHasTheFocus) {
    ASSERT_NE(pluginfx::loadedPlugin(), nullptr);
    const auto& phantom = viewerfx::cprPhantom();
    CPRController controller(phantom.series.pixList, phantom.series.volumeData);
    mx::CPRControllerMXAdd extensions(&controller);
    extensions.setUpWindow();
    controller.showWindow();
    controller.middleTransverseView->setFocus();
    ASSERT_FALSE(mx::MXPluginHub::isPluginON());
    EXPECT_TRUE(extensions.windowShouldClose(nullptr));
    controller.window()->close();
    EXPECT_FALSE(controller.window()->isVisible());
}

TEST_F(WorkspaceSetUp, DeletingTheCurvePostsBothNotificationsOnceAndEmptiesIt) {
    startOnCurve();
    int host = 0, plugin = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto a = center.addObserver(QString::fromLatin1(OsirixDeletedCurvedPathNotification), nullptr, this,
                                      [&](const platform::Notification&) { ++host; });
    const auto b = center.addObserver(QStringLiteral("MPROsirixDeletedCurvedPathNotification"), nullptr, this,
                                      [&](const platform::Notification&) { ++plugin; });
    extensions()->commands().mx_deleteCurvedPath();
    mxtest::clock().drain();
    center.removeObserver(a);
    center.removeObserver(b);
    EXPECT_EQ(host, 1);
    EXPECT_EQ(plugin, 1);
    EXPECT_EQ(controller()->curvedPath()->nodeCount(), 0);
}

TEST_F(WorkspaceSetUp, RefreshRecomputesTheSectionsOfTheCurve) {
    startOnCurve();
    const DCMPix* before = controller()->middleTransverseView->curDCM();
    extensions()->commands().mx_refresh();  // rebuilds the nodes by a hair
    EXPECT_NE(controller()->middleTransverseView->curDCM(), before);
    const N3Vector moved = controller()->curvedPath()->nodes().front();
    extensions()->commands().mx_refresh();  // and back
    EXPECT_NE(controller()->curvedPath()->nodes().front().x, moved.x);
    EXPECT_EQ(controller()->middleTransverseView->curvedPath()->nodeCount(), controller()->curvedPath()->nodeCount());
}

// ---- Tools ------------------------------------------------------------------------------------

class WorkspaceTools : public WorkspaceTest {
protected:
    // The host tool of the seven views and of the MPR views' renderers.
    std::vector<int> viewTools() const {
        CPRController* c = controller();
        std::vector<int> tools;
        for (DCMView* v : std::initializer_list<DCMView*>{c->mprView1, c->mprView2, c->mprView3, panoramic(), c->topTransverseView,
                                                          c->middleTransverseView, c->bottomTransverseView})
            tools.push_back(v->currentTool());
        for (CPRMPRDCMView* v : {c->mprView1, c->mprView2, c->mprView3}) tools.push_back(v->vrView()->currentTool());
        return tools;
    }
    // The states of the implant, left nerve and right nerve cells.
    std::vector<bool> pluginCells() const {
        mx::MXCPRBarTools* bar = filter->toolbar().mxCprBarToolsController();
        return {bar->imlantButtonCell()->isChecked(), bar->nerveLButtonCell()->isChecked(), bar->nerveRButtonCell()->isChecked()};
    }
};

TEST_F(WorkspaceTools, TheBarToolsSetThePluginToolOrTheHostTool) {
    startOnCurve();
    mx::MXCPRBarTools* bar = filter->toolbar().mxCprBarToolsController();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->matrix()->numberOfColumns(), 11);
    for (int column = 0; column < 11; ++column)
        EXPECT_EQ(bar->matrix()->cellAtColumn(column)->toolTip(), mx::MXCPRBarTools::toolTips().at(column)) << column;
    // At start: the implant tool, its cell on, every view on the length tool.
    EXPECT_EQ(extensions()->tools().currentMXTool(), 1001);
    EXPECT_EQ(pluginCells(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(viewTools(), std::vector<int>(10, 5));

    struct Case {
        int column;
        int mxTool;           // the plug-in tool afterwards
        int hostTool;         // the host tool of every view afterwards
        std::vector<bool> cells;
    };
    const Case cases[] = {
        {1, 1002, 5, {false, true, false}},   // left nerve while the implant tool is on
        {2, 1003, 5, {false, false, true}},   // right nerve
        {8, 1000, 2, {false, false, false}},  // zoom: a host tool ends the plug-in tool
        {0, 1001, 5, {true, false, false}},   // implant again
        {10, 1000, 0, {false, false, false}}, // window level
        {6, 1000, 28, {false, false, false}}, // curve
        {3, 1000, 5, {false, false, false}},  // length: a host tool like the others
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "column " << c.column);
        bar->matrix()->performClickOnColumn(c.column);
        mxtest::clock().drain();  // the host-tool hook hands the change over on the main queue
        EXPECT_EQ(extensions()->tools().currentMXTool(), c.mxTool);
        EXPECT_EQ(viewTools(), std::vector<int>(10, c.hostTool));
        EXPECT_EQ(pluginCells(), c.cells);
    }
}

TEST(WorkspaceToolsWithoutToolbar, APluginToolBeforeTheToolbarLeavesTheViewsAlone) {
    ASSERT_NE(pluginfx::loadedPlugin(), nullptr);
    const auto& phantom = viewerfx::cprPhantom();
    CPRController controller(phantom.series.pixList, phantom.series.volumeData);
    controller.setToolIndex(2);
    mx::CPRControllerMXAdd extensions(&controller);
    extensions.tools().setMXTool(1001);
    EXPECT_EQ(extensions.tools().currentMXTool(), 1001);
    EXPECT_EQ(controller.middleTransverseView->currentTool(), 2);
    EXPECT_EQ(controller.mprView2->currentTool(), 2);
}

TEST_F(WorkspaceTools, TheAxisToggleTurnsEachViewOnItsOwnAndTheImageFollowsMprView2) {
    startOnCurve();
    CPRController* c = controller();
    c->mprView1->setDisplayCrossLines(true);
    c->mprView2->setDisplayCrossLines(false);
    c->mprView3->setDisplayCrossLines(true);
    Toolbar* toolbar = extensions()->toolbar().pluginToolbar();
    QAction* axis = nullptr;
    for (QAction* item : toolbar->items())
        if (Toolbar::itemIdentifier(item) == QLatin1String("MXAxisShowHide")) axis = item;
    ASSERT_NE(axis, nullptr);
    const auto imageIs = [&](const char* name) {
        const QString path = platform::Bundle::plugin().pathForResource(QString::fromLatin1(name), QStringLiteral("png"), QStringLiteral("images"), QString());
        return axis->icon().pixmap(32).toImage() == QIcon(path).pixmap(32).toImage();
    };
    axis->trigger();
    EXPECT_FALSE(c->mprView1->displayCrossLines());
    EXPECT_TRUE(c->mprView2->displayCrossLines());
    EXPECT_FALSE(c->mprView3->displayCrossLines());
    EXPECT_TRUE(imageIs("MPRAxisShow"));
    axis->trigger();
    EXPECT_FALSE(c->mprView2->displayCrossLines());
    EXPECT_TRUE(imageIs("MPRAxisHide"));
}

}  // namespace

namespace {

// The host's region window keeps the plug-in's regions from being edited there.
TEST(WorkspaceRegionWindow, TheCommentAndTheSameNameChoiceCanBeLocked) {
    auto region = std::make_shared<ROI>(5, 0.5, 0.5, QPointF(0, 0));
    ROIWindow window(region, nullptr);
    mx::ROIWindowCommentTextViewEditable lock(&window);
    lock.setCommentTextViewEditable(false);
    lock.setAllWithSameNameEnable(false);
    EXPECT_TRUE(window.comments->isReadOnly());
    EXPECT_FALSE(window.allWithSameName->isEnabled());
    EXPECT_TRUE(window.allWithSameName->isChecked());
    lock.setCommentTextViewEditable(true);
    lock.setAllWithSameNameEnable(true);
    EXPECT_FALSE(window.comments->isReadOnly());
    EXPECT_TRUE(window.allWithSameName->isEnabled());
}

// An MPR view that keeps double clicks to itself: in a window made with it, a double click with the
// curve tool does not end the curve being drawn; single clicks add nodes as usual.
TEST(WorkspaceMprView, DoubleClicksGoNoFurther) {
    const auto& phantom = viewerfx::cprPhantom();
    CPRController::ViewFactories factories;
    factories.mprView = [] { return new mx::MXCPRMPRDCMView; };
    CPRController controller(phantom.series.pixList, phantom.series.volumeData, nullptr, factories);
    controller.window()->resize(1200, 800);
    controller.showWindow();
    QApplication::processEvents();
    CPRMPRDCMView* view = controller.mprView2;
    ASSERT_NE(dynamic_cast<mx::MXCPRMPRDCMView*>(view), nullptr);
    view->setCurrentTool(28);
    const auto click = [&](QPointF at, int count) {
        const QPointF inWindow = at + QPointF(view->mapTo(view->window(), QPoint(0, 0)));
        return platform::Event::mouseEvent(platform::EventType::LeftMouseDown, inWindow, platform::ModifierFlag::DeviceBase, count, 1.0,
                                           view->window());
    };
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    view->mouseDown(click(centre, 1));
    view->mouseDown(click(centre + QPointF(20, 0), 1));
    EXPECT_EQ(controller.curvedPath()->nodeCount(), 2);
    EXPECT_TRUE(controller.curvedPathCreationMode());
    platform::LogCapture log;
    view->mouseDown(click(centre + QPointF(40, 0), 2));
    EXPECT_TRUE(controller.curvedPathCreationMode());
    EXPECT_EQ(controller.curvedPath()->nodeCount(), 2);
    EXPECT_TRUE(log.contains("mprView mouseDown: clickCount == 2"));
}

}  // namespace
