#pragma once
// The 3D side of the plan's objects file, one registered entry per key: the objects the 3D view
// holds (teeth, tooth path, smile line, markers, rulers, the surgical guide, model locks, the jaw,
// the articulator). The features register their entries (plugin/<feature>/<Feature>Archive.cpp,
// from static registrars); the hub writes them after the plan's own keys, in write order, and reads
// them when a 3D view is configured, in read order. The orders are explicit numbers, so that the
// order of static initialisation never matters; the written file is the same whatever registers
// first.
//
// Main thread only.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/KeyedArchive.h"

class SRView;

namespace mx {

// Typed values of an objects file being read. A value of the wrong type is left out: logged
// ("objects file <name> : <key> left out") and counted, so that the caller can keep the file aside.
// The reader refers to the objects it was given: they outlive it.
class ArchiveReader {
public:
    ArchiveReader(const QVariantMap& objects, QString fileName) : objects_(objects), fileName_(std::move(fileName)) {}

    bool contains(const QString& key) const { return objects_.contains(key); }
    std::optional<QVariantList> list(const QString& key) const;
    std::optional<QVariantMap> map(const QString& key) const;
    std::optional<bool> flag(const QString& key) const;
    // A number (stored as a double, a float or an integer).
    std::optional<double> number(const QString& key) const;
    template <class T>
    std::shared_ptr<T> record(const QString& key) const {
        if (!objects_.contains(key)) return nullptr;
        if (auto decoded = platform::recordCast<T>(objects_.value(key))) return decoded;
        leftOut(key);
        return nullptr;
    }
    // The entries left out so far (values noted below included).
    int dropped() const { return dropped_; }

    // Values of a record that lay outside what they can be and that the entry did not take
    // (replaced by the record, or left out with their record or list): each is logged, counted as
    // left out and kept as a note "<record>: <what>" for the user. `record` is the record's English
    // name ("the surgical guide"), `what` says which value and what became of it.
    void noteValues(const QString& record, const QStringList& what) const;
    void noteValue(const QString& record, const QString& what) const { noteValues(record, QStringList{what}); }
    // The notes so far, records in the order they were noted.
    const QList<std::pair<QString, QStringList>>& notes() const { return notes_; }

private:
    std::optional<QVariant> typed(const QString& key, int type) const;
    void leftOut(const QString& key) const;

    const QVariantMap& objects_;
    QString fileName_;
    mutable int dropped_ = 0;
    mutable QList<std::pair<QString, QStringList>> notes_;
};

struct ArchiveEntry {
    QString key;
    int writeOrder = 0;
    // Entries without a reader are written only (or read by the reader of another key).
    int readOrder = 0;
    // The value to write; none leaves the key out.
    std::function<std::optional<QVariant>(SRView*)> write;
    std::function<void(SRView*, const ArchiveReader&)> read;
};

using PlanArchiveEntryList = std::vector<std::pair<QString, QVariant>>;

class PlanArchiveEntries {
public:
    // Adds an entry; an entry without a writer removes the one of its key. An entry whose key, write
    // order or read order (with a reader) another entry has is refused (mx::Registrations): false,
    // the first stays.
    static bool add(ArchiveEntry entry);
    // The registered entry of the key, null when none.
    static const ArchiveEntry* find(const QString& key);
    // The keys in write order.
    static QStringList keys();
    // Appends the view's values in write order.
    static void writeAll(SRView* view, PlanArchiveEntryList& entries);
    // The registered keys the stored objects hold, with their stored values, in write order.
    static PlanArchiveEntryList stored(const QVariantMap& objects);
    // Gives the view the stored values in read order; answers the entries left out. `notes`, when
    // given, receives the values the entries did not take (ArchiveReader::notes).
    static int readAll(SRView* view, const QVariantMap& objects, const QString& fileName,
                       QList<std::pair<QString, QStringList>>* notes = nullptr);
};

}  // namespace mx
