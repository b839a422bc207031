#include "plugin/guide/logic/BuildControl.h"

#include <vtkIdTypeArray.h>
#include <vtkPolyDataConnectivityFilter.h>

#include <utility>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Log.h"

namespace mx::guide {

// One build: its cancel flag, the plan revision it started from, and the result the worker hands
// over. The worker writes the result, then raises `finished` (release); the main thread reads
// `finished` (acquire) before it reads the result.
struct BuildControl::Run {
    std::uint64_t revision = 0;
    bool shownBefore = false;  // a built guide was on screen at the request
    std::atomic<bool> cancel{false};
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    bool cancellingShown = false;  // main thread
    Result result;
};

BuildControl::BuildControl(Executor executor, Hooks hooks) : executor_(std::move(executor)), hooks_(std::move(hooks)) {}

std::shared_ptr<BuildControl> BuildControl::create(Executor executor, Hooks hooks) {
    return std::shared_ptr<BuildControl>(new BuildControl(std::move(executor), std::move(hooks)));
}

bool BuildControl::request() {
    if (isRunning()) {
        // Any request during a build cancels it.
        cancel();
        return false;
    }
    Job job = hooks_.prepare ? hooks_.prepare() : Job();
    auto run = std::make_shared<Run>();
    run->revision = planRevision();
    run->shownBefore = shown_.load(std::memory_order_acquire);
    run_ = run;
    shown_.store(false, std::memory_order_release);
    running_.store(true, std::memory_order_release);
    if (hooks_.undoEnabled) hooks_.undoEnabled(false);

    const std::weak_ptr<BuildControl> weak = weak_from_this();
    std::function<void(Task)> main = executor_.main;
    executor_.worker([weak, main, run, job = std::move(job)]() mutable {
        run->started.store(true, std::memory_order_release);
        WorkerContext context;
        context.cancel = &run->cancel;
        context.progress = [weak, main, run] {
            main([weak, run] {
                if (std::shared_ptr<BuildControl> self = weak.lock()) self->forwardProgress(run);
            });
        };
        Result result;
        try {
            // A run cancelled before its worker started does not start at all.
            if (job && !context.cancelled()) {
                result = job(context);
                // The large parts only: the main thread gets what it shows.
                if (result.mesh && !context.cancelled()) {
                    result.mesh = BuildPipeline::keepLargeRegions(result.mesh);
                    if (!context.cancelled()) result.pieces = BuildPipeline::pieces(result.mesh);
                    result.parts = int(result.pieces.size());
                    if (result.parts <= 1) result.pieces.clear();
                }
            } else if (!job) {
                result.reason = "nothing to build";
                result.failure = BuildFailure::NothingToBuild;
            }
        } catch (...) {
            // The build ends all the same: as failed, with what stopped it (a cancel that came
            // first still counts as a cancel on the main thread).
            result = Result{};
            result.reason = "the build stopped: " + platform::describeException(std::current_exception());
            result.failure = BuildFailure::Error;
        }
        job = nullptr;  // the snapshot goes here, on the worker
        run->result = std::move(result);
        run->finished.store(true, std::memory_order_release);
        main([weak, run] {
            std::shared_ptr<BuildControl> self = weak.lock();
            if (!self) return;  // the view closed meanwhile: the result is dropped here
            self->finish(run);
        });
    });
    return true;
}

void BuildControl::forwardProgress(const std::shared_ptr<Run>& run) {
    // Progress of a dropped or cancelled run is not shown: the window says it is cancelling.
    if (run != run_ || run->cancel.load(std::memory_order_acquire)) return;
    if (hooks_.progress) hooks_.progress(++progressSteps_);
}

bool BuildControl::cancel() {
    if (!run_ || !isRunning()) return false;
    run_->cancel.store(true, std::memory_order_release);
    if (!run_->cancellingShown) {
        run_->cancellingShown = true;
        if (hooks_.cancelling) hooks_.cancelling();
    }
    return true;
}

void BuildControl::planChanged() {
    revision_.fetch_add(1, std::memory_order_acq_rel);
    cancel();
}

void BuildControl::builtGuideRemoved() { shown_.store(false, std::memory_order_release); }

void BuildControl::reset() {
    if (run_) run_->cancel.store(true, std::memory_order_release);
    const bool wasRunning = running_.exchange(false, std::memory_order_acq_rel);
    run_.reset();
    shown_.store(false, std::memory_order_release);
    progressSteps_ = 0;
    if (wasRunning && hooks_.undoEnabled) hooks_.undoEnabled(true);
}

BuildControl::State BuildControl::state() const {
    if (run_) {
        if (run_->finished.load(std::memory_order_acquire)) return State::Finishing;
        if (run_->started.load(std::memory_order_acquire)) return State::Running;
        return State::Requested;
    }
    return shown_.load(std::memory_order_acquire) ? State::Shown : State::Idle;
}

bool BuildControl::isCancelRequested() const { return run_ && run_->cancel.load(std::memory_order_acquire); }

void BuildControl::finish(const std::shared_ptr<Run>& run) {
    // A run dropped by reset belongs to nothing any more.
    if (run != run_ || !run->finished.load(std::memory_order_acquire)) return;

    // The hand-over: the result is the main thread's now; only then does the running flag fall.
    Result result = std::move(run->result);
    const bool cancelled = run->cancel.load(std::memory_order_acquire);
    const bool outdated = run->revision != planRevision();
    run_.reset();
    progressSteps_ = 0;
    running_.store(false, std::memory_order_release);
    if (hooks_.undoEnabled) hooks_.undoEnabled(true);
    if (hooks_.closeProgress) hooks_.closeProgress();

    if (cancelled || outdated) {
        // Built for a plan that is no longer the current one (or stopped): never shown. The guide
        // goes back to what it was; a built guide of the unchanged plan stays on screen.
        platform::log(outdated ? "Drill guide build dropped: the plan changed during the build"
                               : "Drill guide build cancelled");
        if (hooks_.restore && hooks_.restore(run->shownBefore && !outdated)) {
            shown_.store(true, std::memory_order_release);
            return;
        }
        if (hooks_.preview) hooks_.preview();
        return;
    }
    Failure failure;
    failure.kind = result.failure;
    failure.reason = result.reason;
    failure.neededSpacing = result.neededSpacing;
    failure.parts = result.parts;
    failure.pieces = std::move(result.pieces);
    failure.insideVertices = result.insideVertices;
    failure.deepestInside = result.deepestInside;
    for (int a = 0; a < 3; ++a) failure.deepestAt[a] = result.deepestAt[a];
    if (!result.mesh || result.mesh->GetNumberOfCells() <= kMinRegionCells) {
        platform::logError("_drillGuidePolyData is nil!!");
        if (failure.reason.empty())
            failure.reason = result.mesh ? "the built guide has no part of more than 500 cells" : "the build made no guide";
        if (failure.kind == BuildFailure::None) failure.kind = result.mesh ? BuildFailure::EmptyGuide : BuildFailure::NoGuide;
        fail(failure);
        return;
    }
    if (result.parts > 1) {
        // Pieces apart from one another cannot be seated as one guide: never shown as built.
        failure.kind = BuildFailure::SeveralParts;
        failure.reason = "the built guide falls into " + std::to_string(result.parts) + " parts";
        fail(failure);
        return;
    }
    shown_.store(true, std::memory_order_release);
    if (hooks_.show && !hooks_.show(result.mesh)) {
        // Built, but not on screen: not a success.
        shown_.store(false, std::memory_order_release);
        failure.kind = BuildFailure::NotShown;
        failure.reason = "the built guide could not be shown";
        fail(failure);
        return;
    }
    if (hooks_.succeeded) hooks_.succeeded();
}

void BuildControl::fail(const Failure& failure) {
    platform::log("Drill guide build failed: " + failure.reason);
    if (hooks_.failed) hooks_.failed(failure);
    if (hooks_.preview) hooks_.preview();
}

}  // namespace mx::guide
