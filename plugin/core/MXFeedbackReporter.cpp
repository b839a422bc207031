/*
 * Keeps a note of crashes in a file and later turns it into a readable report if the user agrees.
 * The folder has to be set first, since the note's path and the report's path are both built from
 * it. recordCrash adds dated lines to the note; reportIfCrash takes the note away, asks, and
 * writes the report under a free name. The file itself is the record of a waiting crash, so it
 * carries over from one process to the next, while the delegate only supplies the name and
 * version.
 */
#include "plugin/core/MXFeedbackReporter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QtGlobal>

#include "plugin/core/MXLocalization.h"
#include "platform/Alerts.h"
#include "platform/AtomicFile.h"
#include "platform/Dispatch.h"
#include "platform/QtLog.h"

namespace mx {

namespace {

QString localized(const QString& englishText) { return MXLocalization::localizedString(englishText); }

QString stamp(const QDateTime& date) { return date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Runs a modal alert on the main thread with texts already localised; answers the button pressed.
int runAlert(const QString& title, const QString& message, const QStringList& buttons) {
    platform::AlertSpec spec;
    spec.messageText = title;
    spec.informativeText = message;
    spec.buttons = buttons;
    int response = platform::AlertNoResponse;
    // The block writes into locals by reference, which relies on mainSync returning only after the
    // block has run.
    platform::Dispatch::mainSync([&spec, &response] { response = platform::Alert::runModal(spec).response; });
    return response;
}

// The file's bytes; empty when it cannot be read.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QString MXFRFeedbackReporter::pendingReportFileName() { return QStringLiteral("pendingCrashReport.tmp"); }

MXFRFeedbackReporter& MXFRFeedbackReporter::sharedReporter() {
    // Built at the first call and kept until the process exits, so folder and delegate set by one
    // caller are seen by the others.
    static MXFRFeedbackReporter reporter;
    return reporter;
}

void MXFRFeedbackReporter::setDelegate(MXFRFeedbackReporterDelegate* delegate) { delegate_ = delegate; }

MXFRFeedbackReporterDelegate* MXFRFeedbackReporter::delegate() const { return delegate_; }

void MXFRFeedbackReporter::setReportDirectory(const QString& folder) { folder_ = folder; }

QString MXFRFeedbackReporter::reportDirectory() const { return folder_; }

QString MXFRFeedbackReporter::lastSavedReportPath() const { return lastSavedReportPath_; }

QString MXFRFeedbackReporter::pendingPath() const {
    return folder_.isEmpty() ? QString() : QDir(folder_).filePath(pendingReportFileName());
}

QString MXFRFeedbackReporter::displayName() const {
    const QString name = delegate_ ? delegate_->feedbackDisplayName() : QString();
    return name.isEmpty() ? QStringLiteral("Maxillon") : name;
}

// Unlike the name, the version has no fallback: without a delegate the report's version line ends
// after its label.
QString MXFRFeedbackReporter::displayVersion() const {
    return delegate_ ? delegate_->feedbackDisplayVersion() : QString();
}

bool MXFRFeedbackReporter::hasPendingCrash() const {
    const QString path = pendingPath();
    // The note's mere presence counts, even if it is empty; a folder of the same name does not.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Reads the whole note, adds one dated line and writes everything back in one atomic step, so a
// failed write leaves the earlier crashes noted. Two crashes not yet offered give two lines in the
// same report.
bool MXFRFeedbackReporter::recordCrash(const QString& details) {
    const QString path = pendingPath();
    if (path.isEmpty()) {
        platform::logError(QStringLiteral("Crash reporter has no folder; crash not recorded"));
        return false;
    }
    QByteArray note = readAll(path);
    // A note that lacks its final line end gets one, so that the new entry does not run on from
    // the last.
    if (!note.isEmpty() && !note.endsWith('\n'))
        note.append('\n');
    note.append((stamp(platform::Dispatch::currentDateTime()) + QStringLiteral("  ") + details + QLatin1Char('\n')).toUtf8());
    QString error;
    if (!QDir().mkpath(folder_) || !platform::writeFileAtomically(path, note, &error)) {
        platform::logError(QStringLiteral("Unable to record crash in ") + path + QStringLiteral(": ") + error);
        return false;
    }
    return true;
}

bool MXFRFeedbackReporter::reportIfCrash() {
    // Cleared before any return, so that a path from an earlier report cannot pass for the result
    // of this call.
    lastSavedReportPath_.clear();
    if (!hasPendingCrash())
        return false;
    const QString notePath = pendingPath();
    // The text has to be in memory before the file is removed, because the report is written from
    // it further down.
    const QByteArray note = readAll(notePath);
    // Each crash is offered once, whatever the answer.
    QFile::remove(notePath);

    const int answer = runAlert(localized(QStringLiteral("Crash Report")),
                                localized(QStringLiteral("The last session did not end normally. Do you want to save a "
                                                         "crash report on this computer? Nothing is sent over the network.")),
                                {localized(QStringLiteral("Save Report")), localized(QStringLiteral("Don't Save"))});
    // Any answer but the first button, Save Report, means no file is written. The result is still
    // true, since it tells that a crash was found, not that a report was saved.
    if (answer != platform::AlertFirstButton)
        return true;

    // One time value serves both the Saved line and the file name, so the two agree even if a
    // second passes in between.
    const QDateTime now = platform::Dispatch::currentDateTime();
    const QString name = displayName();
    QString text;
    text += name + QStringLiteral(" crash report\n");
    text += QStringLiteral("Version: ") + displayVersion() + QLatin1Char('\n');
    text += QStringLiteral("Saved: ") + stamp(now) + QLatin1Char('\n');
    text += QStringLiteral("System: ") + QSysInfo::prettyProductName() + QStringLiteral(" (") +
            QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion() + QStringLiteral(", ") +
            QSysInfo::currentCpuArchitecture() + QStringLiteral(")\n");
    text += QStringLiteral("Qt: ") + QString::fromLatin1(qVersion()) + QLatin1Char('\n');
    text += QStringLiteral("\nCrashes found:\n") + QString::fromUtf8(note);

    // The name carries the product (kept inside the folder) and the time; a second report within the same second gets a
    // numbered name instead of replacing the first.
    QString fileName = name;
    // A name such as "A/B" becomes "A_B"; otherwise the slash would point into a subfolder.
    fileName.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    const QString base = fileName + QStringLiteral("-CrashReport-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = QDir(folder_).filePath(base + QStringLiteral(".txt"));
    // With base.txt taken, base-2.txt is tried, then base-3.txt, until a name is free.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder_).filePath(base + QStringLiteral("-%1.txt").arg(n));

    QString error;
    if (!platform::writeFileAtomically(path, text.toUtf8(), &error)) {
        platform::logError(QStringLiteral("Unable to save crash report ") + path + QStringLiteral(": ") + error);
        // The path is added after the translation, so the text looked up stays the same for each
        // file.
        runAlert(localized(QStringLiteral("Crash Report Not Saved")),
                 localized(QStringLiteral("The crash report could not be saved to the file: ")) + path,
                 {localized(QStringLiteral("OK"))});
        return true;
    }
    // Set only once the file is written; after a refusal or a failed write it stays empty.
    lastSavedReportPath_ = path;
    platform::log(QStringLiteral("Crash report saved: ") + path);
    runAlert(localized(QStringLiteral("Crash Report Saved")),
             localized(QStringLiteral("The crash report has been saved to the file: ")) + path,
             {localized(QStringLiteral("OK"))});
    return true;
}

}  // namespace mx
