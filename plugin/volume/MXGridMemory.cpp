/*
 * Allocates zeroed grids and advises huge pages for the large ones; the advice can fail without
 * affecting the grid.
 */
#include "plugin/volume/MXGridMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace mx {

namespace {
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
}  // namespace

size_t adviseHugePages(void* data, size_t bytes) {
    if (!data || bytes == 0) return 0;
    // Start rounds up and end rounds down, keeping the advice inside the range: 4 MiB of data at
    // address 3 MiB gives 4 to 6 MiB, so 2 MiB are advised.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHugePage - 1);
    if (end <= begin) return 0;
#ifdef MADV_HUGEPAGE
    if (madvise(reinterpret_cast<void*>(begin), size_t(end - begin), MADV_HUGEPAGE) == 0) return size_t(end - begin);
#endif
    return 0;
}

float* allocateZeroedGrid(size_t count) {
    if (count == 0) return nullptr;
    auto* grid = static_cast<float*>(std::calloc(count, sizeof(float)));
    // A large calloc is a fresh anonymous mapping whose pages are not touched yet.
    if (grid && count * sizeof(float) >= 2 * kHugePage) adviseHugePages(grid, count * sizeof(float));
    return grid;
}

}  // namespace mx
