/*
 * Walks a folder tree with opendir, readdir and lstat and gathers what it finds in one result
 * object, which the recursion passes on by reference and fills as it goes. A problem becomes an
 * entry in that result instead of ending the walk, so one bad folder does not cost the files of
 * its neighbours. The other functions probe a single path, word the reasons, or hand out the two
 * hooks that simulate a failure ahead of the real system call.
 */
#include "platform/FolderFiles.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform {

namespace {

QString errorText(int error) { return QString::fromStdString(std::generic_category().message(error)); }

// Links have no case here: callers pass the mode of a link's target, or of an entry already known
// not to be a link.
QString kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISCHR(mode)) return QStringLiteral("a character device");
    if (S_ISBLK(mode)) return QStringLiteral("a block device");
    if (S_ISFIFO(mode)) return QStringLiteral("a pipe");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    return QStringLiteral("not a file");
}

QString notRegularText(const QString& kind) { return QStringLiteral("not a regular file (%1)").arg(kind); }

void walk(const QString& folder, FolderFiles& out) {
    if (const auto& fault = accessFault()) {
        if (const int error = fault(folder)) {
            out.unreadable.push_back({folder, errorText(error)});
            return;
        }
    }
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        out.unreadable.push_back({folder, errorText(errno)});
        return;
    }
    QStringList subfolders;
    // `out` already holds entries of folders walked earlier, so the count given to the hook is the
    // growth since this point: 10 files before and 12 now, plus one subfolder, make 3.
    const qsizetype filesBefore = out.files.size(), othersBefore = qsizetype(out.notRegular.size());
    for (;;) {
        if (const auto& fault = readFault()) {
            const int listed = int(out.files.size() - filesBefore + subfolders.size() + qsizetype(out.notRegular.size()) - othersBefore);
            if (const int error = fault(folder, listed)) {
                out.unreadable.push_back({folder, errorText(error)});
                break;
            }
        }
        // readdir returns null both at the end and on an error, and only errno tells the two
        // apart, so an old value must be cleared before the call.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) out.unreadable.push_back({folder, errorText(errno)});
            break;
        }
        const QString name = QFile::decodeName(entry->d_name);
        if (name.startsWith(QLatin1Char('.'))) continue;  // ".", ".." and hidden entries
        const QString path = folder + QLatin1Char('/') + name;
        const QByteArray native = QFile::encodeName(path);
        struct stat own {};
        if (::lstat(native.constData(), &own) != 0) {
            out.notRegular.push_back({path, errorText(errno)});
            continue;
        }
        if (S_ISDIR(own.st_mode)) {
            subfolders << path;
        } else if (S_ISREG(own.st_mode)) {
            out.files << path;
        } else if (S_ISLNK(own.st_mode)) {
            struct stat target {};
            if (::stat(native.constData(), &target) != 0)
                out.notRegular.push_back({path, QStringLiteral("a link whose target cannot be reached (%1)").arg(errorText(errno))});
            else if (S_ISREG(target.st_mode))
                out.files << path;
            else if (!S_ISDIR(target.st_mode))  // links to folders are not followed
                out.notRegular.push_back({path, notRegularText(QStringLiteral("a link to %1").arg(kindOf(target.st_mode)))});
        } else {
            out.notRegular.push_back({path, notRegularText(kindOf(own.st_mode))});
        }
    }
    ::closedir(dir);
    // Subfolders are entered after this folder's stream is closed, so a deep tree holds one
    // directory open at a time. Those found before a read error are still walked.
    for (const QString& subfolder : std::as_const(subfolders)) walk(subfolder, out);
}

}  // namespace

FolderFiles listFolderFiles(const QString& folder) {
    FolderFiles out;
    walk(QFileInfo(folder).absoluteFilePath(), out);
    out.files.sort();
    return out;
}

QString checkReadable(const QString& path) {
    if (const auto& fault = accessFault())
        if (const int error = fault(path)) return errorText(error);
    // O_NONBLOCK keeps the opening of a pipe without a writer from waiting. A folder can be opened
    // read-only too, so an empty answer does not prove a regular file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errorText(errno);
    ::close(fd);
    return {};
}

QString notRegularKind(const QString& path) {
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) != 0 || S_ISREG(target.st_mode)) return {};
    return kindOf(target.st_mode);
}

QString unreadableFolderText(const QString& reason) { return QStringLiteral("the folder could not be read: %1").arg(reason); }

std::function<int(const QString& path)>& accessFault() {
    static std::function<int(const QString&)> fault;
    return fault;
}

std::function<int(const QString& folder, int entriesListed)>& readFault() {
    static std::function<int(const QString&, int)> fault;
    return fault;
}

}  // namespace platform
