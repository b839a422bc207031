// Grids to meshes: smoothing, iso-surface, normals and decimation to a point budget.
//
// The Gaussian smoothing is the toolkit's own (MXVolumeGaussian.h), which gives exactly the values
// of VTK's vtkImageGaussianSmooth, in place and many times faster. The grid is handed to VTK's
// iso-surface filters in place through vtkImageImport (never copied). The iso-surface comes
// from Flying Edges by default, or from Marching Cubes (setUseFlyingEdges(false)): the same surface
// in another point order. Each extractor polls both cancel flags between its stages (the box blurs
// poll them once per plane as well) and releases the grid on every path when it owns it. The box-
// blurred extractor meshes a large surface from every second voxel with its points put back onto
// the fine grid's surface (fromEverySecondVoxel).
#include <vtkAlgorithmOutput.h>
#include <vtkCellArray.h>
#include <vtkDecimatePro.h>
#include <vtkFloatArray.h>
#include <vtkFlyingEdges3D.h>
#include <vtkIdTypeArray.h>
#include <vtkImageImport.h>
#include <vtkMarchingCubes.h>
#include <vtkMassProperties.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkPolyDataNormals.h>
#include <vtkPoints.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "plugin/volume/MXFilterAbort.h"
#include "plugin/volume/MXVolumeCoarsen.h"
#include "plugin/volume/MXVolumeFiltersInternal.h"
#include "plugin/volume/MXVolumeGaussian.h"
#include "plugin/volume/MXVolumeParallel.h"
#include "plugin/volume/MXVolumeToolkit.h"

