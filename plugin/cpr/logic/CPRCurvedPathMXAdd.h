#pragma once
// Geometry of an arch curve (the host's CPRCurvedPath) that the planning features need: orientation
// tests, flattening, translations, node insertion at the right place, conversions between relative
// positions and patient points, closest-position and point-at-distance searches, sideways offsets
// of nodes, extents and normals.
//
// The object works on a host curve it does not own; it keeps no state of its own, so it may be
// made on the spot for each use: CPRCurvedPathMXAdd(path).mx_makePlane().
//
// - Nodes and points are patient coordinates in millimetres.
// - A relative position is a place along the curve's path: 0 at the first node, 1 at the last,
//   proportional to arc length (the host's path). Positions outside 0..1 are handed to the path
//   unchanged, which continues along its end tangents there.
// - To rebuild the curve means: empty it (clearPath) and add the new nodes one by one
//   (addPatientNode) in list order, so that the host recomputes its path. A single node is moved by
//   removing it and inserting the new point with mx_insertPatientNode.
// - Whoever changes the arch curve of the CPR window sends the host's will-edit and did-edit
//   notices around the change; these operations do not.
// - No operation reports errors: an index outside the node list or too few nodes leave the curve
//   unchanged, an empty curve gives 0 for every extent, a search that finds nothing gives -1.
//
// Main thread only.
#include <vector>

#include "host/imaging/N3Geometry.h"

class CPRCurvedPath;

namespace mx {

class CPRCurvedPathMXAdd {
public:
    explicit CPRCurvedPathMXAdd(CPRCurvedPath* path);

    CPRCurvedPath* path() const { return path_; }

    // ---- Orientation and shape ----
    // Angle (degrees) of the path's start tangent from the patient z axis, negative when the
    // tangent's y is negative; 0 for a path without a tangent (fewer than two distinct nodes).
    // Logs the tangent length and the angle in radians and degrees.
    float tiltAngleInDegrees() const;
    // True when the first node's x is smaller than the last node's x (false for an empty curve).
    bool isRightToLeft() const;
    // Reverses the node order (with a log line) when the first node's x is larger than the last
    // node's x. A curve whose end nodes share their x is left alone: reversing it would not make it
    // run right to left, and every later check would reverse it again.
    void checkNodesOrientation();
    // Rebuilds the curve with the nodes in reverse order.
    void nodesReverse();
    // Whether the panoramic picture of the curve shows mirrored: with the first node's x larger than
    // the last node's x, true when the initial normal's z is exactly 1; otherwise true when it is
    // exactly -1. Logs the end x values, the normal's z and the answer.
    bool flippedCprView() const;
    // Mean z of the nodes; 0 for a curve without nodes.
    double mx_meanZ() const;
    // Rebuilds the curve with every node at the mean z of the nodes (x and y unchanged).
    void mx_makePlane();
    // Rebuilds the curve with node 0's x and y moved by a small amount (0.001 mm, in single
    // precision) whose sign flips at every call, so that two calls restore the nodes. It makes the
    // host recompute the path and the views without a real change. Nothing for an empty curve.
    void mx_changeNodes();

    // ---- Moving nodes ----
    // Rebuild the curve with every node shifted along one patient axis (mm).
    void mx_translateX(double x);
    void mx_translateY(double y);
    void mx_translateZ(double z);
    // Moves node `index` by (x, y, z) mm: removes it and inserts the moved point with
    // mx_insertPatientNode, which may give it another index. Nothing for an index outside the list.
    void mx_translateNodeAtIndex(int index, double x, double y, double z);
    // Moves node `index` sideways in the horizontal plane by offset x path length (mm) along the
    // path's horizontal normal at the node (right of the direction of travel seen from +z for a
    // positive offset), then re-inserts it. Nothing for an index outside the list or an offset of 0.
    void mx_expandNodeAtIndex(int index, double offset);
    // mx_expandWithOffsetX(offset, offset).
    void mx_expandWithOffset(double offset);
    // Rebuilds the curve from its nodes scaled in x by 1 + offsetX and in y by 1 + offsetY about
    // the point of the nodes' mean x and z and largest y (SRViewMXPolydata), z unchanged.
    void mx_expandWithOffsetX(double offsetX, double offsetY);
    // Lengthens a curve of three or more nodes at both ends: inserts the first node moved back by
    // `offset` mm along the start tangent and the last node moved on by `offset` mm along the end
    // tangent. Nothing for fewer than three nodes.
    void mx_extandWithOffset(double offset);

