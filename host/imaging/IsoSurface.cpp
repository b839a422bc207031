/*
 * Turns a slice list into one VTK voxel grid and extracts the surface of one level from it.
 * volumeFromPixList() sorts and copies or interpolates the slices, atResolution() can thin the
 * resulting grid, and extract() builds the mesh and takes it to patient space. The grid and its
 * `toPatient` matrix belong together: for slices that are not axial the grid alone has origin 0,
 * so the matrix must go along to extract(). Both entry points check the grid with gridProblem()
 * before a surface filter sees it; one reports through `error`, the other through the log.
 */
#include "host/imaging/IsoSurface.h"

#include <vtkDecimatePro.h>
#include <vtkFlyingEdges3D.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkImageResample.h>
#include <vtkMatrix4x4.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkPolyDataNormals.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>
#include <vtkWindowedSincPolyDataFilter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace {

// The grids VTK's surface filters handle: voxel spacings of 1 um to 10 cm, and every voxel within
// 100 m of the patient origin. Beyond that the filters' point coordinates lose all precision and
// their cell links and edge collapses go wrong (out-of-bounds writes).
constexpr double kMinSpacing = 0.001;  // mm
constexpr double kMaxSpacing = 100.0;  // mm
constexpr double kMaxReach = 1e5;      // mm

// `%g` keeps six significant digits, so the limits print as 0.001 and 100000.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Empty when a grid of these dimensions, spacings and origin (patient mm, `toPatient` applied to
// its corners when given) is one the surface filters handle; otherwise what is wrong with it.
// `maxSpacing` is larger for coarser copies of a grid.
std::string gridProblem(const int dims[3], const double spacing[3], const double origin[3], vtkMatrix4x4* toPatient,
                        double maxSpacing) {
    // NaN would pass both comparisons, hence the separate finiteness test; zero and negative
    // spacings fail the minimum.
    for (int a = 0; a < 3; ++a)
        if (!std::isfinite(spacing[a]) || spacing[a] < kMinSpacing || spacing[a] > maxSpacing)
            return "the voxel spacing (" + number(spacing[0]) + ", " + number(spacing[1]) + ", " + number(spacing[2]) +
                   " mm) is not physical (between " + number(kMinSpacing) + " and " + number(maxSpacing) + " mm)";
    // The matrix is linear, so the farthest coordinates of the box lie at its corners and testing
    // these eight covers every voxel.
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const int corner[3] = {i, j, k};
                double p[4] = {0, 0, 0, 1};
                // Corners are voxel centres: 512 columns of 0.5 mm reach 511 * 0.5 = 255.5 mm from
                // the origin, not 256.
                for (int a = 0; a < 3; ++a) p[a] = origin[a] + corner[a] * std::max(0, dims[a] - 1) * spacing[a];
                if (toPatient) {
                    double q[4];
                    toPatient->MultiplyPoint(p, q);
                    std::copy(q, q + 3, p);
                }
                for (int a = 0; a < 3; ++a)
                    if (!std::isfinite(p[a]) || std::abs(p[a]) > kMaxReach)
                        return "the volume reaches beyond " + number(kMaxReach) + " mm from the patient origin";
            }
    return {};
}

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Only the row and column directions are compared, since DCMPix derives the normal from them. A
// row along -x is not axial here and takes the matrix path.
bool isAxial(const double orientation[9]) {
    constexpr double eps = 1e-6;
    return std::abs(orientation[0] - 1) < eps && std::abs(orientation[1]) < eps && std::abs(orientation[2]) < eps &&
           std::abs(orientation[3]) < eps && std::abs(orientation[4] - 1) < eps && std::abs(orientation[5]) < eps;
}

// Borrows the image and its pixels from the pixList entry, so it may be used only while the list
// keeps that image alive.
struct Slice {
    const DCMPix* pix;
    const float* pixels;
    double position;  // along the normal
};

}  // namespace

// Corners come from the image's own bounds and pass through `toPatient` when there is one. Without
// an image all 24 values are 0.
void SurfaceVolume::patientCorners(double corners[24]) const {
    std::fill(corners, corners + 24, 0.0);
    if (!image) return;
    double b[6];
    image->GetBounds(b);
    int n = 0;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                double p[4] = {b[i], b[2 + j], b[4 + k], 1.0};
                if (toPatient) {
                    double q[4];
                    toPatient->MultiplyPoint(p, q);
                    std::copy(q, q + 3, p);
                }
                std::copy(p, p + 3, corners + 3 * n++);
            }
}

