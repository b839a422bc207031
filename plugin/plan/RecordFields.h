#pragma once
// A record's fields declared once: one row per field (its archive key, its member, the type it is
// written as, its limits), from which the record's copy, its archive encoding and decoding and the
// limit check of a value just read are derived. A new field is one row; a field left out of the
// copy cannot happen by a forgotten line.
//
//     const RecordFields<Sleeve>& Sleeve::fields() {
//         static const RecordField<Sleeve> rows[] = {
//             field<&Sleeve::innerRadius_>("innerRadius").within(0.75, 4.0, 0.75, "the inner radius"),
//             field<&Sleeve::fitFactor_>("fitFactor"),
//             field<&Sleeve::count_, qint32>("count"),     // an int member written as an int32
//             field<&Sleeve::cache_>("cache").notArchived(),
//         };
//         static const RecordFields<Sleeve> table(rows);
//         return table;
//     }
//     void Sleeve::encode(KeyedArchiver& a) const { fields().encode(*this, a); }
//
// The rows are kept in the order the record writes its keys (the archive's JSON object sorts them,
// so the order only matters for the order of the reads and the limit notes). A row's member type
// chooses how it is written, read, copied and compared (RecordFieldCodec below): numbers, flags and
// strings as themselves, a record held by a shared pointer as a record whose copy is its copy(),
// lists and dictionaries as archive values. A row can name its own read (readBy) where the record
// reads a stored value with rules of its own (a fallback for an older archive, a note for a value it
// leaves out), and its own check (checkedBy) where a limit is more than a range.
//
// Rows are plain data with function pointers (no state); the tables are built once and read from
// any thread.
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <memory>
#include <span>
#include <type_traits>

#include "platform/KeyedArchive.h"
#include "plugin/plan/MXPlanValues.h"

