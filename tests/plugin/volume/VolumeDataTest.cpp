// The kept volume: an independent copy of the caller's grid, its bounds and size, the guide-type
// tag, and the intersection with another grid of the same geometry.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Log.h"
#include "plugin/volume/MXVolumeData.h"

namespace mx {
namespace {

TEST(VolumeDataTest, KeepsAnIndependentCopy) {
    std::vector<float> grid = {0.0f, 2000.0f, 2000.0f, 0.0f, 2000.0f, 0.0f};
    const double bounds[6] = {-1, 2, -3, 4, -5, 6};
    platform::LogCapture log;
    std::shared_ptr<MXVolumeData> volume = MXVolumeData::create(grid.data(), grid.size() * 4, bounds);
    ASSERT_TRUE(volume);
    EXPECT_TRUE(log.contains("Maxillon : Init Volume Data with dataSize:24 extent:6"));
    EXPECT_EQ(volume->dataSize(), 24u);
    EXPECT_EQ(volume->extent(), 6);
    EXPECT_EQ(volume->drillGuideType(), 0);
    EXPECT_NE(volume->volumeData(), grid.data());

    // The caller changes and frees its buffer: the kept copy does not follow.
    const std::vector<float> original = grid;
    std::fill(grid.begin(), grid.end(), 7.0f);
    grid.clear();
    grid.shrink_to_fit();
    EXPECT_EQ(std::vector<float>(volume->volumeData(), volume->volumeData() + 6), original);

    double out[6];
    volume->getBounds(out);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], bounds[i]);

    volume->setDrillGuideType(2);
    EXPECT_EQ(volume->drillGuideType(), 2);

    // Two volumes made from one buffer are independent of each other.
    std::vector<float> again = original;
    auto other = MXVolumeData::create(again.data(), again.size() * 4, bounds);
    ASSERT_TRUE(other);
    EXPECT_NE(other->volumeData(), volume->volumeData());
    EXPECT_EQ(other->drillGuideType(), 0);
}

TEST(VolumeDataTest, IntersectionKeepsOnlyVoxelsEqualToTheKeptOnes) {
    const std::vector<float> kept = {2000.0f, 2000.0f, 0.0f, 0.0f, 2000.0f, 2000.0f};
    const double bounds[6] = {0, 1, 0, 1, 0, 1};
    auto volume = MXVolumeData::create(kept.data(), kept.size() * 4, bounds);
    ASSERT_TRUE(volume);
    std::vector<float> other = {2000.0f, 1999.5f, 0.0f, 2000.0f, 2001.0f, 100000.0f};
    volume->intersectionWithVolumeData(other.data());
    EXPECT_EQ(other, (std::vector<float>{2000.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(std::vector<float>(volume->volumeData(), volume->volumeData() + 6), kept);
}

TEST(VolumeDataTest, SizesAndRefusals) {
    const double bounds[6] = {0, 1, 0, 1, 0, 1};
    std::vector<float> grid(10, 1.0f);
    // The voxel count is the byte size over 4.
    auto volume = MXVolumeData::create(grid.data(), 40, bounds);
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->extent(), 10);
    // A size without data is refused; an empty volume is allowed.
    EXPECT_FALSE(MXVolumeData::create(nullptr, 40, bounds));
    auto empty = MXVolumeData::create(nullptr, 0, bounds);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->extent(), 0);
}

}  // namespace
}  // namespace mx
