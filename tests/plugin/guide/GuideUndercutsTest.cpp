// The 3D view's undercut wiring in a planning run with a box as the working model and the
// computation's queues run by hand: the undercut-free model is computed at an injected voxel budget
// and shown (or refused with the budget's alert); a second request while one runs is ignored; a
// cancel shows its window and leaves the model as it was; the insertion grid stands at the model's centre turned
// by the angles; an angle change drops the model; a new workspace resets the settings and drops a
// run still going.
#include <gtest/gtest.h>

#include <QAction>

#include <deque>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <vtkActor.h>
#include <vtkLinearTransform.h>
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>

#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/PluginFixture.h"
#include "host/surface/SRView.h"
#include "platform/Log.h"
#include "platform/QtLog.h"
#include "tests/support/ScriptedResponder.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/core/MXConstants.h"
#include "plugin/guide/GuidePreview.h"
#include "plugin/guide/GuideSettingsWindow.h"
#include "plugin/guide/MXTSDrillGuideWindowController.h"
#include "plugin/guide/GuideUndercuts.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/MXSRActorHandlers.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/MXSRWorkspaceSteps.h"
#include "plugin/view3d/Queries.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace guideundercuts_test {

using namespace mx;
using guide::Undercuts;
using guide::UndercutsView;
using guide::UndercutsViewState;
using guide::UndercutRequest;

struct ManualQueues {
    std::deque<UndercutsViewState::Task> worker, main;
    UndercutsViewState::Executor executor() {
        return {[this](UndercutsViewState::Task task) { worker.push_back(std::move(task)); },
                [this](UndercutsViewState::Task task) { main.push_back(std::move(task)); }};
    }
    // A task that throws is dropped with a log line, as the platform's worker pool does.
    void runWorker() {
        while (!worker.empty()) {
            UndercutsViewState::Task task = std::move(worker.front());
            worker.pop_front();
            try {
                task();
            } catch (...) {
                platform::logError("Uncaught exception in worker task");
            }
        }
    }
    void runMain() {
        while (!main.empty()) {
            UndercutsViewState::Task task = std::move(main.front());
            main.pop_front();
            task();
        }
    }
};

class GuideUndercutsRun : public pluginfx::PlanRunTest {
protected:
    // The box: x -6..6, y -4..4, z 0..5; its bounds' centre (0, 0, 2.5).
    void SetUp() override {
        PlanRunTest::SetUp();
        storeCurve(pluginfx::archNodes(5));
        start();
        ASSERT_TRUE(MaxillonPluginFilter::isPluginON());
        view = filter->getSRView();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(state().actors, nullptr);
        MXModelServices::shared()->setIsMaxillary(view, false);
        UndercutsViewState& s = UndercutsView::stateOf(view);
        s.executor = queues.executor();
        s.context = [this] {
            MXVolumeContext context;
            context.maxExtent = budget;
            context.physicalMemory = memory;
            context.alert = [this](const std::string& title, const std::string& message) { alerts.push_back(title + " / " + message); };
            return context;
        };
        state().mode = MXSRModeToothSupportedDrillGuide;
    }

    MXSRViewPlanState& state() const { return MXSRViewPlanState::forView(view); }
    vtkActor* actor(const char* key) const { return state().actors->actorDictionary.value(QString::fromLatin1(key)).Get(); }
    vtkActor* undercutModel() const { return actor(MXSRUndercutsActor); }
    vtkActor* grid() const { return actor("MXSRSagittalInsertionGridActor"); }
    void addBox() {
        ASSERT_TRUE(models::Import(view).addImportedActorAtIndex(MXImportedActorStudyModel, mxtest::denseBoxMesh(-6, 6, -4, 4, 0, 5),
                                                                 false, QString()));
    }
    void runAll() {
        queues.runWorker();
        queues.runMain();
    }

    SRView* view = nullptr;
    ManualQueues queues;
    int64_t budget = MXVolumeDataMaxExtent;
    std::function<uint64_t()> memory;  // the context's memory reading (null: the machine's)
    std::vector<std::string> alerts;
};

