/*
 * Turns rings of corner points into a surface. Each pair of neighbouring rings becomes one solid
 * cell of a grid, and the geometry filter keeps just the faces that no two cells share.
 */
#include "plugin/models/logic/CellChain.h"

#include <vtkGeometryFilter.h>
#include <vtkIdList.h>
#include <vtkUnstructuredGrid.h>

namespace mx {

int cellChainRingSize(VTKCellType type) {
    switch (type) {
    case VTK_HEXAHEDRON:
        return 4;
    case VTK_HEXAGONAL_PRISM:
        return 6;
    default:
        return 0;
    }
}

vtkSmartPointer<vtkPolyData> cellChain(VTKCellType type, int cells, vtkPoints* corners) {
    const int ring = cellChainRingSize(type);
    if (ring == 0 || !corners || cells < 1 || corners->GetNumberOfPoints() < ring * vtkIdType(cells + 1)) return nullptr;

    auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
    grid->SetPoints(corners);  // shared, not copied
    grid->Allocate(cells);
    auto ids = vtkSmartPointer<vtkIdList>::New();
    ids->SetNumberOfIds(2 * ring);
    for (int c = 0; c < cells; ++c) {
        // For hexahedra, cell 1 takes the ids 4 to 11, so its first ring is cell 0's second; these
        // common ids let the filter drop the face between them.
        for (int k = 0; k < 2 * ring; ++k) ids->SetId(k, ring * c + k);
        grid->InsertNextCell(type, ids);
    }
    auto surface = vtkSmartPointer<vtkGeometryFilter>::New();
    surface->SetInputData(grid);
    surface->Update();
    vtkSmartPointer<vtkPolyData> result = surface->GetOutput();
    return result;
}

}  // namespace mx