namespace mx {

// How a value of type T is written and read (encode, decode) and copied when a copy is more than an
// assignment (copy). A type without them is one the archive does not know: copied and compared only.
template <class T, class Enable = void>
struct RecordFieldCodec {};

template <>
struct RecordFieldCodec<bool> {
    static void encode(platform::KeyedArchiver& a, bool v, const QString& key) { a.encodeBool(v, key); }
    static bool decode(const platform::KeyedUnarchiver& u, const QString& key) { return u.decodeBoolForKey(key); }
};
template <>
struct RecordFieldCodec<qint32> {
    static void encode(platform::KeyedArchiver& a, qint32 v, const QString& key) { a.encodeInt32(v, key); }
    static qint32 decode(const platform::KeyedUnarchiver& u, const QString& key) { return u.decodeInt32ForKey(key); }
};
template <>
struct RecordFieldCodec<qint64> {
    static void encode(platform::KeyedArchiver& a, qint64 v, const QString& key) { a.encodeInt64(v, key); }
    static qint64 decode(const platform::KeyedUnarchiver& u, const QString& key) { return u.decodeInt64ForKey(key); }
};
template <>
struct RecordFieldCodec<float> {
    static void encode(platform::KeyedArchiver& a, float v, const QString& key) { a.encodeFloat(v, key); }
    static float decode(const platform::KeyedUnarchiver& u, const QString& key) { return u.decodeFloatForKey(key); }
};
template <>
struct RecordFieldCodec<double> {
    static void encode(platform::KeyedArchiver& a, double v, const QString& key) { a.encodeDouble(v, key); }
    static double decode(const platform::KeyedUnarchiver& u, const QString& key) { return u.decodeDoubleForKey(key); }
};
template <>
struct RecordFieldCodec<QString> {
    static void encode(platform::KeyedArchiver& a, const QString& v, const QString& key) { a.encodeString(v, key); }
    static QString decode(const platform::KeyedUnarchiver& u, const QString& key) { return u.decodeStringForKey(key); }
};
template <>
struct RecordFieldCodec<QVariantMap> {
    static void encode(platform::KeyedArchiver& a, const QVariantMap& v, const QString& key) { a.encodeObject(v, key); }
    static QVariantMap decode(const platform::KeyedUnarchiver& u, const QString& key) { return u.decodeDictionaryForKey(key); }
};
template <>
struct RecordFieldCodec<QVariantList> {
    static void encode(platform::KeyedArchiver& a, const QVariantList& v, const QString& key) { a.encodeObject(v, key); }
    static QVariantList decode(const platform::KeyedUnarchiver& u, const QString& key) { return u.decodeArrayForKey(key); }
};
// A record held by a shared pointer (none: no object); its copy is the record's copy().
template <class T>
struct RecordFieldCodec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<platform::ArchivableRecord, T>>> {
    static void encode(platform::KeyedArchiver& a, const std::shared_ptr<T>& v, const QString& key) { a.encodeRecord(v.get(), key); }
    static std::shared_ptr<T> decode(const platform::KeyedUnarchiver& u, const QString& key) { return u.template decodeRecordForKey<T>(key); }
    static std::shared_ptr<T> copy(const std::shared_ptr<T>& v) { return v ? v->copy() : nullptr; }
};
// A record owned alone (none: no object): written, copied by its copy(), never read back as such.
template <class T>
struct RecordFieldCodec<std::unique_ptr<T>, std::enable_if_t<std::is_base_of_v<platform::ArchivableRecord, T>>> {
    static void encode(platform::KeyedArchiver& a, const std::unique_ptr<T>& v, const QString& key) { a.encodeRecord(v.get(), key); }
    static std::unique_ptr<T> copy(const std::unique_ptr<T>& v) { return v ? v->copy() : nullptr; }
};

namespace recordfields {

// The copy of a value: a record's own copy(), a value as it is.
template <class T>
T copied(const T& value) {
    if constexpr (requires { RecordFieldCodec<T>::copy(value); })
        return RecordFieldCodec<T>::copy(value);
    else
        return value;
}

// The JSON form of a value as the archive writes it (records and lists compared by what they hold).
template <class T>
QJsonValue archived(const T& value) {
    platform::KeyedArchiver archiver;
    RecordFieldCodec<T>::encode(archiver, value, QStringLiteral("v"));
    return QJsonDocument::fromJson(archiver.encodedData()).object().value(QStringLiteral("top")).toObject().value(QStringLiteral("v"));
}

// A list of records as the archive's list (a null entry is not written).
template <class List>
QVariantList recordList(const List& records) {
    QVariantList list;
    for (const auto& record : records)
        if (record) list.append(platform::recordVariant(record));
    return list;
}

// Two lists of records hold the same records, each another instance (a copy's list).
template <class List>
bool sameRecords(const List& a, const List& b) {
    if (a.size() != b.size()) return false;
    auto other = b.begin();
    for (const auto& record : a) {
        if (record == *other || archived(record) != archived(*other)) return false;
        ++other;
    }
    return true;
}

}  // namespace recordfields

// A limit: a stored value outside [low, high] (or not a number) takes `fallback` and is noted as
// planvalues::replaced(what, fallback).
struct RecordFieldLimit {
    double low = 0.0, high = 0.0;
    double fallback = 0.0;
    const char* what = nullptr;  // null: no limit
    // A value that is not a number is left as it is (another check repairs it).
    bool numbersOnly = false;
};

template <class R>
struct RecordField {
    using Encode = void (*)(const R&, platform::KeyedArchiver&, const QString& key);
    using Decode = void (*)(R&, const platform::KeyedUnarchiver&, const QString& key);
    using Copy = void (*)(const R& from, R& to);
    using Same = bool (*)(const R&, const R&);
    using Check = void (*)(R&, const RecordField& row, QStringList& notes);

    const char* key = nullptr;  // the archive key (the field's name when it is not archived)
    Encode encode = nullptr;    // null: not written
    Decode decode = nullptr;    // null: not read (the record gives it its value)
    Copy copy = nullptr;        // null: a copy keeps its new record's value
    Same same = nullptr;        // the two records hold the same value (another record, the same archive)
    Check check = nullptr;      // null: no limit
    RecordFieldLimit limit;

    // Checked against [low, high]: a value outside (or not a number) takes `fallback`, noted.
    constexpr RecordField within(double low, double high, double fallback, const char* what) const {
        RecordField f = *this;
        f.limit = {low, high, fallback, what, false};
        f.check = rangeCheck;
        return f;
    }
    // The same, a value that is not a number left as it is.
    constexpr RecordField withinIfNumber(double low, double high, double fallback, const char* what) const {
        RecordField f = within(low, high, fallback, what);
        f.limit.numbersOnly = true;
        return f;
    }
    constexpr RecordField checkedBy(Check check) const {
        RecordField f = *this;
        f.check = check;
        return f;
    }
    constexpr RecordField readBy(Decode decode) const {
        RecordField f = *this;
        f.decode = decode;
        return f;
    }
    // Written, never read back.
    constexpr RecordField notRead() const { return readBy(nullptr); }
    // Copied, never written nor read.
    constexpr RecordField notArchived() const {
        RecordField f = *this;
        f.encode = nullptr;
        f.decode = nullptr;
        return f;
    }
    // Archived, not copied: a copy keeps a new record's value.
    constexpr RecordField notCopied() const {
        RecordField f = *this;
        f.copy = nullptr;
        return f;
    }

