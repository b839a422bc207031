#pragma once
// analysis::OrthodonticTables: the values the orthodontic window shows of the mandibular ruler's
// Bolton analysis (it was the window's own): the ten ratios in percent with their discrepancies,
// flagged beyond their limits (1.0 mm for the anterior, overall and the four incisor and canine
// proportions, 0.55 mm for the four side values), and the rows of the width table (tooth by tooth:
// patient, standard and normalised width and patient - normalised, flagged beyond 0.5 mm).
//
// Pure functions of the ruler; no widget, no view.
#include <cstdint>
#include <optional>

namespace mx {

class MXRuler;

namespace analysis {

struct OrthodonticTables {
    // A difference of patient and normalised width above this magnitude is flagged.
    static constexpr double kWidthDifferenceLimit = 0.5;
    // Bolton discrepancies above these magnitudes are flagged: the anterior, overall and proportion
    // values, and the four side values.
    static constexpr double kDiscrepancyLimit = 1.0;
    static constexpr double kSideDiscrepancyLimit = 0.55;

    enum class Bolton { Anterior, Overall, AnteriorRight, AnteriorLeft, OverallRight, OverallLeft, Ratio12, Ratio13, Ratio22, Ratio23 };
    struct BoltonValue {
        double percent = 0.0;
        double discrepancy = 0.0;
        bool beyondLimit = false;
    };
    static BoltonValue bolton(const MXRuler& mandibular, Bolton result);

    // The width table's rows: one per patient width. A shorter list leaves its cells empty.
    struct WidthRow {
        std::optional<double> patient;
        std::optional<double> standard;
        std::optional<double> normalized;
        std::optional<double> difference;  // patient - normalised
        bool beyondLimit = false;
    };
    static int widthRowCount(const MXRuler& mandibular);
    static WidthRow widthRow(const MXRuler& mandibular, int row);
};

}  // namespace analysis
}  // namespace mx
