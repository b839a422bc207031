// The files of a folder tree and what could not be read on the way: a folder that cannot be
// opened (by its permissions, for a user who is not the superuser, and by an injected failure,
// since the tests may run as the superuser, whom permissions do not stop), a sub-folder alike,
// entries that are no regular files (a link to /dev/zero, a pipe, a dangling link), hidden entries.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FolderFiles.h"

namespace {

bool touch(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

QString reasonOf(const std::vector<platform::PathProblem>& problems, const QString& path) {
    for (const platform::PathProblem& p : problems)
        if (p.path == path) return p.reason;
    return QStringLiteral("(not named)");
}

}  // namespace

TEST(FolderFiles, ListsFilesAndNamesWhatIsNoFile) {
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("sub/deeper")));
    ASSERT_TRUE(touch(root + QStringLiteral("/b.dcm")));
    ASSERT_TRUE(touch(root + QStringLiteral("/sub/a.dcm")));
    ASSERT_TRUE(touch(root + QStringLiteral("/sub/deeper/c.dcm")));
    ASSERT_TRUE(touch(root + QStringLiteral("/.hidden.dcm")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/b.dcm"), root + QStringLiteral("/link-to-b.dcm")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), root + QStringLiteral("/zero.dcm")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/gone.dcm"), root + QStringLiteral("/dangling.dcm")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/sub"), root + QStringLiteral("/link-to-sub")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + QStringLiteral("/pipe.dcm")).constData(), 0600), 0);

    const platform::FolderFiles listing = platform::listFolderFiles(root);
    EXPECT_EQ(listing.files, (QStringList{root + QStringLiteral("/b.dcm"), root + QStringLiteral("/link-to-b.dcm"),
                                          root + QStringLiteral("/sub/a.dcm"), root + QStringLiteral("/sub/deeper/c.dcm")}));
    EXPECT_TRUE(listing.unreadable.empty());
    ASSERT_EQ(listing.notRegular.size(), 3u);
    EXPECT_EQ(reasonOf(listing.notRegular, root + QStringLiteral("/zero.dcm")),
              QStringLiteral("not a regular file (a link to a character device)"));
    EXPECT_EQ(reasonOf(listing.notRegular, root + QStringLiteral("/pipe.dcm")), QStringLiteral("not a regular file (a pipe)"));
    EXPECT_EQ(reasonOf(listing.notRegular, root + QStringLiteral("/dangling.dcm")),
              QStringLiteral("a link whose target cannot be reached (No such file or directory)"));
    EXPECT_EQ(platform::notRegularKind(root + QStringLiteral("/zero.dcm")), QStringLiteral("a character device"));
    EXPECT_EQ(platform::notRegularKind(root + QStringLiteral("/b.dcm")), QString());
}

// A folder or sub-folder that cannot be opened, or whose entries cannot be read, is named with the
// system's reason; what else could be read is listed. Injected: the tests may run as the superuser.
TEST(FolderFiles, AFolderThatCannotBeReadIsNamedWithItsReason) {
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("locked")));
    ASSERT_TRUE(touch(root + QStringLiteral("/a.dcm")));
    ASSERT_TRUE(touch(root + QStringLiteral("/locked/b.dcm")));
    const auto reset = qScopeGuard([] { platform::accessFault() = nullptr; });
    struct Case {
        QString failing;
        int error;
        QStringList files;
        QString reason;
    };
    const Case cases[] = {
        {root, EACCES, {}, QStringLiteral("Permission denied")},
        {root, ENOMEM, {}, QStringLiteral("Cannot allocate memory")},
        {root + QStringLiteral("/locked"), EACCES, {root + QStringLiteral("/a.dcm")}, QStringLiteral("Permission denied")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing.toStdString());
        platform::accessFault() = [&c](const QString& path) { return path == c.failing ? c.error : 0; };
        const platform::FolderFiles listing = platform::listFolderFiles(root);
        EXPECT_EQ(listing.files, c.files);
        ASSERT_EQ(listing.unreadable.size(), 1u);
        EXPECT_EQ(listing.unreadable[0].path, c.failing);
        EXPECT_EQ(listing.unreadable[0].reason, c.reason);
        EXPECT_EQ(platform::checkReadable(root + QStringLiteral("/a.dcm")), QString());
    }
    platform::accessFault() = [&](const QString& path) { return path.endsWith(QStringLiteral("a.dcm")) ? EACCES : 0; };
    EXPECT_EQ(platform::checkReadable(root + QStringLiteral("/a.dcm")), QStringLiteral("Permission denied"));
    platform::accessFault() = nullptr;
    EXPECT_EQ(platform::checkReadable(root + QStringLiteral("/missing.dcm")), QStringLiteral("No such file or directory"));
}

