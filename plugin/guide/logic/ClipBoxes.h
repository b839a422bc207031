#pragma once
// Clip boxes along the guide nodes: for each pair of neighbouring nodes of a range, a hexahedron
// that bounds the guide band between them (its corners from each node's element settings and the
// jaw), and the connection boxes of a three-node curve (fixed 4.5 x 2 mm rings along given
// directions). Each chain of k boxes is one closed mesh of 4k + 2 quads sharing the corners.
//
// Pure geometry on the given guide or curve (a worker may pass a snapshot); the jaw comes in as an
// argument. A refused range gives null.
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "plugin/plan/MXDrillGuide.h"

namespace mx::guide {

class ClipBoxes {
public:
    // Four corners per node of firstNode..lastNode (vestibular near, far, lingual far, near); the
    // end nodes of the curve pushed outwards along the curve by distalOffset.
    static vtkSmartPointer<vtkPoints> guideCorners(const MXDrillGuide& guide, bool maxillary, int firstNode, int lastNode,
                                                   float distalOffset);
    // The box chain of those corners; null without a guide, below two nodes or past the last node.
    static vtkSmartPointer<vtkPolyData> guideChain(const MXDrillGuide* guide, bool maxillary, int firstNode, int lastNode,
                                                   double distalOffset);
    // Connection corners of a three-node curve: the first ring across v1, the later ones along v2.
    static vtkSmartPointer<vtkPoints> connectionCorners(const CPRCurvedPath& curve, int firstNode, int lastNode,
                                                        const double v1[3], const double v2[3]);
    static vtkSmartPointer<vtkPolyData> connectionChain(const CPRCurvedPath* curve, int firstNode, int lastNode,
                                                        const double v1[3], const double v2[3]);
};

}  // namespace mx::guide
