// The guide's preview driver in a planning run with its 3D view: a box as the working model, guide
// nodes on its top and the surface volume stepped by hand. An undefined guide outside the guide
// modes is left alone; nodes without a surface volume wait for it and the preview follows; one node
// removes the arch and still draws the rings; a tooth-supported guide without a model only logs;
// the distance colouring is asked for once; the refresh hides the guide for 0.3 s; implants without
// a usable sleeve are named in the view's guide state. The volume's source is the surface the guide
// rests on (for the bone, its piece under the first node), the palate is covered only with the
// palatal support, and a new workspace clears a pending preview request.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>

#include <cmath>
#include <deque>
#include <optional>
#include <utility>

#include <vtkActor.h>
#include <vtkAppendPolyData.h>
#include <vtkMapper.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>

#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/PluginFixture.h"
#include "tests/support/plugin/PreviewRequests.h"
#include "host/surface/SRView.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "plugin/core/MXConstants.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/GuidePreview.h"
#include "plugin/guide/GuideSurfaceVolume.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/DisplayPanel.h"
#include "plugin/view3d/MXSRDisplayWindowController.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace guidepreview_test {

using namespace mx;
using guide::SurfaceVolume;

// The surface volume's worker and main queues, run by hand.
struct ManualQueues {
    std::deque<SurfaceVolume::Task> worker, main;
    SurfaceVolume::Executor executor() {
        return {[this](SurfaceVolume::Task task) { worker.push_back(std::move(task)); },
                [this](SurfaceVolume::Task task) { main.push_back(std::move(task)); }};
    }
    // Every queued task, a worker's before the main queue's, until both are empty.
    void runAll() {
        for (int guard = 0; guard < 20 && (!worker.empty() || !main.empty()); ++guard) {
            std::deque<SurfaceVolume::Task>& queue = worker.empty() ? main : worker;
            SurfaceVolume::Task task = std::move(queue.front());
            queue.pop_front();
            task();
        }
    }
};

class GuidePreviewRun : public pluginfx::PlanRunTest {
protected:
    static constexpr double kTop = 10.0;  // the box's top, where the nodes lie (mandible)

    void SetUp() override {
        PlanRunTest::SetUp();
        storeCurve(pluginfx::archNodes(5));
        start();
        ASSERT_TRUE(MaxillonPluginFilter::isPluginON());
        view = filter->getSRView();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(state().actors, nullptr);
        volume = guide::SurfaceVolumeHost::make(view, queues.executor());
        MXModelServices::shared()->setIsMaxillary(view, false);
        requests.emplace();
    }
    void TearDown() override {
        requests.reset();
        PlanRunTest::TearDown();
    }

    MXSRViewPlanState& state() const { return MXSRViewPlanState::forView(view); }
    MXGuideViewState& guideState() const { return state().feature<MXGuideViewState>(); }
    MXSRViewActors& actors() const { return *state().actors; }
    guide::ActorSet& guideActors() const { return actors().part<guide::ActorSet>(); }
    vtkActor* archActor() const { return actors().actorDictionary.value(QString::fromLatin1(MXSRDrillArchActor)).Get(); }
    static vtkPolyData* meshOf(vtkActor* actor) {
        auto* mapper = actor ? vtkPolyDataMapper::SafeDownCast(actor->GetMapper()) : nullptr;
        return mapper ? mapper->GetInput() : nullptr;
    }

