/*
 * Manages the undercuts of a guide design: the removal switch, the two insertion angles, the grid
 * that shows the insertion direction and the undercut-free model. renderNoUndercutsActor() takes a
 * snapshot of the surface and settings on the main thread, a worker computes the model from it,
 * and a last task on the main thread ends the run and shows, keeps or removes the model. The run,
 * the settings, the executor and the wait window are shared through UndercutsViewState, and the
 * actors are found by key in the view's actor dictionary. A changed angle or quality removes the
 * model, since it no longer matches the settings. Workspace steps reset this state at the start
 * and ask a running computation to stop at the end.
 */
#include "plugin/guide/GuideUndercuts.h"

#include <QPointer>

#include <algorithm>
#include <array>

#include <vtkActor.h>
#include <vtkMapper.h>
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include "host/surface/SRView.h"
#include "host/widgets/WaitRendering.h"
#include "platform/Dispatch.h"
#include "platform/Exceptions.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideAlerts.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/GuidePreview.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/guide/GuideUndo.h"
#include "plugin/guide/logic/BoneRegion.h"
#include "plugin/guide/GuideEdits.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/Alerts.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRWorkspaceSteps.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx::guide {

namespace {

// Drawing, turning and deleting the grid all use this key, and its presence in the dictionary is
// what tells that a grid is shown.
constexpr char kGridKey[] = "MXSRSagittalInsertionGridActor";

bool inGuideMode(SRView* view) { return Modes::isGuideMode(MXSRViewPlanState::forView(view).mode); }

// The guide type the view's mode designs (none outside the design modes).
const GuideTypeRow* designedType(SRView* view) { return guideTypeOfMode(MXSRViewPlanState::forView(view).mode); }

// Whether the view's design rests on `support`.
bool designRestsOn(SRView* view, MXDrillGuideSupport support) {
    // Outside the design modes there is no row, so the answer is false for every surface.
    const GuideTypeRow* row = designedType(view);
    return row && drillGuideRestsOn(row->type, support);
}

// A missing dictionary or key gives null. The pointer is borrowed from the dictionary's entry: do
// not keep it past the deletion of that entry.
vtkActor* registered(SRView* view, const char* key) {
    const MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
    return s.actors ? s.actors->actorDictionary.value(QString::fromLatin1(key)).Get() : nullptr;
}

// The actor's mesh with the actor's matrix applied (a new mesh); null without a mesh.
vtkSmartPointer<vtkPolyData> worldMesh(vtkActor* actor) {
    vtkMapper* mapper = actor ? actor->GetMapper() : nullptr;
    auto* mesh = mapper ? vtkPolyData::SafeDownCast(mapper->GetInput()) : nullptr;
    if (!mesh || mesh->GetNumberOfPoints() == 0) return nullptr;
    auto transform = vtkSmartPointer<vtkTransform>::New();
    transform->SetMatrix(actor->GetMatrix());
    auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    filter->SetInputData(mesh);
    filter->SetTransform(transform);
    filter->Update();
    vtkSmartPointer<vtkPolyData> out = vtkSmartPointer<vtkPolyData>::New();
    // The filter passes the cells on by reference, so the deep copy is what separates the result
    // from the displayed mesh before a worker reads it.
    out->DeepCopy(filter->GetOutput());
    return out;
}

// The model the tooth-supported guide rests on: the working model, else the wax-up.
vtkActor* guideModelActor(SRView* view) {
    MXModelServices* models = MXModelServices::shared();
    if (!models) return nullptr;
    vtkActor* model = models->importedActorAtIndex(view, MXImportedActorStudyModel);
    return model ? model : models->importedActorAtIndex(view, MXImportedActorWaxUp);
}

// The patient surface's actor of the view's mode (the bone iso-surface in a design resting on bone).
vtkActor* patientSurfaceActor(SRView* view) {
    const GuideTypeRow* design = designedType(view);
    // Outside a design the surface is the model, as in a design that rests on one.
    switch (design ? supportOf(*design) : MXDrillGuideSupport::Model) {
    case MXDrillGuideSupport::Bone: return view->iso(0);
    case MXDrillGuideSupport::Model: break;
    }
    return guideModelActor(view);
}

UndercutsViewState::Executor platformExecutor() {
    // The computation goes to a global queue with high priority, its progress and its end to the
    // main queue. Both functions are members of the view's state, and renderNoUndercutsActor()
    // reads them there.
    return {[](UndercutsViewState::Task task) { platform::Dispatch::globalAsync(std::move(task), platform::QueuePriority::High); },
            [](UndercutsViewState::Task task) { platform::Dispatch::mainAsync(std::move(task)); }};
}

MXVolumeContext platformContext() {
    MXVolumeContext context;
    context.alert = [](const std::string& title, const std::string& message) {
        SRViewMXAdd::alertWithLocalizedTitle(QString::fromStdString(title), QString::fromStdString(message));
    };
    return context;
}

}  // namespace

