// The guide build's grid steps on the jaw phantom's intra-oral scan, both jaws: the closed scan
// written as forbidden space, then teeth added, tubes and the arch taken away, every combine mode
// in turn, through each of the rasteriser's ways (the inside-value image over the whole grid and
// the grid exporter; the stencil merged straight into the grid over a sub-extent or in slabs on
// several threads). Every way must give the same grid, bit for bit.
#include <gtest/gtest.h>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <cstring>
#include <optional>
#include <vector>

#include "platform/Log.h"
#include "plugin/guide/logic/PatientSurface.h"
#include "plugin/models/logic/MXMeshUtilities.h"
#include "plugin/volume/MXVolumeContext.h"
#include "plugin/volume/MXVolumeRasterise.h"
#include "plugin/volume/MXVoxelGrid.h"
#include "tests/support/plugin/PhantomScanMesh.h"
#include "tools/phantom/Phantom.h"
#include "tools/phantom/PhantomScan.h"

namespace scanrasterise_test {

using mx::GridGeometry;
using mx::MXVolumeContext;
using mx::RasteriseFlags;
using mx::RasterisePath;
namespace phantom = mx::phantom;

vtkSmartPointer<vtkPolyData> moved(vtkPolyData* mesh, double dx, double dy, double dz) {
    auto t = vtkSmartPointer<vtkTransform>::New();
    t->Translate(dx, dy, dz);
    auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    filter->SetInputData(mesh);
    filter->SetTransform(t);
    filter->Update();
    return filter->GetOutput();
}

struct Step {
    vtkSmartPointer<vtkPolyData> mesh;
    double inVal;
    RasteriseFlags flags;
};

class ScanRasterise : public ::testing::TestWithParam<phantom::Jaw> {};

TEST_P(ScanRasterise, EveryWayGivesTheSameGrid) {
    platform::LogCapture log;
    phantom::Parameters parameters;
    parameters.jaw = GetParam();
    const std::optional<phantom::Volume> volume = phantom::generate(parameters);
    ASSERT_TRUE(volume);
    const phantom::Geometry& g = volume->geometry;
    const bool maxillary = g.jaw == phantom::Jaw::Maxilla;
    vtkSmartPointer<vtkPolyData> scan = mxtest::toPolyData(phantom::intraOralScan(g, phantom::ScanParameters{}));
    vtkSmartPointer<vtkPolyData> closed =
        mx::guide::PatientSurface::polydataWithExtendedBoundariesFromPolydata(scan, maxillary);
    ASSERT_TRUE(closed && closed->GetNumberOfPolys() > 0);

    double bounds[6];
    closed->GetBounds(bounds);
    for (int a = 0; a < 3; ++a) {
        bounds[2 * a] -= 1.3;
        bounds[2 * a + 1] += 0.7;
    }
    // Not a whole number of voxels on any axis, and a different voxel size on each.
    const double spacing[3] = {0.23, 0.21, 0.19};
    const GridGeometry grid(bounds, spacing);

    // The arch stands above the scan on the teeth's side; tubes and spheres at the teeth's crests.
    const double up = g.toothDirection > 0 ? 1.5 : -1.5;
    std::vector<Step> steps = {{closed, mx::VoxelCode::Forbidden, {0, 0, 0, 0}}};
    int taken = 0;
    for (const phantom::Tooth& tooth : g.teeth) {
        if (taken++ % 3 != 0) continue;
        const double c[3] = {tooth.crownTip.x, tooth.crownTip.y, tooth.crownTip.z + up};
        const double e[3] = {tooth.crest.x, tooth.crest.y, tooth.crest.z - up};
        steps.push_back({mx::MXMeshUtilities::tubeLight(1.7, 24, c, e), mx::VoxelCode::Inside, {1, 0, 0, 0}});
        steps.push_back({mx::MXMeshUtilities::tubeLight(0.9, 30, c, e), mx::VoxelCode::Inside, {0, 1, 0, 0}});
    }
    steps.push_back({moved(closed, 0.4, -0.3, up), mx::VoxelCode::Inside, {1, 1, 0, 0}});
    steps.push_back({moved(closed, 0.1, 0.1, up / 3), mx::VoxelCode::Inside, {0, 0, 1, 0}});
    steps.push_back({moved(closed, -0.2, 0.5, -up / 2), mx::VoxelCode::Inside, {0, 1, 0, 1}});

    std::vector<float> reference;
    for (const RasterisePath path :
         {RasterisePath::WholeGrid, RasterisePath::SubExtent, RasterisePath::Slabs, RasterisePath::Automatic}) {
        SCOPED_TRACE(int(path));
        std::vector<float> data(size_t(grid.voxelCount()), 0.0f);
        for (size_t s = 0; s < steps.size(); ++s) {
            MXVolumeContext context;
            ASSERT_TRUE(mx::rasterisePolyData(context, data.data(), steps[s].mesh, bounds, spacing, steps[s].inVal,
                                              steps[s].flags, path))
                << "step " << s;
            if (path == RasterisePath::WholeGrid && s == 0) {
                // The scan fills a good part of the grid and leaves a good part empty.
                size_t forbidden = 0;
                for (float v : data) forbidden += v == mx::VoxelCode::Forbidden;
                EXPECT_GT(forbidden, data.size() / 10);
                EXPECT_LT(forbidden, data.size() * 9 / 10);
            }
        }
        if (path == RasterisePath::WholeGrid) {
            reference = data;
            // The reverse difference leaves a good part of the last copy of the scan.
            size_t inside = 0;
            for (float v : data) inside += v == mx::VoxelCode::Inside;
            EXPECT_GT(inside, data.size() / 20);
            continue;
        }
        ASSERT_EQ(data.size(), reference.size());
        size_t differ = 0;
        for (size_t v = 0; v < data.size(); ++v) differ += std::memcmp(&data[v], &reference[v], sizeof(float)) != 0;
        EXPECT_EQ(differ, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Jaws, ScanRasterise, ::testing::Values(phantom::Jaw::Mandible, phantom::Jaw::Maxilla),
                         [](const ::testing::TestParamInfo<phantom::Jaw>& info) {
                             return std::string(phantom::jawName(info.param));
                         });

}  // namespace scanrasterise_test
