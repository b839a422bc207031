// The host database: importing a folder (copies, index rows, non-DICOM files skipped, no
// duplicates on a second import), the "studies added since" query the plug-in polls with, the
// index surviving a reopen (and a moved folder), a damaged index file, the database folder
// settings, the database window and the window's screen-change hook point.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QStatusBar>
#include <QTreeWidget>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <cerrno>
#include <new>
#include <optional>

#include "HostFixtures.h"
#include "TestSupport.h"
#include "host/database/BrowserController.h"
#include "host/database/DatabaseImporter.h"
#include "host/database/DatabaseIndex.h"
#include "host/database/DatabaseWindow.h"
#include "host/plugins/HostInfo.h"
#include "platform/Dispatch.h"
#include "platform/FolderFiles.h"
#include "platform/Hooks.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "tests/support/host/DatabaseFixtures.h"

namespace {

using mxtest::homePath;
using hostfx::importAndWait;
using hostfx::sopOf;

const QString kStudyUID = QStringLiteral("1.2.826.0.1.3680043.9.7001.20");
const QString kBlankSeriesUID = QStringLiteral("1.2.826.0.1.3680043.9.7001.20.1");
const QString kScoutSeriesUID = QStringLiteral("1.2.826.0.1.3680043.9.7001.20.2");

bool setText(const QString& path, const DcmTagKey& tag, const char* value) {
    DcmFileFormat file;
    if (file.loadFile(QFile::encodeName(path).constData()).bad()) return false;
    if (file.loadAllDataIntoMemory().bad()) return false;
    if (file.getDataset()->putAndInsertString(tag, value).bad()) return false;
    return file.saveFile(QFile::encodeName(path).constData()).good();
}

struct SeriesSpec {
    QString uid;
    const char* description;
    int number;
    int images;
};

// Writes one study of the given series into `dir` (files "<series number>-<instance>.dcm", the
// instances written in reverse order so that file order is not instance order) and a text file.
// Patient "Phantom^Jaw", study date 2024-01-31 10:20:30.
void writeStudy(const QString& dir, const QString& studyUID, const std::vector<SeriesSpec>& series,
                const QString& patientName = QStringLiteral("Phantom^Jaw")) {
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const SeriesSpec& s : series) {
        for (int k = s.images; k >= 1; --k) {
            hostfx::SliceSpec spec;
            spec.studyUID = studyUID;
            spec.seriesUID = s.uid;
            spec.sopUID = s.uid + QStringLiteral(".%1").arg(k);
            spec.instanceNumber = k;
            spec.patientName = patientName;
            spec.origin[2] = k;
            spec.stored = hostfx::rampValues(spec.rows, spec.columns, 10 * k);
            const QString path = QDir(dir).filePath(QStringLiteral("%1-%2.dcm").arg(s.number).arg(10 - k));
            ASSERT_TRUE(hostfx::writeSlice(path, spec));
            ASSERT_TRUE(setText(path, DCM_SeriesDescription, s.description));
            ASSERT_TRUE(setText(path, DCM_SeriesNumber, QByteArray::number(s.number).constData()));
            ASSERT_TRUE(setText(path, DCM_StudyTime, "102030"));
        }
    }
    ASSERT_TRUE(hostfx::writeText(QDir(dir).filePath(QStringLiteral("notes.txt"))));
}

// The study of most tests: "Blank CT" (3 images) and "Scout" (2 images), plus notes.txt.
QString writeSampleStudy(const QString& dir) {
    writeStudy(dir, kStudyUID, {{kBlankSeriesUID, "Blank CT", 1, 3}, {kScoutSeriesUID, "Scout", 2, 2}});
    return dir;
}

bool waitUntilIdle(BrowserController* browser) {
    return mxtest::clock().runUntil([browser] { return !browser->isImporting(); });
}

std::vector<DatabaseStudy> allStudies(BrowserController* browser) {
    DatabaseIndex* db = browser->database();
    return db->objectsForEntity(db->studyEntity(), DatabasePredicate());
}

