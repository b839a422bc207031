#include "plugin/guide/logic/BuildPipeline.h"

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkContourFilter.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkFloatArray.h>
#include <vtkIdTypeArray.h>
#include <vtkMath.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkPoints.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "plugin/guide/logic/ArchReach.h"
#include "plugin/guide/logic/BoneRegion.h"
#include "plugin/guide/logic/CoverWall.h"
#include "plugin/guide/logic/GuideClearance.h"
#include "plugin/guide/logic/Pockets.h"
#include "plugin/guide/logic/SleeveShapes.h"
#include "plugin/models/logic/MXMeshUtilities.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/volume/MXGridMemory.h"
#include "plugin/volume/MXSurfaceFit.h"
#include "plugin/volume/MXVolumeGaussian.h"
#include "plugin/volume/MXVolumeToolkit.h"
#include "plugin/volume/MXVoxelGrid.h"

namespace mx::guide {

namespace {

constexpr double kUnionSpacing = 0.3;
constexpr double kUnionSleeveExtra = 1.5 * kUnionSpacing;
constexpr double kUnionSigma = 2.0;
constexpr double kUnionRadiusFactor = 2.0;
constexpr double kBoundsSleeveExtra = 2.0;
constexpr double kBoundsMargin = 1.0;
constexpr double kClearance = 0.1;
// How far inside the scan's open edge (in plan) the arch of a guide on a scan ends: the union's
// smoothing and the fine grid's voxels move that end by less.
constexpr double kScanEdgeMargin = 0.2;
constexpr int kBlurRadius = 7;
constexpr int kSmoothAntagonistBlurRadius = 18;
constexpr double kHoleBeyondSleeve = 2.0;
// The guide's grid holds whole numbers only (solid, empty and the blurs' truncated averages), so a
// voxel can equal the iso value exactly; the iso-surface then puts several unconnected vertices on
// that voxel's centre, and a mesh read by coordinates (the exported STL) is pinched there into
// non-manifold edges. Half a unit below the iso value no voxel lies on the surface, which moves it
// by a negligible fraction of a voxel.
constexpr float kContour = float(VoxelCode::IsoValue) - 0.5f;
// The box blur's reach: its radius in voxels, but never further than at the coarsest resolution the
// guide types offer (0.1 mm a voxel). On the coarser grids a large design or a small memory budget
// brings (up to 0.3 mm), seven voxels would round a guide of 2 mm away over the last teeth and,
// kept from averaging beside the forbidden space, swell its thinner parts. (The smoothed
// antagonist's wide blur is the user's choice and keeps its 18 voxels.)
int blurVoxels(int radius, double spacing) {
    const double voxels = std::floor(radius * MXBSDrillGuideMinResolution / spacing + 1e-9);
    return std::clamp(int(std::min(voxels, double(radius))), 1, radius);
}
// The mesher's own box blur of the fine grid (MXVolumeToolkit::polydataFromVolumeData2), in voxels.
constexpr int kMesherBlurVoxels = 2;
// From this spacing on, the arch is written into the fine grid with its sides between the voxel
// centres (ArchReach::placeSurface): half a voxel is 0.05 mm there. Finer grids put them near enough.
constexpr double kPlacedSurfaceSpacing = 0.1 - 1e-9;
// Marks the space of the teeth to extract while the clearance is measured (then 0): neither solid,
// forbidden nor a blur's mark.
constexpr float kRemovedMark = 50000.0f;

std::string format(const char* pattern, double value) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

bool hasPoints(vtkPolyData* mesh) { return mesh && mesh->GetNumberOfPoints() > 0; }

void widen(double bounds[6], const double other[6]) {
    for (int a = 0; a < 3; ++a) {
        bounds[2 * a] = std::min(bounds[2 * a], other[2 * a]);
        bounds[2 * a + 1] = std::max(bounds[2 * a + 1], other[2 * a + 1]);
    }
}

// A grid owned by the pipeline's memory hooks: released once, when the scope ends or earlier.
class Grid {
public:
    Grid(float* data, std::function<void(float*)> release) : data_(data), release_(std::move(release)) {}
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;
    ~Grid() { reset(); }
    float* get() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }
    void reset() {
        if (data_) release_(data_);
        data_ = nullptr;
    }

private:
    float* data_;
    std::function<void(float*)> release_;
};

BuildResult failed(BuildFailure failure, const std::string& reason) {
    BuildResult result;
    result.failure = failure;
    result.reason = reason;
    if (!reason.empty()) platform::logError(reason);
    return result;
}

// The mesh's connected regions, read the way an exported STL is read: points at the same place are
// one point, whatever their ids (the normals split the mesh along its sharp edges into patches that
// share only coordinates). region[c] is the region of cell c (-1: a cell without points), numbered
// from 0 in the order of their first cell; returns the number of regions.
vtkIdType regionsByCoordinates(vtkPolyData* mesh, std::vector<vtkIdType>& region) {
    const vtkIdType n = mesh->GetNumberOfPoints();
    std::vector<vtkIdType> order(static_cast<size_t>(n));
    for (vtkIdType i = 0; i < n; ++i) order[size_t(i)] = i;
    std::vector<std::array<double, 3>> at(static_cast<size_t>(n));
    for (vtkIdType i = 0; i < n; ++i) mesh->GetPoint(i, at[size_t(i)].data());
    std::sort(order.begin(), order.end(), [&at](vtkIdType x, vtkIdType y) { return at[size_t(x)] < at[size_t(y)]; });
    std::vector<vtkIdType> root(static_cast<size_t>(n));
    for (vtkIdType i = 0; i < n; ++i) root[size_t(i)] = i;
    auto find = [&root](vtkIdType x) {
        while (root[size_t(x)] != x) x = root[size_t(x)] = root[size_t(root[size_t(x)])];
        return x;
    };
    auto join = [&](vtkIdType x, vtkIdType y) {
        x = find(x), y = find(y);
        if (x != y) root[size_t(std::max(x, y))] = std::min(x, y);
    };
    for (size_t k = 1; k < order.size(); ++k)
        if (at[size_t(order[k])] == at[size_t(order[k - 1])]) join(order[k], order[k - 1]);
    const vtkIdType cells = mesh->GetNumberOfCells();
    vtkNew<vtkIdList> ids;
    std::vector<vtkIdType> first(static_cast<size_t>(cells), -1);
    for (vtkIdType c = 0; c < cells; ++c) {
        mesh->GetCellPoints(c, ids);
        for (vtkIdType k = 1; k < ids->GetNumberOfIds(); ++k) join(ids->GetId(0), ids->GetId(k));
        if (ids->GetNumberOfIds() > 0) first[size_t(c)] = ids->GetId(0);
    }
    region.assign(static_cast<size_t>(cells), -1);
    std::vector<vtkIdType> number(static_cast<size_t>(n), -1);
    vtkIdType regions = 0;
    for (vtkIdType c = 0; c < cells; ++c) {
        if (first[size_t(c)] < 0) continue;
        vtkIdType& r = number[size_t(find(first[size_t(c)]))];
        if (r < 0) r = regions++;
        region[size_t(c)] = r;
    }
    return regions;
}

// What each region encloses, in one pass over the cells: its signed volume (divergence theorem
// about the mean of its points, so that a flat patch, which closes nothing, gets none whatever else
// the mesh holds) and the size of its bounds.
struct RegionVolume {
    double volume = 0.0;
    double size = 0.0;  // the largest extent of its bounds
};

// The signed volume a polygon's fan of triangles spans with a centre (divergence theorem, one
// cell's share): positive when the polygon turns away from the centre.
double cellVolumeAbout(vtkPolyData* mesh, vtkIdType cell, vtkIdList* ids, const double centre[3]) {
    mesh->GetCellPoints(cell, ids);
    if (ids->GetNumberOfIds() < 3) return 0.0;
    double volume = 0.0;
    double p[3][3];
    mesh->GetPoint(ids->GetId(0), p[0]);
    for (vtkIdType k = 1; k + 1 < ids->GetNumberOfIds(); ++k) {
        mesh->GetPoint(ids->GetId(k), p[1]);
        mesh->GetPoint(ids->GetId(k + 1), p[2]);
        double q[3][3];
        for (int v = 0; v < 3; ++v)
            for (int a = 0; a < 3; ++a) q[v][a] = p[v][a] - centre[a];
        volume += vtkMath::Determinant3x3(q[0], q[1], q[2]) / 6.0;
    }
    return volume;
}

std::vector<RegionVolume> regionVolumes(vtkPolyData* mesh, const std::vector<vtkIdType>& region, vtkIdType regions) {
    const size_t count = static_cast<size_t>(regions);
    std::vector<std::array<double, 3>> mean(count, {0, 0, 0});
    std::vector<double> used(count, 0.0);
    std::vector<std::array<double, 6>> bounds(count, {1e300, -1e300, 1e300, -1e300, 1e300, -1e300});
    vtkNew<vtkIdList> ids;
    for (vtkIdType cell = 0; cell < vtkIdType(region.size()); ++cell) {
        if (region[size_t(cell)] < 0) continue;
        const size_t r = size_t(region[size_t(cell)]);
        mesh->GetCellPoints(cell, ids);
        for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k) {
            double p[3];
            mesh->GetPoint(ids->GetId(k), p);
            for (int a = 0; a < 3; ++a) {
                mean[r][size_t(a)] += p[a];
                bounds[r][size_t(2 * a)] = std::min(bounds[r][size_t(2 * a)], p[a]);
                bounds[r][size_t(2 * a + 1)] = std::max(bounds[r][size_t(2 * a + 1)], p[a]);
            }
            used[r] += 1.0;
        }
    }
    std::vector<RegionVolume> out(count);
    for (size_t r = 0; r < count; ++r) {
        for (int a = 0; a < 3; ++a) {
            if (used[r] > 0) mean[r][size_t(a)] /= used[r];
            out[r].size = std::max(out[r].size, bounds[r][size_t(2 * a + 1)] - bounds[r][size_t(2 * a)]);
        }
    }
    for (vtkIdType cell = 0; cell < vtkIdType(region.size()); ++cell) {
        if (region[size_t(cell)] < 0) continue;
        const size_t r = size_t(region[size_t(cell)]);
        out[r].volume += cellVolumeAbout(mesh, cell, ids, mean[r].data());
    }
    return out;
}

