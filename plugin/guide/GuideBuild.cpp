#include "plugin/guide/GuideBuild.h"

#include <QString>

#include <cmath>
#include <string>
#include <utility>

#include <vtkActor.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkSphereSource.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>

#include "host/surface/SRView.h"
#include "host/widgets/WaitRendering.h"
#include "platform/Alerts.h"
#include "platform/BoxedValues.h"
#include "platform/Dispatch.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/GuideQueries.h"
#include "plugin/guide/GuideAlerts.h"
#include "plugin/guide/GuideEdits.h"
#include "plugin/guide/GuidePreview.h"
#include "plugin/guide/GuideSurfaceVolume.h"
#include "plugin/guide/GuideUndercuts.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/guide/SRViewMXGlassBall.h"
#include "plugin/guide/SleeveTubeShape.h"
#include "plugin/guide/GuideUndo.h"
#include "plugin/guide/logic/ArchEnds.h"
#include "plugin/guide/logic/BoneRegion.h"
#include "plugin/guide/logic/GuideInfo.h"
#include "plugin/guide/logic/GuideParts.h"
#include "plugin/guide/logic/NodeSolids.h"
#include "plugin/guide/logic/PatientSurface.h"
#include "plugin/guide/logic/PreviewArch.h"
#include "plugin/guide/logic/Sleeves.h"
#include "plugin/guide/logic/Undercuts.h"
#include "plugin/models/logic/MXMeshUtilities.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/services/MXTeethServices.h"
#include "plugin/view3d/Alerts.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/PlanActors.h"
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

// No guide node and a working model: the guide is built from the model itself.
bool fromModel(SRView* view, const MXDrillGuide& guide) {
    return guide.nodeCount() == 0 && Queries::hasModel(view, MXImportedActorStudyModel);
}

// Spacings closer than this are the same resolution.
constexpr double kSpacingTolerance = 1e-6;
// Margin of the surface around the guide's bounds for its undercut-free form (mm).
constexpr double kUndercutMargin = 3.0;

vtkPolyData* actorMesh(SRView* view, const char* key) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
    vtkActor* actor = s.actors ? s.actors->actorDictionary.value(QString::fromLatin1(key)).Get() : nullptr;
    auto* mapper = actor ? vtkPolyDataMapper::SafeDownCast(actor->GetMapper()) : nullptr;
    return mapper ? mapper->GetInput() : nullptr;
}

// The guide's bounds need a coarser grid than the resolution set: build at `needed` instead?
bool askCoarserResolution(double needed, double set) {
    const QString message =
        QStringLiteral("This Drill Guide is too large for a resolution of %1 mm: it needs %2 mm. Build it at %2 mm?")
            .arg(set, 0, 'f', 3)
            .arg(needed, 0, 'f', 3);
    return view3d::Alerts::askQuestion(QStringLiteral("Drill Guide Resolution"), message, QStringLiteral("No"),
                                    QStringLiteral("Yes"), platform::AlertSecondButton);
}

// The bone iso-surface's region the guide's nodes rest on, in world coordinates (a copy).
vtkSmartPointer<vtkPolyData> boneSurface(SRView* view, const MXDrillGuide& guide) {
    vtkActor* iso = view->iso(0);
    if (!iso || guide.nodeCount() == 0 || !iso->GetMapper()) return nullptr;
    double matrix[16];
    vtkMatrix4x4* m = iso->GetMatrix();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) matrix[4 * i + j] = m->GetElement(i, j);
    return Undercuts::connectedIsoSurface(vtkPolyData::SafeDownCast(iso->GetMapper()->GetInput()), matrix,
                                          BoneRegion::nodesOf(guide));
}

