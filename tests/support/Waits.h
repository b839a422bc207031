#pragma once
// Waiting in tests. A test waits for the thing it needs to have happened (a worker's end, a flag a
// worker raises, a window that shows), never for an amount of time: the tests run on a busy shared
// machine, where anything may take many times longer than on an idle one. Every such wait still has
// a guard, so that a hang fails the test with a message instead of holding it until ctest kills
// it; the guard is minutes, far beyond any wait that ends at all.
//
// The main thread waits through mxtest::clock().runUntil and waitForWorkers (TestSupport.h), which
// serve the main queue meanwhile; another thread, or the main thread while it must not serve its
// queue, waits with pollUntil. A wait for what the work under way should bring (a result shown, an
// alert) waits for the work's end and then looks (runWhileWorking, or waitForWorkers and a check):
// when the work goes wrong, the test fails at once instead of at the guard.
#include <chrono>
#include <functional>
#include <thread>

namespace mxtest {

// The guard of every wait on completion, in milliseconds (10 minutes: a single-threaded task of a
// few CPU seconds may take minutes on a machine loaded many times over, more under the sanitizers).
inline constexpr int kGuardMs = 10 * 60 * 1000;

// Checks `done` every millisecond on the calling thread, serving nothing meanwhile, until it holds:
// for a state that gives no notice of its change (an atomic flag, a state machine's state). False
// only when the guard ran out first.
inline bool pollUntil(const std::function<bool()>& done, int guardMs = kGuardMs) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= guard) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace mxtest
