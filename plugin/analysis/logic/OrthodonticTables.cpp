/*
 * Reads results a ruler already holds and shapes them into table cells; the analysis itself must
 * have filled the ruler beforehand. A requested Bolton result is mapped to a pair of ruler fields
 * and a limit, so one piece of code serves all the results. Width rows are built by index from
 * three parallel lists, with the row count taken from the patient list. Nothing is cached, so a
 * changed ruler shows up on the next call.
 */
#include "plugin/analysis/logic/OrthodonticTables.h"

#include <cmath>
#include <vector>

#include "plugin/plan/MXRuler.h"

namespace mx::analysis {

namespace {

// The Bolton results of the mandibular ruler: ratio, discrepancy and the discrepancy's magnitude
// above which both are flagged.
struct BoltonFields {
    double MXRuler::*ratio;
    double MXRuler::*discrepancy;
    double limit;
};

BoltonFields fieldsOf(OrthodonticTables::Bolton result) {
    using T = OrthodonticTables;
    switch (result) {
    case T::Bolton::Anterior: return {&MXRuler::bolton3, &MXRuler::bolton3Discrepancy, T::kDiscrepancyLimit};
    case T::Bolton::Overall: return {&MXRuler::bolton6, &MXRuler::bolton6Discrepancy, T::kDiscrepancyLimit};
    case T::Bolton::AnteriorRight: return {&MXRuler::bolton3R, &MXRuler::bolton3RDiscrepancy, T::kSideDiscrepancyLimit};
    case T::Bolton::AnteriorLeft: return {&MXRuler::bolton3L, &MXRuler::bolton3LDiscrepancy, T::kSideDiscrepancyLimit};
    case T::Bolton::OverallRight: return {&MXRuler::bolton6R, &MXRuler::bolton6RDiscrepancy, T::kSideDiscrepancyLimit};
    case T::Bolton::OverallLeft: return {&MXRuler::bolton6L, &MXRuler::bolton6LDiscrepancy, T::kSideDiscrepancyLimit};
    case T::Bolton::Ratio12: return {&MXRuler::boltonRatio12, &MXRuler::boltonRatio12Discrepancy, T::kDiscrepancyLimit};
    case T::Bolton::Ratio13: return {&MXRuler::boltonRatio13, &MXRuler::boltonRatio13Discrepancy, T::kDiscrepancyLimit};
    case T::Bolton::Ratio22: return {&MXRuler::boltonRatio22, &MXRuler::boltonRatio22Discrepancy, T::kDiscrepancyLimit};
    case T::Bolton::Ratio23: return {&MXRuler::boltonRatio23, &MXRuler::boltonRatio23Discrepancy, T::kDiscrepancyLimit};
    }
    // Reached only by a value outside the enumerators, which then reads as Anterior.
    return {&MXRuler::bolton3, &MXRuler::bolton3Discrepancy, T::kDiscrepancyLimit};
}

}  // namespace

// The ruler stores the ratio as a fraction: 0.772 becomes 77.2 percent. The flag ignores the sign
// and excludes the limit itself, so with a limit of 1.0 a discrepancy of -1.2 is flagged and one
// of exactly 1.0 is not.
OrthodonticTables::BoltonValue OrthodonticTables::bolton(const MXRuler& mandibular, Bolton result) {
    const BoltonFields cell = fieldsOf(result);
    const MXRuler* r1 = &mandibular;
    const double discrepancy = r1->*cell.discrepancy;
    return {r1->*cell.ratio * 100.0, discrepancy, std::abs(discrepancy) > cell.limit};
}

int OrthodonticTables::widthRowCount(const MXRuler& mandibular) { return int(mandibular.boltonPatientWidths.size()); }

OrthodonticTables::WidthRow OrthodonticTables::widthRow(const MXRuler& mandibular, int row) {
    const MXRuler* r1 = &mandibular;
    // The three width lists are one table; a shorter list leaves its cells empty.
    const auto width = [](const std::vector<double>& widths, int row) { return size_t(row) < widths.size() ? std::optional<double>(widths[size_t(row)]) : std::nullopt; };
    WidthRow r;
    // The row is cast to size_t before it is compared, so a negative row turns into a huge index
    // and also gives an empty cell.
    r.patient = width(r1->boltonPatientWidths, row);
    r.standard = width(r1->boltonStandardWidths, row);
    r.normalized = width(r1->boltonNormalizedWidths, row);
    // Needs both widths; otherwise the difference stays empty and the row unflagged. Patient 8.75
    // and normalized 8.0 give 0.75, which is flagged; 8.25 gives 0.25, which is not.
    r.difference = r.patient && r.normalized ? std::optional<double>(*r.patient - *r.normalized) : std::nullopt;
    r.beyondLimit = r.difference && std::abs(*r.difference) > kWidthDifferenceLimit;
    return r;
}

}  // namespace mx::analysis
