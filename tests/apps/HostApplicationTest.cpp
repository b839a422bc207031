#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QCloseEvent>
#include <QMainWindow>

#include "HostApplication.h"
#include "TestSupport.h"
#include "host/database/BrowserController.h"
#include "host/plugins/HostNotifications.h"
#include "host/view2d/DCMView.h"
#include "host/viewer/ViewerController.h"
#include "platform/Alerts.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "tools/phantom/Phantom.h"

TEST(HostOptions, ParsesTheCommandLineAndRejectsBadInput) {
    struct Case {
        QStringList args;
        bool ok;
    };
    const Case cases[] = {
        {{"maxillon"}, true},
        {{"maxillon", "--database", "/tmp/db", "--import", "a", "--import", "b", "--open-first"}, true},
        {{"maxillon", "--screenshots", "/tmp/s", "--plugins", "/tmp/p", "--surface"}, true},
        {{"maxillon", "--cpr-curve", "c.json", "--start-plugin", "Maxillon"}, true},
        {{"maxillon", "--start-plugin"}, false},
        {{"maxillon", "--cpr-curve"}, false},
        {{"maxillon", "--database"}, false},
        {{"maxillon", "--frobnicate"}, false},
    };
    for (const Case& c : cases) {
        HostOptions options;
        QString error;
        EXPECT_EQ(parseHostOptions(c.args, &options, &error), c.ok) << c.args.join(' ').toStdString();
        EXPECT_EQ(error.isEmpty(), c.ok);
    }
    HostOptions options;
    QString error;
    ASSERT_TRUE(parseHostOptions({"maxillon", "--import", "a", "--import", "b", "--screenshots", "s"}, &options, &error));
    EXPECT_EQ(options.importPaths, QStringList({"a", "b"}));
    EXPECT_EQ(options.screenshotFolder, QStringLiteral("s"));
    ASSERT_TRUE(parseHostOptions({"maxillon", "--start-plugin", "Maxillon"}, &options, &error));
    EXPECT_EQ(options.startPluginTitle, QStringLiteral("Maxillon"));
}

// The whole start of the application on a small phantom: import into a fresh database, open the
// first series in a 2D viewer and in the curved-reformation window along the phantom's arch, and
// save pictures of the windows.
TEST(HostApplication, ImportsTheSampleOpensItsSeriesAndSavesScreenshots) {
    mx::phantom::Parameters parameters;
    parameters.columns = 64;
    parameters.rows = 64;
    parameters.slices = 24;
    parameters.pixelSpacing = 0.8;
    parameters.sliceSpacing = 0.8;
    std::string error;
    auto volume = mx::phantom::generate(parameters, &error);
    ASSERT_TRUE(volume) << error;
    const QString sample = mxtest::homeDir() + QStringLiteral("/sample");
    ASSERT_TRUE(mx::phantom::writeSeries(*volume, sample.toStdString(), &error)) << error;

    HostOptions options;
    options.importPaths << sample;
    options.screenshotFolder = mxtest::homeDir() + QStringLiteral("/shots");
    options.cprCurveFile = sample + QStringLiteral("/phantom.json");
    options.pluginsFolder = mxtest::homeDir() + QStringLiteral("/no-plugins");
    HostApplication host(options);
    std::vector<int> finished;
    QObject::connect(&host, &HostApplication::finished, [&](int code) { finished.push_back(code); });
    ASSERT_TRUE(host.start());
    // The import runs on a worker; the pictures are taken half a second after the viewer opened.
    // What a step of the clock set going ends before the clock moves on (20 s of its time at most).
    for (int step = 0; step < 200 && finished.size() == 0; ++step) {
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        mxtest::clock().advance(0.1);
    }
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], 0);
    for (const char* name : {"database-window.png", "viewer-2d.png", "cpr-window.png"})
        EXPECT_GT(QFileInfo(options.screenshotFolder + QLatin1Char('/') + QLatin1String(name)).size(), 1000) << name;

    ViewerController* viewer = ViewerController::frontMostDisplayed2DViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->getNumberOfImages(), 24);
}

