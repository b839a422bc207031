#pragma once
// Helpers shared by the phantom's source files; not part of its interface.
#include <string>
#include <vector>

#include "tools/phantom/Phantom.h"

namespace mx::phantom {

// The missing teeth in effect (the parameters' list, or the jaw's two first molars).
std::vector<int> missingTeethOf(const Parameters& parameters);

// Locale-independent text of a number: up to 10 significant digits, no trailing zeros. Used for
// JSON numbers and DICOM decimal strings alike (at most 16 characters for millimetre values).
std::string formatNumber(double value);

// Fills the study, series, frame-of-reference and instance identifiers of a volume from a hash of
// its parameters, under DCMTK's identifier roots.
void assignUids(Volume& volume);

}  // namespace mx::phantom
