#pragma once
// Coarsening a smoothed grid before its iso-surface is extracted, for grids whose surface would
// have many times more points than the extraction's point budget: the surface of the coarser grid
// is extracted and decimated instead, which is several times faster than decimating the full one
// and no coarser in the end (see coarseningFactor). Qt-free.
#include <cstdint>
#include <memory>
#include <vector>

class vtkPolyData;

namespace mx {

// Number of grid edges (between neighbouring voxels along x, y or z) whose two ends lie on
// either side of `iso`: the number of points of the grid's iso-surface. Parallel over slices.
int64_t isoCrossingCount(const float* data, int nx, int ny, int nz, float iso);

// The integer factor by which a grid is coarsened before extraction: floor(sqrt(crossings /
// maxPoints)) when that is at least 2, else 1 (no coarsening). The coarse surface then still has
// about maxPoints points or more, so its mean point distance stays below that of the decimated
// result, and the decimation still sets the final point count.
int coarseningFactor(int64_t crossings, int maxPoints);

// A grid of ceil(n / factor) voxels per axis, each voxel the mean of its block of factor^3 fine
// voxels (fewer at the far ends when n is not a multiple of factor). Voxels on the coarse grid's
// border take the minimum of their block instead, so that the coarse border lies below the
// iso-value wherever the fine border does and the extracted surface stays closed. Voxel (I, J, K)
// is centred on the centre of its full block: with the same bounds, the coarse grid's spacing is
// factor times the fine one. A mean landing exactly on `iso` (a block half at 0, half at 2000
// about 1000) becomes the next float below it: the iso-surface would otherwise pass through the
// voxel itself, with several distinct points at the same place that join into non-manifold edges.
// Null when it cannot be allocated.
std::unique_ptr<float[]> coarsenGrid(const float* data, int nx, int ny, int nz, int factor, float iso, int& cx, int& cy,
                                     int& cz);

// Every second voxel of a grid along each axis, for an iso-surface extracted at twice the spacing
// and then put back onto the fine grid's surface (onFineSurface): voxel (I, J, K) of the result, a
// grid of ceil(n / 2) voxels per axis, is fine voxel (2I, 2J, 2K) with its value unchanged, so the
// result's first voxel lies where the fine grid's does (same image origin) and its spacing is twice
// the fine one. Parallel over rows. Null when it cannot be allocated.
std::unique_ptr<float[]> everySecondVoxel(const float* data, int nx, int ny, int nz, int& cx, int& cy, int& cz);

// The points (x y z each) and triangles (three point ids each) of a triangle mesh, with room for
// `room` times as many more of each (for appends that should not move them); false when the mesh
// is missing or its points are not floats. Cells other than triangles are left out.
bool triangleArrays(vtkPolyData* mesh, double room, std::vector<float>& xyz, std::vector<int64_t>& triangles);

// The iso-surface (at `iso`) that Flying Edges gives for everySecondVoxel's grid of the fine grid
// `data` (dimensions dims, centre of voxel (0, 0, 0) at origin, voxel size spacing), laid out as
// everySecondVoxel says: the same points and triangles in the same order, but the coarse grid is
// never made whole. It is taken in slabs of `slabPlanes` coarse voxel layers (with the plane
// above each, shared with the next slab), each slab's planes taken from the fine grid just before
// the slab is meshed, and the slabs are joined at those shared planes. Points and triangles as
// triangleArrays gives them (with the same room). False (both empty) when the coarse grid has
// fewer than two voxels along an axis, when a buffer cannot be allocated, or when two slabs do not
// give the same points on the plane they share.
bool everySecondVoxelSurface(const float* data, const int dims[3], const double origin[3], const double spacing[3],
                             float iso, int slabPlanes, double room, std::vector<float>& xyz,
                             std::vector<int64_t>& triangles);

// Moves the points of an iso-surface (at `iso`) extracted from everySecondVoxel's grid onto the
// iso-surface of the fine grid `data` (dimensions dims, centre of voxel (0, 0, 0) at origin, voxel
// size spacing). Such a point lies on an edge between two coarse voxels, which spans three fine
// voxels; the iso value is crossed on exactly one of the two fine edges between them (the ends lie
// on either side of it), and the point goes where the fine grid's own iso-surface has its point on
// that edge: linear between the two fine values, as the iso-surface filters interpolate. The points
// stay on their edges, so each triangle keeps to its coarse cell and the surface stays closed;
// every point of the result is a point of the fine grid's iso-surface. A point that lies on no
// coarse edge, or whose edge the iso value does not cross, stays where it is. `xyz` holds `count`
// points, x y z each. Returns the number of points moved. Parallel over the points.
int64_t onFineSurface(float* xyz, int64_t count, const float* data, const int dims[3], const double origin[3],
                      const double spacing[3], float iso);

}  // namespace mx

namespace mx {

// Refines a triangle surface put on the fine grid's iso-surface (onFineSurface) where its edges
// stray from it: where the fine grid bends sharply (a crease, a small convex feature) the coarse
// triangles cut across it, and their edges' midpoints lie off the surface. Each edge whose midpoint
// lies farther than `tolerance` (mm) from the iso-surface (the trilinear value's difference from
// `iso` over its gradient's length) is split at a point of the fine grid's own iso-surface mesh
// (its marching cubes triangles, which Flying Edges gives as well): the point of those triangles
// nearest to the midpoint taken towards the surface along the gradient (Newton steps); an edge with
// no such point within two fine voxels stays whole. Every triangle with split edges is divided
// into 2, 3 or 4 with its orientation kept. Both triangles of an edge split it at the same new point, so a closed
// manifold shell stays one. Up to `rounds` rounds, until no edge strays. `xyz` holds the points
// (x y z each), `triangles` three point ids each; both grow. Returns the number of points added.
// Parallel over the triangles (in fixed chunks, whose results are put in the chunks' order) and the
// edges: the result does not depend on the number of threads.
int64_t refineOnFineSurface(std::vector<float>& xyz, std::vector<int64_t>& triangles, const float* data,
                            const int dims[3], const double origin[3], const double spacing[3], float iso,
                            double tolerance, int rounds);

}  // namespace mx