// Whether p lies within a taken sleeve's shape (its outer radius and `margin`, along its axis from
// `extra` before its start to `extra` beyond its end).
bool withinASleeve(const BuildSnapshot& snapshot, const double p[3], double extra, double margin) {
    for (const BuildSleeve& entry : snapshot.sleeves) {
        if (!entry.sleeve || entry.discarded) continue;
        double s[3], e[3];
        entry.sleeve->axisSegment(s, e, extra);
        const double axis[3] = {e[0] - s[0], e[1] - s[1], e[2] - s[2]}, w[3] = {p[0] - s[0], p[1] - s[1], p[2] - s[2]};
        const double length2 = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
        if (!(length2 > 0.0)) continue;
        const double t = (w[0] * axis[0] + w[1] * axis[1] + w[2] * axis[2]) / length2;
        if (t < 0.0 || t > 1.0) continue;
        double across2 = 0.0;
        for (int a = 0; a < 3; ++a) across2 += std::pow(w[a] - t * axis[a], 2);
        if (across2 <= std::pow(entry.sleeve->outerRadius() + margin, 2)) return true;
    }
    return false;
}

}  // namespace

bool BuildSnapshot::containsImplant() const {
    for (const BuildSleeve& s : sleeves)
        if (s.sleeve && !s.discarded) return true;
    return false;
}

BuildPipeline::BuildPipeline(MXVolumeContext& context, GridMemory memory) : context_(context), memory_(std::move(memory)) {
    if (!memory_.allocate) memory_.allocate = [](size_t count) { return allocateZeroedGrid(count); };
    if (!memory_.release) memory_.release = [](float* grid) { std::free(grid); };
}

bool BuildPipeline::cancelled() const { return context_.drillGuideCancelled(); }

bool BuildPipeline::reach(const char* stage) const {
    if (context_.stageReached) context_.stageReached(stage);
    return cancelled();
}

float* BuildPipeline::allocate(size_t count) { return count > 0 ? memory_.allocate(count) : nullptr; }

void BuildPipeline::release(float* grid) {
    if (grid) memory_.release(grid);
}

void BuildPipeline::guideBounds(const BuildSnapshot& snapshot, vtkPolyData* arch, double bounds[6]) {
    guideBounds(snapshot.sleeves, arch, bounds);
}

void BuildPipeline::guideBounds(const std::vector<BuildSleeve>& sleeves, vtkPolyData* arch, double bounds[6]) {
    platform::log("Start _boundsForDrillGuide");
    bool started = false;
    if (arch) {
        arch->GetBounds(bounds);
        started = true;
    }
    for (const BuildSleeve& entry : sleeves) {
        if (!entry.sleeve) continue;
        double s[3], e[3];
        entry.sleeve->axisSegment(s, e, kBoundsSleeveExtra);
        vtkSmartPointer<vtkPolyData> tube = MXMeshUtilities::tubeLight(entry.sleeve->outerRadius(), 20, s, e);
        if (!hasPoints(tube)) continue;
        double tubeBounds[6];
        tube->GetBounds(tubeBounds);
        if (started) {
            widen(bounds, tubeBounds);
        } else {
            for (int i = 0; i < 6; ++i) bounds[i] = tubeBounds[i];
            started = true;
        }
    }
    for (int a = 0; a < 3; ++a) {
        bounds[2 * a] -= kBoundsMargin;
        bounds[2 * a + 1] += kBoundsMargin;
    }
    char line[256];
    std::snprintf(line, sizeof line, "drillGuide bounds : %f %f %f %f %f %f", bounds[0], bounds[1], bounds[2],
                  bounds[3], bounds[4], bounds[5]);
    platform::log(line);
}

BuildResult BuildPipeline::fitsScan(vtkPolyData* guide, vtkPolyData* scan, double spacing,
                                    const std::vector<vtkSmartPointer<vtkPolyData>>& teethToExtract,
                                    const std::function<bool()>& cancelled) {
    SurfaceFitOptions options;
    options.removed = teethToExtract;
    options.depth = spacing / 10.0;
    options.facingReach = 0.0;
    options.cancelled = cancelled;
    const SurfaceFit fit = measureSurfaceFit(guide, scan, options);
    if (fit.cancelled) return failed(BuildFailure::Cancelled, {});
    char line[256];
    std::snprintf(line, sizeof line, "Guide on the scan: %lld of %lld scan vertices inside (%lld deeper than %.4f mm, the deepest %.4f mm)",
                  static_cast<long long>(fit.inside), static_cast<long long>(fit.vertices),
                  static_cast<long long>(fit.insideDeeper), options.depth, fit.deepest);
    platform::log(line);
    if (fit.insideDeeper == 0) return {};
    std::snprintf(line, sizeof line, "*** %lld scan vertices lie inside the built guide, the deepest %.3f mm",
                  static_cast<long long>(fit.insideDeeper), fit.deepest);
    BuildResult result = failed(BuildFailure::InsideScan, line);
    result.insideVertices = static_cast<long long>(fit.insideDeeper);
    result.deepestInside = fit.deepest;
    for (int a = 0; a < 3; ++a) result.deepestAt[a] = fit.deepestAt[a];
    return result;
}

