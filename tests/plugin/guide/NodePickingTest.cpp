// Guide nodes picked with the guide tool: the order of the steps over a recording port (tooth- and
// bone-supported), the distance test against the surface, a refused deletion of the built guide,
// the logs of a missing guide or bone surface; then picks through the guide tool in a real 3D view
// on a box model (working model, wax-up alone, a model moved by hand, the bone surface).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include <vtkActor.h>
#include <vtkMatrix4x4.h>
#include <vtkPlaneSource.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkTriangleFilter.h>
#include <QVTKOpenGLNativeWidget.h>

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "platform/BoxedValues.h"
#include "platform/Log.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/GuideNodePicking.h"
#include "plugin/guide/GuideTools.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/logic/NodePicking.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsJaw.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/Picking.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "tests/support/host/SurfaceFixtures.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/PluginFixture.h"

namespace nodepicking_test {

using mx::MXDrillGuide;
using mx::guide::NodePicking;

// A flat square of 40 x 40 mm in the plane z = 0, centred on the origin, in triangles.
vtkSmartPointer<vtkPolyData> flatMesh() {
    auto plane = vtkSmartPointer<vtkPlaneSource>::New();
    plane->SetOrigin(-20, -20, 0);
    plane->SetPoint1(20, -20, 0);
    plane->SetPoint2(-20, 20, 0);
    plane->SetResolution(8, 8);
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputConnection(plane->GetOutputPort());
    triangles->Update();
    vtkSmartPointer<vtkPolyData> mesh = triangles->GetOutput();
    return mesh;
}

// A port that records every call; its surfaces are the flat mesh, its undo goes to a real manager.
class RecordingPort : public mx::guide::PickingPort {
public:
    std::shared_ptr<MXDrillGuide> guideHeld;
    bool model = true, bone = true, allows = true;
    vtkSmartPointer<vtkPolyData> surface = flatMesh();
    mx::MXUndoManager undo;
    double opacity = 1.0;
    std::vector<std::string> calls;
    std::vector<std::vector<double>> markers;

    std::shared_ptr<MXDrillGuide> guide() override { return record("guide"), guideHeld; }
    bool hasGuideModel() override { return record("hasGuideModel"), model; }
    bool isOnGuideModel(const double p[3]) override { return record("isOnGuideModel"), mx::view3d::Picking::mx_pointOnPolyData(p, surface); }
    bool hasBoneSurface() override { return record("hasBoneSurface"), bone; }
    bool isOnBoneSurface(const double p[3]) override { return record("isOnBoneSurface"), mx::view3d::Picking::mx_pointOnPolyData(p, surface); }
    bool allowsBuiltDrillGuideDeletion() override { return record("allowsBuiltDrillGuideDeletion"), allows; }
    void registerUndoDrillGuideChange() override {
        record("registerUndoDrillGuideChange");
        undo.registerUndo(undoKind(), {QStringLiteral("registerUndoDrillGuideChange"), QString()});
    }
    // A kind of its own: the guide's kind reaches for the plug-in, which these tests do not load.
    static QString undoKind() {
        static const QString kind = [] {
            mx::UndoKind k;
            k.snapshot = [](const std::any&) -> std::optional<std::any> { return std::any(0); };
            k.restore = [](const std::any&, const std::any&) {};
            k.actionName = [](const std::any&) { return QStringLiteral("Drill Guide Change"); };
            mx::MXUndoManager::registerKind(QStringLiteral("nodepicking test guide"), std::move(k));
            return QStringLiteral("nodepicking test guide");
        }();
        return kind;
    }
    void setDrillGuideActorOpacity(double value) override {
        record("setDrillGuideActorOpacity");
        opacity = value;
    }
    void addNodeMarker(const double p[3]) override {
        record("addNodeMarker");
        // The marker goes in at the selected node, which is already the new node.
        markers.push_back({p[0], p[1], p[2], double(guideHeld->indexOfSelectedNode)});
    }
    void selectNode() override { record("selectNode"); }
    void askJaw() override { record("askJaw"); }
    void generatePreview() override { record("generatePreview"); }
    void pickMissed() override { record("pickMissed"); }

private:
    void record(const char* call) { calls.emplace_back(call); }
};

const std::vector<std::string> kToothSupportedSteps = {"guide",
                                                       "hasGuideModel",
                                                       "isOnGuideModel",
                                                       "allowsBuiltDrillGuideDeletion",
                                                       "registerUndoDrillGuideChange",
                                                       "setDrillGuideActorOpacity",
                                                       "addNodeMarker",
                                                       "selectNode",
                                                       "askJaw",
                                                       "generatePreview"};
const std::vector<std::string> kBoneSupportedSteps = {"hasBoneSurface",
                                                      "guide",
                                                      "isOnBoneSurface",
                                                      "allowsBuiltDrillGuideDeletion",
                                                      "registerUndoDrillGuideChange",
                                                      "addNodeMarker",
                                                      "selectNode",
                                                      "generatePreview"};

std::vector<std::string> firstSteps(const std::vector<std::string>& steps, size_t count) {
    return {steps.begin(), steps.begin() + std::ptrdiff_t(count)};
}

void pick(bool toothSupported, RecordingPort& port, const double p[3]) {
    if (toothSupported)
        NodePicking::addToothSupported(port, p);
    else
        NodePicking::addBoneSupported(port, p);
}

std::shared_ptr<MXDrillGuide> typedGuide(qint64 type) {
    auto guide = std::make_shared<MXDrillGuide>();
    guide->setType(type);
    return guide;
}

}  // namespace nodepicking_test

