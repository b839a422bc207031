// The host's 3D window as the planning run's 3D view: its place beside the panoramic window, the
// section slider's container, the title, the mini toolbar and the copy of the host toolbar, the
// hooks on the view, the close question, the tear-down that gives the host its toolbar and views
// back, the slider and the section, and the opening after the first curve edit.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkProperty.h>
#include <vtkRenderWindowInteractor.h>

#include "tests/support/plugin/PluginFixture.h"
#include "host/plugins/HostNotifications.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "host/widgets/ButtonMatrix.h"
#include "host/widgets/Toolbar.h"
#include "platform/Hooks.h"
#include "plugin/view3d/MXSRViewContainerController.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/Input.h"

using namespace mx;

namespace {

const QString kAskForClosing = QStringLiteral("askForClosingSRViewKey");

class View3DWindow : public pluginfx::PluginRunTest {
protected:
    void startWithCurve() {
        storeCurve(pluginfx::archNodes(5));
        start();
        ASSERT_TRUE(MaxillonPluginFilter::isPluginON());
        controller = filter->srController();
        ASSERT_NE(controller, nullptr);
        view = controller->view();
    }
    MXSRViewContainerController* container() const {
        return controller->window()->findChild<MXSRViewContainerController*>(QStringLiteral("MXSRViewContainerController"));
    }
    QWidget* hostContent() const { return controller->window()->findChild<QWidget*>(QStringLiteral("SRContent")); }
    // The matrix of the current toolbar's item `identifier`.
    ButtonMatrix* matrixOf(const char* identifier) const {
        Toolbar* toolbar = controller->toolbar();
        for (QAction* item : toolbar->items())
            if (Toolbar::itemIdentifier(item) == QLatin1String(identifier))
                if (QWidget* v = toolbar->viewOfItem(item)) return v->findChild<ButtonMatrix*>();
        return nullptr;
    }
    void closeAnswering(const char* button) {
        mxtest::expectAlert()
            .message(QStringLiteral("Maxillon"))
            .informative(QStringLiteral("Are you sure you want to close the Surface Rendering Window?"))
            .buttons({QStringLiteral("No"), QStringLiteral("Yes")})
            .press(QString::fromLatin1(button));
        controller->window()->close();
    }

