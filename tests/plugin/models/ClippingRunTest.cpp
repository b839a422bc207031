// The clipping plane in a planning run on the jaw phantom: the pose kept in the plan (eight numbers)
// brings a tilted clip back at the next opening exactly where it cut, a pose of seven numbers is not
// used, the opening's restore offer, the menu items of the clipped surfaces, and a picture of the
// clipped, capped surfaces.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkRenderer.h>
#include <vtkPNGWriter.h>
#include <vtkPlane.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkWindowToImageFilter.h>

#include <QVTKOpenGLNativeWidget.h>

#include "tests/support/plugin/PluginFixture.h"
#include "platform/Log.h"
#include "plugin/models/MXClipPlaneWindowController.h"
#include <QCheckBox>
#include "plugin/models/logic/MXPlaneClipper.h"
#include "plugin/models/SRViewMXClipping.h"
#include "plugin/models/ModelsJaw.h"
#include "plugin/view3d/Queries.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/SurfaceOpacity.h"
#include "plugin/models/RunRecords.h"
#include "tests/support/host/SurfaceFixtures.h"
#include "tests/support/plugin/ModelMeshes.h"

namespace {

using mx::SRViewMXClipping;

using surfacefx::meshOf;

using mxtest::finishClips;

class ClippingRun : public pluginfx::PluginRunTest {
protected:
    SRView* view() const { return filter->getSRView(); }
    QVariantList& pose() { return mx::models::RunRecords::of(*filter).clippingPlanePositionArray; }
};

TEST_F(ClippingRun, ATiltedClipComesBackWhereItCut) {
    startWith3DView();
    SRViewMXClipping clipping(view());
    mx::models::Jaw(view()).setIsMaxillary(false);
    filter->menu().runCommand(QStringLiteral("_clipIsoSurface"));
    ASSERT_NE(clipping.clipPlaneWindowController(), nullptr);
    clipping.rotateClippingPlaneWithX(15.0, -8.0);
    clipping.translateClippingPlaneWithZ(2.5);
    // The part above the plane is kept, and capped.
    clipping.mx_toggleClipIsoSurfaceBelow();
    clipping.setCapClippedSurfaces(true);
    finishClips();
    clipping.clipPlaneWindowController()->clip();
    finishClips();
    ASSERT_NE(clipping.clippedIso0SurfaceActor(), nullptr);
    // The pose: the plane actor's full matrix, the kept side and the cap.
    ASSERT_EQ(pose().size(), 8);
    EXPECT_NEAR(pose().at(3).toDouble(), 15.0, 1e-9);
    EXPECT_NEAR(pose().at(4).toDouble(), -8.0, 1e-9);
    EXPECT_FALSE(pose().at(6).toBool());
    EXPECT_TRUE(pose().at(7).toBool());
    vtkNew<vtkPolyData> before;
    before->DeepCopy(meshOf(clipping.clippedIso0SurfaceActor()));
    ASSERT_GT(before->GetNumberOfPolys(), 100);
    const mx::MXPlaneFunction cut = mx::MXPlaneClipper::functionOfPlane(clipping.cuttingPlane());

    stop();
    start();
    ASSERT_NE(view(), nullptr);
    // Asked at the opening; restored silently (no window), the plane hidden.
    EXPECT_EQ(pose().size(), 8);
    mxtest::expectAlert().message(QStringLiteral("Clipped 3D Surface found")).press(QStringLiteral("Yes"));
    SRViewMXClipping restored(view());
    restored.mx_checkClippedIsoSurface();
    finishClips();
    EXPECT_EQ(restored.clipPlaneWindowController(), nullptr);
    ASSERT_NE(restored.clippingPlaneActor(), nullptr);
    EXPECT_DOUBLE_EQ(restored.clippingPlaneActor()->GetProperty()->GetOpacity(), 0.0);
    EXPECT_FALSE(restored.getClipIsoSurfaceBelow());
    EXPECT_TRUE(restored.getCapClippedSurfaces());
    const mx::MXPlaneFunction again = mx::MXPlaneClipper::functionOfPlane(restored.cuttingPlane());
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(again.a[k], cut.a[k], 1e-9);
    EXPECT_NEAR(again.d, cut.d, 1e-9);
    vtkPolyData* after = meshOf(restored.clippedIso0SurfaceActor());
    ASSERT_NE(after, nullptr);
    ASSERT_EQ(after->GetNumberOfPoints(), before->GetNumberOfPoints());
    ASSERT_EQ(after->GetNumberOfPolys(), before->GetNumberOfPolys());
    double largest = 0.0;
    for (vtkIdType i = 0; i < after->GetNumberOfPoints(); ++i)
        for (int k = 0; k < 3; ++k) largest = std::max(largest, std::abs(after->GetPoint(i)[k] - before->GetPoint(i)[k]));
    EXPECT_LT(largest, 1e-4);
}

// The menu's clipping with a saved pose: the window opens, the pose's kept side and cap are taken
// after it showed, and the window shows the cap once the clipping's announcement is delivered.
TEST_F(ClippingRun, TheWindowShowsTheSavedPosesCap) {
    startWith3DView();
    for (const bool cap : {true, false}) {
        SCOPED_TRACE(cap);
        pose() = QVariantList{0.0, 0.0, 2.0, 0.0, 0.0, 0.0, true, cap};
        SRViewMXClipping clipping(view());
        filter->menu().runCommand(QStringLiteral("_clipIsoSurface"));
        ASSERT_NE(clipping.clipPlaneWindowController(), nullptr);
        EXPECT_EQ(clipping.getCapClippedSurfaces(), cap);
        finishClips();
        EXPECT_EQ(clipping.clipPlaneWindowController()->capCheckBox()->isChecked(), cap);
        clipping.clipPlaneWindowController()->cancel();
        finishClips();
    }
}

TEST_F(ClippingRun, APoseOfSevenNumbersIsNotUsed) {
    startWith3DView();
    pose() = QVariantList{1.0, 2.0, 3.0, 10.0, 0.0, 0.0, true};
    SRViewMXClipping clipping(view());
    mx::models::Jaw(view()).setIsMaxillary(true);
    platform::LogCapture log;
    filter->menu().runCommand(QStringLiteral("_clipIsoSurface"));
    EXPECT_TRUE(log.contains("Maxillon : *** No Clipping Plane Position saved"));
    vtkActor* plane = clipping.clippingPlaneActor();
    ASSERT_NE(plane, nullptr);
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(plane->GetPosition()[k], 0.0);
        EXPECT_DOUBLE_EQ(plane->GetOrientation()[k], 0.0);
    }
    // The jaw decides the side: a maxilla keeps what lies above.
    EXPECT_FALSE(clipping.getClipIsoSurfaceBelow());
    clipping.clipPlaneWindowController()->cancel();
    finishClips();
    // At an opening such a pose gets the ordinary offer, not the restore.
    platform::UserDefaults::standard().setBool(true, QStringLiteral("askForClippingKey"));
    mxtest::expectAlert().message(QStringLiteral("Maxillon")).press(QStringLiteral("No"));
    clipping.mx_checkClippedIsoSurface();
}

