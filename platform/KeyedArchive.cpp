/*
 * Turns QVariant trees and records into tagged JSON and back, inside a small envelope with a name
 * and a version. Writing runs from KeyedArchiver through KeyedArchiveAccess::encode, which gives
 * each nested record a child archiver; reading mirrors this with decode and child unarchivers. All
 * archivers or unarchivers of one run share a State, where a structural failure voids the whole
 * result. A value that is well formed but cannot be read as stored goes to the Report of the
 * record being read, and reading goes on. Record classes must be registered before they are read
 * or copied.
 */
#include "platform/KeyedArchive.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>

#include "platform/AtomicFile.h"
#include "platform/QtLog.h"

namespace platform {

namespace {

const QString kArchiveName = QStringLiteral("Maxillon keyed archive");
// The highest version that open accepts, as well as the one written.
constexpr int kArchiveVersion = 1;
// Bounds the recursion of encode and decode, so that records forming a cycle end in an error
// instead of exhausting the stack.
constexpr int kMaxDepth = 200;

// ---- number text ---------------------------------------------------------------------------

template <class T>
QString numberText(T value) {
    // NaN and the infinities get fixed spellings that parseNumberText looks for by name; the sign
    // of a NaN is not kept.
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buffer[64];
    // The digits are the shortest that give back the same T, so 0.1f is written as "0.1". Passing
    // it as a double would write the longer digits of the widened value.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);  // shortest round-trip form
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// The number a text names; nothing when the text is no number. A number beyond the range of T (or
// too small to be anything but 0 in T) is NaN, with `beyondRange` set.
template <class T>
std::optional<T> parseNumberText(const QJsonValue& json, bool& beyondRange) {
    if (!json.isString()) return std::nullopt;
    // Characters outside Latin-1 do not survive as digits here, so such a text fails the parse
    // below.
    const QByteArray text = json.toString().toLatin1();
    if (text == "nan") return std::numeric_limits<T>::quiet_NaN();
    if (text == "inf") return std::numeric_limits<T>::infinity();
    if (text == "-inf") return -std::numeric_limits<T>::infinity();
    T value{};
    auto result = std::from_chars(text.constData(), text.constData() + text.size(), value);
    // The whole text must be used up: "1.5x" stops at the x and is no number. This test comes
    // before the range test so that "1e400x" counts as malformed, not as out of range.
    if (text.isEmpty() || result.ptr != text.constData() + text.size()) return std::nullopt;
    // from_chars leaves `value` untouched in this case, so the result is built here. For example,
    // "1e39" is beyond a float but fine for a double.
    if (result.ec == std::errc::result_out_of_range) {
        beyondRange = true;
        return std::numeric_limits<T>::quiet_NaN();
    }
    if (result.ec != std::errc()) return std::nullopt;
    return value;
}

// ---- record class registry -----------------------------------------------------------------

struct Registry {
    std::mutex mutex;
    QHash<QString, std::function<RecordPtr()>> factories;
};

// Built on first use, so that classes can be registered from static initialisers that run before
// this file's own.
Registry& registry() {
    static Registry instance;
    return instance;
}

// The factory is copied under the lock and called after it is released; std::mutex is not
// recursive, so a factory that registers a class or makes a record would otherwise block itself.
// An unregistered name gives null.
RecordPtr makeRecord(const QString& className) {
    std::function<RecordPtr()> factory;
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        factory = registry().factories.value(className);
    }
    return factory ? factory() : nullptr;
}

// Lets a RecordPtr travel in a QVariant under a name and be compared by QVariant's ==.
const bool metaTypesRegistered = [] {
    qRegisterMetaType<RecordPtr>("platform::RecordPtr");
    QMetaType::registerEqualsComparator<RecordPtr>();
    return true;
}();

// The name of a decoded value's kind, for messages.
QString kindName(const QVariant& value) {
    switch (value.userType()) {
    case QMetaType::Bool: return QStringLiteral("bool");
    case QMetaType::Int: return QStringLiteral("int32");
    case QMetaType::LongLong: return QStringLiteral("int64");
    case QMetaType::Float: return QStringLiteral("float");
    case QMetaType::Double: return QStringLiteral("double");
    case QMetaType::QString: return QStringLiteral("string");
    case QMetaType::QByteArray: return QStringLiteral("data");
    case QMetaType::QVariantList: return QStringLiteral("array");
    case QMetaType::QVariantMap: return QStringLiteral("dictionary");
    default: break;
    }
    if (value.userType() == qMetaTypeId<Point2D>()) return QStringLiteral("2D point");
    if (value.userType() == qMetaTypeId<Point3D>()) return QStringLiteral("3D point");
    // These types get their ids at run time, so they cannot be case labels in the switch above.
    if (value.userType() == qMetaTypeId<RecordPtr>()) {
        RecordPtr record = value.value<RecordPtr>();
        return QStringLiteral("record (%1)").arg(record ? record->archiveClassName() : QStringLiteral("none"));
    }
    // typeName() is null for an invalid variant, hence the fallback text.
    return QString::fromLatin1(value.typeName() ? value.typeName() : "unknown value");
}

// The kinds that the typed number reads convert among themselves. A string is not one of them,
// even when it holds digits.
bool isNumber(const QVariant& value) {
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Float:
    case QMetaType::Double: return true;
    default: return false;
    }
}

// An integer from a number value: exact for integers, truncated toward zero for reals; nullopt
// when the value does not fit (or is NaN).
template <class Int>
std::optional<Int> integerFrom(const QVariant& value) {
    switch (value.userType()) {
    case QMetaType::Bool: return Int(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong: {
        // Both integer kinds are widened first, so that the range test is made in 64 bits before
        // narrowing to Int.
        const qint64 v = value.toLongLong();
        if (v < qint64(std::numeric_limits<Int>::min()) || v > qint64(std::numeric_limits<Int>::max()))
            return std::nullopt;
        return Int(v);
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        // Truncation comes before the range test, so 2147483647.9 becomes 2147483647 and still
        // fits 32 bits.
        const double v = std::trunc(value.toDouble());
        // The bounds as doubles: min is exact; max + 1 is a power of two and exact too.
        const double lo = double(std::numeric_limits<Int>::min());
        // For 32 bits this is 2147483648. The bound is exclusive because the 64-bit maximum as a
        // double rounds up to 2^63, and a test with <= would let 2^63 through to an overflowing
        // cast.
        const double hiExclusive = -lo;
        // Written as a negated condition so that NaN, for which both comparisons are false, is
        // refused too.
        if (!(v >= lo && v < hiExclusive)) return std::nullopt;
        return Int(v);
    }
    default: return std::nullopt;
    }
}

}  // namespace

// Gives the value coder access to the archivers' private constructors and state.
class KeyedArchiveAccess {
public:
    static QJsonValue encode(const QVariant& value, const std::shared_ptr<KeyedArchiver::State>& state, int depth);
    static QJsonValue encodeRecord(const ArchivableRecord& record, const std::shared_ptr<KeyedArchiver::State>& state,
                                   int depth);
    static QVariant decode(const QJsonValue& json, const std::shared_ptr<KeyedUnarchiver::State>& state, int depth);
    static std::shared_ptr<KeyedArchiver::State> newArchiverState();
    static std::shared_ptr<KeyedUnarchiver::State> newUnarchiverState();
    static bool failed(const std::shared_ptr<KeyedArchiver::State>& state, QString* error);
    static bool failed(const std::shared_ptr<KeyedUnarchiver::State>& state, QString* error);
    // A typed read of `key` could not give the value as stored: told to the record read.
    static void readFailed(const KeyedUnarchiver& unarchiver, const QString& key, const QString& why) {
        unarchiver.reportFailure(key, why);
    }
};

// Shared by an archiver and the child archivers of its nested records, so a failure at any depth
// marks the whole archive as incomplete.
struct KeyedArchiver::State {
    bool ok = true;
    bool logs = true;  // false when the caller reports failures itself
    QString error;
    void fail(const QString& message) {
        if (logs) logError(QStringLiteral("Keyed archive: %1").arg(message));
        // The first message is kept for the caller; later ones reach the log at most. `ok` does
        // not go back to true.
        if (ok) error = message;
        ok = false;
    }
};

// What one unarchiver met while its record was read. It is held by pointer, so const reads can add
// to it and copies of the unarchiver share it.
struct KeyedUnarchiver::Report {
    // Keys in the order their first failure was met (a key read again as stored stays listed with
    // no failure).
    QStringList keys;
    // One key can collect several reasons, for instance when two items of the same array are out
    // of range.
    QHash<QString, QStringList> failures;
    // This record's own failure (fail()).
    std::optional<QString> refused;

