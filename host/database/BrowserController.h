#pragma once
// The host's database browser: the database folder, its index of studies and series, importing
// files into it, and the database window.
//
// The database folder is the one the host's settings name (HostInfo::databaseFolderSetting: the
// folder given on the command line, the environment variable MX_DATABASE_DIR, or "Database" in the
// user's application data folder). It holds:
//   Database.sqlite   the index (DatabaseIndex)
//   DATABASE/         the copies of imported files, one folder per study
// and it is also the documents folder (documentsDirectory) under which the plug-in keeps its
// own folders.
//
// Importing (addFilesAndFolderToDatabase) completes asynchronously:
//   1. at the call, on the calling thread, the host preference "COPYDATABASE" is read (YES: the
//      files are copied into DATABASE/; NO: they are indexed where they are). This host has a
//      single copy mode, 0 ("COPYDATABASEMODE" = 0, copy); other values of that preference act
//      the same. A caller may therefore change the preferences around the call only;
//   2. on the worker queue, every file under the paths is read with DCMTK; files that are not
//      DICOM files (or lack the study, series or SOP instance identifiers) are skipped with a
//      log line; the others are copied (unless the database already holds the image);
//   3. on the main thread, the images are added to the index in one transaction (an image whose
//      SOP Instance UID is already indexed is not added again), the studies that received new
//      images get the current time as their date added, and databaseDidChange (when images were
//      added), then importDidFinish are emitted. A folder or file that could not be read fails
//      the import (DatabaseImportReport::error) while what could be read is indexed.
// Imports run one after another in the order they were asked for.
//
// A damaged index file (not an SQLite file, damaged pages, or its tables gone) is reported with an
// error line, kept beside the new one as "Database.sqlite.damaged-<date>", and a new index is built
// from the files in DATABASE/ (their modification time as date added). An index that holds no
// image while DATABASE/ holds image files (a zero-byte or removed index file) is rebuilt the same
// way. A rebuild is recorded in "Database.sqlite.rebuilding" until the rebuilt index is written:
// when a run ends before, the next one rebuilds again. Other failures to open the index are
// reported and leave the database empty until the next start; the file is not touched.
//
// When the index is opened, partial copies ("*.dcm.part-*" in DATABASE/) older than an hour are
// removed: they are what an import killed while copying left behind.
//
// Threads: databaseFolder and documentsDirectory answer on any thread; addFilesAndFolderToDatabase
// may be called from any thread (the work is handed to the main thread); database, window and the
// queries belong to the main thread.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include "host/database/DatabaseImporter.h"
#include "host/database/DatabaseIndex.h"
#include "platform/NotificationCenter.h"

class DatabaseWindow;

class BrowserController : public QObject {
    Q_OBJECT

public:
    // The process's browser (deleted when the application quits), on the database folder of the
    // current settings. When those name another folder than the browser's (each test sets
    // MX_DATABASE_DIR), the browser moves to it: pending imports are dropped and the index of the
    // new folder is opened at its next use.
    static BrowserController* currentBrowser();


    // A browser on `databaseFolder` (created when missing). Main thread.
    explicit BrowserController(const QString& databaseFolder, QObject* parent = nullptr);
    ~BrowserController() override;

    QString databaseFolder() const;
    // The documents folder of the database (the database folder itself), created when missing.
    QString documentsDirectory() const;
    // Where imported files are copied.
    QString imagesFolder() const;

    // Imports the files and folders (recursively) at `paths`; see the top of this file.
    void addFilesAndFolderToDatabase(const QStringList& paths);
    // True while an import asked for is not finished.
    bool isImporting() const;

    // The index (opened at the first use); never null. Queries on a closed index answer nothing.
    DatabaseIndex* database();
    // The image files of a series of the index (absolute paths, instance-number order).
    QStringList imagePathsOfSeries(qint64 seriesId);

    // The database window (created, not shown, at the first call).
    DatabaseWindow* window();

    // Called when the database window moves to another screen: keeps the window inside the
    // available area of its new screen. Hook point (class "BrowserController",
    // "windowDidChangeScreen:", void(const platform::Notification&)).
    void windowDidChangeScreen(const platform::Notification& notification);

    // The file name of the index inside the database folder, and of the copies' folder.
    static QString indexFileName();
    static QString imagesFolderName();
    // The file that records, beside the index, a rebuild not finished yet.
    static QString rebuildMarkerFileName();

signals:
    // The index changed (an import added images, or the browser moved to another folder).
    void databaseDidChange();
    // An import finished (on the main thread).
    void importDidFinish(const DatabaseImportReport& report);
    // The user asked to open a series (database window); its files are imagePathsOfSeries.
    void seriesOpenRequested(qint64 seriesId);

private:
    struct PendingImport {
        QStringList paths;
        bool copyFiles = true;
        bool rebuild = false;
    };

    void moveToFolder(const QString& folder);
    void syncWithFolder();
    void openIndex();
    void queueRebuild();
    void enqueueImport(PendingImport import);
    void startNextImport();
    void finishImport(quint64 generation, DatabaseImporter::Prepared prepared, bool rebuild);
    void windowDidChangeScreenImpl(const platform::Notification& notification);

    mutable std::mutex mutex_;
    QString folder_;        // guarded by mutex_
    bool folderMoved_ = false;  // guarded by mutex_: the index belongs to an earlier folder

    // Main thread only.
    std::unique_ptr<DatabaseIndex> index_;
    bool indexTried_ = false;
    std::deque<PendingImport> pending_;
    bool importRunning_ = false;
    quint64 generation_ = 0;
    std::shared_ptr<std::atomic<bool>> cancel_;
    QPointer<DatabaseWindow> window_;
    std::atomic<int> unfinishedImports_{0};
};

Q_DECLARE_METATYPE(DatabaseImportReport)
