#pragma once
// teeth::GumCurves: the curves of the gum bar, drawn through one point per arch tooth (a point at a
// fixed height and side in the tooth's own frame, already taken to the view's frame by the caller).
//
// The curve is made in these steps:
//  1. each tooth point goes into the curve where it belongs (between the two nodes that bracket it,
//     else before the first or after the last node, whichever is nearer);
//  2. an end node after the last node, (lastLength / 2) along the path's tangent there, then one
//     before the first node, (firstLength / 2) against the tangent at the start;
//  3. the relative positions of the tooth nodes (every node but the two ends, to 0.01) are taken
//     once, with the path length L;
//  4. on a curve less than 4 mm from the teeth's origin in height, around each tooth node k (width
//     w = widths[k]) nodes at R[k] -/+ w / 6 / L, and after each but the last one at
//     R[k] + (w / 2) / widthSum;
//  5. on the curves farther away, between neighbouring tooth nodes a and b nodes at 15, 50 and 85 %
//     of the way, and once a node at 0.6 a (after the first pair) or at b + 0.3 (1 - b) (after the
//     last pair);
//  6. from the node count M, the nodes M - 3, M - 7, M - 11, ... above index 0 are removed.
// An arch of n teeth gives 4n + 1 nodes before step 6 and 3n + 1 after it: every third node, from
// the first, then stands between two teeth.
//
// Main thread (the host curve).
#include <QVariantList>

#include <memory>
#include <vector>

#include "host/imaging/N3Geometry.h"

class CPRCurvedPath;

namespace mx::teeth {

class GumCurves {
public:
    // The heights (z, mm in the teeth's frames) and sides (y) of the five curves, for s = +1 on a
    // maxillary arch and -1 on a mandibular one: (0, 0), (3s, -1), (3s, +1), (8s, -1), (8s, +1).
    static double heightOfCurve(int curve, bool maxillary);
    static double sideOfCurve(int curve);

    // The lengths of the end nodes from the tooth's own x bounds and the x scale of the teeth:
    // xMax - scaleX * xMin - 1 after the last tooth, xMax - scaleX * xMin + 4 before the first.
    static double lastEndLength(double xMin, double xMax, double scaleX);
    static double firstEndLength(double xMin, double xMax, double scaleX);

    // The curve through the tooth points (in arch order), made as above for a curve at height z.
    // Fewer than two points: a curve of those points only.
    static std::unique_ptr<CPRCurvedPath> curveThroughTeeth(const std::vector<N3Vector>& toothPoints, double firstLength,
                                                            double lastLength, const QVariantList& widths,
                                                            double widthSum, double z);
};

}  // namespace mx::teeth