TEST_F(ClippingRun, NoToTheRestoreForgetsThePose) {
    startWith3DView();
    pose() = QVariantList{0.0, 0.0, 1.0, 0.0, 0.0, 0.0, true, false};
    mxtest::expectAlert().message(QStringLiteral("Clipped 3D Surface found")).press(QStringLiteral("No"));
    SRViewMXClipping(view()).mx_checkClippedIsoSurface();
    EXPECT_TRUE(pose().isEmpty());
    EXPECT_EQ(SRViewMXClipping(view()).clippingPlaneActor(), nullptr);
}

TEST_F(ClippingRun, MenuItemsFollowTheClippedSurfaces) {
    startWith3DView();
    mx::SRViewMXAdd add(view());
    QAction* deleteItem = filter->menu().menuItem(QStringLiteral("_SRDeleteClipIsoSurfaceMenuItem"));
    ASSERT_NE(deleteItem, nullptr);
    filter->menu().configureMenuItems();
    EXPECT_FALSE(deleteItem->isEnabled());
    filter->menu().runCommand(QStringLiteral("_clipIsoSurface"));
    finishClips();
    SRViewMXClipping(view()).clipPlaneWindowController()->clip();
    finishClips();
    EXPECT_TRUE(deleteItem->isEnabled());
    EXPECT_EQ(pose().size(), 8);
    filter->menu().runCommand(QStringLiteral("_deleteClippedIsoSurface"));
    EXPECT_FALSE(deleteItem->isEnabled());
    EXPECT_TRUE(pose().isEmpty());
    EXPECT_FALSE(mx::view3d::Queries(add.view()).mx_isClippedIso0());
    EXPECT_FALSE(mx::view3d::Queries(add.view()).mx_isClippedIso1());
    // The surface that showed clipped shows uncut.
    EXPECT_DOUBLE_EQ(mx::view3d::SurfaceOpacity(add.view()).getIso1SurfaceOpacity(), 1.0);
}

