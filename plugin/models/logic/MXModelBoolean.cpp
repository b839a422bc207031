// The volumetric booleans of the models and the wax-up minus the working model.
#include "plugin/models/logic/MXModelBoolean.h"

#include <vtkIdTypeArray.h>
#include <vtkPolyData.h>
#include <vtkPolyDataConnectivityFilter.h>
#include <vtkStaticCleanPolyData.h>
#include <vtkTriangleFilter.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <utility>

#include "platform/QtLog.h"
#include "plugin/models/logic/MXMeshUtilities.h"
#include "plugin/volume/MXVolumeContext.h"
#include "plugin/volume/MXVolumeToolkit.h"

namespace mx {

namespace {

bool hasMesh(vtkPolyData* mesh) { return mesh && mesh->GetNumberOfPoints() > 0; }

void fail(MXBooleanFailure* failure, MXBooleanFailure why) {
    if (failure) *failure = why;
}

// The working grid of a boolean over two meshes, with the toolkit that fills it: sized over both
// meshes (the union of their boxes, grown by the sizing's margin) at the finest spacing the budget
// allows, refused above kMinResolution. A boolean is never cancelled by the guide's or the
// undercuts' flags: the toolkit works on the context without them, but with the boolean's own
// work flag. Without a grid (`data` null) the "Not Enough Memory" alert was given and the failure
// set. The grid is freed with it unless the mesher took it over.
struct BooleanGrid {
    BooleanGrid(MXVolumeContext& context, vtkPolyData* a, vtkPolyData* b, MXBooleanFailure* failure)
        : quiet(withWorkFlag(context)), toolkit(quiet) {
        double ba[6], bb[6];
        a->GetBounds(ba);
        b->GetBounds(bb);
        for (int axis = 0; axis < 3; ++axis) {
            bounds[2 * axis] = std::min(ba[2 * axis], bb[2 * axis]);
            bounds[2 * axis + 1] = std::max(ba[2 * axis + 1], bb[2 * axis + 1]);
        }
        spacing[0] = spacing[1] = spacing[2] = 0.0;  // automatic
        double maxSpacing[3];
        const uint64_t size =
            toolkit.dataSizeAndBounds(bounds, maxSpacing, vtkSmartPointer<vtkPolyData>(), spacing, MXModelBoolean::kMinResolution);
        data = size > 0 ? static_cast<float*>(MXModelBoolean::gridAllocation()(size_t(size))) : nullptr;
        if (!data) {
            // Too large for the budget at the coarsest spacing, or the memory is not there.
            const std::string message =
                size == 0 ? std::string("The Model Size is out of range.")
                          : QString::fromLatin1(MXModelBoolean::kNotEnoughMemoryForGrid)
                                .arg(QStringLiteral("%1 MB").arg(double(size) / 1e6, 0, 'f', 0))
                                .toStdString();
            if (toolkit.context().alert) toolkit.context().alert("Not Enough Memory", message);
            platform::logError(size == 0 ? QStringLiteral("Unable to build data volume")
                                         : QStringLiteral("Unable to build data volume: %1 bytes could not be allocated").arg(size));
            fail(failure, MXBooleanFailure::NotEnoughMemory);
        }
    }
    BooleanGrid(const BooleanGrid&) = delete;
    BooleanGrid& operator=(const BooleanGrid&) = delete;
    ~BooleanGrid() { std::free(data); }
    static MXVolumeContext withWorkFlag(const MXVolumeContext& context) {
        MXVolumeContext quiet = context.withoutCancelFlags();
        quiet.cancelWork = context.cancelWork;
        return quiet;
    }
    // Enters a stage (MXModelBoolean::kStages): the context's hook, then the work flag; true (the
    // failure Cancelled) when it is raised.
    bool stopsAt(int stage, MXBooleanFailure* failure) const {
        if (quiet.stageReached) quiet.stageReached(MXModelBoolean::kStages[stage]);
        if (!quiet.workCancelled()) return false;
        fail(failure, MXBooleanFailure::Cancelled);
        platform::log(QStringLiteral("Boolean operation cancelled"));
        return true;
    }

