// The grid smoothing of the extractors against VTK's vtkImageGaussianSmooth: the same values bit
// for bit, for grid shapes smaller and larger than the kernel, the standard deviations the spacing
// gives, in place or not, and any number of workers.
#include <gtest/gtest.h>
#include <vtkImageData.h>
#include <vtkImageGaussianSmooth.h>
#include <vtkImageImport.h>
#include <vtkNew.h>

#include <cstring>

#include "tests/support/volume/FilterFixtures.h"
#include "plugin/volume/MXVolumeGaussian.h"
#include "plugin/volume/MXVolumeParallel.h"

namespace mx::test {
namespace {

std::vector<float> vtkSmoothed(std::vector<float> grid, int nx, int ny, int nz, double sigma) {
    vtkNew<vtkImageImport> import;
    import->SetImportVoidPointer(grid.data(), 1);
    import->SetDataScalarTypeToFloat();
    import->SetNumberOfScalarComponents(1);
    import->SetDataExtent(0, nx - 1, 0, ny - 1, 0, nz - 1);
    import->SetWholeExtent(0, nx - 1, 0, ny - 1, 0, nz - 1);
    vtkNew<vtkImageGaussianSmooth> smooth;
    smooth->SetInputConnection(import->GetOutputPort());
    smooth->SetDimensionality(3);
    smooth->SetStandardDeviations(sigma, sigma, sigma);
    smooth->SetRadiusFactors(sigma, sigma, sigma);
    smooth->Update();
    const auto* out = static_cast<const float*>(smooth->GetOutput()->GetScalarPointer());
    return std::vector<float>(out, out + grid.size());
}

struct Case {
    int nx, ny, nz;
    double sigma;
    int workers;
};

class GaussianTest : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override { setVolumeThreadCount(0); }
};

TEST_P(GaussianTest, SameValuesAsVtk) {
    const Case c = GetParam();
    setVolumeThreadCount(c.workers);
    std::vector<float> grid = randomCodes(int64_t(c.nx) * c.ny * c.nz, uint32_t(c.nx * 7 + c.nz));
    const std::vector<float> expected = vtkSmoothed(grid, c.nx, c.ny, c.nz, c.sigma);

    std::vector<float> out(grid.size(), -1.0f);
    ASSERT_TRUE(gaussianSmoothGrid(grid.data(), out.data(), c.nx, c.ny, c.nz, c.sigma, c.sigma));
    EXPECT_EQ(std::memcmp(out.data(), expected.data(), out.size() * sizeof(float)), 0);

    ASSERT_TRUE(gaussianSmoothGrid(grid.data(), grid.data(), c.nx, c.ny, c.nz, c.sigma, c.sigma));
    EXPECT_EQ(std::memcmp(grid.data(), expected.data(), grid.size() * sizeof(float)), 0);
}

// sigma 3.8 (0.1 mm: radius 14), 2.2 and 1.8 (0.5 and 0.6 mm), 5 (the cap), 0 and a negative value
// (spacings above 1.05 mm).
INSTANTIATE_TEST_SUITE_P(Shapes, GaussianTest,
                         ::testing::Values(Case{23, 17, 31, 3.8, 1}, Case{70, 33, 40, 3.8, 8}, Case{5, 3, 40, 2.2, 3},
                                           Case{131, 9, 7, 1.8, 4}, Case{1, 1, 1, 3.8, 2}, Case{40, 2, 2, 5.0, 2},
                                           Case{12, 11, 10, 0.0, 2}, Case{12, 11, 10, -0.6, 2},
                                           Case{9, 70, 12, 2.2, 8}));

TEST(GaussianCancelTest, StopsWhenCancelled) {
    std::vector<float> grid(size_t(10) * 10 * 10, 2000.0f);
    std::vector<float> out(grid.size(), -1.0f);
    EXPECT_FALSE(gaussianSmoothGrid(grid.data(), out.data(), 10, 10, 10, 2.2, 2.2, [] { return true; }));
    for (const float v : out) ASSERT_EQ(v, -1.0f);
}

}  // namespace
}  // namespace mx::test
