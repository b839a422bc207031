#pragma once
// The volume modelling toolkit: sizing voxel grids for meshes, rasterising meshes into grids with
// combine modes, blurs, normalisation, caps, extrusion, fills and the extraction of meshes from
// grids. The operations run to completion on the caller's thread, change the caller's buffer in
// place and keep no state between calls; what they need from the 3D view comes in the context.
// Qt-free.
#include <vtkSmartPointer.h>

#include <cstdint>

#include "plugin/volume/MXVolumeContext.h"
#include "plugin/volume/MXVoxelGrid.h"

class vtkPolyData;

namespace mx {

class MXVolumeToolkit {
public:
    explicit MXVolumeToolkit(MXVolumeContext& context) : context_(context) {}
    MXVolumeContext& context() const { return context_; }

    // ---- Sizing and rasterising (MXVolumeToolkit.cpp, MXVolumeRasterise.cpp) ----

    // ---- Blurs, normalisation, caps, extrusion, fills, mesh extraction (MXVolumeFilters.cpp,
    //      MXVolumeFills.cpp, MXVolumeExtract.cpp) ----

private:
    MXVolumeContext& context_;
};

}  // namespace mx
