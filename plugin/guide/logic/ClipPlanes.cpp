#include "plugin/guide/logic/ClipPlanes.h"

#include "platform/Log.h"

namespace mx::guide {

vtkSmartPointer<vtkPlanes> ClipPlanes::planesForPoints(const double (*)[3], bool) {
    platform::log("ClipPlanes::planesForPoints not available yet");
    return nullptr;
}

}  // namespace mx::guide
