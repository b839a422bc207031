// The clipping window driven through its controls: the sliders move the plane by differences (a
// slider at 5 then 2 leaves the plane 2 mm up), zeroing the sliders keeps a pose dragged in the 3D
// view, a double-click on a slider takes back that slider's whole amount, the mouse-up rule of the
// cap, and the buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>

#include <QTest>

#include <vtkActor.h>
#include <vtkProperty.h>

#include "tests/support/plugin/AnnouncementCount.h"
#include "tests/support/plugin/RefreshChecks.h"
#include "tests/support/plugin/SRViewFixture.h"
#include "TestSupport.h"
#include "host/surface/SRView.h"
#include "platform/Bundle.h"
#include "platform/Events.h"
#include "plugin/models/MXClipPlaneWindowController.h"
#include "plugin/models/ModelsAnnouncements.h"
#include "plugin/models/SRViewMXClipping.h"

using namespace mx;

namespace {

class ClipPlaneWindow : public ::testing::Test {
protected:
    void SetUp() override {
        controller = mxtest::blockController();
        view = controller->view();
        SRViewMXClipping(view).startClippingPlaneAndClip(false);
        finish();
        window = SRViewMXClipping(view).clipPlaneWindowController();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
    }
    void TearDown() override {
        if (window) window->cancel();
        finish();
    }
    static void finish() {
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        mxtest::clock().drain();
    }
    vtkActor* plane() const { return SRViewMXClipping(view).clippingPlaneActor(); }
    // Moves a slider as a drag does (a value change without a mouse-up).
    static void drag(QSlider* slider, double units) { slider->setValue(int(std::lround(units * MXClipPlaneWindowController::kSliderStepsPerUnit))); }
    QPushButton* button(const char* name) const { return window->window()->findChild<QPushButton*>(QString::fromLatin1(name)); }

