// The database against damage and hostile identifiers: an index that lost its content while the
// image files are there, a rebuild cut short by quitting, study and image identifiers that would
// name folders outside the images folder or share a file name, partial copies left by a killed
// import, and stored paths that lead out of the database folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <QDateTime>
#include <QSet>

#include <QThread>

#include <algorithm>
#include <functional>
#include <future>
#include <optional>

#include "HostFixtures.h"
#include "TestSupport.h"
#include "host/database/BrowserController.h"
#include "host/database/DatabaseImporter.h"
#include "host/database/DatabaseIndex.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "tests/support/host/DatabaseFixtures.h"

namespace {

using mxtest::homePath;
using hostfx::importAndWait;
using hostfx::sopOf;

const QString kRecoveryStudyUID = QStringLiteral("1.2.826.0.1.3680043.9.7001.40");
const QString kSeriesUID = QStringLiteral("1.2.826.0.1.3680043.9.7001.40.1");

// Writes one slice per SOP Instance UID into `dir` (files IM<n>.dcm) and answers their paths.
QStringList writeImages(const QString& dir, const QStringList& sopUIDs, const QString& studyUID = kRecoveryStudyUID,
                        const QString& seriesUID = kSeriesUID) {
    QDir().mkpath(dir);
    QStringList paths;
    for (int k = 0; k < sopUIDs.size(); ++k) {
        hostfx::SliceSpec spec;
        spec.studyUID = studyUID;
        spec.seriesUID = seriesUID;
        spec.sopUID = sopUIDs[k];
        spec.instanceNumber = k + 1;
        spec.origin[2] = k;
        spec.stored = hostfx::rampValues(spec.rows, spec.columns, 10 * k);
        const QString path = QDir(dir).filePath(QStringLiteral("IM%1.dcm").arg(k + 1));
        EXPECT_TRUE(hostfx::writeSlice(path, spec));
        paths << path;
    }
    return paths;
}

QStringList sampleUIDs(int count) {
    QStringList uids;
    for (int k = 1; k <= count; ++k) uids << kSeriesUID + QStringLiteral(".%1").arg(k);
    return uids;
}

QStringList indexedPaths(BrowserController* browser) {
    DatabaseIndex* db = browser->database();
    QStringList paths;
    for (const DatabaseStudy& study : db->objectsForEntity(db->studyEntity(), DatabasePredicate()))
        for (const DatabaseSeries& series : study.series) paths << series.imagePaths;
    return paths;
}

// Runs SQL on an index file through a connection of its own.
void runSql(const QString& indexPath, const QStringList& statements) {
    const QString name = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(indexPath);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString& statement : statements) ASSERT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// A database folder with the sample images imported (copied into DATABASE/); answers the folder.
QString importedDatabase(const QString& name, int images = 4) {
    const QString folder = homePath(name);
    BrowserController browser(folder);
    const DatabaseImportReport report = importAndWait(&browser, writeImages(homePath(name + QStringLiteral("-incoming")), sampleUIDs(images)));
    EXPECT_EQ(report.added, images);
    return folder;
}

}  // namespace

// Each case spoils the index of a database whose images folder holds four images; the next
// browser must find the four images again.
TEST(DatabaseRecovery, AnIndexThatLostItsContentIsRebuiltFromTheImageFiles) {
    struct Case {
        const char* name;
        std::function<void(const QString& indexPath)> spoil;
        bool keptAside;  // the spoilt index is kept beside the new one
    };
    const Case cases[] = {
        {"zero-byte index",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
         },
         false},
        {"index removed", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }, false},
        {"image table dropped", [](const QString& path) { runSql(path, {"DROP TABLE image"}); }, true},
        {"every table dropped",
         [](const QString& path) { runSql(path, {"DROP TABLE image", "DROP TABLE series", "DROP TABLE study"}); }, true},
        {"rows deleted", [](const QString& path) { runSql(path, {"DELETE FROM image", "DELETE FROM series", "DELETE FROM study"}); },
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = importedDatabase(QStringLiteral("db%1").arg(++n));
        const QString indexPath = folder + QStringLiteral("/Database.sqlite");
        c.spoil(indexPath);

        platform::LogCapture log;
        BrowserController browser(folder);
        ASSERT_TRUE(browser.database()->isOpen());
        ASSERT_TRUE(mxtest::clock().runUntil([&] { return !browser.isImporting(); }));
        const QStringList paths = indexedPaths(&browser);
        EXPECT_EQ(paths.size(), 4);
        for (const QString& path : paths) EXPECT_TRUE(path.startsWith(browser.imagesFolder() + QLatin1Char('/')));
        EXPECT_GE(log.errorCount(), 1u);
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("Database.sqlite.damaged-*")}, QDir::Files).size(), c.keptAside ? 1 : 0);
        EXPECT_FALSE(QFileInfo::exists(folder + QLatin1Char('/') + BrowserController::rebuildMarkerFileName()));
    }
    // A new database without images stays empty and builds nothing.
    platform::LogCapture log;
    BrowserController fresh(homePath(QStringLiteral("fresh")));
    EXPECT_TRUE(fresh.database()->isOpen());
    EXPECT_FALSE(fresh.isImporting());
    EXPECT_EQ(log.errorCount(), 0u);
}

