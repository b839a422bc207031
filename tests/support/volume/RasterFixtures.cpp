/*
 * Generates surface meshes from formulas and supplies independent reference values for rasteriser
 * tests. The sphere and box come from VTK sources, while the horseshoe and tube are built from
 * rings of points joined by strips of triangles. A mesh can be passed to the stencil-based mask,
 * which samples it on the grid geometry given by the same bounds and spacing. Value counts and an
 * exact two-sphere overlap volume complete the set.
 */
#include "tests/support/volume/RasterFixtures.h"

#include <vtkCellArray.h>
#include <vtkCubeSource.h>
#include <vtkImageData.h>
#include <vtkImageStencilData.h>
#include <vtkImageStencilToImage.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyDataToImageStencil.h>
#include <vtkSphereSource.h>
#include <vtkTriangleFilter.h>

#include <algorithm>
#include <cmath>

#include "plugin/volume/MXVoxelGrid.h"

namespace mx::raster_fixtures {

// A closed triangulated sphere.
vtkSmartPointer<vtkPolyData> sphere(double cx, double cy, double cz, double radius, int resolution) {
    vtkSmartPointer<vtkSphereSource> source = vtkSmartPointer<vtkSphereSource>::New();
    source->SetCenter(cx, cy, cz);
    source->SetRadius(radius);
    source->SetThetaResolution(resolution);
    source->SetPhiResolution(resolution);
    source->Update();
    // Converting to the smart pointer adds a reference, so the mesh outlives the source. No
    // triangle filter is needed because the source emits triangles by default.
    return source->GetOutput();
}

// A closed triangulated box over the bounds (xmin, xmax, ymin, ymax, zmin, zmax).
vtkSmartPointer<vtkPolyData> box(const std::array<double, 6>& b) {
    vtkSmartPointer<vtkCubeSource> source = vtkSmartPointer<vtkCubeSource>::New();
    source->SetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
    // The cube source emits six quads, which become 12 triangles. Each face has its own four
    // corner points, so faces meet in space but share no point ids; a check of edges by id would
    // see them as open.
    vtkSmartPointer<vtkTriangleFilter> triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputConnection(source->GetOutputPort());
    triangles->Update();
    return triangles->GetOutput();
}

// A closed jaw-like horseshoe: an elliptical cross-section (half width w across the arch, half
// height h along z) swept along the half ellipse x = a cos t, y = b sin t, t in [0, pi], with flat
// end caps. Triangles: 2 * segments * around + 2 * around.
vtkSmartPointer<vtkPolyData> horseshoe(double a, double b, double w, double h, int segments, int around) {
    vtkSmartPointer<vtkPoints> points = vtkSmartPointer<vtkPoints>::New();
    vtkSmartPointer<vtkCellArray> cells = vtkSmartPointer<vtkCellArray>::New();
    // One ring more than there are segments, because the arch does not close on itself. The jaw
    // gets 301 rings of 58 points.
    for (int i = 0; i <= segments; ++i) {
        const double t = kPi * i / segments;
        const double cx = a * std::cos(t), cy = b * std::sin(t);
        // In-plane normal of the arch (perpendicular to its tangent).
        double nx = b * std::cos(t), ny = a * std::sin(t);
        // The vector (b cos t, a sin t) has a zero dot product with the tangent (-a sin t, b cos
        // t), but its length varies along the arch. Without the division the cross-section would
        // not keep its half width w.
        const double len = std::hypot(nx, ny);
        nx /= len;
        ny /= len;
        for (int j = 0; j < around; ++j) {
            const double u = 2 * kPi * j / around;
            points->InsertNextPoint(cx + w * std::cos(u) * nx, cy + w * std::cos(u) * ny, h * std::sin(u));
        }
    }
    // Only j wraps round, joining the last point of a ring to its first. Wrapping i too would
    // connect the two ends of the arch.
    auto id = [around](int i, int j) { return vtkIdType(i) * around + (j % around); };
    for (int i = 0; i < segments; ++i) {
        for (int j = 0; j < around; ++j) {
            // The four corners between two neighbouring rings, split along the diagonal from q[0]
            // to q[2]. For the jaw this gives 2 * 300 * 58 = 34,800 wall triangles, and the caps
            // add 116.
            const vtkIdType q[4] = {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)};
            const vtkIdType t1[3] = {q[0], q[1], q[2]};
            const vtkIdType t2[3] = {q[0], q[2], q[3]};
            cells->InsertNextCell(3, t1);
            cells->InsertNextCell(3, t2);
        }
    }
    // End caps: a fan around the centre of each end section.
    for (int end = 0; end < 2; ++end) {
        const int i = end == 0 ? 0 : segments;
        const double t = kPi * i / segments;
        // The centre goes in after all the ring points, so the indices from id() stay valid. The
        // caps reuse the ring points and thus share their edges with the wall.
        const vtkIdType centre = points->InsertNextPoint(a * std::cos(t), b * std::sin(t), 0);
        for (int j = 0; j < around; ++j) {
            const vtkIdType tri[3] = {centre, end == 0 ? id(i, j + 1) : id(i, j), end == 0 ? id(i, j) : id(i, j + 1)};
            cells->InsertNextCell(3, tri);
        }
    }
    vtkSmartPointer<vtkPolyData> mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(cells);
    return mesh;
}

// The benchmark's jaw: about 35,000 triangles, about 76 x 36 x 28 mm.
vtkSmartPointer<vtkPolyData> jaw() { return horseshoe(32, 30, 6, 14, 300, 58); }

