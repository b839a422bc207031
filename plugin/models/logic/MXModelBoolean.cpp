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

// Sizes and allocates the grid over both meshes (the union of their boxes, grown by the sizing's
// margin) at the finest spacing the budget allows, refused above kMinResolution. Null after the
// "Not Enough Memory" alert.
float* allocateGrid(MXVolumeToolkit& toolkit, vtkPolyData* a, vtkPolyData* b, double bounds[6], double spacing[3]) {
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
    float* grid = size > 0 ? static_cast<float*>(std::malloc(size)) : nullptr;
    if (!grid) {
        if (toolkit.context().alert) toolkit.context().alert("Not Enough Memory", "The Model Size is out of range.");
        platform::logError(QStringLiteral("Unable to build data volume"));
    }
    return grid;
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

// Caps the grid, extracts the surface (the grid is released) and keeps its parts.
vtkSmartPointer<vtkPolyData> finish(MXVolumeToolkit& toolkit, float* grid, const double bounds[6], const double spacing[3],
                                    double cap, MXBooleanFailure* failure) {
    toolkit.capVolumeData(grid, cap, bounds, spacing);
    vtkSmartPointer<vtkPolyData> surface =
        toolkit.polydataFromVolumeData(grid, bounds, spacing, float(VoxelCode::IsoValue), true);
    if (!surface) {
        // Its working copies could not be allocated.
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
    return MXModelBoolean::polydataKeptRegionsFromPolydata(triangles->GetOutput());
}

}  // namespace

MXVolumeContext& MXModelBoolean::defaultContext() {
    static MXVolumeContext context;
    return context;
}

vtkSmartPointer<vtkPolyData> MXModelBoolean::booleanBetweenPolyData(vtkPolyData* a, vtkPolyData* b, bool booleanUnion,
                                                                    bool booleanDifference, bool booleanIntersection,
                                                                    bool reverseDifference, MXVolumeContext& context,
                                                                    MXBooleanFailure* failure) {
    fail(failure, MXBooleanFailure::None);
    if (!hasMesh(a) || !hasMesh(b)) {
        fail(failure, MXBooleanFailure::MissingMesh);
        return nullptr;
    }
    if (int(booleanUnion) + int(booleanDifference) + int(booleanIntersection) != 1) {
        platform::logError(QStringLiteral("_booleanBetweenPolyData : wrong boolean parameters"));
        assert(!"Maxillon : _booleanBetweenPolyData : wrong boolean parameters");
        return nullptr;
    }
    // A boolean is never cancelled by the guide's or the undercuts' flags.
    MXVolumeContext quiet = context.withoutCancelFlags();
    MXVolumeToolkit toolkit(quiet);
    double bounds[6], spacing[3];
    float* grid = allocateGrid(toolkit, a, b, bounds, spacing);
    if (!grid) {
        fail(failure, MXBooleanFailure::NotEnoughMemory);
        return nullptr;
    }
    vtkSmartPointer<vtkPolyData> preparedA = prepare(a, true, false, false, bounds);
    vtkSmartPointer<vtkPolyData> preparedB = prepare(b, true, false, false, bounds);
    toolkit.addToBlankVolumeData(grid, preparedA, bounds, spacing);
    toolkit._mx_polyDataToImageDataWithData(grid, preparedB, bounds, spacing, VoxelCode::Inside, booleanUnion,
                                            booleanDifference, booleanIntersection, reverseDifference);
    return finish(toolkit, grid, bounds, spacing, kBooleanCap, failure);
}

vtkSmartPointer<vtkPolyData> MXModelBoolean::differenceWaxUpModelStudyModel(vtkPolyData* studyModel, vtkPolyData* waxUp,
                                                                            bool isMaxillary, bool undercutsRunning,
                                                                            MXVolumeContext& context,
                                                                            MXBooleanFailure* failure) {
    fail(failure, MXBooleanFailure::None);
    if (!hasMesh(studyModel) || !hasMesh(waxUp)) {
        fail(failure, MXBooleanFailure::MissingMesh);
        return nullptr;
    }
    MXVolumeContext quiet = context.withoutCancelFlags();
    MXVolumeToolkit toolkit(quiet);
    double bounds[6], spacing[3];
    float* grid = allocateGrid(toolkit, studyModel, waxUp, bounds, spacing);
    if (!grid) {
        fail(failure, MXBooleanFailure::NotEnoughMemory);
        return nullptr;
    }
    vtkSmartPointer<vtkPolyData> preparedStudy = prepare(studyModel, true, isMaxillary, undercutsRunning, bounds);
    vtkSmartPointer<vtkPolyData> preparedWaxUp = prepare(waxUp, false, isMaxillary, undercutsRunning, bounds);
    toolkit.addToBlankVolumeData(grid, preparedWaxUp, bounds, spacing);
    toolkit.substractToVolumeData(grid, preparedStudy, bounds, spacing);
    return finish(toolkit, grid, bounds, spacing, kDifferenceCap, failure);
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