// A rebuild cut short by quitting is recorded on disk, and the next run rebuilds.
TEST(DatabaseRecovery, ARebuildCutShortIsFinishedByTheNextRun) {
    const QString folder = importedDatabase(QStringLiteral("db"));
    const QString indexPath = folder + QStringLiteral("/Database.sqlite");
    {
        QFile file(indexPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("not an index; ").repeated(100));
    }
    {
        // Every worker is busy until the application has quit, so that the rebuild cannot finish
        // before (on a loaded machine it otherwise may, while the main queue is drained).
        std::promise<void> quit;
        std::shared_future<void> quitted = quit.get_future().share();
        for (int i = 0; i < std::max(4, QThread::idealThreadCount()); ++i) platform::Dispatch::globalAsync([quitted] { quitted.wait(); });
        {
            platform::LogCapture log;
            BrowserController quitting(folder);
            ASSERT_TRUE(quitting.database()->isOpen());  // the damaged index is replaced, a rebuild queued
            mxtest::clock().drain();                     // the rebuild is handed to a worker
            EXPECT_TRUE(quitting.isImporting());
        }  // the application quits before the rebuilt index is written
        quit.set_value();
    }
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();
    EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + BrowserController::rebuildMarkerFileName()));

    platform::LogCapture log;
    BrowserController next(folder);
    ASSERT_TRUE(next.database()->isOpen());
    EXPECT_TRUE(log.contains("did not finish"));
    ASSERT_TRUE(mxtest::clock().runUntil([&] { return !next.isImporting(); }));
    EXPECT_EQ(indexedPaths(&next).size(), 4);
    EXPECT_FALSE(QFileInfo::exists(folder + QLatin1Char('/') + BrowserController::rebuildMarkerFileName()));
}

// Study Instance UIDs that would name the images folder's parent, the folder itself or a hidden
// folder get a folder of their own inside the images folder, and a rebuild finds their images.
TEST(DatabaseRecovery, StudyFoldersStayInsideTheImagesFolder) {
    const QStringList studyUIDs = {QStringLiteral(".."), QStringLiteral("."), QStringLiteral(".1.2.3"),
                                   QStringLiteral("../../x")};
    const QString folder = homePath(QStringLiteral("db"));
    {
        BrowserController browser(folder);
        for (int s = 0; s < studyUIDs.size(); ++s) {
            SCOPED_TRACE(studyUIDs[s].toStdString());
            const QString images = browser.imagesFolder();
            DatabaseInstance instance;
            instance.studyInstanceUID = studyUIDs[s];
            instance.sopInstanceUID = QStringLiteral("1.2.3.%1").arg(s);
            const QString destination = DatabaseImporter::destinationFor(instance, images);
            const QFileInfo info(destination);
            EXPECT_EQ(QFileInfo(info.absolutePath()).absolutePath(), images);  // <images>/<study>/<file>
            EXPECT_FALSE(info.dir().dirName().startsWith(QLatin1Char('.')));

            const QStringList files = writeImages(homePath(QStringLiteral("incoming%1").arg(s)),
                                                  {QStringLiteral("1.2.826.0.1.3680043.9.7001.50.%1").arg(s)}, studyUIDs[s],
                                                  QStringLiteral("1.2.826.0.1.3680043.9.7001.50.%1").arg(s));
            const DatabaseImportReport report = importAndWait(&browser, files);
            EXPECT_EQ(report.added, 1);
            EXPECT_EQ(report.copied, 1);
        }
        for (const QString& path : indexedPaths(&browser))
            EXPECT_TRUE(path.startsWith(browser.imagesFolder() + QLatin1Char('/'))) << path.toStdString();
        EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.dcm")}, QDir::Files).isEmpty());
    }
    // A rebuild walks the images folder only: every image is still there.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/Database.sqlite")));
    BrowserController browser(folder);
    browser.database();
    ASSERT_TRUE(mxtest::clock().runUntil([&] { return !browser.isImporting(); }));
    EXPECT_EQ(indexedPaths(&browser).size(), studyUIDs.size());
}

