/*
 * Keeps studies, series and image paths in an SQLite file and answers them as plain value records.
 * open() checks the file, creates the tables where needed and registers a Qt Sql connection under
 * a name of its own; queries and addInstances() fetch that connection by name, after onOwnThread()
 * has checked that the index is open and the caller is on the opening thread. Paths pass through
 * storedPath() on the way in and absolutePath() on the way out, both measured against the folder
 * given to open(). close() and fail() both unregister the connection, so the object can be opened
 * again.
 */
#include "host/database/DatabaseIndex.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

#include "platform/QtLog.h"

namespace {

// The layout of the index; a file written by a later layout is not touched.
constexpr int kSchemaVersion = 1;

// SQLite's result codes for a file that is not a database and for a damaged one.
const QString kNotADatabase = QStringLiteral("26");
const QString kCorrupt = QStringLiteral("11");

// Run in order at every open; IF NOT EXISTS leaves existing tables as they are. The UNIQUE columns
// bring their own indexes, which the UID lookups of addInstances() use, while SQLite does not
// index foreign key columns by itself, hence series_studyId and image_seriesId. studyDate may be
// NULL, for files without a study date.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS study ("
    " id INTEGER PRIMARY KEY,"
    " studyInstanceUID TEXT NOT NULL UNIQUE,"
    " patientName TEXT NOT NULL DEFAULT '',"
    " patientID TEXT NOT NULL DEFAULT '',"
    " patientBirthDate TEXT NOT NULL DEFAULT '',"
    " studyDescription TEXT NOT NULL DEFAULT '',"
    " studyDate INTEGER,"
    " dateAdded INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS study_dateAdded ON study(dateAdded)",
    "CREATE TABLE IF NOT EXISTS series ("
    " id INTEGER PRIMARY KEY,"
    " studyId INTEGER NOT NULL REFERENCES study(id) ON DELETE CASCADE,"
    " seriesInstanceUID TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL DEFAULT '',"
    " modality TEXT NOT NULL DEFAULT '',"
    " seriesNumber INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS series_studyId ON series(studyId)",
    "CREATE TABLE IF NOT EXISTS image ("
    " id INTEGER PRIMARY KEY,"
    " seriesId INTEGER NOT NULL REFERENCES series(id) ON DELETE CASCADE,"
    " sopInstanceUID TEXT NOT NULL UNIQUE,"
    " path TEXT NOT NULL,"
    " instanceNumber INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS image_seriesId ON image(seriesId)",
};

// Qt Sql keeps connections in one process-wide table by name, and adding a name twice replaces the
// first connection. The counter gives mx-database-1, mx-database-2 and so on; it is atomic because
// index objects may be created on different threads.
QString newConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("mx-database-%1").arg(++counter);
}

// An invalid moment becomes a typed null, which binds as NULL. It cannot be stored as 0, since 0
// is a real moment: midnight UTC on 1 January 1970.
QVariant msecs(const QDateTime& moment) {
    return moment.isValid() ? QVariant(moment.toMSecsSinceEpoch()) : QVariant(QVariant::LongLong);
}

// The reverse of msecs(): NULL gives an invalid QDateTime, so "no date" survives the round trip.
QDateTime fromMsecs(const QVariant& value) {
    return value.isNull() ? QDateTime() : QDateTime::fromMSecsSinceEpoch(value.toLongLong());
}

// Text columns are NOT NULL: a null QString binds as NULL, so it goes in as an empty text.
QVariant text(const QString& value) { return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value); }

QString sqlError(const QSqlQuery& query) { return query.lastError().text(); }

