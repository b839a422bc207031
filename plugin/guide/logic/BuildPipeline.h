#pragma once
// The worker body of the guide build: the arch (kept over the scanned surface, within the
// thickness of it) united with one sleeve shape per implant on a coarse grid, then rebuilt on a fine grid in which the patient's surface is forbidden space
// (optionally with its undercuts filled and the antagonist's imprint), cut by a drill clearance
// above each sleeve, box-blurred and meshed, drilled along each sleeve axis and at the markers as
// it is meshed (the holes and pockets exact: Pockets).
// A guide is handed back only once measured against the scan: no scan vertex may lie inside it
// deeper than a tenth of the grid spacing (fitsScan).
//
// Everything the build reads comes in a snapshot taken on the main thread; the pipeline touches no
// record, actor or window. Progress goes to a callback (called on the worker: the caller forwards
// it to the main queue). The build goes through named stages (BuildStage): entering one, it tells
// the context's stageReached and asks the context's guide cancel flag; inside a stage the flag is
// polled once per sleeve, once per plane in the toolkit's grid loops, every few thousand vertices
// or facets in the mesh stages, and at each progress report of the VTK filters that can stop
// (MXFilterAbort), so that a cancel ends the build within a stage's next poll. A cancelled build
// gives no mesh (BuildFailure::Cancelled). Every grid goes through the pipeline's memory hooks and
// is released exactly once on every path.
//
// The fine grid is sized against the voxel budget (the toolkit's: at most 1,400 million voxels, which
// the grid stages work through in about three minutes on an eight-core machine; the holes' step and
// the clean-up are bounded by the mesh, whatever the guide); sizeRefusal says, before any long
// work, why a guide is too large for it and which node carries it there. Widget-free.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "plugin/guide/logic/ArchEnds.h"
#include "plugin/guide/logic/Pockets.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/volume/MXVolumeContext.h"

namespace mx::guide {

// A sleeve as the build sees it: a copy of the record's sleeve (collar point and tangent set).
struct BuildSleeve {
    MXDrillSleevePtr sleeve;
    // Left out of the guide: it widens the bounds but gets no shape, clearance or hole.
    bool discarded = false;
};

// What the build needs, taken on the main thread before the worker starts.
struct BuildSnapshot {
    long type = 1;  // 1 tooth-supported, 2 bone-supported
    // No guide node and a working model: the arch is the model itself and there is no patient
    // surface; the grid is the model written as a solid.
    bool fromModel = false;
    // The arch: the working model's mesh in world coordinates when fromModel, else null and made on
    // the worker by makeArch (the guide arch from the nodes, without the preview's clearances).
    vtkSmartPointer<vtkPolyData> arch;
    std::function<vtkSmartPointer<vtkPolyData>(MXVolumeContext&)> makeArch;
    // The surface the arch follows (the guide model as the surface volume is made of it, or the
    // bone), made on the worker. When given, the union keeps the arch within the thickness of it
    // (ArchReach): the arch from makeArch then reaches a little further (ArchInput::extraReach).
    // Null: the arch is taken as it comes.
    std::function<vtkSmartPointer<vtkPolyData>()> archSurface;
    // Where the guide was planned to end (ArchEnds::of): the arch from makeArch reaches
    // ArchEnds::kBuildReach further (its clip boxes do), and the build squares its ends there.
    // Empty: the ends are taken as the arch has them.
    std::vector<ArchEnd> archEnds;
    // The closed sleeve shape of unit diameter and height centred on the origin along z; null: the
    // sleeves add nothing to the union.
    vtkSmartPointer<vtkPolyData> sleeveShape;
    std::vector<BuildSleeve> sleeves;
    float thickness = 2.0f;  // the guide's thickness

    // The resolution shown and checked on the main thread (mm, all three axes). The build uses
    // exactly this spacing or fails (ResolutionChanged): see plannedSpacing.
    double resolution = 0.2;
    bool autoResolution = false;
    double defaultResolution = 0.1;  // finest spacing of the automatic resolution

