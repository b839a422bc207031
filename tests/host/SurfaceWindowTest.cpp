// The 3D surface window: its controller, window, toolbar and settings, the iso-surfaces it builds
// from the phantom jaw, the host's 3D and 2D points, the camera, the hook points, and (under an X
// display) picking on the rendered surfaces, moving the view into a container and a screenshot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <QVTKOpenGLNativeWidget.h>
#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkImageData.h>
#include <vtkInteractorStyleTrackballActor.h>
#include <vtkObjectFactory.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkMassProperties.h>
#include <vtkMatrix4x4.h>
#include <vtkOBJExporter.h>
#include <vtkPNGWriter.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRendererCollection.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>
#include <vtkTriangleFilter.h>
#include <vtkUnsignedCharArray.h>
#include <vtkPointData.h>
#include <vtkWindowToImageFilter.h>
#include <vtkWorldPointPicker.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "TestSupport.h"
#include "host/dicom/DicomSeriesReader.h"
#include "host/imaging/IsoSurface.h"
#include "host/plugins/PluginManager.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "host/viewer/ViewerController.h"
#include "host/widgets/ButtonMatrix.h"
#include "host/widgets/Toolbar.h"
#include "platform/Dispatch.h"
#include "platform/Hooks.h"
#include "platform/NotificationCenter.h"
#include "tests/support/host/ViewerFixtures.h"
#include "tools/phantom/Phantom.h"
#include "tests/support/host/SurfaceFixtures.h"

using platform::HookToken;
using platform::Hooks;

