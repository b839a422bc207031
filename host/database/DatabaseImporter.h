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
    QString error;           // the index could not take the batch (nothing was indexed)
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

    // The regular files under `paths` (folders are walked recursively; hidden entries are left
    // out), sorted within each folder; paths that do not exist are listed in `missing`.
    static QStringList collectFiles(const QStringList& paths, QStringList* missing = nullptr);

    // Reads the attributes the index keeps. False, with the reason, for a file that is not a
    // DICOM file or lacks the study, series or SOP instance identifiers.
    static bool readInstance(const QString& path, DatabaseInstance& instance, QString& reason);

    // Where a copy of the instance is kept inside `imagesFolder`: one folder per study, the file
    // named by the image's unique file name.
    static QString destinationFor(const DatabaseInstance& instance, const QString& imagesFolder);

    // Runs a job: reads every file, copies those to keep (unless already there), and answers the
    // instances to index with their final paths. Stops early (with what it has) once `cancelled`.
    static Prepared run(const Job& job, const std::atomic<bool>* cancelled = nullptr);

    // Called by run before each file is read, on the importing thread (tests make an import fail
    // there). Null: nothing is called.
    static std::function<void(const QString& path)>& fileStep();
};