TEST_F(GuideUndercutsRun, TheModelIsComputedWithinTheBudgetAndShown) {
    addBox();
    UndercutsView undercuts(view);
    ASSERT_TRUE(undercuts.renderNoUndercutsActor());
    EXPECT_TRUE(undercuts.undercuts().isBusy());
    EXPECT_EQ(queues.worker.size(), 1u);
    EXPECT_EQ(undercutModel(), nullptr);
    // The grid work's wait window comes and goes on the main queue before the model.
    queues.runWorker();
    ASSERT_EQ(queues.main.size(), 3u);
    UndercutsViewState::Task show = std::move(queues.main.front());
    queues.main.pop_front();
    show();
    EXPECT_EQ(undercuts.cancelWindowText(), QStringLiteral("Computing LQ Undercuts"));
    UndercutsViewState::Task close = std::move(queues.main.front());
    queues.main.pop_front();
    close();
    EXPECT_TRUE(undercuts.cancelWindowText().isEmpty());
    EXPECT_EQ(undercutModel(), nullptr);
    runAll();
    EXPECT_FALSE(undercuts.undercuts().isBusy());
    vtkActor* model = undercutModel();
    ASSERT_NE(model, nullptr);
    auto* mesh = vtkPolyDataMapper::SafeDownCast(model->GetMapper())->GetInput();
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->GetNumberOfPoints(), 0);
    // The filled box keeps the box's place (within a few voxels).
    double b[6];
    mesh->GetBounds(b);
    EXPECT_NEAR(0.5 * (b[0] + b[1]), 0.0, 0.5);
    EXPECT_NEAR(0.5 * (b[2] + b[3]), 0.0, 0.5);
    double colour[3];
    model->GetProperty()->GetColor(colour);
    EXPECT_DOUBLE_EQ(colour[0], 1.0);
    EXPECT_DOUBLE_EQ(colour[1], 0.5);
    EXPECT_DOUBLE_EQ(colour[2], 0.5);
    EXPECT_DOUBLE_EQ(model->GetProperty()->GetOpacity(), 1.0);
    EXPECT_FALSE(model->GetPickable());
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(view3d::Queries(view).mx_isUndercutsModel());
    // Turning the removal off hides the model; on shows it again.
    guide::UndercutsView(view).setBooleanOperationOnUndercuts(false);
    EXPECT_FALSE(guide::UndercutsView(view).booleanOperationOnUndercuts());
    EXPECT_DOUBLE_EQ(model->GetProperty()->GetOpacity(), 0.0);
    EXPECT_FALSE(undercuts.infoOptions().removal);
    guide::UndercutsView(view).setBooleanOperationOnUndercuts(true);
    EXPECT_DOUBLE_EQ(model->GetProperty()->GetOpacity(), 1.0);
    // The services remove it.
    MXGuideServices::shared()->removeNoUndercutsActor(view);
    EXPECT_EQ(undercutModel(), nullptr);
}

TEST_F(GuideUndercutsRun, AGridOverTheBudgetIsRefusedWithItsAlertAndNoModel) {
    addBox();
    budget = 1000;
    ASSERT_TRUE(UndercutsView(view).renderNoUndercutsActor());
    runAll();
    EXPECT_EQ(undercutModel(), nullptr);
    EXPECT_FALSE(UndercutsView(view).undercuts().isBusy());
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back(), "Not Enough Memory / The Model Size is out of range.");
}

TEST_F(GuideUndercutsRun, UndoIsOffWhileTheModelIsComputed) {
    addBox();
    QAction* undo = filter->menu().menuItem(QStringLiteral("_undoMenuItem"));
    ASSERT_NE(undo, nullptr);
    filter->menu().enableUndoManager();
    mxtest::clock().drain();
    ASSERT_EQ(undo->data().toString(), QStringLiteral("undo"));
    ASSERT_TRUE(UndercutsView(view).renderNoUndercutsActor());
    mxtest::clock().drain();
    EXPECT_TRUE(undo->data().toString().isEmpty());
    runAll();
    mxtest::clock().drain();
    EXPECT_EQ(undo->data().toString(), QStringLiteral("undo"));
}

