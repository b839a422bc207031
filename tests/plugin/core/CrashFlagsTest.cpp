// Crash flags and the local crash reporter: the flag files and their texts, damaged or missing
// flags, the moments of a load and a run, the crash report offered at the next start (saved
// locally or not) and at the next load, and no URL ever handed out.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "TestSupport.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "plugin/core/MXCrashFlags.h"
#include "plugin/core/MXFeedbackReporter.h"

using mx::MXCrashFlags;
using mx::MXFRFeedbackReporter;

namespace {

const QString kQuestionTitle = QStringLiteral("Crash Report");
const QString kQuestion = QStringLiteral(
    "The last session did not end normally. Do you want to save a crash report on this computer? Nothing is sent "
    "over the network.");
const QStringList kQuestionButtons = {QStringLiteral("Save Report"), QStringLiteral("Don't Save")};

class TestDelegate : public mx::MXFRFeedbackReporterDelegate {
public:
    QString feedbackDisplayName() const override { return QStringLiteral("Maxillon"); }
    QString feedbackDisplayVersion() const override { return QStringLiteral("7.0.0"); }
};

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QStringList savedReports(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*CrashReport*.txt")}, QDir::Files);
}

// Flags on the test's own database folder; the shared reporter is left as it was found.
class CrashFlagsTest : public ::testing::Test {
protected:
    void TearDown() override {
        MXFRFeedbackReporter::sharedReporter().setDelegate(nullptr);
        MXFRFeedbackReporter::sharedReporter().setReportDirectory(QString());
        EXPECT_TRUE(mxtest::openedUrls().isEmpty()) << "the crash reporter must not hand out any URL";
    }

    QString folder() const { return mxtest::databaseDir() + QStringLiteral("/MAXILLON"); }
    QString runFlag() const { return folder() + QStringLiteral("/crashFlag.tmp"); }
    QString loadFlag() const { return folder() + QStringLiteral("/initCrashFlag.tmp"); }

    // A run that the host ended without its stop.
    void crashedRun() {
        MXCrashFlags run = MXCrashFlags::forCurrentBrowser();
        run.runWillStart();
        run.runDidStart(false);
    }

    MXCrashFlags flags_ = MXCrashFlags::forCurrentBrowser();
    TestDelegate delegate_;
};

TEST_F(CrashFlagsTest, FlagsLiveInTheMaxillonFolderOfTheDocumentsFolder) {
    EXPECT_EQ(flags_.documentsDirectory(), QDir(mxtest::databaseDir()).absolutePath());
    EXPECT_EQ(flags_.documentDirectory(), folder());
    EXPECT_TRUE(QFileInfo(folder()).isDir());
    EXPECT_EQ(flags_.flagPath(false), runFlag());
    EXPECT_EQ(flags_.flagPath(true), loadFlag());
}

// Each flag holds exactly "YES" or "NO" (no line end) and reads back; the other flag is untouched.
TEST_F(CrashFlagsTest, FlagFilesHoldYesOrNo) {
    for (bool load : {false, true}) {
        SCOPED_TRACE(load ? "load flag" : "run flag");
        const QString mine = load ? loadFlag() : runFlag();
        const QString other = load ? runFlag() : loadFlag();
        QFile::remove(runFlag());
        QFile::remove(loadFlag());

        EXPECT_TRUE(flags_.setDidCrash(true, load));
        EXPECT_EQ(fileBytes(mine), QByteArray("YES"));
        EXPECT_TRUE(flags_.didCrashAtInitialization(load));
        EXPECT_FALSE(QFileInfo::exists(other));
        EXPECT_FALSE(flags_.didCrashAtInitialization(!load));

        EXPECT_TRUE(flags_.setDidCrash(false, load));
        EXPECT_EQ(fileBytes(mine), QByteArray("NO"));
        EXPECT_FALSE(flags_.didCrashAtInitialization(load));
    }
    flags_.setDidCrash(true);
    EXPECT_TRUE(flags_.didCrash());
    EXPECT_EQ(fileBytes(runFlag()), QByteArray("YES"));
}

// Anything but exactly "YES" is no crash: a missing folder or file, an empty or damaged file.
TEST_F(CrashFlagsTest, MissingOrDamagedFlagReadsAsNoCrash) {
    EXPECT_FALSE(flags_.didCrash()) << "no folder yet";
    EXPECT_FALSE(flags_.didCrashAtInitialization(true));

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"lower case", "yes"},
        {"line end", "YES\n"},
        {"longer text", "YESNO"},
        {"cut short", "YE"},
        {"binary", QByteArray("\xff\x00YES", 5)},
        {"no", "NO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(runFlag(), c.bytes);
        EXPECT_FALSE(flags_.didCrash());
        EXPECT_FALSE(flags_.runWillStart());
        EXPECT_EQ(fileBytes(runFlag()), QByteArray("YES")) << "the start still marks its run";
    }
}