// Tells damage to the file from other failures, such as a locked file or missing rights, so that
// isDamaged() is not set for those. The driver reports the SQLite code as text, hence the string
// comparison.
bool isDamageCode(const QSqlError& error) {
    const QString code = error.nativeErrorCode();
    return code == kNotADatabase || code == kCorrupt;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Index

QString DatabaseIndex::fileName() { return QStringLiteral("Database.sqlite"); }

// Only the name is chosen here; the connection itself is registered by open(). The name stays the
// same for the object's lifetime, so contains(connection_) tells whether a connection is
// registered.
DatabaseIndex::DatabaseIndex() : connection_(newConnectionName()) {}

// Destroy the object on the thread that opened it: from another one, close() leaves the connection
// registered.
DatabaseIndex::~DatabaseIndex() { close(); }

// Records the failure, drops a half-made connection and answers false, so that open() can return
// its result directly. It must run after any query or handle on the connection is gone.
bool DatabaseIndex::fail(const QString& message, bool damaged) {
    error_ = message;
    damaged_ = damaged;
    open_ = false;
    if (QSqlDatabase::contains(connection_)) {
        {
            // The inner scope ends this handle before removeDatabase(), which warns and leaves
            // queries unusable while a handle is still in use. The false keeps database() from
            // opening the file again.
            QSqlDatabase db = QSqlDatabase::database(connection_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection_);
    }
    return false;
}

bool DatabaseIndex::open(const QString& filePath, const QString& databaseFolder) {
    // Comes before thread_ is overwritten, because close() compares the current thread with the
    // one that opened the previous connection.
    close();
    error_.clear();
    damaged_ = false;
    thread_ = QThread::currentThread();
    filePath_ = QFileInfo(filePath).absoluteFilePath();
    // cleanPath() drops a trailing slash and resolves "..", which the prefix comparisons in
    // storedPath() and absolutePath() rely on. Both paths are made absolute so that a later change
    // of the working directory does not matter.
    folder_ = QDir::cleanPath(QFileInfo(databaseFolder).absoluteFilePath());
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return fail(QStringLiteral("the SQLite driver of Qt Sql is not available"));
    // SQLite creates a missing file but not a missing folder. mkpath() also succeeds when the
    // folder exists already.
    if (!QDir().mkpath(QFileInfo(filePath_).absolutePath()))
        return fail(QStringLiteral("cannot create the folder of %1").arg(filePath_));

    // Runs with the connection in scope; the failure (if any) is handled once the connection's
    // handles are gone, so that the connection can be removed cleanly.
    struct Failure {
        QString message;
        bool damaged = false;
    };
    // The steps go from reading to writing: soundness, layout version, presence of the tables, and
    // only then the transaction that creates the schema. A file refused by one of the checks has
    // therefore not had its schema changed.
    const auto prepare = [this]() -> std::optional<Failure> {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        db.setDatabaseName(filePath_);
        if (!db.open()) return Failure{db.lastError().text(), isDamageCode(db.lastError())};

        QSqlQuery q(db);
        // SQLite reads the file header lazily: the first statements find out whether the file
        // is a database at all, and the quick check whether its pages are sound.
        if (!q.exec(QStringLiteral("PRAGMA quick_check"))) return Failure{sqlError(q), isDamageCode(q.lastError())};
        QStringList problems;
        while (q.next()) problems << q.value(0).toString();
        // A sound file gives exactly one row, "ok". Anything else, even no row at all, counts as
        // damage.
        if (problems != QStringList{QStringLiteral("ok")})
            return Failure{QStringLiteral("the index is damaged: %1").arg(problems.join(QStringLiteral("; "))), true};

        if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
            return Failure{sqlError(q), isDamageCode(q.lastError())};
        // A new file reads as 0, the SQLite default, and so passes on to the creation of the
        // tables.
        const int version = q.value(0).toInt();
        // Refused without the damaged flag, because the file may be perfectly good: with
        // kSchemaVersion 1, a file marked 2 stops here.
        if (version > kSchemaVersion)
            return Failure{QStringLiteral("the index was written by a later version (layout %1)").arg(version)};
        // Has to precede the CREATE statements: they would quietly make empty tables in place of
        // the lost ones, and the loss would go unnoticed.
        if (version == kSchemaVersion) {
            // An index of this layout holds all of its tables; one without them lost its content.
            if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
                return Failure{sqlError(q), isDamageCode(q.lastError())};
            QStringList tables;
            while (q.next()) tables << q.value(0).toString();
            QStringList missing;
            for (const char* table : {"study", "series", "image"})
                if (!tables.contains(QLatin1String(table))) missing << QLatin1String(table);
            if (!missing.isEmpty())
                return Failure{QStringLiteral("the index lacks its tables %1").arg(missing.join(QStringLiteral(", "))), true};
        }
        if (!q.exec(QStringLiteral("PRAGMA foreign_keys = ON"))) return Failure{sqlError(q)};
        if (!db.transaction()) return Failure{db.lastError().text(), isDamageCode(db.lastError())};
        for (const char* statement : kSchema)
            if (!q.exec(QString::fromLatin1(statement))) {
                const QSqlError e = q.lastError();
                db.rollback();
                return Failure{e.text(), isDamageCode(e)};
            }
        if (!q.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion))) {
            const QSqlError e = q.lastError();
            db.rollback();
            return Failure{e.text()};
        }
        if (!db.commit()) return Failure{db.lastError().text(), isDamageCode(db.lastError())};
        return std::nullopt;
    };
    // By now the lambda has returned and its database and query objects are destroyed, which
    // fail() needs in order to remove the connection.
    if (const auto failure = prepare()) return fail(failure->message, failure->damaged);
    open_ = true;
    return true;
}

