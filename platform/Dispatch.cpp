/*
 * Runs tasks on the main thread, after a delay or on pool threads, under either real time or a
 * clock that moves only on request. One State, guarded by one mutex, holds the main queue, the
 * pending calls, the clock and the worker count. With real time a posted Qt call drains the queue
 * and a QTimer leads to fire; with the virtual clock advance picks the due calls and fires them
 * itself. Tasks run with the mutex released, because they may call back into Dispatch. Switching
 * clocks drops whatever was scheduled, so pick the clock first.
 */
#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>

#include "platform/QtLog.h"

#if defined(Q_OS_UNIX)
#include <pthread.h>
#endif

namespace platform {

namespace {

// Floor for repeating intervals, in seconds. An interval of 0 would make fire treat the timer as a
// one-shot call, and a tiny one would make advance loop over a huge number of ticks.
constexpr double kMinimumInterval = 1e-4;
constexpr int kDrainLimit = 1000000;

struct PendingCall {
    double due = 0;          // virtual clock: when it falls due
    double interval = 0;     // > 0 for a repeating timer
    quint64 order = 0;       // ties of equal due times fire in scheduling order
    const void* target = nullptr;
    QString selector;
    std::shared_ptr<Task> task;
    // Null until armTimer has run, and throughout under the virtual clock; a QPointer also turns
    // null by itself once the timer is deleted.
    QPointer<QTimer> timer;  // application clock: the QTimer that fires it
};

// All state of the dispatcher. Created once and never destroyed, so that workers finishing
// during program exit still find it.
struct State {
    std::mutex mutex;
    std::condition_variable changed;  // a main task was queued, or a worker finished
    std::deque<Task> mainTasks;
    // True while a wake-up is in the event loop and not yet served, so a burst of mainAsync calls
    // posts just one.
    bool wakePosted = false;

    std::map<Dispatch::CallId, PendingCall> calls;
    Dispatch::CallId nextId = 1;
    quint64 nextOrder = 1;

    bool virtualClock = false;
    double virtualNow = 0;
    QDateTime virtualEpoch = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);
    QElapsedTimer realClock;

    int activeWorkers = 0;
    QThreadPool* pool = nullptr;
    QObject* receiver = nullptr;  // lives on the main thread; owns the QTimers

