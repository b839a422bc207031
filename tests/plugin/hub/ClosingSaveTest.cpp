// A plan that cannot be saved when the workspace closes (a read-only plan file, a read-only plan
// folder, a full disk) keeps the workspace open until the user chooses: cancel keeps it open with
// the changes, try again saves and closes once the cause is gone, save elsewhere writes the plan
// file where the user chooses (never through a link, never over a folder) and closes, close
// without saving closes and leaves the plan stored before. The same for the menu's quit item and
// for the application's quit.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/FileAccessChecks.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/plugin/PluginFixture.h"
#include "host/plugins/HostNotifications.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "plugin/hub/Menu.h"

namespace closingsave_test {

const QStringList kChoices{QStringLiteral("Cancel"), QStringLiteral("Try Again"), QStringLiteral("Save Elsewhere..."),
                           QStringLiteral("Close Without Saving")};
const QString kChoicesText = QStringLiteral(
    "Cancel keeps the workspace open with your changes. Try Again saves the plan there once more. Save Elsewhere... writes the plan "
    "file to a file you choose and closes the workspace. Close Without Saving closes it and loses the changes not saved: the next "
    "start shows the plan saved before.");

// What the close is asked: the plan file that could not be written, why, and the four choices.
QString question(const QString& path, const QString& reason) {
    return QStringLiteral("The plan could not be saved to %1 (%2). It is still open in the workspace.\n\n").arg(QDir::toNativeSeparators(path), reason) +
           kChoicesText;
}

// Sets or clears the immutable flag of `path` (false when the file system or the process cannot).
bool setImmutable(const QString& path, bool immutable) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

// One way the closing save fails, made and undone on the thread that saves (the test's).
struct Failure {
    const char* name;
    // The file the failure is told for, and why, as the user reads it.
    std::function<QString(const QString& objects, const QString& curve)> toldPath;
    std::function<QString(const QString& objects)> reason;
    std::function<void(const QString& objects)> make;
    std::function<void(const QString& objects)> undo;
};

class ClosingSave : public pluginfx::PlanRunTest {
protected:
    void TearDown() override {
        undoFailure();
        pluginfx::PlanRunTest::TearDown();
    }
    QString objectsFile() const { return stateFile(QStringLiteral("DENTAL-OBJECTS")); }
    QString curveFile() const { return stateFile(QStringLiteral("DENTAL-CP")); }
    QString folder() const { return QFileInfo(objectsFile()).path(); }
    // The section keys of the plan stored in `path`.
    static QStringList sectionsIn(const QString& path) {
        return platform::KeyedUnarchiver::unarchiveObjectFromFile(path).toMap().value(QStringLiteral("MXTransverseViewDataDicKey")).toMap().keys();
    }
    // A stored plan of one section (0.25), opened and changed: a second section (0.70).
    void openChangedPlan() {
        QDir(folder()).removeRecursively();
        viewer = std::make_unique<ViewerController>(pluginfx::phantom().series);
        writePlan();
        ASSERT_EQ(sectionsIn(objectsFile()), QStringList{QStringLiteral("0.250000")});
        start();
        ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
        filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.700000"), implantRecord(0.7f, 0));
        stored_ = pluginfx::fileBytes(objectsFile());
    }
    bool workspaceOpen() const {
        return mx::MaxillonPluginFilter::isPluginON() && filter->cprController() && filter->cprController()->window() &&
               filter->cprController()->window()->isVisible();
    }
    void expectTheChangesInTheWorkspace() const {
        EXPECT_TRUE(workspaceOpen());
        EXPECT_TRUE(filter->implantRecords().transverseViewDataDic.contains(QStringLiteral("0.700000")));
        EXPECT_TRUE(filter->implantRecords().transverseViewDataDic.contains(QStringLiteral("0.250000")));
    }
    void expectNoOtherDialog() const {
        EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    }
    // The next case starts with an empty script (a failed case leaves nothing for the next).
    void nextCase() {
        undoFailure();
        if (mx::MaxillonPluginFilter::isPluginON()) stop();
        mxtest::responder().clear();
    }
    void makeFailure(const Failure& failure) {
        failure.make(objectsFile());
        undo_ = [this, failure] { failure.undo(objectsFile()); };
    }
    void undoFailure() {
        if (undo_) std::exchange(undo_, nullptr)();
    }
    // The question the close asks for `failure`, answered with `choice` (after `meanwhile`).
    mxtest::DialogExpectation& expectQuestion(const Failure& failure, const QString& choice) {
        auto& question = mxtest::expectAlert().message(QStringLiteral("Maxillon")).buttons(kChoices).press(choice);
        const QString reason = failure.reason(objectsFile());
        if (!reason.isEmpty()) question.informative(closingsave_test::question(failure.toldPath(objectsFile(), curveFile()), reason));
        return question;
    }
    // Every question asked named the file `failure` is told for, with a reason.
    void expectQuestionsNamed(const Failure& failure) const {
        const QString start = QStringLiteral("The plan could not be saved to %1 (").arg(failure.toldPath(objectsFile(), curveFile()));
        for (const mxtest::ShownDialog& shown : mxtest::responder().shown())
            if (shown.request.alert.buttons == kChoices) {
                EXPECT_TRUE(shown.request.alert.informativeText.startsWith(start)) << shown.request.alert.informativeText.toStdString();
                EXPECT_TRUE(shown.request.alert.informativeText.endsWith(QStringLiteral(
                    ". It is still open in the workspace.\n\n") + kChoicesText));
                EXPECT_FALSE(shown.request.alert.informativeText.contains(QStringLiteral("()")));
            }
    }

