// Tooth extraction: the previews (worker over copies, lists changed on the main thread only), their
// display, and the extraction of the selected extractor tooth from the working model.
#include "plugin/teeth/TeethExtraction.h"

#include <QPair>
#include <QPointer>
#include <QString>

#include <atomic>
#include <exception>
#include <limits>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <vtkProperty.h>
#include <vtkRenderer.h>

#include "host/surface/SRView.h"
#include "host/widgets/WaitRendering.h"
#include "platform/Exceptions.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "plugin/core/MXAlert.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXRun.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethAlerts.h"
#include "plugin/teeth/logic/ExtractionMeshes.h"
#include "plugin/teeth/logic/TeethShapes.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/teeth/TeethDeletion.h"
#include "plugin/teeth/TeethSelection.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/OpacityPresetKinds.h"
#include "plugin/teeth/logic/RecordEditor.h"
#include "plugin/teeth/TeethUndo.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx::teeth {

namespace {

using Mesh = vtkSmartPointer<vtkPolyData>;

// The working model's colour.
constexpr double kPreviewColor[3] = {1.0, 0.7, 0.7};
constexpr double kDisabledColor[3] = {0.7, 0.7, 0.7};

quint64 nextGeneration() {
    static std::atomic<quint64> counter{0};
    return ++counter;
}

// The extraction's state of one 3D view. Changed on the main thread only.
struct ExtractionState : MXSRViewFeatureState {
    explicit ExtractionState(SRView*) {}

