// The registered entries of the objects file's 3D side.
#include "plugin/services/MXPlanArchiveEntries.h"

#include <algorithm>

#include "platform/QtLog.h"
#include "plugin/core/MXRegistrations.h"

namespace mx {

namespace {

// Keeps the table of registered entries that carry the 3D view's objects into and out of the
// objects file. The table is a function-local static, built on first use, so registrars running
// during static initialisation can add to it in whatever order they come. Adding checks an entry
// against the table; writing and reading then walk a sorted copy and call each entry's function.
// One reader object is shared by a whole read and gathers the count and notes of what was left
// out.
std::vector<ArchiveEntry>& entryTable() {
    static std::vector<ArchiveEntry> table;
    return table;
}

// The entries sorted by one of their orders (a copy: a reader may register again).
std::vector<ArchiveEntry> sortedBy(int ArchiveEntry::*order) {
    std::vector<ArchiveEntry> entries = entryTable();
    // Ties keep registration order. They occur only among read orders, where entries without a
    // reader may share a number such as the default 0; readAll skips those.
    std::stable_sort(entries.begin(), entries.end(), [order](const ArchiveEntry& a, const ArchiveEntry& b) { return a.*order < b.*order; });
    return entries;
}

}  // namespace

// An absent key gives nullopt without being counted; a key holding another type is logged and
// counted. Each call counts again, so asking twice for the same bad key adds 2.
std::optional<QVariant> ArchiveReader::typed(const QString& key, int type) const {
    if (!objects_.contains(key)) return std::nullopt;
    const QVariant value = objects_.value(key);
    if (value.userType() == type) return value;
    leftOut(key);
    return std::nullopt;
}

void ArchiveReader::leftOut(const QString& key) const {
    platform::logError(QStringLiteral("objects file %1 : %2 left out").arg(fileName_, key));
    ++dropped_;
}

void ArchiveReader::noteValues(const QString& record, const QStringList& what) const {
    if (what.isEmpty()) return;
    for (const QString& value : what)
        platform::logError(QStringLiteral("objects file %1 : %2 : %3 is outside what it can be").arg(fileName_, record, value));
    // Counts values, not records: two values noted for a record and later a third add 3 to the
    // count, yet leave one note holding three texts.
    dropped_ += int(what.size());
    for (auto& note : notes_)
        if (note.first == record) {
            note.second += what;
            return;
        }
    notes_.append({record, what});
}

std::optional<QVariantList> ArchiveReader::list(const QString& key) const {
    const std::optional<QVariant> value = typed(key, QMetaType::QVariantList);
    return value ? std::optional<QVariantList>(value->toList()) : std::nullopt;
}

std::optional<QVariantMap> ArchiveReader::map(const QString& key) const {
    const std::optional<QVariant> value = typed(key, QMetaType::QVariantMap);
    return value ? std::optional<QVariantMap>(value->toMap()) : std::nullopt;
}

std::optional<bool> ArchiveReader::flag(const QString& key) const {
    const std::optional<QVariant> value = typed(key, QMetaType::Bool);
    return value ? std::optional<bool>(value->toBool()) : std::nullopt;
}

// Does not go through typed(), which accepts a single type, because a number may be stored as any
// of these.
std::optional<double> ArchiveReader::number(const QString& key) const {
    if (!objects_.contains(key)) return std::nullopt;
    const QVariant value = objects_.value(key);
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        leftOut(key);
        return std::nullopt;
    }
}

bool PlanArchiveEntries::add(ArchiveEntry entry) {
    std::vector<ArchiveEntry>& table = entryTable();
    const auto same = std::find_if(table.begin(), table.end(), [&entry](const ArchiveEntry& e) { return e.key == entry.key; });
    // Succeeds even when the key was not registered. Since no entry without a writer enters the
    // table, writeAll can call write unchecked.
    if (!entry.write) {
        if (same != table.end()) table.erase(same);
        return true;
    }
    // All checks come before the insertion, so a refusal leaves the table unchanged.
    for (const ArchiveEntry& other : table) {
        QString number;
        if (other.key == entry.key)
            number = QStringLiteral("key");
        else if (other.writeOrder == entry.writeOrder)
            number = QStringLiteral("write order %1").arg(entry.writeOrder);
        else if (entry.read && other.read && other.readOrder == entry.readOrder)
            number = QStringLiteral("read order %1").arg(entry.readOrder);
        if (number.isEmpty()) continue;
        Registrations::refuse(QStringLiteral("plan file entry"), number, entry.key, other.key);
        return false;
    }
    table.push_back(std::move(entry));
    return true;
}

// The pointer refers into the table's vector: a later add or removal can invalidate it, so don't
// keep it.
const ArchiveEntry* PlanArchiveEntries::find(const QString& key) {
    for (const ArchiveEntry& entry : entryTable())
        if (entry.key == key) return &entry;
    return nullptr;
}

QStringList PlanArchiveEntries::keys() {
    QStringList names;
    for (const ArchiveEntry& entry : sortedBy(&ArchiveEntry::writeOrder)) names.push_back(entry.key);
    return names;
}

void PlanArchiveEntries::writeAll(SRView* view, PlanArchiveEntryList& entries) {
    if (!view) return;
    for (const ArchiveEntry& entry : sortedBy(&ArchiveEntry::writeOrder))
        if (std::optional<QVariant> value = entry.write(view)) entries.emplace_back(entry.key, std::move(*value));
}

// Values are passed on as stored, without a type check.
PlanArchiveEntryList PlanArchiveEntries::stored(const QVariantMap& objects) {
    PlanArchiveEntryList entries;
    for (const ArchiveEntry& entry : sortedBy(&ArchiveEntry::writeOrder))
        if (objects.contains(entry.key)) entries.emplace_back(entry.key, objects.value(entry.key));
    return entries;
}

int PlanArchiveEntries::readAll(SRView* view, const QVariantMap& objects, const QString& fileName,
                                QList<std::pair<QString, QStringList>>* notes) {
    if (!view) return 0;
    const ArchiveReader reader(objects, fileName);
    for (const ArchiveEntry& entry : sortedBy(&ArchiveEntry::readOrder))
        if (entry.read) entry.read(view, reader);
    // Replaces the caller's list. With a null view the list is left untouched.
    if (notes) *notes = reader.notes();
    return reader.dropped();
}

}  // namespace mx
