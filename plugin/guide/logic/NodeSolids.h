#pragma once
// The solids the preview arch is carved from: the clip boxes along every guide node and the
// palatal region (the node polygon extruded towards the palate), for the given jaw.
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "plugin/plan/MXDrillGuide.h"

namespace mx::guide {

class NodeSolids {
public:
    // The end boxes reach this far beyond the first and last nodes (mm).
    static constexpr double kClipDistalOffset = 1.0;
    // The box chain over every node, its ends `distalOffset` beyond the end nodes; null below two
    // nodes.
    static vtkSmartPointer<vtkPolyData> clipBoxes(const MXDrillGuide* guide, bool maxillary,
                                                  double distalOffset = kClipDistalOffset);
    // The palatal region; null below three nodes.
    static vtkSmartPointer<vtkPolyData> palatal(const MXDrillGuide* guide, bool maxillary);
};

}  // namespace mx::guide
