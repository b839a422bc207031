// The room the guide keeps around the patient's surface, measured in a grid: a box as the surface,
// rasterised as forbidden space, the voxels around it measured against its faces. The caps of a
// table of distances; the voxels marked, capped and left, on every side of the box and at both
// boundaries of the marking; the capped grid; no cap from the part of the surface that is cleared
// (a tooth to extract); a spike thinner than a voxel; a cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <utility>
#include <optional>
#include <vector>

#include <vtkAppendPolyData.h>
#include <vtkCellArray.h>
#include <vtkCubeSource.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkTriangleFilter.h>

#include "plugin/guide/logic/GuideClearance.h"
#include "plugin/volume/MXVoxelGrid.h"

namespace guideclearance_test {

using mx::GridGeometry;
using mx::guide::ClearanceBand;

constexpr float kForbidden = 100000.0f;

TEST(GuideClearanceCaps, RiseThroughTheIsoValueAtTheClearance) {
    // The iso distance: the clearance and the facets' allowance, at most a quarter voxel.
    EXPECT_NEAR(ClearanceBand::isoDistance(0.1, 0.04), 0.1 + 0.4 * 0.0016 / 0.1, 1e-12);
    EXPECT_NEAR(ClearanceBand::isoDistance(0.1, 0.06), 0.1 + 0.4 * 0.0036 / 0.1, 1e-12);
    EXPECT_NEAR(ClearanceBand::isoDistance(0.1, 0.35), 0.1 + 0.35 / 4, 1e-12);
    const double h = 0.05, iso = ClearanceBand::isoDistance(0.1, h);
    const struct {
        double distance;
        float cap;
    } rows[] = {{-0.2, 0.0f},          {-1e-9, 0.0f},      {0.0, 0.0f},
                {iso - 1.5 * h, 0.0f}, {iso - h, 0.0f},    {iso - h / 2, 500.0f},
                {iso, 1000.0f},        {iso + h / 4, 1250.0f}, {iso + h, 2000.0f},
                {iso + 3 * h, 2000.0f}};
    for (const auto& r : rows) EXPECT_NEAR(ClearanceBand::capFor(r.distance, 0.1, h), r.cap, 0.01) << r.distance;
    // Over a flat face no allowance: the caps cross the iso value at the clearance, the ramp going
    // on inside a voxel wider than the clearance (0.3 mm) so that it crosses there between a voxel
    // just inside the surface and one outside; half sharp, half the allowance.
    EXPECT_NEAR(ClearanceBand::isoDistance(0.1, 0.3, 0.0), 0.1, 1e-12);
    EXPECT_NEAR(ClearanceBand::isoDistance(0.1, 0.3, 0.5), 0.1 + 0.3 / 8, 1e-12);
    EXPECT_NEAR(ClearanceBand::isoDistance(0.1, 0.3, 1.0), 0.1 + 0.3 / 4, 1e-12);
    EXPECT_NEAR(ClearanceBand::capFor(0.1, 0.1, 0.3, 0.0), 1000.0f, 0.01);
    EXPECT_NEAR(ClearanceBand::capFor(-0.02, 0.1, 0.3, 0.0), 600.0f, 0.01);
    EXPECT_NEAR(ClearanceBand::capFor(-0.2, 0.1, 0.3, 0.0), 0.0f, 0.01);
    EXPECT_NEAR(ClearanceBand::capFor(-0.02, 0.1, 0.05, 0.0), 0.0f, 0.01);
    // Flat up to a bend of 20 degrees among the normals within a voxel, sharp from 40.
    constexpr double kDegree = 3.14159265358979323846 / 180.0;
    EXPECT_EQ(ClearanceBand::sharpness(1.0), 0.0);
    EXPECT_EQ(ClearanceBand::sharpness(std::cos(19.9 * kDegree)), 0.0);
    EXPECT_GT(ClearanceBand::sharpness(std::cos(20.1 * kDegree)), 0.0);
    EXPECT_NEAR(ClearanceBand::sharpness((std::cos(20 * kDegree) + std::cos(40 * kDegree)) / 2), 0.5, 1e-9);
    EXPECT_LT(ClearanceBand::sharpness(std::cos(39.9 * kDegree)), 1.0);
    EXPECT_EQ(ClearanceBand::sharpness(std::cos(40.1 * kDegree)), 1.0);
    EXPECT_EQ(ClearanceBand::sharpness(0.0), 1.0);
}

// A box of 4 x 4 x 4 mm in a grid of 0.1 mm with a margin, rasterised by voxel centres; the grid
// spans xMin to xMax along x (60 voxels by default).
class GuideClearanceBand : public ::testing::Test {
protected:
    static constexpr double kH = 0.1;
    double bounds[6] = {-3, 3, -3, 3, -3, 3};
    const double spacing[3] = {kH, kH, kH};
    const double box[6] = {-2.02, 1.98, -2.03, 1.97, -1.96, 2.04};  // off the voxel centres
    GridGeometry g{bounds, spacing};
    std::vector<float> grid;

