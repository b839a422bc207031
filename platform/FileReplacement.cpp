#include "platform/FileReplacement.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace writeSteps {

namespace {
std::atomic<Observer> observer{nullptr};
}  // namespace

void setObserver(Observer o) { observer.store(o); }

void reached(const char* step) {
    if (Observer o = observer.load()) o(step);
}

}  // namespace writeSteps

namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string systemError() { return std::strerror(errno); }

// The longest file name the folder's file system takes.
std::size_t longestName(const std::string& folder) {
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? std::size_t(longest) : std::size_t(255);
}

// Flushes a written file to the disk.
bool syncFile(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = systemError();
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    if (!synced) error = systemError();
    ::close(fd);
    return synced;
}

// A name mkdtemp gives with the folder prefix: the prefix and six characters.
bool isTemporaryFolderName(const char* name) {
    const std::size_t prefix = std::strlen(FileReplacement::FolderPrefix);
    return std::strncmp(name, FileReplacement::FolderPrefix, prefix) == 0 && std::strlen(name) == prefix + 6;
}

bool endsWith(const std::string& text, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool beginsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The marker's content for this process.
std::string markerContent() { return std::string(FileReplacement::MarkerText) + "\nprocess " + std::to_string(::getpid()) + "\n"; }

// Reads or writes `size` bytes with `transfer(offset)` (one read or write call from that offset), going
// on after a call a signal interrupted; answers how many bytes moved (fewer at an error or the file's end).
template <typename Transfer>
std::size_t moveAll(std::size_t size, Transfer transfer) {
    std::size_t moved = 0;
    while (moved < size) {
        const ssize_t n = transfer(moved);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        moved += std::size_t(n);
    }
    return moved;
}

// The content of a regular file of an open folder (not a link), up to `limit` bytes; false when it is
// no such file or is larger.
bool readSmallFile(int folderFd, const char* name, std::size_t limit, std::string& content) {
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && std::size_t(info.st_size) <= limit;
    if (read) {
        content.assign(std::size_t(info.st_size), '\0');
        read = moveAll(content.size(), [&](std::size_t at) { return ::read(fd, content.data() + at, content.size() - at); }) ==
               content.size();
    }
    ::close(fd);
    return read;
}

// Empties a temporary folder a writer left (open, its lock held) when it is the program's own: a
// valid marker, and beside it only regular files the program writes there (partial files and
// exporters' files). Anything else (another file, a folder, a link, a marker missing or not ours)
// and nothing is removed. Answers whether the folder is empty now.
bool emptyFolder(int folderFd) {
    const int listFd = ::dup(folderFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0) ::close(listFd);
        return false;
    }
    std::vector<std::string> names;
    bool ours = true, marked = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
            ours = false;
            break;
        }
        if (name == FileReplacement::MarkerName) {
            std::string content;
            marked = readSmallFile(folderFd, name.c_str(), 256, content) && FileReplacement::isMarkerContent(content);
            if (!marked) {
                ours = false;
                break;
            }
            continue;
        }
        if (!endsWith(name, FileReplacement::PartialSuffix) && !beginsWith(name, FileReplacement::ExportingPrefix)) {
            ours = false;
            break;
        }
        names.push_back(name);
    }
    ::closedir(dir);
    // An empty folder (a removal stopped between its marker and the folder itself) goes too.
    if (!ours) return false;
    if (!marked) return names.empty();
    bool emptied = true;
    for (const std::string& name : names) {
        if (::unlinkat(folderFd, name.c_str(), 0) != 0)
            emptied = false;
        else
            writeSteps::reached("temporary file removed");
    }
    // The marker last: a folder whose clean-up stops half way is still known as the program's.
    if (emptied && ::unlinkat(folderFd, FileReplacement::MarkerName, 0) != 0) emptied = false;
    if (emptied) writeSteps::reached("temporary folder unmarked");
    return emptied;
}

// The stale temporary folders of an open folder removed (the caller holds the folder's lock).
int removeStaleFoldersIn(int parentFd) {
    const int listFd = ::dup(parentFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0) ::close(listFd);
        return 0;
    }
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(dir))
        if (isTemporaryFolderName(entry->d_name)) candidates.emplace_back(entry->d_name);
    ::closedir(dir);
    int removed = 0;
    for (const std::string& name : candidates) {
        struct stat info {};
        if (::fstatat(parentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // A writer that is running holds the lock; the lock of a writer that died went with it.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && emptyFolder(fd) && ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

// The folder opened and locked against other replacements made or cleaned in it meanwhile (-1 when
// it cannot be opened; the replacement then goes on without the lock).
int lockFolder(const std::string& folder, bool followLink = true) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) return -1;
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    return fd;
}

// Writes the marker of a temporary folder just made; false with `error` when it cannot.
bool writeMarker(const std::string& folder, std::string& error) {
    const std::string path = folder + "/" + FileReplacement::MarkerName;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = systemError();
        return false;
    }
    const std::string content = markerContent();
    const std::size_t written =
        moveAll(content.size(), [&](std::size_t at) { return ::write(fd, content.data() + at, content.size() - at); });
    if (written != content.size()) error = systemError();
    ::close(fd);
    return written == content.size();
}

