#include "plugin/guide/logic/PatientSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkClipPolyData.h>
#include <vtkFeatureEdges.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPlanes.h>
#include <vtkPointData.h>
#include <vtkPoints.h>

#include "platform/QtLog.h"
#include "plugin/guide/logic/ClipPlanes.h"

namespace mx::guide {

namespace {

// A point's coordinates as a hash key with the meaning of ==: -0 and +0 are the same key. Points
// with a NaN coordinate equal nothing and are never keys.
struct ExactPoint {
    double x, y, z;
    bool operator==(const ExactPoint& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct ExactPointHash {
    static uint64_t bits(double v) {
        v += 0.0;  // -0 becomes +0, so equal values hash alike
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }
    size_t operator()(const ExactPoint& p) const {
        uint64_t h = bits(p.x) * 0x9E3779B97F4A7C15ULL;
        h ^= bits(p.y) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        h ^= bits(p.z) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        return size_t(h ^ (h >> 29));
    }
};

bool hasNaN(const double p[3]) { return std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2]); }

}  // namespace

vtkSmartPointer<vtkPolyData> PatientSurface::polydataWithExtendedBoundariesFromPolydata(vtkPolyData* mesh,
                                                                                        bool reverse) {
    platform::log("Start _polydataWithExtendedBoundariesFromPolydata");
    if (!mesh) {
        platform::log("*** End _polydataWithExtendedBoundariesFromPolydata");
        return nullptr;
    }
    auto result = vtkSmartPointer<vtkPolyData>::New();
    result->DeepCopy(mesh);

    auto border = vtkSmartPointer<vtkFeatureEdges>::New();
    border->SetInputData(mesh);
    border->BoundaryEdgesOn();
    border->FeatureEdgesOff();
    border->NonManifoldEdgesOff();
    border->ManifoldEdgesOff();
    border->ColoringOff();
    border->Update();
    vtkPoints* borderPoints = border->GetOutput()->GetPoints();
    vtkPoints* points = result->GetPoints();

    if (borderPoints && borderPoints->GetNumberOfPoints() > 0 && points) {
        double bounds[6];
        result->GetBounds(bounds);
        const double zTarget = reverse ? bounds[5] : bounds[4];

        std::unordered_set<ExactPoint, ExactPointHash> keys;
        keys.reserve(size_t(borderPoints->GetNumberOfPoints()));
        for (vtkIdType i = 0; i < borderPoints->GetNumberOfPoints(); ++i) {
            double b[3];
            borderPoints->GetPoint(i, b);
            if (!hasNaN(b)) keys.insert({b[0], b[1], b[2]});
        }
        // Every mesh point equal to a border point moves; a moved point only ever equals a border
        // point at the target level, so one pass over the points gives the same result as
        // comparing each border point with each mesh point.
        bool moved = false;
        for (vtkIdType i = 0; i < points->GetNumberOfPoints(); ++i) {
            double p[3];
            points->GetPoint(i, p);
            if (keys.count({p[0], p[1], p[2]})) {
                points->SetPoint(i, p[0], p[1], zTarget);
                moved = true;
            }
        }
        if (moved) points->Modified();
    }
    platform::log("*** End _polydataWithExtendedBoundariesFromPolydata");
    return result;
}

vtkSmartPointer<vtkPolyData> PatientSurface::polydataWithBoundaryWallFromPolydata(vtkPolyData* mesh, bool reverse,
                                                                                  std::optional<double> level) {
    if (!mesh) return nullptr;
    auto result = vtkSmartPointer<vtkPolyData>::New();
    result->DeepCopy(mesh);
    vtkPoints* points = result->GetPoints();
    vtkCellArray* polys = result->GetPolys();
    if (!points || !polys || polys->GetNumberOfCells() == 0) return result;

    // Points at the same place are one point: each point's first occurrence stands for it.
    const vtkIdType n = points->GetNumberOfPoints();
    std::vector<vtkIdType> same(static_cast<size_t>(n));
    {
        std::unordered_map<ExactPoint, vtkIdType, ExactPointHash> first;
        first.reserve(size_t(n));
        for (vtkIdType i = 0; i < n; ++i) {
            double p[3];
            points->GetPoint(i, p);
            same[size_t(i)] = hasNaN(p) ? i : first.try_emplace(ExactPoint{p[0], p[1], p[2]}, i).first->second;
        }
    }
    // Each edge by its two places, with the number of polygons using it and the way the first of
    // them runs along it.
    struct Use {
        int count = 0;
        vtkIdType from = 0, to = 0;
    };
    std::unordered_map<uint64_t, Use> edges;
    edges.reserve(size_t(polys->GetNumberOfConnectivityIds()));
    std::vector<uint64_t> order;  // the edges in the order first met, for a result that does not
                                  // depend on the map's
    vtkNew<vtkIdList> ids;
    for (polys->InitTraversal(); polys->GetNextCell(ids);) {
        const vtkIdType m = ids->GetNumberOfIds();
        for (vtkIdType k = 0; k < m; ++k) {
            const vtkIdType a = ids->GetId(k), b = ids->GetId((k + 1) % m);
            vtkIdType u = same[size_t(a)], v = same[size_t(b)];
            if (u == v) continue;
            if (u > v) std::swap(u, v);
            const uint64_t key = (uint64_t(u) << 32) ^ uint64_t(v);
            Use& use = edges[key];
            if (use.count++ == 0) {
                use.from = a;
                use.to = b;
                order.push_back(key);
            }
        }
    }

    double bounds[6];
    result->GetBounds(bounds);
    double zTarget = reverse ? bounds[5] : bounds[4];
    if (level && std::isfinite(*level)) zTarget = reverse ? std::max(zTarget, *level) : std::min(zTarget, *level);
    // The copy of a border place at the level (the point itself when it lies there already).
    std::unordered_map<vtkIdType, vtkIdType> raised;
    std::vector<std::pair<vtkIdType, vtkIdType>> copies;  // (copy, place)
    auto copyAtLevel = [&](vtkIdType id) {
        const vtkIdType place = same[size_t(id)];
        auto found = raised.find(place);
        if (found != raised.end()) return found->second;
        double p[3];
        points->GetPoint(place, p);
        const vtkIdType copy = p[2] == zTarget ? place : points->InsertNextPoint(p[0], p[1], zTarget);
        if (copy != place) copies.emplace_back(copy, place);
        raised.emplace(place, copy);
        return copy;
    };
    vtkIdType walls = 0;
    for (const uint64_t key : order) {
        const Use& use = edges[key];
        if (use.count != 1) continue;
        // The polygon runs from -> to along the edge; the wall runs to -> from, so that the two
        // turn the same way.
        const vtkIdType a = use.from, b = use.to;
        const vtkIdType a2 = copyAtLevel(a), b2 = copyAtLevel(b);
        const vtkIdType first[3] = {b, a, a2}, second[3] = {b, a2, b2};
        if (a2 != same[size_t(a)]) {
            polys->InsertNextCell(3, first);
            ++walls;
        }
        if (b2 != same[size_t(b)]) {
            polys->InsertNextCell(3, second);
            ++walls;
        }
    }
    if (walls > 0) {
        points->Modified();
        polys->Modified();
        // Random access to the cells (which a copy of a mesh that had it keeps) is made anew.
        result->DeleteCells();
        // Each copy carries its border point's data.
        vtkNew<vtkIdList> to, from;
        for (const auto& [copy, place] : copies) {
            to->InsertNextId(copy);
            from->InsertNextId(place);
        }
        vtkPointData* data = result->GetPointData();
        for (int a = 0; a < data->GetNumberOfArrays(); ++a) {
            vtkAbstractArray* array = data->GetAbstractArray(a);
            if (!array || array->GetNumberOfTuples() != n) continue;
            vtkSmartPointer<vtkAbstractArray> source = vtk::TakeSmartPointer(array->NewInstance());
            source->DeepCopy(array);
            array->InsertTuples(to, from, source);
        }
        // The cell data no longer matches the cells; the scans carry none that the builds read.
        result->GetCellData()->Initialize();
    }
    return result;
}

void PatientSurface::safeClipCorners(const double meshBounds[6], const double bounds[6], bool reverse,
                                     double corners[8][3]) {
    const double zFar = reverse ? meshBounds[4] : meshBounds[5];
    const double h = reverse ? bounds[5] - zFar : zFar - bounds[4];
    const double delta = 3.0 * h / 20.0;
    const double zNear = reverse ? bounds[5] : bounds[4];

    const double near[4][2] = {{bounds[0], bounds[2]}, {bounds[0], bounds[3]}, {bounds[1], bounds[3]}, {bounds[1], bounds[2]}};
    auto unit = [](double dx, double dy, double out[2]) {
        const double length = std::sqrt(dx * dx + dy * dy);
        out[0] = length > 0.0 ? dx / length : 0.0;
        out[1] = length > 0.0 ? dy / length : 0.0;
    };
    double d1[2], d2[2];
    unit(near[2][0] - near[0][0], near[2][1] - near[0][1], d1);
    unit(near[3][0] - near[1][0], near[3][1] - near[1][1], d2);
    // Each far corner lies outwards of its near corner along the diagonal through it.
    const double* outwards[4] = {d1, d2, d1, d2};
    const double sign[4] = {-1.0, -1.0, 1.0, 1.0};
    for (int i = 0; i < 4; ++i) {
        corners[i][0] = near[i][0];
        corners[i][1] = near[i][1];
        corners[i][2] = zNear;
        corners[i + 4][0] = near[i][0] + sign[i] * delta * outwards[i][0];
        corners[i + 4][1] = near[i][1] + sign[i] * delta * outwards[i][1];
        corners[i + 4][2] = zFar;
    }
}

vtkSmartPointer<vtkPolyData> PatientSurface::safeClipModel(vtkPolyData* mesh, const double bounds[6], bool reverse) {
    if (!mesh) return nullptr;
    auto result = vtkSmartPointer<vtkPolyData>::New();
    if (mesh->GetNumberOfPoints() == 0 || mesh->GetNumberOfCells() == 0) return result;
    double meshBounds[6];
    mesh->GetBounds(meshBounds);
    double corners[8][3];
    safeClipCorners(meshBounds, bounds, reverse, corners);

    auto clip = vtkSmartPointer<vtkClipPolyData>::New();
    clip->SetInputData(mesh);
    clip->SetClipFunction(ClipPlanes::planesForPoints(corners, reverse));
    clip->InsideOutOn();
    clip->SetValue(0.0);
    clip->Update();
    // Nothing inside: an empty mesh, without the stray points the clip may leave.
    if (clip->GetOutput()->GetNumberOfCells() > 0) result->ShallowCopy(clip->GetOutput());
    return result;
}

}  // namespace mx::guide