    State();
};

State& state() {
    static State* s = new State;
    return *s;
}

#if defined(Q_OS_UNIX)
// A forked child has only the thread that forked: none of the pool's workers. The pool is
// forgotten there (its threads are not the child's to join), so that the child's first worker task
// starts a pool of its own instead of waiting for a thread that does not exist. The state's lock is
// held across the fork, so that the child never inherits it held by a thread it does not have.
void lockForFork() { state().mutex.lock(); }
void unlockAfterFork() { state().mutex.unlock(); }
// The child unlocks the mutex that lockForFork took before the fork. The worker count goes to 0
// because those tasks do not run here; left as it was, waitForWorkers in the child would wait for
// them until its time-out.
void restartInChild() {
    State& s = state();
    s.pool = nullptr;
    s.activeWorkers = 0;
    s.mutex.unlock();
}
#endif

State::State() {
    realClock.start();
#if defined(Q_OS_UNIX)
    pthread_atfork(lockForFork, unlockAfterFork, restartInChild);
#endif
}

// Main thread only.
QObject* receiver() {
    // Made on first use rather than in the constructor of State, which may run on a worker: a
    // QObject belongs to the thread that creates it, and the QTimers need the main thread's event
    // loop.
    State& s = state();
    if (!s.receiver) s.receiver = new QObject;
    return s.receiver;
}

void runGuarded(const Task& task, const char* where) {
    try {
        task();
    } catch (const std::exception& e) {
        logError(QStringLiteral("Uncaught exception in %1 task: %2").arg(where, e.what()));
    } catch (...) {
        logError(QStringLiteral("Uncaught exception in %1 task").arg(where));
    }
}

void serveMainQueue() {
    State& s = state();
    {
        // Cleared before the drain, not after: a task queued just after the drain saw an empty
        // queue would otherwise find the flag still set, post no wake-up and stay in the queue.
        std::lock_guard<std::mutex> lock(s.mutex);
        s.wakePosted = false;
    }
    Dispatch::drainMainQueue();
}

// Application clock: asks the Qt event loop to serve the main queue once.
void postWakeLocked(State& s) {
    if (s.virtualClock || s.wakePosted) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    s.wakePosted = true;
    // A queued call to a function object, delivered by the main thread's event loop (also by the
    // nested loops of modal dialogs).
    QMetaObject::invokeMethod(app, &serveMainQueue, Qt::QueuedConnection);
}

int toQtPriority(QueuePriority p) {
    switch (p) {
        case QueuePriority::High: return 3;
        case QueuePriority::Default: return 2;
        case QueuePriority::Low: return 1;
        case QueuePriority::Background: return 0;
    }
    return 2;
}

void dropCallsLocked(State& s) {
    // The caller holds the mutex. deleteLater leaves the deletion to the timer's own thread, so
    // this may run on a worker; a timeout that still arrives finds no entry in fire and does
    // nothing.
    for (auto& entry : s.calls)
        if (entry.second.timer) entry.second.timer->deleteLater();
    s.calls.clear();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Once

void OnceFlag::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    done_.store(false, std::memory_order_release);
}

void Dispatch::once(OnceFlag& flag, const Task& task) {
    // Fast path without the mutex. The acquire pairs with the release store at the end, so a
    // caller that sees true also sees everything the task wrote.
    if (flag.done_.load(std::memory_order_acquire)) return;
    // Tested before locking, since locking the mutex again on the thread that holds it would
    // deadlock. Another thread's id does not match and goes on to wait.
    if (flag.runningOn_.load() == std::this_thread::get_id()) {
        logError("Dispatch once: called again from inside its own initialisation; ignored");
        return;
    }
    std::lock_guard<std::mutex> lock(flag.mutex_);
    if (flag.done_.load(std::memory_order_acquire)) return;
    flag.runningOn_.store(std::this_thread::get_id());
    try {
        task();
    } catch (...) {
        flag.runningOn_.store(std::thread::id());
        throw;
    }
    flag.runningOn_.store(std::thread::id());
    flag.done_.store(true, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------
// Main queue

bool Dispatch::isMainThread() {
    // With no application object each thread counts as the main one, so mainSync then runs its
    // task in place.
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void Dispatch::mainAsync(Task task) {
    if (!task) return;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.mainTasks.push_back(std::move(task));
    postWakeLocked(s);
    s.changed.notify_all();
}

void Dispatch::mainSync(const Task& task) {
    if (!task) return;
    if (isMainThread()) {
        task();
        return;
    }
    struct Done {
        std::mutex mutex;
        std::condition_variable cv;
        bool finished = false;
        std::exception_ptr thrown;
    };
    auto done = std::make_shared<Done>();
    mainAsync([task, done] {
        // The exception is caught inside the queued task; if it got out, runGuarded would log it
        // and the waiting thread would not learn of it.
        std::exception_ptr thrown;
        try {
            task();
        } catch (...) {
            thrown = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(done->mutex);
        done->thrown = thrown;
        done->finished = true;
        done->cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(done->mutex);
    done->cv.wait(lock, [&] { return done->finished; });
    // What stopped the task stops the worker too: going on, it would use what the task did not make.
    if (done->thrown) std::rethrow_exception(done->thrown);
}

int Dispatch::drainMainQueue() {
    if (!isMainThread()) {
        logError("Dispatch: the main queue can only be drained on the main thread");
        return 0;
    }
    State& s = state();
    int ran = 0;
    while (ran < kDrainLimit) {
        Task task;
        {
            // The task leaves the queue and the lock is released before it runs. It may thus queue
            // more work, or start a nested event loop that drains the tasks behind it.
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.mainTasks.empty()) break;
            task = std::move(s.mainTasks.front());
            s.mainTasks.pop_front();
        }
        runGuarded(task, "main-queue");
        ++ran;
    }
    if (ran == kDrainLimit) logError("Dispatch: the main queue keeps refilling itself; draining stopped");
    return ran;
}

int Dispatch::pendingMainTasks() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return int(s.mainTasks.size());
}

bool Dispatch::runMainQueueUntil(const std::function<bool()>& done, int timeoutMs) {
    State& s = state();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const bool onMain = isMainThread();  // elsewhere: only wait, the main thread serves its queue
    for (;;) {
        if (onMain) drainMainQueue();
        // Called without the mutex, because conditions such as the one in waitForWorkers lock it
        // themselves.
        if (done()) return true;
        std::unique_lock<std::mutex> lock(s.mutex);
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // Woken by a queued task or a finished worker; the short slice covers conditions that
        // change without either.
        const auto slice = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
        // The predicate ends the wait early just for a task the main thread can run; otherwise the
        // loop tests done again after about 5 ms.
        s.changed.wait_until(lock, slice, [&] { return onMain && !s.mainTasks.empty(); });
    }
}

// ---------------------------------------------------------------------------------------------
// Delayed calls and timers

Dispatch::CallId Dispatch::schedule(double seconds, double interval, const void* target, const QString& selector,
                                    Task task) {
    if (!task) return 0;
    if (!(seconds >= 0)) seconds = 0;  // negative or NaN: as soon as possible
    State& s = state();
    CallId id = 0;
    bool arm = false;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        id = s.nextId++;
        PendingCall call;
        // Absolute virtual time: at 2.0 s a delay of 0.5 gives 2.5. Under the application clock
        // the base is 0, as armTimer passes the delay itself to the QTimer.
        call.due = (s.virtualClock ? s.virtualNow : 0) + seconds;
        call.interval = interval;
        call.order = s.nextOrder++;
        call.target = target;
        call.selector = selector;
        call.task = std::make_shared<Task>(std::move(task));
        s.calls.emplace(id, std::move(call));
        // Decided under the lock but acted on after it, because armTimer and mainAsync lock the
        // mutex themselves.
        arm = !s.virtualClock;
    }
    if (arm) {
        if (isMainThread())
            armTimer(id, seconds, interval);
        else
            mainAsync([id, seconds, interval] { armTimer(id, seconds, interval); });
    }
    return id;
}

Dispatch::CallId Dispatch::after(double seconds, Task task) {
    return schedule(seconds, 0, nullptr, QString(), std::move(task));
}

Dispatch::CallId Dispatch::performAfterDelay(const void* target, const QString& selector, double seconds, Task task) {
    return schedule(seconds, 0, target, selector, std::move(task));
}

Dispatch::CallId Dispatch::repeating(double interval, Task tick) {
    // Written as a negation so that NaN fails the test too: repeating(0) and repeating(NaN) both
    // get an interval of 0.0001 s.
    if (!(interval >= kMinimumInterval)) interval = kMinimumInterval;
    return schedule(interval, interval, nullptr, QString(), std::move(tick));
}

namespace {
int cancelMatching(const void* target, const QString* selector) {
    if (!target) return 0;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    int n = 0;
    for (auto it = s.calls.begin(); it != s.calls.end();) {
        if (it->second.target == target && (!selector || it->second.selector == *selector)) {
            if (it->second.timer) it->second.timer->deleteLater();
            it = s.calls.erase(it);
            ++n;
        } else {
            ++it;
        }
    }
    return n;
}
}  // namespace

int Dispatch::cancelPreviousPerformRequests(const void* target) { return cancelMatching(target, nullptr); }

int Dispatch::cancelPreviousPerformRequests(const void* target, const QString& selector) {
    return cancelMatching(target, &selector);
}

bool Dispatch::cancel(CallId id) {
    if (id == 0) return false;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.calls.find(id);
    if (it == s.calls.end()) return false;
    if (it->second.timer) it->second.timer->deleteLater();
    s.calls.erase(it);
    return true;
}

bool Dispatch::isPending(CallId id) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.calls.count(id) != 0;
}

int Dispatch::pendingCallCount() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return int(s.calls.size());
}

// Runs one due call (main thread). One-shot calls are forgotten before their task runs, so that
// the task may schedule or cancel freely; a repeating timer stays pending.
void Dispatch::fire(CallId id) {
    State& s = state();
    std::shared_ptr<Task> task;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.calls.find(id);
        if (it == s.calls.end()) return;
        // The shared pointer keeps the function alive while it runs, even when a repeating task
        // cancels itself and its entry goes.
        task = it->second.task;
        if (it->second.interval > 0) {
            // Adding to the old due time keeps virtual ticks on a fixed grid: an interval of 0.5
            // falls due at 0.5, 1.0 and 1.5. The new order puts the tick behind calls already
            // scheduled for the same time.
            it->second.due += it->second.interval;
            it->second.order = s.nextOrder++;
        } else {
            if (it->second.timer) it->second.timer->deleteLater();
            s.calls.erase(it);
        }
    }
    runGuarded(*task, "delayed");
}

// Main thread, application clock: creates the QTimer that fires a call.
void Dispatch::armTimer(CallId id, double seconds, double interval) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.calls.find(id);
    if (it == s.calls.end() || s.virtualClock || it->second.timer) return;
    // Whole milliseconds, cut down: 0.0025 s gives 2. The cap of 2.0e9 keeps the value within int,
    // so a delay above 2,000,000 s is shortened to that.
    const auto toMs = [](double secs) { return int(std::min(std::max(0.0, secs) * 1000.0, 2.0e9)); };
    auto* timer = new QTimer(receiver());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(interval <= 0);
    timer->setInterval(toMs(seconds));
    QObject::connect(timer, &QTimer::timeout, timer, [id] { fire(id); });
    it->second.timer = timer;
    timer->start();
}

