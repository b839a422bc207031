#pragma once
// The preview arch: the clip boxes (and the palatal region) painted into a blank grid of the
// surface volume's layout, the tubes above the sleeves cut out, intersected with the surface
// volume's shell (grown for thick guides) and meshed at the contour value that puts its outer side
// the thickness from the surface; optionally coloured by the distance to the antagonist.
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
    // The build's arch reaches this much further (mm): the build trims it back to the thickness
    // from the surface (BuildPipeline), so that its side over the teeth is not the coarse shell's.
    double extraReach = 0.0;
    vtkSmartPointer<vtkPolyData> antagonist;  // only when the distance colouring is asked for
    bool maxillary = true;
};

class PreviewArch {
public:
    // The extra reach of the build's arch (mm): more than the union's trimming ramp and the preview
    // shell's half a voxel of play, so that the trimmed side lies within the arch everywhere.
    static constexpr double kBuildExtraReach = 1.0;
    // The surface volume's shell: the voxels within two of a voxel the surface passes through, so
    // its outer side lies 2.5 voxels from the surface on average.
    static constexpr double kShellHalfWidth = 2.5;
    // How the arch reaches `reach` mm from the surface on a grid of `spacing` mm smoothed with a
    // Gaussian of `sigma` voxels (radius factor sigma, as the preview's mesher): the shell is grown
    // by `growth` voxels (as far as the reach needs beyond the shell's half-width, to the nearest
    // voxel) and meshed at `contour`, the smoothed value of a flat grown shell at `reach` from its
    // middle. A farther reach is never meshed nearer the surface.
    struct Shell {
        int growth = 0;
        float contour = 1000.0f;
    };
    static Shell shellFor(double reach, double spacing, double sigma);
    // Null when no mesh results.
    static vtkSmartPointer<vtkPolyData> build(const ArchInput& input, MXVolumeContext& context);
};

}  // namespace mx::guide
