#pragma once
// Adding a blank CBCT study for a new patient to the host database, so that a patient without an
// X-ray exam can be planned from surface scans (the plug-in runs only from a 2D viewer on a series).
//
// The study is made from the template series "Blank_CT" of the plug-in bundle (one series named
// "Blank CT"): the template's files are copied into a fresh temporary folder (the bundle is never
// changed), the copies get new SOP instance identifiers, one new study and one new series
// identifier, the patient's name ("Last^First"), a patient ID, the birth date and today's date, and
// the host imports the folder with its copy setting on (the files are copied into the database
// folder). Then the database is polled every 0.5 s for the study with this add's own Study
// Instance UID; the add gives up on the 21st tick (about 10.5 s).
//
// - Patient ID: the last 8 digits of the current time in whole seconds since 1970; when a patient of
//   the database (or another add of this process) already has it, the next free number of 8 digits.
// - Birth date: empty, or a valid date not after today typed as YYYYMMDD or YYYY-MM-DD; it is
//   written in the DICOM form YYYYMMDD. Anything else is refused, with the reason (entryProblem).
// - Names: the DICOM separators "^", "=" and "\" typed in a name become blanks. "Last^First" may
//   hold at most kMaxPatientNameLength characters (the DICOM limit of a person name's component
//   group); a longer name is refused. A name that ISO 8859-1 can write is written in it (the
//   template's character set); any other is written in UTF-8, and the files then declare the
//   character set "ISO_IR 192".
// - The host's copy setting ("COPYDATABASE" YES, "COPYDATABASEMODE" 0) stays on until the import has
//   finished, then the previous values come back (with several adds under way: after the last).
//
// Notifications (object: the MXAddStudy): "MXAddStudyAddToDatabaseNotification" when the study is
// in the database (followed by the alert "Patient added"), "MXAddStudyTimerDidEndNotification" when
// the polling gives up. Each add lives until its polling has ended and its import has finished,
// also when nobody keeps it any longer.
//
// Main thread only (the polling is a main-thread timer).
#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "platform/Dispatch.h"

class QObject;
class QTemporaryDir;
struct DatabaseImportReport;

namespace mx {

inline constexpr char MXAddStudyAddToDatabaseNotification[] = "MXAddStudyAddToDatabaseNotification";
inline constexpr char MXAddStudyTimerDidEndNotification[] = "MXAddStudyTimerDidEndNotification";
// The series name the template's study has in the database.
inline constexpr char MXBlankCTSeriesName[] = "Blank CT";

class MXAddStudy : public std::enable_shared_from_this<MXAddStudy> {
public:
    // The most characters of "Last^First" (DICOM: 64 characters per component group of a person name).
    static constexpr int kMaxPatientNameLength = 64;

    // Starts an add: copies and changes the template, asks the host to import it and starts
    // polling. The add keeps itself alive until it is over. Entries that entryProblem refuses start
    // nothing (null, logged).
    static std::shared_ptr<MXAddStudy> start(const QString& firstName, const QString& lastName, const QString& birthDate);
    // Why the entries cannot make a study (English, for the window's message); empty when they
    // can. Names must not be empty.
    static QString entryProblem(const QString& firstName, const QString& lastName, const QString& birthDate, const QDate& today);
    ~MXAddStudy();
    MXAddStudy(const MXAddStudy&) = delete;
    MXAddStudy& operator=(const MXAddStudy&) = delete;

    // The DICOM form of a typed birth date: "" for an empty text, YYYYMMDD for a valid date typed
    // YYYYMMDD or YYYY-MM-DD that is not after `today`; nothing otherwise.
    static std::optional<QString> dicomBirthDate(const QString& typed, const QDate& today);
    // The patient ID for `secondsSince1970` that is not in `taken` (see the top of this file).
    static QString uniquePatientID(qint64 secondsSince1970, const QStringList& taken);
    // A typed name without the DICOM name separators, trimmed.
    static QString nameComponent(const QString& typed);

    QString patientFirstName() const { return patientFirstName_; }
    QString patientLastName() const { return patientLastName_; }
    QString patientBirthDate() const { return patientBirthDate_; }
    // "Last^First".
    QString patientName() const { return patientName_; }
    QString patientID() const { return patientID_; }
    // Today as YYYYMMDD (local time).
    QString todayDate() const { return todayDate_; }
    QString studyInstanceUID() const { return studyInstanceUID_; }
    QString seriesInstanceUID() const { return seriesInstanceUID_; }
    // The temporary folder of the changed copy (empty once the import has finished).
    QString workFolder() const;

    bool isPolling() const { return timer_ != 0; }
    bool importFinished() const { return importFinished_; }
    int checkDatabaseTimerCounter() const { return checkDatabaseTimerCounter_; }
    static constexpr int maxCounter = 20;
    static constexpr double checkTimeInterval = 0.5;
    // The adds under way in the process.
    static int runningCount();

    // One polling tick (public for the tests that tick it by hand).
    void checkDatabase();
    void stopAddToDatabaseTimer();

private:
    MXAddStudy(const QString& firstName, const QString& lastName, const QString& birthDate);
    // The new study's identity: a patient ID no study of the database or add of this process has,
    // the DICOM name and birth date, today's date.
    void takeIdentity();
    bool _configureDICOMFile();
    void _addDICOMFile();
    void _runCheckDatabaseTimer();
    void importDidFinish(const DatabaseImportReport& report);
    void releaseCopySetting();
    void finishIfDone();

    QString patientFirstName_, patientLastName_, patientBirthDate_;
    QString patientName_, patientID_, todayDate_, dicomBirthDate_;
    QString studyInstanceUID_, seriesInstanceUID_;
    std::unique_ptr<QTemporaryDir> workFolder_;
    std::unique_ptr<QObject> context_;
    platform::Dispatch::CallId timer_ = 0;
    int checkDatabaseTimerCounter_ = 0;
    bool importAsked_ = false;
    bool importFinished_ = false;
    bool holdsCopySetting_ = false;
};

}  // namespace mx