    QPointer<SRController> controller;
    SRView* view = nullptr;
};

// Beside the panoramic window: x + 30, the lower edge 10 above the panoramic window's middle (the
// window covers its upper half and extends upwards), the larger of half the screen width and 850
// wide (at most the screen's usable width), half the screen height + 20 high, kept inside the
// screen's usable area; the minimum width is that width.
TEST_F(View3DWindow, FrameBesideThePanoramicWindow) {
    QScreen* primary = QGuiApplication::primaryScreen();
    const QRect screen = primary->geometry();
    const QRect available = primary->availableGeometry();
    const QRect panoramicFrames[] = {QRect(100, 500, 900, 500), QRect(10, 40, 700, 400),
                                     QRect(screen.right() - 700, screen.bottom() - 450, 640, 400)};
    for (const QRect& requested : panoramicFrames) {
        SCOPED_TRACE(::testing::Message() << requested.x() << "," << requested.y());
        // The CPR window takes the 2D viewer's place.
        viewer->window()->setGeometry(requested);
        startWithCurve();
        const QRect panoramic = filter->window()->geometry();
        EXPECT_EQ(panoramic, requested);
        // (A screen narrower than 850, as the test platform's, gives its whole width.)
        const int width = std::min(std::max(screen.width() / 2, 850), available.width());
        const int height = std::min(screen.height() / 2 + 20, available.height());
        const int lowerEdge = panoramic.y() + panoramic.height() - panoramic.height() / 2 - 10;
        QRect expected(panoramic.x() + 30, lowerEdge - height, width, height);
        expected.moveLeft(std::clamp(expected.x(), available.x(), available.x() + available.width() - width));
        expected.moveTop(std::clamp(expected.y(), available.y(), available.y() + available.height() - height));
        const QRect frame = controller->window()->geometry();
        EXPECT_EQ(frame, expected);
        EXPECT_TRUE(available.contains(frame));
        // Unless the screen's top edge pushed it down: over the panoramic window's upper half, not
        // its lower one.
        if (expected.y() == lowerEdge - height) {
            EXPECT_LT(frame.top(), panoramic.top() + panoramic.height() / 2);
            EXPECT_LE(frame.bottom(), panoramic.top() + panoramic.height() / 2);
        }
        EXPECT_EQ(MXSRViewPlanState::forView(view).minimizedRect, expected);
        EXPECT_EQ(controller->window()->minimumWidth(), width);
        EXPECT_TRUE(controller->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        stop();
    }
}

TEST_F(View3DWindow, SetUpAndTearDownGiveTheHostItsToolbarAndViewsBack) {
    const int hooksBefore = platform::Hooks::installedCount();
    startWithCurve();
    // The container in the view's place, the view inside it, the slider below.
    MXSRViewContainerController* box = container();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), hostContent());
    EXPECT_EQ(view->parentWidget(), box->containerView());
    EXPECT_NE(box->slider(), nullptr);
    EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("Maxillon - 3D View"));
    // The surface settings: the Default preset, stored; the front view; the workspace started.
    EXPECT_FLOAT_EQ(controller->firstSurface(), 500.0f);
    EXPECT_FLOAT_EQ(controller->secondSurface(), 1100.0f);
    EXPECT_FLOAT_EQ(controller->resolution(), 0.6f);
    EXPECT_FALSE(controller->fusionSettingsWindow());
    EXPECT_EQ(controller->settings().value(QStringLiteral("secondSurface")), QVariant(1100.0f));
    ASSERT_NE(view->iso(1), nullptr);
    double direction[3];
    view->aCamera()->GetDirectionOfProjection(direction);
    EXPECT_NEAR(direction[1], 1.0, 1e-9);
    EXPECT_NE(SRViewMXAdd(view).state().actors.get(), nullptr);
    EXPECT_EQ(SRViewMXAdd::selfForBlock(), view);
    // The mini toolbar: tools, panels, mode, flexible space, transparency, orientation.
    ASSERT_NE(controller->toolbar(), nullptr);
    EXPECT_EQ(controller->toolbar()->identifier(), QStringLiteral("Maxillon Mini SR Toolbar Id2"));
    EXPECT_EQ(controller->windowToolbar(), controller->toolbar());
    const QStringList mini{"MXSRMiniTbTools", "MXSRMiniTbTranspTool", "MXSRMiniTbMode", Toolbar::flexibleSpaceItemIdentifier(),
                           "MXSRMiniTbMXTools", "MXSRMiniTbOrientation"};
    EXPECT_EQ(controller->toolbar()->itemIdentifiers(), mini);
    EXPECT_FALSE(controller->toolbar()->allowsUserCustomization());
    EXPECT_FALSE(SRControllerMXAdd(controller).hasOsiriXToolbar());
    // The twelve hooks on the view.
    const MXSRViewPlanState& state = MXSRViewPlanState::forView(view);
    EXPECT_EQ(state.aspects.size(), 8u);
    EXPECT_EQ(state.aspectsMouseEvent.size(), 4u);
    EXPECT_GE(platform::Hooks::installedCount() - hooksBefore, 12);
    for (const auto* list : {&state.aspects, &state.aspectsMouseEvent})
        for (const platform::HookToken& token : *list) EXPECT_TRUE(token.isInstalled());
    EXPECT_NE(controller->windowDelegate(), nullptr);

    // Swapping: the copy of the host toolbar, then the mini toolbar again, unchanged.
    SRControllerMXAdd(controller).swapToolbars();
    EXPECT_TRUE(SRControllerMXAdd(controller).hasOsiriXToolbar());
    EXPECT_EQ(controller->toolbar()->itemIdentifiers(), SRController::hostToolbarItemIdentifiers());
    EXPECT_TRUE(controller->toolbar()->allowsUserCustomization());
    SRControllerMXAdd(controller).swapToolbars();
    EXPECT_EQ(controller->toolbar()->itemIdentifiers(), mini);

    // Another view joins the host's area before the container: the tear-down takes only its own
    // container out.
    auto* other = new QWidget;
    other->setObjectName(QStringLiteral("OtherView"));
    static_cast<QVBoxLayout*>(hostContent()->layout())->insertWidget(0, other);

    std::vector<platform::HookToken> tokens = state.aspects;
    tokens.insert(tokens.end(), state.aspectsMouseEvent.begin(), state.aspectsMouseEvent.end());
    closeAnswering("Yes");
    EXPECT_EQ(filter->srController(), nullptr);
    EXPECT_EQ(view->parentWidget(), hostContent());
    EXPECT_EQ(container(), nullptr);
    EXPECT_EQ(hostContent()->findChild<QWidget*>(QStringLiteral("OtherView")), other);
    EXPECT_EQ(static_cast<QVBoxLayout*>(hostContent()->layout())->indexOf(view), 1);
    EXPECT_EQ(controller->toolbar()->identifier(), SRController::toolbarIdentifier());
    EXPECT_EQ(controller->windowToolbar(), controller->toolbar());
    for (const platform::HookToken& token : tokens) EXPECT_FALSE(token.isInstalled());
    EXPECT_EQ(controller->windowDelegate(), nullptr);
    EXPECT_TRUE(MXSRViewPlanState::forView(view).aspects.empty());
}

