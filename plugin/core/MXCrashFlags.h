#pragma once
// Crash flags: finding out at the next start that a planning run did not end cleanly.
//
// The plug-in runs inside the host process, so its crash ends the host. Two flag files in the
// folder "MAXILLON" of the host's documents folder hold the text "YES" or "NO" (UTF-8, no line
// end):
//   "crashFlag.tmp"      the run flag: "YES" from the start of a planning run until its stop;
//   "initCrashFlag.tmp"  the load flag: "YES" while the plug-in loads (written only, never read).
// A host that ends while a run is open (crash, forced quit) leaves the run flag at "YES"; the next
// start finds it and, once that start completed, notes the crash with the crash reporter
// (MXFRFeedbackReporter) and lets the reporter offer a crash report to the user 2 s later. A
// refused start clears the flag, so its earlier crash is never offered.
//
// Moments, in the order of a load and a run (the principal class calls them):
//   load, first main-queue block:   loadDidBegin(delegate)  reporter set-up, report at load, load "YES"
//   load, second main-queue block:  loadDidEnd()            load "NO"
//   start, before any window opens: runWillStart()          reads the run flag, run "YES"
//   start refused:                  runWasRefused()         run "NO"
//   start completed:                runDidStart(crashed)    report 2 s later when the start found a crash
//   stop, last write:               runDidStop()            run "NO"
//
// Flags are written atomically (a whole "YES" or "NO" or the old file), so a crash during the
// write cannot leave a damaged flag. A missing folder or file, or any other text than exactly
// "YES" (a damaged file), reads as no crash. A flag that cannot be written is logged as an error
// and changes nothing else: the load, start or stop goes on.
//
// The documents folder is given explicitly (forCurrentBrowser() takes the host's); the folder
// "MAXILLON" is created with its parents the first time a flag is read or written.
//
// Threads: main thread.
#include <QString>

#include "platform/Dispatch.h"

namespace mx {

class MXFRFeedbackReporterDelegate;

class MXCrashFlags {
public:
    // File names of the run flag and the load flag.
    static QString crashFlagFile();      // "crashFlag.tmp"
    static QString initCrashFlagFile();  // "initCrashFlag.tmp"
    // The folder inside the documents folder that holds the flags (and the plug-in's models).
    static QString folderName();  // "MAXILLON"
    // Delay between a completed start that found a crash and the crash report.
    static constexpr double kReportDelaySeconds = 2.0;

    // Flags under `documentsDirectory` (empty: no folder; every flag reads as no crash and every
    // write fails).
    explicit MXCrashFlags(const QString& documentsDirectory);
    // Flags under the host's documents folder (its database folder, HostInfo::documentsDirectory).
    static MXCrashFlags forCurrentBrowser();

    QString documentsDirectory() const { return documentsDirectory_; }

    // "<documents>/MAXILLON", created with its parents when missing; empty without a documents
    // folder.
    QString documentDirectory() const;
    // The path of the load flag (atInitialization) or the run flag; empty without a folder.
    QString flagPath(bool atInitialization) const;

    // Writes "YES" (flag) or "NO" into the load flag (atInitalization) or the run flag. False when
    // it could not be written (logged; nothing else changes).
    bool setDidCrash(bool flag, bool atInitalization) const;
    bool setDidCrash(bool flag) const { return setDidCrash(flag, false); }
    // True exactly when the folder exists and the chosen flag's text is "YES".
    bool didCrashAtInitialization(bool atInitialization) const;
    bool didCrash() const { return didCrashAtInitialization(false); }

    // Logs "Setup Crash Reporter", makes `delegate` the shared reporter's delegate and this
    // folder its report folder. `delegate` is not owned.
    void setupCrashReporter(MXFRFeedbackReporterDelegate* delegate) const;
    // With a crash noted by the shared reporter, logs "*** Found crash at initialization"
    // (atInitialization) or "*** Found crash " (without one nothing is logged as a crash); asks the
    // reporter to offer a noted crash and logs what it found ("FeedBackReporter found crash" or
    // "... found no crash"); answers the reporter.
    static bool reportIfCrashAtInitialization(bool atInitialization);

    // --- Moments of the load and the run (see the top of this file) ---------------------------
    void loadDidBegin(MXFRFeedbackReporterDelegate* delegate) const;
    void loadDidEnd() const;
    // Reads the run flag (the previous run's crash), then writes "YES". Answers whether the
    // previous run crashed.
    bool runWillStart() const;
    void runWasRefused() const;
    // When `previousRunCrashed`, notes the crash with the shared reporter (this folder as its
    // report folder) and schedules _reportIfCrash on the main queue kReportDelaySeconds later;
    // answers that call's id, or 0 when nothing was scheduled.
    platform::Dispatch::CallId runDidStart(bool previousRunCrashed) const;
    void runDidStop() const;

private:
    static bool _reportIfCrash() { return reportIfCrashAtInitialization(false); }
    QString documentsDirectory_;
};

}  // namespace mx
