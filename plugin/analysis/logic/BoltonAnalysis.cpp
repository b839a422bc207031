/*
 * Compares the tooth widths of two rulers and stores the outcome on the mandibular one; the
 * maxillary ruler is only read once its old results are reset. boltonApplies() fixes the point
 * count first, and the index arithmetic after it relies on that check. With h teeth per side, the
 * midline lies between measures h - 1 and h, which are points 2h - 1 and 2h.
 */
#include "plugin/analysis/logic/BoltonAnalysis.h"

#include "plugin/plan/MXRuler.h"

namespace mx::analysis {

namespace {

using B = BoltonConstants;

// a / b, and 0 when b is 0: teeth of no width have no proportion.
double ratio(double a, double b) { return b == 0.0 ? 0.0 : a / b; }

// The tooth-width sums of one ruler with h teeth per side and n points.
struct WidthSums {
    double anterior, right3, left3, all, rightAll, leftAll;
};

// Tooth i owns points 2i and 2i + 1. With h = 6 the anterior sum runs over points 6 to 17, teeth 3
// to 8, split at the midline into 6 to 11 and 12 to 17. An h below 3 would wrap the unsigned start
// index.
WidthSums widthSums(const MXRuler& ruler, uint64_t h, uint64_t n) {
    const auto sum = [&](uint64_t from, uint64_t to) { return ruler.sumDistanceBetweenPointsFromIndex(from, to); };
    return {sum(2 * h - 6, 2 * h + 5), sum(2 * h - 6, 2 * h - 1), sum(2 * h, 2 * h + 5),
            sum(0, n - 1),             sum(0, 2 * h - 1),         sum(2 * h, n - 1)};
}

}  // namespace

bool boltonApplies(const MXRuler& mandibular, const MXRuler& maxillary) {
    const qsizetype n = mandibular.pointCount();
    if (n < 12 || maxillary.pointCount() != n) return false;
    if (mandibular.measureCount() / 2 != 6 - mandibular.orthoRange()) return false;
    // Keeps h between 3 and 6, as the sums and the standard tables need; 14 points, for example,
    // would leave an odd seven teeth.
    return n == 12 || n == 16 || n == 20 || n == 24;
}

void updateBolton(MXRuler& mandibular, MXRuler& maxillary, int64_t referenceRow) {
    // Reset comes before the check, so a pair that no longer qualifies does not keep earlier
    // results.
    mandibular.resetBolton();
    maxillary.resetBolton();
    if (!boltonApplies(mandibular, maxillary)) return;

    const uint64_t n = uint64_t(mandibular.pointCount());
    const int32_t teeth = int32_t(n / 2);
    const int32_t h = teeth / 2;
    const WidthSums mand = widthSums(mandibular, uint64_t(h), n);
    const WidthSums max = widthSums(maxillary, uint64_t(h), n);
    // Counted outwards from the midline: with h = 6 the right side reads measures 5, 4, 3 and the
    // left side 6, 7, 8.
    const double w11 = maxillary.measureAtIndex(h - 1), w12 = maxillary.measureAtIndex(h - 2),
                 w13 = maxillary.measureAtIndex(h - 3), w21 = maxillary.measureAtIndex(h),
                 w22 = maxillary.measureAtIndex(h + 1), w23 = maxillary.measureAtIndex(h + 2);

    MXRuler& r = mandibular;
    r.bolton3 = ratio(mand.anterior, max.anterior);
    r.bolton3R = ratio(mand.right3, max.right3);
    r.bolton3L = ratio(mand.left3, max.left3);
    r.boltonRatio12 = ratio(w12, w11);
    r.boltonRatio13 = ratio(w13, w11);
    r.boltonRatio22 = ratio(w22, w21);
    r.boltonRatio23 = ratio(w23, w21);
    // Positive when the mandibular teeth are too wide for the maxillary ones: sums of 38 and 48
    // give 38 - 37.056 = 0.944.
    r.bolton3Discrepancy = mand.anterior - B::kAnteriorRatio * max.anterior;
    r.bolton3RDiscrepancy = mand.right3 - B::kAnteriorRatio * max.right3;
    r.bolton3LDiscrepancy = mand.left3 - B::kAnteriorRatio * max.left3;
    // Here the measured tooth is subtracted from the ideal, so a positive value means it is too
    // narrow.
    r.boltonRatio12Discrepancy = B::kLateralToCentral * w11 - w12;
    r.boltonRatio13Discrepancy = B::kCanineToCentral * w11 - w13;
    r.boltonRatio22Discrepancy = B::kLateralToCentral * w21 - w22;
    r.boltonRatio23Discrepancy = B::kCanineToCentral * w21 - w23;
    if (mandibular.orthoRange() == 0) {
        r.bolton6 = ratio(mand.all, max.all);
        r.bolton6R = ratio(mand.rightAll, max.rightAll);
        r.bolton6L = ratio(mand.leftAll, max.leftAll);
        r.bolton6Discrepancy = mand.all - B::kOverallRatio * max.all;
        r.bolton6RDiscrepancy = mand.rightAll - B::kOverallRatio * max.rightAll;
        r.bolton6LDiscrepancy = mand.leftAll - B::kOverallRatio * max.leftAll;
    }

    // The width table: the mandibular teeth, then the maxillary ones; a reduced range takes the
    // middle entries of the standard tables (6 - h of them left out at each end).
    const size_t skipped = size_t(6 - h);
    // With h = 4, two entries are skipped and the eight teeth take entries 2 to 9.
    for (int32_t i = 0; i < teeth; ++i) {
        r.boltonPatientWidths.push_back(mandibular.measureAtIndex(i));
        r.boltonStandardWidths.push_back(B::kMandibularWidths[size_t(i) + skipped]);
    }
    for (int32_t i = 0; i < teeth; ++i) {
        r.boltonPatientWidths.push_back(maxillary.measureAtIndex(i));
        r.boltonStandardWidths.push_back(B::kMaxillaryWidths[size_t(i) + skipped]);
    }
    // Maxillary rows start at row `teeth`, 12 with the full range but 6 with the shortest, so a
    // row number can mean another tooth once the range changes.
    const int64_t rows = int64_t(r.boltonStandardWidths.size());
    // The reference tooth may be any row, the first included.
    const double scale = referenceRow >= 0 && referenceRow < rows
                             ? ratio(r.boltonPatientWidths[size_t(referenceRow)], r.boltonStandardWidths[size_t(referenceRow)])
                             : w11 / B::kReferenceStandardWidth;
    // By default, a central incisor of 9 mm gives a scale of about 1.066, turning a standard 10.16
    // into about 10.83.
    for (double standard : r.boltonStandardWidths) r.boltonNormalizedWidths.push_back(standard * scale);
}

}  // namespace mx::analysis