// The run ends while a preview computes: the window closes, the actors go, the late result is
// dropped.
TEST_F(ClippingRun, TheRunEndsWhileAPreviewComputes) {
    startWith3DView();
    QPointer<SRView> shown(view());
    filter->menu().runCommand(QStringLiteral("_clipIsoSurface"));
    ASSERT_TRUE(SRViewMXClipping(shown).isClipping());
    mx::MXClipPlaneWindowController* window = SRViewMXClipping(shown).clipPlaneWindowController();
    ASSERT_NE(window, nullptr);
    QPointer<QWidget> clipWindow(window->window());
    stop();
    finishClips();
    EXPECT_FALSE(mx::MaxillonPluginFilter::isPluginON());
    EXPECT_TRUE(clipWindow.isNull() || !clipWindow->isVisible());
    if (shown) {
        SRViewMXClipping clipping(shown);
        EXPECT_EQ(clipping.clippingPlaneActor(), nullptr);
        EXPECT_EQ(clipping.clippedIsoSurfaceActor(), nullptr);
        EXPECT_EQ(clipping.clipPlaneWindowController(), nullptr);
    }
}

// The host removes its first surface: its clipped form goes, the other is clipped again.
TEST_F(ClippingRun, ASurfaceRemovedByTheHost) {
    startWith3DView();
    SRViewMXClipping clipping(view());
    filter->menu().runCommand(QStringLiteral("_clipIsoSurface"));
    finishClips();
    clipping.clipPlaneWindowController()->clip();
    finishClips();
    ASSERT_NE(clipping.clippedIso0SurfaceActor(), nullptr);
    ASSERT_NE(clipping.clippedIso1SurfaceActor(), nullptr);
    platform::LogCapture log;
    view()->deleteActor(0);
    mxtest::clock().drain();
    finishClips();
    EXPECT_TRUE(log.contains("Maxillon : Clipped surfaces updating"));
    EXPECT_EQ(clipping.clippedIso0SurfaceActor(), nullptr);
    ASSERT_NE(clipping.clippedIso1SurfaceActor(), nullptr);
    EXPECT_DOUBLE_EQ(mx::view3d::SurfaceOpacity(view()).getClippedIso1SurfaceOpacity(), 1.0);
    EXPECT_EQ(pose().size(), 8);
}

// The clipped, capped surfaces of the phantom, pictured from the front (under an X display).
TEST_F(ClippingRun, PictureOfTheClippedSurfaces) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    startWith3DView();
    SRViewMXClipping clipping(view());
    mx::models::Jaw(view()).setIsMaxillary(false);
    filter->menu().runCommand(QStringLiteral("_clipIsoSurface"));
    clipping.rotateClippingPlaneWithX(12.0, 0.0);
    clipping.translateClippingPlaneWithZ(3.0);
    clipping.setCapClippedSurfaces(true);
    clipping.setShowCapDuringPreview(true);
    finishClips();
    clipping.clipPlaneWindowController()->clip();
    finishClips();
    mx::SRViewMXAdd add(view());
    mx::view3d::SurfaceOpacity(add.view()).setClippedISOSurfaceOpacity(1.0);
    mx::view3d::SurfaceOpacity(add.view()).setClippedISO1SurfaceOpacity(1.0);
    filter->view3DWindow().openSRViewer();
    view3d::PlanActors(add.view()).removeTspPlaneActor();
    // From the front and above, so that the cap on the cut shows.
    view()->coView();
    view()->aCamera()->Elevation(35.0);
    view()->aCamera()->OrthogonalizeViewUp();
    view()->aCamera()->Zoom(2.2);
    view()->aRenderer()->ResetCameraClippingRange();
    ASSERT_TRUE(pluginfx::processEventsUntil([&] { return view()->isVisible() && view()->vtkWidget()->isValid(); }));
    view()->display();
    vtkNew<vtkWindowToImageFilter> grabber;
    grabber->SetInput(view()->renderWindow());
    grabber->ReadFrontBufferOff();
    grabber->Update();
    const QString path = QDir(mxtest::binaryDir()).filePath(QStringLiteral("maxillon-clipped-test.png"));
    vtkNew<vtkPNGWriter> writer;
    writer->SetFileName(path.toLocal8Bit().constData());
    writer->SetInputConnection(grabber->GetOutputPort());
    writer->Write();
    QImage picture(path);
    ASSERT_FALSE(picture.isNull());
    // The clipped bone shows: a good part of the picture is not background.
    const QRgb background = picture.pixel(2, 2);
    int drawn = 0;
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4) drawn += picture.pixel(x, y) != background;
    EXPECT_GT(drawn, (picture.width() / 4) * (picture.height() / 4) / 20);
}

}  // namespace