    // ---- Smoothing and extending ----
    // One Laplacian pass on z: every node moves `coefficient` of the way from its z to the mean z
    // of itself and its direct neighbours (two at either end), all read before the pass; x and y
    // stay. A coefficient of 0 leaves the curve as it is, without a rebuild.
    void mx_laplacianSmoothZWithCoefficient(double coefficient);
    // One Laplacian pass on x and y of the inner nodes (the same rule; the end nodes and z stay).
    // Nothing for a coefficient of 0 or a curve of at most two nodes.
    void mx_laplacianSmoothWithCoefficient(double coefficient);
    // Inserts one node `length` mm before the first node, against the path's start tangent.
    // Nothing for a length of 0 or less, or a path without a tangent (fewer than two distinct nodes).
    void normalizeCurvedPathAtStartToLengthInMm(double length);
    // Appends one node `length` mm after the last node, along the path's end tangent. Nothing for a
    // length of 0 or less, or a path without a tangent.
    void normalizeCurvedPathAtEndToLengthInMm(double length);

    // ---- Inserting nodes ----
    // Inserts a patient point where indexForNode puts it and answers that index; with fewer than two
    // nodes the point is appended and its index answered.
    int mx_insertPatientNode(N3Vector node);
    // Where mx_insertPatientNode puts a point: after node i when it lies between nodes i and i + 1
    // (both nearer to it than they are to each other, distances compared in single precision; the
    // first such pair wins); otherwise 0 when the last node is strictly farther from it than the
    // first, else the node count (append).
    int indexForNode(N3Vector node) const;
    // The same for a list of nodes (a curve's nodes before it is built from them).
    static int indexForNode(const std::vector<N3Vector>& nodes, N3Vector node);
    // Inserts the path's point at a relative position; answers its index.
    int mx_insertNodeAtRelativePosition(double relativePosition);

    // ---- Positions along the curve ----
    // fromRelativePosition + distance / path length (not clamped to 0..1).
    double mx_relativePositionAtDistance(double distance, double fromRelativePosition) const;
    // Writes the path's point at a relative position.
    void mx_point(double point[3], double relativePosition) const;
    // The same with a single-precision position (a transverse section position).
    void convertCurvedPathPointAtTsp(float tsp, double dicomCoord[3]) const;
    // The relative position of the path point nearest `point`, by interval halving: three path
    // points per round (the middle and the middles of both halves); the half whose middle is nearer
    // is kept (the lower half on a tie) until the interval is no wider than `precision`. Answers the
    // best middle met within 1000 mm, or -1 (precision 1 or more, nothing within 1000 mm). It
    // follows one valley of the distance, so a point near two parts of a strongly bent curve may end
    // on either.
    double closestRelativePositionFromPoint(N3Vector point, double precision) const;
    // The same by a linear scan from 0 in steps of `precision`; -1 for a precision that is not
    // positive.
    double old_closestRelativePositionFromPoint(N3Vector point, double precision) const;
    // The path's point at closestRelativePositionFromPoint (a position of -1 goes to the path as it
    // is).
    N3Vector mx_closestPointFromPoint(N3Vector point, double precision) const;
    // A path point at straight-line distance `distance` (mm) from `fromVector`, searched by interval
    // halving between 0 and the point's own closest position (`before`) or between that position and
    // 1: the first middle whose distance is within `precision` of `distance`, else the lower bound
    // (before) or the upper bound (after) once the interval is no wider than `precision`.
    N3Vector mx_vectorAtDistance(double distance, N3Vector fromVector, bool before, double precision) const;
    // The relative position among 0.40, 0.41 ... 0.59 whose path point has the smallest y (the
    // front of the arch); 0.5 when none lies below y = 9999.
    double mx_mostFrontRelativePosition() const;

    // ---- Extents of the nodes (mm; 0 for a curve without nodes) ----
    double mx_minX() const;
    double mx_maxX() const;
    double mx_minY() const;
    double mx_maxY() const;
    double mx_minZ() const;
    double mx_maxZ() const;
    double mx_xSize() const { return mx_maxX() - mx_minX(); }
    double mx_ySize() const { return mx_maxY() - mx_minY(); }

    // ---- Normals ----
    // Unit normal of the plane through the first, middle (count / 2) and last nodes, pointing
    // towards +z: normalise((last - first) x (middle - first)). (0, 0, 1) for fewer than four nodes
    // or when those three nodes are collinear (the curve has no plane of its own).
    N3Vector mx_normal() const;
    // Writes the same normal; with fewer than four nodes or collinear nodes `normal` is left as it
    // was.
    void mx_normal(double normal[3]) const;
    // (t.y, -t.x, 0) for the path's tangent t at a relative position: the horizontal normal, right
    // of the direction of travel seen from +z, not normalised.
    N3Vector normalAtRelativePosition(double relativePosition) const;

private:
    // Empties the curve and adds `nodes` in order.
    void rebuild(const std::vector<N3Vector>& nodes);
    void translate(N3Vector offset);
    bool planeNormal(N3Vector* normal) const;

    CPRCurvedPath* path_;
};

}  // namespace mx
