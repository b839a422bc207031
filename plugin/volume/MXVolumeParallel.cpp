/*
 * Cuts an index range into chunks that the calling thread and freshly started threads claim from
 * an atomic counter until none are left.
 */
#include "plugin/volume/MXVolumeParallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace mx {

namespace {
std::atomic<int> gThreadCount{0};
}

void setVolumeThreadCount(int count) { gThreadCount.store(std::max(count, 0)); }

int volumeThreadCount() {
    const int requested = gThreadCount.load();
    if (requested > 0) return requested;
    // hardware_concurrency() may return 0 when the count is unknown.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void volumeParallelFor(int64_t begin, int64_t end, int64_t grain, int maxWorkers,
                       const std::function<void(int64_t, int64_t, int)>& fn) {
    if (end <= begin) return;
    grain = std::max<int64_t>(grain, 1);
    // Rounds up to count a short last chunk: 10 items at grain 4 give 3, the last holding 2.
    const int64_t chunks = (end - begin + grain - 1) / grain;
    const int workers = static_cast<int>(std::min<int64_t>(std::max(maxWorkers, 1), chunks));
    if (workers <= 1) {
        // One call covers the whole range here, however small the grain.
        fn(begin, end, 0);
        return;
    }
    std::atomic<int64_t> next{0};
    auto work = [&](int worker) {
        for (;;) {
            // Relaxed order suffices: the increment alone makes chunk numbers unique, and join()
            // publishes the results.
            const int64_t chunk = next.fetch_add(1, std::memory_order_relaxed);
            if (chunk >= chunks) return;
            const int64_t b = begin + chunk * grain;
            fn(b, std::min(end, b + grain), worker);
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(workers - 1));
    for (int w = 1; w < workers; ++w) threads.emplace_back(work, w);
    work(0);
    // The threads use this frame's locals by reference, so they must finish before it returns.
    for (std::thread& t : threads) t.join();
}

}  // namespace mx
