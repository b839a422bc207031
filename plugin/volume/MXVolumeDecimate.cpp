// Decimation of a closed surface in parallel slabs.
//
// vtkDecimatePro runs on one thread and takes most of the meshing time of a surface of several
// million points. A closed surface is cut into slabs along its longest axis (each triangle goes to
// the slab of its centroid, the cuts at quantiles of the centroids so that the slabs have about
// the same number of triangles), each slab is decimated on its own thread with the settings and
// target reduction of the serial decimation, and the slabs are joined again. The cuts are the only
// boundary the slabs have; with boundary vertex deletion off every vertex on a cut is kept on both
// sides, and so are the edges between them, so the slabs join along identical seams. vtkDecimatePro
// with its topology preserved never moves nor creates a point: every point of the result is a point
// of the input, and the slabs are joined by the input's point ids (never by coordinates, so that
// distinct points that happen to coincide stay distinct). The result's points are in the input's
// order and its triangles slab after slab; with a single slab it is the serial decimation's result.
//
// vtkDecimatePro, its topology preserved, still folds a few triangles of a large closed surface into
// back-to-back pairs: two triangles on the same three points, turned opposite ways, standing as a
// fin on an edge of the surface, which four triangles then use (the exported surface is then no
// longer 2-manifold there). Such a pair encloses nothing and is no part of the surface: both its
// triangles are dropped from the result, whichever way it was decimated, and so is the fin's tip
// when nothing else uses it. Each edge of the pair loses two of its triangles, so a closed surface
// stays closed.
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkDecimatePro.h>
#include <vtkIdTypeArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "plugin/volume/MXFilterAbort.h"
#include "plugin/volume/MXVolumeFiltersInternal.h"
#include "plugin/volume/MXVolumeParallel.h"
#include "plugin/volume/MXVolumeToolkit.h"