    // The patient surface for the build, on the worker, given the union mesh's bounds (the working
    // model or the bone surface, clipped; the undercut-free model when an insertion angle is set).
    // Not called when fromModel. Null result: the build fails (NoPatientSurface).
    std::function<vtkSmartPointer<vtkPolyData>(const double unionBounds[6], MXVolumeContext&)> patientSurface;
    // The surface the guide rests on as the dentist has it (the working model, the wax-up or the
    // bone surface, world coordinates, unclipped): the built guide is measured against it before it
    // is handed back (fitsScan). Null: measured against the patient surface the build used. A
    // guide on a model lies over it only: the union keeps the arch a margin inside its open edge
    // seen along z (ArchReach::keepOverSurface; over the arch surface when this is null).
    vtkSmartPointer<vtkPolyData> scan;
    // Closes a surface's open rim along z to the far side of its bounds (reverse: the other way), or
    // on to `level` when given and further (the build closes the patient surface to the far side
    // of its grid): a wall from the rim where it is (PatientSurface::polydataWithBoundaryWall-
    // FromPolydata). Null: the surface is taken as it is.
    std::function<vtkSmartPointer<vtkPolyData>(vtkPolyData*, bool reverse, std::optional<double> level)>
        extendBoundaries;

    bool undercutRemoval = true;
    float sagittalAngle = 0.0f, coronalAngle = 0.0f;
    bool reverseUndercutScan = false;  // a maxilla: undercuts are filled from the bottom up

    bool subtractAntagonist = false;
    float smoothAntagonist = 0.0f;
    vtkSmartPointer<vtkPolyData> antagonist;  // world coordinates; null: none

    // Teeth to extract (in the shape they take for the extraction), world coordinates: the
    // forbidden space is cleared inside them.
    std::vector<vtkSmartPointer<vtkPolyData>> teethToExtract;
    // The radiographic markers' meshes, world coordinates: cut out of the guide.
    std::vector<vtkSmartPointer<vtkPolyData>> markers;

    // Some sleeve not discarded: the guide is drilled; otherwise a splint is built.
    bool containsImplant() const;
};

enum class BuildFailure {
    None,
    Cancelled,
    Error,  // the work stopped on an error it threw (not enough memory, ...): the reason says which
    NoArch,
    NoUnion,
    NoPatientSurface,
    TooBig,             // the fine grid exceeds the memory budget
    ResolutionChanged,  // the bounds need a coarser spacing than the one checked
    NoGuide,            // meshing gave nothing
    EmptyGuide,         // no region of more than 500 cells
    SeveralParts,       // the guide is not one piece
    NotShown,           // built, but it could not be put on screen
    NothingToBuild,     // no snapshot: neither two nodes nor a working model
    NoResolution,       // the snapshot's resolution is no grid spacing (not a number, 0 or less)
    InsideScan,         // vertices of the scan lie inside the built guide
};

// The named stages of a build, in their order; the context's stageReached is called with each
// as the build enters it, then the cancel flag is asked. Stages that have nothing to do for a
// snapshot (no implant, no patient surface, no tooth to extract, no antagonist) are passed over.
namespace BuildStage {
inline constexpr const char* kArch = "Arch";                          // makeArch
inline constexpr const char* kUnion = "Union";                        // unionArchAndSleeves
inline constexpr const char* kPatientSurface = "Patient surface";     // snapshot.patientSurface
inline constexpr const char* kFineGrid = "Fine grid";                 // sized and allocated
inline constexpr const char* kForbiddenSpace = "Forbidden space";     // the surface walled, decimated, written
inline constexpr const char* kTeethToExtract = "Teeth to extract";
inline constexpr const char* kClearanceBand = "Clearance band";       // ClearanceBand::measure
inline constexpr const char* kUndercutFill = "Undercut fill";
inline constexpr const char* kAntagonist = "Antagonist";
inline constexpr const char* kArchDifference = "Arch difference";     // the arch written, its sides placed
inline constexpr const char* kDrillClearances = "Drill clearances";
inline constexpr const char* kBlur = "Blur";
inline constexpr const char* kMeshing = "Meshing";                    // smoothed, capped, holes cut, meshed
inline constexpr const char* kClearanceKept = "Clearance kept";       // ClearanceBand::keepClear
inline constexpr const char* kHolesAndPockets = "Holes and pockets";  // Pockets::trueWalls
inline constexpr const char* kLargeParts = "Large parts";             // keepLargeRegions
inline constexpr const char* kFitOnScan = "Fit on the scan";          // fitsScan
// After run, in the view's job: withoutDegenerateTriangles.
inline constexpr const char* kCleanUp = "Clean-up";
}  // namespace BuildStage

struct BuildResult {
    vtkSmartPointer<vtkPolyData> mesh;  // null unless failure is None
    BuildFailure failure = BuildFailure::None;
    std::string reason;                 // log line of the failure
    double spacing[3] = {0, 0, 0};      // the fine grid's spacing (when it was sized)
    double unionBounds[6] = {0, 0, 0, 0, 0, 0};
    // InsideScan: the scan vertices inside the guide beyond the allowance, the deepest's depth and
    // where it lies.
    long long insideVertices = 0;
    double deepestInside = 0.0;
    double deepestAt[3] = {0, 0, 0};
};

// A guide too large to be built: to stay within the voxel budget, its fine grid would need a
// coarser spacing than its type allows (BuildPipeline::sizeRefusal).
struct SizeRefusal {
    double needed = 0.0;    // the spacing the budget needs for the guide's bounds (mm)
    double coarsest = 0.0;  // the coarsest spacing of the guide's type (mm)
    int64_t voxels = 0;     // the fine grid at that coarsest spacing
    int64_t budget = 0;     // the voxels the build may take
    // The guide node that carries the guide there: one without which the guide would fit (of
    // several, the one it fits best without), numbered from 1 as the guide window lists the nodes;
    // 0 when no single node does. `beyond`: how far it lies beyond the box of the other nodes and
    // the sleeves (mm); `voxelsWithout`: the grid at the coarsest spacing without it.
    int node = 0;
    double beyond = 0.0;
    int64_t voxelsWithout = 0;
};

// A piece of a built guide (countParts): its bounds and its points, every one or, for a large piece,
// an even sample of them (where the piece lies, to tell the nodes it lies along).
struct GuidePiece {
    double bounds[6] = {0, 0, 0, 0, 0, 0};
    std::vector<std::array<double, 3>> points;
};

// How grids are allocated and released (tests count them). Defaults: allocateZeroedGrid (calloc,
// huge pages advised) and free.
struct GridMemory {
    std::function<float*(size_t count)> allocate;
    std::function<void(float*)> release;
};

class BuildPipeline {
public:
    // Five steps: 0 at the start, then 20, 40, 60 and 80 percent.
    using Progress = std::function<void(int step, int percent)>;
    static constexpr int kSteps = 5;
    static constexpr vtkIdType kMinRegionCells = 500;

