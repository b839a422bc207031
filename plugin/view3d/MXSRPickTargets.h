#pragma once
// Where a point picked on a surface of the 3D view goes: the 3D features (rulers, teeth, guide,
// radiographic markers, smile line, occlusal points, teeth path, matching landmarks) register the
// receiver of their target here from their own sources, and the view's dispatcher
// (SRViewMXAdd::mx_throw3DPointOnSurface) hands each picked point to the receiver of the target the
// current 3D tool and view mode choose. A target without a receiver takes no point.
//
// Points are three doubles in patient millimetres. Main thread only.
#include <functional>

class SRView;
class vtkActor;

namespace mx {

enum class MXSRPickTarget {
    Ruler,                // tools 100 and 107: a point of the current ruler (the receiver ignores
                          // points while no ruler exists or it is not active)
    Tooth,                // tool 101
    ToothSupportedGuideNode,  // tool 102 in mode 1
    BoneSupportedGuideNode,   // tool 102 in any other mode
    GlassBall,            // tool 103
    SmileLine,            // tool 104
    OcclusalPoint,        // tool 105
    TeethPath,            // tool 106
};

class MXSRPickTargets {
public:
    using Receiver = std::function<void(SRView* view, const double point[3])>;
    // A matching landmark: the point, whether it lies on the moved model (else on its target) and
    // its sphere marker (already in the view's renderer).
    using LandmarkReceiver = std::function<void(SRView* view, const double point[3], bool onSource, vtkActor* marker)>;

    // Registers (or, with an empty function, removes) the receiver of a target.
    static void setReceiver(MXSRPickTarget target, Receiver receiver);
    static const Receiver& receiver(MXSRPickTarget target);
    static void setLandmarkReceiver(LandmarkReceiver receiver);
    static const LandmarkReceiver& landmarkReceiver();
};

}  // namespace mx
