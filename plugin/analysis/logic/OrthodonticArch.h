#pragma once
// analysis::alignArch: the orthodontic arch of one paired ruler. From the two contact points of
// every measured tooth (mesial and distal, picked from the patient's right distal tooth over the
// midline to the left one) it builds an arch curve, lays the teeth side by side along it from the
// midline and measures how much room they lack or leave.
//
// 1. Curve: the first contact, the midpoint of each pair of neighbouring teeth's touching contacts
//    and the last contact, inserted in turn where they belong on the curve.
// 2. Aligning: smoothing passes in the horizontal plane (end nodes fixed), one per unit of the
//    strength with a last partial pass for its fraction (2.5: coefficients 1, 1, 0.5), then the y
//    extent scaled by 1 + aligning / 50 about the largest node y.
// 3. Levelling: the same passes on the node heights (z).
// 4. Expansion: the x extent of the nodes grows by 2 x expansionX, the y extent by 2 x expansionY.
// 5. Length: the curve is lengthened at both ends to what the teeth need, their summed widths W
//    plus a third of how much W exceeds the straight span of the measured contacts, shared between
//    the ends by the midline position, plus 1.5 mm at each end.
// 6. Teeth: the midline point is the curve point nearest contact k = |S| x positionOfMidline (moved
//    to the tooth's second contact when it falls on a first one); the teeth before it are laid
//    backwards along the curve, those after it forwards, each as a chord of its width less its
//    side's stripping (tenths of a millimetre): `stripping` on the patient's right (smaller x, the
//    space being LPS), `strippingRight` on the patient's left, in either picking order.
// 7. Discrepancy: the distances between the outer ends of the laid teeth and the curve points
//    nearest the first and last measured contacts, negative where the teeth reach beyond them.
//
// Pure functions on a host curve made and dropped inside; no widget, no view. Main thread only
// (the host curve).
#include <vector>

#include "host/imaging/N3Geometry.h"
#include "plugin/plan/MXRuler.h"

namespace mx::analysis {

// The settings of a ruler that shape its arch.
struct ArchSettings {
    double aligning = 1.0;
    double leveling = 1.0;
    double expansionX = 0.0;
    double expansionY = 0.0;
    double stripping = 0.0;       // the patient's right side (smaller x)
    double strippingRight = 0.0;  // the patient's left side (larger x)
    double positionOfMidline = 0.5;

    static ArchSettings of(const MXRuler& ruler);
};

// Constants of the arch alignment.
struct ArchConstants {
    static constexpr double kEndExtension = 1.5;        // mm added at both ends of the curve
    static constexpr double kAligningFrontDivisor = 50;  // sagittal scale 1 + aligning / 50
    static constexpr double kStrippingUnit = 0.1;        // stripping values are tenths of a mm
    static constexpr double kSearchPrecision = 0.001;    // positions and distances on the curve
    static constexpr int kMinimumPoints = 4;             // an arch curve needs four contacts
};

// The coefficients of the smoothing passes a strength asks for: 1 for every whole unit and the
// fraction last (2.5: 1, 1, 0.5); none for 0 or less.
std::vector<double> smoothingPasses(double strength);

// Where the midline falls among the contacts: k, the index of the contact it lies on (always a
// tooth's second contact, or 0), and m, the number of teeth before it (the index of the midline
// point among the aligned points). `contactCount` is the number of contacts, two per tooth.
struct Midline {
    int64_t contactIndex = 0;
    int64_t teethBefore = 0;
};
Midline midlineOf(int64_t contactCount, double positionOfMidline);

// The arch of the contacts, two per tooth (an unpaired last contact is left out). Fewer than four
// paired contacts give an empty result: no curve nodes, no aligned points, discrepancy 0.
MXRuler::ArchAlignment alignArch(const std::vector<N3Vector>& contacts, const ArchSettings& settings);

// The ruler's arch aligner: alignArch with the ruler's settings.
MXRuler::ArchAlignment alignArchOfRuler(const MXRuler& ruler, const std::vector<N3Vector>& contacts);

// Installs alignArchOfRuler as the rulers' arch aligner.
void installArchAligner();

}  // namespace mx::analysis