const DatabaseSeries* seriesNamed(const DatabaseStudy& study, const QString& name) {
    for (const DatabaseSeries& s : study.series)
        if (s.name == name) return &s;
    return nullptr;
}

}  // namespace

TEST(Database, ImportCopiesFilesIndexesThemAndSkipsOtherFiles) {
    const QString source = writeSampleStudy(homePath(QStringLiteral("incoming")));
    BrowserController* browser = BrowserController::currentBrowser();
    ASSERT_EQ(browser->databaseFolder(), QDir::cleanPath(mxtest::databaseDir()));
    EXPECT_EQ(browser->documentsDirectory(), browser->databaseFolder());

    // As the blank-study command does: copy on for the call only. The preference counts at the
    // call, so restoring it right after must not turn the copy off.
    auto& defaults = platform::UserDefaults::standard();
    defaults.setBool(true, QStringLiteral("COPYDATABASE"));
    defaults.setInteger(0, QStringLiteral("COPYDATABASEMODE"));
    platform::LogCapture log;
    std::optional<DatabaseImportReport> report;
    QObject context;  // the browser outlives the test: the connection ends with it
    QObject::connect(browser, &BrowserController::importDidFinish, &context,
                     [&report](const DatabaseImportReport& r) { report = r; });
    browser->addFilesAndFolderToDatabase({source});
    defaults.setBool(false, QStringLiteral("COPYDATABASE"));  // put back at once, as the caller does
    EXPECT_TRUE(browser->isImporting());
    ASSERT_TRUE(mxtest::clock().runUntil([&] { return report.has_value(); }));
    EXPECT_FALSE(browser->isImporting());

    EXPECT_TRUE(report->ok()) << report->error.toStdString();
    EXPECT_TRUE(report->copyFiles);
    EXPECT_EQ(report->filesFound, 6);
    EXPECT_EQ(report->added, 5);
    EXPECT_EQ(report->copied, 5);
    ASSERT_EQ(report->skipped.size(), 1u);
    EXPECT_TRUE(report->skipped[0].path.endsWith(QStringLiteral("notes.txt")));
    EXPECT_TRUE(log.contains("notes.txt skipped: not a DICOM"));

    const std::vector<DatabaseStudy> studies = allStudies(browser);
    ASSERT_EQ(studies.size(), 1u);
    const DatabaseStudy& study = studies[0];
    EXPECT_EQ(study.studyInstanceUID, kStudyUID);
    EXPECT_EQ(study.name, QStringLiteral("Phantom Jaw"));
    EXPECT_EQ(study.patientID, QStringLiteral("MX-0001"));
    EXPECT_EQ(study.date, QDateTime(QDate(2024, 1, 31), QTime(10, 20, 30)));
    EXPECT_EQ(study.dateAdded, mxtest::clock().currentDateTime());
    ASSERT_EQ(study.series.size(), 2u);
    EXPECT_EQ(study.series[0].name, QStringLiteral("Blank CT"));  // series-number order
    EXPECT_EQ(study.series[1].name, QStringLiteral("Scout"));
    EXPECT_EQ(study.series[0].modality, QStringLiteral("CT"));

    // The index points at the copies, in instance order; the copies are the same images.
    const DatabaseSeries& blank = study.series[0];
    ASSERT_EQ(blank.imagePaths.size(), 3);
    for (int k = 0; k < 3; ++k) {
        const QString path = blank.imagePaths[k];
        EXPECT_TRUE(path.startsWith(browser->imagesFolder() + QLatin1Char('/'))) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).isFile());
        EXPECT_EQ(sopOf(path), kBlankSeriesUID + QStringLiteral(".%1").arg(k + 1));
    }
    EXPECT_EQ(browser->imagePathsOfSeries(blank.id), blank.imagePaths);
    EXPECT_TRUE(QFileInfo::exists(QDir(source).filePath(QStringLiteral("1-9.dcm"))));  // originals stay
    EXPECT_TRUE(QFileInfo(browser->databaseFolder() + QStringLiteral("/Database.sqlite")).isFile());
}

