// Files written by name through a temporary folder beside them: a new file or a replaced one appears
// whole or not at all (a writer's failure, a kill in the middle, a folder that is missing, a name the
// file system refuses), and nothing is left behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/FileReplacement.h"
#include "platform/Log.h"

namespace {

QString folder() { return QDir(mxtest::homeDir()).filePath(QStringLiteral("out")); }
QString in(const QString& name) { return QDir(folder()).filePath(name); }

QByteArray bytesIn(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

bool putBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every entry of the folder, hidden ones included.
QStringList entries() { return QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name); }

class FileReplacementTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder())); }
};

TEST_F(FileReplacementTest, TheWriterGetsPartialNamesBesideTheFilesWhichAppearWhenComplete) {
    ASSERT_TRUE(putBytes(in("scene.obj"), "old scene"));
    QStringList seen;
    QString error = QStringLiteral("unset");
    const bool written = platform::writeFilesThroughTemporaryFolder(
        {in("scene.obj"), in("scene.mtl")},
        [&](const QStringList& temporary, QString*) {
            seen = temporary;
            // While the writer runs the final files are as they were.
            EXPECT_EQ(bytesIn(in("scene.obj")), QByteArray("old scene"));
            EXPECT_FALSE(QFile::exists(in("scene.mtl")));
            return putBytes(temporary[0], "mtllib scene.mtl") && putBytes(temporary[1], "newmtl a");
        },
        &error);
    ASSERT_TRUE(written) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(seen.size(), 2);
    // A folder of its own in the same folder, names that tell a partial file: never the final
    // names, not even inside the hidden folder.
    EXPECT_EQ(QFileInfo(seen[0]).fileName(), QStringLiteral("scene.obj.partial"));
    EXPECT_EQ(QFileInfo(seen[1]).fileName(), QStringLiteral("scene.mtl.partial"));
    EXPECT_TRUE(QFileInfo(QFileInfo(seen[0]).absolutePath()).fileName().startsWith(QStringLiteral(".maxillon-")));
    EXPECT_EQ(QFileInfo(seen[0]).absolutePath(), QFileInfo(seen[1]).absolutePath());
    EXPECT_EQ(QFileInfo(QFileInfo(seen[0]).absolutePath()).absolutePath(), folder());
    EXPECT_NE(QFileInfo(seen[0]).absolutePath(), folder());
    EXPECT_EQ(bytesIn(in("scene.obj")), QByteArray("mtllib scene.mtl"));
    EXPECT_EQ(bytesIn(in("scene.mtl")), QByteArray("newmtl a"));
    EXPECT_EQ(entries(), (QStringList{"scene.mtl", "scene.obj"}));
}

TEST_F(FileReplacementTest, FailuresChangeNothingAndLeaveNothing) {
    ASSERT_TRUE(putBytes(in("model.stl"), "old model"));
    const std::string longest(255, 'n');
    const struct {
        const char* what;
        QString path;
        bool writerSucceeds;
        bool writerRuns;
    } cases[] = {
        {"the writer fails", in("model.stl"), false, true},
        {"the writer leaves no file", in("model.stl"), true, true},
        {"a missing folder", in("missing/model.stl"), true, false},
        {"a name one byte too long for the file system", in(QString::fromStdString(longest + "x")), true, false},
    };
    for (const auto& c : cases) {
        bool ran = false;
        QString error;
        const bool written = platform::writeFilesThroughTemporaryFolder(
            {c.path},
            [&](const QStringList& temporary, QString* why) {
                ran = true;
                if (!c.writerSucceeds) {
                    putBytes(temporary[0], "half");
                    *why = QStringLiteral("disk full");
                    return false;
                }
                // Says it wrote, but left no file: nothing to put in place.
                QFile::remove(temporary[0]);
                return true;
            },
            &error);
        EXPECT_FALSE(written) << c.what;
        EXPECT_EQ(ran, c.writerRuns) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        if (!c.writerSucceeds) {
            EXPECT_EQ(error, QStringLiteral("disk full")) << c.what;
        }
        EXPECT_EQ(bytesIn(in("model.stl")), QByteArray("old model")) << c.what;
        EXPECT_EQ(entries(), QStringList{"model.stl"}) << c.what;
    }
    // The longest name the file system takes is written: the temporary name is no longer.
    QString error;
    const QString longestPath = in(QString::fromStdString(longest));
    EXPECT_TRUE(platform::writeFilesThroughTemporaryFolder(
        {longestPath}, [](const QStringList& temporary, QString*) { return putBytes(temporary[0], "long"); }, &error))
        << error.toStdString();
    EXPECT_EQ(bytesIn(longestPath), QByteArray("long"));
}

