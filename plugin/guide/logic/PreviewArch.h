#pragma once
// The preview arch: the clip boxes (and the palatal region) painted into a blank grid of the
// surface volume's size, the tubes above the sleeves cut out, intersected with the surface volume
// and meshed at the thickness-dependent contour value; optionally coloured by the distance to the
// antagonist.
#include <memory>
#include <vector>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "plugin/volume/MXVolumeContext.h"
#include "plugin/volume/MXVolumeData.h"

namespace mx::guide {

struct ArchInput {
    std::shared_ptr<const MXVolumeData> surface;  // held for the call
    double spacing[3] = {0.5, 0.5, 0.5};
    vtkSmartPointer<vtkPolyData> clipBoxes;
    vtkSmartPointer<vtkPolyData> palatal;              // null unless the view's palatal flag
    std::vector<vtkSmartPointer<vtkPolyData>> holes;  // tubes above the taken sleeves
    float thickness = 2.0f;
    vtkSmartPointer<vtkPolyData> antagonist;  // only when the distance colouring is asked for
    bool maxillary = true;
};

class PreviewArch {
public:
    // 1611 - 368 t up to 4 mm (875 at 2 mm, 139 at 4 mm), computed in double; above 4 mm it falls
    // on from 139 as steeply at first, but ever more slowly, and stays above 0: every thickness
    // gets a shell, thicker than at any lower thickness.
    static constexpr double kLinearThicknessLimit = 4.0;
    static constexpr double kContourPerMillimetre = 368.0;
    static float contourValue(float thickness);
    // Null when no mesh results.
    static vtkSmartPointer<vtkPolyData> build(const ArchInput& input, MXVolumeContext& context);
};

}  // namespace mx::guide