    void addBox() {
        ASSERT_TRUE(models::Import(view).addImportedActorAtIndex(MXImportedActorStudyModel, mxtest::denseBoxMesh(-20, 20, -8, 8, 0, kTop),
                                                                 false, QString()));
    }
    // A tooth-supported guide in its design mode with nodes on the box's top at these x.
    std::shared_ptr<MXDrillGuide> toothSupportedGuide(std::initializer_list<double> xs) {
        std::shared_ptr<MXDrillGuide> g = SRViewMXDrillGuide(view).createDrillGuide();
        g->setType(MXDrillGuideTypeToothSupported);
        state().mode = MXSRModeToothSupportedDrillGuide;
        for (double x : xs) {
            const double p[3] = {x, 0.0, kTop};
            g->insertDrillGuideNodeAtPosition(p);
        }
        return g;
    }
    // An implant record at `position` whose sleeve stands on the collar with the tangent given.
    TransverseViewDataPtr sleeveRecord(float position, const double collar[3], const double tangent[3]) {
        auto record = implantRecord(position, 16);
        auto sleeve = std::make_shared<MXDrillSleeve>(10.0f);
        sleeve->setCollarPoint(collar);
        sleeve->setTangent(tangent);
        record->setDrillSleeve(sleeve);
        filter->implantRecords().transverseViewDataDic.insert(MXPluginHub::ftspKeyWithFtsp(position), record);
        return record;
    }
    void preview() { guide::Preview(view).generate(true); }

    SRView* view = nullptr;
    ManualQueues queues;
    std::shared_ptr<SurfaceVolume> volume;
    // The preview's requests, counted from the start of each test.
    std::optional<guidefx::PreviewRequests> requests;
    int posted() { return requests->count(); }
};

TEST_F(GuidePreviewRun, AnUndefinedGuideOutsideTheGuideModesIsLeftAlone) {
    addBox();
    std::shared_ptr<MXDrillGuide> g = SRViewMXDrillGuide(view).createDrillGuide();
    const double p[3] = {0.0, 0.0, kTop};
    g->insertDrillGuideNodeAtPosition(p);
    state().mode = MXSRModeNone;
    preview();
    EXPECT_EQ(posted(), 0);
    EXPECT_TRUE(queues.worker.empty());
    EXPECT_FALSE(volume->previewAfterRequested());
    EXPECT_EQ(g->type(), MXDrillGuideTypeUndefined);
    // In a guide mode the same guide takes the mode's type once the volume is there.
    state().mode = MXSRModeToothSupportedDrillGuide;
    preview();
    EXPECT_EQ(posted(), 1);
    queues.runAll();
    EXPECT_EQ(g->type(), MXDrillGuideTypeToothSupported);
}

TEST_F(GuidePreviewRun, NodesWithoutAVolumeWaitForItAndThePreviewFollows) {
    addBox();
    toothSupportedGuide({-15.0, -5.0, 5.0, 15.0});
    preview();
    EXPECT_EQ(posted(), 1);
    EXPECT_EQ(queues.worker.size(), 1u);
    EXPECT_TRUE(volume->previewAfterRequested());
    EXPECT_EQ(archActor(), nullptr);
    queues.runAll();
    EXPECT_NE(volume->volume(), nullptr);
    EXPECT_FALSE(volume->previewAfterRequested());
    // The preview ran when the volume was ready: the arch, red, at the preview's opacity.
    ASSERT_NE(archActor(), nullptr);
    ASSERT_NE(meshOf(archActor()), nullptr);
    EXPECT_GT(meshOf(archActor())->GetNumberOfPoints(), 100);
    double rgb[3];
    archActor()->GetProperty()->GetColor(rgb);
    EXPECT_EQ(rgb[0], 1.0);
    EXPECT_EQ(rgb[1], 0.0);
    EXPECT_EQ(rgb[2], 0.0);
    EXPECT_FALSE(archActor()->GetPickable());
    EXPECT_FALSE(archActor()->GetDragable());
    EXPECT_DOUBLE_EQ(archActor()->GetProperty()->GetOpacity(), view3d::Opacity::stored(QStringLiteral("guidePreview")));
    EXPECT_EQ(posted(), 2);
}