vtkSmartPointer<vtkPolyData> BuildPipeline::withoutDegenerateTriangles(vtkPolyData* mesh,
                                                                       const std::function<bool()>& cancelled) {
    if (!mesh || mesh->GetNumberOfCells() == 0 || !mesh->GetPoints()) return mesh;
    constexpr vtkIdType kPoll = 1 << 14;
    const auto stop = [&cancelled](vtkIdType step) { return step % kPoll == 0 && cancelled && cancelled(); };
    const vtkIdType n = mesh->GetNumberOfPoints();
    // Each point's first point at the same place, by a sort of the coordinates.
    std::vector<std::array<double, 3>> at(static_cast<size_t>(n));
    for (vtkIdType i = 0; i < n; ++i) {
        if (stop(i)) return nullptr;
        mesh->GetPoint(i, at[size_t(i)].data());
    }
    std::vector<vtkIdType> order(static_cast<size_t>(n)), same(static_cast<size_t>(n));
    for (vtkIdType i = 0; i < n; ++i) order[size_t(i)] = i;
    std::sort(order.begin(), order.end(), [&at](vtkIdType x, vtkIdType y) {
        return at[size_t(x)] != at[size_t(y)] ? at[size_t(x)] < at[size_t(y)] : x < y;
    });
    if (cancelled && cancelled()) return nullptr;
    for (size_t k = 0; k < order.size(); ++k)
        same[size_t(order[k])] = k > 0 && at[size_t(order[k])] == at[size_t(order[k - 1])] ? same[size_t(order[k - 1])] : order[k];
    // The triangles with three distinct places, their points numbered as they first appear.
    vtkCellArray* polys = mesh->GetPolys();
    std::vector<vtkIdType> newId(static_cast<size_t>(n), -1), firstOf;
    std::vector<vtkIdType> keptCells;
    auto connectivity = vtkSmartPointer<vtkIdTypeArray>::New();
    vtkIdType npts = 0;
    const vtkIdType* pts = nullptr;
    const vtkIdType cells = polys ? polys->GetNumberOfCells() : 0;
    for (vtkIdType c = 0; c < cells; ++c) {
        if (stop(c)) return nullptr;
        polys->GetCellAtId(c, npts, pts);
        if (npts != 3) continue;
        const vtkIdType a = same[size_t(pts[0])], b = same[size_t(pts[1])], d = same[size_t(pts[2])];
        if (a == b || b == d || d == a) continue;
        for (const vtkIdType p : {a, b, d}) {
            if (newId[size_t(p)] < 0) {
                newId[size_t(p)] = vtkIdType(firstOf.size());
                firstOf.push_back(p);
            }
            connectivity->InsertNextValue(newId[size_t(p)]);
        }
        keptCells.push_back(c);
    }
    // Cells before the triangles (vertices, lines: the mesher makes none) would shift the cell
    // data's ids: the triangles' cell data are taken by their place among the mesh's cells.
    const vtkIdType before = mesh->GetNumberOfVerts() + mesh->GetNumberOfLines();
    auto out = vtkSmartPointer<vtkPolyData>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetDataType(mesh->GetPoints()->GetDataType());
    points->SetNumberOfPoints(vtkIdType(firstOf.size()));
    out->GetPointData()->CopyAllocate(mesh->GetPointData(), vtkIdType(firstOf.size()));
    for (size_t k = 0; k < firstOf.size(); ++k) {
        if (stop(vtkIdType(k))) return nullptr;
        points->SetPoint(vtkIdType(k), at[size_t(firstOf[k])].data());
        out->GetPointData()->CopyData(mesh->GetPointData(), firstOf[k], vtkIdType(k));
    }
    out->SetPoints(points);
    auto offsets = vtkSmartPointer<vtkIdTypeArray>::New();
    offsets->SetNumberOfTuples(vtkIdType(keptCells.size() + 1));
    for (size_t k = 0; k <= keptCells.size(); ++k) offsets->SetValue(vtkIdType(k), vtkIdType(3 * k));
    auto triangles = vtkSmartPointer<vtkCellArray>::New();
    triangles->SetData(offsets, connectivity);
    out->SetPolys(triangles);
    out->GetCellData()->CopyAllocate(mesh->GetCellData(), vtkIdType(keptCells.size()));
    for (size_t k = 0; k < keptCells.size(); ++k)
        out->GetCellData()->CopyData(mesh->GetCellData(), before + keptCells[k], vtkIdType(k));
    return out;
}

vtkSmartPointer<vtkPolyData> BuildPipeline::keepLargeRegions(vtkPolyData* mesh, vtkIdType minCells) {
    auto kept = vtkSmartPointer<vtkPolyData>::New();
    if (!mesh || mesh->GetNumberOfCells() == 0) return kept;
    // Regions joined through points at the same place as well as through shared points: a small
    // patch between sharp edges is part of the guide, not a loose piece.
    std::vector<vtkIdType> region;
    const vtkIdType regions = regionsByCoordinates(mesh, region);
    const vtkIdType cells = mesh->GetNumberOfCells();
    std::vector<vtkIdType> size(static_cast<size_t>(regions), 0);
    for (vtkIdType c = 0; c < cells; ++c)
        if (region[size_t(c)] >= 0) ++size[size_t(region[size_t(c)])];
    kept->DeepCopy(mesh);
    // Nothing to drop (the usual guide): the copy as it is.
    if (std::all_of(region.begin(), region.end(), [&size, minCells](vtkIdType r) { return r >= 0 && size[size_t(r)] > minCells; }))
        return kept;
    kept->BuildCells();
    vtkIdType left = 0;
    for (vtkIdType c = 0; c < cells; ++c) {
        if (region[size_t(c)] >= 0 && size[size_t(region[size_t(c)])] > minCells) {
            ++left;
        } else {
            kept->DeleteCell(c);
        }
    }
    if (left == 0) return vtkSmartPointer<vtkPolyData>::New();
    kept->RemoveDeletedCells();
    // Points of dropped regions are left behind; they carry no cell.
    return kept;
}

double BuildPipeline::enclosedVolume(vtkPolyData* mesh) {
    if (!mesh || mesh->GetNumberOfCells() == 0) return 0.0;
    // About the mesh's centre, to keep the sums small.
    double b[6];
    mesh->GetBounds(b);
    const double c[3] = {(b[0] + b[1]) / 2, (b[2] + b[3]) / 2, (b[4] + b[5]) / 2};
    double volume = 0.0;
    vtkNew<vtkIdList> ids;
    for (vtkIdType cell = 0; cell < mesh->GetNumberOfCells(); ++cell) {
        volume += cellVolumeAbout(mesh, cell, ids, c);
    }
    return volume;
}

namespace {

// The regions of the mesh that are pieces (countParts), by the mesh's regions (regionsByCoordinates).
std::vector<vtkIdType> pieceRegions(vtkPolyData* mesh, std::vector<vtkIdType>& region) {
    if (!mesh || mesh->GetNumberOfCells() == 0) return {};
    // Read as the exported STL is read: by coordinates.
    const vtkIdType regions = regionsByCoordinates(mesh, region);
    if (regions == 0) return {};
    const std::vector<RegionVolume> regionsOf = regionVolumes(mesh, region, regions);
    // A region that encloses no volume (a flat patch, a sheet folded onto itself) is no piece: its
    // volume vanishes within the rounding of the sums, judged on the region's own size.
    std::vector<vtkIdType> closed;
    for (size_t r = 0; r < regionsOf.size(); ++r)
        if (std::fabs(regionsOf[r].volume) > 1e-9 * regionsOf[r].size * regionsOf[r].size * regionsOf[r].size)
            closed.push_back(vtkIdType(r));
    if (closed.empty()) return {};
    vtkIdType largest = closed.front();
    for (const vtkIdType r : closed)
        if (std::fabs(regionsOf[size_t(r)].volume) > std::fabs(regionsOf[size_t(largest)].volume)) largest = r;
    // A cavity's walls turn the other way than the largest region's: no piece of their own.
    std::vector<vtkIdType> out;
    for (const vtkIdType r : closed)
        if (regionsOf[size_t(r)].volume * regionsOf[size_t(largest)].volume > 0) out.push_back(r);
    return out;
}

}  // namespace