    MXVolumeContext quiet;
    MXVolumeToolkit toolkit;
    double bounds[6];
    double spacing[3];
    float* data = nullptr;
};

// The start of every boolean: the failure cleared, then both meshes needed (MissingMesh without).
bool bothMeshes(vtkPolyData* a, vtkPolyData* b, MXBooleanFailure* failure) {
    fail(failure, MXBooleanFailure::None);
    if (hasMesh(a) && hasMesh(b)) return true;
    fail(failure, MXBooleanFailure::MissingMesh);
    return false;
}

// A deep copy of the mesh with its open border extruded into a skirt, cropped to the grid.
vtkSmartPointer<vtkPolyData> prepare(vtkPolyData* mesh, bool autoOrientation, bool isMaxillary, bool undercutsRunning,
                                     const double bounds[6]) {
    auto copy = vtkSmartPointer<vtkPolyData>::New();
    copy->DeepCopy(mesh);
    vtkSmartPointer<vtkPolyData> skirted =
        MXMeshUtilities::polyDataWithExtrudedBoundariesFromPolyData(copy, autoOrientation, isMaxillary, undercutsRunning);
    return MXMeshUtilities::polyDataCropPolyDataWithExtension(skirted, bounds, MXModelBoolean::kCropMargin);
}

// Caps the grid, extracts the surface (the grid's data is released) and keeps its parts.
vtkSmartPointer<vtkPolyData> finish(BooleanGrid& grid, double cap, MXBooleanFailure* failure) {
    if (grid.stopsAt(2, failure)) return nullptr;
    grid.toolkit.capVolumeData(grid.data, cap, grid.bounds, grid.spacing);
    float* taken = std::exchange(grid.data, nullptr);  // the mesher frees it
    vtkSmartPointer<vtkPolyData> surface =
        grid.toolkit.polydataFromVolumeData(taken, grid.bounds, grid.spacing, float(VoxelCode::IsoValue), true);
    if (grid.stopsAt(3, failure)) return nullptr;
    if (!surface) {
        // Its working copies could not be allocated: told, as the grid's.
        if (grid.toolkit.context().alert) grid.toolkit.context().alert("Not Enough Memory", MXModelBoolean::kNotEnoughMemoryForSurface);
        platform::logError(QStringLiteral("Unable to build the boolean's surface: not enough memory"));
        fail(failure, MXBooleanFailure::NotEnoughMemory);
        return nullptr;
    }
    // The normals split the surface along its sharpest edges (the rims of thin parts): the points
    // are joined again, so that the result is closed and each of its parts is one piece.
    auto clean = vtkSmartPointer<vtkStaticCleanPolyData>::New();
    clean->SetInputData(surface);
    clean->SetTolerance(0.0);
    // Triangles that lose a corner to the joining become lines: they go.
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputConnection(clean->GetOutputPort());
    triangles->PassLinesOff();
    triangles->PassVertsOff();
    triangles->Update();
    if (grid.stopsAt(4, failure)) return nullptr;
    return MXModelBoolean::polydataKeptRegionsFromPolydata(triangles->GetOutput());
}

}  // namespace

std::function<void*(size_t bytes)>& MXModelBoolean::gridAllocation() {
    static std::function<void*(size_t)> allocate = [](size_t bytes) { return std::malloc(bytes); };
    return allocate;
}

MXVolumeContext& MXModelBoolean::defaultContext() {
    static MXVolumeContext context;
    return context;
}

vtkSmartPointer<vtkPolyData> MXModelBoolean::booleanBetweenPolyData(vtkPolyData* a, vtkPolyData* b, bool booleanUnion,
                                                                    bool booleanDifference, bool booleanIntersection,
                                                                    bool reverseDifference, MXVolumeContext& context,
                                                                    MXBooleanFailure* failure) {
    if (!bothMeshes(a, b, failure)) return nullptr;
    if (int(booleanUnion) + int(booleanDifference) + int(booleanIntersection) != 1) {
        platform::logError(QStringLiteral("_booleanBetweenPolyData : wrong boolean parameters"));
        assert(!"Maxillon : _booleanBetweenPolyData : wrong boolean parameters");
        return nullptr;
    }
    BooleanGrid grid(context, a, b, failure);
    if (!grid.data || grid.stopsAt(0, failure)) return nullptr;
    vtkSmartPointer<vtkPolyData> preparedA = prepare(a, true, false, false, grid.bounds);
    vtkSmartPointer<vtkPolyData> preparedB = prepare(b, true, false, false, grid.bounds);
    if (grid.stopsAt(1, failure)) return nullptr;
    grid.toolkit.addToBlankVolumeData(grid.data, preparedA, grid.bounds, grid.spacing);
    grid.toolkit._mx_polyDataToImageDataWithData(grid.data, preparedB, grid.bounds, grid.spacing, VoxelCode::Inside, booleanUnion,
                                                 booleanDifference, booleanIntersection, reverseDifference);
    return finish(grid, kBooleanCap, failure);
}

vtkSmartPointer<vtkPolyData> MXModelBoolean::differenceWaxUpModelStudyModel(vtkPolyData* studyModel, vtkPolyData* waxUp,
                                                                            bool isMaxillary, bool undercutsRunning,
                                                                            MXVolumeContext& context,
                                                                            MXBooleanFailure* failure) {
    if (!bothMeshes(studyModel, waxUp, failure)) return nullptr;
    BooleanGrid grid(context, studyModel, waxUp, failure);
    if (!grid.data || grid.stopsAt(0, failure)) return nullptr;
    vtkSmartPointer<vtkPolyData> preparedStudy = prepare(studyModel, true, isMaxillary, undercutsRunning, grid.bounds);
    vtkSmartPointer<vtkPolyData> preparedWaxUp = prepare(waxUp, false, isMaxillary, undercutsRunning, grid.bounds);
    if (grid.stopsAt(1, failure)) return nullptr;
    grid.toolkit.addToBlankVolumeData(grid.data, preparedWaxUp, grid.bounds, grid.spacing);
    grid.toolkit.substractToVolumeData(grid.data, preparedStudy, grid.bounds, grid.spacing);
    return finish(grid, kDifferenceCap, failure);
}

vtkSmartPointer<vtkPolyData> MXModelBoolean::polydataKeptRegionsFromPolydata(vtkPolyData* polyData) {
    auto copy = vtkSmartPointer<vtkPolyData>::New();
    if (polyData) copy->DeepCopy(polyData);
    if (copy->GetNumberOfCells() == 0) return copy;
    auto connectivity = vtkSmartPointer<vtkPolyDataConnectivityFilter>::New();
    connectivity->SetInputData(copy);
    connectivity->SetExtractionModeToAllRegions();
    connectivity->ColorRegionsOn();
    connectivity->Update();
    vtkIdTypeArray* sizes = connectivity->GetRegionSizes();
    vtkIdType largest = 0;
    for (vtkIdType region = 0; sizes && region < sizes->GetNumberOfTuples(); ++region)
        largest = std::max(largest, sizes->GetValue(region));
    if (largest == 0) return copy;
    connectivity->SetExtractionModeToSpecifiedRegions();
    connectivity->InitializeSpecifiedRegionList();
    int kept = 0;
    for (vtkIdType region = 0; region < sizes->GetNumberOfTuples(); ++region) {
        if (double(sizes->GetValue(region)) >= kKeptRegionFraction * double(largest)) {
            connectivity->AddSpecifiedRegion(int(region));
            ++kept;
        }
    }
    platform::log(QStringLiteral("Boolean result : %1 of %2 parts kept").arg(kept).arg(sizes->GetNumberOfTuples()));
    connectivity->Update();
    auto out = vtkSmartPointer<vtkPolyData>::New();
    out->ShallowCopy(connectivity->GetOutput());
    return out;
}

}  // namespace mx
