#pragma once
// What the other subsystems call of the surgical guide (implemented in plugin/guide, which registers
// its implementation when the plug-in library loads).
//
// Main thread only.
#include <memory>

class SRView;

namespace mx {

class MXDrillGuide;

class MXGuideServices {
public:
    virtual ~MXGuideServices() = default;

    // The registered implementation (null when the guide subsystem is not part of the library).
    static MXGuideServices* shared();
    static void setShared(MXGuideServices* services);

    // The guide of the 3D view, null when none.
    virtual std::shared_ptr<MXDrillGuide> getDrillGuide(SRView* view) const = 0;
};

}  // namespace mx