int BuildPipeline::countParts(vtkPolyData* mesh) {
    std::vector<vtkIdType> region;
    return int(pieceRegions(mesh, region).size());
}

std::vector<GuidePiece> BuildPipeline::pieces(vtkPolyData* mesh, size_t samples) {
    std::vector<vtkIdType> region;
    const std::vector<vtkIdType> kept = pieceRegions(mesh, region);
    if (kept.empty()) return {};
    std::vector<int> index(region.empty() ? 0 : size_t(*std::max_element(region.begin(), region.end()) + 1), -1);
    for (size_t k = 0; k < kept.size(); ++k) index[size_t(kept[k])] = int(k);
    // Each piece's points (a point of several cells once), then an even sample of them.
    std::vector<std::vector<vtkIdType>> pointsOf(kept.size());
    std::vector<char> seen(static_cast<size_t>(mesh->GetNumberOfPoints()), 0);
    vtkNew<vtkIdList> ids;
    for (vtkIdType c = 0; c < vtkIdType(region.size()); ++c) {
        if (region[size_t(c)] < 0 || index[size_t(region[size_t(c)])] < 0) continue;
        mesh->GetCellPoints(c, ids);
        for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k)
            if (!seen[size_t(ids->GetId(k))]) {
                seen[size_t(ids->GetId(k))] = 1;
                pointsOf[size_t(index[size_t(region[size_t(c)])])].push_back(ids->GetId(k));
            }
    }
    std::vector<GuidePiece> out(kept.size());
    for (size_t k = 0; k < kept.size(); ++k) {
        GuidePiece& piece = out[k];
        for (int a = 0; a < 3; ++a) piece.bounds[2 * a] = 1e300, piece.bounds[2 * a + 1] = -1e300;
        const std::vector<vtkIdType>& all = pointsOf[k];
        for (const vtkIdType id : all) {
            double p[3];
            mesh->GetPoint(id, p);
            for (int a = 0; a < 3; ++a) {
                piece.bounds[2 * a] = std::min(piece.bounds[2 * a], p[a]);
                piece.bounds[2 * a + 1] = std::max(piece.bounds[2 * a + 1], p[a]);
            }
        }
        const size_t step = std::max<size_t>(1, (all.size() + std::max<size_t>(samples, 1) - 1) / std::max<size_t>(samples, 1));
        for (size_t i = 0; i < all.size(); i += step) {
            std::array<double, 3> p;
            mesh->GetPoint(all[i], p.data());
            piece.points.push_back(p);
        }
    }
    return out;
}

int64_t BuildPipeline::gridVoxels(const double bounds[6], double spacing) {
    if (!(spacing > 0)) return 0;
    double count = 1;
    for (int a = 0; a < 3; ++a)
        count *= std::max(0.0, std::ceil((bounds[2 * a + 1] - bounds[2 * a] + 2 * MXVolumeToolkit::kGridMargin) / spacing));
    return count >= 9e18 ? int64_t(9e18) : int64_t(count);
}

std::optional<SizeRefusal> BuildPipeline::sizeRefusal(const BuildSnapshot& snapshot, const double plannedBounds[6],
                                                      const std::vector<std::array<double, 3>>& nodes,
                                                      const MXVolumeContext& context) {
    MXVolumeContext quiet = context.withoutCancelFlags();
    quiet.alert = nullptr;
    SizeRefusal refusal;
    refusal.coarsest = drillGuideLimitsRow(snapshot.type).coarsestResolution;
    MXVolumeToolkit toolkit(quiet);
    refusal.budget = int64_t(toolkit.maxExtent());
    // The spacing the automatic resolution would take for some bounds (the finest within the budget).
    const auto needed = [&](const double of[6]) {
        double bounds[6], maxSpacing[3], spacing[3] = {0, 0, 0};
        for (int i = 0; i < 6; ++i) bounds[i] = of[i];
        toolkit.dataSizeAndBounds(bounds, maxSpacing, nullptr, spacing, 0.0, snapshot.defaultResolution);
        return maxSpacing[2];
    };
    const auto fits = [&refusal](double spacing) { return spacing <= refusal.coarsest + 1e-6; };
    refusal.needed = needed(plannedBounds);
    if (fits(refusal.needed)) return std::nullopt;
    refusal.voxels = gridVoxels(plannedBounds, refusal.coarsest);

    // The box of the nodes and of the sleeves' tubes, and how far the planned bounds reach beyond it
    // on each side (the guide's band around its nodes, the margins): a box without one node grows
    // by as much.
    const auto box = [&](int skipped, double b[6]) {
        for (int a = 0; a < 3; ++a) b[2 * a] = 1e300, b[2 * a + 1] = -1e300;
        const auto take = [b](const double p[3], double r) {
            for (int a = 0; a < 3; ++a) b[2 * a] = std::min(b[2 * a], p[a] - r), b[2 * a + 1] = std::max(b[2 * a + 1], p[a] + r);
        };
        for (size_t k = 0; k < nodes.size(); ++k)
            if (int(k) != skipped) take(nodes[k].data(), 0.0);
        for (const BuildSleeve& entry : snapshot.sleeves) {
            if (!entry.sleeve) continue;
            double start[3], end[3];
            entry.sleeve->axisSegment(start, end, kBoundsSleeveExtra);
            take(start, entry.sleeve->outerRadius());
            take(end, entry.sleeve->outerRadius());
        }
        return b[0] <= b[1];
    };
    double all[6];
    if (!box(-1, all) || nodes.size() < 2) return refusal;
    double margin[6];
    for (int a = 0; a < 3; ++a) {
        margin[2 * a] = std::max(0.0, all[2 * a] - plannedBounds[2 * a]);
        margin[2 * a + 1] = std::max(0.0, plannedBounds[2 * a + 1] - all[2 * a + 1]);
    }
    for (size_t k = 0; k < nodes.size(); ++k) {
        double others[6];
        if (!box(int(k), others)) continue;
        double without[6];
        for (int a = 0; a < 3; ++a) {
            without[2 * a] = others[2 * a] - margin[2 * a];
            without[2 * a + 1] = others[2 * a + 1] + margin[2 * a + 1];
        }
        // Named only when the guide fits without it; of several, the one it fits best without.
        const int64_t voxels = gridVoxels(without, refusal.coarsest);
        if (!fits(needed(without)) || (refusal.node != 0 && voxels >= refusal.voxelsWithout)) continue;
        double beyond = 0.0;
        for (int a = 0; a < 3; ++a)
            beyond = std::max({beyond, others[2 * a] - nodes[k][size_t(a)], nodes[k][size_t(a)] - others[2 * a + 1]});
        refusal.node = int(k) + 1;
        refusal.voxelsWithout = voxels;
        refusal.beyond = beyond;
    }
    return refusal;
}

bool BuildPipeline::plannedSpacing(const BuildSnapshot& snapshot, const double unionBounds[6],
                                   MXVolumeContext& context, double spacing[3]) {
    MXVolumeContext quiet = context.withoutCancelFlags();
    quiet.alert = nullptr;
    MXVolumeToolkit toolkit(quiet);
    double bounds[6], maxSpacing[3];
    for (int i = 0; i < 6; ++i) bounds[i] = unionBounds[i];
    spacing[0] = spacing[1] = spacing[2] = snapshot.resolution;
    const double maxRes =
        snapshot.autoResolution ? snapshot.defaultResolution : drillGuideLimitsRow(snapshot.type).finestResolutionByHand;
    return toolkit.dataSizeAndBounds(bounds, maxSpacing, nullptr, spacing, 0.0, maxRes) > 0;
}