using namespace nodepicking_test;

// Each kind runs its steps in order; the new node gets its curve node, its element (the guide's
// width and thickness, no axial offset), its position, the selection and its marker at that index.
TEST(NodePicking, EachKindRunsItsStepsInOrderAndTheNodeIsSelectedWhereItWentIn) {
    for (const bool toothSupported : {true, false}) {
        SCOPED_TRACE(toothSupported ? "tooth-supported" : "bone-supported");
        RecordingPort port;
        port.guideHeld = typedGuide(toothSupported ? mx::MXDrillGuideTypeToothSupported : mx::MXDrillGuideTypeBoneSupported);
        const double a[3] = {-10, 0, 0.5}, b[3] = {10, 0, 0.5}, middle[3] = {0, 1, 0.5};
        pick(toothSupported, port, a);
        EXPECT_EQ(port.calls, toothSupported ? kToothSupportedSteps : kBoneSupportedSteps);
        pick(toothSupported, port, b);
        port.calls.clear();
        pick(toothSupported, port, middle);
        EXPECT_EQ(port.calls, toothSupported ? kToothSupportedSteps : kBoneSupportedSteps);

        MXDrillGuide& guide = *port.guideHeld;
        ASSERT_EQ(guide.nodeCount(), 3);
        ASSERT_EQ(guide.drillGuideElements.size(), 3);
        ASSERT_EQ(guide.point3DPositionArray.size(), 3);
        // The middle point went in between the two others.
        EXPECT_EQ(guide.indexOfSelectedNode, 1);
        const platform::Point3D stored = guide.point3DPositionArray[1].value<platform::Point3D>();
        EXPECT_EQ(stored.x, 0.0);
        EXPECT_EQ(stored.y, 1.0);
        EXPECT_EQ(guide.guideCurvedPath().nodes()[1].x, 0.0);
        const mx::MXDrillGuideElement& element = *guide.drillGuideElements[1];
        EXPECT_EQ(element.width, guide.width());
        EXPECT_EQ(element.thickness, guide.thickness());
        EXPECT_EQ(element.axialOffset, 0.0f);
        ASSERT_EQ(port.markers.size(), 3u);
        EXPECT_EQ(port.markers[2], (std::vector<double>{0, 1, 0.5, 1}));
        EXPECT_EQ(port.undo.registrations().size(), 3u);
        EXPECT_EQ(port.opacity, toothSupported ? 0.5 : 1.0);
    }
}