    Check rangeCheck = nullptr;  // the member's range check (set by field<>)
};

// The row of member `Member`, written as `Stored` (the member's own type unless given).
template <auto Member, class Stored = void>
constexpr auto field(const char* key) {
    return []<class R, class T>(T R::*, const char* k) {
        using S = std::conditional_t<std::is_void_v<Stored>, T, Stored>;
        RecordField<R> f;
        f.key = k;
        // A member whose type the archive does not know is copied only (notArchived).
        if constexpr (requires(platform::KeyedArchiver& a, const S& v) { RecordFieldCodec<S>::encode(a, v, QString()); })
            f.encode = [](const R& r, platform::KeyedArchiver& a, const QString& key) {
                RecordFieldCodec<S>::encode(a, static_cast<const S&>(r.*Member), key);
            };
        if constexpr (requires(const platform::KeyedUnarchiver& u) { RecordFieldCodec<S>::decode(u, QString()); })
            f.decode = [](R& r, const platform::KeyedUnarchiver& u, const QString& key) {
                r.*Member = static_cast<T>(RecordFieldCodec<S>::decode(u, key));
            };
        f.copy = [](const R& from, R& to) { to.*Member = recordfields::copied(from.*Member); };
        f.same = [](const R& a, const R& b) {
            if constexpr (requires { RecordFieldCodec<T>::copy(a.*Member); }) {
                // Another record with the same contents (a copy never shares the record).
                if (!(a.*Member) || !(b.*Member)) return !(a.*Member) && !(b.*Member);
                return a.*Member != b.*Member && recordfields::archived(a.*Member) == recordfields::archived(b.*Member);
            } else if constexpr (std::is_floating_point_v<T>) {
                return a.*Member == b.*Member || (std::isnan(a.*Member) && std::isnan(b.*Member));
            } else {
                return a.*Member == b.*Member;
            }
        };
        if constexpr (std::is_arithmetic_v<T>) {
            f.rangeCheck = [](R& r, const RecordField<R>& row, QStringList& notes) {
                const RecordFieldLimit& limit = row.limit;
                const double value = double(r.*Member);
                if (limit.numbersOnly && !std::isfinite(value)) return;
                if (planvalues::inRange(value, limit.low, limit.high)) return;
                r.*Member = static_cast<T>(limit.fallback);
                notes << planvalues::replaced(QLatin1String(limit.what), limit.fallback);
            };
        }
        return f;
    }(Member, key);
}

// A record's table of rows and what is derived from it.
template <class R>
class RecordFields {
public:
    template <std::size_t N>
    explicit RecordFields(const RecordField<R> (&rows)[N]) : rows_(rows, N) {}

    std::span<const RecordField<R>> rows() const { return rows_; }

    void encode(const R& record, platform::KeyedArchiver& archiver) const {
        for (const RecordField<R>& f : rows_)
            if (f.encode) f.encode(record, archiver, QLatin1String(f.key));
    }
    void decode(R& record, const platform::KeyedUnarchiver& unarchiver) const {
        for (const RecordField<R>& f : rows_)
            if (f.decode) f.decode(record, unarchiver, QLatin1String(f.key));
    }
    void copy(const R& from, R& to) const {
        for (const RecordField<R>& f : rows_)
            if (f.copy) f.copy(from, to);
    }
    // The limit check of the values just read, in the order of the rows; each value replaced is
    // noted in `notes`.
    void check(R& record, QStringList& notes) const {
        for (const RecordField<R>& f : rows_)
            if (f.check) f.check(record, f, notes);
    }
    // The keys of the rows whose values differ between the two records (for the tests).
    QStringList differing(const R& a, const R& b) const {
        QStringList keys;
        for (const RecordField<R>& f : rows_)
            if (!f.same(a, b)) keys << QLatin1String(f.key);
        return keys;
    }

private:
    std::span<const RecordField<R>> rows_;
};

}  // namespace mx
