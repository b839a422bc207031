#pragma once
// What the other subsystems call of the model slots (implemented in plugin/models, which registers
// its implementation when the plug-in library loads).
//
// Main thread only.
class SRView;

namespace mx {

class MXModelServices {
public:
    virtual ~MXModelServices() = default;

    // The registered implementation (null when the models subsystem is not part of the library).
    static MXModelServices* shared();
    static void setShared(MXModelServices* services);

    // Remembers the matching pair of the view (0 to 3) and the one it replaces.
    virtual void setICPMode(SRView* view, long icpMode) = 0;
};

}  // namespace mx
