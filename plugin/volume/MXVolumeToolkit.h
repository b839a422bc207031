#pragma once
// The volume modelling toolkit: sizing voxel grids for meshes, rasterising meshes into grids with
// combine modes, blurs, normalisation, caps, extrusion, fills and the extraction of meshes from
// grids. The operations run to completion on the caller's thread, change the caller's buffer in
// place and keep no state between calls; what they need from the 3D view comes in the context.
//
// Every operation polls both cancel flags of its context (guide build and undercut computation),
// and a flag may still be set from an earlier computation. A caller that must not be cancelled
// (the wax-up, the surface volume of a model, the guide's preview arch) makes its toolkit on a
// context without flags:
//     MXVolumeContext uncancellable = context.withoutCancelFlags();
//     MXVolumeToolkit toolkit(uncancellable);
// Qt-free.
#include <vtkSmartPointer.h>

#include <cstdint>
#include <functional>

#include "plugin/volume/MXVolumeContext.h"
#include "plugin/volume/MXVoxelGrid.h"

class vtkPolyData;

namespace mx {

class MXVolumeToolkit {
public:
    explicit MXVolumeToolkit(MXVolumeContext& context) : context_(context) {}
    MXVolumeContext& context() const { return context_; }

    // ---- Sizing and rasterising (MXVolumeToolkit.cpp, MXVolumeRasterise.cpp) ----
    //
    // Voxel counts and byte sizes are 64-bit. A rasterisation polls both cancel flags of the
    // context between its stages and once per plane while it writes; a cancelled one stops there
    // and leaves the grid partly written, for the caller to discard.

    // The voxel budget in force: the context's maximum extent (MXVolumeDataMaxExtent unless
    // injected), doubled when the machine has more than 16,000,000,000 bytes of physical memory.
    // Logs the physical memory on every call.
    uint64_t maxExtent();
    // The margin (mm) by which the sizing grows a grid's bounds on every side.
    static constexpr double kGridMargin = 3.0;
    // Sizes a float grid for a mesh (or, with a null mesh, for the caller's bounds) grown by 3 mm
    // on every side. Writes the bounds, the finest spacing the budget and maxRes allow (maxSpacing,
    // maxSpacingRaw) and the spacing in use (withSpacing: kept only when strictly coarser than
    // that and not automatic; a z of 0 asks for the automatic spacing). maxRes 0 means 0.02 mm.
    // Returns the byte size (4 per voxel), or 0 when the spacing in use is coarser than a positive
    // minRes or the grid would exceed the budget (then after the "Data Volume Error" alert).
    uint64_t dataSizeAndBounds(double bounds[6], double maxSpacing[3], const vtkSmartPointer<vtkPolyData>& polyData,
                                double withSpacing[3], double minRes, double maxRes, bool autoRes,
                                double maxSpacingRaw[3]);
    uint64_t dataSizeAndBounds(double bounds[6], double maxSpacing[3], const vtkSmartPointer<vtkPolyData>& polyData,
                                double withSpacing[3], double minRes, double maxRes);
    uint64_t dataSizeAndBounds(double bounds[6], double maxSpacing[3], const vtkSmartPointer<vtkPolyData>& polyData,
                                double withSpacing[3], double minRes);
    // Standard deviation, in voxels, of the Gaussian smoothing before mesh extraction:
    // 4.2 - 4 x spacing z, at most 5 (no lower clamp).
    double standardDeviationFromSpacing(const double spacing[3]);

    // Rasterises a closed mesh into the grid: voxels whose centres lie inside take inVal, the
    // others 0, and the result is written over the grid or combined with it. Union and difference
    // together make the special union (2000 covered -> 2001, empty covered -> inVal); union alone
    // overwrites covered voxels; difference clears covered voxels of at most 2000 (or equal to
    // inVal); difference with reverseDifference leaves mesh minus grid; intersection alone keeps
    // voxels equal to the rasterised value. No flag (or reverseDifference alone): plain copy, every
    // voxel written. A grid with an empty extent is left untouched.
    void _mx_polyDataToImageDataWithData(float* data, const vtkSmartPointer<vtkPolyData>& pd, const double bounds[6],
                                         const double spacing[3], double inVal, int booleanUnion,
                                         int booleanDifference, int booleanToIntersection, int reverseDifference);
    // Plain copy with the given inside value.
    void _mx_polyDataToImageDataWithData(float* data, const vtkSmartPointer<vtkPolyData>& pd, const double bounds[6],
                                         const double spacing[3], double inVal);
    // 2000 inside the mesh, 0 elsewhere, whatever the grid held.
    void addToBlankVolumeData(float* data, const vtkSmartPointer<vtkPolyData>& polyData, const double bounds[6],
                               const double spacing[3]);
    // Union with inside value 2000.
    void addToVolumeData(float* data, const vtkSmartPointer<vtkPolyData>& polyData, const double bounds[6],
                          const double spacing[3]);
    // Difference with inside value 2000: voxels above 2000 survive.
    void substractToVolumeData(float* data, const vtkSmartPointer<vtkPolyData>& polyData, const double bounds[6],
                                const double spacing[3]);
    // Reverse difference (mesh minus grid) with inside value 2000.
    void substractVolumeData(float* data, const vtkSmartPointer<vtkPolyData>& toPolyData, const double bounds[6],
                              const double spacing[3]);

