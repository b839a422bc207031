#pragma once
// How far the guide's arch reaches from the surface it follows: the guide's thickness.
//
// The arch comes from the preview's coarse shell (half a millimetre a voxel), whose outer side can
// only lie within a quarter of a millimetre of where the thickness puts it. The build asks for an
// arch a little thicker than set, and on the grid where the arch and the sleeves are united limits
// it by the true distance of each voxel's centre from the surface: a voxel keeps at most a value
// that falls from solid to empty across a ramp centred on the thickness, so that the smoothed
// grid's iso-surface lies the thickness from the surface wherever the arch reaches that far (over
// the teeth), between voxel centres where the ramp places it. The arch's inner side goes on into
// the surface (the build's forbidden space clears it), and the sleeves, added to the grid after
// it, are not limited.
//
// Distances: the Euclidean distance transform of the voxels the surface passes through gives each
// voxel its nearest such voxel and a distance within a voxel and a half of the true one; where
// that cannot decide the voxel's value, the distance to the surface's triangles around the nearest
// voxel is measured. Widget-free; runs on the build's worker, in parallel over the grid's planes.
#include <functional>

#include <vtkPolyData.h>

namespace mx::guide {

class ArchReach {
public:
    // Limits the solid of `grid` (0 empty, up to 2000 solid; the geometry of `bounds` and
    // `spacing`) to `reach` mm from `surface`: each voxel holds at most 1000 + 1000 (reach - d) /
    // ramp, within 0 .. 2000, d the distance of its centre from the surface. Nothing changes when
    // the surface has no triangle within the grid. False when `cancelled` stopped it (the grid is
    // then unchanged, or partly limited).
    static bool limit(float* grid, const double bounds[6], const double spacing[3], vtkPolyData* surface, double reach,
                      double ramp, const std::function<bool()>& cancelled = {});
    // The cap of a voxel at distance `distance` from the surface.
    static float capFor(double distance, double reach, double ramp);

    // Keeps the solid of `grid` (as for limit) over the scanned `surface` only: seen along z (the
    // direction the guide goes on in), a voxel keeps at most 1000 + 1000 (d - margin) / ramp,
    // within 0 .. 2000, d the distance in plan of its column from the edge of the surface's
    // footprint (the part of the plane its triangles cover), positive inside it. So the arch ends
    // `margin` inside the scan's open edge, wherever that edge lies, and nothing of it stands
    // beyond what was scanned (a palate the scan stops short of, a hole in it). Only beside the
    // part of the footprint's edge the surface's open border makes (the edges of one polygon alone,
    // points at one place being one point, running along the edge, their polygon facing along z):
    // beside the walls of a closed model, beside steep sides running to an open rim and beside a
    // hole in a wall nothing was left unscanned seen along z, and nothing is cut there. Only the
    // columns within the margin and the ramp of such an edge or beyond it are written; nothing
    // changes when the surface has no triangle. False when `cancelled` stopped it.
    static bool keepOverSurface(float* grid, const double bounds[6], const double spacing[3], vtkPolyData* surface,
                                double margin, double ramp, const std::function<bool()>& cancelled = {});

    // Puts the sides of the closed `mesh`, written into `grid` by voxel centres (2000 inside, 0
    // outside), between the voxel centres where they lie: each voxel within a voxel of the mesh's
    // surface that holds 2000 or 0 takes 1000 plus or minus 1000 times its distance from the
    // surface in voxels, so that the iso-surface at 1000 passes where the mesh does, not on the
    // nearest voxel faces (half a voxel off, 0.15 mm at 0.3 mm, whichever way the grid happens to
    // lie). Other values are left. False when `cancelled` stopped it.
    static bool placeSurface(float* grid, const double bounds[6], const double spacing[3], vtkPolyData* mesh,
                             const std::function<bool()>& cancelled = {});
};

}  // namespace mx::guide
