#include "plugin/guide/logic/BoneRegion.h"

#include <vtkCellArray.h>
#include <vtkCellArrayIterator.h>
#include <vtkPoints.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "plugin/guide/logic/TriangleDistance.h"

namespace mx::guide {

namespace {

// Areas of the surroundings this close (relative) are the same.
constexpr double kSameArea = 1e-3;

struct Region {
    double bounds[6] = {1e300, -1e300, 1e300, -1e300, 1e300, -1e300};
    double areaNearNodes = 0.0;
    double nearestVertex2 = std::numeric_limits<double>::infinity();  // squared, to any node
    double nearestToFirst2 = std::numeric_limits<double>::infinity();  // squared, to the first node
    bool loose() const {
        for (int a = 0; a < 3; ++a)
            if (bounds[2 * a + 1] - bounds[2 * a] >= BoneRegion::kLoosePieceSize) return false;
        return true;
    }
};

double triangleArea(const float t[9]) {
    const double u[3] = {t[3] - t[0], t[4] - t[1], t[5] - t[2]}, v[3] = {t[6] - t[0], t[7] - t[1], t[8] - t[2]};
    const double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

double distance2(const float t[3], const BoneRegion::Node& node) {
    const double d[3] = {t[0] - node[0], t[1] - node[1], t[2] - node[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// The area of the triangle within `reach` of the node: whole when its corners all lie within (a
// ball holds the triangle of its points), none when it stays farther away, else its four halves
// measured alike, down to pieces small beside the ball, which count by their middle.
double areaWithin(const float t[9], const BoneRegion::Node& node, double reach, int depth = 0) {
    const double r2 = reach * reach;
    if (distance2(t, node) <= r2 && distance2(t + 3, node) <= r2 && distance2(t + 6, node) <= r2) return triangleArea(t);
    double q[3];
    closestPointOnTriangle(node.data(), t, q);
    const double d[3] = {q[0] - node[0], q[1] - node[1], q[2] - node[2]};
    if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > r2) return 0.0;
    const double area = triangleArea(t);
    if (depth >= 8 || area <= 0.01 * r2) {
        const float middle[3] = {(t[0] + t[3] + t[6]) / 3, (t[1] + t[4] + t[7]) / 3, (t[2] + t[5] + t[8]) / 3};
        return distance2(middle, node) <= r2 ? area : 0.0;
    }
    float m[9];
    for (int a = 0; a < 3; ++a) {
        m[a] = (t[a] + t[3 + a]) / 2;
        m[3 + a] = (t[3 + a] + t[6 + a]) / 2;
        m[6 + a] = (t[6 + a] + t[a]) / 2;
    }
    float part[9];
    const int corners[4][3] = {{0, -1, -3}, {-1, 1, -2}, {-3, -2, 2}, {-1, -2, -3}};  // >= 0: t's corner; < 0: m's
    double sum = 0.0;
    for (const auto& c : corners) {
        for (int v = 0; v < 3; ++v)
            for (int a = 0; a < 3; ++a) part[3 * v + a] = c[v] >= 0 ? t[3 * c[v] + a] : m[3 * (-c[v] - 1) + a];
        sum += areaWithin(part, node, reach, depth + 1);
    }
    return sum;
}

// The triangle's share of the surroundings of the nodes (the nodes within `box` grown by reach):
// its area within reach of each node, summed over the nodes.
double shareNearNodes(const float t[9], const std::vector<BoneRegion::Node>& nodes, const double box[6], double reach) {
    for (int a = 0; a < 3; ++a) {
        const float lo = std::min({t[a], t[3 + a], t[6 + a]}), hi = std::max({t[a], t[3 + a], t[6 + a]});
        if (hi < box[2 * a] || lo > box[2 * a + 1]) return 0.0;
    }
    double sum = 0.0;
    for (const BoneRegion::Node& node : nodes) sum += areaWithin(t, node, reach);
    return sum;
}

// Numbers the connected regions of the polygons (points joined through the polygons they share):
// regionOf[p] is the region of point p (-1 for a point on no polygon), numbered in the order of the
// polygons; returns how many there are.
int connectedRegions(vtkCellArray* polys, vtkIdType pointCount, std::vector<int>& regionOf) {
    std::vector<vtkIdType> root(static_cast<size_t>(pointCount));
    for (vtkIdType i = 0; i < pointCount; ++i) root[size_t(i)] = i;
    auto find = [&root](vtkIdType x) {
        while (root[size_t(x)] != x) x = root[size_t(x)] = root[size_t(root[size_t(x)])];
        return x;
    };
    vtkSmartPointer<vtkCellArrayIterator> cells = vtk::TakeSmartPointer(polys->NewIterator());
    for (cells->GoToFirstCell(); !cells->IsDoneWithTraversal(); cells->GoToNextCell()) {
        vtkIdType n = 0;
        const vtkIdType* ids = nullptr;
        cells->GetCurrentCell(n, ids);
        for (vtkIdType k = 1; k < n; ++k) {
            const vtkIdType a = find(ids[0]), b = find(ids[k]);
            if (a != b) root[size_t(std::max(a, b))] = std::min(a, b);
        }
    }
    regionOf.assign(static_cast<size_t>(pointCount), -1);
    int regions = 0;
    for (cells->GoToFirstCell(); !cells->IsDoneWithTraversal(); cells->GoToNextCell()) {
        vtkIdType n = 0;
        const vtkIdType* ids = nullptr;
        cells->GetCurrentCell(n, ids);
        for (vtkIdType k = 0; k < n; ++k) {
            const vtkIdType r = find(ids[k]);
            if (regionOf[size_t(r)] < 0) regionOf[size_t(r)] = regions++;
            regionOf[size_t(ids[k])] = regionOf[size_t(r)];
        }
    }
    return regions;
}

// A new mesh of the polygons whose first point's region is kept, with their points only.
vtkSmartPointer<vtkPolyData> keptRegions(vtkPolyData* surface, const std::vector<int>& regionOf, const std::vector<char>& kept) {
    vtkPoints* points = surface->GetPoints();
    auto outPoints = vtkSmartPointer<vtkPoints>::New();
    outPoints->SetDataType(points->GetDataType());
    auto outPolys = vtkSmartPointer<vtkCellArray>::New();
    std::vector<vtkIdType> newId(static_cast<size_t>(surface->GetNumberOfPoints()), -1);
    std::vector<vtkIdType> cell;
    vtkSmartPointer<vtkCellArrayIterator> cells = vtk::TakeSmartPointer(surface->GetPolys()->NewIterator());
    for (cells->GoToFirstCell(); !cells->IsDoneWithTraversal(); cells->GoToNextCell()) {
        vtkIdType n = 0;
        const vtkIdType* ids = nullptr;
        cells->GetCurrentCell(n, ids);
        if (n == 0 || !kept[size_t(regionOf[size_t(ids[0])])]) continue;
        cell.assign(ids, ids + n);
        for (vtkIdType& id : cell) {
            if (newId[size_t(id)] < 0) newId[size_t(id)] = outPoints->InsertNextPoint(points->GetPoint(id));
            id = newId[size_t(id)];
        }
        outPolys->InsertNextCell(n, cell.data());
    }
    auto out = vtkSmartPointer<vtkPolyData>::New();
    out->SetPoints(outPoints);
    out->SetPolys(outPolys);
    return out;
}

}  // namespace

vtkSmartPointer<vtkPolyData> BoneRegion::under(vtkPolyData* surface, const std::vector<Node>& nodes, bool loosePieces) {
    if (!surface || nodes.empty() || !surface->GetPoints() || !surface->GetPolys()) return nullptr;
    vtkCellArray* polys = surface->GetPolys();
    vtkPoints* points = surface->GetPoints();
    const vtkIdType pointCount = surface->GetNumberOfPoints();
    if (polys->GetNumberOfCells() == 0 || pointCount == 0) return nullptr;

    // The connected regions: points joined through the polygons they share.
    std::vector<int> regionOf;
    std::vector<Region> regions(size_t(connectedRegions(polys, pointCount, regionOf)));
    vtkSmartPointer<vtkCellArrayIterator> cells = vtk::TakeSmartPointer(polys->NewIterator());

    // Each region's bounds and its vertex nearest to a node.
    double nodeBox[6] = {1e300, -1e300, 1e300, -1e300, 1e300, -1e300};
    for (const Node& node : nodes)
        for (int a = 0; a < 3; ++a) {
            nodeBox[2 * a] = std::min(nodeBox[2 * a], node[size_t(a)] - kNodeSurroundings);
            nodeBox[2 * a + 1] = std::max(nodeBox[2 * a + 1], node[size_t(a)] + kNodeSurroundings);
        }
    for (vtkIdType i = 0; i < pointCount; ++i) {
        if (regionOf[size_t(i)] < 0) continue;  // on no polygon
        Region& region = regions[size_t(regionOf[size_t(i)])];
        double p[3];
        points->GetPoint(i, p);
        for (int a = 0; a < 3; ++a) {
            region.bounds[2 * a] = std::min(region.bounds[2 * a], p[a]);
            region.bounds[2 * a + 1] = std::max(region.bounds[2 * a + 1], p[a]);
        }
        for (const Node& node : nodes) {
            const double d[3] = {p[0] - node[0], p[1] - node[1], p[2] - node[2]};
            const double d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            region.nearestVertex2 = std::min(region.nearestVertex2, d2);
            if (&node == &nodes.front()) region.nearestToFirst2 = std::min(region.nearestToFirst2, d2);
        }
    }
    // How much of the nodes' surroundings each region holds: its triangles (a polygon as its fan)
    // that come within them.
    for (cells->GoToFirstCell(); !cells->IsDoneWithTraversal(); cells->GoToNextCell()) {
        vtkIdType n = 0;
        const vtkIdType* ids = nullptr;
        cells->GetCurrentCell(n, ids);
        if (n < 3) continue;
        Region& region = regions[size_t(regionOf[size_t(ids[0])])];
        float t[9];
        double p[3];
        points->GetPoint(ids[0], p);
        for (int a = 0; a < 3; ++a) t[a] = float(p[a]);
        for (vtkIdType k = 1; k + 1 < n; ++k) {
            for (int c = 1; c < 3; ++c) {
                points->GetPoint(ids[k + c - 1], p);
                for (int a = 0; a < 3; ++a) t[3 * c + a] = float(p[a]);
            }
            region.areaNearNodes += shareNearNodes(t, nodes, nodeBox, kNodeSurroundings);
        }
    }

    // The region the guide rests on.
    int chosen = -1;
    for (const bool allowLoose : {false, true}) {
        for (size_t r = 0; r < regions.size(); ++r) {
            if (!allowLoose && regions[r].loose()) continue;
            if (chosen < 0) {
                chosen = int(r);
                continue;
            }
            // As much of the surroundings (within the rounding of the sums): the region at the
            // first node; none: the region nearest to a node.
            const Region& best = regions[size_t(chosen)];
            const double a = regions[r].areaNearNodes, b = best.areaNearNodes;
            bool better;
            if (std::fabs(a - b) > kSameArea * std::max(a, b)) {
                better = a > b;
            } else if (a > 0) {
                better = regions[r].nearestToFirst2 < best.nearestToFirst2;
            } else {
                better = regions[r].nearestVertex2 < best.nearestVertex2;
            }
            if (better) chosen = int(r);
        }
        if (chosen >= 0) break;
    }
    if (chosen < 0) return nullptr;
    const Region& bone = regions[size_t(chosen)];
    std::vector<char> kept(regions.size(), 0);
    kept[size_t(chosen)] = 1;
    if (loosePieces) {
        for (size_t r = 0; r < regions.size(); ++r) {
            if (!regions[r].loose()) continue;
            // Beside the bone as well: a splinter stands out of it.
            bool within = true;
            for (int a = 0; a < 3 && within; ++a)
                within = regions[r].bounds[2 * a + 1] >= bone.bounds[2 * a] - kLoosePieceSize &&
                         regions[r].bounds[2 * a] <= bone.bounds[2 * a + 1] + kLoosePieceSize;
            if (within) kept[r] = 1;
        }
    }

    // The polygons kept, with their points only.
    return keptRegions(surface, regionOf, kept);
}

vtkSmartPointer<vtkPolyData> BoneRegion::withoutSpecks(vtkPolyData* surface, double voxel) {
    if (!surface || !surface->GetPoints() || !surface->GetPolys() || !(voxel > 0.0)) return surface;
    const vtkIdType pointCount = surface->GetNumberOfPoints();
    std::vector<int> regionOf;
    const int regions = connectedRegions(surface->GetPolys(), pointCount, regionOf);
    std::vector<std::array<double, 6>> bounds(size_t(regions), {1e300, -1e300, 1e300, -1e300, 1e300, -1e300});
    for (vtkIdType i = 0; i < pointCount; ++i) {
        if (regionOf[size_t(i)] < 0) continue;
        std::array<double, 6>& b = bounds[size_t(regionOf[size_t(i)])];
        double p[3];
        surface->GetPoint(i, p);
        for (int a = 0; a < 3; ++a) {
            b[size_t(2 * a)] = std::min(b[size_t(2 * a)], p[a]);
            b[size_t(2 * a + 1)] = std::max(b[size_t(2 * a + 1)], p[a]);
        }
    }
    std::vector<char> kept(size_t(regions), 0);
    bool dropped = false;
    for (size_t r = 0; r < kept.size(); ++r) {
        double diagonal2 = 0.0;
        for (int a = 0; a < 3; ++a) diagonal2 += std::pow(bounds[r][size_t(2 * a + 1)] - bounds[r][size_t(2 * a)], 2);
        kept[r] = diagonal2 >= 3.0 * voxel * voxel;
        dropped = dropped || !kept[r];
    }
    if (!dropped) return surface;
    return keptRegions(surface, regionOf, kept);
}

std::vector<BoneRegion::Node> BoneRegion::nodesOf(const MXDrillGuide& guide) {
    std::vector<Node> nodes;
    for (const N3Vector& n : guide.guideCurvedPath().nodes()) nodes.push_back({n.x, n.y, n.z});
    return nodes;
}

}  // namespace mx::guide
