// The guide and the implants of a planning run's 3D view: a box as the working model, guide nodes on
// its top, implants drawn in the view the way the implant subsystem draws them (their actors
// rendered again after every edit). The rings of sections the guide no longer holds go with their
// outlines and anchor connectors; the rings follow an implant moved while the guide window is
// closed or the view is in another mode; an implant edit during a build cancels it, and a result
// that comes back after an edit is dropped.
#include <gtest/gtest.h>

#include <QAction>

#include <atomic>
#include <cmath>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <vtkActor.h>
#include <vtkActorCollection.h>
#include <vtkCubeSource.h>
#include <vtkNew.h>
#include <vtkTriangleFilter.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkRenderer.h>

#include "tests/support/TestSupport.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/GuideBoxFixture.h"
#include "tests/support/plugin/PluginFixture.h"
#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "plugin/core/MXConstants.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideBuild.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/GuidePreview.h"
#include "plugin/guide/GuideSettingsWindow.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace guideimplantedits_test {

using namespace mx;

// Holds the build's worker at the patient surface until it is opened.
struct WorkerGate {
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
};

class GuideImplantEdits : public pluginfx::GuideOnBoxTest {
protected:
    static constexpr qint64 kImplant = 16;

    void SetUp() override {
        GuideOnBoxTest::SetUp();
        if (HasFatalFailure()) return;
        guide::Preview(view).generate(true);
        ASSERT_TRUE(waitFor([this] { return arch() != nullptr; }));
    }
    void TearDown() override {
        if (gate) gate->open.store(true);
        if (view) guide::Build(view).reset();
        GuideOnBoxTest::TearDown();
    }
    // With a gate, the build's worker waits at the patient surface until the test opens it.
    void tune(guide::BuildSnapshot& snapshot, MXVolumeContext&) override {
        if (!gate) return;
        const std::shared_ptr<WorkerGate> held = gate;
        auto original = snapshot.patientSurface;
        snapshot.patientSurface = [held, original](const double bounds[6], MXVolumeContext& context) {
            held->entered.store(true);
            mxtest::pollUntil([&] { return held->open.load(); });
            return original(bounds, context);
        };
    }
    guide::ActorSet& guideActors() const { return state().actors->part<guide::ActorSet>(); }
    static vtkPolyData* meshOf(vtkActor* actor) {
        auto* mapper = actor ? vtkPolyDataMapper::SafeDownCast(actor->GetMapper()) : nullptr;
        return mapper ? mapper->GetInput() : nullptr;
    }
    vtkPolyData* named(const char* key) const { return meshOf(state().actors->actorDictionary.value(QString::fromLatin1(key)).Get()); }
    vtkPolyData* arch() const { return named(MXSRDrillArchActor); }
    vtkPolyData* built() const { return named(MXSRDrillGuideActor); }
    vtkActor* ring(const QString& key) const { return guideActors().sleeveActors.value(key).Get(); }
    bool inRenderer(vtkActor* actor) const { return actor && view->aRenderer()->GetActors()->IsItemPresent(actor) != 0; }
    bool waitForBuildEnd() {
        return waitFor([this] { return !guide::Build(view).isRunning(); });
    }

    static QString keyAt(float position) { return MXPluginHub::ftspKeyWithFtsp(position); }
    // An implant of the catalogue at `position` with its sleeve, collar at (x, 0, kTop - 2).
    TransverseViewDataPtr addImplant(float position, double x) {
        TransverseViewDataPtr record = implantRecord(position, kImplant);
        record->setImplantWidth(0.41f);
        record->setDrillSleeve(std::make_shared<MXDrillSleeve>(10.0f));
        filter->implantRecords().transverseViewDataDic.insert(keyAt(position), record);
        const double p0[3] = {x, 0.0, kTop - 2.0}, p1[3] = {x, 0.0, kTop - 14.0};
        draw(position, p0, p1);
        return record;
    }
    // What the implant subsystem does after an edit: the implant's actors drawn where it stands.
    void draw(float position, const double p0[3], const double p1[3]) {
        const TransverseViewDataPtr record = filter->implantRecords().transverseViewDataDic.value(keyAt(position));
        view3d::PlanActors(view).renderImplantActorsFrom3DPoint(p0, p1, double(record->implantWidth()) * 10.0 / 2.0, 0.4f, 0.4f, 0.8f,
                                                                keyAt(position));
    }
    // A guide window that exists but is closed (it was shown, then closed; its controller lives on).
    void useClosedWindow() {
        guide::SettingsWindow(view).show();
        guide::SettingsWindow(view).forcedClose();
        ASSERT_TRUE(guide::SettingsWindow(view).exists());
        ASSERT_FALSE(guide::SettingsWindow(view).isVisible());
    }

