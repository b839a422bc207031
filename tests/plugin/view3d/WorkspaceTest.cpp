// The workspace of the 3D view on a host 3D window with scripted services of the other subsystems:
// the start and end call order, the view modes as a table, the keys and the actor interaction mode,
// the Backspace and tool tables, the questions and messages with their texts, and the camera and
// bounds helpers.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QThread>

#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <cmath>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkInteractorStyleTrackballCamera.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>

#include "tests/plugin/view3d/ServiceFakes.h"
#include "tests/support/plugin/SRViewFixture.h"
#include "tests/support/plugin/PreviewRequests.h"
#include "platform/Announcements.h"
#include "TestSupport.h"
#include "host/surface/SRController.h"
#include "host/widgets/ButtonMatrix.h"
#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "plugin/analysis/AnalysisTools.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/core/MXUndoShortcut.h"
#include "plugin/analysis/MXRulerWindowController.h"
#include "plugin/analysis/RulerEditing.h"
#include "plugin/analysis/RulerSet.h"
#include "plugin/analysis/RulerWindows.h"
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/analysis/SRViewMXSmileLine.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/GuideTools.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideAlerts.h"
#include "plugin/guide/GuideBuild.h"
#include "plugin/guide/GuideSettingsWindow.h"
#include "plugin/guide/GuideSurfaceVolume.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/guide/GuideUndercuts.h"
#include "plugin/guide/GuideTypes.h"
#include "plugin/guide/MXTSDrillGuideWindowController.h"
#include "plugin/guide/SRViewMXGlassBall.h"
#include "plugin/guide/logic/BuildControl.h"
#include "plugin/models/MXBooleanWindowController.h"
#include "plugin/models/MXClippingViewState.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/MXSRICPWindowController.h"
#include "plugin/models/MatchingWindow.h"
#include "plugin/models/ModelsAlerts.h"
#include "plugin/models/ModelsBooleans.h"
#include "plugin/models/ModelsMeshes.h"
#include "plugin/models/SRViewMXClipping.h"
#include "plugin/models/SRViewMXMatching.h"
#include "plugin/models/logic/MXModelSlots.h"
#include "plugin/plan/MXToothExportOperation.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/MXToothWindowController.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethAlerts.h"
#include "plugin/teeth/TeethExtraction.h"
#include "plugin/teeth/TeethTools.h"
#include "plugin/view3d/MX3DPointTool.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/Alerts.h"
#include "plugin/view3d/Camera.h"
#include "plugin/view3d/MXSRActorHandlers.h"
#include "plugin/view3d/MXSRModelSlots.h"
#include "plugin/view3d/MXSRModes.h"
#include "plugin/view3d/MXSRSharedAlerts.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/MXSRWorkspaceSteps.h"
#include "plugin/view3d/Queries.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SurfaceOpacity.h"
#include "plugin/view3d/TrackballActorStyle.h"
#include "plugin/view3d/Input.h"

using namespace mx;
using platform::Event;
using platform::EventType;
namespace flag = platform::ModifierFlag;

namespace {

Event key(const QString& characters, quint64 flags = flag::DeviceBase) {
    return Event::keyEvent(EventType::KeyDown, flags, characters, characters.toLower(), platform::KeyCode::A);
}

class Workspace : public ::testing::Test {
protected:
    void SetUp() override {
        controller = mxtest::blockController();
        view = controller->view();
        fakes.models.view = view;
        // The notices of the workspace go into the call list too.
        auto& center = platform::NotificationCenter::defaultCenter();
        for (const char* name : {MXSRViewDidOpenNotification, MXSRViewDidCloseNotification})
            center.addObserver(QString::fromLatin1(name), static_cast<const void*>(view), this,
                               [this](const platform::Notification& n) { fakes.log.calls << n.name; });
    }
    void TearDown() override { platform::NotificationCenter::defaultCenter().removeObserversOf(this); }

    MXSRViewPlanState& state() const { return MXSRViewPlanState::forView(view); }
    // The guide of `v` (the fixture's view by default), kept on the view by the guide.
    std::shared_ptr<MXDrillGuide>& drillGuide(SRView* v = nullptr) const { return mxtest::FakeGuides::guideOf(v ? v : view); }
    // The calls of the list that are in `names`, in order.
    QStringList callsAmong(const QStringList& names) const {
        QStringList kept;
        for (const QString& call : fakes.log.calls)
            if (names.contains(call)) kept << call;
        return kept;
    }

    // The names of the registered steps of `phase` that are in `names`, in the order they run.
    static QStringList stepsAmong(view3d::Phase phase, const QStringList& names) {
        QStringList kept;
        for (const auto& [order, name] : view3d::WorkspaceSteps::stepsOf(phase))
            if (names.contains(name)) kept << name;
        return kept;
    }
    static QStringList handlersAmong(view3d::ActorEvent event, const QStringList& names) {
        QStringList kept;
        for (const QString& name : view3d::ActorHandlers::namesOf(event))
            if (names.contains(name)) kept << name;
        return kept;
    }
    // The teeth work on the view itself (no double stands in for them): what they hold of it.
    MXTeethViewState& teethState() const { return state().feature<MXTeethViewState>(); }
    MX3DPointTool& teethPath() const { return *SRViewMXToothPath(view).teethPathPointTool(); }
    void addTeethPathPoint() const { teethPath().point3DPositionArray() << QVariant::fromValue(platform::Point3D{1, 2, 3}); }
    // The guide works on the view itself too: a guide build held on its way (its worker task kept,
    // never run), whose cancel and drop go into the call list.
    void startHeldGuideBuild() {
        guide::BuildControl::Hooks hooks;
        hooks.cancelling = [this] { fakes.log.add("guide build cancelling"); };
        hooks.undoEnabled = [this](bool enabled) {
            if (enabled) fakes.log.add("guide build dropped");
        };
        std::shared_ptr<guide::BuildControl>& control = state().feature<guide::BuildViewState>().control;
        control = guide::BuildControl::create({[this](guide::BuildControl::Task task) { heldBuild.push_back(std::move(task)); },
                                               [](guide::BuildControl::Task) {}},
                                              hooks);
        ASSERT_TRUE(control->request());
    }
    // A radiographic marker with its sphere, as the markers tool leaves it.
    void addMarker() const {
        SRViewMXGlassBall markers(view);
        QVariantList points = markers.glassBallPoint3DPositionArray();
        points << QVariant::fromValue(platform::Point3D{1, 2, 3});
        markers.restoreGlassBall3DPositionArrayWithArray(points);
    }
    // The markers tool started as the user does: on a guide of two nodes, 5 mm balls chosen.
    void startMarkersTool() {
        if (!drillGuide()) drillGuide() = std::make_shared<MXDrillGuide>();
        drillGuide()->point3DPositionArray = {QVariant::fromValue(platform::Point3D{0, 0, 0}), QVariant::fromValue(platform::Point3D{1, 0, 0})};
        mxtest::expectAlert().message(QStringLiteral("Radiographic Marker")).press(QStringLiteral("5mm Glass Balls"));
        SRViewMXGlassBall(view).startMXGlassBall();
        ASSERT_TRUE(SRViewMXGlassBall(view).isActive());
    }
    // The guide's surface volume on the view, its runs held: each start goes into the call list;
    // makeVolumeReady() runs one on a small box at once.
    void holdSurfaceVolume() {
        guide::SurfaceVolume::Hooks hooks;
        hooks.source = [] {
            guide::SurfaceSource source;
            auto ball = vtkSmartPointer<vtkSphereSource>::New();
            ball->SetRadius(3.0);
            ball->Update();
            source.mesh = ball->GetOutput();
            return source;
        };
        hooks.context = [] {
            MXVolumeContext context;
            context.physicalMemory = [] { return uint64_t(8000000000ULL); };
            return context;
        };
        surfaceVolume = guide::SurfaceVolume::create({[this](guide::SurfaceVolume::Task task) {
                                                          fakes.log.add("_computeSurfacesVolumeData");
                                                          volumeWorker.push_back(std::move(task));
                                                      },
                                                      [this](guide::SurfaceVolume::Task task) { volumeMain.push_back(std::move(task)); }},
                                                     hooks);
        state().feature<MXGuideViewState>().surfaceVolume = surfaceVolume;
    }
    void makeVolumeReady() {
        const qsizetype calls = fakes.log.calls.size();
        surfaceVolume->compute();
        for (auto* queue : {&volumeWorker, &volumeMain})
            while (!queue->empty()) {
                guide::SurfaceVolume::Task task = std::move(queue->front());
                queue->erase(queue->begin());
                task();
            }
        while (fakes.log.calls.size() > calls) fakes.log.calls.removeLast();  // the start of this run is no step's
        ASSERT_EQ(surfaceVolume->readyType(), 1);
    }
    std::vector<guide::BuildControl::Task> heldBuild;
    // The measurement tools work on the view itself: what they show of it (the ruler window, the
    // smile line's point entry, the orthodontic ruler window).
    QStringList measurementToolsShown() const {
        QStringList shown;
        const analysis::RulerWindows windows(view);
        if (windows.rulerWindowController() && windows.rulerWindowController()->isVisible()) shown << QStringLiteral("ruler window");
        if (SRViewMXSmileLine(view).smileLinePointTool()->isActive()) shown << QStringLiteral("smile line entry");
        if (windows.isOrthoRulerWindowVisible()) shown << QStringLiteral("orthodontic window");
        return shown;
    }
    // The smile line's point entry started and its band drawn through two points.
    void drawSmileLine() {
        SRViewMXSmileLine smileLine(view);
        smileLine.startMXSmileLine();
        for (const double p : {1.0, 2.0}) {
            const double point[3] = {0, p, 0};
            smileLine.addSmileLinePoint(point);
        }
        ASSERT_TRUE(smileLine.stripeActor());
    }
    QVariantList smileLinePoints() const { return SRViewMXSmileLine(view).getSmileLinePoint3DPositionArray().value_or(QVariantList()); }
    QVariantList occlusalPoints() const { return SRViewMXArticulator(view).occlusalPointTool()->point3DPositionArray(); }
    // A model with a mesh (a ball of 1 mm about the origin) in `slot`, placed `x` mm along x.
    void putMeshedModel(int slot, double x) {
        auto ball = vtkSmartPointer<vtkSphereSource>::New();
        ball->SetRadius(1.0);
        ball->Update();
        auto actor = vtkSmartPointer<vtkActor>::New();
        actor->SetMapper(vtkSmartPointer<vtkPolyDataMapper>::New());
        actor->SetPosition(x, 0, 0);
        // As the models put a model into a slot: the slot's record holds the mesh the actor shows.
        models::Meshes(view).setSlot(slot, actor, ball->GetOutput());
    }
    // Whether the slot's placement of `x` mm along x is in its mesh (the actor at the origin).
    bool placementInMesh(int slot, double x) const {
        vtkActor* actor = fakes.models.slotActors()[size_t(slot)];
        double bounds[6];
        vtkPolyDataMapper::SafeDownCast(actor->GetMapper())->GetInput()->GetBounds(bounds);
        return actor->GetPosition()[0] == 0.0 && std::abs((bounds[0] + bounds[1]) / 2.0 - x) < 1e-6;
    }
    // The models work on the view itself: what they hold of it (the slots' models, the clipping
    // window and actors, the matching landmarks, window and target, an autosave still wanted).
    QStringList modelsHeld() const {
        QStringList held;
        SRViewMXModels models(view);
        for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot)
            if (models.importedActorAtIndex(slot)) held << QStringLiteral("model %1").arg(slot);
        if (const MXClippingViewState* clipping = SRViewMXClipping::existingState(view)) {
            if (clipping->clipPlaneWindowController) held << QStringLiteral("clipping window");
            if (clipping->clippingPlaneActor) held << QStringLiteral("clipping plane");
            if (clipping->clippedIso0SurfaceActor || clipping->clippedIso1SurfaceActor) held << QStringLiteral("clipped surfaces");
        }
        const MXMatchingViewState& matching = SRViewMXMatching(view).state();
        if (!matching.icpSource3DPointPositionsArray.isEmpty() || !matching.icpTarget3DPointPositionsArray.isEmpty())
            held << QStringLiteral("matching landmarks");
        if (matching.icpWindowController) held << QStringLiteral("matching window");
        if (models.state().icpIsoTarget) held << QStringLiteral("matching target");
        if (!models.state().autosave->cancelled) held << QStringLiteral("autosave");
        return held;
    }
    // Watches the models through the steps of `phase` (while `scope` lasts): after each registered
    // step, at the next free number, what the models stopped holding since the last look goes
    // into the call list as "<what> gone after <the step's name>".
    void watchModels(view3d::Phase phase, view3d::WorkspaceSteps::Scope&) {
        std::map<int, QString> steps;
        for (const auto& [order, name] : view3d::WorkspaceSteps::stepsOf(phase)) steps[order] = name;
        auto lastSeen = std::make_shared<QStringList>(modelsHeld());
        for (const auto& [order, name] : steps) {
            if (steps.count(order + 1)) continue;
            view3d::WorkspaceSteps::add(phase, order + 1, QStringLiteral("models watched"), [this, lastSeen, step = name](SRView*) {
                const QStringList held = modelsHeld();
                for (const QString& item : *lastSeen)
                    if (!held.contains(item)) fakes.log.calls << item + QStringLiteral(" gone after ") + step;
                *lastSeen = held;
            });
        }
    }
    std::shared_ptr<guide::SurfaceVolume> surfaceVolume;
    std::vector<guide::SurfaceVolume::Task> volumeWorker, volumeMain;

