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

#include <vtkPolyData.h>

#include <array>
#include <cmath>
#include <functional>
#include <iostream>
#include <ostream>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/FileAccessChecks.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/plugin/PluginFixture.h"
#include "host/plugins/HostNotifications.h"
#include "host/records/CPRCurvedPath.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "plugin/hub/Menu.h"
#include "plugin/services/MXRunServices.h"
#include "host/surface/SRView.h"
#include "tests/support/plugin/BoxMeshes.h"
#include "plugin/core/MXConstants.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsPlacement.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/models/ModelsFiles.h"

namespace closingsave_test {

using pluginfx::archNodes;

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
        {"a read-only plan folder", [](const QString& objects, const QString&) { return objects; },
         [](const QString&) { return QStringLiteral("Permission denied"); },
         [=](const QString& objects) {
             chmodTo(QFileInfo(objects).path(), 0555);
             asAUser->emplace();
         },
         [=](const QString& objects) {
             asAUser->reset();
             chmodTo(QFileInfo(objects).path(), 0755);
         }},
        // No file may grow past 64 bytes: the objects file, written first, is cut short, and told
        // in the system's words.
        {"a full disk", [](const QString& objects, const QString&) { return objects; },
         [](const QString&) { return QStringLiteral("File too large"); }, [=](const QString&) { fullDisk->emplace(64); },
         [=](const QString&) { fullDisk->reset(); }},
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

// ---- Only the objects file fails ---------------------------------------------------------------

// A plan as the next start reads it: the curve's nodes (their heights) and the sections' implant
// lengths.
struct PlanState {
    std::vector<double> heights;
    QMap<QString, float> lengths;
    bool operator==(const PlanState& other) const { return heights == other.heights && lengths == other.lengths; }
};
std::ostream& operator<<(std::ostream& out, const PlanState& plan) {
    out << plan.heights.size() << " nodes at z";
    for (double z : plan.heights) out << ' ' << z;
    for (auto it = plan.lengths.cbegin(); it != plan.lengths.cend(); ++it) out << ", " << it.key().toStdString() << ": " << it.value();
    return out;
}

class ChangedCurveAndRecords : public ClosingSave {
protected:
    // The plan a start shows.
    PlanState shownPlan() const {
        PlanState plan;
        if (CPRCurvedPath* curve = filter->cprController()->curvedPath())
            for (const N3Vector& node : curve->nodes()) plan.heights.push_back(node.z);
        for (auto it = filter->implantRecords().transverseViewDataDic.cbegin(); it != filter->implantRecords().transverseViewDataDic.cend(); ++it)
            if (it.value()) plan.lengths.insert(it.key(), it.value()->implantLength());
        return plan;
    }
    // A stored plan of seven implants (an objects file of more than 4 KiB), opened and changed: the
    // curve 2 mm higher, an implant longer, another added.
    void openChangedPlanAndCurve() {
        QDir(folder()).removeRecursively();
        viewer = std::make_unique<ViewerController>(pluginfx::phantom().series);
        storeCurve(archNodes(5));
        start();
        ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
        for (int i = 0; i < 7; ++i)
            filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.%1").arg(20 + 5 * i) + QStringLiteral("0000"),
                                                                   implantRecord(0.2f + 0.05f * float(i), 0));
        stop();
        storedPlan_ = startedPlan();
        stored_ = pluginfx::fileBytes(objectsFile());
        storedCurve_ = pluginfx::fileBytes(curveFile());
        ASSERT_GT(stored_.size(), 4096);
        ASSERT_LT(storedCurve_.size(), 4096);
        start();
        CPRCurvedPath* curve = filter->cprController()->curvedPath();
        curve->clearPath();
        for (const N3Vector& node : archNodes(5, 2.0)) curve->addPatientNode(node);
        filter->cprController()->CPRViewDidEditCurvedPath(nullptr);
        filter->implantRecords().transverseViewDataDic.first()->setImplantLength(1.5f);
        filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.700000"), implantRecord(0.7f, 0));
        changedPlan_ = shownPlan();
        ASSERT_FALSE(changedPlan_ == storedPlan_);
    }
    // The plan the next start shows (a run started and stopped; the stop writes nothing new).
    PlanState startedPlan() {
        start();
        const PlanState plan = shownPlan();
        stop();
        return plan;
    }
    // The plan files are those stored before, byte for byte.
    void expectThePlanStoredBefore() const {
        EXPECT_EQ(pluginfx::fileBytes(objectsFile()), stored_);
        EXPECT_EQ(pluginfx::fileBytes(curveFile()), storedCurve_);
    }

