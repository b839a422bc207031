#pragma once
// The demo's geometry: where a patient point lies on the arch curve's sections and on their
// transverse image, where a canal crosses a section, the point of a mesh nearest a point, a
// picture's frame around a mesh.

#include <QPointF>

#include <optional>
#include <vector>

#include <vtkSmartPointer.h>

#include "host/imaging/N3Geometry.h"
#include "platform/BoxedValues.h"

class CPRCurvedPath;
class CPRTransverseView;
class vtkPolyData;

namespace mxdemo {

// The section position whose plane holds `p`.
float sectionThrough(const CPRCurvedPath& curve, N3Vector p);

// The point of the middle transverse image that shows the patient point `p` of its section.
QPointF imagePoint(const CPRTransverseView& view, const CPRCurvedPath& curve, N3Vector p);

// Where the canal's centre line crosses the plane of the section at `s` (none when it does not).
std::optional<N3Vector> canalCrossing(const CPRCurvedPath& curve, const std::vector<N3Vector>& centreLine, double s);

// The nerve mark of the patient point `p` on the transverse section at `s`: its offset in mm from
// the centre of the transverse image (x across the section, y downwards), as imagePoint places it.
platform::Point2D relativeMark(const CPRCurvedPath& curve, double s, N3Vector p);

// The point of `mesh` nearest `p`.
N3Vector nearestOn(vtkPolyData* mesh, const N3Vector& p);

// A box of `mesh`'s bounds grown by `margin` on every side, as a frame for a picture.
vtkSmartPointer<vtkPolyData> frameAround(vtkPolyData* mesh, double margin);

}  // namespace mxdemo
