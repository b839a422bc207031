// Implants placed on the transverse sections of the jaw phantom sit in its bone in the 3D planning
// view, and the view's picture (taken from its render window under an X display) shows them with
// the arch curve. The picture routine every 3D picture goes through writes what a render window
// holds, upright, into the folder it is given.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSize>

#include <cmath>

#include <QVTKOpenGLNativeWidget.h>
#include <vtkNew.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>

#include "tests/support/plugin/PluginFixture.h"
#include "host/surface/SRView.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/Picture.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SurfaceOpacity.h"
#include "tests/support/host/SurfaceFixtures.h"

using namespace mx;

namespace {

using surfacefx::hasDisplay;

class View3DPicture : public pluginfx::PlanRunTest {
protected:
    // Implants on five sections as the middle transverse view gives them: the axis from the crest
    // of the bone 11 mm down its middle, relative to the section centre (the curve point at the
    // bone's mid-height).
    void placeImplants() {
        const auto& g = pluginfx::phantom().volume.geometry;
        const double middle = (g.boneBottomZ + g.boneTopZ) / 2.0;
        const double crest = -(g.crestZ - middle);  // image y grows downwards
        for (float position : {0.2f, 0.35f, 0.5f, 0.65f, 0.8f}) {
            auto record = implantRecord(position, 16);
            record->parentROIRelativePoints() = {platform::Point2D{0.0, crest}, platform::Point2D{0.0, crest + 11.0}};
            record->setImplantWidth(0.41f);
            record->setImplantLength(1.0f);
            keys << MXPluginHub::ftspKeyWithFtsp(position);
            filter->implantRecords().transverseViewDataDic.insert(keys.back(), record);
        }
    }
    QStringList keys;
};

TEST_F(View3DPicture, ImplantsSitInTheBoneWhereTheTransverseViewPlacedThem) {
    storeCurve(pluginfx::archNodes(5));
    start();
    ASSERT_NE(filter->getSRView(), nullptr);
    placeImplants();
    view3d::PlanActors(filter->getSRView()).renderAllImplants();
    ASSERT_EQ(SRViewMXAdd(filter->getSRView()).state().actors.get()->implantActorDic.size(), keys.size());
    const auto& g = pluginfx::phantom().volume.geometry;
    for (const QString& key : keys) {
        double p0[3], p1[3];
        ASSERT_TRUE(MXImplantServices::shared()->computeP0(*filter, p0, p1, key));
        // The collar on the crest, the apex 10 mm down, the body (4.1 mm wide) inside the ridge (the
        // curve of five nodes follows the ridge's middle within about a millimetre).
        EXPECT_NEAR(p0[2], g.crestZ, 0.3) << key.toStdString();
        EXPECT_NEAR(p1[2], g.crestZ - 10.0, 0.3) << key.toStdString();
        EXPECT_GT(p1[2], g.boneBottomZ) << key.toStdString();
        for (const double* p : {p0, p1}) {
            double s = 0, u = 0;
            g.archCoordinates(p[0], p[1], s, u);
            EXPECT_LT(std::fabs(u) + 2.05, g.boneWidth / 2.0) << key.toStdString();
            EXPECT_NEAR(u, 0.0, 1.2) << key.toStdString();
        }
    }
}

TEST_F(View3DPicture, PictureShowsTheImplantsAndTheCurve) {
    if (!hasDisplay()) GTEST_SKIP() << "needs an X display (the tests run under xvfb-run)";
    platform::Dispatch::useVirtualClock(false);
    storeCurve(pluginfx::archNodes(5));
    start();
    placeImplants();
    const QString path = QDir(mxtest::homeDir()).filePath(QStringLiteral("maxillon-3d.png"));
    ASSERT_TRUE(filter->view3DWindow().save3DViewPicture(path));
    QImage picture(path);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), filter->getSRView()->vtkWidget()->size() * filter->getSRView()->vtkWidget()->devicePixelRatio());
    // Implant blue, tube yellow and curve green pixels.
    int blue = 0, yellow = 0, green = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.blue() > c.red() + 40 && c.blue() > c.green() + 40) ++blue;
            if (c.red() > 150 && c.green() > 150 && c.blue() < 90) ++yellow;
            if (c.green() > c.red() + 60 && c.green() > c.blue() + 60) ++green;
        }
    EXPECT_GT(blue, 200);
    EXPECT_GT(yellow, 50);
    EXPECT_GT(green, 50);
    if (const QByteArray keep = qgetenv("MX_TEST_PICTURE_DIR"); !keep.isEmpty())
        QFile::copy(path, QDir(QString::fromLocal8Bit(keep)).filePath(QStringLiteral("maxillon-3d-test.png")));
    stop();
}

