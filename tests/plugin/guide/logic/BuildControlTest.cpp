// The control of the guide's final build, driven step by step with a manual executor (a worker
// queue and a main queue whose tasks the test runs one at a time) and fake build jobs: the states
// from the request to the shown guide, the fall-back to the preview, cancels and plan edits at
// every stage, the hand-over and the region filter.
#include <gtest/gtest.h>

#include <cmath>

#include <vtkCellArray.h>
#include <vtkMath.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <functional>
#include <memory>
#include <string>
#include <stdexcept>
#include <new>
#include <vector>

#include "platform/Log.h"
#include "plugin/guide/logic/BuildControl.h"
#include "plugin/guide/logic/BuildPipeline.h"
#include "tests/support/Waits.h"

namespace buildcontrol_test {

using mx::guide::BuildControl;
using mx::guide::BuildPipeline;
using State = BuildControl::State;

// One connected piece of `cells` cells, shifted along y by `offset` (pieces apart from one another
// are separate regions): a closed pyramid (cells - 1 triangles on a polygon base) from 4 cells on,
// as a guide's pieces are closed; a flat strip of triangles below that.
void addPiece(vtkPoints* points, vtkCellArray* polys, int cells, double offset) {
    const vtkIdType first = points->GetNumberOfPoints();
    if (cells >= 4) {
        const int sides = cells - 1;
        std::vector<vtkIdType> base;
        for (int i = 0; i < sides; ++i) {
            const double angle = 2.0 * vtkMath::Pi() * i / sides;
            base.push_back(points->InsertNextPoint(3.0 * std::cos(angle), offset + 3.0 * std::sin(angle), 0));
        }
        const vtkIdType apex = points->InsertNextPoint(0, offset, 2);
        for (int i = 0; i < sides; ++i) {
            const vtkIdType side[3] = {base[size_t(i)], base[size_t((i + 1) % sides)], apex};
            polys->InsertNextCell(3, side);
        }
        std::vector<vtkIdType> bottom(base.rbegin(), base.rend());
        polys->InsertNextCell(vtkIdType(bottom.size()), bottom.data());
        return;
    }
    const int columns = cells / 2 + 2;
    for (int i = 0; i < columns; ++i) {
        points->InsertNextPoint(i, offset, 0);
        points->InsertNextPoint(i, offset + 1, 0);
    }
    for (int c = 0; c < cells; ++c) {
        // Quad c / 2 split in two triangles sharing its diagonal a-e.
        const vtkIdType a = first + 2 * (c / 2), b = a + 1, d = a + 2, e = a + 3;
        const vtkIdType even[3] = {a, d, e}, odd[3] = {a, e, b};
        polys->InsertNextCell(3, c % 2 ? odd : even);
    }
}

vtkSmartPointer<vtkPolyData> regions(const std::vector<int>& sizes) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    for (size_t i = 0; i < sizes.size(); ++i) addPiece(points, polys, sizes[i], 10.0 * double(i));
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(polys);
    return mesh;
}

// Runs what the control hands to its worker and to the main thread, one task at a time.
struct ManualExecutor {
    std::deque<BuildControl::Task> worker, main;
    BuildControl::Executor executor() {
        return BuildControl::Executor{[this](BuildControl::Task task) { worker.push_back(std::move(task)); },
                                      [this](BuildControl::Task task) { main.push_back(std::move(task)); }};
    }
    void runWorker() {
        ASSERT_FALSE(worker.empty()) << "no worker task";
        BuildControl::Task task = std::move(worker.front());
        worker.pop_front();
        task();
    }
    void runMain() {
        ASSERT_FALSE(main.empty()) << "no main task";
        BuildControl::Task task = std::move(main.front());
        main.pop_front();
        task();
    }
    void runAllMain() {
        while (!main.empty()) runMain();
    }
};

class BuildControlMachine : public ::testing::Test {
protected:
    ManualExecutor queues;
    std::shared_ptr<BuildControl> control;
    platform::LogCapture log;

