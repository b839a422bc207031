// The implant catalogue's data file: reading it (format 1, see MXCatalogue.h) and holding the table.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include "platform/Bundle.h"
#include "platform/QtLog.h"
#include "plugin/plan/MXCatalogue.h"

namespace mx {

namespace {

// Any other number under the file's "format" key makes parse refuse the whole file.
constexpr int kFormat = 1;

// Reading an entry: each reader answers false with the reason when the value is of the wrong kind.
class EntryReader {
public:
    EntryReader(const QJsonObject& object, int index, QString* error) : object_(object), index_(index), error_(error) {}

    // Returns false in every case, so a reader can report and leave in one statement. The index is
    // filled in first, then key and reason together: index 5 gives "implant 5: <key> <reason>".
    bool fail(const QString& key, const QString& what) {
        if (error_) *error_ = QStringLiteral("implant %1: %2 %3").arg(index_).arg(key, what);
        return false;
    }
    // A missing value is no array and fails here, so callers with an optional key must test for it
    // first. Numbers are appended as they are read; after a failure the list may be half filled,
    // which does no harm because readEntry then drops the entry.
    bool numbers(const QJsonValue& value, const QString& key, std::vector<double>& into) {
        if (!value.isArray()) return fail(key, QStringLiteral("is not a list of numbers"));
        for (const QJsonValue& item : value.toArray()) {
            if (!item.isDouble()) return fail(key, QStringLiteral("is not a list of numbers"));
            into.push_back(item.toDouble());
        }
        return true;
    }
    bool list(const char* key, std::vector<double>& into) {
        const QJsonValue value = object_.value(QLatin1String(key));
        // An absent key counts as success and leaves the list empty. A JSON null is not absent and
        // is refused.
        return value.isUndefined() || numbers(value, QLatin1String(key), into);
    }
    bool lists(const QString& key, std::vector<std::vector<double>>& into) {
        const QJsonValue value = object_.value(key);
        if (value.isUndefined()) return true;
        if (!value.isArray()) return fail(key, QStringLiteral("is not a list of lists"));
        for (const QJsonValue& item : value.toArray()) {
            // The inner list is added before it is read, so an empty one still takes its place and
            // later variants keep their index.
            into.emplace_back();
            if (!numbers(item, key, into.back())) return false;
        }
        return true;
    }
    bool flag(const char* key, std::optional<bool>& into) {
        const QJsonValue value = object_.value(QLatin1String(key));
        // An absent flag stays unset instead of becoming false, which lets each query choose its
        // own default: MXCatalogueDyn takes a missing multi-unit flag as true and a missing bone
        // screw flag as false.
        if (value.isUndefined()) return true;
        if (!value.isBool()) return fail(QLatin1String(key), QStringLiteral("is not true or false"));
        into = value.toBool();
        return true;
    }

private:
    // Held by reference, so the object must outlive the reader; readEntry keeps it in a local for
    // that reason.
    const QJsonObject& object_;
    int index_;
    QString* error_;
};

std::optional<MXCatalogueEntry> readEntry(const QJsonValue& value, int index, qint64 companies, QString* error) {
    auto fail = [&](const QString& what) -> std::optional<MXCatalogueEntry> {
        if (error) *error = QStringLiteral("implant %1: %2").arg(index).arg(what);
        return std::nullopt;
    };
    if (!value.isObject()) return fail(QStringLiteral("is not an object"));
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QLatin1String("id"));
    // Lookups use the id directly as a position in the vector, so the two must agree: the third
    // entry has index 2 and must carry id 2. A missing id fails too.
    if (!id.isDouble() || id.toDouble() != double(index)) return fail(QStringLiteral("\"id\" is not its index"));
    MXCatalogueEntry entry;
    const QJsonValue company = object.value(QLatin1String(CatCompanyNameKey));
    // The round trip through qint64 rejects fractions: 3.5 becomes 3, which differs from 3.5. With
    // 10 companies, 9 is the highest id accepted.
    if (!company.isDouble() || company.toDouble() != double(qint64(company.toDouble())) || company.toDouble() < 0 ||
        company.toDouble() >= double(companies))
        return fail(QStringLiteral("%1 is not a company id").arg(QLatin1String(CatCompanyNameKey)));
    entry.company = qint64(company.toDouble());
    const QJsonValue name = object.value(QLatin1String("name"));
    if (!name.isString()) return fail(QStringLiteral("\"name\" is not a text"));
    entry.name = name.toString();

