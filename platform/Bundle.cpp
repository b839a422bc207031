/*
 * Finds and reads resources below one folder: the Info.json dictionary, files by name, translated
 * strings and Qt layouts. Relative paths built from callers' names pass staysInside before the
 * disk is touched, and an empty path means not found. A string lookup runs from localizedString
 * through stringTable to tableAt, which on first use decodes the bytes and hands the text to
 * StringsParser. Each Bundle keeps its dictionary and tables under mutex_, failed reads included,
 * so later changes on disk are not seen. Widget classes must be registered before loadLayout meets
 * them in a layout.
 */
#include "platform/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextCodec>
#include <QThread>
#include <QUiLoader>
#include <map>
#include <memory>

#include "platform/QtLog.h"

namespace platform {

namespace {

// The map is built on first call, so registrations made during static initialisation find it
// ready. It has no lock: loadLayout reads it on the main thread, so registration belongs there
// too.
std::map<QString, Bundle::LayoutWidgetFactory>& layoutWidgetClasses() {
    static std::map<QString, Bundle::LayoutWidgetFactory> classes;
    return classes;
}

// Qt's loader, which also makes the program's registered widget classes.
class LayoutLoader : public QUiLoader {
public:
    // A registered name wins even over a class Qt can make itself. The factory is given only the
    // parent, so the object name is set here; without it findChild could not find the widget. A
    // null from the factory is passed on, with no second try by Qt.
    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
        const auto it = layoutWidgetClasses().find(className);
        if (it == layoutWidgetClasses().end()) return QUiLoader::createWidget(className, parent, name);
        QWidget* widget = it->second(parent);
        if (widget) widget->setObjectName(name);
        return widget;
    }
};

// Guards gPluginDir, which one thread may set while another is looking for the folder.
std::mutex gPluginMutex;
QString gPluginDir;

// ---------------------------------------------------------------------------------------------
// ".strings" parser

class StringsParser {
public:
    explicit StringsParser(const QString& text) : text_(text) {}

    // Reads entries of the form key = value; or key; up to the end of the text. The first error
    // ends the parse with nullopt, so no partial table gets out, while a text of blanks and
    // comments alone gives an empty table. For example, "a" = "b"; c; gives a->b and c->c.
    std::optional<QHash<QString, QString>> parse(QString* error) {
        QHash<QString, QString> table;
        if (!skipSpace()) return fail(error);
        bool braced = false;
        if (peek() == u'{') {  // the whole table may be written as one dictionary
            braced = true;
            ++pos_;
        }
        for (;;) {
            if (!skipSpace()) return fail(error);
            if (atEnd()) {
                if (braced) return fail(error, QStringLiteral("missing closing brace"));
                break;
            }
            if (braced && peek() == u'}') {
                ++pos_;
                if (!skipSpace()) return fail(error);
                // Only blanks and comments may follow the closing brace.
                if (!atEnd()) return fail(error, QStringLiteral("text after the closing brace"));
                break;
            }
            QString key;
            if (!readString(key)) return fail(error);
            if (!skipSpace()) return fail(error);
            QString value;
            if (peek() == u'=') {
                ++pos_;
                if (!skipSpace()) return fail(error);
                if (!readString(value)) return fail(error);
                if (!skipSpace()) return fail(error);
            } else {
                // An entry without '=' stands for itself: "OK"; maps OK to OK.
                value = key;
            }
            // The semicolon is required after the last entry too. At the end of the text peek()
            // gives 0, so a file cut off here is reported as well.
            if (peek() != u';') return fail(error, QStringLiteral("expected ';' after the entry \"%1\"").arg(key));
            ++pos_;
            // When a key occurs twice, the later entry replaces the earlier one.
            table.insert(key, value);
        }
        return table;
    }

private:
    bool atEnd() const { return pos_ >= text_.size(); }
    // Gives 0 past the end, so callers can look ahead without a bounds check. A NUL in the text
    // looks the same, which is why the loops ask atEnd() as well.
    char16_t peek(int ahead = 0) const {
        return pos_ + ahead < text_.size() ? text_.at(pos_ + ahead).unicode() : char16_t(0);
    }

