#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/FileReplacement.h"
#include "platform/QtLog.h"
#include "platform/UserDefaults.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error) {
    return writeFileAtomically(path, data, error, FileReplacementGate());
}

bool isSymbolicLink(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

QString symbolicLinkRefusal() { return QStringLiteral("it is a symbolic link, which is neither read nor written through"); }

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error, const FileReplacementGate& gate) {
    // QSaveFile writes to the target of a link at `path` (and makes a dangling link's target): a
    // link is refused before the file is opened, and once more after (it resolves the link when it
    // opens), so that nothing is written through one put there meanwhile.
    if (isSymbolicLink(path)) {
        if (error) *error = symbolicLinkRefusal();
        return false;
    }
    QSaveFile file(path);
    auto fail = [&](const QString& why) {
        file.cancelWriting();
        if (error) *error = why;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    if (isSymbolicLink(path)) return fail(symbolicLinkRefusal());
    // The new file takes the mode of the file it replaces (a read-only plan file stays read-only
    // when a process allowed to write it saves it).
    struct stat previous {};
    if (::lstat(QFile::encodeName(path).constData(), &previous) == 0 && S_ISREG(previous.st_mode) &&
        ::fchmod(file.handle(), previous.st_mode & 07777) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // A write cut short (a full disk, a file size limit) is no error of the device: the system's
    // words say why.
    errno = 0;
    if (file.write(data) != data.size()) {
        const int written = errno;
        return fail(file.error() == QFileDevice::NoError && written != 0 ? QString::fromLocal8Bit(std::strerror(written)) : file.errorString());
    }
    // QSaveFile::commit() does not notice a failure of the final buffer flush and would then put a
    // cut-short file in place of the old one: flush and sync explicitly and check both.
    errno = 0;
    if (!file.flush()) {
        // The buffer's last write cut short by the system is no error of the device either.
        const int flushed = errno;
        return fail(flushed != 0 ? QString::fromLocal8Bit(std::strerror(flushed)) : file.errorString());
    }
    if (::fsync(file.handle()) != 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    writeSteps::reached("file written");
    bool asked = false;
    bool replaced = false;
    const std::function<bool()> replace = [&] {
        asked = true;
        replaced = file.commit();
        if (!replaced && error) *error = file.errorString();
        return replaced;
    };
    const bool result = gate ? gate(replace) : replace();
    if (!asked) {
        file.cancelWriting();
        if (error) error->clear();
        return result;
    }
    if (!replaced) return false;
    writeSteps::reached("file replaced");
    if (error) error->clear();
    return result;
}

namespace {

// The user-defaults key of the folders written to lately through a temporary folder, the most
// recent first.
const QString kRecentFoldersKey = QStringLiteral("MXRecentTemporaryFolderParents");
constexpr int kRecentFoldersKept = 20;
std::mutex recentFoldersMutex;

// Remembers a folder a temporary folder is about to be made in (before it is made: a kill right
// after leaves a folder the next start knows of).
void rememberFolder(const QString& folder) {
    std::lock_guard<std::mutex> lock(recentFoldersMutex);
    UserDefaults& defaults = UserDefaults::standard();
    QStringList folders = defaults.objectForKey(kRecentFoldersKey).toStringList();
    if (!folders.isEmpty() && folders.front() == folder) return;
    folders.removeAll(folder);
    folders.prepend(folder);
    while (folders.size() > kRecentFoldersKept) folders.removeLast();
    defaults.setObject(folders, kRecentFoldersKey);
}

}  // namespace

int removeStaleTemporaryFolders(const QString& folder) {
    if (folder.isEmpty()) return 0;
    return FileReplacement::removeStaleFolders(QFile::encodeName(folder).toStdString());
}

int removeStaleTemporaryFoldersOfRecentWrites() {
    QStringList folders;
    {
        std::lock_guard<std::mutex> lock(recentFoldersMutex);
        folders = UserDefaults::standard().objectForKey(kRecentFoldersKey).toStringList();
    }
    int removed = 0;
    for (const QString& folder : folders) removed += removeStaleTemporaryFolders(folder);
    return removed;
}

bool writeFilesThroughTemporaryFolder(const QStringList& paths, const TemporaryFilesWriter& write, QString* error) {
    if (!paths.isEmpty()) {
        const QString folder = QFileInfo(paths.front()).absolutePath();
        if (QFileInfo(folder).isDir()) rememberFolder(folder);
    }
    std::vector<std::string> names;
    for (const QString& path : paths) names.push_back(QFile::encodeName(path).toStdString());
    FileReplacement replacement(std::move(names));
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (!replacement.isReady()) return fail(QString::fromLocal8Bit(replacement.error().c_str()));
    QStringList temporary;
    for (qsizetype i = 0; i < paths.size(); ++i)
        temporary << QFile::decodeName(QByteArray::fromStdString(replacement.temporaryPath(std::size_t(i))));
    QString why;
    if (!write || !write(temporary, &why)) return fail(why.isEmpty() ? QStringLiteral("the file could not be written") : why);
    if (!replacement.commit()) return fail(QString::fromLocal8Bit(replacement.error().c_str()));
    if (error) error->clear();
    return true;
}

bool writeFileThroughTemporaryFolder(const QString& path, const TemporaryFilesWriter& write, QString* error) {
    QString why;
    if (!writeFilesThroughTemporaryFolder({path}, write, &why)) {
        logError(QStringLiteral("cannot write %1 : %2").arg(path, why));
        if (error) *error = why;
        return false;
    }
    return true;
}

}  // namespace platform
