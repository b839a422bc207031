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

#include "host/imaging/N3Geometry.h"

class CPRCurvedPath;

namespace mx {

class MX3DTeeth;

namespace teeth {

class ArchCurve {
public:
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
    void buildRaw15NodesToothCurvedPath(bool maxillary, MX3DTeeth& teeth);
    // The front index is neither the first nor the last (so false for fewer than three nodes).
    bool checkToothPathMostFrontNodeIsValid() const;
    // The front index; 0 for an empty curve.
    int indexOfMostFrontNode() const;
    // The front node; (0, 0, 0) for an empty curve.
    N3Vector mx_mostFrontNode() const;
    // Reverses the nodes when the first node's x is greater than the last node's x.
    void checkToothPathNodeReverse();
    void normalizeZToothPathMaxillary(bool maxillary);
    // Mean z of all nodes but the one at `index`; 0 for an empty curve.
    double mx_meanZSkipIndex(int index) const;
    void extandToothCurvedPath();

    // ---- Shape settings of the arch ----
    void applyShapeSeetingsWithMxTeeth(const MX3DTeeth& teeth);
    void applySpeeSeetingsWithMxTeeth(const MX3DTeeth& teeth);
    void rotateCurvedPathWithAngleX(double angleX, double angleY);
    // Writes the keys "11" to "17" and "21" to "27" of teeth.xOffsetsDictionary with the offsets
    // that make the arch symmetrical; nothing unless the receiver has exactly 15 nodes.
    void mx_computeXOffsetsForMXTeeth(MX3DTeeth& teeth) const;

private:
    CPRCurvedPath* path_;
};

}  // namespace teeth
}  // namespace mx
