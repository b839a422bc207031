#include "plugin/guide/GuideBuild.h"

#include <QString>

#include <string>
#include <utility>

#include <vtkActor.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>

#include "host/surface/SRView.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideQueries.h"
#include "plugin/guide/GuideAlerts.h"
#include "plugin/guide/GuidePreview.h"
#include "plugin/guide/GuideSurfaceVolume.h"
#include "plugin/guide/GuideUndercuts.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/guide/SleeveTubeShape.h"
#include "plugin/guide/logic/NodeSolids.h"
#include "plugin/guide/logic/PatientSurface.h"
#include "plugin/guide/logic/PreviewArch.h"
#include "plugin/guide/logic/Sleeves.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx::guide {

namespace {

BuildViewState& buildState(SRView* view) { return MXSRViewPlanState::forView(view).feature<BuildViewState>(); }
MXGuideViewState& guideState(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXGuideViewState>(); }

vtkSmartPointer<vtkPolyData> worldModel(SRView* view, int slot) {
    if (!Queries::hasModel(view, slot)) return nullptr;
    return SRViewMXPolydata(view).mxp_polyDataFromImportedActorAtIndex(slot);
}

void setUndoEnabled(bool enabled) {
    MXRunServices* run = MXRunServices::shared();
    if (!run) return;
    if (enabled)
        run->enableUndoManager();
    else
        run->disableUndoManager();
}

// No guide node and a working model: the guide is built from the model itself.
bool fromModel(SRView* view, const MXDrillGuide& guide) {
    return guide.nodeCount() == 0 && Queries::hasModel(view, MXImportedActorStudyModel);
}

// The common end of a build's path: the guide window asked to refresh, the view redrawn.
void commonEnd(SRView* view) {
    if (MXGuideServices* g = MXGuideServices::shared(); g && g->hasDrillGuideWindow(view)) Actors::updateWindowController();
    view->setNeedsDisplay(true);
}

}  // namespace

Build::Build(SRView* view) : view_(view) {}

BuildControl& Build::control() {
    BuildViewState& state = buildState(view_);
    if (!state.control) state.control = BuildControl::create(BuildControl::dispatchExecutor(), hooks());
    return *state.control;
}

bool Build::isRunning() const {
    const BuildViewState& state = buildState(view_);
    return state.control && state.control->isRunning();
}

bool Build::cancel() {
    BuildViewState& state = buildState(view_);
    return state.control && state.control->cancel();
}

void Build::planChanged() { control().planChanged(); }

void Build::reset() {
    if (BuildViewState& state = buildState(view_); state.control) state.control->reset();
}

void Build::builtGuideRemoved() {
    if (BuildViewState& state = buildState(view_); state.control) state.control->builtGuideRemoved();
}

bool Build::interceptDuringBuild() {
    if (!isRunning()) return false;
    // Whatever the call was for, the build under way no longer describes the plan.
    control().planChanged();
    return true;
}

void Build::generate() {
    const std::shared_ptr<MXDrillGuide> guide = guideState(view_).drillGuide;
    if (!guide) return;
    // No final build while the undercut-free model is computed.
    if (UndercutsView::stateOf(view_).undercuts.isBusy()) return;
    if (isRunning()) {
        control().request();  // cancels it
        return;
    }
    // Nodes but no surface volume yet: it is computed, and the preview follows when it is ready.
    if (guide->nodeCount() > 0) {
        const std::shared_ptr<SurfaceVolume> volume = SurfaceVolumeHost::of(view_);
        if (!volume->volume()) {
            volume->requestPreviewAfter();
            volume->compute();
            return;
        }
    }
    if (MXRunServices* run = MXRunServices::shared()) run->archivePluginObjects();
    if (MXModelServices* models = MXModelServices::shared()) models->saveImportedActors(view_);
    guide->renderMode = 0;
    // Coarser than the guide type allows.
    if (guide->resolution > guide->minResolution()) {
        Alerts::lowResolution();
        Actors::updateWindowController();
        Preview(view_).generate(true);
        return;
    }
    if (fromModel(view_, *guide) && !Alerts::drillGuideWithoutNode()) {
        Actors::updateWindowController();
        Preview(view_).generate(true);
        return;
    }
    platform::log(QStringLiteral("Start Drill Guide Build"));
    control().request();
}

