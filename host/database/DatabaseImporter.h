#pragma once
// The file side of importing into the host database: finding the files of the paths given,
// reading the identifying attributes of each DICOM file with DCMTK, and copying files into the
// database folder. Everything here is safe on a worker thread; the index itself is written by
// the browser on the main thread (BrowserController).
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "host/database/DatabaseIndex.h"

struct DatabaseSkippedFile {
    QString path;
    QString reason;
};

// What one call of addFilesAndFolderToDatabase did, once it has finished.
struct DatabaseImportReport {
    QStringList requested;   // the paths given
    bool copyFiles = false;  // the files were copied into the database folder
    int filesFound = 0;      // files under the paths given
    int added = 0;           // images new to the index
    int alreadyIndexed = 0;  // images the index already held (SOP Instance UID)
    int copied = 0;          // files copied into the database folder
    std::vector<DatabaseSkippedFile> skipped;  // files that are not DICOM images, or could not be copied
    // Folders and files that could not be read (no permission, out of memory): what they hold is
    // not in the database, so the import failed, whatever the others gave.
    std::vector<DatabaseSkippedFile> unreadable;
    // Why the import failed: the first of `unreadable` (and how many more), or the index could not
    // take the batch (nothing was indexed), or the work stopped.
    QString error;
    bool ok() const { return error.isEmpty(); }
};

class DatabaseImporter {
public:
    // One import as the worker runs it.
    struct Job {
        QStringList paths;
        bool copyFiles = true;
        QString imagesFolder;          // where copies go (<database folder>/DATABASE)
        QSet<QString> knownInstances;  // SOP Instance UIDs the index holds: not copied again
        bool dateAddedFromFiles = false;  // date added = the file's modification time (rebuilding an index)
    };
    struct Prepared {
        std::vector<DatabaseInstance> instances;
        std::vector<QDateTime> fileDates;  // parallel to instances when dateAddedFromFiles
        DatabaseImportReport report;
    };

    struct Collected {
        QStringList files;  // regular files, sorted within each path given
        std::vector<DatabaseSkippedFile> missing;     // paths given that do not exist
        std::vector<DatabaseSkippedFile> unreadable;  // "the folder could not be read: <reason>"
        std::vector<DatabaseSkippedFile> notRegular;  // devices, pipes, links to them: skipped
    };
    // The regular files under `paths` (folders are walked recursively by
    // platform::listFolderFiles: hidden entries and links to folders are left out), with the paths
    // that do not exist, the folders (given or below) that could not be read, and the entries that
    // are no regular file.
    static Collected collectFiles(const QStringList& paths);

    // Reads the attributes the index keeps. False, with the reason, for a file that is not a
    // DICOM file or lacks the study, series or SOP instance identifiers; false with `unreadable`
    // set for a file that could not be read at all ("the file could not be opened: <reason>", or
    // out of memory): its content is unknown, which fails the import.
    static bool readInstance(const QString& path, DatabaseInstance& instance, QString& reason, bool* unreadable = nullptr);

    // Where a copy of the instance is kept inside `imagesFolder`: one folder per study, the file
    // named by the image's unique file name.
    static QString destinationFor(const DatabaseInstance& instance, const QString& imagesFolder);

    // Runs a job: reads every file, copies those to keep (unless already there), and answers the
    // instances to index with their final paths. Stops early (with what it has) once `cancelled`.
    // A folder or file that could not be read fails the import (report.error, report.unreadable);
    // the images that could be read are indexed all the same.
    static Prepared run(const Job& job, const std::atomic<bool>* cancelled = nullptr);

    // Called by run before each file is read, on the importing thread (tests make an import fail
    // there). Null: nothing is called.
    static std::function<void(const QString& path)>& fileStep();
};
