#include "plugin/guide/logic/SleeveShapes.h"

#include "platform/Log.h"

namespace mx::guide {

vtkSmartPointer<vtkPolyData> SleeveShapes::ring(double, double, const double*, const double*) {
    platform::log("SleeveShapes::ring not available yet");
    return nullptr;
}

vtkSmartPointer<vtkPolyData> SleeveShapes::placeShape(vtkPolyData*, double, const double*, const double*, bool) {
    platform::log("SleeveShapes::placeShape not available yet");
    return nullptr;
}

void SleeveShapes::placedShapeBounds(vtkPoints*, double, const double*, const double*, double bounds[6]) {
    platform::log("SleeveShapes::placedShapeBounds not available yet");
    for (int i = 0; i < 6; ++i) bounds[i] = 0.0;
}

vtkSmartPointer<vtkPolyData> SleeveShapes::topTube(const MXDrillSleeve&, float, bool) {
    platform::log("SleeveShapes::topTube not available yet");
    return nullptr;
}

}  // namespace mx::guide