    QByteArray stored_;
    std::function<void()> undo_;
    std::optional<mxtest::FileAccessChecks> asAUser_;
    std::optional<mxtest::FileSizeLimit> fullDisk_;
};

// The three ways; each acts as a user's process does (the test runs as root) while it lasts.
std::vector<Failure> failures(std::optional<mxtest::FileAccessChecks>* asAUser, std::optional<mxtest::FileSizeLimit>* fullDisk) {
    auto chmodTo = [](const QString& path, mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); };
    return {
        // Mode 444; a process of root writes such a file all the same (the system answers root that
        // any file may be written): the file is made immutable for it too, which refuses root as the
        // mode refuses a user.
        {"a read-only plan file", [](const QString& objects, const QString&) { return objects; },
         [](const QString& objects) { return QStringLiteral("Existing file %1 is not writable").arg(objects); },
         [=](const QString& objects) {
             chmodTo(objects, 0444);
             if (::geteuid() == 0) {
                 EXPECT_TRUE(setImmutable(objects, true)) << "the immutable flag cannot be set here";
             }
         },
         [=](const QString& objects) {
             if (::geteuid() == 0) setImmutable(objects, false);
             chmodTo(objects, 0644);
         }},
        {"a read-only plan folder", [](const QString&, const QString& curve) { return curve; },
         [](const QString&) { return QStringLiteral("Permission denied"); },
         [=](const QString& objects) {
             chmodTo(QFileInfo(objects).path(), 0555);
             asAUser->emplace();
         },
         [=](const QString& objects) {
             asAUser->reset();
             chmodTo(QFileInfo(objects).path(), 0755);
         }},
        // No file may grow past 64 bytes: the curve file, written first, is cut short (why, in the
        // system's words, is the atomic write's to say: not checked here).
        {"a full disk", [](const QString&, const QString& curve) { return curve; }, [](const QString&) { return QString(); },
         [=](const QString&) { fullDisk->emplace(64); }, [=](const QString&) { fullDisk->reset(); }},
    };
}

// Cancel: the workspace stays open with the changes, the stored plan is untouched; once the cause is
// gone, the next close saves the changes without asking.
TEST_F(ClosingSave, CancelKeepsTheWorkspaceOpenWithTheChanges) {
    for (const Failure& failure : failures(&asAUser_, &fullDisk_)) {
        SCOPED_TRACE(failure.name);
        openChangedPlan();
        makeFailure(failure);
        platform::LogCapture log;
        expectQuestion(failure, QStringLiteral("Cancel"));
        stop();
        expectNoOtherDialog();
        expectQuestionsNamed(failure);
        expectTheChangesInTheWorkspace();
        EXPECT_FALSE(log.contains("Maxillon : OFF"));
        EXPECT_EQ(pluginfx::fileBytes(objectsFile()), stored_);
        // No temporary file is left beside the plan.
        undoFailure();
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 3) << QDir(folder()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();

        stop();
        expectNoOtherDialog();
        EXPECT_FALSE(mx::MaxillonPluginFilter::isPluginON());
        EXPECT_TRUE(log.contains("Maxillon : OFF"));
        EXPECT_EQ(sectionsIn(objectsFile()), (QStringList{QStringLiteral("0.250000"), QStringLiteral("0.700000")}));
        nextCase();
    }
}