TEST_F(GuidePreviewRun, OneNodeRemovesTheArchAndStillDrawsTheRings) {
    addBox();
    const double collar[3] = {0.0, 0.0, 0.0}, down[3] = {0.0, 0.0, -1.0};
    sleeveRecord(0.5f, collar, down);
    std::shared_ptr<MXDrillGuide> g = toothSupportedGuide({-15.0, 15.0});
    preview();
    queues.runAll();
    ASSERT_NE(archActor(), nullptr);
    const QString key = MXPluginHub::ftspKeyWithFtsp(0.5f);
    ASSERT_TRUE(guideActors().sleeveActors.contains(key));
    // The ring moves with its implant's sleeve, also when the arch goes.
    g->removeDrillGuideNodeAtIndex(1);
    const double moved[3] = {5.0, 0.0, 0.0};
    filter->implantRecords().transverseViewDataDic.value(key)->drillSleeve()->setCollarPoint(moved);
    platform::LogCapture log;
    preview();
    EXPECT_TRUE(log.contains("Maxillon : Delete drillGuide arch : not enough points"));
    EXPECT_EQ(archActor(), nullptr);
    vtkActor* ringActor = guideActors().sleeveActors.value(key).Get();
    vtkPolyData* ring = meshOf(ringActor);
    ASSERT_NE(ring, nullptr);
    // Red like the arch, neither pickable nor draggable, at the preview's opacity.
    double rgb[3];
    ringActor->GetProperty()->GetColor(rgb);
    EXPECT_EQ(rgb[0], 1.0);
    EXPECT_EQ(rgb[1], 0.0);
    EXPECT_EQ(rgb[2], 0.0);
    EXPECT_FALSE(ringActor->GetPickable());
    EXPECT_FALSE(ringActor->GetDragable());
    EXPECT_DOUBLE_EQ(ringActor->GetProperty()->GetOpacity(), view3d::Opacity::stored(QStringLiteral("guidePreview")));
    // The undo items, held while the rings were drawn, work again.
    mxtest::clock().drain();
    EXPECT_EQ(filter->menu().menuItem(QStringLiteral("_undoMenuItem"))->data().toString(), QStringLiteral("undo"));
    double centre[3];
    ring->GetCenter(centre);
    EXPECT_NEAR(centre[0], 5.0, 1e-6);
    EXPECT_TRUE(queues.worker.empty());
}

TEST_F(GuidePreviewRun, TwoNodesRefreshTheDisplayPanelAndMakeTheArch) {
    addBox();
    view3d::DisplayPanel(view).show();
    MXSRDisplayWindowController* panel = view3d::DisplayPanel(view).controller();
    ASSERT_NE(panel, nullptr);
    auto nodesRowShown = [&] { return panel->radioCellForRow(13)->radio(0)->isEnabled(); };
    ASSERT_FALSE(nodesRowShown());
    // Nodes given to the guide directly: the panel learns of them from the preview.
    toothSupportedGuide({-10.0, 10.0});
    preview();
    EXPECT_FALSE(nodesRowShown());
    queues.runAll();
    EXPECT_TRUE(nodesRowShown());
    ASSERT_NE(archActor(), nullptr);
    double bounds[6];
    meshOf(archActor())->GetBounds(bounds);
    // Along the two nodes (and the boxes' distal millimetre), not beyond.
    EXPECT_LT(bounds[0], -8.0);
    EXPECT_GT(bounds[0], -13.0);
    EXPECT_GT(bounds[1], 8.0);
    EXPECT_LT(bounds[1], 13.0);
}

TEST_F(GuidePreviewRun, NodesAwayFromTheModelLeaveTheArchAsItWas) {
    addBox();
    std::shared_ptr<MXDrillGuide> g = toothSupportedGuide({-15.0, 15.0});
    preview();
    queues.runAll();
    ASSERT_NE(archActor(), nullptr);
    vtkPolyData* shown = meshOf(archActor());
    const double infoBefore = g->memoryUsage;
    // Both nodes moved 60 mm away from the box: no arch there; nothing else is done either.
    g->removeAll3DPoints();
    for (double x : {75.0, 95.0}) {
        const double p[3] = {x, 0.0, kTop};
        g->insertDrillGuideNodeAtPosition(p);
    }
    const double collar[3] = {0.0, 0.0, 0.0}, down[3] = {0.0, 0.0, -1.0};
    sleeveRecord(0.5f, collar, down);
    platform::LogCapture log;
    preview();
    EXPECT_EQ(meshOf(archActor()), shown);
    EXPECT_EQ(g->memoryUsage, infoBefore);
    EXPECT_TRUE(guideActors().sleeveActors.isEmpty());
}

