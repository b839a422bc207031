#pragma once
// The 3D view's toolbox for the meshes of the 3D features; for now the whole-curve transform of node
// lists (see MXGeometry::expandedNodes).
//
// Nodes are patient points in millimetres. The class is stateless; its methods may be called from
// any thread.
#include <vector>

#include "host/imaging/N3Geometry.h"

namespace mx {

class SRViewMXPolydata {
public:
    // The nodes scaled in x by 1 + offsetX and in y by 1 + offsetY about a pivot whose x and z are
    // the mean x and z of the nodes and whose y is the largest node y; z is unchanged. A new list
    // with one node per input node, in input order (empty for an empty input). A negative offset
    // pulls the nodes in; the nodes with the largest y keep their y.
    static std::vector<N3Vector> mxp_expandedNodesFromN3VectorNodes(const std::vector<N3Vector>& nodes,
                                                                    double offsetX, double offsetY);
};

}  // namespace mx
