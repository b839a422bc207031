#pragma once
// Files written by a writer that takes a file name (VTK's writers, image and PDF writers) and put in
// place only once they are complete: a kill, a full disk or a failed writer never leaves a damaged
// file under the final name, and an older file of that name stays as it was until the new one
// replaces it.
//
// The writer is given names in a temporary folder made beside the final files (".maxillon-XXXXXX"),
// with the same file names as the final ones: a file that names its companion (an OBJ file its
// material file) names it right, and a name short enough for the folder is short enough here.
// `commit` flushes every file to the disk and renames each over its final name, the first path last
// (the main file appears after its companions). The temporary folder is removed in every case.
//
//     platform::FileReplacement replacement({"/out/scene.obj", "/out/scene.mtl"});
//     if (!replacement.isReady()) ...;          // the folder is missing or not writable: error()
//     write(replacement.temporaryPath(0));       // the writer writes both files there
//     if (!writerFailed && replacement.commit()) ...;
//
// Qt-free. Any thread; one object is used by one thread.
#include <string>
#include <vector>

namespace platform {

class FileReplacement {
public:
    // `paths`: the files to write, all in one folder.
    explicit FileReplacement(std::vector<std::string> paths);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The temporary folder exists (false: error() says why).
    bool isReady() const { return !folder_.empty(); }
    // The name to hand to the writer in place of paths[i] (empty when not ready).
    std::string temporaryPath(std::size_t i) const;
    // Moves the written files over their final names. False when a file is missing, cannot be flushed
    // or renamed (error() says why); the files not yet moved are dropped.
    bool commit();
    const std::string& error() const { return error_; }

private:
    void removeFolder();
    std::vector<std::string> paths_;
    std::string folder_;
    std::string error_;
};

}  // namespace platform