TEST_F(GuidePreviewRun, AToothSupportedGuideWithoutAModelOnlyLogs) {
    const double collar[3] = {0.0, 0.0, 0.0}, down[3] = {0.0, 0.0, -1.0};
    sleeveRecord(0.5f, collar, down);
    toothSupportedGuide({});
    platform::LogCapture log;
    preview();
    EXPECT_TRUE(log.contains("Maxillon : generateDrillGuide : importedActor are both nil"));
    EXPECT_TRUE(guideActors().sleeveActors.isEmpty());
    EXPECT_EQ(archActor(), nullptr);
}

TEST_F(GuidePreviewRun, TheDistanceColouringIsAskedForOnce) {
    addBox();
    std::shared_ptr<MXDrillGuide> g = toothSupportedGuide({-15.0, 0.0, 15.0});
    preview();
    queues.runAll();
    ASSERT_NE(archActor(), nullptr);
    vtkMapper* mapper = archActor()->GetMapper();
    EXPECT_FALSE(mapper->GetScalarVisibility());
    g->showScalarDistance = true;
    preview();
    EXPECT_FALSE(g->showScalarDistance);
    EXPECT_TRUE(mapper->GetScalarVisibility());
    EXPECT_DOUBLE_EQ(mapper->GetScalarRange()[0], -0.2);
    EXPECT_DOUBLE_EQ(mapper->GetScalarRange()[1], 0.2);
    // The next preview keeps the colouring switched on.
    preview();
    EXPECT_TRUE(mapper->GetScalarVisibility());
}

TEST_F(GuidePreviewRun, TheRefreshHidesTheGuideForAMoment) {
    addBox();
    toothSupportedGuide({-15.0, 0.0, 15.0});
    preview();
    queues.runAll();
    ASSERT_NE(archActor(), nullptr);
    const QString group = QStringLiteral("guide");
    view3d::Opacity::set(view, group, 0.7);
    guide::SurfaceVolumeHost::refreshArchWithDelay(view, true);
    // The volume is computed again and the preview asked for after it.
    EXPECT_EQ(volume->volume(), nullptr);
    EXPECT_TRUE(volume->previewAfterRequested());
    EXPECT_DOUBLE_EQ(view3d::Opacity::get(view, group), 0.0);
    EXPECT_DOUBLE_EQ(archActor()->GetProperty()->GetOpacity(), 0.0);
    queues.runAll();
    EXPECT_NE(volume->volume(), nullptr);
    EXPECT_DOUBLE_EQ(archActor()->GetProperty()->GetOpacity(), 0.0);
    mxtest::clock().advance(0.29);
    EXPECT_DOUBLE_EQ(view3d::Opacity::get(view, group), 0.0);
    mxtest::clock().advance(0.02);
    EXPECT_DOUBLE_EQ(view3d::Opacity::get(view, group), 0.7);
    EXPECT_DOUBLE_EQ(archActor()->GetProperty()->GetOpacity(), 0.7);
    // Without hiding, the opacity stays.
    guide::SurfaceVolumeHost::refreshArchWithDelay(view, false);
    EXPECT_DOUBLE_EQ(view3d::Opacity::get(view, group), 0.7);
}

