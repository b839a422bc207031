#pragma once
// Meshes and helpers for the rasterising tests and benchmarks: closed spheres, boxes, a jaw-like
// horseshoe and a sleeve-sized tube; a reference rasterisation with plain VTK filters; voxel counts.
// Qt-free.
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <array>
#include <cstdint>
#include <vector>

namespace mx::raster_fixtures {

inline constexpr double kPi = 3.14159265358979323846;

// A closed triangulated sphere.
vtkSmartPointer<vtkPolyData> sphere(double cx, double cy, double cz, double radius, int resolution = 64);

// A closed triangulated box over the bounds (xmin, xmax, ymin, ymax, zmin, zmax).
vtkSmartPointer<vtkPolyData> box(const std::array<double, 6>& b);

// A closed jaw-like horseshoe: an elliptical cross-section (half width w across the arch, half
// height h along z) swept along the half ellipse x = a cos t, y = b sin t, t in [0, pi], with flat
// end caps. Triangles: 2 * segments * around + 2 * around.
vtkSmartPointer<vtkPolyData> horseshoe(double a, double b, double w, double h, int segments, int around);

// The benchmark's jaw: about 35,000 triangles, about 76 x 36 x 28 mm.
vtkSmartPointer<vtkPolyData> jaw();

// A closed hollow cylinder (a guide sleeve): inner and outer walls and two annular ends, around
// the axis from `base` along the unit vector `axis`.
vtkSmartPointer<vtkPolyData> tube(const std::array<double, 3>& base, const std::array<double, 3>& axis,
                                  double innerRadius, double outerRadius, double length, int around = 64);

// The inside mask of a mesh on the grid's voxel centres by plain VTK filters
// (vtkPolyDataToImageStencil + vtkImageStencilToImage): 1 inside, 0 outside, x fastest.
std::vector<uint8_t> referenceMask(vtkPolyData* mesh, const double bounds[6], const double spacing[3]);

// Number of voxels holding exactly `value`.
int64_t countValue(const std::vector<float>& grid, float value);

// Volume of the lens where two spheres of radii r1 and r2 at centre distance d overlap.
double lensVolume(double r1, double r2, double d);

}  // namespace mx::raster_fixtures
