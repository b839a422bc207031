#pragma once
// teeth::GumPrisms: the mesh of the gum bar, a chain of hexagonal prisms laid along the five gum
// curves of the tooth arch (MX3DTeeth::gumCurvedPath .. gumCurvedPath5), one prism between each
// pair of neighbouring nodes of the middle curve, and its smoothed form as the 3D view shows it.
//
// Node i of the bar reads node i of every gum curve. A node whose index is divisible by 3 is an
// interdental node (a gap between two teeth), the two nodes between are the nodes of one tooth.
// The entries of the gum lists are counted from the range's first node, whatever its index: both
// counts start at 0; after a gap node the gap count moves on, after every second tooth node since
// the last gap node the tooth count moves on. From node 0, node 3m takes entry m of the per-gap
// lists, nodes 3m + 1 and 3m + 2 entry m of the per-tooth lists. A missing list entry counts as 0.
//
// Each node's ring of six corners, in order: X, Y, Z of the lingual side, then Z, Y, X of the
// vestibular side. At a node with point P, tangent T (as the curve's path gives it, not
// normalised), lateral L = T x (0, 0, 1) and up U = -(T x L) on each curve, side sign +1 lingual
// (curves 2 and 4, lingual widths) and -1 vestibular (curves 3 and 5, vestibular widths):
//   X = P1 + Hv U1 + sign c L1   on the middle curve, c = 1.5 interdental, 1.0 tooth;
//   Y = P(2|3) + sign (W + q) L  q = -0.2 interdental, 0.1 tooth;
//   Z = P(4|5) + Ea U + sign W L
// with H = b - gumHeight - h (b = -0.1 interdental, 1.5 tooth; h the node's height entry), Hv = H
// when the view's jaw is the maxilla, else -H; E = gumDepth + the node's depth entry, Ea = E for a
// maxillary arch, else -E; W = the side's width + the node's width entry. The rings of the curve's
// first and last node move by -d T1 and +d T1 (d the distal offset), the ends of the curve, not
// those of the range.
//
// Pure geometry on the record's curves; main thread (the record is the view's).
#include <vector>

#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

namespace mx {

class MX3DTeeth;

namespace teeth {

class GumPrisms {
public:
    // Where each node of firstNode..lastNode reads its gum entries (empty for first > last).
    struct Entry {
        bool interdental = false;
        int index = 0;
    };
    static std::vector<Entry> entriesForRange(int firstNode, int lastNode);

    // The gum bar mesh of firstNode..lastNode: the corners, then the prism chain. The distal offset
    // is taken in single precision. Null without a record or a middle curve, with a middle curve of
    // fewer than two nodes, a range outside it (first below 0 or above last, last past the curve's
    // last node), or a side curve that lacks one of the range's nodes.
    static vtkSmartPointer<vtkPolyData> hexagonalPrisms(int firstNode, int lastNode, double distalOffset,
                                                        const MX3DTeeth* teeth, bool viewMaxillary);
    // Six corners per node of firstNode..lastNode (both included), nodes in order; null as above.
    static vtkSmartPointer<vtkPoints> hexagonalPrismPoints(int firstNode, int lastNode, float distalOffset,
                                                           const MX3DTeeth& teeth, bool viewMaxillary);

    // The bar as shown: triangulated, then three rounds of one linear subdivision followed by
    // Laplacian smoothing (14, 15, 15 iterations, relaxation 0.1, feature edges and boundary not
    // smoothed). Null for null.
    static vtkSmartPointer<vtkPolyData> smoothedGumBar(vtkPolyData* prisms);
};

}  // namespace teeth
}  // namespace mx
