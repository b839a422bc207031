#include "plugin/guide/logic/ClipBoxes.h"

#include <vtkCellType.h>

#include "host/imaging/N3BezierPath.h"
#include "host/imaging/N3Geometry.h"
#include "plugin/models/logic/CellChain.h"

namespace mx::guide {

namespace {

const N3Vector kZ{0.0, 0.0, 1.0};

// p + a * u + b * v
N3Vector offset(N3Vector p, double a, N3Vector u, double b = 0.0, N3Vector v = {}) {
    return N3VectorAdd(N3VectorAdd(p, N3VectorScalarMultiply(u, a)), N3VectorScalarMultiply(v, b));
}

void insert(vtkPoints* points, N3Vector p) { points->InsertNextPoint(p.x, p.y, p.z); }

N3Vector vectorFrom(const double v[3]) { return N3VectorMake(v[0], v[1], v[2]); }

}  // namespace

vtkSmartPointer<vtkPoints> ClipBoxes::guideCorners(const MXDrillGuide& guide, bool maxillary, int firstNode, int lastNode,
                                                   float distalOffset) {
    const CPRCurvedPath& curve = guide.guideCurvedPath();
    const int n = curve.nodeCount();
    if (n < 2 || firstNode < 0 || firstNode > lastNode || lastNode + 1 > n) return nullptr;
    // Every node of the range needs its element; a guide that lost one gives no boxes.
    if (guide.drillGuideElements.size() < lastNode + 1) return nullptr;
    for (int i = firstNode; i <= lastNode; ++i)
        if (!guide.drillGuideElements.at(i)) return nullptr;

    const N3BezierPath& path = curve.bezierPath();
    auto corners = vtkSmartPointer<vtkPoints>::New();
    for (int i = firstNode; i <= lastNode; ++i) {
        // The tangent is used as the path gives it (but at the curve's ends, below); the frame
        // vectors are not normalised.
        const double r = float(curve.relativePositionForNodeAtIndex(i));
        const N3Vector p = path.vectorAtRelativePosition(r);
        N3Vector t = path.tangentAtRelativePosition(r);
        // The ends of the whole curve are cut upright, across the curve's horizontal direction: cut
        // across the tangent itself, where the curve climbs from a gap to the last tooth, the end
        // would lean over that tooth and take the top of a thick guide off it.
        const N3Vector level = N3VectorMake(t.x, t.y, 0.0);
        if ((i == 0 || i == n - 1) && N3VectorLength(level) > 1e-9)
            t = N3VectorScalarMultiply(level, 1.0 / N3VectorLength(level));
        const N3Vector lateral = N3VectorCrossProduct(t, kZ);
        const N3Vector up = N3VectorScalarMultiply(N3VectorCrossProduct(t, lateral), -1.0);

        const MXDrillGuideElement& e = *guide.drillGuideElements.at(i);
        const float hw = e.thickness + 5.0f;
        N3Vector ring[4];
        for (int side = 0; side < 2; ++side) {
            const float o = side == 0 ? e.vestOffset : e.lingOffset;
            const float depth = float(double(guide.axialOffset()) + double(e.axialOffset + o) + 1.5 -
                                      (double(e.thickness) + 2.0) * 0.5);
            const float s = maxillary ? depth : -depth;
            const float w = side == 0 ? hw : -hw;
            N3Vector a = offset(p, s, up, w, lateral);
            // The ends of the whole curve reach beyond their nodes, not the ends of the range.
            if (i == 0) a = offset(a, -double(distalOffset), t);
            if (i == n - 1) a = offset(a, double(distalOffset), t);
            const float f = maxillary ? -depth - 15.0f : depth + 15.0f;
            const N3Vector b = offset(a, f, up);
            if (side == 0) {
                ring[0] = a;
                ring[1] = b;
            } else {
                ring[2] = b;
                ring[3] = a;
            }
        }
        for (const N3Vector& c : ring) insert(corners, c);
    }
    return corners;
}

vtkSmartPointer<vtkPolyData> ClipBoxes::guideChain(const MXDrillGuide* guide, bool maxillary, int firstNode, int lastNode,
                                                   double distalOffset) {
    if (!guide) return nullptr;
    vtkSmartPointer<vtkPoints> corners = guideCorners(*guide, maxillary, firstNode, lastNode, float(distalOffset));
    if (!corners) return nullptr;
    return cellChain(VTK_HEXAHEDRON, lastNode - firstNode, corners);
}

vtkSmartPointer<vtkPoints> ClipBoxes::connectionCorners(const CPRCurvedPath& curve, int firstNode, int lastNode,
                                                        const double v1[3], const double v2[3]) {
    const int n = curve.nodeCount();
    const N3BezierPath& path = curve.bezierPath();
    const N3Vector first = vectorFrom(v1);
    const N3Vector later = vectorFrom(v2);
    auto corners = vtkSmartPointer<vtkPoints>::New();
    for (int i = firstNode; i <= lastNode; ++i) {
        const double r = i == 0 ? 0.0 : i == n - 1 ? 1.0 : curve.relativePositionForNodeAtIndex(i);
        const N3Vector p = path.vectorAtRelativePosition(r);
        const N3Vector t = path.tangentAtRelativePosition(r);
        const N3Vector v = i == 0 ? first : later;
        const N3Vector lateral = i == 0 ? N3VectorCrossProduct(kZ, v) : N3VectorCrossProduct(t, v);
        const N3Vector a0 = offset(p, 2.25, lateral);
        const N3Vector a1 = offset(p, -2.25, lateral);
        insert(corners, a0);
        insert(corners, offset(a0, 2.0, v));
        insert(corners, offset(a1, 2.0, v));
        insert(corners, a1);
    }
    return corners;
}

vtkSmartPointer<vtkPolyData> ClipBoxes::connectionChain(const CPRCurvedPath* curve, int firstNode, int lastNode,
                                                        const double v1[3], const double v2[3]) {
    if (!curve || !v1 || !v2) return nullptr;
    const int n = curve->nodeCount();
    if (n < 2 || firstNode < 0 || firstNode > lastNode || lastNode + 1 > n) return nullptr;
    return cellChain(VTK_HEXAHEDRON, lastNode - firstNode, connectionCorners(*curve, firstNode, lastNode, v1, v2));
}

}  // namespace mx::guide
