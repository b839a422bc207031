#pragma once
// The six planes of a hexahedron given by its eight corners: c0..c3 one face in order around it,
// c4..c7 the opposite face, c(i + 4) opposite c(i). For a box whose face c0..c3 runs
// counter-clockwise seen from the side of c4..c7, the normals point into the box; with `reverse`
// every normal is turned the other way (out of the box).
//
// Plane p has an origin and two more corners (table in ClipPlanes.cpp); its normal is the unit
// vector along (first - origin) x (second - origin), reverse swapping first and second. The
// origins are c0, c1, c2, c3, c4, c5 in plane order. Plain arithmetic on the given corners: safe on
// any thread (the guide build calls it on its worker).
#include <vtkPlanes.h>
#include <vtkSmartPointer.h>

namespace mx::guide {

class ClipPlanes {
public:
    static vtkSmartPointer<vtkPlanes> planesForPoints(const double corners[8][3], bool reverse);
};

}  // namespace mx::guide