vtkSmartPointer<vtkPolyData> BuildPipeline::unionArchAndSleeves(const BuildSnapshot& snapshot, vtkPolyData* arch,
                                                                const double bounds[6]) {
    platform::log("Start _polyDataVolumeBooleanOperationUnionLR");
    const double spacing[3] = {kUnionSpacing, kUnionSpacing, kUnionSpacing};
    const GridGeometry geometry(bounds, spacing);
    const auto dims = geometry.dims();
    if (dims[0] <= 0 || dims[1] <= 0 || dims[2] <= 0) return nullptr;
    Grid grid(allocate(size_t(geometry.voxelCount())), memory_.release);
    if (!grid) {
        platform::logError("***  _polyDataVolumeBooleanOperationUnionLR is NULL");
        return nullptr;
    }
    MXVolumeToolkit toolkit(context_);
    vtkSmartPointer<vtkPolyData> archMesh = arch;
    toolkit._mx_polyDataToImageDataWithData(grid.get(), archMesh, bounds, spacing, VoxelCode::Inside);
    if (cancelled()) return nullptr;
    // The arch reaches the guide's thickness from the surface it follows, by the true distance (the
    // sleeves, added next, keep their own shape).
    vtkSmartPointer<vtkPolyData> follows;
    if (snapshot.archSurface) {
        follows = snapshot.archSurface();
        if (cancelled()) return nullptr;
        if (hasPoints(follows) && !ArchReach::limit(grid.get(), bounds, spacing, follows, double(snapshot.thickness),
                                                    kUnionSpacing, [this] { return cancelled(); }))
            return nullptr;
    }
    // A guide on a scan lies over the scanned surface only: where the scan stops (on a palate's
    // slope, on the lingual side of a lower jaw, at a hole) the arch ends a margin inside its edge,
    // seen along the way the guide goes on, instead of rising beyond it onto tissue nobody scanned.
    if (!snapshot.fromModel && drillGuideRestsOn(snapshot.type, MXDrillGuideSupport::Model)) {
        vtkPolyData* scanned = snapshot.scan ? snapshot.scan.Get() : follows.Get();
        const auto start = std::chrono::steady_clock::now();
        if (hasPoints(scanned) && !ArchReach::keepOverSurface(grid.get(), bounds, spacing, scanned, kScanEdgeMargin,
                                                             kUnionSpacing, [this] { return cancelled(); }))
            return nullptr;
        platform::log(format("Arch kept over the scanned surface (%.2f s)",
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()));
    }

    // Each sleeve's shape joins the arch: covered voxels become solid, the others keep their value.
    for (const BuildSleeve& entry : snapshot.sleeves) {
        if (!entry.sleeve || entry.discarded) continue;
        if (cancelled()) return nullptr;
        double s[3], e[3];
        entry.sleeve->axisSegment(s, e, kUnionSleeveExtra);
        vtkSmartPointer<vtkPolyData> shape =
            SleeveShapes::placeShape(snapshot.sleeveShape, entry.sleeve->outerRadius(), s, e, false);
        if (!hasPoints(shape)) continue;  // no shape: the sleeve adds nothing
        toolkit._mx_polyDataToImageDataWithData(grid.get(), shape, bounds, spacing, VoxelCode::Inside, 1, 0, 0, 0);
    }
    if (cancelled()) return nullptr;

    const bool smoothed = gaussianSmoothGrid(grid.get(), grid.get(), dims[0], dims[1], dims[2], kUnionSigma,
                                             kUnionRadiusFactor, [this] { return cancelled(); });
    if (!smoothed || cancelled()) return nullptr;
    // The arch's ends squared the fine grid's smoothing's reach (its blur's and its mesher's) and a
    // voxel beyond where they were planned: that smoothing rounds them off there, and the fine
    // grid's ends are squared a voxel beyond the planned faces once smoothed. The sleeves keep
    // their shapes.
    if (!snapshot.archEnds.empty())
        ArchEnds::capBeyond(snapshot.archEnds, grid.get(), bounds, spacing,
                            (blurVoxels(kBlurRadius, snapshot.resolution) + kMesherBlurVoxels + 1) * snapshot.resolution,
                            kUnionSpacing,
                            VoxelCode::IsoValue,
                            [&snapshot](const double* p) { return withinASleeve(snapshot, p, kUnionSleeveExtra, kUnionSpacing); });

    auto scalars = vtkSmartPointer<vtkFloatArray>::New();
    scalars->SetArray(grid.get(), geometry.voxelCount(), 1);  // the grid stays ours
    auto image = vtkSmartPointer<vtkImageData>::New();
    image->SetDimensions(dims[0], dims[1], dims[2]);
    const auto origin = geometry.imageOrigin();
    image->SetOrigin(origin[0], origin[1], origin[2]);
    image->SetSpacing(spacing[0], spacing[1], spacing[2]);
    image->GetPointData()->SetScalars(scalars);
    auto contour = vtkSmartPointer<vtkContourFilter>::New();
    contour->SetInputData(image);
    contour->SetValue(0, VoxelCode::IsoValue);
    contour->ComputeScalarsOff();
    contour->Update();
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->DeepCopy(contour->GetOutput());
    image = nullptr;
    contour = nullptr;
    scalars = nullptr;
    grid.reset();

    if (mesh->GetNumberOfPoints() == 0) {
        platform::logError("*** _polyDataVolumeBooleanOperationUnionLR : No points");
        return nullptr;
    }
    platform::log(format("arch1 polydata before decimation NumberOfPoints:%.0f", double(mesh->GetNumberOfPoints())));
    return cancelled() ? nullptr : mesh;
}

bool BuildPipeline::cutClearances(const BuildSnapshot& snapshot, float* grid, const double bounds[6],
                                  const double spacing[3]) {
    MXVolumeToolkit toolkit(context_);
    for (const BuildSleeve& entry : snapshot.sleeves) {
        if (cancelled()) return false;
        if (!entry.sleeve || entry.discarded) continue;
        vtkSmartPointer<vtkPolyData> tube = SleeveShapes::topTube(*entry.sleeve, snapshot.thickness, false);
        if (!hasPoints(tube)) continue;
        // A crown the tube passes near stays covered by a wall a printer holds.
        double from[3], to[3], radius = 0.0;
        CoverWall wall;
        if (SleeveShapes::topTubeAxis(*entry.sleeve, snapshot.thickness, false, from, to, radius) &&
            !wall.measure(grid, bounds, spacing, from, to, radius, VoxelCode::Forbidden, [this] { return cancelled(); }))
            return false;
        toolkit.substractToVolumeData(grid, tube, bounds, spacing);
        wall.restore(grid);
    }
    return !cancelled();
}

Pockets BuildPipeline::pockets(const BuildSnapshot& snapshot) {
    Pockets shapes;
    if (snapshot.containsImplant())
        for (const BuildSleeve& entry : snapshot.sleeves) {
            if (!entry.sleeve || entry.discarded) continue;
            const MXDrillSleeve& sleeve = *entry.sleeve;
            double collar[3], tangent[3], s[3], e[3];
            sleeve.getCollarPoint(collar);
            sleeve.getTangent(tangent);
            const double reach = sleeve.distanceFromCollar() + sleeve.length() + kHoleBeyondSleeve;
            MXDrillSleeve::pointsAlong(s, e, sleeve.implantLength(), -reach, collar, tangent);
            shapes.addCylinder(s, e, sleeve.innerRadius() * double(sleeve.fitFactor()));
        }
    for (const vtkSmartPointer<vtkPolyData>& marker : snapshot.markers) {
        double centre[3], radius = 0.0;
        if (Pockets::ballOf(marker, centre, radius)) shapes.addBall(centre, radius);
    }
    return shapes;
}

