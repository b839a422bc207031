/*
 * Allocates pixel blocks, zeroed or unset, and answers null when the floats cannot be had.
 */
#include "host/imaging/PixelData.h"

#include <new>

std::shared_ptr<PixelData> PixelData::allocate(size_t count) {
    // The trailing () zeroes the floats; a count of 0 still allocates one.
    std::unique_ptr<float[]> values(new (std::nothrow) float[count == 0 ? 1 : count]());
    if (!values) return nullptr;
    return std::shared_ptr<PixelData>(new PixelData(std::move(values), count));
}

std::shared_ptr<PixelData> PixelData::allocateForOverwrite(size_t count) {
    std::unique_ptr<float[]> values(new (std::nothrow) float[count == 0 ? 1 : count]);
    if (!values) return nullptr;
    return std::shared_ptr<PixelData>(new PixelData(std::move(values), count));
}
