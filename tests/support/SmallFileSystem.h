#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace mxtest {

// A file system of its own of `bytes` (a multiple of 4 KiB, the page a file's data takes there),
// mounted on `folder` while it lives (the folder is made when missing; what it held is hidden
// meanwhile, and whatever the test writes there goes at the end). leaveFree() fills it up to a
// number of free bytes: a full disk as the writers see it, where a file that does not fit fails
// with "No space left on device". Needs the right to mount (the tests run as root); mounted()
// says whether it is there, and possible() whether this machine lets a test mount one at all (a
// container without that right runs the other cases and says which it left out).
class SmallFileSystem {
public:
    SmallFileSystem(const QString& folder, long long bytes) : folder_(folder) {
        QDir().mkpath(folder_);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        mounted_ = ::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    static bool possible() {
        static const bool answer = [] {
            const QString probe = QDir::temp().filePath(QStringLiteral("mx-small-fs-probe-%1").arg(::getpid()));
            bool mounted = false;
            {
                SmallFileSystem disk(probe, 64 * 1024);
                mounted = disk.mounted();
            }
            QDir(probe).removeRecursively();
            return mounted;
        }();
        return answer;
    }
    // The bytes free there now.
    long long freeBytes() const {
        struct statvfs info {};
        return ::statvfs(QFile::encodeName(folder_).constData(), &info) == 0 ? (long long)info.f_bavail * (long long)info.f_frsize : -1;
    }
    // A file of its own (".filler") takes all but `bytes` (a multiple of 4 KiB); true when exactly
    // that much is free then.
    bool leaveFree(long long bytes) {
        const QString filler = QDir(folder_).filePath(QStringLiteral(".filler"));
        QFile::remove(filler);
        const long long take = freeBytes() - bytes;
        if (take < 0) return false;
        QFile file(filler);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(int(take), '\0')) != take || !file.flush()) return false;
        file.close();
        return freeBytes() == bytes;
    }

private:
    QString folder_;
    bool mounted_ = false;
};

}  // namespace mxtest