    mxtest::ServiceFakes fakes;
    std::unique_ptr<SRController> controller;
    SRView* view = nullptr;
};

// ---- Start and end -------------------------------------------------------------------------------

TEST_F(Workspace, StartRunsItsStepsInOrder) {
    fakes.models.fill(0);
    view->add3DPoint(1, 1, 1);  // a host 3D point left from earlier work
    MXModelsProcessState::shared().modelOpacity.fill(0.3);
    state().mode = MXSRModeICP;
    state().isTrackballInteractorStyleActor = true;
    addTeethPathPoint();  // a teeth-path point left from earlier work
    ASSERT_FALSE(teethState().teeth);
    addMarker();  // a radiographic marker of 5 mm balls left from earlier work
    SRViewMXGlassBall(view).setGlassBallRadius(2.5);
    holdSurfaceVolume();
    // The measurement tools as earlier work left them (they work on the view itself): the
    // orthodontic rulers continuous with ruler 2 current, the smile line's point entry on, no
    // articulator.
    analysis::RulerSet rulers(view);
    rulers.ruler(1)->mode = MXRuler::Continuous;
    rulers.ruler(2)->mode = MXRuler::Continuous;
    rulers.setCurrentIndex(2);
    SRViewMXSmileLine(view).startMXSmileLine();
    ASSERT_TRUE(SRViewMXSmileLine(view).smileLinePointTool()->isActive());
    ASSERT_EQ(SRViewMXArticulator(view).getArticulator(), nullptr);
    platform::LogCapture log;
    mxtest::expectAlert()
        .message(QStringLiteral("3D Points Found"))
        .informative(QStringLiteral("Do you want to delete all the 3D Points in this Series?"))
        .buttons({QStringLiteral("Yes"), QStringLiteral("No")})
        .whileShown([this] { fakes.log.add("old points question"); })
        .press(QStringLiteral("No"));
    SRViewMXAdd(view).mx_configure();
    EXPECT_EQ(fakes.log.calls, (QStringList{"SRViewDidOpenNotification", "_computeSurfacesVolumeData", "old points question"}));
    // The teeth's steps run among the others by their numbers: the 3D teeth get a new arch record,
    // the teeth path no point, and the extraction previews the working model's copy they are cut from.
    const QStringList startSteps{"models restored", "rulers", "3D teeth", "radiographic markers", "smile line",
                                 "teeth path", "articulator", "extraction previews", "announced", "surface volume", "old 3D points"};
    EXPECT_EQ(stepsAmong(view3d::Phase::Start, startSteps), startSteps);
    EXPECT_TRUE(teethState().teeth);
    EXPECT_TRUE(teethPath().point3DPositionArray().isEmpty());
    EXPECT_NE(teeth::Extraction(view).workingModelCopy(), nullptr);
    // The guide's markers step (the guide works on the view itself): no marker, 4 mm balls.
    EXPECT_TRUE(SRViewMXGlassBall(view).glassBallPoint3DPositionArray().isEmpty());
    EXPECT_EQ(SRViewMXGlassBall(view).getGlassBallRadius(), 2.0);
    // The measurement tools' steps: the orthodontic rulers paired with ruler 0 current, the smile
    // line's point entry ended, an articulator made.
    EXPECT_EQ(rulers.ruler(1)->mode, MXRuler::Paired);
    EXPECT_EQ(rulers.ruler(2)->mode, MXRuler::Paired);
    EXPECT_EQ(rulers.currentIndex(), 0);
    EXPECT_FALSE(SRViewMXSmileLine(view).smileLinePointTool()->isActive());
    EXPECT_NE(SRViewMXArticulator(view).getArticulator(), nullptr);
    EXPECT_TRUE(log.contains("Maxillon : Pre Compute Surface VolumeData"));
    // "No" keeps the host's points.
    EXPECT_EQ(view->point3DActorArray().size(), 1);
    EXPECT_EQ(SRViewMXAdd(view).mx_getMode(), MXSRModeNone);
    EXPECT_FALSE(state().isTrackballInteractorStyleActor);
    EXPECT_NE(SRViewMXAdd(view).state().actors.get(), nullptr);
    EXPECT_EQ(SRViewMXAdd::selfForBlock(), view);
    for (double opacity : MXModelsProcessState::shared().modelOpacity) EXPECT_EQ(opacity, 1.0);
}

TEST_F(Workspace, StartComputesTheSurfaceVolumeOnlyWithAModelAndAKnownJaw) {
    const struct {
        int slot;  // -1: no model
        bool jawUndefined;
        long volumeType;
        bool computes;
    } cases[] = {{-1, false, 0, false}, {0, true, 0, false}, {1, false, 0, true}, {0, false, 1, false}, {0, false, 0, true}};
    for (const auto& c : cases) {
        fakes.models.slotActors() = {};
        if (c.slot >= 0) fakes.models.fill(c.slot);
        fakes.models.jawUndefined = c.jawUndefined;
        // The guide's own surface volume: one of type c.volumeType ready before the step (a new
        // workspace first clears the volume it kept).
        holdSurfaceVolume();
        view3d::WorkspaceSteps::Scope scope;
        if (c.volumeType) {
            // In the place of the undercuts' settings step.
            view3d::WorkspaceSteps::add(view3d::Phase::Start, 13, {}, {});
            view3d::WorkspaceSteps::add(view3d::Phase::Start, 13, QStringLiteral("volume ready"), [this](SRView*) { makeVolumeReady(); });
        }
        fakes.log.calls.clear();
        SRViewMXAdd(view).mx_configure();
        EXPECT_EQ(fakes.log.count("_computeSurfacesVolumeData"), c.computes ? 1 : 0) << "slot " << c.slot;
    }
}

TEST_F(Workspace, EndRunsItsStepsInOrderAndEmptiesTheWorkspace) {
    SRViewMXAdd add(view);
    add.mx_configure();
    drillGuide() = std::make_shared<MXDrillGuide>();
    ASSERT_TRUE(teethState().teeth);
    addTeethPathPoint();
    teethState().exportSettings = std::make_unique<MXToothExportOperation>();
    // The guide: its window shown, the markers tool on with a marker, a build on its way.
    guide::SettingsWindow(view).show();
    ASSERT_TRUE(guide::SettingsWindow(view).exists());
    startMarkersTool();
    addMarker();
    startHeldGuideBuild();
    holdSurfaceVolume();
    makeVolumeReady();
    // The measurement tools: the ruler window shown with a measure, the orthodontic ruler 1
    // current, the smile line's band drawn with its point entry on.
    analysis::RulerWindows(view).openRulerController();
    ASSERT_TRUE(analysis::RulerWindows(view).rulerWindowController());
    for (const double p : {1.0, 2.0}) {
        const double point[3] = {p, 0, 0};
        analysis::RulerEditing(view).addMeasure3DPoint(point);
    }
    analysis::RulerSet(view).setCurrentIndex(1);
    SRViewMXSmileLine smileLine(view);
    ASSERT_NO_FATAL_FAILURE(drawSmileLine());
    // The models: four slots filled, the clipping window with the plane and a clipped surface, a
    // matching landmark, the matching window and the target of pair 0.
    for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot) fakes.models.fill(slot);
    MXClippingViewState& clipping = SRViewMXClipping(view).state();
    clipping.clipPlaneWindowController = std::make_unique<MXClipPlaneWindowController>(view);
    clipping.clippingPlaneActor = vtkSmartPointer<vtkActor>::New();
    clipping.clippedIso0SurfaceActor = vtkSmartPointer<vtkActor>::New();
    fakes.models.landmarks() = {{1.0, 2.0, 3.0}};
    models::MatchingWindow(view).show();
    ASSERT_TRUE(models::MatchingWindow(view).isVisible());
    fakes.models.target() = vtkSmartPointer<vtkPolyData>::New();
    view3d::WorkspaceSteps::Scope scope;
    watchModels(view3d::Phase::End, scope);
    fakes.log.calls.clear();
    add.mx_windowWillClose();
    // The models' steps among the others: the clipping window goes, the second save calls the
    // autosave off (the window closes), the slots are emptied (the guide's model, the working model
    // and then the wax-up, takes the guide's actors and undercut-free model with it), then the
    // clipping actors, the landmarks, the matching window and its target go.
    EXPECT_EQ(fakes.log.calls,
              (QStringList{"guide build cancelling", "clipping window gone after clipping window",
                           "autosave gone after models saved again", "removeNoUndercutsActor", "_deleteSurfacesVolumeData",
                           "removeNoUndercutsActor", "_deleteSurfacesVolumeData", "model 0 gone after models deleted",
                           "model 1 gone after models deleted", "model 2 gone after models deleted", "model 3 gone after models deleted",
                           "clipping plane gone after clipping actors", "clipped surfaces gone after clipping actors",
                           "matching landmarks gone after matching landmarks", "matching window gone after matching window",
                           "matching target gone after matching target", "guide build dropped", "SRViewDidCloseNotification"}))
        << fakes.log.calls.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(modelsHeld().isEmpty()) << modelsHeld().join(QStringLiteral(", ")).toStdString();
    const QStringList modelsEndSteps{"models saved", "closing", "clipping window", "models saved again", "models deleted",
                                     "clipping actors", "matching landmarks", "matching window", "matching target"};
    EXPECT_EQ(stepsAmong(view3d::Phase::End, modelsEndSteps), modelsEndSteps);
    // The guide's steps run among the others by their numbers: the build stops, the window closes,
    // the guide goes, the markers tool ends without its markers, the build is dropped.
    const QStringList guideEndSteps{"models saved", "guide builds stopped", "guide window", "guide released", "rulers",
                                    "radiographic markers", "guide mesh", "surface volume"};
    EXPECT_EQ(stepsAmong(view3d::Phase::End, guideEndSteps), guideEndSteps);
    EXPECT_FALSE(guide::SettingsWindow(view).exists());
    EXPECT_FALSE(drillGuide());
    EXPECT_FALSE(SRViewMXGlassBall(view).isActive());
    EXPECT_TRUE(SRViewMXGlassBall(view).glassBallPoint3DPositionArray().isEmpty());
    EXPECT_TRUE(SRViewMXGlassBall(view).getGlassBallActorArray().isEmpty());
    EXPECT_FALSE(guide::Build(view).isRunning());
    EXPECT_EQ(surfaceVolume->readyType(), 0);
    EXPECT_EQ(surfaceVolume->volume(), nullptr);
    // The measurement tools' steps: the ruler windows go, ruler 0 is current again; the smile line's
    // point entry ends and its band goes.
    EXPECT_EQ(analysis::RulerWindows(view).rulerWindowController(), nullptr);
    EXPECT_EQ(analysis::RulerWindows(view).orthoRulerWindowController(), nullptr);
    EXPECT_EQ(analysis::RulerSet(view).currentIndex(), 0);
    EXPECT_FALSE(smileLine.smileLinePointTool()->isActive());
    EXPECT_EQ(smileLine.stripeActor(), nullptr);
    EXPECT_EQ(smileLine.stripeActorWire(), nullptr);
    // The teeth's steps run among the others by their numbers: the arch record, the teeth path's
    // points and the tooth export's settings go.
    const QStringList endSteps{"guide window", "3D teeth", "display panel", "rulers", "teeth path", "smile line",
                               "surface volume", "registry", "tooth export", "saving window closed"};
    EXPECT_EQ(stepsAmong(view3d::Phase::End, endSteps), endSteps);
    EXPECT_FALSE(teethState().teeth);
    EXPECT_TRUE(teethPath().point3DPositionArray().isEmpty());
    EXPECT_FALSE(teethState().exportSettings);
    EXPECT_EQ(add.state().actors.get(), nullptr);
    EXPECT_EQ(SRViewMXAdd::selfForBlock(), nullptr);
    EXPECT_TRUE(state().windowIsClosing);
    EXPECT_FALSE(view3d::Queries(view).mx_isImplants());
}

// The smile line ends with its own end step, also when the actors' step (which releases it too) is
// not there: its point entry ends and its band goes.
TEST_F(Workspace, TheSmileLinesEndStepReleasesItWithoutTheActorsStep) {
    SRViewMXAdd add(view);
    add.mx_configure();
    SRViewMXSmileLine smileLine(view);
    ASSERT_NO_FATAL_FAILURE(drawSmileLine());
    view3d::WorkspaceSteps::Scope scope;
    view3d::WorkspaceSteps::add(view3d::Phase::End, 110, QStringLiteral("actors"), {});
    add.mx_windowWillClose();
    EXPECT_FALSE(smileLine.smileLinePointTool()->isActive());
    EXPECT_EQ(smileLine.stripeActor(), nullptr);
    EXPECT_EQ(smileLine.stripeActorWire(), nullptr);
}