// ---------------------------------------------------------------------------------------------
// Workers

void Dispatch::globalAsync(Task task, QueuePriority priority) {
    if (!task) return;
    State& s = state();
    QThreadPool* pool = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.pool) {
            s.pool = new QThreadPool;
            s.pool->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
            s.pool->setExpiryTimeout(30000);
        }
        pool = s.pool;
        // Counted before the start, so waitForWorkers called right after this cannot see 0 while
        // the task still waits for a thread.
        ++s.activeWorkers;
    }
    pool->start(
        [task = std::move(task)] {
            runGuarded(task, "worker");
            State& st = state();
            std::lock_guard<std::mutex> lock(st.mutex);
            --st.activeWorkers;
            st.changed.notify_all();
        },
        toQtPriority(priority));
}

int Dispatch::activeWorkers() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.activeWorkers;
}

bool Dispatch::waitForWorkers(int timeoutMs) {
    State& s = state();
    const bool onMain = isMainThread();
    return runMainQueueUntil(
        [&s, onMain] {
            // On the main thread an empty queue is required as well, so that tasks the workers
            // queued with mainAsync have run before this answers true.
            std::lock_guard<std::mutex> lock(s.mutex);
            return s.activeWorkers == 0 && (!onMain || s.mainTasks.empty());
        },
        timeoutMs);
}

