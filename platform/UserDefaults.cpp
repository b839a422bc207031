#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/Alerts.h"
#include "platform/AtomicFile.h"
#include "platform/BoxedValues.h"
#include "platform/Dispatch.h"
#include "platform/FolderFiles.h"
#include "platform/KeyedArchive.h"
#include "platform/QtLog.h"

#include <set>

namespace platform {

namespace {

const QString kLanguagesKey = QStringLiteral("AppleLanguages");

// True for the kinds a preference may hold (recursively for arrays and dictionaries).
bool isPreferenceValue(const QVariant& value) {
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray: return true;
    case QMetaType::QVariantList:
        for (const QVariant& item : value.toList())
            if (!isPreferenceValue(item)) return false;
        return true;
    case QMetaType::QVariantMap:
        for (const QVariant& item : value.toMap())
            if (!isPreferenceValue(item)) return false;
        return true;
    default: return false;
    }
}

// The value in the form it has after a write and a read (QStringList -> list of strings, unsigned
// -> int64, ...). An invalid QVariant with `error` empty for "no value" (an invalid QVariant, a null
// string or data), with `error` set when the value cannot be a preference.
QVariant canonicalValue(const QVariant& value, QString* error) {
    error->clear();
    const QJsonValue json = archiveValue(value, error);
    if (!error->isEmpty() || json.isNull()) return QVariant();
    const QVariant canonical = valueFromArchive(json, error);
    if (error->isEmpty() && !isPreferenceValue(canonical))
        *error = QStringLiteral("values of type %1 cannot be stored")
                     .arg(QString::fromLatin1(value.typeName() ? value.typeName() : "none"));
    return error->isEmpty() ? canonical : QVariant();
}

// The number at the start of a text, as the platform's string-to-number reads do: leading blanks,
// an optional sign, then as much of a decimal number as is there; 0 without one.
double leadingDouble(const QString& text) {
    const QByteArray bytes = text.trimmed().toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-')) negative = *begin++ == '-';
    if (begin == end || !(std::isdigit(static_cast<unsigned char>(*begin)) || *begin == '.')) return 0.0;
    double value = 0.0;
    auto result = std::from_chars(begin, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) value = std::numeric_limits<double>::infinity();
    else if (result.ec != std::errc()) return 0.0;
    return negative ? -value : value;
}

qint64 leadingInteger(const QString& text) {
    const QByteArray bytes = text.trimmed().toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-')) negative = *begin++ == '-';
    quint64 magnitude = 0;
    auto result = std::from_chars(begin, end, magnitude);
    if (result.ec == std::errc::result_out_of_range || magnitude > quint64(std::numeric_limits<qint64>::max()))
        return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    if (result.ec != std::errc()) return 0;
    return negative ? -qint64(magnitude) : qint64(magnitude);
}

double numberOf(const QVariant& value) {
    switch (value.userType()) {
    case QMetaType::Bool: return value.toBool() ? 1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::LongLong: return double(value.toLongLong());
    case QMetaType::Float: return double(value.toFloat());
    case QMetaType::Double: return value.toDouble();
    case QMetaType::QString: return leadingDouble(value.toString());
    default: return 0.0;
    }
}

qint64 integerOf(const QVariant& value) {
    switch (value.userType()) {
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::LongLong: return value.toLongLong();
    case QMetaType::Float:
    case QMetaType::Double: {
        const double v = std::trunc(numberOf(value));
        if (std::isnan(v)) return 0;
        if (v <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
        if (v >= 9223372036854775808.0) return std::numeric_limits<qint64>::max();
        return qint64(v);
    }
    case QMetaType::QString: return leadingInteger(value.toString());
    default: return 0;
    }
}

QString shortestText(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

QString shortestText(float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// What can be read of a cut or garbled defaults file: the complete entries of its "values" object
// that come before the damage, in their order.
class EntryScanner {
public:
    explicit EntryScanner(const QByteArray& text) : text_(text) {}

    QJsonObject values() {
        QJsonObject found;
        skipBlanks();
        if (!take('{')) return found;
        for (;;) {
            QString key;
            skipBlanks();
            if (!readKey(&key)) return found;
            if (key == QLatin1String("values") && peek() == '{') {
                ++pos_;
                readEntries(found);
                return found;
            }
            const int end = valueEnd(pos_);
            if (end < 0) return found;
            pos_ = end;
            skipBlanks();
            if (!take(',')) return found;
        }
    }

private:
    char peek() const { return pos_ < text_.size() ? text_.at(pos_) : '\0'; }
    bool take(char c) {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    void skipBlanks() {
        while (pos_ < text_.size() && std::strchr(" \t\r\n", text_.at(pos_)) && text_.at(pos_) != '\0') ++pos_;
    }

    // The JSON value of the text from `start` to `end`; undefined when it is not one.
    QJsonValue parse(int start, int end) const {
        QJsonParseError error;
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray("[") + text_.mid(start, end - start) + QByteArray("]"), &error);
        if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
            return QJsonValue(QJsonValue::Undefined);
        return document.array().at(0);
    }

    // A key and its colon; the position is then at the value.
    bool readKey(QString* key) {
        if (peek() != '"') return false;
        const int end = valueEnd(pos_);
        if (end < 0) return false;
        const QJsonValue value = parse(pos_, end);
        if (!value.isString()) return false;
        *key = value.toString();
        pos_ = end;
        skipBlanks();
        if (!take(':')) return false;
        skipBlanks();
        return true;
    }

    void readEntries(QJsonObject& found) {
        for (;;) {
            QString key;
            skipBlanks();
            if (!readKey(&key)) return;
            const int end = valueEnd(pos_);
            if (end < 0) return;
            const QJsonValue value = parse(pos_, end);
            if (value.isUndefined()) return;
            found.insert(key, value);
            pos_ = end;
            skipBlanks();
            if (!take(',')) return;
        }
    }

    // Just past the end of the string that starts at `at`; -1 when it is cut.
    int stringEnd(int at) const {
        for (int i = at + 1; i < text_.size(); ++i) {
            if (text_.at(i) == '\\') ++i;
            else if (text_.at(i) == '"') return i + 1;
        }
        return -1;
    }

    // Just past the end of the value that starts at `at`; -1 when it is cut or its brackets do not
    // match. A number or word running to the end of the text counts as cut.
    int valueEnd(int at) const {
        if (at >= text_.size()) return -1;
        const char first = text_.at(at);
        if (first == '"') return stringEnd(at);
        if (first == '{' || first == '[') {
            std::vector<char> closers;
            for (int i = at; i < text_.size(); ++i) {
                const char c = text_.at(i);
                if (c == '"') {
                    i = stringEnd(i);
                    if (i < 0) return -1;
                    --i;
                } else if (c == '{' || c == '[') {
                    closers.push_back(c == '{' ? '}' : ']');
                } else if (c == '}' || c == ']') {
                    if (closers.empty() || closers.back() != c) return -1;
                    closers.pop_back();
                    if (closers.empty()) return i + 1;
                }
            }
            return -1;
        }
        int i = at;
        while (i < text_.size() && !std::strchr(",}] \t\r\n", text_.at(i))) ++i;
        return i == at || i >= text_.size() ? -1 : i;
    }

    const QByteArray text_;
    int pos_ = 0;
};

QVariant systemLanguages() {
    QVariantList languages;
    for (const QString& tag : QLocale::system().uiLanguages()) languages << QString(tag).replace('_', '-');
    return languages;
}

// Whether `data` is a preferences file: a JSON object {"defaults": 1, "values": {...}}, however many
// of its values cannot be read.
bool isDefaultsFile(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
    const QJsonObject root = document.object();
    return root.value(QLatin1String("defaults")).toInt() == 1 && root.value(QLatin1String("values")).isObject();
}

// Why a preferences path that is a symbolic link is neither read nor written through: its target is
// missing, is no regular file, cannot be read or is not a preferences file (the user's notes, say);
// empty for a link to a preferences file, and for a path that is no link.
QString linkRefusal(const QString& path) {
    if (!isSymbolicLink(path)) return QString();
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty()) return QStringLiteral("its target %1 does not exist").arg(QFileInfo(path).symLinkTarget());
    const QString kind = notRegularKind(target);
    if (!kind.isEmpty()) return QStringLiteral("its target %1 is %2").arg(target, kind);
    QFile file(target);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("its target %1 cannot be read (%2)").arg(target, file.errorString());
    if (!isDefaultsFile(file.readAll())) return QStringLiteral("its target %1 is not a preferences file").arg(target);
    return QString();
}

// Tells the user, once for each path in the process and from the main queue (the store is locked
// here), that the preferences file is set aside.
void tellLinkRefused(const QString& path, const QString& why) {
    static std::mutex mutex;
    static std::set<QString> told;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!told.insert(path).second) return;
    }
    AlertSpec spec;
    spec.messageText = QStringLiteral("Preferences Not Used");
    spec.informativeText = QStringLiteral("The preferences file %1 is a symbolic link, and %2: it is neither read nor written "
                                          "through. The preferences take their defaults, and changes made now are not kept.")
                               .arg(path, why);
    Dispatch::mainAsync([spec] { Alert::runModal(spec); });
}

}  // namespace