TEST(Database, ImportingAgainAddsNothingAndNewSeriesJoinTheirStudy) {
    const QString source = writeSampleStudy(homePath(QStringLiteral("incoming")));
    BrowserController* browser = BrowserController::currentBrowser();
    mxtest::clock().setCurrentDateTime(QDateTime(QDate(2026, 2, 3), QTime(9, 0, 0)));
    const DatabaseImportReport first = importAndWait(browser, {source});
    EXPECT_EQ(first.added, 5);

    mxtest::clock().advance(60);
    const DatabaseImportReport again = importAndWait(browser, {source, QDir(source).filePath(QStringLiteral("2-8.dcm"))});
    EXPECT_TRUE(again.ok());
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.alreadyIndexed, 6);  // the file named twice counts twice
    EXPECT_EQ(again.copied, 0);
    std::vector<DatabaseStudy> studies = allStudies(browser);
    ASSERT_EQ(studies.size(), 1u);
    EXPECT_EQ(studies[0].dateAdded, QDateTime(QDate(2026, 2, 3), QTime(9, 0, 0)));  // nothing new: unchanged
    int copies = 0;
    for (QDirIterator it(browser->imagesFolder(), QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++copies;
    EXPECT_EQ(copies, 5);

    // A new series of the same study joins it, and the study counts as added again.
    const QString more = homePath(QStringLiteral("more"));
    writeStudy(more, kStudyUID, {{kStudyUID + QStringLiteral(".3"), "Pano", 3, 1}});
    mxtest::clock().advance(60);
    const DatabaseImportReport third = importAndWait(browser, {more});
    EXPECT_EQ(third.added, 1);
    studies = allStudies(browser);
    ASSERT_EQ(studies.size(), 1u);
    EXPECT_EQ(studies[0].series.size(), 3u);
    EXPECT_EQ(studies[0].dateAdded, QDateTime(QDate(2026, 2, 3), QTime(9, 2, 0)));
}

// A folder, a sub-folder or a file that cannot be read (no permission, out of memory) fails the
// import with the reason, and what could be read is indexed all the same; the window's status bar
// says so. The failures are injected (platform::accessFault): the tests may run as the superuser,
// whom a folder's mode 000 does not stop (FolderFilesTest reads a folder of mode 000 as a user it
// stops). A link to /dev/zero is no image file: skipped with what it is, the import done.
TEST(DatabaseWindow, AnImportOfWhatCannotBeReadFailsAndSaysWhy) {
    BrowserController* browser = BrowserController::currentBrowser();
    DatabaseWindow* window = browser->window();
    window->show();
    struct Reset {
        ~Reset() {
            platform::accessFault() = nullptr;
            platform::readFault() = nullptr;
        }
    } reset;
    struct Case {
        const char* name;
        QString failing;  // relative to the source folder ("" the folder itself)
        int error;
        int added;
        QString reason;   // the report's error, the path of `failing` after it
        int readFailsAfter = -1;  // the reading of `failing` stops after so many entries (-1: its opening fails)
    };
    const Case cases[] = {
        {"the folder", QString(), EACCES, 0, QStringLiteral("the folder could not be read: Permission denied")},
        {"the folder, out of memory", QString(), ENOMEM, 0, QStringLiteral("the folder could not be read: Cannot allocate memory")},
        {"a sub-folder", QStringLiteral("/sub"), EACCES, 2, QStringLiteral("the folder could not be read: Permission denied")},
        {"a file", QStringLiteral("/sub/1-9.dcm"), EACCES, 3, QStringLiteral("the file could not be opened: Permission denied")},
        {"a sub-folder whose reading stops after one image", QStringLiteral("/sub"), ENOMEM, 3,
         QStringLiteral("the folder could not be read: Cannot allocate memory"), 1},
    };
    int study = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A study of its own each time: two images in the folder, two in its sub-folder.
        const QString uid = QStringLiteral("1.2.826.0.1.3680043.9.7001.30.%1").arg(++study);
        const QString source = homePath(QStringLiteral("unreadable-%1").arg(study));
        writeStudy(source, uid, {{uid + QStringLiteral(".1"), "Top", 2, 2}});
        writeStudy(source + QStringLiteral("/sub"), uid, {{uid + QStringLiteral(".2"), "Sub", 1, 2}});
        const QString failing = source + c.failing;
        if (c.readFailsAfter < 0) {
            platform::accessFault() = [failing, error = c.error](const QString& path) { return path == failing ? error : 0; };
        } else {
            platform::accessFault() = nullptr;
            platform::readFault() = [failing, error = c.error, after = c.readFailsAfter](const QString& folder, int listed) {
                return folder == failing && listed == after ? error : 0;
            };
        }
        platform::LogCapture log;
        const DatabaseImportReport report = importAndWait(browser, {source});
        mxtest::clock().drain();
        EXPECT_FALSE(report.ok());
        EXPECT_EQ(report.error, QStringLiteral("%1 (%2)").arg(c.reason, failing));
        ASSERT_EQ(report.unreadable.size(), 1u);
        EXPECT_EQ(report.unreadable[0].path, failing);
        EXPECT_EQ(report.added, c.added);
        const QString status = window->statusBar()->currentMessage();
        if (c.added == 0)
            EXPECT_EQ(status, QStringLiteral("Import failed: %1").arg(report.error));
        else
            EXPECT_EQ(status, QStringLiteral("Import failed: %1 (%2 images added, 0 already in the database)").arg(report.error).arg(c.added));
        EXPECT_FALSE(log.contains("import finished"));
        EXPECT_TRUE(log.contains(report.error.toStdString()));
    }
    platform::accessFault() = nullptr;
    platform::readFault() = nullptr;

    // A link to /dev/zero among the images: skipped as what it is; the import is done.
    const QString uid = QStringLiteral("1.2.826.0.1.3680043.9.7001.31");
    const QString source = homePath(QStringLiteral("with-device"));
    writeStudy(source, uid, {{uid + QStringLiteral(".1"), "Top", 2, 2}});
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), source + QStringLiteral("/zero.dcm")));
    const DatabaseImportReport report = importAndWait(browser, {source});
    EXPECT_TRUE(report.ok()) << report.error.toStdString();
    EXPECT_EQ(report.added, 2);
    bool told = false;
    for (const DatabaseSkippedFile& skipped : report.skipped)
        if (skipped.path == source + QStringLiteral("/zero.dcm"))
            told = skipped.reason == QStringLiteral("not a regular file (a link to a character device)");
    EXPECT_TRUE(told);
    window->close();
}

