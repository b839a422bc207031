#pragma once
// What the values of a plan can physically be, and the notes a record keeps of the values it could
// not take when it was read from a file.
//
// A plan file is written by this program, whose records and windows keep every value within its
// range; a value outside it (a number that is not finite, an absurd size, a point kilometres away)
// comes from a damaged or foreign file. Read from a file, such a value is never taken into the live
// objects: the record replaces it by the value a new record has, or the list it belongs to is left
// out, and the reader notes it, so that the plan archive can tell the user once and keep the file
// aside before the plan is written again.
//
// Ranges used by several records:
//   - a point of the 3D view (patient millimetres): every coordinate finite and within 10 m of the
//     scanner's origin (a jaw and its scans lie within a few hundred millimetres of it);
//   - the pose of a single tooth (ten numbers: position, orientation in degrees, scale, selected
//     flag): a point as above, angles within one turn either way, scale factors 0.1 to 10.
//
// Any thread (no state).
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace mx {

namespace planvalues {

// The largest distance (mm) of a point's coordinate from the scanner's origin.
inline constexpr double kMaxCoordinate = 10000.0;
// The largest angle (degrees) of an orientation.
inline constexpr double kMaxAngle = 360.0;
// The scale factors of a tooth.
inline constexpr double kMinScale = 0.1;
inline constexpr double kMaxScale = 10.0;

// low <= value <= high (false for NaN).
inline bool inRange(double value, double low, double high) { return value >= low && value <= high; }

// A value stored as a number (an integer, a float or a double; a flag is no number).
std::optional<double> number(const QVariant& value);

// A point of the 3D view: a three-double point whose coordinates are finite and within
// kMaxCoordinate.
bool isPoint(const QVariant& value);
bool isCoordinate(double value);

// The index of the first entry of a list that is no point of the 3D view; -1 when every entry is one.
qsizetype firstInvalidPoint(const QVariantList& points);

// The properties of a single tooth: ten numbers, a point, an orientation within kMaxAngle, scale
// factors within kMinScale..kMaxScale, then the selected flag (a number or a flag).
bool isToothPose(const QVariant& value);

// "the <what> (now <value>)": a value replaced.
QString replaced(const QString& what, double now);

}  // namespace planvalues

}  // namespace mx
