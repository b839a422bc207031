#pragma once
// Numbers the user types into the fields of the plug-in's windows.
//
// read() takes the text as the user's locale writes a number (its decimal point and minus sign),
// else with "." as the decimal point; blanks around the number are ignored. Group separators are
// not taken (an English "5,25" would otherwise read 525, a German "1.234" 1234), and neither is
// anything that is not a finite number: "nan", "inf", "1e400" and text without a number read as no
// number. "-0" reads 0.
//
// take() is what a window does with the text of a field whose editing has ended: a finite number
// within the field's range is the value to store; anything else is refused with one alert that
// names the field and its range ("Invalid Value" / "<field> takes a number from <min> to <max>."),
// and the answer is the last good value the window passed, so that the record keeps it. A value
// beyond a limit by no more than single-precision rounding (a limit computed in floats, shown
// rounded) counts as that limit. While the alert is up, a second end of editing (the field losing
// its focus to the alert) is refused without a second alert.
//
// Main thread: the alert is modal.
#include <QString>

#include <optional>

class QLineEdit;

namespace mx {

// The values a field accepts, both limits included.
struct MXNumberRange {
    double minimum = 0.0;
    double maximum = 0.0;
};

class MXNumberField {
public:
    MXNumberField() = delete;

    struct Taken {
        double value = 0.0;     // the typed value, or the last good value when refused
        bool accepted = false;  // false: refused (the alert was shown)
    };

    // The finite number the text stands for, or none.
    static std::optional<double> read(const QString& text);
    // The typed value when it lies within `range`; else one alert naming `fieldName` (an English
    // caption, localised here) and the range, and `lastGood`.
    static Taken take(const QString& text, const QString& fieldName, MXNumberRange range, double lastGood);
    // Whether `value` lies within `range` (limits included, single-precision rounding tolerated).
    static bool isWithin(double value, MXNumberRange range);
    // A limit as the alert writes it: up to three decimals in the user's locale.
    static QString limitText(double limit);
    // Puts a taken value back into its field, without a signal, as "." writes it at full
    // precision, unless the field's text already reads so: a dispatcher that reads the field with
    // QString::toDouble then finds the value taken (not 0 for a comma-decimal "2,5", nor a value a
    // hair past a limit).
    static void writeBack(QLineEdit* field, double value);
};

}  // namespace mx
