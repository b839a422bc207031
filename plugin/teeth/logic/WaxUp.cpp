/*
 * Joins the tooth meshes of a snapshot into one surface, either by writing them into a voxel grid
 * and meshing it or by chaining VTK mesh booleans. The bounds of the inputs size the grid first;
 * then teeth, additions and subtractions follow in a fixed order, because each write combines with
 * what the earlier ones left. The surface is extracted last and given normals. Grid holds the
 * voxel buffer until the extraction takes it, and the work flag is polled on entering each stage,
 * so an early return leaves nothing allocated. Anything thrown on the way becomes a result with
 * the failure Error.
 */
#include "plugin/teeth/logic/WaxUp.h"

#include <vtkAppendPolyData.h>
#include <vtkBooleanOperationPolyDataFilter.h>
#include <vtkPolyDataNormals.h>

#include <cmath>
#include <cstdlib>

#include "platform/Exceptions.h"
#include "platform/QtLog.h"
#include "plugin/guide/logic/PatientSurface.h"
#include "plugin/models/logic/MXMeshUtilities.h"
#include "plugin/plan/MXToothExportOperation.h"
#include "plugin/teeth/logic/TeethShapes.h"
#include "plugin/volume/MXGridMemory.h"
#include "plugin/volume/MXVolumeToolkit.h"

namespace mx::teeth {

namespace {

// Null counts as empty, and so does a mesh that holds only points or lines.
bool hasPolygons(vtkPolyData* mesh) { return mesh && mesh->GetNumberOfPolys() > 0; }

// The four combine modes the build uses of the rasteriser.
enum class Mode { Overwrite, Union, Protect, Difference };

// The grid, freed when the build ends before the mesher takes it over (a cancel).
struct Grid {
    // Held by reference, so the toolkit has to outlive the grid; buildUnion declares it first for
    // that reason.
    MXVolumeToolkit& toolkit;
    // Stays null in the mesh mode, where rasterise then does nothing.
    float* data = nullptr;
    // Filled once by dataSizeAndBounds and handed unchanged to each later toolkit call, so that
    // all meshes land in the same voxels.
    double bounds[6] = {0, 0, 0, 0, 0, 0};
    double spacing[3] = {0, 0, 0};
    explicit Grid(MXVolumeToolkit& kit) : toolkit(kit) {}
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;
    ~Grid() { std::free(data); }