// A link at a final name is not written through: the new file replaces the link itself (a link to a
// file of the user's, a dangling one) and its target stays as it was (or is not made); a link to a
// folder there refuses the write, as a folder does.
TEST_F(FileReplacementTest, AFinalNameThatIsALinkIsReplacedNeverWrittenThrough) {
    const QString user = QDir(mxtest::homeDir()).filePath(QStringLiteral("user"));
    ASSERT_TRUE(QDir().mkpath(QDir(user).filePath(QStringLiteral("photos"))));
    const QString notes = QDir(user).filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(putBytes(notes, "the user's notes"));
    const struct {
        const char* what;
        QString target;
        bool written;
    } links[] = {
        {"a link to a file of the user's", notes, true},
        {"a dangling link", QDir(user).filePath(QStringLiteral("made.stl")), true},
        {"a link to a folder", QDir(user).filePath(QStringLiteral("photos")), false},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.what);
        const QString path = in("guide.stl");
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(link.target, path));
        QString error;
        const bool written = platform::writeFilesThroughTemporaryFolder(
            {path}, [](const QStringList& temporary, QString*) { return putBytes(temporary[0], "solid new\nendsolid\n"); }, &error);
        EXPECT_EQ(written, link.written) << error.toStdString();
        EXPECT_EQ(QFileInfo(path).isSymLink(), !link.written);
        if (link.written) {
            EXPECT_EQ(bytesIn(path), QByteArray("solid new\nendsolid\n"));
        }
        EXPECT_EQ(entries(), QStringList{QStringLiteral("guide.stl")});
        EXPECT_EQ(bytesIn(notes), QByteArray("the user's notes"));
        EXPECT_EQ(QDir(user).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                  (QStringList{QStringLiteral("notes.txt"), QStringLiteral("photos")}));
        EXPECT_TRUE(QDir(QDir(user).filePath(QStringLiteral("photos"))).isEmpty());
    }
}

TEST_F(FileReplacementTest, AKillWhileWritingLeavesTheOldFile) {
    const QString path = in("guide.stl");
    ASSERT_TRUE(putBytes(path, "solid old\nendsolid\n"));
    const std::string target = QFile::encodeName(path).toStdString();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The writer has written half of the new file when the process dies.
        platform::FileReplacement replacement({target});
        const int fd = ::open(replacement.temporaryPath(0).c_str(), O_WRONLY | O_TRUNC);
        const char half[] = "solid new\n facet";
        if (fd < 0 || ::write(fd, half, sizeof half - 1) < 0) ::_exit(2);
        ::close(fd);
        ::kill(::getpid(), SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(bytesIn(path), QByteArray("solid old\nendsolid\n"));
}

}  // namespace

namespace filereplacement_stale {

QString folder() { return QDir(mxtest::homeDir()).filePath(QStringLiteral("exports")); }
QString in(const QString& name) { return QDir(folder()).filePath(name); }

QStringList entriesOf(const QString& path) {
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The hidden temporary folders in `path`.
QStringList temporaryFolders(const QString& path) {
    QStringList found;
    for (const QString& name : entriesOf(path))
        if (name.startsWith(QStringLiteral(".maxillon-"))) found << name;
    return found;
}

// A child process that begins to replace `target` and is killed when its writer has written
// `bytes` bytes of the new file (SIGKILL: nothing of the process runs after it).
void killWriterAfter(const QString& target, qsizetype bytes) {
    const std::string path = QFile::encodeName(target).toStdString();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::FileReplacement replacement({path});
        const int fd = ::open(replacement.temporaryPath(0).c_str(), O_WRONLY | O_TRUNC);
        const std::string half = std::string("solid new\n") + std::string(std::size_t(bytes), 'x');
        if (fd < 0 || ::write(fd, half.data(), half.size()) < 0) ::_exit(2);
        ::kill(::getpid(), SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

class StaleTemporaryFolders : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder())); }
};

