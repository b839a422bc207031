#pragma once
// Keyed archives: values and records encoded under string keys, decoded with type checks.
//
// File format (UTF-8 JSON):
//
//     {"archive": "Maxillon keyed archive", "version": 1, "top": {<key>: <value>, ...}}
//
// Every value is one of these JSON forms (the tag names the type, so a value reads back as exactly
// the type it was written as):
//
//     null                                   no object (an invalid QVariant, a null QString or
//                                            QByteArray, a null record)
//     {"bool": true}
//     {"int32": "-12"}                        integers as decimal text (exact for all 64 bits)
//     {"int64": "1234567890123"}
//     {"float": "0.1"}                        the shortest text that reads back as the same float
//     {"double": "0.1"}                       the shortest text that reads back as the same double;
//                                             "nan", "inf" and "-inf" for the values that are not finite
//     {"string": "text"}
//     {"data": "<base64>"}
//     {"array": [<value>, ...]}
//     {"dict": {<key>: <value>, ...}}         string keys
//     {"point": ["x", "y"]}                   a 2D point, two doubles written as above
//     {"[3d]": ["x", "y", "z"]}               a point of three doubles
//     {"record": "<class name>", "fields": {<key>: <value>, ...}}
//
// Numbers are written as text because JSON numbers cannot hold NaN or infinities and most JSON
// code reads them as doubles, which loses 64-bit integers; the text forms round-trip exactly.
//
// In memory, decoded objects are QVariants: bool, int (int32), qlonglong (int64), float, double,
// QString, QByteArray, QVariantList, QVariantMap, platform::Point2D, platform::Point3D and
// platform::RecordPtr; no object is an invalid QVariant.
//
// Records are classes that encode and decode themselves (ArchivableRecord). A record is written
// with its class name; reading it creates an empty instance through the record class registry and
// lets it decode its fields. Records nest (a record's fields may hold records, arrays and
// dictionaries of records). Shared references are not preserved: a record reached twice is written
// twice and reads back as two records. Nesting deeper than 200 levels (a cycle) fails the archive.
//
// Reading rules:
// - A missing key reads as the zero value (false, 0, empty string, null object) without a message.
// - Numbers convert among bool, integers, float and double as numbers do (true reads as 1, 2.7
//   reads as the integer 2); an integer read of a value it cannot hold (NaN, out of range) reads 0
//   with an error line.
// - A value of another kind (a string where a double is asked for) reads as the zero value and
//   logs an error line; the archive stays usable.
// - A number whose text lies beyond the range of the type its tag names (a "float" of 1e300 or
//   1e-300, a "double" of 1e400, an "int32" of 2^31) cannot be read as stored: it reads as NaN (a
//   double NaN for the integer tags, so that an integer read of it reads 0) with an error line, and
//   the archive stays usable. Read alone (valueFromArchive), it fails that read.
// - A value a record's read could not give as stored (the two rules above, an integer read that
//   reads 0, a record inside the value that failed) is reported to that record: failedKeys() and
//   failures() of its unarchiver name it, so that the record replaces the value and says so, or
//   fails. One bad value never makes the rest of the archive unreadable.
// - A record that fails (it calls `unarchiver.fail(...)`) is left out where it stands: it reads as
//   no object in the record, list or dictionary that holds it, which learns why through
//   failures(); the read goes on. A record at the root of a read (the object under "root", the
//   value given to valueFromArchive, a record copied) that fails makes that read give a null object
//   with the reason as its error.
// - A file that is not JSON, is cut short, is not a keyed archive, holds a malformed value (a tag
//   that does not exist, a number whose text is no number) or names a record class that is not
//   registered makes the whole read fail: the unarchiver reports failure (and an error text), the
//   static helpers return a null object. Nothing throws.
//
// Writing to files is atomic (temporary file, then rename): a failed write leaves the old file.
//
// Example:
//
//     class Sleeve : public platform::ArchivableRecord {
//     public:
//         double innerRadius = 0;
//         QString archiveClassName() const override { return "MXDrillSleeve"; }
//         void encode(platform::KeyedArchiver& a) const override { a.encodeDouble(innerRadius, "innerRadius"); }
//         void decode(const platform::KeyedUnarchiver& u) override { innerRadius = u.decodeDoubleForKey("innerRadius"); }
//     };
//     platform::registerRecordClass<Sleeve>("MXDrillSleeve");  // once, before anything is read
//     platform::KeyedArchiver::archiveRootObjectToFile(QVariantMap{{"sleeve", platform::recordVariant(sleeve)}}, path);
//     auto back = platform::recordCast<Sleeve>(
//         platform::KeyedUnarchiver::unarchiveObjectFromFile(path).toMap().value("sleeve"));
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/BoxedValues.h"

