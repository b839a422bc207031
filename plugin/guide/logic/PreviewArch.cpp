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

// The surface volume's shell in the padded layout, one byte a voxel; empty when the volume does not
// have the geometry of its bounds and the spacing.
std::vector<uint8_t> shellOf(const MXVolumeData& surface, const double bounds[6], const double spacing[3], int pad,
                             const GridGeometry& outer) {
    const GridGeometry inner(bounds, spacing);
    if (uint64_t(inner.voxelCount()) * sizeof(float) != surface.dataSize()) return {};
    std::vector<uint8_t> shell(size_t(outer.voxelCount()), 0);
    const float* kept = surface.volumeData();
    const int nx = inner.dim(0), ny = inner.dim(1), nz = inner.dim(2);
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                if (kept[inner.index(i, j, k)] == float(VoxelCode::Inside)) shell[size_t(outer.index(i + pad, j + pad, k + pad))] = 1;
    return shell;
}

}  // namespace

float PreviewArch::contourValue(float thickness) {
    // Thicker guides are meshed lower on the smoothed grid, which takes the clip boxes' sides further
    // out: 368 less per millimetre up to 4 mm (139); beyond 4 mm the value keeps falling as steeply
    // at first but ever more slowly, and stays above 0.
    const double t = double(thickness);
    if (t <= kLinearThicknessLimit) return float((t - 2.0) * -kContourPerMillimetre + 875.0);
    const double atLimit = (kLinearThicknessLimit - 2.0) * -kContourPerMillimetre + 875.0;
    return float(atLimit * std::exp(-(t - kLinearThicknessLimit) * kContourPerMillimetre / atLimit));
}

bool PreviewArch::keepWithinReach(float* grid, const std::vector<uint8_t>& shell, const GridGeometry& g, double kept) {
    const int64_t count = g.voxelCount();
    if (!grid || int64_t(shell.size()) != count || count <= 0) return false;
    const double h = std::max({g.spacing[0], g.spacing[1], g.spacing[2]});
    const double far = std::max(0.0, kept) / h;
    // Distances from the shell outside it, and from outside it within it.
    SeedDistances out, in;
    std::vector<uint8_t> outside(shell.size());
    for (size_t i = 0; i < shell.size(); ++i) outside[i] = shell[i] ? 0 : 1;
    if (!distanceToSeeds(shell, g, false, out) || !distanceToSeeds(outside, g, false, in)) return false;
    for (int64_t i = 0; i < count; ++i) {
        const bool within = shell[size_t(i)] != 0;
        const float squared = within ? in.squared[size_t(i)] : out.squared[size_t(i)];
        // No voxel outside the shell at all leaves the whole grid within it (and the reverse).
        const double d = std::isinf(squared) ? 1e9 : std::sqrt(double(squared)) / h;
        const double s = within ? kShellHalfWidth + 0.5 - d : kShellHalfWidth - 0.5 + d;
        const double cap = std::clamp(1000.0 + 1000.0 * (far - s), 0.0, 2000.0);
        if (grid[i] > cap) grid[i] = float(cap);
    }
    return true;
}

double PreviewArch::keptReach(double reach, double spacing, double sigma, float contour) {
    const double r = std::max(0.0, reach) / spacing, c = double(contour);
    const int radius = std::max(0, int(sigma * sigma));
    std::vector<double> weight(size_t(2 * radius + 1));
    double sum = 0.0;
    for (int k = -radius; k <= radius; ++k) sum += weight[size_t(k + radius)] = std::exp(-double(k * k) / (2.0 * sigma * sigma));
    // Where the smoothed flat shell kept within `a` voxels of its middle falls through the contour
    // value, in voxels from the middle, the mesher interpolating between voxel centres (0 when it
    // does not reach it).
    const auto crossing = [&](double a) {
        const int last = int(std::ceil(a)) + radius + 2;
        auto kept = [&](int m) { return std::clamp(1000.0 + 1000.0 * (a - std::abs(m)), 0.0, 2000.0); };
        auto smoothed = [&](int m) {
            double v = 0.0;
            for (int k = -radius; k <= radius; ++k) v += weight[size_t(k + radius)] * kept(m - k);
            return v / sum;
        };
        double previous = smoothed(0);
        if (previous < c) return 0.0;
        for (int m = 1; m <= last; ++m) {
            const double v = smoothed(m);
            if (v < c) return m - 1 + (previous - c) / (previous - v);
            previous = v;
        }
        return double(last);
    };
    double lo = 0.0, hi = r + radius + 4.0;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (crossing(mid) < r ? lo : hi) = mid;
    }
    return hi * spacing;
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
    const float contour = contourValue(input.thickness);
    platform::log(QString::asprintf("Contour:%f for thickness:%f", double(contour), double(input.thickness)));
    const double h = std::max({spacing[0], spacing[1], spacing[2]});
    const double kept = keptReach(reach, h, sigma, contour);
    // The arch of a thick guide, and its smoothing, reach further out than the surface volume's
    // margin: made in the volume's own grid it would be cut open at the grid's faces. It is made in
    // the grid grown by the reach beyond the shell and the smoothing's reach, empty there.
    const int pad = int(std::ceil(std::max(0.0, kept / h - kShellHalfWidth))) + 1 + int(sigma * sigma) + 2;
    double paddedBounds[6];
    if (!paddedLayout(bounds, spacing, pad, paddedBounds)) return nullptr;
    const GridGeometry outer(paddedBounds, spacing);
    const std::vector<uint8_t> shell = shellOf(*surface, bounds, spacing, pad, outer);
    if (shell.empty()) return nullptr;
    // The clip boxes write every voxel of it.
    float* grid = static_cast<float*>(std::malloc(size_t(outer.voxelCount()) * sizeof(float)));
    if (!grid) return nullptr;
    toolkit.addToBlankVolumeData(grid, input.clipBoxes, paddedBounds, spacing);
    if (input.palatal) toolkit.addToVolumeData(grid, input.palatal, paddedBounds, spacing);
    for (const auto& hole : input.holes)
        if (hole) toolkit.substractToVolumeData(grid, hole, paddedBounds, spacing);
    if (!keepWithinReach(grid, shell, outer, kept)) {
        std::free(grid);
        return nullptr;
    }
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