UndercutsViewState::UndercutsViewState(SRView*) : executor(platformExecutor()), context(&platformContext) {}

// Defined here, where WaitRendering is a complete type, as deleting the wait window requires.
UndercutsViewState::~UndercutsViewState() = default;

UndercutsView::UndercutsView(SRView* view) : view_(view) { Q_ASSERT(view); }

UndercutsViewState& UndercutsView::stateOf(SRView* view) {
    return MXSRViewPlanState::forView(view).feature<UndercutsViewState>();
}

Undercuts& UndercutsView::undercuts() const { return stateOf(view_).undercuts; }

// ---- Settings -----------------------------------------------------------------------------------

bool UndercutsView::booleanOperationOnUndercuts() const { return undercuts().booleanOperationOnUndercuts(); }

void UndercutsView::setBooleanOperationOnUndercuts(bool on) {
    // Switching off makes the model transparent but leaves it in the dictionary, so switching on
    // again shows it without a new computation.
    if (vtkActor* model = registered(view_, MXSRUndercutsActor)) model->GetProperty()->SetOpacity(on ? 1.0 : 0.0);
    undercuts().setBooleanOperationOnUndercuts(on);
    refreshInfo();
    view_->setNeedsDisplay(true);
    editorOf(view_).undercutsChanged();
}

bool UndercutsView::undercutsPreviewHQ() const { return undercuts().undercutsPreviewHQ(); }

void UndercutsView::setUndercutsPreviewModeHQ(bool hq) { undercuts().setUndercutsPreviewModeHQ(hq); }

bool UndercutsView::choosePreviewQuality(bool highQuality) {
    // The question is put for the step down to low quality; the step up removes the model without
    // asking. A refusal returns before anything has changed.
    if (!highQuality && !Alerts::undercutsModelDeletion(view_)) return false;
    removeNoUndercutsActor();
    setUndercutsPreviewModeHQ(highQuality);
    return true;
}

Undercuts::AngleChange UndercutsView::setSagittalInsertionAngle(double degrees) {
    SRView* view = view_;
    // The question is handed over as a callback, so Undercuts decides whether it is put and the
    // answer becomes part of the returned change.
    const Undercuts::AngleChange change =
        undercuts().setSagittalInsertionAngle(degrees, [view] { return Alerts::undercutsModelDeletion(view); });
    // The model was computed for the old direction, so it goes, and the grid is turned to the new
    // one.
    if (change == Undercuts::AngleChange::Changed) {
        removeNoUndercutsActor();
        refreshInfo();
        rotateInsertionGrid();
    }
    // Told whatever the outcome, a refused angle included.
    editorOf(view_).undercutsChanged();
    return change;
}

Undercuts::AngleChange UndercutsView::setCoronalInsertionAngle(double degrees) {
    SRView* view = view_;
    const Undercuts::AngleChange change =
        undercuts().setCoronalInsertionAngle(degrees, [view] { return Alerts::undercutsModelDeletion(view); });
    // request() takes both angles, so a new coronal angle makes the model as outdated as a new
    // sagittal one does.
    if (change == Undercuts::AngleChange::Changed) {
        removeNoUndercutsActor();
        refreshInfo();
        rotateInsertionGrid();
    }
    editorOf(view_).undercutsChanged();
    return change;
}

UndercutOptions UndercutsView::infoOptions() const { return undercuts().infoOptions(); }

