#pragma once
// The drill holes and the marker pockets of a built guide, cut to their exact shape.
//
// A hole is a finite cylinder about the sleeve's axis with the sleeve's bore as its radius; a
// marker's pocket is the ball the marker tool draws. Cut into the voxel grid, a hole of a few voxels'
// radius is rounded in by the mesher's smoothing and by the iso-surface (a quarter of a millimetre at
// 0.3 mm a voxel), so the shapes are cut in two steps that follow the mesher:
//  - into the smoothed grid, just before its iso-surface is taken: each voxel within a voxel of a
//    shape's wall, or inside it, holds at most a ramp of its signed distance from the wall that
//    crosses the iso value at the wall (plus the offset below), so that the iso-surface,
//    interpolated between voxel centres, puts the wall where the shape is, the rim included;
//  - on the mesh: what the interpolation and the facets still leave inside a shape is made good:
//    each vertex nearer than the offset goes out to it along the distance's gradient, and each
//    triangle that comes nearer than half the offset (a facet's chord across the round wall) has
//    its edges split at points put on the offset, until none does. The mesh stays closed and
//    2-manifold: a split edge is split at one new point in every triangle that has it.
// So every hole is its bore (never smaller, at most twice the offset larger) on its axis, at any
// grid spacing. Widget-free; the grid step runs in parallel over the planes.
#include <cstddef>
#include <functional>
#include <vector>

#include <vtkPolyData.h>

namespace mx::guide {

class Pockets {
public:
    // How far outside its shape a pocket's wall is put (mm): its vertices lie there, its facets
    // between half of it and it.
    static constexpr double kOffset = 0.01;
    // How far inside a wall the mesh is made good (mm): what the interpolation and the facets of a
    // grid of up to a few tenths of a millimetre can leave there. Deeper guide material is no facet
    // across the wall: it is left as it is and counted.
    static constexpr double kDeepest = 0.25;

    // A hole: the cylinder of `radius` about the segment from `start` to `end`, ends closed.
    void addCylinder(const double start[3], const double end[3], double radius);
    // A pocket: the ball of `radius` about `centre`.
    void addBall(const double centre[3], double radius);
    // The ball whose surface a mesh lies on (its vertices all at the same distance from the centre
    // of its bounds, within a hundred-thousandth of that distance, as a sphere source's are);
    // false for any other mesh.
    static bool ballOf(vtkPolyData* mesh, double centre[3], double& radius);

    bool empty() const { return shapes_.empty(); }
    size_t size() const { return shapes_.size(); }

    // The signed distance from p to shape `s`'s surface (negative inside), and its gradient (unit
    // length; any unit vector where it has none).
    double distance(size_t s, const double p[3], double gradient[3]) const;

    // Caps the smoothed grid (geometry of bounds and spacing, meshed at `contourValue`, solid above
    // it): each voxel whose centre lies within a voxel of shape `s`'s wall plus the offset, or
    // inside it, holds at most contourValue + 1000 (d - kOffset) / voxel, d its signed distance,
    // within 0 .. 2000 (never within a quarter unit of the contour value). Other voxels and other
    // shapes are left as they are.
    void capSmoothedGrid(size_t s, float* grid, const double bounds[6], const double spacing[3],
                         float contourValue) const;

    // Makes the closed triangle mesh's walls true to the shapes (see above): vertices inside one
    // (or nearer than the offset; not deeper than kDeepest) moved out to the offset, triangles coming
    // nearer than half the offset (not deeper than kDeepest) refined, in up to `rounds` rounds. New points take the wall's normal (when the mesh has
    // point normals) and the other point data of an end of their edge; a split triangle's parts keep
    // its cell data. Returns the points moved and the points added.
    //
    // The refinement never multiplies the mesh: it adds at most kAddedPerNearTriangle points for
    // each triangle that meets a shape's box (and at least kAddedAtLeast may be added); a round that
    // would add more is not made, and what it would have split counts as still inside.
    // `cancelled` is polled between the rounds and every kPollInterval vertices or triangles; once
    // it answers true the work stops (Trued::cancelled) and the mesh, left part-way, is to be
    // dropped.
    static constexpr size_t kAddedPerNearTriangle = 16;
    static constexpr size_t kAddedAtLeast = 4096;
    static constexpr size_t kPollInterval = 16384;
    struct Trued {
        size_t moved = 0;
        size_t added = 0;
        size_t stillInside = 0;  // triangles still nearer than half the offset after the rounds, or deeper
        bool cancelled = false;
    };
    Trued trueWalls(vtkPolyData* mesh, int rounds = 8, const std::function<bool()>& cancelled = {}) const;

    // The least signed distance of shape `s` over the triangle abc (any point of it); for a hole, a
    // bound from below: the larger of the distance across the axis and the distance beyond the
    // nearer end along it (material beyond an end lies outside the hole however near the axis).
    double leastDistance(size_t s, const double a[3], const double b[3], const double c[3]) const;
    // The least signed distance of shape `s` over the segment ab (a hole's: bounded as above).
    double leastDistance(size_t s, const double a[3], const double b[3]) const;

private:
    struct Shape {
        bool ball = false;
        double a[3] = {0, 0, 0};  // start, or the centre
        double b[3] = {0, 0, 0};  // end
        double axis[3] = {0, 0, 1};
        double length = 0.0;
        double radius = 0.0;
    };
    // Shape `s`'s box grown by `margin` on every side.
    void box(size_t s, double margin, double out[6]) const;
    // The work of one trueWalls: its steps and what they share (Pockets.cpp).
    class WallTruing;

    std::vector<Shape> shapes_;
};

}  // namespace mx::guide