// The steps run by their numbers, not in the order they were registered; a scope puts back the
// steps a test changed, and an empty step removes its number.
TEST_F(Workspace, WorkspaceStepsRunByNumberAndAScopeRestoresThem) {
    const auto startSteps = view3d::WorkspaceSteps::stepsOf(view3d::Phase::Start);
    {
        view3d::WorkspaceSteps::Scope scope;
        // Ruler 2 current: the rulers' step (51) makes ruler 0 current, after step 41. The slots'
        // opacities below 1: the models' opacity step (11) sets them to 1, before step 39.
        analysis::RulerSet(view).setCurrentIndex(2);
        MXModelsProcessState::shared().modelOpacity.fill(0.3);
        view3d::WorkspaceSteps::add(view3d::Phase::Start, 41, QStringLiteral("late"), [this](SRView*) {
            fakes.log.add("step 41");
            if (analysis::RulerSet(view).currentIndex() == 0) fakes.log.add("rulers loaded");
        });
        view3d::WorkspaceSteps::add(view3d::Phase::Start, 39, QStringLiteral("early"), [this](SRView*) {
            if (MXModelsProcessState::shared().modelOpacity[0] == 1.0) fakes.log.add("model opacities set");
            fakes.log.add("step 39");
        });
        view3d::WorkspaceSteps::add(view3d::Phase::Start, 52, QStringLiteral("3D teeth"), {});
        view3d::WorkspaceSteps::add(view3d::Phase::End, 10, {}, {});
        view3d::WorkspaceSteps::add(view3d::Phase::End, 10, QStringLiteral("models saved"),
                                    [this](SRView*) { fakes.log.add("replaced end step"); });
        SRViewMXAdd(view).mx_configure();
        EXPECT_EQ(callsAmong({"model opacities set", "step 39", "step 41", "rulers loaded"}),
                  (QStringList{"model opacities set", "step 39", "step 41"}));
        EXPECT_EQ(analysis::RulerSet(view).currentIndex(), 0);
        EXPECT_FALSE(teethState().teeth);  // the 3D teeth's step is removed
        startHeldGuideBuild();
        fakes.log.calls.clear();
        SRViewMXAdd(view).mx_windowWillClose();
        EXPECT_EQ(fakes.log.calls.mid(0, 2), (QStringList{"replaced end step", "guide build cancelling"}));
    }
    EXPECT_EQ(view3d::WorkspaceSteps::stepsOf(view3d::Phase::Start), startSteps);
    fakes.log.calls.clear();
    ASSERT_FALSE(teethState().teeth);
    SRViewMXAdd(view).mx_configure();
    EXPECT_TRUE(teethState().teeth);  // the 3D teeth's step is back
    EXPECT_EQ(fakes.log.count("step 39"), 0);
}

// ---- Modes ---------------------------------------------------------------------------------------

// Each row: the models present, the surfaces, the matching pair, the answer to the alert shown
// (if any) -> the mode the view ends in, the alert's title and the windows shown.
TEST_F(Workspace, ModeStateMachine) {
    enum Models { None = 0, Study = 1, WaxUp = 2, Antagonist = 4, Bite = 8 };
    const struct {
        const char* name;
        long from;
        long request;
        int models;
        bool implants;
        bool iso0, iso1;
        float first, second;
        long icp;
        const char* alert;   // the first alert's title (null: none)
        const char* answer;  // its button
        long mode;
        const char* shown;  // the window shown, "guide window" or "matching window" (the features' own); null: none
    } cases[] = {
        {"guide without model keeps the mode", MXSRModeICP, 1, None, false, true, true, 500, 1100, 0, "Working Model Not Found", "OK", MXSRModeICP, nullptr},
        {"tooth-supported guide", 0, 1, Study, false, true, true, 500, 1100, 0, nullptr, nullptr, 1, "guide window"},
        {"tooth-supported guide on the wax-up", 0, 1, WaxUp, false, true, true, 500, 1100, 0, "Working Model Not Found", "OK", 1, "guide window"},
        {"bone-supported guide without implants", 0, 2, None, false, true, true, 500, 1100, 0, "Implant Not Found", "OK", 0, nullptr},
        {"bone-supported guide without bone", 0, 2, None, true, false, true, 500, 1100, 0, "First Surface Not Found", "OK", 0, nullptr},
        {"bone-supported guide at level 700", 0, 2, None, true, true, true, 700, 1100, 0, nullptr, nullptr, 2, "guide window"},
        {"bone-supported guide at 701, cancelled", 0, 2, None, true, true, true, 701, 1100, 0, "First Surface Pixel Value Warning", "Cancel", 0, nullptr},
        {"bone-supported guide at -1, preset", 0, 2, None, true, true, true, -1, 1100, 0, "First Surface Pixel Value Warning", "Switch to Bone Surface Preset", 0, nullptr},
        {"matching without model", 0, 3, None, false, true, true, 500, 1100, 0, "Model Not Found", "OK", 0, nullptr},
        {"matching on the CT", 0, 3, Study, false, true, true, 500, 1100, 0, nullptr, nullptr, 3, "matching window"},
        {"matching on the CT, low level ignored", 0, 3, Study, false, true, true, 500, 899, 0, "Low Second Surface Pixel Value", "Ignore", 3, "matching window"},
        {"matching on the CT, low level preset", 0, 3, Study, false, true, true, 500, 899, 0, "Low Second Surface Pixel Value", "Switch to Bone and Teeth Surface Preset", 0, nullptr},
        {"matching on the CT with only a wax-up", 0, 3, WaxUp, false, true, true, 500, 1100, 0, "Working Model Not Found", "OK", 0, nullptr},
        {"matching on the CT without teeth surface", 0, 3, Study, false, true, false, 500, 1100, 0, "Second Surface Not Found", "OK", 0, nullptr},
        {"wax-up onto working model without wax-up", 0, 3, Study, false, true, true, 500, 1100, 1, "Wax-up Model Not Found", "OK", 0, nullptr},
        {"wax-up onto working model", 0, 3, Study | WaxUp, false, true, true, 500, 1100, 1, nullptr, nullptr, 3, "matching window"},
        {"bite without bite model: no alert", 0, 3, Study, false, true, true, 500, 1100, 2, nullptr, nullptr, 0, nullptr},
        {"antagonist without antagonist", 0, 3, Study, false, true, true, 500, 1100, 3, "Antagonist Not Found", "OK", 0, nullptr},
        {"antagonist onto bite", 0, 3, Study | Antagonist | Bite, false, true, true, 500, 1100, 3, nullptr, nullptr, 3, "matching window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto local = mxtest::blockController();
        SRView* v = local->view();
        SRViewMXAdd add(v);
        add.mx_configure();
        fakes.models.view = v;
        fakes.models.slotActors() = {};
        if (c.models & Study) fakes.models.fill(0);
        if (c.models & WaxUp) fakes.models.fill(1);
        if (c.models & Antagonist) fakes.models.fill(2);
        if (c.models & Bite) fakes.models.fill(3);
        fakes.models.icp() = c.icp;
        fakes.models.lastIcp() = 4;
        // A matching target left from earlier work (the models keep it on the view).
        auto staleTarget = vtkSmartPointer<vtkPolyData>::New();
        fakes.models.target() = staleTarget;
        drillGuide(v).reset();
        if (c.implants) add.state().actors.get()->implantActorDic.insert(QStringLiteral("0.500000"), vtkSmartPointer<vtkActor>::New());
        if (!c.iso0) v->deleteActor(0);
        if (!c.iso1) v->deleteActor(1);
        local->setFirstSurface(c.first);
        local->setSecondSurface(c.second);
        MXSRViewPlanState::forView(v).mode = c.from;
        fakes.log.calls.clear();
        guide::UndercutsView(v).setBooleanOperationOnUndercuts(false);
        if (c.alert) mxtest::expectAlert().message(QString::fromLatin1(c.alert)).press(QString::fromLatin1(c.answer));
        add.mx_setMode(c.request);
        EXPECT_EQ(add.mx_getMode(), c.mode);
        // The bone-supported guide works with undercut removal on; the other modes leave it as it was.
        EXPECT_EQ(guide::UndercutsView(v).booleanOperationOnUndercuts(), c.mode == MXSRModeBoneSupportedDrillGuide);
        // The windows the guide and the models show (they work on the view itself).
        const QString shown = QString::fromLatin1(c.shown ? c.shown : "");
        EXPECT_EQ(guide::SettingsWindow(v).isVisible(), shown == QLatin1String("guide window"));
        EXPECT_EQ(models::MatchingWindow(v).isVisible(), shown == QLatin1String("matching window"));
        if (c.mode == MXSRModeToothSupportedDrillGuide) {
            EXPECT_EQ(drillGuide(v)->type(), MXDrillGuideTypeToothSupported);
        }
        if (c.mode == MXSRModeBoneSupportedDrillGuide) {
            EXPECT_EQ(drillGuide(v)->type(), MXDrillGuideTypeBoneSupported);
        }
        const QString answer = QString::fromLatin1(c.answer);
        if (answer == QLatin1String("Switch to Bone Surface Preset")) {
            EXPECT_FLOAT_EQ(local->firstSurface(), 450.0f);
        }
        if (answer == QLatin1String("Switch to Bone and Teeth Surface Preset")) {
            EXPECT_FLOAT_EQ(local->secondSurface(), 1100.0f);
        }
        // A matching request drops the target left from earlier; the target of the CT surface is the
        // teeth surface in world coordinates.
        if (c.request == MXSRModeICP) { EXPECT_NE(fakes.models.target(), staleTarget); }
        if (c.request == MXSRModeICP && !(c.mode == MXSRModeICP && c.icp == 0)) { EXPECT_FALSE(fakes.models.target()); }
        if (c.mode == MXSRModeICP && c.icp == 0 && c.from != MXSRModeICP) {
            ASSERT_TRUE(fakes.models.target());
            double expected[6], actual[6];
            v->iso(1)->GetBounds(expected);
            fakes.models.target()->GetBounds(actual);
            for (int i = 0; i < 6; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6);
        }
        mxtest::responder().verify();
        guide::SettingsWindow(v).close();
        models::MatchingWindow(v).close();
    }
}

// Each design opens as its row of the guide types says, whichever type it is: a view that lacks
// one of the design needs refuses exactly the designs whose row needs it (telling that need's
// message) and opens the others; with every need met the design gives the guide its type, checks
// its radio, turns the undercut removal on only where the row always removes undercuts, leaves and
// refuses the actor mode only where the row holds the actors still, and starts the surface volume
// at once only for a guide on the model (the bone's waits for the first node).
TEST_F(Workspace, EachDesignOpensAsItsTypeRowSays) {
    const struct {
        guide::DesignNeed need;
        const char* alert;   // what the view lacking it tells
        const char* answer;  // the button pressed
    } needs[] = {
        {guide::NeedsModel, "Working Model Not Found", "OK"},
        {guide::NeedsBoneSurface, "First Surface Not Found", "OK"},
        {guide::NeedsImplant, "Implant Not Found", "OK"},
        {guide::NeedsBoneLevel, "First Surface Pixel Value Warning", "Cancel"},
    };
    for (const guide::GuideTypeRow& row : guide::kGuideTypes) {
        for (const auto* lacking = std::begin(needs); lacking <= std::end(needs); ++lacking) {
            const bool lacks = lacking != std::end(needs);
            SCOPED_TRACE(testing::Message() << row.radio << (lacks ? " lacking " : " with every need") << (lacks ? lacking->alert : ""));
            auto local = mxtest::blockController();
            SRView* v = local->view();
            SRViewMXAdd add(v);
            add.mx_configure();
            fakes.models.view = v;
            fakes.models.slotActors() = {};
            if (!lacks || lacking->need != guide::NeedsModel) fakes.models.fill(MXImportedActorStudyModel);
            if (!lacks || lacking->need != guide::NeedsImplant)
                add.state().actors.get()->implantActorDic.insert(QStringLiteral("0.500000"), vtkSmartPointer<vtkActor>::New());
            if (lacks && lacking->need == guide::NeedsBoneSurface) v->deleteActor(0);
            local->setFirstSurface(lacks && lacking->need == guide::NeedsBoneLevel ? 701.0f : 500.0f);
            drillGuide(v).reset();
            guide::UndercutsView(v).setBooleanOperationOnUndercuts(false);
            view3d::Input(v).setInteractorStyleTrackballActor();
            fakes.log.calls.clear();
            const bool refused = lacks && (row.needs & lacking->need);
            if (refused) mxtest::expectAlert().message(QString::fromLatin1(lacking->alert)).press(QString::fromLatin1(lacking->answer));
            add.mx_setMode(row.mode);
            mxtest::responder().verify();
            if (refused) {
                EXPECT_EQ(add.mx_getMode(), MXSRModeNone);
                EXPECT_FALSE(guide::SettingsWindow(v).isVisible());
                continue;
            }
            ASSERT_EQ(add.mx_getMode(), row.mode);
            ASSERT_TRUE(drillGuide(v));
            EXPECT_EQ(drillGuide(v)->type(), row.type);
            MXTSDrillGuideWindowController* window = guide::SettingsWindow(v).existing();
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->isVisible());
            ASSERT_NE(window->control<QRadioButton>(row.radio), nullptr);
            EXPECT_TRUE(window->control<QRadioButton>(row.radio)->isChecked());
            EXPECT_EQ(guide::UndercutsView(v).booleanOperationOnUndercuts(), row.undercuts == guide::UndercutRemoval::Always);
            EXPECT_EQ(view3d::Input(v).isInteractorStyleTrackballActor(), !row.actorsHeldStill);
            EXPECT_EQ(view3d::Input(v).currentModeIsActorValid(), !row.actorsHeldStill);
            const std::shared_ptr<guide::SurfaceVolume> volume = guide::SurfaceVolumeHost::of(v);
            EXPECT_EQ(volume && (volume->isComputing() || volume->readyType() != 0), guide::supportOf(row) == MXDrillGuideSupport::Model);
            ASSERT_TRUE(mxtest::clock().waitForWorkers());
            mxtest::clock().drain();
            guide::SettingsWindow(v).close();
        }
    }
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();
}

