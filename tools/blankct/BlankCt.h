#pragma once
// The blank CT template of the plug-in bundle: a small CT series without patient data (air only),
// which the plug-in copies, gives a new patient's name and fresh identifiers, and adds to the host
// database so that a patient without an X-ray exam can be planned from surface scans.
//
// The series: kSlices slices of kSize x kSize pixels (one slice size for all), kSpacing mm apart
// and kSpacing mm per pixel, signed 16-bit, CT modality, character set ISO 8859-1, Series
// Description "Blank CT". Every identifier is fixed, so that the same program writes the same
// bytes each time; each copy the plug-in makes gets new ones.
#include <string>

namespace mx::blankct {

inline constexpr int kSize = 64;
inline constexpr int kSlices = 24;
inline constexpr double kSpacing = 1.5;
inline constexpr char kSeriesDescription[] = "Blank CT";

// The file name of slice `index` (0-based): "IM0001.dcm" ...
std::string sliceFileName(int index);

// Writes the series into `folder` (created when missing), replacing the template's files that are
// there and removing slices of a longer template; false with `error` set when it cannot.
bool writeTemplate(const std::string& folder, std::string* error);

}  // namespace mx::blankct