namespace {

// ---- The phantom jaw as a slice list ----

const mx::phantom::Volume& surfacePhantom() {
    // The static is filled once, by the lambda at the first call, and later calls hand out the
    // same volume, so the tests of a run share one phantom. It measures 128 x 128 x 64 voxels at
    // 0.6 mm, so the voxel centres span 127 * 0.6 = 76.2 mm in x and y. It is const: a test that
    // needs other parameters generates its own volume, as the uneven series below does.
    static const mx::phantom::Volume volume = [] {
        mx::phantom::Parameters parameters;
        parameters.columns = 128;
        parameters.rows = 128;
        parameters.slices = 64;
        parameters.pixelSpacing = 0.6;
        parameters.sliceSpacing = 0.6;
        std::string error;
        auto generated = mx::phantom::generate(parameters, &error);
        EXPECT_TRUE(generated) << error;
        return *generated;
    }();
    return volume;
}

// Has to equal pixelSpacing and sliceSpacing in surfacePhantom(). Expected positions and
// tolerances are computed from it, so changing one without the other shifts both.
constexpr double kVoxel = 0.6;  // mm, the phantom's pixel and slice spacing

// The same anatomy described by slices whose rows run along patient +y and whose columns run
// along patient -x (an oblique frame for the grid).
std::shared_ptr<DCMPixList> turnedPixListOf(const mx::phantom::Volume& volume) {
    // A row of a turned slice runs along patient y, so its length is the phantom's row count, and
    // the number of rows is the phantom's column count. Both are 128 here, but the index
    // arithmetic below keeps them apart.
    const int width = volume.rows, height = volume.columns;
    const size_t plane = static_cast<size_t>(width) * height;
    auto list = std::make_shared<DCMPixList>();
    // One block holds the voxels of the whole series, and each slice gets the shared block plus
    // its own offset. With 128 x 128 pixels a plane is 16384 floats, so slice 2 starts at 32768.
    auto block = PixelData::allocate(plane * volume.slices);
    // The x of the last voxel centre, the origin plus 127 * 0.6 = 76.2 mm. The turned rows start
    // there because moving down a column goes towards -x.
    const double xMax = volume.origin.x + (volume.columns - 1) * volume.pixelSpacing;
    for (int k = 0; k < volume.slices; ++k) {
        float* out = block->data() + k * plane;
        // Pixel (i, j) takes column 127 - j and row i of the phantom: pixel (5, 0) is read from
        // column 127, row 5, and pixel (5, 1) from column 126, row 5. This has to agree with the
        // orientation and the origin given below, or the anatomy would land in another place.
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) out[j * width + i] = volume.at(volume.columns - 1 - j, i, k);
        auto pix = std::make_shared<DCMPix>();
        pix->setPwidth(width);
        pix->setPheight(height);
        pix->setfImage(block, k * plane);
        pix->setPixelSpacingX(volume.pixelSpacing);
        pix->setPixelSpacingY(volume.pixelSpacing);
        // Row direction (0, 1, 0), column direction (-1, 0, 0), then the normal. Their cross
        // product is (0, 0, 1), so the frame is right-handed and the slices still stack along +z.
        const double orientation[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
        pix->setOrientationDouble(orientation);
        // The patient position of pixel (0, 0), which was read from the last column and the first
        // row of the phantom: largest x, smallest y.
        const double origin[3] = {xMax, volume.origin.y, volume.sliceZ[k]};
        pix->setOriginDouble(origin);
        list->push_back(pix);
    }
    return list;
}

// ---- Known geometry of the jaw ----

struct Box {
    // In the order VTK uses for bounds: xmin, xmax, ymin, ymax, zmin, zmax. The tests index it
    // directly, so b[5] is the top and b[0] the smallest x.
    double b[6];
};

// The outer bounds of bone and crowns: the arch ends give x and the posterior y, the buccal front
// the anterior y, the inferior border and the crown tips z.
Box boneBounds(const mx::phantom::Geometry& g) {
    // The z passed to archPoint is 0 because just x and y of these points are used. The x range is
    // mirrored from one arch end, which holds for a jaw symmetric about x = 0. The larger y of the
    // two end corners is taken since the flat end face may be slanted.
    const auto endBuccal = g.archPoint(g.halfLength, g.boneWidth / 2, 0);
    const auto endLingual = g.archPoint(g.halfLength, -g.boneWidth / 2, 0);
    const auto front = g.archPoint(0, g.boneWidth / 2, 0);
    // Starts at the top of the bone, so a jaw without present teeth still gets a box that ends at
    // the bone.
    double crownTop = g.boneTopZ;
    for (const auto& tooth : g.teeth)
        if (tooth.present) crownTop = std::max(crownTop, tooth.crownTip.z);
    return {{-endBuccal.x, endBuccal.x, front.y, std::max(endBuccal.y, endLingual.y), g.boneBottomZ, crownTop}};
}

// Returns the bounds by value, so a box taken before renderSurfaces() can still be compared after
// the mesh it came from has been replaced.
Box boundsOf(vtkPolyData* mesh) {
    Box box;
    mesh->GetBounds(box.b);
    return box;
}

void expectBoundsNear(const Box& actual, const Box& expected, double tolerance, const char* what) {
    static const char* names[6] = {"xmin", "xmax", "ymin", "ymax", "zmin", "zmax"};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(actual.b[i], expected.b[i], tolerance) << what << " " << names[i];
}

using surfacefx::meshOf;

// vtkMassProperties measures triangles, so the mesh goes through a triangle filter first, which
// turns other polygons and strips into triangles.
double areaOf(vtkPolyData* mesh) {
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputData(mesh);
    auto mass = vtkSmartPointer<vtkMassProperties>::New();
    mass->SetInputConnection(triangles->GetOutputPort());
    mass->Update();
    return mass->GetSurfaceArea();
}

// A controller whose surfaces follow the voxels exactly: full resolution, no decimation, no
// smoothing; bone at 500, teeth at 2000 (between the cortical bone's and the teeth's values).
std::unique_ptr<SRController> exactController(const QString& name = QStringLiteral("PHANTOM^JAW")) {
    // There is no 2D viewer behind this controller. The setters just store their values, so the
    // order among them does not matter, but renderSurfaces() has to come last: it is the call that
    // turns them into surfaces. A test that changes a setting afterwards has to call it again.
    auto controller = std::make_unique<SRController>(viewerfx::phantomPixList(surfacePhantom()), nullptr, name);
    controller->setResolution(1.0f);
    controller->setShouldDecimate(false);
    controller->setShouldSmooth(false);
    controller->setFirstSurface(500.0f);
    controller->setSecondSurface(2000.0f);
    controller->setUseFirstSurface(true);
    controller->setUseSecondSurface(true);
    controller->renderSurfaces();
    return controller;
}

// ---- Display and input ----

using surfacefx::hasDisplay;

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper it would
// leave the helper and the test would go on. It has to be the first statement of a test, before a
// window is shown or a pixel is read.
#define REQUIRE_DISPLAY() \
    if (!hasDisplay()) GTEST_SKIP() << "needs an X display (the tests run under xvfb-run)"

// Shows the window and waits until its VTK widget can render.
bool showAndWait(SRController& controller) {
    // Shows the window, then runs the event loop until the widget has its OpenGL context and the
    // render window has a height. Both come about through events, so a single check right after
    // showWindow() could be too early. Returns false when the wait runs out, and callers assert on
    // the result before they render or pick.
    controller.showWindow();
    QVTKOpenGLNativeWidget* widget = controller.view()->vtkWidget();
    const bool shown = mxtest::clock().runUntil([&] {
        QApplication::processEvents();
        return widget->isValid() && controller.view()->renderWindow()->GetSize()[1] > 0;
    });
    // Draws once so that the camera and the window size used by widgetPointOfWorld() belong to a
    // rendered picture. Skipped when the widget never became valid, since there is then no context
    // to draw with.
    if (shown) controller.view()->display();
    return shown;
}

QWidget* vtkWidgetOf(SRView* view) { return view->vtkWidget(); }

// Builds a left-button event for a position local to the VTK widget. Qt wants the same point in
// three frames (widget, window, screen), and all three are derived from the local one. buttons()
// describes the state after the event, so a release carries no button while a press carries the
// left one. sendEvent() delivers at once, which is why the event can live on the stack and the
// effects can be checked on return.
void sendMouse(SRView* view, QEvent::Type type, QPointF local, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* widget = vtkWidgetOf(view);
    const QPointF inWindow = local + QPointF(widget->mapTo(widget->window(), QPoint(0, 0)));
    const QPointF global = local + QPointF(widget->mapToGlobal(QPoint(0, 0)));
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, inWindow, global, Qt::LeftButton, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

// Press and release at the same place with no move between them, so a click never turns into a
// drag. Both are handled when this returns.
void click(SRView* view, QPointF local, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    sendMouse(view, QEvent::MouseButtonPress, local, modifiers);
    sendMouse(view, QEvent::MouseButtonRelease, local, modifiers);
}

// The text matters to handlers that look at the characters: the key hooks below compare them with
// "x", so Key_X is sent with that text. Arrow keys and Backspace are recognised by their code and
// are sent without any.
void sendKey(SRView* view, QEvent::Type type, int key, const QString& text = QString()) {
    QKeyEvent event(type, key, Qt::NoModifier, text);
    QApplication::sendEvent(vtkWidgetOf(view), &event);
}

void sendEnter(SRView* view) {
    QWidget* widget = vtkWidgetOf(view);
    const QPointF local(10, 10);
    QEnterEvent event(local, local + QPointF(widget->mapTo(widget->window(), QPoint(0, 0))),
                      local + QPointF(widget->mapToGlobal(QPoint(0, 0))));
    QApplication::sendEvent(widget, &event);
}

// The widget position (Qt: y down) that shows the world point, after a render.
QPointF widgetPointOfWorld(SRView* view, const double p[3]) {
    // Projects the point with the current camera, then converts VTK display pixels (origin bottom
    // left, device pixels) to Qt positions (origin top left, logical pixels). With a height of 600
    // and a ratio of 2, display point (300, 599) becomes (150, 0), the top edge. The camera and
    // the window size must be final: moving the view afterwards makes the result stale.
    vtkRenderer* renderer = view->aRenderer();
    renderer->SetWorldPoint(p[0], p[1], p[2], 1.0);
    renderer->WorldToDisplay();
    double d[3];
    renderer->GetDisplayPoint(d);
    const double ratio = view->vtkWidget()->effectiveDevicePixelRatio();
    const int height = view->renderWindow()->GetSize()[1];
    return QPointF(d[0] / ratio, (height - 1 - d[1]) / ratio);
}

double distance(const platform::Point3D& a, const double b[3]) {
    return std::sqrt((a.x - b[0]) * (a.x - b[0]) + (a.y - b[1]) * (a.y - b[1]) + (a.z - b[2]) * (a.z - b[2]));
}

// Pixels of the render window that differ from the background.
double coveredFraction(vtkRenderWindow* window) {
    // Reads the picture from the back buffer and counts pixels by brightness. By default the
    // filter renders the window again before reading, so the result reflects the scene as it is
    // now and not an older frame.
    auto grab = vtkSmartPointer<vtkWindowToImageFilter>::New();
    grab->SetInput(window);
    grab->ReadFrontBufferOff();
    grab->Update();
    vtkImageData* image = grab->GetOutput();
    auto* pixels = vtkUnsignedCharArray::SafeDownCast(image->GetPointData()->GetScalars());
    if (!pixels) return 0;
    const int components = pixels->GetNumberOfComponents();
    vtkIdType covered = 0;
    for (vtkIdType i = 0; i < pixels->GetNumberOfTuples(); ++i) {
        int sum = 0;
        // Adds up at most three channels, so an alpha channel would not count as brightness. The
        // limit is on the sum: (20, 20, 20) gives 60 and is still background, (21, 20, 20) gives
        // 61 and counts as covered. It relies on the view having a dark background.
        for (int c = 0; c < std::min(components, 3); ++c) sum += pixels->GetValue(i * components + c);
        if (sum > 60) ++covered;
    }
    // An empty picture gives 0 instead of a division by zero.
    return pixels->GetNumberOfTuples() ? double(covered) / pixels->GetNumberOfTuples() : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Window, toolbar, settings
// ---------------------------------------------------------------------------------------------

TEST(SurfaceWindow, OpensHiddenWithTheHostToolbarAndItsSettings) {
    // No viewer is passed, so viewer2D() has to be null, and the window has to stay hidden until
    // showWindow() is called.
    SRController controller(viewerfx::phantomPixList(surfacePhantom()), nullptr, QStringLiteral("PHANTOM^JAW"));
    ASSERT_NE(controller.window(), nullptr);
    EXPECT_FALSE(controller.window()->isVisible());
    ASSERT_NE(controller.view(), nullptr);
    EXPECT_EQ(controller.view()->controller(), &controller);
    EXPECT_TRUE(controller.window()->isAncestorOf(controller.view()));
    EXPECT_EQ(controller.currentStudy().name, QStringLiteral("PHANTOM^JAW"));
    EXPECT_EQ(controller.viewer2D(), nullptr);

    // The host toolbar is current and shown; its tools matrix shows the view's tool.
    ASSERT_NE(controller.toolbar(), nullptr);
    // toolbar() and windowToolbar() are set separately, as the swapping test below does. Here both
    // have to name the host's own toolbar.
    EXPECT_EQ(controller.toolbar(), controller.windowToolbar());
    EXPECT_EQ(controller.toolbar()->identifier(), SRController::toolbarIdentifier());
    EXPECT_EQ(controller.toolbar()->itemIdentifiers(), SRController::hostToolbarItemIdentifiers());
    ASSERT_NE(controller.toolsMatrix(), nullptr);
    EXPECT_EQ(controller.toolsMatrix()->selectedTag(), SRTool3DRotate);
    EXPECT_EQ(controller.view()->currentTool(), SRTool3DRotate);

    // The saved settings start with the 13 current values; the bone surface is built at once.
    const QVariantMap& s = controller.settings();
    // The exact count guards against a setting that is added or dropped without its saved entry.
    // Five of the entries are then compared by key with the getters, covering a float, an int, a
    // bool and a colour.
    EXPECT_EQ(s.size(), 13);
    EXPECT_FLOAT_EQ(s.value("resolution").toFloat(), controller.resolution());
    EXPECT_FLOAT_EQ(s.value("firstSurface").toFloat(), controller.firstSurface());
    EXPECT_EQ(s.value("smooth").toInt(), controller.smooth());
    EXPECT_EQ(s.value("firstColor").value<QColor>(), controller.firstColor());
    EXPECT_EQ(s.value("useSecondSurface").toBool(), controller.useSecondSurface());
    EXPECT_TRUE(controller.blendingSettings().isEmpty());
    EXPECT_FALSE(controller.fusionSettingsWindow());
    // Asking for iso(0) is a first need, so the view has the surface ready when this returns.
    // Index 0 is the first surface and index 1 the second, which is off by default and therefore
    // null.
    EXPECT_NE(controller.view()->iso(0), nullptr);
    EXPECT_EQ(controller.view()->iso(1), nullptr);
    EXPECT_EQ(controller.view()->iso(2), nullptr);

    // The outline box spans the volume (voxel centres).
    ASSERT_NE(controller.view()->outlineRect(), nullptr);
    double outline[6];
    controller.view()->outlineRect()->GetBounds(outline);
    const auto& v = surfacePhantom();
    // The box runs from the first to the last voxel centre, 76.2 mm in x and y. A box drawn around
    // the voxel edges would be half a voxel, 0.3 mm, larger on each side and fail the 1e-4
    // tolerance.
    const Box volumeBox{{v.origin.x, v.origin.x + (v.columns - 1) * kVoxel, v.origin.y,
                         v.origin.y + (v.rows - 1) * kVoxel, v.sliceZ.front(), v.sliceZ.back()}};
    expectBoundsNear(Box{{outline[0], outline[1], outline[2], outline[3], outline[4], outline[5]}}, volumeBox, 1e-4,
                     "outline");
    EXPECT_TRUE(controller.view()->isOrientationWidgetOn());
}

TEST(SurfaceWindow, SurfaceSettingsRoundTripAndReachTheSurfaces) {
    // Sets every pair of settings to two different values (0.8 and 0.3, 450 and 1900), so a getter
    // or a hook argument that mixed up the first and the second surface would show. The values are
    // followed from the setters to the getters, then to the arguments of changeActor, and at last
    // to the properties of the actors.
    SRController controller(viewerfx::phantomPixList(surfacePhantom()), nullptr, QString());
    controller.setResolution(0.75f);
    controller.setShouldDecimate(true);
    controller.setShouldSmooth(false);
    controller.setFirstSurface(450.0f);
    controller.setSecondSurface(1900.0f);
    controller.setFirstTransparency(0.8f);
    controller.setSecondTransparency(0.3f);
    controller.setDecimate(0.25f);
    controller.setSmooth(7);
    controller.setFirstColor(QColor(250, 200, 150));
    controller.setSecondColor(QColor(10, 20, 30));
    controller.setUseFirstSurface(true);
    controller.setUseSecondSurface(true);

    EXPECT_FLOAT_EQ(controller.resolution(), 0.75f);
    EXPECT_TRUE(controller.shouldDecimate());
    EXPECT_FALSE(controller.shouldSmooth());
    EXPECT_FLOAT_EQ(controller.firstSurface(), 450.0f);
    EXPECT_FLOAT_EQ(controller.secondSurface(), 1900.0f);
    EXPECT_FLOAT_EQ(controller.firstTransparency(), 0.8f);
    EXPECT_FLOAT_EQ(controller.secondTransparency(), 0.3f);
    EXPECT_FLOAT_EQ(controller.decimate(), 0.25f);
    EXPECT_EQ(controller.smooth(), 7);
    EXPECT_EQ(controller.firstColor(), QColor(250, 200, 150));
    EXPECT_EQ(controller.secondColor(), QColor(10, 20, 30));
    EXPECT_TRUE(controller.useFirstSurface());
    EXPECT_TRUE(controller.useSecondSurface());
    // Setters only store: the saved dictionary keeps its values.
    EXPECT_NE(controller.settings().value("firstSurface").toFloat(), 450.0f);

    // The fields stand in the order of the hook's eleven arguments, because the hook fills the
    // struct by position. Moving a field without moving the argument would store, say, the level
    // as the resolution.
    struct Call {
        long index;
        bool useDecimate;
        float decimate;
        bool useSmooth;
        int smooth;
        float level, resolution, red, green, blue, opacity;
    };
    std::vector<Call> calls;
    // Bound to this view, so surfaces built by other views are not recorded. The lambda writes to
    // calls by reference, and calls is declared before the token so that it is destroyed after it.
    HookToken token = Hooks::after<SRView::ChangeActorSignature>(
        controller.view(), "SRView", "changeActor:::::::::::",
        [&](SRView*, const long& i, const bool& ud, const float& d, const bool& us, const int& sm, const float& level,
            const float& res, const float& r, const float& g, const float& b, const float& a) {
            calls.push_back({i, ud, d, us, sm, level, res, r, g, b, a});
        });
    ASSERT_TRUE(token);
    controller.renderSurfaces();
    // One call for each surface that is switched on, the first surface before the second. The
    // checks below rely on that order.
    ASSERT_EQ(calls.size(), 2u);
    const Call& first = calls[0];
    EXPECT_EQ(first.index, 0);
    EXPECT_TRUE(first.useDecimate);
    EXPECT_FLOAT_EQ(first.decimate, 0.25f);
    EXPECT_FALSE(first.useSmooth);
    EXPECT_EQ(first.smooth, 7);
    EXPECT_FLOAT_EQ(first.level, 450.0f);
    EXPECT_FLOAT_EQ(first.resolution, 0.75f);
    // Colours reach the view as fractions of 255: red 250 arrives as 0.980 and the second
    // surface's blue 30 as 0.118.
    EXPECT_NEAR(first.red, 250 / 255.0, 1e-6);
    EXPECT_NEAR(first.green, 200 / 255.0, 1e-6);
    EXPECT_NEAR(first.blue, 150 / 255.0, 1e-6);
    // The value called transparency is passed on unchanged as the opacity, not as 1 minus it: 0.8
    // stays 0.8, so a larger value gives a more solid surface. The actor checks at the end of the
    // test show the same.
    EXPECT_FLOAT_EQ(first.opacity, 0.8f);
    const Call& second = calls[1];
    EXPECT_EQ(second.index, 1);
    EXPECT_FLOAT_EQ(second.level, 1900.0f);
    EXPECT_FLOAT_EQ(second.opacity, 0.3f);
    EXPECT_NEAR(second.blue, 30 / 255.0, 1e-6);

    // The actors carry the colours and opacities.
    ASSERT_NE(controller.view()->iso(0), nullptr);
    ASSERT_NE(controller.view()->iso(1), nullptr);
    double color[3];
    controller.view()->iso(1)->GetProperty()->GetColor(color);
    EXPECT_NEAR(color[0], 10 / 255.0, 1e-6);
    EXPECT_NEAR(controller.view()->iso(0)->GetProperty()->GetOpacity(), 0.8, 1e-6);
    EXPECT_NEAR(controller.view()->iso(1)->GetProperty()->GetOpacity(), 0.3, 1e-6);
}

// ---------------------------------------------------------------------------------------------
// Surfaces
// ---------------------------------------------------------------------------------------------

TEST(SurfaceWindow, BoneAndTeethSurfacesMatchThePhantomGeometry) {
    auto controller = exactController();
    const mx::phantom::Geometry& g = surfacePhantom().geometry;
    // Plain pointers to meshes the view's actors hold. They may be used here because the test does
    // not render the surfaces again and the controller lives to the end.
    vtkPolyData* bone = meshOf(controller->view()->iso(0));
    vtkPolyData* teeth = meshOf(controller->view()->iso(1));
    ASSERT_NE(bone, nullptr);
    ASSERT_NE(teeth, nullptr);

    // The bone surface (with the crowns on it) spans the known jaw to within a voxel.
    expectBoundsNear(boundsOf(bone), boneBounds(g), kVoxel, "bone surface");

    // Teeth: from the root tips (inside the bone) to the crown tips, inside the bone's x/y span.
    double rootBottom = g.crestZ, crownTop = g.crestZ;
    // Both limits start at the crest and are widened by the teeth that are present, the root tips
    // downwards and the crown tips upwards. Missing teeth are skipped, since they leave no voxels
    // to find.
    for (const auto& tooth : g.teeth)
        if (tooth.present) {
            rootBottom = std::min(rootBottom, tooth.rootTip.z);
            crownTop = std::max(crownTop, tooth.crownTip.z);
        }
    const Box teethBox = boundsOf(teeth);
    const Box boneBox = boneBounds(g);
    EXPECT_NEAR(teethBox.b[5], crownTop, kVoxel);
    EXPECT_NEAR(teethBox.b[4], rootBottom, kVoxel);
    // Strictly inside, with no tolerance: the second surface's level of 2000 lies above the
    // cortical bone, so a surface reaching the buccal bone border would mean that bone had been
    // taken for teeth.
    EXPECT_GT(teethBox.b[0], boneBox.b[0]);
    EXPECT_LT(teethBox.b[1], boneBox.b[1]);
    EXPECT_GT(teethBox.b[2], boneBox.b[2]);

    // Area: the outer bone surface (rounded-rectangle section along the arch, two flat ends) plus
    // the inner border of the cortical shell, minus what the teeth cover, plus the crowns.
    const double w = g.boneWidth, h = g.boneHeight, r = g.cornerRadius, c = g.corticalThickness;
    // halfLength runs from the middle of the arch to one end, hence the factor of two.
    const double length = 2 * g.halfLength;
    const double outer = (2 * (w + h) - (8 - 2 * M_PI) * r) * length + 2 * (w * h - (4 - M_PI) * r * r);
    // The cavity is the section moved inwards by the cortical thickness on each side. The corner
    // radius shrinks by the same amount and stops at 0 when the shell is thicker than the
    // rounding. The length loses one thickness at each end.
    const double innerW = w - 2 * c, innerH = h - 2 * c, innerR = std::max(r - c, 0.0);
    const double inner = (2 * (innerW + innerH) - (8 - 2 * M_PI) * innerR) * (length - 2 * c);
    const double area = areaOf(bone);
    // The band is wide because the teeth are not part of the formula: they cover some bone and add
    // their crowns. With an outer area of 3000 and an inner one of 2000 the mesh may measure from
    // 4500 to 6750.
    EXPECT_GT(area, 0.9 * (outer + inner)) << "outer " << outer << " inner " << inner;
    EXPECT_LT(area, 1.35 * (outer + inner)) << "outer " << outer << " inner " << inner;
}

// Goes through several settings on one controller, each followed by renderSurfaces(). The steps
// build on each other: the second surface stays off from the first change on, and the coarse mesh
// is the yardstick for the decimated one.
TEST(SurfaceWindow, SwitchedOffSurfaceIsAbsentAndCoarserResolutionKeepsTheShape) {
    auto controller = exactController();
    // Kept as a number, because the mesh it is read from is replaced by the next renderSurfaces().
    const vtkIdType fullTriangles = meshOf(controller->view()->iso(0))->GetNumberOfCells();

    controller->setUseSecondSurface(false);
    controller->setResolution(0.5f);
    controller->renderSurfaces();
    EXPECT_EQ(controller->view()->iso(1), nullptr);
    // Held by a smart pointer, unlike the other meshes: the next renderSurfaces() puts a new mesh
    // in its place, and this one is still needed afterwards to compare the number of cells.
    vtkSmartPointer<vtkPolyData> coarse = meshOf(controller->view()->iso(0));
    ASSERT_NE(coarse, nullptr);
    // The number of triangles of a surface goes with the square of the grid's fineness, so half
    // the resolution leaves roughly a quarter. Asking for less than half leaves room for
    // differences in detail.
    EXPECT_LT(coarse->GetNumberOfCells(), fullTriangles / 2);
    // The grid is half as fine: the shape stays within one coarse voxel.
    expectBoundsNear(boundsOf(coarse), boneBounds(surfacePhantom().geometry), 2 * kVoxel, "coarse bone surface");

    // Decimation removes triangles, smoothing keeps the shape.
    controller->setShouldDecimate(true);
    // A reduction of 0.5 aims at half the triangles. The check below accepts anything under 70
    // percent of the coarse mesh, so it does not depend on the decimation reaching its target
    // exactly. Resolution is still 0.5, so both meshes come from the same grid.
    controller->setDecimate(0.5f);
    controller->setShouldSmooth(true);
    controller->setSmooth(10);
    controller->renderSurfaces();
    vtkPolyData* simplified = meshOf(controller->view()->iso(0));
    ASSERT_NE(simplified, nullptr);
    EXPECT_LT(simplified->GetNumberOfCells(), coarse->GetNumberOfCells() * 0.7);
    expectBoundsNear(boundsOf(simplified), boneBounds(surfacePhantom().geometry), 2 * kVoxel, "decimated bone surface");

    // A level above every voxel gives no surface, the first one off removes it.
    controller->setFirstSurface(10000.0f);
    // With nothing to extract, iso(0) has to be null and not an actor with an empty mesh, so
    // callers can test the pointer alone.
    controller->renderSurfaces();
    EXPECT_EQ(controller->view()->iso(0), nullptr);
    // Back to a level that does give a surface, so that the null below can come from nothing but
    // the switch.
    controller->setFirstSurface(500.0f);
    controller->setUseFirstSurface(false);
    controller->renderSurfaces();
    EXPECT_EQ(controller->view()->iso(0), nullptr);
    EXPECT_EQ(controller->view()->iso(1), nullptr);
}

TEST(SurfaceWindow, RenderSurfacesReadsTheVoxelsAsTheyAreNow) {
    // The list is kept by the test so that its voxels can be changed behind the controller's back.
    // No call tells the controller about the change: renderSurfaces() has to notice it by itself.
    auto pixList = viewerfx::phantomPixList(surfacePhantom());
    SRController controller(pixList, nullptr, QString());
    controller.setResolution(1.0f);
    controller.setShouldDecimate(false);
    controller.setShouldSmooth(false);
    controller.setFirstSurface(500.0f);
    controller.renderSurfaces();
    // A copy of the bounds, taken before the voxels change and the mesh is replaced.
    const Box before = boundsOf(meshOf(controller.view()->iso(0)));
    // A block of "bone" burnt into the voxels high above the jaw shows after the next render.
    DCMPix& top = *pixList->back();
    // Fills 10 x 10 pixels, columns and rows 10 to 19, which is 6 to 11.4 mm from the volume's
    // corner. This lies at smaller x than the jaw and, on the last slice, above it, so both the
    // smallest x and the largest z of the surface have to move.
    for (int j = 10; j < 20; ++j)
        for (int i = 10; i < 20; ++i) top.fImage()[j * top.pwidth() + i] = 3000.0f;
    controller.renderSurfaces();
    const Box after = boundsOf(meshOf(controller.view()->iso(0)));
    EXPECT_LT(after.b[0], before.b[0]);
    EXPECT_GT(after.b[5], before.b[5]);
}

// Works on IsoSurface directly, without a window. Each variant of the series describes the same
// jaw, so the bounds of the straight series serve as the reference, except for the uneven one,
// whose slices lie elsewhere and which is compared with its own geometry.
TEST(SurfaceWindow, ReorderedUnevenAndTurnedSeriesGiveTheSameGrid) {
    const auto& v = surfacePhantom();
    IsoSurfaceOptions options;
    options.level = 500;
    // The slice list is a temporary that is gone after this statement, so the volume has to keep
    // alive by itself whatever its image needs.
    const SurfaceVolume straight = IsoSurface::volumeFromPixList(*viewerfx::phantomPixList(v));
    ASSERT_TRUE(straight.isValid());
    EXPECT_FALSE(straight.resampled);
    // A grid whose axes already follow the patient's needs no matrix, and null stands for that.
    // Code that uses toPatient has to accept null.
    EXPECT_EQ(straight.toPatient, nullptr);
    const Box reference = boundsOf(IsoSurface::extract(straight.image, options));

    // Slices in reverse order: the same grid.
    std::vector<int> reversed;
    for (int k = v.slices - 1; k >= 0; --k) reversed.push_back(k);
    const SurfaceVolume backwards = IsoSurface::volumeFromPixList(*viewerfx::phantomPixList(v, reversed));
    ASSERT_TRUE(backwards.isValid());
    // Compared exactly: the grid starts at the same slice whichever end of the list comes first,
    // so the order of the list leaves no trace in the origin.
    EXPECT_EQ(backwards.image->GetOrigin()[2], straight.image->GetOrigin()[2]);
    expectBoundsNear(boundsOf(IsoSurface::extract(backwards.image, options)), reference, 1e-9, "reversed");

    // Rows along +y and columns along -x: the grid has its own frame, the surface comes out in
    // patient space all the same.
    const SurfaceVolume turned = IsoSurface::volumeFromPixList(*turnedPixListOf(v));
    ASSERT_TRUE(turned.isValid());
    ASSERT_NE(turned.toPatient, nullptr);
    // The matrix is handed to extract(), which moves the mesh into patient space. The tolerance is
    // wider than for the reversed series because the points pass through that extra
    // transformation.
    expectBoundsNear(boundsOf(IsoSurface::extract(turned.image, options, turned.toPatient)), reference, 1e-4, "turned");
    // patientBounds() has to give the box in patient axes and not in the grid's own. Checked at
    // the smallest x and the largest y, which is the origin plus 76.2 mm.
    double bounds[6];
    turned.patientBounds(bounds);
    EXPECT_NEAR(bounds[0], v.origin.x, 1e-9);
    EXPECT_NEAR(bounds[3], v.origin.y + (v.rows - 1) * kVoxel, 1e-9);

    // Unevenly spaced slices are resampled onto even planes from the first to the last one.
    mx::phantom::Parameters jittered = v.parameters;
    // The phantom's other parameters stay the same, so just the positions of the slices differ.
    jittered.sliceJitter = 0.3;
    const auto unevenVolume = mx::phantom::generate(jittered);
    ASSERT_TRUE(unevenVolume);
    const SurfaceVolume uneven = IsoSurface::volumeFromPixList(*viewerfx::phantomPixList(*unevenVolume));
    ASSERT_TRUE(uneven.isValid());
    EXPECT_TRUE(uneven.resampled);
    // Resampling keeps the number of slices and spreads them evenly from the first to the last
    // position: 64 planes have 63 gaps, so a stack of 37.8 mm would get a spacing of 0.6.
    EXPECT_EQ(uneven.image->GetDimensions()[2], unevenVolume->slices);
    EXPECT_NEAR(uneven.image->GetSpacing()[2],
                (unevenVolume->sliceZ.back() - unevenVolume->sliceZ.front()) / (unevenVolume->slices - 1), 1e-9);
    expectBoundsNear(boundsOf(IsoSurface::extract(uneven.image, options)), boneBounds(unevenVolume->geometry),
                     1.5 * kVoxel, "uneven");

    // Fewer than two slices: no grid.
    auto single = viewerfx::phantomPixList(v, {3});
    // The list holds a single slice, which gives no spacing along z. The failure is reported
    // twice, by an invalid volume and by the text in error.
    std::string error;
    EXPECT_FALSE(IsoSurface::volumeFromPixList(*single, &error).isValid());
    EXPECT_FALSE(error.empty());
}

// ---------------------------------------------------------------------------------------------
// 3D and 2D points
// ---------------------------------------------------------------------------------------------

// A point's display place is where the view draws it: the toolkit's own world-to-display conversion
// of the drawn view gives the same place (the view is turned off its first camera first).
TEST(SurfaceWindow, A3DPointsDisplayPlaceIsWhereTheViewDrawsIt) {
    SRController controller(viewerfx::phantomPixList(surfacePhantom()), nullptr, QString());
    SRView* view = controller.view();
    // Turned about two axes so that x, y and z of a point all influence its display place. From a
    // straight view a swapped or dropped coordinate could go unnoticed.
    view->aRenderer()->GetActiveCamera()->Azimuth(30.0);
    view->aRenderer()->GetActiveCamera()->Elevation(20.0);
    // The depth of a display position depends on the near and far planes, so they are settled
    // before the points are added. Otherwise the stored depth and the one computed below could
    // refer to different ranges.
    view->aRenderer()->ResetCameraClippingRange();
    view->display();
    for (const platform::Point3D& p : {platform::Point3D(1.0, -2.5, 3.25), platform::Point3D(-20.0, 14.0, 9.0)}) {
        view->add3DPoint(p.x, p.y, p.z);
        vtkRenderer* renderer = view->aRenderer();
        renderer->SetWorldPoint(p.x, p.y, p.z, 1.0);
        renderer->WorldToDisplay();
        double expected[3];
        renderer->GetDisplayPoint(expected);
        // The place the view stored when the point was added, compared with the conversion made
        // just now. The two can be compared because the camera does not move in between. x and y
        // are in pixels while z is a depth between 0 and 1, hence its smaller tolerance.
        const platform::Point3D shown = view->point3DDisplayPositionArray().last();
        EXPECT_NEAR(shown.x, expected[0], 1e-6);
        EXPECT_NEAR(shown.y, expected[1], 1e-6);
        EXPECT_NEAR(shown.z, expected[2], 1e-9);
    }
}

TEST(SurfaceWindow, Add3DPointAddsOneActorAndOneEntryPerList) {
    SRController controller(viewerfx::phantomPixList(surfacePhantom()), nullptr, QString());
    SRView* view = controller.view();
    view->setPoint3DDefaultRadius(1.5f);
    // The renderer already holds other actors, such as the outline box, so the test compares with
    // the count before and not with a fixed number.
    const int actorsBefore = view->aRenderer()->GetActors()->GetNumberOfItems();

    view->add3DPoint(1.0, -2.5, 3.25);
    EXPECT_EQ(view->aRenderer()->GetActors()->GetNumberOfItems(), actorsBefore + 1);
    // The view describes a point by the same index in eight lists. An entry missing from one of
    // them would shift the later points' data, which is why each size is checked.
    const std::vector<qsizetype> sizes = {view->point3DActorArray().size(),        view->point3DPositionsArray().size(),
                                          view->point3DRadiusArray().size(),       view->point3DColorsArray().size(),
                                          view->point3DDisplayPositionArray().size(),
                                          view->point3DPositionsStringsArray().size(),
                                          view->point3DTextColorsArray().size(),   view->point3DTextSizesArray().size()};
    for (qsizetype size : sizes) EXPECT_EQ(size, 1);
    vtkActor* actor = view->point3DActorArray().last();
    ASSERT_NE(actor, nullptr);
    EXPECT_TRUE(view->aRenderer()->HasViewProp(actor));
    EXPECT_EQ(view->point3DPositionsArray().last(), platform::Point3D(1.0, -2.5, 3.25));
    EXPECT_FLOAT_EQ(view->point3DRadiusArray().last(), 1.5f);
    double bounds[6];
    actor->GetBounds(bounds);
    EXPECT_NEAR((bounds[0] + bounds[1]) / 2, 1.0, 1e-6);
    EXPECT_NEAR((bounds[4] + bounds[5]) / 2, 3.25, 1e-6);
    // A sphere of radius 1.5 is 3 mm across. The tolerance allows for its facets, which need not
    // reach the full radius along x.
    EXPECT_NEAR(bounds[1] - bounds[0], 3.0, 0.05);
    ASSERT_NE(vtkPolyDataMapper::SafeDownCast(actor->GetMapper()), nullptr);

    // A second point, then removing the first keeps the lists parallel.
    view->add3DPoint(5, 6, 7);
    // The lists have to close up in step, so the second point (5, 6, 7) is now at index 0. The
    // actor pointer is used below just to look for its address among the renderer's props, which
    // does not touch the removed actor.
    view->remove3DPointAtIndex(0);
    EXPECT_EQ(view->point3DActorArray().size(), 1);
    EXPECT_EQ(view->point3DTextSizesArray().size(), 1);
    EXPECT_EQ(view->point3DPositionsArray().first(), platform::Point3D(5, 6, 7));
    EXPECT_FALSE(view->aRenderer()->HasViewProp(actor));
    EXPECT_EQ(view->aRenderer()->GetActors()->GetNumberOfItems(), actorsBefore + 1);
}

TEST(SurfaceWindow, APointEntryTakenOutOfTheListsBelongsToWhoeverTookIt) {
    // Declared outside the block so that it outlives the controller and its view: the reference
    // count at the end shows who still holds the actor.
    vtkSmartPointer<vtkActor> kept;
    {
        SRController controller(viewerfx::phantomPixList(surfacePhantom()), nullptr, QString());
        SRView* view = controller.view();
        // Borrow the point's actor: take the last entry out of all eight lists.
        view->add3DPoint(0, 0, 0);
        // The entry has to leave each of the eight lists, or they would no longer run parallel
        // when the next point is added and when the view goes.
        view->point3DPositionsArray().removeLast();
        view->point3DRadiusArray().removeLast();
        view->point3DColorsArray().removeLast();
        view->point3DDisplayPositionArray().removeLast();
        view->point3DPositionsStringsArray().removeLast();
        view->point3DTextColorsArray().removeLast();
        view->point3DTextSizesArray().removeLast();
        vtkActor* actor = view->point3DActorArray().takeLast();
        // The list owned one reference, and takeLast() hands over the bare pointer.
        // TakeReference() adopts that reference without adding one. A plain assignment would add a
        // second, and the count at the end would be 2.
        kept.TakeReference(actor);  // the list's reference is now ours
        EXPECT_TRUE(view->aRenderer()->HasViewProp(actor));
        // The renderer holds a reference of its own, independent of the lists. Removing the actor
        // gives that one up, which leaves the adopted one.
        view->aRenderer()->RemoveActor(actor);
        // Another point stays listed: the view releases it.
        view->add3DPoint(1, 1, 1);
    }
    // The borrowed actor outlived the view with exactly our reference.
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetReferenceCount(), 1);
}

TEST(SurfaceWindow, Add2DPointMarksTheNearestSlice) {
    auto pixList = viewerfx::phantomPixList(surfacePhantom());
    SRController controller(pixList, nullptr, QString());
    const auto& v = surfacePhantom();
    const int slice = 20;
    // The point lies 30.3 columns and 41 rows from the origin and 0.2 of a spacing (0.12 mm) above
    // slice 20. Slice 21 is 0.48 mm away, so slice 20 is the nearest.
    const float x = static_cast<float>(v.origin.x + 30.3 * kVoxel);
    const float y = static_cast<float>(v.origin.y + 41.0 * kVoxel);
    const float z = static_cast<float>(v.sliceZ[slice] + 0.2 * kVoxel);
    controller.add2DPoint(x, y, z);
    ASSERT_EQ(controller.roi2DPointsArray().size(), 1u);
    const ROIPtr& roi = controller.roi2DPointsArray().front();
    EXPECT_EQ(roi->type(), ROITypePoint2D);
    EXPECT_EQ(roi->pix(), (*pixList)[slice].get());
    // The fraction survives: the region sits at column 30.3 and is not rounded to a whole pixel.
    // The tolerance covers the float coordinates handed to add2DPoint().
    EXPECT_NEAR(roi->rect().origin.x(), 30.3, 1e-3);
    EXPECT_NEAR(roi->rect().origin.y(), 41.0, 1e-3);
    EXPECT_DOUBLE_EQ(roi->pixelSpacingX(), kVoxel);
}

TEST(SurfaceWindow, ControllerOfAViewerPutsItsPointsOnTheViewersSlices) {
    const QString folder = mxtest::homeDir() + "/series";
    std::string error;
    // Goes through files: the phantom is written as a DICOM series and read back, so the viewer
    // gets its slices in the way the reader delivers them.
    ASSERT_TRUE(mx::phantom::writeSeries(surfacePhantom(), folder.toStdString(), &error)) << error;
    auto viewer = std::make_unique<ViewerController>(DicomSeriesReader::readFolder(folder));
    ASSERT_EQ(viewer->getNumberOfImages(), surfacePhantom().slices);
    SRController controller(viewer->pixList(), viewer.get(), QStringLiteral("PHANTOM JAW"));
    EXPECT_EQ(controller.viewer2D(), viewer.get());
    EXPECT_FALSE(controller.window()->isVisible());
    ASSERT_NE(controller.view()->iso(0), nullptr);

    // A point in the middle of slice k (whatever order the viewer keeps its slices in).
    const DCMPix& pix = *viewer->pixList()->at(10);
    // The patient position of column 50, row 60 on the viewer's slice 10, computed by that slice
    // itself. The expected index therefore stays 10 even if the slices are stored top to bottom.
    float point[3];
    pix.convertPixX(50.0f, 60.0f, point);
    controller.add2DPoint(point[0], point[1], point[2]);
    ASSERT_EQ(controller.roi2DPointsArray().size(), 1u);
    const ROIList& regions = viewer->roiList()[10];
    ASSERT_EQ(regions.size(), 1u);
    // Pointers are compared: the viewer's slice and the controller list the same region object,
    // not two copies of it.
    EXPECT_EQ(regions.front(), controller.roi2DPointsArray().front());
    EXPECT_NEAR(regions.front()->rect().origin.x(), 50.0, 1e-3);
    EXPECT_NEAR(regions.front()->rect().origin.y(), 60.0, 1e-3);

    // The back pointer does not keep the viewer.
    viewer.reset();
    // The controller outlives its viewer here, so the back pointer has to turn null by itself. A
    // point added after that is still recorded in the controller's own list, which grows to 2.
    EXPECT_EQ(controller.viewer2D(), nullptr);
    controller.add2DPoint(point[0], point[1], point[2]);
    EXPECT_EQ(controller.roi2DPointsArray().size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Camera
// ---------------------------------------------------------------------------------------------

TEST(SurfaceWindow, StandardViewsAndYawPlaceTheCamera) {
    SRController controller(viewerfx::phantomPixList(surfacePhantom()), nullptr, QString());
    SRView* view = controller.view();
    // One row for each standard view: the call that sets it, the direction the camera has to look
    // in and the direction that has to point up on the screen.
    struct Case {
        const char* name;
        std::function<void()> place;
        double direction[3];
        double up[3];
    };
    // In the phantom's patient axes the front of the jaw has the smallest y and the crowns the
    // largest z. So the coronal view looks along +y, from the front, with +z up, and the axial
    // view looks along +z with the front, -y, up. The two sagittal views look in opposite
    // directions along x.
    const std::vector<Case> cases = {
        {"axial", [&] { view->axView(); }, {0, 0, 1}, {0, -1, 0}},
        {"coronal", [&] { view->coView(); }, {0, 1, 0}, {0, 0, 1}},
        {"sagittal", [&] { view->saView(); }, {-1, 0, 0}, {0, 0, 1}},
        {"opposite sagittal", [&] { view->saViewOpposite(); }, {1, 0, 0}, {0, 0, 1}},
    };
    const double* centre = view->outlineRect()->GetCenter();
    for (const Case& c : cases) {
        c.place();
        vtkCamera* camera = view->aCamera();
        double direction[3], up[3], focal[3];
        camera->GetDirectionOfProjection(direction);
        camera->GetViewUp(up);
        camera->GetFocalPoint(focal);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(direction[a], c.direction[a], 1e-9) << c.name;
            EXPECT_NEAR(up[a], c.up[a], 1e-9) << c.name;
        }
        // Looking at the middle of what is visible (the outline box holds everything here).
        EXPECT_NEAR(focal[0], centre[0], 1e-6) << c.name;
    }

    // Yaw turns the line of sight about the view-up: 90 degrees from the front view looks
    // sideways; the view-up stays.
    view->coView();
    // From the coronal direction (0, 1, 0) a quarter turn about z gives (1, 0, 0) or (-1, 0, 0).
    // The check takes the absolute value, so it leaves open which way a positive angle turns.
    view->yaw(90.0f);
    double direction[3], up[3];
    view->aCamera()->GetDirectionOfProjection(direction);
    view->aCamera()->GetViewUp(up);
    EXPECT_NEAR(std::abs(direction[0]), 1.0, 1e-9);
    EXPECT_NEAR(direction[1], 0.0, 1e-9);
    EXPECT_NEAR(up[2], 1.0, 1e-9);
}

// ---------------------------------------------------------------------------------------------
// Hook points
// ---------------------------------------------------------------------------------------------

TEST(SurfaceWindow, EveryHookPointInstallsFiresAndIsRemoved) {
    SRController controller(viewerfx::phantomPixList(surfacePhantom()), nullptr, QString());
    SRView* view = controller.view();
    int fired = 0;
    const QPointF somewhere(40, 40);
    // Ties a hook point's selector to a function that installs a counting hook and one that sets
    // the host method off. The trigger runs twice, with the hook and without it, so it has to work
    // repeatedly and cause exactly one counted call each time.
    struct Case {
        const char* selector;
        std::function<HookToken()> install;
        std::function<void()> trigger;
    };
    // Most triggers take the way of a user's action (a toolbar item, a key, a click) and do not
    // call the hooked method directly, so a row also fails when the host stops routing that action
    // through the method. Rows share one view, so those that depend on a tool or a switch set it
    // themselves.
    const std::vector<Case> cases = {
        {"squareView:",
         [&] { return Hooks::after<void(QObject*)>(view, "SRView", "squareView:", [&](SRView*, QObject* const&) { ++fired; }); },
         [&] { controller.toolbar()->items()[2]->trigger(); }},
        {"mouseEntered:",
         [&] {
             return Hooks::after<SRView::EventSignature>(view, "SRView", "mouseEntered:",
                                                         [&](SRView*, const std::optional<platform::Event>& e) {
                                                             if (e && e->type() == platform::EventType::MouseEntered) ++fired;
                                                         });
         },
         [&] { sendEnter(view); }},
        {"getTool:",
         [&] {
             return Hooks::before<SRView::GetToolSignature>(view, "SRView", "getTool:",
                                                            [&](SRView*, std::optional<platform::Event>&) { ++fired; });
         },
         [&] {
             // With the rotate tool the click places no point. A click is a press and a release,
             // yet one call is expected, so the tool is asked for once per click.
             view->setCurrentTool(SRTool3DRotate);
             click(view, somewhere);
         }},
        {"setCurrentTool:",
         [&] {
             return Hooks::after<void(short)>(view, "SRView", "setCurrentTool:", [&](SRView*, const short& tool) {
                 // The trigger itself selects the rotate tool first, and that call passes through
                 // the same hook. Counting just the point tool keeps the result at 1.
                 if (tool == SRTool3DPoint) ++fired;
             });
         },
         [&] {
             view->setCurrentTool(SRTool3DRotate);
             ButtonMatrix* matrix = controller.toolsMatrix();
             // The click goes through the tools matrix, whose last column is the 3D point tool.
             // The column is counted from the end so that tools added before it do not matter.
             matrix->performClickOnColumn(matrix->numberOfColumns() - 1);  // "3D Point"
         }},
        {"yaw:",
         [&] { return Hooks::after<void(float)>(view, "SRView", "yaw:", [&](SRView*, const float&) { ++fired; }); },
         [&] { sendKey(view, QEvent::KeyPress, Qt::Key_Left); }},
        {"changeActor:::::::::::",
         [&] {
             return Hooks::after<SRView::ChangeActorSignature>(view, "SRView", "changeActor:::::::::::",
                                                               [&](SRView*, const auto&...) { ++fired; });
         },
         [&] {
             // changeActor is called once for each surface that is on, so the second one is
             // switched off to get a single call.
             controller.setUseFirstSurface(true);
             controller.setUseSecondSurface(false);
             controller.renderSurfaces();
         }},
        {"deleteActor:",
         [&] {
             // renderSurfaces() has to delete the second surface even though it is off, which is
             // how a surface that was switched off disappears. The index is checked so that
             // deletions of other surfaces do not add to the count.
             return Hooks::after<void(long)>(view, "SRView", "deleteActor:", [&](SRView*, const long& index) {
                 if (index == 1) ++fired;
             });
         },
         [&] { controller.renderSurfaces(); }},
        {"throw3DPointOnSurface::",
         [&] {
             return Hooks::after<void(double, double)>(view, "SRView", "throw3DPointOnSurface::",
                                                       [&](SRView*, const double&, const double&) { ++fired; });
         },
         [&] {
             view->setCurrentTool(SRTool3DPoint);
             click(view, somewhere);
         }},
        {"keyDown:",
         [&] {
             return Hooks::after<SRView::EventSignature>(view, "SRView", "keyDown:",
                                                         [&](SRView*, const std::optional<platform::Event>& e) {
                                                             if (e && e->characters() == "x") ++fired;
                                                         });
         },
         [&] { sendKey(view, QEvent::KeyPress, Qt::Key_X, "x"); }},
        {"keyUp:",
         [&] {
             return Hooks::after<SRView::EventSignature>(view, "SRView", "keyUp:",
                                                         [&](SRView*, const std::optional<platform::Event>&) { ++fired; });
         },
         [&] { sendKey(view, QEvent::KeyRelease, Qt::Key_X, "x"); }},
        {"mouseDown:",
         [&] {
             return Hooks::after<SRView::EventSignature>(view, "SRView", "mouseDown:",
                                                         [&](SRView*, const std::optional<platform::Event>& e) {
                                                             if (e && e->type() == platform::EventType::LeftMouseDown) ++fired;
                                                         });
         },
         [&] {
             view->setCurrentTool(SRTool3DRotate);
             click(view, somewhere);
         }},
        {"mouseUp:",
         [&] {
             return Hooks::after<SRView::EventSignature>(view, "SRView", "mouseUp:",
                                                         [&](SRView*, const std::optional<platform::Event>& e) {
                                                             if (e && e->type() == platform::EventType::LeftMouseUp) ++fired;
                                                         });
         },
         [&] { click(view, somewhere); }},
        {"renderSurfaces",
         [&] {
             // The one hook in the table that belongs to the controller: it is bound to the
             // controller object and registered under the class name SRController. The loop below
             // picks the class name by this selector.
             return Hooks::after<void()>(&controller, "SRController", "renderSurfaces", [&](SRController*) { ++fired; });
         },
         [&] { controller.renderSurfaces(); }},
    };
    // For each row: the hook point exists, the hook fires once, and after remove() the same
    // trigger leaves the counter at 1. The counter is reset before installing, since earlier rows
    // may have left it at 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        const char* className = std::string(c.selector) == "renderSurfaces" ? "SRController" : "SRView";
        EXPECT_TRUE(Hooks::hasHookPoint(className, c.selector));
        fired = 0;
        HookToken token = c.install();
        ASSERT_TRUE(token);
        c.trigger();
        EXPECT_EQ(fired, 1);
        EXPECT_TRUE(token.remove());
        c.trigger();
        EXPECT_EQ(fired, 1);
    }
}

TEST(SurfaceWindow, InsteadHooksReplaceTheHostsOwnHandling) {
    SRController controller(viewerfx::phantomPixList(surfacePhantom()), nullptr, QString());
    SRView* view = controller.view();
    controller.showWindow();
    QApplication::processEvents();

    // Delete removes the selected 3D point, unless a hook takes over the key handling.
    view->add3DPoint(0, 0, 0);
    // Backspace acts on the selected point, so without this the key would have nothing to delete
    // and the first check would pass for the wrong reason.
    view->select3DPointAtIndex(0);
    int keys = 0;
    // An instead hook that does not call on to the host suppresses the host's handling: the key is
    // counted but the point stays. The same key after remove() deletes it, which shows that the
    // hook was what stopped it.
    HookToken keyHook = Hooks::instead<SRView::EventSignature>(
        view, "SRView", "keyDown:", [&](SRView*, std::optional<platform::Event>&) { ++keys; });
    sendKey(view, QEvent::KeyPress, Qt::Key_Backspace);
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(view->point3DActorArray().size(), 1);
    keyHook.remove();
    sendKey(view, QEvent::KeyPress, Qt::Key_Backspace);
    EXPECT_EQ(view->point3DActorArray().size(), 0);

    // The square view: replaced by a redisplay, the window keeps its size; the host's own makes
    // the view square.
    controller.window()->resize(900, 600);
    QApplication::processEvents();
    // Read after the events have run, so that it is the size the window really got and not the one
    // asked for.
    const QSize before = controller.window()->size();
    HookToken squareHook = Hooks::instead<void(QObject*)>(view, "SRView", "squareView:",
                                                          [](SRView* self, QObject*&) { self->display(); });
    view->squareView(&controller);
    EXPECT_EQ(controller.window()->size(), before);
    squareHook.remove();
    view->squareView(&controller);
    QApplication::processEvents();
    // It is the view that becomes square, not the window, which also has to hold the toolbar.
    EXPECT_EQ(view->width(), view->height());

    // A yaw replaced by the plug-in's own: the camera does not turn.
    double direction[3], after[3];
    view->aCamera()->GetDirectionOfProjection(direction);
    HookToken yawHook = Hooks::instead<void(float)>(view, "SRView", "yaw:", [](SRView*, float&) {});
    sendKey(view, QEvent::KeyPress, Qt::Key_Right);
    view->aCamera()->GetDirectionOfProjection(after);
    // Compared without tolerance in practice: the empty hook leaves the camera untouched, so its
    // direction cannot even pick up rounding.
    for (int a = 0; a < 3; ++a) EXPECT_DOUBLE_EQ(after[a], direction[a]);
    yawHook.remove();

    // The surface hooks see the new actor; work queued from them runs after renderSurfaces.
    bool sawActor = false, queuedSawActor = false;
    // Each call overwrites sawActor, so it tells about the last surface built. That is index 0
    // here because the second surface is off by default. With it on, a later call with index 1
    // would set the flag back to false.
    HookToken changeHook = Hooks::after<SRView::ChangeActorSignature>(
        view, "SRView", "changeActor:::::::::::", [&](SRView* self, const long& index, const auto&...) {
            sawActor = index == 0 && self->iso(0) != nullptr;
            // Queues work from inside the hook. It must not run before renderSurfaces() returns,
            // so the flag is still false right after the call and turns true once drain() has run
            // the queue. The queued lambda refers to locals of the test, so the queue has to be
            // drained before the test ends.
            platform::Dispatch::mainAsync([&, self] { queuedSawActor = self->iso(0) != nullptr; });
        });
    controller.renderSurfaces();
    EXPECT_TRUE(sawActor);
    EXPECT_FALSE(queuedSawActor);
    mxtest::clock().drain();
    EXPECT_TRUE(queuedSawActor);
    changeHook.remove();
}

// ---------------------------------------------------------------------------------------------
// Window delegate and toolbars
// ---------------------------------------------------------------------------------------------

namespace {
// Refuses to close until a test sets allowClose, and counts each question and report, so the tests
// can tell a single call from a repeated one.
struct RecordingDelegate : SRWindowDelegate {
    bool allowClose = false;
    int asked = 0, miniaturized = 0, deminiaturized = 0;
    bool windowShouldClose(SRController*) override {
        ++asked;
        return allowClose;
    }
    void windowWillMiniaturize(SRController*) override { ++miniaturized; }
    void windowDidDeminiaturize(SRController*) override { ++deminiaturized; }
};
}  // namespace

TEST(SurfaceWindow, WindowAsksItsDelegateBeforeClosingAndReportsMiniaturising) {
    SRController controller(viewerfx::phantomPixList(surfacePhantom()), nullptr, QString());
    RecordingDelegate delegate;
    // The controller gets a plain pointer to a local of the test. The pointer is set back to null
    // further down, before the delegate goes out of scope.
    controller.setWindowDelegate(&delegate);
    int notified = 0, signalled = 0;
    const void* notifiedWindow = nullptr;
    // The address of notified serves as the observer's identity and is the key for
    // removeObserversOf() below. The default centre outlives this test and the lambda writes to
    // its locals, so the observer has to be removed before the test returns.
    platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(NSWindowWillCloseNotification), QVariant(), &notified,
        [&](const platform::Notification& n) {
            ++notified;
            notifiedWindow = n.objectAddress();
        });
    QObject::connect(&controller, &SRController::windowWillClose, [&] { ++signalled; });
    controller.showWindow();
    QApplication::processEvents();

    // Refused: the window stays, nothing is announced.
    EXPECT_FALSE(controller.window()->close());
    // The refusal stops the close before anything is announced: the delegate was asked once, the
    // window is still visible and no notification was sent.
    EXPECT_EQ(delegate.asked, 1);
    EXPECT_TRUE(controller.window()->isVisible());
    EXPECT_EQ(notified, 0);

    // Changes the window state directly, so the test needs no window manager. Going to minimised
    // and back has to give exactly one report each.
    controller.window()->setWindowState(Qt::WindowMinimized);
    controller.window()->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(delegate.miniaturized, 1);
    EXPECT_EQ(delegate.deminiaturized, 1);

    delegate.allowClose = true;
    EXPECT_TRUE(controller.window()->close());
    EXPECT_EQ(delegate.asked, 2);
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_EQ(notified, 1);
    // The notification names the window as its object, not the controller. Observers that pick out
    // one surface window have to compare with the window's address.
    EXPECT_EQ(notifiedWindow, static_cast<const void*>(controller.window()));
    EXPECT_EQ(signalled, 1);
    platform::NotificationCenter::defaultCenter().removeObserversOf(&notified);

    // Without a delegate the host lets the window close.
    controller.setWindowDelegate(nullptr);
    // Closing hid the window but did not destroy it, so the same controller can show it again.
    controller.showWindow();
    EXPECT_TRUE(controller.window()->close());
}

namespace {
// A plug-in that offers a tools item: a view whose first child is a button matrix.
class ToolbarPlugin : public PluginFilter {
public:
    long filterImage(const QString&) override { return 0; }
    // Null means that the plug-in does not know the identifier. Answering for a foreign identifier
    // would make the toolbar accept items it should refuse, such as the unknown one tried below.
    QAction* toolbarItemForItemIdentifier(const QString& identifier, QObject* viewer) override {
        if (identifier != QStringLiteral("SurfaceTestTools")) return nullptr;
        lastViewer = viewer;
        // Made without a parent. The widget action takes over the view as its default widget, and
        // the matrix is a child of that view, so the matrix goes when the item does.
        auto* item = new QWidgetAction(nullptr);
        auto* view = new QWidget;
        auto* layout = new QHBoxLayout(view);
        auto* matrix = new ButtonMatrix(view);
        layout->addWidget(matrix);
        matrix->addCell(16, "3D Point");
        matrix->addCell(100, "Ruler");
        // Runs when a cell is clicked, not when a cell is selected from code. The test tells the
        // two apart by chosen, which starts at -1.
        matrix->setAction([this](ButtonMatrix* sender) { chosen = sender->selectedTag(); });
        item->setDefaultWidget(view);
        return item;
    }
    QObject* lastViewer = nullptr;
    int chosen = -1;
};
}  // namespace

TEST(SurfaceWindow, ToolbarsTakeHostAndPluginItemsAndCanBeSwapped) {
    // Registered once for the whole run, through the static. The shared manager owns the plug-in
    // from then on, and the raw pointer is kept for looking at what the plug-in recorded.
    static ToolbarPlugin* plugin = [] {
        auto owned = std::make_unique<ToolbarPlugin>();
        ToolbarPlugin* raw = owned.get();
        PluginManager::shared().registerFilter(std::move(owned), {QStringLiteral("Surface Test Plugin")});
        return raw;
    }();
    SRController controller(viewerfx::phantomPixList(surfacePhantom()), nullptr, QString());
    Toolbar* host = controller.toolbar();

    // A plug-in's own toolbar with the controller as delegate: plug-in and host items, a space.
    auto mini = std::make_unique<Toolbar>(QStringLiteral("Mini"));
    mini->setDelegate(&controller);
    // Each item goes in at index 0 and pushes the earlier ones to the right, so the toolbar ends
    // up in the reverse of this order: tools, space, orientation. The delegate has to be set
    // before, because it is what turns an identifier into an item. An unknown identifier is
    // refused and leaves the toolbar as it was.
    EXPECT_TRUE(mini->insertItemWithItemIdentifier(QStringLiteral("Orientation"), 0));
    EXPECT_TRUE(mini->insertItemWithItemIdentifier(Toolbar::flexibleSpaceItemIdentifier(), 0));
    EXPECT_TRUE(mini->insertItemWithItemIdentifier(QStringLiteral("SurfaceTestTools"), 0));
    EXPECT_FALSE(mini->insertItemWithItemIdentifier(QStringLiteral("Nobody Knows"), 0));
    EXPECT_EQ(mini->itemIdentifiers(), (QStringList{"SurfaceTestTools", Toolbar::flexibleSpaceItemIdentifier(), "Orientation"}));
    EXPECT_EQ(plugin->lastViewer, &controller);

    controller.setToolbar(mini.get());
    controller.setWindowToolbar(mini.get());
    controller.showWindow();
    QApplication::processEvents();
    EXPECT_EQ(controller.toolbar(), mini.get());
    EXPECT_TRUE(mini->isVisible());
    EXPECT_FALSE(host->isVisible());

    // The plug-in finds its matrix as the first child of the item's view.
    QWidget* itemView = mini->viewOfItem(mini->items().first());
    ASSERT_NE(itemView, nullptr);
    auto* matrix = itemView->findChild<ButtonMatrix*>();
    ASSERT_NE(matrix, nullptr);
    // Selecting by tag changes the selection silently, while performClickOnColumn() also runs the
    // action: column 0 carries tag 16, which is what the plug-in then records. A tag that no cell
    // carries gives false.
    EXPECT_TRUE(matrix->selectCellWithTag(100));
    EXPECT_EQ(matrix->selectedTag(), 100);
    EXPECT_EQ(plugin->chosen, -1);  // selecting sends nothing
    matrix->performClickOnColumn(0);
    EXPECT_EQ(plugin->chosen, 16);
    EXPECT_FALSE(matrix->selectCellWithTag(5));

    mini->removeItemAtIndex(0);
    EXPECT_EQ(mini->items().size(), 2);

    // Back to the host's toolbar; the plug-in's toolbar is the plug-in's again.
    controller.setToolbar(host);
    controller.setWindowToolbar(host);
    // The window has let go of the toolbar, so the test may delete it on its own. A toolbar still
    // parented to the window would vanish from the window's layout while shown.
    EXPECT_EQ(mini->parent(), nullptr);
    mini.reset();
    QApplication::processEvents();
    EXPECT_EQ(controller.windowToolbar(), host);
    EXPECT_TRUE(host->isVisible());

    // A controller that goes while showing a plug-in's toolbar leaves it to the plug-in.
    auto kept = std::make_unique<Toolbar>(QStringLiteral("Kept"));
    {
        SRController other(viewerfx::phantomPixList(surfacePhantom()), nullptr, QString());
        // The window adopts the toolbar while it shows it, and Qt deletes children together with
        // their parent. The controller therefore has to release it as it goes, or the unique_ptr
        // outside the block would delete it a second time.
        other.setWindowToolbar(kept.get());
        EXPECT_EQ(kept->window(), other.window());
    }
    EXPECT_EQ(kept->parent(), nullptr);
}

TEST(SurfaceWindow, OrientationWidgetSwitchesAndTheSceneExports) {
    auto controller = exactController();
    SRView* view = controller->view();
    EXPECT_TRUE(view->isOrientationWidgetOn());
    view->switchOrientationWidget();
    EXPECT_FALSE(view->isOrientationWidgetOn());
    // With the axes off the view's renderer is the only one: the exporter writes its actors.
    EXPECT_EQ(view->renderWindow()->GetRenderers()->GetFirstRenderer(), view->aRenderer());
    const QString prefix = mxtest::homeDir() + "/scene";
    auto exporter = vtkSmartPointer<vtkOBJExporter>::New();
    exporter->SetRenderWindow(view->renderWindow());
    exporter->SetFilePrefix(prefix.toLocal8Bit().constData());
    exporter->Write();
    QFile obj(prefix + ".obj");
    ASSERT_TRUE(obj.open(QIODevice::ReadOnly));
    // Counts lines that start with "v" and a space, which are the vertices. The space keeps out
    // "vn" and "vt", the normals and texture coordinates.
    int vertices = 0;
    while (!obj.atEnd())
        if (obj.readLine().startsWith("v ")) ++vertices;
    // At least as many vertices as the bone mesh has points: the second surface is on as well, and
    // its vertices are in the same file.
    EXPECT_GE(vertices, meshOf(view->iso(0))->GetNumberOfPoints());
    EXPECT_TRUE(QFile::exists(prefix + ".mtl"));
    view->switchOrientationWidget();
    EXPECT_TRUE(view->isOrientationWidgetOn());
}

// ---------------------------------------------------------------------------------------------
// Rendering (X display)
// ---------------------------------------------------------------------------------------------

TEST(SurfaceWindowRendering, PickingAKnownSurfacePointWithThe3DPointTool) {
    REQUIRE_DISPLAY();
    auto controller = exactController();
    SRView* view = controller->view();
    ASSERT_TRUE(showAndWait(*controller));
    // Sets the camera first and draws after that. The widget position computed below is valid for
    // this camera alone.
    view->coView();
    view->display();

    // The buccal surface of the front of the arch at mid-height faces the front camera.
    const mx::phantom::Geometry& g = surfacePhantom().geometry;
    // A point on the outer surface in the middle of the arch, halfway between the lower border and
    // the top of the bone. Nothing lies in front of it when looking from the front, so a pick
    // there has to hit it.
    const auto front = g.archPoint(0, g.boneWidth / 2, (g.boneBottomZ + g.boneTopZ) / 2);
    const double known[3] = {front.x, front.y, front.z};
    const QPointF at = widgetPointOfWorld(view, known);

    // The host's 3D point tool, chosen in the tools matrix, then a click there.
    ButtonMatrix* matrix = controller->toolsMatrix();
    matrix->performClickOnColumn(matrix->numberOfColumns() - 1);
    ASSERT_EQ(view->currentTool(), SRTool3DPoint);
    std::vector<std::pair<double, double>> thrown;
    HookToken token = Hooks::after<void(double, double)>(
        view, "SRView", "throw3DPointOnSurface::",
        [&](SRView*, const double& x, const double& y) { thrown.emplace_back(x, y); });
    ASSERT_TRUE(token);
    click(view, at);
    ASSERT_EQ(thrown.size(), 1u);
    ASSERT_EQ(view->point3DPositionsArray().size(), 1);
    const platform::Point3D picked = view->point3DPositionsArray().first();
    // Less than one voxel, 0.6 mm, from the known place. That covers the rounding to a pixel and
    // the difference between the mesh and the ideal shape.
    EXPECT_LT(distance(picked, known), kVoxel) << picked.x << " " << picked.y << " " << picked.z;
    // Placing a point in the 3D view also makes a region on the nearest slice, in step with the
    // list of 3D points.
    EXPECT_EQ(controller->roi2DPointsArray().size(), 1u);

    // Without the point's sphere in front of it, the world-point picker at the handed display
    // position finds the same place.
    view->point3DActorArray().first()->VisibilityOff();
    // The world-point picker reads the depth buffer of the last picture. Without drawing again it
    // would still find the front of the point's sphere, not the bone behind it.
    view->display();
    auto picker = vtkSmartPointer<vtkWorldPointPicker>::New();
    picker->Pick(thrown[0].first, thrown[0].second, 0, view->aRenderer());
    double p[3];
    picker->GetPickPosition(p);
    EXPECT_LT(distance(platform::Point3D(p[0], p[1], p[2]), known), kVoxel);
    view->point3DActorArray().first()->VisibilityOn();

    // A click on the new point selects it instead of adding one.
    view->display();
    const double pickedArray[3] = {picked.x, picked.y, picked.z};
    // Aims at the centre of the point that was just placed, whose sphere is visible again. The
    // list stays at one entry and the point becomes the selected one. Index -1 stands for no
    // selection.
    click(view, widgetPointOfWorld(view, pickedArray));
    EXPECT_EQ(view->point3DPositionsArray().size(), 1);
    EXPECT_EQ(view->selected3DPointIndex(), 0);
    view->unselectAllActors();
    EXPECT_EQ(view->selected3DPointIndex(), -1);
}

TEST(SurfaceWindowRendering, OptionClickRotatesUnlessAGetToolHookDropsTheEvent) {
    REQUIRE_DISPLAY();
    auto controller = exactController();
    SRView* view = controller->view();
    ASSERT_TRUE(showAndWait(*controller));
    view->coView();
    view->display();
    const mx::phantom::Geometry& g = surfacePhantom().geometry;
    const auto front = g.archPoint(0, g.boneWidth / 2, (g.boneBottomZ + g.boneTopZ) / 2);
    const double known[3] = {front.x, front.y, front.z};
    const QPointF at = widgetPointOfWorld(view, known);
    view->setCurrentTool(SRTool3DPoint);

    click(view, at, Qt::AltModifier);  // Option: the host rotates instead of placing a point
    EXPECT_EQ(view->point3DActorArray().size(), 0);

    // The hook runs before getTool and may change its argument. With the event emptied, the Option
    // key is no longer seen, and the tool set in the view applies: the same click that rotated
    // above now places a point.
    HookToken token = Hooks::before<SRView::GetToolSignature>(
        view, "SRView", "getTool:", [](SRView*, std::optional<platform::Event>& event) {
            if (event && event->hasModifier(platform::ModifierFlag::Option)) event.reset();
        });
    ASSERT_TRUE(token);
    click(view, at, Qt::AltModifier);
    EXPECT_EQ(view->point3DActorArray().size(), 1);
}

namespace {
// An actor-moving style such as a plug-in installs: records what the view hands it.
class RecordingActorStyle : public vtkInteractorStyleTrackballActor {
public:
    static RecordingActorStyle* New();
    vtkTypeMacro(RecordingActorStyle, vtkInteractorStyleTrackballActor);
    // The base class picks the prop under the cursor during its own handling, so it has to run
    // before InteractionProp is read.
    void OnLeftButtonDown() override {
        vtkInteractorStyleTrackballActor::OnLeftButtonDown();
        pressedProp = this->InteractionProp;
    }
    void OnMouseMove() override {
        vtkInteractorStyleTrackballActor::OnMouseMove();
        // Counts a move just while a prop is held, so moves without a successful press leave the
        // counter at 0.
        if (this->InteractionProp) ++moves;
    }
    void OnLeftButtonUp() override {
        vtkInteractorStyleTrackballActor::OnLeftButtonUp();
        ++releases;
    }
    vtkProp3D* pressedProp = nullptr;
    int moves = 0, releases = 0;
};
// Defines the New() declared in the class. It belongs with vtkTypeMacro and the static
// declaration: leaving one out breaks the creation through vtkSmartPointer.
vtkStandardNewMacro(RecordingActorStyle);
}  // namespace

TEST(SurfaceWindowRendering, ActorStyleOfTheInteractorMovesThePickedSurface) {
    REQUIRE_DISPLAY();
    auto controller = exactController();
    SRView* view = controller->view();
    ASSERT_TRUE(showAndWait(*controller));
    view->coView();
    view->display();
    auto style = vtkSmartPointer<RecordingActorStyle>::New();
    view->getInteractor()->SetInteractorStyle(style);
    // With the 3D point tool the press would place a point, so the rotate tool is chosen to let
    // the press reach the interactor's style.
    view->setCurrentTool(SRTool3DRotate);

    const mx::phantom::Geometry& g = surfacePhantom().geometry;
    const auto front = g.archPoint(0, g.boneWidth / 2, (g.boneBottomZ + g.boneTopZ) / 2);
    const double known[3] = {front.x, front.y, front.z};
    const QPointF at = widgetPointOfWorld(view, known);
    sendMouse(view, QEvent::MouseButtonPress, at);
    EXPECT_EQ(style->pressedProp, view->iso(0));
    // Drags go straight to the interactor; the release through the view.
    QWidget* widget = view->vtkWidget();
    // Five moves of 4 pixels, ending 20 pixels to the right, where the release follows. These
    // events are built by hand because a move has no button of its own, just a state in which the
    // left one is held, while sendMouse() names the left button in each event.
    for (int step = 1; step <= 5; ++step) {
        const QPointF p = at + QPointF(4 * step, 0);
        QMouseEvent move(QEvent::MouseMove, p, p + QPointF(widget->mapTo(widget->window(), QPoint(0, 0))),
                         p + QPointF(widget->mapToGlobal(QPoint(0, 0))), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    sendMouse(view, QEvent::MouseButtonRelease, at + QPointF(20, 0));
    EXPECT_EQ(style->moves, 5);
    EXPECT_EQ(style->releases, 1);
    // The drag turned the bone surface's actor (the left button of the style rotates it).
    double orientation[3];
    view->iso(0)->GetOrientation(orientation);
    // The sum of the three angles, in degrees. It does not matter about which axis the drag turned
    // the actor, just that it turned by more than rounding.
    EXPECT_GT(std::abs(orientation[0]) + std::abs(orientation[1]) + std::abs(orientation[2]), 1.0);
}

TEST(SurfaceWindowRendering, ViewMovedIntoAContainerAndBackStillRendersAndPicks) {
    REQUIRE_DISPLAY();
    auto controller = exactController();
    SRView* view = controller->view();
    ASSERT_TRUE(showAndWait(*controller));
    view->coView();
    view->display();
    // A baseline: the surfaces cover more than 5 percent of the picture before the view is moved.
    // The same check is repeated after each move, where an empty picture would give a value near
    // 0.
    EXPECT_GT(coveredFraction(view->renderWindow()), 0.05);

    // As a plug-in does: a container takes the view's place in its superview.
    QWidget* superview = view->parentWidget();
    // Leaves the layout but keeps its parent. The new parent comes with addWidget() on the
    // container's layout below.
    superview->layout()->removeWidget(view);
    auto* container = new QWidget(superview);
    auto* containerLayout = new QVBoxLayout(container);
    auto* slider = new QWidget(container);
    slider->setFixedHeight(30);
    containerLayout->addWidget(view);
    containerLayout->addWidget(slider);
    superview->layout()->addWidget(container);
    // A widget added to a parent that is already visible stays hidden until it is shown, and the
    // view inside it would stay hidden too.
    container->show();
    QApplication::processEvents();
    EXPECT_EQ(view->parentWidget(), container);
    // Waits again, since after the change of parent the widget has to be valid and have a size
    // before it can be drawn or picked.
    ASSERT_TRUE(showAndWait(*controller));
    EXPECT_GT(coveredFraction(view->renderWindow()), 0.05);
    const mx::phantom::Geometry& g = surfacePhantom().geometry;
    const auto front = g.archPoint(0, g.boneWidth / 2, (g.boneBottomZ + g.boneTopZ) / 2);
    const double known[3] = {front.x, front.y, front.z};
    view->setCurrentTool(SRTool3DPoint);
    click(view, widgetPointOfWorld(view, known));
    ASSERT_EQ(view->point3DPositionsArray().size(), 1);
    EXPECT_LT(distance(view->point3DPositionsArray().first(), known), kVoxel);

    // And back.
    containerLayout->removeWidget(view);
    superview->layout()->removeWidget(container);
    // Has to come before the container is deleted: as its child, the view would be deleted along
    // with it.
    view->setParent(superview);
    superview->layout()->addWidget(view);
    delete container;
    // setParent() hides a widget, so the view has to be shown again.
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(view->parentWidget(), superview);
    ASSERT_TRUE(showAndWait(*controller));
    EXPECT_GT(coveredFraction(view->renderWindow()), 0.05);
}

TEST(SurfaceWindowRendering, ScreenshotOfThePhantomBone) {
    REQUIRE_DISPLAY();
    // Uses the default resolution, decimation and smoothing, unlike exactController(), so the
    // picture shows what a user gets.
    SRController controller(viewerfx::phantomPixList(surfacePhantom()), nullptr, QStringLiteral("PHANTOM^JAW"));
    controller.setFirstSurface(500.0f);
    controller.setSecondSurface(2000.0f);
    controller.setUseSecondSurface(true);
    controller.setSecondColor(QColor(255, 240, 200));
    controller.renderSurfaces();
    ASSERT_TRUE(showAndWait(controller));
    SRView* view = controller.view();
    view->coView();
    view->aCamera()->Azimuth(30);
    view->aCamera()->Elevation(25);
    // Elevation moves the camera without adjusting the view-up, so the two are made perpendicular
    // again. The clipping range is computed after the last move, or parts of the jaw could be cut
    // off.
    view->aCamera()->OrthogonalizeViewUp();
    view->aRenderer()->ResetCameraClippingRange();
    view->display();
    EXPECT_GT(coveredFraction(view->renderWindow()), 0.1);

    auto grab = vtkSmartPointer<vtkWindowToImageFilter>::New();
    grab->SetInput(view->renderWindow());
    grab->ReadFrontBufferOff();
    auto writer = vtkSmartPointer<vtkPNGWriter>::New();
    // Kept in a variable because constData() points into it. Write() pulls the picture through the
    // pipeline, so the grab needs no update of its own.
    const QByteArray path = QDir::temp().filePath("mx-surface-window.png").toLocal8Bit();
    writer->SetFileName(path.constData());
    writer->SetInputConnection(grab->GetOutputPort());
    writer->Write();
    EXPECT_TRUE(QFile::exists(QString::fromLocal8Bit(path)));
    // The whole window (toolbar and view) as the user sees it.
    EXPECT_TRUE(controller.window()->grab().save(QDir::temp().filePath("mx-surface-window-full.png")));
}
