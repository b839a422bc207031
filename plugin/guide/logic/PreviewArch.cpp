#include "plugin/guide/logic/PreviewArch.h"

#include "platform/Log.h"

namespace mx::guide {

float PreviewArch::contourValue(float) {
    platform::log("PreviewArch::contourValue not available yet");
    return 0.0f;
}

vtkSmartPointer<vtkPolyData> PreviewArch::build(const ArchInput&, MXVolumeContext&) {
    platform::log("PreviewArch::build not available yet");
    return nullptr;
}

}  // namespace mx::guide