// SOP Instance UIDs that turn into the same characters keep files of their own; a file of another
// image already at an image's place is never taken for its copy.
TEST(DatabaseRecovery, EveryImageKeepsAFileOfItsOwn) {
    const QStringList uids = {QStringLiteral("1.2.3.4/5"), QStringLiteral("1.2.3.4_5"), QStringLiteral("1.2.3.4*5"),
                              QStringLiteral("1.2.3.4.5"), QStringLiteral(".."), QStringLiteral("__")};
    BrowserController* browser = BrowserController::currentBrowser();
    const DatabaseImportReport report = importAndWait(browser, writeImages(homePath(QStringLiteral("incoming")), uids));
    EXPECT_TRUE(report.skipped.empty());
    EXPECT_EQ(report.added, uids.size());
    EXPECT_EQ(report.copied, uids.size());
    const QStringList paths = indexedPaths(browser);
    ASSERT_EQ(paths.size(), uids.size());
    QStringList found;
    for (const QString& path : paths) {
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
        EXPECT_FALSE(QFileInfo(path).fileName().startsWith(QLatin1Char('.'))) << path.toStdString();
        found << sopOf(path);
    }
    found.sort();
    QStringList expected = uids;
    expected.sort();
    EXPECT_EQ(found, expected);  // each path holds its own image
    EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()).size(), uids.size());

    // A file of another image sits where the next image's copy goes: it is neither taken for that
    // copy nor replaced; the image is reported as not imported.
    const QString newUID = QStringLiteral("1.2.826.0.1.3680043.9.7001.60.1");
    const QStringList incoming = writeImages(homePath(QStringLiteral("more")), {newUID});
    DatabaseInstance instance;
    QString reason;
    ASSERT_TRUE(DatabaseImporter::readInstance(incoming[0], instance, reason));
    const QString destination = DatabaseImporter::destinationFor(instance, browser->imagesFolder());
    ASSERT_TRUE(QFile::copy(paths[0], destination));
    platform::LogCapture log;
    const DatabaseImportReport second = importAndWait(browser, incoming);
    EXPECT_EQ(second.added, 0);
    ASSERT_EQ(second.skipped.size(), 1u);
    EXPECT_TRUE(second.skipped[0].reason.contains(QStringLiteral("holds another image"))) << second.skipped[0].reason.toStdString();
    EXPECT_EQ(sopOf(destination), sopOf(paths[0]));
    EXPECT_EQ(indexedPaths(browser).size(), uids.size());
    // An unreadable file at that place is replaced by the copy.
    {
        QFile file(destination);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("rubbish");
    }
    const DatabaseImportReport third = importAndWait(browser, incoming);
    EXPECT_EQ(third.added, 1);
    EXPECT_EQ(sopOf(destination), newUID);
}

// Partial copies left by an import killed mid-copy go when the database opens; a recent one (an
// import that may still run) stays.
TEST(DatabaseRecovery, StalePartialCopiesAreRemovedWhenTheDatabaseOpens) {
    const QString folder = importedDatabase(QStringLiteral("db"), 1);
    const QString study = QDir(folder + QStringLiteral("/DATABASE")).filePath(kRecoveryStudyUID);
    ASSERT_TRUE(QFileInfo(study).isDir());
    auto plant = [&](const QString& name, qint64 ageSeconds) {
        const QString path = QDir(study).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.flush();
        EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        return path;
    };
    const QString stale = plant(QStringLiteral("1.2.3.dcm.part-") + QUuid::createUuid().toString(QUuid::Id128), 2 * 3600);
    const QString recent = plant(QStringLiteral("1.2.4.dcm.part-") + QUuid::createUuid().toString(QUuid::Id128), 60);

    platform::LogCapture log;
    BrowserController browser(folder);
    ASSERT_TRUE(browser.database()->isOpen());
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(recent));
    EXPECT_TRUE(log.contains("did not finish"));
    EXPECT_EQ(indexedPaths(&browser).size(), 1);
    EXPECT_FALSE(browser.isImporting());  // an index with its images needs no rebuild
}

// Relative paths in the index that lead outside the database folder are never answered.
TEST(DatabaseRecovery, StoredPathsLeavingTheDatabaseFolderAreRefused) {
    const QString folder = importedDatabase(QStringLiteral("db"), 4);
    runSql(folder + QStringLiteral("/Database.sqlite"),
           {QStringLiteral("UPDATE image SET path = '../../../../etc/hostname' WHERE instanceNumber = 1"),
            QStringLiteral("UPDATE image SET path = 'DATABASE/../../outside.dcm' WHERE instanceNumber = 2"),
            QStringLiteral("UPDATE image SET path = '..' WHERE instanceNumber = 3")});
    platform::LogCapture log;
    BrowserController browser(folder);
    DatabaseIndex* db = browser.database();
    const std::vector<DatabaseStudy> studies = db->objectsForEntity(db->studyEntity(), DatabasePredicate());
    ASSERT_EQ(studies.size(), 1u);
    ASSERT_EQ(studies[0].series.size(), 1u);
    const QStringList paths = studies[0].series[0].imagePaths;
    ASSERT_EQ(paths.size(), 1);
    EXPECT_TRUE(paths[0].startsWith(folder + QStringLiteral("/DATABASE/")));
    EXPECT_EQ(browser.imagePathsOfSeries(studies[0].series[0].id), paths);
    EXPECT_TRUE(log.contains("outside the database folder"));
    EXPECT_EQ(log.errorCount(), 3u);  // each refused path is reported once, however often it is asked for
}
