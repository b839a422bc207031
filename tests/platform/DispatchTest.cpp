#include <gtest/gtest.h>

#include <new>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "TestSupport.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"

using platform::Dispatch;

namespace {

// Runs the Qt event loop until `done` holds or `ms` pass (application clock tests; by default
// until `done` holds, within the guard of minutes).
bool spinUntil(const std::function<bool()>& done, int ms = mxtest::kGuardMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}

}  // namespace

TEST(Dispatch, MainQueueRunsInOrderOnlyWhenDrained) {
    std::vector<int> order;
    Dispatch::mainAsync([&] { order.push_back(1); });
    Dispatch::mainAsync([&] {
        order.push_back(2);
        Dispatch::mainAsync([&] { order.push_back(4); });  // queued while draining: runs in the same drain
    });
    Dispatch::mainAsync([&] { order.push_back(3); });
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(Dispatch::pendingMainTasks(), 3);
    EXPECT_EQ(mxtest::clock().drain(), 4);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(Dispatch, WorkerTasksRunOffTheMainThreadAndHandResultsBack) {
    std::atomic<bool> ranOffMain{false};
    bool handedBackOnMain = false;
    Dispatch::globalAsync([&] {
        ranOffMain = !Dispatch::isMainThread();
        Dispatch::mainAsync([&] { handedBackOnMain = Dispatch::isMainThread(); });
    });
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    EXPECT_TRUE(ranOffMain);
    EXPECT_TRUE(handedBackOnMain);
    EXPECT_EQ(Dispatch::activeWorkers(), 0);
}

// A forked child has none of the pool's threads (idle ones included): its worker tasks run on a
// pool of its own, and waiting for them ends.
TEST(Dispatch, AForkedChildRunsItsWorkerTasksOnThreadsOfItsOwn) {
    std::atomic<int> ran{0};
    for (int i = 0; i < 4; ++i) Dispatch::globalAsync([&] { ++ran; });
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    ASSERT_EQ(ran, 4);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::atomic<bool> ranInChild{false};
        Dispatch::globalAsync([&] { ranInChild = !Dispatch::isMainThread(); });
        const bool ended = Dispatch::waitForWorkers(20000);
        ::_exit(ended && ranInChild ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent's pool goes on.
    Dispatch::globalAsync([&] { ++ran; });
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    EXPECT_EQ(ran, 5);
}

TEST(Dispatch, DelayedCallsFireInTimeOrderAndCancelledOnesNever) {
    std::vector<QString> fired;
    std::vector<double> at;
    auto record = [&](const QString& name) {
        return [&, name] {
            fired.push_back(name);
            at.push_back(Dispatch::now());
        };
    };
    Dispatch::after(2.0, record("crash report"));
    const auto cancelled = Dispatch::after(1.0, record("cancelled"));
    Dispatch::after(1.0, record("refresh"));
    Dispatch::after(0.0, record("soon"));
    EXPECT_TRUE(Dispatch::cancel(cancelled));
    EXPECT_FALSE(Dispatch::cancel(cancelled));

    mxtest::clock().advance(0.999);
    EXPECT_EQ(fired, (std::vector<QString>{"soon"}));
    mxtest::clock().advance(0.001);
    EXPECT_EQ(fired, (std::vector<QString>{"soon", "refresh"}));
    mxtest::clock().advance(5);
    EXPECT_EQ(fired, (std::vector<QString>{"soon", "refresh", "crash report"}));
    EXPECT_EQ(at, (std::vector<double>{0.0, 1.0, 2.0}));
    EXPECT_DOUBLE_EQ(Dispatch::now(), 6.0);
    EXPECT_EQ(Dispatch::pendingCallCount(), 0);
}

TEST(Dispatch, CancelPreviousRequestsKeepsOnlyTheLastOfABurst) {
    // The delayed full-detail render pattern: every call cancels the pending one and schedules anew.
    int renders = 0, otherTargetRuns = 0, otherSelectorRuns = 0;
    int target = 0, otherTarget = 0;
    auto request = [&] {
        Dispatch::cancelPreviousPerformRequests(&target, "delayedFullLODRendering:");
        Dispatch::performAfterDelay(&target, "delayedFullLODRendering:", 0.4, [&] { ++renders; });
    };
    Dispatch::performAfterDelay(&target, "other:", 1.0, [&] { ++otherSelectorRuns; });
    Dispatch::performAfterDelay(&otherTarget, "delayedFullLODRendering:", 1.0, [&] { ++otherTargetRuns; });
    for (int i = 0; i < 5; ++i) {
        request();
        mxtest::clock().advance(0.1);
    }
    EXPECT_EQ(renders, 0);
    mxtest::clock().advance(0.3);
    EXPECT_EQ(renders, 1);
    mxtest::clock().advance(2);
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(otherSelectorRuns, 1);
    EXPECT_EQ(otherTargetRuns, 1);

    // Without a selector every request of the target goes.
    Dispatch::performAfterDelay(&target, "a:", 1.0, [&] { ++renders; });
    Dispatch::performAfterDelay(&target, "b:", 1.0, [&] { ++renders; });
    Dispatch::performAfterDelay(&otherTarget, "a:", 1.0, [&] { ++otherTargetRuns; });
    EXPECT_EQ(Dispatch::cancelPreviousPerformRequests(&target), 2);
    mxtest::clock().advance(2);
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(otherTargetRuns, 2);
}

TEST(Dispatch, RepeatingTimerTicksOnTheVirtualClockUntilCancelledFromItsTick) {
    // A poller every 0.5 s that gives up on the tick that makes its counter exceed 20.
    int ticks = 0;
    std::vector<double> times;
    Dispatch::CallId timer = 0;
    timer = Dispatch::repeating(0.5, [&] {
        ++ticks;
        times.push_back(Dispatch::now());
        if (ticks > 20) Dispatch::cancel(timer);
    });
    mxtest::clock().advance(0.49);
    EXPECT_EQ(ticks, 0);
    mxtest::clock().advance(0.01);
    EXPECT_EQ(ticks, 1);
    mxtest::clock().advance(100);
    EXPECT_EQ(ticks, 21);
    EXPECT_DOUBLE_EQ(times.back(), 10.5);
    EXPECT_FALSE(Dispatch::isPending(timer));
}

TEST(Dispatch, CallsDueAtTheSameTimeFireInSchedulingOrder) {
    std::vector<int> order;
    Dispatch::after(1.0, [&] { order.push_back(1); });
    Dispatch::repeating(1.0, [&] { order.push_back(2); });
    Dispatch::after(1.0, [&] { order.push_back(3); });
    mxtest::clock().advance(1.0);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(Dispatch, VirtualDateMovesWithTheClock) {
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000123, Qt::UTC);
    mxtest::clock().setCurrentDateTime(start);
    mxtest::clock().advance(90);
    EXPECT_EQ(mxtest::clock().currentDateTime().toSecsSinceEpoch(), 1700000123 + 90);
}

TEST(Dispatch, OnceRunsOneTimeAcrossThreadsAndRefusesReentry) {
    platform::OnceFlag flag;
    std::atomic<int> runs{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            Dispatch::once(flag, [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ++runs;
            });
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(flag.done());

    platform::OnceFlag reentrant;
    platform::LogCapture log;
    int inner = 0;
    Dispatch::once(reentrant, [&] { Dispatch::once(reentrant, [&] { ++inner; }); });
    EXPECT_EQ(inner, 0);
    EXPECT_TRUE(reentrant.done());
    EXPECT_EQ(log.errorCount(), 1u);
}

TEST(Dispatch, AThrowingTaskIsLoggedAndTheQueueGoesOn) {
    platform::LogCapture log;
    bool later = false;
    Dispatch::mainAsync([] { throw std::runtime_error("boom"); });
    Dispatch::mainAsync([&] { later = true; });
    mxtest::clock().drain();
    EXPECT_TRUE(later);
    EXPECT_TRUE(log.contains("boom"));
}

// A main-thread task run for a worker that throws (out of memory) stops the worker as well: it gets
// the exception from mainSync and never goes on with what the task did not make.
TEST(Dispatch, AMainSyncTaskThatThrowsThrowsInTheWorkerThatWaits) {
    std::atomic<bool> finished{false}, caught{false}, wentOn{false};
    Dispatch::globalAsync([&] {
        try {
            Dispatch::mainSync([] { throw std::bad_alloc(); });
            wentOn = true;
        } catch (const std::bad_alloc&) {
            caught = true;
        }
        finished = true;
    });
    EXPECT_TRUE(mxtest::clock().runUntil([&] { return finished.load(); }));
    EXPECT_TRUE(caught);
    EXPECT_FALSE(wentOn);
    // On the main thread the task runs at once, and its exception comes out the same way.
    EXPECT_THROW(Dispatch::mainSync([] { throw std::runtime_error("boom"); }), std::runtime_error);
}

TEST(Dispatch, WorkerMainSyncIsServedWhileAScriptedModalAlertIsUp) {
    // The worker waits for the main queue while the main thread sits in a modal alert.
    std::atomic<bool> workerDone{false};
    bool syncRanOnMain = false;
    mxtest::expectAlert().message("HQ Undercuts Computation").press(1001).whileShown([&] {
        Dispatch::globalAsync([&] {
            Dispatch::mainSync([&] { syncRanOnMain = Dispatch::isMainThread(); });
            workerDone = true;
        });
        EXPECT_TRUE(mxtest::clock().runUntil([&] { return workerDone.load(); }));
    });
    platform::AlertSpec spec;
    spec.messageText = "HQ Undercuts Computation";
    spec.buttons = QStringList{"Yes", "No"};
    EXPECT_EQ(platform::Alert::runModal(spec).response, 1001);
    EXPECT_TRUE(workerDone);
    EXPECT_TRUE(syncRanOnMain);
}

TEST(Dispatch, WorkerMainSyncIsServedWhileARealMessageBoxIsUp) {
    Dispatch::useVirtualClock(false);
    platform::Dialogs::setResponder(nullptr);
    std::atomic<bool> boxUp{false};
    std::atomic<bool> workerDone{false};
    std::atomic<bool> syncRan{false};
    // Tells the worker when the box is up, and clicks "No" once the worker has come through; gives
    // up after the guard of minutes so that a deadlock fails the test instead of hanging it.
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        boxUp = true;
        if (!workerDone && elapsed.elapsed() < mxtest::kGuardMs) return;
        for (QAbstractButton* b : box->buttons())
            if (b->text() == "No") b->click();
    });
    clicker.start(10);
    Dispatch::globalAsync([&] {
        if (!mxtest::pollUntil([&] { return boxUp.load(); })) return;  // the main thread sits in the box
        Dispatch::mainSync([&] { syncRan = Dispatch::isMainThread(); });
        workerDone = true;
    });
    platform::AlertSpec spec;
    spec.messageText = "Working";
    spec.buttons = QStringList{"Yes", "No"};
    EXPECT_EQ(platform::Alert::runModal(spec).response, 1001);
    EXPECT_TRUE(syncRan);
    EXPECT_TRUE(workerDone);
}

TEST(Dispatch, ApplicationClockUsesTheQtEventLoop) {
    Dispatch::useVirtualClock(false);
    bool queued = false, delayed = false, cancelled = false;
    int ticks = 0;
    Dispatch::mainAsync([&] { queued = true; });
    Dispatch::after(0.02, [&] { delayed = true; });
    Dispatch::cancel(Dispatch::after(0.01, [&] { cancelled = true; }));
    const auto timer = Dispatch::repeating(0.01, [&] { ++ticks; });
    std::atomic<bool> fromWorker{false};
    Dispatch::globalAsync([&] { Dispatch::after(0.01, [&] { fromWorker = Dispatch::isMainThread(); }); });
    EXPECT_TRUE(spinUntil([&] { return queued && delayed && ticks >= 3 && fromWorker; }));
    Dispatch::cancel(timer);
    const int ticksAtCancel = ticks;
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(ticks, ticksAtCancel);
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(mxtest::clock().waitForWorkers());
}