    PlanState storedPlan_, changedPlan_;
    QByteArray storedCurve_;
    std::optional<mxtest::SmallFileSystem> smallDisk_;
};

// The three ways the objects file alone fails (the curve file could be written): an immutable file,
// a file size limit between the two files' sizes, a file system with 4 KiB free.
std::vector<Failure> objectsFailures(std::optional<mxtest::FileSizeLimit>* limit, std::optional<mxtest::SmallFileSystem>* smallDisk) {
    const auto objectsPath = [](const QString& objects, const QString&) { return objects; };
    std::vector<Failure> failures = {
        {"an immutable objects file", objectsPath,
         [](const QString& objects) { return QStringLiteral("Existing file %1 is not writable").arg(objects); },
         [](const QString& objects) { ASSERT_TRUE(setImmutable(objects, true)) << "the immutable flag cannot be set here"; },
         [](const QString& objects) { setImmutable(objects, false); }},
        {"a file size limit", objectsPath, [](const QString&) { return QStringLiteral("File too large"); },
         [=](const QString& objects) {
             const qint64 curve = QFileInfo(QString(objects).replace(QStringLiteral("DENTAL-OBJECTS"), QStringLiteral("DENTAL-CP"))).size();
             limit->emplace(rlim_t((curve + QFileInfo(objects).size()) / 2));
         },
         [=](const QString&) { limit->reset(); }},
        {"4 KiB free", objectsPath, [](const QString&) { return QStringLiteral("No space left on device"); },
         [=](const QString& objects) {
             // The plan's folder on a file system of its own, its files copied there, 4 KiB left free.
             const QString folder = QFileInfo(objects).path();
             const QString kept = folder + QStringLiteral(".kept");
             QDir(kept).removeRecursively();
             ASSERT_TRUE(QDir().rename(folder, kept));
             smallDisk->emplace(folder, 1024 * 1024);
             ASSERT_TRUE((*smallDisk)->mounted()) << "no small file system can be mounted here";
             for (const QString& name : QDir(kept).entryList(QDir::Files)) ASSERT_TRUE(QFile::copy(QDir(kept).filePath(name), QDir(folder).filePath(name)));
             ASSERT_TRUE((*smallDisk)->leaveFree(4096));
         },
         [=](const QString& objects) {
             // The files as the small file system holds them go back to the plan's own folder.
             const QString folder = QFileInfo(objects).path();
             const QString held = folder + QStringLiteral(".held");
             QDir(held).removeRecursively();
             QDir().mkpath(held);
             for (const QString& name : QDir(folder).entryList(QDir::Files)) QFile::copy(QDir(folder).filePath(name), QDir(held).filePath(name));
             smallDisk->reset();
             QDir(folder).removeRecursively();
             QDir().rename(held, folder);
             QDir(folder + QStringLiteral(".kept")).removeRecursively();
         }},
    };
    if (!mxtest::SmallFileSystem::possible()) {
        std::cout << "[ NOTE ] no file system can be mounted here: the full disk's case is left out\n";
        failures.pop_back();
    }
    return failures;
}

// With only the objects file failing, every answer that does not save leaves the plan saved before
// whole (its curve and its records, byte for byte): closing without saving, trying again while the
// cause lasts and then closing, and the program ending while the question is up (what is on the disk
// then is what a quit or a kill leaves). The curve was changed as well as the records.
TEST_F(ChangedCurveAndRecords, EveryAnswerThatDoesNotSaveLeavesThePlanSavedBeforeWhole) {
    const struct {
        const char* name;
        QStringList answers;
    } answers[] = {
        {"close without saving", {QStringLiteral("Close Without Saving")}},
        {"try again, then close", {QStringLiteral("Try Again"), QStringLiteral("Close Without Saving")}},
        {"the program ends during the question", {QStringLiteral("Cancel")}},
    };
    for (const Failure& failure : objectsFailures(&fullDisk_, &smallDisk_)) {
        for (const auto& answer : answers) {
            SCOPED_TRACE(std::string(failure.name) + ", " + answer.name);
            openChangedPlanAndCurve();
            makeFailure(failure);
            for (const QString& choice : answer.answers)
                expectQuestion(failure, choice).whileShown([this] { expectThePlanStoredBefore(); });
            stop();
            if (mx::MaxillonPluginFilter::isPluginON()) {
                // Left open while the program ended: the workspace holds the changes, the disk the
                // plan saved before; the run is then closed without saving.
                EXPECT_EQ(shownPlan(), changedPlan_);
                expectQuestion(failure, QStringLiteral("Close Without Saving"));
                stop();
            }
            expectNoOtherDialog();
            expectQuestionsNamed(failure);
            EXPECT_FALSE(mx::MaxillonPluginFilter::isPluginON());
            expectThePlanStoredBefore();
            undoFailure();
            expectThePlanStoredBefore();
            EXPECT_EQ(startedPlan(), storedPlan_);
            nextCase();
        }
    }
}

