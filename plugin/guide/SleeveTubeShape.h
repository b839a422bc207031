#pragma once
// The sleeve tube shape of the plug-in bundle, "shapes/c-ext-3.stl": a closed cylinder of unit
// diameter and unit height along z, centred on the origin, which SleeveShapes::placeShape scales
// and places on each sleeve axis.
//
// unitShape() reads it once for the whole program (thread-safe) and shares it: callers and workers
// may read it at the same time and must never change it (SleeveShapes::placeShape and
// placedShapeBounds only read its points and cells).
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

namespace platform {
class Bundle;
}

namespace mx::guide {

class SleeveTubeShape {
public:
    // The shape of the plug-in bundle, read at the first call. Null, with the error line
    // "Maxillon : *** missing ressource" at every call, when the bundle lacks it or it holds no
    // triangle.
    static vtkPolyData* unitShape();
    // The shape read from `bundle` now (a new mesh, points merged); null and the same error line
    // when it is missing or holds no triangle.
    static vtkSmartPointer<vtkPolyData> readFrom(const platform::Bundle& bundle);
};

}  // namespace mx::guide
