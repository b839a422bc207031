/*
 * Keeps a private copy of a caller's float grid and later uses it to mask another grid voxel by
 * voxel. Construction goes through create, which hands out a volume only once its buffer exists,
 * so the other methods read it without checking.
 */
#include "plugin/volume/MXVolumeData.h"

#include <cstring>
#include <new>

#include "platform/Log.h"
#include "plugin/volume/MXVolumeFiltersInternal.h"

namespace mx {

namespace {
// A buffer of `bytes` bytes (rounded up to whole floats), or null when it cannot be allocated.
std::unique_ptr<float[]> allocateBytes(uint64_t bytes) {
    // Ten bytes give three floats, so a size that is not a multiple of four still fits when copied
    // whole.
    const uint64_t floats = (bytes + sizeof(float) - 1) / sizeof(float);
    if (floats > uint64_t(PTRDIFF_MAX) / sizeof(float)) return nullptr;
    // At least one float is requested, so an empty volume also has a buffer and null means failure
    // to create.
    return std::unique_ptr<float[]>(new (std::nothrow) float[size_t(floats > 0 ? floats : 1)]);
}
}  // namespace

std::shared_ptr<MXVolumeData> MXVolumeData::create(const float* volumeData, uint64_t dataSize,
                                                   const double bounds[6]) {
    if (dataSize > 0 && !volumeData) return nullptr;
    std::shared_ptr<MXVolumeData> volume(new (std::nothrow) MXVolumeData());
    if (!volume) return nullptr;
    volume->volumeData_ = allocateBytes(dataSize);
    if (!volume->volumeData_) return nullptr;
    if (dataSize > 0) std::memcpy(volume->volumeData_.get(), volumeData, size_t(dataSize));
    volume->dataSize_ = dataSize;
    // A trailing partial float is copied but not counted: ten bytes give an extent of 2.
    volume->extent_ = int64_t(dataSize / 4);
    platform::log(volume_detail::format("Init Volume Data with dataSize:%llu extent:%lld",
                                        static_cast<unsigned long long>(volume->dataSize_),
                                        static_cast<long long>(volume->extent_)));
    for (int i = 0; i < 6; ++i) volume->bounds_[size_t(i)] = bounds ? bounds[i] : 0.0;
    volume->drillGuideType_ = 0;
    return volume;
}

void MXVolumeData::getBounds(double bounds[6]) const {
    for (int i = 0; i < 6; ++i) bounds[i] = bounds_[size_t(i)];
}

void MXVolumeData::intersectionWithVolumeData(float* other) const {
    if (!other) return;
    const float* kept = volumeData_.get();
    for (int64_t i = 0; i < extent_; ++i) {
        // The comparison is exact, without tolerance; a NaN differs even from itself and is
        // cleared.
        if (other[i] != kept[i]) other[i] = 0.0f;
    }
}

}  // namespace mx