// May be called at any time, also twice or before open(). error_ and damaged_ are kept, so the
// reason for a failed open can still be read afterwards.
void DatabaseIndex::close() {
    if (!QSqlDatabase::contains(connection_)) {
        open_ = false;
        return;
    }
    if (thread_ && QThread::currentThread() != thread_) {
        // Qt Sql connections may only be closed by their own thread; the connection stays until then.
        platform::logError(QStringLiteral("Database : the index %1 was closed from another thread").arg(filePath_));
        // The index counts as closed although its connection is still registered; a later close()
        // on the owning thread finds it by name and removes it.
        open_ = false;
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
    open_ = false;
}

bool DatabaseIndex::isOpen() const { return open_; }

// The gate of the queries and of addInstances(), passed before the connection is touched. `what`
// is the caller's name for the log line.
bool DatabaseIndex::onOwnThread(const char* what) const {
    if (!open_) {
        platform::logError(QStringLiteral("Database : %1: the index is not open").arg(QLatin1String(what)));
        return false;
    }
    if (QThread::currentThread() != thread_) {
        platform::logError(QStringLiteral("Database : %1 was called from another thread than the index's").arg(QLatin1String(what)));
        return false;
    }
    return true;
}

// With the folder /data/db, "/data/db/a/1.dcm" is stored as "a/1.dcm". The slash at the end of the
// prefix keeps "/data/db2/1.dcm" from matching, so that one stays absolute.
QString DatabaseIndex::storedPath(const QString& absolute) const {
    const QString clean = QDir::cleanPath(absolute);
    const QString prefix = folder_ + QLatin1Char('/');
    return clean.startsWith(prefix) ? clean.mid(prefix.size()) : clean;
}

// An absolute path is answered as stored. With the folder /data/db, "a/../1.dcm" becomes
// "/data/db/1.dcm" and passes, while "../1.dcm" becomes "/data/1.dcm" and gives an empty string,
// which callers take as "leave it out".
QString DatabaseIndex::absolutePath(const QString& stored) const {
    if (QDir::isAbsolutePath(stored)) return stored;
    // A relative path is one inside the database folder; one that leaves it is refused.
    const QString path = QDir::cleanPath(folder_ + QLatin1Char('/') + stored);
    if (stored.isEmpty() || !path.startsWith(folder_ + QLatin1Char('/'))) {
        if (!refusedPaths_.contains(stored)) {  // once per path, not at every query
            refusedPaths_.insert(stored);
            platform::logError(QStringLiteral("Database : the index names the file \"%1\" outside the database "
                                              "folder %2; it is left out")
                                   .arg(stored, folder_));
        }
        return QString();
    }
    return path;
}

// Builds the tree with three queries, for studies, series and images, instead of one query per
// study. Hash maps from record ids to vector positions then put each row under its parent.
std::vector<DatabaseStudy> DatabaseIndex::objectsForEntity(DatabaseEntity entity, const DatabasePredicate& predicate) const {
    std::vector<DatabaseStudy> studies;
    if (!onOwnThread("objectsForEntity")) return studies;
    if (!predicate.isValid()) {
        platform::logError(QStringLiteral("Database : objectsForEntity: invalid predicate"));
        return studies;
    }
    if (entity != DatabaseEntity::Study) return studies;

    // The condition on studies, shared by the three queries (the moment goes in bound).
    const std::optional<QDateTime> after = predicate.dateAddedAfterMoment();
    // Each of the three queries has the study table in its FROM part, so the same text fits them.
    // The comparison is strict: a study added exactly at the moment is not answered.
    const QString where = after ? QStringLiteral(" WHERE study.dateAdded > :after") : QString();
    const auto run = [&](QSqlQuery& q, const QString& sql) {
        // Rows are read once from first to last, so the driver need not cache them. The value is
        // bound only when the SQL text has the :after placeholder.
        q.setForwardOnly(true);
        if (!q.prepare(sql)) return false;
        if (after) q.bindValue(QStringLiteral(":after"), after->toMSecsSinceEpoch());
        return q.exec();
    };
    QSqlDatabase db = QSqlDatabase::database(connection_, false);

    QSqlQuery q(db);
    if (!run(q, QStringLiteral("SELECT study.id, studyInstanceUID, patientName, patientID, patientBirthDate, "
                               "studyDescription, studyDate, dateAdded FROM study") +
                    where + QStringLiteral(" ORDER BY study.id"))) {
        platform::logError(QStringLiteral("Database : query failed: %1").arg(sqlError(q)));
        return studies;
    }
    // Study id to position in `studies`. Positions stay right when the vector grows, where
    // pointers to its elements would not.
    QHash<qint64, size_t> byId;
    while (q.next()) {
        DatabaseStudy s;
        s.id = q.value(0).toLongLong();
        s.studyInstanceUID = q.value(1).toString();
        s.name = q.value(2).toString();
        s.patientID = q.value(3).toString();
        // An empty text, stored for an unknown birth date, parses to an invalid QDate.
        s.patientBirthDate = QDate::fromString(q.value(4).toString(), QStringLiteral("yyyyMMdd"));
        s.studyName = q.value(5).toString();
        s.date = fromMsecs(q.value(6)).toLocalTime();
        s.dateAdded = fromMsecs(q.value(7)).toLocalTime();
        byId.insert(s.id, studies.size());
        studies.push_back(std::move(s));
    }
    if (studies.empty()) return studies;

    // The series and images of the studies found.
    QHash<qint64, std::pair<size_t, size_t>> seriesAt;  // series id -> (study index, series index)
    QSqlQuery sq(db);
    if (!run(sq, QStringLiteral("SELECT series.id, series.studyId, seriesInstanceUID, name, modality, seriesNumber "
                                "FROM series JOIN study ON study.id = series.studyId") +
                     where + QStringLiteral(" ORDER BY series.studyId, seriesNumber, series.id"))) {
        platform::logError(QStringLiteral("Database : query failed: %1").arg(sqlError(sq)));
        // The studies read so far are dropped, since without their series they would look like
        // studies that have none.
        return {};
    }
    while (sq.next()) {
        const auto it = byId.constFind(sq.value(1).toLongLong());
        // A series whose study was not among the first query's rows has no record to go into.
        if (it == byId.constEnd()) continue;
        DatabaseSeries series;
        series.id = sq.value(0).toLongLong();
        series.seriesInstanceUID = sq.value(2).toString();
        series.name = sq.value(3).toString();
        series.modality = sq.value(4).toString();
        series.seriesNumber = sq.value(5).toInt();
        auto& list = studies[*it].series;
        // The size before push_back() is the position the series is about to take: the second
        // series of the first study is noted as {0, 1}.
        seriesAt.insert(series.id, {*it, list.size()});
        list.push_back(std::move(series));
    }
    QSqlQuery iq(db);
    if (!run(iq, QStringLiteral("SELECT image.seriesId, image.path FROM image "
                                "JOIN series ON series.id = image.seriesId JOIN study ON study.id = series.studyId") +
                     where + QStringLiteral(" ORDER BY image.seriesId, image.instanceNumber, image.path"))) {
        platform::logError(QStringLiteral("Database : query failed: %1").arg(sqlError(iq)));
        return {};
    }
    while (iq.next()) {
        const auto it = seriesAt.constFind(iq.value(0).toLongLong());
        if (it == seriesAt.constEnd()) continue;
        const QString path = absolutePath(iq.value(1).toString());
        if (!path.isEmpty()) studies[it->first].series[it->second].imagePaths << path;
    }
    return studies;
}

// Uses the same order as objectsForEntity(), so both give a series' files in the same sequence.
QStringList DatabaseIndex::imagePathsOfSeries(qint64 seriesId) const {
    QStringList paths;
    if (!onOwnThread("imagePathsOfSeries")) return paths;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QStringLiteral("SELECT path FROM image WHERE seriesId = :series ORDER BY instanceNumber, path"));
    q.bindValue(QStringLiteral(":series"), seriesId);
    if (!q.exec()) {
        platform::logError(QStringLiteral("Database : query failed: %1").arg(sqlError(q)));
        return paths;
    }
    while (q.next()) {
        const QString path = absolutePath(q.value(0).toString());
        if (!path.isEmpty()) paths << path;
    }
    return paths;
}