void UndercutsView::refreshInfo() {
    const std::shared_ptr<MXDrillGuide> guide = MXSRViewPlanState::forView(view_).feature<MXGuideViewState>().drillGuide;
    // The preview's information is updated when a guide record exists; without one there is
    // nothing to describe.
    if (guide) Preview(view_).updateInfo();
}

// ---- Insertion grid -----------------------------------------------------------------------------

void UndercutsView::showInsertionGrid() {
    // Not a pure display switch: with the removal off, the call below also resets the insertion
    // angles.
    if (booleanOperationOnUndercuts())
        renderInsertionGridActor();
    else
        removeInsertionGridActor();
}

void UndercutsView::renderInsertionGridActor() {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    // A grid already shown is left as it is, without being turned again; the setters of the angles
    // do that themselves.
    if (!inGuideMode(view_) || !s.actors || registered(view_, kGridKey)) return;
    SRViewMXPolydata polydata(view_);
    vtkActor* actor =
        polydata.actorFromOsirixForDictionary(s.actors->actorDictionary, QString::fromLatin1(kGridKey), Undercuts::insertionGridLines());
    if (!actor) return;
    actor->GetProperty()->SetColor(0.0, 1.0, 0.0);
    actor->GetProperty()->SetOpacity(0.4);
    actor->PickableOff();
    actor->DragableOff();
    // With its own origin and orientation at zero, the actor is placed by the user transform
    // alone, which rotateInsertionGrid() sets.
    actor->SetOrigin(0.0, 0.0, 0.0);
    actor->SetOrientation(0.0, 0.0, 0.0);
    rotateInsertionGrid();
}

void UndercutsView::removeInsertionGridActor() {
    // Hiding the grid loses the angles without a question, so the next grid starts from the reset
    // values.
    undercuts().resetInsertionAngles();
    view3d::PlanActors(view_).deleteActorFromActorsDictionaryWithKey(QString::fromLatin1(kGridKey));
    view_->setNeedsDisplay(true);
}

void UndercutsView::rotateInsertionGrid() {
    vtkActor* grid = registered(view_, kGridKey);
    // Reached as well when an angle changes while no grid is shown. The angle is kept by then, and
    // renderInsertionGridActor() applies it when it draws the grid.
    if (!grid) {
        platform::log(QStringLiteral("*** No InsertionGrid Actor"));
        return;
    }
    // The centre of the patient surface's bounds (the origin without a surface).
    double centre[3] = {0.0, 0.0, 0.0};
    if (vtkActor* surface = patientSurfaceActor(view_)) {
        double b[6];
        surface->GetBounds(b);
        // VTK marks empty bounds by a minimum above the maximum; the centre then stays at the
        // origin. Bounds from -20 to 60 along x give 0.5 * 40 = 20.
        if (b[0] <= b[1]) {
            for (int i = 0; i < 3; ++i) centre[i] = 0.5 * (b[2 * i] + b[2 * i + 1]);
        }
    }
    const Undercuts& u = undercuts();
    // The transform is built from the full angles and replaces the previous one, so repeated calls
    // do not add up.
    grid->SetUserTransform(Undercuts::insertionGridTransform(centre, u.sagittalInsertionAngle(), u.coronalInsertionAngle()));
    view_->setNeedsDisplay(true);
}

// ---- Undercut-free model ------------------------------------------------------------------------