// ---------------------------------------------------------------------------------------------
// Time and the virtual clock

double Dispatch::now() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.virtualClock ? s.virtualNow : s.realClock.nsecsElapsed() / 1e9;
}

QDateTime Dispatch::currentDateTime() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.virtualClock) return QDateTime::currentDateTime();
    return s.virtualEpoch.addMSecs(qint64(s.virtualNow * 1000.0 + 0.5)).toLocalTime();
}

void Dispatch::setVirtualDateTime(const QDateTime& dateTime) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Sets the epoch back by the time already elapsed, so that epoch plus virtualNow is the given
    // date. At 10 s, setting 12:00:00 stores 11:59:50, and advance(5) then leads to 12:00:05.
    s.virtualEpoch = dateTime.toUTC().addMSecs(-qint64(s.virtualNow * 1000.0 + 0.5));
}

void Dispatch::useVirtualClock(bool on) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    dropCallsLocked(s);
    s.mainTasks.clear();
    s.virtualClock = on;
    s.virtualNow = 0;
    s.virtualEpoch = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);
    s.wakePosted = false;
}

bool Dispatch::usesVirtualClock() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.virtualClock;
}

void Dispatch::advance(double seconds) {
    if (!isMainThread()) {
        logError("Dispatch advance: only the main thread moves the virtual clock");
        return;
    }
    State& s = state();
    double target = 0;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.virtualClock) {
            logError("Dispatch advance: the virtual clock is off");
            return;
        }
        // Fixed before anything runs, so calls scheduled by the tasks below are fired too if they
        // fall within the same span. A negative or NaN step counts as 0.
        target = s.virtualNow + std::max(0.0, seconds);
    }
    drainMainQueue();
    for (;;) {
        CallId next = 0;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            const PendingCall* best = nullptr;
            // A full search on each round, since the task just run may have added or cancelled
            // calls. With calls due at 0.3 and 0.1, advance(0.25) fires the second alone, with now
            // reading 0.1, and stops at 0.25.
            for (const auto& entry : s.calls) {
                const PendingCall& c = entry.second;
                if (c.due > target) continue;
                if (!best || c.due < best->due || (c.due == best->due && c.order < best->order)) {
                    best = &c;
                    next = entry.first;
                }
            }
            if (!best) break;
            // The max keeps the clock from going back when a task has itself called advance.
            s.virtualNow = std::max(s.virtualNow, best->due);
        }
        fire(next);
        drainMainQueue();
    }
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.virtualNow = std::max(s.virtualNow, target);
    }
    drainMainQueue();
}

void Dispatch::reset() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The clock and wakePosted stay as they are: a wake-up already posted still comes and serves
    // whatever is queued by then.
    dropCallsLocked(s);
    s.mainTasks.clear();
}

}  // namespace platform
