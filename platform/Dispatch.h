#pragma once
// Dispatch: the main queue, delayed and cancellable calls, repeating timers, once-only
// initialisation and the worker pool, with a virtual clock for tests.
//
// Main queue. Tasks given to mainAsync run later on the main (GUI) thread, one at a time, in the
// order they were queued, from any thread. mainSync from a worker blocks until its task has run
// on the main thread; on the main thread it runs the task at once. A task that throws (out of
// memory, say) throws from mainSync in its caller, on either thread, so that no caller goes on
// with what the task left unmade; a task given to mainAsync that throws is logged and the queue
// goes on. A worker blocked in mainSync
// never deadlocks a main thread that runs a modal dialog: Qt's modal loops process the queue.
// The one rule: the main thread never blocks waiting for a worker, except through waitForWorkers
// or runMainQueueUntil, which keep serving the main queue while they wait.
//
// Delayed calls and timers run on the main thread. Each returns a CallId (0 never names a call)
// that cancel() accepts; performAfterDelay keys a call by target and selector so that
// cancelPreviousPerformRequests can drop every pending call of one target (or of one selector
// of it), as a delayed perform does.
//
// Two clocks:
// - Application clock (default): the Qt event loop serves the main queue (queued invocations)
//   and QTimers fire the delayed calls and timers in real time.
// - Virtual clock (tests): nothing runs by itself. drainMainQueue() runs the queued tasks;
//   advance(seconds) moves the clock forward and fires every delayed call and timer tick that
//   falls due, in time order (ties in scheduling order), draining the main queue after each;
//   now() and currentDateTime() read the virtual time. A delayed call of 0 s fires at the next
//   advance(), even advance(0).
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

using Task = std::function<void()>;

// A one-time initialisation flag for Dispatch::once.
class OnceFlag {
public:
    OnceFlag() = default;
    OnceFlag(const OnceFlag&) = delete;
    OnceFlag& operator=(const OnceFlag&) = delete;

    bool done() const { return done_.load(std::memory_order_acquire); }
    // Makes the flag fresh again so that the next once() runs its task. For tests only.
    void reset();

private:
    friend class Dispatch;
    std::mutex mutex_;
    std::atomic<bool> done_{false};
    std::atomic<std::thread::id> runningOn_{};
};

// Priorities of the worker pool; a higher one starts first when workers are scarce.
enum class QueuePriority { High, Default, Low, Background };

class Dispatch {
public:
    using CallId = quint64;

    // --- Main queue --------------------------------------------------------------------------
    static bool isMainThread();
    static void mainAsync(Task task);
    static void mainSync(const Task& task);

    // --- Delayed calls and timers (the task runs on the main thread) --------------------------
    static CallId after(double seconds, Task task);
    static CallId performAfterDelay(const void* target, const QString& selector, double seconds, Task task);
    // Cancels every pending call made by performAfterDelay for `target`; answers how many.
    static int cancelPreviousPerformRequests(const void* target);
    // The same, limited to one selector of the target.
    static int cancelPreviousPerformRequests(const void* target, const QString& selector);
    // A timer that first fires `interval` seconds from now and then every `interval` seconds
    // (at least 0.1 ms) until cancelled.
    static CallId repeating(double interval, Task tick);
    // Cancels a delayed call or a timer (also from inside its own task); false when the id names
    // nothing pending.
    static bool cancel(CallId id);
    static bool isPending(CallId id);
    static int pendingCallCount();

    // --- Once ---------------------------------------------------------------------------------
    // Runs `task` the first time it is called with `flag`; other callers wait until it has run
    // and then return. A call from inside the task itself is refused with a log line (instead
    // of deadlocking). If the task throws, the flag stays fresh.
    static void once(OnceFlag& flag, const Task& task);

    // --- Worker pool (the global queues) -------------------------------------------------------
    static void globalAsync(Task task, QueuePriority priority = QueuePriority::High);
    static int activeWorkers();
    // Main thread: waits until no worker task is left, serving the main queue meanwhile; false
    // on time-out. Must not be called from a worker task.
    static bool waitForWorkers(int timeoutMs = 30000);

    // --- Time -----------------------------------------------------------------------------------
    // Monotonic seconds (virtual under the virtual clock, which starts at 0).
    static double now();
    // The wall clock (under the virtual clock: the virtual date, which moves with advance()).
    static QDateTime currentDateTime();
    // Under the virtual clock: the date that currentDateTime() answers at the present virtual time.
    static void setVirtualDateTime(const QDateTime& dateTime);

    // --- Virtual clock and deterministic draining ------------------------------------------------
    // Switches the clock; drops every pending delayed call, timer and queued task, and starts the
    // virtual time at 0.
    static void useVirtualClock(bool on = true);
    static bool usesVirtualClock();
    // Virtual clock only: fires what falls due within `seconds` from now (see above).
    static void advance(double seconds);
    // Main thread only: runs queued main-queue tasks until the queue is empty (tasks queued
    // meanwhile included); answers how many ran. Works under both clocks.
    static int drainMainQueue();
    static int pendingMainTasks();
    // Serves the main queue (on the main thread; elsewhere it only waits) until `done` answers
    // true (true) or `timeoutMs` of real time has passed (false). For code that waits for
    // workers that may call mainSync.
    static bool runMainQueueUntil(const std::function<bool()>& done, int timeoutMs);
    // Drops every pending delayed call, timer and queued task (workers are left alone).
    static void reset();

private:
    static void fire(CallId id);
    static void armTimer(CallId id, double seconds, double interval);
    static CallId schedule(double seconds, double interval, const void* target, const QString& selector, Task task);
};

}  // namespace platform