UndercutRequest UndercutsView::request() const {
    // Reads actors, modes and the guide record, so it has to run on the main thread before the
    // worker starts. A request can come back without a mesh; the run then ends without a model.
    UndercutRequest r;
    const MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    MXModelServices* models = MXModelServices::shared();
    const Undercuts& u = undercuts();
    r.maxillary = models && models->isMaxillary(view_);
    r.sagittalAngle = u.sagittalInsertionAngle();
    r.coronalAngle = u.coronalInsertionAngle();
    r.lowQuality = !u.undercutsPreviewHQ();
    const GuideTypeRow* design = guideTypeOfMode(s.mode);
    // Without a design mode the type and the surface stay unset, while the jaw, angles and quality
    // are already filled in.
    if (!design) {
        platform::log(QStringLiteral("*** renderNoUndercutsActor : undefined mode "));
        return r;
    }
    r.guideType = design->type;
    switch (supportOf(*design)) {
    case MXDrillGuideSupport::Bone: {
        const std::shared_ptr<MXDrillGuide> guide = MXSRViewPlanState::forView(view_).feature<MXGuideViewState>().drillGuide;
        vtkActor* iso = view_->iso(0);
        // Each missing part is logged under its own text and leaves the mesh null, which the check
        // after the chain logs once more.
        if (!guide || guide->nodeCount() == 0) {
            platform::log(QStringLiteral("*** drillGuide.guideCurvedPath.nodes.count == 0 "));
        } else if (!iso) {
            platform::log(QStringLiteral("*** iso[0] is nil!! "));
        } else if (auto* mapper = iso->GetMapper()) {
            double matrix[16];
            vtkMatrix4x4* m = iso->GetMatrix();
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) matrix[4 * i + j] = m->GetElement(i, j);
            // The matrix goes along row by row, because the mapper's mesh is in the actor's own
            // coordinates.
            r.mesh = Undercuts::connectedIsoSurface(vtkPolyData::SafeDownCast(mapper->GetInput()), matrix,
                                                    BoneRegion::nodesOf(*guide));
        }
        if (!r.mesh) platform::log(QStringLiteral("*** _isoWithoutUndercutsForPreview connectedIso0 is NULL"));
        // High quality with the guide built: only the surface within the built guide's box.
        vtkActor* built = registered(view_, MXSRDrillGuideActor);
        // In low quality, or while the guide is not built, the whole connected surface is kept.
        if (r.mesh && !r.lowQuality && guide && guide->renderMode == MXDrillGuideRenderModeBuilt && built) {
            double surface[6], box[6];
            r.mesh->GetBounds(surface);
            built->GetBounds(box);
            // The crop is the overlap of the two boxes on each axis: a surface from 0 to 50 and a
            // guide from 30 to 80 give 30 to 50. With 0 to 10 and 20 to 30 the result is 20 to 10,
            // a minimum above the maximum, so the boxes do not meet. Boxes that just touch count
            // as overlapping.
            std::array<double, 6> crop{};
            bool overlap = true;
            for (int i = 0; i < 3; ++i) {
                crop[size_t(2 * i)] = std::max(surface[2 * i], box[2 * i]);
                crop[size_t(2 * i + 1)] = std::min(surface[2 * i + 1], box[2 * i + 1]);
                overlap = overlap && crop[size_t(2 * i)] <= crop[size_t(2 * i + 1)];
            }
            // Boxes that do not meet leave the crop unset, and the surface is used uncropped.
            if (overlap) r.cropBounds = crop;
        }
        break;
    }
    case MXDrillGuideSupport::Model:
        // The actor's matrix is already applied to this mesh, so the request needs none beside it.
        r.mesh = worldMesh(guideModelActor(view_));
        if (!r.mesh) platform::log(QStringLiteral("*** modelPolyData is nil"));
        break;
    }
    return r;
}