// Save Elsewhere (after any of the failures, the objects file's alone included) writes the whole
// plan, its curve with its records, to the file chosen and closes; the stored plan stays as it was.
// That copy, put in the plan's place, opens on the changed curve and records. A cancelled panel
// asks again.
TEST_F(ChangedCurveAndRecords, SaveElsewhereWritesTheWholePlanChosenAndCloses) {
    const QString elsewhere = mxtest::homeDir() + QStringLiteral("/elsewhere");
    std::vector<Failure> all = failures(&asAUser_, &fullDisk_);
    for (Failure& failure : objectsFailures(&fullDisk_, &smallDisk_)) all.push_back(std::move(failure));
    for (const Failure& failure : all) {
        SCOPED_TRACE(failure.name);
        QDir(elsewhere).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        const QString chosen = elsewhere + QStringLiteral("/plan copy");
        openChangedPlanAndCurve();
        makeFailure(failure);
        expectQuestion(failure, QStringLiteral("Save Elsewhere..."));
        mxtest::expectSavePanel().cancel();
        expectQuestion(failure, QStringLiteral("Save Elsewhere..."));
        // A file size limit holds for the copy too: it is lifted while the panel is up.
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
        // The panel proposes a name for the user, of the copy's own type, beside the plan's files;
        // a name chosen without the type gets it.
        EXPECT_EQ(panel->request.panel.nameFieldValue, QStringLiteral("Maxillon Plan.mxplan"));
        EXPECT_EQ(panel->request.panel.allowedFileTypes, QStringList{QStringLiteral("mxplan")});
        EXPECT_EQ(panel->request.panel.directory, QFileInfo(objectsFile()).absolutePath());
        undoFailure();
        expectThePlanStoredBefore();
        // The copy in the plan's place, without the curve file: the changed plan whole.
        ASSERT_TRUE(QFile::remove(objectsFile()));
        ASSERT_TRUE(QFile::remove(curveFile()));
        ASSERT_TRUE(QFile::copy(chosen + QStringLiteral(".mxplan"), objectsFile()));
        EXPECT_EQ(startedPlan(), changedPlan_);
        nextCase();
    }
}

// After Save Elsewhere... failed, the question names the file chosen and Try Again writes there
// once more (not into the plan's own folder); once it can be written, the workspace closes and the
// plan's own files stay as they were.
TEST_F(ChangedCurveAndRecords, TryAgainAfterSaveElsewhereWritesTheFileChosen) {
    const Failure failure = objectsFailures(&fullDisk_, &smallDisk_)[0];  // an immutable objects file
    const QString readOnly = mxtest::homeDir() + QStringLiteral("/read-only");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0555), 0);
    const QString chosen = readOnly + QStringLiteral("/plan copy.mxplan");
    openChangedPlanAndCurve();
    makeFailure(failure);
    expectQuestion(failure, QStringLiteral("Save Elsewhere..."));
    mxtest::expectSavePanel().choose(chosen).whileShown([this] { asAUser_.emplace(); });
    const QString there = question(chosen, QStringLiteral("Permission denied"));
    mxtest::expectAlert().informative(there).buttons(kChoices).press(QStringLiteral("Try Again"));
    mxtest::expectAlert().informative(there).buttons(kChoices).press(QStringLiteral("Try Again")).whileShown([&] {
        asAUser_.reset();
    });
    stop();
    expectNoOtherDialog();
    EXPECT_FALSE(mx::MaxillonPluginFilter::isPluginON());
    undoFailure();
    expectThePlanStoredBefore();
    ASSERT_TRUE(QFile::exists(chosen));
    const QVariantMap copy = platform::KeyedUnarchiver::unarchiveObjectFromFile(chosen).toMap();
    EXPECT_TRUE(copy.value(QStringLiteral("MXTransverseViewDataDicKey")).toMap().contains(QStringLiteral("0.700000")));
    EXPECT_TRUE(copy.contains(QStringLiteral("MXCurvedPathKey")));
}