// At each marker the sphere drawn for it (the balls' radius widened by the sleeve fit factor, the
// room the printed pocket leaves around a ball), in world coordinates.
std::vector<vtkSmartPointer<vtkPolyData>> markerMeshes(SRView* view) {
    std::vector<vtkSmartPointer<vtkPolyData>> meshes;
    const MXGuideViewState& state = guideState(view);
    for (const QVariant& value : state.glassBallPositions) {
        if (value.userType() != qMetaTypeId<platform::Point3D>()) continue;
        const auto p = value.value<platform::Point3D>();
        vtkNew<vtkSphereSource> sphere;
        sphere->SetCenter(p.x, p.y, p.z);
        sphere->SetRadius(SRViewMXGlassBall::drawnRadius(state.glassBallRadius));
        sphere->SetThetaResolution(24);
        sphere->SetPhiResolution(24);
        sphere->Update();
        meshes.push_back(sphere->GetOutput());
    }
    return meshes;
}

// The patient surface for a build, made on the worker from the surface copied on the main thread.
// With undercut removal on and an insertion angle set, the surface near the guide is replaced by its
// undercut-free form along the insertion axis (at the build's resolution), which the view then
// shows; the worker never waits for that. Then clipped to the guide's bounds.
std::function<vtkSmartPointer<vtkPolyData>(const double[6], MXVolumeContext&)> patientSurface(
    SRView* view, vtkSmartPointer<vtkPolyData> surface, const std::shared_ptr<BuildSnapshot>& snap, bool maxillary) {
    const std::weak_ptr<BuildSnapshot> weakSnap = snap;
    const std::weak_ptr<BuildControl> control = Build(view).control().shared_from_this();
    return [view, surface, weakSnap, control, maxillary](const double bounds[6], MXVolumeContext& context) {
        const std::shared_ptr<BuildSnapshot> s = weakSnap.lock();
        if (!s) return vtkSmartPointer<vtkPolyData>();
        vtkSmartPointer<vtkPolyData> mesh = surface;
        if (s->undercutRemoval && (s->sagittalAngle != 0.0f || s->coronalAngle != 0.0f)) {
            double grown[6];
            for (int a = 0; a < 3; ++a) {
                grown[2 * a] = bounds[2 * a] - kUndercutMargin;
                grown[2 * a + 1] = bounds[2 * a + 1] + kUndercutMargin;
            }
            mesh = PatientSurface::safeClipModel(mesh, grown, maxillary);
            UndercutRequest request;
            request.guideType = s->type;
            request.maxillary = maxillary;
            request.sagittalAngle = s->sagittalAngle;
            request.coronalAngle = s->coronalAngle;
            request.lowQuality = false;
            const double spacing[3] = {s->resolution, s->resolution, s->resolution};
            Undercuts::Hooks hooks;
            if (s->extendBoundaries)
                hooks.extendBoundaries = [extend = s->extendBoundaries](vtkPolyData* m, bool reverse) {
                    return extend(m, reverse, std::nullopt);
                };
            // Its own wait window ("Computing LQ/HQ Undercuts") while the grid work runs; the wait
            // window hands itself to the main queue, so the worker never waits for it.
            std::unique_ptr<WaitRendering> wait;
            hooks.showProgress = [&wait](const char* title) {
                wait = std::make_unique<WaitRendering>(MXLocalization::localizedString(QString::fromLatin1(title)));
                wait->showWindow();
            };
            hooks.closeProgress = [&wait] { wait.reset(); };
            mesh = mesh ? Undercuts::polydataWithoutUndercutsFromPolydata(mesh, spacing, request, context, hooks, nullptr)
                        : nullptr;
            if (!mesh) {
                platform::log(QStringLiteral("***  _polydataCroppedPatientSurface pd2 is NULL"));
                return vtkSmartPointer<vtkPolyData>();
            }
            auto shown = vtkSmartPointer<vtkPolyData>::New();
            shown->DeepCopy(mesh);
            platform::Dispatch::mainAsync([view, control, shown] {
                // Only while the view (and its build control) still exists.
                if (control.lock()) UndercutsView(view).showUndercutFreeModel(shown);
            });
        }
        return PatientSurface::safeClipModel(mesh, bounds, maxillary);
    };
}

QString L(const QString& english) { return MXLocalization::localizedString(english); }