// A point counts as on the surface when its squared distance is below 2 mm²: 1.4 mm away is taken,
// 1.5 mm (and just past the square root of 2) is ignored, and nothing follows the test.
TEST(NodePicking, APointIsTakenWithinTheSquareRootOfTwoMillimetresOfTheSurface) {
    struct Case {
        double height;
        bool taken;
    } cases[] = {{0.0, true}, {1.4, true}, {-1.4, true}, {1.414, true}, {1.4143, false}, {1.5, false}, {-1.5, false}};
    for (const bool toothSupported : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(toothSupported ? "TS " : "BS ") + std::to_string(c.height));
            RecordingPort port;
            port.guideHeld = typedGuide(toothSupported ? 1 : 2);
            const double p[3] = {3.0, -2.0, c.height};
            pick(toothSupported, port, p);
            EXPECT_EQ(port.guideHeld->nodeCount(), c.taken ? 1 : 0);
            EXPECT_EQ(port.guideHeld->point3DPositionArray.size(), c.taken ? 1 : 0);
            const std::vector<std::string>& steps = toothSupported ? kToothSupportedSteps : kBoneSupportedSteps;
            // A point off the surface is told, never lost without a word.
            std::vector<std::string> missed = firstSteps(steps, 3);
            missed.push_back("pickMissed");
            EXPECT_EQ(port.calls, c.taken ? steps : missed);
            EXPECT_EQ(port.undo.canUndo(), c.taken);
        }
    }
}

// A refused deletion of the built guide leaves the guide's nodes, the undo history and the guide's
// opacity as they were.
TEST(NodePicking, ARefusedDeletionOfTheBuiltGuideChangesNothing) {
    for (const bool toothSupported : {true, false}) {
        SCOPED_TRACE(toothSupported ? "tooth-supported" : "bone-supported");
        RecordingPort port;
        port.guideHeld = typedGuide(toothSupported ? 1 : 2);
        const double a[3] = {-10, 0, 0}, b[3] = {10, 0, 0}, c[3] = {0, 5, 0};
        pick(toothSupported, port, a);
        pick(toothSupported, port, b);
        port.opacity = 0.8;
        port.guideHeld->indexOfSelectedNode = 0;
        const size_t undoDepth = port.undo.registrations().size();
        port.allows = false;
        port.calls.clear();
        pick(toothSupported, port, c);
        const std::vector<std::string>& steps = toothSupported ? kToothSupportedSteps : kBoneSupportedSteps;
        EXPECT_EQ(port.calls, firstSteps(steps, 4));
        EXPECT_EQ(port.guideHeld->nodeCount(), 2);
        EXPECT_EQ(port.guideHeld->drillGuideElements.size(), 2);
        EXPECT_EQ(port.guideHeld->point3DPositionArray.size(), 2);
        EXPECT_EQ(port.guideHeld->indexOfSelectedNode, 0);
        EXPECT_EQ(port.undo.registrations().size(), undoDepth);
        EXPECT_EQ(port.opacity, 0.8);
        EXPECT_EQ(port.markers.size(), 2u);
    }
}

// Without a guide both kinds log it; without the bone surface a bone-supported pick logs that first,
// even without a guide; without the guide's model a tooth-supported pick stops silently.
TEST(NodePicking, MissingGuideSurfaceOrModelStopTheirPick) {
    struct Case {
        const char* name;
        bool toothSupported;
        bool guide, bone, model;
        const char* logged;  // the whole line, or "" for none
        size_t steps;
    } cases[] = {
        {"TS without guide", true, false, true, true, "Maxillon : *** drillGuide is nil", 1},
        {"BS without guide", false, false, true, true, "Maxillon : *** drillGuide is nil", 2},
        {"BS without bone surface", false, true, false, true, "Maxillon : *** no iso[0]", 1},
        {"BS without bone surface nor guide", false, false, false, true, "Maxillon : *** no iso[0]", 1},
        {"TS without model", true, true, true, false, "", 2},
        {"TS without model, without bone surface", true, true, false, false, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPort port;
        if (c.guide) port.guideHeld = typedGuide(c.toothSupported ? 1 : 2);
        port.bone = c.bone;
        port.model = c.model;
        platform::LogCapture log;
        const double p[3] = {0, 0, 0};
        pick(c.toothSupported, port, p);
        const std::vector<std::string>& steps = c.toothSupported ? kToothSupportedSteps : kBoneSupportedSteps;
        EXPECT_EQ(port.calls, firstSteps(steps, c.steps));
        const std::vector<platform::LogLine> lines = log.lines();
        if (*c.logged) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].text, c.logged);
        } else {
            EXPECT_TRUE(lines.empty());
        }
        if (port.guideHeld) { EXPECT_EQ(port.guideHeld->nodeCount(), 0); }
        EXPECT_FALSE(port.undo.canUndo());
    }
}

// ---- Through the guide tool in a real 3D view ----------------------------------------------------------