    // ---- Blurs, normalisation, caps, extrusion, fills, mesh extraction (MXVolumeFilters.cpp,
    //      MXVolumeFills.cpp, MXVolumeExtract.cpp) ----
    //
    // Every grid-wide loop below polls both cancel flags of the context (guide build and undercut
    // computation) at least once per plane; a cancelled operation stops there and leaves the grid
    // partly done, for the caller (which polls the same flags) to discard.

    // Separable box blur of `radius` voxels along x, then y, then z, in place. Running window sums
    // kept as 32-bit integers with single-precision additions truncated toward zero, and integer
    // averages, so a blurred grid holds whole numbers. Radius <= 0: logged, grid unchanged.
    void fastBlurBoxVolumeData(float* data, const double bounds[6], const double spacing[3], int radius);
    // The guide build's box blur: a window is averaged only while its sum stays below
    // (2 radius + 1) x 2000; otherwise the voxel keeps its value, and in the z pass such a voxel of
    // 10000 or more is cleared. Solid interiors and forbidden space are never averaged together.
    void fastBlurBoxVolumeData2(float* data, const double bounds[6], const double spacing[3], int radius);
    // Wax-up codes back to plain solid: 10000 or more -> 0, above 2000 -> 2000.
    void normaliseVolumeData(float* data, const double bounds[6], const double spacing[3]);
    // Clears a slab of ceil(thickness / spacing) voxels on all six faces of the grid (top NO, top
    // YES, side NO, side YES, front NO, front YES), so no solid voxel touches the border.
    void capVolumeData(float* data, double thicknessInMm, const double bounds[6], const double spacing[3]);
    // One face along z (reverse: the last slices instead of the first).
    void capTopOfVolumeData(float* data, double thicknessInMm, bool reverse, const double bounds[6],
                             const double spacing[3]);
    // One face along x (reverse: the last columns).
    void capSideOfVolumeData(float* data, double thicknessInMm, bool reverse, const double bounds[6],
                              const double spacing[3]);
    // One face along y (reverse: the last rows).
    void capFrontOfVolumeData(float* data, double thicknessInMm, bool reverse, const double bounds[6],
                               const double spacing[3]);
    // Dilates a mask of `inValue` by about offset / 2 (at most 4 voxels) with a box blur and a
    // threshold; every voxel ends as inValue or 0.
    void extrudeVolumeData(float* data, const double bounds[6], const double spacing[3], double offsetInMm,
                            float inValue);

    // Undercut fill along z: in every column, from the first voxel equal to inValue to the far end
    // of the scan, inValue; the last millimetre of the column 0. Scans from the top down, or from
    // the bottom up when the context's reverse-scan state is set.
    void computeUndercutsInVolumeData(float* data, const double bounds[6], const double spacing[3], float inValue);
    // Marks the voxel of every mesh vertex with 2000 (vertices outside the grid are skipped).
    void addPatientSurfacePointsToBlankVolumeData(float* data, vtkPolyData* polyData, const double bounds[6],
                                                   const double spacing[3]);
    // Marks with 2000 the voxel of every point of the mesh's polygons, sampled at most half the
    // smallest spacing apart: a long triangle (a scan's steep wall between two rows of vertices)
    // marks the voxels along its whole face, not only those of its corners.
    void addPatientSurfaceToBlankVolumeData(float* data, vtkPolyData* polyData, const double bounds[6],
                                            const double spacing[3]);
    // Undercut-free solid straight from a mesh's vertices (blank grid, spacing z >= 0.1 mm): marks,
    // blur, surface found per column (weak lone peaks dropped), filled to 2 mm before the far end.
    void addPatientSurfaceWithoutUndercutsToBlankVolumeData3(float* data, vtkPolyData* polyData,
                                                              const double bounds[6], const double spacing[3]);