bool BuildPipeline::cutHoles(const BuildSnapshot& snapshot, float* grid, const double bounds[6],
                             const double spacing[3]) {
    BuildSnapshot sleevesOnly;
    sleevesOnly.sleeves = snapshot.sleeves;
    const Pockets holes = pockets(sleevesOnly);
    for (size_t h = 0; h < holes.size(); ++h) {
        if (cancelled()) return false;
        holes.capSmoothedGrid(h, grid, bounds, spacing, kContour);
    }
    return !cancelled();
}

void BuildPipeline::cutMarkers(const BuildSnapshot& snapshot, float* grid, const double bounds[6],
                               const double spacing[3]) {
    MXVolumeToolkit toolkit(context_);
    for (const vtkSmartPointer<vtkPolyData>& marker : snapshot.markers) {
        if (!hasPoints(marker)) continue;
        BuildSnapshot one;
        one.markers = {marker};
        const Pockets ball = pockets(one);
        if (ball.empty())
            toolkit.substractToVolumeData(grid, marker, bounds, spacing);
        else
            ball.capSmoothedGrid(0, grid, bounds, spacing, kContour);
    }
}

// ---- Building the guide on the fine grid ---------------------------------------------------------------
// The steps of construct, in order, each entering its named stage (BuildStage) where it has one and
// asking the cancel flag where its work ends: the fine grid sized and allocated (sizeFineGrid); the
// forbidden space written from the patient's surface (writeForbiddenSpace: walled and decimated,
// then markTeethToExtract, measureClearanceBand and fillUndercuts); a splint's imprint of the
// antagonist (takeAntagonistImprint); the arch written into the grid (writeArch); the drill
// clearances cut (cutDrillClearances); the grid blurred (blur); meshed, with its caps, holes and
// pockets (mesh); the clearance kept on the mesh (keepClearance); and the walls of the holes and
// pockets trued (trueHolesAndPockets). A step returns false when the build stops there, `failure`
// saying why (Cancelled when the cancel flag stopped it). The grid is released once, when the
// meshing is done with it or when the work ends.
class BuildPipeline::Construction {
public:
    Construction(BuildPipeline& pipeline, const BuildSnapshot& snapshot, vtkPolyData* unionMesh,
                 vtkPolyData* patientSurface, const Progress& progress)
        : pipeline_(pipeline), snapshot_(snapshot), progress_(progress), toolkit_(pipeline.context_),
          implants_(snapshot.containsImplant()), archMesh_(unionMesh) {
        if (patientSurface) {
            surface_ = vtkSmartPointer<vtkPolyData>::New();
            surface_->DeepCopy(patientSurface);
        }
        extended_ = surface_;
    }

    // Why the build stopped, once a step returned false.
    BuildResult failure;

    // 1. The fine grid, at exactly the resolution that was checked (as the finest allowed, the
    // sizing keeps it whenever the budget holds the union's grid at it; the union lies within the
    // bounds the main thread planned it for, the automatic resolution included). Refused when it
    // needs another spacing (ResolutionChanged) or no memory holds it (TooBig).
    bool sizeFineGrid() {
        if (!enter(BuildStage::kFineGrid)) return false;
        for (double& s : spacing_) s = snapshot_.resolution;
        platform::log(format("Spacing before:%f", spacing_[2]));
        double maxSpacing[3];
        const uint64_t size = toolkit_.dataSizeAndBounds(bounds_, maxSpacing, archMesh_, spacing_, 0.0, snapshot_.resolution);
        platform::log(format("Spacing after:%f", spacing_[2]));
        if (size == 0) return tooBig();
        if (std::fabs(spacing_[2] - snapshot_.resolution) > 1e-9) {
            stop(BuildFailure::ResolutionChanged, format("*** The guide needs a resolution of %.3f mm", spacing_[2]));
            for (int a = 0; a < 3; ++a) failure.spacing[a] = spacing_[a];
            return false;
        }
        grid_.emplace(pipeline_.allocate(size_t(size / sizeof(float))), pipeline_.memory_.release);
        if (!*grid_) return tooBig();
        data_ = grid_->get();
        return goOn();
    }

    // 2. Forbidden space: the patient's surface and the room the guide keeps around it, with the
    // teeth to extract cleared and the undercuts filled along z when no insertion angle is set.
    // Nothing without a patient surface (a guide from the working model).
    bool writeForbiddenSpace() {
        if (!surface_) return true;
        if (!enter(BuildStage::kForbiddenSpace)) return false;
        // A wall from the rim, where it lies, to the far side of the grid, not only of the clipped
        // surface: clipped to the guide's footprint, a scan under a guide that only dips into it
        // (or lies within it) is a thin layer, or a flat patch that would close nothing; walled to
        // the grid's side it closes the scan's solid under the guide wherever the guide is, and a
        // scan that ends under the guide (on a palate's slope) keeps its edge inside that solid.
        if (snapshot_.extendBoundaries)
            extended_ = snapshot_.extendBoundaries(surface_, snapshot_.reverseUndercutScan,
                                                   snapshot_.reverseUndercutScan ? bounds_[5] : bounds_[4]);
        if (!hasPoints(extended_)) return true;
        // Decimated as what the surface was made from: the bone's iso-surface or a model.
        vtkSmartPointer<vtkPolyData> decimated;
        if (!goOn()) return false;
        switch (drillGuideLimitsRow(snapshot_.type).support) {
        case MXDrillGuideSupport::Bone: decimated = MXMeshUtilities::polyDataDecimateISO(extended_, asked()); break;
        case MXDrillGuideSupport::Model: decimated = MXMeshUtilities::polyDataDecimateModel(extended_, asked()); break;
        }
        if (!goOn()) return false;
        toolkit_._mx_polyDataToImageDataWithData(data_, decimated, bounds_, spacing_, VoxelCode::Forbidden, 0, 0, 0, 0);
        return goOn() && markTeethToExtract() && measureClearanceBand() && fillUndercuts();
    }

    // 2a. The teeth to extract are cleared before the clearance is measured, so that the band
    // follows the surface that stays: their space is marked, measured as outside, and the surface
    // within it gives no cap (else a thin slit would follow the old outline).
    bool markTeethToExtract() {
        if (!snapshot_.teethToExtract.empty() && !enter(BuildStage::kTeethToExtract)) return false;
        for (const vtkSmartPointer<vtkPolyData>& tooth : snapshot_.teethToExtract) {
            if (!goOn()) return false;
            if (!hasPoints(tooth)) continue;
            toolkit_._mx_polyDataToImageDataWithData(data_, tooth, bounds_, spacing_, kRemovedMark, 1, 0, 0, 0);
            removing_ = true;
        }
        return true;
    }

    // 2b. The room the guide keeps around the surface (ClearanceBand), measured against the
    // surface as it is, not its decimated copy: a crown's rim that the decimation cut off still
    // gets its clearance.
    bool measureClearanceBand() {
        if (!enter(BuildStage::kClearanceBand)) return false;
        if (!clearance_.measure(data_, bounds_, spacing_, extended_, kClearance, VoxelCode::Forbidden, asked(),
                                removing_ ? std::optional<float>(kRemovedMark) : std::nullopt))
            return stop(BuildFailure::Cancelled);
        return true;
    }

