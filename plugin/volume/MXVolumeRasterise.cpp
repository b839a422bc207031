// Rasterising closed meshes into float voxel grids: VTK finds the voxels whose centres lie inside
// the mesh (vtkPolyDataToImageStencil), vtkMXImageStencil turns them into an image holding the
// inside value inside and 0 outside, and vtkMXImageExport writes or combines that image into the
// caller's grid.
//
// A small mesh combined by union, special union or difference changes no voxel outside its own
// bounds (those modes leave a voxel alone where the image holds 0), so the same pipeline then runs
// only over the voxels the mesh can reach and the result is merged row by row with the same
// per-voxel rules. The stencil of a voxel depends only on its global index, origin and spacing,
// so both ways give the same grid.
#include "plugin/volume/MXVolumeRasterise.h"

#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkImageData.h>
#include <vtkImageStencilData.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkPolyDataToImageStencil.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "platform/Log.h"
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

// Polls the context's cancel flags (guide build and undercut computation).
struct CancelPoll {
    const MXVolumeContext& context;
    const std::function<void()>& onPoll;

    bool cancelled() const {
        if (onPoll) onPoll();
        return context.drillGuideCancelled() || context.undercutsCancelled();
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

// The stencil of the mesh over `extent` and the image holding inVal inside and 0 outside, both on
// the grid's voxel centres. Null when cancelled.
vtkSmartPointer<vtkImageData> insideImage(const CancelPoll& poll, vtkPolyData* mesh,
                                          const std::array<double, 3>& origin, const double spacing[3],
                                          const int extent[6], double inVal) {
    const vtkSmartPointer<vtkCallbackCommand> onProgress = abortObserver(poll);

    // Input image: extent, geometry and type of the output; its values are never read.
    vtkNew<vtkImageData> image;
    image->SetSpacing(spacing[0], spacing[1], spacing[2]);
    image->SetExtent(const_cast<int*>(extent));
    image->SetOrigin(origin[0], origin[1], origin[2]);
    image->AllocateScalars(VTK_FLOAT, 1);

    vtkNew<vtkPolyDataToImageStencil> stencilSource;
    stencilSource->SetInputData(mesh);
    stencilSource->SetOutputOrigin(origin[0], origin[1], origin[2]);
    stencilSource->SetOutputSpacing(spacing[0], spacing[1], spacing[2]);
    stencilSource->SetOutputWholeExtent(const_cast<int*>(extent));
    stencilSource->AddObserver(vtkCommand::ProgressEvent, onProgress);
    stencilSource->Update();
    if (poll.cancelled()) return nullptr;

    vtkNew<vtkMXImageStencil> stencil;
    stencil->SetInputData(image);
    stencil->SetStencilData(stencilSource->GetOutput());
    stencil->ReverseStencilOn();
    stencil->SetBackgroundValue(inVal);
    stencil->SetAbortCheck([&poll] { return poll.cancelled(); });
    stencil->Update();
    if (stencil->GetAbortExecute() || poll.cancelled()) return nullptr;
    return stencil->GetOutput();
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
    if (path != RasterisePath::WholeGrid && voxelCombineKeepsEmptyImage(mode) && finiteBounds) {
        const auto sub = meshSubExtent(meshBounds, bounds, spacing, *dims);
        if (!sub) return true;  // the mesh reaches no voxel centre: nothing changes
        const int64_t subCount = int64_t((*sub)[1] - (*sub)[0] + 1) * ((*sub)[3] - (*sub)[2] + 1) *
                                 ((*sub)[5] - (*sub)[4] + 1);
        if (path == RasterisePath::SubExtent || subCount < grid.voxelCount()) {
            const vtkSmartPointer<vtkImageData> inside =
                insideImage(poll, mesh, origin, spacing, sub->data(), inVal);
            if (!inside) return false;
            const float* s = static_cast<const float*>(inside->GetScalarPointer());
            const int64_t ex = (*sub)[1] - (*sub)[0] + 1;
            const int64_t ey = (*sub)[3] - (*sub)[2] + 1;
            for (int k = (*sub)[4]; k <= (*sub)[5]; ++k) {
                if (poll.cancelled()) return false;
                for (int j = (*sub)[2]; j <= (*sub)[3]; ++j) {
                    const float* row = s + (int64_t(k - (*sub)[4]) * ey + (j - (*sub)[2])) * ex;
                    combineVoxels(mode, row, data + grid.index((*sub)[0], j, k), ex);
                }
            }
            return true;
        }
    }

    const vtkSmartPointer<vtkImageData> inside = insideImage(poll, mesh, origin, spacing, wholeExtent, inVal);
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

void MXVolumeToolkit::_addToBlankVolumeData(float* data, const vtkSmartPointer<vtkPolyData>& polyData,
                                            const double bounds[6], const double spacing[3]) {
    _mx_polyDataToImageDataWithData(data, polyData, bounds, spacing, VoxelCode::Inside, 0, 0, 0, 0);
}

void MXVolumeToolkit::_addToVolumeData(float* data, const vtkSmartPointer<vtkPolyData>& polyData,
                                       const double bounds[6], const double spacing[3]) {
    _mx_polyDataToImageDataWithData(data, polyData, bounds, spacing, VoxelCode::Inside, 1, 0, 0, 0);
}

void MXVolumeToolkit::_substractToVolumeData(float* data, const vtkSmartPointer<vtkPolyData>& polyData,
                                             const double bounds[6], const double spacing[3]) {
    _mx_polyDataToImageDataWithData(data, polyData, bounds, spacing, VoxelCode::Inside, 0, 1, 0, 0);
}

void MXVolumeToolkit::_substractVolumeData(float* data, const vtkSmartPointer<vtkPolyData>& toPolyData,
                                           const double bounds[6], const double spacing[3]) {
    _mx_polyDataToImageDataWithData(data, toPolyData, bounds, spacing, VoxelCode::Inside, 0, 1, 0, 1);
}

}  // namespace mx
