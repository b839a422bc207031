// The radiographic markers in a planning run's 3D view: a box as the working model, guide nodes
// along its top and the preview arch over them; the markers tool (103) chosen, picked and left as
// the user does, its questions answered from the script. The markers are drawn, undone, deleted,
// archived with their size, cut out of the built guide and exported with the model.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <array>
#include <cmath>
#include <functional>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkSTLReader.h>

#include "tests/support/TestSupport.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/PluginFixture.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "platform/BoxedValues.h"
#include "platform/Events.h"
#include "platform/AtomicFile.h"
#include "platform/KeyedArchive.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/GuideTools.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideBuild.h"
#include "plugin/guide/GuidePreview.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/guide/SRViewMXGlassBall.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsExport.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRControllerMXAdd.h"

namespace glassball_test {

using namespace mx;

const QString kPanelTitle = QStringLiteral("Radiographic Marker");
const QString kPanelText = QStringLiteral(
    "Drill Guide Opacity is set to 100% to allow the 3D Points to be dropped on the Surface of the Drill Guide. \n\n"
    "When exporting the Guide, the Markers will be subtracted from the Surface of the Guide, and a copy of the Working Model "
    "integrating the Markers will be automatically saved.\n\n"
    "Please select the Radiographic Marker Diameter. Remove all Radiographic Markers to retrieve this Panel and change the "
    "Diameter of the Radiographic Markers.");
const QStringList kPanelButtons{QStringLiteral("5mm Glass Balls"), QStringLiteral("4mm Glass Balls"), QStringLiteral("Cancel")};

class GlassBallView : public pluginfx::PlanRunTest {
protected:
    static constexpr double kTop = 8.0;

    void SetUp() override {
        PlanRunTest::SetUp();
        storeCurve(pluginfx::archNodes(5));
        start();
        ASSERT_TRUE(MaxillonPluginFilter::isPluginON());
        setUpGuide();
    }
    void TearDown() override {
        if (view) guide::Build(view).reset();
        PlanRunTest::TearDown();
    }

    // The box model, a tooth-supported guide of three nodes on its top and the preview arch.
    void setUpGuide() {
        view = filter->getSRView();
        ASSERT_NE(view, nullptr);
        SRViewMXModels models(view);
        if (models.importedActorAtIndex(MXImportedActorStudyModel)) models::Import(view).deleteImportedActorAtIndex(MXImportedActorStudyModel, false);
        ASSERT_TRUE(models::Import(view).addImportedActorAtIndex(MXImportedActorStudyModel, mxtest::denseBoxMesh(-14, 14, -6, 6, 0, kTop), false, QString()));
        MXModelServices::shared()->setIsMaxillary(view, false);
        MXGuideServices::shared()->deleteSurfacesVolumeData(view);
        filter->implantRecords().transverseViewDataDic.clear();
        guide = SRViewMXDrillGuide(view).createDrillGuide();
        guide->setType(MXDrillGuideTypeToothSupported);
        state().mode = MXSRModeToothSupportedDrillGuide;
        for (double x : {-8.0, 0.0, 8.0}) {
            const double p[3] = {x, 0.0, kTop};
            guide->insertDrillGuideNodeAtPosition(p);
        }
        guide::Preview(view).generate(true);
        ASSERT_TRUE(waitFor([this] { return arch() != nullptr; }));
        filter->undoManager()->clearRegistrations();
    }

    MXSRViewPlanState& state() const { return MXSRViewPlanState::forView(view); }
    vtkPolyData* meshOf(const char* key) const {
        vtkActor* actor = state().actors ? state().actors->actorDictionary.value(QString::fromLatin1(key)).Get() : nullptr;
        auto* mapper = actor ? vtkPolyDataMapper::SafeDownCast(actor->GetMapper()) : nullptr;
        return mapper ? mapper->GetInput() : nullptr;
    }
    vtkPolyData* arch() const { return meshOf(MXSRDrillArchActor); }
    vtkPolyData* built() const { return meshOf(MXSRDrillGuideActor); }
    // Until `done` holds, or no work is left that could bring it (false).
    bool waitFor(const std::function<bool()>& done) { return mxtest::clock().runWhileWorking(done); }

    // The arch's highest point near x: a point on the arch's surface.
    std::array<double, 3> pointOnArch(double x) const {
        vtkPolyData* mesh = arch();
        std::array<double, 3> best{0, 0, -1e9};
        for (vtkIdType i = 0; mesh && i < mesh->GetNumberOfPoints(); ++i) {
            double p[3];
            mesh->GetPoint(i, p);
            if (std::abs(p[0] - x) < 1.5 && std::abs(p[1]) < 1.5 && p[2] > best[2]) best = {p[0], p[1], p[2]};
        }
        return best;
    }

