#pragma once
// The six planes of a hexahedron given by its eight corners (0-3 one face, 4-7 the opposite one),
// normals outwards, or inwards when `reverse` is set.
#include <vtkPlanes.h>
#include <vtkSmartPointer.h>

namespace mx::guide {

class ClipPlanes {
public:
    static vtkSmartPointer<vtkPlanes> planesForPoints(const double corners[8][3], bool reverse);
};

}  // namespace mx::guide