// The guide node nearest to a point, numbered from 1 as the guide window lists them; 0 for none.
int nearestNode(const MXDrillGuide& guide, const double p[3]) {
    int nearest = 0;
    double best = 0;
    const std::vector<N3Vector>& nodes = guide.guideCurvedPath().nodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        const double dx = nodes[i].x - p[0], dy = nodes[i].y - p[1], dz = nodes[i].z - p[2];
        const double d = dx * dx + dy * dy + dz * dz;
        if (nearest == 0 || d < best) nearest = int(i) + 1, best = d;
    }
    return nearest;
}

// Why a build left no guide on screen, and what to change, in one alert (the sleeves: the plan's, as
// the build took them).
void alertBuildFailure(const BuildControl::Failure& failure, const MXDrillGuide& guide,
                       const std::vector<BuildSleeve>& sleeves) {
    QString message;
    switch (failure.kind) {
        case BuildFailure::Error:
            // The reason names what stopped the work ("the build stopped: not enough memory").
            message = L(QStringLiteral("The Drill Guide could not be built (%1). The plan is unchanged. Please build it "
                                       "again; when memory is short, set a coarser resolution or close other programs."))
                          .arg(QString::fromStdString(failure.reason));
            break;
        case BuildFailure::SeveralParts:
            // Where the parts lie along the nodes, the nodes standing off, and what changes that.
            message = GuideParts::message(
                GuideParts::find(failure.pieces, BoneRegion::nodesOf(guide), GuideParts::sleeveAxes(sleeves)));
            break;
        case BuildFailure::ResolutionChanged:
            message = L(QStringLiteral("The Drill Guide needs a resolution of %1 mm for its size within the memory "
                                       "available. Please set a resolution of %1 mm or coarser, or build a smaller Drill "
                                       "Guide."))
                          .arg(failure.neededSpacing, 0, 'f', 3);
            break;
        case BuildFailure::TooBig:
            message = L(QStringLiteral("The Drill Guide is too large for the memory available. Please design a smaller "
                                       "Drill Guide or set a coarser resolution."));
            break;
        case BuildFailure::NoPatientSurface:
            message = L(QStringLiteral("No patient surface was found under the Drill Guide (the working model, or the bone "
                                       "surface at the first guide node). Please place the guide nodes on the surface the "
                                       "guide rests on."));
            break;
        case BuildFailure::NoArch:
        case BuildFailure::NoUnion:
            message = L(QStringLiteral("The Drill Guide could not be shaped along its nodes. Please place at least two "
                                       "guide nodes on the surface the guide rests on."));
            break;
        case BuildFailure::NoGuide:
        case BuildFailure::EmptyGuide:
            message = L(QStringLiteral("Nothing of the Drill Guide is left once the patient surface is cleared from it. "
                                       "Please increase the thickness or the axial offset of the guide, or move the guide "
                                       "nodes onto the surface it rests on."));
            break;
        case BuildFailure::InsideScan: {
            // Where: the deepest vertex and the node nearest to it, so that the dentist can look at
            // the surface there (a spike or a fold of a rough surface) and keep the guide off it.
            const int node = nearestNode(guide, failure.deepestAt);
            const QString at = QStringLiteral("(%1, %2, %3)")
                                   .arg(failure.deepestAt[0], 0, 'f', 1)
                                   .arg(failure.deepestAt[1], 0, 'f', 1)
                                   .arg(failure.deepestAt[2], 0, 'f', 1);
            message = L(QStringLiteral("The built Drill Guide reaches into the patient surface: %1 of its vertices lie "
                                       "inside the guide, the deepest %2 mm deep at %3 mm, nearest to guide node #%4. "
                                       "Please move or remove the guide nodes near that place, so that the guide does "
                                       "not cover it: the patient surface there may hold a spike or a fold that the "
                                       "guide cannot clear."))
                          .arg(failure.insideVertices)
                          .arg(failure.deepestInside, 0, 'f', 2)
                          .arg(at)
                          .arg(node);
            break;
        }
        case BuildFailure::NoResolution:
            message = L(QStringLiteral("The Drill Guide's resolution is not a grid spacing. Please set a resolution in the "
                                       "resolution panel of the Drill Guide window."));
            break;
        case BuildFailure::NothingToBuild:
            message = L(QStringLiteral("There is nothing to build. Please place at least two guide nodes, or import a "
                                       "working model."));
            break;
        case BuildFailure::NotShown:
        case BuildFailure::None:
        case BuildFailure::Cancelled:
            message = L(QStringLiteral("The built Drill Guide could not be shown. Please build it again."));
            break;
    }
    SRViewMXAdd::alertWithLocalizedTitle(QStringLiteral("Drill Guide Not Built"), message);
}

