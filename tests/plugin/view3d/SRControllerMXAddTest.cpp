// The 3D window controller's extension: orientation, mode and transparency tags of the toolbar
// matrices, the plug-in's 3D tool number, and the surface presets.
#include <gtest/gtest.h>

#include <QRect>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkProperty.h>

#include "tests/support/plugin/SRViewFixture.h"
#include "TestSupport.h"
#include "host/widgets/ButtonMatrix.h"
#include "host/surface/SRView.h"
#include "plugin/analysis/AnalysisTools.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/GuideTools.h"
#include "plugin/guide/GuideTypes.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/teeth/TeethTools.h"
#include "plugin/view3d/Camera.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/OpacityPresetEditor.h"
#include "plugin/view3d/OpacityPresets.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/view3d/SRViewMXAdd.h"

using namespace mx;

namespace {

// A matrix whose selected cell has `tag`.
struct Matrix {
    explicit Matrix(std::initializer_list<int> tags) {
        for (int tag : tags) matrix.addCell(tag, QString::number(tag));
    }
    ButtonMatrix* select(int tag) {
        EXPECT_TRUE(matrix.selectCellWithTag(tag)) << tag;
        return &matrix;
    }
    ButtonMatrix matrix;
};

struct Direction {
    double d[3];
};

Direction directionOf(SRView* view) {
    Direction direction;
    view->aCamera()->GetDirectionOfProjection(direction.d);
    return direction;
}

void expectDirection(SRView* view, const Direction& expected, const char* what) {
    const Direction actual = directionOf(view);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual.d[i], expected.d[i], 1e-9) << what << " component " << i;
}

// The 3D window's frame beside the panoramic window. The placement counts y upwards from the
// screen's lower edge, so the window covers the panoramic window's upper half (its lower edge 10
// points above the panoramic window's middle) and extends upwards; it is then kept inside the
// screen's usable area (title bar included), moved first and shrunk only when larger than the area.
TEST(SRControllerMXAdd, FrameBesideThePanoramicWindowStaysOnTheScreen) {
    const struct {
        const char* what;
        QRect panoramic, screen, available;
        int titleBar;
        QRect expected;
    } cases[] = {
        // Upper half covered, nothing to move: lower edge 750 - 10, half the screen + 20 high.
        {"inside", QRect(100, 500, 900, 500), QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 1024), 0, QRect(130, 208, 850, 532)},
        {"large screen", QRect(200, 700, 1200, 700), QRect(0, 0, 2560, 1440), QRect(0, 0, 2560, 1440), 0,
         QRect(230, 300, 1280, 740)},
        // A 1440 x 900 screen, the panoramic window 600 high with its lower edge 200 above the
        // screen's: (130, 510, 850, 470) counted upwards would end 80 above the screen; it moves down.
        {"above the top", QRect(100, 100, 900, 600), QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), 0, QRect(130, 0, 850, 470)},
        // Near the right edge, a task bar below: moved left, the height kept.
        {"right edge", QRect(900, 600, 600, 400), QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 984), 0, QRect(430, 258, 850, 532)},
        // The panoramic window partly below the screen: moved up onto the usable area.
        {"below the bottom", QRect(100, 900, 800, 600), QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 984), 0,
         QRect(130, 452, 850, 532)},
        // A second screen to the right with a top panel and a title bar of 25.
        {"second screen", QRect(1300, 100, 1000, 900), QRect(1280, 0, 1920, 1080), QRect(1280, 30, 1920, 1050), 25,
         QRect(1330, 55, 960, 560)},
        // A screen narrower than 850: as wide as the screen, at its left edge.
        {"narrow screen", QRect(0, 0, 800, 600), QRect(0, 0, 800, 600), QRect(0, 0, 800, 600), 0, QRect(0, 0, 800, 320)},
        // No usable area known: the screen's frame is the limit.
        {"no usable area", QRect(100, 100, 900, 600), QRect(0, 0, 1440, 900), QRect(), 0, QRect(130, 0, 850, 470)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect frame = SRControllerMXAdd::frameBesidePanoramicWindow(c.panoramic, c.screen, c.available, c.titleBar);
        EXPECT_EQ(frame, c.expected);
        const QRect area = c.available.isEmpty() ? c.screen : c.available;
        EXPECT_TRUE(area.contains(frame.adjusted(0, -c.titleBar, 0, 0))) << "off the screen";
    }
}