// A killed write leaves its hidden folder with a partial file that bears no final name; the next
// replacement in that folder removes it, and the file it replaces was never touched.
TEST_F(StaleTemporaryFolders, AKilledWriteLeavesNoFileUnderTheFinalNameAndTheNextWriteClearsIt) {
    ASSERT_TRUE(putBytes(in("guide.stl"), "solid old\nendsolid\n"));
    killWriterAfter(in("guide.stl"), 4096);
    const QStringList left = temporaryFolders(folder());
    ASSERT_EQ(left.size(), 1);
    const QString stale = QDir(folder()).filePath(left.front());
    // Nothing there can be taken for the guide: the folder's mark and the partial file.
    EXPECT_EQ(entriesOf(stale), (QStringList{QStringLiteral(".owner"), QStringLiteral("guide.stl.partial")}));
    EXPECT_EQ(bytesIn(in("guide.stl")), QByteArray("solid old\nendsolid\n"));

    // The next export into that folder, of another file, removes it.
    QString error;
    ASSERT_TRUE(platform::writeFilesThroughTemporaryFolder(
        {in("model.stl")}, [](const QStringList& temporary, QString*) { return putBytes(temporary[0], "solid m\nendsolid\n"); }, &error))
        << error.toStdString();
    EXPECT_EQ(entriesOf(folder()), (QStringList{QStringLiteral("guide.stl"), QStringLiteral("model.stl")}));
}

