#pragma once
// analysis::updateBolton: the tooth-size analysis of the two orthodontic rulers, the mandibular
// ruler (1) and the maxillary ruler (2), whose measures are the mesio-distal widths of the teeth
// picked from the patient's right distal tooth to the left one (46 ... 36 and 16 ... 26 with the full
// range; with orthoRange r the 6 - r teeth nearest the midline on each side).
//
// It runs only when both rulers hold the same number n of points and n is what the mandibular
// ruler's range asks for: 24, 20, 16 or 12 points for ranges 0 to 3. Then, on the mandibular ruler:
// - anterior ratios (canine to canine, and each side's three teeth): mandibular / maxillary sums,
//   discrepancies mandibular - 0.772 x maxillary;
// - overall ratios (all teeth and each side), only with the full range (otherwise 0): discrepancies
//   mandibular - 0.913 x maxillary;
// - maxillary proportions: lateral / central incisor (ideal 0.77) and canine / central incisor
//   (ideal 0.9) on each side, discrepancies ideal x central - tooth;
// - the width table: each measured tooth's patient width and standard width (mandibular rows
//   first), and the standard widths scaled by the reference tooth's patient / standard width, or
//   by the maxillary right central incisor / 8.44 mm without a reference row.
// A ratio whose denominator is 0 (teeth of no width) is 0, so every result stays finite. Otherwise
// every result is 0 and the width lists are empty.
#include <array>
#include <cstdint>

namespace mx {

class MXRuler;

namespace analysis {

struct BoltonConstants {
    static constexpr double kAnteriorRatio = 0.772;
    static constexpr double kOverallRatio = 0.913;
    static constexpr double kLateralToCentral = 0.77;
    static constexpr double kCanineToCentral = 0.9;
    // The maxillary central incisor's standard width: the default scale's reference.
    static constexpr double kReferenceStandardWidth = 8.44;
    // Standard mesio-distal widths (mm) in picking order: 46 ... 41, 31 ... 36 and 16 ... 11, 21 ... 26.
    static constexpr std::array<double, 12> kMandibularWidths = {10.67, 6.84, 6.86, 6.68, 5.77, 5.21,
                                                                 5.21,  5.77, 6.68, 6.86, 6.84, 10.67};
    static constexpr std::array<double, 12> kMaxillaryWidths = {10.16, 6.49, 6.93, 7.79, 6.6,  8.44,
                                                                8.44,  6.6,  7.79, 6.93, 6.49, 10.16};
};

// Whether the rulers' points allow the analysis (the conditions above).
bool boltonApplies(const MXRuler& mandibular, const MXRuler& maxillary);

// Resets the Bolton results of both rulers, then, when the analysis applies, writes them on the
// mandibular ruler. `referenceRow` is the width table's row of the reference tooth; a row outside
// the table (-1 for none) keeps the default scale.
void updateBolton(MXRuler& mandibular, MXRuler& maxillary, int64_t referenceRow);

}  // namespace analysis

}  // namespace mx
