#pragma once
// The room the built guide leaves around the patient's surface, so that the printed guide seats
// without binding.
//
// The build rasterises the patient's surface into its fine grid as forbidden space: the voxels
// whose centres lie inside it. Voxel centres cannot say where the surface lies within a voxel, and
// the mesher's smoothing rounds the guide into the surface's sharp edges (the crowns' rims), so
// the voxels around the surface are measured against the surface mesh itself:
//  - an outside voxel nearer to the surface than the clearance less half a voxel becomes forbidden,
//    so that no guide material is laid there through the grid stages;
//  - every voxel near the surface gets a cap, the most the guide's grid may hold there once it has
//    been smoothed for meshing: a ramp of the signed distance that crosses the iso value exactly at
//    the clearance (1000 more per voxel of distance), 0 deeper inside. Capping the smoothed grid
//    (and giving the guide's voxels near the surface their cap: noteGuide) puts the guide's surface
//    at the clearance wherever the guide rests on the patient, between voxel centres where the
//    iso-surface interpolates the true distance, at every grid: over a crown the guide's cover is
//    its thickness less the clearance.
//
// Widget-free; the measurement runs on the build's worker (in parallel over the grid's rows).
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

namespace mx::guide {

class ClearanceBand {
public:
    // Measures the voxels around the forbidden voxels of `grid` (those equal to `forbidden`, the
    // inside of `surface` as rasterised) against `surface`, marks the outside ones nearer than the
    // clearance less half a voxel as forbidden and keeps the caps. False when `cancelled` stopped
    // it (the grid is then partly marked and the band empty).
    //
    // `removed`, when given, marks where the surface is gone (the teeth to extract, their forbidden
    // space cleared): voxels holding it count as outside, and the parts of the surface within them
    // give no cap (a part is within them when the voxel at its point nearest to the measured voxel
    // holds the mark). So the guide fills a cleared tooth's place without a slit along its old
    // outline, and keeps its clearance from the surface that stays, the forbidden voxels beside
    // the cleared space included. Once measured, the marked voxels hold 0 (or `forbidden` where
    // they lie too near the surface that stays).
    bool measure(float* grid, const double bounds[6], const double spacing[3], vtkPolyData* surface, double clearance,
                 float forbidden, const std::function<bool()>& cancelled = {},
                 std::optional<float> removed = std::nullopt);
    // Notes which measured voxels over a flat part of the surface, nearer than their cap lets the
    // guide reach unchanged, hold the guide (at least `contourValue`) in `grid` (the geometry of
    // `bounds` and `spacing`) with nothing but the guide and the `forbidden` voxels within `reach`
    // voxels along each axis, before the grid is smoothed. The smoothing averages the guide with the
    // patient's surface beside it (empty by then), which would put the guide's surface off the
    // clearance where it rests on a crown's face, by up to half a voxel as the grid happens to lie:
    // a noted voxel the smoothing left in the guide (at least `contourValue`) takes its cap, higher
    // or lower. (Round an edge of the surface, or by an edge of the guide, the smoothing is left to
    // round the guide.)
    void noteGuide(const float* grid, const double bounds[6], const double spacing[3], float contourValue,
                   float forbidden, int reach);
    // Caps the smoothed grid that is meshed at `contourValue`: each measured voxel holds at most
    // its cap, a voxel noted as the guide's and left in it exactly its cap (and a capped value never
    // lies within a quarter unit of the contour value).
    void capSmoothedGrid(float* grid, float contourValue) const;

    size_t size() const { return voxels_.size(); }
    bool empty() const { return voxels_.empty(); }

    // Where the caps cross the iso value: the clearance, and beside a sharp edge or point of the
    // surface a little more for the facets of the guide's mesh. Around a sharp point (a cusp) the
    // guide's inner surface is a sphere of the clearance's radius; the iso-surface's triangles,
    // about a voxel across, cut inside such a sphere by up to a third of voxel^2 / clearance, which
    // the allowance makes up for (0.006 mm at 0.04 mm, 0.014 mm at 0.06 mm; at most a quarter of a
    // voxel on the coarse grids, whose facets no allowance of the kind would hold off a sharp point
    // anyway). Over a flat part of the surface (a crown's occlusal face) the facets lie flat at the
    // clearance, and the guide's cover there is its thickness less the clearance at every grid:
    // the allowance is taken in proportion to `sharpness` (0 flat, 1 sharp).
    static double isoDistance(double clearance, double voxel, double sharpness = 1.0);
    // How sharp the surface is where a point faces it, from `bend`: the least cosine between the
    // normal of the surface's part nearest to the point and the normals of its parts within a voxel
    // further (1 flat, 0 beside a right-angled edge). 0 where the surface bends by no more than a
    // few degrees there, rising to 1 at kSharpAngle.
    static double sharpness(double bend);
    static constexpr double kFlatAngle = 20.0, kSharpAngle = 40.0;  // degrees
    // The cap of a voxel at signed distance `distance` from the surface (negative inside) for this
    // clearance, voxel size and sharpness of the surface: 1000 + 1000 (distance - isoDistance) /
    // voxel, within 0 to 2000 (2000 leaves the voxel as it is); 0 inside but for a voxel wider
    // than the clearance.
    static float capFor(double distance, double clearance, double voxel, double sharpness = 1.0);
    static constexpr double kFacetAllowance = 0.4;

    // Makes good what the meshing lost of the clearance, on the built guide's `mesh` (closed) over
    // `surface`: on a coarse grid the iso-surface's vertices, interpolated between voxel centres
    // across the clearance's round edges (a crown's rim, a cusp), come nearer to the surface than
    // the caps put them, and its facets, a voxel wide, cut across those edges (at 0.3 mm, down to
    // a fifth of the clearance). First each vertex nearer than isoDistance(clearance, voxel) goes
    // out to it, away from its nearest point of the surface; then each vertex of the surface
    // nearer to the guide than the clearance pushes the guide's facet nearest to it away to the
    // clearance (back past it when it lies just inside the guide), until none is left or after a
    // few rounds. Points at one place move together. Parts of the surface inside one of
    // `removed` (closed meshes: the teeth to extract) move nothing. Returns the vertices moved and
    // the facets pushed.
    static size_t keepClear(vtkPolyData* mesh, vtkPolyData* surface, double clearance, double voxel,
                            const std::vector<vtkSmartPointer<vtkPolyData>>& removed = {});

private:
    std::vector<uint32_t> voxels_;  // grids hold fewer than 2^31 voxels (the sizing's budget)
    std::vector<float> caps_;
    std::vector<uint8_t> flat_;     // by voxel: facing a flat part of the surface (no allowance)
    std::vector<uint8_t> guide_;    // by voxel: noted as the guide's (noteGuide)
};

}  // namespace mx::guide