// The picture's bone see-through: a stored bone opacity from 0.1 to 0.6 is kept; below or above,
// the bone is shown at 0.35 (opaque bone would hide the implants, hidden bone shows nothing).
TEST_F(View3DPicture, PictureKeepsABoneSeeThroughFromATenthToSixTenths) {
    if (!hasDisplay()) GTEST_SKIP() << "needs an X display (the tests run under xvfb-run)";
    platform::Dispatch::useVirtualClock(false);
    storeCurve(pluginfx::archNodes(5));
    start();
    const QString path = QDir(mxtest::homeDir()).filePath(QStringLiteral("maxillon-3d-bone.png"));
    const struct { double stored, shown; } cases[] = {{0.1, 0.1}, {0.6, 0.6}, {0.09, 0.35}, {0.61, 0.35}, {1.0, 0.35}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(filter->view3DWindow().save3DViewPicture(path));  // the window exists from here on
        SRViewMXAdd add(filter->getSRView());
        view3d::SurfaceOpacity(add.view()).setISOSurfaceOpacity(c.stored);
        ASSERT_NEAR(view3d::SurfaceOpacity(add.view()).getIso0SurfaceOpacity(), c.stored, 1e-9);
        ASSERT_TRUE(filter->view3DWindow().save3DViewPicture(path));
        EXPECT_NEAR(view3d::SurfaceOpacity(add.view()).getIso0SurfaceOpacity(), c.shown, 1e-9);
    }
    stop();
}

// The wait before a picture of the 3D view ends when the view is on show with a valid GL widget, and
// only then: hidden, its widget still valid, the view is not shown however long the wait.
TEST_F(View3DPicture, TheWaitForTheViewEndsWhenTheViewIsOnShow) {
    if (!hasDisplay()) GTEST_SKIP() << "needs an X display (the tests run under xvfb-run)";
    platform::Dispatch::useVirtualClock(false);
    storeCurve(pluginfx::archNodes(5));
    start();
    filter->view3DWindow().openSRViewer();
    SRView* view = filter->getSRView();
    ASSERT_NE(view, nullptr);
    const int guard = 5 * 60 * 1000;
    ASSERT_TRUE(view3d::waitUntilShown(view, guard));
    ASSERT_TRUE(view->vtkWidget()->isValid());
    view->window()->hide();
    EXPECT_FALSE(view3d::waitUntilShown(view, 300));
    view->window()->show();
    EXPECT_TRUE(view3d::waitUntilShown(view, guard));
    stop();
}

// A window drawn off-screen, blue above and red below, written from either of its buffers into a
// folder that is not there yet: the PNG has the window's size and shows it upright. Where the folder
// cannot be made (a file stands in its place) no picture is written and the routine says so.
TEST(RenderWindowPicture, WritesTheWindowUprightFromEitherBufferIntoAFolderItMakes) {
    if (!hasDisplay()) GTEST_SKIP() << "needs an X display (the tests run under xvfb-run)";
    vtkNew<vtkRenderer> below, above;
    below->SetViewport(0.0, 0.0, 1.0, 0.5);
    below->SetBackground(1.0, 0.0, 0.0);
    above->SetViewport(0.0, 0.5, 1.0, 1.0);
    above->SetBackground(0.0, 0.0, 1.0);
    vtkNew<vtkRenderWindow> window;
    window->SetOffScreenRendering(1);
    window->SetSize(64, 48);
    window->AddRenderer(below);
    window->AddRenderer(above);
    window->Render();
    const QDir home(mxtest::homeDir());
    const struct {
        view3d::PictureBuffer buffer;
        const char* folder;
    } cases[] = {{view3d::PictureBuffer::Drawn, "pictures/drawn/nested"}, {view3d::PictureBuffer::Shown, "pictures/shown/nested"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString folder = home.filePath(QString::fromLatin1(c.folder));
        QDir(folder).removeRecursively();
        const QString path = QDir(folder).filePath(QStringLiteral("window.png"));
        ASSERT_TRUE(view3d::writePicture(window, path, c.buffer));
        const QImage picture(path);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(64, 48));
        EXPECT_EQ(picture.pixelColor(32, 5), QColor(0, 0, 255));
        EXPECT_EQ(picture.pixelColor(32, 42), QColor(255, 0, 0));
    }
    // Drawn anew (green) without being put on show: the drawn buffer has the new picture, the shown
    // one still the one before.
    below->SetBackground(0.0, 1.0, 0.0);
    above->SetBackground(0.0, 1.0, 0.0);
    window->SwapBuffersOff();
    const QString drawn = home.filePath(QStringLiteral("pictures/drawn.png")), shown = home.filePath(QStringLiteral("pictures/shown.png"));
    ASSERT_TRUE(view3d::writePicture(window, drawn, view3d::PictureBuffer::Drawn));
    ASSERT_TRUE(view3d::writePicture(window, shown, view3d::PictureBuffer::Shown));
    EXPECT_EQ(QImage(drawn).pixelColor(32, 5), QColor(0, 255, 0));
    EXPECT_EQ(QImage(shown).pixelColor(32, 5), QColor(0, 0, 255));
    window->SwapBuffersOn();
    QDir(home.filePath(QStringLiteral("pictures"))).mkpath(QStringLiteral("."));
    QFile blocker(home.filePath(QStringLiteral("pictures/blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString blocked = home.filePath(QStringLiteral("pictures/blocker/window.png"));
    EXPECT_FALSE(view3d::writePicture(window, blocked));
    EXPECT_FALSE(QFile::exists(blocked));
}

}  // namespace