    int lineAt(int pos) const {
        int line = 1;
        for (int i = 0; i < pos && i < text_.size(); ++i)
            if (text_.at(i) == QLatin1Char('\n')) ++line;
        return line;
    }

    // An empty message means the one left by setError. The position is that of setError when it
    // gave one, else where reading stopped.
    std::nullopt_t fail(QString* error, const QString& message = QString()) const {
        if (error) *error = QStringLiteral("line %1: %2").arg(lineAt(errorPos_ >= 0 ? errorPos_ : pos_)).arg(message.isEmpty() ? message_ : message);
        return std::nullopt;
    }

    // Returns false so that a reading method can record the error and give up in one statement.
    // Pass `at` when the cause lies before the current position, as with a quote that is never
    // closed.
    bool setError(const QString& message, int at = -1) {
        message_ = message;
        errorPos_ = at;
        return false;
    }

    // Skips blanks and comments; false on an unterminated comment.
    bool skipSpace() {
        while (!atEnd()) {
            const char16_t c = peek();
            // U+FEFF counts as a blank, so a byte order mark in the middle of the text does no
            // harm.
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v' || c == 0xFEFF) {
                ++pos_;
            } else if (c == u'/' && peek(1) == u'/') {
                while (!atEnd() && peek() != u'\n') ++pos_;
            } else if (c == u'/' && peek(1) == u'*') {
                const int start = pos_;
                pos_ += 2;
                while (!atEnd() && !(peek() == u'*' && peek(1) == u'/')) ++pos_;
                if (atEnd()) return setError(QStringLiteral("unterminated comment"), start);
                pos_ += 2;
            } else {
                break;
            }
        }
        return true;
    }

    // The characters allowed in an unquoted string, ASCII only; anything else needs quotes. The
    // slash is among them, so once a word has begun, "//" does not open a comment: a//b is one
    // word.
    static bool isWordChar(char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
               c == u'$' || c == u'+' || c == u'/' || c == u':' || c == u'.' || c == u'-';
    }

    // Gives -1 for anything that is not a hexadecimal digit, including the 0 from peek() at the
    // end, which stops the digit loop there.
    static int hexValue(char16_t c) {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    }

    // Reads a quoted string or a bare word and leaves pos_ just behind it. Blanks must be skipped
    // beforehand. On false, `out` may hold the part read so far.
    bool readString(QString& out) {
        out.clear();
        if (atEnd()) return setError(QStringLiteral("unexpected end of file"));
        if (peek() != u'"') {
            // This makes a bare word at least one character long; an empty string can only be
            // written as "".
            if (!isWordChar(peek()))
                return setError(QStringLiteral("unexpected character '%1'").arg(QChar(peek())));
            while (!atEnd() && isWordChar(peek())) out.append(QChar(text_.at(pos_++)));
            return true;
        }
        // A quoted string may run over several lines, so a missing quote is often noticed only at
        // the end of the file. The error names the line where the string opened.
        const int start = pos_;
        ++pos_;
        for (;;) {
            if (atEnd()) return setError(QStringLiteral("unterminated string"), start);
            const char16_t c = peek();
            ++pos_;
            if (c == u'"') return true;
            if (c != u'\\') {
                out.append(QChar(c));
                continue;
            }
            if (atEnd()) return setError(QStringLiteral("unterminated string"), start);
            const char16_t e = peek();
            ++pos_;
            switch (e) {
                case u'n': out.append(QLatin1Char('\n')); break;
                case u't': out.append(QLatin1Char('\t')); break;
                case u'r': out.append(QLatin1Char('\r')); break;
                case u'a': out.append(QChar(char16_t(0x07))); break;
                case u'b': out.append(QChar(char16_t(0x08))); break;
                case u'f': out.append(QChar(char16_t(0x0C))); break;
                case u'v': out.append(QChar(char16_t(0x0B))); break;
                case u'U':
                case u'u': {
                    int value = 0, digits = 0;
                    // Takes up to four digits and stops early at another character: \U00e9 is one
                    // letter, and \U41 before a blank is 4 * 16 + 1 = 65, "A". The value is one
                    // UTF-16 unit, so a character above U+FFFF takes two escapes, one per
                    // surrogate.
                    while (digits < 4 && hexValue(peek()) >= 0) {
                        value = value * 16 + hexValue(peek());
                        ++pos_;
                        ++digits;
                    }
                    // No digit was consumed, so pos_ - 2 is the backslash.
                    if (digits == 0) return setError(QStringLiteral("\\U without hexadecimal digits"), pos_ - 2);
                    out.append(QChar(char16_t(value)));
                    break;
                }
                default:
                    // One to three octal digits, the first already in `e`. For \101 the value goes
                    // 1, 8, 65, which is "A"; a fourth digit would be ordinary text.
                    if (e >= u'0' && e <= u'7') {
                        int value = e - u'0', digits = 1;
                        while (digits < 3 && peek() >= u'0' && peek() <= u'7') {
                            value = value * 8 + (peek() - u'0');
                            ++pos_;
                            ++digits;
                        }
                        out.append(QChar(char16_t(value)));
                    } else {
                        out.append(QChar(e));  // \" \' \\ and any other character stand for themselves
                    }
                    break;
            }
        }
    }