// A guide too large to be built at any resolution its type allows: why, and the guide node that
// carries it there, in one alert.
void alertTooLarge(const SizeRefusal& refusal) {
    QString message = L(QStringLiteral("The Drill Guide is too large to be built: its working volume would need a "
                                       "resolution of %1 mm to stay within the %2 million voxels this computer can "
                                       "build it in, coarser than the %3 mm its type allows."))
                          .arg(refusal.needed, 0, 'f', 3)
                          .arg(refusal.budget / 1000000)
                          .arg(refusal.coarsest, 0, 'f', 3);
    if (refusal.node > 0)
        message += QLatin1Char(' ') + L(QStringLiteral("Guide node #%1 carries it there: it lies %2 mm beyond the other "
                                                       "guide nodes and the sleeves. Please delete guide node #%1 or move "
                                                       "it nearer to the others."))
                                          .arg(refusal.node)
                                          .arg(refusal.beyond, 0, 'f', 1);
    else
        message += QLatin1Char(' ') + L(QStringLiteral("Please build a smaller Drill Guide, with fewer guide nodes or "
                                                       "implants."));
    SRViewMXAdd::alertWithLocalizedTitle(QStringLiteral("Drill Guide Too Large"), message);
}

// The common end of a build's path: the change announced, the view redrawn.
void commonEnd(SRView* view) {
    editorOf(view).buildChanged();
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
    BuildViewState& state = buildState(view_);
    if (state.control) state.control->reset();
    state.progress.reset();
    state.pending.reset();
}

void Build::builtGuideRemoved() {
    if (BuildViewState& state = buildState(view_); state.control) state.control->builtGuideRemoved();
}

bool Build::showBuilt(vtkSmartPointer<vtkPolyData> mesh) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    const std::shared_ptr<MXDrillGuide> guide = guideState(view_).drillGuide;
    if (!s.actors || !guide) return false;
    MXActorDictionary& named = s.actors->actorDictionary;
    vtkActor* actor = named.value(QString::fromLatin1(MXSRDrillGuideActor)).Get();
    if (!actor) {
        vtkSmartPointer<vtkActor> made = SRViewMXPolydata(view_).actorFromOsiriX();
        if (!made) return false;
        made->GetProperty()->SetColor(1.0, 0.0, 0.0);
        named.insert(QString::fromLatin1(MXSRDrillGuideActor), made);
        actor = made.Get();
    }
    if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
        mapper->SetInputData(mesh);
        mapper->Update();
    }
    Actors(view_).deleteLiteActors();
    actor->GetProperty()->SetOpacity(1.0);
    RecordEditor(guide.get(), view_).showBuilt();
    return true;
}

vtkSmartPointer<vtkPolyData> Build::builtMesh() const { return actorMesh(view_, MXSRDrillGuideActor); }

bool Build::interceptDuringBuild() {
    if (!isRunning()) return false;
    // Whatever the call was for, the build under way no longer describes the plan.
    control().planChanged();
    return true;
}