TEST(SRControllerMXAdd, OrientationTagsChooseTheStandardViews) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    SRControllerMXAdd add(controller.get());
    Matrix orientation({0, 1, 2, 3, 9, 5});
    const struct {
        int tag;
        Direction direction;
        Direction viewUp;
    } cases[] = {
        {0, {{0, 0, 1}}, {{0, -1, 0}}},   // axial, from below
        {1, {{0, 1, 0}}, {{0, 0, 1}}},    // coronal, from the front
        {2, {{-1, 0, 0}}, {{0, 0, 1}}},   // sagittal, from the patient's left
        {3, {{1, 0, 0}}, {{0, 0, 1}}},    // opposite sagittal
        {9, {{0, 0, -1}}, {{0, 1, 0}}},   // opposite axial, from above
    };
    for (const auto& c : cases) {
        view->aCamera()->Azimuth(33.0);  // start from somewhere else
        view->aCamera()->OrthogonalizeViewUp();
        add.mx_setOrientation(orientation.select(c.tag));
        const std::string what = "tag " + std::to_string(c.tag);
        expectDirection(view, c.direction, what.c_str());
        double up[3];
        view->aCamera()->GetViewUp(up);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(up[i], c.viewUp.d[i], 1e-9) << what << " view-up " << i;
    }

    // Another tag leaves the camera where it is.
    view->aCamera()->Azimuth(20.0);
    const Direction before = directionOf(view);
    add.mx_setOrientation(orientation.select(5));
    expectDirection(view, before, "tag 5");
    add.mx_setOrientation(nullptr);
    expectDirection(view, before, "no sender");
}

TEST(SRControllerMXAdd, OppositeAxialKeepsTheCameraDistance) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    vtkCamera* camera = view->aCamera();
    camera->Dolly(0.5);
    const double distance = camera->GetDistance();
    view3d::Camera(view).mx_axViewOpposite();
    EXPECT_NEAR(camera->GetDistance(), distance, 1e-6 * distance);
    double position[3], focal[3];
    camera->GetPosition(position);
    camera->GetFocalPoint(focal);
    view3d::Camera(view).mx_axViewOpposite();
    double position2[3], focal2[3];
    camera->GetPosition(position2);
    camera->GetFocalPoint(focal2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(position2[i], position[i], 1e-6);
        EXPECT_NEAR(focal2[i], focal[i], 1e-6);
    }
}

// Each mode tag asks the view for its mode (after choosing the matching pair): without models and
// implants every request is refused with the alert of what it lacks, and the view stays in mode 0.
TEST(SRControllerMXAdd, ModeTagsSetTheMatchingPairAndTheViewMode) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    SRControllerMXAdd add(controller.get());
    SRViewMXAdd(view).mx_configure();
    Matrix modes({1, 2, 3, 20, 7});
    const struct {
        int tag;
        long icpMode;
        const char* alert;  // null: no alert (the tag means nothing)
    } cases[] = {{1, 0, "Model Not Found"},
                 {2, 1, "Model Not Found"},
                 {3, 2, "Working Model Not Found"},
                 {20, 2, "Implant Not Found"},
                 {7, 2, nullptr}};
    for (const auto& c : cases) {
        MXSRViewPlanState& state = MXSRViewPlanState::forView(view);
        MXModelsViewState& matching = state.feature<MXModelsViewState>();
        state.mode = MXSRModeNone;
        matching.icpMode = 2;
        matching.lastIcpMode = 4;
        if (c.alert) mxtest::expectAlert().message(QString::fromLatin1(c.alert)).press(QStringLiteral("OK"));
        add.mx_setMode(modes.select(c.tag));
        EXPECT_EQ(matching.icpMode, c.icpMode) << "tag " << c.tag;
        // A switch that went through its common steps marks the matching pair as not freshly changed.
        EXPECT_EQ(matching.lastIcpMode, 4) << "tag " << c.tag;
        EXPECT_EQ(SRViewMXAdd(view).mx_getMode(), MXSRModeNone) << "tag " << c.tag;
    }
}

