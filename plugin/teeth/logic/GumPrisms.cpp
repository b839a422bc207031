#include "plugin/teeth/logic/GumPrisms.h"

#include <QVariantList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCellType.h>
#include <vtkFloatArray.h>
#include <vtkIdTypeArray.h>
#include <vtkLinearSubdivisionFilter.h>
#include <vtkPointData.h>
#include <vtkSmoothPolyDataFilter.h>
#include <vtkTriangleFilter.h>

#include "host/records/CPRCurvedPath.h"
#include "host/imaging/N3BezierPath.h"
#include "host/imaging/N3Geometry.h"
#include "plugin/models/logic/CellChain.h"
#include "plugin/plan/MX3DTeeth.h"

namespace mx::teeth {

namespace {

const N3Vector kZ{0.0, 0.0, 1.0};
// The relaxation factor of the bar's Laplacian smoothing.
constexpr double kGumRelaxation = 0.1;

// The frame of a curve at one of its nodes: point, tangent, lateral and up vectors (not normalised).
struct Frame {
    N3Vector p, t, l, u;
};

Frame frameAt(const CPRCurvedPath& curve, int node) {
    const double r = curve.relativePositionForNodeAtIndex(node);
    const N3BezierPath& path = curve.bezierPath();
    Frame f;
    f.p = path.vectorAtRelativePosition(r);
    f.t = path.tangentAtRelativePosition(r);
    f.l = N3VectorCrossProduct(f.t, kZ);
    f.u = N3VectorScalarMultiply(N3VectorCrossProduct(f.t, f.l), -1.0);
    return f;
}

// p + a * u
N3Vector along(N3Vector p, double a, N3Vector u) { return N3VectorAdd(p, N3VectorScalarMultiply(u, a)); }

double entry(const QVariantList& list, int index) { return list.value(index).toDouble(); }

// The five curves present and holding every node of the range.
bool curvesHold(const MX3DTeeth& teeth, int firstNode, int lastNode) {
    const CPRCurvedPath* g1 = teeth.gumCurvedPath.get();
    if (!g1 || g1->nodeCount() < 2 || firstNode < 0 || firstNode > lastNode || lastNode + 1 > g1->nodeCount()) return false;
    for (const CPRCurvedPath* g : {teeth.gumCurvedPath2.get(), teeth.gumCurvedPath3.get(), teeth.gumCurvedPath4.get(),
                                   teeth.gumCurvedPath5.get()})
        if (!g || g->nodeCount() < lastNode + 1) return false;
    return true;
}

// A closed triangle surface with single-precision points, read as walks: walk w = 3 * triangle +
// corner runs from that corner to the triangle's next corner, and twin[w] is the other walk along
// the same edge. Every edge is walked exactly twice, by two different triangles. 32-bit lists:
// the bar's few hundred thousand entries stay small.
struct ClosedSurface {
    int64_t points = 0;
    std::vector<int32_t> corners;  // three per triangle
    std::vector<int32_t> twin;

