// Cropping a mesh to a box: the volumetric builds cut the meshes they rasterise to their grid
// (with a small margin), so that skirts and far parts never reach beyond it.
#include <vtkBox.h>
#include <vtkClipPolyData.h>
#include <vtkPolyData.h>

#include "plugin/models/logic/MXMeshUtilities.h"

namespace mx {

vtkSmartPointer<vtkPolyData> MXMeshUtilities::polyDataCropPolyDataWithExtension(vtkPolyData* polyData, const double bounds[6],
                                                                                double margin) {
    if (!polyData) return nullptr;
    auto box = vtkSmartPointer<vtkBox>::New();
    box->SetBounds(bounds[0] - margin, bounds[1] + margin, bounds[2] - margin, bounds[3] + margin, bounds[4] - margin,
                   bounds[5] + margin);
    // The box's implicit function is negative inside: inside-out clipping at 0 keeps the inside.
    auto clip = vtkSmartPointer<vtkClipPolyData>::New();
    clip->SetInputData(polyData);
    clip->SetClipFunction(box);
    clip->InsideOutOn();
    clip->SetValue(0.0);
    clip->Update();
    auto out = vtkSmartPointer<vtkPolyData>::New();
    out->ShallowCopy(clip->GetOutput());
    return out;
}

}  // namespace mx