// Without a documents folder nothing is read or written and the moments go on.
TEST_F(CrashFlagsTest, NoDocumentsFolder) {
    platform::LogCapture log;
    const MXCrashFlags none{QString()};
    EXPECT_TRUE(none.documentDirectory().isEmpty());
    EXPECT_FALSE(none.setDidCrash(true));
    EXPECT_FALSE(none.didCrash());
    EXPECT_FALSE(none.runWillStart());
    none.runDidStop();
    EXPECT_GT(log.errorCount(), 0u);
}

// A flag that cannot be written (a folder sits at its path) is logged; the run goes on.
TEST_F(CrashFlagsTest, UnwritableFlagChangesNothingElse) {
    ASSERT_TRUE(QDir().mkpath(runFlag()));
    platform::LogCapture log;
    EXPECT_FALSE(flags_.setDidCrash(true));
    EXPECT_TRUE(log.contains("Unable to write crash flag"));
    EXPECT_FALSE(flags_.runWillStart());
    EXPECT_EQ(flags_.runDidStart(false), 0u);
    flags_.runDidStop();
    EXPECT_TRUE(QFileInfo(runFlag()).isDir());
    EXPECT_TRUE(flags_.setDidCrash(true, true)) << "the load flag is unaffected";
}

// A clean load and run: the load flag ends "NO", the run flag "YES" while running and "NO" after;
// the load asks the reporter, which finds nothing and shows nothing: no crash is logged, also on a
// new database whose folder does not exist yet.
TEST_F(CrashFlagsTest, CleanLoadAndRunLeaveNo) {
    {
        platform::LogCapture log;
        MXCrashFlags(mxtest::databaseDir() + QStringLiteral("/new database")).loadDidBegin(&delegate_);
        EXPECT_FALSE(log.contains("Found crash"));
        EXPECT_TRUE(log.contains("Maxillon : FeedBackReporter found no crash"));
        EXPECT_EQ(log.errorCount(), 0u);
    }
    platform::LogCapture log;
    flags_.loadDidBegin(&delegate_);
    EXPECT_EQ(MXFRFeedbackReporter::sharedReporter().delegate(), &delegate_);
    EXPECT_EQ(MXFRFeedbackReporter::sharedReporter().reportDirectory(), folder());
    EXPECT_TRUE(log.contains("Maxillon : Setup Crash Reporter"));
    EXPECT_FALSE(log.contains("Found crash"));
    EXPECT_EQ(log.errorCount(), 0u);
    EXPECT_TRUE(log.contains("Maxillon : FeedBackReporter found no crash"));
    EXPECT_EQ(fileBytes(loadFlag()), QByteArray("YES"));
    flags_.loadDidEnd();
    EXPECT_EQ(fileBytes(loadFlag()), QByteArray("NO"));

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_FALSE(flags_.runWillStart());
        EXPECT_EQ(fileBytes(runFlag()), QByteArray("YES"));
        EXPECT_EQ(flags_.runDidStart(false), 0u);
        mxtest::clock().advance(5);
        flags_.runDidStop();
        EXPECT_EQ(fileBytes(runFlag()), QByteArray("NO"));
    }
    EXPECT_TRUE(mxtest::responder().shown().empty());
    EXPECT_FALSE(MXFRFeedbackReporter::sharedReporter().hasPendingCrash());
}