// ---- Model files that cannot be written ---------------------------------------------------------

// With no file allowed past 20 kB (the plan saves, the model files do not), an imported wax-up and
// a working model turned in place are told when their files cannot be written, and the close asks
// about them with the plan's choices; Try Again while the limit lasts asks again, and once it is
// lifted saves them: the next start has the wax-up and the working model where it was turned to.
TEST_F(ClosingSave, ModelFilesThatCannotBeWrittenAreToldAndAskedAtTheClose) {
    startWith3DView();
    SRView* view = filter->getSRView();
    ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorStudyModel, mxtest::denseBoxMesh(-14, 14, -6, 6, -6, 0), false,
                                                                 QStringLiteral("/scans/Jaw.stl")));
    stop();
    start();
    view = filter->getSRView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(mx::SRViewMXModels(view).importedActorAtIndex(mx::MXImportedActorStudyModel), nullptr);
    auto bounds = [](vtkPolyData* mesh) {
        std::array<double, 6> b{};
        if (mesh) mesh->GetBounds(b.data());
        return b;
    };
    const auto storedBounds = bounds(mx::SRViewMXModels(view).worldMeshAtIndex(mx::MXImportedActorStudyModel));
    const QString modelFolder = QDir(documents()).filePath(QStringLiteral("MAXILLON"));
    const QString told = QStringLiteral("The %1 could not be saved to %2 (File too large). It is still open in the workspace.");
    auto newestModelFile = [&](const QString& stem) {
        const QStringList files = QDir(modelFolder).entryList({QStringLiteral("*-") + stem + QStringLiteral("*.mdl")}, QDir::Files, QDir::Name);
        return files.isEmpty() ? QString() : QDir(modelFolder).filePath(files.last());
    };
    std::array<double, 6> turnedBounds{}, waxUpBounds{};
    QString waxUpFile, studyFile;
    {
        fullDisk_.emplace(20 * 1024);
        // Told when they cannot be written, naming the file and why.
        mxtest::expectAlert().message(QStringLiteral("Maxillon"));
        ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorWaxUp, mxtest::denseBoxMesh(-10, 10, -5, 5, 0, 4), false,
                                                                     QStringLiteral("/scans/WaxUp.stl")));
        mxtest::expectAlert().message(QStringLiteral("Maxillon"));
        mx::models::Placement(view).rotateImportedActorAtIndex(mx::MXImportedActorStudyModel, 0.0, 0.0, 90.0);
        turnedBounds = bounds(mx::SRViewMXModels(view).worldMeshAtIndex(mx::MXImportedActorStudyModel));
        waxUpBounds = bounds(mx::SRViewMXModels(view).worldMeshAtIndex(mx::MXImportedActorWaxUp));
        ASSERT_GT(std::abs(turnedBounds[1] - storedBounds[1]), 4.0);
        expectNoOtherDialog();
        const auto& shown = mxtest::responder().shown();
        ASSERT_EQ(shown.size(), 2u);
        // Each names its new dated file in the model folder ("<date>-WaxUp.mdl", "<date>-Jaw-2.mdl").
        auto namesNewFile = [&](const QString& text, const QString& model, const QString& stem) {
            const QString start = QStringLiteral("The %1 could not be saved to %2/").arg(model, modelFolder);
            const QString end = QStringLiteral(".mdl (File too large). It is still open in the workspace.");
            return text.startsWith(start) && text.endsWith(end) && text.mid(start.size() + 15).startsWith(stem);
        };
        EXPECT_TRUE(namesNewFile(shown[0].request.alert.informativeText, QStringLiteral("Wax-up Model"), QStringLiteral("WaxUp")))
            << shown[0].request.alert.informativeText.toStdString();
        EXPECT_TRUE(namesNewFile(shown[1].request.alert.informativeText, QStringLiteral("Working Model"), QStringLiteral("Jaw")))
            << shown[1].request.alert.informativeText.toStdString();
        // The close asks about both, with the plan's choices; tried again while the limit lasts, it
        // asks again; tried again once it is lifted, everything is saved and the workspace closes.
        mxtest::responder().clear();
        studyFile = mx::models::Files(view).modelFilePath(mx::MXImportedActorStudyModel);
        waxUpFile = mx::models::Files(view).pathToWrite(mx::MXImportedActorWaxUp);
        ASSERT_FALSE(waxUpFile.isEmpty());
        const QString question = told.arg(QStringLiteral("Working Model"), studyFile).section(QStringLiteral(" It is still"), 0, 0) + QLatin1Char(' ') +
                                 told.arg(QStringLiteral("Wax-up Model"), waxUpFile).section(QStringLiteral(" It is still"), 0, 0) +
                                 QStringLiteral(" They are still open in the workspace.\n\n") + kChoicesText +
                                 QStringLiteral(" Try Again saves the models too, and Save Elsewhere... writes the models that could not be "
                                                "saved beside the plan file.");
        mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(question).buttons(kChoices).press(QStringLiteral("Try Again"));
        mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(question).buttons(kChoices).press(QStringLiteral("Try Again")).whileShown([this] {
            fullDisk_.reset();
        });
        stop();
        expectNoOtherDialog();
        EXPECT_FALSE(mx::MaxillonPluginFilter::isPluginON());
    }
    start();
    view = filter->getSRView();
    ASSERT_NE(view, nullptr);
    expectNoOtherDialog();
    ASSERT_NE(mx::SRViewMXModels(view).importedActorAtIndex(mx::MXImportedActorWaxUp), nullptr);
    const auto restored = bounds(mx::SRViewMXModels(view).worldMeshAtIndex(mx::MXImportedActorStudyModel));
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(restored[size_t(i)], turnedBounds[size_t(i)], 1e-3) << i;
    // The wax-up, imported then turned with the working model it follows, where it was turned to.
    const auto waxUp = bounds(mx::SRViewMXModels(view).worldMeshAtIndex(mx::MXImportedActorWaxUp));
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(waxUp[size_t(i)], waxUpBounds[size_t(i)], 1e-3) << i;
    EXPECT_NEAR(waxUp[1] - waxUp[0], 10.0, 1e-3);  // 20 mm along x before the quarter turn
}

