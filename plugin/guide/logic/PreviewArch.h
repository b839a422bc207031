#pragma once
// The preview arch: the clip boxes (and the palatal region) painted into a blank grid of the
// surface volume's layout (grown for a thick guide), the tubes above the sleeves cut out, kept
// within the thickness of the surface (the middle of the surface volume's shell) and meshed at the
// thickness-dependent contour value, the side over the teeth the thickness from the surface;
// optionally coloured by the distance to the antagonist.
#include <cstdint>
#include <memory>
#include <vector>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "plugin/volume/MXVolumeContext.h"
#include "plugin/volume/MXVolumeData.h"
#include "plugin/volume/MXVoxelGrid.h"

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
    // 1611 - 368 t up to 4 mm (875 at 2 mm, 139 at 4 mm), computed in double; above 4 mm it falls
    // on from 139 as steeply at first, but ever more slowly, and stays above 0. The clip boxes'
    // sides (the band's edges and ends) are meshed at it, as they always were.
    static constexpr double kLinearThicknessLimit = 4.0;
    static constexpr double kContourPerMillimetre = 368.0;
    static float contourValue(float thickness);
    // The surface volume's shell: the voxels within two of a voxel the surface passes through, so
    // its sides lie 2.5 voxels from the surface (its middle) on average.
    static constexpr double kShellHalfWidth = 2.5;
    // Keeps of `grid` (solid 2000 within the clip boxes, 0 elsewhere; the geometry `g`) what lies
    // within `kept` mm of the surface, the surface taken to run through the middle of the surface
    // volume's shell (`shell`, one byte a voxel of `g`, not 0 in the shell). A voxel s voxels from
    // that middle (inside the shell: its half-width and a half less the distance to the nearest voxel
    // outside it; outside: its half-width less a half plus the distance to the nearest voxel of it)
    // holds at most 1000 + 1000 (kept / spacing - s), within 0 .. 2000: a ramp across the kept
    // distance, so that a farther one never makes less of the arch. False when the distances cannot
    // be had.
    static bool keepWithinReach(float* grid, const std::vector<uint8_t>& shell, const GridGeometry& g, double kept);
    // How far to keep the arch (keepWithinReach) for its side to lie `reach` mm from the surface
    // once the preview's mesher has smoothed it (a Gaussian of `sigma` voxels, radius factor sigma,
    // on a grid of `spacing` mm) and meshed it at `contour`: found on a flat shell, kept as far on
    // both sides of the surface. A farther reach is never kept nearer.
    static double keptReach(double reach, double spacing, double sigma, float contour);
    // Null when no mesh results.
    static vtkSmartPointer<vtkPolyData> build(const ArchInput& input, MXVolumeContext& context);
};

}  // namespace mx::guide
