#pragma once
// Helpers every Qt test program can use.
//
// The shared main (TestMain.cpp) runs one QApplication (offscreen unless MX_TEST_DISPLAY=1) and,
// around every test:
// - a fresh temporary home, config folder and database folder (HOME, XDG_CONFIG_HOME,
//   MX_DATABASE_DIR);
// - the virtual clock (platform::Dispatch): nothing queued or delayed runs unless the test drains
//   the main queue or advances the clock (clock() below);
// - the scripted dialog responder (responder(), expectAlert() ...): every alert, sheet and panel
//   is answered from the test's script; a dialog the test did not script, or a scripted one that
//   never showed, fails the test;
// - a URL recorder in place of the desktop (openedUrls());
// - no current event, no method hooks left over, the default plug-in bundle folder.
// After the test the harness waits for worker tasks (serving the main queue meanwhile) and drops
// whatever is still queued or scheduled.
//
// A test that needs the real event loop and real dialogs switches them itself:
// platform::Dispatch::useVirtualClock(false) and platform::Dialogs::setResponder(nullptr).
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

#include "ScriptedResponder.h"
#include "Waits.h"

namespace platform {
class UserDefaults;
}

namespace mxtest {

// The temporary folders of the running test (fresh for every test).
QString homeDir();
QString configDir();
QString databaseDir();

// The path of `name` in the running test's home folder.
QString homePath(const QString& name);

// The standard user defaults (under the test's temporary config folder).
platform::UserDefaults& store();

// The source tree and the build tree (for resources and generated data).
QString sourceDir();
QString binaryDir();

// The dialog responder of the running test, and shorthands for its script.
ScriptedResponder& responder();
DialogExpectation& expectAlert();
DialogExpectation& expectOpenPanel();
DialogExpectation& expectSavePanel();

// The virtual clock of the running test.
class VirtualClock {
public:
    // Moves time forward, firing what falls due in order and draining the main queue after each.
    void advance(double seconds) const;
    // Runs everything queued on the main queue; answers how many tasks ran.
    int drain() const;
    // Seconds since the test started (virtual).
    double now() const;
    QDateTime currentDateTime() const;
    void setCurrentDateTime(const QDateTime& dateTime) const;
    // Serves the main queue until `done` holds (workers); false only when the guard of minutes
    // (Waits.h) ran out first.
    bool runUntil(const std::function<bool()>& done, int timeoutMs = kGuardMs) const;
    // For what the work under way brings (a worker's result, the preview after a build): serves the
    // main queue until `done` holds or no work is left that could bring it (no worker running,
    // nothing queued for the main thread and, on the real clock, no delayed call pending), and then
    // answers whether it holds. What cannot come any more fails at once, not at the guard.
    bool runWhileWorking(const std::function<bool()>& done, int timeoutMs = kGuardMs) const;
    // Waits for every worker task, serving the main queue meanwhile (false: the guard ran out).
    bool waitForWorkers(int timeoutMs = kGuardMs) const;
};
const VirtualClock& clock();

// A file's bytes (empty when it cannot be read), and a file written whole, its folder created
// first (false, and a test failure, when it cannot be written).
QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& data);

// The URLs handed to the desktop during the running test, in order.
QList<QUrl> openedUrls();

}  // namespace mxtest