namespace nodepicking_test {

class GuideToolPicks : public pluginfx::PluginRunTest {
protected:
    void SetUp() override {
        PluginRunTest::SetUp();
        startWith3DView();
        view = filter->getSRView();
        guide = std::make_shared<MXDrillGuide>();
        guide->setType(mx::MXDrillGuideTypeToothSupported);
        mx::SRViewMXDrillGuide(view).setDrillGuide(guide);
        mx::models::Jaw(view).setIsMaxillaryUndefined(false);
        filter->undoManager()->clearRegistrations();
    }
    void pickWithTool(long mode, const double p[3]) {
        const mx::view3d::ToolHandlers* tool = mx::view3d::Tools::find(mx::MXSRToolDrillGuide);
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(tool->pick);
        tool->pick(view, mode, p);
    }
    mx::MXActorArray& markers() const { return mx::SRViewMXAdd(view).state().actors.get()->part<mx::guide::ActorSet>().nodeActors; }
    size_t undoSteps() const { return filter->undoManager()->registrations().size(); }

    SRView* view = nullptr;
    std::shared_ptr<MXDrillGuide> guide;
};

}  // namespace nodepicking_test

// Mode 1 takes the node on the working model: node, element, position, a green marker of the host's
// default radius at the point, one undo step, the guide at 0.5; a point 2 mm off the model is ignored.
TEST_F(GuideToolPicks, ToothSupportedNodesAreTakenOnTheWorkingModel) {
    ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorStudyModel));
    mx::view3d::Opacity::set(view, QStringLiteral("guide"), 0.9);
    const double off[3] = {5, 4, 8};
    pickWithTool(mx::MXSRModeToothSupportedDrillGuide, off);
    EXPECT_EQ(guide->nodeCount(), 0);
    EXPECT_EQ(undoSteps(), 0u);
    EXPECT_EQ(mx::view3d::Opacity::stored(QStringLiteral("guidePreview")), 0.9);

    const double top[3] = {5, 4, 6};
    pickWithTool(mx::MXSRModeToothSupportedDrillGuide, top);
    ASSERT_EQ(guide->nodeCount(), 1);
    EXPECT_EQ(guide->drillGuideElements.size(), 1);
    ASSERT_EQ(guide->point3DPositionArray.size(), 1);
    EXPECT_EQ(guide->point3DPositionArray[0].value<platform::Point3D>().z, 6.0);
    ASSERT_EQ(markers().size(), 1);
    double bounds[6];
    surfacefx::meshOf(markers()[0])->GetBounds(bounds);
    EXPECT_NEAR((bounds[0] + bounds[1]) / 2, 5.0, 1e-6);
    EXPECT_NEAR((bounds[5] - bounds[4]) / 2, view->point3DDefaultRadius(), 1e-3);
    double colour[3];
    markers()[0]->GetProperty()->GetColor(colour);
    EXPECT_EQ(colour[0], 0.0);
    EXPECT_EQ(colour[1], 1.0);
    EXPECT_EQ(colour[2], 0.0);
    ASSERT_EQ(undoSteps(), 1u);
    EXPECT_EQ(filter->undoManager()->registrations()[0].action, QStringLiteral("registerUndoDrillGuideChange"));
    EXPECT_EQ(mx::view3d::Opacity::stored(QStringLiteral("guidePreview")), 0.5);
}