    MXActorArray extractors;
    QList<Mesh> clips;
    QList<Mesh> cuts;
    QList<vtkSmartPointer<vtkActor>> previews;
    Mesh modelCopy;
    // Changed by every clearing: a worker result of another generation is dropped. Drawn from one
    // counter for the process, so that a later workspace's state never meets an old result's value.
    quint64 generation = nextGeneration();
    // Expires with the state: a result arriving after the workspace closed finds no state.
    std::shared_ptr<char> alive = std::make_shared<char>();
    bool bufferBusy = false;   // a full or clip rebuild runs
    bool reloadPending = false;
    // A full rebuild asked for while a rebuild ran (the working model or the teeth changed
    // meanwhile): it runs once the running one hands its result over, in place of a reload.
    bool fullReloadPending = false;
    bool cutBusy = false;      // a cut rebuild runs
    // Cut rebuilds asked for while one runs (tooth, show), run in turn afterwards.
    QList<QPair<MXActorPtr, bool>> pendingCuts;
    bool extracting = false;
    bool dragging = false;
};

ExtractionState& stateOf(SRView* view) { return MXSRViewPlanState::forView(view).feature<ExtractionState>(); }

// What a worker's result checks on the main thread before it touches the state: the view and the
// state it was asked for still exist.
struct Origin {
    QPointer<SRView> view;
    std::weak_ptr<char> state;
    bool gone() const { return !view || state.expired(); }
};

Origin originOf(SRView* view) { return {QPointer<SRView>(view), stateOf(view).alive}; }

int indexIn(const MXActorArray& actors, const vtkProp* prop) {
    if (!prop) return -1;
    for (int i = 0; i < actors.size(); ++i)
        if (actors[i].GetPointer() == prop) return i;
    return -1;
}

Mesh worldMesh(vtkActor* actor) { return actor ? SRViewMXPolydata::polyDataFromActor(actor) : Mesh(); }

// Whether a tooth is of the maxilla (its shape number's quadrant): its crown faces down, and the jaw
// it is cut from lies above the scan's surface.
bool isMaxillaryTooth(SRView* view, const vtkActor* actor) {
    const ActorSet* set = actorsOf(view);
    if (!set) return false;
    for (int i = 0; i < set->toothActors.size() && i < set->toothActorNumbers.size(); ++i)
        if (set->toothActors[i].GetPointer() == actor) return Shapes::isMaxillary(set->toothActorNumbers[i]);
    return false;
}

void redraw(SRView* view) { view->setNeedsDisplay(true); }

void configureWindow(SRView* view) { teeth::RecordEditor::teethChanged(view); }

// The entry at `i` of a list replaced by `value` (the list padded with empty entries up to i, so
// that it keeps the extractor list's indices).
template <class T>
void putAt(QList<T>& list, int i, T value, const T& filler) {
    while (list.size() < i) list.append(filler);
    if (i < list.size())
        list[i] = std::move(value);
    else
        list.append(std::move(value));
}

void deletePreviewAt(SRView* view, ExtractionState& s, int i) {
    if (i < 0 || i >= s.previews.size() || !s.previews[i]) return;
    SRViewMXPolydata(view).mx_deleteActor(s.previews[i]);
    s.previews[i] = nullptr;
}

// The preview actor of cut mesh i (none for a mesh without polygons) at `opacity`.
void makePreviewAt(SRView* view, ExtractionState& s, int i, double opacity) {
    if (i < 0 || i >= s.cuts.size()) return;
    deletePreviewAt(view, s, i);
    const Mesh& cut = s.cuts[i];
    vtkSmartPointer<vtkActor> actor;
    if (cut && cut->GetNumberOfPolys() > 0) {
        actor = SRViewMXPolydata(view).renderActorFromPolyData(cut, kPreviewColor, opacity, false);
        if (actor) actor->PickableOff();
    }
    putAt(s.previews, i, actor, vtkSmartPointer<vtkActor>());
    redraw(view);
}

// Runs a preview's computation on the worker; what stopped it when it threw ("not enough memory"),
// empty when it ran to its end.
std::string guarded(const std::function<void()>& work) {
    const std::string error = platform::runCatching(work);
    if (!error.empty()) platform::logError("extraction preview not computed: " + error);
    return error;
}

// The worker's hook before each computation (tests).
void reachWorkerStep(const char* step) {
    if (const auto& hook = Extraction::workerStep()) hook(step);
}

// After a computation that failed, every list holds an entry at the extractor's index i (an empty
// mesh, no preview where there was none), so that the lists keep the extractor list's indices.
void padEntriesTo(ExtractionState& s, int i) {
    if (i < 0) return;
    while (s.clips.size() <= i) s.clips.append(Mesh::New());
    while (s.cuts.size() <= i) s.cuts.append(Mesh::New());
    while (s.previews.size() <= i) s.previews.append(vtkSmartPointer<vtkActor>());
}

// A preview computation that failed is told, unless the previews it was for were cleared meanwhile.
void tellFailure(bool current, const std::string& error) {
    if (current) Alerts::extractionPreviewStopped(QString::fromStdString(error));
}

void rebuildCut(SRView* view, const MXActorPtr& actor, bool show);

// The next waiting cut rebuild, if any.
void runPendingCut(SRView* view) {
    ExtractionState& s = stateOf(view);
    if (s.cutBusy || s.pendingCuts.isEmpty()) return;
    const QPair<MXActorPtr, bool> next = s.pendingCuts.takeFirst();
    rebuildCut(view, next.first, next.second);
}

// The cut and preview of one extractor, from its clip; asked for while another runs, it waits.
void rebuildCut(SRView* view, const MXActorPtr& actor, bool show) {
    ExtractionState& s = stateOf(view);
    const int k = indexIn(s.extractors, actor);
    if (k < 0) return;
    if (s.clips.isEmpty()) {
        platform::log("Maxillon : *** Error in _generateExtractToothBooleanPolydataAtIndex: _mxex_extractClipModelPolydatas is empty.");
        return;
    }
    if (k >= s.clips.size()) return;
    if (s.cutBusy) {
        for (auto& pending : s.pendingCuts)
            if (pending.first == actor) {
                pending.second = show;
                return;
            }
        s.pendingCuts.append({actor, show});
        return;
    }
    s.cutBusy = true;
    const quint64 generation = s.generation;
    Mesh clip = s.clips[k];
    Mesh tooth = worldMesh(actor);
    const bool maxillary = isMaxillaryTooth(view, actor);
    const Origin origin = originOf(view);
    platform::Dispatch::globalAsync(
        [origin, view, generation, actor, clip, tooth, maxillary, show] {
            Mesh cut;
            const std::string error = guarded([&] {
                reachWorkerStep("cut");
                cut = ExtractionMeshes::cutTooth(clip, tooth, maxillary);
            });
            platform::Dispatch::mainAsync([origin, view, generation, actor, cut, show, error] {
                if (origin.gone()) return;
                ExtractionState& st = stateOf(view);
                st.cutBusy = false;
                const int i = indexIn(st.extractors, actor);
                // A cut that failed leaves the tooth's preview as it was.
                if (error.empty() && generation == st.generation && i >= 0 && i < st.clips.size()) {
                    putAt(st.cuts, i, cut, Mesh::New());
                    makePreviewAt(view, st, i, show ? 1.0 : 0.0);
                } else if (!error.empty() && generation == st.generation && i >= 0 && i < st.clips.size()) {
                    padEntriesTo(st, i);
                }
                configureWindow(view);
                if (!error.empty()) tellFailure(generation == st.generation, error);
                runPendingCut(view);
            });
        },
        platform::QueuePriority::High);
}

// What was asked for while a rebuild ran, once it has handed its result over: a full rebuild
// (which covers the selected tooth's reload), else the selected tooth's reload.
void runPendingReloads(SRView* view, bool show) {
    ExtractionState& st = stateOf(view);
    if (st.fullReloadPending) {
        st.fullReloadPending = false;
        st.reloadPending = false;
        Extraction(view).loadExtractPreviews();
    } else if (st.reloadPending) {
        st.reloadPending = false;
        Extraction(view).reloadSelectedExtractToothActorRender(show);
    }
}

struct ToothWork {
    MXActorPtr actor;
    Mesh tooth;
    bool maxillary;
    Mesh clip;
    Mesh cut;
};

}  // namespace

