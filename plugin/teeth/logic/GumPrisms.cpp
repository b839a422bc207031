#include "plugin/teeth/logic/GumPrisms.h"

#include <QVariantList>

#include <array>
#include <vector>

#include <vtkCellType.h>
#include <vtkGeometryFilter.h>
#include <vtkHexagonalPrism.h>
#include <vtkIdList.h>
#include <vtkLinearSubdivisionFilter.h>
#include <vtkSmoothPolyDataFilter.h>
#include <vtkTriangleFilter.h>
#include <vtkUnstructuredGrid.h>

#include "host/cpr/CPRCurvedPath.h"
#include "host/imaging/N3BezierPath.h"
#include "host/imaging/N3Geometry.h"
#include "plugin/plan/MX3DTeeth.h"

namespace mx::teeth {

namespace {

const N3Vector kZ{0.0, 0.0, 1.0};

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
    return hexagonalPrismsFromPoints(firstNode, lastNode, corners);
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

vtkSmartPointer<vtkPolyData> GumPrisms::hexagonalPrismsFromPoints(int firstNode, int lastNode, vtkPoints* corners) {
    const int prisms = lastNode - firstNode;
    if (!corners || prisms < 1 || corners->GetNumberOfPoints() < 6 * vtkIdType(prisms + 1)) return nullptr;

    auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
    grid->SetPoints(corners);  // shared, not copied
    grid->Allocate(prisms);
    for (int c = 0; c < prisms; ++c) {
        auto prism = vtkSmartPointer<vtkHexagonalPrism>::New();
        for (int k = 0; k < 12; ++k) prism->GetPointIds()->SetId(k, 6 * c + k);
        grid->InsertNextCell(prism->GetCellType(), prism->GetPointIds());
    }
    auto surface = vtkSmartPointer<vtkGeometryFilter>::New();
    surface->SetInputData(grid);
    surface->Update();
    vtkSmartPointer<vtkPolyData> result = surface->GetOutput();
    return result;
}

vtkSmartPointer<vtkPolyData> GumPrisms::smoothedGumBar(vtkPolyData* prisms) {
    if (!prisms) return nullptr;
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputData(prisms);
    triangles->Update();
    vtkSmartPointer<vtkPolyData> mesh = triangles->GetOutput();
    for (const int iterations : {14, 15, 15}) {
        auto subdivision = vtkSmartPointer<vtkLinearSubdivisionFilter>::New();
        subdivision->SetNumberOfSubdivisions(1);
        subdivision->SetInputData(mesh);
        subdivision->Update();
        auto smoothing = vtkSmartPointer<vtkSmoothPolyDataFilter>::New();
        smoothing->SetInputConnection(subdivision->GetOutputPort());
        smoothing->SetNumberOfIterations(iterations);
        smoothing->SetRelaxationFactor(0.1);
        smoothing->FeatureEdgeSmoothingOff();
        smoothing->BoundarySmoothingOff();
        smoothing->Update();
        mesh = smoothing->GetOutput();
    }
    return mesh;
}

}  // namespace mx::teeth
