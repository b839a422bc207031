/*
 * Works out where the connector between an anchor-pin sleeve and the gum bar runs, and builds its
 * mesh. A caller filters sections with qualifies, reads their offsets with offsetsOf, gets the
 * gum, bend and anchor points from points, and hands these to mesh. The first points overload only
 * unpacks the sleeve and the tooth arch for the second, which does the geometry and yields nothing
 * without both gum curves.
 */
#include "plugin/guide/logic/AnchorConnectors.h"

#include <algorithm>

#include "host/records/CPRCurvedPath.h"
#include "host/imaging/N3BezierPath.h"
#include "plugin/core/MXGeometry.h"
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"
#include "plugin/guide/logic/ClipBoxes.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/plan/TransverseViewData.h"

namespace mx::guide {

namespace {

bool hasNodes(const CPRCurvedPath* curve) { return curve && curve->nodeCount() > 0; }

N3Vector vectorOf(const double p[3]) { return N3VectorMake(p[0], p[1], p[2]); }

}  // namespace

bool AnchorConnectors::qualifies(const TransverseViewData& record) {
    // The validity test comes before the sleeve's kind is asked for, and the pointer is still
    // checked below.
    if (!record.containsImplant() || !record.drillSleeveIsValid()) return false;
    if (record.discardFromDrillguide() || record.apcDiscard()) return false;
    return record.drillSleeve() && record.drillSleeve()->isAnchorPinSleeve();
}

AnchorConnectorOffsets AnchorConnectors::offsetsOf(const TransverseViewData& record) {
    AnchorConnectorOffsets offsets;
    offsets.anchorVestibular = record.apcAnchorVestibularOffset();
    offsets.gumMD = record.apcGumMDOffset();
    offsets.gumVestibular = record.apcGumVestibularOffset();
    offsets.gumVertical = record.apcGumVerticalOffset();
    return offsets;
}

std::optional<AnchorConnectorPoints> AnchorConnectors::points(const MXDrillSleeve& sleeve,
                                                              const AnchorConnectorOffsets& offsets,
                                                              const MX3DTeeth& teeth, bool maxillary) {
    double start[3], end[3];
    sleeve.axisSegment(start, end);
    return points(vectorOf(start), vectorOf(end), teeth.gumCurvedPath2.get(), teeth.gumCurvedPath3.get(), offsets,
                  maxillary, teeth.anchorPinConnectorsAttached);
}

std::optional<AnchorConnectorPoints> AnchorConnectors::points(N3Vector start, N3Vector end, const CPRCurvedPath* gum2,
                                                              const CPRCurvedPath* gum3,
                                                              const AnchorConnectorOffsets& offsets, bool maxillary,
                                                              bool attached) {
    if (!hasNodes(gum2) || !hasNodes(gum3)) return std::nullopt;
    const N3Vector axis = N3VectorNormalize(N3VectorSubtract(start, end));
    // The curve on the sleeve's side of the bar comes first.
    const CPRCurvedPath* a = axis.y < 0.0 ? gum3 : gum2;
    const CPRCurvedPath* b = axis.y < 0.0 ? gum2 : gum3;

    // The position is searched on one curve and used on both, so pa and pb face each other across
    // the bar. The offset is relative to the curve, not in millimetres.
    const double t =
        CPRCurvedPathMXAdd(const_cast<CPRCurvedPath*>(a)).closestRelativePositionFromPoint(start, kClosestPrecision) +
        offsets.gumMD;
    const N3Vector pa = a->bezierPath().vectorAtRelativePosition(t);
    const N3Vector pb = b->bezierPath().vectorAtRelativePosition(t);

    AnchorConnectorPoints p;
    p.axis = axis;
    p.across = N3VectorNormalize(N3VectorSubtract(pa, pb));
    const double f = offsets.anchorVestibular;
    // Fraction 0 is the sleeve's end point and 1 its start: with end z 0, start z 8 and f 0.25,
    // the anchor lies at z 2.
    p.anchor = N3VectorMake(end.x + f * (start.x - end.x), end.y + f * (start.y - end.y), end.z + f * (start.z - end.z));
    p.gum = MXGeometry::vectorBetween(pa, pb, 0.5 + offsets.gumVestibular);
    p.gum.z += offsets.gumVertical;

    // Half the distance keeps short connectors from bending too far: 6 mm apart gives 3, while 10
    // mm apart would give 5 and is held at 4.
    double h = std::min(kMaximumBend, MXGeometry::lengthFromN3Vector(p.anchor, p.gum) / 2.0);
    if (maxillary) h = -h;
    p.bend = N3VectorMake(p.anchor.x, p.anchor.y, p.anchor.z + h);
    // Must follow the bend, which would otherwise move along. For a maxillary jaw with h at -4,
    // the anchor ends up 5.5 mm above the bend instead of 4.
    if (attached) p.anchor.z += maxillary ? kAttachmentShift : -kAttachmentShift;
    return p;
}

vtkSmartPointer<vtkPolyData> AnchorConnectors::mesh(const AnchorConnectorPoints& points) {
    CPRCurvedPath curve;
    // The order matters: the chain runs over nodes 0 to 2, and its first ring, at the gum point,
    // is the one laid along the across direction.
    for (const N3Vector& node : {points.gum, points.bend, points.anchor}) curve.addPatientNode(node);
    const double v1[3] = {points.across.x, points.across.y, points.across.z};
    const double v2[3] = {points.axis.x, points.axis.y, points.axis.z};
    return ClipBoxes::connectionChain(&curve, 0, 2, v1, v2);
}

}  // namespace mx::guide