TEST_F(GuidePreviewRun, ImplantsWithoutAUsableSleeveAreNamed) {
    addBox();
    const double collar[3] = {-5.0, 0.0, 0.0}, down[3] = {0.0, 0.0, -1.0}, none[3] = {0.0, 0.0, 0.0};
    sleeveRecord(0.3f, collar, down);
    TransverseViewDataPtr broken = sleeveRecord(0.6f, collar, none);
    broken->setImplantNumber(QStringLiteral("36"));
    toothSupportedGuide({-15.0, 0.0, 15.0});
    // The user is told once, with the implant's tooth number and section.
    mxtest::expectAlert()
        .message(QStringLiteral("Implant Left Out of the Drill Guide"))
        .informative(QStringLiteral("The Drill Guide holds no sleeve for these implants (tooth number and section): 36 (%1). Their drill "
                                    "sleeve has no valid position or direction.")
                         .arg(MXPluginHub::ftspKeyWithFtsp(0.6f)));
    preview();
    queues.runAll();
    preview();
    EXPECT_EQ(mxtest::responder().shownMessages().count(QStringLiteral("Implant Left Out of the Drill Guide")), 1);
    EXPECT_TRUE(guideActors().sleeveActors.contains(MXPluginHub::ftspKeyWithFtsp(0.3f)));
    EXPECT_FALSE(guideActors().sleeveActors.contains(MXPluginHub::ftspKeyWithFtsp(0.6f)));
    ASSERT_EQ(guideState().sleevesLeftOut.size(), 1);
    EXPECT_TRUE(guideState().sleevesLeftOut.first().contains(MXPluginHub::ftspKeyWithFtsp(0.6f)));
    EXPECT_TRUE(guideState().sleevesLeftOut.first().contains(QStringLiteral("36")));
    // Once the sleeve is placed, the next preview names nobody.
    broken->drillSleeve()->setTangent(down);
    preview();
    EXPECT_TRUE(guideState().sleevesLeftOut.isEmpty());
    EXPECT_TRUE(guideActors().sleeveActors.contains(MXPluginHub::ftspKeyWithFtsp(0.6f)));
}

TEST_F(GuidePreviewRun, TheVolumeIsMadeFromTheSurfaceTheGuideRestsOn) {
    // No guide, no model: a tooth-supported source at 0.5 mm without a mesh.
    {
        const guide::SurfaceSource source = guide::SurfaceVolumeHost::sourceFor(view);
        EXPECT_EQ(source.type, 1);
        EXPECT_EQ(source.mesh, nullptr);
        for (double s : source.spacing) EXPECT_EQ(s, 0.5);
        EXPECT_FALSE(source.maxillary);
    }
    // Only a wax-up: its mesh, with the actor's matrix.
    ASSERT_TRUE(models::Import(view).addImportedActorAtIndex(MXImportedActorWaxUp, mxtest::denseBoxMesh(0, 4, 0, 4, 0, 4), false,
                                                             QString()));
    vtkActor* waxUp = MXModelServices::shared()->importedActorAtIndex(view, MXImportedActorWaxUp);
    ASSERT_NE(waxUp, nullptr);
    waxUp->SetPosition(1.0, 2.0, 3.0);
    std::shared_ptr<MXDrillGuide> g = SRViewMXDrillGuide(view).createDrillGuide();
    g->setType(MXDrillGuideTypeToothSupported);
    g->setTopThickness(4.0f);
    g->setAngleX(-2.0f);
    MXModelServices::shared()->setIsMaxillary(view, true);
    {
        const guide::SurfaceSource source = guide::SurfaceVolumeHost::sourceFor(view);
        EXPECT_EQ(source.type, 1);
        ASSERT_NE(source.mesh, nullptr);
        EXPECT_EQ(source.mesh->GetNumberOfPoints(), meshOf(waxUp)->GetNumberOfPoints());
        EXPECT_DOUBLE_EQ(source.matrix[3], 1.0);
        EXPECT_DOUBLE_EQ(source.matrix[7], 2.0);
        EXPECT_DOUBLE_EQ(source.matrix[11], 3.0);
        EXPECT_FLOAT_EQ(source.topThickness, 4.0f);
        EXPECT_FLOAT_EQ(source.angleX, -2.0f);
        EXPECT_TRUE(source.maxillary);
    }
    // With the working model too, the working model.
    addBox();
    EXPECT_EQ(guide::SurfaceVolumeHost::sourceFor(view).mesh->GetNumberOfPoints(),
              meshOf(MXModelServices::shared()->importedActorAtIndex(view, MXImportedActorStudyModel))->GetNumberOfPoints());
    // Bone-supported: the bone surface, the guide's nodes in their order, at 0.6 mm.
    g->setType(MXDrillGuideTypeBoneSupported);
    {
        const guide::SurfaceSource source = guide::SurfaceVolumeHost::sourceFor(view);
        EXPECT_EQ(source.type, 2);
        ASSERT_NE(source.mesh, nullptr);
        EXPECT_EQ(source.mesh->GetNumberOfPoints(), meshOf(view->iso(0))->GetNumberOfPoints());
        EXPECT_TRUE(source.nodes.empty());
        for (double s : source.spacing) EXPECT_DOUBLE_EQ(s, 0.6);
    }
    const double first[3] = {3.0, -4.0, 5.0}, second[3] = {13.0, -2.0, 5.0};
    g->insertDrillGuideNodeAtPosition(first);
    g->insertDrillGuideNodeAtPosition(second);
    const guide::SurfaceSource seeded = guide::SurfaceVolumeHost::sourceFor(view);
    ASSERT_EQ(seeded.nodes.size(), 2u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(seeded.nodes[0][size_t(k)], first[k]);
        EXPECT_DOUBLE_EQ(seeded.nodes[1][size_t(k)], second[k]);
    }
}