    // What the hooks saw, in order.
    std::vector<std::string> events;
    std::vector<mx::guide::BuildFailure> failures;
    vtkSmartPointer<vtkPolyData> shownGuide;
    bool showWorks = true;  // what the show hook answers
    std::vector<bool> runningAtHooks;
    int jobsRun = 0;
    int snapshotsTaken = 0;
    // The fake build: what the job does on the worker.
    std::function<BuildControl::Result(const BuildControl::WorkerContext&)> body;

    void SetUp() override {
        body = [](const BuildControl::WorkerContext&) { return BuildControl::Result{regions({600}), {}}; };
        control = BuildControl::create(queues.executor(), hooks());
    }

    BuildControl::Hooks hooks() {
        BuildControl::Hooks h;
        h.prepare = [this]() -> BuildControl::Job {
            ++snapshotsTaken;
            return [this](const BuildControl::WorkerContext& context) {
                ++jobsRun;
                return body(context);
            };
        };
        h.undoEnabled = [this](bool enabled) { events.push_back(enabled ? "undo on" : "undo off"); };
        h.progress = [this](int step) { events.push_back("progress " + std::to_string(step)); };
        h.cancelling = [this] { events.push_back("cancelling"); };
        h.closeProgress = [this] { events.push_back("close"); };
        h.show = [this](vtkSmartPointer<vtkPolyData> guide) {
            runningAtHooks.push_back(control->isRunning());
            shownGuide = guide;
            events.push_back("show");
            return showWorks;
        };
        h.succeeded = [this] { events.push_back("succeeded"); };
        h.failed = [this](const BuildControl::Failure& failure) {
            events.push_back("failed: " + failure.reason);
            failures.push_back(failure.kind);
        };
        h.preview = [this] {
            runningAtHooks.push_back(control->isRunning());
            events.push_back("preview");
        };
        return h;
    }

    using Events = std::vector<std::string>;
};

TEST_F(BuildControlMachine, GoesFromIdleThroughEveryStateToTheShownGuide) {
    EXPECT_EQ(control->state(), State::Idle);
    EXPECT_FALSE(control->isRunning());

    State seenByWorker = State::Idle;
    bool runningSeenByWorker = false;
    body = [&](const BuildControl::WorkerContext& context) {
        seenByWorker = control->state();
        runningSeenByWorker = control->isRunning();
        EXPECT_FALSE(context.cancelled());
        EXPECT_NE(context.cancel, nullptr);
        return BuildControl::Result{regions({600}), {}};
    };

    EXPECT_TRUE(control->request());
    EXPECT_EQ(control->state(), State::Requested);
    EXPECT_TRUE(control->isRunning()) << "the running flag is up from the request";
    EXPECT_EQ(snapshotsTaken, 1) << "the snapshot is taken on the main thread at the request";
    EXPECT_EQ(jobsRun, 0);
    ASSERT_EQ(queues.worker.size(), 1u);
    EXPECT_TRUE(queues.main.empty());
    EXPECT_EQ(events, Events({"undo off"}));

    queues.runWorker();
    EXPECT_EQ(seenByWorker, State::Running);
    EXPECT_TRUE(runningSeenByWorker);
    EXPECT_EQ(control->state(), State::Finishing);
    EXPECT_TRUE(control->isRunning()) << "the result has not reached the main thread yet";
    EXPECT_EQ(shownGuide, nullptr);
    ASSERT_EQ(queues.main.size(), 1u);

    queues.runMain();
    EXPECT_EQ(control->state(), State::Shown);
    EXPECT_FALSE(control->isRunning());
    EXPECT_EQ(events, Events({"undo off", "undo on", "close", "show", "succeeded"}));
    ASSERT_NE(shownGuide, nullptr);
    EXPECT_EQ(shownGuide->GetNumberOfCells(), 600);
    EXPECT_TRUE(queues.worker.empty());

    // The built guide leaves the screen: idle; a new request builds again.
    control->builtGuideRemoved();
    EXPECT_EQ(control->state(), State::Idle);
    EXPECT_TRUE(control->request());
    EXPECT_EQ(control->state(), State::Requested);
}