// Clicks of the guide tool on the rendered view, the working model moved after the last frame was
// drawn (a busy machine draws late: the picture still shows the model where it was). The click on
// the model where it is now takes its node, on the model's top; a click beside the model adds none
// and says so.
TEST_F(GuideToolPicks, AClickWhereThePictureLagsTakesTheNodeAndAMissIsTold) {
    SRController* controller = filter->srController();
    ASSERT_NE(controller, nullptr);
    controller->showWindow();
    ASSERT_TRUE(mxtest::clock().runUntil([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return view->isVisible() && view->renderWindow();
    }));
    for (int surface = 0; surface < 2; ++surface)
        if (vtkActor* iso = view->iso(surface)) iso->VisibilityOff();
    ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorStudyModel, mxtest::boxMesh(-20, 20, -8, 8, 0, 6)));
    view->coView(nullptr);
    view->display();
    vtkActor* model = mx::SRViewMXModels(view).importedActorAtIndex(mx::MXImportedActorStudyModel);
    ASSERT_NE(model, nullptr);
    model->SetPosition(0, 12, 0);  // not drawn yet
    view->setCurrentTool(SRTool3DPoint);
    mx::SRViewMXAdd(view).state().mxCurrentTool = mx::MXSRToolDrillGuide;
    mx::SRViewMXAdd(view).state().mode = mx::MXSRModeToothSupportedDrillGuide;
    const auto clickAt = [this](const double world[3]) {
        vtkRenderer* renderer = view->aRenderer();
        renderer->SetWorldPoint(world[0], world[1], world[2], 1.0);
        renderer->WorldToDisplay();
        double display[3];
        renderer->GetDisplayPoint(display);
        QWidget* widget = view->vtkWidget();
        const double ratio = widget->devicePixelRatioF();
        const QPointF at(display[0] / ratio, (view->renderWindow()->GetSize()[1] - 1 - display[1]) / ratio);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, QPointF(widget->mapTo(widget->window(), at.toPoint())), QPointF(widget->mapToGlobal(at.toPoint())),
                              Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(widget, &event);
        }
        mxtest::clock().drain();
    };
    // The model's centre where it is now: the click lands on the face the camera sees.
    const double centre[3] = {5, 12, 3};
    clickAt(centre);
    ASSERT_EQ(guide->nodeCount(), 1);
    const platform::Point3D node = guide->point3DPositionArray[0].value<platform::Point3D>();
    const double box[6] = {-20, 20, 4, 20, 0, 6};
    const double p[3] = {node.x, node.y, node.z};
    double nearestFace = 1e9;
    for (int a = 0; a < 3; ++a) {
        EXPECT_GT(p[a], box[2 * a] - 0.3) << a;
        EXPECT_LT(p[a], box[2 * a + 1] + 0.3) << a;
        nearestFace = std::min({nearestFace, std::fabs(p[a] - box[2 * a]), std::fabs(p[a] - box[2 * a + 1])});
    }
    EXPECT_LT(nearestFace, 0.3) << "on the model as it is now";

    platform::LogCapture log;
    const double beside[3] = {60, 12, 3};
    clickAt(beside);
    EXPECT_EQ(guide->nodeCount(), 1);
    EXPECT_TRUE(log.contains("Maxillon : Notice : No Drill Guide node was added: the point clicked is not on the surface the guide rests on."));
}

// Without a working model the wax-up carries the guide; while the jaw is undefined the pick asks it.
TEST_F(GuideToolPicks, WithOnlyTheWaxUpTheNodesGoOnTheWaxUpAndTheJawIsAsked) {
    ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorWaxUp, mxtest::boxMesh(20, 30, 0, 8, 0, 6)));
    mx::models::Jaw(view).setIsMaxillaryUndefined(true);
    const double onWaxUp[3] = {25, 4, 6};
    mxtest::expectAlert().message(QStringLiteral("Working Model Orientation Undefined")).press(QStringLiteral("Maxillary"));
    pickWithTool(mx::MXSRModeToothSupportedDrillGuide, onWaxUp);
    EXPECT_EQ(guide->nodeCount(), 1);
    EXPECT_EQ(markers().size(), 1);
    EXPECT_FALSE(mx::models::Jaw(view).getIsMaxillaryUndefined());
    // The wax-up alone: a point on the empty working model's place is off.
    const double elsewhere[3] = {5, 4, 6};
    pickWithTool(mx::MXSRModeToothSupportedDrillGuide, elsewhere);
    EXPECT_EQ(guide->nodeCount(), 1);
}

// A model moved by hand (not yet consolidated) is tested where it is shown.
TEST_F(GuideToolPicks, AMovedModelIsTestedWhereItIsShown) {
    ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorStudyModel));
    vtkActor* model = mx::SRViewMXModels(view).importedActorAtIndex(mx::MXImportedActorStudyModel);
    ASSERT_NE(model, nullptr);
    model->SetPosition(40, 0, 0);
    const double whereItWas[3] = {5, 4, 6}, whereItIs[3] = {45, 4, 6};
    pickWithTool(mx::MXSRModeToothSupportedDrillGuide, whereItWas);
    EXPECT_EQ(guide->nodeCount(), 0);
    pickWithTool(mx::MXSRModeToothSupportedDrillGuide, whereItIs);
    EXPECT_EQ(guide->nodeCount(), 1);
    // Turned as well: the top face's centre is picked where the placement shows it.
    model->RotateZ(90.0);
    const double topCentre[4] = {5, 4, 6, 1};
    double shown[4];
    model->GetMatrix()->MultiplyPoint(topCentre, shown);
    const double beside[3] = {shown[0] + 3.0, shown[1] + 3.0, shown[2] + 3.0};
    pickWithTool(mx::MXSRModeToothSupportedDrillGuide, beside);
    EXPECT_EQ(guide->nodeCount(), 1);
    pickWithTool(mx::MXSRModeToothSupportedDrillGuide, shown);
    EXPECT_EQ(guide->nodeCount(), 2);
}