TEST(Database, StudiesAddedSinceAMoment) {
    BrowserController* browser = BrowserController::currentBrowser();
    const QDateTime start(QDate(2026, 2, 3), QTime(9, 0, 0));
    mxtest::clock().setCurrentDateTime(start);
    importAndWait(browser, {writeSampleStudy(homePath(QStringLiteral("old")))});
    mxtest::clock().advance(180);
    const QString fresh = homePath(QStringLiteral("fresh"));
    writeStudy(fresh, QStringLiteral("1.2.826.0.1.3680043.9.7001.30"), {{QStringLiteral("1.2.826.0.1.3680043.9.7001.30.1"), "Blank CT", 1, 2}},
               QStringLiteral("Doe^Jane"));
    importAndWait(browser, {fresh});

    // The plug-in's poll: studies added within the last two minutes.
    DatabaseIndex* db = browser->database();
    const QDateTime twoMinutesAgo = mxtest::clock().currentDateTime().addSecs(-120);
    std::vector<DatabaseStudy> recent =
        db->objectsForEntity(db->studyEntity(), DatabasePredicate::predicateWithFormat(QStringLiteral("(dateAdded > %@)"), twoMinutesAgo));
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0].name, QStringLiteral("Doe Jane"));
    ASSERT_EQ(recent[0].series.size(), 1u);  // its own series only, with its own images
    const DatabaseSeries* blank = seriesNamed(recent[0], QStringLiteral("Blank CT"));
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->imagePaths.size(), 2);

    // The bound is strict, and the form without parentheses is the same query.
    const QDateTime freshAdded = recent[0].dateAdded;
    EXPECT_TRUE(db->objectsForEntity(db->studyEntity(), DatabasePredicate::dateAddedAfter(freshAdded)).empty());
    EXPECT_EQ(db->objectsForEntity(db->studyEntity(),
                                   DatabasePredicate::predicateWithFormat(QStringLiteral("dateAdded>%@"), start.addSecs(-1)))
                  .size(),
              2u);

    // Other forms are refused, never run: the table is intact afterwards.
    struct Refused {
        const char* format;
        QVariant argument;
    };
    const Refused refused[] = {
        {"(date > %@)", twoMinutesAgo},
        {"(dateAdded > %@) OR 1=1", twoMinutesAgo},
        {"(dateAdded > %@); DROP TABLE study", twoMinutesAgo},
        {"(dateAdded > %@", twoMinutesAgo},
        {"(dateAdded > %@)", QStringLiteral("2026-02-03")},
        {"(dateAdded > %@)", QDateTime()},
    };
    for (const Refused& r : refused) {
        platform::LogCapture log;
        const DatabasePredicate p = DatabasePredicate::predicateWithFormat(QString::fromLatin1(r.format), r.argument);
        EXPECT_FALSE(p.isValid()) << r.format;
        EXPECT_TRUE(db->objectsForEntity(db->studyEntity(), p).empty()) << r.format;
        EXPECT_GE(log.errorCount(), 1u) << r.format;
    }
    EXPECT_EQ(allStudies(browser).size(), 2u);
}