    // A reference, not a copy: the text must outlive the parser.
    const QString& text_;
    int pos_ = 0;
    QString message_;
    // -1 means that the error lies at pos_.
    int errorPos_ = -1;
};

// Decodes a ".strings" file: UTF-16 with a BOM, else UTF-8 (BOM optional).
std::optional<QString> decodeStrings(const QByteArray& data, QString* error) {
    // Plain char may be signed, and then a byte 0xFF would compare as -1 and the byte order marks
    // would not be recognised.
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const int size = data.size();
    if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        const bool little = bytes[0] == 0xFF;
        if (size % 2 != 0) {
            if (error) *error = QStringLiteral("UTF-16 text with an odd number of bytes");
            return std::nullopt;
        }
        QString text;
        text.reserve(size / 2 - 1);
        // Starts behind the two bytes of the mark. After FF FE, the bytes 41 00 give 0x0041, "A";
        // after FE FF the same letter is 00 41.
        for (int i = 2; i + 1 < size; i += 2)
            text.append(QChar(char16_t(little ? (bytes[i] | (bytes[i + 1] << 8)) : ((bytes[i] << 8) | bytes[i + 1]))));
        return text;
    }
    int offset = 0;
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) offset = 3;
    QTextCodec* codec = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    const QString text = codec->toUnicode(data.constData() + offset, size - offset, &state);
    // The converter state is what reveals bad input, since toUnicode itself just puts in
    // replacement characters. remainingChars catches a sequence cut off at the end of the file.
    if (state.invalidChars > 0 || state.remainingChars > 0) {
        if (error) *error = QStringLiteral("not valid UTF-8 text");
        return std::nullopt;
    }
    return text;
}

// Judges the text alone, without the disk. Any ".." part is refused, even in a/../b, which would
// stay inside; a name such as a..b passes.
bool staysInside(const QString& relative) {
    if (relative.isEmpty() || QDir::isAbsolutePath(relative)) return false;
    for (const QString& part : relative.split(QLatin1Char('/')))
        if (part == QLatin1String("..")) return false;
    return true;
}

// With an empty type, `name` is taken to carry its own extension.
QString fileName(const QString& name, const QString& type) {
    return type.isEmpty() ? name : name + QLatin1Char('.') + type;
}

// Empty parts are dropped so that no stray slash appears: an empty directory and a.png give a.png,
// not /a.png, which staysInside would refuse as absolute.
QString joined(std::initializer_list<QString> parts) {
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty()) kept << p;
    return kept.join(QLatin1Char('/'));
}

// Qt knows the program's folder only once an application object exists. Before that, the link
// Linux keeps for the running process is read instead.
QString executableDir() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

}  // namespace

// ---------------------------------------------------------------------------------------------

Bundle::Bundle(const QString& resourcesDir) : dir_(QDir::cleanPath(QFileInfo(resourcesDir).absoluteFilePath())) {}

