/*
 * Spreads nodes in x and y about a pivot at their mean x and largest y, and keeps their z.
 */
#include "plugin/guide/SRViewMXPolydata.h"

#include <algorithm>

namespace mx {

std::vector<N3Vector> SRViewMXPolydata::mxp_expandedNodesFromN3VectorNodes(const std::vector<N3Vector>& nodes,
                                                                           double offsetX, double offsetY) {
    std::vector<N3Vector> expanded;
    if (nodes.empty()) return expanded;

    // Starting y at the first node, not at zero, finds the right maximum when all y are negative.
    N3Vector pivot{0.0, nodes.front().y, 0.0};
    for (const N3Vector& node : nodes) {
        pivot.x += node.x;
        pivot.z += node.z;
        // Nodes at the largest y stay put: with offsetY 0.1, y values 0 and 10 become -1 and 10.
        pivot.y = std::max(pivot.y, node.y);
    }
    pivot.x /= double(nodes.size());
    pivot.z /= double(nodes.size());

    expanded.reserve(nodes.size());
    for (const N3Vector& node : nodes)
        expanded.push_back(N3VectorMake(pivot.x + (node.x - pivot.x) * (1.0 + offsetX),
                                        pivot.y + (node.y - pivot.y) * (1.0 + offsetY), node.z));
    return expanded;
}

}  // namespace mx
