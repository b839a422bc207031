#pragma once
// Kills in the middle of a write: the work runs in a child process (fork) that is stopped with
// SIGKILL at a point chosen by its progress, never by a clock:
// - after its n-th write step (platform::writeSteps: a temporary folder made, a file written,
//   renamed into place, removed), or
// - when a file it writes grows past n bytes (the file size limit's signal is turned into SIGKILL),
//   which stops it in the middle of writing a file.
// The points are drawn from a seeded generator, so every run kills at the same points. After each
// kill the caller judges what is on the disk, and puts the files back as they were before.
//
// The child process only runs the work: it has no event loop (nothing is rendered), and it ends
// with _exit, so that nothing of the test program's own shutdown runs in it.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dlfcn.h>

#include "platform/Dispatch.h"
#include "platform/FileReplacement.h"

namespace killpoints {

// Where a child is stopped: after its `step`-th write step, or when a file grows past `bytes`
// (0: not so).
struct KillPoint {
    int step = 0;
    long long bytes = 0;
};

// How a child ended: killed, or finished with its exit code (0: the work was done, 1: the work
// answered false, 2: the test's checks failed in the child), and the write steps it went through.
struct ChildEnd {
    bool killed = false;
    int exitCode = -1;
    int steps = 0;
};

inline std::atomic<int>& stepsTaken() {
    static std::atomic<int> steps{0};
    return steps;
}
inline std::atomic<int>& stopAtStep() {
    static std::atomic<int> step{0};
    return step;
}
inline void onStep(const char*) {
    const int taken = ++stepsTaken();
    if (stopAtStep() > 0 && taken == stopAtStep()) ::kill(::getpid(), SIGKILL);
}
inline void onFileTooLarge(int) { ::kill(::getpid(), SIGKILL); }

// The toolkit's filters run on the calling thread from now on: a forked process has none of the
// thread pool's threads. (vtkSMPTools::SetBackend, looked up by its name: the toolkit's header does
// not compile as C++20.)
inline void runToolkitFiltersSequentially() {
    using SetBackend = bool (*)(const char*);
    if (auto set = reinterpret_cast<SetBackend>(::dlsym(RTLD_DEFAULT, "_ZN11vtkSMPTools10SetBackendEPKc"))) set("Sequential");
}

// Waits until no worker task of the test program runs, without serving the main queue: what the
// workers handed over stays queued for the child to run.
inline bool waitForIdleWorkers() {
    for (int i = 0; i < 60000 && platform::Dispatch::activeWorkers() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return platform::Dispatch::activeWorkers() == 0;
}

// Runs `work` in a child process stopped at `point` (none: it runs to its end).
inline ChildEnd runChild(const std::function<bool()>& work, KillPoint point = {}) {
    ChildEnd end;
    int channel[2];
    if (::pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe";
        return end;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "no fork";
        return end;
    }
    if (child == 0) {
        ::close(channel[0]);
        runToolkitFiltersSequentially();
        stepsTaken() = 0;
        stopAtStep() = point.step;
        platform::writeSteps::setObserver(onStep);
        if (point.bytes > 0) {
            std::signal(SIGXFSZ, onFileTooLarge);
            struct rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = rlim_t(point.bytes);
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        const bool done = work();
        const int code = ::testing::Test::HasFailure() ? 2 : done ? 0 : 1;
        const int steps = stepsTaken();
        if (::write(channel[1], &steps, sizeof steps) != sizeof steps) ::_exit(3);
        ::_exit(code);
    }
    ::close(channel[1]);
    int status = 0;
    // A guard against a child that hangs, in minutes: a kill point never depends on the time.
    pid_t ended = 0;
    for (int i = 0; i < 5 * 60 * 200 && (ended = ::waitpid(child, &status, WNOHANG)) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ADD_FAILURE() << "the child process did not end";
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
        end.killed = true;
    } else if (WIFEXITED(status)) {
        end.exitCode = WEXITSTATUS(status);
        int steps = 0;
        if (::read(channel[0], &steps, sizeof steps) == sizeof steps) end.steps = steps;
    } else {
        ADD_FAILURE() << "the child process ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : -1);
    }
    ::close(channel[0]);
    return end;
}

// `count` kill points for a work of `steps` write steps whose largest file has `largest` bytes:
// every other point a step, the others a size, each drawn at random from a generator seeded
// with `seed`.
inline std::vector<KillPoint> drawKillPoints(unsigned seed, int count, int steps, long long largest) {
    std::mt19937 random(seed);
    std::vector<KillPoint> points;
    for (int i = 0; i < count; ++i) {
        KillPoint point;
        if (i % 2 == 0 || largest < 2)
            point.step = std::uniform_int_distribution<int>(1, std::max(1, steps))(random);
        else
            point.bytes = std::uniform_int_distribution<long long>(1, largest - 1)(random);
        points.push_back(point);
    }
    return points;
}

// The files of some folders kept aside, to put them back exactly as they were after each kill.
class FolderSnapshot {
public:
    FolderSnapshot(const QStringList& folders, const QString& keep) : folders_(folders), keep_(keep) {
        for (int i = 0; i < folders_.size(); ++i) copyTree(folders_[i], QDir(keep_).filePath(QString::number(i)));
    }
    void restore() const {
        for (int i = 0; i < folders_.size(); ++i) {
            QDir(folders_[i]).removeRecursively();
            copyTree(QDir(keep_).filePath(QString::number(i)), folders_[i]);
        }
    }

private:
    static void copyTree(const QString& from, const QString& to) {
        QDir().mkpath(to);
        QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::remove(target);
            QFile::copy(path, target);
        }
    }
    QStringList folders_;
    QString keep_;
};

// Every file under `folder` (hidden ones included), relative to it.
inline QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// The names in `folder`'s hidden temporary folders that are not partial files of a write: a file
// under a final name there could be taken for a result.
inline QStringList resultNamesInTemporaryFolders(const QString& folder) {
    QStringList found;
    for (const QString& file : filesUnder(folder)) {
        if (!file.startsWith(QLatin1String(platform::FileReplacement::FolderPrefix))) continue;
        const QString name = QFileInfo(file).fileName();
        if (name == QLatin1String(platform::FileReplacement::MarkerName)) continue;  // the folder's mark, no result
        if (!name.endsWith(QLatin1String(platform::FileReplacement::PartialSuffix)) &&
            !name.startsWith(QLatin1String(platform::FileReplacement::ExportingPrefix)))
            found << file;
    }
    return found;
}

}  // namespace killpoints