    // The user's ways: a tool chosen in the mini toolbar, a pick, Backspace.
    void chooseTool(long tool) { SRControllerMXAdd(filter->srController()).mx_setMxCurrentTool(tool); }
    void chooseMarkers(const QString& answer) {
        mxtest::expectAlert().message(kPanelTitle).informative(kPanelText).buttons(kPanelButtons).press(answer);
        chooseTool(MXSRToolGlassBall);
    }
    void pick(const std::array<double, 3>& p) {
        const view3d::ToolHandlers* tool = view3d::Tools::find(MXSRToolGlassBall);
        ASSERT_TRUE(tool && tool->pick);
        tool->pick(view, state().mode, p.data());
    }
    void backspace() {
        view->keyDown(platform::Event::keyEvent(platform::EventType::KeyDown, platform::ModifierFlag::DeviceBase, QString(QChar(0x7F)),
                                                QString(QChar(0x7F)), platform::KeyCode::Delete));
    }

    double guideOpacity() const { return view3d::Opacity::get(view, QStringLiteral("guide")); }
    QVariantList markers() const { return SRViewMXGlassBall(view).getGlassBallPoint3DPositionArray().value_or(QVariantList()); }
    const MXActorArray& spheres() const { return SRViewMXGlassBall(view).getGlassBallActorArray(); }
    size_t undoSteps() const { return filter->undoManager()->registrations().size(); }

    // Every point of the sphere's mesh at `radius` from the centre it stands for.
    static void expectSphere(vtkActor* actor, const platform::Point3D& centre, float radius) {
        ASSERT_NE(actor, nullptr);
        auto* mesh = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())->GetInput();
        ASSERT_GT(mesh->GetNumberOfPoints(), 0);
        for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
            double p[3];
            mesh->GetPoint(i, p);
            ASSERT_NEAR(std::hypot(p[0] - centre.x, p[1] - centre.y, p[2] - centre.z), double(radius), 1e-5);
        }
    }

    SRView* view = nullptr;
    std::shared_ptr<MXDrillGuide> guide;
};

using platform::Point3D;

Point3D at(const std::array<double, 3>& p) { return Point3D(p[0], p[1], p[2]); }

// "Cancel" keeps everything as it was: the opacity, the tool inactive; a diameter shows the guide
// opaque until the tool is left, and then its opacity comes back.
TEST_F(GlassBallView, CancelLeavesTheOpacityAndADiameterShowsTheGuideOpaqueWhileTheToolIsOn) {
    view3d::Opacity::set(view, QStringLiteral("guide"), 0.3);
    ASSERT_DOUBLE_EQ(guideOpacity(), 0.3);
    chooseMarkers(QStringLiteral("Cancel"));
    EXPECT_FALSE(SRViewMXGlassBall(view).isActive());
    EXPECT_DOUBLE_EQ(guideOpacity(), 0.3);
    pick(pointOnArch(0.0));
    EXPECT_TRUE(markers().isEmpty());
    chooseTool(SRToolZoom);
    EXPECT_DOUBLE_EQ(guideOpacity(), 0.3);
    EXPECT_DOUBLE_EQ(SRViewMXGlassBall(view).getGlassBallRadius(), 2.0);

    chooseMarkers(QStringLiteral("4mm Glass Balls"));
    EXPECT_TRUE(SRViewMXGlassBall(view).isActive());
    EXPECT_DOUBLE_EQ(guideOpacity(), 1.0);
    chooseTool(SRToolZoom);
    EXPECT_FALSE(SRViewMXGlassBall(view).isActive());
    EXPECT_DOUBLE_EQ(guideOpacity(), 0.3);
    // Once given back, the opacity is not given back again by a later start that was cancelled.
    view3d::Opacity::set(view, QStringLiteral("guide"), 0.6);
    chooseMarkers(QStringLiteral("Cancel"));
    chooseTool(SRToolZoom);
    EXPECT_DOUBLE_EQ(guideOpacity(), 0.6);
}

// Without a guide the tool says so and stays off: no panel, no marker.
TEST_F(GlassBallView, WithoutAGuideTheToolSaysSoAndStaysOff) {
    MXGuideServices::shared()->deleteDrillGuideActors(view);
    SRViewMXDrillGuide(view).releaseDrillGuide();
    mxtest::expectAlert().message(QStringLiteral("No Drill Guide"))
        .informative(QStringLiteral("The Radiographic Markers can only be dropped on a Drill Guide or a Splint."))
        .press(QStringLiteral("OK"));
    chooseTool(MXSRToolGlassBall);
    EXPECT_FALSE(SRViewMXGlassBall(view).isActive());
}