TEST_F(BuildControlMachine, ANewRequestWhileShownBuildsAgain) {
    control->request();
    queues.runWorker();
    queues.runMain();
    ASSERT_EQ(control->state(), State::Shown);
    EXPECT_TRUE(control->request());
    EXPECT_EQ(control->state(), State::Requested);
    queues.runWorker();
    queues.runMain();
    EXPECT_EQ(control->state(), State::Shown);
    EXPECT_EQ(jobsRun, 2);
}

// A null result (a failed build) falls back to the preview with the build's reason.
TEST_F(BuildControlMachine, NullResultReturnsToThePreviewWithItsReason) {
    body = [](const BuildControl::WorkerContext&) { return BuildControl::Result{nullptr, "Not Enough Memory"}; };
    control->request();
    queues.runWorker();
    queues.runMain();
    EXPECT_EQ(control->state(), State::Idle);
    EXPECT_FALSE(control->isRunning());
    EXPECT_EQ(events, Events({"undo off", "undo on", "close", "failed: Not Enough Memory", "preview"}));
    EXPECT_EQ(shownGuide, nullptr);
    EXPECT_TRUE(log.contains("Maxillon : *** _drillGuidePolyData is nil!!"));

    // Without a reason of its own the failure still says what happened.
    events.clear();
    body = [](const BuildControl::WorkerContext&) { return BuildControl::Result{}; };
    control->request();
    queues.runWorker();
    queues.runMain();
    EXPECT_EQ(events, Events({"undo off", "undo on", "close", "failed: the build made no guide", "preview"}));
}

// A build whose work throws ends all the same: as failed, with what stopped it, the preview back and
// the control ready for the next build. A throw after a cancel ends as the cancel.
TEST_F(BuildControlMachine, ABuildWhoseWorkThrowsEndsAsFailed) {
    const struct {
        const char* name;
        std::function<void()> raise;
        bool cancelFirst;
        Events expected;
    } cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, false,
         {"undo off", "undo on", "close", "failed: the build stopped: not enough memory", "preview"}},
        {"an error with a text", [] { throw std::runtime_error("the grid could not be sized"); }, false,
         {"undo off", "undo on", "close", "failed: the build stopped: the grid could not be sized", "preview"}},
        {"something that is no exception", [] { throw 42; }, false,
         {"undo off", "undo on", "close", "failed: the build stopped: an unexpected error", "preview"}},
        {"out of memory after a cancel", [] { throw std::bad_alloc(); }, true,
         {"undo off", "cancelling", "undo on", "close", "preview"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        failures.clear();
        body = [&c](const BuildControl::WorkerContext&) -> BuildControl::Result {
            c.raise();
            return BuildControl::Result{regions({600}), {}};
        };
        ASSERT_TRUE(control->request());
        if (c.cancelFirst) {
            // The job starts before the cancel reaches it.
            body = [this, &c](const BuildControl::WorkerContext&) -> BuildControl::Result {
                control->cancel();
                c.raise();
                return BuildControl::Result{};
            };
        }
        queues.runWorker();
        EXPECT_TRUE(control->isRunning()) << "the result is on its way to the main thread";
        ASSERT_EQ(queues.main.size(), 1u) << "the worker handed nothing over";
        queues.runMain();
        EXPECT_FALSE(control->isRunning());
        EXPECT_EQ(control->state(), State::Idle);
        EXPECT_EQ(events, c.expected);
        EXPECT_EQ(shownGuide, nullptr);
        if (!c.cancelFirst) { EXPECT_EQ(failures, std::vector<mx::guide::BuildFailure>{mx::guide::BuildFailure::Error}); }
    }
    // The next build runs as usual.
    events.clear();
    body = [](const BuildControl::WorkerContext&) { return BuildControl::Result{regions({600}), {}}; };
    ASSERT_TRUE(control->request());
    queues.runWorker();
    queues.runMain();
    EXPECT_EQ(control->state(), State::Shown);
    EXPECT_EQ(events, Events({"undo off", "undo on", "close", "show", "succeeded"}));
}