    // 2c. The undercuts filled along z (from the bottom up on a maxilla), when asked for and no
    // insertion angle is set.
    bool fillUndercuts() {
        if (!(snapshot_.undercutRemoval && snapshot_.sagittalAngle == 0.0f && snapshot_.coronalAngle == 0.0f)) return true;
        if (!enter(BuildStage::kUndercutFill)) return false;
        MXVolumeContext scan = pipeline_.context_;
        scan.reverseUndercutVolumeDataScan = snapshot_.reverseUndercutScan;
        MXVolumeToolkit(scan).computeUndercutsInVolumeData(data_, bounds_, spacing_, VoxelCode::Forbidden);
        return true;
    }

    // 3. A splint takes the antagonist's imprint: sharp as forbidden space, or smoothed as solid
    // that the arch's difference clears (and a wide blur then smooths). Starts with the 40 percent
    // report, the forbidden space done.
    bool takeAntagonistImprint() {
        if (!goOn()) return false;
        report(2, 40);
        blurRadius_ = blurVoxels(kBlurRadius, spacing_[2]);
        if (implants_ || !surface_ || !snapshot_.subtractAntagonist || !hasPoints(snapshot_.antagonist)) return true;
        if (!enter(BuildStage::kAntagonist)) return false;
        platform::log("Start difference DrillGuide - Antagonist");
        vtkSmartPointer<vtkPolyData> antagonist = snapshot_.antagonist;
        if (snapshot_.extendBoundaries)
            antagonist = snapshot_.extendBoundaries(antagonist, !snapshot_.reverseUndercutScan, std::nullopt);
        if (hasPoints(antagonist)) antagonist = MXMeshUtilities::polyDataDecimateModel(antagonist, asked());
        if (!goOn()) return false;
        if (hasPoints(antagonist)) {
            const bool smooth = snapshot_.smoothAntagonist != 0.0f;
            toolkit_._mx_polyDataToImageDataWithData(data_, antagonist, bounds_, spacing_,
                                                     smooth ? VoxelCode::Inside : VoxelCode::Forbidden, 1, 0, 0, 0);
            if (smooth) blurRadius_ = kSmoothAntagonistBlurRadius, smoothedImprint_ = true;
        }
        return true;
    }

    // 4. The arch (the union mesh) into the grid: less the forbidden space over a patient surface,
    // else as the whole solid. On the coarser grids its sides (its top over the teeth) go where the
    // union mesh puts them, not to the nearest voxel faces; not with a smoothed imprint, whose
    // cleared voxels inside the arch hold 0 as the outside does.
    bool writeArch() {
        if (!enter(BuildStage::kArchDifference)) return false;
        if (surface_) {
            platform::log("Start difference Arch - Undercut");
            toolkit_.substractVolumeData(data_, archMesh_, bounds_, spacing_);
        } else {
            platform::log("Start adding duplicate to volume");
            toolkit_.addToBlankVolumeData(data_, archMesh_, bounds_, spacing_);
        }
        if (!goOn()) return false;
        if (spacing_[2] >= kPlacedSurfaceSpacing && !smoothedImprint_ &&
            !ArchReach::placeSurface(data_, bounds_, spacing_, archMesh_, asked()))
            return stop(BuildFailure::Cancelled);
        report(3, 60);
        return true;
    }

    // 5. The room above each taken sleeve for the drill (a guide with implants only).
    bool cutDrillClearances() {
        if (!implants_) return true;
        if (!enter(BuildStage::kDrillClearances)) return false;
        platform::log("Start  Difference Top Tubes Loop");
        return pipeline_.cutClearances(snapshot_, data_, bounds_, spacing_) || stop(BuildFailure::Cancelled);
    }

    // 6. The grid blurred; first the guide's voxels on the crowns' faces are noted for the caps
    // (ClearanceBand::noteGuide): those the mesher's own smoothing would average with the crowns.
    bool blur() {
        if (!enter(BuildStage::kBlur)) return false;
        clearance_.noteGuide(data_, bounds_, spacing_, kContour, VoxelCode::Forbidden, kMesherBlurVoxels);
        toolkit_.fastBlurBoxVolumeData2(data_, bounds_, spacing_, blurRadius_);
        if (!goOn()) return false;
        report(4, 80);
        return true;
    }

    // 7. The grid meshed half a unit below the iso value (kContour). Once smoothed, it is capped
    // around the patient's surface, so that the guide keeps its clearance there (ClearanceBand).
    // The grid is released as soon as its iso-surface is out: the decimation that follows needs as
    // much memory again. A large grid is meshed from every second voxel, its points put on the
    // fine grid's surface and its triangles refined where they would cut across the fine surface's
    // creases (where the capped inner side meets the outer side), so that every point is still a
    // point of the fine surface. The drill holes and the markers' pockets are cut into the smoothed
    // grid, after its last blur, where the iso-surface puts their walls where they are planned
    // (Pockets), not rounded in. No mesh is a failure (NoGuide).
    bool mesh() {
        if (!enter(BuildStage::kMeshing)) return false;
        toolkit_.setMeshFromEverySecondVoxel(true);
        mesh_ = toolkit_.polydataFromVolumeData2(
            data_, bounds_, spacing_, kContour, false, [this](float* smoothed) { finishSmoothedGrid(smoothed); },
            [this] { grid_->reset(); });
        grid_->reset();
        if (!goOn()) return false;
        if (!hasPoints(mesh_)) return stop(BuildFailure::NoGuide, "***  drillGuide is NULL");
        return true;
    }

    // 8. What the coarse grids' iso-surface still lacks of the clearance on the surface's round
    // edges (ClearanceBand::keepClear). Bounded by the decimated mesh's point budget: a fraction
    // of a second; the next stage asks.
    bool keepClearance() {
        if (!enter(BuildStage::kClearanceKept)) return false;
        if (hasPoints(extended_)) ClearanceBand::keepClear(mesh_, extended_, kClearance, spacing_[2], snapshot_.teethToExtract);
        return true;
    }

    // 9. What the interpolation between voxel centres and the facets leave of the guide inside a
    // hole or a pocket, put out onto their walls (Pockets::trueWalls).
    bool trueHolesAndPockets() {
        if (!enter(BuildStage::kHolesAndPockets)) return false;
        const Pockets::Trued trued = pockets(snapshot_).trueWalls(mesh_, 8, asked());
        if (trued.cancelled) return stop(BuildFailure::Cancelled);
        if (trued.moved + trued.added + trued.stillInside > 0)
            platform::log(format("Holes and pockets: %.0f points put on their walls", double(trued.moved)) +
                          format(", %.0f added", double(trued.added)) +
                          format(", %.0f facets still inside", double(trued.stillInside)));
        return true;
    }

    // The built guide, with the fine grid's spacing.
    BuildResult result() const {
        BuildResult built;
        built.mesh = mesh_;
        for (int a = 0; a < 3; ++a) built.spacing[a] = spacing_[a];
        return built;
    }

private:
    // Enters a stage (BuildPipeline::reach); false, cancelled, when the cancel flag is up.
    bool enter(const char* stage) { return !pipeline_.reach(stage) || stop(BuildFailure::Cancelled); }
    // False, cancelled, when the cancel flag is up.
    bool goOn() { return !pipeline_.cancelled() || stop(BuildFailure::Cancelled); }
    // The cancel flag, for the stages' own polls.
    std::function<bool()> asked() const {
        return [this] { return pipeline_.cancelled(); };
    }
    // The build stops here: always false.
    bool stop(BuildFailure why, const std::string& reason = {}) {
        failure = failed(why, reason);
        return false;
    }
    bool tooBig() {
        if (pipeline_.context_.alert) pipeline_.context_.alert("Not Enough Memory", "Please design a smaller Drill Guide.");
        return stop(BuildFailure::TooBig, "*** Unable to build data volume");
    }
    void report(int step, int percent) const {
        if (progress_) progress_(step, percent);
    }