UserDefaults& UserDefaults::standard() {
    static UserDefaults instance(standardFilePath(), true);
    return instance;
}

UserDefaults::UserDefaults(const QString& filePath) : UserDefaults(filePath, false) {}

UserDefaults::UserDefaults(const QString& filePath, bool followsEnvironment)
    : filePath_(filePath), followsEnvironment_(followsEnvironment) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
}

QString UserDefaults::standardFilePath() {
    const QString overridden = qEnvironmentVariable("MX_DEFAULTS_FILE");
    if (!overridden.isEmpty()) return overridden;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Maxillon/defaults.json");
}

QString UserDefaults::filePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    reloadIfMovedLocked();
    return filePath_;
}

void UserDefaults::reloadIfMovedLocked() const {
    if (!followsEnvironment_) return;
    const QString path = standardFilePath();
    if (path == filePath_) return;
    filePath_ = path;
    loadLocked();
}

void UserDefaults::loadLocked() const {
    persistent_.clear();
    unreadable_ = QJsonObject();
    damaged_ = lost_ = false;
    dirty_ = false;
    // A link to anything but a preferences file is not the user's preferences: neither read nor
    // written through (a dangling one is not made), and the user is told once.
    refusal_ = linkRefusal(filePath_);
    if (!refusal_.isEmpty()) {
        logError(QStringLiteral("User defaults: %1 is a symbolic link, and %2: it is neither read nor written through").arg(filePath_, refusal_));
        tellLinkRefused(filePath_, refusal_);
        return;
    }
    QFile file(filePath_);
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        // Nothing of it is known: it must not be replaced (keeping it aside fails the same way).
        logError(QStringLiteral("User defaults: cannot read %1: %2").arg(filePath_, file.errorString()));
        damaged_ = lost_ = true;
        return;
    }
    const QByteArray data = file.readAll();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    QStringList problems;
    QJsonObject values;
    if (parseError.error != QJsonParseError::NoError) {
        problems << QStringLiteral("%1 at byte %2").arg(parseError.errorString()).arg(parseError.offset);
        values = EntryScanner(data).values();
        lost_ = true;
    } else {
        const QJsonObject root = document.object();
        if (!document.isObject() || root.value(QLatin1String("defaults")).toInt() != 1 ||
            !root.value(QLatin1String("values")).isObject()) {
            problems << QStringLiteral("not a defaults file");
            lost_ = true;
        } else {
            values = root.value(QLatin1String("values")).toObject();
        }
    }
    QStringList badKeys;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        QString error;
        const QVariant value = valueFromArchive(it.value(), &error);
        if (!error.isEmpty() || !isPreferenceValue(value)) {
            unreadable_.insert(it.key(), it.value());
            badKeys << QStringLiteral("\"%1\"").arg(it.key());
            continue;
        }
        persistent_.insert(it.key(), value);
    }
    if (!badKeys.isEmpty()) problems << QStringLiteral("bad value for key %1").arg(badKeys.join(QStringLiteral(", ")));
    if (problems.isEmpty()) return;
    damaged_ = true;
    logError(QStringLiteral("User defaults: %1 is damaged (%2); %3 preferences could be read, and the file is kept "
                            "aside before it is written again")
                 .arg(filePath_, problems.join(QStringLiteral("; ")))
                 .arg(persistent_.size()));
}

