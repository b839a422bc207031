// Whole-file writes and symbolic links: a link standing where a file is written (to a file of the
// user's, dangling, or to a folder) is refused with its reason; nothing is written through it, its
// target is neither changed nor made, and nothing is left beside it. A write that does not fit (a
// file size limit, a full file system) says why in the system's words and leaves the old file; a
// new file keeps the mode of the file it replaces.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <iostream>
#include <optional>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SmallFileSystem.h"
#include "platform/AtomicFile.h"

namespace {

QString in(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

QByteArray bytesIn(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Whether anything was made in `folder` since `fd` began watching it (inotify).
bool somethingMadeIn(int fd) {
    alignas(inotify_event) char buffer[4096];
    return ::read(fd, buffer, sizeof buffer) > 0;
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(AtomicFile, NothingIsWrittenThroughALink) {
    const QString plans = mxtest::homePath(QStringLiteral("plans"));
    const QString user = mxtest::homePath(QStringLiteral("user"));
    ASSERT_TRUE(QDir().mkpath(plans));
    ASSERT_TRUE(QDir().mkpath(in(user, QStringLiteral("photos"))));
    const QString notes = in(user, QStringLiteral("notes.txt"));
    const QString photo = in(user, QStringLiteral("photos/1.jpg"));
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("the user's notes") == 16);
        QFile jpg(photo);
        ASSERT_TRUE(jpg.open(QIODevice::WriteOnly) && jpg.write("a photo") == 7);
    }
    const struct {
        const char* what;
        QString target;
    } links[] = {
        {"a link to a file of the user's", notes},
        {"a dangling link", in(user, QStringLiteral("made-by-the-write.txt"))},
        {"a link to a folder", in(user, QStringLiteral("photos"))},
    };
    using Write = std::function<bool(const QString&, QString*)>;
    const struct {
        const char* how;
        Write write;
    } writes[] = {
        {"plain", [](const QString& path, QString* error) { return platform::writeFileAtomically(path, "the plan", error); }},
        {"through a gate",
         [](const QString& path, QString* error) {
             return platform::writeFileAtomically(path, "the plan", error, [](const std::function<bool()>& replace) { return replace(); });
         }},
    };
    // Not even a temporary file is made where a link points.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(user).constData(), IN_CREATE | IN_MOVED_TO), 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(in(user, QStringLiteral("photos"))).constData(), IN_CREATE | IN_MOVED_TO), 0);
    for (const auto& link : links) {
        for (const auto& w : writes) {
            SCOPED_TRACE(std::string(link.what) + ", " + w.how);
            const QString path = in(plans, QStringLiteral("DENTAL-OBJECTS-1"));
            QFile::remove(path);
            ASSERT_TRUE(QFile::link(link.target, path));
            EXPECT_TRUE(platform::isSymbolicLink(path));
            QString error;
            EXPECT_FALSE(w.write(path, &error));
            EXPECT_EQ(error, platform::symbolicLinkRefusal());
            EXPECT_EQ(error, QStringLiteral("it is a symbolic link, which is neither read nor written through"));
            // The link is as it was, and nothing was left beside it.
            EXPECT_TRUE(platform::isSymbolicLink(path));
            EXPECT_EQ(QFile::symLinkTarget(path), link.target);
            EXPECT_EQ(entriesOf(plans), QStringList{QStringLiteral("DENTAL-OBJECTS-1")});
            // Its target neither changed nor made.
            EXPECT_EQ(bytesIn(notes), QByteArray("the user's notes"));
            EXPECT_EQ(bytesIn(photo), QByteArray("a photo"));
            EXPECT_EQ(entriesOf(user), (QStringList{QStringLiteral("notes.txt"), QStringLiteral("photos")}));
            EXPECT_EQ(entriesOf(in(user, QStringLiteral("photos"))), QStringList{QStringLiteral("1.jpg")});
            EXPECT_FALSE(somethingMadeIn(watch));
        }
    }
    ::close(watch);
    // A regular file, a folder and a missing path are no links; a regular file is written.
    const QString plan = in(plans, QStringLiteral("DENTAL-OBJECTS-2"));
    EXPECT_FALSE(platform::isSymbolicLink(plan));
    ASSERT_TRUE(platform::writeFileAtomically(plan, "the plan"));
    EXPECT_FALSE(platform::isSymbolicLink(plan));
    EXPECT_FALSE(platform::isSymbolicLink(user));
    EXPECT_EQ(bytesIn(plan), QByteArray("the plan"));
}

// A write that does not fit fails with the system's reason, whether the data fills the write's
// buffer or stays inside it (its last write is the flush's), at the limit's edge too; the old file
// stays whole and nothing is left beside it.
TEST(AtomicFile, AWriteThatDoesNotFitSaysWhyAndLeavesTheOldFile) {
    const QByteArray old(3000, 'o');
    const struct {
        const char* what;
        int bytes;
        bool fits;
    } sizes[] = {{"inside the buffer", 12000, false}, {"past the buffer", 100000, false}, {"at the limit", 8192, true}, {"one byte past it", 8193, false}};
    for (const bool fullDisk : {false, true}) {
        if (fullDisk && !mxtest::SmallFileSystem::possible()) {
            std::cout << "[ NOTE ] no file system can be mounted here: the full disk's cases are left out\n";
            continue;
        }
        const QString folder = mxtest::homePath(fullDisk ? QStringLiteral("full") : QStringLiteral("limited"));
        const QString path = in(folder, QStringLiteral("DENTAL-OBJECTS-1"));
        std::optional<mxtest::SmallFileSystem> disk;
        if (fullDisk) {
            // 8 KiB free beside the old file.
            disk.emplace(folder, 256 * 1024);
            ASSERT_TRUE(disk->mounted()) << "no small file system can be mounted here";
            ASSERT_TRUE(platform::writeFileAtomically(path, old));
            ASSERT_TRUE(disk->leaveFree(8192));
        }
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::string(fullDisk ? "a full file system, " : "a file size limit, ") + size.what);
            ASSERT_TRUE(platform::writeFileAtomically(path, old));
            const QStringList before = entriesOf(folder);
            QString error;
            bool written = false;
            {
                std::optional<mxtest::FileSizeLimit> limit;
                if (!fullDisk) limit.emplace(8192);
                written = platform::writeFileAtomically(path, QByteArray(size.bytes, 'n'), &error);
            }
            EXPECT_EQ(written, size.fits);
            EXPECT_EQ(bytesIn(path), size.fits ? QByteArray(size.bytes, 'n') : old);
            EXPECT_EQ(error, size.fits ? QString() : fullDisk ? QStringLiteral("No space left on device") : QStringLiteral("File too large"));
            EXPECT_EQ(entriesOf(folder), before);
        }
    }
}

// The new file takes the mode of the file it replaces (a read-only plan file stays read-only when
// a process allowed to write it, root, saves it); a file made anew has the usual mode.
TEST(AtomicFile, TheNewFileKeepsTheModeOfTheFileItReplaces) {
    const QString folder = mxtest::homePath(QStringLiteral("modes"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fresh = in(folder, QStringLiteral("fresh"));
    ASSERT_TRUE(platform::writeFileAtomically(fresh, "new"));
    struct stat made {};
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &made), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(made.st_mode & 07777, 0666 & ~mask);
    for (const mode_t mode : {mode_t(0444), mode_t(0600), mode_t(0640), mode_t(0755)}) {
        SCOPED_TRACE(mode);
        const QString path = in(folder, QStringLiteral("plan-%1").arg(mode, 0, 8));
        ASSERT_TRUE(platform::writeFileAtomically(path, "old"));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        if (::geteuid() != 0 && !(mode & 0200)) continue;  // only root writes a read-only file
        ASSERT_TRUE(platform::writeFileAtomically(path, "new"));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(bytesIn(path), QByteArray("new"));
    }
}

}  // namespace
