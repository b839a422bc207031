#include "plugin/guide/logic/PreviewArch.h"

#include <QString>

#include <vtkPoints.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/QtLog.h"
#include "plugin/volume/MXVolumeToolkit.h"
#include "plugin/volume/MXVoxelGrid.h"
#include "plugin/volume/vtkMXDistancePolyDataFilter.h"

namespace mx::guide {

namespace {

// Distance colouring: only the side of the arch turned towards the opposite jaw is measured;
// every other point gets the largest distance.
constexpr double kMaxDistanceValue = 2.0;
constexpr double kMaxillaReferenceNormalZ = 1.0, kMaxillaNormalZMax = -0.2;
constexpr double kMandibleReferenceNormalZ = -1.0, kMandibleNormalZMax = 0.2;

vtkSmartPointer<vtkPolyData> withDistanceTo(vtkPolyData* arch, vtkPolyData* antagonist, bool maxillary) {
    const auto start = std::chrono::steady_clock::now();
    auto filter = vtkSmartPointer<vtkMXDistancePolyDataFilter>::New();
    filter->SetInputData(0, arch);
    filter->SetInputData(1, antagonist);
    filter->ComputeCellCenterDistanceOff();
    filter->CheckPointNormalsOn();
    filter->SetReferenceNormalZ(maxillary ? kMaxillaReferenceNormalZ : kMandibleReferenceNormalZ);
    filter->SetNormalZMax(maxillary ? kMaxillaNormalZMax : kMandibleNormalZMax);
    filter->SetMaxDistanceValue(kMaxDistanceValue);
    filter->Update();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    platform::logError(QString::asprintf("End distanceFilter. Exec time:%f sec", seconds));
    vtkSmartPointer<vtkPolyData> out = filter->GetOutput();
    return out;
}

// The grid (freed here) copied into one grown by the smoothing kernel's reach and two voxels more
// on every side, empty there; the voxels keep their centres. Null when it cannot be allocated.
float* padded(MXVolumeToolkit& toolkit, float* grid, const double bounds[6], const double spacing[3],
             double paddedBounds[6]) {
    const GridGeometry inner(bounds, spacing);
    const double sigma = toolkit.standardDeviationFromSpacing(spacing);
    const int pad = int(sigma * sigma) + 2;
    int dims[3];
    for (int a = 0; a < 3; ++a) {
        dims[a] = inner.dim(a) + 2 * pad;
        paddedBounds[2 * a] = bounds[2 * a] - pad * spacing[a];
        // Half a voxel short of the last voxel's far face: the grid's sizing rounds up to it.
        paddedBounds[2 * a + 1] = paddedBounds[2 * a] + (dims[a] - 0.5) * spacing[a];
    }
    const GridGeometry outer(paddedBounds, spacing);
    if (outer.dim(0) != dims[0] || outer.dim(1) != dims[1] || outer.dim(2) != dims[2] || inner.voxelCount() <= 0) {
        std::free(grid);
        return nullptr;
    }
    float* out = static_cast<float*>(std::calloc(size_t(outer.voxelCount()), sizeof(float)));
    if (out) {
        const int nx = inner.dim(0), ny = inner.dim(1), nz = inner.dim(2);
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < ny; ++j)
                std::memcpy(out + outer.index(pad, j + pad, k + pad), grid + inner.index(0, j, k),
                            sizeof(float) * size_t(nx));
    }
    std::free(grid);
    return out;
}

}  // namespace

float PreviewArch::contourValue(float thickness) {
    // Thicker guides are meshed lower on the smoothed shell, which makes the shell thicker: 368 less
    // per millimetre up to 4 mm (139). The smoothed shell falls to 0 a few voxels beyond the
    // surface, and that straight line reaches 0 at 4.38 mm, where nothing would be meshed; beyond
    // 4 mm the value keeps falling as steeply at first but ever more slowly, so that every thickness
    // is meshed, each thicker than the one below it.
    const double t = double(thickness);
    if (t <= kLinearThicknessLimit) return float((t - 2.0) * -kContourPerMillimetre + 875.0);
    const double atLimit = (kLinearThicknessLimit - 2.0) * -kContourPerMillimetre + 875.0;
    return float(atLimit * std::exp(-(t - kLinearThicknessLimit) * kContourPerMillimetre / atLimit));
}

vtkSmartPointer<vtkPolyData> PreviewArch::build(const ArchInput& input, MXVolumeContext& context) {
    platform::log("Start _archFromCurrentNodes");
    if (!input.surface || input.surface->dataSize() == 0 || !input.clipBoxes) return nullptr;
    const std::shared_ptr<const MXVolumeData> surface = input.surface;  // held for the whole call

    // The preview always completes: the guide build's cancel flags do not reach it.
    MXVolumeContext quiet = context.withoutCancelFlags();
    MXVolumeToolkit toolkit(quiet);

    // A grid of the surface volume's layout; the clip boxes write every voxel of it.
    float* grid = static_cast<float*>(std::malloc(surface->dataSize()));
    if (!grid) return nullptr;
    double bounds[6];
    surface->getBounds(bounds);
    const double* spacing = input.spacing;

    toolkit.addToBlankVolumeData(grid, input.clipBoxes, bounds, spacing);
    if (input.palatal) toolkit.addToVolumeData(grid, input.palatal, bounds, spacing);
    for (const auto& hole : input.holes)
        if (hole) toolkit.substractToVolumeData(grid, hole, bounds, spacing);
    surface->intersectionWithVolumeData(grid);

    const float contour = contourValue(input.thickness);
    platform::log(QString::asprintf("Contour:%f for thickness:%f", double(contour), double(input.thickness)));
    // The smoothed shell of a thick guide reaches further out than the surface volume's margin:
    // meshed in the volume's own grid it would be cut open at the grid's faces. It is meshed in the
    // grid grown by the smoothing's reach, empty there.
    double paddedBounds[6];
    grid = padded(toolkit, grid, bounds, spacing, paddedBounds);
    if (!grid) return nullptr;
    // The mesher frees the grid on every path.
    vtkSmartPointer<vtkPolyData> arch = toolkit.polydataFromVolumeDataLR(grid, paddedBounds, spacing, contour, true);
    if (!arch) {
        platform::logError(" Pd is NULL");
        return nullptr;
    }
    if (!arch->GetPoints()) {
        platform::logError(" pd->GetPoints() == NULL");
        return nullptr;
    }
    platform::log(QString::asprintf("_archFromCurrentNodesForPreview numberOfPoints:%llu",
                                    static_cast<unsigned long long>(arch->GetNumberOfPoints())));

    if (input.antagonist) {
        vtkSmartPointer<vtkPolyData> coloured = withDistanceTo(arch, input.antagonist, input.maxillary);
        if (coloured) return coloured;
    }
    return arch;
}

}  // namespace mx::guide