bool UserDefaults::keepDamagedFileLocked() const {
    if (!damaged_) return true;
    const QFileInfo info(filePath_);
    if (!info.exists()) {
        damaged_ = lost_ = false;
        return true;
    }
    const QDir dir = info.absoluteDir();
    const QString prefix = info.fileName() + QStringLiteral(".damaged-");
    if (!lost_) {
        // Every entry is written back, the unreadable ones as they were: a copy is only needed when
        // no earlier one holds those entries already.
        for (const QString& name : dir.entryList({prefix + QLatin1Char('*')}, QDir::Files)) {
            QFile earlier(dir.filePath(name));
            if (!earlier.open(QIODevice::ReadOnly)) continue;
            const QJsonObject kept =
                QJsonDocument::fromJson(earlier.readAll()).object().value(QLatin1String("values")).toObject();
            bool holdsAll = true;
            for (auto it = unreadable_.constBegin(); it != unreadable_.constEnd() && holdsAll; ++it)
                holdsAll = kept.value(it.key()) == it.value();
            if (holdsAll) {
                damaged_ = false;
                return true;
            }
        }
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString copy = dir.filePath(prefix + stamp);
    for (int n = 2; QFileInfo::exists(copy); ++n) copy = dir.filePath(prefix + stamp + QStringLiteral("-%1").arg(n));
    if (!QFile::copy(filePath_, copy)) {
        logError(QStringLiteral("User defaults: cannot keep the damaged file %1 as %2; it is not replaced").arg(filePath_, copy));
        return false;
    }
    log(QStringLiteral("User defaults: the damaged file %1 is kept as %2").arg(filePath_, QFileInfo(copy).fileName()));
    damaged_ = lost_ = false;
    return true;
}

bool UserDefaults::writeLocked() const {
    QJsonObject values = unreadable_;  // written back as they were
    for (auto it = persistent_.constBegin(); it != persistent_.constEnd(); ++it)
        values.insert(it.key(), archiveValue(it.value()));
    const QJsonObject root{{QStringLiteral("defaults"), 1}, {QStringLiteral("values"), values}};
    const QByteArray data = QJsonDocument(root).toJson(QJsonDocument::Indented);

    auto fail = [&](const QString& why) {
        logError(QStringLiteral("User defaults: cannot write %1: %2").arg(filePath_, why));
        dirty_ = true;
        return false;
    };
    // A link refused at the load stays unwritten (its refusal is logged and told there); one that
    // stopped pointing to a preferences file since is refused now.
    if (!refusal_.isEmpty()) {
        dirty_ = true;
        return false;
    }
    if (const QString why = linkRefusal(filePath_); !why.isEmpty()) return fail(why);
    if (!QDir().mkpath(QFileInfo(filePath_).absolutePath())) return fail(QStringLiteral("cannot create the folder"));
    if (!keepDamagedFileLocked()) return fail(QStringLiteral("the damaged file could not be kept aside"));
    // A preferences file kept as a link to a preferences file (a configuration the user keeps
    // elsewhere) is written where the link points; the plan and model files refuse links
    // (writeFileAtomically).
    QString target = filePath_;
    for (int depth = 0; depth < 40 && isSymbolicLink(target); ++depth) target = QFileInfo(target).symLinkTarget();
    QString why;
    if (!writeFileAtomically(target, data, &why)) return fail(why);
    dirty_ = false;
    return true;
}

void UserDefaults::registerDefaults(const QVariantMap& defaults) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        QString error;
        const QVariant value = canonicalValue(it.value(), &error);
        if (!error.isEmpty()) {
            logError(QStringLiteral("User defaults: cannot register \"%1\": %2").arg(it.key(), error));
            continue;
        }
        if (value.isValid()) registered_.insert(it.key(), value);
        else registered_.remove(it.key());
    }
}

