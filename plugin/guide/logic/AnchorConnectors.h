#pragma once
// guide::AnchorConnectors: the connector that joins an anchor-pin sleeve to the gum bar of the
// tooth arch, a chain of two connection boxes (ClipBoxes::connectionChain) through three points:
//
//     G  on the gum bar, between its two side curves (MX3DTeeth::gumCurvedPath2 and 3);
//     M  the bend, straight above or below P;
//     P  on the sleeve's axis.
//
// With S and E the sleeve's axis start and end points (MXDrillSleeve::axisSegment) and d the unit
// vector of S - E:
//   - A, B := the side curves 2 and 3, swapped when d.y < 0 (so that A is the curve on the
//     sleeve's side of the bar);
//   - t := A's closest relative position to S (precision 0.01) + the mesio-distal offset;
//     a, b := the points of A and B at t;
//   - P := E + anchor offset x (S - E);
//   - G := a (1 - r) + b r with r = 0.5 + the vestibular offset; G.z += the vertical offset;
//   - h := min(4, |P - G| / 2), below P for a maxillary jaw, above it for a mandibular one;
//     M := P + (0, 0, h);
//   - connectors attached to the teeth end 1.5 mm higher (maxilla) or lower (mandible): P.z moves
//     after M was taken;
//   - the boxes' first ring lies across v, the unit vector of a - b, the later ones along d.
//
// Pure geometry on the given records; main thread (the tooth arch's curves are the view's).
#include <optional>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "host/imaging/N3Geometry.h"

class CPRCurvedPath;

namespace mx {

class MX3DTeeth;
class MXDrillSleeve;
class TransverseViewData;

namespace guide {

// Where a connector meets the sleeve and the gum bar (a section's apc... values).
struct AnchorConnectorOffsets {
    double anchorVestibular = 0.0;  // fraction of the sleeve's axis from its end point toward its start
    double gumMD = 0.0;             // added to the relative position along the gum curves
    double gumVestibular = 0.0;     // added to the mixing ratio 0.5 between the two gum curves
    double gumVertical = 0.0;       // added to the gum point's height (mm)
};

// The connector's points (patient mm) and the directions of its boxes.
struct AnchorConnectorPoints {
    N3Vector gum;     // G
    N3Vector bend;    // M
    N3Vector anchor;  // P
    N3Vector across;  // v: unit vector of a - b
    N3Vector axis;    // d: unit vector of S - E
};

class AnchorConnectors {
public:
    // The bend is at most this high (mm).
    static constexpr double kMaximumBend = 4.0;
    // How far attached connectors end beyond detached ones (mm).
    static constexpr double kAttachmentShift = 1.5;
    // Precision of the closest position along the gum curve.
    static constexpr double kClosestPrecision = 0.01;
    // The connectors' colour, (240, 168, 204) / 255.
    static constexpr double kColor[3] = {240.0 / 255.0, 168.0 / 255.0, 0.8};

    // A section's implant gets a connector: it holds an implant with a valid anchor-pin sleeve, is
    // neither left out of the guide nor of the connectors.
    static bool qualifies(const TransverseViewData& record);
    // The section's four offsets.
    static AnchorConnectorOffsets offsetsOf(const TransverseViewData& record);

    // The points of the connector of `sleeve` to the gum bar of `teeth` (its side curves and its
    // attachment flag). None when a side curve is missing or has no node: there is no gum bar to
    // reach, and the curve's zero point would pull the connector to the patient origin.
    static std::optional<AnchorConnectorPoints> points(const MXDrillSleeve& sleeve, const AnchorConnectorOffsets& offsets,
                                                       const MX3DTeeth& teeth, bool maxillary);
    // The same from the axis points S and E and the two side curves.
    static std::optional<AnchorConnectorPoints> points(N3Vector start, N3Vector end, const CPRCurvedPath* gum2,
                                                       const CPRCurvedPath* gum3, const AnchorConnectorOffsets& offsets,
                                                       bool maxillary, bool attached);

    // The box chain through G, M and P (a three-node curve, boxes across v, then along d).
    static vtkSmartPointer<vtkPolyData> mesh(const AnchorConnectorPoints& points);
};

}  // namespace guide
}  // namespace mx