// The palatal region joins the preview only while the guide rests on the palatal mucosa: a U of
// nodes on a plate; the arch reaches over the middle of the plate inside the U, far from the band
// along the nodes, only then. The view's flag decides for either jaw.
TEST_F(GuidePreviewRun, ThePalateIsCoveredOnlyWhileThePalatalSupportIsOn) {
    ASSERT_TRUE(models::Import(view).addImportedActorAtIndex(MXImportedActorStudyModel, mxtest::denseBoxMesh(-35, 35, -10, 40, 0, kTop),
                                                             false, QString()));
    std::shared_ptr<MXDrillGuide> g = SRViewMXDrillGuide(view).createDrillGuide();
    g->setType(MXDrillGuideTypeToothSupported);
    state().mode = MXSRModeToothSupportedDrillGuide;
    for (const auto& [x, y] : {std::pair{-25.0, 30.0}, {0.0, 0.0}, {25.0, 30.0}}) {
        const double p[3] = {x, y, kTop};
        g->insertDrillGuideNodeAtPosition(p);
    }
    // Points of the arch within `radius` of (x, y), seen from above.
    const auto pointsNear = [this](double x, double y, double radius) {
        vtkPolyData* arch = meshOf(archActor());
        int count = 0;
        for (vtkIdType i = 0; arch && i < arch->GetNumberOfPoints(); ++i) {
            double p[3];
            arch->GetPoint(i, p);
            if (std::hypot(p[0] - x, p[1] - y) < radius) ++count;
        }
        return count;
    };
    const struct {
        bool maxillary, palatal;
    } cases[] = {{true, false}, {true, true}, {false, false}, {false, true}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.maxillary ? "maxilla" : "mandible") << (c.palatal ? ", palatal" : ""));
        MXModelServices::shared()->setIsMaxillary(view, c.maxillary);
        SRViewMXDrillGuide(view).setPalatalMucosaSupported(c.palatal);
        preview();
        queues.runAll();
        ASSERT_NE(meshOf(archActor()), nullptr);
        // The band over the front node is there either way; the palate (the U's middle, 13 mm from
        // the band's axis) only with the palatal support.
        EXPECT_GT(pointsNear(0.0, 0.0, 3.0), 0);
        EXPECT_EQ(pointsNear(0.0, 20.0, 3.0) > 0, c.palatal);
    }
}