TEST(Database, IndexSurvivesReopeningAndMovingTheFolder) {
    const QString source = writeSampleStudy(homePath(QStringLiteral("incoming")));
    const QString folder = homePath(QStringLiteral("db-a"));
    std::vector<DatabaseStudy> before;
    {
        BrowserController browser(folder);
        importAndWait(&browser, {source});
        before = allStudies(&browser);
        ASSERT_EQ(before.size(), 1u);
    }
    {
        BrowserController browser(folder);
        const std::vector<DatabaseStudy> after = allStudies(&browser);
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0].studyInstanceUID, before[0].studyInstanceUID);
        EXPECT_EQ(after[0].dateAdded, before[0].dateAdded);
        EXPECT_EQ(after[0].date, before[0].date);
        ASSERT_EQ(after[0].series.size(), 2u);
        EXPECT_EQ(after[0].series[0].imagePaths, before[0].series[0].imagePaths);
    }
    // Copies are indexed relative to the database folder: a moved folder still finds them.
    const QString moved = homePath(QStringLiteral("db-b"));
    ASSERT_TRUE(QDir().rename(folder, moved));
    BrowserController browser(moved);
    const std::vector<DatabaseStudy> after = allStudies(&browser);
    ASSERT_EQ(after.size(), 1u);
    for (const DatabaseSeries& s : after[0].series)
        for (const QString& path : s.imagePaths) {
            EXPECT_TRUE(path.startsWith(moved + QLatin1Char('/'))) << path.toStdString();
            EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
        }
}

TEST(Database, FilesAreIndexedInPlaceWhenCopyingIsOff) {
    const QString source = writeSampleStudy(homePath(QStringLiteral("incoming")));
    BrowserController* browser = BrowserController::currentBrowser();
    platform::UserDefaults::standard().setBool(false, QStringLiteral("COPYDATABASE"));
    const DatabaseImportReport report = importAndWait(browser, {source});
    EXPECT_FALSE(report.copyFiles);
    EXPECT_EQ(report.added, 5);
    EXPECT_EQ(report.copied, 0);
    EXPECT_FALSE(QFileInfo::exists(browser->imagesFolder()));
    const std::vector<DatabaseStudy> studies = allStudies(browser);
    ASSERT_EQ(studies.size(), 1u);
    for (const QString& path : studies[0].series[0].imagePaths)
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(source).absoluteFilePath());
}