// A model whose mesh is gone (its mapper has no input) takes no node: there is nothing to be on.
TEST_F(GuideToolPicks, AModelWithoutAMeshTakesNoNode) {
    ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorStudyModel));
    vtkActor* model = mx::SRViewMXModels(view).importedActorAtIndex(mx::MXImportedActorStudyModel);
    ASSERT_NE(model, nullptr);
    auto* mapper = vtkPolyDataMapper::SafeDownCast(model->GetMapper());
    ASSERT_NE(mapper, nullptr);
    mapper->SetInputData(nullptr);
    const double top[3] = {5, 4, 6};
    pickWithTool(mx::MXSRModeToothSupportedDrillGuide, top);
    EXPECT_EQ(guide->nodeCount(), 0);
    EXPECT_EQ(undoSteps(), 0u);
}

// Any other mode takes the node on the bone surface (no jaw question, no opacity change).
TEST_F(GuideToolPicks, OtherModesTakeTheNodeOnTheBoneSurface) {
    vtkActor* bone = view->iso(0);
    if (!bone) GTEST_SKIP() << "the phantom's view has no bone surface";
    vtkPolyData* mesh = surfacefx::meshOf(bone);
    ASSERT_NE(mesh, nullptr);
    ASSERT_GT(mesh->GetNumberOfPoints(), 0);
    double local[3], world[4];
    mesh->GetPoint(mesh->GetNumberOfPoints() / 2, local);
    const double homogeneous[4] = {local[0], local[1], local[2], 1.0};
    bone->GetMatrix()->MultiplyPoint(homogeneous, world);
    mx::view3d::Opacity::set(view, QStringLiteral("guide"), 0.9);
    mx::models::Jaw(view).setIsMaxillaryUndefined(true);  // would ask if it were asked
    pickWithTool(mx::MXSRModeBoneSupportedDrillGuide, world);
    EXPECT_EQ(guide->nodeCount(), 1);
    EXPECT_EQ(markers().size(), 1);
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(mx::view3d::Opacity::stored(QStringLiteral("guidePreview")), 0.9);
}

// The bone surface of the 3D window, as the window builds it when it opens and again when a surface
// preset is chosen from the menu, has its cell locator ready for the first node pick once the
// workers are done, and that locator answers each probe as a locator built on the spot would.
TEST_F(GuideToolPicks, TheBoneSurfaceIsReadyForItsFirstPickOnceTheWindowHasBuiltIt) {
    using mx::view3d::Picking;
    auto settle = [] {
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(mxtest::clock().waitForWorkers());
            mxtest::clock().drain();
        }
    };
    guide->setType(mx::MXDrillGuideTypeBoneSupported);
    for (const char* preset : {"", "_SRPresetBoneMenuItem"}) {
        SCOPED_TRACE(preset);
        vtkMTimeType builtAt = 0;
        if (*preset) {
            vtkPolyData* before = surfacefx::meshOf(view->iso(0));
            builtAt = before ? before->GetMTime() : 0;
            QAction* item = filter->menu().menuItem(QString::fromLatin1(preset));
            ASSERT_NE(item, nullptr);
            ASSERT_TRUE(item->isEnabled());
            item->trigger();
        }
        settle();
        vtkActor* bone = view->iso(0);
        ASSERT_NE(bone, nullptr);
        vtkPolyData* mesh = surfacefx::meshOf(bone);
        ASSERT_NE(mesh, nullptr);
        ASSERT_GT(mesh->GetNumberOfCells(), 1000);
        if (*preset) {
            ASSERT_NE(mesh->GetMTime(), builtAt) << "the preset built no new bone surface";
        }
        ASSERT_TRUE(Picking::hasReadyLocator(mesh));

        // Probes on vertices of the surface and stepped off them along a fixed direction, some
        // within reach and some beyond; the prepared locator answers each as a copy of the mesh
        // that was never prepared.
        auto plain = vtkSmartPointer<vtkPolyData>::New();
        plain->DeepCopy(mesh);
        mx::guide::ViewPickingPort port(view);
        int on = 0, off = 0;
        const vtkIdType points = mesh->GetNumberOfPoints();
        for (int k = 0; k < 24; ++k) {
            double p[3];
            mesh->GetPoint(points * k / 24, p);
            const double step = 0.8 * (k % 6);  // 0 to 4 mm
            const double probe[3] = {p[0] + step * 0.6, p[1] - step * 0.48, p[2] + step * 0.64};
            const bool expected = Picking::mx_pointOnPolyData(probe, plain);
            EXPECT_EQ(port.isOnBoneSurface(probe), expected) << k;
            (expected ? on : off) += 1;
        }
        EXPECT_GT(on, 0);
        EXPECT_GT(off, 0);
        EXPECT_TRUE(Picking::hasReadyLocator(mesh));

        // A node pick with the guide tool on the bone takes the node.
        double vertex[3];
        mesh->GetPoint(points / 3, vertex);
        const int nodes = guide->nodeCount();
        pickWithTool(mx::MXSRModeBoneSupportedDrillGuide, vertex);
        EXPECT_EQ(guide->nodeCount(), nodes + 1);
    }
}

