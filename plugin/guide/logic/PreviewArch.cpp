#include "plugin/guide/logic/PreviewArch.h"

#include <QString>

#include <vtkPoints.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/QtLog.h"
#include "plugin/volume/MXVolumeDistance.h"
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

// The surface volume's layout grown by `pad` voxels on every side; the voxels keep their centres.
// False when the grown grid has no voxel.
bool paddedLayout(const double bounds[6], const double spacing[3], int pad, double paddedBounds[6]) {
    const GridGeometry inner(bounds, spacing);
    for (int a = 0; a < 3; ++a) {
        const int dim = inner.dim(a) + 2 * pad;
        paddedBounds[2 * a] = bounds[2 * a] - pad * spacing[a];
        // Half a voxel short of the last voxel's far face: the grid's sizing rounds up to it.
        paddedBounds[2 * a + 1] = paddedBounds[2 * a] + (dim - 0.5) * spacing[a];
    }
    const GridGeometry outer(paddedBounds, spacing);
    for (int a = 0; a < 3; ++a)
        if (outer.dim(a) != inner.dim(a) + 2 * pad) return false;
    return inner.voxelCount() > 0;
}

// Clears every voxel of `grid` (the padded layout) outside the surface volume's shell grown by
// `growth` voxels (Euclidean, between voxel centres). False when the distances cannot be had.
bool keepWithinShell(float* grid, const MXVolumeData& surface, const double bounds[6], const double spacing[3],
                     int pad, const double paddedBounds[6], int growth) {
    const GridGeometry inner(bounds, spacing), outer(paddedBounds, spacing);
    if (uint64_t(inner.voxelCount()) * sizeof(float) != surface.dataSize()) return false;
    std::vector<uint8_t> shell(size_t(outer.voxelCount()), 0);
    const float* kept = surface.volumeData();
    const int nx = inner.dim(0), ny = inner.dim(1), nz = inner.dim(2);
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                if (kept[inner.index(i, j, k)] == float(VoxelCode::Inside)) shell[size_t(outer.index(i + pad, j + pad, k + pad))] = 1;
    if (growth > 0) {
        SeedDistances near;
        if (!distanceToSeeds(shell, outer, false, near)) return false;
        const double h = std::max({spacing[0], spacing[1], spacing[2]});
        const float limit = float((growth * h) * (growth * h) * (1.0 + 1e-6));
        for (size_t i = 0; i < shell.size(); ++i) shell[i] = near.squared[i] <= limit ? 1 : 0;
    }
    for (size_t i = 0; i < shell.size(); ++i)
        if (!shell[i]) grid[i] = 0.0f;
    return true;
}

}  // namespace

PreviewArch::Shell PreviewArch::shellFor(double reach, double spacing, double sigma) {
    // In voxels, from the middle of the shell (the voxel the surface passes through): the grown shell
    // spans -half .. half; smoothed, a flat one takes the value V(m) at voxel m, and the mesher
    // interpolates linearly between voxel centres.
    const double r = std::max(0.0, reach) / spacing;
    Shell shell;
    shell.growth = std::max(0, int(std::lround(r - kShellHalfWidth)));
    const int half = 2 + shell.growth;
    const int radius = std::max(0, int(sigma * sigma));
    std::vector<double> weight(size_t(2 * radius + 1));
    double sum = 0.0;
    for (int k = -radius; k <= radius; ++k) sum += weight[size_t(k + radius)] = std::exp(-double(k * k) / (2.0 * sigma * sigma));
    auto value = [&](int m) {
        double v = 0.0;
        for (int k = -radius; k <= radius; ++k)
            if (std::abs(m - k) <= half) v += weight[size_t(k + radius)];
        return double(VoxelCode::Inside) * v / sum;
    };
    const int m = int(std::floor(r));
    const double f = r - m;
    shell.contour = float((1.0 - f) * value(m) + f * value(m + 1));
    return shell;
}

vtkSmartPointer<vtkPolyData> PreviewArch::build(const ArchInput& input, MXVolumeContext& context) {
    platform::log("Start _archFromCurrentNodes");
    if (!input.surface || input.surface->dataSize() == 0 || !input.clipBoxes) return nullptr;
    const std::shared_ptr<const MXVolumeData> surface = input.surface;  // held for the whole call

    // The preview always completes: the guide build's cancel flags do not reach it.
    MXVolumeContext quiet = context.withoutCancelFlags();
    MXVolumeToolkit toolkit(quiet);

    double bounds[6];
    surface->getBounds(bounds);
    const double* spacing = input.spacing;

    const double reach = double(input.thickness) + input.extraReach;
    const double sigma = toolkit.standardDeviationFromSpacing(spacing);
    const Shell shell = shellFor(reach, spacing[2], sigma);
    platform::log(QString::asprintf("Contour:%f for thickness:%f", double(shell.contour), double(input.thickness)));
    // The grown shell, and the smoothed arch of a thick guide, reach further out than the surface
    // volume's margin: meshed in the volume's own grid they would be cut open at the grid's faces.
    // The arch is made in the grid grown by the growth and the smoothing's reach, empty there.
    const int pad = shell.growth + int(sigma * sigma) + 2;
    double paddedBounds[6];
    if (!paddedLayout(bounds, spacing, pad, paddedBounds)) return nullptr;
    const GridGeometry outer(paddedBounds, spacing);
    // The clip boxes write every voxel of it.
    float* grid = static_cast<float*>(std::malloc(size_t(outer.voxelCount()) * sizeof(float)));
    if (!grid) return nullptr;
    toolkit.addToBlankVolumeData(grid, input.clipBoxes, paddedBounds, spacing);
    if (input.palatal) toolkit.addToVolumeData(grid, input.palatal, paddedBounds, spacing);
    for (const auto& hole : input.holes)
        if (hole) toolkit.substractToVolumeData(grid, hole, paddedBounds, spacing);
    if (!keepWithinShell(grid, *surface, bounds, spacing, pad, paddedBounds, shell.growth)) {
        std::free(grid);
        return nullptr;
    }
    // The mesher frees the grid on every path.
    vtkSmartPointer<vtkPolyData> arch = toolkit.polydataFromVolumeDataLR(grid, paddedBounds, spacing, shell.contour, true);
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