namespace mx {

namespace {

using volume_detail::format;

constexpr const char* kOriginalIds = "MXDecimateOriginalIds";

// The triangles (corner(t, k): point k of triangle t, of `count`) that belong to a back-to-back
// pair: on the same three points as another, turned the other way. Pairs are matched within each
// set of triangles on the same points, as many as the less common turn has. One flag per triangle
// (1: dropped); `dropped` is their number.
template <class Corner>
std::vector<uint8_t> backToBackPairs(int64_t count, const Corner& corner, int64_t& dropped) {
    struct Key {
        vtkIdType p[3];  // the points, in increasing order
        int64_t triangle;
        bool turned;  // the other way round than p[0] p[1] p[2]
    };
    std::vector<Key> keys(static_cast<size_t>(count));
    for (int64_t t = 0; t < count; ++t) {
        vtkIdType c[3] = {corner(t, 0), corner(t, 1), corner(t, 2)};
        // Rotated so that the smallest id comes first (a rotation keeps the turn).
        const int first = c[0] < c[1] ? (c[0] < c[2] ? 0 : 2) : (c[1] < c[2] ? 1 : 2);
        const vtkIdType a = c[first], b = c[(first + 1) % 3], d = c[(first + 2) % 3];
        Key& key = keys[size_t(t)];
        key.p[0] = a;
        key.p[1] = std::min(b, d);
        key.p[2] = std::max(b, d);
        key.triangle = t;
        key.turned = b > d;
    }
    std::sort(keys.begin(), keys.end(), [](const Key& x, const Key& y) {
        if (x.p[0] != y.p[0]) return x.p[0] < y.p[0];
        if (x.p[1] != y.p[1]) return x.p[1] < y.p[1];
        if (x.p[2] != y.p[2]) return x.p[2] < y.p[2];
        return x.triangle < y.triangle;
    });
    std::vector<uint8_t> flags(static_cast<size_t>(count), 0);
    dropped = 0;
    for (size_t from = 0; from < keys.size();) {
        size_t to = from + 1;
        while (to < keys.size() && keys[to].p[0] == keys[from].p[0] && keys[to].p[1] == keys[from].p[1] &&
               keys[to].p[2] == keys[from].p[2])
            ++to;
        if (to - from > 1) {
            std::vector<int64_t> way[2];
            for (size_t k = from; k < to; ++k) way[keys[k].turned ? 1 : 0].push_back(keys[k].triangle);
            const size_t pairs = std::min(way[0].size(), way[1].size());
            for (size_t k = 0; k < pairs; ++k) {
                flags[size_t(way[0][k])] = flags[size_t(way[1][k])] = 1;
                dropped += 2;
            }
        }
        from = to;
    }
    return flags;
}

// Numbers the points marked 0 in `newId` in their order (the others stay -1) and puts them, at their
// new numbers, into `out` with their data from `data`; answers how many were kept.
vtkIdType keepMarkedPoints(vtkPoints* from, vtkPointData* data, std::vector<vtkIdType>& newId, vtkPolyData* out) {
    vtkIdType kept = 0;
    for (vtkIdType& id : newId)
        if (id == 0) id = kept++;
    vtkNew<vtkPoints> points;
    points->SetDataType(from->GetDataType());
    points->SetNumberOfPoints(kept);
    vtkPointData* outPD = out->GetPointData();
    outPD->CopyAllocate(data, kept);
    double p[3];
    for (vtkIdType id = 0; id < vtkIdType(newId.size()); ++id) {
        const vtkIdType to = newId[size_t(id)];
        if (to < 0) continue;
        from->GetPoint(id, p);
        points->SetPoint(to, p);
        outPD->CopyData(data, id, to);
    }
    out->SetPoints(points);
    return kept;
}

// The mesh without its back-to-back triangle pairs, nor the points only they used (the kept points
// in their order, with their data; the kept triangles in theirs, with their data); the mesh itself
// when it has none, or when it holds anything but triangles.
vtkSmartPointer<vtkPolyData> withoutBackToBackPairs(vtkSmartPointer<vtkPolyData> mesh) {
    if (!mesh || mesh->GetNumberOfPoints() == 0) return mesh;
    vtkCellArray* polys = mesh->GetPolys();
    const vtkIdType cells = mesh->GetNumberOfCells();
    if (!polys || polys->GetNumberOfCells() != cells || cells == 0 || polys->IsHomogeneous() != 3) return mesh;
    vtkNew<vtkIdList> cell;
    std::vector<vtkIdType> corners(size_t(3 * cells));
    for (vtkIdType c = 0; c < cells; ++c) {
        polys->GetCellAtId(c, cell);
        for (vtkIdType k = 0; k < 3; ++k) corners[size_t(3 * c + k)] = cell->GetId(k);
    }
    int64_t dropped = 0;
    const std::vector<uint8_t> flags =
        backToBackPairs(cells, [&corners](int64_t t, int k) { return corners[size_t(3 * t + k)]; }, dropped);
    if (dropped == 0) return mesh;
    const vtkIdType n = mesh->GetNumberOfPoints();
    std::vector<vtkIdType> newId(size_t(n), -1);
    for (vtkIdType c = 0; c < cells; ++c)
        if (!flags[size_t(c)])
            for (vtkIdType k = 0; k < 3; ++k) newId[size_t(corners[size_t(3 * c + k)])] = 0;
    auto out = vtkSmartPointer<vtkPolyData>::New();
    keepMarkedPoints(mesh->GetPoints(), mesh->GetPointData(), newId, out);
    vtkNew<vtkCellArray> keptPolys;
    keptPolys->AllocateExact(cells - dropped, 3 * (cells - dropped));
    vtkCellData* inCD = mesh->GetCellData();
    vtkCellData* outCD = out->GetCellData();
    outCD->CopyAllocate(inCD, cells - dropped);
    for (vtkIdType c = 0; c < cells; ++c) {
        if (flags[size_t(c)]) continue;
        const vtkIdType tri[3] = {newId[size_t(corners[size_t(3 * c)])], newId[size_t(corners[size_t(3 * c + 1)])],
                                  newId[size_t(corners[size_t(3 * c + 2)])]};
        outCD->CopyData(inCD, c, keptPolys->InsertNextCell(3, tri));
    }
    out->SetPolys(keptPolys);
    out->GetPointData()->Squeeze();
    outCD->Squeeze();
    platform::log(format("Decimation: %lld triangles of back-to-back pairs dropped", static_cast<long long>(dropped)));
    return out;
}

// One slab's decimated triangles, with their corners as the input's point ids.
struct SlabResult {
    std::vector<vtkIdType> corners;  // 3 per triangle
    bool ok = true;
};

// The slab of triangles `cells` of the input: its own points (those its triangles use, in the
// input's order) with their input ids as point data, decimated with boundary vertex deletion off.
SlabResult decimateSlab(vtkPolyData* input, const std::vector<vtkIdType>& cells, double reduction,
                        const std::function<bool()>& cancelled) {
    SlabResult result;
    vtkCellArray* polys = input->GetPolys();
    std::vector<vtkIdType> used;
    used.reserve(cells.size() * 3 / 2 + 16);
    vtkNew<vtkIdList> cell;
    for (const vtkIdType c : cells) {
        polys->GetCellAtId(c, cell);
        for (vtkIdType k = 0; k < cell->GetNumberOfIds(); ++k) used.push_back(cell->GetId(k));
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    auto local = [&used](vtkIdType id) { return vtkIdType(std::lower_bound(used.begin(), used.end(), id) - used.begin()); };

    vtkNew<vtkPoints> points;
    points->SetDataType(input->GetPoints()->GetDataType());
    points->SetNumberOfPoints(vtkIdType(used.size()));
    vtkNew<vtkIdTypeArray> ids;
    ids->SetName(kOriginalIds);
    ids->SetNumberOfTuples(vtkIdType(used.size()));
    double p[3];
    for (size_t i = 0; i < used.size(); ++i) {
        input->GetPoint(used[i], p);
        points->SetPoint(vtkIdType(i), p);
        ids->SetValue(vtkIdType(i), used[i]);
    }
    vtkNew<vtkCellArray> slabPolys;
    slabPolys->AllocateExact(vtkIdType(cells.size()), vtkIdType(cells.size()) * 3);
    std::vector<vtkIdType> corners;
    for (const vtkIdType c : cells) {
        polys->GetCellAtId(c, cell);
        corners.resize(size_t(cell->GetNumberOfIds()));
        for (vtkIdType k = 0; k < cell->GetNumberOfIds(); ++k) corners[size_t(k)] = local(cell->GetId(k));
        slabPolys->InsertNextCell(vtkIdType(corners.size()), corners.data());
    }
    vtkNew<vtkPolyData> slab;
    slab->SetPoints(points);
    slab->SetPolys(slabPolys);
    slab->GetPointData()->AddArray(ids);

    vtkNew<vtkDecimatePro> decimate;
    decimate->SetInputData(slab);
    decimate->SetTargetReduction(reduction);
    decimate->SetPreserveTopology(1);
    decimate->BoundaryVertexDeletionOff();
    const MXFilterAbort abort(decimate, cancelled);
    decimate->Update();
    if (abort.cancelled()) {
        result.ok = false;
        return result;
    }
    vtkPolyData* out = decimate->GetOutput();
    auto* kept = vtkIdTypeArray::SafeDownCast(out->GetPointData()->GetArray(kOriginalIds));
    if (!kept || kept->GetNumberOfTuples() != out->GetNumberOfPoints()) {
        result.ok = false;
        return result;
    }
    vtkCellArray* outPolys = out->GetPolys();
    result.corners.reserve(size_t(outPolys->GetNumberOfCells()) * 3);
    for (vtkIdType c = 0; c < outPolys->GetNumberOfCells(); ++c) {
        outPolys->GetCellAtId(c, cell);
        if (cell->GetNumberOfIds() != 3) {
            result.ok = false;
            return result;
        }
        for (vtkIdType k = 0; k < 3; ++k) result.corners.push_back(kept->GetValue(cell->GetId(k)));
    }
    return result;
}

}  // namespace

vtkSmartPointer<vtkPolyData> MXVolumeToolkit::polyDataDecimateClosedSurface(vtkPolyData* polyData,
                                                                            int maxNumberOfPoints, int slabCount) {
    return decimateClosedSurface(polyData, maxNumberOfPoints, slabCount, {}, {});
}

vtkSmartPointer<vtkPolyData> MXVolumeToolkit::decimateClosedSurface(vtkPolyData* polyData, int maxNumberOfPoints,
                                                                    int slabCount,
                                                                    const std::function<vtkPolyData*()>& pointData,
                                                                    const std::function<bool()>& cancelled) {
    if (!polyData) return nullptr;
    const vtkIdType n = polyData->GetNumberOfPoints();
    const vtkIdType cellCount = polyData->GetNumberOfCells();
    const bool trianglesOnly = n > 0 && polyData->GetPolys() && polyData->GetPolys()->GetNumberOfCells() == cellCount &&
                               polyData->GetPolys()->IsHomogeneous() == 3;
    int slabs = slabCount;
    if (slabs <= 0) slabs = n < kParallelDecimationMinPoints ? 1 : std::clamp(volumeThreadCount(), 1, 8);
    // Small surfaces (automatic count), and anything but a triangle mesh, go the serial way.
    if (((slabCount <= 0 && slabs == 1) || !trianglesOnly) && !pointData)
        return withoutBackToBackPairs(polyDataDecimatePolyDataToMaxNumberOfPoints(polyData, maxNumberOfPoints, true, cancelled));
    if (!trianglesOnly) return nullptr;
    double reduction = 1.0 - double(maxNumberOfPoints) / double(n);
    if (!(reduction > 0)) reduction = 0;
    platform::log(format("Polydata numberOfPoints : %lld", static_cast<long long>(n)));
    platform::log(format("Total reduction : %f", reduction));
    if (reduction <= 0.05) return pointData ? nullptr : polyData;

    // Slabs along the longest axis of the bounds, cut at quantiles of the triangles' centroids.
    double b[6];
    polyData->GetBounds(b);
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (b[2 * a + 1] - b[2 * a] > b[2 * axis + 1] - b[2 * axis]) axis = a;
    // Each triangle's centroid, and later its slab, on the toolkit's threads (every triangle's
    // arithmetic is its own, so the values do not depend on the thread count).
    constexpr int64_t kCellGrain = 1 << 16;
    const int workers = volumeThreadCount();
    std::vector<double> centroid(static_cast<size_t>(cellCount));
    {
        vtkCellArray* polys = polyData->GetPolys();
        vtkPoints* points = polyData->GetPoints();
        volumeParallelFor(0, cellCount, kCellGrain, workers, [&](int64_t c0, int64_t c1, int) {
            vtkNew<vtkIdList> cell;
            double p[3];
            for (int64_t c = c0; c < c1; ++c) {
                polys->GetCellAtId(vtkIdType(c), cell);
                double sum = 0;
                for (vtkIdType k = 0; k < 3; ++k) {
                    points->GetPoint(cell->GetId(k), p);
                    sum += p[axis];
                }
                centroid[size_t(c)] = sum / 3.0;
            }
        });
    }
    slabs = int(std::min<vtkIdType>(slabs, std::max<vtkIdType>(cellCount, 1)));
    std::vector<double> cuts;
    {
        // The centroids' quantiles: the values a full sort would put at these ranks, each selected
        // in the part of the list above the previous one.
        std::vector<double> sorted = centroid;
        size_t from = 0;
        for (int s = 1; s < slabs; ++s) {
            const size_t rank = size_t(int64_t(cellCount) * s / slabs);
            std::nth_element(sorted.begin() + std::ptrdiff_t(from), sorted.begin() + std::ptrdiff_t(rank), sorted.end());
            cuts.push_back(sorted[rank]);
            from = rank;
        }
    }
    std::vector<std::vector<vtkIdType>> slabCells(static_cast<size_t>(slabs));
    {
        std::vector<uint32_t> slabOf(static_cast<size_t>(cellCount));
        volumeParallelFor(0, cellCount, kCellGrain, workers, [&](int64_t c0, int64_t c1, int) {
            for (int64_t c = c0; c < c1; ++c)
                slabOf[size_t(c)] =
                    static_cast<uint32_t>(std::upper_bound(cuts.begin(), cuts.end(), centroid[size_t(c)]) - cuts.begin());
        });
        std::vector<size_t> count(static_cast<size_t>(slabs), 0);
        for (const uint32_t s : slabOf) ++count[s];
        for (int s = 0; s < slabs; ++s) slabCells[size_t(s)].reserve(count[size_t(s)]);
        for (vtkIdType c = 0; c < cellCount; ++c) slabCells[slabOf[size_t(c)]].push_back(c);
    }
    centroid.clear();
    centroid.shrink_to_fit();

    // Every point on a cut is kept, so the slabs' interiors take the rest of the serial result's
    // point count, (1 - reduction) * n, in proportion to their interior points. vtkDecimatePro's
    // reduction is one of triangles: a slab with k interior and b cut points left has about 2k + b
    // triangles. A single slab takes the serial reduction itself.
    std::vector<int> slabsOfPoint(size_t(n), 0);
    std::vector<double> slabReduction(static_cast<size_t>(slabs), reduction);
    {
        std::vector<int> lastSlab(size_t(n), -1);
        vtkNew<vtkIdList> cell;
        vtkCellArray* polys = polyData->GetPolys();
        auto forEachSlabPoint = [&](auto&& fn) {
            std::fill(lastSlab.begin(), lastSlab.end(), -1);
            for (int s = 0; s < slabs; ++s)
                for (const vtkIdType c : slabCells[size_t(s)]) {
                    polys->GetCellAtId(c, cell);
                    for (vtkIdType k = 0; k < 3; ++k) {
                        const vtkIdType id = cell->GetId(k);
                        if (lastSlab[size_t(id)] != s) {
                            lastSlab[size_t(id)] = s;
                            fn(s, id);
                        }
                    }
                }
        };
        forEachSlabPoint([&](int, vtkIdType id) { ++slabsOfPoint[size_t(id)]; });
        std::vector<int64_t> interior(static_cast<size_t>(slabs), 0), cut(static_cast<size_t>(slabs), 0);
        forEachSlabPoint([&](int s, vtkIdType id) { ++(slabsOfPoint[size_t(id)] > 1 ? cut : interior)[size_t(s)]; });
        int64_t cutPoints = 0, interiorPoints = 0;
        for (const int k : slabsOfPoint) {
            cutPoints += k > 1;
            interiorPoints += k == 1;
        }
        if (cutPoints > 0 && interiorPoints > 0) {
            const double interiorBudget = std::max(0.0, (1.0 - reduction) * double(n) - double(cutPoints));
            for (int s = 0; s < slabs; ++s) {
                const double triangles = double(slabCells[size_t(s)].size());
                if (triangles == 0) continue;
                const double kept = interiorBudget * double(interior[size_t(s)]) / double(interiorPoints);
                slabReduction[size_t(s)] = std::clamp(1.0 - (2.0 * kept + double(cut[size_t(s)])) / triangles, 0.0, 1.0);
            }
        }
    }
    slabsOfPoint.clear();
    slabsOfPoint.shrink_to_fit();

    std::vector<SlabResult> results(static_cast<size_t>(slabs));
    volumeParallelFor(0, slabs, 1, std::min(slabs, volumeThreadCount()), [&](int64_t begin, int64_t end, int) {
        for (int64_t s = begin; s < end; ++s)
            if (!slabCells[size_t(s)].empty()) results[size_t(s)] = decimateSlab(polyData, slabCells[size_t(s)], slabReduction[size_t(s)], cancelled);
    });
    // A cancelled decimation gives nothing (never the serial one in its place).
    if (cancelled && cancelled()) return nullptr;
    for (const SlabResult& r : results)
        if (!r.ok) {
            platform::logError("Slab decimation failed: decimating the whole surface at once");
            return pointData ? nullptr
                             : withoutBackToBackPairs(
                                   polyDataDecimatePolyDataToMaxNumberOfPoints(polyData, maxNumberOfPoints, true, cancelled));
        }
    vtkPolyData* dataSource = polyData;
    if (pointData) {
        dataSource = pointData();
        if (!dataSource || dataSource->GetNumberOfPoints() != n) return nullptr;
    }

    // The slabs' triangles in turn, and those of back-to-back pairs among them.
    std::vector<std::pair<int, size_t>> triangleAt;  // (slab, first corner) of each triangle
    for (int s = 0; s < slabs; ++s)
        for (size_t i = 0; i + 2 < results[size_t(s)].corners.size(); i += 3) triangleAt.emplace_back(s, i);
    int64_t dropped = 0;
    const std::vector<uint8_t> pairs = backToBackPairs(
        int64_t(triangleAt.size()),
        [&](int64_t t, int k) {
            return results[size_t(triangleAt[size_t(t)].first)].corners[triangleAt[size_t(t)].second + size_t(k)];
        },
        dropped);
    triangleAt.clear();
    triangleAt.shrink_to_fit();

    // The kept points, in the input's order, and the slabs' kept triangles on them.
    std::vector<vtkIdType> newId(size_t(n), -1);
    {
        size_t t = 0;
        for (const SlabResult& r : results)
            for (size_t i = 0; i + 2 < r.corners.size(); i += 3, ++t)
                if (!pairs[t])
                    for (size_t k = 0; k < 3; ++k) newId[size_t(r.corners[i + k])] = 0;
    }
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    const vtkIdType kept = keepMarkedPoints(polyData->GetPoints(), dataSource->GetPointData(), newId, mesh);
    vtkIdType triangles = -vtkIdType(dropped);
    for (const SlabResult& r : results) triangles += vtkIdType(r.corners.size() / 3);
    vtkNew<vtkCellArray> polys;
    polys->AllocateExact(triangles, triangles * 3);
    {
        size_t t = 0;
        for (const SlabResult& r : results)
            for (size_t i = 0; i + 2 < r.corners.size(); i += 3, ++t) {
                if (pairs[t]) continue;
                const vtkIdType tri[3] = {newId[size_t(r.corners[i])], newId[size_t(r.corners[i + 1])],
                                          newId[size_t(r.corners[i + 2])]};
                polys->InsertNextCell(3, tri);
            }
    }
    mesh->SetPolys(polys);
    mesh->GetPointData()->Squeeze();
    if (dropped > 0)
        platform::log(
            format("Decimation: %lld triangles of back-to-back pairs dropped", static_cast<long long>(dropped)));
    platform::log(format("Polydata numberOfPoints after decimate : %lld (%d slabs)", static_cast<long long>(kept),
                         slabs));
    return mesh;
}

}  // namespace mx