// A folder whose entries fail part-way through the read (the folder opened, then the reading of its
// entries stopped by the system): the folder is named with the reason, the entries read before stay
// listed, and the folders read before it and beside it are read whole.
TEST(FolderFiles, AFolderWhoseEntriesFailPartWayIsNamedAndWhatWasReadIsKept) {
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("sub")));
    for (const char* name : {"/a.dcm", "/b.dcm", "/c.dcm", "/sub/d.dcm", "/sub/e.dcm", "/sub/f.dcm"})
        ASSERT_TRUE(touch(root + QLatin1String(name)));
    const auto reset = qScopeGuard([] { platform::readFault() = nullptr; });
    struct Case {
        QString failing;
        int after;      // entries listed before the read fails
        int listedIn;   // entries of the failing folder listed
        int listedElsewhere;
    };
    const Case cases[] = {
        {root + QStringLiteral("/sub"), 2, 2, 3},
        {root + QStringLiteral("/sub"), 0, 0, 3},
        {root, 1, 1, -1},  // whatever one entry was read: a file, or the sub-folder and its files
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing.toStdString() + " after " + std::to_string(c.after));
        platform::readFault() = [&c](const QString& folder, int listed) { return folder == c.failing && listed == c.after ? ENOMEM : 0; };
        const platform::FolderFiles listing = platform::listFolderFiles(root);
        ASSERT_EQ(listing.unreadable.size(), 1u);
        EXPECT_EQ(listing.unreadable[0].path, c.failing);
        EXPECT_EQ(listing.unreadable[0].reason, QStringLiteral("Cannot allocate memory"));
        EXPECT_TRUE(listing.notRegular.empty());
        const auto in = [&](const QString& folder) {
            int n = 0;
            for (const QString& file : listing.files) n += QFileInfo(file).path() == folder ? 1 : 0;
            return n;
        };
        if (c.failing == root) {
            // One entry of the root was read: a file of it, or the sub-folder, read whole.
            EXPECT_TRUE((in(root) == 1 && in(root + "/sub") == 0) || (in(root) == 0 && in(root + "/sub") == 3)) << listing.files.join(' ').toStdString();
        } else {
            EXPECT_EQ(in(c.failing), c.listedIn);
            EXPECT_EQ(in(root), c.listedElsewhere);
        }
    }
    platform::readFault() = nullptr;
    EXPECT_EQ(platform::listFolderFiles(root).files.size(), 6);
}

// The folder's permissions themselves (mode 000), read by a user they stop: the test itself when
// it is not the superuser, else a child process that gives up the superuser's rights.
TEST(FolderFiles, AFolderOfMode000IsUnreadableForAUserItStops) {
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("locked")));
    ASSERT_TRUE(touch(root + QStringLiteral("/a.dcm")));
    ASSERT_TRUE(touch(root + QStringLiteral("/locked/b.dcm")));
    ::chmod(QFile::encodeName(root).constData(), 0755);
    ASSERT_EQ(::chmod(QFile::encodeName(root + QStringLiteral("/locked")).constData(), 0), 0);
    const auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(root + QStringLiteral("/locked")).constData(), 0700); });
    // 0: as expected; 1: a wrong listing; 2: the rights could not be given up.
    const auto check = [&]() -> int {
        const platform::FolderFiles listing = platform::listFolderFiles(root);
        const bool ok = listing.files == QStringList{root + QStringLiteral("/a.dcm")} && listing.unreadable.size() == 1 &&
                        listing.unreadable[0].path == root + QStringLiteral("/locked") &&
                        listing.unreadable[0].reason == QStringLiteral("Permission denied");
        return ok ? 0 : 1;
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(check(), 0);
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        ::_exit(check());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "the superuser's rights could not be given up here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
