/*
 * Gives tests their way into the surroundings that the harness renews for each test: the folders,
 * the dialog responder, the opened URLs and the clock. The folder functions read environment
 * variables, the clock forwards to platform::Dispatch, and the responder and the URL list are kept
 * in globals here. The functions in `harness` replace or empty those globals between tests, so
 * nothing obtained from them should be carried from one test to the next.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "TestHarness.h"
#include "platform/Dispatch.h"
#include "platform/UserDefaults.h"

namespace mxtest {

// Read anew at each call, because the harness points these variables at a new temporary folder for
// every test.
QString homeDir() { return qEnvironmentVariable("HOME"); }
QString configDir() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }
QString databaseDir() { return qEnvironmentVariable("MX_DATABASE_DIR"); }
QString sourceDir() { return qEnvironmentVariable("MX_SOURCE_DIR", QDir::currentPath()); }
QString binaryDir() { return qEnvironmentVariable("MX_BINARY_DIR", QDir::currentPath()); }

namespace {
std::unique_ptr<ScriptedResponder> gResponder;
// Guards gUrls only; gResponder has no lock.
std::mutex gUrlMutex;
QList<QUrl> gUrls;
}  // namespace

ScriptedResponder& responder() {
    if (!gResponder) gResponder = std::make_unique<ScriptedResponder>();
    // One made here is not yet the responder platform::Dialogs asks; the harness installs the one
    // from freshResponder().
    return *gResponder;
}
DialogExpectation& expectAlert() { return responder().expectAlert(); }
DialogExpectation& expectOpenPanel() { return responder().expectOpenPanel(); }
DialogExpectation& expectSavePanel() { return responder().expectSavePanel(); }

void VirtualClock::advance(double seconds) const { platform::Dispatch::advance(seconds); }
int VirtualClock::drain() const { return platform::Dispatch::drainMainQueue(); }
double VirtualClock::now() const { return platform::Dispatch::now(); }
QDateTime VirtualClock::currentDateTime() const { return platform::Dispatch::currentDateTime(); }
void VirtualClock::setCurrentDateTime(const QDateTime& dateTime) const {
    platform::Dispatch::setVirtualDateTime(dateTime);
}
bool VirtualClock::runUntil(const std::function<bool()>& done, int timeoutMs) const {
    return platform::Dispatch::runMainQueueUntil(done, timeoutMs);
}
bool VirtualClock::runWhileWorking(const std::function<bool()>& done, int timeoutMs) const {
    using platform::Dispatch;
    // A worker queues its result for the main thread before it counts as ended, so no result is
    // missed between the two looks.
    const auto idle = [] {
        // The workers must be looked at first: the other way round, a worker could queue its
        // result after the queue was seen empty, and end before it was counted. Under the virtual
        // clock, calls still pending do not keep the wait going.
        return Dispatch::activeWorkers() == 0 && Dispatch::pendingMainTasks() == 0 &&
               (Dispatch::usesVirtualClock() || Dispatch::pendingCallCount() == 0);
    };
    Dispatch::runMainQueueUntil([&] { return done() || idle(); }, timeoutMs);
    // Asked again because the wait also ends when all is idle, which does not mean that `done`
    // holds.
    return done();
}
bool VirtualClock::waitForWorkers(int timeoutMs) const { return platform::Dispatch::waitForWorkers(timeoutMs); }

const VirtualClock& clock() {
    static const VirtualClock c;
    return c;
}

QList<QUrl> openedUrls() {
    std::lock_guard<std::mutex> lock(gUrlMutex);
    return gUrls;
}

namespace harness {

ScriptedResponder& freshResponder() {
    // Destroys the former responder, so references to it and its expectations end here; verify()
    // has to be read before.
    gResponder = std::make_unique<ScriptedResponder>();
    return *gResponder;
}

void recordUrl(const QUrl& url) {
    std::lock_guard<std::mutex> lock(gUrlMutex);
    gUrls << url;
}

void clearUrls() {
    std::lock_guard<std::mutex> lock(gUrlMutex);
    gUrls.clear();
}

}  // namespace harness

}  // namespace mxtest

namespace mxtest {

QString homePath(const QString& name) { return QDir(homeDir()).filePath(name); }

platform::UserDefaults& store() { return platform::UserDefaults::standard(); }

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Fails the running test too, so a caller that ignores the result does not go unnoticed.
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return false;
    }
    return file.write(data) == data.size();
}

}  // namespace mxtest