// Every feature registers its own tool numbers and mode button tags, each once: the numbers in
// use are the features' and keep their values, the occlusal points alone go through the host's 3D
// point tool, and a second registration of a number or tag in use is refused and changes nothing.
TEST(SRControllerMXAdd, EachToolNumberAndModeTagIsRegisteredOnce) {
    const struct {
        long tool;
        long number;
        bool hostPointTool;
    } tools[] = {{MXSRToolRuler, 100, false},     {MXSRToolTooth, 101, false},         {MXSRToolDrillGuide, 102, false},
                 {MXSRToolGlassBall, 103, false}, {MXSRToolSmileLine, 104, false},     {MXSRToolOcclusalPoint, 105, true},
                 {MXSRToolTeethPath, 106, false}, {MXSRToolOrthodonticRuler, 107, false}};
    view3d::Tools::Scope keepTools;
    for (const auto& t : tools) {
        SCOPED_TRACE(t.number);
        EXPECT_EQ(t.tool, t.number);
        const view3d::ToolHandlers* registered = view3d::Tools::find(t.tool);
        ASSERT_NE(registered, nullptr);
        EXPECT_EQ(registered->hostPointTool, t.hostPointTool);
        const bool hadSelected = bool(registered->selected), hadPick = bool(registered->pick);
        view3d::ToolHandlers other;
        other.selected = [](SRView*) {};
        other.hostPointTool = !t.hostPointTool;
        EXPECT_FALSE(view3d::Tools::add(t.tool, other));
        EXPECT_EQ(bool(view3d::Tools::find(t.tool)->selected), hadSelected);
        EXPECT_EQ(bool(view3d::Tools::find(t.tool)->pick), hadPick);
        EXPECT_EQ(view3d::Tools::find(t.tool)->hostPointTool, t.hostPointTool);
    }
    EXPECT_EQ(view3d::Tools::find(108), nullptr);
    view3d::ToolHandlers fresh;
    fresh.deleteKey = [](SRView*) {};
    EXPECT_FALSE(view3d::Tools::add(108, {}));
    EXPECT_TRUE(view3d::Tools::add(108, fresh));
    EXPECT_FALSE(view3d::Tools::add(108, fresh));
    EXPECT_NE(view3d::Tools::find(108), nullptr);

    // Mode tags: the models' matching pairs (1, 2), the guide's design modes (3, 20).
    for (const int tag : {1, 2, 3, 20}) EXPECT_FALSE(SRControllerMXAdd::addModeAction(tag, [](SRView*) {})) << tag;
    EXPECT_EQ(guide::kGuideTypes[0].toolbarTag, 3);
    EXPECT_EQ(guide::kGuideTypes[0].mode, MXSRModeToothSupportedDrillGuide);
    EXPECT_EQ(guide::kGuideTypes[1].toolbarTag, 20);
    EXPECT_EQ(guide::kGuideTypes[1].mode, MXSRModeBoneSupportedDrillGuide);
    EXPECT_EQ(MXSRModeToothSupportedDrillGuide, 1);
    EXPECT_EQ(MXSRModeBoneSupportedDrillGuide, 2);
    int runs = 0;
    EXPECT_FALSE(SRControllerMXAdd::addModeAction(21, {}));
    EXPECT_TRUE(SRControllerMXAdd::addModeAction(21, [&runs](SRView*) { ++runs; }));
    EXPECT_FALSE(SRControllerMXAdd::addModeAction(21, [&runs](SRView*) { runs += 10; }));
    auto controller = mxtest::blockController();
    SRControllerMXAdd add(controller.get());
    Matrix modes({21});
    add.mx_setMode(modes.select(21));
    SRControllerMXAdd::removeModeAction(21);
    add.mx_setMode(modes.select(21));
    EXPECT_EQ(runs, 1);
}