void unlockFolder(int fd) {
    if (fd < 0) return;
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

}  // namespace

bool FileReplacement::isMarkerContent(const std::string& content) {
    const std::string head = std::string(MarkerText) + "\nprocess ";
    if (!beginsWith(content, head.c_str()) || !endsWith(content, "\n")) return false;
    const std::string pid = content.substr(head.size(), content.size() - head.size() - 1);
    return !pid.empty() && pid.size() <= 20 && pid.find_first_not_of("0123456789") == std::string::npos;
}

int FileReplacement::removeStaleFolders(const std::string& folder) {
    // A folder that is a link now (it was remembered as a folder) is not followed.
    const int parentFd = lockFolder(folder, false);
    if (parentFd < 0) return 0;
    const int removed = removeStaleFoldersIn(parentFd);
    unlockFolder(parentFd);
    return removed;
}

FileReplacement::FileReplacement(std::vector<std::string> paths) : paths_(std::move(paths)) {
    if (paths_.empty()) {
        error_ = "no file to write";
        return;
    }
    const std::string folder = folderOf(paths_.front());
    for (const std::string& path : paths_) {
        if (folderOf(path) != folder || nameOf(path).empty()) {
            error_ = "the files are not in one folder";
            return;
        }
    }
    // A name the file system refuses (too long) is told here, in the system's words, before the
    // writer runs.
    const std::size_t longest = longestName(folder);
    for (const std::string& path : paths_) {
        if (nameOf(path).size() > longest) {
            error_ = std::strerror(ENAMETOOLONG);
            return;
        }
    }
    // While the folder is locked: what killed writers left there goes, and the new temporary folder
    // is made and locked before anyone could take it for a stale one.
    const int parentFd = lockFolder(folder);
    if (parentFd >= 0) removeStaleFoldersIn(parentFd);
    std::string pattern = (folder == "/" ? std::string() : folder) + "/" + FolderPrefix + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        error_ = systemError();
        unlockFolder(parentFd);
        return;
    }
    folder_ = pattern;
    lock_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lock_ >= 0) ::flock(lock_, LOCK_EX | LOCK_NB);
    // The mark that makes the folder the program's own, before anything else is written in it.
    if (!writeMarker(folder_, error_)) {
        removeFolder();
        unlockFolder(parentFd);
        return;
    }
    unlockFolder(parentFd);
    // Each file made empty at once.
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        const int fd = ::open(temporaryPath(i).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            error_ = systemError();
            removeFolder();
            return;
        }
        ::close(fd);
    }
    writeSteps::reached("temporary folder made");
}

FileReplacement::~FileReplacement() { removeFolder(); }

std::string FileReplacement::temporaryPath(std::size_t i) const {
    if (folder_.empty() || i >= paths_.size()) return std::string();
    std::string name = nameOf(paths_[i]) + PartialSuffix;
    if (name.size() > longestName(folder_)) name = std::to_string(i) + PartialSuffix;
    return folder_ + "/" + name;
}

bool FileReplacement::commit() {
    if (folder_.empty()) {
        if (error_.empty()) error_ = "already committed";
        return false;
    }
    // Every file complete on the disk before the first one replaces anything.
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        if (!syncFile(temporaryPath(i), error_)) {
            removeFolder();
            return false;
        }
    }
    // A folder standing under a final name would stop the renames half way: none begins then.
    for (const std::string& path : paths_) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            error_ = nameOf(path) + ": " + std::strerror(EISDIR);
            removeFolder();
            return false;
        }
    }
    for (std::size_t i = paths_.size(); i-- > 0;) {
        if (::rename(temporaryPath(i).c_str(), paths_[i].c_str()) != 0) {
            error_ = nameOf(paths_[i]) + ": " + systemError();
            removeFolder();
            return false;
        }
        writeSteps::reached("file renamed");
    }
    // The renames themselves on the disk (best effort: a folder that cannot be opened for reading
    // still holds the files).
    const int folderFd = ::open(folderOf(paths_.front()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    removeFolder();
    error_.clear();
    return true;
}

void FileReplacement::removeFolder() {
    if (folder_.empty()) return;
    // A writer may leave files of its own there (or a file not yet moved): all go, the marker last
    // and only once every other file went, so that a folder a kill or a file that cannot be removed
    // leaves behind is still known as the program's (a later clean-up completes the removal).
    // The folder as it was made (its open descriptor), never a link put under its name since.
    bool emptied = false;
    const int folderFd = lock_ >= 0 ? lock_ : ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int listFd = folderFd >= 0 ? ::dup(folderFd) : -1;
    if (DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr) {
        emptied = true;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || name == MarkerName) continue;
            if (::unlinkat(folderFd, name.c_str(), 0) == 0)
                writeSteps::reached("temporary file removed");
            else
                emptied = false;
        }
        ::closedir(dir);
    } else if (listFd >= 0) {
        ::close(listFd);
    }
    if (emptied && ::unlinkat(folderFd, MarkerName, 0) == 0) writeSteps::reached("temporary folder unmarked");
    if (folderFd >= 0 && folderFd != lock_) ::close(folderFd);
    ::rmdir(folder_.c_str());
    folder_.clear();
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
    writeSteps::reached("temporary folder removed");
}

}  // namespace platform
