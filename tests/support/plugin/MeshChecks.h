#pragma once
// Test meshes and checks shared by the model tests: height fields (a wavy one: a surface with
// features that a rigid fit can lock onto), surfaces swept by a profile (a crown's rim), the edge
// and shell counts of a result mesh and the distance between two surfaces.
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <utility>
#include <cmath>
#include <thread>
#include <vector>

#include <vtkCellArray.h>
#include <vtkLinearTransform.h>
#include <vtkFeatureEdges.h>
#include <vtkGenericCell.h>
#include <vtkIdList.h>
#include <vtkStaticCellLocator.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataConnectivityFilter.h>
#include <vtkSmartPointer.h>
#include <vtkStaticCleanPolyData.h>
#include <vtkTransformPolyDataFilter.h>

namespace mxtest {

// A mesh of the points of a grid of `rows` rows of `rowLength` points each (row by row), two
// triangles a cell.
inline vtkSmartPointer<vtkPolyData> gridMesh(vtkPoints* points, int rowLength, int rows) {
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    for (int j = 0; j + 1 < rows; ++j)
        for (int i = 0; i + 1 < rowLength; ++i) {
            const vtkIdType a = vtkIdType(j) * rowLength + i, b = a + 1, c = a + rowLength + 1, d = a + rowLength;
            const vtkIdType t1[3] = {a, b, c}, t2[3] = {a, c, d};
            polys->InsertNextCell(3, t1);
            polys->InsertNextCell(3, t2);
        }
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(polys);
    return mesh;
}

// A height field z = height(x, y) over [x0, x1] x [y0, y1], a vertex every `step` mm, two
// triangles a cell.
inline vtkSmartPointer<vtkPolyData> heightField(double x0, double x1, double y0, double y1, double step,
                                                const std::function<double(double, double)>& height) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    const int nx = int(std::lround((x1 - x0) / step)) + 1, ny = int(std::lround((y1 - y0) / step)) + 1;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const double x = x0 + i * step, y = y0 + j * step;
            points->InsertNextPoint(x, y, height(x, y));
        }
    return gridMesh(points, nx, ny);
}

// A wavy, asymmetric height field over [x0, x0 + 40] x [y0, y0 + 30] mm with grid step `step` mm
// (triangles).
inline vtkSmartPointer<vtkPolyData> wavySurface(double step = 1.0, double x0 = -20, double y0 = -15) {
    return heightField(x0, x0 + 40, y0, y0 + 30, step, [](double x, double y) {
        return 2.0 * std::sin(x / 3.1) * std::cos(y / 4.3) + 0.05 * x + 0.5 * std::exp(-((x - 6) * (x - 6) + y * y) / 20.0);
    });
}

// An open surface swept along y from y0 to y1 (a vertex every `step` mm) by a profile of (x, z)
// points, two triangles between neighbouring points of neighbouring rows.
inline vtkSmartPointer<vtkPolyData> sweptProfile(const std::vector<std::array<double, 2>>& profile, double y0, double y1,
                                                 double step) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    const int ny = int(std::lround((y1 - y0) / step)) + 1;
    for (int j = 0; j < ny; ++j)
        for (const auto& p : profile) points->InsertNextPoint(p[0], y0 + j * step, p[1]);
    return gridMesh(points, int(profile.size()), ny);
}

// A crown's rim: a flat top z = 0 from x = -size up to 0 and a wall x = 0 from z = 0 down to -size,
// swept along y over [y0, y1]; vertices `step` mm apart. The solid lies at x < 0, z < 0.
inline vtkSmartPointer<vtkPolyData> rimSurface(double size, double y0, double y1, double step) {
    std::vector<std::array<double, 2>> profile;
    for (double x = -size; x < 0; x += step) profile.push_back({x, 0});
    for (double z = 0; z >= -size - 1e-9; z -= step) profile.push_back({0, z});
    return sweptProfile(profile, y0, y1, step);
}

// A copy of the mesh moved by `t`.
inline vtkSmartPointer<vtkPolyData> moved(vtkPolyData* mesh, vtkLinearTransform* t) {
    auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    filter->SetInputData(mesh);
    filter->SetTransform(t);
    filter->Update();
    vtkSmartPointer<vtkPolyData> out = filter->GetOutput();
    return out;
}

// Edges of a single triangle, as the mesh stands: a closed surface has none.
inline vtkIdType openEdges(vtkPolyData* mesh) {
    vtkNew<vtkFeatureEdges> edges;
    edges->SetInputData(mesh);
    edges->BoundaryEdgesOn();
    edges->FeatureEdgesOff();
    edges->ManifoldEdgesOff();
    edges->NonManifoldEdgesOff();
    edges->Update();
    return edges->GetOutput()->GetNumberOfCells();
}

// The same once coincident points are merged (the normals' feature-edge splitting duplicates points).
inline vtkIdType boundaryEdgeCount(vtkPolyData* mesh) {
    vtkNew<vtkStaticCleanPolyData> clean;
    clean->SetInputData(mesh);
    clean->Update();
    return openEdges(clean->GetOutput());
}

// Edges used by more than two polygons once coincident points are merged, as an exported STL is read:
// a 2-manifold surface has none.
inline vtkIdType nonManifoldEdges(vtkPolyData* mesh) {
    vtkNew<vtkStaticCleanPolyData> merged;
    merged->SetInputData(mesh);
    vtkNew<vtkFeatureEdges> edges;
    edges->SetInputConnection(merged->GetOutputPort());
    edges->BoundaryEdgesOff();
    edges->FeatureEdgesOff();
    edges->ManifoldEdgesOff();
    edges->NonManifoldEdgesOn();
    edges->Update();
    return edges->GetOutput()->GetNumberOfCells();
}

