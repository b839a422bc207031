/*
 * Builds the predicate on a study's date added, either from a moment or from a format text with a
 * date argument. The text route accepts a single form and ends in dateAddedAfter(); other input is
 * logged and gives an invalid predicate.
 */
#include "host/database/DatabasePredicate.h"

#include <QRegularExpression>

#include "platform/QtLog.h"

DatabasePredicate DatabasePredicate::dateAddedAfter(const QDateTime& moment) {
    DatabasePredicate p;
    p.valid_ = moment.isValid();
    if (p.valid_) p.dateAddedAfter_ = moment;
    return p;
}

DatabasePredicate DatabasePredicate::predicateWithFormat(const QString& format, const QVariant& argument) {
    static const QRegularExpression form(QStringLiteral("^\\s*(\\(\\s*)?dateAdded\\s*>\\s*%@\\s*(\\))?\\s*$"));
    const QRegularExpressionMatch m = form.match(format);
    // Both parentheses or neither: "(dateAdded > %@" matches the pattern, but only group 1 is
    // filled, so it is refused.
    const bool balanced = m.hasMatch() && m.captured(1).isEmpty() == m.captured(2).isEmpty();
    if (!balanced) {
        platform::logError(QStringLiteral("Database : unsupported predicate \"%1\"").arg(format));
        DatabasePredicate p;
        p.valid_ = false;
        return p;
    }
    if (argument.userType() != QMetaType::QDateTime || !argument.toDateTime().isValid()) {
        platform::logError(QStringLiteral("Database : predicate \"%1\" needs a date argument").arg(format));
        DatabasePredicate p;
        p.valid_ = false;
        return p;
    }
    return dateAddedAfter(argument.toDateTime());
}