    explicit BuildPipeline(MXVolumeContext& context, GridMemory memory = {});

    // The whole build; on the calling (worker) thread. A resolution that is no grid spacing (not a
    // finite number above 0) is refused before anything is made (NoResolution).
    BuildResult run(const BuildSnapshot& snapshot, const Progress& progress = {});

    // The bounds of the build: the arch's bounds (when given) widened to every sleeve's tube, the
    // discarded ones included (2 mm beyond the sleeve, outer radius, 20 sides), then by 1 mm on
    // every side. With neither arch nor sleeve, the bounds passed in widened by 1 mm.
    static void guideBounds(const BuildSnapshot& snapshot, vtkPolyData* arch, double bounds[6]);
    static void guideBounds(const std::vector<BuildSleeve>& sleeves, vtkPolyData* arch, double bounds[6]);
    // How a built guide sits on the scan (every vertex, those of its open rim included, but those
    // within the teeth to extract, which are gone): a scan vertex inside the guide deeper than a
    // tenth of the grid spacing makes it a failure (InsideScan, with the count, the deepest depth
    // and where that vertex lies); otherwise failure None. Cancelled once `cancelled` answers true.
    static BuildResult fitsScan(vtkPolyData* guide, vtkPolyData* scan, double spacing,
                                const std::vector<vtkSmartPointer<vtkPolyData>>& teethToExtract = {},
                                const std::function<bool()>& cancelled = {});
    // The guide mesh with the corners at the same place joined (the first one's point data kept) and
    // the triangles left without three distinct corners dropped, the points no triangle uses gone:
    // an STL of it reads back as the same closed surface, with no facet to remove. Points are
    // matched by their exact coordinates (sorted, never binned), in the order they first appear in
    // the triangles. Null once `cancelled` answers true (polled every few thousand points).
    static vtkSmartPointer<vtkPolyData> withoutDegenerateTriangles(vtkPolyData* mesh,
                                                                   const std::function<bool()>& cancelled = {});
    // The mesh's connected regions (by coordinates, as countParts) of more than minCells cells; an
    // empty mesh when none.
    static vtkSmartPointer<vtkPolyData> keepLargeRegions(vtkPolyData* mesh, vtkIdType minCells = kMinRegionCells);
    // The pieces a closed mesh makes, read as its exported STL is read (points at the same place are
    // one point): its connected regions, less those that enclose no volume (a flat patch) and those
    // that are the walls of a cavity inside another (their faces turn the other way: their enclosed
    // volume has the other sign than that of the largest region).
    static int countParts(vtkPolyData* mesh);
    // The pieces countParts counts, in the order of their first cell, each with at most
    // `samples` of its points.
    static std::vector<GuidePiece> pieces(vtkPolyData* mesh, size_t samples = 20000);
    // The volume a closed mesh encloses (divergence theorem over its polygons): positive when its
    // faces turn outwards, negative when they turn inwards; 0 for none.
    static double enclosedVolume(vtkPolyData* mesh);
    // The spacing the fine grid is planned with for these bounds (guideBounds of the arch the build
    // starts from: on the main thread the guide information and the Build press size the grid on
    // them): the snapshot's resolution, or under the automatic resolution the finest the budget
    // allows down to the type's default; never finer than the budget allows. The union mesh lies
    // within these bounds, so the fine grid fits the budget at this spacing. Returns false when no
    // grid fits at all.
    static bool plannedSpacing(const BuildSnapshot& snapshot, const double unionBounds[6], MXVolumeContext& context,
                               double spacing[3]);
    // Whether a guide of these planned bounds (guideBounds of the arch it starts from) can be
    // built at all: none when the sizing finds a spacing within the voxel budget no coarser than
    // the snapshot's type allows (as plannedSpacing under the automatic resolution); else why
    // not, and which of `nodes` (the guide's nodes in their order) carries it there. Asked before
    // any long work: on the main thread as the build is pressed.
    static std::optional<SizeRefusal> sizeRefusal(const BuildSnapshot& snapshot, const double plannedBounds[6],
                                                  const std::vector<std::array<double, 3>>& nodes,
                                                  const MXVolumeContext& context);
    // The voxels of the fine grid the sizing makes for these bounds at this spacing (the bounds
    // grown by the sizing's margin, whole voxels along each axis).
    static int64_t gridVoxels(const double bounds[6], double spacing);