// The surface test keeps each mesh's cell locator for the next picks: a mesh changed since (its
// points moved, Modified) is answered from its new state, and so is another mesh, also one made
// where a freed mesh was.
TEST(NodePicking, AChangedOrReplacedMeshIsNotAnsweredFromAnOldLocator) {
    using mx::view3d::Picking;
    vtkSmartPointer<vtkPolyData> mesh = flatMesh();
    const double atZero[3] = {2, 3, 0}, atTen[3] = {2, 3, 10};
    EXPECT_TRUE(Picking::mx_pointOnPolyData(atZero, mesh));
    EXPECT_FALSE(Picking::mx_pointOnPolyData(atTen, mesh));
    vtkPoints* points = mesh->GetPoints();
    for (vtkIdType i = 0; i < points->GetNumberOfPoints(); ++i) {
        double p[3];
        points->GetPoint(i, p);
        points->SetPoint(i, p[0], p[1], p[2] + 10.0);
    }
    points->Modified();
    EXPECT_FALSE(Picking::mx_pointOnPolyData(atZero, mesh));
    EXPECT_TRUE(Picking::mx_pointOnPolyData(atTen, mesh));

    // More meshes than the locators kept, each asked twice: every answer is its own mesh's.
    std::vector<vtkSmartPointer<vtkPolyData>> meshes;
    for (int k = 0; k < 6; ++k) {
        meshes.push_back(flatMesh());
        vtkPoints* moved = meshes.back()->GetPoints();
        for (vtkIdType i = 0; i < moved->GetNumberOfPoints(); ++i) {
            double p[3];
            moved->GetPoint(i, p);
            moved->SetPoint(i, p[0], p[1], p[2] + 5.0 * k);
        }
        moved->Modified();
    }
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < 6; ++k) {
            const double on[3] = {0, 0, 5.0 * k}, off[3] = {0, 0, 5.0 * k + 2.5};
            EXPECT_TRUE(Picking::mx_pointOnPolyData(on, meshes[size_t(k)])) << k;
            EXPECT_FALSE(Picking::mx_pointOnPolyData(off, meshes[size_t(k)])) << k;
        }

    // Freed meshes and new ones, likely at the same addresses.
    for (int round = 0; round < 4; ++round) {
        const double height = round % 2 ? 20.0 : -20.0;
        vtkSmartPointer<vtkPolyData> fresh = flatMesh();
        vtkPoints* moved = fresh->GetPoints();
        for (vtkIdType i = 0; i < moved->GetNumberOfPoints(); ++i) {
            double p[3];
            moved->GetPoint(i, p);
            moved->SetPoint(i, p[0], p[1], height);
        }
        moved->Modified();
        const double on[3] = {1, 1, height}, other[3] = {1, 1, -height};
        EXPECT_TRUE(Picking::mx_pointOnPolyData(on, fresh)) << round;
        EXPECT_FALSE(Picking::mx_pointOnPolyData(other, fresh)) << round;
    }
}
