#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <sys/statvfs.h>

namespace mxtest {

// A file system of its own, with only `freeBytes` free (a multiple of 4 KiB, the page a file's
// data takes there), mounted on `folder` while it lives (the folder is made when missing and
// emptied by the mount; whatever the test wrote there goes at the end). A full disk as the
// writers see it: a file that does not fit fails with "No space left on device". Needs the right
// to mount (the tests run as root); mounted() says whether it is there.
class SmallFileSystem {
public:
    SmallFileSystem(const QString& folder, long long freeBytes, long long filler = 4096) : folder_(folder) {
        QDir().mkpath(folder_);
        const QByteArray options = "size=" + QByteArray::number(freeBytes + filler) + ",mode=0755";
        attached_ = ::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", 0, options.constData()) == 0;
        mounted_ = attached_;
        if (!mounted_ || filler <= 0) return;
        // The rest is taken by a file of its own, so that exactly `freeBytes` stay free.
        QFile take(QDir(folder_).filePath(QStringLiteral(".filler")));
        mounted_ = take.open(QIODevice::WriteOnly) && take.write(QByteArray(int(filler), '\0')) == filler && take.flush();
    }
    ~SmallFileSystem() {
        if (attached_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    // The bytes free there now.
    long long freeBytes() const {
        struct statvfs info {};
        return ::statvfs(QFile::encodeName(folder_).constData(), &info) == 0 ? (long long)info.f_bavail * (long long)info.f_frsize : -1;
    }

private:
    QString folder_;
    bool attached_ = false;  // the file system is mounted
    bool mounted_ = false;   // ... and has `freeBytes` free
};

}  // namespace mxtest
