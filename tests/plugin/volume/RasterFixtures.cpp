/*
 * Supplies the reference values that rasterised grids are compared with: a voxel mask made by
 * plain VTK filters, an exact count of one value in a grid, and the analytic volume shared by two
 * spheres. The mask takes its dimensions and origin from GridGeometry, so its voxels line up with
 * the grid's.
 */
#include "tests/plugin/volume/RasterFixtures.h"

#include <vtkImageData.h>
#include <vtkImageStencilData.h>
#include <vtkImageStencilToImage.h>
#include <vtkNew.h>
#include <vtkPolyDataToImageStencil.h>

#include <algorithm>

#include "plugin/volume/MXVoxelGrid.h"

namespace mx::raster_fixtures {

std::vector<uint8_t> referenceMask(vtkPolyData* mesh, const double bounds[6], const double spacing[3]) {
    const GridGeometry grid(bounds, spacing);
    const auto origin = grid.imageOrigin();
    int extent[6] = {0, grid.dim(0) - 1, 0, grid.dim(1) - 1, 0, grid.dim(2) - 1};
    vtkNew<vtkPolyDataToImageStencil> stencil;
    stencil->SetInputData(mesh);
    stencil->SetOutputOrigin(origin[0], origin[1], origin[2]);
    stencil->SetOutputSpacing(spacing[0], spacing[1], spacing[2]);
    stencil->SetOutputWholeExtent(extent);
    vtkNew<vtkImageStencilToImage> image;
    image->SetInputConnection(stencil->GetOutputPort());
    image->SetInsideValue(1);
    image->SetOutsideValue(0);
    image->SetOutputScalarTypeToUnsignedChar();
    image->Update();
    const auto* values = static_cast<const uint8_t*>(image->GetOutput()->GetScalarPointer());
    // Copied out, because the buffer belongs to the filter's output and goes away with it on
    // return.
    return std::vector<uint8_t>(values, values + grid.voxelCount());
}

int64_t countValue(const std::vector<float>& grid, float value) {
    return std::count(grid.begin(), grid.end(), value);
}

double lensVolume(double r1, double r2, double d) {
    if (d >= r1 + r2) return 0;
    if (d <= std::abs(r1 - r2)) {
        const double r = std::min(r1, r2);
        return 4.0 / 3.0 * kPi * r * r * r;
    }
    // Past both early returns d is greater than |r1 - r2|, so it is not zero in the division. For
    // r1 = 5, r2 = 4, d = 4: s = 5, the bracket is 85, and pi * 25 * 85 / 48 is about 139.1.
    const double s = r1 + r2 - d;
    return kPi * s * s * (d * d + 2 * d * r2 - 3 * r2 * r2 + 2 * d * r1 + 6 * r2 * r1 - 3 * r1 * r1) / (12 * d);
}

}  // namespace mx::raster_fixtures