// An empty guide (nothing of more than 500 cells) is a failure, never "Drill Guide Build
// Succeeded".
TEST_F(BuildControlMachine, AGuideWithoutALargePartIsAFailure) {
    struct Case {
        std::vector<int> sizes;
        bool built;
    };
    const Case cases[] = {{{}, false}, {{500}, false}, {{12, 500, 3}, false}, {{501}, true}, {{500, 501, 12}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.sizes));
        events.clear();
        shownGuide = nullptr;
        body = [&](const BuildControl::WorkerContext&) { return BuildControl::Result{regions(c.sizes), {}}; };
        control->request();
        queues.runWorker();
        queues.runMain();
        if (c.built) {
            EXPECT_EQ(events, Events({"undo off", "undo on", "close", "show", "succeeded"}));
            ASSERT_NE(shownGuide, nullptr);
            EXPECT_EQ(shownGuide->GetNumberOfCells(), 501) << "only the large part is shown";
            EXPECT_EQ(control->state(), State::Shown);
        } else {
            EXPECT_EQ(events, Events({"undo off", "undo on", "close",
                                      "failed: the built guide has no part of more than 500 cells", "preview"}));
            EXPECT_EQ(shownGuide, nullptr);
            EXPECT_EQ(control->state(), State::Idle);
        }
    }
}

// A guide built but not put on screen (no actor could be made) is a failure, never a success.
TEST_F(BuildControlMachine, ABuiltGuideThatCannotBeShownIsAFailure) {
    showWorks = false;
    control->request();
    queues.runWorker();
    queues.runMain();
    EXPECT_EQ(events, Events({"undo off", "undo on", "close", "show", "failed: the built guide could not be shown",
                              "preview"}));
    EXPECT_EQ(control->state(), State::Idle);
}

// A guide in several large pieces cannot be seated as one: a failure with the pieces counted, never
// shown, never "Drill Guide Build Succeeded"; the pieces of 500 cells or fewer that are dropped do
// not count. What failed reaches the failure hook with the job's reason and spacing.
TEST_F(BuildControlMachine, AGuideInSeveralPiecesIsAFailure) {
    struct Case {
        std::vector<int> sizes;
        int parts;  // 1: shown
    };
    const Case cases[] = {{{600, 501}, 2}, {{600, 700, 800}, 3}, {{600, 500, 12}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.sizes));
        events.clear();
        failures.clear();
        shownGuide = nullptr;
        body = [&](const BuildControl::WorkerContext&) { return BuildControl::Result{regions(c.sizes), {}}; };
        control->request();
        queues.runWorker();
        queues.runMain();
        if (c.parts == 1) {
            EXPECT_EQ(events, Events({"undo off", "undo on", "close", "show", "succeeded"}));
            control->builtGuideRemoved();
            continue;
        }
        EXPECT_EQ(events, Events({"undo off", "undo on", "close",
                                  "failed: the built guide falls into " + std::to_string(c.parts) + " parts", "preview"}));
        EXPECT_EQ(failures, std::vector<mx::guide::BuildFailure>{mx::guide::BuildFailure::SeveralParts});
        EXPECT_EQ(shownGuide, nullptr);
        EXPECT_EQ(control->state(), State::Idle);
    }
    // A job's own failure comes through with its kind and the spacing it needs.
    events.clear();
    failures.clear();
    body = [](const BuildControl::WorkerContext&) {
        BuildControl::Result r;
        r.reason = "*** The guide needs a resolution of 0.061 mm";
        r.failure = mx::guide::BuildFailure::ResolutionChanged;
        r.neededSpacing = 0.061;
        return r;
    };
    double needed = 0.0;
    BuildControl::Hooks h = hooks();
    h.failed = [&](const BuildControl::Failure& f) {
        failures.push_back(f.kind);
        needed = f.neededSpacing;
    };
    control = BuildControl::create(queues.executor(), h);
    control->request();
    queues.runWorker();
    queues.runMain();
    EXPECT_EQ(failures, std::vector<mx::guide::BuildFailure>{mx::guide::BuildFailure::ResolutionChanged});
    EXPECT_DOUBLE_EQ(needed, 0.061);
}