// True means that a computation was started, not that a model exists: the model or the failure
// arrives later on the main thread. The checks that can turn the request down, the question to the
// user among them, stand before the worker starts, because a run that was granted has to reach
// finish().
bool UndercutsView::renderNoUndercutsActor() {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    // A design on the bone needs a node: the bone's region around the first one.
    if (designRestsOn(view_, MXDrillGuideSupport::Bone)) {
        const std::shared_ptr<MXDrillGuide> guide = s.feature<MXGuideViewState>().drillGuide;
        if (!guide || guide->drillGuideElements.isEmpty()) {
            view3d::Alerts::alertNeedOnePoint();
            return false;
        }
    }
    Undercuts& u = undercuts();
    // Tested before the question about the long operation, so the user is not asked about a run
    // that cannot start.
    if (u.isBusy()) return false;
    if (u.undercutsPreviewHQ() && !Alerts::noUndercutsLongOperation()) return false;
    // Undercuts can still refuse here, and then nothing has been changed yet.
    std::optional<Undercuts::Run> run = u.request();
    if (!run) return false;

    UndercutsViewState& state = stateOf(view_);
    // Shared, so the task can be copied without copying the request. From here on, changes to the
    // angles or the guide do not reach this run's settings.
    auto snapshot = std::make_shared<UndercutRequest>(request());
    MXVolumeContext context = state.context ? state.context() : MXVolumeContext();
    // The context holds a bare pointer to the flag. The shared pointer captured by the worker has
    // to live as long as the context is used.
    context.cancelUndercuts = run->cancel.get();
    const bool hq = !snapshot->lowQuality;
    QPointer<SRView> target(view_);
    const std::function<void(UndercutsViewState::Task)> toMain = state.executor.main;
    const std::shared_ptr<std::atomic<bool>> cancelFlag = run->cancel;  // kept alive for the worker
    const int runId = run->id;
    // Undo stays off while a run is under way; the closing task turns it on again once no run is
    // busy.
    Undo::setEnabled(false);
    // The view pointer is just copied on the worker. It is tested and used in the tasks sent to
    // the main thread, where the view lives.
    state.executor.worker([snapshot, context, cancelFlag, toMain, target, runId, hq]() mutable {
        Undercuts::Outcome outcome = Undercuts::Outcome::Failed;
        vtkSmartPointer<vtkPolyData> model;
        // The wait window of the grid work, shown and closed on the main thread.
        Undercuts::Hooks hooks;
        hooks.showProgress = [toMain, target](const char* title) {
            // Copied into a QString before the task is posted, as the title's characters need not
            // outlive this call.
            const QString text = QString::fromLatin1(title);
            toMain([target, text] {
                if (target) UndercutsView(target.data()).showWaitWindow(text);
            });
        };
        hooks.closeProgress = [toMain, target] {
            toMain([target] {
                if (target) UndercutsView(target.data()).closeWaitWindow();
            });
        };
        // The run ends all the same when its work throws: without a model, and told unless it was
        // cancelled meanwhile.
        const std::string error = platform::runCatching([&] {
            // Without a mesh nothing is computed: the model stays null with no error, and the
            // closing task treats the run as failed.
            if (snapshot->mesh) model = Undercuts::computeModel(*snapshot, context, hooks, &outcome);
        });
        if (!error.empty()) platform::logError(QStringLiteral("Undercuts model not computed : %1").arg(QString::fromStdString(error)));
        toMain([target, model, runId, hq, cancelFlag, error] {
            if (!target) return;
            // A run cancelled before it ended was asked for no more: its error is only logged.
            const bool tell = !error.empty() && !cancelFlag->load(std::memory_order_acquire);
            UndercutsView view(target.data());
            const bool current = view.undercuts().finish(runId);  // false: a run from before the workspace's reset
            // Comes before the return for an outdated run, so such a run also gives Undo back,
            // unless a newer one is still busy.
            if (!view.undercuts().isBusy()) Undo::setEnabled(true);
            // An outdated run must not touch the wait window or the model, which may belong to a
            // newer run by now.
            if (!current) return;
            view.closeWaitWindow();
            // The model is tested before the cancel flag, so a run that finished in spite of a
            // cancel still shows its model. The flag matters when there is none: it separates a
            // cancel, which keeps the old model, from a failure, which removes it.
            if (model) {
                view.showModel(model);
                if (hq) view3d::Alerts::postUserNotification(QStringLiteral("No Undercuts Model Build Succeeded"));
            } else if (cancelFlag->load(std::memory_order_acquire)) {
                // Cancelled: the model shown before the request (or none) stays as it was.
                platform::log(QStringLiteral("renderNoUndercutsActor : cancelled"));
            } else {
                platform::log(QStringLiteral("*** renderNoUndercutsActor : polydata is nil"));
                view.removeNoUndercutsActor();
            }
            editorOf(target.data()).undercutsChanged();
            // Told last, once the run's state is settled (the alert runs a modal loop).
            if (tell) Alerts::undercutsModelNotBuilt(QString::fromStdString(error));
        });
    });
    return true;
}