TEST_F(Workspace, SameModeAndGuideTypeSwitch) {
    SRViewMXAdd add(view);
    add.mx_configure();
    fakes.models.fill(0);
    add.state().actors.get()->implantActorDic.insert(QStringLiteral("0.500000"), vtkSmartPointer<vtkActor>::New());
    fakes.models.setICPMode(view, 0);
    add.mx_setMode(MXSRModeICP);
    ASSERT_EQ(add.mx_getMode(), MXSRModeICP);
    // The matching pair stored again unchanged: the same request is ignored (the matching window,
    // the models' own, closed by hand, stays closed).
    ASSERT_TRUE(models::MatchingWindow(view).isVisible());
    models::MatchingWindow(view).forcedClose();
    fakes.models.setICPMode(view, 0);
    platform::LogCapture log;
    add.mx_setMode(MXSRModeICP);
    EXPECT_TRUE(log.contains("Maxillon : Set same MXSRMode"));
    EXPECT_FALSE(models::MatchingWindow(view).isVisible());
    // A new pair re-enters matching: the window shows again.
    fakes.models.fill(1);
    fakes.models.setICPMode(view, 1);
    add.mx_setMode(MXSRModeICP);
    EXPECT_TRUE(models::MatchingWindow(view).isVisible());

    // From a tooth-supported guide of two nodes to the bone-supported one: asked (its deletion is an undo
    // step); "No" keeps mode 1.
    add.mx_setMode(MXSRModeToothSupportedDrillGuide);
    ASSERT_EQ(add.mx_getMode(), MXSRModeToothSupportedDrillGuide);
    drillGuide()->point3DPositionArray = {QVariant::fromValue(platform::Point3D{0, 0, 0}), QVariant::fromValue(platform::Point3D{1, 0, 0})};
    const auto answerDeletion = [](const char* button) {
        mxtest::expectAlert()
            .message(QStringLiteral("Drill Guide Found"))
            .informative(QStringLiteral("This action will delete the Drill Guide. Undo brings it back. Continue?"))
            .buttons({QStringLiteral("No"), QStringLiteral("Yes")})
            .press(QString::fromLatin1(button));
    };
    answerDeletion("No");
    add.mx_setMode(MXSRModeBoneSupportedDrillGuide);
    EXPECT_EQ(add.mx_getMode(), MXSRModeToothSupportedDrillGuide);
    EXPECT_EQ(drillGuide()->type(), MXDrillGuideTypeToothSupported);
    answerDeletion("Yes");
    add.mx_setMode(MXSRModeBoneSupportedDrillGuide);
    EXPECT_EQ(add.mx_getMode(), MXSRModeBoneSupportedDrillGuide);
    // A guide of two nodes keeps its type when the design closes, and its design opens again
    // without a question.
    drillGuide()->point3DPositionArray = {QVariant::fromValue(platform::Point3D{0, 0, 0}), QVariant::fromValue(platform::Point3D{1, 0, 0})};
    add.mx_setMode(MXSRModeNone);
    EXPECT_EQ(drillGuide()->type(), MXDrillGuideTypeBoneSupported);
    add.mx_setMode(MXSRModeBoneSupportedDrillGuide);
    EXPECT_EQ(add.mx_getMode(), MXSRModeBoneSupportedDrillGuide);
    // A guide of one node is reset to type 0 without a question.
    drillGuide()->point3DPositionArray = {QVariant::fromValue(platform::Point3D{0, 0, 0})};
    add.mx_setMode(MXSRModeNone);
    EXPECT_EQ(drillGuide()->type(), MXDrillGuideTypeUndefined);
}