// A run ended without its stop is found at the next start; 2 s after that start completed the
// user is asked, and the report is saved beside the flags (or not), each crash offered once.
TEST_F(CrashFlagsTest, CrashOfPreviousRunIsOfferedAtNextStart) {
    for (bool save : {true, false}) {
        SCOPED_TRACE(save ? "Save Report" : "Don't Save");
        mxtest::responder().clear();
        for (const QString& name : savedReports(folder()))
            QFile::remove(folder() + QLatin1Char('/') + name);

        flags_.loadDidBegin(&delegate_);
        flags_.loadDidEnd();
        crashedRun();
        EXPECT_EQ(fileBytes(runFlag()), QByteArray("YES"));

        platform::LogCapture log;
        const MXCrashFlags next = MXCrashFlags::forCurrentBrowser();
        EXPECT_TRUE(next.runWillStart());
        EXPECT_NE(next.runDidStart(true), 0u);
        EXPECT_TRUE(MXFRFeedbackReporter::sharedReporter().hasPendingCrash());
        mxtest::clock().advance(1.9);
        EXPECT_TRUE(mxtest::responder().shown().empty()) << "asked before 2 s";

        mxtest::expectAlert().message(kQuestionTitle).informative(kQuestion).buttons(kQuestionButtons).press(
            save ? QStringLiteral("Save Report") : QStringLiteral("Don't Save"));
        if (save)
            mxtest::expectAlert().message(QStringLiteral("Crash Report Saved")).buttons({QStringLiteral("OK")});
        mxtest::clock().advance(0.1);
        EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
        EXPECT_TRUE(log.contains("Maxillon : *** Found crash "));
        EXPECT_FALSE(log.contains("Found crash at initialization"));
        EXPECT_TRUE(log.contains("Maxillon : FeedBackReporter found crash"));
        EXPECT_FALSE(MXFRFeedbackReporter::sharedReporter().hasPendingCrash());

        const QStringList reports = savedReports(folder());
        const QString saved = MXFRFeedbackReporter::sharedReporter().lastSavedReportPath();
        if (save) {
            ASSERT_EQ(reports.size(), 1);
            EXPECT_EQ(saved, folder() + QLatin1Char('/') + reports.first());
            EXPECT_TRUE(reports.first().startsWith(QStringLiteral("Maxillon-CrashReport-")));
            const QString text = QString::fromUtf8(fileBytes(saved));
            EXPECT_TRUE(text.startsWith(QStringLiteral("Maxillon crash report\n")));
            EXPECT_TRUE(text.contains(QStringLiteral("Version: 7.0.0\n")));
            EXPECT_TRUE(text.contains(QStringLiteral("did not end normally")));
            // The user is told where the report is.
            EXPECT_EQ(mxtest::responder().shown().back().request.alert.informativeText,
                      QStringLiteral("The crash report has been saved to the file: ") + saved);
        } else {
            EXPECT_TRUE(reports.isEmpty());
            EXPECT_TRUE(saved.isEmpty());
        }

        // Offered once: a later load finds nothing to offer, and a clean stop ends the matter.
        log.clear();
        flags_.loadDidBegin(&delegate_);
        EXPECT_TRUE(log.contains("Maxillon : FeedBackReporter found no crash"));
        next.runDidStop();
        EXPECT_FALSE(MXCrashFlags::forCurrentBrowser().runWillStart());
        flags_.runDidStop();
    }
}

// A host that ends again before the report keeps the noted crash; the next load offers it.
TEST_F(CrashFlagsTest, NotedCrashSurvivesUntilTheNextLoad) {
    flags_.loadDidBegin(&delegate_);
    crashedRun();
    const MXCrashFlags next = MXCrashFlags::forCurrentBrowser();
    ASSERT_TRUE(next.runWillStart());
    const auto report = next.runDidStart(true);
    ASSERT_TRUE(platform::Dispatch::cancel(report));  // the host ends before the report is due

    platform::LogCapture log;
    mxtest::expectAlert().message(kQuestionTitle).press(QStringLiteral("Don't Save"));
    flags_.loadDidBegin(&delegate_);
    EXPECT_TRUE(log.contains("Maxillon : *** Found crash at initialization"));
    EXPECT_TRUE(log.contains("Maxillon : FeedBackReporter found crash"));
    EXPECT_FALSE(MXFRFeedbackReporter::sharedReporter().hasPendingCrash());
}

// A refused start clears the flag, so the earlier crash is not offered at a later start.
TEST_F(CrashFlagsTest, RefusedStartForgetsTheEarlierCrash) {
    flags_.loadDidBegin(&delegate_);
    crashedRun();
    EXPECT_TRUE(flags_.runWillStart());
    flags_.runWasRefused();
    EXPECT_EQ(fileBytes(runFlag()), QByteArray("NO"));
    EXPECT_FALSE(MXFRFeedbackReporter::sharedReporter().hasPendingCrash());

    EXPECT_FALSE(flags_.runWillStart());
    EXPECT_EQ(flags_.runDidStart(false), 0u);
    mxtest::clock().advance(5);
    EXPECT_TRUE(mxtest::responder().shown().empty());
}

// Every text the reporter shows has its entry in the shipped English table.
TEST_F(CrashFlagsTest, ShippedEnglishTableHoldsTheReporterTexts) {
    QFile file(platform::Bundle::plugin().resourcePath() + QStringLiteral("/en.lproj/Localizable.strings"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto table = platform::Bundle::parseStrings(file.readAll());
    ASSERT_TRUE(table.has_value());
    for (const QString& text : {kQuestionTitle, kQuestion, kQuestionButtons[0], kQuestionButtons[1],
                                QStringLiteral("Crash Report Saved"),
                                QStringLiteral("The crash report has been saved to the file: "),
                                QStringLiteral("Crash Report Not Saved"),
                                QStringLiteral("The crash report could not be saved to the file: ")})
        EXPECT_EQ(table->value(text), text) << text.toStdString();
}

}  // namespace