// Try Again after the cause is gone (while the question is up): the plan is saved and the
// workspace closes; tried while the cause lasts, the question comes again.
TEST_F(ClosingSave, TryAgainSavesOnceTheCauseIsGoneAndCloses) {
    for (const Failure& failure : failures(&asAUser_, &fullDisk_)) {
        SCOPED_TRACE(failure.name);
        openChangedPlan();
        makeFailure(failure);
        platform::LogCapture log;
        expectQuestion(failure, QStringLiteral("Try Again"));
        expectQuestion(failure, QStringLiteral("Try Again")).whileShown([this] { undoFailure(); });
        stop();
        expectNoOtherDialog();
        expectQuestionsNamed(failure);
        EXPECT_FALSE(mx::MaxillonPluginFilter::isPluginON());
        EXPECT_TRUE(log.contains("Maxillon : OFF"));
        EXPECT_FALSE(log.contains("OFF (the plan could not be saved)"));
        EXPECT_EQ(sectionsIn(objectsFile()), (QStringList{QStringLiteral("0.250000"), QStringLiteral("0.700000")}));
        start();
        EXPECT_TRUE(filter->implantRecords().transverseViewDataDic.contains(QStringLiteral("0.700000")));
        nextCase();
    }
}

// Close Without Saving: only this choice closes without the changes, and the next start shows the
// plan stored before.
TEST_F(ClosingSave, CloseWithoutSavingLeavesThePlanStoredBefore) {
    for (const Failure& failure : failures(&asAUser_, &fullDisk_)) {
        SCOPED_TRACE(failure.name);
        openChangedPlan();
        makeFailure(failure);
        platform::LogCapture log;
        expectQuestion(failure, QStringLiteral("Close Without Saving"));
        stop();
        expectNoOtherDialog();
        expectQuestionsNamed(failure);
        EXPECT_FALSE(mx::MaxillonPluginFilter::isPluginON());
        EXPECT_TRUE(log.contains("closed without saving the plan"));
        EXPECT_TRUE(log.contains("OFF (the plan could not be saved)"));
        undoFailure();
        EXPECT_EQ(pluginfx::fileBytes(objectsFile()), stored_);
        start();
        EXPECT_EQ(filter->implantRecords().transverseViewDataDic.keys(), QStringList{QStringLiteral("0.250000")});
        nextCase();
    }
}

// Save Elsewhere: the plan file goes to the file chosen, the workspace closes, the stored plan
// stays as it was. A cancelled panel asks again.
TEST_F(ClosingSave, SaveElsewhereWritesThePlanFileChosenAndCloses) {
    const QString elsewhere = mxtest::homeDir() + QStringLiteral("/elsewhere");
    for (const Failure& failure : failures(&asAUser_, &fullDisk_)) {
        SCOPED_TRACE(failure.name);
        QDir(elsewhere).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        const QString chosen = elsewhere + QStringLiteral("/plan copy");
        openChangedPlan();
        makeFailure(failure);
        expectQuestion(failure, QStringLiteral("Save Elsewhere..."));
        mxtest::expectSavePanel().cancel();
        expectQuestion(failure, QStringLiteral("Save Elsewhere..."));
        // The full disk is made room on while the panel is up (the copy needs it too).
        mxtest::expectSavePanel().choose(chosen).whileShown([this] { fullDisk_.reset(); });
        stop();
        expectNoOtherDialog();
        expectQuestionsNamed(failure);
        EXPECT_FALSE(mx::MaxillonPluginFilter::isPluginON());
        const auto& shown = mxtest::responder().shown();
        const auto panel = std::find_if(shown.begin(), shown.end(), [](const mxtest::ShownDialog& d) {
            return d.request.kind == platform::DialogKind::SavePanel;
        });
        ASSERT_NE(panel, shown.end());
        // The panel proposes a name for the user, of the copy's own type, beside the plan's files.
        EXPECT_EQ(panel->request.panel.nameFieldValue, QStringLiteral("Maxillon Plan.mxplan"));
        EXPECT_EQ(panel->request.panel.allowedFileTypes, QStringList{QStringLiteral("mxplan")});
        EXPECT_EQ(panel->request.panel.directory, QFileInfo(objectsFile()).absolutePath());
        EXPECT_EQ(sectionsIn(chosen + QStringLiteral(".mxplan")), (QStringList{QStringLiteral("0.250000"), QStringLiteral("0.700000")}));
        undoFailure();
        EXPECT_EQ(pluginfx::fileBytes(objectsFile()), stored_);
        nextCase();
    }
}

