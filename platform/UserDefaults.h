#pragma once
// The user's preferences: a registered layer and a persistent layer.
//
// - Registered defaults (registerDefaults) live only in the process and are never written; a read
//   returns them while the persistent layer has no value for the key.
// - Persistent values are kept in a JSON file, written atomically at every change:
//   $MX_DEFAULTS_FILE when set (tests), else $XDG_CONFIG_HOME/Maxillon/defaults.json, else
//   ~/.config/Maxillon/defaults.json. The file is {"defaults": 1, "values": {<key>: <value>}} with
//   the value forms of keyed archives (KeyedArchive.h), so that a float stays a float and a
//   64-bit integer stays exact.
// - The standard instance follows the environment: when the file path it names changes (each test
//   gets a fresh config folder), the persistent layer is read from the new file; the registered
//   layer stays.
// - A damaged file is logged (one error line) and read as far as it can be: every entry whose value
//   can be read counts, however many others cannot; of a cut or garbled file, the entries before
//   the damage count. The file stays as it is until the next write, which first keeps a copy of it
//   beside it ("<file>.damaged-<yyyyMMddHHmmss>"; not again when an earlier copy holds the same
//   unreadable entries) and never happens without that copy. Entries whose value cannot be read
//   are written back as they were until their key gets a new value or is removed.
// - A file kept as a symbolic link is read and written where the link points when its target is a
//   preferences file (a configuration the user keeps elsewhere). A link to anything else (a missing
//   target, a folder or another kind of file, a file that cannot be read or is not a preferences
//   file, such as the user's notes) is neither read nor written through, and no dangling target is
//   made: the store starts empty, keeps its values in memory only (the writes answer false) and
//   the user is told once (an alert from the main queue, "Preferences Not Used", naming the path
//   and why).
// - Values: bool, integer, float, double, string, data, array, dictionary (arrays and dictionaries
//   of those). Other values (records, pointers) are refused with an error line.
// - Typed reads convert as the platform's preferences do: numbers convert among themselves
//   (2.7 reads as the integer 2, true as 1); strings are read as numbers ("3.5" reads 3.5, text that
//   does not start with a number reads 0) and as booleans ("YES", "true" in any case and numbers
//   other than 0 are true); a missing key or another kind of value reads 0 / false / empty.
//   A float stored under a key reads back as that float widened to double by doubleForKey.
// - The store is thread-safe.
// - "AppleLanguages" reads the system's preferred languages (language tags such as "en-GB", most
//   preferred first) while neither layer holds it.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <mutex>

namespace platform {

class UserDefaults {
public:
    // The process's store (file path from the environment, see above).
    static UserDefaults& standard();
    // A store on its own file (tests, tools).
    explicit UserDefaults(const QString& filePath);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The file the standard store uses for the current environment.
    static QString standardFilePath();
    QString filePath() const;

    // Adds (or replaces) registered defaults; other registered keys stay.
    void registerDefaults(const QVariantMap& defaults);

    // The stored value, else the registered one; an invalid QVariant when there is none.
    QVariant objectForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    float floatForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    // Strings, and numbers as text; a null QString otherwise.
    QString stringForKey(const QString& key) const;
    QByteArray dataForKey(const QString& key) const;
    QVariantList arrayForKey(const QString& key) const;
    QVariantMap dictionaryForKey(const QString& key) const;

    // Stores a value; no value (an invalid QVariant, a null string or data) removes the key.
    // Returns false when the value cannot be stored (it is refused with an error line) or the file
    // cannot be written (the value is then kept in memory and written by the next change or
    // synchronize).
    bool setObject(const QVariant& value, const QString& key);
    bool setBool(bool value, const QString& key);
    bool setInteger(qint64 value, const QString& key);
    bool setFloat(float value, const QString& key);
    bool setDouble(double value, const QString& key);
    bool setString(const QString& value, const QString& key);
    bool setData(const QByteArray& value, const QString& key);
    // Removes the stored value; a registered default shows again.
    bool removeObjectForKey(const QString& key);

    // Writes what is not yet on disk (after a failed write); true when the file is up to date.
    bool synchronize();

    // Stored keys and values (without the registered layer).
    QVariantMap persistentValues() const;

private:
    UserDefaults(const QString& filePath, bool followsEnvironment);
    void reloadIfMovedLocked() const;
    void loadLocked() const;
    bool writeLocked() const;
    bool keepDamagedFileLocked() const;
    QVariant lookupLocked(const QString& key) const;
    bool storeLocked(const QString& key, const QVariant& value);

    mutable std::mutex mutex_;
    mutable QString filePath_;
    const bool followsEnvironment_;
    QVariantMap registered_;
    mutable QVariantMap persistent_;
    mutable bool dirty_ = false;
    // Stored entries whose value could not be read, in their JSON form (written back as they are).
    mutable QJsonObject unreadable_;
    // The file on disk is damaged and has not been kept aside yet; `lost_`: some of it could not
    // even be told apart (cut, garbled, not a defaults file), so a rewrite would lose it.
    mutable bool damaged_ = false;
    mutable bool lost_ = false;
    // Why the file, a symbolic link, is neither read nor written through; empty when it is used.
    mutable QString refusal_;
};

}  // namespace platform
