// The calibration guide from the menu command with scripted answers: the diameter dialog asked
// again after an invalid entry, the build on a worker behind its wait window, the save panel, the
// STL and its report beside it, the information alert; a cancelled save panel, a failed STL or
// report write (told as a failure, never as generated), and the wait window's Cancel button.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <new>
#include <stdexcept>
#include <string>

#include "TestSupport.h"
#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "platform/Formatting.h"
#include "platform/Log.h"
#include "plugin/guide/GuideCalibration.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/services/MXCommands.h"
#include "tests/support/plugin/SRViewFixture.h"

namespace calibrationwindow_test {

using mx::guide::Calibration;

const QString kInformative = QStringLiteral(
    "This will build a Calibration Drill Guide with 5 Drill Holes of increasing Diameters and export it as STL.\n\n"
    "Please set the Inner Diameter (in mm) of the Drill Sleeve you want to calibrate.");

const QString kRunningTitle = QStringLiteral("Calibration Drill Guide");
const QString kRunning =
    QStringLiteral("A Calibration Drill Guide is being built. Please wait until it is finished, or cancel it in its window.");

QString pdfText(const QString& path) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) return QString();
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(mxtest::kGuardMs) || process.exitCode() != 0) return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

class CalibrationWindow : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        controller = mxtest::blockController();
        view = controller->view();
        // A coarse grid keeps the build short.
        Calibration::stateOf(view).tune = [this](mx::MXVolumeContext& context, double spacing[3]) {
            spacing[0] = spacing[1] = spacing[2] = 0.25;
            if (hook) context.stageReached = hook;
        };
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        finish();
        QLocale::setDefault(QLocale::system());
    }
    static void finish() {
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        mxtest::clock().drain();
    }
    void expectDialog(const QString& typed, const QString& button = QStringLiteral("Continue")) {
        mxtest::expectAlert()
            .message(QStringLiteral("Calibration Drill Guide"))
            .informative(kInformative)
            .buttons({QStringLiteral("Continue"), QStringLiteral("Cancel")})
            .type(typed)
            .press(button);
    }
    const platform::DialogRequest* shownSavePanel() const {
        for (const mxtest::ShownDialog& d : mxtest::responder().shown())
            if (d.request.kind == platform::DialogKind::SavePanel) return &d.request;
        return nullptr;
    }

    std::unique_ptr<SRController> controller;
    SRView* view = nullptr;
    QTemporaryDir dir;
    std::function<void(const char*)> hook;
};

TEST_F(CalibrationWindow, InvalidEntriesAskAgainThenTheGuideAndItsReportAreWritten) {
    const QDateTime date(QDate(2026, 5, 6), QTime(14, 30));
    mxtest::clock().setCurrentDateTime(date);
    for (const char* invalid : {"abc", "4.5.1", "10", "0", "", "nan", "inf", "-inf", "1e400", "-0", "-2", "10.0"}) {
        expectDialog(QString::fromUtf8(invalid));
        mxtest::expectAlert().message(QStringLiteral("Invalid Inner Diameter")).informative(QStringLiteral("Please set a valid numeric value."));
    }
    expectDialog(QStringLiteral("5.25mm"));
    mxtest::expectSavePanel().choose(dir.filePath(QStringLiteral("Guide")));
    mxtest::expectAlert().message(QStringLiteral("Calibration Drill Guide Information"));
    platform::LogCapture log;
    mx::SRViewMXDrillGuide(view).calibrationDrillGuide();
    EXPECT_TRUE(log.contains("Start Calibration Drill Guide with innerDiameter 5.250000"));
    // The wait window is up while the worker builds.
    ASSERT_NE(Calibration::stateOf(view).wait, nullptr);
    EXPECT_EQ(Calibration::stateOf(view).wait->label(), QStringLiteral("Computing Calibration Drill Guide..."));
    EXPECT_TRUE(Calibration(view).isRunning());
    finish();
    EXPECT_FALSE(Calibration(view).isRunning());
    EXPECT_EQ(Calibration::stateOf(view).wait, nullptr);

    const platform::DialogRequest* panel = shownSavePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->panel.nameFieldValue, QStringLiteral("CalibrationDrillGuide.stl"));
    const QString stl = dir.filePath(QStringLiteral("Guide.stl")), pdf = dir.filePath(QStringLiteral("Guide.pdf"));
    ASSERT_TRUE(QFile::exists(stl));
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(mxtest::readFile(stl).startsWith("solid"));

    const mxtest::ShownDialog& info = mxtest::responder().shown().back();
    const QString message = info.request.alert.informativeText;
    EXPECT_TRUE(message.startsWith(QStringLiteral("Drill Sleeve Inner Diameter: \n5.25mm \n\nGenerated Diameters / Engineering Fit:\n"
                                                  "5.46mm - 4.0% \n")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("\nCalibration Drill Guide Size:\nWidth:")));
    EXPECT_TRUE(message.endsWith(QStringLiteral("\n\nA pdf file with these informations has been generated.\n")));

    const QString text = pdfText(pdf);
    if (text.isNull()) GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_TRUE(text.contains(QStringLiteral("MAXILLON - CALIBRATION REPORT")));
    EXPECT_TRUE(text.contains(platform::localizedDateTimeString(date))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("5.25mm")));
    EXPECT_TRUE(text.contains(QStringLiteral("5.46mm - 4.0%")));
}

