// Where the guide was planned to end, and its ends squared there in the build's grids: the end
// faces of the clip boxes of a straight guide (both jaws), turned away from the guide; the voxels
// beyond a face capped along a ramp, those within it, beside the face's rectangle grown by the
// build's reach, beyond that reach and those spared left as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "host/records/CPRCurvedPath.h"
#include "plugin/guide/logic/ArchEnds.h"
#include "plugin/guide/logic/NodeSolids.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillGuideElement.h"
#include "plugin/volume/MXVoxelGrid.h"

namespace archends_test {

using mx::guide::ArchEnd;
using mx::guide::ArchEnds;

// Nodes along +x at y = 5, z = 2, 10 mm apart, 3 mm thick: the boxes span y -3 .. 13 and z -13 .. 1
// (maxilla) or 3 .. 17 (mandible).
std::unique_ptr<mx::MXDrillGuide> straightGuide(int nodes) {
    auto guide = std::make_unique<mx::MXDrillGuide>();
    for (int i = 0; i < nodes; ++i) {
        guide->guideCurvedPath().addPatientNode(N3VectorMake(10.0 * i, 5.0, 2.0));
        guide->drillGuideElements.append(std::make_shared<mx::MXDrillGuideElement>(12.0f, 0.0f, 3.0f));
    }
    return guide;
}

double dot(const std::array<double, 3>& a, const std::array<double, 3>& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

TEST(ArchEnds, AreTheClipBoxesEndFacesAsPlannedTurnedAway) {
    for (const bool maxillary : {true, false}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        EXPECT_TRUE(ArchEnds::of(*straightGuide(1), maxillary).empty());
        const std::vector<ArchEnd> ends = ArchEnds::of(*straightGuide(3), maxillary);
        ASSERT_EQ(ends.size(), 2u);
        // The first a planned offset before the first node, facing -x; the last beyond the last, +x.
        const double plane[2] = {-mx::guide::NodeSolids::kClipDistalOffset, 20.0 + mx::guide::NodeSolids::kClipDistalOffset};
        for (size_t e = 0; e < 2; ++e) {
            const ArchEnd& end = ends[e];
            EXPECT_NEAR(end.out[0], e == 0 ? -1.0 : 1.0, 1e-9);
            EXPECT_NEAR(end.out[1], 0.0, 1e-9);
            EXPECT_NEAR(end.out[2], 0.0, 1e-9);
            EXPECT_NEAR(end.corner[0], plane[e], 1e-4);
            EXPECT_NEAR(end.up[0], 0.0, 1e-4);
            EXPECT_NEAR(end.across[0], 0.0, 1e-4);
            // The rectangle is the box's whole end: 16 mm across, 14 mm high.
            EXPECT_NEAR(std::sqrt(dot(end.up, end.up)) * std::sqrt(dot(end.across, end.across)), 16.0 * 14.0, 1e-3);
        }
    }
}

TEST(ArchEnds, CapTheGridBeyondTheirFacesAlongARamp) {
    const std::vector<ArchEnd> ends = ArchEnds::of(*straightGuide(3), true);
    ASSERT_EQ(ends.size(), 2u);
    const double bounds[6] = {-10, 30, -8, 18, -18, 6}, spacing[3] = {0.25, 0.25, 0.25};
    const mx::GridGeometry g(bounds, spacing);
    std::vector<float> grid(size_t(g.voxelCount()), 2000.0f);
    // A voxel kept empty stays empty.
    const auto voxel = [&](double x, double y, double z) {
        const double p[3] = {x, y, z};
        int ijk[3];
        EXPECT_TRUE(g.voxelOf(p, ijk));
        return size_t(g.index(ijk[0], ijk[1], ijk[2]));
    };
    grid[voxel(-1.375, 8.125, -6.125)] = 0.0f;
    const double beyond = 0.5, ramp = 0.25;
    constexpr float kLevel = 1000.0f;
    // Spared: the voxels at y above 10 (a sleeve there).
    ArchEnds::capBeyond(ends, grid.data(), bounds, spacing, beyond, ramp, kLevel, [](const double* p) { return p[1] > 10.0; });
    // Along -x from the first face (x = -1) at the voxel centres x = -1.125 - 0.25 k, mid-face; and
    // the mirror beyond the last (x = 21).
    struct Row {
        double s;  // out from the face
        float value;
    } rows[] = {
        {-0.375, 2000.0f},                                   // inside the guide
        {0.125, 2000.0f},                                    // within the ramp's start
        {0.375, 1500.0f},                                    // on the ramp
        {0.625, 500.0f},                                     // past the iso value
        {0.875, 0.0f},                                       // beyond the ramp
        {beyond + ramp + ArchEnds::kBuildReach + ArchEnds::kArchRounding - 0.125, 0.0f},  // the farthest capped
        {beyond + ramp + ArchEnds::kBuildReach + ArchEnds::kArchRounding + 0.375, 2000.0f},  // beyond the arch's reach
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.s << " mm out");
        EXPECT_FLOAT_EQ(grid[voxel(-1.0 - r.s, 5.125, -6.125)], r.value);
        EXPECT_FLOAT_EQ(grid[voxel(21.0 + r.s, 5.125, -6.125)], r.value);
    }
    // A cap at the iso value itself goes a quarter unit below it.
    std::vector<float> onLevel(grid.size(), 2000.0f);
    ArchEnds::capBeyond(ends, onLevel.data(), bounds, spacing, 0.625, ramp, kLevel);
    EXPECT_FLOAT_EQ(onLevel[voxel(-1.625, 5.125, -6.125)], kLevel - 0.25f);
    // The emptied voxel stays empty; spared voxels and those beside the grown rectangle are left.
    EXPECT_FLOAT_EQ(grid[voxel(-1.375, 8.125, -6.125)], 0.0f);
    EXPECT_FLOAT_EQ(grid[voxel(-1.625, 11.125, -6.125)], 2000.0f);
    EXPECT_FLOAT_EQ(grid[voxel(-1.625, -4.875, -6.125)], 500.0f);  // within the reach beside the face
    EXPECT_FLOAT_EQ(grid[voxel(-1.625, -5.625, -6.125)], 2000.0f);  // beyond it
    EXPECT_FLOAT_EQ(grid[voxel(-1.625, 5.125, 2.875)], 500.0f);
    EXPECT_FLOAT_EQ(grid[voxel(-1.625, 5.125, 3.375)], 2000.0f);
    // Between the ends the guide is whole.
    EXPECT_FLOAT_EQ(grid[voxel(10.125, 5.125, -6.125)], 2000.0f);
}

}  // namespace archends_test