void Build::buildOrCancel() {
    Preview(view_).generate(isRunning());
    editorOf(view_).buildChanged();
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
    if (!commonChecks(*guide)) return;
    if (MXRunServices* run = MXRunServices::shared()) run->archivePluginObjects();
    if (MXModelServices* models = MXModelServices::shared()) models->saveImportedActors(view_);
    // Announced once the questions below are answered (buildChanged), never behind them.
    RecordEditor editor(guide.get(), view_);
    editor.startBuild();
    // A node far from the arch of the others and the sleeves (a click that hit another surface) is
    // named before anything is built: the guide would run to it through empty space.
    if (!fromModel(view_, *guide)) {
        const std::vector<GuideParts::StrayNode> strays =
            GuideParts::strays(BoneRegion::nodesOf(*guide), GuideParts::sleeveAxes(plannedSleeves()));
        if (!strays.empty()) {
            platform::log(QStringLiteral("Drill guide build refused: guide node #%1 stands off the arch").arg(strays.front().node));
            SRViewMXAdd::alertWithLocalizedTitle(QStringLiteral("Drill Guide Not Built"), GuideParts::strayRefusal(strays));
            editor.buildChanged();
            Preview(view_).generate(true);
            return;
        }
    }
    // Too large at any resolution its type allows: refused before anything starts, with the
    // node that carries it there.
    if (const std::optional<SizeRefusal> refusal = sizeRefusal()) {
        platform::log(QStringLiteral("Drill guide too large: it needs a resolution of %1 mm (guide node #%2)")
                          .arg(refusal->needed, 0, 'f', 3)
                          .arg(refusal->node));
        alertTooLarge(*refusal);
        editor.buildChanged();
        Preview(view_).generate(true);
        return;
    }
    // Coarser than the guide type allows. Raising the resolution is advised only where it can be
    // raised: set by hand, and the memory allows the type's spacing for the guide's size (the
    // finest spacing it allows is the guide information's).
    if (guide->resolution > guide->minResolution()) {
        if (!guide->autoResolution && guide->maxCalcResolution <= guide->minResolution() + kSpacingTolerance)
            Alerts::lowResolution();
        else
            Alerts::lowResolutionForSize(guide->autoResolution ? guide->resolution : guide->maxCalcResolution);
        editor.buildChanged();
        Preview(view_).generate(true);
        return;
    }
    if (fromModel(view_, *guide) && !Alerts::drillGuideWithoutNode()) {
        editor.buildChanged();
        Preview(view_).generate(true);
        return;
    }
    // The fine grid's spacing for the guide's bounds, before anything starts: the guide is built
    // at the resolution the window shows, or not at all.
    auto context = std::make_shared<MXVolumeContext>();
    const std::shared_ptr<BuildSnapshot> snap = snapshot(*context);
    if (snap) {
        const double needed = neededSpacing(*snap, *context);
        const bool coarser = needed > snap->resolution + kSpacingTolerance;
        if (needed <= 0.0 || (coarser && needed > guide->minResolution() + kSpacingTolerance)) {
            Alerts::drillGuideVolumeTooBig();
            editor.buildChanged();
            Preview(view_).generate(true);
            return;
        }
        // The automatic resolution is the budget's choice: taken as it is, never asked about.
        if (coarser && !snap->autoResolution && !askCoarserResolution(needed, snap->resolution)) {
            editor.buildChanged();
            Preview(view_).generate(true);
            return;
        }
        // Coarser on consent (or automatically); finer only for the automatic resolution.
        buildState(view_).resolutionBefore = guide->resolution;
        if (std::fabs(needed - snap->resolution) > kSpacingTolerance) {
            editor.setBuildResolution(needed);
            snap->resolution = needed;
        }
    }
    buildState(view_).pending = std::make_unique<BuildViewState::Pending>(BuildViewState::Pending{snap, context});
    platform::log(QStringLiteral("Start Drill Guide Build"));
    control().request();
    buildState(view_).pending.reset();
}

double Build::neededSpacing(const BuildSnapshot& snap, MXVolumeContext& context) {
    vtkPolyData* arch = snap.fromModel ? snap.arch.Get() : actorMesh(view_, MXSRDrillArchActor);
    if (!arch || arch->GetNumberOfPoints() == 0) return snap.resolution;
    double bounds[6] = {0, 0, 0, 0, 0, 0};
    BuildPipeline::guideBounds(snap, arch, bounds);
    double spacing[3];
    if (!BuildPipeline::plannedSpacing(snap, bounds, context, spacing)) return 0.0;
    return spacing[2];
}