    EntryReader read(object, index, error);
    const QJsonValue sizes = object.value(QLatin1String(CatDimensionsKey));
    // An entry may leave its sizes out, but a group that is present needs both its widths and its
    // lengths.
    if (!sizes.isUndefined()) {
        if (!sizes.isArray()) return fail(QStringLiteral("%1 is not a list").arg(QLatin1String(CatDimensionsKey)));
        for (const QJsonValue& group : sizes.toArray()) {
            if (!group.isObject()) return fail(QStringLiteral("%1 holds a row that is not an object").arg(QLatin1String(CatDimensionsKey)));
            MXCatalogueSizes row;
            const QString key = QLatin1String(CatDimensionsKey);
            if (!read.numbers(group.toObject().value(QLatin1String("widths")), key + QStringLiteral(" widths"), row.widths) ||
                !read.numbers(group.toObject().value(QLatin1String("lengths")), key + QStringLiteral(" lengths"), row.lengths))
                return std::nullopt;
            entry.sizes.push_back(std::move(row));
        }
    }
    // The chain stops at the first list that fails, so the error text names that one. The
    // "/variants" keys are plain member names with a slash in them, not paths into nested objects.
    const bool lists = read.list(CatP0LengthsKey, entry.p0Lengths) && read.list(CatP0WidthsKey, entry.p0Widths) &&
                       read.list(CatP0Fixed2WidthsKey, entry.p0Fixed2Widths) && read.list(CatP0Fixed3WidthsKey, entry.p0Fixed3Widths) &&
                       read.list(CatP0Fixed4WidthsKey, entry.p0Fixed4Widths) && read.list(CatP1LengthsKey, entry.p1Lengths) &&
                       read.list(CatP1WidthsKey, entry.p1Widths) &&
                       read.lists(QLatin1String(CatP1LengthsKey) + QStringLiteral("/variants"), entry.p1LengthVariants) &&
                       read.lists(QLatin1String(CatP1WidthsKey) + QStringLiteral("/variants"), entry.p1WidthVariants) &&
                       read.list(CatP1Fixed3WidthsKey, entry.p1Fixed3Widths) && read.list(CatP1RelativeWidthsKey, entry.p1RelativeWidths);
    if (!lists) return std::nullopt;
    const QJsonValue shank = object.value(QLatin1String(CatShankLengthKey));
    if (!shank.isUndefined()) {
        if (!shank.isDouble()) return fail(QStringLiteral("%1 is not a number").arg(QLatin1String(CatShankLengthKey)));
        entry.shankLength = shank.toDouble();
    }
    if (!read.flag(CatShorterLengthKey, entry.shorterLength) || !read.flag(CatBoneScrewKey, entry.boneScrew) ||
        !read.flag(CatBonePinKey, entry.bonePin) || !read.flag(CatMultiUnitAllowed, entry.multiUnitAllowed))
        return std::nullopt;
    return entry;
}

// The table of the process (main thread only).
struct Table {
    // Set by a successful load and never cleared, so a later failed load leaves it true.
    bool loaded = false;
    bool triedBundle = false;
    MXCatalogue::Contents contents;
};

Table& table() {
    // Built at the first call, so the table does not depend on the initialization order of other
    // static objects.
    static Table held;
    return held;
}

// A query before any load: the bundle's data file, once.
const MXCatalogue::Contents& contents() {
    Table& held = table();
    if (!held.loaded && !held.triedBundle) {
        // Marked before the attempt, so a failed load is logged once and later queries get the
        // empty contents without reading the file again. An explicit load can still fill the table
        // afterwards.
        held.triedBundle = true;
        const QString path = platform::Bundle::plugin().pathForResource(QLatin1String(MXCatalogue::kResourceName),
                                                                         QLatin1String(MXCatalogue::kResourceType));
        QString error;
        if (!MXCatalogue::load(path, &error)) platform::logError(QStringLiteral("Implant catalogue not loaded: %1").arg(error));
    }
    return held.contents;
}

}  // namespace