// For an oblique grid this is the box along the patient axes that encloses the turned grid, so it
// can be larger than the grid. All eight corners are needed because any of them may hold an
// extreme.
void SurfaceVolume::patientBounds(double bounds[6]) const {
    double corners[24];
    patientCorners(corners);
    for (int a = 0; a < 3; ++a) {
        bounds[2 * a] = corners[a];
        bounds[2 * a + 1] = corners[a];
        for (int n = 1; n < 8; ++n) {
            bounds[2 * a] = std::min(bounds[2 * a], corners[3 * n + a]);
            bounds[2 * a + 1] = std::max(bounds[2 * a + 1], corners[3 * n + a]);
        }
    }
}

// Collects the usable slices, orders them along the normal, fills one float array plane by plane,
// checks the geometry and only then builds the volume. Each failure returns an invalid volume and
// leaves the reason in `error` when that is given.
SurfaceVolume IsoSurface::volumeFromPixList(const DCMPixList& pixList, std::string* error) {
    auto fail = [error](const std::string& message) {
        if (error) *error = message;
        return SurfaceVolume();
    };
    std::vector<Slice> slices;
    const DCMPix* first = nullptr;
    double orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (const auto& pix : pixList) {
        if (!pix) continue;
        const float* pixels = pix->fImage();
        // A slice without pixels is left out altogether; the gap it leaves can make the spacing
        // uneven and so lead to interpolation.
        if (!pixels || pix->pwidth() < 1 || pix->pheight() < 1) continue;
        // The first usable slice in list order sets the size, the orientation and the pixel
        // spacings of the whole grid.
        if (!first) {
            first = pix.get();
            first->orientationDouble(orientation);
        } else if (pix->pwidth() != first->pwidth() || pix->pheight() != first->pheight()) {
            return fail("the slices differ in size");
        }
        // The position is computed with the common normal, not read from sliceLocation(), so the
        // slices are all measured along the same axis.
        const double origin[3] = {pix->originX(), pix->originY(), pix->originZ()};
        slices.push_back({pix.get(), pixels, dot(origin, orientation + 6)});
    }
    // A stable sort keeps list order among equal positions, so the earlier of two such slices is
    // the one that survives the removal below.
    std::stable_sort(slices.begin(), slices.end(), [](const Slice& a, const Slice& b) { return a.position < b.position; });
    // Slices at the same place count once.
    slices.erase(std::unique(slices.begin(), slices.end(),
                             [](const Slice& a, const Slice& b) { return std::abs(a.position - b.position) < 1e-4; }),
                 slices.end());
    // Two distinct positions are also what keeps the division by nz - 1 below from dividing by
    // zero.
    if (slices.size() < 2) return fail("fewer than two slices with pixels");

    const int nx = static_cast<int>(first->pwidth());
    const int ny = static_cast<int>(first->pheight());
    const int nz = static_cast<int>(slices.size());
    const double z0 = slices.front().position;
    // The mean interval. Positions 0, 1, 2, 4 give dz = 4 / 3; the last step of 2 is off by 0.67,
    // far more than 1 % of dz, so the list counts as uneven.
    const double dz = (slices.back().position - z0) / (nz - 1);
    bool uneven = false;
    for (int k = 1; k < nz; ++k)
        if (std::abs(slices[k].position - slices[k - 1].position - dz) > std::max(1e-3, 0.01 * dz)) uneven = true;

    // The cast comes before the multiplication so that the product is formed in size_t and not in
    // int.
    const size_t planeSize = static_cast<size_t>(nx) * ny;
    auto values = vtkSmartPointer<vtkFloatArray>::New();
    values->SetName("CT");
    values->SetNumberOfTuples(static_cast<vtkIdType>(planeSize * nz));
    float* out = values->GetPointer(0);
    if (!uneven) {
        // DCMPix stores rows from the top with x fastest, which is also VTK's point order, so a
        // plane can be copied whole.
        for (int k = 0; k < nz; ++k) std::memcpy(out + k * planeSize, slices[k].pixels, planeSize * sizeof(float));
    } else {
        // `segment` only moves forward because z grows with k. With positions 0, 1, 2, 4, plane 1
        // (z = 1.33) lies between slices 1 and 2 and plane 2 (z = 2.67) between slices 2 and 3,
        // both with t = 0.33.
        int segment = 0;
        for (int k = 0; k < nz; ++k) {
            // The last plane takes the exact last position, as z0 + k * dz may miss it by
            // rounding.
            const double z = k == nz - 1 ? slices.back().position : z0 + k * dz;
            while (segment < nz - 2 && slices[segment + 1].position < z) ++segment;
            const Slice& a = slices[segment];
            const Slice& b = slices[segment + 1];
            // The divisor is not zero because slices at the same position were removed above.
            const double t = std::clamp((z - a.position) / (b.position - a.position), 0.0, 1.0);
            const float wa = static_cast<float>(1 - t), wb = static_cast<float>(t);
            float* plane = out + k * planeSize;
            for (size_t p = 0; p < planeSize; ++p) plane[p] = wa * a.pixels[p] + wb * b.pixels[p];
        }
    }

    {
        const DCMPix* base = slices.front().pix;
        const int dims[3] = {nx, ny, nz};
        const double spacing[3] = {first->pixelSpacingX(), first->pixelSpacingY(), dz};
        double origin[3] = {base->originX(), base->originY(), base->originZ()};
        vtkSmartPointer<vtkMatrix4x4> frame;
        // Builds the same frame as the volume gets below; the two must stay in step, or the check
        // would judge another grid than the one returned.
        if (!isAxial(orientation)) {
            frame = vtkSmartPointer<vtkMatrix4x4>::New();
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) frame->SetElement(r, c, orientation[3 * c + r]);
                frame->SetElement(r, 3, origin[r]);
            }
            // The matrix already carries the origin; leaving it here too would add it twice.
            origin[0] = origin[1] = origin[2] = 0;
        }
        const std::string problem = gridProblem(dims, spacing, origin, frame, kMaxSpacing);
        if (!problem.empty()) return fail(problem);
    }

    SurfaceVolume volume;
    volume.resampled = uneven;
    volume.image = vtkSmartPointer<vtkImageData>::New();
    volume.image->SetDimensions(nx, ny, nz);
    // The in-plane spacing comes from the first slice of the list, whereas the origin below comes
    // from the lowest slice along the normal; these can be different slices.
    volume.image->SetSpacing(first->pixelSpacingX(), first->pixelSpacingY(), dz);
    volume.image->GetPointData()->SetScalars(values);
    const DCMPix* base = slices.front().pix;
    const double origin[3] = {base->originX(), base->originY(), base->originZ()};
    if (isAxial(orientation)) {
        volume.image->SetOrigin(origin[0], origin[1], origin[2]);
    } else {
        // The grid's frame: rows, columns and normal as axes, the first slice's origin as origin
        // (its position along the normal is the first plane's, which the sort made the lowest).
        volume.image->SetOrigin(0, 0, 0);
        volume.toPatient = vtkSmartPointer<vtkMatrix4x4>::New();
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) volume.toPatient->SetElement(r, c, orientation[3 * c + r]);
            volume.toPatient->SetElement(r, 3, origin[r]);
        }
    }
    return volume;
}