    void SetUp() override { build(-3.0, 3.0); }
    void build(double xMin, double xMax) {
        bounds[0] = xMin;
        bounds[1] = xMax;
        g = GridGeometry(bounds, spacing);
        grid.assign(size_t(g.voxelCount()), 0.0f);
        for (int k = 0; k < g.dim(2); ++k)
            for (int j = 0; j < g.dim(1); ++j)
                for (int i = 0; i < g.dim(0); ++i)
                    if (insideBox(centre(i, j, k))) grid[size_t(g.index(i, j, k))] = kForbidden;
    }
    std::array<double, 3> centre(int i, int j, int k) const { return {g.centre(0, i), g.centre(1, j), g.centre(2, k)}; }
    bool insideBox(const std::array<double, 3>& p) const {
        for (int a = 0; a < 3; ++a)
            if (!(p[size_t(a)] > box[2 * a] && p[size_t(a)] < box[2 * a + 1])) return false;
        return true;
    }
    // The distance from an outside point to the box.
    double distance(const std::array<double, 3>& p) const {
        double d2 = 0;
        for (int a = 0; a < 3; ++a) {
            const double d = std::max({box[2 * a] - p[size_t(a)], 0.0, p[size_t(a)] - box[2 * a + 1]});
            d2 += d * d;
        }
        return std::sqrt(d2);
    }
    // The box's faces within `reach` of a point, and whether one lies at about that distance (within
    // a hair, where the sharpness of what the point faces is not told by a test).
    int facesWithin(const std::array<double, 3>& p, double reach, bool* borderline = nullptr) const {
        int n = 0;
        for (int a = 0; a < 3; ++a)
            for (int side = 0; side < 2; ++side) {
                double d2 = std::pow(p[size_t(a)] - box[2 * a + side], 2);
                for (int b = 0; b < 3; ++b)
                    if (b != a) d2 += std::pow(std::max({box[2 * b] - p[size_t(b)], 0.0, p[size_t(b)] - box[2 * b + 1]}), 2);
                const double d = std::sqrt(d2);
                if (d <= reach) ++n;
                if (borderline && std::fabs(d - reach) < 1e-3) *borderline = true;
            }
        return n;
    }
    vtkSmartPointer<vtkPolyData> surface() const {
        vtkNew<vtkCubeSource> cube;
        cube->SetBounds(box[0], box[1], box[2], box[3], box[4], box[5]);
        vtkNew<vtkTriangleFilter> triangles;
        triangles->SetInputConnection(cube->GetOutputPort());
        triangles->Update();
        return triangles->GetOutput();
    }
};

// Every outside voxel nearer than the iso distance less half a voxel is forbidden, the others keep
// their value; the capped grid holds at each voxel the cap of its distance (0 inside, near the
// surface): over a face (the box's other faces farther than the distance and a voxel) that of a
// flat surface, crossing the iso value at the clearance, at the edges and corners that of a sharp
// one, with the facets' allowance; also in grids whose rows end in the band
// around the box, 52 to 55 voxels long (the measurement takes four voxels at a time, and a row's
// last one to three on their own).
TEST_F(GuideClearanceBand, MarksAndCapsByTheDistanceToTheSurface) {
    const std::pair<double, double> extents[] = {{-3.0, 3.0}, {-3.1, 2.1}, {-3.2, 2.1}, {-3.3, 2.1}, {-3.4, 2.1}};
    for (const auto& [xMin, xMax] : extents) {
        build(xMin, xMax);
        SCOPED_TRACE(g.dim(0));
        ClearanceBand band;
        ASSERT_TRUE(band.measure(grid.data(), bounds, spacing, surface(), 0.1, kForbidden));
        const double iso = ClearanceBand::isoDistance(0.1, kH);
        std::vector<float> capped(grid.size(), 2000.0f);
        band.capSmoothedGrid(capped.data(), 999.5f);
        int marked = 0, checked = 0;
        for (int k = 0; k < g.dim(2); ++k)
            for (int j = 0; j < g.dim(1); ++j)
                for (int i = 0; i < g.dim(0); ++i) {
                    const auto p = centre(i, j, k);
                    const size_t n = size_t(g.index(i, j, k));
                    if (insideBox(p)) {
                        EXPECT_EQ(grid[n], kForbidden);
                        // Inside near the surface: nothing of the guide.
                        const double depth = std::min({p[0] - box[0], box[1] - p[0], p[1] - box[2], box[3] - p[1],
                                                       p[2] - box[4], box[5] - p[2]});
                        if (depth < 2 * kH) { EXPECT_EQ(capped[n], 0.0f) << p[0] << " " << p[1] << " " << p[2]; }
                        continue;
                    }
                    const double d = distance(p);
                    bool borderline = false;
                    const double sharpness = facesWithin(p, d + kH, &borderline) > 1 ? 1.0 : 0.0;
                    if (borderline) continue;
                    const bool shouldMark = d < ClearanceBand::isoDistance(0.1, kH, sharpness) - kH / 2;
                    EXPECT_EQ(grid[n] == kForbidden, shouldMark) << d;
                    marked += shouldMark ? 1 : 0;
                    if (d < iso + 0.9 * kH) {
                        float expected = ClearanceBand::capFor(d, 0.1, kH, sharpness);
                        if (std::fabs(expected - 999.5f) < 0.25f) expected = 999.25f;
                        EXPECT_NEAR(capped[n], expected, 0.05) << d;
                        ++checked;
                    } else if (d > iso + 1.1 * kH) {
                        EXPECT_EQ(capped[n], 2000.0f) << d;
                    }
                }
        EXPECT_GT(marked, 1000);
        EXPECT_GT(checked, 1000);
    }
}

// A capped value never lies a hair from the contour value: the iso-surface would put corners on
// the voxel's centre.
TEST_F(GuideClearanceBand, NoCappedValueSitsOnTheContourValue) {
    ClearanceBand band;
    ASSERT_TRUE(band.measure(grid.data(), bounds, spacing, surface(), 0.1, kForbidden));
    for (const float contour : {999.5f, 1400.0f}) {
        std::vector<float> capped(grid.size(), 2000.0f);
        band.capSmoothedGrid(capped.data(), contour);
        for (float v : capped) ASSERT_FALSE(std::fabs(v - contour) < 0.25f) << v;
    }
    // Values already below their cap are left as they are.
    std::vector<float> low(grid.size(), 700.0f);
    band.capSmoothedGrid(low.data(), 700.0f);
    for (float v : low) ASSERT_LE(v, 700.0f);
}

// Where the forbidden space is cleared (a tooth to extract: here all above z = 0, marked as removed
// before the measurement), no cap is left: neither on the cleared voxels nor on those whose nearest
// surface is the cleared part (just over the box's old top, where a slit would follow the old
// outline); the surface that stays keeps its caps, and the forbidden voxels along the cut get the
// inside cap 0, so that the guide filling the cleared space stops at the cut. The marks end as 0,
// or forbidden where they lie too near the surface that stays.
TEST_F(GuideClearanceBand, NoCapComesFromTheClearedSurface) {
    constexpr float kRemoved = 50000.0f;
    for (const bool removing : {false, true}) {
        SCOPED_TRACE(removing ? "the top half removed" : "nothing removed");
        build(-3.0, 3.0);
        if (removing)
            for (int k = 0; k < g.dim(2); ++k)
                for (int j = 0; j < g.dim(1); ++j)
                    for (int i = 0; i < g.dim(0); ++i)
                        if (g.centre(2, k) > 0.0) grid[size_t(g.index(i, j, k))] = kRemoved;
        ClearanceBand band;
        ASSERT_TRUE(band.measure(grid.data(), bounds, spacing, surface(), 0.1, kForbidden, {},
                                 removing ? std::optional<float>(kRemoved) : std::nullopt));
        for (float v : grid) ASSERT_TRUE(v == 0.0f || v == kForbidden) << v;
        std::vector<float> capped(grid.size(), 2000.0f);
        band.capSmoothedGrid(capped.data(), 999.5f);
        const int ci = g.dim(0) / 2, cj = g.dim(1) / 2;
        for (int k = 0; k < g.dim(2); ++k) {
            const double z = g.centre(2, k);
            const size_t n = size_t(g.index(ci, cj, k));
            if (removing && z > 0.0 && z < box[5]) { EXPECT_EQ(capped[n], 2000.0f) << z; }  // cleared inside
            if (z > box[5] - 0.15 && z < box[5]) { EXPECT_EQ(capped[n] == 0.0f, !removing) << z; }  // under the old top
            if (z > box[5] && z < box[5] + 0.15) { EXPECT_EQ(capped[n] == 2000.0f, removing) << z; }  // over the old top
            if (z < -0.5 && z > box[4] + 0.4) { EXPECT_EQ(capped[n], 2000.0f) << z; }  // deep inside: never capped
            if (z < 0.0 && z > -0.15) { EXPECT_EQ(capped[n] == 0.0f, removing) << z; }  // along the cut
            if (z < box[4] && z > box[4] - 0.05) { EXPECT_LT(capped[n], 1000.0f) << z; }  // under the box: kept
        }
        // Beside the box's side below the cut the caps stay; above it they are gone with it.
        const int beside = int(std::floor((box[1] + 0.05 - bounds[0]) / kH));
        ASSERT_GT(g.centre(0, beside), box[1]);
        ASSERT_LT(g.centre(0, beside), box[1] + 0.1);
        for (int k = 0; k < g.dim(2); ++k) {
            const double z = g.centre(2, k);
            const size_t n = size_t(g.index(beside, cj, k));
            if (z < -0.3 && z > box[4] + 0.3) { EXPECT_LT(capped[n], 1000.0f) << z; }
            if (z > 0.3 && z < box[5] - 0.3) { EXPECT_EQ(capped[n] == 2000.0f, removing) << z; }
        }
    }
}

// A spike thinner than a voxel on the box's top (a CT's bone surface has them): no voxel centre lies
// inside it, so nothing of it is forbidden as rasterised, and its tip stands farther from the box
// than the band reaches from the box's voxels. The band still keeps the guide off the spike: every
// outside voxel nearer to the spike than the iso distance less half a voxel becomes forbidden, the
// caps around it hold the guide's surface at the clearance, and the grid ends holding only its
// own values.
TEST_F(GuideClearanceBand, ASpikeThinnerThanAVoxelKeepsItsClearance) {
    const double base[3] = {0.33, -0.47, box[5] - 0.05}, tip[3] = {0.36, -0.44, box[5] + 0.8};
    vtkNew<vtkPoints> points;
    for (int k = 0; k < 3; ++k) {
        const double a = 2.0 * 3.14159265358979 * k / 3.0;
        points->InsertNextPoint(base[0] + 0.01 * std::cos(a), base[1] + 0.01 * std::sin(a), base[2]);
    }
    points->InsertNextPoint(tip);
    vtkNew<vtkCellArray> faces;
    for (const auto& f : {std::array<vtkIdType, 3>{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}}) faces->InsertNextCell(3, f.data());
    vtkNew<vtkPolyData> spike;
    spike->SetPoints(points);
    spike->SetPolys(faces);
    vtkNew<vtkAppendPolyData> both;
    both->AddInputData(surface());
    both->AddInputData(spike);
    both->Update();

    ClearanceBand band;
    ASSERT_TRUE(band.measure(grid.data(), bounds, spacing, both->GetOutput(), 0.1, kForbidden));
    for (float v : grid) ASSERT_TRUE(v == 0.0f || v == kForbidden) << v;
    const double iso = ClearanceBand::isoDistance(0.1, kH);
    std::vector<float> capped(grid.size(), 2000.0f);
    band.capSmoothedGrid(capped.data(), 999.5f);
    // The distance from a point to the spike's axis segment (the spike is far thinner than the
    // distances that matter here).
    auto toSpike = [&](const std::array<double, 3>& p) {
        double ab[3], ap[3], len2 = 0, dot = 0;
        for (int a = 0; a < 3; ++a) {
            ab[a] = tip[a] - base[a];
            ap[a] = p[size_t(a)] - base[a];
            len2 += ab[a] * ab[a];
            dot += ab[a] * ap[a];
        }
        const double t = std::clamp(dot / len2, 0.0, 1.0);
        double d2 = 0;
        for (int a = 0; a < 3; ++a) d2 += (ap[a] - t * ab[a]) * (ap[a] - t * ab[a]);
        return std::sqrt(d2);
    };
    int nearSpike = 0, cappedNearSpike = 0;
    for (int k = 0; k < g.dim(2); ++k)
        for (int j = 0; j < g.dim(1); ++j)
            for (int i = 0; i < g.dim(0); ++i) {
                const auto p = centre(i, j, k);
                if (p[2] < box[5] + 0.3) continue;  // above the band of the box's top
                const double d = toSpike(p);
                const size_t n = size_t(g.index(i, j, k));
                // 0.01 mm for the spike's own width.
                if (d < iso - kH / 2 - 0.01) {
                    EXPECT_EQ(grid[n], kForbidden) << p[0] << " " << p[1] << " " << p[2];
                    ++nearSpike;
                }
                if (d < iso - 0.01) {
                    EXPECT_LT(capped[n], 1000.0f) << p[0] << " " << p[1] << " " << p[2];
                    ++cappedNearSpike;
                }
                if (d > iso + kH + 0.01) {
                    EXPECT_EQ(capped[n], 2000.0f) << p[0] << " " << p[1] << " " << p[2];
                }
            }
    // Along the half millimetre of the spike above the box's band: a few voxels within the marking
    // distance of its axis, some twenty within the iso distance.
    EXPECT_GE(nearSpike, 4);
    EXPECT_GE(cappedNearSpike, 12);
}

TEST_F(GuideClearanceBand, ACancelStopsTheMeasurement) {
    ClearanceBand band;
    std::atomic<int> polls{0};
    EXPECT_FALSE(band.measure(grid.data(), bounds, spacing, surface(), 0.1, kForbidden, [&] { return ++polls > 3; }));
    EXPECT_TRUE(band.empty());
}

}  // namespace guideclearance_test
