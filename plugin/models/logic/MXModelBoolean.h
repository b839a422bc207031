#pragma once
// The volumetric booleans of two surface models (union, difference in either direction,
// intersection) and the wax-up minus the working model. Scans are rarely closed, clean solids, so
// the models are not combined as meshes but on a float voxel grid: each model's open border is
// extruded into a skirt, both are rasterised into one grid with the combine mode, the grid's faces
// are cleared, and the result is extracted at the iso-value 1000.
//
// The grid covers both models (the union of their boxes, grown by the sizing's margin), so no
// result is ever cut at the box of one of them. The result keeps every connected part of at least
// kKeptRegionFraction of the largest part's triangles: disjoint pieces of a union (or the separate
// teeth of a wax-up difference) all stay, while specks of the extraction go.
//
// Runs on the caller's thread (a worker of the high-priority queue) on its own copies of the
// meshes. The context's guide and undercut cancel flags are ignored; its work flag (cancelWork)
// is polled as the boolean enters each of its stages (kStages; the context's stageReached is told
// first), once per plane in the grid's loops and at the decimation's reports: once raised, the
// boolean ends at its next poll without a mesh (MXBooleanFailure::Cancelled), its grid freed. The
// context's alert shows "Not Enough Memory" when the grid cannot be built.
#include <vtkSmartPointer.h>

#include <functional>

class vtkPolyData;

namespace mx {

struct MXVolumeContext;

// Why a boolean gave no mesh.
enum class MXBooleanFailure { None, MissingMesh, NotEnoughMemory, Cancelled };

class MXModelBoolean {
public:
    // The coarsest grid spacing accepted (mm): larger models are refused rather than blurred.
    static constexpr double kMinResolution = 0.07;
    // The stages of a boolean, in their order.
    static constexpr const char* kStages[] = {"Grid", "Skirts", "Combined", "Meshed", "Parts"};
    // Slab cleared on the grid's faces: booleans, wax-up difference (mm).
    static constexpr double kBooleanCap = 0.5;
    static constexpr double kDifferenceCap = 1.0;
    // Margin of the meshes' crop around the grid (mm).
    static constexpr double kCropMargin = 1.0;
    // A connected part of a result is kept when it has at least this fraction of the triangles
    // of the largest part.
    static constexpr double kKeptRegionFraction = 0.01;
    // What the alert says when the memory runs out ("%1": the grid's size, as "1.5 GB").
    static constexpr const char* kNotEnoughMemoryForGrid =
        "The boolean operation ran out of memory: its working volume of %1 could not be allocated. Close other "
        "windows or programs and try again.";
    static constexpr const char* kNotEnoughMemoryForSurface =
        "The boolean operation ran out of memory while it made the surface of its result. Close other windows or "
        "programs and try again.";

    // The context the 3D view's booleans start from: the machine's voxel budget and physical
    // memory (tests set a small budget here). The view adds its alert.
    static MXVolumeContext& defaultContext();
    // Allocates a boolean's working grid (std::malloc; null when the memory is not there). Tests
    // put a failing one here to run a boolean out of memory.
    static std::function<void*(size_t bytes)>& gridAllocation();

    // The boolean of mesh A and mesh B (world coordinates): exactly one of union, difference and
    // intersection is true (anything else is a programming error: asserted, null in release
    // builds); reverse turns the difference into B - A. Null when a mesh is missing or the grid
    // cannot be built (then after the context's alert "Not Enough Memory": "The Model Size is out
    // of range." for models too large for the voxel budget at the coarsest spacing, else what the
    // memory could not hold, kNotEnoughMemoryForGrid or kNotEnoughMemoryForSurface). An empty combination
    // gives a mesh without polygons.
    static vtkSmartPointer<vtkPolyData> booleanBetweenPolyData(vtkPolyData* a, vtkPolyData* b, bool booleanUnion,
                                                               bool booleanDifference, bool booleanIntersection,
                                                               bool reverseDifference, MXVolumeContext& context,
                                                               MXBooleanFailure* failure = nullptr);
    // The wax-up minus the working model (world coordinates). The working model's skirt is
    // oriented by its border; the wax-up's follows the jaw (up for a maxilla unless the
    // undercut-free model is being computed). Null as above.
    static vtkSmartPointer<vtkPolyData> differenceWaxUpModelStudyModel(vtkPolyData* studyModel, vtkPolyData* waxUp,
                                                                       bool isMaxillary, bool undercutsRunning,
                                                                       MXVolumeContext& context,
                                                                       MXBooleanFailure* failure = nullptr);
    // The connected parts of the mesh of at least kKeptRegionFraction of the largest part's
    // triangles (a copy); a copy of the mesh when it has no triangles.
    static vtkSmartPointer<vtkPolyData> polydataKeptRegionsFromPolydata(vtkPolyData* polyData);
};

}  // namespace mx
