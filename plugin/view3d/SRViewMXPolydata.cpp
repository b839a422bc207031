#include "plugin/view3d/SRViewMXPolydata.h"

#include "plugin/core/MXGeometry.h"

namespace mx {

std::vector<N3Vector> SRViewMXPolydata::mxp_expandedNodesFromN3VectorNodes(const std::vector<N3Vector>& nodes,
                                                                           double offsetX, double offsetY) {
    return MXGeometry::expandedNodes(nodes, offsetX, offsetY);
}

}  // namespace mx
