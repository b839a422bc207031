#pragma once
// analysis::toothNumber: the FDI number of a row of the orthodontic tables (it was the orthodontic
// window's). The orthodontic rulers' measures are the teeth picked from the patient's right distal
// tooth to the left one; with orthoRange r the 6 - r teeth nearest the midline on each side
// (46 - r ... 41, 31 ... 36 - r on the mandible, 16 - r ... 11, 21 ... 26 - r on the maxilla).
//
// Pure function; no widget, no view.
#include <QString>

#include <cstdint>

namespace mx::analysis {

// The FDI number of `row`, or "-" past the measured teeth. `boltonTable`: the row is one of the
// Bolton width table (mandibular teeth first, then maxillary), else one of the measure table of the
// mandibular (`mandibularRuler`) or maxillary ruler; `orthoRange` is the mandibular ruler's range.
QString toothNumber(int row, bool boltonTable, bool mandibularRuler, int64_t orthoRange);

}  // namespace mx::analysis