// Returns the very same image, not a copy, when there is nothing to reduce; the negated comparison
// also sends NaN that way.
vtkSmartPointer<vtkImageData> IsoSurface::atResolution(vtkImageData* image, double resolution) {
    if (!image) return nullptr;
    if (!(resolution > 0) || resolution >= 1) return image;
    int dims[3];
    image->GetDimensions(dims);
    auto resample = vtkSmartPointer<vtkImageResample>::New();
    resample->SetInputData(image);
    resample->SetInterpolationModeToLinear();
    for (int a = 0; a < 3; ++a) {
        // At least two voxels along every axis: the factor is applied to the extent (dims - 1).
        const double span = dims[a] - 1;
        // Five slices at resolution 0.1 have span 4, so the factor is raised to 1 / 4 and two
        // planes remain. An axis of one voxel keeps factor 1.
        const double factor = span > 0 ? std::max(resolution, 1.0 / span) : 1.0;
        resample->SetAxisMagnificationFactor(a, factor);
    }
    resample->Update();
    vtkSmartPointer<vtkImageData> result = vtkSmartPointer<vtkImageData>::New();
    // The copy shares the voxel data but is detached from the filter's pipeline.
    result->ShallowCopy(resample->GetOutput());
    return result;
}

// The steps run in a fixed order: surface, decimation, smoothing, normals, transform. The result
// is never null; a missing image, a refused grid or an uncrossed level gives an empty mesh.
vtkSmartPointer<vtkPolyData> IsoSurface::extract(vtkImageData* image, const IsoSurfaceOptions& options,
                                                 vtkMatrix4x4* toPatient) {
    auto result = vtkSmartPointer<vtkPolyData>::New();
    if (!image) return result;
    {
        // Coarser copies of a grid (atResolution) have proportionally larger spacings.
        int dims[3];
        double spacing[3], origin[3];
        image->GetDimensions(dims);
        image->GetSpacing(spacing);
        image->GetOrigin(origin);
        // The wider limit is 100 * 1000 = 100000 mm: 5 mm slices at resolution 0.1 already have a
        // spacing of 50 mm.
        const std::string problem = gridProblem(dims, spacing, origin, toPatient, kMaxSpacing * 1000);
        if (!problem.empty()) {
            platform::logError("Iso-surface: not extracted: " + problem);
            return result;
        }
    }
    auto edges = vtkSmartPointer<vtkFlyingEdges3D>::New();
    edges->SetInputData(image);
    edges->SetValue(0, options.level);
    edges->ComputeScalarsOff();
    edges->ComputeGradientsOff();
    const bool decimate = options.decimate && options.decimateReduction > 0;
    const bool smooth = options.smooth && options.smoothIterations > 0;
    // Normals made here would no longer fit once decimation or smoothing changes the mesh, so in
    // those cases they are computed afterwards.
    edges->SetComputeNormals(!decimate && !smooth);
    edges->Update();
    vtkSmartPointer<vtkPolyData> mesh = edges->GetOutput();
    if (mesh->GetNumberOfPoints() == 0) return result;

    if (decimate) {
        auto decimator = vtkSmartPointer<vtkDecimatePro>::New();
        decimator->SetInputData(mesh);
        decimator->SetTargetReduction(std::clamp(options.decimateReduction, 0.0, 0.99));
        // Topology may change to get nearer the target, but the mesh is not split and vertices on
        // open rims, where the surface meets the edge of the grid, are not deleted.
        decimator->PreserveTopologyOff();
        decimator->SplittingOff();
        decimator->BoundaryVertexDeletionOff();
        decimator->Update();
        mesh = decimator->GetOutput();
    }
    if (smooth) {
        auto smoother = vtkSmartPointer<vtkWindowedSincPolyDataFilter>::New();
        smoother->SetInputData(mesh);
        smoother->SetNumberOfIterations(options.smoothIterations);
        // A smaller pass band smooths more strongly.
        smoother->SetPassBand(0.1);
        smoother->NormalizeCoordinatesOn();
        smoother->BoundarySmoothingOff();
        smoother->FeatureEdgeSmoothingOff();
        smoother->NonManifoldSmoothingOn();
        smoother->Update();
        mesh = smoother->GetOutput();
    }
    if (decimate || smooth) {
        auto normals = vtkSmartPointer<vtkPolyDataNormals>::New();
        normals->SetInputData(mesh);
        // Without splitting, points at sharp edges are not duplicated and each keeps a single
        // normal.
        normals->SplittingOff();
        normals->ConsistencyOff();
        normals->ComputePointNormalsOn();
        normals->ComputeCellNormalsOff();
        normals->Update();
        mesh = normals->GetOutput();
    }
    // Comes last so that the filter turns the finished normals together with the points.
    if (toPatient) {
        auto transform = vtkSmartPointer<vtkTransform>::New();
        transform->SetMatrix(toPatient);
        auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
        filter->SetInputData(mesh);
        filter->SetTransform(transform);
        filter->Update();
        mesh = filter->GetOutput();
    }
    result->ShallowCopy(mesh);
    return result;
}
