#pragma once
// Files written by a writer that takes a file name (VTK's writers, image and PDF writers) and put in
// place only once they are complete: a kill, a full disk or a failed writer never leaves a damaged
// file under the final name, and an older file of that name stays as it was until the new one
// replaces it.
//
// The writer is given names in a temporary folder made beside the final files (".maxillon-XXXXXX"),
// each "<final name>.partial" ("<index>.partial" when that name would be too long for the file
// system): a file cut short by a kill can never be taken for a result, not even inside the hidden
// folder. `commit` flushes every file to the disk and only then renames each over its final name, the
// first path last (the main file appears after its companions). The temporary folder is removed in
// every case.
//
// A temporary folder is marked as the program's own by a marker file (MarkerName) naming the process
// that made it, and locked (flock) for as long as its writer runs. A marked folder whose lock nobody
// holds was left by a writer that died (a kill, a crash): it is removed at the next replacement in
// the same folder (removeStaleFolders), and by whoever calls removeStaleFolders for that folder. Only
// what the program writes there goes (its marker, its partial files and the "exporting.*" files of
// the exporters that write under a name of their own); a folder that holds anything else, or no
// valid marker, is somebody else's and is left as it is, and links are never followed. Every removal
// of such a folder takes its marker last, so that a removal a kill stops half way leaves a folder
// still marked (the next clean-up completes it) or an empty one (which a clean-up removes too).
//
//     platform::FileReplacement replacement({"/out/guide.stl", "/out/guide.pdf"});
//     if (!replacement.isReady()) ...;          // the folder is missing or not writable: error()
//     write(replacement.temporaryPath(0));       // the writers write both files there
//     write(replacement.temporaryPath(1));
//     if (!writerFailed && replacement.commit()) ...;
//
// Qt-free. Any thread; one object is used by one thread.
#include <string>
#include <vector>

namespace platform {

class FileReplacement {
public:
    // The name of every temporary folder begins so (then six characters of mkdtemp).
    static constexpr const char* FolderPrefix = ".maxillon-";
    // The end of the name of every file a writer is writing.
    static constexpr const char* PartialSuffix = ".partial";
    // The beginning of the names of the files an exporter writes under a name of its own in the
    // temporary folder before it moves them to their partial names.
    static constexpr const char* ExportingPrefix = "exporting.";
    // The marker file of every temporary folder: MarkerText, then "process <pid>".
    static constexpr const char* MarkerName = ".owner";
    static constexpr const char* MarkerText = "Maxillon temporary folder";
    // Whether `content` is what a temporary folder's marker holds.
    static bool isMarkerContent(const std::string& content);

    // `paths`: the files to write, all in one folder.
    explicit FileReplacement(std::vector<std::string> paths);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The temporary folder exists (false: error() says why).
    bool isReady() const { return !folder_.empty(); }
    // The temporary folder (empty when not ready).
    const std::string& temporaryFolder() const { return folder_; }
    // The name to hand to the writer in place of paths[i] (empty when not ready).
    std::string temporaryPath(std::size_t i) const;
    // Moves the written files over their final names. False when a file is missing, cannot be flushed
    // or renamed (error() says why); the files not yet moved are dropped.
    bool commit();
    const std::string& error() const { return error_; }

    // Removes the temporary folders in `folder` that no running writer holds (left by a writer that
    // was killed or crashed), with the partial files in them; a folder in use, in this process or
    // another, is left alone, and so is anything that is not such a folder of this user (no valid
    // marker, or any entry the program does not write). `folder` itself is not followed when it is a
    // link. The number of folders removed.
    static int removeStaleFolders(const std::string& folder);

private:
    void removeFolder();
    std::vector<std::string> paths_;
    std::string folder_;
    std::string error_;
    int lock_ = -1;  // the temporary folder, opened and locked while it exists
};

// Points in the writing of files at which a test may stop the process, to see that a kill between
// two steps leaves either the old files or the new ones. The file writers call `reached` at each;
// nothing happens unless a test has set an observer. The steps: "temporary folder made", "file
// renamed", "temporary file removed" (each file of a temporary folder being removed, by its writer
// or a clean-up), "temporary folder unmarked" (its marker removed, last), "temporary folder removed"
// (FileReplacement), "file written", "file replaced" (whole-file atomic writes) and "file removed"
// (callers that delete a file a replacement made obsolete).
namespace writeSteps {
using Observer = void (*)(const char* step);
void setObserver(Observer observer);
void reached(const char* step);
}  // namespace writeSteps

}  // namespace platform