// The environment variable comes first, then the folder set by setPluginResourcesDir, both taken
// without checking that they exist. Next comes ../resources as seen from the executable, if it is
// a folder, and last the folder fixed at build time, where there is one.
QString Bundle::pluginResourcesDir() {
    const QString env = qEnvironmentVariable("MX_BUNDLE_DIR");
    if (!env.isEmpty()) return env;
    {
        std::lock_guard<std::mutex> lock(gPluginMutex);
        if (!gPluginDir.isEmpty()) return gPluginDir;
    }
    const QString beside = QDir::cleanPath(executableDir() + QStringLiteral("/../resources"));
    if (QFileInfo(beside).isDir()) return beside;
#ifdef MX_STAGED_BUNDLE_DIR
    return QStringLiteral(MX_STAGED_BUNDLE_DIR);
#else
    return beside;
#endif
}

// Affects later calls of plugin(); a Bundle already handed out keeps its folder. An empty `dir`
// brings back the search.
void Bundle::setPluginResourcesDir(const QString& dir) {
    std::lock_guard<std::mutex> lock(gPluginMutex);
    gPluginDir = dir;
}

// Keeps one Bundle per folder, so callers share its caches. The map is never freed, so the
// references stay valid when the folder is changed later and even while static objects are
// destroyed at exit.
Bundle& Bundle::plugin() {
    static std::mutex mutex;
    static auto* bundles = new std::map<QString, std::unique_ptr<Bundle>>;
    // Cleaned and made absolute so that different spellings of one folder share an entry.
    const QString dir = QDir::cleanPath(QFileInfo(pluginResourcesDir()).absoluteFilePath());
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = (*bundles)[dir];
    if (!slot) slot = std::make_unique<Bundle>(dir);
    return *slot;
}

QString Bundle::resourcePath() const { return dir_; }

QVariantMap Bundle::infoDictionary() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (info_) return *info_;
    // Stored before the file is opened, so every failure below leaves an empty dictionary behind,
    // and later calls neither read nor log again.
    info_ = QVariantMap();
    const QString path = dir_ + QStringLiteral("/Info.json");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logError(QStringLiteral("Bundle: cannot read %1").arg(path));
        return *info_;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        logError(QStringLiteral("Bundle: %1 is not valid JSON (%2 at byte %3)")
                     .arg(path, parseError.errorString())
                     .arg(parseError.offset));
        return *info_;
    }
    if (!doc.isObject()) {
        const QString found = doc.isArray() ? QStringLiteral("an array") : QStringLiteral("no object");
        logError(QStringLiteral("Bundle: %1 holds %2 where the information dictionary (a JSON object) is expected")
                     .arg(path, found));
        return *info_;
    }
    info_ = doc.object().toVariantMap();
    return *info_;
}

// An absent key gives an invalid QVariant, as does any key when Info.json could not be read.
QVariant Bundle::objectForInfoDictionaryKey(const QString& key) const { return infoDictionary().value(key); }

// Folders count as existing too. A refused path and a missing one both give an empty string.
QString Bundle::existing(const QString& relativePath) const {
    if (!staysInside(relativePath)) return QString();
    const QString path = dir_ + QLatin1Char('/') + relativePath;
    return QFileInfo::exists(path) ? path : QString();
}

// A file directly in the resources folder wins over one of the same name in en.lproj.
QString Bundle::pathForResource(const QString& name, const QString& type) const {
    const QString file = fileName(name, type);
    QString path = existing(file);
    if (path.isEmpty()) path = existing(QStringLiteral("en.lproj/") + file);
    return path;
}

QString Bundle::pathForResource(const QString& name, const QString& type, const QString& directory,
                                const QString& localization) const {
    // For "a", "png", "img" and "de" this tries de.lproj/img/a.png, then img/de/a.png. Unlike the
    // two-argument form it does not fall back to English.
    const QString file = fileName(name, type);
    if (localization.isEmpty()) return existing(joined({directory, file}));
    QString path = existing(joined({localization + QStringLiteral(".lproj"), directory, file}));
    if (path.isEmpty()) path = existing(joined({directory, localization, file}));
    return path;
}