std::optional<SizeRefusal> Build::sizeRefusal() const {
    const std::shared_ptr<MXDrillGuide> guide = guideState(view_).drillGuide;
    vtkSmartPointer<vtkPolyData> arch = plannedArch();
    if (!guide || !arch) return std::nullopt;
    BuildSnapshot planned;
    planned.type = long(guide->type());
    planned.defaultResolution = guide->defaultResolution();
    planned.sleeves = plannedSleeves();
    double bounds[6];
    BuildPipeline::guideBounds(planned, arch, bounds);
    return BuildPipeline::sizeRefusal(planned, bounds, BoneRegion::nodesOf(*guide), sizingContext());
}

vtkSmartPointer<vtkPolyData> Build::plannedArch() const {
    const std::shared_ptr<MXDrillGuide> guide = guideState(view_).drillGuide;
    if (!guide) return nullptr;
    vtkSmartPointer<vtkPolyData> arch = fromModel(view_, *guide) ? worldModel(view_, MXImportedActorStudyModel)
                                                                 : vtkSmartPointer<vtkPolyData>(actorMesh(view_, MXSRDrillArchActor));
    return arch && arch->GetNumberOfPoints() > 0 ? arch : nullptr;
}

std::vector<BuildSleeve> Build::plannedSleeves() const {
    std::vector<BuildSleeve> sleeves;
    for (const SleeveEntry& entry : selectSleeves(Queries::records(), true).taken)
        if (entry.sleeve) sleeves.push_back({entry.sleeve, entry.record && entry.record->discardFromDrillguide()});
    return sleeves;
}

MXVolumeContext Build::sizingContext() const {
    MXVolumeContext context;
    context.alert = [](const std::string& title, const std::string& message) {
        SRViewMXAdd::alertWithLocalizedTitle(QString::fromStdString(title), QString::fromStdString(message));
    };
    if (const std::shared_ptr<MXDrillGuide> guide = guideState(view_).drillGuide) context.drillGuideType = int(guide->type());
    if (const auto& tune = buildState(view_).tuneSizing) tune(context);
    return context.withoutCancelFlags();
}

void Build::updateInfo() {
    const std::shared_ptr<MXDrillGuide> guide = guideState(view_).drillGuide;
    if (!guide) return;
    MXVolumeContext context = sizingContext();
    Info::update(*guide, plannedArch(), plannedSleeves(), Preview::undercutOptions(view_), context);
}

bool Build::commonChecks(MXDrillGuide& guide) {
    const MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    const int n = guide.nodeCount();
    SRViewMXAdd add(view_);
    if (n < 2) {
        if (guide.renderMode == MXDrillGuideRenderModePreview) {
            platform::log(QStringLiteral("Delete drillGuide arch : not enough points"));
            view3d::PlanActors(view_).deleteActorFromActorsDictionaryWithKey(QString::fromLatin1(MXSRDrillArchActor));
        } else {
            platform::log(QStringLiteral("Delete drillGuide : not enough points"));
            Actors(view_).deleteBuiltActor();
        }
        add.shouldUpdateDisplayWindowController();
    }
    if (n == 2) add.shouldUpdateDisplayWindowController();
    if (guide.type() == MXDrillGuideTypeUndefined) {
        // A guide of no type takes the type of the mode it is designed in.
        if (!Modes::isGuideMode(s.mode)) {
            platform::logError(QStringLiteral("generateDrillGuide called with MXDrillGuideTypeUndefined"));
            return false;
        }
        RecordEditor(&guide, view_).adoptType(Modes::guideTypeOf(s.mode));
    }
    if (drillGuideRestsOn(guide.type(), MXDrillGuideSupport::Model) && !Queries::hasModel(view_, MXImportedActorStudyModel) &&
        !Queries::hasModel(view_, MXImportedActorWaxUp)) {
        platform::log(QStringLiteral("generateDrillGuide : importedActor are both nil"));
        return false;
    }
    return true;
}