    // `keys` holds a key once, however many reasons it gathers.
    void add(const QString& key, const QString& why) {
        if (!keys.contains(key)) keys.append(key);
        failures[key].append(why);
    }
};

// Shared by all unarchivers of one read. fail() ends the read as a whole, while report() costs one
// value as long as some record is being read.
struct KeyedUnarchiver::State {
    bool ok = true;
    bool logs = true;  // false when the caller reports failures itself
    QString error;
    // The record whose read is under way and the key it reads: where a value that cannot be read
    // as stored is reported. None while no record's reader reads (a value decoded alone).
    Report* reader = nullptr;
    // Belongs to `reader`; decodeObjectForKey sets and restores the two together.
    QString readerKey;

    void fail(const QString& message) {
        if (logs) logError(QStringLiteral("Keyed archive: %1").arg(message));
        if (ok) error = message;
        ok = false;
    }
    // A value that cannot be read as stored: logged, with `what` before the reason, and told to the
    // record being read, whose read goes on. A value read alone has no one to tell: the read fails.
    void report(const QString& why, const QString& what = QString()) {
        const QString line = what.isEmpty() ? why : QStringLiteral("%1: %2").arg(what, why);
        // With no reader the value is the whole read, as in valueFromArchive, so the failure has
        // to reach `error` and `ok`.
        if (!reader) return fail(line);
        logError(QStringLiteral("Keyed archive: the value for key \"%1\": %2").arg(readerKey, line));
        // The Report gets the bare reason without `what`; the log line above carries both.
        reader->add(readerKey, why);
    }
};

// ---- value coder ---------------------------------------------------------------------------

namespace {

// Each value becomes an object with one member, such as {"int32":"5"}. decode takes the member's
// name as the type and refuses objects of another size, records aside.
QJsonObject tagged(const char* tag, const QJsonValue& value) { return QJsonObject{{QLatin1String(tag), value}}; }

// Coordinates are stored as number texts, because JSON numbers have no form for NaN or the
// infinities.
QJsonArray coordinates(std::initializer_list<double> values) {
    QJsonArray array;
    for (double v : values) array.append(numberText(v));
    return array;
}

}  // namespace

std::shared_ptr<KeyedArchiver::State> KeyedArchiveAccess::newArchiverState() {
    return std::make_shared<KeyedArchiver::State>();
}

std::shared_ptr<KeyedUnarchiver::State> KeyedArchiveAccess::newUnarchiverState() {
    return std::make_shared<KeyedUnarchiver::State>();
}

// Also copies the message out. After a success this clears *error, so callers can test the string
// alone.
bool KeyedArchiveAccess::failed(const std::shared_ptr<KeyedArchiver::State>& state, QString* error) {
    if (error) *error = state->error;
    return !state->ok;
}

bool KeyedArchiveAccess::failed(const std::shared_ptr<KeyedUnarchiver::State>& state, QString* error) {
    if (error) *error = state->error;
    return !state->ok;
}

QJsonValue KeyedArchiveAccess::encodeRecord(const ArchivableRecord& record,
                                            const std::shared_ptr<KeyedArchiver::State>& state, int depth) {
    // Tested here as well as in encode, because KeyedArchiver::encodeRecord comes here directly.
    if (depth > kMaxDepth) {
        state->fail(QStringLiteral("records nested too deeply (a cycle?)"));
        return QJsonValue::Null;
    }
    const QString className = record.archiveClassName();
    if (className.isEmpty()) {
        state->fail(QStringLiteral("a record without a class name cannot be archived"));
        return QJsonValue::Null;
    }
    // The child has its own fields but the same state, so what the record writes stays apart from
    // its holder's keys while its failures count for the whole archive.
    KeyedArchiver child(state, depth + 1);
    record.encode(child);
    // Records are written in place, with no reference to an earlier copy: a record held twice is
    // written twice and reads back as two objects. decode expects exactly these two members.
    return QJsonObject{{QStringLiteral("record"), className}, {QStringLiteral("fields"), child.fields_}};
}

// A failed value leaves a null in its place and encoding goes on with its siblings, so one run can
// log several failures. The result counts only if the state is still ok at the end.
QJsonValue KeyedArchiveAccess::encode(const QVariant& value, const std::shared_ptr<KeyedArchiver::State>& state,
                                      int depth) {
    if (depth > kMaxDepth) {
        state->fail(QStringLiteral("values nested too deeply"));
        return QJsonValue::Null;
    }
    // An invalid variant is written as null, which decode turns back into an invalid variant.
    if (!value.isValid()) return QJsonValue::Null;
    const int type = value.userType();
    switch (type) {
    case QMetaType::Bool: return tagged("bool", value.toBool());
    // The narrow integer types are widened to int32, so their original type is not restored on
    // reading.
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    // Integers are written as text, since a JSON number read as a double loses digits beyond 2^53:
    // 9007199254740993 would become 9007199254740992.
    case QMetaType::UChar: return tagged("int32", QString::number(value.toInt()));
    // An unsigned int goes to int64 because its upper half, up to 4294967295, does not fit int32.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong: return tagged("int64", QString::number(value.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        // 9223372036854775808 is the first value refused; casting it to qint64 would turn it
        // negative.
        if (v > qulonglong(std::numeric_limits<qint64>::max())) {
            state->fail(QStringLiteral("unsigned integer %1 does not fit a 64-bit signed integer").arg(v));
            return QJsonValue::Null;
        }
        return tagged("int64", QString::number(qint64(v)));
    }
    case QMetaType::Float: return tagged("float", numberText(value.toFloat()));
    case QMetaType::Double: return tagged("double", numberText(value.toDouble()));
    case QMetaType::QString: {
        const QString text = value.toString();
        // A null string and an empty one stay distinct: null is written as null, the empty one as
        // a tagged string.
        return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(tagged("string", text));
    }
    case QMetaType::QByteArray: {
        const QByteArray data = value.toByteArray();
        if (data.isNull()) return QJsonValue::Null;
        return tagged("data", QString::fromLatin1(data.toBase64()));
    }
    // A string list is stored as a general array and reads back as a QVariantList of strings.
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant& item : value.toList()) array.append(encode(item, state, depth + 1));
        return tagged("array", array);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QJsonObject dict;
        const QVariantMap map = value.toMap();
        // QJsonObject keeps its keys sorted, so the order in the file is that of the keys.
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) dict.insert(it.key(), encode(it.value(), state, depth + 1));
        return tagged("dict", dict);
    }
    // Qt's points share the tag of Point2D and read back as Point2D.
    case QMetaType::QPointF:
    case QMetaType::QPoint: {
        const QPointF p = value.toPointF();
        return tagged("point", coordinates({p.x(), p.y()}));
    }
    default: break;
    }
    if (type == qMetaTypeId<Point2D>()) {
        const Point2D p = value.value<Point2D>();
        return tagged("point", coordinates({p.x, p.y}));
    }
    if (type == qMetaTypeId<Point3D>()) {
        const Point3D p = value.value<Point3D>();
        return tagged("[3d]", coordinates({p.x, p.y, p.z}));
    }
    if (type == qMetaTypeId<RecordPtr>()) {
        const RecordPtr record = value.value<RecordPtr>();
        return record ? encodeRecord(*record, state, depth) : QJsonValue(QJsonValue::Null);
    }
    // Any type not handled above fails the archive, so nothing is dropped silently.
    state->fail(QStringLiteral("a value of type %1 cannot be archived").arg(kindName(value)));
    return QJsonValue::Null;
}