QHash<QString, QString> Bundle::tableAt(const QString& path) const {
    // Held while reading and parsing, so two threads asking for one table parse it once. The mutex
    // is not recursive: do not call this with mutex_ held.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = tables_.constFind(path);
    if (it != tables_.constEnd()) return *it;
    QHash<QString, QString> table;
    QFile file(path);
    // A missing file is not logged, because a language may lack a table and localizedString then
    // turns to English.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            logError(QStringLiteral("Bundle: cannot read %1").arg(path));
        } else {
            QString error;
            if (auto parsed = parseStrings(file.readAll(), &error))
                table = std::move(*parsed);
            else
                logError(QStringLiteral("Bundle: %1 cannot be parsed (%2)").arg(path, error));
        }
    }
    // Empty tables are kept as well, so a missing or broken file is tried only once.
    tables_.insert(path, table);
    return table;
}

QHash<QString, QString> Bundle::stringTable(const QString& language, const QString& table) const {
    const QString lang = language.isEmpty() ? QStringLiteral("en") : language;
    const QString relative = lang + QStringLiteral(".lproj/") + table + QStringLiteral(".strings");
    // The language and table names come from the caller; a refused path gives an empty table,
    // without a log entry.
    if (!staysInside(relative)) return {};
    return tableAt(dir_ + QLatin1Char('/') + relative);
}

QString Bundle::localizedString(const QString& key, const QString& defaultValue, const QString& language,
                                const QString& table) const {
    const QString lang = language.isEmpty() ? QStringLiteral("en") : language;
    const QHash<QString, QString> own = stringTable(lang, table);
    auto it = own.constFind(key);
    // An entry with an empty value counts as found and is returned as it is; only an absent key
    // moves on to English, then to the default, then to the key itself.
    if (it != own.constEnd()) return *it;
    if (lang != QLatin1String("en")) {
        const QHash<QString, QString> english = stringTable(QStringLiteral("en"), table);
        auto en = english.constFind(key);
        if (en != english.constEnd()) return *en;
    }
    return defaultValue.isEmpty() ? key : defaultValue;
}

QString Bundle::layoutPath(const QString& name, const QString& language) const {
    const QString file = name + QStringLiteral(".ui");
    QString path;
    // Both values go into one arg() call, so a "%2" inside the language name is not taken for a
    // placeholder.
    if (!language.isEmpty()) path = existing(QStringLiteral("layouts/%1/%2").arg(language, file));
    if (path.isEmpty()) path = existing(QStringLiteral("layouts/en/") + file);
    return path;
}

// Registering a name again replaces its earlier factory.
void Bundle::registerLayoutWidgetClass(const QString& className, LayoutWidgetFactory factory) {
    layoutWidgetClasses()[className] = std::move(factory);
}

// Gives nullptr after logging the reason. The widget belongs to `parent` when there is one, else
// to the caller.
QWidget* Bundle::loadLayout(const QString& name, const QString& language, QWidget* parent) const {
    // Qt allows widgets only on the main thread. Without an application object there is no thread
    // to compare with, so the test is skipped.
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread()) {
        logError(QStringLiteral("Bundle: layout %1 requested off the main thread").arg(name));
        return nullptr;
    }
    const QString path = layoutPath(name, language);
    if (path.isEmpty()) {
        logError(QStringLiteral("Bundle: no layout %1 for language %2 or en in %3").arg(name, language, dir_));
        return nullptr;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logError(QStringLiteral("Bundle: cannot read layout %1").arg(path));
        return nullptr;
    }
    LayoutLoader loader;
    // Icons and other files that a layout names by relative path are then looked for beside the
    // layout, not in the process's current folder.
    loader.setWorkingDirectory(QFileInfo(path).absoluteDir());
    QWidget* widget = loader.load(&file, parent);
    if (!widget) logError(QStringLiteral("Bundle: layout %1 cannot be loaded (%2)").arg(path, loader.errorString()));
    return widget;
}

// Uses no Bundle state and takes no lock, which lets tableAt call it while holding mutex_. Parser
// errors carry a line number; decoding errors do not.
std::optional<QHash<QString, QString>> Bundle::parseStrings(const QByteArray& data, QString* error) {
    const std::optional<QString> text = decodeStrings(data, error);
    if (!text) return std::nullopt;
    return StringsParser(*text).parse(error);
}

}  // namespace platform
