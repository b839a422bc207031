// Rasterising closed meshes into float voxel grids: VTK finds the voxels whose centres lie inside
// the mesh (vtkPolyDataToImageStencil), and each voxel is written or combined into the caller's
// grid as if from an image holding the inside value inside and 0 outside.
//
// Over the whole grid, that image is made (vtkMXImageStencil) and vtkMXImageExport writes or
// combines it into the grid. Over a sub-extent or in slabs, the stencil's runs are merged straight
// into the grid by the same per-voxel rules, each run with a row of its value, with no image.
//
// A large grid is rasterised in slabs of planes on several threads: each slab finds the stencil of
// its own planes with its own copy of the mesh and merges it; the stencil of a plane depends only
// on its own index, so the grid is the same.
//
// A small mesh combined by union, special union or difference changes no voxel outside its own
// bounds (those modes leave a voxel alone where the image holds 0), so the stencil then covers
// only the voxels the mesh can reach. The stencil of a voxel depends only on its global index,
// origin and spacing, so both ways give the same grid.
#include "plugin/volume/MXVolumeRasterise.h"

#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkImageData.h>
#include <vtkImageStencilData.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkPolyDataToImageStencil.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/Log.h"
#include "plugin/volume/MXVolumeParallel.h"
#include "plugin/volume/MXVolumeToolkit.h"
#include "plugin/volume/MXVoxelCombine.h"
#include "plugin/volume/vtkMXImageExport.h"
#include "plugin/volume/vtkMXImageStencil.h"

namespace mx {

namespace raster_detail {

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        out.resize(size_t(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, copy);
        out.resize(size_t(n));
    }
    va_end(copy);
    return out;
}

std::optional<std::array<int, 3>> gridDims(const double bounds[6], const double spacing[3]) {
    std::array<int, 3> dims{};
    for (int a = 0; a < 3; ++a) {
        const double n = std::ceil((bounds[2 * a + 1] - bounds[2 * a]) / spacing[a]);
        if (!(n >= 1 && n <= double(INT_MAX))) return std::nullopt;
        dims[size_t(a)] = int(n);
    }
    return dims;
}

std::optional<std::array<int, 6>> meshSubExtent(const double meshBounds[6], const double bounds[6],
                                                const double spacing[3], const std::array<int, 3>& dims) {
    // A voxel's centre is min + (i + 1/2) spacing; VTK's tolerance reaches less than one voxel
    // beyond the surface, and two voxels of padding keep well clear of it.
    constexpr double pad = 2;
    std::array<int, 6> extent{};
    for (int a = 0; a < 3; ++a) {
        const double origin = bounds[2 * a] + spacing[a] / 2;
        if (meshBounds[2 * a] > meshBounds[2 * a + 1]) return std::nullopt;  // no points
        const double lo = std::max(std::floor((meshBounds[2 * a] - origin) / spacing[a]) - pad, 0.0);
        const double hi = std::min(std::ceil((meshBounds[2 * a + 1] - origin) / spacing[a]) + pad,
                                   double(dims[size_t(a)] - 1));
        if (lo > hi) return std::nullopt;
        extent[size_t(2 * a)] = int(lo);
        extent[size_t(2 * a + 1)] = int(hi);
    }
    return extent;
}

}  // namespace raster_detail

namespace {

// Polls the context's cancel flags (guide build, undercut computation and the caller's own work).
struct CancelPoll {
    const MXVolumeContext& context;
    const std::function<void()>& onPoll;