TEST(BuildControlRegions, KeepsOnlyRegionsOfMoreThan500Cells) {
    struct Case {
        std::vector<int> sizes;
        vtkIdType kept;
    };
    const Case cases[] = {{{501, 500, 12}, 501}, {{500}, 0}, {{12, 501}, 501}, {{502, 501, 499}, 1003}, {{}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.sizes));
        const vtkSmartPointer<vtkPolyData> mesh = regions(c.sizes);
        vtkIdType total = 0;
        for (int s : c.sizes) total += s;
        ASSERT_EQ(mesh->GetNumberOfCells(), total);
        const vtkSmartPointer<vtkPolyData> kept = BuildPipeline::keepLargeRegions(mesh);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->GetNumberOfCells(), c.kept);
    }
    EXPECT_EQ(BuildPipeline::keepLargeRegions(nullptr)->GetNumberOfCells(), 0);
}

// An edit (an implant moved, a sleeve or the guide changed) cancels the build for certain, at
// every stage, and its result is never shown.
TEST_F(BuildControlMachine, AnEditAtAnyStageCancelsTheBuildAndDropsItsResult) {
    enum class Stage { BeforeTheWorkerStarts, WhileTheWorkerRuns, AfterTheWorkerEnded };
    for (Stage stage : {Stage::BeforeTheWorkerStarts, Stage::WhileTheWorkerRuns, Stage::AfterTheWorkerEnded}) {
        SCOPED_TRACE(int(stage));
        events.clear();
        shownGuide = nullptr;
        jobsRun = 0;
        bool cancelSeen = false;
        body = [&](const BuildControl::WorkerContext& context) {
            // The main thread edits the plan while the worker runs.
            if (stage == Stage::WhileTheWorkerRuns) control->planChanged();
            cancelSeen = context.cancelled();
            return BuildControl::Result{regions({600}), {}};
        };
        const std::uint64_t revision = control->planRevision();
        ASSERT_TRUE(control->request());
        if (stage == Stage::BeforeTheWorkerStarts) control->planChanged();
        queues.runWorker();
        if (stage == Stage::AfterTheWorkerEnded) {
            EXPECT_EQ(control->state(), State::Finishing);
            control->planChanged();
        }
        EXPECT_EQ(control->planRevision(), revision + 1);
        EXPECT_TRUE(control->isRunning());
        EXPECT_TRUE(control->isCancelRequested());
        queues.runMain();
        EXPECT_EQ(events, Events({"undo off", "cancelling", "undo on", "close", "preview"}));
        EXPECT_EQ(shownGuide, nullptr);
        EXPECT_EQ(control->state(), State::Idle);
        EXPECT_FALSE(control->isRunning());
        EXPECT_FALSE(control->isCancelRequested());
        if (stage == Stage::BeforeTheWorkerStarts) {
            EXPECT_EQ(jobsRun, 0) << "a cancelled run does not start";
        }
        if (stage == Stage::WhileTheWorkerRuns) {
            EXPECT_TRUE(cancelSeen) << "the job sees its cancel flag";
        }
        EXPECT_TRUE(log.contains("the plan changed during the build"));
    }
}

// Any request of the view during a build (a Build press, a preview) cancels it and starts nothing.
TEST_F(BuildControlMachine, ARequestDuringABuildCancelsIt) {
    ASSERT_TRUE(control->request());
    EXPECT_FALSE(control->request());
    EXPECT_FALSE(control->request());
    EXPECT_EQ(queues.worker.size(), 1u) << "no second build";
    EXPECT_EQ(snapshotsTaken, 1);
    EXPECT_TRUE(control->isCancelRequested());
    queues.runWorker();
    EXPECT_EQ(jobsRun, 0);
    queues.runMain();
    EXPECT_EQ(events, Events({"undo off", "cancelling", "undo on", "close", "preview"}))
        << "the cancelling notice is shown once";
    EXPECT_TRUE(log.contains("Drill guide build cancelled"));
}