// Also answers 0 when the index is closed, the thread is wrong or the query fails; the log line
// tells these from an empty index.
qint64 DatabaseIndex::imageCount() const {
    if (!onOwnThread("imageCount")) return 0;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM image")) || !q.next()) {
        platform::logError(QStringLiteral("Database : query failed: %1").arg(sqlError(q)));
        return 0;
    }
    return q.value(0).toLongLong();
}

// The UIDs are collected in one pass, so a caller can test many files without a query for each. A
// failure gives an empty set and a log line.
QSet<QString> DatabaseIndex::sopInstanceUIDs() const {
    QSet<QString> uids;
    if (!onOwnThread("sopInstanceUIDs")) return uids;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT sopInstanceUID FROM image"))) {
        platform::logError(QStringLiteral("Database : query failed: %1").arg(sqlError(q)));
        return uids;
    }
    while (q.next()) uids.insert(q.value(0).toString());
    return uids;
}

// For each instance, finds or creates the study, then the series, then inserts the image, as each
// row needs the id of its parent. An SQL failure on the way undoes the whole batch; an instance
// that is merely skipped does not.
DatabaseAddResult DatabaseIndex::addInstances(const std::vector<DatabaseInstance>& instances, const QDateTime& dateAdded,
                                              const std::vector<QDateTime>& perFileDateAdded) {
    DatabaseAddResult result;
    if (!onOwnThread("addInstances")) {
        result.error = open_ ? QStringLiteral("wrong thread") : QStringLiteral("the index is not open");
        return result;
    }
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.transaction()) {
        result.error = db.lastError().text();
        return result;
    }
    // Prepared once and run again for each instance with new values, which spares SQLite parsing
    // the same text for every file.
    QSqlQuery findImage(db), findStudy(db), insertStudy(db), touchStudy(db), findSeries(db), insertSeries(db),
        insertImage(db);
    findImage.prepare(QStringLiteral("SELECT 1 FROM image WHERE sopInstanceUID = :sop"));
    findStudy.prepare(QStringLiteral("SELECT id, dateAdded FROM study WHERE studyInstanceUID = :uid"));
    insertStudy.prepare(QStringLiteral(
        "INSERT INTO study (studyInstanceUID, patientName, patientID, patientBirthDate, studyDescription, studyDate, dateAdded) "
        "VALUES (:uid, :name, :pid, :birth, :description, :date, :added)"));
    touchStudy.prepare(QStringLiteral("UPDATE study SET dateAdded = :added WHERE id = :id"));
    findSeries.prepare(QStringLiteral("SELECT id, studyId FROM series WHERE seriesInstanceUID = :uid"));
    insertSeries.prepare(QStringLiteral(
        "INSERT INTO series (studyId, seriesInstanceUID, name, modality, seriesNumber) "
        "VALUES (:study, :uid, :name, :modality, :number)"));
    insertImage.prepare(QStringLiteral(
        "INSERT INTO image (seriesId, sopInstanceUID, path, instanceNumber) VALUES (:series, :sop, :path, :number)"));

    // Rolls back and clears the counts, so that a failed result does not report images that are no
    // longer there; ok is still false at this point.
    const auto abort = [&](const QSqlQuery& q) {
        result.error = sqlError(q);
        db.rollback();
        result.added = result.alreadyIndexed = result.studiesTouched = 0;
        return result;
    };

    QHash<qint64, qint64> newestAdded;  // study id -> date added of its newest new image (ms)
    for (size_t i = 0; i < instances.size(); ++i) {
        const DatabaseInstance& in = instances[i];
        // The lookup sees rows inserted earlier in this transaction, so a UID that occurs twice in
        // one batch is counted as already indexed the second time instead of breaking the UNIQUE
        // rule.
        findImage.bindValue(QStringLiteral(":sop"), text(in.sopInstanceUID));
        if (!findImage.exec()) return abort(findImage);
        const bool known = findImage.next();
        // finish() ends the read but keeps the statement prepared for the next instance. Values of
        // a row have to be taken before it, as done below.
        findImage.finish();
        if (known) {
            ++result.alreadyIndexed;
            continue;
        }
        // The list may be shorter than the batch: with three instances and one date, the second
        // and third get `dateAdded`. An invalid entry falls back to it as well.
        const QDateTime added = i < perFileDateAdded.size() && perFileDateAdded[i].isValid() ? perFileDateAdded[i] : dateAdded;

        findStudy.bindValue(QStringLiteral(":uid"), text(in.studyInstanceUID));
        if (!findStudy.exec()) return abort(findStudy);
        qint64 studyId = 0;
        // A study already there keeps its patient and description fields; they come from the
        // instance that created it.
        if (findStudy.next()) {
            studyId = findStudy.value(0).toLongLong();
            findStudy.finish();
        } else {
            findStudy.finish();
            insertStudy.bindValue(QStringLiteral(":uid"), text(in.studyInstanceUID));
            insertStudy.bindValue(QStringLiteral(":name"), text(in.patientName));
            insertStudy.bindValue(QStringLiteral(":pid"), text(in.patientID));
            insertStudy.bindValue(QStringLiteral(":birth"),
                                  text(in.patientBirthDate.isValid() ? in.patientBirthDate.toString(QStringLiteral("yyyyMMdd")) : QString()));
            insertStudy.bindValue(QStringLiteral(":description"), text(in.studyDescription));
            insertStudy.bindValue(QStringLiteral(":date"), msecs(in.studyDateTime));
            // The column is NOT NULL, so the row starts with this image's date; the loop after the
            // instances sets the newest one.
            insertStudy.bindValue(QStringLiteral(":added"), added.toMSecsSinceEpoch());
            if (!insertStudy.exec()) return abort(insertStudy);
            studyId = insertStudy.lastInsertId().toLongLong();
        }

        findSeries.bindValue(QStringLiteral(":uid"), text(in.seriesInstanceUID));
        if (!findSeries.exec()) return abort(findSeries);
        qint64 seriesId = 0;
        if (findSeries.next()) {
            seriesId = findSeries.value(0).toLongLong();
            const qint64 owner = findSeries.value(1).toLongLong();
            findSeries.finish();
            // Such an instance counts neither as added nor as already indexed, so the two counts
            // can sum to less than the batch.
            if (owner != studyId) {
                // A series belongs to one study: an image that claims otherwise is not indexed.
                platform::logError(QStringLiteral("Database : %1 names series %2 of another study; not indexed")
                                       .arg(in.path, in.seriesInstanceUID));
                continue;
            }
        } else {
            findSeries.finish();
            insertSeries.bindValue(QStringLiteral(":study"), studyId);
            insertSeries.bindValue(QStringLiteral(":uid"), text(in.seriesInstanceUID));
            insertSeries.bindValue(QStringLiteral(":name"), text(in.seriesDescription));
            insertSeries.bindValue(QStringLiteral(":modality"), text(in.modality));
            insertSeries.bindValue(QStringLiteral(":number"), in.seriesNumber);
            if (!insertSeries.exec()) return abort(insertSeries);
            seriesId = insertSeries.lastInsertId().toLongLong();
        }

        insertImage.bindValue(QStringLiteral(":series"), seriesId);
        insertImage.bindValue(QStringLiteral(":sop"), text(in.sopInstanceUID));
        insertImage.bindValue(QStringLiteral(":path"), text(storedPath(in.path)));
        insertImage.bindValue(QStringLiteral(":number"), in.instanceNumber);
        if (!insertImage.exec()) return abort(insertImage);
        ++result.added;
        const qint64 ms = added.toMSecsSinceEpoch();
        // Keeps the maximum: images of one study dated 1000, 3000 and 2000 leave 3000, whatever
        // their order.
        auto it = newestAdded.find(studyId);
        if (it == newestAdded.end()) newestAdded.insert(studyId, ms);
        else if (*it < ms) *it = ms;
    }
    // One update per study that received an image. A study whose images were all known is not in
    // the map and keeps its date.
    for (auto it = newestAdded.cbegin(); it != newestAdded.cend(); ++it) {
        touchStudy.bindValue(QStringLiteral(":added"), it.value());
        touchStudy.bindValue(QStringLiteral(":id"), it.key());
        if (!touchStudy.exec()) return abort(touchStudy);
    }
    if (!db.commit()) {
        result.error = db.lastError().text();
        db.rollback();
        result.added = result.alreadyIndexed = result.studiesTouched = 0;
        return result;
    }
    // The map has one entry per study, so its size is the count. ok is set only now, after the
    // commit has succeeded.
    result.studiesTouched = int(newestAdded.size());
    result.ok = true;
    return result;
}