    bool cancelled() const {
        if (onPoll) onPoll();
        return context.drillGuideCancelled() || context.undercutsCancelled() || context.workCancelled();
    }
};

// Progress observer of the stencil source and the exporter (the exporter reports progress once
// per plane): raises the filter's AbortExecute once a cancel flag is set, so it stops there.
void abortWhenCancelled(vtkObject* caller, unsigned long, void* clientData, void*) {
    if (static_cast<const CancelPoll*>(clientData)->cancelled())
        static_cast<vtkAlgorithm*>(caller)->SetAbortExecute(1);
}

vtkSmartPointer<vtkCallbackCommand> abortObserver(const CancelPoll& poll) {
    vtkNew<vtkCallbackCommand> command;
    command->SetCallback(abortWhenCancelled);
    command->SetClientData(const_cast<CancelPoll*>(&poll));
    return command;
}

// The stencil of the mesh over `extent` on the grid's voxel centres. Null when cancelled.
vtkSmartPointer<vtkImageStencilData> insideStencil(const CancelPoll& poll, vtkPolyData* mesh,
                                                   const std::array<double, 3>& origin, const double spacing[3],
                                                   const int extent[6]) {
    vtkNew<vtkPolyDataToImageStencil> stencilSource;
    stencilSource->SetInputData(mesh);
    stencilSource->SetOutputOrigin(origin[0], origin[1], origin[2]);
    stencilSource->SetOutputSpacing(spacing[0], spacing[1], spacing[2]);
    stencilSource->SetOutputWholeExtent(const_cast<int*>(extent));
    stencilSource->AddObserver(vtkCommand::ProgressEvent, abortObserver(poll));
    stencilSource->Update();
    if (poll.cancelled()) return nullptr;
    return stencilSource->GetOutput();
}

// The image holding inVal inside the stencil and 0 outside, on the stencil's extent (the whole
// grid's pipeline hands it to the grid exporter). Null when cancelled.
vtkSmartPointer<vtkImageData> insideImage(const CancelPoll& poll, vtkImageStencilData* stencilData,
                                          const std::array<double, 3>& origin, const double spacing[3],
                                          const int extent[6], double inVal) {
    // Input image: extent, geometry and type of the output; its values are never read.
    vtkNew<vtkImageData> image;
    image->SetSpacing(spacing[0], spacing[1], spacing[2]);
    image->SetExtent(const_cast<int*>(extent));
    image->SetOrigin(origin[0], origin[1], origin[2]);
    image->AllocateScalars(VTK_FLOAT, 1);

    vtkNew<vtkMXImageStencil> stencil;
    stencil->SetInputData(image);
    stencil->SetStencilData(stencilData);
    stencil->ReverseStencilOn();
    stencil->SetBackgroundValue(inVal);
    stencil->SetAbortCheck([&poll] { return poll.cancelled(); });
    stencil->Update();
    if (stencil->GetAbortExecute() || poll.cancelled()) return nullptr;
    return stencil->GetOutput();
}

// Merges the stencil (over `extent`) into the grid by the mode's rule, straight from its runs: each
// row is cut into the runs inside the stencil, where the image of the whole grid's pipeline holds
// inVal, and the gaps between them, where it holds 0, and every run is combined with a row of that
// value by the same rule. Gaps are skipped where the mode leaves the grid alone on 0. False when
// cancelled (polled once per plane).
bool mergeStencil(const CancelPoll& poll, const std::atomic<bool>* stop, VoxelCombine mode,
                  vtkImageStencilData* stencil, float inVal, const int extent[6], const GridGeometry& grid,
                  float* data) {
    const int64_t ex = extent[1] - extent[0] + 1;
    const std::vector<float> insideRow(size_t(ex), inVal);
    const std::vector<float> outsideRow(size_t(ex), 0.0f);
    const bool gapsChange = !voxelCombineKeepsEmptyImage(mode);
    for (int k = extent[4]; k <= extent[5]; ++k) {
        if ((stop && stop->load()) || poll.cancelled()) return false;
        for (int j = extent[2]; j <= extent[3]; ++j) {
            float* row = data + grid.index(extent[0], j, k);
            int next = extent[0];  // first voxel of the row not yet merged
            int r1 = 0, r2 = 0, iter = 0;
            while (stencil->GetNextExtent(r1, r2, extent[0], extent[1], j, k, iter)) {
                r1 = std::max(r1, next);
                if (r2 < r1) continue;
                if (gapsChange && r1 > next) combineVoxels(mode, outsideRow.data(), row + (next - extent[0]), r1 - next);
                combineVoxels(mode, insideRow.data(), row + (r1 - extent[0]), int64_t(r2) - r1 + 1);
                next = r2 + 1;
            }
            if (gapsChange && next <= extent[1])
                combineVoxels(mode, outsideRow.data(), row + (next - extent[0]), int64_t(extent[1]) - next + 1);
        }
    }
    return true;
}

// The stencil of `extent` merged straight into the grid.
bool rasteriseExtent(const CancelPoll& poll, const std::atomic<bool>* stop, vtkPolyData* mesh,
                     const std::array<double, 3>& origin, const double spacing[3], const int extent[6], float inVal,
                     VoxelCombine mode, const GridGeometry& grid, float* data) {
    const vtkSmartPointer<vtkImageStencilData> stencil = insideStencil(poll, mesh, origin, spacing, extent);
    return stencil && mergeStencil(poll, stop, mode, stencil, inVal, extent, grid, data);
}

// The stencil over slabs of a few planes of `extent`, on the toolkit's threads.
bool rasteriseInSlabs(const CancelPoll& poll, vtkPolyData* mesh, const std::array<double, 3>& origin,
                      const double spacing[3], const std::array<int, 6>& extent, float inVal, VoxelCombine mode,
                      const GridGeometry& grid, float* data) {
    const int workers = volumeThreadCount();
    const int64_t planes = extent[5] - extent[4] + 1;
    // About four slabs per worker, for balance; never fewer than two planes per slab.
    const int64_t slab = std::max<int64_t>(2, (planes + 4 * workers - 1) / (4 * workers));
    // Each worker reads its own shallow copy, so that no pipeline state of the mesh is shared.
    std::vector<vtkSmartPointer<vtkPolyData>> copies(size_t(std::max(workers, 1)));
    for (auto& copy : copies) {
        copy = vtkSmartPointer<vtkPolyData>::New();
        copy->ShallowCopy(mesh);
    }
    std::atomic<bool> stop{false};
    volumeParallelFor(extent[4], extent[5] + 1, slab, workers, [&](int64_t k0, int64_t k1, int worker) {
        if (stop.load()) return;
        const int part[6] = {extent[0], extent[1], extent[2], extent[3], int(k0), int(k1 - 1)};
        if (!rasteriseExtent(poll, &stop, copies[size_t(worker)], origin, spacing, part, inVal, mode, grid, data))
            stop.store(true);
    });
    return !stop.load();
}

}  // namespace