BuildProgress* Build::progressWindow() const { return buildState(view_).progress.get(); }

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
        // Its boxes reach further than planned; the build squares its ends where they were planned.
        input.clipBoxes = NodeSolids::clipBoxes(guide.get(), maxillary, NodeSolids::kClipDistalOffset + ArchEnds::kBuildReach);
        snap->archEnds = ArchEnds::of(*guide, maxillary);
        if (guideState(view_).palatalMucosaSupported) input.palatal = NodeSolids::palatal(guide.get(), maxillary);
        input.thickness = guide->thickness();
        input.extraReach = PreviewArch::kBuildExtraReach;
        input.maxillary = maxillary;
        // The build's arch has no holes: the sleeves' clearances are cut in the fine grid.
        snap->makeArch = [input](MXVolumeContext& ctx) { return PreviewArch::build(input, ctx); };
        // It is trimmed to the thickness from the surface the surface volume was made of.
        const SurfaceSource source = SurfaceVolumeHost::sourceFor(view_);
        snap->archSurface = [source] { return SurfaceVolume::guideSurface(source); };
        // The surface the guide rests on, copied here: the working model (else the wax-up) for a
        // tooth-supported guide, the bone for a bone-supported one.
        vtkSmartPointer<vtkPolyData> surface;
        switch (drillGuideLimitsRow(guide->type()).support) {
        case MXDrillGuideSupport::Bone: surface = boneSurface(view_, *guide); break;
        case MXDrillGuideSupport::Model:
            surface = worldModel(view_, MXImportedActorStudyModel);
            if (!surface) surface = worldModel(view_, MXImportedActorWaxUp);
            if (surface) surface = MXMeshUtilities::polydataLargestRegionFromPolydata(surface);
            break;
        }
        if (surface) snap->patientSurface = patientSurface(view_, surface, snap, maxillary);
        // The built guide is measured against the surface as the dentist has it.
        snap->scan = surface;
    }
    snap->extendBoundaries = [](vtkPolyData* mesh, bool reverse, std::optional<double> level) {
        return PatientSurface::polydataWithBoundaryWallFromPolydata(mesh, reverse, level);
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
    snap->undercutRemoval = UndercutsView(view_).booleanOperationOnUndercuts();
    const Undercuts& undercuts = UndercutsView::stateOf(view_).undercuts;
    snap->sagittalAngle = float(undercuts.sagittalInsertionAngle());
    snap->coronalAngle = float(undercuts.coronalInsertionAngle());
    // The markers as spheres in world coordinates.
    snap->markers = markerMeshes(view_);
    // The teeth to extract in world coordinates, the crowns among them in their pontic shape: the
    // crowns are swapped for the copy and given back at once.
    if (MXTeethServices* teeth = MXTeethServices::shared()) {
        const QStringList crowns = teeth->arrayCrownNumbers(view_);
        const QList<vtkSmartPointer<vtkActor>> swapped = teeth->arrayChangeCrownToPontic(view_);
        for (const vtkSmartPointer<vtkActor>& tooth : teeth->toothActorsToExtract(view_))
            if (tooth) snap->teethToExtract.push_back(SRViewMXPolydata::polyDataFromActor(tooth));
        teeth->changePonticToCrownWithActorArray(view_, swapped, crowns);
    }
    snap->reverseUndercutScan = maxillary;
    snap->subtractAntagonist = guide->substractAntagonist;
    snap->smoothAntagonist = guide->smoothAntagonist;
    if (snap->subtractAntagonist) snap->antagonist = worldModel(view_, MXImportedActorAntagonist);
    context.reverseUndercutVolumeDataScan = maxillary;
    context.drillGuideType = int(guide->type());
    // No alert from the worker: a build that fails says why in one alert when it ends.
    context.alert = nullptr;
    if (const auto& tune = buildState(view_).tuneSizing) tune(context);
    if (const auto& tune = buildState(view_).tune) tune(*snap, context);
    return snap;
}