// Only folders no running writer holds are removed: not one a writer of this process is writing,
// not one of a living child process, not a folder of another shape or name, not a file.
TEST_F(StaleTemporaryFolders, FoldersInUseAndForeignEntriesStay) {
    // A writer of this process, still writing.
    platform::FileReplacement running({QFile::encodeName(in("running.stl")).toStdString()});
    ASSERT_TRUE(running.isReady());
    const QString runningFolder = QFileInfo(QString::fromStdString(running.temporaryFolder())).fileName();
    // A writer of another process that lives on until told.
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::FileReplacement other({QFile::encodeName(in("other.stl")).toStdString()});
        char c = other.isReady() ? 'r' : 'f';
        if (::write(fromChild[1], &c, 1) != 1) ::_exit(2);
        if (::read(toChild[0], &c, 1) != 1) ::_exit(2);
        ::_exit(0);
    }
    char ready = 0;
    ASSERT_EQ(::read(fromChild[0], &ready, 1), 1);
    ASSERT_EQ(ready, 'r');
    // Entries that are not temporary folders of this program.
    ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral(".maxillon-nested/inner")));  // holds a folder
    ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral(".maxillon-abcdefg")));      // 7 characters
    ASSERT_TRUE(putBytes(in(".maxillon-file01"), "a file"));
    ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral("maxillon-abcdef")));        // not hidden
    // And one a killed writer left.
    killWriterAfter(in("killed.stl"), 10);
    ASSERT_EQ(temporaryFolders(folder()).size(), 6);

    EXPECT_EQ(platform::removeStaleTemporaryFolders(folder()), 1);
    QStringList kept = temporaryFolders(folder());
    EXPECT_EQ(kept.size(), 5);
    EXPECT_TRUE(kept.contains(runningFolder));
    EXPECT_TRUE(kept.contains(QStringLiteral(".maxillon-nested")));
    EXPECT_TRUE(kept.contains(QStringLiteral(".maxillon-abcdefg")));
    EXPECT_TRUE(kept.contains(QStringLiteral(".maxillon-file01")));
    EXPECT_TRUE(QFileInfo::exists(in("maxillon-abcdef")));

    // The child's writer ends (its process exits without cleaning up, as a crash would): its folder
    // is stale now. This process's writer is still running.
    char go = 'g';
    ASSERT_EQ(::write(toChild[1], &go, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
    EXPECT_EQ(platform::removeStaleTemporaryFolders(folder()), 1);
    kept = temporaryFolders(folder());
    EXPECT_EQ(kept.size(), 4);
    EXPECT_TRUE(kept.contains(runningFolder));
    // The running writer finishes as usual.
    ASSERT_TRUE(putBytes(QString::fromStdString(running.temporaryPath(0)), "solid r\nendsolid\n"));
    EXPECT_TRUE(running.commit()) << running.error();
    EXPECT_EQ(bytesIn(in("running.stl")), QByteArray("solid r\nendsolid\n"));
}

// The folders written to are remembered; the start's clean-up goes through each of them.
TEST_F(StaleTemporaryFolders, RecentWriteFoldersAreClearedTogether) {
    const QString second = QDir(mxtest::homeDir()).filePath(QStringLiteral("second"));
    ASSERT_TRUE(QDir().mkpath(second));
    for (const QString& target : {in("a.stl"), QDir(second).filePath(QStringLiteral("b.stl"))}) {
        QString error;
        ASSERT_TRUE(platform::writeFilesThroughTemporaryFolder(
            {target}, [](const QStringList& temporary, QString*) { return putBytes(temporary[0], "solid\nendsolid\n"); }, &error));
        killWriterAfter(target, 100);
    }
    // A folder that was never written to through a temporary folder is not looked at.
    const QString third = QDir(mxtest::homeDir()).filePath(QStringLiteral("third"));
    ASSERT_TRUE(QDir().mkpath(third));
    killWriterAfter(QDir(third).filePath(QStringLiteral("c.stl")), 100);
    EXPECT_EQ(platform::removeStaleTemporaryFoldersOfRecentWrites(), 2);
    EXPECT_TRUE(temporaryFolders(folder()).isEmpty());
    EXPECT_TRUE(temporaryFolders(second).isEmpty());
    EXPECT_EQ(temporaryFolders(third).size(), 1);
    EXPECT_EQ(platform::removeStaleTemporaryFoldersOfRecentWrites(), 0);
}

// The mark a temporary folder carries names the process that made it.
TEST_F(StaleTemporaryFolders, TheMarkNamesTheProgramAndItsProcess) {
    platform::FileReplacement running({QFile::encodeName(in("marked.stl")).toStdString()});
    ASSERT_TRUE(running.isReady());
    const QString mark = QDir(QString::fromStdString(running.temporaryFolder())).filePath(QStringLiteral(".owner"));
    EXPECT_EQ(bytesIn(mark), QByteArray("Maxillon temporary folder\nprocess ") + QByteArray::number(qint64(::getpid())) + "\n");
    const struct {
        const char* content;
        bool valid;
    } marks[] = {
        {"Maxillon temporary folder\nprocess 12345\n", true},
        {"Maxillon temporary folder\nprocess 1\n", true},
        // The longest process number a mark holds (twenty digits) and one digit more.
        {"Maxillon temporary folder\nprocess 12345678901234567890\n", true},
        {"Maxillon temporary folder\nprocess 123456789012345678901\n", false},
        {"Maxillon temporary folder\nprocess \n", false},
        {"Maxillon temporary folder\nprocess 12a45\n", false},
        {"Maxillon temporary folder\nprocess 12345", false},
        {"Maxillon temporary folder\n", false},
        {"maxillon temporary folder\nprocess 12345\n", false},
        {"", false},
    };
    for (const auto& m : marks) EXPECT_EQ(platform::FileReplacement::isMarkerContent(m.content), m.valid) << m.content;
}

// Folders named like temporary folders that the program did not make, or that hold anything it does
// not write there, keep every file, at the next export into their folder and at the start's clean-up;
// a program's folder left by a killed writer beside them goes.
TEST_F(StaleTemporaryFolders, FoldersTheProgramDidNotMakeKeepTheirFiles) {
    const auto write = [](const QString& target) {
        QString error;
        const bool written = platform::writeFilesThroughTemporaryFolder(
            {target}, [](const QStringList& temporary, QString*) { return putBytes(temporary[0], "solid\nendsolid\n"); }, &error);
        EXPECT_TRUE(written) << error.toStdString();
    };
    const QByteArray mark = "Maxillon temporary folder\nprocess 999999\n";
    const struct {
        const char* name;
        QStringList files;  // made in the folder, with the mark when it is listed
    } folders[] = {
        {"a user's backup", {QStringLiteral(".maxillon-backup/plan-copy.json")}},
        {"a user's notes", {QStringLiteral(".maxillon-Ab3xQ9/notes.txt")}},
        {"a user's partial file, no mark", {QStringLiteral(".maxillon-nomark/guide.stl.partial")}},
        {"a mark beside a user's file", {QStringLiteral(".maxillon-mixed1/.owner"), QStringLiteral(".maxillon-mixed1/guide.stl.partial"),
                                         QStringLiteral(".maxillon-mixed1/notes.txt")}},
        {"a mark of another program", {QStringLiteral(".maxillon-other1/.owner"), QStringLiteral(".maxillon-other1/guide.stl.partial")}},
    };
    for (const auto& f : folders) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(QDir(folder()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder()));
        for (const QString& file : f.files) {
            ASSERT_TRUE(QDir(folder()).mkpath(QFileInfo(file).path()));
            const bool ours = QFileInfo(file).fileName() == QLatin1String(".owner") && !file.contains(QLatin1String("other1"));
            ASSERT_TRUE(putBytes(in(file), ours ? mark : QByteArray("the user's ") + file.toUtf8()));
        }
        // And a folder of the program's, left by a killed writer.
        killWriterAfter(in("killed.stl"), 10);
        ASSERT_EQ(temporaryFolders(folder()).size(), 2);

        // The next export into the folder, then the start's clean-up.
        write(in("export.stl"));
        for (const QString& file : f.files) {
            EXPECT_TRUE(QFileInfo::exists(in(file))) << file.toStdString();
            if (QFileInfo(file).fileName() != QLatin1String(".owner")) {
                EXPECT_EQ(bytesIn(in(file)), QByteArray("the user's ") + file.toUtf8());
            }
        }
        EXPECT_EQ(temporaryFolders(folder()), QStringList{QFileInfo(f.files.front()).path()});
        EXPECT_EQ(platform::removeStaleTemporaryFolders(folder()), 0);
        for (const QString& file : f.files) EXPECT_TRUE(QFileInfo::exists(in(file))) << file.toStdString();
    }
}