bool rasterisePolyData(const MXVolumeContext& context, float* data, vtkPolyData* mesh, const double bounds[6],
                       const double spacing[3], double inVal, RasteriseFlags flags, RasterisePath path,
                       const std::function<void()>& onPoll) {
    using namespace raster_detail;
    const CancelPoll poll{context, onPoll};
    if (data == nullptr) {
        platform::logError("No Volume Data");
        return true;
    }
    if (mesh == nullptr) {
        platform::logError("No PolyData");
        return true;
    }
    // Union and difference together ask for the special union.
    int unionSpecial = 0;
    if (flags.booleanUnion == 1 && flags.booleanDifference == 1) {
        unionSpecial = 1;
        flags.booleanUnion = 0;
        flags.booleanDifference = 0;
    }
    const auto dims = gridDims(bounds, spacing);
    if (!dims) {
        platform::logError("Extent is 0 !!!");
        return true;
    }
    if (poll.cancelled()) return false;

    const GridGeometry grid(bounds, spacing);
    const std::array<double, 3> origin = grid.imageOrigin();
    const VoxelCombine mode = voxelCombineFromFlags(unionSpecial, flags.booleanUnion, flags.booleanDifference,
                                                    flags.booleanToIntersection, flags.reverseDifference);
    const int wholeExtent[6] = {0, (*dims)[0] - 1, 0, (*dims)[1] - 1, 0, (*dims)[2] - 1};

    // Sub-extent: only for the modes that keep every voxel where the image is 0.
    double meshBounds[6];
    mesh->GetBounds(meshBounds);
    bool finiteBounds = true;
    for (double b : meshBounds) finiteBounds = finiteBounds && std::isfinite(b);
    std::array<int, 6> work = {wholeExtent[0], wholeExtent[1], wholeExtent[2],
                               wholeExtent[3], wholeExtent[4], wholeExtent[5]};
    bool useSub = false;
    if (path != RasterisePath::WholeGrid && voxelCombineKeepsEmptyImage(mode) && finiteBounds) {
        const auto sub = meshSubExtent(meshBounds, bounds, spacing, *dims);
        if (!sub) return true;  // the mesh reaches no voxel centre: nothing changes
        const int64_t subCount = int64_t((*sub)[1] - (*sub)[0] + 1) * ((*sub)[3] - (*sub)[2] + 1) *
                                 ((*sub)[5] - (*sub)[4] + 1);
        if (path != RasterisePath::Automatic || subCount < grid.voxelCount()) {
            work = *sub;
            useSub = true;
        }
    }
    const int64_t workCount = int64_t(work[1] - work[0] + 1) * (work[3] - work[2] + 1) * (work[5] - work[4] + 1);
    // The image holds the inside value as a float (the stencil filter's background colour).
    const float insideValue = static_cast<float>(inVal);
    if (path == RasterisePath::Slabs ||
        (path == RasterisePath::Automatic && workCount >= kRasteriseSlabVoxels && volumeThreadCount() > 1))
        return rasteriseInSlabs(poll, mesh, origin, spacing, work, insideValue, mode, grid, data);
    if (useSub) return rasteriseExtent(poll, nullptr, mesh, origin, spacing, work.data(), insideValue, mode, grid,
                                        data);

    // The whole grid: the inside-value image, written or combined by the grid exporter.
    const vtkSmartPointer<vtkImageStencilData> stencil = insideStencil(poll, mesh, origin, spacing, wholeExtent);
    if (!stencil) return false;
    const vtkSmartPointer<vtkImageData> inside = insideImage(poll, stencil, origin, spacing, wholeExtent, inVal);
    if (!inside) return false;

    vtkNew<vtkMXImageExport> exporter;
    exporter->SetInputData(inside);
    exporter->ImageLowerLeftOn();
    exporter->Update();
    exporter->SetBooleanToUnionSpecial(unionSpecial);
    exporter->SetBooleanToUnion(flags.booleanUnion);
    exporter->SetBooleanToDifference(flags.booleanDifference);
    exporter->SetReverseDifference(flags.reverseDifference);
    exporter->SetBooleanToIntersection(flags.booleanToIntersection);
    exporter->AddObserver(vtkCommand::ProgressEvent, abortObserver(poll));
    exporter->Export(data);
    return !exporter->GetAbortExecute();
}