// The running flag falls only once the result is on the main thread: the show and preview hooks
// find it down, and until then the view sees a running build.
TEST_F(BuildControlMachine, TheRunningFlagFallsAtTheHandOver) {
    control->request();
    queues.runWorker();
    EXPECT_TRUE(control->isRunning());
    queues.runMain();
    body = [](const BuildControl::WorkerContext&) { return BuildControl::Result{}; };
    control->request();
    queues.runWorker();
    EXPECT_TRUE(control->isRunning());
    queues.runMain();
    EXPECT_EQ(runningAtHooks, std::vector<bool>({false, false}));
}

// A cancel that comes after its build ended does not reach the next build.
TEST_F(BuildControlMachine, ALateCancelDoesNotKillTheNextBuild) {
    control->request();
    queues.runWorker();
    queues.runMain();
    EXPECT_FALSE(control->cancel()) << "nothing runs";
    EXPECT_FALSE(control->isCancelRequested());

    // A build cancelled while it ran, then a new one.
    control->request();
    EXPECT_TRUE(control->cancel()) << "it runs";
    queues.runWorker();
    queues.runMain();
    events.clear();
    bool cancelSeen = true;
    body = [&](const BuildControl::WorkerContext& context) {
        cancelSeen = context.cancelled();
        return BuildControl::Result{regions({600}), {}};
    };
    ASSERT_TRUE(control->request());
    queues.runWorker();
    queues.runMain();
    EXPECT_FALSE(cancelSeen);
    EXPECT_EQ(events, Events({"undo off", "undo on", "close", "show", "succeeded"}));
}

// A plan edit outside a build only moves the revision on.
TEST_F(BuildControlMachine, AnEditWithoutABuildOnlyMovesTheRevision) {
    control->planChanged();
    EXPECT_EQ(control->planRevision(), 1u);
    EXPECT_TRUE(events.empty());
    control->request();
    queues.runWorker();
    queues.runMain();
    EXPECT_EQ(control->state(), State::Shown);
}

TEST_F(BuildControlMachine, ProgressReachesTheMainThreadUntilTheBuildIsCancelled) {
    const BuildControl::WorkerContext* seen = nullptr;
    body = [&](const BuildControl::WorkerContext& context) {
        seen = &context;
        context.progress();
        context.progress();
        return BuildControl::Result{regions({600}), {}};
    };
    control->request();
    queues.runWorker();
    ASSERT_EQ(queues.main.size(), 3u) << "two steps and the end";
    EXPECT_EQ(events, Events({"undo off"})) << "the worker touches no window";
    queues.runAllMain();
    EXPECT_EQ(events, Events({"undo off", "progress 1", "progress 2", "undo on", "close", "show", "succeeded"}));

    // Steps of a cancelled build are not shown; the numbering starts again with each build.
    events.clear();
    control->request();
    queues.runWorker();
    queues.runMain();  // step 1
    control->cancel();
    queues.runAllMain();  // step 2, dropped, and the end
    EXPECT_EQ(events, Events({"undo off", "progress 1", "cancelling", "undo on", "close", "preview"}));
    EXPECT_NE(seen, nullptr);
}

// The view closes (or is configured again) during a build: idle at once, undo back on, and the
// build's result, when it comes, is dropped without any hook.
TEST_F(BuildControlMachine, ResetDropsTheBuildUnderWay) {
    bool cancelSeen = false;
    body = [&](const BuildControl::WorkerContext& context) {
        cancelSeen = context.cancelled();
        return BuildControl::Result{regions({600}), {}};
    };
    control->request();
    control->reset();
    EXPECT_EQ(control->state(), State::Idle);
    EXPECT_FALSE(control->isRunning());
    EXPECT_EQ(events, Events({"undo off", "undo on"}));
    queues.runWorker();
    queues.runAllMain();
    EXPECT_EQ(events, Events({"undo off", "undo on"}));
    EXPECT_EQ(control->state(), State::Idle);

    // Reset between the worker's end and the hand-over.
    events.clear();
    control->request();
    queues.runWorker();
    control->reset();
    queues.runAllMain();
    EXPECT_EQ(events, Events({"undo off", "undo on"}));
    EXPECT_EQ(shownGuide, nullptr);
}

