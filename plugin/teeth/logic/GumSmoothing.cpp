/*
 * Smooths a polygon mesh by repeatedly pulling its movable vertices towards the mean of selected
 * neighbours. A request is first checked against what the local code handles, and the rest is
 * handed to VTK's own filter. Otherwise one step flattens the polygons into index arrays and
 * derives each vertex's type and neighbour list, and the passes then run over those arrays alone.
 * The arrays are per-thread storage, so the classification must be redone for each mesh before any
 * pass reads them.
 */
#include "plugin/teeth/logic/GumSmoothing.h"

#include <cmath>
#include <limits>
#include <vector>

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkMath.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkSmoothPolyDataFilter.h>

namespace mx::teeth {

namespace {

// How a vertex may move (the filter's classes).
enum VertexType : char { kSimple = 0, kFixed = 1, kFeatureEdge = 2, kBoundaryEdge = 3 };

// The filter's angle (degrees) above which two edges through a vertex make a corner that stays.
constexpr double kEdgeAngle = 15.0;

// Reused between calls: the arrays grow to the largest mesh met and stay.
struct Scratch {
    std::vector<int> offsets, connectivity;  // the polygons
    // The entries of point p run from start[p] up to, not including, start[p + 1], here and in the
    // edge arrays. Of a point's edge slots only the first edgeCount[p] hold current neighbours;
    // the others may be left from an earlier mesh.
    std::vector<int> linkStart, links;       // point -> its polygons, ascending
    std::vector<int> edgeStart, edges, edgeCount;  // point -> the neighbours it is smoothed towards
    // Next free slot of each point while links is being filled.
    std::vector<int> fill;
    std::vector<char> hasEdges, type;
};

// The point count is tested first because a mesh without points may have no points object to ask
// for its data type. The two upper limits are what allow ids and offsets to be narrowed to int
// later, and the float test is what allows the raw float pointer.
bool covered(vtkPolyData* mesh) {
    const vtkIdType points = mesh->GetNumberOfPoints();
    vtkCellArray* polys = mesh->GetPolys();
    return points > 0 && polys && polys->GetNumberOfCells() > 0 && mesh->GetNumberOfVerts() == 0 &&
           mesh->GetNumberOfLines() == 0 && mesh->GetNumberOfStrips() == 0 &&
           mesh->GetPoints()->GetDataType() == VTK_FLOAT && points < std::numeric_limits<int>::max() &&
           polys->GetNumberOfConnectivityIds() < std::numeric_limits<int>::max();
}

vtkSmartPointer<vtkPolyData> throughVtk(vtkPolyData* mesh, int iterations, double relaxation) {
    auto filter = vtkSmartPointer<vtkSmoothPolyDataFilter>::New();
    filter->SetInputData(mesh);
    filter->SetNumberOfIterations(iterations);
    filter->SetRelaxationFactor(relaxation);
    filter->FeatureEdgeSmoothingOff();
    filter->BoundarySmoothingOff();
    filter->Update();
    // The smart pointer takes its own reference, so the output outlives the filter, which is
    // released on return.
    vtkSmartPointer<vtkPolyData> result = filter->GetOutput();
    return result;
}

// The neighbours of every vertex and its type, found as the filter finds them: the polygons'
// edges in polygon order, each edge looked at once (by the lowest of its polygons), the edge kind
// from the number of other polygons at it.
void classify(Scratch& s, vtkPolyData* mesh) {
    const int numPts = int(mesh->GetNumberOfPoints());
    vtkCellArray* polys = mesh->GetPolys();
    const int numCells = int(polys->GetNumberOfCells());
    s.offsets.resize(size_t(numCells) + 1);
    s.connectivity.clear();
    for (int c = 0; c < numCells; ++c) {
        vtkIdType n = 0;
        const vtkIdType* ids = nullptr;
        polys->GetCellAtId(c, n, ids);
        s.offsets[size_t(c)] = int(s.connectivity.size());
        for (vtkIdType k = 0; k < n; ++k) s.connectivity.push_back(int(ids[k]));
    }
    s.offsets[size_t(numCells)] = int(s.connectivity.size());
    const int* off = s.offsets.data();
    const int* conn = s.connectivity.data();

    s.linkStart.assign(size_t(numPts) + 1, 0);
    // Counts are stored one place further on, so that the running sum turns them into starts.
    // Triangles (0,1,2) and (0,2,3) give the counts 2, 1, 2, 1 and the starts 0, 2, 3, 5, 6.
    for (const int id : s.connectivity) ++s.linkStart[size_t(id) + 1];
    for (int i = 0; i < numPts; ++i) s.linkStart[size_t(i) + 1] += s.linkStart[size_t(i)];
    s.links.resize(s.connectivity.size());
    s.fill.assign(s.linkStart.begin(), s.linkStart.end() - 1);
    // Polygons are visited in rising order, which leaves each point's list ascending.
    for (int c = 0; c < numCells; ++c)
        for (int k = off[c]; k < off[c + 1]; ++k) s.links[size_t(s.fill[size_t(conn[k])]++)] = c;
    const auto polygonHas = [&](int c, int p) {
        for (int k = off[c]; k < off[c + 1]; ++k)
            if (conn[k] == p) return true;
        return false;
    };

    // Room for one neighbour per edge end: enough whatever the edges turn out to be.
    s.edgeStart.assign(size_t(numPts) + 1, 0);
    for (int c = 0; c < numCells; ++c) {
        const int n = off[c + 1] - off[c];
        for (int i = 0; i < n; ++i) {
            ++s.edgeStart[size_t(conn[off[c] + i]) + 1];
            ++s.edgeStart[size_t(conn[off[c] + (i + 1) % n]) + 1];
        }
    }
    for (int i = 0; i < numPts; ++i) s.edgeStart[size_t(i) + 1] += s.edgeStart[size_t(i)];
    s.edges.resize(size_t(s.edgeStart[size_t(numPts)]));
    s.edgeCount.assign(size_t(numPts), 0);
    s.hasEdges.assign(size_t(numPts), 0);
    s.type.assign(size_t(numPts), kSimple);
    char* type = s.type.data();
    const auto add = [&](int p, int q) { s.edges[size_t(s.edgeStart[size_t(p)] + s.edgeCount[size_t(p)]++)] = q; };

    for (int c = 0; c < numCells; ++c) {
        const int n = off[c + 1] - off[c];
        for (int i = 0; i < n; ++i) {
            // The modulo closes the polygon: the last corner pairs with the first.
            const int p1 = conn[off[c] + i], p2 = conn[off[c] + (i + 1) % n];
            s.hasEdges[size_t(p1)] = s.hasEdges[size_t(p2)] = 1;
            int others = 0, other = -1;
            bool lowerOther = false;
            for (int k = s.linkStart[size_t(p1)]; k < s.linkStart[size_t(p1) + 1]; ++k) {
                const int cell = s.links[size_t(k)];
                // Membership is enough here: a polygon holding both points counts even if they are
                // not next to each other in it.
                if (cell == c || !polygonHas(cell, p2)) continue;
                ++others;
                other = cell;
                lowerOther = lowerOther || cell < c;
            }
            char edge = kSimple;
            if (others == 0)
                edge = kBoundaryEdge;
            else if (others >= 2) {
                // Only the lowest polygon marks the edge. For the later ones it stays kSimple, and
                // as the first visit has already made both ends non-simple, nothing is added
                // twice.
                if (!lowerOther) edge = kFeatureEdge;
            } else if (other < c)
                continue;  // looked at from the other polygon already
            for (const auto& [a, b] : {std::pair{p1, p2}, std::pair{p2, p1}}) {
                // The first special edge at a simple vertex discards the plain neighbours gathered
                // so far; from then on only special edges are added. A vertex with four plain
                // neighbours thus drops to one, so it can move only along the special line.
                if (edge && type[a] == kSimple) {
                    s.edgeCount[size_t(a)] = 0;
                    add(a, b);
                    type[a] = edge;
                } else if ((edge && (type[a] == kBoundaryEdge || type[a] == kFeatureEdge)) || (!edge && type[a] == kSimple)) {
                    add(a, b);
                    // Boundary wins over feature edge and is not undone, so a vertex touching both
                    // kinds ends up fixed.
                    if (type[a] && edge == kBoundaryEdge) type[a] = kBoundaryEdge;
                }
            }
        }
    }

    // Boundary vertices stay (boundary smoothing off); edge vertices move along straight edges only.
    vtkPoints* points = mesh->GetPoints();
    const double cosEdgeAngle = std::cos(vtkMath::RadiansFromDegrees(kEdgeAngle));
    for (int i = 0; i < numPts; ++i) {
        if (type[i] == kBoundaryEdge) {
            type[i] = kFixed;
        } else if (type[i] == kFeatureEdge) {
            const int first = s.edgeStart[size_t(i)];
            if (s.edgeCount[size_t(i)] != 2) {
                type[i] = kFixed;
                continue;
            }
            double x1[3], x2[3], x3[3], l1[3], l2[3];
            points->GetPoint(s.edges[size_t(first)], x1);
            points->GetPoint(i, x2);
            points->GetPoint(s.edges[size_t(first) + 1], x3);
            for (int k = 0; k < 3; ++k) {
                // Both vectors run in the same direction through the vertex, so a straight line
                // gives a dot product of 1. The limit is cos 15°, about 0.966: a bend of 10°
                // (0.985) leaves the vertex movable, a right angle (0) fixes it.
                l1[k] = x2[k] - x1[k];
                l2[k] = x3[k] - x2[k];
            }
            if (vtkMath::Normalize(l1) >= 0.0 && vtkMath::Normalize(l2) >= 0.0 && vtkMath::Dot(l1, l2) < cosEdgeAngle)
                type[i] = kFixed;
        }
    }
}

}  // namespace

vtkSmartPointer<vtkPolyData> GumSmoothing::laplacian(vtkPolyData* mesh, int iterations, double relaxation) {
    if (!mesh) return nullptr;
    if (!covered(mesh) || iterations <= 0 || relaxation == 0.0) return throughVtk(mesh, iterations, relaxation);

    // Growing once per thread avoids allocating on each call, and threads do not share the arrays.
    thread_local Scratch s;
    classify(s, mesh);

    const int numPts = int(mesh->GetNumberOfPoints());
    auto moved = vtkSmartPointer<vtkPoints>::New();
    // The type must be set before the points are allocated, since the buffer is then written as
    // raw floats.
    moved->SetDataTypeToFloat();
    moved->SetNumberOfPoints(numPts);
    float* p = static_cast<float*>(moved->GetVoidPointer(0));
    const float* in = static_cast<const float*>(mesh->GetPoints()->GetVoidPointer(0));
    // The passes work in place on this copy, so the input's coordinates stay as they were.
    std::copy(in, in + 3 * size_t(numPts), p);

    const float factor = float(relaxation);
    // No convergence limit: every pass runs while anything moves.
    float maxDist = std::numeric_limits<float>::max();
    for (int pass = 0; maxDist > 0.0f && pass < iterations; ++pass) {
        maxDist = 0.0f;
        // Later vertices read positions already changed in this pass, so the result depends on
        // point order; reordering the loop or splitting it between threads would change it.
        for (int i = 0; i < numPts; ++i) {
            const int count = s.edgeCount[size_t(i)];
            if (s.type[size_t(i)] == kFixed || !s.hasEdges[size_t(i)] || count <= 0) continue;
            float sum[3] = {0.0f, 0.0f, 0.0f};
            const int* neighbours = s.edges.data() + s.edgeStart[size_t(i)];
            for (int j = 0; j < count; ++j) {
                const float* q = p + 3 * size_t(neighbours[j]);
                sum[0] += q[0];
                sum[1] += q[1];
                sum[2] += q[2];
            }
            float* x = p + 3 * size_t(i);
            // With factor 0.1, a coordinate of 1 and four neighbours summing to 8, the mean is 2
            // and the new value 1 + 0.1 * (2 - 1) = 1.1.
            for (int k = 0; k < 3; ++k) x[k] += factor * (sum[k] / float(count) - x[k]);
            const float dist = vtkMath::Norm(sum);
            if (dist > maxDist) maxDist = dist;
        }
    }

    auto result = vtkSmartPointer<vtkPolyData>::New();
    result->SetPoints(moved);
    // The polygons and the data arrays are shared with the input by reference, not copied, so
    // editing them in place through one mesh also changes the other.
    result->SetPolys(mesh->GetPolys());
    result->GetPointData()->PassData(mesh->GetPointData());
    result->GetCellData()->PassData(mesh->GetCellData());
    return result;
}

}  // namespace mx::teeth