void UndercutsView::showModel(vtkPolyData* mesh) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.actors) return;
    // The new actor takes the same key, so the previous one is deleted first.
    removeNoUndercutsActor();
    vtkActor* actor =
        SRViewMXPolydata(view_).actorFromOsirixForDictionary(s.actors->actorDictionary, QString::fromLatin1(MXSRUndercutsActor), mesh);
    if (!actor) return;
    // The design's colour (outside a design, the last type's).
    const double* colour = rowOrLast(designedType(view_)).undercutModelColour;
    actor->GetProperty()->SetColor(colour[0], colour[1], colour[2]);
    actor->GetProperty()->SetOpacity(1.0);
    // Picks pass through the model to what lies behind it, and it cannot be dragged away from the
    // surface it was computed from.
    actor->PickableOff();
    actor->DragableOff();
    view_->setNeedsDisplay(true);
    SRViewMXAdd(view_).shouldUpdateDisplayWindowController();
}

bool UndercutsView::cancel() {
    // This asks the run to stop and does not wait for it. Without a run to cancel, no window is
    // opened.
    if (!undercuts().cancel()) return false;
    UndercutsViewState& state = stateOf(view_);
    const QString text = MXLocalization::localizedString(QStringLiteral("Cancelling Undercuts Operation..."));
    // A progress window already open is reused with the new text. It stays until the run closes
    // it, so the user sees that the cancel is still under way.
    if (!state.cancelWindow) {
        state.cancelWindow = std::make_unique<WaitRendering>(text);
        state.cancelWindow->showWindow(view_->window());
    }
    state.cancelWindow->setString(text);
    return true;
}

// The same request to stop, without a window; used when the workspace ends.
void UndercutsView::cancelSilently() { undercuts().cancel(); }

void UndercutsView::showWaitWindow(const QString& text) {
    UndercutsViewState& state = stateOf(view_);
    // The same test also keeps the first title of a run until its window is closed.
    if (state.cancelWindow) return;  // the cancel's text stays
    state.cancelWindow = std::make_unique<WaitRendering>(MXLocalization::localizedString(text));
    state.cancelWindow->showWindow(view_->window());
}

void UndercutsView::closeWaitWindow() {
    UndercutsViewState& state = stateOf(view_);
    // Both the progress hook and the closing task of a run come here, so the second call finds no
    // window and does nothing.
    if (!state.cancelWindow) return;
    state.cancelWindow->close();
    state.cancelWindow.reset();
}

QString UndercutsView::cancelWindowText() const {
    const UndercutsViewState& state = stateOf(view_);
    return state.cancelWindow ? state.cancelWindow->string() : QString();
}

bool UndercutsView::renderNoUndercutsActorAsked() {
    // The result tells whether the user agreed to lose the present model. It stays true when the
    // computation was then refused or could not start.
    if (!Alerts::undercutsModelDeletion(view_)) return false;
    renderNoUndercutsActor();
    return true;
}

void UndercutsView::removeNoUndercutsActor() {
    // Asks no question and requests no redraw itself; callers that need the user's consent get it
    // first.
    view3d::PlanActors(view_).deleteActorFromActorsDictionaryWithKey(QString::fromLatin1(MXSRUndercutsActor));
}

namespace {

// The undercut state at a workspace's start (the settings' defaults, a running computation dropped)
// and at its end (a running computation asked to stop).
void registerUndercutsSteps() {
    using view3d::Phase;
    using view3d::WorkspaceSteps;
    WorkspaceSteps::add(Phase::Start, 13, QStringLiteral("undercut settings"), [](SRView* view) {
        UndercutsViewState& state = UndercutsView::stateOf(view);
        // After the reset, finish() returns false for a run from before it, so its result is
        // dropped. Such a run returns before it closes the wait window, which is why the window is
        // closed here.
        state.undercuts.reset();
        if (state.cancelWindow) state.cancelWindow->close();
        state.cancelWindow.reset();
    });
    WorkspaceSteps::add(Phase::End, 31, QStringLiteral("undercuts stopped"),
                        [](SRView* view) { UndercutsView(view).cancelSilently(); });
}

// Initialising this constant is what runs the registration when the library loads; its value is
// not read.
const bool undercutsStepsRegistered = (registerUndercutsSteps(), true);

}  // namespace

}  // namespace mx::guide