Extraction::Extraction(SRView* view) : view_(view) { Q_ASSERT(view); }

std::function<void(const char* step)>& Extraction::workerStep() {
    static std::function<void(const char*)> hook;
    return hook;
}

// ---- Full rebuild --------------------------------------------------------------------------------

void Extraction::loadExtractPreviews() {
    ExtractionState& s = stateOf(view_);
    if (s.extracting) return;
    // The running rebuild works on what was there when it started: this one follows it.
    if (s.bufferBusy) {
        s.fullReloadPending = true;
        return;
    }
    deleteAllExtractObjects();
    configureWindow(view_);
    // The extractor list: the marked extractor-shaped teeth in the tooth list's order.
    s.extractors.clear();
    std::vector<ToothWork> work;
    if (const ActorSet* set = actorsOf(view_)) {
        for (int i = 0; i < set->toothActors.size() && i < set->toothActorNumbers.size(); ++i) {
            const MXActorPtr& actor = set->toothActors[i];
            if (!teeth::Placement::isExtractorShapeNumber(set->toothActorNumbers[i])) continue;
            if (indexIn(set->toothActorsToExtract, actor) < 0) continue;
            s.extractors.append(actor);
            work.push_back({actor, worldMesh(actor), Shapes::isMaxillary(set->toothActorNumbers[i]), nullptr, nullptr});
        }
    }
    s.modelCopy = SRViewMXPolydata(view_).mxp_polyDataFromImportedActorAtIndex(MXImportedActorStudyModel);
    if (!s.modelCopy || work.empty()) {
        // No working model: no clips, hence no previews. No extractor: nothing to compute.
        configureWindow(view_);
        return;
    }
    s.bufferBusy = true;
    const quint64 generation = s.generation;
    SRView* view = view_;
    Mesh model = s.modelCopy;
    const Origin origin = originOf(view);
    platform::Dispatch::globalAsync(
        [origin, view, generation, model, work = std::move(work)]() mutable {
            const std::string error = guarded([&] {
                for (ToothWork& w : work) {
                    reachWorkerStep("clip");
                    w.clip = ExtractionMeshes::clipAroundTooth(model, w.tooth);
                    reachWorkerStep("cut");
                    w.cut = ExtractionMeshes::cutTooth(w.clip, w.tooth, w.maxillary);
                }
            });
            platform::Dispatch::mainAsync([origin, view, generation, work = std::move(work), error] {
                if (origin.gone()) return;
                ExtractionState& st = stateOf(view);
                st.bufferBusy = false;
                // A rebuild that failed makes no preview: the working model shows as it did.
                if (error.empty() && generation == st.generation) {
                    st.clips.clear();
                    st.cuts.clear();
                    for (int i = 0; i < st.extractors.size(); ++i) {
                        Mesh clip = Mesh::New(), cut = Mesh::New();
                        for (const ToothWork& w : work)
                            if (w.actor == st.extractors[i]) clip = w.clip, cut = w.cut;
                        st.clips.append(clip);
                        st.cuts.append(cut);
                    }
                    for (int i = 0; i < st.cuts.size(); ++i) makePreviewAt(view, st, i, 0.0);
                }
                configureWindow(view);
                if (!error.empty()) tellFailure(generation == st.generation, error);
                // A tooth added or moved meanwhile has its own reload now.
                runPendingReloads(view, Extraction(view).isExtractPreviewModeOn());
            });
        },
        platform::QueuePriority::High);
}