// A start writes nothing: a stored plan whose files cannot be written (immutable) is not reported
// at the start, and its files stay as they were while the workspace is browsed (the sections moved
// onto the implants, whose delayed save writes only a changed plan); the close reports it.
TEST_F(ClosingSave, AStartWritesNothing) {
    openChangedPlan();
    // Closed on an implant's section: the next start opens on it.
    mx::MXRunServices::of(*filter).moveTransverseSection(0.7f);
    stop();
    const QByteArray objects = pluginfx::fileBytes(objectsFile()), curve = pluginfx::fileBytes(curveFile());
    ASSERT_TRUE(setImmutable(objectsFile(), true));
    ASSERT_TRUE(setImmutable(curveFile(), true));
    undo_ = [this] {
        setImmutable(objectsFile(), false);
        setImmutable(curveFile(), false);
    };
    start();
    ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();
    ASSERT_EQ(filter->implantRecords().ftspKey, QStringLiteral("0.700000"));
    for (const QString& key : {QStringLiteral("0.250000"), QStringLiteral("0.700000")}) {
        mxtest::clock().advance(11.0);
        mx::MXRunServices::of(*filter).moveTransverseSection(key.toFloat());
        filter->planArchive().archivePluginObjectsAfterDelay();
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        mxtest::clock().drain();
    }
    expectNoOtherDialog();
    EXPECT_TRUE(mxtest::responder().shown().empty());
    EXPECT_FALSE(filter->planArchive().planSaveFailed());
    EXPECT_EQ(pluginfx::fileBytes(objectsFile()), objects);
    EXPECT_EQ(pluginfx::fileBytes(curveFile()), curve);
    // A change: the close cannot save it and asks.
    filter->implantRecords().transverseViewDataDic.remove(QStringLiteral("0.700000"));
    mxtest::expectAlert().message(QStringLiteral("Maxillon")).buttons(kChoices).press(QStringLiteral("Close Without Saving"));
    stop();
    expectNoOtherDialog();
    EXPECT_EQ(pluginfx::fileBytes(objectsFile()), objects);
}

}  // namespace closingsave_test
