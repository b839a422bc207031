#pragma once
// Number, date and printf-style formatting with fixed rules, independent of the process's C locale.
//
// Number patterns (formatNumber, parseNumber) use the pattern syntax of number formatters:
//     [prefix] integer digits [. fraction digits] [suffix] [; negative subpattern]
// - '0' is a digit always shown, '#' a digit shown when needed; the number of '0's before the
//   point is the minimum of integer digits, the '0's after it the minimum and '0' plus '#' after it
//   the maximum of fraction digits. ',' in the integer part groups digits (every n digits, n the
//   number of digits after the last ','). Characters before and after the digits are kept as they
//   are ('-' stands for the locale's minus sign).
//   Examples: "#0.0" one decimal; "#0.00" two; "#00" a whole number of at least two digits; "#0".
// - Negative values use the negative subpattern's prefix and suffix; without one, "-" and the
//   positive pattern. A pattern that is only a negative subpattern ("-#0") stands for "#0;-#0".
// - Rounding works on the value's shortest decimal representation (the digits that print it
//   exactly), not on its binary value: 3.85 -> "3.8" and 0.125 -> "0.12" with half-even rounding.
//   The float overload rounds the float's own shortest representation (2.005f -> "2.00"), the
//   double overload the double's.
// - A negative value keeps its sign even when it rounds to zero ("-0.0"), as number formatters do.
//   NaN prints "NaN", infinities "∞" and "-∞" (with the pattern's prefix and suffix).
// - NumberLocale::Posix uses '.', '-', ',' and ASCII digits; NumberLocale::User the decimal point,
//   minus sign, group separator and digits of the current default QLocale.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <concepts>
#include <optional>

namespace platform {

enum class NumberLocale { Posix, User };
// Half-even rounds ties to the even digit (the default of number formatters); half-down rounds ties
// toward zero; both round the other cases to the nearest.
enum class Rounding { HalfEven, HalfDown };

QString formatNumber(double value, const QString& pattern, NumberLocale locale = NumberLocale::Posix,
                     Rounding rounding = Rounding::HalfEven);
QString formatNumber(float value, const QString& pattern, NumberLocale locale = NumberLocale::Posix,
                     Rounding rounding = Rounding::HalfEven);
// Integers format as the same double (so that formatNumber(60, "#00") needs no cast).
template <std::integral T>
QString formatNumber(T value, const QString& pattern, NumberLocale locale = NumberLocale::Posix,
                     Rounding rounding = Rounding::HalfEven) {
    return formatNumber(double(value), pattern, locale, rounding);
}

// Reads text written in a pattern's form (prefix, digits with the locale's decimal point and, when
// the pattern groups, its group separator, suffix; or the negative form). The whole text must match
// (surrounding blanks are ignored); nullopt otherwise.
std::optional<double> parseNumber(const QString& text, const QString& pattern, NumberLocale locale = NumberLocale::Posix);

// "%f" in the C locale whatever the user's locale: six decimals, e.g. "0.450000".
QString formatCFloat(double value);
// printf-style formatting in the C locale ("." decimal point); %s takes UTF-8 text.
QString formatC(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// DICOM dates and times: "yyyyMMdd" and "HHmmss" with ASCII digits.
QString dicomDate(const QDate& date);
// Parses "yyyyMMdd" (the DICOM form; trailing blanks and NULs of padded values are ignored); an
// invalid QDate for anything else or a date that does not exist.
QDate parseDicomDate(const QString& text);
QString dicomTime(const QTime& time);
// Parses "HH", "HHmm", "HHmmss" or "HHmmss.ffffff" (fractions down to milliseconds are kept); an
// invalid QTime for anything else.
QTime parseDicomTime(const QString& text);

// "yyyyMMddHHmmss" of the moment in the local time zone, ASCII digits (file names).
QString timestampString(const QDateTime& dateTime);
// Year, month, day, hours and minutes in the user's locale's short order and separators, with a
// four-digit year (report dates).
QString localizedDateTimeString(const QDateTime& dateTime);

}  // namespace platform
