/*
 * Turns typed text into a number in two steps: the text is parsed, then the number is tested
 * against the field's limits with a small slack and clamped onto them. A refusal is logged before
 * the check for an open alert, so one that arrives while the alert is up shows nothing but still
 * leaves its line in the log.
 */
#include "plugin/core/MXNumberField.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

#include "platform/Formatting.h"
#include "platform/QtLog.h"
#include "plugin/core/MXAlert.h"
#include "plugin/core/MXLocalization.h"

namespace mx {

namespace {

// A limit may be computed in single precision (a sleeve's drill length less its implant length)
// and is shown rounded: a typed value this close to it is that limit.
double tolerance(double limit) { return 1e-6 * std::max(1.0, std::fabs(limit)); }

// Set while the refusal alert is up.
bool alerting = false;

}  // namespace

std::optional<double> MXNumberField::read(const QString& text) {
    const QString trimmed = text.trimmed();
    // The order decides: with a comma locale "2,5" is read at the first try and "2.5" only at the
    // second. A German "1.234" fails first as a grouped number and then reads as 1.234.
    for (QLocale locale : {QLocale(), QLocale::c()}) {
        locale.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        const double value = locale.toDouble(trimmed, &ok);
        // + 0.0: "-0" is 0.
        if (ok && std::isfinite(value)) return value + 0.0;
    }
    return std::nullopt;
}

bool MXNumberField::isWithin(double value, MXNumberRange range) {
    return std::isfinite(value) && value >= range.minimum - tolerance(range.minimum) &&
           value <= range.maximum + tolerance(range.maximum);
}

QString MXNumberField::limitText(double limit) {
    return platform::formatNumber(limit + 0.0, QStringLiteral("#0.###"), platform::NumberLocale::User);
}

MXNumberField::Taken MXNumberField::take(const QString& text, const QString& fieldName, MXNumberRange range, double lastGood) {
    const std::optional<double> value = read(text);
    // std::clamp needs ordered bounds. Limits crossed by less than the slack, such as 5 to
    // 4.999999, can still accept a value, so the upper bound is raised to the minimum.
    if (value && isWithin(*value, range)) return {std::clamp(*value, range.minimum, std::max(range.minimum, range.maximum)), true};
    platform::logError(QStringLiteral("%1 : \"%2\" refused (%3 to %4)")
                           .arg(fieldName, text, limitText(range.minimum), limitText(range.maximum)));
    if (alerting) return {lastGood, false};
    alerting = true;
    MXAlert::alertWithLocalizedTitle(QStringLiteral("Invalid Value"),
                                     MXLocalization::localizedString(QStringLiteral("%1 takes a number from %2 to %3."))
                                         .arg(MXLocalization::localizedString(fieldName), limitText(range.minimum),
                                              limitText(range.maximum)));
    alerting = false;
    return {lastGood, false};
}

}  // namespace mx