// ---- Selected tooth -------------------------------------------------------------------------------

void Extraction::reloadSelectedExtractToothActorRender(bool show) {
    ExtractionState& s = stateOf(view_);
    if (s.bufferBusy) {
        s.reloadPending = true;
        return;
    }
    vtkActor* selected = teeth::Selection(view_).getSelectedToothActor();
    const int k = extractorIndexForToothActor(selected);
    if (k < 0 || !s.modelCopy) {
        configureWindow(view_);
        return;
    }
    s.bufferBusy = true;
    configureWindow(view_);
    const quint64 generation = s.generation;
    SRView* view = view_;
    MXActorPtr actor = s.extractors[k];
    Mesh model = s.modelCopy;
    Mesh tooth = worldMesh(actor);
    const Origin origin = originOf(view);
    platform::Dispatch::globalAsync(
        [origin, view, generation, actor, model, tooth, show] {
            Mesh clip;
            const std::string error = guarded([&] {
                reachWorkerStep("clip");
                clip = ExtractionMeshes::clipAroundTooth(model, tooth);
            });
            platform::Dispatch::mainAsync([origin, view, generation, actor, clip, show, error] {
                if (origin.gone()) return;
                ExtractionState& st = stateOf(view);
                st.bufferBusy = false;
                const int i = indexIn(st.extractors, actor);
                // A clip that failed leaves the tooth's preview as it was, and the working model.
                if (error.empty() && generation == st.generation && i >= 0) {
                    putAt(st.clips, i, clip, Mesh::New());
                    rebuildCut(view, actor, show);
                } else if (!error.empty() && generation == st.generation && i >= 0 && !st.clips.isEmpty()) {
                    padEntriesTo(st, i);
                }
                configureWindow(view);
                if (!error.empty())
                    tellFailure(generation == st.generation, error);
                else if (show)
                    SRViewMXAdd(view).setOpacity(0.0, MXImportedActorStudyModel);
                runPendingReloads(view, show);
            });
        },
        platform::QueuePriority::High);
}

void Extraction::generateSelectedExtractToothActorRender(bool show) {
    const ExtractionState& s = stateOf(view_);
    const int k = extractorIndexForToothActor(teeth::Selection(view_).getSelectedToothActor());
    if (k >= 0) rebuildCut(view_, s.extractors[k], show);
}

// ---- Extractors coming and going --------------------------------------------------------------------

void Extraction::didAddExtractorToothActorValue(vtkActor* actor) {
    ExtractionState& s = stateOf(view_);
    if (!actor || indexIn(s.extractors, actor) >= 0) return;
    teeth::Placement(view_).setToothActorToExtract(actor, true);
    s.extractors.append(MXActorPtr(actor));
    reloadSelectedExtractToothActorRender(isExtractPreviewModeOn());
}

