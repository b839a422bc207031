#include "plugin/guide/logic/ClipBoxes.h"

#include "platform/Log.h"

namespace mx::guide {

vtkSmartPointer<vtkPoints> ClipBoxes::guideCorners(const MXDrillGuide&, bool, int, int, float) {
    platform::log("ClipBoxes::guideCorners not available yet");
    return nullptr;
}

vtkSmartPointer<vtkPolyData> ClipBoxes::guideChain(const MXDrillGuide*, bool, int, int, double) {
    platform::log("ClipBoxes::guideChain not available yet");
    return nullptr;
}

vtkSmartPointer<vtkPoints> ClipBoxes::connectionCorners(const CPRCurvedPath&, int, int, const double*, const double*) {
    platform::log("ClipBoxes::connectionCorners not available yet");
    return nullptr;
}

vtkSmartPointer<vtkPolyData> ClipBoxes::connectionChain(const CPRCurvedPath*, int, int, const double*, const double*) {
    platform::log("ClipBoxes::connectionChain not available yet");
    return nullptr;
}

vtkSmartPointer<vtkPolyData> ClipBoxes::boxMesh(int, int, vtkPoints*) {
    platform::log("ClipBoxes::boxMesh not available yet");
    return nullptr;
}

}  // namespace mx::guide