// A folder written to once and a link to another folder now: the start's clean-up does not follow it,
// so that nothing of the other folder goes (not even a folder the program left there).
TEST_F(StaleTemporaryFolders, ARememberedFolderThatIsALinkNowIsNotFollowed) {
    const QString remembered = QDir(mxtest::homeDir()).filePath(QStringLiteral("exports-once"));
    const QString other = QDir(mxtest::homeDir()).filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(remembered));
    QString error;
    ASSERT_TRUE(platform::writeFilesThroughTemporaryFolder(
        {QDir(remembered).filePath(QStringLiteral("a.stl"))},
        [](const QStringList& temporary, QString*) { return putBytes(temporary[0], "solid\nendsolid\n"); }, &error));
    ASSERT_TRUE(QDir(other).mkpath(QStringLiteral(".maxillon-photos")));
    ASSERT_TRUE(putBytes(QDir(other).filePath(QStringLiteral(".maxillon-photos/1.jpg")), "a photo"));
    killWriterAfter(QDir(other).filePath(QStringLiteral("b.stl")), 10);
    ASSERT_EQ(temporaryFolders(other).size(), 2);
    ASSERT_TRUE(QDir(remembered).removeRecursively());
    ASSERT_TRUE(QFile::link(other, remembered));

    EXPECT_EQ(platform::removeStaleTemporaryFoldersOfRecentWrites(), 0);
    EXPECT_EQ(bytesIn(QDir(other).filePath(QStringLiteral(".maxillon-photos/1.jpg"))), QByteArray("a photo"));
    EXPECT_EQ(temporaryFolders(other).size(), 2);
    // The folder itself, asked for by its real name, loses the program's leftover only.
    EXPECT_EQ(platform::removeStaleTemporaryFolders(other), 1);
    EXPECT_EQ(temporaryFolders(other), QStringList{QStringLiteral(".maxillon-photos")});
    EXPECT_EQ(bytesIn(QDir(other).filePath(QStringLiteral(".maxillon-photos/1.jpg"))), QByteArray("a photo"));
}