// 5 mm balls: each marker a blue sphere of 2.5 x 1.05 (single precision) at its point, one undo
// step per marker; the balls' radius (the export's) stays 2.5. The other diameter redraws all
// markers at the next change.
TEST_F(GlassBallView, FiveMillimetreBallsAreDrawnWiderThanTheBallsAndEachMarkerIsOneUndoStep) {
    chooseMarkers(QStringLiteral("5mm Glass Balls"));
    const auto first = pointOnArch(-8.0), second = pointOnArch(8.0);
    pick(first);
    pick(second);
    ASSERT_EQ(markers(), (QVariantList{platform::boxed(at(first)), platform::boxed(at(second))}));
    ASSERT_EQ(spheres().size(), 2);
    EXPECT_EQ(SRViewMXGlassBall::drawnRadius(2.5), 2.625f);
    expectSphere(spheres()[0], at(first), 2.625f);
    expectSphere(spheres()[1], at(second), 2.625f);
    double colour[3];
    spheres()[0]->GetProperty()->GetColor(colour);
    EXPECT_EQ(colour[0], 0.0);
    EXPECT_EQ(colour[1], 0.0);
    EXPECT_EQ(colour[2], 1.0);
    EXPECT_EQ(spheres()[0]->GetProperty()->GetOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(MXGuideServices::shared()->getGlassBallRadius(view), 2.5);
    EXPECT_EQ(MXGuideServices::shared()->getGlassBallPoint3DPositionArray(view).size(), 2);
    ASSERT_EQ(undoSteps(), 2u);
    EXPECT_EQ(filter->undoManager()->registrations().back().action, QStringLiteral("registerUndoMXGlassBallChange"));

    // The tool again with 4 mm balls: the markers keep their spheres until the next change.
    chooseTool(SRToolZoom);
    chooseMarkers(QStringLiteral("4mm Glass Balls"));
    expectSphere(spheres()[0], at(first), 2.625f);
    pick(pointOnArch(0.0));
    ASSERT_EQ(spheres().size(), 3);
    for (int i = 0; i < 3; ++i) expectSphere(spheres()[i], markers()[i].value<Point3D>(), 2.1f);

    // Undo takes the last marker away and redraws the others; redo brings it back.
    filter->undoManager()->undo();
    EXPECT_EQ(markers().size(), 2);
    EXPECT_EQ(spheres().size(), 2);
    filter->undoManager()->redo();
    EXPECT_EQ(markers().size(), 3);
    EXPECT_EQ(spheres().size(), 3);
}

// Picks that make no marker leave no undo step: an inactive tool, a point off the arch, a view
// without the preview arch (a built guide alone, or nothing at all).
TEST_F(GlassBallView, PicksThatMakeNoMarkerLeaveNoUndoStep) {
    pick(pointOnArch(0.0));  // the tool was never started
    chooseMarkers(QStringLiteral("5mm Glass Balls"));
    auto off = pointOnArch(0.0);
    off[2] += 1.5;  // sqrt(2) mm is the limit
    pick(off);
    EXPECT_TRUE(markers().isEmpty());
    EXPECT_EQ(undoSteps(), 0u);
    auto near = pointOnArch(0.0);
    near[2] += 1.3;
    pick(near);
    EXPECT_EQ(markers().size(), 1);
    EXPECT_EQ(undoSteps(), 1u);

    guide::Actors(view).deleteLiteActors();
    ASSERT_EQ(arch(), nullptr);
    pick(near);
    EXPECT_EQ(markers().size(), 1);
    EXPECT_EQ(undoSteps(), 1u);
}

// Backspace with the markers tool asks first: "No" keeps every marker and adds no undo step,
// "Yes" removes them all in one undoable step.
TEST_F(GlassBallView, BackspaceAsksAndNoKeepsTheMarkersWithoutAnUndoStep) {
    chooseMarkers(QStringLiteral("5mm Glass Balls"));
    pick(pointOnArch(-8.0));
    pick(pointOnArch(8.0));
    filter->undoManager()->clearRegistrations();
    const QVariantList placed = markers();

    mxtest::expectAlert().message(QStringLiteral("Delete All Markers"))
        .informative(QStringLiteral("This will delete all Radiographic Markers. Continue?"))
        .buttons({QStringLiteral("Yes"), QStringLiteral("No")})
        .press(QStringLiteral("No"));
    backspace();
    EXPECT_EQ(markers(), placed);
    EXPECT_EQ(spheres().size(), 2);
    EXPECT_EQ(undoSteps(), 0u);

    mxtest::expectAlert().message(QStringLiteral("Delete All Markers")).press(QStringLiteral("Yes"));
    backspace();
    EXPECT_TRUE(markers().isEmpty());
    EXPECT_TRUE(spheres().isEmpty());
    EXPECT_EQ(undoSteps(), 1u);
    filter->undoManager()->undo();
    EXPECT_EQ(markers(), placed);
    EXPECT_EQ(spheres().size(), 2);
}

// All markers deleted, then the other diameter chosen: undoing the deletion brings the markers
// back at the size they had (drawn, and kept for the build and the export), and redo takes them
// away again with the diameter chosen since. Both ways round: 4 mm then 5 mm, 5 mm then 4 mm.
TEST_F(GlassBallView, UndoingTheDeletionBringsTheMarkersBackAtTheirOwnDiameter) {
    const struct {
        const char* placed;
        double placedRadius;
        float drawn;
        const char* chosenAfter;
        double chosenRadius;
    } cases[] = {
        {"4mm Glass Balls", 2.0, 2.1f, "5mm Glass Balls", 2.5},
        {"5mm Glass Balls", 2.5, 2.625f, "4mm Glass Balls", 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placed);
        chooseMarkers(QString::fromLatin1(c.placed));
        const auto first = pointOnArch(-8.0), second = pointOnArch(8.0);
        pick(first);
        pick(second);
        ASSERT_EQ(markers().size(), 2);
        mxtest::expectAlert().message(QStringLiteral("Delete All Markers")).press(QStringLiteral("Yes"));
        backspace();
        ASSERT_TRUE(markers().isEmpty());
        // The panel comes back once the markers are gone: the other diameter.
        chooseTool(SRToolZoom);
        chooseMarkers(QString::fromLatin1(c.chosenAfter));
        ASSERT_DOUBLE_EQ(SRViewMXGlassBall(view).getGlassBallRadius(), c.chosenRadius);

        filter->undoManager()->undo();
        ASSERT_EQ(markers(), (QVariantList{platform::boxed(at(first)), platform::boxed(at(second))}));
        EXPECT_DOUBLE_EQ(SRViewMXGlassBall(view).getGlassBallRadius(), c.placedRadius);
        EXPECT_DOUBLE_EQ(MXGuideServices::shared()->getGlassBallRadius(view), c.placedRadius);
        ASSERT_EQ(spheres().size(), 2);
        expectSphere(spheres()[0], at(first), c.drawn);
        expectSphere(spheres()[1], at(second), c.drawn);

        filter->undoManager()->redo();
        EXPECT_TRUE(markers().isEmpty());
        EXPECT_TRUE(spheres().isEmpty());
        EXPECT_DOUBLE_EQ(SRViewMXGlassBall(view).getGlassBallRadius(), c.chosenRadius);
        chooseTool(SRToolZoom);
    }
}

// A restored list is drawn at once (the archive's and the undo's way back); the view's clearing of
// all its planning actors takes the markers with it, without a question.
TEST_F(GlassBallView, RestoreRedrawsAndClearingThePlanTakesTheMarkers) {
    const QVariantList points{platform::boxed(Point3D(1, 2, 9)), QVariant(3), platform::boxed(Point3D(-4, 0, 9))};
    SRViewMXGlassBall(view).restoreGlassBall3DPositionArrayWithArray(points);
    ASSERT_EQ(markers().size(), 2);
    ASSERT_EQ(spheres().size(), 2);
    expectSphere(spheres()[1], Point3D(-4, 0, 9), 2.1f);
    SRViewMXGlassBall(view).restoreGlassBall3DPositionArrayWithArray({platform::boxed(Point3D(0, 0, 9))});
    EXPECT_EQ(spheres().size(), 1);

    state().forEachFeature([](MXSRViewFeatureState& feature) { feature.deleteAllActors(); });
    EXPECT_TRUE(markers().isEmpty());
    EXPECT_TRUE(spheres().isEmpty());
}

// The balls' size is archived beside the markers: a plan reopened with 5 mm balls keeps them (drawn,
// built and exported at 5 mm); a plan written without it reads them as 4 mm balls.
TEST_F(GlassBallView, TheDiameterSurvivesArchiveAndReopen) {
    chooseMarkers(QStringLiteral("5mm Glass Balls"));
    const auto point = pointOnArch(0.0);
    pick(point);
    chooseTool(SRToolZoom);
    stop();
    const QString objectsFile = stateFile(QStringLiteral("DENTAL-OBJECTS"));
    QVariantMap objects = platform::KeyedUnarchiver::unarchiveObjectFromFile(objectsFile).toMap();
    ASSERT_TRUE(objects.contains(QStringLiteral("MXGlassBallRadiusKey")));
    EXPECT_DOUBLE_EQ(objects.value(QStringLiteral("MXGlassBallRadiusKey")).toDouble(), 2.5);

    start();
    view = filter->getSRView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(markers(), QVariantList{platform::boxed(at(point))});
    EXPECT_DOUBLE_EQ(SRViewMXGlassBall(view).getGlassBallRadius(), 2.5);
    ASSERT_EQ(spheres().size(), 1);
    expectSphere(spheres()[0], at(point), 2.625f);
    stop();

    // The same plan without the size, as older plans were written.
    objects = platform::KeyedUnarchiver::unarchiveObjectFromFile(objectsFile).toMap();
    std::vector<std::pair<QString, QVariant>> entries;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it)
        if (it.key() != QStringLiteral("MXGlassBallRadiusKey")) entries.emplace_back(it.key(), it.value());
    ASSERT_TRUE(platform::writeFileAtomically(objectsFile, platform::KeyedArchiver::archivedDataWithOrderedDictionary(entries)));
    start();
    view = filter->getSRView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(markers().size(), 1);
    EXPECT_DOUBLE_EQ(SRViewMXGlassBall(view).getGlassBallRadius(), 2.0);
    ASSERT_EQ(spheres().size(), 1);
    expectSphere(spheres()[0], at(point), 2.1f);
}