void Extraction::extractorActorWillBeDeletedWithValue(vtkActor* actor) {
    ExtractionState& s = stateOf(view_);
    teeth::Placement(view_).setToothActorToExtract(actor, false);
    const int k = indexIn(s.extractors, actor);
    if (k < 0) return;
    s.extractors.removeAt(k);
    auto fits = [k](const auto& list) { return list.isEmpty() || k < list.size(); };
    if (!fits(s.clips) || !fits(s.cuts) || !fits(s.previews)) {
        platform::log("Maxillon : *** Error in extractorActorWillBeDeletedWithValue");
        // The lists no longer follow the extractors: they are rebuilt from nothing.
        deleteAllExtractObjects();
        return;
    }
    if (!s.clips.isEmpty()) s.clips.removeAt(k);
    if (!s.cuts.isEmpty()) s.cuts.removeAt(k);
    if (!s.previews.isEmpty()) {
        deletePreviewAt(view_, s, k);
        s.previews.removeAt(k);
    }
}

void Extraction::deleteAllExtractObjects() {
    ExtractionState& s = stateOf(view_);
    s.generation = nextGeneration();
    s.clips.clear();
    s.cuts.clear();
    s.pendingCuts.clear();
    for (int i = int(s.previews.size()) - 1; i >= 0; --i) deletePreviewAt(view_, s, i);
    s.previews.clear();
}

void Extraction::deleteExtractorActors() { stateOf(view_).extractors.clear(); }

void Extraction::dropWorkingModelCopy() {
    ExtractionState& s = stateOf(view_);
    s.generation = nextGeneration();
    s.modelCopy = nullptr;
}

void Extraction::extractorToothWillMoveForActor(vtkProp* prop) {
    ExtractionState& s = stateOf(view_);
    if (s.dragging || !MXSRViewPlanState::forView(view_).mouseDownDidOccured || extractorIndexForToothActor(prop) < 0) return;
    s.dragging = true;
    SRViewMXAdd(view_).setOpacity(1.0, MXImportedActorStudyModel);
    setExtractViewsOpacity(0.0);
    redraw(view_);
}

void Extraction::extractorToothDidMoveForActor(vtkProp* prop) {
    ExtractionState& s = stateOf(view_);
    if (!s.dragging || extractorIndexForToothActor(prop) < 0) return;
    s.dragging = false;
    reloadSelectedExtractToothActorRender(isExtractPreviewModeOn());
}

// ---- Display ------------------------------------------------------------------------------------------

void Extraction::selectExtractActorForSelectedTooth() {
    setExtractViewsOpacity(0.0);
    setSelectedExtractToothOpacity(1.0);
}

void Extraction::setExtractViewsOpacity(double opacity) {
    for (const vtkSmartPointer<vtkActor>& actor : stateOf(view_).previews) {
        if (!actor) continue;
        actor->GetProperty()->SetOpacity(opacity);
    }
    redraw(view_);
}

void Extraction::setSelectedExtractToothOpacity(double opacity) {
    const ExtractionState& s = stateOf(view_);
    const int k = extractorIndexForToothActor(teeth::Selection(view_).getSelectedToothActor());
    if (k < 0 || k >= s.previews.size() || !s.previews[k]) return;
    s.previews[k]->GetProperty()->SetOpacity(opacity);
    redraw(view_);
}

void Extraction::setExtractorPreviewDisableForSelectedTooth() {
    const ExtractionState& s = stateOf(view_);
    const int k = extractorIndexForToothActor(teeth::Selection(view_).getSelectedToothActor());
    if (k < 0 || k >= s.previews.size() || !s.previews[k]) return;
    s.previews[k]->GetProperty()->SetColor(kDisabledColor[0], kDisabledColor[1], kDisabledColor[2]);
    redraw(view_);
}

// ---- State ----------------------------------------------------------------------------------------------

bool Extraction::isExtractBufferReady() const { return !stateOf(view_).bufferBusy; }

bool Extraction::isExtractPreviewComputing() const {
    // A reload or cut asked for meanwhile starts in the step that hands the running one's result
    // over: the flags do not drop between the two.
    const ExtractionState& s = stateOf(view_);
    return s.bufferBusy || s.cutBusy;
}

bool Extraction::isExtractPreviewModeOn() const { return MXTeethProcessState::shared().extractPreviewModeOn; }