// A bone-supported guide rests on the part of the bone around its first node: with two separate
// pieces of bone, the surface volume (and so the preview) covers the piece under the first node,
// not the one under the last, whichever of them the nodes start on.
TEST_F(GuidePreviewRun, TheBoneSurfaceIsThePieceUnderTheFirstNode) {
    auto pieces = vtkSmartPointer<vtkAppendPolyData>::New();
    pieces->AddInputData(mxtest::denseBoxMesh(-30, -10, -5, 5, 0, kTop));
    pieces->AddInputData(mxtest::denseBoxMesh(10, 30, -5, 5, 0, kTop));
    pieces->Update();
    auto* bone = vtkPolyDataMapper::SafeDownCast(view->iso(0) ? view->iso(0)->GetMapper() : nullptr);
    ASSERT_NE(bone, nullptr);
    bone->SetInputData(pieces->GetOutput());
    for (const double firstX : {-20.0, 20.0}) {
        SCOPED_TRACE(firstX);
        MXGuideServices::shared()->deleteSurfacesVolumeData(view);
        queues.runAll();
        std::shared_ptr<MXDrillGuide> g = SRViewMXDrillGuide(view).createDrillGuide();
        g->setType(MXDrillGuideTypeBoneSupported);
        state().mode = MXSRModeBoneSupportedDrillGuide;
        for (const double x : {firstX, -firstX}) {
            const double p[3] = {x, 0.0, kTop};
            g->insertDrillGuideNodeAtPosition(p);
        }
        ASSERT_DOUBLE_EQ(g->guideCurvedPath().nodes().front().x, firstX);
        preview();
        queues.runAll();
        ASSERT_NE(volume->volume(), nullptr);
        EXPECT_EQ(volume->readyType(), MXDrillGuideTypeBoneSupported);
        double b[6];
        volume->volume()->getBounds(b);
        // The first node's piece (20 mm wide about the node) grown by 3 mm on each side.
        EXPECT_NEAR(b[0], firstX - 13.0, 1.5);
        EXPECT_NEAR(b[1], firstX + 13.0, 1.5);
        ASSERT_NE(meshOf(archActor()), nullptr);
        double a[6];
        meshOf(archActor())->GetBounds(a);
        // The arch reaches the guide's thickness from that piece (its ends included), no further:
        // the volume's 3 mm margin, then what the thickness asks beyond it.
        const double beyond = std::max(0.0, double(g->thickness()) - 3.0);
        EXPECT_GT(a[0], b[0] - beyond - 0.5);
        EXPECT_LT(a[1], b[1] + beyond + 0.5);
    }
}

TEST_F(GuidePreviewRun, ANewWorkspaceClearsThePendingPreview) {
    toothSupportedGuide({-15.0, 15.0});
    volume->requestPreviewAfter();
    ASSERT_TRUE(volume->previewAfterRequested());
    SRViewMXAdd(view).mx_configure();
    EXPECT_FALSE(volume->previewAfterRequested());
    EXPECT_EQ(guideState().surfaceVolume, volume);
}

TEST_F(GuidePreviewRun, TheInformationCountsTheArchAndEverySleeveExcludedOnesToo) {
    addBox();
    std::shared_ptr<MXDrillGuide> g = toothSupportedGuide({-15.0, 15.0});
    preview();
    queues.runAll();
    ASSERT_NE(archActor(), nullptr);
    const double archOnly = g->memoryUsage;
    EXPECT_GT(archOnly, 0.0);
    // An implant left out of the guide, 40 mm beside the box: no ring, but the build's grid holds it.
    const double collar[3] = {60.0, 0.0, 0.0}, down[3] = {0.0, 0.0, -1.0};
    TransverseViewDataPtr excluded = sleeveRecord(0.7f, collar, down);
    excluded->setDiscardFromDrillguide(true);
    preview();
    EXPECT_FALSE(guideActors().sleeveActors.contains(MXPluginHub::ftspKeyWithFtsp(0.7f)));
    EXPECT_GT(g->memoryUsage, 2.0 * archOnly);
    EXPECT_NEAR(g->minCalcResolution - g->maxCalcResolution, 0.05, 1e-9);
}

}  // namespace guidepreview_test
