// Whole-file writes and symbolic links: a link standing where a file is written (to a file of the
// user's, dangling, or to a folder) is refused with its reason; nothing is written through it, its
// target is neither changed nor made, and nothing is left beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/inotify.h>
#include <unistd.h>

#include "TestSupport.h"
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

}  // namespace