TEST(HostApplication, CurvePointsAreChosenEvenlyAndBadFilesRefused) {
    const QString file = mxtest::homeDir() + QStringLiteral("/curve.json");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"({"arch": {"centreLine": [[0,0,0],[1,0,0],[2,0,0],[3,0,0],[4,0,0]]}})");
    out.close();
    QString error;
    const auto points = readCurvePoints(file, 3, &error);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0][0], 0);
    EXPECT_EQ(points[1][0], 2);
    EXPECT_EQ(points[2][0], 4);
    EXPECT_TRUE(readCurvePoints(mxtest::homeDir() + QStringLiteral("/missing.json"), 3, &error).empty());
    EXPECT_FALSE(error.isEmpty());
}

// Screenshot mode runs unattended: an alert (here: the only series cannot be read) is logged and
// answered at once instead of waiting for a click, and the run goes on to its end.
TEST(HostApplication, ScreenshotsModeLogsAlertsAndNeverWaitsForAnAnswer) {
    mx::phantom::Parameters parameters;
    parameters.columns = 16;
    parameters.rows = 16;
    parameters.slices = 3;
    std::string error;
    auto volume = mx::phantom::generate(parameters, &error);
    ASSERT_TRUE(volume) << error;
    const QString sample = mxtest::homeDir() + QStringLiteral("/sample");
    ASSERT_TRUE(mx::phantom::writeSeries(*volume, sample.toStdString(), &error)) << error;
    BrowserController* browser = BrowserController::currentBrowser();
    bool imported = false;
    QObject context;
    QObject::connect(browser, &BrowserController::importDidFinish, &context, [&imported] { imported = true; });
    browser->addFilesAndFolderToDatabase({sample});
    ASSERT_TRUE(mxtest::clock().runUntil([&] { return imported; }));
    // The copies in the database are spoilt after the import: the series cannot be opened.
    int spoilt = 0;
    for (QDirIterator it(browser->imagesFolder(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("no longer an image");
        ++spoilt;
    }
    ASSERT_EQ(spoilt, 3);

    HostOptions options;
    options.screenshotFolder = mxtest::homeDir() + QStringLiteral("/shots");
    options.pluginsFolder = mxtest::homeDir() + QStringLiteral("/no-plugins");
    platform::LogCapture log;
    std::vector<int> finished;
    {
        HostApplication host(options);
        QObject::connect(&host, &HostApplication::finished, [&](int code) { finished.push_back(code); });
        ASSERT_TRUE(host.start());
        ASSERT_TRUE(mxtest::clock().runUntil([&] { return !finished.empty(); }));
    }
    EXPECT_EQ(finished, std::vector<int>{1});  // nothing to take pictures of
    EXPECT_TRUE(mxtest::responder().shown().empty()) << "a dialog waited for the user";
    EXPECT_TRUE(log.contains("Unattended: alert \"Cannot open the series"));
    EXPECT_EQ(platform::Dialogs::responder(), &mxtest::responder());  // put back when the application goes
}

// The application's quit tells the plug-ins and asks every window to close; a window that stays
// open (a workspace whose plan could not be saved and whose user cancelled) stops the quit, named
// in the log; once it lets itself close, the quit goes through.
TEST(HostApplication, AWindowThatStaysOpenStopsTheQuit) {
    class KeptWindow : public QMainWindow {
    public:
        bool keep = true;
        int asked = 0;

    protected:
        void closeEvent(QCloseEvent* event) override {
            ++asked;
            if (keep) event->ignore();
            else QMainWindow::closeEvent(event);
        }
    };
    KeptWindow workspace;
    workspace.setWindowTitle(QStringLiteral("Planning workspace"));
    workspace.show();
    QMainWindow other;
    other.setWindowTitle(QStringLiteral("Viewer"));
    other.show();
    int terminating = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(NSApplicationWillTerminateNotification), nullptr, &workspace,
        [&](const platform::Notification&) { ++terminating; });

    platform::LogCapture log;
    EXPECT_FALSE(closeWindowsToQuit());
    EXPECT_EQ(terminating, 1);
    EXPECT_EQ(workspace.asked, 1);
    EXPECT_TRUE(workspace.isVisible());
    EXPECT_TRUE(log.contains("The application does not quit: ")) << "the quit stopped silently";
    EXPECT_TRUE(log.contains("Planning workspace"));

    workspace.keep = false;
    EXPECT_TRUE(closeWindowsToQuit());
    EXPECT_EQ(terminating, 2);
    EXPECT_FALSE(workspace.isVisible());
    EXPECT_FALSE(other.isVisible());
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}
