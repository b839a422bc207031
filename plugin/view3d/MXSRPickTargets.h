#pragma once
// Where a matching landmark picked on a surface of the 3D view goes: the matching registers its
// receiver here from its own sources. (The points of the plug-in's 3D tools go to the pick handlers
// of their tools, MXSRTools.h.)
//
// Points are three doubles in patient millimetres. Main thread only.
#include <functional>

class SRView;
class vtkActor;

namespace mx {

class MXSRPickTargets {
public:
    // A matching landmark: the point, whether it lies on the moved model (else on its target) and
    // its sphere marker (already in the view's renderer).
    using LandmarkReceiver = std::function<void(SRView* view, const double point[3], bool onSource, vtkActor* marker)>;

    static void setLandmarkReceiver(LandmarkReceiver receiver);
    static const LandmarkReceiver& landmarkReceiver();
};

}  // namespace mx
