#pragma once
// teeth::ArchCurve: the tooth-arch curve on a host curve (CPRCurvedPath). From the teeth-path points
// it builds the user curve (nodes along the arch, levelled around the front node, extended to 65 mm
// on each side of it); on a copy of the user curve it builds the 15-node curve the arch's teeth are
// laid along (node 7 the midline, nodes 7 - p and 7 + p the distal contacts of tooth position p,
// ascending x) and shapes it by the arch's settings (per-tooth X offsets, curve of Spee, tilts).
//
// The object works on a curve it does not own and keeps no state of its own: made on the spot,
// teeth::ArchCurve(path).mx_build15NodesToothCurvedPathWithMxTeeth(teeth). Every edit rebuilds the
// curve's path. Coordinates are patient millimetres. The front node is the node with the smallest y,
// the earliest of ties.
//
// Main thread only.
#include <QVariantList>

#include <utility>

#include "host/imaging/N3Geometry.h"

class CPRCurvedPath;

namespace mx {

class MX3DTeeth;

namespace teeth {

class ArchCurve {
public:
    // Length of the user curve on each side of its front node (mm): shorter sides are extended.
    static constexpr double kHalfUserCurveLength = 65.0;
    // Clamp of the ratio of the arc between the front node's neighbours to the standard width of
    // the six anterior teeth.
    static constexpr double kMinScale = 0.6;
    static constexpr double kMaxScale = 1.6;
    // autoScale = kAutoScaleFactor x ratio; a manual scale spaces the nodes at scale / factor.
    static constexpr double kAutoScaleFactor = 1.05;

    explicit ArchCurve(CPRCurvedPath* path);

    CPRCurvedPath* path() const { return path_; }

    // ---- The user curve, from the teeth-path points (platform::Point3D values) ----
    // On an empty receiver: on success the receiver is the user curve and teeth.userCurvedPath a
    // copy of it; on failure (front node at an end, fewer than three nodes) the receiver is emptied
    // and userCurvedPath left as it was.
    void mx_buildUserTeethCurvedPathWithPositionArray(const QVariantList& points, MX3DTeeth& teeth);
    // On a copy of the user curve: the receiver ends as the shaped 15-node curve; teeth.autoScale is
    // set from the arc between the front node's neighbours.
    void mx_build15NodesToothCurvedPathWithMxTeeth(MX3DTeeth& teeth);

    // ---- Steps of the builds ----
    // Resamples the curve into 15 nodes: the front node, then on each side the points one scaled
    // standard tooth width plus teeth.interProximalOffset apart along the path (positions 1 to 7).
    // The scale is the ratio of the arc between the front node's neighbours to the standard width
    // of the six anterior teeth, clamped into kMinScale..kMaxScale (teeth.autoScale = factor x
    // ratio), or teeth.scale / kAutoScaleFactor when the scale is not automatic. A curve without a
    // length is left as it is; a front node without a neighbour on one side measures the arc from
    // itself on that side.
    void buildRaw15NodesToothCurvedPath(bool maxillary, MX3DTeeth& teeth);
    // The front index is neither the first nor the last (so false for fewer than three nodes).
    bool checkToothPathMostFrontNodeIsValid() const;
    // The front index; 0 for an empty curve.
    int indexOfMostFrontNode() const;
    // The front node; (0, 0, 0) for an empty curve.
    N3Vector mx_mostFrontNode() const;
    // Reverses the nodes when the first node's x is greater than the last node's x.
    void checkToothPathNodeReverse();
    // Levels z around the front node F: when a neighbour of F lies higher than F by more than
    // s x (7 + 0.2 d) (d its distance from F, s -1 for the maxilla and +1 for the mandible), F takes
    // the mean z of the other nodes; then every other node's z is clamped into F.z -+ 0.2 x its
    // distance from F. The comparison is the same for both jaws: a maxillary front node keeps its z
    // only when it lies that far above both neighbours.
    void normalizeZToothPathMaxillary(bool maxillary);
    // Mean z of all nodes but the one at `index`; 0 for an empty curve.
    double mx_meanZSkipIndex(int index) const;
    // Adds one node before the start and one after the end so that each side of the front node
    // has about kHalfUserCurveLength of curve; the new nodes run out along the end tangents, turned
    // backward (x within 0.15 toward the outside, y at least 0.8, then normalised). A side that is
    // long enough gets none; nothing for fewer than two nodes.
    void extandToothCurvedPath();

    // ---- Shape settings of the arch ----
    // Moves each node sideways along the path's horizontal normal by its X offset: key "0" node
    // 7, keys "11".."17" nodes 6..0 against the normal, keys "21".."27" nodes 8..14 along it (a
    // positive pair shifts both nodes toward +x). Missing keys count 0.
    void applyShapeSeetingsWithMxTeeth(const MX3DTeeth& teeth);
    // Curve of Spee: nodes 2, 3, 11, 12 move in z by the offset, nodes 1, 4, 10, 13 by half of it;
    // up for the maxilla, down for the mandible.
    void applySpeeSeetingsWithMxTeeth(const MX3DTeeth& teeth);
    // Tilts the nodes about their centre (degrees, about x then y), rebuilds the path and reverses
    // the nodes if the first x is then greater than the last.
    void rotateCurvedPathWithAngleX(double angleX, double angleY);
    // Writes the keys "11" to "17" and "21" to "27" of teeth.xOffsetsDictionary with the offsets
    // that make the arch symmetrical; nothing unless the receiver has exactly 15 nodes.
    // The new values are added to the offsets in force (the curve already carries them), so that
    // each node pair ends at the same distance from the midline axis and the mirrored part of the
    // user's offsets is kept.
    void mx_computeXOffsetsForMXTeeth(MX3DTeeth& teeth) const;

    // The X offsets (key "1p", key "2p") of a tooth pair once its symmetry box is on: the mirrored
    // part (r - l) / 2 of the pair, as (m, -m). A pair already mirrored stays as it is; the part
    // that moves both nodes the same way (a shift of the pair across the midline) is dropped.
    static std::pair<double, double> symmetricPair(double r, double l);

private:
    CPRCurvedPath* path_;
};

}  // namespace teeth
}  // namespace mx