void Extraction::previewFollowsSelection() {
    if (!isExtractPreviewModeOn()) return;
    vtkActor* selected = Selection(view_).getSelectedToothActor();
    if (selected && Placement(view_).isToothActorToExtract(selected)) return;
    view3d::Opacity::applyPreset(view_, view3d::OpacityPreset::ExtractionPreviewOff);
}

bool Extraction::allowedExtractForCurrentTooth() const {
    const ExtractionState& s = stateOf(view_);
    if (s.cutBusy || s.bufferBusy || s.extracting || s.previews.isEmpty()) return false;
    const int k = extractorIndexForToothActor(teeth::Selection(view_).getSelectedToothActor());
    return k >= 0 && k < s.previews.size() && s.previews[k];
}

int Extraction::extractorIndexForToothActor(const vtkProp* prop) const { return indexIn(stateOf(view_).extractors, prop); }

MXActorArray Extraction::extractorActors() const { return stateOf(view_).extractors; }
QList<Mesh> Extraction::clipMeshes() const { return stateOf(view_).clips; }
QList<Mesh> Extraction::cutMeshes() const { return stateOf(view_).cuts; }
QList<vtkSmartPointer<vtkActor>> Extraction::previewActors() const { return stateOf(view_).previews; }
vtkPolyData* Extraction::workingModelCopy() const { return stateOf(view_).modelCopy; }

// ---- The extraction ---------------------------------------------------------------------------------------

namespace {

// The working model without the tooth, cut on a worker while the wait window shows: the main thread
// serves its queue meanwhile (Dispatch::runMainQueueUntil) and blocks on nothing else. Empty, with
// the reason in `refusal`, when the cut refuses; what the cut threw is thrown again here.
Mesh cutOnWorker(const Mesh& model, const Mesh& tooth, bool maxillary, std::string& refusal) {
    struct Job {
        Mesh result;
        std::string refusal;
        std::exception_ptr thrown;
        std::atomic<bool> done{false};
    };
    const auto job = std::make_shared<Job>();
    platform::Dispatch::globalAsync(
        [job, model, tooth, maxillary] {
            try {
                reachWorkerStep("extraction");
                job->result = ExtractionMeshes::modelWithoutTooth(model, tooth, maxillary, &job->refusal);
            } catch (...) {
                job->thrown = std::current_exception();
            }
            job->done.store(true, std::memory_order_release);
        },
        platform::QueuePriority::High);
    platform::Dispatch::runMainQueueUntil([&job] { return job->done.load(std::memory_order_acquire); }, std::numeric_limits<int>::max());
    if (job->thrown) std::rethrow_exception(job->thrown);
    refusal = job->refusal;
    return job->result;
}

// One extraction in named steps. What the steps change is undone by one rollback, in the reverse
// order of the steps, whichever step stops the extraction short.
class ExtractionSteps {
public:
    ExtractionSteps(SRView* view, ExtractionState& state, MXModelServices* models, Mesh model)
        : view_(view), state_(state), models_(models), model_(std::move(model)),
          waxUpEmpty_(models->importedActorAtIndex(view, MXImportedActorWaxUp) == nullptr) {}

    // The original working model must stay recoverable: into the empty wax-up slot, or saved as
    // STL; going on without a backup takes a second, explicit answer. False: no extraction.
    bool backupAgreed() const {
        if (waxUpEmpty_) return true;
        bool saved = false;
        if (MXAlert::alertExtractSaveYes())
            saved = !models_->pathForExportSTLPolydata(view_, model_, QStringLiteral("StudyModel")).isEmpty();
        return saved || MXAlert::isAlertOkWithLocalizedTitle(
                            QStringLiteral("Extraction without backup"),
                            QStringLiteral("The working model has not been saved. After the extraction the original "
                                           "working model comes back only with Undo, while the plan is open. Extract anyway?"));
    }

    // A guide made on the working model goes with it: the question asked when the working model is
    // replaced by hand, whose Yes deletes the guide. `before`: the models and the guide as they are
    // now, taken before the question. False: no extraction, nothing changed.
    bool guideQuestionAgreed(const Extraction::ModelsAndGuide& before) {
        before_ = &before;
        return models_->allowsChangeForImportedActorAtIndex(view_, MXImportedActorStudyModel, true);
    }