std::shared_ptr<BuildSnapshot> Build::snapshot(MXVolumeContext& context) {
    const std::shared_ptr<MXDrillGuide> live = guideState(view_).drillGuide;
    if (!live) return nullptr;
    const std::shared_ptr<MXDrillGuide> guide = live->copyWithCurve();
    const bool maxillary = Queries::isMaxillary(view_);
    auto snap = std::make_shared<BuildSnapshot>();
    snap->type = long(guide->type());
    snap->thickness = guide->thickness();
    snap->resolution = guide->resolution;
    snap->autoResolution = guide->autoResolution;
    snap->defaultResolution = guide->defaultResolution();
    snap->fromModel = fromModel(view_, *guide);
    if (snap->fromModel) {
        snap->arch = worldModel(view_, MXImportedActorStudyModel);
    } else {
        if (guide->nodeCount() < 2) return nullptr;
        ArchInput input;
        input.surface = SurfaceVolumeHost::of(view_)->volume();
        if (!input.surface) return nullptr;
        guide->getLRSpacing(input.spacing);
        input.clipBoxes = NodeSolids::clipBoxes(guide.get(), maxillary);
        if (guideState(view_).palatalMucosaSupported) input.palatal = NodeSolids::palatal(guide.get(), maxillary);
        input.thickness = guide->thickness();
        input.maxillary = maxillary;
        // The build's arch has no holes: the sleeves' clearances are cut in the fine grid.
        snap->makeArch = [input](MXVolumeContext& ctx) { return PreviewArch::build(input, ctx); };
        vtkSmartPointer<vtkPolyData> model = worldModel(view_, MXImportedActorStudyModel);
        if (!model) model = worldModel(view_, MXImportedActorWaxUp);
        if (model)
            snap->patientSurface = [model, maxillary](const double bounds[6], MXVolumeContext&) {
                return PatientSurface::safeClipModel(model, bounds, maxillary);
            };
    }
    snap->extendBoundaries = [](vtkPolyData* mesh, bool reverse) {
        return PatientSurface::polydataWithExtendedBoundariesFromPolydata(mesh, reverse);
    };
    if (vtkPolyData* shape = SleeveTubeShape::unitShape()) {
        // The shared shape is never changed; the snapshot holds its own copy all the same.
        auto copy = vtkSmartPointer<vtkPolyData>::New();
        copy->DeepCopy(shape);
        snap->sleeveShape = copy;
    }
    // Every implant with a valid sleeve; those left out of the guide only widen its bounds.
    const SleeveSelection sleeves = selectSleeves(Queries::records(), true);
    for (const SleeveEntry& entry : sleeves.taken) {
        if (!entry.sleeve) continue;
        BuildSleeve sleeve;
        sleeve.sleeve = entry.sleeve->copy();
        sleeve.discarded = entry.record && entry.record->discardFromDrillguide();
        snap->sleeves.push_back(std::move(sleeve));
    }
    if (MXGuideServices* g = MXGuideServices::shared()) snap->undercutRemoval = g->booleanOperationOnUndercuts(view_);
    snap->reverseUndercutScan = maxillary;
    snap->subtractAntagonist = guide->substractAntagonist;
    snap->smoothAntagonist = guide->smoothAntagonist;
    if (snap->subtractAntagonist) snap->antagonist = worldModel(view_, MXImportedActorAntagonist);
    context.reverseUndercutVolumeDataScan = maxillary;
    context.drillGuideType = int(guide->type());
    context.alert = [](const std::string& title, const std::string& message) {
        SRViewMXAdd::alertWithLocalizedTitle(QString::fromStdString(title), QString::fromStdString(message));
    };
    if (const auto& tune = buildState(view_).tune) tune(*snap, context);
    return snap;
}

BuildControl::Hooks Build::hooks() {
    SRView* view = view_;
    BuildControl::Hooks h;
    h.prepare = [view]() -> BuildControl::Job {
        auto context = std::make_shared<MXVolumeContext>();
        const std::shared_ptr<BuildSnapshot> snap = Build(view).snapshot(*context);
        if (!snap) return {};
        return [snap, context](const BuildControl::WorkerContext& worker) {
            MXVolumeContext ctx = *context;
            ctx.cancelDrillGuide = worker.cancel;
            BuildPipeline pipeline(ctx);
            const BuildResult built = pipeline.run(*snap, [&worker](int step, int percent) {
                platform::log(QStringLiteral("Drill Guide Build: step %1 (%2 %)").arg(step).arg(percent));
                if (worker.progress) worker.progress();
            });
            BuildControl::Result result;
            result.mesh = built.mesh;
            if (built.failure != BuildFailure::Cancelled) result.reason = built.reason;
            return result;
        };
    };
    h.undoEnabled = setUndoEnabled;
    h.progress = [](int step) { platform::log(QStringLiteral("Drill Guide Build progress: %1").arg(step)); };
    h.cancelling = [] { platform::log(QStringLiteral("Cancelling Drill Guide Build...")); };
    h.closeProgress = [] {};
    h.show = [view](vtkSmartPointer<vtkPolyData> mesh) {
        MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
        const std::shared_ptr<MXDrillGuide> guide = guideState(view).drillGuide;
        if (!s.actors || !guide) return false;
        MXActorDictionary& named = s.actors->actorDictionary;
        vtkActor* actor = named.value(QString::fromLatin1(MXSRDrillGuideActor)).Get();
        if (!actor) {
            vtkSmartPointer<vtkActor> made = SRViewMXPolydata(view).actorFromOsiriX();
            if (!made) return false;
            made->GetProperty()->SetColor(1.0, 0.0, 0.0);
            named.insert(QString::fromLatin1(MXSRDrillGuideActor), made);
            actor = made.Get();
        }
        if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
            mapper->SetInputData(mesh);
            mapper->Update();
        }
        Actors(view).deleteLiteActors();
        actor->GetProperty()->SetOpacity(1.0);
        guide->renderMode = 0;
        return true;
    };
    h.succeeded = [view] {
        SRViewMXAdd::postUserNotification(QStringLiteral("Drill Guide Build Succeeded"));
        commonEnd(view);
    };
    // The control logs the reason ("Drill guide build failed: ..."); the preview hook follows.
    h.failed = [](const std::string&) {};
    h.preview = [view] {
        Actors::updateWindowController();
        Preview(view).generate(true);
    };
    return h;
}

}  // namespace mx::guide
