#pragma once
// The plug-in bundle: a resources folder holding
//   Info.json                               the information dictionary ("CFBundleVersion", "MenuTitles", ...)
//   <lang>.lproj/<Table>.strings            string tables per language (".strings" text format)
//   layouts/<lang>/<Name>.ui                window layouts per language (Qt Designer files)
//   images/, shapes/, Blank_CT/, ...        other resources, found with pathForResource
//
// String tables: entries "key" = "value"; (or "key"; meaning the key is its own value), quoted or
// plain-word tokens, comments // and /* */, escapes \n \t \r \" \' \\ \a \b \f \v, \UXXXX (UTF-16
// code units; a surrogate pair is two escapes) and octal \NNN; UTF-8 (BOM optional) or UTF-16 with
// a BOM. A file that cannot be read or parsed is reported once in the log and counts as empty.
// Later duplicates of a key win.
//
// Reads are thread-safe (tables and the information dictionary are cached once read); layouts are
// widgets and load on the main thread only.
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <mutex>
#include <optional>

namespace platform {

class Bundle {
public:
    explicit Bundle(const QString& resourcesDir);
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    // The plug-in bundle: env MX_BUNDLE_DIR when set, else the folder set by setPluginResourcesDir,
    // else "<dir of the running executable>/../resources" when it exists, else the bundle staged in
    // the build tree (<build>/resources). The object for a folder lives for the whole program.
    static Bundle& plugin();
    static void setPluginResourcesDir(const QString& dir);
    // The folder plugin() answers for at this moment.
    static QString pluginResourcesDir();

    QString resourcePath() const;

    QVariantMap infoDictionary() const;
    QVariant objectForInfoDictionaryKey(const QString& key) const;

    // "<name>.<type>" (or "<name>" for an empty type; files or folders) in the resources folder,
    // else in en.lproj; empty when missing or when the name leaves the bundle.
    QString pathForResource(const QString& name, const QString& type) const;
    // The localised resource "<localization>.lproj/<directory>/<name>.<type>", else
    // "<directory>/<localization>/<name>.<type>" (the layout folders' arrangement); with an empty
    // localization the non-localised "<directory>/<name>.<type>". Empty when missing.
    QString pathForResource(const QString& name, const QString& type, const QString& directory,
                            const QString& localization) const;

    // The table's value for `key` in `language` (empty: "en"), else in "en", else `defaultValue`,
    // else (empty default) the key itself.
    QString localizedString(const QString& key, const QString& defaultValue, const QString& language,
                            const QString& table = QStringLiteral("Localizable")) const;
    // The whole table of a language (empty when missing or unreadable).
    QHash<QString, QString> stringTable(const QString& language,
                                        const QString& table = QStringLiteral("Localizable")) const;

    // The layout file layouts/<language>/<name>.ui, falling back to layouts/en/; empty when missing.
    QString layoutPath(const QString& name, const QString& language) const;
    // Loads that layout with QUiLoader; nullptr and an error log line when missing or unreadable.
    // Widget classes registered with registerLayoutWidgetClass are made by their factories.
    QWidget* loadLayout(const QString& name, const QString& language, QWidget* parent = nullptr) const;

    // A widget class of the program that layouts may name (as a custom widget): `factory` makes
    // one for a parent. A later registration of the same name replaces the earlier one. Main thread.
    using LayoutWidgetFactory = std::function<QWidget*(QWidget* parent)>;
    static void registerLayoutWidgetClass(const QString& className, LayoutWidgetFactory factory);

    // Parses the text of a ".strings" file; no value and an explanation (with the line) on error.
    static std::optional<QHash<QString, QString>> parseStrings(const QByteArray& data, QString* error = nullptr);

private:
    QString existing(const QString& relativePath) const;
    QHash<QString, QString> tableAt(const QString& path) const;

    QString dir_;
    mutable std::mutex mutex_;
    mutable std::optional<QVariantMap> info_;
    mutable QHash<QString, QHash<QString, QString>> tables_;  // by file path
};

// A control of a loaded layout, by object name (nullptr when there is none of that type).
template <class T>
T* findControl(QWidget* root, const QString& objectName) {
    return root ? root->findChild<T*>(objectName) : nullptr;
}

}  // namespace platform
