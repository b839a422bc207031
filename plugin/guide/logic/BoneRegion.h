#pragma once
// The part of a bone surface a bone-supported guide rests on. A CT's iso-surface falls into many
// connected regions: the jaw's bone, other bones (the skull, the other jaw) and loose pieces of
// noise and streaks (blobs, splinters 0.02 mm across) that may lie nearer to a guide node than any
// bone does. The guide rests on the region with the most surface around its nodes; a loose piece
// never stands for the bone. Widget-free.
#include <array>
#include <vector>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "plugin/plan/MXDrillGuide.h"

namespace mx::guide {

class BoneRegion {
public:
    using Node = std::array<double, 3>;
    // The surface within this distance of a node is the node's surroundings (mm).
    static constexpr double kNodeSurroundings = 5.0;
    // A region whose bounds are smaller than this along every axis is a loose piece (mm).
    static constexpr double kLoosePieceSize = 5.0;

    // Of the surface's connected regions (polygons joined through shared point ids; world
    // coordinates, as the nodes), the one with the largest area within kNodeSurroundings of the
    // nodes (summed over the nodes), loose pieces left out; of two holding as much, the one at the
    // first node; when no region comes that near to a node, the one with the vertex nearest to a
    // node; a loose piece only when the surface holds nothing else. With `loosePieces`, the loose
    // pieces within kLoosePieceSize of the chosen region's bounds are kept with it (the noise and
    // splinters on and beside the bone, which a guide must not hold inside). A new mesh of the
    // polygons kept and their points only; null without a node or a polygon.
    static vtkSmartPointer<vtkPolyData> under(vtkPolyData* surface, const std::vector<Node>& nodes, bool loosePieces);
    // The surface without its specks: the connected regions (as for under) that fit within a voxel
    // of the guide's grid, `voxel` mm a side (their bounds' diagonal shorter than the voxel's), such
    // as the noise of a CT leaves by the hundred, a few points a few hundredths of a millimetre
    // across. The grid cannot hold them (they fall between its voxel centres) and the clearance it
    // would keep round one is a cavity too small to be kept in the guide, so they are neither
    // obstacles nor scan vertices the guide is measured against. A thin piece longer than that (a
    // splinter) stays. The surface itself when it has no speck (or no polygon); otherwise a new
    // mesh of the polygons kept and their points.
    static vtkSmartPointer<vtkPolyData> withoutSpecks(vtkPolyData* surface, double voxel);
    // The guide's nodes in their order.
    static std::vector<Node> nodesOf(const MXDrillGuide& guide);
};

}  // namespace mx::guide