// The build cuts a pocket of the drawn sphere's size at each marker, and the export writes the model
// with the balls themselves (radius 2.5) beside the guide.
TEST_F(GlassBallView, TheBuildCutsThePocketsAndTheExportWritesTheBalls) {
    chooseMarkers(QStringLiteral("5mm Glass Balls"));
    const auto point = pointOnArch(0.0);
    pick(point);
    ASSERT_EQ(markers().size(), 1);

    std::vector<double> pocketRadii;
    constexpr double kSpacing = 0.35;
    MXSRViewPlanState::forView(view).feature<guide::BuildViewState>().tune = [&](guide::BuildSnapshot& snapshot, MXVolumeContext&) {
        snapshot.resolution = kSpacing;
        snapshot.autoResolution = false;
        for (const auto& mesh : snapshot.markers) {
            double bounds[6];
            mesh->GetBounds(bounds);
            pocketRadii.push_back((bounds[5] - bounds[4]) / 2.0);
        }
    };
    guide::Preview(view).generate(false);
    ASSERT_TRUE(waitFor([this] { return !guide::Build(view).isRunning(); }));
    ASSERT_EQ(pocketRadii.size(), 1u);
    EXPECT_NEAR(pocketRadii[0], 2.625, 1e-6);
    vtkPolyData* mesh = built();
    ASSERT_NE(mesh, nullptr);
    // No guide surface is left inside the pocket; its wall is there.
    double nearest = 1e9;
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
        double p[3];
        mesh->GetPoint(i, p);
        nearest = std::min(nearest, std::hypot(p[0] - point[0], p[1] - point[1], p[2] - point[2]));
    }
    EXPECT_GT(nearest, 2.625 - 2 * kSpacing);
    EXPECT_LT(nearest, 2.625 + 2 * kSpacing);

    const QString chosen = mxtest::homePath(QStringLiteral("markers.stl"));
    mxtest::expectSavePanel().choose(chosen);
    models::Export(view).exportSTL();
    const QString beside = mxtest::homePath(QStringLiteral("markers_studymodel.stl"));
    ASSERT_TRUE(QFile::exists(beside));
    auto reader = vtkSmartPointer<vtkSTLReader>::New();
    reader->SetFileName(beside.toUtf8().constData());
    reader->Update();
    vtkPolyData* written = reader->GetOutput();
    const vtkIdType perSphere = 2 * 45 + 42 * 90;
    ASSERT_GT(written->GetNumberOfCells(), perSphere);
    for (vtkIdType cell = 0; cell < perSphere; ++cell) {
        const vtkIdType* ids = nullptr;
        vtkIdType n = 0;
        written->GetCellPoints(cell, n, ids);
        for (vtkIdType k = 0; k < n; ++k) {
            double p[3];
            written->GetPoint(ids[k], p);
            ASSERT_NEAR(std::hypot(p[0] - point[0], p[1] - point[1], p[2] - point[2]), 2.5, 1e-4);
        }
    }
}

}  // namespace glassball_test