// The computation's work throwing inside the grid work (the volume context's memory reading): the
// run ends as failed with one alert naming what stopped it, the wait window closed, no model, idle
// again and undo back on; then the next request makes its model.
TEST_F(GuideUndercutsRun, AComputationWhoseWorkThrowsEndsAsFailedAndTheNextOneWorks) {
    addBox();
    QAction* undo = filter->menu().menuItem(QStringLiteral("_undoMenuItem"));
    ASSERT_NE(undo, nullptr);
    filter->menu().enableUndoManager();
    mxtest::clock().drain();
    UndercutsView undercuts(view);
    const auto alertsSince = [](size_t from) {
        QStringList texts;
        const auto& shown = mxtest::responder().shown();
        for (size_t i = from; i < shown.size(); ++i)
            texts << shown[i].request.alert.messageText + QStringLiteral(" / ") + shown[i].request.alert.informativeText;
        return texts;
    };
    const struct {
        const char* name;
        std::function<uint64_t()> memory;
        const char* says;
    } cases[] = {
        {"out of memory", []() -> uint64_t { throw std::bad_alloc(); }, "(not enough memory)"},
        {"an error", []() -> uint64_t { throw std::runtime_error("no memory reading"); }, "(no memory reading)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        memory = c.memory;
        mxtest::expectAlert().message(QStringLiteral("No Undercuts Model Not Built"));
        const size_t before = mxtest::responder().shown().size();
        ASSERT_TRUE(undercuts.renderNoUndercutsActor());
        queues.runWorker();
        // The grid work's wait window opens before the work throws.
        ASSERT_FALSE(queues.main.empty());
        UndercutsViewState::Task show = std::move(queues.main.front());
        queues.main.pop_front();
        show();
        EXPECT_EQ(undercuts.cancelWindowText(), QStringLiteral("Computing LQ Undercuts"));
        queues.runMain();
        mxtest::clock().drain();
        const QStringList told = alertsSince(before);
        ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(told.front().contains(QString::fromLatin1(c.says))) << told.front().toStdString();
        EXPECT_TRUE(undercuts.cancelWindowText().isEmpty());
        EXPECT_FALSE(undercuts.undercuts().isBusy());
        EXPECT_EQ(undercutModel(), nullptr);
        EXPECT_EQ(undo->data().toString(), QStringLiteral("undo"));
        EXPECT_TRUE(alerts.empty());
    }
    // The next request makes its model, without an alert.
    memory = nullptr;
    const size_t before = mxtest::responder().shown().size();
    ASSERT_TRUE(undercuts.renderNoUndercutsActor());
    runAll();
    mxtest::clock().drain();
    EXPECT_NE(undercutModel(), nullptr);
    EXPECT_TRUE(alertsSince(before).isEmpty()) << alertsSince(before).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(undo->data().toString(), QStringLiteral("undo"));
}

// A computation cancelled by the user before its failure came back ends quietly: nothing is told,
// the cancel's window closes, and the next request works.
TEST_F(GuideUndercutsRun, AComputationCancelledBeforeItsFailureCameBackIsNotTold) {
    addBox();
    UndercutsView undercuts(view);
    memory = []() -> uint64_t { throw std::bad_alloc(); };
    const size_t before = mxtest::responder().shown().size();
    ASSERT_TRUE(undercuts.renderNoUndercutsActor());
    queues.runWorker();
    ASSERT_TRUE(undercuts.cancel());
    queues.runMain();
    mxtest::clock().drain();
    EXPECT_EQ(mxtest::responder().shown().size(), before);
    EXPECT_TRUE(undercuts.cancelWindowText().isEmpty());
    EXPECT_FALSE(undercuts.undercuts().isBusy());
    memory = nullptr;
    ASSERT_TRUE(undercuts.renderNoUndercutsActor());
    runAll();
    EXPECT_NE(undercutModel(), nullptr);
}

TEST_F(GuideUndercutsRun, AHighQualityModelAsksFirstAndIsAnnounced) {
    addBox();
    UndercutsView undercuts(view);
    undercuts.setUndercutsPreviewModeHQ(true);
    mxtest::expectAlert().message(QStringLiteral("HQ Undercuts Computation")).press(QStringLiteral("No"));
    EXPECT_FALSE(undercuts.renderNoUndercutsActor());
    EXPECT_TRUE(queues.worker.empty());
    EXPECT_FALSE(undercuts.undercuts().isBusy());
    // "Yes": computed at the finest spacing the injected budget allows, shown and announced.
    budget = 2000000;
    mxtest::expectAlert().message(QStringLiteral("HQ Undercuts Computation")).press(QStringLiteral("Yes"));
    ASSERT_TRUE(undercuts.renderNoUndercutsActor());
    platform::LogCapture log;
    runAll();
    EXPECT_NE(undercutModel(), nullptr);
    EXPECT_TRUE(log.contains("No Undercuts Model Build Succeeded"));
    EXPECT_TRUE(alerts.empty());
}

TEST_F(GuideUndercutsRun, ASecondRequestWhileOneRunsIsIgnored) {
    addBox();
    UndercutsView undercuts(view);
    ASSERT_TRUE(undercuts.renderNoUndercutsActor());
    EXPECT_FALSE(undercuts.renderNoUndercutsActor());
    EXPECT_EQ(queues.worker.size(), 1u);
    runAll();
    EXPECT_NE(undercutModel(), nullptr);
    // Idle again: the next request runs.
    EXPECT_TRUE(undercuts.renderNoUndercutsActor());
    runAll();
    EXPECT_NE(undercutModel(), nullptr);
}

TEST_F(GuideUndercutsRun, ACancelShowsItsWindowAndLeavesTheModelAsItWas) {
    addBox();
    UndercutsView undercuts(view);
    EXPECT_FALSE(undercuts.cancel());  // nothing runs
    EXPECT_TRUE(undercuts.cancelWindowText().isEmpty());
    ASSERT_TRUE(undercuts.renderNoUndercutsActor());
    ASSERT_TRUE(undercuts.cancel());
    EXPECT_EQ(undercuts.cancelWindowText(), QStringLiteral("Cancelling Undercuts Operation..."));
    runAll();
    EXPECT_EQ(undercutModel(), nullptr);
    EXPECT_FALSE(undercuts.undercuts().isBusy());
    EXPECT_TRUE(undercuts.cancelWindowText().isEmpty());
    // The cancel belonged to that run: the next one makes its model.
    ASSERT_TRUE(undercuts.renderNoUndercutsActor());
    runAll();
    EXPECT_NE(undercutModel(), nullptr);
    // A run cancelled while a model is shown leaves that model as it was.
    vtkSmartPointer<vtkActor> shown = undercutModel();
    ASSERT_TRUE(undercuts.renderNoUndercutsActor());
    ASSERT_TRUE(undercuts.cancel());
    runAll();
    EXPECT_EQ(undercutModel(), shown.Get());
    EXPECT_FALSE(undercuts.undercuts().isBusy());
}

TEST_F(GuideUndercutsRun, ABoneSupportedGuideWithoutNodeAlertsAndComputesNothing) {
    addBox();
    state().mode = MXSRModeBoneSupportedDrillGuide;
    mxtest::expectAlert().message(QStringLiteral("Unspecified Patient Surface")).press(1000);
    EXPECT_FALSE(UndercutsView(view).renderNoUndercutsActor());
    EXPECT_TRUE(queues.worker.empty());
    EXPECT_FALSE(UndercutsView(view).undercuts().isBusy());
    // Asked directly, with no guide at all: no surface.
    EXPECT_EQ(UndercutsView(view).request().mesh, nullptr);
}

TEST_F(GuideUndercutsRun, ABoneSupportedGuideTakesTheBoneSurfaceAroundItsFirstNode) {
    vtkActor* bone = view->iso(0);
    ASSERT_NE(bone, nullptr);
    double b[6];
    bone->GetBounds(b);
    std::shared_ptr<MXDrillGuide> g = SRViewMXDrillGuide(view).createDrillGuide();
    g->setType(MXDrillGuideTypeBoneSupported);
    const double node[3] = {0.5 * (b[0] + b[1]), 0.5 * (b[2] + b[3]), b[5]};
    g->insertDrillGuideNodeAtPosition(node);
    state().mode = MXSRModeBoneSupportedDrillGuide;
    const UndercutRequest request = UndercutsView(view).request();
    EXPECT_EQ(request.guideType, MXDrillGuideTypeBoneSupported);
    ASSERT_NE(request.mesh, nullptr);
    EXPECT_GT(request.mesh->GetNumberOfPoints(), 0);
    EXPECT_FALSE(request.cropBounds.has_value());  // low quality: the whole surface
    ASSERT_TRUE(UndercutsView(view).renderNoUndercutsActor());
    runAll();
    vtkActor* model = undercutModel();
    ASSERT_NE(model, nullptr);
    double colour[3];
    model->GetProperty()->GetColor(colour);
    EXPECT_DOUBLE_EQ(colour[0], 0.8);
    EXPECT_DOUBLE_EQ(colour[1], 0.8);
    EXPECT_DOUBLE_EQ(colour[2], 0.8);
}

TEST_F(GuideUndercutsRun, AHighQualityBoneModelOfABuiltGuideIsCroppedToTheGuidesBox) {
    vtkActor* bone = view->iso(0);
    ASSERT_NE(bone, nullptr);
    double b[6];
    bone->GetBounds(b);
    std::shared_ptr<MXDrillGuide> g = SRViewMXDrillGuide(view).createDrillGuide();
    g->setType(MXDrillGuideTypeBoneSupported);
    const double node[3] = {0.5 * (b[0] + b[1]), 0.5 * (b[2] + b[3]), b[5]};
    g->insertDrillGuideNodeAtPosition(node);
    state().mode = MXSRModeBoneSupportedDrillGuide;
    UndercutsView(view).setUndercutsPreviewModeHQ(true);
    const UndercutRequest whole = UndercutsView(view).request();
    ASSERT_NE(whole.mesh, nullptr);
    double s[6];
    whole.mesh->GetBounds(s);
    // A built guide box reaching past the surface on the low sides only.
    vtkActor* built = SRViewMXPolydata(view).actorFromOsirixForDictionary(
        state().actors->actorDictionary, QString::fromLatin1(MXSRDrillGuideActor),
        mxtest::boxMesh(s[0] - 5, 0.5 * (s[0] + s[1]), s[2] - 5, 0.5 * (s[2] + s[3]), s[4] - 5, 0.5 * (s[4] + s[5])));
    ASSERT_NE(built, nullptr);
    // Shown only as a preview: the whole surface.
    g->renderMode = 1;
    EXPECT_FALSE(UndercutsView(view).request().cropBounds.has_value());
    g->renderMode = 0;
    const UndercutRequest cropped = UndercutsView(view).request();
    ASSERT_TRUE(cropped.cropBounds.has_value());
    const std::array<double, 6> expected = {s[0], 0.5 * (s[0] + s[1]), s[2], 0.5 * (s[2] + s[3]), s[4], 0.5 * (s[4] + s[5])};
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR((*cropped.cropBounds)[i], expected[i], 1e-6) << i;
    // Low quality: the whole surface.
    UndercutsView(view).setUndercutsPreviewModeHQ(false);
    EXPECT_FALSE(UndercutsView(view).request().cropBounds.has_value());
    // A built guide beside the surface (apart along y only): nothing to crop to, the whole surface.
    UndercutsView(view).setUndercutsPreviewModeHQ(true);
    SRViewMXPolydata(view).actorFromOsirixForDictionary(
        state().actors->actorDictionary, QString::fromLatin1(MXSRDrillGuideActor),
        mxtest::boxMesh(s[0], s[1], s[3] + 1, s[3] + 5, s[4], s[5]));
    EXPECT_FALSE(UndercutsView(view).request().cropBounds.has_value());
}

TEST_F(GuideUndercutsRun, OutsideTheGuideModesTheRunEndsWithoutModel) {
    addBox();
    UndercutsView undercuts(view);
    ASSERT_TRUE(undercuts.renderNoUndercutsActor());
    runAll();
    ASSERT_NE(undercutModel(), nullptr);
    state().mode = MXSRModeNone;
    ASSERT_TRUE(undercuts.renderNoUndercutsActor());
    runAll();
    EXPECT_EQ(undercutModel(), nullptr);
    EXPECT_FALSE(undercuts.undercuts().isBusy());
}

// The grid's transform as the logic gives it for this centre and these angles.
void expectGridTransform(vtkActor* grid, const double centre[3], double sagittal, double coronal) {
    ASSERT_NE(grid, nullptr);
    vtkLinearTransform* user = vtkLinearTransform::SafeDownCast(grid->GetUserTransform());
    ASSERT_NE(user, nullptr);
    vtkSmartPointer<vtkTransform> expected = Undercuts::insertionGridTransform(centre, sagittal, coronal);
    vtkMatrix4x4* got = user->GetMatrix();
    vtkMatrix4x4* want = expected->GetMatrix();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(got->GetElement(i, j), want->GetElement(i, j), 1e-9) << i << "," << j;
}

TEST_F(GuideUndercutsRun, TheGridStandsAtTheModelsCentreTurnedByTheAngles) {
    addBox();
    UndercutsView undercuts(view);
    const double centre[3] = {0.0, 0.0, 2.5};
    // Outside the guide modes no grid is made.
    state().mode = MXSRModeNone;
    undercuts.renderInsertionGridActor();
    EXPECT_EQ(grid(), nullptr);
    state().mode = MXSRModeToothSupportedDrillGuide;
    EXPECT_EQ(undercuts.setSagittalInsertionAngle(10.0), Undercuts::AngleChange::Changed);
    undercuts.renderInsertionGridActor();
    vtkActor* g = grid();
    ASSERT_NE(g, nullptr);
    double colour[3];
    g->GetProperty()->GetColor(colour);
    EXPECT_DOUBLE_EQ(colour[0], 0.0);
    EXPECT_DOUBLE_EQ(colour[1], 1.0);
    EXPECT_DOUBLE_EQ(colour[2], 0.0);
    EXPECT_DOUBLE_EQ(g->GetProperty()->GetOpacity(), 0.4);
    EXPECT_FALSE(g->GetPickable());
    expectGridTransform(g, centre, 10.0, 0.0);
    // A second request keeps the grid.
    undercuts.renderInsertionGridActor();
    EXPECT_EQ(grid(), g);
    // The angles replace the turn (not added to it), about the centre.
    EXPECT_EQ(undercuts.setCoronalInsertionAngle(-7.0), Undercuts::AngleChange::Changed);
    expectGridTransform(g, centre, 10.0, -7.0);
    EXPECT_EQ(undercuts.setSagittalInsertionAngle(10.0), Undercuts::AngleChange::Unchanged);
    EXPECT_EQ(undercuts.setSagittalInsertionAngle(-3.0), Undercuts::AngleChange::Changed);
    expectGridTransform(g, centre, -3.0, -7.0);
    const guide::UndercutOptions options = undercuts.infoOptions();
    EXPECT_DOUBLE_EQ(options.sagittalAngle, -3.0);
    EXPECT_DOUBLE_EQ(options.coronalAngle, -7.0);
    // The guide information's estimate reads the same settings.
    const guide::UndercutOptions info = guide::Preview::undercutOptions(view);
    EXPECT_TRUE(info.removal);
    EXPECT_DOUBLE_EQ(info.sagittalAngle, -3.0);
    EXPECT_DOUBLE_EQ(info.coronalAngle, -7.0);
    // The services remove the grid and both angles go back to 0.
    MXGuideServices::shared()->removeInsertionGridActor(view);
    EXPECT_EQ(grid(), nullptr);
    EXPECT_DOUBLE_EQ(undercuts.undercuts().sagittalInsertionAngle(), 0.0);
    EXPECT_DOUBLE_EQ(undercuts.undercuts().coronalInsertionAngle(), 0.0);
}

// Without a surface to stand on (no model in the tooth-supported design) the grid turns about the
// origin.
TEST_F(GuideUndercutsRun, WithoutASurfaceTheGridTurnsAboutTheOrigin) {
    UndercutsView undercuts(view);
    ASSERT_EQ(MXModelServices::shared()->importedActorAtIndex(view, MXImportedActorStudyModel), nullptr);
    EXPECT_EQ(undercuts.setSagittalInsertionAngle(10.0), Undercuts::AngleChange::Changed);
    EXPECT_EQ(undercuts.setCoronalInsertionAngle(-5.0), Undercuts::AngleChange::Changed);
    undercuts.renderInsertionGridActor();
    vtkActor* g = grid();
    ASSERT_NE(g, nullptr);
    const double origin[3] = {0.0, 0.0, 0.0};
    expectGridTransform(g, origin, 10.0, -5.0);
}

// The user closes the guide window: the grid goes and both angles go back to 0.
TEST_F(GuideUndercutsRun, ClosingTheGuideWindowRemovesTheGrid) {
    addBox();
    UndercutsView undercuts(view);
    EXPECT_EQ(undercuts.setSagittalInsertionAngle(10.0), Undercuts::AngleChange::Changed);
    undercuts.renderInsertionGridActor();
    ASSERT_NE(grid(), nullptr);
    guide::SettingsWindow window(view);
    window.show();
    ASSERT_TRUE(window.isVisible());
    window.existing()->window()->window()->close();  // the user closes the window
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(grid(), nullptr);
    EXPECT_DOUBLE_EQ(undercuts.undercuts().sagittalInsertionAngle(), 0.0);
}

// A press on the guide's model in the actor mode: the undercut-free model goes with it (a
// low-quality one without a question); a press on another model keeps it.
TEST_F(GuideUndercutsRun, PressingTheGuidesModelDropsTheUndercutFreeModel) {
    addBox();
    UndercutsView undercuts(view);
    ASSERT_TRUE(undercuts.renderNoUndercutsActor());
    runAll();
    ASSERT_NE(undercutModel(), nullptr);
    view3d::ActorHandlers::mouseDown(view, vtkSmartPointer<vtkActor>::New());
    view3d::ActorHandlers::released(view, nullptr);
    EXPECT_NE(undercutModel(), nullptr);
    vtkActor* model = MXModelServices::shared()->importedActorAtIndex(view, MXImportedActorStudyModel);
    ASSERT_NE(model, nullptr);
    view3d::ActorHandlers::mouseDown(view, model);
    EXPECT_EQ(undercutModel(), nullptr);
    view3d::ActorHandlers::released(view, nullptr);
}

TEST_F(GuideUndercutsRun, AnAngleChangeDropsTheModelOnlyWithConsentForAHighQualityModel) {
    addBox();
    UndercutsView undercuts(view);
    ASSERT_TRUE(undercuts.renderNoUndercutsActor());
    runAll();
    ASSERT_NE(undercutModel(), nullptr);
    // A low-quality model goes without a question.
    EXPECT_EQ(undercuts.setSagittalInsertionAngle(5.0), Undercuts::AngleChange::Changed);
    EXPECT_EQ(undercutModel(), nullptr);
    // A high-quality one (stood in for by the low-quality mesh) asks first.
    ASSERT_TRUE(undercuts.renderNoUndercutsActor());
    runAll();
    ASSERT_NE(undercutModel(), nullptr);
    undercuts.setUndercutsPreviewModeHQ(true);
    EXPECT_TRUE(undercuts.undercutsPreviewHQ());
    mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("No"));
    EXPECT_EQ(undercuts.setCoronalInsertionAngle(4.0), Undercuts::AngleChange::Declined);
    EXPECT_NE(undercutModel(), nullptr);
    EXPECT_DOUBLE_EQ(undercuts.undercuts().coronalInsertionAngle(), 0.0);
    mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes"));
    EXPECT_EQ(undercuts.setCoronalInsertionAngle(4.0), Undercuts::AngleChange::Changed);
    EXPECT_EQ(undercutModel(), nullptr);
    EXPECT_DOUBLE_EQ(undercuts.undercuts().coronalInsertionAngle(), 4.0);
}

TEST_F(GuideUndercutsRun, ANewWorkspaceResetsTheSettingsAndDropsARunStillGoing) {
    addBox();
    UndercutsView undercuts(view);
    undercuts.setSagittalInsertionAngle(6.0);
    undercuts.setBooleanOperationOnUndercuts(false);
    ASSERT_TRUE(undercuts.renderNoUndercutsActor());
    view3d::WorkspaceSteps::run(view3d::Phase::Start, view);
    EXPECT_FALSE(undercuts.undercuts().isBusy());
    EXPECT_TRUE(undercuts.booleanOperationOnUndercuts());
    EXPECT_DOUBLE_EQ(undercuts.undercuts().sagittalInsertionAngle(), 0.0);
    runAll();
    EXPECT_EQ(undercutModel(), nullptr);  // the old run's model is not shown
}

}  // namespace guideundercuts_test
