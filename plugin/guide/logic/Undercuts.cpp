/*
 * Fills the undercuts of a surface for a given insertion direction and meshes the result.
 * computeModel picks the surface and the grid spacing, polydataWithoutUndercutsFromPolydata turns
 * the mesh into the insertion frame and back, and undercutPolyDataFromPatientSurface between them
 * decimates, voxelises and meshes it. The member functions keep the settings and the state of one
 * run at a time: request hands out a run number with its own cancel flag, and finish with that
 * number makes room for the next. Changing a setting through its setter raises the flag of the
 * running computation, which is left to stop by itself.
 */
#include "plugin/guide/logic/Undercuts.h"

#include <vtkCellArray.h>
#include <vtkMatrix4x4.h>
#include <vtkPoints.h>
#include <vtkTransformPolyDataFilter.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "plugin/core/MXGeometry.h"
#include "plugin/guide/logic/BoneRegion.h"
#include "plugin/guide/logic/PatientSurface.h"
#include "plugin/models/logic/MXMeshUtilities.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/volume/MXVolumeToolkit.h"

namespace mx::guide {

namespace {

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

// ---- Settings ----------------------------------------------------------------------------------

void Undercuts::reset() {
    // Must come first: the flag pointer is dropped just below. The run holds its own share of the
    // flag, so it still sees the cancel, and its later finish is refused because currentRun_ is 0.
    // lastRun_ is not rewound, so an old run number can't match a new run.
    cancelRunning();
    currentRun_ = 0;
    currentCancel_.reset();
    busy_.store(false, std::memory_order_release);
    booleanOperationOnUndercuts_ = true;
    undercutsPreviewModeHQ_ = false;
    sagittal_ = 0.0;
    coronal_ = 0.0;
}

void Undercuts::setBooleanOperationOnUndercuts(bool on) {
    cancelRunning();
    booleanOperationOnUndercuts_ = on;
}

void Undercuts::setUndercutsPreviewModeHQ(bool hq) {
    // Setting the same value again returns before the cancel, so a running computation survives
    // it.
    if (hq == undercutsPreviewModeHQ_) return;
    cancelRunning();
    undercutsPreviewModeHQ_ = hq;
}

// Shared by both angle setters. An equal angle returns without asking, and a refusal leaves both
// the angle and the running computation as they were. An empty confirmDeletion counts as consent.
// The run is cancelled only once the change is certain.
Undercuts::AngleChange Undercuts::setAngle(double* stored, double degrees,
                                           const std::function<bool()>& confirmDeletion) {
    if (degrees == *stored) return AngleChange::Unchanged;
    if (confirmDeletion && !confirmDeletion()) return AngleChange::Declined;
    cancelRunning();
    *stored = degrees;
    return AngleChange::Changed;
}

Undercuts::AngleChange Undercuts::setSagittalInsertionAngle(double degrees,
                                                            const std::function<bool()>& confirmDeletion) {
    return setAngle(&sagittal_, degrees, confirmDeletion);
}

Undercuts::AngleChange Undercuts::setCoronalInsertionAngle(double degrees,
                                                           const std::function<bool()>& confirmDeletion) {
    return setAngle(&coronal_, degrees, confirmDeletion);
}

// Neither asks for confirmation nor cancels a running computation, unlike the two setters.
void Undercuts::resetInsertionAngles() {
    sagittal_ = 0.0;
    coronal_ = 0.0;
}

// The comparison with zero is exact: a maxillary build at 0 and 0 gives true, the same build with
// a sagittal angle of 0.5 gives false.
bool Undercuts::reverseUndercutVolumeDataScan(bool maxillary, double sagittal, double coronal, bool buildRunning) {
    return maxillary && sagittal == 0.0 && coronal == 0.0 && buildRunning;
}

// ---- Busy and cancel state ---------------------------------------------------------------------

std::optional<Undercuts::Run> Undercuts::request() {
    if (busy_.load(std::memory_order_acquire)) return std::nullopt;
    busy_.store(true, std::memory_order_release);
    currentRun_ = ++lastRun_;
    // A new flag for each run, so a cancel meant for an earlier run can't stop this one. It is
    // shared, so it outlives finish and reset for as long as the run holds it.
    currentCancel_ = std::make_shared<std::atomic<bool>>(false);
    return Run{currentRun_, currentCancel_};
}

void Undercuts::cancelRunning() {
    // Only raises the flag. busy_ stays set until finish or reset, so request keeps refusing while
    // the cancelled run winds down.
    if (busy_.load(std::memory_order_acquire) && currentCancel_) currentCancel_->store(true, std::memory_order_release);
}

bool Undercuts::cancel() {
    if (!busy_.load(std::memory_order_acquire) || !currentCancel_) return false;
    currentCancel_->store(true, std::memory_order_release);
    return true;
}

bool Undercuts::finish(int runId) {
    // Idle is stored as run 0, so 0 is refused explicitly or it would match. A run overtaken by a
    // reset brings an old number and can't clear the busy state of its successor.
    if (runId == 0 || runId != currentRun_) return false;
    currentRun_ = 0;
    currentCancel_.reset();
    busy_.store(false, std::memory_order_release);
    return true;
}

bool Undercuts::cancelRequested() const {
    return currentCancel_ && currentCancel_->load(std::memory_order_acquire);
}

// ---- Insertion grid ----------------------------------------------------------------------------

vtkSmartPointer<vtkPolyData> Undercuts::insertionGridLines() {
    // Draws 24 closed rectangles side by side in the plane x = 0, each 4 wide in y and 150 long in
    // z. The first spans y from -48 to -44, the last from 44 to 48, so the grid is centred on the
    // origin.
    auto points = vtkSmartPointer<vtkPoints>::New();
    auto lines = vtkSmartPointer<vtkCellArray>::New();
    for (int i = 0; i < 24; ++i) {
        const double y0 = 4.0 * i - 48.0, y1 = y0 + 4.0;
        points->InsertNextPoint(0.0, y0, -75.0);
        points->InsertNextPoint(0.0, y0, 75.0);
        points->InsertNextPoint(0.0, y1, 75.0);
        points->InsertNextPoint(0.0, y1, -75.0);
        // Each rectangle has four points of its own, hence the offset 4 * i; the first id is
        // repeated to close the outline.
        const vtkIdType ids[5] = {4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 3, 4 * i};
        lines->InsertNextCell(5, ids);
    }
    auto grid = vtkSmartPointer<vtkPolyData>::New();
    grid->SetPoints(points);
    grid->SetLines(lines);
    return grid;
}

vtkSmartPointer<vtkTransform> Undercuts::insertionGridTransform(const double centre[3], double sagittal,
                                                                double coronal) {
    auto transform = vtkSmartPointer<vtkTransform>::New();
    // With PostMultiply the steps apply in the order written: the grid turns about its own centre
    // while still at the origin, then moves to `centre`.
    transform->PostMultiply();
    transform->RotateX(-sagittal);
    transform->RotateY(-coronal);
    transform->Translate(centre[0], centre[1], centre[2]);
    return transform;
}

// ---- Undercut-free model -----------------------------------------------------------------------

namespace {

// The surface a guide of `guideType` rests on; a type without a row takes the model's values. The
// grid of a guide resting on the bone is coarser: the bone's surface is larger than a model's.
MXDrillGuideSupport surfaceOf(long guideType) { return drillGuideSupport(guideType, MXDrillGuideSupport::Model); }

}  // namespace

// A spacing of 0.0 is not a size: it asks undercutPolyDataFromPatientSurface to use the spacing
// the toolkit works out for the mesh.
double Undercuts::previewSpacing(long guideType, bool lowQuality) {
    switch (surfaceOf(guideType)) {
    case MXDrillGuideSupport::Bone:
        return lowQuality ? 0.16 : 0.12;
    case MXDrillGuideSupport::Model:
        return lowQuality ? 0.15 : 0.0;
    }
    return 0.0;
}

// Chooses between the two filling methods and looks at the z spacing only. Of the preview spacings
// only the model's 0.15 is coarse; the bone's 0.16 stays below 0.2, and 0.0 counts as fine.
bool Undercuts::isCoarse(const double spacing[3], long guideType) {
    switch (surfaceOf(guideType)) {
    case MXDrillGuideSupport::Bone:
        return spacing[2] >= 0.2;
    case MXDrillGuideSupport::Model:
        return spacing[2] >= 0.1;
    }
    return false;
}

// The largest number of points kept before voxelising. A model preview at 0.15 gets 70000 and at
// 0.0 gets 200000; a bone preview gets 100000 at either quality.
int Undercuts::decimationBudget(const double spacing[3], long guideType) {
    if (isCoarse(spacing, guideType)) return 70000;
    switch (surfaceOf(guideType)) {
    case MXDrillGuideSupport::Bone:
        return 100000;
    case MXDrillGuideSupport::Model:
        return 200000;
    }
    return 200000;
}

// The bone limit here is lower than in isCoarse, so a bone preview at 0.16 is titled LQ although
// it takes the fine method.
const char* Undercuts::progressTitle(const double spacing[3], long guideType) {
    double lowQualityFrom = 0.1;
    switch (surfaceOf(guideType)) {
    case MXDrillGuideSupport::Bone:
        lowQualityFrom = 0.15;
        break;
    case MXDrillGuideSupport::Model:
        lowQualityFrom = 0.1;
        break;
    }
    return spacing[2] >= lowQualityFrom ? "Computing LQ Undercuts" : "Computing HQ Undercuts";
}

// A maxillary mesh gets an extra half turn about x. That turn reverses the y axis, so the coronal
// sign is reversed too, to keep the same lean. Angles of 10 and 5 give 190 and -5 for the maxilla,
// 10 and 5 otherwise.
void Undercuts::insertionFrameAngles(bool maxillary, double sagittal, double coronal, double* aboutX,
                                     double* aboutY) {
    *aboutX = maxillary ? sagittal + 180.0 : sagittal;
    *aboutY = maxillary ? -coronal : coronal;
}

// Expects the mesh already turned into the insertion frame. `spacing` is read and written: on
// success it returns the spacing really used, on any other exit it is unchanged.
vtkSmartPointer<vtkPolyData> Undercuts::undercutPolyDataFromPatientSurface(vtkPolyData* mesh, double spacing[3],
                                                                           long guideType, bool reverseScan,
                                                                           MXVolumeContext& callerContext,
                                                                           const Hooks& hooks, Outcome* outcome) {
    platform::log("Start _undercutPolyDataFromPatientSurface");
    auto setOutcome = [outcome](Outcome o) {
        if (outcome) *outcome = o;
    };
    // A copy, so the scan direction and guide type set here don't reach the caller's context.
    MXVolumeContext context = callerContext;
    context.reverseUndercutVolumeDataScan = reverseScan;
    context.drillGuideType = int(guideType);
    auto cancelled = [&context] { return context.undercutsCancelled() || context.drillGuideCancelled(); };
    auto reach = [&hooks](Stage stage) {
        if (hooks.stageReached) hooks.stageReached(stage);
    };
    if (!mesh || !mesh->GetPoints() || mesh->GetNumberOfPoints() == 0) {
        setOutcome(Outcome::NoSurface);
        return nullptr;
    }
    // Decided from the requested spacing, before a 0.0 is replaced below, so an automatic spacing
    // takes the fine method whatever value it ends with.
    const bool coarse = isCoarse(spacing, guideType);

    auto copy = vtkSmartPointer<vtkPolyData>::New();
    copy->DeepCopy(mesh);
    vtkSmartPointer<vtkPolyData> decimated = MXVolumeToolkit::polyDataDecimatePolyDataToMaxNumberOfPoints(
        copy, decimationBudget(spacing, guideType), true, cancelled);
    // Without a cancel, a null result means going on with the undecimated copy.
    if (!decimated && !cancelled()) decimated = copy;
    // The stage is reported before the cancel check, so a hook that cancels at this stage is
    // obeyed at once.
    reach(Stage::Decimated);
    if (cancelled()) {
        setOutcome(Outcome::Cancelled);
        return nullptr;
    }

    MXVolumeToolkit toolkit(context);
    double bounds[6], maxSpacing[3];
    const uint64_t size = toolkit.dataSizeAndBounds(bounds, maxSpacing, decimated, spacing, 0.0);
    if (size == 0) {
        if (context.alert) context.alert("Not Enough Memory", "The Model Size is out of range.");
        platform::logError("Unable to build data volume");
        setOutcome(Outcome::TooBig);
        return nullptr;
    }
    double used[3] = {spacing[0], spacing[1], spacing[2]};
    // A zero z spacing replaces all three values, not just z.
    if (used[2] == 0.0) std::memcpy(used, maxSpacing, sizeof used);
    // `size` is in bytes, so 4000 bytes make 1000 floats. The grid starts zeroed.
    float* grid = static_cast<float*>(std::calloc(size / sizeof(float), sizeof(float)));
    if (!grid) {
        if (context.alert) context.alert("Not Enough Memory", "The Model Size is out of range.");
        platform::logError("Unable to build data volume");
        setOutcome(Outcome::TooBig);
        return nullptr;
    }

    if (coarse) {
        toolkit.addPatientSurfaceWithoutUndercutsToBlankVolumeData3(grid, decimated, bounds, used);
    } else {
        vtkSmartPointer<vtkPolyData> extended =
            hooks.extendBoundaries ? hooks.extendBoundaries(decimated, reverseScan)
                                  : PatientSurface::polydataWithExtendedBoundariesFromPolydata(decimated, reverseScan);
        if (!cancelled() && extended) {
            toolkit._mx_polyDataToImageDataWithData(grid, extended, bounds, used, VoxelCode::Inside);
            if (!cancelled()) toolkit.computeUndercutsInVolumeData(grid, bounds, used, VoxelCode::Inside);
        }
    }
    reach(Stage::Filled);
    // The last exit that has to free the grid itself: after this the mesher owns it.
    if (cancelled()) {
        std::free(grid);
        setOutcome(Outcome::Cancelled);
        return nullptr;
    }

    // The mesher takes the grid and frees it on every path.
    vtkSmartPointer<vtkPolyData> result = coarse ? toolkit.polydataFromVolumeData3(grid, bounds, used, 1000.0f, true)
                                                 : toolkit.polydataFromVolumeData2(grid, bounds, used, 850.0f, true);
    reach(Stage::Meshed);
    // Checked before the null result, so a cancelled mesher is reported as Cancelled and not as
    // Failed.
    if (cancelled()) {
        setOutcome(Outcome::Cancelled);
        return nullptr;
    }
    if (!result) {
        setOutcome(Outcome::Failed);
        return nullptr;
    }
    std::memcpy(spacing, used, sizeof used);
    setOutcome(Outcome::Made);
    return result;
}

vtkSmartPointer<vtkPolyData> Undercuts::polydataWithoutUndercutsFromPolydata(vtkPolyData* mesh, const double spacing[3],
                                                                             const UndercutRequest& request,
                                                                             MXVolumeContext& context,
                                                                             const Hooks& hooks, Outcome* outcome) {
    const auto start = std::chrono::steady_clock::now();
    platform::log("-------------------");
    platform::logError("Start _polydataWithoutUndercutsFromPolydata with spacing:" + std::to_string(spacing[2]) + " ");
    if (!mesh || !mesh->GetPoints() || mesh->GetNumberOfPoints() == 0) {
        platform::logError("modelPolyData is nil");
        if (outcome) *outcome = Outcome::NoSurface;
        return nullptr;
    }
    double c[3];
    MXGeometry::centerOfMass(c, mesh);
    double ax, ay;
    insertionFrameAngles(request.maxillary, request.sagittalAngle, request.coronalAngle, &ax, &ay);

    // Moves the centre of mass to the origin first, so that the turns about x and then y leave it
    // in place.
    auto toFrame = vtkSmartPointer<vtkTransform>::New();
    toFrame->PostMultiply();
    toFrame->Translate(-c[0], -c[1], -c[2]);
    toFrame->RotateX(ax);
    toFrame->RotateY(ay);
    vtkSmartPointer<vtkPolyData> inFrame = MXMeshUtilities::transformed(mesh, toFrame);

    if (hooks.showProgress) hooks.showProgress(progressTitle(spacing, request.guideType));
    // A local copy, since the call overwrites the spacing it is given.
    double working[3] = {spacing[0], spacing[1], spacing[2]};
    vtkSmartPointer<vtkPolyData> u = undercutPolyDataFromPatientSurface(inFrame, working, request.guideType,
                                                                        false, context, hooks, outcome);
    if (hooks.closeProgress) hooks.closeProgress();
    if (hooks.stageReached) hooks.stageReached(Stage::Returned);
    // A cancel that arrives after meshing still discards the finished surface and replaces the
    // outcome already set.
    if (context.undercutsCancelled() || context.drillGuideCancelled()) {
        if (outcome) *outcome = Outcome::Cancelled;
        return nullptr;
    }
    if (!u) return nullptr;

    // The exact inverse of toFrame: the opposite steps in reverse order. For 190 and -5 it turns 5
    // about y, then -190 about x, then moves the centre back.
    auto back = vtkSmartPointer<vtkTransform>::New();
    back->PostMultiply();
    back->RotateY(-ay);
    back->RotateX(-ax);
    back->Translate(c[0], c[1], c[2]);
    vtkSmartPointer<vtkPolyData> result = MXMeshUtilities::transformed(u, back);
    platform::logError("End Undercuts Surface. Exec time : " + std::to_string(seconds(start)) + " sec");
    return result;
}

vtkSmartPointer<vtkPolyData> Undercuts::computeModel(const UndercutRequest& request, MXVolumeContext& context,
                                                     const Hooks& hooks, Outcome* outcome) {
    if (outcome) *outcome = Outcome::Failed;
    // Needed before surfaceOf is used, which would treat an unknown type as a model. The outcome
    // stays Failed.
    if (!drillGuideTypeRow(request.guideType)) {
        platform::logError("renderNoUndercutsActor : undefined mode ");
        return nullptr;
    }
    if (!request.mesh || request.mesh->GetNumberOfPoints() == 0) {
        switch (surfaceOf(request.guideType)) {
        case MXDrillGuideSupport::Bone:
            platform::logError("_isoWithoutUndercutsForPreview connectedIso0 is NULL");
            break;
        case MXDrillGuideSupport::Model:
            platform::logError("modelPolyData is nil");
            break;
        }
        if (outcome) *outcome = Outcome::NoSurface;
        return nullptr;
    }
    vtkSmartPointer<vtkPolyData> surface = request.mesh;
    // Only a high-quality bone preview is cropped. If the crop leaves no points, the next call
    // reports NoSurface.
    if (drillGuideRestsOn(request.guideType, MXDrillGuideSupport::Bone) && !request.lowQuality && request.cropBounds) {
        surface = MXMeshUtilities::polyDataCropPolyDataWithExtension(request.mesh, request.cropBounds->data(), 0.0);
    }
    const double s = previewSpacing(request.guideType, request.lowQuality);
    const double spacing[3] = {s, s, s};
    vtkSmartPointer<vtkPolyData> result =
        polydataWithoutUndercutsFromPolydata(surface, spacing, request, context, hooks, outcome);
    if (!result) platform::logError("renderNoUndercutsActor : polydata is nil");
    return result;
}

vtkSmartPointer<vtkPolyData> Undercuts::connectedIsoSurface(vtkPolyData* iso, const double matrix[16],
                                                            const std::vector<std::array<double, 3>>& nodes) {
    if (!iso || iso->GetNumberOfPoints() == 0) {
        platform::logError("iso[0] is nil!! ");
        return nullptr;
    }
    auto m = vtkSmartPointer<vtkMatrix4x4>::New();
    m->DeepCopy(matrix);
    auto transform = vtkSmartPointer<vtkTransform>::New();
    transform->SetMatrix(m);
    // The surface is moved by its matrix before the region is picked, so that it is compared with
    // the nodes in the same coordinates.
    return BoneRegion::under(MXMeshUtilities::transformed(iso, transform), nodes, true);
}

}  // namespace mx::guide
