#pragma once
// The two mesh preparations a scanned surface (working model, bone iso-surface, antagonist) goes
// through before a volumetric build turns it into a voxel grid:
// - extended boundaries: a copy whose open border is pulled straight along z to the mesh's own
//   lowest level (or highest, with `reverse`), so the shell's rim lies flat at the extreme of its
//   bounds;
// - safe clip: the mesh cut to a hexahedron that has the guide's footprint `bounds` at one end and
//   flares towards the mesh's far end by 15 % of its depth along each diagonal of the footprint.
//
// Stateless; any thread (the builds call both on their workers). The inputs are never modified; the
// results are new meshes owned by the caller. Bounds are xmin, xmax, ymin, ymax, zmin, zmax in mm.
#include <optional>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

namespace mx::guide {

class PatientSurface {
public:
    // A deep copy of `mesh` in which every point that coincides exactly (x, y and z equal) with a
    // point of the mesh's open border (the points of edges used by one polygon only) has its z
    // set to the mesh's zmax when `reverse`, its zmin otherwise (both taken before any change);
    // x, y and the connectivity are kept, so the faces along the border stretch to that level.
    // Coincident duplicates of a border point (an unmerged scan) move too. A mesh without border
    // (closed, or without polygons) gives an unchanged copy; a null mesh gives null. Border points
    // are matched through a hash of their exact coordinates (linear in the number of points).
    // Logs "Start _polydataWithExtendedBoundariesFromPolydata" and
    // "*** End _polydataWithExtendedBoundariesFromPolydata".
    static vtkSmartPointer<vtkPolyData> polydataWithExtendedBoundariesFromPolydata(vtkPolyData* mesh, bool reverse);

    // The surface the guide build turns into forbidden space: a deep copy of `mesh`, every point
    // where it was, with a wall raised from each edge of its open border straight along z to the
    // mesh's zmin (its zmax with `reverse`), or on to `level` when that lies beyond. Unlike the
    // extended boundaries, the scan keeps its last row of polygons: a scan that ends on a slope
    // (a palate's) is closed by a wall at its real edge, so the solid under (or above) the scan
    // holds the whole scan, its edge included, and no guide material is laid in a wedge between a
    // stretched last row and the edge. With `level` at the far side of the build's grid, a surface
    // clipped to a thin layer (a guide that only dips into the scan, or lies within it) still
    // closes the scan's solid under it.
    //
    // The border is read by coordinates: an edge is on it when one polygon alone uses it, points at
    // the same place being one point (an unmerged scan's seams are no border). Each wall is two
    // triangles turned as the polygon beside it, from the border edge to its copy at the level; a
    // border point already at the level is its own copy (no triangle without area is added). The
    // mesh's polygons only (not its strips) are read. A mesh without border gives an unchanged
    // copy; a null mesh gives null.
    static vtkSmartPointer<vtkPolyData> polydataWithBoundaryWallFromPolydata(vtkPolyData* mesh, bool reverse,
                                                                             std::optional<double> level = std::nullopt);

    // The eight corners of the safe-clip hexahedron for a mesh of bounds `meshBounds`, laid out for
    // ClipPlanes::planesForPoints: c0..c3 the footprint's corners (xmin,ymin), (xmin,ymax),
    // (xmax,ymax), (xmax,ymin) at the near level (bounds' zmax with `reverse`, its zmin otherwise);
    // c4..c7 the same corners pushed outwards along the footprint's diagonals by
    // delta = 0.15 * h at the far level (the mesh's zmin with `reverse`, its zmax otherwise), h the
    // depth from the near level to the far level (negative when the far level lies beyond the
    // near one: the far face then shrinks). A footprint of zero diagonal is not flared.
    static void safeClipCorners(const double meshBounds[6], const double bounds[6], bool reverse,
                                double corners[8][3]);

    // The part of `mesh` inside the hexahedron of safeClipCorners (with `reverse` = the working
    // model's jaw, true for the maxilla), polygons across a face cut along it. Empty when nothing
    // of the mesh lies inside or the mesh has no points; null for a null mesh.
    static vtkSmartPointer<vtkPolyData> safeClipModel(vtkPolyData* mesh, const double bounds[6], bool reverse);
};

}  // namespace mx::guide