    std::unique_ptr<SRController> controller;
    SRView* view = nullptr;
    MXClipPlaneWindowController* window = nullptr;
};

TEST_F(ClipPlaneWindow, TranslationByDifferences) {
    const double x = plane()->GetPosition()[0], y = plane()->GetPosition()[1];
    drag(window->translateZSlider(), 5.0);
    EXPECT_DOUBLE_EQ(plane()->GetPosition()[2], 5.0);
    // The slider moves the plane up and down only.
    EXPECT_DOUBLE_EQ(plane()->GetPosition()[0], x);
    EXPECT_DOUBLE_EQ(plane()->GetPosition()[1], y);
    drag(window->translateZSlider(), 2.0);
    EXPECT_DOUBLE_EQ(plane()->GetPosition()[2], 2.0);
    EXPECT_DOUBLE_EQ(window->previousZ(), 2.0);
    finish();
    // The clips ran after the moves: the plane keeps its z only.
    EXPECT_DOUBLE_EQ(plane()->GetPosition()[2], 2.0);
}

TEST_F(ClipPlaneWindow, ZeroedSlidersKeepADraggedPose) {
    drag(window->translateZSlider(), 3.0);
    drag(window->rotateYSlider(), 10.0);
    // A drag of the plane in the 3D view.
    plane()->SetPosition(0.0, 0.0, 7.0);
    plane()->SetOrientation(0.0, 10.0, 5.0);
    double before[3];
    plane()->GetOrientation(before);
    button("resetSlidersButton")->click();
    EXPECT_EQ(window->translateZSlider()->value(), 0);
    EXPECT_EQ(window->rotateYSlider()->value(), 0);
    EXPECT_DOUBLE_EQ(plane()->GetPosition()[2], 7.0);
    double after[3];
    plane()->GetOrientation(after);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(after[k], before[k], 1e-9);
    // The next change moves from there.
    drag(window->translateZSlider(), 1.5);
    EXPECT_DOUBLE_EQ(plane()->GetPosition()[2], 8.5);
}

TEST_F(ClipPlaneWindow, DoubleClickTakesBackTheWholeTilt) {
    drag(window->rotateXSlider(), 12.0);
    drag(window->rotateXSlider(), 20.0);
    EXPECT_NEAR(plane()->GetOrientation()[0], 20.0, 1e-9);
    // A left double-click on the slider, as the window receives it.
    QSlider* slider = window->rotateXSlider();
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &doubleClick);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_NEAR(plane()->GetOrientation()[0], 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(window->previousAngleX(), 0.0);
    // The same through the current event of the action.
    drag(slider, 8.0);
    {
        const platform::CurrentEventScope current(
            platform::Event::mouseEvent(platform::EventType::LeftMouseDown, QPointF(5, 5), platform::ModifierFlag::DeviceBase, 2));
        window->rotateX();
    }
    EXPECT_EQ(slider->value(), 0);
    EXPECT_NEAR(plane()->GetOrientation()[0], 0.0, 1e-9);
}

TEST_F(ClipPlaneWindow, OnlyTheMouseUpBuildsTheCap) {
    const struct {
        platform::EventType type;
        bool cap;
    } cases[] = {{platform::EventType::LeftMouseDragged, false}, {platform::EventType::LeftMouseUp, true},
                 {platform::EventType::LeftMouseDown, false}};
    for (const auto& c : cases) {
        const platform::CurrentEventScope current(platform::Event::mouseEvent(c.type, QPointF(1, 1)));
        window->translateZ();
        EXPECT_EQ(SRViewMXClipping(view).getShowCapDuringPreview(), c.cap) << int(c.type);
    }
    // A release on a slider (the end of its drag).
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    SRViewMXClipping(view).setShowCapDuringPreview(false);
    QApplication::sendEvent(window->rotateYSlider(), &release);
    EXPECT_TRUE(SRViewMXClipping(view).getShowCapDuringPreview());
}

TEST_F(ClipPlaneWindow, ResetPutsThePlaneBack) {
    drag(window->translateZSlider(), -4.0);
    drag(window->rotateXSlider(), 15.0);
    drag(window->rotateYSlider(), -7.5);
    button("resetButton")->click();
    EXPECT_EQ(window->rotateXSlider()->value(), 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(plane()->GetPosition()[k], 0.0);
        EXPECT_NEAR(plane()->GetOrientation()[k], 0.0, 1e-9);
    }
}

TEST_F(ClipPlaneWindow, ToggleCapAndSurfaceChoice) {
    SRViewMXClipping clipping(view);
    const bool below = clipping.getClipIsoSurfaceBelow();
    button("inverseButton")->click();
    EXPECT_EQ(clipping.getClipIsoSurfaceBelow(), !below);
    window->capCheckBox()->click();
    EXPECT_TRUE(clipping.getCapClippedSurfaces());
    window->isoSurfacePopUp()->setCurrentIndex(0);
    window->selectIsoSurface();
    EXPECT_TRUE(clipping.getClipFirstIsoSurface());
    finish();
    // configure shows the view's state again.
    clipping.setCapClippedSurfaces(false);
    clipping.mx_clipSecondIsoSurface();
    window->configure();
    EXPECT_FALSE(window->capCheckBox()->isChecked());
    EXPECT_EQ(window->isoSurfacePopUp()->currentIndex(), 1);
}

// One key on the cap box or the turn-over button is one announcement of the clipping: the
// setting changes and the preview is clipped again (its cut follows the kept side); the refresh the
// announcement brings changes nothing in the view or the settings.
TEST_F(ClipPlaneWindow, OneKeyIsOneAnnouncementThePreviewFollowsAndTheRefreshChangesNothing) {
    SRViewMXClipping clipping(view);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
    const bool cap = clipping.getCapClippedSurfaces();
    EXPECT_EQ(announcefx::announcementsDuring(MXModelsDidChangeNotification, view, [&] {
                  QTest::keyClick(window->capCheckBox(), Qt::Key_Space);
                  finish();
              }),
              1);
    EXPECT_EQ(clipping.getCapClippedSurfaces(), !cap);
    EXPECT_EQ(window->capCheckBox()->isChecked(), !cap);
    vtkActor* preview = clipping.clippedIsoSurfaceActor();
    ASSERT_NE(preview, nullptr);
    const auto previewZ = [&] {
        double bounds[6];
        clipping.clippedIsoSurfaceActor()->GetBounds(bounds);
        return std::array<double, 2>{bounds[4], bounds[5]};
    };
    const std::array<double, 2> before = previewZ();
    const bool below = clipping.getClipIsoSurfaceBelow();
    EXPECT_EQ(announcefx::announcementsDuring(MXModelsDidChangeNotification, view, [&] {
                  QTest::keyClick(button("inverseButton"), Qt::Key_Space);
                  finish();
              }),
              1);
    EXPECT_EQ(clipping.getClipIsoSurfaceBelow(), !below);
    // The other side of the plane is kept: the preview's cut lies at the other end of its height.
    const std::array<double, 2> after = previewZ();
    EXPECT_TRUE(below ? after[0] > before[0] + 1.0 : after[1] < before[1] - 1.0) << before[0] << " " << before[1] << " -> " << after[0] << " " << after[1];
    const auto settings = [&] {
        return QByteArray::number(int(clipping.getCapClippedSurfaces())) + QByteArray::number(int(clipping.getClipIsoSurfaceBelow())) +
               QByteArray::number(int(clipping.getClipFirstIsoSurface()));
    };
    EXPECT_TRUE(refreshfx::refreshChangesNothing({view, settings, nullptr},
                                                 refreshfx::announcedTo(MXModelsDidChangeNotification, view,
                                                                        platform::Announcements::Kinds(models::ModelsChange::Clipping))));
}

// The view's changes reach the window by the clipping's announcement: the settings its editor
// changed (the cap box shows the flag) and the view's new surface settings (once the main queue is
// drained the pop-up offers only the surface there is); the window's refresh takes no undo step and
// announces nothing.
TEST_F(ClipPlaneWindow, ShowsTheViewsChangesOnceAnnouncedAndItsRefreshOnlyShows) {
    SRViewMXClipping clipping(view);
    clipping.mx_clipSecondIsoSurface();
    clipping.setCapClippedSurfaces(true);
    EXPECT_FALSE(window->capCheckBox()->isChecked());
    finish();
    ASSERT_TRUE(window->capCheckBox()->isChecked());
    EXPECT_EQ(window->isoSurfacePopUp()->currentIndex(), 1);
    controller->setUseSecondSurface(false);
    controller->renderSurfaces();
    ASSERT_EQ(view->iso(1), nullptr);
    clipping.mx_didApplySettings();
    finish();
    EXPECT_EQ(window->isoSurfacePopUp()->currentIndex(), 0);
    EXPECT_TRUE(window->capCheckBox()->isChecked());
    auto* items = qobject_cast<QStandardItemModel*>(window->isoSurfacePopUp()->model());
    ASSERT_NE(items, nullptr);
    EXPECT_TRUE(items->item(0)->isEnabled());
    EXPECT_FALSE(items->item(1)->isEnabled());
    EXPECT_TRUE(refreshfx::refreshOnlyShows(nullptr, [&] { window->configure(); }));
}

// The surface pop-up shows the surface the preview clips: the chosen one when both are there, the
// only one there is otherwise, whatever was chosen.
TEST_F(ClipPlaneWindow, SurfaceChoiceFollowsTheSurfacesThere) {
    const struct {
        const char* name;
        int removed;  // the surface taken away, -1 for none
        bool chooseFirst;
        int shown;
    } cases[] = {
        {"both, the first chosen", -1, true, 0},
        {"both, the second chosen", -1, false, 1},
        {"only the first, the second chosen", 1, false, 0},
        {"only the second, the first chosen", 0, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto other = mxtest::blockController();
        if (c.removed >= 0) {
            other->setUseFirstSurface(c.removed != 0);
            other->setUseSecondSurface(c.removed != 1);
            other->renderSurfaces();
        }
        SRView* otherView = other->view();
        ASSERT_EQ(otherView->iso(0) != nullptr, c.removed != 0);
        ASSERT_EQ(otherView->iso(1) != nullptr, c.removed != 1);
        SRViewMXClipping clipping(otherView);
        clipping.startClippingPlaneAndClip(false);
        finish();
        MXClipPlaneWindowController* otherWindow = clipping.clipPlaneWindowController();
        ASSERT_NE(otherWindow, nullptr);
        if (c.chooseFirst)
            clipping.mx_clipFirstIsoSurface();
        else
            clipping.mx_clipSecondIsoSurface();
        otherWindow->configure();
        EXPECT_EQ(otherWindow->isoSurfacePopUp()->currentIndex(), c.shown);
        otherWindow->cancel();
        finish();
    }
}

// The window from its layout: every control there, laid out (its picture kept in the build folder).
TEST_F(ClipPlaneWindow, LayoutHoldsEveryControl) {
    for (const char* name : {"inverseButton", "resetButton", "resetSlidersButton", "cancelButton", "clipButton"})
        EXPECT_NE(button(name), nullptr) << name;
    EXPECT_EQ(window->isoSurfacePopUp()->count(), 2);
    EXPECT_EQ(window->translateZSlider()->maximum(), 500);
    EXPECT_EQ(window->rotateXSlider()->minimum(), -450);
    const QImage picture = window->window()->grab().toImage();
    EXPECT_GT(picture.width(), 200);
    picture.save(QDir(mxtest::binaryDir()).filePath(QStringLiteral("maxillon-clip-window-test.png")));
}

// Beside each slider its value: the offset in mm, the tilts in degrees, following every move, the
// double-click, Reset and Reset Sliders; in the window from the layout and in the one made in code
// (no layout in the bundle).
TEST_F(ClipPlaneWindow, SlidersShowTheirValues) {
    QTemporaryDir emptyBundle;
    ASSERT_TRUE(QFile::copy(QDir(platform::Bundle::plugin().resourcePath()).filePath(QStringLiteral("Info.json")),
                            QDir(emptyBundle.path()).filePath(QStringLiteral("Info.json"))));
    platform::Bundle::setPluginResourcesDir(emptyBundle.path());
    MXClipPlaneWindowController inCode(view);
    platform::Bundle::setPluginResourcesDir(QString());
    const QString degree(QChar(0x00B0));
    for (MXClipPlaneWindowController* w : {window, &inCode}) {
        SCOPED_TRACE(w == window ? "layout" : "code");
        auto text = [w](const char* name) { return w->window()->findChild<QLabel*>(QString::fromLatin1(name)); };
        QLabel* z = text("translateZValue");
        QLabel* x = text("rotateXValue");
        QLabel* y = text("rotateYValue");
        ASSERT_NE(z, nullptr);
        ASSERT_NE(x, nullptr);
        ASSERT_NE(y, nullptr);
        // Beside their sliders, in the same window.
        EXPECT_EQ(z->window(), w->translateZSlider()->window());
        EXPECT_EQ(z->text(), QStringLiteral("0.0 mm"));
        EXPECT_EQ(x->text(), QStringLiteral("0.0") + degree);
        drag(w->translateZSlider(), 2.5);
        drag(w->rotateXSlider(), -7.5);
        drag(w->rotateYSlider(), 45.0);
        EXPECT_EQ(z->text(), QStringLiteral("2.5 mm"));
        EXPECT_EQ(x->text(), QStringLiteral("-7.5") + degree);
        EXPECT_EQ(y->text(), QStringLiteral("45.0") + degree);
        drag(w->translateZSlider(), -50.0);
        EXPECT_EQ(z->text(), QStringLiteral("-50.0 mm"));
        // The double-click zeroes its slider and its text.
        QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->rotateXSlider(), &doubleClick);
        EXPECT_EQ(x->text(), QStringLiteral("0.0") + degree);
        EXPECT_EQ(y->text(), QStringLiteral("45.0") + degree);
        w->resetSliders();
        EXPECT_EQ(z->text(), QStringLiteral("0.0 mm"));
        EXPECT_EQ(y->text(), QStringLiteral("0.0") + degree);
        drag(w->translateZSlider(), 0.1);
        drag(w->rotateYSlider(), -0.1);
        EXPECT_EQ(z->text(), QStringLiteral("0.1 mm"));
        EXPECT_EQ(y->text(), QStringLiteral("-0.1") + degree);
        w->resetClippingPlane();
        EXPECT_EQ(z->text(), QStringLiteral("0.0 mm"));
        EXPECT_EQ(y->text(), QStringLiteral("0.0") + degree);
    }
}

TEST_F(ClipPlaneWindow, CloseBoxCancelsClipDoesNot) {
    // Closing the window cancels: plane and preview go.
    window->window()->close();
    EXPECT_EQ(plane(), nullptr);
    EXPECT_EQ(SRViewMXClipping(view).clippedIsoSurfaceActor(), nullptr);
    EXPECT_FALSE(window->isClipping());
    // Clip: the final clip, not cancelled by the closing.
    SRViewMXClipping(view).startClippingPlaneAndClip(false);
    finish();
    drag(window->translateZSlider(), 1.0);
    finish();
    button("clipButton")->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->isClipping());
    finish();
    EXPECT_NE(plane(), nullptr);
    EXPECT_NE(SRViewMXClipping(view).clippedIso1SurfaceActor(), nullptr);
    EXPECT_EQ(window->translateZSlider()->value(), 0);
    window = nullptr;
}

}  // namespace