    std::shared_ptr<WorkerGate> gate;
};

// A section the guide no longer holds loses its ring, its outline and its anchor connector, in the
// registry and in the renderer; the other implant keeps its own.
TEST_F(GuideImplantEdits, TheRingsOfSectionsThatNoLongerQualifyGo) {
    const struct {
        const char* name;
        std::function<void(const TransverseViewDataPtr&)> edit;
        bool tellsTheUser;
    } cases[] = {
        {"implant deleted", [this](const TransverseViewDataPtr&) { filter->implantRecords().transverseViewDataDic.remove(keyAt(0.6f)); },
         false},
        {"left out of the guide", [](const TransverseViewDataPtr& r) { r->setDiscardFromDrillguide(true); }, false},
        {"sleeve no longer valid",
         [](const TransverseViewDataPtr& r) {
             const double none[3] = {0.0, 0.0, 0.0};
             r->drillSleeve()->setTangent(none);
         },
         true},
        {"sleeve gone", [](const TransverseViewDataPtr& r) { r->setDrillSleeve(nullptr); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        filter->implantRecords().transverseViewDataDic.clear();
        guide::Preview(view).generate(true);
        addImplant(0.3f, -6.0);
        const TransverseViewDataPtr leaving = addImplant(0.6f, 6.0);
        const QString kept = keyAt(0.3f), gone = keyAt(0.6f);
        vtkActor* keptRing = ring(kept);
        vtkSmartPointer<vtkActor> goneRing = ring(gone);
        ASSERT_NE(keptRing, nullptr);
        ASSERT_NE(goneRing, nullptr);
        ASSERT_TRUE(guideActors().sleeveOutlineActors.contains(gone));
        // Anchor connectors of both sections, shown in the view.
        for (const QString& key : {kept, gone}) {
            vtkSmartPointer<vtkActor> connector = SRViewMXPolydata(view).actorFromOsiriX();
            ASSERT_NE(connector, nullptr);
            state().actors->anchorConnectorsActorDic.insert(key, connector);
        }
        vtkSmartPointer<vtkActor> goneConnector = state().actors->anchorConnectorsActorDic.value(gone);
        ASSERT_TRUE(inRenderer(goneConnector));

        // A sleeve that is gone or has no direction leaves its implant out: the user is told.
        if (c.tellsTheUser) mxtest::expectAlert().message(QStringLiteral("Implant Left Out of the Drill Guide"));
        c.edit(leaving);
        guide::Preview(view).generate(true);

        EXPECT_FALSE(guideActors().sleeveActors.contains(gone));
        EXPECT_FALSE(guideActors().sleeveOutlineActors.contains(gone));
        EXPECT_FALSE(state().actors->anchorConnectorsActorDic.contains(gone));
        EXPECT_FALSE(inRenderer(goneRing));
        EXPECT_FALSE(inRenderer(goneConnector));
        EXPECT_EQ(ring(kept), keptRing);
        EXPECT_TRUE(inRenderer(keptRing));
        EXPECT_TRUE(guideActors().sleeveOutlineActors.contains(kept));
        EXPECT_TRUE(state().actors->anchorConnectorsActorDic.contains(kept));
        state().actors->anchorConnectorsActorDic.clear();
    }
}

// The ring stands on the moved implant's sleeve although the guide window is closed, in the guide
// mode and outside it; the undo items, held while the rings are drawn, work again.
TEST_F(GuideImplantEdits, TheRingsFollowAnImplantMovedWhileTheWindowIsClosed) {
    useClosedWindow();
    const struct {
        const char* name;
        long mode;
    } cases[] = {{"guide mode", MXSRModeToothSupportedDrillGuide}, {"another mode", MXSRModeNone}};
    double x = -6.0;
    addImplant(0.4f, x);
    const QString key = keyAt(0.4f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state().mode = c.mode;
        // Moved 3 mm along x and turned 10 degrees.
        x += 3.0;
        const double p0[3] = {x, 0.0, kTop - 2.0}, p1[3] = {x + 12.0 * std::sin(0.1745), 0.0, kTop - 2.0 - 12.0 * std::cos(0.1745)};
        draw(0.4f, p0, p1);
        vtkPolyData* mesh = meshOf(ring(key));
        ASSERT_NE(mesh, nullptr);
        const MXDrillSleevePtr& sleeve = filter->implantRecords().transverseViewDataDic.value(key)->drillSleeve();
        double collar[3];
        sleeve->getCollarPoint(collar);
        EXPECT_DOUBLE_EQ(collar[0], x) << "the sleeve follows the implant";
        // The ring stands on the sleeve's axis segment.
        double start[3], end[3], centre[3];
        sleeve->axisSegment(start, end);
        mesh->GetCenter(centre);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(centre[k], 0.5 * (start[k] + end[k]), 0.05) << k;
        mxtest::clock().drain();
        EXPECT_EQ(filter->menu().menuItem(QStringLiteral("_undoMenuItem"))->data().toString(), QStringLiteral("undo"));
    }
}

// Every kind of implant edit reaching the view during a build cancels it: no built guide, the
// preview comes back. The implant drawn again unchanged does not.
TEST_F(GuideImplantEdits, AnImplantEditDuringABuildCancelsIt) {
    const struct {
        const char* name;
        std::function<void()> edit;
        bool cancels;
    } cases[] = {
        {"moved",
         [this] {
             const double p0[3] = {-5.0, 0.0, kTop - 2.0}, p1[3] = {-5.0, 0.0, kTop - 14.0};
             draw(0.3f, p0, p1);
         },
         true},
        {"turned",
         [this] {
             const double p0[3] = {-6.0, 0.0, kTop - 2.0}, p1[3] = {-5.0, 0.5, kTop - 14.0};
             draw(0.3f, p0, p1);
         },
         true},
        {"longer",
         [this] {
             filter->implantRecords().transverseViewDataDic.value(keyAt(0.3f))->setImplantLength(1.4f);
             const double p0[3] = {-6.0, 0.0, kTop - 2.0}, p1[3] = {-6.0, 0.0, kTop - 16.0};
             draw(0.3f, p0, p1);
         },
         true},
        {"wider",
         [this] {
             filter->implantRecords().transverseViewDataDic.value(keyAt(0.3f))->setImplantWidth(0.5f);
             const double p0[3] = {-6.0, 0.0, kTop - 2.0}, p1[3] = {-6.0, 0.0, kTop - 14.0};
             draw(0.3f, p0, p1);
         },
         true},
        {"deleted", [this] { view3d::PlanActors(view).deleteImplantActorsForKey(keyAt(0.3f)); }, true},
        {"drawn again unchanged",
         [this] {
             const double p0[3] = {-6.0, 0.0, kTop - 2.0}, p1[3] = {-6.0, 0.0, kTop - 14.0};
             draw(0.3f, p0, p1);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        filter->implantRecords().transverseViewDataDic.clear();
        guide::Preview(view).generate(true);
        addImplant(0.3f, -6.0);
        addImplant(0.7f, 6.0);
        gate = std::make_shared<WorkerGate>();
        guide::Preview(view).generate(false);
        ASSERT_TRUE(guide::Build(view).isRunning());
        ASSERT_TRUE(waitFor([this] { return gate->entered.load(); }));

        c.edit();
        EXPECT_EQ(guide::Build(view).control().isCancelRequested(), c.cancels);
        gate->open.store(true);
        ASSERT_TRUE(waitForBuildEnd());
        if (c.cancels) {
            ASSERT_EQ(built(), nullptr);
            ASSERT_TRUE(waitFor([this] { return arch() != nullptr; }));
            EXPECT_EQ(guide->renderMode, 1);
        } else {
            EXPECT_NE(built(), nullptr);
            EXPECT_EQ(guide->renderMode, 0);
        }
        gate.reset();
    }
}

// A build that has finished on its worker, its result on the way to the main thread, when the
// implant is edited: the result is dropped and the preview comes back.
TEST_F(GuideImplantEdits, AResultThatArrivesAfterAnImplantEditIsDropped) {
    addImplant(0.3f, -6.0);
    addImplant(0.7f, 6.0);
    guide::Preview(view).generate(false);
    ASSERT_TRUE(guide::Build(view).isRunning());
    // The worker's end, without running the main queue: the result waits there.
    guide::BuildControl& control = guide::Build(view).control();
    mxtest::pollUntil([&] { return control.state() == guide::BuildControl::State::Finishing; });
    ASSERT_EQ(control.state(), guide::BuildControl::State::Finishing);
    // Until the result has reached the main thread the build counts as running for the window.
    EXPECT_TRUE(guide::Build(view).isRunning());

    filter->implantRecords().transverseViewDataDic.value(keyAt(0.3f))->setImplantLength(1.4f);
    const double p0[3] = {-6.0, 0.0, kTop - 2.0}, p1[3] = {-6.0, 0.0, kTop - 16.0};
    platform::LogCapture log;
    draw(0.3f, p0, p1);
    ASSERT_TRUE(waitForBuildEnd());
    EXPECT_FALSE(log.contains("Drill Guide Build Succeeded"));
    ASSERT_EQ(built(), nullptr);
    ASSERT_TRUE(waitFor([this] { return arch() != nullptr; }));
    EXPECT_EQ(guide->renderMode, 1);
}

// Deleting the guide during a build cancels it: nothing is shown when the worker ends.
TEST_F(GuideImplantEdits, DeletingTheGuideDuringABuildCancelsIt) {
    addImplant(0.3f, -6.0);
    addImplant(0.7f, 6.0);
    gate = std::make_shared<WorkerGate>();
    guide::Preview(view).generate(false);
    ASSERT_TRUE(guide::Build(view).isRunning());
    ASSERT_TRUE(waitFor([this] { return gate->entered.load(); }));
    MXGuideServices::shared()->deleteDrillGuideActors(view);
    EXPECT_TRUE(guide::Build(view).control().isCancelRequested());
    platform::LogCapture log;
    gate->open.store(true);
    ASSERT_TRUE(waitForBuildEnd());
    EXPECT_EQ(built(), nullptr);
    EXPECT_FALSE(log.contains("Drill Guide Build Succeeded"));
}

// "Drill Guide Build Succeeded" only with a built guide on screen; a build that leaves nothing of more than 500 cells (the arch a 1 mm cube) is a failure
// and the preview comes back.
TEST_F(GuideImplantEdits, OnlyABuiltGuideOnScreenIsASuccess) {
    const struct {
        const char* name;
        bool tiny;
    } cases[] = {{"the arch", false}, {"a 1 mm cube", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        guide::Preview(view).generate(true);
        if (c.tiny)
            buildState().tune = [](guide::BuildSnapshot& snapshot, MXVolumeContext&) {
                snapshot.resolution = 0.35;
                snapshot.autoResolution = false;
                snapshot.makeArch = [](MXVolumeContext&) {
                    vtkNew<vtkCubeSource> cube;
                    cube->SetBounds(0.0, 1.0, 0.0, 1.0, kTop, kTop + 1.0);
                    vtkNew<vtkTriangleFilter> triangles;
                    triangles->SetInputConnection(cube->GetOutputPort());
                    triangles->Update();
                    return vtkSmartPointer<vtkPolyData>(triangles->GetOutput());
                };
            };
        platform::LogCapture log;
        // The failed build says so.
        if (c.tiny) mxtest::expectAlert().message("Drill Guide Not Built");
        guide::Preview(view).generate(false);
        ASSERT_TRUE(guide::Build(view).isRunning());
        ASSERT_TRUE(waitForBuildEnd());
        platform::Dispatch::drainMainQueue();
        const bool succeeded = log.contains("Notice : Drill Guide Build Succeeded");
        EXPECT_EQ(succeeded, !c.tiny);
        if (c.tiny) {
            EXPECT_EQ(built(), nullptr);
            EXPECT_TRUE(log.contains("Drill guide build failed"));
            ASSERT_TRUE(waitFor([this] { return arch() != nullptr; }));
            EXPECT_EQ(guide->renderMode, 1);
        } else {
            ASSERT_NE(built(), nullptr);
            EXPECT_GT(built()->GetNumberOfCells(), guide::BuildControl::kMinRegionCells);
        }
    }
}

}  // namespace guideimplantedits_test
