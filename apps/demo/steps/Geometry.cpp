// The demo's geometry (see Geometry.h).
#include "apps/demo/steps/Geometry.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <vtkCellLocator.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"

namespace mxdemo {

// Relates patient points to the arch curve, its transverse sections and the meshes. The position
// of a section runs from 0 to 1 along the curve, and its plane passes through the curve point at
// right angles to the tangent. This first search samples 401 positions for the nearest one, then
// bisects around it for the place where the point lies in the plane. The image helpers share one
// convention: the horizontal normal (t.y, -t.x, 0) points to the image's left and patient z points
// up.
float sectionThrough(const CPRCurvedPath& curve, N3Vector p) {
    double best = 0.0, bestDistance = 1e300;
    for (int i = 0; i <= 400; ++i) {
        const double d = N3VectorDistance(curve.bezierPath().vectorAtRelativePosition(i / 400.0), p);
        if (d < bestDistance) bestDistance = d, best = i / 400.0;
    }
    auto f = [&](double s) {
        // The signed distance of the point from the section plane at s, measured along the
        // tangent: zero when the plane holds the point, with opposite signs on its two sides.
        return N3VectorDotProduct(N3VectorSubtract(p, curve.bezierPath().vectorAtRelativePosition(s)), curve.bezierPath().tangentAtRelativePosition(s));
    };
    // The bracket reaches four sampling steps of 0.0025 to each side and is clamped to the ends of
    // the curve. Staying near the closest sample keeps the search away from other sections whose
    // planes also pass through the point.
    double lo = std::max(0.0, best - 0.01), hi = std::min(1.0, best + 0.01);
    for (int i = 0; i < 80; ++i) {
        const double mid = (lo + hi) / 2.0;
        ((f(lo) > 0) == (f(mid) > 0) ? lo : hi) = mid;
    }
    return float((lo + hi) / 2.0);
}

QPointF imagePoint(const CPRTransverseView& view, const CPRCurvedPath& curve, N3Vector p) {
    const double s = curve.transverseSectionPosition();
    const N3Vector c = curve.bezierPath().vectorAtRelativePosition(s);
    const N3Vector t = curve.bezierPath().tangentAtRelativePosition(s);
    const N3Vector n = N3VectorNormalize(N3VectorMake(t.y, -t.x, 0.0));
    const DCMPix& pix = *view.curDCM();
    const N3Vector d = N3VectorSubtract(p, c);
    // Offsets in mm are divided by the pixel spacing and taken from the image centre. In an image
    // 400 pixels wide at 0.25 mm, a point 10 mm along the normal lands at x = 200 - 40 = 160.
    return QPointF(pix.pwidth() / 2.0 - N3VectorDotProduct(d, n) / pix.pixelSpacingX(), pix.pheight() / 2.0 - d.z / pix.pixelSpacingY());
}

std::optional<N3Vector> canalCrossing(const CPRCurvedPath& curve, const std::vector<N3Vector>& centreLine, double s) {
    const N3Vector c = curve.bezierPath().vectorAtRelativePosition(s), t = curve.bezierPath().tangentAtRelativePosition(s);
    for (size_t k = 0; k + 1 < centreLine.size(); ++k) {
        const double da = N3VectorDotProduct(N3VectorSubtract(centreLine[k], c), t);
        const double db = N3VectorDotProduct(N3VectorSubtract(centreLine[k + 1], c), t);
        // A sign change means that this segment crosses the plane, and it also keeps da - db from
        // being zero. With da = -1 and db = 3 the fraction is -1 / -4 = 0.25, a quarter of the way
        // along. The first crossing found is returned, even if the line crosses again.
        if ((da <= 0) != (db <= 0))
            return N3VectorAdd(centreLine[k], N3VectorScalarMultiply(N3VectorSubtract(centreLine[k + 1], centreLine[k]), da / (da - db)));
    }
    return std::nullopt;
}

platform::Point2D relativeMark(const CPRCurvedPath& curve, double s, N3Vector p) {
    const N3Vector c = curve.bezierPath().vectorAtRelativePosition(s);
    const N3Vector t = curve.bezierPath().tangentAtRelativePosition(s);
    const N3Vector n = N3VectorNormalize(N3VectorMake(t.y, -t.x, 0.0));
    const N3Vector d = N3VectorSubtract(p, c);
    return platform::Point2D{-N3VectorDotProduct(d, n), -d.z};
}

// The locator is rebuilt on each call, which suits a few lookups but is costly in a loop over many
// points. The mesh must contain cells, as the result comes from the nearest cell and may lie
// inside a triangle, not just on a vertex.
N3Vector nearestOn(vtkPolyData* mesh, const N3Vector& p) {
    auto locator = vtkSmartPointer<vtkCellLocator>::New();
    locator->SetDataSet(mesh);
    locator->BuildLocator();
    double x[3] = {p.x, p.y, p.z}, closest[3];
    vtkIdType cell = -1;
    int sub = 0;
    double d2 = 0;
    locator->FindClosestPoint(x, closest, cell, sub, d2);
    return N3VectorMake(closest[0], closest[1], closest[2]);
}

// The frame holds two opposite corners and no cells, so it serves for its bounds and has nothing
// to draw.
vtkSmartPointer<vtkPolyData> frameAround(vtkPolyData* mesh, double margin) {
    double b[6];
    mesh->GetBounds(b);
    auto corners = vtkSmartPointer<vtkPoints>::New();
    corners->InsertNextPoint(b[0] - margin, b[2] - margin, b[4] - margin);
    corners->InsertNextPoint(b[1] + margin, b[3] + margin, b[5] + margin);
    auto frame = vtkSmartPointer<vtkPolyData>::New();
    frame->SetPoints(corners);
    return frame;
}

}  // namespace mxdemo