BuildControl::Hooks Build::hooks() {
    SRView* view = view_;
    BuildControl::Hooks h;
    h.prepare = [view]() -> BuildControl::Job {
        BuildViewState& state = buildState(view);
        std::shared_ptr<MXVolumeContext> context;
        std::shared_ptr<BuildSnapshot> snap;
        if (state.pending) {
            // The snapshot the Build press has checked.
            context = state.pending->context;
            snap = state.pending->snapshot;
            state.pending.reset();
        } else {
            context = std::make_shared<MXVolumeContext>();
            snap = Build(view).snapshot(*context);
        }
        if (!snap) return {};
        state.progress = std::make_unique<BuildProgress>(BuildProgress::title(snap->containsImplant()),
                                                         [view] { Build(view).cancel(); });
        state.progress->show();
        const std::function<void(int)> workerStep = state.workerStep;
        return [snap, context, workerStep](const BuildControl::WorkerContext& worker) {
            MXVolumeContext ctx = *context;
            ctx.cancelDrillGuide = worker.cancel;
            BuildPipeline pipeline(ctx);
            const BuildResult built = pipeline.run(*snap, [&worker, &workerStep](int step, int percent) {
                platform::log(QStringLiteral("Drill Guide Build: step %1 (%2 %)").arg(step).arg(percent));
                if (worker.progress) worker.progress();
                if (workerStep) workerStep(step + 1);
            });
            BuildControl::Result result;
            // The corners the mesher put at one place joined: an STL of it reads back as the same
            // closed surface.
            if (built.mesh && ctx.stageReached) ctx.stageReached(BuildStage::kCleanUp);
            if (built.mesh && !worker.cancelled())
                result.mesh = BuildPipeline::withoutDegenerateTriangles(built.mesh, [&worker] { return worker.cancelled(); });
            if (built.failure != BuildFailure::Cancelled) {
                result.reason = built.reason;
                result.failure = built.failure;
            }
            result.neededSpacing = built.spacing[2];
            result.insideVertices = built.insideVertices;
            result.deepestInside = built.deepestInside;
            for (int a = 0; a < 3; ++a) result.deepestAt[a] = built.deepestAt[a];
            return result;
        };
    };
    h.undoEnabled = &Undo::setEnabled;
    h.progress = [view](int step) {
        if (BuildProgress* window = buildState(view).progress.get()) window->advance(step);
    };
    h.cancelling = [view] {
        platform::log(QStringLiteral("Cancelling Drill Guide Build..."));
        BuildViewState& state = buildState(view);
        if (!state.progress) {
            state.progress = std::make_unique<BuildProgress>(QString(), [view] { Build(view).cancel(); });
            state.progress->show();
        }
        state.progress->cancelling();
    };
    h.closeProgress = [view] { buildState(view).progress.reset(); };
    h.show = [view](vtkSmartPointer<vtkPolyData> mesh) { return Build(view).showBuilt(std::move(mesh)); };
    h.succeeded = [view] {
        view3d::Alerts::postUserNotification(QStringLiteral("Drill Guide Build Succeeded"));
        commonEnd(view);
    };
    // The control logs the reason ("Drill guide build failed: ..."); the dentist is told why, and
    // the preview hook follows.
    h.failed = [view](const BuildControl::Failure& failure) {
        // A guide deleted meanwhile has nothing left to be told about.
        if (const std::shared_ptr<MXDrillGuide> guide = guideState(view).drillGuide)
            alertBuildFailure(failure, *guide, Build(view).plannedSleeves());
    };
    h.preview = [view] {
        editorOf(view).buildChanged();
        Preview(view).generate(true);
    };
    h.restore = [view](bool builtShown) {
        BuildViewState& state = buildState(view);
        const std::optional<double> before = std::exchange(state.resolutionBefore, std::nullopt);
        const std::shared_ptr<MXDrillGuide> guide = guideState(view).drillGuide;
        if (!guide) return false;
        RecordEditor editor(guide.get(), view);
        if (before && *before != guide->resolution) editor.setBuildResolution(*before);
        // The built guide the build was pressed over, still on screen: it stays, as it was.
        if (!builtShown || !actorMesh(view, MXSRDrillGuideActor)) return false;
        editor.showBuilt();
        commonEnd(view);
        return true;
    };
    return h;
}

}  // namespace mx::guide