TEST_F(BuildControlMachine, AClosedViewDropsTheResult) {
    control->request();
    queues.runWorker();
    control.reset();  // the view and its control are gone
    queues.runAllMain();
    EXPECT_EQ(events, Events({"undo off"}));
}

// A worker on a thread of its own and a main queue the test thread pumps: the edit reaches the
// build through its cancel flag while it runs, and only the main thread sees the end.
class ThreadedQueues {
public:
    ~ThreadedQueues() {
        for (std::thread& t : threads_) t.join();
    }
    BuildControl::Executor executor() {
        return BuildControl::Executor{[this](BuildControl::Task task) { threads_.emplace_back(std::move(task)); },
                                      [this](BuildControl::Task task) {
                                          std::lock_guard<std::mutex> lock(mutex_);
                                          main_.push_back(std::move(task));
                                          ready_.notify_one();
                                      }};
    }
    // Runs main tasks until `done` holds (false when the guard of minutes ran out first).
    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(mxtest::kGuardMs);
        while (!done()) {
            BuildControl::Task task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (!ready_.wait_until(lock, deadline, [this] { return !main_.empty(); })) return false;
                task = std::move(main_.front());
                main_.pop_front();
            }
            task();
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<BuildControl::Task> main_;
    std::vector<std::thread> threads_;
};

TEST(BuildControlThreads, AnEditWhileTheWorkerRunsStopsItAndNothingIsShown) {
    ThreadedQueues queues;
    std::vector<std::string> events;
    std::atomic<bool> workerSawCancel{false};
    std::shared_ptr<BuildControl> control;
    BuildControl::Hooks hooks;
    hooks.prepare = [&]() -> BuildControl::Job {
        return [&](const BuildControl::WorkerContext& context) {
            // A long build that reports a step, then polls its cancel flag.
            context.progress();
            workerSawCancel = mxtest::pollUntil([&] { return context.cancelled(); });
            return BuildControl::Result{regions({600}), {}};
        };
    };
    hooks.progress = [&](int step) {
        events.push_back("progress " + std::to_string(step));
        control->planChanged();  // the user moves an implant while the build runs
    };
    hooks.cancelling = [&] { events.push_back("cancelling"); };
    hooks.show = [&](vtkSmartPointer<vtkPolyData>) {
        events.push_back("show");
        return true;
    };
    hooks.preview = [&] { events.push_back("preview"); };
    control = BuildControl::create(queues.executor(), hooks);

    ASSERT_TRUE(control->request());
    ASSERT_TRUE(queues.pumpUntil([&] { return !control->isRunning(); }));
    EXPECT_TRUE(workerSawCancel);
    EXPECT_EQ(events, std::vector<std::string>({"progress 1", "cancelling", "preview"}));
    EXPECT_EQ(control->state(), State::Idle);

    // A build that no edit meets runs to the end and is shown.
    events.clear();
    hooks.progress = nullptr;
    control = BuildControl::create(queues.executor(), [&] {
        BuildControl::Hooks h = hooks;
        h.prepare = [] {
            return BuildControl::Job(
                [](const BuildControl::WorkerContext&) { return BuildControl::Result{regions({700}), {}}; });
        };
        return h;
    }());
    ASSERT_TRUE(control->request());
    ASSERT_TRUE(queues.pumpUntil([&] { return !control->isRunning(); }));
    EXPECT_EQ(events, std::vector<std::string>({"show"}));
    EXPECT_EQ(control->state(), State::Shown);
}

}  // namespace buildcontrol_test
