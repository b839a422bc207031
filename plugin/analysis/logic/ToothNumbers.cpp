#include "plugin/analysis/logic/ToothNumbers.h"

namespace mx::analysis {

QString toothNumber(int row, bool boltonTable, bool mandibularRuler, int64_t orthoRange) {
    const int64_t perSide = 6 - orthoRange;
    const bool mandibular = boltonTable ? row < 2 * perSide : mandibularRuler;
    int64_t r = row;
    if (boltonTable && r >= 2 * perSide) r -= 2 * perSide;
    // Patient's right from the distal tooth to the midline, then the left side from the midline.
    const int64_t rightDistal = (mandibular ? 46 : 16) - orthoRange;
    const int64_t leftCentral = mandibular ? 31 : 21;
    const int64_t leftDistal = (mandibular ? 36 : 26) - orthoRange;
    if (r < perSide) return QString::number(rightDistal - r);
    const int64_t number = r - perSide + leftCentral;
    if (r > perSide && number > leftDistal) return QStringLiteral("-");
    return QString::number(number);
}

}  // namespace mx::analysis
