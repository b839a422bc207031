#pragma once
// A chain of solid cells along rings of corners, as one closed surface mesh: the guide's clip boxes
// (hexahedra, four corners a ring) and the gum bar (hexagonal prisms, six corners a ring) are built
// this way.
//
// Stateless; any thread.
#include <vtkCellType.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

namespace mx {

// The corners a ring of a chain of `type` holds: 4 for hexahedra, 6 for hexagonal prisms, 0 for a
// type that makes no chain.
int cellChainRingSize(VTKCellType type);

// One cell of `type` per pair of neighbouring corner rings (cell c: the rings c and c + 1, corners
// ring * c .. ring * (c + 2) - 1 in VTK's point order of the cell), as the boundary surface of the
// chain. The corners are shared with the mesh, not copied. Null for a type that makes no chain,
// fewer than one cell, no corners or fewer than ring * (cells + 1) of them.
vtkSmartPointer<vtkPolyData> cellChain(VTKCellType type, int cells, vtkPoints* corners);

}  // namespace mx