// The handles of a closed surface read by coordinates as its STL is (points at one place one
// point): its genus, summed over its shells, from the Euler characteristic of each. A guide has one
// for every hole through it; a window through its cover adds one. -1 for a surface with an open or
// a non-manifold edge.
inline int handles(vtkPolyData* mesh) {
    vtkNew<vtkStaticCleanPolyData> merged;
    merged->SetInputData(mesh);
    merged->Update();
    vtkPolyData* surface = merged->GetOutput();
    const vtkIdType points = surface->GetNumberOfPoints();
    std::vector<vtkIdType> root(static_cast<size_t>(points));
    for (vtkIdType i = 0; i < points; ++i) root[size_t(i)] = i;
    const auto find = [&root](vtkIdType x) {
        while (root[size_t(x)] != x) x = root[size_t(x)] = root[size_t(root[size_t(x)])];
        return x;
    };
    std::map<std::pair<vtkIdType, vtkIdType>, int> edges;
    std::vector<char> used(static_cast<size_t>(points), 0);
    vtkIdType faces = 0;
    vtkNew<vtkIdList> ids;
    for (vtkIdType c = 0; c < surface->GetNumberOfCells(); ++c) {
        surface->GetCellPoints(c, ids);
        const vtkIdType n = ids->GetNumberOfIds();
        if (n < 3) continue;
        ++faces;
        for (vtkIdType k = 0; k < n; ++k) {
            const vtkIdType a = ids->GetId(k), b = ids->GetId((k + 1) % n);
            ++edges[{std::min(a, b), std::max(a, b)}];
            used[size_t(a)] = 1;
            const vtkIdType ra = find(a), rb = find(b);
            if (ra != rb) root[size_t(std::max(ra, rb))] = std::min(ra, rb);
        }
    }
    for (const auto& [edge, count] : edges)
        if (count != 2) return -1;
    vtkIdType vertices = 0, shellCount = 0;
    for (vtkIdType i = 0; i < points; ++i)
        if (used[size_t(i)]) ++vertices, shellCount += find(i) == i ? 1 : 0;
    const vtkIdType euler = vertices - vtkIdType(edges.size()) + faces;
    return int((2 * shellCount - euler) / 2);
}

// Connected pieces of a mesh.
inline int shells(vtkPolyData* mesh) {
    vtkNew<vtkPolyDataConnectivityFilter> connectivity;
    connectivity->SetInputData(mesh);
    connectivity->SetExtractionModeToAllRegions();
    connectivity->Update();
    return connectivity->GetNumberOfExtractedRegions();
}

// How far two surfaces lie apart, measured both ways: every vertex of each against the triangles
// of the other (mm). A vertex measures its own mesh's placement, so two decimations of one surface
// that keep different vertices are compared by where those vertices lie on the other's facets.
struct SurfaceDistance {
    double max = -1;     // the farthest vertex
    double p999 = -1;    // the 99.9th percentile of the vertices' distances
    double mean = -1;
    vtkIdType vertices = 0;
};

// The distances of `from`'s vertices to the surface of `to`, in the order of the vertices; on up to
// four threads, each with a locator of its own (a locator's queries share its scratch state). The
// locators are built one after the other: building one caches the mesh's cells and bounds.
inline std::vector<double> vertexDistances(vtkPolyData* from, vtkPolyData* to) {
    std::vector<double> distance(size_t(from->GetNumberOfPoints()), 0.0);
    if (distance.empty() || to->GetNumberOfCells() == 0) return distance;
    const vtkIdType n = from->GetNumberOfPoints();
    const int threads = int(std::clamp<vtkIdType>(n / 20000, 1, 4));
    std::vector<vtkSmartPointer<vtkStaticCellLocator>> locators;
    for (int t = 0; t < threads; ++t) {
        locators.push_back(vtkSmartPointer<vtkStaticCellLocator>::New());
        locators.back()->SetDataSet(to);
        locators.back()->BuildLocator();
    }
    auto measure = [&](int t) {
        vtkNew<vtkGenericCell> cell;
        double p[3], closest[3], d2 = 0;
        vtkIdType cellId = -1;
        int subId = 0;
        for (vtkIdType i = n * t / threads; i < n * (t + 1) / threads; ++i) {
            from->GetPoint(i, p);
            // Searched within a radius that grows until it finds a facet (an unbounded search
            // of a locator of millions of cells asks for more memory than there is).
            double radius = 1.0;
            while (!locators[size_t(t)]->FindClosestPointWithinRadius(p, radius, closest, cell, cellId, subId, d2))
                radius *= 8.0;
            distance[size_t(i)] = std::sqrt(d2);
        }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t) workers.emplace_back(measure, t);
    measure(0);
    for (std::thread& w : workers) w.join();
    return distance;
}

// The symmetric distance between surfaces `a` and `b`: the vertices of both, each to the other.
inline SurfaceDistance surfaceDistance(vtkPolyData* a, vtkPolyData* b) {
    std::vector<double> all = vertexDistances(a, b);
    const std::vector<double> back = vertexDistances(b, a);
    all.insert(all.end(), back.begin(), back.end());
    SurfaceDistance d;
    d.vertices = vtkIdType(all.size());
    if (all.empty()) return d;
    double sum = 0;
    for (const double v : all) sum += v;
    d.mean = sum / double(all.size());
    const size_t rank = std::min(all.size() - 1, size_t(std::ceil(0.999 * double(all.size()))));
    std::nth_element(all.begin(), all.begin() + std::ptrdiff_t(rank), all.end());
    d.p999 = all[rank];
    d.max = *std::max_element(all.begin() + std::ptrdiff_t(rank), all.end());
    return d;
}

}  // namespace mxtest