TEST_F(CalibrationWindow, CancelledDialogOrSavePanelWritesNothing) {
    expectDialog(QStringLiteral("5"), QStringLiteral("Cancel"));
    mx::SRViewMXDrillGuide(view).calibrationDrillGuide();
    EXPECT_FALSE(Calibration(view).isRunning());

    expectDialog(QStringLiteral("5"));
    mxtest::expectSavePanel().cancel();
    mx::SRViewMXDrillGuide(view).calibrationDrillGuide();
    finish();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(mxtest::responder().shownMessages().contains(QStringLiteral("Calibration Drill Guide Information")));
}

// Neither a failed STL nor a failed report is told as "generated": each brings "Export Error".
TEST_F(CalibrationWindow, FailedWritesAreReportedAsFailures) {
    // The STL's folder does not exist: no report, no information.
    expectDialog(QStringLiteral("5"));
    mxtest::expectSavePanel().choose(dir.filePath(QStringLiteral("missing/Guide.stl")));
    mxtest::expectAlert().message(QStringLiteral("Export Error"));
    mx::SRViewMXDrillGuide(view).calibrationDrillGuide();
    finish();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing/Guide.pdf"))));

    // The report's place is taken by a folder: the report fails, and the STL, which goes only
    // together with its report, is not put in place either.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Guide.pdf/inside")));
    expectDialog(QStringLiteral("5"));
    mxtest::expectSavePanel().choose(dir.filePath(QStringLiteral("Guide.stl")));
    mxtest::expectAlert().message(QStringLiteral("Export Error"));
    mx::SRViewMXDrillGuide(view).calibrationDrillGuide();
    finish();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Guide.stl"))));
    EXPECT_FALSE(mxtest::responder().shownMessages().contains(QStringLiteral("Calibration Drill Guide Information")));
}

// A build whose work throws (out of memory once the pockets are cut, any error once the block is written) ends
// as failed: the wait window closes, one alert says what stopped it, no save panel, and the menu
// starts the next build.
TEST_F(CalibrationWindow, ABuildWhoseWorkThrowsEndsWithOneAlertAndTheNextOneStarts) {
    const struct {
        const char* name;
        const char* stage;
        bool outOfMemory;
        const char* says;
    } cases[] = {
        {"out of memory", "Calibration pockets cut", true, "(not enough memory)"},
        {"an error once the block is written", "Calibration block written", false, "(the mesher failed)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hook = [&c](const char* stage) {
            if (std::string(stage) != c.stage) return;
            if (c.outOfMemory) throw std::bad_alloc();
            throw std::runtime_error("the mesher failed");
        };
        expectDialog(QStringLiteral("5"));
        mxtest::expectAlert().message(kRunningTitle);
        const size_t before = mxtest::responder().shown().size();
        mx::SRViewMXDrillGuide(view).calibrationDrillGuide();
        finish();
        EXPECT_FALSE(Calibration(view).isRunning());
        EXPECT_EQ(Calibration::stateOf(view).wait, nullptr);
        EXPECT_EQ(shownSavePanel(), nullptr);
        const auto& shown = mxtest::responder().shown();
        ASSERT_EQ(shown.size(), before + 2) << "the dialog and one alert";
        const QString told = shown.back().request.alert.informativeText;
        EXPECT_TRUE(told.contains(QString::fromLatin1(c.says))) << told.toStdString();
        EXPECT_TRUE(told.startsWith(QStringLiteral("The Calibration Drill Guide could not be built"))) << told.toStdString();
    }
    // The next request builds and saves.
    hook = nullptr;
    expectDialog(QStringLiteral("5"));
    mxtest::expectSavePanel().choose(dir.filePath(QStringLiteral("Guide.stl")));
    mxtest::expectAlert().message(QStringLiteral("Calibration Drill Guide Information"));
    mx::SRViewMXDrillGuide(view).calibrationDrillGuide();
    finish();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Guide.stl"))));
}

