/*
 * Keeps two small text flags on disk that outlive the process, so that a later start can tell that
 * the previous run never reached its end. A flag goes to YES before the guarded stretch and back
 * to NO after it, so a YES found later means the NO was never written. The only state held here is
 * the documents path. A crash found at a run start goes to the shared feedback reporter, which
 * keeps its own note and asks the user.
 */
#include "plugin/core/MXCrashFlags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "plugin/core/MXFeedbackReporter.h"
#include "host/plugins/HostInfo.h"
#include "platform/AtomicFile.h"
#include "platform/QtLog.h"

namespace mx {

QString MXCrashFlags::crashFlagFile() { return QStringLiteral("crashFlag.tmp"); }

QString MXCrashFlags::initCrashFlagFile() { return QStringLiteral("initCrashFlag.tmp"); }

QString MXCrashFlags::folderName() { return QStringLiteral("MAXILLON"); }

MXCrashFlags::MXCrashFlags(const QString& documentsDirectory) : documentsDirectory_(documentsDirectory) {}

MXCrashFlags MXCrashFlags::forCurrentBrowser() { return MXCrashFlags(HostInfo::documentsDirectory()); }

QString MXCrashFlags::documentDirectory() const {
    if (documentsDirectory_.isEmpty())
        return QString();
    const QString folder = QStringLiteral("%1/%2").arg(documentsDirectory_, folderName());
    // The path is returned even when the folder could not be created; a flag write then fails with
    // its own error line, and a read answers no crash.
    if (!QDir().mkpath(folder))
        platform::logError(QStringLiteral("Unable to create folder ") + folder);
    return folder;
}

QString MXCrashFlags::flagPath(bool atInitialization) const {
    const QString folder = documentDirectory();
    if (folder.isEmpty())
        return QString();
    return QStringLiteral("%1/%2").arg(folder, atInitialization ? initCrashFlagFile() : crashFlagFile());
}

bool MXCrashFlags::setDidCrash(bool flag, bool atInitalization) const {
    const QString path = flagPath(atInitalization);
    if (path.isEmpty()) {
        platform::logError(QStringLiteral("No documents folder; crash flag not written"));
        return false;
    }
    QString error;
    if (!platform::writeFileAtomically(path, flag ? QByteArrayLiteral("YES") : QByteArrayLiteral("NO"), &error)) {
        platform::logError(QStringLiteral("Unable to write crash flag ") + path + QStringLiteral(": ") + error);
        return false;
    }
    return true;
}

bool MXCrashFlags::didCrashAtInitialization(bool atInitialization) const {
    const QString path = flagPath(atInitialization);
    if (path.isEmpty() || !QFileInfo(path).dir().exists())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Three bytes are enough to tell "YES" from anything else; a longer file is not "YES".
    return file.read(4) == QByteArrayLiteral("YES");
}

void MXCrashFlags::setupCrashReporter(MXFRFeedbackReporterDelegate* delegate) const {
    platform::log(QStringLiteral("Setup Crash Reporter"));
    MXFRFeedbackReporter& reporter = MXFRFeedbackReporter::sharedReporter();
    reporter.setDelegate(delegate);
    reporter.setReportDirectory(documentDirectory());
}

bool MXCrashFlags::reportIfCrashAtInitialization(bool atInitialization) {
    // The pending note has to be looked for before reportIfCrash, which deletes it; afterwards
    // this test would find nothing.
    MXFRFeedbackReporter& reporter = MXFRFeedbackReporter::sharedReporter();
    // A crash is logged only when there was one: a crash noted and not yet offered.
    if (reporter.hasPendingCrash())
        platform::logError(QStringLiteral("Found crash ") + (atInitialization ? QStringLiteral("at initialization") : QString()));
    const bool found = reporter.reportIfCrash();
    platform::log(found ? QStringLiteral("FeedBackReporter found crash") : QStringLiteral("FeedBackReporter found no crash"));
    return found;
}

// The reporter finds a note only once it has its folder, so the set-up comes first. An earlier
// note is offered before the load flag goes to YES, so the time spent in that question does not
// count as loading.
void MXCrashFlags::loadDidBegin(MXFRFeedbackReporterDelegate* delegate) const {
    setupCrashReporter(delegate);
    reportIfCrashAtInitialization(true);
    setDidCrash(true, true);
}

void MXCrashFlags::loadDidEnd() const { setDidCrash(false, true); }

// The old value is read before the new one is written; the other way round the method would read
// back its own YES and see a crash at each start.
bool MXCrashFlags::runWillStart() const {
    const bool crashed = didCrash();
    setDidCrash(true);
    return crashed;
}

void MXCrashFlags::runWasRefused() const { setDidCrash(false); }

platform::Dispatch::CallId MXCrashFlags::runDidStart(bool previousRunCrashed) const {
    if (!previousRunCrashed)
        return 0;
    // Noted at once, so that a host that ends before the report still offers it at its next load.
    MXFRFeedbackReporter& reporter = MXFRFeedbackReporter::sharedReporter();
    // recordCrash fails without a folder, so the folder is set again here and does not depend on
    // loadDidBegin having run.
    reporter.setReportDirectory(documentDirectory());
    reporter.recordCrash(QStringLiteral("The previous planning run did not end normally (run flag still set at "
                                        "the next start)."));
    // The block captures nothing and calls a static method, so this object may be gone when the
    // delay ends.
    return platform::Dispatch::after(kReportDelaySeconds, [] { _reportIfCrash(); });
}

void MXCrashFlags::runDidStop() const { setDidCrash(false); }

}  // namespace mx
