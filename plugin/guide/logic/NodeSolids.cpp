#include "plugin/guide/logic/NodeSolids.h"

#include "platform/Log.h"

namespace mx::guide {

vtkSmartPointer<vtkPolyData> NodeSolids::clipBoxes(const MXDrillGuide*, bool) {
    platform::log("NodeSolids::clipBoxes not available yet");
    return nullptr;
}

vtkSmartPointer<vtkPolyData> NodeSolids::palatal(const MXDrillGuide*, bool) {
    platform::log("NodeSolids::palatal not available yet");
    return nullptr;
}

}  // namespace mx::guide