    // Grids to meshes. Each returns null when cancelled or when a working copy cannot be allocated;
    // an empty mesh when no voxel reaches the contour value. freeData hands the grid over: it is
    // released with std::free on every path.
    // Gaussian smoothing in two halves along z written back into the grid, iso-surface, normals,
    // decimation to 400,000 points.
    vtkSmartPointer<vtkPolyData> polydataFromVolumeData(float* data, const double bounds[6], const double spacing[3],
                                                         float contourValue, bool freeData);
    // Box blur (radius 2 up to spacing z 0.4 mm, else 1) in place, iso-surface, normals, guide budget.
    // A surface of at least 1.5 times its budget at twice the spacing is extracted from every second
    // voxel with its points put back onto the fine grid's iso-surface (a quarter of the points to
    // decimate; every point of the result still a point of the fine surface).
    // `smoothed`, when given, is called with the grid between the blur and the iso-surface (the
    // guide build caps it there to keep its clearance around the patient's surface). `meshed`, when
    // given, is called once the iso-surface has been extracted and the grid is no longer read, so
    // that a caller that keeps the grid can release it before the (memory-hungry) decimation.
    vtkSmartPointer<vtkPolyData> polydataFromVolumeData2(float* data, const double bounds[6], const double spacing[3],
                                                          float contourValue, bool freeData,
                                                          const std::function<void(float*)>& smoothed = {},
                                                          const std::function<void()>& meshed = {});
    // Box blur of radius 2 in place, iso-surface, guide budget (spacing z >= 0.1 mm).
    vtkSmartPointer<vtkPolyData> polydataFromVolumeData3(float* data, const double bounds[6], const double spacing[3],
                                                          float contourValue, bool freeData);
    // Gaussian smoothing of the whole grid (not written back), iso-surface, normals; no decimation.
    vtkSmartPointer<vtkPolyData> polydataFromVolumeDataLR(float* data, const double bounds[6],
                                                           const double spacing[3], float contourValue, bool freeData);

    // Iso-surface algorithm of the extractors: Flying Edges (the default: the same surface as
    // Marching Cubes, many times faster, other point order) or Marching Cubes.
    void setUseFlyingEdges(bool on) { useFlyingEdges_ = on; }
    bool useFlyingEdges() const { return useFlyingEdges_; }
    // polydataFromVolumeData2 may mesh a large grid from every second voxel, its points put back
    // onto the fine surface and its triangles refined where their edges stray from it by more than
    // a tenth of a fine voxel (sharp creases, small convex features), off by default.
    void setMeshFromEverySecondVoxel(bool on) { meshFromEverySecondVoxel_ = on; }
    bool meshFromEverySecondVoxel() const { return meshFromEverySecondVoxel_; }

    // Decimation of a mesh to a point budget with vtkDecimatePro; the input itself when the
    // reduction would be 5 % or less. Shared with the mesh utilities of the models layer. With
    // `cancelled`, the decimation stops at its next progress report once it answers true (its
    // caller's work is cancelled): null then.
    static vtkSmartPointer<vtkPolyData> polyDataDecimatePolyDataToMaxNumberOfPoints(
        vtkPolyData* polyData, int maxNumberOfPoints, bool preserveTopology, const std::function<bool()>& cancelled = {});
    // The guide budget: min(200 points per mm^2 of surface, 400,000), topology preserved.
    static vtkSmartPointer<vtkPolyData> polyDataDecimateDrillGuide(vtkPolyData* polyData);
    // The same decimation of a closed triangle surface (an iso-surface), in slabs along its longest
    // axis decimated on their own threads and joined along identical seams: closed and manifold when
    // the input is, within the same point budget. The back-to-back triangle pairs the decimation
    // folds (fins standing on an edge) are dropped, whatever the slab count. slabCount 0 picks the
    // count (one slab, the serial decimation, below kParallelDecimationMinPoints points); a single
    // slab gives the serial result.
    static vtkSmartPointer<vtkPolyData> polyDataDecimateClosedSurface(vtkPolyData* polyData, int maxNumberOfPoints,
                                                                      int slabCount = 0);
    // The guide budget of polyDataDecimateDrillGuide for a closed surface, decimated in slabs.
    static vtkSmartPointer<vtkPolyData> polyDataDecimateClosedDrillGuide(vtkPolyData* polyData);
    static constexpr vtkIdType kParallelDecimationMinPoints = 200000;

private:
    // The slab decimation of a closed surface, its result's point data taken from the mesh that
    // pointData() gives (called once the slabs are decimated) when set: that mesh must have the
    // surface's points, else (or when the reduction is too small to decimate) the result is null.
    // Null too once `cancelled` answers true (asked at the slabs' progress reports).
    static vtkSmartPointer<vtkPolyData> decimateClosedSurface(vtkPolyData* polyData, int maxNumberOfPoints,
                                                              int slabCount,
                                                              const std::function<vtkPolyData*()>& pointData,
                                                              const std::function<bool()>& cancelled);

    MXVolumeContext& context_;
    // Blurs, fills and extraction: any of the cancel flags stops them.
    bool cancelRequested() const {
        return context_.drillGuideCancelled() || context_.undercutsCancelled() || context_.workCancelled();
    }
    bool useFlyingEdges_ = true;
    bool meshFromEverySecondVoxel_ = false;
};

}  // namespace mx
