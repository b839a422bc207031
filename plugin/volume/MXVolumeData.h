#pragma once
// MXVolumeData: a voxel grid kept between computations (the guide model's surface volume). It owns
// a copy of the caller's float buffer, with its byte size, voxel count and bounds, and the guide
// type it was computed for. The spacing is not kept: users pass it alongside, as for every grid.
// The kept copy is independent of the caller's buffer; the object itself is not copyable (holders
// share it through the pointer). Qt-free.
#include <array>
#include <cstdint>
#include <memory>

namespace mx {

class MXVolumeData {
public:
    // A new volume holding a copy of `dataSize` bytes of `volumeData` (the caller keeps and frees
    // its own buffer) and the six bounds; guide type 0. Null when the copy cannot be allocated or
    // when a non-empty size comes without data.
    static std::shared_ptr<MXVolumeData> create(const float* volumeData, uint64_t dataSize, const double bounds[6]);

    MXVolumeData(const MXVolumeData&) = delete;
    MXVolumeData& operator=(const MXVolumeData&) = delete;
    ~MXVolumeData() = default;

    // Writes the six bounds xmin, xmax, ymin, ymax, zmin, zmax.
    void getBounds(double bounds[6]) const;

    // Clears every voxel of `other` (a grid of the same geometry, at least extent() floats) that
    // differs from the kept voxel; the kept grid is not changed.
    void intersectionWithVolumeData(float* other) const;

    // The kept floats, x fastest, then y, then z.
    const float* volumeData() const { return volumeData_.get(); }
    // Byte size of the copy; callers allocate a grid of the same geometry with it.
    uint64_t dataSize() const { return dataSize_; }
    // Voxel count, dataSize / 4.
    int64_t extent() const { return extent_; }

    // The guide type the volume was computed for (1 tooth-supported, 2 bone-supported); 0 at creation.
    int64_t drillGuideType() const { return drillGuideType_; }
    void setDrillGuideType(int64_t type) { drillGuideType_ = type; }

private:
    MXVolumeData() = default;

    std::array<double, 6> bounds_{};
    int64_t extent_ = 0;
    std::unique_ptr<float[]> volumeData_;
    uint64_t dataSize_ = 0;
    int64_t drillGuideType_ = 0;
};

}  // namespace mx