    // The smoothed grid, before it is meshed: capped around the patient's surface, its arch's ends
    // squared, the holes and the markers' pockets cut.
    void finishSmoothedGrid(float* smoothed) {
        clearance_.capSmoothedGrid(smoothed, kContour);
        // The ends square a voxel beyond where they were planned, so that their edges' rounding
        // (within a voxel) lies beyond it (the sleeves keep their shapes).
        if (!snapshot_.archEnds.empty())
            ArchEnds::capBeyond(snapshot_.archEnds, smoothed, bounds_, spacing_, spacing_[2], spacing_[2], kContour,
                                [this](const double* p) { return withinASleeve(snapshot_, p, kUnionSleeveExtra, spacing_[2]); });
        if (implants_) {
            platform::log("Start  Difference Inner Tubes Loop");
            pipeline_.cutHoles(snapshot_, smoothed, bounds_, spacing_);
        }
        if (!snapshot_.markers.empty()) {
            platform::log("Start  Difference Radio 3D Points Loop");
            pipeline_.cutMarkers(snapshot_, smoothed, bounds_, spacing_);
        }
    }

    BuildPipeline& pipeline_;
    const BuildSnapshot& snapshot_;
    const Progress& progress_;
    MXVolumeToolkit toolkit_;
    const bool implants_;
    const vtkSmartPointer<vtkPolyData> archMesh_;  // the union of the arch and the sleeves
    vtkSmartPointer<vtkPolyData> surface_;         // a copy of the patient's surface; null: none
    vtkSmartPointer<vtkPolyData> extended_;        // the surface walled to the grid's far side
    double spacing_[3] = {0, 0, 0}, bounds_[6] = {0, 0, 0, 0, 0, 0};
    std::optional<Grid> grid_;
    float* data_ = nullptr;
    ClearanceBand clearance_;
    bool removing_ = false;         // teeth to extract marked in the grid
    int blurRadius_ = 0;
    bool smoothedImprint_ = false;  // the antagonist's imprint written as solid, to be smoothed
    vtkSmartPointer<vtkPolyData> mesh_;
};

BuildResult BuildPipeline::construct(const BuildSnapshot& snapshot, vtkPolyData* unionMesh,
                                     vtkPolyData* patientSurface, const Progress& progress) {
    Construction work(*this, snapshot, unionMesh, patientSurface, progress);
    if (!work.sizeFineGrid() || !work.writeForbiddenSpace() || !work.takeAntagonistImprint() || !work.writeArch() ||
        !work.cutDrillClearances() || !work.blur() || !work.mesh() || !work.keepClearance() || !work.trueHolesAndPockets())
        return work.failure;
    return work.result();
}

BuildResult BuildPipeline::run(const BuildSnapshot& snapshot, const Progress& progress) {
    const auto start = std::chrono::steady_clock::now();
    if (progress) progress(0, 0);
    platform::log("------------------------------------------");
    platform::log("*** Start _drillGuideFromCurrentPoints");
    // Every grid of the build is sized by this spacing: one that is no spacing would let the sizing
    // pick any.
    if (!(std::isfinite(snapshot.resolution) && snapshot.resolution > 0.0))
        return failed(BuildFailure::NoResolution, format("*** The guide's resolution (%g mm) is no grid spacing", snapshot.resolution));

    if (reach(BuildStage::kArch)) return failed(BuildFailure::Cancelled, {});
    vtkSmartPointer<vtkPolyData> arch = snapshot.fromModel ? snapshot.arch
                                        : snapshot.makeArch ? snapshot.makeArch(context_)
                                                            : snapshot.arch;
    if (cancelled()) return failed(BuildFailure::Cancelled, {});
    if (!hasPoints(arch)) return failed(BuildFailure::NoArch, "***  archLR is NULL");

    double bounds[6] = {0, 0, 0, 0, 0, 0};
    guideBounds(snapshot, arch, bounds);
    if (reach(BuildStage::kUnion)) return failed(BuildFailure::Cancelled, {});
    vtkSmartPointer<vtkPolyData> unionMesh = unionArchAndSleeves(snapshot, arch, bounds);
    if (cancelled()) return failed(BuildFailure::Cancelled, {});
    if (!hasPoints(unionMesh)) return failed(BuildFailure::NoUnion, "***  archUnionDrillSleevesLR is NULL");
    if (progress) progress(1, 20);
    double unionBounds[6];
    unionMesh->GetBounds(unionBounds);

    // The patient surface is clipped a little beyond the union's bounds: the blurred and smoothed
    // guide reaches past them, and where the scan goes on there (a thick guide down to the gum
    // round a sleeve) it is forbidden space with its clearance like the rest.
    const double clipMargin =
        blurVoxels(kBlurRadius, snapshot.resolution) * snapshot.resolution + kClearance + 2.0 * snapshot.resolution;
    double clipBounds[6];
    for (int a = 0; a < 3; ++a) {
        clipBounds[2 * a] = unionBounds[2 * a] - clipMargin;
        clipBounds[2 * a + 1] = unionBounds[2 * a + 1] + clipMargin;
    }
    vtkSmartPointer<vtkPolyData> surface;
    if (!snapshot.fromModel) {
        if (reach(BuildStage::kPatientSurface)) return failed(BuildFailure::Cancelled, {});
        if (snapshot.patientSurface) surface = snapshot.patientSurface(clipBounds, context_);
        if (cancelled()) return failed(BuildFailure::Cancelled, {});
        if (!hasPoints(surface)) return failed(BuildFailure::NoPatientSurface, "***  patientSurface is NULL");
    }
    // A bone surface's specks, smaller than the grid's voxels, are noise the grid cannot hold: the
    // guide neither keeps clear of them nor is measured against them.
    const bool onBone = drillGuideRestsOn(snapshot.type, MXDrillGuideSupport::Bone);
    if (onBone && surface) surface = BoneRegion::withoutSpecks(surface, snapshot.resolution);

    BuildResult result = construct(snapshot, unionMesh, surface, progress);
    for (int i = 0; i < 6; ++i) result.unionBounds[i] = unionBounds[i];
    if (result.failure != BuildFailure::None) return result;

    // Only the guide's large parts are kept; nothing left is a failure, never an empty success.
    if (reach(BuildStage::kLargeParts)) return failed(BuildFailure::Cancelled, {});
    vtkSmartPointer<vtkPolyData> kept = keepLargeRegions(result.mesh);
    if (kept->GetNumberOfCells() == 0) {
        BuildResult empty = failed(BuildFailure::EmptyGuide, "*** The built guide has no part of more than 500 cells");
        for (int a = 0; a < 3; ++a) empty.spacing[a] = result.spacing[a];
        for (int i = 0; i < 6; ++i) empty.unionBounds[i] = unionBounds[i];
        return empty;
    }
    auto copy = vtkSmartPointer<vtkPolyData>::New();
    copy->DeepCopy(kept);
    result.mesh = copy;
    // Never handed back while it sits in the scan.
    if (!snapshot.fromModel) {
        vtkSmartPointer<vtkPolyData> scan = snapshot.scan ? snapshot.scan : surface;
        if (onBone && snapshot.scan) scan = BoneRegion::withoutSpecks(scan, snapshot.resolution);
        if (reach(BuildStage::kFitOnScan)) return failed(BuildFailure::Cancelled, {});
        BuildResult fit = fitsScan(copy, scan, result.spacing[2], snapshot.teethToExtract, [this] { return cancelled(); });
        if (cancelled()) return failed(BuildFailure::Cancelled, {});
        if (fit.failure != BuildFailure::None) {
            for (int a = 0; a < 3; ++a) fit.spacing[a] = result.spacing[a];
            for (int i = 0; i < 6; ++i) fit.unionBounds[i] = unionBounds[i];
            return fit;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    platform::log(format("*** End _drillGuideFromCurrentPoints : %f sec", seconds));
    return result;
}

}  // namespace mx::guide
