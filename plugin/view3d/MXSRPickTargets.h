#pragma once
// Where a point picked on a surface of the 3D view with the host's 3D point tool goes when a view
// mode takes such points (the matching mode takes them as landmarks), and where a matching landmark
// goes: the features register their receivers here from their own sources. (The points of the
// plug-in's 3D tools go to the pick handlers of their tools, MXSRTools.h.)
//
// Points are three doubles in patient millimetres. Main thread only.
#include <functional>
#include <map>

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

    // A point of the host's 3D point tool picked while the view is in `mode`: the receiver takes it
    // instead of the host (no receiver: a host 3D point). An empty receiver removes the mode's.
    using HostPointReceiver = std::function<void(SRView* view, const double point[3])>;
    static void setHostPointReceiver(long mode, HostPointReceiver receiver);
    // The receiver of a mode, null when none.
    static const HostPointReceiver* hostPointReceiver(long mode);

    // Keeps the receivers as they are and puts them back at the end of its scope (tests that swap
    // receivers).
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LandmarkReceiver landmark_;
        std::map<long, HostPointReceiver> hostPoints_;
    };
};

}  // namespace mx
