#pragma once
// A smooth path in patient space (mm) through a list of nodes: the arch curve of the curved
// reformation. Qt-free.
//
// Construction: a cubic Bezier segment joins each pair of consecutive nodes; the inner control
// points follow the Catmull-Rom rule (the tangent at a node is half the chord between its
// neighbours; at the ends, the chord to the only neighbour), so the path passes through every node
// with a continuous tangent. Two nodes give a straight segment.
//
// Parameterisation: a relative position s runs from 0 at the first node to 1 at the last and is
// proportional to arc length (the path is sampled finely once, and positions are looked up in its
// cumulative length table). Outside 0..1 the path continues along the straight lines of its end
// tangents: vectorAtRelativePosition(-0.1) lies 0.1 * length() before the start, along
// -tangentAtStart(). Tangents are unit vectors.
//
// Degenerate paths: an empty path answers zero vectors, length 0 and position 0; a path of one node,
// or of nodes that all coincide, answers that node everywhere with a zero tangent. A relative position
// that is not a number counts as 0. Where the curve's derivative vanishes (a cusp at repeated nodes)
// the tangent is the direction of the nearby path.
#include <vector>

#include "host/imaging/N3Geometry.h"

// The planar test of a path: true when every sample point lies within `tolerance` mm of one plane
// (a path of fewer than three nodes is planar). `normal` (may be null) receives the plane's unit
// normal when one is defined.
class N3BezierPath;
bool N3BezierCoreIsPlanar(const N3BezierPath& path, N3Vector* normal, double tolerance = 1e-3);

class N3BezierPath {
public:
    N3BezierPath() = default;
    explicit N3BezierPath(const std::vector<N3Vector>& nodes);

    // The path through new nodes, equal in every value to N3BezierPath(nodes). The arc-length
    // sampling of a segment whose four control points are unchanged is taken over instead of being
    // computed again: a node inserted, removed or moved changes only the segments beside it, so a
    // curve edited node by node rebuilds a few segments rather than the whole path.
    void setNodes(const std::vector<N3Vector>& nodes);

    const std::vector<N3Vector>& nodes() const { return nodes_; }
    bool isEmpty() const { return nodes_.empty(); }
    int elementCount() const;  // segments (nodes - 1, or 0)

    // Arc length in mm.
    double length() const;
    N3Vector vectorAtRelativePosition(double s) const;
    // Unit tangent (direction of increasing s); (0, 0, 0) for an empty or zero-length path.
    N3Vector tangentAtRelativePosition(double s) const;
    N3Vector vectorAtStart() const;
    N3Vector vectorAtEnd() const;
    N3Vector tangentAtStart() const;
    N3Vector tangentAtEnd() const;
    // Relative position of the path point closest to `point` (0..1).
    double relativePositionClosestToVector(N3Vector point) const;
    // Relative position of node `index` (0 for the first, 1 for the last); an index outside the
    // node list is clamped to it; 0 for an empty or zero-length path.
    double relativePositionForNodeAtIndex(int index) const;

    bool isPlanar() const { return N3BezierCoreIsPlanar(*this, nullptr); }
    // The form the planar test takes (the path itself).
    const N3BezierPath& N3BezierCore() const { return *this; }
    // Points of the fine sampling, in order from the first node to the last (the planar test and
    // the closest-point search use them).
    const std::vector<N3Vector>& samplePoints() const { return samplePoints_; }
    // Transforms every node (and so the whole path).
    void applyAffineTransform(const N3AffineTransform& transform);

    // Control points of segment i: node i, two inner control points, node i + 1.
    void controlPoints(int segment, N3Vector out[4]) const;

private:
    void rebuild();
    // The same, taking over unchanged segments of `previous` (may be null).
    void rebuild(const N3BezierPath* previous);
    // Takes over segment `segment`'s samples from `previous` when one of its segments near that
    // index has the same control points; false when none has.
    bool reuseSegment(const N3BezierPath& previous, int segment);
    // The samples of one segment computed.
    void sampleSegment(int segment);
    N3Vector pointOnSegment(int segment, double t) const;
    N3Vector derivativeOnSegment(int segment, double t) const;
    // Segment and local parameter of relative position s in [0, 1].
    void locate(double s, int* segment, double* t) const;
    // Arc length of segment `segment` between local parameters t0 and t1 (Gauss-Legendre).
    double segmentLength(int segment, double t0, double t1) const;
    // Unit tangent at a local parameter; falls back on the nearby path where the derivative vanishes.
    N3Vector unitTangent(int segment, double t) const;

    std::vector<N3Vector> nodes_;
    std::vector<N3Vector> controls_;     // two per segment
    std::vector<double> sampleLength_;   // cumulative arc length at each sample
    std::vector<double> sampleStep_;     // arc length from the previous sample (0 for the first)
    std::vector<int> sampleSegment_;
    std::vector<double> sampleT_;
    std::vector<N3Vector> samplePoints_;
    double length_ = 0;
};
