#pragma once
// What the other subsystems call of the teeth (implemented in plugin/teeth, which registers its
// implementation when the plug-in library loads).
//
// Main thread only.
class SRView;

namespace mx {

class MXTeethServices {
public:
    virtual ~MXTeethServices() = default;

    // The registered implementation (null when the teeth subsystem is not part of the library).
    static MXTeethServices* shared();
    static void setShared(MXTeethServices* services);

    // Opens the tooth window of the view for adding a tooth.
    virtual void openAddToothWindowController(SRView* view) = 0;
};

}  // namespace mx