namespace platform {

class KeyedArchiver;
class KeyedUnarchiver;

// A class whose instances are written into and read from keyed archives.
class ArchivableRecord {
public:
    virtual ~ArchivableRecord() = default;
    // The name under which the class is registered (registerRecordClass).
    virtual QString archiveClassName() const = 0;
    // Writes the record's fields.
    virtual void encode(KeyedArchiver& archiver) const = 0;
    // Reads the fields into a freshly made (empty) instance. A record that cannot accept what it
    // reads replaces the value (and says so) or calls `unarchiver.fail(...)`, which leaves the
    // record out where it stands (see the reading rules above).
    virtual void decode(const KeyedUnarchiver& unarchiver) = 0;
};

using RecordPtr = std::shared_ptr<ArchivableRecord>;

// Record class registry (thread-safe). The factory makes an empty instance to decode into.
void registerRecordClass(const QString& className, std::function<RecordPtr()> factory);
template <class T>
void registerRecordClass(const QString& className) {
    registerRecordClass(className, [] { return RecordPtr(std::make_shared<T>()); });
}
bool isRecordClassRegistered(const QString& className);
// Registers T under a name when it is made; one static instance in the record's source registers
// the class when the library loads:
//     const platform::RecordClassRegistration<Sleeve> registration(QStringLiteral("MXDrillSleeve"));
template <class T>
struct RecordClassRegistration {
    explicit RecordClassRegistration(const QString& className) { registerRecordClass<T>(className); }
};

// The QVariant form of a record (the type decodeObjectForKey returns and encodeObject accepts).
template <class T>
QVariant recordVariant(std::shared_ptr<T> record) { return QVariant::fromValue(RecordPtr(std::move(record))); }
// The record inside a QVariant when it is a T, else null.
template <class T>
std::shared_ptr<T> recordCast(const QVariant& value) {
    if (value.userType() != qMetaTypeId<RecordPtr>()) return nullptr;
    return std::dynamic_pointer_cast<T>(value.value<RecordPtr>());
}

// The JSON form of one value as it appears in an archive, and back (records included). Failures
// give null / an invalid QVariant; they are logged, or reported in `error` instead when it is
// given. The user-defaults file uses the same forms.
QJsonValue archiveValue(const QVariant& value, QString* error = nullptr);
QVariant valueFromArchive(const QJsonValue& json, QString* error = nullptr);

// A deep copy made by encoding the record and decoding the result through the registry (null, with
// an error line, when the class is not registered or encoding or decoding fails).
RecordPtr copyRecord(const ArchivableRecord& record);
template <class T>
std::shared_ptr<T> copyRecordAs(const T& record) { return std::dynamic_pointer_cast<T>(copyRecord(record)); }

class KeyedArchiver {
public:
    KeyedArchiver();
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;

    void encodeBool(bool value, const QString& key);
    void encodeInt32(qint32 value, const QString& key);
    void encodeInt64(qint64 value, const QString& key);
    void encodeFloat(float value, const QString& key);
    void encodeDouble(double value, const QString& key);
    void encodeString(const QString& value, const QString& key);  // a null QString writes no object
    void encodeData(const QByteArray& value, const QString& key);  // a null QByteArray writes no object
    void encodePoint2D(const Point2D& value, const QString& key);
    void encodePoint3D(const Point3D& value, const QString& key);
    // Writes a record (nullptr writes no object).
    void encodeRecord(const ArchivableRecord* record, const QString& key);
    // Writes any archivable QVariant (see the list above; also QStringList, QVariantHash, QPointF
    // and the other integer types). A value of another type is written as no object with an
    // error line and fails the archive.
    void encodeObject(const QVariant& value, const QString& key);

    // False after a value could not be written (unsupported type, nesting too deep).
    bool ok() const;
    QString errorString() const;

    // The archive as a document.
    QByteArray encodedData() const;
    // Writes the document atomically into an existing folder; on failure (also when ok() is false)
    // returns false, logs, and leaves the old file.
    bool writeToFile(const QString& path, QString* error = nullptr) const;