    // The working model loses the tooth's volume as the preview showed it, cut on a worker with the
    // wait window; outside the tooth's box it stays as it was. Empty when refused (`refusal` says
    // why).
    Mesh cut(const Mesh& tooth, bool maxillary, std::string& refusal) {
        wait_ = std::make_unique<WaitRendering>(QStringLiteral("Extraction..."));
        wait_->showWindow(view_->window());
        state_.extracting = true;
        return cutOnWorker(model_, tooth, maxillary, refusal);
    }

    // Into the empty wax-up slot goes the original, hidden (and hidden again when the 3D window
    // opens again): the working model shows. False when the slot does not take it.
    bool keepOriginalAsWaxUp() {
        if (!waxUpEmpty_) return true;
        if (!models_->addImportedActorAtIndex(view_, MXImportedActorWaxUp, model_, false, QString())) return false;
        waxUpPut_ = true;
        SRViewMXAdd(view_).setOpacity(0.0, MXImportedActorWaxUp);
        models_->setHiddenAtRestore(view_, MXImportedActorWaxUp, true);
        return true;
    }

    // The working model replaced by `result`. False when its slot refuses the result.
    bool replaceWorkingModel(const Mesh& result) {
        models_->deleteImportedActorAtIndex(view_, MXImportedActorStudyModel, false);
        workingReplaced_ = true;
        return models_->addImportedActorAtIndex(view_, MXImportedActorStudyModel, result, false, QString());
    }

    // The extraction done: the wait closes, the dentist is told of the wax-up copy, the tooth goes,
    // the models and the guide as they were become the undo step, one with the tooth's deletion,
    // and `stored` writes the models and the plan together. The previews went with the old working
    // model (the rebuild its replacement asked for waited for the extraction): the extractors left,
    // and those added later, are cut from the new one.
    void finish(MXModelFileBatch& stored) {
        closeWait();
        if (waxUpEmpty_) MXAlert::alertExtractWaxUpCreated();
        teeth::Deletion(view_).deleteCurrentToothActor();
        teeth::Undo::registerExtraction(MXRun::undoManager(), *before_);
        stored.end();
        state_.extracting = false;
        Extraction(view_).loadExtractPreviews();
    }

    // The extraction stops short: the original working model goes back, the wax-up slot is empty
    // again when the copy was put there for this extraction (nothing stores it: the file batch
    // writes only the models still in their slots), the wait closes, the guide comes back, and the
    // previews, gone with the original, are cut again so that the tooth can be extracted again.
    void rollBack() {
        if (workingReplaced_) models_->addImportedActorAtIndex(view_, MXImportedActorStudyModel, model_, false, QString());
        if (waxUpPut_) {
            models_->deleteImportedActorAtIndex(view_, MXImportedActorWaxUp, false);
            models_->setHiddenAtRestore(view_, MXImportedActorWaxUp, false);
        }
        state_.extracting = false;
        closeWait();
        guideBack();
        if (workingReplaced_) Extraction(view_).loadExtractPreviews();
    }

private:
    void closeWait() {
        if (wait_) wait_->close();
    }

    // The guide back as it was, when the guide's question deleted it (or some of its nodes).
    void guideBack() {
        MXGuideServices* guides = MXGuideServices::shared();
        if (!guides || !before_ || !before_->guide.guide) return;
        const std::shared_ptr<MXDrillGuide> now = guides->getDrillGuide(view_);
        if (!now || now->point3DPositionArray.size() < before_->guide.guide->point3DPositionArray.size())
            guides->restoreGuide(view_, {before_->guide.guide->copy(), before_->guide.built});
    }

    SRView* view_;
    ExtractionState& state_;
    MXModelServices* models_;
    const Mesh model_;
    const bool waxUpEmpty_;
    const Extraction::ModelsAndGuide* before_ = nullptr;
    std::unique_ptr<WaitRendering> wait_;
    bool waxUpPut_ = false;
    bool workingReplaced_ = false;
};

}  // namespace

