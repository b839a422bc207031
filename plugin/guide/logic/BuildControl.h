#pragma once
// The control of the guide's final build: a small state machine that starts the volumetric build on
// a worker, lets the main thread cancel it, and hands the finished mesh back to the main thread,
// where it is shown as the built guide or, when there is none, the preview comes back.
//
//     idle ──request──> requested ──worker starts──> running ──worker ends──> finishing
//       ^                                                                        │
//       │                 null, failed, several pieces, cancelled or outdated ───┤
//       └──────── preview ◄──────────────────────────────────────────────────────┘
//                                  one piece of more than 500 cells ──> shown
//
// A run cancelled while a built guide was on screen, the plan unchanged, leaves that guide shown
// (Hooks::restore): a cancel leaves the guide as it was before the Build press.
//
// Every build is a run of its own with its own cancel flag: a cancel reaches the run it was meant
// for even before its worker started, and a late cancel never reaches the next run. The run keeps
// the plan revision it was started from; a result that comes back after the plan changed is
// dropped, so the guide on screen always describes the current plan.
//
// The running flag is raised at the request and lowered on the main thread once the result has
// been taken there: while it is up, any request of the view cancels the build (no Build press or
// preview ever finds a half-finished hand-over).
//
// Threads: request, cancel, planChanged, reset, builtGuideRemoved and the completion run on the
// main thread (the completion holds the control weakly: a closed view drops it); the job runs on
// the worker on its own snapshot. The flags and the result hand-over are atomics (acquire/release);
// isRunning and planRevision may be read from any thread, state and isCancelRequested on the main
// thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkType.h>

#include "plugin/guide/logic/BuildPipeline.h"
#include "plugin/guide/logic/SurfaceVolume.h"

namespace mx::guide {

class BuildControl : public std::enable_shared_from_this<BuildControl> {
public:
    using Task = SurfaceVolume::Task;
    using Executor = SurfaceVolume::Executor;
    // The platform's queues: a high-priority worker and the main queue.
    static Executor dispatchExecutor() { return SurfaceVolume::dispatchExecutor(); }

    enum class State { Idle, Requested, Running, Finishing, Shown };

    // Regions of this many cells or fewer are dropped from the built mesh; a guide needs more.
    static constexpr vtkIdType kMinRegionCells = BuildPipeline::kMinRegionCells;

    // What the job hands back: the mesh, or null with the reason it failed (empty when cancelled),
    // what failed and, for a guide that needs a coarser grid, the spacing it needs.
    struct Result {
        vtkSmartPointer<vtkPolyData> mesh;
        std::string reason;
        BuildFailure failure = BuildFailure::None;
        double neededSpacing = 0.0;
        int parts = 0;  // the pieces of the mesh (set on the worker)
        std::vector<GuidePiece> pieces = {};  // where they lie, when more than one (set on the worker)
        // A guide sitting in the scan: the scan vertices inside it, the deepest one's depth and
        // where it lies.
        long long insideVertices = 0;
        double deepestInside = 0.0;
        double deepestAt[3] = {0, 0, 0};
    };
    // A build that ended without a guide on screen: what failed, the log's reason, and the
    // spacing, the pieces (and where they lie) or the scan vertices inside the guide it is about.
    struct Failure {
        BuildFailure kind = BuildFailure::None;
        std::string reason;
        double neededSpacing = 0.0;
        int parts = 0;
        std::vector<GuidePiece> pieces = {};  // several parts: where each lies
        long long insideVertices = 0;
        double deepestInside = 0.0;
        double deepestAt[3] = {0, 0, 0};
    };
    // What the job gets on the worker.
    struct WorkerContext {
        // This run's cancel flag, for MXVolumeContext::cancelDrillGuide; polled by the long loops.
        const std::atomic<bool>* cancel = nullptr;
        // Reports one more progress step; forwarded to the main thread (Hooks::progress).
        std::function<void()> progress;
        bool cancelled() const { return cancel && cancel->load(std::memory_order_acquire); }
    };
    // The build itself, made on the main thread around its snapshot, run once on the worker. A job
    // that throws ends its run as failed (BuildFailure::Error, the reason naming what it threw), like
    // any other failure.
    using Job = std::function<Result(const WorkerContext&)>;

    struct Hooks {
        // Main thread, at the request: the job with its snapshot of the plan.
        std::function<Job()> prepare;
        // Main thread: undo and redo off at the request, on again when the result is taken.
        std::function<void(bool enabled)> undoEnabled;
        // Main thread: the progress window shows `step` steps done (1, 2, ...).
        std::function<void(int step)> progress;
        // Main thread: the first cancel of a run ("Cancelling Drill Guide Build...").
        std::function<void()> cancelling;
        // Main thread, at the end of a run (the running flag is already down): the progress window
        // closes, then exactly one of show (the built guide in one piece, of more than
        // kMinRegionCells cells; followed by succeeded) or preview (nothing to show) is called;
        // failed comes before the preview when the build failed (not when it was cancelled or
        // dropped). A guide in several pieces cannot be used: it is a failure, not shown. show
        // answers whether the guide is on screen: when it is not, the build counts as failed and
        // the preview comes back.
        std::function<void()> closeProgress;
        std::function<bool(vtkSmartPointer<vtkPolyData> guide)> show;
        std::function<void()> succeeded;  // "Drill Guide Build Succeeded"
        std::function<void(const Failure& failure)> failed;
        std::function<void()> preview;
        // Main thread, at the end of a run that was cancelled or dropped, after closeProgress: puts
        // the guide back as it was before the request. `builtShown`: a built guide was on screen at
        // the request and the plan has not changed since (a cancel, not an edit). Answers whether
        // that built guide is on screen again: then the control is shown and no preview follows;
        // otherwise the preview comes back. Null: the preview comes back.
        std::function<bool(bool builtShown)> restore;
    };

    static std::shared_ptr<BuildControl> create(Executor executor, Hooks hooks);

    // A final build passed the view's checks: starts it and answers true. While a build runs (or
    // its result is on its way) the request cancels it instead and answers false.
    bool request();
    // Asks the running build to stop (its result is then dropped). Nothing without a build, or
    // when already asked. Answers whether a build was running.
    bool cancel();
    // The plan (an implant, a sleeve, the guide, its settings) changed: the revision moves on and
    // a running build is cancelled.
    void planChanged();
    // The built guide left the screen (a preview or a deletion): shown -> idle.
    void builtGuideRemoved();
    // The view is closed or configured again: a running build is cancelled and its result, when it
    // comes, is dropped without any hook; the control is idle at once.
    void reset();

    State state() const;
    bool isRunning() const { return running_.load(std::memory_order_acquire); }
    bool isCancelRequested() const;
    std::uint64_t planRevision() const { return revision_.load(std::memory_order_acquire); }

private:
    struct Run;
    BuildControl(Executor executor, Hooks hooks);
    void finish(const std::shared_ptr<Run>& run);
    // The failure's hooks: failed, then preview.
    void fail(const Failure& failure);
    void forwardProgress(const std::shared_ptr<Run>& run);

    Executor executor_;
    Hooks hooks_;
    std::shared_ptr<Run> run_;  // main thread: the build under way, null when none
    int progressSteps_ = 0;     // main thread: steps shown for the build under way
    std::atomic<bool> running_{false};
    std::atomic<bool> shown_{false};
    std::atomic<std::uint64_t> revision_{0};
};

}  // namespace mx::guide