// ---- The toolkit's rasterise methods ----

void MXVolumeToolkit::_mx_polyDataToImageDataWithData(float* data, const vtkSmartPointer<vtkPolyData>& pd,
                                                      const double bounds[6], const double spacing[3], double inVal,
                                                      int booleanUnion, int booleanDifference,
                                                      int booleanToIntersection, int reverseDifference) {
    rasterisePolyData(context_, data, pd, bounds, spacing, inVal,
                      RasteriseFlags{booleanUnion, booleanDifference, booleanToIntersection, reverseDifference});
}

void MXVolumeToolkit::_mx_polyDataToImageDataWithData(float* data, const vtkSmartPointer<vtkPolyData>& pd,
                                                      const double bounds[6], const double spacing[3], double inVal) {
    _mx_polyDataToImageDataWithData(data, pd, bounds, spacing, inVal, 0, 0, 0, 0);
}

void MXVolumeToolkit::addToBlankVolumeData(float* data, const vtkSmartPointer<vtkPolyData>& polyData,
                                            const double bounds[6], const double spacing[3]) {
    _mx_polyDataToImageDataWithData(data, polyData, bounds, spacing, VoxelCode::Inside, 0, 0, 0, 0);
}

void MXVolumeToolkit::addToVolumeData(float* data, const vtkSmartPointer<vtkPolyData>& polyData,
                                       const double bounds[6], const double spacing[3]) {
    _mx_polyDataToImageDataWithData(data, polyData, bounds, spacing, VoxelCode::Inside, 1, 0, 0, 0);
}

void MXVolumeToolkit::substractToVolumeData(float* data, const vtkSmartPointer<vtkPolyData>& polyData,
                                             const double bounds[6], const double spacing[3]) {
    _mx_polyDataToImageDataWithData(data, polyData, bounds, spacing, VoxelCode::Inside, 0, 1, 0, 0);
}

void MXVolumeToolkit::substractVolumeData(float* data, const vtkSmartPointer<vtkPolyData>& toPolyData,
                                           const double bounds[6], const double spacing[3]) {
    _mx_polyDataToImageDataWithData(data, toPolyData, bounds, spacing, VoxelCode::Inside, 0, 1, 0, 1);
}

}  // namespace mx
