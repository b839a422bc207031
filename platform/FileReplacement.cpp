#include "platform/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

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

// Flushes a written file to the disk.
bool syncFile(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = systemError();
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    if (!synced) error = systemError();
    ::close(fd);
    return synced;
}

}  // namespace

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
    std::string pattern = (folder == "/" ? std::string() : folder) + "/.maxillon-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        error_ = systemError();
        return;
    }
    folder_ = pattern;
    // Each file made empty at once: a name the file system refuses (too long, say) is told here,
    // in the system's words, before the writer runs.
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        const int fd = ::open(temporaryPath(i).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            error_ = systemError();
            removeFolder();
            return;
        }
        ::close(fd);
    }
}

FileReplacement::~FileReplacement() { removeFolder(); }

std::string FileReplacement::temporaryPath(std::size_t i) const {
    if (folder_.empty() || i >= paths_.size()) return std::string();
    return folder_ + "/" + nameOf(paths_[i]);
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
    for (std::size_t i = paths_.size(); i-- > 0;) {
        if (::rename(temporaryPath(i).c_str(), paths_[i].c_str()) != 0) {
            error_ = systemError();
            removeFolder();
            return false;
        }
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
    // A writer may leave files of its own there (or a file not yet moved): all go.
    if (DIR* dir = ::opendir(folder_.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            ::unlink((folder_ + "/" + name).c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(folder_.c_str());
    folder_.clear();
}

}  // namespace platform