QVariant UserDefaults::lookupLocked(const QString& key) const {
    reloadIfMovedLocked();
    auto it = persistent_.constFind(key);
    if (it != persistent_.constEnd()) return it.value();
    it = registered_.constFind(key);
    if (it != registered_.constEnd()) return it.value();
    if (key == kLanguagesKey) return systemLanguages();
    return QVariant();
}

QVariant UserDefaults::objectForKey(const QString& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lookupLocked(key);
}

bool UserDefaults::boolForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    if (value.userType() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0 ||
            text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        return leadingInteger(text) != 0;
    }
    if (value.userType() == QMetaType::Float || value.userType() == QMetaType::Double) return numberOf(value) != 0.0;
    return integerOf(value) != 0;
}

qint64 UserDefaults::integerForKey(const QString& key) const { return integerOf(objectForKey(key)); }

float UserDefaults::floatForKey(const QString& key) const { return float(numberOf(objectForKey(key))); }

double UserDefaults::doubleForKey(const QString& key) const { return numberOf(objectForKey(key)); }

QString UserDefaults::stringForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    switch (value.userType()) {
    case QMetaType::QString: return value.toString();
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::LongLong: return QString::number(value.toLongLong());
    case QMetaType::Float: return shortestText(value.toFloat());
    case QMetaType::Double: return shortestText(value.toDouble());
    default: return QString();
    }
}