// The reverse of encode. Broken structure, an unknown tag or an unknown record class fails the
// shared state. A number out of range or a record that refuses itself goes through State::report
// instead.
QVariant KeyedArchiveAccess::decode(const QJsonValue& json, const std::shared_ptr<KeyedUnarchiver::State>& state,
                                    int depth) {
    // Null is a stored "nothing" and no error, so a null item keeps its position in an array.
    if (json.isNull()) return QVariant();
    auto malformed = [&](const QString& what) {
        state->fail(QStringLiteral("malformed value (%1)").arg(what));
        return QVariant();
    };
    if (depth > kMaxDepth) return malformed(QStringLiteral("nested too deeply"));
    if (!json.isObject()) return malformed(QStringLiteral("not a tagged value"));
    const QJsonObject object = json.toObject();
    // Records are recognised before the one-member test below, as they have two members.
    if (object.contains(QLatin1String("record"))) {
        const QString className = object.value(QLatin1String("record")).toString();
        const QJsonValue fields = object.value(QLatin1String("fields"));
        // A missing "record" member or one that is no string gives an empty name, so the one test
        // covers both.
        if (object.size() != 2 || className.isEmpty() || !fields.isObject())
            return malformed(QStringLiteral("record"));
        RecordPtr record = makeRecord(className);
        // Without a factory the fields cannot be interpreted, so the whole read fails, not just
        // this record.
        if (!record) {
            state->fail(QStringLiteral("unknown record class \"%1\"").arg(className));
            return QVariant();
        }
        // The child has a Report of its own. What its typed reads could not deliver is known to
        // the record during decode(), through failedKeys() and failures(), and is not passed up to
        // the holder.
        KeyedUnarchiver child(state, fields.toObject(), depth + 1);
        record->decode(child);
        if (child.report_->refused) {
            // Left out where it stands; the record holding it learns why (read alone, the record is
            // the whole read, which fails).
            state->report(*child.report_->refused, QStringLiteral("a %1 record left out").arg(className));
            return QVariant();
        }
        // A structural failure inside the fields does not stop the record from being returned; the
        // callers learn of it from the state's `ok`.
        return QVariant::fromValue(record);
    }
    if (object.size() != 1) return malformed(QStringLiteral("not a tagged value"));
    const QString tag = object.constBegin().key();
    const QJsonValue body = object.constBegin().value();
    if (tag == QLatin1String("bool")) {
        if (!body.isBool()) return malformed(tag);
        return QVariant(body.toBool());
    }
    // A number beyond the range of its tag's type reads as NaN, told to the record being read.
    auto beyondRange = [&](const QVariant& notANumber) {
        state->report(QStringLiteral("the %1 %2 lies beyond the range of its type").arg(tag, body.toString()));
        return notANumber;
    };
    if (tag == QLatin1String("int32") || tag == QLatin1String("int64")) {
        if (!body.isString()) return malformed(tag);
        const QByteArray text = body.toString().toLatin1();
        qint64 v = 0;
        // Parsed as 64 bits for both tags. The parse accepts no blanks, plus sign or fraction, so
        // " 5" and "5.0" are malformed.
        auto result = std::from_chars(text.constData(), text.constData() + text.size(), v);
        if (text.isEmpty() || result.ptr != text.constData() + text.size() ||
            (result.ec != std::errc() && result.ec != std::errc::result_out_of_range))
            return malformed(tag);
        // An int32 of 3000000000 parses well but fails this range test; an int64 fails it when
        // from_chars itself ran out of range.
        const bool fits = result.ec == std::errc() &&
                          (tag == QLatin1String("int64") ||
                           (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max()));
        // An integer type has no NaN, so the value becomes a double. decodeDoubleForKey then gives
        // NaN, while decodeInt32ForKey finds that it does not fit, adds a second reason under the
        // key and answers 0.
        if (!fits) return beyondRange(QVariant(std::numeric_limits<double>::quiet_NaN()));
        if (tag == QLatin1String("int64")) return QVariant(qlonglong(v));
        return QVariant(int(v));
    }
    if (tag == QLatin1String("float") || tag == QLatin1String("double")) {
        bool beyond = false;
        QVariant v;
        if (tag == QLatin1String("float")) {
            // The variant keeps the type float, so reading and writing again uses the float's own
            // shortest digits.
            if (auto f = parseNumberText<float>(body, beyond)) v = QVariant(*f);
        } else if (auto d = parseNumberText<double>(body, beyond)) {
            v = QVariant(*d);
        }
        // Still invalid when the body was no number text; a number out of range has a NaN here and
        // passes.
        if (!v.isValid()) return malformed(tag);
        return beyond ? beyondRange(v) : v;
    }
    if (tag == QLatin1String("string")) {
        if (!body.isString()) return malformed(tag);
        return QVariant(body.toString());
    }
    if (tag == QLatin1String("data")) {
        if (!body.isString()) return malformed(tag);
        // Decoding stops at the first invalid character. The default mode would skip it and return
        // altered bytes.
        auto decoded = QByteArray::fromBase64Encoding(body.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return malformed(tag);
        QByteArray data = *decoded;
        if (data.isNull()) data = QByteArray("");  // empty, but not "no object"
        return QVariant(data);
    }
    if (tag == QLatin1String("array")) {
        if (!body.isArray()) return malformed(tag);
        QVariantList list;
        for (const QJsonValue& item : body.toArray()) {
            list.append(decode(item, state, depth + 1));
            // Ends the loop at the first structural failure. Items that were merely reported, such
            // as a refused record, stay in the list as invalid variants or NaN, so later items
            // keep their index.
            if (!state->ok) return QVariant();
        }
        return list;
    }
    if (tag == QLatin1String("dict")) {
        if (!body.isObject()) return malformed(tag);
        QVariantMap map;
        const QJsonObject dict = body.toObject();
        for (auto it = dict.constBegin(); it != dict.constEnd(); ++it) {
            map.insert(it.key(), decode(it.value(), state, depth + 1));
            // As for arrays, a structural failure in one value voids the whole dictionary.
            if (!state->ok) return QVariant();
        }
        return map;
    }
    if (tag == QLatin1String("point") || tag == QLatin1String("[3d]")) {
        const int count = tag == QLatin1String("point") ? 2 : 3;
        // The count must match exactly: two texts for "point", three for "[3d]".
        if (!body.isArray() || body.toArray().size() != count) return malformed(tag);
        double v[3] = {0, 0, 0};
        // Set by any of the coordinates and reported once for the point; the coordinates within
        // range keep their values.
        bool beyond = false;
        for (int i = 0; i < count; ++i) {
            auto c = parseNumberText<double>(body.toArray().at(i), beyond);
            if (!c) return malformed(tag);
            v[i] = *c;
        }
        const QVariant point = count == 2 ? QVariant::fromValue(Point2D(v[0], v[1])) : QVariant::fromValue(Point3D(v[0], v[1], v[2]));
        if (!beyond) return point;
        state->report(QStringLiteral("a coordinate of the %1 lies beyond the range of a double").arg(count == 2 ? "2D point" : "3D point"));
        return point;
    }
    // A tag this code does not know fails the read, so its value cannot pass for an absent one.
    return malformed(QStringLiteral("unknown tag \"%1\"").arg(tag));
}

// ---- registry and helpers ------------------------------------------------------------------

void registerRecordClass(const QString& className, std::function<RecordPtr()> factory) {
    (void)metaTypesRegistered;
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().factories.insert(className, std::move(factory));
}

bool isRecordClassRegistered(const QString& className) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    return registry().factories.contains(className);
}