// Works on its argument alone and leaves the process table untouched; load installs the result.
// One bad value rejects everything, so a partly read table is never returned.
std::optional<MXCatalogue::Contents> MXCatalogue::parse(const QByteArray& json, QString* error) {
    auto fail = [&](const QString& what) -> std::optional<Contents> {
        if (error) *error = what;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not JSON (%1 at %2)").arg(parseError.errorString()).arg(parseError.offset));
    if (!document.isObject()) return fail(QStringLiteral("not a JSON object"));
    const QJsonObject root = document.object();
    // A format that is missing, a text or a fraction reads as -1 and fails like a wrong number.
    if (root.value(QLatin1String("format")).toInt(-1) != kFormat || !root.value(QLatin1String("format")).isDouble())
        return fail(QStringLiteral("unknown format"));
    const QJsonValue companies = root.value(QLatin1String("companies"));
    const QJsonValue implants = root.value(QLatin1String("implants"));
    if (!companies.isArray()) return fail(QStringLiteral("\"companies\" is not a list"));
    if (!implants.isArray()) return fail(QStringLiteral("\"implants\" is not a list"));
    Contents read;
    for (const QJsonValue& company : companies.toArray()) {
        if (!company.isString()) return fail(QStringLiteral("\"companies\" holds a value that is not a text"));
        // The position in this list is the company id that the entries refer to.
        read.companies.append(company.toString());
    }
    if (read.companies.isEmpty()) return fail(QStringLiteral("\"companies\" is empty"));
    const QJsonArray entries = implants.toArray();
    // At least one implant is required, so after a successful load id 0 exists, the entry that
    // MXCatalogueDyn falls back to for unknown ids.
    if (entries.isEmpty()) return fail(QStringLiteral("\"implants\" is empty"));
    for (int index = 0; index < entries.size(); ++index) {
        std::optional<MXCatalogueEntry> entry = readEntry(entries.at(index), index, read.companies.size(), error);
        // readEntry has already written the reason, including the entry's index.
        if (!entry) return std::nullopt;
        read.implants.push_back(std::move(*entry));
    }
    return read;
}

bool MXCatalogue::load(const QString& path, QString* error) {
    if (path.isEmpty()) {
        if (error) *error = QStringLiteral("no data file %1.%2 in the plug-in bundle").arg(QLatin1String(kResourceName), QLatin1String(kResourceType));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return false;
    }
    // The reason is collected apart from the caller's error, so that the path can be put in front
    // of it.
    QString reason;
    std::optional<Contents> read = parse(file.readAll(), &reason);
    if (!read) {
        if (error) *error = QStringLiteral("%1 is damaged: %2").arg(path, reason);
        return false;
    }
    Table& held = table();
    // Reached after the whole file has been accepted; a damaged file leaves the earlier table in
    // use. Replacing the contents makes pointers to old entries invalid and does not update lists
    // derived from them, so load before creating such users.
    held.contents = std::move(*read);
    held.loaded = true;
    return true;
}

// Does not trigger the bundle load: it answers false until a load has succeeded, even when the
// bundle's file is sound.
bool MXCatalogue::isLoaded() { return table().loaded; }

// The first call may read the bundle's file. The vector lives as long as the process table, so
// callers may keep the reference, and it is empty when loading failed.
const std::vector<MXCatalogueEntry>& MXCatalogue::catalogue() { return contents().implants; }

QStringList MXCatalogue::companies() { return contents().companies; }

}  // namespace mx