    // An archive whose single key "root" holds `rootObject`.
    static QByteArray archivedData(const QVariant& rootObject);
    // The same for a root dictionary whose keys are written in the order given (a QVariantMap
    // would sort them); reads back as the QVariantMap of the entries. Empty, with `error` set, when
    // a value cannot be archived.
    static QByteArray archivedDataWithOrderedDictionary(const std::vector<std::pair<QString, QVariant>>& entries,
                                                         QString* error = nullptr);
    static bool archiveRootObjectToFile(const QVariant& rootObject, const QString& path, QString* error = nullptr);

private:
    friend class KeyedArchiveAccess;
    struct State;
    KeyedArchiver(std::shared_ptr<State> state, int depth);
    std::shared_ptr<State> state_;
    QJsonObject fields_;
    int depth_ = 0;
};

class KeyedUnarchiver {
public:
    // Opens an archive; nullopt (with an error text and a logged line) when the data is not one.
    static std::optional<KeyedUnarchiver> open(const QByteArray& data, QString* error = nullptr);
    // The same for a file; a file that does not exist gives nullopt without a log line.
    static std::optional<KeyedUnarchiver> openFile(const QString& path, QString* error = nullptr);

    // The object under "root" of an archive made by archivedData, or a null object (with the reason
    // in `error`) when the archive cannot be read, fails to decode, or its root record fails. Records
    // left out and values beyond their types deeper inside are told to the records holding them.
    static QVariant unarchiveObject(const QByteArray& data, QString* error = nullptr);
    static QVariant unarchiveObjectFromFile(const QString& path, QString* error = nullptr);

    KeyedUnarchiver(const KeyedUnarchiver&);
    KeyedUnarchiver& operator=(const KeyedUnarchiver&);
    ~KeyedUnarchiver();

    bool containsValueForKey(const QString& key) const;
    QStringList allKeys() const;

    bool decodeBoolForKey(const QString& key) const;
    qint32 decodeInt32ForKey(const QString& key) const;
    qint64 decodeInt64ForKey(const QString& key) const;
    float decodeFloatForKey(const QString& key) const;
    double decodeDoubleForKey(const QString& key) const;
    QString decodeStringForKey(const QString& key) const;  // null QString when absent
    QByteArray decodeDataForKey(const QString& key) const;
    Point2D decodePoint2DForKey(const QString& key) const;
    Point3D decodePoint3DForKey(const QString& key) const;
    QVariantList decodeArrayForKey(const QString& key) const;
    QVariantMap decodeDictionaryForKey(const QString& key) const;
    // Any value, decoded to its QVariant form.
    QVariant decodeObjectForKey(const QString& key) const;
    // A record of class T (or a subclass); null when absent, and null with an error line when the
    // value is something else.
    template <class T>
    std::shared_ptr<T> decodeRecordForKey(const QString& key) const {
        const QVariant value = decodeObjectForKey(key);
        if (!value.isValid()) return nullptr;
        auto record = recordCast<T>(value);
        if (!record) wrongType(key, "record of the expected class");
        return record;
    }

    // The keys of this record's fields whose value the reads so far could not give as stored (see
    // the reading rules above), in the order first met.
    QStringList failedKeys() const;
    // Why the value under `key` was not read as stored, one line per problem, in the order met: a
    // number beyond its type's range, a record inside the value that failed (its reason), a read of
    // another kind. Empty when the value was read as stored. Each read of the key starts afresh.
    QStringList failures(const QString& key) const;

    // The record being read cannot accept what it reads: it is left out where it stands, with
    // `message` as the reason (see the reading rules above). Its reads may go on; what it holds is
    // dropped.
    void fail(const QString& message) const;
    // False once the archive failed (an unknown record class, a malformed value) or this record
    // failed.
    bool ok() const;
    QString errorString() const;

private:
    friend class KeyedArchiveAccess;
    struct State;
    // What this record's reads met that they could not take as stored, and its own failure.
    struct Report;
    KeyedUnarchiver(std::shared_ptr<State> state, QJsonObject fields, int depth);
    void wrongType(const QString& key, const char* expected) const;
    // Notes (and logs) that the read of `key` could not give its value as stored.
    void reportFailure(const QString& key, const QString& why) const;
    template <class Int>
    Int decodeIntegerForKey(const QString& key, const char* kind, int bits) const;

    std::shared_ptr<State> state_;
    std::shared_ptr<Report> report_;
    QJsonObject fields_;
    int depth_ = 0;
};

}  // namespace platform

Q_DECLARE_METATYPE(platform::RecordPtr)