// The wait window's Cancel button stops the grid work: no save panel, the window closed.
TEST_F(CalibrationWindow, CancelButtonStopsTheBuild) {
    bool pressed = false;
    hook = [&](const char* stage) {
        if (std::string(stage) != "Calibration block written") return;
        platform::Dispatch::mainSync([&] {
            mx::guide::CalibrationWait* wait = Calibration::stateOf(view).wait.get();
            ASSERT_NE(wait, nullptr);
            EXPECT_TRUE(wait->isVisible());
            wait->cancelButton()->click();
            pressed = true;
            EXPECT_FALSE(wait->cancelButton()->isEnabled());
        });
    };
    expectDialog(QStringLiteral("5"));
    platform::LogCapture log;
    mx::SRViewMXDrillGuide(view).calibrationDrillGuide();
    finish();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(log.contains("Calibration Drill Guide cancelled"));
    EXPECT_FALSE(Calibration(view).isRunning());
    EXPECT_EQ(Calibration::stateOf(view).wait, nullptr);
    EXPECT_EQ(shownSavePanel(), nullptr);
    EXPECT_FALSE(Calibration(view).cancel());
}

// A second request from the menu while a build runs (the wait window is not modal, the menu item
// stays on) tells the user, asks no diameter and leaves the running build alone; once that build
// has ended, the menu asks again.
TEST_F(CalibrationWindow, ASecondMenuRequestWhileABuildRunsIsToldAndStartsNothing) {
    const mx::services::Command* command = mx::services::Commands::find(QStringLiteral("_calibrationDrillGuide"));
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->enabled && command->enabled(view));
    mx::services::CommandContext context;
    context.controller = controller.get();
    context.view = view;

    expectDialog(QStringLiteral("5"));
    command->run(context);
    // The build's end reaches the main thread only when its queue runs: it is running still.
    ASSERT_TRUE(Calibration(view).isRunning());
    const std::shared_ptr<std::atomic<bool>> running = Calibration::stateOf(view).cancel;
    const size_t shown = mxtest::responder().shown().size();

    // Should the diameter be asked instead, its next asking is cancelled, so that the test ends
    // (with the mismatch as its failure).
    mxtest::expectAlert().message(kRunningTitle).informative(kRunning).press(QStringLiteral("OK")).whileShown([] {
        if (!mxtest::responder().shown().back().request.alert.hasTextField) return;
        mxtest::expectAlert();
        mxtest::expectAlert().press(QStringLiteral("Cancel"));
    });
    platform::LogCapture log;
    command->run(context);
    EXPECT_TRUE(log.contains("Calibration Drill Guide already running"));
    EXPECT_EQ(mxtest::responder().shown().size(), shown + 1);
    EXPECT_EQ(Calibration::stateOf(view).cancel, running);
    EXPECT_FALSE(running->load());
    ASSERT_NE(Calibration::stateOf(view).wait, nullptr);

    // The first build goes on to its save panel; then the menu asks for a diameter again.
    mxtest::expectSavePanel().cancel();
    finish();
    EXPECT_FALSE(Calibration(view).isRunning());
    expectDialog(QStringLiteral("5"), QStringLiteral("Cancel"));
    command->run(context);
    EXPECT_FALSE(Calibration(view).isRunning());
    EXPECT_TRUE(mxtest::responder().problems().isEmpty()) << mxtest::responder().problems().join(QLatin1Char('\n')).toStdString();
}

// One build at a time; a new workspace drops the running one (no save panel follows).
TEST_F(CalibrationWindow, OneBuildAtATimeAndANewWorkspaceDropsIt) {
    Calibration calibration(view);
    ASSERT_TRUE(calibration.start(2.5));
    mxtest::expectAlert().message(kRunningTitle).informative(kRunning);
    EXPECT_FALSE(calibration.start(2.5));
    std::shared_ptr<std::atomic<bool>> flag = Calibration::stateOf(view).cancel;
    ASSERT_NE(flag, nullptr);
    Calibration::stateOf(view).workspaceWillStart();
    EXPECT_TRUE(flag->load());
    EXPECT_FALSE(calibration.isRunning());
    EXPECT_EQ(Calibration::stateOf(view).wait, nullptr);
    finish();
    EXPECT_EQ(shownSavePanel(), nullptr);

    // A running build asked to stop says it was; the wait window's Cancel is then off.
    ASSERT_TRUE(calibration.start(2.5));
    flag = Calibration::stateOf(view).cancel;
    EXPECT_TRUE(calibration.cancel());
    EXPECT_TRUE(flag->load());
    EXPECT_FALSE(Calibration::stateOf(view).wait->cancelButton()->isEnabled());
    finish();
    EXPECT_FALSE(calibration.isRunning());
    EXPECT_EQ(shownSavePanel(), nullptr);
}

}  // namespace calibrationwindow_test