    // Stages, public for the tests.
    vtkSmartPointer<vtkPolyData> unionArchAndSleeves(const BuildSnapshot& snapshot, vtkPolyData* arch,
                                                     const double bounds[6]);
    BuildResult construct(const BuildSnapshot& snapshot, vtkPolyData* unionMesh, vtkPolyData* patientSurface,
                          const Progress& progress);
    // Cut into the caller's grid; false when a cancel stopped the loop. The drill clearances go
    // into the grid before it is blurred; the holes and the markers' pockets into the smoothed grid
    // that is meshed (after its last blur), each exactly as Pockets caps it: the holes along each
    // taken sleeve's axis with its bore (the inner radius times the fit factor), from the implant's
    // apex to 2 mm above the sleeve, and the markers' balls; a marker that is no ball's mesh is cut
    // by the voxels its mesh holds.
    bool cutClearances(const BuildSnapshot& snapshot, float* grid, const double bounds[6], const double spacing[3]);
    bool cutHoles(const BuildSnapshot& snapshot, float* grid, const double bounds[6], const double spacing[3]);
    void cutMarkers(const BuildSnapshot& snapshot, float* grid, const double bounds[6], const double spacing[3]);
    // The exact shapes of the snapshot's holes (when it contains an implant) and of its markers that
    // are balls.
    static Pockets pockets(const BuildSnapshot& snapshot);

private:
    // The work of one construct: its steps and what they share (BuildPipeline.cpp).
    class Construction;

    bool cancelled() const;
    // Enters a stage: the context's stageReached, then the cancel flag; true when cancelled.
    bool reach(const char* stage) const;
    float* allocate(size_t count);
    void release(float* grid);

    MXVolumeContext& context_;
    GridMemory memory_;
};

}  // namespace mx::guide
