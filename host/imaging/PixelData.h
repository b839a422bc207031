#pragma once
// A fixed-size block of float pixel values shared by the slices that show parts of it. A loaded
// series keeps all its slices in one block (slice k at k * width * height); every slice holds a
// reference to the block, so the values live as long as a slice or a viewer uses them. The block
// never changes size.
#include <cstddef>
#include <memory>
#include <utility>

class PixelData {
public:
    // A zero-filled block of `count` floats, or null when that much memory cannot be had.
    static std::shared_ptr<PixelData> allocate(size_t count);
    // A block of `count` floats whose values are left unset, for a caller that writes every value
    // itself (a large block is then touched only once, by that writing); null as above.
    static std::shared_ptr<PixelData> allocateForOverwrite(size_t count);

    float* data() { return values_.get(); }
    const float* data() const { return values_.get(); }
    size_t count() const { return count_; }

private:
    PixelData(std::unique_ptr<float[]> values, size_t count) : values_(std::move(values)), count_(count) {}
    std::unique_ptr<float[]> values_;
    size_t count_ = 0;
};
