#pragma once
// Shapes placed on a sleeve axis: the sleeve ring of the preview, a unit shape (a closed
// unit-diameter, unit-height cylinder along z centred on the origin) scaled and placed between two
// points, and the tube cut above each sleeve into the preview. Every shape is turned from +z onto
// the axis by the same rotation rule, opposite directions included.
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "plugin/plan/MXDrillSleeve.h"

namespace mx::guide {

class SleeveShapes {
public:
    // An annulus of the two radii extruded from start to end.
    static vtkSmartPointer<vtkPolyData> ring(double innerRadius, double outerRadius, const double start[3],
                                             const double end[3]);
    // The unit shape with radius `radius`, from start to end; optionally subdivided once.
    static vtkSmartPointer<vtkPolyData> placeShape(vtkPolyData* unitShape, double radius, const double start[3],
                                                   const double end[3], bool subdivide);
    // The bounds placeShape's result would have, from the unit shape's points alone.
    static void placedShapeBounds(vtkPoints* unitShapePoints, double radius, const double start[3], const double end[3],
                                  double bounds[6]);
    // The tube above a sleeve; null for an anchor-pin or bone-screw sleeve in the preview.
    static vtkSmartPointer<vtkPolyData> topTube(const MXDrillSleeve& sleeve, float guideThickness, bool preview);
    // The axis of that tube, from `from` to `to`, and its radius; false where there is no tube.
    static bool topTubeAxis(const MXDrillSleeve& sleeve, float guideThickness, bool preview, double from[3], double to[3],
                            double& radius);
};

}  // namespace mx::guide