// Entering one guide type after the other drops the undercut-free model made for the other one;
// entering the same type again keeps it. The bone-supported guide hides the teeth surface.
TEST_F(Workspace, EnteringTheOtherGuideTypeDropsTheUndercutFreeModel) {
    SRViewMXAdd add(view);
    add.mx_configure();
    fakes.models.fill(0);
    add.state().actors.get()->implantActorDic.insert(QStringLiteral("0.500000"), vtkSmartPointer<vtkActor>::New());
    MXActorDictionary& named = state().actors->actorDictionary;
    const QString undercutModel = QString::fromLatin1(MXSRUndercutsActor);
    const long tooth = MXSRModeToothSupportedDrillGuide, bone = MXSRModeBoneSupportedDrillGuide;
    const struct {
        long first, second;
        bool dropped;
    } cases[] = {{tooth, bone, true}, {bone, tooth, true}, {tooth, tooth, false}, {bone, bone, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        add.mx_setMode(c.first);
        ASSERT_EQ(add.mx_getMode(), c.first);
        add.mx_setMode(MXSRModeNone);
        named.insert(undercutModel, vtkSmartPointer<vtkActor>::New());
        view3d::SurfaceOpacity(view).setISO1SurfaceOpacity(0.5);
        add.mx_setMode(c.second);
        ASSERT_EQ(add.mx_getMode(), c.second);
        EXPECT_EQ(named.value(undercutModel) == nullptr, c.dropped);
        if (c.second == bone) { EXPECT_DOUBLE_EQ(view3d::SurfaceOpacity(view).getIso1SurfaceOpacity(), 0.0); }
        add.mx_setMode(MXSRModeNone);
        named.remove(undercutModel);
    }
}

// Without the plan's records (no plug-in loaded) the guide draws no sleeve outline.
TEST_F(Workspace, NoSleeveOutlineWithoutThePlansRecords) {
    SRViewMXAdd(view).mx_configure();
    ASSERT_FALSE(MXPluginHub::isPluginON());
    guide::Actors(view).renderSleeveOutline(QStringLiteral("0.500000"));
    EXPECT_TRUE(state().actors->part<guide::ActorSet>().sleeveOutlineActors.isEmpty());
}

// Deleting the guide's actors drops the guide's surface volume only for a bone-supported guide
// (the tooth-supported one keeps the volume of its model), and the guide's build figures start
// afresh either way.
TEST_F(Workspace, DeletingTheGuidesActorsDropsTheSurfaceVolumeOfABoneSupportedGuideOnly) {
    SRViewMXAdd add(view);
    add.mx_configure();
    for (const long type : {long(MXDrillGuideTypeBoneSupported), long(MXDrillGuideTypeToothSupported), long(MXDrillGuideTypeUndefined)}) {
        SCOPED_TRACE(type);
        drillGuide() = std::make_shared<MXDrillGuide>();
        drillGuide()->setType(type);
        drillGuide()->memoryUsage = 12.0;
        drillGuide()->buildDuration = 3.0;
        holdSurfaceVolume();
        makeVolumeReady();
        fakes.log.calls.clear();
        fakes.guides.deleteDrillGuideActors(view);
        EXPECT_EQ(surfaceVolume->readyType(), type == MXDrillGuideTypeBoneSupported ? 0 : 1);
        EXPECT_EQ(drillGuide()->memoryUsage, 0.0);
        EXPECT_EQ(drillGuide()->buildDuration, 0.0);
        EXPECT_FALSE(drillGuide()->isDeletingDrillActors);
    }
}

// Entering the tooth-supported design asks the guide for a preview only while it shows its preview
// (not a built guide).
TEST_F(Workspace, ToothSupportedDesignAsksAPreviewOnlyInPreviewMode) {
    SRViewMXAdd add(view);
    add.mx_configure();
    fakes.models.fill(0);
    for (const qint64 renderMode : {1, 0}) {
        SCOPED_TRACE(renderMode);
        add.mx_setMode(MXSRModeNone);
        drillGuide() = std::make_shared<MXDrillGuide>();
        drillGuide()->renderMode = renderMode;
        // The guide's preview (the guide works on the view itself) is asked for.
        platform::Announcements::deliverPending();
        guidefx::PreviewRequests requests;
        add.mx_setMode(MXSRModeToothSupportedDrillGuide);
        ASSERT_EQ(add.mx_getMode(), MXSRModeToothSupportedDrillGuide);
        EXPECT_EQ(requests.count(), renderMode == 1 ? 1 : 0);
    }
}

// The switch steps run by their numbers and a stopping step keeps the mode; entries are found by
// mode number; a scope puts back what a test changed.
TEST_F(Workspace, ModeSwitchStepsAndEntriesAreRegisteredAndScoped) {
    SRViewMXAdd add(view);
    add.mx_configure();
    fakes.models.fill(0);
    // The models' boolean window shown and no autosave asked yet (the models work on the view
    // itself): leaving the models' modes closes the window and asks an autosave (the first request
    // starts its clock).
    models::Booleans(view).loadMXBoolean();
    ASSERT_TRUE(models::Booleans(view).booleanWindowController()->window()->isVisible());
    ASSERT_FALSE(fakes.models.stateOf(view).lastAutoSaveTime);
    const auto steps = view3d::Modes::switchSteps();
    {
        view3d::Modes::Scope scope;
        view3d::Modes::addSwitchStep(4, {}, {});
        view3d::Modes::addSwitchStep(4, QStringLiteral("probe"), [this](SRView*, long from, long to) {
            if (!models::Booleans(view).booleanWindowController()->window()->isVisible()) fakes.log.add("boolean window closed");
            if (fakes.models.stateOf(view).lastAutoSaveTime) fakes.log.add("autosave asked");
            fakes.log.calls << QStringLiteral("step 4 %1 -> %2").arg(from).arg(to);
            return view3d::StepAnswer::Continue;
        });
        view3d::Modes::setEntry(MXSRModeICP, [this](SRView*) { fakes.log.add("matching entry"); });
        fakes.log.calls.clear();
        add.mx_setMode(MXSRModeICP);
        EXPECT_EQ(callsAmong({"boolean window closed", "autosave asked", "step 4 0 -> 3", "matching entry"}),
                  (QStringList{"boolean window closed", "autosave asked", "step 4 0 -> 3", "matching entry"}));
        EXPECT_FALSE(models::MatchingWindow(view).isVisible());
        EXPECT_EQ(add.mx_getMode(), MXSRModeICP);
        // A step that stops the switch keeps the mode and runs no entry: the matching target stays.
        fakes.models.target() = vtkSmartPointer<vtkPolyData>::New();
        view3d::Modes::addSwitchStep(7, {}, {});
        view3d::Modes::addSwitchStep(7, QStringLiteral("stop"), [](SRView*, long, long) { return view3d::StepAnswer::Stop; });
        fakes.log.calls.clear();
        add.mx_setMode(MXSRModeNone);
        EXPECT_EQ(add.mx_getMode(), MXSRModeICP);
        EXPECT_TRUE(fakes.models.target());
    }
    EXPECT_EQ(view3d::Modes::switchSteps(), steps);
    fakes.log.calls.clear();
    add.mx_setMode(MXSRModeNone);
    EXPECT_EQ(add.mx_getMode(), MXSRModeNone);
    EXPECT_FALSE(fakes.models.target());  // mode 0 drops the matching target
    EXPECT_EQ(fakes.log.count("step 4 3 -> 0"), 0);
}

// ---- Keys and the actor mode ----------------------------------------------------------------------

TEST_F(Workspace, UndoKeysAcceptEitherCommandAndShiftAndIgnoreCapsLock) {
    const struct {
        const char* characters;
        quint64 flags;
        int shortcut;
    } cases[] = {
        {"z", flag::Command | flag::DeviceBase | flag::LeftCommand, 1},
        {"z", flag::Command | flag::DeviceBase | flag::RightCommand, 1},
        {"z", flag::Command | flag::CapsLock | flag::DeviceBase | flag::LeftCommand, 1},
        {"Z", flag::Command | flag::Shift | flag::DeviceBase | flag::LeftCommand | flag::LeftShift, 2},
        {"Z", flag::Command | flag::Shift | flag::DeviceBase | flag::RightCommand | flag::RightShift, 2},
        {"Z", flag::Command | flag::Shift | flag::CapsLock | flag::DeviceBase | flag::LeftCommand | flag::RightShift, 2},
        {"z", flag::DeviceBase, 0},
        {"z", flag::Command | flag::Option | flag::DeviceBase, 0},
        {"z", flag::Command | flag::Control | flag::DeviceBase, 0},
        {"y", flag::Command | flag::DeviceBase, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(undoShortcutForEvent(key(QString::fromLatin1(c.characters), c.flags)), c.shortcut)
            << c.characters << " " << std::hex << c.flags;
}

TEST_F(Workspace, AKeyHoldsTheActorModeWhereToolAndModeAllowIt) {
    SRViewMXAdd add(view);
    add.mx_configure();
    // A selected tooth, pale as the selection is outside the actor mode.
    auto tooth = vtkSmartPointer<vtkActor>::New();
    teeth::actorsOf(view)->toothActors.append(tooth);
    teeth::actorsOf(view)->toothActorNumbers.append(QStringLiteral("11"));
    teethState().selectedTooth = tooth;
    tooth->GetProperty()->SetColor(kToothPaleColor[0] / 255.0, kToothPaleColor[1] / 255.0, kToothPaleColor[2] / 255.0);
    // Models in slots 0 to 3 (the models work on the view itself): the slots whose colour is the
    // slot's selection colour, or its model colour.
    for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot) {
        fakes.models.fill(slot);
        fakes.models.slotActors()[size_t(slot)]->GetProperty()->SetColor(0.5, 0.5, 0.5);
    }
    const auto slotsColoured = [this](void (*colour)(double*, int)) {
        QStringList coloured;
        for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot) {
            double expected[3], actual[3];
            colour(expected, slot);
            fakes.models.slotActors()[size_t(slot)]->GetProperty()->GetColor(actual);
            if (actual[0] == expected[0] && actual[1] == expected[1] && actual[2] == expected[2]) coloured << QString::number(slot);
        }
        return coloured;
    };
    ASSERT_TRUE(slotsColoured(MXModelSlots::selectionColor).isEmpty());
    vtkInteractorObserver* hostStyle = view->getInteractor()->GetInteractorStyle();
    view->setCurrentTool(SRTool3DRotate);
    view3d::Input(view).keyDown(key(QStringLiteral("a")));
    EXPECT_TRUE(view3d::Input(view).isInteractorStyleTrackballActor());
    EXPECT_TRUE(state().isTrackballInteractorStyleActor);
    EXPECT_STREQ(view->getInteractor()->GetInteractorStyle()->GetClassName(), "TrackballActorStyle");
    // The working model, the wax-up and the antagonist take their selection colours, the bite not.
    EXPECT_EQ(slotsColoured(MXModelSlots::selectionColor), (QStringList{"0", "1", "2"}));
    // The teeth follow the models: the selected tooth takes its selection colour.
    EXPECT_EQ(handlersAmong(view3d::ActorEvent::ModeEntered, {"models", "teeth"}), (QStringList{"models", "teeth"}));
    EXPECT_NEAR(tooth->GetProperty()->GetColor()[2], kToothSelectedColor[2] / 255.0, 1e-9);
    // Repeats and other keys change nothing while the style is active.
    vtkInteractorObserver* actorStyle = view->getInteractor()->GetInteractorStyle();
    view3d::Input(view).keyDown(key(QStringLiteral("a")));
    view3d::Input(view).keyAKeyDown();
    EXPECT_EQ(view->getInteractor()->GetInteractorStyle(), actorStyle);
    // A held A repeats as releases and presses: the mode holds until the key is let go.
    fakes.log.calls.clear();
    view3d::Input(view).keyUp(
        Event::keyEvent(EventType::KeyUp, flag::DeviceBase, QStringLiteral("a"), QStringLiteral("a"), platform::KeyCode::A, true));
    EXPECT_TRUE(state().isTrackballInteractorStyleActor);
    EXPECT_EQ(view->getInteractor()->GetInteractorStyle(), actorStyle);
    EXPECT_EQ(fakes.log.count("savePluginObjects"), 0);
    view3d::Input(view).keyUp(Event::keyEvent(EventType::KeyUp, flag::DeviceBase, QStringLiteral("a"), QStringLiteral("a"), platform::KeyCode::A));
    EXPECT_FALSE(state().isTrackballInteractorStyleActor);
    // The view's own camera style (its tools) comes back; the plan is autosaved.
    EXPECT_EQ(view->getInteractor()->GetInteractorStyle(), hostStyle);
    EXPECT_EQ(fakes.log.count("savePluginObjects"), 1);
    // The three models get their model colours back (on the main queue).
    mxtest::clock().drain();
    EXPECT_EQ(slotsColoured(MXModelSlots::rgbColor), (QStringList{"0", "1", "2"}));
    EXPECT_TRUE(slotsColoured(MXModelSlots::selectionColor).isEmpty());
    EXPECT_NEAR(tooth->GetProperty()->GetColor()[2], kToothPaleColor[2] / 255.0, 1e-9);

    // Tools other than 1, 3 and 7: nothing in any mode.
    view->setCurrentTool(SRToolZoom);
    view3d::Input(view).keyDown(key(QStringLiteral("A")));
    EXPECT_FALSE(state().isTrackballInteractorStyleActor);

    // Mode 1: "Actor Mode Disabled", once until the next mouse-up.
    view->setCurrentTool(SRToolMove);
    state().mode = MXSRModeToothSupportedDrillGuide;
    mxtest::expectAlert()
        .message(QStringLiteral("Actor Mode Disabled"))
        .informative(QStringLiteral("Object Moving is disabled in Drill Guide Design Mode. Please close the Drill Guide Panel to prevent "
                                    "this warning."));
    view3d::Input(view).keyDown(key(QStringLiteral("a")));
    view3d::Input(view).keyDown(key(QStringLiteral("a")));
    mxtest::responder().verify();
    view3d::Input(view).mouseUp(std::nullopt);
    mxtest::expectAlert().message(QStringLiteral("Actor Mode Disabled"));
    view3d::Input(view).keyDown(key(QStringLiteral("a")));
    mxtest::responder().verify();
    EXPECT_FALSE(state().isTrackballInteractorStyleActor);

    // Mode 3: the actor mode without landmarks, the matching message with one.
    state().mode = MXSRModeICP;
    fakes.models.landmarks() = {{1.0, 2.0, 3.0}};
    mxtest::expectAlert().message(QStringLiteral("Actor Mode Disabled")).informative(QStringLiteral("Object Moving is disabled in Model Matching Mode."));
    view3d::Input(view).keyDown(key(QStringLiteral("a")));
    mxtest::responder().verify();
    fakes.models.landmarks().clear();
    view3d::Input(view).keyDown(key(QStringLiteral("a")));
    EXPECT_TRUE(state().isTrackballInteractorStyleActor);
    view3d::Input(view).keyAKeyUp();
    EXPECT_EQ(fakes.log.count("restartMatchingPlacement"), 1);  // mode 3 resets the matching sliders
}

// The A key takes the actor mode with the host's move (1), rotate (3) and 3D-rotate (7) tools only.
TEST_F(Workspace, ActorModeOnlyFromHostTools1And3And7) {
    SRViewMXAdd add(view);
    add.mx_configure();
    const struct {
        short tool;
        bool actorMode;
    } cases[] = {{SRToolMove, true}, {SRToolZoom, false}, {SRToolRotate, true}, {4, false}, {SRTool3DRotate, true}, {16, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        view->setCurrentTool(c.tool);
        view3d::Input(view).keyDown(key(QStringLiteral("a")));
        EXPECT_EQ(state().isTrackballInteractorStyleActor, c.actorMode);
        EXPECT_EQ(view3d::Input(view).isInteractorStyleTrackballActor(), c.actorMode);
        if (c.actorMode) view3d::Input(view).keyAKeyUp();
    }
}

TEST_F(Workspace, BackspaceRemovesThePointsOfTheCurrentTool) {
    SRViewMXAdd add(view);
    add.mx_configure();
    const struct {
        long tool;
        const char* call;  // what goes (the measurement tools work on the view itself); null: nothing
        bool teethPath;    // the teeth path goes (the teeth work on the view itself)
    } cases[] = {{MXSRToolRuler, "last measure", false},        {MXSRToolOrthodonticRuler, "last measure", false},
                 {MXSRToolGlassBall, nullptr, false},     {MXSRToolSmileLine, "smile line", false},
                 {MXSRToolOcclusalPoint, "occlusal points", false}, {MXSRToolTeethPath, nullptr, true},
                 {MXSRToolDrillGuide, nullptr, false},                 {MXSRToolTooth, nullptr, false}};
    const QVariantList twoPoints{QVariant::fromValue(platform::Point3D{1, 2, 3}), QVariant::fromValue(platform::Point3D{2, 2, 3})};
    for (const auto& c : cases) {
        state().mxCurrentTool = c.tool;
        // A paired measure of two points on the current ruler, two smile-line points, two occlusal points.
        analysis::RulerEditing(view).deleteAllMeasures();
        for (const double p : {1.0, 2.0}) {
            const double point[3] = {p, 0, 0};
            analysis::RulerEditing(view).addMeasure3DPoint(point);
        }
        ASSERT_EQ(analysis::RulerSet(view).current()->pointCount(), 2);
        SRViewMXSmileLine(view).restoreSmileline3DPositionArrayWithArray(twoPoints);
        SRViewMXArticulator(view).occlusalPointTool()->point3DPositionArray() = twoPoints;
        teethPath().point3DPositionArray().clear();
        addTeethPathPoint();
        SRViewMXGlassBall(view).restoreGlassBall3DPositionArrayWithArray({});
        addMarker();
        // The markers go after a "Yes" (the guide works on the view itself).
        if (c.tool == MXSRToolGlassBall) mxtest::expectAlert().message(QStringLiteral("Delete All Markers")).press(QStringLiteral("Yes"));
        fakes.log.calls.clear();
        view3d::Input(view).keyDown(Event::keyEvent(EventType::KeyDown, flag::DeviceBase, QString(QChar(0x7F)), QString(QChar(0x7F)),
                                       platform::KeyCode::Delete));
        const QStringList expected = c.call ? QStringList{QString::fromLatin1(c.call)} : QStringList{};
        QStringList gone;
        if (analysis::RulerSet(view).current()->pointCount() == 0) gone << QStringLiteral("last measure");
        if (smileLinePoints().isEmpty()) gone << QStringLiteral("smile line");
        if (occlusalPoints().isEmpty()) gone << QStringLiteral("occlusal points");
        EXPECT_EQ(gone, expected) << "tool " << c.tool;
        EXPECT_EQ(SRViewMXGlassBall(view).glassBallPoint3DPositionArray().isEmpty(), c.tool == MXSRToolGlassBall) << "tool " << c.tool;
        EXPECT_EQ(teethPath().point3DPositionArray().isEmpty(), c.teethPath) << "tool " << c.tool;
    }
    // The host's 3D point tool: asked first; "No" keeps the points, "Yes" removes them with the
    // matching landmarks (kept by the models on the view).
    view->add3DPoint(0, 0, 3);
    fakes.models.landmarks() = {{1.0, 2.0, 3.0}};
    state().mxCurrentTool = SRTool3DPoint;
    mxtest::expectAlert().message(QStringLiteral("Delete All 3D Points")).informative(QStringLiteral("This will delete all 3D Points. Continue?")).press(QStringLiteral("No"));
    view3d::Input(view).keyDown(Event::keyEvent(EventType::KeyDown, flag::DeviceBase, QStringLiteral("\b"), QStringLiteral("\b"), platform::KeyCode::Delete));
    EXPECT_EQ(view->point3DActorArray().size(), 1);
    EXPECT_EQ(fakes.models.landmarks().size(), 1);
    mxtest::expectAlert().message(QStringLiteral("Delete All 3D Points")).press(QStringLiteral("Yes"));
    view3d::Input(view).keyDown(Event::keyEvent(EventType::KeyDown, flag::DeviceBase, QStringLiteral("\b"), QStringLiteral("\b"), platform::KeyCode::Delete));
    EXPECT_TRUE(view->point3DActorArray().isEmpty());
    EXPECT_TRUE(fakes.models.landmarks().isEmpty());
}

// Press, drag and release of a model in the actor mode: the followers hide during the drag and
// follow the working model at the release; the guide model's surface volume goes.
TEST_F(Workspace, DraggingTheWorkingModelMovesItsLockedFollowers) {
    SRViewMXAdd add(view);
    add.mx_configure();
    fakes.models.fill(0);
    fakes.models.fill(1);
    fakes.models.fill(2);
    fakes.models.lock(MXImportedActorWaxUp, true);
    // A bite with its mesh, placed 2 mm along x: the models' consolidation at a release (they work
    // on the view itself) puts every model's placement into its mesh.
    putMeshedModel(MXImportedActorBite, 2.0);
    add.setOpacity(0.8, 1);
    add.setOpacity(0.6, 2);
    vtkActor* study = fakes.models.slotActors()[0];
    view3d::ActorHandlers::mouseDown(view, study);
    EXPECT_TRUE(state().feature<MXModelsViewState>().studyModelIsDragging);
    EXPECT_EQ(add.getOpacityForImportedActorAtIndex(1), 0.0);  // the locked wax-up hides
    EXPECT_EQ(add.getOpacityForImportedActorAtIndex(2), 0.6);  // the unlocked antagonist stays
    EXPECT_EQ(fakes.log.count("allowsChangeForImportedActorAtIndex"), 1);
    // A second press before the release keeps the opacities of before the first one.
    view3d::ActorHandlers::mouseDown(view, study);
    EXPECT_EQ(add.getOpacityForImportedActorAtIndex(1), 0.0);
    study->SetPosition(3, 4, 5);
    teeth::Extraction(view).dropWorkingModelCopy();
    holdSurfaceVolume();
    makeVolumeReady();
    fakes.log.calls.clear();
    view3d::ActorHandlers::released(view, study);
    double p[3];
    fakes.models.slotActors()[1]->GetPosition(p);
    EXPECT_DOUBLE_EQ(p[0], 3);
    EXPECT_DOUBLE_EQ(p[2], 5);
    fakes.models.slotActors()[2]->GetPosition(p);
    EXPECT_DOUBLE_EQ(p[0], 0);
    EXPECT_FALSE(state().feature<MXModelsViewState>().studyModelIsDragging);
    EXPECT_EQ(add.getOpacityForImportedActorAtIndex(1), 0.8);
    EXPECT_TRUE(placementInMesh(MXImportedActorBite, 2.0));
    // The guide's surface volume (the guide works on the view itself) goes, after the models' step.
    EXPECT_EQ(surfaceVolume->readyType(), 0);
    // The extraction previews follow the moved working model, after the models and the guide.
    EXPECT_EQ(handlersAmong(view3d::ActorEvent::Released, {"tooth", "model moved", "guide model", "extraction previews"}),
              (QStringList{"tooth", "model moved", "guide model", "extraction previews"}));
    EXPECT_NE(teeth::Extraction(view).workingModelCopy(), nullptr);
    // The bite is no guide model: its release keeps the surface volume; the locked wax-up follows
    // only the working model's own release.
    fakes.models.fill(3);
    study->SetPosition(6, 7, 8);
    makeVolumeReady();
    fakes.log.calls.clear();
    view3d::ActorHandlers::released(view, fakes.models.slotActors()[3]);
    EXPECT_EQ(surfaceVolume->readyType(), 1);
    fakes.models.slotActors()[1]->GetPosition(p);
    EXPECT_DOUBLE_EQ(p[0], 3);
    // A tooth (no model): the teeth store its placement and the models' steps are not run (the
    // models keep their placements).
    putMeshedModel(MXImportedActorBite, 2.0);
    auto tooth = vtkSmartPointer<vtkActor>::New();
    fakes.log.calls.clear();
    view3d::ActorHandlers::released(view, tooth);
    EXPECT_FALSE(placementInMesh(MXImportedActorBite, 2.0));
    EXPECT_EQ(fakes.models.slotActors()[MXImportedActorBite]->GetPosition()[0], 2.0);
}

// A press asks about the guide's model only for that model (the working model here) or the wax-up
// locked to it; a press on another model, or on the unlocked wax-up, does not. A press on a locked
// model shows the models' lock message (they work on the view itself).
TEST_F(Workspace, PressAsksAboutTheGuidesModelOnlyForThatModel) {
    SRViewMXAdd add(view);
    add.mx_configure();
    for (int slot : {0, 1, 3}) fakes.models.fill(slot);
    const struct {
        int slot;
        bool waxUpLocked;
        int asked;
        bool lockMessage;
    } cases[] = {{0, false, 1, false}, {3, false, 0, false}, {1, false, 0, false}, {1, true, 1, true}, {3, true, 0, false}};
    for (const auto& c : cases) {
        fakes.models.lock(MXImportedActorWaxUp, c.waxUpLocked);
        models::Alerts::clearLockedModelAtIndex(c.slot);
        if (c.lockMessage)
            mxtest::expectAlert()
                .message(QStringLiteral("Model Locked"))
                .informative(QStringLiteral("This Model is locked. Unlock it in the model menu to move it."))
                .press(QStringLiteral("OK"));
        fakes.log.calls.clear();
        view3d::ActorHandlers::mouseDown(view, fakes.models.slotActors()[size_t(c.slot)]);
        EXPECT_EQ(fakes.log.count("allowsChangeForImportedActorAtIndex"), c.asked) << "slot " << c.slot << " locked " << c.waxUpLocked;
        mxtest::responder().verify();
        view3d::ActorHandlers::released(view, nullptr);
    }
}

// ---- Tools ------------------------------------------------------------------------------------------

TEST_F(Workspace, ToolTransitions) {
    SRControllerMXAdd add(controller.get());
    const struct {
        long from;
        long to;
        QStringList shown;  // what the measurement tools newly show (they work on the view itself)
        short hostTool;
    } cases[] = {
        {0, MXSRToolRuler, {"ruler window"}, SRTool3DPoint},
        {SRToolMove, MXSRToolGlassBall, {}, SRTool3DPoint},
        {MXSRToolGlassBall, SRToolZoom, {}, SRToolZoom},
        {SRToolZoom, MXSRToolSmileLine, {"smile line entry"}, SRTool3DPoint},
        {SRToolZoom, MXSRToolOrthodonticRuler, {"orthodontic window"}, SRTool3DPoint},
        {MXSRToolTeethPath, SRToolRotate, {}, SRToolRotate},
        {MXSRToolTooth, SRToolMove, {}, SRToolMove},
        {SRToolMove, MXSRToolOcclusalPoint, {}, SRTool3DPoint},
    };
    // The markers tool (the guide works on the view itself) starts on a guide of two nodes with the
    // diameter chosen, and ends when another tool is chosen.
    drillGuide() = std::make_shared<MXDrillGuide>();
    drillGuide()->point3DPositionArray = {QVariant::fromValue(platform::Point3D{0, 0, 0}), QVariant::fromValue(platform::Point3D{1, 0, 0})};
    for (const auto& c : cases) {
        if (c.to == MXSRToolGlassBall)
            mxtest::expectAlert().message(QStringLiteral("Radiographic Marker")).press(QStringLiteral("5mm Glass Balls"));
        state().previousTool = c.from;
        // The teeth's tools give back the tool they took over from (below): here the one chosen.
        teethState().previousToolMode = c.hostTool;
        view->setCurrentTool(SRTool3DRotate);
        fakes.log.calls.clear();
        const QStringList shownBefore = measurementToolsShown();
        add.mx_setMxCurrentTool(c.to);
        QStringList newlyShown = measurementToolsShown();
        for (const QString& before : shownBefore) newlyShown.removeAll(before);
        EXPECT_EQ(newlyShown, c.shown) << c.from << " -> " << c.to;
        EXPECT_EQ(view->currentTool(), c.hostTool) << c.from << " -> " << c.to;
        EXPECT_EQ(state().mxCurrentTool, c.to);
        EXPECT_EQ(state().previousTool, c.to);
        EXPECT_EQ(SRViewMXGlassBall(view).isActive(), c.to == MXSRToolGlassBall) << c.from << " -> " << c.to;
    }
    // The same tool again: nothing at all.
    view->setCurrentTool(SRToolZoom);
    fakes.log.calls.clear();
    add.mx_setMxCurrentTool(MXSRToolOcclusalPoint);
    EXPECT_EQ(view->currentTool(), SRToolZoom);
    EXPECT_TRUE(fakes.log.calls.isEmpty());
    // Leaving a teeth's tool (the teeth work on the view itself) gives back the tool they took over
    // from (the occlusal points' host tool here); the teeth path's end makes the teeth opaque again.
    for (const long teethTool : {long(MXSRToolTeethPath), long(MXSRToolTooth)}) {
        SCOPED_TRACE(teethTool);
        state().previousTool = teethTool;
        teethState().previousToolMode = MXSRToolOcclusalPoint;
        view3d::Opacity::set(view, teeth::jawOpacityGroup(true), 0.4);
        view->setCurrentTool(SRTool3DRotate);
        add.mx_setMxCurrentTool(SRToolZoom);
        EXPECT_EQ(view->currentTool(), SRTool3DPoint);
        EXPECT_EQ(state().mxCurrentTool, SRToolZoom);
        EXPECT_EQ(view3d::Opacity::get(view, teeth::jawOpacityGroup(true)), teethTool == MXSRToolTeethPath ? 1.0 : 0.4);
    }
}

// Each plug-in tool is registered by its feature when the library loads (the host's tools are not);
// a scope puts back the table a test changed, and a tool left with no handler is gone.
TEST_F(Workspace, PluginToolsRegisterThemselves) {
    for (long tool = MXSRToolRuler; tool <= MXSRToolOrthodonticRuler; ++tool) EXPECT_NE(view3d::Tools::find(tool), nullptr) << tool;
    EXPECT_EQ(view3d::Tools::find(SRTool3DPoint), nullptr);
    EXPECT_EQ(view3d::Tools::find(MXSRToolOrthodonticRuler + 1), nullptr);
    {
        view3d::Tools::Scope scope;
        view3d::Tools::set(MXSRToolRuler, {});
        EXPECT_EQ(view3d::Tools::find(MXSRToolRuler), nullptr);
        view3d::Tools::setPick(SRTool3DPoint, [](SRView*, long, const double*) {});
        EXPECT_NE(view3d::Tools::find(SRTool3DPoint), nullptr);
    }
    ASSERT_NE(view3d::Tools::find(MXSRToolRuler), nullptr);
    EXPECT_TRUE(view3d::Tools::find(MXSRToolRuler)->selected);
    EXPECT_EQ(view3d::Tools::find(SRTool3DPoint), nullptr);
}

// ---- What the features hand the view ---------------------------------------------------------------------

// The models name the slot each matching pair moves; the teeth own the mini toolbar's tooth window
// button.
TEST_F(Workspace, FeaturesNameTheSlotMatchingMovesAndTheirMiniToolButtons) {
    const struct {
        long pair;
        bool workingModel;  // slot 0 filled (slots 1 to 3 always are)
        int slot;           // the slot the pair moves, -1 for none
    } cases[] = {{0, true, 0}, {0, false, 1}, {1, true, 1}, {2, true, 3}, {3, true, 2}, {4, true, -1}};
    for (const auto& c : cases) {
        fakes.models.slotActors()[0] = nullptr;
        for (int slot = c.workingModel ? 0 : 1; slot <= 3; ++slot) fakes.models.fill(slot);
        fakes.models.icp() = c.pair;
        EXPECT_EQ(view3d::ModelSlots::movedByMatching(view), c.slot) << c.pair << " " << c.workingModel;
        EXPECT_EQ(view3d::Queries(view).importedActorForICP(), c.slot >= 0 ? fakes.models.slotActors()[size_t(c.slot)].Get() : nullptr) << c.pair;
    }

    ButtonMatrix matrix;
    for (int tag : {3, 4}) matrix.addCell(tag, QString::number(tag));
    ASSERT_TRUE(matrix.selectCellWithTag(3));
    SRControllerMXAdd(controller.get()).mx_miniTool(&matrix);
    ASSERT_TRUE(teethState().toothWindow);  // the teeth open their window on the view itself
    EXPECT_TRUE(teethState().toothWindow->isVisible());
    SRViewMXTooth(view).closeAndRelease3DTooth();
    ASSERT_TRUE(matrix.selectCellWithTag(4));  // a tag nobody registered does nothing
    SRControllerMXAdd(controller.get()).mx_miniTool(&matrix);
    EXPECT_FALSE(teethState().toothWindow);
}

// ---- Questions and messages ------------------------------------------------------------------------------

TEST_F(Workspace, QuestionsAnswerYesOnlyForTheirYesButton) {
    SRViewMXAdd add(view);
    add.mx_configure();
    using Question = std::function<bool()>;
    const struct {
        Question question;
        const char* title;
        const char* message;
        QStringList buttons;
        int yes;  // the button that answers true
    } cases[] = {
        {models::Alerts::waxUpDeletion, "Delete 3D Model", "This will delete the current Wax-up. Continue?", {"Yes", "No"}, 1000},
        {models::Alerts::modelDeletion, "Delete 3D Model", "This will delete the selected 3D Model. You can't undo this action. Continue?", {"Yes", "No"}, 1000},
        {guide::Alerts::noUndercutsLongOperation, "HQ Undercuts Computation", "This operation might take several minutes. Continue?", {"Yes", "No"}, 1000},
        {[this] { return view3d::SharedAlerts::ask(QStringLiteral("drillGuideDeletion"), view); }, "Drill Guide Found", "This action will delete the Drill Guide. This can't be undone. Continue?", {"No", "Yes"}, 1001},
        {[this] { return view3d::SharedAlerts::ask(QStringLiteral("drillGuideDeletionUndoable"), view); }, "Drill Guide Found", "This action will delete the Drill Guide. Undo brings it back. Continue?", {"No", "Yes"}, 1001},
        {guide::Alerts::builtDrillGuideDeletion, "Built Drill Guide found", "This will turn the current Drill Guide into Preview Mode. Continue?", {"No", "Yes"}, 1001},
        {models::Alerts::noClippedIsoSurface, "Maxillon", "You can extract the Maxilla or the Mandible in this Studies by clipping the 3D Surface. Do you want to clip the 3D Surface now?", {"Yes", "No"}, 1000},
        {models::Alerts::restoreClippedIsoSurface, "Clipped 3D Surface found", "Do you want to restore the previous Clipped 3D Surface?", {"Yes", "No"}, 1000},
        {models::Alerts::selectIsMaxillary, "Working Model Orientation Undefined", "Please select the Working Model orientation. You can change this setting in Working Model > Mode Orientation.", {"Maxillary", "Mandibular"}, 1000},
        {models::Alerts::selectIsMaxillaryForImport, "Model Orientation", "Please select the Working Model orientation. You can change this setting in Working Model > Mode Orientation.", {"Maxillary", "Mandibular"}, 1000},
        {[&add] { return view3d::Alerts::alertDeleteAll3DPoints(); }, "Delete All 3D Points", "This will delete all 3D Points. Continue?", {"Yes", "No"}, 1000},
        {guide::Alerts::drillGuideWithoutNode, "No Drill Guide 3D Point",
         "There is no 3D Points to build a Tooth / Mucosa Supported Drill Guide. If your Working Model is a Duplicate of a Denture, press "
         "Continue to force the Build of a Mucosa Supported Drill Guide based upon this Duplicate.\n\nIn this Mode, remember to adjust "
         "the Drill Sleeve Parameter 'Distance from Implant' because the Plugin cannot subtract the Patient's Surface from the Guide.",
         {"Cancel", "Continue"}, 1001},
    };
    for (const auto& c : cases) {
        for (int answer : {1000, 1001}) {
            mxtest::expectAlert()
                .message(QString::fromLatin1(c.title))
                .informative(QString::fromLatin1(c.message))
                .buttons(c.buttons)
                .press(answer);
            EXPECT_EQ(c.question(), answer == c.yes) << c.title << " " << answer;
        }
    }
    // Without an undercut-free model, or in the normal quality, no question: true.
    // (The models ask it through the shared alerts.)
    const auto undercutsModelDeletion = [this] { return view3d::SharedAlerts::ask(QStringLiteral("undercutsModelDeletion"), view); };
    EXPECT_TRUE(undercutsModelDeletion());
    add.state().actors.get()->actorDictionary.insert(QString::fromLatin1(MXSRUndercutsActor), vtkSmartPointer<vtkActor>::New());
    EXPECT_TRUE(guide::Alerts::undercutsModelDeletion(view));
    guide::UndercutsView(view).setUndercutsPreviewModeHQ(true);
    mxtest::expectAlert()
        .message(QStringLiteral("Delete 3D Model"))
        .informative(QStringLiteral("This will delete the current No Undercuts Model. Continue?"))
        .buttons({QStringLiteral("No"), QStringLiteral("Yes")})
        .press(QStringLiteral("No"));
    EXPECT_FALSE(undercutsModelDeletion());
}

TEST_F(Workspace, MessagesShowTheirTexts) {
    SRViewMXAdd add(view);
    using Message = std::function<void()>;
    const struct {
        Message message;
        const char* title;
        const char* text;
    } cases[] = {
        {teeth::Alerts::errorNoTooth, "3D Teeth required", "This feature needs at least one 3D Tooth."},
        {teeth::Alerts::errorNoToothInBitmapMode, "Error", "An error occured. Ther is no 3D object to display."},
        {teeth::Alerts::errorNoToothInComputationalGeometryMode, "Error", "There is no object 3D to display. Slightly move some tooth or change their shape can solve this issue."},
        {teeth::Alerts::toothShell, "Invalid 3D Tooth Shape", "Some of the 3D teeth have a 'Wax-up shell' shape. Please convert the tooth shape to 'Crown' or 'Pontic' shape."},
        {[&add] { view3d::Alerts::alertErrorTooBigDataVolume(); }, "Data Volume Error", "An error occured. One of the 3D Object used for this operation is too big."},
        {teeth::Alerts::need3DTooth, "No 3D Tooth", "This operation requires at least one 3D Tooth."},
        {models::Alerts::orientationMaxillaryWithImplants, "Model Orientation", "Considering the orientation of the Implants, the orientation of the Model is automatically set to Maxillary."},
        {models::Alerts::orientationMandibularWithImplants, "Model Orientation", "Considering the orientation of the Implants, the orientation of the Model is automatically set to Mandibular."},
        {[&add] { view3d::Alerts::alertNeedOnePoint(); }, "Unspecified Patient Surface", "This operation requires at least one 3D Point on the Patient Surface."},
        {[&add] { view3d::Alerts::alertActorModeDisabledICP(); }, "Actor Mode Disabled", "Object Moving is disabled in Model Matching Mode."},
        {guide::Alerts::lowResolution, "Too Low Resolution", "Drill Guide Resolution is too low for the current Drill Guide Type. Please set a higher resolution or build a smaller Drill Guide."},
        {guide::Alerts::waxUpIsTargetForDrillGuide, "Working Model Not Found", "The Tooth-supported Drill Guide will be built on the Wax-up Model."},
        {models::Alerts::modelImported, "Model Successfully Imported", "Your model has been imported successfully. Move it with one of the matching tools or by holding down the A key while dragging it with the appropriate 3D tool."},
        {[] { view3d::SharedAlerts::show(QStringLiteral("noImportedObject")); }, "Model Not Found", "This feature requires a Wax-up Model or a Working Model. Please import a STL File of a Model."},
        {guide::Alerts::noImplant, "Implant Not Found", "Drill Guide feature requires at least one implant!"},
        {[&add] { view3d::Alerts::alertNoIso0(); }, "First Surface Not Found", "Please set a First Surface to continue."},
        {[&add] { view3d::Alerts::alertNoIso1(); }, "Second Surface Not Found", "Please set a Second Surface to continue."},
        {[&add] { view3d::Alerts::alertNoIso(); }, "3D Surface Not Found", "Please set a 3D Surface to continue."},
        {models::Alerts::modelVolumeTooBig, "Not Enough Memory", "The Model Size is out of range."},
        {guide::Alerts::drillGuideVolumeTooBig, "Not Enough Memory", "Please design a smaller Drill Guide."},
    };
    for (const auto& c : cases) {
        mxtest::expectAlert().message(QString::fromLatin1(c.title)).informative(QString::fromLatin1(c.text)).buttons({QStringLiteral("OK")});
        c.message();
    }
    const struct {
        int slot;
        const char* title;
        const char* text;
    } slotActors[] = {{0, "Working Model Not Found", "This feature requires a Working Model. Please import a Working Model."},
                 {1, "Wax-up Model Not Found", "This feature requires a Wax-up Model. Please import a Wax-up Model."},
                 {2, "Antagonist Not Found", "This feature requires an Antagonist. Please import an Antangonist."}};
    for (const auto& c : slotActors) {
        mxtest::expectAlert().message(QString::fromLatin1(c.title)).informative(QString::fromLatin1(c.text));
        view3d::SharedAlerts::show(QStringLiteral("noImportedObjectInSlot"), c.slot);  // as the guide shows them
    }
    models::Alerts::noImportedObject(3);  // nothing for slot 3 and above
    models::Alerts::noImportedObject(7);

    // A percent sign is shown as it is.
    mxtest::expectAlert().message(QStringLiteral("100%")).informative(QStringLiteral("50% %@ %d"));
    SRViewMXAdd::alertWithLocalizedTitle(QStringLiteral("100%"), QStringLiteral("50% %@ %d"));
}

TEST_F(Workspace, OneShotMessages) {
    // "Working Model locked": once while the host runs.
    MXModelsProcessState::shared().oneShotAlertStudyModelIsLocked = false;
    mxtest::expectAlert().message(QStringLiteral("Working Model locked")).informative(QStringLiteral("The Working Model is locked. Unlock it to move this Model."));
    models::Alerts::studyModelIsLocked();
    models::Alerts::studyModelIsLocked();
    mxtest::responder().verify();
    // "Model Locked": once per slot until the slot's lock changes.
    MXModelsProcessState::shared().oneShotLockAlertFlag = {};
    mxtest::expectAlert().message(QStringLiteral("Model Locked")).informative(QStringLiteral("This Model is locked. Unlock it in the model menu to move it."));
    mxtest::expectAlert().message(QStringLiteral("Model Locked"));
    models::Alerts::lockedModelAtIndex(1);
    models::Alerts::lockedModelAtIndex(1);
    models::Alerts::lockedModelAtIndex(2);
    mxtest::responder().verify();
    models::Alerts::clearLockedModelAtIndex(1);
    mxtest::expectAlert().message(QStringLiteral("Model Locked"));
    models::Alerts::lockedModelAtIndex(1);
}

// A message asked for from a worker is shown later on the main queue; the worker does not wait.
TEST_F(Workspace, MessagesFromAWorkerComeOnTheMainQueue) {
    std::thread worker([] {
        SRViewMXAdd::alertWithLocalizedTitle(QStringLiteral("No 3D Tooth"), QStringLiteral("This operation requires at least one 3D Tooth."));
    });
    worker.join();
    EXPECT_TRUE(mxtest::responder().shownMessages().isEmpty());
    mxtest::expectAlert().message(QStringLiteral("No 3D Tooth"));
    mxtest::clock().drain();
    EXPECT_EQ(mxtest::responder().shownMessages(), QStringList{QStringLiteral("No 3D Tooth")});
}

TEST_F(Workspace, BuildNoticesAreLogged) {
    platform::LogCapture log;
    view3d::Alerts::postUserNotification(QStringLiteral("Drill Guide Build Succeeded"));
    EXPECT_TRUE(log.contains("Maxillon : Notice : Drill Guide Build Succeeded"));
    EXPECT_TRUE(view3d::Alerts::userNotificationCenterShouldPresentNotification());
}

// ---- Helpers --------------------------------------------------------------------------------------------

TEST_F(Workspace, CameraHelpersKeepTheDistance) {
    vtkCamera* camera = view->aCamera();
    camera->Dolly(0.7);
    camera->Azimuth(40);
    const double distance = camera->GetDistance();
    view3d::Camera(view).coViewCenteredOnTwoObjects();
    double direction[3], up[3], focal[3];
    camera->GetDirectionOfProjection(direction);
    camera->GetViewUp(up);
    camera->GetFocalPoint(focal);
    EXPECT_NEAR(direction[1], 1.0, 1e-9);  // along +y
    EXPECT_NEAR(up[2], 1.0, 1e-9);
    EXPECT_NEAR(camera->GetDistance(), distance, 1e-6 * distance);
    double bounds[6];
    view->aRenderer()->ComputeVisiblePropBounds(bounds);
    EXPECT_NEAR(focal[0], (bounds[0] + bounds[1]) / 2, 1e-6);
    EXPECT_NEAR(focal[2], (bounds[4] + bounds[5]) / 2, 1e-6);
}

// Every host yaw turns the camera, -90 degrees too; only the host's own turns during the window's
// set-up are left out.
TEST_F(Workspace, YawTurnsByEveryAngle) {
    vtkCamera* camera = view->aCamera();
    for (float angle : {-90.0f, -89.9f, 90.0f, -180.0f}) {
        view->coView(nullptr);
        double before[3], after[3];
        camera->GetDirectionOfProjection(before);
        view3d::Camera(view).yaw(angle);
        camera->GetDirectionOfProjection(after);
        const double turned = std::acos(std::clamp(before[0] * after[0] + before[1] * after[1] + before[2] * after[2], -1.0, 1.0)) * 180.0 / M_PI;
        EXPECT_NEAR(turned, std::fabs(angle), 1e-6) << angle;
    }
    view->coView(nullptr);
    double before[3], after[3];
    camera->GetDirectionOfProjection(before);
    {
        view3d::Camera::SuppressHostYaw suppress(view);
        view3d::Camera(view).yaw(-90.0f);
    }
    camera->GetDirectionOfProjection(after);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(after[i], before[i]);
}

TEST_F(Workspace, BoundsHelpers) {
    const double patient[6] = {0, 50, 0, 50, 10, 60};
    const double guide[6] = {10, 20, 10, 20, 40, 80};
    double r[6];
    fakes.models.maxillary = true;
    guide::Actors(view).boundsIntersection(r, patient, guide);
    EXPECT_EQ(std::vector<double>(r, r + 6), (std::vector<double>{8, 22, 8, 22, 8, 82}));
    fakes.models.maxillary = false;
    guide::Actors(view).boundsIntersection(r, patient, guide);
    EXPECT_EQ(std::vector<double>(r, r + 6), (std::vector<double>{8, 22, 8, 22, 38, 62}));
    double b[6] = {0, 1, 0, 1, 0, 1};
    view3d::Camera::extraBounds(2.0, b);
    EXPECT_EQ(std::vector<double>(b, b + 6), (std::vector<double>{-2, 3, -2, 3, -2, 3}));
    auto sphere = vtkSmartPointer<vtkSphereSource>::New();
    sphere->SetCenter(10, 0, 0);
    sphere->SetRadius(1);
    sphere->Update();
    view3d::Camera::addPolydata(sphere->GetOutput(), b);
    EXPECT_NEAR(b[1], 11.0, 0.05);
    EXPECT_EQ(b[0], -2.0);
    const double v[3] = {3, 4, 12};
    EXPECT_DOUBLE_EQ(view3d::Camera::magnitudeOfVector(v), 13.0);
    double centre[3];
    view3d::Camera(view).patientCenter(centre);
    double outline[6];
    view->outlineRect()->GetBounds(outline);
    EXPECT_NEAR(centre[2], (outline[4] + outline[5]) / 2, 1e-9);
}

TEST_F(Workspace, ManualMovesOfTheMatchingModel) {
    platform::LogCapture log;
    SRViewMXMatching(view).translateImportedActorWithX(1, 2, 3);
    EXPECT_TRUE(log.contains("Maxillon : ***  translateXImportedActor: actor is nil"));
    fakes.models.fill(0);
    fakes.models.fill(1);
    fakes.models.fill(2);
    fakes.models.lock(MXImportedActorWaxUp, true);
    fakes.models.icp() = 0;
    SRViewMXMatching(view).translateImportedActorWithX(1, 2, 3);
    SRViewMXMatching(view).rotateImportedActorWithX(0, 0, 30);
    double p[3], o[3];
    fakes.models.slotActors()[1]->GetPosition(p);
    fakes.models.slotActors()[1]->GetOrientation(o);
    EXPECT_EQ(p[2], 3.0);
    EXPECT_NEAR(o[2], 30.0, 1e-9);
    fakes.models.slotActors()[2]->GetPosition(p);
    EXPECT_EQ(p[2], 0.0);  // not locked: stays
    // Pair 1 moves the wax-up alone.
    fakes.models.icp() = 1;
    SRViewMXMatching(view).translateImportedActorWithX(7, 0, 0);
    fakes.models.slotActors()[1]->GetPosition(p);
    EXPECT_EQ(p[0], 7.0);
    fakes.models.slotActors()[0]->GetPosition(p);
    EXPECT_EQ(p[0], 1.0);
}

}  // namespace

namespace {

// ---- Surface presets, transparency and the level alerts ------------------------------------------

// The four presets over the 13 settings: what each sets, what it leaves, and what it stores.
TEST_F(Workspace, SurfacePresetTable) {
    struct Values {
        bool useFirst;
        float firstTransparency, first;
        QColor firstColor;
        float resolution, decimate;
        int smooth;
        bool useSecond;
        float secondTransparency, second;
        QColor secondColor;
    };
    using Preset = void (SRControllerMXAdd::*)();
    const Values before{false, 0.3f, 123.0f, QColor(Qt::red), 0.9f, 0.7f, 3, true, 0.4f, 1700.0f, QColor(Qt::blue)};
    const struct {
        const char* name;
        Preset preset;
        Values after;
    } cases[] = {
        {"Default", &SRControllerMXAdd::surfacePresetDefault, {true, 1.0f, 500.0f, Qt::white, 0.6f, 0.2f, 10, true, 1.0f, 1100.0f, Qt::white}},
        {"Bone", &SRControllerMXAdd::surfacePresetBone, {true, 1.0f, 450.0f, Qt::white, 0.5f, 0.2f, 10, false, 0.4f, 1700.0f, Qt::blue}},
        {"Artifacts", &SRControllerMXAdd::surfacePresetArtifacts, {true, 1.0f, 500.0f, Qt::white, 0.5f, 0.2f, 10, true, 1.0f, 1200.0f, Qt::white}},
        {"Duplicate", &SRControllerMXAdd::surfacePresetDuplicate, {true, 1.0f, -550.0f, Qt::white, 1.0f, 0.1f, 3, false, 0.4f, 1700.0f, Qt::blue}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SRController* s = controller.get();
        s->setUseFirstSurface(before.useFirst);
        s->setFirstTransparency(before.firstTransparency);
        s->setFirstSurface(before.first);
        s->setFirstColor(before.firstColor);
        s->setResolution(before.resolution);
        s->setDecimate(before.decimate);
        s->setSmooth(before.smooth);
        s->setUseSecondSurface(before.useSecond);
        s->setSecondTransparency(before.secondTransparency);
        s->setSecondSurface(before.second);
        s->setSecondColor(before.secondColor);
        s->setShouldDecimate(false);
        s->setShouldSmooth(true);
        (SRControllerMXAdd(s).*c.preset)();
        const Values& a = c.after;
        EXPECT_EQ(s->useFirstSurface(), a.useFirst);
        EXPECT_FLOAT_EQ(s->firstTransparency(), a.firstTransparency);
        EXPECT_FLOAT_EQ(s->firstSurface(), a.first);
        EXPECT_EQ(s->firstColor(), a.firstColor);
        EXPECT_FLOAT_EQ(s->resolution(), a.resolution);
        EXPECT_FLOAT_EQ(s->decimate(), a.decimate);
        EXPECT_EQ(s->smooth(), a.smooth);
        EXPECT_EQ(s->useSecondSurface(), a.useSecond);
        EXPECT_FLOAT_EQ(s->secondTransparency(), a.secondTransparency);
        EXPECT_FLOAT_EQ(s->secondSurface(), a.second);
        EXPECT_EQ(s->secondColor(), a.secondColor);
        // The 13 values are stored under their names, with their kinds.
        const QVariantMap& stored = s->settings();
        EXPECT_EQ(stored.size(), 13);
        EXPECT_EQ(stored.value(QStringLiteral("firstSurface")), QVariant(a.first));
        EXPECT_EQ(stored.value(QStringLiteral("secondSurface")), QVariant(a.second));
        EXPECT_EQ(stored.value(QStringLiteral("smooth")), QVariant(a.smooth));
        EXPECT_EQ(stored.value(QStringLiteral("useSecondSurface")), QVariant(a.useSecond));
        EXPECT_EQ(stored.value(QStringLiteral("shouldDecimate")), QVariant(false));
        EXPECT_EQ(stored.value(QStringLiteral("shouldSmooth")), QVariant(true));
        EXPECT_EQ(stored.value(QStringLiteral("firstColor")).value<QColor>(), a.firstColor);
        EXPECT_EQ(stored.value(QStringLiteral("resolution")).userType(), QMetaType::Float);
        // The surfaces are built again with them.
        EXPECT_EQ(view->iso(1) != nullptr, a.useSecond);
    }
}

// With a clipped surface the cycle runs on the clipped surfaces and leaves the first transparency
// setting alone.
TEST_F(Workspace, TransparencyCycleOfClippedSurfaces) {
    fakes.models.clipped[0] = vtkSmartPointer<vtkActor>::New();
    fakes.models.clipped[1] = vtkSmartPointer<vtkActor>::New();
    controller->setFirstTransparency(0.9f);
    SRControllerMXAdd add(controller.get());
    const double iso = view->iso(0)->GetProperty()->GetOpacity();
    for (double expected : {0.2, 0.0, 1.0}) {
        add.toggleIsoSurfaceTransparency();
        EXPECT_NEAR(fakes.models.clipped[0]->GetProperty()->GetOpacity(), expected, 1e-6);
        EXPECT_NEAR(fakes.models.clipped[1]->GetProperty()->GetOpacity(), expected, 1e-6);
    }
    EXPECT_FLOAT_EQ(controller->firstTransparency(), 0.9f);
    EXPECT_EQ(view->iso(0)->GetProperty()->GetOpacity(), iso);
    // Without any surface nothing changes.
    fakes.models.clipped = {};
    controller->setUseFirstSurface(false);
    controller->setUseSecondSurface(false);
    controller->renderSurfaces();
    add.toggleIsoSurfaceTransparency();
    EXPECT_FLOAT_EQ(controller->firstTransparency(), 0.9f);
}

// The two surface-level alerts of the mode switch, with their full texts: the matching alert names
// the surface it checked (the second).
TEST_F(Workspace, SurfaceLevelAlertsNameTheSurfaceTheyChecked) {
    SRViewMXAdd add(view);
    add.mx_configure();
    fakes.models.fill(0);
    add.state().actors.get()->implantActorDic.insert(QStringLiteral("0.500000"), vtkSmartPointer<vtkActor>::New());
    controller->setFirstSurface(800.0f);
    mxtest::expectAlert()
        .message(QStringLiteral("First Surface Pixel Value Warning"))
        .informative(QStringLiteral("The First Surface Pixel Value is not valid for Bone-supported Drill Guide Design. Please set a "
                                    "Pixel Value between 0 and 700 or use the Bone Surface Preset."))
        .buttons({QStringLiteral("Switch to Bone Surface Preset"), QStringLiteral("Cancel")})
        .press(QStringLiteral("Cancel"));
    add.mx_setMode(MXSRModeBoneSupportedDrillGuide);
    controller->setSecondSurface(850.0f);
    mxtest::expectAlert()
        .message(QStringLiteral("Low Second Surface Pixel Value"))
        .informative(QStringLiteral("The Second Surface Pixel Value is under 900. Matching Process works better with higher values. You "
                                    "can set the Second Surface Pixel Value in the Surface Settings or use the Bone and Teeth Surface "
                                    "Preset."))
        .buttons({QStringLiteral("Switch to Bone and Teeth Surface Preset"), QStringLiteral("Ignore")})
        .press(QStringLiteral("Ignore"));
    add.mx_setMode(MXSRModeICP);
    EXPECT_EQ(add.mx_getMode(), MXSRModeICP);
}

}  // namespace

namespace {

// ---- Hooks ---------------------------------------------------------------------------------------------

// Every hook on the view acts while the window is set up and is gone after the tear-down.
TEST_F(Workspace, EveryHookActsUntilTheTearDown) {
    SRControllerMXAdd(controller.get()).mx_configure();
    SRViewMXAdd(view).mx_configure();
    int rulerPicks = 0;
    view3d::Tools::Scope tools;
    view3d::Tools::setPick(MXSRToolRuler, [&rulerPicks](SRView*, long, const double*) { ++rulerPicks; });
    auto runHooks = [this, &rulerPicks] {
        fakes.log.calls.clear();
        rulerPicks = 0;
        view->setCurrentTool(SRTool3DPoint);                                    // setCurrentTool: after
        controller->setUseSecondSurface(false);
        controller->renderSurfaces();                                           // changeActor:, deleteActor: after (queued)
        view->mouseDown(Event::mouseEvent(EventType::LeftMouseDown, QPointF(3, 3)));  // mouseDown: after
        state().mxCurrentTool = MXSRToolRuler;
        view->throw3DPointOnSurface(5, 5);                                      // throw3DPointOnSurface:: instead (queued)
        mxtest::clock().drain();
    };
    {
        platform::LogCapture log;
        state().showCapDuringPreview = true;
        runHooks();
        EXPECT_EQ(fakes.log.count("currentActorDidChange"), 1);
        EXPECT_EQ(fakes.log.count("mx_didApplySettings"), 2);
        EXPECT_FALSE(state().showCapDuringPreview);
        EXPECT_GE(rulerPicks, 1);  // the pick went to the ruler tool's receiver
        // The A key up hook ends the actor mode.
        view->setCurrentTool(SRTool3DRotate);
        view->keyDown(key(QStringLiteral("a")));
        EXPECT_TRUE(state().isTrackballInteractorStyleActor);
        view->keyUp(Event::keyEvent(EventType::KeyUp, flag::DeviceBase, QStringLiteral("a"), QStringLiteral("a"), platform::KeyCode::A));
        EXPECT_FALSE(state().isTrackballInteractorStyleActor);
        // The pointer entering the view: the window comes to the front (nothing to check offscreen)
        // and the transverse-plane actor goes afterwards.
        view->mouseEntered(Event::mouseEvent(EventType::MouseEntered, QPointF(1, 1)));
        mxtest::clock().drain();
    }
    SRControllerMXAdd(controller.get()).windowWillClose();
    {
        platform::LogCapture log;
        state().showCapDuringPreview = true;
        runHooks();
        EXPECT_EQ(fakes.log.count("currentActorDidChange"), 0);
        EXPECT_EQ(fakes.log.count("mx_didApplySettings"), 0);
        EXPECT_TRUE(state().showCapDuringPreview);
        EXPECT_EQ(rulerPicks, 0);
        view->setCurrentTool(SRTool3DRotate);
        view->keyDown(key(QStringLiteral("a")));
        EXPECT_FALSE(state().isTrackballInteractorStyleActor);
    }
}

}  // namespace