// The step at which a child process is killed: the n-th time it reaches it.
const char* killStep = nullptr;
int killCountdown = 0;
void killAtStep(const char* step) {
    if (killStep && std::strcmp(step, killStep) == 0 && --killCountdown == 0) ::kill(::getpid(), SIGKILL);
}

// Runs `work` in a child process that is killed the `n`-th time it reaches the write step `step`;
// whether it was killed there.
bool killedAtStep(const char* step, int n, const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        killStep = step;
        killCountdown = n;
        platform::writeSteps::setObserver(killAtStep);
        work();
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A temporary folder is removed (by its writer after a failed write, or by the clean-up of one a
// killed writer left) with its mark last: a kill half way leaves it marked while it holds any
// partial file, and the next clean-up completes the removal, also of a folder left empty.
TEST_F(StaleTemporaryFolders, ARemovalKilledHalfWayIsCompletedByTheNextCleanUp) {
    const std::vector<std::string> targets = {QFile::encodeName(in("a.stl")).toStdString(), QFile::encodeName(in("b.stl")).toStdString(),
                                              QFile::encodeName(in("c.stl")).toStdString()};
    const std::string target = QFile::encodeName(folder()).toStdString();
    // A write of three files that fails: the writer removes its folder.
    const auto failedWrite = [&] {
        platform::FileReplacement replacement(targets);
        for (std::size_t i = 0; i < targets.size(); ++i) putBytes(QString::fromStdString(replacement.temporaryPath(i)), "solid half");
    };
    const auto cleanUp = [&] { platform::FileReplacement::removeStaleFolders(target); };
    const struct {
        const char* who;
        bool byCleanUp;
        const char* step;
        int n;
        int partialsLeft;
    } cases[] = {
        {"the writer, after one file", false, "temporary file removed", 1, 2},
        {"the writer, after two files", false, "temporary file removed", 2, 1},
        {"the writer, after its mark", false, "temporary folder unmarked", 1, 0},
        {"the clean-up, after one file", true, "temporary file removed", 1, 2},
        {"the clean-up, after two files", true, "temporary file removed", 2, 1},
        {"the clean-up, after the mark", true, "temporary folder unmarked", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        ASSERT_TRUE(QDir(folder()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder()));
        // For the clean-up: a writer killed as soon as its folder and its three files were made.
        if (c.byCleanUp) {
            ASSERT_TRUE(killedAtStep("temporary folder made", 1, [&] { platform::FileReplacement replacement(targets); }));
        }
        ASSERT_TRUE(killedAtStep(c.step, c.n, c.byCleanUp ? std::function<void()>(cleanUp) : std::function<void()>(failedWrite)));
        const QStringList left = temporaryFolders(folder());
        ASSERT_EQ(left.size(), 1);
        QStringList partials = entriesOf(QDir(folder()).filePath(left.front()));
        const bool marked = partials.removeAll(QStringLiteral(".owner")) == 1;
        EXPECT_EQ(partials.size(), c.partialsLeft);
        EXPECT_EQ(marked, c.partialsLeft > 0);
        // The next start's clean-up.
        EXPECT_EQ(platform::removeStaleTemporaryFolders(folder()), 1);
        EXPECT_TRUE(temporaryFolders(folder()).isEmpty());
        EXPECT_TRUE(entriesOf(folder()).isEmpty());
    }
}

// Sets or clears a file's immutable flag (while it is set nobody, root included, removes the file);
// false where the file system has no such flag.
bool setImmutable(const QString& path, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// A file of a temporary folder that cannot be removed keeps the folder's mark, at its writer's
// removal and at a clean-up alike: the folder stays known as the program's, and the clean-up once
// the file can go removes it.
TEST_F(StaleTemporaryFolders, AFileThatCannotBeRemovedKeepsTheFoldersMark) {
    const std::vector<std::string> targets = {QFile::encodeName(in("a.stl")).toStdString(), QFile::encodeName(in("b.stl")).toStdString()};
    for (const bool byCleanUp : {false, true}) {
        SCOPED_TRACE(byCleanUp ? "the clean-up" : "the writer");
        ASSERT_TRUE(QDir(folder()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder()));
        QString stuck;
        const auto unstick = qScopeGuard([&] {
            if (!stuck.isEmpty()) setImmutable(stuck, false);
        });
        if (byCleanUp) {
            // A writer killed as soon as its folder and files were made; one of its files is stuck.
            ASSERT_TRUE(killedAtStep("temporary folder made", 1, [&] { platform::FileReplacement replacement(targets); }));
            ASSERT_EQ(temporaryFolders(folder()).size(), 1);
            stuck = QDir(QDir(folder()).filePath(temporaryFolders(folder()).front())).filePath(QStringLiteral("a.stl.partial"));
            if (!setImmutable(stuck, true)) GTEST_SKIP() << "the file system has no immutable files";
            EXPECT_EQ(platform::removeStaleTemporaryFolders(folder()), 0);
        } else {
            // A write that fails with one of its files stuck.
            platform::FileReplacement replacement(targets);
            ASSERT_TRUE(replacement.isReady());
            for (std::size_t i = 0; i < targets.size(); ++i) putBytes(QString::fromStdString(replacement.temporaryPath(i)), "solid half");
            stuck = QString::fromStdString(replacement.temporaryPath(0));
            if (!setImmutable(stuck, true)) GTEST_SKIP() << "the file system has no immutable files";
        }
        const QStringList left = temporaryFolders(folder());
        ASSERT_EQ(left.size(), 1);
        EXPECT_EQ(entriesOf(QDir(folder()).filePath(left.front())), (QStringList{QStringLiteral(".owner"), QStringLiteral("a.stl.partial")}));
        ASSERT_TRUE(setImmutable(stuck, false));
        stuck.clear();
        EXPECT_EQ(platform::removeStaleTemporaryFolders(folder()), 1);
        EXPECT_TRUE(entriesOf(folder()).isEmpty());
    }
}

// Links are never followed by a clean-up: a link named like a temporary folder (to a folder that
// looks like a stale one), and a marked folder holding a link among its files (to a file of the
// user's, dangling) or a marker that is a link, keep everything, theirs and their targets'; a stale
// folder of the program's beside them goes.
TEST_F(StaleTemporaryFolders, LinksAreNeverFollowedByTheCleanUp) {
    const QString elsewhere = QDir(mxtest::homeDir()).filePath(QStringLiteral("elsewhere"));
    const QByteArray mark = "Maxillon temporary folder\nprocess 999999\n";
    const QString notes = QDir(elsewhere).filePath(QStringLiteral("notes.txt"));
    const QString neverMade = QDir(elsewhere).filePath(QStringLiteral("made.txt"));
    const QString lookalike = QDir(elsewhere).filePath(QStringLiteral(".maxillon-abc123"));
    const struct {
        const char* what;
        std::function<void()> make;
        QString kept;  // the entry of the folder that must stay as it is
    } cases[] = {
        {"a link named like a temporary folder, to a folder like a stale one",
         [&] { ASSERT_TRUE(QFile::link(lookalike, in(".maxillon-Lnk001"))); }, QStringLiteral(".maxillon-Lnk001")},
        {"a marked folder holding a link to a file of the user's",
         [&] {
             ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral(".maxillon-Usr001")));
             ASSERT_TRUE(putBytes(in(".maxillon-Usr001/.owner"), mark));
             ASSERT_TRUE(QFile::link(notes, in(".maxillon-Usr001/notes.partial")));
         },
         QStringLiteral(".maxillon-Usr001")},
        {"a marked folder holding a dangling link",
         [&] {
             ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral(".maxillon-Usr002")));
             ASSERT_TRUE(putBytes(in(".maxillon-Usr002/.owner"), mark));
             ASSERT_TRUE(QFile::link(neverMade, in(".maxillon-Usr002/gone.partial")));
         },
         QStringLiteral(".maxillon-Usr002")},
        {"a marker that is a link",
         [&] {
             ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral(".maxillon-Usr003")));
             ASSERT_TRUE(QFile::link(QDir(lookalike).filePath(QStringLiteral(".owner")), in(".maxillon-Usr003/.owner")));
             ASSERT_TRUE(putBytes(in(".maxillon-Usr003/guide.stl.partial"), "solid half"));
         },
         QStringLiteral(".maxillon-Usr003")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(folder()).removeRecursively());
        ASSERT_TRUE(QDir(elsewhere).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder()));
        ASSERT_TRUE(QDir().mkpath(lookalike));
        ASSERT_TRUE(putBytes(QDir(lookalike).filePath(QStringLiteral(".owner")), mark));
        ASSERT_TRUE(putBytes(QDir(lookalike).filePath(QStringLiteral("guide.stl.partial")), "the lookalike's"));
        ASSERT_TRUE(putBytes(notes, "the user's notes"));
        c.make();
        const QStringList keptEntries = entriesOf(in(c.kept));
        killWriterAfter(in("killed.stl"), 10);
        ASSERT_EQ(temporaryFolders(folder()).size(), 2);

        EXPECT_EQ(platform::removeStaleTemporaryFolders(folder()), 1);
        EXPECT_EQ(temporaryFolders(folder()), QStringList{c.kept});
        EXPECT_EQ(entriesOf(in(c.kept)), keptEntries);
        EXPECT_EQ(entriesOf(lookalike), (QStringList{QStringLiteral(".owner"), QStringLiteral("guide.stl.partial")}));
        EXPECT_EQ(bytesIn(QDir(lookalike).filePath(QStringLiteral("guide.stl.partial"))), QByteArray("the lookalike's"));
        EXPECT_EQ(bytesIn(notes), QByteArray("the user's notes"));
        EXPECT_FALSE(QFileInfo::exists(neverMade));
        // Nor does the next write in the folder remove anything of it.
        QString error;
        ASSERT_TRUE(platform::writeFilesThroughTemporaryFolder(
            {in("export.stl")}, [](const QStringList& temporary, QString*) { return putBytes(temporary[0], "solid\nendsolid\n"); }, &error))
            << error.toStdString();
        EXPECT_EQ(entriesOf(in(c.kept)), keptEntries);
        EXPECT_EQ(bytesIn(notes), QByteArray("the user's notes"));
        EXPECT_EQ(entriesOf(lookalike), (QStringList{QStringLiteral(".owner"), QStringLiteral("guide.stl.partial")}));
    }
}

}  // namespace filereplacement_stale