TEST(Database, DamagedIndexIsReportedKeptAndRebuiltFromTheFiles) {
    const QString source = writeSampleStudy(homePath(QStringLiteral("incoming")));
    const QString folder = homePath(QStringLiteral("db"));
    const QString indexPath = folder + QStringLiteral("/Database.sqlite");
    {
        BrowserController browser(folder);
        importAndWait(&browser, {source});
    }
    const QByteArray garbage = QByteArray("this is not an index at all; ").repeated(200);
    {
        QFile file(indexPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(garbage);
    }

    platform::LogCapture log;
    BrowserController browser(folder);
    DatabaseIndex* db = browser.database();
    EXPECT_TRUE(log.contains("is damaged"));
    EXPECT_GE(log.errorCount(), 1u);
    EXPECT_TRUE(db->isOpen());
    // The damaged file is kept as it was, beside the new index.
    const QStringList kept = QDir(folder).entryList({QStringLiteral("Database.sqlite.damaged-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile keptFile(QDir(folder).filePath(kept[0]));
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), garbage);

    // The new index is built from the copies in the database folder.
    ASSERT_TRUE(waitUntilIdle(&browser));
    const std::vector<DatabaseStudy> studies = allStudies(&browser);
    ASSERT_EQ(studies.size(), 1u);
    ASSERT_EQ(studies[0].series.size(), 2u);
    EXPECT_EQ(studies[0].series[0].imagePaths.size() + studies[0].series[1].imagePaths.size(), 5);
    // Importing the originals again finds every image already there.
    EXPECT_EQ(importAndWait(&browser, {source}).alreadyIndexed, 5);
}

TEST(Database, AnIndexThatCannotBeOpenedIsReportedAndLeftAlone) {
    const QString folder = homePath(QStringLiteral("db"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Database.sqlite")));  // a folder where the file should be
    platform::LogCapture log;
    BrowserController browser(folder);
    EXPECT_FALSE(browser.database()->isOpen());
    EXPECT_TRUE(log.contains("cannot open the index"));
    EXPECT_TRUE(allStudies(&browser).empty());
    const DatabaseImportReport report = importAndWait(&browser, {writeSampleStudy(homePath(QStringLiteral("incoming")))});
    EXPECT_FALSE(report.ok());
    EXPECT_EQ(report.added, 0);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Database.sqlite")).isDir());
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
}

TEST(Database, FolderFollowsTheOptionThenTheEnvironment) {
    BrowserController* browser = BrowserController::currentBrowser();
    EXPECT_EQ(browser->databaseFolder(), QDir::cleanPath(mxtest::databaseDir()));
    importAndWait(browser, {writeSampleStudy(homePath(QStringLiteral("incoming")))});
    ASSERT_EQ(allStudies(browser).size(), 1u);

    const QString option = homePath(QStringLiteral("from-command-line"));
    HostInfo::setDatabaseFolderOption(option);
    EXPECT_EQ(BrowserController::currentBrowser(), browser);  // the same browser, on the other folder
    EXPECT_EQ(browser->databaseFolder(), option);
    EXPECT_EQ(browser->documentsDirectory(), option);
    EXPECT_TRUE(QFileInfo(option).isDir());
    EXPECT_TRUE(allStudies(browser).empty());

    HostInfo::setDatabaseFolderOption(QString());
    EXPECT_EQ(BrowserController::currentBrowser()->databaseFolder(), QDir::cleanPath(mxtest::databaseDir()));
    EXPECT_EQ(allStudies(browser).size(), 1u);
    EXPECT_TRUE(HostInfo::defaultDatabaseFolder().endsWith(QStringLiteral("/Database")));
}

// The host's folder setting as the plug-in reads it (its documents folder), with no browser made:
// the option, else the environment, each cleaned to an absolute path without ".", "..", doubled or
// trailing separators; the documents folder is made when missing.
TEST(Database, TheFolderSettingIsCleanedAndTheDocumentsFolderMadeWithoutABrowser) {
    const QByteArray harnessFolder = qgetenv("MX_DATABASE_DIR");
    const struct {
        const char* option;       // relative to home; null: none
        const char* environment;  // relative to home; null: the harness's
        const char* setting;      // relative to home
    } cases[] = {
        {"a/../from-option/", "from-environment", "from-option"},
        {"doubled//./option", nullptr, "doubled/option"},
        {nullptr, "b/../from-environment/", "from-environment"},
        {nullptr, "nested//./environment", "nested/environment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        HostInfo::setDatabaseFolderOption(c.option ? homePath(QString::fromLatin1(c.option)) : QString());
        qputenv("MX_DATABASE_DIR", c.environment ? homePath(QString::fromLatin1(c.environment)).toLocal8Bit() : harnessFolder);
        const QString expected = homePath(QString::fromLatin1(c.setting));
        EXPECT_EQ(HostInfo::databaseFolderSetting(), expected);
        EXPECT_FALSE(QFileInfo::exists(expected));
        EXPECT_EQ(HostInfo::documentsDirectory(), expected);
        EXPECT_TRUE(QFileInfo(expected).isDir());
    }
    HostInfo::setDatabaseFolderOption(QString());
    qputenv("MX_DATABASE_DIR", harnessFolder);
    EXPECT_EQ(HostInfo::databaseFolderSetting(), QDir::cleanPath(mxtest::databaseDir()));
}

TEST(Database, MovingToAnotherFolderDropsTheImportsOfTheOldOne) {
    const QString source = writeSampleStudy(homePath(QStringLiteral("incoming")));
    BrowserController* browser = BrowserController::currentBrowser();
    int finished = 0;
    QObject context;
    QObject::connect(browser, &BrowserController::importDidFinish, &context, [&finished] { ++finished; });
    browser->addFilesAndFolderToDatabase({source});  // runs on a worker now
    browser->addFilesAndFolderToDatabase({source});  // waits for the first
    const QString other = homePath(QStringLiteral("other"));
    HostInfo::setDatabaseFolderOption(other);
    ASSERT_EQ(BrowserController::currentBrowser()->databaseFolder(), other);
    HostInfo::setDatabaseFolderOption(QString());
    EXPECT_FALSE(browser->isImporting());
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(allStudies(browser).empty());  // back on the test's folder: nothing was indexed there
    EXPECT_EQ(importAndWait(browser, {source}).added, 5);  // and the browser imports again
}

TEST(Database, ImportAskedFromAWorkerThread) {
    const QString source = writeSampleStudy(homePath(QStringLiteral("incoming")));
    BrowserController* browser = BrowserController::currentBrowser();
    platform::Dispatch::globalAsync([source] {
        // Both answer off the main thread; the import itself is handed to the main thread.
        const QString documents = BrowserController::currentBrowser()->documentsDirectory();
        if (!documents.isEmpty()) BrowserController::currentBrowser()->addFilesAndFolderToDatabase({source});
    });
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    ASSERT_TRUE(waitUntilIdle(browser));
    ASSERT_EQ(allStudies(browser).size(), 1u);
}

TEST(DatabaseWindow, ListsStudiesImportsAFolderAndOpensASeries) {
    BrowserController* browser = BrowserController::currentBrowser();
    DatabaseWindow* window = browser->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(browser->window(), window);
    window->show();
    auto* tree = window->findChild<QTreeWidget*>(QStringLiteral("studyTree"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->topLevelItemCount(), 0);

    const QString source = writeSampleStudy(homePath(QStringLiteral("incoming")));
    mxtest::expectOpenPanel().choose(source);
    auto* importAction = window->findChild<QAction*>(QStringLiteral("importAction"));
    ASSERT_NE(importAction, nullptr);
    importAction->trigger();
    mxtest::clock().drain();
    ASSERT_TRUE(waitUntilIdle(browser));
    const auto& shown = mxtest::responder().shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].request.panel.canChooseDirectories);
    EXPECT_FALSE(shown[0].request.panel.canChooseFiles);

    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* study = tree->topLevelItem(0);
    EXPECT_EQ(study->text(0), QStringLiteral("Phantom Jaw"));
    ASSERT_EQ(study->childCount(), 2);
    QTreeWidgetItem* blank = study->child(0);
    EXPECT_EQ(blank->text(0), QStringLiteral("Blank CT"));

    std::vector<qint64> requested;
    QObject context;
    QObject::connect(browser, &BrowserController::seriesOpenRequested, &context,
                     [&requested](qint64 id) { requested.push_back(id); });
    auto* openAction = window->findChild<QAction*>(QStringLiteral("openSeriesAction"));
    ASSERT_NE(openAction, nullptr);
    tree->setCurrentItem(study);
    EXPECT_FALSE(openAction->isEnabled());
    tree->setCurrentItem(blank);
    EXPECT_TRUE(openAction->isEnabled());
    openAction->trigger();
    ASSERT_EQ(requested.size(), 1u);
    const QStringList paths = browser->imagePathsOfSeries(requested[0]);
    ASSERT_EQ(paths.size(), 3);
    EXPECT_EQ(sopOf(paths[0]), kBlankSeriesUID + QStringLiteral(".1"));
    window->close();
}

// An import whose work throws while it reads its files: it ends as one that indexed nothing, the
// window's status says what stopped it, and the next import indexes the study.
TEST(DatabaseWindow, AnImportWhoseWorkThrowsEndsAndTheNextImportRuns) {
    BrowserController* browser = BrowserController::currentBrowser();
    DatabaseWindow* window = browser->window();
    ASSERT_NE(window, nullptr);
    window->show();
    auto* tree = window->findChild<QTreeWidget*>(QStringLiteral("studyTree"));
    auto* importAction = window->findChild<QAction*>(QStringLiteral("importAction"));
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(importAction, nullptr);
    const QString source = writeSampleStudy(homePath(QStringLiteral("incoming")));
    struct Reset {
        ~Reset() {
            DatabaseImporter::fileStep() = nullptr;
            platform::UserDefaults::standard().setBool(false, QStringLiteral("COPYDATABASE"));
        }
    } reset;
    platform::UserDefaults::standard().setBool(true, QStringLiteral("COPYDATABASE"));
    platform::UserDefaults::standard().setInteger(0, QStringLiteral("COPYDATABASEMODE"));
    // The reports name the import they end (a caller waiting for its own import finds it by them).
    std::vector<DatabaseImportReport> reports;
    QObject context;
    QObject::connect(browser, &BrowserController::importDidFinish, &context,
                     [&reports](const DatabaseImportReport& r) { reports.push_back(r); });
    const auto import = [&] {
        mxtest::expectOpenPanel().choose(source);
        importAction->trigger();
        mxtest::clock().drain();
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        mxtest::clock().drain();
    };
    DatabaseImporter::fileStep() = [](const QString&) { throw std::bad_alloc(); };
    import();
    EXPECT_FALSE(browser->isImporting());
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Import failed: the import stopped: not enough memory"));
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    // The next import runs.
    DatabaseImporter::fileStep() = nullptr;
    import();
    EXPECT_FALSE(browser->isImporting());
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FALSE(reports[0].ok());
    EXPECT_TRUE(reports[1].ok());
    for (const DatabaseImportReport& report : reports) EXPECT_EQ(report.requested, QStringList{source});
    for (const DatabaseImportReport& report : reports) EXPECT_TRUE(report.copyFiles);
    window->close();
}

TEST(DatabaseWindow, ScreenChangeKeepsTheWindowOnScreenUnlessHooked) {
    BrowserController* browser = BrowserController::currentBrowser();
    DatabaseWindow* window = browser->window();
    ASSERT_TRUE(platform::Hooks::hasHookPoint("BrowserController", "windowDidChangeScreen:"));
    const QRect area = window->screen()->availableGeometry();
    platform::Notification note;
    note.name = QStringLiteral("NSWindowDidChangeScreenNotification");

    int hooked = 0;
    const platform::HookToken token = platform::Hooks::instead<BrowserController, void(const platform::Notification&)>(
        "BrowserController", "windowDidChangeScreen:",
        [&hooked](BrowserController*, platform::Notification&) { ++hooked; });
    ASSERT_TRUE(token);
    window->move(area.right() + 500, area.bottom() + 500);
    browser->windowDidChangeScreen(note);
    EXPECT_EQ(hooked, 1);
    EXPECT_FALSE(area.contains(window->frameGeometry()));  // the host method did not run

    ASSERT_TRUE(token.remove());
    browser->windowDidChangeScreen(note);
    EXPECT_EQ(hooked, 1);
    EXPECT_TRUE(area.contains(window->frameGeometry().topLeft()));
}