// The compile-time check that each guide type of the 3D view has its record's row: the tables as
// they are pass, in either order of the record's rows; a record table without one type's row, or
// without any row, fails, whichever type is missing.
TEST(SRControllerMXAdd, EachGuideTypeNeedsItsRecordRow) {
    EXPECT_TRUE(guide::everyTypeHasItsRecordRow());
    const MXDrillGuideTypeRow reversed[] = {kDrillGuideTypes[1], kDrillGuideTypes[0]};
    EXPECT_TRUE(guide::everyTypeHasItsRecordRow(guide::kGuideTypes, reversed));
    for (const MXDrillGuideTypeRow& kept : kDrillGuideTypes) {
        SCOPED_TRACE(kept.name);
        const MXDrillGuideTypeRow one[] = {kept};
        EXPECT_FALSE(guide::everyTypeHasItsRecordRow(guide::kGuideTypes, one));
        // The view's row of the kept type alone has its record's row.
        const guide::GuideTypeRow* view = guide::guideTypeRow(kept.type);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(guide::everyTypeHasItsRecordRow(std::span(view, 1), one));
    }
    EXPECT_FALSE(guide::everyTypeHasItsRecordRow(guide::kGuideTypes, {}));
}

TEST(SRControllerMXAdd, ToolNumbers) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    SRControllerMXAdd add(controller.get());
    const MXSRViewPlanState& state = MXSRViewPlanState::forView(view);

    // No tool yet and no tools matrix in the host's toolbar.
    EXPECT_EQ(add.mx_getMXCurrentTool(), -1);

    // A host tool becomes the view's tool.
    add.mx_setMxCurrentTool(SRToolMove);
    EXPECT_EQ(view->currentTool(), SRToolMove);
    EXPECT_TRUE(view->cursorSet());
    EXPECT_EQ(add.mx_getMXCurrentTool(), SRToolMove);

    // A plug-in tool puts the view on the host's 3D point tool.
    add.mx_setMxCurrentTool(MXSRToolRuler);
    EXPECT_EQ(view->currentTool(), SRTool3DPoint);
    EXPECT_EQ(add.mx_getMXCurrentTool(), MXSRToolRuler);

    // The same tool again changes nothing, even after the host tool changed.
    view->setCurrentTool(SRToolZoom);
    add.mx_setMxCurrentTool(MXSRToolRuler);
    EXPECT_EQ(view->currentTool(), SRToolZoom);

    // Occlusal points: the number and the host's 3D point tool, the tool set last unchanged.
    add.mx_selectToolsMatrixCellWithTag(int(MXSRToolOcclusalPoint));
    EXPECT_EQ(add.mx_getMXCurrentTool(), MXSRToolOcclusalPoint);
    EXPECT_EQ(view->currentTool(), SRTool3DPoint);
    EXPECT_EQ(state.previousTool, MXSRToolRuler);

    // Any other tag is applied.
    add.mx_selectToolsMatrixCellWithTag(SRToolRotate);
    EXPECT_EQ(view->currentTool(), SRToolRotate);
    EXPECT_EQ(state.previousTool, SRToolRotate);

    // The tools matrix action.
    Matrix tools({SRToolMove, SRToolZoom});
    add.mx_setDefaultTool(tools.select(SRToolZoom));
    EXPECT_EQ(view->currentTool(), SRToolZoom);
    EXPECT_EQ(add.mx_getMXCurrentTool(), SRToolZoom);
}