// Save Elsewhere never writes through a link nor over a folder: refused with the reason, and asked
// again; the link's target is untouched.
TEST_F(ClosingSave, SaveElsewhereRefusesALinkAndAFolder) {
    const Failure failure = failures(&asAUser_, &fullDisk_)[1];  // a read-only plan folder
    const QString elsewhere = mxtest::homeDir() + QStringLiteral("/elsewhere-refused");
    QDir(elsewhere).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(elsewhere + QStringLiteral("/a folder.mxplan")));
    const QString notes = elsewhere + QStringLiteral("/notes.txt");
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's notes");
    }
    const QString link = elsewhere + QStringLiteral("/link to notes.mxplan");
    ASSERT_TRUE(QFile::link(notes, link));
    const QString dangling = elsewhere + QStringLiteral("/dangling link.mxplan");
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/nothing"), dangling));
    openChangedPlan();
    makeFailure(failure);
    const QString linkReason = QStringLiteral("a link stands there, and the plan is not written through links");
    expectQuestion(failure, QStringLiteral("Save Elsewhere..."));
    mxtest::expectSavePanel().choose(link);
    mxtest::expectAlert().informative(question(link, linkReason)).buttons(kChoices).press(QStringLiteral("Save Elsewhere..."));
    mxtest::expectSavePanel().choose(dangling);
    mxtest::expectAlert().informative(question(dangling, linkReason)).buttons(kChoices).press(QStringLiteral("Save Elsewhere..."));
    mxtest::expectSavePanel().choose(elsewhere + QStringLiteral("/a folder.mxplan"));
    mxtest::expectAlert()
        .informative(question(elsewhere + QStringLiteral("/a folder.mxplan"), QStringLiteral("a folder stands there")))
        .buttons(kChoices)
        .press(QStringLiteral("Save Elsewhere..."));
    // A folder that cannot be written: the system's reason.
    const QString readOnly = elsewhere + QStringLiteral("/read-only");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0555), 0);
    mxtest::expectSavePanel().choose(readOnly + QStringLiteral("/plan"));
    mxtest::expectAlert()
        .informative(question(readOnly + QStringLiteral("/plan.mxplan"), QStringLiteral("Permission denied")))
        .buttons(kChoices)
        .press(QStringLiteral("Cancel"));
    stop();
    expectNoOtherDialog();
    expectTheChangesInTheWorkspace();
    EXPECT_EQ(pluginfx::fileBytes(notes), QByteArray("the user's notes"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/nothing")));
    EXPECT_TRUE(QDir(elsewhere + QStringLiteral("/a folder.mxplan")).isEmpty());
    EXPECT_TRUE(QDir(readOnly).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    undoFailure();
}

// The menu's "Quit Maxillon" and the application's quit ask as the close does: cancelled, the
// workspace stays open with the changes.
TEST_F(ClosingSave, QuittingThePlugInOrTheApplicationAsksToo) {
    const Failure failure = failures(&asAUser_, &fullDisk_)[0];  // a read-only plan file
    const struct {
        const char* name;
        std::function<void(mx::MaxillonPluginFilter*)> quit;
    } ways[] = {
        {"the menu's quit item",
         [](mx::MaxillonPluginFilter* f) {
             const QList<QAction*> items = f->menu().applicationMenu()->actions();
             ASSERT_EQ(items.last()->text(), QStringLiteral("Quit Maxillon"));
             items.last()->trigger();
         }},
        {"the application's quit",
         [](mx::MaxillonPluginFilter*) {
             platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(NSApplicationWillTerminateNotification),
                                                                static_cast<const void*>(QCoreApplication::instance()));
             QApplication::closeAllWindows();
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        openChangedPlan();
        makeFailure(failure);
        expectQuestion(failure, QStringLiteral("Cancel"));
        way.quit(filter);
        mxtest::clock().drain();
        expectNoOtherDialog();
        expectTheChangesInTheWorkspace();
        EXPECT_EQ(pluginfx::fileBytes(objectsFile()), stored_);
        undoFailure();
        way.quit(filter);
        mxtest::clock().drain();
        expectNoOtherDialog();
        EXPECT_FALSE(mx::MaxillonPluginFilter::isPluginON());
        EXPECT_EQ(sectionsIn(objectsFile()), (QStringList{QStringLiteral("0.250000"), QStringLiteral("0.700000")}));
        nextCase();
    }
}

}  // namespace closingsave_test
