#pragma once
// A typed query condition of the database index (DatabaseIndex::objectsForEntity). The empty
// predicate matches every record.
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

class DatabasePredicate {
public:
    DatabasePredicate() = default;

    // Records added after `moment`.
    static DatabasePredicate dateAddedAfter(const QDateTime& moment);
    // The predicate of a format with one argument. The form understood is "dateAdded > %@" with a
    // QDateTime argument (blanks and enclosing parentheses free); any other form, or an argument
    // that is not a valid date, answers an invalid predicate (and logs an error line).
    static DatabasePredicate predicateWithFormat(const QString& format, const QVariant& argument);

    bool isValid() const { return valid_; }
    bool matchesAll() const { return valid_ && !dateAddedAfter_; }
    std::optional<QDateTime> dateAddedAfterMoment() const { return dateAddedAfter_; }

private:
    bool valid_ = true;
    std::optional<QDateTime> dateAddedAfter_;
};