// A closed hollow cylinder (a guide sleeve): inner and outer walls and two annular ends, around
// the axis from `base` along the unit vector `axis`.
vtkSmartPointer<vtkPolyData> tube(const std::array<double, 3>& base, const std::array<double, 3>& axis,
                                         double innerRadius, double outerRadius, double length, int around) {
    // Two unit vectors perpendicular to the axis.
    std::array<double, 3> u = std::abs(axis[0]) < 0.9 ? std::array<double, 3>{1, 0, 0} : std::array<double, 3>{0, 1, 0};
    // Removes the part of u that lies along the axis, which works only if `axis` has unit length.
    // The start vector is switched to y when the axis is close to x, as the subtraction would
    // otherwise leave almost nothing to normalise. For the axis (0, 0, 1) the result is u = (1, 0,
    // 0) and v = (0, 1, 0).
    const double dot = u[0] * axis[0] + u[1] * axis[1] + u[2] * axis[2];
    for (int k = 0; k < 3; ++k) u[k] -= dot * axis[k];
    const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& c : u) c /= ul;
    const std::array<double, 3> v = {axis[1] * u[2] - axis[2] * u[1], axis[2] * u[0] - axis[0] * u[2],
                                     axis[0] * u[1] - axis[1] * u[0]};
    vtkSmartPointer<vtkPoints> points = vtkSmartPointer<vtkPoints>::New();
    // Rings: 0 inner bottom, 1 outer bottom, 2 outer top, 3 inner top.
    const double radii[4] = {innerRadius, outerRadius, outerRadius, innerRadius};
    // Paired with the radii, these trace the wall's rectangular profile in order, so each ring is
    // joined to the next one by a single strip.
    const double heights[4] = {0, 0, length, length};
    for (int r = 0; r < 4; ++r) {
        for (int j = 0; j < around; ++j) {
            const double ang = 2 * kPi * j / around;
            const double c = std::cos(ang) * radii[r], s = std::sin(ang) * radii[r];
            points->InsertNextPoint(base[0] + c * u[0] + s * v[0] + heights[r] * axis[0],
                                    base[1] + c * u[1] + s * v[1] + heights[r] * axis[1],
                                    base[2] + c * u[2] + s * v[2] + heights[r] * axis[2]);
        }
    }
    vtkSmartPointer<vtkCellArray> cells = vtkSmartPointer<vtkCellArray>::New();
    // Wrapping r joins ring 3 back to ring 0. The four strips are the bottom annulus, the outer
    // wall, the top annulus and the inner wall, in all 8 * around triangles on 4 * around shared
    // points.
    auto id = [around](int r, int j) { return vtkIdType(r % 4) * around + (j % around); };
    for (int r = 0; r < 4; ++r) {
        for (int j = 0; j < around; ++j) {
            const vtkIdType t1[3] = {id(r, j), id(r + 1, j), id(r + 1, j + 1)};
            const vtkIdType t2[3] = {id(r, j), id(r + 1, j + 1), id(r, j + 1)};
            cells->InsertNextCell(3, t1);
            cells->InsertNextCell(3, t2);
        }
    }
    vtkSmartPointer<vtkPolyData> mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(cells);
    return mesh;
}

std::vector<uint8_t> referenceMask(vtkPolyData* mesh, const double bounds[6], const double spacing[3]) {
    const GridGeometry grid(bounds, spacing);
    const auto origin = grid.imageOrigin();
    // VTK extents include both ends, hence the - 1. The image then has exactly as many samples as
    // the grid has voxels, which the copy at the end relies on.
    int extent[6] = {0, grid.dim(0) - 1, 0, grid.dim(1) - 1, 0, grid.dim(2) - 1};
    vtkNew<vtkPolyDataToImageStencil> stencil;
    stencil->SetInputData(mesh);
    // Origin and spacing come from the grid geometry, so each image sample stands for the voxel
    // with the same index.
    stencil->SetOutputOrigin(origin[0], origin[1], origin[2]);
    stencil->SetOutputSpacing(spacing[0], spacing[1], spacing[2]);
    stencil->SetOutputWholeExtent(extent);
    vtkNew<vtkImageStencilToImage> image;
    image->SetInputConnection(stencil->GetOutputPort());
    image->SetInsideValue(1);
    image->SetOutsideValue(0);
    // Must match the uint8_t cast below; another scalar type would make the copy read the wrong
    // bytes.
    image->SetOutputScalarTypeToUnsignedChar();
    image->Update();
    const auto* values = static_cast<const uint8_t*>(image->GetOutput()->GetScalarPointer());
    // Copies the values out because the image filter owns the buffer and frees it on return.
    return std::vector<uint8_t>(values, values + grid.voxelCount());
}

int64_t countValue(const std::vector<float>& grid, float value) {
    // Compares floats exactly, so it suits codes written as they are and not computed values that
    // may be off by rounding.
    return std::count(grid.begin(), grid.end(), value);
}

double lensVolume(double r1, double r2, double d) {
    if (d >= r1 + r2) return 0;
    // One ball lies inside the other, so the overlap is the whole smaller ball. This also catches
    // d = 0, which would divide by zero in the formula below.
    if (d <= std::abs(r1 - r2)) {
        const double r = std::min(r1, r2);
        return 4.0 / 3.0 * kPi * r * r * r;
    }
    // The depth by which the balls overlap along the line between their centres. For r1 = r2 = d =
    // 1 it is 1, the bracket is 5, and the volume is 5 * pi / 12, about 1.309.
    const double s = r1 + r2 - d;
    return kPi * s * s * (d * d + 2 * d * r2 - 3 * r2 * r2 + 2 * d * r1 + 6 * r2 * r1 - 3 * r1 * r1) / (12 * d);
}

}  // namespace mx::raster_fixtures
