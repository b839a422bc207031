#pragma once
// A local crash reporter.
//
// The plug-in runs inside the host process, so a crash of the plug-in ends the host. The plug-in
// finds such a crash at its next start (see MXCrashFlags) and hands it to this reporter, which
// offers the user a crash report. Nothing ever leaves the machine: the "report" is a text file
// saved in the reporter's folder (the plug-in's documents folder, beside the crash flags) and the
// user is told its path.
//
// Flow:
//   1. recordCrash(details) notes a crash in a small pending-report file in the folder, so that
//      the note survives even when the host ends again before it is reported;
//   2. reportIfCrash() looks for that note. With none it answers false and shows nothing. With one
//      it asks the user whether to save a crash report ("Save Report" / "Don't Save"); on "Save
//      Report" it writes "<display name>-CrashReport-yyyyMMdd-HHmmss.txt" (display name, version,
//      dates, system, the recorded details) and tells the user where it is; on "Don't Save" it
//      writes nothing. Either way the note is removed (each crash is offered once) and the answer
//      is true.
//
// The delegate names the product in the report. It is not owned: clear it (setDelegate(nullptr))
// before it is destroyed.
//
// Threads: main thread (the question is a modal alert).
#include <QString>

namespace mx {

// Answers the reporter's questions about the product whose crashes it reports.
class MXFRFeedbackReporterDelegate {
public:
    virtual ~MXFRFeedbackReporterDelegate() = default;
    virtual QString feedbackDisplayName() const = 0;
    virtual QString feedbackDisplayVersion() const = 0;
};

class MXFRFeedbackReporter {
public:
    // The name of the pending-report note in the reporter's folder.
    static QString pendingReportFileName();

    // The process's reporter.
    static MXFRFeedbackReporter& sharedReporter();

    void setDelegate(MXFRFeedbackReporterDelegate* delegate);
    MXFRFeedbackReporterDelegate* delegate() const;

    // The folder of the pending note and of the saved reports (empty: none yet; recordCrash then
    // fails and reportIfCrash finds nothing).
    void setReportDirectory(const QString& folder);
    QString reportDirectory() const;

    // Notes a crash to be offered at the next reportIfCrash; `details` goes into the report.
    // A crash noted earlier and not yet offered keeps its note and gains these details. False
    // (with an error line) when the note could not be written.
    bool recordCrash(const QString& details);
    // True while a noted crash waits to be offered.
    bool hasPendingCrash() const;

    // Offers the noted crash to the user (see the top of this file); true when there was one.
    bool reportIfCrash();

    // The path of the report saved by the last reportIfCrash (empty when none was saved).
    QString lastSavedReportPath() const;

private:
    MXFRFeedbackReporter() = default;
    QString pendingPath() const;
    QString displayName() const;
    QString displayVersion() const;

    MXFRFeedbackReporterDelegate* delegate_ = nullptr;
    QString folder_;
    QString lastSavedReportPath_;
};

}  // namespace mx
