#pragma once
// Where a guide was planned to end, and its ends squared there in the build.
//
// The guide's band ends at the end faces of its clip boxes, a little beyond its first and last
// nodes (NodeSolids::kClipDistalOffset). Each smoothing of the build (the preview arch's, the
// union's, the fine grid's) rounds an end off over a millimetre or two, so that the cover over the
// crown an end node sits on thinned towards the end long before it. The build's arch is made of
// boxes reaching kBuildReach further, and its grids are cut back square near the planned end faces
// once smoothed: the union's the fine grid's smoothing's reach beyond them (that smoothing then
// rounds it off beyond them), the fine grid's a voxel beyond them, between voxel centres (its
// edges round off within that voxel). So the cover keeps the thickness set up to where the guide
// was planned to end, on the last crowns too, and rounds off only beyond it.
//
// Pure geometry on the given guide and grids; widget-free.
#include <array>
#include <functional>
#include <vector>

#include "plugin/plan/MXDrillGuide.h"

namespace mx::guide {

// An end face: the rectangle spanned from `corner` by `up` (the box's height) and `across` (its
// width), `out` its unit normal turned away from the guide.
struct ArchEnd {
    std::array<double, 3> corner{}, up{}, across{}, out{};
};

class ArchEnds {
public:
    // How much further than planned the build's boxes reach (mm).
    static constexpr double kBuildReach = 2.0;
    // How far the build's arch rounds off beyond its boxes (its coarse grid's smoothing) at most
    // (mm): the caps reach that far beyond the boxes, so that nothing of the arch is left beyond
    // them as a loose piece.
    static constexpr double kArchRounding = 3.0;

    // The end faces of the guide's clip boxes as planned; none below two nodes.
    static std::vector<ArchEnd> of(const MXDrillGuide& guide, bool maxillary);

    // Caps the voxels of `grid` (the geometry of `bounds` and `spacing`) beyond an end face, seen
    // along its normal within its rectangle grown by kBuildReach: a voxel `s` mm out from the face's
    // plane holds at most `level` + 1000 (beyond - s) / ramp (within 0 .. 2000; a value within a
    // quarter unit of `level` goes a quarter unit below it), out to the whole reach of the build's
    // arch beyond `beyond` and a ramp (kBuildReach and kArchRounding). The voxels `spared` says (those
    // of a sleeve) are left.
    static void capBeyond(const std::vector<ArchEnd>& ends, float* grid, const double bounds[6], const double spacing[3],
                          double beyond, double ramp, float level, const std::function<bool(const double*)>& spared = {});
};

}  // namespace mx::guide
