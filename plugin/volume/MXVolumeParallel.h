#pragma once
// Parallel loops of the volume toolkit's grid filters, fills and distance filter, on plain
// std::threads (VTK 9.1's SMP header does not compile as C++20). Work is handed out in chunks from
// a shared counter; every chunk is processed by exactly one worker, and the callers make each
// item's arithmetic independent of the others, so results do not depend on the thread count.
// Qt-free.
#include <cstdint>
#include <functional>

namespace mx {

// Number of workers of the toolkit's parallel loops; 0 (the default) uses every hardware thread.
void setVolumeThreadCount(int count);
// The number of workers a loop uses at most (at least 1).
int volumeThreadCount();

// Runs fn(chunkBegin, chunkEnd, worker) over [begin, end) in chunks of `grain` items, on up to
// `workers` threads (the calling thread included); `worker` is in 0 .. workers - 1 and identifies
// the worker for per-worker scratch space. Returns when every chunk is done.
void volumeParallelFor(int64_t begin, int64_t end, int64_t grain, int workers,
                       const std::function<void(int64_t, int64_t, int)>& fn);

}  // namespace mx
