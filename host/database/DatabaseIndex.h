#pragma once
// The index of the host database: patients' studies, their series and the image files of each
// series, kept in an SQLite file (Qt Sql) in the database folder.
//
// - Records are snapshots (values): a query answers the studies as they are in the index at that
//   moment, each with its series and each series with the paths of its image files.
// - Queries take typed predicates; the one the plug-in uses is "(dateAdded > %@)" with a date
//   (DatabasePredicate::predicateWithFormat). Values reach SQLite only as bound parameters.
// - Dates are stored as milliseconds since 1970 (UTC); dateAdded is the moment of the import on the
//   platform clock (Dispatch::currentDateTime, virtual in tests).
// - Image paths inside the database folder are stored relative to it, so that the folder can be
//   moved; paths outside it (files indexed where they are) are stored absolute. Queries answer
//   absolute paths.
// - An index object belongs to the thread that opened it (a Qt Sql connection does); calls from
//   another thread are refused with an error line.
// - A file that is not an SQLite database, or a damaged one, makes open() fail with
//   isDamaged() true; the file is left as it is. So does an index of the current layout that
//   lacks any of its tables (their content is gone).
// - A relative path stored in the index that leads outside the database folder ("../..") is never
//   answered: queries leave it out with an error line.
#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>

#include <optional>
#include <vector>

#include "host/database/DatabasePredicate.h"

// One series of a study, as the index holds it.
struct DatabaseSeries {
    qint64 id = 0;
    QString seriesInstanceUID;
    QString name;           // the Series Description; empty when the files have none
    QString modality;
    int seriesNumber = 0;
    QStringList imagePaths;  // absolute paths, in instance-number order (then path order)
};

// One study, as the index holds it.
struct DatabaseStudy {
    qint64 id = 0;
    QString studyInstanceUID;
    QString name;            // the patient's name, name components separated by blanks
    QString patientID;
    QDate patientBirthDate;  // invalid when unknown
    QString studyName;       // the Study Description
    QDateTime date;          // study date and time (local time); invalid when the files have none
    QDateTime dateAdded;     // when images of the study were last added to the database
    std::vector<DatabaseSeries> series;  // in series-number order
};

// The entities a query can ask for (the database answers studyEntity()).
enum class DatabaseEntity { Study };

// One image file read from a DICOM file, ready to be indexed.
struct DatabaseInstance {
    QString path;  // absolute path of the file the index will point to
    QString sopInstanceUID;
    QString seriesInstanceUID;
    QString studyInstanceUID;
    QString patientName;       // display form (components separated by blanks)
    QString patientID;
    QDate patientBirthDate;
    QString studyDescription;
    QDateTime studyDateTime;   // invalid when the file has no study date
    QString seriesDescription;
    QString modality;
    int seriesNumber = 0;
    int instanceNumber = 0;
};

// What adding a batch of instances did.
struct DatabaseAddResult {
    bool ok = false;          // false: nothing was added (the error says why)
    int added = 0;            // images new to the index
    int alreadyIndexed = 0;   // images whose SOP Instance UID the index already held
    int studiesTouched = 0;   // studies that received new images
    QString error;
};

class DatabaseIndex {
public:
    // The file name of the index inside the database folder.
    static QString fileName();

    DatabaseIndex();
    ~DatabaseIndex();
    DatabaseIndex(const DatabaseIndex&) = delete;
    DatabaseIndex& operator=(const DatabaseIndex&) = delete;

    // Opens (creating when missing) the index file `filePath`; image paths are stored relative to
    // `databaseFolder`. Answers false with error() (and isDamaged() for a damaged file) on failure.
    bool open(const QString& filePath, const QString& databaseFolder);
    void close();
    bool isOpen() const;
    QString filePath() const { return filePath_; }
    QString error() const { return error_; }
    bool isDamaged() const { return damaged_; }

    // The entity of study records.
    DatabaseEntity studyEntity() const { return DatabaseEntity::Study; }
    // The records of `entity` that match `predicate`, by study id (import order). An invalid
    // predicate or a closed index answers nothing and logs an error line.
    std::vector<DatabaseStudy> objectsForEntity(DatabaseEntity entity, const DatabasePredicate& predicate) const;

    // The image paths of one series (absolute, in instance-number order); empty when unknown.
    QStringList imagePathsOfSeries(qint64 seriesId) const;
    // The SOP Instance UIDs of every indexed image.
    QSet<QString> sopInstanceUIDs() const;
    // The number of indexed images.
    qint64 imageCount() const;

    // Adds the instances in one transaction. Images whose SOP Instance UID is already indexed are
    // left as they are. Studies and series are created as needed; a study that receives new
    // images gets `dateAdded` as its date added. `dateAdded` of each file can instead come from
    // `perFileDateAdded` (same order as `instances`) when that is not empty.
    DatabaseAddResult addInstances(const std::vector<DatabaseInstance>& instances, const QDateTime& dateAdded,
                                   const std::vector<QDateTime>& perFileDateAdded = {});

private:
    bool onOwnThread(const char* what) const;
    bool fail(const QString& message, bool damaged = false);
    QString storedPath(const QString& absolute) const;
    QString absolutePath(const QString& stored) const;

    QString connection_;
    QString filePath_;
    QString folder_;
    QString error_;
    bool damaged_ = false;
    bool open_ = false;
    QThread* thread_ = nullptr;
    mutable QSet<QString> refusedPaths_;  // stored paths refused so far (reported once)
};