QByteArray UserDefaults::dataForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    return value.userType() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

QVariantList UserDefaults::arrayForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    return value.userType() == QMetaType::QVariantList ? value.toList() : QVariantList();
}

QVariantMap UserDefaults::dictionaryForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    return value.userType() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

bool UserDefaults::storeLocked(const QString& key, const QVariant& value) {
    reloadIfMovedLocked();
    QString error;
    const QVariant canonical = canonicalValue(value, &error);
    if (!error.isEmpty()) {
        logError(QStringLiteral("User defaults: cannot store \"%1\": %2").arg(key, error));
        return false;
    }
    if (!canonical.isValid()) {  // no value: remove the key
        if (!persistent_.contains(key) && !unreadable_.contains(key) && !dirty_) return true;
        persistent_.remove(key);
        unreadable_.remove(key);
        return writeLocked();
    }
    persistent_.insert(key, canonical);
    unreadable_.remove(key);
    return writeLocked();
}

bool UserDefaults::setObject(const QVariant& value, const QString& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    return storeLocked(key, value);
}

bool UserDefaults::setBool(bool value, const QString& key) { return setObject(QVariant(value), key); }
bool UserDefaults::setInteger(qint64 value, const QString& key) { return setObject(QVariant(qlonglong(value)), key); }
bool UserDefaults::setFloat(float value, const QString& key) { return setObject(QVariant(value), key); }
bool UserDefaults::setDouble(double value, const QString& key) { return setObject(QVariant(value), key); }
bool UserDefaults::setString(const QString& value, const QString& key) { return setObject(QVariant(value), key); }
bool UserDefaults::setData(const QByteArray& value, const QString& key) { return setObject(QVariant(value), key); }

bool UserDefaults::removeObjectForKey(const QString& key) { return setObject(QVariant(), key); }

bool UserDefaults::synchronize() {
    std::lock_guard<std::mutex> lock(mutex_);
    reloadIfMovedLocked();
    return dirty_ ? writeLocked() : true;
}

QVariantMap UserDefaults::persistentValues() const {
    std::lock_guard<std::mutex> lock(mutex_);
    reloadIfMovedLocked();
    return persistent_;
}

}  // namespace platform