TEST_F(View3DWindow, CloseQuestion) {
    startWithCurve();
    // "No" keeps the window and its set-up.
    closeAnswering("No");
    EXPECT_EQ(filter->srController(), controller.data());
    EXPECT_NE(container(), nullptr);
    // Without the preference nothing is asked.
    platform::UserDefaults::standard().setBool(false, kAskForClosing);
    controller->window()->close();
    EXPECT_EQ(filter->srController(), nullptr);
    EXPECT_EQ(container(), nullptr);
    platform::UserDefaults::standard().removeObjectForKey(kAskForClosing);

    // The application quits: no question either.
    stop();
    startWithCurve();
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(NSApplicationWillTerminateNotification),
                                                       static_cast<const void*>(QCoreApplication::instance()));
    controller->window()->close();
    EXPECT_EQ(filter->srController(), nullptr);
    EXPECT_EQ(container(), nullptr);

    // The run's stop closes its 3D window without asking.
    stop();
    startWithCurve();
    ASSERT_NE(container(), nullptr);
    QPointer<MXSRViewContainerController> box = container();
    stop();
    EXPECT_FALSE(box);
}

TEST_F(View3DWindow, HooksActOnThePlanningViewOnly) {
    startWithCurve();
    view->setCurrentTool(SRTool3DRotate);
    // The key hook: the A key holds the actor mode.
    view->keyDown(platform::Event::keyEvent(platform::EventType::KeyDown, platform::ModifierFlag::DeviceBase, QStringLiteral("a"),
                                            QStringLiteral("a"), platform::KeyCode::A));
    EXPECT_TRUE(view3d::Input(view).isInteractorStyleTrackballActor());
    view->keyUp(platform::Event::keyEvent(platform::EventType::KeyUp, platform::ModifierFlag::DeviceBase, QStringLiteral("a"),
                                          QStringLiteral("a"), platform::KeyCode::A));
    EXPECT_FALSE(view3d::Input(view).isInteractorStyleTrackballActor());
    // The tool query: with Option the host answers its current tool (the event is dropped).
    view->setCurrentTool(SRToolZoom);
    const platform::Event option =
        platform::Event::mouseEvent(platform::EventType::LeftMouseDown, QPointF(5, 5), platform::ModifierFlag::Option | platform::ModifierFlag::DeviceBase);
    EXPECT_EQ(view->getTool(option), SRToolZoom);
    // The square view only redraws: the window keeps its size.
    const QSize size = controller->window()->size();
    view->squareView(nullptr);
    EXPECT_EQ(controller->window()->size(), size);
    // The yaw turns by -90 degrees too.
    double before[3], after[3];
    view->aCamera()->GetDirectionOfProjection(before);
    view->yaw(-90.0f);
    view->aCamera()->GetDirectionOfProjection(after);
    EXPECT_NEAR(before[0] * after[0] + before[1] * after[1] + before[2] * after[2], 0.0, 1e-9);
    // The mouse-up clears the one-shot flag.
    MXSRViewPlanState::forView(view).oneShotAlertActorModeDisableFlag = true;
    view->mouseUp(platform::Event::mouseEvent(platform::EventType::LeftMouseUp, QPointF(5, 5)));
    EXPECT_FALSE(MXSRViewPlanState::forView(view).oneShotAlertActorModeDisableFlag);

    closeAnswering("Yes");
    // Gone after the close: the host's tool query and key handling again.
    EXPECT_EQ(view->getTool(option), SRTool3DRotate);
    view->setCurrentTool(SRTool3DRotate);
    view->keyDown(platform::Event::keyEvent(platform::EventType::KeyDown, platform::ModifierFlag::DeviceBase, QStringLiteral("a"),
                                            QStringLiteral("a"), platform::KeyCode::A));
    EXPECT_FALSE(view3d::Input(view).isInteractorStyleTrackballActor());
}

