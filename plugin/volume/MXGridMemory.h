#pragma once
// Zeroed float grids for the large voxel grids of the builds (guide, wax-up, calibration guide).
// A grid comes from std::calloc, so whoever owns it frees it with std::free as before. A grid of
// several megabytes is first touched by the rasteriser, a few kilobytes at a time on every
// thread; the kernel is asked to back its whole 2 MiB blocks with huge pages (transparent huge
// pages in "madvise" mode), which makes that first touch take one fault per 2 MiB instead of one
// per 4 KiB, and the later sweeps over the grid fewer TLB misses. The values are the same zeros
// either way; where the kernel declines, the grid is simply made of small pages. Qt-free.
#include <cstddef>

namespace mx {

// count zeroed floats (free with std::free), or null when they cannot be allocated.
float* allocateZeroedGrid(size_t count);

// Advises huge pages for the whole 2 MiB blocks of [data, data + bytes); returns the bytes advised
// (0 when the range holds no whole block or the kernel refused).
size_t adviseHugePages(void* data, size_t bytes);

}  // namespace mx