    int64_t walks() const { return int64_t(corners.size()); }
    int32_t to(int64_t w) const { return corners[size_t(w - w % 3 + (w % 3 + 1) % 3)]; }
};

template <typename Id>
bool readCorners(const Id* ids, int64_t count, int64_t points, std::vector<int32_t>& corners) {
    corners.resize(size_t(count));
    for (int64_t k = 0; k < count; ++k) {
        if (ids[k] < 0 || int64_t(ids[k]) >= points) return false;
        corners[size_t(k)] = int32_t(ids[k]);
    }
    return true;
}

// The mesh as a closed surface; false for anything else (other cells, a triangle that repeats a
// point, an edge not shared by exactly two triangles, double-precision points): such meshes keep
// VTK's own filters, which also sort out their boundary, non-manifold and fixed points.
bool readClosedSurface(vtkPolyData* mesh, ClosedSurface& surface) {
    if (!mesh || !mesh->GetPoints() || mesh->GetPoints()->GetDataType() != VTK_FLOAT) return false;
    const vtkIdType points = mesh->GetNumberOfPoints();
    vtkCellArray* polys = mesh->GetPolys();
    if (points < 1 || !polys || mesh->GetNumberOfVerts() || mesh->GetNumberOfLines() || mesh->GetNumberOfStrips())
        return false;
    const vtkIdType triangles = polys->GetNumberOfCells();
    const int64_t limit = std::numeric_limits<int32_t>::max() / 2;
    // Triangles only (three corners each, so the connectivity holds them back to back), and few
    // enough for 32-bit lists even after a subdivision.
    if (triangles < 1 || polys->GetNumberOfConnectivityIds() != 3 * triangles || 3 * int64_t(triangles) >= limit ||
        int64_t(points) >= limit)
        return false;
    surface.points = points;
    const int64_t walks = 3 * int64_t(triangles);
    if (!(polys->IsStorage64Bit()
              ? readCorners(polys->GetConnectivityArray64()->GetPointer(0), walks, points, surface.corners)
              : readCorners(polys->GetConnectivityArray32()->GetPointer(0), walks, points, surface.corners)))
        return false;
    for (int64_t w = 0; w < walks; ++w)
        if (surface.corners[size_t(w)] == surface.to(w)) return false;

    // The walks grouped by the lower point of their edge, each group in walk order, with the
    // higher point of the edge.
    struct Walk {
        int32_t high, walk;
    };
    std::vector<int32_t> groupStart(size_t(points) + 1, 0);
    for (int64_t w = 0; w < walks; ++w) ++groupStart[size_t(std::min(surface.corners[size_t(w)], surface.to(w))) + 1];
    for (size_t i = 1; i < groupStart.size(); ++i) groupStart[i] += groupStart[i - 1];
    std::unique_ptr<Walk[]> group(new Walk[size_t(walks)]);
    {
        std::vector<int32_t> fill(groupStart.begin(), groupStart.end() - 1);
        for (int64_t w = 0; w < walks; ++w) {
            const int32_t a = surface.corners[size_t(w)], b = surface.to(w);
            group[size_t(fill[size_t(std::min(a, b))]++)] = Walk{std::max(a, b), int32_t(w)};
        }
    }
    // A group sorted by its higher points (stable: walk order kept) holds each edge's walks side
    // by side: exactly two, of two different triangles.
    surface.twin.resize(size_t(walks));
    for (int64_t p = 0; p < points; ++p) {
        Walk* begin = group.get() + groupStart[size_t(p)];
        Walk* end = group.get() + groupStart[size_t(p) + 1];
        for (Walk* x = begin + 1; x < end; ++x)  // insertion sort: a handful of walks
            for (Walk* y = x; y > begin && (y - 1)->high > y->high; --y) std::swap(*(y - 1), *y);
        for (Walk* x = begin; x < end; x += 2) {
            if (x + 1 >= end || x[1].high != x[0].high || (x + 2 < end && x[2].high == x[0].high)) return false;
            if (x[0].walk / 3 == x[1].walk / 3) return false;
            surface.twin[size_t(x[0].walk)] = x[1].walk;
            surface.twin[size_t(x[1].walk)] = x[0].walk;
        }
    }
    return true;
}

// The neighbours of every point, each list in the order in which the triangles, in turn, first
// walk the edge to that neighbour: the order in which VTK's Laplacian smoothing sums them.
struct Neighbours {
    std::vector<int32_t> start;  // the list of point i: ids[start[i] .. start[i + 1])
    std::vector<int32_t> ids;
};

Neighbours neighboursOf(const ClosedSurface& surface) {
    Neighbours n;
    n.start.assign(size_t(surface.points) + 1, 0);
    const int64_t walks = surface.walks();
    for (int64_t w = 0; w < walks; ++w)
        if (w < surface.twin[size_t(w)]) {
            ++n.start[size_t(surface.corners[size_t(w)]) + 1];
            ++n.start[size_t(surface.to(w)) + 1];
        }
    for (size_t i = 1; i < n.start.size(); ++i) n.start[i] += n.start[i - 1];
    n.ids.resize(size_t(n.start.back()));
    std::vector<int32_t> fill(n.start.begin(), n.start.end() - 1);
    for (int64_t w = 0; w < walks; ++w)
        if (w < surface.twin[size_t(w)]) {
            const int32_t a = surface.corners[size_t(w)], b = surface.to(w);
            n.ids[size_t(fill[size_t(a)]++)] = b;
            n.ids[size_t(fill[size_t(b)]++)] = a;
        }
    return n;
}

// One linear subdivision of a closed surface without point or cell arrays, as VTK's filter makes
// it: the old points, then one midpoint per edge in the order the triangles first meet the edges
// (each triangle's edges from its last corner to its first, then first to second, second to
// third), and four triangles per triangle. Null for any other mesh.
vtkSmartPointer<vtkPolyData> subdividedClosedSurface(vtkPolyData* mesh) {
    if (!mesh || mesh->GetPointData()->GetNumberOfArrays() || mesh->GetCellData()->GetNumberOfArrays()) return nullptr;
    ClosedSurface surface;
    if (!readClosedSurface(mesh, surface)) return nullptr;
    auto* coordinates = vtkFloatArray::SafeDownCast(mesh->GetPoints()->GetData());
    if (!coordinates || coordinates->GetNumberOfComponents() != 3) return nullptr;

    const int64_t walks = surface.walks();
    const int64_t triangles = walks / 3;
    const int64_t count = surface.points + walks / 2;
    auto coordinatesOut = vtkSmartPointer<vtkFloatArray>::New();
    coordinatesOut->SetNumberOfComponents(3);
    coordinatesOut->SetNumberOfTuples(count);
    float* out = coordinatesOut->GetPointer(0);
    const float* in = coordinates->GetPointer(0);
    std::copy_n(in, 3 * surface.points, out);

    // The midpoint of each walk's edge.
    std::vector<int32_t> midpoint(size_t(walks), -1);
    int64_t next = surface.points;
    for (int64_t t = 0; t < triangles; ++t)
        for (const int c : {2, 0, 1}) {
            const int64_t w = 3 * t + c;
            if (midpoint[size_t(w)] >= 0) continue;
            const int32_t a = surface.corners[size_t(w)], b = surface.to(w);
            for (int k = 0; k < 3; ++k) {
                double x = 0.0;
                x += double(in[3 * a + k]) * 0.5;
                x += double(in[3 * b + k]) * 0.5;
                out[3 * next + k] = float(x);
            }
            midpoint[size_t(w)] = int32_t(next);
            midpoint[size_t(surface.twin[size_t(w)])] = int32_t(next);
            ++next;
        }
    if (next != count) return nullptr;

    auto connectivity = vtkSmartPointer<vtkIdTypeArray>::New();
    connectivity->SetNumberOfValues(12 * triangles);
    auto offsets = vtkSmartPointer<vtkIdTypeArray>::New();
    offsets->SetNumberOfValues(4 * triangles + 1);
    vtkIdType* ids = connectivity->GetPointer(0);
    for (int64_t t = 0; t < triangles; ++t) {
        const int32_t* p = surface.corners.data() + 3 * t;
        // e0 on the edge p2-p0, e1 on p0-p1, e2 on p1-p2.
        const vtkIdType e0 = midpoint[size_t(3 * t + 2)], e1 = midpoint[size_t(3 * t)], e2 = midpoint[size_t(3 * t + 1)];
        const vtkIdType four[12] = {p[0], e1, e0, e1, p[1], e2, e2, p[2], e0, e1, e2, e0};
        std::copy_n(four, 12, ids + 12 * t);
    }
    for (int64_t k = 0; k <= 4 * triangles; ++k) offsets->SetValue(k, 3 * k);
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    polys->SetData(offsets, connectivity);

    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetData(coordinatesOut);
    auto result = vtkSmartPointer<vtkPolyData>::New();
    result->SetPoints(points);
    result->SetPolys(polys);
    return result;
}

// Laplacian smoothing of a closed surface as VTK's filter does it in single precision (every point
// simple, moved in place in id order towards the mean of its neighbours), without its per-point
// lists. Null for any other mesh.
vtkSmartPointer<vtkPolyData> smoothedClosedSurface(vtkPolyData* mesh, int iterations, double relaxation) {
    ClosedSurface surface;
    if (!readClosedSurface(mesh, surface)) return nullptr;
    auto* coordinates = vtkFloatArray::SafeDownCast(mesh->GetPoints()->GetData());
    if (!coordinates || coordinates->GetNumberOfComponents() != 3) return nullptr;
    const Neighbours n = neighboursOf(surface);
    surface = ClosedSurface();

    // The points four floats apart (x, y, z, 0), so that each sum and division takes one vector
    // operation; every lane computes exactly what the single-precision filter computes.
    typedef float Lanes __attribute__((vector_size(16)));
    const vtkIdType count = mesh->GetNumberOfPoints();
    std::vector<Lanes> x(static_cast<size_t>(count));
    const float* in = coordinates->GetPointer(0);
    for (vtkIdType i = 0; i < count; ++i) x[size_t(i)] = Lanes{in[3 * i], in[3 * i + 1], in[3 * i + 2], 0.0f};
    const float factor = float(relaxation);
    for (int iteration = 0; iteration < iterations; ++iteration) {
        for (vtkIdType i = 0; i < count; ++i) {
            const int32_t first = n.start[size_t(i)], end = n.start[size_t(i) + 1];
            if (first == end) continue;
            Lanes sum{0.0f, 0.0f, 0.0f, 0.0f};
            for (int32_t j = first; j < end; ++j) sum += x[size_t(n.ids[size_t(j)])];
            const float neighbours = float(end - first);
            Lanes& p = x[size_t(i)];
            p += factor * (sum / neighbours - p);
        }
    }
    auto moved = vtkSmartPointer<vtkFloatArray>::New();
    moved->SetNumberOfComponents(3);
    moved->SetNumberOfTuples(count);
    float* out3 = moved->GetPointer(0);
    for (vtkIdType i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) out3[3 * i + k] = x[size_t(i)][k];

    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetData(moved);
    auto out = vtkSmartPointer<vtkPolyData>::New();
    out->SetPoints(points);
    out->SetPolys(mesh->GetPolys());
    out->GetPointData()->PassData(mesh->GetPointData());
    out->GetCellData()->PassData(mesh->GetCellData());
    return out;
}

}  // namespace

std::vector<GumPrisms::Entry> GumPrisms::entriesForRange(int firstNode, int lastNode) {
    std::vector<Entry> entries;
    int gap = 0, tooth = 0;
    bool toothSeen = false;  // the first node of the current tooth was met
    for (int i = firstNode; i <= lastNode; ++i) {
        if (i % 3 == 0) {
            entries.push_back({true, gap});
            ++gap;
            toothSeen = false;
        } else {
            entries.push_back({false, tooth});
            if (!toothSeen)
                toothSeen = true;
            else
                ++tooth;
        }
    }
    return entries;
}

vtkSmartPointer<vtkPolyData> GumPrisms::hexagonalPrisms(int firstNode, int lastNode, double distalOffset,
                                                        const MX3DTeeth* teeth, bool viewMaxillary) {
    if (!teeth) return nullptr;
    vtkSmartPointer<vtkPoints> corners = hexagonalPrismPoints(firstNode, lastNode, float(distalOffset), *teeth, viewMaxillary);
    if (!corners) return nullptr;
    return cellChain(VTK_HEXAGONAL_PRISM, lastNode - firstNode, corners);
}

vtkSmartPointer<vtkPoints> GumPrisms::hexagonalPrismPoints(int firstNode, int lastNode, float distalOffset,
                                                           const MX3DTeeth& teeth, bool viewMaxillary) {
    if (!curvesHold(teeth, firstNode, lastNode)) return nullptr;
    const int n = teeth.gumCurvedPath->nodeCount();
    const double d = double(distalOffset);

    struct Side {
        double sign;
        const CPRCurvedPath* first;
        const CPRCurvedPath* second;
        double width;
        const QVariantList* toothWidths;
        const QVariantList* gapWidths;
    };
    const std::array<Side, 2> sides{
        Side{+1.0, teeth.gumCurvedPath2.get(), teeth.gumCurvedPath4.get(), teeth.gumLWidth, &teeth.gumToothLWidths,
             &teeth.gumInterdentalLWidths},
        Side{-1.0, teeth.gumCurvedPath3.get(), teeth.gumCurvedPath5.get(), teeth.gumVWidth, &teeth.gumToothVWidths,
             &teeth.gumInterdentalVWidths}};

    const std::vector<Entry> entries = entriesForRange(firstNode, lastNode);
    auto corners = vtkSmartPointer<vtkPoints>::New();
    for (int i = firstNode; i <= lastNode; ++i) {
        const Entry& e = entries[std::size_t(i - firstNode)];
        const bool gap = e.interdental;
        const Frame f1 = frameAt(*teeth.gumCurvedPath, i);

        const double h = entry(gap ? teeth.gumInterdentalHeights : teeth.gumToothHeights, e.index);
        const double height = (gap ? -0.1 : 1.5) - teeth.gumHeight - h;
        const double hv = viewMaxillary ? height : -height;
        const double depth = teeth.gumDepth + entry(gap ? teeth.gumInterdentalDepths : teeth.gumToothDepths, e.index);
        const double ea = teeth.isMaxillary ? depth : -depth;
        const double c = gap ? 1.5 : 1.0;
        const double q = gap ? -0.2 : 0.1;
        // The ends of the whole curve reach beyond their nodes, not the ends of the range.
        const double push = i == 0 ? -d : i == n - 1 ? d : 0.0;

        std::array<N3Vector, 6> ring;
        for (int s = 0; s < 2; ++s) {
            const Side& side = sides[s];
            const double w = side.width + entry(gap ? *side.gapWidths : *side.toothWidths, e.index);
            const Frame f2 = frameAt(*side.first, i);
            const Frame f3 = frameAt(*side.second, i);
            N3Vector x = along(along(f1.p, hv, f1.u), side.sign * c, f1.l);
            N3Vector y = along(f2.p, side.sign * (w + q), f2.l);
            N3Vector z = along(along(f3.p, ea, f3.u), side.sign * w, f3.l);
            if (push != 0.0) {
                x = along(x, push, f1.t);
                y = along(y, push, f1.t);
                z = along(z, push, f1.t);
            }
            if (s == 0) {
                ring[0] = x;
                ring[1] = y;
                ring[2] = z;
            } else {
                ring[3] = z;
                ring[4] = y;
                ring[5] = x;
            }
        }
        for (const N3Vector& p : ring) corners->InsertNextPoint(p.x, p.y, p.z);
    }
    return corners;
}

vtkSmartPointer<vtkPolyData> GumPrisms::smoothedGumBar(vtkPolyData* prisms) {
    if (!prisms) return nullptr;
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputData(prisms);
    triangles->Update();
    vtkSmartPointer<vtkPolyData> mesh = triangles->GetOutput();
    for (const int iterations : {14, 15, 15}) {
        // The bar is a closed triangle surface: subdivided and smoothed here without VTK's
        // per-point and per-edge bookkeeping, which took most of a rebuild; the filters for any
        // other mesh.
        vtkSmartPointer<vtkPolyData> subdivided = subdividedClosedSurface(mesh);
        if (!subdivided) {
            auto subdivision = vtkSmartPointer<vtkLinearSubdivisionFilter>::New();
            subdivision->SetNumberOfSubdivisions(1);
            subdivision->SetInputData(mesh);
            subdivision->Update();
            subdivided = subdivision->GetOutput();
        }
        if (vtkSmartPointer<vtkPolyData> smoothed = smoothedClosedSurface(subdivided, iterations, kGumRelaxation)) {
            mesh = smoothed;
            continue;
        }
        auto smoothing = vtkSmartPointer<vtkSmoothPolyDataFilter>::New();
        smoothing->SetInputData(subdivided);
        smoothing->SetNumberOfIterations(iterations);
        smoothing->SetRelaxationFactor(kGumRelaxation);
        smoothing->FeatureEdgeSmoothingOff();
        smoothing->BoundarySmoothingOff();
        smoothing->Update();
        mesh = smoothing->GetOutput();
    }
    return mesh;
}

}  // namespace mx::teeth
