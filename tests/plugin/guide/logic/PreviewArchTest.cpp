// The preview arch: the contour value by thickness, its reach from the surface's shell, and a small
// end-to-end arch on a box "model": its surface volume, a hand-made clip box, the arch's top the
// thickness above the block's, a hole tube, the palatal region and the distance colouring towards
// an antagonist.
#include <gtest/gtest.h>

#include <vtkAppendPolyData.h>
#include <vtkCleanPolyData.h>
#include <vtkDataArray.h>
#include <vtkPlaneSource.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkTriangleFilter.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Log.h"
#include "plugin/guide/logic/PreviewArch.h"
#include "plugin/guide/logic/SurfaceVolume.h"
#include "plugin/models/logic/MXMeshUtilities.h"
#include "plugin/volume/MXVolumeGaussian.h"
#include "plugin/volume/MXVolumeToolkit.h"
#include "plugin/volume/MXVoxelGrid.h"
#include "tests/support/plugin/BoxMeshes.h"

namespace previewarch_test {

using mx::MXMeshUtilities;
using mx::MXVolumeContext;
using mx::MXVolumeToolkit;
using mx::guide::ArchInput;
using mx::guide::PreviewArch;
using mx::guide::SurfaceSource;
using mx::guide::SurfaceVolume;

constexpr double kSpacing = 0.5;

TEST(PreviewArchContour, ThickerGuidesAreMeshedLower) {
    struct Row {
        float thickness;
        float contour;
    };
    for (Row row : {Row{2.0f, 875.0f}, Row{2.5f, 691.0f}, Row{3.0f, 507.0f}, Row{4.0f, 139.0f}, Row{0.0f, 1611.0f}}) {
        EXPECT_EQ(PreviewArch::contourValue(row.thickness), row.contour) << row.thickness;
    }
    // Computed in double, handed on in single precision.
    EXPECT_EQ(PreviewArch::contourValue(2.1f), float((double(2.1f) - 2.0) * -368.0 + 875.0));
}

// Above 4 mm the straight line would reach 0 at 4.38 mm and mesh nothing: every thickness up to the
// window's 5 mm keeps a value above 0, lower than at any thinner setting, falling on from 139 as
// steeply at first (no jump at 4 mm).
TEST(PreviewArchContour, EveryThicknessUpToFiveMillimetresIsMeshed) {
    const float thicknesses[] = {4.0f, 4.01f, 4.2f, 4.38f, 4.4f, 4.5f, 4.75f, 5.0f};
    float previous = PreviewArch::contourValue(3.99f);
    for (float t : thicknesses) {
        const float c = PreviewArch::contourValue(t);
        EXPECT_GT(c, 0.0f) << t;
        EXPECT_LT(c, previous) << t;
        previous = c;
    }
    EXPECT_NEAR(PreviewArch::contourValue(4.01f), 139.0 - 368.0 * 0.01, 0.1);
    // Not so low that the smoothed shell's last voxels decide it: about a tenth of the value at 4 mm.
    EXPECT_GT(PreviewArch::contourValue(5.0f), 5.0f);
}

// The preview's reach: a flat shell of the surface volume (five voxels across, the surface in its
// middle voxel) under a clip box over everything, kept as far as the thickness's contour value and
// the mesher's smoothing ask and smoothed as the preview's mesher smooths it, falls through that
// contour value at the reach from the middle voxel's centre, for every thickness from a quarter
// of a millimetre up to the window's 5 mm, with and without the build's extra millimetre, on the
// grids of both guide types; a thicker guide never reaches less far.
TEST(PreviewArchReach, EveryThicknessIsMeshedAtItsDistance) {
    for (double spacing : {0.5, 0.6}) {
        const double spacings[3] = {spacing, spacing, spacing};
        MXVolumeContext quiet;
        const double sigma = MXVolumeToolkit(quiet).standardDeviationFromSpacing(spacings);
        const int n = 9, nz = 2 * 16 + 2 * int(7.0 / spacing) + 1, middle = nz / 2;
        const double bounds[6] = {0, n * spacing - 1e-9, 0, n * spacing - 1e-9, 0, nz * spacing - 1e-9};
        const mx::GridGeometry g(bounds, spacings);
        ASSERT_EQ(g.dim(2), nz);
        std::vector<uint8_t> shell(size_t(g.voxelCount()), 0);
        for (int k = middle - 2; k <= middle + 2; ++k)
            std::fill(shell.begin() + int64_t(k) * n * n, shell.begin() + int64_t(k + 1) * n * n, uint8_t(1));
        for (double extra : {0.0, PreviewArch::kBuildExtraReach}) {
            double last = 0.0;
            for (float thickness = 0.25f; thickness <= 5.0f + 1e-6f; thickness += 0.1f) {
                SCOPED_TRACE(testing::Message() << "spacing " << spacing << ", thickness " << thickness << " and " << extra);
                const float contour = PreviewArch::contourValue(thickness);
                const double reach = double(thickness) + extra;
                std::vector<float> grid(size_t(g.voxelCount()), 2000.0f);
                ASSERT_TRUE(PreviewArch::keepWithinReach(grid.data(), shell, g, PreviewArch::keptReach(reach, spacing, sigma, contour)));
                ASSERT_TRUE(mx::gaussianSmoothGrid(grid.data(), grid.data(), n, n, nz, sigma, sigma));
                auto at = [&](int k) { return double(grid[size_t((int64_t(k) * n + n / 2) * n + n / 2)]); };
                double crossing = -1;
                for (int k = middle; k + 1 < nz; ++k)
                    if (at(k) >= contour && at(k + 1) < contour) {
                        crossing = k + (at(k) - contour) / (at(k) - at(k + 1));
                        break;
                    }
                ASSERT_GT(crossing, 0) << "meshed";
                const double place = (crossing - middle) * spacing;
                EXPECT_NEAR(place, reach, 0.01);
                EXPECT_GT(place, last) << "farther than the thinner setting";
                last = place;
            }
        }
    }
}

// A closed box whose faces carry a vertex at least every `step` mm, as a scanned model does (the
// surface volume marks the voxels of the vertices).
vtkSmartPointer<vtkPolyData> denseBox(const double b[6], double step) {
    auto append = vtkSmartPointer<vtkAppendPolyData>::New();
    auto face = [&](const double o[3], const double p1[3], const double p2[3]) {
        auto plane = vtkSmartPointer<vtkPlaneSource>::New();
        plane->SetOrigin(o[0], o[1], o[2]);
        plane->SetPoint1(p1[0], p1[1], p1[2]);
        plane->SetPoint2(p2[0], p2[1], p2[2]);
        const double l1 = std::sqrt((p1[0] - o[0]) * (p1[0] - o[0]) + (p1[1] - o[1]) * (p1[1] - o[1]) +
                                    (p1[2] - o[2]) * (p1[2] - o[2]));
        const double l2 = std::sqrt((p2[0] - o[0]) * (p2[0] - o[0]) + (p2[1] - o[1]) * (p2[1] - o[1]) +
                                    (p2[2] - o[2]) * (p2[2] - o[2]));
        plane->SetResolution(int(std::ceil(l1 / step)), int(std::ceil(l2 / step)));
        plane->Update();
        append->AddInputData(plane->GetOutput());
    };
    const double x0 = b[0], x1 = b[1], y0 = b[2], y1 = b[3], z0 = b[4], z1 = b[5];
    const double c000[3] = {x0, y0, z0}, c100[3] = {x1, y0, z0}, c010[3] = {x0, y1, z0}, c001[3] = {x0, y0, z1};
    const double c110[3] = {x1, y1, z0}, c101[3] = {x1, y0, z1}, c011[3] = {x0, y1, z1};
    face(c000, c010, c100);  // bottom
    face(c001, c101, c011);  // top
    face(c000, c100, c001);  // front
    face(c010, c011, c110);  // back
    face(c000, c001, c010);  // left
    face(c100, c110, c101);  // right
    auto clean = vtkSmartPointer<vtkCleanPolyData>::New();
    clean->SetInputConnection(append->GetOutputPort());
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputConnection(clean->GetOutputPort());
    triangles->Update();
    vtkSmartPointer<vtkPolyData> out = triangles->GetOutput();
    return out;
}

vtkSmartPointer<vtkPolyData> boxMesh(const double b[6]) { return mxtest::boundsMesh(b); }

MXVolumeContext machine() {
    MXVolumeContext context;
    context.physicalMemory = [] { return uint64_t(8000000000ULL); };
    return context;
}

// The model: a block of 30 x 20 x 10 mm; the guide rests on its top face (z 10).
const double kModel[6] = {0, 30, 0, 20, 0, 10};
// The clip box over the middle of the top face.
const double kClip[6] = {5, 25, 4, 14, 6, 14};
// The hole: a vertical tube through the middle of the clip box.
const double kHoleAxis[2] = {15, 9};
constexpr double kHoleRadius = 2.5;

class PreviewArchOnBox : public ::testing::Test {
protected:
    MXVolumeContext context = machine();
    ArchInput input;