// Passing `error` moves the reporting to the caller and silences the state's own log lines;
// without it, failures are logged. The string is empty after a success.
QJsonValue archiveValue(const QVariant& value, QString* error) {
    auto state = KeyedArchiveAccess::newArchiverState();
    state->logs = error == nullptr;
    QJsonValue json = KeyedArchiveAccess::encode(value, state, 0);
    if (KeyedArchiveAccess::failed(state, error)) return QJsonValue::Null;
    return json;
}

// No record's reader is active at the start, so a top-level record that refuses itself fails the
// read here.
QVariant valueFromArchive(const QJsonValue& json, QString* error) {
    auto state = KeyedArchiveAccess::newUnarchiverState();
    state->logs = error == nullptr;
    QVariant value = KeyedArchiveAccess::decode(json, state, 0);
    if (KeyedArchiveAccess::failed(state, error)) return QVariant();
    return value;
}

// A deep copy by encoding and decoding: it holds what the record's encode() writes, and the
// record's class and those of its nested records must be registered. Null on any failure.
RecordPtr copyRecord(const ArchivableRecord& record) {
    auto encodeState = KeyedArchiveAccess::newArchiverState();
    const QJsonValue json = KeyedArchiveAccess::encodeRecord(record, encodeState, 0);
    // This state still has its logging on, so the reason is already in the log.
    if (KeyedArchiveAccess::failed(encodeState, nullptr)) return nullptr;
    QString error;
    // Passing &error silences the decoder, and the message below logs the failure together with
    // the class name.
    const QVariant copy = valueFromArchive(json, &error);
    if (!error.isEmpty()) {
        logError(QStringLiteral("Keyed archive: cannot copy a %1 record: %2").arg(record.archiveClassName(), error));
        return nullptr;
    }
    return copy.value<RecordPtr>();
}