namespace filereplacement_onefile {

// The one-file form: the writer gets one temporary path; a failure leaves the old file, answers
// false, says why and logs "cannot write <path> : <why>"; a success leaves the caller's error alone.
TEST(FileReplacementOneFile, AFailureIsLoggedAndSaidAndASuccessLeavesTheErrorAlone) {
    const QString dir = QDir(mxtest::homeDir()).filePath(QStringLiteral("one"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = QDir(dir).filePath(QStringLiteral("model.stl"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    platform::LogCapture log;
    QString error = QStringLiteral("unset");
    EXPECT_FALSE(platform::writeFileThroughTemporaryFolder(
        path, [](const QStringList&, QString* why) { *why = QStringLiteral("disk full"); return false; }, &error));
    EXPECT_EQ(error, QStringLiteral("disk full"));
    EXPECT_TRUE(log.contains(QStringLiteral("cannot write %1 : disk full").arg(path).toStdString()));
    EXPECT_EQ(log.errorCount(), 1u);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("old"));
    }

    log.clear();
    error = QStringLiteral("unset");
    QStringList seen;
    EXPECT_TRUE(platform::writeFileThroughTemporaryFolder(
        path,
        [&seen](const QStringList& temporary, QString*) {
            seen = temporary;
            QFile file(temporary.first());
            return file.open(QIODevice::WriteOnly) && file.write("new") == 3;
        },
        &error));
    EXPECT_EQ(error, QStringLiteral("unset"));
    EXPECT_EQ(seen.size(), 1);
    EXPECT_EQ(log.errorCount(), 0u);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("new"));
}

}  // namespace filereplacement_onefile