TEST(SRControllerMXAdd, IsoSurfaceTransparencyCycles) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    ASSERT_TRUE(view->iso(0));
    ASSERT_TRUE(view->iso(1));
    SRControllerMXAdd add(controller.get());
    Matrix transparency({1, 2, 3, 4});
    const float cycle[] = {0.2f, 0.0f, 1.0f, 0.2f};
    for (float expected : cycle) {
        view3d::OpacityPresetEditor(view).setPreset(3);
        add.mx_toggleTransparency(transparency.select(1));
        EXPECT_FLOAT_EQ(float(view->iso(0)->GetProperty()->GetOpacity()), expected);
        EXPECT_FLOAT_EQ(float(view->iso(1)->GetProperty()->GetOpacity()), expected);
        EXPECT_FLOAT_EQ(controller->firstTransparency(), expected);
        EXPECT_EQ(view3d::OpacityPresets(view).transparencyPreset(), 0);
    }
    // A model tag changes no surface but still resets the preset.
    view3d::OpacityPresetEditor(view).setPreset(2);
    add.mx_toggleTransparency(transparency.select(3));
    EXPECT_FLOAT_EQ(float(view->iso(0)->GetProperty()->GetOpacity()), 0.2f);
    EXPECT_EQ(view3d::OpacityPresets(view).transparencyPreset(), 0);

    // With only the second surface, its opacity drives the cycle.
    controller->setUseFirstSurface(false);
    controller->renderSurfaces();
    ASSERT_FALSE(view->iso(0));
    ASSERT_TRUE(view->iso(1));
    view->iso(1)->GetProperty()->SetOpacity(0.2);
    add.toggleIsoSurfaceTransparency();
    EXPECT_FLOAT_EQ(float(view->iso(1)->GetProperty()->GetOpacity()), 0.0f);
}

TEST(SRControllerMXAdd, SurfacePresetsSetStoreAndRender) {
    auto controller = mxtest::blockController();
    SRControllerMXAdd add(controller.get());
    controller->setSmooth(7);
    controller->setSecondColor(Qt::red);

    add.surfacePresetDuplicate();
    EXPECT_FLOAT_EQ(controller->firstSurface(), -550.0f);
    EXPECT_FLOAT_EQ(controller->resolution(), 1.0f);
    EXPECT_FLOAT_EQ(controller->decimate(), 0.1f);
    EXPECT_EQ(controller->smooth(), 7);  // left as it was
    EXPECT_FALSE(controller->useSecondSurface());
    EXPECT_TRUE(controller->view()->iso(0));
    EXPECT_FALSE(controller->view()->iso(1));
    EXPECT_EQ(controller->settings().value(QStringLiteral("smooth")), QVariant(7));
    EXPECT_EQ(controller->settings().value(QStringLiteral("firstSurface")), QVariant(-550.0f));

    add.surfacePresetDefault();
    const QVariantMap& settings = controller->settings();
    EXPECT_EQ(settings.value(QStringLiteral("firstSurface")), QVariant(500.0f));
    EXPECT_EQ(settings.value(QStringLiteral("secondSurface")), QVariant(1100.0f));
    EXPECT_EQ(settings.value(QStringLiteral("resolution")), QVariant(0.6f));
    EXPECT_EQ(settings.value(QStringLiteral("decimate")), QVariant(0.2f));
    EXPECT_EQ(settings.value(QStringLiteral("smooth")), QVariant(10));
    EXPECT_EQ(settings.value(QStringLiteral("useSecondSurface")), QVariant(true));
    EXPECT_EQ(settings.value(QStringLiteral("secondColor")).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(settings.value(QStringLiteral("firstTransparency")), QVariant(1.0f));
    EXPECT_TRUE(controller->view()->iso(1));

    // While the fusion settings window is up, the blending settings take the values.
    controller->setFusionSettingsWindow(true);
    add.surfacePresetBone();
    EXPECT_EQ(controller->blendingSettings().value(QStringLiteral("firstSurface")), QVariant(450.0f));
    EXPECT_EQ(controller->blendingSettings().value(QStringLiteral("useSecondSurface")), QVariant(false));
    EXPECT_EQ(controller->settings().value(QStringLiteral("firstSurface")), QVariant(500.0f));
}

}  // namespace