// ---- KeyedArchiver -------------------------------------------------------------------------

KeyedArchiver::KeyedArchiver() : state_(KeyedArchiveAccess::newArchiverState()) {}
// For nested records: joins the state of the run at the given depth.
KeyedArchiver::KeyedArchiver(std::shared_ptr<State> state, int depth) : state_(std::move(state)), depth_(depth) {}
KeyedArchiver::~KeyedArchiver() = default;

// The typed writers wrap their value in a QVariant whose type selects the tag, then share
// encodeObject. Writing a key again replaces its earlier value.
void KeyedArchiver::encodeBool(bool value, const QString& key) { encodeObject(QVariant(value), key); }
void KeyedArchiver::encodeInt32(qint32 value, const QString& key) { encodeObject(QVariant(int(value)), key); }
// The cast picks QVariant's LongLong type, and with it the int64 tag, whatever type qint64 is on
// the platform.
void KeyedArchiver::encodeInt64(qint64 value, const QString& key) { encodeObject(QVariant(qlonglong(value)), key); }
void KeyedArchiver::encodeFloat(float value, const QString& key) { encodeObject(QVariant(value), key); }
void KeyedArchiver::encodeDouble(double value, const QString& key) { encodeObject(QVariant(value), key); }
void KeyedArchiver::encodeString(const QString& value, const QString& key) { encodeObject(QVariant(value), key); }
void KeyedArchiver::encodeData(const QByteArray& value, const QString& key) { encodeObject(QVariant(value), key); }
void KeyedArchiver::encodePoint2D(const Point2D& value, const QString& key) { encodeObject(QVariant::fromValue(value), key); }
void KeyedArchiver::encodePoint3D(const Point3D& value, const QString& key) { encodeObject(QVariant::fromValue(value), key); }