    void rasterise(vtkPolyData* mesh, Mode mode, double inVal) {
        if (!data || !hasPolygons(mesh)) return;
        // The mode travels as two flags, union and difference: Overwrite is 0/0, Union 1/0,
        // Difference 0/1 and Protect 1/1.
        const int booleanUnion = mode == Mode::Union || mode == Mode::Protect;
        const int booleanDifference = mode == Mode::Protect || mode == Mode::Difference;
        toolkit._mx_polyDataToImageDataWithData(data, vtkSmartPointer<vtkPolyData>(mesh), bounds, spacing, inVal,
                                                booleanUnion, booleanDifference, 0, 0);
    }
};

vtkSmartPointer<vtkPolyData> extended(vtkPolyData* mesh, bool maxillary) {
    return guide::PatientSurface::polydataWithExtendedBoundariesFromPolydata(mesh, maxillary);
}

// The copy has its own arrays, so the accumulated mesh shares none with the snapshot or with a
// filter's output.
vtkSmartPointer<vtkPolyData> deepCopy(vtkPolyData* mesh) {
    auto copy = vtkSmartPointer<vtkPolyData>::New();
    copy->DeepCopy(mesh);
    return copy;
}

// The order of the inputs matters for the difference: b is taken away from a.
vtkSmartPointer<vtkPolyData> meshBoolean(vtkPolyData* a, vtkPolyData* b, bool difference) {
    auto filter = vtkSmartPointer<vtkBooleanOperationPolyDataFilter>::New();
    if (difference) filter->SetOperationToDifference();
    else filter->SetOperationToUnion();
    filter->SetInputData(0, a);
    filter->SetInputData(1, b);
    filter->Update();
    // The smart pointer takes its own reference, which keeps the output alive when the filter is
    // released on return.
    vtkSmartPointer<vtkPolyData> out = filter->GetOutput();
    return out;
}

// Takes the result by value and changes only the failure and the mesh, so a spacing and byte size
// already recorded still reach the caller.
WaxUpResult failed(WaxUpResult result, WaxUpFailure failure) {
    result.failure = failure;
    result.mesh = nullptr;
    return result;
}

}  // namespace

WaxUpOptions WaxUpOptions::fromRecord(const MXToothExportOperation* record) {
    WaxUpOptions options;
    if (!record) return options;
    options.subtractModel = record->subtractModel();
    options.subtractStudyModel = record->subtractStudyModel();
    options.subtractWaxUpModel = record->subtractWaxUpModel();
    options.subtractScrewAccessHole = record->subtractScrewAccessHole();
    options.addGum = record->addGum();
    options.addConnectors = record->addConnectors();
    options.useVtkBoolean = record->useVtkBoolean();
    return options;
}

bool WaxUp::toothEnters(const QString& number, bool maxillary) {
    return Shapes::isMaxillary(number) == maxillary && !Shapes::isExtractorShapeNumber(number);
}

// With a multi-unit the length of the space does not depend on the implant's length. For p0 =
// (0,0,0), p1 = (0,0,-12) and muHeight 3, d is (0,0,1), start is (0,0,3) and end is (0,0,-10): 13
// mm in all.
void WaxUp::implantSpaceEnds(const WaxUpImplant& implant, double start[3], double end[3]) {
    if (!implant.hasMultiunit) {
        for (int i = 0; i < 3; ++i) {
            start[i] = implant.p0[i];
            end[i] = implant.p1[i];
        }
        return;
    }
    // d: the unit vector from the apex side towards the collar.
    double d[3];
    for (int i = 0; i < 3; ++i) d[i] = implant.p0[i] - implant.p1[i];
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // When p0 and p1 coincide the division is left out; d stays zero and both ends fall on p0.
    if (length > 0)
        for (double& c : d) c /= length;
    for (int i = 0; i < 3; ++i) {
        start[i] = implant.p0[i] + implant.muHeight * d[i];
        end[i] = implant.p0[i] - kMultiunitSpaceDepth * d[i];
    }
}

vtkSmartPointer<vtkPolyData> WaxUp::meshUnion(vtkPolyData* a, vtkPolyData* b) { return meshBoolean(a, b, false); }

vtkSmartPointer<vtkPolyData> WaxUp::meshDifference(vtkPolyData* a, vtkPolyData* b) { return meshBoolean(a, b, true); }

WaxUpResult WaxUp::build(const WaxUpSnapshot& snapshot, const MXVolumeContext& context) {
    try {
        return buildUnion(snapshot, context);
    } catch (...) {
        // Starts from a fresh result, since the one inside buildUnion is lost in the unwinding;
        // spacing and bytes are therefore 0 for an Error.
        WaxUpResult result;
        result.failure = WaxUpFailure::Error;
        result.error = platform::describeException(std::current_exception());
        return result;
    }
}

WaxUpResult WaxUp::buildUnion(const WaxUpSnapshot& snapshot, const MXVolumeContext& context) {
    WaxUpResult result;
    // Catches only an empty list. When teeth exist but none of them enters the union, the build
    // goes on and the polygon tests near the end decide.
    if (snapshot.teeth.empty()) return failed(result, WaxUpFailure::NoTooth);
    // Enters a stage (kStages): the hook, then the work flag; true when cancelled.
    const auto stage = [&context](int index) {
        // The hook is optional and is called before the poll, so it also hears of a stage that is
        // then cancelled.
        if (context.stageReached) context.stageReached(kStages[index]);
        return context.workCancelled();
    };
    if (stage(0)) return failed(result, WaxUpFailure::Cancelled);
    const WaxUpOptions& options = snapshot.options;
    const bool meshMode = options.useVtkBoolean;
    const bool maxillary = snapshot.maxillary;
    // One condition serves both the bounds and the later write, so a gum that is written has also
    // been counted in the grid's size.
    const bool gum = options.addGum && hasPolygons(snapshot.gum);

    // The bounds mesh: every tooth (both jaws, extractors too), the working model for the wax-up,
    // the gum when it is added.
    auto append = vtkSmartPointer<vtkAppendPolyData>::New();
    for (const WaxUpTooth& tooth : snapshot.teeth)
        if (tooth.mesh) append->AddInputData(tooth.mesh);
    if (snapshot.forWaxUp && hasPolygons(snapshot.workingModel)) append->AddInputData(snapshot.workingModel);
    if (gum) append->AddInputData(snapshot.gum);
    append->Update();

    // Stale flags of the guide or the undercuts never stop it; its own flag does.
    MXVolumeContext quiet = context.withoutCancelFlags();
    quiet.cancelWork = context.cancelWork;
    MXVolumeToolkit toolkit(quiet);
    Grid grid{toolkit};
    double maxSpacing[3];
    vtkSmartPointer<vtkPolyData> boundsMesh = append->GetOutput();
    const uint64_t bytes = toolkit.dataSizeAndBounds(grid.bounds, maxSpacing, boundsMesh, grid.spacing, 0.0);
    // Recorded before the checks below, so that the failures from here on still carry these
    // values.
    result.spacing = grid.spacing[2];
    result.bytes = bytes;
    platform::log(QStringLiteral("Build 3DToothUnion bounds with spacing:%1 datasize:%2")
                      .arg(grid.spacing[2], 0, 'f', 6)
                      .arg(qulonglong(bytes)));
    // Zero bytes means the grid was refused. The mesh mode stops here too, although it would not
    // have allocated the grid.
    if (bytes == 0) {
        platform::log(QStringLiteral("*** Unable to build data volume"));
        return failed(result, WaxUpFailure::GridRefused);
    }

    // The mesh mode never reads the grid: it is not allocated there.
    if (!meshMode) {
        // The toolkit answers in bytes and the allocation counts floats: 4,000,000 bytes make
        // 1,000,000 voxels. They start at 0, the value for outside, so voxels no mesh reaches need
        // no further write.
        grid.data = allocateZeroedGrid(bytes / sizeof(float));
        if (!grid.data) return failed(result, WaxUpFailure::GridAllocation);
    }
    // Begins as an empty mesh rather than null: if no tooth enters in the mesh mode, it ends as
    // EmptyResult.
    auto accumulated = vtkSmartPointer<vtkPolyData>::New();

    // Teeth of the working model's jaw, extractors left out; a wax-up shell is closed first by
    // stretching its open base to the jaw's far side.
    bool first = true;
    if (stage(1)) return failed(result, WaxUpFailure::Cancelled);
    for (const WaxUpTooth& tooth : snapshot.teeth) {
        if (context.workCancelled()) return failed(result, WaxUpFailure::Cancelled);
        if (!tooth.mesh || !toothEnters(tooth.number, maxillary)) continue;
        vtkSmartPointer<vtkPolyData> mesh = tooth.mesh;
        // A number such as "21" has two characters and is stretched; one with three characters is
        // used as it is. Only the local pointer changes, not the snapshot's.
        if (isShellNumber(tooth.number)) mesh = extended(mesh, maxillary);
        if (meshMode) {
            // The first tooth is copied because there is nothing yet to unite it with. Teeth A, B
            // and C give A, then A+B, then (A+B)+C, so each step works on the whole mesh so far.
            accumulated = first ? deepCopy(mesh) : deepCopy(meshUnion(accumulated, mesh));
        } else {
            grid.rasterise(mesh, first ? Mode::Overwrite : Mode::Union, VoxelCode::Inside);
        }
        // Reached only by a tooth that entered, so skipped ones at the head of the list do not use
        // up the first place.
        first = false;
    }

    if (!meshMode) {
        if (stage(2)) return failed(result, WaxUpFailure::Cancelled);
        if (gum) grid.rasterise(snapshot.gum, Mode::Union, VoxelCode::Inside);
        if (options.addConnectors)
            for (const WaxUpConnector& connector : snapshot.connectors) {
                if (!connector.connector) continue;
                grid.rasterise(connector.connector, Mode::Union, VoxelCode::Inside);
                // The body is cut directly after its own connector is united, and so also out of
                // the teeth and gum written earlier.
                if (connector.implantBody) grid.rasterise(connector.implantBody, Mode::Difference, VoxelCode::Inside);
            }
        if (snapshot.forWaxUp && hasPolygons(snapshot.workingModel))
            grid.rasterise(extended(snapshot.workingModel, maxillary), Mode::Union, VoxelCode::Inside);
    }

    // The model subtraction belongs to the crown: the wax-up has just united the working model and
    // would cut it away again.
    if (!snapshot.forWaxUp && options.subtractModel) {
        if (stage(3)) return failed(result, WaxUpFailure::Cancelled);
        // The marking has to precede the model's Difference below, which is what the protected
        // voxels must survive. Teeth of both jaws are marked here, without the toothEnters test,
        // and rasterise skips a missing mesh.
        if (!meshMode)
            for (const WaxUpTooth& tooth : snapshot.teeth)
                if (tooth.toExtract) grid.rasterise(tooth.mesh, Mode::Protect, VoxelCode::WaxUpMask);
        vtkSmartPointer<vtkPolyData> model;
        // The working model goes first when both options are set; the wax-up model is used if the
        // first is not asked for or has no polygons. With neither, model stays null and the build
        // continues without a subtraction.
        if (options.subtractStudyModel && hasPolygons(snapshot.workingModel))
            model = extended(snapshot.workingModel, maxillary);
        else if (options.subtractWaxUpModel && hasPolygons(snapshot.waxUpModel))
            model = extended(snapshot.waxUpModel, maxillary);
        if (model) {
            if (meshMode) {
                if (hasPolygons(accumulated)) accumulated = deepCopy(meshDifference(accumulated, model));
            } else {
                grid.rasterise(model, Mode::Difference, VoxelCode::Inside);
            }
        }
    }

    vtkSmartPointer<vtkPolyData> surface;
    if (meshMode) {
        surface = accumulated;
    } else {
        if (stage(4)) return failed(result, WaxUpFailure::Cancelled);
        // Placed after the model subtraction, which still needs the protection codes, and before
        // the implant cuts, which work on the normalised values.
        toolkit.normaliseVolumeData(grid.data, grid.bounds, grid.spacing);
        for (const WaxUpImplant& implant : snapshot.implants) {
            double start[3], end[3];
            implantSpaceEnds(implant, start, end);
            vtkSmartPointer<vtkPolyData> tube =
                MXMeshUtilities::tubeLight(kImplantSpaceRadius, kImplantSpaceSides, start, end);
            // Implant spaces are cut for wax-up and crown alike, with no option to leave them out;
            // the screw access holes below need theirs.
            grid.rasterise(tube, Mode::Difference, VoxelCode::Inside);
        }
        if (options.subtractScrewAccessHole)
            for (const vtkSmartPointer<vtkPolyData>& hole : snapshot.screwAccessHoles)
                grid.rasterise(hole, Mode::Difference, VoxelCode::Inside);
        // The extraction takes the grid over and frees it; a large grid may be meshed from every
        // second voxel (the wax-up's surface carries no clearance at its creases).
        if (stage(5)) return failed(result, WaxUpFailure::Cancelled);
        toolkit.setMeshFromEverySecondVoxel(true);
        surface = toolkit.polydataFromVolumeData2(grid.data, grid.bounds, grid.spacing,
                                                  float(VoxelCode::IsoValue), true);
        // Cleared at once, before any return, or Grid's destructor would free the buffer a second
        // time.
        grid.data = nullptr;
        // Polled before the null test, so that an extraction given up on request is reported as
        // Cancelled and not as an allocation failure.
        if (context.workCancelled()) return failed(result, WaxUpFailure::Cancelled);
        if (!surface) return failed(result, WaxUpFailure::GridAllocation);
    }
    if (stage(6)) return failed(result, WaxUpFailure::Cancelled);
    if (!hasPolygons(surface)) return failed(result, WaxUpFailure::EmptyResult);

    // Normals without splitting at sharp edges: a split duplicates the points along every crease of
    // the teeth, and the model would no longer be one closed piece for the operations that follow.
    auto normals = vtkSmartPointer<vtkPolyDataNormals>::New();
    normals->SetInputData(surface);
    normals->SplittingOff();
    normals->Update();
    if (context.workCancelled()) return failed(result, WaxUpFailure::Cancelled);
    result.mesh = normals->GetOutput();
    // The mesh is already set here, and failed puts it back to null, which keeps the rule that
    // only a result without failure carries one.
    if (!hasPolygons(result.mesh)) return failed(result, WaxUpFailure::EmptyResult);
    return result;
}

}  // namespace mx::teeth