bool Extraction::extractCurrentTooth() {
    ExtractionState& s = stateOf(view_);
    MXModelServices* models = MXModelServices::shared();
    if (!models || s.extracting) return false;
    Mesh model = SRViewMXPolydata(view_).mxp_polyDataFromImportedActorAtIndex(MXImportedActorStudyModel);
    if (!model) return false;
    vtkActor* selected = teeth::Selection(view_).getSelectedToothActor();
    Mesh tooth = worldMesh(selected);
    if (!tooth) return false;

    ExtractionSteps steps(view_, s, models, model);
    if (!steps.backupAgreed()) return false;
    const ModelsAndGuide before = modelsAndGuide();
    if (!steps.guideQuestionAgreed(before)) return false;

    std::string refusal;
    Mesh result;
    const Origin origin = originOf(view_);
    try {
        result = steps.cut(tooth, isMaxillaryTooth(view_, selected), refusal);
    } catch (...) {
        if (!origin.gone()) steps.rollBack();
        throw;
    }
    // The main queue was served during the cut: a view closed meanwhile is left alone.
    if (origin.gone()) return false;
    if (ExtractionMeshes::isEmpty(result)) {
        platform::log("Maxillon : extraction refused, the working model is kept: " + refusal);
        steps.rollBack();
        Alerts::extractionRefused(QString::fromStdString(refusal));
        return false;
    }
    // The wax-up copy, the new working model and the plan without the extracted tooth are stored
    // together, once the tooth is deleted: a plan on the disk never lists the tooth beside the
    // model it was cut from.
    MXModelFileBatch stored(view_);
    if (!steps.keepOriginalAsWaxUp() || !steps.replaceWorkingModel(result)) {
        steps.rollBack();
        return false;
    }
    steps.finish(stored);
    return true;
}

Extraction::ModelsAndGuide Extraction::modelsAndGuide() const {
    ModelsAndGuide saved;
    MXModelServices* models = MXModelServices::shared();
    for (const int slot : {MXImportedActorStudyModel, MXImportedActorWaxUp}) {
        ModelsAndGuide::Slot& kept = slot == MXImportedActorStudyModel ? saved.working : saved.waxUp;
        kept.actor = models ? models->importedActorAtIndex(view_, slot) : nullptr;
        if (!kept.actor) continue;
        kept.mesh = SRViewMXPolydata(view_).mxp_polyDataFromImportedActorAtIndex(slot);
        kept.opacity = SRViewMXAdd(view_).getOpacityForImportedActorAtIndex(slot);
        kept.hiddenAtRestore = models->isHiddenAtRestore(view_, slot);
    }
    if (MXGuideServices* guides = MXGuideServices::shared()) saved.guide = guides->guideSnapshot(view_);
    return saved;
}

void Extraction::restoreModelsAndGuide(const ModelsAndGuide& saved) {
    MXModelServices* models = MXModelServices::shared();
    if (!models) return;
    {
        // Stored together, as the extraction stored them.
        MXModelFileBatch stored(view_);
        for (const int slot : {MXImportedActorWaxUp, MXImportedActorStudyModel}) {
            const ModelsAndGuide::Slot& kept = slot == MXImportedActorStudyModel ? saved.working : saved.waxUp;
            if (models->importedActorAtIndex(view_, slot) == kept.actor.GetPointer()) continue;
            if (kept.mesh) {
                if (!models->addImportedActorAtIndex(view_, slot, kept.mesh, false, QString(), false)) continue;
                SRViewMXAdd(view_).setOpacity(kept.opacity, slot);
                models->setHiddenAtRestore(view_, slot, kept.hiddenAtRestore);
            } else {
                models->removeImportedActorAndFileAtIndex(view_, slot);
            }
        }
    }
    // The guide on the working model it was made on.
    if (MXGuideServices* guides = MXGuideServices::shared())
        if (saved.guide.guide) guides->restoreGuide(view_, {saved.guide.guide->copy(), saved.guide.built});
}

}  // namespace mx::teeth