// A null record still stores its key, with null as the value, so containsValueForKey answers true
// for it.
void KeyedArchiver::encodeRecord(const ArchivableRecord* record, const QString& key) {
    fields_.insert(key, record ? KeyedArchiveAccess::encodeRecord(*record, state_, depth_)
                               : QJsonValue(QJsonValue::Null));
}

void KeyedArchiver::encodeObject(const QVariant& value, const QString& key) {
    fields_.insert(key, KeyedArchiveAccess::encode(value, state_, depth_));
}

// Reflects the whole run, nested records included, and stays false after the first failure.
bool KeyedArchiver::ok() const { return state_->ok; }
QString KeyedArchiver::errorString() const { return state_->error; }

// Does not look at ok(): after a failure the output holds nulls in place of the failed values.
// archivedData and writeToFile test ok() before they call this.
QByteArray KeyedArchiver::encodedData() const {
    const QJsonObject document{{QStringLiteral("archive"), kArchiveName},
                               {QStringLiteral("version"), kArchiveVersion},
                               {QStringLiteral("top"), fields_}};
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

bool KeyedArchiver::writeToFile(const QString& path, QString* error) const {
    auto failWith = [&](const QString& message) {
        logError(QStringLiteral("Keyed archive: cannot write %1: %2").arg(path, message));
        if (error) *error = message;
        return false;
    };
    // An incomplete archive is refused before anything is written, so an existing file at the path
    // is left alone.
    if (!state_->ok) return failWith(QStringLiteral("the archive is incomplete (%1)").arg(state_->error));
    QString why;
    if (!writeFileAtomically(path, encodedData(), &why)) return failWith(why);
    if (error) error->clear();
    return true;
}

// Stores the object under "root", where unarchiveObject looks for it. The result is empty on
// failure, with the reason in the log.
QByteArray KeyedArchiver::archivedData(const QVariant& rootObject) {
    KeyedArchiver archiver;
    archiver.encodeObject(rootObject, QStringLiteral("root"));
    return archiver.ok() ? archiver.encodedData() : QByteArray();
}

// Keeps the entries' order in the bytes, for readers that care about it. unarchiveObject accepts
// the result too, but gives a QVariantMap sorted by key.
QByteArray KeyedArchiver::archivedDataWithOrderedDictionary(const std::vector<std::pair<QString, QVariant>>& entries,
                                                            QString* error) {
    // The document is assembled as text: JSON objects of Qt keep their keys sorted.
    auto text = [](const QJsonValue& value) {
        // QJsonDocument takes only an array or an object at the top, so the value is wrapped in a
        // one-item array and the brackets are cut off: ["a"] becomes "a", with quotes and escapes
        // done by Qt.
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return wrapped.mid(1, wrapped.size() - 2);
    };
    QByteArray body;
    for (const auto& [key, value] : entries) {
        QString valueError;
        // Each value has a state of its own, so the message can name the entry that failed.
        const QJsonValue json = archiveValue(value, &valueError);
        if (!valueError.isEmpty()) {
            if (error) *error = QStringLiteral("%1: %2").arg(key, valueError);
            return QByteArray();
        }
        if (!body.isEmpty()) body += ',';
        body += text(QJsonValue(key)) + ':' + text(json);
    }
    // The text appended below opens three objects after "top", and the header's own brace is still
    // open, which makes the four closing braces at the end. Without entries the dictionary is
    // simply {}.
    const QByteArray header = text(QJsonObject{{QStringLiteral("archive"), kArchiveName}, {QStringLiteral("version"), kArchiveVersion}});
    // header is {"archive":...,"version":...}: the top-level object continues after its last field.
    return header.left(header.size() - 1) + QByteArrayLiteral(",\"top\":{\"root\":{\"dict\":{") + body + QByteArrayLiteral("}}}}");
}

bool KeyedArchiver::archiveRootObjectToFile(const QVariant& rootObject, const QString& path, QString* error) {
    KeyedArchiver archiver;
    archiver.encodeObject(rootObject, QStringLiteral("root"));
    return archiver.writeToFile(path, error);
}

// ---- KeyedUnarchiver -----------------------------------------------------------------------

KeyedUnarchiver::KeyedUnarchiver(std::shared_ptr<State> state, QJsonObject fields, int depth)
    : state_(std::move(state)), report_(std::make_shared<Report>()), fields_(std::move(fields)), depth_(depth) {}
// Copies share state and Report, so a failure met through one copy shows in the others.
KeyedUnarchiver::KeyedUnarchiver(const KeyedUnarchiver&) = default;
KeyedUnarchiver& KeyedUnarchiver::operator=(const KeyedUnarchiver&) = default;
KeyedUnarchiver::~KeyedUnarchiver() = default;

// Checks the envelope alone; the values are decoded when they are asked for, so an archive that
// opens can still fail later. A refusal is logged even when `error` is given.
std::optional<KeyedUnarchiver> KeyedUnarchiver::open(const QByteArray& data, QString* error) {
    auto reject = [&](const QString& message) -> std::optional<KeyedUnarchiver> {
        logError(QStringLiteral("Keyed archive: %1").arg(message));
        if (error) *error = message;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return reject(QStringLiteral("not a keyed archive (%1 at offset %2)")
                          .arg(parseError.errorString())
                          .arg(parseError.offset));
    const QJsonObject root = document.object();
    if (!document.isObject() || root.value(QLatin1String("archive")).toString() != kArchiveName ||
        !root.value(QLatin1String("top")).isObject())
        return reject(QStringLiteral("not a keyed archive"));
    // A version that is missing or not a number reads as 0 and is refused.
    const int version = root.value(QLatin1String("version")).toInt(0);
    if (version < 1 || version > kArchiveVersion)
        return reject(QStringLiteral("keyed archive version %1 is not supported").arg(version));
    if (error) error->clear();
    return KeyedUnarchiver(KeyedArchiveAccess::newUnarchiverState(), root.value(QLatin1String("top")).toObject(), 0);
}

std::optional<KeyedUnarchiver> KeyedUnarchiver::openFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing file is an ordinary case (nothing stored yet): no log line.
        if (error) *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return open(file.readAll(), error);
}

namespace {

// The object under "root" of an opened archive, or a null object (with the reason in *error) when
// the archive could not be opened, failed to decode, or its root record failed.
QVariant rootObject(const std::optional<KeyedUnarchiver>& unarchiver, QString* error) {
    // open or openFile has already set *error.
    if (!unarchiver) return QVariant();
    const QString key = QStringLiteral("root");
    // Read through an unarchiver, a root record that refuses itself lands in this Report and
    // leaves ok() true, hence the separate test further down. A missing or null root gives an
    // invalid variant without an error.
    QVariant root = unarchiver->decodeObjectForKey(key);
    if (!unarchiver->ok()) {
        if (error) *error = unarchiver->errorString();
        return QVariant();
    }
    // A root record that failed is the whole read.
    if (!root.isValid() && !unarchiver->failures(key).isEmpty() && error) *error = unarchiver->failures(key).join(QStringLiteral("; "));
    return root;
}

}  // namespace

QVariant KeyedUnarchiver::unarchiveObject(const QByteArray& data, QString* error) {
    return rootObject(open(data, error), error);
}

QVariant KeyedUnarchiver::unarchiveObjectFromFile(const QString& path, QString* error) {
    return rootObject(openFile(path, error), error);
}

// Also true for a key stored with null, which decodeObjectForKey cannot tell from an absent one.
bool KeyedUnarchiver::containsValueForKey(const QString& key) const { return fields_.contains(key); }
QStringList KeyedUnarchiver::allKeys() const { return fields_.keys(); }

// Called by a record from its decode() to refuse itself. It does not interrupt the read: the
// refusal takes effect when decode() returns and the record is left out. The first message is
// kept.
void KeyedUnarchiver::fail(const QString& message) const {
    if (!report_->refused) report_->refused = message;
}
bool KeyedUnarchiver::ok() const { return state_->ok && !report_->refused; }
// A failure of the whole read takes precedence over this record's own refusal.
QString KeyedUnarchiver::errorString() const { return state_->ok && report_->refused ? *report_->refused : state_->error; }

// Filters out keys whose failures were cleared by a later read, since `keys` still lists them.
QStringList KeyedUnarchiver::failedKeys() const {
    QStringList keys;
    for (const QString& key : std::as_const(report_->keys))
        if (!report_->failures.value(key).isEmpty()) keys.append(key);
    return keys;
}

QStringList KeyedUnarchiver::failures(const QString& key) const { return report_->failures.value(key); }

// Tells this record alone; the shared state stays ok, so the rest of the archive can still be
// read.
void KeyedUnarchiver::reportFailure(const QString& key, const QString& why) const {
    logError(QStringLiteral("Keyed archive: the value for key \"%1\" %2").arg(key, why));
    report_->add(key, why);
}

// For a record that reads a value with decodeObjectForKey and finds a kind it cannot use.
void KeyedUnarchiver::wrongType(const QString& key, const char* expected) const {
    reportFailure(key, QStringLiteral("is not a %1").arg(QString::fromLatin1(expected)));
}

// All typed reads pass through here. An absent key and a stored null both give an invalid variant
// and no failure; ok() tells whether the archive itself broke during the read.
QVariant KeyedUnarchiver::decodeObjectForKey(const QString& key) const {
    auto it = fields_.constFind(key);
    if (it == fields_.constEnd()) return QVariant();
    // Each read of a key starts afresh; what it meets is told to this record, under the key.
    report_->failures.remove(key);
    // Reads nest: while this record reads "items", a record inside reads its own "name" and
    // becomes the reader. Restoring the outer pair afterwards sends later trouble in "items" back
    // to this record.
    Report* const outer = state_->reader;
    const QString outerKey = state_->readerKey;
    state_->reader = report_.get();
    state_->readerKey = key;
    QVariant value = KeyedArchiveAccess::decode(it.value(), state_, depth_);
    state_->reader = outer;
    state_->readerKey = outerKey;
    return value;
}

namespace {

// Tells the kind mismatch in the same words for every typed read.
void reportKindMismatch(const KeyedUnarchiver& archive, const QString& key, const QVariant& value, const char* expected) {
    KeyedArchiveAccess::readFailed(archive, key, QStringLiteral("is a %1, not a %2").arg(kindName(value), QString::fromLatin1(expected)));
}

// The number under `key`; nothing when the key is absent or (logged) holds another kind of value.
std::optional<QVariant> numberForKey(const KeyedUnarchiver& archive, const QString& key, const char* kind) {
    // Clears the key's earlier failures as well, so a kind mismatch is added after the read, not
    // before it.
    QVariant value = archive.decodeObjectForKey(key);
    if (!value.isValid()) return std::nullopt;
    if (!isNumber(value)) {
        reportKindMismatch(archive, key, value, kind);
        return std::nullopt;
    }
    return value;
}

// The value of type T (meta type `type`) under `key`; T() when the key is absent or (logged) holds
// another kind of value.
template <class T>
T valueForKey(const KeyedUnarchiver& archive, const QString& key, int type, const char* kind) {
    const QVariant value = archive.decodeObjectForKey(key);
    if (!value.isValid()) return T();
    // The type must match exactly; unlike the number reads, nothing is converted.
    if (value.userType() != type) {
        reportKindMismatch(archive, key, value, kind);
        return T();
    }
    return value.value<T>();
}

}  // namespace

bool KeyedUnarchiver::decodeBoolForKey(const QString& key) const {
    const std::optional<QVariant> value = numberForKey(*this, key, "bool");
    if (!value) return false;
    // Any number other than 0 counts as true, and so does NaN, which compares unequal to 0.
    return value->userType() == QMetaType::Bool ? value->toBool() : value->toDouble() != 0.0;
}

template <class Int>
Int KeyedUnarchiver::decodeIntegerForKey(const QString& key, const char* kind, int bits) const {
    const std::optional<QVariant> value = numberForKey(*this, key, kind);
    if (!value) return 0;
    // Reals are cut toward zero, 3.9 to 3 and -3.9 to -3, without a report; true gives 1.
    auto v = integerFrom<Int>(*value);
    if (!v) reportFailure(key, QStringLiteral("does not fit a %1-bit integer").arg(bits));
    // 0 stands for absent, wrong kind and out of range alike; failures(key) tells the last two
    // from a stored 0.
    return v.value_or(0);
}

qint32 KeyedUnarchiver::decodeInt32ForKey(const QString& key) const {
    return decodeIntegerForKey<qint32>(key, "int32", 32);
}

qint64 KeyedUnarchiver::decodeInt64ForKey(const QString& key) const {
    return decodeIntegerForKey<qint64>(key, "int64", 64);
}

double KeyedUnarchiver::decodeDoubleForKey(const QString& key) const {
    const std::optional<QVariant> value = numberForKey(*this, key, "double");
    if (!value) return 0.0;
    switch (value->userType()) {
    case QMetaType::Float: return double(value->toFloat());  // the float widened, not re-rounded
    // Beyond 2^53 the result is the nearest double, without a report.
    case QMetaType::LongLong: return double(value->toLongLong());
    default: return value->toDouble();
    }
}

float KeyedUnarchiver::decodeFloatForKey(const QString& key) const {
    const std::optional<QVariant> value = numberForKey(*this, key, "float");
    if (!value) return 0.0f;
    switch (value->userType()) {
    case QMetaType::Float: return value->toFloat();
    // Converted straight to float, so it is rounded once; going through double could round it
    // twice.
    case QMetaType::LongLong: return float(value->toLongLong());
    default: return float(value->toDouble());
    }
}

// Gives a null string for an absent key, a stored null or another kind of value; a stored empty
// string comes back empty but not null.
QString KeyedUnarchiver::decodeStringForKey(const QString& key) const {
    return valueForKey<QString>(*this, key, QMetaType::QString, "string");
}

// As with strings, isNull() on the result separates absent data from stored empty data.
QByteArray KeyedUnarchiver::decodeDataForKey(const QString& key) const {
    return valueForKey<QByteArray>(*this, key, QMetaType::QByteArray, "data");
}

Point2D KeyedUnarchiver::decodePoint2DForKey(const QString& key) const {
    return valueForKey<Point2D>(*this, key, qMetaTypeId<Point2D>(), "2D point");
}

Point3D KeyedUnarchiver::decodePoint3DForKey(const QString& key) const {
    return valueForKey<Point3D>(*this, key, qMetaTypeId<Point3D>(), "3D point");
}

// Items keep the types of their tags and can be invalid variants, for stored nulls and for records
// left out.
QVariantList KeyedUnarchiver::decodeArrayForKey(const QString& key) const {
    return valueForKey<QVariantList>(*this, key, QMetaType::QVariantList, "array");
}

QVariantMap KeyedUnarchiver::decodeDictionaryForKey(const QString& key) const {
    return valueForKey<QVariantMap>(*this, key, QMetaType::QVariantMap, "dictionary");
}

}  // namespace platform