TEST_F(View3DWindow, MiniToolbarButtonsActOnTheView) {
    startWithCurve();
    // The tools: the cell's tag is the tool.
    ButtonMatrix* tools = matrixOf("MXSRMiniTbTools");
    ASSERT_NE(tools, nullptr);
    ASSERT_EQ(tools->numberOfColumns(), 10);
    EXPECT_EQ(tools->cellAtColumn(5)->toolTip(), QStringLiteral("3D Point"));
    tools->performClickOnColumn(0);
    EXPECT_EQ(view->currentTool(), SRToolZoom);
    EXPECT_EQ(SRControllerMXAdd(controller).mx_getMXCurrentTool(), SRToolZoom);
    // The CBCT opacity cycles 1 -> 0.2 -> 0 -> 1 from the first surface's value: the default
    // preset hides the first surface behind the second, so the first click shows both, the next
    // makes them 0.2.
    ButtonMatrix* opacity = matrixOf("MXSRMiniTbMXTools");
    ASSERT_NE(opacity, nullptr);
    ASSERT_NE(view->iso(0), nullptr);
    EXPECT_FLOAT_EQ(float(view->iso(0)->GetProperty()->GetOpacity()), 0.0f);
    opacity->performClickOnColumn(0);
    EXPECT_FLOAT_EQ(float(view->iso(0)->GetProperty()->GetOpacity()), 1.0f);
    opacity->performClickOnColumn(0);
    EXPECT_FLOAT_EQ(float(view->iso(0)->GetProperty()->GetOpacity()), 0.2f);
    // "Top": the camera looks down.
    ButtonMatrix* orientation = matrixOf("MXSRMiniTbOrientation");
    ASSERT_NE(orientation, nullptr);
    orientation->performClickOnColumn(0);
    double direction[3];
    view->aCamera()->GetDirectionOfProjection(direction);
    EXPECT_NEAR(direction[2], -1.0, 1e-9);
    // The mode cells, switched off by the workspace's mode 0.
    ButtonMatrix* mode = matrixOf("MXSRMiniTbMode");
    ASSERT_NE(mode, nullptr);
    mode->setStateOfCellAtColumn(2, true);
    SRControllerMXAdd(controller).toolbarSetMXSRMiniToolbarItemStateOff();
    EXPECT_FALSE(mode->stateOfCellAtColumn(2));
}

TEST_F(View3DWindow, SliderAndSectionFollowEachOther) {
    startWithCurve();
    MXSRViewContainerController* box = container();
    ASSERT_NE(box, nullptr);
    CPRCurvedPath* curve = filter->cprController()->curvedPath();
    curve->setTransverseSectionPosition(0.73f);
    EXPECT_NEAR(box->sliderValue(), 0.73f, 1e-3);
    box->slider()->setValue(250);  // the user moves the slider
    EXPECT_NEAR(filter->cprController()->curvedPath()->transverseSectionPosition(), 0.25f, 1e-6);
    EXPECT_EQ(filter->implantRecords().ftspKey, QStringLiteral("0.250000"));
}

TEST_F(View3DWindow, OpenShowsTheWindowWithoutCloseButton) {
    startWithCurve();
    EXPECT_FALSE(controller->window()->isVisible());
    filter->view3DWindow().openSRViewer();
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_FALSE(SRControllerMXAdd::isCloseButtonEnabled(controller->window()));
    // A close button the window gets back after showing (as a window manager may give it) is taken
    // away again within a second.
    SRControllerMXAdd::setCloseButtonEnabled(controller->window(), true);
    mxtest::clock().advance(1.0);
    EXPECT_FALSE(SRControllerMXAdd::isCloseButtonEnabled(controller->window()));
    // A second request shows the same window again.
    filter->view3DWindow().openSRViewer();
    EXPECT_EQ(filter->srController(), controller.data());
}

TEST_F(View3DWindow, FirstCurveEditLoadsTheWindowOnce) {
    startWithoutCurve();
    ASSERT_TRUE(filter->shouldOpenSRViewAfterCurvedPathEdit());
    EXPECT_EQ(filter->srController(), nullptr);
    filter->view3DWindow().shouldOpenSRView();
    mxtest::clock().advance(2.9);
    EXPECT_EQ(filter->srController(), nullptr);
    mxtest::clock().advance(0.2);
    ASSERT_NE(filter->srController(), nullptr);
    EXPECT_FALSE(filter->srController()->window()->isVisible());  // loaded, not shown
    QPointer<SRController> loaded = filter->srController();
    filter->view3DWindow().shouldOpenSRView();
    mxtest::clock().advance(3.5);
    EXPECT_EQ(filter->srController(), loaded.data());
}

// Deactivating the application miniaturises the floating 3D window only while the panoramic window
// fills the screen.
TEST_F(View3DWindow, ApplicationDeactivationMiniaturisesOverAFullPanoramicWindow) {
    startWithCurve();
    filter->view3DWindow().openSRViewer();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    filter->window()->setGeometry(screen.x(), screen.y(), screen.width() / 2, screen.height() / 2);
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXApplicationDidResignActiveNotification),
                                                       static_cast<const void*>(QCoreApplication::instance()));
    EXPECT_FALSE(controller->window()->isMinimized());
    filter->window()->setGeometry(screen);
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXApplicationDidResignActiveNotification),
                                                       static_cast<const void*>(QCoreApplication::instance()));
    EXPECT_TRUE(controller->window()->isMinimized() || controller->window()->windowState().testFlag(Qt::WindowMinimized));
}

}  // namespace