    void SetUp() override {
        SurfaceSource source;
        source.mesh = denseBox(kModel, 0.5);
        SurfaceVolume::Outcome outcome{};
        input.surface = SurfaceVolume::computeVolume(source, context, &outcome);
        ASSERT_EQ(outcome, SurfaceVolume::Outcome::Made);
        input.spacing[0] = input.spacing[1] = input.spacing[2] = kSpacing;
        input.clipBoxes = boxMesh(kClip);
        input.thickness = 2.0f;
    }

    void addHole() {
        const double p1[3] = {kHoleAxis[0], kHoleAxis[1], 5}, p2[3] = {kHoleAxis[0], kHoleAxis[1], 20};
        input.holes.push_back(MXMeshUtilities::tubeLight(kHoleRadius, 40, p1, p2));
    }

    // Points of the arch nearer to the hole's axis than `radius`.
    static vtkIdType pointsWithin(vtkPolyData* arch, double radius) {
        vtkIdType count = 0;
        for (vtkIdType i = 0; i < arch->GetNumberOfPoints(); ++i) {
            double p[3];
            arch->GetPoint(i, p);
            if (std::hypot(p[0] - kHoleAxis[0], p[1] - kHoleAxis[1]) < radius) ++count;
        }
        return count;
    }
};

TEST_F(PreviewArchOnBox, ArchLiesOnTheSurfaceInsideTheClipBox) {
    platform::LogCapture log;
    vtkSmartPointer<vtkPolyData> arch = PreviewArch::build(input, context);
    ASSERT_NE(arch, nullptr);
    ASSERT_GT(arch->GetNumberOfPoints(), 100);
    double b[6];
    arch->GetBounds(b);
    for (int a = 0; a < 3; ++a) {
        EXPECT_GE(b[2 * a], kClip[2 * a] - kSpacing) << "axis " << a;
        EXPECT_LE(b[2 * a + 1], kClip[2 * a + 1] + kSpacing) << "axis " << a;
    }
    // The shell around the top face only: the clip box reaches 4 mm down into the block, the arch
    // does not (the volume is a shell, not the solid).
    EXPECT_GT(b[4], 7.0);
    EXPECT_LT(b[5], 13.0);
    EXPECT_GT(b[1] - b[0], 18.0) << "the arch spans the clip box along x";
    EXPECT_GT(pointsWithin(arch, 1.0), 0) << "no hole without a tube";
    EXPECT_EQ(arch->GetPointData()->GetArray("Distance"), nullptr);
    EXPECT_TRUE(log.contains("Maxillon : Contour:875.000000 for thickness:2.000000"));
    EXPECT_TRUE(log.contains("Maxillon : _archFromCurrentNodesForPreview numberOfPoints:"));
}

TEST_F(PreviewArchOnBox, TubeCutsAHole) {
    addHole();
    vtkSmartPointer<vtkPolyData> arch = PreviewArch::build(input, context);
    ASSERT_NE(arch, nullptr);
    ASSERT_GT(arch->GetNumberOfPoints(), 100);
    EXPECT_EQ(pointsWithin(arch, kHoleRadius - kSpacing), 0);
    EXPECT_GT(pointsWithin(arch, kHoleRadius + 2.0), 0) << "the arch goes on around the hole";
}

TEST_F(PreviewArchOnBox, ThickerGuideGivesAThickerShell) {
    vtkSmartPointer<vtkPolyData> thin = PreviewArch::build(input, context);
    input.thickness = 3.0f;
    vtkSmartPointer<vtkPolyData> thick = PreviewArch::build(input, context);
    ASSERT_NE(thin, nullptr);
    ASSERT_NE(thick, nullptr);
    double bt[6], bk[6];
    thin->GetBounds(bt);
    thick->GetBounds(bk);
    EXPECT_GT(bk[5] - bk[4], bt[5] - bt[4]);
}

// The arch's top over the block's flat top (z 10) lies the thickness above it, within the preview
// grid's play (the surface is taken to lie in the middle of its voxel: up to a quarter of a
// millimetre), for every thickness the window offers and with the build's extra reach.
TEST_F(PreviewArchOnBox, TheArchReachesTheThicknessAboveTheTop) {
    const double tall[6] = {kClip[0], kClip[1], kClip[2], kClip[3], kClip[4], 20};  // reaching over them all
    input.clipBoxes = boxMesh(tall);
    double last = 10.0;
    for (float thickness : {1.0f, 2.0f, 3.0f, 4.0f, 4.5f, 5.0f}) {
        for (double extra : {0.0, PreviewArch::kBuildExtraReach}) {
            SCOPED_TRACE(testing::Message() << thickness << " mm and " << extra << " mm more");
            input.thickness = thickness;
            input.extraReach = extra;
            vtkSmartPointer<vtkPolyData> arch = PreviewArch::build(input, context);
            ASSERT_NE(arch, nullptr);
            double b[6];
            arch->GetBounds(b);
            EXPECT_NEAR(b[5], 10.0 + thickness + extra, 0.3);
            if (extra == 0.0) {
                EXPECT_GT(b[5], last) << "thicker than the thinner setting";
                last = b[5];
            }
        }
    }
}

TEST_F(PreviewArchOnBox, PalatalRegionAddsToTheClipBoxes) {
    vtkSmartPointer<vtkPolyData> plain = PreviewArch::build(input, context);
    const double palatal[6] = {5, 25, 14, 19, 6, 14};  // beside the clip box, still over the block
    input.palatal = boxMesh(palatal);
    vtkSmartPointer<vtkPolyData> withPalatal = PreviewArch::build(input, context);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(withPalatal, nullptr);
    double bp[6], bw[6];
    plain->GetBounds(bp);
    withPalatal->GetBounds(bw);
    EXPECT_LE(bp[3], kClip[3] + kSpacing);
    EXPECT_GT(bw[3], 18.0) << "the arch reaches over the palatal region";
    EXPECT_GT(withPalatal->GetNumberOfPoints(), plain->GetNumberOfPoints());
}

TEST_F(PreviewArchOnBox, AntagonistGivesADistanceArrayOnTheSideFacingIt) {
    // The arch lies around z 10. The antagonist faces the side of the arch turned towards the
    // opposite jaw: above a mandibular guide, below a maxillary one.
    struct Row {
        bool maxillary;
        double plate[6];
    };
    for (const Row& row : {Row{false, {0, 30, 0, 20, 14, 15}}, Row{true, {0, 30, 0, 20, 5, 6}}}) {
        input.antagonist = denseBox(row.plate, 1.0);
        input.maxillary = row.maxillary;
        platform::LogCapture log;
        vtkSmartPointer<vtkPolyData> arch = PreviewArch::build(input, context);
        ASSERT_NE(arch, nullptr);
        vtkDataArray* distance = arch->GetPointData()->GetArray("Distance");
        ASSERT_NE(distance, nullptr) << row.maxillary;
        ASSERT_EQ(distance->GetNumberOfTuples(), arch->GetNumberOfPoints());
        // The facing side is measured (about 3 mm away); the other side gets the largest value, 2.
        vtkIdType measured = 0, unmeasured = 0, wrongSide = 0;
        for (vtkIdType i = 0; i < distance->GetNumberOfTuples(); ++i) {
            const double d = distance->GetTuple1(i);
            double p[3];
            arch->GetPoint(i, p);
            if (d == 2.0) {
                ++unmeasured;
                continue;
            }
            ++measured;
            EXPECT_GT(std::abs(d), 1.0);
            EXPECT_LT(std::abs(d), 5.0);
            if (row.maxillary ? p[2] > 10.5 : p[2] < 9.5) ++wrongSide;  // the rim turns over the middle
        }
        EXPECT_GT(measured, 0) << row.maxillary;
        EXPECT_GT(unmeasured, 0) << row.maxillary;
        EXPECT_EQ(wrongSide, 0) << row.maxillary;
        EXPECT_TRUE(log.contains("Maxillon : *** End distanceFilter. Exec time:"));
    }
}

TEST_F(PreviewArchOnBox, NothingToMeshGivesNoArch) {
    const double away[6] = {100, 110, 100, 110, 100, 110};  // outside the surface volume
    input.clipBoxes = boxMesh(away);
    platform::LogCapture log;
    vtkSmartPointer<vtkPolyData> arch = PreviewArch::build(input, context);
    EXPECT_TRUE(arch == nullptr || arch->GetNumberOfPoints() == 0);

    ArchInput noSurface = input;
    noSurface.surface = nullptr;
    EXPECT_EQ(PreviewArch::build(noSurface, context), nullptr);
}

TEST_F(PreviewArchOnBox, BuildCancelFlagsDoNotReachThePreview) {
    std::atomic<bool> cancelled{true};
    MXVolumeContext cancelling = context;
    cancelling.cancelDrillGuide = &cancelled;
    cancelling.cancelUndercuts = &cancelled;
    vtkSmartPointer<vtkPolyData> arch = PreviewArch::build(input, cancelling);
    ASSERT_NE(arch, nullptr);
    EXPECT_GT(arch->GetNumberOfPoints(), 100);
}

}  // namespace previewarch_test
