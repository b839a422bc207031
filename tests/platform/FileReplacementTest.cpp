// Files written by name through a temporary folder beside them: a new file or a replaced one appears
// whole or not at all (a writer's failure, a kill in the middle, a folder that is missing, a name the
// file system refuses), and nothing is left behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <csignal>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/FileReplacement.h"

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

TEST_F(FileReplacementTest, TheWriterGetsTheSameNamesBesideTheFilesWhichAppearWhenComplete) {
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
    // A folder of its own in the same folder, the same file names: a file that names its companion
    // names it right.
    EXPECT_EQ(QFileInfo(seen[0]).fileName(), QStringLiteral("scene.obj"));
    EXPECT_EQ(QFileInfo(seen[1]).fileName(), QStringLiteral("scene.mtl"));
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