namespace mx {

namespace {

using volume_detail::format;

// The guide's point budget: 200 points per mm^2 of the surface, at most 400,000.
constexpr double kGuidePointsPerMm2 = 200.0;
constexpr int kGuidePointCap = 400000;

// Releases a grid handed over with freeData, exactly once.
class GridRelease {
public:
    GridRelease(float*& data, bool owned) : data_(data), owned_(owned) {}
    ~GridRelease() { release(); }
    void release() {
        if (owned_ && data_) std::free(data_);
        if (owned_) data_ = nullptr;
        owned_ = false;
    }
    GridRelease(const GridRelease&) = delete;
    GridRelease& operator=(const GridRelease&) = delete;

private:
    float*& data_;
    bool owned_;
};

// Reads slices z0 to z1 of the grid in place: `first` points at voxel (0, 0, z0).
vtkSmartPointer<vtkImageImport> importSlices(float* first, int nx, int ny, int z0, int z1, const GridGeometry& g) {
    auto import = vtkSmartPointer<vtkImageImport>::New();
    import->SetImportVoidPointer(first, 1);
    import->SetDataScalarTypeToFloat();
    import->SetNumberOfScalarComponents(1);
    import->SetDataExtent(0, nx - 1, 0, ny - 1, z0, z1);
    import->SetWholeExtent(0, nx - 1, 0, ny - 1, z0, z1);
    const std::array<double, 3> origin = g.imageOrigin();
    import->SetDataOrigin(origin[0], origin[1], origin[2]);
    import->SetDataSpacing(g.spacing[0], g.spacing[1], g.spacing[2]);
    return import;
}

// A mesh detached from the pipeline that made it.
vtkSmartPointer<vtkPolyData> detach(vtkPolyData* output) {
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->ShallowCopy(output);
    return mesh;
}

vtkSmartPointer<vtkPolyData> isoSurface(vtkAlgorithmOutput* input, float contourValue, bool flyingEdges) {
    if (flyingEdges) {
        vtkNew<vtkFlyingEdges3D> iso;
        iso->SetInputConnection(input);
        iso->ComputeNormalsOn();
        iso->ComputeScalarsOn();
        iso->SetValue(0, contourValue);
        iso->Update();
        return detach(iso->GetOutput());
    }
    vtkNew<vtkMarchingCubes> iso;
    iso->SetInputConnection(input);
    iso->ComputeNormalsOn();
    iso->SetValue(0, contourValue);
    iso->Update();
    return detach(iso->GetOutput());
}

// Every mesh given here is an iso-surface (decimated or not), whose triangles the iso-surface
// filter already orients consistently: the filter's reordering pass would reverse none of them,
// and leaving it out saves a third of the filter's time on large surfaces. With `split`, a point
// where the surface folds by more than 120 degrees is split into one point per side of the fold;
// without, it keeps one normal, the mean of its triangles' as at every other point.
vtkSmartPointer<vtkPolyData> normals(vtkPolyData* mesh, bool split = true) {
    vtkNew<vtkPolyDataNormals> filter;
    filter->SetInputData(mesh);
    filter->ComputePointNormalsOn();
    filter->ComputeCellNormalsOn();
    filter->SetSplitting(split ? 1 : 0);
    filter->SetFeatureAngle(120.0);
    filter->FlipNormalsOff();
    filter->ConsistencyOff();
    filter->Update();
    return detach(filter->GetOutput());
}

// Copies `count` floats into a new working buffer; null when it cannot be allocated.
std::unique_ptr<float[]> copyOf(const float* from, int64_t count) {
    std::unique_ptr<float[]> copy(new (std::nothrow) float[size_t(std::max<int64_t>(count, 1))]);
    if (copy && count > 0) std::memcpy(copy.get(), from, sizeof(float) * size_t(count));
    return copy;
}

// The area of a surface of triangles only, summed on the toolkit's threads; -1 for anything else.
double triangleArea(vtkPolyData* polyData) {
    vtkCellArray* polys = polyData->GetPolys();
    vtkPoints* points = polyData->GetPoints();
    const vtkIdType cells = polyData->GetNumberOfCells();
    if (!polys || !points || polys->GetNumberOfCells() != cells || polys->IsHomogeneous() != 3) return -1.0;
    const int workers = volumeThreadCount();
    std::vector<double> sums(static_cast<size_t>(workers), 0.0);
    volumeParallelFor(0, cells, 1 << 16, workers, [&](int64_t c0, int64_t c1, int worker) {
        vtkNew<vtkIdList> cell;
        double sum = 0.0;
        for (int64_t c = c0; c < c1; ++c) {
            polys->GetCellAtId(vtkIdType(c), cell);
            double p[3][3];
            for (int k = 0; k < 3; ++k) points->GetPoint(cell->GetId(k), p[k]);
            const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const double v[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            sum += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        }
        sums[size_t(worker)] += sum;
    });
    double area = 0.0;
    for (const double sum : sums) area += sum;
    return area;
}

// min(200 points per mm^2 of the surface, 400,000).
int drillGuideBudget(vtkPolyData* polyData) {
    constexpr double kPointsPerMm2 = kGuidePointsPerMm2;
    constexpr double kCap = kGuidePointCap;
    // A large surface (a fine grid's iso-surface) takes the cap whatever the exact area's last
    // digits: a quick sum of its triangles that clears the cap by far says so without the serial
    // mass properties.
    if (polyData->GetNumberOfCells() > 0) {
        const double quick = triangleArea(polyData);
        if (kPointsPerMm2 * quick > kCap * 1.001) {
            platform::log(format("Polydata maxPoints:%f for area:%f", kCap, quick));
            return static_cast<int>(kCap);
        }
    }
    double area = 0.0;
    if (polyData->GetNumberOfCells() > 0) {
        vtkNew<vtkMassProperties> mass;
        mass->SetInputData(polyData);
        mass->Update();
        area = mass->GetSurfaceArea();
    }
    double budget = kPointsPerMm2 * area;
    if (!(budget < kCap)) budget = kCap;
    platform::log(format("Polydata maxPoints:%f for area:%f", budget, area));
    return static_cast<int>(budget);
}

// A grid whose iso-surface would have several times the guide's point budget (a fine grid over a
// whole arch: millions of points for at most 400,000) is meshed from every second voxel, with the
// points put back onto the fine grid's iso-surface: a quarter of the points and triangles, so the
// decimation that follows, most of the meshing time, has a quarter of the work, and every point of
// the decimated result is still a point of the fine iso-surface (as it is when the fine surface is
// decimated), so the guide keeps its clearance and its holes. What differs from the decimated fine
// surface is the decimation's own choice of points; where the fine surface bends sharply (where the
// guide's clearance meets its outer side, around the scan's convex features) the coarse triangles
// would cut across it within about two fine voxels, so they are refined there (refined). The
// coarse grid (an eighth of the fine one) is meshed slab by slab, each slab taken from the fine
// grid just before it is meshed, so that it is never whole; the fine surface, four times the
// coarse one, and the extractor's working arrays over the fine grid are never made. Null when the grid
// is small, when the coarse surface would have fewer than kCoarsePointsPerBudget times its budget
// (it would fall short of the fine surface's detail; a context may take any size, for tests) or when a buffer cannot be allocated: the
// caller then meshes the fine grid.
constexpr int64_t kCoarseMinVoxels = int64_t(1) << 23;
constexpr double kCoarsePointsPerBudget = 1.5;

// The coarse surface, its points on the fine surface, refined where its edges stray from the fine
// surface (refineOnFineSurface: by more than kStrayVoxels fine voxels, in up to kRefineRounds
// rounds): a new surface of points and triangles only (the coarse grid's normals and scalars no
// longer fit). Null when it cannot be allocated.
constexpr double kStrayVoxels = 0.1;
// The coarse grid is meshed in slabs of about this many voxels (32 MiB of them).
constexpr int64_t kCoarseSlabVoxels = int64_t(1) << 23;
constexpr int kRefineRounds = 2;

vtkSmartPointer<vtkPolyData> refined(std::vector<float>&& coarsePoints, std::vector<int64_t>&& coarseTriangles,
                                     const float* data, const int dims[3], const double origin[3],
                                     const double spacing[3], float contourValue) {
    // Taken over, so that they are released on return.
    std::vector<float> points = std::move(coarsePoints);
    std::vector<int64_t> triangles = std::move(coarseTriangles);
    try {
        const double tolerance = kStrayVoxels * std::min({spacing[0], spacing[1], spacing[2]});
        const int64_t added = refineOnFineSurface(points, triangles, data, dims, origin, spacing, contourValue,
                                                  tolerance, kRefineRounds);
        constexpr int64_t kGrain = 1 << 16;
        auto out = vtkSmartPointer<vtkFloatArray>::New();
        out->SetNumberOfComponents(3);
        out->SetNumberOfTuples(vtkIdType(points.size() / 3));
        auto offsets = vtkSmartPointer<vtkIdTypeArray>::New();
        auto connectivity = vtkSmartPointer<vtkIdTypeArray>::New();
        const vtkIdType cells = vtkIdType(triangles.size() / 3);
        offsets->SetNumberOfTuples(cells + 1);
        connectivity->SetNumberOfTuples(vtkIdType(triangles.size()));
        {
            float* toPoints = out->GetPointer(0);
            vtkIdType* toOffsets = offsets->GetPointer(0);
            vtkIdType* toCorners = connectivity->GetPointer(0);
            const int workers = volumeThreadCount();
            volumeParallelFor(0, int64_t(points.size()), kGrain, workers, [&](int64_t i0, int64_t i1, int) {
                std::copy(points.begin() + i0, points.begin() + i1, toPoints + i0);
            });
            volumeParallelFor(0, int64_t(cells) + 1, kGrain, workers, [&](int64_t c0, int64_t c1, int) {
                for (int64_t c = c0; c < c1; ++c) toOffsets[c] = vtkIdType(3 * c);
            });
            volumeParallelFor(0, int64_t(triangles.size()), kGrain, workers, [&](int64_t i0, int64_t i1, int) {
                for (int64_t i = i0; i < i1; ++i) toCorners[i] = vtkIdType(triangles[size_t(i)]);
            });
        }
        auto cellArray = vtkSmartPointer<vtkCellArray>::New();
        cellArray->SetData(offsets, connectivity);
        auto result = vtkSmartPointer<vtkPolyData>::New();
        vtkNew<vtkPoints> pts;
        pts->SetData(out);
        result->SetPoints(pts);
        result->SetPolys(cellArray);
        platform::log(format("Iso-surface from every second voxel: %lld points added where its edges left the fine "
                             "surface", static_cast<long long>(added)));
        return result;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

vtkSmartPointer<vtkPolyData> fromEverySecondVoxel(const float* data, const GridGeometry& g, float contourValue,
                                                  bool flyingEdges, bool anySize) {
    if (!anySize && g.voxelCount() < kCoarseMinVoxels) return nullptr;
    const int dims[3] = {g.dim(0), g.dim(1), g.dim(2)};
    const int cx = (dims[0] + 1) / 2, cy = (dims[1] + 1) / 2, cz = (dims[2] + 1) / 2;
    const std::array<double, 3> origin = g.imageOrigin();
    const double spacing[3] = {g.spacing[0], g.spacing[1], g.spacing[2]};
    // Room for the points and triangles the refinement adds (a few percent), so that they are
    // appended without moving what is there.
    constexpr double kRoom = 0.25;
    std::vector<float> points;
    std::vector<int64_t> triangles;
    // Flying Edges meshes the coarse grid slab by slab (the same surface), each slab's planes taken
    // from the fine grid just before it is meshed, so that the whole coarse grid (an eighth of
    // the fine one) never sits beside the fine grid; otherwise the coarse grid is made whole.
    const int64_t coarsePlane = int64_t(cx) * cy;
    const int slabPlanes = int(std::max<int64_t>(1, kCoarseSlabVoxels / std::max<int64_t>(coarsePlane, 1)));
    if (!flyingEdges || !everySecondVoxelSurface(data, dims, origin.data(), spacing, contourValue, slabPlanes, kRoom,
                                                 points, triangles)) {
        if (flyingEdges)
            platform::log("Iso-surface from every second voxel: not in slabs, the coarse grid is made whole");
        int wx = 0, wy = 0, wz = 0;
        std::unique_ptr<float[]> coarse = everySecondVoxel(data, dims[0], dims[1], dims[2], wx, wy, wz);
        if (!coarse) return nullptr;
        const double coarseSpacing[3] = {2 * spacing[0], 2 * spacing[1], 2 * spacing[2]};
        // Bounds whose voxel (0, 0, 0) is centred on the fine grid's: the same image origin.
        const double coarseBounds[6] = {origin[0] - spacing[0], origin[0] - spacing[0] + wx * coarseSpacing[0],
                                        origin[1] - spacing[1], origin[1] - spacing[1] + wy * coarseSpacing[1],
                                        origin[2] - spacing[2], origin[2] - spacing[2] + wz * coarseSpacing[2]};
        vtkSmartPointer<vtkPolyData> whole;
        {
            auto image = importSlices(coarse.get(), wx, wy, 0, wz - 1, GridGeometry(coarseBounds, coarseSpacing));
            whole = isoSurface(image->GetOutputPort(), contourValue, flyingEdges);
        }
        coarse.reset();
        try {
            if (!triangleArrays(whole, kRoom, points, triangles)) return nullptr;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    const int64_t n = int64_t(points.size() / 3);
    const int64_t moved = onFineSurface(points.data(), n, data, dims, origin.data(), spacing, contourValue);
    vtkSmartPointer<vtkPolyData> surface =
        refined(std::move(points), std::move(triangles), data, dims, origin.data(), spacing, contourValue);
    if (!surface) return nullptr;
    const double budget = std::min(kGuidePointsPerMm2 * triangleArea(surface), double(kGuidePointCap));
    if (!anySize && !(double(n) >= kCoarsePointsPerBudget * budget)) {
        platform::log(format("Iso-surface from every second voxel: %lld points for a budget of %.0f, "
                             "the fine grid is meshed", static_cast<long long>(n), budget));
        return nullptr;
    }
    platform::log(format("Iso-surface from every second voxel (%d x %d x %d): %lld points, %lld put on the fine "
                         "surface", cx, cy, cz, static_cast<long long>(n), static_cast<long long>(moved)));
    return surface;
}

}  // namespace

vtkSmartPointer<vtkPolyData> MXVolumeToolkit::polydataFromVolumeData(float* data, const double bounds[6],
                                                                      const double spacing[3], float contourValue,
                                                                      bool freeData) {
    GridRelease release(data, freeData);
    platform::log("Start _polydataFromVolumeData");
    const double sigma = standardDeviationFromSpacing(spacing);
    const GridGeometry g(bounds, spacing);
    const int nx = g.dim(0), ny = g.dim(1), nz = g.dim(2);
    if (nx <= 0 || ny <= 0 || nz <= 0 || !data) return vtkSmartPointer<vtkPolyData>::New();
    const int64_t S = int64_t(nx) * ny;
    const int h = (nz + 1) / 2;
    // The lower pass reaches o slices above the middle; a grid too thin for the full overlap
    // gives what it has, so that no pass reads past its end.
    const int o = static_cast<int>(std::min<double>(std::ceil(1.0 / spacing[2]), nz - h));
    const int keptSlices = (o + 1) / 2;
    auto cancelled = [this] { return cancelRequested(); };
    auto stage = [this](const char* name) {
        if (context_.stageReached) context_.stageReached(name);
    };

    std::unique_ptr<float[]> saved = copyOf(data + h * S, int64_t(o) * S);
    if (!saved) return nullptr;

    // Lower half: slices 0 to h + o - 1 smoothed on their own and written back over them.
    platform::log("Start image data smoothing 1");
    stage("Start image data smoothing 1");
    gaussianSmoothGrid(data, data, nx, ny, h + o, sigma, sigma, cancelled);
    platform::log("End image data smoothing 1");
    stage("End image data smoothing 1");
    if (cancelRequested()) {
        platform::logError("_polydataFromVolumeData : Cancel 1");
        return nullptr;
    }

    std::unique_ptr<float[]> kept = copyOf(data + h * S, int64_t(keptSlices) * S);
    if (!kept) return nullptr;
    if (o > 0) std::memcpy(data + h * S, saved.get(), sizeof(float) * size_t(int64_t(o) * S));

    // Upper half: slices h to nz - 1 smoothed on their own; every positive smoothed value
    // replaces the voxel (the union of the grid export filter).
    if (h < nz) {
        const int64_t upperCount = int64_t(nz - h) * S;
        std::unique_ptr<float[]> upper(new (std::nothrow) float[size_t(upperCount)]);
        if (!upper) return nullptr;
        platform::log("Start image data smoothing 2");
        stage("Start image data smoothing 2");
        gaussianSmoothGrid(data + h * S, upper.get(), nx, ny, nz - h, sigma, sigma, cancelled);
        platform::log("End image data smoothing 2");
        stage("End image data smoothing 2");
        if (cancelRequested()) {
            platform::logError("_polydataFromVolumeData : Cancel 2");
            return nullptr;
        }
        float* grid = data + h * S;
        const float* smoothed = upper.get();
        for (int64_t i = 0; i < upperCount; ++i) {
            if (smoothed[i] > 0.0f) grid[i] = smoothed[i];
        }
    }

    if (keptSlices > 0) std::memcpy(data + h * S, kept.get(), sizeof(float) * size_t(int64_t(keptSlices) * S));
    saved.reset();
    kept.reset();

    // A surface of many times the point budget (a fine grid over large models) is extracted from
    // the grid coarsened by an integer factor: decimating millions of extra points would take most
    // of the run, and the coarse grid's spacing stays finer than the decimated result's mean point
    // distance, so the result keeps its detail (volumes within a fraction of a percent).
    constexpr int kMaxPoints = 400000;
    const int factor = coarseningFactor(isoCrossingCount(data, nx, ny, nz, contourValue), kMaxPoints);
    vtkSmartPointer<vtkPolyData> surface;
    stage("Start iso-surface");
    if (factor > 1) {
        int cx = 0, cy = 0, cz = 0;
        std::unique_ptr<float[]> coarse = coarsenGrid(data, nx, ny, nz, factor, contourValue, cx, cy, cz);
        if (!coarse) return nullptr;
        release.release();
        platform::log(format("Iso-surface from the grid coarsened by %d (%d x %d x %d)", factor, cx, cy, cz));
        const double coarseSpacing[3] = {spacing[0] * factor, spacing[1] * factor, spacing[2] * factor};
        auto image = importSlices(coarse.get(), cx, cy, 0, cz - 1, GridGeometry(bounds, coarseSpacing));
        surface = isoSurface(image->GetOutputPort(), contourValue, useFlyingEdges_);
    } else {
        auto whole = importSlices(data, nx, ny, 0, nz - 1, g);
        surface = isoSurface(whole->GetOutputPort(), contourValue, useFlyingEdges_);
    }
    release.release();
    if (cancelRequested()) {
        platform::logError("_polydataFromVolumeData : Cancel 3");
        return nullptr;
    }
    // Decimated before the normals split the surface along its sharp edges: decimating the split
    // pieces on their own moves their shared borders apart, and joining them again afterwards
    // leaves holes and non-manifold edges. The closed surface decimated with its topology kept
    // stays closed, and the normals are those of the decimated surface.
    vtkSmartPointer<vtkPolyData> decimated =
        decimateClosedSurface(surface, kMaxPoints, 0, {}, [this] { return cancelRequested(); });
    if (!decimated || cancelRequested()) return nullptr;
    return normals(decimated);
}

vtkSmartPointer<vtkPolyData> MXVolumeToolkit::polydataFromVolumeData2(float* data, const double bounds[6],
                                                                       const double spacing[3], float contourValue,
                                                                       bool freeData,
                                                                       const std::function<void(float*)>& smoothed,
                                                                       const std::function<void()>& meshed) {
    GridRelease release(data, freeData);
    platform::log("Start _polydataFromVolumeData2");
    const GridGeometry g(bounds, spacing);
    const int nx = g.dim(0), ny = g.dim(1), nz = g.dim(2);
    if (nx <= 0 || ny <= 0 || nz <= 0 || !data) return vtkSmartPointer<vtkPolyData>::New();
    fastBlurBoxVolumeData(data, bounds, spacing, spacing[2] <= 0.4 ? 2 : 1);
    if (cancelRequested()) return nullptr;
    if (smoothed) smoothed(data);
    vtkSmartPointer<vtkPolyData> surface =
        meshFromEverySecondVoxel_ ? fromEverySecondVoxel(data, g, contourValue, useFlyingEdges_,
                                                      context_.meshEverySecondVoxelAtAnySize) : nullptr;
    if (!surface) {
        auto whole = importSlices(data, nx, ny, 0, nz - 1, g);
        surface = isoSurface(whole->GetOutputPort(), contourValue, useFlyingEdges_);
    }
    release.release();
    if (meshed) meshed();
    if (surface->GetNumberOfPoints() < kParallelDecimationMinPoints) {
        surface = normals(surface);
        if (cancelRequested()) return nullptr;
        return decimateClosedSurface(surface, drillGuideBudget(surface), 0, {}, [this] { return cancelRequested(); });
    }
    // A large surface: its normals are computed on a thread of their own while its slabs are
    // decimated. Decimation neither reads point data nor moves points, so the decimated surface
    // with the normals of its points is the decimation of the surface with normals. The normals
    // split no point here: a split point would make the surface with normals another surface
    // (cut open along the fold) and its decimation another decimation, done again after this one
    // on the whole surface. Where nothing folds by more than the normals' feature angle, splitting
    // changes nothing (same points, same normals); the coarse meshing's refined creases can fold
    // that much at a few points, which then keep one normal each, and the decimated surface stays
    // the closed surface it is before the normals.
    vtkSmartPointer<vtkPolyData> withNormals;
    std::thread normalsThread;
    {
        auto view = vtkSmartPointer<vtkPolyData>::New();
        view->ShallowCopy(surface);
        normalsThread = std::thread([&withNormals, view] { withNormals = normals(view, false); });
    }
    struct Join {
        std::thread& thread;
        ~Join() {
            if (thread.joinable()) thread.join();
        }
    } join{normalsThread};
    vtkSmartPointer<vtkPolyData> decimated = decimateClosedSurface(surface, drillGuideBudget(surface), 0, [&] {
        normalsThread.join();
        return withNormals.Get();
    }, [this] { return cancelRequested(); });
    if (normalsThread.joinable()) normalsThread.join();
    if (cancelRequested()) return nullptr;
    if (decimated) return decimated;
    // No slab decimation (a reduction of 5 % or less, or a slab that failed): the surface with
    // its normals, split as on the small surfaces' way, decimated the usual way.
    withNormals = nullptr;
    vtkSmartPointer<vtkPolyData> split = normals(surface);
    return decimateClosedSurface(split, drillGuideBudget(split), 0, {}, [this] { return cancelRequested(); });
}

vtkSmartPointer<vtkPolyData> MXVolumeToolkit::polydataFromVolumeData3(float* data, const double bounds[6],
                                                                       const double spacing[3], float contourValue,
                                                                       bool freeData) {
    GridRelease release(data, freeData);
    assert(spacing[2] >= 0.1 && "Maxillon : Spacing too low (under 0.1)");
    platform::log("Start _polydataFromVolumeData3");
    const GridGeometry g(bounds, spacing);
    const int nx = g.dim(0), ny = g.dim(1), nz = g.dim(2);
    if (nx <= 0 || ny <= 0 || nz <= 0 || !data) return vtkSmartPointer<vtkPolyData>::New();
    fastBlurBoxVolumeData(data, bounds, spacing, 2);
    if (cancelRequested()) return nullptr;
    vtkSmartPointer<vtkPolyData> surface;
    {
        auto whole = importSlices(data, nx, ny, 0, nz - 1, g);
        surface = isoSurface(whole->GetOutputPort(), contourValue, useFlyingEdges_);
    }
    release.release();
    if (cancelRequested()) return nullptr;
    return decimateClosedSurface(surface, drillGuideBudget(surface), 0, {}, [this] { return cancelRequested(); });
}

vtkSmartPointer<vtkPolyData> MXVolumeToolkit::polydataFromVolumeDataLR(float* data, const double bounds[6],
                                                                        const double spacing[3], float contourValue,
                                                                        bool freeData) {
    GridRelease release(data, freeData);
    platform::log("Start _polydataFromVolumeDataLR");
    const double sigma = standardDeviationFromSpacing(spacing);
    const GridGeometry g(bounds, spacing);
    const int nx = g.dim(0), ny = g.dim(1), nz = g.dim(2);
    if (nx <= 0 || ny <= 0 || nz <= 0 || !data) return vtkSmartPointer<vtkPolyData>::New();
    std::unique_ptr<float[]> smoothed(new (std::nothrow) float[size_t(g.voxelCount())]);
    if (!smoothed) return nullptr;
    if (!gaussianSmoothGrid(data, smoothed.get(), nx, ny, nz, sigma, sigma, [this] { return cancelRequested(); }) ||
        cancelRequested())
        return nullptr;
    vtkSmartPointer<vtkPolyData> surface;
    {
        auto image = importSlices(smoothed.get(), nx, ny, 0, nz - 1, g);
        surface = normals(isoSurface(image->GetOutputPort(), contourValue, useFlyingEdges_));
    }
    smoothed.reset();
    release.release();
    if (cancelRequested()) return nullptr;
    return surface;
}

vtkSmartPointer<vtkPolyData> MXVolumeToolkit::polyDataDecimatePolyDataToMaxNumberOfPoints(
    vtkPolyData* polyData, int maxNumberOfPoints, bool preserveTopology, const std::function<bool()>& cancelled) {
    if (!polyData) return nullptr;
    const vtkIdType n = polyData->GetNumberOfPoints();
    double reduction = 1.0 - double(maxNumberOfPoints) / double(n);
    if (!(reduction > 0)) reduction = 0;
    platform::log(format("Polydata numberOfPoints : %lld", static_cast<long long>(n)));
    platform::log(format("Total reduction : %f", reduction));
    if (reduction <= 0.05) return polyData;
    vtkNew<vtkDecimatePro> decimate;
    decimate->SetInputData(polyData);
    decimate->SetTargetReduction(reduction);
    decimate->SetPreserveTopology(preserveTopology ? 1 : 0);
    const MXFilterAbort abort(decimate, cancelled);
    decimate->Update();
    if (abort.cancelled()) return nullptr;
    platform::log(format("Polydata numberOfPoints after decimate : %lld",
                         static_cast<long long>(decimate->GetOutput()->GetNumberOfPoints())));
    return detach(decimate->GetOutput());
}


vtkSmartPointer<vtkPolyData> MXVolumeToolkit::polyDataDecimateDrillGuide(vtkPolyData* polyData) {
    if (!polyData) return nullptr;
    return polyDataDecimatePolyDataToMaxNumberOfPoints(polyData, drillGuideBudget(polyData), true);
}

vtkSmartPointer<vtkPolyData> MXVolumeToolkit::polyDataDecimateClosedDrillGuide(vtkPolyData* polyData) {
    if (!polyData) return nullptr;
    return polyDataDecimateClosedSurface(polyData, drillGuideBudget(polyData));
}

}  // namespace mx
